/* A reader whose frames are a script: time stamps, and failures on demand. */
#ifndef MEDIAFILE_SCRIPTED_READER_H
#define MEDIAFILE_SCRIPTED_READER_H

#include <mutex>
#include <vector>

#include "mediafile/mfcodes.h"
#include "reader/vxmbasereader.h"

/* Time and data calls share the cursor m_nNext: GetNextFrameTime only looks at the next frame,
   GetNextFrameData hands it out and moves on. */
class CScriptedReader : public CVxmBaseFileReader {
public:
    explicit CScriptedReader(CVxmTimerMgr *pMgr, std::vector<u32> adwTimes = {})
        : CVxmBaseFileReader(pMgr), m_adwTimes(std::move(adwTimes))
    {
    }
    /* Close has to run here, while the overrides still exist; in the base destructor, virtual
       calls no longer reach this class. */
    ~CScriptedReader() override { Close(); }

    u16 CloudOpen(void *, const char *, TFrameCallback, void *, void *) override { return MF_ERR_BAD_ARG; }
    u16 Open(const char *, TFrameCallback pf, void *pUser, TQmzFileHeader *) override
    {
        return SetFrameCallback(pUser, pf);
    }
    u16 GetASFFileProPerty(TASFFileProperty *) override { return 0; }
    u16 GetStreamTotal(u16 *pw) override
    {
        *pw = 1;
        return 0;
    }
    u16 GetStreamPropertyRelativeFieldLenth(u8, u16 *, u32 *, u16 *) override { return 0; }
    u16 GetStreamPropertyByIndex(u8, TStreamProperty *) override { return 0; }
    u16 Start(u32 dwStartMs, BOOL bCallback, BOOL) override
    {
        /* Stopping comes first, so that no delivery reads the cursor while it is rewound.
           dwStartMs selects no frame: the script restarts at its first one. */
        Stop();
        m_nNext = 0;
        return StartBase(dwStartMs, bCallback);
    }

    u16 GetNextFrameTime(u32 *pdwMs) override
    {
        /* The cursor stays put on a failure, so the call keeps failing until the test changes
           m_nFailTimeAt. */
        if (m_nFailTimeAt >= 0 && m_nNext == (size_t)m_nFailTimeAt) {
            return MF_ERR_READ;
        }
        if (m_nNext >= m_adwTimes.size()) {
            return MF_ERR_END_OF_FILE;
        }
        *pdwMs = m_adwTimes[m_nNext];
        return MF_OK;
    }
    u16 GetNextFrameData() override
    {
        if (m_nFailDataAt >= 0 && m_nNext == (size_t)m_nFailDataAt) {
            return MF_ERR_STREAM;
        }
        if (m_nNext >= m_adwTimes.size()) {
            return MF_ERR_END_OF_FILE;
        }
        /* The single data byte is the low 8 bits of the frame's index. The buffer is reused, so it
           holds the frame only until the next read. */
        m_abyData[0] = (u8)m_nNext;
        m_tFrameData.byStreamNumber = 1;
        m_tFrameData.dwFrameID = (u32)m_nNext;
        m_tFrameData.bKeyFrame = m_nNext % 10 == 0;
        m_tFrameData.dwTimeStamp = m_adwTimes[m_nNext];
        m_tFrameData.dwFrameSize = 1;
        m_tFrameData.pbyFrameData = m_abyData;
        m_nNext++;
        return MF_OK;
    }

    using CVxmBaseFileReader::StartBase;
    std::vector<u32> m_adwTimes;
    size_t m_nNext = 0;
    int m_nFailTimeAt = -1; /* GetNextFrameTime fails once this many frames were read */
    /* With 1, frame 0 is read and the next read fails; -1 turns the failure off. */
    int m_nFailDataAt = -1;
    u8 m_abyData[4] = {};
};

/* What a callback received. */
struct TDelivery {
    u32 dwState;
    u32 dwTime;
    u32 dwFrameId;
    u32 dwTick; /* the manager's tick at delivery */
};

struct TDeliveryLog {
    std::mutex tLock;
    std::vector<TDelivery> at;
    CVxmTimerMgr *pMgr = nullptr;
    static void Callback(void *pUser, u32 dwState, u32 dwTime, TFrameData *ptFrame);
    /* Returns a copy and leaves the log filled; a test that reuses the log clears it itself. */
    std::vector<TDelivery> Take()
    {
        std::lock_guard<std::mutex> t(tLock);
        return at;
    }
};

#endif

/*
 * Answers questions about an open MP4 recording and supplies its frames, by turning each call into
 * one on a single movie object. Opening first closes what was open, then creates the movie under
 * the reader's lock; closing stops the base reader before the movie is deleted. Starting playback
 * seeks the movie and then hands over to the base reader, which pulls frames through the two frame
 * calls. The movie counts time in 100-ns units, while callers see milliseconds, so times are
 * scaled by 10000 on the way in and out.
 */
#include "mp4/vxmmp4reader.h"

#include <string.h>

#include <new>

#include "common/mfdebug.h"
#include "common/mfsemhold.h"
#include "mediafile/asfrecords.h"
#include "mediafile/mfcodes.h"
#include "mp4/readermovie.h"

namespace {

// The size of the bitmap header that dwFormatDataSize counts together with the codec bytes behind
// it. It is subtracted wherever only the codec bytes are wanted.
const u32 BITMAP_HEADER_SIZE = 40;

} // namespace

// The build constant can only switch the engine copy on: with it set, passing false still gives an
// engine copy.
CVxmMp4FileReader::CVxmMp4FileReader(bool bEngineCopy, CVxmTimerMgr *pTimerMgr)
    : CVxmBaseFileReader(pTimerMgr), m_pMovie(nullptr), m_bEngineCopy(bEngineCopy || kMfEngineCopyBuild)
{
}

CVxmMp4FileReader::~CVxmMp4FileReader()
{
    // Virtual dispatch in a destructor stops at this class, so this runs the Close below and frees
    // the movie while the base part still exists.
    Close();
}

u16 CVxmMp4FileReader::CloudOpen(void *pContext, const char *szPath, TFrameCallback pfCallback, void *pUser,
                                 void *pPrivateHeader)
{
    (void)pContext;
    (void)pPrivateHeader;
    // The current file is closed before the path is looked at, so a refused cloud path also ends
    // whatever was open.
    Close();
    // The marker is matched anywhere in the path, not just at its start. A null path passes this
    // test and is turned down in OpenLocked.
    if (szPath && strstr(szPath, "cloud://")) {
        MfPrint("[CVxmMp4FileReader::CloudOpen] not support open file in cloud!\n");
        return 2;
    }
    CSemHold tHold(ReaderSem());
    u16 wRet = OpenLocked(szPath, pfCallback, pUser);
    // MF_OK implies that OpenLocked has created the movie, so it is used here without a null
    // check.
    if (wRet == MF_OK && g_bVxmFileDebug) {
        MfPrint("FileTime:%d ms\n", (s32)(m_pMovie->GetDuration100ns() / 10000));
        MfPrint("Filelength: %llu bytes\n", (unsigned long long)m_pMovie->GetFileLength());
        MfPrint("nTracks:%d\n", (s32)m_pMovie->GetTrackCount());
    }
    return wRet;
}

u16 CVxmMp4FileReader::Open(const char *szPath, TFrameCallback pfCallback, void *pUser, TQmzFileHeader *ptQmzHeader)
{
    (void)ptQmzHeader;
    // Must come before the hold below: Close waits for a running delivery that itself holds the
    // lock, so waiting with the lock taken could block both threads.
    Close();
    CSemHold tHold(ReaderSem());
    u16 wRet = OpenLocked(szPath, pfCallback, pUser);
    if (wRet == MF_OK && g_bVxmFileDebug) {
        MfPrint("[mp4lib]Open(), FileTime:%d ms\n", (s32)(m_pMovie->GetDuration100ns() / 10000));
        MfPrint("[mp4lib]Open(), Filelength: %llu bytes\n", (unsigned long long)m_pMovie->GetFileLength());
        MfPrint("[mp4lib]Open(), nTracks:%d\n", (s32)m_pMovie->GetTrackCount());
        for (size_t n = 0; n < m_pMovie->GetTrackCount(); n++) {
            TStreamProperty *ptProperty = nullptr;
            if (m_pMovie->GetTrackProperty((u8)n, &ptProperty) == MF_OK) {
                DumpStreamProperty(ptProperty);
            }
        }
    }
    return wRet;
}

// The caller holds ReaderSem and has closed the previous movie; the pointer is overwritten here
// without a delete.
u16 CVxmMp4FileReader::OpenLocked(const char *szPath, TFrameCallback pfCallback, void *pUser)
{
    SetOpened(pfCallback, pUser);
    /* Kept after a failed open: the other slots then answer as for an empty file. */
    m_pMovie = new (std::nothrow) CReaderMovie(m_bEngineCopy);
    if (!m_pMovie) {
        return MF_ERR_NO_MEMORY;
    }
    // The movie object already exists at this point, so after a null path the other calls find a
    // movie that was never opened, not a null pointer.
    if (!szPath) {
        return MF_ERR_READ;
    }
    return m_pMovie->Open(szPath);
}

// Fills the ASF-style record from MP4 tables by adding up the tracks. A sample stands in for an
// ASF packet: a video track of 250 samples and an audio track of 400 give a packet count of 650,
// and the packet size is the largest sample of either. Only the fields assigned below are written;
// the rest of the caller's record is left as it was.
u16 CVxmMp4FileReader::GetASFFileProPerty(TASFFileProperty *ptProperty)
{
    CSemHold tHold(ReaderSem());
    if (!m_pMovie || !ptProperty) {
        MfPrint("[mp4lib]GetASFFileProPerty(), file not open\n");
        return 19;
    }
    u64 qwSamples = 0;
    u32 dwLargest = 0;
    u16 wAudio = 0;
    u16 wVideo = 0;
    for (size_t n = 0; n < m_pMovie->GetTrackCount(); n++) {
        CReaderTrack *pTrack = m_pMovie->GetTrack(n);
        qwSamples += (u64)pTrack->GetSampleTable()->GetSampleCount();
        u32 dwMax = pTrack->GetSampleTable()->GetMaxSampleSize();
        dwLargest = dwMax > dwLargest ? dwMax : dwLargest;
        // Whatever is not video counts as audio, so the two counts add up to the number of tracks.
        if (pTrack->IsVideo()) {
            wVideo++;
        } else {
            wAudio++;
        }
    }
    ptProperty->qwFileSize = m_pMovie->GetFileLength();
    ptProperty->qwCreationDate = m_pMovie->GetCreationTime();
    ptProperty->qwDataPacketsCount = qwSamples;
    ptProperty->qwPlayDuration = m_pMovie->GetDuration100ns();
    ptProperty->qwSendDuration = m_pMovie->GetDuration100ns();
    ptProperty->dwDataPacketSize = dwLargest;
    ptProperty->wAudioStreamCount = wAudio;
    ptProperty->wVideoStreamCount = wVideo;
    return MF_OK;
}

u16 CVxmMp4FileReader::GetStreamTotal(u16 *pwCount)
{
    CSemHold tHold(ReaderSem());
    if (!m_pMovie || !pwCount) {
        MfPrint("[mp4lib]GetStreamTotal(), file not open\n");
        return 19;
    }
    *pwCount = (u16)m_pMovie->GetTrackCount();
    return MF_OK;
}

u16 CVxmMp4FileReader::CopyRight(u32 *pdwFlag)
{
    CSemHold tHold(ReaderSem());
    if (!m_pMovie || !pdwFlag) {
        MfPrint("[mp4lib]CopyRight(), file not open\n");
        return 19;
    }
    *pdwFlag = m_pMovie->GetNotice();
    return MF_OK;
}

// Gives the lengths a caller needs to size its buffers before GetStreamPropertyByIndex copies into
// them. For a stream that is neither video nor audio, *pwCodecDataLen is not written, so the
// caller should set it beforehand.
u16 CVxmMp4FileReader::GetStreamPropertyRelativeFieldLenth(u8 byIndex, u16 *pwStreamType, u32 *pdwErrorCorrectionLen,
                                                           u16 *pwCodecDataLen)
{
    CSemHold tHold(ReaderSem());
    if (!m_pMovie || !pwStreamType || !pdwErrorCorrectionLen || !pwCodecDataLen) {
        MfPrint("[mp4lib]GetStreamPropertyRelativeFieldLenth(), file not open or argument is null\n");
        return 19;
    }
    TStreamProperty *ptOwn = nullptr;
    if (m_pMovie->GetTrackProperty(byIndex, &ptOwn) != MF_OK) {
        return MF_ERR_BAD_ARG;
    }
    *pwStreamType = ptOwn->wStreamType;
    *pdwErrorCorrectionLen = ptOwn->dwErrorCorrectionDataLength;
    // Video stores header and codec bytes as one length: a dwFormatDataSize of 75 means 35 codec
    // bytes. Audio stores the codec length directly.
    if (ptOwn->wStreamType == VXM_STREAM_VIDEO) {
        *pwCodecDataLen = (u16)(ptOwn->tVideoMediaInfo.dwFormatDataSize - BITMAP_HEADER_SIZE);
    } else if (ptOwn->wStreamType == VXM_STREAM_AUDIO) {
        *pwCodecDataLen = ptOwn->tAudioMediaInfo.wCodecSpecificDataSize;
    }
    return MF_OK;
}

// Copies a track's property into the caller's record and its codec bytes into the caller's own
// buffer. The buffer pointers are input: they must be set, or null, before the call, and the
// buffer must be large enough, since no capacity is passed or checked.
u16 CVxmMp4FileReader::GetStreamPropertyByIndex(u8 byIndex, TStreamProperty *ptProperty)
{
    if (!ptProperty) {
        return MF_ERR_BAD_ARG;
    }
    CSemHold tHold(ReaderSem());
    if (!m_pMovie) {
        MfPrint("[mp4lib]GetStreamPropertyByIndex(), file not open\n");
        return 19;
    }
    TStreamProperty *ptOwn = nullptr;
    if (m_pMovie->GetTrackProperty(byIndex, &ptOwn) != MF_OK) {
        MfPrint("GetStreamPropertyByIndex err\n");
        return MF_ERR_BAD_ARG;
    }
    if (!ptOwn) {
        return 19;
    }
    // The caller's pointers are saved first because the structure assignment below overwrites them
    // with the movie's.
    u8 *pbyErrorCorrection = ptProperty->pbyErrorCorrectionData;
    u8 *pbyVideoData = ptProperty->tVideoMediaInfo.pbyCodecSpecificData;
    u8 *pbyAudioData = ptProperty->tAudioMediaInfo.pbyCodecSpecificData;
    *ptProperty = *ptOwn;
    // The caller gets its error correction pointer back, but no bytes are copied into it.
    ptProperty->pbyErrorCorrectionData = pbyErrorCorrection;
    // The size test keeps the subtraction from wrapping: a size of 40 or less has no codec bytes
    // to copy. When a branch is not taken, the codec pointer in the record stays the movie's own,
    // so the caller must not free it.
    if (ptOwn->wStreamType == VXM_STREAM_VIDEO && pbyVideoData && ptOwn->tVideoMediaInfo.pbyCodecSpecificData &&
        ptOwn->tVideoMediaInfo.dwFormatDataSize > BITMAP_HEADER_SIZE) {
        memcpy(pbyVideoData, ptOwn->tVideoMediaInfo.pbyCodecSpecificData,
               ptOwn->tVideoMediaInfo.dwFormatDataSize - BITMAP_HEADER_SIZE);
        ptProperty->tVideoMediaInfo.pbyCodecSpecificData = pbyVideoData;
    } else if (ptOwn->wStreamType == VXM_STREAM_AUDIO && pbyAudioData &&
               ptOwn->tAudioMediaInfo.pbyCodecSpecificData) {
        memcpy(pbyAudioData, ptOwn->tAudioMediaInfo.pbyCodecSpecificData,
               ptOwn->tAudioMediaInfo.wCodecSpecificDataSize);
        ptProperty->tAudioMediaInfo.pbyCodecSpecificData = pbyAudioData;
    }
    return MF_OK;
}

// Playback is stopped, the movie positioned, and the base reader started, in that order, so that
// the first frame pulled comes from the new position. bKeyFrame has no effect, and the result of
// the seek is not passed on.
u16 CVxmMp4FileReader::Start(u32 dwStartMs, BOOL bCallback, BOOL bKeyFrame)
{
    (void)bKeyFrame;
    // Called before the lock is taken, like Close in the open calls.
    Stop();
    CSemHold tHold(ReaderSem());
    if (!m_pMovie) {
        MfPrint("[mp4lib]Start(), file not open\n");
        return MF_ERR_READ;
    }
    // Widened before multiplying, because 32 bits would overflow after about seven minutes: 500000
    // ms is 5000000000 units.
    u64 qwStart = (u64)dwStartMs * 10000ull;
    if (g_bVxmFileDebug) {
        MfPrint("[mp4lib] start pos at %d ms = %lld :100ns,cb:%p\n", (s32)dwStartMs, (long long)qwStart,
                (void *)(uintptr_t)bCallback);
    }
    m_pMovie->SeekToTime(qwStart);
    return StartBase(dwStartMs, bCallback);
}

u16 CVxmMp4FileReader::Close()
{
    /* The base's close first: it waits for a delivery running on the timer
     * thread, which holds the lock and reads from the movie. */
    CVxmBaseFileReader::Close();
    CSemHold tHold(ReaderSem());
    // With no movie there is nothing to free, so closing twice or closing an unopened reader still
    // returns MF_OK.
    if (m_pMovie) {
        m_pMovie->Close();
        delete m_pMovie;
        m_pMovie = nullptr;
    }
    return MF_OK;
}

// The movie's own result is not returned: if it leaves qwTime alone, the caller gets 0 ms with
// MF_OK. A null pdwMs is accepted and merely drops the answer.
u16 CVxmMp4FileReader::GetLastKeyFrameTime(u32 *pdwMs)
{
    CSemHold tHold(ReaderSem());
    if (!m_pMovie) {
        MfPrint("[mp4lib]GetLastKeyFrameTime(), file not open\n");
        return MF_ERR_READ;
    }
    u64 qwTime = 0;
    m_pMovie->GetLastKeyFrameTime(&qwTime);
    if (pdwMs) {
        *pdwMs = (u32)((s64)qwTime / 10000);
    }
    return MF_OK;
}

// Behaves as GetLastKeyFrameTime does, for video frames of either kind.
u16 CVxmMp4FileReader::GetLastVideoFrameTime(u32 *pdwMs)
{
    CSemHold tHold(ReaderSem());
    if (!m_pMovie) {
        MfPrint("[mp4lib]GetLastVideoFrameTime(), file not open\n");
        return MF_ERR_READ;
    }
    u64 qwTime = 0;
    m_pMovie->GetLastVideoFrameTime(&qwTime);
    if (pdwMs) {
        *pdwMs = (u32)((s64)qwTime / 10000);
    }
    return MF_OK;
}

// Takes no lock, because the base reader calls it while already holding it; other callers must
// hold ReaderSem themselves. Unlike the two calls above it returns the movie's result, which must
// be checked before the time is used, as *pdwMs is written on failure too.
u16 CVxmMp4FileReader::GetNextFrameTime(u32 *pdwMs)
{
    if (!m_pMovie) {
        MfPrint("[mp4lib]GetNextFrameTime(), file not open\n");
        return 19;
    }
    u64 qwTime = 0;
    u16 wRet = m_pMovie->GetNextFrameTime(&qwTime);
    if (pdwMs) {
        *pdwMs = (u32)(qwTime / 10000);
    }
    return wRet;
}

// Has the movie fill m_tFrameData, the frame record inherited from the base reader, which is where
// the base finds the frame afterwards. The lock must be held here as well.
u16 CVxmMp4FileReader::GetNextFrameData()
{
    if (!m_pMovie) {
        MfPrint("[mp4lib]GetNextFrameData(), file not open\n");
        return 19;
    }
    return m_pMovie->GetNextFrameData(&m_tFrameData);
}

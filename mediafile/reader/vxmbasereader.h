/*
 * The base of the MP4 reader: play state, frames paced by their time stamps
 * onto the file timer thread, pulling, play rate, pause, resume and stop,
 * and the map from codec ids to the player engine's payload types. A format
 * supplies the frames through GetNextFrameTime and GetNextFrameData.
 */
#ifndef MEDIAFILE_VXMBASEREADER_H
#define MEDIAFILE_VXMBASEREADER_H

#include <atomic>

#include "mediafile/vxmfileif.h"
#include "ulx/ulxbase.h"

class CVxmTimerMgr;

class CVxmBaseFileReader : public IVxmFileReader {
public:
    /* Paced by this copy's file timer manager unless another is given. */
    explicit CVxmBaseFileReader(CVxmTimerMgr *pTimerMgr = nullptr);
    /* A format's destructor runs Close first: a delivery still running must
     * not reach a reader whose format part is already gone. */
    ~CVxmBaseFileReader() override;

    u16 SetFrameCallback(void *pUser, TFrameCallback pfCallback) override;
    u16 SetPlayRate(u32 dwMode, u32 dwFactor) override;
    u16 GetNextFrame(u16 *pwPlayState, TFrameData **pptFrame) override;
    u16 Pause() override;
    u16 Resume() override;
    u16 Stop() override;
    u16 Close() override;
    u16 GetMediaTypeByCodecID(u8 byStreamType, u32 dwCodecId, u8 *pbyOut) override;

    /* The time of the next frame in ms; 5 at the end of the file. */
    virtual u16 GetNextFrameTime(u32 *pdwMs) = 0;
    /* Fills m_tFrameData with the next frame. */
    virtual u16 GetNextFrameData() = 0;

    u16 GetPlayState() const { return m_wPlayState; }
    u16 GetRateMode() const { return m_wRateMode; }
    u32 GetRateFactor() const { return m_dwRateFactor; }

protected:
    /* The start every format runs after positioning its file. */
    u16 StartBase(u32 dwStartMs, BOOL bCallback);
    /* Close's reset, without the format's own closing. */
    void ResetBase();
    /* For a format's open: the reader's lock is the format's too. */
    ULX_SEM_HANDLE ReaderSem() const { return m_hSem; }
    void SetOpened(TFrameCallback pfCallback, void *pUser)
    {
        m_pfCallback = pfCallback;
        m_pUser = pUser;
        m_wPlayState = VXM_PLAY_STOPPED;
    }

    TFrameData m_tFrameData;

private:
    static void OnDeliveryTimer(void *pOwner, u32 dwLateMs);
    void DeliverFrames();
    void RestartPacing();
    u32 Tick() const;
    /* TRUE when a delivery of this reader was still running at the end of the wait. */
    BOOL CancelTimers();

    TFrameCallback m_pfCallback;
    void *m_pUser;
    std::atomic<u32> m_bRunning;
    std::atomic<u16> m_wPlayState;
    std::atomic<u32> m_bTimerPending;
    u16 m_wRateMode;
    u32 m_dwRateFactor;
    u32 m_dwStartTick;
    u32 m_dwNextFrameTime;
    u32 m_dwFirstFrameTime;
    u32 m_dwLastFrameTime;
    float m_fPlayClock;
    ULX_SEM_HANDLE m_hSem;
    CVxmTimerMgr *m_pTimerMgr;
};

/* The payload type of a codec id: pbyOut[0] for every reader, pbyOut[1]
 * (the ASF numbering) when bAsf; 17 when nothing matches. */
u16 MapCodecIdToMediaType(u8 byStreamType, u32 dwCodecId, u8 *pbyOut, BOOL bAsf);

/* Prints a stream's properties when the debug flag is on. */
void DumpStreamProperty(const TStreamProperty *ptProperty);

#endif

/* One port of the video encoder module: a worker thread that carries out the
 * status changes its callers ask for, the encoder object, the frame
 * decimator, the encode statistics, the per-frame MD5 and the debug dumps. */
#ifndef RENDIX_VIDEO_ENCODE_VESTREAM_H
#define RENDIX_VIDEO_ENCODE_VESTREAM_H

#include <stdint.h>
#include <stdio.h>

#include "rdxdllmanage.h"
#include "rdxlock.h"
#include "ulx/ulxos.h"
#include "video/encode/vxbaseenc.h"
#include "vxencparam.h"
#include "vxosdconfig.h"

enum EVEStatus {
    VE_STATUS_CLOSED = 0,
    VE_STATUS_CREATING = 1,
    VE_STATUS_CREATED = 2,
    VE_STATUS_STARTING = 3,
    VE_STATUS_STARTED = 4,
    VE_STATUS_STOPPING = 5,
    VE_STATUS_CLOSING = 6,
    VE_STATUS_EXIT = 7,
    VE_STATUS_EXITED = 8,
    VE_STATUS_RESETTING = 9
};

#define VE_ERR_WAIT 1031
#define VE_WAIT_MS 3000
#define VE_FONT_PATH_MAX 512

/* Passes E of every S frames, evenly spread. */
struct TVEDecimator {
    int bReset;
    int nEncAcc;
    int nDecAcc;
    int nWrap;
    int nSource;
    int nEncode;
    /* true when the frame goes on to the encoder */
    bool Pass();
};

class CVEStream {
public:
    explicit CVEStream(int nPort);
    virtual ~CVEStream();
    CVEStream(const CVEStream &) = delete;
    CVEStream &operator=(const CVEStream &) = delete;

    int Create();
    int StartEncode(const TVEncParam *ptParam);
    int SetEncParam(const TVEncParam &tParam);
    int StopEncode();
    int ResetDevice();
    int Close();
    int InputVideoData(TVEncFrame *ptFrame);
    int ForceKeyFrame();
    int EnableMD5(int bEnable);
    int EnableHwAcceleration(int bHw);
    int SetEncodeCallback(PFVEncEncodeCB pfCallBack, void *pUser);
    int SetEncodeObserver(PFVEncObserver pfObserver);
    int SetOsdParamEx(const VX_OSD_MODECONFIG *ptConfig);
    int SetRunTimeInfoCallBack(PFVEncRunTimeInfoCB pfCallBack, void *pUser);
    int SetDebugSave(int nValue);
    int SaveYuv(const char *szPath, int nCount);
    int SaveBit(const char *szPath);
    int GetStatus();

    static void pEncodeCB(TVEncOutFrame *ptFrame, void *pContext);
    static void *EncThreadProc(void *pParam);
    /* The statistics of one encoded frame at qwNowMs (the millisecond clock). */
    void Statistics(const TVEncOutFrame &tFrame, uint64_t qwNowMs);

    /* What the encoder objects read and update (port, kinds, applied
     * parameters, OSD, run-time callback, debug-save selector). */
    TVEncOwner m_tOwner;
    int m_bRun;
    char m_achFontPath[VE_FONT_PATH_MAX + 1];
    int m_bHwAllowed;
    CRdxLock m_tLock;
    int m_nStatus;
    int m_nLastError;
    CVxBaseEnc *m_pEnc;
    ULX_TASK_HANDLE m_hThread;
    u32 m_dwThreadId;
    PFVEncEncodeCB m_pfEncodeCB;
    void *m_pEncodeUser;
    PFVEncObserver m_pfObserver;
    /* statistics */
    int m_nFrameRate;
    int m_nBitRate;
    uint32_t m_dwFrames;
    uint32_t m_dwBytes;
    uint64_t m_qwBitStart;
    int m_nReceived;
    uint64_t m_qwRateStart;
    int m_bStarted;
    TVEncParam m_tRequested;
    TVEDecimator m_tDecimator;
    TRdxMD5Buffer m_tMD5;
    int m_bMD5Ready;
    /* raw-input dump */
    int m_bYuvDump;
    FILE *m_pfYuv;
    int m_nYuvLeft;
    /* bitstream dump: the stream, its sizes (".txt") and its frame formats (".info") */
    CRdxLock m_tDumpLock;
    int m_bBitDump;
    FILE *m_apfBit[3];

private:
    void EncThreadLoop();
    void Reset();
    void ClearCounters();
    int EncodeInit();
    int EncParamCmp(const TVEncParam *ptParam, const char *szCaller);
    void LogParam(const TVEncParam &t, const char *szCaller);
    int WaitStatus(int nStatus);
    void CloseYuvDump();
    void CloseBitDump();
    int OnFrame(TVEncOutFrame *ptFrame);
    void StepCreating();
    void StepStarting(int *pnAttempts);
    void StepStarted();
};

#endif

// A port's video after decoding: the decode stream's callbacks, which hand
// each picture to the caller's callbacks and the video player, the setters
// of those callbacks, and play control (speed, pause, stepping, reverse play,
// decode frame type and state).
#include <string.h>
#include <unistd.h>

#include "core/api/rdxengine.h"
#include "core/proxy/vxdevproxy.h"
#include "core/proxy/vxproxyinputstages.h"
#include "core/proxy/vxproxystages.h"
#include "rdxplay.h"

// Expands to a plain call of Fail with the caller's file and line, so it works inside a member
// function or after an object, as in p->VXPROXY_DECODE_FAIL.
#define VXPROXY_DECODE_FAIL(method, code) Fail(method, code, __FILE_NAME__, __LINE__)

namespace {
const int kNullArgument = 36;
const int kFileAudioOnly = 25;
const int kNoFurtherFrame = 31;
const int kStepWaitFailed = 1103;
const int kLowestSpeed = 0;
const int kHighestSpeed = 8;
const int kNormalSpeed = 4;
// Five checks of 50 ms let OneByOne wait up to about 250 ms for a picture.
const int kStepChecks = 5;
const uint32_t kStepCheckUs = 50000;
// Keeps the codec thread from decoding past a stepped picture before the
// stream is paused again.
const uint32_t kStepHoldUs = 200000;
// A step back waits this long for the decoder to show the frame it reread.
const int kStepBackChecks = 1000;
// 1000 checks of 10 ms bound the wait in PlayOneBack to about ten seconds.
const uint32_t kStepBackCheckUs = 10000;
// Decode state kept for the snapshots rather than passed to the stream.
const int kSnapDecodeState = 5;

// Run-time report modes of the proxy's own
const int kRunTimeDisplayError = 3;
const int kRunTimeReEncodeError = 4;

// The setters keep each callback as a general RDX_CALLBACK, and these types are what it is cast
// back to before the call. The type must match the function the user passed, since a call through
// another function type is undefined.
typedef PFPLAYVXYuvCallBack PFYuvCallBack;
typedef PFPLAYVXYuvExtCallBack PFYuvExtCallBack;
typedef PFPLAYVXEncTypeCallBack PFEncTypeCallBack;
typedef PFPLAYVXRunTimeCallBack PFRunTimeCallBack;
typedef PFPLAYVXFileEndCallBack PFFileEndCallBack;

// The file reader's play rate for each speed code: direction (0 normal,
// 1 fast, 2 slow) and factor.
struct TFileRate {
    int nDirection;
    int nFactor;
};
// Indexed by speed code 0 to 8, with normal speed in the middle: code 4 is {0, 1}, code 6 is {1,
// 4}, four times fast, and code 1 is {2, 8}, eight times slow. SetPlaySpeed checks the range
// before it indexes.
const TFileRate kFileRates[kHighestSpeed + 1] = {{2, 16}, {2, 8}, {2, 4}, {2, 2}, {0, 1},
                                                 {1, 2},  {1, 4}, {1, 8}, {1, 16}};

// The 32-byte run-time record: the stream's five fields, the rest zero.
struct TRunTimeRecord {
    // Must stay the first member: pVXRunTimeInfo reads the record's address as a TVDRunTimeInfo.
    TVDRunTimeInfo tInfo;
    int32_t anRest[3];
};
}  // namespace

// Sends the proxy's own errors down the path the decoder's reports take, so the user sees both
// through one callback and error 6 is handled alike. The record is a local, so a callback that
// wants to keep it must copy it.
void CVXDevProxy::ReportRunTime(int nMode, int nFrameId, uint32_t dwTimeStamp, int nError)
{
    TRunTimeRecord tRecord;
    memset(&tRecord, 0, sizeof(tRecord));
    tRecord.tInfo.nMode = nMode;
    tRecord.tInfo.nCount = 1;
    tRecord.tInfo.nFrameID = nFrameId;
    tRecord.tInfo.dwTimeStamp = dwTimeStamp;
    tRecord.tInfo.nErrorCode = nError;
    pVXRunTimeInfo(m_nPort, &tRecord, this);
}

// Takes one decoded picture through the re-encoder, the dump and the user's callbacks, then to the
// player, and last updates the times and ids that stepping, seeking and end of file depend on.
// OneByOne and PlayOneBack wait in another thread for flags that are cleared here, so the order of
// these steps matters to them.
void CVXDevProxy::pPDECCallBack(int nPort, __tVXFrameInfo *pFrame, void *pContext)
{
    static const char *const kMethod = "CVXDevProxy::pPDECCallBack";
    CVXDevProxy *p = static_cast<CVXDevProxy *>(pContext);
    if (p == nullptr) {
        return;
    }
    IVXProxyInputStages *pSt = p->InStages();
    // The stream also sends -1 when it is flushed at a stop: the player is
    // reset either way and opens again with the next picture.
    if (nPort == -1 || nPort == -2) {
        p->m_tVideoReEnc.ResetDevice();
        if (p->m_nVpPort != -1) {
            const int nRet = pSt->VpResetDevice(p->m_nVpPort);
            if (nRet != 0) {
                p->m_nLastError = nRet;
            }
            // Cleared even when the reset reports an error, so that the next picture goes through
            // VpOpen again.
            p->m_bVpOpened = 0;
            RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "[%d]<%s>VXVP_Close return value %d.", p->m_nPort, kMethod,
                        nRet);
        }
        return;
    }
    if (pFrame == nullptr) {
        RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "<%s>[%d] Frame:%d, context:%d", kMethod, p->m_nPort, 0, 1);
        return;
    }
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE,
                "[%d]<%s> ID:%d; Size:%d; Wid:%d; Hgt:%d; Rate:%d; NetTimeStamp:%llu;RawTimeStamp:%llu,mediatype: %d",
                p->m_nPort, kMethod, pFrame->nFrameID, static_cast<int>(pFrame->dwDataLen), pFrame->wWidth,
                pFrame->wHeight, pFrame->wFrameRate, static_cast<unsigned long long>(pFrame->qwTimeStamp),
                static_cast<unsigned long long>(pFrame->qwRawTimeStamp), p->m_nLastVideoType.load());
    {
        // The re-encoder wants the stream's video type in dwFrameType. The change is made on a
        // copy so that the later receivers of pFrame do not see it; the copy still points to the
        // same picture data.
        __tVXFrameInfo tCopy = *pFrame;
        tCopy.dwFrameType = static_cast<uint32_t>(p->m_nLastVideoType);
        const int nRet = p->m_tVideoReEnc.InputVideoData(&tCopy);
        if (nRet != 0) {
            p->m_nLastError = nRet;
            // A re-encode error is reported and the picture still goes on to the user and the
            // player. The report holds the low 32 bits of the time stamp.
            p->ReportRunTime(kRunTimeReEncodeError, pFrame->nFrameID, static_cast<uint32_t>(pFrame->qwTimeStamp), nRet);
        }
    }
    if (pFrame->dwDataKind == RDX_DATA_PICTURE) {
        p->m_tDump.WritePicture(pFrame);
    }
    if (p->m_tEncTypeChange.pf != nullptr &&
        (pFrame->wWidth != p->m_nLastPicWidth || pFrame->wHeight != p->m_nLastPicHeight)) {
        // Runs before the stored size is updated below, so during the callback the proxy still
        // holds the previous picture's size. The callback itself is given no size.
        reinterpret_cast<PFEncTypeCallBack>(p->m_tEncTypeChange.pf)(p->m_tEncTypeChange.pUser);
    }
    p->m_nLastPicWidth = pFrame->wWidth;
    p->m_nLastPicHeight = pFrame->wHeight;
    p->m_nLastPicType = static_cast<int>(pFrame->dwPicFormat);
    if (p->m_tYuvData.pf != nullptr && pFrame->dwDataKind == RDX_DATA_PICTURE) {
        reinterpret_cast<PFYuvCallBack>(p->m_tYuvData.pf)(p->m_nPort, pFrame, p->m_tYuvData.pUser);
    }
    if (p->m_tDecInfo.pf != nullptr) {
        // This callback gets the picture's description without its data, hence the copy with a
        // null pointer and zero length. Unlike the YUV callback it is called for other data kinds
        // as well.
        __tVXFrameInfo tInfo = *pFrame;
        tInfo.pData = nullptr;
        tInfo.dwDataLen = 0;
        reinterpret_cast<PFYuvCallBack>(p->m_tDecInfo.pf)(p->m_nPort, &tInfo, p->m_tDecInfo.pUser);
    }
    // The player is opened by the first picture because its size is needed. If the open fails,
    // m_bVpOpened stays 0 and the next picture tries again; a window set later is picked up the
    // same way.
    if (!p->m_bVpOpened && p->m_hWnd != 0 && p->m_nVpPort != -1) {
        const int nRet = pSt->VpOpen(p->m_nVpPort, p->m_hWnd, pFrame->wWidth, pFrame->wHeight);
        if (nRet != 0) {
            p->m_nLastError = nRet;
            p->ReportRunTime(kRunTimeDisplayError, pFrame->nFrameID, static_cast<uint32_t>(pFrame->qwTimeStamp),
                             nRet);
        } else {
            p->m_bVpOpened = 1;
        }
    }
    // Without a player port the picture's path ends here, after the user's callbacks: stepping,
    // last-shown times, seek end and end of file below are not handled for it.
    if (p->m_nVpPort == -1) {
        p->m_nLastError = VXPROXY_ERR_NO_STAGE;
        return;
    }
    bool bShow = true;
    // While a step back runs, the reader feeds earlier frames that the decoder needs, and these
    // stay hidden. The picture whose time stamp equals the target is shown, and clearing
    // m_bStepBack lets pictures through again and ends the wait in PlayOneBack.
    if (p->m_bFile && p->m_bStepBack.load() != 0) {
        bShow = static_cast<int64_t>(pFrame->qwTimeStamp) == p->m_llStepBackTs.load();
        if (bShow) {
            p->m_llStepBackTs = -1;
            p->m_bStepBack = 0;
        }
    }
    if (bShow) {
        if (p->m_bVpOpened) {
            const int nRet = pSt->VpInputVideoData(p->m_nVpPort, pFrame, 0);
            if (nRet != 0) {
                p->VXPROXY_DECODE_FAIL(kMethod, nRet);
                p->ReportRunTime(kRunTimeDisplayError, pFrame->nFrameID,
                                 static_cast<uint32_t>(pFrame->qwTimeStamp), nRet);
            }
        }
        // The exchange takes the step request, so one picture answers one OneByOne, and the
        // cleared flag is what OneByOne polls for. It comes after the player has been given the
        // picture.
        if (p->m_bOneFrame.exchange(0) != 0) {
            usleep(kStepHoldUs);
        }
    }
    // Keeps the last two differing time stamps for PlayOneBack; a repeated one must not push the
    // earlier one out. Times 40, 40, 80 leave 40 and 80. Pictures hidden during a step back count
    // too: rereading 0 and 40 then leaves 0 and 40, so a further step back can go to 0.
    if (pFrame->qwTimeStamp != p->m_qwLastShownTs) {
        p->m_qwPrevShownTs = p->m_qwLastShownTs;
        p->m_qwLastShownTs = pFrame->qwTimeStamp;
    }
    p->m_nLastShownId = pFrame->nFrameID;
    if (p->m_bFile) {
        p->m_llLastDecVideoTs = static_cast<int64_t>(pFrame->qwTimeStamp);
        // The seek lasts until the picture with the id noted for its end comes out of the decoder.
        if (p->m_bSeeking.load() != 0 && pFrame->nFrameID == p->m_nSeekEndId.load()) {
            p->m_bSeeking = 0;
        }
    }
    // The file-reading thread may end the stream at the same time: only one reports it.
    if (p->m_bEos && (pFrame->nFrameID == p->m_nEosFrameId || p->m_nEosFrameId == p->m_nPrevFrameId) &&
        p->m_bEos.exchange(0) != 0) {
        RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "[%d]file: %d or strean display end frame id %d\n", p->m_nPort,
                    p->m_bFile.load(), p->m_nEosFrameId.load());
        // Reached by the thread whose exchange found m_bEos set. The stream's end counts as shown
        // when this picture has the end id, or when the picture before it had.
        if (p->m_tFileEnd.pf != nullptr) {
            reinterpret_cast<PFFileEndCallBack>(p->m_tFileEnd.pf)(p->m_nPort, p->m_tFileEnd.pUser);
        }
    }
    // Set last, because the end test above needs the id of the picture before this one.
    p->m_nPrevFrameId = pFrame->nFrameID;
}

// The port number passed to the user comes from the proxy, not from the stream's unnamed first
// argument. nExtra travels in a pointer parameter as a plain number, so the user must cast it back
// and not dereference it.
void CVXDevProxy::pDecCallBackExt(int, __tVXFrameInfo *pFrame, int nValue, void *pContext, int nExtra)
{
    CVXDevProxy *p = static_cast<CVXDevProxy *>(pContext);
    if (p != nullptr && p->m_tYuvDataExt.pf != nullptr) {
        reinterpret_cast<PFYuvExtCallBack>(p->m_tYuvDataExt.pf)(p->m_nPort, pFrame, nValue, p->m_tYuvDataExt.pUser,
                                                                reinterpret_cast<void *>(static_cast<intptr_t>(nExtra)));
    }
}

// Both the decoder's reports and those built by ReportRunTime end here. The user's callback gets
// the record as it came in, after the proxy has noted a decoder that cannot go on.
void CVXDevProxy::pVXRunTimeInfo(int, void *pRecord, void *pContext)
{
    CVXDevProxy *p = static_cast<CVXDevProxy *>(pContext);
    if (p == nullptr || pRecord == nullptr) {
        return;
    }
    const TVDRunTimeInfo *pt = static_cast<const TVDRunTimeInfo *>(pRecord);
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "[%d]<%s> mode %d id:%d; time:%d; err:%d", p->m_nPort,
                "CVXDevProxy::pVXRunTimeInfo", pt->nMode, pt->nFrameID, static_cast<int>(pt->dwTimeStamp),
                pt->nErrorCode);
    // The decoder cannot go on: the next video frame stops it. A snapshot's
    // 6 is its own failed allocation, not the decoder's.
    if (pt->nErrorCode == 6 && pt->nMode != VXPROXY_RUNTIME_SNAPSHOT) {
        p->m_bUnrecoverable = 1;
    }
    if (p->m_tRunTimeInfo.pf != nullptr) {
        reinterpret_cast<PFRunTimeCallBack>(p->m_tRunTimeInfo.pf)(p->m_nPort, pRecord, p->m_tRunTimeInfo.pUser);
    }
}

// Asks the stream for output mode 1 when a callback is being set and 0 when it is being removed,
// and needs an open decode port. The callers store the callback first, so it stays stored even
// when this returns 0.
int CVXDevProxy::SetOutputModeFor(RDX_CALLBACK pf)
{
    if (m_nVdPort == -1) {
        m_nLastError = VXPROXY_ERR_NO_STREAM;
        return 0;
    }
    const int nRet = m_pStages->VdSetOutputMode(m_nVdPort, pf != nullptr ? 1 : 0, reinterpret_cast<void *>(m_hWnd));
    if (nRet != 0) {
        m_nLastError = nRet;
        return 0;
    }
    return 1;
}

int CVXDevProxy::SetYUVDataCallback(RDX_CALLBACK pf, void *pUser, int)
{
    m_tYuvData = TCallback{pf, pUser};
    return SetOutputModeFor(pf);
}

int CVXDevProxy::SetYUVDataCallbackEx(RDX_CALLBACK pf, void *pUser)
{
    m_tYuvDataExt = TCallback{pf, pUser};
    return SetOutputModeFor(pf);
}

int CVXDevProxy::SetDecInfoCallback(RDX_CALLBACK pf, void *pUser)
{
    m_tDecInfo = TCallback{pf, pUser};
    return 1;
}

int CVXDevProxy::SetEncTypeChangeCallBack(RDX_CALLBACK pf, void *pUser)
{
    m_tEncTypeChange = TCallback{pf, pUser};
    return 1;
}

int CVXDevProxy::SetRunTimeInfoCallBack(RDX_CALLBACK pf, void *pUser)
{
    m_tRunTimeInfo = TCallback{pf, pUser};
    return 1;
}

int CVXDevProxy::SetAllocateMMCallback(RDX_CALLBACK pf, void *pUser)
{
    m_tAllocMM = TCallback{pf, pUser};
    return 1;
}

int CVXDevProxy::SetReEncodeCallback(RDX_CALLBACK pf, void *pUser)
{
    m_tReEncode = TCallback{pf, pUser};
    // The re-encoder is told the port here, before it gets the callback it is to report to.
    m_tVideoReEnc.SetPort(m_nPort);
    m_tVideoReEnc.SetCallback(reinterpret_cast<PFPLAYVXReEncodeCallBack>(pf), pUser);
    return 1;
}

int CVXDevProxy::SetFileEndCB(RDX_CALLBACK pf, void *pUser)
{
    // The file methods hold this lock too, so a call from another thread can wait as long as a
    // step back in PlayOneBack takes.
    CAutoLock tFile(&m_tFileLock);
    m_tFileEnd = TCallback{pf, pUser};
    return 1;
}

// Unlike the other setters, this one needs a player port, and m_tDraw is changed after the player
// has accepted the callback, so a refusal leaves the former pair in place.
int CVXDevProxy::SetDrawCallBack(RDX_CALLBACK pf, void *pUser)
{
    if (m_nVpPort == -1) {
        m_nLastError = VXPROXY_ERR_NO_STAGE;
        return 0;
    }
    if (InStages()->VpSetDrawCallBack(m_nVpPort, pf, pUser) != 0) {
        return 0;
    }
    m_tDraw = TCallback{pf, pUser};
    return 1;
}

// Holds the file lock just for the question and lets it go on return; SetPlaySpeed takes the lock
// again later for the reader.
bool CVXDevProxy::FileAudioOnly()
{
    CAutoLock tFile(&m_tFileLock);
    return m_pFile->IsAudioOnly();
}

// Sets the speed in the decode stream first and then, for a file, in the reader. The codes run
// from 0 to 8 with 4 as normal. A file with sound alone is refused before anything is changed.
int CVXDevProxy::SetPlaySpeed(int nSpeed)
{
    static const char *const kMethod = "CVXDevProxy::SetPlaySpeed";
    if (m_bFile && FileAudioOnly()) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> only audio stream\n", m_nPort, kMethod);
        return VXPROXY_DECODE_FAIL(kMethod, kFileAudioOnly);
    }
    if (m_nVdPort == -1) {
        return VXPROXY_DECODE_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
    }
    // Before the first picture the speed waits for the decoder to open.
    if (!m_bDecoderOpened && (m_nState == 1 || m_nState == 2)) {
        RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "[%d]<%s>[%d] no videodata record speed %d; state: %d", m_nPort,
                    kMethod, __LINE__, nSpeed, m_nState.load());
        // Neither the stream nor the reader is told at this point. StepSpeed counts from m_nSpeed,
        // so Fast and Slow already build on the recorded value.
        m_nSpeed = nSpeed;
        return 1;
    }
    const int nRet = m_pStages->VdSetPlaySpeed(m_nVdPort, nSpeed);
    if (nRet != 0) {
        return VXPROXY_DECODE_FAIL(kMethod, nRet);
    }
    m_nSpeed = nSpeed;
    if (!m_bFile) {
        return 1;
    }
    // The reader paces its reading by the same speed.
    CAutoLock tFile(&m_tFileLock);
    if ((m_nState != 1 && m_nState != 2) || !m_pFile->HasReader()) {
        return VXPROXY_DECODE_FAIL(kMethod, VXPROXY_ERR_STATE);
    }
    // Guards the index into kFileRates, which has nine entries.
    if (nSpeed < kLowestSpeed || nSpeed > kHighestSpeed) {
        return VXPROXY_DECODE_FAIL(kMethod, VXPROXY_ERR_RANGE);
    }
    // Speed 6, for example, reads {1, 4} from the table and makes the reader run four times fast.
    m_pFile->SetPlayRate(kFileRates[nSpeed].nDirection, kFileRates[nSpeed].nFactor);
    m_nFileSpeed = nSpeed;
    return 1;
}

// Moves one code up or down from m_nSpeed and leaves the rest to SetPlaySpeed. From 4, Fast gives
// 5; at 8 it would give 9, which is refused with VXPROXY_ERR_RANGE and leaves the speed at 8.
int CVXDevProxy::StepSpeed(int nStep)
{
    const char *const kMethod = nStep > 0 ? "CVXDevProxy::Fast" : "CVXDevProxy::Slow";
    if (m_nVdPort == -1) {
        return VXPROXY_DECODE_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
    }
    const int nSpeed = m_nSpeed + nStep;
    if (nSpeed > kHighestSpeed || nSpeed < kLowestSpeed) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s>[L%d] Out of range :%d", m_nPort, kMethod, __LINE__,
                    nSpeed);
        m_nLastError = VXPROXY_ERR_RANGE;
        return 0;
    }
    return SetPlaySpeed(nSpeed);
}

int CVXDevProxy::Fast()
{
    return StepSpeed(1);
}

int CVXDevProxy::Slow()
{
    return StepSpeed(-1);
}

// Before the decoder has opened there is nothing to pause, and the state alone changes. Otherwise
// m_nState follows after the stream has agreed, so a failure leaves the old state. For a file,
// SetPlayPause calls this with the file lock held.
int CVXDevProxy::PauseDecoding(const char *szMethod, bool bPause)
{
    if (m_bDecoderOpened) {
        IVXProxyInputStages *pSt = InStages();
        const int nRet = bPause ? pSt->VdPauseVideoDec(m_nVdPort) : pSt->VdResumeVideoDec(m_nVdPort);
        if (nRet != 0) {
            return VXPROXY_DECODE_FAIL(szMethod, nRet);
        }
    }
    m_nState = bPause ? 2 : 1;
    return 1;
}

int CVXDevProxy::SetPlayPause(int nPause)
{
    static const char *const kMethod = "CVXDevProxy::SetPlayPause";
    if (m_nVdPort == -1) {
        return VXPROXY_DECODE_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
    }
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "[%d]set pause:%d", m_nPort, nPause);
    if (!m_bWndTaken) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d] Play not started", m_nPort);
        return VXPROXY_DECODE_FAIL(kMethod, VXPROXY_ERR_STATE);
    }
    // Exactly 1 pauses; any other value resumes.
    const bool bPause = nPause == 1;
    PauseAudioPlay(bPause);
    if (!m_bFile) {
        return PauseDecoding(kMethod, bPause);
    }
    // A file pauses only while it plays and resumes only while it is paused.
    CAutoLock tFile(&m_tFileLock);
    // State 1 is playing and 2 is paused. Pausing a paused file is therefore an error, while a
    // live stream takes the same request again without one.
    if (!m_pFile->HasReader() || (bPause ? m_nState != 1 : m_nState != 2)) {
        return VXPROXY_DECODE_FAIL(kMethod, VXPROXY_ERR_STATE);
    }
    return PauseDecoding(kMethod, bPause);
}

// The file half of OneByOne, which is why it reports under that name. The decoder is not resumed:
// one more frame is read from the file, and the call returns without waiting for its picture.
int CVXDevProxy::StepFileForward()
{
    static const char *const kMethod = "CVXDevProxy::OneByOne";
    CAutoLock tFile(&m_tFileLock);
    if (!m_pFile->HasReader()) {
        return VXPROXY_DECODE_FAIL(kMethod, VXPROXY_ERR_STATE);
    }
    if (m_pFile->IsAudioOnly()) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> no video file", m_nPort, kMethod);
        return VXPROXY_DECODE_FAIL(kMethod, kFileAudioOnly);
    }
    if (m_pFile->AtEnd()) {
        RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]<%s> file end at position %lld", m_nPort, kMethod,
                    static_cast<long long>(m_pFile->Position()));
        return VXPROXY_DECODE_FAIL(kMethod, kNoFurtherFrame);
    }
    const int nRet = m_pFile->ReadNextFrame();
    if (nRet != 0) {
        return VXPROXY_DECODE_FAIL(kMethod, nRet);
    }
    return 1;
}

// Shows one more picture while paused. A file reads its next frame; a live stream is resumed until
// pPDECCallBack reports one picture and then paused again. m_nState stays 2 throughout, so to the
// other methods the port remains paused.
int CVXDevProxy::OneByOne()
{
    static const char *const kMethod = "CVXDevProxy::OneByOne";
    SetPlaySpeed(kNormalSpeed);
    if (m_nState != 2) {
        return VXPROXY_DECODE_FAIL(kMethod, VXPROXY_ERR_STATE);
    }
    if (m_bFile) {
        return StepFileForward();
    }
    IVXProxyInputStages *pSt = InStages();
    // Raised before the stream resumes, so that the first picture to arrive already finds the
    // request.
    m_bOneFrame = 1;
    int nRet = pSt->VdResumeVideoDec(m_nVdPort);
    if (nRet != 0) {
        m_bOneFrame = 0;
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "OneByOne ResumeDecode failed[port %d]\n", m_nPort);
        return VXPROXY_DECODE_FAIL(kMethod, nRet);
    }
    bool bShown = false;
    // pPDECCallBack clears the flag and then holds the codec thread for 200 ms. Checking every 50
    // ms notices this with about 150 ms of the hold left, time for the pause below to take effect
    // before another picture is decoded.
    for (int i = 0; i < kStepChecks && !bShown; ++i) {
        usleep(kStepCheckUs);
        bShown = m_bOneFrame.load() == 0;
    }
    if (bShown) {
        RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "DecCallback done[port %d]\n", m_nPort);
    } else {
        RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]wait DecCallback failed.\n", m_nPort);
    }
    // Done whether or not a picture came, since the resume above has to be undone in both cases.
    nRet = pSt->VdPauseVideoDec(m_nVdPort);
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]OneByOne PauseDecode failed\n", m_nPort);
        return VXPROXY_DECODE_FAIL(kMethod, nRet);
    }
    if (!bShown) {
        // Withdraws the unanswered request; otherwise a picture in later normal play would take it
        // and be held for 200 ms.
        m_bOneFrame = 0;
        return VXPROXY_DECODE_FAIL(kMethod, kStepWaitFailed);
    }
    return 1;
}

// Shows the picture before the present one again by having the reader go back in the file. It
// needs a paused file with video, and the file lock is held for the whole wait.
int CVXDevProxy::PlayOneBack()
{
    static const char *const kMethod = "CVXDevProxy::PlayOneBack";
    // Comes before the lock below because SetPlaySpeed takes the file lock itself.
    SetPlaySpeed(kNormalSpeed);
    CAutoLock tFile(&m_tFileLock);
    if (!m_bFile || m_nState != 2 || !m_pFile->HasReader()) {
        return VXPROXY_DECODE_FAIL(kMethod, VXPROXY_ERR_STATE);
    }
    if (m_pFile->IsAudioOnly()) {
        return VXPROXY_DECODE_FAIL(kMethod, kFileAudioOnly);
    }
    // The earlier frame is the one decoded before the picture on show.
    if (m_qwLastShownTs <= m_qwPrevShownTs) {
        // With 40 and 80 as the last two times the step goes to 40. If the last time is not the
        // later one, as after a jump back, the stored time is no earlier picture and the step is
        // refused.
        return VXPROXY_DECODE_FAIL(kMethod, kNoFurtherFrame);
    }
    // The flag goes up before the read, so that no picture on the way back is shown.
    m_llStepBackTs = static_cast<int64_t>(m_qwPrevShownTs);
    // The target time is stored first because pPDECCallBack compares with it as soon as it sees
    // this flag; the other order could test a picture against the old target.
    m_bStepBack = 1;
    const int nRet = m_pFile->ReadBackTo(static_cast<int64_t>(m_qwPrevShownTs));
    if (nRet == 0) {
        // Waits for pPDECCallBack to clear the flag on the matching picture, and is skipped when
        // the read failed.
        for (int i = 0; i < kStepBackChecks && m_bStepBack.load() != 0; ++i) {
            usleep(kStepBackCheckUs);
        }
    }
    // Also needed after a failed read or a wait that ran out: with the flag left up, pPDECCallBack
    // would go on hiding pictures.
    m_bStepBack = 0;
    if (nRet != 0) {
        return VXPROXY_DECODE_FAIL(kMethod, nRet);
    }
    return 1;
}

int CVXDevProxy::SetReversePlay(int nSet, int nSecond, int nAllFrames, int nStreamMode)
{
    static const char *const kMethod = "CVXDevProxy::SetReversePlay";
    (void)nAllFrames;
    if (m_nVdPort == -1) {
        return VXPROXY_DECODE_FAIL(kMethod, VXPROXY_ERR_NO_STREAM);
    }
    // The stream takes the time by address, so it gets a local copy; anything it wrote there would
    // not reach the caller.
    uint32_t dwTs = static_cast<uint32_t>(nSecond);
    const int nRet = InStages()->VdSetReversePlay(m_nVdPort, nSet, &dwTs, nStreamMode);
    if (nRet != 0) {
        return VXPROXY_DECODE_FAIL(kMethod, nRet);
    }
    // Recorded after the stream has accepted it, so a refused call keeps the former value.
    m_nReverse = nSet;
    return 1;
}

// Changes which frames are decoded, with the decoder paused around the change. Asking for the type
// already in force returns 1 without disturbing the stream; if the present type cannot be read,
// the change is made anyway.
int CVXDevProxy::SetDecodeFrameType(int nType)
{
    static const char *const kMethod = "CVXDevProxy::SetDecodeFrameType";
    if (m_nVdPort == -1) {
        return VXPROXY_DECODE_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
    }
    if (!m_bOpen) {
        return VXPROXY_DECODE_FAIL(kMethod, VXPROXY_ERR_STATE);
    }
    IVXProxyInputStages *pSt = InStages();
    int nCurrent = -1;
    if (pSt->VdGetDecodeFrameType(m_nVdPort, &nCurrent) == 0 && nCurrent == nType) {
        return 1;
    }
    // Pauses a decoder that is open and not already paused. A stream the user has paused is thus
    // not resumed by the step below.
    const bool bPauseHere = m_nState != 2 && m_bDecoderOpened;
    if (bPauseHere) {
        pSt->VdPauseVideoDec(m_nVdPort);
    }
    const int nSet = pSt->VdSetDecodeFrameType(m_nVdPort, nType);
    // Resumes even when the change failed, so that an error does not leave the stream paused. If
    // both calls fail, the error of the change is the one reported.
    const int nResume = bPauseHere ? pSt->VdResumeVideoDec(m_nVdPort) : 0;
    if (nSet != 0 || nResume != 0) {
        return VXPROXY_DECODE_FAIL(kMethod, nSet != 0 ? nSet : nResume);
    }
    m_nDecodeFrameType = nType;
    return 1;
}

// Asks the stream itself rather than returning m_nDecodeFrameType, which holds the last type set
// through this proxy.
int CVXDevProxy::GetDecodeFrameType(int *pnType)
{
    static const char *const kMethod = "CVXDevProxy::GetDecodeFrameType";
    if (m_nVdPort == -1) {
        return VXPROXY_DECODE_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
    }
    if (pnType == nullptr) {
        return VXPROXY_DECODE_FAIL(kMethod, kNullArgument);
    }
    const int nRet = InStages()->VdGetDecodeFrameType(m_nVdPort, pnType);
    if (nRet != 0) {
        return VXPROXY_DECODE_FAIL(kMethod, nRet);
    }
    return 1;
}

int CVXDevProxy::SetDecodeState(int nType, const int32_t *pnValue)
{
    static const char *const kMethod = "CVXDevProxy::SetDecodeState";
    if (m_nVdPort == -1) {
        return VXPROXY_DECODE_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
    }
    if (pnValue == nullptr) {
        return VXPROXY_DECODE_FAIL(kMethod, kNullArgument);
    }
    // This type ends in the proxy: the value is kept in m_nSnapDecodeState and the stream is not
    // called, though an open decode port is required as for the other types.
    if (nType == kSnapDecodeState) {
        m_nSnapDecodeState = *pnValue;
        RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "SetDecodeState type 4 value %d!", *pnValue);
        return 1;
    }
    const int nRet = InStages()->VdSetDecodeState(m_nVdPort, pnValue, nType);
    if (nRet != 0) {
        return VXPROXY_DECODE_FAIL(kMethod, nRet);
    }
    return 1;
}

// Colour belongs to the player, so this needs a player port, not a decode port. The four result
// pointers are passed on as they are.
int CVXDevProxy::GetColor(int nRegion, int *pnBrightness, int *pnContrast, int *pnSaturation, int *pnHue)
{
    static const char *const kMethod = "CVXDevProxy::GetColor";
    if (m_nVpPort == -1) {
        return VXPROXY_DECODE_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
    }
    const int nRet = InStages()->VpGetColor(m_nVpPort, nRegion, pnBrightness, pnContrast, pnSaturation, pnHue);
    if (nRet != 0) {
        return VXPROXY_DECODE_FAIL(kMethod, nRet);
    }
    return 1;
}

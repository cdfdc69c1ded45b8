// Opening and closing a live stream, play and stop, the decode delay and the
// player's counters.
#include <stddef.h>

#include "core/api/rdxengine.h"
#include "core/proxy/vxdevproxy.h"
#include "core/proxy/vxproxystages.h"

// Takes a live stream from opening through play and stop to closing, by driving the decode and
// play stages behind m_pStages. The usual path is OpenStream, PlayWndStart, PlayWndStop and
// StopStream, and StopStream runs PlayWndStop itself. m_bOpen, m_bStopped and m_bWndTaken record
// how far a port has come and decide which calls are accepted. The stream mode and the extended
// YUV callback are read when the stream is created, so they must be set before that. Stage errors
// are reported through Fail with the method and place.
#define VXPROXY_FAIL(method, code) Fail(method, code, __FILE_NAME__, __LINE__)

namespace {
/* The audio play start delay rides on the video threshold's limit by this much. */
const int kAudioLimitMargin = 360;
}  // namespace

// The first two arguments are ignored; only the buffer length is used. The acceleration setting
// returns to the requested one for each newly opened stream.
int CVXDevProxy::OpenStream(void *, int, int nBufferLen)
{
    m_dwInputSeq = 0;
    m_nHwAccel = m_nHwAccelRequested;
    return CreateStream(nBufferLen);
}

// Prepares the decoder but does not start it. Once m_bOpen is set, a further call is refused with
// VXPROXY_ERR_ALREADY, even if this one failed halfway.
int CVXDevProxy::CreateStream(int nBufferLen)
{
    static const char *const kMethod = "CVXDevProxy::CreateStream";
    if (m_bOpen) {
        return VXPROXY_FAIL(kMethod, VXPROXY_ERR_ALREADY);
    }
    // Open from here on, also when a step below fails: only StopStream closes.
    m_bOpen = 1;
    if (m_nVdPort == -1) {
        return VXPROXY_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
    }
    // Both limits are themselves accepted. A length outside them is replaced by the default rather
    // than refused.
    if (nBufferLen < VXPROXY_BUF_MIN || nBufferLen > VXPROXY_BUF_MAX) {
        RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]buf size error,using 3000*1024.", m_nPort);
        nBufferLen = VXPROXY_BUF_DEFAULT;
    }
    m_nBufferLen = nBufferLen;
    int nRet = m_pStages->VdSetStreamMode(m_nVdPort, m_nStreamMode);
    if (nRet == 0) {
        nRet = m_pStages->VdSetRenderMode(m_nVdPort, 1);
    }
    if (nRet != 0) {
        return VXPROXY_FAIL(kMethod, nRet);
    }
    m_nDecodeMode = 2;
    // One or the other: with an extended YUV callback registered, neither the ordinary decode
    // callback nor the run-time information is installed. The stage receives this as user data, so
    // the proxy must outlive the callbacks.
    if (m_tYuvDataExt.pf != nullptr) {
        nRet = m_pStages->VdSetYUVDataCallback(m_nVdPort, pDecCallBackExt, this);
    } else {
        nRet = m_pStages->VdSetDecCallBack(m_nVdPort, pPDECCallBack, this);
        if (nRet == 0) {
            m_pStages->VdSetRunTimeInfoCallBack(m_nVdPort, pVXRunTimeInfo, this);
        }
    }
    if (nRet != 0) {
        return VXPROXY_FAIL(kMethod, nRet);
    }
    return 1;
}

// Closes a live stream only; a port in file mode is refused. Play and sound stop first, then the
// audio decoder closes, then the video decoder, and the per-stream state is reset last.
int CVXDevProxy::StopStream()
{
    static const char *const kMethod = "CVXDevProxy::StopStream";
    if (m_bFile) {
        return VXPROXY_FAIL(kMethod, VXPROXY_ERR_FILE_MODE);
    }
    if (!m_bOpen) {
        m_nLastError = VXPROXY_ERR_ALREADY;
        return 0;
    }
    PlayWndStop();
    CloseDemux();
    ResetAudioPlayBuffers();
    if (m_bAdOpened) {
        // An audio decoder that fails to close is noted in m_nLastError, but the rest of the
        // closing goes on.
        int nRet = m_pStages->AdStarted() ? m_pStages->AdCloseAudio(m_nAdPort) : VXPROXY_ERR_AD_NOT_STARTED;
        if (nRet != 0) {
            m_nLastError = nRet;
        }
        m_bAdOpened = 0;
    }
    if (m_nVdPort == -1) {
        return VXPROXY_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
    }
    int nRet = m_pStages->VdStopVideoDec(m_nVdPort);
    if (nRet == 0) {
        nRet = m_pStages->VdClose(m_nVdPort);
    }
    // The flags below are cleared only once the decoder has both stopped and closed. After a
    // failure m_bOpen stays 1, so StopStream can be called again.
    if (nRet != 0) {
        return VXPROXY_FAIL(kMethod, nRet);
    }
    m_nBufferLen = 0;
    m_bDecoderOpened = 0;
    if (m_nVpPort != -1) {
        m_pStages->VpClose(m_nVpPort);
    }
    m_bVpOpened = 0;
    m_bOpen = 0;
    m_bWndTaken = 0;
    ResetPerStream();
    m_dwInputSeq = 0;
    return 1;
}

// Each step runs only if the one before returned 0, and the first error is the result. The caller
// must have checked m_nVdPort and set m_hWnd, which the last step passes on as the output window.
int CVXDevProxy::RestartDecoder()
{
    int nRet = m_pStages->VdSetAllocateMMCallback(m_nVdPort, reinterpret_cast<PFVdOpaqueCallBack>(m_tAllocMM.pf),
                                                  m_tAllocMM.pUser);
    if (nRet == 0) {
        nRet = m_pStages->VdEnableHwAcceleration(m_nVdPort, m_nHwAccel);
    }
    if (nRet == 0) {
        nRet = m_pStages->VdResetBuffer(m_nVdPort, 1);
    }
    if (nRet == 0) {
        nRet = m_pStages->VdStartVideoDec(m_nVdPort);
    }
    if (nRet == 0) {
        // Pictures handed to a YUV callback are not drawn.
        const bool bYuv = m_tYuvData.pf != nullptr || m_tYuvDataExt.pf != nullptr;
        nRet = m_pStages->VdSetOutputMode(m_nVdPort, bYuv ? 1 : 0,
                                          bYuv ? nullptr : reinterpret_cast<void *>(m_hWnd));
    }
    return nRet;
}

// Starts play, or acts on a port that is already playing. Speed code 4 is normal speed, as the
// status page lists it.
int CVXDevProxy::PlayWndStart(RDX_HWND hWnd)
{
    static const char *const kMethod = "CVXDevProxy::PlayWndStart";
    if (!m_bOpen) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]openfile or openstream not used", m_nPort);
        return VXPROXY_FAIL(kMethod, VXPROXY_ERR_STATE);
    }
    // The first window is kept until PlayWndStop or StopStream clears m_bWndTaken. A later call
    // with another window does not replace it.
    if (!m_bWndTaken) {
        m_hWnd = hWnd;
        m_bWndTaken = 1;
        RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "[%d]playwndstart,start set hwnd:%p", m_nPort,
                    reinterpret_cast<void *>(hWnd));
    }
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "[%d]playwndstart,begin,hwnd:%p", m_nPort,
                reinterpret_cast<void *>(hWnd));
    if (!m_bStopped) {
        // Starting again with the same window returns to normal speed: at code 5, double speed,
        // this calls SetPlaySpeed(4). With another window the speed stays and the call just
        // succeeds.
        if (hWnd == m_hWnd && m_nSpeed != 4) {
            return SetPlaySpeed(4);
        }
        RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "[%d]already play", m_nPort);
        return 1;
    }
    if (m_bDecoderOpened) {
        if (m_nVdPort == -1) {
            return VXPROXY_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
        }
        int nRet = RestartDecoder();
        if (nRet != 0) {
            return VXPROXY_FAIL(kMethod, nRet);
        }
    }
    ResetInputBookkeeping();
    m_dwInputSeq = 0;
    m_bStopped = 0;
    if (m_bFile) {
        int nRet = StartFileReader();
        if (nRet != 0) {
            // Marked stopped again, otherwise the next call would take the port for already
            // playing and never retry the reader.
            m_bStopped = 1;
            return VXPROXY_FAIL(kMethod, nRet);
        }
    }
    m_nState = 1;
    if (hWnd == m_hWnd && m_nSpeed != 4) {
        return SetPlaySpeed(4);
    }
    return 1;
}

// Succeeds at once on a stopped port. If the sound cannot be stopped, it returns 0 before anything
// else changes and the port goes on playing.
int CVXDevProxy::PlayWndStop()
{
    static const char *const kMethod = "CVXDevProxy::PlayWndStop";
    if (m_bStopped) {
        RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "[%d]already stop", m_nPort);
        return 1;
    }
    if (m_nVdPort == -1) {
        return VXPROXY_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
    }
    if (StopSound() == 0) {
        return 0;
    }
    WaitForPendingSnapshot();
    // The reading thread ends first: it would feed a decoder that stops.
    int nRet = m_bFile ? StopFileReader() : 0;
    if (nRet == 0) {
        nRet = m_pStages->VdStopVideoDec(m_nVdPort);
    }
    m_bEos = 0;
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "reset EOS Flag");
    // The port counts as stopped even when the reader or the decoder reported an error; that error
    // is returned afterwards.
    m_bStopped = 1;
    m_nState = 0;
    m_bWndTaken = 0;
    if (nRet != 0) {
        return VXPROXY_FAIL(kMethod, nRet);
    }
    return 1;
}

// Only stores the mode. CreateStream passes it to the decoder, so a change on an open but stopped
// stream waits for the next opening.
int CVXDevProxy::SetStreamMode(int nMode)
{
    if (!m_bStopped) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]already play", m_nPort);
        return VXPROXY_FAIL("CVXDevProxy::SetStreamMode", VXPROXY_ERR_STATE);
    }
    m_nStreamMode = nMode;
    return 1;
}

// The requested value survives from stream to stream, while m_nHwAccel is what RestartDecoder
// hands to the stage. Nothing reaches a running decoder from here.
int CVXDevProxy::EnableHwAcceleration(int nSetting)
{
    m_nHwAccelRequested = nSetting;
    m_nHwAccel = nSetting;
    return 1;
}

// Allowed only while stopped. The second and fourth arguments are ignored. An audio value of -1
// leaves the play ports as they are; 200 sets a start of 200 and a limit of 560 on each open one.
int CVXDevProxy::SetDecodeDelay(int nVideoStart, int, int nAudioStart, int)
{
    static const char *const kMethod = "CVXDevProxy::SetDecodeDelay";
    if (!m_bStopped) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]already play", m_nPort);
        return VXPROXY_FAIL(kMethod, VXPROXY_ERR_STATE);
    }
    if (m_nVdPort == -1) {
        return VXPROXY_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
    }
    int nRet = m_pStages->VdSetDecodeDelay(m_nVdPort, nVideoStart);
    if (nRet != 0) {
        return VXPROXY_FAIL(kMethod, nRet);
    }
    if (nAudioStart != -1 && m_pStages->ApStarted()) {
        for (int nAp : m_anApPort) {
            if (nAp != -1) {
                m_pStages->ApSetPlayDelay(nAp, nAudioStart, nAudioStart + kAudioLimitMargin);
            }
        }
    }
    return 1;
}

// Audio is reported as the largest delay among the open play ports: 200 and 350 give 350. It is 0
// when audio play has not started or no port answers.
int CVXDevProxy::GetDecodeDelay(int *pVideoStartDecThreshold, int *pAudioStartDecThreshold)
{
    static const char *const kMethod = "CVXDevProxy::GetDecodeDelay";
    if (pVideoStartDecThreshold == nullptr || pAudioStartDecThreshold == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d] pVideoStartDecThreshold / pAudioStartDecThreshold is NULL",
                    m_nPort);
        return VXPROXY_FAIL(kMethod, VXPROXY_ERR_RANGE);
    }
    if (m_nVdPort == -1) {
        return VXPROXY_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
    }
    int nRet = m_pStages->VdGetDecodeDelay(m_nVdPort, pVideoStartDecThreshold);
    if (nRet != 0) {
        return VXPROXY_FAIL(kMethod, nRet);
    }
    int nLargest = 0;
    if (m_pStages->ApStarted()) {
        for (int nAp : m_anApPort) {
            int nMs = 0;
            if (nAp != -1 && m_pStages->ApGetPlayDelay(nAp, &nMs) == 0 && nMs > nLargest) {
                nLargest = nMs;
            }
        }
    }
    *pAudioStartDecThreshold = nLargest;
    return 1;
}

// A missing play port gives 0 and a failed query gives -1, unlike GetPlayedFrames, where both give
// -1.
int CVXDevProxy::GetCurrentFrameRate()
{
    static const char *const kMethod = "CVXDevProxy::GetCurrentFrameRate";
    if (m_nVpPort == -1) {
        VXPROXY_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
        return 0;
    }
    int nRate = 0;
    int nRet = m_pStages->VpGetCurrentFrameRate(m_nVpPort, &nRate);
    if (nRet != 0) {
        VXPROXY_FAIL(kMethod, nRet);
        return -1;
    }
    return nRate;
}

int CVXDevProxy::GetPlayedFrames()
{
    static const char *const kMethod = "CVXDevProxy::GetPlayedFrames";
    if (m_nVpPort == -1) {
        VXPROXY_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
        return -1;
    }
    int nFrames = 0;
    int nRet = m_pStages->VpGetPlayedFrames(m_nVpPort, &nFrames);
    if (nRet != 0) {
        VXPROXY_FAIL(kMethod, nRet);
        return -1;
    }
    return nFrames;
}

// In file mode the time comes from FilePlayTime, so no play port is needed there.
int CVXDevProxy::GetPlayTime()
{
    static const char *const kMethod = "CVXDevProxy::GetPlayTime";
    if (m_bFile) {
        return FilePlayTime();
    }
    if (m_nVpPort == -1) {
        VXPROXY_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
        return -1;
    }
    int nMs = 0;
    int nRet = m_pStages->VpGetPlayedTime(m_nVpPort, &nMs);
    if (nRet != 0) {
        VXPROXY_FAIL(kMethod, nRet);
        return -1;
    }
    return nMs;
}

int CVXDevProxy::GetFileHeadLen()
{
    m_nLastError = RDX_ERR_NOT_SUPPORTED;
    return -1;
}

int CVXDevProxy::Snapshot(void *)
{
    return Unsupported();
}

int CVXDevProxy::RevertPlay()
{
    return Unsupported();
}

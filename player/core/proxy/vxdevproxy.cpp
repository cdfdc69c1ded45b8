// Construction, destruction, the proxy table and the per-stream reset.
#include "core/proxy/vxdevproxy.h"
#include "core/proxy/vxfilerelease.h"

#include <stdio.h>
#include <string.h>

#include <mutex>
#include <new>

#include "core/api/rdxengine.h"
#include "core/api/rdxsubmod.h"
#include "core/proxy/vxproxystages.h"
#include "core/proxy/vxsnapworker.h"
#include "core/vava/vavaread.h"
#include "rdxdllmanage.h"
#include "rdxtime.h"

namespace {
std::mutex g_tTableLock;
CVXDevProxy *g_apProxy[VXPROXY_TABLE_SIZE];
int g_nProxyCount;

// Takes the first free entry, so a place left by a closed proxy is used again. With all 256 taken
// the proxy gets no entry and is not counted, and TableLeave later finds nothing to remove.
void TableEnter(CVXDevProxy *p)
{
    std::lock_guard<std::mutex> tGuard(g_tTableLock);
    for (CVXDevProxy *&pEntry : g_apProxy) {
        if (pEntry == nullptr) {
            pEntry = p;
            g_nProxyCount++;
            return;
        }
    }
}

void TableLeave(CVXDevProxy *p)
{
    std::lock_guard<std::mutex> tGuard(g_tTableLock);
    for (CVXDevProxy *&pEntry : g_apProxy) {
        if (pEntry == p) {
            pEntry = nullptr;
            g_nProxyCount--;
            return;
        }
    }
}
}  // namespace

CVXDevProxy *VXProxyAt(int i)
{
    // The cast turns a negative index into a huge one, -1 into 4294967295, so one comparison
    // covers both ends.
    if (static_cast<unsigned>(i) >= VXPROXY_TABLE_SIZE) {
        return nullptr;
    }
    std::lock_guard<std::mutex> tGuard(g_tTableLock);
    return g_apProxy[i];
}

// The table lock is not recursive and stays held during fn, so fn must not create or destroy a
// proxy, nor call VXProxyAt or VXProxyCount.
void VXProxyForEach(const std::function<bool(CVXDevProxy *)> &fn)
{
    std::lock_guard<std::mutex> tGuard(g_tTableLock);
    for (CVXDevProxy *p : g_apProxy) {
        if (p != nullptr && !fn(p)) {
            return;
        }
    }
}

int VXProxyCount(void)
{
    std::lock_guard<std::mutex> tGuard(g_tTableLock);
    return g_nProxyCount;
}

// A stage that cannot be created does not stop construction: its port becomes -1, the code is
// logged, and later steps check for -1. The audio scratch buffers use a non-throwing new and may
// therefore be null.
CVXDevProxy::CVXDevProxy(int nHwAcceleration, IVXProxyStages *pStages)
    : m_pStages(pStages != nullptr ? pStages : VXProxyDefaultStages()), m_nVdPort(-1), m_nVpPort(-1),
      m_bVpOpened(0), m_nAdPort(-1), m_bAdOpened(0), m_anApPort{-1, -1, -1, -1, -1, -1}, m_nApInUse(0),
      m_nHwAccelRequested(nHwAcceleration), m_nHwAccel(nHwAcceleration), m_bOpen(0), m_bFile(0), m_bStopped(1),
      m_bDecoderOpened(0), m_nState(0), m_hWnd(0), m_bWndTaken(0), m_nStreamMode(0), m_nDecodeMode(2), m_nSpeed(4),
      m_nAngle(0), m_anColor{64, 64, 64, 64}, m_nBufferLen(0), m_dwInputSeq(0), m_bEos(0), m_nEosFrameId(0),
      m_nLastVideoType(255), m_bUnrecoverable(0), m_bRestarted(0), m_nReverse(0), m_nAudioStream(0), m_bMixer(0),
      m_bMute(0), m_nWaveAdjust(16), m_bSyncToAudio(0), m_nSyncArg(0), m_qwStartTick(0), m_tAllocMM{},
      m_tYuvData{}, m_tDecInfo{}, m_tReEncode{}, m_tYuvDataExt{}, m_tPcmData{}, m_tRawData{}, m_tEncTypeChange{},
      m_tRunTimeInfo{}, m_tDraw{}, m_tFileEnd{}, m_pbyMixerScratch(new (std::nothrow) uint8_t[VXPROXY_MIXER_SCRATCH]),
      m_tDump(&m_nPort), m_hDemux(nullptr), m_hAudProc(nullptr),
      m_pAudProc(new (std::nothrow) uint8_t[VXPROXY_AUDPROC_OUT])
{
    static const char *const kMethod = "CVXDevProxy::CVXDevProxy";
    TableEnter(this);

    int nRet = m_pStages->VpCreate(&m_nVpPort);
    if (nRet != 0) {
        m_nVpPort = -1;
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "<%s> VXVP_Create error %d; port:%d", kMethod, nRet, m_nPort);
    }
    nRet = m_pStages->VdCreate(m_nHwAccel, &m_nVdPort);
    if (nRet != 0) {
        m_nVdPort = -1;
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "<%s> VXVD_Create error %d; port:%d", kMethod, nRet, m_nPort);
    }
    // The create call is made only when the audio decode module runs; otherwise the code is 3012
    // and the port ends as -1, as after a failed create.
    nRet = m_pStages->AdStarted() ? m_pStages->AdCreate(&m_nAdPort) : VXPROXY_ERR_AD_NOT_STARTED;
    if (nRet != 0) {
        m_nAdPort = -1;
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "<%s> VXAD_Creat error %d; port:%d", kMethod, nRet, m_nPort);
    }
    m_qwStartTick = VDMilliseconds();
    // Entries start at -1, so they stay absent when the audio play module is not running. One
    // failed port does not keep the others from being created.
    for (int &nAp : m_anApPort) {
        if (m_pStages->ApStarted() && m_pStages->ApCreate(&nAp) != 0) {
            nAp = -1;
        }
        RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "[%d]<%s> VXAP_Create port:%d", m_nPort, kMethod, nAp);
    }
    ResetPerStream();
}

// Stops playback first, while the stage ports still exist, then deletes the ports, and frees
// buffers and writers after that. The snapshot worker has to let go before anything else changes.
CVXDevProxy::~CVXDevProxy()
{
    // The snapshot worker reads the proxy without the port's lock.
    SnapWorkerRelease(this);
    if (m_bFile) {
        StopFile();
    } else {
        StopStream();
    }
    m_tVideoReEnc.Release();
    for (AudioReEncode &t : m_atAudioReEnc) {
        t.Destroy();
    }
    if (m_pStages->AdStarted() && m_nAdPort != -1) {
        m_pStages->AdDelete(m_nAdPort);
        m_nAdPort = -1;
    }
    if (m_nVdPort != -1) {
        m_pStages->VdDelete(m_nVdPort);
        m_nVdPort = -1;
    }
    if (m_nVpPort != -1) {
        m_pStages->VpDelete(m_nVpPort);
        m_nVpPort = -1;
    }
    // Waits for a table walk in progress to finish; after this no walk can find the proxy, and its
    // remaining members can go.
    TableLeave(this);
    CloseOwnCapture();
    for (int i = 0; i < VXPROXY_AUDIO_PLAY_PORTS; i++) {
        RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "[%d]start delete ap %d", m_nPort, m_anApPort[i]);
        // Only the delete call depends on the module still running; the entry becomes -1 in either
        // case.
        if (m_pStages->ApStarted() && m_anApPort[i] != -1) {
            m_pStages->ApDelete(m_anApPort[i]);
        }
        m_anApPort[i] = -1;
    }
    delete[] m_pAudProc;
    m_pAudProc = nullptr;
    delete[] m_pbyMixerScratch;
    m_pbyMixerScratch = nullptr;
    DestroyFileReader();
    StopLocalRecord();
    ReleaseFileWriter(m_pOldWriter);
    m_pOldWriter = nullptr;
    if (m_hAudProc != nullptr) {
        AudProcClose(m_hAudProc);
        m_hAudProc = nullptr;
    }
    m_nWaveAdjust = 16;
    m_tCache.Setup(0, 0);
    m_tMixerBuf.Uninit();
}

// Turns the cache's convention around: Setup reports success as 0, whereas this call returns 1 for
// success and 0 for failure, with the code kept for GetLastError.
int CVXDevProxy::CachedDataTime(int nTimeLen, int nBufLen)
{
    int nRet = m_tCache.Setup(nTimeLen, nBufLen);
    if (nRet != 0) {
        m_nLastError = nRet;
        return 0;
    }
    return 1;
}

void CVXDevProxy::CloseDemux()
{
    if (m_hDemux != nullptr) {
        VavaReadClose(m_hDemux);
        // Cleared so that a second close does nothing and HasDemux reports false.
        m_hDemux = nullptr;
    }
}

// -1 stands both for an index outside 0 to 5 and for a port that was not created.
int CVXDevProxy::AudioPlayPort(int i) const
{
    return static_cast<unsigned>(i) < VXPROXY_AUDIO_PLAY_PORTS ? m_anApPort[i] : -1;
}

// Puts the picture settings back to the constructor's values, such as colour 64 and decode mode 2,
// and drops the draw, YUV, raw data and re-encode callbacks together with their user pointers.
// Speed, window and the ports themselves are not reset here.
void CVXDevProxy::ResetPerStream()
{
    for (int &n : m_anColor) {
        n = 64;
    }
    m_nAngle = 0;
    m_nStreamMode = 0;
    m_bUnrecoverable = 0;
    m_bRestarted = 0;
    m_nApInUse = 0;
    SetDrawCallBack(nullptr, nullptr);
    SetYUVDataCallback(nullptr, nullptr, 0);
    SetRawDataCallback(nullptr, nullptr);
    m_nDecodeMode = 2;
    m_tReEncode = TCallback{};
    StopReEncodeRecord();
    CloseFisheye();
}

// Returns 0, the failure value of the port's calls, so a method can end with "return Fail(...)". A
// later failure overwrites a code that has not been read yet.
int CVXDevProxy::Fail(const char *szMethod, int nCode, const char *szFile, int nLine)
{
    m_nLastError = nCode;
    RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> Error: %d,\t%s\t%d\n", m_nPort, szMethod, nCode, szFile,
                nLine);
    return 0;
}

int CVXDevProxy::GetVersion()
{
    return VXPROXY_VERSION;
}

int CVXDevProxy::GetLastError()
{
    int n = m_nLastError;
    m_nLastError = 0;
    return n;
}

int CVXDevProxy::GetVersionExW(char *pBuf, int *pnLen)
{
    char achText[64];
    int n = snprintf(achText, sizeof(achText), "derovizuv %x.%x.%x %d %d", 1, 2, 0, 4275, 4293);
    if (pBuf != nullptr) {
        // Copies the 25 characters without a terminator, so pBuf needs room for 25 and the caller
        // has to use the returned length.
        memcpy(pBuf, achText, static_cast<size_t>(n));
    }
    if (pnLen != nullptr) {
        *pnLen = n;
    }
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "<%s> my svn id:%s date: %s %s", "GetVersionExW", "4293", __DATE__,
                __TIME__);
    const TRdxSubModule *pt = RdxSubModules();
    for (ERdxSubModule e : {RDX_SUB_VXAC, RDX_SUB_VXAE, RDX_SUB_VXAD, RDX_SUB_VXAP, RDX_SUB_VXVD, RDX_SUB_VXVP}) {
        // Modules without a version function are left out of the log.
        if (pt[e].pfVersion == nullptr) {
            continue;
        }
        char achModule[256] = {0};
        // Offers one byte less than the array holds, so that the terminator fits even after a full
        // 255 characters.
        int nLen = pt[e].pfVersion(achModule, static_cast<int>(sizeof(achModule)) - 1);
        // A negative length, taken as an error, or one beyond the array is logged as an empty
        // text; it would otherwise place the terminator outside the array.
        if (nLen < 0 || nLen >= static_cast<int>(sizeof(achModule))) {
            nLen = 0;
        }
        achModule[nLen] = '\0';
        RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "<%s_GetVersionEx> version: %s len:%d", pt[e].szVersionName,
                    achModule, nLen);
    }
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "<rendix> Single dynamic library\n");
    return n;
}

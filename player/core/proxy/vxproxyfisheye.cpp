// The port's fisheye correction, forwarded to its player. The port remembers
// whether it opened correction, so closing an unopened one needs no player.
#include <stdint.h>

#include "core/api/rdxengine.h"
#include "core/proxy/vxdevproxy.h"
#include "core/proxy/vxproxydisplaystages.h"
#include "rdxlog.h"

// Gives the port fisheye correction by passing each request to the display stage under m_nVpPort,
// with m_tFecLock held throughout. An open that the stage accepts sets m_bFecOpen and m_nFecPort;
// setting a callback and setting or reading parameters need both, so they must come after it, and
// closing resets them. The stage reports 0 for success, while the public FEC methods return 1, so
// their failures pass through FecFail, which records the code in m_nLastError and returns 0,
// except that a missing stage goes to Fail.
int CVXDevProxy::FecFail(const char *szMethod, int nCode)
{
    // The file and line handed on are those of this helper, not of the caller, so szMethod is what
    // tells which request failed.
    if (nCode == VXPROXY_ERR_NO_STAGE) {
        return Fail(szMethod, nCode, __FILE__, __LINE__);
    }
    // Successful calls here leave m_nLastError untouched, so it means something only after a
    // failure.
    m_nLastError = nCode;
    return 0;
}

int CVXDevProxy::FEC_Open(void *pParam, void *pPtz)
{
    static const char *const kMethod = "CVXDevProxy::FEC_Open";
    // Held until return, so the checks, the stage call and the flag updates form one step and two
    // concurrent opens cannot both get past the m_bFecOpen test.
    CAutoLock tGuard(&m_tFecLock);
    if (m_nVpPort == -1) {
        return FecFail(kMethod, VXPROXY_ERR_NO_STAGE);
    }
    // Tested before the open state, so a null pParam gives 36 even when correction is already
    // open. pPtz is passed on unchecked and may reach the stage as null.
    if (pParam == nullptr) {
        RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "[%d]<%s> param null", m_nPort, kMethod);
        return FecFail(kMethod, 36);
    }
    // A second open is refused rather than treated as a change of parameters; the running
    // correction stays as it was.
    if (m_bFecOpen) {
        RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "[%d]<%s> already open: id:%d, fec: %d", m_nPort, kMethod,
                    m_nFecPort, m_bFecOpen);
        return FecFail(kMethod, VXPROXY_ERR_STATE);
    }
    // Correction is refused while m_nHwAccel is nonzero.
    if (m_nHwAccel != 0) {
        RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "[%d]<%s> set hw dec: id:%d, fec: %d", m_nPort, kMethod, m_nFecPort,
                    m_bFecOpen);
        return FecFail(kMethod, VXPROXY_ERR_STATE);
    }
    const int nRet = DispStages()->VpFECOpen(m_nVpPort, static_cast<TFECParam *>(pParam),
                                             static_cast<TFECPtzParam *>(pPtz));
    if (nRet != 0) {
        return FecFail(kMethod, nRet);
    }
    // Set only after the stage has accepted, so a failed open leaves the port closed and open can
    // be tried again.
    m_bFecOpen = 1;
    m_nFecPort = m_nPort;
    return 1;
}

// Returns from the method that uses it, so it fits only methods returning int, and it belongs
// after the lock is taken because it reads the shared flags. With port 3, m_nFecPort must also be
// 3; after a close it is -1 and the request ends with VXPROXY_ERR_STATE.
#define VXPROXY_FEC_REQUIRE_OPEN(kMethod)                                                                         \
    do {                                                                                                          \
        if (m_nVpPort == -1) {                                                                                    \
            return FecFail(kMethod, VXPROXY_ERR_NO_STAGE);                                                        \
        }                                                                                                         \
        if (!m_bFecOpen || m_nFecPort != m_nPort) {                                                               \
            RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> not open: %d, able: %d; fec: %d", m_nPort,       \
                        kMethod, m_nFecPort, m_bFecOpen, m_nVpPort);                                              \
            return FecFail(kMethod, VXPROXY_ERR_STATE);                                                           \
        }                                                                                                         \
    } while (0)

int CVXDevProxy::FEC_CallBack(RDX_CALLBACK pf, void *pUser)
{
    static const char *const kMethod = "CVXDevProxy::FEC_CallBack";
    CAutoLock tGuard(&m_tFecLock);
    VXPROXY_FEC_REQUIRE_OPEN(kMethod);
    // The cast turns off the compiler's check that the two callback signatures agree, so a change
    // to either type has to be compared by hand.
    const int nRet = DispStages()->VpFECCallBack(m_nVpPort, reinterpret_cast<PFVXVPFecCallBack>(pf), pUser);
    return nRet != 0 ? FecFail(kMethod, nRet) : 1;
}

int CVXDevProxy::FEC_SetParam(void *pParam, void *pPtz)
{
    static const char *const kMethod = "CVXDevProxy::FEC_SetParam";
    CAutoLock tGuard(&m_tFecLock);
    VXPROXY_FEC_REQUIRE_OPEN(kMethod);
    // Here the open state is tested first, so a null pParam on a closed port gives
    // VXPROXY_ERR_STATE, not 36.
    if (pParam == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> param null", m_nPort, kMethod);
        return FecFail(kMethod, 36);
    }
    const int nRet = DispStages()->VpFECSetParam(m_nVpPort, static_cast<TFECParam *>(pParam),
                                                 static_cast<TFECPtzParam *>(pPtz));
    return nRet != 0 ? FecFail(kMethod, nRet) : 1;
}

int CVXDevProxy::FEC_GetParam(void *pParam, void *pPtz)
{
    static const char *const kMethod = "CVXDevProxy::FEC_GetParam";
    CAutoLock tGuard(&m_tFecLock);
    VXPROXY_FEC_REQUIRE_OPEN(kMethod);
    const int nRet = DispStages()->VpFECGetParam(m_nVpPort, static_cast<TFECParam *>(pParam),
                                                 static_cast<TFECPtzParam *>(pPtz));
    return nRet != 0 ? FecFail(kMethod, nRet) : 1;
}

int CVXDevProxy::FEC_Snap(void *pView, void *szPath)
{
    static const char *const kMethod = "CVXDevProxy::FEC_Snap";
    CAutoLock tGuard(&m_tFecLock);
    if (m_nVpPort == -1) {
        return FecFail(kMethod, VXPROXY_ERR_NO_STAGE);
    }
    if (szPath == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> param null", m_nPort, kMethod);
        return FecFail(kMethod, 36);
    }
    // pView carries a number in a pointer argument and is never dereferenced: a caller passing 2
    // cast to void * selects view 2. The step through intptr_t is needed because a 64-bit pointer
    // cannot be cast straight to int.
    const int nView = static_cast<int>(reinterpret_cast<intptr_t>(pView));
    const int nRet = DispStages()->VpFECSnap(m_nVpPort, nView, static_cast<const char *>(szPath));
    return nRet != 0 ? FecFail(kMethod, nRet) : 1;
}

int CVXDevProxy::FEC_Close()
{
    static const char *const kMethod = "CVXDevProxy::FEC_Close";
    CAutoLock tGuard(&m_tFecLock);
    if (m_nVpPort == -1) {
        return FecFail(kMethod, VXPROXY_ERR_NO_STAGE);
    }
    // Closing what is not open counts as success and skips the stage, so a repeated close returns
    // 1 as long as the port still has its stage.
    if (!m_bFecOpen || m_nFecPort != m_nPort) {
        RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "[%d]<%s> return direct, able: %d, fecport: %d", m_nPort, kMethod,
                    m_bFecOpen, m_nFecPort);
        return 1;
    }
    const int nRet = DispStages()->VpFECClose(m_nVpPort);
    // On failure the flags keep their values, so the port still counts as open and the close can
    // be repeated.
    if (nRet != 0) {
        return FecFail(kMethod, nRet);
    }
    m_bFecOpen = 0;
    m_nFecPort = -1;
    return 1;
}

// Unlike FEC_Close, this reports nothing: it ignores the stage's result, skips the stage if there
// is none, and clears the flags in every case. It takes m_tFecLock itself.
void CVXDevProxy::CloseFisheye()
{
    CAutoLock tGuard(&m_tFecLock);
    if (m_bFecOpen && m_nVpPort != -1) {
        DispStages()->VpFECClose(m_nVpPort);
    }
    m_bFecOpen = 0;
    m_nFecPort = -1;
}

#undef VXPROXY_FEC_REQUIRE_OPEN

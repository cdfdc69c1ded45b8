/*
 * Turns one stored login record into a session. The worker first asks the recorder for its
 * capabilities, which also settles the transport, then logs in and uses the handle to gather
 * channel and device data. Results go into CDataMgr before the success signal leaves, and each
 * path through run() emits that signal once.
 */
#include "loginthread.h"

#include <string.h>

#include "clientlog.h"
#include "datamgr.h"
#include "netsdkchn.h"
#include "searchdevhelper.h"

void RegisterLoginMetaTypes()
{
    // A queued signal copies its arguments through the meta-type system, so these records must be
    // registered before the first emit across threads.
    qRegisterMetaType<TNetLoginErrInfo>("TNetLoginErrInfo");
    qRegisterMetaType<TSDHIpAddr>("TSDHIpAddr");
}

CLoginThread::CLoginThread(QObject *pParent) : QThread(pParent)
{
    memset(&m_tLoginInfo, 0, sizeof(m_tLoginInfo));
}

void CLoginThread::SetLoginInfo(TNetLoginInfo tInfo)
{
    m_tLoginInfo = tInfo;
}

void CLoginThread::run()
{
    TConnectParm tParm;
    memset(&tParm, 0, sizeof(tParm));
    if (m_tLoginInfo.eIpVersion != 0) {
        tParm.tIpAddr.eIpVersion = NET_IP_VERSION_V6;
        memcpy(tParm.tIpAddr.abyIPv6, m_tLoginInfo.abyIPv6, sizeof(tParm.tIpAddr.abyIPv6));
    } else {
        tParm.tIpAddr.eIpVersion = NET_IP_VERSION_V4;
        tParm.tIpAddr.dwIPv4 = m_tLoginInfo.dwIPv4;
    }
    tParm.tIpAddr.wPort = m_tLoginInfo.wPort;

    TNetLoginErrInfo tErrInfo;
    memset(&tErrInfo, 0, sizeof(tErrInfo));
    TNetNvrCap tCap;
    memset(&tCap, 0, sizeof(tCap));
    int nRet = NET_GetNvrCapEx(tParm, &tCap);
    // Only a closed connection earns a second try; any other error goes straight to the report
    // below.
    if (nRet == ERR_NET_CONNECT_CLOSED) {
        SCENARA_LOG(2, "NET_GetNvrCapEx fail, nRet=%d\n", nRet);
        // A port that closes plain connections may speak TLS.
        tParm.bEnableHttps = 1;
        memset(&tCap, 0, sizeof(tCap));
        nRet = NET_GetNvrCapEx(tParm, &tCap);
    }
    if (nRet != 0) {
        SCENARA_LOG(2, "NET_GetNvrCapEx fail, nRet=%d\n", nRet);
        emit SignalLoginResult(true, nRet, tErrInfo);
        return;
    }
    // The login has to use the transport that answered the capability query.
    m_tLoginInfo.bEnableHttps = tParm.bEnableHttps;

    uint32_t dwHandle = 0;
    nRet = NET_LoginEx(m_tLoginInfo, &dwHandle, &tErrInfo);
    // An existing login counts as success, and its code travels on in nRet to the receiver.
    if (nRet != 0 && nRet != ERR_NET_ALREADY_LOGIN) {
        SCENARA_LOG(2, "NET_Login fail, nRet=%d\n", nRet);
        emit SignalLoginResult(true, nRet, tErrInfo);
        return;
    }

    TNetCompositeChnCap tComposite;
    memset(&tComposite, 0, sizeof(tComposite));
    int nComposite = 0;
    if (NET_GetNvrCompositeChnCap(dwHandle, &tComposite) == 0) {
        // The reported count is capped by the array size, so a larger number cannot read past
        // atChnCap.
        for (int i = 0; i < tComposite.wChnNum && i < NET_MAX_COMPOSITE_CHN_NUM; i++) {
            const uint32_t eType = tComposite.atChnCap[i].eChnType;
            nComposite += eType == NET_CHNTYPE_COMPOSITE || eType == NET_CHNTYPE_IP;
        }
    }
    TNetNvrDevInfo tDevInfo;
    memset(&tDevInfo, 0, sizeof(tDevInfo));
    const int nDevInfoRet = NET_GetNvrDevInfo(dwHandle, &tDevInfo);
    SCENARA_LOG(2, "NET_GetNvrDevInfo, nRet=%d\n", nDevInfoRet);

    CDataMgr *pMgr = CDataMgr::GetInstance();
    pMgr->SetDevInfo(&tDevInfo);
    pMgr->SetDevCap(&tCap);
    pMgr->m_nCompositeChnNum = nComposite;
    pMgr->SetLoginHandle(dwHandle);
    pMgr->SetLoginInfo(&m_tLoginInfo);
    pMgr->SetLocalIp(tParm);
    emit SignalLoginResult(true, nRet, tErrInfo);
}

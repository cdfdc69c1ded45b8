/*
 * Opens and ends SDK sessions for the client suites, and turns channel states and logged requests
 * into values that tests can compare. A login asks a recorder on the loopback address for its
 * capabilities, logs in, and passes the results to the data manager, whose login handle is the
 * state shared by login and logout. Both ways of ending a session set that handle to 0 and process
 * Qt events while they wait, because the lost-session signals are queued to the calling thread.
 * They therefore need a running Qt application object.
 */
#include "clientlogin.h"

#include <arpa/inet.h>
#include <string.h>

#include <regex>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "datamgr.h"
#include "netsdk.h"
#include "testpaths.h"

void StartClientSdk()
{
    // Stays true for the rest of the process, also after StopClientSdk, so the SDK is started only
    // once.
    static bool s_bDone = false;
    if (!s_bDone) {
        s_bDone = true;
        NET_Init();
        NET_SetCharacterEncoding(CHARACTER_ENCODE_UTF8);
    }
}

void StopClientSdk()
{
    NET_Cleanup();
}

int ClientLogin(uint16_t wPort, uint32_t *pdwHandle, const char *szUser, const char *szPwd)
{
    StartClientSdk();
    TConnectParm tParm;
    memset(&tParm, 0, sizeof(tParm));
    tParm.tIpAddr.eIpVersion = NET_IP_VERSION_V4;
    // The caller passes the port in host order; the SDK structures hold port and address in
    // network order. The login below copies both as they are and must not convert them again.
    tParm.tIpAddr.wPort = htons(wPort);
    tParm.tIpAddr.dwIPv4 = inet_addr("127.0.0.1");
    TNetNvrCap tCap;
    memset(&tCap, 0, sizeof(tCap));
    int nRet = NET_GetNvrCapEx(tParm, &tCap);
    if (nRet != 0) {
        return nRet;
    }
    TNetLoginInfo tLogin;
    memset(&tLogin, 0, sizeof(tLogin));
    tLogin.dwIPv4 = tParm.tIpAddr.dwIPv4;
    tLogin.wPort = tParm.tIpAddr.wPort;
    snprintf(tLogin.szUserName, sizeof(tLogin.szUserName), "%s", szUser);
    snprintf(tLogin.szPassword, sizeof(tLogin.szPassword), "%s", szPwd);
    uint32_t dwHandle = 0;
    nRet = NET_LoginEx(tLogin, &dwHandle, nullptr);
    // A session that exists already counts as success, and the steps below go on with its handle.
    if (nRet != 0 && nRet != ERR_NET_ALREADY_LOGIN) {
        return nRet;
    }
    TNetNvrDevInfo tDevInfo;
    memset(&tDevInfo, 0, sizeof(tDevInfo));
    NET_GetNvrDevInfo(dwHandle, &tDevInfo);
    TNetCompositeChnCap tComposite;
    memset(&tComposite, 0, sizeof(tComposite));
    int nComposite = 0;
    // Without bZeroChnEnc the recorder is not asked and the count stays 0; a failing query also
    // leaves it at 0.
    if (tCap.bZeroChnEnc && NET_GetNvrCompositeChnCap(dwHandle, &tComposite) == 0) {
        // Bounded by the array as well, since wChnNum comes from the recorder.
        for (int i = 0; i < tComposite.wChnNum && i < NET_MAX_COMPOSITE_CHN_NUM; i++) {
            const uint32_t eType = tComposite.atChnCap[i].eChnType;
            nComposite += eType == NET_CHNTYPE_COMPOSITE || eType == NET_CHNTYPE_IP;
        }
    }
    CDataMgr *pMgr = CDataMgr::GetInstance();
    pMgr->SetDevInfo(&tDevInfo);
    pMgr->SetDevCap(&tCap);
    pMgr->m_nCompositeChnNum = nComposite;
    pMgr->SetLoginHandle(dwHandle);
    pMgr->SetLoginInfo(&tLogin);
    // Must come last: the channel fetch it starts works from the capabilities and the composite
    // count set above.
    pMgr->OnLoginSuc();
    *pdwHandle = dwHandle;
    return 0;
}

bool ClientLogout(uint32_t dwHandle, int nTimeoutMs)
{
    CDataMgr *pMgr = CDataMgr::GetInstance();
    QObject tContext;
    int nLost = 0;
    // Connected before the logout so that an early notice is not missed. The queued call runs in
    // this thread, inside processEvents, so the plain counter needs no lock; the connection ends
    // with tContext, before nLost goes out of scope.
    QObject::connect(pMgr, &CMsgQueue::SignalDisconnected, &tContext, [&nLost] { nLost++; }, Qt::QueuedConnection);
    NET_Logout(dwHandle);
    QElapsedTimer tTimer;
    tTimer.start();
    while (nLost == 0 && tTimer.elapsed() < nTimeoutMs) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Done after a timeout too; the return value alone tells whether the notice came.
    pMgr->SetLoginHandle(0);
    return nLost != 0;
}

void DropClientSession()
{
    CDataMgr *pMgr = CDataMgr::GetInstance();
    if (pMgr->GetLoginHandle() != 0) {
        int nGone = 0;
        QObject tContext;
        QObject::connect(pMgr, &CMsgQueue::SignalDisconnected, &tContext, [&nGone] { nGone++; },
                         Qt::QueuedConnection);
        NET_Logout(pMgr->GetLoginHandle());
        pMgr->SetLoginHandle(0);
        // No count equals -1, so the first pass always waits. If a notice raises nGone from 0 to
        // 1, the inner loop ends and the outer one starts a new quiet period. The limit of 10 s is
        // looked at between passes, so the last pass may run past it.
        int nSeen = -1;
        QElapsedTimer tTimer;
        tTimer.start();
        // Until no new notice came for 1.5 s.
        while (nSeen != nGone && tTimer.elapsed() < 10000) {
            nSeen = nGone;
            QElapsedTimer tQuiet;
            tQuiet.start();
            while (nSeen == nGone && tQuiet.elapsed() < 1500) {
                QCoreApplication::processEvents();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
    }
    // The window hears of the end through a queued call.
    QCoreApplication::processEvents();
}

nlohmann::json ChannelsState(int nCount)
{
    nlohmann::json tList = nlohmann::json::array();
    for (int i = 1; i <= nCount; i++) {
        tList.push_back({{"id", i}, {"name", "Camera " + std::to_string(i)}, {"online", true}});
    }
    return {{"channels", tList}};
}

std::vector<std::string> ChnListRequests(const CRecSim &tRec)
{
    std::vector<std::string> vec;
    static const std::regex s_tIds("<NvrChnIDs>([^<]*)</NvrChnIDs>");
    static const std::regex s_tStart("<ChnIDStart>(-?[0-9]+)</ChnIDStart>");
    static const std::regex s_tEnd("<ChnIDEnd>(-?[0-9]+)</ChnIDEnd>");
    for (const auto &tReq : tRec.Requests("/nvrcgi/chnmange/GetNvrChnList")) {
        // A named variable, because the match results point into this string.
        const std::string strBody = tReq.value("body", "");
        std::smatch m;
        if (std::regex_search(strBody, m, s_tIds)) {
            vec.push_back("ids:" + m[1].str());
            continue;
        }
        // Start 1 and end 32 give "1-32". A request with neither still adds an empty text, so the
        // result has one entry per logged request, in the log's order.
        std::string strRange;
        if (std::regex_search(strBody, m, s_tStart)) {
            strRange = m[1].str();
        }
        if (std::regex_search(strBody, m, s_tEnd)) {
            strRange += "-" + m[1].str();
        }
        vec.push_back(strRange);
    }
    return vec;
}

nlohmann::json SharedMediaState()
{
    return {{"record", {{"media_dir", BinaryPath("test-artefacts/recsim-media")}}}};
}

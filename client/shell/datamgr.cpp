/*
 * Keeps the state of one login session and hands out copies of it to callers on several threads.
 * The handle, login record, capabilities and device information are guarded by m_tLoginLock and
 * the channel table by m_tChnLock; neither mutex is recursive, so methods take them one after the
 * other and never nested. A login has to store the handle before the login record, and size the
 * table with SetDevCap before OnLoginSuc fills it and announces the login. SDK state notices enter
 * through OnNvrStateNty, which only queues them.
 */
#include "datamgr.h"

#include <arpa/inet.h>
#include <string.h>

#include <QAbstractSocket>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpSocket>

#include "clientlog.h"
#include "commonfunc.h"
#include "localaddr.h"
#include "localcfg.h"
#include "playbackdatamgr.h"
#include "portmanager.h"
#include "tickcount.h"

namespace {
std::atomic<CDataMgr *> g_pDataMgr{nullptr};
std::mutex g_tMakeLock;

const uint16_t kVideoPortStart = 60000;
const uint16_t kDownloadPortStart = 10000;
}  // namespace

CDataMgr *CDataMgr::GetInstance()
{
    // This read without the lock serves every call after the first; the second look under
    // g_tMakeLock keeps two simultaneous first callers from each making an instance.
    CDataMgr *p = g_pDataMgr.load();
    if (p != nullptr) {
        return p;
    }
    std::lock_guard<std::mutex> tGuard(g_tMakeLock);
    if (g_pDataMgr.load() == nullptr) {
        g_pDataMgr = new CDataMgr();
    }
    return g_pDataMgr.load();
}

CDataMgr *CDataMgr::Existing()
{
    return g_pDataMgr.load();
}

// Runs while GetInstance holds g_tMakeLock and before the pointer is published, so nothing called
// from here may call GetInstance: it would wait for that same lock.
CDataMgr::CDataMgr()
{
    memset(&m_tNvrCap, 0, sizeof(m_tNvrCap));
    memset(&m_tLoginInfo, 0, sizeof(m_tLoginInfo));
    memset(&m_tNvrDevInfo, 0, sizeof(m_tNvrDevInfo));
    m_pPlaybackDataMgr = new CPlaybackDataMgr(nullptr);
    m_pPortManager = new CPortManager();
    m_pPortManager->Init(1);
    m_bPortTime = true;
}

// Logs out while the handle is still known, then clears it, so IsLogin is already false when the
// thread is stopped. The port and playback managers are closed or left alone but not deleted, so
// pointers to them stay valid.
void CDataMgr::Shutdown()
{
    const uint32_t dwHandle = GetLoginHandle();
    if (dwHandle != 0) {
        const int nRet = NET_Logout(dwHandle);
        SCENARA_LOG(2, "NET_Logout at the end, nRet=%d\n", nRet);
        SetLoginHandle(0);
    }
    StopThread();
    m_pPortManager->Close();
}

// Never runs while the process lives; kept for completeness of the type.
CDataMgr::~CDataMgr()
{
    StopThread();
    delete m_pPortManager;
    delete m_pPlaybackDataMgr;
    free(m_ptChnInfo);
}

uint32_t CDataMgr::GetLoginHandle()
{
    std::lock_guard<std::mutex> tGuard(m_tLoginLock);
    return m_dwLoginHandle;
}

bool CDataMgr::IsLogin()
{
    return GetLoginHandle() != 0;
}

void CDataMgr::GetLoginInfo(TNetLoginInfo *ptInfo)
{
    if (ptInfo == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> tGuard(m_tLoginLock);
    memcpy(ptInfo, &m_tLoginInfo, sizeof(TNetLoginInfo));
}

TNetNvrCap CDataMgr::GetDevCap()
{
    std::lock_guard<std::mutex> tGuard(m_tLoginLock);
    return m_tNvrCap;
}

int CDataMgr::GetChnCount()
{
    std::lock_guard<std::mutex> tGuard(m_tLoginLock);
    return m_tNvrCap.nChnNum + m_nCompositeChnNum;
}

bool CDataMgr::GetChnInfo(int nChnId, TNetNvrChnInfo *ptInfo)
{
    // The count is read first because GetChnCount takes m_tLoginLock, which must not be held
    // together with m_tChnLock. Ids start at 1, so id 1 is entry 0 of the table.
    const int nCount = GetChnCount();
    std::lock_guard<std::mutex> tGuard(m_tChnLock);
    // The composite count can be written beyond the table's spare entries.
    if (ptInfo == nullptr || nChnId < 1 || nChnId > nCount || nChnId > m_nChnCapacity) {
        return false;
    }
    memcpy(ptInfo, &m_ptChnInfo[nChnId - 1], sizeof(TNetNvrChnInfo));
    return true;
}

bool CDataMgr::GetFirstChnInfo(TNetNvrChnInfo *ptInfo)
{
    // Uses the recorder's own channel count: with no such channels this fails even though the
    // table still has its spare entries.
    const int nChnNum = GetDevCap().nChnNum;
    std::lock_guard<std::mutex> tGuard(m_tChnLock);
    if (ptInfo == nullptr || nChnNum < 1 || m_nChnCapacity < 1) {
        return false;
    }
    memcpy(ptInfo, &m_ptChnInfo[0], sizeof(TNetNvrChnInfo));
    return true;
}

// Composite ids follow directly after the recorder's own. With 32 recorder channels and 2
// composite ones, 33 and 34 are composite, while 32 and 35 are not.
bool CDataMgr::IsCompositeChn(int nChnId)
{
    const int nChnNum = GetDevCap().nChnNum;
    const int nComposite = m_nCompositeChnNum;
    return nComposite > 0 && nChnId > nChnNum && nChnId <= nChnNum + nComposite;
}

bool CDataMgr::IsTessel()
{
    // Copied under the lock and terminated here, because a version text that fills the whole field
    // would carry no terminator for the log line.
    char achVer[sizeof(m_tNvrDevInfo.szDevSoftVer)];
    {
        std::lock_guard<std::mutex> tGuard(m_tLoginLock);
        memcpy(achVer, m_tNvrDevInfo.szDevSoftVer, sizeof(achVer));
    }
    achVer[sizeof(achVer) - 1] = '\0';
    SCENARA_LOG(4, "m_tNvrDevInfo.szDevSoftVer=%s\n", achVer);
    return achVer[0] == '7';
}

bool CDataMgr::IsCameraSession()
{
    return GetDevCap().eConnDevType == 1;
}

bool CDataMgr::IsUdpPlayback()
{
    if (!IsCameraSession()) {
        return false;
    }
    QString strProto;
    CLocalCfgDataMgr::GetInstance()->GetValue(LOCALCFG_PLAYPARM_PROTYPE, strProto);
    // Any value other than exactly "tcp", an empty one included, selects UDP.
    return strProto != "tcp";
}

uint32_t CDataMgr::GetLocalIp()
{
    return m_dwLocalIp;
}

void CDataMgr::GetVideoPlayPort(uint16_t *pwVideo, uint16_t *pwAudio, uint32_t *pdwLocalIp, uint32_t dwDevIp,
                                uint16_t wDevPort, uint8_t bMark)
{
    // If the port manager returns 60000 and bMark is 1, video gets 60006 and audio 60008; with
    // bMark 0 they are 60000 and 60002.
    const uint16_t wVideo = static_cast<uint16_t>(m_pPortManager->GetFreePort4(kVideoPortStart) + 6 * bMark);
    if (pwVideo != nullptr) {
        *pwVideo = wVideo;
    }
    if (pwAudio != nullptr) {
        *pwAudio = static_cast<uint16_t>(wVideo + 2);
    }
    if (pdwLocalIp != nullptr) {
        uint32_t dwLocal = 0;
        GetLocalIPEx(&dwLocal, dwDevIp, wDevPort);
        *pdwLocalIp = htonl(dwLocal);
    }
    // The time is recorded for the shifted video port, 60006 in the example above, so unmarked
    // requests leave the port times alone.
    if (bMark != 0 && m_bPortTime) {
        m_pPortManager->UpdatePortTime(wVideo, GetTickCount());
    }
}

uint16_t CDataMgr::GetDownloadPort()
{
    // The port handed out lies 4 above the one found: 10000 gives 10004.
    return static_cast<uint16_t>(m_pPortManager->GetFreePort(kDownloadPortStart) + 4);
}

void CDataMgr::ReleaseDownloadPort()
{
    if (m_wDownloadPort != 0) {
        m_pPortManager->ReleasePorts(m_wDownloadPort, 1);
        m_wDownloadPort = 0;
    }
}

// Replaces the capabilities and starts an empty table lifetime: the old entries are dropped, so
// the channels have to be fetched again afterwards.
void CDataMgr::SetDevCap(const TNetNvrCap *ptCap)
{
    if (ptCap == nullptr) {
        return;
    }
    int nChnNum;
    {
        std::lock_guard<std::mutex> tGuard(m_tLoginLock);
        memcpy(&m_tNvrCap, ptCap, sizeof(TNetNvrCap));
        nChnNum = m_tNvrCap.nChnNum;
    }
    std::lock_guard<std::mutex> tGuard(m_tChnLock);
    free(m_ptChnInfo);
    m_ptChnInfo = nullptr;
    m_nChnCapacity = 0;
    // With a negative count the pointer stays null and the capacity 0, and GetChnInfo then refuses
    // every id.
    if (nChnNum < 0) {
        SCENARA_LOG(2, "[CDataMgr::SetDevCap] ChnNum=%d, no table\n", nChnNum);
        return;
    }
    // 32 channels give 48 entries, so composite ids 33 to 48 have a slot too.
    const int nCapacity = nChnNum + CHN_TABLE_SPARE;
    m_ptChnInfo = static_cast<TNetNvrChnInfo *>(SLOTALLOC(nCapacity * static_cast<int>(sizeof(TNetNvrChnInfo))));
    if (m_ptChnInfo == nullptr) {
        SCENARA_LOG(2, "[CDataMgr::SetDevCap] SLOTALLOC failed.\n");
        return;
    }
    // Set only once the memory is there: a capacity above 0 means the table exists.
    m_nChnCapacity = nCapacity;
}

void CDataMgr::SetDevInfo(const TNetNvrDevInfo *ptInfo)
{
    if (ptInfo == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> tGuard(m_tLoginLock);
    memcpy(&m_tNvrDevInfo, ptInfo, sizeof(TNetNvrDevInfo));
}

// Also wipes the login record, so SetLoginInfo must come after this call or its data is lost.
void CDataMgr::SetLoginHandle(uint32_t dwHandle)
{
    std::lock_guard<std::mutex> tGuard(m_tLoginLock);
    m_dwLoginHandle = dwHandle;
    memset(&m_tLoginInfo, 0, sizeof(TNetLoginInfo));
}

void CDataMgr::SetLoginInfo(const TNetLoginInfo *ptInfo)
{
    if (ptInfo == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> tGuard(m_tLoginLock);
    memcpy(&m_tLoginInfo, ptInfo, sizeof(TNetLoginInfo));
}

// Opens a TCP connection to the recorder just to see which local address the system chose for it.
// The calling thread waits in a nested event loop until the socket connects or reports an error.
void CDataMgr::SetLocalIp(TConnectParm tParm)
{
    static const int s_nMetaType = qRegisterMetaType<QAbstractSocket::SocketError>("QAbstractSocket::SocketError");
    (void)s_nMetaType;
    QString strAddr;
    const bool bIpv6 = tParm.tIpAddr.eIpVersion == NET_IP_VERSION_V6;
    if (bIpv6) {
        char achText[64];
        if (inet_ntop_ex(ADDR_FAMILY_IPV6, tParm.tIpAddr.abyIPv6, achText, sizeof(achText)) == nullptr) {
            SCENARA_LOG(2, "inet_ntop AF_INET6 fail!");
            return;
        }
        strAddr = achText;
    } else {
        std::string str;
        IpV4ToString(str, tParm.tIpAddr.dwIPv4);
        strAddr = QString::fromLatin1(str.c_str());
    }
    QEventLoop tLoop;
    QTcpSocket tSocket;
    QObject::connect(&tSocket, &QTcpSocket::connected, &tLoop, [&]() {
        // An IPv6 session has no IPv4 address toward the recorder: 0 means
        // "not learned", where the text's inet_addr would give 255.255.255.255.
        m_dwLocalIp = bIpv6 ? 0 : inet_addr(tSocket.localAddress().toString().toLatin1().constData());
        tLoop.quit();
    });
    // An error ends the wait too, and m_dwLocalIp then keeps its earlier value.
    QObject::connect(&tSocket, &QAbstractSocket::errorOccurred, &tLoop,
                     [&]() { tLoop.quit(); });
    tSocket.connectToHost(strAddr, ntohs(tParm.tIpAddr.wPort), QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    tLoop.exec();
    tSocket.abort();
}

void CDataMgr::OnLoginSuc()
{
    const uint32_t dwHandle = GetLoginHandle();
    // A failed registration is only logged; the login still goes on, but without state notices
    // from this call.
    const int nRet = NET_RegNvrStateNty(dwHandle, OnNvrStateNty);
    if (nRet != 0) {
        SCENARA_LOG(2, "nRet=%d\n", nRet);
    }
    // The null argument asks for the whole list. It is fetched before the signal, so pages that
    // react to the signal find the table already updated if the fetch succeeded.
    UpdateNvrChnList(nullptr);
    emit SignalLoginFinish();
}

// Returns false for a notice about another session, such as a late one for a handle that a newer
// login has replaced, and leaves the current login untouched. Otherwise the handle and login
// record are cleared, while the capabilities and channel table stay readable.
bool CDataMgr::OnDisconnect(uint32_t dwHandle)
{
    std::lock_guard<std::mutex> tGuard(m_tLoginLock);
    // After a logout (handle 0) the notice of the ended session still comes
    // through: the main window waits for it to show the login again.
    if (m_dwLoginHandle != 0 && dwHandle != m_dwLoginHandle) {
        return false;
    }
    m_dwLoginHandle = 0;
    memset(&m_tLoginInfo, 0, sizeof(TNetLoginInfo));
    return true;
}

extern "C" int OnNvrStateNty(uint32_t dwHandle, TNetNvrState tState)
{
    // The instance belongs to the GUI thread; a notice before it exists is dropped.
    CDataMgr *pMgr = CDataMgr::Existing();
    if (pMgr == nullptr) {
        return 0;
    }
    // The bits are tested independently, so one notice can queue up to three messages, with the
    // disconnect first.
    const uint32_t dwMask = tState.dwNvrStateMask;
    if (dwMask & NVRSTATE_LOST) {
        pMgr->Push(dwHandle, MSGTYPE_NVR_DISCONNECTED);
    }
    if (dwMask & NVRSTATE_CHN) {
        // tState is this function's own copy, so the terminator can be written into it; it keeps
        // the text passed to Push inside the field.
        tState.szChnList[sizeof(tState.szChnList) - 1] = '\0';
        pMgr->Push(dwHandle, MSGTYPE_CHNLIST_CHANGE, tState.szChnList);
    }
    if (dwMask & NVRSTATE_GROUP) {
        pMgr->Push(dwHandle, MSGTYPE_CHNLIST_REFRESH);
    }
    return 0;
}

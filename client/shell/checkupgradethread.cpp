/*
 * A search on a worker thread fetches a small update description over HTTP, compares its version
 * with the client's own and reports the outcome by signal. run() owns the event loop and the
 * downloaders as locals and lends them to the other methods through member pointers, valid only
 * while it runs. A source that fails hands over to the next method in the chain, and every source
 * writes to the same local ini file. m_strDownUrl follows the source being tried, so the signal
 * for a newer version names the address that answered.
 */
#include "checkupgradethread.h"

#include <arpa/inet.h>
#include <string.h>

#include <string>

#include <QEventLoop>
#include <QTimer>

#include "clientlog.h"
#include "clientversion.h"
#include "commonfunc.h"
#include "datamgr.h"
#include "httpdownloader.h"
#include "localcfg.h"

namespace {
const char *const kIniName = "scenarapro_update.ini";
}  // namespace

CCheckUpgradeThread::CCheckUpgradeThread(QObject *pParent) : QThread(pParent)
{
    m_strLocalIni = LocalIniPath();
    memset(&m_tPlugInfo, 0, sizeof(m_tPlugInfo));
}

CCheckUpgradeThread::~CCheckUpgradeThread()
{
    // quit() also ends the local event loop that run() opens on this thread, so the wait need not
    // last until the search's time limit. wait() has to return before the members that run() uses
    // are destroyed.
    quit();
    wait();
    SCENARA_LOG(4, "CheckUpgradeThread out...\n");
}

QString CCheckUpgradeThread::LocalIniPath()
{
    return QString("%1update.ini").arg(CLocalCfgDataMgr::GetCfgDirPath());
}

void CCheckUpgradeThread::run()
{
    SCENARA_LOG(4, "CheckUpgradeThread run...\n");
    // Reset for each run, so that a second start() does not carry over the result of the first.
    m_bHasNewVersion = false;
    // The downloaders and the loop belong to this run's thread.
    QEventLoop tLoop;
    m_pLoop = &tLoop;
    CHttpDownloader tWebsite;
    CHttpDownloader tPackage;
    CHttpDownloader tDev;
    m_pWebsiteDownloader = &tWebsite;
    m_pPackageDownloader = &tPackage;
    m_pDevDownloader = &tDev;
    // tLoop is the context object because it lives in this thread: the handlers then run here,
    // while the thread object itself belongs to the thread that created it.
    connect(&tWebsite, &CHttpDownloader::SignalHttpError, &tLoop, [this](int) { QuitLoop(); });
    connect(&tWebsite, &CHttpDownloader::SignalDownloadDone, &tLoop, [this]() { OnDownloadDone(); });
    connect(&tPackage, &CHttpDownloader::SignalHttpError, &tLoop, [this](int) { OnStartDownloadDev(); });
    connect(&tPackage, &CHttpDownloader::SignalDownloadDone, &tLoop, [this]() { OnDownloadDone(); });
    connect(&tDev, &CHttpDownloader::SignalHttpError, &tLoop, [this](int) { OnStartDownloadWebsite(); });
    connect(&tDev, &CHttpDownloader::SignalDownloadDone, &tLoop, [this]() { OnDownloadDone(); });

    memset(&m_tPlugInfo, 0, sizeof(m_tPlugInfo));
    const int nRet = NET_GetPlugInfo(CDataMgr::GetInstance()->GetLoginHandle(), &m_tPlugInfo);
    // The terminator is forced before the address is logged or read as text.
    m_tPlugInfo.szUrl[sizeof(m_tPlugInfo.szUrl) - 1] = '\0';
    SCENARA_LOG(5, "NET_GetPlugInfo, nRet=%d, m_tPlugInfo.bEnable=%d, m_tPlugInfo.szUrl=%s\n", nRet,
                m_tPlugInfo.bEnable, m_tPlugInfo.szUrl);
    if (nRet != 0 || m_tPlugInfo.bEnable == 0 || m_tPlugInfo.szUrl[0] == '\0') {
        // Only an advertised package counts as one below.
        m_tPlugInfo.szUrl[0] = '\0';
        OnStartDownloadDev();
    } else {
        m_strDownUrl = QString::fromUtf8(m_tPlugInfo.szUrl);
        SCENARA_LOG(4, "start default path, m_strDownUrl=%s\n", m_strDownUrl.toUtf8().constData());
        // A false return means the download did not start, so the next source is tried at once;
        // later failures arrive through SignalHttpError.
        if (!tPackage.Download(QString("%1/%2").arg(m_strDownUrl, kIniName), m_strLocalIni)) {
            OnStartDownloadDev();
        }
    }
    // One limit covers all sources together. It counts from here, after the recorder query and the
    // first download call have returned.
    QTimer::singleShot(UpgradeTimes().nThreadMs, &tLoop, &QEventLoop::quit);
    // A null m_pLoop means that the search ended during the calls above. Entering exec() then
    // would only wait for the timer.
    if (m_pLoop != nullptr) {
        tLoop.exec();
    }
    m_pLoop = nullptr;
    m_pWebsiteDownloader = m_pPackageDownloader = m_pDevDownloader = nullptr;
    // A time-out, failed sources and a description without a version all end here as no new
    // version.
    if (!m_bHasNewVersion) {
        emit SignalNoNewVersion();
    }
    SCENARA_LOG(4, "CheckUpgradeThread end...\n");
}

void CCheckUpgradeThread::QuitLoop()
{
    // A source that fails before the loop runs ends the search as well.
    if (m_pLoop != nullptr) {
        // A quit() given before exec() is lost once exec() starts, so clearing the pointer is what
        // makes run() skip the loop.
        m_pLoop->quit();
        if (!m_pLoop->isRunning()) {
            m_pLoop = nullptr;
        }
    }
}

void CCheckUpgradeThread::OnStartDownloadDev()
{
    TNetLoginInfo tLogin;
    CDataMgr::GetInstance()->GetLoginInfo(&tLogin);
    const QString strScheme = tLogin.bEnableHttps ? "https://" : "http://";
    // The port is kept in network byte order: port 80 reads as 0x5000 on a little-endian machine
    // until it is swapped.
    const int nPort = ntohs(tLogin.wPort);
    QString strFileUrl;
    if (tLogin.eIpVersion != 0) {
        char achIp[64] = {0};
        if (inet_ntop_ex(ADDR_FAMILY_IPV6, tLogin.abyIPv6, achIp, sizeof(achIp)) == nullptr) {
            SCENARA_LOG(2, "inet_ntop AF_INET6 fail!");
            return;
        }
        // The brackets keep the colons of an IPv6 address apart from the one before the port.
        m_strDownUrl = QString("%1[%2]:%3").arg(strScheme, achIp).arg(nPort);
        strFileUrl = strScheme + QString("[%1]:%2/%3").arg(achIp).arg(nPort).arg(kIniName);
    } else {
        std::string strIp;
        IpV4ToString(strIp, tLogin.dwIPv4);
        // c_str() stops at the terminating zero that IpV4ToString() keeps inside the string, so
        // that zero stays out of the address.
        m_strDownUrl = QString("%1%2:%3").arg(strScheme, strIp.c_str()).arg(nPort);
        strFileUrl = strScheme + QString("%1:%2/%3").arg(strIp.c_str()).arg(nPort).arg(kIniName);
    }
    SCENARA_LOG(4, "start dev path, m_strDownUrl=%s\n", m_strDownUrl.toUtf8().constData());
    if (m_pDevDownloader == nullptr || !m_pDevDownloader->Download(strFileUrl, m_strLocalIni)) {
        OnStartDownloadWebsite();
    }
}

void CCheckUpgradeThread::OnStartDownloadWebsite()
{
    // An advertised package was the recorder's answer: the makers are not asked.
    if (m_tPlugInfo.szUrl[0] != '\0') {
        QuitLoop();
        return;
    }
    m_strDownUrl = MakersDownloadUrl();
    SCENARA_LOG(4, "start www path, m_strDownUrl=%s\n", m_strDownUrl.toUtf8().constData());
    if (m_pWebsiteDownloader == nullptr ||
        !m_pWebsiteDownloader->Download(m_strDownUrl + "/" + kIniName, m_strLocalIni)) {
        QuitLoop();
    }
}

void CCheckUpgradeThread::OnDownloadDone()
{
    // A finished download ends the search whatever it contains; a description without a version
    // does not move on to the next source.
    CheckVersion();
    QuitLoop();
}

void CCheckUpgradeThread::CheckVersion()
{
    const QString strVer = UpdateIniValue(m_strLocalIni, "FILE_VER/FILE_VER");
    if (strVer == "null") {
        return;
    }
    SCENARA_LOG(4, "strVer=%s, FILE_VER=%s\n", strVer.toUtf8().constData(), SCENARA_CLIENT_VERSION);
    m_bHasNewVersion = IsNewerVersion(SCENARA_CLIENT_VERSION, strVer);
    if (m_bHasNewVersion) {
        emit SignalHasNewVersion(strVer, m_strDownUrl);
    }
}

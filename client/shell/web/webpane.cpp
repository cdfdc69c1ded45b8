/*
 * Shows the recorder's web pages in a tab and switches between them as the tab and the login
 * change. Entering the tab opens the login page with an encrypted token made from the data
 * manager's login record, while a finished login opens the main page. Both paths take the address
 * from RecorderBase and end in Load, which hides the browser behind the wait widget until the
 * load-end signal brings it back. Leaving goes to the local index page if the tab was entered and
 * a recorder page is showing.
 */
#include "webpane.h"

#include <arpa/inet.h>
#include <string.h>

#include <QDateTime>
#include <QUrl>
#include <QVBoxLayout>

#include "clientlog.h"
#include "commonfunc.h"
#include "datamgr.h"
#include "waitdlg.h"
#include "webviewwidget.h"

namespace {

const char kTokenSep[] = "[,){;(}]";
const int kRandomLen = 24;
const int kKeyLen = 16;

// Wipes a copy of the login record, which holds the password.
struct CLoginCopy {
    TNetLoginInfo m_tInfo;
    CLoginCopy() { CDataMgr::GetInstance()->GetLoginInfo(&m_tInfo); }
    // The destructor also runs on the early returns of the methods that hold a copy.
    ~CLoginCopy() { memset(&m_tInfo, 0, sizeof(m_tInfo)); }
};

}  // namespace

CWebPane::CWebPane(QWidget *pParent) : QWidget(pParent)
{
    m_pWebView = new CWebViewWidget(this);
    m_pWaitDlg = new CWaitDlg(this);
    auto *pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    pLayout->addWidget(m_pWebView);
    pLayout->addWidget(m_pWaitDlg);
    // Undoes what Load did; without it the browser would stay hidden after the first load.
    connect(m_pWebView, &CWebViewWidget::SignalLoadEnd, this, [this]() {
        m_pWaitDlg->Stop();
        m_pWebView->show();
    });
    connect(CDataMgr::GetInstance(), &CDataMgr::SignalLoginFinish, this, &CWebPane::RefreshWebCfg);
}

void CWebPane::EnterPage()
{
    CallWebCfg();
    m_bEntered = true;
}

void CWebPane::LeavePage()
{
    // The recorder's index replaces its pages; the client's own page for a
    // failed load stays, so leaving never asks a failing address again.
    if (m_bEntered && m_pWebView->ShowsRecorderPage()) {
        m_pWebView->SetUseCef(true);
        m_pWebView->Navigate("index.html");
    }
    m_bEntered = false;
}

bool CWebPane::RecorderBase(const TNetLoginInfo &tInfo, QString &strBase)
{
    strBase = tInfo.bEnableHttps ? "https://" : "http://";
    // The port is stored in network byte order: bytes 0x00 0x50 become 80.
    const int nPort = ntohs(tInfo.wPort);
    if (tInfo.eIpVersion != 0) {
        char achAddr[64];
        if (inet_ntop_ex(ADDR_FAMILY_IPV6, tInfo.abyIPv6, achAddr, sizeof(achAddr)) == nullptr) {
            SCENARA_LOG(2, "inet_ntop AF_INET6 fail!");
            return false;
        }
        // The brackets keep the colons of the address apart from the one before the port, as in
        // "[fe80::1]:80".
        strBase += QString("[%1]:%2").arg(achAddr).arg(nPort);
    } else {
        std::string strIp;
        IpV4ToString(strIp, tInfo.dwIPv4);
        strBase += QString("%1:%2").arg(strIp.c_str()).arg(nPort);
    }
    return true;
}

void CWebPane::CallWebCfg()
{
    CLoginCopy tLogin;
    // The key and vector are drawn afresh for every call and never kept.
    QString strRandom;
    GetRandomString(strRandom, kRandomLen);
    // Of 24 characters, the key takes the first 16 and the vector the last 16, so characters 8 to
    // 15 are in both. The same string goes out as "ki", from which both can be cut again.
    const QByteArray byteKey = strRandom.left(kKeyLen).toLatin1();
    const QByteArray byteIv = strRandom.right(kKeyLen).toLatin1();

    QString strUrl;
    if (!RecorderBase(tLogin.m_tInfo, strUrl)) {
        return;
    }
    strUrl += "/cordecklogin.htm?";
    const int nCurTime = static_cast<int>(QDateTime::currentSecsSinceEpoch());
    SCENARA_LOG(4, "nCurTime=%d\n", nCurTime);

    QByteArray byteToken = QString("%1%2%3%4%5")
                               .arg(QString::fromUtf8(tLogin.m_tInfo.szUserName), kTokenSep,
                                    QString::fromUtf8(tLogin.m_tInfo.szPassword), kTokenSep)
                               .arg(nCurTime)
                               .toUtf8();
    char achCipher[512];
    // Goes in as the room in achCipher and comes back as the length of the cipher text, which is
    // binary and cannot be measured as a string.
    int nCipher = sizeof(achCipher);
    const int nRet = AesCbcCrypt(byteToken.constData(), byteToken.size(), byteKey.constData(), byteIv.constData(),
                                 achCipher, &nCipher, 1);
    // The plain token holds the password, so it is overwritten before the result is looked at and
    // the failure path is covered too.
    byteToken.fill('\0');
    if (nRet != 0) {
        SCENARA_LOG(2, "AesCbcCrypt failed\n");
        return;
    }
    const QByteArray byteSession = QByteArray(achCipher, nCipher).toBase64();
    // Logged before the session and "ki" are appended, and cut at the question mark.
    SCENARA_LOG(4, "strUrl=%s\n", qPrintable(strUrl.left(strUrl.indexOf('?'))));
    strUrl += "language=zh";
    // Base64 can contain "+", "/" and "=", which have meanings of their own in a query, hence the
    // percent encoding.
    strUrl += "&session=" + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(byteSession)));
    strUrl += "&ki=" + strRandom;
    strUrl += "&type=scenara";
    Load(strUrl);
}

void CWebPane::RefreshWebCfg()
{
    CLoginCopy tLogin;
    QString strUrl;
    if (!RecorderBase(tLogin.m_tInfo, strUrl)) {
        return;
    }
    strUrl += "/main.htm";
    SCENARA_LOG(2, "strUrl=%s\n", qPrintable(strUrl));
    Load(strUrl);
}

void CWebPane::Load(const QString &strUrl)
{
    m_pWebView->hide();
    m_pWaitDlg->SetText(tr("正在加载中，请稍后..."));
    m_pWaitDlg->Start();
    // Has to come before Navigate, which ignores the address while the embedded browser is not
    // selected.
    m_pWebView->SetUseCef(true);
    m_pWebView->Navigate(strUrl);
}

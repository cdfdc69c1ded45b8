/*
 * Builds a button for each layout in a table and lets the recorder's capability decide which are
 * shown. OnInitUi fetches a comma-separated list of layout words and matches them against the
 * layout value stored in each button. A click emits that value and closes the pop-up. If the query
 * fails, the buttons keep the visibility they had.
 */
#include "framestyledlg.h"

#include <string.h>

#include <QHBoxLayout>

#include "clientlog.h"
#include "datamgr.h"
#include "iconfont.h"
#include "netsdkmonitor.h"
#include "pushbuttonex.h"

namespace {

const struct {
    EFrameStyle eStyle;
    int nGlyph;
} kFrameStyleBtns[] = {
    {FRAMESTYLE_1, ICONFONT_FrameStyle1},     {FRAMESTYLE_1_PIP, ICONFONT_FrameStylePip},
    {FRAMESTYLE_3_HORIZONTAL, ICONFONT_FrameStyle3H}, {FRAMESTYLE_4, ICONFONT_FrameStyle4},
    {FRAMESTYLE_6, ICONFONT_FrameStyle6},     {FRAMESTYLE_8, ICONFONT_FrameStyle8},
    {FRAMESTYLE_9, ICONFONT_FrameStyle9},     {FRAMESTYLE_16, ICONFONT_FrameStyle16},
    {FRAMESTYLE_25, ICONFONT_FrameStyle25},   {FRAMESTYLE_36, ICONFONT_FrameStyle36},
    {FRAMESTYLE_49, ICONFONT_FrameStyle49},   {FRAMESTYLE_64, ICONFONT_FrameStyle64},
};

const int kBtnSize = 30;
const int kGlyphPixels = 20;

}  // namespace

// The two special layouts have words of their own; any other word has to convert as a decimal
// number equal to the enum value, so "16" matches FRAMESTYLE_16. An empty or non-numeric word
// fails the conversion and matches nothing.
bool FrameStyleWordMatches(const QString &strWord, int eFrameStyle)
{
    if (strWord == "1_PIP") {
        return eFrameStyle == FRAMESTYLE_1_PIP;
    }
    if (strWord == "3_horizontal") {
        return eFrameStyle == FRAMESTYLE_3_HORIZONTAL;
    }
    bool bOk = false;
    const int nValue = strWord.toInt(&bOk, 10);
    return bOk && nValue == eFrameStyle;
}

CFrameStyleDlg::CFrameStyleDlg(QWidget *pParent) : QWidget(pParent)
{
    setWindowFlags(Qt::Popup);
    setProperty("form", "toolbar");
    auto *pLayout = new QHBoxLayout(this);
    pLayout->setSpacing(0);
    pLayout->setContentsMargins(0, 0, 0, 0);
    for (const auto &t : kFrameStyleBtns) {
        auto *pBtn = new CPushButtonEx(this);
        pBtn->setFixedSize(kBtnSize, kBtnSize);
        SetIconfontBtn(pBtn, t.nGlyph, kGlyphPixels);
        // The value is kept in the button because clicked() tells the shared slot nothing about
        // the layout; OnFrameStyleChange reads it back from sender().
        pBtn->m_varData = static_cast<int>(t.eStyle);
        pBtn->setObjectName(QString("framestyle%1").arg(static_cast<int>(t.eStyle)));
        connect(pBtn, SIGNAL(clicked()), this, SLOT(OnFrameStyleChange()));
        pLayout->addWidget(pBtn);
        m_listBtn << pBtn;
    }
}

void CFrameStyleDlg::OnFrameStyleChange()
{
    auto *pBtn = qobject_cast<CPushButtonEx *>(sender());
    if (pBtn == nullptr) {
        return;
    }
    emit SignalFrameStyleChange(static_cast<EFrameStyle>(pBtn->m_varData.toInt()));
    close();
}

void CFrameStyleDlg::OnInitUi()
{
    TNetLoginInfo tLogin;
    memset(&tLogin, 0, sizeof(tLogin));
    CDataMgr::GetInstance()->GetLoginInfo(&tLogin);
    memset(tLogin.szPassword, 0, sizeof(tLogin.szPassword));
    TConnectParm tParm;
    memset(&tParm, 0, sizeof(tParm));
    // Any nonzero version in the login record selects IPv6; 0 stays 0.
    tParm.tIpAddr.eIpVersion = tLogin.eIpVersion != 0 ? NET_IP_VERSION_V6 : 0;
    tParm.tIpAddr.wPort = tLogin.wPort;
    tParm.tIpAddr.dwIPv4 = tLogin.dwIPv4;
    memcpy(tParm.tIpAddr.abyIPv6, tLogin.abyIPv6, sizeof(tParm.tIpAddr.abyIPv6));
    TNetFrameCap tCap;
    memset(&tCap, 0, sizeof(tCap));
    const int nRet = NET_GetFrameCapEx(tParm, &tCap);
    if (nRet != 0) {
        SCENARA_LOG(2, "NET_GetFrameCapEx fail, nRet=%d\n", nRet);
        return;
    }
    // strnlen stops at the end of the array, so a field filled to its last byte without a
    // terminator is still read within bounds.
    const QStringList listWord =
        QString::fromLatin1(tCap.achLayoutStyle, static_cast<int>(strnlen(tCap.achLayoutStyle, sizeof(tCap.achLayoutStyle))))
            .split(",");
    for (CPushButtonEx *pBtn : m_listBtn) {
        // Hidden first, so that a button shown by an earlier call goes away when its layout is no
        // longer listed.
        pBtn->hide();
        for (const QString &strWord : listWord) {
            SCENARA_LOG(4, "strFrameStyle=%s\n", strWord.toLatin1().constData());
            if (FrameStyleWordMatches(strWord, pBtn->m_varData.toInt())) {
                pBtn->show();
                break;
            }
        }
    }
}

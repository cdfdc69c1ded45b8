#include "cliptipdlg.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

CClipTipDlg::CClipTipDlg(QWidget *pParent) : CBaseDlg(pParent)
{
    setWindowTitle("Dialog");
    resize(400, 116);
    setFixedWidth(400);
    m_bMovable = true;
    SetTitle(tr("剪辑文件保存路径"));
    auto *pLayout = new QVBoxLayout(GetContentWidget());
    pLayout->setContentsMargins(8, 8, 8, 8);
    m_labelPath = new QLabel(tr("路径"));
    m_labelPath->setObjectName("m_labelPath");
    m_labelPath->setWordWrap(true);
    m_labelPath->setOpenExternalLinks(false);
    pLayout->addWidget(m_labelPath);
    m_tTimer.setInterval(5000);
    // the tip's life is what the user sees: no coarse rounding of it
    m_tTimer.setTimerType(Qt::PreciseTimer);
    connect(m_labelPath, &QLabel::linkActivated, this, &CClipTipDlg::OnLabelLinkActivated);
    connect(&m_tTimer, &QTimer::timeout, this, &CClipTipDlg::OnTimeOut);
}

void CClipTipDlg::ShowTip(QString strPath)
{
    m_strPath = strPath;
    // the path holds a channel name from the recorder: as markup, a quote or
    // an ampersand in it would change the link and the folder it opens
    const QString strText = strPath.toHtmlEscaped().replace("'", "&#39;");
    m_labelPath->setText(
        QString("<a style='text-decoration: underline; color: #0000ff;'; href='%1'>%1</a>").arg(strText));
    if (QScreen *pScreen = QGuiApplication::primaryScreen()) {
        const QRect rc = pScreen->availableGeometry();
        move(rc.x() + rc.width() - width(), rc.y() + rc.height() - height());
    }
    m_tTimer.stop();
    m_tTimer.start();
}

void CClipTipDlg::OnLabelLinkActivated(QString strLink)
{
    (void)strLink;
    const QString strDir = QFileInfo(m_strPath).path().replace('\\', '/');
    QDesktopServices::openUrl(QUrl::fromLocalFile(strDir));
}

void CClipTipDlg::OnTimeOut()
{
    m_tTimer.stop();
    close();
}

/*
 * Builds the about box inside the content area of CBaseDlg, which supplies the title bar, dragging
 * and closing. The constructor places an icon and the version text above a row with the licence
 * link and the confirm button. The link is a plain label, which has no clicked signal, so its
 * clicks arrive through eventFilter, which opens the folder named by LicenseDirPath with the
 * desktop's own handler.
 */
#include "aboutdlg.h"

#include <QVariant>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "clientversion.h"

CAboutDlg::CAboutDlg(QWidget *pParent) : CBaseDlg(pParent)
{
    SetTitle(tr("关于"));
    QWidget *pContent = GetContentWidget();
    pContent->setFixedSize(351, 191);
    auto *pLayout = new QVBoxLayout(pContent);
    pLayout->setContentsMargins(10, 10, 10, 10);
    pLayout->setSpacing(6);

    auto *pTop = new QHBoxLayout;
    auto *pIconColumn = new QVBoxLayout;
    m_labelIcon = new QLabel;
    m_labelIcon->setFixedSize(64, 64);
    m_labelIcon->setStyleSheet("border-image: url(:/image/image/scenara.png);");
    pIconColumn->addStretch();
    pIconColumn->addWidget(m_labelIcon);
    pIconColumn->addStretch();
    // The version and build date macros must be string literals: adjacent literals are joined at
    // compile time into one argument, "version(date)".
    m_labelNote = new QLabel(QString("%1 %2\n").arg("Scenara Pro", SCENARA_CLIENT_VERSION "(" SCENARA_CLIENT_BUILD_DATE ")"));
    m_labelNote->setObjectName("m_labelNote");
    pTop->addLayout(pIconColumn);
    pTop->addWidget(m_labelNote, 1);
    pLayout->addLayout(pTop, 1);

    auto *pBottom = new QHBoxLayout;
    m_labelOpenSrc = new QLabel(tr("开源软件许可证"));
    m_labelOpenSrc->setObjectName("m_labelOpenSrc");
    m_labelOpenSrc->setStyleSheet("QLabel{color:#4d87f8; text-decoration:underline} QLabel:hover{color:#789df4;}");
    m_labelOpenSrc->setCursor(Qt::PointingHandCursor);
    m_labelOpenSrc->installEventFilter(this);
    m_btnOk = new QPushButton(tr("确认"));
    m_btnOk->setObjectName("m_btnOk");
    pBottom->addWidget(m_labelOpenSrc);
    pBottom->addStretch();
    pBottom->addWidget(m_btnOk);
    pLayout->addLayout(pBottom);
    connect(m_btnOk, SIGNAL(clicked()), this, SLOT(accept()));
}

QString CAboutDlg::LicenseDirPath()
{
    // Starts from the executable's directory, so the current working directory has no influence.
    return QString("%1/Open Source Software Licenses/").arg(QCoreApplication::applicationDirPath()).replace('\\', '/');
}

bool CAboutDlg::eventFilter(QObject *pWatched, QEvent *pEvent)
{
    if (pWatched == m_labelOpenSrc && pEvent->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(pEvent)->button() == Qt::LeftButton) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(LicenseDirPath()));
        return true;
    }
    // CBaseDlg's filter moves the window by its title bar, so all other events must still reach
    // it.
    return CBaseDlg::eventFilter(pWatched, pEvent);
}

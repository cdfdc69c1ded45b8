/*
 * Stacks the embedded browser and an empty placeholder in one layout and shows one of them at a
 * time. SetUseCef makes the choice, and Navigate obeys it. The browser's address and load-end
 * signals are passed on unchanged, so owners need not know the inner widget.
 */
#include "webviewwidget.h"

#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWebEngineProfile>

#include "cefwebwidget.h"
#include "clientlog.h"
#include "simplehandler.h"

CWebViewWidget::CWebViewWidget(QWidget *pParent) : QWidget(pParent)
{
    m_pAxWidget = new QWidget(this);
    m_pAxWidget->setFocusPolicy(Qt::StrongFocus);
    m_pCefWidget = new CCefWebWidget(this);
    auto *pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    pLayout->addWidget(m_pAxWidget);
    pLayout->addWidget(m_pCefWidget);
    connect(m_pCefWidget, &CCefWebWidget::SignalUrlChange, this, &CWebViewWidget::SignalUrlChange);
    connect(m_pCefWidget, &CCefWebWidget::SignalLoadEnd, this, &CWebViewWidget::SignalLoadEnd);
}

CWebViewWidget::~CWebViewWidget() = default;

bool CWebViewWidget::Init(int argc, char *argv[])
{
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    QWebEngineProfile *pProfile = SimpleHandler::Profile();
    SCENARA_LOG(4, "datalocation path:%s\n", qPrintable(pProfile->persistentStoragePath()));
    return true;
}

bool CWebViewWidget::Shutdown()
{
    return true;
}

void CWebViewWidget::SetUseCef(bool bUse)
{
    m_pAxWidget->setVisible(!bUse);
    m_pCefWidget->setVisible(bUse);
    m_bUseCef = bUse;
}

bool CWebViewWidget::ShowsRecorderPage() const
{
    // Before the browser has a handler the answer is false, which keeps CWebPane::LeavePage from
    // navigating.
    return m_pCefWidget->Handler() != nullptr && m_pCefWidget->Handler()->ShowsRecorderPage();
}

void CWebViewWidget::Navigate(QString strUrl)
{
    // The flag starts false, so an address given before SetUseCef(true) is dropped without a
    // message.
    if (m_bUseCef) {
        m_pCefWidget->OpenUrl(strUrl);
    }
}

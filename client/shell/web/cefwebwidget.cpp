/*
 * Hosts one web view that fills this widget and repeats the page's address changes and load ends
 * as its own signals. The first OpenUrl makes the view and its page together; later calls only
 * load into that page. Both pointers are set in the same call, so until destruction a non-null
 * m_pView also means a usable m_pHandler. An event filter on the application handles page keys and
 * main window moves, neither of which arrives at this widget's own handlers.
 */
#include "cefwebwidget.h"

#include <QApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QWebEngineView>

#include "simplehandler.h"

CCefWebWidget::CCefWebWidget(QWidget *pParent) : QWidget(pParent)
{
    qApp->installEventFilter(this);
}

CCefWebWidget::~CCefWebWidget()
{
    qDebug() << "CCefWebWidget::closeEvent start";
    // Taken off first, so events sent while the page and view are torn down no longer come through
    // this object.
    qApp->removeEventFilter(this);
    if (m_pView != nullptr) {
        // The page goes before its view, as the engine expects.
        delete m_pHandler;
        m_pHandler = nullptr;
        qDebug() << "CCefWebWidget::closeEvent CloseBrowser suc";
    }
    qDebug() << "CCefWebWidget::closeEvent end";
}

void CCefWebWidget::OpenUrl(QString strUrl)
{
    qDebug() << "CCefWebWidget::OpenUrl 1";
    QUrl tUrl(strUrl);
    if (m_pView != nullptr) {
        qDebug() << "CCefWebWidget::OpenUrl m_cefHandler";
        // With /a/b.html shown, "c.html" becomes /a/c.html on the same host. The very first
        // address has no page to resolve against and is loaded as given.
        if (tUrl.isRelative()) {
            // While a page loads, its address is still the one before.
            QUrl tBase = m_pHandler->url();
            if (tBase.scheme() != "http" && tBase.scheme() != "https") {
                tBase = m_pHandler->requestedUrl();
            }
            tUrl = tBase.resolved(tUrl);
        }
        m_pHandler->load(tUrl);
        return;
    }
    qDebug() << "CCefWebWidget::OpenUrl 2";
    m_pView = new QWebEngineView(this);
    m_pHandler = new SimpleHandler(m_pView);
    // Connected before the first load, so its address change and load end are not missed.
    connect(m_pHandler, &SimpleHandler::SignalUrlChange, this, &CCefWebWidget::OnUrlChange);
    connect(m_pHandler, &SimpleHandler::SignalLoadEnd, this, &CCefWebWidget::SignalLoadEnd);
    m_pView->setPage(m_pHandler);
    m_pView->setFocusPolicy(Qt::StrongFocus);
    ResizeBrowser();
    m_pView->show();
    m_pHandler->load(tUrl);
    qDebug() << "CCefWebWidget::OpenUrl 3";
}

void CCefWebWidget::ResizeBrowser()
{
    if (m_pView == nullptr) {
        qDebug() << "cefBrowerList.size() == 0";
        return;
    }
    m_pView->setGeometry(0, 0, width(), height());
}

void CCefWebWidget::OnUrlChange(QString strUrl)
{
    qDebug() << "CCefWebWidget::OnUrlChange" << SimpleHandler::TraceUrl(QUrl(strUrl));
    emit SignalUrlChange(strUrl);
}

bool CCefWebWidget::IsInView(QObject *pObject) const
{
    // Starts at the object itself, so the view counts as well as anything nested in it.
    for (QObject *p = pObject; p != nullptr; p = p->parent()) {
        if (p == m_pView) {
            return true;
        }
    }
    return false;
}

// Keys reach the page's own widget before the view sees them, so they are
// caught on their way through the application.
bool CCefWebWidget::eventFilter(QObject *pWatched, QEvent *pEvent)
{
    if (pEvent->type() == QEvent::Move && pWatched->objectName() == "CMainWnd") {
        ResizeBrowser();
    } else if (pEvent->type() == QEvent::KeyPress && m_pView != nullptr && IsInView(pWatched)) {
        auto *pKey = static_cast<QKeyEvent *>(pEvent);
        qDebug() << "OnPreKeyEvent code:" << pKey->key() << " type:" << pKey->type()
                 << " modifiers:" << pKey->modifiers();
        // Returning true consumes the key: the page never receives F12, nor Escape while it is
        // full screen. Outside full screen Escape goes on to the page.
        if (pKey->key() == Qt::Key_F12) {
            m_pHandler->ShowDevTools();
            return true;
        }
        if (pKey->key() == Qt::Key_Escape && m_pHandler->IsFullScreen()) {
            m_pHandler->ExitFullScreen();
            return true;
        }
    }
    return QWidget::eventFilter(pWatched, pEvent);
}

void CCefWebWidget::resizeEvent(QResizeEvent *pEvent)
{
    QWidget::resizeEvent(pEvent);
    ResizeBrowser();
}

void CCefWebWidget::closeEvent(QCloseEvent *pEvent)
{
    qDebug() << "CCefWebWidget::closeEvent start";
    QWidget::closeEvent(pEvent);
}

/*
 * Shows one shared busy dialog with an animation and a tip, counting starts against stops.
 * CreateInstance has to run before GetInstance is of use; the constructor builds the layout and
 * ends in the stopped state. Start raises the count and shows the dialog, and Stop hides it once
 * the count is used up or the stop is forced.
 */
#include "loadingdialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QTimer>
#include <QVBoxLayout>

#include "basedlg.h"

namespace {
CLoadingDialog *g_pLoadingDialog = nullptr;
}  // namespace

void CLoadingDialog::CreateInstance(QWidget *pMainWnd)
{
    // A second call keeps the first dialog and ignores its parent argument.
    if (g_pLoadingDialog != nullptr) {
        return;
    }
    g_pLoadingDialog = new CLoadingDialog(pMainWnd);
    g_pLoadingDialog->setModal(true);
}

CLoadingDialog *CLoadingDialog::GetInstance()
{
    return g_pLoadingDialog;
}

CLoadingDialog::CLoadingDialog(QWidget *pParent) : QDialog(pParent)
{
    setWindowFlags(windowFlags() | kFramelessFlags);
    setStyleSheet(".QWidget {background: #fff; border:1px solid #132743; border-radius:5px; }");
    setFixedSize(250, 200);

    auto *pOuter = new QVBoxLayout(this);
    pOuter->setSpacing(0);
    m_pContent = new QWidget;
    SetupFramelessFrame(this, pOuter, m_pContent, 10, false);
    pOuter->addWidget(m_pContent);

    // Owned by the dialog through its parent argument, since a QLabel does not take ownership of
    // its movie.
    m_pMovie = new QMovie(":/image/image/wait.gif", QByteArray(), this);
    m_pMovieLabel = new QLabel;
    m_pMovieLabel->setScaledContents(true);
    m_pMovieLabel->setMovie(m_pMovie);
    m_pTipLabel = new QLabel(tr("请稍后..."));
    m_pTipLabel->setAlignment(Qt::AlignCenter);

    auto *pLayout = new QVBoxLayout(m_pContent);
    pLayout->addStretch();
    auto *pMovieRow = new QHBoxLayout;
    pMovieRow->addStretch();
    pMovieRow->addWidget(m_pMovieLabel);
    pMovieRow->addStretch();
    pLayout->addLayout(pMovieRow);
    pLayout->addWidget(m_pTipLabel);
    pLayout->addStretch();
    Stop(true);
}

void CLoadingDialog::Start(uint dwMs)
{
    m_nStartCount++;
    m_pMovie->start();
    show();
    if (QWidget *pParent = parentWidget()) {
        // A dialog is placed in screen coordinates, hence the mapping. Over a parent 1000 wide,
        // the 250-wide dialog starts 375 pixels from the parent's left edge.
        const QPoint tOrigin = pParent->mapToGlobal(QPoint(0, 0));
        move(tOrigin.x() + (pParent->width() - width()) / 2, tOrigin.y() + (pParent->height() - height()) / 2);
    }
    if (dwMs != 0) {
        // The forced stop clears the starts of other callers as well. With the dialog as context,
        // the timer does nothing once the dialog is destroyed.
        QTimer::singleShot(static_cast<int>(dwMs), this, [this]() { Stop(true); });
    }
    emit SignalLoading();
}

void CLoadingDialog::Stop(bool bForce)
{
    // After two starts the first plain stop leaves 1 and returns. A stop without a start gives -1,
    // which is reset to 0 below so that the next start counts from 1.
    m_nStartCount = bForce ? 0 : m_nStartCount - 1;
    if (m_nStartCount > 0) {
        return;
    }
    m_nStartCount = 0;
    m_pMovie->stop();
    hide();
    emit SignalFinish();
}

void CLoadingDialog::SetTip(QString strTip)
{
    m_pTipLabel->setText(strTip);
}

bool CLoadingDialog::IsLoading()
{
    return isVisible();
}

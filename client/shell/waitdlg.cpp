/*
 * Shows an animation above a line of text while something is in progress. Start and Stop tie the
 * movie to the widget's visibility, so it does not run while stopped and hidden. SetText works in
 * either state.
 */
#include "waitdlg.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QVBoxLayout>

CWaitDlg::CWaitDlg(QWidget *pParent) : QWidget(pParent)
{
    m_pMovie = new QMovie(":/image/image/wait.gif", QByteArray(), this);
    m_pMovieLabel = new QLabel;
    m_pMovieLabel->setScaledContents(true);
    m_pMovieLabel->setMovie(m_pMovie);
    m_pTextLabel = new QLabel;
    m_pTextLabel->setAlignment(Qt::AlignCenter);

    auto *pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    pLayout->addStretch();
    auto *pMovieRow = new QHBoxLayout;
    pMovieRow->addStretch();
    pMovieRow->addWidget(m_pMovieLabel);
    pMovieRow->addStretch();
    pLayout->addLayout(pMovieRow);
    pLayout->addWidget(m_pTextLabel);
    pLayout->addStretch();
    // Begins hidden; an explicitly hidden child also stays hidden when its parent window is shown,
    // until Start is called.
    Stop();
}

CWaitDlg::~CWaitDlg()
{
    qDebug() << "~CWaitDlg()";
}

void CWaitDlg::SetText(QString strText)
{
    m_pTextLabel->setText(strText);
}

void CWaitDlg::Start()
{
    m_pMovie->start();
    show();
}

void CWaitDlg::Stop()
{
    m_pMovie->stop();
    hide();
}

#include "preview.h"

#include <string.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "datamgr.h"
#include "previewplaypane.h"

CPreview::CPreview(QWidget *pParent) : QWidget(pParent)
{
    auto *pLayout = new QHBoxLayout(this);
    auto *pLeft = new QVBoxLayout;
    auto *pTitle = new QLabel(tr("通道列表"));
    pTitle->setObjectName("chnlisttitle");
    m_pChnList = new QListWidget;
    m_pChnList->setObjectName("chnlist");
    m_pChnList->setMinimumWidth(260);
    pLeft->addWidget(pTitle);
    pLeft->addWidget(m_pChnList);
    pLayout->addLayout(pLeft);
    m_pPlayPane = new CPreviewPlayPane;
    m_pPlayPane->setMinimumSize(320, 240);
    m_pPlayPane->setAttribute(Qt::WA_StyledBackground);
    m_pPlayPane->setStyleSheet("background-color: #101318;");
    pLayout->addWidget(m_pPlayPane, 1);

    CDataMgr *pMgr = CDataMgr::GetInstance();
    pMgr->m_pPreviewPlayPane = m_pPlayPane;
    connect(pMgr, SIGNAL(SignalLoginFinish()), this, SLOT(OnLoginFinish()));
    connect(pMgr, SIGNAL(SignalChnListChange(QString)), this, SLOT(OnChnListChange(QString)));
}

void CPreview::Reset()
{
    m_tCalls.nReset++;
    m_pChnList->clear();
}

void CPreview::Activate()
{
    m_tCalls.nActivate++;
}

void CPreview::Deactivate()
{
    m_tCalls.nDeactivate++;
}

void CPreview::ShowTipInfo(QString strTip, bool bErr)
{
    QTimer::singleShot(100, this, [this, strTip, bErr]() { emit SignalShowTipInfo(strTip, bErr); });
}

void CPreview::OnLoginFinish()
{
    m_tCalls.nLoginFinish++;
    FillChnList();
}

void CPreview::OnChnListChange(QString strChnId)
{
    (void)strChnId;
    m_tCalls.nChnListChange++;
    FillChnList();
}

QStringList CPreview::ListedChannels() const
{
    QStringList list;
    for (int i = 0; i < m_pChnList->count(); i++) {
        list << m_pChnList->item(i)->text();
    }
    return list;
}

void CPreview::FillChnList()
{
    m_pChnList->clear();
    CDataMgr *pMgr = CDataMgr::GetInstance();
    const int nCount = pMgr->GetChnCount();
    for (int nId = 1; nId <= nCount; nId++) {
        TNetNvrChnInfo tInfo;
        if (!pMgr->GetChnInfo(nId, &tInfo) || tInfo.nChnId == 0) {
            continue;
        }
        tInfo.szChnAlias[sizeof(tInfo.szChnAlias) - 1] = '\0';
        m_pChnList->addItem(QString("%1  %2").arg(tInfo.nChnId).arg(QString::fromUtf8(tInfo.szChnAlias)));
    }
}

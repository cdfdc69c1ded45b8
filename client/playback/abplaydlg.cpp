/*
 * Asks for two times of day and accepts them only when the start lies before the end. OK stores
 * both in milliseconds and closes the dialog, after which the caller fetches them with GetABTime.
 * A pair in the wrong order brings up a message and leaves the dialog open for another try.
 */
#include "abplaydlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "custommsgbox.h"

CABPlayDlg::CABPlayDlg(QWidget *pParent) : CBaseDlg(pParent)
{
    SetTitle(tr("设置循环时间段"));
    resize(280, 110);
    auto *pLayout = new QVBoxLayout(GetContentWidget());
    auto AddRow = [pLayout](QLabel *pLabel, QTimeEdit *pEdit) {
        auto *pRow = new QHBoxLayout;
        pRow->addWidget(pLabel);
        pRow->addWidget(pEdit, 1);
        pLayout->addLayout(pRow);
    };
    m_labelATime = new QLabel(tr("开始时间"));
    m_labelBTime = new QLabel(tr("结束时间"));
    m_timeeditATime = new QTimeEdit(QTime(0, 0, 0));
    m_timeeditBTime = new QTimeEdit(QTime(0, 0, 0));
    for (QTimeEdit *pEdit : {m_timeeditATime, m_timeeditBTime}) {
        pEdit->setDisplayFormat(tr("HH:mm:ss"));
    }
    m_timeeditATime->setObjectName("m_timeeditATime");
    m_timeeditBTime->setObjectName("m_timeeditBTime");
    AddRow(m_labelATime, m_timeeditATime);
    AddRow(m_labelBTime, m_timeeditBTime);
    m_btnBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    m_btnBox->setObjectName("m_btnBox");
    m_btnBox->button(QDialogButtonBox::Ok)->setText(tr("确定"));
    m_btnBox->button(QDialogButtonBox::Cancel)->setText(tr("取消"));
    pLayout->addWidget(m_btnBox);
    connect(m_btnBox, &QDialogButtonBox::clicked, this, &CABPlayDlg::OnBtnBoxClicked);
}

void CABPlayDlg::OnBtnBoxClicked(QAbstractButton *pBtn)
{
    // Cancel leaves the stored times as they were.
    if (pBtn != m_btnBox->button(QDialogButtonBox::Ok)) {
        reject();
        return;
    }
    const int nStart = m_timeeditATime->time().msecsSinceStartOfDay();
    const int nEnd = m_timeeditBTime->time().msecsSinceStartOfDay();
    // Equal times are refused too, so the initial pair of 00:00:00 cannot be accepted unchanged.
    // 01:00:00 to 01:00:05 passes as 3600000 < 3605000; 23:50:00 to 00:10:00 fails, as a section
    // cannot run past midnight.
    if (nStart < nEnd) {
        // Stored before accept(), so code that reacts to the accepted signal already reads the new
        // times.
        m_nStartTime = nStart;
        m_nEndTime = nEnd;
        accept();
        return;
    }
    CustomMsgBox::ShowMsgBox(tr("开始时间须小于结束时间!"), 0x400);
}

// Writes through both pointers without a check, so neither may be null.
void CABPlayDlg::GetABTime(int *pnStart, int *pnEnd) const
{
    *pnStart = m_nStartTime;
    *pnEnd = m_nEndTime;
}

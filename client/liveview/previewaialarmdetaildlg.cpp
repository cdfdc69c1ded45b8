/*
 * Fills a details dialog from one alarm record, all within the constructor: labels and layout
 * first, then captions and values, then the picture, and last the choice of visible rows. The
 * record's eLogAlarmType steers both of the final steps. Type 1 shows two pictures with a score
 * and all the rows; type 2 shows the snapshot alone and hides the personal rows. With other types
 * the picture stays transparent and no row is hidden.
 */
#include "previewaialarmdetaildlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "aidetailtext.h"
#include "labelex.h"

namespace {

const char *const kszAiDefaultPic = ":/image/image/ais_def_userpic.png";
const char *const kszAlarmDlgContext = "CPreviewAiAlarmDetailDlg";

// Missing data, a length of zero or less, and bytes that QImage cannot decode all end in the
// default picture, because fromData returns a null image on failure.
QImage AlarmPictureOrDefault(const uint8_t *pData, int nLen)
{
    QImage tImage;
    if (pData != nullptr && nLen > 0) {
        tImage = QImage::fromData(pData, nLen);
    }
    return tImage.isNull() ? QImage(kszAiDefaultPic) : tImage;
}

}  // namespace

// The record is copied by value but its picture pointers still name the caller's blocks. They must
// stay valid until the constructor returns, and the dialog does not free them.
CPreviewAiAlarmDetailDlg::CPreviewAiAlarmDetailDlg(TNetCmpAlarmItem record, QWidget *parent)
    : CBaseDlg(parent), m_tItem(record)
{
    for (int i = 0; i < ROW_COUNT; i++) {
        m_apLabelCaption[i] = new CLabelEx;
        m_apLabelCaption[i]->setFixedWidth(150);
        m_apLabelValue[i] = new CLabelEx;
        // The number in the object name is the ROW_ value, so m_labelValue3 is the ROW_NAME value.
        m_apLabelValue[i]->setObjectName(QString("m_labelValue%1").arg(i));
    }
    m_labelPicture = new QLabel;
    m_labelPicture->setObjectName("m_labelPicture");
    m_labelPicture->setFixedSize(250, 160);
    m_btnClose = new QPushButton(tr("关闭"));
    m_btnClose->setObjectName("m_btnClose");
    m_widgetPicture = new QWidget;
    m_widgetPicture->setObjectName("m_widgetPicture");
    SetTitle(tr("报警详情"));
    setFixedWidth(420);
    m_widgetPicture->setStyleSheet("QWidget{border-bottom:1px solid #D6D6D6;}");
    connect(m_btnClose, SIGNAL(clicked()), this, SLOT(OnBtnCloseClicked()));

    // Grid row 0 holds the picture across both columns, so record row i sits in grid row i + 1:
    // ROW_PHONE, 9, is in row 10 and the close button in row 11.
    auto *pGrid = new QGridLayout(GetContentWidget());
    auto *pPicture = new QHBoxLayout(m_widgetPicture);
    pPicture->setContentsMargins(0, 0, 0, 8);
    pPicture->addStretch();
    pPicture->addWidget(m_labelPicture);
    pPicture->addStretch();
    pGrid->addWidget(m_widgetPicture, 0, 0, 1, 2);
    for (int i = 0; i < ROW_COUNT; i++) {
        pGrid->addWidget(m_apLabelCaption[i], i + 1, 0);
        pGrid->addWidget(m_apLabelValue[i], i + 1, 1);
    }
    auto *pClose = new QHBoxLayout;
    pClose->setContentsMargins(0, 20, 0, 0);
    pClose->addStretch();
    pClose->addWidget(m_btnClose);
    pClose->addStretch();
    pGrid->addLayout(pClose, ROW_COUNT + 1, 0, 1, 2);
    pGrid->setMargin(8);
    pGrid->setContentsMargins(20, 8, 20, 20);

    // The order must match the ROW_ enum and astrValue below, since all three are joined by index
    // alone. The table holds source strings; tr() translates them when the labels are filled.
    static const char *const s_aszCaption[ROW_COUNT] = {"报警时间", "报警通道", "报警类型", "姓名",     "性别",
                                                        "证件类型", "证件号码", "出生日期", "联系地址", "联系电话"};
    for (int i = 0; i < ROW_COUNT; i++) {
        m_apLabelCaption[i]->SetElidedText(tr(s_aszCaption[i]));
    }
    const TNetCmpAlarmItem &t = m_tItem;
    const QString astrValue[ROW_COUNT] = {
        AiTimeText(t.szAlarmTime, sizeof(t.szAlarmTime)),
        AiChnText(t.nChnId),
        AiLogAlarmTypeText(kszAlarmDlgContext, t.eLogAlarmType),
        AiFieldText(t.szName, sizeof(t.szName)),
        AiSexText(kszAlarmDlgContext, t.eSexType),
        AiIdTypeText(kszAlarmDlgContext, t.eIdType),
        AiFieldText(t.szIdNumber, sizeof(t.szIdNumber)),
        AiBirthDateText(t.nBirthYear, t.nBirthMonth, t.nBirthDay),
        AiFieldText(t.szAddress, sizeof(t.szAddress)),
        AiFieldText(t.szPhoneCode, sizeof(t.szPhoneCode)),
    };
    for (int i = 0; i < ROW_COUNT; i++) {
        m_apLabelValue[i]->SetElidedText(astrValue[i]);
    }
    DrawPicture();
    UpdateVisible();
}

void CPreviewAiAlarmDetailDlg::DrawPicture()
{
    QPixmap tPixmap(m_labelPicture->size());
    tPixmap.fill(Qt::transparent);
    QPainter tPainter(&tPixmap);
    tPainter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    const QRect r = tPixmap.rect();
    // Portrait pictures at 3:4: a height of 160 gives a width of 120.
    const int w = int(r.height() / 1.3333333333333333);
    const int eType = static_cast<int>(m_tItem.eLogAlarmType);
    if (eType == 1) {
        tPainter.drawImage(QRect(r.left(), r.top(), w, r.height()),
                           AlarmPictureOrDefault(m_tItem.pSmallPicData, m_tItem.nSmallPicLen));
        // QRect::right() is the last pixel inside, hence the + 1: 249 - 120 + 1 = 130. The
        // pictures cover 0 to 119 and 130 to 249, with ten pixels between them.
        tPainter.drawImage(QRect(r.right() - w + 1, r.top(), w, r.height()),
                           AlarmPictureOrDefault(m_tItem.pLibPicData, m_tItem.nLibPicLen));
        tPainter.setPen(Qt::NoPen);
        tPainter.setBrush(Qt::white);
        // With a radius of 20 the white disc spans the gap and laps over both pictures, so it must
        // be drawn after them, and the score after the disc.
        tPainter.drawEllipse(QPointF(r.center()) + QPointF(0.5, 0.5), 20, 20);
        tPainter.setPen(QColor(5, 167, 17));
        tPainter.drawText(r, Qt::AlignCenter, QString("%1%").arg(m_tItem.nSimilarity));
    } else if (eType == 2) {
        // Centred: (250 - 120) / 2 starts the picture at 65.
        tPainter.drawImage(QRect((r.width() - w) / 2, r.top(), w, r.height()),
                           AlarmPictureOrDefault(m_tItem.pSmallPicData, m_tItem.nSmallPicLen));
    }
    // The painter must let go of the pixmap before the label takes it.
    tPainter.end();
    m_labelPicture->setPixmap(tPixmap);
}

void CPreviewAiAlarmDetailDlg::UpdateVisible()
{
    const int eType = static_cast<int>(m_tItem.eLogAlarmType);
    if (eType != 1 && eType != 2) {
        return;
    }
    // Relies on the personal rows being one unbroken run of the enum. Time, channel and type lie
    // before it and stay visible.
    for (int i = ROW_NAME; i <= ROW_PHONE; i++) {
        m_apLabelCaption[i]->setVisible(eType == 1);
        m_apLabelValue[i]->setVisible(eType == 1);
    }
}

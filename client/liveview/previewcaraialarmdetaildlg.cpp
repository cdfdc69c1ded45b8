/*
 * Shows one vehicle alarm record as a picture with two columns of text, all painted into a single
 * pixmap on a label. The constructor keeps the record and makes the dialog the label's event
 * filter, so nothing is drawn until the layout gives the label a size; that resize causes the
 * first drawing, and later ones repeat it. The painting step asks the two text methods for their
 * strings each time and stores no text.
 */
#include "previewcaraialarmdetaildlg.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "aidetailtext.h"

namespace {

// Same string as the class name, which is the context tr() uses here; the shared text helpers are
// given it explicitly.
const char *const kszCarDlgContext = "CPreviewCarAiAlarmDetailDlg";

}  // namespace

CPreviewCarAiAlarmDetailDlg::CPreviewCarAiAlarmDetailDlg(TNetCmpAlarmItem record, QWidget *parent)
    : CBaseDlg(parent), m_tItem(record)
{
    setFixedSize(700, 300);
    SetTitle(tr("报警详情"));
    m_btnClose = new QPushButton(tr("关闭"));
    m_btnClose->setObjectName("m_btnClose");
    m_labelCanvas = new QLabel;
    m_labelCanvas->setObjectName("m_labelCanvas");
    // A label holding a pixmap asks for at least the pixmap's size; this explicit minimum lets the
    // layout make it smaller than the last drawing.
    m_labelCanvas->setMinimumSize(1, 1);
    auto *pLayout = new QVBoxLayout(GetContentWidget());
    pLayout->setContentsMargins(20, 8, 20, 20);
    pLayout->addWidget(m_labelCanvas, 1);
    auto *pClose = new QHBoxLayout;
    pClose->addStretch();
    pClose->addWidget(m_btnClose);
    pClose->addStretch();
    pLayout->addLayout(pClose);
    connect(m_btnClose, SIGNAL(clicked()), this, SLOT(OnBtnCloseClicked()));
    m_labelCanvas->installEventFilter(this);
}

bool CPreviewCarAiAlarmDetailDlg::eventFilter(QObject *pWatched, QEvent *pEvent)
{
    if (pWatched == m_labelCanvas && pEvent->type() == QEvent::Resize) {
        DrawInfo();
    }
    return CBaseDlg::eventFilter(pWatched, pEvent);
}

QString CPreviewCarAiAlarmDetailDlg::CaptureText() const
{
    // the snapshot's own channel and time, not the alarm's
    const TNetCarSnapInfo &t = m_tItem.tCarSnapInfo;
    QString strText = tr("车牌号码: %1").arg(AiFieldText(t.szCarNumber, sizeof(t.szCarNumber)));
    strText += tr("\n车牌颜色: %1").arg(AiPlateColorText(kszCarDlgContext, t.ePlateColor));
    strText += tr("\n车辆颜色: %1").arg(AiVehicleColorText(kszCarDlgContext, t.eVehicleColor));
    strText += tr("\n车辆类型: %1").arg(AiVehicleTypeText(kszCarDlgContext, t.eVehicleType));
    strText += tr("\n车辆品牌: %1").arg(AiFieldText(t.szCarBrand, sizeof(t.szCarBrand)));
    strText += tr("\n拍摄通道: %1").arg(AiChnText(t.nChnId));
    strText += tr("\n拍摄时间: %1").arg(AiFieldText(t.szTime, sizeof(t.szTime)));
    return strText;
}

QString CPreviewCarAiAlarmDetailDlg::ControlText() const
{
    const TNetCarLibMemberInfo &t = m_tItem.tCarLibMemberInfo;
    QString strText = tr("布控信息");
    strText += tr("\n车牌号码: %1").arg(AiFieldText(t.szCarNo, sizeof(t.szCarNo)));
    strText += tr("\n车牌颜色: %1").arg(AiPlateColorText(kszCarDlgContext, t.ePlateColor));
    strText += tr("\n车辆颜色: %1").arg(AiVehicleColorText(kszCarDlgContext, t.eVehicleColor));
    strText += tr("\n车辆类型: %1").arg(AiVehicleTypeText(kszCarDlgContext, t.eVehicleType));
    strText += tr("\n车辆品牌: %1").arg(AiFieldText(t.szCarBrand, sizeof(t.szCarBrand)));
    strText += tr("\n布控备注: %1").arg(AiFieldText(t.szCarNote, sizeof(t.szCarNote)));
    return strText;
}

// Decodes the picture from the record again at each canvas resize, so pSmallPicData has to stay
// readable while the dialog can still be resized.
void CPreviewCarAiAlarmDetailDlg::DrawInfo()
{
    const QRect r = m_labelCanvas->rect();
    QPixmap tPixmap(r.size());
    tPixmap.fill(Qt::transparent);
    QPainter tPainter(&tPixmap);
    tPainter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    QRect rcPicture = r;
    // A square at the left edge, as wide as the canvas is high, plus one pixel because setRight()
    // names the last column.
    rcPicture.setRight(r.left() + r.height());
    QImage tImage;
    if (m_tItem.pSmallPicData != nullptr && m_tItem.nSmallPicLen > 0) {
        tImage = QImage::fromData(m_tItem.pSmallPicData, m_tItem.nSmallPicLen);
    }
    // Reached both by a record without picture bytes and by bytes that do not decode.
    if (tImage.isNull()) {
        tImage = QImage(":/image/image/ais_def_userpic.png");
    }
    tPainter.drawImage(rcPicture, tImage);
    tPainter.setPen(QColor(0, 0, 0));
    const int nLeft = rcPicture.right() + 6;
    // The rest is halved between the texts. On a 660 x 200 canvas the picture ends at x 200, this
    // column runs from 206 to 206 + 454 / 2 = 433, and the control column from 439 to 659.
    const QRect rcCapture(QPoint(nLeft, r.top()), QPoint(nLeft + (r.width() - nLeft) / 2, r.bottom()));
    tPainter.drawText(rcCapture, Qt::AlignLeft | Qt::AlignTop, CaptureText());
    const QRect rcControl(QPoint(rcCapture.right() + 6, r.top()), QPoint(r.right(), r.bottom()));
    tPainter.drawText(rcControl, Qt::AlignLeft | Qt::AlignTop, ControlText());
    // Painting ends before the label takes the pixmap, since a pixmap still being painted on
    // cannot be shared.
    tPainter.end();
    m_labelCanvas->setPixmap(tPixmap);
}

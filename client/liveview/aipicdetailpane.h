/*
 * The drawing of one detection snapshot: the large picture above, the small
 * one below at its left and the caption beside it.
 */
#ifndef SCENARA_AIPICDETAILPANE_H
#define SCENARA_AIPICDETAILPANE_H

#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

struct TAiPicDetailLayout {
    QRect rcLarge;
    QRect rcSmall;
    QRect rcText;
};

class CAiPicDetailPane : public QWidget {
    Q_OBJECT
public:
    explicit CAiPicDetailPane(QWidget *pParent = nullptr);

    void SetData(QImage tLarge, QImage tSmall, QString strText);
    // Where the pictures and the caption go in rectangle r; a null picture
    // counts as square.
    static TAiPicDetailLayout Layout(QRect r, QSize tLarge, QSize tSmall);

    const QString &Text() const { return m_strText; }

protected:
    void paintEvent(QPaintEvent *pEvent) override;

private:
    QImage m_tLarge;
    QImage m_tSmall;
    QString m_strText;
};

#endif

/* A label that elides its text to its width and shows the whole as tool tip. */
#ifndef SCENARA_LABELEX_H
#define SCENARA_LABELEX_H

#include <QLabel>

class CLabelEx : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    void SetElidedText(QString strText);
    void UpdateElidedText();

protected:
    void resizeEvent(QResizeEvent *pEvent) override;

private:
    QString m_strFullText;
};

#endif

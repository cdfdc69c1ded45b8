/* A transient tip with a success or error icon that hides itself. */
#ifndef SCENARA_STATICTIP_H
#define SCENARA_STATICTIP_H

#include <QLabel>
#include <QTimer>

enum { STATICTIP_SUCCESS = 1, STATICTIP_ERROR = 2 };

class CStaticTip : public QLabel {
    Q_OBJECT
public:
    explicit CStaticTip(QWidget *pParent = nullptr);

    // Shows the text for nMs milliseconds; a new tip restarts the time.
    void ShowTip(QString strText, int nType, int nMs);

public slots:
    void OnTimeOut();

protected:
    void paintEvent(QPaintEvent *pEvent) override;

private:
    QTimer m_tTimer;
    int m_nType = STATICTIP_SUCCESS;
};

#endif

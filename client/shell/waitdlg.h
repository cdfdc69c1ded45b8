/* A busy overlay: the wait animation over a line of text. */
#ifndef SCENARA_WAITDLG_H
#define SCENARA_WAITDLG_H

#include <QWidget>

class QLabel;
class QMovie;

class CWaitDlg : public QWidget {
    Q_OBJECT
public:
    explicit CWaitDlg(QWidget *pParent = nullptr);
    ~CWaitDlg() override;

    void SetText(QString strText);
    void Start();
    void Stop();

private:
    QMovie *m_pMovie;
    QLabel *m_pMovieLabel;
    QLabel *m_pTextLabel;
};

#endif

/*
 * The application-wide busy dialog over the main window. Starts nest: it
 * stays up until as many plain stops have come, a forced stop, or the time
 * limit of a timed start.
 */
#ifndef SCENARA_LOADINGDIALOG_H
#define SCENARA_LOADINGDIALOG_H

#include <QDialog>

class QLabel;
class QMovie;

class CLoadingDialog : public QDialog {
    Q_OBJECT
public:
    // Once per process, modal over the main window.
    static void CreateInstance(QWidget *pMainWnd);
    // Null before CreateInstance.
    static CLoadingDialog *GetInstance();

    // Starts pending (tests).
    int StartCount() const { return m_nStartCount; }

signals:
    void SignalLoading();
    void SignalFinish();

public slots:
    // With dwMs above 0 the dialog stops by force that much later.
    void Start(uint dwMs = 0);
    void Stop(bool bForce = false);
    void SetTip(QString strTip);
    bool IsLoading();

private:
    explicit CLoadingDialog(QWidget *pParent);

    int m_nStartCount = 0;
    QWidget *m_pContent;
    QMovie *m_pMovie;
    QLabel *m_pMovieLabel;
    QLabel *m_pTipLabel;
};

#endif

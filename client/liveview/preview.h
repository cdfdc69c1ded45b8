/*
 * The live-view page as far as the client shell needs it: it lists the data
 * manager's channels by id and name and follows login and channel changes.
 * Live play comes with the live-view work; the page counts the calls it gets.
 */
#ifndef SCENARA_PREVIEW_H
#define SCENARA_PREVIEW_H

#include <atomic>

#include <QWidget>

class QListWidget;
class CPreviewPlayPane;

struct TPreviewCalls {
    std::atomic<int> nReset{0};
    std::atomic<int> nActivate{0};
    std::atomic<int> nDeactivate{0};
    std::atomic<int> nLoginFinish{0};
    std::atomic<int> nChnListChange{0};
};

class CPreview : public QWidget {
    Q_OBJECT
public:
    explicit CPreview(QWidget *pParent = nullptr);

    void Reset();
    void Activate();
    void Deactivate();

    // The lines of the channel list ("id  name").
    QStringList ListedChannels() const;
    const TPreviewCalls &Calls() const { return m_tCalls; }

    bool m_bAiMode = false;

    // A short tip for the toolbar, sent a moment later so that the caller's
    // own repaint comes first.
    void ShowTipInfo(QString strTip, bool bErr);

signals:
    void SignalShowTipInfo(QString strTip, bool bErr);

public slots:
    void OnLoginFinish();
    void OnChnListChange(QString strChnId);

private:
    void FillChnList();

    QListWidget *m_pChnList;
    CPreviewPlayPane *m_pPlayPane;
    TPreviewCalls m_tCalls;
};

#endif

/*
 * The live-view tab: the channel column, the play grid with its toolbar and
 * the right column, built once and wired to each other. The main window
 * enters, leaves and resets it; the toolbar's AI switch toggles one window.
 */
#ifndef SCENARA_PREVIEW_H
#define SCENARA_PREVIEW_H

#include <atomic>

#include <QString>
#include <QStringList>
#include <QWidget>

class CPreviewAiAlarmPane;
class CPreviewAiSnapPane;
class CPreviewLeftPane;
class CPreviewPlayPane;
class CPreviewRightPane;
class CPreviewToolBar;

// What the main window asked of the page (tests).
struct TPreviewCalls {
    std::atomic<int> nReset{0};
    std::atomic<int> nActivate{0};
    std::atomic<int> nDeactivate{0};
    std::atomic<int> nLoginFinish{0};
};

class CPreview : public QWidget {
    Q_OBJECT
public:
    explicit CPreview(QWidget *pParent = nullptr);
    ~CPreview() override;

    void Activate();
    void Deactivate();
    void Reset();
    // A short tip for the toolbar, sent a moment later so that the caller's
    // own repaint comes first.
    void ShowTipInfo(QString strTip, bool bErr);

    // The channel list's rows as "D<id> <name>" (tests).
    QStringList ListedChannels() const;
    const TPreviewCalls &Calls() const { return m_tCalls; }

    CPreviewLeftPane *m_pLeftPane = nullptr;
    CPreviewRightPane *m_pRightPane = nullptr;
    CPreviewToolBar *m_pToolBar = nullptr;
    CPreviewPlayPane *m_pPlayPane = nullptr;
    // The AI panes are not part of this page yet: the slots stay empty.
    CPreviewAiSnapPane *m_pAiSnapPane = nullptr;
    CPreviewAiAlarmPane *m_pAiAlarmPane = nullptr;
    bool m_bAiMode = false;

signals:
    void SignalShowTipInfo(QString strTip, bool bErr);

public slots:
    void OnLoginFinish();
    void OnAiModeChange();

private:
    TPreviewCalls m_tCalls;
};

#endif

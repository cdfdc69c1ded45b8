/*
 * The playback page: the channel pane, the play grid with the toolbar (and
 * its time axis) under it, and the date pane. It wires them and resets them
 * when the tab is left.
 */
#ifndef SCENARA_PLAYBACK_H
#define SCENARA_PLAYBACK_H

#include <atomic>

#include <QDate>
#include <QWidget>

#include "playbackplaypane.h"

class CLabelTimeAxis;
class CPlaybackLeftPane;
class CPlaybackRightPane;
class CPlaybackToolBar;

struct TPlaybackCalls {
    std::atomic<int> nReset{0};
    std::atomic<int> nActivate{0};
    std::atomic<int> nLoginFinish{0};
};

class CPlayback : public QWidget {
    Q_OBJECT
public:
    explicit CPlayback(QWidget *pParent = nullptr);
    ~CPlayback() override;

    void Reset();
    // A camera session binds its one channel.
    void Activate();
    // The date pane is of no use to the filter searches.
    void ShowRightPaneForMode();
    // Plays the filter page's selected result (the toolbar's job).
    void StartPlaySearchItem();
    // The axis forgets its recordings and repaints.
    void ResetTimeAxis();
    const TPlaybackCalls &Calls() const { return m_tCalls; }
    CPlaybackPlayPane *PlayPane() const { return m_pPlayPane; }
    CPlaybackToolBar *ToolBar() const { return m_pToolBar; }
    CPlaybackLeftPane *LeftPane() const { return m_pLeftPane; }
    CPlaybackRightPane *RightPane() const { return m_pRightPane; }
    CLabelTimeAxis *TimeAxis() const;

signals:
    void SignalBindChn(int nChnId);

public slots:
    void OnLoginFinish();

private:
    CPlaybackLeftPane *m_pLeftPane;
    CPlaybackRightPane *m_pRightPane;
    CPlaybackPlayPane *m_pPlayPane;
    CPlaybackToolBar *m_pToolBar;
    TPlaybackCalls m_tCalls;
};

#endif

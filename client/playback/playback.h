/*
 * The playback page as far as the client shell needs it: the play grid with
 * the toolbar under it; the page counts the calls it gets.
 */
#ifndef SCENARA_PLAYBACK_H
#define SCENARA_PLAYBACK_H

#include <atomic>

#include <QWidget>

#include "playbackplaypane.h"

class CLabelTimeAxis;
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
    const TPlaybackCalls &Calls() const { return m_tCalls; }
    CPlaybackPlayPane *PlayPane() const { return m_pPlayPane; }
    CPlaybackToolBar *ToolBar() const { return m_pToolBar; }
    CLabelTimeAxis *TimeAxis() const;

signals:
    void SignalBindChn(int nChnId);

public slots:
    void OnLoginFinish();

private slots:
    // Until the page has its date pane, a binding asks for the recordings.
    void OnBindChange();

private:
    CPlaybackPlayPane *m_pPlayPane;
    CPlaybackToolBar *m_pToolBar;
    TPlaybackCalls m_tCalls;
};

#endif

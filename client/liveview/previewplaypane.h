/*
 * The live view's play pane. Until live play comes, it holds no play windows;
 * its state dump says so.
 */
#ifndef SCENARA_PREVIEWPLAYPANE_H
#define SCENARA_PREVIEWPLAYPANE_H

#include <atomic>

#include <QWidget>

class CPreviewPlayPane : public QWidget {
    Q_OBJECT
public:
    explicit CPreviewPlayPane(QWidget *pParent = nullptr);
    // One line on the console screen.
    void PrintInfo();
    // The selected window's grid index; the grid comes with the pane's work.
    int GetSelIndex() const { return m_nSelIndex; }

    // By channel, on its first bound window; 0 or false when none.
    int GetChnBitstreamId(int nChnId);
    bool IsChnBindValid(int nChnId);
    bool IsChnRecording(int nChnId);
    // The selected window's stream id.
    int GetSelBitstreamId();

    int m_nSelIndex = 0;

    std::atomic<int> m_nListed{0};     // channels the page lists
    std::atomic<int> m_nPrintCalls{0};

signals:
    void SignalPageChange(int nCurPage, int nTotalPage);
    void SignalSelGridChange(int nChnId, int nGridId);
    void SignalBindStateChange();
    void SignalSelPlayStateChange(int nChnId, bool bPlaying);
};

#endif

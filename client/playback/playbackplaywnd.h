/*
 * One tile of the playback grid: it asks the recorder for a recording's
 * stream address, has the decoding library show it in the tile's own X
 * window, follows the library's play states and, when it owns the playback
 * task, polls the recorder for the play position.
 */
#ifndef SCENARA_PLAYBACKPLAYWND_H
#define SCENARA_PLAYBACKPLAYWND_H

#include <stdint.h>

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include <QDateTime>
#include <QLabel>
#include <QRect>
#include <QString>

#include "netsdkrecord.h"
#include "palvex.h"

// Play state: 0 stopped, 1 forward, 2 paused, 3 backwards, 4 paused
// backwards, 5 and 6 single frames forward and backwards. Speed: 1 (1/16X)
// to 5 (1X) to 11 (64X).
struct TPlayInfo {
    int ePlayState = 0;
    int ePlaySpeed = 5;
    bool bABPlay = false;
    QDateTime dtA;
    QDateTime dtB;
};

class CPlaybackPlayWnd : public QLabel {
    Q_OBJECT
public:
    explicit CPlaybackPlayWnd(QWidget *pParent = nullptr);
    ~CPlaybackPlayWnd() override;

    bool StartPlay(int nPlayTaskId, int nChnId);
    bool StartPlaySync(int nChnId);
    bool StartPlayPart(int nChnId, QDateTime dtPlay, bool bNext, bool bResumeVcr);
    void SegStartPlay();
    void StopPlay();
    bool StopPlaySync();
    bool StopPlayPart();
    void SegStopPlay();

    void VcrCtrl();
    // False when the time lies in the file being played: the caller seeks.
    bool SeekPart(uint32_t dwSeekTime);
    void UpdatePlayState();

    void SetVolume(int nVolume);
    void SetMute();
    void ResumeVolume();
    void StopClip() {}
    bool SetDigitalZoom(bool /*bReset*/) { return true; }
    bool DrawOsd() { return true; }

    int GetPlayState() const { return m_tPlayInfo.ePlayState; }
    void SetPlayState(int ePlayState) { m_tPlayInfo.ePlayState = ePlayState; }
    int GetPlaySpeed() const { return m_tPlayInfo.ePlaySpeed; }
    void SetPlaySpeed(int ePlaySpeed) { m_tPlayInfo.ePlaySpeed = ePlaySpeed; }
    void SetABPlay(bool bABPlay) { m_tPlayInfo.bABPlay = bABPlay; }
    void SetABTime(const QDateTime &dtA, const QDateTime &dtB);
    void GetABTime(bool *pbABPlay, QDateTime *pdtA, QDateTime *pdtB) const;
    void SetSegTime(const QDateTime &dtStart, const QDateTime &dtEnd);
    void GetSegTime(QDateTime *pdtStart, QDateTime *pdtEnd) const;
    bool IsTaskValid() const;
    bool IsSingleFrame() const { return m_tPlayInfo.ePlayState == 5 || m_tPlayInfo.ePlayState == 6; }
    bool IsClipping() const;

    static void PlaybackPlayCallBack(TDecCallBackInfo tInfo);
    // The speed's device command and frame mode.
    static uint32_t SpeedCmd(int ePlaySpeed);

    int m_nGridId = -1;
    int m_nChnId = 0;
    int m_nPlayTaskId = 0;
    uint32_t m_dwDecHandle = 0;
    bool m_bStarted = false;
    bool m_bRtspReady = false;
    QString m_strClipRecFullPath;
    bool m_bDigitalZoom = false;
    QRect m_rcDisplay;
    int m_nVolume = 50;
    QDateTime m_dtSegStart;
    QDateTime m_dtSegEnd;
    TPlayInfo m_tPlayInfo;
    TPlayInfo m_tLastPlayInfo;
    int m_nTimerId = 0;
    bool m_bResumeVcr = false;
    TNetPlaybackState m_tPlaybackState{};
    // Set on the decoder's thread, read on the GUI thread.
    std::atomic<bool> m_bRendering{false};
    TNetChnRecItem m_tCurChnRecItem{};
    std::mutex m_mutexOsd;
    TDecIntellRuleInfo m_tIntellRuleInfo{};

signals:
    void SignalRtspReady();
    void SignalRtspTeardown(int nGridId);
    void SignalPlayStateChange();
    void SignalUpdatePlayProgress(QString strPlayTime);
    void SignalRepaintOsd();

public slots:
    void OnRedrawLastFrame();
    void OnDecIntellRuleInfoCallBack() { DrawOsd(); }

protected:
    void timerEvent(QTimerEvent *pEvent) override;

private:
    // The decoder's play states (handle, state) waiting for the GUI thread.
    // They pass under a lock of our own: a handed-over object would be
    // synchronised only inside Qt's event queue, which race checkers cannot see.
    std::mutex m_mutexDecStates;
    std::vector<std::pair<uint32_t, int>> m_vDecStates;
    Q_INVOKABLE void OnDecStates();
    // GUI-thread halves of the decoder's play states; a handle that is no
    // longer this window's (stopped meanwhile) is dropped.
    void OnDecReady(uint32_t dwHandle);
    void OnDecTeardown(uint32_t dwHandle);
    void RtspReady();
    void UpdatePlayProgress();
    bool StartUdp(int nPlayTaskId, int nChnId, uint32_t dwWnd, uint32_t bMp4);
    // The native window id, 0 when it does not fit the library's 32 bits.
    uint32_t NativeWnd();
    // The recorder's address with the login's host and, for an RTSP address,
    // the login's credentials; empty when the login host cannot be written.
    bool FillRtspRecord(TDecRtspTcpPlayParam *ptParam, int nChnId, const char *szUrl, uint32_t dwWnd);
    // The play record of the recorder's address for this window's task and
    // channel over a section (start and end without the summer-time mark).
    bool SectionRecord(uint32_t dwStart, uint32_t dwEnd, TDecRtspTcpPlayParam *ptPlay);
    // A task with an all-empty parameter record into m_nPlayTaskId; the SDK's result.
    int CreateOwnTask(uint32_t ePBType);
    bool ShowErr(int nRet, const char *szFunc, int nLine);
    void DestroyOwnTask();
    bool IsSelWnd();
};

#endif

/*
 * The playback page's state: how it searches recordings, which result it
 * plays and whether every window runs its own playback task. The page's
 * toolbar, left pane and play pane are reached through it by small
 * interfaces, so that a window needs no more of them than it asks.
 */
#ifndef SCENARA_PLAYBACKDATAMGR_H
#define SCENARA_PLAYBACKDATAMGR_H

#include <stdint.h>

#include <QDateTime>
#include <QObject>
#include <QVector>

#include "netsdkrecord.h"
#include "netsdkrectag.h"

class CPlaybackPlayWnd;

enum EPlaybackSearchMode {
    PBSEARCH_TIME = 0,
    PBSEARCH_FILTER = 1,
    PBSEARCH_SEGMENT = 2,
};

enum EPlaybackFilterType {
    PBFILTER_EVENT = 0,
    PBFILTER_LOCKED = 1,
    PBFILTER_TAG = 2,
};

// A camera sends its playback over RTP to these local ports.
enum {
    PLAYBACK_UDP_VIDEO_RTP = 60701,
    PLAYBACK_UDP_VIDEO_RTCP = 60702,
    PLAYBACK_UDP_AUDIO_RTP = 60703,
    PLAYBACK_UDP_AUDIO_RTCP = 60704,
};

// The recorder plays its recordings file by file.
bool PlaybackHasMp4Replay();
// The page plays segments of one channel's day.
bool PlaybackIsSegMode();
// The name a progress state is logged under when nothing else is done with it;
// null for the states that are acted on.
const char *PlaybackQuietStateName(uint32_t eState);

// The toolbar with the time axis under it: the centre time and the
// recordings the axis found.
class IPlaybackToolBar {
public:
    virtual ~IPlaybackToolBar() = default;
    // Seconds since 1970, read in local time.
    virtual uint32_t GetMidTime() = 0;
    // The camera's recording file that holds the time.
    virtual bool GetRecFileId(uint32_t dwTime, uint32_t *pdwRecFileId) = 0;
    // The recording of the channel that covers the time, or its earliest.
    virtual bool GetRecItemInfo(int nChnId, const QDateTime &dtTime, TNetChnRecItem *ptItem) = 0;
    // The recording of the channel that follows the given one.
    virtual bool GetNextRecItemInfo(int nChnId, const TNetChnRecItem &tCur, TNetChnRecItem *ptNext) = 0;
    // Whether the selected window's channel has a recording overlapping
    // [dwBegin, dwEnd], both ends inclusive.
    virtual bool HasRecInRange(uint32_t dwBegin, uint32_t dwEnd) = 0;
};

// The left pane's search results: the one selected, with its channel; false
// outside the matching filter.
class IPlaybackLeftPane {
public:
    virtual ~IPlaybackLeftPane() = default;
    virtual bool GetEventRecItemInfo(int *pnChnId, TNetChnRecItem *ptItem) = 0;
    virtual bool GetLockRecItemInfo(int *pnChnId, TNetChnRecItem *ptItem) = 0;
    virtual bool GetRecTagInfo(TNetRecTagInfo *ptTag) = 0;
    // Whether the selected result is the list's first or last: the toolbar
    // then has no previous or next event to step to.
    virtual bool IsFirstItem() { return false; }
    virtual bool IsLastItem() { return false; }
};

// What a play window asks of the pane that holds it.
class IPlaybackPane {
public:
    virtual ~IPlaybackPane() = default;
    virtual CPlaybackPlayWnd *GetSelPlayWnd() = 0;
    // The answer of the shared task's creation.
    virtual TNetPlaybackTaskInfo GetPlaybackTaskInfo() = 0;
    virtual void SegAddPlayTaskId(int nPlayTaskId) = 0;
    virtual void SegDelPlayTaskId(int nPlayTaskId) = 0;
    // Appends each bound channel not yet in the vector, in grid order.
    virtual void GetBindChnList(QVector<int> &vecChnId) = 0;
};

class CPlaybackDataMgr : public QObject {
    Q_OBJECT
public:
    explicit CPlaybackDataMgr(QObject *pParent = nullptr);

    bool IsSyncMode() const { return m_bSyncMode; }
    void SetSyncMode(bool bSyncMode);

    // Null until the page's objects have entered themselves.
    IPlaybackToolBar *GetPlaybackToolBar() const { return m_pToolBar; }
    IPlaybackLeftPane *GetPlaybackLeftPane() const { return m_pLeftPane; }
    IPlaybackPane *GetPlaybackPlayPane() const { return m_pPlayPane; }
    void SetPlaybackToolBar(IPlaybackToolBar *pToolBar) { m_pToolBar = pToolBar; }
    void SetPlaybackLeftPane(IPlaybackLeftPane *pLeftPane) { m_pLeftPane = pLeftPane; }
    void SetPlaybackPlayPane(IPlaybackPane *pPane) { m_pPlayPane = pPane; }

    int m_nSearchMode = PBSEARCH_TIME;
    int m_nFilterType = PBFILTER_EVENT;

signals:
    void SignalSyncModeChange();

private:
    bool m_bSyncMode = false;
    IPlaybackToolBar *m_pToolBar = nullptr;
    IPlaybackLeftPane *m_pLeftPane = nullptr;
    IPlaybackPane *m_pPlayPane = nullptr;
};

// The one playback state holder, made with the session data.
#define PBDATAMGR (CDataMgr::GetInstance()->m_pPlaybackDataMgr)

#endif

/*
 * Plays recordings in one tile of the playback grid: it takes a recorder task from its caller or
 * creates its own, obtains the stream by RTSP or over UDP, and has the decoder library draw into
 * the tile's native window. StartPlay serves a given task and the sync mode, while the
 * per-recording and per-segment starts share SectionRecord. The library reports on its own thread;
 * its ready and teardown events are queued and handled on the GUI thread, where RtspReady
 * completes the start. After that, polling the recorder reveals the end of a recording.
 * m_dwDecHandle is 0 whenever no decoder runs, and most methods test it first.
 */
#include "playbackplaywnd.h"

#include <arpa/inet.h>
#include <stdio.h>
#include <string.h>

#include <QDebug>
#include <QTimerEvent>
#include <QWindow>

#include "clientlog.h"
#include "commonfunc.h"
#include "custommsgbox.h"
#include "datamgr.h"
#include "errcodemgr.h"
#include "localcfg.h"
#include "netsdkcamonly.h"
#include "netsdkplayback.h"
#include "playbackdatamgr.h"
#include "rtspurl.h"
#include "summertimemgr.h"

namespace {

void CopyText(char *szDst, size_t nSize, const char *szSrc)
{
    // Text that is too long is cut and still terminated. Going through "%s" keeps percent signs in
    // a URL from being read as format directives.
    snprintf(szDst, nSize, "%s", szSrc);
}

// A recording's start in seconds and its end from its length in milliseconds.
uint32_t ItemEnd(const TNetChnRecItem &tItem)
{
    // The division drops a partial second: a length of 90500 ms adds 90, so a recording starting
    // at 10:00:00 ends at 10:01:30.
    return CSummerTimeMgr::GetInstance()->TimeStrToSec(tItem.szStartTime) + tItem.dwDuration / 1000;
}

// Fills only the first slot of each list. The callers zero the record beforehand, so the remaining
// slots stay 0.
void OneStreamEach(TNetRtspPlaybackParam *ptParam)
{
    ptParam->nVideoNum = 1;
    ptParam->anEncId[0] = 1;
    ptParam->nAudioNum = 1;
    ptParam->anSrcId[0] = 1;
}

// Whether this window's teardown concerns only itself.
bool OwnTeardown()
{
    CPlaybackDataMgr *pData = PBDATAMGR;
    // In these modes a tile runs on a task of its own, so its teardown is reported with its grid
    // number. Otherwise OnDecTeardown reports -1, because the task is shared.
    return pData->m_nSearchMode == PBSEARCH_SEGMENT || PlaybackHasMp4Replay() || pData->IsSyncMode();
}

}  // namespace

CPlaybackPlayWnd::CPlaybackPlayWnd(QWidget *pParent) : QLabel(pParent)
{
    setAttribute(Qt::WA_StyledBackground);
    // The decoder is given a window id to draw into, so the tile needs a native window of its own
    // and not just an area of its parent's.
    setAttribute(Qt::WA_NativeWindow);
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);
    setProperty("form", "previewplaywnd");
    // The connection type is automatic, so an emission from another thread is queued and the slot
    // still runs on the GUI thread.
    connect(this, &CPlaybackPlayWnd::SignalRepaintOsd, this, &CPlaybackPlayWnd::OnDecIntellRuleInfoCallBack);
}

CPlaybackPlayWnd::~CPlaybackPlayWnd()
{
    // the library's thread must be gone before the window it calls back is
    if (m_dwDecHandle != 0) {
        DEC_StopPlay(m_dwDecHandle);
        m_dwDecHandle = 0;
    }
}

// Always returns false, so that a bool method can show the error and fail in a single return
// statement.
bool CPlaybackPlayWnd::ShowErr(int nRet, const char *szFunc, int nLine)
{
    CustomMsgBox::ShowMsgBox(QString::fromUtf8(CErrCodeMgr::ErrCodeToString(nRet, szFunc, nLine)), 0x400);
    return false;
}

uint32_t CPlaybackPlayWnd::NativeWnd()
{
    // Called for its side effect: it creates the native window if there is none yet, and
    // windowHandle() can be null before that.
    winId();
    // after a change of top level QWidget::winId() can still name the old window
    const WId wnd = windowHandle() != nullptr ? windowHandle()->winId() : winId();
    // The decoder's window field is 32 bits wide. A larger id is refused rather than cut, since a
    // cut id would name some other window; callers take 0 as failure.
    if (static_cast<uint64_t>(wnd) > 0xffffffffu) {
        SCENARA_LOG(2, "native window 0x%llx does not fit 32 bits\n", static_cast<unsigned long long>(wnd));
        return 0;
    }
    return static_cast<uint32_t>(wnd);
}

bool CPlaybackPlayWnd::IsSelWnd()
{
    IPlaybackPane *pPane = PBDATAMGR->GetPlaybackPlayPane();
    return pPane != nullptr && pPane->GetSelPlayWnd() == this;
}

// Turns a playback URL and the login data into the record DEC_StartPlayRtspTcp takes. On false the
// record has not been touched, and the callers declare it uninitialised, so it must not be read
// then. On true it may hold the password, which each caller clears once the decoder has been
// started.
bool CPlaybackPlayWnd::FillRtspRecord(TDecRtspTcpPlayParam *ptParam, int nChnId, const char *szUrl, uint32_t dwWnd)
{
    TNetLoginInfo tLogin;
    memset(&tLogin, 0, sizeof(tLogin));
    CDataMgr::GetInstance()->GetLoginInfo(&tLogin);
    QString strUrl;
    bool bCredentials = false;
    if (!LoginStreamUrl(QString::fromUtf8(szUrl), tLogin, &strUrl, &bCredentials)) {
        memset(tLogin.szPassword, 0, sizeof(tLogin.szPassword));
        SCENARA_LOG(4, "inet_ntop_ex AF_INET6 fail!");
        return false;
    }
    SCENARA_LOG(4, "m_nGridId=%d, strUrl=%s\n", m_nGridId, UrlForLog(strUrl).toUtf8().constData());

    // Wipes the whole record, so fields a caller adds itself, such as bMp4Stream or pfCallBack,
    // must be set after this method returns.
    memset(ptParam, 0, sizeof(*ptParam));
    ptParam->nChnId = nChnId;
    ptParam->nAudioNum = 1;
    if (bCredentials) {
        // A field filled to its last byte would have no terminator, and the copies below would
        // read past it.
        tLogin.szUserName[sizeof(tLogin.szUserName) - 1] = '\0';
        tLogin.szPassword[sizeof(tLogin.szPassword) - 1] = '\0';
        StrCopyN(ptParam->szUserName, sizeof(ptParam->szUserName), tLogin.szUserName);
        StrCopyN(ptParam->szPassword, sizeof(ptParam->szPassword), tLogin.szPassword);
    }
    memset(tLogin.szPassword, 0, sizeof(tLogin.szPassword));
    CopyText(ptParam->szUrl, sizeof(ptParam->szUrl), strUrl.toUtf8().constData());
    ptParam->dwWnd = dwWnd;
    ptParam->nVideoNum = 1;
    ptParam->nDecodeMode = 0;
    ptParam->nDecodeThreads = 0;
    ptParam->nTransport = 2;
    return true;
}

// Starts the decoder at the toolbar's current time on a task that already exists. The tile must be
// stopped beforehand, because a running decoder's handle would be overwritten and lost. On failure
// the task is left to the caller; StartPlaySync, for example, destroys it through StopPlaySync.
bool CPlaybackPlayWnd::StartPlay(int nPlayTaskId, int nChnId)
{
    CDataMgr *pMgr = CDataMgr::GetInstance();
    CPlaybackDataMgr *pData = PBDATAMGR;
    IPlaybackToolBar *pToolBar = pData->GetPlaybackToolBar();
    const uint32_t dwMidTime = pToolBar != nullptr ? pToolBar->GetMidTime() : 0;
    const bool bCamera = pMgr->IsCameraSession();

    TNetRtspPlaybackParam tParam;
    memset(&tParam, 0, sizeof(tParam));
    tParam.nTaskId = nPlayTaskId;
    tParam.nChnId = nChnId;
    SecToMarkedTimeText(dwMidTime, true, tParam.szStartTime, sizeof(tParam.szStartTime));

    uint32_t bMp4 = 0;
    if (bCamera) {
        uint32_t dwRecFileId = 0;
        // A failed lookup does not stop the play: the request goes out with file id 0.
        if (pToolBar == nullptr || !pToolBar->GetRecFileId(dwMidTime, &dwRecFileId)) {
            SCENARA_LOG(2, "GetRecFileId fail, dwMidTime=%u\n", dwMidTime);
            dwRecFileId = 0;
        }
        tParam.dwRecFileId = dwRecFileId;
        // The reserved range reaches 12 hours back and 30 days ahead of the start. A start at
        // 1700000000 gives 1699956800 to 1702592000.
        SecToMarkedTimeText(dwMidTime - 43200, false, tParam.szResStartTime, sizeof(tParam.szResStartTime));
        SecToMarkedTimeText(dwMidTime + 2592000, false, tParam.szResEndTime, sizeof(tParam.szResEndTime));
        TNetRecScheduleCfg tCfg;
        memset(&tCfg, 0, sizeof(tCfg));
        const int nRet = NET_GetRecScheduleCfg(pMgr->GetLoginHandle(), &tCfg);
        // A failed query counts as not MP4, so an unreadable schedule does not prevent playing.
        bMp4 = (nRet == 0 && tCfg.eStreamPackType == 1) ? 1 : 0;
        SCENARA_LOG(2, "NET_GetRecScheduleCfg, nRet=%d, tNetRecScheduleCfg.eStreamPackType=%d\n", nRet,
                    static_cast<int>(tCfg.eStreamPackType));
    }

    // When an event or a locked recording was picked, play stops at the end of that item. This has
    // to follow the camera block, because it replaces the wide reserved range set there with the
    // exact start and end of the play. Without a picked item the end stays empty.
    if (pData->m_nSearchMode == PBSEARCH_FILTER &&
        (pData->m_nFilterType == PBFILTER_EVENT || pData->m_nFilterType == PBFILTER_LOCKED)) {
        TNetChnRecItem tItem;
        memset(&tItem, 0, sizeof(tItem));
        IPlaybackLeftPane *pLeft = pData->GetPlaybackLeftPane();
        int nItemChnId = 0;
        const bool bEvent = pData->m_nFilterType == PBFILTER_EVENT;
        if (pLeft != nullptr && (bEvent ? pLeft->GetEventRecItemInfo(&nItemChnId, &tItem)
                                        : pLeft->GetLockRecItemInfo(&nItemChnId, &tItem))) {
            SecToMarkedTimeText(ItemEnd(tItem), false, tParam.szEndTime, sizeof(tParam.szEndTime));
            CopyText(tParam.szResStartTime, sizeof(tParam.szResStartTime), tParam.szStartTime);
            CopyText(tParam.szResEndTime, sizeof(tParam.szResEndTime), tParam.szEndTime);
        }
    }
    OneStreamEach(&tParam);
    SCENARA_LOG(4, "szStartTime=%s\n", tParam.szStartTime);

    // Checked before the recorder is asked for anything, so a tile without a usable window costs
    // no request.
    const uint32_t dwWnd = NativeWnd();
    if (dwWnd == 0) {
        return false;
    }
    if (!pMgr->IsUdpPlayback()) {
        TNetRtspPlaybackUrl tUrl;
        memset(&tUrl, 0, sizeof(tUrl));
        const int nRet = NET_GetRtspPlaybackUrl(pMgr->GetLoginHandle(), tParam, &tUrl);
        if (nRet != 0) {
            return ShowErr(nRet, __func__, __LINE__);
        }
        // The URL is read as a C string from here on, so it is terminated even if the library
        // filled the whole buffer.
        tUrl.szRtspUrl[sizeof(tUrl.szRtspUrl) - 1] = '\0';
        TDecRtspTcpPlayParam tPlay;
        if (!FillRtspRecord(&tPlay, nChnId, tUrl.szRtspUrl, dwWnd)) {
            return false;
        }
        tPlay.bMp4Stream = bMp4;
        uint32_t dwHandle = 0;
        const int nDec = DEC_StartPlayRtspTcp(tPlay, &dwHandle);
        memset(tPlay.szPassword, 0, sizeof(tPlay.szPassword));
        if (nDec != 0) {
            return ShowErr(nDec, __func__, __LINE__);
        }
        m_dwDecHandle = dwHandle;
        m_nPlayTaskId = nPlayTaskId;
        m_nChnId = nChnId;
    } else if (!StartUdp(nPlayTaskId, nChnId, dwWnd, bMp4)) {
        return false;
    }

    // A failure here is shown, but the play goes on: the stream is already running and only the
    // decoder's events would be missing.
    const int nCb = DEC_SetPlayCallBack(m_dwDecHandle, PlaybackPlayCallBack, this);
    if (nCb != 0) {
        ShowErr(nCb, __func__, __LINE__);
    }
    RegisterRuleCallBack();
    m_nPlayTaskId = nPlayTaskId;
    m_nChnId = nChnId;
    m_nVolume = 50;
    m_bStarted = true;
    return true;
}

// Unlike the RTSP path, this one also starts the recorder's sending and calls RtspReady itself.
// The device's sending ports come from the first channel slot of the pane's task info; they are 0
// if there is no pane.
bool CPlaybackPlayWnd::StartUdp(int nPlayTaskId, int nChnId, uint32_t dwWnd, uint32_t bMp4)
{
    CDataMgr *pMgr = CDataMgr::GetInstance();
    TNetLoginInfo tLogin;
    memset(&tLogin, 0, sizeof(tLogin));
    pMgr->GetLoginInfo(&tLogin);
    // Only the device's address is needed here, so the password is dropped at once.
    memset(tLogin.szPassword, 0, sizeof(tLogin.szPassword));
    // reserves a port group in the shared table; the fixed ports are used
    uint16_t wVideo = 0;
    uint16_t wAudio = 0;
    uint32_t dwLocal = 0;
    // The login record keeps address and port in network byte order. This call gets them
    // converted, while the decoder's dwDeviceIp below takes the address unconverted.
    pMgr->GetVideoPlayPort(&wVideo, &wAudio, &dwLocal, ntohl(tLogin.dwIPv4), ntohs(tLogin.wPort), 1);

    TNetPlaybackTaskInfo tTask;
    memset(&tTask, 0, sizeof(tTask));
    if (IPlaybackPane *pPane = PBDATAMGR->GetPlaybackPlayPane()) {
        tTask = pPane->GetPlaybackTaskInfo();
    }
    TDecRtpPlayParam tPlay;
    memset(&tPlay, 0, sizeof(tPlay));
    tPlay.nChnId = nChnId;
    tPlay.nAudioNum = 1;
    tPlay.tAddr.dwLocalIp = pMgr->GetLocalIp();
    tPlay.tAddr.wLocalVideoRtpPort = PLAYBACK_UDP_VIDEO_RTP;
    tPlay.tAddr.wLocalVideoRtcpPort = PLAYBACK_UDP_VIDEO_RTCP;
    tPlay.tAddr.wLocalAudioRtpPort = PLAYBACK_UDP_AUDIO_RTP;
    tPlay.tAddr.wLocalAudioRtcpPort = PLAYBACK_UDP_AUDIO_RTCP;
    tPlay.tAddr.dwDeviceIp = tLogin.dwIPv4;
    tPlay.tAddr.wDeviceVideoRtpPort = tTask.atChn[0].atVideo[0].wSrcRtpPort;
    tPlay.tAddr.wDeviceVideoRtcpPort = tTask.atChn[0].atVideo[0].wSrcRtcpPort;
    tPlay.tAddr.wDeviceAudioRtpPort = tTask.atChn[0].atAudio[0].wSrcRtpPort;
    tPlay.tAddr.wDeviceAudioRtcpPort = tTask.atChn[0].atAudio[0].wSrcRtcpPort;
    tPlay.dwWnd = dwWnd;
    tPlay.nVideoNum = 1;
    tPlay.nTransport = 1;
    tPlay.bMp4Stream = bMp4;
    uint32_t dwHandle = 0;
    const int nDec = DEC_StartPlayRtp(tPlay, &dwHandle);
    if (nDec != 0) {
        return ShowErr(nDec, __func__, __LINE__);
    }
    // Set here and not left to StartPlay, because RtspReady below uses all three before this
    // method returns.
    m_dwDecHandle = dwHandle;
    m_nPlayTaskId = nPlayTaskId;
    m_nChnId = nChnId;
    // Decoding can only begin at a key frame, so one is requested before the stream starts. The
    // result is not checked; a refusal does not stop the play.
    NET_PlaybackForceKeyFrame(pMgr->GetLoginHandle(), nPlayTaskId, 1);
    // The recorder starts sending only after the decoder has been opened, so the first packets
    // find a receiver. If it refuses, the decoder is stopped and the handle reset to 0, which
    // later stops rely on.
    const int nRet = NET_StartPlaybackEx(pMgr->GetLoginHandle(), nPlayTaskId);
    if (nRet != 0) {
        DEC_StopPlay(m_dwDecHandle);
        m_dwDecHandle = 0;
        return ShowErr(nRet, __func__, __LINE__);
    }
    // no RTSP set-up whose end the library would report
    RtspReady();
    return true;
}

// Asks for a stream limited to dwStart..dwEnd and fills the decoder's record from the answer. It
// uses m_nPlayTaskId and m_nChnId, so CreateOwnTask has to succeed first. It starts nothing
// itself: on false the caller only has its task to destroy.
bool CPlaybackPlayWnd::SectionRecord(uint32_t dwStart, uint32_t dwEnd, TDecRtspTcpPlayParam *ptPlay)
{
    TNetRtspPlaybackParam tParam;
    memset(&tParam, 0, sizeof(tParam));
    tParam.nTaskId = m_nPlayTaskId;
    tParam.nChnId = m_nChnId;
    SecToMarkedTimeText(dwStart, false, tParam.szStartTime, sizeof(tParam.szStartTime));
    SecToMarkedTimeText(dwEnd, false, tParam.szEndTime, sizeof(tParam.szEndTime));
    // The reserved range is the same as the played one, so the request covers nothing outside the
    // section.
    CopyText(tParam.szResStartTime, sizeof(tParam.szResStartTime), tParam.szStartTime);
    CopyText(tParam.szResEndTime, sizeof(tParam.szResEndTime), tParam.szEndTime);
    OneStreamEach(&tParam);
    SCENARA_LOG(4, "szStartTime=%s, szEndTime=%s\n", tParam.szStartTime, tParam.szEndTime);

    TNetRtspPlaybackUrl tUrl;
    memset(&tUrl, 0, sizeof(tUrl));
    const int nRet = NET_GetRtspPlaybackUrl(CDataMgr::GetInstance()->GetLoginHandle(), tParam, &tUrl);
    if (nRet != 0) {
        SCENARA_LOG(4, "NET_GetRtspPlaybackUrl failed, nRet=%d, m_nGridId=%d\n", nRet, m_nGridId);
        return ShowErr(nRet, __func__, __LINE__);
    }
    tUrl.szRtspUrl[sizeof(tUrl.szRtspUrl) - 1] = '\0';
    const uint32_t dwWnd = NativeWnd();
    return dwWnd != 0 && FillRtspRecord(ptPlay, m_nChnId, tUrl.szRtspUrl, dwWnd);
}

// Returns the library's code instead of a bool, because some callers log it and others show it.
// m_nPlayTaskId changes only on success.
int CPlaybackPlayWnd::CreateOwnTask(uint32_t ePBType)
{
    TNetPlaybackTaskParam tParam;
    memset(&tParam, 0, sizeof(tParam));
    TNetPlaybackTaskInfo tInfo;
    memset(&tInfo, 0, sizeof(tInfo));
    int nTaskId = 0;
    const int nRet =
        NET_CreatePlaybackTaskEx(CDataMgr::GetInstance()->GetLoginHandle(), ePBType, 1, tParam, &nTaskId, &tInfo);
    if (nRet == 0) {
        m_nPlayTaskId = nTaskId;
    }
    return nRet;
}

bool CPlaybackPlayWnd::StartPlaySync(int nChnId)
{
    // Must come first: CreateOwnTask overwrites m_nPlayTaskId, and the old task could then no
    // longer be destroyed. The channel is set afterwards because a stop without a decoder resets
    // it to 0.
    StopPlaySync();
    m_nChnId = nChnId;
    const int nRet = CreateOwnTask(NET_PBTYPE_BY_TIME);
    if (nRet != 0) {
        SCENARA_LOG(2, "NET_CreatePlaybackTaskEx fail, nRet=%d\n", nRet);
        StopPlaySync();
        return false;
    }
    if (!StartPlay(m_nPlayTaskId, m_nChnId)) {
        SCENARA_LOG(4, "StartPlay fail, m_nPlayTaskId=%d m_nChnId=%d\n", m_nPlayTaskId, m_nChnId);
        StopPlaySync();
        return false;
    }
    // Polls the progress once a second. Ticks before RtspReady do nothing, so the timer can start
    // before the stream is up.
    m_nTimerId = startTimer(1000, Qt::CoarseTimer);
    emit SignalPlayStateChange();
    return true;
}

// Plays one recording on a task of its own. With bNext the given dtPlay is ignored and play begins
// at the start of the recording after m_tCurChnRecItem. Otherwise it runs from dtPlay to the end
// of the recording found there: for one from 10:00:00 lasting 600000 ms, a dtPlay of 10:04:00
// plays 10:04:00 to 10:10:00. Failures after the stop end in StopPlayPart, which keeps the
// channel.
bool CPlaybackPlayWnd::StartPlayPart(int nChnId, QDateTime dtPlay, bool bNext, bool bResumeVcr)
{
    StopPlayPart();
    m_nChnId = nChnId;
    // Kept until the stream is up: RtspReady then reapplies the earlier speed and clears the flag.
    m_bResumeVcr = bResumeVcr;
    int nRet = CreateOwnTask(NET_PBTYPE_BY_TIME);
    if (nRet != 0) {
        SCENARA_LOG(2, "NET_CreatePlaybackTaskEx fail, nRet=%d\n", nRet);
        StopPlayPart();
        return false;
    }

    IPlaybackToolBar *pToolBar = PBDATAMGR->GetPlaybackToolBar();
    if (bNext) {
        TNetChnRecItem tNext;
        memset(&tNext, 0, sizeof(tNext));
        // The search goes on from the recording played last, so m_tCurChnRecItem has to survive
        // the stop above and is replaced only on success.
        if (pToolBar == nullptr || !pToolBar->GetNextRecItemInfo(m_nChnId, m_tCurChnRecItem, &tNext)) {
            SCENARA_LOG(2, "PBDATAMGR->GetPlaybackToolBar()->GetNextRecItemInfo fail, m_nChnId=%d\n", m_nChnId);
            StopPlayPart();
            return false;
        }
        m_tCurChnRecItem = tNext;
        dtPlay = QDateTime::fromTime_t(CSummerTimeMgr::GetInstance()->TimeStrToSec(m_tCurChnRecItem.szStartTime));
    } else {
        TNetChnRecItem tItem;
        memset(&tItem, 0, sizeof(tItem));
        if (pToolBar == nullptr || !pToolBar->GetRecItemInfo(nChnId, dtPlay, &tItem)) {
            SCENARA_LOG(2, "PBDATAMGR->GetPlaybackToolBar()->GetRecItemInfo fail, m_nChnId=%d\n", m_nChnId);
            StopPlayPart();
            return false;
        }
        m_tCurChnRecItem = tItem;
    }

    TDecRtspTcpPlayParam tPlay;
    if (!SectionRecord(dtPlay.toTime_t(), ItemEnd(m_tCurChnRecItem), &tPlay)) {
        StopPlayPart();
        return false;
    }
    // Passed in with the start, so an event can arrive before m_dwDecHandle is set below. That
    // does no harm, since events are only queued and get compared with the handle later on the GUI
    // thread.
    tPlay.pfCallBack = PlaybackPlayCallBack;
    tPlay.pUser = this;
    uint32_t dwHandle = 0;
    nRet = DEC_StartPlayRtspTcp(tPlay, &dwHandle);
    memset(tPlay.szPassword, 0, sizeof(tPlay.szPassword));
    if (nRet != 0) {
        ShowErr(nRet, __func__, __LINE__);
        StopPlayPart();
        return false;
    }
    m_dwDecHandle = dwHandle;
    RegisterRuleCallBack();
    m_nVolume = 50;
    m_bStarted = true;
    m_nTimerId = startTimer(1000, Qt::CoarseTimer);
    emit SignalPlayStateChange();
    return true;
}

// Plays the span set by SetSegTime on m_nChnId, both of which must be set beforehand. No timer is
// started here, so the end is noticed only when UpdatePlayState is called. On failure the task is
// destroyed, but the channel and the span are kept.
void CPlaybackPlayWnd::SegStartPlay()
{
    int nRet = CreateOwnTask(NET_PBTYPE_TIME_SCALE);
    if (nRet != 0) {
        ShowErr(nRet, __func__, __LINE__);
        return;
    }
    TDecRtspTcpPlayParam tPlay;
    if (!SectionRecord(m_dtSegStart.toTime_t(), m_dtSegEnd.toTime_t(), &tPlay)) {
        DestroyOwnTask();
        return;
    }
    uint32_t dwHandle = 0;
    nRet = DEC_StartPlayRtspTcp(tPlay, &dwHandle);
    memset(tPlay.szPassword, 0, sizeof(tPlay.szPassword));
    if (nRet != 0) {
        ShowErr(nRet, __func__, __LINE__);
        DestroyOwnTask();
        return;
    }
    m_dwDecHandle = dwHandle;
    const int nCb = DEC_SetPlayCallBack(m_dwDecHandle, PlaybackPlayCallBack, this);
    if (nCb != 0) {
        ShowErr(nCb, __func__, __LINE__);
    }
    RegisterRuleCallBack();
    m_nVolume = 50;
    m_bStarted = true;
}

void CPlaybackPlayWnd::DestroyOwnTask()
{
    if (m_nPlayTaskId > 0) {
        // Without a data manager there is no login handle to destroy the task with, so only the id
        // is cleared. A refusal by the recorder is logged and the id is cleared all the same.
        CDataMgr *pMgr = CDataMgr::Existing();
        const int nRet = pMgr != nullptr ? NET_DestroyPlaybackTaskEx(pMgr->GetLoginHandle(), m_nPlayTaskId) : 0;
        SCENARA_LOG(nRet != 0 ? 2 : 4, "NET_DestroyPlaybackTaskEx nRet=%d\n", nRet);
    }
    m_nPlayTaskId = 0;
}

void CPlaybackPlayWnd::StopPlay()
{
    SCENARA_LOG(4, "m_dwDecHandle=%u, m_nGridId=%d, m_nChnId=%d\n", m_dwDecHandle, m_nGridId, m_nChnId);
    // Placed ahead of the early return, so the tile is repainted even if nothing was playing.
    setUpdatesEnabled(true);
    update();
    // The channel is forgotten only on this path; stopping a running decoder leaves m_nChnId as it
    // is.
    if (m_dwDecHandle == 0) {
        m_nChnId = 0;
        return;
    }
    SetDigitalZoom(true);
    m_bDigitalZoom = false;
    setCursor(Qt::ArrowCursor);
    // Clip and zoom are ended while the handle still names a running decoder.
    StopClip();
    // returns once the library's thread has stopped calling back
    const int nRet = DEC_StopPlay(m_dwDecHandle);
    if (nRet != 0) {
        ShowErr(nRet, __func__, __LINE__);
    }
    m_nPlayTaskId = 0;
    m_dwDecHandle = 0;
    m_bStarted = false;
    m_bRtspReady = false;
    m_nVolume = 50;
    m_tPlayInfo.bABPlay = false;
    m_rcDisplay = QRect();
    {
        // Emptied under the lock, so rule data of this stream is not left over for the next one.
        std::lock_guard<std::mutex> tLock(m_mutexOsd);
        memset(&m_tIntellRuleInfo, 0, sizeof(m_tIntellRuleInfo));
    }
    if (m_nTimerId > 0) {
        killTimer(m_nTimerId);
    }
    m_nTimerId = 0;
}

bool CPlaybackPlayWnd::StopPlaySync()
{
    // Must precede StopPlay, which sets m_nPlayTaskId to 0 when a decoder runs; the task would
    // then stay open on the recorder.
    DestroyOwnTask();
    // Saved before the reset so that VcrCtrl can restore the speed on the next stream. A second
    // stop in a row overwrites it with state 0 and speed 5.
    m_tLastPlayInfo = m_tPlayInfo;
    m_tPlayInfo.ePlayState = 0;
    m_tPlayInfo.ePlaySpeed = 5;
    StopPlay();
    emit SignalPlayStateChange();
    return true;
}

// Puts the channel back after the stop, which clears it when no decoder was running, so the tile
// can go on with another recording of the same channel.
bool CPlaybackPlayWnd::StopPlayPart()
{
    const int nChnId = m_nChnId;
    StopPlaySync();
    m_nChnId = nChnId;
    return true;
}

// Ends a segment's play. Unlike StopPlay it only logs errors, emits no state change, and keeps the
// channel and the segment's span.
void CPlaybackPlayWnd::SegStopPlay()
{
    SCENARA_LOG(4, "m_nPlayTaskId=%d, m_dwDecHandle=%u, m_nGridId=%d, m_nChnId=%d\n", m_nPlayTaskId, m_dwDecHandle,
                m_nGridId, m_nChnId);
    const int nTaskId = m_nPlayTaskId;
    if (CDataMgr *pMgr = CDataMgr::Existing()) {
        const int nRet = NET_DestroyPlaybackTaskEx(pMgr->GetLoginHandle(), m_nPlayTaskId);
        if (nRet != 0) {
            SCENARA_LOG(2, "NET_DestroyPlaybackTaskEx nRet=%d\n", nRet);
        }
    }
    SetDigitalZoom(true);
    m_bDigitalZoom = false;
    setCursor(Qt::ArrowCursor);
    StopClip();
    if (m_dwDecHandle != 0) {
        const int nRet = DEC_StopPlay(m_dwDecHandle);
        if (nRet != 0) {
            SCENARA_LOG(2, "DEC_StopPlay nRet=%d\n", nRet);
        }
    }
    if (IPlaybackPane *pPane = PBDATAMGR->GetPlaybackPlayPane()) {
        // Takes back the id that RtspReady added to the pane's list, hence the copy made before
        // the member is reset.
        pPane->SegDelPlayTaskId(nTaskId);
    }
    m_nPlayTaskId = 0;
    m_dwDecHandle = 0;
    m_bStarted = false;
    m_bRtspReady = false;
    m_nVolume = 50;
    setUpdatesEnabled(true);
    update();
}

// Runs on the decoder library's thread. Events 1 (ready) and 2 (teardown) are put in a list
// together with their handle for OnDecStates, and 3 marks that pictures are being rendered.
void CPlaybackPlayWnd::PlaybackPlayCallBack(TDecCallBackInfo tInfo)
{
    CPlaybackPlayWnd *pWnd = static_cast<CPlaybackPlayWnd *>(tInfo.pUser);
    if (pWnd == nullptr) {
        return;
    }
    const int ePlayState = tInfo.nEvent;
    if (ePlayState != 3 && ePlayState != 4) {
        qDebug() << "PlaybackPlayCallBack ePlayState=" << ePlayState << " gridid=" << pWnd->m_nGridId;
    }
    const uint32_t dwHandle = tInfo.dwHandle;
    // only library calls belong on this thread: the rest runs on the GUI
    // thread, where a stop in between makes the handle a stale one
    if (ePlayState == 1 || ePlayState == 2) {
        bool bWake = false;
        {
            std::lock_guard<std::mutex> tLock(pWnd->m_mutexDecStates);
            // The test and the append share one lock. Otherwise OnDecStates could empty the list
            // between them, and the new entry would wait with no call queued for it. If 1 and 2
            // arrive back to back, only the first queues a call, and that call handles both in
            // order.
            bWake = pWnd->m_vDecStates.empty();
            pWnd->m_vDecStates.emplace_back(dwHandle, ePlayState);
        }
        // One call drains all that arrived before it runs.
        if (bWake) {
            // The method is looked up by its name as text, so renaming OnDecStates without
            // changing this string compiles but fails at run time.
            QMetaObject::invokeMethod(pWnd, "OnDecStates", Qt::QueuedConnection);
        }
    } else if (ePlayState == 3) {
        pWnd->m_bRendering = true;
    }
}

void CPlaybackPlayWnd::OnDecStates()
{
    std::vector<std::pair<uint32_t, int>> vStates;
    {
        std::lock_guard<std::mutex> tLock(m_mutexDecStates);
        // Swapped out so the handlers run without the lock. They can lead to DEC_StopPlay, which
        // waits for the library's thread, and that thread may itself be waiting for this lock in
        // the callback.
        vStates.swap(m_vDecStates);
    }
    for (const std::pair<uint32_t, int> &t : vStates) {
        if (t.second == 1) {
            OnDecReady(t.first);
        } else {
            OnDecTeardown(t.first);
        }
    }
}

void CPlaybackPlayWnd::OnDecReady(uint32_t dwHandle)
{
    // Drops events of a decoder that has been replaced. If handle 7 reports ready but the tile has
    // since restarted with handle 8, the event is ignored.
    if (dwHandle == 0 || dwHandle != m_dwDecHandle) {
        return;
    }
    RtspReady();
}

void CPlaybackPlayWnd::OnDecTeardown(uint32_t dwHandle)
{
    if (dwHandle == 0 || dwHandle != m_dwDecHandle) {
        return;
    }
    emit SignalRtspTeardown(OwnTeardown() ? m_nGridId : -1);
}

// Completes a start once the stream is set up, whether OnDecReady or StartUdp calls it. From here
// on the progress poll is active, the pane knows the task, and only the selected tile is audible.
void CPlaybackPlayWnd::RtspReady()
{
    CDataMgr *pMgr = CDataMgr::GetInstance();
    const bool bTessel = pMgr->IsTessel();
    qDebug() << "CallServiceStartPlay gridid=" << m_nGridId << "  chnid=" << m_nChnId << "  IsTessel=" << bTessel;
    SCENARA_LOG(4, "IsTessel=%d\n", bTessel ? 1 : 0);
    if (bTessel) {
        const int nRet = NET_StartPlaybackEx(pMgr->GetLoginHandle(), m_nPlayTaskId);
        if (nRet != 0) {
            SCENARA_LOG(2, "NET_StartPlaybackEx fail, nRet=%d\n", nRet);
        }
    }
    m_bRtspReady = true;
    if (m_dwDecHandle != 0) {
        const int nRet = DEC_PlayAudio(m_dwDecHandle, 2);
        if (nRet != 0) {
            SCENARA_LOG(2, "DEC_PlayAudio, m_dwDecHandle=%u, nRet=%d!\n", m_dwDecHandle, nRet);
        }
    }
    if (IsSelWnd()) {
        ResumeVolume();
    } else {
        SetMute();
    }
    if (IPlaybackPane *pPane = PBDATAMGR->GetPlaybackPlayPane()) {
        pPane->SegAddPlayTaskId(m_nPlayTaskId);
    }
    if (m_bResumeVcr) {
        // Speed commands need a stream that is set up, so the speed saved at the last stop is
        // applied here and not in StartPlayPart.
        VcrCtrl();
        m_bResumeVcr = false;
    }
    m_bRendering = false;
    emit SignalRtspReady();
}

void CPlaybackPlayWnd::timerEvent(QTimerEvent *pEvent)
{
    if (pEvent->timerId() != m_nTimerId || m_nTimerId == 0) {
        return;
    }
    UpdatePlayProgress();
}

void CPlaybackPlayWnd::UpdatePlayProgress()
{
    // The task exists before the stream does, so a query now would say nothing about the play, and
    // an error would stop a tile that is still starting.
    if (!m_bRtspReady) {
        SCENARA_LOG(4, "created task but not play, not recv rtsp ready callback, nGridId=%d\n", m_nGridId);
        return;
    }
    static bool s_bPauseReported = false;
    const int nRet = NET_QueryPlaybackProgress(CDataMgr::GetInstance()->GetLoginHandle(), m_nPlayTaskId, m_nChnId,
                                               &m_tPlaybackState);
    if (nRet != 0) {
        SCENARA_LOG(4, "NET_QueryPlaybackProgress nRet=%d\n", nRet);
        // A failed query ends the play but keeps the channel bound to the tile.
        StopPlayPart();
        return;
    }
    m_tPlaybackState.szSysTime[sizeof(m_tPlaybackState.szSysTime) - 1] = '\0';
    const QString strTime = QString::fromUtf8(m_tPlaybackState.szSysTime);
    switch (m_tPlaybackState.ePlaybackState) {
    case PLAYBACKSTATE_PLAY:
        // The recorder reports only that it is playing, so the direction is taken from the tile's
        // own state: 4 becomes 3, 2 becomes 1.
        m_tPlayInfo.ePlayState = (m_tPlayInfo.ePlayState == 3 || m_tPlayInfo.ePlayState == 4) ? 3 : 1;
        emit SignalPlayStateChange();
        emit SignalUpdatePlayProgress(strTime);
        break;
    case PLAYBACKSTATE_OVER:
        if (PlaybackHasMp4Replay()) {
            IPlaybackToolBar *pToolBar = PBDATAMGR->GetPlaybackToolBar();
            const uint32_t dwMid = pToolBar != nullptr ? pToolBar->GetMidTime() : 0;
            // Goes on with the recording after the current one, at the same speed. Since bNext is
            // true, the time passed is replaced by that recording's start. If there is none, the
            // tile stays stopped.
            StartPlayPart(m_nChnId, QDateTime::fromTime_t(dwMid), true, true);
        } else if (PBDATAMGR->IsSyncMode()) {
            StopPlaySync();
        }
        break;
    case PLAYBACKSTATE_PAUSE:
        // Each step moves the position, so in single-frame mode it is reported on every poll.
        if (IsSingleFrame()) {
            emit SignalUpdatePlayProgress(strTime);
        } else if (IsSelWnd()) {
            if (!s_bPauseReported) {
                s_bPauseReported = true;
                emit SignalUpdatePlayProgress(strTime);
            }
        } else {
            s_bPauseReported = false;
        }
        break;
    case PLAYBACKSTATE_START_FAILED:
        SCENARA_LOG(4, "PLAYBACKSTATE_START_FAILED\n");
        StopPlayPart();
        break;
    default:
        if (const char *szName = PlaybackQuietStateName(m_tPlaybackState.ePlaybackState)) {
            SCENARA_LOG(4, "%s\n", szName);
        }
        break;
    }
}

// The poll for segment tiles. It stops the tile on a failed query or when the recorder reports the
// end, a disconnect or no stream; other states are only logged.
void CPlaybackPlayWnd::UpdatePlayState()
{
    TNetPlaybackState tState;
    memset(&tState, 0, sizeof(tState));
    const int nRet =
        NET_QueryPlaybackProgress(CDataMgr::GetInstance()->GetLoginHandle(), m_nPlayTaskId, m_nChnId, &tState);
    if (nRet != 0) {
        SCENARA_LOG(4, "NET_QueryPlaybackProgress failed, nRet=%d, m_nGridId=%d\n", nRet, m_nGridId);
        SegStopPlay();
        return;
    }
    const uint32_t eState = tState.ePlaybackState;
    if (eState == PLAYBACKSTATE_PLAY) {
        return;
    }
    SCENARA_LOG(4, "NET_QueryPlaybackProgress ePlaybackState=%d, m_nGridId=%d\n", static_cast<int>(eState),
                m_nGridId);
    if (eState == PLAYBACKSTATE_OVER || eState == PLAYBACKSTATE_DISCON || eState == PLAYBACKSTATE_CHN_NO_STREAM) {
        SegStopPlay();
    }
}

void CPlaybackPlayWnd::OnRedrawLastFrame()
{
    // only a segment tile that nobody polls learns of its end here
    if (PlaybackIsSegMode() && m_bRtspReady && !IsSelWnd()) {
        UpdatePlayState();
    }
    const int eState = m_tPlayInfo.ePlayState;
    // Tested after the poll above, which may have stopped the decoder and set the handle to 0. In
    // states 1 and 3, set while the recorder plays, new frames repaint the tile anyway.
    if (m_dwDecHandle != 0 && (eState == 2 || eState == 4 || eState == 5 || eState == 6)) {
        DEC_RedrawLastFrame(m_dwDecHandle);
    }
}

// Maps the speed steps 1 to 11 to the recorder's commands, with 5 as normal: 1 is 16x slow, 7 is
// 4x fast, 11 is 64x fast. Values outside, such as 0 or 12, give normal speed.
uint32_t CPlaybackPlayWnd::SpeedCmd(int ePlaySpeed)
{
    static const uint32_t s_adwCmd[] = {NET_PBCTRL_16XSLOW, NET_PBCTRL_8XSLOW,  NET_PBCTRL_4XSLOW,
                                        NET_PBCTRL_2XSLOW,  NET_PBCTRL_NORMAL,  NET_PBCTRL_2XFAST,
                                        NET_PBCTRL_4XFAST,  NET_PBCTRL_8XFAST,  NET_PBCTRL_16XFAST,
                                        NET_PBCTRL_32XFAST, NET_PBCTRL_64XFAST};
    if (ePlaySpeed < 1 || ePlaySpeed > 11) {
        return NET_PBCTRL_NORMAL;
    }
    return s_adwCmd[ePlaySpeed - 1];
}

// Sends the speed saved by the last stop to the current task. The tile takes that speed over only
// after the recorder accepts it, so a refusal leaves the shown speed unchanged.
void CPlaybackPlayWnd::VcrCtrl()
{
    TNetPlaybackVcrCtrl tCtrl;
    memset(&tCtrl, 0, sizeof(tCtrl));
    tCtrl.nTaskId = m_nPlayTaskId;
    tCtrl.nChnId = m_nChnId;
    const int eState = m_tPlayInfo.ePlayState;
    tCtrl.bPlyReverse = (eState == 3 || eState == 4 || eState == 6) ? 1 : 0;
    tCtrl.eCtrlCmd = SpeedCmd(m_tLastPlayInfo.ePlaySpeed);
    // From step 8, which is 8x fast, only intra frames are requested. They decode without their
    // neighbours, so far fewer frames have to be sent and decoded; step 7 still gets all of them.
    tCtrl.eFrameMode = m_tLastPlayInfo.ePlaySpeed >= 8 ? NET_PBFRAME_INTRA : NET_PBFRAME_ALL;
    SCENARA_LOG(4, "ePlayState=%d, ePlayCtrl=%d, bBackwards=%d\n", eState, 11, static_cast<int>(tCtrl.bPlyReverse));
    const int nRet = NET_PlaybackVcrCtrl(CDataMgr::GetInstance()->GetLoginHandle(), tCtrl);
    if (nRet != 0) {
        ShowErr(nRet, __func__, __LINE__);
        return;
    }
    m_tPlayInfo.ePlaySpeed = m_tLastPlayInfo.ePlaySpeed;
    emit SignalPlayStateChange();
}

// Restarts the tile when the time sought lies in a different recording. False means that nothing
// was restarted: either no recording was found or the time is within the current one. True does
// not say that the new start succeeded.
bool CPlaybackPlayWnd::SeekPart(uint32_t dwSeekTime)
{
    TNetChnRecItem tItem;
    memset(&tItem, 0, sizeof(tItem));
    IPlaybackToolBar *pToolBar = PBDATAMGR->GetPlaybackToolBar();
    if (pToolBar == nullptr || !pToolBar->GetRecItemInfo(m_nChnId, QDateTime::fromTime_t(dwSeekTime), &tItem)) {
        SCENARA_LOG(2, "PBDATAMGR->GetPlaybackToolBar()->GetRecItemInfo fail, m_nChnId=%d\n", m_nChnId);
        return false;
    }
    // Both URLs are compared as C strings below, so both are terminated first.
    tItem.szRecUrl[sizeof(tItem.szRecUrl) - 1] = '\0';
    m_tCurChnRecItem.szRecUrl[sizeof(m_tCurChnRecItem.szRecUrl) - 1] = '\0';
    SCENARA_LOG(4, "tChnRecItem.szRecUrl=%s, m_tCurChnRecItem.szRecUrl=%s\n",
                UrlForLog(QString::fromUtf8(tItem.szRecUrl)).toUtf8().constData(),
                UrlForLog(QString::fromUtf8(m_tCurChnRecItem.szRecUrl)).toUtf8().constData());
    if (strcmp(tItem.szRecUrl, m_tCurChnRecItem.szRecUrl) == 0) {
        return false;
    }
    StartPlayPart(m_nChnId, QDateTime::fromTime_t(dwSeekTime), false, true);
    return true;
}

void CPlaybackPlayWnd::SetVolume(int nVolume)
{
    if (m_dwDecHandle == 0) {
        return;
    }
    m_nVolume = nVolume;
    // Spreads 0 to 100 over the library's 16-bit range, cutting the fraction: 50 becomes 32767.
    const int nRet = DEC_SetAudioVolume(m_dwDecHandle, static_cast<uint32_t>(nVolume * 655.35));
    if (nRet != 0) {
        ShowErr(nRet, __func__, __LINE__);
    }
}

// Sends the remembered volume again. SetMute leaves m_nVolume alone, so a tile returns at its
// former loudness when it is selected.
void CPlaybackPlayWnd::ResumeVolume()
{
    if (m_dwDecHandle == 0) {
        return;
    }
    const int nRet = DEC_SetAudioVolume(m_dwDecHandle, static_cast<uint32_t>(m_nVolume * 655.35));
    if (nRet != 0) {
        SCENARA_LOG(2, "DEC_SetAudioVolume, m_dwDecHandle=%u, nRet=%d!\n", m_dwDecHandle, nRet);
    }
}

void CPlaybackPlayWnd::SetMute()
{
    if (m_dwDecHandle == 0) {
        return;
    }
    const int nRet = DEC_SetAudioVolume(m_dwDecHandle, 0);
    if (nRet != 0) {
        SCENARA_LOG(2, "DEC_SetAudioVolume, m_dwDecHandle=%u, nRet=%d!\n", m_dwDecHandle, nRet);
    }
}

// Only stores the two times; whether A-B play is on is held separately in bABPlay.
void CPlaybackPlayWnd::SetABTime(const QDateTime &dtA, const QDateTime &dtB)
{
    m_tPlayInfo.dtA = dtA;
    m_tPlayInfo.dtB = dtB;
}

// The three pointers are written without a check, so none may be null.
void CPlaybackPlayWnd::GetABTime(bool *pbABPlay, QDateTime *pdtA, QDateTime *pdtB) const
{
    *pbABPlay = m_tPlayInfo.bABPlay;
    *pdtA = m_tPlayInfo.dtA;
    *pdtB = m_tPlayInfo.dtB;
}

// Has to be called before SegStartPlay, which reads both ends when it requests the stream.
void CPlaybackPlayWnd::SetSegTime(const QDateTime &dtStart, const QDateTime &dtEnd)
{
    m_dtSegStart = dtStart;
    m_dtSegEnd = dtEnd;
}

void CPlaybackPlayWnd::GetSegTime(QDateTime *pdtStart, QDateTime *pdtEnd) const
{
    *pdtStart = m_dtSegStart;
    *pdtEnd = m_dtSegEnd;
}

bool CPlaybackPlayWnd::IsTaskValid() const
{
    // A camera session accepts task id 0 as valid, while other sessions need a positive id.
    return CDataMgr::GetInstance()->IsCameraSession() ? m_nPlayTaskId >= 0 : m_nPlayTaskId > 0;
}

bool CPlaybackPlayWnd::IsClipping() const
{
    // Asks the library instead of keeping a flag, so the answer follows the decoder's actual
    // state. The handle is tested first because a stopped tile has nothing to ask about.
    return m_dwDecHandle != 0 && DEC_IsLocalRecording(m_dwDecHandle) != 0;
}

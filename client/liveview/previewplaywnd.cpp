/*
 * Drives one window of the live view, from stream address through decoder to the sound, recording,
 * talk, zoom and camera control built on the picture. StartPlay turns the bound channel into a
 * decoder handle; most other methods read that handle and do little or nothing while it is 0.
 * Decoder callbacks are passed on as signals, so the widget's state changes in its own thread.
 * m_bPlaying follows later than the handle, once the decoder reports ready. CheckDecTimeOut,
 * called repeatedly, notices silence, stops the stream and arms the reconnect timer. StopPlay
 * undoes everything tied to the handle and must run before the window goes.
 */
#include "previewplaywnd.h"

#include <arpa/inet.h>
#include <stddef.h>
#include <string.h>

#include <chrono>

#include <QDateTime>
#include <QDrag>
#include <QMimeData>
#include <QDir>
#include <QMouseEvent>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QTimer>
#include <QVariant>
#include <QWindow>

#include "clientlog.h"
#include "intellosd.h"
#include "commonfunc.h"
#include "datamgr.h"
#include "dragchninfo.h"
#include "framestyle.h"
#include "iconfont.h"
#include "errcodemgr.h"
#include "localcfg.h"
#include "netsdkadvcfg.h"
#include "netsdkchn.h"
#include "netsdklive.h"
#include "netsdkerrno.h"
#include "netsdklogin.h"
#include "previewplaypane.h"
#include "rtspurl.h"

namespace {

// Caps the audio sources requested: a channel that reports 6 encoders is still asked for ids 1 to
// 4 only.
const int kMaxAudioSrc = 4;
// Silence allowed before CheckDecTimeOut gives the stream up; exactly 10000 ms still passes.
const int kTimeOutMs = 10000;
// Silence after which the widget may paint again, although the decoder is still left running.
const int kStaleMs = 1000;
// Reconnects number one to three wait kQuickReconnectMs, later ones kSlowReconnectMs, until a
// shown picture sets the count back to 0.
const int kQuickReconnects = 3;
const int kQuickReconnectMs = 2000;
const int kSlowReconnectMs = 180000;
const int kChnBackReconnectMs = 50;
const int kRedrawDelayMs = 100;
const int kPtzRight = 0x20;
// PTZ coordinates run over this range when the device has the bDragCusCanvas capability, otherwise
// over kPtzCoarseScale. 254 is chosen to fit a signed byte once centred: 0 to 254 less 127 gives
// -127 to 127.
const int kPtzFineScale = 10000;
const int kPtzCoarseScale = 254;
// In scale units: a dragged area under 4 in either direction is ignored, and one of 4 to 10 is
// raised to kPtzLeastSize.
const int kPtzMinSize = 4;
const int kPtzLeastSize = 11;

// Monotonic, so setting the system clock cannot fake or hide a timeout. The value has no meaning
// as a time of day; only differences count.
int64_t SteadyNowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}


}  // namespace

// Created without a parent. The pane is only borrowed, and it may be null: the uses of it check
// first.
CPreviewPlayWnd::CPreviewPlayWnd(CPreviewPlayPane *pPane) : QLabel(nullptr), m_pPane(pPane), m_pfnNow(SteadyNowMs)
{
    setAttribute(Qt::WA_StyledBackground);
    // the decoder draws into this window's own X window
    setAttribute(Qt::WA_NativeWindow);
    setProperty("form", "previewplaywnd");
    setAcceptDrops(true);
    // Qt needs these registrations to carry the structures through a queued signal; without them
    // such a call is dropped at run time.
    qRegisterMetaType<TDecCallBackInfo>("TDecCallBackInfo");
    qRegisterMetaType<TDecIntellRuleInfo>("TDecIntellRuleInfo");

    m_pReconnectTimer = new QTimer(this);
    // Both places that start the timer pass an interval of their own, which replaces this one. The
    // timer repeats, so its slot has to stop it.
    m_pReconnectTimer->setInterval(1000);
    connect(m_pReconnectTimer, &QTimer::timeout, this, &CPreviewPlayWnd::OnTimerReconnectTimeOut);
    // The window is connected to itself on purpose: emitted from a decoder thread, the signal is
    // queued and the slot runs in the widget's thread.
    connect(this, &CPreviewPlayWnd::SignalDecCallBackInfo, this, &CPreviewPlayWnd::OnDecCallBackInfo);
    connect(this, &CPreviewPlayWnd::SignalRepaintOsd, this, &CPreviewPlayWnd::OnDecIntellRuleInfoCallBack);
    connect(CDataMgr::GetInstance(), &CDataMgr::SignalChnListChange, this, &CPreviewPlayWnd::OnChnListChange);
}

// The decoder holds this object as its callback pointer, so a running play has to be stopped
// before the object goes. Unlike Unbind, this also looks at the handle and does not ask for a
// repaint.
CPreviewPlayWnd::~CPreviewPlayWnd()
{
    if (m_nChnId > 0 || m_dwDecHandle.load() != 0) {
        StopPlay(false);
        m_nVolume = 50;
        m_nChnId = 0;
        m_nBitstreamId = 0;
        m_ePlayErrInfo = PLAYERRINFO_NONE;
    }
}

// The object name counts from one: grid index 0 becomes PlayWnd1.
void CPreviewPlayWnd::SetGridId(int nGridId)
{
    m_nGridId = nGridId;
    setObjectName(QString("PlayWnd%1").arg(nGridId + 1));
}

// Only records the binding; StartPlay acts on it. The comparison has to come before the fields are
// overwritten. Channel 3 going from stream 0 to stream 1 clears m_bSameBind, which makes StartPlay
// replace the running decoder instead of keeping it.
bool CPreviewPlayWnd::SetBindInfo(int nChnId, int nBitstreamId)
{
    m_bSameBind = nChnId == m_nChnId && nBitstreamId == m_nBitstreamId;
    m_nChnId = nChnId;
    m_nBitstreamId = nBitstreamId;
    return true;
}

// Returns true even when nothing was bound. A reconnect timer still running is left alone: its
// slot finds no channel and does nothing, unless another one has been bound by then.
bool CPreviewPlayWnd::Unbind()
{
    if (m_nChnId > 0) {
        StopPlay(false);
        m_nVolume = 50;
        m_nChnId = 0;
        m_nBitstreamId = 0;
        m_ePlayErrInfo = PLAYERRINFO_NONE;
        update();
    }
    return true;
}

// A channel without a stream still counts as validly bound, because it can come back by itself;
// only a failed start makes the binding invalid.
bool CPreviewPlayWnd::IsBindValid() const
{
    return m_nChnId > 0 && m_ePlayErrInfo != PLAYERRINFO_STARTPLAY_ERR;
}

// An empty function brings the steady clock back, so Now can call m_pfnNow without a check.
void CPreviewPlayWnd::SetClock(TClock pfnNow)
{
    m_pfnNow = pfnNow ? pfnNow : TClock(SteadyNowMs);
}

int64_t CPreviewPlayWnd::Now() const
{
    return m_pfnNow();
}

// Common exit for failed starts. The stored state makes paintEvent show the error text,
// IsBindValid return false and, with a code other than 0, CheckDecTimeOut leave the window alone.
// It returns false so that StartPlay can return its result directly.
bool CPreviewPlayWnd::StartFail(int nErrCode)
{
    m_nErrCode = nErrCode;
    m_ePlayErrInfo = PLAYERRINFO_STARTPLAY_ERR;
    update();
    return false;
}

// Both targets must have room for 65 bytes. When the hosts differ they are left untouched, which
// means empty here, since the callers zero their structure first.
void CPreviewPlayWnd::PutCredentials(char *szUser, char *szPassword, const QString &strUrl,
                                     const QString &strLoginHost)
{
    // the login's secret goes to the recorder it belongs to and nowhere else
    if (!UrlHostIs(strUrl, strLoginHost)) {
        SCENARA_LOG(2, "m_nChnId=%d, the address names another host than the login's, no credentials sent\n",
                    m_nChnId);
        return;
    }
    TNetLoginInfo tLogin;
    memset(&tLogin, 0, sizeof(tLogin));
    CDataMgr::GetInstance()->GetLoginInfo(&tLogin);
    // The fields are fixed-size arrays; the forced terminator keeps the copies below from reading
    // past them.
    tLogin.szUserName[sizeof(tLogin.szUserName) - 1] = '\0';
    tLogin.szPassword[sizeof(tLogin.szPassword) - 1] = '\0';
    StrCopyN(szUser, 65, tLogin.szUserName);
    StrCopyN(szPassword, 65, tLogin.szPassword);
    // Wipes this copy of the password; StartPlay wipes the one handed to the decoder after its
    // start call.
    memset(tLogin.szPassword, 0, sizeof(tLogin.szPassword));
}

// True means that nothing had to be done or that the decoder accepted the stream, not that a
// picture is there: m_bPlaying is set only when DEC_EVENT_READY arrives. An unbound window returns
// true, a hidden window or an offline channel false without an error code.
bool CPreviewPlayWnd::StartPlay()
{
    SCENARA_LOG(2, "m_nChnId=%d, m_bPlaying=%d, m_bSameBind=%d\n", m_nChnId, m_bPlaying, m_bSameBind);
    m_nErrCode = 0;
    if (m_nChnId == 0) {
        return true;
    }
    // An open handle with an unchanged binding is kept, so repeated calls do not interrupt the
    // picture. After a changed binding the old stream goes first, and its reconnect count with it.
    if (m_dwDecHandle.load() != 0) {
        if (m_bSameBind) {
            return true;
        }
        StopPlay(false);
    }
    if (!isVisible()) {
        SCENARA_LOG(2, "m_nChnId=%d, PlayWnd not Visible\n", m_nChnId);
        return false;
    }
    CDataMgr *pMgr = CDataMgr::GetInstance();
    TNetNvrChnInfo tChn;
    // Zeroed first, so that a channel for which nothing is filled in reads as offline.
    memset(&tChn, 0, sizeof(tChn));
    pMgr->GetChnInfo(m_nChnId, &tChn);
    if (tChn.bOnline == 0) {
        // Set as a missing stream, not as a failed start, so the timeout check goes on looking at
        // the window and OnChnListChange can start it once the channel is online.
        m_ePlayErrInfo = PLAYERRINFO_NOSTREAM_ERR;
        update();
        SCENARA_LOG(2, "m_nChnId=%d not online\n", m_nChnId);
        return false;
    }

    m_bPlaying = false;
    // Gives the new stream the full 10 seconds for its first picture; a time left from an earlier
    // play would let the next check stop it at once.
    m_tLastDataTime = Now();
    CLocalCfgDataMgr *pCfg = CLocalCfgDataMgr::GetInstance();
    QString strProType;
    QString strPerformance;
    pCfg->GetValue(LOCALCFG_PLAYPARM_PROTYPE, strProType);
    pCfg->GetValue(LOCALCFG_PLAYPARM_PERFORMANCE, strPerformance);
    int nDecodeMode = 0;
    int nStartDelay = 0;
    // Setting "2" gives decode mode 4 with a start delay of 200, "3" gives mode 2 without delay,
    // and any other value leaves both at 0.
    if (strPerformance == "2") {
        nDecodeMode = 4;
        nStartDelay = 200;
    } else if (strPerformance == "3") {
        nDecodeMode = 2;
    }

    // Without the listening right the count becomes 0: no audio source is requested, and SetVolume
    // and SetMute later refuse to touch the sound.
    m_nAudioNum = qMin<int>(tChn.wAudEncNum, kMaxAudioSrc);
    if (m_nAudioNum > 0 && !pMgr->UserChnPermCheck(m_nChnId, 2)) {
        m_nAudioNum = 0;
        SCENARA_LOG(2, "user not CHNPERMTYPE_LT Perm, m_nChnId=%d\n", m_nChnId);
    }

    // Only the exact text "tcp" selects TCP; an empty or other setting takes the UDP branch.
    const bool bTcp = strProType == "tcp";
    TNetRtspRealStreamParam tParam;
    memset(&tParam, 0, sizeof(tParam));
    tParam.nChnId = m_nChnId;
    tParam.eTransType = bTcp ? 3 : 1;
    tParam.nVideoEncNum = 1;
    tParam.anVideoEncId[0] = m_nBitstreamId;
    tParam.nAudioSrcNum = m_nAudioNum;
    for (int i = 0; i < m_nAudioNum; i++) {
        // Source ids count from one, so two sources are requested as 1 and 2.
        tParam.anAudioSrcId[i] = i + 1;
    }
    TNetRtspRealStreamUrl tUrl;
    memset(&tUrl, 0, sizeof(tUrl));
    const int nUrlRet = NET_GetRtspRealStreamUrl(pMgr->GetLoginHandle(), tParam, &tUrl);
    if (nUrlRet != 0) {
        SCENARA_LOG(2, "NET_GetRtspRealStreamUrl, errcode=%d\n", nUrlRet);
        return StartFail(nUrlRet);
    }
    tUrl.szRtspUrl[sizeof(tUrl.szRtspUrl) - 1] = '\0';

    TNetLoginInfo tLogin;
    memset(&tLogin, 0, sizeof(tLogin));
    pMgr->GetLoginInfo(&tLogin);
    // Only the address and the port are needed here, so the password is wiped at once;
    // PutCredentials fetches its own copy.
    memset(tLogin.szPassword, 0, sizeof(tLogin.szPassword));
    const QString strHost = LoginHostText(tLogin);
    if (strHost.isEmpty()) {
        SCENARA_LOG(2, "inet_ntop_ex AF_INET6 fail!");
        return false;
    }
    // the recorder may name an address the client cannot reach; the one it
    // logged in at is known to work
    QString strUrl = ReplaceUrlHost(QString::fromUtf8(tUrl.szRtspUrl), strHost);
    QString strOverride;
    // This setting replaces the whole address, host included. It is applied before PutCredentials
    // compares hosts, so an address on another host gets no credentials.
    if (pCfg->GetGroupValue("PlayParm", "rtspurl", strOverride) && !strOverride.isEmpty()) {
        strUrl = strOverride;
        SCENARA_LOG(3, "the PlayParm/rtspurl setting is in force\n");
    }
    SCENARA_LOG(2, "strUrl=%s\n", UrlForLog(strUrl).toUtf8().constData());
    const QByteArray baUrl = strUrl.toUtf8();

    // Called for its effect: it makes Qt create the native window, so that windowHandle below has
    // something to return.
    winId();
    // a window that changed its top level has a new X window, which
    // QWidget::winId() does not always name yet
    const WId wid = windowHandle() != nullptr ? windowHandle()->winId() : winId();
    // The decoder takes the window as 32 bits; a longer id would be cut down and could name a
    // different window.
    if (wid > 0xffffffffu) {
        SCENARA_LOG(2, "m_nChnId=%d, window id %llu does not fit\n", m_nChnId, static_cast<unsigned long long>(wid));
        return StartFail(DEC_ERR_NO_WINDOW);
    }
    uint32_t dwHandle = 0;
    if (bTcp) {
        TDecRtspTcpPlayParam tPlay;
        memset(&tPlay, 0, sizeof(tPlay));
        tPlay.nChnId = m_nChnId;
        tPlay.nAudioNum = m_nAudioNum;
        PutCredentials(tPlay.szUserName, tPlay.szPassword, strUrl, strHost);
        StrCopyN(tPlay.szUrl, sizeof(tPlay.szUrl), baUrl.constData());
        tPlay.dwWnd = static_cast<uint32_t>(wid);
        tPlay.nVideoNum = 1;
        tPlay.nDecodeMode = nDecodeMode;
        tPlay.nDecodeThreads = 0;
        tPlay.nTransport = 2;
        tPlay.nStartDelay = nStartDelay;
        // The decoder gets this object as a plain pointer and hands it back to DecCallBack, which
        // is why the play must end before the window is deleted.
        tPlay.pfCallBack = &CPreviewPlayWnd::DecCallBack;
        tPlay.pUser = this;
        tPlay.bLive = 1;
        const int nRet = DEC_StartPlayRtspTcp(tPlay, &dwHandle);
        // Wiped before the result is looked at, so the failing path does not leave the password
        // behind either.
        memset(tPlay.szPassword, 0, sizeof(tPlay.szPassword));
        if (nRet != 0) {
            SCENARA_LOG(2, "DEC_StartPlayRtspTcp, errcode=%d\n", nRet);
            return StartFail(nRet);
        }
    } else {
        uint16_t wVideoPort = 0;
        uint16_t wAudioPort = 0;
        uint32_t dwLocalIp = 0;
        // The login keeps address and port in network byte order; this call gets them in host
        // order, while dwRemoteIp below takes the address as stored.
        pMgr->GetVideoPlayPort(&wVideoPort, &wAudioPort, &dwLocalIp, ntohl(tLogin.dwIPv4), ntohs(tLogin.wPort), 1);
        SCENARA_LOG(3, "GetVideoPlayPort, wVideoPort=%d, wAudioPort=%d, dwLocalIp=%u\n", wVideoPort, wAudioPort,
                    dwLocalIp);
        TDecRtspUdpPlayParam tPlay;
        memset(&tPlay, 0, sizeof(tPlay));
        tPlay.nChnId = m_nChnId;
        tPlay.nAudioNum = m_nAudioNum;
        PutCredentials(tPlay.szUserName, tPlay.szPassword, strUrl, strHost);
        StrCopyN(tPlay.szUrl, sizeof(tPlay.szUrl) - 1, baUrl.constData());
        tPlay.dwLocalIp = dwLocalIp;
        tPlay.wVideoRtpPort = wVideoPort;
        // Each control port is the data port plus one. With wAudioPort 20002 the first source uses
        // 20002 and 20003, and a second one 20004 and 20005.
        tPlay.wVideoRtcpPort = static_cast<uint16_t>(wVideoPort + 1);
        tPlay.wAudioRtpPort = wAudioPort;
        tPlay.wAudioRtcpPort = static_cast<uint16_t>(wAudioPort + 1);
        if (m_nAudioNum > 1) {
            tPlay.wAudio2RtpPort = static_cast<uint16_t>(wAudioPort + 2);
            tPlay.wAudio2RtcpPort = static_cast<uint16_t>(wAudioPort + 3);
        }
        tPlay.dwRemoteIp = tLogin.dwIPv4;
        tPlay.dwWnd = static_cast<uint32_t>(wid);
        tPlay.nVideoNum = 1;
        tPlay.nDecodeMode = nDecodeMode;
        tPlay.nDecodeThreads = 0;
        tPlay.nTransport = 1;
        tPlay.nStartDelay = nStartDelay;
        tPlay.pfCallBack = &CPreviewPlayWnd::DecCallBack;
        tPlay.pUser = this;
        tPlay.bLive = 1;
        const int nRet = DEC_StartPlayRtspUdp(tPlay, &dwHandle);
        memset(tPlay.szPassword, 0, sizeof(tPlay.szPassword));
        if (nRet != 0) {
            SCENARA_LOG(2, "DEC_StartPlayRtspUdp, errcode=%d\n", nRet);
            return StartFail(nRet);
        }
    }
    // From here on DecCallBack passes events on, and the methods that need a decoder find one.
    m_dwDecHandle = dwHandle;

    if (pCfg->IsShowIntellRule()) {
        // A failure is only logged: the picture plays on without the rule drawings.
        const int nRet = DEC_SetIntellRuleInfoCallBack(dwHandle, &CPreviewPlayWnd::DecIntellRuleInfoCallBack, this);
        if (nRet != 0) {
            SCENARA_LOG(2, "DEC_SetIntellRuleInfoCallBack, nRet=%d\n", nRet);
        }
    }
    // The decoder now matches the binding, so another StartPlay returns early until SetBindInfo
    // records a different one.
    m_bSameBind = true;
    m_ePlayErrInfo = PLAYERRINFO_NONE;
    update();
    return true;
}

// Static entry point for the decoder; pUser leads back to the window. It only filters and emits,
// leaving the state changes to OnDecCallBackInfo in the widget's thread.
void CPreviewPlayWnd::DecCallBack(TDecCallBackInfo tInfo)
{
    auto *pWnd = static_cast<CPreviewPlayWnd *>(tInfo.pUser);
    if (pWnd != nullptr && pWnd->m_dwDecHandle.load() != 0) {
        emit pWnd->SignalDecCallBackInfo(tInfo);
    }
}

// An event may have waited in the queue while the stream was replaced, so the handle is compared
// again: with handle 8 now open, a late event of handle 7 is dropped.
void CPreviewPlayWnd::OnDecCallBackInfo(TDecCallBackInfo tCallBackInfo)
{
    const uint32_t dwHandle = m_dwDecHandle.load();
    if (dwHandle == 0 || tCallBackInfo.dwHandle != dwHandle) {
        return;
    }
    switch (tCallBackInfo.nEvent) {
    // m_bPlaying has to be set before StartPlayAudio, because SetVolume, which that calls, refuses
    // while it is false. The forced key frame gives the decoder a point to start from without
    // waiting for the next regular one.
    case DEC_EVENT_READY: {
        m_bPlaying = true;
        DEC_VerticalSyncEnable(dwHandle, 1);
        CDataMgr *pMgr = CDataMgr::GetInstance();
        NET_RealStreamForceKeyFrame(pMgr->GetLoginHandle(), m_nChnId, m_nBitstreamId);
        if (pMgr->m_pPreviewPlayPane != nullptr && pMgr->m_pPreviewPlayPane->GetSelIndex() == m_nGridId) {
            StartPlayAudio();
        }
        emit SignalPlayStateChange();
        break;
    }
    case DEC_EVENT_SHOWN:
        // A picture on screen proves the connection, so the next loss starts again with the short
        // waits. The silence is measured from this moment.
        m_dwReconnectCount = 0;
        m_tLastDataTime = Now();
        // the decoder owns the picture; a Qt paint would only flicker over it
        setUpdatesEnabled(false);
        break;
    default:
        break;
    }
}

// The binding and the error state stay, so the same channel can be started again. Without an open
// handle only the flags are reset. CheckDecTimeOut passes true to keep the reconnect count, or its
// waits would not grow.
bool CPreviewPlayWnd::StopPlay(bool bKeepReconnectCount)
{
    const uint32_t dwHandle = m_dwDecHandle.load();
    if (dwHandle != 0) {
        // These steps come before the handle is cleared: StopPlayAudio, StopLocalRec and
        // SetDigitalZoom read m_dwDecHandle and would otherwise leave sound, recording and zoom as
        // they are.
        StopPlayAudio();
        StopCall();
        StopLocalRec();
        SetDigitalZoom(true);
        m_bDigitalZoom = false;
        setCursor(Qt::ArrowCursor);
        emit SignalPlayStateChange();
        m_bPtz = false;
        setCursor(Qt::ArrowCursor);
        emit SignalPlayStateChange();
        // cleared before the stop, so that events still on their way are dropped
        m_dwDecHandle = 0;
        SCENARA_LOG(4, "DEC_StopPlay start m_dwDecHandle=%u\n", dwHandle);
        const int nRet = DEC_StopPlay(dwHandle);
        SCENARA_LOG(4, "DEC_StopPlay end nRet=%d, m_dwDecHandle=%u\n", nRet, dwHandle);
    }
    m_bPause = false;
    m_bPlaying = false;
    m_nAudioNum = 0;
    if (!bKeepReconnectCount) {
        m_dwReconnectCount = 0;
    }
    m_rcZoom = QRect();
    // Painting was switched off when the first picture was shown; unless it is switched on again,
    // update has no effect and the error text stays invisible.
    setUpdatesEnabled(true);
    update();
    emit SignalPlayStateChange();
    {
        // The rules are shared with the decoder's callback, hence the lock. Clearing them keeps
        // the old stream's rules from being drawn over the next one.
        std::lock_guard<std::mutex> lock(m_mtxIntellRule);
        memset(&m_tIntellRuleInfo, 0, sizeof(m_tIntellRuleInfo));
    }
    return true;
}

// Measures the time since the last start, shown picture or paused check. A stream silent for 1.5 s
// merely gets painting back; after 10 s it is stopped and, if the channel is online, a reconnect
// is scheduled.
void CPreviewPlayWnd::CheckDecTimeOut()
{
    if (!isVisible() || m_nChnId <= 0) {
        return;
    }
    // After a timeout the elapsed time stays above the limit, so without this return each check
    // would restart the timer, push the reconnect further away and raise the count.
    if (m_pReconnectTimer->isActive()) {
        SCENARA_LOG(5, "Reconnect ing...,m_dwDecHandle=%u,m_nGridId=%d,m_nChnId=%d\n", m_dwDecHandle.load(),
                    m_nGridId, m_nChnId);
        return;
    }
    // A start refused with an error code is not retried from here; it takes a new StartPlay, which
    // clears the code.
    if (m_ePlayErrInfo == PLAYERRINFO_STARTPLAY_ERR && m_nErrCode != 0) {
        SCENARA_LOG(5, "PLAYERRINFO_STARTPLAY_ERR,m_nErrCode=%d,m_nChnId=%d\n", m_nErrCode, m_nChnId);
        return;
    }
    if (m_bPause) {
        // A paused stream shows nothing new, so its time is moved along; after Resume it has the
        // full limit again.
        m_tLastDataTime = Now();
        SCENARA_LOG(5, "%d is pause\n", m_nChnId);
        return;
    }
    const int64_t nElapsed = Now() - m_tLastDataTime;
    if (nElapsed > kStaleMs) {
        SCENARA_LOG(2, "m_nChnId=%d, nElapsed=%lld\n", m_nChnId, static_cast<long long>(nElapsed));
        setUpdatesEnabled(true);
        update();
    }
    // A negative value, possible when SetClock supplies a clock that goes back, counts as a
    // timeout, so the window does not wait for the clock to catch up.
    if (nElapsed >= 0 && nElapsed <= kTimeOutMs) {
        return;
    }
    SCENARA_LOG(4, "outtime, m_nChnId=%d, nElapsed=%lld\n", m_nChnId, static_cast<long long>(nElapsed));
    // The error state is set after StopPlay, which repaints but does not touch it.
    StopPlay(true);
    m_ePlayErrInfo = PLAYERRINFO_NOSTREAM_ERR;
    update();
    TNetNvrChnInfo tChn;
    memset(&tChn, 0, sizeof(tChn));
    CDataMgr::GetInstance()->GetChnInfo(m_nChnId, &tChn);
    // No timer for an offline channel. OnChnListChange can start it when it returns, and the next
    // check comes back here as well, since the elapsed time is still over the limit.
    if (tChn.bOnline == 0) {
        return;
    }
    // The wait is chosen before the count goes up: counts 0, 1 and 2 give 2 s, 3 and above 180 s.
    // The attempt itself is made by OnTimerReconnectTimeOut.
    m_pReconnectTimer->start(m_dwReconnectCount < kQuickReconnects ? kQuickReconnectMs : kSlowReconnectMs);
    m_dwReconnectCount++;
    SCENARA_LOG(4, "m_dwDecHandle=%u, m_nGridId=%d, m_nChnId=%d\n", m_dwDecHandle.load(), m_nGridId, m_nChnId);
    SCENARA_LOG(4, "m_nChnId=%d, m_dwReconnectCount=%u\n", m_nChnId, m_dwReconnectCount);
}

// Stopped first because the timer repeats. Binding, play state and visibility are checked again,
// as they may have changed during a wait of up to three minutes.
void CPreviewPlayWnd::OnTimerReconnectTimeOut()
{
    m_pReconnectTimer->stop();
    if (m_nChnId >= 1 && !m_bPlaying && isVisible()) {
        StartPlay();
    }
}

void CPreviewPlayWnd::OnChnListChange(QString strChnId)
{
    if (m_nChnId < 1 || m_bPlaying || !isVisible()) {
        return;
    }
    // The list is split at the commas and compared entry by entry, so channel 1 is not found in
    // "3,11".
    if (!strChnId.split(",").contains(QString::number(m_nChnId))) {
        return;
    }
    TNetNvrChnInfo tChn;
    memset(&tChn, 0, sizeof(tChn));
    CDataMgr::GetInstance()->GetChnInfo(m_nChnId, &tChn);
    if (tChn.bOnline != 0) {
        // Starting a running timer again replaces its interval, so a pending wait of 180 s shrinks
        // to 50 ms.
        m_pReconnectTimer->start(kChnBackReconnectMs);
    }
}

// Draws text only in an error state, on top of what QLabel paints. While painting is switched off
// for a running picture, Qt does not call it.
void CPreviewPlayWnd::paintEvent(QPaintEvent *pEvent)
{
    QLabel::paintEvent(pEvent);
    if (m_ePlayErrInfo == PLAYERRINFO_NONE) {
        return;
    }
    QString strText;
    if (m_ePlayErrInfo == PLAYERRINFO_NOSTREAM_ERR) {
        strText = tr("设备可能已断开,或因资源限制已停止发送码流");
    } else {
        strText = QString::fromUtf8(CErrCodeMgr::ErrCodeToString(m_nErrCode, "CPreviewPlayWnd::paintEvent", __LINE__));
    }
    QPainter tPainter(this);
    QFont tFont("Microsoft YaHei");
    tFont.setPointSize(10);
    tFont.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    tPainter.setFont(tFont);
    tPainter.setPen(QColor("#3D77DA"));
    tPainter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, strText);
}

void CPreviewPlayWnd::resizeEvent(QResizeEvent *pEvent)
{
    QLabel::resizeEvent(pEvent);
    if (m_bPlaying) {
        // The overlay image has the window's size, so a new size needs a new image; it is drawn at
        // once and again after the delay.
        DrawOsd();
    }
    QTimer::singleShot(kRedrawDelayMs, this, &CPreviewPlayWnd::OnRedrawLastFrame);
    // With this as the context object, Qt drops the delayed call if the window is deleted in the
    // meantime.
    QTimer::singleShot(kRedrawDelayMs, this, [this]() { emit SignalRepaintOsd(); });
}

void CPreviewPlayWnd::showEvent(QShowEvent *pEvent)
{
    QLabel::showEvent(pEvent);
    QTimer::singleShot(kRedrawDelayMs, this, &CPreviewPlayWnd::OnRedrawLastFrame);
}

// Only a paused picture needs this: a running one is replaced by the next frame anyway.
void CPreviewPlayWnd::OnRedrawLastFrame()
{
    const uint32_t dwHandle = m_dwDecHandle.load();
    if (m_bPlaying && m_bPause && dwHandle != 0) {
        DEC_RedrawLastFrame(dwHandle);
    }
}

void CPreviewPlayWnd::OnDecIntellRuleInfoCallBack()
{
    DrawOsd();
}

// 0 is a valid call id; -1 stands for no call.
bool CPreviewPlayWnd::IsCalling() const
{
    return m_nCallId > -1;
}

// Asks the decoder instead of keeping a flag, so the answer follows the decoder's own state.
bool CPreviewPlayWnd::IsLocalRecording() const
{
    const uint32_t dwHandle = m_dwDecHandle.load();
    return m_bPlaying && dwHandle != 0 && DEC_IsLocalRecording(dwHandle) != 0;
}

bool CPreviewPlayWnd::GetDecStatisticsEx(void *pStat)
{
    const uint32_t dwHandle = m_dwDecHandle.load();
    if (!m_bPlaying || dwHandle == 0 || pStat == nullptr) {
        return false;
    }
    return DEC_GetDecStatisticsEx(dwHandle, m_eAudioType, pStat) == 0;
}

// m_bPause is set even while nothing plays, and it keeps CheckDecTimeOut from counting silence.
// The decoder's result is only logged.
bool CPreviewPlayWnd::Pause()
{
    const uint32_t dwHandle = m_dwDecHandle.load();
    if (m_bPlaying && dwHandle != 0) {
        const int nRet = DEC_PausePlay(dwHandle);
        if (nRet != 0) {
            SCENARA_LOG(2, "DEC_PausePlay nRet=%d, m_dwDecHandle=%u\n", nRet, dwHandle);
        }
        DEC_RedrawLastFrame(dwHandle);
    }
    m_bPause = true;
    emit SignalPlayStateChange();
    return true;
}

bool CPreviewPlayWnd::Resume()
{
    const uint32_t dwHandle = m_dwDecHandle.load();
    if (m_bPlaying && dwHandle != 0) {
        // what arrived while paused is stale: decode again from a key frame
        DEC_ResetDecBuffer(dwHandle, 3);
        DEC_ResetDecBuffer(dwHandle, 1);
        const int nRet = DEC_ResumePlay(dwHandle);
        if (nRet != 0) {
            SCENARA_LOG(2, "DEC_ResumePlay nRet=%d, m_dwDecHandle=%u\n", nRet, dwHandle);
        }
    }
    // From here on CheckDecTimeOut counts silence again.
    m_bPause = false;
    emit SignalPlayStateChange();
    return true;
}

// Does nothing when sound is already on, so switching the source needs SetAudioListen.
bool CPreviewPlayWnd::StartPlayAudio()
{
    const uint32_t dwHandle = m_dwDecHandle.load();
    if (dwHandle == 0) {
        return false;
    }
    if (m_bAudioPlay) {
        return true;
    }
    const int nRet = DEC_PlayAudio(dwHandle, m_eAudioType);
    SCENARA_LOG(4, "DEC_PlayAudio nRet=%d, m_eAudioType=%d\n", nRet, m_eAudioType);
    // Has to be set before SetVolume, which calls StartPlayAudio while the flag is false; the
    // other way round the two would call each other without end.
    m_bAudioPlay = true;
    SetVolume(m_nVolume);
    return nRet == 0;
}

bool CPreviewPlayWnd::StopPlayAudio()
{
    const uint32_t dwHandle = m_dwDecHandle.load();
    if (dwHandle == 0 || !m_bAudioPlay) {
        return true;
    }
    // Type 1 is passed to silence the decoder. m_eAudioType keeps the chosen source, so the next
    // StartPlayAudio takes it up again.
    const int nRet = DEC_PlayAudio(dwHandle, 1);
    SCENARA_LOG(4, "DEC_PlayAudio nRet=%d, m_dwDecHandle=%u, m_eAudioType=%d\n", nRet, dwHandle, m_eAudioType);
    m_bAudioPlay = false;
    return nRet == 0;
}

// Goes to the decoder even when sound is already on, which is how the source is changed during
// play. Without a handle the choice is not stored.
bool CPreviewPlayWnd::SetAudioListen(int eAudioType)
{
    const uint32_t dwHandle = m_dwDecHandle.load();
    if (dwHandle == 0) {
        return false;
    }
    m_eAudioType = eAudioType;
    const int nRet = DEC_PlayAudio(dwHandle, eAudioType);
    SCENARA_LOG(4, "DEC_PlayAudio nRet=%d, m_eAudioType=%d\n", nRet, m_eAudioType);
    m_bAudioPlay = true;
    SetVolume(m_nVolume);
    return nRet == 0;
}

// Needs a playing stream with at least one audio source; otherwise it returns false and the new
// volume is not remembered. The range of nVolume is not checked here.
bool CPreviewPlayWnd::SetVolume(int nVolume)
{
    const uint32_t dwHandle = m_dwDecHandle.load();
    if (!m_bPlaying || dwHandle == 0 || m_nAudioNum <= 0) {
        return false;
    }
    // Starting the sound applies the remembered volume first; the new one follows below.
    if (!m_bAudioPlay) {
        StartPlayAudio();
    }
    // Stretches 0 to 100 over the decoder's 16-bit range: 50 * 655.35 is 32767.5 and is sent as
    // 32767.
    const int nRet = DEC_SetAudioVolume(dwHandle, static_cast<uint32_t>(static_cast<int>(nVolume * 655.35)));
    SCENARA_LOG(4, "DEC_SetAudioVolume nRet=%d, m_dwDecHandle=%u, nVolume=%d\n", nRet, dwHandle, nVolume);
    m_nVolume = nVolume;
    emit SignalPlayStateChange();
    return true;
}

// Leaves m_nVolume alone, so unmuting returns to the volume set before. A window that plays
// nothing reports success, a stream without audio false.
bool CPreviewPlayWnd::SetMute(bool bMute)
{
    const uint32_t dwHandle = m_dwDecHandle.load();
    if (!m_bPlaying || dwHandle == 0) {
        return true;
    }
    if (m_nAudioNum <= 0) {
        return false;
    }
    // At volume 0 the window is silent either way, so there is nothing to send.
    if (m_nVolume == 0) {
        return true;
    }
    if (!m_bAudioPlay) {
        StartPlayAudio();
    }
    const uint32_t dwVol = bMute ? 0 : static_cast<uint32_t>(static_cast<int>(m_nVolume * 655.35));
    DEC_SetAudioVolume(dwHandle, 0);
    const int nRet = DEC_SetAudioVolume(dwHandle, dwVol);
    SCENARA_LOG(4, "DEC_SetAudioVolume nRet=%d, m_dwDecHandle=%u, dwVol=%u, m_nGridId=%d\n", nRet, dwHandle, dwVol,
                m_nGridId);
    return true;
}

QString CPreviewPlayWnd::FileNameOfAlias(const QString &strAlias)
{
    // The leading :: selects the free function; without it the method would call itself.
    return ::FileNameOfAlias(strAlias);
}

// Builds the full path for a snapshot or recording and creates the folder if needed. Channel 3
// with the file name "Door" gives D3_Door_ followed by the time down to the millisecond, which
// keeps files taken shortly after each other apart. An empty result means the folder is unusable,
// and both callers then give up.
QString CPreviewPlayWnd::LocalFilePath(int eFolderKey, const char *pszExt) const
{
    QString strFolder;
    CLocalCfgDataMgr::GetInstance()->GetValue(static_cast<ELocalCfgKey>(eFolderKey), strFolder);
    strFolder = CLocalCfgDataMgr::ToNativePath(strFolder);
    if (strFolder.isEmpty() || !QDir().mkpath(strFolder)) {
        SCENARA_LOG(2, "m_nChnId=%d, the folder %s cannot be made\n", m_nChnId, strFolder.toUtf8().constData());
        return QString();
    }
    TNetNvrChnInfo tChn;
    memset(&tChn, 0, sizeof(tChn));
    CDataMgr::GetInstance()->GetChnInfo(m_nChnId, &tChn);
    tChn.szChnAlias[sizeof(tChn.szChnAlias) - 1] = '\0';
    const QString strName = FileNameOfAlias(QString::fromUtf8(tChn.szChnAlias));
    return QString("%1/D%2_%3_%4.%5")
        .arg(strFolder)
        .arg(m_nChnId)
        .arg(strName)
        .arg(QDateTime::currentDateTime().toString("yyyyMMddhhmmsszzz"))
        .arg(pszExt);
}

bool CPreviewPlayWnd::SnapPic()
{
    const uint32_t dwHandle = m_dwDecHandle.load();
    if (!m_bPlaying || dwHandle == 0) {
        return false;
    }
    const QString strPath = LocalFilePath(LOCALCFG_SNAP_LOCALPICPATH, "jpg");
    if (strPath.isEmpty()) {
        return false;
    }
    // Held in a local variable so that the pointer given to the decoder stays valid during the
    // call.
    const QByteArray baPath = strPath.toUtf8();
    const int nRet = DEC_LocalSnapshot(dwHandle, baPath.constData());
    SCENARA_LOG(4, "DEC_LocalSnapshot, nRet=%d strPicFullPath=%s\n", nRet, baPath.constData());
    return nRet == 0;
}

bool CPreviewPlayWnd::StartLocalRec()
{
    const uint32_t dwHandle = m_dwDecHandle.load();
    if (!m_bPlaying || dwHandle == 0) {
        return false;
    }
    const QString strPath = LocalFilePath(LOCALCFG_RECORD_LOCALRECPATH, "mp4");
    if (strPath.isEmpty()) {
        return false;
    }
    // A recording still running is closed before the new file is begun, so starting twice yields
    // two files.
    if (DEC_IsLocalRecording(dwHandle) != 0) {
        DEC_StopLocalRecord(dwHandle);
    }
    QString strSize;
    CLocalCfgDataMgr::GetInstance()->GetValue(LOCALCFG_RECORD_RECSIZE, strSize);
    const QByteArray baPath = strPath.toUtf8();
    // The setting is multiplied by 1024, "512" becoming 524288; text that is not a number becomes
    // 0.
    const int nRet = DEC_StartLocalRecord(dwHandle, baPath.constData(), strSize.toInt() * 1024);
    SCENARA_LOG(4, "DEC_StartLocalRecord, nRet=%d strRecFullPath=%s\n", nRet, baPath.constData());
    emit SignalPlayStateChange();
    // Redraws at once so that the recording mark appears; DrawOsd asks the decoder whether it is
    // recording.
    DrawOsd();
    return nRet == 0;
}

// Returns true when nothing was being recorded. The redraw takes the recording mark away.
bool CPreviewPlayWnd::StopLocalRec()
{
    const uint32_t dwHandle = m_dwDecHandle.load();
    int nRet = 0;
    if (dwHandle != 0 && DEC_IsLocalRecording(dwHandle) != 0) {
        nRet = DEC_StopLocalRecord(dwHandle);
        SCENARA_LOG(4, "DEC_StopLocalRecord, nRet=%d\n", nRet);
    }
    emit SignalPlayStateChange();
    DrawOsd();
    return nRet == 0;
}

// Announces the state after a failed step and hands the code through, so StartCall can return it
// in one line.
int CPreviewPlayWnd::CallFail(int nRet)
{
    emit SignalPlayStateChange();
    return nRet;
}

// Opens the call on the recorder first and then sends the microphone to the ports the recorder
// answered with. It needs the login but no decoder handle. Returns 0 or the error code of the
// failing step; once the recorder has accepted the call, later failures end it through StopCall.
int CPreviewPlayWnd::StartCall()
{
    StopCall();
    CDataMgr *pMgr = CDataMgr::GetInstance();
    const uint32_t dwLogin = pMgr->GetLoginHandle();
    TNetLoginInfo tLogin;
    memset(&tLogin, 0, sizeof(tLogin));
    pMgr->GetLoginInfo(&tLogin);
    memset(tLogin.szPassword, 0, sizeof(tLogin.szPassword));

    TNetCallCap tCap;
    memset(&tCap, 0, sizeof(tCap));
    int nRet = NET_GetCallCap(dwLogin, &tCap);
    if (nRet != 0) {
        SCENARA_LOG(2, "NET_GetCallCap fail, nRet=%d\n", nRet);
        return CallFail(nRet);
    }
    uint16_t wVideoPort = 0;
    uint16_t wAudioPort = 0;
    uint32_t dwLocalIp = 0;
    pMgr->GetVideoPlayPort(&wVideoPort, &wAudioPort, &dwLocalIp, ntohl(tLogin.dwIPv4), ntohs(tLogin.wPort), 1);
    SCENARA_LOG(3, "GetVideoPlayPort, wVideoPort=%d, wAudioPort=%d, dwLocalIp=%u\n", wVideoPort, wAudioPort,
                dwLocalIp);

    // the lowest bit the recorder offers is its plainest form
    auto pfnLowest = [](uint32_t dwMask, uint32_t dwMax) -> uint32_t {
        for (uint32_t dwBit = 1; dwBit <= dwMax; dwBit <<= 1) {
            if ((dwMask & dwBit) != 0) {
                return dwBit;
            }
        }
        return 0;
    };
    TNetCallParam tParam;
    memset(&tParam, 0, sizeof(tParam));
    tParam.eCallMode = 3;
    tParam.eCallType = 2;
    tParam.nChnId = m_nChnId;
    tParam.eEncType = tCap.atEncType[0].eEncType;
    tParam.eSampleRate = pfnLowest(tCap.atEncType[0].dwSampleRateMask, 32);
    tParam.eTransType = pfnLowest(tCap.dwTransTypeMask, 8);
    tParam.ePackType = 2;
    // Named from the recorder's side: its remote end is this client. In the capture parameters
    // below the same address and ports are therefore the local ones.
    tParam.dwRemoteIp = dwLocalIp;
    tParam.wRemoteRtpPort = wAudioPort;
    tParam.wRemoteRtcpPort = static_cast<uint16_t>(wAudioPort + 1);
    TNetCallOutParam tOut;
    memset(&tOut, 0, sizeof(tOut));
    nRet = NET_StartCalleEx(dwLogin, tParam, &tOut);
    if (nRet != 0) {
        SCENARA_LOG(2, "NET_StartCalleEx fail, nRet=%d\n", nRet);
        return CallFail(nRet);
    }
    // Stored before the next request, because StopCall needs the id to end the call if a later
    // step fails.
    m_nCallId = tOut.nCallId;

    TNetSysAdvancedCfg tCfg;
    memset(&tCfg, 0, sizeof(tCfg));
    nRet = NET_GetSysAdvancedCfg(dwLogin, &tCfg);
    if (nRet != 0) {
        StopCall();
        SCENARA_LOG(2, "NET_GetSysAdvancedCfg fail, nRet=%d\n", nRet);
        return CallFail(nRet);
    }
    TDecAudioCaptureParam tCapture;
    memset(&tCapture, 0, sizeof(tCapture));
    tCapture.nCapDevice = 0;
    // The microphone's encoding follows the recorder's advanced setting, not the capability list
    // used above.
    tCapture.nAudioEncType = tCfg.dwAudType == NET_AUDTYPE_ADPCM ? 5 : 8;
    tCapture.nSampleRate = 8000;
    tCapture.dwLocalIp = dwLocalIp;
    tCapture.wLocalRtpPort = wAudioPort;
    tCapture.wLocalRtcpPort = static_cast<uint16_t>(wAudioPort + 1);
    tCapture.dwRemoteIp = tLogin.dwIPv4;
    tCapture.wRemoteRtpPort = tOut.wRecvRtpPort;
    tCapture.wRemoteRtcpPort = tOut.wRecvRtcpPort;
    nRet = DEC_StartAudioCaptureAndSend(tCapture, &m_dwAudCapHandle);
    if (nRet != 0) {
        StopCall();
        SCENARA_LOG(2, "DEC_StartAudioCaptureAndSend fail, nRet=%d\n", nRet);
        return CallFail(nRet);
    }
    emit SignalPlayStateChange();
    return 0;
}

// With no call open it makes no request to the recorder and returns 0. The capture ends first, so
// no sound is sent into a call being closed. If the recorder refuses, m_nCallId is kept: IsCalling
// stays true and the stop can be tried again.
int CPreviewPlayWnd::StopCall()
{
    if (m_dwAudCapHandle != 0 && DEC_IsAudioCapture(m_dwAudCapHandle) != 0) {
        DEC_StopAudioCaptureAndSend(m_dwAudCapHandle);
        m_dwAudCapHandle = 0;
    }
    if (m_nCallId >= 0) {
        const int nRet = NET_StopCall(CDataMgr::GetInstance()->GetLoginHandle(), m_nCallId);
        if (nRet != 0) {
            SCENARA_LOG(2, "NET_StopCall fail, nRet=%d, m_nCallId=%d\n", nRet, m_nCallId);
            return nRet;
        }
    }
    m_dwAudCapHandle = 0;
    m_nCallId = -1;
    emit SignalPlayStateChange();
    return 0;
}


// Callers also compare the result with kPtzCoarseScale to tell whether coordinates must be moved
// to a centred origin.
int CPreviewPlayWnd::PtzScale()
{
    return CDataMgr::GetInstance()->GetDevCap().bDragCusCanvas != 0 ? kPtzFineScale : kPtzCoarseScale;
}

bool CPreviewPlayWnd::IsPtz() const
{
    return m_bPtz;
}

// Digital zoom and camera control both use dragging with the left button, so zoom is ended first,
// and that happens even when the right is missing and ERR_NET_NO_POWER is returned.
int CPreviewPlayWnd::StartPtz()
{
    const bool bRight = CDataMgr::GetInstance()->UserChnPermCheck(m_nChnId, kPtzRight);
    if (!bRight) {
        SCENARA_LOG(2, "user not CHNPERMTYPE_PTZ Perm, m_nChnId=%d\n", m_nChnId);
    }
    SetDigitalZoom(true);
    m_bDigitalZoom = false;
    setCursor(Qt::ArrowCursor);
    emit SignalPlayStateChange();
    if (!bRight) {
        return ERR_NET_NO_POWER;
    }
    m_bPtz = true;
    setCursor(Qt::CrossCursor);
    emit SignalPlayStateChange();
    return 0;
}

int CPreviewPlayWnd::StopPtz()
{
    m_bPtz = false;
    setCursor(Qt::ArrowCursor);
    emit SignalPlayStateChange();
    return 0;
}

void CPreviewPlayWnd::SendPtz(const TNetPtzCmd &tCmd)
{
    const int nRet = NET_SendPtzCmd(CDataMgr::GetInstance()->GetLoginHandle(), tCmd);
    if (nRet != 0) {
        SCENARA_LOG(2, "NET_SendPtzCmd fail, nRet=%d\n", nRet);
    }
}

// Turns the dragged rectangle into a camera command. The direction picks the command: from upper
// left to lower right sends NET_PTZCMD_ZOOM_PART, other directions normally NET_PTZCMD_ZOOM_WHOLE.
// On the coarse scale, a drag from 176, 144 to 527, 431 in a 704 x 576 window has its centre at
// 351, 287, which scales to 126, 126 and is sent as -1, 1 with a size of 126 x 126.
bool CPreviewPlayWnd::SetPtz()
{
    const QRect rc = QRect(m_ptStart, m_ptEnd).normalized();
    const bool bZoomOut = rc.topLeft() == m_ptStart;
    const QPoint ptCentre = rc.center();
    const QRect rcWnd = rect();
    if (rcWnd.width() <= 0 || rcWnd.height() <= 0) {
        return false;
    }
    const int nScale = PtzScale();
    // the factors map the last pixel of a 352 x 288 picture to the scale's end
    const int nX0 = static_cast<int>(ptCentre.x() * 0.99715906f * nScale / rcWnd.width());
    const int nY0 = static_cast<int>(ptCentre.y() * 0.9965278f * nScale / rcWnd.height());
    int nX = nX0;
    int nY = nY0;
    if (nScale == kPtzCoarseScale) {
        // the window's centre is 0, 0 and y grows upwards, as one signed byte each
        nX = static_cast<int8_t>(static_cast<uint8_t>(nX0 - 127));
        nY = static_cast<int8_t>(static_cast<uint8_t>(127 - nY0));
    }
    // The bracket is an integer division: both directions use 253 on the coarse scale, and 9971
    // and 9965 on the fine one.
    int nWidth = rc.width() * (nScale * 351 / 352) / rcWnd.width();
    int nHeight = rc.height() * (nScale * 287 / 288) / rcWnd.height();
    // A drag this small is more likely a shaky click, so nothing is sent. The test comes before
    // the size is raised, or it could not fail.
    if (nWidth < kPtzMinSize || nHeight < kPtzMinSize) {
        SCENARA_LOG(2, "wWidth=%d, wHeight=%d\n", nWidth, nHeight);
        return false;
    }
    nWidth = qMax(nWidth, kPtzLeastSize);
    nHeight = qMax(nHeight, kPtzLeastSize);
    // The corners lie equally far from nX, nY, so the centre is that point again. The first corner
    // has the larger y, as on the coarse scale y grows upwards.
    const QPoint ptArea =
        QRect(QPoint(nX - nWidth / 2, nY + nHeight / 2), QPoint(nX + nWidth / 2, nY - nHeight / 2)).center();
    TNetPtzCmd tCmd;
    memset(&tCmd, 0, sizeof(tCmd));
    tCmd.nChnId = m_nChnId;
    tCmd.eCmdType = bZoomOut ? NET_PTZCMD_ZOOM_PART : NET_PTZCMD_ZOOM_WHOLE;
    tCmd.nX = ptArea.x();
    tCmd.nY = ptArea.y();
    tCmd.nWidth = nWidth;
    tCmd.nHeight = nHeight;
    // The coordinates are in scale units, not pixels, so the scale is given as the window's size.
    tCmd.nWinWidth = nScale;
    tCmd.nWinHeight = nScale;
    SCENARA_LOG(4,
                "NET_SendPtzCmd, nChnId=%d, nX=%d, nY=%d, nWidth=%d, nHeight=%d, nWinWidth=%d, nWinHeight=%d, "
                "bZoomOut=%d \n",
                tCmd.nChnId, tCmd.nX, tCmd.nY, tCmd.nWidth, tCmd.nHeight, tCmd.nWinWidth, tCmd.nWinHeight, bZoomOut);
    SendPtz(tCmd);
    return true;
}

// Converts the point by its share of the window: 176, 144 in a 704 x 576 window is a quarter each
// way, 2500, 2500 on the fine scale.
void CPreviewPlayWnd::SetPtzCenterPos(QPoint pos)
{
    SCENARA_LOG(2, "before convert x=%d, y=%d\n", pos.x(), pos.y());
    const QRect rcWnd = rect();
    if (rcWnd.width() <= 0 || rcWnd.height() <= 0) {
        return;
    }
    const int nScale = PtzScale();
    int nX = static_cast<int>(static_cast<double>(pos.x()) / rcWnd.width() * nScale);
    int nY = static_cast<int>(static_cast<double>(pos.y()) / rcWnd.height() * nScale);
    if (nScale == kPtzCoarseScale) {
        // Carried as an unsigned byte here: ten units left of the centre is 117 - 127 = -10, sent
        // as 246.
        nX = static_cast<uint8_t>(nX - 127);
        nY = static_cast<uint8_t>(127 - nY);
    }
    if (nX == nScale / 2 && nY == nScale / 2) {
        SCENARA_LOG(2, "not call NET_SendPtzCmd, x=%d, y=%d, xres=%u, yres=%u\n", nX, nY, nScale, nScale);
        return;
    }
    TNetPtzCmd tCmd;
    memset(&tCmd, 0, sizeof(tCmd));
    tCmd.nChnId = m_nChnId;
    tCmd.eCmdType = NET_PTZCMD_GOTO_POINT;
    tCmd.nX = nX;
    tCmd.nY = nY;
    tCmd.nWinWidth = nScale;
    tCmd.nWinHeight = nScale;
    SendPtz(tCmd);
}

// The left button prepares one of two gestures. In zoom or PTZ mode it begins a rubber band,
// otherwise it arms dragging the window to another place in the grid; neither acts until the mouse
// moves.
void CPreviewPlayWnd::mousePressEvent(QMouseEvent *pEvent)
{
    QLabel::mousePressEvent(pEvent);
    if (pEvent->button() != Qt::LeftButton) {
        return;
    }
    if (m_bDigitalZoom || m_bPtz) {
        m_ptStart = pEvent->pos();
        // Start and end coincide at first, so the end of an earlier band cannot show up.
        m_ptEnd = m_ptStart;
        m_bRubberBand = true;
    } else if (!isFullScreen() && m_pPane != nullptr && m_pPane->m_eFrameStyle != FRAMESTYLE_1) {
        // one window alone has nowhere to go
        m_bDragReady = true;
    }
}

void CPreviewPlayWnd::mouseMoveEvent(QMouseEvent *pEvent)
{
    QLabel::mouseMoveEvent(pEvent);
    if (m_bRubberBand) {
        // Tells a real drag from a click; without it a plain click would reach SetDigitalZoom or
        // SetPtz.
        m_bMoved = true;
        m_ptEnd = pEvent->pos();
        DrawOsd();
    }
    // An unbound window has nothing to carry. StartWndDrag normally returns only when the drag is
    // over, and it disarms the gesture.
    if (m_bDragReady && m_nChnId >= 1) {
        StartWndDrag();
    }
}

void CPreviewPlayWnd::mouseReleaseEvent(QMouseEvent *pEvent)
{
    QLabel::mouseReleaseEvent(pEvent);
    if (m_bRubberBand) {
        // Cleared before DrawOsd, so that this redraw takes the band off the picture. The two
        // handlers below still find its corners in m_ptStart and m_ptEnd.
        m_bRubberBand = false;
        if (m_bMoved) {
            DrawOsd();
            if (m_bDigitalZoom) {
                SetDigitalZoom(false);
            } else if (m_bPtz) {
                SetPtz();
            }
        }
    }
    m_bRubberBand = false;
    m_bMoved = false;
    m_bDragReady = false;
}

void CPreviewPlayWnd::mouseDoubleClickEvent(QMouseEvent *pEvent)
{
    QLabel::mouseDoubleClickEvent(pEvent);
    if (m_bPtz && pEvent->button() == Qt::LeftButton) {
        SetPtzCenterPos(pEvent->pos());
    }
}

bool CPreviewPlayWnd::IsDigitalZoom() const
{
    return m_bDigitalZoom;
}

// Ends camera control, then notes the whole picture as the region shown; for a 1920 x 1080 stream
// m_rcZoom starts as 0, 0, 1920, 1080. Returns the decoder's code for the size query.
int CPreviewPlayWnd::StartDigitalZoom()
{
    m_bPtz = false;
    setCursor(Qt::ArrowCursor);
    emit SignalPlayStateChange();
    const uint32_t dwHandle = m_dwDecHandle.load();
    const int nRet = DEC_GetDecStatistics(dwHandle, &m_tDecStatistics);
    if (nRet != 0) {
        SCENARA_LOG(2, "DEC_GetDecStatistics, m_dwDecHandle=%u, nRet=%d!\n", dwHandle, nRet);
    }
    m_rcZoom = QRect(0, 0, static_cast<int>(m_tDecStatistics.dwWidth), static_cast<int>(m_tDecStatistics.dwHeight));
    m_bDigitalZoom = true;
    setCursor(Qt::CrossCursor);
    emit SignalPlayStateChange();
    return nRet;
}

// bReset asks for the whole picture; otherwise the rubber band's corners choose the part. The
// region now shown is passed along, because the band was drawn over that and not over the full
// picture.
bool CPreviewPlayWnd::SetDigitalZoom(bool bReset)
{
    const uint32_t dwHandle = m_dwDecHandle.load();
    const QRect rcShown = m_rcZoom;
    // Read anew each time, since the picture size can change while the stream runs.
    const int nRet = DEC_GetDecStatistics(dwHandle, &m_tDecStatistics);
    if (nRet != 0) {
        SCENARA_LOG(2, "DEC_GetDecStatistics, m_dwDecHandle=%u, nRet=%d!\n", dwHandle, nRet);
        return false;
    }
    const QSize tPicture(static_cast<int>(m_tDecStatistics.dwWidth), static_cast<int>(m_tDecStatistics.dwHeight));
    TDecDisplayRegion tRegion;
    memset(&tRegion, 0, sizeof(tRegion));
    const EZoomChoice eChoice = ChooseZoomRegion(rcShown, size(), m_ptStart, m_ptEnd, tPicture, bReset, &tRegion);
    tRegion.dwWnd = static_cast<uint32_t>(winId());
    tRegion.bEnable = 1;
    // A band that is too small leaves the region as it is and still returns true; the repaint
    // below merely removes the band.
    if (eChoice != ZOOM_TOO_SMALL) {
        const int nSetRet = DEC_SetDisplayRegion(dwHandle, tRegion);
        if (nSetRet != 0) {
            SCENARA_LOG(2, "DEC_SetDisplayRegion, nRet=%d\n", nSetRet);
            return false;
        }
        // Stored only after the decoder has accepted the region, so m_rcZoom matches the screen.
        // Width is right minus left: 480 to 1440 gives 960.
        m_rcZoom = eChoice == ZOOM_WHOLE ? QRect(QPoint(0, 0), tPicture)
                                         : QRect(tRegion.nLeft, tRegion.nTop, tRegion.nRight - tRegion.nLeft,
                                                 tRegion.nBottom - tRegion.nTop);
    }
    // The rules are placed with the help of m_rcZoom, so a new region moves them on screen.
    emit SignalRepaintOsd();
    return true;
}

int CPreviewPlayWnd::StopDigitalZoom()
{
    SetDigitalZoom(true);
    m_bDigitalZoom = false;
    setCursor(Qt::ArrowCursor);
    emit SignalPlayStateChange();
    return 0;
}

// Rules of a stream no longer open are dropped by their handle. The lock guards m_tIntellRuleInfo,
// which StopPlay clears and DrawOsd reads.
void CPreviewPlayWnd::DecIntellRuleInfoCallBack(TDecIntellRuleInfo tInfo, void *pUser)
{
    auto *pWnd = static_cast<CPreviewPlayWnd *>(pUser);
    if (pWnd == nullptr || tInfo.dwHandle == 0 || tInfo.dwHandle != pWnd->m_dwDecHandle.load()) {
        return;
    }
    // the decoder repeats the rules with every picture: only a change is drawn
    {
        std::lock_guard<std::mutex> lock(pWnd->m_mtxIntellRule);
        if (!TakeChangedRules(&pWnd->m_tIntellRuleInfo, tInfo)) {
            return;
        }
    }
    // Emitted after the lock is released: if the slot runs directly in this thread, DrawOsd takes
    // the same mutex, which cannot be locked twice.
    emit pWnd->SignalRepaintOsd();
}

int CPreviewPlayWnd::EncodeOsdBmp(const QImage &tImage, std::vector<uint8_t> *pBuf)
{
    return ::EncodeOsdBmp(tImage, pBuf);
}

// Composes rubber band, rules and recording mark into one transparent image and hands it to the
// decoder, because Qt's own painting is off while the picture runs. Returns false before the
// stream is ready and true without a handle.
bool CPreviewPlayWnd::DrawOsd()
{
    if (!m_bPlaying) {
        return false;
    }
    const uint32_t dwHandle = m_dwDecHandle.load();
    if (dwHandle == 0) {
        return true;
    }
    const bool bRecording = DEC_IsLocalRecording(dwHandle) != 0;
    bool bRules;
    {
        std::lock_guard<std::mutex> lock(m_mtxIntellRule);
        bRules = m_tIntellRuleInfo.nRuleNum > 0;
    }
    // With nothing to draw, an empty image is sent in place of the last overlay, so an old band or
    // mark does not stay.
    if (!m_bRubberBand && !bRecording && !bRules) {
        return SetOsdImage(dwHandle, QImage()) == 0;
    }
    // Made in the window's size, so mouse positions can be used in it unchanged. A new QImage has
    // undefined contents, hence the transparent fill.
    QImage tImage(width(), height(), QImage::Format_ARGB32);
    tImage.fill(Qt::transparent);
    {
        // The block ends the painter before the image is handed on.
        QPainter tPainter(&tImage);
        tPainter.setRenderHint(QPainter::Antialiasing);
        tPainter.setRenderHint(QPainter::SmoothPixmapTransform);
        {
            // Held during the drawing, so the decoder's callback cannot exchange the rules halfway
            // through.
            std::lock_guard<std::mutex> lock(m_mtxIntellRule);
            const TOsdView tView{size(), m_rcZoom,
                                 QSize(static_cast<int>(m_tDecStatistics.dwWidth),
                                       static_cast<int>(m_tDecStatistics.dwHeight))};
            DrawIntellRules(&tPainter, m_tIntellRuleInfo, tView);
        }
        const QRect rcChoosing(m_ptStart, m_ptEnd);
        DrawOsdMarks(&tPainter, size(), m_bRubberBand ? &rcChoosing : nullptr, bRecording);
    }
    return SetOsdImage(dwHandle, tImage) == 0;
}

// Replaces the blocking QDrag::exec with a function of the caller's; an empty one brings exec
// back. The function must not delete the drag, which is still used after it returns.
void CPreviewPlayWnd::SetDragRunner(TDragRun pfnRun)
{
    m_pfnDragRun = std::move(pfnRun);
}

// Packs grid index, channel and stream into the drag's data, so the drop target learns the source
// without asking this window. The channel's name is fetched only for the picture under the cursor.
void CPreviewPlayWnd::StartWndDrag()
{
    TNetNvrChnInfo tChn;
    memset(&tChn, 0, sizeof(tChn));
    CDataMgr::GetInstance()->GetChnInfo(m_nChnId, &tChn);
    tChn.szChnAlias[sizeof(tChn.szChnAlias) - 1] = '\0';
    TDragChnInfo tInfo;
    tInfo.bSwapGrid = true;
    tInfo.nGridId = m_nGridId;
    tInfo.nChnId = m_nChnId;
    tInfo.nBitstreamId = m_nBitstreamId;
    auto *pMime = new QMimeData;
    pMime->setData(g_szDragChnMime, DragChnInfoToBytes(tInfo));
    auto *pDrag = new QDrag(this);
    pDrag->setMimeData(pMime);
    const QPixmap tPixmap =
        CreateTextPixmap(QString("D%1 %2").arg(m_nChnId).arg(QString::fromUtf8(tChn.szChnAlias)));
    pDrag->setPixmap(tPixmap);
    // Centres the text picture on the cursor.
    pDrag->setHotSpot(QPoint(tPixmap.width() / 2, tPixmap.height() / 2));
    if (m_pfnDragRun) {
        m_pfnDragRun(pDrag);
    } else {
        pDrag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    }
    pDrag->deleteLater();
    // The drag can swallow the button's release, so the gesture is disarmed here; otherwise the
    // next mouse move would start another drag.
    m_bDragReady = false;
}

// The download run of the record download dialog: the ticked rows one after
// the other, records by the recorder's download service (or, after a
// fallback, as a fast playback written to MP4), pictures fetched whole.
#include <arpa/inet.h>
#include <string.h>

#include <functional>

#include <QDir>
#include <QFile>
#include <QTableWidget>
#include <QTimer>

#include "clientlog.h"
#include "commonfunc.h"
#include "datamgr.h"
#include "localaddr.h"
#include "localcfg.h"
#include "netsdk.h"
#include "netsdkcamonly.h"
#include "netsdklog.h"
#include "netsdktime.h"
#include "recdownloaddlg.h"
#include "recdownloadtimes.h"
#include "rtspurl.h"

namespace {

// Seconds added to the recorder's UTC stamp in RpCtrlRecDownload. Start and end both carry it, so
// it cancels out in the span used for progress.
const uint32_t kClientTimeBase = 28800;
// The order is video RTP, video RTCP, audio RTP, audio RTCP. The playback task and the decoder are
// both given these ports, so the camera sends to the ports the decoder listens on.
const int kCameraRtpPorts[4] = {60712, 60713, 60714, 60715};
const uint32_t kPbTypeByTime = 8;
const uint32_t kPbTypeTimeScale = 6;
const uint32_t kVcr8xFast = 6;
const uint32_t kFrameModeAll = 1;
// OnTimerDownloadProgressTimeOut knows these two playback states; a state other than them fails
// the row.
const uint32_t kPlaybackPlay = 1;
const uint32_t kPlaybackOver = 2;

// Cuts the UTF-8 text to nSize - 1 bytes and terminates it, so an overlong text is shortened
// without an error. The byte array lives until snprintf has returned.
void CopyField(char *szDst, size_t nSize, const QString &strText)
{
    snprintf(szDst, nSize, "%s", strText.toUtf8().constData());
}

// Gives back an empty text when GetValue leaves the string untouched.
QString Folder(ELocalCfgKey eKey)
{
    QString strFolder;
    CLocalCfgDataMgr::GetInstance()->GetValue(eKey, strFolder);
    return strFolder;
}

// The login record without its password (for the address and the user name).
TNetLoginInfo LoginAddress()
{
    TNetLoginInfo tLogin;
    memset(&tLogin, 0, sizeof(tLogin));
    CDataMgr::GetInstance()->GetLoginInfo(&tLogin);
    // The struct is returned by value, so the password is wiped before a copy can carry it to the
    // caller.
    memset(tLogin.szPassword, 0, sizeof(tLogin.szPassword));
    return tLogin;
}

// Whether a path joined under the folder stays inside it.
bool InsideFolder(const QString &strFolder, const QString &strPath)
{
    // The added slash keeps a sibling with the same beginning out: "/a/pics2/x" does not start
    // with "/a/pics/". cleanPath resolves ".." first, so "/a/pics/../x" is compared as "/a/x" and
    // is refused.
    const QString strBase = QDir::cleanPath(strFolder) + "/";
    return QDir::cleanPath(strPath).startsWith(strBase);
}

}  // namespace

// The task timer that moves the run from row to row is left at its own period.
void CRecDownloadDlg::SetTimerIntervals(int nKeepAliveMs, int nCheckMs, int nProgressMs)
{
    m_pTimerKeepAlive->setInterval(nKeepAliveMs);
    m_pTimerRpCtrlCheck->setInterval(nCheckMs);
    m_pTimerDownloadProgress->setInterval(nProgressMs);
}

// item() gives null for a row outside the table or a cell without an item, so a stale row number
// has no effect here.
void CRecDownloadDlg::SetProgressText(int nRow, const QString &strText)
{
    QTableWidgetItem *pItem = m_tablewidgetResult->item(nRow, COL_PROGRESS);
    if (pItem != nullptr) {
        pItem->setText(strText);
    }
}

// A row without a check item counts as not ticked, so the run passes over it.
static bool RowTicked(QTableWidget *pTable, int nRow)
{
    QTableWidgetItem *pItem = pTable->item(nRow, CRecDownloadDlg::COL_CHECK);
    return pItem != nullptr && pItem->checkState() == Qt::Checked;
}

// One button both starts and stops, and m_bDownloading decides which. A start only prepares the
// run and arms the task timer; the rows themselves are worked off in OnTimerDownloadTaskTimeOut
// and OnUpdateCurItemProgress.
void CRecDownloadDlg::OnBtnDownloadClicked()
{
    const int nRows = m_tablewidgetResult->rowCount();
    if (m_bDownloading) {
        // Cleared first, so that statuses still under way are dropped by OnUpdateCurItemProgress.
        // The keep-alive timer is left running on purpose of its handler: its next tick sees the
        // cleared flag, ends the download service and stops the timer.
        m_bDownloading = false;
        m_pTimerDownloadTask->stop();
        m_pTimerRpCtrlCheck->stop();
        if (m_nDownType == DOWNTYPE_REC) {
            StopRecDownload();
            // a stopped old-scheme file ends where it was cut off: not a download
            if (!m_strCurRecFile.isEmpty()) {
                QFile::remove(m_strCurRecFile);
                m_strCurRecFile.clear();
            }
        }
        UpdateUi();
        // Begins at the current row, so rows already done keep their result. With m_dwCurDownNo 3
        // the loop starts at index 2, and rows 0 and 1 stay as they are.
        for (int i = static_cast<int>(m_dwCurDownNo) - 1; i < nRows; i++) {
            if (i >= 0 && RowTicked(m_tablewidgetResult, i)) {
                SetProgressText(i, tr("下载取消"));
            }
        }
        return;
    }
    bool bAny = false;
    for (int i = 0; i < nRows && !bAny; i++) {
        bAny = RowTicked(m_tablewidgetResult, i);
    }
    if (!bAny) {
        ShowTip(tr("请选择需要下载的文件!"));
        return;
    }
    ShowTip(QString());
    for (int i = 0; i < nRows; i++) {
        SetProgressText(i, QString());
    }
    // Row numbers of the run count from 1: number 1 is table row 0. The task timer skips forward
    // from here to the first ticked row.
    m_dwCurDownNo = 1;
    m_bDownloading = true;
    UpdateUi();
    CDataMgr *pMgr = CDataMgr::GetInstance();
    const uint32_t dwHandle = pMgr->GetLoginHandle();
    if (!pMgr->IsCameraSession()) {
        // The download service is opened once for the whole run, not per row. If opening fails,
        // the run still goes on with the port m_wDownloadPort already held and without the
        // keep-alive.
        if (m_nDownType == DOWNTYPE_REC && m_bNewScheme) {
            const uint16_t wPort = ntohs(LoginAddress().wPort);
            if (NET_WebRecDownloadStart(dwHandle, wPort) == 0) {
                m_wDownloadPort = wPort;
                m_pTimerKeepAlive->start();
            }
        }
        (void)NET_WriteOperationLog(dwHandle,
                                    m_nDownType == DOWNTYPE_REC ? "NVR_LOG_REC_DOWNLOAD" : "NVR_LOG_IMAGE_DOWNLOAD");
    }
    // The handler stops this timer on entry, so one start gives one step of the run. Going through
    // the event loop also lets the window stay responsive between rows.
    m_pTimerDownloadTask->start();
}

// Reads the row back from the table, so it needs the channel, start and check items to exist, and
// for records the end item too. The memset leaves the fields of the other type empty.
TDownLoadRecInfo CRecDownloadDlg::RowInfo(int nRow)
{
    TDownLoadRecInfo tInfo;
    memset(&tInfo, 0, sizeof(tInfo));
    tInfo.eType = static_cast<uint32_t>(m_nDownType);
    // The channel cell holds one leading character before the number: "D12" gives 12. A text that
    // is no number gives 0.
    tInfo.nChnId = m_tablewidgetResult->item(nRow, COL_CHN)->text().mid(1).toInt();
    QString strStart = m_tablewidgetResult->item(nRow, COL_START)->text();
    QTableWidgetItem *pCheck = m_tablewidgetResult->item(nRow, COL_CHECK);
    if (tInfo.eType == DOWNTYPE_REC) {
        const TNetChnRecItem tItem = pCheck->data(RESULT_ROLE_ITEM).value<TNetChnRecItem>();
        tInfo.dwRecId = tItem.dwRecId;
        tInfo.dwRecDur = tItem.dwDuration;
        QString strEnd = m_tablewidgetResult->item(nRow, COL_END)->text();
        // The time functions get the date and time joined by "T", so the first space is replaced:
        // "... 08:30:05" becomes "...T08:30:05".
        CopyField(tInfo.szStartTime, sizeof(tInfo.szStartTime), strStart.replace(strStart.indexOf(' '), 1, "T"));
        CopyField(tInfo.szEndTime, sizeof(tInfo.szEndTime), strEnd.replace(strEnd.indexOf(' '), 1, "T"));
    } else {
        // The picture's time is reduced to its digits for use in the file name: the part
        // "08:30:05" becomes "083005".
        strStart.remove('-').remove(' ').remove(':');
        CopyField(tInfo.szStartTime, sizeof(tInfo.szStartTime), strStart);
        CopyField(tInfo.szUri, sizeof(tInfo.szUri), pCheck->data(RESULT_ROLE_ITEM).toString());
        CopyField(tInfo.szTime, sizeof(tInfo.szTime), pCheck->data(RESULT_ROLE_TIME).toString());
    }
    return tInfo;
}

// One step of the run: finds the next ticked row, starts it and returns. The run continues when a
// final status or a fallback starts the timer again.
void CRecDownloadDlg::OnTimerDownloadTaskTimeOut()
{
    m_pTimerDownloadTask->stop();
    SCENARA_LOG(4, "m_dwCurDownIndex=%u\n", static_cast<unsigned>(m_dwCurDownNo));
    int nRow = static_cast<int>(m_dwCurDownNo) - 1;
    // The search begins at the current number itself, so a retried row is found again. With
    // m_dwCurDownNo 2, row 1 unticked and row 2 ticked, nRow ends at 2 and the number becomes 3.
    while (nRow < m_tablewidgetResult->rowCount() && !RowTicked(m_tablewidgetResult, nRow)) {
        nRow++;
    }
    // No ticked row is left, so the run ends here. The keep-alive handler notices the cleared flag
    // at its next tick and closes the download service.
    if (nRow >= m_tablewidgetResult->rowCount()) {
        m_bDownloading = false;
        UpdateUi();
        return;
    }
    const TDownLoadRecInfo tInfo = RowInfo(nRow);
    if (tInfo.eType == DOWNTYPE_PIC) {
        SCENARA_LOG(5, "tDownLoadRecInfo.szUri=%s\n", tInfo.szUri);
    }
    m_dwCurDownNo = static_cast<uint32_t>(nRow + 1);
    // Must be cleared before the start. While it is set, OnUpdateCurItemProgress drops every
    // status, and the start itself may emit a failure that is handled before StartDownload
    // returns.
    m_bStatusHandled = false;
    // When the failure was already handled, the row number may have moved on, and reporting it
    // again below would fail the following row as well.
    if (StartDownload(tInfo) || m_bStatusHandled) {
        return;
    }
    // A record that could not be started by the download service gets a second chance by playback.
    // The row number stays the same and no failure is shown. StopRecDownload has to run before
    // m_bNewScheme changes, because that flag tells it which kind of download to stop.
    if (tInfo.eType == DOWNTYPE_REC && m_bNewScheme) {
        // the same row again, by playback
        StopRecDownload();
        m_bNewScheme = false;
        m_pTimerDownloadTask->start();
        return;
    }
    // Reached by starts that returned false without a handled status, such as a picture whose
    // folder could not be made. Without this the run would stand still on the row.
    emit SignalUpdateProgress(m_dwCurDownNo, RECDOWN_STATUS_FAIL, 0);
}

// PREPARE goes out before the work begins, so the row shows that it is being handled even while a
// blocking start runs. A type other than record or picture counts as a failed start.
bool CRecDownloadDlg::StartDownload(TDownLoadRecInfo tInfo)
{
    emit SignalUpdateProgress(m_dwCurDownNo, RECDOWN_STATUS_PREPARE, 0);
    if (tInfo.eType == DOWNTYPE_REC) {
        return StartRecDownload(tInfo);
    }
    if (tInfo.eType == DOWNTYPE_PIC) {
        return StartPicDownload(tInfo);
    }
    return false;
}

bool CRecDownloadDlg::StartRecDownload(TDownLoadRecInfo tInfo)
{
    SCENARA_LOG(4, "m_dwCurDownNo=%u, nChnId=%d, szStartTime=%s, szEndTime=%s\n",
                static_cast<unsigned>(m_dwCurDownNo), tInfo.nChnId, tInfo.szStartTime, tInfo.szEndTime);
    // Kept for the progress query of the playback scheme, which asks by channel.
    m_nCurChnId = tInfo.nChnId;
    // A failure of the new scheme is not reported as FAIL here, since that would close the row
    // before playback is tried. A failure of playback is reported, as there is no further scheme
    // after it.
    if (m_bNewScheme) {
        if (RpCtrlRecDownload(tInfo)) {
            return true;
        }
        // the caller falls back to the old scheme
        SCENARA_LOG(2, "RpCtrlRecDownload fail.\n");
        return false;
    }
    if (TcpRecDownload(tInfo)) {
        return true;
    }
    SCENARA_LOG(2, "TcpRecDownload fail.\n");
    emit SignalUpdateProgress(m_dwCurDownNo, RECDOWN_STATUS_FAIL, 0);
    return false;
}

// Each record gets a folder of its own below the configured path, named after its channel and
// times. mkpath also succeeds when the folder is already there, so repeating a download uses the
// same one.
QString CRecDownloadDlg::MakeRecFolder(const TDownLoadRecInfo &tInfo)
{
    const QString strFolder = QDir(Folder(LOCALCFG_RECORD_DOWNLOADRECPATH))
                                  .filePath(RecDownloadName(tInfo.nChnId, tInfo.szStartTime, tInfo.szEndTime));
    if (!QDir().mkpath(strFolder)) {
        SCENARA_LOG(2, "mkpath %s fail\n", strFolder.toUtf8().constData());
        return QString();
    }
    return QDir::toNativeSeparators(strFolder);
}

// The new scheme: works out the section in seconds, fills both addresses and the target folder,
// and hands the transfer to the decoding SDK. True means only that it was started; the outcome
// comes later through RpCtrlStateCB or the check timer.
bool CRecDownloadDlg::RpCtrlRecDownload(TDownLoadRecInfo tInfo)
{
    // UpdateRpCtrlState ignores everything once FAIL or FINISH is stored, so a value left by the
    // previous row would silence this one.
    m_eRecDownStatus = 0;
    CDataMgr *pMgr = CDataMgr::GetInstance();
    const uint32_t dwHandle = pMgr->GetLoginHandle();
    const bool bCamera = pMgr->IsCameraSession();
    uint32_t dwStart = 0;
    uint32_t dwEnd = 0;
    if (!bCamera) {
        TNetUtcTime tUtc;
        memset(&tUtc, 0, sizeof(tUtc));
        const int nRet = NET_LocalTimeToUtcEx(dwHandle, tInfo.szStartTime, &tUtc);
        // Terminated by hand because the text is logged even when the call failed.
        tUtc.szUtcTime[sizeof(tUtc.szUtcTime) - 1] = '\0';
        SCENARA_LOG(4, "szStartTime=%s, szUtcTime=%s, dwTimeStamp=%u\n", tInfo.szStartTime, tUtc.szUtcTime,
                    tUtc.dwTimeStamp);
        if (nRet != 0) {
            SCENARA_LOG(2, "NET_LocalTimeToUtcEx fail, nRet=%d\n", nRet);
            return false;
        }
        dwStart = tUtc.dwTimeStamp + kClientTimeBase;
        // The end is derived from the duration, not converted from the end text. A stamp of 1000
        // gives a start of 29800, and a duration of 90500 ms adds 90 whole seconds, so the end is
        // 29890.
        dwEnd = dwStart + tInfo.dwRecDur / 1000;
    } else {
        TNetSystemTimeParamEx tTime;
        memset(&tTime, 0, sizeof(tTime));
        const int nRet = NET_GetSystemTimeParamEx(dwHandle, &tTime);
        if (nRet != 0) {
            SCENARA_LOG(2, "NET_GetSystemTimeParamEx fail, nRet=%d\n", nRet);
            return false;
        }
        // For a camera both bounds are worked out here with the time settings it reported, in
        // place of the conversion by the recorder.
        CameraTimesToSec(tTime, tInfo.szStartTime, tInfo.szEndTime, &dwStart, &dwEnd);
    }
    // UpdateRpCtrlState measures the progress against these, so they must be set before the
    // transfer can report.
    m_nRecStartTime = dwStart;
    m_nRecEndTime = dwEnd;

    const TNetLoginInfo tLogin = LoginAddress();
    TDecRecDownloadFtpParam tParam;
    memset(&tParam, 0, sizeof(tParam));
    tParam.tDecRemoteIpAddr.wPort = m_wDownloadPort;
    // Both ends are filled with the same address family. In the IPv4 case the login address is in
    // network order; GetLocalIPEx takes and gives host order, hence the conversions around it.
    if (tLogin.eIpVersion != 0) {
        tParam.tDecRemoteIpAddr.bEnableIPv6 = 1;
        memcpy(tParam.tDecRemoteIpAddr.awIPv6, tLogin.abyIPv6, sizeof(tParam.tDecRemoteIpAddr.awIPv6));
        tParam.tDecLocalIpAddr.bEnableIPv6 = 1;
        uint8_t abyLocal[16] = {0};
        GetLocalIPv6(tLogin.abyIPv6, abyLocal);
        memcpy(tParam.tDecLocalIpAddr.awIPv6, abyLocal, sizeof(abyLocal));
    } else {
        tParam.tDecRemoteIpAddr.dwIPv4 = tLogin.dwIPv4;
        uint32_t dwLocal = 0;
        GetLocalIPEx(&dwLocal, ntohl(tLogin.dwIPv4), 80);
        tParam.tDecLocalIpAddr.dwIPv4 = htonl(dwLocal);
    }
    tParam.tDecLocalIpAddr.wPort = pMgr->GetDownloadPort();
    // A camera's second attempt, after a first failure set m_bOldSchemeRetried, sends -1 in place
    // of the channel number.
    tParam.nChnId = (bCamera && m_bOldSchemeRetried) ? -1 : tInfo.nChnId;
    QString strPack;
    CLocalCfgDataMgr::GetInstance()->GetValue(LOCALCFG_RECORD_RECSIZE, strPack);
    // An empty or non-numeric setting becomes 0.
    tParam.dwPackSize = strPack.toUInt();
    tParam.dwStartTime = dwStart;
    tParam.dwEndTime = dwEnd;
    const QString strRecFullPath = MakeRecFolder(tInfo);
    if (strRecFullPath.isEmpty()) {
        return false;
    }
    // Emitting FAIL here, unlike the other early exits, lets the status handler deal with the row,
    // so the caller does not go on to the playback fallback.
    if (!LocalPath(strRecFullPath, tParam.szSavePath, sizeof(tParam.szSavePath))) {
        SCENARA_LOG(2, "strRecFullPath=%s is too long\n", strRecFullPath.toUtf8().constData());
        // a deeper folder does not fit the other scheme either
        emit SignalUpdateProgress(m_dwCurDownNo, RECDOWN_STATUS_FAIL, 0);
        return false;
    }
    tParam.pfCallBack = RpCtrlStateCB;
    tParam.pUser = this;
    if (bCamera) {
        // The record number is passed for cameras only; for a recorder it stays 0 from the memset.
        // The answer of the prepare call is ignored, and the start below decides.
        tParam.dwRecId = tInfo.dwRecId;
        (void)NET_RecDownloadPrepare(dwHandle);
    }
    SCENARA_LOG(4,
                "DEC_StartRecDownloadFtp start, tDecRemoteIpAddr.wPort=%u, tDecRemoteIpAddr.bEnableIPv6=%d, "
                "tDecRemoteIpAddr.dwIPv4=%u, tDecLocalIpAddr.wPort=%u, tDecLocalIpAddr.bEnableIPv6=%d, "
                "tDecLocalIpAddr.dwIPv4=%u, strRecFullPath=%s, dwStartTime=%u, dwEndTime=%u\n",
                tParam.tDecRemoteIpAddr.wPort, tParam.tDecRemoteIpAddr.bEnableIPv6, tParam.tDecRemoteIpAddr.dwIPv4,
                tParam.tDecLocalIpAddr.wPort, tParam.tDecLocalIpAddr.bEnableIPv6, tParam.tDecLocalIpAddr.dwIPv4,
                tParam.szSavePath, dwStart, dwEnd);
    const int nRet = DEC_StartRecDownloadFtp(tParam);
    if (nRet != 0) {
        SCENARA_LOG(2, "DEC_StartRecDownloadFtp fail, nRet=%d\n", nRet);
        // m_bFtpStarted is still false at this point, so StopRecDownload would not give the port
        // back.
        pMgr->ReleaseDownloadPort();
        return false;
    }
    // From now on StopRecDownload has a transfer to stop and a port to release.
    m_bFtpStarted = true;
    SCENARA_LOG(4, "DEC_StartRecDownloadFtp end\n");
    // Some states never lead to a failure by themselves; OnRpCtrlCheckTimeout looks once whether
    // the transfer hangs in one of them.
    m_pTimerRpCtrlCheck->start();
    return true;
}

// The SDK takes a plain function, so the dialog travels as pUser and the call is passed on to the
// object.
void CRecDownloadDlg::RpCtrlStateCB(uint32_t dwStatusCode, uint32_t dwCurTime, void *pUser)
{
    if (pUser == nullptr) {
        return;
    }
    SCENARA_LOG(5, "dwStatusCode=%u, dwCurTime=%u\n", dwStatusCode, dwCurTime);
    static_cast<CRecDownloadDlg *>(pUser)->UpdateRpCtrlState(dwStatusCode, dwCurTime);
}

// Translates the transfer's status codes into row states. It touches no widget and reports by
// signal, leaving the table and the run to OnUpdateCurItemProgress.
void CRecDownloadDlg::UpdateRpCtrlState(uint32_t dwStatusCode, uint32_t dwCurTime)
{
    SCENARA_LOG(4, "dwStatusCode = %d, dwCurTime = %u\n", static_cast<int>(dwStatusCode), dwCurTime);
    const uint32_t eOld = m_eRecDownStatus;
    // The first final state wins. If code 10 is followed by 11, the second is dropped and the row
    // finishes once.
    if (eOld == RECDOWN_STATUS_FAIL || eOld == RECDOWN_STATUS_FINISH) {
        SCENARA_LOG(4, "task is over, return. \n");
        return;
    }
    uint32_t dwProgress = 0;
    uint32_t eStatus = 0;
    switch (dwStatusCode) {
    case 1:
        eStatus = RECDOWN_STATUS_DOWNLOADING;
        break;
    case 2:
    case 3:
    case 9:
    case 12:
        eStatus = RECDOWN_STATUS_FAIL;
        break;
    case 4:
    case 5:
    case 6:
    case 8:
    case 13:
    case 15:
        eStatus = RECDOWN_STATUS_PREPARE;
        break;
    // The code that carries a position: dwCurTime is set against the start and end kept by
    // RpCtrlRecDownload. The result of SpanProgress is ignored, so the row is still reported as
    // downloading when the time does not fit the span.
    case 7: {
        eStatus = RECDOWN_STATUS_DOWNLOADING;
        const uint32_t dwSpan = m_nRecEndTime - m_nRecStartTime;
        (void)SpanProgress(dwCurTime, m_nRecStartTime, m_nRecEndTime, &dwProgress);
        SCENARA_LOG(5, "[CDownloadDlg::DownLoadPorc] dwCurTime = %u, m_nRecStartTime = %d, m_dwTotalTime = %u\n",
                    dwCurTime, static_cast<int>(m_nRecStartTime), dwSpan);
        break;
    }
    case 10:
    case 11:
        eStatus = RECDOWN_STATUS_FINISH;
        break;
    // An unknown code changes neither the stored state nor the row.
    default:
        return;
    }
    m_eRecDownStatus = eStatus;
    SCENARA_LOG(5, "m_eRecDownStatus = %d, dwProgress = %u\n", static_cast<int>(eStatus), dwProgress);
    emit SignalUpdateProgress(m_dwCurDownNo, static_cast<ERecDownStatus>(eStatus), dwProgress);
}

// Runs once per start. OnUpdateCurItemProgress stops the timer as soon as the row reports
// downloading, so this is reached by transfers that have not begun to deliver.
void CRecDownloadDlg::OnRpCtrlCheckTimeout()
{
    m_pTimerRpCtrlCheck->stop();
    if (!m_bNewScheme || !m_bDownloading) {
        return;
    }
    uint32_t dwState = 0;
    const int nRet = DEC_GetRecDownloadFtpState(&dwState);
    SCENARA_LOG(4, "nRet=%d, dwState=%u\n", nRet, dwState);
    // UpdateRpCtrlState counts code 13 as preparing, so such a row would wait without an end. It
    // is switched to playback instead: stop first, while m_bNewScheme still names the transfer,
    // then change the flag. m_bStatusHandled mutes statuses of the stopped transfer until the task
    // timer starts the same row again.
    if (nRet == 0 && dwState == 13) {
        StopRecDownload();
        m_bNewScheme = false;
        m_bStatusHandled = true;
        m_pTimerDownloadTask->start();
    }
}

// Prolongs the download service while a run uses it. The first tick after the run has ended or
// fallen back to playback closes the service and stops the timer, so closing may come up to one
// interval late.
void CRecDownloadDlg::OnTimerDownloadKeepAliveTimeOut()
{
    const uint32_t dwHandle = CDataMgr::GetInstance()->GetLoginHandle();
    if (m_bDownloading && m_bNewScheme) {
        const int nRet = NET_WebRecDownloadKeep(dwHandle);
        SCENARA_LOG(5, "NET_WebRecDownloadKeep, nRet=%d\n", nRet);
        return;
    }
    const int nRet = NET_WebRecDownloadStop(dwHandle);
    SCENARA_LOG(5, "NET_WebRecDownloadStop, nRet=%d\n", nRet);
    m_pTimerKeepAlive->stop();
}

// The old scheme: creates a playback task on the device and lets the decoding SDK write its stream
// to an MP4 file. The stream comes by an RTSP address or, for a camera not set to "tcp", by RTP.
// After a failure halfway, the task id stays in the member, so the StopRecDownload that follows
// the FAIL status can destroy the task.
bool CRecDownloadDlg::TcpRecDownload(TDownLoadRecInfo tInfo)
{
    // The progress handler counts its ticks from these two until the stream starts; old values
    // would skip or shorten the wait.
    m_bPlaybackStarted = false;
    m_nStartWaitTicks = 0;
    CDataMgr *pMgr = CDataMgr::GetInstance();
    const uint32_t dwHandle = pMgr->GetLoginHandle();
    const bool bCamera = pMgr->IsCameraSession();
    QString strProto;
    CLocalCfgDataMgr::GetInstance()->GetValue(LOCALCFG_PLAYPARM_PROTYPE, strProto);
    TNetPlaybackTaskParam tParam;
    memset(&tParam, 0, sizeof(tParam));
    TNetPlaybackTaskInfo tTaskInfo;
    memset(&tTaskInfo, 0, sizeof(tTaskInfo));
    // The section equals the whole recording, so both pairs of time fields get the same texts.
    auto fnFillTimes = [&tInfo](TNetPlaybackChnParam *ptChn) {
        ptChn->dwRecFileId = tInfo.dwRecId;
        CopyField(ptChn->szStartTime, sizeof(ptChn->szStartTime), tInfo.szStartTime);
        CopyField(ptChn->szResStartTime, sizeof(ptChn->szResStartTime), tInfo.szStartTime);
        CopyField(ptChn->szEndTime, sizeof(ptChn->szEndTime), tInfo.szEndTime);
        CopyField(ptChn->szResEndTime, sizeof(ptChn->szResEndTime), tInfo.szEndTime);
    };
    const QString strFolder = MakeRecFolder(tInfo);
    if (strFolder.isEmpty()) {
        return false;
    }
    // The file has the name of its folder plus ".mp4".
    const QString strFile = QDir::toNativeSeparators(
        QDir(strFolder).filePath(RecDownloadName(tInfo.nChnId, tInfo.szStartTime, tInfo.szEndTime) + ".mp4"));
    // Copied below with the size of szFilePath, so that field must not be larger than this buffer.
    char szFile[256];
    if (!LocalPath(strFile, szFile, sizeof(szFile))) {
        SCENARA_LOG(2, "strRecFullPath=%s is too long\n", strFile.toUtf8().constData());
        return false;
    }
    int nRet = 0;
    // tParam is captured by reference, so what is filled in after this point still reaches the
    // call.
    auto fnCreateTask = [&](uint32_t ePBType, uint32_t bMore) {
        int32_t nTaskId = -1;
        const int nCreated = NET_CreatePlaybackTaskEx(dwHandle, ePBType, bMore, tParam, &nTaskId, &tTaskInfo);
        // Stored before the result is checked; it stays -1 when the call set no id, which
        // StopRecDownload takes as no task.
        m_dwPlayTaskId = nTaskId;
        if (nCreated != 0) {
            SCENARA_LOG(2, "NET_CreatePlaybackTask fail, nRet = %d \n", nCreated);
            return false;
        }
        // Converted with the same function as the position in the progress query, so that both are
        // on one scale.
        m_nRecStartTime = RecTimeToSec(tInfo.szStartTime);
        m_nRecEndTime = RecTimeToSec(tInfo.szEndTime);
        return true;
    };
    // The handle is known only once the call returns; the stream's first state may come sooner.
    auto fnStartDec = [&](const std::function<int(uint32_t *)> &fnStart) {
        uint32_t dwDec = 0;
        m_bDecStarting = true;
        const int nStarted = fnStart(&dwDec);
        // The handle is stored before m_bDecStarting is cleared. The other way round, a state
        // arriving in between would match neither test in UpdateDecState and be lost.
        m_dwDecHandle = dwDec;
        m_bDecStarting = false;
        if (nStarted != 0) {
            SCENARA_LOG(2, "DEC_StartRecDownloadTcp fail, nRet = %d \n", nStarted);
            return false;
        }
        // Set only after a successful start. A user stop or a failure deletes the file named here.
        m_strCurRecFile = strFile;
        return true;
    };
    // A recorder takes this route whatever the protocol setting says. Its task is created without
    // channel data, and the channel and times go into the address request; a camera gets them in
    // both.
    if (!bCamera || strProto == "tcp") {
        if (bCamera) {
            tParam.nChnNum = 1;
            tParam.atChn[0].nChnId = tInfo.nChnId;
            fnFillTimes(&tParam.atChn[0]);
        }
        if (!fnCreateTask(kPbTypeByTime, 1)) {
            return false;
        }
        TNetRtspPlaybackParam tUrlParam;
        memset(&tUrlParam, 0, sizeof(tUrlParam));
        tUrlParam.nTaskId = m_dwPlayTaskId;
        tUrlParam.nChnId = tInfo.nChnId;
        tUrlParam.dwRecFileId = tInfo.dwRecId;
        CopyField(tUrlParam.szStartTime, sizeof(tUrlParam.szStartTime), tInfo.szStartTime);
        CopyField(tUrlParam.szResStartTime, sizeof(tUrlParam.szResStartTime), tInfo.szStartTime);
        CopyField(tUrlParam.szEndTime, sizeof(tUrlParam.szEndTime), tInfo.szEndTime);
        CopyField(tUrlParam.szResEndTime, sizeof(tUrlParam.szResEndTime), tInfo.szEndTime);
        tUrlParam.nVideoNum = 1;
        tUrlParam.anEncId[0] = 1;
        tUrlParam.nAudioNum = 1;
        tUrlParam.anSrcId[0] = 1;
        TNetRtspPlaybackUrl tUrl;
        memset(&tUrl, 0, sizeof(tUrl));
        // The address is asked for with the task's id, so the task has to exist first.
        nRet = NET_GetRtspPlaybackUrl(dwHandle, tUrlParam, &tUrl);
        if (nRet != 0) {
            SCENARA_LOG(2, "NET_GetRtspPlaybackUrl fail, nRet = %d \n", nRet);
            return false;
        }
        tUrl.szRtspUrl[sizeof(tUrl.szRtspUrl) - 1] = '\0';
        SCENARA_LOG(4, "Before: tNetRtspPlaybackUrl.szRtspUrl=%s\n",
                    UrlForLog(QString::fromUtf8(tUrl.szRtspUrl)).toUtf8().constData());
        nRet = NET_StartPlaybackEx(dwHandle, m_dwPlayTaskId);
        if (nRet != 0) {
            SCENARA_LOG(2, "NET_StartPlaybackEx fail, nRet = %d \n", nRet);
            return false;
        }
        TNetLoginInfo tLogin;
        memset(&tLogin, 0, sizeof(tLogin));
        // The full login is needed here, password included, which is why LoginAddress is not used.
        // Both copies are wiped further down.
        pMgr->GetLoginInfo(&tLogin);
        QString strUrl;
        bool bCredentials = false;
        const bool bUrl = LoginStreamUrl(QString::fromUtf8(tUrl.szRtspUrl), tLogin, &strUrl, &bCredentials);
        SCENARA_LOG(4, "After: tNetRtspPlaybackUrl.szRtspUrl=%s\n", UrlForLog(strUrl).toUtf8().constData());
        TDecRecDownloadTcpParam tDec;
        memset(&tDec, 0, sizeof(tDec));
        tDec.nChnId = tInfo.nChnId;
        tDec.nAudioNum = 1;
        memcpy(tDec.szFilePath, szFile, sizeof(tDec.szFilePath));
        // Name and password are handed over separately only when LoginStreamUrl asks for it
        // through bCredentials.
        if (bCredentials) {
            tLogin.szUserName[sizeof(tLogin.szUserName) - 1] = '\0';
            tLogin.szPassword[sizeof(tLogin.szPassword) - 1] = '\0';
            StrCopyN(tDec.szUserName, sizeof(tDec.szUserName), tLogin.szUserName);
            StrCopyN(tDec.szPassword, sizeof(tDec.szPassword), tLogin.szPassword);
        }
        memset(tLogin.szPassword, 0, sizeof(tLogin.szPassword));
        // LocalPath serves as a bounded copy for the address too. tDec may already hold the
        // password, so it is wiped on this exit as well.
        if (!bUrl || !LocalPath(strUrl, tDec.szUrl, sizeof(tDec.szUrl))) {
            memset(tDec.szPassword, 0, sizeof(tDec.szPassword));
            SCENARA_LOG(2, "DEC_StartRecDownloadTcp fail, nRet = %d \n", -1);
            return false;
        }
        tDec.pfCallBack = RecDownloadCallBack;
        tDec.pUser = this;
        // The lambda refers to tDec, so the password may be wiped only after the start has
        // returned; that happens for success and failure alike.
        const bool bStarted = fnStartDec([&tDec](uint32_t *pdwDec) { return DEC_StartRecDownloadTcp(tDec, pdwDec); });
        memset(tDec.szPassword, 0, sizeof(tDec.szPassword));
        if (!bStarted) {
            return false;
        }
        // m_bPlaybackStarted is still to be set by UpdateDecState. Until then the ticks of this
        // timer count the waiting time.
        m_pTimerDownloadProgress->start();
        return true;
    }

    // A camera sends the section by RTP to fixed ports of this computer.
    tParam.nChnNum = 1;
    // A reference into tParam: the lines below fill the task's parameters, which must be complete
    // before fnCreateTask sends them.
    TNetPlaybackChnParam &tChn = tParam.atChn[0];
    tChn.nChnId = 1;
    fnFillTimes(&tChn);
    tChn.dwDstIpv4 = pMgr->GetLocalIp();
    tChn.nVideoNum = 1;
    tChn.atVideo[0].wDstRtpPort = kCameraRtpPorts[0];
    tChn.atVideo[0].wDstRtcpPort = kCameraRtpPorts[1];
    tChn.nAudioNum = 1;
    tChn.atAudio[0].wDstRtpPort = kCameraRtpPorts[2];
    tChn.atAudio[0].wDstRtcpPort = kCameraRtpPorts[3];
    // The answer also fills tTaskInfo with the camera's source ports, which the decoder needs
    // below.
    if (!fnCreateTask(kPbTypeTimeScale, 0)) {
        return false;
    }
    const TNetLoginInfo tLogin = LoginAddress();
    TDecRecDownloadRtpParam tDec;
    memset(&tDec, 0, sizeof(tDec));
    tDec.nChnId = tInfo.nChnId;
    tDec.nAudioNum = 1;
    memcpy(tDec.szFilePath, szFile, sizeof(tDec.szFilePath));
    tDec.pfCallBack = RecDownloadCallBack;
    tDec.pUser = this;
    tDec.tAddr.dwLocalIp = pMgr->GetLocalIp();
    tDec.tAddr.wLocalVideoRtpPort = kCameraRtpPorts[0];
    tDec.tAddr.wLocalVideoRtcpPort = kCameraRtpPorts[1];
    tDec.tAddr.wLocalAudioRtpPort = kCameraRtpPorts[2];
    tDec.tAddr.wLocalAudioRtcpPort = kCameraRtpPorts[3];
    // The camera's side of the connection is IPv4 only here.
    tDec.tAddr.dwDeviceIp = tLogin.dwIPv4;
    const TNetPlaybackChnInfo &tSrc = tTaskInfo.atChn[0];
    tDec.tAddr.wDeviceVideoRtpPort = tSrc.atVideo[0].wSrcRtpPort;
    tDec.tAddr.wDeviceVideoRtcpPort = tSrc.atVideo[0].wSrcRtcpPort;
    tDec.tAddr.wDeviceAudioRtpPort = tSrc.atAudio[0].wSrcRtpPort;
    tDec.tAddr.wDeviceAudioRtcpPort = tSrc.atAudio[0].wSrcRtcpPort;
    // The playback itself is not started in this branch; UpdateDecState does it when the decoder
    // reports that it is ready.
    if (!fnStartDec([&tDec](uint32_t *pdwDec) { return DEC_StartRecDownloadRtp(tDec, pdwDec); })) {
        return false;
    }
    (void)NET_PlaybackForceKeyFrame(dwHandle, m_dwPlayTaskId, 1);
    // Set at once, so the RTP route does not go through the start wait and the first tick already
    // asks for the progress.
    m_bPlaybackStarted = true;
    // the end of the section shows only in the task's progress
    m_pTimerDownloadProgress->start();
    return true;
}

void CRecDownloadDlg::RecDownloadCallBack(TDecRecDownloadInfo tInfo, void *pUser)
{
    if (pUser == nullptr) {
        return;
    }
    static_cast<CRecDownloadDlg *>(pUser)->UpdateDecState(tInfo);
}

// Reacts to the states of the decoding SDK. It works on atomics and device calls and leaves the
// row's text and the run to the progress timer.
void CRecDownloadDlg::UpdateDecState(TDecRecDownloadInfo tInfo)
{
    // A late state of an earlier download carries another handle and is dropped. While a start is
    // under way the handle is not known yet, so the state is let through.
    if (tInfo.dwHandle != m_dwDecHandle && !m_bDecStarting) {
        return;
    }
    const uint32_t dwHandle = CDataMgr::GetInstance()->GetLoginHandle();
    // The decoder can take data now, so the device is told to play and then to play fast with all
    // frames. The results are only logged; a playback that did not start shows in the next
    // progress query.
    if (tInfo.dwState == DEC_DOWNLOAD_READY) {
        int nRet = NET_StartPlaybackEx(dwHandle, m_dwPlayTaskId);
        SCENARA_LOG(4, "NET_StartPlaybackEx, nRet = %d\n", nRet);
        TNetPlaybackVcrCtrl tCtrl;
        memset(&tCtrl, 0, sizeof(tCtrl));
        tCtrl.nTaskId = m_dwPlayTaskId;
        tCtrl.nChnId = 1;
        tCtrl.eCtrlCmd = kVcr8xFast;
        tCtrl.eFrameMode = kFrameModeAll;
        nRet = NET_PlaybackVcrCtrl(dwHandle, tCtrl);
        SCENARA_LOG(4, "NET_PlaybackVcrCtrl, nRet = %d\n", nRet);
        m_bPlaybackStarted = true;
    } else if (tInfo.dwState == DEC_DOWNLOAD_WRITING) {
        m_bPlaybackStarted = true;
    }
}

// Polls the playback task, as this scheme learns of the section's end in no other way. It turns
// the answer into a row status.
void CRecDownloadDlg::OnTimerDownloadProgressTimeOut()
{
    if (m_bNewScheme || m_dwPlayTaskId < 0) {
        return;
    }
    // With one tick a second, 29 ticks are waited out and the 30th fails the row, about half a
    // minute after the start.
    if (!m_bPlaybackStarted) {
        // a stream that never starts would hold the run for ever
        if (++m_nStartWaitTicks < STREAM_START_TICKS) {
            return;
        }
        SCENARA_LOG(2, "the stream of m_dwPlayTaskId=%d did not start\n", static_cast<int>(m_dwPlayTaskId));
        // The stop comes before the status, since handling FAIL moves the run on to the next row.
        StopRecDownload();
        emit SignalUpdateProgress(m_dwCurDownNo, RECDOWN_STATUS_FAIL, 0);
        return;
    }
    TNetPlaybackState tState;
    memset(&tState, 0, sizeof(tState));
    const int nRet =
        NET_QueryPlaybackProgress(CDataMgr::GetInstance()->GetLoginHandle(), m_dwPlayTaskId, m_nCurChnId, &tState);
    // FAIL is the default, so the query error and the unknown state below need only stop the
    // download.
    ERecDownStatus eStatus = RECDOWN_STATUS_FAIL;
    uint32_t dwProgress = 0;
    if (nRet != 0) {
        SCENARA_LOG(2, "NET_QueryPlaybackProgress fail, nRet =%d\n", nRet);
        StopRecDownload();
    } else {
        SCENARA_LOG(5, "tPlaybackState.ePlaybackState = %d\n", static_cast<int>(tState.ePlaybackState));
        if (tState.ePlaybackState == kPlaybackPlay) {
            tState.szSysTime[sizeof(tState.szSysTime) - 1] = '\0';
            const uint32_t dwCurTime = RecTimeToSec(tState.szSysTime);
            const uint32_t dwSpan = m_nRecEndTime - m_nRecStartTime;
            // A position outside the section is not taken as a failure: the row keeps its last
            // text and the next tick asks again.
            if (!SpanProgress(dwCurTime, m_nRecStartTime, m_nRecEndTime, &dwProgress)) {
                SCENARA_LOG(2,
                            "dwCurTime = %u, m_nRecStartTime = %d, m_dwTotalTime = %u, dwProgres > 100 || dwProgres < 0\n",
                            dwCurTime, static_cast<int>(m_nRecStartTime), dwSpan);
                return;
            }
            SCENARA_LOG(5, "[CDownloadDlg::DownLoadPorc] dwCurTime = %u, m_nRecStartTime = %d, m_dwTotalTime = %u\n",
                        dwCurTime, static_cast<int>(m_nRecStartTime), dwSpan);
            eStatus = RECDOWN_STATUS_DOWNLOADING;
        } else if (tState.ePlaybackState == kPlaybackOver) {
            // The decoder is stopped before FINISH goes out, so writing has ended when the row is
            // shown as complete.
            StopRecDownload();
            eStatus = RECDOWN_STATUS_FINISH;
        } else {
            StopRecDownload();
        }
    }
    SCENARA_LOG(5, "eRecDownStatus = %d, dwProgress = %u\n", static_cast<int>(eStatus), dwProgress);
    emit SignalUpdateProgress(m_dwCurDownNo, eStatus, dwProgress);
}

// Stops what the current scheme has running, chosen by m_bNewScheme, so callers that switch
// schemes must call it before the switch. Repeated calls do nothing more, because the flag, task
// id and handle are reset once used. Both paths return true, also after a failed device call.
bool CRecDownloadDlg::StopRecDownload()
{
    if (m_bNewScheme) {
        if (m_bFtpStarted) {
            SCENARA_LOG(2, "DEC_StopRecDownloadFtp begin\n");
            DEC_StopRecDownloadFtp();
            CDataMgr::GetInstance()->ReleaseDownloadPort();
            m_bFtpStarted = false;
            SCENARA_LOG(2, "DEC_StopRecDownloadFtp end\n");
        }
        return true;
    }
    const uint32_t dwHandle = CDataMgr::GetInstance()->GetLoginHandle();
    if (m_dwPlayTaskId >= 0) {
        const int nRet = NET_DestroyPlaybackTaskEx(dwHandle, m_dwPlayTaskId);
        if (nRet != 0) {
            SCENARA_LOG(2, "NET_DestroyPlaybackTaskEx nRet =%d\n", nRet);
        }
        // -1 marks that there is no task, which also makes a remaining progress tick return at
        // once.
        m_dwPlayTaskId = -1;
    }
    if (m_dwDecHandle != 0) {
        const int nRet = DEC_StopRecDownload(m_dwDecHandle);
        if (nRet != 0) {
            SCENARA_LOG(2, "DEC_StopRecDownload nRet =%d\n", nRet);
        }
        // With the handle at 0, late states of the stopped download no longer match in
        // UpdateDecState.
        m_dwDecHandle = 0;
    }
    m_pTimerDownloadProgress->stop();
    m_bPlaybackStarted = false;
    return true;
}

// A picture is fetched in a single call, so nothing is left running for it.
void CRecDownloadDlg::FinishCurItem()
{
    if (m_pTimerRpCtrlCheck->isActive()) {
        m_pTimerRpCtrlCheck->stop();
    }
    if (m_nDownType == DOWNTYPE_REC) {
        StopRecDownload();
    }
}

// The one place where a status changes the row's text and moves the run on. After a final status,
// m_bStatusHandled keeps further ones out until the task timer has started the next row.
void CRecDownloadDlg::OnUpdateCurItemProgress(uint dwDownNo, ERecDownStatus eState, uint dwProgress)
{
    SCENARA_LOG(5, "dwDownNo = %u, eState = %d, dwProgress = %u, m_bDownloading=%d\n", dwDownNo,
                static_cast<int>(eState), dwProgress, m_bDownloading ? 1 : 0);
    // a status queued before the run moved on belongs to an earlier row
    if (!m_bDownloading || dwDownNo != m_dwCurDownNo || m_bStatusHandled) {
        return;
    }
    const bool bCamera = CDataMgr::GetInstance()->IsCameraSession();
    // A camera's first failure is not shown. The number stays the same, so the task timer starts
    // the same row once more, and with m_bOldSchemeRetried set a further failure goes to the
    // switch below.
    if (m_nDownType == DOWNTYPE_REC && bCamera && eState == RECDOWN_STATUS_FAIL && !m_bOldSchemeRetried) {
        m_pTimerRpCtrlCheck->stop();
        StopRecDownload();
        m_bOldSchemeRetried = true;
        m_bStatusHandled = true;
        m_pTimerDownloadTask->start();
        SCENARA_LOG(2, "Failed to download the new ostrin scheme. Retry the old scheme\n");
        return;
    }
    const int nRow = static_cast<int>(dwDownNo) - 1;
    switch (eState) {
    case RECDOWN_STATUS_PREPARE:
        SetProgressText(nRow, tr("准备中"));
        return;
    case RECDOWN_STATUS_DOWNLOADING:
        // Data is arriving, so the check for a hanging start is no longer needed.
        m_pTimerRpCtrlCheck->stop();
        // The progress is in hundredths of a percent: 2500 is shown as "25.00%".
        SetProgressText(nRow, QString::asprintf("%.2f%%", dwProgress / 100.0));
        return;
    case RECDOWN_STATUS_FAIL:
    case RECDOWN_STATUS_FINISH:
        SetProgressText(nRow, eState == RECDOWN_STATUS_FAIL ? tr("下载失败") : tr("下载完成"));
        m_bStatusHandled = true;
        // Before the removal below, so that the decoder no longer writes to the file when it is
        // deleted.
        FinishCurItem();
        if (eState == RECDOWN_STATUS_FAIL && !m_strCurRecFile.isEmpty()) {
            QFile::remove(m_strCurRecFile);
        }
        // Cleared after success too; otherwise stopping the run during a later row would delete
        // this finished file.
        m_strCurRecFile.clear();
        // Points to the next table row, ticked or not; the task handler skips the unticked ones
        // and ends the run after the last.
        m_dwCurDownNo = dwDownNo + 1;
        m_pTimerDownloadTask->start();
        return;
    }
}

// Fetches, checks and writes the picture within this call and then emits the final status itself.
// Exits that emit nothing are reported as failed by OnTimerDownloadTaskTimeOut.
bool CRecDownloadDlg::StartPicDownload(TDownLoadRecInfo tInfo)
{
    const uint32_t dwHandle = CDataMgr::GetInstance()->GetLoginHandle();
    // Goes in as the room in the buffer and comes back as the picture's length, so it has to be
    // set again for each picture.
    m_tPicData.nPicDataLen = PIC_BUF_SIZE;
    TNetGetSnapPic tGet;
    memset(&tGet, 0, sizeof(tGet));
    tGet.nChnId = tInfo.nChnId;
    memcpy(tGet.szUri, tInfo.szUri, sizeof(tGet.szUri));
    memcpy(tGet.szTime, tInfo.szTime, sizeof(tGet.szTime));
    const int nRet = NET_GetSnapPic(dwHandle, tGet, &m_tPicData);
    SCENARA_LOG(4, "NET_GetSnapPic, nRet= %d, tGetSnapPic.szUri = %s\n", nRet, tGet.szUri);
    // the call answers 0 also when nothing came: the length tells
    if (nRet != 0 || m_tPicData.nPicDataLen <= 0 || m_tPicData.nPicDataLen > PIC_BUF_SIZE) {
        emit SignalUpdateProgress(m_dwCurDownNo, RECDOWN_STATUS_FAIL, 0);
        return false;
    }
    const QString strFolder = Folder(LOCALCFG_SNAP_DOWNLOADPICPATH);
    const QString strName = PicDownloadName(tInfo.nChnId, tInfo.szStartTime);
    if (!QDir().mkpath(strFolder) || strName.isEmpty()) {
        SCENARA_LOG(2, "picture folder %s or name of %s unusable\n", strFolder.toUtf8().constData(), tInfo.szStartTime);
        return false;
    }
    const QString strPicFullPath = QDir::toNativeSeparators(QDir(strFolder).filePath(strName));
    SCENARA_LOG(5, "strPicFullPath=%s\n", strPicFullPath.toUtf8().constData());
    char szPath[256];
    // szPath is not used afterwards: the copy only tests that the path fits 256 bytes. A name that
    // would lead out of the picture folder is refused as well.
    if (!InsideFolder(strFolder, strPicFullPath) || !LocalPath(strPicFullPath, szPath, sizeof(szPath))) {
        SCENARA_LOG(2, "strPicFullPath=%s refused\n", strPicFullPath.toUtf8().constData());
        return false;
    }
    QFile tFile(strPicFullPath);
    // An existing file of the same name is replaced.
    if (!tFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        SCENARA_LOG(2, "strPicFullPath=%s open fail\n", strPicFullPath.toUtf8().constData());
        emit SignalUpdateProgress(m_dwCurDownNo, RECDOWN_STATUS_FAIL, 0);
        return false;
    }
    const qint64 llWritten = tFile.write(m_tPicData.pszPicData, m_tPicData.nPicDataLen);
    // QFile buffers what it is given, so a full disk may show only at the flush. On a short write
    // or failed flush the partial file is removed.
    if (llWritten != m_tPicData.nPicDataLen || !tFile.flush()) {
        tFile.close();
        tFile.remove();
        SCENARA_LOG(2, "strPicFullPath=%s write fail\n", strPicFullPath.toUtf8().constData());
        emit SignalUpdateProgress(m_dwCurDownNo, RECDOWN_STATUS_FAIL, 0);
        return false;
    }
    tFile.close();
    SCENARA_LOG(4, "m_tPicData.nPicDataLen = %d, m_tPicData.pszPicData = %p\n", m_tPicData.nPicDataLen,
                static_cast<void *>(m_tPicData.pszPicData));
    // The file is closed before this, so the row is shown as complete only when the picture is on
    // disk under its final name.
    emit SignalUpdateProgress(m_dwCurDownNo, RECDOWN_STATUS_FINISH, 0);
    return true;
}

// The exported calls: argument checks, the trace line of each call, and the
// hand-over to the play handles.
#include "palvex.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <map>
#include <new>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

#include "alsapcm.h"
#include "audiocapture.h"
#include "decplay.h"
#include "decregistry.h"
#include "dectrace.h"
#include "ftpdownload.h"
#include "osdbmp.h"
#include "recdownload.h"
#include "urltext.h"
#include "x11window.h"

using namespace palvex;

namespace {

// DEC_Init calls not yet matched by DEC_Cleanup. The start calls for plays and downloads answer
// DEC_ERR_NOT_INIT while it is 0.
std::atomic<int> g_nInitCount{0};

// The start calls look the window up on the caller's thread, through one
// connection shared under a lock (a play thread opens its own).
std::mutex &WindowCheckMutex()
{
    // Made at the first use and never deleted, so it is still valid for a thread that runs while
    // the process destroys its static objects.
    static std::mutex *s_p = new std::mutex;
    return *s_p;
}
// Used with WindowCheckMutex held. WindowExists makes it when needed, CloseWindowCheck deletes it,
// and a later check makes a new one.
CPortDisplay *g_pWindowCheck = nullptr;

bool WindowExists(uint32_t dwWnd)
{
    if (dwWnd == 0) {
        return false;
    }
    std::lock_guard<std::mutex> lock(WindowCheckMutex());
    if (g_pWindowCheck == nullptr) {
        g_pWindowCheck = new CPortDisplay;
    }
    TPortRect rc;
    // Reading the size serves as the test for existence; the rectangle itself is not used here.
    if (g_pWindowCheck->GetClientRect(dwWnd, &rc)) {
        return true;
    }
    // No server answered: try a new connection next time.
    if (g_pWindowCheck->Connection() == nullptr) {
        // The object stays and just drops its connection state. If there is a connection, the
        // window was the problem, and the connection is kept for the next check.
        g_pWindowCheck->Close();
    }
    return false;
}

// The window's size of the moment (0 x 0 when it cannot be read).
void WindowSize(uint32_t dwWnd, int *pnWidth, int *pnHeight)
{
    *pnWidth = 0;
    *pnHeight = 0;
    // Opens no connection of its own and leaves 0 x 0 if WindowExists has not made the object. The
    // overlay call that uses this works on a play handle, and the start of each play has gone
    // through WindowExists.
    std::lock_guard<std::mutex> lock(WindowCheckMutex());
    TPortRect rc;
    if (dwWnd != 0 && g_pWindowCheck != nullptr && g_pWindowCheck->GetClientRect(dwWnd, &rc)) {
        *pnWidth = rc.nRight - rc.nLeft;
        *pnHeight = rc.nBottom - rc.nTop;
    }
}

// Ends every microphone capture (the last DEC_Cleanup).
void StopAllCaptures();

// The last step that needs the window lock in DEC_Cleanup. Deleting a null pointer is allowed, so
// it does not matter whether a window was ever looked up.
void CloseWindowCheck()
{
    std::lock_guard<std::mutex> lock(WindowCheckMutex());
    delete g_pWindowCheck;
    g_pWindowCheck = nullptr;
}

// Passes the result through, so that an exported call can trace and return in one expression. The
// text in strCall is built by the caller even when tracing is off; the long play start calls
// therefore ask TraceOn themselves first.
int Traced(int nRet, const std::string &strCall)
{
    if (TraceOn()) {
        TraceLine(strCall + " = " + std::to_string(nRet));
    }
    return nRet;
}

std::string PasswordText(const char *pField, size_t nSize)
{
    // The trace tells whether a password was set, not what it is or how long: an empty field shows
    // as two quotes, any other goes in as the same three stars.
    return pField == nullptr || pField[0] == '\0' ? "\"\"" : TraceText("***", nSize);
}

// The cap keeps a caller's mistake from freezing a window for minutes.
int StartDelay(int nMs)
{
    // -5 becomes 0, 300 stays 300 and 7000 becomes 5000.
    return nMs < 0 ? 0 : (nMs > 5000 ? 5000 : nMs);
}

// Hands a checked play to a new handle and its thread.
int StartHandle(TPlaySpec &tSpec, uint32_t *pdwHandle)
{
    CDecRegistry &registry = CDecRegistry::Get();
    // 0 stands for "no handle" throughout the exported calls, so it cannot be given to a play.
    const uint32_t dwHandle = registry.NewId();
    if (dwHandle == 0) {
        return DEC_ERR_NO_RESOURCE;
    }
    std::shared_ptr<CDecPlay> pPlay;
    try {
        // The constructor gets the whole specification, and running out of memory becomes an error
        // code here instead of an exception in the caller's program.
        pPlay = std::make_shared<CDecPlay>(dwHandle, tSpec);
    } catch (const std::bad_alloc &) {
        return DEC_ERR_NO_RESOURCE;
    }
    // In the registry before the thread runs, so its callbacks may name it.
    registry.Add(pPlay);
    if (!pPlay->Start()) {
        // The play was already added, so a failed start has to take it out again; otherwise the
        // handle could still be found. pPlay keeps the object alive until this function returns.
        registry.Stop(dwHandle);
        return DEC_ERR_NO_RESOURCE;
    }
    *pdwHandle = dwHandle;
    return 0;
}

// The fields every RTSP play record has, checked and copied into the handle's play settings (TPlaySpec).
template <typename T>
int RtspSpec(const T &t, TPlaySpec *ptSpec)
{
    // Shared by the TCP and UDP starts. The order of the checks decides which code a caller sees
    // when several things are wrong: not initialised first, then the texts and the URL, then the
    // window. ptSpec is filled after all of them have passed.
    if (g_nInitCount.load() <= 0) {
        return DEC_ERR_NOT_INIT;
    }
    std::string strUser;
    std::string strPassword;
    std::string strUrl;
    if (!FieldText(t.szUserName, sizeof(t.szUserName), &strUser) ||
        !FieldText(t.szPassword, sizeof(t.szPassword), &strPassword) || !FieldText(t.szUrl, sizeof(t.szUrl), &strUrl) ||
        !IsRtspUrl(strUrl)) {
        return DEC_ERR_INVALID_PARAM;
    }
    if (!WindowExists(t.dwWnd)) {
        return DEC_ERR_NO_WINDOW;
    }
    ptSpec->tSource.strUrl = UrlWithCredentials(strUrl, strUser, strPassword);
    ptSpec->tSource.strFormat = "rtsp";
    // Audio that the caller asked for is read and counted; it plays with its own calls.
    ptSpec->tSource.bAudio = t.nAudioNum > 0;
    // Added to the list, not assigned, because the caller has already stored its transport options
    // there. The option makes FFmpeg's RTSP client set up the video streams alone.
    if (!ptSpec->tSource.bAudio) {
        ptSpec->tSource.vecOptions.emplace_back("allowed_media_types", "video");
    }
    ptSpec->dwWnd = t.dwWnd;
    ptSpec->nDecodeMode = t.nDecodeMode;
    ptSpec->nStartDelay = StartDelay(t.nStartDelay);
    ptSpec->nDecodeThreads = t.nDecodeThreads;
    ptSpec->pfCallBack = t.pfCallBack;
    ptSpec->pUser = t.pUser;
    return 0;
}

int StartRtspTcp(const TDecRtspTcpPlayParam &t, uint32_t *pdwHandle)
{
    TPlaySpec tSpec;
    // Must come before RtspSpec, which appends to this list.
    tSpec.tSource.vecOptions = {{"rtsp_transport", "tcp"}};
    const int nRet = RtspSpec(t, &tSpec);
    return nRet != 0 ? nRet : StartHandle(tSpec, pdwHandle);
}

// Whether nothing holds a UDP port on any local address (where the RTP
// receiver binds it).
bool UdpPortFree(uint16_t wPort)
{
    // Tries to bind the port and lets it go again. If no socket can be made, the port counts as
    // taken.
    const int nFd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (nFd < 0) {
        return false;
    }
    sockaddr_in sa;
    // The zeroed address is INADDR_ANY, so the bind also fails when the port is held on just one
    // of the local addresses.
    memset(&sa, 0, sizeof(sa));
    sa.sin_family = AF_INET;
    sa.sin_port = htons(wPort);
    const bool bFree = bind(nFd, reinterpret_cast<sockaddr *>(&sa), sizeof(sa)) == 0;
    // Closed at once, since the real receiver has to bind the same port afterwards.
    close(nFd);
    return bFree;
}

int StartRtspUdp(const TDecRtspUdpPlayParam &t, uint32_t *pdwHandle)
{
    // The RTSP client takes its ports in pairs from one range, video first:
    // the record's ports must be such pairs, one after the other.
    const uint16_t wV = t.wVideoRtpPort;
    // The number of audio port pairs: 0, 1 or 2. A higher nAudioNum counts as 2, as the record has
    // no more ports.
    const int nAudio = t.nAudioNum <= 0 ? 0 : (t.nAudioNum == 1 ? 1 : 2);
    // For a first port of 5000 the record must hold 5000/5001 for video, 5002/5003 for the first
    // audio and 5004/5005 for the second. The limit of 65530 keeps the sixth port within 16 bits,
    // whatever the audio count. Before DEC_Init the test is skipped, so that RtspSpec can answer
    // DEC_ERR_NOT_INIT.
    if (g_nInitCount.load() > 0 &&
        (wV == 0 || wV > 65535 - 5 || t.wVideoRtcpPort != wV + 1 ||
         (nAudio >= 1 && (t.wAudioRtpPort != wV + 2 || t.wAudioRtcpPort != wV + 3)) ||
         (nAudio >= 2 && (t.wAudio2RtpPort != wV + 4 || t.wAudio2RtcpPort != wV + 5)))) {
        return DEC_ERR_INVALID_PARAM;
    }
    TPlaySpec tSpec;
    // The last port in use: 5000 with one audio gives 5000 + 1 + 2 = 5003, and without audio 5001.
    const int nLast = wV + 1 + 2 * nAudio;
    tSpec.tSource.vecOptions = {
        {"rtsp_transport", "udp"}, {"min_port", std::to_string(wV)}, {"max_port", std::to_string(nLast)}};
    int nRet = RtspSpec(t, &tSpec);
    if (nRet != 0) {
        return nRet;
    }
    // Comes after RtspSpec, so bad fields or a missing window are reported before a busy port. The
    // counter is an int because nLast can be 65535, which a 16-bit counter could not pass.
    for (int nPort = wV; nPort <= nLast; ++nPort) {
        if (!UdpPortFree(static_cast<uint16_t>(nPort))) {
            return DEC_ERR_PORT_IN_USE;
        }
    }
    return StartHandle(tSpec, pdwHandle);
}

bool RtpAudio(const TDecRtpAddr &a)
{
    // One port of the pair is enough to mean audio. RtpAddrValid then asks for all four audio
    // ports, so a half-filled record is refused instead of playing silently.
    return a.wLocalAudioRtpPort != 0 || a.wLocalAudioRtcpPort != 0;
}

// The record names the sender: without its address and ports nothing could be taken.
bool RtpAddrValid(const TDecRtpAddr &a)
{
    // dwLocalIp is not tested, so a record may leave it 0. The audio ports matter only when
    // RtpAudio says that there is audio.
    return !(a.wLocalVideoRtpPort == 0 || a.wLocalVideoRtcpPort == 0 || a.dwDeviceIp == 0 ||
             a.wDeviceVideoRtpPort == 0 || a.wDeviceVideoRtcpPort == 0 ||
             (RtpAudio(a) && (a.wLocalAudioRtpPort == 0 || a.wLocalAudioRtcpPort == 0 ||
                              a.wDeviceAudioRtpPort == 0 || a.wDeviceAudioRtcpPort == 0)));
}

// The RTP receiver of a checked record's addresses: the relay and the source reading it.
int RtpSource(const TDecRtpAddr &a, TAvSourceSpec *ptSource, std::shared_ptr<CRtpRelay> *ppRelay)
{
    // Fills the source so that the demuxer reads from the relay. The record must have passed
    // RtpAddrValid, as nothing is checked again here.
    const bool bAudio = RtpAudio(a);
    TRtpEnds tEnds;
    tEnds.dwLocalIp = a.dwLocalIp;
    tEnds.dwDeviceIp = a.dwDeviceIp;
    // Both arrays use the same order: video RTP, video RTCP, audio RTP, audio RTCP. It has to stay
    // the same on both sides, as the places in the arrays are all that tells the ports apart.
    const uint16_t awLocal[4] = {a.wLocalVideoRtpPort, a.wLocalVideoRtcpPort, a.wLocalAudioRtpPort,
                                 a.wLocalAudioRtcpPort};
    const uint16_t awDevice[4] = {a.wDeviceVideoRtpPort, a.wDeviceVideoRtcpPort, a.wDeviceAudioRtpPort,
                                  a.wDeviceAudioRtcpPort};
    memcpy(tEnds.awLocal, awLocal, sizeof(awLocal));
    memcpy(tEnds.awDevice, awDevice, sizeof(awDevice));
    try {
        *ppRelay = std::make_shared<CRtpRelay>();
    } catch (const std::bad_alloc &) {
        return DEC_ERR_NO_RESOURCE;
    }
    const int nRet = (*ppRelay)->Open(tEnds);
    if (nRet != 0) {
        // Dropped on failure, so the caller's specification does not hold a relay that is not
        // open.
        ppRelay->reset();
        return nRet;
    }
    // There is no URL: the relay describes its streams as SDP text, and the source opens that text
    // with FFmpeg's "sdp" format.
    ptSource->strSdp = (*ppRelay)->Sdp();
    ptSource->strFormat = "sdp";
    // FFmpeg opens nested protocols only when they are on the whitelist; the streams an SDP text
    // names need these two.
    ptSource->vecOptions = {{"protocol_whitelist", "udp,rtp"}};
    ptSource->pbEnded = (*ppRelay)->Ended();
    ptSource->bAudio = bAudio;
    return 0;
}

int StartRtp(const TDecRtpPlayParam &t, uint32_t *pdwHandle)
{
    // Same order of checks as in RtspSpec: initialised, record, window. The relay is opened after
    // them, so a refused call opens no relay.
    if (g_nInitCount.load() <= 0) {
        return DEC_ERR_NOT_INIT;
    }
    const TDecRtpAddr &a = t.tAddr;
    if (!RtpAddrValid(a)) {
        return DEC_ERR_INVALID_PARAM;
    }
    if (!WindowExists(t.dwWnd)) {
        return DEC_ERR_NO_WINDOW;
    }
    TPlaySpec tSpec;
    // Audio follows from the ports alone here; nAudioNum does not switch it off as it does in
    // StartDownloadRtp.
    const int nRet = RtpSource(a, &tSpec.tSource, &tSpec.pRelay);
    if (nRet != 0) {
        return nRet;
    }
    tSpec.dwWnd = t.dwWnd;
    tSpec.nDecodeMode = t.nDecodeMode;
    tSpec.nStartDelay = StartDelay(t.nStartDelay);
    tSpec.nDecodeThreads = t.nDecodeThreads;
    return StartHandle(tSpec, pdwHandle);
}

// The file a download writes: its field's text, a regular path.
int DownloadPath(const char *pField, size_t nSize, std::string *pstrPath)
{
    // An empty path is refused as well as one that FieldText rejects. The FTP call uses this for
    // its folder.
    return FieldText(pField, nSize, pstrPath) && !pstrPath->empty() ? 0 : DEC_ERR_INVALID_PARAM;
}

// Like RtspSpec in its text checks, but with a file path in place of a window, and the result goes
// to AddDownload instead of a play handle.
int StartDownloadTcp(const TDecRecDownloadTcpParam &t, uint32_t *pdwHandle)
{
    if (g_nInitCount.load() <= 0) {
        return DEC_ERR_NOT_INIT;
    }
    TDownloadSpec tSpec;
    std::string strUser;
    std::string strPassword;
    std::string strUrl;
    if (DownloadPath(t.szFilePath, sizeof(t.szFilePath), &tSpec.strPath) != 0 ||
        !FieldText(t.szUserName, sizeof(t.szUserName), &strUser) ||
        !FieldText(t.szPassword, sizeof(t.szPassword), &strPassword) || !FieldText(t.szUrl, sizeof(t.szUrl), &strUrl) ||
        !IsRtspUrl(strUrl)) {
        return DEC_ERR_INVALID_PARAM;
    }
    // The user name and password travel inside the URL, as they do for a play.
    tSpec.tSource.strUrl = UrlWithCredentials(strUrl, strUser, strPassword);
    tSpec.tSource.strFormat = "rtsp";
    tSpec.tSource.vecOptions = {{"rtsp_transport", "tcp"}};
    tSpec.tSource.bAudio = t.nAudioNum > 0;
    if (!tSpec.tSource.bAudio) {
        // Appended behind the transport option set above.
        tSpec.tSource.vecOptions.emplace_back("allowed_media_types", "video");
    }
    tSpec.pfCallBack = t.pfCallBack;
    tSpec.pUser = t.pUser;
    return AddDownload(tSpec, pdwHandle);
}

int StartDownloadRtp(const TDecRecDownloadRtpParam &t, uint32_t *pdwHandle)
{
    if (g_nInitCount.load() <= 0) {
        return DEC_ERR_NOT_INIT;
    }
    TDownloadSpec tSpec;
    if (DownloadPath(t.szFilePath, sizeof(t.szFilePath), &tSpec.strPath) != 0) {
        return DEC_ERR_INVALID_PARAM;
    }
    // A copy, so that the audio ports can be cleared when no audio is wanted. RtpAudio then finds
    // none, and both RtpAddrValid and RtpSource leave the audio side out, even if the caller
    // filled in the device's audio ports.
    TDecRtpAddr tAddr = t.tAddr;
    if (t.nAudioNum <= 0) {
        tAddr.wLocalAudioRtpPort = 0;
        tAddr.wLocalAudioRtcpPort = 0;
    }
    if (!RtpAddrValid(tAddr)) {
        return DEC_ERR_INVALID_PARAM;
    }
    const int nRet = RtpSource(tAddr, &tSpec.tSource, &tSpec.pRelay);
    if (nRet != 0) {
        return nRet;
    }
    // downloads come faster than real time
    tSpec.pRelay->UseMediaClock();
    tSpec.pfCallBack = t.pfCallBack;
    tSpec.pUser = t.pUser;
    return AddDownload(tSpec, pdwHandle);
}

std::string HandleCall(const char *pszName, uint32_t dwHandle)
{
    // The trace text of the calls that take a handle and nothing else.
    return TraceFormat("%s(dwHandle=%u)", pszName, dwHandle);
}

}  // namespace

int DEC_Init(void)
{
    static std::once_flag s_once;
    // Once for the process, however often the library is started and cleaned up; DEC_Cleanup does
    // not undo it.
    std::call_once(s_once, [] {
        InstallAvLog();
        avformat_network_init();
    });
    // Unlike the block above, this runs at each DEC_Init, and before Traced, so that this call's
    // own line comes after the reopening.
    TraceReopen();
    g_nInitCount++;
    return Traced(0, "DEC_Init()");
}

int DEC_Cleanup(void)
{
    int nRet = 0;
    int n = g_nInitCount.load();
    // Lowers the count but not below 0, even with several threads here: a failed exchange reloads
    // n and the test runs again. Afterwards n is the value before the step, so 1 marks the last
    // user, 2 leaves everything running, and 0 makes a surplus call do nothing.
    while (n > 0 && !g_nInitCount.compare_exchange_weak(n, n - 1)) {
    }
    if (n == 1) {
        // a download's thread would wait for itself
        nRet = CRecDownload::CurrentHandle() != 0 || InFtpCallBack() ? DEC_ERR_IN_CALLBACK
                                                                     : CDecRegistry::Get().StopAll();
        // The step above has already lowered the count, so a refusal has to raise it again; the
        // caller can then repeat DEC_Cleanup from outside the callback.
        if (nRet != 0) {
            g_nInitCount++;  // refused: still started
        } else {
            // Plays have ended by now. Downloads and captures follow, and the shared window
            // connection and the sound configuration go last, when their users are gone.
            StopAllDownloads();
            StopFtpDownload();
            StopAllCaptures();
            CloseWindowCheck();
            // the sound system's parsed configuration goes with the last user
            CAlsaPcm::FreeConfiguration();
        }
    }
    return Traced(nRet, "DEC_Cleanup()");
}

int DEC_StartPlayRtspTcp(TDecRtspTcpPlayParam tParam, uint32_t *pdwHandle)
{
    // Stays 0 unless the start succeeds, and is then stored in either case: after a failure the
    // caller's variable holds 0 and not an old handle. The UDP and RTP starts do the same.
    uint32_t dwHandle = 0;
    const int nRet = pdwHandle == nullptr ? DEC_ERR_INVALID_PARAM : StartRtspTcp(tParam, &dwHandle);
    if (pdwHandle != nullptr) {
        *pdwHandle = dwHandle;
    }
    // Asked here and not through Traced, so the long text is not built when tracing is off. The
    // password goes in through PasswordText.
    if (TraceOn()) {
        TraceLine(TraceFormat("DEC_StartPlayRtspTcp(nChnId=%d, nAudioNum=%d, szUserName=", tParam.nChnId,
                              tParam.nAudioNum) +
                  TraceText(tParam.szUserName, sizeof(tParam.szUserName)) +
                  ", szPassword=" + PasswordText(tParam.szPassword, sizeof(tParam.szPassword)) +
                  ", szUrl=" + TraceText(tParam.szUrl, sizeof(tParam.szUrl)) +
                  TraceFormat(", dwWnd=0x%x, nVideoNum=%d, nDecodeMode=%d, nDecodeThreads=%d, nTransport=%d, "
                              "nStartDelay=%d, pfCallBack=%p, pUser=%p, bLive=%d, bMp4Stream=%u, pdwHandle=%p) = %d, "
                              "handle=%u",
                              tParam.dwWnd, tParam.nVideoNum, tParam.nDecodeMode, tParam.nDecodeThreads,
                              tParam.nTransport, tParam.nStartDelay, reinterpret_cast<void *>(tParam.pfCallBack),
                              tParam.pUser, tParam.bLive, tParam.bMp4Stream, static_cast<void *>(pdwHandle), nRet,
                              dwHandle));
    }
    return nRet;
}

int DEC_StartPlayRtspUdp(TDecRtspUdpPlayParam tParam, uint32_t *pdwHandle)
{
    uint32_t dwHandle = 0;
    // The output pointer is checked before anything starts, since a play whose handle cannot be
    // returned could not be stopped by its caller.
    const int nRet = pdwHandle == nullptr ? DEC_ERR_INVALID_PARAM : StartRtspUdp(tParam, &dwHandle);
    if (pdwHandle != nullptr) {
        *pdwHandle = dwHandle;
    }
    // The two addresses are held in network byte order; ntohl makes the hex digits read in the
    // same order as the dotted form.
    if (TraceOn()) {
        TraceLine(TraceFormat("DEC_StartPlayRtspUdp(nChnId=%d, nAudioNum=%d, szUserName=", tParam.nChnId,
                              tParam.nAudioNum) +
                  TraceText(tParam.szUserName, sizeof(tParam.szUserName)) +
                  ", szPassword=" + PasswordText(tParam.szPassword, sizeof(tParam.szPassword)) +
                  ", szUrl=" + TraceText(tParam.szUrl, sizeof(tParam.szUrl)) +
                  TraceFormat(", dwLocalIp=0x%08x, wVideoRtpPort=%u, wVideoRtcpPort=%u, wAudioRtpPort=%u, "
                              "wAudioRtcpPort=%u, wAudio2RtpPort=%u, wAudio2RtcpPort=%u, dwRemoteIp=0x%08x, "
                              "dwWnd=0x%x, nVideoNum=%d, nDecodeMode=%d, nDecodeThreads=%d, nTransport=%d, "
                              "nStartDelay=%d, pfCallBack=%p, pUser=%p, bLive=%d, bMp4Stream=%u, pdwHandle=%p) = %d, "
                              "handle=%u",
                              ntohl(tParam.dwLocalIp), tParam.wVideoRtpPort, tParam.wVideoRtcpPort,
                              tParam.wAudioRtpPort, tParam.wAudioRtcpPort, tParam.wAudio2RtpPort,
                              tParam.wAudio2RtcpPort, ntohl(tParam.dwRemoteIp), tParam.dwWnd, tParam.nVideoNum,
                              tParam.nDecodeMode, tParam.nDecodeThreads, tParam.nTransport, tParam.nStartDelay,
                              reinterpret_cast<void *>(tParam.pfCallBack), tParam.pUser, tParam.bLive,
                              tParam.bMp4Stream, static_cast<void *>(pdwHandle), nRet, dwHandle));
    }
    return nRet;
}

int DEC_StartPlayRtp(TDecRtpPlayParam tParam, uint32_t *pdwHandle)
{
    uint32_t dwHandle = 0;
    // StartRtp gets the record by reference to this call's own copy, and copies what it needs into
    // the play's specification before returning.
    const int nRet = pdwHandle == nullptr ? DEC_ERR_INVALID_PARAM : StartRtp(tParam, &dwHandle);
    if (pdwHandle != nullptr) {
        *pdwHandle = dwHandle;
    }
    if (TraceOn()) {
        const TDecRtpAddr &a = tParam.tAddr;
        TraceLine(TraceFormat("DEC_StartPlayRtp(nChnId=%d, nAudioNum=%d, dwLocalIp=0x%08x, wLocalVideoRtpPort=%u, "
                              "wLocalVideoRtcpPort=%u, wLocalAudioRtpPort=%u, wLocalAudioRtcpPort=%u, "
                              "dwDeviceIp=0x%08x, wDeviceVideoRtpPort=%u, wDeviceVideoRtcpPort=%u, "
                              "wDeviceAudioRtpPort=%u, wDeviceAudioRtcpPort=%u, dwWnd=0x%x, nVideoNum=%d, "
                              "nDecodeMode=%d, nDecodeThreads=%d, nTransport=%d, nStartDelay=%d, bMp4Stream=%u, "
                              "pdwHandle=%p) = %d, handle=%u",
                              tParam.nChnId, tParam.nAudioNum, ntohl(a.dwLocalIp), a.wLocalVideoRtpPort,
                              a.wLocalVideoRtcpPort, a.wLocalAudioRtpPort, a.wLocalAudioRtcpPort, ntohl(a.dwDeviceIp),
                              a.wDeviceVideoRtpPort, a.wDeviceVideoRtcpPort, a.wDeviceAudioRtpPort,
                              a.wDeviceAudioRtcpPort, tParam.dwWnd, tParam.nVideoNum, tParam.nDecodeMode,
                              tParam.nDecodeThreads, tParam.nTransport, tParam.nStartDelay, tParam.bMp4Stream,
                              static_cast<void *>(pdwHandle), nRet, dwHandle));
    }
    return nRet;
}

int DEC_StopPlay(uint32_t dwHandle)
{
    // 0 is answered here, without asking the registry. Other values are judged by the registry's
    // Stop, whose code is returned as it is.
    const int nRet = dwHandle == 0 ? DEC_ERR_INVALID_HANDLE : CDecRegistry::Get().Stop(dwHandle);
    return Traced(nRet, HandleCall("DEC_StopPlay", dwHandle));
}

int DEC_SetPlayCallBack(uint32_t dwHandle, PFDecPlayCallBack pfCallBack, void *pUser)
{
    // The shared pointer keeps the play alive until this call returns, even if another thread
    // stops the handle in the meantime.
    std::shared_ptr<CDecPlay> pPlay = CDecRegistry::Get().Find(dwHandle);
    if (pPlay) {
        pPlay->SetPlayCallBack(pfCallBack, pUser);
    }
    return Traced(pPlay ? 0 : DEC_ERR_INVALID_HANDLE,
                  TraceFormat("DEC_SetPlayCallBack(dwHandle=%u, pfCallBack=%p, pUser=%p)", dwHandle,
                              reinterpret_cast<void *>(pfCallBack), pUser));
}

int DEC_SetIntellRuleInfoCallBack(uint32_t dwHandle, PFDecIntellRuleInfoCallBack pfCallBack, void *pUser)
{
    std::shared_ptr<CDecPlay> pPlay = CDecRegistry::Get().Find(dwHandle);
    if (pPlay) {
        // pUser is stored along with the callback in one call, so the two are handed over as a
        // pair.
        pPlay->SetRuleCallBack(pfCallBack, pUser);
    }
    return Traced(pPlay ? 0 : DEC_ERR_INVALID_HANDLE,
                  TraceFormat("DEC_SetIntellRuleInfoCallBack(dwHandle=%u, pfCallBack=%p, pUser=%p)", dwHandle,
                              reinterpret_cast<void *>(pfCallBack), pUser));
}

int DEC_VerticalSyncEnable(uint32_t dwHandle, int bEnable)
{
    std::shared_ptr<CDecPlay> pPlay = CDecRegistry::Get().Find(dwHandle);
    if (pPlay) {
        // Any value other than 0 switches it on.
        pPlay->SetVerticalSync(bEnable != 0);
    }
    return Traced(pPlay ? 0 : DEC_ERR_INVALID_HANDLE,
                  TraceFormat("DEC_VerticalSyncEnable(dwHandle=%u, bEnable=%d)", dwHandle, bEnable));
}

// A call on a handle that plays: 0, or the code of a bad handle.
template <typename F>
int OnPlay(uint32_t dwHandle, F f)
{
    // Holds the play through a shared pointer while f runs, so a DEC_StopPlay on another thread
    // cannot destroy it under f. The result of f becomes the result of the call, so f has to
    // return an int.
    std::shared_ptr<CDecPlay> pPlay = CDecRegistry::Get().Find(dwHandle);
    if (!pPlay) {
        return DEC_ERR_INVALID_HANDLE;
    }
    return f(*pPlay);
}

int DEC_PausePlay(uint32_t dwHandle)
{
    // The comma gives the lambda the value 0 after the pause, as OnPlay needs a result. A play
    // that was found therefore reports success.
    return Traced(OnPlay(dwHandle, [](CDecPlay &p) { return p.Pause(), 0; }), HandleCall("DEC_PausePlay", dwHandle));
}

int DEC_ResumePlay(uint32_t dwHandle)
{
    return Traced(OnPlay(dwHandle, [](CDecPlay &p) { return p.Resume(), 0; }), HandleCall("DEC_ResumePlay", dwHandle));
}

int DEC_ResetDecBuffer(uint32_t dwHandle, int nType)
{
    // nType is judged by the play itself; its refusal becomes DEC_ERR_INVALID_PARAM, while an
    // unknown handle gives DEC_ERR_INVALID_HANDLE.
    return Traced(OnPlay(dwHandle,
                         [nType](CDecPlay &p) { return p.ResetBuffer(nType) ? 0 : DEC_ERR_INVALID_PARAM; }),
                  TraceFormat("DEC_ResetDecBuffer(dwHandle=%u, nType=%d)", dwHandle, nType));
}

int DEC_RedrawLastFrame(uint32_t dwHandle)
{
    return Traced(OnPlay(dwHandle, [](CDecPlay &p) { return p.Redraw(), 0; }),
                  HandleCall("DEC_RedrawLastFrame", dwHandle));
}

int DEC_PlayAudio(uint32_t dwHandle, int eAudioType)
{
    // The play's own code is passed on, so unlike pausing this can fail on a good handle.
    return Traced(OnPlay(dwHandle, [eAudioType](CDecPlay &p) { return p.PlayAudio(eAudioType); }),
                  TraceFormat("DEC_PlayAudio(dwHandle=%u, eAudioType=%d)", dwHandle, eAudioType));
}

int DEC_SetAudioVolume(uint32_t dwHandle, uint32_t dwVol)
{
    return Traced(OnPlay(dwHandle, [dwVol](CDecPlay &p) { return p.SetVolume(dwVol); }),
                  TraceFormat("DEC_SetAudioVolume(dwHandle=%u, dwVol=%u)", dwHandle, dwVol));
}

namespace {

// A file path handed in: terminated within the longest path Linux takes.
bool PathArg(const char *pszPath, std::string *pstr)
{
    if (pszPath == nullptr) {
        return false;
    }
    // Reads at most 4096 bytes. A result of 4096 means no terminator was found there, so the
    // longest accepted path has 4095 characters; an empty one is refused too.
    const size_t nLen = strnlen(pszPath, 4096);
    if (nLen == 0 || nLen == 4096) {
        return false;
    }
    pstr->assign(pszPath, nLen);
    return true;
}

}  // namespace

int DEC_LocalSnapshot(uint32_t dwHandle, const char *pszPath)
{
    std::string strPath;
    // The path is checked first: with a bad path and a bad handle the answer is
    // DEC_ERR_INVALID_PARAM.
    const int nRet = PathArg(pszPath, &strPath)
                         ? OnPlay(dwHandle, [&strPath](CDecPlay &p) { return p.Snapshot(strPath); })
                         : DEC_ERR_INVALID_PARAM;
    return Traced(nRet, TraceFormat("DEC_LocalSnapshot(dwHandle=%u, pszPath=", dwHandle) + TraceText(pszPath, 4096) +
                            ")");
}

int DEC_StartLocalRecord(uint32_t dwHandle, const char *pszPath, int nSize)
{
    std::string strPath;
    // The size is widened before it is multiplied: 3000000 KB are 3072000000 bytes, more than a
    // 32-bit int holds. 0 is let through, a negative size is not.
    const int nRet = PathArg(pszPath, &strPath) && nSize >= 0
                         ? OnPlay(dwHandle,
                                  [&strPath, nSize](CDecPlay &p) {
                                      // the pack size comes in KB
                                      return p.StartRecord(strPath, static_cast<int64_t>(nSize) * 1024);
                                  })
                         : DEC_ERR_INVALID_PARAM;
    return Traced(nRet, TraceFormat("DEC_StartLocalRecord(dwHandle=%u, pszPath=", dwHandle) +
                            TraceText(pszPath, 4096) + TraceFormat(", nSize=%d)", nSize));
}

int DEC_StopLocalRecord(uint32_t dwHandle)
{
    return Traced(OnPlay(dwHandle, [](CDecPlay &p) { return p.StopRecord(); }),
                  HandleCall("DEC_StopLocalRecord", dwHandle));
}

// A yes/no call: a bad handle records nothing.
int DEC_IsLocalRecording(uint32_t dwHandle)
{
    // Comparing with 1 turns the error code of an unknown handle into a plain 0, so the caller
    // cannot mistake it for "yes".
    return Traced(OnPlay(dwHandle, [](CDecPlay &p) { return p.IsRecording() ? 1 : 0; }) == 1 ? 1 : 0,
                  HandleCall("DEC_IsLocalRecording", dwHandle));
}

namespace {

// The overlay of a record: null to remove it, else its picture and place.
int OverlayOfParam(const TDecOsdParam &t, int bDraw, uint32_t dwWnd,
                   std::shared_ptr<const CWindowRender::TOverlay> *ppOverlay)
{
    // Emptied first, so each early return leaves no overlay. DEC_OK with a null overlay means
    // "remove it"; with an error code the caller leaves the present one in place.
    ppOverlay->reset();
    // A record of zeros removes the overlay even when bDraw is set. nX and nY count as well: a
    // record with just a position is not all zero, and goes on to fail in ParseOsdBmp for its
    // missing buffer.
    const bool bAllZero = t.nX == 0 && t.nY == 0 && t.nWidth == 0 && t.nHeight == 0 && t.nOsdBuf == 0 &&
                          t.pOsdBuf == nullptr;
    if (bDraw == 0 || bAllZero) {
        return DEC_OK;
    }
    // 0 is allowed and means the picture's own size. Negative positions pass, so an overlay may
    // begin left of or above the window.
    if (t.nWidth < 0 || t.nHeight < 0) {
        return DEC_ERR_INVALID_PARAM;
    }
    std::shared_ptr<CWindowRender::TOverlay> pOverlay;
    try {
        pOverlay = std::make_shared<CWindowRender::TOverlay>();
    } catch (const std::bad_alloc &) {
        return DEC_ERR_NO_RESOURCE;
    }
    // Copies the pixels, so the caller may free its buffer as soon as DEC_SetOsdParam returns.
    const int nRet = ParseOsdBmp(t.pOsdBuf, t.nOsdBuf, &pOverlay->tPicture);
    if (nRet != DEC_OK) {
        return nRet;
    }
    pOverlay->nX = t.nX;
    pOverlay->nY = t.nY;
    // no size given: the picture's own
    pOverlay->nWidth = t.nWidth > 0 ? t.nWidth : pOverlay->tPicture.nWidth;
    // Each side falls back by itself: a 100 x 50 picture with width 200 and height 0 given is
    // drawn as 200 x 50.
    pOverlay->nHeight = t.nHeight > 0 ? t.nHeight : pOverlay->tPicture.nHeight;
    // Records how large the window was when the position and size were given. It stays 0 x 0 if
    // the window cannot be read, which is not an error.
    WindowSize(dwWnd, &pOverlay->nRefWidth, &pOverlay->nRefHeight);
    *ppOverlay = std::move(pOverlay);
    return DEC_OK;
}

}  // namespace

int DEC_SetOsdParam(uint32_t dwHandle, TDecOsdParam tParam, int bDraw)
{
    // The lambda runs before OnPlay returns, so it may refer to tParam. The overlay is handed over
    // complete and only on success, so a bad picture leaves the one now shown.
    const int nRet = OnPlay(dwHandle, [&tParam, bDraw](CDecPlay &p) {
        std::shared_ptr<const CWindowRender::TOverlay> pOverlay;
        const int n = OverlayOfParam(tParam, bDraw, p.Window(), &pOverlay);
        if (n == DEC_OK) {
            p.SetOverlay(std::move(pOverlay));
        }
        return n;
    });
    return Traced(nRet, TraceFormat("DEC_SetOsdParam(dwHandle=%u, nX=%d, nY=%d, nWidth=%d, nHeight=%d, nOsdBuf=%d, "
                                    "pOsdBuf=%p, bDraw=%d)",
                                    dwHandle, tParam.nX, tParam.nY, tParam.nWidth, tParam.nHeight, tParam.nOsdBuf,
                                    static_cast<const void *>(tParam.pOsdBuf), bDraw));
}

int DEC_SetDisplayRegion(uint32_t dwHandle, TDecDisplayRegion tRegion)
{
    // Two ways to ask for the whole picture: bEnable 0, whatever the edges say, or four zero
    // edges.
    const bool bWhole = tRegion.bEnable == 0 ||
                        (tRegion.nLeft == 0 && tRegion.nRight == 0 && tRegion.nTop == 0 && tRegion.nBottom == 0);
    // An enabled region needs edges of at least 0 and must be at least one pixel wide and high.
    const bool bValid = bWhole || (tRegion.nLeft >= 0 && tRegion.nTop >= 0 && tRegion.nRight > tRegion.nLeft &&
                                   tRegion.nBottom > tRegion.nTop);
    const int nRet = !bValid ? DEC_ERR_INVALID_PARAM : OnPlay(dwHandle, [&tRegion, bWhole](CDecPlay &p) {
        // a region is of one window: another's would zoom the wrong picture
        if (tRegion.dwWnd != p.Window()) {
            return DEC_ERR_INVALID_PARAM;
        }
        if (bWhole) {
            // Four zeros stand for the whole picture here too, so stale edges in a disabled record
            // are not passed on.
            p.SetRegion(0, 0, 0, 0);
            return DEC_OK;
        }
        // beyond the picture there is nothing to show (a part beyond it is cut off when drawn)
        int nWidth = 0;
        int nHeight = 0;
        // Only the left and top edges are compared. In a 1920 x 1080 picture a region from 1900 to
        // 2000 passes, while one that begins at 1920 is refused. While no picture size is known
        // the test is skipped.
        if (p.PictureSize(&nWidth, &nHeight) && (tRegion.nLeft >= nWidth || tRegion.nTop >= nHeight)) {
            return DEC_ERR_INVALID_PARAM;
        }
        p.SetRegion(tRegion.nLeft, tRegion.nRight, tRegion.nTop, tRegion.nBottom);
        return DEC_OK;
    });
    return Traced(nRet, TraceFormat("DEC_SetDisplayRegion(dwHandle=%u, nLeft=%d, nRight=%d, nTop=%d, nBottom=%d, "
                                    "dwWnd=0x%x, bEnable=%d)",
                                    dwHandle, tRegion.nLeft, tRegion.nRight, tRegion.nTop, tRegion.nBottom,
                                    tRegion.dwWnd, tRegion.bEnable));
}

int DEC_GetDecStatistics(uint32_t dwHandle, TDecStatistics *ptStatistics)
{
    const int nRet = ptStatistics == nullptr ? DEC_ERR_INVALID_PARAM : OnPlay(dwHandle, [ptStatistics](CDecPlay &p) {
        // The same as DEC_GetDecStatisticsEx with nAudioType 2.
        p.Statistics(2, ptStatistics);
        return 0;
    });
    return Traced(nRet, TraceFormat("DEC_GetDecStatistics(dwHandle=%u, ptStatistics=%p)", dwHandle,
                                    static_cast<void *>(ptStatistics)));
}

int DEC_GetDecStatisticsEx(uint32_t dwHandle, int nAudioType, void *pStatistics)
{
    // The untyped pointer is taken as a TDecStatistics whatever nAudioType says, so the caller
    // must provide that record in full.
    TDecStatistics *pt = static_cast<TDecStatistics *>(pStatistics);
    const int nRet = pt == nullptr ? DEC_ERR_INVALID_PARAM : OnPlay(dwHandle, [pt, nAudioType](CDecPlay &p) {
        p.Statistics(nAudioType, pt);
        return 0;
    });
    return Traced(nRet, TraceFormat("DEC_GetDecStatisticsEx(dwHandle=%u, nAudioType=%d, pStatistics=%p)", dwHandle,
                                    nAudioType, pStatistics));
}

namespace {

// Capture handles given out and not yet stopped.
std::mutex &CaptureMutex()
{
    static std::mutex *s_p = new std::mutex;
    return *s_p;
}
std::map<uint32_t, std::unique_ptr<CAudioCapture>> &Captures()
{
    // Use it with CaptureMutex held. Like the mutex it is never deleted, so the end of the process
    // does not destroy captures behind a running thread.
    static auto *s_p = new std::map<uint32_t, std::unique_ptr<CAudioCapture>>;
    return *s_p;
}

void StopAllCaptures()
{
    std::map<uint32_t, std::unique_ptr<CAudioCapture>> mapStopped;
    {
        // The swap empties the shared map in one short step. Other capture calls are then not held
        // up while the threads end, and already find these handles unknown.
        std::lock_guard<std::mutex> lock(CaptureMutex());
        mapStopped.swap(Captures());
    }
    // destroyed outside the lock: each waits for its thread
    mapStopped.clear();
}

}  // namespace

int DEC_StartAudioCaptureAndSend(TDecAudioCaptureParam tParam, uint32_t *pdwCapHandle)
{
    int nRet = DEC_OK;
    uint32_t dwCap = 0;
    // Only the target address and its RTP port are required here; the local address, the local
    // ports and the remote RTCP port may be 0.
    if (pdwCapHandle == nullptr || tParam.dwRemoteIp == 0 || tParam.wRemoteRtpPort == 0) {
        nRet = DEC_ERR_INVALID_PARAM;
    } else {
        std::unique_ptr<CAudioCapture> pCapture(new (std::nothrow) CAudioCapture(tParam));
        nRet = pCapture ? pCapture->Start() : DEC_ERR_NO_RESOURCE;
        if (nRet == DEC_OK) {
            // The number comes from the same source as the play handles, but is kept in the
            // capture map and not in the registry.
            dwCap = CDecRegistry::Get().NewId();
            if (dwCap == 0) {
                // The capture is already running at this point; pCapture still owns it and
                // destroys it at the end of the block.
                nRet = DEC_ERR_NO_RESOURCE;
            } else {
                std::lock_guard<std::mutex> lock(CaptureMutex());
                Captures()[dwCap] = std::move(pCapture);
            }
        }
    }
    if (pdwCapHandle != nullptr) {
        *pdwCapHandle = dwCap;
    }
    // Start as empty strings, so the trace has something to print if inet_ntop fails. The
    // addresses are passed as they are, since inet_ntop expects network byte order.
    char szLocal[INET_ADDRSTRLEN] = "";
    char szRemote[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &tParam.dwLocalIp, szLocal, sizeof(szLocal));
    inet_ntop(AF_INET, &tParam.dwRemoteIp, szRemote, sizeof(szRemote));
    return Traced(nRet, TraceFormat("DEC_StartAudioCaptureAndSend(nCapDevice=%d, nAudioEncType=%d, nSampleRate=%d, "
                                    "dwLocalIp=%s, wLocalRtpPort=%u, wLocalRtcpPort=%u, dwRemoteIp=%s, "
                                    "wRemoteRtpPort=%u, wRemoteRtcpPort=%u, dwCapHandle=%u)",
                                    tParam.nCapDevice, tParam.nAudioEncType, tParam.nSampleRate, szLocal,
                                    tParam.wLocalRtpPort, tParam.wLocalRtcpPort, szRemote, tParam.wRemoteRtpPort,
                                    tParam.wRemoteRtcpPort, dwCap));
}

int DEC_IsAudioCapture(uint32_t dwCapHandle)
{
    std::lock_guard<std::mutex> lock(CaptureMutex());
    // An entry stays in the map until it is stopped, so 1 means "started and not yet stopped". An
    // unknown handle gives 0, not an error.
    return Traced(Captures().count(dwCapHandle) != 0 ? 1 : 0,
                  TraceFormat("DEC_IsAudioCapture(dwCapHandle=%u)", dwCapHandle));
}

int DEC_StopAudioCaptureAndSend(uint32_t dwCapHandle)
{
    // Moved out of the map under the lock and destroyed after it. If two threads stop the same
    // handle, one finds it and the other gets DEC_ERR_INVALID_HANDLE.
    std::unique_ptr<CAudioCapture> pCapture;
    {
        std::lock_guard<std::mutex> lock(CaptureMutex());
        auto it = Captures().find(dwCapHandle);
        if (it != Captures().end()) {
            pCapture = std::move(it->second);
            Captures().erase(it);
        }
    }
    // Worked out before the reset below, which empties the pointer it depends on.
    const int nRet = pCapture ? DEC_OK : DEC_ERR_INVALID_HANDLE;
    // waits for the capture's thread, so nothing is sent after the return
    pCapture.reset();
    return Traced(nRet, TraceFormat("DEC_StopAudioCaptureAndSend(dwCapHandle=%u)", dwCapHandle));
}

int DEC_StartRecDownloadTcp(TDecRecDownloadTcpParam tParam, uint32_t *pdwHandle)
{
    uint32_t dwHandle = 0;
    // As for the plays, a null output pointer is refused before the download starts.
    const int nRet = pdwHandle == nullptr ? DEC_ERR_INVALID_PARAM : StartDownloadTcp(tParam, &dwHandle);
    if (pdwHandle != nullptr) {
        *pdwHandle = dwHandle;
    }
    return Traced(nRet, TraceFormat("DEC_StartRecDownloadTcp(nChnId=%d, nAudioNum=%d, szFilePath=", tParam.nChnId,
                                    tParam.nAudioNum) +
                            TraceText(tParam.szFilePath, sizeof(tParam.szFilePath)) +
                            ", szUserName=" + TraceText(tParam.szUserName, sizeof(tParam.szUserName)) +
                            ", szPassword=" + PasswordText(tParam.szPassword, sizeof(tParam.szPassword)) +
                            ", szUrl=" + TraceText(tParam.szUrl, sizeof(tParam.szUrl)) +
                            TraceFormat(", pfCallBack=%p, pUser=%p), handle=%u",
                                        reinterpret_cast<void *>(tParam.pfCallBack), tParam.pUser, dwHandle));
}

int DEC_StartRecDownloadRtp(TDecRecDownloadRtpParam tParam, uint32_t *pdwHandle)
{
    uint32_t dwHandle = 0;
    const int nRet = pdwHandle == nullptr ? DEC_ERR_INVALID_PARAM : StartDownloadRtp(tParam, &dwHandle);
    if (pdwHandle != nullptr) {
        *pdwHandle = dwHandle;
    }
    // The trace shows the record as the caller filled it in, including audio ports that
    // StartDownloadRtp cleared in its own copy.
    const TDecRtpAddr &a = tParam.tAddr;
    return Traced(nRet, TraceFormat("DEC_StartRecDownloadRtp(nChnId=%d, nAudioNum=%d, szFilePath=", tParam.nChnId,
                                    tParam.nAudioNum) +
                            TraceText(tParam.szFilePath, sizeof(tParam.szFilePath)) +
                            TraceFormat(", dwLocalIp=0x%08x, wLocalVideoRtpPort=%u, wLocalVideoRtcpPort=%u, "
                                        "wLocalAudioRtpPort=%u, wLocalAudioRtcpPort=%u, dwDeviceIp=0x%08x, "
                                        "wDeviceVideoRtpPort=%u, wDeviceVideoRtcpPort=%u, wDeviceAudioRtpPort=%u, "
                                        "wDeviceAudioRtcpPort=%u, pfCallBack=%p, pUser=%p), handle=%u",
                                        ntohl(a.dwLocalIp), a.wLocalVideoRtpPort, a.wLocalVideoRtcpPort,
                                        a.wLocalAudioRtpPort, a.wLocalAudioRtcpPort, ntohl(a.dwDeviceIp),
                                        a.wDeviceVideoRtpPort, a.wDeviceVideoRtcpPort, a.wDeviceAudioRtpPort,
                                        a.wDeviceAudioRtcpPort, reinterpret_cast<void *>(tParam.pfCallBack),
                                        tParam.pUser, dwHandle));
}

int DEC_StopRecDownload(uint32_t dwHandle)
{
    // Download handles are resolved by StopDownload and not through CDecRegistry, the path
    // DEC_StopPlay takes.
    return Traced(StopDownload(dwHandle), HandleCall("DEC_StopRecDownload", dwHandle));
}

int DEC_StartRecDownloadFtp(TDecRecDownloadFtpParam tParam)
{
    std::string strFolder;
    int nRet = 0;
    // The IPv4 address may be 0 only when bEnableIPv6 is set; the port is needed in both cases. No
    // handle is given out: the state and stop calls below name no download.
    if (g_nInitCount.load() <= 0) {
        nRet = DEC_ERR_NOT_INIT;
    } else if (DownloadPath(tParam.szSavePath, sizeof(tParam.szSavePath), &strFolder) != 0 ||
               (tParam.tDecRemoteIpAddr.bEnableIPv6 == 0 && tParam.tDecRemoteIpAddr.dwIPv4 == 0) ||
               tParam.tDecRemoteIpAddr.wPort == 0) {
        nRet = DEC_ERR_INVALID_PARAM;
    } else {
        nRet = StartFtpDownload(tParam, strFolder);
    }
    const TDecIpAddr &r = tParam.tDecRemoteIpAddr;
    return Traced(nRet, TraceFormat("DEC_StartRecDownloadFtp(nChnId=%d, dwStartTime=%u, dwEndTime=%u, "
                                    "dwPackSize=%u, dwRecId=%u, bEnableIPv6=%u, dwIPv4=0x%08x, wPort=%u, szSavePath=",
                                    tParam.nChnId, tParam.dwStartTime, tParam.dwEndTime, tParam.dwPackSize,
                                    tParam.dwRecId, r.bEnableIPv6, ntohl(r.dwIPv4), r.wPort) +
                            TraceText(tParam.szSavePath, sizeof(tParam.szSavePath)) + ")");
}

int DEC_GetRecDownloadFtpState(uint32_t *pdwState)
{
    // The trace below prints *pdwState, the very value the caller receives, instead of asking for
    // the state again, which could have changed by then.
    if (pdwState != nullptr) {
        *pdwState = FtpDownloadState();
    }
    return Traced(pdwState == nullptr ? DEC_ERR_INVALID_PARAM : DEC_OK,
                  TraceFormat("DEC_GetRecDownloadFtpState(pdwState=%p), state=%u", static_cast<void *>(pdwState),
                              pdwState == nullptr ? 0u : *pdwState));
}

int DEC_StopRecDownloadFtp(void)
{
    return Traced(StopFtpDownload(), "DEC_StopRecDownloadFtp()");
}

/*
 * Fetches one recording over HTTP on a thread of its own and keeps the single transfer of the
 * process in a global slot guarded by a mutex. StartFtpDownload fills the slot and launches Run,
 * which calls Transfer: connect, send the GET, parse the head, copy the body into the ".part"
 * file, then rename it. Progress goes through Status, which stores the state for polling and calls
 * the caller's callback. StopFtpDownload empties the slot, raises the stop flag, joins the thread
 * and removes what is partial. Wait polls that flag, so a stop can cut short a connect or a read.
 */
#include "ftpdownload.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace palvex {

namespace {

const int kConnectTimeoutMs = 10000;
// No byte for this long breaks the transfer.
const int kReadTimeoutMs = 10000;
// Checked while the blank line that ends the head is still missing, so a peer that never sends one
// cannot make the buffer grow without end.
const size_t kMaxHead = 16384;

// Per thread, so it reads true just for code running on the transfer thread inside the callback;
// another thread calling at the same moment sees false and may stop the transfer.
thread_local bool t_bInFtpCallBack = false;

// One transfer and its thread. The record is held by value because the thread reads it after the
// start call has returned. The three atomic flags carry news between the threads: m_bStop goes in
// from the stopping side, m_bEnded and m_bDone come out from Run.
class CFtpDownload {
public:
    CFtpDownload(const TDecRecDownloadFtpParam &tParam, const std::string &strFolder)
        : m_tParam(tParam), m_bStop(false), m_bDone(false), m_bEnded(false)
    {
        // An empty folder stays empty, giving a name relative to the working directory; otherwise
        // exactly one slash is ensured. "/rec" with channel 1, start 100 and end 200 gives
        // "/rec/1_100_200.mp4".
        const std::string strDir = strFolder.empty() || strFolder.back() == '/' ? strFolder : strFolder + "/";
        m_strFile = strDir + FtpFileName(tParam.nChnId, tParam.dwStartTime, tParam.dwEndTime);
        m_strPart = m_strFile + ".part";
    }
    // Joining here is a must: destroying a std::thread that is still joinable terminates the
    // process.
    ~CFtpDownload() { Finish(); }
    // Ends the thread and waits for it.
    void Finish()
    {
        m_bStop = true;
        // The check makes a second call harmless, as when StopFtpDownload calls Finish and the
        // destructor does so again, and covers an object whose thread never started.
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    bool Start()
    {
        try {
            m_thread = std::thread(&CFtpDownload::Run, this);
        } catch (const std::system_error &) {
            return false;
        }
        return true;
    }
    bool Done() const { return m_bDone; }
    // Whether the transfer reported an end of its own (the stop did not end it).
    bool Ended() const { return m_bEnded; }
    // After the thread ended: what is left of an unfinished file goes.
    void RemovePart() { unlink(m_strPart.c_str()); }

private:
    void Run();
    uint32_t Transfer();
    int Connect();
    // Until the socket is ready for nEvents: false on stop, time-out or error.
    bool Wait(int nFd, short nEvents, int nTimeoutMs);
    void Status(uint32_t dwStatus, uint32_t dwCurTime);

    const TDecRecDownloadFtpParam m_tParam;
    std::string m_strFile;
    std::string m_strPart;
    std::atomic<bool> m_bStop;
    std::atomic<bool> m_bDone;
    std::atomic<bool> m_bEnded;
    std::thread m_thread;
};

std::mutex &FtpMutex()
{
    // Allocated and never freed, so the mutex stays valid while static objects are being destroyed
    // at exit.
    static std::mutex *s_p = new std::mutex;
    return *s_p;
}
// Guarded by FtpMutex. A finished transfer stays here until the next start or stop takes it out.
std::unique_ptr<CFtpDownload> g_pFtp;
std::atomic<uint32_t> g_dwFtpState{0};

void CFtpDownload::Status(uint32_t dwStatus, uint32_t dwCurTime)
{
    // The state is stored even after a stop was asked for; just the callback is held back then.
    // StopFtpDownload relies on this to leave a real end state in place.
    g_dwFtpState = dwStatus;
    if (m_tParam.pfCallBack != nullptr && !m_bStop) {
        t_bInFtpCallBack = true;
        m_tParam.pfCallBack(dwStatus, dwCurTime, m_tParam.pUser);
        t_bInFtpCallBack = false;
    }
}

// Polls in slices of 100 ms, so a stop is noticed about that soon even under a 10 s limit. The
// deadline is taken once per call from the steady clock, so interrupted polls and clock changes do
// not extend it.
bool CFtpDownload::Wait(int nFd, short nEvents, int nTimeoutMs)
{
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    while (!m_bStop) {
        pollfd pfd = {nFd, nEvents, 0};
        const int n = poll(&pfd, 1, 100);
        if (n > 0) {
            // Also reached for an error or hang-up on the socket; the caller's getsockopt or recv
            // then finds out which.
            return true;
        }
        if (n < 0 && errno != EINTR) {
            return false;
        }
        if (std::chrono::steady_clock::now() >= tEnd) {
            return false;
        }
    }
    return false;
}

int CFtpDownload::Connect()
{
    const TDecIpAddr &r = m_tParam.tDecRemoteIpAddr;
    const TDecIpAddr &l = m_tParam.tDecLocalIpAddr;
    sockaddr_storage ss;
    sockaddr_storage ssLocal;
    memset(&ss, 0, sizeof(ss));
    memset(&ssLocal, 0, sizeof(ssLocal));
    socklen_t nLen = 0;
    bool bLocal = false;
    if (r.bEnableIPv6 != 0) {
        sockaddr_in6 *p = reinterpret_cast<sockaddr_in6 *>(&ss);
        p->sin6_family = AF_INET6;
        p->sin6_port = htons(r.wPort);
        memcpy(&p->sin6_addr, r.awIPv6, sizeof(p->sin6_addr));
        nLen = sizeof(*p);
        sockaddr_in6 *pl = reinterpret_cast<sockaddr_in6 *>(&ssLocal);
        pl->sin6_family = AF_INET6;
        memcpy(&pl->sin6_addr, l.awIPv6, sizeof(pl->sin6_addr));
        // The local address counts only if it is of the same family as the remote one and not all
        // zero; otherwise the system picks the source address.
        bLocal = l.bEnableIPv6 != 0 && !IN6_IS_ADDR_UNSPECIFIED(&pl->sin6_addr);
    } else {
        sockaddr_in *p = reinterpret_cast<sockaddr_in *>(&ss);
        p->sin_family = AF_INET;
        p->sin_port = htons(r.wPort);
        // Copied unconverted because the record holds addresses in network byte order, while the
        // port is in host order and needs htons.
        p->sin_addr.s_addr = r.dwIPv4;
        nLen = sizeof(*p);
        sockaddr_in *pl = reinterpret_cast<sockaddr_in *>(&ssLocal);
        pl->sin_family = AF_INET;
        pl->sin_addr.s_addr = l.dwIPv4;
        bLocal = l.bEnableIPv6 == 0 && l.dwIPv4 != 0;
    }
    const int nFd = socket(ss.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (nFd < 0) {
        return -1;
    }
    // the caller's local address, on any port: a fixed one may still be held by the last transfer
    if (bLocal && bind(nFd, reinterpret_cast<sockaddr *>(&ssLocal), nLen) != 0) {
        close(nFd);
        return -1;
    }
    if (connect(nFd, reinterpret_cast<sockaddr *>(&ss), nLen) != 0 && errno != EINPROGRESS) {
        close(nFd);
        return -1;
    }
    int nErr = 0;
    socklen_t nErrLen = sizeof(nErr);
    // A non-blocking connect turns writable on failure as well as on success, so SO_ERROR has to
    // be read to tell them apart.
    if (!Wait(nFd, POLLOUT, kConnectTimeoutMs) || getsockopt(nFd, SOL_SOCKET, SO_ERROR, &nErr, &nErrLen) != 0 ||
        nErr != 0) {
        close(nFd);
        return -1;
    }
    return nFd;
}

// The status code of the head's first line and its Content-Length (-1: none); false when it is no HTTP head.
bool ParseHead(const std::string &strHead, int *pnStatus, long long *pllLength)
{
    int nMajor = 0;
    int nMinor = 0;
    // All three numbers must be read, so a reply without a status code is refused.
    if (sscanf(strHead.c_str(), "HTTP/%d.%d %d", &nMajor, &nMinor, pnStatus) != 3) {
        return false;
    }
    *pllLength = -1;
    // Walks the lines after the status line; the caller keeps the last line's CRLF. For "HTTP/1.1
    // 200 OK", CRLF, "Content-Length: 5", CRLF (36 bytes) the line breaks are at 15 and 34, and 34
    // + 2 is no longer below 36, so the walk ends. If the header is repeated, the last value wins.
    size_t nAt = strHead.find("\r\n");
    while (nAt != std::string::npos && nAt + 2 < strHead.size()) {
        const size_t nFrom = nAt + 2;
        nAt = strHead.find("\r\n", nFrom);
        const std::string strLine = strHead.substr(nFrom, nAt == std::string::npos ? std::string::npos : nAt - nFrom);
        static const char kName[] = "content-length:";
        if (strncasecmp(strLine.c_str(), kName, sizeof(kName) - 1) == 0) {
            char *pEnd = nullptr;
            const long long ll = strtoll(strLine.c_str() + sizeof(kName) - 1, &pEnd, 10);
            // Refuses a negative length and one without digits, where strtoll leaves pEnd at its
            // starting point.
            if (ll < 0 || pEnd == strLine.c_str() + sizeof(kName) - 1) {
                return false;
            }
            *pllLength = ll;
        }
    }
    return true;
}

bool SendAll(int nFd, const std::string &str)
{
    size_t nSent = 0;
    while (nSent < str.size()) {
        // MSG_NOSIGNAL turns a connection closed by the peer into an error return; without it
        // SIGPIPE could end the whole process.
        const ssize_t n = send(nFd, str.data() + nSent, str.size() - nSent, MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        }
        if (n > 0) {
            nSent += static_cast<size_t>(n);
        } else {
            pollfd pfd = {nFd, POLLOUT, 0};
            poll(&pfd, 1, 100);
        }
    }
    return true;
}

// Returns the final status instead of reporting it; Run does that once the sockets and files here
// are closed.
uint32_t CFtpDownload::Transfer()
{
    const uint32_t dwStart = m_tParam.dwStartTime;
    const uint32_t dwEnd = m_tParam.dwEndTime;
    Status(FTP_CONNECTING, dwStart);
    const int nFd = Connect();
    if (nFd < 0) {
        // Connect fails the same way for a stop and for a real error, so the stop flag decides
        // which status is meant.
        return m_bStop ? FTP_STOPPED : FTP_NO_CONNECT;
    }
    struct CCloser {
        int n;
        ~CCloser() { close(n); }
    } closer{nFd};
    char szQuery[256];
    snprintf(szQuery, sizeof(szQuery), "/download/record?chnid=%d&starttime=%u&endtime=%u&packsize=%u&recordid=%u",
             m_tParam.nChnId, dwStart, dwEnd, m_tParam.dwPackSize, m_tParam.dwRecId);
    // "Connection: close" makes the server's close mark the end of the body when no length is
    // announced.
    if (!SendAll(nFd, std::string("GET ") + szQuery + " HTTP/1.1\r\nHost: download\r\nConnection: close\r\n\r\n")) {
        return FTP_BROKEN;
    }
    Status(FTP_REQUEST_SENT, dwStart);

    std::string strData;
    char achBuf[65536];
    size_t nHeadEnd = std::string::npos;
    while (nHeadEnd == std::string::npos) {
        if (!Wait(nFd, POLLIN, kReadTimeoutMs)) {
            return m_bStop ? FTP_STOPPED : FTP_BROKEN;
        }
        const ssize_t n = recv(nFd, achBuf, sizeof(achBuf), 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        }
        if (n <= 0) {
            return FTP_BROKEN;
        }
        strData.append(achBuf, static_cast<size_t>(n));
        nHeadEnd = strData.find("\r\n\r\n");
        if (nHeadEnd == std::string::npos && strData.size() > kMaxHead) {
            return FTP_BROKEN;
        }
    }
    int nStatus = 0;
    long long llLength = -1;
    // The + 2 keeps the CRLF of the last header line, which ParseHead uses to find where that line
    // ends.
    if (!ParseHead(strData.substr(0, nHeadEnd + 2), &nStatus, &llLength)) {
        return FTP_BROKEN;
    }
    if (nStatus == 404) {
        return FTP_NO_RECORDING;
    }
    if (nStatus < 200 || nStatus >= 300) {
        return FTP_REFUSED;
    }
    Status(FTP_HEAD, dwStart);
    // What remains is body data that arrived together with the head; the loop below writes it
    // before reading more.
    strData.erase(0, nHeadEnd + 4);

    // O_TRUNC drops whatever an earlier attempt left under the same name.
    const int nOut = open(m_strPart.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (nOut < 0) {
        return FTP_WRITE_FAILED;
    }
    struct CCloser outCloser{nOut};
    long long llWritten = 0;
    uint32_t dwLastTime = dwStart;
    for (;;) {
        if (!strData.empty()) {
            // Bytes past the announced length are cut off: with a length of 100, 90 written and 20
            // in hand, 10 are kept. So llWritten never exceeds llLength and the difference stays
            // non-negative.
            if (llLength >= 0 && llWritten + static_cast<long long>(strData.size()) > llLength) {
                strData.resize(static_cast<size_t>(llLength - llWritten));
            }
            size_t nDone = 0;
            while (nDone < strData.size()) {
                const ssize_t n = write(nOut, strData.data() + nDone, strData.size() - nDone);
                if (n < 0 && errno == EINTR) {
                    continue;
                }
                if (n <= 0) {
                    return FTP_WRITE_FAILED;
                }
                nDone += static_cast<size_t>(n);
            }
            if (llWritten == 0) {
                Status(FTP_FIRST_BYTES, dwStart);
            }
            llWritten += static_cast<long long>(strData.size());
            strData.clear();
            if (llLength > 0) {
                // Stream time is estimated from the share of bytes written: start 1000, end 1600
                // and 1000 of 3000 bytes give 1200. Doubles keep the product from overflowing 32
                // bits.
                const uint32_t dwNow = dwStart + static_cast<uint32_t>(static_cast<double>(dwEnd - dwStart) *
                                                                       static_cast<double>(llWritten) /
                                                                       static_cast<double>(llLength));
                // Reported just when the estimate moves forward, so small reads do not flood the
                // callback and the time never runs backwards.
                if (dwNow > dwLastTime) {
                    dwLastTime = dwNow;
                    Status(FTP_PROGRESS, dwNow);
                }
            }
        }
        // Tested before waiting, so an announced length of 0 ends at once with an empty file and
        // no wait for data.
        if (llLength >= 0 && llWritten >= llLength) {
            break;
        }
        // The time-out starts afresh for each read: it limits silence, not the length of the whole
        // transfer.
        if (!Wait(nFd, POLLIN, kReadTimeoutMs)) {
            return m_bStop ? FTP_STOPPED : FTP_BROKEN;
        }
        const ssize_t n = recv(nFd, achBuf, sizeof(achBuf), 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        }
        if (n < 0) {
            return FTP_BROKEN;
        }
        if (n == 0) {
            // an announced length not reached is a break; without one the close is the end
            if (llLength >= 0) {
                return FTP_BROKEN;
            }
            break;
        }
        strData.assign(achBuf, static_cast<size_t>(n));
    }
    // Synced before the rename, so the final name appears only after the data was flushed. The
    // rename replaces an existing file of that name.
    if (fsync(nOut) != 0 || rename(m_strPart.c_str(), m_strFile.c_str()) != 0) {
        return FTP_WRITE_FAILED;
    }
    return llLength >= 0 ? FTP_DONE : FTP_DONE_UNSIZED;
}

void CFtpDownload::Run()
{
    const uint32_t dwStatus = Transfer();
    if (dwStatus == FTP_WRITE_FAILED) {
        unlink(m_strPart.c_str());
    }
    if (dwStatus != FTP_STOPPED) {
        // Set before the last callback, so a stop arriving while that callback runs still finds
        // the transfer ended and keeps its state.
        m_bEnded = true;
        Status(dwStatus, dwStatus == FTP_DONE || dwStatus == FTP_DONE_UNSIZED ? m_tParam.dwEndTime : 0);
    }
    // Set last, after the final callback: a start from inside that callback gets DEC_ERR_BUSY
    // rather than joining its own thread.
    m_bDone = true;
}

}  // namespace

std::string FtpFileName(int nChnId, uint32_t dwStart, uint32_t dwEnd)
{
    char sz[64];
    snprintf(sz, sizeof(sz), "%d_%u_%u.mp4", nChnId, dwStart, dwEnd);
    return sz;
}

int StartFtpDownload(const TDecRecDownloadFtpParam &tParam, const std::string &strFolder)
{
    std::lock_guard<std::mutex> lock(FtpMutex());
    if (g_pFtp && !g_pFtp->Done()) {
        return DEC_ERR_BUSY;
    }
    // a finished transfer that nobody stopped makes room
    g_pFtp.reset();
    std::unique_ptr<CFtpDownload> p(new (std::nothrow) CFtpDownload(tParam, strFolder));
    if (!p) {
        return DEC_ERR_NO_RESOURCE;
    }
    // Set before the thread exists, so it cannot overwrite a later status that the thread has
    // already stored.
    g_dwFtpState = FTP_CONNECTING;
    if (!p->Start()) {
        return DEC_ERR_NO_RESOURCE;
    }
    g_pFtp = std::move(p);
    return DEC_OK;
}

uint32_t FtpDownloadState()
{
    return g_dwFtpState;
}

bool InFtpCallBack()
{
    return t_bInFtpCallBack;
}

int StopFtpDownload()
{
    // Stopping from the callback would make the transfer thread join itself.
    if (t_bInFtpCallBack) {
        return DEC_ERR_IN_CALLBACK;
    }
    std::unique_ptr<CFtpDownload> p;
    {
        std::lock_guard<std::mutex> lock(FtpMutex());
        // Taken out under the lock but joined outside it; otherwise a callback calling
        // StartFtpDownload would wait for the mutex while this thread waits for the callback. A
        // second stop finds the slot empty and gets DEC_ERR_INVALID_HANDLE.
        p = std::move(g_pFtp);
    }
    if (!p) {
        return DEC_ERR_INVALID_HANDLE;
    }
    p->Finish();
    // Asked after the join: a transfer whose end callback had returned but
    // whose thread had not yet finished keeps its own end state.
    const bool bRunning = !p->Ended();
    // a finished file was renamed: what is left is partial
    p->RemovePart();
    p.reset();
    if (bRunning) {
        g_dwFtpState = FTP_STOPPED;
    }
    return DEC_OK;
}

}  // namespace palvex

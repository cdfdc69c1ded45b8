// TLS set-up of the HTTP client: a verified, time-bounded handshake.
#include <dirent.h>
#include <errno.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <mutex>
#include <string>

#include "core/http/httpapp.h"
#include "core/http/httpapp_int.h"
#include "core/http/httptls.h"
#include "ulx/debuglog.h"
#include "ulx/ulxos.h"

namespace {

// Sets up TLS on a connected socket and carries its reads and writes. The trust settings, and one
// certificate store built from them, are shared by the whole process under tLock; a setter drops
// the store and the next HttpTlsGetStore builds it again. CreateSSL makes a context on that store
// for its connection, ties the certificate to the peer's address and runs Handshake. HttpTlsWrite
// and HttpTlsRead then turn OpenSSL's results into byte counts, -1 for a failure or, for a read, 0
// at the end.
struct TTrustSettings {
    std::mutex tLock;
    std::string strCaFile;
    std::string strCaDir;
    // Set by SetCaFile or SetCaDir; after either call HttpTlsInitSettings ignores both environment
    // variables, also for the value that was not set.
    bool bSet = false;
    X509_STORE *ptStore = nullptr; // built on first use, rebuilt after a change
};

TTrustSettings &Trust()
{
    static TTrustSettings s_tTrust;
    return s_tTrust;
}

void DropStoreLocked(TTrustSettings &t)
{
    // The caller holds tLock. Only the settings' own reference goes: contexts that hold the store
    // keep it alive, and freeing a null pointer does nothing.
    X509_STORE_free(t.ptStore);
    t.ptStore = nullptr;
}

// A write to a peer that has gone must fail with EPIPE, not end the process.
class CSigPipeGuard {
public:
    CSigPipeGuard()
    {
        sigset_t tPipe;
        sigemptyset(&tPipe);
        sigaddset(&tPipe, SIGPIPE);
        sigset_t tPending;
        sigpending(&tPending);
        // A SIGPIPE that was already pending is not ours, so it is noted here and the destructor
        // leaves it pending.
        m_bWasPending = sigismember(&tPending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &tPipe, &m_tOld);
    }
    ~CSigPipeGuard()
    {
        if (!m_bWasPending) {
            sigset_t tPending;
            sigpending(&tPending);
            // The signal raised by our own write is taken out while still blocked; unblocking
            // first would deliver it and, by default, end the process. The zero time-out keeps
            // this from waiting.
            if (sigismember(&tPending, SIGPIPE) == 1) {
                sigset_t tPipe;
                sigemptyset(&tPipe);
                sigaddset(&tPipe, SIGPIPE);
                const timespec tZero = {0, 0};
                sigtimedwait(&tPipe, nullptr, &tZero);
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_tOld, nullptr);
    }

private:
    sigset_t m_tOld;
    bool m_bWasPending;
};

// The system's anchors are read whole, once: a store that looks certificates
// up in a folder lazily changes under the handshakes of other threads.
void LoadSystemAnchors(X509_STORE *ptStore)
{
    const char *pszFile = getenv(X509_get_default_cert_file_env());
    if (pszFile == nullptr) {
        pszFile = X509_get_default_cert_file();
    }
    if (X509_STORE_load_file(ptStore, pszFile) != 1) {
        // SSL_get_error also looks at the thread's error queue, so entries left here could make a
        // later, unrelated call seem to have failed.
        ERR_clear_error();
        const char *pszDir = getenv(X509_get_default_cert_dir_env());
        X509_STORE_load_path(ptStore, pszDir != nullptr ? pszDir : X509_get_default_cert_dir());
        ERR_clear_error();
    }
}

// Every certificate file of the folder, read now for the same reason.
void LoadFolder(X509_STORE *ptStore, const char *pszDir)
{
    DIR *ptDir = opendir(pszDir);
    if (ptDir == nullptr) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CHttpApp::CreateSSL] CA dir %s not loaded\n", pszDir);
        return;
    }
    for (const dirent *ptEnt = readdir(ptDir); ptEnt != nullptr; ptEnt = readdir(ptDir)) {
        if (ptEnt->d_name[0] == '.') {
            continue;
        }
        const std::string strPath = std::string(pszDir) + "/" + ptEnt->d_name;
        struct stat tSt;
        // stat follows links, so a link to a regular file is loaded too. A file that holds no
        // certificate is passed over, and its error is cleared after the loop.
        if (stat(strPath.c_str(), &tSt) == 0 && S_ISREG(tSt.st_mode)) {
            X509_STORE_load_file(ptStore, strPath.c_str());
        }
    }
    ERR_clear_error();
    closedir(ptDir);
}

}  // namespace

void CHttpApp::SetCaFile(const char *pszCaFile)
{
    TTrustSettings &t = Trust();
    std::lock_guard<std::mutex> tGuard(t.tLock);
    t.strCaFile = pszCaFile != nullptr ? pszCaFile : "";
    t.bSet = true;
    DropStoreLocked(t);
}

void CHttpApp::SetCaDir(const char *pszCaDir)
{
    TTrustSettings &t = Trust();
    std::lock_guard<std::mutex> tGuard(t.tLock);
    t.strCaDir = pszCaDir != nullptr ? pszCaDir : "";
    t.bSet = true;
    DropStoreLocked(t);
}

void HttpTlsInitSettings(void)
{
    TTrustSettings &t = Trust();
    std::lock_guard<std::mutex> tGuard(t.tLock);
    if (t.bSet) {
        return;
    }
    const char *pszFile = getenv("CORVALINK_CA_FILE");
    const char *pszDir = getenv("CORVALINK_CA_DIR");
    t.strCaFile = pszFile != nullptr ? pszFile : "";
    t.strCaDir = pszDir != nullptr ? pszDir : "";
    DropStoreLocked(t);
}

void HttpTlsReleaseStore(void)
{
    TTrustSettings &t = Trust();
    std::lock_guard<std::mutex> tGuard(t.tLock);
    DropStoreLocked(t);
}

void HttpTlsGetCaFile(char *pszOut, int nSize)
{
    if (pszOut == nullptr || nSize < 1) {
        return;
    }
    TTrustSettings &t = Trust();
    std::lock_guard<std::mutex> tGuard(t.tLock);
    snprintf(pszOut, static_cast<size_t>(nSize), "%s", t.strCaFile.c_str());
}

X509_STORE *HttpTlsGetStore(void)
{
    TTrustSettings &t = Trust();
    std::lock_guard<std::mutex> tGuard(t.tLock);
    // The lock is held while the store is built, so requests that arrive together wait for one
    // build instead of each reading the files.
    if (t.ptStore == nullptr) {
        // One store for all requests: each request still has its own context,
        // but the system's anchors are not read again for every handshake.
        X509_STORE *ptStore = X509_STORE_new();
        if (ptStore == nullptr) {
            return nullptr;
        }
        LoadSystemAnchors(ptStore);
        // A CA file that cannot be loaded is only logged: the store is kept without it, and the
        // file is tried again only after the store is dropped.
        if (!t.strCaFile.empty() && X509_STORE_load_file(ptStore, t.strCaFile.c_str()) != 1) {
            DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CHttpApp::CreateSSL] CA file %s not loaded\n", t.strCaFile.c_str());
            ERR_clear_error();
        }
        if (!t.strCaDir.empty()) {
            LoadFolder(ptStore, t.strCaDir.c_str());
        }
        t.ptStore = ptStore;
    }
    // Counted under the lock, or a setter could free the store before the caller has its
    // reference. The caller must release it with X509_STORE_free.
    X509_STORE_up_ref(t.ptStore);
    return t.ptStore;
}

int HttpTlsWrite(SSL *ptSsl, const void *pData, int nLen, int *pnErr)
{
    if (ptSsl == nullptr) {
        return -1;
    }
    if (nLen == 0) {
        return 0;
    }
    CSigPipeGuard tGuard;
    errno = 0;
    const int nRet = SSL_write(ptSsl, pData, nLen);
    if (nRet <= 0) {
        // On a blocking socket OpenSSL asks for a retry when the socket's own time-out has run
        // out, so both WANT results are reported as a time-out.
        const int nSslErr = SSL_get_error(ptSsl, nRet);
        *pnErr = (nSslErr == SSL_ERROR_WANT_WRITE || nSslErr == SSL_ERROR_WANT_READ) ? ULX_WSAETIMEDOUT
                 : errno != 0 ? UlxOsSockLastError()
                              : ULX_WSAECONNRESET;
        ERR_clear_error();
        return -1;
    }
    return nRet;
}

int HttpTlsRead(SSL *ptSsl, void *pData, int nLen, int *pnErr)
{
    if (ptSsl == nullptr) {
        return -1;
    }
    CSigPipeGuard tGuard;
    errno = 0;
    const int nRet = SSL_read(ptSsl, pData, nLen);
    if (nRet > 0) {
        return nRet;
    }
    const int nSslErr = SSL_get_error(ptSsl, nRet);
    const int nErrno = errno;
    ERR_clear_error();
    // Either the peer sent a TLS close message or the connection ended without a socket error;
    // both count as the end and give 0, like a plain recv.
    if (nSslErr == SSL_ERROR_ZERO_RETURN || (nSslErr == SSL_ERROR_SYSCALL && nErrno == 0)) {
        return 0;
    }
    if (nSslErr == SSL_ERROR_WANT_READ || nSslErr == SSL_ERROR_WANT_WRITE || nErrno == EAGAIN ||
        nErrno == EWOULDBLOCK) {
        *pnErr = ULX_WSAETIMEDOUT;
    } else {
        *pnErr = nErrno != 0 ? UlxOsSockErrFromErrno(nErrno) : ULX_WSAECONNRESET;
    }
    return -1;
}

void HttpTlsShutdown(SSL *ptSsl)
{
    CSigPipeGuard tGuard;
    SSL_shutdown(ptSsl);
    ERR_clear_error();
}

bool CHttpApp::CreateSSL()
{
    try {
        const SSL_METHOD *ptMeth = TLS_client_method();
        if (ptMeth == nullptr) {
            DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CHttpApp::CreateSSL] NULL == meth\n");
            return false;
        }
        m_ptSslCtx = SSL_CTX_new(ptMeth);
        if (m_ptSslCtx == nullptr) {
            DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CHttpApp::CreateSSL] SSL_CTX_new error !\n");
            ERR_clear_error();
            return false;
        }
        X509_STORE *ptStore = HttpTlsGetStore();
        if (ptStore == nullptr) {
            DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CHttpApp::CreateSSL] SSL_CTX_new error !\n");
            return false;
        }
        // The context takes its own reference, so the one from HttpTlsGetStore is given back right
        // after.
        SSL_CTX_set1_cert_store(m_ptSslCtx, ptStore);
        X509_STORE_free(ptStore);
        // Verification and options must be on the context before SSL_new, which copies them into
        // the connection. SSL_VERIFY_PEER makes the handshake fail when the peer's chain does not
        // verify against the store.
        SSL_CTX_set_verify(m_ptSslCtx, SSL_VERIFY_PEER, nullptr);
        // Devices often close without a TLS close message; that is an end, not an error.
        SSL_CTX_set_options(m_ptSslCtx, SSL_OP_IGNORE_UNEXPECTED_EOF);

        m_ptSsl = SSL_new(m_ptSslCtx);
        if (m_ptSsl == nullptr) {
            DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CHttpApp::CreateSSL] SSL_new error !\n");
            ERR_clear_error();
            return false;
        }
        // The certificate must name the address we connected to.
        const TNetIpAddr &tAddr = m_tConnectParm.tIpAddr;
        X509_VERIFY_PARAM *ptParam = SSL_get0_param(m_ptSsl);
        const int nIpOk = tAddr.eIpVersion == NET_IP_VERSION_V4
                              ? X509_VERIFY_PARAM_set1_ip(ptParam, reinterpret_cast<const unsigned char *>(&tAddr.dwIPv4), 4)
                              : X509_VERIFY_PARAM_set1_ip(ptParam, tAddr.abyIPv6, sizeof(tAddr.abyIPv6));
        if (nIpOk != 1) {
            DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CHttpApp::CreateSSL] SSL_new error !\n");
            ERR_clear_error();
            return false;
        }
        SSL_set_fd(m_ptSsl, m_hSocket);
        return Handshake();
    } catch (...) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CHttpApp::CreateSSL] catch !\n");
        return false;
    }
}

// The handshake runs non-blocking within the connection's time-out, so a peer
// that accepts TCP and never completes TLS cannot hold the caller.
bool CHttpApp::Handshake()
{
    if (!UlxOsSockSetNonBlocking(m_hSocket, TRUE)) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CHttpApp::CreateSSL] SSL_connect error [%d] !\n", SSL_ERROR_SYSCALL);
        return false;
    }
    // One deadline covers all rounds: at full scale, a handshake that has used 4000 of its 10000
    // ms leaves 6000 for the next poll.
    const long long llDeadline = HttpNowMs() + HttpScaledMs(HTTP_CONNECT_TIMEOUT_MS);
    int nSslErr = SSL_ERROR_NONE;
    bool bOk = false;
    CSigPipeGuard tGuard;
    for (;;) {
        const int nRet = SSL_connect(m_ptSsl);
        if (nRet == 1) {
            bOk = true;
            break;
        }
        nSslErr = SSL_get_error(m_ptSsl, nRet);
        if (nSslErr != SSL_ERROR_WANT_READ && nSslErr != SSL_ERROR_WANT_WRITE) {
            break;
        }
        const long long llLeft = llDeadline - HttpNowMs();
        if (llLeft <= 0) {
            break;
        }
        pollfd tPfd = {m_hSocket, static_cast<short>(nSslErr == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0};
        // A time-out or a signal just goes round again; if SSL_connect still cannot finish, the
        // check above ends the loop once no time is left.
        const int nPoll = poll(&tPfd, 1, static_cast<int>(llLeft));
        if (nPoll < 0 && errno != EINTR) {
            nSslErr = SSL_ERROR_SYSCALL;
            break;
        }
    }
    if (!bOk) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CHttpApp::CreateSSL] SSL_connect error [%d] !\n", nSslErr);
        const long nVerify = SSL_get_verify_result(m_ptSsl);
        if (nVerify != X509_V_OK) {
            DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CHttpApp::CreateSSL] certificate refused: %s\n",
                          X509_verify_cert_error_string(nVerify));
        }
        ERR_clear_error();
    }
    // Blocking mode is restored after success and failure alike, as later reads and writes rely on
    // the socket's time-outs. If that fails, even a finished handshake counts as failed.
    if (!UlxOsSockSetNonBlocking(m_hSocket, FALSE)) {
        return false;
    }
    return bOk;
}

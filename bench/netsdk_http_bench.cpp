// Requests per second of the SDK's HTTP client (CHttpApp::Post) beside
// libcurl and the curl tool, in one run, against a small fixed-answer server
// in this program on 127.0.0.1, over HTTP and HTTPS. Every request is one
// connection, as the SDK makes them: the server answers "Connection: close",
// libcurl is told to open a fresh connection each time and to resume no TLS
// session, the tool to resume none. The peer answers at once, so the figures
// are the clients' own.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "core/http/httpapp.h"
#include "netsdkerrno.h"

namespace {

const char kPath[] = "/nvrcgi/system/GetAuthenticationid";
// Requests per round for each client. Both loops and the curl tool's URL range take it from here,
// and Run multiplies by it for the request total.
const int kBatch = 50;
// What a recorder answers to this request.
const char kBody[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GetAuthenticationidResp>\n\t<Authenticationid>3a5f0c9e1b7d4e26"
    "</Authenticationid>\n</GetAuthenticationidResp>\n";

// A self-signed P-256 certificate for 127.0.0.1, its own trust anchor.
struct TCert {
    EVP_PKEY *pKey = nullptr;
    X509 *pCert = nullptr;
    std::string strPemFile;
};

// Fills pt with a key, a certificate signed by that key and a PEM copy of the certificate in a
// temporary file. On false pt may be partly filled, so its fields are of use after true alone.
bool MakeCert(TCert *pt)
{
    pt->pKey = EVP_EC_gen("P-256");
    pt->pCert = X509_new();
    if (pt->pKey == nullptr || pt->pCert == nullptr) {
        return false;
    }
    // The version field counts from zero, so 2 stands for X.509 v3, the version that may carry the
    // extensions added below.
    X509_set_version(pt->pCert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(pt->pCert), 1);
    X509_gmtime_adj(X509_getm_notBefore(pt->pCert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(pt->pCert), 86400);
    X509_set_pubkey(pt->pCert, pt->pKey);
    X509_NAME *pName = X509_get_subject_name(pt->pCert);
    X509_NAME_add_entry_by_txt(pName, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("bench peer"), -1,
                               -1, 0);
    X509_set_issuer_name(pt->pCert, pName);
    X509V3_CTX tCtx;
    X509V3_set_ctx_nodb(&tCtx);
    X509V3_set_ctx(&tCtx, pt->pCert, pt->pCert, nullptr, nullptr, 0);
    // Clients connect to an address, so they match the IP entry and not the common name; CA:TRUE
    // lets the same certificate act as its own issuer.
    const char *aaszExt[][2] = {{"subjectAltName", "IP:127.0.0.1"}, {"basicConstraints", "critical,CA:TRUE"}};
    for (const auto &aszExt : aaszExt) {
        X509_EXTENSION *pExt = X509V3_EXT_conf(nullptr, &tCtx, aszExt[0], aszExt[1]);
        if (pExt == nullptr) {
            return false;
        }
        X509_add_ext(pt->pCert, pExt, -1);
        X509_EXTENSION_free(pExt);
    }
    // The signature covers the names, dates, key and extensions, so signing comes after all of
    // them are set.
    if (X509_sign(pt->pCert, pt->pKey, EVP_sha256()) == 0) {
        return false;
    }
    char achPath[] = "/tmp/bench_http_ca_XXXXXX";
    // mkstemp writes the chosen name over the X characters, so achPath holds the real path from
    // here on.
    const int hFile = mkstemp(achPath);
    if (hFile < 0) {
        return false;
    }
    FILE *pFile = fdopen(hFile, "w");
    const bool bOk = pFile != nullptr && PEM_write_X509(pFile, pt->pCert) == 1;
    if (pFile != nullptr) {
        fclose(pFile);
    }
    pt->strPemFile = achPath;
    return bOk;
}

// Answers every connection with the same status document and closes it.
class CFixedPeer {
public:
    // A null ptCert makes a plain HTTP peer: m_pCtx stays null, and Serve picks TLS or plain by
    // that pointer. The socket listens before the thread starts, so a client may connect as soon
    // as this returns true. m_strAnswer is complete by then too, since the thread reads it without
    // a lock.
    bool Start(const TCert *ptCert)
    {
        if (ptCert != nullptr) {
            m_pCtx = SSL_CTX_new(TLS_server_method());
            if (m_pCtx == nullptr || SSL_CTX_use_certificate(m_pCtx, ptCert->pCert) != 1 ||
                SSL_CTX_use_PrivateKey(m_pCtx, ptCert->pKey) != 1) {
                return false;
            }
            // With no cached sessions and no tickets each TLS connection pays for a full
            // handshake, whatever the client would like to resume.
            SSL_CTX_set_session_cache_mode(m_pCtx, SSL_SESS_CACHE_OFF);
            SSL_CTX_set_num_tickets(m_pCtx, 0);
        }
        m_hListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int nOne = 1;
        setsockopt(m_hListen, SOL_SOCKET, SO_REUSEADDR, &nOne, sizeof(nOne));
        sockaddr_in tSa;
        memset(&tSa, 0, sizeof(tSa));
        tSa.sin_family = AF_INET;
        tSa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t nLen = sizeof(tSa);
        // The port is still 0 from the memset, so bind lets the kernel choose a free one and
        // getsockname reads it back. The two peers thus cannot collide.
        if (bind(m_hListen, reinterpret_cast<sockaddr *>(&tSa), sizeof(tSa)) != 0 || listen(m_hListen, 128) != 0 ||
            getsockname(m_hListen, reinterpret_cast<sockaddr *>(&tSa), &nLen) != 0) {
            return false;
        }
        m_wPort = ntohs(tSa.sin_port);
        m_strAnswer = "HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nContent-Length: " +
                      std::to_string(strlen(kBody)) + "\r\nConnection: close\r\n\r\n" + kBody;
        m_tThread = std::thread([this] { Serve(); });
        return true;
    }
    ~CFixedPeer()
    {
        if (m_hListen >= 0) {
            // shutdown wakes the thread blocked in accept4, which then fails and ends Serve; join
            // waits for that. The TLS context goes last because the thread may use it until it has
            // ended.
            shutdown(m_hListen, SHUT_RDWR);
            close(m_hListen);
        }
        if (m_tThread.joinable()) {
            m_tThread.join();
        }
        SSL_CTX_free(m_pCtx);
    }
    u16 Port() const { return m_wPort; }

private:
    // Handles connections one after another, which suits clients that send their requests in
    // sequence. A failed handshake or request costs that connection alone, while a failed accept
    // ends the loop.
    void Serve()
    {
        for (;;) {
            const int h = accept4(m_hListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (h < 0) {
                return;
            }
            SSL *pSsl = nullptr;
            if (m_pCtx != nullptr) {
                pSsl = SSL_new(m_pCtx);
                SSL_set_fd(pSsl, h);
                if (SSL_accept(pSsl) != 1) {
                    SSL_free(pSsl);
                    close(h);
                    continue;
                }
            }
            if (ReadRequest(h, pSsl)) {
                Write(h, pSsl, m_strAnswer.data(), static_cast<int>(m_strAnswer.size()));
            }
            if (pSsl != nullptr) {
                SSL_shutdown(pSsl);
                SSL_free(pSsl);
            }
            close(h);
        }
    }
    static int Read(int h, SSL *pSsl, char *p, int n) { return pSsl != nullptr ? SSL_read(pSsl, p, n) : static_cast<int>(recv(h, p, n, 0)); }
    static void Write(int h, SSL *pSsl, const char *p, int n)
    {
        if (pSsl != nullptr) {
            SSL_write(pSsl, p, n);
        } else {
            // MSG_NOSIGNAL turns a write to a client that has gone into an error return instead of
            // a SIGPIPE that would end the program.
            send(h, p, static_cast<size_t>(n), MSG_NOSIGNAL);
        }
    }
    // The head and as much body as it announces.
    static bool ReadRequest(int h, SSL *pSsl)
    {
        char ach[4096];
        int nTotal = 0;
        for (;;) {
            // One byte stays free for the terminator that strstr needs. A request that fills the
            // other 4095 bytes without being complete leaves a length of 0, the read returns
            // nothing and the request is given up.
            const int n = Read(h, pSsl, ach + nTotal, static_cast<int>(sizeof(ach)) - 1 - nTotal);
            if (n <= 0) {
                return false;
            }
            nTotal += n;
            ach[nTotal] = '\0';
            const char *pEnd = strstr(ach, "\r\n\r\n");
            if (pEnd == nullptr) {
                continue;
            }
            const char *pLen = strcasestr(ach, "Content-Length:");
            // A length counts if it stands before the blank line; without one the body is taken as
            // empty. With 80 bytes ahead of the blank line and a length of 5, the request is
            // complete at 80 + 4 + 5 = 89 bytes.
            const int nBody = pLen != nullptr && pLen < pEnd ? atoi(pLen + strlen("Content-Length:")) : 0;
            if (nTotal >= static_cast<int>(pEnd - ach) + 4 + nBody) {
                return true;
            }
        }
    }

    int m_hListen = -1;
    u16 m_wPort = 0;
    SSL_CTX *m_pCtx = nullptr;
    std::string m_strAnswer;
    std::thread m_tThread;
};

struct TPeers {
    TCert tCert;
    CFixedPeer tHttp;
    CFixedPeer tHttps;
    bool bOk = false;
};

// The lambda runs once, at the first call, and both benchmarks share the same two servers. The
// certificate has to exist before the HTTPS peer starts, and a failing step leaves bOk false, on
// which Run skips.
TPeers *Peers()
{
    static TPeers *s_p = [] {
        TPeers *p = new TPeers;
        CHttpApp::Init();
        curl_global_init(CURL_GLOBAL_DEFAULT);
        p->bOk = MakeCert(&p->tCert) && p->tHttp.Start(nullptr) && p->tHttps.Start(&p->tCert);
        if (p->bOk) {
            CHttpApp::SetCaFile(p->tCert.strPemFile.c_str());
        }
        return p;
    }();
    return s_p;
}

std::string Url(bool bHttps, u16 wPort)
{
    return std::string(bHttps ? "https" : "http") + "://127.0.0.1:" + std::to_string(wPort) + kPath;
}

bool SdkBatch(bool bHttps, u16 wPort)
{
    TConnectParm t;
    memset(&t, 0, sizeof(t));
    t.tIpAddr.eIpVersion = NET_IP_VERSION_V4;
    t.tIpAddr.dwIPv4 = htonl(INADDR_LOOPBACK);
    t.tIpAddr.wPort = htons(wPort);
    t.bEnableHttps = bHttps ? 1 : 0;
    static const std::string s_strRequest =
        std::string("POST ") + kPath + " HTTP/1.1\r\nContent-Length:0\r\nHost:127.0.0.1\r\n\r\n";
    char achBuf[1024];
    for (int i = 0; i < kBatch; ++i) {
        // Post gets a writable buffer, so the request is laid down again each round; the zeros
        // behind it also end the text, as the copy leaves out the terminator.
        memset(achBuf, 0, sizeof(achBuf));
        memcpy(achBuf, s_strRequest.data(), s_strRequest.size());
        CHttpApp tHttp;
        if (tHttp.Post(t, achBuf, sizeof(achBuf), nullptr, TRUE) != NET_OK) {
            return false;
        }
    }
    return true;
}

size_t Discard(char *, size_t nSize, size_t nCount, void *)
{
    return nSize * nCount;
}

// One handle serves the whole run. curl_easy_reset clears the options but keeps live connections
// and the TLS session cache, hence the fresh-connect, forbid-reuse and session options set again
// here.
bool LibcurlBatch(CURL *pCurl, bool bHttps, u16 wPort, const std::string &strCa)
{
    curl_easy_reset(pCurl);
    curl_easy_setopt(pCurl, CURLOPT_URL, Url(bHttps, wPort).c_str());
    curl_easy_setopt(pCurl, CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(pCurl, CURLOPT_WRITEFUNCTION, Discard);
    curl_easy_setopt(pCurl, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(pCurl, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(pCurl, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    curl_easy_setopt(pCurl, CURLOPT_CAINFO, strCa.c_str());
    curl_easy_setopt(pCurl, CURLOPT_FAILONERROR, 1L);
    for (int i = 0; i < kBatch; ++i) {
        if (curl_easy_perform(pCurl) != CURLE_OK) {
            return false;
        }
    }
    return true;
}

bool CurlToolBatch(bool bHttps, u16 wPort, const std::string &strCa)
{
    // The tool expands [1-50] into 50 URLs inside one process, so its start-up is spread over the
    // batch; the single quotes keep the brackets and the question mark from the shell.
    const std::string strCmd = "curl -sS --fail -o /dev/null -X POST -d '' --no-sessionid --cacert " + strCa + " '" +
                               Url(bHttps, wPort) + "?n=[1-" + std::to_string(kBatch) + "]'";
    return system(strCmd.c_str()) == 0;
}

void Run(benchmark::State &state, bool bHttps)
{
    TPeers *p = Peers();
    if (!p->bOk) {
        state.SkipWithError("the fixed-answer peer did not start");
        return;
    }
    const u16 wPort = bHttps ? p->tHttps.Port() : p->tHttp.Port();
    CURL *pCurl = curl_easy_init();
    double adSec[3] = {0, 0, 0};
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const bool bSdk = SdkBatch(bHttps, wPort);
        const auto t1 = std::chrono::steady_clock::now();
        const bool bLib = LibcurlBatch(pCurl, bHttps, wPort, p->tCert.strPemFile);
        const auto t2 = std::chrono::steady_clock::now();
        const bool bTool = CurlToolBatch(bHttps, wPort, p->tCert.strPemFile);
        const auto t3 = std::chrono::steady_clock::now();
        if (!bSdk || !bLib || !bTool) {
            state.SkipWithError(!bSdk ? "a request of the SDK failed" : "a request of curl failed");
            break;
        }
        adSec[0] += std::chrono::duration<double>(t1 - t0).count();
        adSec[1] += std::chrono::duration<double>(t2 - t1).count();
        adSec[2] += std::chrono::duration<double>(t3 - t2).count();
        // The benchmark's own time is the SDK's batch alone; the two curl times go out through the
        // counters below.
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    curl_easy_cleanup(pCurl);
    const double dRequests = static_cast<double>(state.iterations()) * kBatch;
    state.counters["ours_req/s"] = dRequests / adSec[0];
    state.counters["libcurl_req/s"] = dRequests / adSec[1];
    state.counters["curl_tool_req/s"] = dRequests / adSec[2];
    // Reference time over SDK time, so above 1 means the SDK was faster: 3 s for libcurl against 2
    // s for the SDK gives 1.5.
    state.counters["ratio_libcurl"] = adSec[1] / adSec[0];
    state.counters["ratio_curl_tool"] = adSec[2] / adSec[0];
}

void BM_PostHttp(benchmark::State &state) { Run(state, false); }
void BM_PostHttps(benchmark::State &state) { Run(state, true); }
// MinTime adds up the manual time, which is the SDK's part, so the run takes longer than 2 seconds
// on the clock.
BENCHMARK(BM_PostHttp)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_PostHttps)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();

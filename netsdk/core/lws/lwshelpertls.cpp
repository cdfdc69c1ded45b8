// The client TLS context that the stacks' library contexts borrow: one per CA file for the process.
//
// The library's TLS start-up takes two new OpenSSL data indexes every time a context is made with it,
// and OpenSSL keeps those until the process ends: about 150 bytes for every login and every reconnect.
// So it runs once per process, the stacks' contexts are made without it, and their client side is
// given a TLS context of ours that they share.
#include <openssl/ssl.h>
#include <sys/stat.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/lws/lwshelperint.h"

namespace {
struct TSharedTls {
    std::string strCaFile;
    // A CA file replaced on disk is read again by the next stack.
    struct timespec tModified;
    off_t llSize;
    ino_t llInode;
    SSL_CTX *ptCtx;
};

std::mutex g_mtxTls;
bool g_bTlsLibraryUp = false;
// Never destroyed: contexts kept past the process's exit-time destructors stay reachable.
std::vector<TSharedTls> &g_vecTls = *new std::vector<TSharedTls>;

int DummyCallback(struct lws *, enum lws_callback_reasons, void *, void *, size_t)
{
    return 0;
}

bool TlsLibraryUp()
{
    if (g_bTlsLibraryUp) {
        return true;
    }
    // A context without vhosts runs the library's TLS start-up and nothing else.
    static struct lws_protocols s_atProtos[2] = {};
    s_atProtos[0].name = "lwshelper-tls-start";
    s_atProtos[0].callback = DummyCallback;
    struct lws_context_creation_info tInfo;
    memset(&tInfo, 0, sizeof(tInfo));
    tInfo.protocols = s_atProtos;
    tInfo.port = CONTEXT_PORT_NO_LISTEN;
    tInfo.options = LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT | LWS_SERVER_OPTION_EXPLICIT_VHOSTS;
    struct lws_context *ptCtx = lws_create_context(&tInfo);
    if (ptCtx == nullptr) {
        LWSH_ERR1("[C]TLS start-up context failed\n");
        return false;
    }
    lws_context_destroy(ptCtx);
    g_bTlsLibraryUp = true;
    return true;
}

void FileIdentity(const std::string &strPath, TSharedTls *pt)
{
    struct stat tStat;
    memset(&tStat, 0, sizeof(tStat));
    if (!strPath.empty()) {
        stat(strPath.c_str(), &tStat);
    }
    pt->tModified = tStat.st_mtim;
    pt->llSize = tStat.st_size;
    pt->llInode = tStat.st_ino;
}

bool SameFile(const TSharedTls &a, const TSharedTls &b)
{
    return a.tModified.tv_sec == b.tModified.tv_sec && a.tModified.tv_nsec == b.tModified.tv_nsec &&
           a.llSize == b.llSize && a.llInode == b.llInode;
}

SSL_CTX *NewClientTls(const std::string &strCaFile)
{
    SSL_CTX *ptCtx = SSL_CTX_new(TLS_client_method());
    if (ptCtx == nullptr) {
        LWSH_ERR1("[C]SSL_CTX_new failed\n");
        return nullptr;
    }
    SSL_CTX_set_options(ptCtx, SSL_OP_NO_COMPRESSION);
    SSL_CTX_set_mode(ptCtx, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER | SSL_MODE_RELEASE_BUFFERS);
    // The system store, and the CA file beside it.
    SSL_CTX_set_default_verify_paths(ptCtx);
    if (!strCaFile.empty() && SSL_CTX_load_verify_locations(ptCtx, strCaFile.c_str(), nullptr) != 1) {
        // As before: the stack still starts, and servers are verified against the system store only.
        LWSH_ERR1("[C]CA file {%s} could not be loaded\n", strCaFile.c_str());
    }
    return ptCtx;
}
}  // namespace

SSL_CTX *LwsHelperTlsTake(const char *szCaFile)
{
    std::lock_guard<std::mutex> tGuard(g_mtxTls);
    if (!TlsLibraryUp()) {
        return nullptr;
    }
    TSharedTls tWant;
    tWant.strCaFile = szCaFile != nullptr ? szCaFile : "";
    FileIdentity(tWant.strCaFile, &tWant);
    for (auto it = g_vecTls.begin(); it != g_vecTls.end(); ++it) {
        if (it->strCaFile != tWant.strCaFile) {
            continue;
        }
        if (SameFile(*it, tWant)) {
            SSL_CTX_up_ref(it->ptCtx);
            return it->ptCtx;
        }
        // Stacks that still use the old one keep their own reference.
        SSL_CTX_free(it->ptCtx);
        g_vecTls.erase(it);
        break;
    }
    tWant.ptCtx = NewClientTls(tWant.strCaFile);
    if (tWant.ptCtx == nullptr) {
        return nullptr;
    }
    SSL_CTX_up_ref(tWant.ptCtx);
    g_vecTls.push_back(tWant);
    return tWant.ptCtx;
}

void LwsHelperTlsGive(SSL_CTX *ptCtx)
{
    if (ptCtx != nullptr) {
        SSL_CTX_free(ptCtx);
    }
}

bool LwsHelperTlsAttach(struct lws_context *ptContext, const struct lws_context_creation_info *ptInfo, SSL_CTX *ptCtx)
{
    struct lws_vhost *ptVhost = lws_get_vhost_by_name(ptContext, "default");
    if (ptVhost == nullptr) {
        LWSH_ERR1("[C]context has no default vhost\n");
        return false;
    }
    // The library frees nothing that it is handed here.
    struct lws_context_creation_info tInfo = *ptInfo;
    tInfo.options |= LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
    tInfo.provided_client_ssl_ctx = ptCtx;
    if (lws_init_vhost_client_ssl(&tInfo, ptVhost) != 0) {
        LWSH_ERR1("[C]lws_init_vhost_client_ssl failed\n");
        return false;
    }
    return true;
}

void LwsHelperClientCleanup(void)
{
    std::lock_guard<std::mutex> tGuard(g_mtxTls);
    for (TSharedTls &t : g_vecTls) {
        SSL_CTX_free(t.ptCtx);
    }
    g_vecTls.clear();
    g_vecTls.shrink_to_fit();
}

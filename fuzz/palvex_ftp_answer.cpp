// The decoding library's file transfer of a recording: each input is the
// download service's answer to the one GET, received over a real loopback
// connection in pieces (the first byte picks the piece size). The transfer
// must end with one of its end states, keep a file only when it ended whole,
// and never write more than the peer sent.
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "answerpeer.h"
#include "ftpdownload.h"

namespace {

const uint32_t kStart = 1700000000;
const uint32_t kEnd = kStart + 60;

struct TEnd {
    std::mutex tLock;
    std::condition_variable tCond;
    uint32_t dwStatus = 0;
    bool bTimeOutOfSpan = false;
};

[[noreturn]] void Fail(const char *psz, long long llA = 0, long long llB = 0)
{
    fprintf(stderr, "%s (%lld, %lld)\n", psz, llA, llB);
    abort();
}

bool IsEnd(uint32_t dw)
{
    using namespace palvex;
    switch (dw) {
    case FTP_NO_CONNECT:
    case FTP_REFUSED:
    case FTP_WRITE_FAILED:
    case FTP_DONE:
    case FTP_DONE_UNSIZED:
    case FTP_BROKEN:
    case FTP_NO_RECORDING:
        return true;
    default:
        return false;
    }
}

void OnStatus(uint32_t dwStatus, uint32_t dwCurTime, void *pUser)
{
    TEnd *pt = static_cast<TEnd *>(pUser);
    std::lock_guard<std::mutex> g(pt->tLock);
    if (dwCurTime != 0 && (dwCurTime < kStart || dwCurTime > kEnd)) {
        pt->bTimeOutOfSpan = true;
    }
    if (IsEnd(dwStatus)) {
        pt->dwStatus = dwStatus;
        pt->tCond.notify_all();
    }
}

// The names in the folder, and the size of the one that is no ".part".
int FolderFiles(const std::string &strDir, long long *pllSize)
{
    int nFiles = 0;
    DIR *p = opendir(strDir.c_str());
    if (p == nullptr) {
        Fail("the folder is gone");
    }
    while (dirent *pe = readdir(p)) {
        if (strcmp(pe->d_name, ".") == 0 || strcmp(pe->d_name, "..") == 0) {
            continue;
        }
        nFiles++;
        struct stat st;
        const std::string strPath = strDir + "/" + pe->d_name;
        if (stat(strPath.c_str(), &st) == 0) {
            *pllSize = st.st_size;
        }
        unlink(strPath.c_str());
    }
    closedir(p);
    return nFiles;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    static CAnswerPeer *s_pPeer = new CAnswerPeer();
    // Emptied after every input, and removed when the run ends.
    static const struct TDir {
        std::string str;
        TDir()
        {
            char sz[] = "/tmp/fuzz-ftp-XXXXXX";
            if (mkdtemp(sz) == nullptr) {
                abort();
            }
            str = sz;
        }
        ~TDir() { rmdir(str.c_str()); }
    } s_tDir;
    const std::string *s_pDir = &s_tDir.str;
    if (n < 1) {
        return 0;
    }
    const size_t nPiece = 1 + pby[0] % 97 * (pby[0] >= 128 ? 64 : 1);
    s_pPeer->Load(pby + 1, n - 1, nPiece);

    TEnd tEnd;
    TDecRecDownloadFtpParam tParam;
    memset(&tParam, 0, sizeof(tParam));
    tParam.tDecRemoteIpAddr.dwIPv4 = htonl(INADDR_LOOPBACK);
    tParam.tDecRemoteIpAddr.wPort = s_pPeer->Port();
    tParam.nChnId = 3;
    tParam.dwStartTime = kStart;
    tParam.dwEndTime = kEnd;
    tParam.pfCallBack = OnStatus;
    tParam.pUser = &tEnd;
    if (palvex::StartFtpDownload(tParam, *s_pDir) != 0) {
        Fail("the transfer did not start");
    }
    uint32_t dwStatus = 0;
    {
        std::unique_lock<std::mutex> g(tEnd.tLock);
        // The peer always closes its side, so every transfer ends without the read time-out.
        if (!tEnd.tCond.wait_for(g, std::chrono::seconds(5), [&] { return tEnd.dwStatus != 0; })) {
            Fail("the transfer did not end");
        }
        dwStatus = tEnd.dwStatus;
    }
    if (palvex::StopFtpDownload() != 0 || palvex::FtpDownloadState() != dwStatus) {
        Fail("the stop changed the end state", dwStatus, palvex::FtpDownloadState());
    }
    long long llSize = -1;
    const int nFiles = FolderFiles(*s_pDir, &llSize);
    const bool bWhole = dwStatus == palvex::FTP_DONE || dwStatus == palvex::FTP_DONE_UNSIZED;
    if (nFiles != (bWhole ? 1 : 0)) {
        Fail("files left for the end state", nFiles, dwStatus);
    }
    if (llSize > static_cast<long long>(n - 1)) {
        Fail("more written than the peer sent", llSize, static_cast<long long>(n - 1));
    }
    if (tEnd.bTimeOutOfSpan) {
        Fail("a status time outside the span");
    }
    return 0;
}

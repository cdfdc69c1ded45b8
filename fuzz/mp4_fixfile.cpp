// A damaged interrupted recording and side copy to the repair: the input's
// first four bytes (big-endian) give the recording's length, the rest is the
// copy. The repair either leaves a file that the reader reads to its end, or
// fails and leaves the recording exactly as it was.
#include <malloc.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "mp4/readermovie.h"
#include "mp4/vxmmp4writer.h"
#include "mp4/writeindex.h"

namespace {

std::string g_strDir;

void RemoveDir()
{
    for (const char *sz : {"/rec.mp4", "/rec.dat", "/rec.bak"}) {
        unlink((g_strDir + sz).c_str());
    }
    rmdir(g_strDir.c_str());
}

// The files of this process, removed when it ends.
const std::string &Dir()
{
    if (g_strDir.empty()) {
        // In memory where the system has it: no disk between two inputs.
        struct stat tShm;
        const char *szBase = stat("/dev/shm", &tShm) == 0 && S_ISDIR(tShm.st_mode) ? "/dev/shm" : "/tmp";
        g_strDir = std::string(szBase) + "/fuzz_mp4_fixfile." + std::to_string(getpid());
        mkdir(g_strDir.c_str(), 0700);
        atexit(RemoveDir);
    }
    return g_strDir;
}

void Put(const std::string &strPath, const uint8_t *pby, size_t n)
{
    FILE *pf = fopen(strPath.c_str(), "wb");
    if (pf == nullptr) {
        abort();
    }
    if (n > 0 && fwrite(pby, 1, n, pf) != n) {
        abort();
    }
    fclose(pf);
}

std::vector<uint8_t> Get(const std::string &strPath)
{
    std::vector<uint8_t> aby;
    FILE *pf = fopen(strPath.c_str(), "rb");
    if (pf == nullptr) {
        return aby;
    }
    uint8_t ach[65536];
    size_t n;
    while ((n = fread(ach, 1, sizeof(ach), pf)) > 0) {
        aby.insert(aby.end(), ach, ach + n);
    }
    fclose(pf);
    return aby;
}

}  // namespace

// Every repair builds an index whose tables would each take a megabyte block,
// which AddressSanitizer maps and unmaps every time. Small blocks give the
// same bytes, and take the tables across block bounds within a few samples.
extern "C" int LLVMFuzzerInitialize(int *pnArgs, char ***pppszArgs)
{
    (void)pnArgs;
    (void)pppszArgs;
    SetIndexBlockSize(64);
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    if (n < 4) {
        return 0;
    }
    size_t nRec = (size_t)pby[0] << 24 | (size_t)pby[1] << 16 | (size_t)pby[2] << 8 | pby[3];
    nRec = nRec < n - 4 ? nRec : n - 4;
    const std::string strRec = Dir() + "/rec.mp4";
    const std::string strDat = Dir() + "/rec.dat";
    const std::string strBak = Dir() + "/rec.bak";
    Put(strRec, pby + 4, nRec);
    Put(strDat, pby + 4 + nRec, n - 4 - nRec);
    unlink(strBak.c_str());
    if (Mp4FixFile(strRec.c_str(), strDat.c_str()) != 0) {
        std::vector<uint8_t> aby = Get(strRec);
        if (aby.size() != nRec || (nRec > 0 && memcmp(aby.data(), pby + 4, nRec) != 0)) {
            abort();  // a failed repair changed the recording
        }
        return 0;
    }
    CReaderMovie tMovie(false);
    if (tMovie.Open(strRec.c_str()) == 0) {
        TFrameData tFrame;
        for (int i = 0; i < 100000 && tMovie.GetNextFrameData(&tFrame) == 0; i++) {
        }
    }
    return 0;
}

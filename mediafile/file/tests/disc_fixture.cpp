#include "disc_fixture.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <vector>

CTempDir::CTempDir()
{
    const char *szBase = getenv("TMPDIR");
    std::string strTemplate = std::string(szBase && *szBase ? szBase : "/tmp") + "/mediafile.XXXXXX";
    std::vector<char> ach(strTemplate.begin(), strTemplate.end());
    ach.push_back('\0');
    // mkdtemp replaces the X characters in place, hence the writable copy. On failure the path
    // stays empty and the destructor removes nothing.
    if (mkdtemp(ach.data())) {
        m_strPath = ach.data();
    }
}

CTempDir::~CTempDir()
{
    if (!m_strPath.empty()) {
        RunShell("rm -rf '" + m_strPath + "'");
    }
}

int RunShell(const std::string &strCmd)
{
    int n = system(strCmd.c_str());
    // A shell that did not exit normally gives -1, which differs from all exit statuses.
    return WIFEXITED(n) ? WEXITSTATUS(n) : -1;
}

bool HaveTool(const char *szTool)
{
    return RunShell(std::string("command -v ") + szTool + " >/dev/null 2>&1") == 0;
}

bool WriteBurnlist(const std::string &strFile, const std::vector<std::string> &astrRecords, const char *szKey)
{
    std::string strPlain = strFile + ".plain";
    FILE *pf = fopen(strPlain.c_str(), "wb");
    if (!pf) {
        return false;
    }
    for (const std::string &str : astrRecords) {
        char ach[256] = {0};
        // Longer texts are cut at 256 bytes. Full records keep the file a multiple of the 16-byte
        // cipher block, as -nopad requires.
        memcpy(ach, str.data(), str.size() < 256 ? str.size() : 256);
        fwrite(ach, 1, sizeof(ach), pf);
    }
    fclose(pf);
    std::string strHex;
    // openssl takes the key as hex digits, so "a1" becomes "6131".
    for (const char *p = szKey; *p; p++) {
        char ach[3];
        snprintf(ach, sizeof(ach), "%02x", (unsigned char)*p);
        strHex += ach;
    }
    if (RunShell("openssl enc -aes-128-ecb -nopad -K " + strHex + " -in '" + strPlain + "' -out '" + strFile + "'") != 0) {
        return false;
    }
    unlink(strPlain.c_str());
    pf = fopen(strFile.c_str(), "rb");
    if (!pf) {
        return false;
    }
    bool bOk = true;
    unsigned char achRec[256];
    while (fread(achRec, 1, sizeof(achRec), pf) == sizeof(achRec)) {
        bOk = bOk && achRec[0] != 0;
    }
    fclose(pf);
    return bOk;
}

void WriteImage(const std::string &strFile, u64 qwSize)
{
    FILE *pf = fopen(strFile.c_str(), "wb");
    std::vector<u8> aby(1 << 16);
    for (u64 q = 0; q < qwSize; q += aby.size()) {
        size_t n = (size_t)std::min<u64>(aby.size(), qwSize - q);
        for (size_t i = 0; i < n; i++) {
            aby[i] = ImageByte(q + i);
        }
        fwrite(aby.data(), 1, n, pf);
    }
    fclose(pf);
}

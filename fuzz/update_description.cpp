// The update description file as a recorder, an advertised package address
// or the makers' site serves it: written where the client keeps its copy,
// its version and release note read as the update check and the upgrade
// dialog read them, and the version compared with the client's own both ways
// (never newer in both directions).
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <QString>

#include "clientversion.h"

namespace {

std::string &Folder()
{
    static std::string s_str;
    return s_str;
}

void RemoveFolder()
{
    rmdir(Folder().c_str());
}

bool MakeFolder()
{
    const char *szTmp = getenv("TMPDIR");
    std::string strTemplate = std::string(szTmp && *szTmp ? szTmp : "/tmp") + "/fuzzupdate.XXXXXX";
    std::vector<char> ach(strTemplate.begin(), strTemplate.end());
    ach.push_back('\0');
    if (mkdtemp(ach.data()) == nullptr) {
        perror("mkdtemp");
        abort();
    }
    Folder() = ach.data();
    atexit(RemoveFolder);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    static const bool s_bFolder = MakeFolder();
    static unsigned s_nCount = 0;
    (void)s_bFolder;
    // A new name for each input: the settings reader caches files by name.
    const std::string strPath = Folder() + "/update" + std::to_string(s_nCount++) + ".ini";
    FILE *pf = fopen(strPath.c_str(), "wb");
    if (pf == nullptr || (n > 0 && fwrite(pby, 1, n, pf) != n) || fclose(pf) != 0) {
        abort();
    }
    const QString strIni = QString::fromStdString(strPath);
    const QString strVer = UpdateIniValue(strIni, "FILE_VER/FILE_VER");
    const QString strNote = UpdateIniValue(strIni, "Log/Log_cn");
    (void)strNote.toUtf8();
    if (IsNewerVersion(SCENARA_CLIENT_VERSION, strVer) && IsNewerVersion(strVer, SCENARA_CLIENT_VERSION)) {
        abort();
    }
    unlink(strPath.c_str());
    return 0;
}

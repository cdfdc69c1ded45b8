// Debug files go to a folder of this user only: a fixed name in a shared
// place could be pre-made as a link by someone else.
#include "core/api/rdxsettings.h"

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

namespace {
// Keeps the console login and the debug folder behind one mutex and turns debug file names into
// paths in that folder. The getters and setters load the environment first, so a later load cannot
// overwrite what a setter stored. RdxDebugOpen goes through RdxDebugPath and RdxDebugDir, and an
// empty string from either means refusal, which ends as -1.
std::mutex g_tLock;
bool g_bLoaded = false;
TRdxConsoleLogin g_tLogin;
std::string g_sDebugDir;

// The default replaces only an unset variable; one set to nothing gives an empty string.
std::string Env(const char *szName, const char *szDefault)
{
    const char *sz = getenv(szName);
    return sz != nullptr ? sz : szDefault;
}

void LoadLocked()
{
    if (g_bLoaded) {
        return;
    }
    g_bLoaded = true;
    g_tLogin.sUser = Env("RENDIX_CONSOLE_USER", "admin");
    g_tLogin.sPassword = Env("RENDIX_CONSOLE_PASSWORD", "");
    g_sDebugDir = Env("RENDIX_DEBUG_DIR", "");
    if (g_sDebugDir.empty()) {
        const char *szRun = getenv("XDG_RUNTIME_DIR");
        // A relative path is ignored, and user 1000 then gets /tmp/rendix-1000.
        if (szRun != nullptr && szRun[0] == '/') {
            g_sDebugDir = std::string(szRun) + "/rendix";
        } else {
            g_sDebugDir = "/tmp/rendix-" + std::to_string(getuid());
        }
    }
}

// A directory of this user that others cannot write into.
bool UsableDir(const std::string &s)
{
    struct stat st;
    // lstat does not follow a link, so a link to a directory fails the S_ISDIR test.
    if (lstat(s.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return false;
    }
    // 022 is the write bit of group and others: mode 0755 passes, 0775 does not.
    return st.st_uid == getuid() && (st.st_mode & 022) == 0;
}
}  // namespace

TRdxConsoleLogin RdxConsoleLogin(void)
{
    std::lock_guard<std::mutex> tGuard(g_tLock);
    LoadLocked();
    return g_tLogin;
}

void RdxSetConsoleLogin(const char *szUser, const char *szPassword)
{
    std::lock_guard<std::mutex> tGuard(g_tLock);
    LoadLocked();
    g_tLogin.sUser = szUser != nullptr ? szUser : "";
    g_tLogin.sPassword = szPassword != nullptr ? szPassword : "";
}

std::string RdxDebugDir(void)
{
    std::string s;
    {
        std::lock_guard<std::mutex> tGuard(g_tLock);
        LoadLocked();
        s = g_sDebugDir;
    }
    if (s.empty()) {
        return s;
    }
    // The result is not needed, as the folder may already exist; UsableDir decides. A missing
    // parent is not created, so the answer is then empty.
    mkdir(s.c_str(), 0700);
    return UsableDir(s) ? s : std::string();
}

void RdxSetDebugDir(const char *szDir)
{
    std::lock_guard<std::mutex> tGuard(g_tLock);
    LoadLocked();
    // Null or "" leaves no folder, which turns debug files off.
    g_sDebugDir = szDir != nullptr ? szDir : "";
}

std::string RdxDebugPath(const char *szName)
{
    if (szName == nullptr) {
        return std::string();
    }
    const char *szBase = szName;
    for (const char *p = szName; *p != '\0'; p++) {
        if (*p == '\\' || *p == '/') {
            szBase = p + 1;
        }
    }
    if (szBase[0] == '\0' || strcmp(szBase, ".") == 0 || strcmp(szBase, "..") == 0) {
        return std::string();
    }
    std::string sDir = RdxDebugDir();
    return sDir.empty() ? sDir : sDir + "/" + szBase;
}

int RdxDebugOpen(const char *szName)
{
    std::string sPath = RdxDebugPath(szName);
    if (sPath.empty()) {
        return -1;
    }
    return open(sPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
}

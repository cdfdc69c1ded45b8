// A fixed table of debug commands, filled at start-up and read by the console.
#include "ulx/ulxcmd.h"

#include <string.h>

#include <mutex>

namespace {
// Keeps the commands in registration order in an array that only grows. g_tCmdLock guards the
// array and its count, and each public call takes it once. Because entries are neither removed nor
// changed after registration, an index or a pointer from UlxCmdAt stays valid after the lock is
// released.
std::mutex g_tCmdLock;
TUlxCmdEntry g_atCmd[ULX_CMD_MAX_NUM];
u32 g_dwCmdNum = 0;

bool Fits(const char *sz, size_t nLen)
{
    return sz != nullptr && sz[0] != '\0' && strlen(sz) < nLen;
}

// The caller must hold g_tCmdLock, which cannot be taken twice. A null module matches any, so the
// earliest registered name wins.
const TUlxCmdEntry *FindLocked(const char *szModule, const char *szName)
{
    for (u32 i = 0; i < g_dwCmdNum; i++) {
        const TUlxCmdEntry &t = g_atCmd[i];
        if (strcmp(t.achName, szName) == 0 && (szModule == nullptr || strcmp(t.achModule, szModule) == 0)) {
            return &t;
        }
    }
    return nullptr;
}
}  // namespace

int UlxCmdRegister(const char *szModule, const char *szName, PFUlxCmd pfCmd, const char *szHelp)
{
    if (!Fits(szModule, ULX_CMD_MODULE_LEN) || !Fits(szName, ULX_CMD_NAME_LEN) || pfCmd == nullptr) {
        return 0;
    }
    std::lock_guard<std::mutex> g(g_tCmdLock);
    if (g_dwCmdNum >= ULX_CMD_MAX_NUM || FindLocked(szModule, szName) != nullptr) {
        return 0;
    }
    TUlxCmdEntry &t = g_atCmd[g_dwCmdNum];
    // Fits has already proved that both names and their terminators have room.
    strcpy(t.achModule, szModule);
    strcpy(t.achName, szName);
    // strncat appends, so the text must be empty first; longer help is cut.
    t.achHelp[0] = '\0';
    if (szHelp != nullptr) {
        strncat(t.achHelp, szHelp, ULX_CMD_HELP_LEN - 1);
    }
    t.pfCmd = pfCmd;
    g_dwCmdNum++;
    return 1;
}

PFUlxCmd UlxCmdFind(const char *szModule, const char *szName)
{
    if (szName == nullptr) {
        return nullptr;
    }
    std::lock_guard<std::mutex> g(g_tCmdLock);
    const TUlxCmdEntry *p = FindLocked(szModule, szName);
    return p == nullptr ? nullptr : p->pfCmd;
}

const TUlxCmdEntry *UlxCmdAt(u32 dwIndex)
{
    std::lock_guard<std::mutex> g(g_tCmdLock);
    return dwIndex < g_dwCmdNum ? &g_atCmd[dwIndex] : nullptr;
}

u32 UlxCmdCount(void)
{
    std::lock_guard<std::mutex> g(g_tCmdLock);
    return g_dwCmdNum;
}

/*
 * Keeps a fixed array of open engines and their names, filled from the front, behind one mutex.
 * Add appends, Remove closes the gap, and the print functions walk the used part. A semaphore
 * holder may take this lock, as the reader's Open does, so code running under it must not wait for
 * such a semaphore.
 */
#include "asf/asffiletable.h"

#include <string.h>

#include <mutex>

#include "asf/asffile.h"
#include "common/mfdebug.h"

namespace {

struct TAsfFileEntry {
    CVxvASFFile *pFile;
    char achName[ASF_FILE_NAME_MAX + 1];
};

/* Held while a debug command reaches a listed file, so the file's class
 * cannot close and delete it meanwhile. */
std::mutex g_tTableLock;
TAsfFileEntry g_atFiles[ASF_FILE_TABLE_SIZE];
u32 g_dwFileCount = 0;

} // namespace

void AsfFileTableAdd(CVxvASFFile *pFile, const char *szName)
{
    std::lock_guard<std::mutex> tGuard(g_tTableLock);
    if (g_dwFileCount >= ASF_FILE_TABLE_SIZE || !pFile) {
        return;
    }
    TAsfFileEntry &t = g_atFiles[g_dwFileCount++];
    t.pFile = pFile;
    memset(t.achName, 0, sizeof(t.achName));
    if (szName) {
        // At most 127 characters are copied into 128 zeroed bytes, so a longer name is cut but
        // still ends in a null.
        strncpy(t.achName, szName, ASF_FILE_NAME_MAX);
    }
}

void AsfFileTableRemove(CVxvASFFile *pFile)
{
    std::lock_guard<std::mutex> tGuard(g_tTableLock);
    for (u32 i = 0; i < g_dwFileCount;) {
        if (g_atFiles[i].pFile != pFile) {
            i++;
            continue;
        }
        for (u32 j = i; j + 1 < g_dwFileCount; j++) {
            g_atFiles[j] = g_atFiles[j + 1];
        }
        // i stays put because the next entry has moved into its place. Removing A from A, B, A
        // leaves B, A with i at 0; B is passed, then the second A goes and the count ends at 1.
        g_dwFileCount--;
        memset(&g_atFiles[g_dwFileCount], 0, sizeof(g_atFiles[0]));
    }
}

u32 AsfFileTableCount()
{
    std::lock_guard<std::mutex> tGuard(g_tTableLock);
    return g_dwFileCount;
}

std::string AsfFileTableName(u32 dwIndex)
{
    std::lock_guard<std::mutex> tGuard(g_tTableLock);
    return dwIndex < g_dwFileCount ? std::string(g_atFiles[dwIndex].achName) : std::string();
}

int AsfPrintFileInfo()
{
    std::lock_guard<std::mutex> tGuard(g_tTableLock);
    MfPrint("total file: [%d]\n", (int)g_dwFileCount);
    for (u32 i = 0; i < g_dwFileCount; i++) {
        MfPrint("file index: [%d], file name: [%s]\n", (int)i + 1, g_atFiles[i].achName);
    }
    return (int)g_dwFileCount;
}

void AsfPrintDebugInfo(s32 nIndex, s32 nLevel)
{
    std::lock_guard<std::mutex> tGuard(g_tTableLock);
    MfPrint("asflib reader interface: print all file info!\n");
    MfPrint("total file: [%d], input file index:[%d]\n", (int)g_dwFileCount, nIndex);
    // The sign is tested before the cast, since -1 would become a huge unsigned value.
    if (nIndex >= 1 && (u32)nIndex <= g_dwFileCount) {
        g_atFiles[nIndex - 1].pFile->SetDebugLevel((u32)nLevel);
        return;
    }
    for (u32 i = 0; i < g_dwFileCount; i++) {
        g_atFiles[i].pFile->SetDebugLevel((u32)nLevel);
    }
}

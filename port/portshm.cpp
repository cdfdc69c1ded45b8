/*
 * Shares two tables of PORT_COUNT entries, one of bytes and one of 32-bit values, between
 * processes with the same effective user id. The first segment starts with a head holding a robust
 * mutex and the list of users. Attach maps that segment, then under the mutex frees the slots of
 * dead processes, maps the second segment and takes a slot. Detach gives the slot back, and the
 * last user unlinks both names. A process that opened a segment just before its removal sees
 * bRemoved and attaches anew.
 */
#include "portshm.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {
const uint32_t kMagic = 0x53504D31;  // "SPM1"
const int kMaxUsers = 64;
const int kAttachTries = 5;

// Part of both segment names. Detach builds the names again, so the tag must stay the same while
// attached.
std::string g_strTag;

struct TUser {
    int32_t nPid;        // 0: free slot
    uint64_t qwStart;    // the process's start time, so a reused id is not taken for it
};

void SleepMs(int nMs)
{
    struct timespec t = {nMs / 1000, (nMs % 1000) * 1000000L};
    nanosleep(&t, nullptr);
}

// Field 22 of /proc/<pid>/stat; 0 when the process does not exist.
uint64_t ProcessStartTime(pid_t nPid)
{
    char achPath[64];
    snprintf(achPath, sizeof(achPath), "/proc/%d/stat", static_cast<int>(nPid));
    FILE *pFile = fopen(achPath, "r");
    if (pFile == nullptr) {
        return 0;
    }
    char achLine[1024];
    size_t n = fread(achLine, 1, sizeof(achLine) - 1, pFile);
    fclose(pFile);
    achLine[n] = '\0';
    const char *p = strrchr(achLine, ')');  // the command name may hold blanks
    if (p == nullptr) {
        return 0;
    }
    unsigned long long qwStart = 0;
    // After ")" come field 3 (state) to field 22 (start time).
    if (sscanf(p + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu",
               &qwStart) != 1) {
        return 0;
    }
    return qwStart;
}

// Demands the effective user as owner and no group or other permission bits: mode 0600 passes,
// 0640 fails. The size is filled in even when that test fails, but not when fstat does.
bool IsOwnPrivate(int nFd, off_t *pnSize)
{
    struct stat tStat;
    if (fstat(nFd, &tStat) != 0) {
        return false;
    }
    *pnSize = tStat.st_size;
    return tStat.st_uid == geteuid() && (tStat.st_mode & 077) == 0;
}

void *MapFd(int nFd, size_t nSize)
{
    void *p = mmap(nullptr, nSize, PROT_READ | PROT_WRITE, MAP_SHARED, nFd, 0);
    return p == MAP_FAILED ? nullptr : p;
}
}  // namespace

// Lives in shared memory, so its layout must be the same in every process that maps it. A new
// segment is zero-filled by ftruncate, which makes bRemoved 0 and all slots free without further
// setup.
struct CPortShm::THead {
    uint32_t dwMagic;      // written last by the creator
    uint32_t bRemoved;     // the names are gone: attach anew
    pthread_mutex_t tLock;
    TUser atUser[kMaxUsers];
};

namespace {
// Rounds up to a multiple of 64, so a head of 100 bytes would take 128.
const size_t kHeadSize = (sizeof(CPortShm::THead) + 63) / 64 * 64;
const size_t kUsedSegSize = kHeadSize + CPortShm::PORT_COUNT;
const size_t kTimeSegSize = CPortShm::PORT_COUNT * sizeof(uint32_t);
}  // namespace

std::string CPortShm::UsedTableName()
{
    return "/vexanor_portmanager." + std::to_string(geteuid()) + g_strTag;
}

std::string CPortShm::TimeTableName()
{
    return "/vexanor_porttime." + std::to_string(geteuid()) + g_strTag;
}

void CPortShm::SetNameTagForTest(const std::string &strTag)
{
    g_strTag = strTag.empty() ? "" : "." + strTag;
}

CPortShm::~CPortShm()
{
    Detach();
}

void CPortShm::Lock()
{
    if (m_pHead == nullptr) {
        return;
    }
    // On EOWNERDEAD the caller does hold the lock. Unlocking without marking the mutex consistent
    // would make it unusable for everyone.
    if (pthread_mutex_lock(&m_pHead->tLock) == EOWNERDEAD) {
        // Its holder died mid-change; the tables are plain marks, still usable.
        pthread_mutex_consistent(&m_pHead->tLock);
    }
}

void CPortShm::Unlock()
{
    if (m_pHead != nullptr) {
        pthread_mutex_unlock(&m_pHead->tLock);
    }
}

bool CPortShm::Attach()
{
    if (IsAttached()) {
        return true;
    }
    // Tries again only when the segment was removed underway; any other failure is final.
    for (int i = 0; i < kAttachTries; i++) {
        bool bRetry = false;
        if (TryAttach(&bRetry)) {
            return true;
        }
        if (!bRetry) {
            return false;
        }
    }
    return false;
}

bool CPortShm::TryAttach(bool *pbRetry)
{
    const std::string strUsed = UsedTableName();
    const std::string strTime = TimeTableName();
    bool bCreated = true;
    // O_EXCL lets exactly one process be the creator, who alone sizes the segment and sets up the
    // mutex.
    int nFd = shm_open(strUsed.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (nFd < 0 && errno == EEXIST) {
        bCreated = false;
        nFd = shm_open(strUsed.c_str(), O_RDWR, 0);
        if (nFd < 0 && errno == ENOENT) {  // removed by its last user just now
            *pbRetry = true;
            return false;
        }
    }
    if (nFd < 0) {
        return false;
    }
    off_t nSize = 0;
    if (!IsOwnPrivate(nFd, &nSize)) {
        close(nFd);  // not ours, or open to others: never trusted
        return false;
    }
    if (bCreated) {
        if (ftruncate(nFd, static_cast<off_t>(kUsedSegSize)) != 0) {
            close(nFd);
            shm_unlink(strUsed.c_str());
            return false;
        }
    } else {
        // The creator may still be sizing it.
        for (int i = 0; i < 100 && nSize == 0; i++) {
            SleepMs(10);
            IsOwnPrivate(nFd, &nSize);
        }
        if (nSize != static_cast<off_t>(kUsedSegSize)) {
            close(nFd);
            return false;
        }
    }
    void *pMap = MapFd(nFd, kUsedSegSize);
    // The mapping stays valid after its descriptor is closed.
    close(nFd);
    if (pMap == nullptr) {
        if (bCreated) {
            shm_unlink(strUsed.c_str());
        }
        return false;
    }
    THead *pHead = static_cast<THead *>(pMap);
    if (bCreated) {
        pthread_mutexattr_t tAttr;
        pthread_mutexattr_init(&tAttr);
        pthread_mutexattr_setpshared(&tAttr, PTHREAD_PROCESS_SHARED);
        pthread_mutexattr_setrobust(&tAttr, PTHREAD_MUTEX_ROBUST);
        pthread_mutex_init(&pHead->tLock, &tAttr);
        pthread_mutexattr_destroy(&tAttr);
        // The release store pairs with the acquire loads below: whoever sees kMagic also sees a
        // finished mutex.
        __atomic_store_n(&pHead->dwMagic, kMagic, __ATOMIC_RELEASE);
    } else {
        // Waits about a second at most (100 times 10 ms) for the creator to finish.
        for (int i = 0; i < 100 && __atomic_load_n(&pHead->dwMagic, __ATOMIC_ACQUIRE) != kMagic; i++) {
            SleepMs(10);
        }
        if (__atomic_load_n(&pHead->dwMagic, __ATOMIC_ACQUIRE) != kMagic) {
            munmap(pMap, kUsedSegSize);
            return false;
        }
    }

    // Lock and Unlock work through m_pHead, so it is set before the attach is complete; the
    // failure paths below set it back to null.
    m_pHead = pHead;
    Lock();
    if (pHead->bRemoved) {
        Unlock();
        m_pHead = nullptr;
        munmap(pMap, kUsedSegSize);
        *pbRetry = true;
        return false;
    }
    int nLive = 0;
    int nFree = -1;
    for (int i = 0; i < kMaxUsers; i++) {
        TUser &t = pHead->atUser[i];
        // A slot with process id 700 and start time 5000 is freed both when 700 is gone (start
        // time 0) and when a later process has that id (another start time).
        if (t.nPid != 0 && ProcessStartTime(t.nPid) != t.qwStart) {
            t.nPid = 0;  // died without detaching
        }
        if (t.nPid != 0) {
            nLive++;
        } else if (nFree < 0) {
            nFree = i;
        }
    }
    // With all slots taken no segment is opened, so the attach fails below. Creating and sizing
    // happen under the mutex, which keeps two attaching processes apart.
    int nTimeFd = nFree < 0 ? -1 : shm_open(strTime.c_str(), O_RDWR | O_CREAT, 0600);
    off_t nTimeSize = 0;
    void *pTimeMap = nullptr;
    if (nTimeFd >= 0 && IsOwnPrivate(nTimeFd, &nTimeSize) &&
        (nTimeSize == static_cast<off_t>(kTimeSegSize) || ftruncate(nTimeFd, static_cast<off_t>(kTimeSegSize)) == 0)) {
        pTimeMap = MapFd(nTimeFd, kTimeSegSize);
    }
    if (nTimeFd >= 0) {
        close(nTimeFd);
    }
    if (pTimeMap == nullptr) {
        // No other live user is registered, so the name is taken away; bRemoved sends those
        // already waiting for the lock back to try again.
        if (nLive == 0) {
            pHead->bRemoved = 1;
            shm_unlink(strUsed.c_str());
        }
        Unlock();
        m_pHead = nullptr;
        munmap(pMap, kUsedSegSize);
        return false;
    }
    m_pbyUsed = static_cast<uint8_t *>(pMap) + kHeadSize;
    m_pdwTime = static_cast<uint32_t *>(pTimeMap);
    if (nLive == 0 && !bCreated) {
        // Left by processes that are gone: their marks go with them.
        memset(m_pbyUsed, 0, PORT_COUNT);
        memset(m_pdwTime, 0, kTimeSegSize);
    }
    m_nSlot = nFree;
    // nFree is valid here, since without a free slot pTimeMap would be null. The slot is filled
    // before Unlock, so the next process to attach counts this one as live and keeps the tables.
    pHead->atUser[nFree].nPid = getpid();
    pHead->atUser[nFree].qwStart = ProcessStartTime(getpid());
    Unlock();
    return true;
}

void CPortShm::Detach()
{
    if (m_pHead == nullptr) {
        return;
    }
    Lock();
    // Cleared before the scan, so that only other processes can keep the segments alive.
    m_pHead->atUser[m_nSlot].nPid = 0;
    bool bLast = true;
    for (const TUser &t : m_pHead->atUser) {
        if (t.nPid != 0 && ProcessStartTime(t.nPid) == t.qwStart) {
            bLast = false;
        }
    }
    if (bLast) {
        // Set under the lock together with the unlinking: a process that already opened the old
        // segment must not settle in one that newcomers can no longer find by name.
        m_pHead->bRemoved = 1;
        shm_unlink(UsedTableName().c_str());
        shm_unlink(TimeTableName().c_str());
    }
    // The mutex lies inside the mapping, so it is released before munmap.
    Unlock();
    munmap(m_pHead, kUsedSegSize);
    munmap(m_pdwTime, kTimeSegSize);
    m_pHead = nullptr;
    m_pbyUsed = nullptr;
    m_pdwTime = nullptr;
    m_nSlot = -1;
}

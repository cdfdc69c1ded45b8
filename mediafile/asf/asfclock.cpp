#include "asf/asfclock.h"

#include <string.h>
#include <time.h>

#include <atomic>
#include <mutex>

s32 AsfTimeZoneBias()
{
    static std::mutex s_tLock;
    std::lock_guard<std::mutex> tGuard(s_tLock);
    tzset();
    return (s32)(timezone / 60);
}

u64 AsfLocalFileTimeNow()
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    u64 qwUtc = ASF_FILETIME_1970 + (u64)ts.tv_sec * 10000000ull + (u64)ts.tv_nsec / 100;
    return qwUtc - (u64)((s64)AsfTimeZoneBias() * 600000000ll);
}

namespace {

/* The classic C runtime generator, private to the File ID so that nothing
 * else in the process disturbs its sequence. */
class CFileIdRandom {
public:
    explicit CFileIdRandom(u32 dwSeed) : m_dwState(dwSeed) {}
    u32 Next()
    {
        m_dwState = m_dwState * 214013u + 2531011u;
        return (m_dwState >> 16) & 0x7FFF;
    }

private:
    u32 m_dwState;
};

std::atomic<u32> g_dwFileIdSerial{0};

} // namespace

void AsfNewFileId(TAsfGuid *ptGuid)
{
    if (!ptGuid) {
        return;
    }
    /* Seeded from the time in seconds; the serial keeps two files begun in
     * the same second apart. */
    CFileIdRandom tRandom((u32)time(nullptr) + 0x9E3779B9u * g_dwFileIdSerial++);
    u8 aby[16];
    for (u8 &by : aby) {
        by = (u8)(tRandom.Next() % 255);
    }
    ptGuid->Data1 = (u32)aby[0] | ((u32)aby[1] << 8) | ((u32)aby[2] << 16) | ((u32)aby[3] << 24);
    ptGuid->Data2 = (u16)(aby[4] | (aby[5] << 8));
    ptGuid->Data3 = (u16)(aby[6] | (aby[7] << 8));
    memcpy(ptGuid->Data4, aby + 8, 8);
}

// The arena. Heap blocks are aligned by over-allocating and keeping the
// distance to the heap address in the byte just in front of the block.
#include "audio/processing/videomanage.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {
// Hands out memory from one heap block by moving a fill position forward; in debug mode it also
// puts guard bytes around each block and records it in a table. Create reads the mode once and
// allocates the arena record, the table in debug mode and the memory itself. Alloc reserves the
// space and leaves guards and tracking to VmAllocDebug. Free finds the entry, checks both guards
// and clears it, so what Destroy still finds in the table is reported as leaked.
const char *const kszVmModeVar = "VXC_VideoManage_MODE";
const size_t kVmHeapAlign = 16;
// The report prints four bytes from the first damaged one, which near the end
// of a rear guard reach up to three bytes past it: the arena's heap block keeps
// that much spare behind the arena.
const size_t kVmReportSlack = 3;

// A block of nSize bytes at the first multiple of nAlign strictly above the
// heap address (nAlign a power of two, at most 128; 0: no alignment).
void *VmHeapAlloc(size_t nSize, size_t nAlign)
{
    const size_t nStep = nAlign == 0 ? 1 : nAlign;
    uint8_t *pbyRaw = static_cast<uint8_t *>(malloc(nSize + nStep));
    if (pbyRaw == nullptr) {
        return nullptr;
    }
    const uintptr_t uRaw = reinterpret_cast<uintptr_t>(pbyRaw);
    // The distance is 1 to nAlign, never 0, so there is always a byte in front to store it in.
    // With nAlign 16, an address ending in 0x8 moves on by 8 and one already aligned by 16.
    const size_t nDist = nAlign == 0 ? 1 : nStep - (uRaw & (nStep - 1));
    uint8_t *pbyBlock = pbyRaw + nDist;
    pbyBlock[-1] = static_cast<uint8_t>(nDist);
    return pbyBlock;
}

void VmHeapFree(void *pBlock)
{
    if (pBlock != nullptr) {
        uint8_t *pby = static_cast<uint8_t *>(pBlock);
        // Works only for blocks from VmHeapAlloc: the byte in front of any other block is no
        // distance.
        free(pby - pby[-1]);
    }
}

uint32_t VmModeFromEnv()
{
    const char *sz = getenv(kszVmModeVar);
    // Text that does not start with a decimal number gives 0, which means no debug mode.
    return sz == nullptr ? 0 : static_cast<uint32_t>(strtoul(sz, nullptr, 10));
}

bool VmIsDebug(const TVideoManage *p)
{
    return (p->dwMode & VIDEOMANAGE_MODE_DEBUG) != 0;
}

unsigned long long VmAddr(const void *p)
{
    return static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p));
}

// Scans a guard from its far end towards the block (front) or from the
// block's end outward (rear); reports the first damaged byte. True when damaged.
bool VmCheckGuard(const TVideoManageEntry *pt, bool bFront)
{
    const uint8_t *pbyBlock = pt->pbyBlock;
    for (int i = 0; i < VIDEOMANAGE_GUARD_SIZE; ++i) {
        // Offsets count from the block's start for the front guard, -1024 to -1, and from its end
        // for the rear one, 0 to 1023.
        const int nOffset = bFront ? i - VIDEOMANAGE_GUARD_SIZE : i;
        const uint8_t *pby = bFront ? pbyBlock + nOffset : pbyBlock + pt->nSize + nOffset;
        if (*pby == pt->byGuard) {
            continue;
        }
        printf(bFront ? "[$videomanager]:   memory overflow-before at \r\n\t[%s] line:%d!\r\n"
                      : "[$videomanager]:   memory overflow-after at \r\n\t[%s] line:%d!\r\n",
               pt->szFile != nullptr ? pt->szFile : "", pt->nLine);
        // For damage in the last three bytes of a front guard, the four printed bytes run on into
        // the block's own data.
        printf("                  [offset:%d] 0x%x 0x%x 0x%x 0x%x .... .... \r\n", nOffset, pby[0], pby[1], pby[2],
               pby[3]);
        // One report a guard, however many of its bytes are damaged.
        return true;
    }
    return false;
}

void VmPrintFreeAt(const char *szFile, int32_t nLine)
{
    printf("               free at %s \t line:%d\r\n", szFile != nullptr ? szFile : "", nLine);
}

void *VmAllocDebug(TVideoManage *p, int32_t nSize, uint8_t *pbyRegion, uint8_t byGuard, const char *szFile,
                   int32_t nLine)
{
    // The caller has aligned the region and reserved nSize + 2048 bytes for it; a region at a
    // multiple of 64 gives a block at one too, as 1024 is a multiple of 64.
    uint8_t *pbyBlock = pbyRegion + VIDEOMANAGE_GUARD_SIZE;
    memset(pbyRegion, byGuard, VIDEOMANAGE_GUARD_SIZE);
    memset(pbyBlock + nSize, byGuard, VIDEOMANAGE_GUARD_SIZE);
    // Takes the first free entry. With the table full the block is still returned, but untracked,
    // and a later free reports it as invalid.
    for (int i = 0; i < VIDEOMANAGE_TABLE_SIZE; ++i) {
        TVideoManageEntry *pt = &p->ptTable[i];
        if (pt->pbyBlock == nullptr) {
            pt->pbyBlock = pbyBlock;
            pt->nSize = nSize;
            pt->szFile = szFile;
            pt->nLine = nLine;
            pt->byGuard = byGuard;
            break;
        }
    }
    return pbyBlock;
}
}  // namespace

int VideoManageCreate(TVideoManage **pptManage, const TVideoManageParam *ptParam)
{
    if (pptManage == nullptr || ptParam == nullptr || ptParam->nSize < 0) {
        return -1;
    }
    TVideoManage *p = static_cast<TVideoManage *>(VmHeapAlloc(sizeof(TVideoManage), kVmHeapAlign));
    if (p == nullptr) {
        return -1;
    }
    // Zeroing sets the fill position to 0 and leaves the table null, which Destroy takes to mean
    // there is nothing to report.
    memset(p, 0, sizeof(*p));
    p->nSize = ptParam->nSize;
    p->dwMode = VmModeFromEnv();
    if (VmIsDebug(p)) {
        // Compared before adding, because the sum itself could overflow.
        if (p->nSize > INT32_MAX - VIDEOMANAGE_DEBUG_EXTRA) {
            VmHeapFree(p);
            return -1;
        }
        const size_t nTable = sizeof(TVideoManageEntry) * VIDEOMANAGE_TABLE_SIZE;
        p->ptTable = static_cast<TVideoManageEntry *>(VmHeapAlloc(nTable, kVmHeapAlign));
        if (p->ptTable == nullptr) {
            VmHeapFree(p);
            return -1;
        }
        // A null block pointer marks an entry as free, so the table has to start zeroed.
        memset(p->ptTable, 0, nTable);
        p->nSize += VIDEOMANAGE_DEBUG_EXTRA;
    }
    const size_t nHeap = static_cast<size_t>(p->nSize) + kVmReportSlack;
    p->pbyBase = static_cast<uint8_t *>(VmHeapAlloc(nHeap, kVmHeapAlign));
    if (p->pbyBase == nullptr) {
        // The table is null outside debug mode, which VmHeapFree accepts.
        VmHeapFree(p->ptTable);
        VmHeapFree(p);
        return -1;
    }
    // Gives the spare bytes a defined value for a report that reads into them.
    memset(p->pbyBase + p->nSize, 0, kVmReportSlack);
    *pptManage = p;
    return 0;
}

void *VideoManageAlloc(TVideoManage *ptManage, int32_t nSize, int32_t nAlign, uint8_t byGuard, const char *szFile,
                       int32_t nLine)
{
    if (ptManage == nullptr || nSize <= 0 || nAlign <= 0 || (nAlign & (nAlign - 1)) != 0) {
        return nullptr;
    }
    const bool bDebug = VmIsDebug(ptManage);
    // Worked out in 64 bits, so a size near INT32_MAX plus guards and alignment cannot wrap and
    // pass the check below.
    const int64_t nRegion = static_cast<int64_t>(nSize) + (bDebug ? 2 * VIDEOMANAGE_GUARD_SIZE : 0);
    const int64_t nFree = static_cast<int64_t>(ptManage->nSize) - ptManage->nUsed;
    if (nFree < nRegion + nAlign) {
        return nullptr;
    }
    const uintptr_t uMask = static_cast<uintptr_t>(nAlign) - 1;
    const uintptr_t uFill = reinterpret_cast<uintptr_t>(ptManage->pbyBase + ptManage->nUsed);
    // Rounds the address up, not the offset: with the base at a multiple of 64, a fill position of
    // 74 skips 54 bytes to 128. The skip is at most nAlign - 1, which the charge of a full nAlign
    // covers.
    uint8_t *pbyRegion = ptManage->pbyBase + ptManage->nUsed + (((uFill + uMask) & ~uMask) - uFill);
    ptManage->nUsed += static_cast<int32_t>(nRegion + nAlign);
    if (!bDebug) {
        return pbyRegion;
    }
    return VmAllocDebug(ptManage, nSize, pbyRegion, byGuard, szFile, nLine);
}

int VideoManageFree(TVideoManage *ptManage, void *pBlock, uint8_t byUnused, const char *szFile, int32_t nLine)
{
    (void)byUnused;
    if (ptManage == nullptr || pBlock == nullptr) {
        return -1;
    }
    // Without a table there is nothing to look up, so any non-null pointer counts as freed.
    if (!VmIsDebug(ptManage)) {
        return 0;
    }
    for (int i = 0; i < VIDEOMANAGE_TABLE_SIZE; ++i) {
        TVideoManageEntry *pt = &ptManage->ptTable[i];
        // Only the exact start address matches; free entries cannot, since pBlock is not null
        // here.
        if (pt->pbyBlock != pBlock) {
            continue;
        }
        if (VmCheckGuard(pt, true)) {
            VmPrintFreeAt(szFile, nLine);
        }
        if (VmCheckGuard(pt, false)) {
            VmPrintFreeAt(szFile, nLine);
        }
        // Clears the entry even after damage, so it can be used again and a second free is
        // reported.
        memset(pt, 0, sizeof(*pt));
        fflush(stdout);
        return 0;
    }
    printf("[$videomanager]:trying to free invalid memory:0x%llx\r\n", VmAddr(pBlock));
    printf("                free at %s \t line:%d\r\n", szFile != nullptr ? szFile : "", nLine);
    fflush(stdout);
    return -1;
}

int VideoManageDestroy(TVideoManage *ptManage)
{
    if (ptManage == nullptr) {
        return -1;
    }
    if (ptManage->ptTable != nullptr) {
        int nLeaking = 0;
        int nOverflow = 0;
        int64_t nTotal = 0;
        for (int i = 0; i < VIDEOMANAGE_TABLE_SIZE; ++i) {
            const TVideoManageEntry *pt = &ptManage->ptTable[i];
            if (pt->pbyBlock == nullptr) {
                continue;
            }
            // The heading waits for the first live block, so an arena with none prints nothing.
            if (nLeaking == 0) {
                printf("\r\n============= $videomanager: memory usage list =============\r\n");
            }
            ++nLeaking;
            nTotal += pt->nSize;
            printf(" %8d bytes, alloc at %s \tline:%d\r\n", pt->nSize, pt->szFile != nullptr ? pt->szFile : "",
                   pt->nLine);
            nOverflow += VmCheckGuard(pt, true) ? 1 : 0;
            nOverflow += VmCheckGuard(pt, false) ? 1 : 0;
        }
        if (nLeaking != 0) {
            printf("===== $leaking: %d , $total %d bytes, $overflow:%d =====\r\n\r\n", nLeaking,
                   static_cast<int>(nTotal), nOverflow);
            fflush(stdout);
        }
    }
    VmHeapFree(ptManage->pbyBase);
    VmHeapFree(ptManage->ptTable);
    // Comes last, because the record holds the other two pointers.
    VmHeapFree(ptManage);
    return 0;
}

// The alias table of an application template: N buckets chosen by a hash of
// the alias, and N overflow slots chained behind a bucket that is taken.
#include <string.h>

#include <vector>

#include "app/ulxapp.h"
#include "ulx/ulxlog.h"

namespace {
// These routines map an alias to an instance through a hash table that stores only instance
// numbers; the alias text stays in the instance. Setting an alias appends an entry to the chain of
// its bucket, finding one walks that chain and compares the text held by each instance, and
// clearing one closes the gap in the chain. The daemon instance has no entry and is compared
// directly. No lock is taken here, and each walk is bounded so that a damaged chain ends in a log
// line instead of an endless loop.
const u32 kFree = 0xFFFF;

// The lengths are compared first, so memcmp reads only bytes that belong to the stored alias. A
// null instance matches nothing.
bool Matches(CInstance *pIns, const void *pAlias, u8 byLen)
{
    return pIns != nullptr && pIns->m_byAliasLen == byLen && memcmp(pIns->m_abyAlias, pAlias, byLen) == 0;
}

// The bucket entry followed by its overflow chain; FALSE when the walk loops.
BOOL Chain(TAliasTable *pt, u32 dwBucket, std::vector<TAliasEntry *> &vEntry, const char *szCycle)
{
    TAliasEntry *p = &pt->patBucket[dwBucket];
    vEntry.push_back(p);
    while (p->dwNext != kFree) {
        // A sound chain has at most one bucket entry and dwNum slots. With dwNum 4, a link found
        // after five entries must lead back into the chain. The second test keeps the index inside
        // the overflow array.
        if (vEntry.size() > pt->dwNum || p->dwNext >= pt->dwNum) {
            UlxPrintf(TRUE, FALSE, szCycle, static_cast<int>(vEntry.size()));
            return FALSE;
        }
        p = &pt->patOverflow[p->dwNext];
        vEntry.push_back(p);
    }
    return TRUE;
}

// 0xFFFF has two meanings: no instance in wInsId, and end of chain in dwNext.
void FreeEntry(TAliasEntry *p)
{
    p->wInsId = kFree;
    p->dwBucket = 0;
    p->dwNext = kFree;
}
}  // namespace

// Multiplies by 33 and adds each byte as a signed value, so byte 0xFF subtracts one. For "ab" and
// 8 buckets: 97 * 33 + 98 = 3299, and 3299 & 7 = 3. With dwNum above zero the mask keeps the
// result below dwNum.
u32 AliasHash(const void *pAlias, u8 byLen, u32 dwNum)
{
    const s8 *p = static_cast<const s8 *>(pAlias);
    u32 h = 0;
    for (u32 i = 0; i < byLen; i++) {
        h = h * 33u + static_cast<u32>(static_cast<s32>(p[i]));
    }
    return h & (dwNum - 1);
}

void AliasInit(TAliasTable *pt)
{
    for (u32 i = 0; i < pt->dwNum; i++) {
        FreeEntry(&pt->patBucket[i]);
        FreeEntry(&pt->patOverflow[i]);
    }
    *pt->pdwOverflowUsed = 0;
}

BOOL AliasSet(CApp *pApp, TAliasTable *pt, u16 wInsId, const void *pAlias, u8 byLen)
{
    if (pAlias == nullptr || byLen == 0) {
        return FALSE;
    }
    if (wInsId != ULX_INS_DAEMON) {
        u32 dwBucket = AliasHash(pAlias, byLen, pt->dwNum);
        TAliasEntry *pBucket = &pt->patBucket[dwBucket];
        if (pBucket->wInsId == kFree) {
            pBucket->wInsId = wInsId;
            pBucket->dwBucket = dwBucket;
            pBucket->dwNext = kFree;
        } else {
            u32 dwSlot = 0;
            while (dwSlot < pt->dwNum && pt->patOverflow[dwSlot].wInsId != kFree) {
                dwSlot++;
            }
            if (dwSlot == pt->dwNum) {
                return FALSE;
            }
            // The chain is walked before the slot is filled, so a looping chain leaves the table
            // as it was.
            std::vector<TAliasEntry *> vEntry;
            if (!Chain(pt, dwBucket, vEntry, "SetInstAlias() return Cycle as dwCycTime=%d\n")) {
                return FALSE;
            }
            TAliasEntry *pSlot = &pt->patOverflow[dwSlot];
            pSlot->wInsId = wInsId;
            pSlot->dwBucket = dwBucket;
            pSlot->dwNext = kFree;
            vEntry.back()->dwNext = dwSlot;
            (*pt->pdwOverflowUsed)++;
        }
    }
    CInstance *pIns = pApp->GetInstance(wInsId);
    if (byLen <= pt->byMaxLen && pIns != nullptr) {
        // Nothing is copied when another instance already answers to this alias; finding the same
        // instance again is no conflict.
        CInstance *pOther = AliasFind(pApp, pt, pAlias, byLen);
        if (pOther != nullptr && pOther != pIns) {
            return FALSE;
        }
        memcpy(pIns->m_abyAlias, pAlias, byLen);
        pIns->m_byAliasLen = byLen;
    }
    return TRUE;
}

CInstance *AliasFind(CApp *pApp, TAliasTable *pt, const void *pAlias, u8 byLen)
{
    if (pAlias == nullptr || byLen == 0 || byLen > pt->byMaxLen) {
        return nullptr;
    }
    CInstance *pDaemon = pApp->GetInstance(ULX_INS_DAEMON);
    if (Matches(pDaemon, pAlias, byLen)) {
        return pDaemon;
    }
    u32 dwBucket = AliasHash(pAlias, byLen, pt->dwNum);
    TAliasEntry *p = &pt->patBucket[dwBucket];
    u32 dwSteps = 0;
    // A free bucket means an empty chain, because clearing moves later entries up into the bucket.
    while (p->wInsId != kFree) {
        CInstance *pIns = pApp->GetInstance(p->wInsId);
        // Different aliases can share a bucket, so the text in the instance decides, not the
        // entry.
        if (Matches(pIns, pAlias, byLen)) {
            return pIns;
        }
        if (p->dwNext == kFree) {
            break;
        }
        if (++dwSteps > pt->dwNum || p->dwNext >= pt->dwNum) {
            UlxPrintf(TRUE, FALSE, "FindInstByAlias() return Cycle as dwCycTime=%d\n", dwSteps);
            break;
        }
        p = &pt->patOverflow[p->dwNext];
    }
    return nullptr;
}

BOOL AliasClear(CApp *pApp, TAliasTable *pt, u16 wInsId, const void *pAlias, u8 byLen)
{
    (void)pApp;
    if (pAlias == nullptr || byLen == 0 || byLen > pt->byMaxLen || wInsId == ULX_INS_DAEMON) {
        return FALSE;
    }
    u32 dwBucket = AliasHash(pAlias, byLen, pt->dwNum);
    std::vector<TAliasEntry *> apEntry;
    if (!Chain(pt, dwBucket, apEntry, "ClearInstAlias(1) return Cycle as dwCycTime=%d\n")) {
        return FALSE;
    }
    u32 dwNum = static_cast<u32>(apEntry.size());
    u32 dwAt = 0;
    // The alias only selects the bucket; within the chain the entry is found by instance number.
    while (dwAt < dwNum && apEntry[dwAt]->wInsId != wInsId) {
        dwAt++;
    }
    if (dwAt == dwNum || apEntry[0]->wInsId == kFree) {
        return FALSE;
    }
    // Move the following entries up, then give back the last one.
    for (u32 i = dwAt; i + 1 < dwNum; i++) {
        apEntry[i]->wInsId = apEntry[i + 1]->wInsId;
    }
    if (dwNum == 1) {
        FreeEntry(apEntry[0]);
    } else {
        FreeEntry(apEntry[dwNum - 1]);
        // The entry before the freed slot becomes the end of the chain; otherwise it would point
        // into a slot that another bucket may take.
        apEntry[dwNum - 2]->dwNext = kFree;
        if (*pt->pdwOverflowUsed > 0) {
            (*pt->pdwOverflowUsed)--;
        }
    }
    return TRUE;
}

// The list shapes of the network answers.
#include "api/network/netlist.h"

#include <stdlib.h>

u32 NetCount(const char *pszCount, u32 dwCapacity)
{
    // strtoll stops at the first character that is no digit: "12abc" gives 12 and "abc" gives 0.
    const long long llCount = pszCount != nullptr ? strtoll(pszCount, nullptr, 10) : 0;
    // Comparing as long long keeps big counts from wrapping: 4294967297 with a capacity of 8 gives
    // 8, not 1.
    return llCount <= 0 ? 0 : llCount >= dwCapacity ? dwCapacity : static_cast<u32>(llCount);
}

u32 NetReadFromFirst(const TXmlNode *ptList, const char *pszFirst, u32 dwMax,
                     TApiFn<bool(const TXmlNode *, u32)> fnEntry, bool *pbEntryFailed)
{
    u32 dwRead = 0;
    const TXmlNode *pt = pszFirst != nullptr ? ApiChild(ptList, pszFirst) : ApiFirstChild(ptList);
    for (; pt != nullptr && dwRead < dwMax; pt = ApiNextSibling(pt)) {
        // fnEntry gets the zero-based position, usable as an array index below dwMax.
        if (!fnEntry(pt, dwRead)) {
            if (pbEntryFailed != nullptr) {
                *pbEntryFailed = true;
            }
            // The refused entry is not counted.
            return dwRead;
        }
        dwRead++;
    }
    return dwRead;
}

bool NetReadCounted(const TXmlNode *ptList, const char *pszFirst, u32 dwAnnounced, s32 *pnNum,
                    TApiFn<bool(const TXmlNode *, u32)> fnEntry)
{
    const TXmlNode *ptFirst = pszFirst != nullptr ? ApiChild(ptList, pszFirst) : ApiFirstChild(ptList);
    *pnNum = ptFirst != nullptr ? static_cast<s32>(dwAnnounced) : 0;
    bool bEntryFailed = false;
    const u32 dwRead = NetReadFromFirst(ptList, pszFirst, dwAnnounced, fnEntry, &bEntryFailed);
    // With 3 announced, 2 entries give false, while an empty list gives true.
    return !bEntryFailed && (ptFirst == nullptr || dwRead == dwAnnounced);
}

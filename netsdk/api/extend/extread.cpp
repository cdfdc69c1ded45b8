// Answer readers of the extension services.
#include "api/extend/extread.h"

#include <errno.h>
#include <stdint.h>
#include <stdlib.h>

bool ExtAttrInt(const TXmlNode *ptNode, const char *pszName, s32 *pnField)
{
    const char *pszValue = ApiAttr(ptNode, pszName);
    if (pszValue == nullptr) {
        return false;
    }
    errno = 0;
    const long lValue = strtol(pszValue, nullptr, 10);
    // A value out of range is held at the nearest end, never wrapped into a count that looks small.
    *pnField = lValue > INT32_MAX ? INT32_MAX : lValue < INT32_MIN ? INT32_MIN : static_cast<s32>(lValue);
    return true;
}

bool ExtOffer(const TXmlNode *ptParent, const char *pszName, const CApiWords &tWords, u32 *pdwMask, u32 *pdwValue)
{
    const TXmlNode *ptNode = ApiChild(ptParent, pszName);
    const char *pszOpt = ApiAttr(ptNode, "opt");
    if (pszOpt == nullptr) {
        return false;
    }
    *pdwMask |= tWords.OfferMask(pszOpt);
    tWords.Code(ptNode->value(), pdwValue);
    return true;
}

bool ExtReadEntries(const TXmlNode *ptList, const char *pszEntry, s32 nCount,
                    TApiFn<bool(const TXmlNode *, u32)> fnEntry)
{
    const TXmlNode *ptEntry = ApiChild(ptList, pszEntry);
    if (ptEntry == nullptr) {
        return true;
    }
    for (s32 i = 0; i < nCount; i++) {
        if (ptEntry == nullptr || !fnEntry(ptEntry, static_cast<u32>(i))) {
            return false;
        }
        ptEntry = ApiNextSibling(ptEntry);
    }
    return true;
}

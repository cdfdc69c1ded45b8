// Answer readers of the extension services.
#include "api/extend/extread.h"

#include <errno.h>
#include <stdint.h>
#include <stdlib.h>

// Reads two answer shapes for the extension parsers: an element whose "opt" lists the offered
// words, and a list whose length the caller gives.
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
        // With a count of 3 and two entries, fnEntry runs for 0 and 1, then the null third entry
        // returns false.
        if (ptEntry == nullptr || !fnEntry(ptEntry, static_cast<u32>(i))) {
            return false;
        }
        ptEntry = ApiNextSibling(ptEntry);
    }
    return true;
}

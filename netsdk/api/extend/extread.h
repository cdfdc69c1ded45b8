/* Answer readers that the extension services share beyond the frame's own. */
#ifndef NETSDK_API_EXTEND_EXTREAD_H
#define NETSDK_API_EXTEND_EXTREAD_H

#include "api/frame/apianswer.h"
#include "api/frame/apifn.h"
#include "api/frame/apiwords.h"
#include "ulx/ulxtypes.h"

/*
 * An element that must carry its offer: the words of "opt" add their codes to *pdwMask and the
 * element's text, when it is exactly a word, sets *pdwValue. False without the element or its "opt".
 */
bool ExtOffer(const TXmlNode *ptParent, const char *pszName, const CApiWords &tWords, u32 *pdwMask, u32 *pdwValue);
/*
 * A counted list: the first entry named pszEntry and the sibling elements after it, nCount of them
 * (none for a count of 0 or below). No such entry at all: nothing read, true. False when the entries
 * run out before the count, or when fnEntry says no.
 */
bool ExtReadEntries(const TXmlNode *ptList, const char *pszEntry, s32 nCount,
                    TApiFn<bool(const TXmlNode *, u32)> fnEntry);
/* nValue, at most nCap. */
inline s32 ExtCap(s32 nValue, s32 nCap)
{
    return nValue < nCap ? nValue : nCap;
}

#endif

/*
 * What the paged searches share: the channel list text of a condition and
 * the walk of a paged answer (header, at most 36 entries, failure texts
 * under the caller's label).
 */
#ifndef NETSDK_API_ANALYSIS_SEARCHXML_H
#define NETSDK_API_ANALYSIS_SEARCHXML_H

#include <stddef.h>

#include "api/frame/apifn.h"
#include "api/frame/apireq.h"
#include "core/xml/xmlhelper.h"
#include "ulx/ulxtypes.h"

/* "NvrChnIDs": the first nChnNum (at most 128) channels in "%d" joined by ","; the first number that would
 * make the text reach nLimit + 1 characters ends the list. Empty (but sent) for nChnNum 0 or less. */
TXmlNode *AnaChnIds(CApiReq &r, s32 nChnNum, const s32 *anChnId, size_t nLimit);

/* The header of a paged answer. */
struct TAnaPage {
    u32 *pbFinish;
    u32 *pdwTotalNum;
    u32 *pdwItemNum;
    char *pszLastResultTime; /* 32 bytes */
};

/*
 * Reads a paged answer under its root: Finish, TotalNum, ReturnNum (above 36
 * fails), the list pszList (required) whose entries start at its first child
 * (or its first pszEntry child when named) and go on through every sibling;
 * a 37th entry or a count other than ReturnNum fails, each logged at level 2
 * under "[pszLabel]". A list without entries holds none: dwItemNum 0.
 */
bool AnaReadPage(const TXmlNode *ptRoot, const char *pszList, const char *pszEntry, const char *pszLabel,
                 const TAnaPage &tPage, TApiFn<bool(const TXmlNode *, u32)> fnEntry);

#endif

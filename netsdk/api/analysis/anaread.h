/*
 * Readers that the analysis and network answers need beside the frame's
 * (api/frame/apianswer.h): word bits found anywhere in a text or in its comma
 * pieces, counts in a list's first attribute, counted lists that claim only
 * entries that are there, Base64 secrets, custom labels placed by their index,
 * the upload states of a picture, and the pages of failed member names.
 */
#ifndef NETSDK_API_ANALYSIS_ANAREAD_H
#define NETSDK_API_ANALYSIS_ANAREAD_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "api/frame/apianswer.h"
#include "api/frame/apifn.h"
#include "api/frame/apitext.h"
#include "api/frame/apiwords.h"
#include "core/xml/xmlhelper.h"
#include "netsdkanalysis.h"
#include "ulx/ulxtypes.h"

/* The codes of the comma-separated pieces of the text that equal a word exactly (a blank is part of its
 * piece); 0 for a null text. */
u32 AnaSplitMask(const char *pszText, const CApiWords &tWords);
/* The child's word bits OR-ed into *pdwField: words found anywhere in the text (AnaGetBits) or whole comma
 * pieces (AnaGetSplitBits). False, field unchanged, without the child. */
bool AnaGetBits(const TXmlNode *ptParent, const char *pszName, const CApiWords &tWords, u32 *pdwField);
bool AnaGetSplitBits(const TXmlNode *ptParent, const char *pszName, const CApiWords &tWords, u32 *pdwField);

/*
 * The code of the child's word into an enumeration field of the caller's
 * record; a word outside the table, or no child, leaves the field as it was.
 * The field is handled as its 32 bits: a caller's record may hold any value.
 */
template <class TEnum>
bool AnaGetEnum(const TXmlNode *ptParent, const char *pszName, const CApiWords &tWords, TEnum *peField)
{
    static_assert(sizeof(TEnum) == sizeof(u32), "enumerations are 32 bits");
    u32 dwCode = 0;
    memcpy(&dwCode, peField, sizeof(dwCode));
    if (!ApiGetWord(ptParent, pszName, tWords, &dwCode)) {
        return false;
    }
    memcpy(peField, &dwCode, sizeof(dwCode));
    return true;
}

/* An enumeration field of the caller's record as its 32 bits, for writing it out: the record may hold any
 * value, which must not be loaded as the enumeration. */
template <class TEnum>
u32 AnaEnumBits(const TEnum &eField)
{
    static_assert(sizeof(TEnum) == sizeof(u32), "enumerations are 32 bits");
    u32 dwCode = 0;
    memcpy(&dwCode, &eField, sizeof(dwCode));
    return dwCode;
}

/* The element's first attribute, whatever its name, as a signed decimal (held to the s32 range); false,
 * *pnNum unchanged, when the element has no attribute. */
bool AnaFirstAttrNum(const TXmlNode *ptNode, s32 *pnNum);

/*
 * Reads dwCount entries: ptFirst, then each next sibling element whatever its
 * name, with fnEntry(entry, index). False when the siblings run out first or
 * fnEntry says no.
 */
bool AnaReadFrom(const TXmlNode *ptFirst, u32 dwCount, TApiFn<bool(const TXmlNode *, u32)> fnEntry);
/*
 * A counted list: the announced count held to 0..dwCapacity is stored in
 * *ptCount (when given) and that many entries are read from ptFirst on as
 * AnaReadFrom does. Without a first entry the list holds nothing: the count
 * stored is 0 and the read succeeds.
 */
template <class TCount>
bool AnaReadCounted(const TXmlNode *ptFirst, long long llAnnounced, u32 dwCapacity, TCount *ptCount,
                    TApiFn<bool(const TXmlNode *, u32)> fnEntry)
{
    const u32 dwCount =
        ptFirst == nullptr || llAnnounced <= 0 ? 0 : llAnnounced < dwCapacity ? static_cast<u32>(llAnnounced) : dwCapacity;
    if (ptCount != nullptr) {
        *ptCount = static_cast<TCount>(dwCount);
    }
    return AnaReadFrom(ptFirst, dwCount, fnEntry);
}

/*
 * A secret that travels Base64 into a text field of nFieldSize bytes,
 * terminated. A missing child leaves the field and succeeds; a text that is
 * no Base64 or whose bytes do not fit before the terminator fails (field
 * unchanged). The decoded copy is wiped.
 */
bool AnaGetBase64(const TXmlNode *ptParent, const char *pszName, char *pszField, size_t nFieldSize);

/*
 * The custom labels of a library or member: nLabelNum becomes 3 and the three
 * slots disabled; each child of ptList (none when it is null) must carry an
 * Index of 1 to 3 and fills that slot (bEnable 1, LabelName, LabelContent as
 * ApiCopyTextCut with nPreCut); a later entry of the same Index overwrites it.
 * Another Index (0 when missing) logs "[pszTag] custom label index error,
 * nLabelIndex=%d" at level 2 and fails.
 */
bool AnaReadLabels(const TXmlNode *ptList, TNetLabelInfo *atLabel, s32 *pnLabelNum, const char *pszTag,
                   size_t nPreCut = SIZE_MAX);

/*
 * The upload states of a picture from its group element: for "pubsec1",
 * "pubsec2", "ftp" and "pad" (slots 0 to 3) a child sets bValid 1 and the
 * state of its word (0 for another word), no child sets bValid 0. szPath is
 * not touched. False, record unchanged, without the group.
 */
bool AnaReadUploadState(const TXmlNode *ptGroup, TNetUploadStateInfo *ptInfo);

/* A caller's count held to 0..dwCapacity (the entries a request may send). */
inline u32 AnaHeld(s32 nNum, u32 dwCapacity)
{
    return nNum <= 0 ? 0 : static_cast<u32>(nNum) < dwCapacity ? static_cast<u32>(nNum) : dwCapacity;
}

/* A counted list whose "num" attribute is required: the entries from the first child named pszEntry on, read
 * as AnaReadCounted does. False without the list or its count. */
bool AnaReadNumList(const TXmlNode *ptList, const char *pszEntry, u32 dwCapacity, s32 *pnCount,
                    TApiFn<bool(const TXmlNode *, u32)> fnEntry);

/*
 * One page of the names of members that failed (the import and batch-add error pages): TotalNum, then the
 * "MemberInfo" entries of the required "MemberInfoList" and the siblings after it, at most as many as the
 * record holds; each entry's Name as ApiCopyTextCut reads it with 127 bytes before conversion. An entry
 * without a Name is emptied with bEmptyWithoutName, else left as it was. nNum: the entries read. False
 * without the list.
 */
template <class TPage>
bool AnaReadErrNamePage(const TXmlNode *ptRoot, TPage *ptPage, bool bEmptyWithoutName)
{
    const size_t nNamePreCut = 127;
    XmlGetU32(ptRoot, "TotalNum", &ptPage->dwTotalNum);
    const TXmlNode *ptList = ApiChild(ptRoot, "MemberInfoList");
    if (ptList == nullptr) {
        return false;
    }
    ptPage->nNum = 0;
    u32 dwRead = 0;
    const u32 dwCapacity = sizeof(ptPage->aszName) / sizeof(ptPage->aszName[0]);
    return ApiReadSiblings(ApiChild(ptList, "MemberInfo"), nullptr, dwCapacity, &dwRead,
                           [&](const TXmlNode *ptMember, u32 i) {
                               if (bEmptyWithoutName) {
                                   ptPage->aszName[i][0] = '\0';
                               }
                               ApiGetTextCut(ptMember, "Name", ptPage->aszName[i], sizeof(ptPage->aszName[i]),
                                             CHARCONV_FAIL_KEEP, nNamePreCut);
                               ptPage->nNum++;
                               return true;
                           });
}

#endif

/*
 * Answer reading of the device calls. A parser is one ApiParse call whose
 * read function takes the answer's root element and fills the caller's
 * record with the readers below:
 *
 *   int ParseXmlGetX(char *pszAnswer, TNetX *ptX)
 *   {
 *       return ptX != nullptr && ApiParse(pszAnswer, "GetXResp", [&](const TXmlNode *ptRoot) {
 *           XmlGetInt(ptRoot, "Level", &ptX->nLevel);
 *           return ApiGetText(ptRoot, "Name", ptX->szName, sizeof(ptX->szName));
 *       });
 *   }
 *
 * Children are found by exact, case-sensitive name among the direct children
 * of their parent (the first one). An absent child leaves its field as it
 * was; a required one fails the parse. Numbers use the core readers
 * (XmlGetInt, XmlGetU16, XmlGetU32 ...).
 */
#ifndef NETSDK_API_FRAME_APIANSWER_H
#define NETSDK_API_FRAME_APIANSWER_H

#include <stddef.h>

#include "api/frame/apifn.h"
#include "api/frame/apiwords.h"
#include "core/text/netsdkstr.h"
#include "core/xml/xmlhelper.h"
#include "ulx/ulxtypes.h"

/*
 * Parses the answer text in place and hands the top-level element named
 * pszRoot to fnRead. 1 when fnRead says yes; 0 for a missing text, a text
 * that does not parse, a root that is absent (or not at the top level), or a
 * no from fnRead. Nothing is thrown.
 */
int ApiParse(char *pszAnswer, const char *pszRoot, TApiFn<bool(const TXmlNode *)> fnRead);

/* The first child element of that name; null when there is none or ptParent is null. */
const TXmlNode *ApiChild(const TXmlNode *ptParent, const char *pszName);
/* The first child element whatever its name, and the next sibling element (of that name, when given). */
const TXmlNode *ApiFirstChild(const TXmlNode *ptParent);
const TXmlNode *ApiNextSibling(const TXmlNode *ptNode, const char *pszName = nullptr);
/* The value of the element's first attribute, whatever its name; null without attributes. */
const char *ApiFirstAttr(const TXmlNode *ptNode);
/* The value of the element's attribute of that name (exact); null without it. */
const char *ApiAttr(const TXmlNode *ptNode, const char *pszName);

/* The element's attribute of that name as a decimal, held to the s32 range; false (field unchanged) without
 * the attribute. */
bool ApiAttrInt(const TXmlNode *ptNode, const char *pszName, s32 *pnField);
/* The same, 0 without the attribute. */
s32 ApiAttrNum(const TXmlNode *ptNode, const char *pszName);
/* A count in the element's attribute of that name, held to 0..65535; false (field unchanged) without it. */
bool ApiAttrCount(const TXmlNode *ptNode, const char *pszName, u16 *pwCount);

/* 1 when the child's text is exactly "true", else 0; false (field unchanged) without the child. */
bool ApiGetFlag(const TXmlNode *ptParent, const char *pszName, u32 *pbField);
/*
 * A device text into a field of nFieldSize bytes: in GBK when the encoding
 * setting is GBK, then at most nFieldSize - 1 bytes of it, terminated. A text
 * that GBK cannot hold whole becomes what the call's rule eFail says (an empty
 * text is kept as it came). False (field unchanged) without the child. The
 * answer's text is converted in place.
 */
bool ApiGetText(const TXmlNode *ptParent, const char *pszName, char *pszField, size_t nFieldSize,
                ECharConvFail eFail);
/* The same without any conversion (addresses, models, versions). */
bool ApiGetRawText(const TXmlNode *ptParent, const char *pszName, char *pszField, size_t nFieldSize);
/* The text of an element itself, converted as ApiGetText does. */
void ApiCopyText(const TXmlNode *ptNode, char *pszField, size_t nFieldSize, ECharConvFail eFail);
/* The code of the child's word; the field is left as it was for a word outside the table. False without the child. */
bool ApiGetWord(const TXmlNode *ptParent, const char *pszName, const CApiWords &tWords, u32 *pdwField);
/* IPv4 text to a 32-bit address in network byte order; 0xFFFFFFFF for a text that is no dotted address. */
u32 ApiInetAddr(const char *pszText);

/*
 * Lists. A counted list announces its length in its first attribute ("num",
 * "size", whatever its name) and holds one child element per entry, whatever
 * the entries' names.
 */
/* The announced count: the first attribute's decimal value held to 0..65535; 0 without attributes. */
u16 ApiListCount(const TXmlNode *ptList);
/*
 * Reads dwCount entries, the child elements of ptList in document order, with
 * fnEntry(entry, index). A list without any child element: bEmptyOk decides
 * (the entries stay unread). False when the children run out before dwCount,
 * or when fnEntry says no (the entries before it stay read). Children past
 * dwCount are not looked at.
 */
bool ApiReadEntries(const TXmlNode *ptList, u32 dwCount, TApiFn<bool(const TXmlNode *, u32)> fnEntry,
                    bool bEmptyOk = true);
/*
 * The usual counted list into a record: the announced count, limited to
 * dwCapacity (the record's array), is stored in *ptCount before any entry is
 * read, then the entries are read as ApiReadEntries does.
 */
template <class TCount>
bool ApiReadList(const TXmlNode *ptList, u32 dwCapacity, TCount *ptCount, TApiFn<bool(const TXmlNode *, u32)> fnEntry,
                 bool bEmptyOk = true)
{
    if (ptList == nullptr || ptCount == nullptr) {
        return false;
    }
    const u32 dwAnnounced = ApiListCount(ptList);
    const u32 dwCount = dwAnnounced < dwCapacity ? dwAnnounced : dwCapacity;
    *ptCount = static_cast<TCount>(dwCount);
    return ApiReadEntries(ptList, dwCount, fnEntry, bEmptyOk);
}
/*
 * A list without a count: ptFirst and its following siblings (of pszName, or
 * whatever their names when it is null), at most dwCapacity of them, each
 * read with fnEntry. *pdwRead gets the number read (also on failure); false
 * when fnEntry says no.
 */
bool ApiReadSiblings(const TXmlNode *ptFirst, const char *pszName, u32 dwCapacity, u32 *pdwRead,
                     TApiFn<bool(const TXmlNode *, u32)> fnEntry);

#endif

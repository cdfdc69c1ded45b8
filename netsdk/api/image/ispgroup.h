/*
 * The image-setting groups as data. Every group travels the same two paths:
 * its Get asks "/nvrcgi/chnmange/GetIspCfg" for the group's need-mask bit and
 * reads the group element of "GetIspCfgResp"; its Set posts the group element
 * under "SetIspCfgReq". A group is one TIspGroup: its word, bit, record size,
 * buffer classes, log labels and its fields in wire order. One reader and one
 * writer walk the fields; a shape the field kinds cannot carry is a hook
 * field that reads or writes that part alone.
 *
 * Record conventions: a word setting holds one bit of its table (first word
 * 1, second 2, ...); its option mask gains the bits of the offered words; a
 * Get never clears what the answer lacks.
 */
#ifndef NETSDK_API_IMAGE_ISPGROUP_H
#define NETSDK_API_IMAGE_ISPGROUP_H

#include <stddef.h>

#include "api/frame/apireq.h"
#include "api/frame/apiwords.h"
#include "core/xml/xmlhelper.h"
#include "ulx/ulxtypes.h"

/* No such field in the record. */
#define ISP_NONE (static_cast<size_t>(-1))

enum EIspKind {
    ISP_KIND_WORD,  /* text: one word of a table; "opt": the offered words; "support": a flag */
    ISP_KIND_INT,   /* decimal text */
    ISP_KIND_RANGE, /* decimal text with the attributes "min", "max" (and "support") */
    ISP_KIND_RECT,  /* TNetIspRect: children "X", "Y", "H", "W" */
    ISP_KIND_TEXT,  /* a text field of nSize bytes, in the SDK's encoding */
    ISP_KIND_RAW,   /* a text field of nSize bytes passed as it is (times) */
    ISP_KIND_FLAG,  /* u32: 1 for exactly "true"; written "true" / "false" */
    ISP_KIND_NEST,  /* an element holding the fields ptSub (offsets in the same record) */
    ISP_KIND_HOOK,  /* a part the kinds cannot carry: pfnRead / pfnWrite */
};

typedef bool (*PFIspRead)(const TXmlNode *ptGroup, void *pvRecord);
typedef bool (*PFIspWrite)(CApiReq &r, TXmlNode *ptGroup, const void *pvRecord);
/* False: the record cannot be sent (a count beyond its array); the Set gives ERR_NET_INVALID_PARAM. */
typedef bool (*PFIspCheck)(const void *pvRecord);

struct TIspField {
    EIspKind eKind;
    const char *pszName;
    bool bRequired;              /* the element must be in the answer (a hook: ignored) */
    size_t nValue;               /* offset of the setting, number, rectangle or text */
    size_t nOpt;                 /* word: offset of the option mask, whose "opt" attribute is then required */
    size_t nSup;                 /* offset of the "support" flag, whose attribute is then required */
    size_t nMin;                 /* range: offsets of the bounds (required attributes) */
    size_t nMax;
    const CApiWords *ptWords;    /* word: the table */
    const CApiWords *ptOptTests; /* word: the opt test strings where they differ from the words; null: the words */
    size_t nSize;                /* text: the field's size */
    size_t nSendIf;              /* sent only when the u32 at this offset is one of the bits of dwSendIfBits;
                                    ISP_NONE: always */
    u32 dwSendIfBits;
    PFIspRead pfnRead;
    PFIspWrite pfnWrite;
    const struct TIspField *ptSub; /* nest: the element's fields */
    size_t nSub;
    const char *pszSendName;     /* the name written where it differs from the name read; null: pszName */
};

/* Field makers, so a group's list reads as its wire form. */
constexpr TIspField IspWord(const char *pszName, size_t nValue, size_t nOpt, const CApiWords &tWords,
                            bool bRequired = true, const CApiWords *ptOptTests = nullptr)
{
    return {ISP_KIND_WORD, pszName, bRequired, nValue, nOpt, ISP_NONE, ISP_NONE, ISP_NONE, &tWords, ptOptTests, 0,
            ISP_NONE, 0, nullptr, nullptr, nullptr, 0, nullptr};
}
constexpr TIspField IspInt(const char *pszName, size_t nValue, bool bRequired = false)
{
    return {ISP_KIND_INT, pszName, bRequired, nValue, ISP_NONE, ISP_NONE, ISP_NONE, ISP_NONE, nullptr, nullptr, 0,
            ISP_NONE, 0, nullptr, nullptr, nullptr, 0, nullptr};
}
constexpr TIspField IspRange(const char *pszName, size_t nValue, size_t nMin, size_t nMax, size_t nSup = ISP_NONE,
                             bool bRequired = true)
{
    return {ISP_KIND_RANGE, pszName, bRequired, nValue, ISP_NONE, nSup, nMin, nMax, nullptr, nullptr, 0,
            ISP_NONE, 0, nullptr, nullptr, nullptr, 0, nullptr};
}
constexpr TIspField IspRect(const char *pszName, size_t nValue, bool bRequired = false)
{
    return {ISP_KIND_RECT, pszName, bRequired, nValue, ISP_NONE, ISP_NONE, ISP_NONE, ISP_NONE, nullptr, nullptr, 0,
            ISP_NONE, 0, nullptr, nullptr, nullptr, 0, nullptr};
}
constexpr TIspField IspText(const char *pszName, size_t nValue, size_t nSize, bool bRequired = false)
{
    return {ISP_KIND_TEXT, pszName, bRequired, nValue, ISP_NONE, ISP_NONE, ISP_NONE, ISP_NONE, nullptr, nullptr,
            nSize, ISP_NONE, 0, nullptr, nullptr, nullptr, 0, nullptr};
}
constexpr TIspField IspRaw(const char *pszName, size_t nValue, size_t nSize, bool bRequired = false)
{
    return {ISP_KIND_RAW, pszName, bRequired, nValue, ISP_NONE, ISP_NONE, ISP_NONE, ISP_NONE, nullptr, nullptr,
            nSize, ISP_NONE, 0, nullptr, nullptr, nullptr, 0, nullptr};
}
constexpr TIspField IspFlag(const char *pszName, size_t nValue, bool bRequired = false)
{
    return {ISP_KIND_FLAG, pszName, bRequired, nValue, ISP_NONE, ISP_NONE, ISP_NONE, ISP_NONE, nullptr, nullptr, 0,
            ISP_NONE, 0, nullptr, nullptr, nullptr, 0, nullptr};
}
template <size_t N>
constexpr TIspField IspNest(const char *pszName, const TIspField (&atSub)[N], bool bRequired = true)
{
    return {ISP_KIND_NEST, pszName, bRequired, ISP_NONE, ISP_NONE, ISP_NONE, ISP_NONE, ISP_NONE, nullptr, nullptr, 0,
            ISP_NONE, 0, nullptr, nullptr, atSub, N, nullptr};
}
constexpr TIspField IspHook(PFIspRead pfnRead, PFIspWrite pfnWrite)
{
    return {ISP_KIND_HOOK, nullptr, false, ISP_NONE, ISP_NONE, ISP_NONE, ISP_NONE, ISP_NONE, nullptr, nullptr, 0,
            ISP_NONE, 0, pfnRead, pfnWrite, nullptr, 0, nullptr};
}
/* The same field with a "support" flag. */
constexpr TIspField IspSup(TIspField tField, size_t nSup)
{
    return tField.nSup = nSup, tField;
}
/* The same field, written under another name than it is read. */
constexpr TIspField IspSendAs(TIspField tField, const char *pszSendName)
{
    return tField.pszSendName = pszSendName, tField;
}
/* The same field, sent only when the u32 at nOffset holds exactly one of the bits of dwBits. */
constexpr TIspField IspSendIf(TIspField tField, size_t nOffset, u32 dwBits)
{
    return tField.nSendIf = nOffset, tField.dwSendIfBits = dwBits, tField;
}

struct TIspGroup {
    u32 dwMask;               /* need-mask and capability bit */
    const char *pszWord;      /* need-mask child, answer and Set element */
    size_t nRecordSize;
    const TApiOp *ptGetOp;    /* the Get request of the group's size class */
    const TApiOp *ptSetOp;
    const char *pszGetLabel;  /* log label and call name of the Get export */
    const char *pszSetLabel;
    const TIspField *ptFields; /* wire order */
    size_t nFields;
    PFIspCheck pfnSetCheck;   /* null: every record can be sent */
};

template <size_t N>
constexpr size_t IspCount(const TIspField (&)[N])
{
    return N;
}

/* The fields of a table read from, or written into, one element; offsets count from pvRecord, so a hook
 * reads a list's entries with the entry's own table. The reader fails on a missing required part (what was
 * read before stays); the writer fails only when a hook refuses. */
bool IspReadFields(const TXmlNode *ptElement, const TIspField *ptFields, size_t nFields, void *pvRecord);
bool IspWriteFields(CApiReq &r, TXmlNode *ptElement, const TIspField *ptFields, size_t nFields,
                    const void *pvRecord);

/* How a week table numbers its days on the wire: day 7 is nDay7, day d of 1..6 is d + nShift. */
struct TIspWeekRule {
    s32 nDay7;
    s32 nShift;
};
/* The record's day of a wire index text; false (day unchanged) for a text that names none. */
bool IspWeekDayFromWire(const TIspWeekRule &tRule, const char *pszIndex, u32 *pdwDay);
/* The wire index of a record's day (days outside 1..7 shifted as the others). */
s32 IspWeekDayToWire(const TIspWeekRule &tRule, u32 dwDay);

/* The groups' need-mask words in mask order (code = bit), 0x1 .. 0x400000. */
extern const CApiWords kIspGroupWords;

/* The Get and Set requests of every size class. */
extern const TApiOp kOpGetIspCfg1K;
extern const TApiOp kOpGetIspCfg4K;
extern const TApiOp kOpGetIspCfg40K;
extern const TApiOp kOpSetIspCfg1K;
extern const TApiOp kOpSetIspCfg4K;
extern const TApiOp kOpSetIspCfg40K;

/* The shared Get request: "NvrChnID" and "NeedMask" holding the word of each group bit of dwNeedMask. */
int BuildXmlGetIspGroupCfg(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId,
                           u32 dwNeedMask);
/* Reads the group element of the answer into the record (nChnId at offset 0 is not read). 1, or 0 for an
 * answer that does not parse or lacks a required element or attribute; what was read before stays. */
int ParseXmlGetIspGroupCfg(const TIspGroup &tGroup, char *pszAnswer, void *pvRecord);
/* "SetIspCfgReq": "NvrChnID" from the record's nChnId and the group element with its fields. 0 for a null
 * record. */
int BuildXmlSetIspGroupCfg(const TIspGroup &tGroup, const char *pszAuthInfo, char *pszBuf, int nBufLen,
                           const void *pvRecord);

/* The exports of a group on the shared call frame. */
int IspGetGroup(const TIspGroup &tGroup, u32 dwHandle, void *pvRecord);
int IspSetGroup(const TIspGroup &tGroup, u32 dwHandle, const void *pvRecord);

#endif

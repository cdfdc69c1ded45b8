// The table-driven reader and writer of the image-setting groups.
#include "api/image/ispgroup.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "api/frame/apianswer.h"
#include "api/frame/apicall.h"
#include "core/memory/memmgr.h"
#include "core/text/netsdkstr.h"
#include "netsdkimage.h"

namespace {

// Moves image settings between XML elements and plain records, steered by tables of field
// descriptions that give each value's kind, element name and byte offset. A Get builds a need-mask
// request, then ParseXmlGetIspGroupCfg finds the group element and IspReadFields hands each table
// entry to ReadField. A Set runs the mirror path through BuildXmlSetIspGroupCfg, IspWriteFields
// and WriteField. Nested elements re-enter the same two walkers with the same record pointer, so
// their offsets still count from the start of the record. No state is kept between calls; results
// live in the caller's record.
const TApiWord katIspGroupWords[] = {
    {NET_ISP_IMAGEPARAM, "ImageParam"},     {NET_ISP_GAIN, "Gain"},
    {NET_ISP_IRIS, "Iris"},                 {NET_ISP_FOCUS, "Focus"},
    {NET_ISP_SHUTTER, "Shutter"},           {NET_ISP_FREQMODE, "FreqMode"},
    {NET_ISP_WHITEBALANCE, "WhiteBalance"}, {NET_ISP_DAYNIGHTSWITCH, "DayNightSwitch"},
    {NET_ISP_DENOISE2D, "Denoise2D"},       {NET_ISP_DENOISE3D, "Denoise3D"},
    {NET_ISP_DYNAMICREGULATE, "DynamicRegulate"}, {NET_ISP_IMAGEENHANCE, "ImageEnhance"},
    {NET_ISP_STABLIZER, "Stablizer"},       {NET_ISP_COMBINHDR, "CombinHdr"},
    {NET_ISP_DOUBLELENSMODE, "DoubleLensMode"}, {NET_ISP_EXPALLAUTO, "ExpAllAuto"},
    {NET_ISP_PROEXPOSURE, "ProExposure"},   {NET_ISP_SCENEMODE, "SceneMode"},
    {NET_ISP_FLIPANDPLAYBACK, "FlipAndPlayBack"}, {NET_ISP_INFRARED, "Infrared"},
    {NET_ISP_LASER, "Laser"},               {NET_ISP_LDC, "Ldc"},
    {NET_ISP_DEMIST, "Demist"},
};

const char kGetPrintFail[] = "[BuildXml::rapidxml::print] /nvrcgi/chnmange/GetIspCfg\n";
const char kSetPrintFail[] = "[BuildXml::rapidxml::print] /nvrcgi/chnmange/SetIspCfg\n";

// Gives a pointer into the record for data filled in place, so the offset must really hold a T.
template <class T>
T *At(void *pvRecord, size_t nOffset)
{
    return reinterpret_cast<T *>(static_cast<char *>(pvRecord) + nOffset);
}

// Copies the bytes out instead of casting the pointer, so nothing is assumed about the alignment
// or declared type of the field. T must be trivially copyable.
template <class T>
T Value(const void *pvRecord, size_t nOffset)
{
    T tValue;
    memcpy(&tValue, static_cast<const char *>(pvRecord) + nOffset, sizeof(tValue));
    return tValue;
}

// T decides how many bytes are overwritten, which is why callers spell it out: Store<u32> writes
// four bytes whatever the type of the expression passed.
template <class T>
void Store(void *pvRecord, size_t nOffset, T tValue)
{
    memcpy(static_cast<char *>(pvRecord) + nOffset, &tValue, sizeof(tValue));
}

// An attribute into a 32-bit field; false when the attribute is missing.
bool ReadIntAttr(const TXmlNode *ptNode, const char *pszName, void *pvRecord, size_t nOffset)
{
    const char *pszText = ApiAttr(ptNode, pszName);
    if (pszText == nullptr) {
        return false;
    }
    // Only the presence of the attribute is checked: atoi turns text without a leading number into
    // 0, and that 0 is stored.
    Store<s32>(pvRecord, nOffset, atoi(pszText));
    return true;
}

// A field without a support offset passes at once. Otherwise the attribute must exist, and any
// text except exactly "true" is stored as 0.
bool ReadSup(const TXmlNode *ptNode, const TIspField &tField, void *pvRecord)
{
    if (tField.nSup == ISP_NONE) {
        return true;
    }
    const char *pszSup = ApiAttr(ptNode, "support");
    if (pszSup == nullptr) {
        return false;
    }
    Store<u32>(pvRecord, tField.nSup, strcmp(pszSup, "true") == 0 ? 1 : 0);
    return true;
}

bool ReadWord(const TXmlNode *ptNode, const TIspField &tField, void *pvRecord)
{
    if (!ReadSup(ptNode, tField, pvRecord)) {
        return false;
    }
    if (tField.nOpt != ISP_NONE) {
        const char *pszOpt = ApiAttr(ptNode, "opt");
        if (pszOpt == nullptr) {
            return false;
        }
        // The offered words may be spelled differently from the setting's own words, so a separate
        // test table takes precedence when the field has one.
        const CApiWords &tTests = tField.ptOptTests != nullptr ? *tField.ptOptTests : *tField.ptWords;
        // New bits are added to those already in the record: 0x1 there and 0x6 offered give 0x7. A
        // caller who wants only this answer's options must zero the mask beforehand.
        Store<u32>(pvRecord, tField.nOpt, Value<u32>(pvRecord, tField.nOpt) | tTests.OfferMask(pszOpt));
    }
    u32 dwCode = 0;
    // When the table yields no code for the text, the old setting stays and the field still counts
    // as read.
    if (tField.ptWords->Code(ptNode->value(), &dwCode)) {
        Store<u32>(pvRecord, tField.nValue, dwCode);
    }
    return true;
}

bool ReadRange(const TXmlNode *ptNode, const TIspField &tField, void *pvRecord)
{
    // The number is stored before the attributes are checked, so a missing "min" or "max" fails
    // the read with the new value already in the record.
    Store<s32>(pvRecord, tField.nValue, atoi(ptNode->value()));
    return ReadIntAttr(ptNode, "min", pvRecord, tField.nMin) && ReadIntAttr(ptNode, "max", pvRecord, tField.nMax) &&
           ReadSup(ptNode, tField, pvRecord);
}

void ReadRect(const TXmlNode *ptNode, void *pvRecord, size_t nOffset)
{
    TNetIspRect *ptRect = At<TNetIspRect>(pvRecord, nOffset);
    XmlGetInt(ptNode, "X", &ptRect->nX);
    XmlGetInt(ptNode, "Y", &ptRect->nY);
    XmlGetInt(ptNode, "W", &ptRect->nWidth);
    XmlGetInt(ptNode, "H", &ptRect->nHeight);
}

bool ReadField(const TXmlNode *ptGroup, const TIspField &tField, void *pvRecord)
{
    // Hooks are handled before the name lookup because they carry no element name; they receive
    // the enclosing group element. A null pfnRead makes the hook write-only.
    if (tField.eKind == ISP_KIND_HOOK) {
        return tField.pfnRead == nullptr || tField.pfnRead(ptGroup, pvRecord);
    }
    const TXmlNode *ptNode = ApiChild(ptGroup, tField.pszName);
    if (ptNode == nullptr) {
        // An absent optional element is a success that leaves its part of the record untouched.
        return !tField.bRequired;
    }
    switch (tField.eKind) {
    case ISP_KIND_WORD:
        return ReadWord(ptNode, tField, pvRecord);
    case ISP_KIND_INT:
        Store<s32>(pvRecord, tField.nValue, atoi(ptNode->value()));
        return true;
    case ISP_KIND_RANGE:
        return ReadRange(ptNode, tField, pvRecord);
    case ISP_KIND_RECT:
        ReadRect(ptNode, pvRecord, tField.nValue);
        return true;
    case ISP_KIND_TEXT:
        ApiCopyText(ptNode, At<char>(pvRecord, tField.nValue), tField.nSize, CHARCONV_FAIL_CUT);
        return true;
    case ISP_KIND_RAW:
        SafeStrncpy(At<char>(pvRecord, tField.nValue), ptNode->value(), static_cast<int>(tField.nSize));
        return true;
    case ISP_KIND_FLAG:
        Store<u32>(pvRecord, tField.nValue, strcmp(ptNode->value(), "true") == 0 ? 1 : 0);
        return true;
    case ISP_KIND_NEST:
        // A failure inside the nested element fails the enclosing one too, even if the nest itself
        // is optional but present.
        return IspReadFields(ptNode, tField.ptSub, tField.nSub, pvRecord);
    // Already answered above the switch; the case keeps the list of kinds complete.
    case ISP_KIND_HOOK:
        break;
    }
    return true;
}

// True for exactly one set bit that is also among dwBits. With dwBits 0xC, 0x4 passes, since 0x4 &
// 0x3 is 0. 0x6 fails, since 0x6 & 0x5 leaves 0x4, although it shares a bit with 0xC.
bool OneOfBits(u32 dwValue, u32 dwBits)
{
    return dwValue != 0 && (dwValue & (dwValue - 1)) == 0 && (dwValue & dwBits) != 0;
}

// False only when a hook refuses the record.
bool WriteField(CApiReq &r, TXmlNode *ptGroup, const TIspField &tField, const void *pvRecord)
{
    // Leaving the field out is not an error, so the walk goes on. For a nest this drops the whole
    // element, and for a hook the call.
    if (tField.nSendIf != ISP_NONE && !OneOfBits(Value<u32>(pvRecord, tField.nSendIf), tField.dwSendIfBits)) {
        return true;
    }
    const char *pszName = tField.pszSendName != nullptr ? tField.pszSendName : tField.pszName;
    switch (tField.eKind) {
    case ISP_KIND_WORD:
        r.Word(ptGroup, pszName, *tField.ptWords, Value<u32>(pvRecord, tField.nValue));
        break;
    case ISP_KIND_INT:
    // Only the current number is sent; the bounds and the support flag are read from answers but
    // not written back.
    case ISP_KIND_RANGE:
        r.Int(ptGroup, pszName, Value<s32>(pvRecord, tField.nValue));
        break;
    case ISP_KIND_RECT: {
        const TNetIspRect tRect = Value<TNetIspRect>(pvRecord, tField.nValue);
        TXmlNode *ptRect = r.Group(ptGroup, pszName);
        r.Int(ptRect, "X", tRect.nX);
        r.Int(ptRect, "Y", tRect.nY);
        r.Int(ptRect, "H", tRect.nHeight);
        r.Int(ptRect, "W", tRect.nWidth);
        break;
    }
    case ISP_KIND_TEXT:
        r.Text(ptGroup, pszName, static_cast<const char *>(pvRecord) + tField.nValue, tField.nSize);
        break;
    case ISP_KIND_RAW:
        r.Raw(ptGroup, pszName, static_cast<const char *>(pvRecord) + tField.nValue, tField.nSize);
        break;
    case ISP_KIND_FLAG:
        r.Flag(ptGroup, pszName, Value<u32>(pvRecord, tField.nValue));
        break;
    case ISP_KIND_NEST:
        // The element is created before its fields are written, and a hook's refusal inside it is
        // passed up to stop the whole build.
        return IspWriteFields(r, r.Group(ptGroup, pszName), tField.ptSub, tField.nSub, pvRecord);
    case ISP_KIND_HOOK:
        return tField.pfnWrite == nullptr || tField.pfnWrite(r, ptGroup, pvRecord);
    }
    return true;
}

}  // namespace

// Stops at the first entry that fails, so later fields keep their old contents while earlier ones
// already hold new values.
bool IspReadFields(const TXmlNode *ptElement, const TIspField *ptFields, size_t nFields, void *pvRecord)
{
    for (size_t i = 0; i < nFields; i++) {
        if (!ReadField(ptElement, ptFields[i], pvRecord)) {
            return false;
        }
    }
    return true;
}

bool IspWriteFields(CApiReq &r, TXmlNode *ptElement, const TIspField *ptFields, size_t nFields,
                    const void *pvRecord)
{
    for (size_t i = 0; i < nFields; i++) {
        if (!WriteField(r, ptElement, ptFields[i], pvRecord)) {
            return false;
        }
    }
    return true;
}

// Formats each day's wire index and compares texts, so the match is exact: "07" does not match 7.
// With nDay7 0 and nShift 0, "0" gives day 7 and "3" gives day 3. If two days shared an index, the
// lower day would win.
bool IspWeekDayFromWire(const TIspWeekRule &tRule, const char *pszIndex, u32 *pdwDay)
{
    if (pszIndex == nullptr) {
        return false;
    }
    // Large enough for any 32-bit number: "-2147483648" takes 11 characters and the terminator.
    char achWire[16];
    for (u32 dwDay = 1; dwDay <= 7; dwDay++) {
        snprintf(achWire, sizeof(achWire), "%d", IspWeekDayToWire(tRule, dwDay));
        if (strcmp(achWire, pszIndex) == 0) {
            *pdwDay = dwDay;
            return true;
        }
    }
    return false;
}

// With nDay7 1 and nShift 1, day 1 becomes 2, day 6 becomes 7 and day 7 wraps to 1.
s32 IspWeekDayToWire(const TIspWeekRule &tRule, u32 dwDay)
{
    return dwDay == 7 ? tRule.nDay7 : static_cast<s32>(dwDay) + tRule.nShift;
}

// The request builder and the capability parser look up every bit from NET_ISP_IMAGEPARAM to
// NET_ISP_DEMIST here, so each needs an entry. A group bit above that range also needs the bounds
// of both loops raised.
const CApiWords kIspGroupWords(katIspGroupWords);

// The variants of each request differ only in memory class; a group selects one through ptGetOp
// and ptSetOp.
const TApiOp kOpGetIspCfg1K = {"/nvrcgi/chnmange/GetIspCfg", "GetIspCfgReq", MEMTYPE_1K, kGetPrintFail};
const TApiOp kOpGetIspCfg4K = {"/nvrcgi/chnmange/GetIspCfg", "GetIspCfgReq", MEMTYPE_4K, kGetPrintFail};
const TApiOp kOpGetIspCfg40K = {"/nvrcgi/chnmange/GetIspCfg", "GetIspCfgReq", MEMTYPE_40K, kGetPrintFail};
const TApiOp kOpSetIspCfg1K = {"/nvrcgi/chnmange/SetIspCfg", "SetIspCfgReq", MEMTYPE_1K, kSetPrintFail};
const TApiOp kOpSetIspCfg4K = {"/nvrcgi/chnmange/SetIspCfg", "SetIspCfgReq", MEMTYPE_4K, kSetPrintFail};
const TApiOp kOpSetIspCfg40K = {"/nvrcgi/chnmange/SetIspCfg", "SetIspCfgReq", MEMTYPE_40K, kSetPrintFail};

int BuildXmlGetIspGroupCfg(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId,
                           u32 dwNeedMask)
{
    return ApiBuild(tOp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "NvrChnID", nChnId);
        TXmlNode *ptMask = r.Group(r.Root(), "NeedMask");
        // A mask of 0x5 writes the children ImageParam and Iris. Bits outside the loop's range are
        // ignored, and a mask of 0 leaves NeedMask without children.
        for (u32 dwBit = NET_ISP_IMAGEPARAM; dwBit <= NET_ISP_DEMIST; dwBit <<= 1) {
            if ((dwNeedMask & dwBit) != 0) {
                r.Raw(ptMask, kIspGroupWords.Word(dwBit), "true");
            }
        }
        return true;
    });
}

int ParseXmlGetIspGroupCfg(const TIspGroup &tGroup, char *pszAnswer, void *pvRecord)
{
    return pvRecord != nullptr && ApiParse(pszAnswer, "GetIspCfgResp", [&](const TXmlNode *ptRoot) {
               const TXmlNode *ptGroup = ApiChild(ptRoot, tGroup.pszWord);
               // The group element itself is mandatory, even for a group whose fields are all
               // optional.
               return ptGroup != nullptr && IspReadFields(ptGroup, tGroup.ptFields, tGroup.nFields, pvRecord);
           });
}

int BuildXmlSetIspGroupCfg(const TIspGroup &tGroup, const char *pszAuthInfo, char *pszBuf, int nBufLen,
                           const void *pvRecord)
{
    if (pvRecord == nullptr) {
        return 0;
    }
    return ApiBuild(*tGroup.ptSetOp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        // The channel is taken from offset 0, so every record type used with a group must begin
        // with its 32-bit channel number.
        r.Int(r.Root(), "NvrChnID", Value<s32>(pvRecord, 0));
        // A refusing hook makes this false, which tells ApiBuild that the request could not be
        // filled.
        return IspWriteFields(r, r.Group(r.Root(), tGroup.pszWord), tGroup.ptFields, tGroup.nFields, pvRecord);
    });
}

int IspGetGroup(const TIspGroup &tGroup, u32 dwHandle, void *pvRecord)
{
    return CApiCall(tGroup.pszGetLabel, dwHandle)
        .Logged()
        .Check(pvRecord != nullptr)
        .Get(
            *tGroup.ptGetOp,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetIspGroupCfg(*tGroup.ptGetOp, pszAuth, pszBuf, nLen, Value<s32>(pvRecord, 0),
                                              tGroup.dwMask);
            },
            [&](char *pszAnswer) {
                return ParseXmlGetIspGroupCfg(tGroup, pszAnswer, pvRecord);
            });
}

int IspSetGroup(const TIspGroup &tGroup, u32 dwHandle, const void *pvRecord)
{
    // The group's check function gets pvRecord without a prior null test, so it must cope with
    // null itself. For a group without one, a null record is first noticed by the builder, which
    // returns 0.
    return CApiCall(tGroup.pszSetLabel, dwHandle)
        .Logged()
        .Check(tGroup.pfnSetCheck == nullptr || tGroup.pfnSetCheck(pvRecord))
        .Set(*tGroup.ptSetOp, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetIspGroupCfg(tGroup, pszAuth, pszBuf, nLen, pvRecord);
        });
}

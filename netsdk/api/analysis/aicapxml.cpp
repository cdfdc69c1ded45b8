// What the analysis service can do: engines, units, big-data uploads, a
// channel, detection and comparison processing, searches and libraries.
#include "api/analysis/aicapxml.h"

#include <string.h>

#include "api/analysis/anaread.h"
#include "api/analysis/anawords.h"
#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"
#include "ulx/debuglog.h"

namespace {

// Builds the capability requests and reads the answers into plain structs. The ops and the two
// builders produce the request text. Each ParseXml function rejects a null output struct, opens
// the answer through ApiParse, directly or by way of ReadAisGroup, and fills the struct in place
// inside a callback. Nothing is rolled back, so after a failure the struct keeps whatever was read
// before the failing element. The process answer is by far the largest, and its readers must run
// in a fixed order because later ones use fields that earlier ones stored.
const char kAisCapPath[] = "/nvrcgi/ais/GetNvrAisCap";
// Shared by the engine and control library ops, so this text alone does not tell which of the two
// requests it came from. The next one is shared in the same way by the process, VAP data and
// search ops.
const char kCtrlLibGuard[] = "[BuildXmlGetCtrlLibCap::rapidxml::print] /nvrcgi/ais/GetNvrAisCap\n";
const char kProcessGuard[] = "[BuildXmlAiProcessCap::rapidxml::print] /nvrcgi/ais/GetNvrAisCap\n";
const char kLogLabel[] = "CgiAiAnls::ParseXml";

// "contains" tests: every word found anywhere in the text adds its bit.
const TApiWord kDataW[] = {{UPLOADDATA_MDPIC, "mdpic"}, {UPLOADDATA_CARPIC, "carpic"}, {UPLOADDATA_PIC, "pic"},
                           {UPLOADDATA_AUD, "aud"},     {UPLOADDATA_VID, "vid"},       {UPLOADDATA_EVENTVID, "eventvid"}};
// The leading commas are part of the recorder's format: a text that starts with "all" does not set it.
const TApiWord kPicW[] = {{UPLOADPIC_ALL, ",all"},
                          {UPLOADPIC_SMALL, "small"},
                          {UPLOADPIC_BODY, "body"},
                          {UPLOADPIC_BACKGROUND, ",background"},
                          {UPLOADPIC_SMALL_BACKGROUND, "small_background"},
                          {UPLOADPIC_SMALL_THUMBNAIL, "small_thumbnail"},
                          {UPLOADPIC_SMALL_GPS, "small_gps"}};
// "person" is also the beginning of "person_snap". This table is read with AnaGetSplitBits, while
// the others here go through AnaGetBits or OfferMask, so keep that pairing when adding words.
const TApiWord kSearchW[] = {{SEARCHTYPE_PERSON_SNAP, "person_snap"},
                             {SEARCHTYPE_LOG_ALARM, "log_alarm"},
                             {SEARCHTYPE_PERSON, "person"},
                             {SEARCHTYPE_CAR_SNAP, "car_snap"},
                             {SEARCHTYPE_CAR_ALARM, "car_alarm"}};
const TApiWord kLibIdW[] = {
    {IDTYPE_ID, "id"}, {IDTYPE_OFFICER, "officer"}, {IDTYPE_PASSPORT, "passport"}, {IDTYPE_OTHER, "other"}};
const TApiWord kCompareW[] = {{COMPAREMODE_BLACK, "black"}, {COMPAREMODE_WHITE, "white"}};
const TApiWord kLinkModeW[] = {{UPLOADPICMODE_ALARM_ONLY, "alarm_only"}, {UPLOADPICMODE_ALL, "all"}};
// "face_background" contains both other words, so under the contains test that one word sets all
// three bits. A user of the mask has to look at the combined bit first.
const TApiWord kLinkTypeW[] = {{ALARMLINKUPLOAD_FACE, "face"},
                               {ALARMLINKUPLOAD_BACKGROUND, "background"},
                               {ALARMLINKUPLOAD_FACE_BACKGROUND, "face_background"}};

// Words overlap under the contains test: "mdpic" also sets the "pic" bit and "eventvid" also sets
// the "vid" bit.
const CApiWords kDataWords(kDataW);
// The comma in ",background" keeps it apart from "small_background", where an underscore comes
// before the word. A text of ",small_background" therefore sets the small and small_background
// bits but not the background bit.
const CApiWords kPicWords(kPicW);
const CApiWords kSearchWords(kSearchW);
const CApiWords kLibIdWords(kLibIdW);
const CApiWords kCompareWords(kCompareW);
const CApiWords kLinkModeWords(kLinkModeW);
const CApiWords kLinkTypeWords(kLinkTypeW);

// The group under "GetNvrAisCapResp", handed to fnRead; a missing group fails.
int ReadAisGroup(char *pszAnswer, const char *pszGroup, TApiFn<bool(const TXmlNode *)> fnRead)
{
    return ApiParse(pszAnswer, "GetNvrAisCapResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptGroup = ApiChild(ptRoot, pszGroup);
        // The group test comes first, so fnRead can rely on a node that is not null.
        return ptGroup != nullptr && fnRead(ptGroup);
    });
}

// The "max" and "min" attributes of a required element.
bool ReadRange(const TXmlNode *ptParent, const char *pszName, s32 *pnMin, s32 *pnMax)
{
    const TXmlNode *pt = ApiChild(ptParent, pszName);
    // The maximum is read and stored first. If "max" is readable and "min" is not, the result is
    // false but *pnMax has already changed.
    return ApiAttrInt(pt, "max", pnMax) && ApiAttrInt(pt, "min", pnMin);
}

// An upload capability list: from the first "Cap" on, every following element, at most 16; each needs its
// "type". The count starts at 0.
bool ReadUploadCaps(const TXmlNode *ptCaps, s32 *pnNum, TNetAisUploadCap *atCap)
{
    *pnNum = 0;
    // The count is cleared before this test, so a missing list still leaves the caller with 0
    // entries and not an old number.
    if (ptCaps == nullptr) {
        return false;
    }
    // Only needed as an output argument; the count the caller sees is kept by the callback through
    // pnNum.
    u32 dwRead = 0;
    // The callback raises *pnNum after each accepted entry. If the third entry has no "type", the
    // read fails with *pnNum at 2 and the first two entries filled in.
    const bool bOk = ApiReadSiblings(ApiChild(ptCaps, "Cap"), nullptr, NET_MAX_AIS_UPLOAD_CAP_NUM, &dwRead,
                                     [&](const TXmlNode *ptCap, u32 i) {
                                         const char *pszType = ApiAttr(ptCap, "type");
                                         if (pszType == nullptr) {
                                             return false;
                                         }
                                         u32 dwType = 0;
                                         // An unknown type word is not an error: the entry still
                                         // counts and its data mask is still read, but eUploadType
                                         // keeps the value it had before the call.
                                         if (kAnaUploadTypeWords.Code(pszType, &dwType)) {
                                             atCap[i].eUploadType = static_cast<ENetUploadType>(dwType);
                                         }
                                         // The bits are ORed into the field, so bits already in
                                         // the struct survive. Callers need to pass a cleared
                                         // struct if they want only what the answer offers.
                                         atCap[i].dwDataType |= kDataWords.OfferMask(ptCap->value());
                                         *pnNum = static_cast<s32>(i + 1);
                                         return true;
                                     });
    return bOk;
}

// Step 1: the largest detection counts per algorithm kind.
bool ReadAlgMaxNums(const TXmlNode *ptProcess, TNetAiProcessCap *pt)
{
    const TXmlNode *ptList = ApiChild(ptProcess, "AlgSupMaxNumList");
    s32 nNum = 0;
    // Fails before the three counts are cleared, so an answer without a readable "num" leaves them
    // as they were.
    if (!ApiAttrInt(ptList, "num", &nNum)) {
        return false;
    }
    pt->nFaceMaxNum = 0;
    pt->nCarMaxNum = 0;
    pt->nPersonMaxNum = 0;
    // Entries are sorted into three named fields and not into an array, which is why there is no
    // array limit to pass and no count to return.
    return AnaReadCounted<s32>(ApiChild(ptList, "AlgSupMaxNum"), nNum, UINT32_MAX, nullptr,
                               [&](const TXmlNode *ptEntry, u32) {
                                   const TXmlNode *ptType = ApiChild(ptEntry, "Type");
                                   if (ptType == nullptr) {
                                       return false;
                                   }
                                   u32 dwKind = 0;
                                   // The lookup result is ignored on purpose of the flow below:
                                   // with dwKind starting at 0, a word that is not found leads to
                                   // no field and the entry is passed over.
                                   kAnaDetectAlgWords.Code(ptType->value(), &dwKind);
                                   s32 *pnField = dwKind == ALGTYPE_FACE     ? &pt->nFaceMaxNum
                                                  : dwKind == ALGTYPE_CAR    ? &pt->nCarMaxNum
                                                  : dwKind == ALGTYPE_PERSON ? &pt->nPersonMaxNum
                                                                             : nullptr;
                                   if (pnField != nullptr) {
                                       // A missing "MaxNum" does not fail the list. If a kind
                                       // appears twice, the later readable number replaces the
                                       // earlier one.
                                       XmlGetInt(ptEntry, "MaxNum", pnField);
                                   }
                                   return true;
                               });
}

// Step 3: per-channel kinds, or the kinds of every channel.
bool ReadChnDetect(const TXmlNode *ptProcess, TNetAiProcessCap *pt)
{
    // Depends on bFixChnDetect having been read already; ReadProcess does that just before the
    // call. With any value but 1 a single mask serves all channels, and the per-channel array and
    // its count are not touched.
    if (pt->bFixChnDetect != 1) {
        return AnaGetBits(ptProcess, "DetectType", kAnaDetectAlgWords, &pt->dwDetectType);
    }
    const TXmlNode *ptList = ApiChild(ptProcess, "ChnDetectList");
    s32 nNum = 0;
    return ApiAttrInt(ptList, "num", &nNum) &&
           AnaReadCounted(ApiChild(ptList, "ChnDetect"), nNum, NET_MAX_AI_CHN_DETECT_NUM, &pt->nChnDetectNum,
                          [&](const TXmlNode *ptEntry, u32 i) {
                              // The channel id may be missing without failing the entry, whereas a
                              // failed read of its kinds ends the whole list with false.
                              XmlGetInt(ptEntry, "ChnId", &pt->atChnDetect[i].nChnId);
                              return AnaGetBits(ptEntry, "ChnSupType", kAnaDetectAlgWords,
                                                &pt->atChnDetect[i].dwChnSupType);
                          });
}

// Step 5: the upload destinations of each algorithm kind, in the fixed order pubsec1, pubsec2, pad, ftp.
bool ReadUploadTypes(const TXmlNode *ptProcess, TNetAiProcessUpload *ptUp)
{
    const TXmlNode *ptList = ApiChild(ptProcess, "UploadTypeList");
    s32 nNum = 0;
    if (!ApiAttrInt(ptList, "num", &nNum)) {
        return false;
    }
    return AnaReadCounted(ApiChild(ptList, "AlgType"), nNum, NET_MAX_UPLOAD_ALG_TYPE_NUM, &ptUp->nAlgTypeNum,
                          [&](const TXmlNode *ptEntry, u32 i) {
                              TNetUploadAlgType &t = ptUp->atUploadAlgType[i];
                              const char *pszType = ApiAttr(ptEntry, "type");
                              const TXmlNode *ptTypes = ApiChild(ptEntry, "UploadType");
                              if (pszType == nullptr || ptTypes == nullptr) {
                                  return false;
                              }
                              u32 dwKind = 0;
                              // An unknown kind keeps its place in the array and its destinations
                              // are still stored, only eAlgType is left alone.
                              if (kAnaDetectAlgWords.Code(pszType, &dwKind)) {
                                  t.eAlgType = static_cast<ENetDetectAlgType>(dwKind);
                              }
                              // Slots are packed in this order whatever the order in the text. For
                              // "ftp,pad" slot 0 becomes pad, slot 1 becomes ftp and nNum becomes
                              // 2. All four words together use four slots, so atUploadType must be
                              // at least that long.
                              const u32 adwOrder[] = {UPLOADTYPE_PUBSEC1, UPLOADTYPE_PUBSEC2, UPLOADTYPE_PAD,
                                                      UPLOADTYPE_FTP};
                              s32 nSlots = 0;
                              for (u32 dwType : adwOrder) {
                                  if (strstr(ptTypes->value(), kAnaUploadTypeWords.Word(dwType)) != nullptr) {
                                      t.atUploadType[nSlots++].eUploadType = static_cast<ENetUploadType>(dwType);
                                  }
                              }
                              t.nNum = nSlots;
                              return true;
                          });
}

// The upload kind an "UploadType" entry's type names: the last of pubsec1, pubsec2, pad, ftp it contains.
u32 UploadKindIn(const char *pszType)
{
    // The starting value is also the answer for a text that holds none of the four words. For
    // "pad,ftp" the result is ftp, since the loop goes on after a match.
    u32 dwKind = UPLOADTYPE_PUBSEC1;
    for (u32 dwType : {UPLOADTYPE_PUBSEC1, UPLOADTYPE_PUBSEC2, UPLOADTYPE_PAD, UPLOADTYPE_FTP}) {
        if (strstr(pszType, kAnaUploadTypeWords.Word(dwType)) != nullptr) {
            dwKind = dwType;
        }
    }
    return dwKind;
}

// Step 6: the pictures each destination of an algorithm kind uploads.
bool ReadUploadModes(const TXmlNode *ptProcess, TNetAiProcessUpload *ptUp)
{
    // Works on the entries that ReadUploadTypes stored and adds no new ones, so that function has
    // to run first on the same struct.
    const TXmlNode *ptList = ApiChild(ptProcess, "UploadModeList");
    s32 nNum = 0;
    if (!ApiAttrInt(ptList, "num", &nNum)) {
        return false;
    }
    // Brings the announced number into the range 0 to NET_MAX_UPLOAD_ALG_TYPE_NUM: -1 reads no
    // entries, and a number above the limit reads only up to the limit.
    const u32 dwAlgNum = nNum <= 0 ? 0 : nNum < NET_MAX_UPLOAD_ALG_TYPE_NUM ? nNum : NET_MAX_UPLOAD_ALG_TYPE_NUM;
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[%s:%d] nAlgTypeNum=%d\n", kLogLabel, __LINE__, static_cast<int>(dwAlgNum));
    // The stored count is limited again before it bounds the search, so the loop below cannot run
    // past atUploadAlgType.
    const s32 nKnown = ptUp->nAlgTypeNum < 0                              ? 0
                       : ptUp->nAlgTypeNum > NET_MAX_UPLOAD_ALG_TYPE_NUM ? NET_MAX_UPLOAD_ALG_TYPE_NUM
                                                                          : ptUp->nAlgTypeNum;
    return AnaReadFrom(ApiChild(ptList, "AlgType"), dwAlgNum, [&](const TXmlNode *ptAlg, u32) {
        const char *pszType = ApiAttr(ptAlg, "type");
        if (pszType == nullptr) {
            return false;
        }
        u32 dwKind = 0;
        kAnaDetectAlgWords.Code(pszType, &dwKind);
        TNetUploadAlgType *ptEntry = nullptr;
        // Looks for the entry by kind, not by position, so the two lists may differ in order. The
        // test for 0 stops an unrecognised word from matching an entry whose eAlgType is still 0.
        for (s32 i = 0; dwKind != 0 && ptEntry == nullptr && i < nKnown; i++) {
            if (static_cast<u32>(ptUp->atUploadAlgType[i].eAlgType) == dwKind) {
                ptEntry = &ptUp->atUploadAlgType[i];
            }
        }
        // A kind that the upload type list did not name is skipped as a success, before its "num"
        // is looked at. Only kinds that were found must carry a readable "num".
        if (ptEntry == nullptr) {
            return true;
        }
        s32 nTypeNum = 0;
        if (!ApiAttrInt(ptAlg, "num", &nTypeNum)) {
            return false;
        }
        const u32 dwTypeNum =
            nTypeNum <= 0 ? 0 : nTypeNum < NET_MAX_UPLOAD_TYPE_MODE_NUM ? nTypeNum : NET_MAX_UPLOAD_TYPE_MODE_NUM;
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[%s:%d] nUploadTypeNum=%d\n", kLogLabel, __LINE__,
                      static_cast<int>(dwTypeNum));
        // Bounds the slot loop by the destinations stored for this kind, again held within the
        // array limit.
        const s32 nSlots = ptEntry->nNum < 0                                ? 0
                           : ptEntry->nNum > NET_MAX_UPLOAD_TYPE_MODE_NUM ? NET_MAX_UPLOAD_TYPE_MODE_NUM
                                                                            : ptEntry->nNum;
        return AnaReadFrom(ApiChild(ptAlg, "UploadType"), dwTypeNum, [&](const TXmlNode *ptType, u32) {
            const char *pszKind = ApiAttr(ptType, "type");
            if (pszKind == nullptr) {
                return false;
            }
            const u32 dwMode = UploadKindIn(pszKind);
            DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2,
                          "[%s:%d] ptNetAiProcessCap->tAiProcessUpload.atUploadAlgType[i].nNum=%d\n", kLogLabel,
                          __LINE__, static_cast<int>(ptEntry->nNum));
            // There is no early exit after a match, so every slot of this destination gets the
            // mask. If no slot matches, "UploadMode" is not read at all and cannot cause a
            // failure.
            for (s32 j = 0; j < nSlots; j++) {
                DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2,
                              "[%s:%d] nMode=%d, j=%d, ptNetAiProcessCap->tAiProcessUpload.atUploadAlgType[j].nNum=%d\n",
                              kLogLabel, __LINE__, static_cast<int>(dwMode), static_cast<int>(j),
                              static_cast<int>(ptEntry->nNum));
                TNetUploadTypeMode &tSlot = ptEntry->atUploadType[j];
                if (static_cast<u32>(tSlot.eUploadType) != dwMode) {
                    continue;
                }
                if (!AnaGetBits(ptType, "UploadMode", kPicWords, &tSlot.dwUploadPicType)) {
                    return false;
                }
            }
            return true;
        });
    });
}

// Step 12: the pictures an alarm of each list mode uploads (optional).
bool ReadAlarmLinkUploads(const TXmlNode *ptProcess, TNetAiProcessCap *pt)
{
    const TXmlNode *ptList = ApiChild(ptProcess, "AlarmLinkUploadTypeList");
    // Without the list the count and entries stay as they were and the whole process read still
    // succeeds. Once the list is there, its "num" and the "type" of its entries are required.
    if (ptList == nullptr) {
        return true;
    }
    s32 nNum = 0;
    return ApiAttrInt(ptList, "num", &nNum) &&
           AnaReadCounted(ApiChild(ptList, "CompareMode"), nNum, NET_MAX_ALARM_LINK_UPLOAD_NUM,
                          &pt->nAlarmLinkUploadNum, [&](const TXmlNode *ptEntry, u32 i) {
                              TNetAlarmLinkUpload &t = pt->atAlarmLinkUpload[i];
                              const char *pszType = ApiAttr(ptEntry, "type");
                              if (pszType == nullptr) {
                                  return false;
                              }
                              // Two separate tests, so a type holding both words ends as white,
                              // and one holding neither leaves eCompareMode unchanged.
                              if (strstr(pszType, "black") != nullptr) {
                                  t.eCompareMode = COMPAREMODE_BLACK;
                              }
                              if (strstr(pszType, "white") != nullptr) {
                                  t.eCompareMode = COMPAREMODE_WHITE;
                              }
                              return AnaGetBits(ptEntry, "UploadMode", kPicWords, &t.dwUploadPicType);
                          });
}

// Runs the steps in order and stops at the first required element that fails. Reads whose result
// is ignored are optional: their failure does not stop the rest.
bool ReadProcess(const TXmlNode *ptProcess, TNetAiProcessCap *pt)
{
    if (!ReadAlgMaxNums(ptProcess, pt)) {
        return false;
    }
    XmlGetInt(ptProcess, "DetectNumPreChn", &pt->nDetectNumPreChn);
    XmlGetInt(ptProcess, "DetectChnNum", &pt->nDetectChnNum);
    XmlGetInt(ptProcess, "AlgDetectTotalNum", &pt->nAlgDetectTotalNum);
    // Has to come before ReadChnDetect, which chooses between the channel list and the common mask
    // by this flag.
    ApiGetFlag(ptProcess, "FixChnDetect", &pt->bFixChnDetect);
    if (!ReadChnDetect(ptProcess, pt)) {
        return false;
    }
    XmlGetInt(ptProcess, "CompareRuleNum", &pt->nCompareRuleNum);
    XmlGetInt(ptProcess, "CompareChnNum", &pt->nCompareChnNum);
    // The || chain runs from left to right, which guarantees that the upload types are stored
    // before ReadUploadModes searches them. Keep those two in this order.
    if (!AnaGetBits(ptProcess, "DetectMode", kAnaDetectModeWords, &pt->dwDetectMode) ||
        !AnaGetBits(ptProcess, "RmRepeatMode", kAnaRmRepeatWords, &pt->dwRmRepeatMode) ||
        !ReadUploadTypes(ptProcess, &pt->tAiProcessUpload) || !ReadUploadModes(ptProcess, &pt->tAiProcessUpload) ||
        !AnaGetBits(ptProcess, "CompareMode", kCompareWords, &pt->dwCompareMode)) {
        return false;
    }
    const TXmlNode *ptArea = ApiChild(ptProcess, "DetectArea");
    if (ptArea == nullptr) {
        return false;
    }
    ApiGetFlag(ptArea, "Sup", &pt->bDetectAreaSup);
    // The area's width and height lie under "DetectArea", the other ranges directly under the
    // process group. All of them are required, even when the "Sup" flag says the area is not
    // supported.
    if (!ReadRange(ptArea, "Width", &pt->nDetectAreaWidthMin, &pt->nDetectAreaWidthMax) ||
        !ReadRange(ptArea, "Height", &pt->nDetectAreaHeightMin, &pt->nDetectAreaHeightMax) ||
        !ReadRange(ptProcess, "DetectSensitivity", &pt->nSensitivityMin, &pt->nSensitivityMax) ||
        !ReadRange(ptProcess, "Similarity", &pt->nSimilarityMin, &pt->nSimilarityMax) ||
        !AnaGetBits(ptProcess, "DetectIntervalType", kAnaDetectAlgWords, &pt->dwDetectIntervalType) ||
        !ReadRange(ptProcess, "DetectInterval", &pt->nDetectIntervalMin, &pt->nDetectIntervalMax)) {
        return false;
    }
    ApiGetFlag(ptProcess, "SimCard", &pt->bSimCard);
    // Uses the same black and white words as "CompareMode", so both masks share their bit values.
    if (!AnaGetBits(ptProcess, "AlarmDedupIntervalSup", kCompareWords, &pt->dwAlarmDedupIntervalSup) ||
        !ReadRange(ptProcess, "AlarmDedupInterval", &pt->nAlarmDedupIntervalMin, &pt->nAlarmDedupIntervalMax)) {
        return false;
    }
    ApiGetFlag(ptProcess, "SnapPicQuailtySup", &pt->bSnapPicQuailtySup);
    // From here the masks are optional, as their results are dropped. Only the alarm link list can
    // still turn the answer into a failure.
    AnaGetBits(ptProcess, "SnapPicQuailty", kAnaSnapQualityWords, &pt->dwSnapPicQuailty);
    AnaGetBits(ptProcess, "AlarmLinkUploadMode", kLinkModeWords, &pt->dwAlarmLinkUploadMode);
    AnaGetBits(ptProcess, "AlarmLinkUploadType", kLinkTypeWords, &pt->dwAlarmLinkUploadType);
    AnaGetBits(ptProcess, "CompareLibType", kAnaCtrlLibTypeWords, &pt->dwCompareLibType);
    return ReadAlarmLinkUploads(ptProcess, pt);
}

}  // namespace

// These five ops use the same path and request name. They differ in memory size and guard text,
// and the wanted group is chosen only by the argument to BuildXmlGetNvrAisCap.
const TApiOp kOpGetAlgEngineCap = {kAisCapPath, "GetNvrAisCapReq", MEMTYPE_1K, kCtrlLibGuard};
const TApiOp kOpGetAiProcessCap = {kAisCapPath, "GetNvrAisCapReq", MEMTYPE_4K, kProcessGuard};
const TApiOp kOpGetNvrVAPDataCap = {kAisCapPath, "GetNvrAisCapReq", MEMTYPE_1K, kProcessGuard};
const TApiOp kOpGetSearchCap = {kAisCapPath, "GetNvrAisCapReq", MEMTYPE_4K, kProcessGuard};
const TApiOp kOpGetCtrlLibCap = {kAisCapPath, "GetNvrAisCapReq", MEMTYPE_1K, kCtrlLibGuard};
const TApiOp kOpGetAisChnCap = {"/nvrcgi/ais/GetNvrAisChnCap", "GetNvrAisChnCapReq", MEMTYPE_1K,
                                "[BuildXml::rapidxml::print] /nvrcgi/ais/GetNvrAisChnCap\n"};
// Request name and guard text are both null for this op, unlike the others, so code that handles
// ops in general must allow for that.
const TApiOp kOpGetNvrAiuCap = {"/nvrcgi/aiu/GetNvrAiuCap", nullptr, MEMTYPE_4K, nullptr};

// The op and the group name arrive separately and are not checked against each other. The caller
// has to pair them, and then use the parser that reads the same group.
int BuildXmlGetNvrAisCap(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszGroup)
{
    return ApiBuild(tOp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        return r.Flag(r.Group(r.Root(), "NeedMask"), pszGroup, 1) != nullptr;
    });
}

// Sends a single channel id despite the plural element name, which fits ParseXmlGetAisChnCap
// reading a single "Cap".
int BuildXmlGetAisChnCap(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId)
{
    return ApiBuild(kOpGetAisChnCap, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        return r.Int(r.Root(), "NvrChnIDs", nChnId) != nullptr;
    });
}

// The && turns the parse result into 0 or 1, so callers of this and the other parsers here cannot
// see a more detailed code. A null ptCap gives 0 without touching the answer.
int ParseXmlGetAlgEngineCap(char *pszAnswer, TNetAlgEngineCap *ptCap)
{
    return ptCap != nullptr && ReadAisGroup(pszAnswer, "AlgEngine", [&](const TXmlNode *ptGroup) {
               ApiGetFlag(ptGroup, "AlgDownload", &ptCap->bAlgDownload);
               XmlGetU32(ptGroup, "AlgTotalSize", &ptCap->dwAlgTotalSize);
               return AnaGetBits(ptGroup, "AlgType", kAnaEngineWords, &ptCap->dwAlgType);
           });
}

int ParseXmlAiProcessCap(char *pszAnswer, TNetAiProcessCap *ptCap)
{
    return ptCap != nullptr &&
           ReadAisGroup(pszAnswer, "Process", [&](const TXmlNode *ptGroup) { return ReadProcess(ptGroup, ptCap); });
}

int ParseXmlGetNvrVAPDataCap(char *pszAnswer, TNetNvrVAPDataCap *ptCap)
{
    return ptCap != nullptr && ReadAisGroup(pszAnswer, "VAPData", [&](const TXmlNode *ptGroup) {
               ApiGetFlag(ptGroup, "Sup", &ptCap->bSup);
               ApiGetFlag(ptGroup, "SupGuardTime", &ptCap->bSupGuardTime);
               // Both flags are stored by now, so they stay set even if the upload list is missing
               // and the call fails.
               return ReadUploadCaps(ApiChild(ptGroup, "AisUploadCaps"), &ptCap->nUploadCapNum, ptCap->atUploadCap);
           });
}

int ParseXmlGetSearchCap(char *pszAnswer, TNetSearchCap *ptCap)
{
    return ptCap != nullptr && ReadAisGroup(pszAnswer, "Search", [&](const TXmlNode *ptGroup) {
               // Tested before the mask is cleared: an answer without "SearchType" fails and
               // leaves the old mask in place.
               if (ApiChild(ptGroup, "SearchType") == nullptr) {
                   return false;
               }
               ptCap->dwSearchType = 0;
               return AnaGetSplitBits(ptGroup, "SearchType", kSearchWords, &ptCap->dwSearchType);
           });
}

int ParseXmlGetCtrlLibCap(char *pszAnswer, TNetCtrlLibCap *ptCap)
{
    return ptCap != nullptr && ReadAisGroup(pszAnswer, "CtrlLib", [&](const TXmlNode *ptGroup) {
               XmlGetInt(ptGroup, "MaxCtrlLibNum", &ptCap->nMaxCtrlLibNum);
               XmlGetInt(ptGroup, "MaxLabelNum", &ptCap->nMaxLabelNum);
               // Both masks are required, while the numbers around them are optional. If either
               // mask fails, dwMemNum is not updated, because it is read afterwards.
               if (!AnaGetBits(ptGroup, "LibTypeCap", kAnaCtrlLibTypeWords, &ptCap->dwLibType) ||
                   !AnaGetBits(ptGroup, "IDType", kLibIdWords, &ptCap->dwIdType)) {
                   return false;
               }
               XmlGetU32(ptGroup, "MemNum", &ptCap->dwMemNum);
               return true;
           });
}

int ParseXmlGetAisChnCap(char *pszAnswer, TNetAisChnCap *ptCap)
{
    return ptCap != nullptr && ApiParse(pszAnswer, "GetNvrAisChnCapResp", [&](const TXmlNode *ptRoot) {
               // Takes only the first "Cap" of the list; further channels in the answer are
               // ignored. A missing list and an empty one both end in the same failure below.
               const TXmlNode *ptCapNode = ApiChild(ApiChild(ptRoot, "CapList"), "Cap");
               if (ptCapNode == nullptr) {
                   return false;
               }
               // The flag results are ignored, so once a "Cap" exists the call succeeds even when
               // individual flags are absent.
               ApiGetFlag(ptCapNode, "EvtData", &ptCap->bEvtData);
               ApiGetFlag(ptCapNode, "AudData", &ptCap->bAudData);
               ApiGetFlag(ptCapNode, "VidData", &ptCap->bVidData);
               ApiGetFlag(ptCapNode, "PicData", &ptCap->bPicData);
               ApiGetFlag(ptCapNode, "ModChnIntelli", &ptCap->bModChnIntell);
               DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "ptNetAisChnCap->bModChnIntell=%d\n",
                             static_cast<int>(ptCap->bModChnIntell));
               return true;
           });
}

int ParseXmlGetNvrAiuCap(char *pszAnswer, TNetNvrAiuCap *ptCap)
{
    // Here the values sit directly under the answer's root, so there is no group to find and
    // ReadAisGroup is not used.
    return ptCap != nullptr && ApiParse(pszAnswer, "GetNvrAiuCapResp", [&](const TXmlNode *ptRoot) {
               XmlGetInt(ptRoot, "AlgMaxChnNum", &ptCap->nAlgMaxChnNum);
               XmlGetInt(ptRoot, "ManDetectMaxNum", &ptCap->nManDetectMaxNum);
               XmlGetInt(ptRoot, "CarPlateRegMaxNum", &ptCap->nCarPlateRegMaxNum);
               ApiGetFlag(ptRoot, "VAPData", &ptCap->bVAPData);
               ApiGetFlag(ptRoot, "SupGuardTime", &ptCap->bSupGuardTime);
               ApiGetFlag(ptRoot, "SupBackUp", &ptCap->bSupBackUp);
               const TXmlNode *ptRcv = ApiChild(ptRoot, "SupRcvPic");
               // Fails before the upload list is reached, so in this case nUploadCapNum keeps its
               // old value and is not reset to 0.
               if (ptRcv == nullptr) {
                   return false;
               }
               ApiGetFlag(ptRcv, "Face", &ptCap->bRcvFacePic);
               ApiGetFlag(ptRcv, "CarPlate", &ptCap->bRcvCarPlatePic);
               // Same list layout as in the VAP data answer, under another element name. The list
               // is required, so its failure fails the call although the fields above are already
               // filled.
               return ReadUploadCaps(ApiChild(ptRoot, "AiuUploadCaps"), &ptCap->nUploadCapNum, ptCap->atUploadCap);
           });
}

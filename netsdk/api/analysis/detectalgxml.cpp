// Per-channel detection algorithms on the wire.
#include "api/analysis/detectalgxml.h"

#include "api/analysis/anaread.h"
#include "api/analysis/anawords.h"
#include "api/analysis/detectxml.h"
#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"

namespace {

// Texts of the answer taken before conversion, as the recorder's limits go.
const size_t kProvinceTaken = 63;

// Tests presence only; an empty element passes too. It guards the fields whose read results are
// not used, where a missing element would otherwise go unnoticed.
bool Has(const TXmlNode *ptParent, const char *pszName) { return ApiChild(ptParent, pszName) != nullptr; }

// ParamSet and ProcessParam of one algorithm; bCar reads the plate fields too.
bool ReadBody(const TXmlNode *ptSection, TNetDetectAlgParam *p, bool bCar)
{
    // Fields are written straight into p as they are read, so a false return leaves p partly
    // updated: whatever came before the failing test is already new. ParamSet and ProcessParam are
    // both required. The same body serves the current parameters of a channel and each section of
    // the defaults.
    const TXmlNode *ptSet = ApiChild(ptSection, "ParamSet");
    if (ptSet == nullptr) {
        return false;
    }
    ApiGetFlag(ptSet, "Enable", &p->bEnable);
    // Both elements are tested before either is stored, so when one is missing neither field
    // changes.
    if (!Has(ptSet, "AlgType") || !Has(ptSet, "DetectMode")) {
        return false;
    }
    AnaGetEnum(ptSet, "AlgType", kAnaDetectAlgWords, &p->eAlgType);
    ApiGetWord(ptSet, "DetectMode", kAnaDetectModeWords, &p->eDetectMode);
    ApiGetRawText(ptSet, "EngineName", p->szEngineName, sizeof(p->szEngineName));
    // The region element must exist, but its four numbers are read without checking the results,
    // so a missing Width does not reject the answer.
    const TXmlNode *ptRect = ApiChild(ptSet, "RectRegion");
    if (ptRect == nullptr) {
        return false;
    }
    XmlGetInt(ptRect, "StartX", &p->tRectRegion.nX);
    XmlGetInt(ptRect, "StartY", &p->tRectRegion.nY);
    XmlGetInt(ptRect, "Width", &p->tRectRegion.nWidth);
    XmlGetInt(ptRect, "Height", &p->tRectRegion.nHeight);
    XmlGetInt(ptSet, "Sensitivity", &p->nSensitivity);
    // Here the read itself decides, not mere presence: when no mode can be taken, the interval,
    // snapshot quality and the whole ProcessParam stay unread.
    if (!ApiGetWord(ptSet, "RmRepeatMode", kAnaRmRepeatWords, &p->eRmRepeatMode)) {
        return false;
    }
    ApiGetFlag(ptSet, "OnlyDetectPic", &p->bOnlyDetectPic);
    XmlGetInt(ptSet, "DetectInterval", &p->nDetectInterval);
    // The element name is part of the wire format and is spelled the same way in
    // BuildXmlSetChnDetectAlgParam. Altering the spelling would look for a different element, and
    // since the result is not checked, nothing would report it.
    ApiGetWord(ptSet, "SnapPicQuailty", kAnaSnapQualityWords, &p->eSnapPicQuality);
    // With bCar false the two plate fields are not touched, so they keep what the caller had in
    // them.
    if (bCar) {
        if (!ApiGetTextCut(ptSet, "CarDefProvince", p->szCarDefProvince, sizeof(p->szCarDefProvince),
                           CHARCONV_FAIL_KEEP, kProvinceTaken)) {
            // A province that is missing or cannot be read is cleared, so that text from an
            // earlier read does not pass for the current one; it does not fail the body.
            p->szCarDefProvince[0] = '\0';
        }
        XmlGetInt(ptSet, "ReplaceScore", &p->nReplaceScore);
    }

    // ProcessParam names its own AlgType, kept in eProcessAlgType apart from the eAlgType of
    // ParamSet. The two are not compared.
    const TXmlNode *ptProcess = ApiChild(ptSection, "ProcessParam");
    if (ptProcess == nullptr || !Has(ptProcess, "AlgType")) {
        return false;
    }
    AnaGetEnum(ptProcess, "AlgType", kAnaDetectAlgWords, &p->eProcessAlgType);
    // The callback writes to atUpload[i] without a check of its own and relies on the
    // NET_MAX_DETECT_UPLOAD_NUM limit passed here. Type and Mode are required in an entry, Enable
    // is not. A failed list ends the body before NotUseMobileNet is read.
    if (!AnaReadNumList(ApiChild(ptProcess, "UploadList"), "Upload", NET_MAX_DETECT_UPLOAD_NUM, &p->nUploadNum,
                     [&](const TXmlNode *ptUp, u32 i) {
                         TNetDetectUpload &tUp = p->atUpload[i];
                         if (!Has(ptUp, "Type") || !Has(ptUp, "Mode")) {
                             return false;
                         }
                         AnaGetEnum(ptUp, "Type", kAnaUploadTypeWords, &tUp.eType);
                         ApiGetFlag(ptUp, "Enable", &tUp.bEnable);
                         ApiGetWord(ptUp, "Mode", kAnaUploadPicWords, &tUp.dwPicType);
                         return true;
                     })) {
        return false;
    }
    ApiGetFlag(ptProcess, "NotUseMobileNet", &p->bNotUseMobileNet);
    return true;
}

}  // namespace

const TApiOp kOpGetIntellChnList = {"/nvrcgi/ais/GetIntellChnList", "GetIntellChnListReq", MEMTYPE_8K,
                                    "[BuildXml::rapidxml::print] /nvrcgi/ais/GetIntellChnList\n"};
const TApiOp kOpSetIntellChnList = {"/nvrcgi/ais/SetIntellChnList", "SetIntellChnListReq", MEMTYPE_8K,
                                    "[BuildXml::rapidxml::print] /nvrcgi/ais/SetIntellChnList\n"};
const TApiOp kOpGetDetectChnAlgList = {"/nvrcgi/ais/GetDetectChnAlgList", nullptr, MEMTYPE_8K, nullptr};
// This operation and kOpGetChnDetectAlgParam take the same two-field body, so BuildXmlChnDetectAlg
// can write either request.
const TApiOp kOpDelChnDetectAlgCfg = {"/nvrcgi/ais/DeleteChnDetectAlgCfg", "DeleteChnDetectAlgCfgReq", MEMTYPE_1K,
                                      "[BuildXml::rapidxml::print] /nvrcgi/ais/DeleteChnDetectAlgCfg\n"};
const TApiOp kOpGetChnDetectAlgParam = {"/nvrcgi/ais/GetChnDetectAlgParam", "GetChnDetectAlgParamReq", MEMTYPE_4K,
                                        "[BuildXml::rapidxml::print] /nvrcgi/ais/GetChnDetectAlgParam\n"};
const TApiOp kOpSetChnDetectAlgParam = {"/nvrcgi/ais/SetChnDetectAlgParam", "SetChnDetectAlgParamReq", MEMTYPE_8K,
                                        "[BuildXml::rapidxml::print] /nvrcgi/ais/SetChnDetectAlgParam\n"};
// The answer can hold three sections, Face, Car and Person, each with a full ParamSet and
// ProcessParam, and Person may add a schedule and linkage. That is several times what the answer
// for a single algorithm carries.
const TApiOp kOpGetChnDetectAlgDefParam = {"/nvrcgi/ais/GetChnDetectAlgDefParam", nullptr, MEMTYPE_40K, nullptr};

int BuildXmlGetIntellChnList(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnIdStart, s32 nMaxNum)
{
    return ApiBuild(kOpGetIntellChnList, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        // Start and maximum go out as given. The record that takes the answer has
        // NET_MAX_INTELL_CHN_NUM entries, which is the useful upper limit for nMaxNum.
        r.Int(r.Root(), "ChnIDStart", nChnIdStart);
        r.Int(r.Root(), "MaxNum", nMaxNum);
        return true;
    });
}

int ParseXmlGetIntellChnList(char *pszAnswer, TNetIntellChnList *pt)
{
    return pt != nullptr && ApiParse(pszAnswer, "GetIntellChnListResp", [&](const TXmlNode *ptRoot) {
               // One DevParam fills one record from two levels: NormalAdd, IpAddr and Status sit
               // on DevParam itself, while the ids and the alias sit in its ChnInfo child.
               return AnaReadNumList(ApiChild(ptRoot, "DevParamList"), "DevParam", NET_MAX_INTELL_CHN_NUM, &pt->nNum,
                                  [&](const TXmlNode *ptDev, u32 i) {
                                      TNetIntellChnInfo &c = pt->atIntellChn[i];
                                      ApiGetFlag(ptDev, "NormalAdd", &c.bNormalAdd);
                                      ApiGetRawText(ptDev, "IpAddr", c.szIpAddr, sizeof(c.szIpAddr));
                                      const TXmlNode *ptInfo = ApiChild(ptDev, "ChnInfo");
                                      // ChnAlias must be present but may be empty. The ids are not
                                      // tested. NormalAdd and the address of this entry have
                                      // already been stored when the test fails.
                                      if (ptInfo == nullptr || !Has(ptInfo, "ChnAlias")) {
                                          return false;
                                      }
                                      XmlGetInt(ptInfo, "ChnID", &c.nChnId);
                                      XmlGetInt(ptInfo, "DevId", &c.nDevId);
                                      XmlGetInt(ptInfo, "DevSrcID", &c.nDevSrcId);
                                      ApiGetTextCut(ptInfo, "ChnAlias", c.szChnAlias, sizeof(c.szChnAlias),
                                                    CHARCONV_FAIL_KEEP);
                                      ApiGetFlag(ptDev, "Status", &c.bStatus);
                                      return true;
                                  });
           });
}

int BuildXmlSetIntellChnList(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetIntellChnList &t)
{
    return ApiBuild(kOpSetIntellChnList, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        // Sends back a subset of what ParseXmlGetIntellChnList reads: the address and the ChnInfo
        // fields. bNormalAdd and bStatus are not written, so changing them in the record has no
        // effect on the request.
        TXmlNode *ptList = r.Group(r.Root(), "DevParamList");
        for (u32 i = 0; i < AnaHeld(t.nNum, NET_MAX_INTELL_CHN_NUM); i++) {
            const TNetIntellChnInfo &c = t.atIntellChn[i];
            TXmlNode *ptDev = r.Group(ptList, "DevParam");
            // The limit is the field size less one, the longest text the field can hold beside its
            // terminator. The alias below follows the same rule.
            r.Raw(ptDev, "IpAddr", c.szIpAddr, sizeof(c.szIpAddr) - 1);
            TXmlNode *ptInfo = r.Group(ptDev, "ChnInfo");
            r.Int(ptInfo, "ChnID", c.nChnId);
            r.Int(ptInfo, "DevId", c.nDevId);
            r.Int(ptInfo, "DevSrcID", c.nDevSrcId);
            r.Text(ptInfo, "ChnAlias", c.szChnAlias, sizeof(c.szChnAlias) - 1);
        }
        return true;
    });
}

int ParseXmlGetDetectChnAlgList(char *pszAnswer, TNetAipDetectChnAlgList *pt)
{
    return pt != nullptr && ApiParse(pszAnswer, "GetDetectChnAlgListResp", [&](const TXmlNode *ptRoot) {
               // Two lists are nested: AiChn entries fill atAiChn, and the algorithms of each fill
               // its atDetectAlg. Each level has its own array limit and its own count.
               return AnaReadNumList(
                   ApiChild(ptRoot, "DetectChnAlgList"), "AiChn", NET_MAX_DETECT_CHN_NUM, &pt->nNum,
                   [&](const TXmlNode *ptChn, u32 i) {
                       TNetAipDetectChn &c = pt->atAiChn[i];
                       // The channel id is an attribute of AiChn, not a child element, and is
                       // required, since the algorithm states that follow mean nothing without
                       // their channel.
                       if (!ApiAttrInt(ptChn, "chnid", &c.nChnId)) {
                           return false;
                       }
                       // The inner reader gets the AiChn element itself, because the
                       // DetectAlgParam entries are its direct children with no list element
                       // between.
                       return AnaReadNumList(ptChn, "DetectAlgParam", NET_MAX_CHN_DETECT_ALG_NUM, &c.nAlgNum,
                                          [&](const TXmlNode *ptAlg, u32 j) {
                                              TNetDetectAlgState &s = c.atDetectAlg[j];
                                              ApiGetFlag(ptAlg, "Enable", &s.bEnable);
                                              // As in ReadBody, both elements must be there before
                                              // either is stored; Enable has been read by then and
                                              // is optional.
                                              if (!Has(ptAlg, "AlgType") || !Has(ptAlg, "DetectMode")) {
                                                  return false;
                                              }
                                              AnaGetEnum(ptAlg, "AlgType", kAnaDetectAlgWords, &s.eAlgType);
                                              ApiGetWord(ptAlg, "DetectMode", kAnaDetectModeWords, &s.eDetectMode);
                                              return true;
                                          });
                   });
           });
}

int BuildXmlChnDetectAlg(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId,
                         u32 dwAlgType)
{
    // The path, root name and buffer class come from tOp, so requests that differ in nothing else
    // share this body. The caller must pass an operation whose body is exactly a channel id and an
    // algorithm.
    return ApiBuild(tOp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "ChnId", nChnId);
        r.Word(r.Root(), "AlgType", kAnaDetectAlgWords, dwAlgType);
        return true;
    });
}

int ParseXmlGetChnDetectAlgParam(char *pszAnswer, TNetDetectAlgParam *pt)
{
    // bCar is true whatever algorithm was asked for, so the plate fields are always looked up. For
    // an algorithm without them this costs nothing: the province becomes empty and the parse goes
    // on.
    return pt != nullptr && ApiParse(pszAnswer, "GetChnDetectAlgParamResp",
                                     [&](const TXmlNode *ptRoot) { return ReadBody(ptRoot, pt, true); });
}

int BuildXmlSetChnDetectAlgParam(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetChnDetectAlgParam &t)
{
    // The body below is the counterpart of ReadBody, with the same element names and word tables.
    // A field added or renamed on one side has to follow on the other, or a record that is read
    // and sent back loses it.
    const TNetDetectAlgParam &p = t.tParam;
    return ApiBuild(kOpSetChnDetectAlgParam, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "ChnId", t.nChnId);
        TXmlNode *ptSet = r.Group(r.Root(), "ParamSet");
        r.Flag(ptSet, "Enable", p.bEnable);
        r.Word(ptSet, "AlgType", kAnaDetectAlgWords, AnaEnumBits(p.eAlgType));
        r.Word(ptSet, "DetectMode", kAnaDetectModeWords, p.eDetectMode);
        r.Raw(ptSet, "EngineName", p.szEngineName, sizeof(p.szEngineName) - 1);
        TXmlNode *ptRect = r.Group(ptSet, "RectRegion");
        r.Int(ptRect, "StartX", p.tRectRegion.nX);
        r.Int(ptRect, "StartY", p.tRectRegion.nY);
        r.Int(ptRect, "Width", p.tRectRegion.nWidth);
        r.Int(ptRect, "Height", p.tRectRegion.nHeight);
        r.Int(ptSet, "Sensitivity", p.nSensitivity);
        r.Word(ptSet, "RmRepeatMode", kAnaRmRepeatWords, p.eRmRepeatMode);
        r.Flag(ptSet, "OnlyDetectPic", p.bOnlyDetectPic);
        r.Int(ptSet, "DetectInterval", p.nDetectInterval);
        r.Word(ptSet, "SnapPicQuailty", kAnaSnapQualityWords, p.eSnapPicQuality);
        // The plate fields are written for every algorithm, not only for cars, so the caller
        // should have them set; a record filled by ParseXmlGetChnDetectAlgParam has at least a
        // cleared province.
        r.Text(ptSet, "CarDefProvince", p.szCarDefProvince, sizeof(p.szCarDefProvince) - 1);
        r.Int(ptSet, "ReplaceScore", p.nReplaceScore);

        TXmlNode *ptProcess = r.Group(r.Root(), "ProcessParam");
        r.Word(ptProcess, "AlgType", kAnaDetectAlgWords, AnaEnumBits(p.eProcessAlgType));
        // The held count serves both the list's declared number and the loop, so the number sent
        // agrees with the Upload entries written after it.
        const u32 dwUploads = AnaHeld(p.nUploadNum, NET_MAX_DETECT_UPLOAD_NUM);
        TXmlNode *ptUploads = r.List(ptProcess, "UploadList", static_cast<s32>(dwUploads));
        for (u32 i = 0; i < dwUploads; i++) {
            const TNetDetectUpload &tUp = p.atUpload[i];
            TXmlNode *ptUp = r.Group(ptUploads, "Upload");
            r.Word(ptUp, "Type", kAnaUploadTypeWords, AnaEnumBits(tUp.eType));
            r.Flag(ptUp, "Enable", tUp.bEnable);
            r.Word(ptUp, "Mode", kAnaUploadPicWords, tUp.dwPicType);
        }
        r.Flag(ptProcess, "NotUseMobileNet", p.bNotUseMobileNet);
        return true;
    });
}

int ParseXmlGetChnDetectAlgDefParam(char *pszAnswer, TNetChnDetectAlgDefParam *pt)
{
    // The position in this array is the index into atDefParam, so the order has to match
    // NET_DETECT_DEF_CAR and NET_DETECT_DEF_PERSON. If NET_DETECT_DEF_NUM grows without a new name
    // here, the added slots are null pointers.
    static const char *const kSections[NET_DETECT_DEF_NUM] = {"Face", "Car", "Person"};
    return pt != nullptr && ApiParse(pszAnswer, "GetChnDetectAlgDefParamResp", [&](const TXmlNode *ptRoot) {
               for (u32 k = 0; k < NET_DETECT_DEF_NUM; k++) {
                   const TXmlNode *ptSection = ApiChild(ptRoot, kSections[k]);
                   // A missing section is allowed and leaves its record as the caller had it. An
                   // answer with none of the three still returns 1, so a caller that needs to tell
                   // the cases apart should clear the record first.
                   if (ptSection == nullptr) {
                       continue;
                   }
                   TNetDetectAlgDefParam &d = pt->atDefParam[k];
                   // A section that is present but incomplete rejects the whole answer, unlike one
                   // that is absent. Sections read before it stay filled: with a broken Car
                   // section, Face is already stored and Person is never reached. Only Car has its
                   // plate fields read.
                   if (!ReadBody(ptSection, &d.tParam, k == NET_DETECT_DEF_CAR)) {
                       return false;
                   }
                   // Face and Car are finished at this point; what follows applies to Person
                   // alone.
                   if (k != NET_DETECT_DEF_PERSON) {
                       continue;
                   }
                   // The person defaults carry their schedule and linkage; Regular holds the flags, uploads and
                   // sound, the section itself the outputs, recording, snapshots and PTZ actions.
                   if (Has(ptSection, "TimeList") && !AnaReadTimeList(ptSection, &d.tTimeList)) {
                       // An absent TimeList is accepted, but one that is there and cannot be read
                       // fails the answer.
                       return false;
                   }
                   const TXmlNode *ptRegular = ApiChild(ptSection, "Regular");
                   // Regular acts as the switch for the linkage: without it tLinkMode is not
                   // touched, even if the section itself carries outputs or recording entries.
                   if (ptRegular != nullptr && !AnaReadLinkModeAt(ptRegular, ptRegular, ptSection, &d.tLinkMode)) {
                       return false;
                   }
               }
               return true;
           });
}

// The recorder's positioning settings and its mail account with the mail test task.
#include "api/network/mailxml.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "api/analysis/anaread.h"
#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"

// Translates the positioning settings, the mail account and the mail test task between the
// recorder's XML and the SDK's records. The word tables serve parsing and building alike, so both
// directions agree on every word. Small readers in the unnamed namespace each take one element
// with its offer or limits and report whether it was usable, and the parsers combine them inside
// ApiParse lambdas. Positioning answers are strict about support, offers and ranges, while mail
// answers tolerate missing elements. The mail parser clears its record first, and its recipient
// reader depends on that; the positioning parser does not clear.
const TApiOp kOpGetGeoCfg = {"/nvrcgi/network/GetGeoCfg", nullptr, MEMTYPE_4K, nullptr};
const TApiOp kOpSetGeoCfg = {"/nvrcgi/network/SetGeoCfg", "SetGeoCfgReq", MEMTYPE_4K,
                             "[BuildXml::rapidxml::print] /nvrcgi/network/SetGeoCfg\n"};
const TApiOp kOpGetSmtpCfg = {"/nvrcgi/network/GetSmtpCfg", nullptr, MEMTYPE_4K, nullptr};
const TApiOp kOpSetSmtpCfg = {"/nvrcgi/network/SetSmtpCfg", "SetSmtpCfgReq", MEMTYPE_4K, nullptr};
const TApiOp kOpSmtpTestStart = {"/nvrcgi/network/SmtpTest/Start", "SmtpTestStartReq", MEMTYPE_4K, nullptr};

namespace {

typedef rapidxml::xml_attribute<char> TXmlAttr;

// Several of these words contain others: "gps_and_beidou" holds both "gps" and "beidou". Their
// offer therefore has to be split at commas and compared word by word.
const TApiWord kPosTypeTable[] = {{GEOPOS_GPS_AND_BEIDOU, "gps_and_beidou"},
                                  {GEOPOS_GPS, "gps"},
                                  {GEOPOS_BEIDOU, "beidou"},
                                  {GEOPOS_GLONASS, "glonass"},
                                  {GEOPOS_GLONASS_AND_GPS, "glonass_and_gps"},
                                  {GEOPOS_GLONASS_AND_BEIDOU, "glonass_and_beidou"},
                                  {GEOPOS_GAODE, "gaode"},
                                  {GEOPOS_BAIDU, "baidu"}};
const TApiWord kSpeedUnitTable[] = {{SPEEDUNIT_KM, "km"}, {SPEEDUNIT_MILE, "mile"}};
const TApiWord kPlatTypeTable[] = {{GEOPLAT_SIP1, "sip1"},     {GEOPLAT_SIP2, "sip2"},
                                   {GEOPLAT_PUB1, "pub1"},     {GEOPLAT_PUB2, "pub2"},
                                   {GEOPLAT_POS_SERVER, "pos_server"}, {GEOPLAT_CAMERA, "camera"}};
const TApiWord kSendTypeTable[] = {{GEOSEND_PROTOCOL, "protocol"}, {GEOSEND_SMART, "smart"},
                                   {GEOSEND_TIME, "time"},         {GEOSEND_DIS, "dis"},
                                   {GEOSEND_TIME_AND_DIS, "time_and_dis"}, {GEOSEND_NONE, "none"}};
const TApiWord kTestStatusTable[] = {{SMTPTEST_RUNNING, "running"}, {SMTPTEST_DONE, "done"}};
const CApiWords kPosTypeWords(kPosTypeTable);
const CApiWords kSpeedUnitWords(kSpeedUnitTable);
const CApiWords kPlatTypeWords(kPlatTypeTable);
const CApiWords kSendTypeWords(kSendTypeTable);
const CApiWords kTestStatusWords(kTestStatusTable);

// A "support" attribute the answer must carry: 1 exactly for "true".
bool SupportAttr(const TXmlNode *ptNode, u32 *pbField)
{
    const char *psz = ApiAttr(ptNode, "support");
    if (psz == nullptr) {
        return false;
    }
    *pbField = strcmp(psz, "true") == 0 ? 1 : 0;
    return true;
}

// A required word element with its required offer, the offer split at commas or found by occurrence.
bool OfferedWord(const TXmlNode *ptParent, const char *pszName, const CApiWords &tWords, bool bSplit, u32 *peField,
                 u32 *pdwOffer)
{
    const TXmlNode *ptNode = ApiChild(ptParent, pszName);
    const char *pszOpt = ApiAttr(ptNode, "opt");
    if (pszOpt == nullptr) {
        return false;
    }
    *pdwOffer = bSplit ? AnaSplitMask(pszOpt, tWords) : tWords.OfferMask(pszOpt);
    ApiGetWord(ptParent, pszName, tWords, peField);
    return true;
}

// A required number element that must state its range.
bool RangedInt(const TXmlNode *ptParent, const char *pszName, s32 *pnField, s32 *pnMin, s32 *pnMax)
{
    const TXmlNode *ptNode = ApiChild(ptParent, pszName);
    if (ptNode == nullptr || ApiAttr(ptNode, "min") == nullptr || ApiAttr(ptNode, "max") == nullptr) {
        return false;
    }
    ApiAttrInt(ptNode, "min", pnMin);
    ApiAttrInt(ptNode, "max", pnMax);
    XmlGetInt(ptParent, pszName, pnField);
    return true;
}

// Every part is required once Pos is there, and reading stops at the first gap, with the fields
// before it already written.
bool ReadPos(const TXmlNode *ptPos, TNetGeoCfg *ptCfg)
{
    if (!SupportAttr(ptPos, &ptCfg->bPosSupport)) {
        return false;
    }
    ApiGetFlag(ptPos, "Enable", &ptCfg->bPosEnable);
    // PosType is split because its words overlap. "km" and "mile" do not, so a search by
    // occurrence is enough for SpeedUnit.
    if (!OfferedWord(ptPos, "PosType", kPosTypeWords, true, &ptCfg->ePosType, &ptCfg->dwPosTypeSupport) ||
        !OfferedWord(ptPos, "SpeedUnit", kSpeedUnitWords, false, &ptCfg->eSpeedUnit, &ptCfg->dwSpeedUnitSupport)) {
        return false;
    }
    // One element carries two facts: its attribute tells whether AGPS is supported and its text
    // whether it is switched on. Both must be readable.
    const TXmlNode *ptAgps = ApiChild(ptPos, "AGPSEnable");
    return ptAgps != nullptr && SupportAttr(ptAgps, &ptCfg->bAgpsSupport) &&
           ApiGetFlag(ptPos, "AGPSEnable", &ptCfg->bAgpsEnable);
}

// Only the support attribute is required. Without an InfoSendList the call succeeds and
// nInfoSendNum keeps what the record held before, so a caller who needs zero must clear the record
// first.
bool ReadInfoSend(const TXmlNode *ptSend, TNetGeoCfg *ptCfg)
{
    if (!SupportAttr(ptSend, &ptCfg->bInfoSendSupport)) {
        return false;
    }
    const TXmlNode *ptList = ApiChild(ptSend, "InfoSendList");
    if (ptList == nullptr) {
        return true;
    }
    s32 nAnnounced = 0;
    // The list must state its count, because AnaReadCounted is given the announced number along
    // with the record's capacity.
    if (!ApiAttrInt(ptList, "num", &nAnnounced)) {
        return false;
    }
    return AnaReadCounted(ApiChild(ptList, "InfoSendInfo"), nAnnounced, NET_MAX_GEO_INFOSEND_NUM,
                          &ptCfg->nInfoSendNum, [&](const TXmlNode *ptInfo, u32 i) {
                              TNetGeoInfoSend &t = ptCfg->atInfoSend[i];
                              // Presence is tested separately because the result of ApiGetWord
                              // below is ignored: a missing PlatType fails the entry, an unknown
                              // word does not.
                              if (ApiChild(ptInfo, "PlatType") == nullptr) {
                                  return false;
                              }
                              ApiGetWord(ptInfo, "PlatType", kPlatTypeWords, &t.ePlatType);
                              return OfferedWord(ptInfo, "SendType", kSendTypeWords, false, &t.eSendType,
                                                 &t.dwSendTypeSupport) &&
                                     RangedInt(ptInfo, "IntervalTime", &t.nIntervalTime, &t.nIntervalTimeMin,
                                               &t.nIntervalTimeMax) &&
                                     RangedInt(ptInfo, "IntervalDistance", &t.nIntervalDistance,
                                               &t.nIntervalDistanceMin, &t.nIntervalDistanceMax);
                          });
}

// Forces a count into 0 to nMax, so that a negative or oversized number cannot run a loop past a
// fixed array. With nMax 8, -3 gives 0, 5 stays 5 and 20 gives 8.
s32 Held(s32 nNum, s32 nMax)
{
    return nNum < 0 ? 0 : nNum > nMax ? nMax : nNum;
}

// A limit pair from the attributes found by name part: one holding "min" gives the minimum, else "max" the maximum.
template <class T>
void LimitsByName(const TXmlNode *ptNode, T *ptMin, T *ptMax)
{
    for (const TXmlAttr *pt = ptNode->first_attribute(); pt != nullptr; pt = pt->next_attribute()) {
        if (strstr(pt->name(), "min") != nullptr) {
            *ptMin = static_cast<T>(strtol(pt->value(), nullptr, 10));
        } else if (strstr(pt->name(), "max") != nullptr) {
            *ptMax = static_cast<T>(strtol(pt->value(), nullptr, 10));
        }
    }
}

// An unconverted text of at most nMax bytes, never cut inside a character; false, field unchanged, without it.
bool RawCut(const TXmlNode *ptParent, const char *pszName, char *pszField, size_t nMax)
{
    const TXmlNode *ptNode = ApiChild(ptParent, pszName);
    if (ptNode == nullptr) {
        return false;
    }
    const char *pszText = ptNode->value();
    // rapidxml keeps the length of a value beside its pointer, so strnlen stays within the value
    // even where no terminator follows it.
    const size_t nLen = ApiUtf8Cut(pszText, strnlen(pszText, ptNode->value_size()), nMax);
    memcpy(pszField, pszText, nLen);
    pszField[nLen] = '\0';
    return true;
}

// A converted text with the limits of its element.
template <class T>
void LimitedText(const TXmlNode *ptRoot, const char *pszName, char *pszField, size_t nFieldSize, T *ptMin, T *ptMax,
                 size_t nPreCut = SIZE_MAX)
{
    if (const TXmlNode *pt = ApiChild(ptRoot, pszName)) {
        ApiCopyTextCut(pt, pszField, nFieldSize, CHARCONV_FAIL_KEEP, nPreCut);
        LimitsByName(pt, ptMin, ptMax);
    }
}

// Takes the counts from the list's attributes and then the recipients themselves. The stored count
// is the number of entries read, not the announced one, and the limits come from the entries
// because the list has no limit attributes for names or mail addresses.
bool ReadRecvers(const TXmlNode *ptList, TNetSmtpCfgInfo *ptInfo)
{
    TNetSmtpCfgLimit &tLimit = ptInfo->tLimit;
    TNetSmtpCfg &tCfg = ptInfo->tCfg;
    s32 nAnnounced = 0;
    for (const TXmlAttr *pt = ptList->first_attribute(); pt != nullptr; pt = pt->next_attribute()) {
        // "maxnum" also contains "num", so it has to be tested first. In the other order
        // maxnum="16" would be taken for the number of recipients and the maximum would stay 0.
        if (strstr(pt->name(), "maxnum") != nullptr) {
            tLimit.nRecverMaxNum = static_cast<s32>(strtol(pt->value(), nullptr, 10));
        } else if (strstr(pt->name(), "num") != nullptr) {
            nAnnounced = static_cast<s32>(strtol(pt->value(), nullptr, 10));
        }
    }
    // Only the recipients that are there are counted, and never more than the record holds.
    u32 dwRead = 0;
    // Without a "num" attribute nAnnounced is still 0, so the reader is allowed no entries. The
    // upper bound keeps index i inside atRecver.
    ApiReadSiblings(ApiChild(ptList, "Recver"), nullptr, static_cast<u32>(Held(nAnnounced, NET_MAX_SMTP_RECVER_NUM)),
                    &dwRead, [&](const TXmlNode *ptRecver, u32 i) {
                        TNetSmtpRecver &t = tCfg.atRecver[i];
                        if (const TXmlNode *ptName = ApiChild(ptRecver, "Name")) {
                            ApiCopyTextCut(ptName, t.szName, sizeof(t.szName), CHARCONV_FAIL_KEEP, 63);
                            // A maximum of 0 means that no limits have been found yet, so the
                            // first recipient with a nonzero maximum settles them for the list.
                            // This works only because ParseXmlGetSmtpCfg clears the record before
                            // calling.
                            if (tLimit.nRecverNameMax == 0) {
                                LimitsByName(ptName, &tLimit.nRecverNameMin, &tLimit.nRecverNameMax);
                            }
                        }
                        // RawCut runs first in this test, so the address is stored for each
                        // recipient even after the limits are known.
                        if (RawCut(ptRecver, "Email", t.szEmail, 63) && tLimit.nRecverEmailMax == 0) {
                            LimitsByName(ApiChild(ptRecver, "Email"), &tLimit.nRecverEmailMin,
                                         &tLimit.nRecverEmailMax);
                        }
                        return true;
                    });
    // The count is written only after the reading is finished, so it matches the entries actually
    // filled.
    tCfg.nRecverNum = static_cast<s32>(dwRead);
    return true;
}

}  // namespace

// Pos and InfoSend are both optional, but one that is present must be complete. An answer with
// neither still gives 1 and changes nothing, so success alone does not prove that settings were
// read.
int ParseXmlGetGeoCfg(char *pszAnswer, TNetGeoCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    return ApiParse(pszAnswer, "GetGeoCfgResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptPos = ApiChild(ptRoot, "Pos");
        if (ptPos != nullptr && !ReadPos(ptPos, ptCfg)) {
            return false;
        }
        const TXmlNode *ptSend = ApiChild(ptRoot, "InfoSend");
        return ptSend == nullptr || ReadInfoSend(ptSend, ptCfg);
    });
}

int BuildXmlSetGeoCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetGeoCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    return ApiBuild(kOpSetGeoCfg, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptPos = r.Group(r.Root(), "Pos");
        r.Flag(ptPos, "Enable", ptCfg->bPosEnable);
        r.Word(ptPos, "PosType", kPosTypeWords, ptCfg->ePosType);
        r.Word(ptPos, "SpeedUnit", kSpeedUnitWords, ptCfg->eSpeedUnit);
        r.Flag(ptPos, "AGPSEnable", ptCfg->bAgpsEnable);
        // The same held number goes into the list's count and drives the loop, so the announced
        // number always equals the InfoSendInfo groups written.
        const s32 nNum = Held(ptCfg->nInfoSendNum, NET_MAX_GEO_INFOSEND_NUM);
        TXmlNode *ptList = r.List(r.Group(r.Root(), "InfoSend"), "InfoSendList", nNum);
        for (s32 i = 0; i < nNum; i++) {
            const TNetGeoInfoSend &t = ptCfg->atInfoSend[i];
            TXmlNode *ptInfo = r.Group(ptList, "InfoSendInfo");
            r.Word(ptInfo, "PlatType", kPlatTypeWords, t.ePlatType);
            r.Word(ptInfo, "SendType", kSendTypeWords, t.eSendType);
            r.Int(ptInfo, "IntervalTime", t.nIntervalTime);
            r.Int(ptInfo, "IntervalDistance", t.nIntervalDistance);
        }
        return true;
    });
}

int ParseXmlGetSmtpCfg(char *pszAnswer, TNetSmtpCfgInfo *ptInfo)
{
    if (ptInfo == nullptr) {
        return 0;
    }
    // Beyond removing old values, this gives the recipient limits the 0 that ReadRecvers takes as
    // not yet found.
    memset(ptInfo, 0, sizeof(*ptInfo));
    return ApiParse(pszAnswer, "GetSmtpCfgResp", [&](const TXmlNode *ptRoot) {
        TNetSmtpCfgLimit &tLimit = ptInfo->tLimit;
        TNetSmtpCfg &tCfg = ptInfo->tCfg;
        LimitedText(ptRoot, "Server", tCfg.szServer, sizeof(tCfg.szServer), &tLimit.nServerMin, &tLimit.nServerMax);
        // Value and limits both belong to Port, so its presence is tested once for the two.
        // LimitsByName reads the node's attributes directly and must not get a null node.
        if (const TXmlNode *pt = ApiChild(ptRoot, "Port")) {
            XmlGetU16(ptRoot, "Port", &tCfg.wPort);
            LimitsByName(pt, &tLimit.wPortMin, &tLimit.wPortMax);
        }
        LimitedText(ptRoot, "Username", tCfg.szUsername, sizeof(tCfg.szUsername), &tLimit.nUsernameMin,
                    &tLimit.nUsernameMax);
        // The password is kept as the recorder writes it: neither decoded nor converted.
        if (RawCut(ptRoot, "Password", tCfg.szPassword, sizeof(tCfg.szPassword) - 1)) {
            LimitsByName(ApiChild(ptRoot, "Password"), &tLimit.nPasswordMin, &tLimit.nPasswordMax);
        }
        LimitedText(ptRoot, "SenderName", tCfg.szSenderName, sizeof(tCfg.szSenderName), &tLimit.nSenderNameMin,
                    &tLimit.nSenderNameMax);
        LimitedText(ptRoot, "SenderEmail", tCfg.szSenderEmail, sizeof(tCfg.szSenderEmail), &tLimit.nSenderEmailMin,
                    &tLimit.nSenderEmailMax, 127);
        ApiGetFlag(ptRoot, "Ssl", &tCfg.bSsl);
        ApiGetFlag(ptRoot, "AttachPic", &tCfg.bAttachPic);
        const TXmlNode *ptList = ApiChild(ptRoot, "RecverList");
        return ptList == nullptr || ReadRecvers(ptList, ptInfo);
    });
}

// The operation is a parameter, so requests that share this account body can share the builder.
// bConvertServer selects whether the server name is converted or sent as it stands.
int BuildXmlSmtpCfg(const TApiOp &tOp, bool bConvertServer, const char *pszAuthInfo, char *pszBuf, int nBufLen,
                    const TNetSmtpCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    return ApiBuild(tOp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        if (bConvertServer) {
            r.Text(r.Root(), "Server", ptCfg->szServer, sizeof(ptCfg->szServer));
        } else {
            r.Raw(r.Root(), "Server", ptCfg->szServer, sizeof(ptCfg->szServer));
        }
        r.U32(r.Root(), "Port", ptCfg->wPort);
        r.Text(r.Root(), "Username", ptCfg->szUsername, sizeof(ptCfg->szUsername));
        // The length is bounded by the field, so a password that fills it without a terminator is
        // still measured correctly.
        const size_t nPwdLen = strnlen(ptCfg->szPassword, sizeof(ptCfg->szPassword));
        // An empty password leaves the element out instead of sending an empty one. The text is
        // encoded here while the parser stores the recorder's text undecoded, so szPassword must
        // be set to the plain password before a parsed record is sent back.
        if (nPwdLen > 0) {
            r.Base64(r.Root(), "Password", ptCfg->szPassword, nPwdLen);
        }
        r.Text(r.Root(), "SenderName", ptCfg->szSenderName, sizeof(ptCfg->szSenderName));
        r.Text(r.Root(), "SenderEmail", ptCfg->szSenderEmail, sizeof(ptCfg->szSenderEmail));
        r.Flag(r.Root(), "Ssl", ptCfg->bSsl);
        r.Flag(r.Root(), "AttachPic", ptCfg->bAttachPic);
        // Holding the count protects atRecver and keeps the number stated in the list equal to the
        // recipients written below.
        const s32 nNum = Held(ptCfg->nRecverNum, NET_MAX_SMTP_RECVER_NUM);
        TXmlNode *ptList = r.List(r.Root(), "RecverList", nNum);
        for (s32 i = 0; i < nNum; i++) {
            TXmlNode *ptRecver = r.Group(ptList, "Recver");
            r.Text(ptRecver, "Name", ptCfg->atRecver[i].szName, sizeof(ptCfg->atRecver[i].szName));
            // The address is sent unconverted, matching the way ReadRecvers takes it in, while the
            // name is converted in both directions.
            r.Raw(ptRecver, "Email", ptCfg->atRecver[i].szEmail, sizeof(ptCfg->atRecver[i].szEmail));
        }
        return true;
    });
}

// The task id is set to -1 before parsing, so a failed call cannot leave an older id behind. A
// return of 1 means only that the answer was usable; the id itself must still be checked.
int ParseXmlSmtpTestStart(char *pszAnswer, s32 *pnTaskId)
{
    if (pnTaskId == nullptr) {
        return 0;
    }
    *pnTaskId = -1;
    return ApiParse(pszAnswer, "SmtpTestStartResp", [&](const TXmlNode *ptRoot) {
        XmlGetInt(ptRoot, "TaskID", pnTaskId);
        return true;
    });
}

// Both outputs are set to running and -1 before parsing, so they also read that way after a
// failure. The caller must look at the return value before taking "running" as the recorder's
// word.
int ParseXmlSmtpTestResult(char *pszAnswer, u32 *peStatus, s32 *pnResult)
{
    if (peStatus == nullptr || pnResult == nullptr) {
        return 0;
    }
    *peStatus = SMTPTEST_RUNNING;
    *pnResult = -1;
    return ApiParse(pszAnswer, "SmtpTestResultResp", [&](const TXmlNode *ptRoot) {
        u32 dwStatus = 0;
        // A status that is missing or not in the table makes the whole answer unusable, because
        // the result cannot be interpreted without it.
        if (!ApiGetWord(ptRoot, "ProgStatus", kTestStatusWords, &dwStatus)) {
            return false;
        }
        // TestRet is read only once the task is done; while it is running the result stays -1,
        // even if the answer already carries a number.
        if (dwStatus == SMTPTEST_DONE) {
            *peStatus = SMTPTEST_DONE;
            XmlGetInt(ptRoot, "TestRet", pnResult);
        }
        return true;
    });
}

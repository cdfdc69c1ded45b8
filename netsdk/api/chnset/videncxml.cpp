// The video encoders of a channel's camera: what is in force and what each codec offers.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "api/chnset/chnsetxml.h"
#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"

// Builds the request for a channel's video encoder settings, reads the answer into a
// TNetChnVideoEncCfg and writes such a record back as a set request. Reading goes down the tree:
// the channel, its encoders with the values in force, then each encoder's capability entries with
// their resolutions, rate control modes and limits. The word tables serve both directions, from
// XML text to NET_ code and back. The parser clears the record before the readers run, because
// they leave fields alone where something optional is missing.
const TApiOp kOpGetChnVideoEnc = {"/nvrcgi/chnmange/GetDevCfgVidEnc", "GetDevCfgVidEncReq", MEMTYPE_40K, nullptr};
const TApiOp kOpSetChnVideoEnc = {"/nvrcgi/chnmange/SetDevCfgVidEnc", "SetDevCfgVidEncReq", MEMTYPE_4K, nullptr};

namespace {

// These words are more than values: the set request also uses them to name the child of "Profile".
// A codec added here needs its name in kProfileChildren too, or its profile is not read back.
const TApiWord kVidCodecTable[] = {{NET_VIDENC_H264, "H264"},   {NET_VIDENC_H265, "H265"}, {NET_VIDENC_MPEG4, "MPEG4"},
                                {NET_VIDENC_MJPEG, "MJPEG"}, {NET_VIDENC_SVAC, "SVAC"}};
const TApiWord kRcModeTable[] = {{NET_RCMODE_VBR, "VBR"}, {NET_RCMODE_CBR, "CBR"}};
const TApiWord kQualityTable[] = {{NET_IMGQUALITY_LOWEST, "lowest"}, {NET_IMGQUALITY_LOWER, "lower"},
                                  {NET_IMGQUALITY_LOW, "low"},       {NET_IMGQUALITY_MID, "mid"},
                                  {NET_IMGQUALITY_BETTER, "better"}, {NET_IMGQUALITY_BEST, "best"}};
// One table for all codecs, so a profile word is accepted under whichever codec child it stands;
// nothing checks that the pair makes sense.
const TApiWord kProfileTable[] = {{NET_PROFILE_BASELINE, "baseline"}, {NET_PROFILE_MAIN, "main"},
                                  {NET_PROFILE_HIGH, "high"},         {NET_PROFILE_SP, "sp"},
                                  {NET_PROFILE_ASP, "asp"},           {NET_PROFILE_LOW, "low"},
                                  {NET_PROFILE_MIDDLE, "middle"}};
const CApiWords kVidCodecWords(kVidCodecTable);
const CApiWords kRcModeWords(kRcModeTable);
const CApiWords kQualityWords(kQualityTable);
const CApiWords kProfileWords(kProfileTable);

// The order in which the answer's profile children are looked at: the last one present wins.
const char *const kProfileChildren[] = {"H264", "MJPEG", "H265", "SVAC", "MPEG4"};

// "W*H": the numbers before and after the first "*"; without one the height stays as it was.
void ReadRes(const char *pszText, u16 *pwWidth, u16 *pwHeight)
{
    *pwWidth = static_cast<u16>(atoi(pszText));
    // For "1920*1080" atoi stops at the star and gives 1920, and the height 1080 is read from the
    // character behind it.
    const char *pszStar = strchr(pszText, '*');
    if (pszStar != nullptr) {
        *pwHeight = static_cast<u16>(atoi(pszStar + 1));
    }
}

// Turns the "opt" attribute of a node into a mask of codes. With no node or no attribute,
// OfferMask is handed a null pointer.
u32 Offer(const CApiWords &tWords, const TXmlNode *ptNode)
{
    return tWords.OfferMask(ChnSetAttr(ptNode, "opt"));
}

// Reads the offered modes as a mask, then one atRcMode entry per "RcMode" child. A list without
// such a child, or a child without "ImgQuality", fails the whole capability entry.
bool ReadRcModes(const TXmlNode *ptList, TNetVideoEncCap *pt)
{
    pt->dwRcModeSup = Offer(kRcModeWords, ptList);
    const TXmlNode *ptFirst = ApiChild(ptList, "RcMode");
    if (ptFirst == nullptr) {
        return false;
    }
    u32 dwRead = 0;
    // The index goes straight into atRcMode, so the limit given here must not exceed the size of
    // that array.
    const bool bOk = ApiReadSiblings(ptFirst, "RcMode", NET_MAX_VIDENC_RCMODE_NUM, &dwRead,
                                     [&](const TXmlNode *ptMode, u32 i) {
                                         const TXmlNode *ptQuality = ApiChild(ptMode, "ImgQuality");
                                         if (ptQuality == nullptr) {
                                             return false;
                                         }
                                         kRcModeWords.Code(ChnSetAttr(ptMode, "type"), &pt->atRcMode[i].eRcMode);
                                         pt->atRcMode[i].dwImgQualitySup = Offer(kQualityWords, ptQuality);
                                         return true;
                                     });
    // The count is stored before the result is returned, so it is set on failure as well.
    pt->wRcModeNum = static_cast<u16>(dwRead);
    return bOk;
}

// Reads one codec's capabilities. "ResList", "MaxKeyRate", "BitRate" and "Profile" are required;
// "RcModeList", "ImgQuality", "SmartSup" and "SmoothSup" may be missing. A false return leaves the
// fields read up to then filled in.
bool ReadCap(const TXmlNode *ptCap, TNetVideoEncCap *pt)
{
    // Nothing is checked here, so a type word outside the table does not fail the entry.
    kVidCodecWords.Code(ChnSetAttr(ptCap, "type"), &pt->eEncType);
    const TXmlNode *ptResList = ApiChild(ptCap, "ResList");
    if (ptResList == nullptr) {
        return false;
    }
    u32 dwRead = 0;
    const bool bResOk = ApiReadSiblings(ApiChild(ptResList, "Res"), "Res", NET_MAX_VIDENC_RES_NUM, &dwRead,
                                        [&](const TXmlNode *ptRes, u32 i) {
                                            const TXmlNode *ptRate = ApiChild(ptRes, "FrameRate");
                                            const char *pszRes = ApiFirstAttr(ptRes);
                                            // A resolution without its frame rate range is
                                            // unusable and fails the list.
                                            if (ptRate == nullptr) {
                                                return false;
                                            }
                                            TNetVideoResFrameRate &tRate = pt->atResFrameRate[i];
                                            // atoi and strchr must not get a null pointer, hence
                                            // the substitute text when the attribute is missing.
                                            ReadRes(pszRes != nullptr ? pszRes : "", &tRate.wWidth, &tRate.wHeight);
                                            // The size is kept in both arrays under the same
                                            // index, so atRes[i] and atResFrameRate[i] describe
                                            // the same resolution.
                                            pt->atRes[i].wWidth = tRate.wWidth;
                                            pt->atRes[i].wHeight = tRate.wHeight;
                                            // ChnSetMinMax writes s32 and skips a missing limit.
                                            // The locals bridge to the u16 fields and make a
                                            // missing limit 0.
                                            s32 nMin = 0;
                                            s32 nMax = 0;
                                            ChnSetMinMax(ptRate, &nMin, &nMax);
                                            tRate.wMinFrameRate = static_cast<u16>(nMin);
                                            tRate.wMaxFrameRate = static_cast<u16>(nMax);
                                            return true;
                                        });
    pt->wResNum = static_cast<u16>(dwRead);
    if (!bResOk) {
        return false;
    }
    const TXmlNode *ptRcList = ApiChild(ptCap, "RcModeList");
    // Leaving the list out is fine, but one that is present must be readable.
    if (ptRcList != nullptr && !ReadRcModes(ptRcList, pt)) {
        return false;
    }
    const TXmlNode *ptQuality = ApiChild(ptCap, "ImgQuality");
    if (ptQuality != nullptr) {
        pt->dwImgQualitySup = Offer(kQualityWords, ptQuality);
    }
    const TXmlNode *ptKey = ApiChild(ptCap, "MaxKeyRate");
    const TXmlNode *ptBitRate = ApiChild(ptCap, "BitRate");
    if (ptKey == nullptr || ptBitRate == nullptr) {
        return false;
    }
    ChnSetMinMax(ptKey, &pt->nMinKeyRate, &pt->nMaxKeyRate);
    ChnSetMinMax(ptBitRate, &pt->nMinBitRate, &pt->nMaxBitRate);
    ApiGetFlag(ptCap, "SmartSup", &pt->bSmartSup);
    const TXmlNode *ptSmooth = ApiChild(ptCap, "SmoothSup");
    if (ptSmooth != nullptr) {
        const char *pszMin = ChnSetAttr(ptSmooth, "min");
        const char *pszMax = ChnSetAttr(ptSmooth, "max");
        // Once "SmoothSup" is present both limits are required; testing them first keeps the
        // smooth fields from being half written.
        if (pszMin == nullptr || pszMax == nullptr) {
            return false;
        }
        // Only the exact text "true" counts; "True" or "1" gives 0.
        pt->bSmoothSup = strcmp(ptSmooth->value(), "true") == 0 ? 1 : 0;
        pt->nSmoothMin = atoi(pszMin);
        pt->nSmoothMax = atoi(pszMax);
    }
    const TXmlNode *ptProfile = ApiChild(ptCap, "Profile");
    if (ptProfile == nullptr) {
        return false;
    }
    for (const char *pszCodec : kProfileChildren) {
        // The masks of the codec children are merged: "main" offered under H264 and "high" under
        // H265 set both bits, without a record of which codec offered which.
        pt->dwProfileSup |= Offer(kProfileWords, ApiChild(ptProfile, pszCodec));
    }
    return true;
}

// Reads one "VidEnc" element: first the values in force, then the capability entries. Used on a
// zeroed record, since the optional values are read without checking the result.
bool ReadEncoder(const TXmlNode *ptEnc, TNetVideoEncInfo *pt)
{
    const char *pszEncId = ChnSetAttr(ptEnc, "encid");
    pt->wEncId = static_cast<u16>(pszEncId != nullptr ? atoi(pszEncId) : 0);
    const TXmlNode *ptRes = ApiChild(ptEnc, "Res");
    const TXmlNode *ptProfile = ApiChild(ptEnc, "Profile");
    // The chain stops at the first missing or unknown item, so words before it may already be
    // stored when false is returned.
    if (!ApiGetWord(ptEnc, "EncType", kVidCodecWords, &pt->eEncType) ||
        !ApiGetWord(ptEnc, "RcMode", kRcModeWords, &pt->eRcMode) || ptRes == nullptr ||
        !ApiGetWord(ptEnc, "ImgQuality", kQualityWords, &pt->eImgQuality) || ptProfile == nullptr) {
        return false;
    }
    ReadRes(ptRes->value(), &pt->wWidth, &pt->wHeight);
    XmlGetInt(ptEnc, "FrameRate", &pt->nFrameRate);
    XmlGetInt(ptEnc, "BitRate", &pt->nBitRate);
    XmlGetInt(ptEnc, "MaxKeyRate", &pt->nMaxKeyRate);
    ApiGetFlag(ptEnc, "Smart", &pt->bSmart);
    XmlGetInt(ptEnc, "SmoothLevel", &pt->nSmoothLevel);
    for (const char *pszCodec : kProfileChildren) {
        // Each child writes to the same eProfile, whatever eEncType says. With "main" under H264
        // and "high" under H265 the result is high, as H265 comes later in the table.
        ApiGetWord(ptProfile, pszCodec, kProfileWords, &pt->eProfile);
    }
    const TXmlNode *ptCapList = ApiChild(ptEnc, "CapList");
    const TXmlNode *ptFirst = ApiChild(ptCapList, "Cap");
    // An encoder without any capability entry is refused, even though its current values were
    // read.
    if (ptFirst == nullptr) {
        return false;
    }
    pt->dwEncTypeSup = Offer(kVidCodecWords, ptCapList);
    u32 dwRead = 0;
    // As with the modes, the index addresses atEncCap directly and the limit keeps it inside.
    const bool bOk = ApiReadSiblings(ptFirst, nullptr, NET_MAX_VIDENC_CAP_NUM, &dwRead,
                                     [&](const TXmlNode *ptCap, u32 i) { return ReadCap(ptCap, &pt->atEncCap[i]); });
    pt->wCapNum = static_cast<u16>(dwRead);
    return bOk;
}

}  // namespace

// Adds the list with a single channel under the root and returns the "Chn" node, so that a set
// request can hang its encoders there; the get request needs nothing but the id.
TXmlNode *ChnSetChannel(CApiReq &r, s32 nChnId)
{
    TXmlNode *ptChn = r.Group(r.List(r.Root(), "ChnList", 1), "Chn");
    r.Attr(ptChn, "chnid", nChnId);
    return ptChn;
}

// Gives the "Chn" node, or null when "num" is missing or not above 0, even if a "Chn" element is
// there.
const TXmlNode *ChnSetAnswerChannel(const TXmlNode *ptRoot)
{
    const TXmlNode *ptList = ApiChild(ptRoot, "ChnList");
    const char *pszNum = ChnSetAttr(ptList, "num");
    if (pszNum == nullptr || atoi(pszNum) <= 0) {
        return nullptr;
    }
    return ApiChild(ptList, "Chn");
}

// A null node and a missing attribute both give null, so the result of ApiChild can be passed in
// unchecked.
const char *ChnSetAttr(const TXmlNode *ptNode, const char *pszName)
{
    const rapidxml::xml_attribute<char> *ptAttr = ptNode != nullptr ? ptNode->first_attribute(pszName) : nullptr;
    return ptAttr != nullptr ? ptAttr->value() : nullptr;
}

// Matches by part of the name, so "min" and "minRate" both serve. The first match for each limit
// wins, the order of the attributes does not matter, and a limit that is not found leaves its
// output unchanged.
void ChnSetMinMax(const TXmlNode *ptNode, s32 *pnMin, s32 *pnMax)
{
    bool bMin = false;
    bool bMax = false;
    for (const rapidxml::xml_attribute<char> *pt = ptNode != nullptr ? ptNode->first_attribute() : nullptr;
         pt != nullptr; pt = pt->next_attribute()) {
        // After the minimum is found, a further name with "min" falls through to the other branch
        // and counts only if it also contains "max".
        if (!bMin && strstr(pt->name(), "min") != nullptr) {
            *pnMin = atoi(pt->value());
            bMin = true;
        } else if (!bMax && strstr(pt->name(), "max") != nullptr) {
            *pnMax = atoi(pt->value());
            bMax = true;
        }
    }
}

int BuildXmlGetChnVideoEnc(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId)
{
    return ApiBuild(kOpGetChnVideoEnc, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        ChnSetChannel(r, nChnId);
        return true;
    });
}

int ParseXmlGetChnVideoEnc(char *pszAnswer, TNetChnVideoEncCfg *ptCfg)
{
    if (pszAnswer == nullptr || ptCfg == nullptr) {
        return 0;
    }
    // ReadCap ORs into dwProfileSup and ReadRes may skip the height; both need this zeroing to
    // give right results with a reused record.
    memset(ptCfg, 0, sizeof(*ptCfg));
    return ApiParse(pszAnswer, "GetDevCfgVidEncResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptChn = ChnSetAnswerChannel(ptRoot);
        if (ptChn == nullptr) {
            return false;
        }
        const char *pszChnId = ChnSetAttr(ptChn, "chnid");
        ptCfg->nChnId = pszChnId != nullptr ? atoi(pszChnId) : 0;
        const TXmlNode *ptFirst = ApiChild(ptChn, "VidEnc");
        if (ptFirst == nullptr) {
            return false;
        }
        u32 dwRead = 0;
        const bool bOk = ApiReadSiblings(ptFirst, nullptr, NET_MAX_VIDENC_NUM, &dwRead, [&](const TXmlNode *ptEnc, u32 i) {
            return ReadEncoder(ptEnc, &ptCfg->atVidEnc[i]);
        });
        // Set even when an encoder failed, so wEncNum alone does not show that the record is
        // complete; the return value does.
        ptCfg->wEncNum = static_cast<u16>(dwRead);
        return bOk;
    });
}

// Writes only the values in force; the capability fields of the record are not sent.
int BuildXmlSetChnVideoEnc(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetChnVideoEncCfg *ptCfg)
{
    // The loop below indexes atVidEnc up to wEncNum, so a larger count is refused before anything
    // is built; a count equal to the limit is allowed.
    if (ptCfg == nullptr || ptCfg->wEncNum > NET_MAX_VIDENC_NUM) {
        return 0;
    }
    return ApiBuild(kOpSetChnVideoEnc, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptChn = ChnSetChannel(r, ptCfg->nChnId);
        for (u32 i = 0; i < ptCfg->wEncNum; i++) {
            const TNetVideoEncInfo &t = ptCfg->atVidEnc[i];
            TXmlNode *ptEnc = r.Group(ptChn, "VidEnc");
            r.Attr(ptEnc, "encid", t.wEncId);
            r.Word(ptEnc, "EncType", kVidCodecWords, t.eEncType);
            r.Word(ptEnc, "RcMode", kRcModeWords, t.eRcMode);
            r.Int(ptEnc, "FrameRate", t.nFrameRate);
            // Two u16 values need at most "65535*65535", 11 characters and the terminator, so 16
            // bytes are enough.
            char achRes[16];
            snprintf(achRes, sizeof(achRes), "%d*%d", t.wWidth, t.wHeight);
            r.Raw(ptEnc, "Res", achRes);
            r.Int(ptEnc, "BitRate", t.nBitRate);
            r.Int(ptEnc, "MaxKeyRate", t.nMaxKeyRate);
            r.Flag(ptEnc, "Smart", t.bSmart);
            r.Int(ptEnc, "SmoothLevel", t.nSmoothLevel);
            r.Word(ptEnc, "ImgQuality", kQualityWords, t.eImgQuality);
            TXmlNode *ptProfile = r.Group(ptEnc, "Profile");
            // The profile goes into a child named after the codec, for example "H265" holding
            // "high". A codec code without a word leaves "Profile" with no child.
            const char *pszCodec = kVidCodecWords.Word(t.eEncType);
            if (pszCodec != nullptr) {
                r.Word(ptProfile, pszCodec, kProfileWords, t.eProfile);
            }
        }
        return true;
    });
}

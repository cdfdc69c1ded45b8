// The zero channel's encoding.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "api/frame/apianswer.h"
#include "api/output/outputxml.h"
#include "core/memory/memmgr.h"

namespace {

// Builds the request that sets the zero channel's encoding and reads the answer that reports it.
// In the answer an element carries two things: its first attribute lists what is offered, its text
// holds the value in force. ReadOffered splits these for the fields that use words, and
// ReadResOffers takes the list of resolutions apart. The request sends the values in force and
// none of the offers. The word tables serve both directions.
const TApiWord kZeroFps[] = {{NET_ZEROCHN_FPS_1, "1fps"},   {NET_ZEROCHN_FPS_5, "5fps"},   {NET_ZEROCHN_FPS_6, "6fps"},
                             {NET_ZEROCHN_FPS_8, "8fps"},   {NET_ZEROCHN_FPS_10, "10fps"}, {NET_ZEROCHN_FPS_15, "15fps"},
                             {NET_ZEROCHN_FPS_20, "20fps"}, {NET_ZEROCHN_FPS_25, "25fps"}, {NET_ZEROCHN_FPS_30, "30fps"}};
const TApiWord kZeroBitRate[] = {{NET_ZEROCHN_BITRATE_256K, "256K"},
                                 {NET_ZEROCHN_BITRATE_512K, "512K"},
                                 {NET_ZEROCHN_BITRATE_1M, "1M"},
                                 {NET_ZEROCHN_BITRATE_2M, "2M"},
                                 {NET_ZEROCHN_BITRATE_4M, "4M"}};
const TApiWord kZeroVidSrc[] = {
    {NET_ZEROCHN_VIDSRC_HDMI, "HDMI"}, {NET_ZEROCHN_VIDSRC_VGA, "VGA"}, {NET_ZEROCHN_VIDSRC_HDMI2, "HDMI2"}};
const TApiWord kZeroEnc[] = {{NET_ZEROCHN_ENC_H264, "H264"},
                             {NET_ZEROCHN_ENC_H265, "H265"},
                             {NET_ZEROCHN_ENC_MPEG4, "MPEG4"},
                             {NET_ZEROCHN_ENC_MJPEG, "MJPEG"},
                             {NET_ZEROCHN_ENC_SVAC, "SVAC"}};

// "W*H,W*H,...": pairs until one lacks its "*" (within the pair) or no "," follows.
void ReadResOffers(const char *pszOpt, TNetZeroChnEncParam *pt)
{
    // Null, from a missing attribute or after the last pair, ends the loop, and so does a full
    // atRes. Counting goes on from wResNum, which must therefore be 0 at the start; the parser's
    // memset sees to that.
    for (const char *p = pszOpt; p != nullptr && pt->wResNum < NET_ZEROCHN_MAX_RES_NUM;) {
        const char *pszComma = strchr(p, ',');
        const char *pszStar = strchr(p, '*');
        // strchr searches the whole rest of the text, so the star may belong to a later pair. In
        // "1280,704*576" it lies behind the comma, and reading stops without an entry.
        if (pszStar == nullptr || (pszComma != nullptr && pszStar > pszComma)) {
            return;
        }
        TNetZeroChnRes &tRes = pt->atRes[pt->wResNum++];
        // atoi stops at the first character that is no digit, so the text need not be cut:
        // "704*576,352*288" gives 704 and 576 here, then 352 and 288 on the next pass.
        tRes.wWidth = static_cast<u16>(atoi(p));
        tRes.wHeight = static_cast<u16>(atoi(pszStar + 1));
        // After a trailing comma p points at an empty text, which has no star and ends the
        // reading.
        p = pszComma != nullptr ? pszComma + 1 : nullptr;
    }
}

// The offer from the first attribute (substring search) and the value in force from the text (exact).
bool ReadOffered(const TXmlNode *ptRoot, const char *pszName, const CApiWords &tWords, u32 *pdwCap, u32 *pdwValue)
{
    // A missing element returns before either output is written, so both keep what they held.
    const TXmlNode *ptNode = ApiChild(ptRoot, pszName);
    if (ptNode == nullptr) {
        return false;
    }
    *pdwCap = tWords.OfferMask(ApiFirstAttr(ptNode));
    // The lookup's result is not tested: a word outside the table still counts as read, and only a
    // missing element gives false.
    tWords.Code(ptNode->value(), pdwValue);
    return true;
}

}  // namespace

const CApiWords kZeroFpsWords(kZeroFps);
const CApiWords kZeroBitRateWords(kZeroBitRate);
const CApiWords kZeroVidSrcWords(kZeroVidSrc);
const CApiWords kZeroEncWords(kZeroEnc);

const TApiOp kOpGetZeroChnEnc = {"/nvrcgi/system/GetSysZeroChnEncInfo", nullptr, MEMTYPE_1K, nullptr};
const TApiOp kOpSetZeroChnEnc = {"/nvrcgi/system/SetSysZeroChnEncInfo", "SetSysZeroChnEncInfoReq", MEMTYPE_1K,
                                 nullptr};

int BuildXmlSetZeroChnEnc(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetZeroChnEncParam *ptParam)
{
    if (ptParam == nullptr) {
        return 0;
    }
    // The offer masks and atRes are filled by the parser alone and are not sent back.
    return ApiBuild(kOpSetZeroChnEnc, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Flag(r.Root(), "Enable", ptParam->bEnable);
        char achRes[16];
        // The parser stores s16 values; the longest pair of those, "-32768*-32768", takes 13
        // characters and a terminator, so 16 bytes hold it.
        snprintf(achRes, sizeof(achRes), "%d*%d", ptParam->wEncWidth, ptParam->wEncHeight);
        r.Raw(r.Root(), "EncRes", achRes);
        r.Word(r.Root(), "FrameRate", kZeroFpsWords, ptParam->dwFrameRate);
        r.Word(r.Root(), "BitRate", kZeroBitRateWords, ptParam->dwBitRate);
        r.Word(r.Root(), "VidSrc", kZeroVidSrcWords, ptParam->dwVidSrc);
        r.Word(r.Root(), "EncType", kZeroEncWords, ptParam->dwEncType);
        return true;
    });
}

int ParseXmlGetZeroChnEnc(char *pszAnswer, TNetZeroChnEncParam *ptParam)
{
    if (ptParam == nullptr) {
        return 0;
    }
    // The zeroes matter beyond tidiness: wResNum is counted up from here, and an answer without
    // EncType leaves its two fields at 0.
    memset(ptParam, 0, sizeof(*ptParam));
    return ApiParse(pszAnswer, "GetSysZeroChnEncInfoResp", [&](const TXmlNode *ptRoot) {
        ApiGetFlag(ptRoot, "Enable", &ptParam->bEnable);
        const TXmlNode *ptRes = ApiChild(ptRoot, "EncRes");
        if (ptRes == nullptr) {
            return false;
        }
        // The offers are read before the text is tested, so a failed parse may leave them in the
        // record.
        ReadResOffers(ApiFirstAttr(ptRes), ptParam);
        const char *pszStar = strchr(ptRes->value(), '*');
        if (pszStar == nullptr) {
            return false;
        }
        // The text holds a single pair: "1280*720" gives 1280 up to the star and 720 after it.
        ptParam->wEncWidth = static_cast<s16>(atoi(ptRes->value()));
        ptParam->wEncHeight = static_cast<s16>(atoi(pszStar + 1));
        // These three elements are required, and the first one missing ends the parse with the
        // later fields still 0.
        if (!ReadOffered(ptRoot, "FrameRate", kZeroFpsWords, &ptParam->dwFrameRateCap, &ptParam->dwFrameRate) ||
            !ReadOffered(ptRoot, "BitRate", kZeroBitRateWords, &ptParam->dwBitRateCap, &ptParam->dwBitRate) ||
            !ReadOffered(ptRoot, "VidSrc", kZeroVidSrcWords, &ptParam->dwVidSrcCap, &ptParam->dwVidSrc)) {
            return false;
        }
        // EncType is optional: the result is dropped on purpose, so an answer without it still
        // succeeds.
        ReadOffered(ptRoot, "EncType", kZeroEncWords, &ptParam->dwEncTypeCap, &ptParam->dwEncType);
        return true;
    });
}

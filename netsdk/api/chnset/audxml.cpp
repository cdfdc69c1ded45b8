// The audio sources of a channel's camera with what each codec offers, and its audio decoder.
#include <stdlib.h>
#include <string.h>

#include "api/chnset/chnsetxml.h"
#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"

// Builds the requests that read and write a channel's audio encoders and decoder, and parses the
// answers to the two reads. A builder gives ApiBuild a lambda that fills the request; a parser
// clears the caller's record and gives ApiParse a lambda that walks down to the answer's channel.
// Encoder answers nest: a channel holds sources, read by ReadSource, and a source holds capability
// entries, read by ReadCap. The word tables serve both directions, so a keyword read from an
// answer is written back in the same spelling. Offers and volume ranges are read but not sent
// back.
const TApiOp kOpGetChnAudioEnc = {"/nvrcgi/chnmange/GetDevCfgAudEnc", "GetDevCfgAudEncReq", MEMTYPE_4K, nullptr};
const TApiOp kOpSetChnAudioEnc = {"/nvrcgi/chnmange/SetDevCfgAudEnc", "SetDevCfgAudEncReq", MEMTYPE_4K, nullptr};
const TApiOp kOpGetChnAudioDec = {"/nvrcgi/chnmange/GetDevCfgAudDec", "GetDevCfgAudDecReq", MEMTYPE_4K, nullptr};
const TApiOp kOpSetChnAudioDec = {"/nvrcgi/chnmange/SetDevCfgAudDec", "SetDevCfgAudDecReq", MEMTYPE_4K, nullptr};

namespace {

const TApiWord kInputTable[] = {{NET_AUDIN_LINEIN, "linein"}, {NET_AUDIN_MICIN, "micin"}};
const TApiWord kCodecTable[] = {
    {NET_AUDENC_G711, "G711"},  {NET_AUDENC_PCMA, "PCMA"},   {NET_AUDENC_PCMU, "PCMU"},  {NET_AUDENC_G7221C, "G7221C"},
    {NET_AUDENC_ADPCM, "ADPCM"}, {NET_AUDENC_G722, "G722"},  {NET_AUDENC_AACLC, "AACLC"}, {NET_AUDENC_G726, "G726"},
    {NET_AUDENC_OPUS, "OPUS"},  {NET_AUDENC_G728, "G728"},
};
// The codes double as mask bits: RateOffer clears and sets one of them inside a mask, so a new
// rate needs a bit of its own.
const TApiWord kRateTable[] = {{NET_SAMPLERATE_8K, "8k"},   {NET_SAMPLERATE_16K, "16k"}, {NET_SAMPLERATE_32K, "32k"},
                               {NET_SAMPLERATE_44K, "44k"}, {NET_SAMPLERATE_48K, "48k"}, {NET_SAMPLERATE_64K, "64k"}};
const CApiWords kInputWords(kInputTable);
const CApiWords kCodecWords(kCodecTable);
const CApiWords kRateWords(kRateTable);

// Sample rates offered: "8k" counts only where it is not the end of "48k".
u32 RateOffer(const char *pszOpt)
{
    // The 8k bit is dropped whatever OfferMask found and is earned again in the loop below; the
    // other rates are taken from OfferMask as they are.
    u32 dwMask = kRateWords.OfferMask(pszOpt) & ~static_cast<u32>(NET_SAMPLERATE_8K);
    for (const char *p = pszOpt != nullptr ? strstr(pszOpt, "8k") : nullptr; p != nullptr; p = strstr(p + 1, "8k")) {
        // At the start of the list there is no character before p, so that case is tested first.
        // In "48k,8k" the match at index 1 follows a '4' and is skipped, while the one at index 4
        // follows a comma and sets the bit; "48k" alone leaves it clear.
        if (p == pszOpt || p[-1] != '4') {
            dwMask |= NET_SAMPLERATE_8K;
        }
    }
    return dwMask;
}

u16 AttrU16(const TXmlNode *ptNode, const char *pszName)
{
    const char *psz = ChnSetAttr(ptNode, pszName);
    // A missing attribute reads as 0, so the caller cannot tell it from a written zero.
    return static_cast<u16>(psz != nullptr ? atoi(psz) : 0);
}

bool ReadCap(const TXmlNode *ptCap, TNetAudioEncCap *pt)
{
    const TXmlNode *ptRate = ApiChild(ptCap, "SampleRate");
    const TXmlNode *ptVol = ApiChild(ptCap, "EncVol");
    // Both elements are needed because the rates and the volume range are attributes on them;
    // without either one the entry is refused before anything is stored.
    if (ptRate == nullptr || ptVol == nullptr) {
        return false;
    }
    // The result is not checked, so a codec name outside the table does not refuse the entry.
    kCodecWords.Code(ChnSetAttr(ptCap, "type"), &pt->eEncType);
    pt->dwSampleRateSup = RateOffer(ChnSetAttr(ptRate, "opt"));
    pt->wEncVolMin = AttrU16(ptVol, "min");
    pt->wEncVolMax = AttrU16(ptVol, "max");
    const char *pszAec = ChnSetAttr(ApiChild(ptCap, "AecEnable"), "support");
    // Support must be stated: a missing attribute, or any text other than exactly "true", gives 0.
    // The decoder's mixing flag takes the opposite default.
    pt->bAecSup = pszAec != nullptr && strcmp(pszAec, "true") == 0 ? 1 : 0;
    return true;
}

bool ReadSource(const TXmlNode *ptSrc, TNetAudioSrcInfo *pt)
{
    pt->wSrcId = AttrU16(ptSrc, "srcid");
    // These three settings must be present as known words or the source is refused, whereas the
    // volume and echo flag below are read without checking the result.
    if (!ApiGetWord(ptSrc, "AudInType", kInputWords, &pt->eAudInType) ||
        !ApiGetWord(ptSrc, "EncType", kCodecWords, &pt->eEncType) ||
        !ApiGetWord(ptSrc, "SampleRate", kRateWords, &pt->eSampleRate)) {
        return false;
    }
    XmlGetU16(ptSrc, "EncVol", &pt->wEncVol);
    ApiGetFlag(ptSrc, "AecEnable", &pt->bAecEnable);
    const TXmlNode *ptCapList = ApiChild(ptSrc, "CapList");
    const TXmlNode *ptFirst = ApiChild(ptCapList, "Cap");
    // At least one "Cap" entry is required; a source with an empty list is refused.
    if (ptFirst == nullptr) {
        return false;
    }
    pt->dwEncTypeSup = kCodecWords.OfferMask(ChnSetAttr(ptCapList, "opt"));
    u32 dwRead = 0;
    const bool bOk = ApiReadSiblings(ptFirst, nullptr, NET_MAX_AUDENC_CAP_NUM, &dwRead,
                                     [&](const TXmlNode *ptCap, u32 i) { return ReadCap(ptCap, &pt->atAudCap[i]); });
    // The count is stored before the outcome is returned, so it is also set when reading the
    // entries failed.
    pt->wCapNum = static_cast<u16>(dwRead);
    return bOk;
}

s32 ChannelId(const TXmlNode *ptChn)
{
    const char *psz = ChnSetAttr(ptChn, "chnid");
    // Channel 0 stands for a missing number; the exported calls take channels from 1 up, so it
    // cannot pass for a usable one.
    return psz != nullptr ? atoi(psz) : 0;
}

}  // namespace

int BuildXmlGetChnAudioEnc(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId)
{
    return ApiBuild(kOpGetChnAudioEnc, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        ChnSetChannel(r, nChnId);
        return true;
    });
}

int ParseXmlGetChnAudioEnc(char *pszAnswer, TNetChnAudioEncCfg *ptCfg)
{
    if (pszAnswer == nullptr || ptCfg == nullptr) {
        return 0;
    }
    // This also wipes nChnId, so a caller that keeps the channel in the record must copy it out
    // before parsing.
    memset(ptCfg, 0, sizeof(*ptCfg));
    return ApiParse(pszAnswer, "GetDevCfgAudEncResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptChn = ChnSetAnswerChannel(ptRoot);
        const TXmlNode *ptInput = ApiChild(ptChn, "AudInType");
        if (ptInput == nullptr) {
            return false;
        }
        ptCfg->nChnId = ChannelId(ptChn);
        // An unknown input word is tolerated here, at channel level, while the same element inside
        // a source must be a known word.
        kInputWords.Code(ptInput->value(), &ptCfg->eAudInType);
        ptCfg->dwAudInTypeSup = kInputWords.OfferMask(ChnSetAttr(ptInput, "opt"));
        const TXmlNode *ptFirst = ApiChild(ptChn, "AudSrc");
        if (ptFirst == nullptr) {
            return false;
        }
        u32 dwRead = 0;
        const bool bOk = ApiReadSiblings(ptFirst, nullptr, NET_MAX_AUDSRC_NUM, &dwRead, [&](const TXmlNode *ptSrc, u32 i) {
            return ReadSource(ptSrc, &ptCfg->atAudSrc[i]);
        });
        ptCfg->wSrcNum = static_cast<u16>(dwRead);
        return bOk;
    });
}

int BuildXmlSetChnAudioEnc(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetChnAudioEncCfg *ptCfg)
{
    // wSrcNum bounds the loop over atAudSrc below, so a count beyond the array must be turned away
    // before building starts.
    if (ptCfg == nullptr || ptCfg->wSrcNum > NET_MAX_AUDSRC_NUM) {
        return 0;
    }
    return ApiBuild(kOpSetChnAudioEnc, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptChn = ChnSetChannel(r, ptCfg->nChnId);
        // Every value other than NET_AUDIN_LINEIN goes out as "micin", including the 0 of a
        // cleared record if that is not the line-in code; the sources below go through the word
        // table instead.
        r.Raw(ptChn, "AudInType", ptCfg->eAudInType == NET_AUDIN_LINEIN ? "linein" : "micin");
        for (u32 i = 0; i < ptCfg->wSrcNum; i++) {
            const TNetAudioSrcInfo &t = ptCfg->atAudSrc[i];
            TXmlNode *ptSrc = r.Group(ptChn, "AudSrc");
            r.Attr(ptSrc, "srcid", t.wSrcId);
            r.Word(ptSrc, "AudInType", kInputWords, t.eAudInType);
            r.Word(ptSrc, "EncType", kCodecWords, t.eEncType);
            r.U32(ptSrc, "EncVol", t.wEncVol);
            r.Word(ptSrc, "SampleRate", kRateWords, t.eSampleRate);
            r.Flag(ptSrc, "AecEnable", t.bAecEnable);
        }
        return true;
    });
}

int BuildXmlGetChnAudioDec(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId)
{
    return ApiBuild(kOpGetChnAudioDec, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        ChnSetChannel(r, nChnId);
        return true;
    });
}

int ParseXmlGetChnAudioDec(char *pszAnswer, TNetChnAudioDecCfg *ptCfg)
{
    if (pszAnswer == nullptr || ptCfg == nullptr) {
        return 0;
    }
    memset(ptCfg, 0, sizeof(*ptCfg));
    return ApiParse(pszAnswer, "GetDevCfgAudDecResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptChn = ChnSetAnswerChannel(ptRoot);
        const TXmlNode *ptMix = ApiChild(ptChn, "AudMixRec");
        const TXmlNode *ptVol = ApiChild(ptChn, "AudDecVol");
        // Both elements are dereferenced further down, so this test has to come before their
        // values are read.
        if (ptMix == nullptr || ptVol == nullptr) {
            return false;
        }
        ptCfg->nChnId = ChannelId(ptChn);
        const char *pszSup = ChnSetAttr(ptMix, "support");
        // Mixing counts as supported unless the attribute contains "false"; an answer without the
        // attribute gives 1.
        ptCfg->bAudMixRecSup = pszSup != nullptr && strstr(pszSup, "false") != nullptr ? 0 : 1;
        ptCfg->bAudMixRec = strcmp(ptMix->value(), "true") == 0 ? 1 : 0;
        ptCfg->wAudDecVol = static_cast<u16>(atoi(ptVol->value()));
        ptCfg->wAudDecVolMin = AttrU16(ptVol, "min");
        ptCfg->wAudDecVolMax = AttrU16(ptVol, "max");
        return true;
    });
}

int BuildXmlSetChnAudioDec(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetChnAudioDecCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return 0;
    }
    return ApiBuild(kOpSetChnAudioDec, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptChn = ChnSetChannel(r, ptCfg->nChnId);
        r.Flag(ptChn, "AudMixRec", ptCfg->bAudMixRec);
        // The volume is sent as given, without comparing it with the wAudDecVolMin and
        // wAudDecVolMax that the parser stored.
        r.U32(ptChn, "AudDecVol", ptCfg->wAudDecVol);
        return true;
    });
}

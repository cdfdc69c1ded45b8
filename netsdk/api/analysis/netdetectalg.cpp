// The exported per-channel detection algorithm calls.
#include "api/analysis/anaread.h"
#include "api/analysis/detectalgxml.h"
#include "api/frame/apicall.h"
#include "netsdkdetectalg.h"
#include "netsdkerrno.h"

// These calls read and write detection algorithm settings per channel, along with the channel
// lists and the default parameters. Setters build XML from a by-value copy of the caller's record;
// getters test the output pointer in Check before a parser fills it. No state is shared between
// the calls. The asserted size is 3 * 23679 = 71037 bytes, and 580 and 22729 are also the sizes
// netdetectlink.cpp asserts for its schedule and linkage records. An odd size is possible only
// with alignment 1, so padding must not creep in.
static_assert(sizeof(TNetChnDetectAlgDefParam) == 3 * (370 + 580 + 22729), "the default record is part of the ABI");

int NET_GetIntellChnList(uint32_t dwHandle, int32_t nChnIdStart, int32_t nMaxNum, TNetIntellChnList *ptIntellChnList)
{
    // GrowBuffer must come before Get, which runs the request and returns the result. The start
    // channel and the maximum count go into the request unchanged.
    return CApiCall("NET_GetIntellChnList", dwHandle)
        .Check(ptIntellChnList != nullptr)
        .GrowBuffer()
        .Get(
            kOpGetIntellChnList,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetIntellChnList(pszAuth, pszBuf, nLen, nChnIdStart, nMaxNum);
            },
            [&](char *pszAnswer) { return ParseXmlGetIntellChnList(pszAnswer, ptIntellChnList); });
}

int NET_SetIntellChnList(uint32_t dwHandle, TNetIntellChnList tIntellChnList)
{
    return CApiCall("NET_SetIntellChnList", dwHandle)
        .GrowBuffer()
        .Set(kOpSetIntellChnList, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetIntellChnList(pszAuth, pszBuf, nLen, tIntellChnList);
        });
}

int NET_GetAipDetectChnAlgList(uint32_t dwHandle, TNetAipDetectChnAlgList *ptList)
{
    return CApiCall("NET_GetAipDetectChnAlgList", dwHandle)
        .Check(ptList != nullptr)
        .Get(kOpGetDetectChnAlgList, [&](char *pszAnswer) { return ParseXmlGetDetectChnAlgList(pszAnswer, ptList); });
}

int NET_DelChnDetectAlgCfg(uint32_t dwHandle, int32_t nChnId, ENetDetectAlgType eAlgType)
{
    // The builder takes the algorithm type as a u32, so the enum is converted once here and the
    // lambda captures the number.
    const u32 dwAlgType = AnaEnumBits(eAlgType);
    return CApiCall("NET_DelChnDetectAlgCfg", dwHandle)
        .Set(kOpDelChnDetectAlgCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
            // The get call below uses this builder too; only the operation passed in tells a
            // delete from a read.
            return BuildXmlChnDetectAlg(kOpDelChnDetectAlgCfg, pszAuth, pszBuf, nLen, nChnId, dwAlgType);
        });
}

int NET_GetChnDetectAlgParam(uint32_t dwHandle, int32_t nChnId, ENetDetectAlgType eAlgType,
                             TNetChnDetectAlgParam *ptParam)
{
    const u32 dwAlgType = AnaEnumBits(eAlgType);
    // The hook and the parser use ptParam without a test of their own, so Check has to stay ahead
    // of them. The parser is given only tParam and cannot set nChnId; asking for channel 3 leaves
    // 3 there through the hook.
    return CApiCall("NET_GetChnDetectAlgParam", dwHandle)
        .LogLevel(4)
        .Logged()
        .Check(ptParam != nullptr)
        // The channel is the caller's once the request went out, whatever the answer made of the rest.
        .AroundPost(nullptr, [&](const TNetHandleInfo &, s32) { ptParam->nChnId = nChnId; })
        .Get(
            kOpGetChnDetectAlgParam,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlChnDetectAlg(kOpGetChnDetectAlgParam, pszAuth, pszBuf, nLen, nChnId, dwAlgType);
            },
            [&](char *pszAnswer) { return ParseXmlGetChnDetectAlgParam(pszAnswer, &ptParam->tParam); });
}

int NET_SetChnDetectAlgParam(uint32_t dwHandle, TNetChnDetectAlgParam tParam)
{
    // No separate channel argument exists here, so the builder can take the channel only from
    // tParam itself.
    return CApiCall("NET_SetChnDetectAlgParam", dwHandle)
        .Set(kOpSetChnDetectAlgParam, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetChnDetectAlgParam(pszAuth, pszBuf, nLen, tParam);
        });
}

int NET_GetChnDetectAlgDefParam(uint32_t dwHandle, TNetChnDetectAlgDefParam *ptDefParam)
{
    return CApiCall("NET_GetChnDetectAlgDefParam", dwHandle)
        .LogLevel(4)
        .Logged()
        .Check(ptDefParam != nullptr)
        .Get(kOpGetChnDetectAlgDefParam,
             [&](char *pszAnswer) { return ParseXmlGetChnDetectAlgDefParam(pszAnswer, ptDefParam); });
}

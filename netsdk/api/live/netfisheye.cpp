// The exported fisheye calls: recorder only, no log lines.
#include "api/frame/apicall.h"
#include "api/live/fisheyexml.h"
#include "netsdkfisheye.h"

// Reads and writes two fisheye settings, the mode and the PTZ rectangles, each through one
// CApiCall chain. A builder writes the request into the chain's buffer, and for the reads a parser
// then fills the caller's record from the answer.
int NET_GetFishEyeModeCfg(uint32_t dwHandle, TNetFishEyeModeCfg *ptCfg)
{
    return CApiCall("NET_GetFishEyeModeCfg", dwHandle)
        .Get(
            kOpGetFishEyeModeCfg,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                // The same record serves both ways: the builder takes ptCfg for the request before
                // the parser writes the answer into it.
                return BuildXmlGetFishEyeModeCfg(pszAuth, pszBuf, nLen, ptCfg);
            },
            [&](char *pszAnswer) { return ParseXmlGetFishEyeModeCfg(pszAnswer, ptCfg); });
}

int NET_SetFishEyeModeCfg(uint32_t dwHandle, TNetFishEyeModeCfg tCfg)
{
    return CApiCall("NET_SetFishEyeModeCfg", dwHandle)
        .Set(kOpSetFishEyeModeCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetFishEyeModeCfg(pszAuth, pszBuf, nLen, &tCfg);
        });
}

int NET_GetFishEyePtzRectCfg(uint32_t dwHandle, TNetFishEyePtzRectCfg *ptCfg)
{
    return CApiCall("NET_GetFishEyePtzRectCfg", dwHandle)
        .Get(
            kOpGetFishEyePtzRectCfg,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetFishEyePtzRectCfg(pszAuth, pszBuf, nLen, ptCfg);
            },
            [&](char *pszAnswer) { return ParseXmlGetFishEyePtzRectCfg(pszAnswer, ptCfg); });
}

int NET_SetFishEyePtzRectCfg(uint32_t dwHandle, TNetFishEyePtzRectCfg tCfg)
{
    // The count is tested before the request is built; zero rectangles pass, and a count above the
    // maximum is refused.
    return CApiCall("NET_SetFishEyePtzRectCfg", dwHandle)
        .Check(tCfg.nRectNum <= NET_MAX_FISHEYE_PTZ_RECT_NUM)
        .Set(kOpSetFishEyePtzRectCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetFishEyePtzRectCfg(pszAuth, pszBuf, nLen, &tCfg);
        });
}

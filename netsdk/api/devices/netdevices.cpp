// The exported device calls: search tasks, offered protocols, adding,
// removing and re-addressing devices, a channel's device configuration.
#include <string.h>

#include "api/devices/devxml.h"
#include "api/frame/apicall.h"
#include "netsdkdevice.h"
#include "netsdkerrno.h"

// Carries each device call to the recorder through a CApiCall, pairing an operation with lambdas
// that build the request XML and parse the answer. Get is used where an answer has to be parsed
// into the caller's record, Set where nothing is read back. The lambdas capture by reference, so
// arguments and local buffers must stay alive and unwiped until the chain returns. A search runs
// in order: creating the task yields an id, the id fetches the found devices, and the same id
// destroys the task.
int NET_GetProtoList(uint32_t dwHandle, TNetProtoList *ptProtoList)
{
    return CApiCall("NET_GetProtoList", dwHandle).Check(ptProtoList != nullptr).Get(kOpGetProtoList, [&](char *pszAnswer) {
        return ParseXmlGetProtoList(pszAnswer, ptProtoList);
    });
}

// The parameter record is a by-value copy, and the build lambda passes its address on, so the
// caller's record is not touched.
int NET_CreateSearchDevTaskEx(uint32_t dwHandle, TNetSearchDevParam tParam, TNetSearchDevTask *ptTask)
{
    return CApiCall("NET_CreateSearchDevTaskEx", dwHandle)
        .Check(ptTask != nullptr)
        .Get(
            kOpCreateSearchDevTask,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlCreateSearchDevTask(pszAuth, pszBuf, nLen, &tParam);
            },
            [&](char *pszAnswer) { return ParseXmlCreateSearchDevTask(pszAnswer, ptTask); });
}

int NET_CreateSearchDevTask(uint32_t dwHandle, uint32_t dwProtoMask, TNetSearchDevTask *ptTask)
{
    TNetSearchDevParam tParam;
    // Clears the fields this shorter form does not offer, so the address filter goes out disabled
    // with a zero range instead of stack garbage.
    memset(&tParam, 0, sizeof(tParam));
    tParam.dwProtoMask = dwProtoMask;
    return NET_CreateSearchDevTaskEx(dwHandle, tParam, ptTask);
}

int NET_GetSearchedDevList(uint32_t dwHandle, uint32_t dwTaskId, TNetSearchedDevList *ptDevList)
{
    char achPath[96];
    TApiOp tOp;
    // The operation keeps a pointer to achPath, because the task id is part of the path. The
    // buffer must therefore outlive the whole call below.
    DevSearchListOp(dwTaskId, achPath, sizeof(achPath), &tOp);
    return CApiCall("NET_GetSearchedDevList", dwHandle)
        .Check(ptDevList != nullptr)
        .Get(
            tOp,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetSearchedDevList(pszAuth, pszBuf, nLen, dwTaskId);
            },
            [&](char *pszAnswer) { return ParseXmlGetSearchedDevList(pszAnswer, ptDevList); });
}

// The task id travels in the path alone, so Set gets no build lambda.
int NET_DestroySearchDevTask(uint32_t dwHandle, uint32_t dwTaskId)
{
    char achPath[96];
    TApiOp tOp;
    DevSearchDestroyOp(dwTaskId, achPath, sizeof(achPath), &tOp);
    return CApiCall("NET_DestroySearchDevTask", dwHandle).Set(tOp);
}

int NET_AddDev(uint32_t dwHandle, TNetAddDevList tDevList, TNetChnDevCfg *ptChnCfg)
{
    CApiCall tCall("NET_AddDev", dwHandle);
    // One build lambda serves both branches, so the request is the same whether or not the caller
    // wants the channel configuration back.
    auto fnBuild = [&](const char *pszAuth, char *pszBuf, int nLen) {
        return BuildXmlAddDev(pszAuth, pszBuf, nLen, &tDevList);
    };
    const int nRet = ptChnCfg == nullptr ? tCall.Set(kOpAddDev, fnBuild) : tCall.Get(kOpAddDev, fnBuild, [&](char *psz) {
        return ParseXmlAddDev(psz, ptChnCfg);
    });
    // Wipes the local copy of the device list only after the call, since the build lambda reads it
    // during the call. The result is held in nRet so that the wipe runs on either branch.
    explicit_bzero(&tDevList, sizeof(tDevList));
    return nRet;
}

// Shares kOpAddDev and the answer parser with NET_AddDev; only the request body differs, built
// from the caller's configuration text.
int NET_AddGB28181Dev(uint32_t dwHandle, const char *pszDevCfg, TNetChnDevCfg *ptChnCfg)
{
    CApiCall tCall("NET_AddGB28181Dev", dwHandle);
    auto fnBuild = [&](const char *pszAuth, char *pszBuf, int nLen) {
        return BuildXmlAddGB28181Dev(pszAuth, pszBuf, nLen, pszDevCfg);
    };
    if (ptChnCfg == nullptr) {
        return tCall.Set(kOpAddDev, fnBuild);
    }
    return tCall.Get(kOpAddDev, fnBuild, [&](char *psz) { return ParseXmlAddDev(psz, ptChnCfg); });
}

int NET_DelDev(uint32_t dwHandle, int nChnId)
{
    return CApiCall("NET_DelDev", dwHandle)
        .Logged(", nChnId=%d", nChnId)
        .Set(kOpDelDev, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlDelDev(pszAuth, pszBuf, nLen, nChnId);
        });
}

int NET_DelDevEx(uint32_t dwHandle, TNetDelDevList tDelList)
{
    return CApiCall("NET_DelDevEx", dwHandle)
        .Logged(", delnum=%u", tDelList.wChnNum)
        .Set(kOpDelDevEx, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlDelDevEx(pszAuth, pszBuf, nLen, &tDelList);
        });
}

int NET_GetChnCfg(uint32_t dwHandle, TNetChnDevCfg *ptChnCfg)
{
    // ptChnCfg is both input and output. Copying the channel id first lets the build lambda work
    // without the pointer, and a null pointer yields 0, which the check for ids from 1 then
    // refuses.
    const s32 nChnId = ptChnCfg != nullptr ? ptChnCfg->nChnId : 0;
    return CApiCall("NET_GetChnCfg", dwHandle)
        .Check(ptChnCfg != nullptr && nChnId >= 1)
        .Get(
            kOpGetChnCfg,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetChnCfg(pszAuth, pszBuf, nLen, nChnId);
            },
            [&](char *pszAnswer) { return ParseXmlGetChnCfg(pszAnswer, ptChnCfg); });
}

int NET_SetChnCfg(uint32_t dwHandle, int nChnId, const char *pszDevCfg)
{
    return CApiCall("NET_SetChnCfg", dwHandle)
        .Check(nChnId >= 1 && pszDevCfg != nullptr && pszDevCfg[0] != '\0')
        .Set(kOpSetChnCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetChnCfg(pszAuth, pszDevCfg, pszBuf, nLen, nChnId);
        });
}

int NET_ModifyDevIp(uint32_t dwHandle, TNetModifyDevIpParam tParam)
{
    // Either form of the address is enough, binary or text. strnlen stops at the array's end, so
    // text that fills szIpAddr without a terminator is still measured within bounds.
    const bool bAddrGiven = tParam.dwIpAddr != 0 || strnlen(tParam.szIpAddr, sizeof(tParam.szIpAddr)) > 0;
    const int nRet = CApiCall("NET_ModifyDevIp", dwHandle)
                         .Check(bAddrGiven)
                         .Set(kOpModifyDevIp, [&](const char *pszAuth, char *pszBuf, int nLen) {
                             return BuildXmlModifyDevIp(pszAuth, pszBuf, nLen, &tParam);
                         });
    // Has to follow the call, because the build lambda reads the password from this copy.
    explicit_bzero(tParam.szPassword, sizeof(tParam.szPassword));
    return nRet;
}

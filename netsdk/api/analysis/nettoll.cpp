// The exported toll, mobile illegal-parking and real-time network status calls; all log begin and end at level 2.
#include "api/analysis/tollxml.h"
#include "api/frame/apicall.h"
#include "netsdktoll.h"

// These calls read and write the toll and mobile illegal-parking settings and read the network
// status, each in a single request. Getters test the output pointer in Check and parse the answer
// into it; setters build XML from their by-value copy. None of them calls LogLevel, so a changed
// default in CApiCall would change their logging.
int NET_GetNetRealTimeStatus(uint32_t dwHandle, TNetNetRealTimeStatus *ptStatus)
{
    return CApiCall("NET_GetNetRealTimeStatus", dwHandle)
        .Logged()
        .Check(ptStatus != nullptr)
        .Get(kOpGetNetRealTimeStatus, [&](char *pszAnswer) { return ParseXmlGetNetRealTimeStatus(pszAnswer, ptStatus); });
}

int NET_GetTollCfg(uint32_t dwHandle, TNetTollCfg *ptCfg)
{
    return CApiCall("NET_GetTollCfg", dwHandle).Logged().Check(ptCfg != nullptr).Get(kOpGetTollCfg, [&](char *pszAnswer) {
        return ParseXmlGetTollCfg(pszAnswer, ptCfg);
    });
}

int NET_SetTollCfg(uint32_t dwHandle, TNetTollCfg tCfg)
{
    return CApiCall("NET_SetTollCfg", dwHandle).Logged().Set(kOpSetTollCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
        return BuildXmlSetTollCfg(pszAuth, pszBuf, nLen, &tCfg);
    });
}

int NET_GetMobIllegalParkCfg(uint32_t dwHandle, TNetMobIllegalParkCfg *ptCfg)
{
    // ptCfg is input as well as output: the caller must set nNvrChnId first, and with 5 there the
    // request asks for channel 5. The read sits inside the builder lambda, so it happens after
    // Check has tested the pointer.
    return CApiCall("NET_GetMobIllegalParkCfg", dwHandle)
        .Logged()
        .Check(ptCfg != nullptr)
        .Get(
            kOpGetMobIllegalParkCfg,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetMobIllegalParkCfg(pszAuth, pszBuf, nLen, ptCfg->nNvrChnId);
            },
            [&](char *pszAnswer) { return ParseXmlGetMobIllegalParkCfg(pszAnswer, ptCfg); });
}

int NET_SetMobIllegalParkCfg(uint32_t dwHandle, TNetMobIllegalParkCfg tCfg)
{
    return CApiCall("NET_SetMobIllegalParkCfg", dwHandle)
        .Logged()
        .Set(kOpSetMobIllegalParkCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetMobIllegalParkCfg(pszAuth, pszBuf, nLen, &tCfg);
        });
}

int NET_SetMobIllegalParkUploadFile(uint32_t dwHandle, TNetIllegalParkUpdFile tFile)
{
    // No file is opened here; the request carries only what the builder takes from the tFile
    // record.
    return CApiCall("NET_SetMobIllegalParkUploadFile", dwHandle)
        .Logged()
        .Set(kOpIllegalParkChooseUpdFile, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlIllegalParkChooseUpdFile(pszAuth, pszBuf, nLen, &tFile);
        });
}

// The exported Bluetooth calls.
#include "api/frame/apicall.h"
#include "api/network/netxml.h"
#include "netsdknetwork.h"

// Each call logs "[NAME][L:line] start" and "[NAME][L:line] nRet=%d"; an answer that does not parse ends
// without the result line.
#define BT_CALL(name, handle) CApiCall(name, handle).LoggedAtLine(__LINE__).NoEndOnParseFailure()

int NET_GetBlueToothCfg(uint32_t dwHandle, TNetBlueToothCfg *ptCfg)
{
    // BT_CALL expands __LINE__ here, so the line number in the log is that of this statement and
    // moves whenever code above it is added or removed.
    return BT_CALL("NET_GetBlueToothCfg", dwHandle).Check(ptCfg != nullptr).Get(kOpGetBlueToothCfg, [&](char *pszAnswer) {
        return ParseXmlGetBlueToothCfg(pszAnswer, ptCfg);
    });
}

int NET_SetBlueToothCfg(uint32_t dwHandle, TNetBlueToothCfg tCfg)
{
    return BT_CALL("NET_SetBlueToothCfg", dwHandle).Set(kOpSetBlueToothCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
        return BuildXmlSetBlueToothCfg(pszAuth, pszBuf, nLen, &tCfg);
    });
}

int NET_GetBlueToothPairedList(uint32_t dwHandle, TNetBlueToothPairedList *ptList)
{
    return BT_CALL("NET_GetBlueToothPairedList", dwHandle).Check(ptList != nullptr).Get(kOpGetBlueToothPairedList, [&](char *pszAnswer) {
        return ParseXmlGetBlueToothPairedList(pszAnswer, ptList);
    });
}

int NET_ScanBlueToothDev(uint32_t dwHandle)
{
    // Sets off the scan with a request that has no builder of its own. No devices come back from
    // this call; they are fetched with NET_GetScanBlueToothDev.
    return BT_CALL("NET_ScanBlueToothDev", dwHandle).Set(kOpBlueToothScanDev);
}

int NET_GetScanBlueToothDev(uint32_t dwHandle, TNetBlueToothScanList *ptList)
{
    return BT_CALL("NET_GetScanBlueToothDev", dwHandle).Check(ptList != nullptr).Get(kOpGetBlueToothScanList, [&](char *pszAnswer) {
        return ParseXmlGetBlueToothScanList(pszAnswer, ptList);
    });
}

namespace {

// Shared end of the calls that name a device by its index. tCall refers to a temporary in the
// caller's return statement, which lives until that statement ends, so the reference must not be
// kept.
s32 IndexCall(CApiCall &tCall, const TApiOp &tOp, s32 nIndex)
{
    return tCall.Set(tOp, [&](const char *pszAuth, char *pszBuf, int nLen) {
        // tOp goes to the builder as well as to Set, because one builder writes the message for
        // all three index operations.
        return BuildXmlBlueToothIndex(tOp, pszAuth, pszBuf, nLen, nIndex);
    });
}

}  // namespace

int NET_DisConnectBlueToothDev(uint32_t dwHandle, int32_t nIndex)
{
    // BT_CALL is expanded here and not inside IndexCall, so that the log shows the name and line
    // of the exported call instead of one line shared by three.
    return IndexCall(BT_CALL("NET_DisConnectBlueToothDev", dwHandle), kOpBlueToothDisConnect, nIndex);
}

int NET_MoveUpBlueToothDev(uint32_t dwHandle, int32_t nIndex)
{
    return IndexCall(BT_CALL("NET_MoveUpBlueToothDev", dwHandle), kOpBlueToothMoveUp, nIndex);
}

int NET_DelBlueToothDev(uint32_t dwHandle, int32_t nIndex)
{
    return IndexCall(BT_CALL("NET_DelBlueToothDev", dwHandle), kOpBlueToothDelDev, nIndex);
}

int NET_AddBlueToothDev(uint32_t dwHandle, TNetBlueToothDev tDev)
{
    // Adding a device is sent as the connect operation, with the whole device record rather than
    // an index.
    return BT_CALL("NET_AddBlueToothDev", dwHandle).Set(kOpBlueToothConnect, [&](const char *pszAuth, char *pszBuf, int nLen) {
        return BuildXmlBlueToothConnect(pszAuth, pszBuf, nLen, &tDev);
    });
}

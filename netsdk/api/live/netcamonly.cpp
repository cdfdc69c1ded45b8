// The camera-only calls: one door each onto the camera's own operation, whose result is returned as it is.
#include "api/frame/apicall.h"
#include "camera/ipcimage.h"
#include "camera/ipcplayback.h"
#include "camera/ipcptz.h"
#include "camera/ipcsyscfg.h"
#include "netsdkerrno.h"
#include "netsdkcamonly.h"

namespace {

// The lambdas passed as this type capture the exported function's parameters by reference. They
// are valid only until that function returns, so an operation must run within the call and must
// not be stored or queued for later.
typedef std::function<s32(const TNetHandleInfo &)> TCameraOp;

// The common route of the exported calls here: the name and handle open a CApiCall, the argument
// check is applied, and CameraDoor gets the operation, which receives the session's
// TNetHandleInfo. Leaving out bArgsOk means this layer tests no argument, so pointers reach the
// camera operation exactly as the caller gave them.
int Door(const char *pszName, u32 dwHandle, const TCameraOp &fnOp, bool bArgsOk = true)
{
    return CApiCall(pszName, dwHandle).Logged().Check(bArgsOk).CameraDoor(fnOp);
}

}  // namespace

// The pattern of the Get calls: the caller's pointer is handed on unchanged, and this layer
// neither clears nor tests the record.
int NET_GetBasicPos(uint32_t h, _TNetBasicPosInfo *p)
{
    return Door("NET_GetBasicPos", h, [&](const TNetHandleInfo &t) { return IPC_GetBasicPos(t, p); });
}
int NET_GetPtzBase(uint32_t h, _TNetPtzBase *p)
{
    return Door("NET_GetPtzBase", h, [&](const TNetHandleInfo &t) { return IPC_GetPtzBase(t, p); });
}
// The pattern of the Set calls: the record comes by value, so there is no null case, and the
// caller's own copy is not touched by the operation.
int NET_SetPtzBase(uint32_t h, _TNetPtzBase r)
{
    return Door("NET_SetPtzBase", h, [&](const TNetHandleInfo &t) { return IPC_SetPtzBase(t, r); });
}
int NET_GetPtzMainTain(uint32_t h, _TNetPtzMainTain *p)
{
    return Door("NET_GetPtzMainTain", h, [&](const TNetHandleInfo &t) { return IPC_GetPtzMainTain(t, p); });
}
int NET_SetPtzMainTain(uint32_t h, _TNetPtzMainTain r)
{
    return Door("NET_SetPtzMainTain", h, [&](const TNetHandleInfo &t) { return IPC_SetPtzMainTain(t, r); });
}
// Takes no record: the session handle is all the camera operation gets. NET_SetPtzDeviationCheck
// and NET_RecDownloadPrepare work the same way.
int NET_SetPtzRefactory(uint32_t h)
{
    return Door("NET_SetPtzRefactory", h, [&](const TNetHandleInfo &t) { return IPC_SetPtzRefactory(t); });
}
int NET_GetPtzWatchOn(uint32_t h, _TNetPtzWatchOn *p)
{
    return Door("NET_GetPtzWatchOn", h, [&](const TNetHandleInfo &t) { return IPC_GetPtzWatchOn(t, p); });
}
int NET_SetPtzWatchOn(uint32_t h, _TNetPtzWatchOn r)
{
    return Door("NET_SetPtzWatchOn", h, [&](const TNetHandleInfo &t) { return IPC_SetPtzWatchOn(t, r); });
}
int NET_GetPtzLimit(uint32_t h, _TNetPtzLimit *p)
{
    return Door("NET_GetPtzLimit", h, [&](const TNetHandleInfo &t) { return IPC_GetPtzLimit(t, p); });
}
int NET_SetPtzLimit(uint32_t h, _TNetPtzLimit r)
{
    return Door("NET_SetPtzLimit", h, [&](const TNetHandleInfo &t) { return IPC_SetPtzLimit(t, r); });
}
int NET_GetPtzRatio(uint32_t h, _TNetPtzRatio *p)
{
    return Door("NET_GetPtzRatio", h, [&](const TNetHandleInfo &t) { return IPC_GetPtzRatio(t, p); });
}
int NET_SetPtzRatio(uint32_t h, _TNetPtzRatio r)
{
    return Door("NET_SetPtzRatio", h, [&](const TNetHandleInfo &t) { return IPC_SetPtzRatio(t, r); });
}
// The name string is given by hand in each wrapper and is not derived from the function, so a
// copied wrapper needs three edits: the function, the string and the IPC operation.
int NET_SetPtzMerlonPTZAngle(uint32_t h, _TNetPtzMerlonPtzAngle r)
{
    return Door("NET_SetPtzMerlonPTZAngle", h, [&](const TNetHandleInfo &t) { return IPC_SetPtzMerlonPTZAngle(t, r); });
}
int NET_SetPtzMerlonPTMove(uint32_t h, _TNetPtzMerlonPtMove r)
{
    return Door("NET_SetPtzMerlonPTMove", h, [&](const TNetHandleInfo &t) { return IPC_SetPtzMerlonPTMove(t, r); });
}
int NET_GetPtzDevCheckRlt(uint32_t h, _TNetPtzDevCheckRlt *p)
{
    return Door("NET_GetPtzDevCheckRlt", h, [&](const TNetHandleInfo &t) { return IPC_GetPtzDevCheckRlt(t, p); });
}
int NET_SetPtzDeviationCheck(uint32_t h)
{
    return Door("NET_SetPtzDeviationCheck", h, [&](const TNetHandleInfo &t) { return IPC_SetPtzDeviationCheck(t); });
}
int NET_GetPtzPatternsInfo(uint32_t h, _TNetPtzPatternsInfo *p)
{
    return Door("NET_GetPtzPatternsInfo", h, [&](const TNetHandleInfo &t) { return IPC_GetPtzPatternsInfo(t, p); });
}
int NET_SetPtzPatternEvt(uint32_t h, _TNetPtzPatternEvt r)
{
    return Door("NET_SetPtzPatternEvt", h, [&](const TNetHandleInfo &t) { return IPC_SetPtzPatternEvt(t, r); });
}
int NET_GetPtzHVangle(uint32_t h, _TNetPtzHVangle *p)
{
    return Door("NET_GetPtzHVangle", h, [&](const TNetHandleInfo &t) { return IPC_GetPtzHVangle(t, p); });
}
int NET_GetAssTeleZoomInfo(uint32_t h, _TNetTeleZoomParam *p)
{
    return Door("NET_GetAssTeleZoomInfo", h, [&](const TNetHandleInfo &t) { return IPC_GetAssTeleZoomInfo(t, p); });
}
int NET_SetAssTeleZoomInfo(uint32_t h, _TNetTeleZoomParam r)
{
    return Door("NET_SetAssTeleZoomInfo", h, [&](const TNetHandleInfo &t) { return IPC_SetAssTeleZoomInfo(t, r); });
}
int NET_RecDownloadPrepare(uint32_t h)
{
    return Door("NET_RecDownloadPrepare", h, [&](const TNetHandleInfo &t) { return IPC_RecDownloadPrepare(t); });
}

// Its record is checked before the session is looked at, so a recorder session gets the same 6002.
int NET_GetRecScheduleCfg(uint32_t dwHandle, TNetRecScheduleCfg *ptCfg)
{
    // The null test is an argument of Door, so it is evaluated before the CApiCall exists and
    // reaches Check ahead of CameraDoor. This is the one call here that passes bArgsOk; moving the
    // test into the lambda would change which error a recorder session gets for a null record.
    return Door(
        "NET_GetRecScheduleCfg", dwHandle, [&](const TNetHandleInfo &t) { return IPC_GetRecScheduleCfg(t, ptCfg); },
        ptCfg != nullptr);
}

// The header record is checked only once the session is known to be a camera's.
int NET_GetPtzTimeTask(uint32_t dwHandle, _TNetTimeTask *ptTask, _TNetTimeTaskList *ptList, int32_t nTaskNum,
                       int32_t /*nReserved*/, char *pszModeOpt, int32_t *pnModeOptLen)
{
    // The null test sits inside the operation, so it runs only when CameraDoor calls it; passing
    // it as bArgsOk would reverse that order. Only ptTask is tested: the list, its count and the
    // mode option arguments go on as given. The reserved parameter is unnamed and ignored. The
    // explicit s32 fixes the return type whichever branch is taken.
    return Door("NET_GetPtzTimeTask", dwHandle, [&](const TNetHandleInfo &t) -> s32 {
        return ptTask == nullptr ? ERR_NET_INVALID_PARAM
                                 : IPC_GetPtzTimeTask(t, ptTask, ptList, nTaskNum, pszModeOpt, pnModeOptLen);
    });
}

int NET_SetPtzTimeTask(uint32_t dwHandle, _TNetTimeTask tTask, const _TNetTimeTaskList *ptList, int32_t nTaskNum,
                       int32_t /*nReserved*/)
{
    // The camera operation takes the list and count first and the header record last, unlike this
    // function and unlike IPC_GetPtzTimeTask. The header comes by value, so the null test of the
    // Get call has no counterpart; ptList and nTaskNum are passed on without being compared.
    return Door("NET_SetPtzTimeTask", dwHandle,
                [&](const TNetHandleInfo &t) { return IPC_SetPtzTimeTask(t, ptList, nTaskNum, tTask); });
}

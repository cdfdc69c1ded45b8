/* Calls that serve camera sessions only: PTZ housekeeping and the camera's record settings. On a recorder
 * session each returns ERR_NET_HANDLE_NOT_IPC and sends nothing. */
#ifndef NETSDK_NETSDKCAMONLY_H
#define NETSDK_NETSDKCAMONLY_H

#include <stdint.h>

#include "netsdkexport.h"
#include "netsdkptz.h"
#include "netsdkrecord.h"

#ifdef __cplusplus
extern "C" {
#endif

NET_API int NET_GetBasicPos(uint32_t dwHandle, _TNetBasicPosInfo *ptPos);
NET_API int NET_GetPtzBase(uint32_t dwHandle, _TNetPtzBase *ptBase);
NET_API int NET_SetPtzBase(uint32_t dwHandle, _TNetPtzBase tBase);
NET_API int NET_GetPtzMainTain(uint32_t dwHandle, _TNetPtzMainTain *ptMainTain);
NET_API int NET_SetPtzMainTain(uint32_t dwHandle, _TNetPtzMainTain tMainTain);
NET_API int NET_SetPtzRefactory(uint32_t dwHandle);
NET_API int NET_GetPtzWatchOn(uint32_t dwHandle, _TNetPtzWatchOn *ptWatchOn);
NET_API int NET_SetPtzWatchOn(uint32_t dwHandle, _TNetPtzWatchOn tWatchOn);
NET_API int NET_GetPtzLimit(uint32_t dwHandle, _TNetPtzLimit *ptLimit);
NET_API int NET_SetPtzLimit(uint32_t dwHandle, _TNetPtzLimit tLimit);
/*
 * ptList holds nTaskNum entries, nTaskNum / 7 for each weekday in the camera's order. pszModeOpt, when not
 * null, receives the start tag of the last task's mode and must hold at least 512 bytes
 * (NET_PTZ_TIMETASK_MODEOPT_LEN); *pnModeOptLen, when not null, its length. nReserved is not used.
 */
NET_API int NET_GetPtzTimeTask(uint32_t dwHandle, _TNetTimeTask *ptTask, _TNetTimeTaskList *ptList, int32_t nTaskNum,
                               int32_t nReserved, char *pszModeOpt, int32_t *pnModeOptLen);
NET_API int NET_SetPtzTimeTask(uint32_t dwHandle, _TNetTimeTask tTask, const _TNetTimeTaskList *ptList,
                               int32_t nTaskNum, int32_t nReserved);
NET_API int NET_GetPtzRatio(uint32_t dwHandle, _TNetPtzRatio *ptRatio);
NET_API int NET_SetPtzRatio(uint32_t dwHandle, _TNetPtzRatio tRatio);
NET_API int NET_SetPtzMerlonPTZAngle(uint32_t dwHandle, _TNetPtzMerlonPtzAngle tAngle);
NET_API int NET_SetPtzMerlonPTMove(uint32_t dwHandle, _TNetPtzMerlonPtMove tMove);
NET_API int NET_GetPtzDevCheckRlt(uint32_t dwHandle, _TNetPtzDevCheckRlt *ptRlt);
NET_API int NET_SetPtzDeviationCheck(uint32_t dwHandle);
NET_API int NET_GetPtzPatternsInfo(uint32_t dwHandle, _TNetPtzPatternsInfo *ptInfo);
NET_API int NET_SetPtzPatternEvt(uint32_t dwHandle, _TNetPtzPatternEvt tEvt);
NET_API int NET_GetPtzHVangle(uint32_t dwHandle, _TNetPtzHVangle *ptAngle);
NET_API int NET_GetAssTeleZoomInfo(uint32_t dwHandle, _TNetTeleZoomParam *ptParam);
NET_API int NET_SetAssTeleZoomInfo(uint32_t dwHandle, _TNetTeleZoomParam tParam);
/* Call before downloading a recording from a camera session. */
NET_API int NET_RecDownloadPrepare(uint32_t dwHandle);
NET_API int NET_GetRecScheduleCfg(uint32_t dwHandle, TNetRecScheduleCfg *ptCfg);

#ifdef __cplusplus
}
#endif

#endif

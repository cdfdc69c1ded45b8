/*
 * Alarm linkage of a camera. A camera keeps no linkage of its own: the link
 * settings sit in each rule's document. A read fetches the source's rule and
 * turns its link settings into the SDK's record; a write reads the rule,
 * replaces the link settings the record carries and sends the rule back
 * whole, so the rule's own settings stay as the camera had them.
 */
#ifndef NETSDK_CAMERA_IPCLINK_H
#define NETSDK_CAMERA_IPCLINK_H

#include "camera/ipcrule.h"
#include "core/session/netsdkdata.h"
#include "netsdkalarm.h"
#include "ulx/ulxtypes.h"

/*
 * Sources: alarm inputs, motion, and the smart rules warning line, areas,
 * objects, shield, virtual focus, people gathering, scene change and audio
 * exception (szDevId holds the rule number, empty for the selected one). A
 * face rule gives ERR_NET_HANDLE_NOT_IPC; any other source 0 with nothing
 * sent and the record unchanged.
 */
s32 IPC_GetAlarmLinkCfg(const TNetHandleInfo &tHandle, TNetAlarmLinkCfg *ptCfg);
s32 IPC_SetAlarmLinkCfg(const TNetHandleInfo &tHandle, const TNetAlarmLinkCfg &tCfg);

/* The SDK's linkage from a rule's link settings, and the link settings the SDK's record carries into one. */
void IpcLinkModeToCfg(const TIpcLinkMode &tLink, TNetAlarmLinkCfg *ptCfg);
void IpcLinkModeFromCfg(const TNetAlarmLinkCfg &tCfg, TIpcLinkMode *ptLink);

#endif

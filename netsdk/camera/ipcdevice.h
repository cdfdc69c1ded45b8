/* The camera's device information (its one-channel list) and a user's permissions on it. */
#ifndef NETSDK_CAMERA_IPCDEVICE_H
#define NETSDK_CAMERA_IPCDEVICE_H

#include "core/session/netsdkdata.h"
#include "netsdkchn.h"
#include "netsdkuser.h"
#include "ulx/ulxtypes.h"

typedef struct TIpcDeviceInfo {
    char achDeviceName[65];
    char achDeviceType[65];
    char achDeviceSerial[65];
    char achFirmwareVersion[65];
    char achSoftVersion[65];
    char achSeriesName[65];
    u8 byVideoSourceNum;
    u8 byCardNum;
    u8 bySlotNum;
    u8 byCaseNum;
} TIpcDeviceInfo;

/*
 * Fills the first entry of the caller's list from the camera's device
 * information, capability and multi-video answers; wChnNum becomes 1. 6002
 * for a missing list or an array of no entries; 6005; 6013; 6003 when the
 * device information cannot be read (the list is then untouched); the
 * exchange's code. The two follow-up queries only add counts.
 */
s32 IPC_GetDeviceInfo(const TNetHandleInfo &tHandle, TNetNvrChnList *ptList);
/* Cuts the answer after its last "</deviceinfo>" and reads it; clears *ptInfo first. */
BOOL Analvze_DeviceInfo(char *pszAnswer, TIpcDeviceInfo *ptInfo);

/* The camera's multi-video mode of video source 1. */
s32 IPC_GetMultiVideoMode(const TNetHandleInfo &tHandle, u32 *pdwMode);
BOOL Build_GetMulitVideoMode(char *pszBuf, int nBufLen, const char *pszAuthInfo);

/*
 * The permissions of the user that ptPerm->szUserName names: the record is
 * cleared and gets the system bits and one channel entry. 6002; 6005; 6013;
 * 6003 without a "userinfo" answer; the exchange's code.
 */
s32 IPC_GetUserPermInfo(const TNetHandleInfo &tHandle, TNetUserPermInfo *ptPerm);

#endif

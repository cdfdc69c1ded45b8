/* The camera's capability query, which the SDK's capability query falls back to. */
#ifndef NETSDK_CAMERA_IPCCAP_H
#define NETSDK_CAMERA_IPCCAP_H

#include "core/http/connectparm.h"
#include "netsdkcap.h"
#include "ulx/ulxtypes.h"

/* What the device information takes from the capability answer. */
typedef struct TIpcCapEx {
    u32 bPtz;
    u32 dwAudEncNum;
    u32 bAudDec;
} TIpcCapEx;

/*
 * Posts the camera capability query (no credential) to the device and fills
 * whichever records are given: ptCap is cleared and filled like the
 * recorder's record, with eDevClass and eConnDevType set when the camera has
 * video sources. 0; 6002 without a connection record; 6005; 6013; 6003 when
 * the answer has no "capinfo"; or the exchange's code.
 */
s32 IPC_GetNvrCapEx(TIpcCapEx *ptCapEx, TNetNvrCap *ptCap, const TConnectParm *ptConnectParm);

#endif

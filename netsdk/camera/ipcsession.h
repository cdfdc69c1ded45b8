/*
 * A camera session's life: the authentication id, login, logout, and the
 * keep-alive and alarm-state requests of the state thread. The login and
 * the state thread call these at fixed points; the builders write into their
 * buffers.
 */
#ifndef NETSDK_CAMERA_IPCSESSION_H
#define NETSDK_CAMERA_IPCSESSION_H

#include "core/http/connectparm.h"
#include "netsdkstate.h"
#include "ulx/ulxtypes.h"

#define IPC_LOGIN_BUF_LEN 1024 /* authentication id, login and logout buffers */
#define IPC_STATE_BUF_LEN 4096 /* keep-alive and alarm-state buffers */
#define IPC_AUTHID_LEN 32

/*
 * Asks the camera for an authentication id: POST, and on 210 once more by
 * GET. On 0 the id (at most 31 characters) is in pszAuthId, *peDevType is
 * DEVTYPE_IPC and *pbIpcAuthIdByGet tells which request worked. pszBuf holds
 * IPC_LOGIN_BUF_LEN bytes. 6002, 6013, 6003, or the exchange's code (outputs untouched).
 */
s32 IPC_GetAuthenticationid(u32 *peDevType, u32 *pbIpcAuthIdByGet, char *pszBuf, const TConnectParm *ptConnectParm,
                            char *pszAuthId);
/* The id of an "authenticationidinfo" answer (parsed in place) into IPC_AUTHID_LEN bytes: 0, 6002 or 6003. */
s32 Analvze_AuthenticationId(char *pszAnswer, char *pszAuthId);

/* The login request into pszBuf (IPC_LOGIN_BUF_LEN bytes): 0, 6002 or 6013. */
s32 BuildIPCLogin(char *pszBuf, const char *pszAuthInfo);
/* The logout request into pszBuf (IPC_LOGIN_BUF_LEN bytes), which is cleared first, so
 * on 6002 or 6013 it holds nothing that could be sent. */
s32 IPC_Logout(char *pszBuf, const char *pszAuthInfo);
/* The keep-alive request into pszBuf (IPC_STATE_BUF_LEN bytes): 0, 6002 or 6013. */
s32 BuildIPCKeepAlive(char *pszBuf, const char *pszAuthInfo);
/* The alarm-state query into pszBuf (IPC_STATE_BUF_LEN bytes): 0, 6002 or 6013. */
s32 BuildIpcAlarmState(char *pszBuf, const char *pszAuthInfo);
/* Clears *ptState and reads a "StateResp" answer: FALSE without one or without its "Chn". */
BOOL Analvze_IpcAlarmState(const char *pszAnswer, TNetNvrState *ptState);

#endif

/*
 * corvalink's start-up, settings, pass-through calls, character-set
 * conversions and debug commands. Every call returns an SDK result code
 * (netsdkerrno.h) except the debug commands.
 */
#ifndef NETSDK_NETSDK_H
#define NETSDK_NETSDK_H

#include <stdint.h>

#include "netsdkalarm.h"
#include "netsdkchn.h"
#include "netsdkchnset.h"
#include "netsdkcmprule.h"
#include "netsdkdetectlink.h"
#include "netsdkctrllib.h"
#include "netsdkctrltask.h"
#include "netsdkdevice.h"
#include "netsdkdetect.h"
#include "netsdkdevinfo.h"
#include "netsdkdisk.h"
#include "netsdkextdev.h"
#include "netsdkextend.h"
#include "netsdkimage.h"
#include "netsdkintel.h"
#include "netsdkfisheye.h"
#include "netsdklive.h"
#include "netsdkerrno.h"
#include "netsdkexport.h"
#include "netsdklogin.h"
#include "netsdkrecord.h"
#include "netsdkrecplan.h"
#include "netsdkplayback.h"
#include "netsdkplatform.h"
#include "netsdkrecbackup.h"
#include "netsdkmaint.h"
#include "netsdkmonitor.h"
#include "netsdknetwork.h"
#include "netsdknetapp.h"
#include "netsdkstate.h"
#include "netsdksubscribe.h"
#include "netsdksystem.h"
#include "netsdktime.h"
#include "netsdktypes.h"
#include "netsdkuser.h"
#include "netsdkwsmsg.h"
#include "netsdkcamonly.h"
#include "netsdkrectag.h"
#include "netsdkrecmanual.h"
#include "netsdkanalysis.h"
#include "netsdkwireless.h"
#include "netsdktoll.h"
#include "netsdkdetectalg.h"
#include "netsdkalgengine.h"
#include "netsdkaiu.h"
#include "netsdkcarexport.h"
#include "netsdkctrlport.h"
#include "netsdkhttps.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Values of NET_SetCharacterEncoding: GBK converts callers' text to and from UTF-8; any other value
 * passes text unchanged. */
#define CHARACTER_ENCODE_GBK 1
#define CHARACTER_ENCODE_UTF8 2

#pragma pack(push, 1)
/* Output of NET_LocalTimeToUtcEx. */
typedef struct TNetUtcTime {
    char szUtcTime[32];   /* as the recorder writes it, terminated */
    uint32_t dwTimeStamp; /* the recorder's time stamp of that time */
} TNetUtcTime;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(TNetUtcTime) == 36, "TNetUtcTime is a 36-byte record");
#else
_Static_assert(sizeof(TNetUtcTime) == 36, "TNetUtcTime is a 36-byte record");
#endif

/* Start-up: call once before any other call. A second call without NET_Cleanup returns 0 and
 * starts nothing. ERR_NET_INIT_FAILED when a step failed; NET_Cleanup takes down what started. */
NET_API int NET_Init(void);
/* Takes everything down in the reverse order; always 0. A queued download that never ran then gets its
 * closing call (DOWNLOADSTATE_FAIL, ERR_NET_INVALID_HANDLE) on this call's thread; queued encoder
 * queries are dropped without a call. */
NET_API int NET_Cleanup(void);

/* Settings and callbacks. */
NET_API int NET_SetCharacterEncoding(int eCharacterEncode);
NET_API int NET_SetLoginPort(uint32_t dwHandle, uint16_t wPort);
NET_API int NET_RegNvrStateNty(uint32_t dwHandle, PFNvrStateNty pfFun);
NET_API int NET_UnregNvrStateNty(uint32_t dwHandle);
/* One message callback for the whole process; a later call replaces it. */
NET_API int NET_RegMsgNty(PFMsgNty pfFun);
/* Seconds between two state queries of the session: 1 to 30. */
NET_API int NET_SetHeartbeatInterval(uint32_t dwHandle, uint32_t dwInterval);
/* ERR_NET_INVALID_PARAM also for an unknown or dropped session. */
NET_API int NET_GetRealLogTimeStamp(uint32_t dwHandle, uint32_t *pdwTimeStamp);
NET_API int NET_SetRealLogStartTimeStamp(uint32_t dwHandle, uint32_t dwTimeStamp);

/*
 * Pass-through calls. Where an output buffer is given, *pnOutLen holds its size on entry and the
 * output length on return; the output is terminated when it is shorter than the buffer, and
 * ERR_NET_RECV_OUT_MEM reports an answer longer than the buffer less one byte.
 */
/* Hands pszInData (1 to 40959 bytes) to the recorder's product-test channel. */
NET_API int NET_TransparentChn(uint32_t dwHandle, const char *pszInData, int nInDataLen, char *pszOutData,
                               int *pnOutLen);
/* Posts pInBuf behind the session's authentication block to the path pUrl, which must start with
 * "/" and hold no blank or control character; the answer body comes back whatever its status. */
NET_API int NET_CgiCmd(uint32_t dwHandle, const char *pUrl, const char *pInBuf, int nInBufLen, char *pOutBuf,
                       int *pnOutLen);
NET_API int NET_GetCustomCfg(uint32_t dwHandle, const char *pszKey, char *pszValue, int nValueLen);
NET_API int NET_SetCustomCfg(uint32_t dwHandle, const char *pszKey, const char *pszValue);
/* The recorder turns its local time text into UTC; the text form is the recorder's. */
NET_API int NET_LocalTimeToUtc(uint32_t dwHandle, const char *pszLocalTime, char *pszUtcTime, int nUtcTimeLen);
NET_API int NET_LocalTimeToUtcEx(uint32_t dwHandle, const char *pszLocalTime, TNetUtcTime *ptUtcTime);

/* Whole-text conversions whatever the encoding setting says. pszOut must hold the converted text and
 * its terminator: UTF-8 of GBK text takes up to one and a half times its bytes, plus one. */
NET_API int NET_GBK2UTF8(const char *pszIn, char *pszOut);
NET_API int NET_UTF82GBK(const char *pszIn, char *pszOut);

/* Debug commands; the console on 127.0.0.1 (port 2400 unless taken) calls them by name. */
NET_API void netsdkhelp(void);
NET_API void netsdkver(void);
/* Screen level of the SDK's log lines, 0 to 7. */
NET_API void netsdksetsl(uint8_t byLevel);
/* File level of the SDK's log lines, 0 to 6. */
NET_API void netsdksetfl(uint8_t byLevel);
NET_API void httpdump(void);
NET_API void wsdump(void);

#ifdef __cplusplus
}
#endif

#endif

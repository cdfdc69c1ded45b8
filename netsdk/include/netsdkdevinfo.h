/*
 * Queries that need no session: the device's capabilities and its languages,
 * and the summer-time record of the recorder. Addresses and ports are in
 * network byte order, as in TConnectParm.
 */
#ifndef NETSDK_NETSDKDEVINFO_H
#define NETSDK_NETSDKDEVINFO_H

#include <stdint.h>

#include "netsdkcap.h"
#include "netsdkconn.h"
#include "netsdkexport.h"

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 1)
typedef struct TNetGuiLangInfo {
    uint32_t dwSupportLang; /* the language values the device offers, OR-ed */
    uint32_t eCurLang;      /* the device's language value; 0 when none is recognised */
} TNetGuiLangInfo;

typedef struct TNetSummerTime {
    char szLocalTime[32];
    char szUTCTime[32];
    uint32_t dwTimeStamp;
} TNetSummerTime;

typedef struct TNetSummerInfo {
    uint32_t bEnable;
    int32_t nOffSet; /* minutes the clock moves in summer */
    TNetSummerTime tBegin;
    TNetSummerTime tEnd;
} TNetSummerInfo;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(TNetGuiLangInfo) == 8, "TNetGuiLangInfo is an 8-byte record");
static_assert(sizeof(TNetSummerInfo) == 144, "TNetSummerInfo is a 144-byte record");
#else
_Static_assert(sizeof(TNetGuiLangInfo) == 8, "TNetGuiLangInfo is an 8-byte record");
_Static_assert(sizeof(TNetSummerInfo) == 144, "TNetSummerInfo is a 144-byte record");
#endif

/*
 * The capabilities of a recorder, or of a camera when the recorder's query
 * finds no channels (eConnDevType says which answered). A device that speaks
 * only HTTPS closes a plain connection: ERR_NET_CONNECT_CLOSED, upon which a
 * caller asks again with bEnableHttps set.
 */
NET_API int NET_GetNvrCapEx(TConnectParm tConnectParm, TNetNvrCap *ptCap);
/* The same over plain HTTP to an IPv4 address. */
NET_API int NET_GetNvrCap(uint32_t dwIPv4, uint16_t wPort, TNetNvrCap *ptCap);
/* The device's languages. */
NET_API int NET_GetGuiLangInfoEx(TConnectParm tConnectParm, TNetGuiLangInfo *ptLang);
/* The same over plain HTTP to an IPv4 address; a redirect is returned as 302, not followed. */
NET_API int NET_GetGuiLangInfo(uint32_t dwIPv4, uint16_t wPort, TNetGuiLangInfo *ptLang);

#ifdef __cplusplus
}
#endif

#endif

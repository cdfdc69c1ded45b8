/*
 * The base library exported by corvalink (prefix App): start-up, memory and
 * format helpers, strings, number, address, character-set and time
 * conversions, ticks and locks. Its result codes are its own and unrelated
 * to the SDK's NET_ codes.
 */
#ifndef NETSDK_APPBASE_H
#define NETSDK_APPBASE_H

#include <stddef.h>
#include <stdint.h>

#include "netsdkexport.h"

/* ---- result codes ---- */
#define APP_OK 0
#define APP_ERR_FAILED 101       /* a system or run-time call failed, or the result is incomplete */
#define APP_ERR_INVALID 103      /* argument missing or invalid, or the object's state refuses the call */
#define APP_ERR_NO_MEMORY 104    /* no memory, or a bounded container is full */
#define APP_ERR_STATE 105        /* the task's state refuses the call; the port registry was never made */
#define APP_ERR_TIMEOUT 106      /* the wait timed out */
#define APP_ERR_CONVERT 107      /* the result does not fit, or a conversion failed */
#define APP_ERR_NOT_RUNNING 108  /* the timer is not running; no registry entry matches */
#define APP_ERR_AF_UNHANDLED 211 /* address family not handled */
#define APP_ERR_PORT_IN_USE 214  /* port in use or conflicting */

/* Where AppBaseInit looks for its debug marker files unless this variable names another directory. */
#define APP_MARKER_DIR_DEFAULT "/usr/config"
#define APP_MARKER_DIR_ENV "SCENARA_APPBASE_MARKER_DIR"

typedef struct TAppMemPool *HAppMemPool;
typedef struct TAppLock *HAppLock;

/* Receives the text of a show operation, in pieces of at most 3071 characters. */
typedef void (*PFAppPrint)(const char *szText, void *pArg);
/* Receives each data pointer that a container hands back when it is destroyed. */
typedef void (*PFAppFree)(void *pData, void *pArg);

/* A broken-down time, always UTC. */
typedef struct TAppTime {
    uint16_t wYear; /* full year */
    uint8_t byMonth; /* 1 to 12 */
    uint8_t byDay;   /* 1 to 31 */
    uint8_t byHour;
    uint8_t byMinute;
    uint8_t bySecond;
    uint32_t dwMilliSecond;
} TAppTime;

#define APP_IP_V4 0
#define APP_IP_V6 1

/* An IP address in network byte order; IPv4 fills the first 4 bytes. */
typedef struct TAppNetAddr {
    uint32_t dwIpType;
    uint8_t abyAddr[16];
} TAppNetAddr;

/* Classes that AppCheckIpv4Class reports. */
#define APP_IPV4_CLASS_NONE 0
#define APP_IPV4_CLASS_A 1
#define APP_IPV4_CLASS_B 2
#define APP_IPV4_CLASS_C 3
#define APP_IPV4_CLASS_D 4
#define APP_IPV4_CLASS_E 5
#define APP_IPV4_LOOPBACK 6
#define APP_IPV4_BROADCAST 7
#define APP_IPV4_NETWORK 8

/* ---- start-up ---- */
NET_API uint32_t AppBaseInit(void);
NET_API void AppBaseUninit(void);
NET_API void AppBaseUlxInit(int32_t bTelNetEnable, uint16_t wTelnetPort, const char *szModuleName,
                            uint32_t dwMaxNodeNum, uint32_t dwMaxDispatchMsg);
NET_API void AppRegCommand(void);

/* ---- memory and formatting ---- */
NET_API void *AppMemzero(void *pMem, uint32_t dwSize);
NET_API void *AppMemcpy(void *pDst, const void *pSrc, uint32_t dwSize);
NET_API int32_t AppMemcmp(const void *pA, const void *pB, uint32_t dwSize);
NET_API int32_t AppSnprintf(char *szBuf, uint32_t dwSize, const char *szFormat, ...)
    __attribute__((format(printf, 3, 4)));
NET_API int32_t AppSscanf(const char *szText, const char *szFormat, ...) __attribute__((format(scanf, 2, 3)));
NET_API uint32_t AppDumpMem(const void *pMem, uint32_t dwSize, char *szBuf, uint32_t dwBufSize);

/* ---- strings ---- */
NET_API uint32_t AppStrlen(const char *szStr);
NET_API int32_t AppStrcmp(const char *szA, const char *szB);
NET_API int32_t AppStrncmp(const char *szA, const char *szB, uint32_t dwCount);
NET_API int32_t AppStrcasecmp(const char *szA, const char *szB);
NET_API int32_t AppStrncasecmp(const char *szA, const char *szB, uint32_t dwCount);
NET_API char *AppStrstr(const char *szStr, const char *szPart);
NET_API char *AppStrchr(const char *szStr, int32_t chToFind);
NET_API char *AppStrrchr(const char *szStr, int32_t chToFind);
NET_API char *AppStrncpy(char *szDst, const char *szSrc, uint32_t dwSize);
NET_API char *AppStrncat(char *szDst, const char *szSrc, uint32_t dwSize);
NET_API char *AppStrndup(HAppMemPool hMemPool, const char *szSrc, uint32_t dwSize);
NET_API uint32_t AppStringHash(const char *szStr);
NET_API uint32_t AppSplitString(char *szSrcStr, char chSep, char **aszSplitRes, uint32_t *pdwNum);

/* ---- numbers: *pbRefused (optional) is 1 when the text was refused ---- */
NET_API int32_t AppConvertStrtoS32(const char *szStr, uint32_t *pbRefused);
NET_API uint32_t AppConvertStrtoU32(const char *szStr, uint32_t *pbRefused);
NET_API uint64_t AppConvertStrtoU64(const char *szStr, uint32_t *pbRefused);
NET_API float AppConvertStrtoFloat(const char *szStr, uint32_t *pbRefused);
NET_API double AppConvertStrtoDouble(const char *szStr, uint32_t *pbRefused);

/* ---- addresses and byte order ---- */
NET_API uint32_t AppConvertNtohl(uint32_t dwNet);
NET_API uint32_t AppConvertHtonl(uint32_t dwHost);
NET_API uint16_t AppConvertNtohs(uint16_t wNet);
NET_API uint16_t AppConvertHtons(uint16_t wHost);
NET_API uint32_t AppConvertStrtoNet(const char *szText, TAppNetAddr *ptAddr);
NET_API uint32_t AppConvertNettoStr(const TAppNetAddr *ptAddr, char *szBuf, uint32_t dwBufLen);
NET_API uint32_t AppCheckIpv4Class(const TAppNetAddr *ptAddr, const TAppNetAddr *ptMask);
NET_API int32_t AppConvertSubnetMasktoPrefixLength(const TAppNetAddr *ptMask);
NET_API void AppConvertPrefixLengthtoSubnetMask(int32_t nPrefixLen, TAppNetAddr *ptMask);

/* ---- character sets (16-bit units, lengths in bytes) ---- */
NET_API uint32_t AppConvertUtf8toUnicode(const char *szSrc, uint16_t *pwDst, uint32_t *pdwLen);
NET_API uint32_t AppConvertGbktoUnicode(const char *szSrc, uint16_t *pwDst, uint32_t *pdwLen);
NET_API uint32_t AppConvertUnicodetoUtf8(const uint16_t *pwSrc, uint32_t dwSrcLen, char *szDst, uint32_t dwDstSize);
NET_API uint32_t AppConvertUnicodetoGbk(const uint16_t *pwSrc, uint32_t dwSrcLen, char *szDst, uint32_t dwDstSize);

/* ---- time and ticks (seconds since 1970 in 32 bits, broken down as UTC) ---- */
NET_API uint32_t AppConvertTimeToU32(const TAppTime *ptTime);
NET_API uint32_t AppConvertU32ToTime(uint32_t dwTime, TAppTime *ptTime);
NET_API uint32_t AppConvertTAppTimeToStr(int32_t bWithMs, const TAppTime *ptTime, char *szBuf, uint32_t *pdwLen);
NET_API uint32_t AppConvertXsdDatetime2U32(const char *szText, uint32_t *pdwTime, int32_t *pbHasZone,
                                           uint32_t *pdwMs, int32_t *pnZoneMinutes);
NET_API uint32_t AppConvertU322XsdDatetime(uint32_t dwTime, int32_t bWithZone, const uint32_t *pdwMs,
                                           const int32_t *pnZoneMinutes, char *szBuf, uint32_t dwBufSize);
NET_API uint32_t AppGetTick(void);
NET_API uint32_t AppConvertTickToMS(uint32_t dwTick);
NET_API uint32_t AppTickDiff(uint32_t dwStart, uint32_t dwEnd);
NET_API void AppDelay(uint32_t dwMs);

/* ---- locks: a semaphore, or a critical section (re-entrant for its owner) ---- */
NET_API uint32_t AppLockCreate(HAppMemPool hMemPool, uint32_t dwMaxCount, uint32_t dwInitCount,
                               int32_t bCriticalSection, HAppLock *phLock);
/* dwTimeoutMs 0 waits without limit; a critical section always does. */
NET_API uint32_t AppLockTakeByTime(HAppLock hLock, uint32_t dwTimeoutMs);
NET_API uint32_t AppLockGive(HAppLock hLock);
NET_API void AppLockDestroy(HAppLock hLock);

#include "appmempool.h"

#endif

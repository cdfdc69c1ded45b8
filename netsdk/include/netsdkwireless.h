/*
 * The recorder's wireless links: the Wi-Fi module (on or off, access point or
 * station), the access point's configuration, the Wi-Fi status, and a mobile
 * (cellular) connection per SIM card. Enumerations are 32 bits; fields that
 * end in Support and hold bits are what the recorder offers and are never
 * sent. Records are packed without gaps.
 */
#ifndef NETSDK_NETSDKWIRELESS_H
#define NETSDK_NETSDKWIRELESS_H

#include <stdint.h>

#include "netsdkexport.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum ENetWifiMode {
    WIFIMODE_AP = 0,
    WIFIMODE_STATION = 1
} ENetWifiMode;

/* Also used as bits. */
typedef enum ENetWifiSecureType {
    WIFISECURE_NULL = 1,
    WIFISECURE_WEP = 2,
    WIFISECURE_WPA_PERSONAL = 4,
    WIFISECURE_WPA2_PERSONAL = 8,
    WIFISECURE_WPA2_PERSONAL_MIXED = 16
} ENetWifiSecureType;

/* Also used as bits. */
typedef enum ENetWifiEncryptType {
    WIFIENCRYPT_AES = 1,
    WIFIENCRYPT_TKIP_AES = 2
} ENetWifiEncryptType;

/* Also used as bits (the offer); a setting is one value. */
typedef enum ENetMobileScanMode {
    MOBILESCAN_AUTO = 1,
    MOBILESCAN_2G = 2,
    MOBILESCAN_3G = 4,
    MOBILESCAN_4G = 8,
    MOBILESCAN_5G = 16,
    MOBILESCAN_5G_SA = 32,
    MOBILESCAN_5G_NSA = 64
} ENetMobileScanMode;

#define NET_MAX_WIFI_WHITE_NUM 64
#define NET_MAX_WIFI_SECURECAP_NUM 5
#define NET_MAX_WIFI_CONDEV_NUM 32

#pragma pack(push, 1)
/* One radio configuration of the access point. */
typedef struct TNetWifiBandCfg {
    uint32_t bSupport;
    uint32_t bEnable;
    char szSSID[64];
    uint32_t eSecureType;         /* ENetWifiSecureType; another value is not sent */
    uint32_t dwSecureTypeSupport; /* ENetWifiSecureType bits */
    uint32_t eEncryptType;        /* ENetWifiEncryptType; another value is not sent */
    uint32_t dwEncryptTypeSupport; /* ENetWifiEncryptType bits */
    char szPassword[64];          /* the network key; Base64 on the wire, never logged */
    uint32_t bSSIDBroadCast;
} TNetWifiBandCfg;

typedef struct TNetWifiSecureCap {
    uint32_t eSecureType;          /* ENetWifiSecureType */
    uint32_t dwEncryptTypeSupport; /* ENetWifiEncryptType bits that go with it */
} TNetWifiSecureCap;

/*
 * The access point. aszWhiteMac holds 16 bytes per entry, as the record's
 * layout has always had it: a colon-separated MAC (17 characters) does not
 * fit and is cut to 15 characters when read.
 */
typedef struct TNetWifiAPModeCfg {
    TNetWifiBandCfg tDualFrequency;
    uint32_t bMutex; /* read only */
    TNetWifiBandCfg tFrequency2_4g;
    TNetWifiBandCfg tFrequency5g;
    uint32_t bIPAddrModify;
    char szIPAddr[64];
    uint32_t bSubnetMaskModify;
    char szSubnetMask[64];
    uint32_t bDhcpPoolStartModify;
    char szDhcpPoolStart[64];
    uint32_t bDhcpPoolEndModify;
    char szDhcpPoolEnd[64];
    uint32_t bWifiProbeSupport;
    uint32_t bWifiProbe;
    uint32_t dwWifiProbeUploadSupport; /* 1 pubsec1, 2 pubsec2, 4 pad, 8 ftp */
    uint32_t bPubsec1;
    uint32_t bPubsec2;
    uint32_t bFtp;
    uint32_t bMacWhiteFilterSupport;
    uint32_t bMacWhiteFilterEnable;
    int32_t nWhiteMax; /* read only */
    int32_t nWhiteNum; /* at most NET_MAX_WIFI_WHITE_NUM */
    char aszWhiteMac[NET_MAX_WIFI_WHITE_NUM][16];
    uint32_t dwSecureCapSupport; /* ENetWifiSecureType bits; read only */
    int32_t nSecureCapNum;       /* read only */
    TNetWifiSecureCap atSecureCap[NET_MAX_WIFI_SECURECAP_NUM];
} TNetWifiAPModeCfg;

typedef struct TNetWifiConDev {
    char szDevName[128];
    char szIPAddr[64];
    int32_t nConTime;
} TNetWifiConDev;

typedef struct TNetWifiStatus {
    uint32_t bEnable;
    uint32_t eMode; /* ENetWifiMode */
    char szStaSSID[64];   /* station mode */
    char szStaIPAddr[64]; /* station mode */
    uint32_t bApStatusSupport;
    int32_t nConDevNum; /* access-point mode; at most NET_MAX_WIFI_CONDEV_NUM */
    TNetWifiConDev atConDev[NET_MAX_WIFI_CONDEV_NUM];
} TNetWifiStatus;

typedef struct TNetMobileNetworkStatus {
    uint32_t eSimStatus; /* ENetSimStatus */
    char szNetOperators[64];
    uint32_t eNetModeType; /* ENetMobileNetType */
    uint32_t bConnect;
    int32_t nSignal;
    char szIpAddr[65];
    char szDnsAddr[32];
    char szIMEI[64];
} TNetMobileNetworkStatus;

typedef struct TNetMobileNetworkCfg {
    uint32_t bDataSrvEnable;
    uint32_t bNtyIpcNetSupport;
    uint32_t bNtyIpcNet;
    uint32_t bScanModeSupport;
    uint32_t dwScanMode;        /* one ENetMobileScanMode value; a combination is not sent */
    uint32_t dwScanModeSupport; /* ENetMobileScanMode bits */
} TNetMobileNetworkCfg;
#pragma pack(pop)

/* Getters refuse a null output (ERR_NET_INVALID_PARAM) before the session is looked up. */
NET_API int NET_SetWifiEnable(uint32_t dwHandle, uint32_t bEnable);
NET_API int NET_GetWifiEnable(uint32_t dwHandle, uint32_t *pbEnable);
NET_API int NET_GetWifiMode(uint32_t dwHandle, ENetWifiMode *peMode);
/* A mode outside ENetWifiMode is sent as an empty request. */
NET_API int NET_SetWifiMode(uint32_t dwHandle, ENetWifiMode eMode);
/* Keeps what the answer does not carry. */
NET_API int NET_GetAPModeCfg(uint32_t dwHandle, TNetWifiAPModeCfg *ptCfg);
/* All three bands are sent; a nWhiteNum above NET_MAX_WIFI_WHITE_NUM is sent as that. */
NET_API int NET_SetAPModeCfg(uint32_t dwHandle, TNetWifiAPModeCfg tCfg);
/* Keeps what the answer does not carry; reads the group of the mode that the answer names. */
NET_API int NET_GetNetWifiStatus(uint32_t dwHandle, TNetWifiStatus *ptStatus);
/* Clears the record first. */
NET_API int NET_GetMobileNetworkStatus(uint32_t dwHandle, int32_t nSimCardId, TNetMobileNetworkStatus *ptStatus);
NET_API int NET_SetMobileNetworkCfg(uint32_t dwHandle, int32_t nSimCardId, TNetMobileNetworkCfg tCfg);
/* Keeps what the answer does not carry. */
NET_API int NET_GetMobileNetworkCfg(uint32_t dwHandle, int32_t nSimCardId, TNetMobileNetworkCfg *ptCfg);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#define NETSDK_WIRELESS_SIZE_ASSERT(x, m) static_assert(x, m)
#else
#define NETSDK_WIRELESS_SIZE_ASSERT(x, m) _Static_assert(x, m)
#endif
NETSDK_WIRELESS_SIZE_ASSERT(sizeof(TNetWifiBandCfg) == 156, "TNetWifiBandCfg is 156 bytes");
NETSDK_WIRELESS_SIZE_ASSERT(sizeof(TNetWifiSecureCap) == 8, "TNetWifiSecureCap is 8 bytes");
NETSDK_WIRELESS_SIZE_ASSERT(sizeof(TNetWifiAPModeCfg) == 1856, "TNetWifiAPModeCfg is 1856 bytes");
NETSDK_WIRELESS_SIZE_ASSERT(sizeof(TNetWifiConDev) == 196, "TNetWifiConDev is 196 bytes");
NETSDK_WIRELESS_SIZE_ASSERT(sizeof(TNetWifiStatus) == 6416, "TNetWifiStatus is 6416 bytes");
NETSDK_WIRELESS_SIZE_ASSERT(sizeof(TNetMobileNetworkStatus) == 241, "TNetMobileNetworkStatus is 241 bytes");
NETSDK_WIRELESS_SIZE_ASSERT(sizeof(TNetMobileNetworkCfg) == 24, "TNetMobileNetworkCfg is 24 bytes");
#undef NETSDK_WIRELESS_SIZE_ASSERT

#endif

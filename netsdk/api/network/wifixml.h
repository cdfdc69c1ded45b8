/*
 * Builders and parsers of the wireless calls: the Wi-Fi module, its access
 * point and status, and the mobile connection per SIM card. Same contract as
 * netxml.h: builders return 1 or 0, parsers read the answer in place and
 * return 1, or 0 when it is not usable. No text is converted between
 * encodings; the band keys travel Base64 both ways.
 */
#ifndef NETSDK_API_NETWORK_WIFIXML_H
#define NETSDK_API_NETWORK_WIFIXML_H

#include "api/frame/apireq.h"
#include "netsdkwireless.h"
#include "ulx/ulxtypes.h"

extern const TApiOp kOpSetWifiEnable;
extern const TApiOp kOpGetWifiEnable;
extern const TApiOp kOpGetWifiMode;
extern const TApiOp kOpSetWifiMode;
extern const TApiOp kOpGetAPModeCfg;
extern const TApiOp kOpSetAPModeCfg;
extern const TApiOp kOpGetWifiStatus;
extern const TApiOp kOpGetMobileStatus;
extern const TApiOp kOpSetMobileCfg;
extern const TApiOp kOpGetMobileCfg;

int BuildXmlSetNetWifiEnable(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 bEnable);
/* Clears the flag first. */
int ParseXmlGetNetWifiEnable(char *pszAnswer, u32 *pbEnable);
/* A mode outside the table leaves the root empty. */
int BuildXmlSetNetWifiMode(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 eMode);
/* Clears the mode first; Mode is required. */
int ParseXmlGetNetWifiMode(char *pszAnswer, u32 *peMode);
/* Keeps what the answer does not carry; a white list announcing entries but holding none gives 0. */
int ParseXmlGetNetWifiAPModeCfg(char *pszAnswer, TNetWifiAPModeCfg *ptCfg);
int BuildXmlSetNetWifiAPModeCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetWifiAPModeCfg *ptCfg);
/* Keeps what the answer does not carry; a device list announcing entries but holding none gives 0. */
int ParseXmlGetNetWifiStatus(char *pszAnswer, TNetWifiStatus *ptStatus);
/* A request of tOp that names one SIM card. */
int BuildXmlSimCardReq(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nSimCardId);
/* Clears the record first. */
int ParseXmlGetMobileNetworkStatus(char *pszAnswer, TNetMobileNetworkStatus *ptStatus);
/* Keeps what the answer does not carry. */
int ParseXmlGetMobileNetworkCfg(char *pszAnswer, TNetMobileNetworkCfg *ptCfg);
int BuildXmlSetMobileNetworkCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nSimCardId,
                                const TNetMobileNetworkCfg *ptCfg);

#endif

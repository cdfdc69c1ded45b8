/*
 * Builders and parsers of the device calls: search tasks, offered protocols,
 * a channel's device configuration, adding, removing and re-addressing
 * devices. Builders write the whole message into a buffer of nBufLen bytes
 * and return 1, or 0 when it cannot be written; parsers read the answer in
 * place and return 1, or 0 when it is not usable.
 */
#ifndef NETSDK_API_DEVICES_DEVXML_H
#define NETSDK_API_DEVICES_DEVXML_H

#include <stddef.h>

#include "api/frame/apireq.h"
#include "api/frame/apiwords.h"
#include "netsdkdevice.h"
#include "netsdkextdev.h"
#include "ulx/ulxtypes.h"

extern const TApiOp kOpGetProtoList; /* the envelope alone */
extern const TApiOp kOpCreateSearchDevTask;
extern const TApiOp kOpGetChnCfg;
extern const TApiOp kOpSetChnCfg;
extern const TApiOp kOpAddDev;
extern const TApiOp kOpDelDev;
extern const TApiOp kOpDelDevEx;
extern const TApiOp kOpModifyDevIp;

/* Wire words shared by the device records. */
extern const CApiWords kDevProtoWords;      /* every protocol, "lcam" included */
extern const CApiWords kDevAddrProtoWords;  /* what a request may name a found device by (no "lcam") */
extern const CApiWords kDevTransWords;      /* all four media transports */
extern const CApiWords kDevTcpModeWords;    /* auto, connect, listen */
extern const CApiWords kDevTypeWords;       /* IPC ... SINGLE_SRC_UNICASTOV */

/* The search task's paths carry its number. */
void DevSearchListOp(u32 dwTaskId, char *pszPath, size_t nPathSize, TApiOp *ptOp);
void DevSearchDestroyOp(u32 dwTaskId, char *pszPath, size_t nPathSize, TApiOp *ptOp);

int BuildXmlCreateSearchDevTask(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetSearchDevParam *ptParam);
/* Clears the record first; both numbers are optional. */
int ParseXmlCreateSearchDevTask(char *pszAnswer, TNetSearchDevTask *ptTask);
int BuildXmlGetSearchedDevList(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 dwTaskId);
/* Clears the record first. */
int ParseXmlGetSearchedDevList(char *pszAnswer, TNetSearchedDevList *ptList);
/* Clears the record first. */
int ParseXmlGetProtoList(char *pszAnswer, TNetProtoList *ptList);

/*
 * The caller's device configuration document with the texts of its three
 * passwords ("OnvifCfg"/"RtspCfg" "Password", "GB28181Cfg" "Pwd") in Base64,
 * each moved to the end of its section, printed into pszOut (at most
 * nOutSize - 1 characters, a longer document is cut). 0, pszOut untouched,
 * when the text does not parse or its root is not "DevCfg". The caller's text
 * is never changed.
 */
int EncodeDevCfgXmlPwd(const char *pszDevCfg, char *pszOut, size_t nOutSize);

int BuildXmlGetChnCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId);
/* Does not clear the record first. */
int ParseXmlGetChnCfg(char *pszAnswer, TNetChnDevCfg *ptCfg);
int BuildXmlSetChnCfg(const char *pszAuthInfo, const char *pszDevCfg, char *pszBuf, int nBufLen, s32 nChnId);

int BuildXmlAddDev(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetAddDevList *ptList);
int BuildXmlAddGB28181Dev(const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszDevCfg);
/* Writes only ptCfg->tGbCfg, and only when the answer carries one. */
int ParseXmlAddDev(char *pszAnswer, TNetChnDevCfg *ptCfg);
int BuildXmlDelDev(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId);
int BuildXmlDelDevEx(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetDelDevList *ptList);
int BuildXmlModifyDevIp(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetModifyDevIpParam *ptParam);

/* ---- activation and upgrade tasks ---- */

extern const TApiOp kOpCreateDevActiveTask;
extern const TApiOp kOpAddDevToActiveTask;
extern const TApiOp kOpQueryDevActiveState;
extern const TApiOp kOpDestroyDevActiveTask;
extern const TApiOp kOpCreateDevUpgradeTask;
extern const TApiOp kOpUploadDevUpgradePkg; /* 2 MB, from the heap */
extern const TApiOp kOpQueryDevUpgradeState;
extern const TApiOp kOpDestroyDevUpgradeTask;

int BuildXmlCreateDevActiveTask(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetDevActiveTaskParam *ptParam);
int BuildXmlAddDevToActiveTask(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetDevActiveAddParam *ptParam);
int BuildXmlQueryDevActiveState(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetDevActiveAddParam *ptParam);
int BuildXmlDestroyDevActiveTask(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId);
/* Used by both task kinds: "TaskId" into *pnTaskId when present; only the root is required. */
int ParseXmlCreateDevActiveTask(char *pszAnswer, s32 *pnTaskId);
int ParseXmlCreateDevUpgradeTask(char *pszAnswer, s32 *pnTaskId);
/* Does not clear the record first. */
int ParseXmlQueryDevActiveState(char *pszAnswer, TNetDevActiveStateList *ptList);

/* 0 when the channels as text pass 255 characters or the head size is outside 0..512. */
int BuildXmlCreateDevUpgradeTask(const char *pszAuthInfo, char *pszBuf, int nBufLen,
                                 const TNetCreateDevUpgradeTaskInfo *ptInfo);
/* 0 for a chunk outside 1..NET_UPGRADE_CHUNK_MAX bytes. */
int BuildXmlUploadDevUpgradePkg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId, u32 dwStartPos,
                                u32 dwLen, const void *pData);
int BuildXmlQueryDevUpgradeState(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId);
int BuildXmlDestroyDevUpgradeTask(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId);
/* Clears the record first. */
int ParseXmlQueryDevUpgradeState(char *pszAnswer, TNetDevUpgradeStateList *ptList);

/* ---- external devices ---- */

extern const TApiOp kOpGetExtDevCap;  /* the envelope alone */
extern const TApiOp kOpGetExtDevList; /* the envelope alone */
extern const TApiOp kOpAddExtDev;
extern const TApiOp kOpModifyExtDev;
extern const TApiOp kOpDelExtDev;
extern const TApiOp kOpGetExtDevOutputIf;
extern const TApiOp kOpGetExtDevLayoutStyle;
extern const TApiOp kOpSetExtDevLayoutStyle;

/* The parsers of this part do not clear their records first. */
int ParseXmlGetExtDevCap(char *pszAnswer, TNetExtDevCap *ptCap);
int ParseXmlGetExtDevList(char *pszAnswer, TNetExtDevList *ptList);
/* Log the caller's document at level 4 without the texts of its passwords. */
int BuildXmlAddExtDev(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetAddExtDevCfg *ptCfg);
int BuildXmlModifyExtDev(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nIndex, const TNetAddExtDevCfg *ptCfg);
int ParseXmlAddExtDev(char *pszAnswer, TNetExtDevCfgInfo *ptResult);
int BuildXmlDelExtDev(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetExtDevIndexList *ptList);
int BuildXmlGetExtDevOutputIf(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nDevIndex);
int ParseXmlGetExtDevOutputIf(char *pszAnswer, TNetExtDevOutputIfList *ptList);
int BuildXmlGetExtDevLayoutStyle(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nDevIndex, s32 nIfIndex);
int ParseXmlGetExtDevLayoutStyle(char *pszAnswer, TNetExtDevLayoutStyle *ptStyle);
int BuildXmlSetExtDevLayoutStyle(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetExtDevLayoutStyle *ptStyle);

/* ---- shared by the device areas ---- */

/* A found device: "Proto", "Ip" (the text, else the number as dotted text), "Port" and, when bFull,
 * "Mac", "ExtProtoVer", "SecureCode". */
void DevAddItem(CApiReq &r, TXmlNode *ptDev, const TNetDevActiveItem &tItem, bool bFull);
/* A Base64 password child into a text field: absent or empty leaves the field; false when it does not
 * decode or does not fit the field with its terminator. */
bool DevGetPassword(const TXmlNode *ptParent, const char *pszName, char *pszField, size_t nFieldSize);
/* The document that the first child node of ptHolder carries as text, parsed into ptDoc; its top-level
 * "DevCfg", or null (pszParseFail logged when the text does not parse; an empty text fails silently). */
const TXmlNode *DevInnerCfg(const TXmlNode *ptHolder, TXmlDoc *ptDoc, const char *pszParseFail);
/* A "GB28181Cfg" section into the record ("PlatId" too when bPlatId); false on an absent required part,
 * an undecodable password or a short list. */
bool DevReadGbCfg(const TXmlNode *ptGb, TNetGB28181Cfg *ptCfg, bool bPlatId);
/* The caller's document, rewritten into a cleared scratch of nSize bytes, as one CDATA child. */
TXmlNode *DevCfgCdata(CApiReq &r, TXmlNode *ptParent, const char *pszName, const char *pszDevCfg, char *pszScratch,
                      size_t nSize);

#endif

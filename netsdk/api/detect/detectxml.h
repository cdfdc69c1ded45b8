/*
 * Builders and parsers of the detection calls. Every detection kind is read
 * with one "GetAlmCfgReq" that names the kind in "NeedMask" and written with
 * one "SetAlmCfgReq" holding the kind under "CfgList" > "Cfg"; the helpers
 * below are that shared frame. Builders return 1 when the message was
 * written, 0 when not; parsers return 1 when the answer was read (an entry
 * the recorder reports an error for counts as read), 0 when it is not usable.
 */
#ifndef NETSDK_API_DETECT_DETECTXML_H
#define NETSDK_API_DETECT_DETECTXML_H

#include "api/frame/apifn.h"
#include "api/frame/apireq.h"
#include "api/frame/apiwords.h"
#include "core/xml/xmlhelper.h"
#include "netsdkdetect.h"
#include "ulx/ulxtypes.h"

extern const TApiOp kOpGetSmartDetect; /* cordon and area rules */
extern const TApiOp kOpSetSmartDetect;
extern const TApiOp kOpGetChnAlarmCfg;
extern const TApiOp kOpSetChnAlarmCfg;
extern const TApiOp kOpGetChnVideoLostAlarmCfg;
extern const TApiOp kOpSetChnVideoLostAlarmCfg;
extern const TApiOp kOpGetChnShiledDetectCfg;
extern const TApiOp kOpSetChnShiledDetectCfg;

extern const CApiWords kCordonTypeWords; /* NET_CORDON_... */
extern const CApiWords kAreaKindWords;   /* the five area rules' elements by NET_SMART_... */

/* ---- the shared frame ---- */

/* "GetAlmCfgReq" > "NvrChnIDs", "NeedMask" > pszKind, holding "Index" when nSchemeId is not 0. */
int DetectBuildGetIndexed(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszKind,
                          s32 nChnId, s32 nSchemeId);
/* "SetAlmCfgReq" > "CfgList" (with "num" = "1" when bNum) > "Cfg" id > pszKind, whose children fnFill adds. */
int DetectBuildSet(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, bool bNum, s32 nChnId,
                   const char *pszKind, TApiFn<bool(CApiReq &, TXmlNode *)> fnFill);
/* Reads the first entry of "GetAlmCfgResp" > "CfgList": *pnErrNo from its "result"/"errcode"; an entry the
 * recorder reports an error for ends the reading with 1, else fnRead gets the entry's pszKind element (0 when
 * it is absent). */
int DetectParse(char *pszAnswer, const char *pszKind, s32 *pnErrNo, TApiFn<bool(const TXmlNode *)> fnRead);

/* A required element with the required attributes "min" and "max". */
bool DetectRange(const TXmlNode *ptParent, const char *pszName, s32 *pnValue, s32 *pnMin, s32 *pnMax);
/* An optional element with "support" and "max": absent, nothing changes; present without "support", false. */
bool DetectSupported(const TXmlNode *ptParent, const char *pszName, s32 *pbSup, s32 *pnValue, s32 *pnMax);
/* A required point list with the required attributes "max" and "num", each limited to nCap. */
bool DetectPoints(const TXmlNode *ptList, s32 nCap, s32 *pnMax, s32 *pnNum, TNetPoint *ptPoints);
/* "X" and "Y" (and "W", "H") of a required element, each optional. */
bool DetectPoint(const TXmlNode *ptParent, const char *pszName, TNetPoint *pt);
bool DetectRect(const TXmlNode *ptParent, const char *pszName, TNetRect *pt);
void DetectAddPoint(CApiReq &r, TXmlNode *ptParent, const char *pszName, const TNetPoint &t);
void DetectAddRect(CApiReq &r, TXmlNode *ptParent, const char *pszName, const TNetRect &t);

/* ---- warning line and area rules ---- */

int BuildXmlGetCordonCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId, s32 nSchemeId);
int BuildXmlSetCordonCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId, const TNetCordonCfg *ptCfg);
int ParseXmlGetCordonCfg(char *pszAnswer, TNetCordonCfg *ptCfg);
/* 0 for a rule kind other than the five area rules. */
int BuildXmlGetAreaCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId, s32 nSchemeId,
                       u32 eSmartAlarmType);
int BuildXmlSetAreaCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId, u32 eSmartAlarmType,
                       const TNetAreaCfg *ptCfg);
int ParseXmlGetAreaCfg(char *pszAnswer, TNetAreaCfg *ptCfg, u32 eSmartAlarmType);

/* ---- motion, video loss, shield ---- */

int BuildXmlGetChnAlarmCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetChnAlmCfgQuery *ptQuery);
int BuildXmlSetChnAlarmCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetChnDetectCfg *ptCfg);
int ParseXmlGetChnAlarmCfg(char *pszAnswer, TNetChnDetectCfgList *ptList);
int BuildXmlGetChnVideoLostAlarmCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId);
int BuildXmlSetChnVideoLostAlarmCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId, u32 bEnable);
/* *pnCode: the recorder's code for the channel, 0 when read. */
int ParseXmlGetChnVideoLostAlarmCfg(char *pszAnswer, u32 *pbEnable, s32 *pnCode);
int BuildXmlGetChnShiledDetectCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId);
int BuildShiledDetectXml(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetChnDetectCfg *ptCfg);
/* Clears the record first. */
int ParseXmlGetChnShiledDetectCfg(char *pszAnswer, TNetChnDetectCfg *ptCfg);

#endif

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

extern const TApiOp kOpGetSmallDetect; /* the rules whose messages fit 1 KB */
extern const TApiOp kOpSetSmallDetect;

extern const CApiWords kCordonTypeWords; /* NET_CORDON_... */
extern const CApiWords kAreaKindWords;   /* the five area rules' elements by NET_SMART_... */

/* ---- the shared frame ---- */

/* "GetAlmCfgReq" > "NvrChnIDs", "NeedMask" > pszKind, holding "Index" when nSchemeId is not 0. */
int DetectBuildGetIndexed(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszKind,
                          s32 nChnId, s32 nSchemeId);
/* "GetAlmCfgReq" > "NvrChnIDs", "NeedMask" > pszKind with the text "true". */
int DetectBuildGetFlag(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszKind,
                       s32 nChnId);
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
/* Regions of a required list with the required "num" and "max" (each limited to nCap): from its first
 * "Region" on (none: the regions stay unread), each with the required "num" (limited to 8) and its points in
 * document order; regions or points that run out before their counts fail. */
bool DetectRegions(const TXmlNode *ptList, s32 nCap, s32 *pnMax, s32 *pnNum, TNetRegion *ptRegions);
/* "RegionList" with "num" and one "Region" ("num", "Point"s) per entry; false for counts above the arrays. */
bool DetectAddRegions(CApiReq &r, TXmlNode *ptParent, s32 nCap, s32 nNum, const TNetRegion *ptRegions);
bool DetectRegionsFit(s32 nCap, s32 nNum, const TNetRegion *ptRegions);
/* "X" and "Y" (and "W", "H") of a required element, each optional. */
bool DetectPoint(const TXmlNode *ptParent, const char *pszName, TNetPoint *pt);
bool DetectRect(const TXmlNode *ptParent, const char *pszName, TNetRect *pt);
/* "Enable", "CurSel", "VgaWidth", "VgaHeight" of a scheme, each optional (a null field is not read). */
void DetectReadHead(const TXmlNode *ptKind, s32 *pbEnable, s32 *pnCurSel, s32 *pnWidth, s32 *pnHeight);
void DetectAddHead(CApiReq &r, TXmlNode *ptKind, s32 bEnable, s32 nCurSel, s32 nWidth, s32 nHeight);
/* The required attribute "max" of the required element pszName. */
bool DetectMaxOf(const TXmlNode *ptParent, const char *pszName, s32 *pnMax);
/* A required element holding a word, with the required "opt" (its mask, cleared first, gets the codes of the
 * words found in it) and, when pbSup is given, the required "support" ("true" gives 1). A word outside the
 * table leaves *peValue. */
bool DetectOffer(const TXmlNode *ptParent, const char *pszName, const CApiWords &tWords, s32 *pdwOpt, s32 *peValue,
                 s32 *pbSup = nullptr);
/* An optional element with "support", then, when that is "true", the value and the required "max" and "min". */
bool DetectSupportedRange(const TXmlNode *ptParent, const char *pszName, s32 *pbSup, s32 *pnValue, s32 *pnMin,
                          s32 *pnMax);
/* An optional "FrameEnable" with the required "support": the flag from it, the value from the text. */
bool DetectFrameEnable(const TXmlNode *ptParent, s32 *pbSup, s32 *pbValue, bool bValueOnlyWhenSupported);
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

/* ---- further smart rules and plate detection ---- */

int BuildXmlGetVirFocusDetectCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId);
int BuildXmlSetVirFocusDetectCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId,
                                 const TNetVirFocusDetectCfg *ptCfg);
int ParseXmlGetVirFocusDetectCfg(char *pszAnswer, TNetVirFocusDetectCfg *ptCfg);
int BuildXmlGetSceneChangeCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId);
int BuildXmlSetSceneChangeCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId,
                              const TNetSceneChangeCfg *ptCfg);
int ParseXmlGetSceneChangeCfg(char *pszAnswer, TNetSceneChangeCfg *ptCfg);
int BuildXmlGetPeopleGatherCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId, s32 nSchemeId);
int BuildXmlSetPeopleGatherCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId,
                               const TNetPeopleGatherCfg *ptCfg);
int ParseXmlGetPeopleGatherCfg(char *pszAnswer, TNetPeopleGatherCfg *ptCfg);
int BuildXmlGetAudioAbnormalCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId);
int BuildXmlSetAudioAbnormalCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId,
                                const TNetAudioAbnormalCfg *ptCfg);
int ParseXmlGetAudioAbnormalCfg(char *pszAnswer, TNetAudioAbnormalCfg *ptCfg);
int BuildXmlGetAudioMeter(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId);
int ParseXmlGetAudioMeter(char *pszAnswer, TNetAudioMeter *ptMeter);
int BuildXmlGetFaceDetectCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId);
int BuildXmlSetFaceDetectCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId,
                             const TNetFaceDetectCfg *ptCfg);
int ParseXmlGetFaceDetectCfg(char *pszAnswer, TNetFaceDetectCfg *ptCfg);
int BuildXmlGetAccessProtectCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId);
int BuildXmlSetAccessProtectCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId,
                                const TNetAccessProtectCfg *ptCfg);
int ParseXmlGetAccessProtectCfg(char *pszAnswer, TNetAccessProtectCfg *ptCfg);
int BuildXmlGetHumanDetectCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId, s32 nSchemeId);
int BuildXmlSetHumanDetectCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId,
                              const TNetHumanDetectCfg *ptCfg);
int ParseXmlGetHumanDetectCfg(char *pszAnswer, TNetHumanDetectCfg *ptCfg);
int BuildXmlGetPtzTarckCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId, s32 nIndex,
                           u32 eTrackMode);
int BuildXmlSetPtzTarckCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId,
                           const TNetPtzTrackCfg *ptCfg);
int ParseXmlGetPtzTarckCfg(char *pszAnswer, TNetPtzTrackCfg *ptCfg);
int BuildXmlGetPlateDetectCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId, s32 nSchemeId);
/* 0 for counts above the record's arrays. */
int BuildXmlSetPlateDetectCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId,
                              const TNetPlateDetectCfg *ptCfg);
int ParseXmlGetPlateDetectCfg(char *pszAnswer, TNetPlateDetectCfg *ptCfg);

#endif

/*
 * Builders and parsers of the capability queries and of the professional
 * intelligence calls. Professional intelligence is read with one
 * "GetProfeIntelCfgReq" naming the kind in "NeedMask" and written with one
 * "SetProfeIntelCfgReq" holding the kind under the root; its answers carry
 * no per-entry result. Return values as in detectxml.h.
 */
#ifndef NETSDK_API_DETECT_INTELXML_H
#define NETSDK_API_DETECT_INTELXML_H

#include "api/frame/apireq.h"
#include "netsdkintel.h"
#include "ulx/ulxtypes.h"

extern const TApiOp kOpGetBasicIntelCap;
extern const TApiOp kOpGetChnProfeIntelCap;
extern const TApiOp kOpGetChnInteDetectCap;
extern const TApiOp kOpGetChnCap;
extern const TApiOp kOpGetProfeIntelCfg;
extern const TApiOp kOpSetProfeIntelCfg;

int ParseXmlGetBasicIntelCap(char *pszAnswer, TNetBasicIntelCap *ptCap);
int BuildXmlGetChnProfeIntelCap(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId);
int ParseXmlGetChnProfeIntelCap(char *pszAnswer, TNetChnProfeIntelCap *ptCap);
int BuildXmlGetChnInteDetectCap(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId);
int ParseXmlGetChnInteDetectCap(char *pszAnswer, TNetChnInteDetectCap *ptCap);
int BuildXmlGetChnCap(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetChnCapQuery *ptQuery);
/* Clears the list first. */
int ParseXmlGetChnCap(char *pszAnswer, TNetChnCapList *ptList);

/* The read request of any kind that takes no scheme (pszKind "LaneChange", "EmergeLineSnap", ...). */
int BuildXmlGetProfeIntelCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId, const char *pszKind);
int BuildXmlGetChnProFaceDetectCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId);
int BuildXmlSetChnProFaceDetectCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId,
                                   const TNetChnProFaceDetectCfg *ptCfg);
int ParseXmlGetChnProFaceDetectCfg(char *pszAnswer, TNetChnProFaceDetectCfg *ptCfg);
int BuildXmlGetChnProCarSnapCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId);
int BuildXmlSetChnProCarSnapCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId,
                                const TNetChnProCarSnapCfg *ptCfg);
int ParseXmlGetChnProCarSnapCfg(char *pszAnswer, TNetChnProCarSnapCfg *ptCfg);
int BuildXmlGetChnProIllegalParkCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId, s32 nSchemeId);
int BuildXmlSetChnProIllegalParkCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId,
                                    const TNetChnProIllegalParkCfg *ptCfg);
int ParseXmlGetChnProIllegalParkCfg(char *pszAnswer, TNetChnProIllegalParkCfg *ptCfg);
int BuildXmlSetChnLaneChangCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId,
                               const TNetChnLaneChangeCfg *ptCfg);
int ParseXmlGetChnLaneChangCfg(char *pszAnswer, TNetChnLaneChangeCfg *ptCfg);
int BuildXmlSetChnEmergeLineSnapCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId,
                                    const TNetChnEmergeLineSnapCfg *ptCfg);
int ParseXmlGetChnEmergeLineSnapCfg(char *pszAnswer, TNetChnEmergeLineSnapCfg *ptCfg);

#endif

/*
 * Builders and parsers of the channel's PTZ configuration: presets, path
 * cruises, the PTZ position and the azimuth command (return values as in
 * livexml.h).
 */
#ifndef NETSDK_API_LIVE_PTZCFGXML_H
#define NETSDK_API_LIVE_PTZCFGXML_H

#include "api/frame/apireq.h"
#include "api/frame/apiwords.h"
#include "netsdkptz.h"
#include "ulx/ulxtypes.h"

/* The preset and cruise answers can be far larger than any pool class. */
#define PTZCFG_LIST_BUF_SIZE 524288

extern const TApiOp kOpGetPtzPresetAll;
extern const TApiOp kOpGetPathCruiseAll;
extern const TApiOp kOpGetPtzCoordinateCfg;
extern const TApiOp kOpSetPtzAzimuthCfg;

/* NET_PTZ_LANG_ codes and the word sent as "Language". */
extern const CApiWords kPtzLanguageWords;

/* A code outside the language table sends no "Language". */
int BuildXmlGetPtzPresetAll(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId, u32 eLangType);
/* Zeroes the record first; an answer with fewer entries than its "num" fails with the entries read kept. */
int ParseXmlGetPtzPresetAll(char *pszAnswer, TNetPtzPresetList *ptList);
int BuildXmlGetPathCruiseAll(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId);
int ParseXmlGetPathCruiseAll(char *pszAnswer, TNetPathCruiseList *ptList);
int BuildXmlGetPtzCoordinateCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId);
/* Does not clear the record: a missing coordinate keeps the caller's value. */
int ParseXmlGetPtzCoordinateCfg(char *pszAnswer, TNetPtzCoordinate *ptCoord);
int BuildXmlSetPtzAzimuthCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId);

#endif

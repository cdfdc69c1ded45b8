/*
 * Detection schedules and alarm linkage: the shared writers and readers (the
 * schedule's element names are parameters, so other analysis settings that
 * carry a schedule use them too) and the builders and parsers of the eight
 * person-detection and compare-rule calls. Builders return 1, or 0 when the
 * message cannot be written; parsers read in place and return 1, or 0 when
 * the answer is not usable (the record stays as far as it was filled).
 */
#ifndef NETSDK_API_ANALYSIS_DETECTXML_H
#define NETSDK_API_ANALYSIS_DETECTXML_H

#include "api/frame/apireq.h"
#include "api/frame/apiwords.h"
#include "netsdkdetectlink.h"
#include "ulx/ulxtypes.h"

extern const CApiWords kAnaWeekDayWords;     /* Mon Tues Wed Thur Fri Sat Sun Holiday */
extern const CApiWords kAnaUploadPicModeWords; /* alarm_only all */
extern const CApiWords kAnaSoundSelectWords; /* default tts file */

/* Seconds since midnight as "%02d:%02d:%02d"; bEnd writes a time of 24 hours or more as 23:59:59. */
void AnaTimeText(u32 dwSeconds, bool bEnd, char (&achText)[16]);
/* "h:m:s" (each part decimal) into seconds; false for an empty text or one without two colons. */
bool AnaParseTime(const char *pszText, u32 *pdwSeconds);

/* A schedule under ptParent: <pszList num=n> with one <pszEntry num= week=> per day, each with Seg/Beg/End.
 * Counts above the arrays are held to them. */
bool AnaPutTimeList(CApiReq &r, TXmlNode *ptParent, const TNetDetectTimeList &tList, const char *pszList = "TimeList",
                    const char *pszEntry = "Time");
/* The schedule in ptParent's child pszList: its num and a first pszEntry are required (the days are it and the
 * elements after it), as are each day's num and week and each segment's Beg and End. */
bool AnaReadTimeList(const TXmlNode *ptParent, TNetDetectTimeList *ptList, const char *pszList = "TimeList",
                     const char *pszEntry = "Time");

/* The linkage elements under ptParent: bRule sends the uploads' own words and AlarmInterval, otherwise every
 * upload goes as "all" / "face_background" and AlarmInterval is left out. */
bool AnaPutLinkMode(CApiReq &r, TXmlNode *ptParent, const TNetDetectLinkMode &tLink, bool bRule);
/* The linkage from ptParent's children (Regular and PtzList required); nIndex is not touched. */
bool AnaReadLinkMode(const TXmlNode *ptParent, TNetDetectLinkMode *ptLink);
/* The same from other places: the flags from ptRegular (required), UploadList and AlarmSound from ptNear's
 * children, OutList, Rec, Snap and PtzList from ptParent's. */
bool AnaReadLinkModeAt(const TXmlNode *ptRegular, const TXmlNode *ptNear, const TXmlNode *ptParent,
                       TNetDetectLinkMode *ptLink);

/* The eight calls' operations: index 0 for the person calls (ChnId), 1 for the rule calls (Index). */
extern const TApiOp kOpGetDetectTime[2];
extern const TApiOp kOpSetDetectTime[2];
extern const TApiOp kOpGetLinkMode[2];
extern const TApiOp kOpSetLinkMode[2];

int BuildXmlGetDetect(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, bool bRule, s32 nId);
int BuildXmlSetDetectTime(const char *pszAuthInfo, char *pszBuf, int nBufLen, bool bRule, s32 nId,
                          const TNetDetectTimeList &tList);
int BuildXmlSetLinkMode(const char *pszAuthInfo, char *pszBuf, int nBufLen, bool bRule, s32 nId,
                        const TNetDetectLinkMode &tLink);
int ParseXmlGetDetectTime(char *pszAnswer, bool bRule, TNetDetectTimeList *ptList);
int ParseXmlGetLinkMode(char *pszAnswer, bool bRule, TNetDetectLinkMode *ptLink);

#endif

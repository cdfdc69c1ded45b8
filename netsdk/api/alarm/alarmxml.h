/*
 * Builders and parsers of the alarm calls. Builders write the whole message
 * into a buffer of nBufLen bytes and return 1, or 0 when it cannot be
 * written; parsers read the answer in place and return 1, or 0 when it is not
 * usable. Builders read no entry past a record's array: a count above it
 * makes them return 0 (the exported calls refuse such a count beforehand).
 */
#ifndef NETSDK_API_ALARM_ALARMXML_H
#define NETSDK_API_ALARM_ALARMXML_H

#include "api/frame/apireq.h"
#include "api/frame/apiwords.h"
#include "core/xml/xmlhelper.h"
#include "netsdkalarm.h"
#include "ulx/ulxtypes.h"

extern const TApiOp kOpGetNvrAlarmInCfg;
extern const TApiOp kOpSetNvrAlarmInCfg;
extern const TApiOp kOpGetChnAlarmInCfg;
extern const TApiOp kOpSetChnAlarmInCfg;
extern const TApiOp kOpGetAlarmOutCfg;
extern const TApiOp kOpSetAlarmOutCfg;
extern const TApiOp kOpAlarmSoundTest;
extern const TApiOp kOpGetAlarmGuardTime;
extern const TApiOp kOpSetAlarmGuardTime;
extern const TApiOp kOpAlarmInCopy;
extern const TApiOp kOpGetAlarmLinkCfg;
extern const TApiOp kOpSetAlarmLinkCfg;
extern const TApiOp kOpGetSysAlarmCfg;
extern const TApiOp kOpSetSysAlarmCfg;
extern const TApiOp kOpGetAlarmLinkCap;  /* the envelope alone */
extern const TApiOp kOpGetNvrAlarmState; /* the envelope alone */
extern const TApiOp kOpGetChnAlarmState;
extern const TApiOp kOpAlarmRemove;

/* Wire words of the alarm records. */
extern const CApiWords kAlmSrcWords;   /* NET_ALMSRC_... */
extern const CApiWords kSmartWords;    /* NET_SMART_..., all fourteen */
extern const CApiWords kSysAlmWords;   /* NET_SYSALM_... */
extern const CApiWords kSoundWords;    /* NET_SOUND_... */
extern const CApiWords kGuardDayWords; /* NET_GUARD_... */

/* ---- alarm sources, shared by every request and answer that carries "AlmSrc"
 * ---- */

/* Appends "AlmSrc" with "DevID", "Type" and "Num"; kind "Sys" gets its "Type"
 * only when bSys (no "Num"). */
TXmlNode *BuildXmlAlmSrc(CApiReq &r, TXmlNode *ptParent, const TNetAlarmSrc &tSrc, bool bSys);

/* How an answer's "AlmSrc" is read. */
struct TAlmSrcRead {
    u32 dwKinds;     /* bit 1 << kind for every kind taken; another kind leaves
                        eAlmSrcType 0 */
    u32 dwSmartMax;  /* the last smart kind recognised (12 or 14) */
    bool bNumAlways; /* "Num" required for every kind */
};
/* Reads the source into ptSrc (kind "Sys" gives its word's bit in *pdwSysType,
 * when given). False for a missing "Type", or a missing "Num" where it is
 * required. */
bool ParseXmlAlmSrc(const TXmlNode *ptAlmSrc, const TAlmSrcRead &tRead, TNetAlarmSrc *ptSrc, u32 *pdwSysType);

/* The recorder's alarm time ("2023-07-01T12:34:56.000+08:00") as "2023-07-01
 * 12:34:56+08:00": the first "T" becomes a blank and a fraction of seconds
 * after the 19th character is dropped; a text shorter than 19 characters or
 * without "T" is kept as it is. At most nOutSize - 1 bytes, terminated. */
void AlarmTimeText(const char *pszIn, char *pszOut, size_t nOutSize);

/* ---- alarm inputs, outputs, sound test ---- */

int BuildXmlGetNvrAlarmInCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszAlmIns);
int BuildXmlGetChnAlarmInCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId, const char *pszAlmIns);
int BuildXmlSetNvrAlarmInCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetAlarmInList *ptList);
int BuildXmlSetChnAlarmInCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId,
                             const TNetAlarmInList *ptList);
/* Clear the record first; the channel form also reads "Enable". */
int ParseXmlGetNvrAlarmInCfg(char *pszAnswer, TNetAlarmInList *ptList);
int ParseXmlGetChnAlarmInCfg(char *pszAnswer, TNetAlarmInList *ptList);

int BuildXmlGetAlarmOutCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetAlarmOutCfg *ptCfg);
int BuildXmlSetAlarmOutCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetAlarmOutCfg *ptCfg);
/* Does not clear the record (nDevId stays). */
int ParseXmlGetAlarmOutCfg(char *pszAnswer, TNetAlarmOutCfg *ptCfg);

int BuildXmlAlarmSoundTest(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetAlarmSoundTest *ptTest);

/* ---- guard time and alarm-input copy ---- */

int BuildXmlGetAlarmGuardTime(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetAlarmSrc *ptSrc);
/* 0 as well for a day outside Monday .. holidays (it has no week word). */
int BuildXmlSetAlarmGuardTime(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetAlarmGuardTime *ptTime);
int ParseXmlGetAlarmGuardTime(char *pszAnswer, TNetAlarmGuardTime *ptTime);
int BuildXmlAlarmInCopy(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetAlarmInCopy *ptCopy);

/* ---- linkage, system alarms, capabilities ---- */

int BuildXmlGetAlarmLinkCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetAlarmSrc *ptSrc);
int BuildXmlSetAlarmLinkCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetAlarmLinkCfg *ptCfg);
int ParseXmlGetAlarmLinkCfg(char *pszAnswer, TNetAlarmLinkCfg *ptCfg);

int BuildXmlGetSysAlarmCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen);
/* 0 as well for an entry whose type is not one system alarm bit. */
int BuildXmlSetSysAlarmCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetSysAlarmCfg *ptCfg);
int ParseXmlGetSysAlarmCfg(char *pszAnswer, TNetSysAlarmCfg *ptCfg);

int ParseXmlGetAlarmLinkCap(char *pszAnswer, TNetAlarmLinkCap *ptCap);

/* ---- active alarms ---- */

int BuildXmlGetChnAlarmState(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnIdStart, s32 nChnIdEnd);
int BuildXmlAlarmRemove(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetAlarmStateList *ptList);
/* The recorder's list takes system alarms, the channels' list access
 * protection. */
int ParseXmlGetNvrAlarmState(char *pszAnswer, TNetAlarmStateList *ptList);
int ParseXmlGetChnAlarmState(char *pszAnswer, TNetAlarmStateList *ptList);

#endif

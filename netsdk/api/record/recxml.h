/*
 * Operations, event tables and parsers of the recording calls. Parsers read
 * the answer in place and return 1, or 0 when it is not usable.
 */
#ifndef NETSDK_API_RECORD_RECXML_H
#define NETSDK_API_RECORD_RECXML_H

#include "api/frame/apireq.h"
#include "api/frame/apiwords.h"
#include "netsdkrecord.h"
#include "ulx/ulxtypes.h"

extern const TApiOp kOpGetRecCap;           /* the envelope alone */
extern const TApiOp kOpGetCurDownLoadPort;  /* the envelope alone */
extern const TApiOp kOpDownloadStart;
extern const TApiOp kOpDownloadKeep;        /* the envelope alone */
extern const TApiOp kOpDownloadStop;        /* the envelope alone */

/* Every record event code with its word (searches and the found recordings), and every snapshot event code. */
extern const CApiWords kRecEventWords;
extern const CApiWords kSnapEventWords;
/* The words the event-type calls report, in the basic and the intelligent mask. */
extern const CApiWords kRecBaseOfferWords;
extern const CApiWords kRecSmartOfferWords;
extern const CApiWords kSnapBaseOfferWords;
extern const CApiWords kSnapSmartOfferWords;
/* The words whose codes a found picture's event text collects (every snapshot word but "all_smart_evt"). */
extern const CApiWords kSnapFoundWords;
/* The prefix of a user-defined event's word ("usrdef_%d", 1 to NET_MAX_USRDEF_EVENT_NUM). */
#define REC_USRDEF_PREFIX "usrdef_"
/* Each comma-separated piece of pszText that holds "usrdef_" and a number 1..16 sets that event's entry to 1. */
void RecReadUsrDef(const char *pszText, u32 *abUsrDef);

/* Clears the record first. */
int ParseXmlGetRecMgrCap(char *pszAnswer, TNetRecMgrCap *ptCap);

/* What an event-type read found: the two masks and the user-defined events. */
struct TRecEventOffer {
    u32 dwBase;
    u32 dwSmart;
    u32 abUsrDef[NET_MAX_USRDEF_EVENT_NUM];
};
/*
 * The event list (RecEvent, or SnapEvent when bSnap) of a capability answer:
 * NET_OK with *ptOffer filled, ERR_NET_NOT_FOUND without the list,
 * ERR_NET_PARSE_FAILED for an answer that is not usable or a list without
 * its offer.
 */
s32 ParseXmlGetRecEventOffer(char *pszAnswer, bool bSnap, TRecEventOffer *ptOffer);

/* The port the answer names into *pwPort (left as it was without Port). */
int ParseXmlGetCurDownLoadPort(char *pszAnswer, u16 *pwPort);
int BuildXmlDownloadStart(const char *pszAuthInfo, char *pszBuf, int nBufLen, u16 wPort);

#endif

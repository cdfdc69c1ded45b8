/*
 * Builders and parsers of the recent detection and comparison lists.
 * Builders return 1, or 0 when the message cannot be written; parsers read
 * the answer in place and return 1, or 0 when it is not usable. The parsers
 * never touch the items' picture pointers: the push channel owns those.
 */
#ifndef NETSDK_API_ANALYSIS_RECENTXML_H
#define NETSDK_API_ANALYSIS_RECENTXML_H

#include "api/frame/apireq.h"
#include "core/xml/xmlhelper.h"
#include "netsdkanalysis.h"
#include "ulx/ulxtypes.h"

extern const TApiOp kOpGetRecentDetectPushMsg;
extern const TApiOp kOpGetRecentCmpPushMsg;

/* A kind outside face, car, person and all sends no MsgType. */
int BuildXmlGetRecentDetect(const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszChnIds,
                            u32 eMsgType);
int BuildXmlGetRecentCmp(const char *pszAuthInfo, char *pszBuf, int nBufLen);
/* Keeps what the caller put in fields the answer leaves out. */
int ParseXmlGetRecentDetect(char *pszAnswer, TNetDetectSnapList *ptList);
/* Clears the record first. */
int ParseXmlGetRecentCmp(char *pszAnswer, TNetCmpAlarmList *ptList);

/* The car member and the car snapshot of a comparison alarm (recent lists and alarm-log searches alike):
 * fields whose elements are missing stay as they were; the snapshot's search-only fields are not touched. A
 * custom label index outside 1 to 3 fails the member. */
bool CmpReadCarMember(const TXmlNode *ptMember, TNetCarLibMemberInfo *pt);
void CmpReadCarSnap(const TXmlNode *ptSnap, TNetCarSnapInfo *pt);

#endif

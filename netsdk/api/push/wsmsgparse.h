/*
 * Parsers of the documents that a recorder pushes over the WebSocket channel.
 * Each fills a TNetWsMsg whose fields are 0 but dwHandle, and attaches a body
 * allocated with the C heap; whatever the result, the caller releases it with
 * FreeWsMsgBody once the message callback has returned.
 */
#ifndef NETSDK_API_PUSH_WSMSGPARSE_H
#define NETSDK_API_PUSH_WSMSGPARSE_H

#include "core/xml/xmlhelper.h"
#include "netsdkwsmsg.h"

/*
 * 1 when the text was taken as a message (the callback is then called, also
 * with eMsgType 0 for a kind that is not recognised), 0 when it was not or the
 * parse failed. The text must be 0-terminated and writable: it is parsed in place.
 */
int ParseXmlWsMsg(char *pszText, TNetWsMsg *ptMsg);
int ParseXmlAisMsgNotify(char *pszText, TNetWsMsg *ptMsg);
int ParseXmlSmallvideoReportResNotify(char *pszText, TNetWsMsg *ptMsg);

/* Bodies of the analysis messages "face", "car", "person"; ptPushMsg may be null. */
int ParseXmlDetectSnapMsg(const TXmlNode *ptAisMsgNotify, const char *pszType, const TXmlNode *ptPushMsg,
                          TNetWsMsg *ptMsg);
/* Bodies of the comparison alarms; ptPushMsg may be null. */
int ParseXmlCmpAlarmMsg(const TXmlNode *ptPushMsg, TNetWsMsg *ptMsg);

/* Frees the body and the pictures it points to, and clears pBuf and dwBufLen. */
void FreeWsMsgBody(TNetWsMsg *ptMsg);

#endif

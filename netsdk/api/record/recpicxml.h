/*
 * Operations, builders and parsers of the stored pictures: the search, one
 * page per call, and the download of one picture's bytes.
 */
#ifndef NETSDK_API_RECORD_RECPICXML_H
#define NETSDK_API_RECORD_RECPICXML_H

#include "api/frame/apireq.h"
#include "netsdkrecord.h"
#include "ulx/ulxtypes.h"

/* The largest picture a caller takes (its 5 MB buffer) with room for the answer's head. */
#define SNAPPIC_MAX_LEN (5 * 1024 * 1024)
#define SNAPPIC_BUF_SIZE (SNAPPIC_MAX_LEN + 64 * 1024)

extern const TApiOp kOpSnapPicQuery;
extern const TApiOp kOpSnapPicDownload; /* a heap block of SNAPPIC_BUF_SIZE; the answer is the bytes */

/*
 * The Event of a condition: a user-defined event when one is named, else the
 * word of dwEventType; the collective intelligent word spelled out for a
 * recorder that does not know it (bCollective false). Nothing for a code
 * outside the table.
 */
int BuildXmlSnapPicQuery(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetQuerySnapPicCond &tCond,
                         bool bCollective);
/* Clears the list first. */
int ParseXmlSnapPicQuery(char *pszAnswer, TNetSnapPicList *ptList);

int BuildXmlSnapPicDownload(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetGetSnapPic &tPic);

#endif

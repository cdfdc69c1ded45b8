/*
 * Builder and parsers of the device-list export and import. The list is one
 * text that the SDK passes on without reading it.
 */
#ifndef NETSDK_API_DEVLIST_DEVLISTXML_H
#define NETSDK_API_DEVLIST_DEVLISTXML_H

#include "api/frame/apireq.h"
#include "ulx/ulxtypes.h"

extern const TApiOp kOpExportDevList; /* the envelope alone */
extern const TApiOp kOpImportDevList;

/* The list goes as one CDATA section, byte for byte ("]]>" in it splits the section). */
int BuildXmlImportDevList(const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszDevList);
/*
 * The text of "DevList" (its CDATA sections and text joined) into pszDevList, which holds nSize bytes,
 * terminated; an empty "DevList" gives "". *pnRet: 0, or ERR_NET_RECV_OUT_MEM (pszDevList emptied) for a list
 * that does not fit. 0 without "ExportDevListResp" or "DevList".
 */
int ParseXmlExportDevList(char *pszAnswer, char *pszDevList, size_t nSize, s32 *pnRet);
/*
 * *pnRet and *pnErrLine are set to 0 first; "Success" other than "true" gives the recorder's "ErrCode" (or
 * ERR_NET_UNKNOW when it names none) and "ErrLine", which must both be there. 0 without the root or "Success".
 */
int ParseXmlImportDevList(char *pszAnswer, s32 *pnRet, s32 *pnErrLine);

#endif

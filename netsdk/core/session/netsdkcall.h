/*
 * The common shape of a session-bound device call: the session copied
 * (ERR_NET_INVALID_HANDLE), a request buffer from the pools
 * (ERR_NET_ALLOC_MEM_FAILED), the request built into it (ERR_NET_SEND_OUT_MEM),
 * CHttpApp::Post with the session's connection record, and the answer read
 * from the same buffer. The buffer goes back to its pool on every path.
 */
#ifndef NETSDK_CORE_SESSION_NETSDKCALL_H
#define NETSDK_CORE_SESSION_NETSDKCALL_H

#include <functional>
#include <string>

#include "core/session/netsdkdata.h"
#include "core/xml/xmlhelper.h"
#include "ulx/ulxtypes.h"

/* Writes the request into the buffer: 1, or 0 when it does not fit. */
typedef std::function<int(char *pszBuf, int nBufLen, const TNetHandleInfo &tInfo)> TNetSdkBuild;
/* Reads the answer body (terminated, in the buffer; it may be changed): an SDK result code. */
typedef std::function<s32(char *pszBody)> TNetSdkAnswer;

s32 NetSdkDeviceCall(u32 dwHandle, u32 dwBufSize, const TNetSdkBuild &fnBuild, BOOL bCheckStatus,
                     const TNetSdkAnswer &fnAnswer);

/* A builder that puts the request element ptRequest into the envelope POSTed to pszPath. */
TNetSdkBuild NetSdkXmlRequest(const char *pszPath, const TXmlNode *ptRequest);

/* Caller text in the form the device takes: UTF-8 when the encoding setting is GBK or bForce is set. */
bool NetSdkTextToDevice(const char *pszText, std::string *pstrOut, BOOL bForce = FALSE);
/* Device text in the caller's form, in place: GBK when the encoding setting is GBK or bForce is set.
 * False only when the text is not UTF-8. */
bool NetSdkTextFromDevice(std::string *pstrText, BOOL bForce = FALSE);

#endif

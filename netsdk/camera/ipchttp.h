/*
 * Camera request heads and the five request forms. Every writer takes the
 * size of its buffer: a request whose head, body and terminator do not fit
 * is not written (the buffer then holds an empty text) and the writer fails.
 */
#ifndef NETSDK_CAMERA_IPCHTTP_H
#define NETSDK_CAMERA_IPCHTTP_H

#include <functional>

#include "core/xml/xmlhelper.h"
#include "ulx/ulxtypes.h"

/*
 * The camera request head for the method and path; the Content-Length line
 * only for a length above 0. FALSE when the buffer is missing or too small,
 * or the method or path cannot stand in a request line.
 */
BOOL Build_HttpHeader(char *pszBuf, int nBufLen, const char *pszMethod, const char *pszPath, s32 nContentLen);
/* The POST head for the body, then the body. */
BOOL Build_HttpPostHeader(char *pszBuf, int nBufLen, const char *pszBody, const char *pszPath, s32 nContentLen);

/* Head-only request (no body). */
BOOL IpcBuildHeadOnly(char *pszBuf, int nBufLen, const char *pszMethod, const char *pszPath);
/* Head for the printed document, then the document. */
BOOL IpcBuildDocRequest(char *pszBuf, int nBufLen, const char *pszMethod, const char *pszPath, const TXmlDoc *ptDoc);

/* Adds the parameter element's children; false fails the build. */
typedef std::function<bool(TXmlDoc *ptDoc, TXmlNode *ptParam)> FIpcParamChildren;

/*
 * A POST carrying the session's credential document: with pszParamName the
 * parameter element is added to it and filled by fnChildren (which may be
 * empty); without, the credential document goes alone. FALSE when the
 * credential does not parse or has no "contentroot", or the request does not fit.
 */
enum EIpcParamForm {
    IPC_PARAM_NS,    /* " version" and "xmlns" attributes */
    IPC_PARAM_PLAIN, /* no attributes */
};
BOOL IpcBuildCredentialRequest(char *pszBuf, int nBufLen, const char *pszAuthInfo, const char *pszPath,
                               const char *pszParamName, const FIpcParamChildren &fnChildren = nullptr,
                               EIpcParamForm eForm = IPC_PARAM_NS);
/* A POST whose body is the stored credential text as it stands. */
BOOL IpcBuildStoredCredential(char *pszBuf, int nBufLen, const char *pszAuthInfo, const char *pszPath);

#endif

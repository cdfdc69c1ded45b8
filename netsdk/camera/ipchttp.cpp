/*
 * Writes camera HTTP requests as text into a buffer supplied by the caller. Each head comes from
 * WriteHead, which checks method and path and keeps room for a body; the body, either plain text
 * or a printed XML document, is then placed directly behind it. A credential request parses the
 * session's credential, extends that document with the parameter element and goes on through
 * IpcBuildDocRequest.
 */
#include "camera/ipchttp.h"

#include <stdio.h>
#include <string.h>

#include "camera/ipcsettings.h"
#include "camera/ipcxml.h"
#include "core/xml/netsdkmsg.h"

namespace {

// The method is copied into the request line unescaped, so a space or line break in it would alter
// the line. Only capital letters pass: "GET" is accepted, "get" and an empty text are not.
bool MethodIsSafe(const char *pszMethod)
{
    if (pszMethod == nullptr || pszMethod[0] == '\0') {
        return false;
    }
    for (const char *p = pszMethod; *p != '\0'; p++) {
        if (*p < 'A' || *p > 'Z') {
            return false;
        }
    }
    return true;
}

// The head's length, or -1 when it cannot be written into nBufLen bytes with nReserve bytes behind it.
int WriteHead(char *pszBuf, int nBufLen, const char *pszMethod, const char *pszPath, s32 nContentLen, int nReserve)
{
    if (pszBuf == nullptr || nBufLen < 1) {
        return -1;
    }
    // Emptied before the first check so that a rejected method or path leaves an empty text and
    // not the buffer's former content.
    pszBuf[0] = '\0';
    if (!MethodIsSafe(pszMethod) || !NetSdkPathIsSafe(pszPath)) {
        return -1;
    }
    char achHost[IPC_HOST_MAX];
    IpcGetHttpHost(achHost, sizeof(achHost));
    // Stays empty for a length of 0 or below, in which case the "%s" in the head adds no line at
    // all.
    char achLength[40] = "";
    if (nContentLen > 0) {
        snprintf(achLength, sizeof(achLength), "Content-Length: %d\r\n", nContentLen);
    }
    const int n = snprintf(pszBuf, static_cast<size_t>(nBufLen),
                           "%s %s HTTP/1.1\r\n"
                           "Host:%s\r\n"
                           "User-agent:Mozilla/4.0\r\n"
                           "Content-Type: application/x-www-form-urlencoded\r\n"
                           "%s"
                           "Accept-language:en-us,cn\r\n"
                           "Referer: ipcsdk\r\n"
                           "Connecton:Keep-Alive\r\n\r\n",
                           pszMethod, pszPath, achHost, achLength);
    // snprintf returns the length the full text would need, so a cut head shows up here too. The
    // ">=" keeps one byte for the terminator: a head of 300 and a body of 100 fail with 400 bytes
    // and fit in 401. The sum is formed in long long so that it cannot overflow an int.
    if (n < 0 || static_cast<long long>(n) + nReserve >= nBufLen) {
        pszBuf[0] = '\0';
        return -1;
    }
    return n;
}

}  // namespace

BOOL Build_HttpHeader(char *pszBuf, int nBufLen, const char *pszMethod, const char *pszPath, s32 nContentLen)
{
    return WriteHead(pszBuf, nBufLen, pszMethod, pszPath, nContentLen, 0) >= 0;
}

BOOL Build_HttpPostHeader(char *pszBuf, int nBufLen, const char *pszBody, const char *pszPath, s32 nContentLen)
{
    if (pszBody == nullptr) {
        return FALSE;
    }
    const size_t nBody = strlen(pszBody);
    // A body that fills the buffer by itself is refused before WriteHead runs, which is why the
    // buffer is emptied here. The test also guarantees that the later cast of nBody to int keeps
    // its value.
    if (nBody >= static_cast<size_t>(nBufLen > 0 ? nBufLen : 0)) {
        if (pszBuf != nullptr && nBufLen > 0) {
            pszBuf[0] = '\0';
        }
        return FALSE;
    }
    const int nHead = WriteHead(pszBuf, nBufLen, "POST", pszPath, nContentLen, static_cast<int>(nBody));
    if (nHead < 0) {
        return FALSE;
    }
    // The extra byte is the body's terminator, for which WriteHead left room.
    memcpy(pszBuf + nHead, pszBody, nBody + 1);
    return TRUE;
}

BOOL IpcBuildHeadOnly(char *pszBuf, int nBufLen, const char *pszMethod, const char *pszPath)
{
    return Build_HttpHeader(pszBuf, nBufLen, pszMethod, pszPath, 0);
}

BOOL IpcBuildDocRequest(char *pszBuf, int nBufLen, const char *pszMethod, const char *pszPath, const TXmlDoc *ptDoc)
{
    if (ptDoc == nullptr) {
        return FALSE;
    }
    // The length is needed before printing, because the head in front of the document announces it
    // and reserves the space.
    const int nBody = XmlPrintedLen(ptDoc);
    if (nBody < 0) {
        return FALSE;
    }
    const int nHead = WriteHead(pszBuf, nBufLen, pszMethod, pszPath, nBody, nBody);
    if (nHead < 0) {
        return FALSE;
    }
    // A printed length other than the announced one would contradict Content-Length, so it counts
    // as failure.
    return XmlPrint(ptDoc, pszBuf + nHead, nBufLen - nHead) == nBody;
}

BOOL IpcBuildCredentialRequest(char *pszBuf, int nBufLen, const char *pszAuthInfo, const char *pszPath,
                               const char *pszParamName, const FIpcParamChildren &fnChildren,
                               EIpcParamForm eForm)
{
    // The credential can be refused before WriteHead is reached, so the buffer has to be emptied
    // here for those exits.
    if (pszBuf != nullptr && nBufLen > 0) {
        pszBuf[0] = '\0';
    }
    CIpcCredentialDoc cCred;
    if (!cCred.Load(pszAuthInfo) || cCred.Doc()->first_node("contentroot") == nullptr) {
        return FALSE;
    }
    if (pszParamName != nullptr) {
        TXmlNode *ptParam = eForm == IPC_PARAM_PLAIN ? Build_XmlPlainParamNode(cCred.Doc(), pszParamName)
                                                     : Build_XmlParamNode(cCred.Doc(), pszParamName);
        // An empty fnChildren is allowed and leaves the parameter element without children;
        // calling it untested would throw.
        if (ptParam == nullptr || (fnChildren && !fnChildren(cCred.Doc(), ptParam))) {
            return FALSE;
        }
    }
    return IpcBuildDocRequest(pszBuf, nBufLen, "POST", pszPath, cCred.Doc());
}

BOOL IpcBuildStoredCredential(char *pszBuf, int nBufLen, const char *pszAuthInfo, const char *pszPath)
{
    if (pszAuthInfo == nullptr) {
        return FALSE;
    }
    return Build_HttpPostHeader(pszBuf, nBufLen, pszAuthInfo, pszPath, static_cast<s32>(strlen(pszAuthInfo)));
}

// Request heads and envelopes. One composer serves every envelope so that the
// size rule and the body layout live in one place.
#include "core/xml/netsdkmsg.h"

#include <stdio.h>
#include <string.h>

#include <mutex>

#include "core/settings/netsdkglobal.h"
#include "core/text/netsdkstr.h"
#include "netsdkerrno.h"
#include "ulx/debuglog.h"

namespace {

// Guards g_achHost, which NetSdkSetHttpHost may change while another thread builds a request.
std::mutex g_tHostLock;
char g_achHost[NETSDK_HOST_MAX] = "127.0.0.1";

const char kUserAgent[] = "Mozilla/5.0 (Windows NT 10.0; WOW64; Trident/7.0; rv:11.0) like Gecko";

// A CR or LF would end the header line and let the rest of the value start a new one; a quote
// would close the quoted file name early.
bool HasHeaderBreaker(const char *psz)
{
    return strpbrk(psz, "\r\n\"") != nullptr;
}

// Accepts only a non-empty run of capitals A to Z, since the method is written unescaped at the
// start of the request line.
bool MethodIsSafe(const char *pszMethod)
{
    if (pszMethod[0] == '\0') {
        return false;
    }
    for (const char *p = pszMethod; *p != '\0'; p++) {
        if (*p < 'A' || *p > 'Z') {
            return false;
        }
    }
    return true;
}

// Writes the head; its length, or -1 for an unsafe argument, -2 when it does not fit.
int WriteHead(char *pszDst, size_t nDstSize, const char *pszMethod, const char *pszPath, size_t nContentLen)
{
    // Checked before anything is written, so -1 leaves pszDst untouched, whereas -2 can leave a
    // cut head there that the callers clear.
    if (!MethodIsSafe(pszMethod) || !NetSdkPathIsSafe(pszPath)) {
        return -1;
    }
    char achHost[NETSDK_HOST_MAX];
    NetSdkGetHttpHost(achHost, sizeof(achHost));
    const int n = snprintf(pszDst, nDstSize,
                           "%s %s HTTP/1.1\r\nContent-Length:%zu\r\nHost:%s\r\nUser-Agent: %s\r\n"
                           "Connecton:Keep-Alive\r\n\r\n",
                           pszMethod, pszPath, nContentLen, achHost, kUserAgent);
    // snprintf returns the length the full text needs, so a result equal to the size already means
    // that the last character was lost to the terminator.
    if (n < 0 || static_cast<size_t>(n) >= nDstSize) {
        return -2;
    }
    return n;
}

// An envelope: pszOpen, the block, the request (text or element), pszClose.
struct TEnvelope {
    // The builders set at most one of pszRequest and ptRequest. With both null the envelope holds
    // just the authentication block.
    const char *pszOpen;
    const char *pszAuthInfo;
    const char *pszRequest;
    const TXmlNode *ptRequest;
    const char *pszClose;

    // The body length without the terminator, which is also the Content-Length. A negative
    // nPrinted makes the sum meaningless, so Compose must refuse it before the body is written.
    size_t Length(int nPrinted) const
    {
        return strlen(pszOpen) + strlen(pszAuthInfo) + (pszRequest != nullptr ? strlen(pszRequest) : 0) +
               static_cast<size_t>(nPrinted) + strlen(pszClose);
    }
};

// Copies without a terminator and returns the next write position; WriteEnvelope terminates the
// text once at its end.
size_t Append(char *pszDst, size_t nPos, const char *psz)
{
    const size_t n = strlen(psz);
    memcpy(pszDst + nPos, psz, n);
    return nPos + n;
}

// Writes the envelope at pszDst + nPos; the caller made sure that it fits.
void WriteEnvelope(char *pszDst, size_t nPos, size_t nBufLen, const TEnvelope &t)
{
    nPos = Append(pszDst, nPos, t.pszOpen);
    nPos = Append(pszDst, nPos, t.pszAuthInfo);
    if (t.pszRequest != nullptr) {
        nPos = Append(pszDst, nPos, t.pszRequest);
    }
    if (t.ptRequest != nullptr) {
        // The printed length moves the position forward, so this relies on Compose having measured
        // the same tree and found that it fits.
        nPos += static_cast<size_t>(XmlPrint(t.ptRequest, pszDst + nPos, static_cast<int>(nBufLen - nPos)));
    }
    nPos = Append(pszDst, nPos, t.pszClose);
    pszDst[nPos] = '\0';
}

// Tells a failure for lack of room from other failures that also return 0. It is kept per thread,
// so builds on different threads do not mix. A successful build does not reset it; take the flag
// beforehand if an older failure must not count.
thread_local bool t_bOutOfRoom = false;

// Head (when pszMethod is given) and envelope into pszDst; 1 or 0.
int Compose(const char *pszFunc, char *pszDst, int nBufLen, const char *pszPath, const char *pszMethod,
            const TEnvelope &t, bool bClear)
{
    // The authentication block may be empty but not null. A path is needed only when there is a
    // method, because without a method no head is written.
    if (pszDst == nullptr || nBufLen < 1 || t.pszAuthInfo == nullptr ||
        (pszMethod != nullptr && pszPath == nullptr)) {
        return 0;
    }
    if (bClear) {
        memset(pszDst, 0, static_cast<size_t>(nBufLen));
    }
    // The body is measured before it is written, because the head in front of it has to state its
    // length.
    const int nPrinted = t.ptRequest != nullptr ? XmlPrintedLen(t.ptRequest) : 0;
    const size_t nBody = t.Length(nPrinted);
    size_t nHead = 0;
    if (pszMethod != nullptr) {
        const int n = WriteHead(pszDst, static_cast<size_t>(nBufLen), pszMethod, pszPath, nBody);
        if (n == -1) {
            pszDst[0] = '\0';
            return 0;
        }
        if (n == -2) {
            pszDst[0] = '\0';
            DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[%s] pszXmlOut too small, nBufLen=%d\n", pszFunc, nBufLen);
            t_bOutOfRoom = true;
            return 0;
        }
        nHead = static_cast<size_t>(n);
    }
    // The >= keeps one byte for the terminator. In BuildWsMsg, an empty authentication block and
    // the message "<a/>" make 7 + 4 + 8 = 19 characters, so a buffer of 19 is refused and one of
    // 20 accepted.
    if (nPrinted < 0 || nHead + nBody >= static_cast<size_t>(nBufLen)) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[%s] pszXmlOut too small, nBufLen=%d\n", pszFunc, nBufLen);
        t_bOutOfRoom = nPrinted >= 0;
        return 0;
    }
    WriteEnvelope(pszDst, nHead, static_cast<size_t>(nBufLen), t);
    return 1;
}

}  // namespace

// Returns the calling thread's flag and clears it, so a second call without a new failure gives
// false.
bool NetSdkMsgTakeOutOfRoom(void)
{
    const bool b = t_bOutOfRoom;
    t_bOutOfRoom = false;
    return b;
}

// A host that is too long is refused rather than cut, and a refused host leaves the current one in
// place.
int NetSdkSetHttpHost(const char *pszHost)
{
    if (pszHost == nullptr || pszHost[0] == '\0' || strlen(pszHost) >= NETSDK_HOST_MAX) {
        return ERR_NET_INVALID_PARAM;
    }
    for (const char *p = pszHost; *p != '\0'; p++) {
        const unsigned char ch = static_cast<unsigned char>(*p);
        // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative and
        // count as control characters.
        if (ch <= ' ' || ch == 0x7F || ch == '"') {
            return ERR_NET_INVALID_PARAM;
        }
    }
    std::lock_guard<std::mutex> tGuard(g_tHostLock);
    snprintf(g_achHost, sizeof(g_achHost), "%s", pszHost);
    return NET_OK;
}

void NetSdkGetHttpHost(char *pszOut, int nSize)
{
    // Copies under the lock, so the caller gets either the old or the new host, not a mix of both.
    std::lock_guard<std::mutex> tGuard(g_tHostLock);
    SafeStrncpy(pszOut, g_achHost, nSize);
}

// A space would end the target within the request line, and a CR or LF would end the line itself.
// An empty path fails on the leading slash; a query and bytes from 0x80 up pass.
BOOL NetSdkPathIsSafe(const char *pszPath)
{
    if (pszPath == nullptr || pszPath[0] != '/') {
        return FALSE;
    }
    for (const char *p = pszPath; *p != '\0'; p++) {
        const unsigned char ch = static_cast<unsigned char>(*p);
        if (ch <= ' ' || ch == 0x7F) {
            return FALSE;
        }
    }
    return TRUE;
}

// Writes only the head. The caller sends the body, which must be exactly nContentLen bytes long.
// If the head is refused or does not fit, pszDst is set to an empty string.
int BuildHttpHead(char *pszDst, int nDstSize, const char *pszMethod, const char *pszPath, int nContentLen)
{
    if (pszDst == nullptr || nDstSize < 1 || pszMethod == nullptr || pszPath == nullptr || nContentLen < 0) {
        return 0;
    }
    if (WriteHead(pszDst, static_cast<size_t>(nDstSize), pszMethod, pszPath, static_cast<size_t>(nContentLen)) < 0) {
        pszDst[0] = '\0';
        return 0;
    }
    return 1;
}

int BuildMsg(char *pszDst, int nBufLen, const char *pszPath, const char *pszMethod, const char *pszAuthInfo,
             const char *pszRequest)
{
    // Compose reads a null method as a request for no head, so it has to be caught here.
    if (pszMethod == nullptr) {
        return 0;
    }
    const TEnvelope t{"<contentroot>", pszAuthInfo, pszRequest, nullptr, "</contentroot>"};
    return Compose("BuildMsg", pszDst, nBufLen, pszPath, pszMethod, t, true);
}

int BuildMsgXml(char *pszDst, int nBufLen, const char *pszPath, const char *pszMethod, const char *pszAuthInfo,
                const TXmlNode *ptRequest)
{
    return BuildMsgXmlAs("BuildMsg", pszDst, nBufLen, pszPath, pszMethod, pszAuthInfo, ptRequest);
}

// pszBuilder only names the calling builder in the log line about a buffer that is too small.
int BuildMsgXmlAs(const char *pszBuilder, char *pszDst, int nBufLen, const char *pszPath, const char *pszMethod,
                  const char *pszAuthInfo, const TXmlNode *ptRequest)
{
    if (pszMethod == nullptr || pszBuilder == nullptr) {
        return 0;
    }
    const TEnvelope t{"<contentroot>", pszAuthInfo, nullptr, ptRequest, "</contentroot>"};
    return Compose(pszBuilder, pszDst, nBufLen, pszPath, pszMethod, t, true);
}

// Unlike the other builders, this one does not zero the buffer first, so bytes behind the
// terminator keep their old contents.
int BuildPostMsg(char *pszDst, int nBufLen, const char *pszPath, const char *pszAuthInfo, const char *pszRequest)
{
    const TEnvelope t{"<contentroot>", pszAuthInfo, pszRequest, nullptr, "</contentroot>"};
    return Compose("BuildPostMsg", pszDst, nBufLen, pszPath, "POST", t, false);
}

// The envelope goes out without an HTTP head, hence the null path and method. A null pszMessage is
// accepted and leaves just the authentication block.
int BuildWsMsg(char *pszDst, int nBufLen, const char *pszAuthInfo, const char *pszMessage)
{
    const TEnvelope t{"<WsMsg>", pszAuthInfo, pszMessage, nullptr, "</WsMsg>"};
    return Compose("BuildWsMsg", pszDst, nBufLen, nullptr, nullptr, t, true);
}

int BuildWsMsgXml(char *pszDst, int nBufLen, const char *pszAuthInfo, const TXmlNode *ptMessage)
{
    // Without this check, Compose would accept the null tree and build an envelope with no
    // message.
    if (ptMessage == nullptr) {
        return 0;
    }
    const TEnvelope t{"<WsMsg>", pszAuthInfo, nullptr, ptMessage, "</WsMsg>"};
    return Compose("BuildWsMsg", pszDst, nBufLen, nullptr, nullptr, t, true);
}

// Writes the request head and the opening of the file part, but neither the file's bytes nor the
// closing boundary. The caller sends both afterwards, and they must add up to the Content-Length
// stated here.
int BuildFormDataMsg(char *pszDst, int nBufLen, const char *pszPath, const char *pszFileName,
                     const char *pszBoundary, int nDataLen, const char *pszCookie)
{
    if (pszDst == nullptr || nBufLen < 1 || pszPath == nullptr || pszFileName == nullptr ||
        pszBoundary == nullptr || pszCookie == nullptr || nDataLen < 0 || !NetSdkPathIsSafe(pszPath)) {
        return 0;
    }
    char achName[1024];
    // A name that does not fit is refused, since a cut name would reach the device as a different
    // file.
    if (SafeStrncpy(achName, pszFileName, sizeof(achName)) != static_cast<int>(strlen(pszFileName))) {
        return 0;
    }
    // If the conversion fails, the name is copied again, so the result does not depend on what the
    // failed call left in the buffer.
    if (g_eCharacterEncode == CHARACTER_ENCODE_GBK && !GbkToUtf8StrN(achName, sizeof(achName), FALSE)) {
        SafeStrncpy(achName, pszFileName, sizeof(achName));
    }
    // Runs after the conversion, so it tests the bytes that are really sent.
    if (HasHeaderBreaker(achName) || HasHeaderBreaker(pszBoundary) || HasHeaderBreaker(pszCookie)) {
        return 0;
    }
    // Each part is formatted in its own area first; one that does not fit is refused.
    char achType[1024];
    char achCookie[512];  // the Base64 of a 255-character session text with its line
    char achPart[1024];
    char achLength[40];
    const int nType = snprintf(achType, sizeof(achType), "Content-Type:multipart/form-data; boundary=%s\r\n",
                               pszBoundary);
    const int nCookie = snprintf(achCookie, sizeof(achCookie), "Cookie:session=%s\r\n", pszCookie);
    const int nPart = snprintf(achPart, sizeof(achPart),
                               "--%s\r\nContent-Disposition:form-data;name=\"file\"; filename=\"%s\"\r\n"
                               "Content-Type:application/octet-stream\r\nContent-Transfer-Encoding: binary\r\n\r\n",
                               pszBoundary, achName);
    if (nType < 0 || nType >= static_cast<int>(sizeof(achType)) || nCookie < 0 ||
        nCookie >= static_cast<int>(sizeof(achCookie)) || nPart < 0 || nPart >= static_cast<int>(sizeof(achPart))) {
        return 0;
    }
    // Counts the part's head, the data, and the boundary with six more bytes, as many as a CRLF
    // and two pairs of dashes take in a multipart closing delimiter. A part head of 200 bytes,
    // 1000 bytes of data and a boundary of 10 give 1216.
    const long long llContent = static_cast<long long>(nPart) + nDataLen + static_cast<long long>(strlen(pszBoundary)) + 6;
    const int nLength = snprintf(achLength, sizeof(achLength), "Content-Length:%lld\r\n\r\n", llContent);
    if (nLength < 0 || nLength >= static_cast<int>(sizeof(achLength))) {
        return 0;
    }
    // achLength must stay the last header, because it carries the blank line that ends the head;
    // achPart already belongs to the body.
    const int n = snprintf(pszDst, static_cast<size_t>(nBufLen), "POST %s HTTP/1.1\r\n%s%s%s%s", pszPath, achType,
                           achCookie, achLength, achPart);
    if (n < 0 || n >= nBufLen) {
        pszDst[0] = '\0';
        return 0;
    }
    return 1;
}

int BuildXmlAuthInfo(const char *pszPassword, const char *pszAuthId, char *pszOut, int nOutSize,
                     const char *pszUserName)
{
    if (pszPassword == nullptr || pszAuthId == nullptr || pszOut == nullptr || nOutSize < 1 ||
        pszUserName == nullptr) {
        return 0;
    }
    // The document's pool owns the name buffer, nodes and attribute, so all of them stay valid
    // until the printing at the end and are released on return.
    TXmlDoc tDoc;
    const size_t nName = strlen(pszUserName);
    // Room for the UTF-8 form (at most 3 bytes for 2 GBK bytes).
    char *pszName = tDoc.allocate_string(nullptr, 2 * nName + 1);
    memcpy(pszName, pszUserName, nName + 1);
    // If the name cannot be converted, its original bytes are used. Four GBK bytes need at most 6
    // in UTF-8, and the buffer has room for 9 with the terminator.
    if (!GbkToUtf8StrN(pszName, 2 * nName + 1, FALSE)) {
        memcpy(pszName, pszUserName, nName + 1);
    }
    TXmlNode *ptRoot = XmlAddRootNode(&tDoc, "authenticationinfo");
    ptRoot->append_attribute(tDoc.allocate_attribute("type", "7.0"));
    XmlAddNodeStr(&tDoc, ptRoot, "username", pszName);
    XmlAddNodeStr(&tDoc, ptRoot, "password", pszPassword);
    XmlAddNodeStr(&tDoc, ptRoot, "authenticationid", pszAuthId);
    return XmlPrint(&tDoc, pszOut, nOutSize) >= 0 ? 1 : 0;
}

// pszAuthId must have room for NETSDK_AUTHID_LEN characters, as no size is passed in.
int ParseXmlGetAuthenticationid(char *pszAnswer, char *pszAuthId)
{
    if (pszAnswer == nullptr || pszAuthId == nullptr) {
        return 0;
    }
    TXmlDoc tDoc;
    if (!XmlSafeParse(&tDoc, pszAnswer)) {
        return 0;
    }
    // The zero lets the library measure the name itself, and true makes the comparison
    // case-sensitive.
    const TXmlNode *ptResp = tDoc.first_node("GetAuthenticationidResp", 0, true);
    if (ptResp == nullptr) {
        return 0;
    }
    return XmlGetStr(ptResp, "Authenticationid", pszAuthId, NETSDK_AUTHID_LEN);
}

// Logs the start of a packet first as text, then as ten lines of 20 hex bytes. It reads 200 bytes
// whatever the packet's length, so pbyBuf must have that many readable.
void PrintRecvPacket(const char *pbyBuf, const char *pszTag)
{
    enum { kDumpLen = 200, kPerLine = 20 };
    if (pbyBuf == nullptr) {
        return;
    }
    if (pszTag == nullptr) {
        pszTag = "";
    }
    // The copy adds the terminator that a packet may lack. The text line ends at the first zero
    // byte, while the hex lines show what follows it.
    char achText[kDumpLen + 1];
    memcpy(achText, pbyBuf, kDumpLen);
    achText[kDumpLen] = '\0';
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[PrintRecvPacket] %s %s\n", pszTag, achText);
    for (int nLine = 0; nLine < kDumpLen / kPerLine; nLine++) {
        char achLine[512];
        int nLen = snprintf(achLine, sizeof(achLine), "[PrintRecvPacket] %s", pszTag);
        // snprintf returns the wanted length, so a long tag can push nLen past the array. The
        // check then stops the loop before the remaining size would wrap around.
        for (int i = 0; i < kPerLine && nLen >= 0 && nLen < static_cast<int>(sizeof(achLine)); i++) {
            // Without the cast, a byte such as 0xEE could be sign-extended and print as FFFFFFEE.
            const u8 by = static_cast<u8>(pbyBuf[nLine * kPerLine + i]);
            nLen += snprintf(achLine + nLen, sizeof(achLine) - static_cast<size_t>(nLen), " %02X", by);
        }
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "%s\n", achLine);
    }
}

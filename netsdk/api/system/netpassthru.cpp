// Calls that pass a caller's text or settings straight to the recorder.
#include <string.h>

#include <string>

#include "api/frame/apicall.h"
#include "core/memory/memmgr.h"
#include "core/text/devtext.h"
#include "core/text/netsdkstr.h"
#include "core/xml/logmask.h"
#include "core/xml/netsdkmsg.h"
#include "netsdk.h"
#include "ulx/debuglog.h"

namespace {
// Sends a caller's text, custom settings or local time to the recorder and brings the answer back
// into the caller's memory. Each call checks its arguments first, then gives CApiCall a builder
// that writes the message with the session's credential and, where an answer is expected, a reader
// for the body. A reader returns 1 for an answer it could use and 0 for one it could not. The
// request document or text stays in the calling function's locals, because the builders hold just
// pointers and references to it.
const u32 kMaxInLen = MEMTYPE_40K;
// Logged caller and device texts are cut here, after their secrets are masked.
const int kLogTextLen = 512;

// The SDK's root element name is left null in these four entries, as the bodies here are built by
// hand and not from the table.
const TApiOp kOpProductTest = {"/nvrcgi/system/ProductTest", nullptr, MEMTYPE_40K, nullptr};
const TApiOp kOpGetCustomCfg = {"/nvrcgi/system/GetCustomCfg", nullptr, MEMTYPE_4K, nullptr};
const TApiOp kOpSetCustomCfg = {"/nvrcgi/system/SetCustomCfg", nullptr, MEMTYPE_4K, nullptr};
const TApiOp kOpSwitchSysTime = {"/nvrcgi/system/SwitchSysTime", nullptr, MEMTYPE_1K, nullptr};

// Holds one masked, cut copy of a text for a log line; null becomes an empty text. A temporary of
// this type lives until the end of the full statement, so its ach can be passed straight to
// DebugLogPrint.
struct TLogText {
    char ach[kLogTextLen];
    explicit TLogText(const char *psz) { LogMaskSecrets(psz != nullptr ? psz : "", ach, sizeof(ach)); }
};

// An output area given with its size: the size must be at least 1.
bool OutAreaValid(const char *pszOut, const int *pnOutLen)
{
    // A null area means that the caller does not want the answer, and its length pointer is then
    // not looked at. CopyOut relies on this check: it reads *pnOutLen without testing the pointer.
    return pszOut == nullptr || (pnOutLen != nullptr && *pnOutLen >= 1);
}

// Copies an answer text into the caller's area and sets its length.
s32 CopyOut(const char *pszText, char *pszOut, int *pnOutLen)
{
    if (pszOut == nullptr) {
        return NET_OK;
    }
    const size_t nLen = strlen(pszText);
    // One byte is kept for the terminator: an area of 10 takes 9 characters, and a text of 10
    // gives ERR_NET_RECV_OUT_MEM with the area and its length left as they were. OutAreaValid has
    // made sure of at least 1, so the subtraction cannot go below zero.
    if (nLen > static_cast<size_t>(*pnOutLen - 1)) {
        return ERR_NET_RECV_OUT_MEM;
    }
    if (nLen == 0) {
        // An empty answer clears the whole area, not just its first byte.
        memset(pszOut, 0, static_cast<size_t>(*pnOutLen));
    } else {
        memcpy(pszOut, pszText, nLen);
        pszOut[nLen] = '\0';  // there is room: the length check kept a byte
    }
    *pnOutLen = static_cast<int>(nLen);
    return NET_OK;
}

// Each "]]>" of the text is split over two sections, so the text cannot end its section.
std::string CdataSections(const char *pszText)
{
    std::string str = "<![CDATA[";
    for (const char *p = pszText; *p != '\0'; p++) {
        if (strncmp(p, "]]>", 3) == 0) {
            // The first two brackets are data of the old section, the next three characters close
            // it, and the last character is the first data of the new one. So a]]>b becomes one
            // section with a]] and a second with >b, which a parser joins to the same text.
            str += "]]]]><![CDATA[>";
            // Together with the loop's own step this passes all three characters.
            p += 2;
        } else {
            str += *p;
        }
    }
    str += "]]>";
    return str;
}

// The message of tOp with the document ptReq, as these calls have always printed it.
auto XmlRequest(const TApiOp &tOp, const TXmlNode *ptReq)
{
    // The lambda keeps a reference to tOp and the bare pointer ptReq, so the operation and the
    // document that owns the node must live until the call has returned.
    return [&tOp, ptReq](const char *pszAuth, char *pszBuf, int nBufLen) {
        return BuildMsgXml(pszBuf, nBufLen, tOp.pszPath, "POST", pszAuth, ptReq);
    };
}

// The message of tOp with a body that is already text.
auto TextRequest(const TApiOp &tOp, const char *pszBody)
{
    // The body is held as a pointer, not copied; a caller that builds it in a string must keep
    // that string alive and unchanged during the call.
    return [&tOp, pszBody](const char *pszAuth, char *pszBuf, int nBufLen) {
        return BuildMsg(pszBuf, nBufLen, tOp.pszPath, "POST", pszAuth, pszBody);
    };
}

// The answer's root element, or null when the body does not parse or lacks it.
const TXmlNode *AnswerRoot(TXmlDoc *ptDoc, char *pszBody, const char *pszRoot)
{
    // The node returned belongs to *ptDoc and may be used no longer than that document.
    return XmlSafeParse(ptDoc, pszBody) ? ptDoc->first_node(pszRoot) : nullptr;
}

// Adds a list that announces one entry and returns that entry, still empty, for the caller to fill
// with Key and, when setting, Value.
TXmlNode *AddCfgList(TXmlDoc *ptDoc, TXmlNode *ptReq)
{
    TXmlNode *ptList = XmlAddNode(ptDoc, ptReq, "CfgList");
    ptList->append_attribute(ptDoc->allocate_attribute("num", "1"));
    return XmlAddNode(ptDoc, ptList, "Cfg");
}

// SwitchSysTimeReq for local2utc; the answer's root is handed to fnRead.
s32 SwitchSysTime(u32 dwHandle, const char *pszLocalTime, const std::function<void(const TXmlNode *)> &fnRead)
{
    TXmlDoc tDoc;
    TXmlNode *ptReq = XmlAddRootNode(&tDoc, "SwitchSysTimeReq");
    XmlAddNodeStr(&tDoc, ptReq, "SwitchMode", "local2utc");
    XmlAddNodeStr(&tDoc, ptReq, "Time", pszLocalTime);
    return CApiCall("SwitchSysTime", dwHandle).Get(kOpSwitchSysTime, XmlRequest(kOpSwitchSysTime, ptReq),
                                                   [&](char *pszBody) {
                                                       TXmlDoc tAns;
                                                       const TXmlNode *ptRsp =
                                                           AnswerRoot(&tAns, pszBody, "SwitchSysTimeRsp");
                                                       // An answer without the expected root counts as
                                                       // unreadable, and fnRead is not called, so the
                                                       // caller's output stays untouched.
                                                       if (ptRsp == nullptr) {
                                                           return 0;
                                                       }
                                                       // The node lives in tAns, which ends with this
                                                       // lambda: fnRead must copy what it needs and keep no
                                                       // pointer.
                                                       fnRead(ptRsp);
                                                       return 1;
                                                   });
}
}  // namespace

// Wraps the text in a ProductTestReq and returns the text of the answer's OutPTData. pszInData
// must be terminated, since CdataSections reads up to the terminator; nInDataLen serves the range
// check.
int NET_TransparentChn(uint32_t dwHandle, const char *pszInData, int nInDataLen, char *pszOutData, int *pnOutLen)
{
    if (pszInData == nullptr || nInDataLen < 1 || static_cast<u32>(nInDataLen) >= kMaxInLen ||
        !OutAreaValid(pszOutData, pnOutLen)) {
        return ERR_NET_INVALID_PARAM;
    }
    // A named string, because the builder given to Get holds its c_str() pointer.
    const std::string strReq =
        "<ProductTestReq>\n\t<InPTData>" + CdataSections(pszInData) + "</InPTData>\n</ProductTestReq>\n";
    // Carries the copy's own result out of the reader. The reader's return value can tell just
    // readable from unreadable, not that the caller's area was too small.
    s32 nCopied = NET_OK;
    return CApiCall("NET_TransparentChn", dwHandle)
        .ResultFrom(&nCopied)
        .Get(kOpProductTest, TextRequest(kOpProductTest, strReq.c_str()), [&](char *pszBody) {
            TXmlDoc tDoc;
            const TXmlNode *ptResp = AnswerRoot(&tDoc, pszBody, "ProductTestResp");
            const TXmlNode *ptOut = ptResp != nullptr ? ptResp->first_node("OutPTData") : nullptr;
            // The text is taken from the element's first child node, so an element without a child
            // is treated as an unreadable answer and not as an empty text.
            if (ptOut == nullptr || ptOut->first_node() == nullptr) {
                return 0;
            }
            nCopied = CopyOut(ptOut->first_node()->value(), pszOutData, pnOutLen);
            return 1;
        });
}

// Posts the caller's body to the caller's path and hands back the raw answer body without parsing
// it. A negative nInBufLen turns into a very large unsigned number and fails the range check,
// while 0 is accepted.
int NET_CgiCmd(uint32_t dwHandle, const char *pUrl, const char *pInBuf, int nInBufLen, char *pOutBuf, int *pnOutLen)
{
    // The path goes into the request line: it must not be able to change the request.
    if (pUrl == nullptr || !NetSdkPathIsSafe(pUrl) || pInBuf == nullptr ||
        static_cast<u32>(nInBufLen) >= kMaxInLen || !OutAreaValid(pOutBuf, pnOutLen)) {
        return ERR_NET_INVALID_PARAM;
    }
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 5, "[NET_CgiCmd] pUrl=%s, pInBuf=%s, nInBufLen=%d\n", pUrl,
                  TLogText(pInBuf).ach, nInBufLen);
    // The operation is made on the stack from the caller's path, and the builder refers to it, so
    // it has to outlive the whole call below.
    const TApiOp tOp = {pUrl, nullptr, MEMTYPE_40K, nullptr};
    s32 nCopied = NET_OK;
    // The device's answer goes back as it came, an error status included.
    return CApiCall("NET_CgiCmd", dwHandle)
        .AnyStatus()
        .ResultFrom(&nCopied)
        .Get(tOp, TextRequest(tOp, pInBuf), [&](char *pszBody) {
            // Copying comes before logging, so the line shows the length just set; if the text did
            // not fit, it shows the size the caller gave.
            nCopied = CopyOut(pszBody, pOutBuf, pnOutLen);
            DebugLogPrint(DEBUGLOG_MOD_NETSDK, 5, "[NET_CgiCmd] pUrl=%s, pOutBuf=%s, pnOutLen=%d\n", pUrl,
                          TLogText(pszBody).ach, pnOutLen != nullptr ? *pnOutLen : 0);
            // The answer itself was usable even if it did not fit; that failure travels in
            // nCopied.
            return 1;
        });
}

int NET_GetCustomCfg(uint32_t dwHandle, const char *pszKey, char *pszValue, int nValueLen)
{
    if (pszKey == nullptr || pszValue == nullptr || nValueLen < 1) {
        return ERR_NET_INVALID_PARAM;
    }
    std::string strKey;
    // The key is sent in the device's encoding. A key that cannot be converted is refused before
    // anything is sent.
    if (!NetSdkTextToDevice(pszKey, &strKey)) {
        return ERR_NET_INVALID_PARAM;
    }
    TXmlDoc tDoc;
    TXmlNode *ptReq = XmlAddRootNode(&tDoc, "GetCustomCfgReq");
    XmlAddNodeStr(&tDoc, AddCfgList(&tDoc, ptReq), "Key", strKey.c_str());
    return CApiCall("NET_GetCustomCfg", dwHandle)
        .Get(kOpGetCustomCfg, XmlRequest(kOpGetCustomCfg, ptReq), [&](char *pszBody) {
            TXmlDoc tAns;
            const TXmlNode *ptResp = AnswerRoot(&tAns, pszBody, "GetCustomCfgResp");
            const TXmlNode *ptList = ptResp != nullptr ? ptResp->first_node("CfgList") : nullptr;
            const auto *ptNum = ptList != nullptr ? ptList->first_attribute("num") : nullptr;
            // One key was asked for, so the list must announce exactly the text 1; a missing num
            // or any other text fails the call.
            if (ptNum == nullptr || strcmp(ptNum->value(), "1") != 0) {
                return 0;
            }
            const TXmlNode *ptCfg = ptList->first_node("Cfg");
            const TXmlNode *ptVal = ptCfg != nullptr ? ptCfg->first_node("Value") : nullptr;
            if (ptVal == nullptr) {
                return 0;
            }
            // Conversion works on a string of its own, since the converted text may differ in
            // length; the caller's size is applied afterwards, to the final text.
            std::string strValue = ptVal->value();
            NetSdkTextFromDevice(&strValue);
            SafeStrncpy(pszValue, strValue.c_str(), nValueLen);
            return 1;
        });
}

int NET_SetCustomCfg(uint32_t dwHandle, const char *pszKey, const char *pszValue)
{
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[NET_SetCustomCfg] start dwHandle=%u\n", dwHandle);
    std::string strKey, strValue;
    // The null tests stand first so that neither conversion is reached with a null text.
    if (pszKey == nullptr || pszValue == nullptr || !NetSdkTextToDevice(pszKey, &strKey) ||
        !NetSdkTextToDevice(pszValue, &strValue)) {
        return ERR_NET_INVALID_PARAM;
    }
    // A custom setting may be a secret: only its length is logged.
    char achValue[32];
    // A 64-bit length has at most 20 digits, which makes 28 characters and a terminator: 29 of the
    // 32 bytes.
    snprintf(achValue, sizeof(achValue), "(%zu bytes)", strlen(pszValue));
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[NET_SetCustomCfg] dwHandle=%u, pszKey=%s, pszVal=%s \n", dwHandle,
                  TLogText(pszKey).ach, achValue);
    TXmlDoc tDoc;
    TXmlNode *ptReq = XmlAddRootNode(&tDoc, "SetCustomCfgReq");
    TXmlNode *ptCfg = AddCfgList(&tDoc, ptReq);
    XmlAddNodeStr(&tDoc, ptCfg, "Key", strKey.c_str());
    XmlAddNodeStr(&tDoc, ptCfg, "Value", strValue.c_str());
    const s32 nRet = CApiCall("NET_SetCustomCfg", dwHandle).Set(kOpSetCustomCfg, XmlRequest(kOpSetCustomCfg, ptReq));
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[NET_SetCustomCfg] end dwHandle=%u nRet=%d\n", dwHandle, nRet);
    return nRet;
}

int NET_LocalTimeToUtc(uint32_t dwHandle, const char *pszLocalTime, char *pszUtcTime, int nUtcTimeLen)
{
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[NET_LocalTimeToUtc] begin, dwHandle=%u, nUtcTimeLen=%d\n", dwHandle,
                  nUtcTimeLen);
    if (pszLocalTime == nullptr || pszUtcTime == nullptr || nUtcTimeLen < 1) {
        return ERR_NET_INVALID_PARAM;
    }
    // The text is written to the caller's area inside the reader, while the answer's document
    // still exists.
    const s32 nRet = SwitchSysTime(dwHandle, pszLocalTime,
                                   [&](const TXmlNode *ptRsp) { XmlGetStr(ptRsp, "Time", pszUtcTime, nUtcTimeLen); });
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[NET_LocalTimeToUtc] end, nRet=%d\n", nRet);
    return nRet;
}

int NET_LocalTimeToUtcEx(uint32_t dwHandle, const char *pszLocalTime, TNetUtcTime *ptUtcTime)
{
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[NET_LocalTimeToUtcEx] begin, dwHandle=%u, pszLocalTime=%s\n", dwHandle,
                  pszLocalTime != nullptr ? pszLocalTime : "(null)");
    if (pszLocalTime == nullptr || ptUtcTime == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    const s32 nRet = SwitchSysTime(dwHandle, pszLocalTime, [&](const TXmlNode *ptRsp) {
        XmlGetStr(ptRsp, "Time", ptUtcTime->szUtcTime, sizeof(ptUtcTime->szUtcTime));
        // The local starts from the field's present value, so the field keeps it when the answer
        // gives no TimeStamp to read.
        u32 dwStamp = ptUtcTime->dwTimeStamp;
        XmlGetU32(ptRsp, "TimeStamp", &dwStamp);
        ptUtcTime->dwTimeStamp = dwStamp;
    });
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[NET_LocalTimeToUtcEx] end, nRet=%d\n", nRet);
    return nRet;
}

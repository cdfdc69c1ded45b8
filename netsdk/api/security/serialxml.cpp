// Serial port aliases and settings, and the security module: status, password-manager server, login.
#include <stdlib.h>
#include <string.h>

#include <string>

#include "api/frame/apianswer.h"
#include "api/frame/apitext.h"
#include "api/security/securityxml.h"
#include "core/memory/memmgr.h"

namespace {

// Each table pairs a record value with its word in the messages. The same table serves reading and
// writing, so changing a word changes both directions.
const TApiWord kSerialType[] = {{NET_SERIAL_RS232, "RS232"}, {NET_SERIAL_RS485, "RS485"}};
const TApiWord kSerialWork[] = {
    {NET_SERIALWORK_KEYBOARD, "keyboard"}, {NET_SERIALWORK_ALARMEXTCARD, "alarmextcard"},
    {NET_SERIALWORK_TRANSDATA, "transdata"}};
const TApiWord kBaudRate[] = {{NET_BAUD_2400, "2400"},   {NET_BAUD_4800, "4800"},   {NET_BAUD_9600, "9600"},
                              {NET_BAUD_19200, "19200"}, {NET_BAUD_38400, "38400"}, {NET_BAUD_57600, "57600"},
                              {NET_BAUD_115200, "115200"}};
const TApiWord kDataBit[] = {
    {NET_DATABIT_5, "databit5"}, {NET_DATABIT_6, "databit6"}, {NET_DATABIT_7, "databit7"}, {NET_DATABIT_8, "databit8"}};
const TApiWord kStopBit[] = {{NET_STOPBIT_1, "stopbit1"}, {NET_STOPBIT_2, "stopbit2"}};
const TApiWord kParity[] = {{NET_PARITY_NONE, "none"}, {NET_PARITY_ODD, "odd"}, {NET_PARITY_EVEN, "even"}};
const TApiWord kFlowCtrl[] = {
    {NET_FLOWCTRL_NONE, "none"}, {NET_FLOWCTRL_SOFT, "soft"}, {NET_FLOWCTRL_HARDWARE, "hardware"}};

// A serial setting: its element, its words, and where its offer and its value go in the record.
struct TSerialSetting {
    // Element name directly under the root, the same in the answer and in the request.
    const char *pszName;
    const CApiWords *ptWords;
    // Receives the mask made from the element's "opt" attribute when parsing; the builder does not
    // send it.
    u32 TNetSerialPortInfo::*pdwCap;
    // Receives the code of the element's own text when parsing and supplies the word when
    // building.
    u32 TNetSerialPortInfo::*pdwValue;
};

// Drives both the parser and the builder, so a new row is at once required in answers and written
// in requests, in this order. The rows hold only the addresses of word tables defined further
// down, so the order of definition does no harm. SerialType is handled apart, as it is read
// without an offer.
const TSerialSetting kSettings[] = {
    {"WorkType", &kSerialWorkWords, &TNetSerialPortInfo::dwWorkTypeCap, &TNetSerialPortInfo::dwWorkType},
    {"BaudRate", &kBaudRateWords, &TNetSerialPortInfo::dwBaudRateCap, &TNetSerialPortInfo::dwBaudRate},
    {"DataBit", &kDataBitWords, &TNetSerialPortInfo::dwDataBitCap, &TNetSerialPortInfo::dwDataBit},
    {"StopBit", &kStopBitWords, &TNetSerialPortInfo::dwStopBitCap, &TNetSerialPortInfo::dwStopBit},
    {"ParityBit", &kParityWords, &TNetSerialPortInfo::dwParityCap, &TNetSerialPortInfo::dwParity},
    {"FlowCtrl", &kFlowCtrlWords, &TNetSerialPortInfo::dwFlowCtrlCap, &TNetSerialPortInfo::dwFlowCtrl},
};

// The length of what a Base64 text decodes to; -1 for a text that is no whole number of groups.
long DecodedLen(const char *pszText, size_t nLen)
{
    // Base64 comes in groups of four characters, so any other length is refused.
    if (nLen % 4 != 0) {
        return -1;
    }
    size_t nPad = 0;
    // At most two '=' are counted from the end. The test against nLen stops an empty text, which
    // passes the check above, from being read before its start.
    while (nPad < 2 && nPad < nLen && pszText[nLen - 1 - nPad] == '=') {
        nPad++;
    }
    // Three bytes for each group, less the padding: 8 characters ending in "==" give 8 / 4 * 3 - 2
    // = 4. The characters themselves are not examined here.
    return static_cast<long>(nLen / 4 * 3 - nPad);
}

// The module's password from its Base64 text, the whole text decoded; false when it is no Base64 or does
// not fit the field with its terminator.
bool DecodePassword(const TXmlNode *ptNode, char *pszField, size_t nFieldSize)
{
    const size_t nLen = ptNode->value_size();
    // An empty element means an empty password: the field keeps the zeros its caller put there and
    // the parse goes on.
    if (nLen == 0) {
        return true;
    }
    const long lDecoded = DecodedLen(ptNode->value(), nLen);
    // One byte is kept for the terminator. For a field of 32 bytes, 44 characters ending in "=="
    // decode to 31 and fit, while with a single "=" they decode to 32 and are refused, not cut
    // short.
    if (lDecoded < 0 || static_cast<size_t>(lDecoded) > nFieldSize - 1) {
        return false;
    }
    return ApiDecodeBase64Text(ptNode->value(), nLen, pszField, nFieldSize);
}

}  // namespace

// Namespace-scope constants are private to their file by default in C++; the extern declarations
// in the included header are what make these visible to the API calls.
const TApiOp kOpGetDeviceCapability = {"/nvrcgi/device/Capability", nullptr, MEMTYPE_4K, nullptr};
const TApiOp kOpGetOvtrStatus = {"/nvrcgi/system/GetOvtrStatus", nullptr, MEMTYPE_4K, nullptr};
const TApiOp kOpGetOvtrPwdMgrSrv = {"/nvrcgi/system/GetOvtrPwdMgrSrvInfo", nullptr, MEMTYPE_4K, nullptr};
const TApiOp kOpSetOvtrPwdMgrSrv = {"/nvrcgi/system/SetOvtrPwdMgrSrvInfo", "SetOvtrPwdMgrSrvInfoReq", MEMTYPE_4K,
                                    nullptr};
const TApiOp kOpGetOvtrLogin = {"/nvrcgi/system/GetOvtrLoginInfo", nullptr, MEMTYPE_4K, nullptr};
const TApiOp kOpSetOvtrLogin = {"/nvrcgi/system/SetOvtrLoginInfo", "SetOvtrLoginInfoReq", MEMTYPE_4K, nullptr};
// The callers pass this and the next string to snprintf with one int, so each must keep exactly
// one %d.
const char kSerialGetPathFmt[] = "/nvrcgi/device/GetSerialParam/%d";
const char kSerialSetPathFmt[] = "/nvrcgi/device/SetSerialParam/%d";
const char kSerialSetRoot[] = "SetSerialParamReq";

const CApiWords kSerialTypeWords(kSerialType);
const CApiWords kSerialWorkWords(kSerialWork);
const CApiWords kBaudRateWords(kBaudRate);
const CApiWords kDataBitWords(kDataBit);
const CApiWords kStopBitWords(kStopBit);
const CApiWords kParityWords(kParity);
const CApiWords kFlowCtrlWords(kFlowCtrl);

int ParseXmlGetDeviceCapability(char *pszAnswer, TNetDeviceCapability *ptCap)
{
    if (ptCap == nullptr) {
        return 0;
    }
    // Cleared before parsing, so a failed call leaves zeros or a partly filled record, not the
    // caller's old values.
    memset(ptCap, 0, sizeof(*ptCap));
    return ApiParse(pszAnswer, "CapabilityResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptList = ApiChild(ptRoot, "SerialAliasList");
        const char *pszNum = ApiAttr(ptList, "num");
        // The count attribute is required; an answer without it is refused even if entries are
        // present.
        if (pszNum == nullptr) {
            return false;
        }
        // A negative count is kept as the device said it and reads no alias.
        const int nNum = atoi(pszNum);
        // Capping the count at the array size is what keeps the loop below inside atSerialAlias.
        ptCap->nSerialAliasNum = nNum > NET_MAX_SERIAL_ALIAS_NUM ? NET_MAX_SERIAL_ALIAS_NUM : nNum;
        const TXmlNode *ptEntry = ApiChild(ptList, "SerialAlias");
        // A count with no entry at all is accepted and leaves the aliases zeroed, with the count
        // kept as set above.
        if (ptEntry == nullptr) {
            return true;
        }
        for (s32 i = 0; i < ptCap->nSerialAliasNum; i++) {
            // Once there is a first entry, the list must be as long as the count: with a count of
            // 2 and a single entry, the pass for i = 1 fails the answer. Entries beyond the count
            // are not read.
            if (ptEntry == nullptr) {
                return false;
            }
            XmlGetInt(ptEntry, "Index", &ptCap->atSerialAlias[i].nIndex);
            ApiGetRawText(ptEntry, "Alias", ptCap->atSerialAlias[i].achAlias, sizeof(ptCap->atSerialAlias[i].achAlias));
            ptEntry = ApiNextSibling(ptEntry);
        }
        return true;
    });
}

int ParseXmlGetSerialPortInfo(char *pszAnswer, TNetSerialPortInfo *ptInfo)
{
    if (ptInfo == nullptr) {
        return 0;
    }
    memset(ptInfo, 0, sizeof(*ptInfo));
    return ApiParse(pszAnswer, "GetSerialParamResp", [&](const TXmlNode *ptRoot) {
        // An answer whose port type cannot be read is refused, whereas the current values in the
        // loop below are not tested.
        if (!ApiGetWord(ptRoot, "SerialType", kSerialTypeWords, &ptInfo->eSerialType)) {
            return false;
        }
        const TXmlNode *ptWork = ApiChild(ptRoot, "WorkType");
        if (ptWork == nullptr) {
            return false;
        }
        const char *pszSupport = ApiAttr(ptWork, "support");
        // A missing attribute counts as supported. When it is present, only the exact text "true"
        // gives 1, so "TRUE" or "1" gives 0.
        ptInfo->bWorkTypeSup = pszSupport == nullptr || strcmp(pszSupport, "true") == 0 ? 1 : 0;
        for (const TSerialSetting &t : kSettings) {
            const TXmlNode *ptNode = ApiChild(ptRoot, t.pszName);
            const char *pszOpt = ApiAttr(ptNode, "opt");
            // Each setting must state its offer, WorkType included even when it is marked
            // unsupported. This test also has to come before ptNode is used below.
            if (pszOpt == nullptr || pszOpt[0] == '\0') {
                return false;
            }
            ptInfo->*t.pdwCap = t.ptWords->OfferMask(pszOpt);
            // The result of Code is not tested, so a current value outside the word table does not
            // fail the answer.
            t.ptWords->Code(ptNode->value(), &(ptInfo->*t.pdwValue));
        }
        // The name is optional, as the result of the read is ignored.
        ApiGetRawText(ptRoot, "Name", ptInfo->achName, sizeof(ptInfo->achName));
        return true;
    });
}

int BuildXmlSetSerialPortInfo(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen,
                              const TNetSerialPortInfo *ptInfo)
{
    // The null test comes first and skips the build; the && turns the outcome into 1 or 0. The
    // operation comes from the caller because its path carries the port number.
    return ptInfo != nullptr && ApiBuild(tOp, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Word(r.Root(), "SerialType", kSerialTypeWords, ptInfo->eSerialType);
        // Only current values are sent; the offer masks, bWorkTypeSup and the name are left out of
        // the request.
        for (const TSerialSetting &t : kSettings) {
            r.Word(r.Root(), t.pszName, *t.ptWords, ptInfo->*t.pdwValue);
        }
        return true;
    });
}

int ParseXmlGetOvtrStatus(char *pszAnswer, TNetOvtrStatus *ptStatus)
{
    if (ptStatus == nullptr) {
        return 0;
    }
    memset(ptStatus, 0, sizeof(*ptStatus));
    return ApiParse(pszAnswer, "GetOvtrStatusResp", [&](const TXmlNode *ptRoot) {
        // None of these reads is tested, so an answer with the right root but lacking some fields
        // still counts as usable.
        XmlGetInt(ptRoot, "Status", &ptStatus->nStatus);
        XmlGetInt(ptRoot, "SigSpeed", &ptStatus->nSigSpeed);
        XmlGetInt(ptRoot, "VerifySpeed", &ptStatus->nVerifySpeed);
        XmlGetInt(ptRoot, "HashSpeed", &ptStatus->nHashSpeed);
        XmlGetInt(ptRoot, "EncSpeed", &ptStatus->nEncSpeed);
        XmlGetInt(ptRoot, "DecSpeed", &ptStatus->nDecSpeed);
        ApiGetRawText(ptRoot, "Ver", ptStatus->achVer, sizeof(ptStatus->achVer));
        ApiGetRawText(ptRoot, "ModInfo", ptStatus->achModInfo, sizeof(ptStatus->achModInfo));
        return true;
    });
}

int ParseXmlGetOvtrPwdMgrSrvInfo(char *pszAnswer, TNetOvtrPwdMgrSrvInfo *ptInfo)
{
    if (ptInfo == nullptr) {
        return 0;
    }
    memset(ptInfo, 0, sizeof(*ptInfo));
    return ApiParse(pszAnswer, "GetOvtrPwdMgrSrvInfoResp", [&](const TXmlNode *ptRoot) {
        ApiGetRawText(ptRoot, "IpAddr", ptInfo->achIpAddr, sizeof(ptInfo->achIpAddr));
        XmlGetInt(ptRoot, "Port", &ptInfo->nPort);
        return true;
    });
}

int BuildXmlSetOvtrPwdMgrSrvInfo(const char *pszAuthInfo, char *pszBuf, int nBufLen,
                                 const TNetOvtrPwdMgrSrvInfo *ptInfo)
{
    return ptInfo != nullptr && ApiBuild(kOpSetOvtrPwdMgrSrv, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        // The array size goes along with the text, since the field belongs to a record filled by
        // the caller.
        r.Raw(r.Root(), "IpAddr", ptInfo->achIpAddr, sizeof(ptInfo->achIpAddr));
        r.Int(r.Root(), "Port", ptInfo->nPort);
        return true;
    });
}

int ParseXmlGetOvtrUserInfo(char *pszAnswer, TNetOvtrUserInfo *ptInfo)
{
    if (ptInfo == nullptr) {
        return 0;
    }
    memset(ptInfo, 0, sizeof(*ptInfo));
    return ApiParse(pszAnswer, "GetOvtrLoginInfoResp", [&](const TXmlNode *ptRoot) {
        ApiGetRawText(ptRoot, "UserName", ptInfo->achUserName, sizeof(ptInfo->achUserName));
        const TXmlNode *ptPassword = ApiChild(ptRoot, "Password");
        // An answer without the element is accepted, but a password that is present and cannot be
        // decoded fails the whole parse. The user name may already be filled in by then.
        return ptPassword == nullptr || DecodePassword(ptPassword, ptInfo->achPassword, sizeof(ptInfo->achPassword));
    });
}

int BuildXmlSetOvtrUserInfo(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetOvtrUserInfo *ptInfo)
{
    return ptInfo != nullptr && ApiBuild(kOpSetOvtrLogin, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Raw(r.Root(), "UserName", ptInfo->achUserName, sizeof(ptInfo->achUserName));
        // strnlen stops at the end of the field, so a password that fills it without a terminator
        // is encoded in full and nothing after it is read.
        r.Base64(r.Root(), "Password", ptInfo->achPassword, strnlen(ptInfo->achPassword, sizeof(ptInfo->achPassword)));
        return true;
    });
}

int ParseXmlOvtrSetResult(char *pszAnswer, TNetOvtrSetResult *ptResult)
{
    // The answer is tested here too, because building a std::string from a null pointer is
    // undefined.
    if (ptResult == nullptr || pszAnswer == nullptr) {
        return 0;
    }
    memset(ptResult, 0, sizeof(*ptResult));
    const auto fnRead = [&](const TXmlNode *ptRoot) {
        // The flag follows whether the Error text could be read. The lambda returns true either
        // way, so an error reported by the module is still a successful parse, and the caller has
        // to look at bError.
        ptResult->bError = ApiGetRawText(ptRoot, "Error", ptResult->achError, sizeof(ptResult->achError)) ? 1 : 0;
        return true;
    };
    // Either setter's answer serves both; the first look parses the text in place, so the second reads a copy.
    std::string strCopy(pszAnswer);
    // The copy is parsed only if the first root name fails. &strCopy[0] gives the parser writable,
    // terminated text, and if neither root fits the result is 0.
    return ApiParse(pszAnswer, "SetOvtrPwdMgrSrvInfoResp", fnRead) ||
           ApiParse(&strCopy[0], "SetOvtrLoginInfoResp", fnRead);
}

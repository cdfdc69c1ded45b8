// Builders and parsers of the library import task.
#include "api/analysis/ctrlimportxml.h"

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "api/analysis/anaread.h"
#include "api/analysis/anawords.h"
#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"
#include "core/text/netsdkcodec.h"
#include "core/xml/netsdkmsg.h"
#include "ulx/debuglog.h"

namespace {

// Builds the requests of a library import and reads its state and failed names. Most requests are
// filled through an ApiBuild callback straight into the caller's buffer. The data piece goes
// another way: a small message is composed first, then taken apart and written out around the
// Base64 text under a new HTTP head. The calls share no state here, so the order of prepare, send,
// start, state query and destroy is up to the caller.
const TApiWord kImportStates[] = {{IMPORTSTATE_IDLE, "idle"},         {IMPORTSTATE_PREPARING, "preparing"},
                                  {IMPORTSTATE_SENDING, "sending"},   {IMPORTSTATE_IMPORTING, "importing"},
                                  {IMPORTSTATE_DONE, "done"},         {IMPORTSTATE_DONE_ERR, "done_err"},
                                  {IMPORTSTATE_ERR, "err"},           {IMPORTSTATE_OVER_SUP_NUM, "over_sup_num"}};
const CApiWords kImportStateWords(kImportStates);

}  // namespace

const TApiOp kOpImportPrepare = {"/nvrcgi/ais/ImportCtrlLib/Prepare", "ImportCtrlLibPrepareReq", MEMTYPE_1K,
                                 "[BuildXml::rapidxml::print] /nvrcgi/ais/ImportCtrlLib/Prepare\n"};
// The block size is given in bytes from the header rather than as a MEMTYPE value, because the
// Base64 text of a full piece has to fit with head and XML around it.
const TApiOp kOpImportSend = {"/nvrcgi/ais/ImportCtrlLib/SendData", "ImportCtrlLibSendDataReq",
                              NET_IMPORT_SEND_BLOCK_SIZE, nullptr};
const TApiOp kOpImportStart = {"/nvrcgi/ais/ImportCtrlLib/Start", "ImportCtrlLibStartReq", MEMTYPE_1K,
                               "[BuildXmlStartCtrlLibImport::rapidxml::print] /nvrcgi/ais/ImportCtrlLib/Start\n"};
const TApiOp kOpImportState = {"/nvrcgi/ais/ImportCtrlLib/State", nullptr, MEMTYPE_1K, nullptr};
// A page of 100 failed names (127 bytes each before the cut) does not fit 1 KB: the answer gets 40 KB.
const TApiOp kOpImportErrInfo = {"/nvrcgi/ais/ImportCtrlLib/ErrInfo", "ImportCtrlLibErrInfoReq", MEMTYPE_40K,
                                 nullptr};
const TApiOp kOpImportDestroy = {"/nvrcgi/ais/ImportCtrlLib/Destroy", nullptr, MEMTYPE_1K, nullptr};

int BuildXmlCtrlLibImportPrepare(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 dwTotalSize)
{
    return ApiBuild(kOpImportPrepare, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        // The callback's result depends on the element having been added, so a request without
        // TotalSize is reported as a failure.
        return r.U32(r.Root(), "TotalSize", dwTotalSize) != nullptr;
    });
}

int BuildXmlCtrlLibImportSend(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetCtrlLibImportData *pt)
{
    // These refusals leave pszBuf alone, as it may be null or have no room. Past this point it has
    // at least one byte, and each failure below empties it.
    if (pt == nullptr || pt->nDataLen < 0 || pt->nDataLen > NET_MAX_IMPORT_PIECE_LEN || pszBuf == nullptr ||
        nBufLen < 1 || pszAuthInfo == nullptr) {
        return 0;
    }
    // The request is composed once with a four-character stand-in for the
    // Base64 text (three zero bytes), small; then head, text and tail go to
    // the block with the piece encoded straight into its place: no work
    // block, and the 1.4 MB text is neither copied nor printed a character at a time.
    static const u8 kStandInBytes[3] = {0, 0, 0};
    static const char kStandIn[] = "<DataBuf>AAAA</DataBuf>";
    // The authentication text and the file name are the parts that vary in length, so both enter
    // the size. If the message still does not fit, ApiBuild fails and so does this call.
    std::vector<char> achSmall(strlen(pszAuthInfo) + 4 * sizeof(pt->szFileName) + 8192);
    // Four Base64 characters and a terminator fit into these 8 bytes.
    char achWork[8];
    const int nOk = ApiBuild(kOpImportSend, pszAuthInfo, achSmall.data(), static_cast<int>(achSmall.size()),
                             [&](CApiReq &r) {
                                 TXmlNode *ptRoot = r.Root();
                                 r.Raw(ptRoot, "FileName", pt->szFileName, sizeof(pt->szFileName));
                                 r.Int(ptRoot, "DataBeginPos", pt->nDataBeginPos);
                                 r.Base64In(ptRoot, "DataBuf", kStandInBytes, sizeof(kStandInBytes), achWork,
                                            sizeof(achWork));
                                 r.Int(ptRoot, "DateLen", pt->nDataLen);
                                 return true;
                             });
    if (!nOk) {
        pszBuf[0] = '\0';
        return 0;
    }
    const std::string strSmall(achSmall.data());
    // The blank line ends the small message's HTTP head. That head is thrown away, as its length
    // belongs to the small body; only the XML after it is reused.
    const size_t nHeadEnd = strSmall.find("\r\n\r\n");
    // The last stand-in is the element's: only numbers and closing tags follow it.
    const size_t nAt = strSmall.rfind(kStandIn);
    // The order test keeps the unsigned subtractions below from wrapping. A match starts with "<",
    // so one found after nHeadEnd lies at least 4 characters further on, behind the blank line.
    if (nHeadEnd == std::string::npos || nAt == std::string::npos || nAt < nHeadEnd) {
        pszBuf[0] = '\0';
        return 0;
    }
    // No bytes print as an empty element.
    const size_t nData = pt->pData != nullptr ? static_cast<size_t>(pt->nDataLen) : 0;
    // Base64 writes 4 characters for each started group of 3 bytes: 4 bytes give 4 * (6 / 3) = 8,
    // and 1,048,576 bytes give 1,398,104.
    const size_t nText = 4 * ((nData + 2) / 3);
    const char *pszOpen = nText > 0 ? "<DataBuf>" : "<DataBuf/>";
    const size_t nTail = nAt + strlen(kStandIn);  // "</DateLen>..." after the element
    // The body is the XML before the element, the element itself and the XML after it. For 4 bytes
    // of data the element takes 9 + 8 + 10 = 27 characters, without data the 10 of "<DataBuf/>".
    // The sum must match the copies below exactly, since the head announces it before the body is
    // written.
    const size_t nBody = nAt - (nHeadEnd + 4) + strlen(pszOpen) + (nText > 0 ? nText + strlen("</DataBuf>") : 0) +
                         (strSmall.size() - nTail);
    if (!BuildHttpHead(pszBuf, nBufLen, "POST", kOpImportSend.pszPath, static_cast<int>(nBody))) {
        pszBuf[0] = '\0';
        return 0;
    }
    const size_t nHead = strlen(pszBuf);
    // Equality fails as well, because the terminator needs one byte beyond head and body.
    if (nHead + nBody >= static_cast<size_t>(nBufLen)) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[%s] pszXmlOut too small, nBufLen=%d\n", "BuildMsg", nBufLen);
        pszBuf[0] = '\0';
        return 0;
    }
    char *pch = pszBuf + nHead;
    memcpy(pch, strSmall.data() + nHeadEnd + 4, nAt - (nHeadEnd + 4));
    pch += nAt - (nHeadEnd + 4);
    memcpy(pch, pszOpen, strlen(pszOpen));
    pch += strlen(pszOpen);
    if (nText > 0) {
        // Exactly nText characters are counted for this text; the closing tag is then copied
        // directly behind it, over a terminator if one was written there.
        Base64Encode(pch, pt->pData, nData);
        pch += nText;
        memcpy(pch, "</DataBuf>", strlen("</DataBuf>"));
        pch += strlen("</DataBuf>");
    }
    memcpy(pch, strSmall.data() + nTail, strSmall.size() - nTail);
    pch[strSmall.size() - nTail] = '\0';
    return 1;
}

int BuildXmlStartCtrlLibImport(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetCtrlLibImportStart *pt)
{
    return pt != nullptr && ApiBuild(kOpImportStart, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               TXmlNode *ptRoot = r.Root();
               r.Text(ptRoot, "LibName", pt->szLibName, sizeof(pt->szLibName));
               r.Word(ptRoot, "ClientType", kAnaBatchClientWords, AnaEnumBits(pt->eClientType));
               r.Raw(ptRoot, "GuiPath", pt->szGuiPath, sizeof(pt->szGuiPath));
               return true;
           });
}

int ParseXmlGetCtrlLibImportState(char *pszAnswer, TNetCtrlLibImportState *ptState)
{
    if (ptState == nullptr) {
        return 0;
    }
    // Cleared before the answer is parsed, so after a failure the caller finds a zeroed record and
    // not the state of an earlier query.
    memset(ptState, 0, sizeof(*ptState));
    return ApiParse(pszAnswer, "ImportCtrlLibStateResp", [&](const TXmlNode *ptRoot) {
        if (ApiChild(ptRoot, "State") == nullptr) {
            // An answer without State is refused, as the zeroed eState could otherwise pass for a
            // reported one. The two counters are not required.
            return false;
        }
        AnaGetEnum(ptRoot, "State", kImportStateWords, &ptState->eState);
        XmlGetU32(ptRoot, "TotalNum", &ptState->dwTotalNum);
        XmlGetU32(ptRoot, "CurIndex", &ptState->dwCurIndex);
        return true;
    });
}

int BuildXmlGetCtrlLibImportErrInfo(const char *pszAuthInfo, char *pszBuf, int nBufLen,
                                    const TNetCtrlLibImportErrCond *ptCond)
{
    // Failed names are fetched in pages: the caller moves BeginIndex on and asks for NeedNum names
    // at a time.
    return ptCond != nullptr && ApiBuild(kOpImportErrInfo, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
               r.U32(r.Root(), "BeginIndex", ptCond->dwBeginIndex);
               r.U32(r.Root(), "NeedNum", ptCond->dwNeedNum);
               return true;
           });
}

int ParseXmlGetCtrlLibImportErrInfo(char *pszAnswer, TNetCtrlLibImportErrInfo *ptInfo)
{
    // The record is not cleared here, unlike in ParseXmlGetCtrlLibImportState; AnaReadErrNamePage
    // alone fills it.
    return ptInfo != nullptr && ApiParse(pszAnswer, "ImportCtrlLibErrInfoResp", [&](const TXmlNode *ptRoot) {
               return AnaReadErrNamePage(ptRoot, ptInfo, false);
           });
}

// The channel list and the paged-answer walk of the analysis searches.
#include "api/analysis/searchxml.h"

#include <stdio.h>
#include <string.h>

#include <string>

#include "api/frame/apianswer.h"
#include "netsdkanalysis.h"
#include "ulx/debuglog.h"

// Supplies the two pieces that the paged searches share: the channel list of a request and the
// walk over a page of results. AnaReadPage stores the page header through the pointers in
// TAnaPage, then calls fnEntry once per entry with a rising index, so the caller only decodes a
// single entry into its own array.
TXmlNode *AnaChnIds(CApiReq &r, s32 nChnNum, const s32 *anChnId, size_t nLimit)
{
    std::string strText;
    const s32 nNum = nChnNum < NET_MAX_SEARCH_CHN_NUM ? nChnNum : NET_MAX_SEARCH_CHN_NUM;
    for (s32 i = 0; i < nNum; i++) {
        char szPiece[16];
        // The longest piece, a comma and "-2147483648", takes 12 characters and the terminator, so
        // 16 bytes suffice.
        snprintf(szPiece, sizeof(szPiece), i == 0 ? "%d" : ",%d", anChnId[i]);
        // A number is added whole or not at all: with a limit of 5, the channels 1, 22 and 333
        // give "1,22".
        if (strText.size() + strlen(szPiece) > nLimit) {
            break;
        }
        strText += szPiece;
    }
    return r.Raw(r.Root(), "NvrChnIDs", strText.c_str());
}

bool AnaReadPage(const TXmlNode *ptRoot, const char *pszList, const char *pszEntry, const char *pszLabel,
                 const TAnaPage &tPage, TApiFn<bool(const TXmlNode *, u32)> fnEntry)
{
    ApiGetFlag(ptRoot, "Finish", tPage.pbFinish);
    XmlGetU32(ptRoot, "TotalNum", tPage.pdwTotalNum);
    XmlGetU32(ptRoot, "ReturnNum", tPage.pdwItemNum);
    if (*tPage.pdwItemNum > NET_MAX_SEARCH_ITEM_NUM) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[%s] cgi data error, dwItemNum=%u\n", pszLabel, *tPage.pdwItemNum);
        return false;
    }
    const TXmlNode *ptList = ApiChild(ptRoot, pszList);
    if (ptList == nullptr) {
        return false;
    }
    const TXmlNode *ptEntry = pszEntry != nullptr ? ApiChild(ptList, pszEntry) : ApiFirstChild(ptList);
    if (ptEntry == nullptr) {
        // Nothing to claim: a count without entries would hand the caller empty slots as results.
        *tPage.pdwItemNum = 0;
    }
    u32 dwRead = 0;
    for (; ptEntry != nullptr; ptEntry = ApiNextSibling(ptEntry)) {
        // Tested before the callback, so the index it receives stays within 0 to 35.
        if (dwRead == NET_MAX_SEARCH_ITEM_NUM) {
            DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[%s] cgi data error.\n", pszLabel);
            return false;
        }
        if (!fnEntry(ptEntry, dwRead)) {
            return false;
        }
        dwRead++;
    }
    // With ReturnNum 3 and two entries, both slots are already filled when the page is refused.
    if (dwRead != 0 && dwRead != *tPage.pdwItemNum) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[%s] cgi data error, nIndex=%d, dwPersonItemNum=%u\n", pszLabel,
                      static_cast<int>(dwRead), *tPage.pdwItemNum);
        return false;
    }
    ApiGetRawText(ptRoot, "LastResultTime", tPage.pszLastResultTime, 32);
    return true;
}

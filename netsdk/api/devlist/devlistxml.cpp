// The device list read out of the recorder and loaded back into it.
#include <stdlib.h>
#include <string.h>

#include "api/devlist/devlistxml.h"
#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"
#include "netsdkerrno.h"

// Builds the request that loads a device list into the recorder and reads the export and import
// answers. ApiBuild and ApiParse do the framing, and the lambdas passed to them fill in or pick
// out the elements. A return of 0 means bad arguments or an answer of the wrong shape, while a
// result code found in a well-formed answer travels separately through *pnRet, so a caller has to
// look at both.
const TApiOp kOpExportDevList = {"/nvrcgi/chnmange/ExportDevList", nullptr, MEMTYPE_40K, nullptr};
const TApiOp kOpImportDevList = {"/nvrcgi/chnmange/ImportDevList", "ImportDevListReq", MEMTYPE_40K, nullptr};

int BuildXmlImportDevList(const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszDevList)
{
    if (pszDevList == nullptr) {
        return 0;
    }
    return ApiBuild(kOpImportDevList, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Cdata(r.Root(), "DevList", pszDevList);
        return true;
    });
}

int ParseXmlExportDevList(char *pszAnswer, char *pszDevList, size_t nSize, s32 *pnRet)
{
    if (pszDevList == nullptr || nSize < 1 || pnRet == nullptr) {
        return 0;
    }
    // Emptied before the parse, so an answer that fails it leaves an empty string instead of old
    // bytes.
    pszDevList[0] = '\0';
    *pnRet = NET_OK;
    return ApiParse(pszAnswer, "ExportDevListResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptList = ApiChild(ptRoot, "DevList");
        if (ptList == nullptr) {
            return false;
        }
        // A list the recorder sends in several sections (a "]]>" inside it) arrives whole.
        size_t nLen = 0;
        for (const TXmlNode *pt = ptList->first_node(); pt != nullptr; pt = pt->next_sibling()) {
            if (pt->type() != rapidxml::node_data && pt->type() != rapidxml::node_cdata) {
                continue;
            }
            // The >= keeps one byte for the terminator. With nSize 8 and 5 bytes held, 3 are left:
            // a piece of 2 fits, a piece of 3 does not. nLen stays below nSize, so the subtraction
            // cannot wrap.
            if (pt->value_size() >= nSize - nLen) {
                pszDevList[0] = '\0';
                *pnRet = ERR_NET_RECV_OUT_MEM;
                // The answer itself was well formed, so the parse succeeds and the lack of room
                // shows in *pnRet alone.
                return true;
            }
            memcpy(pszDevList + nLen, pt->value(), pt->value_size());
            nLen += pt->value_size();
            pszDevList[nLen] = '\0';
        }
        return true;
    });
}

int ParseXmlImportDevList(char *pszAnswer, s32 *pnRet, s32 *pnErrLine)
{
    if (pnRet == nullptr || pnErrLine == nullptr) {
        return 0;
    }
    *pnRet = NET_OK;
    *pnErrLine = 0;
    return ApiParse(pszAnswer, "ImportDevListResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptSuccess = ApiChild(ptRoot, "Success");
        if (ptSuccess == nullptr) {
            return false;
        }
        // The match is exact, so "TRUE" counts as a refusal. After a match ErrCode and ErrLine are
        // not looked at.
        if (strcmp(ptSuccess->value(), "true") == 0) {
            return true;
        }
        const TXmlNode *ptCode = ApiChild(ptRoot, "ErrCode");
        const TXmlNode *ptLine = ApiChild(ptRoot, "ErrLine");
        if (ptCode == nullptr || ptLine == nullptr) {
            return false;
        }
        // A refusal is never reported as success.
        *pnRet = atoi(ptCode->value()) != 0 ? atoi(ptCode->value()) : ERR_NET_UNKNOW;
        *pnErrLine = atoi(ptLine->value());
        return true;
    });
}

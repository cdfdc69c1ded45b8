// Network disk search and add documents.
#include "api/disk/disknetxml.h"

#include <stdlib.h>
#include <string.h>

#include "api/disk/diskframe.h"
#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"

// Builds the search and add requests for network disks and reads the two answers of a search.
// ParseXmlSearchNetDisk yields a task id; the path of the result operation takes that number, and
// ParseXmlResultNetDisk then reads the Finished flag and the result texts. One builder serves both
// requests, since they differ only in their operation and in the Result element.
const TApiOp kOpSearchNetDisk = {"/nvrcgi/disk/NetDisk/Search", "SearchNetDiskReq", MEMTYPE_8K, nullptr};
const TApiOp kOpResultNetDisk = {"/nvrcgi/disk/NetDisk/Result/%lld", nullptr, MEMTYPE_40K, nullptr};
const TApiOp kOpAddNetDisk = {"/nvrcgi/disk/NetDisk/Add", "AddNetDiskReq", MEMTYPE_1K, nullptr};

int BuildXmlNetDisk(char *pszBuf, int nBufLen, const char *pszAuthInfo, const TNetNetDiskParam *ptParam, bool bSearch)
{
    if (ptParam == nullptr) {
        return 0;
    }
    return ApiBuild(bSearch ? kOpSearchNetDisk : kOpAddNetDisk, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptRoot = r.Root();
        r.Word(ptRoot, "NetDiskType", kNetDiskKindWords, ptParam->eNetDiskType);
        r.Raw(ptRoot, "IP", ptParam->szIp, sizeof(ptParam->szIp));
        r.U32(ptRoot, "Port", ptParam->wPort);
        // An empty user name or password leaves its element out of the message altogether.
        if (ptParam->szUserName[0] != '\0') {
            r.Text(ptRoot, "Username", ptParam->szUserName, sizeof(ptParam->szUserName));
        }
        if (ptParam->szPassword[0] != '\0') {
            // strnlen stops at the end of the array, so a password that fills szPassword without a
            // terminator is encoded whole and nothing behind it is read.
            r.Base64(ptRoot, "Password", ptParam->szPassword, strnlen(ptParam->szPassword, sizeof(ptParam->szPassword)));
        }
        if (!bSearch) {
            r.Text(ptRoot, "Result", ptParam->szResult, sizeof(ptParam->szResult));
        }
        return true;
    });
}

int ParseXmlSearchNetDisk(char *pszAnswer, u32 *pdwTaskId)
{
    if (pdwTaskId == nullptr) {
        return 0;
    }
    *pdwTaskId = 0;
    return ApiParse(pszAnswer, "SearchNetDiskResp", [&](const TXmlNode *ptRoot) {
        const TXmlNode *ptId = ApiChild(ptRoot, "TaskId");
        // A missing TaskId does not fail the parse: the id stays 0, so success alone does not
        // prove that a task was named.
        if (ptId != nullptr) {
            *pdwTaskId = static_cast<u32>(strtoull(ptId->value(), nullptr, 10));
        }
        return true;
    });
}

int ParseXmlResultNetDisk(char *pszAnswer, TNetNetDiskResult *ptResult)
{
    if (ptResult == nullptr) {
        return 0;
    }
    memset(ptResult, 0, sizeof(*ptResult));
    return ApiParse(pszAnswer, "ResultNetDiskResp", [&](const TXmlNode *ptRoot) {
        ApiGetFlag(ptRoot, "Finished", &ptResult->bFinished);
        const TXmlNode *ptList = ApiChild(ptRoot, "ResultList");
        const char *pszCount = ApiFirstAttr(ptList);
        if (pszCount == nullptr) {
            return false;
        }
        // The count travels as one byte on the recorder's side.
        const u8 byAnnounced = static_cast<u8>(strtoll(pszCount, nullptr, 10));
        // The cast above wraps at 256 before this cap applies: an announced 260 counts as 4, and
        // 300 as 44. The capped number, not the announced one, bounds the walk below.
        ptResult->byResultNum = byAnnounced > NET_MAX_NETDISK_RESULT_NUM ? NET_MAX_NETDISK_RESULT_NUM : byAnnounced;
        return DiskWalk(ApiFirstChild(ptList), ptResult->byResultNum, true, [&](const TXmlNode *ptEntry, s32 i) {
            ApiCopyText(ptEntry, ptResult->aszResult[i], sizeof(ptResult->aszResult[i]), CHARCONV_FAIL_CUT);
            return true;
        });
    });
}

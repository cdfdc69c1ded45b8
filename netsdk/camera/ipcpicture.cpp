/*
 * Searches the pictures stored on a camera and downloads a single one. The search is one exchange
 * whose answer fills the caller's list. The download first posts a prepare request, which yields a
 * download id and the file length, then posts the same chunk request until the position that
 * TakeChunk advances reaches that length. Chunks are decoded into a pool block, and the caller's
 * buffer is touched only once the whole picture is there.
 */
#include "camera/ipcpicture.h"

#include <stdlib.h>
#include <string.h>

#include <string>

#include "camera/ipchttp.h"
#include "camera/ipcop.h"
#include "camera/ipcxml.h"
#include "core/memory/memmgr.h"
#include "core/text/netsdkcodec.h"
#include "core/text/netsdkstr.h"
#include "netsdkerrno.h"
#include "ulx/debuglog.h"

namespace {

// Largest picture accepted and also the bound for writes into the assembly block, so it must not
// exceed the size class that IPC_GetSnapPic takes for that block.
const u32 kPictureMax = MEMTYPE_5M;

// The camera's search kind; the event word must match exactly (0x20000001 is not an alarm search).
const char *SearchKind(u32 dwEventType)
{
    switch (dwEventType) {
    case 0x4000000:
        return "manual";
    case 0x20000000:
        return "alarm";
    default:
        return "all";
    }
}

// Copies a fixed-size field that may lack a terminator. At most nSize - 1 characters are taken, so
// a full field of 32 bytes gives 31; nSize must be at least 1, or the subtraction wraps.
std::string Terminated(const char *pszText, size_t nSize)
{
    return std::string(pszText, strnlen(pszText, nSize - 1));
}

BOOL Build_SearchPic(char *pszBuf, int nBufLen, const char *pszAuthInfo, const TNetQuerySnapPicCond &tCond,
                     const std::string &strStart, const std::string &strEnd)
{
    return IpcBuildCredentialRequest(pszBuf, nBufLen, pszAuthInfo, "//vxsapi//piccapture//1//picqueryex",
                                     "picqueryparamex", [&](TXmlDoc *ptDoc, TXmlNode *ptParam) {
                                         Build_XmlNodeStr(ptDoc, ptParam, "starttime", strStart.c_str());
                                         Build_XmlNodeStr(ptDoc, ptParam, "endtime", strEnd.c_str());
                                         Build_XmlNodeStr(ptDoc, ptParam, "qurtype", SearchKind(tCond.dwEventType));
                                         Build_XmlNodeU32(ptDoc, ptParam, "qurstart", static_cast<u32>(tCond.nBegin));
                                         Build_XmlNodeU32(ptDoc, ptParam, "qurnumber", static_cast<u32>(tCond.nNeedNum));
                                         return true;
                                     });
}

// Fails only when the answer has no "picqueryinfoex"; an answer without a picture list is a
// successful search with no entries.
BOOL Analvze_SearchPic(char *pszAnswer, TNetSnapPicList *ptList)
{
    TXmlDoc tDoc;
    const TXmlNode *ptInfo = IpcAnswerNode(&tDoc, pszAnswer, "picqueryinfoex");
    if (ptInfo == nullptr) {
        return FALSE;
    }
    Analvze_XmlBool(ptInfo, "isfinished", &ptList->bIsFinished);
    // The field is signed and the reader wants a u32, hence the detour. Starting from the present
    // total keeps that value if the reader writes nothing.
    u32 dwSum = static_cast<u32>(ptList->nTotalNum);
    Analvze_XmlU32(ptInfo, "sum", &dwSum);
    ptList->nTotalNum = static_cast<s32>(dwSum);
    const TXmlNode *ptPics = ptInfo->first_node("piclist");
    // Set before the early return below, so an answer without a list cannot leave the count of an
    // earlier search.
    ptList->nNum = 0;
    if (ptPics == nullptr || ptPics->first_attribute("size") == nullptr) {
        return TRUE;
    }
    const int nSize = atoi(ptPics->first_attribute("size")->value());
    // The camera's pictures follow the first "pic", whatever their names; only those filled are counted.
    int n = 0;
    // Three limits hold at once: the nodes present, the announced size and the array. A size of 2
    // with five nodes fills 2 entries, and a size that atoi reads as 0 or less fills none.
    for (const TXmlNode *ptPic = ptPics->first_node("pic"); ptPic != nullptr && n < nSize && n < NET_MAX_SNAPPIC_NUM;
         ptPic = ptPic->next_sibling(), n++) {
        TNetSnapPicInfo &tInfo = ptList->atSnapPicInfo[n];
        Analvze_XmlStr(ptPic, "id", tInfo.szUri, sizeof(tInfo.szUri));
        Analvze_XmlStr(ptPic, "snaptime", tInfo.szTime, sizeof(tInfo.szTime));
    }
    ptList->nNum = n;
    return TRUE;
}

BOOL Build_SetDownloadPic(char *pszBuf, int nBufLen, const char *pszAuthInfo, const std::string &strTime, u32 dwPicId)
{
    return IpcBuildCredentialRequest(pszBuf, nBufLen, pszAuthInfo, "//vxsapi//piccapture//1//preparedownload",
                                     "preparedownparam", [&](TXmlDoc *ptDoc, TXmlNode *ptParam) {
                                         Build_XmlNodeStr(ptDoc, ptParam, "snaptime", strTime.c_str());
                                         Build_XmlNodeU32(ptDoc, ptParam, "picid", dwPicId);
                                         return true;
                                     });
}

// The request carries the download id but no position, so it is identical for each chunk and the
// camera decides which part comes next.
BOOL Build_SetStartDownloadPic(char *pszBuf, int nBufLen, const char *pszAuthInfo, u32 dwDownloadId)
{
    return IpcBuildCredentialRequest(pszBuf, nBufLen, pszAuthInfo, "//vxsapi//piccapture//1//download",
                                     "downloadparam", [dwDownloadId](TXmlDoc *ptDoc, TXmlNode *ptParam) {
                                         Build_XmlNodeU32(ptDoc, ptParam, "downloadid", dwDownloadId);
                                         return true;
                                     });
}

// Bytes that a Base64 text of that length decodes to.
size_t DecodedLen(const char *pszText, size_t nLen)
{
    // Only whole groups of four characters count, three bytes each: 10 characters give 2 groups
    // and so 6 bytes before padding is taken off.
    const size_t nGroups = nLen / 4;
    size_t nPad = 0;
    // Looks back from the end of the last whole group for at most two padding signs. "QUI=" is one
    // group with one sign, so 3 - 1 = 2 bytes; "QQ==" gives 1.
    for (size_t i = nGroups * 4; i > 0 && nPad < 2 && pszText[i - 1] == '='; i--) {
        nPad++;
    }
    return nGroups * 3 - (nGroups > 0 ? nPad : 0);
}

// One chunk answer (parsed in place) into the assembly block at *pdwPos; false ends the download.
bool TakeChunk(char *pszAnswer, char *pszPicture, u32 *pdwPos)
{
    TXmlDoc tDoc;
    const TXmlNode *ptInfo = IpcAnswerNode(&tDoc, pszAnswer, "downloadinfo");
    // The data text lies in the answer buffer, so it has to be decoded before that buffer is used
    // for the next request.
    const TXmlNode *ptData = ptInfo != nullptr ? ptInfo->first_node("data") : nullptr;
    if (ptData == nullptr) {
        return false;
    }
    u32 dwDataLen = 0;
    u32 dwStartPos = 0;
    Analvze_XmlU32(ptInfo, "datalen", &dwDataLen);
    Analvze_XmlU32(ptInfo, "startpos", &dwStartPos);
    // A chunk that brings nothing would ask for the same chunk for ever; one beyond the block cannot be taken.
    if (dwDataLen == 0 || dwDataLen > kPictureMax - *pdwPos) {
        // The subtraction in this test cannot wrap, because the position starts at 0 and grows
        // only by lengths that fitted. With 5,242,000 bytes taken, a chunk of 880 is still
        // accepted and one of 881 is not.
        return false;
    }
    u8 *pbyDecoded = Base64DecodeAlloc(ptData->value(), ptData->value_size());
    if (pbyDecoded == nullptr) {
        return false;
    }
    const size_t nDecoded = DecodedLen(ptData->value(), ptData->value_size());
    // Copies the smaller of the decoded and the claimed length, while the position moves by the
    // claim. A chunk that claims 1000 bytes but decodes to 600 fills 600, and the next one starts
    // 1000 further on.
    memcpy(pszPicture + *pdwPos, pbyDecoded, nDecoded < dwDataLen ? nDecoded : dwDataLen);
    free(pbyDecoded);
    *pdwPos += dwDataLen;
    return true;
}

}  // namespace

s32 IPC_QuerySnapPic(const TNetHandleInfo &tHandle, const TNetQuerySnapPicCond &tCond, TNetSnapPicList *ptList)
{
    if (ptList == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    // Both times are copied before the operation starts; the build callback refers to these
    // locals, which live until IpcSessionOp returns.
    const std::string strStart = Terminated(tCond.szStartTime, sizeof(tCond.szStartTime));
    const std::string strEnd = Terminated(tCond.szEndTime, sizeof(tCond.szEndTime));
    return IpcSessionOp(
        tHandle, MEMTYPE_40K, "Build_SearchPic failed\n",
        [&](char *pszBuf, int nBufLen) {
            return Build_SearchPic(pszBuf, nBufLen, tHandle.szAuthInfo, tCond, strStart, strEnd) == TRUE;
        },
        [ptList](char *pszAnswer) -> s32 {
            return Analvze_SearchPic(pszAnswer, ptList) ? NET_OK : ERR_NET_PARSE_FAILED;
        });
}

s32 IPC_GetSnapPic(const TNetHandleInfo &tHandle, const TNetGetSnapPic &tPic, TNetPicData *ptData)
{
    if (ptData == nullptr || ptData->pszPicData == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    const std::string strTime = Terminated(tPic.szTime, sizeof(tPic.szTime));
    // atoi reads the leading decimal digits, so "123" becomes 123 and a text that does not start
    // with a number becomes 0.
    const u32 dwPicId = static_cast<u32>(atoi(Terminated(tPic.szUri, sizeof(tPic.szUri)).c_str()));
    const TConnectParm &tConn = tHandle.tConnectParm;
    // The order of the sizes fixes the indexes used below: request, chunk, picture. All three are
    // held for the whole download, so the assembled bytes survive between the exchanges.
    return IpcWithBuffers(tConn, {MEMTYPE_1K, MEMTYPE_40K, MEMTYPE_5M}, [&](char *const *apszBuf) -> s32 {
        char *pszReq = apszBuf[0];
        char *pszChunk = apszBuf[1];
        char *pszPicture = apszBuf[2];
        if (!Build_SetDownloadPic(pszReq, MEMTYPE_1K, tHandle.szAuthInfo, strTime, dwPicId)) {
            DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "Build_SetDownloadPic failed\n");
            return ERR_NET_SEND_OUT_MEM;
        }
        // A failed prepare request returns its own code to the caller, unlike a failed chunk
        // request further down.
        s32 nRet = IpcPost(tConn, pszReq, MEMTYPE_1K);
        if (nRet != NET_OK) {
            return nRet;
        }
        TXmlDoc tDoc;
        const TXmlNode *ptInfo = IpcAnswerNode(&tDoc, pszReq, "preparedownloadinfo");
        if (ptInfo == nullptr) {
            return ERR_NET_PARSE_FAILED;
        }
        u32 dwDownloadId = 0;
        u32 dwFileLen = 0;
        Analvze_XmlU32(ptInfo, "downloadid", &dwDownloadId);
        Analvze_XmlU32(ptInfo, "filelength", &dwFileLen);
        // Must come before the memset, which trusts dwFileLen to lie within the block.
        if (dwFileLen > kPictureMax) {
            DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "parse setStartDownloadPic faild, nRet = %d\n", ERR_NET_PARSE_FAILED);
            return ERR_NET_PARSE_FAILED;
        }
        // A chunk shorter than it claims leaves zeros, never what the block held before.
        memset(pszPicture, 0, dwFileLen);
        // Each accepted chunk adds at least 1, so the loop ends. For a length of 50000 and chunks
        // of 20000 the position goes 20000, 40000, 60000 and three requests are sent; a length of
        // 0 sends none and yields an empty picture.
        u32 dwPos = 0;
        while (dwPos < dwFileLen) {
            // The buffer still holds the previous answer, so it is cleared before the next request
            // is written into it.
            memset(pszChunk, 0, MEMTYPE_40K);
            if (!Build_SetStartDownloadPic(pszChunk, MEMTYPE_40K, tHandle.szAuthInfo, dwDownloadId)) {
                DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "Build_SetStartDownloadPic failed\n");
                DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "parse setStartDownloadPic faild, nRet = %d\n",
                              ERR_NET_SEND_OUT_MEM);
                return ERR_NET_SEND_OUT_MEM;
            }
            nRet = IpcPost(tConn, pszChunk, MEMTYPE_40K);
            if (nRet != NET_OK || !TakeChunk(pszChunk, pszPicture, &dwPos)) {
                DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "parse setStartDownloadPic faild, nRet = %d\n", nRet);
                return ERR_NET_PARSE_FAILED;
            }
        }
        // The caller's buffer takes the picture and its terminator, or nothing.
        if (ptData->nPicDataLen < 0 || static_cast<u32>(ptData->nPicDataLen) < dwFileLen + 1) {
            // The sign is tested first because a capacity of -1 would turn into 4294967295 when
            // cast and pass as ample. A picture of 1000 bytes needs a capacity of 1001, and the +
            // 1 cannot wrap since the length is at most kPictureMax.
            ptData->nPicDataLen = 0;
            return ERR_NET_RECV_OUT_MEM;
        }
        // Copies the announced file length, not dwPos, which may have run past it with the last
        // chunk.
        memcpy(ptData->pszPicData, pszPicture, dwFileLen);
        ptData->pszPicData[dwFileLen] = '\0';
        ptData->nPicDataLen = static_cast<s32>(dwFileLen);
        return NET_OK;
    });
}

// The exported stored-picture calls: a search page and one picture's download.
#include <string.h>

#include "api/frame/apicall.h"
#include "api/record/recpicxml.h"
#include "camera/ipcpicture.h"
#include "netsdkerrno.h"
#include "netsdkrecord.h"
#include "ulx/debuglog.h"

int NET_QuerySnapPic(uint32_t dwHandle, TNetQuerySnapPicCond tCond, TNetSnapPicList *ptSnapPicList)
{
    // A recorder without a snapshot event list does not know the collective word either: it goes spelled out.
    bool bCollective = true;
    return CApiCall("NET_QuerySnapPic", dwHandle)
        .Check(ptSnapPicList != nullptr)
        .Camera([&](const TNetHandleInfo &t) { return IPC_QuerySnapPic(t, tCond, ptSnapPicList); })
        .Prepare([&](const TNetHandleInfo &) {
            const s32 nProbe = NET_GetSnapPicEventType(dwHandle, nullptr, nullptr);
            bCollective = nProbe == NET_OK;
            return nProbe == ERR_NET_NOT_FOUND ? NET_OK : nProbe;
        })
        .Get(kOpSnapPicQuery,
             [&](const char *pszAuth, char *pszBuf, int nLen) {
                 return BuildXmlSnapPicQuery(pszAuth, pszBuf, nLen, tCond, bCollective);
             },
             [&](char *pszAnswer) { return ParseXmlSnapPicQuery(pszAnswer, ptSnapPicList); });
}

int NET_GetSnapPic(uint32_t dwHandle, TNetGetSnapPic tGetSnapPic, TNetPicData *ptGetPicData)
{
    // A failed exchange and a picture larger than the caller's buffer both leave the length 0 and return their
    // code, so a caller that judges by the result never takes an empty picture for a fetched one.
    return CApiCall("NET_GetSnapPic", dwHandle)
        .LoggedAs(nullptr, "[NET_GetSnapPic] begin, dwHandle=%u\n", dwHandle)
        .Check(ptGetPicData != nullptr && ptGetPicData->pszPicData != nullptr)
        .Camera([&](const TNetHandleInfo &t) { return IPC_GetSnapPic(t, tGetSnapPic, ptGetPicData); })
        .HeapBuffer()
        .AroundPost(nullptr,
                    [&](const TNetHandleInfo &, s32) {
                        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[NET_GetSnapPic] end, nPicDatalen=%d\n",
                                      ptGetPicData->nPicDataLen);
                    })
        .Fetch(kOpSnapPicDownload,
               [&](const char *pszAuth, char *pszBuf, int nLen) {
                   return BuildXmlSnapPicDownload(pszAuth, pszBuf, nLen, tGetSnapPic);
               },
               [&](s32 nRet, const char *pData, int nLen) {
                   if (nRet != NET_OK) {
                       ptGetPicData->nPicDataLen = 0;
                       return nRet;
                   }
                   if (nLen > ptGetPicData->nPicDataLen) {
                       DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2,
                                     "[NET_GetSnapPic] ptGetPicData->nPicDataLen to low, "
                                     "ptGetPicData->nPicDataLen = %d\n",
                                     ptGetPicData->nPicDataLen);
                       ptGetPicData->nPicDataLen = 0;
                       return static_cast<s32>(ERR_NET_RECV_OUT_MEM);
                   }
                   memcpy(ptGetPicData->pszPicData, pData, static_cast<size_t>(nLen));
                   ptGetPicData->nPicDataLen = nLen;
                   return static_cast<s32>(NET_OK);
               });
}

// The common shape of the session-bound device calls.
#include "core/session/netsdkcall.h"

#include <string.h>

#include <string>
#include <vector>

#include "core/http/httpapp.h"
#include "core/memory/memmgr.h"
#include "core/text/netsdkstr.h"
#include "core/xml/netsdkmsg.h"
#include "netsdkerrno.h"

s32 NetSdkDeviceCall(u32 dwHandle, u32 dwBufSize, const TNetSdkBuild &fnBuild, BOOL bCheckStatus,
                     const TNetSdkAnswer &fnAnswer)
{
    // Working on a copy means the table semaphore is not held during the network exchange, and a
    // logout meanwhile cannot change these fields.
    TNetHandleInfo tInfo;
    if (!CNetSdkData::GetInstance()->GetHandle(dwHandle, &tInfo)) {
        return ERR_NET_INVALID_HANDLE;
    }
    CAutoMem tMem(dwBufSize);
    char *pszBuf = tMem.Get();
    if (pszBuf == nullptr) {
        return ERR_NET_ALLOC_MEM_FAILED;
    }
    const int nBufLen = static_cast<int>(dwBufSize);
    if (!fnBuild(pszBuf, nBufLen, tInfo)) {
        return ERR_NET_SEND_OUT_MEM;
    }
    CHttpApp tHttp;
    // The answer overwrites the request in the same buffer, so dwBufSize has to cover the larger
    // of the two.
    const s32 nRet = tHttp.Post(tInfo.tConnectParm, pszBuf, nBufLen, nullptr, bCheckStatus);
    if (nRet != NET_OK || !fnAnswer) {
        return nRet;
    }
    // Ends the body at the last byte of the buffer at the latest, so that fnAnswer can treat it as
    // a string.
    pszBuf[nBufLen - 1] = '\0';
    return fnAnswer(pszBuf);
}

TNetSdkBuild NetSdkXmlRequest(const char *pszPath, const TXmlNode *ptRequest)
{
    // Only the two pointers are captured; the path and the request element must outlive the
    // returned builder.
    return [pszPath, ptRequest](char *pszBuf, int nBufLen, const TNetHandleInfo &tInfo) {
        return BuildMsgXml(pszBuf, nBufLen, pszPath, "POST", tInfo.szAuthInfo, ptRequest);
    };
}

bool NetSdkTextToDevice(const char *pszText, std::string *pstrOut, BOOL bForce)
{
    const size_t nLen = strlen(pszText);
    // One GBK byte can take three bytes of UTF-8.
    std::vector<char> vText(3 * nLen + 1);
    memcpy(vText.data(), pszText, nLen + 1);
    if (!GbkToUtf8StrN(vText.data(), vText.size(), bForce)) {
        return false;
    }
    // Reached only after a successful conversion, so a failure leaves *pstrOut as it was.
    pstrOut->assign(vText.data());
    return true;
}

bool NetSdkTextFromDevice(std::string *pstrText, BOOL bForce)
{
    // The extra byte takes in the terminator, which the in-place conversion needs to find the end.
    std::vector<char> vText(pstrText->c_str(), pstrText->c_str() + pstrText->size() + 1);
    const BOOL bOk = Utf8ToGbkStr(vText.data(), bForce);
    pstrText->assign(vText.data());
    return bOk;
}

// The exported positioning and mail calls; none of them logs.
#include <string.h>

#include "api/frame/apicall.h"
#include "api/network/mailxml.h"
#include "api/network/netxml.h"
#include "core/memory/memmgr.h"
#include "netsdknetapp.h"

int NET_GetGeoCfg(uint32_t dwHandle, TNetGeoCfg *ptCfg)
{
    // The parser keeps fields the answer lacks, so the caller's record should be initialised
    // before the call.
    return CApiCall("NET_GetGeoCfg", dwHandle).Check(ptCfg != nullptr).Get(kOpGetGeoCfg, [&](char *pszAnswer) {
        return ParseXmlGetGeoCfg(pszAnswer, ptCfg);
    });
}

int NET_SetGeoCfg(uint32_t dwHandle, TNetGeoCfg tCfg)
{
    return CApiCall("NET_SetGeoCfg", dwHandle).Set(kOpSetGeoCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
        return BuildXmlSetGeoCfg(pszAuth, pszBuf, nLen, &tCfg);
    });
}

int NET_GetSmtpCfg(uint32_t dwHandle, TNetSmtpCfgInfo *ptInfo)
{
    // Unlike the positioning getter, the parser clears the record first, so nothing the caller put
    // there survives a parsed answer.
    return CApiCall("NET_GetSmtpCfg", dwHandle).Check(ptInfo != nullptr).Get(kOpGetSmtpCfg, [&](char *pszAnswer) {
        return ParseXmlGetSmtpCfg(pszAnswer, ptInfo);
    });
}

int NET_SetSmtpCfg(uint32_t dwHandle, TNetSmtpCfg tCfg)
{
    return CApiCall("NET_SetSmtpCfg", dwHandle).Set(kOpSetSmtpCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
        // The same builder serves the setting and the test. Here true asks for the server text to
        // be converted.
        return BuildXmlSmtpCfg(kOpSetSmtpCfg, true, pszAuth, pszBuf, nLen, &tCfg);
    });
}

int NET_StartSmtpTest(uint32_t dwHandle, TNetSmtpCfg tCfg, int32_t *pnTaskId)
{
    // Without a place for the task's number the caller could never poll or stop the test: nothing is started.
    return CApiCall("NET_StartSmtpTest", dwHandle)
        .Check(pnTaskId != nullptr)
        .Get(
            kOpSmtpTestStart,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                // False sends the server text as the caller wrote it, so the test and the setting
                // can differ in that field.
                return BuildXmlSmtpCfg(kOpSmtpTestStart, false, pszAuth, pszBuf, nLen, &tCfg);
            },
            [&](char *pszAnswer) { return ParseXmlSmtpTestStart(pszAnswer, pnTaskId); });
}

int NET_GetSmtpTestStatus(uint32_t dwHandle, int32_t nTaskId, ENetSmtpTestStatus *peStatus, int32_t *pnResult)
{
    char achPath[64];
    NetTaskPath("/nvrcgi/network/SmtpTest/Result/%d", nTaskId, achPath);
    // The path carries the task's number, so no constant operation fits. tOp points into achPath,
    // which has to outlive the Get below.
    const TApiOp tOp = {achPath, nullptr, MEMTYPE_4K, nullptr};
    return CApiCall("NET_GetSmtpTestStatus", dwHandle)
        .Check(peStatus != nullptr && pnResult != nullptr)
        .Get(tOp, [&](char *pszAnswer) {
            // Starts from 0 and not from *peStatus, so the caller's earlier value is not kept,
            // unlike the platform states in netaccess.cpp.
            u32 dwStatus = 0;
            const int nOk = ParseXmlSmtpTestResult(pszAnswer, &dwStatus, pnResult);
            // Copies as many bytes as the enum has, which requires it to be no larger than the
            // u32. This happens before nOk is returned, so the status is written for an unusable
            // answer too.
            memcpy(peStatus, &dwStatus, sizeof(*peStatus));
            return nOk;
        });
}

int NET_StopSmtpTest(uint32_t dwHandle, int32_t nTaskId)
{
    char achPath[64];
    NetTaskPath("/nvrcgi/network/SmtpTest/Stop/%d", nTaskId, achPath);
    const TApiOp tOp = {achPath, nullptr, MEMTYPE_4K, nullptr};
    // The number in the path identifies the test, so the request needs no builder.
    return CApiCall("NET_StopSmtpTest", dwHandle).Set(tOp);
}

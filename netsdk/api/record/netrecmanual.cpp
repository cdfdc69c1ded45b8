// The exported manual recording and analysis-unit upload calls; the answers' ErrCode is their result.
#include "api/frame/apicall.h"
#include "api/record/recmanualxml.h"
#include "netsdkerrno.h"
#include "netsdkrecmanual.h"

// Switches manual recording and handles the analysis-unit upload calls, each as a single CApiCall
// exchange. Every call keeps a local nCode, hands its address to ResultFrom and lets the parser
// fill it from the answer, so the device's code can become the return value. Even the calls that
// only set something therefore use Get with a parser.
int NET_SetManualRecCfg(uint32_t dwHandle, TNetManualRecCfg tManualRecCfg)
{
    // Must be declared before the chain: ResultFrom gets its address first, and the parser writes
    // through it later.
    s32 nCode = 0;
    // Any nonzero bEnable sends the start operation and 0 sends the stop; both share one builder
    // and one parser.
    return CApiCall("NET_SetManualRecCfg", dwHandle)
        .LoggedAs("[NET_SetManualRecCfg] end, nRet=%d\n",
                  "[NET_SetManualRecCfg] begin, dwHandle=%u, tManualRecCfg.nChnId=%d, tManualRecCfg.bEnable=%d\n",
                  dwHandle, tManualRecCfg.nChnId, tManualRecCfg.bEnable)
        .ResultFrom(&nCode)
        .Get(tManualRecCfg.bEnable != 0 ? kOpManualRecStart : kOpManualRecStop,
             [&](const char *pszAuth, char *pszBuf, int nLen) {
                 return BuildXmlManualRec(pszAuth, pszBuf, nLen, tManualRecCfg);
             },
             [&](char *pszAnswer) { return ParseXmlManualRec(pszAnswer, &nCode); });
}

int NET_AisManualUploadFile(uint32_t dwHandle, TNetManualUploadFile *ptUploadFile)
{
    s32 nCode = 0;
    // The builder dereferences ptUploadFile, so a null pointer has to be refused before the
    // request is built.
    return CApiCall("NET_AisManualUploadFile", dwHandle)
        .Check(ptUploadFile != nullptr)
        .ResultFrom(&nCode)
        .Get(kOpManualUpload,
             [&](const char *pszAuth, char *pszBuf, int nLen) {
                 return BuildXmlManualUpload(pszAuth, pszBuf, nLen, *ptUploadFile);
             },
             [&](char *pszAnswer) { return ParseXmlManualUpload(pszAnswer, &nCode); });
}

int NET_GetUploadPubsecInfo(uint32_t dwHandle, TNetUploadPubsecInfo *ptUploadPubsecInfo)
{
    s32 nCode = 0;
    // Both the parser and the end log line read or write through ptUploadPubsecInfo, so it must
    // not be null. The request needs no builder, as only the handle selects what is read.
    return CApiCall("NET_GetUploadPubsecInfo", dwHandle)
        .Check(ptUploadPubsecInfo != nullptr)
        .ResultFrom(&nCode)
        .AroundPost(nullptr,
                    [&](const TNetHandleInfo &, s32) {
                        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2,
                                      "[NET_GetUploadPubsecInfo] end, ptUploadPubsecInfo->szUintNo=%s\n",
                                      ptUploadPubsecInfo->szUintNo);
                    })
        .Get(kOpGetUploadPubsec,
             [&](char *pszAnswer) { return ParseXmlGetUploadPubsec(pszAnswer, ptUploadPubsecInfo, &nCode); });
}

int NET_SetUploadPubsecInfo(uint32_t dwHandle, TNetUploadPubsecInfo tUploadPubsecInfo)
{
    s32 nCode = 0;
    // The record comes by value, so there is no pointer to check; the answer is parsed only for
    // its code.
    return CApiCall("NET_SetUploadPubsecInfo", dwHandle)
        .ResultFrom(&nCode)
        .Get(kOpSetUploadPubsec,
             [&](const char *pszAuth, char *pszBuf, int nLen) {
                 return BuildXmlSetUploadPubsec(pszAuth, pszBuf, nLen, tUploadPubsecInfo);
             },
             [&](char *pszAnswer) { return ParseXmlSetUploadPubsec(pszAnswer, &nCode); });
}

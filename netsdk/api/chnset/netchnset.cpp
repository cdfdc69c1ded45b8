// The exported channel-setting calls, and the encoder reads that the task manager runs for the
// asynchronous forms.
#include "api/chnset/chnsetxml.h"
#include "api/frame/apicall.h"
#include "core/task/taskjobs.h"
#include "core/task/taskmgr.h"
#include "netsdkchnset.h"
#include "netsdkerrno.h"

// Exports the channel-setting calls and connects each one to its XML builder and parser. A
// synchronous call names itself to CApiCall, checks its arguments, then runs Get with a build and
// a parse lambda, or Set with a build lambda alone. The lambdas capture parameters and locals by
// reference, so they must run before the exported function returns. The asynchronous forms only
// queue a job type with the channel; the job functions at the end answer such a job by calling the
// synchronous read on the record they are given.
int NET_GetDevOsdCfg(uint32_t dwHandle, int nChnId, TNetDevOsdCfg *ptCfg)
{
    return CApiCall("NET_GetDevOsdCfg", dwHandle)
        .Check(ptCfg != nullptr && nChnId >= 1)
        .Get(
            kOpGetDevOsdCfg,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetDevOsdCfg(pszAuth, pszBuf, nLen, nChnId);
            },
            [&](char *pszAnswer) { return ParseXmlGetDevOsdCfg(pszAnswer, ptCfg); });
}

int NET_SetDevOsdCfg(uint32_t dwHandle, int nChnId, TNetDevOsdCfg tCfg)
{
    // The counts are signed, so both ends are tested. The builder tests them again for callers
    // that reach it directly.
    return CApiCall("NET_SetDevOsdCfg", dwHandle)
        .Check(nChnId >= 1 && tCfg.nFontSizeNum >= 0 && tCfg.nFontSizeNum <= NET_MAX_OSD_FONTSIZE_NUM &&
               tCfg.nOsdParamNum >= 0 && tCfg.nOsdParamNum <= NET_MAX_OSD_PARAM_NUM)
        .Set(kOpSetDevOsdCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetDevOsdCfg(pszAuth, pszBuf, nLen, nChnId, &tCfg);
        });
}

int NET_UploadDevOsdPic(uint32_t dwHandle, int nChnId, TNetOsdPicList tPicList)
{
    // dwPicNum is unsigned and needs only an upper limit. Whether the files can be read shows
    // later, while the request is being built.
    return CApiCall("NET_UploadDevOsdPic", dwHandle)
        .Check(nChnId >= 1 && tPicList.dwPicNum <= NET_MAX_OSD_PIC_NUM)
        .Set(kOpUploadDevOsdPic, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlUploadDevOsdPic(pszAuth, pszBuf, nLen, nChnId, &tPicList);
        });
}

int NET_GetChnVideoEnc(uint32_t dwHandle, TNetChnVideoEncCfg *ptCfg)
{
    // The read clears the record, the channel with it.
    const s32 nChnId = ptCfg != nullptr ? ptCfg->nChnId : 0;
    // On success nChnId holds the channel named in the answer. A parse that fails early leaves it
    // 0, so a caller must set it again before retrying with the same record or this check refuses
    // the call.
    return CApiCall("NET_GetChnVideoEnc", dwHandle)
        .Check(ptCfg != nullptr && nChnId >= 1)
        .Get(
            kOpGetChnVideoEnc,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetChnVideoEnc(pszAuth, pszBuf, nLen, nChnId);
            },
            [&](char *pszAnswer) { return ParseXmlGetChnVideoEnc(pszAnswer, ptCfg); });
}

int NET_SetChnVideoEnc(uint32_t dwHandle, TNetChnVideoEncCfg tCfg)
{
    return CApiCall("NET_SetChnVideoEnc", dwHandle)
        .Check(tCfg.nChnId >= 1 && tCfg.wEncNum <= NET_MAX_VIDENC_NUM)
        .Set(kOpSetChnVideoEnc, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetChnVideoEnc(pszAuth, pszBuf, nLen, &tCfg);
        });
}

int NET_GetChnAudioEnc(uint32_t dwHandle, TNetChnAudioEncCfg *ptCfg)
{
    // A null record yields channel 0, which keeps this line from dereferencing it and leaves the
    // refusal to Check.
    const s32 nChnId = ptCfg != nullptr ? ptCfg->nChnId : 0;
    return CApiCall("NET_GetChnAudioEnc", dwHandle)
        .Check(ptCfg != nullptr && nChnId >= 1)
        .Get(
            kOpGetChnAudioEnc,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetChnAudioEnc(pszAuth, pszBuf, nLen, nChnId);
            },
            [&](char *pszAnswer) { return ParseXmlGetChnAudioEnc(pszAnswer, ptCfg); });
}

int NET_SetChnAudioEnc(uint32_t dwHandle, TNetChnAudioEncCfg tCfg)
{
    // The channel travels inside the record here, so a record filled by NET_GetChnAudioEnc can be
    // changed and passed back as it is.
    return CApiCall("NET_SetChnAudioEnc", dwHandle)
        .Check(tCfg.nChnId >= 1 && tCfg.wSrcNum <= NET_MAX_AUDSRC_NUM)
        .Set(kOpSetChnAudioEnc, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetChnAudioEnc(pszAuth, pszBuf, nLen, &tCfg);
        });
}

int NET_GetChnAudioDec(uint32_t dwHandle, TNetChnAudioDecCfg *ptCfg)
{
    // Copied out first because the build lambda needs the channel and the parser zeroes the
    // record.
    const s32 nChnId = ptCfg != nullptr ? ptCfg->nChnId : 0;
    return CApiCall("NET_GetChnAudioDec", dwHandle)
        .Check(ptCfg != nullptr && nChnId >= 1)
        .Get(
            kOpGetChnAudioDec,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetChnAudioDec(pszAuth, pszBuf, nLen, nChnId);
            },
            [&](char *pszAnswer) { return ParseXmlGetChnAudioDec(pszAnswer, ptCfg); });
}

int NET_SetChnAudioDec(uint32_t dwHandle, TNetChnAudioDecCfg tCfg)
{
    return CApiCall("NET_SetChnAudioDec", dwHandle)
        .Check(tCfg.nChnId >= 1)
        .Set(kOpSetChnAudioDec, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetChnAudioDec(pszAuth, pszBuf, nLen, &tCfg);
        });
}

int NET_GetChnVideoEncAsync(uint32_t dwHandle, int nChnId, PFAsyncResultNty pfCallBack, uintptr_t dwUser)
{
    // The channel is not checked here; a negative number would turn into a large unsigned one by
    // the cast.
    return CTaskMgr::QueueTask(dwHandle, static_cast<u32>(nChnId), nullptr, INTERTYPE_GetChnVideoEncAsync, pfCallBack,
                               dwUser);
}

int NET_GetChnAudioEncAsync(uint32_t dwHandle, int nChnId, PFAsyncResultNty pfCallBack, uintptr_t dwUser)
{
    return CTaskMgr::QueueTask(dwHandle, static_cast<u32>(nChnId), nullptr, INTERTYPE_GetChnAudioEncAsync, pfCallBack,
                               dwUser);
}

// These replace the core's stand-ins; they live beside the asynchronous exports, so that any
// program that can queue such a job links them.
s32 TaskJobGetChnVideoEnc(u32 dwHandle, void *pRecord)
{
    // The record must arrive with nChnId filled in, since the read takes the channel from there.
    // It must also be a full TNetChnVideoEncCfg, because the parser clears that many bytes.
    return NET_GetChnVideoEnc(dwHandle, static_cast<TNetChnVideoEncCfg *>(pRecord));
}

s32 TaskJobGetChnAudioEnc(u32 dwHandle, void *pRecord)
{
    // The same holds for the audio record: its type has to match the job type, as the void pointer
    // carries no size.
    return NET_GetChnAudioEnc(dwHandle, static_cast<TNetChnAudioEncCfg *>(pRecord));
}

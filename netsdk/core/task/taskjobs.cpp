// Stand-ins for the calls behind the job kinds: each reports
// ERR_NET_CALL_NOT_BUILT the way its call would report a failure, so that no
// job ends without word to its caller. All are weak: the channel API's and the
// analysis API's definitions replace them wherever those are linked (a
// core-only program keeps these).
#include "core/task/taskjobs.h"

#include "core/task/taskmgr.h"
#include "netsdkerrno.h"

void TaskJobCloseDownload(PFAsyncResultNty pfCallBack, u32 dwHandle, s32 nRet, uintptr_t dwUser, u32 eType)
{
    TNetDownloadData tEnd = {nRet == NET_OK ? DOWNLOADSTATE_DONE : DOWNLOADSTATE_FAIL, nullptr, 0};
    pfCallBack(dwHandle, nRet, dwUser, &tEnd, sizeof(tEnd), eType);
}

namespace {
// A download reports its end through the callback itself; so does this stand-in.
s32 ExportNotBuilt(u32 dwHandle, PFAsyncResultNty pfCallBack, uintptr_t dwUser, u32 eType)
{
    if (pfCallBack != nullptr) {
        TaskJobCloseDownload(pfCallBack, dwHandle, ERR_NET_CALL_NOT_BUILT, dwUser, eType);
    }
    return ERR_NET_CALL_NOT_BUILT;
}
}  // namespace

__attribute__((weak)) s32 TaskJobGetChnVideoEnc(u32 dwHandle, void *pRecord)
{
    (void)dwHandle, (void)pRecord;
    return ERR_NET_CALL_NOT_BUILT;
}

__attribute__((weak)) s32 TaskJobGetChnAudioEnc(u32 dwHandle, void *pRecord)
{
    (void)dwHandle, (void)pRecord;
    return ERR_NET_CALL_NOT_BUILT;
}

__attribute__((weak)) s32 TaskJobCtrlLibExportGetFile(u32 dwHandle, const char *pszFileName,
                                                       PFAsyncResultNty pfCallBack, uintptr_t dwUser)
{
    (void)pszFileName;
    return ExportNotBuilt(dwHandle, pfCallBack, dwUser, INTERTYPE_CtrlLibExportGetFileAsync);
}

__attribute__((weak)) s32 TaskJobCarPlateExportGetFile(u32 dwHandle, const char *pszFileName,
                                                        PFAsyncResultNty pfCallBack, uintptr_t dwUser)
{
    (void)pszFileName;
    return ExportNotBuilt(dwHandle, pfCallBack, dwUser, INTERTYPE_CarPlateExportGetFileAsync);
}

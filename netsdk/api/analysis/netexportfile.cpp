// The export-file downloads: the library export's files and the plate file, fetched by name into the
// caller's callback, on the caller's thread or queued for the task manager's workers.
#include <stdio.h>
#include <string.h>

#include "api/frame/apicall.h"
#include "core/memory/memmgr.h"
#include "core/task/taskjobs.h"
#include "core/task/taskmgr.h"
#include "core/xml/netsdkmsg.h"
#include "netsdkcarexport.h"
#include "netsdkctrlport.h"
#include "netsdkerrno.h"
#include "ulx/debuglog.h"

namespace {

const u8 kDownLogLevel = 4;
// The request line's path, terminator included.
const size_t kUrlLen = 256;

struct TDownKind {
    const char *pszName;      // the synchronous call, in its log lines
    const char *pszEndFmt;    // its end line
    const char *pszQueueFmt;  // the queued call's line
    TApiOp tOp;               // the path before the file name and the request's size class
    u32 eType;
};

const TDownKind kLibFile = {"NET_CtrlLibExportGetFile", "[NET_CtrlLibExportGetFile] end, nRet=%d\n",
                            "[NET_CtrlLibExportGetFileAsync] end, pszFileName=%s, pfCallBack=%p\n",
                            {"/exportctrllib/", nullptr, MEMTYPE_4K, nullptr},
                            INTERTYPE_CtrlLibExportGetFileAsync};
const TDownKind kPlateFile = {"NET_GetCarPlateExportFile", "[NET_GetCarPlateExportFile] end, nRet=%d\n",
                              "[NET_GetCarPlateExportFileAsync] end, pszFileName=%s, pfCallBack=%p\n",
                              {"/ExportPlateNum/", nullptr, MEMTYPE_40K, nullptr},
                              INTERTYPE_CarPlateExportGetFileAsync};

// A name is one file in the recorder's export folder: it must not leave the folder, reach another path,
// or change the request line. The recorder decodes %-escapes in the path, so "%2e%2e%2f" would climb out.
bool FileNameIsSafe(const char *pszPrefix, const char *pszName)
{
    if (pszName == nullptr || pszName[0] == '\0' || strcmp(pszName, ".") == 0 || strcmp(pszName, "..") == 0) {
        return false;
    }
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(pszName); *p != '\0'; ++p) {
        if (*p <= ' ' || *p == 0x7f || strchr("/\\?#%", *p) != nullptr) {
            return false;
        }
    }
    return strlen(pszPrefix) + strlen(pszName) < kUrlLen;
}

// bCloseAlways: the queued form, whose caller learns the result only from the callback, gets the closing
// call also when the download stopped before its request was sent.
s32 Download(const TDownKind &tKind, u32 dwHandle, const char *pszFileName, PFAsyncResultNty pfCallBack,
             uintptr_t dwUser, bool bCloseAlways)
{
    const bool bNameOk = FileNameIsSafe(tKind.tOp.pszPath, pszFileName);
    char szUrl[kUrlLen] = "";
    if (bNameOk) {
        snprintf(szUrl, sizeof(szUrl), "%s%s", tKind.tOp.pszPath, pszFileName);
    }
    bool bClosed = false;
    CApiCall tCall(tKind.pszName, dwHandle);
    const s32 nRet = tCall.LogLevel(kDownLogLevel)
                         .LoggedAs(tKind.pszEndFmt, nullptr)
                         .Check(bNameOk)
                         .Download(
                             tKind.tOp,
                             [&](const char *pszAuth, char *pszBuf, int nLen) {
                                 DebugLogPrint(DEBUGLOG_MOD_NETSDK, kDownLogLevel, "[%s] szUrl = %s\n",
                                               tKind.pszName, szUrl);
                                 return BuildMsg(pszBuf, nLen, szUrl, "GET", pszAuth, nullptr);
                             },
                             pfCallBack, tKind.eType, dwUser,
                             [&](s32 nGot) {
                                 if (pfCallBack != nullptr) {
                                     DebugLogPrint(DEBUGLOG_MOD_NETSDK, kDownLogLevel,
                                                   "[%s] pfCallBack != NULL, nRet=%d\n", tKind.pszName, nGot);
                                     TaskJobCloseDownload(pfCallBack, dwHandle, nGot, dwUser, tKind.eType);
                                     bClosed = true;
                                 }
                                 return nGot;
                             });
    if (bCloseAlways && !bClosed && pfCallBack != nullptr) {
        TaskJobCloseDownload(pfCallBack, dwHandle, nRet, dwUser, tKind.eType);
    }
    return nRet;
}

// The worker copies the name (the caller's text may go at once) and runs Download with bCloseAlways.
s32 Queue(const TDownKind &tKind, u32 dwHandle, const char *pszFileName, PFAsyncResultNty pfCallBack,
          uintptr_t dwUser)
{
    if (pszFileName == nullptr || pfCallBack == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    const s32 nRet = CTaskMgr::QueueTask(dwHandle, 0, pszFileName, tKind.eType, pfCallBack, dwUser);
    if (nRet == NET_OK) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, kDownLogLevel, tKind.pszQueueFmt, pszFileName,
                      reinterpret_cast<void *>(pfCallBack));
    }
    return nRet;
}

}  // namespace

int NET_CtrlLibExportGetFile(uint32_t dwHandle, const char *pszFileName, PFNetCallBack pfCallBack, uintptr_t dwUser)
{
    return Download(kLibFile, dwHandle, pszFileName, pfCallBack, dwUser, false);
}

int NET_CtrlLibExportGetFileAsync(uint32_t dwHandle, const char *pszFileName, PFNetCallBack pfCallBack,
                                  uintptr_t dwUser)
{
    return Queue(kLibFile, dwHandle, pszFileName, pfCallBack, dwUser);
}

int NET_GetCarPlateExportFile(uint32_t dwHandle, const char *pszFileName, PFNetCallBack pfCallBack, uintptr_t dwUser)
{
    return Download(kPlateFile, dwHandle, pszFileName, pfCallBack, dwUser, false);
}

int NET_GetCarPlateExportFileAsync(uint32_t dwHandle, const char *pszFileName, PFNetCallBack pfCallBack,
                                   uintptr_t dwUser)
{
    return Queue(kPlateFile, dwHandle, pszFileName, pfCallBack, dwUser);
}

// The task manager's workers run these for the queued downloads (they replace the core's stand-ins).
s32 TaskJobCtrlLibExportGetFile(u32 dwHandle, const char *pszFileName, PFAsyncResultNty pfCallBack,
                                uintptr_t dwUser)
{
    return Download(kLibFile, dwHandle, pszFileName, pfCallBack, dwUser, true);
}

s32 TaskJobCarPlateExportGetFile(u32 dwHandle, const char *pszFileName, PFAsyncResultNty pfCallBack,
                                 uintptr_t dwUser)
{
    return Download(kPlateFile, dwHandle, pszFileName, pfCallBack, dwUser, true);
}

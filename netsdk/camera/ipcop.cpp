#include "camera/ipcop.h"

#include "camera/ipcsettings.h"
#include "core/http/httpapp.h"
#include "core/memory/memmgr.h"
#include "netsdkerrno.h"
#include "ulx/debuglog.h"

s32 IpcRunOp(const TConnectParm &tConnectParm, const TIpcOpSpec &tSpec, const FIpcBuild &fnBuild,
             const FIpcParse &fnParse)
{
    CAutoMem cBuf(tSpec.dwBufSize);
    CAutoMem cPath(tSpec.dwPathSize); // size 0 names no class: nothing taken
    if (cBuf.Get() == nullptr || (tSpec.dwPathSize != 0 && cPath.Get() == nullptr)) {
        return ERR_NET_ALLOC_MEM_FAILED;
    }
    CIpcHostScope cHost(tConnectParm);
    if (!fnBuild(cBuf.Get(), static_cast<int>(cBuf.Size()), tSpec.dwPathSize != 0 ? cPath.Get() : nullptr,
                 static_cast<int>(tSpec.dwPathSize))) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "%s", tSpec.pszBuildLog);
        return ERR_NET_SEND_OUT_MEM;
    }
    CHttpApp cHttp;
    const s32 nRet = cHttp.Post(tConnectParm, cBuf.Get(), static_cast<int>(cBuf.Size()), nullptr, TRUE);
    if (nRet != NET_OK || !fnParse) {
        return nRet;
    }
    return fnParse(cBuf.Get());
}

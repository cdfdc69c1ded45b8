/*
 * Runs one camera exchange, or several, inside buffers borrowed from the pool. IpcSessionOp
 * narrows the general IpcRunOp to one buffer and the session's device; IpcRunOp builds, posts and
 * parses inside IpcWithBuffers, which holds the buffers and the Host scope meanwhile. Request and
 * answer share one buffer, so a build must be complete before IpcPost and its text is gone
 * afterwards.
 */
#include "camera/ipcop.h"

#include <memory>
#include <vector>

#include "camera/ipcsettings.h"
#include "core/http/httpapp.h"
#include "core/memory/memmgr.h"
#include "netsdkerrno.h"
#include "ulx/debuglog.h"

s32 IpcWithBuffers(const TConnectParm &tConnectParm, std::initializer_list<u32> tSizes, const FIpcSteps &fnSteps)
{
    // vBufs owns the buffers, so an early return also gives back those already taken. vPtrs only
    // borrows, and its addresses end with this call.
    std::vector<std::unique_ptr<CAutoMem>> vBufs;
    std::vector<char *> vPtrs;
    for (u32 dwSize : tSizes) {
        vBufs.emplace_back(new CAutoMem(dwSize));
        if (vBufs.back()->Get() == nullptr) {
            return ERR_NET_ALLOC_MEM_FAILED;
        }
        vPtrs.push_back(vBufs.back()->Get());
    }
    CIpcHostScope cHost(tConnectParm);
    return fnSteps(vPtrs.data());
}

s32 IpcPost(const TConnectParm &tConnectParm, char *pszBuf, u32 dwBufSize)
{
    CHttpApp cHttp;
    return cHttp.Post(tConnectParm, pszBuf, static_cast<int>(dwBufSize), nullptr, TRUE);
}

s32 IpcRunOp(const TConnectParm &tConnectParm, const TIpcOpSpec &tSpec, const FIpcBuild &fnBuild,
             const FIpcParse &fnParse)
{
    // Size 0 names no class: the path buffer is only taken when asked for.
    std::initializer_list<u32> tOne = {tSpec.dwBufSize};
    // Both lists are named variables because an initializer_list does not own its array; the
    // arrays must last until IpcWithBuffers has read the sizes.
    std::initializer_list<u32> tTwo = {tSpec.dwBufSize, tSpec.dwPathSize};
    return IpcWithBuffers(tConnectParm, tSpec.dwPathSize != 0 ? tTwo : tOne, [&](char *const *apszBuf) {
        // With one size there is no entry 1 to read.
        char *pszPath = tSpec.dwPathSize != 0 ? apszBuf[1] : nullptr;
        if (!fnBuild(apszBuf[0], static_cast<int>(tSpec.dwBufSize), pszPath, static_cast<int>(tSpec.dwPathSize))) {
            if (tSpec.pszBuildLog != nullptr) {
                DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "%s", tSpec.pszBuildLog);
            }
            return static_cast<s32>(ERR_NET_SEND_OUT_MEM);
        }
        const s32 nRet = IpcPost(tConnectParm, apszBuf[0], tSpec.dwBufSize);
        // An empty std::function tests false, so an operation without a parser ends here with
        // NET_OK.
        if (nRet != NET_OK || !fnParse) {
            return nRet;
        }
        return fnParse(apszBuf[0]);
    });
}

s32 IpcSessionOp(const TNetHandleInfo &tHandle, u32 dwBufSize, const char *pszBuildLog, const FIpcBuildReq &fnBuild,
                 const FIpcParse &fnParse)
{
    const TIpcOpSpec tSpec = {dwBufSize, 0, pszBuildLog};
    return IpcRunOp(
        tHandle.tConnectParm, tSpec, [&fnBuild](char *pszBuf, int nBufLen, char *, int) { return fnBuild(pszBuf, nBufLen); },
        fnParse);
}

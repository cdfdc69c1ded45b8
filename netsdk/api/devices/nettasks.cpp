// The exported activation and firmware-upgrade task calls.
#include <string.h>

#include "api/devices/devxml.h"
#include "api/frame/apicall.h"
#include "netsdkdevice.h"
#include "netsdkerrno.h"

// Drives two kinds of recorder task, activating devices and upgrading their firmware, each through
// a CApiCall with lambdas that build and parse the XML. Creating a task writes its id through
// pnTaskId, and the later calls take that id: devices are added and queried for activation,
// package chunks are uploaded and queried for an upgrade, and a destroy call ends either.
// Arguments are checked before they reach the builders, and the lambdas read them by reference
// while the call runs.
int NET_CreateDevActiveTask(uint32_t dwHandle, TNetDevActiveTaskParam tParam, int *pnTaskId)
{
    // The password may be missing only when bAdminPwdFlag is set, the same case in which the
    // builder leaves the element out. The email follows the same rule with its own flag.
    const bool bPwdOk = tParam.bAdminPwdFlag != 0 || strnlen(tParam.szPassword, sizeof(tParam.szPassword)) > 0;
    const bool bEmailOk = tParam.bAdminEmailFlag != 0 || strnlen(tParam.szEmail, sizeof(tParam.szEmail)) > 0;
    const int nRet = CApiCall("NET_CreateDevActiveTask", dwHandle)
                         .Check(pnTaskId != nullptr && bPwdOk && bEmailOk)
                         .Get(
                             kOpCreateDevActiveTask,
                             [&](const char *pszAuth, char *pszBuf, int nLen) {
                                 return BuildXmlCreateDevActiveTask(pszAuth, pszBuf, nLen, &tParam);
                             },
                             [&](char *pszAnswer) { return ParseXmlCreateDevActiveTask(pszAnswer, pnTaskId); });
    // The request has been built by now, so the password in this local copy can be cleared; doing
    // it earlier would send an empty one.
    explicit_bzero(tParam.szPassword, sizeof(tParam.szPassword));
    return nRet;
}

// Needs at least one device; task id 0 is accepted here, unlike in NET_DestroyDevActiveTask.
int NET_AddDevToActiveTask(uint32_t dwHandle, TNetDevActiveAddParam tParam)
{
    return CApiCall("NET_AddDevToActiveTask", dwHandle)
        .Check(tParam.nTaskId >= 0 && tParam.wDevNum >= 1)
        .Set(kOpAddDevToActiveTask, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlAddDevToActiveTask(pszAuth, pszBuf, nLen, &tParam);
        });
}

// Takes the same record as NET_AddDevToActiveTask, because the query names the devices whose state
// is wanted as well as the task.
int NET_QueryDevActiveState(uint32_t dwHandle, TNetDevActiveAddParam tParam, TNetDevActiveStateList *ptState)
{
    return CApiCall("NET_QueryDevActiveState", dwHandle)
        .Check(ptState != nullptr && tParam.nTaskId >= 0 && tParam.wDevNum >= 1)
        .Get(
            kOpQueryDevActiveState,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlQueryDevActiveState(pszAuth, pszBuf, nLen, &tParam);
            },
            [&](char *pszAnswer) { return ParseXmlQueryDevActiveState(pszAnswer, ptState); });
}

int NET_DestroyDevActiveTask(uint32_t dwHandle, int nTaskId)
{
    return CApiCall("NET_DestroyDevActiveTask", dwHandle)
        .Check(nTaskId >= 1)
        .Set(kOpDestroyDevActiveTask, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlDestroyDevActiveTask(pszAuth, pszBuf, nLen, nTaskId);
        });
}

// The head size may run from 0 to NET_UPGRADE_HEAD_LEN - 1, the same range the builder enforces
// through kHeadMax. Keep the two limits in step.
int NET_CreateDevUpgradeTask(uint32_t dwHandle, TNetCreateDevUpgradeTaskInfo tInfo, int *pnTaskId)
{
    return CApiCall("NET_CreateDevUpgradeTask", dwHandle)
        .Check(pnTaskId != nullptr && tInfo.nPkgHeadSize >= 0 && tInfo.nPkgHeadSize < NET_UPGRADE_HEAD_LEN)
        .Get(
            kOpCreateDevUpgradeTask,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlCreateDevUpgradeTask(pszAuth, pszBuf, nLen, &tInfo);
            },
            [&](char *pszAnswer) { return ParseXmlCreateDevUpgradeTask(pszAnswer, pnTaskId); });
}

// Sends one piece of the package, placed by dwStartPos. A piece holds 1 to NET_UPGRADE_CHUNK_MAX
// bytes, so a larger package takes several calls, each with its own start position. pData is read
// while the request is built and must stay valid until the call returns.
int NET_UploadDevUpgradePkg(uint32_t dwHandle, int nTaskId, uint32_t dwStartPos, uint32_t dwLen, const void *pData)
{
    return CApiCall("NET_UploadDevUpgradePkg", dwHandle)
        .Check(nTaskId >= 0 && dwLen >= 1 && dwLen <= NET_UPGRADE_CHUNK_MAX && pData != nullptr)
        .HeapBuffer()
        .Set(kOpUploadDevUpgradePkg, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlUploadDevUpgradePkg(pszAuth, pszBuf, nLen, nTaskId, dwStartPos, dwLen, pData);
        });
}

int NET_QueryDevUpgradeState(uint32_t dwHandle, int nTaskId, TNetDevUpgradeStateList *ptState)
{
    return CApiCall("NET_QueryDevUpgradeState", dwHandle)
        .Check(ptState != nullptr && nTaskId >= 0)
        .Get(
            kOpQueryDevUpgradeState,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlQueryDevUpgradeState(pszAuth, pszBuf, nLen, nTaskId);
            },
            [&](char *pszAnswer) { return ParseXmlQueryDevUpgradeState(pszAnswer, ptState); });
}

// Refuses task id 0, which the upload and query calls let through.
int NET_DestroyDevUpgradeTask(uint32_t dwHandle, int nTaskId)
{
    return CApiCall("NET_DestroyDevUpgradeTask", dwHandle)
        .Check(nTaskId >= 1)
        .Set(kOpDestroyDevUpgradeTask, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlDestroyDevUpgradeTask(pszAuth, pszBuf, nLen, nTaskId);
        });
}

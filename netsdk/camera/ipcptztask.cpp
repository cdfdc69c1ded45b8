// PTZ timed tasks of a camera: a week table whose spans each go to a preset, a cruise path, a
// sync-scan pattern or a scan mode, in the caller's array of seven equal day blocks.
#include <string.h>

#include <string>

#include "camera/ipchttp.h"
#include "camera/ipcop.h"
#include "camera/ipcptz.h"
#include "camera/ipctext.h"
#include "camera/ipcweek.h"
#include "camera/ipcxml.h"
#include "core/memory/memmgr.h"
#include "core/text/netsdkstr.h"
#include "netsdkerrno.h"

namespace {

const char kTimeTaskPath[] = "//vxsapi//video//ptz//timetask";

// A 40 KB request cannot hold more spans than this: each prints to more than 64 bytes.
const int kMaxSpans = MEMTYPE_40K / 64;

// Reads the table into the header and the day blocks of k entries; false without "timetaskinfo"
// (the mode text then stays as it was).
bool Analvze_TimeTask(char *pszAnswer, _TNetTimeTask *ptTask, _TNetTimeTaskList *atList, s32 nNum,
                      char *pszModeOpt, s32 *pnModeOptLen)
{
    TXmlDoc tDoc;
    const TXmlNode *ptInfo = IpcAnswerNode(&tDoc, pszAnswer, "timetaskinfo");
    if (ptInfo == nullptr) {
        return false;
    }
    u32 bEnable = 0;
    u32 dwWait = 0;
    Analvze_XmlBool(ptInfo, "enable", &bEnable);
    Analvze_XmlU32(ptInfo, "waittime", &dwWait);
    ptTask->bEnable = bEnable;
    ptTask->dwWaitTime = dwWait;
    const int k = nNum / IPC_WEEK_DAYS;
    char achModeTag[NET_PTZ_TIMETASK_MODEOPT_LEN] = "";
    u8 byDay = 0;
    IpcReadWeekTable(
        ptInfo->first_node("timeList"), IPC_WEEK_DAYS, k,
        [&byDay](int, const TXmlNode *ptWeek) { byDay = static_cast<u8>(IpcAttrInt(ptWeek, 0)); },
        [&](int nDay, int nSpan, const TXmlNode *ptTime) {
            _TNetTimeTaskList &tEntry = atList[nDay * k + nSpan];
            tEntry.byDay = byDay;
            tEntry.bySlot = static_cast<u8>(IpcAttrInt(ptTime, 0));
            // A span's switch is a number here: the word "true" reads as 0.
            u32 dwEnable = 0;
            Analvze_XmlU32(ptTime, "enable", &dwEnable);
            tEntry.bEnable = dwEnable;
            Analvze_XmlStr(ptTime, "starttime", tEntry.achStartTime, sizeof(tEntry.achStartTime));
            Analvze_XmlStr(ptTime, "endtime", tEntry.achEndTime, sizeof(tEntry.achEndTime));
            Analvze_XmlStr(ptTime, "mode", tEntry.achMode, sizeof(tEntry.achMode));
            u16 wPreset = 0;
            Analvze_XmlU16(ptTime, "preset", &wPreset);
            tEntry.wPreset = wPreset;
            Analvze_XmlU8(ptTime, "pathcruise", &tEntry.byPathCruise);
            Analvze_XmlU8(ptTime, "syncscan", &tEntry.bySyncScan);
            Analvze_XmlStartTag(ptTime, "mode", achModeTag, sizeof(achModeTag));
            SafeStrncpy(tEntry.achModeOpt, achModeTag, sizeof(tEntry.achModeOpt));
        });
    if (pszModeOpt != nullptr) {
        SafeStrncpy(pszModeOpt, achModeTag, NET_PTZ_TIMETASK_MODEOPT_LEN);
    }
    if (pnModeOptLen != nullptr) {
        *pnModeOptLen = static_cast<s32>(strlen(achModeTag));
    }
    return true;
}

// One span: "time" with its number, the switch, the times and the mode, then the mode's number.
// The caller's texts may fill their fields: each is copied up to its field's end.
TXmlNode *Build_TimeTaskItem(TXmlDoc *ptDoc, TXmlNode *ptWeek, const _TNetTimeTaskList &tEntry, s32 nSpan)
{
    TXmlNode *ptTime = IpcAddTimeNode(ptDoc, ptWeek, nSpan);
    const std::string strMode = IpcFieldText(tEntry.achMode);
    Build_XmlNodeBool(ptDoc, ptTime, "enable", tEntry.bEnable != 0);
    XmlAddNodeStr(ptDoc, ptTime, "starttime", IpcFieldText(tEntry.achStartTime).c_str());
    XmlAddNodeStr(ptDoc, ptTime, "endtime", IpcFieldText(tEntry.achEndTime).c_str());
    XmlAddNodeStr(ptDoc, ptTime, "mode", strMode.c_str());
    if (strMode == "preset") {
        Build_XmlNodeU32(ptDoc, ptTime, "preset", tEntry.wPreset);
    } else if (strMode == "pathcruise") {
        Build_XmlNodeU32(ptDoc, ptTime, "pathcruise", tEntry.byPathCruise);
    } else if (strMode == "syncscan") {
        Build_XmlNodeU32(ptDoc, ptTime, "syncscan", tEntry.bySyncScan);
    }
    return ptTime;
}

BOOL Build_SetTimeTask(char *pszBuf, int nBufLen, const char *pszAuthInfo, const _TNetTimeTask &tTask,
                       const _TNetTimeTaskList *atList, s32 nNum)
{
    const int k = nNum / IPC_WEEK_DAYS;
    return IpcBuildCredentialRequest(pszBuf, nBufLen, pszAuthInfo, kTimeTaskPath, "timetaskinfo",
                                     [&](TXmlDoc *ptDoc, TXmlNode *ptParam) {
                                         Build_XmlNodeBool(ptDoc, ptParam, "enable", tTask.bEnable != 0);
                                         Build_XmlNodeU32(ptDoc, ptParam, "waittime", tTask.dwWaitTime);
                                         TXmlNode *ptList = XmlAddNode(ptDoc, ptParam, "timeList");
                                         // Day and span numbers come from the loops, not from the entries.
                                         for (int d = 1; d <= IPC_WEEK_DAYS; d++) {
                                             TXmlNode *ptWeek = Build_WeekNode(ptDoc, ptList, d);
                                             for (int j = 0; j < k; j++) {
                                                 Build_TimeTaskItem(ptDoc, ptWeek, atList[(d - 1) * k + j], j + 1);
                                             }
                                         }
                                         return true;
                                     });
}

}  // namespace

s32 IPC_GetPtzTimeTask(const TNetHandleInfo &tHandle, _TNetTimeTask *ptTask, _TNetTimeTaskList *ptList, s32 nNum,
                       char *pszModeOpt, s32 *pnModeOptLen)
{
    if (ptTask == nullptr || nNum < 0 || (ptList == nullptr && nNum > 0)) {
        return ERR_NET_INVALID_PARAM;
    }
    return IpcSessionOp(
        tHandle, MEMTYPE_40K, "Build_SendXml_TimeTask failed\n",
        [](char *pszBuf, int nBufLen) { return IpcBuildHeadOnly(pszBuf, nBufLen, "GET", kTimeTaskPath) == TRUE; },
        [&](char *pszAnswer) -> s32 {
            // The caller's table is changed only once the camera has answered, and is cleared
            // whole first: an answer without the table gives a cleared one.
            _TNetTimeTask tTask;
            memset(&tTask, 0, sizeof(tTask));
            if (nNum > 0) {
                memset(ptList, 0, sizeof(_TNetTimeTaskList) * static_cast<size_t>(nNum));
            }
            Analvze_TimeTask(pszAnswer, &tTask, ptList, nNum, pszModeOpt, pnModeOptLen);
            *ptTask = tTask;
            return static_cast<s32>(NET_OK);
        });
}

s32 IPC_SetPtzTimeTask(const TNetHandleInfo &tHandle, const _TNetTimeTaskList *ptList, s32 nNum,
                       const _TNetTimeTask &tTask)
{
    if (nNum < 0 || (ptList == nullptr && nNum > 0)) {
        return ERR_NET_INVALID_PARAM;
    }
    return IpcSessionOp(tHandle, MEMTYPE_40K, "Build_SetTimeTask failed", [&](char *pszBuf, int nBufLen) {
        return nNum / IPC_WEEK_DAYS * IPC_WEEK_DAYS <= kMaxSpans &&
               Build_SetTimeTask(pszBuf, nBufLen, tHandle.szAuthInfo, tTask, ptList, nNum) == TRUE;
    });
}

// The exported alarm calls. A count above its record's array is refused before
// the session is looked at.
#include "api/alarm/alarmxml.h"
#include "api/frame/apicall.h"
#include "camera/ipcalarm.h"
#include "camera/ipcalmstate.h"
#include "camera/ipcguard.h"
#include "camera/ipclink.h"
#include "netsdkalarm.h"
#include "netsdkerrno.h"

namespace {

// Zero and nMax itself are both valid, so a full array passes. A negative count has to be caught
// here too, since the counts are signed.
bool CountOk(s32 nNum, s32 nMax)
{
    return nNum >= 0 && nNum <= nMax;
}

// Tests the day count before the loop uses it as an index, then each day's segment count and week
// day. BuildXmlSetAlarmGuardTime refuses the same records, but here the call ends earlier and the
// camera path is covered too.
bool GuardTimeOk(const TNetAlarmGuardTime &t)
{
    if (!CountOk(t.nDayNum, NET_MAX_GUARD_DAY_NUM)) {
        return false;
    }
    for (s32 d = 0; d < t.nDayNum; d++) {
        // A day without a week word cannot be sent.
        if (!CountOk(t.atDays[d].nSegNum, NET_MAX_GUARD_SEG_NUM) ||
            kGuardDayWords.Word(static_cast<u32>(t.atDays[d].eWeekDay)) == nullptr) {
            return false;
        }
    }
    return true;
}

// Applies the limits of BuildXmlSetSysAlarmCfg ahead of time. The count comes first because the
// loop indexes atItems with it.
bool SysAlarmCfgOk(const TNetSysAlarmCfg &t)
{
    if (!CountOk(t.nNum, NET_MAX_SYS_ALARM_NUM)) {
        return false;
    }
    for (s32 i = 0; i < t.nNum; i++) {
        // An entry without a type word would go out with a "type" the recorder
        // cannot read.
        if (kSysAlmWords.Word(t.atItems[i].dwSysAlmType) == nullptr) {
            return false;
        }
    }
    return true;
}

} // namespace

int NET_GetNvrAlarmInCfg(uint32_t dwHandle, const char *pszAlmIns, TNetAlarmInList *ptList)
{
    // The pattern for a read: Check takes the argument tests, Get takes the operation, a lambda
    // that builds the request and one that parses the answer into the caller's record. The lambdas
    // capture by reference, so they must not outlive this call.
    return CApiCall("NET_GetNvrAlarmInCfg", dwHandle)
        .Check(pszAlmIns != nullptr && ptList != nullptr)
        .Get(
            kOpGetNvrAlarmInCfg,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetNvrAlarmInCfg(pszAuth, pszBuf, nLen, pszAlmIns);
            },
            [&](char *pszAnswer) {
                return ParseXmlGetNvrAlarmInCfg(pszAnswer, ptList);
            });
}

int NET_SetNvrAlarmInCfg(uint32_t dwHandle, TNetAlarmInList tList)
{
    // tList came in by value, so the builder works on this call's own copy and the caller's list
    // is left alone. The count is tested because the builder walks the array up to it.
    return CApiCall("NET_SetNvrAlarmInCfg", dwHandle)
        .Check(CountOk(tList.nNum, NET_MAX_ALARMIN_NUM))
        .Set(kOpSetNvrAlarmInCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetNvrAlarmInCfg(pszAuth, pszBuf, nLen, &tList);
        });
}

int NET_GetChnAlarmInCfg(uint32_t dwHandle, int nChnId, const char *pszAlmIns, TNetAlarmInList *ptList)
{
    // A null pszAlmIns passes the Check: it is handed on to IPC_GetChnAlarmInCfg as it is, while
    // BuildXmlGetChnAlarmInCfg returns 0 for it. The camera path is not given nChnId; only the
    // recorder request carries it.
    return CApiCall("NET_GetChnAlarmInCfg", dwHandle)
        .Logged(", nChnId=%d", nChnId)
        .Check(ptList != nullptr)
        .Camera([&](const TNetHandleInfo &tInfo) {
            return IPC_GetChnAlarmInCfg(tInfo, pszAlmIns, ptList);
        })
        .Get(
            kOpGetChnAlarmInCfg,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetChnAlarmInCfg(pszAuth, pszBuf, nLen, nChnId, pszAlmIns);
            },
            [&](char *pszAnswer) {
                return ParseXmlGetChnAlarmInCfg(pszAnswer, ptList);
            });
}

int NET_SetChnAlarmInCfg(uint32_t dwHandle, int nChnId, TNetAlarmInList tList)
{
    // The count is tested ahead of both paths, so IPC_SetChnAlarmInCfg gets a list whose nNum lies
    // within its array. nChnId goes into the recorder request alone.
    return CApiCall("NET_SetChnAlarmInCfg", dwHandle)
        .Check(CountOk(tList.nNum, NET_MAX_ALARMIN_NUM))
        .Camera([&](const TNetHandleInfo &tInfo) {
            return IPC_SetChnAlarmInCfg(tInfo, tList);
        })
        .Set(kOpSetChnAlarmInCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetChnAlarmInCfg(pszAuth, pszBuf, nLen, nChnId, &tList);
        });
}

int NET_GetAlarmOutCfg(uint32_t dwHandle, TNetAlarmOutCfg *ptCfg)
{
    // There is no Check here, so each path deals with a null ptCfg itself: the camera lambda
    // returns ERR_NET_SEND_OUT_MEM and the builder returns 0. The record is also input, as the
    // builder is given it, so the caller must fill it in before the call.
    return CApiCall("NET_GetAlarmOutCfg", dwHandle)
        .Camera([&](const TNetHandleInfo &tInfo) {
            return ptCfg != nullptr ? IPC_GetAlarmOutCfg(tInfo, ptCfg) : ERR_NET_SEND_OUT_MEM;
        })
        .Get(
            kOpGetAlarmOutCfg,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetAlarmOutCfg(pszAuth, pszBuf, nLen, ptCfg);
            },
            [&](char *pszAnswer) {
                return ParseXmlGetAlarmOutCfg(pszAnswer, ptCfg);
            });
}

int NET_SetAlarmOutCfg(uint32_t dwHandle, TNetAlarmOutCfg tCfg)
{
    // Needs no count test before sending. BuildXmlSetAlarmOutCfg writes just the device number and
    // the delay; the support flag and the range in tCfg do not go out.
    return CApiCall("NET_SetAlarmOutCfg", dwHandle)
        .Camera([&](const TNetHandleInfo &tInfo) {
            return IPC_SetAlarmOutCfg(tInfo, tCfg);
        })
        .Set(kOpSetAlarmOutCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetAlarmOutCfg(pszAuth, pszBuf, nLen, &tCfg);
        });
}

int NET_AlarmSoundTest(uint32_t dwHandle, TNetAlarmSoundTest tTest)
{
    // Has no camera path: the request is built for the recorder only.
    return CApiCall("NET_AlarmSoundTest", dwHandle)
        .Set(kOpAlarmSoundTest, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlAlarmSoundTest(pszAuth, pszBuf, nLen, &tTest);
        });
}

int NET_GetAlarmGuardTime(uint32_t dwHandle, TNetAlarmSrc tAlmSrc, TNetAlarmGuardTime *ptTime)
{
    // The source is an argument of its own here, so nothing has to be saved from ptTime before the
    // answer overwrites it. NET_GetAlarmLinkCfg works differently.
    return CApiCall("NET_GetAlarmGuardTime", dwHandle)
        .Check(ptTime != nullptr)
        .Camera([&](const TNetHandleInfo &tInfo) {
            return IPC_GetAlarmGuardTime(tInfo, tAlmSrc, ptTime);
        })
        .Get(
            kOpGetAlarmGuardTime,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetAlarmGuardTime(pszAuth, pszBuf, nLen, &tAlmSrc);
            },
            [&](char *pszAnswer) {
                return ParseXmlGetAlarmGuardTime(pszAnswer, ptTime);
            });
}

int NET_SetAlarmGuardTime(uint32_t dwHandle, TNetAlarmGuardTime tTime)
{
    // GuardTimeOk covers the day count, the segment counts and the week days, so both the camera
    // path and the builder get a record they can walk.
    return CApiCall("NET_SetAlarmGuardTime", dwHandle)
        .Check(GuardTimeOk(tTime))
        .Camera([&](const TNetHandleInfo &tInfo) {
            return IPC_SetAlarmGuardTime(tInfo, tTime);
        })
        .Set(kOpSetAlarmGuardTime, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetAlarmGuardTime(pszAuth, pszBuf, nLen, &tTime);
        });
}

int NET_AlarmInCopy(uint32_t dwHandle, TNetAlarmInCopy tCopy)
{
    // Only the number of destinations is tested. Each destination is written as an alarm-input
    // source, up to 64 of them.
    return CApiCall("NET_AlarmInCopy", dwHandle)
        .Check(CountOk(tCopy.nDstNum, NET_MAX_ALARM_COPY_DST_NUM))
        .Set(kOpAlarmInCopy, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlAlarmInCopy(pszAuth, pszBuf, nLen, &tCopy);
        });
}

int NET_GetAlarmLinkCfg(uint32_t dwHandle, TNetAlarmLinkCfg *ptCfg)
{
    // The source is read before the answer clears the record.
    TNetAlarmSrc tSrc = {};
    // This runs before the Check below has seen ptCfg, so it needs its own null test. With a null
    // pointer tSrc stays zeroed and the Check then refuses the call.
    if (ptCfg != nullptr) {
        tSrc = ptCfg->tAlmSrc;
    }
    // The two paths get the source differently: the recorder builder uses the saved tSrc, while
    // IPC_GetAlarmLinkCfg is handed the record with the source still in it.
    return CApiCall("NET_GetAlarmLinkCfg", dwHandle)
        .Check(ptCfg != nullptr)
        .Camera([&](const TNetHandleInfo &tInfo) {
            return IPC_GetAlarmLinkCfg(tInfo, ptCfg);
        })
        .Get(
            kOpGetAlarmLinkCfg,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetAlarmLinkCfg(pszAuth, pszBuf, nLen, &tSrc);
            },
            [&](char *pszAnswer) {
                return ParseXmlGetAlarmLinkCfg(pszAnswer, ptCfg);
            });
}

int NET_SetAlarmLinkCfg(uint32_t dwHandle, TNetAlarmLinkCfg tCfg)
{
    // The one call here that uses GrowBuffer. A linkage with all 256 outputs in use does not fit
    // the 8 KB class named in kOpSetAlarmLinkCfg, and the builder returns 0 if the buffer is too
    // small. Both counts are tested, since both arrays are walked.
    return CApiCall("NET_SetAlarmLinkCfg", dwHandle)
        .GrowBuffer()
        .Check(CountOk(tCfg.nAlarmLinkOutNum, NET_MAX_ALARM_LINK_OUT_NUM) &&
               CountOk(tCfg.nAlarmLinkPtzNum, NET_MAX_ALARM_LINK_PTZ_NUM))
        .Camera([&](const TNetHandleInfo &tInfo) {
            return IPC_SetAlarmLinkCfg(tInfo, tCfg);
        })
        .Set(kOpSetAlarmLinkCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetAlarmLinkCfg(pszAuth, pszBuf, nLen, &tCfg);
        });
}

int NET_GetSysAlarmCfg(uint32_t dwHandle, TNetSysAlarmCfg *ptCfg)
{
    // The request takes nothing from the caller: it asks with an empty type list, and the parser
    // fills up to NET_MAX_SYS_ALARM_NUM entries. ptCfg is output only.
    return CApiCall("NET_GetSysAlarmCfg", dwHandle)
        .Check(ptCfg != nullptr)
        .Get(
            kOpGetSysAlarmCfg,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetSysAlarmCfg(pszAuth, pszBuf, nLen);
            },
            [&](char *pszAnswer) {
                return ParseXmlGetSysAlarmCfg(pszAnswer, ptCfg);
            });
}

int NET_SetSysAlarmCfg(uint32_t dwHandle, TNetSysAlarmCfg tCfg)
{
    // SysAlarmCfgOk also rejects entries whose type is a mix of bits. A record read from a
    // recorder that reported an unknown type holds type 0 for that entry, so look at the types
    // before sending it back.
    return CApiCall("NET_SetSysAlarmCfg", dwHandle)
        .Check(SysAlarmCfgOk(tCfg))
        .Set(kOpSetSysAlarmCfg, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlSetSysAlarmCfg(pszAuth, pszBuf, nLen, &tCfg);
        });
}

int NET_GetAlarmLinkCap(uint32_t dwHandle, TNetAlarmLinkCap *ptCap)
{
    // Get is called with a parser alone, matching the null request name in kOpGetAlarmLinkCap.
    return CApiCall("NET_GetAlarmLinkCap", dwHandle)
        .Check(ptCap != nullptr)
        .Get(kOpGetAlarmLinkCap, [&](char *pszAnswer) {
            return ParseXmlGetAlarmLinkCap(pszAnswer, ptCap);
        });
}

int NET_GetNvrAlarmState(uint32_t dwHandle, TNetAlarmStateList *ptList)
{
    // Logged is called without a format because there are no arguments besides the handle worth
    // printing. Like the capability read, this needs no builder.
    return CApiCall("NET_GetNvrAlarmState", dwHandle)
        .Logged()
        .Check(ptList != nullptr)
        .Get(kOpGetNvrAlarmState, [&](char *pszAnswer) {
            return ParseXmlGetNvrAlarmState(pszAnswer, ptList);
        });
}

int NET_GetChnAlarmState(uint32_t dwHandle, int nChnIdStart, int nChnIdEnd, TNetAlarmStateList *ptList)
{
    // The camera path is not given the channel range; nChnIdStart and nChnIdEnd go into the
    // recorder request only.
    return CApiCall("NET_GetChnAlarmState", dwHandle)
        .Check(ptList != nullptr)
        .Camera([&](const TNetHandleInfo &tInfo) {
            return IPC_GetChnAlarmState(tInfo, ptList);
        })
        .Get(
            kOpGetChnAlarmState,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                return BuildXmlGetChnAlarmState(pszAuth, pszBuf, nLen, nChnIdStart, nChnIdEnd);
            },
            [&](char *pszAnswer) {
                return ParseXmlGetChnAlarmState(pszAnswer, ptList);
            });
}

int NET_AlarmRemove(uint32_t dwHandle, TNetAlarmStateList tList)
{
    // The builder writes one "Alarm" element for each of the nNum states, so the count must lie
    // within the array. The list has the same type the two state reads fill.
    return CApiCall("NET_AlarmRemove", dwHandle)
        .Check(CountOk(tList.nNum, NET_MAX_ALARM_STATE_NUM))
        .Set(kOpAlarmRemove, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlAlarmRemove(pszAuth, pszBuf, nLen, &tList);
        });
}

/*
 * Reads and changes the link settings of an alarm source, that is, what the camera does when the
 * alarm occurs. RuleOf chooses an object for the source that holds the rule's record and knows how
 * to read it, where its link settings lie and how to write it. IPC_GetAlarmLinkCfg reads the rule
 * and converts the settings for the caller, while IPC_SetAlarmLinkCfg reads it, replaces the
 * settings in the record and writes everything back. Link may be used only after a successful
 * Read, because some rules locate their settings through an index in the record.
 */
#include "camera/ipclink.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <memory>
#include <string>

#include "camera/ipcalarm.h"
#include "camera/ipcarea.h"
#include "camera/ipcdetect.h"
#include "camera/ipcsmart.h"
#include "core/memory/memmgr.h"
#include "core/text/netsdkstr.h"
#include "netsdkdetect.h"
#include "netsdkerrno.h"

namespace {

// The linkage reads a rule into a 40 KB block and writes it back from an 8 KB one.
const u32 kReadSize = MEMTYPE_40K;
// Passed on only by rules whose write function takes a size; the alarm input, motion and shield
// writers are called without one.
const u32 kWriteSize = MEMTYPE_8K;

// One source's rule as the linkage sees it: read whole, its link settings, written back whole.
class CLinkRule {
public:
    // Rules are destroyed through a pointer to this base, so the destructor has to be virtual for
    // the derived record and functions to be released.
    virtual ~CLinkRule() = default;
    virtual s32 Read(const TNetHandleInfo &tHandle) = 0;
    // The pointer leads into the rule's own record: changes made through it are what Write sends,
    // and it is valid only as long as the rule object lives.
    virtual TIpcLinkMode *Link() = 0;
    virtual s32 Write(const TNetHandleInfo &tHandle) = 0;
};

// Adapts one record type to CLinkRule by means of three functions, so a new kind of rule needs no
// class of its own. TInfo must be plain data, because the constructor clears it with memset.
template <typename TInfo>
class CRuleOf : public CLinkRule {
public:
    typedef std::function<s32(const TNetHandleInfo &tHandle, TInfo *ptInfo)> FRead;
    typedef std::function<TIpcLinkMode *(TInfo *ptInfo)> FLink;
    typedef std::function<s32(const TNetHandleInfo &tHandle, const TInfo &tInfo)> FWrite;

    CRuleOf(FRead fnRead, FLink fnLink, FWrite fnWrite) : m_fnRead(fnRead), m_fnLink(fnLink), m_fnWrite(fnWrite)
    {
        memset(&m_tInfo, 0, sizeof(m_tInfo));
    }
    s32 Read(const TNetHandleInfo &tHandle) override { return m_fnRead(tHandle, &m_tInfo); }
    TIpcLinkMode *Link() override { return m_fnLink(&m_tInfo); }
    s32 Write(const TNetHandleInfo &tHandle) override { return m_fnWrite(tHandle, m_tInfo); }

private:
    FRead m_fnRead;
    FLink m_fnLink;
    FWrite m_fnWrite;
    // Shared by all three steps: Read fills it, Link points into it and Write sends it. Keeping it
    // here is what carries the settings that are not link settings through a change.
    TInfo m_tInfo;
};

// Motion and shield rules keep their area corners beside the record.
struct TDetectRule {
    TIpcDetectInfo tInfo;
    TIpcAreaCorners atCorners[IPC_RULE_AREA_NUM];
};

// The parameter types depend on TInfo in a way the compiler cannot deduce, so callers have to name
// it, as in MakeRule<TDetectRule>(...). In return lambdas can be passed directly and convert to
// the function types.
template <typename TInfo>
std::unique_ptr<CLinkRule> MakeRule(typename CRuleOf<TInfo>::FRead fnRead, typename CRuleOf<TInfo>::FLink fnLink,
                                    typename CRuleOf<TInfo>::FWrite fnWrite)
{
    return std::unique_ptr<CLinkRule>(new CRuleOf<TInfo>(fnRead, fnLink, fnWrite));
}

// Motion and shield share one rule format and differ only in bShield. The lambdas capture it by
// value because they run after this function has returned.
std::unique_ptr<CLinkRule> DetectRule(bool bShield)
{
    return MakeRule<TDetectRule>(
        [bShield](const TNetHandleInfo &tHandle, TDetectRule *pt) {
            return IpcReadDetectRule(tHandle, bShield, &pt->tInfo, pt->atCorners, kReadSize);
        },
        [](TDetectRule *pt) { return &pt->tInfo.tLinkMode; },
        [bShield](const TNetHandleInfo &tHandle, const TDetectRule &t) {
            // The area count that was read is passed back, so the write covers the same areas
            // together with their corners.
            return IpcWriteDetectRule(tHandle, bShield, t.tInfo, t.atCorners, static_cast<int>(t.tInfo.dwAreaNum),
                                      TRUE);
        });
}

// Link settings belong to a single area, and dwSelect counts from 1: a value of 1 leads to
// atArea[0]. In a record that has not been read it is 0, for which there is no area, so Read has
// to come first.
std::unique_ptr<CLinkRule> AreaRule(u32 eSmartAlarmType, s32 nNumber)
{
    return MakeRule<TIpcAreaDetectInfo>(
        [=](const TNetHandleInfo &tHandle, TIpcAreaDetectInfo *pt) {
            return IpcReadAreaRule(tHandle, eSmartAlarmType, nNumber, pt, kReadSize);
        },
        [](TIpcAreaDetectInfo *pt) { return &pt->atArea[pt->tHead.dwSelect - 1].tLinkMode; },
        [=](const TNetHandleInfo &tHandle, const TIpcAreaDetectInfo &t) {
            return IpcWriteAreaRule(tHandle, eSmartAlarmType, t, TRUE, kWriteSize);
        });
}

// The rule of a source, or null for a source without one (bFace: the face rule, which has no link settings).
std::unique_ptr<CLinkRule> RuleOf(const TNetAlarmSrc &tSrc, bool *pbFace)
{
    *pbFace = false;
    // The id may fill its field without a terminator, which atoi needs, so a bounded copy is made.
    // An id that does not start with a number gives 0.
    const std::string strNumber(tSrc.szDevId, strnlen(tSrc.szDevId, sizeof(tSrc.szDevId)));
    const s32 nNumber = atoi(strNumber.c_str());
    if (tSrc.eAlmSrcType == NET_ALMSRC_ALARMIN) {
        char achInput[16];
        snprintf(achInput, sizeof(achInput), "%d", tSrc.nAlmInNum);
        // The reader takes the input number as text. Its lambda keeps its own copy of the string,
        // so the pointer from c_str() is still valid when the rule is read later.
        const std::string strInput = achInput;
        return MakeRule<TIpcAlarmInInfo>(
            [strInput](const TNetHandleInfo &tHandle, TIpcAlarmInInfo *pt) {
                return IpcReadAlarmIn(tHandle, strInput.c_str(), pt, kReadSize);
            },
            [](TIpcAlarmInInfo *pt) { return &pt->tLinkMode; },
            [](const TNetHandleInfo &tHandle, const TIpcAlarmInInfo &t) { return IpcWriteAlarmIn(tHandle, t, TRUE); });
    }
    if (tSrc.eAlmSrcType == NET_ALMSRC_MOTION) {
        return DetectRule(false);
    }
    if (tSrc.eAlmSrcType != NET_ALMSRC_SMART) {
        return nullptr;
    }
    switch (tSrc.eSmartType) {
    case NET_SMART_WARNING_LINE:
        // As with areas, dwSelect counts from 1 and picks the line whose settings are linked. The
        // number from the device id is used for reading only; the write sends the record that came
        // back.
        return MakeRule<TIpcWarnLineInfo>(
            [nNumber](const TNetHandleInfo &tHandle, TIpcWarnLineInfo *pt) {
                return IpcReadWarnLine(tHandle, nNumber, pt, kReadSize);
            },
            [](TIpcWarnLineInfo *pt) { return &pt->atLine[pt->tHead.dwSelect - 1].tLinkMode; },
            [](const TNetHandleInfo &tHandle, const TIpcWarnLineInfo &t) {
                return IpcWriteWarnLine(tHandle, t, TRUE, kWriteSize);
            });
    case NET_SMART_AREA_INVASION:
    case NET_SMART_AREA_ENTER:
    case NET_SMART_AREA_LEAVE:
    case NET_SMART_OBJECT_TAKEN:
    case NET_SMART_OBJECT_LEFT:
        // The five kinds share one record layout, and the smart type passed along tells the area
        // functions which rule is meant.
        return AreaRule(tSrc.eSmartType, nNumber);
    case NET_SMART_SHIELD:
        return DetectRule(true);
    case NET_SMART_VIRTUAL_FOCUS:
        // This rule and those for scene change and audio exception have one set of link settings
        // each, so the device id plays no part in them.
        return MakeRule<TIpcVirtualFocusInfo>(
            [](const TNetHandleInfo &tHandle, TIpcVirtualFocusInfo *pt) {
                return IpcReadVirtualFocus(tHandle, pt, kReadSize);
            },
            [](TIpcVirtualFocusInfo *pt) { return &pt->tLinkMode; },
            [](const TNetHandleInfo &tHandle, const TIpcVirtualFocusInfo &t) {
                return IpcWriteVirtualFocus(tHandle, t, TRUE, kWriteSize);
            });
    // Settings are kept per area here too, again reached through the selected number less one.
    case NET_SMART_PEOPLE_GATHER:
        return MakeRule<TIpcPersonEvtInfo>(
            [nNumber](const TNetHandleInfo &tHandle, TIpcPersonEvtInfo *pt) {
                return IpcReadPersonRule(tHandle, nNumber, pt, kReadSize);
            },
            [](TIpcPersonEvtInfo *pt) { return &pt->atArea[pt->tHead.dwSelect - 1].tLinkMode; },
            [](const TNetHandleInfo &tHandle, const TIpcPersonEvtInfo &t) {
                return IpcWritePersonRule(tHandle, t, TRUE, kWriteSize);
            });
    case NET_SMART_SCENE_CHANGE:
        return MakeRule<TIpcSightChangeInfo>(
            [](const TNetHandleInfo &tHandle, TIpcSightChangeInfo *pt) {
                return IpcReadSightChange(tHandle, pt, kReadSize);
            },
            [](TIpcSightChangeInfo *pt) { return &pt->tLinkMode; },
            [](const TNetHandleInfo &tHandle, const TIpcSightChangeInfo &t) {
                return IpcWriteSightChange(tHandle, t, TRUE, kWriteSize);
            });
    case NET_SMART_AUDIO_EXCEPTION:
        return MakeRule<TIpcAudioExceptInfo>(
            [](const TNetHandleInfo &tHandle, TIpcAudioExceptInfo *pt) {
                return IpcReadAudioExcept(tHandle, pt, kReadSize);
            },
            [](TIpcAudioExceptInfo *pt) { return &pt->tLinkMode; },
            [](const TNetHandleInfo &tHandle, const TIpcAudioExceptInfo &t) {
                return IpcWriteAudioExcept(tHandle, t, TRUE, kWriteSize);
            });
    // Reported through the flag, since the null pointer alone would look like an unknown source.
    // The callers answer ERR_NET_HANDLE_NOT_IPC for it but NET_OK for the others.
    case NET_SMART_FACE_DETECT:
        *pbFace = true;
        return nullptr;
    default:
        return nullptr;
    }
}

}  // namespace

void IpcLinkModeToCfg(const TIpcLinkMode &tLink, TNetAlarmLinkCfg *ptCfg)
{
    // An audible alarm stands for the whole mask; the other bits are added to what the caller had.
    u32 dwMask = tLink.dwAudioOut != 0 ? NET_ALARMLINK_AUDIO : ptCfg->dwRegular;
    // Bits are only added from here on. Without an audible alarm, a caller mask holding mail and a
    // camera with the on-screen text enabled give both bits, so a caller who wants the camera's
    // state alone passes 0 in dwRegular.
    dwMask |= tLink.dwSmtp != 0 ? NET_ALARMLINK_MAIL : 0;
    dwMask |= tLink.dwUploadCenter != 0 ? NET_ALARMLINK_CENTER : 0;
    dwMask |= tLink.dwShowOsd != 0 ? NET_ALARMLINK_OSD : 0;
    ptCfg->dwRegular = dwMask;
    // The limit is applied while the count is still unsigned, so a huge number cannot turn
    // negative in the cast, and the loop stays within the entries of atA1.
    const s32 nNum = static_cast<s32>(tLink.dwA1Num > IPC_A1_MAX ? IPC_A1_MAX : tLink.dwA1Num);
    ptCfg->nAlarmLinkOutNum = nNum;
    // One PTZ entry is produced per output, which is why both counts are equal. The entries are
    // identical, as the rule has a single byOtherPtzPreset.
    ptCfg->nAlarmLinkPtzNum = nNum;
    for (s32 i = 0; i < nNum; i++) {
        TNetAlarmLinkOut &tOut = ptCfg->atLinkOut[i];
        snprintf(tOut.szId, sizeof(tOut.szId), "%d", tLink.atA1[i].wIndex);
        snprintf(tOut.szOut, sizeof(tOut.szOut), "%d", tLink.atA1[i].wIndex);
        ptCfg->atLinkPtz[i] = TNetAlarmLinkPtz{tLink.byOtherPtzPreset, NET_ALARMLINK_PTZ_NONE, 0};
    }
    // Recording and snapshot get a fixed "1" whatever the rule contains.
    SafeStrncpy(ptCfg->szRec, "1", sizeof(ptCfg->szRec));
    SafeStrncpy(ptCfg->szSnap, "1", sizeof(ptCfg->szSnap));
    ptCfg->bSoundOut = tLink.bAlarmAudio;
    SafeStrncpy(ptCfg->szText, tLink.achCustomData, sizeof(ptCfg->szText));
    ptCfg->nAlarmTimes = static_cast<s32>(tLink.dwPlayTimesBeforeAlarmCancle);
    // Any other word leaves eSoundSelect as the caller had it.
    if (strcmp(tLink.achAlarmAudioType, "default") == 0) {
        ptCfg->eSoundSelect = NET_SOUND_DEFAULT;
    } else if (strcmp(tLink.achAlarmAudioType, "custom") == 0) {
        ptCfg->eSoundSelect = NET_SOUND_TTS;
    }
}

// Overwrites the link settings of a rule that was just read. Each of the four switches becomes 0
// or 1 according to its bit, so a bit missing in dwRegular turns the switch off, unlike the
// opposite direction, which only adds.
void IpcLinkModeFromCfg(const TNetAlarmLinkCfg &tCfg, TIpcLinkMode *ptLink)
{
    // What the record cannot carry (recording, snapshots, the outputs' switches, PTZ) stays as read.
    ptLink->dwAudioOut = (tCfg.dwRegular & NET_ALARMLINK_AUDIO) != 0 ? 1 : 0;
    ptLink->dwSmtp = (tCfg.dwRegular & NET_ALARMLINK_MAIL) != 0 ? 1 : 0;
    ptLink->dwUploadCenter = (tCfg.dwRegular & NET_ALARMLINK_CENTER) != 0 ? 1 : 0;
    ptLink->dwShowOsd = (tCfg.dwRegular & NET_ALARMLINK_OSD) != 0 ? 1 : 0;
    // A negative count is treated as 0 and one above IPC_A1_MAX is cut, so the loop stays inside
    // the array whatever the caller passed.
    const s32 nOut = tCfg.nAlarmLinkOutNum < 0 ? 0 : tCfg.nAlarmLinkOutNum > IPC_A1_MAX ? IPC_A1_MAX
                                                                                       : tCfg.nAlarmLinkOutNum;
    for (s32 i = 0; i < nOut; i++) {
        const TNetAlarmLinkOut &tOut = tCfg.atLinkOut[i];
        const std::string strValue(tOut.szOut, strnlen(tOut.szOut, sizeof(tOut.szOut)));
        // Only the index of an entry is replaced; its other members keep what the camera reported.
        // A text that does not start with a number gives index 0.
        ptLink->atA1[i].wIndex = static_cast<u16>(atoi(strValue.c_str()));
    }
    // A sound selection other than these two is written as an empty type.
    const char *pszType = tCfg.eSoundSelect == NET_SOUND_DEFAULT ? "default"
                          : tCfg.eSoundSelect == NET_SOUND_TTS   ? "custom"
                                                                 : "";
    SafeStrncpy(ptLink->achAlarmAudioType, pszType, sizeof(ptLink->achAlarmAudioType));
    // The caller's text may lack a terminator, so a bounded copy supplies one before it is used as
    // a C string.
    const std::string strText(tCfg.szText, strnlen(tCfg.szText, sizeof(tCfg.szText)));
    SafeStrncpy(ptLink->achCustomData, strText.c_str(), sizeof(ptLink->achCustomData));
    ptLink->dwPlayTimesBeforeAlarmCancle = static_cast<u32>(tCfg.nAlarmTimes);
}

// The record is both input and output: tAlmSrc must name the source on entry. For a source without
// a rule the result is NET_OK and the record is unchanged.
s32 IPC_GetAlarmLinkCfg(const TNetHandleInfo &tHandle, TNetAlarmLinkCfg *ptCfg)
{
    if (ptCfg == nullptr) {
        return ERR_NET_INVALID_PARAM;
    }
    bool bFace = false;
    const TNetAlarmSrc tSrc = ptCfg->tAlmSrc;
    std::unique_ptr<CLinkRule> pRule = RuleOf(tSrc, &bFace);
    // Tested before the null check, because the face case returns a null pointer as well and would
    // otherwise end in NET_OK.
    if (bFace) {
        return ERR_NET_HANDLE_NOT_IPC;
    }
    if (!pRule) {
        return NET_OK;
    }
    const s32 nRet = pRule->Read(tHandle);
    if (nRet != NET_OK) {
        return nRet;
    }
    IpcLinkModeToCfg(*pRule->Link(), ptCfg);
    return NET_OK;
}

// Costs two exchanges with the camera, a read and a write. A failed read ends the call before
// anything is sent, so the camera's rule is never replaced by a cleared record.
s32 IPC_SetAlarmLinkCfg(const TNetHandleInfo &tHandle, const TNetAlarmLinkCfg &tCfg)
{
    bool bFace = false;
    const TNetAlarmSrc tSrc = tCfg.tAlmSrc;
    std::unique_ptr<CLinkRule> pRule = RuleOf(tSrc, &bFace);
    if (bFace) {
        return ERR_NET_HANDLE_NOT_IPC;
    }
    if (!pRule) {
        return NET_OK;
    }
    // The rule goes back whole: its own settings as the camera has them, the link settings replaced.
    const s32 nRet = pRule->Read(tHandle);
    if (nRet != NET_OK) {
        return nRet;
    }
    // Must stand between Read and Write: earlier, the read would overwrite the new settings;
    // later, the old ones would be sent back.
    IpcLinkModeFromCfg(tCfg, pRule->Link());
    return pRule->Write(tHandle);
}

// The log's word tables.
#include <string.h>

#include "api/log/logxml.h"

namespace {

// Within a group the words take the bits 0x1, 0x2, 0x4 ... in their order, above their main type.
struct TSubTypeGroup {
    // ORed into the code of each word in the group. It must share no bit with the word bits, which
    // reach up to 0x800000 in the longest group, the 24 alarm words.
    u32 dwMain;
    const char *const *ppszWords;
    // Filled in by Group() from the array's own size.
    u32 dwNum;
    u32 dwSkipBit; /* a bit the group leaves unused, 0 for none */
};

constexpr const char *kAllGroup[] = {"All_All"};
// The position gives the value: Alarm_All is 0x1, Alarm_AlarmIn 0x2 and the last word,
// Alarm_DevAlarmIn, 0x800000. Inserting or moving a word changes the codes of those after it, so
// new words belong at the end.
constexpr const char *kAlarmGroup[] = {
    "Alarm_All",          "Alarm_AlarmIn",          "Alarm_Moving",         "Alarm_VideoLost",
    "Alarm_WarningLine",  "Alarm_Detect",           "Alarm_DetectIn",       "Alarm_DetectOut",
    "Alarm_PropertyLost", "Alarm_PropertyTake",     "Alarm_PeopleGathering", "Alarm_FaceDetection",
    "Alarm_Shade",        "Alarm_OutOfFocus",       "Alarm_SceneChange",    "Alarm_AudioException",
    "Alarm_GpsOverSpeed", "Alarm_AccessProtectAll", "Alarm_PtzTrackAll",    "Alarm_HumanDetectAll",
    "Alarm_NvrAlarm",     "Alarm_NvrAlarmIn",       "Alarm_DevAlarm",       "Alarm_DevAlarmIn"};
// The first eleven words take 0x1 to 0x400. Bit 0x800 is left out for this group, so
// SysException_MediaStreamLostAll gets 0x1000 and the last word 0x40000.
constexpr const char *kSysExceptionGroup[] = {"SysException_All",
                                              "SysException_NetFault",
                                              "SysException_IpConflict",
                                              "SysException_MacConflict",
                                              "SysException_MonitorDropped",
                                              "SysException_NoRecDisk",
                                              "SysException_DiskFault",
                                              "SysException_RecSpaceFull",
                                              "SysException_SnapSpaceFull",
                                              "SysException_IllegalAction",
                                              "SysException_HotBackup",
                                              "SysException_MediaStreamLostAll",
                                              "SysException_ExceptionRebootAll",
                                              "SysException_ExceptionRecAll",
                                              "SysException_NoRecRecordAll",
                                              "SysException_RaidFailAll",
                                              "SysException_RaidDegradeAll",
                                              "SysException_BrisardSignExceptionAll"};
// The spellings are what is sent and compared, "UserOprate" and "Storate" included. Changing one
// here changes the request text and stops answers with the present spelling from matching.
constexpr const char *kUserOprateGroup[] = {
    "UserOprate_All",        "UserOprate_BootDev",        "UserOprate_Login",
    "UserOprate_Browse",     "UserOprate_Ptz",            "UserOprate_RecImageOperate",
    "UserOprate_RecImageReplay", "UserOprate_Label",      "UserOprate_BackupOrDL",
    "UserOprate_Chn",        "UserOprate_CfgOperate",     "UserOprate_ParamConfig",
    "UserOprate_Storate",    "UserOprate_Update",         "UserOprate_Recovery",
    "UserOprate_GuiOutputCut", "UserOprate_VoiceCallOrBroadCast", "UserOprate_ExtStorageAll",
    "UserOprate_SdDetectAll", "UserOprate_CtrllibAll",    "UserOprate_Other"};
constexpr const char *kSysInfoGroup[] = {
    "SysInfo_All",         "SysInfo_LineConnect",   "SysInfo_UsbInfo",         "SysInfo_SataDiskInfo",
    "SysInfo_SdcardInfo",  "SysInfo_SimcardInfo",   "SysInfo_SrvCenterRegist", "SysInfo_IpcOnline",
    "SysInfo_RecInfo",     "SysInfo_RaidRecoveryInfo"};

// Taking the array by reference lets the compiler deduce N, so the word count follows the list
// when words are added.
template <size_t N>
constexpr TSubTypeGroup Group(u32 dwMain, const char *const (&apszWords)[N], u32 dwSkipBit = 0)
{
    return TSubTypeGroup{dwMain, apszWords, static_cast<u32>(N), dwSkipBit};
}

// The order here sets only where a group's words stand in the table; their codes do not depend on
// it.
constexpr TSubTypeGroup kGroups[] = {
    Group(NET_LOGMAIN_ALL, kAllGroup),
    Group(NET_LOGMAIN_ALARM, kAlarmGroup),
    Group(NET_LOGMAIN_SYSEXCEPTION, kSysExceptionGroup, 0x800),
    Group(NET_LOGMAIN_USEROPRATE, kUserOprateGroup),
    Group(NET_LOGMAIN_SYSINFO, kSysInfoGroup),
};

// Runs at compile time for kLogSubTypeTable, so writing past atWord would stop the build.
constexpr TLogSubTypeTable MakeSubTypes()
{
    TLogSubTypeTable t{};
    // Counts on across the groups, while dwBit starts again at 0x1 in each: Alarm_All lands at
    // index 1, SysException_All at 25, UserOprate_All at 43 and SysInfo_All at 64.
    u32 dwAt = 0;
    for (const TSubTypeGroup &tGroup : kGroups) {
        u32 dwBit = 0x1;
        for (u32 i = 0; i < tGroup.dwNum; i++, dwBit <<= 1) {
            // Skips one bit without using up a word. A dwSkipBit of 0 does not match, as dwBit is
            // not 0 for groups of this length.
            if (dwBit == tGroup.dwSkipBit) {
                dwBit <<= 1;
            }
            t.atWord[dwAt++] = TApiWord{tGroup.dwMain | dwBit, tGroup.ppszWords[i]};
        }
    }
    return t;
}

constexpr u32 WordCount()
{
    u32 dwNum = 0;
    for (const TSubTypeGroup &tGroup : kGroups) {
        dwNum += tGroup.dwNum;
    }
    return dwNum;
}
// The groups give 1 + 24 + 18 + 21 + 10 = 74. With fewer words the table would end in empty
// entries with a null text, so LOG_SUBTYPE_NUM in logxml.h has to change together with the lists.
static_assert(WordCount() == LOG_SUBTYPE_NUM, "every subtype word has its place in the table");

const TApiWord kLogMain[] = {{NET_LOGMAIN_ALL, "All"},
                             {NET_LOGMAIN_ALARM, "Alarm"},
                             {NET_LOGMAIN_SYSEXCEPTION, "SysException"},
                             {NET_LOGMAIN_USEROPRATE, "UserOprate"},
                             {NET_LOGMAIN_SYSINFO, "SysInfo"}};
// Used in both directions: to write the "Lang" of a request, and to turn the languages a recorder
// offers into a mask in ParseXmlGetLogCap.
const TApiWord kLogLang[] = {
    {NET_LOGLANG_SIMPLIFIED_CHINESE, "simplified_chinese"}, {NET_LOGLANG_TRADITIONAL_CHINESE, "traditional_chinese"},
    {NET_LOGLANG_ENGLISH, "english"},                       {NET_LOGLANG_SPAIN, "spain"},
    {NET_LOGLANG_TURKEY, "turkey"},                         {NET_LOGLANG_RUSSIAN, "russian"},
    {NET_LOGLANG_ARABIC, "arabic"},                         {NET_LOGLANG_CZECH, "czech"},
    {NET_LOGLANG_KOREAN, "korean"}};
const TApiWord kHealthPeriod[] = {
    {NET_HEALTH_ONE_MONTH, "one_month"}, {NET_HEALTH_TWO_MONTH, "two_month"}, {NET_HEALTH_THREE_MONTH, "three_month"}};
// Writes the RecordType of a details request and reads the kinds in both health answers.
const TApiWord kHealthKind[] = {{NET_HEALTH_POWER_OFF, "power_off"},
                                {NET_HEALTH_ABNORMAL_REBOOT, "abnormal_reboot"},
                                {NET_HEALTH_NET_ABNORMAL, "net_abnormal"},
                                {NET_HEALTH_SHUTDOWN, "shutdown"},
                                {NET_HEALTH_REBOOT, "reboot"}};
// "AllAlarm" can be decoded from an answer although kRecentLogParam does not request it.
const TApiWord kRealLogMain[] = {{NET_REALLOG_USEROP, "UserOp"},   {NET_REALLOG_SYSEXP, "SysExp"},
                                 {NET_REALLOG_NVRALM, "NvrAlm"},   {NET_REALLOG_DEVALM, "DevAlm"},
                                 {NET_REALLOG_SYSINFO, "SysInfo"}, {NET_REALLOG_ALLALARM, "AllAlarm"}};

// How a capability's "source_type" names a source: "all" anywhere (also "all_user", "all_nvr_chn"); the others
// only after a "," (a leading "chn" or "user" names nothing), "nvr" also as the whole text.
struct TSourceRule {
    const char *pszFound; /* anywhere in the text */
    const char *pszWhole; /* or the whole text; null: never */
    u32 dwBit;
};
// Each matching rule adds its bit, so the order does not matter. "chn,nvr" gives NET_LOGSRC_NVR
// alone and "nvr,chn" gives NET_LOGSRC_CHN alone, since a leading word has no comma before it.
const TSourceRule kSourceRules[] = {{"all", nullptr, NET_LOGSRC_ALL},
                                    {",nvr", "nvr", NET_LOGSRC_NVR},
                                    {",chn", nullptr, NET_LOGSRC_CHN},
                                    {",user", nullptr, NET_LOGSRC_USER}};

}  // namespace

// The extern declaration in logxml.h gives this external linkage; a constexpr object without one
// would be private to its file.
constexpr TLogSubTypeTable kLogSubTypeTable = MakeSubTypes();

const CApiWords kLogMainWords(kLogMain);
const CApiWords kLogSubWords(kLogSubTypeTable.atWord);
const CApiWords kLogLangWords(kLogLang);
const CApiWords kHealthPeriodWords(kHealthPeriod);
const CApiWords kHealthKindWords(kHealthKind);
const CApiWords kRealLogMainWords(kRealLogMain);

// Tests the text against each rule and collects the bits. Null is treated as an empty text, which
// matches no rule and gives 0.
u32 LogSourceMask(const char *pszSourceType)
{
    const char *pszText = pszSourceType != nullptr ? pszSourceType : "";
    u32 dwMask = 0;
    for (const TSourceRule &t : kSourceRules) {
        if (strstr(pszText, t.pszFound) != nullptr || (t.pszWhole != nullptr && strcmp(pszText, t.pszWhole) == 0)) {
            dwMask |= t.dwBit;
        }
    }
    return dwMask;
}

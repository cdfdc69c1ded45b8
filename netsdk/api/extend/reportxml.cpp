// Event video reports and their counts, the outside platform, unit and user identity, remote control.
#include <string.h>

#include "api/extend/extendxml.h"
#include "api/extend/extread.h"
#include "core/memory/memmgr.h"

namespace {

// Builds the requests and reads the answers for event video reports, report counts, the outside
// platform's address, unit and user identity, and the remote control server. Build functions pass
// ApiBuild a callback that fills the request root, and Parse functions pass ApiParse one that
// copies the answer into the caller's record. One table of event words serves both the reports
// sent and the counts read back. Only the statistics parser has a required part, the "num" of its
// event list; the other parse callbacks accept whatever elements they find.
const TApiWord kReportEvent[] = {
    {NET_REPORTEVT_ILLEGALHANDLE, "Illegalhandle"},       {NET_REPORTEVT_ACCIDENTHANDLE, "Accidenthandle"},
    {NET_REPORTEVT_PUBLICSECURITY, "Publicsecurity"},     {NET_REPORTEVT_SERVINGMASSES, "Servingmasses"},
    {NET_REPORTEVT_CONTROLARREST, "ControlArrest"},       {NET_REPORTEVT_TRAFFICDIVERSION, "Trafficdiversion"},
    {NET_REPORTEVT_DISASTEREVENT, "Disasterevent"},       {NET_REPORTEVT_SECURITYGUARD, "Securityguard"},
    {NET_REPORTEVT_PROTOCOLACTIVITIES, "Protocolactivities"}, {NET_REPORTEVT_OTHER, "Other"},
};

}  // namespace

// The operations that send a record name their request element and a print text; the queries in
// this group have null for both.
const TApiOp kOpReportVideo = {"/nvrcgi/event/ReportVideo", "ReportVideoReq", MEMTYPE_8K,
                               "[BuildXml::rapidxml::print] /nvrcgi/event/ReportVideo\n"};
const TApiOp kOpGetReportStatistics = {"/nvrcgi/event/ReportCountStatistics", nullptr, MEMTYPE_8K, nullptr};
const TApiOp kOpSetPlatConfig = {"/nvrcgi/event/SetPlatConfig", "SetPlatConfigReq", MEMTYPE_8K,
                                 "[BuildXml::rapidxml::print] /nvrcgi/event/SetPlatConfig\n"};
const TApiOp kOpGetPlatConfig = {"/nvrcgi/event/GetPlatConfig", nullptr, MEMTYPE_8K, nullptr};
const TApiOp kOpSetVxmUserInfo = {"/nvrcgi/system/SetVxmUserInfo", "SetVxmUserInfoReq", MEMTYPE_8K,
                                  "[BuildXml::rapidxml::print] /nvrcgi/system/SetVxmUserInfo\n"};
const TApiOp kOpGetVxmUserInfo = {"/nvrcgi/system/GetVxmUserInfo", nullptr, MEMTYPE_8K, nullptr};
const TApiOp kOpSetRemoteCtrlServer = {"/nvrcgi/ais/SetRemoteCtrlServerCfg", "SetRemoteCtrlServerCfgReq", MEMTYPE_8K,
                                       "[BuildXml::rapidxml::print] /nvrcgi/ais/SetRemoteCtrlServerCfg\n"};
const TApiOp kOpGetRemoteCtrlServer = {"/nvrcgi/ais/GetRemoteCtrlServerCfg", nullptr, MEMTYPE_8K, nullptr};

// The builder turns an event value into its word and the statistics parser does the reverse, so a
// changed spelling affects both. The capitals are uneven, as in "ControlArrest" next to
// "Illegalhandle", and have to stay so.
const CApiWords kReportEventWords(kReportEvent);

// A null report gives 0 without building anything, and the && makes the result 0 or 1, not a
// length.
int BuildXmlExtReportVideo(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetExtReportVideo *ptReport)
{
    return ptReport != nullptr && ApiBuild(kOpReportVideo, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptList = r.List(r.Root(), "ReportVideoInfoList", ptReport->nNum);
        // The list is given nNum as the caller set it, while the cap here keeps the index inside
        // atInfo.
        for (s32 i = 0; i < ExtCap(ptReport->nNum, NET_MAX_REPORT_VIDEO_NUM); i++) {
            const TNetReportVideoInfo &t = ptReport->atInfo[i];
            TXmlNode *ptEntry = r.Group(ptList, "ReportVideoInfo");
            r.Raw(ptEntry, "Fileid", t.achFileId, sizeof(t.achFileId));
            // The record holds a number and the request carries a word: NET_REPORTEVT_OTHER goes
            // out as "Other".
            r.Word(ptEntry, "EventType", kReportEventWords, t.dwEventType);
            // Descriptions, places, codes and names go through Text, while the file id above goes
            // through Raw. Moving a field from one to the other changes how its characters are
            // treated.
            r.Text(ptEntry, "EventDescription", t.achEventDescription, sizeof(t.achEventDescription));
            r.Text(ptEntry, "Eventplace", t.achEventPlace, sizeof(t.achEventPlace));
            r.Flag(ptEntry, "SynPic", t.bSynPic);
            r.Text(ptEntry, "userCode", t.achUserCode, sizeof(t.achUserCode));
            r.Text(ptEntry, "userName", t.achUserName, sizeof(t.achUserName));
        }
        return true;
    });
}

// The three totals are stored before the list is looked at, so they may be new even when the
// function fails for want of a count.
int ParseXmlGetExtReportStatistics(char *pszAnswer, TNetExtReportStatistics *ptStat)
{
    return ptStat != nullptr && ApiParse(pszAnswer, "ReportCountStatisticsResp", [&](const TXmlNode *ptRoot) {
        XmlGetInt(ptRoot, "DayTotalNum", &ptStat->nDayTotalNum);
        XmlGetInt(ptRoot, "WeekTotalNum", &ptStat->nWeekTotalNum);
        XmlGetInt(ptRoot, "MonthTotalNum", &ptStat->nMonthTotalNum);
        const TXmlNode *ptList = ApiChild(ptRoot, "EventList");
        s32 nNum = 0;
        // The count goes into a local first, so a list without "num" leaves nEventNum as it was.
        if (!ApiAttrInt(ptList, "num", &nNum)) {
            return false;
        }
        // Capping must come before the entries are read, because the callback uses i on atEvent
        // without a check of its own.
        ptStat->nEventNum = ExtCap(nNum, NET_MAX_REPORT_EVENT_NUM);
        return ExtReadEntries(ptList, "Event", ptStat->nEventNum, [&](const TXmlNode *ptEntry, u32 i) {
            TNetReportEventCount &t = ptStat->atEvent[i];
            // The result is not looked at, so a type word outside the table does not make the
            // entry fail, and its three counts are still read.
            ApiGetWord(ptEntry, "Type", kReportEventWords, &t.dwEventType);
            XmlGetInt(ptEntry, "DayNum", &t.nDayNum);
            XmlGetInt(ptEntry, "WeekNum", &t.nWeekNum);
            XmlGetInt(ptEntry, "MonthNum", &t.nMonthNum);
            return true;
        });
    });
}

int BuildXmlSetExtPlatConfig(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetExtPlatConfig *ptCfg)
{
    // The device reads "PlatIp" here but answers with "PlatIP".
    return ptCfg != nullptr && ApiBuild(kOpSetPlatConfig, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Raw(r.Root(), "PlatIp", ptCfg->achPlatIP, sizeof(ptCfg->achPlatIP));
        // Both ports are 16-bit fields sent through the 32-bit writer; the parser reads them back
        // with XmlGetU16.
        r.U32(r.Root(), "PlatPort", ptCfg->wPlatPort);
        r.U32(r.Root(), "PlatQueryPort", ptCfg->wPlatQueryPort);
        return true;
    });
}

int ParseXmlGetExtPlatConfig(char *pszAnswer, TNetExtPlatConfig *ptCfg)
{
    return ptCfg != nullptr && ApiParse(pszAnswer, "GetPlatConfigResp", [&](const TXmlNode *ptRoot) {
        // The size passed is one less than the field, so the last byte stays free. The other raw
        // texts read in this group do the same.
        ApiGetRawText(ptRoot, "PlatIP", ptCfg->achPlatIP, sizeof(ptCfg->achPlatIP) - 1);
        XmlGetU16(ptRoot, "PlatPort", &ptCfg->wPlatPort);
        XmlGetU16(ptRoot, "PlatQueryPort", &ptCfg->wPlatQueryPort);
        return true;
    });
}

// Names go through Text and numbers through Raw, the same split the parser makes. The "numbers"
// are character fields, so leading zeros survive.
int BuildXmlSetExtUserInfo(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetExtUserInfo *ptInfo)
{
    return ptInfo != nullptr && ApiBuild(kOpSetVxmUserInfo, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Text(r.Root(), "UnitName", ptInfo->achUnitName, sizeof(ptInfo->achUnitName));
        r.Raw(r.Root(), "UnitNumber", ptInfo->achUnitNumber, sizeof(ptInfo->achUnitNumber));
        r.Text(r.Root(), "UserName", ptInfo->achUserName, sizeof(ptInfo->achUserName));
        r.Raw(r.Root(), "UserNumber", ptInfo->achUserNumber, sizeof(ptInfo->achUserNumber));
        return true;
    });
}

int ParseXmlGetExtUserInfo(char *pszAnswer, TNetExtUserInfo *ptInfo)
{
    return ptInfo != nullptr && ApiParse(pszAnswer, "GetVxmUserInfoResp", [&](const TXmlNode *ptRoot) {
        // The names are always overwritten (empty without them); the numbers keep their value.
        ptInfo->achUnitName[0] = '\0';
        // The clearing is done inside the callback, so a null record, or an answer for which
        // ApiParse does not run the callback, leaves both names alone.
        ptInfo->achUserName[0] = '\0';
        ApiGetText(ptRoot, "UnitName", ptInfo->achUnitName, sizeof(ptInfo->achUnitName), CHARCONV_FAIL_KEEP);
        // Nothing clears the numbers beforehand, so a caller who needs to tell a missing number
        // from an old one should empty the field before the call.
        ApiGetRawText(ptRoot, "UnitNumber", ptInfo->achUnitNumber, sizeof(ptInfo->achUnitNumber) - 1);
        ApiGetText(ptRoot, "UserName", ptInfo->achUserName, sizeof(ptInfo->achUserName), CHARCONV_FAIL_KEEP);
        ApiGetRawText(ptRoot, "UserNumber", ptInfo->achUserNumber, sizeof(ptInfo->achUserNumber) - 1);
        return true;
    });
}

// The port is the only numeric field; the other five, "SyncTime" among them, are character arrays
// sent as they stand, with no check of their format.
int BuildXmlSetRemoteCtrlServerCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen,
                                   const TNetRemoteCtrlServerCfg *ptCfg)
{
    return ptCfg != nullptr && ApiBuild(kOpSetRemoteCtrlServer, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Raw(r.Root(), "ServerIP", ptCfg->achServerIP, sizeof(ptCfg->achServerIP));
        r.U32(r.Root(), "ServerPort", ptCfg->wServerPort);
        r.Raw(r.Root(), "StoragePath", ptCfg->achStoragePath, sizeof(ptCfg->achStoragePath));
        r.Raw(r.Root(), "Username", ptCfg->achUsername, sizeof(ptCfg->achUsername));
        r.Raw(r.Root(), "Password", ptCfg->achPassword, sizeof(ptCfg->achPassword));
        r.Raw(r.Root(), "SyncTime", ptCfg->achSyncTime, sizeof(ptCfg->achSyncTime));
        return true;
    });
}

// Uses the same element names as the builder, so a record that was read can be changed and sent
// back. The callback returns true whatever was found, so success does not mean that each field was
// present.
int ParseXmlGetRemoteCtrlServerCfg(char *pszAnswer, TNetRemoteCtrlServerCfg *ptCfg)
{
    return ptCfg != nullptr && ApiParse(pszAnswer, "GetRemoteCtrlServerCfgResp", [&](const TXmlNode *ptRoot) {
        ApiGetRawText(ptRoot, "ServerIP", ptCfg->achServerIP, sizeof(ptCfg->achServerIP) - 1);
        XmlGetU16(ptRoot, "ServerPort", &ptCfg->wServerPort);
        ApiGetRawText(ptRoot, "StoragePath", ptCfg->achStoragePath, sizeof(ptCfg->achStoragePath) - 1);
        ApiGetRawText(ptRoot, "Username", ptCfg->achUsername, sizeof(ptCfg->achUsername) - 1);
        ApiGetRawText(ptRoot, "Password", ptCfg->achPassword, sizeof(ptCfg->achPassword) - 1);
        ApiGetRawText(ptRoot, "SyncTime", ptCfg->achSyncTime, sizeof(ptCfg->achSyncTime) - 1);
        return true;
    });
}

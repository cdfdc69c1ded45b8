// The disk calls against the demo recorder's own disk model: the list and the
// usage equal its state, the requests as sent (checked by xmllint as well),
// argument and session checks, the list call's log lines, and the recorder's
// disk-manager codes passed through unchanged.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <memory>
#include <string>

#include "module32log.h"
#include "netsdk.h"
#include "netsdkdisk.h"
#include "netsdktoolrun.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;
using testing::Not;

namespace {

const char kDiskCapPath[] = "/nvrcgi/disk/Capability";
const char kDiskListPath[] = "/nvrcgi/disk/GetDisks";
const char kDiskUsagePath[] = "/nvrcgi/disk/GetDiskIdCap";

// Every byte starts as 0x5A, so a field the call leaves alone reads as 0x5A5A5A5A (1515870810) in
// a 32-bit integer and cannot pass for a written 0. The raw memset means T must be a plain struct
// without constructors or owned members.
template <class T>
std::unique_ptr<T> DiskMarked()
{
    std::unique_ptr<T> p(new T);
    memset(p.get(), 0x5A, sizeof(T));
    return p;
}

// Zeroing first leaves bAll off and the unused identifiers 0. The list has to fit abyDiskId.
TNetDiskIdCond DiskIds(std::initializer_list<u8> ids)
{
    TNetDiskIdCond t;
    memset(&t, 0, sizeof(t));
    for (u8 byId : ids) {
        // nDiskNum is both the write position and the final count: {1, 2, 5} fills slots 0 to 2
        // and leaves 3.
        t.abyDiskId[t.nDiskNum++] = byId;
    }
    return t;
}

// The newline at the end comes from xmllint, so callers compare with "all\n" or "1,2,5\n". XPath
// string() gives empty text for an empty element and for a missing one alike; a test that cares
// which it was has to count the elements as well.
std::string DiskIdsSent(const nlohmann::json &tReq)
{
    return RunWithInput("xmllint --xpath 'string(/contentroot/GetDiskIdCapReq/DiskIDs)' - 2>/dev/null",
                        LoggedBody(tReq));
}

// The text lives in a static string because the returned pointer has to outlast the call. The next
// call overwrites it, so use one result before asking for another, and never pass two of them to
// the same comparison. A key that is present must hold a string, or get throws.
const char *StrOr(const nlohmann::json &t, const char *pszKey, const char *pszDefault)
{
    static std::string s_str;
    s_str = t.contains(pszKey) ? t[pszKey].get<std::string>() : pszDefault;
    return s_str.c_str();
}

}  // namespace

class DiskRecorder : public CSdkCallSuite {};

TEST_F(DiskRecorder, ListEqualsTheRecordersModel)
{
    const u32 dwHandle = Login();
    auto ptList = DiskMarked<TNetDiskList>();
    ASSERT_EQ(NET_OK, NET_GetDiskList(dwHandle, ptList.get()));
    EXPECT_EQ("", Request(Only(kDiskListPath)));

    const nlohmann::json tDisks = s_pRec->GetState()["disk"]["disks"];
    // The fixed indexes further down rest on this size: 1 and 4 are disks of the model, and 5 is
    // the first entry past the count.
    ASSERT_EQ(5u, tDisks.size());
    ASSERT_EQ(5, ptList->nDiskNum);
    // A type word without a row here is compared with nothing, so a new kind of disk in the model
    // needs its own row.
    const struct {
        const char *pszWord;
        u32 dwCode;
    } atKind[] = {{"internal", NET_DISK_INTERNAL}, {"USB", NET_DISK_USB}, {"NAS", NET_DISK_NAS},
                  {"eSATA", NET_DISK_ESATA}};
    for (size_t i = 0; i < tDisks.size(); i++) {
        SCOPED_TRACE(i);
        const nlohmann::json &t = tDisks[i];
        const TNetDiskInfo &tGot = ptList->atDisk[i];
        EXPECT_EQ(t["id"].get<int>(), tGot.byDiskId);
        EXPECT_EQ(t["capacity"].get<int>(), tGot.nCapacity);
        EXPECT_EQ(t["free"].get<int>(), tGot.nFree);
        EXPECT_EQ(t["group"].get<int>(), tGot.byGroupId);
        // The model holds a JSON boolean while the SDK field is a number, which has to be exactly
        // 1 or 0.
        EXPECT_EQ(t["modify"].get<bool>() ? 1u : 0u, tGot.bAttrModify);
        for (const auto &tKind : atKind) {
            if (t["type"] == tKind.pszWord) {
                EXPECT_EQ(tKind.dwCode, tGot.eDiskType);
            }
        }
        // A disk without a "parts" key counts as one with an empty list, so its partition count
        // must be 0.
        const nlohmann::json tParts = t.value("parts", nlohmann::json::array());
        // Fatal on purpose: the loop below indexes atPart by the model's size.
        ASSERT_EQ(static_cast<s32>(tParts.size()), tGot.nPartNum);
        // Three cases: no "parts" key expects 0, "parts" alone expects 4, and "parts" with
        // "max_parts" expects that number.
        EXPECT_EQ(t.contains("parts") ? t.value("max_parts", 4) : 0, tGot.nMaxPartNum);
        for (size_t k = 0; k < tParts.size(); k++) {
            EXPECT_EQ(tParts[k]["id"].get<int>(), tGot.atPart[k].byPartId);
            EXPECT_EQ(tParts[k]["size"].get<int>(), tGot.atPart[k].nPartSize);
            EXPECT_EQ(tParts[k]["free"].get<int>(), tGot.atPart[k].nFreeSize);
        }
        // Disks that lack the network keys must give empty strings, which also shows that the 0x5A
        // fill was replaced by a terminator.
        EXPECT_STREQ(StrOr(t, "net_name", ""), tGot.szNetDiskName);
        EXPECT_STREQ(StrOr(t, "net_addr", ""), tGot.szNetDiskAddr);
    }
    // the words of the model's states
    EXPECT_EQ(static_cast<u32>(NET_DISK_ATTR_RO), ptList->atDisk[1].eDiskAttr);
    EXPECT_EQ(static_cast<u32>(NET_DISK_SMART_BAD), ptList->atDisk[1].eSmartState);
    EXPECT_EQ(static_cast<u32>(NET_DISK_USING_SMART), ptList->atDisk[1].eUsingType);
    EXPECT_EQ(static_cast<u32>(NET_DISK_STATUS_OFFLINE), ptList->atDisk[4].eDiskStatus);
    EXPECT_EQ(static_cast<u32>(NET_DISK_ATTR_UNKNOWN), ptList->atDisk[4].eDiskAttr);
    EXPECT_EQ(static_cast<u32>(NET_DISK_SMART_PARA_ERR), ptList->atDisk[4].eSmartState);
    // entries past the count are cleared, not left as they were
    const TNetDiskInfo tZero = {};
    EXPECT_EQ(0, memcmp(&tZero, &ptList->atDisk[5], sizeof(tZero)));

    // a disk the model gains shows on the next read
    ASSERT_TRUE(s_pRec->SetState({{"disk", {{"disks", {{{"id", 9}, {"capacity", 10}, {"free", 5}, {"status", "uninit"},
                                                        {"attr", "rw"}, {"modify", false}, {"type", "internal_sd"},
                                                        {"group", 0}, {"smart", "health"}, {"using", "normal"}}}}}}}));
    ASSERT_EQ(NET_OK, NET_GetDiskList(dwHandle, ptList.get()));
    // The buffer still holds the five disks of the first read, so a count of 1 shows that the new
    // answer replaced them and was not added to them.
    ASSERT_EQ(1, ptList->nDiskNum);
    EXPECT_EQ(9, ptList->atDisk[0].byDiskId);
    EXPECT_EQ(static_cast<u32>(NET_DISK_STATUS_UNINIT), ptList->atDisk[0].eDiskStatus);
    EXPECT_EQ(static_cast<u32>(NET_DISK_INTERNAL_SD), ptList->atDisk[0].eDiskType);
}

TEST_F(DiskRecorder, CapabilityFromTheRecordersState)
{
    const u32 dwHandle = Login();
    auto ptCap = DiskMarked<TNetDiskMgrCap>();
    ASSERT_EQ(NET_OK, NET_GetDiskMgrCap(dwHandle, ptCap.get()));
    EXPECT_EQ("", Request(Only(kDiskCapPath)));
    // The masks are compared as whole values, so a bit too many fails just as a missing one does.
    EXPECT_EQ(static_cast<u32>(NET_NETDISK_IPSAN | NET_NETDISK_NAS), ptCap->dwNetDiskTypeMask);
    EXPECT_EQ(1u, ptCap->bRaidSup);
    // "RAID10" also holds "RAID1"
    EXPECT_EQ(static_cast<u32>(NET_RAID_0 | NET_RAID_1 | NET_RAID_5 | NET_RAID_10), ptCap->dwRaidTypeMask);
    EXPECT_EQ(static_cast<u32>(NET_DISK_INTERNAL | NET_DISK_ESATA | NET_DISK_USB), ptCap->dwSmartCheckMask);
    EXPECT_EQ(static_cast<u32>(NET_DISK_INTERNAL | NET_DISK_ESATA), ptCap->dwBadSectCheckMask);
    EXPECT_EQ(1u, ptCap->bDiskCustSup);
    // With the 0x5A fill, this 0 has to be written by the call.
    EXPECT_EQ(0u, ptCap->bSmartStorage);
    EXPECT_EQ(1u, ptCap->bUsbDiskInit);
}

TEST_F(DiskRecorder, UsageOfAllOrChosenDisks)
{
    const u32 dwHandle = Login();
    auto ptList = DiskMarked<TNetDiskPartUsingList>();
    TNetDiskIdCond tAll = DiskIds({});
    tAll.bAll = 1;
    // 99 is above NET_MAX_DISK_NUM, which without bAll is refused as an invalid parameter, so the
    // count check must not apply when the flag is set.
    tAll.nDiskNum = 99;  // ignored with bAll
    ASSERT_EQ(NET_OK, NET_GetDiskPartUsingInfo(dwHandle, tAll, ptList.get()));
    const nlohmann::json tReq = Only(kDiskUsagePath);
    EXPECT_EQ("all\n", DiskIdsSent(tReq));
    EXPECT_TRUE(WellFormed(Request(tReq)));

    const nlohmann::json tDisks = s_pRec->GetState()["disk"]["disks"];
    // Disks without partitions are counted too; they come back with nPartNum 0.
    ASSERT_EQ(static_cast<s32>(tDisks.size()), ptList->nDiskNum);
    for (size_t i = 0; i < tDisks.size(); i++) {
        SCOPED_TRACE(i);
        const TNetDiskPartUsing &tGot = ptList->atDisk[i];
        EXPECT_EQ(tDisks[i]["id"].get<int>(), tGot.byDiskId);
        const nlohmann::json tParts = tDisks[i].value("parts", nlohmann::json::array());
        ASSERT_EQ(static_cast<s32>(tParts.size()), tGot.nPartNum);
        for (size_t k = 0; k < tParts.size(); k++) {
            EXPECT_EQ(tParts[k]["id"].get<int>(), tGot.atPart[k].byPartId);
            // Only "rec" expects the recording code; whatever other word the model holds is taken
            // as the image code.
            EXPECT_EQ(tParts[k]["use"] == "rec" ? NET_PART_USING_REC : NET_PART_USING_IMG,
                      static_cast<int>(tGot.atPart[k].ePartUsingType));
        }
    }

    // With the log cleared, the request looked up next can only come from the call that follows.
    // The same holds for each later ClearLog in this test.
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_GetDiskPartUsingInfo(dwHandle, DiskIds({1, 2, 5}), ptList.get()));
    EXPECT_EQ("1,2,5\n", DiskIdsSent(Only(kDiskUsagePath)));
    ASSERT_EQ(3, ptList->nDiskNum);
    EXPECT_EQ(5, ptList->atDisk[2].byDiskId);
    // Disk 5 has no partitions, yet it keeps its entry in the answer.
    EXPECT_EQ(0, ptList->atDisk[2].nPartNum);

    // no identifiers: an empty list goes, and none comes back
    for (s32 nNum : {0, -1}) {
        ASSERT_TRUE(s_pRec->ClearLog());
        // Slot 0 keeps the identifier 7 while the count says 0 or -1, so code that ignored the
        // count would send "7". A negative count is handled like 0 and not refused.
        TNetDiskIdCond tNone = DiskIds({7});
        tNone.nDiskNum = nNum;
        ASSERT_EQ(NET_OK, NET_GetDiskPartUsingInfo(dwHandle, tNone, ptList.get())) << nNum;
        const nlohmann::json tNoneReq = Only(kDiskUsagePath);
        EXPECT_EQ("\n", DiskIdsSent(tNoneReq));
        // The empty text above would look the same without the element, so the count proves that
        // one empty DiskIDs was sent.
        EXPECT_EQ("1\n", RunWithInput("xmllint --xpath 'count(//GetDiskIdCapReq/DiskIDs)' - 2>/dev/null",
                                      Body(tNoneReq)));
        EXPECT_EQ(0, ptList->nDiskNum);
    }

    // all fifty identifiers fit, the 256-valued ones as unsigned numbers
    TNetDiskIdCond tFifty = DiskIds({});
    tFifty.nDiskNum = NET_MAX_DISK_NUM;
    std::string strWant;
    for (s32 i = 0; i < NET_MAX_DISK_NUM; i++) {
        // The values run from 206 to 255, all above 127: read as signed bytes they would print as
        // -50 to -1. Fifty numbers of three digits with 49 commas make 199 characters, which the
        // request must hold uncut.
        tFifty.abyDiskId[i] = static_cast<u8>(206 + i);
        strWant += (i > 0 ? "," : "") + std::to_string(206 + i);
    }
    ASSERT_TRUE(s_pRec->ClearLog());
    // The recorder knows no such disks and refuses them, but the request was still sent and
    // logged, and its text is what matters here.
    EXPECT_EQ(ERR_NET_DM_DISK_ID_INVALID, NET_GetDiskPartUsingInfo(dwHandle, tFifty, ptList.get()));
    EXPECT_EQ(strWant + "\n", DiskIdsSent(Only(kDiskUsagePath)));
}

TEST_F(DiskRecorder, ArgumentAndSessionChecksSendNothing)
{
    const u32 dwHandle = Login();
    TNetDiskMgrCap tCap;
    TNetDiskPartUsingList tUsing;
    auto ptList = DiskMarked<TNetDiskList>();
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetDiskMgrCap(dwHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetDiskList(dwHandle, nullptr));
    // The condition is valid, so the null output alone causes the refusal.
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetDiskPartUsingInfo(dwHandle, DiskIds({1}), nullptr));
    TNetDiskIdCond tTooMany = DiskIds({1});
    // Only the count is raised. One identifier is filled in, so the check has to act on nDiskNum
    // before the array is read.
    tTooMany.nDiskNum = NET_MAX_DISK_NUM + 1;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetDiskPartUsingInfo(dwHandle, tTooMany, &tUsing));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_GetDiskMgrCap(dwHandle + 1000, &tCap));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_GetDiskList(dwHandle + 1000, ptList.get()));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_GetDiskPartUsingInfo(dwHandle + 1000, DiskIds({1}), &tUsing));
    // The log is not cleared after Login, so the test looks for disk paths and does not expect an
    // empty log.
    for (const nlohmann::json &tReq : s_pRec->Requests()) {
        EXPECT_THAT(tReq.value("path", ""), Not(HasSubstr("/nvrcgi/disk/")));
    }
}

TEST_F(DiskRecorder, DiskManagerCodesReachTheCallerUnchanged)
{
    const u32 dwHandle = Login();
    TNetDiskMgrCap tCap;
    TNetDiskPartUsingList tUsing;
    auto ptList = DiskMarked<TNetDiskList>();
    // This refusal comes from the recorder's own model, without Misbehave: one unknown identifier,
    // 9, fails the whole request although disk 1 exists.
    EXPECT_EQ(ERR_NET_DM_DISK_ID_INVALID, NET_GetDiskPartUsingInfo(dwHandle, DiskIds({1, 9}), &tUsing));
    const struct {
        const char *pszPath;
        int nCode;
        // The calls capture the handle and the output structs by reference, so those must outlive
        // the table. Each one runs twice.
        std::function<int()> fnCall;
    } atCase[] = {
        {kDiskCapPath, ERR_NET_DM, [&] { return NET_GetDiskMgrCap(dwHandle, &tCap); }},
        {kDiskListPath, ERR_NET_DM_DISK_EXPCPTION_FORBID_OPERATION, [&] { return NET_GetDiskList(dwHandle, ptList.get()); }},
        {kDiskUsagePath, ERR_NVR_DM_DISK_SEARCH_TASK_FULL,
         [&] { return NET_GetDiskPartUsingInfo(dwHandle, DiskIds({1}), &tUsing); }},
    };
    for (const auto &tCase : atCase) {
        SCOPED_TRACE(tCase.pszPath);
        ASSERT_GT(s_pRec->Misbehave(tCase.pszPath, "statuscode", {{"code", tCase.nCode}, {"times", 1}}), 0);
        EXPECT_EQ(tCase.nCode, tCase.fnCall());
        // The fault was set for one answer only, so the second call must succeed, showing that a
        // refusal leaves the session usable.
        EXPECT_EQ(NET_OK, tCase.fnCall());
    }
}

TEST_F(DiskRecorder, ListCallLogsBeginAndEndOnlyAroundAnExchangeItReports)
{
    const u32 dwHandle = Login();
    auto ptList = DiskMarked<TNetDiskList>();
    // The newline closes the number: without it, handle 1 would also match a line for handle 12.
    const std::string strBegin = "[NET_GetDiskList] begin, dwHandle=" + std::to_string(dwHandle) + "\n";
    {
        // Each block opens a log of its own. In a shared one, the later checks that no end line
        // exists would meet the end lines of earlier blocks.
        CModule32File cLog;
        // The begin line is written even for a null output, but the call returns before any
        // request and so leaves no end line.
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetDiskList(dwHandle, nullptr));
        EXPECT_THAT(cLog.Text(), HasSubstr(strBegin));
        EXPECT_THAT(cLog.Text(), Not(HasSubstr("[NET_GetDiskList] end")));
        EXPECT_TRUE(s_pRec->Requests(kDiskListPath).empty());
    }
    {
        CModule32File cLog;
        EXPECT_EQ(NET_OK, NET_GetDiskList(dwHandle, ptList.get()));
        EXPECT_THAT(cLog.Text(), HasSubstr(strBegin));
        EXPECT_THAT(cLog.Text(), HasSubstr("[NET_GetDiskList] end, nRet=0\n"));
    }
    {
        // a refusal and a broken connection are exchanges that ran
        CModule32File cLog;
        ASSERT_GT(s_pRec->Misbehave(kDiskListPath, "statuscode", {{"code", ERR_NET_DM}, {"times", 1}}), 0);
        EXPECT_EQ(ERR_NET_DM, NET_GetDiskList(dwHandle, ptList.get()));
        // 1800 is the decimal value of ERR_NET_DM, as the log prints it.
        EXPECT_THAT(cLog.Text(), HasSubstr("[NET_GetDiskList] end, nRet=1800\n"));
        ASSERT_GT(s_pRec->Misbehave(kDiskListPath, "reset", {{"times", 1}}), 0);
        const int nRet = NET_GetDiskList(dwHandle, ptList.get());
        // Which transport error a reset gives is not fixed, so any code in this range will do. The
        // log line must then carry the very code that was returned.
        EXPECT_GE(nRet, ERR_NET_SOCKET_OPT_FAILED);
        EXPECT_LE(nRet, ERR_NET_CREATE_SSL_FAILED);
        EXPECT_THAT(cLog.Text(), HasSubstr("[NET_GetDiskList] end, nRet=" + std::to_string(nRet) + "\n"));
    }
    {
        CModule32File cLog;
        // The one announced disk has an Id and nothing else, so parsing fails. The exchange itself
        // ran, yet a parse failure leaves no end line, unlike the refusal and the reset above.
        Answer(kDiskListPath, "<GetDisksResp><DiskList num=\"1\"><Disk><Id>1</Id></Disk></DiskList></GetDisksResp>");
        EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetDiskList(dwHandle, ptList.get()));
        EXPECT_THAT(cLog.Text(), HasSubstr(strBegin));
        EXPECT_THAT(cLog.Text(), Not(HasSubstr("[NET_GetDiskList] end")));
    }
    {
        // the other disk calls log nothing of their own
        CModule32File cLog;
        TNetDiskMgrCap tCap;
        TNetDiskPartUsingList tUsing;
        EXPECT_EQ(NET_OK, NET_GetDiskMgrCap(dwHandle, &tCap));
        EXPECT_EQ(NET_OK, NET_GetDiskPartUsingInfo(dwHandle, DiskIds({1}), &tUsing));
        EXPECT_THAT(cLog.Text(), Not(HasSubstr("[NET_GetDiskMgrCap]")));
        EXPECT_THAT(cLog.Text(), Not(HasSubstr("[NET_GetDiskPartUsingInfo]")));
    }
}

TEST_F(DiskRecorder, CameraSessionsSendTheRecorderRequestToo)
{
    // The kind is changed before Login so that the session is opened with a camera.
    ASSERT_TRUE(s_pRec->SetState({{"device", {{"kind", "ipc"}}}}));
    const u32 dwCamera = Login();
    ASSERT_TRUE(s_pRec->ClearLog());
    auto ptList = DiskMarked<TNetDiskList>();
    // a camera has no disk manager: its not-found page is no disk list
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetDiskList(dwCamera, ptList.get()));
    const nlohmann::json tReq = Only(kDiskListPath);
    // The 404 is seen only in the recorder's log; the caller gets a parse error, not the HTTP
    // status. A log entry without a status reads as 0 and fails here.
    EXPECT_EQ(404, tReq["answer"].value("status", 0)) << tReq.dump();
}

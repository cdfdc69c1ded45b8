// The recorder's maintenance through NET_ against the demo recorder: external
// disks, SMART test and geometry from its state, a whole bad-sector check run
// (create, pause, continue, poll to the end, page, stop), configuration files
// exported and imported back, an upgrade followed to its last state word,
// factory resets, the recovery kind and the maintenance schedule; requests
// checked against hand-written expectations and xmllint, tables of malformed
// answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "module32log.h"
#include "netsdk.h"
#include "netsdkmaint.h"
#include "netsdktoolrun.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;

namespace {

// Ends in a line feed. Each table below puts it in front of a hand-written answer, so only the
// elements under test vary from row to row.
const char kMaintXml[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
const char kExDisksPath[] = "/nvrcgi/disk/GetExDisks";
const char kSmartPath[] = "/nvrcgi/disk/SmartTest";
const char kGeoPath[] = "/nvrcgi/disk/GetDiskGeoInfo";
const char kTaskInfoPath[] = "/nvrcgi/disk/BadSectorTest/GetTask";
const char kCreatePathBs[] = "/nvrcgi/disk/BadSectorTest/Create";
const char kCtrlPath[] = "/nvrcgi/disk/BadSectorTest/TaskCtrl";
const char kStopPath[] = "/nvrcgi/disk/BadSectorTest/Stop";
const char kBsResultPath[] = "/nvrcgi/disk/BadSectorTest/Result";
const char kExportCfgPath[] = "/nvrcgi/system/ConfigExport";
const char kImportCfgPath[] = "/nvrcgi/system/ConfigImport";
const char kPreparePath[] = "/nvrcgi/system/Upgrade/Prepare";
const char kUpStatePath[] = "/nvrcgi/system/Upgrade/State";
const char kFactoryPath[] = "/nvrcgi/system/FactoryDef";
const char kRecoveryPath[] = "/nvrcgi/system/GetRecoveryInfo";
const char kGetSchedPath[] = "/nvrcgi/system/GetAutoMaintainCfg";
const char kSetSchedPath[] = "/nvrcgi/system/SetAutoMaintainCfg";

// The request element without the printer's line breaks and indentation.
std::string MaintFlat(const std::string &str)
{
    std::string strOut;
    for (char c : str) {
        // Only line feeds and tabs go. Spaces stay, so the spaces inside an expected element or
        // text must match what was sent exactly.
        if (c != '\n' && c != '\t') {
            strOut += c;
        }
    }
    return strOut;
}

// Every byte starts as 0x5A, so a 32-bit field the call never wrote reads 1515870810 rather than
// 0. That is what makes the later checks for 0 meaningful: they pass only if the library cleared
// or filled the field. T must be a plain record, since it is overwritten bytewise. The pointer
// also frees the record when an ASSERT leaves the test early.
template <class T>
std::unique_ptr<T> MaintMarked()
{
    std::unique_ptr<T> p(new T);
    memset(p.get(), 0x5A, sizeof(T));
    return p;
}

// A count of 0 or less gives an empty string.
std::string Repeat(const std::string &str, int n)
{
    std::string strOut;
    for (int i = 0; i < n; i++) {
        strOut += str;
    }
    return strOut;
}

// The record starts zeroed, so the bytes after each copied text are 0.
TNetUpgradePrepare Package()
{
    TNetUpgradePrepare t;
    memset(&t, 0, sizeof(t));
    for (size_t i = 0; i < sizeof(t.abyCheckInfo); i++) {
        // Gives 3, 10, 17 and so on, kept to a byte: index 36 gives 255 and index 37 wraps from
        // 262 to 6. As 7 is odd, no value repeats within 256 bytes, so a shifted or reordered copy
        // encodes differently.
        t.abyCheckInfo[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    strcpy(t.achPartition, "sdb1");
    strcpy(t.achMount, "/mnt/usb0");
    strcpy(t.achFilePath, "/mnt/usb0/update/nvr_v5.pkg");
    strcpy(t.achFSType, "vfat");
    return t;
}

// Requests are checked through Sent, and what the recorder made of them through MaintState. Tests
// that use a path several times clear the log first, so that Sent looks at the request they mean.
class MaintRecorder : public CSdkCallSuite {
protected:
    // The request the last call sent to a path, flattened, after checking it is well-formed.
    static std::string Sent(const char *pszPath)
    {
        const nlohmann::json tReq = Only(pszPath);
        // An ill-formed body is reported together with its text, but the test goes on to the
        // comparison, so both failures show up in one run.
        EXPECT_TRUE(WellFormed(Body(tReq))) << Body(tReq);
        return MaintFlat(Request(tReq));
    }
    // Returns a copy taken at the time of the call. A test has to ask again after a further
    // request to see its effect.
    static nlohmann::json MaintState() { return s_pRec->GetState()["maint"]; }
};

// ---- disks -----------------------------------------------------------------------------------------

TEST_F(MaintRecorder, ExternalDisksFromTheRecorder)
{
    const u32 dwHandle = Login();
    // Has to exist before the call under test, because both the begin and the end line of that
    // call are looked for in it.
    CModule32File cLog;
    auto ptList = MaintMarked<TNetExDiskList>();
    ASSERT_EQ(NET_OK, NET_GetExDiskList(dwHandle, ptList.get()));
    // The list request carries no element at all, so the flattened text is empty.
    EXPECT_EQ("", Sent(kExDisksPath));
    ASSERT_EQ(2, ptList->nDiskNum);
    EXPECT_EQ(1907729, ptList->atDisk[0].nCapacity);
    EXPECT_EQ(NET_EXDISK_INTERNAL, ptList->atDisk[0].eType);
    EXPECT_STREQ("sda1", ptList->atDisk[0].achPartition);
    EXPECT_STREQ("/mnt/disk1", ptList->atDisk[0].achMount);
    EXPECT_EQ(524288, ptList->atDisk[0].nFree);
    EXPECT_STREQ("ext4", ptList->atDisk[0].achFSType);
    EXPECT_EQ(NET_EXDISK_USB, ptList->atDisk[1].eType);
    EXPECT_STREQ("vfat", ptList->atDisk[1].achFSType);
    EXPECT_EQ(0, ptList->atDisk[2].nCapacity);  // cleared before it was filled

    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetExDiskList(dwHandle, nullptr));
    const std::string strLog = cLog.Text();
    EXPECT_THAT(strLog, HasSubstr("[NET_GetExDiskList] begin, dwHandle=" + std::to_string(dwHandle)));
    EXPECT_THAT(strLog, HasSubstr("[NET_GetExDiskList] end, nRet=0"));
}

TEST_F(MaintRecorder, ExternalDiskAnswers)
{
    const u32 dwHandle = Login();
    // Disk builds one entry and Resp wraps a list in the answer's root element, so a row can leave
    // out the list, its count or single fields independently.
    const auto Disk = [](const std::string &strInner) { return "<ExDisk>" + strInner + "</ExDisk>"; };
    const auto Resp = [](const std::string &strList) {
        return std::string(kMaintXml) + "<GetExDisksResp>" + strList + "</GetExDisksResp>";
    };
    const std::string strOne = Disk("<Capacity>100</Capacity><Type>NAS</Type><Free>-5</Free>");
    const std::string strLong(100, 'm');
    // nNum is the count expected in the record, also when the call fails. An empty fnCheck means
    // the entries are not looked at.
    struct TCase {
        const char *pszWhat;
        std::string strBody;
        int nRet;
        int32_t nNum;
        std::function<void(const TNetExDiskList &)> fnCheck;
    };
    // The count comes from the num attribute, not from the entries. It is cut to the record's 16
    // slots, so 20 becomes 16. Three announced with one sent still succeeds with 3, the other
    // slots staying zero, and a missing attribute counts as 0 although the entry is read into slot
    // 0. Only a missing list element fails.
    const std::vector<TCase> vecCases = {
        {"twenty announced and sent", Resp("<ExDiskList num=\"20\">" + Repeat(strOne, 20) + "</ExDiskList>"), NET_OK,
         16, [](const TNetExDiskList &t) { EXPECT_EQ(100, t.atDisk[15].nCapacity); }},
        {"three announced, one sent", Resp("<ExDiskList num=\"3\">" + strOne + "</ExDiskList>"), NET_OK, 3,
         [](const TNetExDiskList &t) {
             EXPECT_EQ(NET_EXDISK_NAS, t.atDisk[0].eType);
             EXPECT_EQ(0, t.atDisk[0].nFree);  // a negative free space reads as none
             EXPECT_EQ(0, t.atDisk[1].nCapacity);
         }},
        {"no entries", Resp("<ExDiskList num=\"2\"/>"), NET_OK, 2, nullptr},
        {"no count", Resp("<ExDiskList>" + strOne + "</ExDiskList>"), NET_OK, 0,
         [](const TNetExDiskList &t) { EXPECT_EQ(100, t.atDisk[0].nCapacity); }},
        {"unknown type and over-long texts",
         Resp("<ExDiskList num=\"1\">" + Disk("<Type>usb</Type><Mount>" + strLong + "</Mount><FSType>" + strLong +
                                              "</FSType>") +
              "</ExDiskList>"),
         NET_OK, 1,
         [&](const TNetExDiskList &t) {
             // An unknown type word is no error: the type reads 0 and the rest of the entry is
             // still taken.
             EXPECT_EQ(0u, t.atDisk[0].eType);
             // Of the 100 characters sent, 63 are kept for the mount and 15 for the file system,
             // each followed by a terminator. Without one, this comparison would run on into the
             // next field.
             EXPECT_EQ(strLong.substr(0, 63), t.atDisk[0].achMount);
             EXPECT_EQ(strLong.substr(0, 15), t.atDisk[0].achFSType);
         }},
        {"no list", Resp(""), ERR_NET_PARSE_FAILED, 0, nullptr},
    };
    for (const TCase &c : vecCases) {
        SCOPED_TRACE(c.pszWhat);
        // The two-argument form serves calls that send no body. Calls that send one also name the
        // root element of their request, as the SMART table does.
        Answer(kExDisksPath, c.strBody);
        auto ptList = MaintMarked<TNetExDiskList>();
        ASSERT_EQ(c.nRet, NET_GetExDiskList(dwHandle, ptList.get()));
        // Checked for the failing row too. There 0 can only come from clearing the record before
        // the answer is parsed, as it was filled with 0x5A.
        EXPECT_EQ(c.nNum, ptList->nDiskNum);
        if (c.fnCheck) {
            c.fnCheck(*ptList);
        }
    }
}

TEST_F(MaintRecorder, SmartTestAndGeometryOfADisk)
{
    const u32 dwHandle = Login();
    auto ptSmart = MaintMarked<TNetDiskSmartInfo>();
    ASSERT_EQ(NET_OK, NET_DiskSmartTest(dwHandle, 1, ptSmart.get()));
    EXPECT_EQ("<SmartTestReq><NvrDiskID>1</NvrDiskID></SmartTestReq>", Sent(kSmartPath));
    EXPECT_STREQ("SCN-HD2000 demo disk", ptSmart->achModel);
    EXPECT_STREQ("DEMO0001", ptSmart->achSerialNo);
    EXPECT_EQ(38, ptSmart->nTemperature);
    EXPECT_EQ(8760, ptSmart->nUseTime);
    EXPECT_EQ(NET_SMART_WARNING, ptSmart->eResult);
    // Stops the test here if the count is wrong, because the checks below index the array up to
    // slot 10, one past the last attribute.
    ASSERT_EQ(10, ptSmart->nAttrNum);
    EXPECT_EQ(5, ptSmart->atAttr[3].nId);
    EXPECT_STREQ("Reallocated_Sector_Ct", ptSmart->atAttr[3].achName);
    EXPECT_EQ(NET_SMART_ATTR_NOT_OK, ptSmart->atAttr[3].eStatus);
    EXPECT_EQ(NET_SMART_ATTR_OK, ptSmart->atAttr[9].eStatus);
    EXPECT_STREQ("1379", ptSmart->atAttr[9].achRawValue);
    // The first slot behind the ten attributes must be zero, which shows that the unused part of
    // the array was cleared.
    EXPECT_EQ(0, ptSmart->atAttr[10].nId);

    auto ptGeo = MaintMarked<TNetDiskGeoInfo>();
    ASSERT_EQ(NET_OK, NET_GetDiskGeometryInfo(dwHandle, 1, ptGeo.get()));
    EXPECT_EQ("<GetDiskGeoInfoReq><NvrDiskID>1</NvrDiskID></GetDiskGeoInfoReq>", Sent(kGeoPath));
    // The geometry agrees with the sector total below: 243201 * 255 * 63 is 3907024065, which is
    // 5103 sectors short of 3907029168 and so less than one further cylinder of 16065.
    EXPECT_EQ(243201, ptGeo->nCylinderNum);
    EXPECT_EQ(255, ptGeo->nHeadNum);
    EXPECT_EQ(63, ptGeo->nSectorNum);
    EXPECT_EQ(512, ptGeo->nSectorSize);
    EXPECT_EQ(3907029168ull, ptGeo->qwLbaTotalSize);  // beyond 32 bits
    EXPECT_EQ(2048ull, ptGeo->qwGeoStart);

    // a disk the recorder does not have: its code as it is
    EXPECT_EQ(ERR_NET_DM_DISK_ID_INVALID, NET_DiskSmartTest(dwHandle, 9, ptSmart.get()));
    EXPECT_EQ(ERR_NET_DM_DISK_ID_INVALID, NET_GetDiskGeometryInfo(dwHandle, 9, ptGeo.get()));
    // Disk 9 passes the library's own argument check, which refuses ids of 0 and below, so the
    // code comes from the recorder. The odd start value shows that a failed create does not write
    // the task id.
    int32_t nTask = -7;
    EXPECT_EQ(ERR_NET_DM_DISK_ID_INVALID, NET_CreateBadSectorCheckTask(dwHandle, 9, NET_BADSECTOR_COMPLETE, &nTask));
    EXPECT_EQ(-7, nTask);
}

TEST_F(MaintRecorder, ArgumentsRefusedBeforeAnyRequest)
{
    const u32 dwHandle = Login();
    // These records are left unset on purpose of the test: the calls that get them are refused, so
    // only their addresses matter and nothing reads them here.
    TNetDiskSmartInfo tSmart;
    TNetDiskGeoInfo tGeo;
    TNetBadSectorTaskInfo tInfo;
    TNetBadSectorResult tResult;
    TNetExDiskList tList;
    TNetAutoMaintainCfg tCfg;
    int32_t nTask = 0;
    u32 eKind = 0;
    // The lambdas capture the handle and the records by reference and run in the loop below, while
    // those are still in scope. Disk ids must be above 0, whereas for tasks only negative ids are
    // refused; task 0 goes out in a later test.
    const struct {
        const char *pszWhat;
        std::function<int()> fnCall;
    } atCalls[] = {
        {"smart, disk 0", [&] { return NET_DiskSmartTest(dwHandle, 0, &tSmart); }},
        {"smart, disk -1", [&] { return NET_DiskSmartTest(dwHandle, -1, &tSmart); }},
        {"smart, no record", [&] { return NET_DiskSmartTest(dwHandle, 1, nullptr); }},
        {"geometry, disk 0", [&] { return NET_GetDiskGeometryInfo(dwHandle, 0, &tGeo); }},
        {"geometry, disk -1", [&] { return NET_GetDiskGeometryInfo(dwHandle, -1, &tGeo); }},
        {"geometry, no record", [&] { return NET_GetDiskGeometryInfo(dwHandle, 1, nullptr); }},
        {"create, disk 0", [&] { return NET_CreateBadSectorCheckTask(dwHandle, 0, 1, &nTask); }},
        {"create, disk -1", [&] { return NET_CreateBadSectorCheckTask(dwHandle, -1, 1, &nTask); }},
        {"create, no id", [&] { return NET_CreateBadSectorCheckTask(dwHandle, 1, 1, nullptr); }},
        {"control, task -1", [&] { return NET_BadSectorCheckTaskCtrl(dwHandle, -1, 1); }},
        {"stop, task -1", [&] { return NET_StopBadSectorCheckTask(dwHandle, -1); }},
        {"task info", [&] { return NET_GetBadSectorCheckTaskInfo(dwHandle, nullptr); }},
        {"result", [&] { return NET_GetBadSectorCheckResult(dwHandle, 1, 0, nullptr); }},
        {"disk list", [&] { return NET_GetExDiskList(dwHandle, nullptr); }},
        {"upgrade state", [&] { return NET_QueryUpgradeState(dwHandle, nullptr); }},
        {"recovery", [&] { return NET_GetRecoverFactoryInfo(dwHandle, nullptr); }},
        {"schedule", [&] { return NET_GetAutoServiceCfg(dwHandle, nullptr); }},
    };
    for (const auto &c : atCalls) {
        EXPECT_EQ(ERR_NET_INVALID_PARAM, c.fnCall()) << c.pszWhat;
    }
    // Has to stand before the result call at the end of this test, which does send a request. An
    // empty log proves that the refusals above came from the library alone.
    EXPECT_TRUE(s_pRec->Requests().empty());
    // The handle lies 1000 past the one just issued and the output pointers are valid, so the
    // handle is the only thing left to refuse, and it has a code of its own.
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_GetExDiskList(dwHandle + 1000, &tList));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_GetAutoServiceCfg(dwHandle + 1000, &tCfg));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_GetRecoverFactoryInfo(dwHandle + 1000, &eKind));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_GetBadSectorCheckTaskInfo(dwHandle + 1000, &tInfo));

    // the result call checks no task id: the recorder refuses the one it does not know
    EXPECT_EQ(ERR_NET_UNKNOW, NET_GetBadSectorCheckResult(dwHandle, -1, 0, &tResult));
    // The caller passes no page size. The library always asks for 50 here, which is also the most
    // results it keeps from one answer.
    EXPECT_EQ("<BadSectTestResultReq><TaskId>-1</TaskId><StartPos>0</StartPos><NeedNum>50</NeedNum>"
              "</BadSectTestResultReq>",
              Sent(kBsResultPath));
}

TEST_F(MaintRecorder, SmartAnswers)
{
    const u32 dwHandle = Login();
    // SmartAtrr, AtrrName and SmartAtrrList are the spellings used on the wire. They must stay as
    // they are, or the attributes would not be found.
    const std::string strAttr = "<SmartAtrr><ID>9</ID><AtrrName>Power_On_Hours</AtrrName><Status>OK</Status></SmartAtrr>";
    // Model and temperature come in front of the verdict in every answer. That lets the loop check
    // both for the failing rows as well: what was read before the failure stays in the record.
    const auto Resp = [](const std::string &strResult, const std::string &strList) {
        return std::string(kMaintXml) + "<SmartTestResp><Model>M</Model><Temperature>-3</Temperature>" + strResult +
               strList + "</SmartTestResp>";
    };
    // strNum is the whole attribute with its leading space, so an empty string produces a list
    // without a count.
    const auto List = [](const std::string &strNum, const std::string &strAttrs) {
        return "<SmartAtrrList" + strNum + ">" + strAttrs + "</SmartAtrrList>";
    };
    const std::string strPassed = "<Result>passed</Result>";
    struct TCase {
        const char *pszWhat;
        std::string strBody;
        int nRet;
        int32_t nNum;
        u32 eResult;
    };
    // Stricter than the disk list: with fewer attributes than announced, or one without Status,
    // the call fails. The announced count is stored before the attributes are read, so a failed
    // call can leave 3 with only two sent. A caller must look at the return code before using
    // nAttrNum. Forty is cut to 32, and a missing verdict fails before the count is reached,
    // leaving 0.
    const std::vector<TCase> vecCases = {
        {"forty attributes", Resp(strPassed, List(" num=\"40\"", Repeat(strAttr, 40))), NET_OK, 32, NET_SMART_PASSED},
        {"unknown verdict", Resp("<Result>failed</Result>", List(" num=\"1\"", strAttr)), NET_OK, 1, 0},
        {"no attributes announced", Resp(strPassed, List(" num=\"0\"", "")), NET_OK, 0, NET_SMART_PASSED},
        {"no count", Resp(strPassed, List("", strAttr)), NET_OK, 0, NET_SMART_PASSED},
        {"an attribute without Status",
         Resp(strPassed, List(" num=\"2\"", strAttr + "<SmartAtrr><ID>1</ID></SmartAtrr>")), ERR_NET_PARSE_FAILED, 2,
         NET_SMART_PASSED},
        {"fewer attributes than announced", Resp(strPassed, List(" num=\"3\"", Repeat(strAttr, 2))),
         ERR_NET_PARSE_FAILED, 3, NET_SMART_PASSED},
        {"announced, none sent", Resp(strPassed, List(" num=\"1\"", "")), ERR_NET_PARSE_FAILED, 1, NET_SMART_PASSED},
        {"no list", Resp(strPassed, ""), ERR_NET_PARSE_FAILED, 0, NET_SMART_PASSED},
        {"no verdict", Resp("", List(" num=\"1\"", strAttr)), ERR_NET_PARSE_FAILED, 0, 0},
    };
    for (const TCase &c : vecCases) {
        SCOPED_TRACE(c.pszWhat);
        Answer(kSmartPath, c.strBody, "SmartTestReq");
        auto ptInfo = MaintMarked<TNetDiskSmartInfo>();
        ASSERT_EQ(c.nRet, NET_DiskSmartTest(dwHandle, 1, ptInfo.get()));
        EXPECT_EQ(c.nNum, ptInfo->nAttrNum);
        EXPECT_EQ(c.eResult, ptInfo->eResult);
        EXPECT_STREQ("M", ptInfo->achModel);
        EXPECT_EQ(-3, ptInfo->nTemperature);
        // Looks at the last counted slot, for example index 31 in the row with forty attributes,
        // to show that the array is filled right up to the limit.
        if (c.nRet == NET_OK && c.nNum > 0) {
            EXPECT_EQ(9, ptInfo->atAttr[c.nNum - 1].nId);
            EXPECT_EQ(NET_SMART_ATTR_OK, ptInfo->atAttr[c.nNum - 1].eStatus);
        }
    }
    // the geometry's 64-bit sizes at their limits, its other elements optional
    Answer(kGeoPath, std::string(kMaintXml) + "<GetDiskGeoInfoResp><LBATotalSize>18446744073709551615</LBATotalSize>"
                                              "<GeoStart>9223372036854775808</GeoStart></GetDiskGeoInfoResp>",
           "GetDiskGeoInfoReq");
    auto ptGeo = MaintMarked<TNetDiskGeoInfo>();
    ASSERT_EQ(NET_OK, NET_GetDiskGeometryInfo(dwHandle, 1, ptGeo.get()));
    // 18446744073709551615 is 2^64 - 1 and the start value is 2^63. Neither fits a signed 64-bit
    // number, so the values must be parsed as unsigned.
    EXPECT_EQ(UINT64_MAX, ptGeo->qwLbaTotalSize);
    EXPECT_EQ(1ull << 63, ptGeo->qwGeoStart);
    // The answer has no cylinder element. The field must read 0, not the 0x5A fill.
    EXPECT_EQ(0, ptGeo->nCylinderNum);
    // With another root element the call fails, even though every element inside the right root
    // may be missing.
    Answer(kGeoPath, std::string(kMaintXml) + "<GeoInfoResp/>", "GetDiskGeoInfoReq");
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetDiskGeometryInfo(dwHandle, 1, ptGeo.get()));
}

// ---- the bad-sector check --------------------------------------------------------------------------

TEST_F(MaintRecorder, BadSectorCheckRunsToTheEnd)
{
    const u32 dwHandle = Login();
    TNetBadSectorTaskInfo tInfo;
    ASSERT_EQ(NET_OK, NET_GetBadSectorCheckTaskInfo(dwHandle, &tInfo));
    EXPECT_EQ(NET_BADSECTOR_NO_RUN, tInfo.eState);

    int32_t nTask = -1;
    ASSERT_EQ(NET_OK, NET_CreateBadSectorCheckTask(dwHandle, 1, NET_BADSECTOR_COMPLETE, &nTask));
    ASSERT_GT(nTask, 0);
    EXPECT_EQ("<BadSectTestCreateReq><NvrDiskID>1</NvrDiskID><CheckType>complete</CheckType></BadSectTestCreateReq>",
              Sent(kCreatePathBs));
    int32_t nSecond = -1;
    // The recorder runs one check at a time, so a second create is refused while the first one
    // exists, and nSecond keeps its -1.
    EXPECT_EQ(ERR_NET_DM_DISK_BAD_SECTOR_CHECK_NO_TASKID,
              NET_CreateBadSectorCheckTask(dwHandle, 1, NET_BADSECTOR_KEY_AREA, &nSecond));
    EXPECT_EQ(-1, nSecond);

    // Filled again because the record still holds the first answer, and stale values could
    // otherwise pass for new ones.
    memset(&tInfo, 0x5A, sizeof(tInfo));
    ASSERT_EQ(NET_OK, NET_GetBadSectorCheckTaskInfo(dwHandle, &tInfo));
    EXPECT_EQ(nTask, tInfo.nTaskId);
    EXPECT_EQ(1, tInfo.nDiskId);
    EXPECT_EQ(NET_BADSECTOR_COMPLETE, tInfo.eCheckType);
    EXPECT_EQ(NET_BADSECTOR_RUNNING, tInfo.eState);

    auto ptResult = MaintMarked<TNetBadSectorResult>();
    ASSERT_EQ(NET_OK, NET_GetBadSectorCheckResult(dwHandle, nTask, 0, ptResult.get()));
    EXPECT_EQ(NET_BADSECTOR_RUNNING, ptResult->eState);
    // Kept as the reference for the pause: each result request on a running check moves the demo
    // recorder's position forward, so an unchanged position shows that the pause took effect.
    const uint64_t qwFirst = ptResult->qwCurCheckLba;
    EXPECT_GT(qwFirst, 0u);
    const int32_t nFirstFound = ptResult->nResultNum;

    // paused, the check stands still
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_BadSectorCheckTaskCtrl(dwHandle, nTask, NET_BADSECTOR_CMD_PAUSE));
    EXPECT_EQ("<BadSectTestTaskCtrlReq><TaskId>" + std::to_string(nTask) +
                  "</TaskId><CmdType>pause</CmdType></BadSectTestTaskCtrlReq>",
              Sent(kCtrlPath));
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(NET_OK, NET_GetBadSectorCheckResult(dwHandle, nTask, 0, ptResult.get()));
        EXPECT_EQ(NET_BADSECTOR_PAUSE, ptResult->eState);
        EXPECT_EQ(qwFirst, ptResult->qwCurCheckLba);
        EXPECT_EQ(nFirstFound, ptResult->nResultNum);
    }
    ASSERT_EQ(NET_OK, NET_BadSectorCheckTaskCtrl(dwHandle, nTask, NET_BADSECTOR_CMD_CONTINUE));

    // Starts from the position seen before the pause, so the first poll after the continue must
    // already be past it. A continue without effect fails at once.
    uint64_t qwLast = qwFirst;
    int nPolls = 0;
    do {
        ASSERT_EQ(NET_OK, NET_GetBadSectorCheckResult(dwHandle, nTask, 0, ptResult.get()));
        EXPECT_GT(ptResult->qwCurCheckLba, qwLast);
        qwLast = ptResult->qwCurCheckLba;
        // Bounds the loop at nine polls. The test comes before the loop condition, so a tenth poll
        // fails even if it reports the end.
        ASSERT_LT(++nPolls, 10);
    } while (ptResult->eState != NET_BADSECTOR_FINISH);
    // The finished check stands at the total sector count that the geometry call reports for the
    // same disk.
    EXPECT_EQ(3907029168ull, qwLast);

    // sixty bad sectors, paged by 50 from a start position
    ASSERT_EQ(50, ptResult->nResultNum);
    EXPECT_EQ(1000u, ptResult->atResult[0].qwLba);
    // The demo sectors lie at 1000 + 60000000 * i. Slot 49 is therefore 2940001000, and the second
    // page has to go on with i = 50 at 3000001000, with no sector repeated or skipped.
    EXPECT_EQ(1000u + 60000000ull * 49, ptResult->atResult[49].qwLba);
    EXPECT_STREQ("uncorrectable", ptResult->atResult[0].achErrInfo);
    EXPECT_EQ(62, ptResult->atResult[0].nCylinderId);
    EXPECT_EQ(8, ptResult->atResult[0].nSectorNum);
    // Many result requests have gone to this path by now, so the log is emptied to leave just the
    // one for the second page.
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_GetBadSectorCheckResult(dwHandle, nTask, 50, ptResult.get()));
    EXPECT_EQ("<BadSectTestResultReq><TaskId>" + std::to_string(nTask) +
                  "</TaskId><StartPos>50</StartPos><NeedNum>50</NeedNum></BadSectTestResultReq>",
              Sent(kBsResultPath));
    ASSERT_EQ(10, ptResult->nResultNum);
    EXPECT_EQ(1000u + 60000000ull * 50, ptResult->atResult[0].qwLba);
    EXPECT_STREQ("read timeout", ptResult->atResult[9].achErrInfo);
    // The record held the 50 results of the first page a moment ago. A zero behind the ten new
    // ones shows that it is cleared on each call and keeps nothing from an earlier page.
    EXPECT_EQ(0u, ptResult->atResult[10].qwLba);

    ASSERT_TRUE(s_pRec->ClearLog());
    // Stop is accepted for a check that has already finished. Afterwards the recorder reports no
    // task, a second stop with the same id is refused, and a new check can be created.
    ASSERT_EQ(NET_OK, NET_StopBadSectorCheckTask(dwHandle, nTask));
    EXPECT_EQ("<BadSectTestStopReq><TaskId>" + std::to_string(nTask) + "</TaskId></BadSectTestStopReq>",
              Sent(kStopPath));
    ASSERT_EQ(NET_OK, NET_GetBadSectorCheckTaskInfo(dwHandle, &tInfo));
    EXPECT_EQ(NET_BADSECTOR_NO_RUN, tInfo.eState);
    EXPECT_EQ(ERR_NET_UNKNOW, NET_StopBadSectorCheckTask(dwHandle, nTask));
    // a new check once the old one is gone
    ASSERT_EQ(NET_OK, NET_CreateBadSectorCheckTask(dwHandle, 1, NET_BADSECTOR_KEY_AREA, &nSecond));
    EXPECT_NE(nTask, nSecond);
}

TEST_F(MaintRecorder, WordsOutsideTheirTablesAreLeftOut)
{
    const u32 dwHandle = Login();
    int32_t nTask = 77;
    // the recorder refuses the incomplete requests; what went out is what counts
    EXPECT_EQ(ERR_NET_UNKNOW, NET_CreateBadSectorCheckTask(dwHandle, 1, 3, &nTask));
    EXPECT_EQ("<BadSectTestCreateReq><NvrDiskID>1</NvrDiskID></BadSectTestCreateReq>", Sent(kCreatePathBs));
    EXPECT_EQ(77, nTask);
    // Task 0 passes the library's check, which refuses only negative ids, and command 0 has no
    // word, so CmdType is missing from the request.
    EXPECT_EQ(ERR_NET_UNKNOW, NET_BadSectorCheckTaskCtrl(dwHandle, 0, 0));
    EXPECT_EQ("<BadSectTestTaskCtrlReq><TaskId>0</TaskId></BadSectTestTaskCtrlReq>", Sent(kCtrlPath));
}

TEST_F(MaintRecorder, BadSectorAnswers)
{
    const u32 dwHandle = Login();
    // The sector address is the largest 64-bit value and the cylinder is negative, so one entry
    // covers an unsigned and a signed field. Of the 40 letters in ErrInfo, 31 are kept.
    const std::string strItem = "<TestResult><LBA>18446744073709551615</LBA><CylindeId>-2</CylindeId>"
                                "<ErrInfo>" + std::string(40, 'e') + "</ErrInfo></TestResult>";
    // The current position is one less than the sector address in the entries, so mixing up the
    // two fields would show.
    const auto Resp = [](const std::string &strState, const std::string &strList) {
        return std::string(kMaintXml) + "<BadSectTestResultResp>" + strState +
               "<CurCheckLBA>18446744073709551614</CurCheckLBA>" + strList + "</BadSectTestResultResp>";
    };
    const std::string strRunning = "<State>running</State>";
    struct TCase {
        const char *pszWhat;
        std::string strBody;
        int nRet;
        int32_t nNum;
    };
    // Same rules as for the SMART attributes: a list shorter than announced fails but leaves the
    // announced count, sixty is cut to 50, and a missing count reads as 0. Without a state the
    // call fails before the list is read, so the count is 0.
    const std::vector<TCase> vecCases = {
        {"an empty page", Resp(strRunning, "<TestResultList num=\"0\"/>"), NET_OK, 0},
        {"sixty sent", Resp(strRunning, "<TestResultList num=\"60\">" + Repeat(strItem, 60) + "</TestResultList>"),
         NET_OK, 50},
        {"no count", Resp(strRunning, "<TestResultList>" + strItem + "</TestResultList>"), NET_OK, 0},
        {"a short list", Resp(strRunning, "<TestResultList num=\"2\">" + strItem + "</TestResultList>"),
         ERR_NET_PARSE_FAILED, 2},
        {"announced, none sent", Resp(strRunning, "<TestResultList num=\"1\"/>"), ERR_NET_PARSE_FAILED, 1},
        {"no list", Resp(strRunning, ""), ERR_NET_PARSE_FAILED, 0},
        {"no state", Resp("", "<TestResultList num=\"0\"/>"), ERR_NET_PARSE_FAILED, 0},
    };
    for (const TCase &c : vecCases) {
        SCOPED_TRACE(c.pszWhat);
        Answer(kBsResultPath, c.strBody, "BadSectTestResultReq");
        auto ptResult = MaintMarked<TNetBadSectorResult>();
        // Task 5 was never created. That does not matter here, since the planted answer is
        // returned in place of the recorder's own.
        ASSERT_EQ(c.nRet, NET_GetBadSectorCheckResult(dwHandle, 5, 0, ptResult.get()));
        EXPECT_EQ(c.nNum, ptResult->nResultNum);
        if (c.nRet == NET_OK) {
            EXPECT_EQ(NET_BADSECTOR_RUNNING, ptResult->eState);
            EXPECT_EQ(UINT64_MAX - 1, ptResult->qwCurCheckLba);
        }
        if (c.nRet == NET_OK && c.nNum > 0) {
            EXPECT_EQ(UINT64_MAX, ptResult->atResult[c.nNum - 1].qwLba);
            EXPECT_EQ(-2, ptResult->atResult[c.nNum - 1].nCylinderId);
            EXPECT_EQ(std::string(31, 'e'), ptResult->atResult[c.nNum - 1].achErrInfo);
        }
    }

    const auto Info = [](const std::string &strInner) {
        return std::string(kMaintXml) + "<BadSectTestTaskInfoResp>" + strInner + "</BadSectTestTaskInfoResp>";
    };
    // An unknown word gives state 0 with success, while a missing element is a failure. In the
    // third row the state was sent, yet it reads 0, because the missing check type ends the
    // parsing first.
    const struct {
        std::string strBody;
        int nRet;
        u32 eState;
    } atInfo[] = {
        {Info("<CheckType>key_area</CheckType><State>finish</State>"), NET_OK, NET_BADSECTOR_FINISH},
        {Info("<CheckType>all</CheckType><State>stopped</State>"), NET_OK, 0},
        {Info("<State>finish</State>"), ERR_NET_PARSE_FAILED, 0},
        {Info("<CheckType>key_area</CheckType>"), ERR_NET_PARSE_FAILED, 0},
    };
    for (const auto &c : atInfo) {
        SCOPED_TRACE(c.strBody);
        Answer(kTaskInfoPath, c.strBody);
        TNetBadSectorTaskInfo tInfo;
        memset(&tInfo, 0x5A, sizeof(tInfo));
        ASSERT_EQ(c.nRet, NET_GetBadSectorCheckTaskInfo(dwHandle, &tInfo));
        EXPECT_EQ(c.eState, tInfo.eState);
        // None of these answers carries a task id, so the field must have been cleared from its
        // 0x5A fill.
        EXPECT_EQ(0, tInfo.nTaskId);
    }
    // a create answer without a task id leaves the caller's value
    Answer(kCreatePathBs, std::string(kMaintXml) + "<BadSectTestCreateResp/>", "BadSectTestCreateReq");
    // The call still returns NET_OK, so success alone does not prove that an id arrived. A caller
    // can tell only by presetting a value that no task has.
    int32_t nTask = 31;
    ASSERT_EQ(NET_OK, NET_CreateBadSectorCheckTask(dwHandle, 1, NET_BADSECTOR_KEY_AREA, &nTask));
    EXPECT_EQ(31, nTask);
}

// ---- configuration files ---------------------------------------------------------------------------

TEST_F(MaintRecorder, ConfigurationExportedAndImportedBack)
{
    const u32 dwHandle = Login();
    // The fields are type, day, hour, minute and second. Every value differs from the one set
    // after the export, so a field that was not restored cannot go unnoticed.
    TNetAutoMaintainCfg tCfg = {NET_AUTOMAINT_BYMONTH, 15, 4, 30, 5};
    ASSERT_EQ(NET_OK, NET_SetAutoServiceCfg(dwHandle, tCfg));
    ASSERT_EQ(NET_OK, NET_ExportCfg(dwHandle, "backup/nvr.cfg"));
    EXPECT_EQ("<ConfigExportReq><ClientType>GUI</ClientType><GUI><FilePath>backup/nvr.cfg</FilePath></GUI>"
              "</ConfigExportReq>",
              Sent(kExportCfgPath));
    // the file is there whole, with no temporary left beside it
    const std::string strDir = s_pRec->Dir() + "/exports/backup";
    // The last argument turns exceptions off: a missing or damaged file gives a value that is not
    // an object and fails the next check, instead of throwing out of the test.
    const nlohmann::json tFile = nlohmann::json::parse(std::ifstream(strDir + "/nvr.cfg"), nullptr, false);
    ASSERT_TRUE(tFile.is_object());
    EXPECT_EQ("bymonth", tFile["config"]["schedule"]["type"]);
    // ls -A lists hidden names too, and grep drops the expected one, so any other file left in the
    // folder shows up as output.
    EXPECT_EQ("", RunWithInput("ls -A '" + strDir + "' | grep -v '^nvr.cfg$'", ""));

    // Overwrites the schedule after the export, so the values read back later can have come only
    // from the imported file.
    const TNetAutoMaintainCfg tOther = {NET_AUTOMAINT_DISABLE, 0, 1, 2, 3};
    ASSERT_EQ(NET_OK, NET_SetAutoServiceCfg(dwHandle, tOther));
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_ImportCfg(dwHandle, "backup/nvr.cfg"));
    EXPECT_EQ("<ConfigImportReq><ClientType>GUI</ClientType><GUI><FilePath>backup/nvr.cfg</FilePath></GUI>"
              "</ConfigImportReq>",
              Sent(kImportCfgPath));
    TNetAutoMaintainCfg tBack;
    ASSERT_EQ(NET_OK, NET_GetAutoServiceCfg(dwHandle, &tBack));
    // Compares the whole record at once, day and minute included.
    EXPECT_EQ(0, memcmp(&tCfg, &tBack, sizeof(tCfg)));
    const nlohmann::json tState = MaintState();
    // Taken before the refused imports below, so exactly one entry is expected in each list.
    EXPECT_EQ(1u, tState["exports"].size());
    EXPECT_EQ(1u, tState["imports"].size());

    // a damaged file changes nothing
    {
        // The inner block closes the stream, and so writes the file out, before the import reads
        // it. The checksum of 1 does not match the content.
        std::ofstream tBad(strDir + "/bad.cfg");
        tBad << "{\"config\": {\"schedule\": {\"type\": \"disable\"}}, \"crc\": 1}";
    }
    EXPECT_EQ(ERR_NET_CFG_INPORT_CFG_CRC_FAILED, NET_ImportCfg(dwHandle, "backup/bad.cfg"));
    // A file that does not exist is answered with the same code as a damaged one, so a caller
    // cannot tell the two apart by it.
    EXPECT_EQ(ERR_NET_CFG_INPORT_CFG_CRC_FAILED, NET_ImportCfg(dwHandle, "backup/none.cfg"));
    ASSERT_EQ(NET_OK, NET_GetAutoServiceCfg(dwHandle, &tBack));
    // The damaged file asked for "disable". The schedule still being monthly shows that nothing
    // was taken over from it.
    EXPECT_EQ(NET_AUTOMAINT_BYMONTH, tBack.eType);

    // no path: an empty one goes out, and the recorder refuses it
    ASSERT_TRUE(s_pRec->ClearLog());
    EXPECT_EQ(ERR_NET_UNKNOW, NET_ExportCfg(dwHandle, nullptr));
    EXPECT_EQ("<ConfigExportReq><ClientType>GUI</ClientType><GUI><FilePath/></GUI></ConfigExportReq>",
              MaintFlat(Request(Only(kExportCfgPath))));
    // a path that would leave the recorder's folder is refused, nothing written outside it
    EXPECT_EQ(ERR_NET_UNKNOW, NET_ExportCfg(dwHandle, "../escaped.cfg"));
    // Exports land in the exports folder under Dir(), so "../escaped.cfg" would end up directly in
    // Dir(). access returns non-zero when no such file exists.
    EXPECT_NE(0, access((s_pRec->Dir() + "/escaped.cfg").c_str(), F_OK));
}

// ---- upgrade ---------------------------------------------------------------------------------------

TEST_F(MaintRecorder, UpgradePreparedAndFollowedToItsEnd)
{
    const u32 dwHandle = Login();
    char achState[NET_UPGRADE_STATE_LEN] = "unchanged";
    ASSERT_EQ(NET_OK, NET_QueryUpgradeState(dwHandle, achState));
    EXPECT_STREQ("idle", achState);

    const TNetUpgradePrepare tPackage = Package();
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_UpgradePrepare(dwHandle, tPackage));
    const std::string strSent = Sent(kPreparePath);
    // an outside encoder over the first 132 bytes only
    const std::string strCheck =
        RunWithInput("(head -c 132 | base64 -w0)",
                     std::string(reinterpret_cast<const char *>(tPackage.abyCheckInfo), sizeof(tPackage.abyCheckInfo)));
    ASSERT_EQ(176u, strCheck.size());
    EXPECT_EQ("<UpgradePrepareReq><GUI><CheckInfo>" + strCheck +
                  "</CheckInfo><Partition>sdb1</Partition><Mount>/mnt/usb0</Mount>"
                  "<FilePath>/mnt/usb0/update/nvr_v5.pkg</FilePath><FSType>vfat</FSType></GUI></UpgradePrepareReq>",
              strSent);
    EXPECT_EQ(strCheck, MaintState()["upgrades"][0]["check_info"]);

    // what lies past byte 132 never goes out
    TNetUpgradePrepare tOther = tPackage;
    // Changes only the tail, so the second request must equal the first one character for
    // character.
    memset(tOther.abyCheckInfo + 132, 0xEE, sizeof(tOther.abyCheckInfo) - 132);
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_UpgradePrepare(dwHandle, tOther));
    EXPECT_EQ(strSent, Sent(kPreparePath));

    std::vector<std::string> vecSeen;
    do {
        ASSERT_EQ(NET_OK, NET_QueryUpgradeState(dwHandle, achState));
        vecSeen.push_back(achState);
        // Ends the test if "success" has not come within nine polls, so a recorder stuck in one
        // state cannot hang it.
        ASSERT_LT(vecSeen.size(), 10u);
    } while (vecSeen.back() != "success");
    // The demo recorder moves on with the polls, so the full sequence can be compared, including
    // the state that is reported twice.
    EXPECT_EQ((std::vector<std::string>{"checking", "upgrading", "upgrading", "success"}), vecSeen);

    // the recorder's own codes pass through: 7, the recorder is upgrading, and the package checks
    ASSERT_GT(s_pRec->Misbehave(kUpStatePath, "statuscode", {{"code", 7}, {"times", 1}}), 0);
    strcpy(achState, "kept");
    EXPECT_EQ(ERR_NET_ISUPGRADE, NET_QueryUpgradeState(dwHandle, achState));
    EXPECT_STREQ("kept", achState);
    TNetUpgradePrepare tNoPath = tPackage;
    // The library does not check the path itself. The request goes out with an empty one and the
    // code for it is passed on.
    tNoPath.achFilePath[0] = '\0';
    EXPECT_EQ(ERR_NET_FILE_ERR, NET_UpgradePrepare(dwHandle, tNoPath));

    // A missing State counts as success and leaves the buffer alone, so a caller must set it
    // beforehand. An over-long word is cut to 15 characters and a terminator, and a wrong root
    // element fails without writing.
    const struct {
        std::string strBody;
        int nRet;
        const char *pszState;
    } atAnswers[] = {
        {"<UpgradeStateResp/>", NET_OK, "kept"},
        {"<UpgradeStateResp><State>downloading_the_package</State></UpgradeStateResp>", NET_OK, "downloading_the"},
        {"<UpgradeStatusResp><State>x</State></UpgradeStatusResp>", ERR_NET_PARSE_FAILED, "kept"},
    };
    for (const auto &c : atAnswers) {
        SCOPED_TRACE(c.strBody);
        Answer(kUpStatePath, kMaintXml + c.strBody);
        strcpy(achState, "kept");
        EXPECT_EQ(c.nRet, NET_QueryUpgradeState(dwHandle, achState));
        EXPECT_STREQ(c.pszState, achState);
    }
}

// ---- factory defaults, recovery, schedule ----------------------------------------------------------

TEST_F(MaintRecorder, FactoryResetAndRecoveryKind)
{
    const u32 dwHandle = Login();
    TNetFactoryDef tDef;
    memset(&tDef, 0, sizeof(tDef));
    strcpy(tDef.achType, "part");
    tDef.bChnCfg = 1;
    // The low byte of 0x100 is zero, so narrowing the flag to a byte would turn it into false. It
    // has to be compared with zero at full width.
    tDef.bNetCfg = 0x100;  // any non-zero value is true
    tDef.bIntellCfg = 1;
    ASSERT_EQ(NET_OK, NET_SetSystemFactoryDef(dwHandle, tDef));
    EXPECT_EQ("<FactoryDefReq><Type>part</Type><Part><ChnCfg>true</ChnCfg><RecCfg>false</RecCfg>"
              "<NetCfg>true</NetCfg><BaseCfg>false</BaseCfg><EventCfg>false</EventCfg><IntellCfg>true</IntellCfg>"
              "</Part></FactoryDefReq>",
              Sent(kFactoryPath));
    const nlohmann::json tReset = MaintState()["resets"][0];
    EXPECT_EQ("part", tReset["type"]);
    EXPECT_EQ(true, tReset["parts"]["NetCfg"]);
    EXPECT_EQ(false, tReset["parts"]["RecCfg"]);

    u32 eKind = 9;
    ASSERT_EQ(NET_OK, NET_GetRecoverFactoryInfo(dwHandle, &eKind));
    EXPECT_EQ("", Sent(kRecoveryPath));
    EXPECT_EQ(NET_RECOVER_NO, eKind);
    // The output is written in every row, even when the call fails: a missing type gives
    // NET_RECOVER_NO with a parse error, and so does an unknown word with success. The 9 set
    // before each call would show a value left unwritten.
    const struct {
        const char *pszInner;
        int nRet;
        u32 eKind;
    } atCases[] = {
        {"<Type>all</Type>", NET_OK, NET_RECOVER_ALL},
        {"<Type>some</Type>", NET_OK, NET_RECOVER_NO},
        {"", ERR_NET_PARSE_FAILED, NET_RECOVER_NO},
    };
    for (const auto &c : atCases) {
        SCOPED_TRACE(c.pszInner);
        Answer(kRecoveryPath, std::string(kMaintXml) + "<GetRecoveryInfoResp>" + c.pszInner + "</GetRecoveryInfoResp>");
        eKind = 9;
        EXPECT_EQ(c.nRet, NET_GetRecoverFactoryInfo(dwHandle, &eKind));
        EXPECT_EQ(c.eKind, eKind);
    }
}

TEST_F(MaintRecorder, MaintenanceScheduleStoredAndReadBack)
{
    const u32 dwHandle = Login();
    TNetAutoMaintainCfg tCfg;
    memset(&tCfg, 0x5A, sizeof(tCfg));
    ASSERT_EQ(NET_OK, NET_GetAutoServiceCfg(dwHandle, &tCfg));
    EXPECT_EQ("", Sent(kGetSchedPath));
    // Before anything was set, the demo recorder already holds a weekly schedule, for day 7 at 3
    // o'clock.
    EXPECT_EQ(NET_AUTOMAINT_BYWEEK, tCfg.eType);
    EXPECT_EQ(7, tCfg.nDay);
    EXPECT_EQ(3, tCfg.nHour);

    // The day goes out only where the type uses one: the 9 given with bydate and disable is
    // dropped. Type 7 has no word, so the request lacks Type but still carries the time, and the
    // recorder refuses it.
    const struct {
        TNetAutoMaintainCfg tCfg;
        const char *pszSent;
        int nRet;
    } atSets[] = {
        {{NET_AUTOMAINT_BYWEEK, 2, 23, 59, 58},
         "<Type>byweek</Type><Day>2</Day><Hour>23</Hour><Minute>59</Minute><Second>58</Second>", NET_OK},
        {{NET_AUTOMAINT_BYDATE, 9, 1, 2, 3}, "<Type>bydate</Type><Hour>1</Hour><Minute>2</Minute><Second>3</Second>",
         NET_OK},
        {{NET_AUTOMAINT_DISABLE, 9, 0, 0, 0}, "<Type>disable</Type><Hour>0</Hour><Minute>0</Minute><Second>0</Second>",
         NET_OK},
        {{7, 9, 4, 5, 6}, "<Hour>4</Hour><Minute>5</Minute><Second>6</Second>", ERR_NET_UNKNOW},
    };
    for (const auto &c : atSets) {
        SCOPED_TRACE(c.pszSent);
        ASSERT_TRUE(s_pRec->ClearLog());
        ASSERT_EQ(c.nRet, NET_SetAutoServiceCfg(dwHandle, c.tCfg));
        EXPECT_EQ(std::string("<SetAutoMaintainCfgReq>") + c.pszSent + "</SetAutoMaintainCfgReq>", Sent(kSetSchedPath));
        // A refused schedule was not stored, so there is nothing to read back.
        if (c.nRet != NET_OK) {
            continue;
        }
        TNetAutoMaintainCfg tBack;
        memset(&tBack, 0x5A, sizeof(tBack));
        ASSERT_EQ(NET_OK, NET_GetAutoServiceCfg(dwHandle, &tBack));
        EXPECT_EQ(c.tCfg.eType, tBack.eType);
        // A day that was not sent comes back as 0, not as the caller's value: bydate with day 9
        // reads 0, while byweek with day 2 reads 2.
        EXPECT_EQ(c.tCfg.eType == NET_AUTOMAINT_BYWEEK ? c.tCfg.nDay : 0, tBack.nDay);
        EXPECT_EQ(c.tCfg.nHour, tBack.nHour);
        EXPECT_EQ(c.tCfg.nSecond, tBack.nSecond);
    }

    // Reading follows the same rule: day 12 sent with bydate is ignored, while day 31 with bymonth
    // is kept. An unknown type reads 0 and loses its day, yet the hour is still taken. Without a
    // type the call fails and the hour stays 0 although 6 was sent.
    const struct {
        const char *pszInner;
        int nRet;
        u32 eType;
        int32_t nDay;
        int32_t nHour;
    } atGets[] = {
        {"<Type>bydate</Type><Day>12</Day><Hour>5</Hour>", NET_OK, NET_AUTOMAINT_BYDATE, 0, 5},
        {"<Type>bymonth</Type><Day>31</Day>", NET_OK, NET_AUTOMAINT_BYMONTH, 31, 0},
        {"<Type>hourly</Type><Day>3</Day><Hour>6</Hour>", NET_OK, 0, 0, 6},
        {"<Day>3</Day><Hour>6</Hour>", ERR_NET_PARSE_FAILED, 0, 0, 0},
    };
    for (const auto &c : atGets) {
        SCOPED_TRACE(c.pszInner);
        Answer(kGetSchedPath, std::string(kMaintXml) + "<GetAutoMaintainCfgResp>" + c.pszInner +
                                  "</GetAutoMaintainCfgResp>");
        memset(&tCfg, 0x5A, sizeof(tCfg));
        ASSERT_EQ(c.nRet, NET_GetAutoServiceCfg(dwHandle, &tCfg));
        EXPECT_EQ(c.eType, tCfg.eType);
        EXPECT_EQ(c.nDay, tCfg.nDay);
        EXPECT_EQ(c.nHour, tCfg.nHour);
    }
}

}  // namespace

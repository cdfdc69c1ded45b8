// Disk initialisation, per-disk settings, storage mode and standby against the
// demo recorder's disk model: the requests as sent (xmllint on each), the
// changes the next answers show, an initialisation polled to its end, and the
// argument checks that send nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "netsdk.h"
#include "netsdkdisk.h"
#include "netsdktoolrun.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;
using testing::Not;

namespace {

// Drives the SDK's disk calls against a recorder and checks the return codes, the XML the recorder
// logged and the state that later queries report. Each test logs in first; the helpers then
// re-read the disk list or poll an initialisation task, so assertions rest on the recorder's
// answers and not on the caller's own records. The request log builds up within a test, so it is
// cleared before the same request path is looked up a second time.
const char kDsInitPath3[] = "/nvrcgi/disk/Init/Start/3";
const char kDsSetDisks[] = "/nvrcgi/disk/SetDisks";
const char kDsUsing[] = "/nvrcgi/disk/SetDiskUsingType";
const char kDsUnmount[] = "/nvrcgi/disk/Unmount";
const char kDsModeSet[] = "/nvrcgi/disk/Mode/Set";
const char kDsStandbySet[] = "/nvrcgi/disk/SetDiskStandBy";

// The caller owns the returned list. The check is an EXPECT because gtest's ASSERT macros cannot
// be used in a function that returns a value; after a failed call the test therefore goes on with
// whatever the list holds.
std::unique_ptr<TNetDiskList> DsList(u32 dwHandle)
{
    std::unique_ptr<TNetDiskList> p(new TNetDiskList);
    EXPECT_EQ(NET_OK, NET_GetDiskList(dwHandle, p.get()));
    return p;
}

// Looks a disk up by identifier, since its position in the list is not its number. The pointer
// leads into tList and is valid only as long as that list. An absent identifier fails the test but
// still yields the first slot, so callers can dereference the result without a null check.
const TNetDiskInfo *DsDisk(const TNetDiskList &tList, u8 byId)
{
    for (s32 i = 0; i < tList.nDiskNum; i++) {
        if (tList.atDisk[i].byDiskId == byId) {
            return &tList.atDisk[i];
        }
    }
    ADD_FAILURE() << "no disk " << static_cast<int>(byId);
    return &tList.atDisk[0];
}

// Polls a task until it ends (bounded), keeping each answer.
std::vector<std::pair<s32, u32>> DsPollToEnd(u32 dwHandle, u16 wTask)
{
    std::vector<std::pair<s32, u32>> vec;
    // The cap keeps a task that never ends from hanging the test. In that case the last answer
    // kept is not an end state, and the caller's check on it fails.
    for (int i = 0; i < 20; i++) {
        // Preset to a value no caller expects, so an answer that leaves the progress unwritten
        // shows up in the vector.
        s32 nProgress = -1;
        u32 dwState = 0;
        EXPECT_EQ(NET_OK, NET_QueryDiskInitProgress(dwHandle, wTask, &nProgress, &dwState));
        vec.emplace_back(nProgress, dwState);
        if (dwState == NET_DISK_INIT_DONE || dwState == NET_DISK_INIT_FAILED) {
            break;
        }
    }
    return vec;
}

}  // namespace

class DiskSetRecorder : public CSdkCallSuite {
protected:
    // Counts the logged requests for one path, for checks that need the number and not the
    // content.
    static size_t Sent(const std::string &strPath) { return s_pRec->Requests(strPath).size(); }
};

TEST_F(DiskSetRecorder, InitialisationRisesToDoneAndLeavesTheDiskEmpty)
{
    const u32 dwHandle = Login();
    TNetInitDiskParam tParam;
    // Junk in the fields that are not set below proves they are not sent: with nPartNum at 0 the
    // request has to be an empty element, whatever the partition array holds.
    memset(&tParam, 0x5A, sizeof(tParam));
    tParam.byDiskId = 3;
    tParam.nPartNum = 0;
    u16 wTask = 0;
    ASSERT_EQ(NET_OK, NET_InitDisk(dwHandle, tParam, &wTask));
    const nlohmann::json tReq = Only(kDsInitPath3);
    EXPECT_EQ("<InitDiskReq/>\n", Request(tReq));
    EXPECT_TRUE(WellFormed(Body(tReq)));
    EXPECT_NE(0, wTask);

    const auto vecPolls = DsPollToEnd(dwHandle, wTask);
    // The loop below derives its expectations from the index: polls 0 to 3 must give 25, 50, 75
    // and 100, the first three still running and the last one done.
    ASSERT_EQ(4u, vecPolls.size());
    for (size_t i = 0; i < vecPolls.size(); i++) {
        EXPECT_EQ(25 * static_cast<s32>(i + 1), vecPolls[i].first);
        EXPECT_EQ(i + 1 < vecPolls.size() ? static_cast<u32>(NET_DISK_INIT_RUNNING) : NET_DISK_INIT_DONE,
                  vecPolls[i].second);
    }
    // Each poll costs exactly one request, so four answers mean four queries on the path that ends
    // in this task's identifier.
    EXPECT_EQ(4u, s_pRec->Requests("/nvrcgi/disk/Init/Query/" + std::to_string(wTask)).size());
    auto ptList = DsList(dwHandle);
    const TNetDiskInfo *ptDisk = DsDisk(*ptList, 3);
    // Free space equal to the capacity is how an emptied disk shows in the list.
    EXPECT_EQ(ptDisk->nCapacity, ptDisk->nFree);
    EXPECT_EQ(static_cast<u32>(NET_DISK_STATUS_NORMAL), ptDisk->eDiskStatus);
    // No layout was asked for, and the disk comes back with a single partition.
    ASSERT_EQ(1, ptDisk->nPartNum);

    // a layout of two partitions goes as asked and is what the disk then has
    tParam.byDiskId = 1;
    tParam.nPartNum = 2;
    // The third value, 77, appears nowhere in the expected request: only the identifier and the
    // size of a partition are sent.
    tParam.atPart[0] = {1, 1000000, 77};
    tParam.atPart[1] = {2, 907729, 77};
    ASSERT_TRUE(s_pRec->ClearLog());
    // wTask is overwritten with the new task's identifier, so the polling below follows this
    // initialisation and not the finished one.
    ASSERT_EQ(NET_OK, NET_InitDisk(dwHandle, tParam, &wTask));
    const nlohmann::json tTwo = Only("/nvrcgi/disk/Init/Start/1");
    EXPECT_EQ("<InitDiskReq>\n\t<PartitionList num=\"2\">\n"
              "\t\t<Partition>\n\t\t\t<PartId>1</PartId>\n\t\t\t<PartSize>1000000</PartSize>\n\t\t</Partition>\n"
              "\t\t<Partition>\n\t\t\t<PartId>2</PartId>\n\t\t\t<PartSize>907729</PartSize>\n\t\t</Partition>\n"
              "\t</PartitionList>\n</InitDiskReq>\n",
              Request(tTwo));
    EXPECT_TRUE(WellFormed(Body(tTwo)));
    EXPECT_EQ(static_cast<u32>(NET_DISK_INIT_DONE), DsPollToEnd(dwHandle, wTask).back().second);
    ptList = DsList(dwHandle);
    // Must stop the test on a mismatch, because the next line reads the second partition.
    ASSERT_EQ(2, DsDisk(*ptList, 1)->nPartNum);
    EXPECT_EQ(907729, DsDisk(*ptList, 1)->atPart[1].nPartSize);

    // by identifier alone: the envelope without a request element; a disk marked so fails half-way
    ASSERT_TRUE(s_pRec->SetState({{"disk", {{"disks", {{{"id", 2}, {"capacity", 100}, {"free", 0}, {"status", "normal"},
                                                        {"attr", "rw"}, {"modify", true}, {"type", "internal"},
                                                        {"group", 1}, {"smart", "health"}, {"using", "normal"},
                                                        {"init_fails", true}}}}}}}));
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_InitDiskEx(dwHandle, 2, &wTask));
    EXPECT_EQ("", Request(Only("/nvrcgi/disk/Init/Start/2")));
    const auto vecFailed = DsPollToEnd(dwHandle, wTask);
    // Polling stops at the first end state, so the last entry is the failure itself. Its progress
    // is 50, which shows that the end of a task has to be read from the state word and not from
    // the progress reaching 100.
    EXPECT_EQ(std::make_pair(50, static_cast<u32>(NET_DISK_INIT_FAILED)), vecFailed.back());
    // The temporary list lives until the end of the full expression, long enough for the pointer
    // DsDisk returns into it.
    EXPECT_EQ(static_cast<u32>(NET_DISK_STATUS_ABNORMAL), DsDisk(*DsList(dwHandle), 2)->eDiskStatus);

    // a disk the recorder lacks: its code, and no task identifier written
    wTask = 777;
    // The 777 set before the call is a marker: any write to wTask on the failure path would
    // replace it.
    EXPECT_EQ(ERR_NET_DM_DISK_ID_INVALID, NET_InitDiskEx(dwHandle, 9, &wTask));
    EXPECT_EQ(777, wTask);
}

TEST_F(DiskSetRecorder, PerDiskSettingsShowInTheNextList)
{
    const u32 dwHandle = Login();
    TNetDiskAttrList tAttr;
    memset(&tAttr, 0, sizeof(tAttr));
    tAttr.nDiskNum = 2;
    tAttr.atDisk[0] = {1, NET_DISK_ATTR_RO};
    tAttr.atDisk[1] = {2, 2};  // no attribute for it: it keeps its own
    ASSERT_EQ(NET_OK, NET_EditDiskAttribute(dwHandle, tAttr));
    const nlohmann::json tReq = Only(kDsSetDisks);
    EXPECT_EQ("<SetDisksReq>\n\t<DiskList num=\"2\">\n\t\t<Disk>\n\t\t\t<Id>1</Id>\n\t\t\t<Attr>ro</Attr>\n\t\t</Disk>\n"
              "\t\t<Disk>\n\t\t\t<Id>2</Id>\n\t\t</Disk>\n\t</DiskList>\n</SetDisksReq>\n",
              Request(tReq));
    EXPECT_TRUE(WellFormed(Body(tReq)));
    auto ptList = DsList(dwHandle);
    EXPECT_EQ(static_cast<u32>(NET_DISK_ATTR_RO), DsDisk(*ptList, 1)->eDiskAttr);
    // Disk 2 went out without an attribute, so the read-only value seen here is the one it already
    // had.
    EXPECT_EQ(static_cast<u32>(NET_DISK_ATTR_RO), DsDisk(*ptList, 2)->eDiskAttr);

    // a disk whose attribute is fixed refuses, and the request changes nothing
    tAttr.atDisk[0] = {1, NET_DISK_ATTR_RW};
    tAttr.atDisk[1] = {3, NET_DISK_ATTR_RO};
    // Disk 1 comes first in the list and its change to read-write would be allowed on its own. It
    // still reads back read-only afterwards, so a refused entry blocks the whole list and not just
    // the entries from there on.
    EXPECT_EQ(ERR_NET_DM_DISK_EXPCPTION_FORBID_OPERATION, NET_EditDiskAttribute(dwHandle, tAttr));
    EXPECT_EQ(static_cast<u32>(NET_DISK_ATTR_RO), DsDisk(*DsList(dwHandle), 1)->eDiskAttr);

    TNetDiskUsingTypeList tUsing;
    memset(&tUsing, 0, sizeof(tUsing));
    tUsing.nDiskNum = 2;
    tUsing.atDisk[0] = {1, NET_DISK_USING_SMART};
    // As with the attribute above, a value without a name in the protocol drops the element but
    // keeps the disk in the list: disk 2 is sent with its identifier alone.
    tUsing.atDisk[1] = {2, 7};
    ASSERT_EQ(NET_OK, NET_SetDiskUsingType(dwHandle, tUsing));
    EXPECT_EQ("<SetDiskUsingTypeReq>\n\t<DiskList num=\"2\">\n\t\t<Disk>\n\t\t\t<Id>1</Id>\n\t\t\t<UsingType>smart"
              "</UsingType>\n\t\t</Disk>\n\t\t<Disk>\n\t\t\t<Id>2</Id>\n\t\t</Disk>\n\t</DiskList>\n"
              "</SetDiskUsingTypeReq>\n",
              Request(Only(kDsUsing)));
    ptList = DsList(dwHandle);
    EXPECT_EQ(static_cast<u32>(NET_DISK_USING_SMART), DsDisk(*ptList, 1)->eUsingType);
    EXPECT_EQ(static_cast<u32>(NET_DISK_USING_SMART), DsDisk(*ptList, 2)->eUsingType);

    // only the identifiers of the list go; an unmounted disk is offline without partitions
    ptList->atDisk[0] = *DsDisk(*ptList, 4);
    // The list from the query is reused as the argument. Slot 0 now holds a copy of disk 4, and
    // the count of 1 keeps the remaining slots out of the request.
    ptList->nDiskNum = 1;
    ASSERT_EQ(NET_OK, NET_UnmountDisk(dwHandle, *ptList));
    const nlohmann::json tUnmount = Only(kDsUnmount);
    EXPECT_EQ("<UnmountDiskReq>\n\t<NvrDiskIDList num=\"1\">\n\t\t<NvrDiskID>4</NvrDiskID>\n\t</NvrDiskIDList>\n"
              "</UnmountDiskReq>\n",
              Request(tUnmount));
    EXPECT_TRUE(WellFormed(Body(tUnmount)));
    // Read again because the local list was altered for the call and no longer mirrors the
    // recorder.
    ptList = DsList(dwHandle);
    EXPECT_EQ(static_cast<u32>(NET_DISK_STATUS_OFFLINE), DsDisk(*ptList, 4)->eDiskStatus);
    EXPECT_EQ(0, DsDisk(*ptList, 4)->nPartNum);

    ASSERT_TRUE(s_pRec->ClearLog());
    // An empty list is accepted here and sent with a count of 0, whereas NET_EditDiskAttribute
    // refuses one without sending it.
    ptList->nDiskNum = 0;
    ASSERT_EQ(NET_OK, NET_UnmountDisk(dwHandle, *ptList));
    EXPECT_EQ("<UnmountDiskReq>\n\t<NvrDiskIDList num=\"0\"/>\n</UnmountDiskReq>\n", Request(Only(kDsUnmount)));

    // an external partition by name, as the caller wrote it
    ASSERT_EQ(NET_OK, NET_InitUsbExtDisk(dwHandle, "usb-sdc1 & co"));
    // The ampersand must be escaped on the wire; the recorder's state below holds the plain name
    // again, so the escaping survives the round trip.
    EXPECT_EQ("<InitExternalDiskReq>\n\t<PartName>usb-sdc1 &amp; co</PartName>\n</InitExternalDiskReq>\n",
              Request(Only("/nvrcgi/disk/InitExternalDisk")));
    EXPECT_EQ(nlohmann::json::array({"usb-sdc1 & co"}), s_pRec->GetState()["disk"]["external_inits"]);
}

TEST_F(DiskSetRecorder, StorageModeAndStandbyReadBackWhatWasSet)
{
    const u32 dwHandle = Login();
    u32 dwCur = 0, dwCfg = 0, dwOpt = 0;
    ASSERT_EQ(NET_OK, NET_GetDiskStoreMode(dwHandle, &dwCur, &dwCfg, &dwOpt));
    EXPECT_EQ(static_cast<u32>(NET_DISK_MODE_QUOTA), dwCur);
    EXPECT_EQ(static_cast<u32>(NET_DISK_MODE_QUOTA), dwCfg);
    // The options word is a mask that combines both modes, while the current and the configured
    // word each hold a single one.
    EXPECT_EQ(static_cast<u32>(NET_DISK_MODE_QUOTA | NET_DISK_MODE_GROUP), dwOpt);

    ASSERT_EQ(NET_OK, NET_SetDiskStoreMode(dwHandle, NET_DISK_MODE_GROUP));
    EXPECT_EQ("<SetDiskMangModeReq>\n\t<Mode>Group</Mode>\n</SetDiskMangModeReq>\n", Request(Only(kDsModeSet)));
    // the configured mode changes now, the current one at the recorder's next start; the other words may be null
    dwCfg = 0;
    ASSERT_EQ(NET_OK, NET_GetDiskStoreMode(dwHandle, &dwCur, &dwCfg, nullptr));
    EXPECT_EQ(static_cast<u32>(NET_DISK_MODE_QUOTA), dwCur);
    EXPECT_EQ(static_cast<u32>(NET_DISK_MODE_GROUP), dwCfg);
    ASSERT_EQ(NET_OK, NET_GetDiskStoreMode(dwHandle, &dwCur, nullptr, nullptr));

    // a mode outside the table goes as an empty request, which the recorder refuses
    ASSERT_TRUE(s_pRec->ClearLog());
    // The expected code is taken from the recorder's own table, which shows that its refusal is
    // handed through to the caller and that this is not the SDK's ERR_NET_INVALID_PARAM.
    EXPECT_EQ(s_pRec->GetState()["codes"]["bad_param"].get<int>(), NET_SetDiskStoreMode(dwHandle, 3));
    EXPECT_EQ("<SetDiskMangModeReq/>\n", Request(Only(kDsModeSet)));

    TNetDiskStandbyCfg tCfg;
    // Filled with junk so that a field the call does not write cannot pass for an answer.
    memset(&tCfg, 0x5A, sizeof(tCfg));
    ASSERT_EQ(NET_OK, NET_GetDiskAdvanceCfg(dwHandle, &tCfg));
    EXPECT_EQ(0u, tCfg.bStandByEnable);
    EXPECT_EQ(30, tCfg.nStandbyTime);
    EXPECT_EQ(10, tCfg.nStandbyTimeMin);
    EXPECT_EQ(120, tCfg.nStandbyTimeMax);

    // Any nonzero value counts as enabled: 5 is sent as true and reads back as 1.
    tCfg.bStandByEnable = 5;
    tCfg.nStandbyTime = 60;
    tCfg.nStandbyTimeMin = 1;  // limits are the recorder's: never sent
    tCfg.nStandbyTimeMax = 9999;
    ASSERT_EQ(NET_OK, NET_SetDiskAdvanceCfg(dwHandle, tCfg));
    const nlohmann::json tReq = Only(kDsStandbySet);
    EXPECT_EQ("<SetDiskStandByReq>\n\t<StandByEnable>true</StandByEnable>\n\t<StandbyTime>60</StandbyTime>\n"
              "</SetDiskStandByReq>\n",
              Request(tReq));
    EXPECT_TRUE(WellFormed(Body(tReq)));
    // Wiped again, otherwise the 60 still in the record from the set call would satisfy the check
    // below.
    memset(&tCfg, 0x5A, sizeof(tCfg));
    ASSERT_EQ(NET_OK, NET_GetDiskAdvanceCfg(dwHandle, &tCfg));
    EXPECT_EQ(1u, tCfg.bStandByEnable);
    EXPECT_EQ(60, tCfg.nStandbyTime);

    // One above the maximum of 120 reported earlier. The limit is enforced by the recorder, whose
    // bad_param code comes back.
    tCfg.nStandbyTime = 121;
    EXPECT_EQ(s_pRec->GetState()["codes"]["bad_param"].get<int>(), NET_SetDiskAdvanceCfg(dwHandle, tCfg));
}

// Collects calls with one bad argument each, expects the same error from all of them, and then
// searches the log for disk requests. The final part covers the one argument that is checked late,
// after a request has gone out.
TEST_F(DiskSetRecorder, ArgumentChecksSendNothing)
{
    const u32 dwHandle = Login();
    u16 wTask = 0;
    s32 nProgress = 0;
    u32 dwState = 0;
    TNetInitDiskParam tInit;
    memset(&tInit, 0, sizeof(tInit));
    TNetInitDiskParam tFiveParts = tInit;
    // A copy of the zeroed record that differs only in its count, one more than the limit, so
    // nothing else can cause the refusal.
    tFiveParts.nPartNum = NET_MAX_DISK_PART_NUM + 1;
    TNetDiskAttrList tAttr;
    memset(&tAttr, 0, sizeof(tAttr));
    TNetDiskAttrList tAttrMany = tAttr;
    // The zeroed tAttr stays as the empty case and this copy becomes the oversized one; both ends
    // of the range are refused.
    tAttrMany.nDiskNum = NET_MAX_DISK_NUM + 1;
    TNetDiskUsingTypeList tUsing;
    memset(&tUsing, 0, sizeof(tUsing));
    tUsing.nDiskNum = NET_MAX_DISK_NUM + 1;
    std::unique_ptr<TNetDiskList> ptMany(new TNetDiskList);
    memset(ptMany.get(), 0, sizeof(TNetDiskList));
    ptMany->nDiskNum = NET_MAX_DISK_NUM + 1;
    TNetDiskStandbyCfg *ptNoCfg = nullptr;
    // The lambdas capture by reference and run only in the loop below, so the records they use
    // must stay in scope and unchanged until then.
    const std::vector<std::function<int()>> vecCalls = {
        [&] { return NET_InitDisk(dwHandle, tInit, nullptr); },
        [&] { return NET_InitDisk(dwHandle, tFiveParts, &wTask); },
        [&] { return NET_InitDiskEx(dwHandle, 1, nullptr); },
        [&] { return NET_QueryDiskInitProgress(dwHandle, 1, nullptr, &dwState); },
        [&] { return NET_InitUsbExtDisk(dwHandle, nullptr); },
        [&] { return NET_InitUsbExtDisk(dwHandle, ""); },
        [&] { return NET_EditDiskAttribute(dwHandle, tAttr); },
        [&] { return NET_EditDiskAttribute(dwHandle, tAttrMany); },
        [&] { return NET_SetDiskUsingType(dwHandle, tUsing); },
        [&] { return NET_UnmountDisk(dwHandle, *ptMany); },
        [&] { return NET_GetDiskStoreMode(dwHandle, nullptr, &dwState, &dwState); },
        [&] { return NET_GetDiskAdvanceCfg(dwHandle, ptNoCfg); },
    };
    for (size_t i = 0; i < vecCalls.size(); i++) {
        // The index is printed because the table's entries have no names; it tells which call
        // failed.
        EXPECT_EQ(ERR_NET_INVALID_PARAM, vecCalls[i]()) << i;
    }
    // The disk and the task pointer are valid here, so only the unknown handle can be the reason.
    // It has its own error code.
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_InitDiskEx(dwHandle + 1000, 1, &wTask));
    // The login's requests are in the log as well, so the check filters by path and does not
    // expect an empty log.
    for (const nlohmann::json &tReq : s_pRec->Requests()) {
        EXPECT_THAT(tReq.value("path", ""), Not(HasSubstr("/nvrcgi/disk/")));
    }

    // the state word is checked only once the answer is there
    ASSERT_EQ(NET_OK, NET_InitDiskEx(dwHandle, 1, &wTask));
    // A null state pointer gives a parse error and not a parameter error; the count of one below
    // proves that the query was sent first.
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_QueryDiskInitProgress(dwHandle, wTask, &nProgress, nullptr));
    EXPECT_EQ(1u, Sent("/nvrcgi/disk/Init/Query/" + std::to_string(wTask)));
}

// Quotas, disk groups and the RAID array against the demo recorder's disk
// model: the requests as sent (xmllint, iconv on the array name), quotas read
// back with the used space of the channel's recordings, refused disks listed
// with their codes, and an array created, recovered and deleted by polling.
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

const char kDgQuotaSet[] = "/nvrcgi/disk/Quota/Set";
const char kDgQuotaCopy[] = "/nvrcgi/disk/Quota/Copy";
const char kDgGroupChnSet[] = "/nvrcgi/disk/Group/Set/NvrChn";
const char kDgGroupDisks[] = "/nvrcgi/disk/Group/Set/Disks";
const char kDgRaidCreate[] = "/nvrcgi/disk/RAID/Create";
const char kDgRaidName[] = "阵列一";

// Filled with 0x5A so that a field the call under test does not write shows up as a nonsense
// number instead of a believable 0. T has to be a plain structure, as memset overwrites the whole
// object.
template <class T>
std::unique_ptr<T> DgMarked()
{
    std::unique_ptr<T> p(new T);
    memset(p.get(), 0x5A, sizeof(T));
    return p;
}

// Zeroed for parameter structures, where the tests set just the fields they are about: a count
// left alone means an empty list and an id left alone means 0.
template <class T>
std::unique_ptr<T> DgCleared()
{
    std::unique_ptr<T> p(new T);
    memset(p.get(), 0, sizeof(T));
    return p;
}

// The expression goes to the shell inside single quotes, so its own string literals have to use
// double quotes. Errors of xmllint are dropped, which means a malformed body or expression gives
// an empty string and shows up as a failed comparison in the caller.
std::string DgXPath(const nlohmann::json &tReq, const std::string &strXPath)
{
    std::string str = RunWithInput("xmllint --xpath '" + strXPath + "' - 2>/dev/null", LoggedBody(tReq));
    // One line end goes, the one the tool puts after its result; without this a comparison with
    // the bare text would fail.
    if (!str.empty() && str.back() == '\n') {
        str.pop_back();
    }
    return str;
}

// The types are plain numbers so that a test can pass a value outside the enumerations, such as 3.
// The list must fit into atDisk, because the loop does not check; a count beyond the array is set
// by the caller afterwards.
TNetCreateRaidParam DgRaid(u32 eType, u32 eCreate, std::initializer_list<TNetRaidDisk> disks)
{
    TNetCreateRaidParam t;
    // nDiskNum doubles as the write index below, so it has to be 0 before the first disk is
    // stored.
    memset(&t, 0, sizeof(t));
    t.eRaidType = eType;
    t.eCreateType = eCreate;
    // The structure carries the name in GBK while the literal and the request are UTF-8, hence the
    // conversion here and the way back through iconv in the array test.
    strcpy(t.szRaidName, Gbk(kDgRaidName).c_str());
    for (const TNetRaidDisk &tDisk : disks) {
        t.atDisk[t.nDiskNum++] = tDisk;
    }
    return t;
}

}  // namespace

class DiskGroupRecorder : public CSdkCallSuite {
protected:
    // Read from the recorder's own state, so the expectation follows whatever number the recorder
    // answers with.
    static int BadParam() { return s_pRec->GetState()["codes"]["bad_param"].get<int>(); }
};

// The steps build on one another: the quotas stored for channel 5 must survive the refused set and
// the empty list, because the copy to channels 6 and 7 and the last free size are computed from
// them.
TEST_F(DiskGroupRecorder, QuotasReadBackWithTheUsedSpaceOfTheChannelsRecordings)
{
    // two recordings of 30 s and 10 s and two pictures on channel 5; the recorder counts 2 per second
    ASSERT_TRUE(s_pRec->SetState(
        {{"record", {{"recordings", {{{"id", 1}, {"chn", 5}, {"start", 1688364000}, {"duration", 30}, {"kind", "timer"}},
                                     {{"id", 2}, {"chn", 5}, {"start", 1688364600}, {"duration", 10}, {"kind", "timer"}},
                                     {{"id", 3}, {"chn", 6}, {"start", 1688364600}, {"duration", 99}, {"kind", "timer"}}}},
                     {"pictures", {{{"id", 1}, {"chn", 5}, {"time", 1688364005}, {"kind", "timer"}},
                                   {{"id", 2}, {"chn", 5}, {"time", 1688364006}, {"kind", "timer"}}}}}}}));
    const u32 dwHandle = Login();
    auto ptQuota = DgMarked<TNetDiskQuota>();
    // The channel is input as well as output and has to be set over the marked bytes before each
    // read; it becomes the last part of the request path.
    ptQuota->nChnId = 5;
    ASSERT_EQ(NET_OK, NET_GetDiskQuotaCfg(dwHandle, ptQuota.get()));
    long long llAll = 0;  // the model's disks that are not offline (the model exists once a disk call ran)
    const nlohmann::json tState = s_pRec->GetState();
    for (const nlohmann::json &tDisk : tState["disk"]["disks"]) {
        llAll += tDisk["status"] != "offline" ? tDisk["capacity"].get<long long>() : 0;
    }
    EXPECT_EQ("", Request(Only("/nvrcgi/disk/Quota/Get/5")));
    EXPECT_EQ(5, ptQuota->nChnId);
    // (30 + 10) seconds at 2 per second make 80. The 99 s recording belongs to channel 6; counted
    // by mistake it would add 198.
    EXPECT_EQ(80, ptQuota->nRecUsed);
    EXPECT_EQ(2, ptQuota->nSnapUsed);
    EXPECT_EQ(0, ptQuota->nRecQuota);
    ASSERT_GT(llAll, 0);
    EXPECT_EQ(static_cast<u64>(llAll), ptQuota->ullDiskAllSize);
    // With no quota stored yet, all of the disk space is still free to hand out.
    EXPECT_EQ(static_cast<u64>(llAll), ptQuota->ullQuotaFreeSize);

    ptQuota->nRecQuota = 1000;
    ptQuota->nSnapQuota = 100;
    ptQuota->nDigestQuota = 10;
    // The structure read above goes back with three fields changed. Its used and size fields are
    // still filled, and the exact text below shows that they are not sent.
    ASSERT_EQ(NET_OK, NET_SetDiskQuotaCfg(dwHandle, *ptQuota));
    const nlohmann::json tSet = Only(kDgQuotaSet);
    EXPECT_EQ("<SetDiskQuotaReq>\n\t<QuotaList num=\"1\">\n\t\t<Quota id=\"5\">\n\t\t\t<Rec>1000</Rec>\n\t\t\t<Snap>100"
              "</Snap>\n\t\t\t<Digest>10</Digest>\n\t\t</Quota>\n\t</QuotaList>\n</SetDiskQuotaReq>\n",
              Request(tSet));
    EXPECT_TRUE(WellFormed(Body(tSet)));
    auto ptBack = DgMarked<TNetDiskQuota>();
    ptBack->nChnId = 5;
    ASSERT_EQ(NET_OK, NET_GetDiskQuotaCfg(dwHandle, ptBack.get()));
    EXPECT_EQ(1000, ptBack->nRecQuota);
    EXPECT_EQ(100, ptBack->nSnapQuota);
    EXPECT_EQ(10, ptBack->nDigestQuota);
    EXPECT_EQ(80, ptBack->nRecUsed);
    // 1000 + 100 + 10 = 1110 is taken off the total. The 80 already used does not reduce the
    // figure, since it counts space promised and not space written.
    EXPECT_EQ(static_cast<u64>(llAll - 1110), ptBack->ullQuotaFreeSize);

    // more than the disks hold: refused, nothing changes
    ptQuota->nRecQuota = static_cast<s32>(llAll);
    // The recording quota alone equals all the space, and the 100 for pictures and 10 for digests
    // still in the structure push the sum 110 over it. The narrowing to s32 needs the model's
    // total to fit into 31 bits.
    EXPECT_EQ(ERR_NET_DM_DISK_SET_QUTOA_SIZE_OVER_ALL_DISK_SIZE, NET_SetDiskQuotaCfg(dwHandle, *ptQuota));
    ASSERT_EQ(NET_OK, NET_GetDiskQuotaCfg(dwHandle, ptBack.get()));
    // The old value proves that the refused set was not stored in part.
    EXPECT_EQ(1000, ptBack->nRecQuota);

    // channel 0: an empty list
    ASSERT_TRUE(s_pRec->ClearLog());
    ptQuota->nChnId = 0;
    // The structure still holds the oversized quota, yet this succeeds: with channel 0 no quota is
    // sent, so there is nothing for the recorder to refuse.
    ASSERT_EQ(NET_OK, NET_SetDiskQuotaCfg(dwHandle, *ptQuota));
    EXPECT_EQ("<SetDiskQuotaReq>\n\t<QuotaList num=\"0\"/>\n</SetDiskQuotaReq>\n", Request(Only(kDgQuotaSet)));

    auto ptCopy = DgCleared<TNetCopyDiskQuota>();
    ptCopy->nSrcChnId = 5;
    ptCopy->nDstNum = 2;
    ptCopy->anDstChnId[0] = 6;
    ptCopy->anDstChnId[1] = 7;
    ASSERT_EQ(NET_OK, NET_CopyChnDiskQuotaCfg(dwHandle, *ptCopy));
    const nlohmann::json tCopy = Only(kDgQuotaCopy);
    EXPECT_EQ("<CopyDiskQuotaReq>\n\t<Src>5</Src>\n\t<Dst num=\"2\">\n\t\t<NvrChnID>6</NvrChnID>\n\t\t<NvrChnID>7"
              "</NvrChnID>\n\t</Dst>\n</CopyDiskQuotaReq>\n",
              Request(tCopy));
    EXPECT_TRUE(WellFormed(Body(tCopy)));
    // Channel 7 is the second destination, so reading it shows that the copy went beyond the first
    // entry of the list.
    ptBack->nChnId = 7;
    ASSERT_EQ(NET_OK, NET_GetDiskQuotaCfg(dwHandle, ptBack.get()));
    EXPECT_EQ(1000, ptBack->nRecQuota);
    // A copy hands on the quotas and not the use: channel 7 has no recordings and stays at 0.
    EXPECT_EQ(0, ptBack->nRecUsed);
    // Channels 5, 6 and 7 now hold 1110 each, so 3330 is gone from the total.
    EXPECT_EQ(static_cast<u64>(llAll - 3 * 1110), ptBack->ullQuotaFreeSize);

    ASSERT_TRUE(s_pRec->ClearLog());
    // No destinations is a valid request that is sent and accepted, in contrast to a count above
    // the limit, which is refused before sending.
    ptCopy->nDstNum = 0;
    ASSERT_EQ(NET_OK, NET_CopyChnDiskQuotaCfg(dwHandle, *ptCopy));
    EXPECT_EQ("<CopyDiskQuotaReq>\n\t<Src>5</Src>\n\t<Dst num=\"0\"/>\n</CopyDiskQuotaReq>\n", Request(Only(kDgQuotaCopy)));
}

TEST_F(DiskGroupRecorder, GroupsTakeChannelsAndDisksAndListTheRefusedOnes)
{
    const u32 dwHandle = Login();
    auto ptChn = DgMarked<TNetDiskGroupChnCfg>();
    ASSERT_EQ(NET_OK, NET_GetChnDiskGroupCfg(dwHandle, ptChn.get()));
    // Fatal, because the checks after it index into the groups and would otherwise compare marked
    // bytes.
    ASSERT_EQ(4, ptChn->nGroupNum);
    EXPECT_EQ(1, ptChn->atGroup[0].nGroupId);
    ASSERT_EQ(2, ptChn->atGroup[0].nChnNum);
    EXPECT_EQ(2, ptChn->atGroup[0].anChnId[1]);
    EXPECT_EQ(0, ptChn->atGroup[3].nChnNum);

    // The count decides what is sent. Entry 0 goes back as it was read, and entries 2 and 3 of the
    // earlier answer stay in memory but out of the request.
    ptChn->nGroupNum = 2;
    // Clears what the read left for the second group, so that channels from the answer cannot mix
    // with the two set here.
    ptChn->atGroup[1] = {};
    ptChn->atGroup[1].nGroupId = 3;
    ptChn->atGroup[1].nChnNum = 2;
    ptChn->atGroup[1].anChnId[0] = 4;
    ptChn->atGroup[1].anChnId[1] = 5;
    ASSERT_EQ(NET_OK, NET_SetChnDiskGroupCfg(dwHandle, *ptChn));
    const nlohmann::json tSet = Only(kDgGroupChnSet);
    EXPECT_EQ("<SetDiskGroupChnReq>\n\t<GroupList num=\"2\">\n"
              "\t\t<Group id=\"1\">\n\t\t\t<NvrChnID>1</NvrChnID>\n\t\t\t<NvrChnID>2</NvrChnID>\n\t\t</Group>\n"
              "\t\t<Group id=\"3\">\n\t\t\t<NvrChnID>4</NvrChnID>\n\t\t\t<NvrChnID>5</NvrChnID>\n\t\t</Group>\n"
              "\t</GroupList>\n</SetDiskGroupChnReq>\n",
              Request(tSet));
    EXPECT_TRUE(WellFormed(Body(tSet)));
    ASSERT_EQ(NET_OK, NET_GetChnDiskGroupCfg(dwHandle, ptChn.get()));
    // Group 3 was sent as entry 1 and comes back at index 2, so a position in the answer must not
    // be taken for the position in the request.
    ASSERT_EQ(2, ptChn->atGroup[2].nChnNum);
    EXPECT_EQ(5, ptChn->atGroup[2].anChnId[1]);

    // disk 9 is absent and disk 5 offline: both refused one by one, disk 1 taken
    auto ptDisks = DgCleared<TNetDiskGroupDiskCfg>();
    ptDisks->nGroupNum = 1;
    ptDisks->atGroup[0].nGroupId = 2;
    ptDisks->atGroup[0].nDiskNum = 3;
    ptDisks->atGroup[0].anDiskId[0] = 1;
    ptDisks->atGroup[0].anDiskId[1] = 9;
    ptDisks->atGroup[0].anDiskId[2] = 5;
    auto ptErr = DgMarked<TNetDiskGroupErrList>();
    // NET_OK means that the exchange worked, not that the disks were taken. A caller learns of
    // refusals from bSuccess and the error list.
    ASSERT_EQ(NET_OK, NET_SetGroupDiskList(dwHandle, *ptDisks, ptErr.get()));
    const nlohmann::json tDisks = Only(kDgGroupDisks);
    // Joining with commas checks three elements and their order in one comparison; a missing
    // second disk would read as 1,,5.
    EXPECT_EQ("1,9,5", DgXPath(tDisks, "concat(//Group[@id=2]/DiskID[1],\",\",//Group[@id=2]/DiskID[2],\",\","
                                       "//Group[@id=2]/DiskID[3])"));
    EXPECT_TRUE(WellFormed(Body(tDisks)));
    EXPECT_EQ(0u, ptErr->bSuccess);
    ASSERT_EQ(2, ptErr->nErrDiskNum);
    // The refusals are listed in the order of the request, 9 before 5, each with its own reason
    // and the group it was meant for.
    EXPECT_EQ(9, ptErr->atErrDisk[0].nDiskId);
    EXPECT_EQ(2, ptErr->atErrDisk[0].nGroupId);
    EXPECT_EQ(ERR_NET_DM_DISK_ID_INVALID, ptErr->atErrDisk[0].nErrCode);
    EXPECT_EQ(5, ptErr->atErrDisk[1].nDiskId);
    EXPECT_EQ(ERR_NET_DM_DISK_EXPCPTION_FORBID_OPERATION, ptErr->atErrDisk[1].nErrCode);
    std::unique_ptr<TNetDiskList> ptList(new TNetDiskList);
    ASSERT_EQ(NET_OK, NET_GetDiskList(dwHandle, ptList.get()));
    // Disk 1 did join group 2 although its neighbours were refused, so the list is not handled as
    // all or nothing.
    EXPECT_EQ(2, ptList->atDisk[0].byGroupId);

    // Lowering the count is enough to leave out disks 9 and 5, whose numbers stay in the array.
    // Disk 1 is already in the group, and assigning it again is accepted.
    ptDisks->atGroup[0].nDiskNum = 1;
    ASSERT_EQ(NET_OK, NET_SetGroupDiskList(dwHandle, *ptDisks, ptErr.get()));
    // The list is reused and still held two errors, so the 1 and the 0 prove that the call wrote
    // it afresh.
    EXPECT_EQ(1u, ptErr->bSuccess);
    EXPECT_EQ(0, ptErr->nErrDiskNum);

    // the output pointer is looked at only once the answer is there
    ASSERT_TRUE(s_pRec->ClearLog());
    // This error arrives after the request went out, so a caller must not conclude from it that
    // the groups are unchanged.
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_SetGroupDiskList(dwHandle, *ptDisks, nullptr));
    EXPECT_EQ(1u, s_pRec->Requests(kDgGroupDisks).size());
}

// The array changes state as it is polled and not by waiting, so the number and order of the calls
// belong to the expectations: adding or removing one can shift the results that follow.
TEST_F(DiskGroupRecorder, ArrayCreatedRecoveredAndDeletedByPolling)
{
    const u32 dwHandle = Login();
    // The second number of a disk is its hot-backup flag. Disk 3 carries a 2 to show that a
    // nonzero value is sent as true and comes back as 1.
    const TNetCreateRaidParam tParam = DgRaid(NET_RAID_5, NET_RAID_CREATE_FAST, {{1, 0}, {2, 0}, {3, 2}});
    ASSERT_EQ(NET_OK, NET_CreateRaid(dwHandle, tParam));
    const nlohmann::json tReq = Only(kDgRaidCreate);
    EXPECT_EQ("<CreateRaidReq>\n\t<RaidType>RAID5</RaidType>\n\t<CreateType>fast</CreateType>\n\t<RaidName>阵列一"
              "</RaidName>\n\t<DiskList num=\"3\">\n"
              "\t\t<Disk>\n\t\t\t<DiskID>1</DiskID>\n\t\t\t<HotBackup>false</HotBackup>\n\t\t</Disk>\n"
              "\t\t<Disk>\n\t\t\t<DiskID>2</DiskID>\n\t\t\t<HotBackup>false</HotBackup>\n\t\t</Disk>\n"
              "\t\t<Disk>\n\t\t\t<DiskID>3</DiskID>\n\t\t\t<HotBackup>true</HotBackup>\n\t\t</Disk>\n"
              "\t</DiskList>\n</CreateRaidReq>\n",
              Request(tReq));
    EXPECT_TRUE(WellFormed(Body(tReq)));
    // A separate tool turns the sent name back into GBK, so a mistake in the SDK's conversion
    // cannot cancel itself out.
    EXPECT_EQ(Gbk(kDgRaidName), RunWithInput("iconv -f UTF-8 -t GBK", DgXPath(tReq, "string(//RaidName)")));

    auto ptInfo = DgMarked<TNetRaidInfo>();
    ASSERT_EQ(NET_OK, NET_GetRaidInfo(dwHandle, ptInfo.get()));
    EXPECT_EQ(static_cast<u32>(NET_RAID_STATUS_INITING), ptInfo->eRaidStatus);
    EXPECT_EQ(static_cast<u32>(NET_RAID_5), ptInfo->eRaidType);
    EXPECT_EQ(Gbk(kDgRaidName), ptInfo->szRaidName);
    EXPECT_EQ(1907729u, ptInfo->ullTotalSize);  // (3 - 1 hot - 1) members of the smaller size
    ASSERT_EQ(3, ptInfo->nDiskNum);
    EXPECT_EQ(3, ptInfo->atDisk[2].nDiskId);
    EXPECT_EQ(1u, ptInfo->atDisk[2].bHotBackup);
    EXPECT_EQ(0u, ptInfo->atDisk[0].bHotBackup);

    EXPECT_EQ(ERR_NET_DM_DISK_RAID_CREATING, NET_GetCreateRaidStatus(dwHandle));
    // A second create during the first is refused with the code that the status poll also gives,
    // so that code alone does not tell a caller whose array is being built.
    EXPECT_EQ(ERR_NET_DM_DISK_RAID_CREATING, NET_CreateRaid(dwHandle, tParam));
    // The second status poll reports the end, and from then on the information reads clean where
    // it read initialising before.
    EXPECT_EQ(NET_OK, NET_GetCreateRaidStatus(dwHandle));
    ASSERT_EQ(NET_OK, NET_GetRaidInfo(dwHandle, ptInfo.get()));
    EXPECT_EQ(static_cast<u32>(NET_RAID_STATUS_CLEAN), ptInfo->eRaidStatus);

    // hot backups: a disk smaller than the members is refused, the one in the array taken out
    EXPECT_EQ(ERR_NET_DM_DISK_RAID_HOTBACKUP_DISK_SIZE_ERROR, NET_AddHotBackupDisk(dwHandle, 4));
    // The body is in the recorder's log, so the size was judged by the recorder and not by the SDK
    // beforehand.
    EXPECT_EQ("<AddHBkDiskToRaidReq>\n\t<DiskID>4</DiskID>\n</AddHBkDiskToRaidReq>\n",
              Request(Only("/nvrcgi/disk/RAID/AddHBkDisk")));
    // Disk 3 has to leave the array first, so that the add further down has a free disk to work
    // with.
    ASSERT_EQ(NET_OK, NET_DelHotBackupDisk(dwHandle, 3));
    EXPECT_EQ("<DeleteHBkDiskFromRaidReq>\n\t<DiskID>3</DiskID>\n</DeleteHBkDiskFromRaidReq>\n",
              Request(Only("/nvrcgi/disk/RAID/DeleteHBkDisk")));
    // Members and spare get the same size of 100. Equal is enough for a hot backup; disk 4 failed
    // above for being smaller.
    ASSERT_TRUE(s_pRec->SetState({{"disk", {{"disks", {{{"id", 1}, {"capacity", 100}}, {{"id", 2}, {"capacity", 100}},
                                                        {{"id", 3}, {"capacity", 100}}}}}}}));
    ASSERT_EQ(NET_OK, NET_AddHotBackupDisk(dwHandle, 3));
    ASSERT_EQ(NET_OK, NET_GetRaidInfo(dwHandle, ptInfo.get()));
    ASSERT_EQ(3, ptInfo->nDiskNum);
    EXPECT_EQ(1u, ptInfo->atDisk[2].bHotBackup);

    // the null record is found only after the exchange
    ASSERT_TRUE(s_pRec->ClearLog());
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetRaidInfo(dwHandle, nullptr));
    EXPECT_EQ(1u, s_pRec->Requests("/nvrcgi/disk/RAID/Status").size());

    ASSERT_EQ(NET_OK, NET_RecoveryRaid(dwHandle));
    ASSERT_EQ(NET_OK, NET_GetRaidInfo(dwHandle, ptInfo.get()));
    EXPECT_EQ(static_cast<u32>(NET_RAID_STATUS_RECOVERING), ptInfo->eRaidStatus);
    // No status call lies between the two reads: recovery shows once as running and the next read
    // finds it finished.
    ASSERT_EQ(NET_OK, NET_GetRaidInfo(dwHandle, ptInfo.get()));
    EXPECT_EQ(static_cast<u32>(NET_RAID_STATUS_CLEAN), ptInfo->eRaidStatus);

    // This starts the deletion and returns at once. The array can still be read, in its deleting
    // state, until the status poll answers NET_OK.
    ASSERT_EQ(NET_OK, NET_DelRaid(dwHandle));
    ASSERT_EQ(NET_OK, NET_GetRaidInfo(dwHandle, ptInfo.get()));
    EXPECT_EQ(static_cast<u32>(NET_RAID_STATUS_DELING), ptInfo->eRaidStatus);
    EXPECT_EQ(ERR_NET_DM_DISK_RAID_DELING, NET_GetDelRaidStatus(dwHandle));
    EXPECT_EQ(NET_OK, NET_GetDelRaidStatus(dwHandle));
    // With the array gone there is no empty record to return, so the read fails with the general
    // disk-manager code.
    EXPECT_EQ(ERR_NET_DM, NET_GetRaidInfo(dwHandle, ptInfo.get()));
    // These commands say all they have to in the path, so their bodies must be empty. The steps
    // above used all four paths.
    for (const char *pszPath : {"/nvrcgi/disk/RAID/Delete", "/nvrcgi/disk/RAID/Delete/Result",
                                "/nvrcgi/disk/RAID/GetCreateResult", "/nvrcgi/disk/RAID/Recovery"}) {
        for (const nlohmann::json &t : s_pRec->Requests(pszPath)) {
            EXPECT_EQ("", Request(t)) << pszPath;
        }
    }

}

TEST_F(DiskGroupRecorder, RequestEdgesAndCountsThatSendNothing)
{
    const u32 dwHandle = Login();
    // words outside their tables go as empty elements; no members at all: an empty list the recorder refuses
    EXPECT_EQ(BadParam(), NET_CreateRaid(dwHandle, DgRaid(3, 0, {})));
    const nlohmann::json tReq = Only(kDgRaidCreate);
    EXPECT_EQ("<CreateRaidReq>\n\t<RaidType/>\n\t<CreateType/>\n\t<RaidName>阵列一</RaidName>\n"
              "\t<DiskList num=\"0\"/>\n</CreateRaidReq>\n",
              Request(tReq));
    EXPECT_TRUE(WellFormed(Body(tReq)));

    auto ptQuota = DgCleared<TNetDiskQuota>();
    auto ptCopy = DgCleared<TNetCopyDiskQuota>();
    // One above the limit is the smallest count that must be refused, which would expose a
    // comparison that is off by one.
    ptCopy->nDstNum = NET_MAX_QUOTA_DST_NUM + 1;
    auto ptChn = DgCleared<TNetDiskGroupChnCfg>();
    ptChn->nGroupNum = NET_MAX_DISK_GROUP_NUM + 1;
    auto ptChnMany = DgCleared<TNetDiskGroupChnCfg>();
    ptChnMany->nGroupNum = 1;
    // The group count is valid here and the channel count inside the group is not, so checking the
    // outer count is not enough.
    ptChnMany->atGroup[0].nChnNum = NET_MAX_DISK_GROUP_CHN_NUM + 1;
    auto ptDisks = DgCleared<TNetDiskGroupDiskCfg>();
    ptDisks->nGroupNum = NET_MAX_DISK_GROUP_NUM + 1;
    auto ptDisksMany = DgCleared<TNetDiskGroupDiskCfg>();
    ptDisksMany->nGroupNum = 2;
    // The bad count sits in the second group behind a valid empty one, so the check has to go
    // through the whole list and not stop at the first entry.
    ptDisksMany->atGroup[1].nDiskNum = NET_MAX_DISK_GROUP_DISK_NUM + 1;
    auto ptErr = DgCleared<TNetDiskGroupErrList>();
    TNetCreateRaidParam tRaid = DgRaid(NET_RAID_1, NET_RAID_CREATE_FULL, {});
    // Set after the structure was built with no disks: the call has to refuse on the number alone,
    // before it reads past the end of atDisk.
    tRaid.nDiskNum = NET_MAX_RAID_DISK_NUM + 1;
    // The calls hold references to the structures above, which therefore have to stay alive until
    // the loop has run. The index printed on a failure is the position in this list.
    const std::vector<std::function<int()>> vecCalls = {
        [&] { return NET_GetDiskQuotaCfg(dwHandle, ptQuota.get()); },  // channel 0
        [&] { return NET_GetDiskQuotaCfg(dwHandle, nullptr); },
        [&] { return NET_CopyChnDiskQuotaCfg(dwHandle, *ptCopy); },
        [&] { return NET_GetChnDiskGroupCfg(dwHandle, nullptr); },
        [&] { return NET_SetChnDiskGroupCfg(dwHandle, *ptChn); },
        [&] { return NET_SetChnDiskGroupCfg(dwHandle, *ptChnMany); },
        [&] { return NET_SetGroupDiskList(dwHandle, *ptDisks, ptErr.get()); },
        [&] { return NET_SetGroupDiskList(dwHandle, *ptDisksMany, ptErr.get()); },
        [&] { return NET_CreateRaid(dwHandle, tRaid); },
    };
    // The create request at the top of this test is under the disk path too and would trip the
    // check at the end.
    ASSERT_TRUE(s_pRec->ClearLog());
    for (size_t i = 0; i < vecCalls.size(); i++) {
        EXPECT_EQ(ERR_NET_INVALID_PARAM, vecCalls[i]()) << i;
    }
    // Disk paths are what is forbidden, not traffic as such, so other requests of the session do
    // not fail the test.
    for (const nlohmann::json &t : s_pRec->Requests()) {
        EXPECT_THAT(t.value("path", ""), Not(HasSubstr("/nvrcgi/disk/")));
    }
}

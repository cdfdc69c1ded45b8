// Answers of the disk calls that the demo recorder's model does not give,
// through NET_: counts cut to the arrays, announced counts that the answer
// does not carry, missing required elements, exact keyword tables and the
// substring masks of the capability.
#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <memory>
#include <string>

#include "netsdk.h"
#include "netsdkdisk.h"
#include "sdkcallsuite.h"

namespace {

// Feeds hand-written XML answers to three disk calls and checks how the SDK turns them into its
// structures. Small builders wrap fragments into whole answers, and each test runs a table of
// cases: a body, the expected return code and what the result must hold. Every case logs its name,
// sets the answer for the call's path, fills the result with a byte pattern and then makes the
// call, so fields left unwritten stand out. The session is opened once for each test by the
// fixture.
const char kAnsCapPath[] = "/nvrcgi/disk/Capability";
const char kAnsListPath[] = "/nvrcgi/disk/GetDisks";
const char kAnsUsagePath[] = "/nvrcgi/disk/GetDiskIdCap";
const char kAnsXml[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
// The disk list requires this element in each disk it reads, so the valid cases carry it even when
// they test something else.
const std::string kAnsSmart = "<SmartState>health</SmartState>";

// strAttrs is pasted right behind the tag name, so it has to start with a space or be empty.
std::string AnsDisks(const std::string &strAttrs, const std::string &strDisks)
{
    return kAnsXml + std::string("<GetDisksResp><DiskList") + strAttrs + ">" + strDisks + "</DiskList></GetDisksResp>";
}

std::string AnsDisk(const std::string &strInner)
{
    return "<Disk>" + strInner + "</Disk>";
}

// Builds a partition for the disk list, with the id as an element. The usage answer has the id as
// an attribute and needs AnsUsingPart instead.
std::string AnsPart(int nId, int nSize, int nFree)
{
    return "<Partition><PartID>" + std::to_string(nId) + "</PartID><PartSize>" + std::to_string(nSize) +
           "</PartSize><FreeSize>" + std::to_string(nFree) + "</FreeSize></Partition>";
}

std::string AnsCap(const std::string &strInner)
{
    return kAnsXml + std::string("<CapabilityResp>") + strInner + "</CapabilityResp>";
}

std::string AnsUsage(const std::string &strInner)
{
    return kAnsXml + std::string("<GetDiskIdCapResp>") + strInner + "</GetDiskIdCapResp>";
}

// An empty id drops the whole attribute rather than writing an empty one, which is how the case
// without an id is made.
std::string AnsUsingPart(const std::string &strId, const std::string &strType)
{
    return "<DiskPart" + (strId.empty() ? std::string() : " id=\"" + strId + "\"") + ">" + strType + "</DiskPart>";
}

}  // namespace

// Fixture that gives each test a logged-in session, since the three calls take its handle.
class DiskAnswers : public CSdkCallSuite {
protected:
    void SetUp() override
    {
        // The base has to be set up before the login.
        CSdkCallSuite::SetUp();
        m_dwHandle = Login();
    }
    u32 m_dwHandle = 0;
};

TEST_F(DiskAnswers, DiskList)
{
    std::string strSixty;
    // Ids run from 1 to 60, so a disk's id is its position plus one and shows which disks were
    // kept.
    for (int i = 0; i < 60; i++) {
        strSixty += AnsDisk("<Id>" + std::to_string(i + 1) + "</Id>" + kAnsSmart);
    }
    const std::string strLong(100, 'n');
    // A null fnCheck marks a case where just the return code counts. The count rules are uneven,
    // and the cases pin that: fewer disks than announced is a parse failure, but none at all is
    // accepted with cleared entries. For partitions in a disk, announcing one and giving none
    // fails. Announcing 9 with five present gives 4, as the array is full before the shortage
    // would matter.
    const struct {
        const char *pszWhat;
        std::string strBody;
        int nRet;
        std::function<void(const TNetDiskList &)> fnCheck;
    } atCase[] = {
        {"sixty announced and present: fifty kept", AnsDisks(" num=\"60\"", strSixty), NET_OK,
         [](const TNetDiskList &t) {
             // The count is cut along with the entries. Id 50 in the last one shows that the first
             // fifty were kept in order.
             EXPECT_EQ(50, t.nDiskNum);
             EXPECT_EQ(50, t.atDisk[49].byDiskId);
         }},
        {"three announced, two present", AnsDisks(" num=\"3\"", AnsDisk(kAnsSmart) + AnsDisk(kAnsSmart)),
         ERR_NET_PARSE_FAILED, nullptr},
        {"two announced, none present: two cleared entries", AnsDisks(" num=\"2\"", ""), NET_OK,
         [](const TNetDiskList &t) {
             // The count stays as announced although no disk came.
             EXPECT_EQ(2, t.nDiskNum);
             const TNetDiskInfo tZero = {};
             // The whole entry is compared, so a byte left from the 0x5A pattern would show.
             EXPECT_EQ(0, memcmp(&tZero, &t.atDisk[0], sizeof(tZero)));
             EXPECT_EQ(0, memcmp(&tZero, &t.atDisk[1], sizeof(tZero)));
         }},
        {"the count is the first attribute whatever its name", AnsDisks(" size=\"1\" num=\"2\"", AnsDisk(kAnsSmart)),
         NET_OK, [](const TNetDiskList &t) { EXPECT_EQ(1, t.nDiskNum); }},
        {"no count at all", AnsDisks("", AnsDisk(kAnsSmart)), ERR_NET_PARSE_FAILED, nullptr},
        {"a disk without SmartState", AnsDisks(" num=\"2\"", AnsDisk(kAnsSmart) + AnsDisk("<Id>2</Id>")),
         ERR_NET_PARSE_FAILED, nullptr},
        {"surplus disks are not read", AnsDisks(" num=\"1\"", AnsDisk(kAnsSmart) + AnsDisk("<Id>2</Id>")), NET_OK,
         [](const TNetDiskList &t) { EXPECT_EQ(1, t.nDiskNum); }},
        {"disk elements by position, whatever their names",
         AnsDisks(" num=\"2\"", AnsDisk("<Id>1</Id>" + kAnsSmart) + "<Hdd><Id>2</Id>" + kAnsSmart + "</Hdd>"), NET_OK,
         [](const TNetDiskList &t) { EXPECT_EQ(2, t.atDisk[1].byDiskId); }},
        {"words: exact, absent or unknown ones give 0",
         AnsDisks(" num=\"4\"",
                  AnsDisk("<Type>local_sd</Type><Status>preparing</Status><SmartState>not_support</SmartState>"
                          "<UsingType>smart</UsingType><Attr modify=\"true\">ro</Attr>") +
                      AnsDisk("<Type>SATA</Type><Status>Normal</Status><SmartState>dead</SmartState>"
                              "<Attr modify=\"TRUE\">rw</Attr>") +
                      AnsDisk("<Type>internal_sd</Type>" + kAnsSmart + "<Attr>unknow</Attr>") +
                      AnsDisk("<Id>300</Id><Capacity>-5</Capacity><Free>123456789</Free><GroupID>7</GroupID>" +
                              kAnsSmart)),
         NET_OK,
         [](const TNetDiskList &t) {
             // The first disk has a known word in each field, so none of them may fall back to 0.
             EXPECT_EQ(static_cast<u32>(NET_DISK_LOCAL_SD), t.atDisk[0].eDiskType);
             EXPECT_EQ(static_cast<u32>(NET_DISK_STATUS_PREPARING), t.atDisk[0].eDiskStatus);
             EXPECT_EQ(static_cast<u32>(NET_DISK_SMART_NOT_SUPPORT), t.atDisk[0].eSmartState);
             EXPECT_EQ(static_cast<u32>(NET_DISK_USING_SMART), t.atDisk[0].eUsingType);
             EXPECT_EQ(static_cast<u32>(NET_DISK_ATTR_RO), t.atDisk[0].eDiskAttr);
             EXPECT_EQ(1u, t.atDisk[0].bAttrModify);
             // The second disk has near misses: SATA and Normal differ in case and dead is no
             // known word, so each gives 0 without failing the call.
             EXPECT_EQ(0u, t.atDisk[1].eDiskType);
             EXPECT_EQ(0u, t.atDisk[1].eDiskStatus);
             EXPECT_EQ(0u, t.atDisk[1].eSmartState);
             // The flag wants lower-case true; TRUE counts as not set.
             EXPECT_EQ(0u, t.atDisk[1].bAttrModify);
             EXPECT_EQ(static_cast<u32>(NET_DISK_INTERNAL_SD), t.atDisk[2].eDiskType);
             // The word matched on the wire is unknow, without a final n; correcting it in the
             // table would break this.
             EXPECT_EQ(static_cast<u32>(NET_DISK_ATTR_UNKNOWN), t.atDisk[2].eDiskAttr);
             // A missing modify attribute reads as not set.
             EXPECT_EQ(0u, t.atDisk[2].bAttrModify);
             // The id is kept in one byte, so 300 wraps to 44 and is not refused.
             EXPECT_EQ(300 % 256, t.atDisk[3].byDiskId);
             // Sizes are signed and pass through unchecked.
             EXPECT_EQ(-5, t.atDisk[3].nCapacity);
             EXPECT_EQ(123456789, t.atDisk[3].nFree);
             EXPECT_EQ(7, t.atDisk[3].byGroupId);
         }},
        {"network disk texts cut to 63 characters",
         AnsDisks(" num=\"1\"", AnsDisk(kAnsSmart + "<NetDiskName>" + strLong + "</NetDiskName><NetDiskAddr>" + strLong +
                                        "</NetDiskAddr>")),
         NET_OK,
         [strLong](const TNetDiskList &t) {
             // The comparison reads up to the terminator. As the structure was filled with 0x5A
             // before, equality also shows that a zero follows the 63rd character.
             EXPECT_EQ(strLong.substr(0, 63), t.atDisk[0].szNetDiskName);
             EXPECT_EQ(strLong.substr(0, 63), t.atDisk[0].szNetDiskAddr);
         }},
        {"partitions: num 2 of max 8",
         AnsDisks(" num=\"1\"", AnsDisk(kAnsSmart + "<PartitionList num=\"2\" max=\"8\">" + AnsPart(3, 100, 40) +
                                        AnsPart(4, 200, 80) + "</PartitionList>")),
         NET_OK,
         [](const TNetDiskList &t) {
             // The announced number fits and stays 2, while the maximum of 8 is cut to the 4
             // entries of the array.
             EXPECT_EQ(2, t.atDisk[0].nPartNum);
             EXPECT_EQ(4, t.atDisk[0].nMaxPartNum);
             // The second entry is checked, so that ids and sizes are known to advance with the
             // position.
             EXPECT_EQ(4, t.atDisk[0].atPart[1].byPartId);
             EXPECT_EQ(200, t.atDisk[0].atPart[1].nPartSize);
             EXPECT_EQ(80, t.atDisk[0].atPart[1].nFreeSize);
         }},
        {"partitions: more announced than the array holds",
         AnsDisks(" num=\"1\"", AnsDisk(kAnsSmart + "<PartitionList num=\"9\" max=\"9\">" + AnsPart(1, 1, 1) +
                                        AnsPart(2, 1, 1) + AnsPart(3, 1, 1) + AnsPart(4, 1, 1) + AnsPart(5, 1, 1) +
                                        "</PartitionList>")),
         NET_OK, [](const TNetDiskList &t) { EXPECT_EQ(4, t.atDisk[0].nPartNum); }},
        {"partitions: no max", AnsDisks(" num=\"1\"", AnsDisk(kAnsSmart + "<PartitionList num=\"1\">" +
                                                           AnsPart(1, 1, 1) + "</PartitionList>")),
         ERR_NET_PARSE_FAILED, nullptr},
        {"partitions: no num", AnsDisks(" num=\"1\"", AnsDisk(kAnsSmart + "<PartitionList max=\"4\">" +
                                                           AnsPart(1, 1, 1) + "</PartitionList>")),
         ERR_NET_PARSE_FAILED, nullptr},
        {"partitions: fewer than announced",
         AnsDisks(" num=\"1\"", AnsDisk(kAnsSmart + "<PartitionList num=\"3\" max=\"4\">" + AnsPart(1, 1, 1) +
                                        AnsPart(2, 1, 1) + "</PartitionList>")),
         ERR_NET_PARSE_FAILED, nullptr},
        {"partitions: announced, none present",
         AnsDisks(" num=\"1\"", AnsDisk(kAnsSmart + "<PartitionList num=\"1\" max=\"4\"></PartitionList>")),
         ERR_NET_PARSE_FAILED, nullptr},
        {"partitions: none announced, none present",
         AnsDisks(" num=\"1\"", AnsDisk(kAnsSmart + "<PartitionList num=\"0\" max=\"2\"/>")), NET_OK,
         [](const TNetDiskList &t) {
             // A list with no partitions is valid as long as both attributes are present; a
             // maximum of 2 is under the limit and is kept.
             EXPECT_EQ(0, t.atDisk[0].nPartNum);
             EXPECT_EQ(2, t.atDisk[0].nMaxPartNum);
         }},
        {"no partition list", AnsDisks(" num=\"1\"", AnsDisk(kAnsSmart)), NET_OK,
         [](const TNetDiskList &t) { EXPECT_EQ(0, t.atDisk[0].nPartNum); }},
        {"no DiskList", kAnsXml + std::string("<GetDisksResp/>"), ERR_NET_PARSE_FAILED, nullptr},
        {"another root", kAnsXml + std::string("<GetDiskResp><DiskList num=\"0\"/></GetDiskResp>"),
         ERR_NET_PARSE_FAILED, nullptr},
        {"not well-formed", AnsDisks(" num=\"1\"", "<Disk>" + kAnsSmart), ERR_NET_PARSE_FAILED, nullptr},
    };
    // The cases share one session, so a refused answer must not spoil it for the next.
    for (const auto &tCase : atCase) {
        SCOPED_TRACE(tCase.pszWhat);
        Answer(kAnsListPath, tCase.strBody);
        // The owner frees the list also when the assertion below leaves the test.
        std::unique_ptr<TNetDiskList> ptList(new TNetDiskList);
        // The pattern is neither zero nor a value the cases expect, so a field the SDK does not
        // write cannot pass by chance.
        memset(ptList.get(), 0x5A, sizeof(*ptList));
        // An assertion rather than an expectation: with the wrong return code the check below
        // would read a list that means nothing.
        ASSERT_EQ(tCase.nRet, NET_GetDiskList(m_dwHandle, ptList.get()));
        if (tCase.fnCheck) {
            tCase.fnCheck(*ptList);
        }
    }
}

TEST_F(DiskAnswers, Capability)
{
    // tWant is filled by position: network disk mask first, RaidSup second, then the RAID, smart
    // check and bad sector masks, with UsbDiskInit last. The masks are found by substring, so no
    // separator is required, but RAID10 also sets the bit of RAID1 because its name contains it.
    // local_sd in a check list sets no bit. A flag is 1 for exactly true; True and 1 both give 0.
    const struct {
        const char *pszWhat;
        std::string strBody;
        int nRet;
        TNetDiskMgrCap tWant;
    } atCase[] = {
        {"RAID0 and RAID5", AnsCap("<RaidTypeOpt>RAID0,RAID5</RaidTypeOpt>"), NET_OK,
         {0, 0, NET_RAID_0 | NET_RAID_5, 0, 0, 0, 0, 0}},
        {"RAID10 holds RAID1", AnsCap("<RaidTypeOpt>RAID10</RaidTypeOpt>"), NET_OK,
         {0, 0, NET_RAID_1 | NET_RAID_10, 0, 0, 0, 0, 0}},
        {"whatever separates the words", AnsCap("<RaidTypeOpt>localCloud RAID6</RaidTypeOpt>"), NET_OK,
         {0, 0, NET_RAID_LOCAL_CLOUD | NET_RAID_6, 0, 0, 0, 0, 0}},
        {"network disk kinds", AnsCap("<NetDiskTypeOpt>IPSAN,NAS</NetDiskTypeOpt>"), NET_OK,
         {NET_NETDISK_IPSAN | NET_NETDISK_NAS, 0, 0, 0, 0, 0, 0, 0}},
        {"check masks of the six kinds only",
         AnsCap("<SmartCheckOpt>local_sd,eSATA,RAID</SmartCheckOpt><BadSectCheckOpt>USB,IPSAN,NAS</BadSectCheckOpt>"),
         NET_OK, {0, 0, 0, NET_DISK_ESATA | NET_DISK_RAID, NET_DISK_USB | NET_DISK_IPSAN | NET_DISK_NAS, 0, 0, 0}},
        {"flags only for exactly true",
         AnsCap("<RaidSup>true</RaidSup><DiskCustSup>True</DiskCustSup><SmartStorage>1</SmartStorage>"
                "<UsbDiskInit>true</UsbDiskInit>"),
         NET_OK, {0, 1, 0, 0, 0, 0, 0, 1}},
        {"nothing offered", AnsCap(""), NET_OK, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"another root", kAnsXml + std::string("<GetCapabilityResp/>"), ERR_NET_PARSE_FAILED, {}},
        {"not well-formed", AnsCap("<RaidSup>true</RaidSup").substr(0, 60), ERR_NET_PARSE_FAILED, {}},
    };
    // The last body is cut after 60 characters: 39 of XML declaration and line break, 16 of the
    // root tag and then just <Raid, so it ends inside a tag.
    for (const auto &tCase : atCase) {
        SCOPED_TRACE(tCase.pszWhat);
        Answer(kAnsCapPath, tCase.strBody);
        TNetDiskMgrCap tCap;
        // The pattern makes options missing from the answer count too: their fields must be
        // written as 0.
        memset(&tCap, 0x5A, sizeof(tCap));
        ASSERT_EQ(tCase.nRet, NET_GetDiskMgrCap(m_dwHandle, &tCap));
        // Failed cases have an empty tWant, and what the structure holds then is not compared.
        if (tCase.nRet == NET_OK) {
            // Compared field by field, so a failure names the field; all eight are checked in each
            // good case, which shows that one option does not set another.
            EXPECT_EQ(tCase.tWant.dwNetDiskTypeMask, tCap.dwNetDiskTypeMask);
            EXPECT_EQ(tCase.tWant.bRaidSup, tCap.bRaidSup);
            EXPECT_EQ(tCase.tWant.dwRaidTypeMask, tCap.dwRaidTypeMask);
            EXPECT_EQ(tCase.tWant.dwSmartCheckMask, tCap.dwSmartCheckMask);
            EXPECT_EQ(tCase.tWant.dwBadSectCheckMask, tCap.dwBadSectCheckMask);
            EXPECT_EQ(tCase.tWant.bDiskCustSup, tCap.bDiskCustSup);
            EXPECT_EQ(tCase.tWant.bSmartStorage, tCap.bSmartStorage);
            EXPECT_EQ(tCase.tWant.bUsbDiskInit, tCap.bUsbDiskInit);
        }
    }
}

TEST_F(DiskAnswers, PartitionUsage)
{
    const std::string strRec = "<UsingType>rec</UsingType>";
    // Here ids and counts are attributes, and each level requires its own: DiskList num, Disk id,
    // DiskPartList num and the partition's id. Leaving one out, or leaving out UsingType, fails
    // the whole answer. Too few entries fail as well, but none at all under an announced count is
    // accepted, for disks and for partitions. The disk list is stricter with its partitions.
    const struct {
        const char *pszWhat;
        std::string strBody;
        int nRet;
        std::function<void(const TNetDiskPartUsingList &)> fnCheck;
    } atCase[] = {
        {"using types: exact words",
         AnsUsage("<DiskList num=\"1\"><Disk id=\"7\"><DiskPartList num=\"4\">" +
                  AnsUsingPart("1", "<UsingType>img</UsingType>") + AnsUsingPart("2", "<UsingType>IMG</UsingType>") +
                  AnsUsingPart("3", strRec) + AnsUsingPart("4", "<UsingType/>") + "</DiskPartList></Disk></DiskList>"),
         NET_OK,
         [](const TNetDiskPartUsingList &t) {
             EXPECT_EQ(1, t.nDiskNum);
             // The id comes from the attribute and not from the position, hence 7 on the first
             // disk.
             EXPECT_EQ(7, t.atDisk[0].byDiskId);
             EXPECT_EQ(4, t.atDisk[0].nPartNum);
             EXPECT_EQ(static_cast<u32>(NET_PART_USING_IMG), t.atDisk[0].atPart[0].ePartUsingType);
             // IMG in capitals is not the word img, so it gives 0 and the call still succeeds.
             EXPECT_EQ(0u, t.atDisk[0].atPart[1].ePartUsingType);
             EXPECT_EQ(static_cast<u32>(NET_PART_USING_REC), t.atDisk[0].atPart[2].ePartUsingType);
             // Entries keep the order of the answer: id 3 stands at index 2.
             EXPECT_EQ(3, t.atDisk[0].atPart[2].byPartId);
             // An empty UsingType is present and so accepted as 0; only a missing one is a
             // failure.
             EXPECT_EQ(0u, t.atDisk[0].atPart[3].ePartUsingType);
         }},
        {"a partition without UsingType",
         AnsUsage("<DiskList num=\"1\"><Disk id=\"1\"><DiskPartList num=\"1\">" + AnsUsingPart("1", "") +
                  "</DiskPartList></Disk></DiskList>"),
         ERR_NET_PARSE_FAILED, nullptr},
        {"a partition without id",
         AnsUsage("<DiskList num=\"1\"><Disk id=\"1\"><DiskPartList num=\"1\">" + AnsUsingPart("", strRec) +
                  "</DiskPartList></Disk></DiskList>"),
         ERR_NET_PARSE_FAILED, nullptr},
        {"a disk without id",
         AnsUsage("<DiskList num=\"1\"><Disk><DiskPartList num=\"0\"/></Disk></DiskList>"), ERR_NET_PARSE_FAILED,
         nullptr},
        {"a disk without DiskPartList", AnsUsage("<DiskList num=\"1\"><Disk id=\"1\"/></DiskList>"),
         ERR_NET_PARSE_FAILED, nullptr},
        {"a DiskPartList without num",
         AnsUsage("<DiskList num=\"1\"><Disk id=\"1\"><DiskPartList/></Disk></DiskList>"), ERR_NET_PARSE_FAILED,
         nullptr},
        {"fewer partitions than announced",
         AnsUsage("<DiskList num=\"1\"><Disk id=\"1\"><DiskPartList num=\"2\">" + AnsUsingPart("1", strRec) +
                  "</DiskPartList></Disk></DiskList>"),
         ERR_NET_PARSE_FAILED, nullptr},
        {"partitions announced, none present: left empty",
         AnsUsage("<DiskList num=\"2\"><Disk id=\"1\"><DiskPartList num=\"3\"/></Disk>"
                  "<Disk id=\"2\"><DiskPartList num=\"1\">" +
                  AnsUsingPart("5", strRec) + "</DiskPartList></Disk></DiskList>"),
         NET_OK,
         [](const TNetDiskPartUsingList &t) {
             // The announced 3 stays as the count, so a reader of this list can meet entries that
             // were never sent.
             EXPECT_EQ(3, t.atDisk[0].nPartNum);
             // Such entries are cleared: the id is 0 and not the 0x5A of the filled list.
             EXPECT_EQ(0, t.atDisk[0].atPart[0].byPartId);
             // The gap in the first disk does not disturb the reading of the second.
             EXPECT_EQ(5, t.atDisk[1].atPart[0].byPartId);
         }},
        {"fewer disks than announced",
         AnsUsage("<DiskList num=\"2\"><Disk id=\"1\"><DiskPartList num=\"0\"/></Disk></DiskList>"),
         ERR_NET_PARSE_FAILED, nullptr},
        {"disks announced, none present", AnsUsage("<DiskList num=\"3\"/>"), NET_OK,
         [](const TNetDiskPartUsingList &t) { EXPECT_EQ(3, t.nDiskNum); }},
        {"more disks announced than the array holds, all present", [] {
             // The lambda is called on the spot, so the table holds the finished body. Its ids
             // start at 0 and equal the positions.
             std::string str;
             for (int i = 0; i < 55; i++) {
                 str += "<Disk id=\"" + std::to_string(i) + "\"><DiskPartList num=\"0\"/></Disk>";
             }
             return AnsUsage("<DiskList num=\"55\">" + str + "</DiskList>");
         }(),
         NET_OK,
         [](const TNetDiskPartUsingList &t) {
             // 55 disks are cut to the 50 the array holds; the last one kept has id 49, its own
             // index.
             EXPECT_EQ(50, t.nDiskNum);
             EXPECT_EQ(49, t.atDisk[49].byDiskId);
         }},
        {"a DiskList without num", AnsUsage("<DiskList/>"), ERR_NET_PARSE_FAILED, nullptr},
        {"no DiskList", AnsUsage(""), ERR_NET_PARSE_FAILED, nullptr},
    };
    for (const auto &tCase : atCase) {
        SCOPED_TRACE(tCase.pszWhat);
        Answer(kAnsUsagePath, tCase.strBody, "GetDiskIdCapReq");
        std::unique_ptr<TNetDiskPartUsingList> ptList(new TNetDiskPartUsingList);
        // As with the disk list, leftovers of the pattern reveal fields the call did not write.
        memset(ptList.get(), 0x5A, sizeof(*ptList));
        // The other fields of the condition stay zero; bAll alone is set.
        TNetDiskIdCond tCond = {};
        tCond.bAll = 1;
        ASSERT_EQ(tCase.nRet, NET_GetDiskPartUsingInfo(m_dwHandle, tCond, ptList.get()));
        // Failed cases carry no check, so the list is read only after a successful call.
        if (tCase.fnCheck) {
            tCase.fnCheck(*ptList);
        }
    }
}

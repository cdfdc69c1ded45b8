// Answers of the quota, disk-group and RAID calls that the demo recorder's
// model does not give, through NET_: counts cut to the arrays, announced
// entries the answer lacks, required elements, the first of two quotas, and
// state and level words matched exactly.
#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <memory>
#include <string>

#include "netsdk.h"
#include "netsdkdisk.h"
#include "sdkcallsuite.h"

namespace {

const char kGaXml[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// The std::string around "<" is needed because two character pointers cannot be added. The inner
// text goes in unescaped, so it must already be valid XML.
std::string GaRoot(const char *pszRoot, const std::string &strInner)
{
    return kGaXml + std::string("<") + pszRoot + ">" + strInner + "</" + pszRoot + ">";
}

// The item function gets an index from 0, so items whose identifiers start at 1 add one
// themselves.
std::string GaRepeat(int nTimes, const std::function<std::string(int)> &fnItem)
{
    std::string str;
    for (int i = 0; i < nTimes; i++) {
        str += fnItem(i);
    }
    return str;
}

// The fill makes a field the call did not write differ from an expected 0. It covers input fields
// as well, so set those afterwards, as the quota test does with nChnId.
template <class T>
std::unique_ptr<T> GaMarked()
{
    std::unique_ptr<T> p(new T);
    memset(p.get(), 0x5A, sizeof(T));
    return p;
}

// Level, name and state are all required, so rows built on this head can fail only through their
// member list. The total size is left out, and the call still succeeds without it.
const std::string kGaRaidHead = "<RaidType>RAID1</RaidType><RaidName>a</RaidName><Status>clean</Status>";

}  // namespace

class DiskGroupAnswers : public CSdkCallSuite {
protected:
    void SetUp() override
    {
        // The base has to be set up first, since Login needs what it prepares.
        CSdkCallSuite::SetUp();
        m_dwHandle = Login();
    }
    u32 m_dwHandle = 0;
};

TEST_F(DiskGroupAnswers, Quota)
{
    // Six different values, so that two fields read in each other's place would show.
    const std::string strQuota = "<Quota id=\"9\"><Rec>1</Rec><RecUsed>2</RecUsed><Snap>3</Snap><SnapUsed>4</SnapUsed>"
                                 "<Digest>5</Digest><DigestUsed>6</DigestUsed></Quota>";
    // Rows that fail carry no check function: only the return code is compared, and the struct's
    // content after a failure is left open.
    const struct {
        const char *pszWhat;
        std::string strBody;
        int nRet;
        std::function<void(const TNetDiskQuota &)> fnCheck;
    } atCase[] = {
        {"two quotas: the first is read, sizes as 64-bit numbers",
         "<QuotaFreeSize>18446744073709551615</QuotaFreeSize><DiskAllSize>5000000000</DiskAllSize><QuotaList num=\"2\">" +
             strQuota + "<Quota id=\"8\"><Rec>7</Rec></Quota></QuotaList>",
         NET_OK,
         [](const TNetDiskQuota &t) {
             // Channel 3 was asked for, but the identifier in the answer wins, and the second
             // quota with id 8 is not read.
             EXPECT_EQ(9, t.nChnId);
             EXPECT_EQ(1, t.nRecQuota);
             EXPECT_EQ(2, t.nRecUsed);
             EXPECT_EQ(4, t.nSnapUsed);
             EXPECT_EQ(6, t.nDigestUsed);
             // This is the largest unsigned 64-bit number; the disk size below, 5000000000, is
             // already past the 32-bit limit of 4294967295.
             EXPECT_EQ(18446744073709551615ULL, t.ullQuotaFreeSize);
             EXPECT_EQ(5000000000ULL, t.ullDiskAllSize);
         }},
        {"no id, no sizes: 0", "<QuotaList><Quota><Rec>1</Rec></Quota></QuotaList>", NET_OK,
         [](const TNetDiskQuota &t) {
             // A missing id gives 0 and does not leave the 3 that the caller put in.
             EXPECT_EQ(0, t.nChnId);
             EXPECT_EQ(1, t.nRecQuota);
             EXPECT_EQ(0, t.nSnapQuota);
             EXPECT_EQ(0u, t.ullDiskAllSize);
         }},
        {"an empty list", "<QuotaList num=\"0\"/>", ERR_NET_PARSE_FAILED, nullptr},
        {"no list", strQuota, ERR_NET_PARSE_FAILED, nullptr},
    };
    for (const auto &tCase : atCase) {
        SCOPED_TRACE(tCase.pszWhat);
        Answer("/nvrcgi/disk/Quota/Get/3", GaRoot("GetDiskQuotaResp", tCase.strBody));
        auto pt = GaMarked<TNetDiskQuota>();
        // Must follow the fill. The number becomes the last part of the path answered above, so
        // the two have to agree.
        pt->nChnId = 3;
        EXPECT_EQ(tCase.nRet, NET_GetDiskQuotaCfg(m_dwHandle, pt.get()));
        if (tCase.fnCheck) {
            tCase.fnCheck(*pt);
        }
    }
}

TEST_F(DiskGroupAnswers, ChannelsOfTheGroups)
{
    // Group i + 1 holds the single channel i, so the last group kept, at index 15, has id 16 and
    // channel 15.
    const auto fnGroup = [](int i) { return "<Group id=\"" + std::to_string(i + 1) + "\"><C>" + std::to_string(i) + "</C></Group>"; };
    // Grp and Chn differ from the names fnGroup uses, because here entries are taken by position
    // and not by element name.
    const std::string strWide =
        "<Grp id=\"7\">" + GaRepeat(130, [](int i) { return "<Chn>" + std::to_string(i + 1) + "</Chn>"; }) + "</Grp>";
    const struct {
        const char *pszWhat;
        std::string strBody;
        int nRet;
        std::function<void(const TNetDiskGroupChnCfg &)> fnCheck;
    } atCase[] = {
        {"20 announced and present: 16", "<GroupList num=\"20\">" + GaRepeat(20, fnGroup) + "</GroupList>", NET_OK,
         [](const TNetDiskGroupChnCfg &t) {
             EXPECT_EQ(16, t.nGroupNum);
             EXPECT_EQ(16, t.atGroup[15].nGroupId);
             EXPECT_EQ(1, t.atGroup[15].nChnNum);
             EXPECT_EQ(15, t.atGroup[15].anChnId[0]);
         }},
        {"a group of 130 children, whatever their names: 128", "<GroupList num=\"1\">" + strWide + "</GroupList>",
         NET_OK,
         [](const TNetDiskGroupChnCfg &t) {
             EXPECT_EQ(7, t.atGroup[0].nGroupId);
             EXPECT_EQ(128, t.atGroup[0].nChnNum);
             // Channels are numbered from 1, so the last slot holds 128, and 129 and 130 are
             // dropped.
             EXPECT_EQ(128, t.atGroup[0].anChnId[127]);
         }},
        {"3 announced, 2 present", "<GroupList num=\"3\">" + GaRepeat(2, fnGroup) + "</GroupList>",
         ERR_NET_PARSE_FAILED, nullptr},
        {"none present: the count as read", "<GroupList num=\"2\"></GroupList>", NET_OK,
         [](const TNetDiskGroupChnCfg &t) {
             // A list with no entries at all keeps its announced count and still succeeds, with
             // the groups cleared to 0. Once some entries are there, too few of them is a parse
             // failure, as in the row before.
             EXPECT_EQ(2, t.nGroupNum);
             EXPECT_EQ(0, t.atGroup[1].nChnNum);
         }},
        {"no count", "<GroupList>" + GaRepeat(1, fnGroup) + "</GroupList>", ERR_NET_PARSE_FAILED, nullptr},
        {"no list", GaRepeat(1, fnGroup), ERR_NET_PARSE_FAILED, nullptr},
    };
    for (const auto &tCase : atCase) {
        SCOPED_TRACE(tCase.pszWhat);
        Answer("/nvrcgi/disk/Group/Get/NvrChn", GaRoot("GetDiskGroupChnResp", tCase.strBody));
        auto pt = GaMarked<TNetDiskGroupChnCfg>();
        EXPECT_EQ(tCase.nRet, NET_GetChnDiskGroupCfg(m_dwHandle, pt.get()));
        if (tCase.fnCheck) {
            tCase.fnCheck(*pt);
        }
    }
}

TEST_F(DiskGroupAnswers, RefusedDisks)
{
    // Entry i has disk id i + 1 and otherwise fixed values, so the id alone tells the entries
    // apart.
    const auto fnErr = [](int i) {
        return "<ErrDisk id=\"" + std::to_string(i + 1) + "\"><GroupID>2</GroupID><ErrCode>1801</ErrCode></ErrDisk>";
    };
    const struct {
        const char *pszWhat;
        std::string strBody;
        int nRet;
        std::function<void(const TNetDiskGroupErrList &)> fnCheck;
    } atCase[] = {
        {"success whatever else the answer holds",
         "<Success>true</Success><ErrDiskList num=\"2\">" + GaRepeat(2, fnErr) + "</ErrDiskList>", NET_OK,
         [](const TNetDiskGroupErrList &t) {
             // Success ends the reading: the two entries in the same answer are not taken over,
             // and the list stays cleared.
             EXPECT_EQ(1u, t.bSuccess);
             EXPECT_EQ(0, t.nErrDiskNum);
             EXPECT_EQ(0, t.atErrDisk[0].nDiskId);
         }},
        {"refused ones, named entries only", "<Success>false</Success><ErrDiskList num=\"2\">" + fnErr(0) +
                                                 "<Other id=\"5\"/>" + fnErr(1) + "</ErrDiskList>",
         NET_OK,
         [](const TNetDiskGroupErrList &t) {
             EXPECT_EQ(0u, t.bSuccess);
             ASSERT_EQ(2, t.nErrDiskNum);
             // The Other element stands second in the answer, but index 1 holds disk 2 and not 5.
             // Unlike the channel groups, this list goes by element name.
             EXPECT_EQ(2, t.atErrDisk[1].nDiskId);
             EXPECT_EQ(2, t.atErrDisk[1].nGroupId);
             EXPECT_EQ(1801, t.atErrDisk[1].nErrCode);
         }},
        {"no id reads 0, 70 announced keep 64",
         "<ErrDiskList num=\"70\">" + GaRepeat(70, [](int) { return std::string("<ErrDisk/>"); }) + "</ErrDiskList>",
         NET_OK,
         [](const TNetDiskGroupErrList &t) {
             // This answer has no Success element, and its list is read as it would be after
             // "false".
             EXPECT_EQ(64, t.nErrDiskNum);
             EXPECT_EQ(0, t.atErrDisk[63].nDiskId);
         }},
        {"false without a list", "<Success>false</Success>", ERR_NET_PARSE_FAILED, nullptr},
        {"3 announced, 2 present", "<ErrDiskList num=\"3\">" + GaRepeat(2, fnErr) + "</ErrDiskList>",
         ERR_NET_PARSE_FAILED, nullptr},
        {"no count", "<ErrDiskList>" + GaRepeat(1, fnErr) + "</ErrDiskList>", ERR_NET_PARSE_FAILED, nullptr},
    };
    TNetDiskGroupDiskCfg tCfg;
    // An all-zero configuration is enough, since the rows differ only in the answer.
    memset(&tCfg, 0, sizeof(tCfg));
    for (const auto &tCase : atCase) {
        SCOPED_TRACE(tCase.pszWhat);
        Answer("/nvrcgi/disk/Group/Set/Disks", GaRoot("SetDiskGroupDisksResp", tCase.strBody), "SetDiskGroupDisksReq");
        auto pt = GaMarked<TNetDiskGroupErrList>();
        EXPECT_EQ(tCase.nRet, NET_SetGroupDiskList(m_dwHandle, tCfg, pt.get()));
        if (tCase.fnCheck) {
            tCase.fnCheck(*pt);
        }
    }
}

TEST_F(DiskGroupAnswers, RaidArray)
{
    // Only the second disk says "true"; the others say "TRUE", which must read as 0 because the
    // word is matched exactly.
    const auto fnDisk = [](int i) {
        return "<Disk><DiskID>" + std::to_string(i + 1) + "</DiskID><HotBackup>" + (i == 1 ? "true" : "TRUE") +
               "</HotBackup></Disk>";
    };
    const std::string strList2 = "<DiskList num=\"2\">" + GaRepeat(2, fnDisk) + "</DiskList>";
    const struct {
        const char *pszWhat;
        std::string strBody;
        int nRet;
        std::function<void(const TNetRaidInfo &)> fnCheck;
    } atCase[] = {
        {"degraded RAID10", "<RaidType>RAID10</RaidType><RaidName>n</RaidName><Status>degraded</Status>"
                            "<TotalSize>8000000000</TotalSize>" + strList2,
         NET_OK,
         [](const TNetRaidInfo &t) {
             EXPECT_EQ(static_cast<u32>(NET_RAID_10), t.eRaidType);
             EXPECT_EQ(static_cast<u32>(NET_RAID_STATUS_DEGRADED), t.eRaidStatus);
             // 8000000000 does not fit in 32 bits, so a narrower size field or parser would show
             // here.
             EXPECT_EQ(8000000000ULL, t.ullTotalSize);
             ASSERT_EQ(2, t.nDiskNum);
             EXPECT_EQ(0u, t.atDisk[0].bHotBackup);
             EXPECT_EQ(1u, t.atDisk[1].bHotBackup);
             EXPECT_EQ(2, t.atDisk[1].nDiskId);
         }},
        {"words with capitals are not known", "<RaidType>raid1</RaidType><RaidName>n</RaidName><Status>Degraded</Status>" +
                                                  strList2,
         NET_OK,
         [](const TNetRaidInfo &t) {
             // An unknown word gives 0 and the call succeeds, while a missing level or state
             // element is a parse failure.
             EXPECT_EQ(0u, t.eRaidType);
             EXPECT_EQ(0u, t.eRaidStatus);
         }},
        {"20 announced and present: 16", kGaRaidHead + "<DiskList num=\"20\">" + GaRepeat(20, fnDisk) + "</DiskList>",
         NET_OK, [](const TNetRaidInfo &t) { EXPECT_EQ(16, t.atDisk[15].nDiskId); }},
        {"a name of 100 characters keeps 64", "<RaidType>RAID1</RaidType><RaidName>" + std::string(100, 'n') +
                                                  "</RaidName><Status>clean</Status>" + strList2,
         NET_OK, [](const TNetRaidInfo &t) { EXPECT_EQ(std::string(64, 'n'), t.szRaidName); }},
        {"3 announced, 2 present", kGaRaidHead + "<DiskList num=\"3\">" + GaRepeat(2, fnDisk) + "</DiskList>",
         ERR_NET_PARSE_FAILED, nullptr},
        {"no name", "<RaidType>RAID1</RaidType><Status>clean</Status>" + strList2, ERR_NET_PARSE_FAILED, nullptr},
        {"no level", "<RaidName>n</RaidName><Status>clean</Status>" + strList2, ERR_NET_PARSE_FAILED, nullptr},
        {"no state", "<RaidType>RAID1</RaidType><RaidName>n</RaidName>" + strList2, ERR_NET_PARSE_FAILED, nullptr},
        {"no member list", kGaRaidHead, ERR_NET_PARSE_FAILED, nullptr},
        {"no member count", kGaRaidHead + "<DiskList>" + GaRepeat(1, fnDisk) + "</DiskList>", ERR_NET_PARSE_FAILED,
         nullptr},
    };
    for (const auto &tCase : atCase) {
        SCOPED_TRACE(tCase.pszWhat);
        Answer("/nvrcgi/disk/RAID/Status", GaRoot("GetRaidStatusResp", tCase.strBody));
        auto pt = GaMarked<TNetRaidInfo>();
        // In the rows that announce 20 members or a name of 100 characters, the call must cut to
        // 16 entries and 64 characters and still return NET_OK. The name has to be terminated
        // after the cut, as it is compared as a string.
        EXPECT_EQ(tCase.nRet, NET_GetRaidInfo(m_dwHandle, pt.get()));
        if (tCase.fnCheck) {
            tCase.fnCheck(*pt);
        }
    }
}

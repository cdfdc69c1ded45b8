// Answers of the initialisation, storage-mode, standby and network-disk calls
// that the demo recorder's model does not give, through NET_: truncated task
// identifiers, the misspelt progress element, required elements, words outside
// their tables, result counts cut to one byte and to the array.
#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <memory>
#include <string>

#include "netsdk.h"
#include "netsdkdisk.h"
#include "sdkcallsuite.h"

namespace {

const char kDaXml[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// The inner text is inserted without escaping, so a case can supply elements, attributes or
// nothing at all.
std::string DaRoot(const char *pszRoot, const std::string &strInner)
{
    return kDaXml + std::string("<") + pszRoot + ">" + strInner + "</" + pszRoot + ">";
}

}  // namespace

class DiskSetAnswers : public CSdkCallSuite {
protected:
    void SetUp() override
    {
        CSdkCallSuite::SetUp();
        m_dwHandle = Login();
    }
    u32 m_dwHandle = 0;
};

TEST_F(DiskSetAnswers, InitialisationTaskAndProgress)
{
    const struct {
        const char *pszWhat;
        std::string strBody;
        int nRet;
        // The expected task is 16 bits wide: 70000 - 65536 = 4464 is what remains of the first
        // case.
        u16 wTask;
    } atInit[] = {
        {"an identifier above 16 bits keeps its low ones", DaRoot("InitDiskResp", "<TaskID>70000</TaskID>"), NET_OK,
         70000 & 0xFFFF},
        {"no identifier: 0, and still a success", DaRoot("InitDiskResp", ""), NET_OK, 0},
        {"another root", DaRoot("InitDiskRsp", "<TaskID>5</TaskID>"), ERR_NET_PARSE_FAILED, 0},
    };
    for (const auto &tCase : atInit) {
        SCOPED_TRACE(tCase.pszWhat);
        Answer("/nvrcgi/disk/Init/Start/4", tCase.strBody);
        // Both ways to start an initialisation get the same answer and must treat it alike.
        for (bool bEx : {false, true}) {
            // A start value that no case expects: the zeros in the table prove that the call
            // writes the task even when the answer cannot be used.
            u16 wTask = 999;
            TNetInitDiskParam tParam = {};
            tParam.byDiskId = 4;
            EXPECT_EQ(tCase.nRet, bEx ? NET_InitDiskEx(m_dwHandle, 4, &wTask) : NET_InitDisk(m_dwHandle, tParam, &wTask));
            EXPECT_EQ(tCase.wTask, wTask);
        }
    }

    const struct {
        const char *pszWhat;
        std::string strBody;
        int nRet;
        s32 nProgress;
        u32 dwState;
    } atQuery[] = {
        {"running at 45", "<Progess>45</Progess><State>running</State>", NET_OK, 45, NET_DISK_INIT_RUNNING},
        {"the usual spelling is not read", "<Progress>45</Progress><State>done</State>", NET_OK, 0, NET_DISK_INIT_DONE},
        {"idle", "<State>idle</State>", NET_OK, 0, NET_DISK_INIT_IDLE},
        {"an unknown state leaves the caller's word", "<Progess>10</Progess><State>Running</State>", NET_OK, 10, 0xABCD},
        {"no state", "<Progess>45</Progess>", ERR_NET_PARSE_FAILED, 45, 0xABCD},
    };
    for (const auto &tCase : atQuery) {
        SCOPED_TRACE(tCase.pszWhat);
        // 65535 is the highest 16-bit task and has to appear unsigned in the path.
        Answer("/nvrcgi/disk/Init/Query/65535", DaRoot("QueryInitDiskResp", tCase.strBody));
        // The two outputs behave differently when nothing usable arrives: a missing progress is
        // written as 0, while an unknown or missing state leaves 0xABCD in place. In the last case
        // the progress is already stored when the call fails.
        s32 nProgress = -7;
        u32 dwState = 0xABCD;
        EXPECT_EQ(tCase.nRet, NET_QueryDiskInitProgress(m_dwHandle, 65535, &nProgress, &dwState));
        EXPECT_EQ(tCase.nProgress, nProgress);
        EXPECT_EQ(tCase.dwState, dwState);
    }
}

TEST_F(DiskSetAnswers, StorageModeAndStandby)
{
    // Marks an output that the call did not touch, as this value is none of the expected modes.
    const u32 kLeft = 0xABCD;
    const struct {
        const char *pszWhat;
        std::string strBody;
        int nRet;
        // An unknown current mode reads as quota, but an unknown configured mode leaves the
        // caller's word alone. Without opt the current mode reads as quota although the element
        // says Group, so outputs of a failed call must not be used.
        u32 dwCur, dwCfg, dwOpt;
    } atMode[] = {
        {"group now, both offered, quota configured", "<Mode opt=\"Quota,Group\">Group</Mode><CfgMode>Quota</CfgMode>",
         NET_OK, NET_DISK_MODE_GROUP, NET_DISK_MODE_QUOTA, NET_DISK_MODE_QUOTA | NET_DISK_MODE_GROUP},
        {"offers by substring, unknown words", "<Mode opt=\"xGroupx\">group</Mode><CfgMode>none</CfgMode>", NET_OK,
         NET_DISK_MODE_QUOTA, kLeft, NET_DISK_MODE_GROUP},
        {"no opt", "<Mode>Group</Mode><CfgMode>Quota</CfgMode>", ERR_NET_PARSE_FAILED, NET_DISK_MODE_QUOTA, kLeft, 0},
        {"no configured mode", "<Mode opt=\"\">Group</Mode>", ERR_NET_PARSE_FAILED, NET_DISK_MODE_GROUP, kLeft, 0},
    };
    for (const auto &tCase : atMode) {
        SCOPED_TRACE(tCase.pszWhat);
        Answer("/nvrcgi/disk/Mode/Get", DaRoot("GetDiskMangModeResp", tCase.strBody));
        u32 dwCur = kLeft, dwCfg = kLeft, dwOpt = kLeft;
        EXPECT_EQ(tCase.nRet, NET_GetDiskStoreMode(m_dwHandle, &dwCur, &dwCfg, &dwOpt));
        EXPECT_EQ(tCase.dwCur, dwCur);
        EXPECT_EQ(tCase.dwCfg, dwCfg);
        EXPECT_EQ(tCase.dwOpt, dwOpt);
    }

    const struct {
        const char *pszWhat;
        std::string strBody;
        int nRet;
        // The values follow the order of the structure's members, with the maximum before the
        // minimum: 60 and then 5 in the first case.
        TNetDiskStandbyCfg tWant;
    } atStandby[] = {
        {"all there", "<StandByEnable>true</StandByEnable><StandbyTime min=\"5\" max=\"60\">20</StandbyTime>", NET_OK,
         {1, 20, 60, 5}},
        {"no limits read 0, a capital True is false", "<StandByEnable>True</StandByEnable><StandbyTime>20</StandbyTime>",
         NET_OK, {0, 20, 0, 0}},
        {"no time", "<StandByEnable>true</StandByEnable>", ERR_NET_PARSE_FAILED, {1, 0, 0, 0}},
    };
    for (const auto &tCase : atStandby) {
        SCOPED_TRACE(tCase.pszWhat);
        Answer("/nvrcgi/disk/GetDiskStandBy", DaRoot("GetDiskStandByResp", tCase.strBody));
        TNetDiskStandbyCfg tCfg;
        // Together with memcmp this demands that the whole structure is written, also on failure:
        // the case without a time must come back as 1, 0, 0, 0 with no marked byte left.
        memset(&tCfg, 0x5A, sizeof(tCfg));
        EXPECT_EQ(tCase.nRet, NET_GetDiskAdvanceCfg(m_dwHandle, &tCfg));
        EXPECT_EQ(0, memcmp(&tCase.tWant, &tCfg, sizeof(tCfg)));
    }
}

TEST_F(DiskSetAnswers, NetworkDiskResults)
{
    const std::string strLong(200, 'r');
    std::string strFull;
    // t0 to t129, two more than the result array keeps, so that the cut at 128 can be seen.
    for (int i = 0; i < 130; i++) {
        strFull += "<R>t" + std::to_string(i) + "</R>";
    }
    const struct {
        const char *pszWhat;
        std::string strBody;
        int nRet;
        // Left null where the return code is all that counts. The loop tests it first, because
        // calling an empty std::function throws.
        std::function<void(const TNetNetDiskResult &)> fnCheck;
    } atCase[] = {
        {"200 announced, 130 present: 128 kept", "<Finished>true</Finished><ResultList num=\"200\">" + strFull +
                                                     "</ResultList>",
         NET_OK,
         [](const TNetNetDiskResult &t) {
             EXPECT_EQ(1u, t.bFinished);
             EXPECT_EQ(128, t.byResultNum);
             EXPECT_STREQ("t127", t.aszResult[127]);
         }},
        {"the count is one byte: 300 is 44", "<ResultList num=\"300\">" + strFull + "</ResultList>", NET_OK,
         [](const TNetNetDiskResult &t) {
             EXPECT_EQ(0u, t.bFinished);
             // 300 - 256 = 44. The cut to one byte comes before the limit of the array, otherwise
             // 128 would be kept.
             EXPECT_EQ(44, t.byResultNum);
         }},
        {"3 announced, 2 present", "<ResultList num=\"3\"><R>a</R><R>b</R></ResultList>", ERR_NET_PARSE_FAILED, nullptr},
        {"any attribute name, none present: the count as read, empty texts",
         "<Finished>TRUE</Finished><ResultList n=\"2\"></ResultList>", NET_OK,
         [](const TNetNetDiskResult &t) {
             // The word is compared with its case, so TRUE does not count as finished.
             EXPECT_EQ(0u, t.bFinished);
             // A list with no entries passes with the announced 2, while a list that merely runs
             // short, as in the case of 3 with 2 present, is an error.
             EXPECT_EQ(2, t.byResultNum);
             EXPECT_STREQ("", t.aszResult[0]);
             EXPECT_STREQ("", t.aszResult[1]);
         }},
        {"no count at all", "<ResultList><R>a</R></ResultList>", ERR_NET_PARSE_FAILED, nullptr},
        {"no list", "<Finished>true</Finished>", ERR_NET_PARSE_FAILED, nullptr},
        {"a 200-character result keeps 128", "<ResultList num=\"1\"><X>" + strLong + "</X><Y>more</Y></ResultList>",
         NET_OK,
         [strLong](const TNetNetDiskResult &t) {
             EXPECT_EQ(1, t.byResultNum);
             // The text ends after exactly 128 characters, and the empty next entry shows that the
             // rest did not spill over.
             EXPECT_EQ(strLong.substr(0, 128), t.aszResult[0]);
             EXPECT_STREQ("", t.aszResult[1]);
         }},
    };
    for (const auto &tCase : atCase) {
        SCOPED_TRACE(tCase.pszWhat);
        // 4000000000 is above 2147483647, so a task printed as a signed number would ask for a
        // different path and miss this answer.
        Answer("/nvrcgi/disk/NetDisk/Result/4000000000", DaRoot("ResultNetDiskResp", tCase.strBody));
        std::unique_ptr<TNetNetDiskResult> pt(new TNetNetDiskResult);
        memset(pt.get(), 0x5A, sizeof(TNetNetDiskResult));
        EXPECT_EQ(tCase.nRet, NET_GetNetDisk(m_dwHandle, 4000000000u, pt.get()));
        if (tCase.fnCheck) {
            tCase.fnCheck(*pt);
        }
    }

    Answer("/nvrcgi/disk/NetDisk/Search", DaRoot("SearchNetDiskResp", "<TaskId>4000000001</TaskId>"), "SearchNetDiskReq");
    TNetNetDiskParam tParam = {};
    u32 dwTask = 0;
    EXPECT_EQ(NET_OK, NET_SearchNetDisk(m_dwHandle, tParam, &dwTask));
    // Search tasks keep all 32 bits, unlike the initialisation tasks above, which are cut to 16.
    EXPECT_EQ(4000000001u, dwTask);
}

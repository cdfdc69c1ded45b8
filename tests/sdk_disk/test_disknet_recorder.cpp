// Network disks against the demo recorder's storage server: a search polled to
// its end and one result added to the disk list, the password checked with
// base64 -d and the user name with iconv as the recorder received them (it
// runs with secrets logged), the request shapes, the disk-manager codes, and
// that neither the SDK's log nor its returned buffers keep the password.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "core/memory/memmgr.h"
#include "netsdk.h"
#include "netsdkdisk.h"
#include "netsdktoolrun.h"
#include "sdkcallsuite.h"
#include "ulx/debuglog.h"

using testing::HasSubstr;
using testing::Not;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

const char kNdSearch[] = "/nvrcgi/disk/NetDisk/Search";
const char kNdAdd[] = "/nvrcgi/disk/NetDisk/Add";
const char kNdPassword[] = "S3cret:pw/+";
const char kNdUser[] = "存储管理";
const char kNdTarget[] = "/export/视频";

// The expression is wrapped in single quotes for the shell and must not contain any. A failing
// xmllint gives an empty string, because its messages are thrown away.
std::string NdSent(const nlohmann::json &tReq, const std::string &strXPath)
{
    std::string str = RunWithInput("xmllint --xpath '" + strXPath + "' - 2>/dev/null", LoggedBody(tReq));
    if (!str.empty() && str.back() == '\n') {
        str.pop_back();
    }
    return str;
}

// The defaults match the storage server that SetUp configures, so a plain call is accepted and
// another password is refused. szResult stays empty from the memset, and the password has to fit
// its field, as strcpy does not check.
TNetNetDiskParam NdParam(const char *pszPassword = kNdPassword)
{
    TNetNetDiskParam t;
    memset(&t, 0, sizeof(t));
    t.eNetDiskType = NET_NETDISK_NAS;
    strcpy(t.szIp, "192.0.2.61");
    t.wPort = 2049;
    strcpy(t.szUserName, Gbk(kNdUser).c_str());
    strcpy(t.szPassword, pszPassword);
    return t;
}

}  // namespace

class DiskNetRecorder : public CSdkCallSuite {
protected:
    static void SetUpTestSuite()
    {
        TRecSimOptions tOptions;
        // The option has to be in place when the recorder starts, which is why the suite starts it
        // with options of its own.
        tOptions.bLogSecrets = true;  // the tests read the password as the recorder received it
        StartSuite(tOptions);
    }
    static void TearDownTestSuite() { StopSuite(); }

    void SetUp() override
    {
        CSdkCallSuite::SetUp();
        // Set before each test, and needed after the base has done its part. One target is plain
        // ASCII and the other is not, so both sides of the text conversion are seen.
        ASSERT_TRUE(s_pRec->SetState({{"disk", {{"storage_server", {{"kind", "NAS"}, {"ip", "192.0.2.61"},
                                                                    {"port", 2049}, {"user", kNdUser},
                                                                    {"password", kNdPassword},
                                                                    {"targets", {"/export/video", kNdTarget}}}}}}}));
    }
};

TEST_F(DiskNetRecorder, SearchPolledToItsEndThenOneResultAdded)
{
    const u32 dwHandle = Login();
    TNetNetDiskParam tParam = NdParam();
    // Filled on purpose: the count of 0 Result elements below proves that a search leaves this
    // field out.
    strcpy(tParam.szResult, "never sent by a search");
    u32 dwTask = 0;
    ASSERT_EQ(NET_OK, NET_SearchNetDisk(dwHandle, tParam, &dwTask));
    const nlohmann::json tReq = Only(kNdSearch);
    EXPECT_TRUE(WellFormed(Body(tReq)));
    EXPECT_EQ("NAS|192.0.2.61|2049|0", NdSent(tReq, "concat(//SearchNetDiskReq/NetDiskType,\"|\",//SearchNetDiskReq/IP,"
                                                    "\"|\",//SearchNetDiskReq/Port,\"|\",count(//Result))"));
    // Decoded by a separate tool, so the check does not lean on the SDK's own encoder.
    EXPECT_EQ(kNdPassword, RunWithInput("base64 -d", NdSent(tReq, "string(//SearchNetDiskReq/Password)")));
    EXPECT_EQ(Gbk(kNdUser), RunWithInput("iconv -f UTF-8 -t GBK",
                                         NdSent(tReq, "string(//SearchNetDiskReq/Username)")));

    std::unique_ptr<TNetNetDiskResult> ptResult(new TNetNetDiskResult);
    int nPolls = 0;
    do {
        // Lets ten polls through, with nPolls from 0 to 9, and aborts at the eleventh; a search
        // that did not finish would otherwise hang the test.
        ASSERT_LT(nPolls++, 10);
        ASSERT_EQ(NET_OK, NET_GetNetDisk(dwHandle, dwTask, ptResult.get()));
    } while (ptResult->bFinished == 0);
    // The first answer was unfinished and the second final, so the loop really went round once.
    EXPECT_EQ(2, nPolls);
    ASSERT_EQ(2, ptResult->byResultNum);
    EXPECT_STREQ("/export/video", ptResult->aszResult[0]);
    EXPECT_EQ(Gbk(kNdTarget), ptResult->aszResult[1]);

    // The result goes back in as it was returned, in GBK, and the add request below carries it as
    // UTF-8 again.
    strcpy(tParam.szResult, ptResult->aszResult[1]);
    ASSERT_EQ(NET_OK, NET_AddNetDisk(dwHandle, tParam));
    const nlohmann::json tAdd = Only(kNdAdd);
    EXPECT_TRUE(WellFormed(Body(tAdd)));
    EXPECT_EQ(kNdTarget, NdSent(tAdd, "string(//AddNetDiskReq/Result)"));

    std::unique_ptr<TNetDiskList> ptList(new TNetDiskList);
    ASSERT_EQ(NET_OK, NET_GetDiskList(dwHandle, ptList.get()));
    ASSERT_EQ(6, ptList->nDiskNum);
    // The list is asserted to hold six disks, so the new one is the last, at index 5 with id 6.
    const TNetDiskInfo &tNew = ptList->atDisk[5];
    EXPECT_EQ(6, tNew.byDiskId);
    EXPECT_EQ(static_cast<u32>(NET_DISK_NAS), tNew.eDiskType);
    EXPECT_EQ(Gbk(kNdTarget), tNew.szNetDiskName);
    EXPECT_STREQ("192.0.2.61", tNew.szNetDiskAddr);
}

TEST_F(DiskNetRecorder, RequestShapesAndTheRecordersCodes)
{
    const u32 dwHandle = Login();
    const int nLogin = ERR_NET_DM;
    u32 dwTask = 0;

    // no credentials: neither element, and this server wants them
    TNetNetDiskParam tBare = NdParam("");
    tBare.szUserName[0] = '\0';
    // A type outside the table drops its element altogether, unlike the words of a RAID request,
    // which go out as empty elements.
    tBare.eNetDiskType = 3;
    EXPECT_EQ(nLogin, NET_SearchNetDisk(dwHandle, tBare, &dwTask));
    EXPECT_EQ("<SearchNetDiskReq>\n\t<IP>192.0.2.61</IP>\n\t<Port>2049</Port>\n</SearchNetDiskReq>\n",
              Request(Only(kNdSearch)));
    // an add sends its result also when empty; the recorder has no such target
    EXPECT_EQ(ERR_NET_DM_DISK_ID_INVALID, NET_AddNetDisk(dwHandle, NdParam()));
    // The count tells an empty element from a missing one, as the text alone would be empty in
    // both cases.
    EXPECT_EQ("1|", NdSent(Only(kNdAdd), "concat(count(//AddNetDiskReq/Result),\"|\",//AddNetDiskReq/Result)"));

    EXPECT_EQ(nLogin, NET_SearchNetDisk(dwHandle, NdParam("wrong"), &dwTask));
    // With one place for searches, the first success occupies it. It is not polled to its end, so
    // the next search finds no room.
    ASSERT_TRUE(s_pRec->SetState({{"disk", {{"search_max", 1}}}}));
    ASSERT_EQ(NET_OK, NET_SearchNetDisk(dwHandle, NdParam(), &dwTask));
    EXPECT_EQ(ERR_NVR_DM_DISK_SEARCH_TASK_FULL, NET_SearchNetDisk(dwHandle, NdParam(), &dwTask));

    // every text near its full length: more than an add's 1 KB, nothing sent; a search has room for it
    TNetNetDiskParam tFull = NdParam("0123456789abcdef0123456789abcdef");
    // The last byte is left out and is still 0 from NdParam, so the text stays terminated.
    memset(tFull.szIp, '9', sizeof(tFull.szIp) - 1);
    std::string strUser;
    // One GBK character takes two bytes, and the condition keeps room for the terminator: a field
    // of 64 bytes would end up with 62 filled.
    while (strUser.size() + 2 < sizeof(tFull.szUserName)) {
        strUser += Gbk("储");
    }
    strcpy(tFull.szUserName, strUser.c_str());
    // An ampersand has to be escaped in XML and takes five characters there, so this field grows
    // far beyond its size in memory.
    memset(tFull.szResult, '&', sizeof(tFull.szResult) - 1);
    ASSERT_TRUE(s_pRec->ClearLog());
    EXPECT_EQ(ERR_NET_SEND_OUT_MEM, NET_AddNetDisk(dwHandle, tFull));
    EXPECT_TRUE(s_pRec->Requests(kNdAdd).empty());
    // The refusal is the server's answer to the credentials, which shows that the same texts fit
    // into a search and reached the recorder.
    EXPECT_EQ(nLogin, NET_SearchNetDisk(dwHandle, tFull, &dwTask));

    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SearchNetDisk(dwHandle, NdParam(), nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetNetDisk(dwHandle, 1, nullptr));
    // The one request is the full-length search; the call without a task pointer was turned down
    // before sending.
    EXPECT_EQ(1u, s_pRec->Requests(kNdSearch).size());
}

TEST_F(DiskNetRecorder, ThePasswordStaysOutOfTheLogAndTheReturnedBuffers)
{
    const u32 dwHandle = Login();
    // Without line wrapping, so that the encoded password can be searched for as one piece.
    const std::string strBase64 = RunWithInput("base64 -w0", kNdPassword);
    ASSERT_FALSE(strBase64.empty());
    // Opened up fully, since a log that prints little would pass the check without proving
    // anything.
    DebugLogModule(DEBUGLOG_MOD_NETSDK)->nStdoutLevel = 255;
    CaptureStdout();
    u32 dwTask = 0;
    ASSERT_EQ(NET_OK, NET_SearchNetDisk(dwHandle, NdParam(), &dwTask));
    TNetNetDiskParam tAdd = NdParam();
    strcpy(tAdd.szResult, "/export/video");
    EXPECT_EQ(NET_OK, NET_AddNetDisk(dwHandle, tAdd));
    const std::string strLog = GetCapturedStdout();
    EXPECT_THAT(strLog, Not(HasSubstr(strBase64)));
    EXPECT_THAT(strLog, Not(HasSubstr(kNdPassword)));
    // The counter-check: the password did travel in exactly this form, so its absence from the log
    // is not due to looking for the wrong text.
    EXPECT_THAT(s_pRec->Requests(kNdAdd).at(0).dump(), HasSubstr(strBase64));

    // a recorder that went away: the request was built but never answered, so only a wipe clears it
    std::unique_ptr<CRecSim> pGone = StartRecorderAt("127.0.0.2");
    ASSERT_TRUE(pGone);
    TNetLoginInfo tInfo;
    memset(&tInfo, 0, sizeof(tInfo));
    // Address and port are both handed over in network byte order.
    tInfo.dwIPv4 = inet_addr("127.0.0.2");
    tInfo.wPort = htons(pGone->Port());
    strcpy(tInfo.szUserName, "admin");
    strcpy(tInfo.szPassword, "Demo@1234");
    u32 dwGone = 0;
    ASSERT_EQ(NET_OK, NET_LoginEx(tInfo, &dwGone, nullptr));
    m_vecHandles.push_back(dwGone);
    // Stopped after the login, so the handle is valid and the calls fail at the connection, after
    // the request text was built.
    pGone->Stop();
    EXPECT_EQ(ERR_NET_CONNECT_FAILED, NET_AddNetDisk(dwGone, tAdd));
    EXPECT_EQ(ERR_NET_CONNECT_FAILED, NET_SearchNetDisk(dwGone, tAdd, &dwTask));
    // every free block of both classes the calls used is clear of the request
    for (u32 dwClass : {static_cast<u32>(MEMTYPE_1K), static_cast<u32>(MEMTYPE_8K)}) {
        std::vector<char *> vecBlocks;
        // Blocks are held until the pool is empty; freeing them one at a time could return the
        // same block again and again. The class value is also the block size in bytes, which the
        // string below relies on.
        while (char *p = CMemMgr::GetInstance()->Alloc(dwClass)) {
            vecBlocks.push_back(p);
        }
        ASSERT_FALSE(vecBlocks.empty());
        for (char *p : vecBlocks) {
            // Built with an explicit length, because the search has to go on past zero bytes to
            // the end of the block.
            const std::string strBlock(p, dwClass);
            EXPECT_EQ(std::string::npos, strBlock.find(strBase64)) << dwClass;
            // This is the shared ending of the root names AddNetDiskReq and SearchNetDiskReq, so
            // it finds leftovers of either request.
            EXPECT_EQ(std::string::npos, strBlock.find("NetDiskReq")) << dwClass;
        }
        // The pool belongs to the whole process, so the blocks go back under the class they were
        // taken from.
        for (char *p : vecBlocks) {
            CMemMgr::GetInstance()->Free(p, dwClass);
        }
    }
}

// The activation, upgrade and external-device builders against hand-written
// request texts, and their parsers on tables of answers, malformed ones
// included.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "api/devices/devxml.h"
#include "apixmltest.h"
#include "core/memory/memmgr.h"
#include "netsdklogcapture.h"
#include "netsdktoolrun.h"

using testing::HasSubstr;
using testing::Not;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Fixture for the tests below. It adds only suite-wide setup to ApiXmlTest, whose Build and Text
// helpers drive the builders and feed the parsers.
class TaskXml : public ApiXmlTest {
protected:
    // googletest runs this once before the first test of the suite, so the tests share one
    // initialised memory manager and none of them sets it up itself.
    static void SetUpTestSuite() { ASSERT_TRUE(CMemMgr::GetInstance()->Init()); }
};

// Makes a heap object with every byte set to nByte. Parser tests pass 0x5A so that an untouched
// field stays recognisable: a u32 reads 0x5A5A5A5A and a char reads 0x5A. Builder tests use the
// default 0, which also terminates every text field.
template <class T>
std::unique_ptr<T> Pattern(int nByte = 0)
{
    std::unique_ptr<T> p(new T);
    // Overwrites the object byte by byte after construction, so T has to be a plain struct. A
    // member with a constructor or a virtual table would be destroyed here.
    memset(p.get(), nByte, sizeof(T));
    return p;
}

// Fills one device entry with fixed port, MAC, protocol version and secure code, so that only
// address and protocol vary between tests. dwIp is in network byte order, as inet_addr returns it,
// and pszIp has to fit szIp because strcpy does not check.
TNetDevActiveItem Item(const char *pszIp, u32 dwIp, u32 eProto)
{
    TNetDevActiveItem t;
    // Clears the whole struct first, so fields not set below go to the builder as zero rather than
    // as stack contents.
    memset(&t, 0, sizeof(t));
    strcpy(t.szIp, pszIp);
    t.dwIp = dwIp;
    t.eProto = eProto;
    t.wPort = 80;
    strcpy(t.szMac, "02:00:00:00:00:01");
    strcpy(t.szExtProtoVer, "2.0");
    strcpy(t.szSecureCode, "sc");
    return t;
}

// Counts occurrences of strWhat, overlapping ones included, because each search resumes one
// character after the last hit. Callers put the closing bracket or a space into the pattern to
// keep longer tag names out: "<Dev>" does not match "<DevList".
size_t Count(const std::string &str, const std::string &strWhat)
{
    size_t n = 0;
    for (size_t nAt = str.find(strWhat); nAt != std::string::npos; nAt = str.find(strWhat, nAt + 1)) {
        n++;
    }
    return n;
}

// ---- activation ------------------------------------------------------------------------------------

TEST_F(TaskXml, ActivationRequests)
{
    auto pt = Pattern<TNetDevActiveTaskParam>();
    pt->bAdminPwdFlag = 1;
    pt->bAdminEmailFlag = 1;
    // With both admin flags set the builder has to leave the password out. The full comparison
    // below contains no Password or Email element, so a leak of this text would fail it.
    strcpy(pt->szPassword, "never sent");
    pt->wDevNum = 2;
    // An empty szIp makes the builder format dwIp instead. The LCAM protocol is also the case that
    // produces no Proto element in the expected text.
    pt->atDev[0] = Item("", inet_addr("192.168.1.64"), NET_DEVPROTO_LCAM);
    // Both address forms are filled and differ on purpose: the request has to carry the text one,
    // so szIp wins over dwIp whenever it is not empty.
    pt->atDev[1] = Item("192.0.2.9", inet_addr("10.0.0.1"), NET_DEVPROTO_IPCSEARCH);
    TMsg tMsg = Build(MEMTYPE_40K, [&](char *psz, int n) {
        return BuildXmlCreateDevActiveTask(kBlock, psz, n, pt.get());
    });
    ASSERT_EQ(1, tMsg.nRet);
    EXPECT_EQ("<DevActiveCreateTaskReq>\n\t<AdminPwdFlag>true</AdminPwdFlag>\n\t<AdminEmailFlag>true</AdminEmailFlag>\n"
              "\t<DevList num=\"2\">\n"
              "\t\t<Dev>\n\t\t\t<Ip>192.168.1.64</Ip>\n\t\t\t<Port>80</Port>\n\t\t\t<Mac>02:00:00:00:00:01</Mac>\n"
              "\t\t\t<ExtProtoVer>2.0</ExtProtoVer>\n\t\t\t<SecureCode>sc</SecureCode>\n\t\t</Dev>\n"
              "\t\t<Dev>\n\t\t\t<Proto>ipcsearch</Proto>\n\t\t\t<Ip>192.0.2.9</Ip>\n\t\t\t<Port>80</Port>\n"
              "\t\t\t<Mac>02:00:00:00:00:01</Mac>\n\t\t\t<ExtProtoVer>2.0</ExtProtoVer>\n\t\t\t<SecureCode>sc</SecureCode>\n"
              "\t\t</Dev>\n\t</DevList>\n</DevActiveCreateTaskReq>\n",
              tMsg.Request());
    EXPECT_EQ("POST /nvrcgi/chnmange/DevActive/CreateTask HTTP/1.1", tMsg.Head());
    EXPECT_TRUE(WellFormed(tMsg.Body()));

    // With the flags cleared, the task's own password and email have to appear, the password in
    // base64 and the email as plain text.
    pt->bAdminPwdFlag = 0;
    pt->bAdminEmailFlag = 0;
    strcpy(pt->szPassword, "Act1v@te!");
    strcpy(pt->szEmail, "ops@example.com");
    // The count exceeds the array of 32 entries. The builder writes the caller's 40 into the num
    // attribute but has to stop at 32 Dev elements, otherwise it would read past atDev.
    pt->wDevNum = 40;
    for (int i = 0; i < NET_MAX_ACTIVE_DEV_NUM; i++) {
        // The address is composed in host order and swapped by htonl, because dwIp is kept in
        // network order. Entry i gets last octet i, so the final entry, i = 31, ends in 31, and
        // that is looked up below.
        pt->atDev[i] = Item("", htonl(0xC0000200u + static_cast<u32>(i)), NET_DEVPROTO_ONVIF);
    }
    tMsg = Build(MEMTYPE_40K, [&](char *psz, int n) {
        return BuildXmlCreateDevActiveTask(kBlock, psz, n, pt.get());
    });
    ASSERT_EQ(1, tMsg.nRet);
    EXPECT_THAT(tMsg.Request(), HasSubstr("<AdminEmailFlag>false</AdminEmailFlag>\n\t<Password>QWN0MXZAdGUh</Password>\n"
                                          "\t<Email>ops@example.com</Email>\n\t<DevList num=\"40\">\n"));
    // Decodes the expected text with the external base64 tool, so the literal is checked by
    // something other than the encoder under test.
    EXPECT_EQ("Act1v@te!", RunWithInput("base64 -d", "QWN0MXZAdGUh"));
    EXPECT_EQ(32u, Count(tMsg.Request(), "<Dev>"));
    EXPECT_THAT(tMsg.Request(), HasSubstr("<Ip>192.0.2.31</Ip>"));

    auto ptAdd = Pattern<TNetDevActiveAddParam>();
    ptAdd->nTaskId = 7;
    ptAdd->wDevNum = 1;
    // An IPv6 address exists only as text, so dwIp stays 0 and the builder has to take szIp.
    ptAdd->atDev[0] = Item("fe80::1", 0, NET_DEVPROTO_RTMP);
    tMsg = Build(MEMTYPE_40K, [&](char *psz, int n) {
        return BuildXmlAddDevToActiveTask(kBlock, psz, n, ptAdd.get());
    });
    EXPECT_EQ("<DevActiveAddDevReq>\n\t<TaskId>7</TaskId>\n\t<DevList num=\"1\">\n\t\t<Dev>\n\t\t\t<Proto>rtmp</Proto>\n"
              "\t\t\t<Ip>fe80::1</Ip>\n\t\t\t<Port>80</Port>\n\t\t\t<Mac>02:00:00:00:00:01</Mac>\n"
              "\t\t\t<ExtProtoVer>2.0</ExtProtoVer>\n\t\t\t<SecureCode>sc</SecureCode>\n\t\t</Dev>\n\t</DevList>\n"
              "</DevActiveAddDevReq>\n",
              tMsg.Request());
    EXPECT_EQ("POST /nvrcgi/chnmange/DevActive/AddDev HTTP/1.1", tMsg.Head());
    // The state query takes the same parameter struct as the add request but sends only protocol,
    // address and port. MAC, protocol version and secure code are set in the entry and have to be
    // missing from the text.
    tMsg = Build(MEMTYPE_40K, [&](char *psz, int n) {
        return BuildXmlQueryDevActiveState(kBlock, psz, n, ptAdd.get());
    });
    EXPECT_EQ("<DevActiveStateReq>\n\t<TaskId>7</TaskId>\n\t<DevList num=\"1\">\n\t\t<Dev>\n\t\t\t<Proto>rtmp</Proto>\n"
              "\t\t\t<Ip>fe80::1</Ip>\n\t\t\t<Port>80</Port>\n\t\t</Dev>\n\t</DevList>\n</DevActiveStateReq>\n",
              tMsg.Request());
    tMsg = Build(MEMTYPE_1K, [](char *psz, int n) {
        return BuildXmlDestroyDevActiveTask(kBlock, psz, n, 7);
    });
    EXPECT_EQ("<DevActiveDestoryTaskReq>\n\t<TaskId>7</TaskId>\n</DevActiveDestoryTaskReq>\n", tMsg.Request());
    EXPECT_EQ("POST /nvrcgi/chnmange/DevActive/DestoryTask HTTP/1.1", tMsg.Head());
}

// Builds one ActiveState element. strState follows the Dev element as raw XML, so a caller can
// drop the state, add a reason or replace the device part to get a malformed entry.
std::string ActiveEntry(const std::string &strState, const std::string &strDev = "<Proto>onvif</Proto><Ip>192.0.2.5</Ip>"
                                                                                  "<Port>80</Port>")
{
    return "<ActiveState><Dev>" + strDev + "</Dev>" + strState + "</ActiveState>";
}

// Wraps entries into a complete activation answer. The declared count is passed apart from the
// entries, so a test can make the two disagree.
std::string ActiveAnswer(const char *pszNum, const std::string &strEntries)
{
    return std::string("<DevActiveStateResp><AllFinish>true</AllFinish><ActiveStateList num=\"") + pszNum + "\">" +
           strEntries + "</ActiveStateList></DevActiveStateResp>";
}

// Covers the activation state parser from good answers through oversized and malformed ones, then
// the create-task answers, which yield just a task number.
TEST_F(TaskXml, ActivationStateAnswers)
{
    // The 0x5A fill proves which fields the parser leaves alone. With a zero fill, a skipped field
    // and a field written as 0 would look the same.
    auto pt = Pattern<TNetDevActiveStateList>(0x5A);
    ASSERT_EQ(1, ParseXmlQueryDevActiveState(
                     Text(ActiveAnswer("3", ActiveEntry("<State>Success</State>") +
                                                ActiveEntry("<State>Fail</State><ErrReason>PwdWeak</ErrReason>",
                                                            "<Proto>gb28181</Proto><Ip>2001:db8::1</Ip><Port>5060</Port>") +
                                                ActiveEntry("<State>Doing</State>"))),
                     pt.get()));
    EXPECT_EQ(1u, pt->bAllFinish);
    ASSERT_EQ(3, pt->wDevNum);
    EXPECT_EQ(static_cast<u32>(NET_DEVACTIVE_SUCCESS), pt->atState[0].eState);
    EXPECT_EQ(0x5A5A5A5Au, pt->atState[0].eErrReason) << "read only for a failure";
    EXPECT_EQ(inet_addr("192.0.2.5"), pt->atState[0].tDev.dwIp);
    EXPECT_EQ(80, pt->atState[0].tDev.wPort);
    EXPECT_EQ(static_cast<u32>(NET_DEVACTIVE_FAIL), pt->atState[1].eState);
    EXPECT_EQ(static_cast<u32>(NET_DEVACTIVE_ERR_PWD_WEAK), pt->atState[1].eErrReason);
    // For an IPv6 address the numeric field holds 0xFFFFFFFF, the value inet_addr gives for text
    // that is not IPv4. The address is then usable only through szIp.
    EXPECT_EQ(0xFFFFFFFFu, pt->atState[1].tDev.dwIp);
    EXPECT_STREQ("2001:db8::1", pt->atState[1].tDev.szIp);
    EXPECT_EQ(static_cast<u32>(NET_DEVPROTO_GB28181), pt->atState[1].tDev.eProto);
    EXPECT_EQ(static_cast<u32>(NET_DEVACTIVE_DOING), pt->atState[2].eState);

    // Forty well-formed entries against an array of 32: the parser has to succeed and report 32,
    // keeping the count within the array.
    std::string strForty;
    for (int i = 0; i < 40; i++) {
        strForty += ActiveEntry("<State>Doing</State>");
    }
    pt = Pattern<TNetDevActiveStateList>();
    ASSERT_EQ(1, ParseXmlQueryDevActiveState(Text(ActiveAnswer("40", strForty)), pt.get()));
    EXPECT_EQ(32, pt->wDevNum);
    // A list that declares 4 entries but holds none is accepted, and the count stays 4. A list
    // that holds some entries but fewer than declared is refused, as the 3-against-2 case below
    // shows.
    ASSERT_EQ(1, ParseXmlQueryDevActiveState(Text(ActiveAnswer("4", "")), pt.get()));
    EXPECT_EQ(4, pt->wDevNum);

    // a state word outside the table leaves the field and is no failure
    pt = Pattern<TNetDevActiveStateList>();
    ASSERT_EQ(1, ParseXmlQueryDevActiveState(Text(ActiveAnswer("1", ActiveEntry("<State>Done</State>"))), pt.get()));
    // The struct was zero-filled just above, so 0 here means that the unknown word wrote nothing.
    EXPECT_EQ(0u, pt->atState[0].eState);
    // Answers that have to be refused, in order: a failure without a reason, no state, no
    // protocol, an empty address, no device, three declared but two present, no list at all, and
    // text that breaks off.
    for (const std::string &str : {
             ActiveAnswer("1", ActiveEntry("<State>Fail</State>")),
             ActiveAnswer("1", ActiveEntry("")),
             ActiveAnswer("1", ActiveEntry("<State>Success</State>", "<Ip>192.0.2.5</Ip>")),
             ActiveAnswer("1", ActiveEntry("<State>Success</State>", "<Proto>onvif</Proto><Ip></Ip>")),
             ActiveAnswer("1", "<ActiveState><State>Success</State></ActiveState>"),
             ActiveAnswer("3", ActiveEntry("<State>Success</State>") + ActiveEntry("<State>Success</State>")),
             std::string("<DevActiveStateResp><AllFinish>true</AllFinish></DevActiveStateResp>"),
             std::string("<DevActiveStateResp><ActiveStateList num=\"1\">"),
         }) {
        // A fresh struct for each case, so that nothing parsed from one answer can influence the
        // next.
        pt = Pattern<TNetDevActiveStateList>();
        EXPECT_EQ(0, ParseXmlQueryDevActiveState(Text(str), pt.get())) << str;
    }

    // 99 is a marker that none of the answers contains. It shows that a missing TaskId still
    // returns 1 without writing, so a caller has to preset the number to notice the gap.
    s32 nTask = 99;
    EXPECT_EQ(1, ParseXmlCreateDevActiveTask(Text("<DevActiveCreateTaskResp/>"), &nTask));
    EXPECT_EQ(99, nTask) << "no TaskId leaves the number";
    // Negative task numbers pass through unchanged; the parser does no range check on them.
    EXPECT_EQ(1, ParseXmlCreateDevActiveTask(Text("<DevActiveCreateTaskResp><TaskId>-3</TaskId></DevActiveCreateTaskResp>"),
                                             &nTask));
    EXPECT_EQ(-3, nTask);
    // A different root element is a failure, whereas the right root with no content, as above, is
    // not.
    EXPECT_EQ(0, ParseXmlCreateDevActiveTask(Text("<Other/>"), &nTask));
    EXPECT_EQ(1, ParseXmlCreateDevUpgradeTask(Text("<DevUpgradeCreateTaskResp><TaskId>12</TaskId>"
                                                   "</DevUpgradeCreateTaskResp>"),
                                              &nTask));
    EXPECT_EQ(12, nTask);
}

// ---- upgrade ---------------------------------------------------------------------------------------

TEST_F(TaskXml, UpgradeCreateRequest)
{
    auto pt = Pattern<TNetCreateDevUpgradeTaskInfo>();
    pt->wChnNum = 3;
    pt->anNvrChnId[0] = 3;
    pt->anNvrChnId[1] = 5;
    pt->anNvrChnId[2] = 9;
    // Copies three bytes without a terminator. The zero fill supplies it, which matters because
    // the log line checked below prints the head as text.
    memcpy(pt->szPkgHead, "PK\x03", 3);
    pt->nPkgHeadSize = 3;
    pt->nPkgTotalSize = 5000000;
    // Capture has to start before the builder runs and be ended by GetCapturedStdout before
    // another one starts, since googletest allows only one capture of stdout at a time.
    CaptureStdout();
    TMsg tMsg = Build(MEMTYPE_8K, [&](char *psz, int n) {
        return BuildXmlCreateDevUpgradeTask(kBlock, psz, n, pt.get());
    });
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("[BuildXml] base64buf=UEsD,tCreateDevUpgradeTaskInfo.szPkgHead=PK\x03,"
                                               "tCreateDevUpgradeTaskInfo.nPkgHeadSize=3\n"));
    ASSERT_EQ(1, tMsg.nRet);
    EXPECT_EQ("<DevUpgradeCreateTaskReq>\n\t<NvrChnIDs>3,5,9</NvrChnIDs>\n\t<PkgHead>UEsD</PkgHead>\n"
              "\t<PkgHeadSize>3</PkgHeadSize>\n\t<PkgTotalSize>5000000</PkgTotalSize>\n</DevUpgradeCreateTaskReq>\n",
              tMsg.Request());
    EXPECT_EQ("POST /nvrcgi/chnmange/DevUpgrade/CreateTask HTTP/1.1", tMsg.Head());
    // A channel count of 0 still sends the first channel, so the list is never empty.
    // anNvrChnId[0] has to be valid even then.
    pt->wChnNum = 0;
    tMsg = Build(MEMTYPE_8K, [&](char *psz, int n) {
        return BuildXmlCreateDevUpgradeTask(kBlock, psz, n, pt.get());
    });
    EXPECT_THAT(tMsg.Request(), HasSubstr("<NvrChnIDs>3</NvrChnIDs>"));
    // a full head of 512 bytes goes whole; more, or a negative size, is refused
    memset(pt->szPkgHead, 'h', sizeof(pt->szPkgHead));
    // 512 bytes are the largest accepted head. They encode to 171 groups of 4, that is 684
    // characters, which still fit the 8K request.
    pt->nPkgHeadSize = 512;
    tMsg = Build(MEMTYPE_8K, [&](char *psz, int n) {
        return BuildXmlCreateDevUpgradeTask(kBlock, psz, n, pt.get());
    });
    ASSERT_EQ(1, tMsg.nRet);
    // The option -w0 turns off the tool's line wrapping. Without it the reference would contain
    // newlines and never match the single-line element.
    EXPECT_THAT(tMsg.Request(), HasSubstr("<PkgHead>" + RunWithInput("base64 -w0", std::string(512, 'h')) + "</PkgHead>"));
    for (s32 nBad : {513, -1}) {
        pt->nPkgHeadSize = nBad;
        // Calls the builder directly and reuses the buffer of the last message, because only the
        // refusal matters and there is no request to inspect.
        EXPECT_EQ(0, BuildXmlCreateDevUpgradeTask(kBlock, tMsg.vBuf.data(), MEMTYPE_8K, pt.get())) << nBad;
    }
    // channels that do not fit 255 characters as text are refused, 64 short ones fit
    pt->nPkgHeadSize = 0;
    // The head size had to go back to 0 first, since the loop left it at -1 and that alone would
    // refuse the request. The count of 70 is above the array size, so the list has to end at
    // channel 64.
    pt->wChnNum = 70;
    for (int i = 0; i < NET_MAX_UPGRADE_CHN_NUM; i++) {
        // Ids 1 to 64 take 9 + 55 * 2 = 119 digits plus 63 commas, 182 characters in all, which is
        // below the limit of 255.
        pt->anNvrChnId[i] = i + 1;
    }
    tMsg = Build(MEMTYPE_8K, [&](char *psz, int n) {
        return BuildXmlCreateDevUpgradeTask(kBlock, psz, n, pt.get());
    });
    ASSERT_EQ(1, tMsg.nRet);
    EXPECT_THAT(tMsg.Request(), HasSubstr(",63,64</NvrChnIDs>"));
    // Twelve two-digit ids become ten-digit ones, each adding 8 characters: 182 + 96 = 278, which
    // is over 255. The builder has to refuse the whole request rather than send a shortened list,
    // which would upgrade the wrong set of channels.
    pt->anNvrChnId[10] = 1000000000;
    pt->anNvrChnId[11] = 1000000000;
    pt->anNvrChnId[12] = 1000000000;
    pt->anNvrChnId[13] = 1000000000;
    pt->anNvrChnId[14] = 1000000000;
    pt->anNvrChnId[15] = 1000000000;
    pt->anNvrChnId[16] = 1000000000;
    pt->anNvrChnId[17] = 1000000000;
    pt->anNvrChnId[18] = 1000000000;
    pt->anNvrChnId[19] = 1000000000;
    pt->anNvrChnId[20] = 1000000000;
    pt->anNvrChnId[21] = 1000000000;
    EXPECT_EQ(0, BuildXmlCreateDevUpgradeTask(kBlock, tMsg.vBuf.data(), MEMTYPE_8K, pt.get()));
}

// Sends the largest permitted chunk through the upload builder, then checks the lengths just
// outside the range and the two short upgrade requests that carry only a task number.
TEST_F(TaskXml, UpgradeChunkOfOneMegabyte)
{
    // One byte more than the maximum, so the later call with an oversized length still points at
    // memory that exists.
    std::vector<char> vecChunk(NET_UPGRADE_CHUNK_MAX + 1);
    for (size_t i = 0; i < vecChunk.size(); i++) {
        // The factor 7 is odd, so the bytes run through all 256 values before repeating. Zero
        // bytes are among them, the first at index 219 (219 * 7 + 3 = 1536 = 6 * 256), so code
        // that treated the chunk as a C string would cut it short.
        vecChunk[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    }
    // The buffer is 2 MiB because base64 grows the data by a third: a 1 MiB buffer could not hold
    // the encoded chunk.
    TMsg tMsg = Build(2097152, [&](char *psz, int n) {
        return BuildXmlUploadDevUpgradePkg(kBlock, psz, n, 4, 1048576, NET_UPGRADE_CHUNK_MAX, vecChunk.data());
    });
    ASSERT_EQ(1, tMsg.nRet);
    EXPECT_EQ("POST /nvrcgi/chnmange/DevUpgrade/Upload HTTP/1.1", tMsg.Head());
    const std::string strReq = tMsg.Request();
    // A result of 0 from find means that the request begins with this text, not merely that it
    // contains it.
    EXPECT_EQ(0u, strReq.find("<DevUpgradeUploadReq>\n\t<TaskId>4</TaskId>\n\t<DataStartPos>1048576</DataStartPos>\n"
                              "\t<DataBuf>"));
    // 9 is the length of "<DataBuf>", so nFrom points at the first base64 character. The end is
    // the position of the closing tag.
    const size_t nFrom = strReq.find("<DataBuf>") + 9;
    const std::string strB64 = strReq.substr(nFrom, strReq.find("</DataBuf>") - nFrom);
    // 1048576 bytes make 349526 groups of three, the last one padded, and 349526 * 4 = 1398104
    // characters.
    EXPECT_EQ(1398104u, strB64.size());
    // The reference string gets an explicit length because the data contains zero bytes. Comparing
    // inside EXPECT_TRUE also keeps a mismatch from printing both megabyte strings, which
    // EXPECT_EQ would do.
    EXPECT_TRUE(RunWithInput("base64 -d", strB64) == std::string(vecChunk.data(), NET_UPGRADE_CHUNK_MAX));
    EXPECT_THAT(strReq, HasSubstr("</DataBuf>\n\t<DateLen>1048576</DateLen>\n</DevUpgradeUploadReq>\n"));
    // Both ends of the range: an empty chunk and one byte over the maximum are refused, even
    // though the data behind the pointer is readable.
    for (u32 dwLen : {0u, NET_UPGRADE_CHUNK_MAX + 1u}) {
        EXPECT_EQ(0, BuildXmlUploadDevUpgradePkg(kBlock, tMsg.vBuf.data(), 2097152, 4, 0, dwLen, vecChunk.data()));
    }
    tMsg = Build(MEMTYPE_40K, [](char *psz, int n) {
        return BuildXmlQueryDevUpgradeState(kBlock, psz, n, 4);
    });
    EXPECT_EQ("<DevUpgradeStateReq>\n\t<TaskId>4</TaskId>\n</DevUpgradeStateReq>\n", tMsg.Request());
    tMsg = Build(MEMTYPE_1K, [](char *psz, int n) {
        return BuildXmlDestroyDevUpgradeTask(kBlock, psz, n, 4);
    });
    EXPECT_EQ("<DevUpgradeDestoryTaskReq>\n\t<TaskId>4</TaskId>\n</DevUpgradeDestoryTaskReq>\n", tMsg.Request());
    EXPECT_EQ("POST /nvrcgi/chnmange/DevUpgrade/DestoryTask HTTP/1.1", tMsg.Head());
}

// Wraps pszList into an upgrade state answer. The caller passes the list element itself, not just
// its entries, so a case can leave out the count or the entire list.
std::string UpgradeAnswer(const char *pszList)
{
    return std::string("<DevUpgradeStateResp><AllFinish>false</AllFinish>") + pszList + "</DevUpgradeStateResp>";
}

// Covers the upgrade state parser. It differs from the activation one in clearing each record
// before filling it, so a finished channel reports reason 0 rather than the caller's old bytes.
TEST_F(TaskXml, UpgradeStateAnswers)
{
    auto pt = Pattern<TNetDevUpgradeStateList>(0x5A);
    ASSERT_EQ(1, ParseXmlQueryDevUpgradeState(
                     Text(UpgradeAnswer("<UpgradeStateList num=\"2\"><UpgradeState id=\"3\"><State>Done</State>"
                                        "</UpgradeState><UpgradeState id=\"5\"><State>Error</State>"
                                        "<ErrReason>Check_err</ErrReason></UpgradeState></UpgradeStateList>")),
                     pt.get()));
    EXPECT_EQ(0u, pt->bAllFinish);
    ASSERT_EQ(2, pt->nNum);
    EXPECT_EQ(3, pt->atState[0].nNvrChnId);
    EXPECT_EQ(static_cast<u32>(NET_DEVUPGRADE_DONE), pt->atState[0].eState);
    EXPECT_EQ(0u, pt->atState[0].eErrReason) << "the record is cleared first";
    EXPECT_EQ(5, pt->atState[1].nNvrChnId);
    EXPECT_EQ(static_cast<u32>(NET_DEVUPGRADE_ERROR), pt->atState[1].eState);
    EXPECT_EQ(static_cast<u32>(NET_DEVUPGRADE_ERR_CHECK), pt->atState[1].eErrReason);

    // Each case gives the list, the expected return value and the expected count. The count is
    // checked after failures too: it is set before the entries are read, so a refused list can
    // still leave 1 or 2 in nNum, and callers have to look at the return value first.
    struct {
        const char *pszList;
        int nWant;
        s32 nNum;
    } atCases[] = {
        {"<UpgradeStateList num=\"1\"><UpgradeState id=\"3\"><State>Error</State></UpgradeState></UpgradeStateList>",
         0, 1},
        {"<UpgradeStateList num=\"1\"><UpgradeState><State>Error</State><ErrReason>Timeout</ErrReason>"
         "</UpgradeState></UpgradeStateList>",
         1, 1},
        {"<UpgradeStateList num=\"1\"><UpgradeState id=\"3\"/></UpgradeStateList>", 0, 1},
        {"<UpgradeStateList num=\"2\"><UpgradeState id=\"3\"><State>Done</State></UpgradeState></UpgradeStateList>", 0,
         2},
        {"<UpgradeStateList><UpgradeState id=\"3\"><State>Done</State></UpgradeState></UpgradeStateList>", 1, 0},
        {"<UpgradeStateList num=\"70\"/>", 1, 64},
        {"", 0, 0},
    };
    // The failing lists are an error without a reason, an entry without a state, two declared but
    // one present, and no list. A missing id is tolerated, a missing num counts as 0, and 70 is
    // cut to 64.
    for (const auto &t : atCases) {
        // With the 0x5A fill, the expected count of 0 for the last case proves that the parser
        // writes nNum itself even when no list is present.
        pt = Pattern<TNetDevUpgradeStateList>(0x5A);
        EXPECT_EQ(t.nWant, ParseXmlQueryDevUpgradeState(Text(UpgradeAnswer(t.pszList)), pt.get())) << t.pszList;
        EXPECT_EQ(t.nNum, pt->nNum) << t.pszList;
    }
    // Repeats the answer without a channel id to look at the reason, which the table above does
    // not check.
    pt = Pattern<TNetDevUpgradeStateList>();
    ASSERT_EQ(1, ParseXmlQueryDevUpgradeState(
                     Text(UpgradeAnswer("<UpgradeStateList num=\"1\"><UpgradeState><State>Error</State>"
                                        "<ErrReason>Timeout</ErrReason></UpgradeState></UpgradeStateList>")),
                     pt.get()));
    EXPECT_EQ(static_cast<u32>(NET_DEVUPGRADE_ERR_TIMEOUT), pt->atState[0].eErrReason);
}

// ---- external devices ------------------------------------------------------------------------------

TEST_F(TaskXml, ExternalDeviceRequestsAndTheirLog)
{
    // The assertions on strLog need the module's lines on stdout, so its levels are set before the
    // first capture.
    TDebugLogModule *ptLog = DebugLogModule(DEBUGLOG_MOD_NETSDK);
    ptLog->nStdoutLevel = 4;
    ptLog->nRecordLevel = 4;
    TNetAddExtDevCfg tCfg;
    memset(&tCfg, 0, sizeof(tCfg));
    // The ampersand checks escaping: in the Alias element it has to become an entity, or the body
    // would not be well formed.
    strcpy(tCfg.achAlias, "Wall & 1");
    tCfg.wConnPort = 8000;
    // The configuration is a document of its own. One password is plain text and the other sits in
    // a CDATA section, under different element names, and the builder has to encode both. The
    // struct only points at this text, so it has to outlive the call.
    tCfg.pszChnCfgInfo = "<DevCfg><OnvifCfg><Username>u</Username><Password>Ext#Pw1</Password></OnvifCfg>"
                         "<GB28181Cfg><Pwd><![CDATA[Ext#Pw2]]></Pwd></GB28181Cfg></DevCfg>";
    CaptureStdout();
    TMsg tMsg = Build(MEMTYPE_40K, [&](char *psz, int n) {
        return BuildXmlAddExtDev(kBlock, psz, n, &tCfg);
    });
    std::string strLog = GetCapturedStdout();
    ASSERT_EQ(1, tMsg.nRet);
    EXPECT_EQ("<AddExtDevReq>\n\t<DevInfo>\n\t\t<Alias>Wall &amp; 1</Alias>\n\t\t<ConnPort>8000</ConnPort>\n"
              "\t\t<Desc>\n\t\t\t<![CDATA[<DevCfg>\n\t<OnvifCfg>\n\t\t<Username>u</Username>\n"
              "\t\t<Password>RXh0I1B3MQ==</Password>\n\t</OnvifCfg>\n\t<GB28181Cfg>\n\t\t<Pwd>RXh0I1B3Mg==</Pwd>\n"
              "\t</GB28181Cfg>\n</DevCfg>\n]]>\n\t\t</Desc>\n\t</DevInfo>\n</AddExtDevReq>\n",
              tMsg.Request());
    EXPECT_EQ("POST /nvrcgi/device/AddExtDev HTTP/1.1", tMsg.Head());
    EXPECT_TRUE(WellFormed(tMsg.Body()));
    EXPECT_THAT(strLog, HasSubstr("[NET_AddExtDev::BuildXml] tAddExtDevCfg.pszChnCfgInfo=<DevCfg>"));
    EXPECT_THAT(strLog, HasSubstr("<Username>u</Username>"));

    // Unclosed elements make this unparsable. The builder then sends an empty CDATA section, and
    // the log gives only the length, 45 characters, because passwords cannot be located and masked
    // in text that does not parse.
    tCfg.pszChnCfgInfo = "<DevCfg><RtspCfg><Password>Ext#Pw3</Password>";  // not a document
    CaptureStdout();
    tMsg = Build(MEMTYPE_40K, [&](char *psz, int n) {
        return BuildXmlModifyExtDev(kBlock, psz, n, 6, &tCfg);
    });
    // Appends to the first log, so the search for passwords below covers the add and the modify
    // call together.
    strLog += GetCapturedStdout();
    EXPECT_EQ("<ModifyExtDevReq>\n\t<Index>6</Index>\n\t<DevInfo>\n\t\t<Alias>Wall &amp; 1</Alias>\n"
              "\t\t<ConnPort>8000</ConnPort>\n\t\t<Desc>\n\t\t\t<![CDATA[]]>\n\t\t</Desc>\n\t</DevInfo>\n"
              "</ModifyExtDevReq>\n",
              tMsg.Request());
    EXPECT_THAT(strLog, HasSubstr("[NET_ModifyExtDev::BuildXml] tAddExtDevCfg.pszChnCfgInfo=(no document, 45 characters)"));
    // The last pattern is the start of the encoded form shared by the first two passwords. The log
    // may therefore hold neither the plain nor the base64 text, since base64 hides nothing.
    for (const char *psz : {"Ext#Pw1", "Ext#Pw2", "Ext#Pw3", "RXh0I1B3"}) {
        EXPECT_THAT(strLog, Not(HasSubstr(psz)));
    }
    // A null configuration is refused, unlike the unparsable text above, which still produces a
    // request.
    tCfg.pszChnCfgInfo = nullptr;
    EXPECT_EQ(0, BuildXmlAddExtDev(kBlock, tMsg.vBuf.data(), MEMTYPE_40K, &tCfg));

    auto ptDel = Pattern<TNetExtDevIndexList>();
    // As with activation, num repeats the caller's 70 while the elements stop at the array size of
    // 64.
    ptDel->nNum = 70;
    for (int i = 0; i < NET_MAX_EXTDEV_NUM; i++) {
        ptDel->anIndex[i] = i;
    }
    tMsg = Build(MEMTYPE_40K, [&](char *psz, int n) {
        return BuildXmlDelExtDev(kBlock, psz, n, ptDel.get());
    });
    EXPECT_THAT(tMsg.Request(), HasSubstr("<RemoveExtDevReq>\n\t<List num=\"70\">\n\t\t<Index>0</Index>\n"));
    EXPECT_EQ(64u, Count(tMsg.Request(), "<Index>"));
    EXPECT_EQ("POST /nvrcgi/device/RemoveExtDev HTTP/1.1", tMsg.Head());

    tMsg = Build(MEMTYPE_40K, [](char *psz, int n) {
        return BuildXmlGetExtDevOutputIf(kBlock, psz, n, 2);
    });
    EXPECT_EQ("<GetExtDevOutputIfReq>\n\t<Index>2</Index>\n</GetExtDevOutputIfReq>\n", tMsg.Request());
    tMsg = Build(MEMTYPE_40K, [](char *psz, int n) {
        return BuildXmlGetExtDevLayoutStyle(kBlock, psz, n, 2, 5);
    });
    EXPECT_EQ("<GetExtDevLayoutStyleReq>\n\t<DevIndex>2</DevIndex>\n\t<IfIndex>5</IfIndex>\n</GetExtDevLayoutStyleReq>\n",
              tMsg.Request());

    auto ptStyle = Pattern<TNetExtDevLayoutStyle>();
    ptStyle->nDevIndex = 2;
    ptStyle->nIfIndex = 5;
    ptStyle->wWindowNum = 2;
    // The fourth value, 77 here, has no counterpart in the expected request: a window is sent with
    // its id, channel and encoder id only.
    ptStyle->atWindow[0] = {1, 3, 0, 77};
    ptStyle->atWindow[1] = {2, 4, 1, 0};
    tMsg = Build(MEMTYPE_40K, [&](char *psz, int n) {
        return BuildXmlSetExtDevLayoutStyle(kBlock, psz, n, ptStyle.get());
    });
    EXPECT_EQ("<SetExtDevLayoutStyleReq>\n\t<DevIndex>2</DevIndex>\n\t<IfIndex>5</IfIndex>\n"
              "\t<WindowDecParamList num=\"2\">\n"
              "\t\t<WindowDecParam id=\"1\">\n\t\t\t<NvrChnID>3</NvrChnID>\n\t\t\t<NvrChnEncID>0</NvrChnEncID>\n"
              "\t\t</WindowDecParam>\n"
              "\t\t<WindowDecParam id=\"2\">\n\t\t\t<NvrChnID>4</NvrChnID>\n\t\t\t<NvrChnEncID>1</NvrChnEncID>\n"
              "\t\t</WindowDecParam>\n\t</WindowDecParamList>\n</SetExtDevLayoutStyleReq>\n",
              tMsg.Request());
    // The first request had a zero style and no Style element. With a style of 4 the element has
    // to appear ahead of the window list.
    ptStyle->dwStyle = 4;
    // More windows than the array holds: num says 300, but only 256 elements may follow.
    ptStyle->wWindowNum = 300;
    tMsg = Build(MEMTYPE_40K, [&](char *psz, int n) {
        return BuildXmlSetExtDevLayoutStyle(kBlock, psz, n, ptStyle.get());
    });
    ASSERT_EQ(1, tMsg.nRet);
    EXPECT_THAT(tMsg.Request(), HasSubstr("<Style>4</Style>\n\t<WindowDecParamList num=\"300\">"));
    // The trailing space in the pattern keeps the enclosing WindowDecParamList element out of the
    // count.
    EXPECT_EQ(256u, Count(tMsg.Request(), "<WindowDecParam "));
}

// Covers the capability answer, where each of the three numbers is required, and the device list,
// where much of an entry may be missing and the caller's bytes then stay in place.
TEST_F(TaskXml, ExternalDeviceListAndCapabilities)
{
    auto ptCap = Pattern<TNetExtDevCap>();
    ASSERT_EQ(1, ParseXmlGetExtDevCap(Text("<GetExtDevCapResp><CapList><AliasLen min=\"1\" max=\"64\"/>"
                                           "<ExtDevMaxNum max=\"8\"/></CapList></GetExtDevCapResp>"),
                                      ptCap.get()));
    EXPECT_EQ(1, ptCap->nAliasLenMin);
    EXPECT_EQ(64, ptCap->nAliasLenMax);
    EXPECT_EQ(8, ptCap->nExtDevMaxNum);
    // Refused are an alias length without its maximum, a missing device limit, and an answer
    // without the capability list.
    for (const char *psz : {"<GetExtDevCapResp><CapList><AliasLen min=\"1\"/><ExtDevMaxNum max=\"8\"/></CapList>"
                            "</GetExtDevCapResp>",
                            "<GetExtDevCapResp><CapList><AliasLen min=\"1\" max=\"2\"/></CapList></GetExtDevCapResp>",
                            "<GetExtDevCapResp/>"}) {
        EXPECT_EQ(0, ParseXmlGetExtDevCap(Text(psz), ptCap.get())) << psz;
    }

    // The list holds one full entry and one sparse entry, with a foreign element between them that
    // has to be skipped without using up an array slot.
    auto pt = Pattern<TNetExtDevList>(0x5A);
    ASSERT_EQ(1, ParseXmlGetExtDevList(
                     Text("<GetExtDevListResp><ExtDevList num=\"2\">"
                          "<ExtDevInfo><Index>1</Index><Alias>" + std::string(100, 'a') +
                          "</Alias><ChnState><Connect>off_autherr</Connect></ChnState>"
                          "<DevInfo><Ip>192.0.2.30</Ip><Proto>lcam</Proto><Port>9000</Port><SSL>true</SSL>"
                          "<EncNum>2</EncNum><MaxVirSrcNum>1</MaxVirSrcNum><AudEncNum>1</AudEncNum>"
                          "<AudDecNum>1</AudDecNum><DevModel>D-1</DevModel><Manufa>demo</Manufa>"
                          "<DevType>SINGLE_SRC_FISHEYE</DevType><DevVer>3.0</DevVer></DevInfo></ExtDevInfo>"
                          "<Other/><ExtDevInfo><Index>2</Index><Alias>B</Alias><ChnState><Connect>online</Connect>"
                          "</ChnState><DevInfo><Ip></Ip></DevInfo></ExtDevInfo>"
                          "</ExtDevList></GetExtDevListResp>"),
                     pt.get()));
    ASSERT_EQ(2, pt->nNum);
    // This reference points into the object owned by pt, so it is valid only until pt is given a
    // new object further down.
    const TNetExtDevItem &t = pt->atDev[0];
    EXPECT_EQ(1, t.nIndex);
    // 100 characters are sent and 95 are kept: a long alias is cut and terminated, not refused.
    EXPECT_EQ(std::string(95, 'a'), t.achAlias);
    EXPECT_EQ(0u, t.bOnline);
    // The reason comes from the Connect word itself: off_autherr means offline with reason 3. It
    // is written only for devices that are offline.
    EXPECT_EQ(3u, t.eOffState);
    EXPECT_EQ(inet_addr("192.0.2.30"), t.dwIp);
    EXPECT_STREQ("192.0.2.30", t.achIp);
    EXPECT_EQ(static_cast<u32>(NET_DEVPROTO_LCAM), t.eProto);
    EXPECT_EQ(9000, t.wPort);
    EXPECT_EQ(1u, t.bSSL);
    EXPECT_EQ(2, t.wEncNum);
    EXPECT_STREQ("D-1", t.achDevModel);
    EXPECT_STREQ("demo", t.achManufa);
    EXPECT_EQ(0x5A, t.achReserved1[0]) << "reserved bytes are not written";
    EXPECT_EQ(static_cast<u32>(NET_PUTYPE_SINGLE_SRC_FISHEYE), t.eExtDevType);
    EXPECT_STREQ("3.0", t.achDevVer);
    EXPECT_EQ(1u, pt->atDev[1].bOnline);
    EXPECT_EQ(0x5A5A5A5Au, pt->atDev[1].eOffState) << "an online device keeps the reason";
    EXPECT_EQ(0x5A5A5A5Au, pt->atDev[1].dwIp) << "an empty address leaves the fields";

    // Refused are two declared entries with one present, a channel state without Connect, an entry
    // without an alias, and an answer without a list.
    for (const char *psz : {"<GetExtDevListResp><ExtDevList num=\"2\"><ExtDevInfo><Alias>A</Alias><ChnState>"
                            "<Connect>online</Connect></ChnState></ExtDevInfo></ExtDevList></GetExtDevListResp>",
                            "<GetExtDevListResp><ExtDevList num=\"1\"><ExtDevInfo><Alias>A</Alias><ChnState/>"
                            "</ExtDevInfo></ExtDevList></GetExtDevListResp>",
                            "<GetExtDevListResp><ExtDevList num=\"1\"><ExtDevInfo><ChnState><Connect>online</Connect>"
                            "</ChnState></ExtDevInfo></ExtDevList></GetExtDevListResp>",
                            "<GetExtDevListResp/>"}) {
        EXPECT_EQ(0, ParseXmlGetExtDevList(Text(psz), pt.get())) << psz;
    }
    pt = Pattern<TNetExtDevList>();
    ASSERT_EQ(1, ParseXmlGetExtDevList(Text("<GetExtDevListResp><ExtDevList num=\"99\"/></GetExtDevListResp>"),
                                       pt.get()));
    // The declared 99 is limited to the array size of 64, and a list without any entries still
    // succeeds, so callers cannot take nNum as proof that entries were filled.
    EXPECT_EQ(64, pt->nNum);
}

// Covers the output interface list, where the port type is worked out from two attributes, and the
// layout answer with its style fallback and window list.
TEST_F(TaskXml, ExternalDeviceOutputsAndLayouts)
{
    auto ptIfs = Pattern<TNetExtDevOutputIfList>(0x5A);
    // The port type combines porttype and id: HDMI with id 1 gives HDMI1, while VGA needs no id.
    // The interface index is the element's text, so the first entry has index 3 although its id is
    // 1.
    ASSERT_EQ(1, ParseXmlGetExtDevOutputIf(
                     Text("<GetExtDevOutputIfResp><CrtIfIndex>3</CrtIfIndex><IfList num=\"3\">"
                          "<IfIndex mediatype=\"video\" porttype=\"HDMI\" id=\"1\">3</IfIndex>"
                          "<IfIndex mediatype=\"video\" porttype=\"VGA\">5</IfIndex>"
                          "<IfIndex mediatype=\"audio\" porttype=\"HDMI\" id=\"3\">6</IfIndex>"
                          "</IfList></GetExtDevOutputIfResp>"),
                     ptIfs.get()));
    EXPECT_EQ(3, ptIfs->nCrtIfIndex);
    ASSERT_EQ(3, ptIfs->nNum);
    EXPECT_EQ(3, ptIfs->atIf[0].nIfIndex);
    EXPECT_EQ(static_cast<u32>(NET_EXTDEV_PORT_HDMI1), ptIfs->atIf[0].ePortType);
    EXPECT_EQ(5, ptIfs->atIf[1].nIfIndex);
    EXPECT_EQ(static_cast<u32>(NET_EXTDEV_PORT_VGA), ptIfs->atIf[1].ePortType);
    EXPECT_EQ(static_cast<u32>(NET_EXTDEV_MEDIA_AUDIO), ptIfs->atIf[2].eMediaType);
    EXPECT_EQ(0x5A5A5A5Au, ptIfs->atIf[2].ePortType) << "HDMI 3 keeps the caller's value";
    // Both attributes are required, and HDMI also needs its id. An HDMI id outside the known ones,
    // like the 3 above, only leaves the field alone, whereas a missing one refuses the answer.
    for (const char *psz : {"<IfIndex mediatype=\"video\">3</IfIndex>", "<IfIndex porttype=\"VGA\">3</IfIndex>",
                            "<IfIndex mediatype=\"video\" porttype=\"HDMI\">3</IfIndex>"}) {
        EXPECT_EQ(0, ParseXmlGetExtDevOutputIf(Text(std::string("<GetExtDevOutputIfResp><IfList num=\"1\">") + psz +
                                                    "</IfList></GetExtDevOutputIfResp>"),
                                               ptIfs.get()))
            << psz;
    }

    // Pairs of style text and resulting number. 4, 9 and 64 are taken as they are, while 12 and
    // the non-numeric x both fall back to 4 instead of failing.
    struct {
        const char *pszStyle;
        u32 dwWant;
    } atStyles[] = {{"4", 4}, {"12", 4}, {"9", 9}, {"64", 64}, {"x", 4}};
    for (const auto &t : atStyles) {
        auto pt = Pattern<TNetExtDevLayoutStyle>(0x5A);
        ASSERT_EQ(1, ParseXmlGetExtDevLayoutStyle(
                         Text(std::string("<GetExtDevLayoutStyleResp><Style opt=\"") + std::string(80, 'o') + "\">" +
                              t.pszStyle +
                              "</Style><WindowDecParamList num=\"2\"><WindowDecParam id=\"65537\"><NvrChnID>3"
                              "</NvrChnID><NvrChnEncID>1</NvrChnEncID><DecErrCode>-5</DecErrCode></WindowDecParam>"
                              "<WindowDecParam id=\"2\"/></WindowDecParamList></GetExtDevLayoutStyleResp>"),
                         pt.get()));
        EXPECT_EQ(t.dwWant, pt->dwStyle) << t.pszStyle;
        // Of the 80 option characters 62 are kept, and the text is terminated.
        EXPECT_EQ(std::string(62, 'o'), pt->achStyleOpt);
        EXPECT_EQ(0x5A5A5A5A, pt->nDevIndex) << "not filled by the answer";
        ASSERT_EQ(2, pt->wWindowNum);
        // The id 65537 is stored in 16 bits, so 65537 - 65536 = 1 remains.
        EXPECT_EQ(1, pt->atWindow[0].wId);
        EXPECT_EQ(3, pt->atWindow[0].nNvrChnID);
        EXPECT_EQ(-5, pt->atWindow[0].nDecErrCode);
        EXPECT_EQ(2, pt->atWindow[1].wId);
        // The second window has only an id. That is enough for it to be accepted, and its channel
        // keeps the caller's bytes.
        EXPECT_EQ(0x5A5A5A5A, pt->atWindow[1].nNvrChnID);
    }
    auto pt = Pattern<TNetExtDevLayoutStyle>();
    // Refused are a style without opt, here with an empty window list, an answer without a window
    // list, a window without an id, and two declared windows with one present.
    for (const char *psz :
         {"<GetExtDevLayoutStyleResp><Style>4</Style><WindowDecParamList num=\"0\"/></GetExtDevLayoutStyleResp>",
          "<GetExtDevLayoutStyleResp><Style opt=\"4\">4</Style></GetExtDevLayoutStyleResp>",
          "<GetExtDevLayoutStyleResp><Style opt=\"4\">4</Style><WindowDecParamList num=\"1\"><WindowDecParam/>"
          "</WindowDecParamList></GetExtDevLayoutStyleResp>",
          "<GetExtDevLayoutStyleResp><Style opt=\"4\">4</Style><WindowDecParamList num=\"2\"><WindowDecParam id=\"1\"/>"
          "</WindowDecParamList></GetExtDevLayoutStyleResp>"}) {
        EXPECT_EQ(0, ParseXmlGetExtDevLayoutStyle(Text(psz), pt.get())) << psz;
    }
}

// Covers the add answer, whose DevCfg element carries a second XML document as text. The outer
// answer and the inner document can fail separately.
TEST_F(TaskXml, ExternalDeviceAddAnswer)
{
    auto pt = Pattern<TNetExtDevCfgInfo>(0x5A);
    ASSERT_EQ(1, ParseXmlAddExtDev(Text("<AddExtDevResp><DevInfo><Alias>" + std::string(100, 'w') +
                                        "</Alias><ConnPort>8000</ConnPort><DevCfg></DevCfg></DevInfo></AddExtDevResp>"),
                                   pt.get()));
    EXPECT_EQ(std::string(95, 'w'), pt->achAlias);
    EXPECT_EQ(8000, pt->wConnPort);
    EXPECT_EQ(0x5A, pt->tGbCfg.szPlatId[0]) << "an empty configuration fills nothing more";

    std::string strIds;
    // Twenty encoder ids, e0 to e19, for an array of 16. The last one kept has to be e15, which
    // shows that the surplus is dropped from the end.
    for (int i = 0; i < 20; i++) {
        strIds += "<EncId>e" + std::to_string(i) + "</EncId>";
    }
    // Zero-filled this time, since the texts are compared whole. The platform id is cut from 40 to
    // 30 characters, and the password arrives in base64 and is stored decoded, the reverse of what
    // the request builder does.
    pt = Pattern<TNetExtDevCfgInfo>();
    ASSERT_EQ(1, ParseXmlAddExtDev(
                     Text("<AddExtDevResp><DevInfo><Alias>W</Alias><DevCfg><![CDATA[<DevCfg><GB28181Cfg><PlatId>" +
                          std::string(40, 'p') +
                          "</PlatId><DevId>d</DevId><Pwd>Z2I=</Pwd><TransProto>auto</TransProto>"
                          "<NvrChns num=\"1\"><NvrChn><EncIds num=\"20\">" + strIds +
                          "</EncIds></NvrChn></NvrChns><AlarmInIds num=\"0\"/></GB28181Cfg></DevCfg>]]></DevCfg>"
                          "</DevInfo></AddExtDevResp>"),
                     pt.get()));
    EXPECT_EQ(std::string(30, 'p'), pt->tGbCfg.szPlatId);
    EXPECT_STREQ("gb", pt->tGbCfg.szPwd);
    EXPECT_EQ(16, pt->tGbCfg.atNvrChn[0].nEncIdNum);
    EXPECT_STREQ("e15", pt->tGbCfg.atNvrChn[0].aszEncId[15]);

    // Refused are an answer without DevInfo, an inner text that does not parse, an inner document
    // with another root, and a GB28181Cfg element with nothing in it.
    for (const char *psz : {"<AddExtDevResp/>",
                            "<AddExtDevResp><DevInfo><DevCfg><![CDATA[<DevCfg>]]></DevCfg></DevInfo></AddExtDevResp>",
                            "<AddExtDevResp><DevInfo><DevCfg><![CDATA[<Other/>]]></DevCfg></DevInfo></AddExtDevResp>",
                            "<AddExtDevResp><DevInfo><DevCfg><![CDATA[<DevCfg><GB28181Cfg/></DevCfg>]]></DevCfg>"
                            "</DevInfo></AddExtDevResp>"}) {
        EXPECT_EQ(0, ParseXmlAddExtDev(Text(psz), pt.get())) << psz;
    }
    // An inner DevCfg without any protocol section is valid, in contrast to the empty GB28181Cfg
    // above: a section may be absent, but once present it has to be filled.
    EXPECT_EQ(1, ParseXmlAddExtDev(Text("<AddExtDevResp><DevInfo><DevCfg><![CDATA[<DevCfg/>]]></DevCfg></DevInfo>"
                                        "</AddExtDevResp>"),
                                   pt.get()));
}

}  // namespace

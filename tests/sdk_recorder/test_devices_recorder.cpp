// The device calls through NET_ against the demo recorder: a search task
// that progresses from a partial page to a finished one and is destroyed,
// the offered protocols, adding devices (the recorder's GB/T 28181 ids come
// back), removing them, a channel's device configuration written and read
// back, re-addressing a found device, the requests as the recorder received
// them (hand-written expectations, xmllint, the recorder's own checks of
// order and Base64 passwords), argument checks that send nothing, and no
// password in any log line.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>

#include "netsdkdevice.h"
#include "sdkcallsuite.h"

using testing::AnyOf;
using testing::HasSubstr;
using testing::Not;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Paths by which the tests look up requests in the recorder's log. Those for reading and
// destroying a search end in the task id and are therefore spelled out where they are used.
const char kProtoPath[] = "/nvrcgi/chnmange/GetCltProtoList";
const char kCreatePath[] = "/nvrcgi/chnmange/CreateSearchPuTask";
const char kAddPath[] = "/nvrcgi/chnmange/AddDev";
const char kRemovePath[] = "/nvrcgi/chnmange/RemoveDev";
const char kModifyPath[] = "/nvrcgi/chnmange/ModifyDev";
const char kSetIpPath[] = "/nvrcgi/chnmange/DevConfig/SetIpAddr";
const char kChnListPath[] = "/nvrcgi/chnmange/GetNvrChnList";
const int kBadParam = 201;  // the recorder's refusal, returned as it is

// Allocates a record and fills it with one byte value, 0 unless told otherwise; 0x5A serves to
// spot fields a call leaves alone. It overwrites the object bytewise after construction, so T must
// be a plain C record.
template <class T>
std::unique_ptr<T> Zeroed(int nByte = 0)
{
    std::unique_ptr<T> p(new T);
    memset(p.get(), nByte, sizeof(T));
    return p;
}

class DevicesRecorder : public CSdkCallSuite {
protected:
    // Hides the base class's function of the same name, so the recorder is started here with
    // options of its own. GoogleTest runs this once before the first test of the suite.
    static void SetUpTestSuite()
    {
        TRecSimOptions tOptions;
        tOptions.bLogSecrets = true;  // the tests read what the recorder received, passwords included
        StartSuite(tOptions);
    }
    static void TearDownTestSuite() { StopSuite(); }

    // Reads the found devices once and returns the record even if the call failed. Each read also
    // moves the demo search on: the first after a task is created gives a partial page, the second
    // the finished one. It uses EXPECT because ASSERT needs a function returning void.
    static std::unique_ptr<TNetSearchedDevList> ReadFound(u32 dwHandle, u32 dwTask)
    {
        auto pt = Zeroed<TNetSearchedDevList>(0x5A);
        EXPECT_EQ(NET_OK, NET_GetSearchedDevList(dwHandle, dwTask, pt.get()));
        return pt;
    }
    // Reads one channel's configuration. The channel goes in through the record, and nWant lets a
    // caller expect a failure, as for a channel whose device was removed.
    static std::unique_ptr<TNetChnDevCfg> ReadCfg(u32 dwHandle, int nChnId, int nWant = NET_OK)
    {
        auto pt = Zeroed<TNetChnDevCfg>();
        pt->nChnId = nChnId;
        EXPECT_EQ(nWant, NET_GetChnCfg(dwHandle, pt.get())) << nChnId;
        return pt;
    }
};

TEST_F(DevicesRecorder, SearchTaskGoesFromAPartialPageToAFinishedOneAndEnds)
{
    const u32 dwHandle = Login();
    auto ptProtos = Zeroed<TNetProtoList>(0x5A);
    ASSERT_EQ(NET_OK, NET_GetProtoList(dwHandle, ptProtos.get()));
    EXPECT_EQ("", Request(Only(kProtoPath))) << "the envelope alone";
    // The count is asserted first because the lines below index up to entry 3.
    ASSERT_EQ(4, ptProtos->byProtoNum);
    EXPECT_EQ(static_cast<u32>(NET_DEVPROTO_ONVIF), ptProtos->atProto[0].eProto);
    EXPECT_EQ(1u, ptProtos->atProto[0].bDiscovery);
    EXPECT_EQ(0x7u, ptProtos->atProto[0].dwMedTransProtoSup);
    EXPECT_EQ(static_cast<u32>(NET_DEVPROTO_GB28181), ptProtos->atProto[2].eProto);
    EXPECT_EQ(0xDu, ptProtos->atProto[2].dwMedTransProtoSup);
    EXPECT_EQ(0x5u, ptProtos->atProto[2].dwTcpConnectModeSup);
    EXPECT_EQ(0u, ptProtos->atProto[3].eProto) << "lcam is not offered for adding";

    TNetSearchDevTask tTask = {0, 0};
    // Searching for everything is sent as the single word "all", not as a list of protocols. This
    // simple form has no address filter, yet FilterIp is still sent, switched off and with zero
    // addresses.
    ASSERT_EQ(NET_OK, NET_CreateSearchDevTask(dwHandle, NET_DEVPROTO_SEARCH_ALL, &tTask));
    nlohmann::json tReq = Only(kCreatePath);
    EXPECT_EQ("session", tReq["auth"]["result"]);
    EXPECT_EQ("<CreateSearchPuTaskReq>\n\t<SearchProtoList num=\"1\">\n\t\t<CltProto>all</CltProto>\n"
              "\t</SearchProtoList>\n\t<FilterIp>\n\t\t<Enable>false</Enable>\n\t\t<BeginIp>0.0.0.0</BeginIp>\n"
              "\t\t<EndIp>0.0.0.0</EndIp>\n\t</FilterIp>\n</CreateSearchPuTaskReq>\n",
              Request(tReq));
    EXPECT_TRUE(WellFormed(Body(tReq)));
    EXPECT_EQ(1u, tTask.dwTaskId);
    EXPECT_EQ(3u, tTask.dwContinueRefreshTime);

    // The first read after the task was created: two devices, and the search is still running.
    auto ptFound = ReadFound(dwHandle, tTask.dwTaskId);
    tReq = Only("/nvrcgi/chnmange/GetSearchedPuList/1");
    // The request asks for at most 32 devices, as many as the test with forty devices finds filled
    // in.
    EXPECT_EQ("<GetSearchedPuListReq>\n\t<MaxItemNum>32</MaxItemNum>\n</GetSearchedPuListReq>\n", Request(tReq));
    EXPECT_EQ(0u, ptFound->bFinished);
    EXPECT_EQ(2, ptFound->wDevNum);
    ptFound = ReadFound(dwHandle, tTask.dwTaskId);
    EXPECT_EQ(1u, ptFound->bFinished);
    // The finished page repeats the earlier devices and adds a third, so a caller replaces its
    // list with each read instead of appending to it.
    ASSERT_EQ(3, ptFound->wDevNum);
    const TNetSearchedDevInfo &tCam = ptFound->atDevInfo[0];
    // dwIp is in network byte order, the form inet_addr returns, so the two can be compared
    // directly.
    EXPECT_EQ(inet_addr("192.0.2.64"), tCam.dwIp);
    EXPECT_EQ(static_cast<u32>(NET_ACTSTATE_YES), tCam.eActState);
    EXPECT_STREQ("sc-64", tCam.szSecureCode);
    EXPECT_EQ(static_cast<u32>(NET_ACTSTATE_NO), ptFound->atDevInfo[1].eActState);
    EXPECT_EQ(static_cast<u32>(NET_DEVPROTO_IPCSEARCH), ptFound->atDevInfo[1].eProto);
    // An IPv6 address does not fit into 32 bits. dwIp then has the value inet_addr gives for text
    // it cannot convert, and the address has to be taken from szIp.
    EXPECT_EQ(0xFFFFFFFFu, ptFound->atDevInfo[2].dwIp);
    EXPECT_STREQ("2001:db8::66", ptFound->atDevInfo[2].szIp);
    EXPECT_EQ(static_cast<u32>(NET_ACTSTATE_NOT_ACTIVATABLE), ptFound->atDevInfo[2].eActState);

    // Drops the requests logged so far, so that the lookup below sees just what follows.
    ASSERT_TRUE(s_pRec->ClearLog());
    EXPECT_EQ(NET_OK, NET_DestroySearchDevTask(dwHandle, tTask.dwTaskId));
    EXPECT_EQ("", Request(Only("/nvrcgi/chnmange/DestroySearchPuTask/1")));
    EXPECT_EQ(kBadParam, NET_DestroySearchDevTask(dwHandle, tTask.dwTaskId)) << "the task is gone";
    auto pt = Zeroed<TNetSearchedDevList>();
    // Reading a destroyed task is refused by the recorder as well, and its code comes back
    // unchanged.
    EXPECT_EQ(kBadParam, NET_GetSearchedDevList(dwHandle, tTask.dwTaskId, pt.get()));

    // a range, a family and a protocol choice
    TNetSearchDevParam tParam = {NET_DEVPROTO_GB28181 | NET_DEVPROTO_TREL | NET_DEVPROTO_RTSP, NET_IPTYPE_V4, 1,
                                 inet_addr("192.168.1.10"), inet_addr("192.168.1.20")};
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_CreateSearchDevTaskEx(dwHandle, tParam, &tTask));
    // Task ids count on: the destroyed task 1 is not reused.
    EXPECT_EQ(2u, tTask.dwTaskId);
    // Three protocols were asked for but two are listed, and num says 2: RTSP is left out of the
    // search request. IpType appears here and was absent from the simple form, and the two
    // addresses are written as dotted text.
    EXPECT_EQ("<CreateSearchPuTaskReq>\n\t<SearchProtoList num=\"2\">\n\t\t<CltProto>gb28181</CltProto>\n"
              "\t\t<CltProto>trel</CltProto>\n\t</SearchProtoList>\n\t<IpType>ipv4</IpType>\n\t<FilterIp>\n"
              "\t\t<Enable>true</Enable>\n\t\t<BeginIp>192.168.1.10</BeginIp>\n\t\t<EndIp>192.168.1.20</EndIp>\n"
              "\t</FilterIp>\n</CreateSearchPuTaskReq>\n",
              Request(Only(kCreatePath)));
}

TEST_F(DevicesRecorder, FortyFoundDevicesFillThirtyTwo)
{
    nlohmann::json aFound = nlohmann::json::array();
    for (int i = 0; i < 40; i++) {
        // Addresses end in i + 1, so the entry at index n must have the address ending in n + 1.
        aFound.push_back({{"ip", "198.51.100." + std::to_string(i + 1)}, {"proto", "onvif"}, {"port", 80}});
    }
    ASSERT_TRUE(s_pRec->SetState({{"devices", {{"found", aFound}}}}));
    const u32 dwHandle = Login();
    TNetSearchDevTask tTask = {0, 0};
    ASSERT_EQ(NET_OK, NET_CreateSearchDevTask(dwHandle, NET_DEVPROTO_ONVIF, &tTask));
    // This read takes the partial page, so that the next one gets the finished list.
    ReadFound(dwHandle, tTask.dwTaskId);
    CaptureStdout();
    auto ptFound = ReadFound(dwHandle, tTask.dwTaskId);
    // The log gives the 40 devices the recorder reported, while the record's count stops at the 32
    // it has filled.
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("[ParseXml-NET_GetSearchedDevList] devnum=40, bFinished=1\n"));
    EXPECT_EQ(32, ptFound->wDevNum);
    // Index 31 is the last one filled and holds device 32, so the first devices are kept in order
    // and the surplus at the end is dropped.
    EXPECT_STREQ("198.51.100.32", ptFound->atDevInfo[31].szIp);
    EXPECT_EQ(NET_OK, NET_DestroySearchDevTask(dwHandle, tTask.dwTaskId));
}

// The demo recorder knows this password for the camera on channel 3 and for the found device that
// gets a new address.
const char kCamPwd[] = "Cam@12345";

TEST_F(DevicesRecorder, ChannelConfigurationWrittenAndReadBackWithoutPasswordsInTheLog)
{
    const u32 dwHandle = Login();
    // The capture runs until just before the final loop, so the password check covers the reads,
    // the successful writes and the refused one.
    CaptureStdout();
    auto pt = ReadCfg(dwHandle, 3);
    // A single channel is read as a range that starts and ends with it, and the mask asks for the
    // device configuration.
    EXPECT_EQ("<GetNvrChnListReq>\n\t<ChnIDStart>3</ChnIDStart>\n\t<ChnIDEnd>3</ChnIDEnd>\n\t<NeedMask>\n"
              "\t\t<DevCfg>true</DevCfg>\n\t</NeedMask>\n</GetNvrChnListReq>\n",
              Request(Only(kChnListPath)));
    EXPECT_EQ(3, pt->nChnId);
    EXPECT_STREQ("admin", pt->szOnvifUserName);
    EXPECT_STREQ(kCamPwd, pt->szOnvifPassword);
    EXPECT_EQ(static_cast<u32>(NET_ADDMODE_SINGLE_SOURCE), pt->eAddMode);

    // the caller's own CDATA sections print as "]]>" inside ours; a recorder that reads the document whole
    // proves the split
    const std::string strDoc =
        "<DevCfg><OnvifCfg><DevIp>192.0.2.77</DevIp><DevPort>8080</DevPort><AddMode>multi_source</AddMode>"
        "<Username><![CDATA[op]]]]><![CDATA[>1]]></Username><Password>Onvif#Pw1</Password>"
        "<TransProto>rtp_over_udp</TransProto></OnvifCfg>"
        "<RtspCfg><Username>viewer</Username><Password>Rtsp&amp;Pw2</Password><StreamUrls num=\"2\">"
        "<StreamUrl>rtsp://192.0.2.77/main</StreamUrl><StreamUrl>rtsp://192.0.2.77/sub</StreamUrl></StreamUrls>"
        "<TransProto>auto</TransProto></RtspCfg></DevCfg>";
    ASSERT_TRUE(s_pRec->ClearLog());
    // The document is not passed on as it stands: the SDK parses it, encodes the passwords and
    // writes it out again inside a CDATA section.
    ASSERT_EQ(NET_OK, NET_SetChnCfg(dwHandle, 3, strDoc.c_str()));
    nlohmann::json tReq = Only(kModifyPath);
    // The user name consists of two sections, "op]]" and ">1", and so reads "op]]>1". Copied
    // unsplit into the outer section, its "]]>" would end that section early and break the body.
    EXPECT_TRUE(WellFormed(Body(tReq)));
    EXPECT_THAT(Request(tReq), HasSubstr("<NvrChnID>3</NvrChnID>\n\t<DevCfgXml>\n\t\t<![CDATA[<DevCfg>\n"));
    // The password was given before TransProto but goes out behind it, as the last element of its
    // section and in Base64.
    EXPECT_THAT(Request(tReq), HasSubstr("<TransProto>rtp_over_udp</TransProto>\n\t\t<Password>T252aWYjUHcx"
                                         "</Password>\n\t</OnvifCfg>"));
    // Decoding with the command line tool checks the expected text independently of the SDK's own
    // encoder.
    EXPECT_EQ("Onvif#Pw1", RunWithInput("base64 -d", "T252aWYjUHcx"));
    EXPECT_THAT(Body(tReq), Not(HasSubstr("Onvif#Pw1")));

    // the written document reads back (without the caller's inner sections the recorder's first one is whole)
    const std::string strPlain = "<DevCfg><OnvifCfg><DevIp>192.0.2.77</DevIp><Username>op</Username>"
                                 "<Password>Onvif#Pw1</Password><TransProto>rtp_over_udp</TransProto></OnvifCfg>"
                                 "<RtspCfg><Username>viewer</Username><Password>Rtsp&amp;Pw2</Password>"
                                 "<StreamUrls num=\"2\"><StreamUrl>rtsp://192.0.2.77/main</StreamUrl>"
                                 "<StreamUrl>rtsp://192.0.2.77/sub</StreamUrl></StreamUrls>"
                                 "<TransProto>auto</TransProto></RtspCfg></DevCfg>";
    // Overwrites the configuration on the same channel; the reads below refer to this second
    // document.
    ASSERT_EQ(NET_OK, NET_SetChnCfg(dwHandle, 3, strPlain.c_str()));
    pt = ReadCfg(dwHandle, 3);
    EXPECT_STREQ("192.0.2.77", pt->szDevIp);
    // The password was sent in Base64 and is decoded again on reading, so the caller gets back the
    // text it passed in.
    EXPECT_STREQ("Onvif#Pw1", pt->szOnvifPassword);
    // The entity in the document stands for a plain "&", and the record holds the character
    // itself.
    EXPECT_STREQ("Rtsp&Pw2", pt->szRtspPassword);
    EXPECT_STREQ("rtsp://192.0.2.77/sub", pt->aszRtspStreamUrl[1]);
    EXPECT_EQ(static_cast<u32>(NET_TRANSPROTO_RTP_OVER_UDP), pt->eOnvifTransProto);

    // a document that does not parse still reaches the recorder, empty; this one refuses it
    ASSERT_TRUE(s_pRec->ClearLog());
    // DevCfg and OnvifCfg are not closed, so the text is no XML document. The password in it must
    // stay out of the log on this failing path too.
    EXPECT_EQ(kBadParam, NET_SetChnCfg(dwHandle, 3, "<DevCfg><OnvifCfg><Password>Broken#Pw3</Password>"));
    EXPECT_THAT(Request(Only(kModifyPath)), HasSubstr("<DevCfgXml>\n\t\t<![CDATA[]]>\n\t</DevCfgXml>"));
    const std::string strLog = GetCapturedStdout();
    // The password with "&" is searched for in both spellings, since a logged XML text would show
    // it escaped.
    for (const char *psz : {kCamPwd, "Onvif#Pw1", "Rtsp&Pw2", "Rtsp&amp;Pw2", "Broken#Pw3"}) {
        EXPECT_THAT(strLog, Not(HasSubstr(psz)));
    }
}

TEST_F(DevicesRecorder, AddedDevicesGetChannelsAndIdsAndAreRemoved)
{
    const u32 dwHandle = Login();
    auto ptList = Zeroed<TNetAddDevList>();
    // The first device keeps NvrChnId 0 from the zeroed list, which leaves the choice of channel
    // to the recorder. The second asks for channel 5.
    ptList->wDevNum = 2;
    strcpy(ptList->atDev[0].szDevCfg,
           "<DevCfg><GB28181Cfg><DevId>34020000001320000042</DevId><Pwd>Gb@pass1</Pwd><TransProto>rtp_over_tcp"
           "</TransProto><TcpMode>listen</TcpMode></GB28181Cfg></DevCfg>");
    ptList->atDev[1].nNvrChnId = 5;
    strcpy(ptList->atDev[1].szDevCfg, "<DevCfg><OnvifCfg><DevIp>192.0.2.55</DevIp><Username>admin</Username>"
                                      "<Password>New#Cam5</Password><TransProto>auto</TransProto></OnvifCfg></DevCfg>");
    // Filled with 0x5A so that the check of nChnId below can tell that NET_AddDev left the rest of
    // the record alone.
    auto ptResult = Zeroed<TNetChnDevCfg>(0x5A);
    CaptureStdout();
    ASSERT_EQ(NET_OK, NET_AddDev(dwHandle, *ptList, ptResult.get()));
    nlohmann::json tReq = Only(kAddPath);
    // The first PuInfo has no NvrChnId since its channel was 0; the second has it behind AddInfo.
    // In both documents the password has moved to the end of its section and is Base64.
    EXPECT_EQ("<AddDevReq>\n\t<PuList num=\"2\">\n"
              "\t\t<PuInfo>\n\t\t\t<AddInfo>\n\t\t\t\t<![CDATA[<DevCfg>\n\t<GB28181Cfg>\n"
              "\t\t<DevId>34020000001320000042</DevId>\n\t\t<TransProto>rtp_over_tcp</TransProto>\n"
              "\t\t<TcpMode>listen</TcpMode>\n\t\t<Pwd>R2JAcGFzczE=</Pwd>\n\t</GB28181Cfg>\n</DevCfg>\n]]>\n"
              "\t\t\t</AddInfo>\n\t\t</PuInfo>\n"
              "\t\t<PuInfo>\n\t\t\t<AddInfo>\n\t\t\t\t<![CDATA[<DevCfg>\n\t<OnvifCfg>\n\t\t<DevIp>192.0.2.55</DevIp>\n"
              "\t\t<Username>admin</Username>\n\t\t<TransProto>auto</TransProto>\n"
              "\t\t<Password>TmV3I0NhbTU=</Password>\n\t</OnvifCfg>\n</DevCfg>\n]]>\n\t\t\t</AddInfo>\n"
              "\t\t\t<NvrChnId>5</NvrChnId>\n\t\t</PuInfo>\n\t</PuList>\n</AddDevReq>\n",
              Request(tReq));
    EXPECT_TRUE(WellFormed(Body(tReq)));
    // the first device went to channel 1 (the first without an added device); its GB/T 28181 ids came back
    const TNetGB28181Cfg &g = ptResult->tGbCfg;
    EXPECT_STREQ("34020000001320000042", g.szDevId);
    // The GB/T 28181 part comes back with the password in clear, though it was sent encoded.
    EXPECT_STREQ("Gb@pass1", g.szPwd);
    EXPECT_EQ(static_cast<u32>(NET_TRANSPROTO_RTP_OVER_TCP), g.eTransProto);
    EXPECT_EQ(static_cast<u32>(NET_TCPMODE_LISTEN), g.eTcpMode);
    // Asserted because the ids are read from entry 0 next.
    ASSERT_EQ(1, g.nNvrChnNum);
    EXPECT_EQ(2, g.atNvrChn[0].nEncIdNum);
    EXPECT_STREQ("34020000001320000011", g.atNvrChn[0].aszEncId[0]);
    EXPECT_STREQ("34020000001340000001", g.aszAlarmInId[0]);
    EXPECT_EQ(0x5A5A5A5A, ptResult->nChnId) << "only the GB/T 28181 part is written";

    // The add result covers the GB/T 28181 device, so the ONVIF one is checked by reading channel
    // 5.
    auto ptCfg = ReadCfg(dwHandle, 5);
    EXPECT_STREQ("192.0.2.55", ptCfg->szDevIp);
    EXPECT_STREQ("New#Cam5", ptCfg->szOnvifPassword);

    // removal, one and several; a channel without its device has no configuration
    ASSERT_TRUE(s_pRec->ClearLog());
    EXPECT_EQ(NET_OK, NET_DelDev(dwHandle, 5));
    EXPECT_EQ("<RemoveDevReq>\n\t<NvrChnIDList num=\"1\">\n\t\t<NvrChnID>5</NvrChnID>\n\t</NvrChnIDList>\n"
              "</RemoveDevReq>\n",
              Request(Only(kRemovePath)));
    // The recorder still answers for the emptied channel, but without a configuration to read, so
    // the getter reports a parse failure.
    ReadCfg(dwHandle, 5, ERR_NET_PARSE_FAILED);
    // Removing the device a second time is refused with 201. The log check at the end looks for
    // this very call.
    EXPECT_EQ(kBadParam, NET_DelDev(dwHandle, 5));
    TNetDelDevList tDel;
    memset(&tDel, 0, sizeof(tDel));
    tDel.wChnNum = 2;
    // Channel 1 is where the recorder put the first device added above.
    tDel.anNvrChnId[0] = 1;
    tDel.anNvrChnId[1] = 2;
    ASSERT_TRUE(s_pRec->ClearLog());
    EXPECT_EQ(NET_OK, NET_DelDevEx(dwHandle, tDel));
    EXPECT_EQ("<RemoveDevReq>\n\t<NvrChnIDList num=\"2\">\n\t\t<NvrChnID>1</NvrChnID>\n\t\t<NvrChnID>2</NvrChnID>\n"
              "\t</NvrChnIDList>\n</RemoveDevReq>\n",
              Request(Only(kRemovePath)));
    ReadCfg(dwHandle, 1, ERR_NET_PARSE_FAILED);

    // a GB/T 28181 device alone, with and without an answer record
    auto ptGb = Zeroed<TNetChnDevCfg>();
    // Takes one document instead of a list, but uses the same request as NET_AddDev, as the lookup
    // by kAddPath below shows.
    ASSERT_EQ(NET_OK, NET_AddGB28181Dev(dwHandle,
                                        "<DevCfg><GB28181Cfg><DevId>34020000001320000043</DevId><Pwd>Gb@pass2</Pwd>"
                                        "<TransProto>auto</TransProto></GB28181Cfg></DevCfg>",
                                        ptGb.get()));
    EXPECT_STREQ("Gb@pass2", ptGb->tGbCfg.szPwd);
    // The document names no TcpMode, so this value comes from the recorder's answer.
    EXPECT_EQ(static_cast<u32>(NET_TCPMODE_CONNECT), ptGb->tGbCfg.eTcpMode);
    // The result record is optional. Channel 5 was freed above, so the same list can be added
    // again.
    EXPECT_EQ(NET_OK, NET_AddDev(dwHandle, *ptList, nullptr));
    ASSERT_TRUE(s_pRec->ClearLog());
    // A null document is not refused as a bad argument: it goes out as an empty CDATA section, and
    // the recorder answers 201.
    EXPECT_EQ(kBadParam, NET_AddGB28181Dev(dwHandle, nullptr, nullptr)) << "an empty document is the recorder's call";
    EXPECT_THAT(Request(Only(kAddPath)), HasSubstr("<AddInfo>\n\t\t\t\t<![CDATA[]]>\n\t\t\t</AddInfo>"));

    const std::string strLog = GetCapturedStdout();
    // The removal calls log their arguments at the start and the result at the end; a refused call
    // logs its code in the same way.
    EXPECT_THAT(strLog, HasSubstr("[NET_DelDev] begin, dwHandle=" + std::to_string(dwHandle) + ", nChnId=5\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_DelDev] end, nRet=0\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_DelDev] end, nRet=201\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_DelDevEx] begin, dwHandle=" + std::to_string(dwHandle) + ", delnum=2\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_DelDevEx] end, nRet=0\n"));
    // The recorder's own log has these passwords because of the suite's option, but the SDK's
    // output captured here must not.
    for (const char *psz : {"Gb@pass1", "Gb@pass2", "New#Cam5"}) {
        EXPECT_THAT(strLog, Not(HasSubstr(psz)));
    }
}

TEST_F(DevicesRecorder, FoundDeviceGetsANewAddress)
{
    const u32 dwHandle = Login();
    TNetSearchDevTask tTask = {0, 0};
    ASSERT_EQ(NET_OK, NET_CreateSearchDevTask(dwHandle, NET_DEVPROTO_ONVIF, &tTask));
    auto ptFound = ReadFound(dwHandle, tTask.dwTaskId);
    const TNetSearchedDevInfo &tCam = ptFound->atDevInfo[0];
    // Only a device that reports this capability can be given a new address, so the rest of the
    // test depends on it.
    ASSERT_EQ(1u, tCam.bSetAddrCap);

    auto ptParam = Zeroed<TNetModifyDevIpParam>();
    strcpy(ptParam->szUserName, "admin");
    strcpy(ptParam->szPassword, kCamPwd);
    ptParam->dwIpAddr = inet_addr("192.0.2.100");
    ptParam->dwSubnetMask = inet_addr("255.255.255.0");
    ptParam->dwDefaultGateway = inet_addr("192.0.2.254");
    // tDev says which device is meant, under its present address, while the fields outside it hold
    // the login and the new address. Protocol, port, MAC and security code are copied from the
    // search result.
    ptParam->tDev.dwIp = tCam.dwIp;
    ptParam->tDev.eProto = tCam.eProto;
    ptParam->tDev.wPort = tCam.wPort;
    strcpy(ptParam->tDev.szMac, tCam.szMac);
    strcpy(ptParam->tDev.szSecureCode, tCam.szSecureCode);
    ASSERT_TRUE(s_pRec->ClearLog());
    CaptureStdout();
    ASSERT_EQ(NET_OK, NET_ModifyDevIp(dwHandle, *ptParam));
    const nlohmann::json tReq = Only(kSetIpPath);
    // With the text fields left empty, the numeric addresses are written as dotted text. The
    // password is Base64, and the extended protocol version, which was not filled in, still goes
    // out as an empty element.
    EXPECT_EQ("<SetDevIpAddrReq>\n\t<Dev>\n\t\t<UserName>admin</UserName>\n\t\t<Password>Q2FtQDEyMzQ1</Password>\n"
              "\t\t<IPAddr>192.0.2.100</IPAddr>\n\t\t<SubnetMask>255.255.255.0</SubnetMask>\n"
              "\t\t<DefaultGateway>192.0.2.254</DefaultGateway>\n\t\t<Proto>onvif</Proto>\n\t\t<Ip>192.0.2.64</Ip>\n"
              "\t\t<Port>80</Port>\n\t\t<Mac>02:00:00:00:00:64</Mac>\n\t\t<ExtProtoVer/>\n"
              "\t\t<SecureCode>sc-64</SecureCode>\n\t</Dev>\n</SetDevIpAddrReq>\n",
              Request(tReq));
    EXPECT_TRUE(WellFormed(Body(tReq)));
    // the wrong password or security code is the recorder's refusal
    strcpy(ptParam->szPassword, "Wrong#Pw9");
    // The device has moved to .100 by now. Addressing it there leaves the password as the one
    // thing wrong with this call.
    ptParam->tDev.dwIp = inet_addr("192.0.2.100");
    EXPECT_EQ(kBadParam, NET_ModifyDevIp(dwHandle, *ptParam));
    // One check for both calls: neither the accepted nor the refused password may appear in the
    // output.
    EXPECT_THAT(GetCapturedStdout(), Not(AnyOf(HasSubstr(kCamPwd), HasSubstr("Wrong#Pw9"))));

    // The same search task is read again and shows the device under its new address, so no new
    // search is needed.
    ptFound = ReadFound(dwHandle, tTask.dwTaskId);
    EXPECT_STREQ("192.0.2.100", ptFound->atDevInfo[0].szIp);
    EXPECT_STREQ("192.0.2.254", ptFound->atDevInfo[0].szDefGw);

    // with the text given, the texts go (two of them empty)
    strcpy(ptParam->szPassword, kCamPwd);
    // A new address given as text switches the whole group to text: mask and gateway still have
    // their numeric values from above, yet go out empty because their text fields are.
    strcpy(ptParam->szIpAddr, "192.0.2.101");
    ptParam->dwIpAddr = 0;
    strcpy(ptParam->tDev.szIp, "192.0.2.100");
    // The device's present address is now given by szIp alone.
    ptParam->tDev.dwIp = 0;
    ASSERT_TRUE(s_pRec->ClearLog());
    EXPECT_EQ(NET_OK, NET_ModifyDevIp(dwHandle, *ptParam));
    EXPECT_THAT(Request(Only(kSetIpPath)), HasSubstr("<IPAddr>192.0.2.101</IPAddr>\n\t\t<SubnetMask/>\n"
                                                     "\t\t<DefaultGateway/>\n"));
}

TEST_F(DevicesRecorder, BadArgumentsSendNothing)
{
    const u32 dwHandle = Login();
    // Zeroed and left that way: channel 0 is itself the bad argument in one of the cases below.
    auto ptCfg = Zeroed<TNetChnDevCfg>();
    auto ptFound = Zeroed<TNetSearchedDevList>();
    auto ptIp = Zeroed<TNetModifyDevIpParam>();
    struct {
        const char *pszWhat;
        int nRet;
    } atCases[] = {
        {"proto list without record", NET_GetProtoList(dwHandle, nullptr)},
        {"search without record", NET_CreateSearchDevTask(dwHandle, 255, nullptr)},
        {"search ex without record", NET_CreateSearchDevTaskEx(dwHandle, TNetSearchDevParam{255, 0, 0, 0, 0}, nullptr)},
        {"found list without record", NET_GetSearchedDevList(dwHandle, 1, nullptr)},
        {"configuration without record", NET_GetChnCfg(dwHandle, nullptr)},
        {"configuration of channel 0", NET_GetChnCfg(dwHandle, ptCfg.get())},
        {"write to channel 0", NET_SetChnCfg(dwHandle, 0, "<DevCfg/>")},
        {"write of an empty text", NET_SetChnCfg(dwHandle, 1, "")},
        {"write of no text", NET_SetChnCfg(dwHandle, 1, nullptr)},
        {"new address 0 without text", NET_ModifyDevIp(dwHandle, *ptIp)},
    };
    // The calls have already run, in the order listed, when the array was initialised; this loop
    // just compares their results.
    for (const auto &t : atCases) {
        EXPECT_EQ(ERR_NET_INVALID_PARAM, t.nRet) << t.pszWhat;
    }
    // Looks at the log after the whole set of calls, so a request sent by mistake is found even if
    // its call returned the right code.
    for (const char *psz : {kProtoPath, kCreatePath, kChnListPath, kModifyPath, kSetIpPath}) {
        EXPECT_TRUE(s_pRec->Requests(psz).empty()) << psz << ": nothing was sent";
    }
    // The other arguments are valid here, so the unknown handle is what is reported, with a code
    // of its own.
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_GetSearchedDevList(dwHandle + 1000, 1, ptFound.get()));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_DelDev(dwHandle + 1000, 1));
}

}  // namespace

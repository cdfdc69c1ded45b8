// Two-way audio calls through NET_ against the demo recorder and its camera mode: the start
// requests per call mode against hand-written texts and xmllint (the recorder checks the caller's
// address against its own dotted form), the answers' required elements, stop, and camera sessions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>
#include <unistd.h>

#include <stdio.h>
#include <stdlib.h>

#include <functional>
#include <set>
#include <string>

#include "netsdkerrno.h"
#include "netsdklive.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Drives the NET_ call functions through a logged-in session and checks both ends of each
// exchange: the request element the recorder logged, and the return code and record handed back to
// the caller. All tests share the recorder behind s_pRec, so its log is cleared before a call
// whose request is to be read alone. Malformed or partial replies are queued with Answer before
// the call that is to receive them. Camera cases end the open sessions, switch the recorder's
// device kind and log in again, because the new handle has to come from a login made after the
// switch.
const char kCallStart[] = "/nvrcgi/chnmange/AudCall/Start";
const char kCallStop[] = "/nvrcgi/chnmange/AudCall/Stop";

// Builds the one parameter set the start tests share; mode, call type and encoding vary, the rest
// is fixed so that the expected remote part can be a constant text. The record is zeroed first, so
// a field without an assignment here goes into the call as 0.
TNetCallParam CallParam(u32 eMode, u32 eType, u32 eEnc)
{
    TNetCallParam t;
    memset(&t, 0, sizeof(t));
    t.eCallMode = eMode;
    t.eCallType = eType;
    t.nChnId = 2;
    t.eEncType = eEnc;
    t.eSampleRate = 16;    // 48k
    t.eTransType = 4;      // rtp_over_rtsp_over_tcp
    t.ePackType = 1;       // PS
    const unsigned char abyIp[4] = {192, 168, 1, 10};
    memcpy(&t.dwRemoteIp, abyIp, sizeof(abyIp));
    // The top of the 16-bit range: a port printed through a signed 16-bit type would come out as
    // -1 instead of 65535.
    t.wRemoteRtpPort = 65535;
    t.wRemoteRtcpPort = 5001;
    return t;
}

// Wraps the given elements in the root of a start answer, so a case can leave out exactly the
// element it is about while the document stays well formed.
std::string StartDoc(const std::string &strInner)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AudCallStartResp>" + strInner + "</AudCallStartResp>\n";
}

class LiveCallRecorder : public CSdkCallSuite {
protected:
    // Sessions are ended before the base class tears down, also for a test that stopped early at a
    // failed ASSERT.
    void TearDown() override
    {
        EndSessions();
        CSdkCallSuite::TearDown();
    }
    // Runs one start call and returns the request element it sent. Clearing the log first ties the
    // logged request to this call, and the whole body is tested for well-formed XML before the
    // element is cut out. The checks are EXPECT and not ASSERT because a fatal assertion needs a
    // function returning void.
    std::string CallSent(const std::function<int()> &fnCall, int nWant = NET_OK)
    {
        EXPECT_TRUE(s_pRec->ClearLog());
        EXPECT_EQ(nWant, fnCall());
        const nlohmann::json tReq = Only(kCallStart);
        EXPECT_TRUE(WellFormed(Body(tReq))) << Body(tReq);
        return Request(tReq);
    }
};

TEST_F(LiveCallRecorder, StartRequestsPerCallMode)
{
    const u32 dwHandle = Login();
    // The remote part that CallParam's codes must turn into with encoding 1: 1 gives G711, sample
    // rate 16 gives 48k, transport 4 gives rtp_over_rtsp_over_tcp and pack type 1 gives PS. A
    // connection type of listen is expected although CallParam assigns none.
    const std::string strRemote =
        "\t<RemoteCallParam>\n\t\t<EncType>G711</EncType>\n\t\t<SampleRate>48k</SampleRate>\n"
        "\t\t<TransType>rtp_over_rtsp_over_tcp</TransType>\n\t\t<PackType>PS</PackType>\n"
        "\t\t<TCPConnType>listen</TCPConnType>\n\t\t<RemoteIP>192.168.1.10</RemoteIP>\n"
        "\t\t<RemoteRtpPort>65535</RemoteRtpPort>\n\t\t<RemoteRtcpPort>5001</RemoteRtcpPort>\n\t</RemoteCallParam>\n";
    // Modes 1 and 2 are local, 3 to 5 are not. Modes 1 and 3 name channel 2, modes 2 and 4 stand
    // for all channels, and mode 5 names none. NET_StartCall leaves NvrChnID out for modes 3 and
    // 4, while NET_StartCalleEx sends it, hence the two text columns.
    struct {
        u32 eMode;
        std::string strLocal;  // Local and, for NET_StartCall, NvrChnID
        std::string strExChn;  // NvrChnID of NET_StartCalleEx
    } const atCases[] = {
        {1, "\t<Local>true</Local>\n\t<CallType>chn</CallType>\n\t<NvrChnID>2</NvrChnID>\n", "\t<NvrChnID>2</NvrChnID>\n"},
        {2, "\t<Local>true</Local>\n\t<CallType>chn</CallType>\n\t<NvrChnID>all</NvrChnID>\n", "\t<NvrChnID>all</NvrChnID>\n"},
        {3, "\t<Local>false</Local>\n\t<CallType>chn</CallType>\n", "\t<NvrChnID>2</NvrChnID>\n"},
        {4, "\t<Local>false</Local>\n\t<CallType>chn</CallType>\n", "\t<NvrChnID>all</NvrChnID>\n"},
        {5, "\t<Local>false</Local>\n\t<CallType>chn</CallType>\n", ""},
    };
    for (const auto &c : atCases) {
        // The id starts at -1, so a positive value afterwards can only have been stored by the
        // call.
        TNetCallInfo tInfo = {-1, c.eMode, NET_CALLTYPE_CHN, 2};
        EXPECT_EQ("<AudCallStartReq>\n" + c.strLocal + "</AudCallStartReq>\n",
                  CallSent([&] { return NET_StartCall(dwHandle, &tInfo); }))
            << c.eMode;
        EXPECT_GT(tInfo.nCallId, 0) << c.eMode;
        TNetCallOutParam tOut = {-1, 0, 0};
        // Cuts the channel off the NET_StartCall text so that the other function's channel text
        // can follow. For mode 1 the head ends after the CallType line; for modes 3 to 5 find
        // returns npos, and substr(0, npos) keeps the whole text.
        const std::string strHead = c.strLocal.substr(0, c.strLocal.find("\t<NvrChnID>"));
        EXPECT_EQ("<AudCallStartReq>\n" + strHead + c.strExChn + strRemote + "</AudCallStartReq>\n",
                  CallSent([&] { return NET_StartCalleEx(dwHandle, CallParam(c.eMode, NET_CALLTYPE_CHN, 1), &tOut); }))
            << c.eMode;
        EXPECT_GT(tOut.nCallId, 0) << c.eMode;
        EXPECT_GT(tOut.wRecvRtpPort, 0) << c.eMode;
        // The two receive ports form a pair: RTCP sits one above RTP, as is customary for RTP
        // sessions.
        EXPECT_EQ(tOut.wRecvRtpPort + 1, tOut.wRecvRtcpPort) << c.eMode;
        EXPECT_EQ(NET_OK, NET_StopCall(dwHandle, tOut.nCallId)) << c.eMode;
    }
    // call type 1 and two encoding bits send neither element
    TNetCallOutParam tOut = {0, 0, 0};
    // Encoding 3 is bits 1 and 2 together, which is no single word of the table. Searching for the
    // bare names also rules out an empty element such as <EncType/>.
    const std::string strReq = CallSent([&] { return NET_StartCalleEx(dwHandle, CallParam(3, 1, 3), &tOut); });
    EXPECT_EQ(std::string::npos, strReq.find("CallType")) << strReq;
    EXPECT_EQ(std::string::npos, strReq.find("EncType")) << strReq;
    // the recorder refuses a call it does not hold
    EXPECT_EQ(201, NET_StopCall(dwHandle, 9999));
    // The stop for 9999 is already in the log; without this clear, the request read below would
    // not be the one for -3. That one shows that the id is sent as a signed number and not refused
    // before the exchange.
    EXPECT_TRUE(s_pRec->ClearLog());
    EXPECT_EQ(201, NET_StopCall(dwHandle, -3));
    EXPECT_EQ("<AudCallStopReq>\n\t<CallID>-3</CallID>\n</AudCallStopReq>\n", Request(Only(kCallStop)));
}

// What the caller's SDK receives in the answer are the recorder's live ports: ffmpeg sends a tone
// there as the client's talk would, the recorder logs every packet and keeps the payload, and the
// stop closes the ports.
std::string CommandOutput(const std::string &strCmd)
{
    std::string strOut;
    FILE *pf = popen(strCmd.c_str(), "r");
    if (pf == nullptr) {
        return strOut;
    }
    char achBuf[4096];
    size_t n;
    // Reads until fread returns 0, so output longer than one buffer is collected in pieces.
    // Appending with the length read keeps zero bytes and needs no terminator in the buffer.
    while ((n = fread(achBuf, 1, sizeof(achBuf), pf)) > 0) {
        strOut.append(achBuf, n);
    }
    // The command's exit status is dropped here. A failed command shows up only as missing or
    // unexpected text, so callers have to check what they get.
    pclose(pf);
    return strOut;
}

// Asks the recorder's control side, not the SDK, which calls it holds and has ended. A refused
// request gives an empty object, so the lookup of "calls" with a default yields an empty list and
// the polling loop simply tries again.
nlohmann::json TalkCalls(CRecSim *pRec)
{
    std::string strAnswer;
    if (pRec->Control("GET", "talk", "", &strAnswer) != 200) {
        return nlohmann::json::object();
    }
    return nlohmann::json::parse(strAnswer, nullptr, false);
}

// Follows one call through its whole life: the port is open after the start, packets are counted
// and stored while the tone plays, the port is gone after the stop, and a second send no longer
// changes the count.
TEST_F(LiveCallRecorder, TalkArrivesOnTheAnsweredPorts)
{
    const u32 dwHandle = Login();
    TNetCallOutParam tOut = {-1, 0, 0};
    ASSERT_EQ(NET_OK, NET_StartCalleEx(dwHandle, CallParam(3, NET_CALLTYPE_CHN, 2), &tOut));
    ASSERT_GT(tOut.wRecvRtpPort, 0);
    const std::string strRtp = "127.0.0.1:" + std::to_string(tOut.wRecvRtpPort);
    EXPECT_THAT(CommandOutput("ss -uanH"), HasSubstr(strRtp + " "));
    // One second at 8000 Hz in frames of 160 samples makes 50 packets. The packet size of 172 is
    // the 12-byte RTP header plus 160 A-law bytes, one frame per packet. The -re option sends at
    // real-time pace instead of in one burst, and the SDP text goes to /dev/null.
    ASSERT_EQ(0, system(("ffmpeg -nostdin -hide_banner -loglevel error -re -f lavfi -i "
                         "sine=frequency=1000:sample_rate=8000:samples_per_frame=160:duration=1 -ac 1 -c:a pcm_alaw "
                         "-sdp_file /dev/null -f rtp 'rtp://" + strRtp + "?localaddr=127.0.0.1&pkt_size=172'")
                            .c_str()));
    nlohmann::json tCall;
    // The recorder counts packets on its own time, so ffmpeg's exit does not mean that the last
    // one is booked. The loop polls up to 100 times with 50 ms between, about five seconds, and
    // ends as soon as this call shows 50 packets.
    for (int i = 0; i < 100 && tCall.is_null(); ++i) {
        for (const auto &t : TalkCalls(s_pRec).value("calls", nlohmann::json::array())) {
            if (t.value("call_id", -1) == tOut.nCallId && t.value("packets", 0) >= 50) {
                tCall = t;
            }
        }
        if (tCall.is_null()) {
            usleep(50 * 1000);
        }
    }
    ASSERT_FALSE(tCall.is_null()) << TalkCalls(s_pRec).dump();
    EXPECT_EQ(0, tCall["gaps"]);
    EXPECT_EQ(tOut.wRecvRtcpPort, tCall["rtcp_port"]);
    // the caller's address is recorded, never sent to
    EXPECT_EQ("192.168.1.10", tCall["remote"]["RemoteIP"].get<std::string>());
    // A set folds equal entries together, so the single member 8/160 proves that each logged
    // packet of the call had that type and length. Payload type 8 is A-law in RTP, and 160 bytes
    // are 20 ms at 8 kHz.
    std::set<std::string> setKinds;
    for (const auto &t : s_pRec->ReadLog()) {
        if (t.value("event", "") == "talk_rtp" && t.value("call_id", -1) == tOut.nCallId) {
            setKinds.insert(std::to_string(t["pt"].get<int>()) + "/" + std::to_string(t["length"].get<int>()));
        }
    }
    EXPECT_EQ(std::set<std::string>{"8/160"}, setKinds);
    // The payload file is the tone: its strongest frequency, as numpy's FFT finds it in the WAV ffmpeg makes.
    const std::string strFile = tCall["payload_file"];
    const std::string strWav = strFile + ".wav";
    // The payload file is bare A-law without a header, so the format, rate and channel count have
    // to be given as input options.
    ASSERT_EQ(0, system(("ffmpeg -nostdin -hide_banner -loglevel error -y -f alaw -ar 8000 -ac 1 -i '" + strFile +
                         "' '" + strWav + "'").c_str()));
    // One second at 8000 Hz gives the FFT steps of about 1 Hz, so a tolerance of 10 Hz leaves room
    // for a sample count that is not exactly 8000. If the command prints nothing, atoi gives 0 and
    // the check fails.
    const std::string strHz = CommandOutput("/usr/bin/python3 -c 'import sys, wave, numpy; w = wave.open(sys.argv[1]); "
                                  "s = numpy.frombuffer(w.readframes(w.getnframes()), \"<i2\"); "
                                  "print(int(round(numpy.fft.rfftfreq(len(s), 1 / 8000)[numpy.argmax(abs(numpy.fft.rfft(s)))])))' '" +
                                  strWav + "'");
    EXPECT_NEAR(1000, atoi(strHz.c_str()), 10) << strHz;
    remove(strWav.c_str());

    ASSERT_EQ(NET_OK, NET_StopCall(dwHandle, tOut.nCallId));
    EXPECT_THAT(CommandOutput("ss -uanH"), Not(HasSubstr(strRtp + " ")));
    // The count is taken from the snapshot made before the stop. The next send goes to the closed
    // port, so the ended entry must still show this number; a port that was still being read would
    // raise it.
    const int nPackets = tCall["packets"];
    ASSERT_EQ(0, system(("ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i sine=duration=0.2 -ac 1 -ar 8000 "
                         "-c:a pcm_alaw -sdp_file /dev/null -f rtp 'rtp://" + strRtp + "?localaddr=127.0.0.1' 2>/dev/null")
                            .c_str()));
    const nlohmann::json tAfter = TalkCalls(s_pRec);
    EXPECT_TRUE(tAfter["calls"].empty()) << tAfter.dump();
    ASSERT_FALSE(tAfter["ended"].empty());
    EXPECT_EQ(nPackets, tAfter["ended"].back()["packets"]);
}

// The two start functions differ on a missing CallID: NET_StartCall fails to parse, while
// NET_StartCalleEx succeeds and leaves the caller's id alone. The latter insists on the remote
// part instead.
TEST_F(LiveCallRecorder, StartAnswersNeedTheirElements)
{
    const u32 dwHandle = Login();
    TNetCallInfo tInfo = {-1, 1, 0, 2};
    Answer(kCallStart, StartDoc("<Other>1</Other>"), "AudCallStartReq");
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_StartCall(dwHandle, &tInfo));
    // tWant is the caller's record after the call, which starts as {-1, 0, 0}. In "no id" the -1
    // and the absent RTCP port's 0 remain while 7 is stored. In "no remote part" the id 5 is
    // already stored when the call fails, so a failure does not mean an untouched record.
    struct {
        const char *pszName;
        std::string strInner;
        int nRet;
        TNetCallOutParam tWant;
    } const atCases[] = {
        {"no id", "<RemoteCallOutParam><RecvRtpPort>7</RecvRtpPort></RemoteCallOutParam>", NET_OK, {-1, 7, 0}},
        {"no remote part", "<CallID>5</CallID>", ERR_NET_PARSE_FAILED, {5, 0, 0}},
        {"whole", "<CallID>6</CallID><RemoteCallOutParam><RecvRtpPort>65535</RecvRtpPort>"
                  "<RecvRtcpPort>2</RecvRtcpPort></RemoteCallOutParam>", NET_OK, {6, 65535, 2}},
    };
    for (const auto &c : atCases) {
        Answer(kCallStart, StartDoc(c.strInner), "AudCallStartReq");
        TNetCallOutParam tOut = {-1, 0, 0};
        EXPECT_EQ(c.nRet, NET_StartCalleEx(dwHandle, CallParam(3, 0, 1), &tOut)) << c.pszName;
        EXPECT_EQ(c.tWant.nCallId, tOut.nCallId) << c.pszName;
        EXPECT_EQ(c.tWant.wRecvRtpPort, tOut.wRecvRtpPort) << c.pszName;
        EXPECT_EQ(c.tWant.wRecvRtcpPort, tOut.wRecvRtcpPort) << c.pszName;
    }
}

TEST_F(LiveCallRecorder, RefusalsLogLinesAndCameraSessions)
{
    const u32 dwHandle = Login();
    CaptureStdout();
    // NET_StartCall refuses the null record before it writes its begin line, whereas
    // NET_StartCalleEx writes the line first and then refuses. The captured output pins that
    // order.
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_StartCall(dwHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_StartCalleEx(dwHandle, CallParam(3, 0, 1), nullptr));
    const std::string strLog = GetCapturedStdout();
    EXPECT_EQ(std::string::npos, strLog.find("[NET_StartCall] begin")) << strLog;
    EXPECT_THAT(strLog, HasSubstr("[NET_StartCalleEx] begin, dwHandle=" + std::to_string(dwHandle) + ", nChnId=2\n"));
    EndSessions();

    ASSERT_TRUE(s_pRec->SetState({{"device", {{"kind", "ipc"}}}}));
    const u32 dwCamera = Login();
    ASSERT_TRUE(s_pRec->ClearLog());
    TNetCallOutParam tOut = {0, 0, 0};
    // On a camera, mode 4 is refused before anything is sent, but mode 3 goes through. It uses the
    // camera's own requests, so the recorder's start path stays unused.
    EXPECT_EQ(ERR_NET_HANDLE_NOT_IPC, NET_StartCalleEx(dwCamera, CallParam(4, 0, 1), &tOut));
    EXPECT_TRUE(s_pRec->Requests().empty());
    EXPECT_EQ(NET_OK, NET_StartCalleEx(dwCamera, CallParam(3, 0, 1), &tOut));
    EXPECT_GE(s_pRec->Requests().size(), 2u);  // the camera's prepare and start
    EXPECT_TRUE(s_pRec->Requests(kCallStart).empty());
    ASSERT_TRUE(s_pRec->ClearLog());
    // The camera's start may leave the id at 0, in which case 1 is passed instead. Either way the
    // stop must cost one request, and not on the recorder's stop path.
    EXPECT_EQ(NET_OK, NET_StopCall(dwCamera, tOut.nCallId != 0 ? tOut.nCallId : 1));
    EXPECT_EQ(1u, s_pRec->Requests().size());
    EXPECT_TRUE(s_pRec->Requests(kCallStop).empty());
}

// Makes a capability answer with nEncs entries, the first G7221C and the others AACLC. The list's
// opt attribute stays the same whatever nEncs is, so the encoding mask and the entry count can be
// seen to come from different places.
std::string CapDoc(int nEncs, const std::string &strEntryRate, const std::string &strTail)
{
    std::string str = "<?xml version=\"1.0\"?>\n<AudCallGetSupportParamResp><EncTypeList opt=\"G7221C,AACLC\">";
    for (int i = 0; i < nEncs; ++i) {
        str += "<EncType type=\"" + std::string(i == 0 ? "G7221C" : "AACLC") + "\">" + strEntryRate + "</EncType>";
    }
    return str + "</EncTypeList>" + strTail + "</AudCallGetSupportParamResp>\n";
}

TEST_F(LiveCallRecorder, CapabilityTable)
{
    const u32 dwHandle = Login();
    const char kCapPath[] = "/nvrcgi/chnmange/AudCall/GetSupportParam";
    // the recorder's own offer
    TNetCallCap tCap;
    memset(&tCap, 0, sizeof(tCap));
    ASSERT_EQ(NET_OK, NET_GetCallCap(dwHandle, &tCap));
    // Three bits and a count of three: the recorder's own offer names each encoding once in the
    // mask and once in the list.
    EXPECT_EQ(1u | 2u | 64u, tCap.dwEncTypeMask);
    EXPECT_EQ(3, tCap.wEncTypeNum);
    EXPECT_EQ(1u | 2u, tCap.dwTransTypeMask);
    EXPECT_EQ(1u | 2u, tCap.dwPackTypeMask);

    const std::string strRate = "<SampleRate opt=\"48k\"/>";
    const std::string strTypes = "<TransType opt=\"rtp_over_rtsp_over_tcp\"/><PackType opt=\"ES\"/>";
    // The masks are added to the caller's bits, not assigned. A shorter word inside a longer one
    // counts too: G7221C sets 8 and also 32 for G722, and 48k sets 16 and also 1 for 8k. The
    // failing cases show the reading order: an entry without a rate fails with the encoding mask
    // already added, the count back at 0 and transport and pack unread, while a missing list
    // leaves the count at 77. In the last case substr(22) drops the XML declaration with its line
    // break, so that CapDoc's root can be nested.
    struct {
        const char *pszName;
        std::string strAnswer;
        int nRet;
        u32 dwEncMask;  // over 0x100 held by the caller
        u16 wNum;
        u32 dwRateMask0;  // over 0x40 held by the caller
        u32 dwTrans;      // over 0x100
        u32 dwPack;       // over 0x100
    } const atCases[] = {
        {"nine entries, eight kept", CapDoc(9, strRate, strTypes), NET_OK, 0x100 | 8 | 32 | 64, 8, 0x40 | 16 | 1,
         0x100 | 4, 0x100 | 2},
        {"three entries", CapDoc(3, strRate, strTypes), NET_OK, 0x100 | 8 | 32 | 64, 3, 0x40 | 16 | 1, 0x100 | 4, 0x100 | 2},
        {"entry without a rate", CapDoc(3, "", strTypes), ERR_NET_PARSE_FAILED, 0x100 | 8 | 32 | 64, 0, 0x40, 0x100, 0x100},
        {"no opt, no type, no transport or pack", "<?xml version=\"1.0\"?>\n<AudCallGetSupportParamResp><EncTypeList>"
         "<EncType><SampleRate/></EncType></EncTypeList></AudCallGetSupportParamResp>\n", NET_OK, 0x100, 1, 0x40, 0x100, 0x100},
        {"no list", "<?xml version=\"1.0\"?>\n<AudCallGetSupportParamResp/>\n", ERR_NET_PARSE_FAILED, 0x100, 77, 0x40, 0x100, 0x100},
        {"wrong root", "<?xml version=\"1.0\"?>\n<AudCallStartResp><EncTypeList opt=\"G711\"><EncType type=\"G711\">"
         "<SampleRate opt=\"8k\"/></EncType></EncTypeList></AudCallStartResp>\n", ERR_NET_PARSE_FAILED, 0x100, 77, 0x40, 0x100, 0x100},
        {"root below the top", "<?xml version=\"1.0\"?>\n<Other>" + CapDoc(1, strRate, strTypes).substr(22) + "</Other>\n",
         ERR_NET_PARSE_FAILED, 0x100, 77, 0x40, 0x100, 0x100},
    };
    for (const auto &c : atCases) {
        Answer(kCapPath, c.strAnswer);
        memset(&tCap, 0, sizeof(tCap));
        // Each field gets a value the answers do not produce, so a field that was left alone can
        // be told from one that was written.
        tCap.dwEncTypeMask = 0x100;
        tCap.wEncTypeNum = 77;
        tCap.atEncType[0].eEncType = 99;
        tCap.atEncType[0].dwSampleRateMask = 0x40;
        tCap.dwTransTypeMask = 0x100;
        tCap.dwPackTypeMask = 0x100;
        EXPECT_EQ(c.nRet, NET_GetCallCap(dwHandle, &tCap)) << c.pszName;
        EXPECT_EQ(c.dwEncMask, tCap.dwEncTypeMask) << c.pszName;
        EXPECT_EQ(c.wNum, tCap.wEncTypeNum) << c.pszName;
        EXPECT_EQ(c.dwRateMask0, tCap.atEncType[0].dwSampleRateMask) << c.pszName;
        EXPECT_EQ(c.dwTrans, tCap.dwTransTypeMask) << c.pszName;
        EXPECT_EQ(c.dwPack, tCap.dwPackTypeMask) << c.pszName;
        // Leaves out the case whose single entry has no type. With nine entries sent, the last one
        // kept is index 7, an AACLC.
        if (c.nRet == NET_OK && c.wNum > 1) {
            EXPECT_EQ(8u, tCap.atEncType[0].eEncType) << c.pszName;
            EXPECT_EQ(64u, tCap.atEncType[c.wNum - 1].eEncType) << c.pszName;
        }
    }
    EndSessions();

    // a camera session: 0, nothing sent, the record untouched
    ASSERT_TRUE(s_pRec->SetState({{"device", {{"kind", "ipc"}}}}));
    const u32 dwCamera = Login();
    ASSERT_TRUE(s_pRec->ClearLog());
    // With each byte at 0x5A, a mask still reading 0x5A5A5A5A shows that the camera path did not
    // clear or fill it.
    memset(&tCap, 0x5A, sizeof(tCap));
    EXPECT_EQ(NET_OK, NET_GetCallCap(dwCamera, &tCap));
    EXPECT_TRUE(s_pRec->Requests().empty());
    EXPECT_EQ(0x5A5A5A5Au, tCap.dwEncTypeMask);
}

// What the test writes into the recorder's offer is what the call reads: the offer is the recorder's,
// not a fixed answer.
TEST_F(LiveCallRecorder, CapabilityFollowsTheRecorderOffer)
{
    // dwLastRates belongs to the last entry of the list. Six rates give 1 + 2 + 4 + 8 + 16 + 32 =
    // 63; in the second case the last entry is ADPCM with 16k, which is 2. Empty texts give empty
    // masks, and the call still succeeds.
    struct {
        const char *pszName;
        nlohmann::json tOffer;
        u32 dwEnc;
        u16 wNum;
        u32 dwLastRates;
        u32 dwTrans;
        u32 dwPack;
    } const atCases[] = {
        {"one encoding, every rate", {{"encs", {{{"type", "G726"}, {"rates", "8k,16k,32k,44k,48k,64k"}}}},
                                      {"trans", "rtp_over_http"}, {"pack", "ES"}}, 128, 1, 63, 8, 2},
        {"talk over RTSP alone", {{"encs", {{{"type", "G711"}, {"rates", "8k"}}, {{"type", "ADPCM"}, {"rates", "16k"}}}},
                                  {"trans", "rtp_over_rtsp_over_tcp"}, {"pack", "PS"}}, 1 | 16, 2, 2, 4, 1},
        {"nothing offered but one encoding", {{"encs", {{{"type", "PCMU"}, {"rates", ""}}}}, {"trans", ""}, {"pack", ""}},
         4, 1, 0, 0, 0},
    };
    for (const auto &c : atCases) {
        // The reset drops the offer of the round before. It must come before the new state is set
        // and before the login, since it would otherwise undo them.
        ASSERT_TRUE(s_pRec->Reset());
        ASSERT_TRUE(s_pRec->SetState({{"live", {{"call_cap", c.tOffer}}}})) << c.pszName;
        const u32 dwHandle = Login();
        TNetCallCap tCap;
        memset(&tCap, 0, sizeof(tCap));
        ASSERT_EQ(NET_OK, NET_GetCallCap(dwHandle, &tCap)) << c.pszName;
        EXPECT_EQ(c.dwEnc, tCap.dwEncTypeMask) << c.pszName;
        EXPECT_EQ(c.wNum, tCap.wEncTypeNum) << c.pszName;
        // Indexed with the expected count, not the returned one, so a count of 0 in the answer
        // cannot lead to an index before the array.
        EXPECT_EQ(c.dwLastRates, tCap.atEncType[c.wNum - 1].dwSampleRateMask) << c.pszName;
        EXPECT_EQ(c.dwTrans, tCap.dwTransTypeMask) << c.pszName;
        EXPECT_EQ(c.dwPack, tCap.dwPackTypeMask) << c.pszName;
        EndSessions();
    }
}

// Builds a request with codes that each have a word and ports at the edges of 16 bits. The port of
// 0 is expected in the request as well, so 0 does not mean "leave out".
TNetCallInteractParam InteractParam(const char *pszLocalIp)
{
    TNetCallInteractParam t;
    memset(&t, 0, sizeof(t));
    t.eTransType = 2;     // rtp_over_udp
    t.eTcpConnType = 2;   // connect
    t.eEncType = 64;      // AACLC
    t.eSampleRate = 16;   // 48k
    snprintf(t.szLocalIp, sizeof(t.szLocalIp), "%s", pszLocalIp);
    t.wRcvRtpPort = 65535;
    t.wRcvRtcpPort = 1;
    t.wSndRtpPort = 65534;
    t.wSndRtcpPort = 0;
    return t;
}

TEST_F(LiveCallRecorder, TabletCallRequestAndAnswer)
{
    const u32 dwHandle = Login();
    const char kPath[] = "/nvrcgi/chnmange/TabletAudCallInteract";
    TNetCallInteractParam tOut;
    memset(&tOut, 0, sizeof(tOut));
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_GetCallParam(dwHandle, InteractParam("10.1.2.3"), &tOut));
    const nlohmann::json tReq = Only(kPath);
    EXPECT_TRUE(WellFormed(Body(tReq))) << Body(tReq);
    EXPECT_EQ("<TabletAudCallInteractReq>\n\t<TransType>rtp_over_udp</TransType>\n\t<TCPConnType>connect</TCPConnType>\n"
              "\t<EncType>AACLC</EncType>\n\t<SampleRate>48k</SampleRate>\n\t<LocalIP>10.1.2.3</LocalIP>\n"
              "\t<RcvRtpPort>65535</RcvRtpPort>\n\t<RcvRtcpPort>1</RcvRtcpPort>\n\t<SndRtpPort>65534</SndRtpPort>\n"
              "\t<SndRtcpPort>0</SndRtcpPort>\n</TabletAudCallInteractReq>\n",
              Request(tReq));
    EXPECT_EQ(2u, tOut.eTransType);
    EXPECT_EQ(2u, tOut.eTcpConnType);
    EXPECT_EQ(64u, tOut.eEncType);
    EXPECT_EQ(16u, tOut.eSampleRate);
    EXPECT_STREQ("127.0.0.1", tOut.szLocalIp);
    EXPECT_EQ(40002, tOut.wRcvRtpPort);
    EXPECT_EQ(40005, tOut.wSndRtcpPort);

    // codes outside their tables send no element; the recorder then settles on its own offer
    TNetCallInteractParam tIn = InteractParam("a</LocalIP><X>");
    // Transport and encoding 3 are two bits at once, connection type 0 is no bit, and rate 64 lies
    // above the table's last value, 32 for 64k. For all four the body goes straight from the root
    // to LocalIP.
    tIn.eTransType = 3;
    tIn.eTcpConnType = 0;
    tIn.eEncType = 3;
    tIn.eSampleRate = 64;
    memset(&tOut, 0, sizeof(tOut));
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_GetCallParam(dwHandle, tIn, &tOut));
    const std::string strBody = Body(Only(kPath));
    EXPECT_TRUE(WellFormed(strBody)) << strBody;
    EXPECT_THAT(strBody, HasSubstr("<TabletAudCallInteractReq>\n\t<LocalIP>a&lt;/LocalIP&gt;&lt;X&gt;</LocalIP>\n"));
    EXPECT_EQ("1\n", RunWithInput("xmllint --xpath 'count(//LocalIP)' - 2>/dev/null", strBody));
    EXPECT_EQ("a</LocalIP><X>", s_pRec->GetState()["live"]["call_interact"]["LocalIP"]);
    EXPECT_EQ(1u, tOut.eTransType);   // rtp_over_tcp, the recorder's first transport
    EXPECT_EQ(4u, tOut.eTcpConnType);  // listen
    EXPECT_EQ(1u, tOut.eEncType);      // G711
    EXPECT_EQ(1u, tOut.eSampleRate);   // 8k

    // a caller's address of 64 bytes without a terminator goes as 64 bytes
    memset(tIn.szLocalIp, 'b', sizeof(tIn.szLocalIp));
    ASSERT_EQ(NET_OK, NET_GetCallParam(dwHandle, tIn, &tOut));
    EXPECT_EQ(std::string(64, 'b'), s_pRec->GetState()["live"]["call_interact"]["LocalIP"]);

    // The begin line is written before the missing output record is refused, so it must appear
    // although the call fails.
    CaptureStdout();
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetCallParam(dwHandle, tIn, nullptr));
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("[NET_GetCallParam] begin, dwHandle=" + std::to_string(dwHandle) + "\n"));
}

std::string InteractDoc(const std::string &strInner)
{
    return "<?xml version=\"1.0\"?>\n<TabletAudCallInteractResp>" + strInner + "</TabletAudCallInteractResp>\n";
}

// The answer is read into the caller's record without clearing it: a missing required element stops the
// read where it is, optional ones keep the caller's values, words outside their tables leave the field.
TEST_F(LiveCallRecorder, TabletCallAnswersTable)
{
    const u32 dwHandle = Login();
    const std::string strWords = "<TransType>rtp_over_http</TransType><EncType>G722</EncType><SampleRate>64k</SampleRate>";
    const std::string strLong(80, 'x');
    // Transport, encoding and rate are required and read in that order: without an encoding the
    // transport 8 is already stored, without a rate 8 and 32 are. A present word that is not in
    // the table, including one in other letter case, is no failure and leaves 99. The 80-character
    // address is cut to 63 plus the terminator.
    struct {
        const char *pszName;
        std::string strAnswer;
        int nRet;
        u32 eTrans, eConn, eEnc, eRate;
        std::string strIp;
        u16 wRcvRtp, wSndRtcp;
    } const atCases[] = {
        {"required words alone", InteractDoc(strWords), NET_OK, 8, 99, 32, 32, "keep", 7, 9},
        {"all, ports at their top", InteractDoc(strWords + "<TCPConnType>auto</TCPConnType><LocalIP>1.2.3.4</LocalIP>"
                                                "<RcvRtpPort>65535</RcvRtpPort><SndRtcpPort>65535</SndRtcpPort>"),
         NET_OK, 8, 1, 32, 32, "1.2.3.4", 65535, 65535},
        {"address cut to 63", InteractDoc(strWords + "<LocalIP>" + strLong + "</LocalIP>"), NET_OK, 8, 99, 32, 32,
         strLong.substr(0, 63), 7, 9},
        {"words outside the tables", InteractDoc("<TransType>RTP_OVER_HTTP</TransType><EncType>g722</EncType>"
                                                 "<SampleRate></SampleRate><TCPConnType>none</TCPConnType>"),
         NET_OK, 99, 99, 99, 99, "keep", 7, 9},
        {"no transport", InteractDoc("<EncType>G722</EncType><SampleRate>64k</SampleRate>"), ERR_NET_PARSE_FAILED, 99, 99,
         99, 99, "keep", 7, 9},
        {"no encoding", InteractDoc("<TransType>rtp_over_http</TransType><SampleRate>64k</SampleRate>"),
         ERR_NET_PARSE_FAILED, 8, 99, 99, 99, "keep", 7, 9},
        {"no rate", InteractDoc("<TransType>rtp_over_http</TransType><EncType>G722</EncType>"), ERR_NET_PARSE_FAILED, 8,
         99, 32, 99, "keep", 7, 9},
        {"wrong root", "<?xml version=\"1.0\"?>\n<AudCallStartResp>" + strWords + "</AudCallStartResp>\n",
         ERR_NET_PARSE_FAILED, 99, 99, 99, 99, "keep", 7, 9},
    };
    for (const auto &c : atCases) {
        Answer("/nvrcgi/chnmange/TabletAudCallInteract", c.strAnswer, "TabletAudCallInteractReq");
        TNetCallInteractParam tOut;
        memset(&tOut, 0, sizeof(tOut));
        // 99 is no code of these tables and "keep", 7 and 9 match no answer, so each survivor is
        // visible as the caller's own value.
        tOut.eTransType = tOut.eTcpConnType = tOut.eEncType = tOut.eSampleRate = 99;
        snprintf(tOut.szLocalIp, sizeof(tOut.szLocalIp), "keep");
        tOut.wRcvRtpPort = 7;
        tOut.wSndRtcpPort = 9;
        EXPECT_EQ(c.nRet, NET_GetCallParam(dwHandle, InteractParam("10.0.0.1"), &tOut)) << c.pszName;
        EXPECT_EQ(c.eTrans, tOut.eTransType) << c.pszName;
        EXPECT_EQ(c.eConn, tOut.eTcpConnType) << c.pszName;
        EXPECT_EQ(c.eEnc, tOut.eEncType) << c.pszName;
        EXPECT_EQ(c.eRate, tOut.eSampleRate) << c.pszName;
        EXPECT_EQ(c.strIp, tOut.szLocalIp) << c.pszName;
        EXPECT_EQ(c.wRcvRtp, tOut.wRcvRtpPort) << c.pszName;
        EXPECT_EQ(c.wSndRtcp, tOut.wSndRtcpPort) << c.pszName;
    }
}

}  // namespace

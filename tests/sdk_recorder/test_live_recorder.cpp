// The live-view calls through NET_ against the demo recorder and its camera mode: stream
// addresses byte for byte, key frames and one PTZ row per command code, each request against a
// hand-written expectation, xmllint and the recorder's own reader (it refuses what it cannot
// read); the frame's order of refusals, the recorder's codes, redirects, exhausted pools and
// answers beyond the buffer; which calls log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "api/frame/apicall.h"
#include "api/live/livexml.h"
#include "core/memory/memmgr.h"
#include "netsdklive.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Runs each live-view call inside a small wrapper that first empties the recorder's request log,
// so that what the log holds afterwards belongs to that call alone. Sent hands back the request
// element for a byte-for-byte comparison, while SentNothing reports whether the log stayed empty.
// Answers are either the recorder's own or replaced through AnswerLive, and results land in a
// record prefilled by Dirty, so untouched, cleared and written bytes can be told apart. The
// recorder is shared state: a test that wants a camera must change the device kind before it logs
// in, as CameraLogin does.
const char kUrlPath[] = "/nvrcgi/chnmange/GetRtspUrlRealStream";
const char kKeyPath[] = "/nvrcgi/chnmange/ForceKeyFrameRealStream";
const char kPtzPath[] = "/nvrcgi/chnmange/Ptz";
const s32 kPtzChn = 2;  // a channel with PTZ in the recorder's state
const int kBadParam = 201;  // the recorder's codes.bad_param

// Takes both counts as given, without checking them against the arrays, so a test can ask for
// none, a negative number or more than the arrays hold. The id arrays are filled to their full
// length with 1, 2, 3 and so on, whatever the counts say; with nVideo = 2 the encoders asked for
// are therefore 1 and 2.
TNetRtspRealStreamParam LiveParam(s32 nChnId, u32 eTrans, s32 nVideo, s32 nAudio)
{
    TNetRtspRealStreamParam t;
    memset(&t, 0, sizeof(t));
    t.nChnId = nChnId;
    t.eTransType = eTrans;
    t.nVideoEncNum = nVideo;
    t.nAudioSrcNum = nAudio;
    for (int i = 0; i < NET_MAX_RTSP_ENC_NUM; ++i) {
        t.anVideoEncId[i] = i + 1;
        t.anAudioSrcId[i] = i + 1;
    }
    return t;
}

// Fills the record with 0x5A, a value that is neither zero nor part of an expected answer. A call
// that leaves the record alone keeps the 0x5A bytes, one that clears it leaves zeros, and a
// partial write shows up in a memcmp over the whole record.
TNetRtspRealStreamUrl Dirty()
{
    TNetRtspRealStreamUrl t;
    memset(&t, 0x5A, sizeof(t));
    return t;
}

// The port as it lies in the record's bytes, read without a pointer to the packed field.
u32 PortBytes(const TNetRtspRealStreamUrl &t)
{
    u32 dw = 0;
    // The port starts at byte 257, an odd offset, so a u32 pointer to it would be misaligned.
    // Copying the four bytes works at any alignment; the number must change together with the
    // record's layout.
    memcpy(&dw, reinterpret_cast<const char *>(&t) + 257, sizeof(dw));
    return dw;
}

// Wraps the inner elements in the root the address call expects. A test of a wrong root has to
// write its document out by hand.
std::string UrlDoc(const std::string &strInner)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GetRtspUrlRealStreamResp>" + strInner +
           "</GetRtspUrlRealStreamResp>\n";
}

// Holds the request and answer helpers that the tests below share, on top of the suite's recorder
// s_pRec and its login and session handling.
class LiveRecorder : public CSdkCallSuite {
protected:
    void TearDown() override
    {
        EndSessions();
        CSdkCallSuite::TearDown();
    }

    // The one request to strPath that fnCall sent (its request element, checked by xmllint).
    std::string Sent(const std::string &strPath, const std::function<int()> &fnCall, int nWant = NET_OK)
    {
        // Clearing comes right before the call, so the login and earlier calls are not counted
        // when the one request is looked up.
        EXPECT_TRUE(s_pRec->ClearLog());
        EXPECT_EQ(nWant, fnCall()) << strPath;
        const std::string strReq = Request(Only(strPath));
        EXPECT_TRUE(WellFormed(strReq)) << strReq;
        return strReq;
    }
    // The code is checked here, but the empty log is handed back as the result, so a caller has to
    // wrap this in EXPECT_TRUE or the second half of the check is lost.
    bool SentNothing(const std::function<int()> &fnCall, int nWant)
    {
        EXPECT_TRUE(s_pRec->ClearLog());
        EXPECT_EQ(nWant, fnCall());
        return s_pRec->Requests().empty();
    }
    // The shipped answers name their request element, so an answer of a test names it too.
    static void AnswerLive(const char *pszPath, const char *pszElement, const std::string &strBody)
    {
        // The argument order changes here: path, element, body come in, while Answer takes path,
        // body, element.
        Answer(pszPath, strBody, pszElement);
    }
    static void AnswerUrl(const std::string &strBody) { AnswerLive(kUrlPath, "GetRtspUrlRealStreamReq", strBody); }
    u32 CameraLogin()
    {
        // The device kind is set before the login, so that the session is opened against a camera;
        // the handle returned is then served by the camera forms of the calls.
        EXPECT_TRUE(s_pRec->SetState({{"device", {{"kind", "ipc"}}}}));
        return Login();
    }
};

// ---- the frame's order of refusals ---------------------------------------------------------------

TEST_F(LiveRecorder, RefusalsComeInTheFramesOrderAndSendNothing)
{
    const u32 dwHandle = Login();
    // A number well away from the handle just given out, used as a session that does not exist.
    const u32 dwGone = dwHandle + 1000;
    TNetRtspRealStreamUrl tUrl = Dirty();
    // The members are given by position: channel, command code, iris/focus/zoom speed as IspSpeed,
    // pan speed, tilt speed, number, X, Y, width, height, then the width and height of the view.
    // MOVE_STOP needs none of the values after the code.
    const TNetPtzCmd tCmd = {kPtzChn, NET_PTZCMD_MOVE_STOP, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // the pointer is checked before the session is looked at
    EXPECT_TRUE(SentNothing([&] { return NET_GetRtspRealStreamUrl(dwGone, LiveParam(1, 3, 1, 0), nullptr); },
                            ERR_NET_INVALID_PARAM));
    // With a valid session the null pointer gives the same code as with a missing one, so the
    // first refusal above did not come from the handle.
    EXPECT_TRUE(SentNothing([&] { return NET_GetRtspRealStreamUrl(dwHandle, LiveParam(1, 3, 1, 0), nullptr); },
                            ERR_NET_INVALID_PARAM));
    // Once the pointer is good, the missing session is what remains to be refused, and the code
    // changes accordingly.
    EXPECT_TRUE(SentNothing([&] { return NET_GetRtspRealStreamUrl(dwGone, LiveParam(1, 3, 1, 0), &tUrl); },
                            ERR_NET_INVALID_HANDLE));
    EXPECT_TRUE(SentNothing([&] { return NET_RealStreamForceKeyFrame(dwGone, 1, 1); }, ERR_NET_INVALID_HANDLE));
    EXPECT_TRUE(SentNothing([&] { return NET_SendPtzCmd(dwGone, tCmd); }, ERR_NET_INVALID_HANDLE));
}

TEST_F(LiveRecorder, ExhaustedPoolRefusesAtOnce)
{
    // The login has to come before the pool is emptied, since the refusals under test need a valid
    // session to get past the handle check.
    const u32 dwHandle = Login();
    // Keeps each block together with the class it was taken from, because Free needs the same
    // class again.
    struct THeld {
        u32 dwType;
        std::vector<void *> vp;
    } atHeld[] = {{MEMTYPE_8K, {}}, {MEMTYPE_1K, {}}};
    // Both classes are emptied, so the three calls fail whichever of the two they draw from. Each
    // inner loop takes blocks until Alloc returns null, which leaves no free block in that class.
    for (THeld &t : atHeld) {
        for (void *p = CMemMgr::GetInstance()->Alloc(t.dwType); p != nullptr; p = CMemMgr::GetInstance()->Alloc(t.dwType)) {
            t.vp.push_back(p);
        }
        // If not a single block could be taken, the pool was already empty and the refusals below
        // would prove nothing about this test's own draining.
        ASSERT_FALSE(t.vp.empty());
    }
    TNetRtspRealStreamUrl tUrl = Dirty();
    const TNetPtzCmd tCmd = {kPtzChn, NET_PTZCMD_MOVE_STOP, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(SentNothing([&] { return NET_GetRtspRealStreamUrl(dwHandle, LiveParam(1, 3, 1, 0), &tUrl); },
                            ERR_NET_ALLOC_MEM_FAILED));
    EXPECT_TRUE(SentNothing([&] { return NET_RealStreamForceKeyFrame(dwHandle, 1, 1); }, ERR_NET_ALLOC_MEM_FAILED));
    EXPECT_TRUE(SentNothing([&] { return NET_SendPtzCmd(dwHandle, tCmd); }, ERR_NET_ALLOC_MEM_FAILED));
    // Everything is returned before the last call, which needs a working pool; blocks kept here
    // would also starve the tests that follow.
    for (THeld &t : atHeld) {
        for (void *p : t.vp) {
            CMemMgr::GetInstance()->Free(p, t.dwType);
        }
    }
    // the calls gave back what they took: the pool serves again
    EXPECT_EQ(NET_OK, NET_GetRtspRealStreamUrl(dwHandle, LiveParam(1, 3, 1, 0), &tUrl));
}

// The PTZ builder given less room than its message needs (a class too small for it): the frame
// says 6013 and sends nothing.
TEST_F(LiveRecorder, BuilderOverflowingItsClassSendsNothing)
{
    const u32 dwHandle = Login();
    // Zoom_part carries all six area values and so makes one of the longest PTZ messages. With
    // these one-digit values the PtzReq element alone takes 189 characters, and the XML
    // declaration and the authentication part have to fit in the same 256 bytes.
    const TNetPtzCmd tCmd = {kPtzChn, NET_PTZCMD_ZOOM_PART, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6};
    EXPECT_TRUE(SentNothing(
        [&] {
            return CApiCall("NET_SendPtzCmd", dwHandle).Set(kOpSendPtzCmd, [&](const char *pszAuth, char *pszBuf, int) {
                return BuildXmlSendPtzCmd(pszAuth, pszBuf, 256, &tCmd);
            });
        },
        ERR_NET_SEND_OUT_MEM));
    // The same command through the public call succeeds, so the failure above came from the 256
    // bytes and not from the command's values.
    EXPECT_EQ(NET_OK, NET_SendPtzCmd(dwHandle, tCmd));  // its own class holds it
}

// ---- the recorder's codes, redirects, answers beyond the buffer --------------------------------

TEST_F(LiveRecorder, RecorderCodesReturnedUnparsedOthersParsed)
{
    const u32 dwHandle = Login();
    // Each case gives the recorder's status code, the result expected from the call, and whether
    // the address in the answer reaches the caller. Codes 0 and 10 both count as success and both
    // become NET_OK; the others come back unchanged.
    struct {
        int nCode;
        int nRet;
        bool bParsed;
    } const atCases[] = {{202, 202, false}, {7, 7, false}, {9, 9, false}, {0, NET_OK, true}, {10, NET_OK, true}};
    for (const auto &c : atCases) {
        // The answer carries a complete address after the status in every case, even with an error
        // code. The record can therefore stay untouched only because the code stopped the call
        // before parsing, not because there was nothing to parse.
        AnswerUrl("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<responsestatus><statuscode>" +
                             std::to_string(c.nCode) + "</statuscode></responsestatus>\n"
                             "<GetRtspUrlRealStreamResp><RtspUrl>rtsp://parsed</RtspUrl><Port>7</Port>"
                             "</GetRtspUrlRealStreamResp>\n");
        TNetRtspRealStreamUrl tUrl = Dirty();
        EXPECT_EQ(c.nRet, NET_GetRtspRealStreamUrl(dwHandle, LiveParam(1, 3, 1, 0), &tUrl)) << c.nCode;
        if (c.bParsed) {
            EXPECT_STREQ("rtsp://parsed", tUrl.szRtspUrl) << c.nCode;
            EXPECT_EQ(7u, PortBytes(tUrl)) << c.nCode;
        } else {
            EXPECT_EQ(0x5A, static_cast<unsigned char>(tUrl.szRtspUrl[0])) << c.nCode;  // not touched
        }
    }
    // The two calls without an output record hand the recorder's code through in the same way.
    AnswerLive(kPtzPath, "PtzReq", "<?xml version=\"1.0\"?>\n<responsestatus><statuscode>202</statuscode></responsestatus>\n");
    EXPECT_EQ(202, NET_SendPtzCmd(dwHandle, {kPtzChn, NET_PTZCMD_RESET, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    AnswerLive(kKeyPath, "ForceKeyFrameRealStreamReq", "<?xml version=\"1.0\"?>\n<responsestatus><statuscode>9</statuscode></responsestatus>\n");
    EXPECT_EQ(9, NET_RealStreamForceKeyFrame(dwHandle, 1, 1));
}

TEST_F(LiveRecorder, RedirectAndOversizedAnswer)
{
    const u32 dwHandle = Login();
    TNetRtspRealStreamUrl tUrl = Dirty();
    const std::string strTo = "http://127.0.0.1:" + std::to_string(s_pRec->Port()) + "/elsewhere";
    // The redirect applies to one request, so the same path answers normally again when the
    // oversized answer is set up below.
    ASSERT_NE(0, s_pRec->Misbehave(kUrlPath, "redirect", {{"location", strTo}, {"times", 1}}));
    // The HTTP status itself becomes the result of the call: the redirect is reported to the
    // caller, not followed to the new location.
    EXPECT_EQ(302, NET_GetRtspRealStreamUrl(dwHandle, LiveParam(1, 3, 1, 0), &tUrl));
    ASSERT_NE(0, s_pRec->Misbehave(kPtzPath, "redirect", {{"location", strTo}, {"times", 1}}));
    EXPECT_EQ(302, NET_SendPtzCmd(dwHandle, {kPtzChn, NET_PTZCMD_RESET, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // The address alone is 9000 characters, more than 8 KiB, so the answer cannot fit the receive
    // buffer. The call reports this with a code of its own rather than parsing the part that did
    // arrive.
    AnswerUrl(UrlDoc("<RtspUrl>" + std::string(9000, 'u') + "</RtspUrl>"));
    EXPECT_EQ(ERR_NET_RECV_OUT_MEM, NET_GetRtspRealStreamUrl(dwHandle, LiveParam(1, 3, 1, 0), &tUrl));
}

// ---- the address ------------------------------------------------------------------------------

TEST_F(LiveRecorder, AddressComesBackByteForByte)
{
    const u32 dwHandle = Login();
    TNetRtspRealStreamUrl tUrl = Dirty();
    // Two encoders and one audio source are asked for on channel 3, which the recorder turns into
    // the path parts chn3, enc1_2 and audio1.
    ASSERT_EQ(NET_OK, NET_GetRtspRealStreamUrl(dwHandle, LiveParam(3, NET_RTSP_TRANS_TCP, 2, 1), &tUrl));
    // the recorder's RTSP service, or the usual port when it runs without one
    const u32 dwRtsp = s_pRec->RtspPort() ? s_pRec->RtspPort() : 554;
    EXPECT_EQ("rtsp://127.0.0.1:" + std::to_string(dwRtsp) + "/live/chn3/enc1_2/audio1", std::string(tUrl.szRtspUrl));
    EXPECT_EQ(dwRtsp, PortBytes(tUrl));

    // as the recorder writes it, cut to 255 characters, the rest of the record zero
    const std::string str300 = "rtsp://192.0.2.1:8554/" + std::string(278, 'p');
    // The prefix has 22 characters and 278 follow, 300 in all. The answer replaces the recorder's
    // own, so the port must come from its Port element.
    AnswerUrl(UrlDoc("<RtspUrl>" + str300 + "</RtspUrl><Port>8554</Port>"));
    tUrl = Dirty();
    ASSERT_EQ(NET_OK, NET_GetRtspRealStreamUrl(dwHandle, LiveParam(3, NET_RTSP_TRANS_TCP, 1, 0), &tUrl));
    // The expected record is built on zeros, so the memcmp also covers the bytes behind the text
    // and any after the port. Bytes 0 to 254 hold the address, 255 and 256 stay zero, and the port
    // follows at 257.
    TNetRtspRealStreamUrl tWant;
    memset(&tWant, 0, sizeof(tWant));
    memcpy(tWant.szRtspUrl, str300.data(), 255);
    const u32 dwPort = 8554;
    memcpy(reinterpret_cast<char *>(&tWant) + 257, &dwPort, sizeof(dwPort));
    EXPECT_EQ(0, memcmp(&tWant, &tUrl, sizeof(tUrl)));

    // a wrong top-level element: 6003 and the record cleared
    AnswerUrl("<?xml version=\"1.0\"?>\n<GetRtspUrlRealStreamReq><RtspUrl>rtsp://x</RtspUrl></GetRtspUrlRealStreamReq>\n");
    // Refilled, so that zeros can come only from this call. Here the record is cleared, whereas an
    // error code from the recorder leaves it as it was; callers cannot count on old contents
    // surviving a parse failure.
    tUrl = Dirty();
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetRtspRealStreamUrl(dwHandle, LiveParam(3, NET_RTSP_TRANS_TCP, 1, 0), &tUrl));
    TNetRtspRealStreamUrl tZero;
    memset(&tZero, 0, sizeof(tZero));
    EXPECT_EQ(0, memcmp(&tZero, &tUrl, sizeof(tUrl)));
}

TEST_F(LiveRecorder, AddressRequestsAsTheParametersSay)
{
    const u32 dwHandle = Login();
    // A count of zero or less leaves its list out altogether. A count of six is written as it
    // stands in the num attribute, but only the four ids the array holds follow it. Transport
    // values without a word, here 0 and 5, drop the TransType element instead of failing the call.
    // The order is fixed: channel, transport, video list, audio list.
    struct {
        const char *pszName;
        TNetRtspRealStreamParam tParam;
        std::string strWant;
    } const atCases[] = {
        {"no lists", LiveParam(4, NET_RTSP_TRANS_UDP_UNICAST, 0, -1),
         "<GetRtspUrlRealStreamReq>\n\t<NvrChnID>4</NvrChnID>\n\t<TransType>udp_unicast</TransType>\n"
         "</GetRtspUrlRealStreamReq>\n"},
        {"transport 0, six encoders", LiveParam(4, 0, 6, 0),
         "<GetRtspUrlRealStreamReq>\n\t<NvrChnID>4</NvrChnID>\n\t<VideoList num=\"6\">\n\t\t<EncID>1</EncID>\n"
         "\t\t<EncID>2</EncID>\n\t\t<EncID>3</EncID>\n\t\t<EncID>4</EncID>\n\t</VideoList>\n"
         "</GetRtspUrlRealStreamReq>\n"},
        {"transport 5, six audio sources", LiveParam(4, 5, -3, 6),
         "<GetRtspUrlRealStreamReq>\n\t<NvrChnID>4</NvrChnID>\n\t<AudioList num=\"6\">\n\t\t<SrcID>1</SrcID>\n"
         "\t\t<SrcID>2</SrcID>\n\t\t<SrcID>3</SrcID>\n\t\t<SrcID>4</SrcID>\n\t</AudioList>\n"
         "</GetRtspUrlRealStreamReq>\n"},
        {"both lists", LiveParam(4, NET_RTSP_TRANS_HTTP, 1, 2),
         "<GetRtspUrlRealStreamReq>\n\t<NvrChnID>4</NvrChnID>\n\t<TransType>http</TransType>\n"
         "\t<VideoList num=\"1\">\n\t\t<EncID>1</EncID>\n\t</VideoList>\n"
         "\t<AudioList num=\"2\">\n\t\t<SrcID>1</SrcID>\n\t\t<SrcID>2</SrcID>\n\t</AudioList>\n"
         "</GetRtspUrlRealStreamReq>\n"},
        {"multicast", LiveParam(4, NET_RTSP_TRANS_UDP_MULTICAST, 0, 0),
         "<GetRtspUrlRealStreamReq>\n\t<NvrChnID>4</NvrChnID>\n\t<TransType>udp_multicast</TransType>\n"
         "</GetRtspUrlRealStreamReq>\n"},
    };
    for (const auto &c : atCases) {
        TNetRtspRealStreamUrl tUrl = Dirty();
        // NET_OK: the recorder's reader took the request as it came
        EXPECT_EQ(c.strWant, Sent(kUrlPath, [&] { return NET_GetRtspRealStreamUrl(dwHandle, c.tParam, &tUrl); }))
            << c.pszName;
    }
    // Channel -1 and encoder 99 go out as given and the recorder accepts them, which shows that
    // the call applies no range check of its own.
    EXPECT_EQ("<ForceKeyFrameRealStreamReq>\n\t<NvrChnID>-1</NvrChnID>\n\t<VidEncID>99</VidEncID>\n"
              "</ForceKeyFrameRealStreamReq>\n",
              Sent(kKeyPath, [&] { return NET_RealStreamForceKeyFrame(dwHandle, -1, 99); }));
}

// ---- PTZ ----------------------------------------------------------------------------------------

// The children after "CmdType", by hand, for fields 3 (IspSpeed), -5 (PanSpeed), 7 (TilSpeed),
// 11 (Number), 100/200 (X/Y), 30/40 (Wide/Height), 254/254 (the view).
std::string PtzWant(int nCode)
{
    // The index is the command code itself. Codes start at 1, so slot 0 is a null placeholder, and
    // the last word, set_zoomratio, sits at 38. The spellings, panposion_set among them, are
    // compared byte for byte with the request.
    static const char *const apszWords[] = {
        nullptr,          "move_up",          "move_down",       "move_left",       "move_right",
        "move_leftup",    "move_leftdown",    "move_rightup",    "move_rightdown",  "move_stop",
        "reset",          "focus_far",        "focus_near",      "focus_auto",      "focus_stop",
        "iris_plus",      "iris_minus",       "iris_auto",       "iris_stop",       "zoom_tele",
        "zoom_wide",      "zoom_stop",        "light_open",      "light_close",     "wiper_open",
        "wiper_close",    "preset_load",      "preset_save",     "preset_del",      "pathcruise_start",
        "pathcruise_stop", "zoom_part",       "zoom_whole",      "goto_point",      "horizonscan_start",
        "horizonscan_stop", "panposion_set",  "tiltposion_set",  "set_zoomratio"};
    const std::string strTil = "\t<TilSpeed>7</TilSpeed>\n";
    const std::string strPan = "\t<PanSpeed>-5</PanSpeed>\n";
    const std::string strIsp = "\t<IspSpeed>3</IspSpeed>\n";
    const std::string strNum = "\t<Number>11</Number>\n";
    const std::string strArea = "\t<XPos>100</XPos>\n\t<YPos>200</YPos>\n\t<Wide>30</Wide>\n\t<Height>40</Height>\n"
                                "\t<WinWide>254</WinWide>\n\t<WinHeight>254</WinHeight>\n";
    std::string str = "<PtzReq>\n\t<NvrChnID>2</NvrChnID>\n";
    // Codes outside the table return before the lookup, which would otherwise read the null entry
    // or run past the end. Their message holds the channel and no CmdType.
    if (nCode < 1 || nCode > 38) {
        return str + "</PtzReq>\n";
    }
    str += std::string("\t<CmdType>") + apszWords[nCode] + "</CmdType>\n";
    // The first three branches lean on their order: 1 and 2 move vertically and carry the tilt
    // speed, 3 and 4 sideways with the pan speed, 5 to 8 diagonally with both, pan first. Codes
    // that match no branch, such as 9 (move_stop) or 22 (light_open), send the word alone.
    if (nCode <= 2) {
        str += strTil;
    } else if (nCode <= 4) {
        str += strPan;
    } else if (nCode <= 8) {
        str += strPan + strTil;
    } else if (nCode == 11 || nCode == 12 || nCode == 19 || nCode == 20) {
        // Focus far and near and zoom tele and wide carry this speed; iris_plus and iris_minus, 15
        // and 16, do not.
        str += strIsp;
    } else if ((nCode >= 26 && nCode <= 30) || nCode == 38) {
        // Presets and path cruises use the number, and so does set_zoomratio, code 38, which is
        // why it stands apart from the range.
        str += strNum;
    } else if (nCode >= 31 && nCode <= 33) {
        str += strArea;
    } else if (nCode == 36) {
        // The two position commands reuse the coordinates: code 36 sends X alone and code 37 sends
        // Y alone.
        str += "\t<XPos>100</XPos>\n";
    } else if (nCode == 37) {
        str += "\t<YPos>200</YPos>\n";
    }
    return str + "</PtzReq>\n";
}

TEST_F(LiveRecorder, PtzOneRowPerCode)
{
    const u32 dwHandle = Login();
    // The log is cleared once for the whole run and not before each call, because the requests are
    // read back together after the loop.
    ASSERT_TRUE(s_pRec->ClearLog());
    // Runs from one below the table to one above it, so both edges, 0 and 39, are covered.
    for (int nCode = 0; nCode <= 39; ++nCode) {
        // The speeds, the number and the area values all differ, so a value written under the
        // wrong element shows in the comparison. The two view sizes are equal, so a swap between
        // those would not show here.
        const TNetPtzCmd tCmd = {kPtzChn, nCode, 3, -5, 7, 11, 100, 200, 30, 40, 254, 254};
        // codes outside the table still go out, and the recorder refuses a command without a word
        const int nWant = nCode >= 1 && nCode <= 38 ? NET_OK : kBadParam;
        EXPECT_EQ(nWant, NET_SendPtzCmd(dwHandle, tCmd)) << "code " << nCode;
    }
    // one call after the other: the log holds them in the order sent
    const std::vector<nlohmann::json> vecReqs = s_pRec->Requests(kPtzPath);
    // Stops the test if a request is missing, since the loop below indexes the list by command
    // code.
    ASSERT_EQ(40u, vecReqs.size());
    // The requests are joined under one made-up root, so a single well-formedness check covers all
    // forty instead of one run for each.
    std::string strAll = "<all>";
    for (int nCode = 0; nCode <= 39; ++nCode) {
        const std::string strReq = Request(vecReqs[static_cast<size_t>(nCode)]);
        EXPECT_EQ(PtzWant(nCode), strReq) << "code " << nCode;
        strAll += strReq;
    }
    EXPECT_TRUE(WellFormed(strAll + "</all>"));
}

TEST_F(LiveRecorder, PtzViewSizeOnlyWhenBothAreGiven)
{
    const u32 dwHandle = Login();
    const std::string strArea = "<PtzReq>\n\t<NvrChnID>2</NvrChnID>\n\t<CmdType>zoom_part</CmdType>\n"
                                "\t<XPos>-5</XPos>\n\t<YPos>6</YPos>\n\t<Wide>7</Wide>\n\t<Height>8</Height>\n";
    // The view size goes out when both values are above zero; one missing or negative value drops
    // both elements, while the rest of the area is still sent. The pair 1 and 1 is the smallest
    // that is accepted. The negative X shows that coordinates are not held to that rule.
    struct {
        s32 nWinWidth;
        s32 nWinHeight;
        std::string strWant;
    } const atCases[] = {
        {0, 254, strArea + "</PtzReq>\n"},
        {254, 0, strArea + "</PtzReq>\n"},
        {254, -1, strArea + "</PtzReq>\n"},
        {1, 1, strArea + "\t<WinWide>1</WinWide>\n\t<WinHeight>1</WinHeight>\n</PtzReq>\n"},
    };
    for (const auto &c : atCases) {
        const TNetPtzCmd tCmd = {kPtzChn, NET_PTZCMD_ZOOM_PART, 0, 0, 0, 0, -5, 6, 7, 8, c.nWinWidth, c.nWinHeight};
        EXPECT_EQ(c.strWant, Sent(kPtzPath, [&] { return NET_SendPtzCmd(dwHandle, tCmd); }))
            << c.nWinWidth << "x" << c.nWinHeight;
    }
}

// ---- camera sessions ------------------------------------------------------------------------------

TEST_F(LiveRecorder, CameraSessionTakesTheCameraForms)
{
    const u32 dwCamera = CameraLogin();
    // channel 257 and encoder 0x10003: the recorder form would ask for them; the camera form cuts
    // them to source 1 and encoder 3
    TNetRtspRealStreamParam tParam = LiveParam(0x101, 77, 1, 0);
    // 0x101 is 257, whose low byte is 1, and the low part of 0x10003 is 3. That is where the 1 and
    // the 3 in the expected address come from.
    tParam.anVideoEncId[0] = 0x10003;
    TNetRtspRealStreamUrl tUrl = Dirty();
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_GetRtspRealStreamUrl(dwCamera, tParam, &tUrl));
    const u32 dwRtsp = s_pRec->RtspPort() ? s_pRec->RtspPort() : 554;
    EXPECT_THAT(std::string(tUrl.szRtspUrl), StartsWith("rtsp://127.0.0.1:" + std::to_string(dwRtsp) + "/video1/3"));
    EXPECT_EQ(dwRtsp, PortBytes(tUrl));
    // Nothing may go to the recorder's path, yet something must have been sent; together the two
    // checks show that the address was fetched from the camera in its own way.
    EXPECT_TRUE(s_pRec->Requests(kUrlPath).empty());
    EXPECT_FALSE(s_pRec->Requests().empty());

    ASSERT_TRUE(s_pRec->ClearLog());
    EXPECT_EQ(NET_OK, NET_RealStreamForceKeyFrame(dwCamera, 1, 1));
    EXPECT_EQ(1u, s_pRec->Requests("/vxsapi/video/keyframequr").size());
    EXPECT_TRUE(s_pRec->Requests(kKeyPath).empty());

    ASSERT_TRUE(s_pRec->ClearLog());
    // The 4 is the tilt speed, the value that an upward move uses.
    EXPECT_EQ(NET_OK, NET_SendPtzCmd(dwCamera, {1, NET_PTZCMD_MOVE_UP, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(s_pRec->Requests(kPtzPath).empty());
    EXPECT_FALSE(s_pRec->Requests().empty());
    // the camera has no light: refused before anything is sent
    for (s32 nCode : {NET_PTZCMD_LIGHT_OPEN, NET_PTZCMD_LIGHT_CLOSE}) {
        EXPECT_TRUE(SentNothing([&] { return NET_SendPtzCmd(dwCamera, {1, nCode, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}); },
                                ERR_NET_HANDLE_NOT_IPC))
            << nCode;
    }
}

// ---- log lines ------------------------------------------------------------------------------------

TEST_F(LiveRecorder, OnlyThePtzCallLogsAndItsEndOnlyAfterAPost)
{
    const u32 dwHandle = Login();
    TNetRtspRealStreamUrl tUrl = Dirty();
    const TNetPtzCmd tCmd = {kPtzChn, NET_PTZCMD_MOVE_STOP, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The output is captured in two parts, so that the missing end line of the refused PTZ call is
    // not hidden by the end line of the successful one. The results are kept in variables and
    // checked later, because a failure reported during the capture would land in the captured
    // text.
    CaptureStdout();
    const int nUrl = NET_GetRtspRealStreamUrl(dwHandle, LiveParam(1, 3, 1, 0), &tUrl);
    const int nKey = NET_RealStreamForceKeyFrame(dwHandle, 1, 1);
    // Channel 7 marks this call's begin line, so it cannot be taken for the later one on channel
    // 2.
    const int nGone = NET_SendPtzCmd(dwHandle + 1000, {kPtzChn + 5, NET_PTZCMD_MOVE_STOP, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    const std::string strEarly = GetCapturedStdout();
    CaptureStdout();
    const int nPtz = NET_SendPtzCmd(dwHandle, tCmd);
    const std::string strPosted = GetCapturedStdout();
    EXPECT_EQ(NET_OK, nUrl);
    EXPECT_EQ(NET_OK, nKey);
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, nGone);
    EXPECT_EQ(NET_OK, nPtz);
    EXPECT_THAT(strEarly, Not(HasSubstr("NET_GetRtspRealStreamUrl")));
    EXPECT_THAT(strEarly, Not(HasSubstr("NET_RealStreamForceKeyFrame")));
    // The begin line is there although the session does not exist, so it is written before the
    // handle is checked.
    EXPECT_THAT(strEarly, HasSubstr("[NET_SendPtzCmd] begin, dwHandle=" + std::to_string(dwHandle + 1000) + ", nChnId=7\n"));
    EXPECT_THAT(strEarly, Not(HasSubstr("[NET_SendPtzCmd] end")));
    EXPECT_THAT(strPosted, HasSubstr("[NET_SendPtzCmd] begin, dwHandle=" + std::to_string(dwHandle) + ", nChnId=2\n"));
    EXPECT_THAT(strPosted, HasSubstr("[NET_SendPtzCmd] end, nRet=0\n"));
    // The recorder session is closed before the device is switched to a camera for the second half
    // of the test.
    EndSessions();

    const u32 dwCamera = CameraLogin();
    CaptureStdout();
    EXPECT_EQ(NET_OK, NET_SendPtzCmd(dwCamera, {1, NET_PTZCMD_MOVE_STOP, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    const std::string strCamera = GetCapturedStdout();
    EXPECT_THAT(strCamera, HasSubstr("[NET_SendPtzCmd] begin"));
    // The call succeeds on the camera and still writes no end line: that line belongs to the
    // recorder's form of the command, not to success as such.
    EXPECT_THAT(strCamera, Not(HasSubstr("[NET_SendPtzCmd] end")));
}

}  // namespace

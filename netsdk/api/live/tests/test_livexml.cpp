// The live-view builders against hand-written request texts and the size of their buffer, and the
// address parser on a table of answers, malformed ones included: the record is always cleared
// first, the address is cut at 255 characters and the port lands at its odd offset.
#include <gtest/gtest.h>
#include <stddef.h>
#include <string.h>

#include <string>

#include "api/live/livexml.h"
#include "apixmltest.h"
#include "core/memory/memmgr.h"

namespace {

// Adds nothing to the base; the tests after the unnamed namespace use it as well.
class LiveXml : public ApiXmlTest {};

// A record for channel 3 with both id arrays filled completely, whatever the two counts say. Video
// ids start at 10 and audio ids at 20, so an id in a request shows which array it came from.
TNetRtspRealStreamParam StreamParam(u32 eTrans, s32 nVideo, s32 nAudio)
{
    TNetRtspRealStreamParam t;
    memset(&t, 0, sizeof(t));
    t.nChnId = 3;
    t.eTransType = eTrans;
    t.nVideoEncNum = nVideo;
    t.nAudioSrcNum = nAudio;
    for (int i = 0; i < NET_MAX_RTSP_ENC_NUM; ++i) {
        t.anVideoEncId[i] = 10 + i;
        t.anAudioSrcId[i] = 20 + i;
    }
    return t;
}

// Pins sizes and offsets, so that a changed member or a changed packing fails here first. In the
// stream record the four video ids take 16 bytes, which puts the audio count at 12 + 16 = 28.
TEST_F(LiveXml, RecordsKeepTheirWireLayout)
{
    EXPECT_EQ(48u, sizeof(TNetRtspRealStreamParam));
    EXPECT_EQ(12u, offsetof(TNetRtspRealStreamParam, anVideoEncId));
    EXPECT_EQ(28u, offsetof(TNetRtspRealStreamParam, nAudioSrcNum));
    EXPECT_EQ(261u, sizeof(TNetRtspRealStreamUrl));
    // A four-byte port at the odd offset 257 is possible only in a packed record; 257 + 4 gives
    // the 261 bytes above, with no padding at the end.
    EXPECT_EQ(257u, offsetof(TNetRtspRealStreamUrl, dwPort));
    EXPECT_EQ(48u, sizeof(TNetPtzCmd));
    EXPECT_EQ(44u, offsetof(TNetPtzCmd, nWinHeight));
    EXPECT_EQ(16u, sizeof(TNetAudioDecParam));
    EXPECT_EQ(12u, offsetof(TNetAudioDecParam, nPbTaskId));
}

// One table serves every call that names an output: its path, or none, and its port word.
TEST_F(LiveXml, OutputsNameTheirPathsAndPorts)
{
    // BT1120 is the case in between: it is an output with a port word but has no path. The codes
    // 0, 3 and 8 are not outputs at all.
    struct {
        u32 eOutput;
        const char *pszPath;  // null: no path
        const char *pszPort;  // null: not an output
        s32 nPort;
    } const atCases[] = {
        {NET_OUTPUT_HDMI1, "/p/HDMI/1", "HDMI", 1}, {NET_OUTPUT_HDMI2, "/p/HDMI/2", "HDMI", 2},
        {NET_OUTPUT_VGA, "/p/VGA/1", "VGA", 1},     {NET_OUTPUT_CVBS, "/p/CVBS/1", "CVBS", 1},
        {NET_OUTPUT_BT1120, nullptr, "BT1120", 1},  {0, nullptr, nullptr, 0},
        {3, nullptr, nullptr, 0},                   {8, nullptr, nullptr, 0},
    };
    for (const auto &c : atCases) {
        // The old content must be gone even when there is no path: the string is expected to be
        // empty then, not "stale".
        std::string strPath = "stale";
        EXPECT_EQ(c.pszPath != nullptr, LiveOutputPath("/p/", c.eOutput, &strPath)) << c.eOutput;
        EXPECT_EQ(c.pszPath != nullptr ? c.pszPath : "", strPath) << c.eOutput;
        const TLiveOutput *ptOutput = LiveOutput(c.eOutput);
        // An assertion rather than an expectation, because the lines below dereference the
        // pointer.
        ASSERT_EQ(c.pszPort != nullptr, ptOutput != nullptr) << c.eOutput;
        if (ptOutput != nullptr) {
            EXPECT_STREQ(c.pszPort, ptOutput->pszPortType) << c.eOutput;
            EXPECT_EQ(c.nPort, ptOutput->nPort) << c.eOutput;
        }
    }
}

// Builds one volume request that must succeed, then varies one thing at a time: the room, the
// output and the record.
TEST_F(LiveXml, VolumeAndDecodingBuildersRefuse)
{
    const TNetVolume tVolume = {0, 20};
    const TNetAudioDecParam tDec = {0, 1, 3, 9};
    const TMsg tSet = Build(MEMTYPE_1K, [&](char *p, int n) { return BuildXmlSetVolume(kBlock, p, n, NET_OUTPUT_CVBS, &tVolume); });
    ASSERT_EQ(1, tSet.nRet);
    EXPECT_EQ("POST /nvrcgi/echo/Aud/Dec/Set/CVBS/1 HTTP/1.1", tSet.Head());
    EXPECT_TRUE(WellFormed(tSet.Body()));
    // The length without the terminating zero. A buffer of exactly this size must be refused
    // because the terminator has no room.
    const int nNeed = static_cast<int>(strlen(tSet.vBuf.data()));
    EXPECT_EQ(0, Build(nNeed, [&](char *p, int n) { return BuildXmlSetVolume(kBlock, p, n, NET_OUTPUT_CVBS, &tVolume); }).nRet);
    // 8 is not an output, so there is no path to send the request to; the next line has a valid
    // output but no record.
    EXPECT_EQ(0, Build(MEMTYPE_1K, [&](char *p, int n) { return BuildXmlSetVolume(kBlock, p, n, 8, &tVolume); }).nRet);
    EXPECT_EQ(0, Build(MEMTYPE_1K, [&](char *p, int n) { return BuildXmlSetVolume(kBlock, p, n, NET_OUTPUT_VGA, nullptr); }).nRet);
    EXPECT_EQ(0, Build(MEMTYPE_1K, [&](char *p, int n) { return BuildXmlAudioDec(kBlock, p, n, nullptr, true); }).nRet);
    EXPECT_EQ(0, Build(200, [&](char *p, int n) { return BuildXmlAudioDec(kBlock, p, n, &tDec, false); }).nRet);
    EXPECT_EQ(0, ParseXmlGetVolume(Text("<GetEchoAudDecParamResp/>"), nullptr));
}

// A negative channel and encoder 0 must reach the request unchanged: the builder leaves judging
// them to the recorder.
TEST_F(LiveXml, KeyFrameRequestCarriesChannelAndEncoderUnchecked)
{
    const TMsg t = Build(MEMTYPE_1K, [](char *p, int n) { return BuildXmlRealStreamForceKeyFrame(kBlock, p, n, -7, 0); });
    ASSERT_EQ(1, t.nRet);
    EXPECT_EQ("POST /nvrcgi/chnmange/ForceKeyFrameRealStream HTTP/1.1", t.Head());
    EXPECT_EQ("<ForceKeyFrameRealStreamReq>\n\t<NvrChnID>-7</NvrChnID>\n\t<VidEncID>0</VidEncID>\n"
              "</ForceKeyFrameRealStreamReq>\n",
              t.Request());
    EXPECT_TRUE(WellFormed(t.Body()));
}

// Every builder refuses a buffer its message does not fit, and a missing block or record.
TEST_F(LiveXml, BuildersRefuseWhatDoesNotFit)
{
    // Counts of 4 fill both id lists completely, which makes the request long enough to need the
    // size checks below.
    const TNetRtspRealStreamParam tParam = StreamParam(NET_RTSP_TRANS_TCP, 4, 4);
    // The initialiser is positional: twelve four-byte members, matching the 48 bytes checked
    // above. Inserting a member would shift the values without an error.
    const TNetPtzCmd tCmd = {2, NET_PTZCMD_ZOOM_PART, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6};
    const TMsg tFull = Build(MEMTYPE_8K, [&](char *p, int n) { return BuildXmlGetRtspRealStreamUrl(kBlock, p, n, &tParam); });
    ASSERT_EQ(1, tFull.nRet);
    const int nNeed = static_cast<int>(strlen(tFull.vBuf.data()));
    // Together with the next line this pins the limit from both sides: text length fails, text
    // length plus one for the terminator succeeds.
    EXPECT_EQ(0, Build(nNeed, [&](char *p, int n) { return BuildXmlGetRtspRealStreamUrl(kBlock, p, n, &tParam); }).nRet);
    EXPECT_EQ(1, Build(nNeed + 1, [&](char *p, int n) { return BuildXmlGetRtspRealStreamUrl(kBlock, p, n, &tParam); }).nRet);
    // A null authentication block is refused although record and buffer are fine; the next line
    // does the same with a null record.
    EXPECT_EQ(0, Build(MEMTYPE_8K, [&](char *p, int n) { return BuildXmlGetRtspRealStreamUrl(nullptr, p, n, &tParam); }).nRet);
    EXPECT_EQ(0, Build(MEMTYPE_8K, [&](char *p, int n) { return BuildXmlGetRtspRealStreamUrl(kBlock, p, n, nullptr); }).nRet);
    EXPECT_EQ(0, Build(200, [&](char *p, int n) { return BuildXmlSendPtzCmd(kBlock, p, n, &tCmd); }).nRet);
    EXPECT_EQ(0, Build(MEMTYPE_1K, [&](char *p, int n) { return BuildXmlSendPtzCmd(kBlock, p, n, nullptr); }).nRet);
    EXPECT_EQ(0, Build(100, [&](char *p, int n) { return BuildXmlRealStreamForceKeyFrame(kBlock, p, n, 1, 1); }).nRet);
}

// One answer and everything expected after parsing it. Rows with nRet 0 expect an empty address
// and port 0, because the record is cleared even when the answer is refused.
struct TUrlCase {
    const char *pszName;
    std::string strAnswer;
    int nRet;
    std::string strUrl;
    u32 dwPort;
};

// Wraps the children in the XML declaration and the expected root. The declaration with its line
// break is 39 characters long, and the "nested root" row below cuts off exactly that many; change
// both together.
std::string UrlAnswer(const std::string &strInner)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GetRtspUrlRealStreamResp>" + strInner +
           "</GetRtspUrlRealStreamResp>\n";
}

// Covers a full answer, missing or empty children, an overlong address and refused documents.
// Missing children are no failure: the return is 1 and the field stays zero or empty.
TEST_F(LiveXml, AddressParserTable)
{
    const std::string str300(300, 'a');
    const TUrlCase atCases[] = {
        {"whole", UrlAnswer("<RtspUrl>rtsp://192.0.2.1:554/live?a=1&amp;b=2</RtspUrl><Port>554</Port>"), 1,
         "rtsp://192.0.2.1:554/live?a=1&b=2", 554},
        {"cut to 255", UrlAnswer("<RtspUrl>" + str300 + "</RtspUrl><Port>65535</Port>"), 1, str300.substr(0, 255), 65535},
        {"no port", UrlAnswer("<RtspUrl>rtsp://x</RtspUrl>"), 1, "rtsp://x", 0},
        {"no address", UrlAnswer("<Port>8554</Port>"), 1, "", 8554},
        {"empty children", UrlAnswer("<RtspUrl/><Port></Port>"), 1, "", 0},
        {"port not a number", UrlAnswer("<RtspUrl>rtsp://x</RtspUrl><Port>abc</Port>"), 1, "rtsp://x", 0},
        {"wrong root", "<GetRtspUrlRealStreamReq><RtspUrl>rtsp://x</RtspUrl></GetRtspUrlRealStreamReq>", 0, "", 0},
        {"nested root", "<a>" + UrlAnswer("<RtspUrl>rtsp://x</RtspUrl>").substr(39) + "</a>", 0, "", 0},
        {"not well-formed", "<GetRtspUrlRealStreamResp><RtspUrl>rtsp://x</Port>", 0, "", 0},
        {"empty", "", 0, "", 0},
    };
    for (const TUrlCase &c : atCases) {
        TNetRtspRealStreamUrl tUrl;
        // Fills the record with a non-zero byte first, so every zero found later must have been
        // written by the parser.
        memset(&tUrl, 0x5A, sizeof(tUrl));
        EXPECT_EQ(c.nRet, ParseXmlGetRtspRealStreamUrl(Text(c.strAnswer), &tUrl)) << c.pszName;
        EXPECT_EQ(c.strUrl, std::string(tUrl.szRtspUrl)) << c.pszName;
        // The port is copied to a local because EXPECT_EQ takes its arguments by reference, and a
        // reference cannot be bound to a packed member.
        const u32 dwPort = tUrl.dwPort;
        EXPECT_EQ(c.dwPort, dwPort) << c.pszName;
        // everything after the address is zero: the record was cleared, not merely overwritten
        for (size_t i = c.strUrl.size(); i < sizeof(tUrl.szRtspUrl); ++i) {
            // Starts right behind the expected address and runs to the end of the array. For the
            // address cut at 255 characters this still checks the last two of its 257 bytes.
            ASSERT_EQ('\0', tUrl.szRtspUrl[i]) << c.pszName << " byte " << i;
        }
    }
    EXPECT_EQ(0, ParseXmlGetRtspRealStreamUrl(Text(UrlAnswer("")), nullptr));
}

}  // namespace

// Each offered word sets its own bit by substring test: "rtp_over_rtsp_over_tcp" does not contain
// "rtp_over_tcp", so it offers no plain TCP talk; the bits OR into what the record holds.
TEST_F(LiveXml, CallCapTransportAndPackWords)
{
    // dwTrans and dwPack are the bits each row must add. The transports count 1, 2, 4 and 8, so
    // the row offering RTSP over TCP and plain TCP expects 4 + 1 = 5. "ps" and "RTP_OVER_TCP" add
    // nothing since case matters, while "xPSx" counts as PS.
    struct {
        const char *pszTrans;  // null: no opt attribute
        const char *pszPack;
        u32 dwTrans;
        u32 dwPack;
    } const atCases[] = {
        {"rtp_over_tcp", "PS", 1, 1},
        {"rtp_over_udp", "ES", 2, 2},
        {"rtp_over_rtsp_over_tcp", "PS,ES", 4, 3},
        {"rtp_over_http", "ps", 8, 0},
        {"rtp_over_rtsp_over_tcp,rtp_over_tcp", "xPSx", 5, 1},
        {"rtp_over_tcp,rtp_over_udp,rtp_over_rtsp_over_tcp,rtp_over_http", "", 15, 0},
        {"RTP_OVER_TCP", nullptr, 0, 0},
        {nullptr, nullptr, 0, 0},
    };
    for (const auto &c : atCases) {
        std::string strDoc =
            "<AudCallGetSupportParamResp><EncTypeList opt=\"G711\"><EncType type=\"G711\"><SampleRate opt=\"8k\"/></EncType>"
            "</EncTypeList>";
        // A null transport leaves the element in place without its "opt", whereas a null pack word
        // leaves out the whole element. The parser must return 1 in both cases.
        strDoc += c.pszTrans != nullptr ? std::string("<TransType opt=\"") + c.pszTrans + "\"/>" : "<TransType/>";
        strDoc += c.pszPack != nullptr ? std::string("<PackType opt=\"") + c.pszPack + "\"/>" : "";
        strDoc += "</AudCallGetSupportParamResp>";
        TNetCallCap tCap;
        memset(&tCap, 0, sizeof(tCap));
        // A bit that no offered word sets. It must still be there afterwards, which shows that the
        // parser adds to the mask instead of assigning it: a row expecting 5 ends at 0x105.
        tCap.dwTransTypeMask = 0x100;
        tCap.dwPackTypeMask = 0x100;
        const std::string strName = c.pszTrans != nullptr ? c.pszTrans : "(none)";
        // The parser takes writable text, so it gets the string's own buffer, which is built anew
        // for each row.
        ASSERT_EQ(1, ParseXmlGetCallCap(&strDoc[0], &tCap)) << strName;
        EXPECT_EQ(0x100 | c.dwTrans, tCap.dwTransTypeMask) << strName;
        EXPECT_EQ(0x100 | c.dwPack, tCap.dwPackTypeMask) << strName;
    }
}

// Uses an address full of characters that XML reserves, to prove that the text is escaped on its
// way into the request.
TEST_F(LiveXml, TabletCallBuilderSendsTheAddressEscaped)
{
    TNetCallInteractParam t;
    memset(&t, 0, sizeof(t));
    snprintf(t.szLocalIp, sizeof(t.szLocalIp), "%s", "x&y<\"z\">");
    const TMsg tMsg = Build(MEMTYPE_4K, [&](char *p, int n) { return BuildXmlGetCallParam(kBlock, p, n, &t); });
    ASSERT_EQ(1, tMsg.nRet);
    EXPECT_EQ("POST /nvrcgi/chnmange/TabletAudCallInteract HTTP/1.1", tMsg.Head());
    EXPECT_TRUE(WellFormed(tMsg.Body())) << tMsg.Body();
    // Each reserved character must arrive as its entity: "&" as "&amp;", the angle brackets as
    // "&lt;" and "&gt;", the quotes as "&quot;". The plain letters between them stay as they are.
    EXPECT_NE(std::string::npos, tMsg.Body().find("<LocalIP>x&amp;y&lt;&quot;z&quot;&gt;</LocalIP>")) << tMsg.Body();
    EXPECT_EQ(0, Build(MEMTYPE_4K, [&](char *p, int n) { return BuildXmlGetCallParam(kBlock, p, n, nullptr); }).nRet);
}

// Live media on a camera against the demo recorder in camera mode: stream addresses with the
// audio source walk, key frames, talk, volume and the audio encoder, with the requests as the
// camera received them and tables of answers, malformed ones included.
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camera/ipcmedia.h"
#include "camera_recsim_fixture.h"

namespace {

// Answers are registered under single-slash paths. The key frame, talk, volume and encoder
// requests go out with doubled slashes, and the recorder still matches them, so a path given to
// CodeOnce or AnswerOnce never repeats the doubling.
const char kSourceList[] = "/vxsapi/audio/enc/sourcelist";

// Adds two builders to the recorder fixture: one for the stream request handed to the library, one
// for the parameter text the camera should receive. The tests share one pattern: log in, empty the
// request log with Take, make the call, then Take again to see what was sent.
class CameraLiveMedia : public CCameraRecSimTest {
protected:
    // Builds a request for one video encoder over TCP. Everything not set here stays zero, so any
    // audio ids in the request that follows come from the camera's source list and not from the
    // caller.
    static TNetRtspRealStreamParam Stream(s32 nChnId, s32 nEncId)
    {
        TNetRtspRealStreamParam tParam;
        memset(&tParam, 0, sizeof(tParam));
        tParam.nChnId = nChnId;
        tParam.eTransType = NET_RTSP_TRANS_TCP;
        tParam.nVideoEncNum = 1;
        tParam.anVideoEncId[0] = nEncId;
        return tParam;
    }

    // strAudio must bring its own tabs and line ends, because the result is compared byte for
    // byte. With an empty string the text holds just the metadata flag, which is the form expected
    // when no audio source was found.
    static std::string Address(const std::string &strAudio)
    {
        return "\t<videortspparam>\n" + strAudio + "\t\t<cgi_metadata>true</cgi_metadata>\n\t</videortspparam>\n";
    }
};

TEST_F(CameraLiveMedia, StreamAddressAsksTheAudioSourcesThenTheAddress)
{
    const TNetHandleInfo tHandle = Login();
    // Drops the requests the login made; without this the count of two below would not hold.
    Take();
    TNetRtspRealStreamUrl tUrl;
    // A non-zero fill means the string comparison passes only if the call itself writes the
    // terminator of the address.
    memset(&tUrl, 0x5A, sizeof(tUrl));
    // Only the low byte of the channel and the low 16 bits of the encoder select the stream.
    ASSERT_EQ(NET_OK, IPC_GetRtspRealStreamUrl(tHandle, &tUrl, Stream(0x102, 0x10003)));
    // the port of the camera's RTSP service, or the usual one when the recorder runs without it
    const u32 dwRtsp = s_pRec->RtspPort() ? s_pRec->RtspPort() : 554;
    // Channel 0x102 keeps its low byte, 2, and encoder 0x10003 its low 16 bits, 3, which gives
    // /video2/3 here and in the path of the second request.
    EXPECT_EQ("rtsp://127.0.0.1:" + std::to_string(dwRtsp) + "/video2/3/audio1", std::string(tUrl.szRtspUrl));
    EXPECT_EQ(dwRtsp, tUrl.dwPort);

    // The source list has to be asked first, since the ids found in it go into the body of the
    // address request.
    const auto vReqs = Take();
    ASSERT_EQ(2u, vReqs.size());
    EXPECT_EQ("POST /vxsapi/audio/enc/sourcelist HTTP/1.1", vReqs[0]["request_line"]);
    EXPECT_EQ(0, vReqs[0]["length"]);
    // The list request has no body and also leaves out the Content-Length header, rather than
    // sending it as zero.
    EXPECT_EQ("<none>", Header(vReqs[0], "Content-Length"));
    EXPECT_EQ("POST /vxsapi/video/2/rtspinfo/3 HTTP/1.1", vReqs[1]["request_line"]);
    EXPECT_EQ("session", vReqs[1]["auth"]["result"]);
    EXPECT_EQ("127.0.0.1", Header(vReqs[1], "Host"));
    EXPECT_EQ(Address("\t\t<audioportlist size=\"1\">\n\t\t\t<chnid>1</chnid>\n\t\t</audioportlist>\n"),
              Param(vReqs[1]));
}

TEST_F(CameraLiveMedia, AudioSourceListsChooseTheIdsOfTheSelectedInput)
{
    const TNetHandleInfo tHandle = Login();
    // Three ids for a result with room for two: 3 takes the first place, 4 the second, then 9
    // overwrites 4, so the request names 3 and 9.
    const std::string strLine = "<type name=\"LINE-IN\"><id>3</id><id>4</id><id>9</id></type>";
    // Here the second id must not appear: with the microphone selected the request names 5 and not
    // 6.
    const std::string strMic = "<type name=\"MIC-IN\"><id>5</id><id>6</id></type>";
    const std::string strNone = Address("");
    const struct {
        const char *pszCase;
        std::string strAnswer; // empty: the list request answers 210
        // Expected body of the address request. The cases without a usable source expect strNone,
        // a body with no audioportlist element at all rather than an empty one.
        std::string strParam;
    } atCase[] = {
        {"line input: a later id replaces the second",
         "<audiosourelistinfo><select><name>LINE-IN</name></select><list>" + strLine + strMic +
             "</list></audiosourelistinfo>",
         Address("\t\t<audioportlist size=\"2\">\n\t\t\t<chnid>3</chnid>\n\t\t\t<chnid>9</chnid>\n"
                 "\t\t</audioportlist>\n")},
        {"microphone: its first id only",
         "<audiosourelistinfo><select><name>MIC-IN</name></select><list>" + strLine + strMic +
             "</list></audiosourelistinfo>",
         Address("\t\t<audioportlist size=\"1\">\n\t\t\t<chnid>5</chnid>\n\t\t</audioportlist>\n")},
        {"no select: the line input",
         "<audiosourelistinfo><list>" + strMic + "<type name=\"LINE-IN\"><id>4</id></type></list></audiosourelistinfo>",
         Address("\t\t<audioportlist size=\"1\">\n\t\t\t<chnid>4</chnid>\n\t\t</audioportlist>\n")},
        {"another input selected", "<audiosourelistinfo><select><name>SPDIF</name></select><list>" + strLine +
                                       "</list></audiosourelistinfo>",
         strNone},
        {"the root spelt otherwise",
         "<audiosourcelistinfo><select><name>LINE-IN</name></select><list>" + strLine +
             "</list></audiosourcelistinfo>",
         strNone},
        {"the walk stops at a child that is no type",
         "<audiosourelistinfo><list><note/>" + strLine + "</list></audiosourelistinfo>", strNone},
        {"a type whose first attribute is not its name is passed over",
         "<audiosourelistinfo><list><type kind=\"x\" name=\"LINE-IN\"><id>8</id></type>"
         "<type name=\"LINE-IN\"><id>2</id></type></list></audiosourelistinfo>",
         Address("\t\t<audioportlist size=\"1\">\n\t\t\t<chnid>2</chnid>\n\t\t</audioportlist>\n")},
        {"ids after another child are not read",
         "<audiosourelistinfo><list><type name=\"LINE-IN\"><id>2</id><x/><id>7</id></type></list>"
         "</audiosourelistinfo>",
         Address("\t\t<audioportlist size=\"1\">\n\t\t\t<chnid>2</chnid>\n\t\t</audioportlist>\n")},
        {"an answer that does not parse", "<audiosourelistinfo><list>", strNone},
        {"a list request that fails", "", strNone},
    };
    for (const auto &t : atCase) {
        SCOPED_TRACE(t.pszCase);
        // Empties the log of the login or of the previous case, so that the index used below
        // belongs to this case.
        Take();
        if (t.strAnswer.empty()) {
            // A failed list request is not fatal: the call still returns NET_OK and asks for the
            // address, without audio ids.
            CodeOnce(kSourceList, 210);
        } else {
            AnswerOnce(kSourceList, t.strAnswer);
        }
        TNetRtspRealStreamUrl tUrl;
        ASSERT_EQ(NET_OK, IPC_GetRtspRealStreamUrl(tHandle, &tUrl, Stream(1, 1)));
        const auto vReqs = Take();
        // Two requests in each case, whatever the list answer was: an unusable list costs the
        // audio ids but never the address.
        ASSERT_EQ(2u, vReqs.size());
        EXPECT_EQ(t.strParam, Param(vReqs[1]));
    }
}

TEST_F(CameraLiveMedia, AddressAnswersAreReadOrRefused)
{
    const TNetHandleInfo tHandle = Login();
    // Longer than the address field. The result is compared as a C string, so the case also needs
    // a terminator right after the 256th character.
    const std::string strLong(300, 'u');
    // The element must be the outermost one, be closed, and hold a closed, non-empty url. A
    // missing port is tolerated and reads as 0, and bytes after the closing tag are ignored.
    // Entities are not decoded, so "&amp;" reaches the caller as it was sent.
    const struct {
        const char *pszCase;
        std::string strAnswer;
        s32 nRet;
        std::string strUrl;
        u32 dwPort;
    } atCase[] = {
        {"an entity passes as written", "<videortspinfo><url>rtsp://h/a?x=1&amp;y=2</url><port>8554</port></videortspinfo>",
         NET_OK, "rtsp://h/a?x=1&amp;y=2", 8554},
        {"a long address is cut to the field", "<videortspinfo><url>" + strLong + "</url><port>1</port></videortspinfo>",
         NET_OK, strLong.substr(0, 256), 1},
        {"bytes after the element", "<videortspinfo><url>rtsp://h/1</url><port>2</port></videortspinfo>\x01garbage<",
         NET_OK, "rtsp://h/1", 2},
        {"no port", "<videortspinfo><url>rtsp://h/1</url></videortspinfo>", NET_OK, "rtsp://h/1", 0},
        {"no closing tag", "<videortspinfo><url>rtsp://h/1</url>", ERR_NET_PARSE_FAILED, "", 0},
        {"inside another element", "<a><videortspinfo><url>rtsp://h/1</url></videortspinfo></a>",
         ERR_NET_PARSE_FAILED, "", 0},
        {"an empty address", "<videortspinfo><url></url><port>2</port></videortspinfo>", ERR_NET_PARSE_FAILED, "", 0},
        {"no address", "<videortspinfo><port>2</port></videortspinfo>", ERR_NET_PARSE_FAILED, "", 0},
        {"an unclosed address", "<videortspinfo><url>rtsp://h/1<port>2</port></videortspinfo>",
         ERR_NET_PARSE_FAILED, "", 0},
    };
    for (const auto &t : atCase) {
        SCOPED_TRACE(t.pszCase);
        // Replaces the address answer for one request. The source list request that precedes it
        // still gets the recorder's normal answer.
        AnswerOnce("/vxsapi/video/1/rtspinfo/1", t.strAnswer);
        TNetRtspRealStreamUrl tUrl;
        // The pattern is what the failing cases look for afterwards: a refused answer must leave
        // the caller's record as it was.
        memset(&tUrl, 0x5A, sizeof(tUrl));
        ASSERT_EQ(t.nRet, IPC_GetRtspRealStreamUrl(tHandle, &tUrl, Stream(1, 1)));
        if (t.nRet == NET_OK) {
            EXPECT_EQ(t.strUrl, tUrl.szRtspUrl);
            EXPECT_EQ(t.dwPort, tUrl.dwPort);
        } else {
            EXPECT_EQ(0x5A, static_cast<unsigned char>(tUrl.szRtspUrl[0])); // untouched
        }
    }
    CodeOnce("/vxsapi/video/1/rtspinfo/1", 231);
    TNetRtspRealStreamUrl tUrl;
    // The camera's status code comes back unchanged as the return value, so callers can meet
    // positive codes besides the library's own errors.
    EXPECT_EQ(231, IPC_GetRtspRealStreamUrl(tHandle, &tUrl, Stream(1, 1)));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetRtspRealStreamUrl(tHandle, nullptr, Stream(1, 1)));
    // Both buffers are taken at once: without a free 1 KB buffer nothing is sent.
    Take();
    {
        // The drain lives in its own block so that its destructor runs before the test goes on.
        CPoolDrain cDrain(MEMTYPE_1K, 0);
        EXPECT_EQ(ERR_NET_ALLOC_MEM_FAILED, IPC_GetRtspRealStreamUrl(tHandle, &tUrl, Stream(1, 1)));
    }
    // Not even the source list was requested, which shows that the buffers are taken before the
    // first request and not between the two.
    EXPECT_TRUE(Take().empty());
}

TEST_F(CameraLiveMedia, KeyFramesNameSourceAndEncoder)
{
    const TNetHandleInfo tHandle = Login();
    Take();
    // The encoder number is written as unsigned, so -1 arrives as 4294967295, that is 2^32 - 1. It
    // is passed on rather than refused.
    ASSERT_EQ(NET_OK, IPC_GetKeyFrame(tHandle, 3, -1));
    // Takes no ids from the caller: source 1 and encoder 1 are sent, wrapped in a direct element,
    // as the second body below shows.
    ASSERT_EQ(NET_OK, IPC_GetKeyFrameDirect(tHandle));
    auto vReqs = Take();
    ASSERT_EQ(2u, vReqs.size());
    for (const auto &tReq : vReqs) {
        EXPECT_EQ("POST //vxsapi//video//keyframequr HTTP/1.1", tReq["request_line"]);
        EXPECT_EQ("127.0.0.1", Header(tReq, "Host"));
    }
    EXPECT_EQ(Open("keyframequrparam") + "\t\t<srcid>3</srcid>\n\t\t<encid>4294967295</encid>\n\t</keyframequrparam>\n",
              Param(vReqs[0]));
    EXPECT_EQ(Open("keyframequrparam") +
                  "\t\t<direct>\n\t\t\t<srcid>1</srcid>\n\t\t\t<encid>1</encid>\n\t\t</direct>\n\t</keyframequrparam>\n",
              Param(vReqs[1]));
    // The answer is not read: a camera's refusal reaches the caller only as its status code.
    CodeOnce("/vxsapi/video/keyframequr", 210);
    EXPECT_EQ(210, IPC_GetKeyFrame(tHandle, 1, 1));
    AnswerOnce("/vxsapi/video/keyframequr", "<nothing/>");
    // An unrelated element in a successful answer still counts as success.
    EXPECT_EQ(NET_OK, IPC_GetKeyFrame(tHandle, 1, 1));
}

TEST_F(CameraLiveMedia, TalkPreparesThenStartsAndStops)
{
    const TNetHandleInfo tHandle = Login();
    Take();
    TNetCallParam tParam;
    memset(&tParam, 0, sizeof(tParam));
    tParam.eCallMode = NET_CALLMODE_REMOTE_CHN;
    // Channel and remote address are given non-zero values so that the exact comparison of the
    // start body proves they are left out of it.
    tParam.nChnId = 5;
    tParam.dwRemoteIp = 0x0A01A8C0;
    TNetCallOutParam tOut{};
    ASSERT_EQ(NET_OK, IPC_StartCalleEx(tHandle, &tOut, tParam));
    // The id comes from the camera's answer to the preparation. The same 7 must then appear in
    // both the start and the stop request.
    EXPECT_EQ(7, tOut.nCallId);
    // the camera's own receiver, a free pair
    EXPECT_GT(tOut.wRecvRtpPort, 0);
    // RTCP uses the port right after RTP, so the camera has to reserve the two as a pair.
    EXPECT_EQ(tOut.wRecvRtpPort + 1, tOut.wRecvRtcpPort);
    ASSERT_EQ(NET_OK, IPC_StopCall(tHandle, static_cast<u32>(tOut.nCallId)));
    auto vReqs = Take();
    // The order matters: prepare yields the id that start needs, and stop ends the call under that
    // same id.
    ASSERT_EQ(3u, vReqs.size());
    EXPECT_EQ("GET //vxsapi//video//call//prepare HTTP/1.1", vReqs[0]["request_line"]);
    EXPECT_EQ(0, vReqs[0]["length"]);
    EXPECT_EQ("POST //vxsapi//video//call//start HTTP/1.1", vReqs[1]["request_line"]);
    // The other fields of the call record are not sent; the camera takes RTP over UDP.
    EXPECT_EQ(Open("callstartinfo") + "\t\t<id>7</id>\n\t\t<streamtype>rtp_udp</streamtype>\n\t</callstartinfo>\n",
              Param(vReqs[1]));
    EXPECT_EQ("POST //vxsapi//video//call//stop HTTP/1.1", vReqs[2]["request_line"]);
    EXPECT_EQ(Open("callstopinfo") + "\t\t<id>7</id>\n\t</callstopinfo>\n", Param(vReqs[2]));

    // Only a remote call to one channel exists on a camera; nothing is sent for the others.
    for (u32 eMode : {0u, 1u, 2u, 4u, 9u}) {
        tParam.eCallMode = eMode;
        EXPECT_EQ(ERR_NET_HANDLE_NOT_IPC, IPC_StartCalleEx(tHandle, &tOut, tParam)) << eMode;
    }
    tParam.eCallMode = NET_CALLMODE_REMOTE_CHN;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_StartCalleEx(tHandle, nullptr, tParam));
    // Call id 0 is refused before anything is sent.
    EXPECT_EQ(ERR_NET_SEND_OUT_MEM, IPC_StopCall(tHandle, 0));
    // Covers the rejected modes, the null result record and the zero id together: none of them
    // produced a request.
    EXPECT_TRUE(Take().empty());
}

TEST_F(CameraLiveMedia, TalkAnswersOfThePreparation)
{
    const TNetHandleInfo tHandle = Login();
    const char kPrepare[] = "/vxsapi/video/call/prepare";
    TNetCallParam tParam{};
    tParam.eCallMode = NET_CALLMODE_REMOTE_CHN;
    // An answer without callportinfo ends the call after the preparation. Inside callportinfo a
    // missing id counts as 0, and "0x10" also gives 0 because the number is read as decimal and
    // stops at the x. The start then goes out with id 0 and rtp_udp, even where the camera's
    // answer said rtp_tcp.
    const struct {
        const char *pszCase;
        const char *pszAnswer; // null: a status code of 204
        s32 nRet;
        // One request means the preparation failed and no start was sent; two means that the start
        // followed.
        size_t nRequests;
        const char *pszStartParam;
    } atCase[] = {
        {"no port element", "<other/>", ERR_NET_SEND_OUT_MEM, 1, nullptr},
        {"refused", nullptr, 204, 1, nullptr},
        {"no id: the start names call 0", "<callportinfo><rtp>1</rtp></callportinfo>", NET_OK, 2,
         "\t\t<id>0</id>\n\t\t<streamtype>rtp_udp</streamtype>\n"},
        {"the camera's stream type is not taken",
         "<callportinfo><id>0x10</id><rtp>70000</rtp><rtcp>5</rtcp><streamtype>rtp_tcp</streamtype></callportinfo>",
         NET_OK, 2, "\t\t<id>0</id>\n\t\t<streamtype>rtp_udp</streamtype>\n"},
    };
    for (const auto &t : atCase) {
        SCOPED_TRACE(t.pszCase);
        // Clears the log so that the count covers this case alone.
        Take();
        if (t.pszAnswer == nullptr) {
            CodeOnce(kPrepare, 204);
        } else {
            AnswerOnce(kPrepare, t.pszAnswer);
        }
        TNetCallOutParam tOut{};
        EXPECT_EQ(t.nRet, IPC_StartCalleEx(tHandle, &tOut, tParam));
        const auto vReqs = Take();
        ASSERT_EQ(t.nRequests, vReqs.size());
        if (t.pszStartParam != nullptr) {
            // The start is the second request, so it is looked at only in the cases that expect
            // one.
            EXPECT_EQ(Open("callstartinfo") + t.pszStartParam + "\t</callstartinfo>\n", Param(vReqs[1]));
        }
    }
    // A refused start still reports the ports the camera prepared.
    CodeOnce("/vxsapi/video/call/start", 210);
    // The record is filled from the preparation before the start is tried. A non-zero id in it is
    // therefore no sign of success; only the return value tells.
    TNetCallOutParam tOut{};
    EXPECT_EQ(210, IPC_StartCalleEx(tHandle, &tOut, tParam));
    EXPECT_EQ(7, tOut.nCallId);
}

TEST_F(CameraLiveMedia, VolumeWritesTheCameraFormAndReadsItBack)
{
    const TNetHandleInfo tHandle = Login();
    Take();
    // Both fields start at 9, which differs from the expected 0 and 60, so a call that wrote
    // nothing would be noticed.
    TNetVolume tVol{9, 9};
    ASSERT_EQ(NET_OK, IPC_GetVolume(tHandle, &tVol));
    EXPECT_EQ(0u, tVol.bMute);
    EXPECT_EQ(60, tVol.nVolume);
    auto vReqs = Take();
    ASSERT_EQ(1u, vReqs.size());
    EXPECT_EQ("POST //vxsapi//video//volume//1 HTTP/1.1", vReqs[0]["request_line"]);
    EXPECT_EQ(0, vReqs[0]["length"]);

    // Muting switches the camera's audio off; the volume goes as its low byte.
    const struct {
        // The mute flag is inverted on the way out: non-zero becomes enableaudio false. The volume
        // keeps its low byte, so 300 (0x12C) goes as 44 (0x2C) and -1 as 255.
        u32 bMute;
        s32 nVolume;
        const char *pszParam;
        // Reading back gives 0 or 1 and not the number that was set: a mute flag of 7 returns as
        // 1.
        u32 bMuteRead;
        s32 nVolumeRead;
    } atCase[] = {
        {1, 80, "\t\t<enableaudio>false</enableaudio>\n\t\t<volume>80</volume>\n", 1, 80},
        {0, 300, "\t\t<enableaudio>true</enableaudio>\n\t\t<volume>44</volume>\n", 0, 44},
        {7, -1, "\t\t<enableaudio>false</enableaudio>\n\t\t<volume>255</volume>\n", 1, 255},
    };
    for (const auto &t : atCase) {
        ASSERT_EQ(NET_OK, IPC_SetVolume(tHandle, t.bMute, t.nVolume));
        vReqs = Take();
        ASSERT_EQ(1u, vReqs.size());
        EXPECT_EQ("POST //vxsapi//video//volume//1 HTTP/1.1", vReqs[0]["request_line"]);
        EXPECT_EQ(Open("volumeinfo") + t.pszParam + "\t</volumeinfo>\n", Param(vReqs[0]));
        TNetVolume tRead{9, 9};
        // No answer is planted here, so the value read is the one the recorder stored from the
        // request just checked.
        ASSERT_EQ(NET_OK, IPC_GetVolume(tHandle, &tRead));
        EXPECT_EQ(t.bMuteRead, tRead.bMute) << t.nVolume;
        EXPECT_EQ(t.nVolumeRead, tRead.nVolume) << t.nVolume;
        // Drops the read request; otherwise the next row would find two requests where it expects
        // one.
        Take();
    }
}

TEST_F(CameraLiveMedia, VolumeAnswers)
{
    const TNetHandleInfo tHandle = Login();
    // The word true is matched without regard to case, and any other text, such as "yes", counts
    // as muted. A 9 in the expected values means the field was left alone. The two fields differ
    // when their element is missing: the flag keeps its old value, while the volume becomes 0.
    const struct {
        const char *pszAnswer;
        s32 nRet;
        u32 bMute;
        s32 nVolume;
    } atCase[] = {
        {"<volumeinfo><enableaudio>TRUE</enableaudio><volume>300</volume></volumeinfo>", NET_OK, 0, 44},
        {"<volumeinfo><enableaudio>yes</enableaudio><volume>5</volume></volumeinfo>", NET_OK, 1, 5},
        {"<volumeinfo><volume>5</volume></volumeinfo>", NET_OK, 9, 5},         // flag untouched
        {"<volumeinfo><enableaudio>true</enableaudio></volumeinfo>", NET_OK, 0, 0}, // volume cleared
        {"<volume>5</volume>", ERR_NET_PARSE_FAILED, 9, 9},
        {"<volumeinfo><volume>5</volume>", ERR_NET_PARSE_FAILED, 9, 9},
    };
    for (const auto &t : atCase) {
        AnswerOnce("/vxsapi/video/volume/1", t.pszAnswer);
        // Set afresh for each answer, so that an untouched field can be told from one written by
        // an earlier row.
        TNetVolume tVol{9, 9};
        EXPECT_EQ(t.nRet, IPC_GetVolume(tHandle, &tVol)) << t.pszAnswer;
        EXPECT_EQ(t.bMute, tVol.bMute) << t.pszAnswer;
        EXPECT_EQ(t.nVolume, tVol.nVolume) << t.pszAnswer;
    }
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetVolume(tHandle, nullptr));
}

TEST_F(CameraLiveMedia, AudioEncoderTypeAndOfferedCodecs)
{
    const TNetHandleInfo tHandle = Login();
    Take();
    TNetSysAdvancedCfg tCfg;
    memset(&tCfg, 0, sizeof(tCfg));
    // A field that has nothing to do with audio, preset to show that the call changes the audio
    // fields and leaves the rest of the caller's record in place.
    tCfg.bDiskPreRec = 77;
    ASSERT_EQ(NET_OK, IPC_GetSysAdvancedCfg(tHandle, &tCfg));
    EXPECT_EQ(static_cast<u32>(NET_AUDTYPE_G711), tCfg.dwAudType);
    // "G.711" is not offered on its own where PCMA or PCMU are spelt out.
    EXPECT_EQ(static_cast<u32>(NET_AUDTYPE_PCMA | NET_AUDTYPE_PCMU | NET_AUDTYPE_G722), tCfg.dwAudTypeCap);
    EXPECT_EQ(77u, tCfg.bDiskPreRec);
    auto vReqs = Take();
    ASSERT_EQ(1u, vReqs.size());
    EXPECT_EQ("POST //vxsapi//audio//enc//1 HTTP/1.1", vReqs[0]["request_line"]);
    EXPECT_EQ("session", vReqs[0]["auth"]["result"]);
    EXPECT_EQ("", Param(vReqs[0])); // the credential alone

    // 0x4000 and 0x8000 are marker bits placed in the record before the call. A known type
    // replaces the first, while an unknown one leaves it there. Offered codecs are added to the
    // second. Where G.722.1c is offered, a G.722 beside it is not reported, just as G.711 is
    // dropped next to PCMA.
    const struct {
        const char *pszType;
        const char *pszTypeOpt;
        const char *pszInputOpt;
        u32 dwType;
        u32 dwCap;
    } atCase[] = {
        {"G.722.1c", "G.722.1c,G.722", "LINE-IN", NET_AUDTYPE_G7221C, 0x8000 | NET_AUDTYPE_G7221C},
        {"g.711", "G.711", "LINE-IN", 0x4000, 0x8000 | NET_AUDTYPE_G711}, // lower case: no type
        {"G.711", "G.711,PCMA", "LINE-IN", NET_AUDTYPE_G711, 0x8000 | NET_AUDTYPE_PCMA},
        {"xPCMUx", "", "AACLC", NET_AUDTYPE_PCMU, 0x8000 | NET_AUDTYPE_AACLC}, // the input's tag counts too
        {"G.722", "G.722,G.726,OPUS,G.728,ADPCM", "", NET_AUDTYPE_G722,
         0x8000 | NET_AUDTYPE_G722 | NET_AUDTYPE_G726 | NET_AUDTYPE_OPUS | NET_AUDTYPE_G728 | NET_AUDTYPE_ADPCM},
        {"G.722 ", "", "", 0x4000, 0x8000}, // exact names only
    };
    for (const auto &t : atCase) {
        // Both opt lists are filled from the row, because codec names are looked for in the
        // inputmode tag as well as in the type tag.
        const std::string strAnswer = std::string("<audioencinfo><volume>1</volume><type opt=\"") + t.pszTypeOpt +
                                      "\">" + t.pszType + "</type><inputmode opt=\"" + t.pszInputOpt +
                                      "\">MIC-IN</inputmode></audioencinfo>";
        AnswerOnce("/vxsapi/audio/enc/1", strAnswer);
        // Clears what the previous row left, since offered bits accumulate and would otherwise
        // carry over.
        memset(&tCfg, 0, sizeof(tCfg));
        tCfg.dwAudType = 0x4000;
        tCfg.dwAudTypeCap = 0x8000; // bits are added to what the record holds
        ASSERT_EQ(NET_OK, IPC_GetSysAdvancedCfg(tHandle, &tCfg)) << t.pszType;
        EXPECT_EQ(t.dwType, tCfg.dwAudType) << t.pszType;
        EXPECT_EQ(t.dwCap, tCfg.dwAudTypeCap) << t.pszType;
    }
    AnswerOnce("/vxsapi/audio/enc/1", "<audioenc><type>G.711</type></audioenc>");
    memset(&tCfg, 0, sizeof(tCfg));
    EXPECT_EQ(ERR_NET_PARSE_FAILED, IPC_GetSysAdvancedCfg(tHandle, &tCfg));
    // With the wrong root element the call fails and the type keeps the zero it was given.
    EXPECT_EQ(0u, tCfg.dwAudType);
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetSysAdvancedCfg(tHandle, nullptr));
}

// Needs no camera or login: both functions work on plain text. IpcAudioTypeCode turns one type
// name into one code, while IpcAudioTypeCap gathers the bits of the codecs named in a piece of
// text. Both return 0 for null.
TEST(CameraAudioTypes, CodeAndOfferedSetFollowTheCodecTable)
{
    EXPECT_EQ(static_cast<u32>(NET_AUDTYPE_G711), IpcAudioTypeCode("G.711"));
    EXPECT_EQ(0u, IpcAudioTypeCode("G.711 "));
    // "G.711" must match as a whole, which fails here, but PCMA is found anywhere in the text and
    // so decides the code.
    EXPECT_EQ(static_cast<u32>(NET_AUDTYPE_PCMA), IpcAudioTypeCode("G.711 PCMA"));
    EXPECT_EQ(static_cast<u32>(NET_AUDTYPE_PCMA), IpcAudioTypeCode("PCMA PCMU")); // first in the table wins
    EXPECT_EQ(static_cast<u32>(NET_AUDTYPE_G7221C), IpcAudioTypeCode("G.722.1c"));
    EXPECT_EQ(0u, IpcAudioTypeCode(""));
    EXPECT_EQ(0u, IpcAudioTypeCode(nullptr));
    // The whole tag is passed in, markup included, because the search is for names inside the
    // text. PCMA suppresses the more general G.711 bit.
    EXPECT_EQ(static_cast<u32>(NET_AUDTYPE_PCMA), IpcAudioTypeCap("<type opt=\"G.711,PCMA\" >"));
    EXPECT_EQ(static_cast<u32>(NET_AUDTYPE_G711), IpcAudioTypeCap("<type opt=\"G.711\" >"));
    // The text also contains "G.722", yet only the longer name may set its bit.
    EXPECT_EQ(static_cast<u32>(NET_AUDTYPE_G7221C), IpcAudioTypeCap("G.722.1c"));
    EXPECT_EQ(0u, IpcAudioTypeCap(nullptr));
}

}  // namespace

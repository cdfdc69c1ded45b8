// The microphone sent to the demo recorder's talk receiver through a real
// call: the network SDK starts the call, the decoding SDK captures a tone
// from ALSA's file plug-in (no sound card) and sends it as RTP. What arrives
// is read from the recorder's log and its payload file: ffmpeg turns the
// A-law back into the tone, a DVI4 decoder of the test's own the ADPCM.
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "netsdk.h"
#include "netsdklive.h"
#include "palvex.h"
#include "palvexnetlogin.h"
#include "palvextestkit.h"
#include "recsim_suite.h"

using namespace palvextest;

namespace {

// Proves the talk path from the receiving end, with the SDKs under test and the recorder talking
// over loopback. The first test starts a call to learn the recorder's receive ports, captures
// until enough packets are counted, stops, and only then judges the log and the payload file. The
// other two send to a plain socket of their own, so they need no call. The tests share one
// recorder and one initialisation of both SDKs. Ports are picked and probed with short-lived
// sockets, and the same tone constant feeds the sound device and the final measurement.
const int kToneHz = 700;

// A UDP socket on 127.0.0.1 (port 0: one the kernel picks), -1 when taken.
int UdpOn(uint16_t wPort)
{
    // Close-on-exec keeps this socket out of the programs the tests start, such as ss and ffmpeg,
    // which would otherwise hold the port too.
    const int n = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in t;
    memset(&t, 0, sizeof(t));
    t.sin_family = AF_INET;
    t.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    t.sin_port = htons(wPort);
    // A failed bind still leaves an open descriptor, so it is closed before -1 is returned;
    // otherwise each try on a taken port would leak one.
    if (n < 0 || bind(n, reinterpret_cast<sockaddr *>(&t), sizeof(t)) != 0) {
        if (n >= 0) {
            close(n);
        }
        return -1;
    }
    return n;
}

uint16_t PortOf(int n)
{
    // Needs a bound socket: after a bind to port 0 only the kernel knows the number, and
    // getsockname is how it is read back.
    sockaddr_in t;
    socklen_t nLen = sizeof(t);
    getsockname(n, reinterpret_cast<sockaddr *>(&t), &nLen);
    return ntohs(t.sin_port);
}

// A free pair of local ports (RTP, RTCP = RTP + 1), as the client reserves them.
uint16_t FreePair()
{
    // The kernel picks just the first port of the pair, and its neighbour may be in use, so up to
    // 50 picks are tried.
    for (int i = 0; i < 50; ++i) {
        const int nRtp = UdpOn(0);
        const uint16_t wPort = PortOf(nRtp);
        // Port 65535 has no neighbour: 65536 would wrap to 0 in the cast, and a bind to 0 succeeds
        // on some unrelated port. With 40000 picked, 40001 is tried.
        const int nRtcp = wPort < 65535 ? UdpOn(static_cast<uint16_t>(wPort + 1)) : -1;
        close(nRtp);
        if (nRtcp >= 0) {
            // Both sockets are closed by now, so the pair is free but not reserved; the caller has
            // to bind it soon.
            close(nRtcp);
            return wPort;
        }
    }
    // Zero means no pair was found in 50 tries; the tests assert against it before using the port.
    return 0;
}

bool Listed(uint16_t wPort)
{
    return RunOutput("ss -uanH").find("127.0.0.1:" + std::to_string(wPort) + " ") != std::string::npos;
}

size_t OpenFiles()
{
    // The count includes the entries for the directory itself and its parent and the descriptor
    // opendir uses, so it is three too high each time. Only the difference between two calls means
    // something.
    size_t n = 0;
    DIR *p = opendir("/proc/self/fd");
    while (p != nullptr && readdir(p) != nullptr) {
        ++n;
    }
    if (p != nullptr) {
        closedir(p);
    }
    return n;
}

TDecAudioCaptureParam CaptureParam(int nCodec, uint16_t wLocal, uint16_t wRemote, uint16_t wRemoteRtcp)
{
    // Addresses go in network order and ports in host order. The local RTCP port is derived as RTP
    // + 1, so wLocal has to come from a pair; the remote RTCP port is given separately, and tests
    // without an RTCP receiver pass 0.
    TDecAudioCaptureParam t;
    memset(&t, 0, sizeof(t));
    t.nAudioEncType = nCodec;
    t.nSampleRate = 8000;
    t.dwLocalIp = htonl(INADDR_LOOPBACK);
    t.wLocalRtpPort = wLocal;
    t.wLocalRtcpPort = static_cast<uint16_t>(wLocal + 1);
    t.dwRemoteIp = htonl(INADDR_LOOPBACK);
    t.wRemoteRtpPort = wRemote;
    t.wRemoteRtcpPort = wRemoteRtcp;
    return t;
}

// DVI4 as RFC 3551 gives it: per packet the predicted value (16 bits, network
// order) and the step index, then 4-bit IMA ADPCM codes, the first sample in
// the high nibble.
std::vector<int16_t> DecodeDvi4(const std::string &strPayloads, size_t nPacket)
{
    // The 89 IMA step sizes, indexed 0 to 88; the index limits below depend on this length.
    static const int anStep[89] = {
        7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
        31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
        130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
        544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
        2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
        9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
    // How far a code moves the step index: magnitudes 0 to 3 lower it by one, 4 to 7 raise it by
    // 2, 4, 6 or 8. The second half repeats the first because bit 3 is only the sign.
    static const int anIndex[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
    std::vector<int16_t> v;
    // The file is a plain run of equal packets without separators, so nPacket has to be the exact
    // payload size. A remainder shorter than a packet is ignored.
    for (size_t at = 0; at + nPacket <= strPayloads.size(); at += nPacket) {
        const uint8_t *p = reinterpret_cast<const uint8_t *>(strPayloads.data()) + at;
        // The cast brings back the sign: bytes FF 38 make 65336, which becomes -200. Each packet
        // restarts from its own header, so an error does not run on into the next one.
        int nValue = static_cast<int16_t>(p[0] << 8 | p[1]);
        // An index above 88 from the wire would read past the step table.
        int nIndex = p[2] > 88 ? 88 : p[2];
        // Byte 3 of the header is skipped and carries no sample. An 84-byte packet thus gives 80
        // bytes of two codes, 160 samples.
        for (size_t i = 4; i < nPacket; ++i) {
            for (int nCode : {p[i] >> 4, p[i] & 15}) {
                // With index 0 the step is 7: code 7 adds 0 + 7 + 3 + 1 = 11 and moves the index
                // to 8, where the step is 16. Code 15 has the same magnitude with the sign bit, so
                // it subtracts 11.
                const int nStep = anStep[nIndex];
                int nDiff = nStep >> 3;
                if (nCode & 4) nDiff += nStep;
                if (nCode & 2) nDiff += nStep >> 1;
                if (nCode & 1) nDiff += nStep >> 2;
                nValue += (nCode & 8) ? -nDiff : nDiff;
                // Value and index are limited after each code, before the next one uses them,
                // since decoder and encoder must keep the same state.
                nValue = nValue > 32767 ? 32767 : (nValue < -32768 ? -32768 : nValue);
                nIndex += anIndex[nCode];
                nIndex = nIndex < 0 ? 0 : (nIndex > 88 ? 88 : nIndex);
                v.push_back(static_cast<int16_t>(nValue));
            }
        }
    }
    return v;
}

// Fixture with one recorder for the whole suite. Tests therefore filter by call id and clear the
// log themselves instead of relying on a fresh recorder.
class PalvexTalk : public CRecSimSuite<> {
protected:
    static void SetUpTestSuite()
    {
        // A failed assertion returns here at once, before the recorder and the SDKs are started.
        ASSERT_TRUE(UseTestSoundDevices(ArtefactDir() + "/palvex-talk-sound", kToneHz));
        StartRecorder(TRecSimOptions());
        NET_Init();
        DEC_Init();
    }
    static void TearDownTestSuite()
    {
        // Taken down in the reverse order of the start, with the recorder last so that it is still
        // there while the SDKs clean up.
        DEC_Cleanup();
        NET_Cleanup();
        StopRecorder();
    }
    void SetUp() override { ASSERT_TRUE(RecorderReady()); }
    // Runs even when an assertion left the test early, so a device name set by one test does not
    // reach the next.
    void TearDown() override { unsetenv("PALVEX_AUDIO_IN"); }

    // The receiver of a call, once it holds nPackets (bounded); null when it never did.
    static nlohmann::json Receiver(int nCallId, int nPackets)
    {
        // 200 rounds with 50 ms of sleep bound the wait to about ten seconds plus the requests.
        for (int i = 0; i < 200; ++i) {
            std::string strAnswer;
            if (s_pRec->Control("GET", "talk", "", &strAnswer) == 200) {
                const nlohmann::json t = nlohmann::json::parse(strAnswer, nullptr, false);
                for (const auto &c : t.value("calls", nlohmann::json::array())) {
                    // The defaults make an entry without these fields count as no match for a real
                    // call id and as zero packets. With nPackets 0 the call's entry is returned as
                    // soon as it is listed.
                    if (c.value("call_id", -1) == nCallId && c.value("packets", 0) >= nPackets) {
                        return c;
                    }
                }
            }
            usleep(50 * 1000);
        }
        return nlohmann::json();
    }
};

TEST_F(PalvexTalk, TheRecorderHearsTheMicrophoneInEitherCoding)
{
    const uint32_t dwLogin = PalvexNetLogin(s_pRec->Port());
    ASSERT_NE(0u, dwLogin);
    // The codec number is also the RTP payload type expected on the wire. Both sizes hold 20 ms at
    // 8000 Hz, 160 samples: A-law takes a byte for each, DVI4 a 4-byte header and 80 bytes of
    // codes.
    const struct {
        int nCodec;
        size_t nLength;
        const char *pszName;
    } at[] = {{8, 160, "alaw"}, {5, 84, "dvi4"}};
    for (const auto &c : at) {
        const uint16_t wLocal = FreePair();
        ASSERT_NE(0, wLocal);
        TNetCallParam tCall;
        memset(&tCall, 0, sizeof(tCall));
        tCall.eCallMode = 3;
        tCall.eCallType = NET_CALLTYPE_CHN;
        tCall.nChnId = 1;
        tCall.eEncType = 2;
        tCall.eSampleRate = 1;
        tCall.eTransType = 1;
        tCall.ePackType = 2;
        tCall.dwRemoteIp = htonl(INADDR_LOOPBACK);
        // Remote is meant from the recorder's side: these are the ports the capture below will
        // send from.
        tCall.wRemoteRtpPort = wLocal;
        tCall.wRemoteRtcpPort = static_cast<uint16_t>(wLocal + 1);
        // Filled by the call: its id selects the log entries, and its receive ports become the
        // capture's destination, so the call has to start first.
        TNetCallOutParam tOut = {-1, 0, 0};
        ASSERT_EQ(NET_OK, NET_StartCalleEx(dwLogin, tCall, &tOut)) << c.pszName;
        // Cleared before the capture starts, so the log read below begins with this coding's first
        // datagram.
        ASSERT_TRUE(s_pRec->ClearLog());

        uint32_t dwCap = 0;
        ASSERT_EQ(DEC_OK, DEC_StartAudioCaptureAndSend(CaptureParam(c.nCodec, wLocal, tOut.wRecvRtpPort,
                                                                    tOut.wRecvRtcpPort), &dwCap)) << c.pszName;
        EXPECT_NE(0u, dwCap);
        EXPECT_EQ(1, DEC_IsAudioCapture(dwCap));
        EXPECT_TRUE(Listed(wLocal)) << "the RTP port";
        EXPECT_TRUE(Listed(static_cast<uint16_t>(wLocal + 1))) << "the RTCP port beside it";
        // 75 datagrams of 20 ms are 1.5 seconds of sound.
        const nlohmann::json tReceiver = Receiver(tOut.nCallId, 75);
        ASSERT_FALSE(tReceiver.is_null()) << c.pszName;
        ASSERT_EQ(DEC_OK, DEC_StopAudioCaptureAndSend(dwCap));
        EXPECT_EQ(0, DEC_IsAudioCapture(dwCap));
        // Checked right after the stop without a wait: the ports must be closed by the time the
        // call returns.
        EXPECT_FALSE(Listed(wLocal)) << "the ports are free after the stop";
        EXPECT_FALSE(Listed(static_cast<uint16_t>(wLocal + 1)));

        // every datagram: the coding's type and size, one time line, from the record's port
        std::vector<nlohmann::json> vRtp;
        for (const auto &t : s_pRec->ReadLog()) {
            if (t.value("event", "") == "talk_rtp" && t.value("call_id", -1) == tOut.nCallId) {
                vRtp.push_back(t);
            }
        }
        ASSERT_GE(vRtp.size(), 75u) << c.pszName;
        std::set<std::string> setForms;
        for (size_t i = 0; i < vRtp.size(); ++i) {
            const nlohmann::json &t = vRtp[i];
            setForms.insert(std::to_string(t["version"].get<int>()) + "/" + std::to_string(t["pt"].get<int>()) + "/" +
                            std::to_string(t["length"].get<int>()) + "/" + t["peer"].get<std::string>() + "/" +
                            std::to_string(t["ssrc"].get<uint32_t>() == vRtp[0]["ssrc"].get<uint32_t>()));
            // The RTP marker bit belongs on the first datagram alone, as the start of the talk.
            EXPECT_EQ(i == 0 ? 1 : 0, t["marker"].get<int>()) << c.pszName << " datagram " << i;
            if (i > 0) {
                // The mask lets 65535 be followed by 0. The timestamps below wrap by themselves in
                // 32-bit unsigned arithmetic.
                EXPECT_EQ((vRtp[i - 1]["seq"].get<int>() + 1) & 0xffff, t["seq"].get<int>()) << c.pszName << " " << i;
                EXPECT_EQ((vRtp[i - 1]["ts"].get<uint32_t>() + 160u), t["ts"].get<uint32_t>()) << c.pszName << " " << i;
            }
        }
        EXPECT_EQ((std::set<std::string>{"2/" + std::to_string(c.nCodec) + "/" + std::to_string(c.nLength) +
                                         "/127.0.0.1:" + std::to_string(wLocal) + "/1"}),
                  setForms);
        // The mean gap: n datagrams have n - 1 gaps, so 76 of them spread over 1.5 seconds give
        // 0.020.
        const double dEvery = (vRtp.back()["arrival"].get<double>() - vRtp[0]["arrival"].get<double>()) /
                              static_cast<double>(vRtp.size() - 1);
        // paced by a clock: never faster than 20 ms, slower only by a stalled machine's late wake-ups
        EXPECT_GE(dEvery, 0.018) << c.pszName << ": seconds between datagrams";
        EXPECT_LE(dEvery, 0.030) << c.pszName << ": seconds between datagrams";

        // nothing comes after the stop
        usleep(300 * 1000);
        const nlohmann::json tAfter = Receiver(tOut.nCallId, 0);
        EXPECT_EQ(vRtp.size(), tAfter.value("packets", 0u)) << c.pszName;
        ASSERT_EQ(NET_OK, NET_StopCall(dwLogin, tOut.nCallId));

        // the payloads are the microphone's tone
        const std::string strPayload = tAfter["payload_file"];
        const std::string strRaw = ArtefactDir() + "/palvex-talk-" + c.pszName + ".raw";
        if (c.nCodec == 8) {
            ASSERT_EQ(0, system(("ffmpeg -nostdin -hide_banner -loglevel error -y -f alaw -ar 8000 -ac 1 -i '" +
                                 strPayload + "' -f s16le '" + strRaw + "'").c_str()));
        } else {
            const std::vector<int16_t> v = DecodeDvi4(FileBytes(strPayload), c.nLength);
            // The temporary stream is closed at the end of this statement, so the file is complete
            // before it is measured.
            std::ofstream(strRaw, std::ios::binary)
                .write(reinterpret_cast<const char *>(v.data()), static_cast<std::streamsize>(v.size() * 2));
        }
        const TSoundFacts f = SoundFacts(strRaw, 8000, {kToneHz});
        // Either coding carries 160 samples a datagram, so a lost or doubled payload shows in the
        // total.
        EXPECT_EQ(vRtp.size() * 160, f.nSamples) << c.pszName;
        EXPECT_NEAR(kToneHz, f.dHz, 5) << c.pszName;
        EXPECT_GT(f.vShare[0], 0.9) << c.pszName;
    }
    NET_Logout(dwLogin);
}

TEST_F(PalvexTalk, RefusedStartsOpenNothing)
{
    // Stays open through the cases so that a datagram sent by a refused start would be queued
    // here.
    const int nReceiver = UdpOn(0);
    ASSERT_GE(nReceiver, 0);
    const uint16_t wReceiver = PortOf(nReceiver);
    const uint16_t wLocal = FreePair();
    ASSERT_NE(0, wLocal);
    // Holds only the RTP port. Its RTCP neighbour stays free, so the check below can tell whether
    // a refused start left that one open.
    const int nTaken = UdpOn(wLocal);
    const struct {
        const char *pszName;
        int nCodec;
        int nRate;
        const char *pszDevice;
        bool bPortTaken;
        int nWant;
    } at[] = {
        {"no capture device", 8, 8000, "no_such_microphone", false, DEC_ERR_NO_MICROPHONE},
        {"another coding", 2, 8000, nullptr, false, DEC_ERR_NOT_SUPPORTED},
        {"another rate", 8, 16000, nullptr, false, DEC_ERR_NOT_SUPPORTED},
        {"the RTP port taken", 5, 8000, nullptr, true, DEC_ERR_PORT_IN_USE},
    };
    for (const auto &c : at) {
        if (c.pszDevice != nullptr) {
            setenv("PALVEX_AUDIO_IN", c.pszDevice, 1);
        } else {
            unsetenv("PALVEX_AUDIO_IN");
        }
        // a free pair, or the one whose RTP port the test holds
        const uint16_t wPort = c.bPortTaken ? wLocal : FreePair();
        TDecAudioCaptureParam t = CaptureParam(c.nCodec, wPort, wReceiver, 0);
        t.nSampleRate = c.nRate;
        // A value other than 0, so that the 0 expected below must have been written by the refused
        // call.
        uint32_t dwCap = 7;
        EXPECT_EQ(c.nWant, DEC_StartAudioCaptureAndSend(t, &dwCap)) << c.pszName;
        EXPECT_EQ(0u, dwCap) << c.pszName;
        EXPECT_FALSE(Listed(static_cast<uint16_t>(wPort + 1))) << c.pszName;
        // In the taken case the RTP port is listed anyway, by the test's own socket.
        if (!c.bPortTaken) {
            EXPECT_FALSE(Listed(wPort)) << c.pszName;
        }
    }
    close(nTaken);
    // nothing reached the receiver
    char ach[256];
    // Without waiting, recv gives -1 at once when the queue is empty.
    EXPECT_EQ(-1, recv(nReceiver, ach, sizeof(ach), MSG_DONTWAIT));
    close(nReceiver);
}

TEST_F(PalvexTalk, StartStopCyclesLeaveNothingBehind)
{
    const int nReceiver = UdpOn(0);
    ASSERT_GE(nReceiver, 0);
    const uint16_t wLocal = FreePair();
    ASSERT_NE(0, wLocal);
    // Counted after the test's own socket is open, so that socket is in both counts.
    const size_t nFiles = OpenFiles();
    // The cycles alternate the two codings on the same local pair, so a port kept by one stop
    // would make the next start fail.
    for (int i = 0; i < 50; ++i) {
        uint32_t dwCap = 0;
        ASSERT_EQ(DEC_OK, DEC_StartAudioCaptureAndSend(CaptureParam(i % 2 == 0 ? 8 : 5, wLocal, PortOf(nReceiver), 0),
                                                       &dwCap)) << "cycle " << i;
        ASSERT_EQ(1, DEC_IsAudioCapture(dwCap));
        ASSERT_EQ(DEC_OK, DEC_StopAudioCaptureAndSend(dwCap)) << "cycle " << i;
        // A handle is spent after its first stop; the second must be refused.
        EXPECT_EQ(DEC_ERR_INVALID_HANDLE, DEC_StopAudioCaptureAndSend(dwCap));
    }
    EXPECT_EQ(nFiles, OpenFiles());
    EXPECT_FALSE(Listed(wLocal));
    // what was sent is whole datagrams of the two codings; after the last stop, nothing
    char ach[512];
    ssize_t n;
    std::set<ssize_t> setSizes;
    // Drains what the cycles queued, so that the last recv can show silence after the final stop.
    while ((n = recv(nReceiver, ach, sizeof(ach), MSG_DONTWAIT)) > 0) {
        setSizes.insert(n);
    }
    for (ssize_t nSize : setSizes) {
        // The sizes include the 12-byte RTP header: 12 + 160 = 172 and 12 + 84 = 96. A cycle may
        // end before its first datagram, so an empty set passes too.
        EXPECT_TRUE(nSize == 172 || nSize == 96) << nSize;
    }
    usleep(100 * 1000);
    EXPECT_EQ(-1, recv(nReceiver, ach, sizeof(ach), MSG_DONTWAIT));
    close(nReceiver);
}

}  // namespace

// Play control and transports of the decoding SDK against the demo recorder's
// live channels, in windows of a real X server: pause, resume and redraw
// seen in screenshots, the statistics beside ffprobe of the same address,
// decode mode and start delay, and RTSP over UDP on the record's own ports.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdio.h>
#include <string.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "palvex.h"
#include "palvextestkit.h"
#include "palvexsuite.h"

using namespace palvextest;

namespace {

// The windows, the ffmpeg reference frames, the first live size and the loop file's name share
// this size, so a screenshot and a frame can be compared byte for byte without scaling. Change
// them together.
const int kW = 352;
const int kH = 288;

// Gives the tests one demo recorder, plus the very file a channel streams. Decoding that file with
// ffmpeg gives the reference that screenshots are matched against.
class PalvexControl : public CPalvexSuite {
protected:
    // gtest runs this once before the first test of the suite, so recorder state is shared.
    // Channel 1 is the one set up with two audio encoders, which the two-source UDP test relies
    // on.
    static void SetUpTestSuite()
    {
        StartSuite("palvex-control", R"({
          "live": {"sizes": ["352x288", "176x144", "176x144"]},
          "channels": [
            {"id": 1, "name": "One", "online": true, "dev": {"audenc": 2}},
            {"id": 2, "name": "Two", "online": true}
          ]})");
    }

    // The recorder's loop file of a channel, made by its first reader when there was none yet.
    static std::string LoopFile(int nChn)
    {
        // The size is written out in the name and must agree with kW, kH and the first entry of
        // the live sizes.
        const std::string strFile = s_pRec->Dir() + "/media/live-v1-ch" + std::to_string(nChn) + "-s1-352x288.h264";
        if (access(strFile.c_str(), R_OK) != 0) {
            RunOutput("ffprobe -v error -rtsp_transport tcp -show_entries stream=codec_name 'rtsp://admin:Demo%401234@" +
                      Url(nChn).substr(7) + "'");
        }
        return strFile;
    }
    static std::vector<std::vector<uint8_t>> Loop(int nChn) { return FfmpegFrames(LoopFile(nChn), kW, kH); }
};

// Stops its handle when the test ends, whichever way it ends.
struct THandle {
    // 0 means there is nothing to stop. A test that stops the play itself sets it back to 0, so
    // the destructor does not stop the same handle twice.
    uint32_t dw = 0;
    ~THandle()
    {
        // Tests declare the handle after the window and the event log. C++ destroys locals in
        // reverse order, so the play stops while the window and the log behind pUser still exist.
        if (dw != 0) {
            DEC_StopPlay(dw);
        }
    }
};

// Audio type 2 is used for the first source, 3 for the second and 4 for both. The record is zeroed
// first, and a failed call marks the test as failed but still returns, so callers go on with
// whatever the record holds.
TDecStatistics Stats(uint32_t dwHandle, int nAudioType = 2)
{
    TDecStatistics t;
    memset(&t, 0, sizeof(t));
    EXPECT_EQ(0, DEC_GetDecStatisticsEx(dwHandle, nAudioType, &t));
    return t;
}

// Waits (bounded) until the handle has drawn more than dwDrawn pictures; seconds taken, or -1.
double WaitDrawn(uint32_t dwHandle, uint32_t dwDrawn, double dMaxS)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (;;) {
        const double d = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // The count is looked at before the time limit, so a picture that is there in the last
        // round still counts. The answer is coarse by the 5 ms sleep plus the time of the
        // statistics call.
        if (Stats(dwHandle).dwDrawnFrames > dwDrawn) {
            return d;
        }
        if (d > dMaxS) {
            return -1;
        }
        usleep(5000);
    }
}

// Exact equality, not PSNR: a held picture must not change by a single byte. A default TShot is 0
// x 0 and so differs from a real screenshot, which lets polling loops start from an empty one.
bool SameShot(const TShot &a, const TShot &b)
{
    return a.nWidth == b.nWidth && a.nHeight == b.nHeight && a.vRgb == b.vRgb;
}

// A run of n free UDP ports, the first one even.
uint16_t FreeUdpPorts(int n)
{
    // The start depends on the process id, so test processes running side by side usually probe
    // different ranges: pid 12345 gives 345 * 8 + 42000 = 44760. Steps of 8 from an even number
    // keep the base even, as an RTP port with RTCP right above it needs.
    for (int nBase = 42000 + getpid() % 2000 * 8; nBase < 65000; nBase += 8) {
        bool bFree = true;
        for (int i = 0; i < n && bFree; ++i) {
            const int nFd = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in sa = {};
            sa.sin_family = AF_INET;
            sa.sin_port = htons(static_cast<uint16_t>(nBase + i));
            // The address is left at zero, which binds on all interfaces, so a port held on any
            // one local address counts as taken. The probe socket is closed again because the code
            // under test has to bind the port itself.
            bFree = bind(nFd, reinterpret_cast<sockaddr *>(&sa), sizeof(sa)) == 0;
            close(nFd);
        }
        if (bFree) {
            return static_cast<uint16_t>(nBase);
        }
    }
    // 0 reports that no run was free; callers assert on it before they build a record.
    return 0;
}

// The UDP ports this process holds, as ss sees them.
std::set<int> OwnUdpPorts()
{
    std::set<int> set;
    std::istringstream in(RunOutput("ss -uanpH"));
    // The closing comma matters: without it, pid=123 would also match a line of process 1234.
    const std::string strPid = "pid=" + std::to_string(getpid()) + ",";
    for (std::string strLine; std::getline(in, strLine);) {
        if (strLine.find(strPid) == std::string::npos) {
            continue;
        }
        std::istringstream ls(strLine);
        // Without its header line, ss prints state, receive queue, send queue and then the local
        // address with the port.
        std::string strState, strRecv, strSend, strLocal;
        ls >> strState >> strRecv >> strSend >> strLocal;
        set.insert(atoi(strLocal.substr(strLocal.rfind(':') + 1).c_str()));
    }
    return set;
}

TDecRtspUdpPlayParam UdpParam(const std::string &strUrl, uint32_t dwWnd, uint16_t wBase, int nAudioNum, void *pUser)
{
    // Built only to have the user, password and address put into fixed arrays the same way as for
    // TCP; the arrays are then copied whole.
    const TDecRtspTcpPlayParam tTcp = LiveParam(strUrl, dwWnd, &CEventLog::CallBack, pUser);
    TDecRtspUdpPlayParam t;
    memset(&t, 0, sizeof(t));
    t.nChnId = 1;
    t.nAudioNum = nAudioNum;
    memcpy(t.szUserName, tTcp.szUserName, sizeof(t.szUserName));
    memcpy(t.szPassword, tTcp.szPassword, sizeof(t.szPassword));
    memcpy(t.szUrl, tTcp.szUrl, sizeof(t.szUrl));
    t.dwLocalIp = inet_addr("127.0.0.1");
    // Ports run upwards from the base in RTP/RTCP pairs: with 44760, video is on 44760 and 44761,
    // the first audio on 44762 and 44763, the second on 44764 and 44765.
    t.wVideoRtpPort = wBase;
    t.wVideoRtcpPort = static_cast<uint16_t>(wBase + 1);
    t.wAudioRtpPort = static_cast<uint16_t>(wBase + 2);
    t.wAudioRtcpPort = static_cast<uint16_t>(wBase + 3);
    // With fewer than two sources the second pair stays 0 from the memset, and the caller needs a
    // run of just four free ports.
    if (nAudioNum > 1) {
        t.wAudio2RtpPort = static_cast<uint16_t>(wBase + 4);
        t.wAudio2RtcpPort = static_cast<uint16_t>(wBase + 5);
    }
    t.dwRemoteIp = inet_addr("127.0.0.1");
    t.dwWnd = dwWnd;
    t.nVideoNum = 1;
    t.nDecodeMode = 4;
    t.nTransport = 1;
    t.nStartDelay = 200;
    t.pfCallBack = &CEventLog::CallBack;
    t.pUser = pUser;
    t.bLive = 1;
    return t;
}

// A UDP socket on 127.0.0.1 at a port (0: any).
int UdpSocket(uint16_t wPort)
{
    // Close-on-exec is needed because CRtpDevice forks while such a socket may be open. Otherwise
    // the ffmpeg child would inherit it and keep the port taken after the test closed it.
    const int nFd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = inet_addr("127.0.0.1");
    sa.sin_port = htons(wPort);
    // A failed bind closes the socket before returning, so -1 leaves nothing behind for the caller
    // to release.
    if (bind(nFd, reinterpret_cast<sockaddr *>(&sa), sizeof(sa)) != 0) {
        close(nFd);
        return -1;
    }
    return nFd;
}

void SendTo(int nFd, uint16_t wPort, const void *p, size_t n)
{
    sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = inet_addr("127.0.0.1");
    sa.sin_port = htons(wPort);
    // The datagram leaves from the port nFd is bound to, and that source port is what the receiver
    // can tell senders apart by. The result is not checked, as with any datagram that may get
    // lost.
    sendto(nFd, p, n, 0, reinterpret_cast<sockaddr *>(&sa), sizeof(sa));
}

// A device sending a channel's loop as RTP (H.264, payload 96, small
// datagrams) from fixed source ports (RTP, RTP + 1) to a pair of ports on
// 127.0.0.1, over and over.
class CRtpDevice {
public:
    // Runs two ffmpeg processes: the first repacks the loop and has finished before the second,
    // the sender, is forked. The play should already be listening on wTo by then, or the first
    // pictures go nowhere.
    CRtpDevice(const std::string &strLoop, uint16_t wFrom, uint16_t wTo)
    {
        // the raw loop has no time stamps to loop by: a copy in a container has
        const std::string strFile = ArtefactDir() + "/rtp-device-" + std::to_string(getpid()) + ".mkv";
        RunOutput("ffmpeg -v error -y -framerate 25 -i '" + strLoop + "' -c copy '" + strFile + "'");
        // The local ports are fixed so that the play record can name this sender exactly; left to
        // itself, ffmpeg would pick its own.
        const std::string strUrl = "rtp://127.0.0.1:" + std::to_string(wTo) + "?localrtpport=" +
                                   std::to_string(wFrom) + "&localrtcpport=" + std::to_string(wFrom + 1);
        m_pid = fork();
        if (m_pid == 0) {
            // ffmpeg prints the session description of an RTP output on standard output, which
            // would end up in the test's own log.
            const int nNull = open("/dev/null", O_WRONLY);
            dup2(nNull, 1);
            // -re sends at the pace of the time stamps instead of as fast as possible, and
            // -stream_loop -1 starts over without end, so the sender runs until Stop kills it. The
            // 300-byte limit spreads a larger picture over several datagrams.
            execlp("ffmpeg", "ffmpeg", "-nostdin", "-v", "error", "-re", "-stream_loop", "-1", "-i", strFile.c_str(),
                   "-c", "copy", "-f", "rtp", "-pkt_size", "300", "-payload_type", "96", strUrl.c_str(),
                   static_cast<char *>(nullptr));
            // Reached only when ffmpeg could not be started. _exit ends the child at once, so it
            // neither goes on running the tests nor runs the parent's exit handlers.
            _exit(127);
        }
    }
    ~CRtpDevice() { Stop(); }
    void Stop()
    {
        // The test for a positive id also covers a failed fork: kill with -1 would signal every
        // process the user may signal.
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            // Waiting does more than reap the child: once it returns, the process is gone and its
            // source ports can be bound again, which the BYE test does straight away. Setting the
            // id to -1 then makes the destructor's second Stop do nothing.
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

private:
    pid_t m_pid = -1;
};

// The playback window's RTP record: local ports wLocal.. +3, the device at
// 127.0.0.1 sending from wDevice.. +3.
TDecRtpPlayParam RtpParam(uint32_t dwWnd, uint16_t wLocal, uint16_t wDevice)
{
    TDecRtpPlayParam t;
    memset(&t, 0, sizeof(t));
    t.nChnId = 1;
    t.nAudioNum = 1;
    t.tAddr.dwLocalIp = inet_addr("127.0.0.1");
    // Both sides use four ports in a row. The tests that really play keep the two bases 8 apart,
    // such as 44760 and 44768, so the runs do not overlap on the one address.
    t.tAddr.wLocalVideoRtpPort = wLocal;
    t.tAddr.wLocalVideoRtcpPort = static_cast<uint16_t>(wLocal + 1);
    t.tAddr.wLocalAudioRtpPort = static_cast<uint16_t>(wLocal + 2);
    t.tAddr.wLocalAudioRtcpPort = static_cast<uint16_t>(wLocal + 3);
    t.tAddr.dwDeviceIp = inet_addr("127.0.0.1");
    t.tAddr.wDeviceVideoRtpPort = wDevice;
    t.tAddr.wDeviceVideoRtcpPort = static_cast<uint16_t>(wDevice + 1);
    t.tAddr.wDeviceAudioRtpPort = static_cast<uint16_t>(wDevice + 2);
    t.tAddr.wDeviceAudioRtcpPort = static_cast<uint16_t>(wDevice + 3);
    t.dwWnd = dwWnd;
    t.nVideoNum = 1;
    t.nTransport = 1;
    t.bMp4Stream = 0;
    return t;
}

// An RTCP BYE (with the sender report it follows) for one source.
std::vector<uint8_t> RtcpBye()
{
    // RTCP lengths count 32-bit words less one: 6 means 7 * 4 = 28 bytes, hence the resize to 28.
    // The BYE's length of 1 means 8 bytes, so the whole datagram has 36. Both parts name the same
    // source, 1 2 3 4.
    std::vector<uint8_t> v = {0x80, 200, 0, 6, 1, 2, 3, 4};  // SR, no reports
    v.resize(28, 0);
    const uint8_t abyBye[] = {0x81, 203, 0, 1, 1, 2, 3, 4};
    v.insert(v.end(), abyBye, abyBye + sizeof(abyBye));
    return v;
}

}  // namespace

TEST_F(PalvexControl, PauseHoldsThePictureRedrawBringsItBackResumeMovesOn)
{
    CTestWindow wnd(kW, kH);
    ASSERT_TRUE(wnd.Ok());
    CEventLog log;
    THandle h;
    ASSERT_EQ(0, DEC_StartPlayRtspTcp(LiveParam(Url(1), wnd.Id(), &CEventLog::CallBack, &log), &h.dw));
    ASSERT_TRUE(log.WaitFor(DEC_EVENT_SHOWN, 3, 30000)) << "no pictures";
    const auto vLoop = Loop(1);

    // The redraw after the pause and the short sleep let any drawing still under way finish, so
    // that the first screenshot shows the picture that is held.
    ASSERT_EQ(0, DEC_PausePlay(h.dw));
    ASSERT_EQ(0, DEC_RedrawLastFrame(h.dw));
    usleep(300 * 1000);
    const TShot shot1 = Screenshot(wnd.Id(), "pause-1");
    const auto tPauseShot = std::chrono::steady_clock::now();
    const auto best1 = BestMatch(shot1.vRgb, vLoop);
    EXPECT_GT(best1.second, 30) << shot1.strPng;

    // an expose while paused: the window shows its background until the redraw
    wnd.Clear();
    const TShot shotCleared = Screenshot(wnd.Id(), "pause-cleared");
    // Proves that the clear really wiped the window; without this the redraw check below could
    // pass with the old picture still standing.
    EXPECT_LT(Psnr(shotCleared.vRgb, shot1.vRgb), 20);
    ASSERT_EQ(0, DEC_RedrawLastFrame(h.dw));
    TShot shotRedrawn;
    // Polls for up to 2 seconds. The empty screenshot never equals shot1, so at least one new one
    // is taken.
    for (int i = 0; i < 20 && !SameShot(shotRedrawn, shot1); ++i) {
        usleep(100 * 1000);
        shotRedrawn = Screenshot(wnd.Id(), "pause-redrawn");
    }
    EXPECT_TRUE(SameShot(shotRedrawn, shot1)) << shotRedrawn.strPng;

    // Two seconds are 50 pictures, half of the 100-picture loop, so a play that had kept running
    // would not be back at the same picture by chance.
    usleep(2000 * 1000);
    const TShot shot2 = Screenshot(wnd.Id(), "pause-2");
    EXPECT_TRUE(SameShot(shot1, shot2)) << "the picture moved while paused: " << shot2.strPng;
    // Taken while paused, so its drawn count is the mark that WaitDrawn has to get past: only a
    // picture drawn later can satisfy it.
    const TDecStatistics tPaused = Stats(h.dw);
    EXPECT_GT(tPaused.dwVideoRecvFrame, 0u);

    // as the live view resumes: both buffers reset, then the next key frame shows
    const int nShownBefore = log.Count(DEC_EVENT_SHOWN);
    ASSERT_EQ(0, DEC_ResetDecBuffer(h.dw, 3));
    ASSERT_EQ(0, DEC_ResetDecBuffer(h.dw, 1));
    ASSERT_EQ(0, DEC_ResumePlay(h.dw));
    const double dFirst = WaitDrawn(h.dw, tPaused.dwDrawnFrames, 5);
    const TShot shot3 = Screenshot(wnd.Id(), "resume-first");
    std::cout << "first picture " << dFirst << " s after the resume\n";
    ASSERT_GE(dFirst, 0) << "no picture after the resume";
    // a key frame comes every second; a loaded machine gets some slack
    EXPECT_LT(dFirst, 2.0);
    const auto best3 = BestMatch(shot3.vRgb, vLoop);
    EXPECT_GT(best3.second, 30) << "the first picture after the resume is not clean: " << shot3.strPng;
    // the loop is 100 pictures at 25 a second: a pause of about a whole loop may meet the same picture again
    const double dPausedS = std::chrono::duration<double>(std::chrono::steady_clock::now() - tPauseShot).count();
    // Pictures the stream moved on, within one loop: 2.9 s give 73 and are checked, while 4.1 s
    // give 103, so 3, and are not. The margin of 5 at either end allows for timing that is not
    // exact to the picture.
    const long nAdvance = std::lround(dPausedS * 25) % 100;
    if (nAdvance > 5 && nAdvance < 95) {
        EXPECT_NE(best1.first, best3.first) << "the frame number did not move";
    }
    // Two more events than before the resume show that the play goes on and did not just draw one
    // picture.
    EXPECT_TRUE(log.WaitFor(DEC_EVENT_SHOWN, nShownBefore + 2, 5000));
    EXPECT_EQ(0, log.Count(DEC_EVENT_TEARDOWN));
}

TEST_F(PalvexControl, RealTimeStatisticsMatchTheStream)
{
    const std::string strUrl = Url(1) + "/audio1";
    // ffprobe of the same address, as the reference for size and codings
    std::string strUrlCred = strUrl;
    strUrlCred.insert(7, "admin:Demo%401234@");
    const std::string strProbe = RunOutput("ffprobe -v error -rtsp_transport tcp -show_entries "
                                           "stream=codec_type,codec_name,width,height -of csv=p=0 '" +
                                           strUrlCred + "'");
    int nProbeW = 0;
    int nProbeH = 0;
    char achVideo[32] = "";
    char achAudio[32] = "";
    std::istringstream in(strProbe);
    for (std::string strLine; std::getline(in, strLine);) {
        char achName[32] = "";
        int w = 0;
        int hgt = 0;
        // A video line looks like "h264,video,352,288" and counts only when name, width and height
        // are all read. The limit of 31 characters leaves room for the terminator in the 32-byte
        // buffers.
        if (sscanf(strLine.c_str(), "%31[^,],video,%d,%d", achName, &w, &hgt) == 3) {
            snprintf(achVideo, sizeof(achVideo), "%s", achName);
            nProbeW = w;
            nProbeH = hgt;
        } else if (sscanf(strLine.c_str(), "%31[^,],audio", achName) == 1) {
            snprintf(achAudio, sizeof(achAudio), "%s", achName);
        }
    }
    // The later checks compare with fixed format names, so the test stops here if the recorder
    // streams something else.
    ASSERT_STREQ("h264", achVideo) << strProbe;
    ASSERT_STREQ("pcm_alaw", achAudio) << strProbe;

    CTestWindow wnd(kW, kH);
    ASSERT_TRUE(wnd.Ok());
    CEventLog log;
    THandle h;
    TDecRtspTcpPlayParam t = LiveParam(strUrl, wnd.Id(), &CEventLog::CallBack, &log);
    t.nAudioNum = 1;
    ASSERT_EQ(0, DEC_StartPlayRtspTcp(t, &h.dw));
    ASSERT_TRUE(log.WaitFor(DEC_EVENT_SHOWN, 1, 30000)) << "no pictures";
    // Gives the rates time to settle: at 25 pictures a second about 60 are drawn by then, well
    // above the 25 asked for below.
    usleep(2500 * 1000);
    const TDecStatistics t1 = Stats(h.dw, 2);
    EXPECT_EQ(static_cast<uint32_t>(nProbeW), t1.dwWidth);
    EXPECT_EQ(static_cast<uint32_t>(nProbeH), t1.dwHeight);
    EXPECT_STREQ("H264", t1.szVideoFormat);
    EXPECT_STREQ("PCMA", t1.szAudioFormat);
    EXPECT_NEAR(25, t1.byVideoFrameRate, 1);
    EXPECT_GT(t1.wVideoBitRate, 0);
    // 8 kHz A-law is 64 kbit/s
    EXPECT_NEAR(64, t1.wAudioBitRate, 8);
    EXPECT_GT(t1.dwAudioRecvFrame, 0u);
    EXPECT_EQ(0u, t1.dwVideoLoseFrame);
    EXPECT_EQ(0, t1.wVideoLoseRatio);
    // A picture must be decoded before it is drawn, so the decoded count may run ahead but not
    // fall behind.
    EXPECT_GE(t1.dwDecodedFrames, t1.dwDrawnFrames);
    EXPECT_GT(t1.dwDrawnFrames, 25u);
    EXPECT_EQ(0u, t1.dwSkippedFrames);

    usleep(1000 * 1000);
    const TDecStatistics t2 = Stats(h.dw, 2);
    EXPECT_GT(t2.dwVideoRecvFrame, t1.dwVideoRecvFrame);
    EXPECT_GT(t2.dwAudioRecvFrame, t1.dwAudioRecvFrame);
    TDecStatistics tPlain;
    ASSERT_EQ(0, DEC_GetDecStatistics(h.dw, &tPlain));
    EXPECT_EQ(t2.dwWidth, tPlain.dwWidth);
    // the second audio source was not asked for: its figures are empty
    const TDecStatistics tOther = Stats(h.dw, 3);
    EXPECT_EQ(0u, tOther.dwAudioRecvFrame);
    EXPECT_STREQ("", tOther.szAudioFormat);
    EXPECT_STREQ("H264", tOther.szVideoFormat);

    // Kept because h.dw is cleared after the stop; the number serves below as a handle that was
    // valid once.
    const uint32_t dwStopped = h.dw;
    ASSERT_EQ(0, DEC_StopPlay(h.dw));
    h.dw = 0;
    const struct {
        const char *pszName;
        uint32_t dwHandle;
    } atBad[] = {{"handle 0", 0}, {"unknown handle", 0x7ffffff0}, {"stopped handle", dwStopped}};
    for (const auto &c : atBad) {
        TDecStatistics tUntouched;
        // A recognisable fill instead of zeros: a refused call must leave the caller's record as
        // it was, and writing zeros into it would show up here too.
        memset(&tUntouched, 0xab, sizeof(tUntouched));
        TDecStatistics tCopy = tUntouched;
        EXPECT_EQ(DEC_ERR_INVALID_HANDLE, DEC_GetDecStatisticsEx(c.dwHandle, 2, &tCopy)) << c.pszName;
        EXPECT_EQ(DEC_ERR_INVALID_HANDLE, DEC_GetDecStatistics(c.dwHandle, &tCopy)) << c.pszName;
        EXPECT_EQ(0, memcmp(&tUntouched, &tCopy, sizeof(tCopy))) << c.pszName;
        EXPECT_EQ(DEC_ERR_INVALID_HANDLE, DEC_PausePlay(c.dwHandle)) << c.pszName;
        EXPECT_EQ(DEC_ERR_INVALID_HANDLE, DEC_ResumePlay(c.dwHandle)) << c.pszName;
        EXPECT_EQ(DEC_ERR_INVALID_HANDLE, DEC_RedrawLastFrame(c.dwHandle)) << c.pszName;
        EXPECT_EQ(DEC_ERR_INVALID_HANDLE, DEC_ResetDecBuffer(c.dwHandle, 3)) << c.pszName;
    }
}

TEST_F(PalvexControl, BadControlArgumentsGiveCodes)
{
    CTestWindow wnd(kW, kH);
    ASSERT_TRUE(wnd.Ok());
    CEventLog log;
    THandle h;
    ASSERT_EQ(0, DEC_StartPlayRtspTcp(LiveParam(Url(2), wnd.Id(), &CEventLog::CallBack, &log), &h.dw));
    EXPECT_EQ(DEC_ERR_INVALID_PARAM, DEC_GetDecStatisticsEx(h.dw, 2, nullptr));
    EXPECT_EQ(DEC_ERR_INVALID_PARAM, DEC_GetDecStatistics(h.dw, nullptr));
    // The pause test uses 1 and 3, which are accepted. These are the neighbours on both sides and
    // the value between them, so a mere range check would fail.
    for (int nType : {0, 2, 4, -1}) {
        EXPECT_EQ(DEC_ERR_INVALID_PARAM, DEC_ResetDecBuffer(h.dw, nType)) << nType;
    }
    // a redraw before any picture, and a resume without a pause, are harmless
    EXPECT_EQ(0, DEC_RedrawLastFrame(h.dw));
    EXPECT_EQ(0, DEC_ResumePlay(h.dw));
    // Neither the refused calls nor the harmless ones may disturb the play, so pictures must still
    // arrive.
    EXPECT_TRUE(log.WaitFor(DEC_EVENT_SHOWN, 2, 30000));
}

TEST_F(PalvexControl, RealTimeLowestDelayShowsTheFirstPictureSooner)
{
    CTestWindow wnd(kW, kH);
    ASSERT_TRUE(wnd.Ok());
    const struct {
        int nMode, nDelay;
    } atCase[] = {{2, 0}, {4, 200}};
    double adFirst[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        // Log and handle live inside the loop, so the first play is stopped before the second one
        // starts in the same window.
        CEventLog log;
        THandle h;
        TDecRtspTcpPlayParam t = LiveParam(Url(1), wnd.Id(), &CEventLog::CallBack, &log);
        t.nDecodeMode = atCase[i].nMode;
        t.nStartDelay = atCase[i].nDelay;
        ASSERT_EQ(0, DEC_StartPlayRtspTcp(t, &h.dw));
        ASSERT_TRUE(log.WaitFor(DEC_EVENT_SHOWN, 1, 30000));
        double dReady = -1;
        for (const TEvent &e : log.Events()) {
            if (e.nEvent == DEC_EVENT_READY) {
                dReady = e.dAt;
            } else if (e.nEvent == DEC_EVENT_SHOWN && adFirst[i] == 0) {
                // Measured from the ready event, which leaves the time for connecting out of the
                // comparison: ready at 0.80 and shown at 1.05 give 0.25. A value of 0 means no
                // picture was seen yet, so later ones do not overwrite the first.
                adFirst[i] = e.dAt - dReady;
            }
        }
        ASSERT_GE(dReady, 0);
        std::cout << "mode " << atCase[i].nMode << " delay " << atCase[i].nDelay << ": first picture "
                  << adFirst[i] << " s after the stream was ready\n";
    }
    EXPECT_LT(adFirst[0], adFirst[1]);
    // the held pictures wait at least the delay
    EXPECT_GE(adFirst[1], 0.2);
}

TEST_F(PalvexControl, UdpReceivesOnExactlyTheRecordsPorts)
{
    const uint16_t wBase = FreeUdpPorts(6);
    ASSERT_NE(0, wBase);
    CTestWindow wnd(kW, kH);
    ASSERT_TRUE(wnd.Ok());
    CEventLog log;
    THandle h;
    ASSERT_EQ(0, DEC_StartPlayRtspUdp(UdpParam(Url(1) + "/audio1_2", wnd.Id(), wBase, 2, &log), &h.dw));
    ASSERT_TRUE(log.WaitFor(DEC_EVENT_SHOWN, 3, 30000)) << "no pictures";
    EXPECT_EQ(1, log.Count(DEC_EVENT_READY));

    const std::set<int> setWant = {wBase, wBase + 1, wBase + 2, wBase + 3, wBase + 4, wBase + 5};
    // Equality of the sets also catches a port too many. It works because the test itself holds no
    // UDP socket at this moment.
    EXPECT_EQ(setWant, OwnUdpPorts());
    bool bSeen = false;
    for (const nlohmann::json &j : s_pRec->RtspSessions()) {
        if (j.value("transport", "") == "udp") {
            bSeen = true;
            // The recorder's view of the same ports, as one [RTP, RTCP] pair for video, first
            // audio and second audio in that order.
            EXPECT_EQ(nlohmann::json::parse("[[" + std::to_string(wBase) + "," + std::to_string(wBase + 1) + "],[" +
                                            std::to_string(wBase + 2) + "," + std::to_string(wBase + 3) + "],[" +
                                            std::to_string(wBase + 4) + "," + std::to_string(wBase + 5) + "]]"),
                      j["client_ports"])
                << j.dump();
        }
    }
    EXPECT_TRUE(bSeen) << "the recorder lists no UDP session";

    const TShot shot = Screenshot(wnd.Id(), "udp-ch1");
    EXPECT_GT(BestMatch(shot.vRgb, Loop(1)).second, 30) << shot.strPng;
    // audio over UDP may come some moments after the video
    const double dVideoAt = log.Now();
    // Waits up to 150 * 100 ms = 15 seconds and goes on as soon as both sources have counted
    // something.
    for (int i = 0; i < 150 && (Stats(h.dw, 2).dwAudioRecvFrame == 0 || Stats(h.dw, 3).dwAudioRecvFrame == 0); ++i) {
        usleep(100 * 1000);
    }
    std::cout << "audio of both sources counted " << log.Now() - dVideoAt << " s after the third picture\n";
    const TDecStatistics tFirst = Stats(h.dw, 2);
    const TDecStatistics tSecond = Stats(h.dw, 3);
    const TDecStatistics tBoth = Stats(h.dw, 4);
    EXPECT_STREQ("PCMA", tSecond.szAudioFormat);
    EXPECT_GT(tFirst.dwAudioRecvFrame, 0u);
    EXPECT_GT(tSecond.dwAudioRecvFrame, 0u);
    EXPECT_GE(tBoth.dwAudioRecvFrame, tFirst.dwAudioRecvFrame);

    ASSERT_EQ(0, DEC_StopPlay(h.dw));
    h.dw = 0;
    // Checked right after the stop without a wait, so the sockets must be closed by the time
    // DEC_StopPlay returns.
    EXPECT_TRUE(OwnUdpPorts().empty());
}

TEST_F(PalvexControl, UdpPortsTakenOrOutOfLineGiveCodes)
{
    const uint16_t wBase = FreeUdpPorts(4);
    ASSERT_NE(0, wBase);
    CTestWindow wnd(kW, kH);
    ASSERT_TRUE(wnd.Ok());
    CEventLog log;
    // someone else holds the audio RTCP port
    const int nFd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = inet_addr("127.0.0.1");
    sa.sin_port = htons(static_cast<uint16_t>(wBase + 3));
    ASSERT_EQ(0, bind(nFd, reinterpret_cast<sockaddr *>(&sa), sizeof(sa)));
    // 77 is a value no refused start may leave behind: the call has to set the handle to 0 on
    // failure.
    uint32_t dwHandle = 77;
    EXPECT_EQ(DEC_ERR_PORT_IN_USE,
              DEC_StartPlayRtspUdp(UdpParam(Url(1) + "/audio1", wnd.Id(), wBase, 1, &log), &dwHandle));
    EXPECT_EQ(0u, dwHandle);
    // Only the port the test took itself remains, so whatever the refused start had bound is
    // released again.
    EXPECT_EQ(std::set<int>{wBase + 3}, OwnUdpPorts());
    // Freed before the next cases, so that a taken port cannot be the reason for their refusal.
    close(nFd);

    const struct {
        const char *pszName;
        void (*pfChange)(TDecRtspUdpPlayParam *);
    } atCase[] = {
        {"no video port", [](TDecRtspUdpPlayParam *p) { p->wVideoRtpPort = 0; }},
        {"RTCP not after RTP", [](TDecRtspUdpPlayParam *p) { p->wVideoRtcpPort = p->wVideoRtpPort - 1; }},
        {"audio apart from video", [](TDecRtspUdpPlayParam *p) { p->wAudioRtpPort += 10; }},
        {"bad address", [](TDecRtspUdpPlayParam *p) { strcpy(p->szUrl, "http://127.0.0.1/"); }},
    };
    for (const auto &c : atCase) {
        // A fresh, valid record for each case with one thing changed, so the code returned comes
        // from that change alone.
        TDecRtspUdpPlayParam t = UdpParam(Url(1) + "/audio1", wnd.Id(), wBase, 1, &log);
        c.pfChange(&t);
        dwHandle = 77;
        EXPECT_EQ(DEC_ERR_INVALID_PARAM, DEC_StartPlayRtspUdp(t, &dwHandle)) << c.pszName;
        EXPECT_EQ(0u, dwHandle) << c.pszName;
    }
    EXPECT_EQ(DEC_ERR_INVALID_PARAM, DEC_StartPlayRtspUdp(UdpParam(Url(1), wnd.Id(), wBase, 0, &log), nullptr));
    EXPECT_EQ(0, log.Count(DEC_EVENT_READY));
}

TEST_F(PalvexControl, RtpPlaysFromTheNamedSenderOnlyAndEndsAtBye)
{
    // ours, the device's, another sender's
    const uint16_t wLocal = FreeUdpPorts(16);
    ASSERT_NE(0, wLocal);
    const uint16_t wDevice = static_cast<uint16_t>(wLocal + 8);
    CTestWindow wnd(kW, kH);
    ASSERT_TRUE(wnd.Ok());
    CEventLog log;
    THandle h;
    ASSERT_EQ(0, DEC_StartPlayRtp(RtpParam(wnd.Id(), wLocal, wDevice), &h.dw));
    // The RTP record is filled without a callback, so it is set here, before the device starts
    // sending, and no picture event is missed.
    ASSERT_EQ(0, DEC_SetPlayCallBack(h.dw, &CEventLog::CallBack, &log));
    CRtpDevice device(LoopFile(1), wDevice, wLocal);
    ASSERT_TRUE(log.WaitFor(DEC_EVENT_SHOWN, 3, 20000)) << "no pictures";
    EXPECT_EQ(0, log.Count(DEC_EVENT_READY)) << "RTP has no set-up to report";
    const auto vLoop = Loop(1);
    EXPECT_GT(BestMatch(Screenshot(wnd.Id(), "rtp-ch1").vRgb, vLoop).second, 30);

    // someone else sends to the same ports from another source port: RTP with
    // sequence jumps, a picture's worth of noise, and a BYE
    const TDecStatistics tBefore = Stats(h.dw);
    const int nIntruder = UdpSocket(static_cast<uint16_t>(wLocal + 12));
    ASSERT_GE(nIntruder, 0);
    for (int i = 0; i < 100; ++i) {
        uint8_t aby[1200];
        memset(aby, 0x5a, sizeof(aby));
        aby[0] = 0x80;
        // The high bit is the RTP marker, which ends a picture, beside the payload type 96 the
        // device uses too. By its header the datagram could pass for the real stream; its source
        // port gives it away.
        aby[1] = 0x80 | 96;
        // Numbers jump by 37 from one datagram to the next: the last, 99 * 37 = 3663, is sent as
        // bytes 14 and 79. Taken into the count, the 99 gaps of 36 would add over 3500 lost.
        aby[2] = static_cast<uint8_t>(i * 37 >> 8);
        aby[3] = static_cast<uint8_t>(i * 37);
        aby[12] = 0x65;  // a key slice of garbage
        SendTo(nIntruder, wLocal, aby, sizeof(aby));
        if (i % 10 == 0) {
            const std::vector<uint8_t> vBye = RtcpBye();
            SendTo(nIntruder, static_cast<uint16_t>(wLocal + 1), vBye.data(), vBye.size());
        }
        usleep(20 * 1000);
    }
    close(nIntruder);
    usleep(300 * 1000);
    const TDecStatistics tAfter = Stats(h.dw);
    // its jumps would count thousands; a loaded machine may lose a few datagrams of its own
    EXPECT_LT(tAfter.dwVideoLoseFrame - tBefore.dwVideoLoseFrame, 20u);
    EXPECT_GT(tAfter.dwVideoRecvFrame, tBefore.dwVideoRecvFrame);
    EXPECT_GT(BestMatch(Screenshot(wnd.Id(), "rtp-ch1-intruder").vRgb, vLoop).second, 30);
    EXPECT_EQ(0, log.Count(DEC_EVENT_TEARDOWN));

    // the device's own BYE, from its RTCP port, ends the play
    device.Stop();
    // The BYE has the same bytes as the intruder's; the sending port is the difference. Binding
    // that port works only after Stop has waited for ffmpeg to go.
    const int nRtcp = UdpSocket(static_cast<uint16_t>(wDevice + 1));
    ASSERT_GE(nRtcp, 0);
    const std::vector<uint8_t> vBye = RtcpBye();
    SendTo(nRtcp, static_cast<uint16_t>(wLocal + 1), vBye.data(), vBye.size());
    close(nRtcp);
    ASSERT_TRUE(log.WaitFor(DEC_EVENT_TEARDOWN, 1, 5000));
    const std::vector<TEvent> v = log.Events();
    // The teardown must be the last event in the log, with the ended code as its parameter.
    EXPECT_EQ(static_cast<uint32_t>(DEC_TEARDOWN_ENDED), v.back().dwParam);
    usleep(300 * 1000);
    EXPECT_EQ(DEC_EVENT_TEARDOWN, log.Events().back().nEvent) << "events after the teardown";
}

TEST_F(PalvexControl, RtpLossOfEveryFiftiethDatagramShowsNearTwoPercent)
{
    const uint16_t wLocal = FreeUdpPorts(16);
    ASSERT_NE(0, wLocal);
    const uint16_t wRelay = static_cast<uint16_t>(wLocal + 8);
    // the relay is the device the record names: it passes the stream on and drops every 50th datagram
    const int nIn = UdpSocket(wRelay);
    ASSERT_GE(nIn, 0);
    std::atomic<bool> bStop{false};
    std::atomic<int> nDropped{0};
    std::thread relay([&] {
        uint8_t aby[65536];
        int n = 0;
        while (!bStop) {
            // The 100 ms limit lets the thread notice bStop even when no more datagrams come.
            pollfd pfd = {nIn, POLLIN, 0};
            if (poll(&pfd, 1, 100) <= 0) {
                continue;
            }
            const ssize_t nLen = recv(nIn, aby, sizeof(aby), 0);
            // Counting happens here, for datagrams with content, so numbers 50, 100, 150 and so on
            // are held back. Those passed on leave from nIn, whose port is the sender the record
            // names.
            if (nLen > 0 && ++n % 50 != 0) {
                SendTo(nIn, wLocal, aby, static_cast<size_t>(nLen));
            } else if (nLen > 0) {
                ++nDropped;
            }
        }
    });
    CTestWindow wnd(kW, kH);
    ASSERT_TRUE(wnd.Ok());
    CEventLog log;
    THandle h;
    ASSERT_EQ(0, DEC_StartPlayRtp(RtpParam(wnd.Id(), wLocal, wRelay), &h.dw));
    ASSERT_EQ(0, DEC_SetPlayCallBack(h.dw, &CEventLog::CallBack, &log));
    {
        CRtpDevice device(LoopFile(1), static_cast<uint16_t>(wRelay + 2), wRelay);
        EXPECT_TRUE(log.WaitFor(DEC_EVENT_SHOWN, 1, 20000)) << "no pictures";
        usleep(5000 * 1000);
        device.Stop();
    }
    bStop = true;
    // The thread uses nIn and nDropped, so it has to be finished before the socket is closed and
    // the count is read.
    relay.join();
    close(nIn);
    const TDecStatistics t = Stats(h.dw);
    std::cout << "dropped " << nDropped << ", lost " << t.dwVideoLoseFrame << ", loss " << t.wVideoLoseRatio << " %\n";
    EXPECT_GT(nDropped.load(), 5);
    // A loss is noticed by the gap in front of a later datagram. If the very last one was dropped,
    // nothing follows to show it, hence one less.
    EXPECT_GE(t.dwVideoLoseFrame, static_cast<uint32_t>(nDropped.load() - 1));
    // One in 50 is 2 percent; one point either way allows for rounding and for a few losses on the
    // machine itself.
    EXPECT_GE(t.wVideoLoseRatio, 1);
    EXPECT_LE(t.wVideoLoseRatio, 3);
}

TEST_F(PalvexControl, RtpRecordsThatCannotPlayGiveCodes)
{
    const uint16_t wLocal = FreeUdpPorts(4);
    ASSERT_NE(0, wLocal);
    CTestWindow wnd(kW, kH);
    ASSERT_TRUE(wnd.Ok());
    const int nTaken = UdpSocket(static_cast<uint16_t>(wLocal + 2));
    ASSERT_GE(nTaken, 0);
    uint32_t dw = 77;
    // Nothing has to send from port 5000: the start is refused because of the local audio port the
    // test holds.
    EXPECT_EQ(DEC_ERR_PORT_IN_USE, DEC_StartPlayRtp(RtpParam(wnd.Id(), wLocal, 5000), &dw));
    EXPECT_EQ(0u, dw);
    EXPECT_EQ(std::set<int>{wLocal + 2}, OwnUdpPorts()) << "a refused start keeps no socket";
    close(nTaken);

    const struct {
        const char *pszName;
        void (*pfChange)(TDecRtpPlayParam *);
        int nCode;
    } atCase[] = {
        {"no sender address", [](TDecRtpPlayParam *p) { p->tAddr.dwDeviceIp = 0; }, DEC_ERR_INVALID_PARAM},
        {"no sender port", [](TDecRtpPlayParam *p) { p->tAddr.wDeviceVideoRtpPort = 0; }, DEC_ERR_INVALID_PARAM},
        {"no video port", [](TDecRtpPlayParam *p) { p->tAddr.wLocalVideoRtpPort = 0; }, DEC_ERR_INVALID_PARAM},
        {"half an audio pair", [](TDecRtpPlayParam *p) { p->tAddr.wLocalAudioRtcpPort = 0; }, DEC_ERR_INVALID_PARAM},
        {"no window", [](TDecRtpPlayParam *p) { p->dwWnd = 0; }, DEC_ERR_NO_WINDOW},
    };
    // The window case has a code of its own, so the table carries the expected code. All else in
    // the record is valid, and the ports are free again by now.
    for (const auto &c : atCase) {
        TDecRtpPlayParam t = RtpParam(wnd.Id(), wLocal, 5000);
        c.pfChange(&t);
        dw = 77;
        EXPECT_EQ(c.nCode, DEC_StartPlayRtp(t, &dw)) << c.pszName;
        EXPECT_EQ(0u, dw) << c.pszName;
    }
    EXPECT_TRUE(OwnUdpPorts().empty());
}

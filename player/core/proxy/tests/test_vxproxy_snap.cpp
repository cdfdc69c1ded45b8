// Snapshots of a port playing a 1080p H.264 stream on the engine's own decode
// module: the frames go in one by one, the last one ending the stream, so the
// port holds the picture of the last frame id when the test takes it. The
// files are read back by ffprobe and ffmpeg and compared with ffmpeg's own
// decoding of the same frame.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "core/proxy/vxdevproxy.h"
#include "core/proxy/vxsnapworker.h"
#include "proxystream.h"
#include "rdxdllmanage.h"
#include "rdxplay.h"
#include "testpaths.h"
#include "toolrun.h"
#include "vdfixture.h"
#include "video/osd/vxosdapi.h"

namespace {
// Runs a development proxy port over a short generated H.264 clip and checks the snapshots it
// writes or copies out, both directly and through the background worker. The suite builds the clip
// and ffmpeg's reference pictures once; each test then feeds packets from that shared clip into a
// fresh port and waits for the picture callback to count them. Only then is a snapshot requested,
// so the held picture is known and can be measured against the references. Worker tests also
// collect run-time reports, and wait for the worker to be idle before the next request, because a
// second one is refused while the first is pending.
const int kSnW = 1920;
const int kSnH = 1080;
const int kSnFrames = 8;

std::vector<uint8_t> SnRead(const std::string &s)
{
    // Reads through stream buffer iterators, which, unlike formatted extraction, do not skip bytes
    // that look like white space. A file that cannot be opened gives an empty vector.
    std::ifstream f(s, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

std::string SnProbe(const std::string &sFile)
{
    // ffprobe prints the fields in its own order, not the order asked for: codec, width, height,
    // pixel format, as in "bmp,1920,1080,bgra", and a newline ends the line.
    return RunTool("ffprobe -v error -show_entries stream=codec_name,pix_fmt,width,height -of csv=p=0 '" + sFile +
                   "'");
}

// The file decoded by ffmpeg into raw pixels of the format.
std::string SnRaw(const std::string &sFile, const char *szFmt)
{
    // The format is appended to the full name, so k0.bmp becomes k0.bmp.bgr24 and the snapshot
    // itself stays in place.
    const std::string sRaw = sFile + "." + szFmt;
    RunTool("ffmpeg -v error -y -i '" + sFile + "' -f rawvideo -pix_fmt " + szFmt + " '" + sRaw + "' 2>&1");
    return sRaw;
}

// ffmpeg's PSNR of two raw pictures read in the same format.
double SnPsnr(const std::string &sA, const std::string &sB, const char *szFmt, int nW, int nH)
{
    // Raw video has no header, and ffmpeg applies input options to the next -i only, so the size
    // and format are spelled out before both files.
    const std::string sIn = " -f rawvideo -pix_fmt " + std::string(szFmt) + " -s " + std::to_string(nW) + "x" +
                            std::to_string(nH) + " -i ";
    const std::string sOut =
        RunTool("ffmpeg -hide_banner" + sIn + "'" + sA + "'" + sIn + "'" + sB + "' -lavfi psnr -f null - 2>&1");
    // ffmpeg writes its summary to stderr, hence the 2>&1 above. Without a summary, for instance
    // when a file is missing, the result is 0 and fails every threshold used here.
    const size_t n = sOut.find("average:");
    if (n == std::string::npos) {
        return 0;
    }
    // The 8 is the length of "average:". For "average:41.87 min:" the space lies 13 characters
    // after n, so 13 - 8 = 5 characters are taken, "41.87". Identical pictures give "inf", which
    // becomes 99 so that it passes as a plain number.
    const std::string sValue = sOut.substr(n + 8, sOut.find(' ', n) - n - 8);
    return sValue.compare(0, 3, "inf") == 0 ? 99.0 : atof(sValue.c_str());
}

// Run-time reports; a test can hold the worker inside its report.
struct TSnReports {
    std::mutex tLock;
    std::condition_variable tChanged;
    std::vector<TVDRunTimeInfo> atInfo;
    bool bHold = false;
    static void OnReport(int, void *pRecord, void *pUser)
    {
        // Runs on the reporting thread. The record is copied, so the test can read it after the
        // callback has returned.
        TSnReports *p = static_cast<TSnReports *>(pUser);
        std::unique_lock<std::mutex> g(p->tLock);
        p->atInfo.push_back(*static_cast<const TVDRunTimeInfo *>(pRecord));
        p->tChanged.notify_all();
        // Waiting gives up the lock, so the test can enter WaitFor and Release while the report is
        // held. The 30 second limit keeps a failed test from blocking the worker forever.
        p->tChanged.wait_for(g, std::chrono::seconds(30), [p] { return !p->bHold; });
    }
    bool WaitFor(size_t uCount)
    {
        // Entries are never removed, so uCount is the total since the start of the test: the
        // second request waits for 2, not for 1 again.
        std::unique_lock<std::mutex> g(tLock);
        return tChanged.wait_for(g, std::chrono::seconds(60), [&] { return atInfo.size() >= uCount; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> g(tLock);
        bHold = false;
        tChanged.notify_all();
    }
};

bool SnWaitIdle()
{
    // Polls every 10 ms for at most 6000 rounds, about 60 seconds; the final query tells idle from
    // timed out.
    for (int i = 0; i < 6000 && SnapWorkerPending(); i++) {
        usleep(10000);
    }
    return !SnapWorkerPending();
}

struct TSnPictures {
    std::atomic<int> nCount{0};
    std::atomic<int> nLastId{0};
    static void OnPicture(int, __tVXFrameInfo *pFrame, void *pUser)
    {
        TSnPictures *p = static_cast<TSnPictures *>(pUser);
        // The id is stored before the count goes up, so a test that sees the expected count also
        // sees the id belonging to it.
        p->nLastId = pFrame->nFrameID;
        p->nCount++;
    }
};

class ProxySnap : public VDModule {
protected:
    static void SetUpTestSuite()
    {
        char ach[] = "/tmp/rdxsnap.XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(ach));
        s_sDir = ach;
        s_sEs = s_sDir + "/v.h264";
        // Without B-frames the packets come in display order, so packet i is picture i. Only the
        // first frame needs to be a key frame, as a group of 25 is longer than the clip; the
        // others build on their predecessors.
        ASSERT_EQ("", RunTool("ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=25,gblur=sigma=1.5 -frames:v " +
                              std::to_string(kSnFrames) +
                              " -pix_fmt yuv420p -c:v libx264 -preset ultrafast -g 25 -bf 0 -threads 1 -f h264 '" +
                              s_sEs + "' 2>&1"));
        s_atPackets = ProbePackets(s_sEs);
        ASSERT_EQ(size_t(kSnFrames), s_atPackets.size());
        s_abyEs = SnRead(s_sEs);
        // ffmpeg's picture of the last frame, whole and scaled as the port scales.
        const std::string sSelect = "ffmpeg -v error -y -i '" + s_sEs + "' -vf 'select=eq(n\\," +
                                    std::to_string(kSnFrames - 1) + ")";
        ASSERT_EQ("", RunTool(sSelect + "' -frames:v 1 -f rawvideo -pix_fmt bgr24 '" + s_sDir + "/ref.bgr24' 2>&1"));
        ASSERT_EQ("", RunTool(sSelect + "' -frames:v 1 -f rawvideo -pix_fmt yuv420p '" + s_sDir + "/ref.yuv' 2>&1"));
        ASSERT_EQ("", RunTool(sSelect + ",scale=640:360:flags=neighbor' -frames:v 1 -f rawvideo -pix_fmt bgr24 '" +
                              s_sDir + "/ref640.bgr24' 2>&1"));
    }
    static void TearDownTestSuite() { RunTool("rm -rf '" + s_sDir + "'"); }

    void SetUp() override
    {
        VDModule::SetUp();
        // The codec library is loaded first because Dll_StartUp takes its handle. Startup calls
        // here report success as 0, while the port's methods return 1.
        m_hCodec = dlopen(BinaryPath("player/libvxcodec.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, m_hCodec) << dlerror();
        Dll_StartUp(m_hCodec);
        ASSERT_EQ(0, VX_OSD_Startup());
    }
    void TearDown() override
    {
        // The port goes first, while the worker, the text overlay and the codec it may still use
        // are running. Deleting null is harmless for tests that keep no port here.
        delete m_pProxy;
        SnapWorkerEnd();
        VX_OSD_Cleanup();
        Dll_CleanUp();
        VDModule::TearDown();
    }

    // A port that has decoded the first nFrames frames, the last one ending the stream.
    CVXDevProxy *PlayingPort(int nFrames = kSnFrames)
    {
        CVXDevProxy *p = new CVXDevProxy(0);
        p->SetPort(9);
        // The port keeps the address of m_tPictures, so it must be gone before the fixture is
        // destroyed.
        EXPECT_EQ(1, p->SetYUVDataCallback(reinterpret_cast<RDX_CALLBACK>(TSnPictures::OnPicture), &m_tPictures, 0));
        EXPECT_EQ(1, p->OpenStream(nullptr, 0, 8 * 1024 * 1024));
        EXPECT_EQ(0, VXVD_SetRenderMode(p->DecodePort(), 0));
        EXPECT_EQ(1, p->PlayWndStart(0));
        m_tPictures.nCount = 0;
        for (int i = 0; i < nFrames; i++) {
            const TEsPacket &t = s_atPackets[size_t(i)];
            tagRawData tFrame{};
            tFrame.pData = const_cast<uint8_t *>(s_abyEs.data() + t.nPos);
            tFrame.dwDataSize = uint32_t(t.nSize);
            tFrame.byMediaType = RDX_MEDIA_H264;
            // The low bit is 0 for a key frame and 1 otherwise; 0x80 marks the end of the stream.
            // With 8 frames the types are 0, then 1 six times, then 0x81; with a single frame it
            // is 0x80.
            tFrame.byFrameType = uint8_t((t.bKey ? 0 : 1) | (i + 1 == nFrames ? 0x80 : 0));
            tFrame.dwFrameID = uint32_t(i + 1);
            // 40 ms per frame matches the rate of 25 below; ids and time stamps both start from
            // the first frame as 1 and 40.
            tFrame.dwTimeStamp = uint32_t(i + 1) * 40;
            tFrame.byFrameRate = 25;
            tFrame.wWidth = kSnW;
            tFrame.wHeight = kSnH;
            EXPECT_EQ(1, p->InputVideoData(&tFrame)) << i;
        }
        // Decoding goes on after the input calls return, so the pictures are awaited, for up to
        // about 60 seconds.
        for (int i = 0; i < 6000 && m_tPictures.nCount < nFrames; i++) {
            usleep(10000);
        }
        // These checks do not stop the helper, which has to return the port. Callers therefore
        // test HasFailure before using it.
        EXPECT_EQ(nFrames, m_tPictures.nCount.load());
        EXPECT_EQ(nFrames, m_tPictures.nLastId.load());
        return p;
    }
    std::string File(const std::string &sName) const { return s_sDir + "/" + sName; }

    static std::string s_sDir;
    static std::string s_sEs;
    static std::vector<TEsPacket> s_atPackets;
    static std::vector<uint8_t> s_abyEs;
    void *m_hCodec = nullptr;
    // Owned by the fixture once assigned, so a test that stops at a failed assertion still has its
    // port freed in TearDown.
    CVXDevProxy *m_pProxy = nullptr;
    TSnPictures m_tPictures;
};
std::string ProxySnap::s_sDir;
std::string ProxySnap::s_sEs;
std::vector<TEsPacket> ProxySnap::s_atPackets;
std::vector<uint8_t> ProxySnap::s_abyEs;

TEST_F(ProxySnap, FilesOfEveryKindShowTheFramesPicture)
{
    m_pProxy = PlayingPort();
    ASSERT_FALSE(HasFailure());
    // Both kinds are bitmaps: 0 has 32 bits per pixel, 6 has 24.
    struct TBmp {
        int nKind;
        const char *szProbe;
    } atBmp[] = {{0, "bmp,1920,1080,bgra\n"}, {6, "bmp,1920,1080,bgr24\n"}};
    for (const TBmp &c : atBmp) {
        SCOPED_TRACE(c.nKind);
        const std::string sFile = File("k" + std::to_string(c.nKind) + ".bmp");
        ASSERT_EQ(1, m_pProxy->SaveSnapshot(sFile.c_str(), c.nKind));
        EXPECT_EQ(c.szProbe, RunTool("ffprobe -v error -show_entries stream=codec_name,pix_fmt,width,height -of "
                                     "csv=p=0 '" + sFile + "'"));
        EXPECT_GE(SnPsnr(SnRaw(sFile, "bgr24"), File("ref.bgr24"), "bgr24", kSnW, kSnH), 40.0);
    }
    off_t lLast = 0;
    // Kinds 1 to 5 are JPEG in falling quality. Each file is compared in size with the one before,
    // so the order of the loop matters; only kind 1 is measured against the reference picture.
    for (int nKind = 1; nKind <= 5; nKind++) {
        SCOPED_TRACE(nKind);
        const std::string sFile = File("k" + std::to_string(nKind) + ".jpg");
        ASSERT_EQ(1, m_pProxy->SaveSnapshot(sFile.c_str(), nKind));
        EXPECT_EQ(0u, SnProbe(sFile).find("mjpeg,")) << SnProbe(sFile);
        struct stat st = {};
        ASSERT_EQ(0, stat(sFile.c_str(), &st));
        if (nKind > 1) {
            EXPECT_LT(st.st_size, lLast) << "quality falls, so does the size";
        } else {
            // The samples go in as they are; read them back the same way.
            EXPECT_GE(SnPsnr(SnRaw(sFile, "yuvj420p"), File("ref.yuv"), "yuv420p", kSnW, kSnH), 35.0);
        }
        lLast = st.st_size;
    }
    const std::string sNone = File("k7.bmp");
    // An unknown kind is accepted with 1 yet leaves no file, whereas a null path is refused with
    // error 1.
    EXPECT_EQ(1, m_pProxy->SaveSnapshot(sNone.c_str(), 7));
    EXPECT_NE(0, access(sNone.c_str(), F_OK));
    EXPECT_EQ(0, m_pProxy->SaveSnapshot(nullptr, 0));
    EXPECT_EQ(1, m_pProxy->GetLastError());
}

TEST_F(ProxySnap, GetBmpNeedsRoomForTheWholeImage)
{
    m_pProxy = PlayingPort();
    ASSERT_FALSE(HasFailure());
    // 1920 * 1080 * 4 = 8294400 bytes of pixels plus 54 bytes of headers.
    const size_t uImage = size_t(kSnW) * kSnH * 4 + 54;
    ASSERT_EQ(8294454u, uImage);
    std::vector<uint8_t> aby(uImage, 0xEE);
    int nWritten = -1;
    // One byte short is refused before anything is touched: the count keeps its -1 and the buffer
    // its 0xEE fill.
    EXPECT_EQ(0, m_pProxy->GetBmp(aby.data(), int(uImage - 1), &nWritten));
    EXPECT_EQ(1, m_pProxy->GetLastError());
    EXPECT_EQ(-1, nWritten);
    EXPECT_EQ(0xEE, aby[0]);
    EXPECT_EQ(0, m_pProxy->GetBmp(nullptr, int(uImage), &nWritten));
    EXPECT_EQ(36, m_pProxy->GetLastError());

    ASSERT_EQ(1, m_pProxy->GetBmp(aby.data(), int(uImage), &nWritten));
    EXPECT_EQ(int(uImage), nWritten);
    // Little-endian fields: 0x007e9036 is the file size 8294454, 54 the offset of the pixels, 40
    // the size of the info header, 0x0780 and 0x0438 are 1920 and 1080, followed by 1 plane and 32
    // bits.
    const uint8_t abyHead[] = {'B', 'M', 0x36, 0x90, 0x7e, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                               0x80, 7, 0, 0, 0x38, 4, 0, 0, 1, 0, 32, 0};
    EXPECT_EQ(std::vector<uint8_t>(abyHead, abyHead + sizeof(abyHead)),
              std::vector<uint8_t>(aby.begin(), aby.begin() + sizeof(abyHead)));
    // The image read as a file is the frame's picture.
    const std::string sFile = File("getbmp.bmp");
    std::ofstream(sFile, std::ios::binary).write(reinterpret_cast<const char *>(aby.data()), long(aby.size()));
    EXPECT_EQ("bmp,1920,1080,bgra\n", SnProbe(sFile));
    EXPECT_GE(SnPsnr(SnRaw(sFile, "bgr24"), File("ref.bgr24"), "bgr24", kSnW, kSnH), 40.0);
}

TEST_F(ProxySnap, CatchResizePicTakesEvenSizesUpTo4096x2160)
{
    m_pProxy = PlayingPort();
    ASSERT_FALSE(HasFailure());
    struct TCase {
        int nWidth;
        int nHeight;
        int nKind;
        // The refused sizes are an odd width, 2 over each limit, a zero and a negative even
        // number; 4096x2160 itself is still written.
        int nError;  // 0: written
    } atCases[] = {
        {640, 360, 0, 0}, {4096, 2160, 1, 0}, {1281, 720, 0, 1}, {4098, 2160, 0, 1},
        {640, 2162, 0, 1}, {0, 360, 0, 1},    {640, -2, 0, 1},
    };
    for (const TCase &c : atCases) {
        const std::string sName = std::to_string(c.nWidth) + "x" + std::to_string(c.nHeight);
        SCOPED_TRACE(sName);
        const std::string sFile = File("r" + sName + (c.nKind == 0 ? ".bmp" : ".jpg"));
        const int nRet = m_pProxy->CatchResizePic(sFile.c_str(), c.nWidth, c.nHeight, c.nKind);
        if (c.nError != 0) {
            EXPECT_EQ(0, nRet);
            EXPECT_EQ(c.nError, m_pProxy->GetLastError());
            EXPECT_NE(0, access(sFile.c_str(), F_OK));
            continue;
        }
        ASSERT_EQ(1, nRet);
        EXPECT_NE(std::string::npos, SnProbe(sFile).find("," + std::to_string(c.nWidth) + "," +
                                                         std::to_string(c.nHeight)))
            << SnProbe(sFile);
    }
    // Reads the file left by the first case. The reference was scaled by nearest neighbour, and
    // the threshold is lower than the 40 used for unscaled pictures.
    EXPECT_GE(SnPsnr(SnRaw(File("r640x360.bmp"), "bgr24"), File("ref640.bgr24"), "bgr24", 640, 360), 30.0);
    EXPECT_EQ(0, m_pProxy->CatchResizePic(nullptr, 640, 360, 0));
    EXPECT_EQ(1, m_pProxy->GetLastError());
}

TEST_F(ProxySnap, NothingDecodedYet)
{
    m_pProxy = new CVXDevProxy(0);
    // Far too small for an image, yet GetBmp answers 2 here and not the 1 it gives for a short
    // buffer: the missing picture is reported ahead of the missing room.
    std::vector<uint8_t> aby(64);
    int nWritten = 0;
    EXPECT_EQ(0, m_pProxy->SaveSnapshot(File("none.bmp").c_str(), 0));
    EXPECT_EQ(1, m_pProxy->GetLastError());
    EXPECT_EQ(0, m_pProxy->CatchResizePic(File("none.bmp").c_str(), 640, 360, 0));
    EXPECT_EQ(2, m_pProxy->GetLastError());
    // The decode stream is not even open.
    EXPECT_EQ(0, m_pProxy->GetBmp(aby.data(), int(aby.size()), &nWritten));
    EXPECT_EQ(2, m_pProxy->GetLastError());
}

TEST_F(ProxySnap, BurnedInTextOnlyWhenItsValueIsOn)
{
    m_pProxy = PlayingPort();
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(1, m_pProxy->SaveSnapshot(File("plain.bmp").c_str(), 0));
    VX_OSD_MODECONFIG t = {};
    t.dwSize = VX_OSD_MODECONFIG_SIZE;
    t.dwMode = VX_OSD_MODE_SNAPSHOT;
    t.dwColor = 0xFFFFFF00u;
    t.nFontSize = 32;
    t.nLayer = 1;
    snprintf(t.szText, sizeof(t.szText), "%s", "Gate 3");
    t.nEnable = 0;
    ASSERT_EQ(1, m_pProxy->SetOsdParamEx(&t));
    ASSERT_EQ(1, m_pProxy->SaveSnapshot(File("off.bmp").c_str(), 0));
    // The stream has ended, so every snapshot here shows the same picture and the files can be
    // compared byte for byte. Setting the text while disabled must change nothing.
    EXPECT_EQ(SnRead(File("plain.bmp")), SnRead(File("off.bmp")));
    t.nEnable = 1;
    ASSERT_EQ(1, m_pProxy->SetOsdParamEx(&t));
    ASSERT_EQ(1, m_pProxy->SaveSnapshot(File("on.bmp").c_str(), 0));
    const std::vector<uint8_t> abyOn = SnRead(File("on.bmp"));
    ASSERT_EQ(SnRead(File("plain.bmp")).size(), abyOn.size());
    EXPECT_NE(SnRead(File("plain.bmp")), abyOn);
}

// With decode state 5 the worker writes the file; one request is pending
// for the whole process until its report has returned.
TEST_F(ProxySnap, AsynchronousSnapshotsOneAtATime)
{
    m_pProxy = PlayingPort();
    ASSERT_FALSE(HasFailure());
    // The port holds this address and outlives the test body until TearDown, so the worker has to
    // be idle, with no further request accepted, when the test ends.
    TSnReports tReports;
    ASSERT_EQ(1, m_pProxy->SetRunTimeInfoCallBack(reinterpret_cast<RDX_CALLBACK>(TSnReports::OnReport), &tReports));
    const int32_t nOn = 1;
    ASSERT_EQ(1, m_pProxy->SetDecodeState(5, &nOn));

    // Set before the first request, so that its report is sure to be held.
    tReports.bHold = true;
    ASSERT_EQ(1, m_pProxy->SaveSnapshot(File("a1.jpg").c_str(), 1));
    ASSERT_TRUE(tReports.WaitFor(1));
    // Held inside its report: still pending.
    EXPECT_EQ(0, m_pProxy->SaveSnapshot(File("a2.jpg").c_str(), 1));
    EXPECT_EQ(1, m_pProxy->GetLastError());
    EXPECT_EQ(0, m_pProxy->CatchResizePic(File("a2.jpg").c_str(), 640, 360, 1));
    EXPECT_EQ(1, m_pProxy->GetLastError());
    tReports.Release();
    ASSERT_TRUE(SnWaitIdle());
    EXPECT_EQ("mjpeg,1920,1080,yuvj420p\n", SnProbe(File("a1.jpg")));
    EXPECT_NE(0, access(File("a2.jpg").c_str(), F_OK));

    // Scaled; a failing one reports the writer's code; a stop right after a
    // request waits until the worker has read the picture.
    ASSERT_EQ(1, m_pProxy->CatchResizePic(File("a3.bmp").c_str(), 640, 360, 0));
    ASSERT_TRUE(tReports.WaitFor(2));
    // WaitFor returns while the callback may still be running, and the request counts as pending
    // until it has returned. Without this wait the next request could be refused.
    ASSERT_TRUE(SnWaitIdle());
    // The request itself succeeds; that the file cannot be written shows only in the report.
    ASSERT_EQ(1, m_pProxy->SaveSnapshot(File("no/such/dir.bmp").c_str(), 0));
    ASSERT_TRUE(tReports.WaitFor(3));
    ASSERT_TRUE(SnWaitIdle());
    ASSERT_EQ(1, m_pProxy->SaveSnapshot(File("a4.bmp").c_str(), 6));
    ASSERT_EQ(1, m_pProxy->PlayWndStop());
    ASSERT_TRUE(tReports.WaitFor(4));
    ASSERT_TRUE(SnWaitIdle());
    EXPECT_EQ("bmp,640,360,bgra\n", SnProbe(File("a3.bmp")));
    EXPECT_EQ("bmp,1920,1080,bgr24\n", SnProbe(File("a4.bmp")));
    // One entry per accepted request, in order: a1, a3, the missing directory, a4. The refused a2
    // leaves no report. The list is read without the lock because the worker is idle.
    const int anError[] = {0, 0, 13, 0};
    ASSERT_EQ(4u, tReports.atInfo.size());
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(VXPROXY_RUNTIME_SNAPSHOT, tReports.atInfo[i].nMode) << i;
        EXPECT_EQ(1, tReports.atInfo[i].nCount) << i;
        EXPECT_EQ(anError[i], tReports.atInfo[i].nErrorCode) << i;
    }
    // A path the request cannot hold.
    const std::string sLong = File(std::string(VXSNAP_PATH_MAX, 'p'));
    EXPECT_EQ(0, m_pProxy->SaveSnapshot(sLong.c_str(), 0));
    EXPECT_EQ(1, m_pProxy->GetLastError());
}

// Freeing a port drops its queued request or waits for the one being taken
// or reported; no report comes after the port is gone. Freed from inside its
// own report, the worker lets it go.
TEST_F(ProxySnap, FreeingThePortWithARequestPending)
{
    struct TAlive {
        std::atomic<bool> bAlive{false};
        std::atomic<int> nReports{0};
        std::atomic<int> nLate{0};
        CVXDevProxy *pSelfFree = nullptr;
        static void OnReport(int, void *, void *pUser)
        {
            TAlive *p = static_cast<TAlive *>(pUser);
            // The flag is up only from just before a request until the port's delete has returned,
            // so a report that finds it down came too late.
            if (!p->bAlive) {
                p->nLate++;
            }
            p->nReports++;
            // Stretches the report so that a delete from the test is likely to meet it halfway.
            usleep(5000);
            if (p->pSelfFree != nullptr) {
                CVXDevProxy *pGone = p->pSelfFree;
                // Cleared before the delete, so no later report can free the port a second time.
                p->pSelfFree = nullptr;
                delete pGone;
            }
        }
    } tAlive;
    const int32_t nOn = 1;
    for (int i = 0; i < 12; i++) {
        SCOPED_TRACE(i);
        // A single key frame that also ends the stream is enough for a snapshot and keeps the
        // twelve rounds short.
        CVXDevProxy *p = PlayingPort(1);
        ASSERT_FALSE(HasFailure());
        ASSERT_EQ(1, p->SetRunTimeInfoCallBack(reinterpret_cast<RDX_CALLBACK>(TAlive::OnReport), &tAlive));
        ASSERT_EQ(1, p->SetDecodeState(5, &nOn));
        // A stopped port's stop does not wait for the worker.
        if (i % 2 == 0) {
            ASSERT_EQ(1, p->PlayWndStop());
        }
        tAlive.bAlive = true;
        ASSERT_EQ(1, p->SaveSnapshot(File("f" + std::to_string(i % 3) + ".bmp").c_str(), i % 4 < 2 ? 0 : 1));
        // The delay grows by 2 ms every second round, from 0 to 10 ms, so the delete meets the
        // request at different stages. Rounds 2 and 3, for example, share 2 ms and the JPEG kind
        // and differ in whether the port was stopped first.
        usleep(useconds_t(2000 * (i / 2)));
        delete p;
        tAlive.bAlive = false;
        // A late report would arrive before this returns, while the flag is down, and so cannot be
        // mistaken for one of the next round.
        ASSERT_TRUE(SnWaitIdle());
    }
    CVXDevProxy *p = PlayingPort(1);
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(1, p->SetRunTimeInfoCallBack(reinterpret_cast<RDX_CALLBACK>(TAlive::OnReport), &tAlive));
    ASSERT_EQ(1, p->SetDecodeState(5, &nOn));
    tAlive.bAlive = true;
    tAlive.pSelfFree = p;
    // Earlier rounds may or may not have reported, since a delete can drop a queued request; only
    // the difference from here is certain.
    const int nBefore = tAlive.nReports;
    ASSERT_EQ(1, p->SaveSnapshot(File("self.bmp").c_str(), 0));
    // Idle means the callback has returned, and with it the delete made inside it, so pSelfFree
    // can be read here. The port was never given to m_pProxy, so TearDown does not free it again.
    ASSERT_TRUE(SnWaitIdle());
    EXPECT_EQ(nBefore + 1, tAlive.nReports.load());
    EXPECT_EQ(nullptr, tAlive.pSelfFree);
    EXPECT_EQ(0, tAlive.nLate.load());
}
}  // namespace

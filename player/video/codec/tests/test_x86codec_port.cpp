// The Media SDK decoder chosen for a decode port on a machine with an Intel
// adapter, fed as a caller feeds the port: the pictures its decode callback
// receives are ffmpeg's, in number, order and content, as NV12 copies in
// system-memory mode and as the decoder's own surfaces in window mode.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "codectestutil.h"
#include "rdxdllmanage.h"
#include "testpaths.h"
#include "toolrun.h"
#include "../../decode/tests/vdfixture.h"
#include "video/codec/vxbasecodec.h"
#include "ulx/ulxlogtap.h"
#include "video/decode/vdstream.h"
#include "x11window.h"

namespace {
// One parameterised test encodes a clip with ffmpeg, takes ffmpeg's own MD5 of each picture as the
// reference, and feeds the clip to a decode port one packet at a time. The port hands its pictures
// to OnPicture, which records them in a TGot under its lock, while the test polls the same object
// until enough have come. After a drain record the port is stopped, closed and deleted in that
// order, and only then are the records compared. The constructor function runs before main, so the
// library directory is dealt with before any test begins.
__attribute__((constructor)) void StandinsOnSearchPath() { RestartWithLibraryDir(BinaryPath("player")); }

// Written out as the whole devices file, so the only adapter it lists is the Intel one.
const char kIntelPrimary[] = "PCI\\VEN_8086&DEV_3E92|card0|Intel(R) UHD Graphics 630|5\n";

// The three vectors grow together, one entry per picture, so index i means the same picture in
// each. Take tLock for every access while the port may still call back.
struct TGot {
    std::mutex tLock;
    std::vector<std::string> asMd5;
    std::vector<uint32_t> adwFormat;
    std::vector<uint32_t> adwKind;
    int nReleases = 0;
};

void OnPicture(int nPort, __tVXFrameInfo *pFrame, void *pContext)
{
    TGot *p = static_cast<TGot *>(pContext);
    std::lock_guard<std::mutex> g(p->tLock);
    // A negative port or a null frame is a notice without a picture. It must return before the
    // frame is dereferenced, and it adds nothing to the vectors.
    if (nPort < 0 || pFrame == nullptr) {
        ++p->nReleases;
        return;
    }
    // Hashing inside the callback means the frame need not stay valid after it returns.
    p->asMd5.push_back(PictureMd5(*pFrame));
    p->adwFormat.push_back(pFrame->dwPicFormat);
    p->adwKind.push_back(pFrame->dwDataKind);
}
}  // namespace

// The parameters are ffmpeg's encoder arguments and the output mode: 0 for window, 1 for system
// memory.
class X86CodecPort : public VDModule, public testing::WithParamInterface<std::tuple<const char *, int>> {};

TEST_P(X86CodecPort, CallbackPicturesEqualFfmpegsNv12)
{
    // A devices file of this test's own: the fixture's name is shared with
    // other programs that may empty it meanwhile.
    char achDevices[] = "/tmp/rdxx86dev.XXXXXX";
    const int fd = mkstemp(achDevices);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(static_cast<ssize_t>(strlen(kIntelPrimary)), write(fd, kIntelPrimary, strlen(kIntelPrimary)));
    close(fd);
    setenv("RDX_DISPLAY_DEVICES_FILE", achDevices, 1);
    if (getenv("RDX_TEST_LOG") != nullptr) {
        RdxConfigLog(RDX_LOG_STDOUT, 15, nullptr, 0, 0);
    }
    char achDir[] = "/tmp/rdxx86port.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(achDir));
    const std::string sArgs = std::get<0>(GetParam());
    const int nOutputMode = std::get<1>(GetParam());
    const bool bHevc = sArgs.find("265") != std::string::npos;
    const std::string sClip = std::string(achDir) + (bHevc ? "/clip.hevc" : "/clip.h264");
    const std::string sCmd = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=320x240:rate=25 -t 2 "
                             "-pix_fmt yuv420p " + sArgs + " -f " + (bHevc ? "hevc" : "h264") +
                             " '" + sClip + "' 2>&1";
    // With errors as the only log output and stderr merged in, an empty result means the encode
    // worked.
    ASSERT_EQ("", RunTool(sCmd)) << sCmd;
    std::vector<std::string> asRef;
    // The checksum is the last field of a framemd5 line, hence the cut after the last space.
    // Converting to NV12 makes it comparable with the port's pictures.
    for (const std::string &s : ToolLines(RunTool("ffmpeg -nostdin -v error -i '" + sClip + "' -f framemd5 -pix_fmt nv12 -"))) {
        asRef.push_back(s.substr(s.rfind(' ') + 1));
    }
    // Two seconds at 25 pictures a second.
    ASSERT_EQ(50u, asRef.size());
    std::ifstream tIn(sClip, std::ios::binary);
    const std::vector<uint8_t> abyClip((std::istreambuf_iterator<char>(tIn)), std::istreambuf_iterator<char>());

    // The engine's folder is that of the stand-ins.
    void *h = dlopen(BinaryPath("player/librdxd3d9.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, h) << dlerror();
    Dll_StartUp(h);
    TGot tGot;
    const int nPort = PortIn(VD_STATUS_OPENED, 3, 8 * 1024 * 1024, 0); // hardware, Intel preferred
    // Window mode on a memory surface, which the decoder's device accepts as a window.
    const TPortWnd hWnd = nOutputMode == 0 ? PortMemSurfaceCreate(640, 480) : 0;
    ASSERT_EQ(0, VXVD_SetOutputMode(nPort, nOutputMode, reinterpret_cast<void *>(hWnd)));
    // Set before the start, so no picture can come out while there is no callback.
    ASSERT_EQ(0, VXVD_SetDecCallBack(nPort, OnPicture, &tGot));
    ASSERT_EQ(0, VXVD_StartVideoDec(nPort));
    uint32_t dwID = 0;
    // ffprobe gives each packet's byte offset and size in the raw stream, so the clip can be cut
    // into pictures without a parser here.
    for (const std::string &s : ToolLines(RunTool("ffprobe -v error -show_packets -show_entries "
                                              "packet=pos,size,flags -of compact=p=0 '" + sClip + "'"))) {
        const size_t nPos = static_cast<size_t>(atoll(ToolField(s, "pos").c_str()));
        const size_t nSize = static_cast<size_t>(atoll(ToolField(s, "size").c_str()));
        ASSERT_LE(nPos + nSize, abyClip.size()) << s;
        const bool bKey = ToolField(s, "flags").find('K') != std::string::npos;
        ++dwID;
        ASSERT_EQ(0, FeedPicture(nPort, abyClip.data() + nPos, nSize, dwID, bKey, dwID * 40,
                                 bHevc ? RDX_MEDIA_H265 : RDX_MEDIA_H264))
            << dwID;
    }
    // B pictures make a decoder hold output back for reordering. This record carries no data and
    // asks for what is held; without it the last pictures might not arrive.
    tagRawData tEos{};
    tEos.byMediaType = bHevc ? RDX_MEDIA_H265 : RDX_MEDIA_H264;
    tEos.byFrameType = RDX_FRAME_DRAIN;
    tEos.dwFrameID = ++dwID;
    ASSERT_EQ(0, VXVD_InputVideoData(nPort, &tEos));
    WaitUntil(
        [&] {
            std::lock_guard<std::mutex> g(tGot.tLock);
            // Surplus pictures also end the wait; the size comparison further down catches both
            // too many and too few.
            return tGot.asMd5.size() >= asRef.size();
        },
        6000);
    {
        // The console command prints the decoder's surface table.
        CUlxScreenTap tScreen(true);
        EXPECT_EQ(0, vdsurface(nPort));
        const std::string s = tScreen.Text();
        EXPECT_NE(std::string::npos,
                  s.find("[" + std::to_string(nPort) + "]<ShowSurfaceStatis> all surface num ")) << s;
        EXPECT_NE(std::string::npos, s.find("(0:free;1:decoding;2:decoded;3:rendered)")) << s;
        EXPECT_NE(std::string::npos, s.find("\t surface[0] lock: ")) << s;
    }
    ASSERT_EQ(0, VXVD_StopVideoDec(nPort));
    ASSERT_EQ(0, VXVD_Close(nPort));
    ASSERT_EQ(0, VXVD_Delete(nPort));
    if (hWnd != 0) {
        PortMemSurfaceDestroy(hWnd);
    }
    Dll_CleanUp();
    ASSERT_EQ(0, system(("rm -rf '" + std::string(achDir) + "'").c_str()));
    unlink(achDevices);

    std::lock_guard<std::mutex> g(tGot.tLock);
    EXPECT_GE(tGot.nReleases, 1); // the decoder told the stream before its surfaces went
    // Must stop the test on a mismatch, since the loop indexes both lists by the reference's
    // length.
    ASSERT_EQ(asRef.size(), tGot.asMd5.size());
    for (size_t i = 0; i < asRef.size(); ++i) {
        EXPECT_EQ(asRef[i], tGot.asMd5[i]) << "picture " << i;
        EXPECT_EQ(static_cast<uint32_t>(RDX_PIC_NV12), tGot.adwFormat[i]) << "picture " << i;
        EXPECT_EQ(static_cast<uint32_t>(nOutputMode == 0 ? RDX_DATA_SURFACE : RDX_DATA_PICTURE), tGot.adwKind[i])
            << "picture " << i;
    }
}

// Two encoders times two modes give four runs. Both use B pictures, so decode order differs from
// display order.
INSTANTIATE_TEST_SUITE_P(Streams, X86CodecPort,
                         testing::Combine(testing::Values("-c:v libx264 -bf 2 -g 25",
                                                          "-c:v libx265 -x265-params log-level=error:bframes=2"),
                                          testing::Values(1, 0)));

// Whole streams through the decode module against ffmpeg itself: the
// pictures the decode callback receives in render mode 0 equal ffmpeg's,
// in number and content, and a stop signals the flush once.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

extern "C" {
#include <libavutil/md5.h>
}

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "rdxdllmanage.h"
#include "testpaths.h"
#include "toolrun.h"
#include "vdfixture.h"

namespace {
// Splits tool output into lines and drops empty ones and those starting with '#', such as the
// header framemd5 prints, so the number of strings returned equals the number of records.
std::vector<std::string> ToolLines(const std::string &s)
{
    std::vector<std::string> t;
    std::istringstream ss(s);
    for (std::string sLine; std::getline(ss, sLine);) {
        if (!sLine.empty() && sLine[0] != '#') {
            t.push_back(sLine);
        }
    }
    return t;
}

// "key=value|key=value" of ffprobe's compact output.
std::string Field(const std::string &sLine, const std::string &sKey)
{
    // The added '|' lets the first field match like the others and stops a key from matching the
    // tail of a longer one. It also shifts the result by one, so n is where the key itself starts
    // in sLine.
    const size_t n = ("|" + sLine).find("|" + sKey + "=");
    if (n == std::string::npos) {
        return "";
    }
    // For "pos=48|size=700" and "size", n is 7 and nStart is 7 + 4 + 1 = 12, the '7' of 700. For
    // the last field find returns npos, and substr clamps the huge count to the end of the line.
    const size_t nStart = n + sKey.size() + 1;
    return sLine.substr(nStart, sLine.find('|', nStart) - nStart);
}

// Filled by the decode callback and read by the test, both under tLock.
struct TGot {
    std::mutex tLock;
    std::vector<std::string> asMd5;
    int nFlushes = 0;
};

// Receives pictures and the flush signal alike; a negative port marks the flush.
void OnPicture(int nPort, __tVXFrameInfo *pFrame, void *pContext)
{
    TGot *p = static_cast<TGot *>(pContext);
    std::lock_guard<std::mutex> g(p->tLock);
    if (nPort < 0) {
        // A flush must come with a null frame. One that carries a frame adds 100, so the final
        // check for exactly 1 fails for a repeated flush and for a malformed one.
        p->nFlushes += pFrame == nullptr ? 1 : 100;
        return;
    }
    uint8_t aby[16];
    // Hashes the whole buffer as one run of bytes, as framemd5 does with a packed yuv420p picture.
    // At 320x240 that is 115200 bytes; row padding or another plane order would change the hash.
    av_md5_sum(aby, pFrame->pData, static_cast<int>(pFrame->dwDataLen));
    char ach[33];
    for (int i = 0; i < 16; i++) {
        // Each call writes two digits and a terminator that the next call overwrites; the last one
        // ends at ach[32], which fills the array exactly.
        snprintf(ach + 2 * i, 3, "%02x", aby[i]);
    }
    p->asMd5.push_back(ach);
}
}  // namespace

class VDDecodeFfmpeg : public VDModule, public testing::WithParamInterface<const char *> {};

TEST_P(VDDecodeFfmpeg, CallbackPicturesEqualFfmpegs)
{
    char achDir[] = "/tmp/rdxvd.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(achDir));
    // The encoder options double as the codec choice: "265" in them selects the file suffix, the
    // muxer and the media type fed below.
    const bool bHevc = std::string(GetParam()).find("265") != std::string::npos;
    const std::string sClip = std::string(achDir) + (bHevc ? "/clip.hevc" : "/clip.h264");
    const std::string sCmd = "ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=25 -t 2 -pix_fmt yuv420p " +
                             std::string(GetParam()) + " -f " + (bHevc ? "hevc" : "h264") + " '" + sClip + "' 2>&1";
    ASSERT_EQ("", RunTool(sCmd)) << sCmd;
    std::vector<std::string> asRef;
    for (const std::string &s : ToolLines(RunTool("ffmpeg -v error -i '" + sClip + "' -f framemd5 -pix_fmt yuv420p -"))) {
        // The hash is the last column of a framemd5 line, after the final space.
        asRef.push_back(s.substr(s.rfind(' ') + 1));
    }
    const size_t nCount = static_cast<size_t>(atoi(
        RunTool("ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of csv=p=0 '" + sClip + "'")
            .c_str()));
    // Two seconds at 25 fps give 50 pictures; a different count means the clip is wrong, not the
    // decode module.
    ASSERT_EQ(50u, nCount);
    ASSERT_EQ(nCount, asRef.size());
    std::ifstream tIn(sClip, std::ios::binary);
    const std::vector<uint8_t> abyClip((std::istreambuf_iterator<char>(tIn)), std::istreambuf_iterator<char>());

    void *h = dlopen(BinaryPath("player/libvxcodec.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, h) << dlerror();
    Dll_StartUp(h);
    TGot tGot;
    const int nPort = PortIn(VD_STATUS_OPENED, 0, 8 * 1024 * 1024, 0);
    ASSERT_EQ(0, VXVD_SetDecCallBack(nPort, OnPicture, &tGot));
    ASSERT_EQ(0, VXVD_StartVideoDec(nPort));
    uint32_t dwID = 0;
    // Packets come in file order, which is decoding order; pos and size cut each one straight out
    // of the clip's bytes.
    for (const std::string &s : ToolLines(RunTool("ffprobe -v error -show_packets -show_entries "
                                                  "packet=pos,size,flags -of compact=p=0 '" + sClip + "'"))) {
        const size_t nPos = static_cast<size_t>(atoll(Field(s, "pos").c_str()));
        const size_t nSize = static_cast<size_t>(atoll(Field(s, "size").c_str()));
        ASSERT_LE(nPos + nSize, abyClip.size()) << s;
        const bool bKey = Field(s, "flags").find('K') != std::string::npos;
        ++dwID;
        ASSERT_EQ(0, FeedPicture(nPort, abyClip.data() + nPos, nSize, dwID, bKey, dwID * 40,
                                 bHevc ? RDX_MEDIA_H265 : RDX_MEDIA_H264))
            << dwID;
    }
    ASSERT_EQ(nCount, dwID);
    // The drain record carries no data. With B-frames the decoder still holds pictures after the
    // last packet, and without the drain the count could stay below 50.
    tagRawData tEos{};
    tEos.byMediaType = bHevc ? RDX_MEDIA_H265 : RDX_MEDIA_H264;
    tEos.byFrameType = RDX_FRAME_DRAIN;
    tEos.dwFrameID = ++dwID;
    ASSERT_EQ(0, VXVD_InputVideoData(nPort, &tEos));

    // The result is not tested here; a shortfall shows up in the count check after the stop.
    WaitUntil(
        [&] {
            std::lock_guard<std::mutex> g(tGot.tLock);
            return tGot.asMd5.size() >= nCount;
        },
        6000);
    ASSERT_EQ(0, VXVD_StopVideoDec(nPort));
    ASSERT_EQ(0, VXVD_Close(nPort));
    ASSERT_EQ(0, VXVD_Delete(nPort));
    // Comes after the port is deleted, so that its decoder is destroyed while the library is still
    // bound.
    Dll_CleanUp();
    // The handle stays open: the decoder library's own globals then stay reachable
    // for the leak check at exit.
    (void)h;
    ASSERT_EQ(0, system(("rm -rf '" + std::string(achDir) + "'").c_str()));

    std::lock_guard<std::mutex> g(tGot.tLock);
    EXPECT_EQ(1, tGot.nFlushes);
    // Must be an ASSERT, since the loop below indexes both lists up to nCount.
    ASSERT_EQ(nCount, tGot.asMd5.size());
    for (size_t i = 0; i < nCount; ++i) {
        EXPECT_EQ(asRef[i], tGot.asMd5[i]) << "picture " << i;
    }
}

// Both streams use B-frames, so output order differs from feeding order. The x265 log level keeps
// the encoder quiet, as any output fails the check on the ffmpeg command.
INSTANTIATE_TEST_SUITE_P(Streams, VDDecodeFfmpeg,
                         testing::Values("-c:v libx264 -bf 3 -g 25",
                                         "-c:v libx265 -x265-params log-level=error:bframes=3"));

namespace {
struct TTimes {
    std::mutex tLock;
    std::vector<int64_t> allUs;
};

void OnTimedPicture(int nPort, __tVXFrameInfo *, void *pContext)
{
    if (nPort < 0) {
        // The flush is no picture; its time would add a false interval.
        return;
    }
    TTimes *p = static_cast<TTimes *>(pContext);
    // Taken before the lock, so waiting for the lock does not distort the interval.
    const int64_t llNow = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count();
    std::lock_guard<std::mutex> g(p->tLock);
    p->allUs.push_back(llNow);
}
}  // namespace

// A 25-fps stream in timestamp mode is handed over every 40 ms; at speed
// code 6 (four times) every 10 ms. Judged by the median interval.
TEST_F(VDModule, TimestampModePacesPicturesRealTime)
{
    char achDir[] = "/tmp/rdxvdrt.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(achDir));
    const std::string sClip = std::string(achDir) + "/clip.h264";
    ASSERT_EQ("", RunTool("ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=25 -t 2 -pix_fmt yuv420p "
                          "-c:v libx264 -bf 0 -g 25 -f h264 '" + sClip + "' 2>&1"));
    std::ifstream tIn(sClip, std::ios::binary);
    const std::vector<uint8_t> abyClip((std::istreambuf_iterator<char>(tIn)), std::istreambuf_iterator<char>());
    const std::vector<std::string> asPkt = ToolLines(RunTool(
        "ffprobe -v error -show_packets -show_entries packet=pos,size,flags -of compact=p=0 '" + sClip + "'"));
    ASSERT_EQ(50u, asPkt.size());
    void *h = dlopen(BinaryPath("player/libvxcodec.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, h) << dlerror();
    Dll_StartUp(h);

    // Pairs of speed code and expected interval in milliseconds; -1 leaves the speed unset.
    for (const auto &tc : {std::make_pair(-1, 40.0), std::make_pair(6, 10.0)}) {
        // The callback holds a pointer to this loop local, so the port has to be stopped and
        // deleted before the pass ends.
        TTimes tTimes;
        const int nPort = PortIn(VD_STATUS_OPENED, 0, 8 * 1024 * 1024, 2);
        ASSERT_EQ(0, VXVD_SetDecCallBack(nPort, OnTimedPicture, &tTimes));
        ASSERT_EQ(0, VXVD_StartVideoDec(nPort));
        if (tc.first >= 0) {
            ASSERT_EQ(0, VXVD_SetPlaySpeed(nPort, tc.first));
        }
        uint32_t dwID = 0;
        for (const std::string &s : asPkt) {
            const size_t nPos = static_cast<size_t>(atoll(Field(s, "pos").c_str()));
            const bool bKey = Field(s, "flags").find('K') != std::string::npos;
            ++dwID;
            // Timestamps run from 0 to 1960 in steps of 40, the frame interval at 25 fps.
            ASSERT_EQ(0, FeedPicture(nPort, abyClip.data() + nPos, static_cast<size_t>(atoll(Field(s, "size").c_str())),
                                     dwID, bKey, (dwID - 1) * 40));
        }
        WaitUntil(
            [&] {
                std::lock_guard<std::mutex> g(tTimes.tLock);
                // No drain record is sent here, so 40 of the 50 pictures are enough.
                return tTimes.allUs.size() >= 40;
            },
            1000);
        ASSERT_EQ(0, VXVD_StopVideoDec(nPort));
        ASSERT_EQ(0, VXVD_Close(nPort));
        ASSERT_EQ(0, VXVD_Delete(nPort));  // its decoder goes while the library is bound
        std::lock_guard<std::mutex> g(tTimes.tLock);
        ASSERT_GE(tTimes.allUs.size(), 40u);
        std::vector<int64_t> allGap;
        for (size_t i = 1; i < tTimes.allUs.size(); ++i) {
            allGap.push_back(tTimes.allUs[i] - tTimes.allUs[i - 1]);
        }
        // Puts only the middle gap in its place: with 40 times there are 39 gaps and index 19 is
        // the median. A few late wake-ups barely move it.
        std::nth_element(allGap.begin(), allGap.begin() + allGap.size() / 2, allGap.end());
        const double fMedianMs = allGap[allGap.size() / 2] / 1000.0;
        // Accepts 32 to 48 ms at normal speed and 6 to 14 ms at four times; the ranges do not
        // overlap, so an ignored speed code fails.
        const double fMargin = tc.second == 40.0 ? 8.0 : 4.0;
        EXPECT_NEAR(tc.second, fMedianMs, fMargin) << "speed code " << tc.first;
    }
    Dll_CleanUp();
    (void)h;  // stays open, as above
    ASSERT_EQ(0, system(("rm -rf '" + std::string(achDir) + "'").c_str()));
}

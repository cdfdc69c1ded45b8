// The codec library's decoder, reached the way the engine reaches it: by
// dlopen and dlsym. Clips are made with ffmpeg at test time; every picture
// must match ffmpeg's own per-frame MD5 and carry the counter of its input.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/md5.h>
}

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testpaths.h"
#include "toolrun.h"
#include "vxcodec.h"

namespace {
// Runs video through the decoder library as a caller would. The fixture makes one clip per table
// row and resolves the entry points once for the suite, and the tests share both through static
// members while opening handles of their own. Clips are split into packets by libavformat, and
// each packet goes in with its one-based position as the counter, so a returned counter leads back
// to the packet and its time. Besides picture content and order, the tests cover an output buffer
// too small for the picture, refused arguments and junk input.
struct TDecLib {
    void *h = nullptr;
    PFVideoUnitDecoderOpen pfOpen = nullptr;
    PFVideoUnitDecoderProcess pfProcess = nullptr;
    PFVideoUnitDecoderClose pfClose = nullptr;
    PFVideoUnitDecoderAnalyzeErrorCode pfAnalyze = nullptr;
};

// The size must agree with the -s in szArgs, because the open parameters, the buffer size and the
// expected picture size are all taken from nWidth and nHeight.
struct TClip {
    const char *szName;
    const char *szArgs; // encoder and container
    uint32_t dwType;
    int nWidth;
    int nHeight;
};

// Rows with "-bf" in their arguments are also held to return reordered counters. H.263 has a size
// of its own because that encoder accepts only a few fixed picture formats, 352x288 among them.
// The x265 log level is lowered because anything the ffmpeg command prints fails the setup.
const TClip kClips[] = {
    {"h264.ts", "-s 320x240 -c:v libx264 -bf 3 -g 12 -f mpegts", VX_DEC_H264, 320, 240},
    {"h265.ts", "-s 320x240 -c:v libx265 -x265-params log-level=error -f mpegts", VX_DEC_H265, 320, 240},
    {"mpeg4.ts", "-s 320x240 -c:v mpeg4 -bf 2 -f mpegts", VX_DEC_MPEG4, 320, 240},
    {"mpeg2.ts", "-s 320x240 -c:v mpeg2video -bf 2 -f mpegts", VX_DEC_MPEG2, 320, 240},
    {"clip.h263", "-s 352x288 -c:v h263 -f h263", VX_DEC_H263, 352, 288},
    {"clip.mjpeg", "-s 320x240 -c:v mjpeg -f mjpeg", VX_DEC_MJPEG, 320, 240},
};

// The bytes are a copy, so they outlive the AVPacket they were read into. nPts can be
// AV_NOPTS_VALUE when the container gives no time.
struct TPacket {
    std::vector<uint8_t> aby;
    int64_t nPts;
};

// Returns the video packets in file order, which is decode order and with B-frames differs from
// display order. An empty vector also stands for a file that did not open, so callers assert that
// it is not empty.
std::vector<TPacket> Packets(const std::string &sPath)
{
    std::vector<TPacket> t;
    AVFormatContext *pFmt = nullptr;
    if (avformat_open_input(&pFmt, sPath.c_str(), nullptr, nullptr) < 0) {
        return t;
    }
    avformat_find_stream_info(pFmt, nullptr);
    AVPacket *pPkt = av_packet_alloc();
    while (av_read_frame(pFmt, pPkt) >= 0) {
        if (pFmt->streams[pPkt->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            t.push_back({std::vector<uint8_t>(pPkt->data, pPkt->data + pPkt->size), pPkt->pts});
        }
        // av_read_frame fills the packet with a new reference each round; the old one has to be
        // dropped or its buffer would leak.
        av_packet_unref(pPkt);
    }
    av_packet_free(&pPkt);
    avformat_close_input(&pFmt);
    return t;
}

// Lowercase hex, the form framemd5 prints, so the strings compare directly. Each snprintf writes
// two digits and a terminator that the next round overwrites; the 33rd byte holds the last one.
std::string Md5Of(const uint8_t *p, size_t n)
{
    uint8_t aby[16];
    av_md5_sum(aby, p, n);
    char ach[33];
    for (int i = 0; i < 16; i++) {
        snprintf(ach + 2 * i, 3, "%02x", aby[i]);
    }
    return ach;
}

class VxDecoder : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        char achDir[] = "/tmp/vxdec.XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(achDir));
        s_sDir = achDir;
        for (const TClip &t : kClips) {
            // 25 pictures a second for 2 seconds give 50 source pictures. Error messages are
            // folded into the output, so an empty result means ffmpeg had nothing to complain
            // about.
            std::string sCmd = "ffmpeg -v error -y -f lavfi -i testsrc2=rate=25 -t 2 -pix_fmt yuv420p " +
                               std::string(t.szArgs) + " '" + s_sDir + "/" + t.szName + "' 2>&1";
            ASSERT_EQ("", RunTool(sCmd)) << sCmd;
        }
        // RTLD_NOW makes a missing dependency symbol fail here and not in the middle of a test;
        // RTLD_LOCAL keeps the library's symbols from serving later loads.
        s_tLib.h = dlopen(BinaryPath("player/libvxcodec.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, s_tLib.h) << dlerror();
        s_tLib.pfOpen = reinterpret_cast<PFVideoUnitDecoderOpen>(dlsym(s_tLib.h, "VideoUnitDecoderOpen"));
        s_tLib.pfProcess = reinterpret_cast<PFVideoUnitDecoderProcess>(dlsym(s_tLib.h, "VideoUnitDecoderProcess"));
        s_tLib.pfClose = reinterpret_cast<PFVideoUnitDecoderClose>(dlsym(s_tLib.h, "VideoUnitDecoderClose"));
        s_tLib.pfAnalyze =
            reinterpret_cast<PFVideoUnitDecoderAnalyzeErrorCode>(dlsym(s_tLib.h, "VideoUnitDecoderAnalyzeErrorCode"));
        ASSERT_TRUE(s_tLib.pfOpen && s_tLib.pfProcess && s_tLib.pfClose && s_tLib.pfAnalyze);
    }
    static void TearDownTestSuite()
    {
        // The handle is still null when the setup stopped before the library was loaded.
        if (s_tLib.h != nullptr) {
            dlclose(s_tLib.h);
        }
        ASSERT_EQ(0, system(("rm -rf '" + s_sDir + "'").c_str()));
    }
    // The strides equal the plane widths, so rows follow each other without gaps and the output is
    // one packed I420 picture that can be hashed whole. A null ptExt asks for a single decoder
    // thread.
    static TVxDecOpenParam OpenParam(uint32_t dwType, int nWidth, int nHeight, TVxDecThreadExt *ptExt)
    {
        TVxDecOpenParam t;
        memset(&t, 0, sizeof(t));
        t.u32DecType = dwType;
        t.l32DecMaxWidth = nWidth;
        t.l32DecMaxHeight = nHeight;
        t.ptThreadExt = ptExt;
        t.l32OutYUVType = 420;
        t.l32OutIsInterlace = 1;
        t.l32OutWidth = nWidth;
        t.l32OutHeight = nHeight;
        t.l32OutYStride = nWidth;
        t.l32OutUVStride = nWidth / 2;
        t.l32ImageQuality = 1;
        return t;
    }
    static std::string s_sDir;
    static TDecLib s_tLib;
};
std::string VxDecoder::s_sDir;
TDecLib VxDecoder::s_tLib;
}  // namespace

// Each clip goes through two phases on one handle: one call per packet, then drain calls until the
// decoder reports that nothing is left. Both phases hand their pictures to Take, and the collected
// lists are compared at the end.
TEST_F(VxDecoder, PicturesMatchFfmpegAndCarryTheirInputsCounter)
{
    for (const TClip &tClip : kClips) {
        SCOPED_TRACE(tClip.szName);
        const std::string sPath = s_sDir + "/" + tClip.szName;
        std::vector<std::string> asRef;
        std::istringstream tRef(RunTool("ffmpeg -v error -i '" + sPath + "' -f framemd5 -pix_fmt yuv420p - 2>&1"));
        for (std::string sLine; std::getline(tRef, sLine);) {
            // Lines beginning with # are framemd5's header. In the others the hash is the last
            // field, so it starts after the last space.
            if (!sLine.empty() && sLine[0] != '#') {
                asRef.push_back(sLine.substr(sLine.rfind(' ') + 1));
            }
        }
        // A second count, made by ffprobe, catches a reference list that was cut short or that
        // holds error text, which 2>&1 would mix into it.
        const int nCount = atoi(RunTool("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                        "stream=nb_read_frames -of csv=p=0 '" + sPath + "'").c_str());
        ASSERT_EQ(static_cast<int>(asRef.size()), nCount);

        // Multi-threading on with two threads. With frame threads libavcodec holds back more
        // pictures, which the drain then has to hand out.
        TVxDecThreadExt tExt = {105, 1, 2};
        TVxDecOpenParam tOpen = OpenParam(tClip.dwType, tClip.nWidth, tClip.nHeight, &tExt);
        void *h = nullptr;
        ASSERT_EQ(0, s_tLib.pfOpen(&h, &tOpen, nullptr));
        ASSERT_NE(nullptr, h);
        const size_t nPic = static_cast<size_t>(tClip.nWidth) * tClip.nHeight * 3 / 2;
        std::vector<uint8_t> abyOut(nPic);
        std::vector<TPacket> atPkt = Packets(sPath);
        ASSERT_FALSE(atPkt.empty());
        std::vector<std::string> asGot;
        std::vector<int64_t> anPts;
        std::vector<uint32_t> adwCounter;
        // The hash is taken at once because the next call writes into the same buffer. A failed
        // ASSERT leaves only this lambda, yet that is enough to keep a bad counter from indexing
        // atPkt: counter 1 names atPkt[0].
        auto Take = [&](const tDecOutput &tOut) {
            adwCounter.push_back(tOut.vOutResParam);
            EXPECT_EQ(tClip.nWidth, tOut.l32Width);
            EXPECT_EQ(tClip.nHeight, tOut.l32Height);
            asGot.push_back(Md5Of(abyOut.data(), nPic));
            ASSERT_GE(tOut.vOutResParam, 1u);
            ASSERT_LE(tOut.vOutResParam, atPkt.size());
            anPts.push_back(atPkt[tOut.vOutResParam - 1].nPts);
        };
        for (size_t i = 0; i < atPkt.size(); i++) {
            tDecInput tIn = {};
            tIn.pu8Stream = atPkt[i].aby.data();
            tIn.u32StreamLen = static_cast<uint32_t>(atPkt[i].aby.size());
            // Counting from 1 keeps 0 free; the decoder returns 0 for a picture that has no time,
            // and Take rejects it.
            tIn.vInResParam = static_cast<uint32_t>(i + 1);
            tDecOutput tOut = {};
            tOut.pu8OutBuf = abyOut.data();
            int r = s_tLib.pfProcess(h, &tIn, &tOut);
            ASSERT_TRUE(r == VX_DEC_PICTURE || r == VX_DEC_NO_OUT) << std::hex << r;
            if (r == VX_DEC_PICTURE) {
                Take(tOut);
            }
        }
        for (int n = 0;; n++) {
            // The bound turns a drain that never ends into a failure instead of a hang.
            ASSERT_LT(n, 64);
            tDecInput tIn = {};
            tIn.u8Drain = 1;
            tDecOutput tOut = {};
            tOut.pu8OutBuf = abyOut.data();
            int r = s_tLib.pfProcess(h, &tIn, &tOut);
            if (r == VX_DEC_NO_OUT) {
                EXPECT_EQ(1, tOut.u8NoMore);
                break;
            }
            ASSERT_EQ(VX_DEC_PICTURE, r);
            EXPECT_EQ(0, tOut.u8NoMore);
            Take(tOut);
        }
        EXPECT_EQ(asRef, asGot);
        // Shown in display order: the times of the inputs they name rise.
        for (size_t i = 1; i < anPts.size(); i++) {
            // Pairs in which either packet has no time prove nothing about order and are skipped.
            if (anPts[i] != AV_NOPTS_VALUE && anPts[i - 1] != AV_NOPTS_VALUE) {
                EXPECT_LT(anPts[i - 1], anPts[i]) << i;
            }
        }
        // For example, inputs I P B B numbered 1 2 3 4 are shown as 1 3 4 2, which is not sorted.
        if (strstr(tClip.szArgs, "-bf") != nullptr) {
            // B-frames: pictures leave in another order than their inputs came.
            EXPECT_FALSE(std::is_sorted(adwCounter.begin(), adwCounter.end()));
        }
        EXPECT_EQ(0, s_tLib.pfClose(h));
    }
}

// Decodes the 320x240 clip through a handle opened for 160x120. Two guards reveal a stray write:
// the byte pattern inside the room, checked at the end, and the page without access behind it,
// which faults at once.
TEST_F(VxDecoder, PictureAboveTheOpenMaximumIsRefusedUnwritten)
{
    const std::string sPath = s_sDir + "/h264.ts";
    std::vector<TPacket> atPkt = Packets(sPath);
    ASSERT_FALSE(atPkt.empty());
    // The caller made room for 160x120 only, right before a page it cannot write.
    const size_t nPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t nRoom = 160 * 120 * 3 / 2;
    // The room is rounded up to whole pages and one page is added. With 4096-byte pages, 28800
    // bytes take 8 pages, and the map is 9 pages or 36864 bytes.
    const size_t nMap = (nRoom + nPage - 1) / nPage * nPage + nPage;
    uint8_t *pMap = static_cast<uint8_t *>(mmap(nullptr, nMap, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(MAP_FAILED, static_cast<void *>(pMap));
    ASSERT_EQ(0, mprotect(pMap + nMap - nPage, nPage, PROT_NONE));
    // The room is pushed against the protected page so that its last byte borders on it; in the
    // same example it starts at offset 3968.
    uint8_t *pBuf = pMap + nMap - nPage - nRoom;
    memset(pBuf, 0x5A, nRoom);

    TVxDecOpenParam tOpen = OpenParam(VX_DEC_H264, 160, 120, nullptr);
    void *h = nullptr;
    ASSERT_EQ(0, s_tLib.pfOpen(&h, &tOpen, nullptr));
    int nRefused = 0;
    for (size_t i = 0; i < atPkt.size(); i++) {
        tDecInput tIn = {};
        tIn.pu8Stream = atPkt[i].aby.data();
        tIn.u32StreamLen = static_cast<uint32_t>(atPkt[i].aby.size());
        tIn.vInResParam = static_cast<uint32_t>(i + 1);
        tDecOutput tOut = {};
        tOut.pu8OutBuf = pBuf;
        int r = s_tLib.pfProcess(h, &tIn, &tOut);
        ASSERT_NE(VX_DEC_PICTURE, r);
        // Calls may also return no picture while the decoder is still holding frames for
        // reordering, so refusals are counted and not demanded of each call.
        nRefused += static_cast<uint32_t>(r) == VX_ERR_TOO_LARGE ? 1 : 0;
    }
    EXPECT_GT(nRefused, 0);
    for (size_t i = 0; i < nRoom; i++) {
        ASSERT_EQ(0x5A, pBuf[i]) << i;
    }
    char ach[64];
    EXPECT_EQ(0, s_tLib.pfAnalyze(h, static_cast<int>(VX_ERR_TOO_LARGE), sizeof(ach), ach));
    // The text starts with the code in hex, hence a search and not a comparison. Prefix, message
    // and terminator take 11 + 38 + 1 = 50 bytes, so 64 hold it uncut.
    EXPECT_NE(nullptr, strstr(ach, "larger than the opened maximum"));
    EXPECT_EQ(0, s_tLib.pfClose(h));
    munmap(pMap, nMap);
}

TEST_F(VxDecoder, RefusalsAndNullHandles)
{
    // A non-null start value shows that a refused open really clears the handle and does not just
    // leave it alone.
    void *h = reinterpret_cast<void *>(1);
    TVxDecOpenParam tOpen = OpenParam(VX_DEC_SVAC, 320, 240, nullptr);
    EXPECT_EQ(static_cast<int>(VX_ERR_UNSUPPORTED), s_tLib.pfOpen(&h, &tOpen, nullptr));
    EXPECT_EQ(nullptr, h);
    tOpen.u32DecType = 99;
    EXPECT_EQ(static_cast<int>(VX_ERR_UNSUPPORTED), s_tLib.pfOpen(&h, &tOpen, nullptr));
    EXPECT_EQ(static_cast<int>(VX_ERR_BAD_ARGUMENT), s_tLib.pfOpen(nullptr, &tOpen, nullptr));
    EXPECT_EQ(static_cast<int>(VX_ERR_BAD_ARGUMENT), s_tLib.pfOpen(&h, nullptr, nullptr));
    tDecInput tIn = {};
    tDecOutput tOut = {};
    EXPECT_EQ(static_cast<int>(VX_ERR_BAD_ARGUMENT), s_tLib.pfProcess(nullptr, &tIn, &tOut));
    EXPECT_EQ(static_cast<int>(VX_ERR_BAD_ARGUMENT), s_tLib.pfClose(nullptr));

    // Garbage is an ordinary bitstream error or no picture, never a crash.
    tOpen.u32DecType = VX_DEC_H264;
    ASSERT_EQ(0, s_tLib.pfOpen(&h, &tOpen, nullptr));
    std::vector<uint8_t> abyOut(320 * 240 * 3 / 2);
    std::vector<uint8_t> abyJunk(4096);
    for (size_t i = 0; i < abyJunk.size(); i++) {
        // Neighbouring bytes differ by 37 modulo 256, so two zero bytes in a row cannot occur and
        // the data holds no H.264 start code. The pattern is the same on each run.
        abyJunk[i] = static_cast<uint8_t>(i * 37 + 11);
    }
    tIn.pu8Stream = abyJunk.data();
    tIn.u32StreamLen = static_cast<uint32_t>(abyJunk.size());
    tOut.pu8OutBuf = abyOut.data();
    int r = s_tLib.pfProcess(h, &tIn, &tOut);
    EXPECT_TRUE(r == VX_DEC_NO_OUT || static_cast<uint32_t>(r) == VX_ERR_BITSTREAM) << std::hex << r;
    // The length is still 4096 from the call before, so the null pointer alone is what gets
    // refused.
    tIn.pu8Stream = nullptr;  // no data and no drain
    EXPECT_EQ(static_cast<int>(VX_ERR_BAD_ARGUMENT), s_tLib.pfProcess(h, &tIn, &tOut));
    EXPECT_EQ(0, s_tLib.pfClose(h));
}

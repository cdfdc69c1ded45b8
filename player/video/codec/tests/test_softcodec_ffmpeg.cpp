// The software decoder on the real codec library against ffmpeg itself:
// every picture, its frame id and its timestamp in display order, to the
// final drain.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/md5.h>
}

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "rdxdllmanage.h"
#include "testpaths.h"
#include "toolrun.h"
#include "video/codec/vxsoftcodec.h"

namespace {
// Lines starting with # are the header that ffmpeg's framemd5 writes; without them and the blank
// ones, one line stands for one picture.
std::vector<std::string> Lines(const std::string &s)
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

struct TStreamPacket {
    std::vector<uint8_t> aby;
    int64_t nPts;
};

// Packets come in file order, which is decoding order, each with one whole coded picture. A clip
// that cannot be opened yields an empty list, which the callers' count checks catch.
std::vector<TStreamPacket> ReadPackets(const std::string &sPath)
{
    std::vector<TStreamPacket> t;
    AVFormatContext *pFmt = nullptr;
    if (avformat_open_input(&pFmt, sPath.c_str(), nullptr, nullptr) < 0) {
        return t;
    }
    avformat_find_stream_info(pFmt, nullptr);
    AVPacket *pPkt = av_packet_alloc();
    while (av_read_frame(pFmt, pPkt) >= 0) {
        // The bytes are copied, since av_packet_unref releases the packet's buffer before the next
        // read.
        t.push_back({std::vector<uint8_t>(pPkt->data, pPkt->data + pPkt->size), pPkt->pts});
        av_packet_unref(pPkt);
    }
    av_packet_free(&pPkt);
    avformat_close_input(&pFmt);
    return t;
}

std::string PictureMd5(const uint8_t *p, size_t n)
{
    uint8_t aby[16];
    av_md5_sum(aby, p, n);
    char ach[33];
    for (int i = 0; i < 16; i++) {
        // Size 3 leaves room for two digits and a terminator, which the next pair overwrites; 33
        // bytes hold the 32 digits and the last terminator.
        snprintf(ach + 2 * i, 3, "%02x", aby[i]);
    }
    return ach;
}

struct TDecoded {
    std::string sMd5;
    int nFrameID;
    uint64_t qwTimeStamp;
};
}  // namespace

class SoftCodecFfmpeg : public testing::TestWithParam<const char *> {};

// ffmpeg supplies the hashes and timestamps in display order. The same clip's packets are then fed
// in decoding order, and the picture handed out at each position must match the reference there in
// pixels, stamp and frame id.
TEST_P(SoftCodecFfmpeg, PicturesIdsAndStampsEqualFfmpegs)
{
    char achDir[] = "/tmp/rdxsoft.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(achDir));
    const std::string sClip = std::string(achDir) + "/clip.ts";
    const std::string sCmd = "ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=25 -t 2 -pix_fmt yuv420p " +
                             std::string(GetParam()) + " -f mpegts '" + sClip + "' 2>&1";
    // With 2>&1 an encoder message lands in the output, so a clip made with errors stops the test
    // here.
    ASSERT_EQ("", RunTool(sCmd)) << sCmd;
    const bool bHevc = std::string(GetParam()).find("265") != std::string::npos;

    std::vector<std::string> asRefMd5;
    for (const std::string &s : Lines(RunTool("ffmpeg -v error -i '" + sClip + "' -f framemd5 -pix_fmt yuv420p -"))) {
        asRefMd5.push_back(s.substr(s.rfind(' ') + 1));
    }
    std::vector<int64_t> anRefPts;
    for (const std::string &s :
         Lines(RunTool("ffprobe -v error -show_frames -show_entries frame=pts -of csv=p=0 '" + sClip + "'"))) {
        anRefPts.push_back(atoll(s.c_str()));
    }
    const size_t nCount = static_cast<size_t>(atoi(RunTool("ffprobe -v error -count_frames -show_entries "
                                                            "stream=nb_read_frames -of csv=p=0 '" +
                                                            sClip + "'")
                                                       .c_str()));
    ASSERT_EQ(50u, nCount);
    ASSERT_EQ(nCount, asRefMd5.size());
    ASSERT_EQ(nCount, anRefPts.size());

    void *h = dlopen(BinaryPath("player/libvxcodec.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, h) << dlerror();
    Dll_StartUp(h);
    std::vector<TDecoded> atGot;
    // B-frames make the output order differ from the feed order, so the expected id is found
    // through the timestamp, which the input packet and the reference picture share.
    std::map<int64_t, int> tIdOfPts;
    {
        // The inner scope destroys the codec before Dll_CleanUp and dlclose take its library away.
        CVxSoftCodec tCodec;
        tCodec.m_nPort = 1;
        auto TakeAll = [&]() {
            __tVXFrameInfo t{};
            // Emptied after each call, because a picture left waiting would make the next
            // VideoDecodeProcess return 1102. Hashing at once matters as well: a later picture may
            // be written to the same buffer.
            while (tCodec.GetOutputFrame(VX_OUT_TAKE, &t) == 0) {
                EXPECT_EQ(320, t.wWidth);
                EXPECT_EQ(240, t.wHeight);
                atGot.push_back({PictureMd5(t.pData, t.dwDataLen), t.nFrameID, t.qwTimeStamp});
            }
        };
        const std::vector<TStreamPacket> atPkt = ReadPackets(sClip);
        ASSERT_EQ(nCount, atPkt.size());
        for (size_t i = 0; i < atPkt.size(); ++i) {
            tagRawData t{};
            t.pData = const_cast<uint8_t *>(atPkt[i].aby.data());
            t.dwDataSize = static_cast<uint32_t>(atPkt[i].aby.size());
            t.byMediaType = bHevc ? RDX_MEDIA_H265 : RDX_MEDIA_H264;
            t.dwFrameID = static_cast<uint32_t>(i + 1);
            // MPEG-TS stamps run at 90 kHz, so dividing by 90 gives milliseconds: 3600 ticks
            // become 40. The reference is divided the same way below, so the rounding agrees.
            t.dwTimeStamp = static_cast<uint32_t>(atPkt[i].nPts / 90);
            t.byFrameRate = 25;
            t.wWidth = 320;
            t.wHeight = 240;
            tIdOfPts[atPkt[i].nPts] = static_cast<int>(i + 1);
            ASSERT_EQ(0, tCodec.VideoDecodeProcess(&t, 0)) << i;
            TakeAll();
        }
        int nDrain = 0;
        // Reordering leaves pictures inside the decoder after the last packet, so drains go on
        // until 1103 reports it empty. The bound of 64 turns a decoder that never runs dry into a
        // failure instead of an endless loop.
        for (int n = 0; n < 64 && nDrain != 1103; ++n) {
            tagRawData t{};
            t.byFrameType = RDX_FRAME_DRAIN;
            nDrain = tCodec.VideoDecodeProcess(&t, 0);
            TakeAll();
        }
        EXPECT_EQ(1103, nDrain);
    }
    Dll_CleanUp();
    dlclose(h);
    ASSERT_EQ(0, system(("rm -rf '" + std::string(achDir) + "'").c_str()));

    ASSERT_EQ(nCount, atGot.size());
    for (size_t i = 0; i < nCount; ++i) {
        EXPECT_EQ(asRefMd5[i], atGot[i].sMd5) << "picture " << i;
        EXPECT_EQ(static_cast<uint64_t>(anRefPts[i] / 90), atGot[i].qwTimeStamp) << "picture " << i;
        EXPECT_EQ(tIdOfPts[anRefPts[i]], atGot[i].nFrameID) << "picture " << i;
    }
}

// Pictures decoded into a buffer of the caller's, where they fit, equal
// those decoded into the decoder's own; one that does not fit, or a target
// not 16-byte aligned, goes to the decoder's own buffer.
TEST(SoftCodecTarget, PicturesWrittenToTheCallersBufferEqualFfmpegs)
{
    char achDir[] = "/tmp/rdxsofttarget.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(achDir));
    const std::string sClip = std::string(achDir) + "/clip.ts";
    const std::string sCmd = "ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=25 -t 1 -pix_fmt yuv420p "
                             "-c:v libx264 -bf 3 -g 12 -f mpegts '" + sClip + "' 2>&1";
    ASSERT_EQ("", RunTool(sCmd)) << sCmd;
    std::vector<std::string> asRefMd5;
    for (const std::string &s : Lines(RunTool("ffmpeg -v error -i '" + sClip + "' -f framemd5 -pix_fmt yuv420p -"))) {
        asRefMd5.push_back(s.substr(s.rfind(' ') + 1));
    }
    ASSERT_EQ(25u, asRefMd5.size());
    const std::vector<TStreamPacket> atPkt = ReadPackets(sClip);
    ASSERT_EQ(25u, atPkt.size());

    void *h = dlopen(BinaryPath("player/libvxcodec.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, h) << dlerror();
    Dll_StartUp(h);
    const uint32_t dwPicture = 320 * 240 * 3 / 2;
    // Each input gets its own target, so every picture stays where it was written until compared.
    struct TTarget {
        // nRoom is the size told to the decoder, nShift the distance from a 16-byte boundary, and
        // bFits whether the picture is expected in the target.
        size_t nRoom;
        size_t nShift;
        bool bFits;
    };
    // For a picture of 115200 bytes: an exact fit, one byte too few, enough room but 8 bytes off
    // the boundary, and a shift of 16, which is aligned again.
    const TTarget atKind[] = {
        {dwPicture, 0, true}, {dwPicture - 1, 0, false}, {dwPicture, 8, false}, {dwPicture + 64, 16, true}};
    std::vector<std::vector<uint8_t>> aaby(atPkt.size() + 64, std::vector<uint8_t>(dwPicture + 64 + 16));
    std::vector<std::string> asGot;
    int nInTarget = 0;
    {
        CVxSoftCodec tCodec;
        tCodec.m_nPort = 1;
        for (size_t i = 0; i < aaby.size() && asGot.size() < asRefMd5.size(); ++i) {
            const TTarget &k = atKind[i % 4];
            // Rounds up to a 16-byte boundary before the shift: an address 5 past a boundary moves
            // on by 11, and the outer % 16 keeps one already on a boundary from moving by 16.
            uint8_t *p = aaby[i].data() + ((16 - reinterpret_cast<uintptr_t>(aaby[i].data()) % 16) % 16) + k.nShift;
            tCodec.SetOutTarget(p, static_cast<uint32_t>(k.nRoom));
            tagRawData t{};
            if (i < atPkt.size()) {
                t.pData = const_cast<uint8_t *>(atPkt[i].aby.data());
                t.dwDataSize = static_cast<uint32_t>(atPkt[i].aby.size());
            } else {
                t.byFrameType = RDX_FRAME_DRAIN;
            }
            t.byMediaType = RDX_MEDIA_H264;
            t.dwFrameID = static_cast<uint32_t>(i + 1);
            t.byFrameRate = 25;
            t.wWidth = 320;
            t.wHeight = 240;
            const int nRet = tCodec.VideoDecodeProcess(&t, 0);
            // 1103 is accepted from a drain, which may find the decoder empty, but not from a
            // packet.
            EXPECT_TRUE(nRet == 0 || (i >= atPkt.size() && nRet == 1103)) << i << " " << nRet;
            // A picture that came out of this call lies in this call's target, or in the decoder's own buffer.
            __tVXFrameInfo tOut{};
            while (tCodec.GetOutputFrame(VX_OUT_TAKE, &tOut) == 0) {
                asGot.push_back(PictureMd5(tOut.pData, tOut.dwDataLen));
                EXPECT_EQ(k.bFits ? p : tCodec.OutputBuffer(), tOut.pData) << "input " << i;
                nInTarget += tOut.pData == p ? 1 : 0;
            }
        }
    }
    Dll_CleanUp();
    dlclose(h);
    ASSERT_EQ(0, system(("rm -rf '" + std::string(achDir) + "'").c_str()));
    EXPECT_EQ(asRefMd5, asGot);
    // The checks above would also hold if pictures had come out on calls with unusable targets
    // alone; this asks for at least one in the caller's buffer.
    EXPECT_GT(nInTarget, 0);
}

// Both streams allow three B-frames, so pictures can leave in another order than they enter. The
// x265 log level keeps its messages out of output that must be empty, and the "265" in the text
// selects the media type.
INSTANTIATE_TEST_SUITE_P(Streams, SoftCodecFfmpeg,
                         testing::Values("-c:v libx264 -bf 3 -g 12",
                                         "-c:v libx265 -x265-params log-level=error:bframes=3"));

// Real encodes through the software encoder and the codec library: ffmpeg's
// test picture in each raw layout in, the concatenated output read back by
// ffprobe and ffmpeg: key frame spacing, profile, quality and bit rate.
#include <sstream>
#include <thread>

#include "vencfixture.h"
#include "video/encode/vxsoftenc.h"

namespace {
// Encodes raw test clips of 100 frames at 640x360 and lets the ffmpeg tools judge the result.
// Encode reads a clip, pushes it through the encoder frame by frame and gathers the output through
// EnCollect. CheckOne writes those bytes to a file, has ffprobe list the stream and its frames,
// then decodes it and compares each picture with the yuv420p master. The H.264 layouts run on one
// thread each and share only data that is finished before the threads start.
const int kEnW = 640;
const int kEnH = 360;
const int kEnFrames = 100;

struct TEnOut {
    std::vector<uint8_t> vBytes;
    std::vector<TVEncOutFrame> vFrames;
};

// The payload is copied in callback order, so vBytes is the elementary stream itself. The stored
// record loses its pointer, so nothing can follow it to the encoder's buffer after the callback
// has returned.
void EnCollect(TVEncOutFrame *pt, void *pContext)
{
    TEnOut *p = static_cast<TEnOut *>(pContext);
    p->vBytes.insert(p->vBytes.end(), pt->pbyData, pt->pbyData + pt->u32Size);
    p->vFrames.push_back(*pt);
    p->vFrames.back().pbyData = nullptr;
}

class SoftEncFfmpeg : public VencLibs {
protected:
    // Zeroing first leaves the settings not named here at 0. The bit rate is given in kilobits,
    // the frame rate matches the 40 ms step of the stamps in Encode.
    static TVEncParam Param(int nType, int nProfile, int nKey)
    {
        TVEncParam t = {};
        t.l32Fps = 25;
        t.l32BitRate = 1000;
        t.l32Width = kEnW;
        t.l32Height = kEnH;
        t.l32Key = nKey;
        t.l32Profile = nProfile;
        t.l32Type = nType;
        return t;
    }
    // Every frame of the file written and encoded in turn.
    static TEnOut Encode(const std::string &sFile, uint32_t nPixType, size_t uFrameBytes, TVEncParam tParam,
                         TVEncOwner *ptOwner = nullptr, int nFrames = kEnFrames)
    {
        TEnOut tOut;
        std::vector<uint8_t> v = VeRead(sFile);
        EXPECT_EQ(uFrameBytes * size_t(nFrames), v.size()) << sFile;
        // A gtest ASSERT cannot be used in a function that returns a value, so a short file is
        // noted by the EXPECT and ends here. The empty result then fails the caller's frame count
        // instead of reading past the end of v.
        if (v.size() < uFrameBytes * size_t(nFrames)) {
            return tOut;
        }
        // Declared ahead of the encoder so that it is destroyed after it; the encoder holds a
        // pointer to it.
        TVEncOwner tOwner = {};
        CVxSoftEnc tEnc;
        tEnc.m_ptOwner = ptOwner != nullptr ? ptOwner : &tOwner;
        tEnc.SetCallBack(&EnCollect, &tOut);
        for (int i = 0; i < nFrames; i++) {
            TVEncFrame f = {};
            f.pbyData = v.data() + size_t(i) * uFrameBytes;
            f.u32Len = uint32_t(uFrameBytes);
            f.l32Width = kEnW;
            f.l32Height = kEnH;
            // Both stamps advance by one frame at 25 frames a second: 40 in milliseconds, 3600 on
            // a 90 kHz clock. Frame 99 therefore carries 3960 and 356400, which CheckOne looks
            // for.
            f.u64NetStamp = uint64_t(i) * 40;
            f.u64RawStamp = uint64_t(i) * 3600;
            f.u32FrameId = uint32_t(i);
            f.u32PixelType = nPixType;
            EXPECT_EQ(0, tEnc.VideoFrameWrite(&f, &tParam));
            // Running after each write keeps one frame at most waiting, so the ring cannot fill up
            // however long the clip is.
            EXPECT_EQ(0, tEnc.Run());
        }
        return tOut;
    }
    // Empty lines are dropped, so the size of the result counts the records a tool printed.
    static std::vector<std::string> Lines(const std::string &s)
    {
        std::vector<std::string> v;
        std::istringstream in(s);
        for (std::string sLine; std::getline(in, sLine);) {
            if (!sLine.empty()) {
                v.push_back(sLine);
            }
        }
        return v;
    }
    struct TCase {
        const char *szFmt;
        uint32_t nPix;
        // Size of one raw frame in this layout, by which Encode steps through the file.
        size_t uBytes;
        int nType, nProfile, nKey;
        const char *szCodec, *szProfile;
    };

    // One layout: encoded, probed, decoded and compared with the source.
    static void CheckOne(const TCase &c, const std::string &sSource, const std::vector<uint8_t> &vMaster)
    {
        const size_t uPix = size_t(kEnW) * kEnH;
        // gtest keeps traces per thread, so each parallel check names its own layout in its
        // failures.
        SCOPED_TRACE(std::string(c.szFmt) + " " + std::to_string(c.nType) + "/" + std::to_string(c.nProfile));
        const TEnOut t = Encode(sSource, c.nPix, c.uBytes,
                            Param(c.nType, c.nProfile, c.nKey));
        // The indexing of vFrames further down relies on this count.
        ASSERT_EQ(size_t(kEnFrames), t.vFrames.size());
        // The layout is part of the name, so threads that use the same codec write different
        // files, such as out.nv12.h264 and out.bgra.h264.
        const std::string sOut = s_sDir + "/out." + c.szFmt + "." + c.szCodec;
        VeWrite(sOut, t.vBytes);
        const std::string sFormat = std::string(" -f ") + c.szCodec + " ";
        const std::vector<std::string> vStream = Lines(
            RunTool("ffprobe -v error" + sFormat + "-show_entries stream=codec_name,profile,width,height -of csv=p=0 " + sOut));
        ASSERT_EQ(1u, vStream.size());
        EXPECT_NE(std::string::npos, vStream[0].find(std::string(c.szCodec) + ",")) << vStream[0];
        EXPECT_NE(std::string::npos, vStream[0].find(c.szProfile)) << vStream[0];
        EXPECT_NE(std::string::npos, vStream[0].find(",640,360")) << vStream[0];
        const std::vector<std::string> vKeys =
            Lines(RunTool("ffprobe -v error" + sFormat + "-show_entries frame=key_frame -of default=nw=1:nk=1 " + sOut));
        ASSERT_EQ(size_t(kEnFrames), vKeys.size());
        for (int i = 0; i < kEnFrames; i++) {
            // With a key interval of 30, frames 0, 30, 60 and 90 must be key frames and the rest P
            // frames, both in ffprobe's view and in the encoder's own records.
            const bool bKey = i % c.nKey == 0;
            EXPECT_EQ(bKey ? "1" : "0", vKeys[size_t(i)]) << "frame " << i;
            EXPECT_EQ(bKey ? VX_ENC_KIND_KEY : VX_ENC_KIND_P, t.vFrames[size_t(i)].l32FrameKind) << "frame " << i;
        }
        EXPECT_EQ(c.nType == 106 ? VX_ENC_CODEC_H264 : VX_ENC_CODEC_H265, t.vFrames[0].l32Codec);
        EXPECT_EQ(uint64_t(99 * 40), t.vFrames.back().u64NetStamp);
        EXPECT_EQ(uint64_t(99 * 3600), t.vFrames.back().u64RawStamp);
        // Quality against the source, and the bit rate over the 4 seconds.
        RunTool("ffmpeg -v error -y" + sFormat + "-i " + sOut + " -f rawvideo -pix_fmt yuv420p " + sOut + ".yuv");
        const std::vector<uint8_t> vDec = VeRead(sOut + ".yuv");
        ASSERT_EQ(vMaster.size(), vDec.size());
        const size_t uFrame = uPix * 3 / 2;
        // The worst frame counts, not the average, so one broken picture cannot hide among 99 good
        // ones.
        double dfWorst = 99;
        for (int i = 0; i < kEnFrames; i++) {
            dfWorst = std::min(dfWorst, VePsnr(vDec.data() + size_t(i) * uFrame, vMaster.data() + size_t(i) * uFrame, uFrame));
        }
        EXPECT_GE(dfWorst, 30.0);
        // 100 frames at 25 a second last 4 seconds, so 500000 bytes are exactly 1000 kbit/s. The
        // stream may lie between 850 and 1150.
        const double dfKbps = double(t.vBytes.size()) * 8 / (kEnFrames / 25.0) / 1000;
        EXPECT_NEAR(1000.0, dfKbps, 150.0);
    }
};

TEST_F(SoftEncFfmpeg, EachLayoutEncodesToAStreamFfmpegReads)
{
    const size_t uPix = size_t(kEnW) * kEnH;
    const TCase at[] = {
        {"yuv420p", VX_PIX_I420, uPix * 3 / 2, 106, 66, 25, "h264", "Baseline"},
        {"nv12", VX_PIX_NV12, uPix * 3 / 2, 106, 77, 30, "h264", "Main"},
        {"yuyv422", VX_PIX_YUY2, uPix * 2, 106, 100, 20, "h264", "High"},
        {"bgra", VX_PIX_RGB32, uPix * 4, 106, 100, 25, "h264", "High"},
        {"bgr24", VX_PIX_RGB24, uPix * 3, 106, 77, 50, "h264", "Main"},
    };
    const std::vector<uint8_t> vMaster = VeRead(Source(kEnW, kEnH, kEnFrames, "yuv420p"));
    // Filled completely before a thread starts: the threads hold references into it, and a growing
    // vector would move its strings.
    std::vector<std::string> vSources;
    for (const TCase &c : at) {
        vSources.push_back(Source(kEnW, kEnH, kEnFrames, c.szFmt));
    }
    // The encodes are independent: one thread each keeps the run short.
    std::vector<std::thread> vThreads;
    for (size_t n = 0; n < sizeof(at) / sizeof(at[0]); n++) {
        // The index is captured by value because the loop changes it while threads run. The rest
        // is captured by reference, which holds because every thread is joined before those locals
        // go away.
        vThreads.emplace_back([&, n] { CheckOne(at[n], vSources[n], vMaster); });
    }
    for (std::thread &t : vThreads) {
        t.join();
    }
}

TEST_F(SoftEncFfmpeg, MjpegFramesAreJpegPictures)
{
    const int nFrames = 5;
    const std::string sSrc = Source(kEnW, kEnH, nFrames, "yuv420p");
    // Type 26 selects JPEG; five pictures are enough here, since neither key spacing nor bit rate
    // is measured.
    const TEnOut t = Encode(sSrc, VX_PIX_I420, size_t(kEnW) * kEnH * 3 / 2, Param(26, 0, 25), nullptr, nFrames);
    ASSERT_EQ(size_t(nFrames), t.vFrames.size());
    EXPECT_EQ(VX_ENC_CODEC_MJPEG, t.vFrames[0].l32Codec);
    const std::string sOut = s_sDir + "/out.mjpeg";
    VeWrite(sOut, t.vBytes);
    EXPECT_EQ("mjpeg\n", RunTool("ffprobe -v error -f mjpeg -show_entries stream=codec_name -of csv=p=0 " + sOut));
    // ffprobe prints one line per picture, so comparing the whole list checks the number of
    // pictures as well as their size.
    EXPECT_EQ(std::vector<std::string>(size_t(nFrames), "640,360"),
              Lines(RunTool("ffprobe -v error -f mjpeg -show_entries frame=width,height -of csv=p=0 " + sOut)));
}
}  // namespace

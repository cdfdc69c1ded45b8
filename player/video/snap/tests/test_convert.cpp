// The conversion exports over the real codec library: ffmpeg's picture in
// each raw layout, files read back by ffprobe and ffmpeg and compared.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "rdxdllmanage.h"
#include "rdxplay.h"
#include "testpaths.h"
#include "toolrun.h"
#include "video/snap/snapfile.h"

namespace {
// Checks the BMP and JPEG writers against ffmpeg on one small test picture. The suite setup loads
// the codec library, hands it to Dll_StartUp and has ffmpeg write the same picture as I420, NV12
// and BGRA. Each test reads those files, converts them through the PLAYVX exports or CSnapFile,
// then lets ffprobe name the result and ffmpeg decode it for a PSNR comparison. The exports return
// 1 for success, while CSnapFile returns 0.
const int kCvW = 160;
const int kCvH = 96;

std::vector<uint8_t> ReadAll(const std::string &s)
{
    // A missing file gives an empty vector, which CvPsnr scores as 0 and the size checks reject.
    std::ifstream f(s, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

double CvPsnr(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b)
{
    if (a.size() != b.size() || a.empty()) {
        // Zero lies below the thresholds used here, so a missing or wrongly sized picture fails
        // the comparison instead of being read out of bounds.
        return 0;
    }
    double d = 0;
    for (size_t i = 0; i < a.size(); i++) {
        d += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    }
    // Equal data would divide by zero and gets 99. The limit of 35 dB used below allows a mean
    // square error of about 20.6, or some 4.5 levels per sample.
    return d == 0 ? 99 : 10 * log10(255.0 * 255.0 * double(a.size()) / d);
}

class Convert : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_hCodec = dlopen(BinaryPath("player/libvxcodec.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, s_hCodec) << dlerror();
        Dll_StartUp(s_hCodec);
        // mkdtemp replaces the X characters in place, so the template must be a writable array and
        // not a string literal.
        char ach[] = "/tmp/rdxconv.XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(ach));
        s_sDir = ach;
        const std::string sGen = "ffmpeg -v error -y -f lavfi -i testsrc2=size=160x96:rate=1 -frames:v 1 -f rawvideo ";
        // The format's name becomes the file's extension, so the tests find their inputs as
        // p.yuv420p, p.nv12 and p.bgra.
        for (const char *sz : {"yuv420p", "nv12", "bgra"}) {
            RunTool(sGen + "-pix_fmt " + sz + " " + s_sDir + "/p." + sz);
        }
    }
    static void TearDownTestSuite()
    {
        // The codec library stays loaded: what its own libraries keep for the
        // process would read as leaks once it is unloaded.
        Dll_CleanUp();
        RunTool("rm -rf " + s_sDir);
    }
    static std::string Probe(const std::string &sFile)
    {
        return RunTool("ffprobe -v error -show_entries stream=codec_name,pix_fmt,width,height -of csv=p=0 " + sFile);
    }
    // The file decoded by ffmpeg into raw pixels of the given format.
    static std::vector<uint8_t> Decode(const std::string &sFile, const char *szFmt)
    {
        // The raw copy is written beside the source file, so it disappears with the suite's
        // folder.
        RunTool("ffmpeg -v error -y -i " + sFile + " -f rawvideo -pix_fmt " + szFmt + " " + sFile + ".raw");
        return ReadAll(sFile + ".raw");
    }
    static void *s_hCodec;
    static std::string s_sDir;
};
void *Convert::s_hCodec = nullptr;
std::string Convert::s_sDir;

TEST_F(Convert, BmpOfEachLayoutMatchesFfmpegsBgra)
{
    const std::vector<uint8_t> vI420 = ReadAll(s_sDir + "/p.yuv420p");
    const std::vector<uint8_t> vNv12 = ReadAll(s_sDir + "/p.nv12");
    const std::vector<uint8_t> vBgra = ReadAll(s_sDir + "/p.bgra");
    ASSERT_EQ(size_t(kCvW * kCvH * 3 / 2), vI420.size());
    // YV12: the same luma with V before U.
    std::vector<uint8_t> vYv12(vI420);
    const size_t uY = kCvW * kCvH, uQ = uY / 4;
    // With 15360 luma bytes and 3840 per chroma plane, V is taken from offset 19200 to 15360 here,
    // and the next line moves U the other way.
    std::copy(vI420.begin() + long(uY + uQ), vI420.end(), vYv12.begin() + long(uY));
    std::copy(vI420.begin() + long(uY), vI420.begin() + long(uY + uQ), vYv12.begin() + long(uY + uQ));
    struct TCase {
        const char *pszName;
        const std::vector<uint8_t> &v;
        int nType;
    } aCases[] = {{"i420", vI420, 112}, {"nv12", vNv12, 111}, {"yv12", vYv12, 100}};
    for (const TCase &c : aCases) {
        SCOPED_TRACE(c.pszName);
        const std::string sFile = s_sDir + "/" + c.pszName + ".bmp";
        ASSERT_EQ(1, PLAYVX_ConvertToBmpFile(c.v.data(), int(c.v.size()), kCvW, kCvH, c.nType, sFile.c_str()));
        // The pixel format bgra shows that the file has 32 bits a pixel.
        EXPECT_EQ("bmp,160,96,bgra\n", Probe(sFile));
        EXPECT_GE(CvPsnr(Decode(sFile, "bgra"), vBgra), 35.0);
    }
    // I420 and YV12 hold the same samples in a different plane order, so the files have to agree
    // byte for byte, not just closely.
    EXPECT_EQ(ReadAll(s_sDir + "/i420.bmp"), ReadAll(s_sDir + "/yv12.bmp"));
}

// 24 bits are asked of an NV12 picture: its only conversion writes 32.
TEST_F(Convert, SnapshotWriterGivesNv12ThirtyTwoBitsAtKindSix)
{
    const std::vector<uint8_t> vNv12 = ReadAll(s_sDir + "/p.nv12");
    const std::vector<uint8_t> vI420 = ReadAll(s_sDir + "/p.yuv420p");
    CSnapFile tFile;
    std::vector<uint8_t> vConv;
    const std::string sNv12 = s_sDir + "/nv12k6.bmp";
    const std::string sI420 = s_sDir + "/i420k6.bmp";
    ASSERT_EQ(0, tFile.EncodeBMP(sNv12.c_str(), vConv, TSnapPicture{vNv12.data(), kCvW, kCvH, 111}, 6));
    ASSERT_EQ(0, tFile.EncodeBMP(sI420.c_str(), vConv, TSnapPicture{vI420.data(), kCvW, kCvH, 112}, 6));
    EXPECT_EQ("bmp,160,96,bgra\n", Probe(sNv12));
    EXPECT_EQ("bmp,160,96,bgr24\n", Probe(sI420));
    // 160 * 96 * 4 + 54 = 61494 bytes: the full 32-bit size although kind 6 was asked for.
    EXPECT_EQ(size_t(kCvW * kCvH * 4 + 54), ReadAll(sNv12).size());
    EXPECT_GE(CvPsnr(Decode(sNv12, "bgra"), ReadAll(s_sDir + "/p.bgra")), 35.0);
    // A null picture is refused before the file is opened, so the earlier file of that name is not
    // touched.
    EXPECT_EQ(40, tFile.EncodeBMP(sNv12.c_str(), vConv, TSnapPicture{nullptr, kCvW, kCvH, 111}, 6));
}

TEST_F(Convert, JpegOfI420AndNv12)
{
    const std::vector<uint8_t> vI420 = ReadAll(s_sDir + "/p.yuv420p");
    const std::vector<uint8_t> vNv12 = ReadAll(s_sDir + "/p.nv12");
    // Both layouts hold the same picture, so one I420 reference serves for both results.
    for (const auto &c : {std::make_pair(112, &vI420), std::make_pair(111, &vNv12)}) {
        SCOPED_TRACE(c.first);
        const std::string sFile = s_sDir + "/" + std::to_string(c.first) + ".jpg";
        ASSERT_EQ(1, PLAYVX_ConvertToJpegFile(c.second->data(), int(c.second->size()), kCvW, kCvH, c.first,
                                              sFile.c_str()));
        // Position 0 means that the probe's line starts with the codec's name; ffprobe reports
        // JPEG files as mjpeg.
        EXPECT_EQ(0u, Probe(sFile).find("mjpeg,"));
        // The codec writes the samples as they are; read them back the same way.
        EXPECT_GE(CvPsnr(Decode(sFile, "yuvj420p"), vI420), 35.0);
    }
}

TEST_F(Convert, RefusesWhatIsNotAWholeEvenPicture)
{
    // Sized for the widest case, 16386x16, so that the other cases can use the front of the same
    // buffer.
    std::vector<uint8_t> v(size_t(16386) * 16 * 3 / 2, 128);
    const std::string sFile = s_sDir + "/refused.bmp";
    struct TCase {
        const char *pszName;
        // Each case breaks one rule. YUY2 comes with its correct 6144 bytes, so the layout is what
        // gets it refused, and the short one has 4607 bytes where 4608 are needed.
        int nSize, nW, nH, nType;
        const char *szFile;
    } aCases[] = {
        {"YUY2", 64 * 48 * 2, 64, 48, 108, sFile.c_str()},
        {"one byte short", 64 * 48 * 3 / 2 - 1, 64, 48, 112, sFile.c_str()},
        {"odd width", 63 * 48 * 3 / 2, 63, 48, 112, sFile.c_str()},
        {"too wide", int(v.size()), 16386, 16, 112, sFile.c_str()},
        {"no height", 100, 64, 0, 112, sFile.c_str()},
        {"negative size", -1, 64, 48, 112, sFile.c_str()},
        {"no file name", 64 * 48 * 3 / 2, 64, 48, 112, nullptr},
    };
    for (const TCase &c : aCases) {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(0, PLAYVX_ConvertToBmpFile(v.data(), c.nSize, c.nW, c.nH, c.nType, c.szFile));
        EXPECT_EQ(0, PLAYVX_ConvertToJpegFile(v.data(), c.nSize, c.nW, c.nH, c.nType, c.szFile));
        // A refusal must also leave no file behind, not even an empty one.
        EXPECT_NE(0, access(sFile.c_str(), F_OK));
    }
    // The picture itself is valid here; only the missing folder makes the call fail.
    EXPECT_EQ(0, PLAYVX_ConvertToBmpFile(v.data(), 64 * 48 * 3 / 2, 64, 48, 112, "/nonexistent/dir/x.bmp"));
}

} // namespace

// The codec library's encoder through dlopen and dlsym: key frames where they
// are asked for, the asked profile, the bitrate, JPEG quality, and output
// that does not fit. ffprobe reads what it wrote.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testpaths.h"
#include "toolrun.h"
#include "vxcodec.h"

// Debian's libx265 keeps one block of its own past its encoder's close; that
// leak is the library's, not this one's.
extern "C" const char *__lsan_default_suppressions()
{
    // Defining this function is enough: LeakSanitizer looks it up by name and ignores leaks whose
    // stack trace matches the pattern after "leak:".
    return "leak:libx265.so\n";
}

namespace {
const int kEncW = 320;
const int kEncH = 240;
// One I420 picture: 320 * 240 = 76800 bytes of luma and two chroma planes of 19200 each, together
// 115200.
const size_t kEncPic = kEncW * kEncH * 3 / 2;

// The output of all calls joined together, and the frame kind reported for each input, indexed by
// input number.
struct TEncOut {
    std::vector<uint8_t> aby;
    std::vector<int> anKind;
};

// The tests share one loaded library and 100 raw pictures made once for the suite, while each
// encode works on a handle of its own. The usual path is Param for the settings, Encode to write a
// file into the shared directory, then ffprobe on that file, so that results are judged by a
// reader other than the encoder.
class VxEncoder : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        char achDir[] = "/tmp/vxenc.XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(achDir));
        s_sDir = achDir;
        const std::string sRaw = s_sDir + "/in.yuv";
        ASSERT_EQ("", RunTool("ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=25 -frames:v 100 "
                                 "-pix_fmt yuv420p -f rawvideo '" + sRaw + "' 2>&1"));
        std::ifstream t(sRaw, std::ios::binary);
        s_abyRaw.assign(std::istreambuf_iterator<char>(t), std::istreambuf_iterator<char>());
        // Raw video has no header, so the size alone proves that 100 whole pictures arrived: 100 *
        // 115200 = 11520000 bytes.
        ASSERT_EQ(100 * kEncPic, s_abyRaw.size());
        s_h = dlopen(BinaryPath("player/libvxcodec.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, s_h) << dlerror();
        s_pfOpen = reinterpret_cast<PFVideoUnitEncoderOpen>(dlsym(s_h, "VideoUnitEncoderOpen"));
        s_pfSetParam = reinterpret_cast<PFVideoUnitEncoderSetParam>(dlsym(s_h, "VideoUnitEncoderSetParam"));
        s_pfProcess = reinterpret_cast<PFVideoUnitEncoderProcess>(dlsym(s_h, "VideoUnitEncoderProcess"));
        s_pfClose = reinterpret_cast<PFVideoUnitEncoderClose>(dlsym(s_h, "VideoUnitEncoderClose"));
        ASSERT_TRUE(s_pfOpen && s_pfSetParam && s_pfProcess && s_pfClose);
    }
    static void TearDownTestSuite()
    {
        if (s_h != nullptr) {
            dlclose(s_h);
        }
        ASSERT_EQ(0, system(("rm -rf '" + s_sDir + "'").c_str()));
    }
    // The block as the engine fills it for a stream of kbit/s and key interval.
    static TVxEncParam Param(uint32_t dwType, int nKbit, int nKey, int nProfile)
    {
        // Static because the returned record keeps a pointer to it, which has to stay valid after
        // this function returns.
        static TVxEncExt s_tExt = {303, {4}};
        TVxEncParam t;
        memset(&t, 0, sizeof(t));
        t.u32EncType = dwType;
        t.l32Width = kEncW;
        t.l32Height = kEncH;
        t.l32FrameRate = t.l32MaxFrameRate = t.l32FrameRate2 = 25;
        // A kilobit counts 1024 bits here: 800 gives 819200 bits per second, the figure the
        // bitrate test expects.
        t.l32BitRate = t.l32MaxBitRate = nKbit * 1024;
        t.l32MaxQP = 50;
        t.l32MinQP = 10;
        t.l32KeyInterval = nKey;
        t.l32Profile = nProfile;
        t.ptExt = &s_tExt;
        t.l32InYUVType = t.l32OutYUVType = 420;
        t.l32InIsInterlace = t.l32OutIsInterlace = 1;
        t.l32InWidth = t.l32OutWidth = kEncW;
        t.l32InHeight = t.l32OutHeight = kEncH;
        t.l32InYStride = t.l32OutYStride = kEncW;
        t.l32InUVStride = t.l32OutUVStride = kEncW / 2;
        return t;
    }
    // Encodes nFrames pictures on a new handle, starting over with the first raw picture after
    // every 100, and asks for a key frame at the indices in tForce. It checks with EXPECT because
    // ASSERT cannot be used in a function that returns a value; a handle left null by a failed
    // open therefore has to be tested before the loop and the close.
    static TEncOut Encode(TVxEncParam t, int nFrames, const std::set<int> &tForce, const std::string &sFile)
    {
        TEncOut tOut;
        void *h = nullptr;
        EXPECT_EQ(0, s_pfOpen(&h, &t, nullptr));
        std::vector<uint8_t> abyBits(VX_ENC_OUT_DEFAULT);
        for (int i = 0; i < nFrames && h != nullptr; i++) {
            TVxEncInput tIn = {s_abyRaw.data() + static_cast<size_t>(i % 100) * kEncPic, tForce.count(i) ? 1 : 0, 0};
            // A length of 0 on input asks for the default bound, which is exactly the size of
            // abyBits. The call replaces it with the bytes written, so the record is built anew
            // for each picture.
            TVxEncOutput tBits = {abyBits.data(), 0, 0};
            EXPECT_EQ(0, s_pfProcess(h, &tIn, &tBits)) << i;
            tOut.aby.insert(tOut.aby.end(), abyBits.begin(), abyBits.begin() + tBits.u32Len);
            tOut.anKind.push_back(tBits.l32FrameType);
        }
        if (h != nullptr) {
            EXPECT_EQ(0, s_pfClose(h));
        }
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before ffprobe reads it.
        std::ofstream(s_sDir + "/" + sFile, std::ios::binary)
            .write(reinterpret_cast<const char *>(tOut.aby.data()), static_cast<std::streamsize>(tOut.aby.size()));
        return tOut;
    }
    // Returns the indices of the key frames as ffprobe sees them, independent of the kinds the
    // encoder reported.
    static std::vector<int> KeyFrames(const std::string &sFile)
    {
        std::vector<int> an;
        // "frames.frame.<n>.key_frame=<0|1>"; side data of a frame has lines of its own.
        std::istringstream t(RunTool("ffprobe -v error -show_entries frame=key_frame -of flat '" + s_sDir + "/" +
                                        sFile + "'"));
        for (std::string s; std::getline(t, s);) {
            const size_t n = s.find(".key_frame=1");
            // rfind with position 0 tests only the start of the line, which picks the frame's own
            // lines.
            if (s.rfind("frames.frame.", 0) == 0 && n != std::string::npos) {
                // atoi stops at the dot behind the number: "frames.frame.23.key_frame=1" gives 23.
                an.push_back(atoi(s.c_str() + strlen("frames.frame.")));
            }
        }
        return an;
    }
    static std::string s_sDir;
    static std::vector<uint8_t> s_abyRaw;
    static void *s_h;
    static PFVideoUnitEncoderOpen s_pfOpen;
    static PFVideoUnitEncoderSetParam s_pfSetParam;
    static PFVideoUnitEncoderProcess s_pfProcess;
    static PFVideoUnitEncoderClose s_pfClose;
};
std::string VxEncoder::s_sDir;
std::vector<uint8_t> VxEncoder::s_abyRaw;
void *VxEncoder::s_h;
PFVideoUnitEncoderOpen VxEncoder::s_pfOpen;
PFVideoUnitEncoderSetParam VxEncoder::s_pfSetParam;
PFVideoUnitEncoderProcess VxEncoder::s_pfProcess;
PFVideoUnitEncoderClose VxEncoder::s_pfClose;
}  // namespace

TEST_F(VxEncoder, KeyFramesEveryIntervalAndAtAForcedKey)
{
    struct TCase {
        uint32_t dwType;
        const char *szFile;
    } const atCase[] = {{VX_ENC_H264, "keys.h264"}, {VX_ENC_H265, "keys.hevc"}};
    for (const TCase &t : atCase) {
        SCOPED_TRACE(t.szFile);
        TEncOut tOut = Encode(Param(t.dwType, 800, 10, 0), 50, {23}, t.szFile);
        // A forced key restarts the interval. With an interval of 10, the key at 23 is followed by
        // 33 and 43, not by 30 and 40.
        const std::vector<int> anWant = {0, 10, 20, 23, 33, 43};
        EXPECT_EQ(anWant, KeyFrames(t.szFile));
        std::vector<int> anKinds;
        for (size_t i = 0; i < tOut.anKind.size(); i++) {
            if (tOut.anKind[i] == VX_ENC_FRAME_KEY) {
                anKinds.push_back(static_cast<int>(i));
            } else {
                // Pictures between keys must be P frames, so a skipped frame fails here as well.
                EXPECT_EQ(VX_ENC_FRAME_P, tOut.anKind[i]) << i;
            }
        }
        EXPECT_EQ(anWant, anKinds);
    }
}

// A profile value of 0 sets neither flag and has to give Constrained Baseline. The name is read
// back from the stream by ffprobe, and the rate is computed from all bytes written, headers
// included.
TEST_F(VxEncoder, AskedProfileAndBitrate)
{
    struct TCase {
        int nProfile;
        const char *szWant;
    } const atCase[] = {{0, "Constrained Baseline"}, {VX_ENC_PROFILE_MAIN, "Main"}, {VX_ENC_PROFILE_HIGH, "High"}};
    for (const TCase &t : atCase) {
        SCOPED_TRACE(t.szWant);
        TEncOut tOut = Encode(Param(VX_ENC_H264, 800, 25, t.nProfile), 100, {}, "profile.h264");
        EXPECT_EQ(std::string(t.szWant) + "\n", RunTool("ffprobe -v error -show_entries stream=profile -of "
                                                           "csv=p=0 '" + s_sDir + "/profile.h264'"));
        // 100 frames at 25 per second: four seconds.
        const double dRate = static_cast<double>(tOut.aby.size()) * 8 / 4;
        // The tolerance of 15 percent is 122880, so anything from 696320 to 942080 bits per second
        // passes.
        EXPECT_NEAR(800 * 1024, dRate, 800 * 1024 * 0.15);
    }
}

TEST_F(VxEncoder, JpegShrinksWithQualityAndDecodes)
{
    // The largest possible size lets the first quality pass without a predecessor; after that each
    // file has to be smaller than the one of the quality before it.
    size_t nLast = SIZE_MAX;
    for (int nQuality : {100, 70, 50, 30, 10}) {
        SCOPED_TRACE(nQuality);
        TVxEncParam t = Param(VX_ENC_JPEG, 0, 0, nQuality);
        // For JPEG the quality goes into both fields: Param has put it in the profile field
        // already, and this sets the one in the picture format block.
        t.l32Quality = nQuality;
        const std::string sFile = "q" + std::to_string(nQuality) + ".jpg";
        TEncOut tOut = Encode(t, 1, {}, sFile);
        ASSERT_EQ(1u, tOut.anKind.size());
        EXPECT_EQ(VX_ENC_FRAME_KEY, tOut.anKind[0]);
        EXPECT_LT(tOut.aby.size(), nLast);
        nLast = tOut.aby.size();
        EXPECT_EQ("320,240\n", RunTool("ffprobe -v error -show_entries stream=width,height -of csv=p=0 '" +
                                          s_sDir + "/" + sFile + "'"));
    }
}

TEST_F(VxEncoder, OutputThatDoesNotFitFailsUnwritten)
{
    TVxEncParam t = Param(VX_ENC_H264, 800, 10, 0);
    void *h = nullptr;
    ASSERT_EQ(0, s_pfOpen(&h, &t, nullptr));
    // The buffer is twice the room that is offered, so a write past the stated 100 bytes lands in
    // the pattern and is found below.
    std::vector<uint8_t> abyBits(200, 0xCC);
    TVxEncInput tIn = {s_abyRaw.data(), 0, 0};
    TVxEncOutput tBits = {abyBits.data(), 100, 0};  // the caller's room: 100 bytes
    EXPECT_EQ(static_cast<int>(VX_ERR_OUTPUT_FULL), s_pfProcess(h, &tIn, &tBits));
    EXPECT_EQ(0u, tBits.u32Len);
    // The pattern has to survive inside the offered 100 bytes too: a partial frame counts as a
    // failure, not only an overrun.
    for (uint8_t by : abyBits) {
        ASSERT_EQ(0xCC, by);
    }
    // New parameters on the same handle, then refusals.
    t.l32KeyInterval = 5;
    EXPECT_EQ(0, s_pfSetParam(h, &t));
    t.u32EncType = 99;
    // A refused change must leave the encoder on this handle usable, which the next Process call
    // shows.
    EXPECT_EQ(static_cast<int>(VX_ERR_UNSUPPORTED), s_pfSetParam(h, &t));
    std::vector<uint8_t> abyBig(VX_ENC_OUT_DEFAULT);
    TVxEncOutput tOk = {abyBig.data(), 0, 0};
    EXPECT_EQ(0, s_pfProcess(h, &tIn, &tOk));  // the old parameters still work
    // The first picture never reached the caller, so the one delivered now has to be decodable
    // without it.
    EXPECT_EQ(VX_ENC_FRAME_KEY, tOk.l32FrameType);
    EXPECT_EQ(0, s_pfClose(h));
    EXPECT_EQ(static_cast<int>(VX_ERR_BAD_ARGUMENT), s_pfProcess(nullptr, &tIn, &tOk));
    EXPECT_EQ(static_cast<int>(VX_ERR_BAD_ARGUMENT), s_pfClose(nullptr));
    // A decoder type with the value 12, which matches none of the encoder types 3, 7 and 11.
    t.u32EncType = VX_DEC_SVAC;
    EXPECT_EQ(static_cast<int>(VX_ERR_UNSUPPORTED), s_pfOpen(&h, &t, nullptr));
}

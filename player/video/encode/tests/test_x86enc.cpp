// The Media SDK encoder in system memory on the runtime stand-in: through
// the module with hardware asked, and by hand for its parameters, its
// bitstream, its status codes, its recovery and the fall-back to software.
#include <chrono>
#include <mutex>
#include <sstream>
#include <thread>

#include "video/encode/vemodule.h"
#include "video/encode/vxsoftenc.h"
#include "x86encfixture.h"

namespace {
// The callback fills this while the test thread polls it, so both fields go under tLock as long as
// the port runs. The tests read vBytes without the lock, but only after EndPort.
struct TModuleOut {
    std::mutex tLock;
    std::vector<uint8_t> vBytes;
    size_t nFrames = 0;
};

// Bytes and count change under one lock, so once WaitFrames has seen n frames their bytes are in
// vBytes too.
void ModuleCollect(TVEncOutFrame *pt, TVEncMD5Info *, void *pUser)
{
    TModuleOut *p = static_cast<TModuleOut *>(pUser);
    std::lock_guard<std::mutex> g(p->tLock);
    p->vBytes.insert(p->vBytes.end(), pt->pbyData, pt->pbyData + pt->u32Size);
    p->nFrames++;
}

class X86Enc : public X86EncLibs {
protected:
    // Feeds the file's pictures to a started port, waiting while its ring is full.
    static void Feed(unsigned nPort, const std::string &sRaw, int nW, int nH, int nFrom, int nTo)
    {
        // Takes the pictures from nFrom up to but not including nTo; the picture's index is also
        // its frame id.
        for (int i = nFrom; i < nTo; ++i) {
            std::vector<uint8_t> v = I420At(sRaw, nW, nH, i);
            TVEncFrame f = X86I420Frame(v, nW, nH, uint32_t(i));
            int n = 0;
            // Only VX_ENC_FULL is retried, for about 40 s at most (20000 tries of 2 ms). Another
            // code ends the loop at once and fails the check below, after which the next picture
            // is still fed.
            for (int nTry = 0; (n = VXVE_InputVideoData(nPort, &f)) == VX_ENC_FULL && nTry < 20000; ++nTry) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            EXPECT_EQ(0, n) << i;
        }
    }
    // Polls for up to about 60 s (6000 waits of 10 ms) and returns false if the n frames have not
    // come by then. The lock is let go before each sleep, or the callback could not add a frame.
    static bool WaitFrames(TModuleOut &t, size_t n)
    {
        for (int i = 0; i < 6000; ++i) {
            {
                std::lock_guard<std::mutex> g(t.tLock);
                if (t.nFrames >= n) {
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // Hardware and callback are set before the start, so the first encoded frame already finds its
    // collector. pOut has to live until EndPort takes the callback off again.
    static unsigned StartPort(TModuleOut *pOut, TVEncParam &t)
    {
        unsigned nPort = 999;
        EXPECT_EQ(0, VXVE_Create(&nPort));
        EXPECT_EQ(0, VXVE_EnableHwAcceleration(nPort, 1));
        EXPECT_EQ(0, VXVE_SetEncodeCallback(nPort, ModuleCollect, pOut));
        EXPECT_EQ(0, VXVE_StartEncode(nPort, &t));
        return nPort;
    }
    // Takes the callback off before stopping, so the collector is let go first. A test that needs
    // a full count must therefore call WaitFrames before this.
    static void EndPort(unsigned nPort)
    {
        VXVE_SetEncodeCallback(nPort, nullptr, nullptr);
        EXPECT_EQ(0, VXVE_StopEncode(nPort));
        EXPECT_EQ(0, VXVE_Close(nPort));
    }
    // Splits a tool's output into lines and drops the empty ones, so that the number of entries
    // can be compared with a number of frames.
    static std::vector<std::string> Lines(const std::string &s)
    {
        std::vector<std::string> v;
        std::istringstream ss(s);
        for (std::string sLine; std::getline(ss, sLine);) {
            if (!sLine.empty()) {
                v.push_back(sLine);
            }
        }
        return v;
    }
};

TEST_F(X86Enc, Full1080pH264ThroughTheModuleIsCroppedKeyedAndAtItsRate)
{
    // 100 pictures are enough for a second key frame at 75 but not for a third at 150. At 25
    // pictures a second they last 4 s, the time the rate is measured over.
    const int nW = 1920, nH = 1080, nFrames = 100, nKbps = 3000;
    const std::string sRaw = Source(nW, nH, nFrames, "yuv420p");
    TModuleOut tOut;
    TVEncParam t = X86Param(nW, nH, VX_ENC_TYPE_H264, 0, nKbps);
    const unsigned nPort = StartPort(&tOut, t);
    Feed(nPort, sRaw, nW, nH, 0, nFrames);
    ASSERT_TRUE(WaitFrames(tOut, nFrames));
    // The encoder belongs to the running port, so it is looked at here, before EndPort closes the
    // port.
    CVEStream *pStream = VXVE_StreamAt(nPort);
    ASSERT_NE(nullptr, pStream);
    CVxX86Enc *pEnc = dynamic_cast<CVxX86Enc *>(pStream->m_pEnc);
    ASSERT_NE(nullptr, pEnc) << "hardware was asked and an Intel adapter is there";
    EXPECT_EQ(VX_ENC_MEM_SYSTEM, pEnc->MemoryMode());
    // 1080 is not a multiple of 16; the surface takes the next one, 68 * 16 = 1088. The 8 extra
    // rows have to be cropped away again in the stream.
    EXPECT_EQ(1088, pEnc->Param().mfx.FrameInfo.Height);
    EndPort(nPort);

    const std::string sOut = ExpectStream(tOut.vBytes, "x86-1080p.h264", sRaw, nW, nH, "1080p H.264");
    const std::vector<std::string> vKeys =
        Lines(RunTool("ffprobe -v error -select_streams v:0 -show_entries frame=key_frame -of csv=p=0 " + sOut));
    ASSERT_EQ(size_t(nFrames), vKeys.size());
    std::vector<int> vKeyAt;
    for (size_t i = 0; i < vKeys.size(); ++i) {
        if (vKeys[i][0] == '1') { // side data may follow the flag
            vKeyAt.push_back(int(i));
        }
    }
    EXPECT_EQ((std::vector<int>{0, 75}), vKeyAt) << "key 0 gives a GOP of 75";
    // Bytes to kbit, divided by the 4 s of video: 1500000 bytes give 12000 kbit, or 3000 kbit/s.
    // The check below lets the result lie between 2550 and 3450.
    const double dKbps = double(tOut.vBytes.size()) * 8 / 1000 / (nFrames / 25.0);
    EXPECT_NEAR(nKbps, dKbps, nKbps * 0.15);
    printf("1080p H.264: %.0f kbit/s for %d asked\n", dKbps, nKbps);
}

// Drives the encoder by hand through the rig, with no port in between. 1912 is 119.5 blocks of 16,
// so the surface has to be wider than the picture and the true size must travel separately, in the
// crop fields and the HEVC extension.
TEST_F(X86Enc, H265AtASideOf8Mod16UsesWholeSurfacesAndTheHevcExtension)
{
    const int nW = 1912, nH = 1080, nFrames = 12;
    const std::string sRaw = Source(nW, nH, nFrames, "yuv420p");
    TX86Rig r;
    TVEncParam t = X86Param(nW, nH, VX_ENC_TYPE_H265, 0, 4000);
    for (int i = 0; i < nFrames; ++i) {
        std::vector<uint8_t> v = I420At(sRaw, nW, nH, i);
        TVEncFrame f = X86I420Frame(v, nW, nH, uint32_t(i));
        ASSERT_EQ(0, r.Encode(f, t)) << i;
    }
    const mfxVideoParam &p = r.tEnc.Param();
    EXPECT_EQ(1920, p.mfx.FrameInfo.Width);
    EXPECT_EQ(1088, p.mfx.FrameInfo.Height);
    EXPECT_EQ(1912, p.mfx.FrameInfo.CropW);
    EXPECT_EQ(1080, p.mfx.FrameInfo.CropH);
    // Has to be fatal: the next line reads ExtParam[0], which is there only if one extension was
    // attached.
    ASSERT_EQ(1, p.NumExtParam);
    EXPECT_EQ(uint32_t(MFX_EXTBUFF_HEVC_PARAM), p.ExtParam[0]->BufferId);
    // The extension carries the picture's own size, 1912x1080, and not the 1920x1088 of the
    // surface.
    EXPECT_EQ(1912, r.tEnc.HevcParam().PicWidthInLumaSamples);
    EXPECT_EQ(1080, r.tEnc.HevcParam().PicHeightInLumaSamples);
    ASSERT_EQ(size_t(nFrames), r.vFrames.size());
    EXPECT_EQ(VX_ENC_CODEC_H265, r.vFrames[0].l32Codec);
    EXPECT_EQ(VX_ENC_KIND_KEY, r.vFrames[0].l32FrameKind);
    ExpectStream(r.vBytes, "x86-1912.h265", sRaw, nW, nH, "1912x1080 H.265");
}

// Opens an encoder for each row and compares the parameters it built, then checks what is refused
// before a session exists.
TEST_F(X86Enc, ParametersFollowTheFieldTable)
{
    struct TCase {
        int nType, nW, nH, nKey, nBFrames;
        int nWidth, nHeight, nGop, nRefDist, nExt;
    };
    // H.264 heights go up to a multiple of 16 and H.265 heights to one of 32, so 720 stays 720 for
    // the first but becomes 23 * 32 = 736 for the second. The H.265 rows with a side of 8 mod 16
    // (1912, 1080, 712) expect the extension; 1280x720 does not. A key interval of 0 becomes 75,
    // and a B-frame setting of 1 gives a GopRefDist of 0 where 0 and 2 give 1.
    const TCase at[] = {
        {VX_ENC_TYPE_H264, 1920, 1080, 0, 0, 1920, 1088, 75, 1, 0},
        {VX_ENC_TYPE_H264, 1912, 1080, 50, 1, 1920, 1088, 50, 0, 0},
        {VX_ENC_TYPE_H264, 352, 288, 25, 2, 352, 288, 25, 1, 0},
        {VX_ENC_TYPE_H265, 1912, 1080, 0, 0, 1920, 1088, 75, 1, 1},
        {VX_ENC_TYPE_H265, 1280, 720, 0, 0, 1280, 736, 75, 1, 0},
        {VX_ENC_TYPE_H265, 1280, 712, 0, 0, 1280, 736, 75, 1, 1},
    };
    for (const TCase &c : at) {
        SCOPED_TRACE(std::to_string(c.nType) + " " + std::to_string(c.nW) + "x" + std::to_string(c.nH));
        // A new rig for each row, so that the encoder is opened from nothing and not reset from
        // the row before.
        TX86Rig r;
        TVEncParam t = X86Param(c.nW, c.nH, c.nType, c.nKey, 1500);
        t.l32BFrames = c.nBFrames;
        ASSERT_EQ(0, r.tEnc.EncodeInit(&t));
        const mfxVideoParam &p = r.tEnc.Param();
        EXPECT_EQ(1, p.AsyncDepth);
        EXPECT_EQ(c.nWidth, p.mfx.FrameInfo.Width);
        EXPECT_EQ(c.nHeight, p.mfx.FrameInfo.Height);
        EXPECT_EQ(c.nW, p.mfx.FrameInfo.CropW);
        EXPECT_EQ(c.nH, p.mfx.FrameInfo.CropH);
        EXPECT_EQ(c.nGop, p.mfx.GopPicSize);
        EXPECT_EQ(c.nRefDist, p.mfx.GopRefDist);
        EXPECT_EQ(c.nExt, p.NumExtParam);
        EXPECT_EQ(uint32_t(c.nType == VX_ENC_TYPE_H264 ? MFX_CODEC_AVC : MFX_CODEC_HEVC), p.mfx.CodecId);
        EXPECT_EQ(c.nType == VX_ENC_TYPE_H264 ? VX_ENC_HIGH : 0, p.mfx.CodecProfile);
        EXPECT_EQ(MFX_TARGETUSAGE_BEST_SPEED, p.mfx.TargetUsage);
        EXPECT_EQ(MFX_GOP_STRICT, p.mfx.GopOptFlag);
        EXPECT_EQ(MFX_RATECONTROL_CBR, p.mfx.RateControlMethod);
        EXPECT_EQ(1500, p.mfx.TargetKbps);
        EXPECT_EQ(1, p.mfx.NumRefFrame);
        EXPECT_EQ(25u, p.mfx.FrameInfo.FrameRateExtN);
        EXPECT_EQ(1u, p.mfx.FrameInfo.FrameRateExtD);
        EXPECT_EQ(MFX_IOPATTERN_IN_SYSTEM_MEMORY, p.IOPattern);
        EXPECT_GE(r.tEnc.RingSize(), 2);
        // Four bytes for each pixel of the picture, not of the surface: 352x288 gives 405504
        // bytes.
        EXPECT_EQ(uint32_t(c.nW * c.nH * 4), r.tEnc.Bitstream().MaxLength);
    }
    TX86Rig r;
    TVEncParam t = X86Param(320, 240, VX_ENC_TYPE_MJPEG);
    // MJPEG is refused by its type alone, and no session may be left behind.
    EXPECT_EQ(VX_ENC_UNSUPPORTED, r.tEnc.EncodeInit(&t));
    EXPECT_EQ(nullptr, r.tEnc.Session());
    // Frames that cannot be read whole are refused before anything opens.
    t = X86Param(320, 240, VX_ENC_TYPE_H264);
    // A whole I420 picture of 320x240 is 115200 bytes: 76800 of luma and half as much again of
    // chroma.
    std::vector<uint8_t> v(320 * 240 * 3 / 2);
    TVEncFrame f = X86I420Frame(v, 320, 240, 0);
    f.u32Len -= 1;
    EXPECT_EQ(VX_ENC_BAD_PIXEL, r.tEnc.VideoFrameWrite(&f, &t)) << "short";
    // The frame is built afresh before each refusal, so that only one thing is wrong with it at a
    // time.
    f = X86I420Frame(v, 320, 240, 0);
    f.u32PixelType = 110;
    EXPECT_EQ(VX_ENC_BAD_PIXEL, r.tEnc.VideoFrameWrite(&f, &t)) << "unknown type";
    // The buffer is still larger than the 114840 bytes 319x240 comes to, so the odd width is what
    // gets refused and not a lack of data.
    f = X86I420Frame(v, 319, 240, 0);
    EXPECT_EQ(VX_ENC_BAD_PIXEL, r.tEnc.VideoFrameWrite(&f, &t)) << "odd width";
    EXPECT_EQ(nullptr, r.tEnc.Session());
}

// Each row arms a fault and starts an encoder by hand. The codes 34, 36 and 50 are those the
// status table test below expects for -3, -2 and -16.
TEST_F(X86Enc, SessionStartsFallBackToHardwareAndH265NeedsItsPlugIn)
{
    struct TCase {
        const char *szWhat;
        int nFault, nCount, nType, nCode;
    };
    // The count says how many calls are refused. One refused session start leaves a second attempt
    // that succeeds, two use up both; the missing plug-in matters to H.265 only.
    const TCase at[] = {
        {"any adapter refused, the first taken", RDX_MFX_FAULT_INIT, 1, VX_ENC_TYPE_H264, 0},
        {"both refused", RDX_MFX_FAULT_INIT, 2, VX_ENC_TYPE_H264, 34},
        {"no plug-in, H.265", RDX_MFX_FAULT_NO_PLUGIN, 1, VX_ENC_TYPE_H265, 36},
        {"no plug-in, H.264", RDX_MFX_FAULT_NO_PLUGIN, 1, VX_ENC_TYPE_H264, 0},
        {"encoder start refused", RDX_MFX_FAULT_ENCODE_INIT, 1, VX_ENC_TYPE_H264, 50},
    };
    for (const TCase &c : at) {
        SCOPED_TRACE(c.szWhat);
        MfxFault(c.nFault, c.nCount);
        TX86Rig r;
        TVEncParam t = X86Param(320, 240, c.nType);
        EXPECT_EQ(c.nCode, r.tEnc.EncodeInit(&t));
        EXPECT_EQ(c.nCode == 0, r.tEnc.Session() != nullptr) << "a failed start leaves nothing open";
        EXPECT_EQ(c.nCode == 0, r.tEnc.RingSize() > 0);
        // A row need not use up its fault, as with H.264 and the missing plug-in. Clearing it
        // keeps it from hitting the next row's start.
        MfxFault(RDX_MFX_FAULT_NONE, 0);
    }
    // A change of settings within one memory mode resets the encoder in its session.
    TX86Rig r;
    TVEncParam t = X86Param(320, 240, VX_ENC_TYPE_H264);
    ASSERT_EQ(0, r.tEnc.EncodeInit(&t));
    // The same session after the second EncodeInit shows a reset in place; the new rate must reach
    // both the runtime's parameters and the owner's record of what was applied.
    const mfxSession p = r.tEnc.Session();
    t.l32BitRate = 500;
    ASSERT_EQ(0, r.tEnc.EncodeInit(&t));
    EXPECT_EQ(p, r.tEnc.Session());
    EXPECT_EQ(500, r.tEnc.Param().mfx.TargetKbps);
    EXPECT_EQ(500, r.tOwner.tApplied.l32BitRate);
}

TEST_F(X86Enc, StatusesMapToModuleCodes)
{
    // Each pair is a runtime status and the module code expected for it. Different statuses may
    // share a code, as -14 and -15 do, and -99 and the positive 4 show that 99 also serves as the
    // general answer.
    const int at[][2] = {{0, 0},    {-1, 99},  {-2, 36},  {-3, 34},   {-4, 6},   {-5, 45},  {-6, 49},
                         {-7, 48},  {-8, 2},   {-9, 33},  {-10, 31},  {-11, 2143}, {-12, 99}, {-13, 42},
                         {-14, 1},  {-15, 1},  {-16, 50}, {-17, 51},  {-18, 99}, {-99, 99}, {4, 99}};
    for (const auto &a : at) {
        EXPECT_EQ(a[1], VxMfxEncCode(a[0])) << a[0];
    }
}

// Works first on a bitstream of its own to find the limits of growth, then shrinks the encoder's
// to see it grow during a run.
TEST_F(X86Enc, BitstreamDoublesUpToItsCapThenRefuses)
{
    TX86Rig r;
    mfxBitstream tBs = {};
    EXPECT_EQ(VX_ENC_SURF_NULL, r.tEnc.MfxBitstreamInit(nullptr, 16));
    EXPECT_EQ(VX_ENC_BS_SIZE, r.tEnc.MfxBitstreamInit(&tBs, 0));
    EXPECT_EQ(VX_ENC_SURF_NULL, r.tEnc.MfxBitstreamReInit(&tBs)) << "nothing to double";
    ASSERT_EQ(0, r.tEnc.MfxBitstreamInit(&tBs, VX_ENC_BS_MAX / 8));
    uint8_t *pKept = tBs.Data;
    ASSERT_EQ(0, r.tEnc.MfxBitstreamInit(&tBs, VX_ENC_BS_MAX / 8));
    EXPECT_EQ(pKept, tBs.Data) << "a buffer of that size is kept";
    // A marked byte, counted in DataLength, stands for output already written, which each doubling
    // has to carry over into the new buffer.
    tBs.Data[0] = 0x5A;
    tBs.DataLength = 1;
    // Starting at an eighth of VX_ENC_BS_MAX, four doublings succeed. The limit is tested against
    // the old length, so a buffer of exactly VX_ENC_BS_MAX may still double once; only the next
    // request is refused, and it leaves the length as it was.
    for (uint32_t dw : {VX_ENC_BS_MAX / 4, VX_ENC_BS_MAX / 2, VX_ENC_BS_MAX, VX_ENC_BS_MAX * 2}) {
        ASSERT_EQ(0, r.tEnc.MfxBitstreamReInit(&tBs));
        EXPECT_EQ(dw, tBs.MaxLength);
        EXPECT_EQ(0x5A, tBs.Data[0]) << "what the buffer held stays";
    }
    EXPECT_EQ(VX_ENC_SURF_NULL, r.tEnc.MfxBitstreamReInit(&tBs));
    EXPECT_EQ(VX_ENC_BS_MAX * 2, tBs.MaxLength);
    r.tEnc.MfxBitstreamUnInit(&tBs);
    EXPECT_EQ(nullptr, tBs.Data);
    EXPECT_EQ(0u, tBs.MaxLength);

    // A picture larger than the encoder's bitstream grows it and is delivered whole.
    const std::string sRaw = Source(320, 240, 2, "yuv420p");
    TVEncParam t = X86Param(320, 240, VX_ENC_TYPE_H264);
    std::vector<uint8_t> v = I420At(sRaw, 320, 240, 0);
    TVEncFrame f = X86I420Frame(v, 320, 240, 0);
    // The write opens the encoder and sets up its bitstream, so the small buffer can only be put
    // in after it, and before Run encodes the picture.
    ASSERT_EQ(0, r.tEnc.VideoFrameWrite(&f, &t));
    ASSERT_EQ(0, r.tEnc.MfxBitstreamInit(&r.tEnc.Bitstream(), 64));
    EXPECT_EQ(0, r.tEnc.Run());
    ASSERT_EQ(1u, r.vFrames.size());
    EXPECT_GT(r.tEnc.Bitstream().MaxLength, 64u);
    // A power of two has no bit in common with the number below it: 4096 & 4095 is 0. The 307200
    // bytes an encoder of this size starts with would fail here, so the length must really have
    // grown from 64.
    EXPECT_EQ(0u, r.tEnc.Bitstream().MaxLength & (r.tEnc.Bitstream().MaxLength - 1) & ~0x7Fu)
        << "doubled from 64";
    EXPECT_GT(r.vFrames[0].u32Size, 64u);
}

// The first picture is encoded before any fault is armed, so the encoder is open and the faults
// strike while encoding.
TEST_F(X86Enc, BusyRetriesAndALostDeviceReopens)
{
    TX86Rig r;
    TVEncParam t = X86Param(320, 240, VX_ENC_TYPE_H264);
    std::vector<uint8_t> v = I420At(Source(320, 240, 1, "yuv420p"), 320, 240, 0);
    TVEncFrame f = X86I420Frame(v, 320, 240, 0);
    ASSERT_EQ(0, r.Encode(f, t));
    // Three busy answers have to be absorbed within one call of Run, which still returns 0 and
    // delivers the picture.
    MfxFault(RDX_MFX_FAULT_DEVICE_BUSY, 3);
    f.u32FrameId = 1;
    ASSERT_EQ(0, r.tEnc.VideoFrameWrite(&f, &t));
    EXPECT_EQ(0, r.tEnc.Run());
    EXPECT_EQ(2u, r.vFrames.size()) << "busy answers are retried";

    MfxFault(RDX_MFX_FAULT_DEVICE_LOST, 1);
    f.u32FrameId = 2;
    ASSERT_EQ(0, r.tEnc.VideoFrameWrite(&f, &t));
    // The caller is told of the loss although the encoder has already been opened again. The
    // picture with id 2 is not delivered, so the count stays at 2.
    EXPECT_EQ(VX_ENC_DEVICE_LOST, r.tEnc.Run());
    EXPECT_EQ(2u, r.vFrames.size());
    EXPECT_NE(nullptr, r.tEnc.Session()) << "closed and opened again";
    EXPECT_NE(nullptr, r.tEnc.Allocator());
    // Three more pictures bring the count from 2 to 5. Entry 2 of vFrames is the one with id 3,
    // the first from the reopened encoder.
    for (uint32_t i = 3; i < 6; ++i) {
        f.u32FrameId = i;
        ASSERT_EQ(0, r.Encode(f, t));
    }
    EXPECT_EQ(5u, r.vFrames.size());
    EXPECT_EQ(VX_ENC_KIND_KEY, r.vFrames[2].l32FrameKind) << "a new encoder starts with a key frame";
}

// Sets the lock count by hand on the entry next to be written and then on the one next to be read,
// and checks that each step respects it.
TEST_F(X86Enc, ASurfaceTheRuntimeStillHoldsIsNeitherWrittenNorRead)
{
    TX86Rig r;
    std::vector<TVEncRunTimeInfo> vInfo;
    r.tOwner.pRunTimeUser = &vInfo;
    // The callback captures nothing and gets the vector through its user pointer.
    r.tOwner.pfRunTimeInfo = [](int, TVEncRunTimeInfo *pt, void *p) {
        static_cast<std::vector<TVEncRunTimeInfo> *>(p)->push_back(*pt);
    };
    TVEncParam t = X86Param(320, 240, VX_ENC_TYPE_H264);
    std::vector<uint8_t> v = I420At(Source(320, 240, 1, "yuv420p"), 320, 240, 0);
    TVEncFrame f = X86I420Frame(v, 320, 240, 7);
    ASSERT_EQ(0, r.Encode(f, t));
    // The runtime's hold on a surface, as its lock count shows it.
    mfxU16 &wHeld = const_cast<TVEncX86Entry *>(r.tEnc.Ring())[r.tEnc.m_nWriteIndex].tSurface.Data.Locked;
    wHeld = 1;
    EXPECT_EQ(VX_ENC_FULL, r.tEnc.VideoFrameWrite(&f, &t));
    // The refused write did not move the write index, so releasing this same entry is enough for
    // the next try to succeed.
    wHeld = 0;
    ASSERT_EQ(0, r.tEnc.VideoFrameWrite(&f, &t));
    mfxU16 &wRead = const_cast<TVEncX86Entry *>(r.tEnc.Ring())[r.tEnc.m_nReadIndex].tSurface.Data.Locked;
    wRead = 1;
    void *p = nullptr;
    EXPECT_EQ(VX_ENC_SURF_BUSY, r.tEnc.VideoFrameRead(&p));
    // The run drains the runtime instead; with nothing to give, the entry is dropped.
    EXPECT_EQ(VX_ENC_MORE_DATA, r.tEnc.Run());
    wRead = 0;
    // The run that dropped the entry is the only one to report: the ordinary encode at the start
    // left no record. The ring is empty afterwards and the single delivered frame is still the
    // first.
    ASSERT_EQ(1u, vInfo.size());
    EXPECT_EQ(VX_ENC_RTI_ENCODE, vInfo[0].l32Kind);
    EXPECT_EQ(VX_ENC_MORE_DATA, vInfo[0].l32Result);
    EXPECT_EQ(0, r.tEnc.m_nCount);
    EXPECT_EQ(1u, r.vFrames.size());
}

// The encoder has a session of its own here, so a device reset must keep both session and
// allocator, and the next picture must encode as if nothing had happened.
TEST_F(X86Enc, ResetDeviceInSystemMemoryChangesNothing)
{
    TX86Rig r;
    TVEncParam t = X86Param(320, 240, VX_ENC_TYPE_H264);
    std::vector<uint8_t> v = I420At(Source(320, 240, 1, "yuv420p"), 320, 240, 0);
    TVEncFrame f = X86I420Frame(v, 320, 240, 0);
    ASSERT_EQ(0, r.Encode(f, t));
    const mfxSession p = r.tEnc.Session();
    const mfxFrameAllocator *pAlloc = r.tEnc.Allocator();
    EXPECT_EQ(0, r.tEnc.ResetDevice());
    EXPECT_EQ(p, r.tEnc.Session());
    EXPECT_EQ(pAlloc, r.tEnc.Allocator());
    f.u32FrameId = 1;
    ASSERT_EQ(0, r.Encode(f, t));
    EXPECT_EQ(2u, r.vFrames.size());
}

TEST_F(X86Enc, AFailingHardwareStartOrWriteFallsBackToSoftware)
{
    struct TCase {
        const char *szWhat;
        int nFaultsAtStart;  // encoder starts refused before the port starts
        int nFaultsAtChange; // refused at a change of parameters while running
    };
    // The first row has the hardware refused as the port starts; the second lets it run and
    // refuses it when the parameters change.
    const TCase at[] = {
        {"start", 2, 0},
        {"write answering 50", 0, 2},
    };
    const std::string sRaw = Source(320, 240, 20, "yuv420p");
    for (const TCase &c : at) {
        SCOPED_TRACE(c.szWhat);
        TModuleOut tOut;
        TVEncParam t = X86Param(320, 240, VX_ENC_TYPE_H264, 25, 800);
        // StartPort still expects 0 from every call with these faults armed: the fall-back must
        // not show as a failed start.
        MfxFault(RDX_MFX_FAULT_ENCODE_INIT, c.nFaultsAtStart);
        const unsigned nPort = StartPort(&tOut, t);
        Feed(nPort, sRaw, 320, 240, 0, 5);
        ASSERT_TRUE(WaitFrames(tOut, 5));
        CVEStream *pStream = VXVE_StreamAt(nPort);
        if (c.nFaultsAtChange != 0) {
            EXPECT_NE(nullptr, dynamic_cast<CVxX86Enc *>(pStream->m_pEnc));
            MfxFault(RDX_MFX_FAULT_ENCODE_INIT, c.nFaultsAtChange);
            // Only the bit rate differs, 600 in place of 800. That is enough to make the next
            // picture set the encoder up again, where the armed faults wait.
            ASSERT_EQ(0, VXVE_SetEncParam(nPort, 25, 0, 600, 320, 240, 0, 25, VX_ENC_HIGH, 0, 0, VX_ENC_TYPE_H264,
                                          0));
            std::vector<uint8_t> v = I420At(sRaw, 320, 240, 5);
            TVEncFrame f = X86I420Frame(v, 320, 240, 5);
            // Picture 5 is refused with the code of the failed set-up and is not fed again.
            EXPECT_EQ(VX_ENC_UNDEFINED, VXVE_InputVideoData(nPort, &f));
        }
        // The worker replaces the encoder at its next step.
        bool bSoft = false;
        // Waits up to 5 s for the exchange. The stream's lock is held for each look because the
        // worker replaces m_pEnc, and released before the sleep so that the worker can get in.
        for (int i = 0; i < 500 && !bSoft; ++i) {
            {
                CAutoLock g(&pStream->m_tLock);
                bSoft = dynamic_cast<CVxSoftEnc *>(pStream->m_pEnc) != nullptr;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(bSoft) << "encoding goes on in software";
        Feed(nPort, sRaw, 320, 240, 6, 20);
        // Pictures 0 to 4 and 6 to 19 make 5 + 14 = 19. Number 5 is left out in both rows, so one
        // count fits both.
        ASSERT_TRUE(WaitFrames(tOut, 19));
        EndPort(nPort);
        MfxFault(RDX_MFX_FAULT_NONE, 0);
        const std::string sOut = s_sDir + "/x86-fallback.h264";
        VeWrite(sOut, tOut.vBytes);
        // The bytes from before and after the exchange are one file here, and its picture size
        // must still read as 320x240.
        EXPECT_EQ("320,240", StreamSize(sOut));
    }
}
}  // namespace

// The Media SDK encoder in video memory: the Media SDK decoder in window mode
// (on a memory surface) hands over its surfaces with their session, and the
// encoder joins it, draws the OSD as a sub-stream and re-encodes.
#include <functional>

#include "codectestutil.h"
#include "video/codec/vxx86codec.h"
#include "x11window.h"
#include "x86encfixture.h"

namespace {
// Runs a decoder and an encoder side by side on a 320 x 240 clip and checks how the encoder takes
// over the decoder's surfaces. Decode() feeds the packets to m_tDec and passes surface records to
// a callback, SurfaceFrame() wraps such a record as encoder input, and a TX86Rig encodes it and
// gathers the output. Cases that need just one surface get it from FirstRecord(), which stores it
// in the fixture. Faults are scripted before the call they are meant to hit, and TearDown() clears
// what is left of them.
const int kW = 320;
const int kH = 240;

// The decoder is a member, so the surface that FirstRecord() keeps still has its decoder while the
// test body encodes from it.
class X86EncVm : public X86EncLibs {
protected:
    static void SetUpTestSuite()
    {
        // The base goes first: it creates the scratch folder that the two paths below are built
        // from.
        X86EncLibs::SetUpTestSuite();
        s_sClip = s_sDir + "/vm.ts";
        s_sRaw = s_sDir + "/vm.yuv";
        MakeClip320(s_sClip, s_sRaw);
    }
    void SetUp() override
    {
        m_hWnd = PortMemSurfaceCreate(640, 480);
        // Mode and window are in place before Decode() sends the first packet.
        m_tDec.m_nOutputMode = 0;
        m_tDec.m_hWnd = reinterpret_cast<void *>(m_hWnd);
    }
    void TearDown() override
    {
        X86EncLibs::TearDown();
        PortMemSurfaceDestroy(m_hWnd);
    }
    // Decodes the clip; each picture's surface record, in order, until fn says stop.
    void Decode(const std::function<bool(const TVxSurfaceRecord &, int)> &fn)
    {
        // Returning false from fn ends both the draining and the feeding, and skips the flush. The
        // index passed to fn counts pictures in output order, from 0.
        const std::vector<TClipPacket> a = ReadClipPackets(s_sClip);
        int nOut = 0;
        bool bGo = true;
        auto Take = [&](int nKind) {
            __tVXFrameInfo t{};
            while (bGo && m_tDec.GetOutputFrame(nKind, &t) == 0) {
                ASSERT_EQ(static_cast<uint32_t>(RDX_DATA_SURFACE), t.dwDataKind);
                bGo = fn(*reinterpret_cast<const TVxSurfaceRecord *>(t.pData), nOut++);
                // Cleared so that nothing of the last picture is left in the struct for the next
                // call.
                t = __tVXFrameInfo();
            }
        };
        for (size_t i = 0; bGo && i < a.size(); ++i) {
            tagRawData t{};
            t.pData = const_cast<uint8_t *>(a[i].aby.data());
            t.dwDataSize = uint32_t(a[i].aby.size());
            t.byMediaType = RDX_MEDIA_H264;
            t.byFrameType = a[i].bKey ? RDX_FRAME_KEY : 1;
            t.dwFrameID = uint32_t(i + 1);
            // 25 pictures a second are 40 ms apart, so packet 0 gets ID 1 and stamp 40, packet 1
            // gets ID 2 and stamp 80.
            t.dwTimeStamp = uint32_t(i + 1) * 40;
            t.byFrameRate = 25;
            t.wWidth = kW;
            t.wHeight = kH;
            int n = m_tDec.VideoDecodeProcess(&t, 0);
            // A waiting picture keeps the decoder from taking the packet, so the output is drained
            // and the same packet offered again, at most four times so that a stuck decoder cannot
            // hang the test.
            for (int nGuard = 0; n == VX_CODEC_PICTURE_WAITING && nGuard < 4 && bGo; ++nGuard) {
                Take(VX_OUT_TAKE);
                n = m_tDec.VideoDecodeProcess(&t, 0);
            }
            Take(VX_OUT_TAKE);
        }
        if (bGo) {
            // The end of the clip: pictures the decoder still holds come out only by a flush, and
            // the 50-picture count depends on them.
            Take(VX_OUT_FLUSH);
        }
    }
    // The first picture's record, kept for cases that only need a surface.
    void FirstRecord()
    {
        Decode([this](const TVxSurfaceRecord &r, int) {
            m_tDesc = *r.pDesc;
            m_tRec = r;
            // The copied record still points at the descriptor it came with, so it is turned to
            // the fixture's own copy, which lives as long as the record.
            m_tRec.pDesc = &m_tDesc;
            return false;
        });
        ASSERT_NE(nullptr, m_tRec.pSurface);
        ASSERT_NE(nullptr, m_tRec.pSession);
    }
    static TVEncFrame SurfaceFrame(const TVxSurfaceRecord &r, uint32_t nId)
    {
        TVEncFrame f = {};
        // The data is the record itself, not pixels, and the length is that of the struct. The
        // frame holds just a pointer, so the record must outlive the write.
        f.pbyData = reinterpret_cast<uint8_t *>(const_cast<TVxSurfaceRecord *>(&r));
        f.u32Len = sizeof(TVxSurfaceRecord);
        f.l32Width = kW;
        f.l32Height = kH;
        f.u64NetStamp = uint64_t(nId) * 40;
        f.u32FrameId = nId;
        f.u32PixelType = VX_PIX_NV12_SURFACE;
        f.u32FrameRate = 25;
        return f;
    }
    TPortWnd m_hWnd = 0;
    CVxX86Codec m_tDec;
    TVxSurfaceRecord m_tRec = {};
    TVxDisplayDesc m_tDesc = {};
    static inline std::string s_sClip;
    static inline std::string s_sRaw;
};

// Pictures 0 to 4 go in as system memory and the rest as surfaces, so one encoder has to change
// its memory mode in mid-stream.
TEST_F(X86EncVm, TheFirstSurfaceWithASessionJoinsItAndTheOutputDecodes)
{
    TX86Rig r;
    TVEncParam t = X86Param(kW, kH, VX_ENC_TYPE_H264, 0, 1500);
    int nPictures = 0;
    Decode([&](const TVxSurfaceRecord &rec, int i) {
        if (i < 5) {
            // The raw file holds the same pictures as the clip, so input i matches decoded picture
            // i and the final PSNR compares like with like.
            std::vector<uint8_t> v = I420At(s_sRaw, kW, kH, i);
            TVEncFrame f = X86I420Frame(v, kW, kH, uint32_t(i));
            EXPECT_EQ(0, r.Encode(f, t)) << i;
            EXPECT_EQ(VX_ENC_MEM_SYSTEM, r.tEnc.MemoryMode());
            EXPECT_FALSE(r.tEnc.Joined());
            EXPECT_NE(rec.pSession, static_cast<void *>(r.tEnc.Session()));
        } else {
            if (i == 30) {
                // A reset closes the joined encoder; the next surface opens it again.
                EXPECT_EQ(0, r.tEnc.ResetDevice());
                EXPECT_EQ(nullptr, r.tEnc.Session());
                EXPECT_EQ(nullptr, r.tEnc.Allocator());
            }
            TVEncFrame f = SurfaceFrame(rec, uint32_t(i));
            EXPECT_EQ(0, r.Encode(f, t)) << i;
            EXPECT_EQ(VX_ENC_MEM_VIDEO, r.tEnc.MemoryMode());
            EXPECT_TRUE(r.tEnc.Joined());
            EXPECT_EQ(rec.pSession, static_cast<void *>(r.tEnc.Session()));
            EXPECT_EQ(rec.pDevice, static_cast<void *>(r.tEnc.Device()));
            EXPECT_EQ(MFX_IOPATTERN_IN_VIDEO_MEMORY, r.tEnc.Param().IOPattern);
        }
        ++nPictures;
        return true;
    });
    ASSERT_EQ(50, nPictures);
    // Two seconds at 25 a second give 50 pictures; an equal output count shows that neither the
    // switch nor the reset lost one, and lets input numbers index vFrames.
    ASSERT_EQ(50u, r.vFrames.size());
    EXPECT_EQ(VX_ENC_KIND_KEY, r.vFrames[5].l32FrameKind) << "the joined encoder starts anew";
    EXPECT_EQ(VX_ENC_KIND_KEY, r.vFrames[30].l32FrameKind) << "and again after the reset";
    ExpectStream(r.vBytes, "vm-joined.h264", s_sRaw, kW, kH, "joined video memory");
}

// The encoder's own input surface is compared with the decoder's, ahead of any compression, so a
// small tolerance is enough.
TEST_F(X86EncVm, TheOsdIsASecondSampleOverTheTextMaskOnly)
{
    ASSERT_NO_FATAL_FAILURE(FirstRecord());
    const std::vector<uint8_t> vSource = SurfaceLuma(static_cast<IRdxSurface9 *>(m_tRec.pSurface), kW, kH);
    ASSERT_EQ(size_t(kW * kH), vSource.size());
    TX86Rig r;
    TVEncParam t = X86Param(kW, kH, VX_ENC_TYPE_H264);
    uint32_t nId = 0;
    // Writes the record; the encoder surface's luma.
    auto Write = [&]() {
        // Taken before the write, so that it names the ring entry this frame goes into. The
        // surface is then read before Run() encodes it, which is why Encode() of the rig, which
        // does both at once, is not used.
        const int nIndex = r.tEnc.m_nWriteIndex;
        TVEncFrame f = SurfaceFrame(m_tRec, nId++);
        EXPECT_EQ(0, r.tEnc.VideoFrameWrite(&f, &t));
        std::vector<uint8_t> v = SurfaceLuma(EncoderEntrySurface(r.tEnc, nIndex), kW, kH);
        EXPECT_EQ(0, r.tEnc.Run());
        return v;
    };

    std::vector<uint8_t> v = Write();
    EXPECT_EQ(1, r.tEnc.Samples());
    ASSERT_EQ(vSource.size(), v.size());
    int nDiffer = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        // A luma step of 2 passes as rounding; 100 against 103 counts as a difference.
        nDiffer += abs(int(v[i]) - int(vSource[i])) > 2;
    }
    EXPECT_EQ(0, nDiffer) << "without the OSD the picture is copied as it is";

    OsdTextOn(r.tOwner.tOsd, r.tOwner.bOsdChanged, 24);
    v = Write();
    EXPECT_EQ(2, r.tEnc.Samples());
    ASSERT_NE(nullptr, r.tEnc.OsdSurface());
    ASSERT_NE(nullptr, r.tEnc.OsdPixels());
    int nOutside = 0, nInside = 0;
    // Half-transparent edge pixels count on neither side: the mask check looks at alpha 0 and 255
    // alone.
    ASSERT_NO_FATAL_FAILURE(OsdMaskChanges(r.tEnc, vSource, v, kW, kH, &nInside, &nOutside));
    EXPECT_EQ(0, nOutside) << "pixels outside the text stay";
    EXPECT_GT(nInside, 50) << "the text is drawn";

    // A larger canvas makes a new sub-surface, a smaller one keeps it.
    bool bMade = false, bKept = false;
    for (int nFont : {64, 24, 96, 16}) {
        IRdxSurface9 *pBefore = r.tEnc.OsdSurface();
        // The old size is read before the write, which may replace the surface.
        TRdxSurfaceDesc d = {};
        ASSERT_EQ(0, pBefore->GetDesc(&d));
        OsdTextOn(r.tOwner.tOsd, r.tOwner.bOsdChanged, nFont);
        Write();
        EXPECT_EQ(2, r.tEnc.Samples());
        // Compares the canvas after the write with the surface before it; growth in one direction
        // is enough to need a new surface.
        const bool bLarger = r.tEnc.m_nOsdWidth > int(d.dwWidth) || r.tEnc.m_nOsdHeight > int(d.dwHeight);
        TRdxSurfaceDesc dAfter = {};
        ASSERT_EQ(0, r.tEnc.OsdSurface()->GetDesc(&dAfter));
        if (bLarger) {
            bMade = true;
            EXPECT_EQ(uint32_t(r.tEnc.m_nOsdWidth), dAfter.dwWidth) << nFont;
            EXPECT_EQ(uint32_t(r.tEnc.m_nOsdHeight), dAfter.dwHeight) << nFont;
        } else {
            bKept = true;
            EXPECT_EQ(pBefore, r.tEnc.OsdSurface()) << nFont;
            EXPECT_EQ(d.dwWidth, dAfter.dwWidth) << nFont;
        }
    }
    // The loop does not assume which font outgrows the surface, so these two make sure that both
    // branches really ran.
    EXPECT_TRUE(bMade);
    EXPECT_TRUE(bKept);

    r.tOwner.tOsd.nEnable = 0;
    Write();
    EXPECT_EQ(1, r.tEnc.Samples());
}

// The bare record keeps its surface and device but has no session or allocator to join.
TEST_F(X86EncVm, ASurfaceWithoutASessionGetsADeviceOfItsOwnOrSystemMemory)
{
    ASSERT_NO_FATAL_FAILURE(FirstRecord());
    TVxSurfaceRecord tBare = m_tRec;
    tBare.pSession = nullptr;
    tBare.pAllocator = nullptr;
    TVEncParam t = X86Param(kW, kH, VX_ENC_TYPE_H264);
    {
        TX86Rig r;
        TVEncFrame f = SurfaceFrame(tBare, 0);
        ASSERT_EQ(0, r.Encode(f, t));
        EXPECT_EQ(VX_ENC_MEM_VIDEO, r.tEnc.MemoryMode());
        EXPECT_FALSE(r.tEnc.Joined());
        EXPECT_NE(nullptr, r.tEnc.Device());
        // Still video memory, but on a device other than the decoder's.
        EXPECT_NE(m_tRec.pDevice, static_cast<void *>(r.tEnc.Device()));
        EXPECT_EQ(1u, r.vFrames.size());
    }
    // Without a device of its own, or when the session refuses it, it reads
    // the surface into system memory.
    for (int bHandle : {0, 1}) {
        SCOPED_TRACE(bHandle ? "hand-over refused" : "no device");
        if (bHandle) {
            MfxFault(RDX_MFX_FAULT_SET_HANDLE, 1);
        } else {
            // Scripted to fail once, before the rig's first write, which is where the encoder
            // opens its device. The write must still return 0 and give one picture.
            SurfaceFault(RDX_FAULT_CREATE_DEVICE, 1);
        }
        TX86Rig r;
        TVEncFrame f = SurfaceFrame(tBare, 0);
        ASSERT_EQ(0, r.Encode(f, t));
        EXPECT_EQ(VX_ENC_MEM_SYSTEM, r.tEnc.MemoryMode());
        EXPECT_EQ(MFX_IOPATTERN_IN_SYSTEM_MEMORY, r.tEnc.Param().IOPattern);
        EXPECT_EQ(nullptr, r.tEnc.Device());
        EXPECT_EQ(1u, r.vFrames.size());
    }
}

// The first part calls the device set-up by itself; the second lets one frame through and then
// fails the next write.
TEST_F(X86EncVm, VideoMemoryFailuresGiveTheirCodes)
{
    {
        struct TCase {
            const char *szWhat;
            int nFault;
            int nCode;
        };
        const TCase at[] = {
            {"device", RDX_FAULT_CREATE_DEVICE, VX_ENC_DEVICE_FAILED},
            {"device manager", RDX_FAULT_CREATE_MANAGER, VX_ENC_NO_SERVICE},
            {"manager reset", RDX_FAULT_MANAGER_RESET, VX_ENC_MANAGER_RESET},
            {"none", -1, 0},
        };
        for (const TCase &c : at) {
            SCOPED_TRACE(c.szWhat);
            if (c.nFault >= 0) {
                SurfaceFault(c.nFault, 1);
            }
            TX86Rig r;
            EXPECT_EQ(c.nCode, r.tEnc.MfxD3DDeviceInit());
            EXPECT_EQ(VX_ENC_NO_SERVICE, r.tEnc.SubOsdSurface(kW, kH)) << "no processor service yet";
        }
    }
    ASSERT_NO_FATAL_FAILURE(FirstRecord());
    struct TCase {
        const char *szWhat;
        int nFault;
        bool bOsd;
        int nCode;
    };
    const TCase at[] = {
        {"blit", RDX_FAULT_BLIT, false, VX_ENC_BLT_FAILED},
        {"stretch", RDX_FAULT_STRETCH, false, VX_ENC_STRETCH_FAILED},
        {"sub-surface", RDX_FAULT_CREATE_SURFACE, true, VX_ENC_NO_SURFACE},
    };
    TVEncParam t = X86Param(kW, kH, VX_ENC_TYPE_H264);
    for (const TCase &c : at) {
        SCOPED_TRACE(c.szWhat);
        TX86Rig r;
        TVEncFrame f = SurfaceFrame(m_tRec, 0);
        // A good first frame opens the encoder, so the fault below hits the copy of the second
        // frame and not the opening.
        ASSERT_EQ(0, r.Encode(f, t));
        if (c.bOsd) {
            // Turned on after the first frame, so the sub-surface is first needed in the write
            // that is to fail.
            OsdTextOn(r.tOwner.tOsd, r.tOwner.bOsdChanged, 24);
        }
        SurfaceFault(c.nFault, 1);
        f.u32FrameId = 1;
        EXPECT_EQ(c.nCode, r.tEnc.VideoFrameWrite(&f, &t));
        f.u32FrameId = 2;
        EXPECT_EQ(0, r.Encode(f, t)) << "the next frame goes through";
        // Frames 0 and 2 come out; the failed frame 1 leaves no output behind.
        EXPECT_EQ(2u, r.vFrames.size());
    }
}
}  // namespace

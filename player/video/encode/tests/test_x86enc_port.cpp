// A decode port on the Media SDK decoder in window mode, its pictures handed
// to a port's re-encoder with hardware on, as the player's decode callback
// does: the encoder joins the decoder's session when the surfaces come, the
// OSD goes on them as a second sample, and a device reset reopens it.
#include <algorithm>
#include <functional>
#include <fstream>
#include <mutex>

#include "codectestutil.h"
#include "core/proxy/vxvideoreenc.h"
#include "rdxdllmanage.h"
#include "video/decode/vxvdapi.h"
#include "video/encode/vemodule.h"
#include "x11window.h"
#include "x86encfixture.h"

namespace {
const int kPortW = 320;
const int kPortH = 240;
// Has to match the number of packets in the clip, which Run checks. With stamps 40 apart the last
// picture carries 2000.
const int kPictures = 50;

struct TPortRun;
// What a test does with picture i, a surface record, after the re-encoder took it.
using FAfter = std::function<void(TPortRun &, int, const TVxSurfaceRecord &)>;
// Before the re-encoder takes picture i.
using FBefore = std::function<void(TPortRun &, int)>;

// Links the decoder's picture callback to the re-encoder and gathers what comes out. tLock covers
// what OnEncoded writes; the picture count and the input errors belong to the decode callback and
// are read once the port is closed.
struct TPortRun {
    CVideoReEncode tRe;
    std::function<std::vector<uint8_t>(int)> fnSystemPicture;
    // The first nSystemFrames pictures go in from memory and the later ones as the decoder's
    // surfaces.
    int nSystemFrames = 0;
    FBefore fnBefore;
    FAfter fnAfter;
    std::mutex tLock;
    int nPictures = 0;
    std::vector<int> vInputErrors;
    std::vector<uint8_t> vBytes;
    // Stamps of the key frames only; vStamps holds those of every encoded frame, in the order they
    // came.
    std::vector<uint64_t> vKeys;
    std::vector<uint64_t> vStamps;
    int nOut = 0;

    // Looked up anew at each call, since the stream may change its encoder. Null if there is no
    // port or stream yet, or if the encoder is not the Media SDK one.
    CVxX86Enc *Encoder()
    {
        CVEStream *p = tRe.EncoderPort() < 0 ? nullptr : VXVE_StreamAt(unsigned(tRe.EncoderPort()));
        return p == nullptr ? nullptr : dynamic_cast<CVxX86Enc *>(p->m_pEnc);
    }
    // The encoder's ring is small: a full ring is waited out, as a caller at
    // the picture rate would.
    int Input(__tVXFrameInfo &t)
    {
        int n = tRe.InputVideoData(&t);
        // Only the full-ring answer, 11, is retried, for about 30 s at most. The last code goes
        // back to the caller, so a ring that stays full counts as an input error.
        for (int i = 0; n == 11 && i < 3000; ++i) {
            usleep(10000);
            n = tRe.InputVideoData(&t);
        }
        return n;
    }
    // Runs one picture through in a fixed order: fnBefore, the input, fnAfter. Anything but a
    // surface record is passed over without being counted, so the index i numbers surfaces only.
    static void OnPicture(int nPort, __tVXFrameInfo *pFrame, void *pUser)
    {
        TPortRun *p = static_cast<TPortRun *>(pUser);
        if (nPort < 0 || pFrame == nullptr || pFrame->dwDataKind != RDX_DATA_SURFACE) {
            return;
        }
        const int i = p->nPictures++;
        // Still the decoder's own record when a memory picture is sent in its place, which lets
        // fnAfter compare the encoder's session with the decoder's in both phases.
        const TVxSurfaceRecord &rec = *reinterpret_cast<const TVxSurfaceRecord *>(pFrame->pData);
        if (p->fnBefore) {
            p->fnBefore(*p, i);
        }
        // Changes go into a copy, so the decoder's frame stays as it was.
        __tVXFrameInfo t = *pFrame;
        t.dwFrameType = RDX_MEDIA_H264;
        // Declared outside the branch because t.pData points into it until Input has returned.
        std::vector<uint8_t> v;
        if (i < p->nSystemFrames) {
            // What a port without surfaces hands over: a picture in memory.
            v = p->fnSystemPicture(i);
            t.pData = v.data();
            t.dwDataLen = uint32_t(v.size());
            t.dwDataKind = RDX_DATA_PICTURE;
            t.dwPicFormat = VX_PIX_I420;
        }
        const int n = p->Input(t);
        if (n != 0) {
            p->vInputErrors.push_back(i);
        }
        if (p->fnAfter) {
            p->fnAfter(*p, i, rec);
        }
    }
    static void OnEncoded(int, __tVXFrameInfo *pt, void *pUser)
    {
        TPortRun *p = static_cast<TPortRun *>(pUser);
        std::lock_guard<std::mutex> g(p->tLock);
        // Type 0 marks a key frame here.
        if (pt->dwFrameType == 0) {
            p->vKeys.push_back(pt->qwRawTimeStamp);
        }
        ++p->nOut;
        p->vStamps.push_back(pt->qwRawTimeStamp);
        p->vBytes.insert(p->vBytes.end(), pt->pData, pt->pData + pt->dwDataLen);
    }
    // 0 means that nothing has come out yet; it cannot be mistaken for a picture, as the first
    // stamp is 40.
    uint64_t LastStamp()
    {
        std::lock_guard<std::mutex> g(tLock);
        return vStamps.empty() ? 0 : vStamps.back();
    }
};

class X86EncPort : public X86EncLibs {
protected:
    // The base class goes first: the clip's paths and the start-up call below use what it sets up.
    static void SetUpTestSuite()
    {
        X86EncLibs::SetUpTestSuite();
        s_sClip = s_sDir + "/port.ts";
        s_sRaw = s_sDir + "/port.yuv";
        MakeClip320(s_sClip, s_sRaw);
        // The decode module finds the runtime in the engine's folder, that of the stand-ins.
        Dll_StartUp(s_hD3D9);
    }
    void SetUp() override
    {
        ASSERT_EQ(0, VXVD_Startup());
        m_hWnd = PortMemSurfaceCreate(640, 480);
    }
    void TearDown() override
    {
        // Still set only if Run gave up early; after a full run it is -1 and the port is already
        // closed. The window goes last, once no port can be drawing to it.
        if (m_nPort >= 0) {
            VXVD_StopVideoDec(m_nPort);
            VXVD_Close(m_nPort);
        }
        VXVD_Cleanup();
        X86EncLibs::TearDown();
        PortMemSurfaceDestroy(m_hWnd);
    }
    // Feeds the clip to a hardware decode port in window mode; waits (30 s at
    // most) for the last picture to be encoded; then releases the re-encoder.
    void Run(TPortRun &r)
    {
        r.fnSystemPicture = [](int i) { return I420At(s_sRaw, kPortW, kPortH, i); };
        TVEncParam t = X86Param(kPortW, kPortH, VX_ENC_TYPE_H264, 75, 1500);
        // The re-encoder is made ready before the decode port starts, because the first decoded
        // picture goes straight into it.
        ASSERT_EQ(0, r.tRe.ConfigReEncode(&t));
        ASSERT_EQ(0, r.tRe.EnableHwAcceleration(1));
        r.tRe.SetCallback(TPortRun::OnEncoded, &r);
        ASSERT_EQ(0, VXVD_Create(3, &m_nPort)); // hardware, Intel preferred
        // Decoding as fast as the stream comes: no picture is dropped as late.
        ASSERT_EQ(0, VXVD_SetRenderMode(m_nPort, 0));
        ASSERT_EQ(0, VXVD_Open(m_nPort, 8 << 20));
        ASSERT_EQ(0, VXVD_SetOutputMode(m_nPort, 0, reinterpret_cast<void *>(m_hWnd)));
        ASSERT_EQ(0, VXVD_SetDecCallBack(m_nPort, TPortRun::OnPicture, &r));
        ASSERT_EQ(0, VXVD_StartVideoDec(m_nPort));
        const std::vector<TClipPacket> a = ReadClipPackets(s_sClip);
        ASSERT_EQ(size_t(kPictures), a.size());
        uint32_t dwId = 0;
        for (const TClipPacket &p : a) {
            tagRawData d{};
            d.pData = const_cast<uint8_t *>(p.aby.data());
            d.dwDataSize = uint32_t(p.aby.size());
            d.byMediaType = RDX_MEDIA_H264;
            d.byFrameType = p.bKey ? RDX_FRAME_KEY : 1;
            d.dwFrameID = ++dwId;
            // Ids 1 to 50 give stamps 40 to 2000. The raw stamp comes out again with the encoded
            // frame, so picture i is known by (i + 1) * 40.
            d.dwTimeStamp = dwId * 40;
            d.qwRawTimeStamp = dwId * 40;
            d.byFrameRate = 25;
            d.wWidth = kPortW;
            d.wHeight = kPortH;
            int n = VXVD_InputVideoData(m_nPort, &d);
            // Any refusal is retried here, not just a full buffer, for about 30 s a packet.
            for (int i = 0; n != 0 && i < 3000; ++i) {
                usleep(10000);
                n = VXVD_InputVideoData(m_nPort, &d);
            }
            ASSERT_EQ(0, n) << dwId;
        }
        // Follows the last packet so that the decoder gives out the pictures it still holds;
        // without them the last stamp might not arrive.
        tagRawData tEos{};
        tEos.byMediaType = RDX_MEDIA_H264;
        tEos.byFrameType = RDX_FRAME_DRAIN;
        tEos.dwFrameID = ++dwId;
        ASSERT_EQ(0, VXVD_InputVideoData(m_nPort, &tEos));
        // Ends at stamp 2000 or after about 30 s. A timeout is not an error here, so a test has to
        // check for itself which pictures came out.
        for (int i = 0; i < 3000 && r.LastStamp() != uint64_t(kPictures) * 40; ++i) {
            usleep(10000);
        }
        // The decoder is stopped and closed first, so no picture can be handed to a re-encoder
        // that has been released.
        VXVD_StopVideoDec(m_nPort);
        VXVD_Close(m_nPort);
        // Keeps TearDown from closing the port a second time.
        m_nPort = -1;
        r.tRe.Release();
        r.tRe.SetCallback(nullptr, nullptr);
        EXPECT_EQ(kPictures, r.nPictures);
        EXPECT_TRUE(r.vInputErrors.empty()) << "first refused picture " << r.vInputErrors[0];
    }
    TPortWnd m_hWnd = 0;
    int m_nPort = -1;
    static inline std::string s_sClip;
    static inline std::string s_sRaw;
};

// Takes the encoder through three phases: its own session for pictures 0 to 4, the decoder's
// session from picture 5, and a reopened one from picture 30 after the reset.
TEST_F(X86EncPort, SurfacesAfterSystemMemoryJoinTheDecodersSessionAndAResetReopensIt)
{
    TPortRun r;
    r.nSystemFrames = 5;
    void *pOwnSession = nullptr;
    size_t nRing = 0;
    r.fnBefore = [](TPortRun &run, int i) {
        if (i == 30) {
            // Called between two pictures, so the closed state can be seen before picture 30 opens
            // the encoder again.
            run.tRe.ResetDevice();
            CVxX86Enc *p = run.Encoder();
            ASSERT_NE(nullptr, p);
            EXPECT_EQ(nullptr, p->Session()) << "the reset closes the joined encoder";
        }
    };
    r.fnAfter = [&](TPortRun &run, int i, const TVxSurfaceRecord &rec) {
        CVxX86Enc *p = run.Encoder();
        ASSERT_NE(nullptr, p) << i;
        if (i < run.nSystemFrames) {
            EXPECT_EQ(VX_ENC_MEM_SYSTEM, p->MemoryMode()) << i;
            EXPECT_FALSE(p->Joined()) << i;
            ASSERT_NE(nullptr, p->Session()) << i;
            EXPECT_NE(rec.pSession, static_cast<void *>(p->Session())) << i;
            pOwnSession = p->Session();
            return;
        }
        // Kept for the count of dropped pictures after the run, when the encoder is gone.
        nRing = size_t(p->RingSize());
        EXPECT_EQ(VX_ENC_MEM_VIDEO, p->MemoryMode()) << i;
        EXPECT_TRUE(p->Joined()) << i;
        // Joined means the very same session and device as in the decoder's record, not just equal
        // settings.
        EXPECT_EQ(rec.pSession, static_cast<void *>(p->Session())) << i;
        EXPECT_EQ(rec.pDevice, static_cast<void *>(p->Device())) << i;
        EXPECT_EQ(MFX_IOPATTERN_IN_VIDEO_MEMORY, p->Param().IOPattern) << i;
    };
    ASSERT_NO_FATAL_FAILURE(Run(r));
    EXPECT_NE(nullptr, pOwnSession);
    // Closing a session drops the pictures still queued in it: at most a
    // ring's worth before the join and before the reset, nothing else.
    ASSERT_GT(nRing, 0);
    std::vector<uint64_t> vWant;
    // Walks the expected stamps beside the received ones; k moves on only at a match. With a ring
    // of 4, for example, pictures 1 to 4 and 26 to 29 may be absent. A stamp that is repeated or
    // out of order stops k, and the comparison below then fails.
    for (size_t k = 0, i = 0; i < size_t(kPictures); ++i) {
        const uint64_t q = uint64_t(i + 1) * 40;
        const bool bMayDrop = (i < 5 && i + nRing >= 5) || (i < 30 && i + nRing >= 30);
        if (k < r.vStamps.size() && r.vStamps[k] == q) {
            vWant.push_back(q);
            ++k;
        } else {
            EXPECT_TRUE(bMayDrop) << "picture " << i << " was not encoded";
        }
    }
    ASSERT_EQ(vWant, r.vStamps) << "in order, each once";
    // Picture 5 is looked for as stamp 240 and picture 30 as 1240, and each must be there exactly
    // once.
    auto Key = [&](int i) { return std::count(r.vKeys.begin(), r.vKeys.end(), uint64_t(i + 1) * 40) == 1; };
    EXPECT_TRUE(Key(0));
    EXPECT_TRUE(Key(5)) << "the joined encoder starts anew";
    EXPECT_TRUE(Key(30)) << "and again after the reset";
    // The source pictures that were encoded, for ffmpeg's PSNR.
    const std::string sRef = s_sDir + "/port-joined-ref.yuv";
    {
        // The reference leaves out the dropped pictures, since one missing frame would shift all
        // later ones against the stream. The block closes the file before it is compared.
        std::ofstream f(sRef, std::ios::binary);
        for (uint64_t q : vWant) {
            // Back from stamp to picture: 240 / 40 - 1 = 5.
            const std::vector<uint8_t> v = I420At(s_sRaw, kPortW, kPortH, int(q / 40) - 1);
            f.write(reinterpret_cast<const char *>(v.data()), std::streamsize(v.size()));
        }
    }
    ExpectStream(r.vBytes, "port-joined.h264", sRef, kPortW, kPortH, "port, joined video memory");
}

// Changes the text at even pictures from 8 to 16 and takes it off at 18, checking the sample count
// throughout, the pixels at three pictures and the sub-surface at each change of size.
TEST_F(X86EncPort, TheOsdBlitsASecondSampleOverTheTextMaskOnly)
{
    TPortRun r;
    VX_OSD_MODECONFIG tOsd = {};
    int32_t bChanged = 0;
    // Picture, font size (0 off); the OSD is set before the picture goes in.
    const std::pair<int, int> atOsd[] = {{8, 24}, {10, 64}, {12, 24}, {14, 96}, {16, 16}, {18, 0}};
    std::vector<uint8_t> vSource;
    bool bMade = false, bKept = false;
    int nChecked = 0;
    IRdxSurface9 *pSubBefore = nullptr;
    int nSubW = 0, nSubH = 0;
    r.fnBefore = [&](TPortRun &run, int i) {
        for (const auto &o : atOsd) {
            if (o.first == i) {
                CVxX86Enc *p = run.Encoder();
                ASSERT_NE(nullptr, p);
                // Surface and size are noted before the new text goes in, so that the check after
                // the picture can tell a kept sub-surface from a new one.
                pSubBefore = p->OsdSurface();
                TRdxSurfaceDesc d = {};
                if (pSubBefore != nullptr) {
                    ASSERT_EQ(0, pSubBefore->GetDesc(&d));
                }
                nSubW = int(d.dwWidth);
                nSubH = int(d.dwHeight);
                OsdTextOn(tOsd, bChanged, o.second);
                // Size 0 stands for off, so picture 18 goes in with the OSD disabled.
                tOsd.nEnable = o.second != 0;
                ASSERT_EQ(0, VXVE_SetOsdParamEx(unsigned(run.tRe.EncoderPort()), &tOsd));
            }
        }
    };
    r.fnAfter = [&](TPortRun &run, int i, const TVxSurfaceRecord &rec) {
        CVxX86Enc *p = run.Encoder();
        ASSERT_NE(nullptr, p);
        const bool bOn = i >= 8 && i < 18;
        EXPECT_EQ(bOn ? 2 : 1, p->Samples()) << i;
        // The last picture before the text, the first with it and the first after it: three in
        // all, as nChecked confirms at the end.
        if (i != 7 && i != 8 && i != 18) {
            return;
        }
        // The picture went into the last entry written, read here before
        // the next write can reuse it.
        const int nIndex = (p->m_nWriteIndex + p->RingSize() - 1) % p->RingSize();
        // nIndex is one step back in the ring, with RingSize added first so that it wraps: in a
        // ring of 4 with the write index at 0 it is 3.
        vSource = SurfaceLuma(static_cast<IRdxSurface9 *>(rec.pSurface), kPortW, kPortH);
        const std::vector<uint8_t> v = SurfaceLuma(EncoderEntrySurface(*p, nIndex), kPortW, kPortH);
        ASSERT_EQ(size_t(kPortW * kPortH), v.size()) << i;
        if (bOn) {
            int nInside = 0, nOutside = 0;
            ASSERT_NO_FATAL_FAILURE(OsdMaskChanges(*p, vSource, v, kPortW, kPortH, &nInside, &nOutside));
            EXPECT_EQ(0, nOutside) << "pixels outside the text stay";
            EXPECT_GT(nInside, 50) << "the text is drawn";
        } else {
            ASSERT_EQ(vSource.size(), v.size());
            int nDiffer = 0;
            for (size_t k = 0; k < v.size(); ++k) {
                // A difference of up to 2 levels of luma still counts as the same pixel.
                nDiffer += abs(int(v[k]) - int(vSource[k])) > 2;
            }
            EXPECT_EQ(0, nDiffer) << i << ": without the OSD the picture is copied as it is";
        }
        ++nChecked;
    };
    // A larger canvas makes a new sub-surface, a smaller one keeps it.
    FAfter fnPictures = r.fnAfter;
    // fnPictures is a copy of the first handler, held by value. Calling r.fnAfter in here instead
    // would call this handler itself.
    r.fnAfter = [&, fnPictures](TPortRun &run, int i, const TVxSurfaceRecord &rec) {
        fnPictures(run, i, rec);
        // Leaves 10, 12, 14 and 16, the pictures at which the size of existing text changes.
        if (i < 10 || i > 16 || i % 2 != 0) {
            return;
        }
        CVxX86Enc *p = run.Encoder();
        ASSERT_NE(nullptr, p);
        TRdxSurfaceDesc d = {};
        ASSERT_NE(nullptr, p->OsdSurface());
        ASSERT_EQ(0, p->OsdSurface()->GetDesc(&d));
        // One larger side is enough for a new surface, which must then match the canvas exactly.
        // The comparison is with the surface and not the last canvas, so after size 64 a 24 fits
        // into what is there.
        if (p->m_nOsdWidth > nSubW || p->m_nOsdHeight > nSubH) {
            bMade = true;
            EXPECT_EQ(uint32_t(p->m_nOsdWidth), d.dwWidth) << i;
            EXPECT_EQ(uint32_t(p->m_nOsdHeight), d.dwHeight) << i;
        } else {
            bKept = true;
            EXPECT_EQ(pSubBefore, p->OsdSurface()) << i;
            EXPECT_EQ(uint32_t(nSubW), d.dwWidth) << i;
        }
    };
    ASSERT_NO_FATAL_FAILURE(Run(r));
    // All 50 are due here, unlike in the joined test: surfaces come from the start and there is no
    // reset, so no queue is dropped.
    EXPECT_EQ(kPictures, r.nOut) << "no session is closed: every picture is encoded";
    EXPECT_EQ(3, nChecked);
    // Both flags are needed because each picture takes just one of the branches; without them a
    // path that was never reached would pass unnoticed.
    EXPECT_TRUE(bMade);
    EXPECT_TRUE(bKept);
}
}  // namespace

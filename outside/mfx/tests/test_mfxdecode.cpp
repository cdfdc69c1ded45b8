// Sessions and decoding through the binding: every picture must match
// ffmpeg's own NV12 MD5, in system memory and through an allocator's
// surfaces; the bitstream and surface rules a caller relies on; the
// scripted faults; and a clean unload.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string.h>

#include <deque>
#include <fstream>
#include <iterator>

#include "mfxtestutil.h"
#include "rdxdllmanage.h"
#include "testpaths.h"
#include "threadcount.h"

namespace {
struct TClip {
    const char *szName;
    const char *szArgs;
    mfxU32 dwCodec;
    int nWidth;
    int nHeight;
};

// Tests pick clips by index, so the order matters: 0 and 1 are the small H.264 and HEVC clips with
// B-frames, 2 is the large one without.
const TClip kClips[] = {
    {"h264_360.264", "-s 640x360 -c:v libx264 -bf 2 -g 25 -f h264", MFX_CODEC_AVC, 640, 360},
    {"hevc_360.265", "-s 640x360 -c:v libx265 -x265-params log-level=error:bframes=2 -f hevc", MFX_CODEC_HEVC, 640,
     360},
    {"h264_1080.264", "-s 1920x1080 -c:v libx264 -preset veryfast -bf 0 -g 25 -f h264", MFX_CODEC_AVC, 1920, 1080},
};

std::string Clip(const TClip &t)
{
    const std::string s = MfxScratchDir() + "/" + t.szName;
    // Each clip is encoded once per process and then reused. If ffmpeg fails, the file stays
    // missing or empty, and the callers' checks on its content catch that.
    if (MfxReadFile(s).empty()) {
        MfxFfmpeg(std::string("-f lavfi -i testsrc2=rate=25:duration=2:size=") + std::to_string(t.nWidth) + "x" +
                  std::to_string(t.nHeight) + " -pix_fmt yuv420p " + t.szArgs + " '" + s + "'");
    }
    return s;
}

// A caller's bitstream: data comes in pieces; the buffer doubles when full.
struct CFeed {
    // m_t points into m_aBuf, so a copied CFeed would still refer to the first one's buffer; pass
    // it by reference.
    explicit CFeed(std::vector<uint8_t> aby, mfxU32 nMax) : m_aby(std::move(aby)), m_aBuf(nMax)
    {
        m_t.Data = m_aBuf.data();
        m_t.MaxLength = nMax;
    }
    // Tells only that the source is used up; unread bytes may remain in the bitstream.
    bool Eof() const { return m_nPos >= m_aby.size(); }
    void Fill()
    {
        // The decoder consumes by advancing DataOffset. Moving the unread rest to the front turns
        // the consumed part into room again: with 64 bytes, offset 40 and length 10, 54 bytes
        // become free. The ranges may overlap, hence memmove.
        if (m_t.DataOffset > 0) {
            memmove(m_t.Data, m_t.Data + m_t.DataOffset, m_t.DataLength);
            m_t.DataOffset = 0;
        }
        // Comes to 0 when the buffer is full or the source is at its end; the call then adds
        // nothing.
        const size_t n = std::min(m_aby.size() - m_nPos, static_cast<size_t>(m_t.MaxLength - m_t.DataLength));
        memcpy(m_t.Data + m_t.DataLength, m_aby.data() + m_nPos, n);
        m_nPos += n;
        m_t.DataLength += static_cast<mfxU32>(n);
    }
    void Grow()
    {
        // The unread bytes are copied to the front of the new buffer before the swap, while
        // m_t.Data still points into the old one.
        std::vector<uint8_t> a(m_aBuf.size() * 2);
        memcpy(a.data(), m_t.Data + m_t.DataOffset, m_t.DataLength);
        m_aBuf.swap(a);
        m_t.Data = m_aBuf.data();
        m_t.DataOffset = 0;
        m_t.MaxLength = static_cast<mfxU32>(m_aBuf.size());
    }
    std::vector<uint8_t> m_aby;
    std::vector<uint8_t> m_aBuf;
    size_t m_nPos = 0;
    mfxBitstream m_t{};
};

struct TDecoded {
    std::vector<std::string> aMd5;
    int nHeaderGrows = 0;
    mfxFrameInfo tInfo{};
    bool bAllUnlocked = false;
};

// Decodes as the engine does: header, surfaces, frames, then a drain.
void Decode(const TClip &c, bool bVideo, mfxU32 nFirstMax, TDecoded &r)
{
    mfxSession s = MfxOpen();
    ASSERT_NE(nullptr, s);
    CFeed tFeed(MfxReadFile(Clip(c)), nFirstMax);
    ASSERT_FALSE(tFeed.m_aby.empty());
    mfxVideoParam tPar{};
    tPar.mfx.CodecId = c.dwCodec;
    tFeed.Fill();
    mfxStatus n;
    // MORE_DATA has two remedies. If the buffer still has room, more bytes are enough; if it is
    // full of unread bytes, it has to grow first, or Fill could add nothing. From 64 bytes, three
    // growths reach 512. A source that ends without a header fails the test.
    while ((n = MFXVideoDECODE_DecodeHeader(s, &tFeed.m_t, &tPar)) == MFX_ERR_MORE_DATA) {
        ASSERT_FALSE(tFeed.Eof());
        if (tFeed.m_t.DataLength == tFeed.m_t.MaxLength) {
            tFeed.Grow();
            ++r.nHeaderGrows;
        }
        tFeed.Fill();
    }
    ASSERT_EQ(MFX_ERR_NONE, n);
    r.tInfo = tPar.mfx.FrameInfo;
    tPar.IOPattern = bVideo ? MFX_IOPATTERN_OUT_VIDEO_MEMORY : MFX_IOPATTERN_OUT_SYSTEM_MEMORY;
    tPar.AsyncDepth = 2;
    mfxFrameAllocRequest tReq{};
    ASSERT_EQ(MFX_ERR_NONE, MFXVideoDECODE_QueryIOSurf(s, &tPar, &tReq));
    ASSERT_GE(tReq.NumFrameSuggested, tPar.AsyncDepth);
    CMfxSurfaces tSurf(tReq.Info, tReq.NumFrameSuggested + 1, bVideo);
    int nManager = 0; // the device manager's stand-in handle
    if (bVideo) {
        // Handle, allocator and surfaces are all in place before Init, which refuses video memory
        // when the session has no allocator.
        ASSERT_EQ(MFX_ERR_NONE, MFXVideoCORE_SetHandle(s, MFX_HANDLE_D3D9_DEVICE_MANAGER, &nManager));
        ASSERT_EQ(MFX_ERR_NONE, MFXVideoCORE_SetFrameAllocator(s, tSurf.Allocator()));
        tSurf.Make(s);
    }
    ASSERT_EQ(MFX_ERR_NONE, MFXVideoDECODE_Init(s, &tPar));
    // Pictures wait here in output order and are synced first in, first out, so aMd5 lines up with
    // ffmpeg's list index by index.
    std::deque<std::pair<mfxFrameSurface1 *, mfxSyncPoint>> qPending;
    auto Take = [&]() {
        mfxFrameSurface1 *p = qPending.front().first;
        ASSERT_EQ(MFX_ERR_NONE, MFXVideoCORE_SyncOperation(s, qPending.front().second, 60000));
        qPending.pop_front();
        // Syncing may release the surface, but no decode call comes before the hash, so the
        // picture can't be overwritten yet. The copy keeps the memory id while Lock and Unlock
        // change the pointers in p->Data.
        mfxFrameData tData = p->Data;
        if (bVideo) {
            tSurf.Allocator()->Lock(tSurf.Allocator()->pthis, tData.MemId, &p->Data);
        }
        r.aMd5.push_back(MfxSurfaceMd5(*p));
        if (bVideo) {
            tSurf.Allocator()->Unlock(tSurf.Allocator()->pthis, tData.MemId, &p->Data);
        }
    };
    for (int nGuard = 0; nGuard < 100000; ++nGuard) {
        mfxFrameSurface1 *pWork = tSurf.Free();
        // Syncing the oldest picture is what frees a surface, so it is done when none is free or
        // three are waiting. With no free surface and nothing waiting, no progress would be
        // possible, hence the check.
        if (pWork == nullptr || qPending.size() >= 3) {
            ASSERT_FALSE(qPending.empty());
            Take();
            continue;
        }
        mfxFrameSurface1 *pOut = nullptr;
        mfxSyncPoint pSync = nullptr;
        // A null bitstream starts the drain, so it must wait until both the source and the
        // bitstream are empty; otherwise the last pictures would be lost.
        const bool bDrain = tFeed.Eof() && tFeed.m_t.DataLength == 0;
        n = MFXVideoDECODE_DecodeFrameAsync(s, bDrain ? nullptr : &tFeed.m_t, pWork, &pOut, &pSync);
        if (n == MFX_ERR_NONE) {
            ASSERT_NE(nullptr, pSync);
            ASSERT_GT(pOut->Data.Locked, 0); // held until synced
            qPending.emplace_back(pOut, pSync);
        } else if (n == MFX_ERR_MORE_DATA) {
            // During the drain MORE_DATA means that no picture is left; before that it asks for
            // the next piece of the stream.
            if (bDrain) {
                break;
            }
            tFeed.Fill();
        } else {
            // Nothing to do but go round again, where Free looks for another unlocked surface.
            ASSERT_EQ(MFX_ERR_MORE_SURFACE, n);
        }
    }
    while (!qPending.empty()) {
        Take();
    }
    // Checked before Close, which also lets go of locks and would hide a surface that syncing had
    // failed to release.
    r.bAllUnlocked = true;
    for (const mfxFrameSurface1 &t : tSurf.m_aSurface) {
        r.bAllUnlocked = r.bAllUnlocked && t.Data.Locked == 0;
    }
    if (bVideo) {
        EXPECT_GT(tSurf.m_nLocks, 0);
        EXPECT_EQ(tSurf.m_nLocks, tSurf.m_nUnlocks);
    }
    EXPECT_EQ(MFX_ERR_NONE, MFXVideoDECODE_Close(s));
    EXPECT_EQ(MFX_ERR_NONE, MFXClose(s));
}

// The parameters are an index into kClips and whether the surfaces lie in video memory.
class MfxDecode : public testing::TestWithParam<std::tuple<int, bool>> {
protected:
    // Runs once after the suite's last test. Each test closes its session itself, so none should
    // be open when the library goes.
    static void TearDownTestSuite() { Dll_CleanUp(); }
};

TEST_P(MfxDecode, EveryPictureMatchesFfmpeg)
{
    const TClip &c = kClips[std::get<0>(GetParam())];
    const std::vector<std::string> aWant = MfxFrameMd5(Clip(c));
    // Two seconds at 25 pictures a second. The fixed count also catches a clip that ffmpeg failed
    // to make, where two empty lists would match.
    ASSERT_EQ(50u, aWant.size());
    TDecoded r;
    Decode(c, std::get<1>(GetParam()), 2 * 1024 * 1024, r);
    ASSERT_EQ(aWant.size(), r.aMd5.size());
    for (size_t i = 0; i < aWant.size(); ++i) {
        EXPECT_EQ(aWant[i], r.aMd5[i]) << "picture " << i;
    }
    EXPECT_TRUE(r.bAllUnlocked);
    // Surfaces are whole macroblocks; the picture is the crop.
    EXPECT_EQ((c.nWidth + 15) & ~15, r.tInfo.Width);
    // For the 1080 clip, 1095 & ~15 gives 1088 rows with a crop of 1080; the 360 clips get 368.
    EXPECT_EQ((c.nHeight + 15) & ~15, r.tInfo.Height);
    EXPECT_EQ(c.nWidth, r.tInfo.CropW);
    EXPECT_EQ(c.nHeight, r.tInfo.CropH);
    EXPECT_EQ(static_cast<mfxU32>(MFX_FOURCC_NV12), r.tInfo.FourCC);
}

INSTANTIATE_TEST_SUITE_P(Clips, MfxDecode,
                         testing::Values(std::make_tuple(0, false), std::make_tuple(0, true),
                                         std::make_tuple(1, false), std::make_tuple(1, true),
                                         std::make_tuple(2, false)));

// An H.264 decoder in system memory on the first clip, all of it in the bitstream.
struct CAvcDecoder {
    // Fill runs once, so the buffer has to be larger than the clip. m_bOpen gathers each step's
    // success, and a failed header skips Init. There is no destructor: the test closes the
    // session.
    CAvcDecoder() : m_s(MfxOpen()), m_tFeed(MfxReadFile(Clip(kClips[0])), 4 * 1024 * 1024)
    {
        m_tFeed.Fill();
        m_tPar.mfx.CodecId = MFX_CODEC_AVC;
        m_bOpen = m_s != nullptr && MFXVideoDECODE_DecodeHeader(m_s, &m_tFeed.m_t, &m_tPar) == MFX_ERR_NONE;
        m_tPar.IOPattern = MFX_IOPATTERN_OUT_SYSTEM_MEMORY;
        m_bOpen = m_bOpen && MFXVideoDECODE_Init(m_s, &m_tPar) == MFX_ERR_NONE;
    }
    mfxSession m_s;
    CFeed m_tFeed;
    mfxVideoParam m_tPar{};
    bool m_bOpen = false;
};

class MfxDecodeRules : public testing::Test {
protected:
    static void TearDownTestSuite() { Dll_CleanUp(); }
};

// A header that does not fit answers MORE_DATA until the caller's buffer
// has grown round it; the pictures are the same.
TEST_F(MfxDecodeRules, HeaderLargerThanTheBitstreamWaitsForTheBufferToGrow)
{
    TDecoded r;
    // 64 bytes are too few for the header, so Decode has to go through its growing loop.
    Decode(kClips[0], false, 64, r);
    EXPECT_GE(r.nHeaderGrows, 3); // x264's header with its options runs past 512 bytes
    EXPECT_EQ(MfxFrameMd5(Clip(kClips[0])), r.aMd5);
}

// With a single surface, a picture that is not yet synced blocks the decoder. The second call must
// be refused without spoiling the stream, since the same call has to succeed after the sync.
TEST_F(MfxDecodeRules, HeldSurfaceAnswersMoreSurfaceUntilSynced)
{
    CAvcDecoder tDec;
    ASSERT_TRUE(tDec.m_bOpen);
    mfxSession s = tDec.m_s;
    CFeed &tFeed = tDec.m_tFeed;
    CMfxSurfaces tSurf(tDec.m_tPar.mfx.FrameInfo, 1, false);
    mfxFrameSurface1 *pOut = nullptr;
    mfxSyncPoint pSync = nullptr;
    mfxFrameSurface1 *pOnly = &tSurf.m_aSurface[0];
    ASSERT_EQ(MFX_ERR_NONE, MFXVideoDECODE_DecodeFrameAsync(s, &tFeed.m_t, pOnly, &pOut, &pSync));
    EXPECT_EQ(pOnly, pOut);
    EXPECT_EQ(1, pOnly->Data.Locked);
    mfxFrameSurface1 *pOut2 = nullptr;
    mfxSyncPoint pSync2 = nullptr;
    EXPECT_EQ(MFX_ERR_MORE_SURFACE, MFXVideoDECODE_DecodeFrameAsync(s, &tFeed.m_t, pOnly, &pOut2, &pSync2));
    EXPECT_EQ(MFX_ERR_NONE, MFXVideoCORE_SyncOperation(s, pSync, 1000));
    EXPECT_EQ(0, pOnly->Data.Locked);
    // Left without a sync on purpose, so that the surface is still held when Close is called.
    EXPECT_EQ(MFX_ERR_NONE, MFXVideoDECODE_DecodeFrameAsync(s, &tFeed.m_t, pOnly, &pOut2, &pSync2));
    // Closing lets go of what was never synced.
    EXPECT_EQ(MFX_ERR_NONE, MFXVideoDECODE_Close(s));
    EXPECT_EQ(0, pOnly->Data.Locked);
    EXPECT_EQ(MFX_ERR_NOT_INITIALIZED, MFXVideoDECODE_DecodeFrameAsync(s, &tFeed.m_t, pOnly, &pOut2, &pSync2));
    EXPECT_EQ(MFX_ERR_NONE, MFXClose(s));
}

TEST_F(MfxDecodeRules, SessionAnswersAndBadCalls)
{
    mfxSession s = MfxOpen();
    ASSERT_NE(nullptr, s);
    mfxIMPL nImpl = 0;
    EXPECT_EQ(MFX_ERR_NONE, MFXQueryIMPL(s, &nImpl));
    EXPECT_EQ(MFX_IMPL_HARDWARE, MFX_IMPL_BASETYPE(nImpl));
    mfxVersion tVersion{};
    EXPECT_EQ(MFX_ERR_NONE, MFXQueryVersion(s, &tVersion));
    EXPECT_EQ(1, tVersion.Major);
    // A clone is a session of its own: closing it must leave s usable, and the calls further down
    // rely on that.
    mfxSession sClone = nullptr;
    EXPECT_EQ(MFX_ERR_NONE, MFXCloneSession(s, &sClone));
    ASSERT_NE(nullptr, sClone);
    EXPECT_NE(s, sClone);
    EXPECT_EQ(MFX_ERR_NONE, MFXClose(sClone));
    TRdxMfxInitParam tInit{};
    tInit.Implementation = MFX_IMPL_HARDWARE;
    tInit.wVersionMajor = 1;
    mfxSession sEx = nullptr;
    EXPECT_EQ(MFX_ERR_NONE, MFXInitEx(tInit, &sEx));
    ASSERT_NE(nullptr, sEx);
    EXPECT_EQ(MFX_ERR_NONE, MFXClose(sEx));
    tInit.wVersionMajor = 2; // a later interface than this one
    EXPECT_EQ(MFX_ERR_UNSUPPORTED, MFXInitEx(tInit, &sEx));
    mfxVideoParam tPar{};
    // DataLength stays 0, so the refusal rests on the codec id, not on the bytes.
    tPar.mfx.CodecId = MFX_MAKEFOURCC('M', 'P', 'G', '2');
    mfxBitstream tBits{};
    uint8_t ab[16] = {};
    tBits.Data = ab;
    tBits.MaxLength = sizeof(ab);
    EXPECT_EQ(MFX_ERR_UNSUPPORTED, MFXVideoDECODE_DecodeHeader(s, &tBits, &tPar));
    EXPECT_EQ(MFX_ERR_UNSUPPORTED, MFXVideoDECODE_Init(s, &tPar));
    tPar.mfx.CodecId = MFX_CODEC_HEVC;
    EXPECT_NE(nullptr, MFXLoad_LoadPlugin(s, &tPar));
    EXPECT_NE(nullptr, MFXLoad_EncPlugin(s, &tPar));
    // Video memory without an allocator cannot be decoded into.
    tPar.mfx.FrameInfo.FourCC = MFX_FOURCC_NV12;
    // The codec is now HEVC and the format NV12, both supported, which leaves the missing
    // allocator as the reason to refuse.
    tPar.IOPattern = MFX_IOPATTERN_OUT_VIDEO_MEMORY;
    EXPECT_EQ(MFX_ERR_INVALID_VIDEO_PARAM, MFXVideoDECODE_Init(s, &tPar));
    EXPECT_EQ(MFX_ERR_NULL_PTR, MFXVideoCORE_SyncOperation(s, nullptr, 10));
    EXPECT_EQ(MFX_ERR_NONE, MFXClose(s));
}

// Each scripted fault answers its status as often as asked, then the call
// works again.
TEST_F(MfxDecodeRules, ScriptedFaultsAnswerOnceAskedThenClear)
{
    CAvcDecoder tDec;
    ASSERT_TRUE(tDec.m_bOpen);
    mfxSession s = tDec.m_s;
    CFeed &tFeed = tDec.m_tFeed;
    mfxVideoParam &tPar = tDec.m_tPar;
    PFRdxMfxTestScriptFault pfFault = MfxFaultEntry();
    ASSERT_NE(nullptr, pfFault);
    // Surfaces are unlocked again by the sync in each round, so Free finds one for every call.
    CMfxSurfaces tSurf(tPar.mfx.FrameInfo, 8, false);
    struct TCase {
        ERdxMfxFault eFault;
        int nCount;
        mfxStatus nWant;
    };
    const TCase kCases[] = {
        {RDX_MFX_FAULT_DEVICE_BUSY, 3, MFX_WRN_DEVICE_BUSY},
        {RDX_MFX_FAULT_DEVICE_LOST, 1, MFX_ERR_DEVICE_LOST},
        {RDX_MFX_FAULT_MORE_SURFACE, 2, MFX_ERR_MORE_SURFACE},
    };
    for (const TCase &c : kCases) {
        // Arms the fault for the next nCount calls. The loop uses up exactly that many, and the
        // call after it must decode normally, which also shows that the stream survived the
        // refusals.
        ASSERT_EQ(0, pfFault(c.eFault, c.nCount));
        mfxFrameSurface1 *pOut = nullptr;
        mfxSyncPoint pSync = nullptr;
        for (int i = 0; i < c.nCount; ++i) {
            EXPECT_EQ(c.nWant, MFXVideoDECODE_DecodeFrameAsync(s, &tFeed.m_t, tSurf.Free(), &pOut, &pSync))
                << c.eFault;
        }
        EXPECT_EQ(MFX_ERR_NONE, MFXVideoDECODE_DecodeFrameAsync(s, &tFeed.m_t, tSurf.Free(), &pOut, &pSync))
            << c.eFault;
        EXPECT_EQ(MFX_ERR_NONE, MFXVideoCORE_SyncOperation(s, pSync, 1000));
    }
    // A lost device is also what a sync can learn.
    mfxFrameSurface1 *pOut = nullptr;
    mfxSyncPoint pSync = nullptr;
    ASSERT_EQ(MFX_ERR_NONE, MFXVideoDECODE_DecodeFrameAsync(s, &tFeed.m_t, tSurf.Free(), &pOut, &pSync));
    // Armed between decode and sync, so that the sync is the call that meets it. The sync point
    // outlives the failure: the second try succeeds.
    ASSERT_EQ(0, pfFault(RDX_MFX_FAULT_DEVICE_LOST, 1));
    EXPECT_EQ(MFX_ERR_DEVICE_LOST, MFXVideoCORE_SyncOperation(s, pSync, 1000));
    EXPECT_EQ(MFX_ERR_NONE, MFXVideoCORE_SyncOperation(s, pSync, 1000));

    ASSERT_EQ(0, pfFault(RDX_MFX_FAULT_NO_PLUGIN, 1));
    EXPECT_EQ(nullptr, MFXLoad_LoadPlugin(s, &tPar));
    EXPECT_NE(nullptr, MFXLoad_LoadPlugin(s, &tPar));

    // The fault meets a new session while s stays open, so it isn't bound to the session that was
    // in use when it was armed.
    ASSERT_EQ(0, pfFault(RDX_MFX_FAULT_INIT, 1));
    mfxVersion tVersion{};
    tVersion.Major = 1;
    mfxSession s2 = nullptr;
    EXPECT_EQ(MFX_ERR_UNSUPPORTED, MFXInit(MFX_IMPL_HARDWARE_ANY, &tVersion, &s2));
    EXPECT_EQ(nullptr, s2);
    EXPECT_EQ(MFX_ERR_NONE, MFXInit(MFX_IMPL_HARDWARE, &tVersion, &s2));
    EXPECT_EQ(MFX_ERR_NONE, MFXClose(s2));

    // Disarms whatever is left, so that a later test doesn't meet it.
    EXPECT_EQ(0, pfFault(RDX_MFX_FAULT_NONE, 0));
    EXPECT_EQ(MFX_ERR_NONE, MFXVideoDECODE_Close(s));
    EXPECT_EQ(MFX_ERR_NONE, MFXClose(s));
}

// Searches the process's own memory map for the name as plain text, so any mapped path containing
// szLib counts.
bool Mapped(const char *szLib)
{
    std::ifstream t("/proc/self/maps");
    return std::string((std::istreambuf_iterator<char>(t)), std::istreambuf_iterator<char>()).find(szLib) !=
           std::string::npos;
}

// Decoding and encoding leave no thread behind, and the library unmaps.
TEST_F(MfxDecodeRules, LibraryUnloadsCleanly)
{
    // Earlier tests may have left the library loaded. Unloading it first gives the thread count
    // below a baseline without it.
    Dll_CleanUp();
    ASSERT_FALSE(Mapped("libmfxdll.so"));
    const int nThreads = CountThreads();
    TDecoded r;
    Decode(kClips[1], false, 2 * 1024 * 1024, r);
    EXPECT_EQ(50u, r.aMd5.size());
    // The encoders run threads of their own while open.
    for (mfxU32 dwCodec : {static_cast<mfxU32>(MFX_CODEC_AVC), static_cast<mfxU32>(MFX_CODEC_HEVC)}) {
        TEncoded tEnc;
        std::vector<bool> aIdr;
        MfxEncode(TEncCase{"unload.bin", dwCodec, 320, 240, 10, 300, 5, -1, ""}, 1 << 20, tEnc, aIdr);
        EXPECT_EQ(10u, tEnc.aType.size());
    }
    // Shows that the name is found while the library is loaded; without this, the check after the
    // unload could pass on a wrong name.
    EXPECT_TRUE(Mapped("libmfxdll.so"));
    EXPECT_EQ(0, Dll_CleanUp());
    EXPECT_FALSE(Mapped("libmfxdll.so"));
    EXPECT_EQ(nThreads, CountThreads());
}
}  // namespace

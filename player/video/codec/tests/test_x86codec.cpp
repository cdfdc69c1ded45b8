// The Media SDK decoder on the runtime stand-in, fed frame by frame as a
// stream feeds it: pictures against ffmpeg's own, the opening rules, the
// picture-waiting rule, the bitstream's growth and the scripted faults, in
// system memory and in window mode on a memory surface.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "codectestutil.h"
#include "core/api/rdxsettings.h"
#include "core/dllmanage/dllmanage.h"
#include "rdxdllmanage.h"
#include "rdxlog.h"
#include "testpaths.h"
#include "toolrun.h"
#include "video/codec/vxx86codec.h"
#include "x11window.h"

namespace {
// The stand-ins live beside the engine, where the binding finds them.
__attribute__((constructor)) void StandinsOnSearchPath() { RestartWithLibraryDir(BinaryPath("player")); }

using TPacket = TClipPacket;


std::vector<std::string> FrameMd5(const std::string &sClip, const char *szPixFmt)
{
    std::vector<std::string> a;
    for (const std::string &s :
         ToolLines(RunTool("ffmpeg -nostdin -v error -i '" + sClip + "' -f framemd5 -pix_fmt " + szPixFmt + " -"))) {
        a.push_back(s.substr(s.rfind(' ') + 1));
    }
    return a;
}

struct TClip {
    const char *szName;
    const char *szArgs;
    int nMediaType;
};

const TClip kClips[] = {
    {"h264", "-c:v libx264 -bf 2 -g 25", RDX_MEDIA_H264},
    {"h265", "-c:v libx265 -x265-params log-level=error:bframes=2:keyint=25", RDX_MEDIA_H265},
};

class X86Codec : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The engine's folder is that of the stand-ins.
        static void *s_hAnchor = dlopen(BinaryPath("player/librdxd3d9.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        Dll_StartUp(s_hAnchor);
        { CVxX86Codec tLoadsTheStandins; }
        if (getenv("RDX_TEST_LOG") != nullptr) {
            RdxConfigLog(RDX_LOG_STDOUT, 0xF, nullptr, 0, 0);
        }
        char ach[] = "/tmp/rdxx86.XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(ach));
        s_sDir = ach;
    }
    static void TearDownTestSuite()
    {
        Dll_CleanUp();
        ASSERT_EQ(0, system(("rm -rf '" + s_sDir + "'").c_str()));
    }
    void TearDown() override
    {
        if (PFRdxMfxTestScriptFault pf = Fault()) {
            pf(RDX_MFX_FAULT_NONE, 0);
        }
        if (PRdxStandinScriptFault pf = DeviceFault()) {
            for (int i = 0; i < RDX_FAULT_COUNT; ++i) {
                pf(i, 0);
            }
        }
        if (m_hWnd != 0) {
            PortMemSurfaceDestroy(m_hWnd);
        }
    }
    // Window mode on a memory surface of 640 x 480 on the 1920 x 1080 screen
    // that memory surfaces stand on.
    void InWindow(CVxX86Codec &c)
    {
        if (m_hWnd == 0) {
            m_hWnd = PortMemSurfaceCreate(640, 480);
        }
        c.m_nOutputMode = 0;
        c.m_hWnd = reinterpret_cast<void *>(m_hWnd);
    }
    // Feeds frames one by one, taking every picture at once; the MD5s, in order.
    static void FeedPart(CVxX86Codec &c, const std::vector<TPacket> &a, size_t nFrom, size_t nTo,
                         std::vector<std::string> *pas)
    {
        for (size_t i = nFrom; i < nTo; ++i) {
            tagRawData t = Frame(a[i], RDX_MEDIA_H264, static_cast<uint32_t>(i + 1));
            int n = c.VideoDecodeProcess(&t, 0);
            for (int nGuard = 0; n == VX_CODEC_PICTURE_WAITING && nGuard < 8; ++nGuard) {
                __tVXFrameInfo tOut{};
                while (c.GetOutputFrame(VX_OUT_TAKE, &tOut) == 0) {
                    pas->push_back(PictureMd5(tOut));
                }
                n = c.VideoDecodeProcess(&t, 0);
            }
            EXPECT_EQ(0, n) << "frame " << i;
        }
    }
    // Whatever came out is in ffmpeg's order, each picture the one ffmpeg has
    // there; a picture repeated at once (a lost device keeps its last record)
    // counts once.
    static size_t ExpectInOrder(const std::vector<std::string> &aWant, const std::vector<std::string> &aGot)
    {
        size_t nWant = 0;
        size_t nDistinct = 0;
        for (size_t i = 0; i < aGot.size(); ++i) {
            if (i > 0 && aGot[i] == aGot[i - 1]) {
                continue;
            }
            ++nDistinct;
            while (nWant < aWant.size() && aWant[nWant] != aGot[i]) {
                ++nWant;
            }
            EXPECT_LT(nWant, aWant.size()) << "picture " << i << ": one ffmpeg does not have, or out of order";
            ++nWant;
        }
        return nDistinct;
    }
    TPortWnd m_hWnd = 0;
    static PRdxStandinScriptFault DeviceFault()
    {
        void *h = DllManageHandle(RDX_LIB_D3D9);
        return h != nullptr ? reinterpret_cast<PRdxStandinScriptFault>(dlsym(h, "RdxStandinScriptFault")) : nullptr;
    }
    static PFRdxMfxTestScriptFault Fault()
    {
        void *h = DllManageHandle(RDX_LIB_MFX);
        return h != nullptr ? reinterpret_cast<PFRdxMfxTestScriptFault>(dlsym(h, RDX_MFX_FAULT_ENTRY)) : nullptr;
    }
    static std::string Clip(const TClip &c)
    {
        const std::string s = s_sDir + "/" + c.szName + ".ts";
        if (access(s.c_str(), R_OK) != 0) {
            const std::string sCmd = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=320x240:rate=25 -t 2 "
                                     "-pix_fmt yuv420p " + std::string(c.szArgs) + " -f mpegts '" + s + "' 2>&1";
            EXPECT_EQ("", RunTool(sCmd)) << sCmd;
        }
        return s;
    }
    static tagRawData Frame(const TPacket &p, int nMediaType, uint32_t dwId)
    {
        tagRawData t{};
        t.pData = const_cast<uint8_t *>(p.aby.data());
        t.dwDataSize = static_cast<uint32_t>(p.aby.size());
        t.byMediaType = static_cast<uint8_t>(nMediaType);
        t.byFrameType = p.bKey ? RDX_FRAME_KEY : 1;
        t.dwFrameID = dwId;
        t.dwTimeStamp = dwId * 40;
        t.byFrameRate = 25;
        t.wWidth = 320;
        t.wHeight = 240;
        return t;
    }
    // Feeds every packet as a stream does: a waiting picture is taken and
    // the frame offered again. The pictures' MD5s, in order.
    // With pasSnap, each taken picture is also snapshot (kind 0) as I420.
    static std::vector<std::string> Feed(CVxX86Codec &c, const std::vector<TPacket> &a, int nMediaType,
                                         int *pnWaits = nullptr, std::vector<std::string> *pasSnap = nullptr,
                                         uint8_t byFlags = 0)
    {
        std::vector<std::string> as;
        auto Take = [&](int nKind) {
            __tVXFrameInfo t{};
            int n;
            while ((n = c.GetOutputFrame(nKind, &t)) == 0) {
                EXPECT_EQ(320, t.wWidth);
                EXPECT_EQ(240, t.wHeight);
                EXPECT_EQ(static_cast<uint32_t>(RDX_PIC_NV12), t.dwPicFormat);
                as.push_back(PictureMd5(t));
                if (pasSnap != nullptr) {
                    __tVXFrameInfo tSnap{};
                    EXPECT_EQ(0, c.GetOutputFrame(VX_OUT_SNAPSHOT, &tSnap));
                    EXPECT_EQ(static_cast<uint32_t>(RDX_PIC_I420), tSnap.dwPicFormat);
                    EXPECT_EQ(t.nFrameID, tSnap.nFrameID);
                    pasSnap->push_back(Md5Hex(tSnap.pData, tSnap.dwDataLen));
                }
                t = __tVXFrameInfo();
            }
            return n;
        };
        for (size_t i = 0; i < a.size(); ++i) {
            tagRawData t = Frame(a[i], nMediaType, static_cast<uint32_t>(i + 1));
            t.byFrameType |= byFlags;
            int n = c.VideoDecodeProcess(&t, 0);
            for (int nGuard = 0; n == VX_CODEC_PICTURE_WAITING && nGuard < 4; ++nGuard) {
                if (pnWaits != nullptr) {
                    ++*pnWaits;
                }
                Take(VX_OUT_TAKE);
                n = c.VideoDecodeProcess(&t, 0);
            }
            EXPECT_EQ(0, n) << "frame " << i;
        }
        EXPECT_EQ(VX_CODEC_NO_PICTURE, Take(VX_OUT_FLUSH));
        return as;
    }
    static std::string s_sDir;
};
std::string X86Codec::s_sDir;

TEST_F(X86Codec, EveryPictureEqualsFfmpegsNv12)
{
    for (const TClip &c : kClips) {
        SCOPED_TRACE(c.szName);
        const std::vector<std::string> aWant = FrameMd5(Clip(c), "nv12");
        ASSERT_EQ(50u, aWant.size());
        const std::vector<TPacket> a = ReadClipPackets(Clip(c));
        CVxX86Codec tCodec;
        tCodec.m_nPort = 3;
        tCodec.m_nOutputMode = 1;
        int nWaits = 0;
        const std::vector<std::string> aGot = Feed(tCodec, a, c.nMediaType, &nWaits);
        EXPECT_TRUE(tCodec.Opened());
        EXPECT_GT(nWaits, 0); // a picture not taken holds the next frame back
        ASSERT_EQ(aWant.size(), aGot.size());
        for (size_t i = 0; i < aWant.size(); ++i) {
            EXPECT_EQ(aWant[i], aGot[i]) << "picture " << i;
        }
    }
}

TEST_F(X86Codec, SnapshotsEqualFfmpegsI420)
{
    const std::vector<std::string> aWant = FrameMd5(Clip(kClips[0]), "yuv420p");
    CVxX86Codec tCodec;
    tCodec.m_nOutputMode = 1;
    __tVXFrameInfo t{};
    EXPECT_EQ(VX_CODEC_NO_PICTURE, tCodec.GetOutputFrame(VX_OUT_SNAPSHOT, &t)); // nothing opened yet
    std::vector<std::string> aSnap;
    Feed(tCodec, ReadClipPackets(Clip(kClips[0])), RDX_MEDIA_H264, nullptr, &aSnap);
    EXPECT_EQ(aWant, aSnap);
}

// Device losses and surface shortages the runtime reports in the middle of a
// stream: the decoder starts again at the next key frame or synchronises its
// surfaces, and the pictures that come out are still the right ones.
TEST_F(X86Codec, RecoversFromScriptedFaults)
{
    struct TCase {
        const char *szName;
        int nFault;
        int nCount;
        size_t nAt;
        size_t nMinPictures;
    };
    const TCase kCases[] = {
        {"device lost", RDX_MFX_FAULT_DEVICE_LOST, 1, 10, 25},
        {"more surface", RDX_MFX_FAULT_MORE_SURFACE, 3, 10, 50},
    };
    const std::vector<std::string> aWant = FrameMd5(Clip(kClips[0]), "nv12");
    const std::vector<TPacket> a = ReadClipPackets(Clip(kClips[0]));
    PFRdxMfxTestScriptFault pf = Fault();
    ASSERT_NE(nullptr, pf);
    for (const TCase &k : kCases) {
        SCOPED_TRACE(k.szName);
        CVxX86Codec tCodec;
        tCodec.m_nOutputMode = 1;
        std::vector<TPacket> aHead(a.begin(), a.begin() + k.nAt);
        std::vector<TPacket> aTail(a.begin() + k.nAt, a.end());
        std::vector<std::string> aGot;
        // The first part, without its final drain: the fault hits a decoder in mid-stream.
        int nWaits = 0;
        for (size_t i = 0; i < aHead.size(); ++i) {
            tagRawData t = Frame(aHead[i], RDX_MEDIA_H264, static_cast<uint32_t>(i + 1));
            int n = tCodec.VideoDecodeProcess(&t, 0);
            while (n == VX_CODEC_PICTURE_WAITING && ++nWaits < 1000) {
                __tVXFrameInfo tOut{};
                while (tCodec.GetOutputFrame(VX_OUT_TAKE, &tOut) == 0) {
                    aGot.push_back(Md5Hex(tOut.pData, tOut.dwDataLen));
                }
                n = tCodec.VideoDecodeProcess(&t, 0);
            }
            EXPECT_EQ(0, n);
        }
        pf(k.nFault, k.nCount);
        for (const std::string &s : Feed(tCodec, aTail, RDX_MEDIA_H264)) {
            aGot.push_back(s);
        }
        pf(RDX_MFX_FAULT_NONE, 0);
        EXPECT_TRUE(tCodec.Opened());
        EXPECT_GE(aGot.size(), k.nMinPictures);
        ExpectInOrder(aWant, aGot);
    }
}

// A first frame as large as the whole bitstream, without a header in it:
// the bitstream doubles, and the stream decodes once its header comes.
TEST_F(X86Codec, AHeaderLargerThanTheBitstreamDoublesIt)
{
    const std::vector<std::string> aWant = FrameMd5(Clip(kClips[0]), "nv12");
    std::vector<TPacket> a = ReadClipPackets(Clip(kClips[0]));
    CVxX86Codec tCodec;
    tCodec.m_nOutputMode = 1;
    TPacket tBig{std::vector<uint8_t>(VX_MFX_BS_SIZE, 0), true};
    tagRawData t = Frame(tBig, RDX_MEDIA_H264, 1);
    EXPECT_EQ(0, tCodec.VideoDecodeProcess(&t, 0));
    EXPECT_FALSE(tCodec.Opened());
    EXPECT_EQ(2 * VX_MFX_BS_SIZE, tCodec.BitstreamMax());
    EXPECT_EQ(aWant, Feed(tCodec, a, RDX_MEDIA_H264));
    EXPECT_EQ(2 * VX_MFX_BS_SIZE, tCodec.BitstreamMax());
}

// Frames padded so that a few of them fill the bitstream: none is lost,
// every one comes out as its picture.
TEST_F(X86Codec, AFullBitstreamLosesNoFrame)
{
    const std::vector<std::string> aWant = FrameMd5(Clip(kClips[0]), "nv12");
    std::vector<TPacket> a = ReadClipPackets(Clip(kClips[0]));
    for (TPacket &p : a) {
        p.aby.resize(VX_MFX_BS_SIZE / 20 * 9, 0); // trailing zero bytes are part of the stream's syntax
    }
    CVxX86Codec tCodec;
    tCodec.m_nOutputMode = 1;
    EXPECT_EQ(aWant, Feed(tCodec, a, RDX_MEDIA_H264));
}

// A frame that no decoding can make room for is thrown away with 41; with
// the save switch on, the held bytes and the frame go to the debug folder
// first, named after the port.
TEST_F(X86Codec, AStuckBitstreamIsSavedAndThrownAway)
{
    const std::string sDebug = s_sDir + "/debug";
    RdxSetDebugDir(sDebug.c_str());
    const std::vector<TPacket> a = ReadClipPackets(Clip(kClips[0]));
    for (int nSave : {0, 1}) {
        SCOPED_TRACE(nSave);
        ASSERT_EQ(0, system(("rm -rf '" + sDebug + "'").c_str()));
        rdxsavebs(nSave);
        CVxX86Codec tCodec;
        tCodec.m_nPort = 5;
        tCodec.m_nOutputMode = 1;
        std::vector<TPacket> aHead(a.begin(), a.begin() + 3);
        Feed(tCodec, aHead, RDX_MEDIA_H264);
        TPacket tHuge{a[3].aby, false};
        tHuge.aby.resize(VX_MFX_BS_SIZE + 1, 0);
        tagRawData t = Frame(tHuge, RDX_MEDIA_H264, 4);
        EXPECT_EQ(VX_MFX_STUCK, tCodec.VideoDecodeProcess(&t, 0));
        const std::string sFiles = RunTool("ls '" + sDebug + "' 2>/dev/null");
        if (nSave == 1) {
            EXPECT_EQ(0u, sFiles.find("[5]savebs")) << sFiles;
            const std::string sName = sDebug + "/" + sFiles.substr(0, sFiles.find('\n'));
            EXPECT_EQ(std::to_string(VX_MFX_BS_SIZE + 1), RunTool("stat -c %s '" + sName + "'").substr(0, 7));
        } else {
            EXPECT_EQ("", sFiles);
        }
        // The stream goes on from its next frames.
        t = Frame(a[4], RDX_MEDIA_H264, 5);
        EXPECT_EQ(0, tCodec.VideoDecodeProcess(&t, 0));
    }
    rdxsavebs(0);
    RdxSetDebugDir("");
}

TEST_F(X86Codec, OpensOnlyAtAKeyFrameOfAFormatItDecodes)
{
    const std::vector<TPacket> a = ReadClipPackets(Clip(kClips[0]));
    ASSERT_GT(a.size(), 3u);
    ASSERT_TRUE(a[0].bKey);
    ASSERT_FALSE(a[1].bKey);
    {
        CVxX86Codec tCodec;
        tCodec.m_nOutputMode = 1;
        tagRawData t = Frame(a[1], RDX_MEDIA_H264, 2);
        EXPECT_EQ(0, tCodec.VideoDecodeProcess(&t, 0));
        EXPECT_FALSE(tCodec.Opened());
        t = Frame(a[0], RDX_MEDIA_H264, 1);
        EXPECT_EQ(0, tCodec.VideoDecodeProcess(&t, 0));
        EXPECT_TRUE(tCodec.Opened());
    }
    for (int nType : {RDX_MEDIA_MPEG4, RDX_MEDIA_SVAC}) {
        CVxX86Codec tCodec;
        tCodec.m_nOutputMode = 1;
        tagRawData t = Frame(a[0], nType, 1);
        EXPECT_EQ(VX_CODEC_HW_FAILED, tCodec.VideoDecodeProcess(&t, 0)) << nType;
        EXPECT_FALSE(tCodec.Opened());
    }
}

TEST_F(X86Codec, H265WithoutItsPlugInIsRefused)
{
    PFRdxMfxTestScriptFault pf = Fault();
    const std::vector<TPacket> a = ReadClipPackets(Clip(kClips[1]));
    CVxX86Codec tCodec;
    tCodec.m_nOutputMode = 1;
    ASSERT_NE(nullptr, pf);
    pf(RDX_MFX_FAULT_NO_PLUGIN, 1);
    tagRawData t = Frame(a[0], RDX_MEDIA_H265, 1);
    EXPECT_EQ(VX_CODEC_HW_FAILED, tCodec.VideoDecodeProcess(&t, 0));
    EXPECT_FALSE(tCodec.Opened());
}
// Window mode: a device of the decoder's own on the window, with a back
// buffer of its monitor's size; pictures stay in its surfaces and go out as
// direct-video records; snapshots read them back as I420.
TEST_F(X86Codec, WindowModeHandsOutSurfacesOfItsOwnDevice)
{
    for (const TClip &c : kClips) {
        SCOPED_TRACE(c.szName);
        const std::vector<std::string> aWant = FrameMd5(Clip(c), "nv12");
        const std::vector<std::string> aWantSnap = FrameMd5(Clip(c), "yuv420p");
        CVxX86Codec tCodec;
        InWindow(tCodec);
        std::vector<std::string> aSnap;
        EXPECT_EQ(aWant, Feed(tCodec, ReadClipPackets(Clip(c)), c.nMediaType, nullptr, &aSnap));
        EXPECT_EQ(aWantSnap, aSnap);
        ASSERT_TRUE(tCodec.VideoMemory());
        ASSERT_NE(nullptr, tCodec.Device());
        EXPECT_EQ(m_hWnd, tCodec.Device()->GetWindow());
        const TRdxPresentParams &t = tCodec.PresentParams();
        EXPECT_EQ(1920u, t.dwBackBufferWidth);
        EXPECT_EQ(1080u, t.dwBackBufferHeight);
        EXPECT_EQ(static_cast<uint32_t>(RDX_FMT_X8R8G8B8), t.dwBackBufferFormat);
        EXPECT_EQ(0x11u, t.dwFlags);
        EXPECT_EQ(1, t.bWindowed);
        EXPECT_EQ(0x80000000u, t.dwPresentationInterval); // immediate unless vertical sync is 1

        __tVXFrameInfo tPeek{};
        EXPECT_EQ(VX_CODEC_NO_PICTURE, tCodec.GetOutputFrame(VX_OUT_PEEK, &tPeek));
    }
    // The record of one picture, as the renderer reads it.
    const std::vector<TPacket> a = ReadClipPackets(Clip(kClips[0]));
    CVxX86Codec tCodec;
    InWindow(tCodec);
    __tVXFrameInfo t{};
    for (size_t i = 0; i < a.size() && tCodec.GetOutputFrame(VX_OUT_PEEK, &t) != 0; ++i) {
        tagRawData tIn = Frame(a[i], RDX_MEDIA_H264, static_cast<uint32_t>(i + 1));
        ASSERT_EQ(0, tCodec.VideoDecodeProcess(&tIn, 0));
    }
    ASSERT_EQ(static_cast<uint32_t>(RDX_DATA_SURFACE), t.dwDataKind);
    EXPECT_EQ(static_cast<uint32_t>(RDX_PIC_NV12), t.dwPicFormat);
    EXPECT_EQ(320u * 240 * 3 / 2, t.dwDataLen);
    const TVxSurfaceRecord &r = *reinterpret_cast<const TVxSurfaceRecord *>(t.pData);
    EXPECT_EQ(static_cast<void *>(tCodec.Device()), r.pDevice);
    EXPECT_EQ(reinterpret_cast<void *>(m_hWnd), r.hWnd);
    EXPECT_NE(nullptr, r.pAllocator);
    EXPECT_NE(nullptr, r.pSession);
    ASSERT_NE(nullptr, r.pDesc);
    EXPECT_EQ(r.pSurface, r.pDesc->pSurface);
    EXPECT_EQ(0, r.pDesc->nLeft);
    EXPECT_EQ(0, r.pDesc->nTop);
    EXPECT_EQ(320, r.pDesc->nRight);
    EXPECT_EQ(240, r.pDesc->nBottom);
    EXPECT_GE(r.pDesc->nSurfaceWidth, 320);
    EXPECT_GE(r.pDesc->nSurfaceHeight, 240);
}

TEST_F(X86Codec, WindowModeWithoutAReadableWindowIsRefused)
{
    const std::vector<TPacket> a = ReadClipPackets(Clip(kClips[0]));
    CVxX86Codec tCodec;
    tCodec.m_nOutputMode = 0;
    tagRawData t = Frame(a[0], RDX_MEDIA_H264, 1);
    EXPECT_EQ(VX_CODEC_HW_FAILED, tCodec.VideoDecodeProcess(&t, 0));
    EXPECT_EQ(nullptr, tCodec.Device());
}

// A back buffer smaller than the window's monitor now needs, or a new
// vertical-sync mode: device and decoder are made anew at the next frame,
// and decoding goes on from the next key frame. A smaller need keeps them.
TEST_F(X86Codec, WindowDeviceIsRemadeForALargerMonitorOrANewVSync)
{
    struct TCase {
        const char *szName;
        int nLimitBefore;
        int nLimitAfter;
        int nVSyncAfter;
        uint32_t dwWidth, dwHeight, dwInterval;
        bool bRemade;
    };
    const TCase kCases[] = {
        {"larger monitor", 2, 0, 2, 1920, 1080, 0x80000000u, true},
        {"vertical sync on", 0, 0, 1, 1920, 1080, 0u, true},
        {"smaller monitor", 0, 2, 2, 1920, 1080, 0x80000000u, false},
    };
    const std::vector<std::string> aWant = FrameMd5(Clip(kClips[0]), "nv12");
    const std::vector<TPacket> a = ReadClipPackets(Clip(kClips[0]));
    for (const TCase &k : kCases) {
        SCOPED_TRACE(k.szName);
        CVxX86Codec tCodec;
        InWindow(tCodec);
        tCodec.m_nBackBufferLimit = k.nLimitBefore;
        std::vector<std::string> aGot;
        FeedPart(tCodec, a, 0, 10, &aGot);
        ASSERT_NE(nullptr, tCodec.Device());
        EXPECT_EQ(k.nLimitBefore == 2 ? 1280u : 1920u, tCodec.PresentParams().dwBackBufferWidth);
        const size_t nBefore = aGot.size();
        tCodec.m_nBackBufferLimit = k.nLimitAfter;
        EXPECT_EQ(0, tCodec.SetVSync(k.nVSyncAfter));
        EXPECT_EQ(k.nVSyncAfter, tCodec.GetVSync());
        FeedPart(tCodec, a, 10, 11, &aGot);
        // Made anew, the decoder waits for its next key frame (frame 26).
        EXPECT_EQ(!k.bRemade, tCodec.Opened());
        FeedPart(tCodec, a, 11, a.size(), &aGot);
        ASSERT_NE(nullptr, tCodec.Device());
        EXPECT_EQ(k.dwWidth, tCodec.PresentParams().dwBackBufferWidth);
        EXPECT_EQ(k.dwHeight, tCodec.PresentParams().dwBackBufferHeight);
        EXPECT_EQ(k.dwInterval, tCodec.PresentParams().dwPresentationInterval);
        EXPECT_GT(aGot.size(), nBefore + 20);
        ExpectInOrder(aWant, aGot);
    }
}

// The device manager refused by the runtime: the decoder falls back to
// system memory, its pictures NV12 copies, and lets its own device go.
TEST_F(X86Codec, WindowModeFallsBackToSystemMemory)
{
    PFRdxMfxTestScriptFault pf = Fault();
    ASSERT_NE(nullptr, pf);
    pf(RDX_MFX_FAULT_SET_HANDLE, 1);
    CVxX86Codec tCodec;
    InWindow(tCodec);
    EXPECT_EQ(FrameMd5(Clip(kClips[0]), "nv12"), Feed(tCodec, ReadClipPackets(Clip(kClips[0])), RDX_MEDIA_H264));
    EXPECT_EQ(1, tCodec.m_nOutputMode);
    EXPECT_FALSE(tCodec.VideoMemory());
    EXPECT_EQ(nullptr, tCodec.Device());
}

// A device lost in mid-stream: the runtime's error resets the device in
// place and the decoder with it (at a key frame, whose header is in the
// bitstream), and decoding goes on; a reset that fails closes the decoder,
// which opens again on a new device at the next key frame.
TEST_F(X86Codec, WindowDeviceLossIsResetAndDecodingGoesOn)
{
    struct TCase {
        const char *szName;
        size_t nAt;
        int nResetFaults;
        size_t nMinPictures;
    };
    const TCase kCases[] = {{"reset", 25, 0, 40}, {"reset fails", 10, 1, 25}};
    PFRdxMfxTestScriptFault pf = Fault();
    PRdxStandinScriptFault pfDevice = DeviceFault();
    ASSERT_NE(nullptr, pf);
    ASSERT_NE(nullptr, pfDevice);
    const std::vector<std::string> aWant = FrameMd5(Clip(kClips[0]), "nv12");
    const std::vector<TPacket> a = ReadClipPackets(Clip(kClips[0]));
    ASSERT_TRUE(a[25].bKey);
    for (const TCase &k : kCases) {
        SCOPED_TRACE(k.szName);
        CVxX86Codec tCodec;
        InWindow(tCodec);
        std::vector<std::string> aGot;
        FeedPart(tCodec, a, 0, k.nAt, &aGot);
        ASSERT_NE(nullptr, tCodec.Device());
        const IRdxDevice9Ex *pBefore = tCodec.Device();
        pfDevice(RDX_FAULT_DEVICE_LOST, 1);
        EXPECT_NE(0, tCodec.Device()->TestCooperativeLevel());
        pfDevice(RDX_FAULT_RESET, k.nResetFaults);
        pf(RDX_MFX_FAULT_DEVICE_LOST, 1);
        FeedPart(tCodec, a, k.nAt, k.nAt + 1, &aGot);
        EXPECT_EQ(k.nResetFaults == 0, tCodec.Opened());
        if (k.nResetFaults == 0) {
            EXPECT_EQ(pBefore, tCodec.Device());
        }
        FeedPart(tCodec, a, k.nAt + 1, a.size(), &aGot);
        ASSERT_NE(nullptr, tCodec.Device());
        EXPECT_EQ(0, tCodec.Device()->TestCooperativeLevel());
        EXPECT_TRUE(tCodec.Opened());
        EXPECT_GE(ExpectInOrder(aWant, aGot), k.nMinPictures);
    }
}
// With the secondary-adapter flag the device goes on the adapter the
// runtime's session landed on; the 3-D stand-in has only the first, so a
// session on the second one cannot open in window mode.
TEST_F(X86Codec, WindowDeviceTakesTheRuntimesAdapterWhenAsked)
{
    struct TCase {
        int bSecondary;
        int nSecondAdapter;
        int nResult;
    };
    const TCase kCases[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, VX_CODEC_HW_FAILED}};
    PFRdxMfxTestScriptFault pf = Fault();
    ASSERT_NE(nullptr, pf);
    const std::vector<TPacket> a = ReadClipPackets(Clip(kClips[0]));
    for (const TCase &k : kCases) {
        SCOPED_TRACE(testing::Message() << "flag " << k.bSecondary << ", second adapter " << k.nSecondAdapter);
        pf(RDX_MFX_FAULT_SECOND_ADAPTER, k.nSecondAdapter);
        CVxX86Codec tCodec;
        InWindow(tCodec);
        EXPECT_EQ(0, tCodec.SetUseSecondaryAdapter(k.bSecondary));
        tagRawData t = Frame(a[0], RDX_MEDIA_H264, 1);
        EXPECT_EQ(k.nResult, tCodec.VideoDecodeProcess(&t, 0));
        EXPECT_EQ(k.nResult == 0, tCodec.Device() != nullptr);
    }
}
}  // namespace

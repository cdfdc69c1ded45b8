// Shared by the Media SDK encoder's tests: the runtime and surface stand-ins
// beside the engine, an Intel adapter in the adapter list, their scripted
// faults, and an encoder driven by hand with its output collected.
#ifndef RENDIX_VIDEO_ENCODE_TESTS_X86ENCFIXTURE_H
#define RENDIX_VIDEO_ENCODE_TESTS_X86ENCFIXTURE_H

#include <dlfcn.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "rdxd3d9.h"
#include "rdxlog.h"
#include "rdxmfx.h"
#include "vencfixture.h"
#include "video/encode/vxx86enc.h"
#include "vxveapi.h"

class X86EncLibs : public VencLibs {
protected:
    static void SetUpTestSuite()
    {
        VencLibs::SetUpTestSuite();
        if (getenv("RDX_TEST_LOG") != nullptr) {
            RdxConfigLog(RDX_LOG_STDOUT, 0xF, nullptr, 0, 0);
        }
        s_sAdapters = s_sDir + "/adapters";
        std::ofstream(s_sAdapters) << "PCI\\VEN_8086&DEV_3E92|\\\\.\\DISPLAY1|Intel(R) UHD Graphics 630|5\n";
        setenv("RDX_DISPLAY_DEVICES_FILE", s_sAdapters.c_str(), 1);
        ASSERT_EQ(0, VXVE_Startup());
        // Held open for the process, so the scripted faults outlive the
        // binding's own loads and what the codecs keep is no leak.
        s_hMfx = dlopen(BinaryPath("player/libmfxdll.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        s_hD3D9 = dlopen(BinaryPath("player/librdxd3d9.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        s_hDxva2 = dlopen(BinaryPath("player/librdxdxva2.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, s_hMfx) << dlerror();
        ASSERT_NE(nullptr, s_hD3D9) << dlerror();
        ASSERT_NE(nullptr, s_hDxva2) << dlerror();
    }
    static void TearDownTestSuite()
    {
        VXVE_Cleanup();
        unsetenv("RDX_DISPLAY_DEVICES_FILE");
        VencLibs::TearDownTestSuite();
    }
    void TearDown() override
    {
        MfxFault(RDX_MFX_FAULT_NONE, 0);
        for (int i = 0; i < RDX_FAULT_COUNT; ++i) {
            SurfaceFault(i, 0);
        }
    }
    static void MfxFault(int nFault, int nCount)
    {
        auto pf = reinterpret_cast<PFRdxMfxTestScriptFault>(dlsym(s_hMfx, RDX_MFX_FAULT_ENTRY));
        if (pf != nullptr) {
            pf(nFault, nCount);
        }
    }
    // Each of the two surface libraries keeps its own script; a fault only
    // fires in the one whose call it names.
    static void SurfaceFault(int nFault, int nCount)
    {
        for (void *h : {s_hD3D9, s_hDxva2}) {
            auto pf = reinterpret_cast<PRdxStandinScriptFault>(dlsym(h, "RdxStandinScriptFault"));
            if (pf != nullptr) {
                pf(nFault, nCount);
            }
        }
    }
    // Two seconds of 320 x 240 H.264 in MPEG-TS without B-frames, and its
    // pictures decoded by ffmpeg as raw I420.
    static void MakeClip320(const std::string &sClip, const std::string &sRaw)
    {
        RunTool("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=320x240:rate=25 -t 2 -pix_fmt yuv420p "
                "-c:v libx264 -bf 0 -g 25 -f mpegts " + sClip);
        RunTool("ffmpeg -nostdin -v error -y -i " + sClip + " -f rawvideo -pix_fmt yuv420p " + sRaw);
    }
    // One raw frame of a file of W x H I420 pictures.
    static std::vector<uint8_t> I420At(const std::string &sFile, int nW, int nH, int nIndex)
    {
        const size_t u = size_t(nW) * size_t(nH) * 3 / 2;
        std::vector<uint8_t> v(u);
        std::ifstream f(sFile, std::ios::binary);
        f.seekg(std::streamoff(u) * nIndex);
        f.read(reinterpret_cast<char *>(v.data()), std::streamsize(u));
        return v;
    }
    // "width,height" of a stream as ffprobe reads it.
    static std::string StreamSize(const std::string &sStream)
    {
        std::string s = RunTool("ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 " +
                                sStream);
        while (!s.empty() && (s.back() == '\n' || s.back() == ',')) {
            s.pop_back();
        }
        return s;
    }
    // ffmpeg's PSNR of an encoded stream against raw I420 pictures.
    static double StreamPsnr(const std::string &sStream, const std::string &sRaw, int nW, int nH)
    {
        const std::string s = RunTool("ffmpeg -nostdin -v info -i " + sStream + " -f rawvideo -pix_fmt yuv420p -s " +
                                      std::to_string(nW) + "x" + std::to_string(nH) + " -i " + sRaw +
                                      " -lavfi '[0:v][1:v]psnr' -f null - 2>&1");
        const size_t n = s.find("average:");
        return n == std::string::npos ? 0 : atof(s.c_str() + n + 8);
    }
    // Saves an encoded stream under the scratch folder and checks it as a
    // player sees it: its size, and PSNR against the source; the path.
    static std::string ExpectStream(const std::vector<uint8_t> &vBytes, const std::string &sName,
                                    const std::string &sRaw, int nW, int nH, const char *szWhat)
    {
        const std::string sOut = s_sDir + "/" + sName;
        VeWrite(sOut, vBytes);
        EXPECT_EQ(std::to_string(nW) + "," + std::to_string(nH), StreamSize(sOut));
        const double dPsnr = StreamPsnr(sOut, sRaw, nW, nH);
        EXPECT_GE(dPsnr, 30.0);
        printf("%s: PSNR %.1f dB\n", szWhat, dPsnr);
        return sOut;
    }
    static inline std::string s_sAdapters;
    static inline void *s_hMfx = nullptr;
    static inline void *s_hD3D9 = nullptr;
    static inline void *s_hDxva2 = nullptr;
};

// An encoder with an owner of its own, its output gathered.
struct TX86Rig {
    TVEncOwner tOwner = {};
    CVxX86Enc tEnc;
    std::vector<uint8_t> vBytes;
    std::vector<TVEncOutFrame> vFrames;

    TX86Rig()
    {
        tOwner.nPort = 3;
        tOwner.nEncKind = VX_ENC_HW;
        tEnc.m_ptOwner = &tOwner;
        tEnc.SetCallBack(Collect, this);
    }
    static void Collect(TVEncOutFrame *pt, void *p)
    {
        TX86Rig *pr = static_cast<TX86Rig *>(p);
        pr->vBytes.insert(pr->vBytes.end(), pt->pbyData, pt->pbyData + pt->u32Size);
        pr->vFrames.push_back(*pt);
    }
    // Writes the frame and encodes what waits; the write's result.
    int Encode(TVEncFrame &f, TVEncParam &t)
    {
        const int n = tEnc.VideoFrameWrite(&f, &t);
        for (int i = 0; i < 8 && tEnc.Run() != VX_ENC_NO_FRAME; ++i) {
        }
        return n;
    }
};

inline TVEncParam X86Param(int nW, int nH, int nType, int nKey = 0, int nKbps = 3000)
{
    TVEncParam t = {};
    t.l32Fps = 25;
    t.l32BitRate = nKbps;
    t.l32Width = nW;
    t.l32Height = nH;
    t.l32Key = nKey;
    t.l32Profile = nType == VX_ENC_TYPE_H264 ? VX_ENC_HIGH : 0;
    t.l32Type = nType;
    return t;
}

inline TVEncFrame X86I420Frame(std::vector<uint8_t> &v, int nW, int nH, uint32_t nId)
{
    TVEncFrame f = {};
    f.pbyData = v.data();
    f.u32Len = uint32_t(v.size());
    f.l32Width = nW;
    f.l32Height = nH;
    f.u64NetStamp = uint64_t(nId) * 40;
    f.u64RawStamp = uint64_t(nId) * 40;
    f.u32FrameId = nId;
    f.u32PixelType = VX_PIX_I420;
    f.u32FrameRate = 25;
    return f;
}

// The luma of a surface's top-left W x H; empty when it cannot be read.
inline std::vector<uint8_t> SurfaceLuma(IRdxSurface9 *p, int nW, int nH)
{
    std::vector<uint8_t> v;
    TRdxLockedRect t = {};
    if (p == nullptr || p->LockRect(&t, nullptr, RDX_LOCK_READONLY) != 0) {
        return v;
    }
    for (int y = 0; y < nH; ++y) {
        const uint8_t *pRow = static_cast<const uint8_t *>(t.pBits) + size_t(t.nPitch) * size_t(y);
        v.insert(v.end(), pRow, pRow + nW);
    }
    p->UnlockRect();
    return v;
}

// The video surface behind a ring entry of an encoder in video memory.
inline IRdxSurface9 *EncoderEntrySurface(const CVxX86Enc &e, int nIndex)
{
    mfxFrameAllocator *pa = e.Allocator();
    mfxHDL h = nullptr;
    if (pa == nullptr || e.Ring() == nullptr || pa->GetHDL(pa->pthis, e.Ring()[nIndex].tSurface.Data.MemId, &h) != 0) {
        return nullptr;
    }
    return static_cast<IRdxSurface9 *>(h);
}

inline void OsdTextOn(VX_OSD_MODECONFIG &t, int32_t &bChanged, int nFontSize)
{
    t.dwSize = VX_OSD_MODECONFIG_SIZE;
    t.nEnable = 1;
    t.dwColor = 0xFFFFFF00u;
    t.nFontSize = nFontSize;
    snprintf(t.szText, sizeof(t.szText), "%s", "CAM 7");
    bChanged = 1;
}

// Luma pixels that changed by the OSD blit, inside the text (opaque in the
// canvas) and outside it (transparent); the canvas is stored bottom-up.
inline void OsdMaskChanges(const CVxX86Enc &e, const std::vector<uint8_t> &vBefore,
                           const std::vector<uint8_t> &vAfter, int nW, int nH, int *pnInside, int *pnOutside)
{
    const int nCw = e.m_nOsdWidth, nCh = e.m_nOsdHeight;
    ASSERT_NE(nullptr, e.OsdPixels());
    ASSERT_GE(nCw, nW);
    ASSERT_GE(nCh, nH);
    ASSERT_EQ(size_t(nW) * size_t(nH), vBefore.size());
    ASSERT_EQ(vBefore.size(), vAfter.size());
    *pnInside = *pnOutside = 0;
    for (int y = 0; y < nH; ++y) {
        for (int x = 0; x < nW; ++x) {
            const uint8_t byAlpha = e.OsdPixels()[(size_t(nCh - 1 - y) * nCw + x) * 4 + 3];
            const size_t i = size_t(y) * nW + x;
            const bool bChanged = abs(int(vAfter[i]) - int(vBefore[i])) > 2;
            if (byAlpha == 0) {
                *pnOutside += bChanged;
            } else if (byAlpha == 255) {
                *pnInside += bChanged;
            }
        }
    }
}

#endif

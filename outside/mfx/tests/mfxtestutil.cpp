/*
 * Supplies the tests with input made by ffmpeg and turns results into MD5 text that can be held
 * against ffmpeg's own. MfxOpen comes before MfxFaultEntry, which looks its entry up in the loaded
 * library. CMfxSurfaces plays the application's side of the frame allocator: its memory ids point
 * at buffers it owns, and Make ties surfaces to them. MfxEncode joins the parts: CMfxRawSource
 * yields a packed picture, MfxFillSurface spreads it over a surface, and the encoder's output goes
 * to a file in the scratch folder.
 */
#include "mfxtestutil.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <sstream>

extern "C" {
#include <libavutil/md5.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include "core/dllmanage/dllmanage.h"
#include "core/dllmanage/dllmodules.h"
#include "rdxdllmanage.h"
#include "testpaths.h"
#include "toolrun.h"

namespace {
std::string g_strScratch;

// Runs from atexit. It is registered after g_strScratch was built, so it runs before that string
// is destroyed.
void RemoveScratch()
{
    if (!g_strScratch.empty()) {
        RunTool("rm -rf '" + g_strScratch + "'");
    }
}

// High nibble first and in lower case, as ffmpeg prints its hashes, so that the strings compare
// directly: 0xa5 gives a5.
std::string Hex(const uint8_t *p, size_t n)
{
    static const char kHex[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += kHex[p[i] >> 4];
        s += kHex[p[i] & 15];
    }
    return s;
}
}  // namespace

// Made on the first call and shared from then on. If mkdtemp fails, the string stays empty, no
// removal is registered and the next call tries again.
std::string MfxScratchDir()
{
    if (g_strScratch.empty()) {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array, not a
        // pointer to a literal.
        char ach[] = "/tmp/mfxtest.XXXXXX";
        if (mkdtemp(ach) != nullptr) {
            g_strScratch = ach;
            atexit(RemoveScratch);
        }
    }
    return g_strScratch;
}

bool MfxFfmpeg(const std::string &strArgs)
{
    // The shell prints ok only when ffmpeg exits with 0, and ffmpeg's own output is discarded, so
    // the text alone tells success. Paths inside strArgs must already be quoted by the caller.
    return RunTool("ffmpeg -nostdin -hide_banner -loglevel error -y " + strArgs + " >/dev/null 2>&1 && echo ok") ==
           "ok\n";
}

std::vector<uint8_t> MfxReadFile(const std::string &strPath)
{
    // A file that cannot be opened gives an empty vector, just as an empty file does.
    std::ifstream t(strPath, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(t)), std::istreambuf_iterator<char>());
}

std::vector<std::string> MfxFrameMd5(const std::string &strPath)
{
    std::istringstream t(RunTool("ffmpeg -nostdin -loglevel error -i '" + strPath +
                                 "' -f framemd5 -pix_fmt nv12 - 2>/dev/null"));
    std::vector<std::string> a;
    std::string sLine;
    while (std::getline(t, sLine)) {
        // Header lines start with #. A picture's line is comma-separated with the hash last, so
        // the text after the last comma is kept, less its leading spaces. A failed run prints no
        // such lines and gives an empty list.
        if (sLine.empty() || sLine[0] == '#') {
            continue;
        }
        a.push_back(sLine.substr(sLine.rfind(',') + 1));
        a.back().erase(0, a.back().find_first_not_of(' '));
    }
    return a;
}

std::string MfxSurfaceMd5(const mfxFrameSurface1 &t)
{
    AVMD5 *p = av_md5_alloc();
    av_md5_init(p);
    const mfxFrameInfo &i = t.Info;
    const int nPitch = t.Data.Pitch;
    // Only crop bytes are hashed, row by row, so pitch and padding don't affect the result. A
    // 640x360 picture gives 360 luma and 180 chroma rows of 640 bytes, 345600 in all.
    for (int y = 0; y < i.CropH; ++y) {
        av_md5_update(p, t.Data.Y + static_cast<size_t>(i.CropY + y) * nPitch + i.CropX, i.CropW);
    }
    // Chroma has half the rows, but U and V alternate within a row, so the width and CropX stay
    // the same in bytes. CropX must be even, or the row would start on a V.
    for (int y = 0; y < i.CropH / 2; ++y) {
        av_md5_update(p, t.Data.UV + static_cast<size_t>(i.CropY / 2 + y) * nPitch + i.CropX, i.CropW);
    }
    uint8_t ab[16];
    av_md5_final(p, ab);
    av_free(p);
    return Hex(ab, sizeof(ab));
}

mfxSession MfxOpen()
{
    // The engine's folder is that of the stand-ins.
    static void *s_hAnchor = dlopen(BinaryPath("player/librdxd3d9.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    // Repeated on each open, because tests call Dll_CleanUp in between, while the anchor library
    // above is opened just once per process.
    Dll_StartUp(s_hAnchor);
    mfxVersion tVersion{};
    tVersion.Major = 1;
    mfxSession s = nullptr;
    if (MFXInit(MFX_IMPL_HARDWARE_ANY, &tVersion, &s) != MFX_ERR_NONE) {
        return nullptr;
    }
    return s;
}

PFRdxMfxTestScriptFault MfxFaultEntry()
{
    // Looked up afresh on each call: a pointer kept across Dll_CleanUp would lead into an unmapped
    // library. Gives null when the manager has no handle for the library.
    void *h = DllManageHandle(RDX_LIB_MFX);
    return h != nullptr ? reinterpret_cast<PFRdxMfxTestScriptFault>(dlsym(h, RDX_MFX_FAULT_ENTRY)) : nullptr;
}

CMfxSurfaces::CMfxSurfaces(const mfxFrameInfo &t, int nCount, bool bVideo)
    : m_tInfo(t), m_nCount(nCount), m_bVideo(bVideo)
{
    // The callbacks are static, so pthis is how they find their object again. It holds the
    // object's address, which must therefore not change while a session uses the allocator.
    m_tAlloc.pthis = this;
    m_tAlloc.Alloc = Alloc;
    m_tAlloc.Lock = Lock;
    m_tAlloc.Unlock = Unlock;
    m_tAlloc.GetHDL = GetHdl;
    m_tAlloc.Free = FreeFrames;
    // System memory needs no session, so its surfaces are ready at once. For video memory
    // m_aSurface stays empty until the caller runs Make.
    if (!bVideo) {
        Make(nullptr);
    }
}

CMfxSurfaces::~CMfxSurfaces()
{
    if (m_tResp.mids != nullptr) {
        FreeFrames(this, &m_tResp);
    }
}

void CMfxSurfaces::Make(mfxSession)
{
    // Starting from zeroed surfaces clears Locked, so Free can hand out each of them.
    m_aSurface.assign(static_cast<size_t>(m_nCount), mfxFrameSurface1{});
    // NV12 takes a full luma plane and half as much chroma: 640x368 needs 353280 bytes.
    const size_t nSize = static_cast<size_t>(m_tInfo.Width) * m_tInfo.Height * 3 / 2;
    if (m_bVideo) {
        mfxFrameAllocRequest tReq{};
        tReq.Info = m_tInfo;
        tReq.NumFrameMin = tReq.NumFrameSuggested = static_cast<mfxU16>(m_nCount);
        tReq.Type = MFX_MEMTYPE_EXTERNAL_FRAME | MFX_MEMTYPE_VIDEO_MEMORY_DECODER_TARGET;
        Alloc(this, &tReq, &m_tResp);
    } else {
        m_aBuf.assign(static_cast<size_t>(m_nCount), std::vector<uint8_t>(nSize));
    }
    for (int i = 0; i < m_nCount; ++i) {
        mfxFrameSurface1 &t = m_aSurface[static_cast<size_t>(i)];
        t.Info = m_tInfo;
        if (m_bVideo) {
            // Only the id is set; Y and UV stay null, so whoever wants the pixels has to go
            // through Lock.
            t.Data.MemId = m_tResp.mids[i];
        } else {
            t.Data.Y = m_aBuf[static_cast<size_t>(i)].data();
            t.Data.UV = t.Data.Y + static_cast<size_t>(m_tInfo.Width) * m_tInfo.Height;
            t.Data.Pitch = m_tInfo.Width;
        }
    }
}

mfxFrameSurface1 *CMfxSurfaces::Free()
{
    // Nothing is reserved here: until the library raises Locked, a second call returns the same
    // surface. Null means that all are held.
    for (mfxFrameSurface1 &t : m_aSurface) {
        if (t.Data.Locked == 0) {
            return &t;
        }
    }
    return nullptr;
}

mfxStatus CMfxSurfaces::Alloc(mfxHDL p, mfxFrameAllocRequest *pReq, mfxFrameAllocResponse *pResp)
{
    auto *pThis = static_cast<CMfxSurfaces *>(p);
    const size_t nSize = static_cast<size_t>(pReq->Info.Width) * pReq->Info.Height * 3 / 2;
    // The buffers must be in place before their addresses become ids. A further Alloc replaces
    // them all, which makes earlier ids stale.
    pThis->m_aBuf.assign(pReq->NumFrameSuggested, std::vector<uint8_t>(nSize));
    pThis->m_aMid.clear();
    for (auto &a : pThis->m_aBuf) {
        pThis->m_aMid.push_back(&a);
    }
    pResp->mids = pThis->m_aMid.data();
    pResp->NumFrameActual = pReq->NumFrameSuggested;
    return MFX_ERR_NONE;
}

mfxStatus CMfxSurfaces::Lock(mfxHDL p, mfxMemId mid, mfxFrameData *pData)
{
    // The plane offset and pitch come from the constructor's size, so a request to Alloc must have
    // the same Width and Height.
    auto *pThis = static_cast<CMfxSurfaces *>(p);
    auto *pBuf = static_cast<std::vector<uint8_t> *>(mid);
    pData->Y = pBuf->data();
    pData->UV = pData->Y + static_cast<size_t>(pThis->m_tInfo.Width) * pThis->m_tInfo.Height;
    pData->Pitch = pThis->m_tInfo.Width;
    ++pThis->m_nLocks;
    return MFX_ERR_NONE;
}

mfxStatus CMfxSurfaces::Unlock(mfxHDL p, mfxMemId, mfxFrameData *pData)
{
    // Clearing the pointers makes any use after Unlock show up, and puts the surface back to
    // carrying just its id.
    pData->Y = nullptr;
    pData->UV = nullptr;
    ++static_cast<CMfxSurfaces *>(p)->m_nUnlocks;
    return MFX_ERR_NONE;
}

mfxStatus CMfxSurfaces::GetHdl(mfxHDL, mfxMemId mid, mfxHDL *pHdl)
{
    *pHdl = mid;
    return MFX_ERR_NONE;
}

mfxStatus CMfxSurfaces::FreeFrames(mfxHDL p, mfxFrameAllocResponse *pResp)
{
    auto *pThis = static_cast<CMfxSurfaces *>(p);
    // Only the ids go; the pixel buffers live on until the next Alloc or the end of the object.
    // The nulled mids tell the destructor that nothing is left to free.
    pThis->m_aMid.clear();
    pResp->mids = nullptr;
    pResp->NumFrameActual = 0;
    return MFX_ERR_NONE;
}

CMfxRawSource::CMfxRawSource(int nWidth, int nHeight, int nFrames)
    : m_nSize(static_cast<size_t>(nWidth) * nHeight * 3 / 2)
{
    std::ostringstream t;
    t << "ffmpeg -nostdin -loglevel error -f lavfi -i testsrc2=size=" << nWidth << "x" << nHeight
      << ":rate=25 -frames:v " << nFrames << " -pix_fmt nv12 -f rawvideo - 2>/dev/null";
    m_pf = popen(t.str().c_str(), "r");
}

CMfxRawSource::~CMfxRawSource()
{
    if (m_pf != nullptr) {
        pclose(m_pf);
    }
}

bool CMfxRawSource::Next(std::vector<uint8_t> &aby)
{
    aby.resize(m_nSize);
    // A short read means the pictures have run out or ffmpeg failed. aby is then still full-sized,
    // but holds no whole picture.
    return m_pf != nullptr && fread(aby.data(), 1, m_nSize, m_pf) == m_nSize;
}

void MfxFillSurface(mfxFrameSurface1 &t, const std::vector<uint8_t> &aby)
{
    const mfxFrameInfo &i = t.Info;
    // The counterpart of MfxSurfaceMd5: rows lie CropW apart in aby and Pitch apart in the
    // surface. aby must hold CropW * CropH * 3 / 2 bytes.
    for (int y = 0; y < i.CropH; ++y) {
        memcpy(t.Data.Y + static_cast<size_t>(i.CropY + y) * t.Data.Pitch + i.CropX,
               aby.data() + static_cast<size_t>(y) * i.CropW, i.CropW);
    }
    const uint8_t *pUV = aby.data() + static_cast<size_t>(i.CropW) * i.CropH;
    for (int y = 0; y < i.CropH / 2; ++y) {
        memcpy(t.Data.UV + static_cast<size_t>(i.CropY / 2 + y) * t.Data.Pitch + i.CropX,
               pUV + static_cast<size_t>(y) * i.CropW, i.CropW);
    }
}

mfxFrameInfo MfxInfo(int w, int h, mfxU32 nRate)
{
    mfxFrameInfo t{};
    t.FourCC = MFX_FOURCC_NV12;
    t.ChromaFormat = MFX_CHROMAFORMAT_YUV420;
    t.PicStruct = MFX_PICSTRUCT_PROGRESSIVE;
    // Rounds up to a multiple of 16: 360 becomes 368, while 640 stays. The crop keeps the true
    // size.
    t.Width = static_cast<mfxU16>((w + 15) & ~15);
    t.Height = static_cast<mfxU16>((h + 15) & ~15);
    t.CropW = static_cast<mfxU16>(w);
    t.CropH = static_cast<mfxU16>(h);
    t.FrameRateExtN = nRate;
    t.FrameRateExtD = 1;
    return t;
}

namespace {
bool HasIdr(const std::vector<uint8_t> &a, bool bHevc)
{
    // Looks for the start code 00 00 01 and reads the unit type from the byte after it. H.264 has
    // it in the low five bits (0x65 gives 5, an IDR); HEVC in the six bits above the lowest (0x26
    // gives 19, and 19 and 20 are IDRs). Comparing i + 3 with the size keeps short input from
    // wrapping round.
    for (size_t i = 0; i + 3 < a.size(); ++i) {
        if (a[i] == 0 && a[i + 1] == 0 && a[i + 2] == 1) {
            const int n = bHevc ? (a[i + 3] >> 1) & 0x3f : a[i + 3] & 0x1f;
            if (bHevc ? (n == 19 || n == 20) : n == 5) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

// Returns through r and aIdr because the ASSERT macros need a void function. A failed one leaves
// early with whatever was gathered so far.
void MfxEncode(const TEncCase &c, mfxU32 nFirstMax, TEncoded &r, std::vector<bool> &aIdr)
{
    mfxSession s = MfxOpen();
    ASSERT_NE(nullptr, s);
    mfxVideoParam tPar{};
    tPar.mfx.CodecId = c.dwCodec;
    tPar.mfx.CodecProfile = c.dwCodec == MFX_CODEC_AVC ? 100 : 1;
    tPar.mfx.TargetUsage = MFX_TARGETUSAGE_BEST_SPEED;
    tPar.mfx.GopPicSize = c.nGop;
    tPar.mfx.GopRefDist = 1;
    tPar.mfx.GopOptFlag = MFX_GOP_STRICT;
    tPar.mfx.RateControlMethod = MFX_RATECONTROL_CBR;
    tPar.mfx.TargetKbps = c.nKbps;
    tPar.mfx.NumRefFrame = 1;
    tPar.mfx.FrameInfo = MfxInfo(c.nWidth, c.nHeight, 25);
    mfxExtHEVCParam tHevc{};
    mfxExtBuffer *apExt[1] = {&tHevc.Header};
    if (c.bHevcSize) {
        tHevc.Header.BufferId = MFX_EXTBUFF_HEVC_PARAM;
        tHevc.Header.BufferSz = sizeof(tHevc);
        tHevc.PicWidthInLumaSamples = static_cast<mfxU16>(c.nWidth);
        tHevc.PicHeightInLumaSamples = static_cast<mfxU16>(c.nHeight);
        // With the crop opened to the whole surface, the source below also makes pictures of the
        // padded size: for a height of 1080 they have 1088 rows, and only the extension carries
        // 1080.
        tPar.mfx.FrameInfo.CropW = tPar.mfx.FrameInfo.Width;
        tPar.mfx.FrameInfo.CropH = tPar.mfx.FrameInfo.Height;
        tPar.ExtParam = apExt;
        tPar.NumExtParam = 1;
    }
    tPar.IOPattern = c.bVideo ? MFX_IOPATTERN_IN_VIDEO_MEMORY : MFX_IOPATTERN_IN_SYSTEM_MEMORY;
    tPar.AsyncDepth = 1;
    EXPECT_NE(nullptr, MFXLoad_EncPlugin(s, &tPar));
    // One surface serves every picture, so the encoder must be done reading it when the call
    // returns.
    CMfxSurfaces tSurf(tPar.mfx.FrameInfo, 1, c.bVideo);
    if (c.bVideo) {
        ASSERT_EQ(MFX_ERR_NONE, MFXVideoCORE_SetFrameAllocator(s, tSurf.Allocator()));
        tSurf.Make(s);
    }
    ASSERT_EQ(MFX_ERR_NONE, MFXVideoENCODE_Init(s, &tPar));
    mfxFrameSurface1 &tIn = tSurf.m_aSurface[0];
    std::vector<uint8_t> aBuf(nFirstMax);
    mfxBitstream tBits{};
    tBits.Data = aBuf.data();
    tBits.MaxLength = nFirstMax;
    r.strFile = MfxScratchDir() + "/" + c.szName;
    std::ofstream tOut(r.strFile, std::ios::binary);
    CMfxRawSource tSrc(tIn.Info.CropW, tIn.Info.CropH, c.nFrames);
    std::vector<uint8_t> aby;
    bool bMore = tSrc.Next(aby);
    ASSERT_TRUE(bMore);
    // The bound keeps an encoder that fails to finish from hanging the test.
    for (int i = 0; i < 10000; ++i) {
        mfxEncodeCtrl tCtrl{};
        tCtrl.FrameType = MFX_FRAMETYPE_I;
        // Outputs so far stand for the picture's index, which holds as long as each input gives
        // its output at once. A retry after a full buffer sees the same count and forces the same
        // picture again; -1 matches none.
        const bool bForce = bMore && static_cast<int>(r.aType.size()) == c.nForceAt;
        if (bMore) {
            // Lock writes the plane pointers into tIn.Data; the copy keeps the memory id for both
            // calls.
            mfxFrameData tData = tIn.Data;
            if (c.bVideo) {
                tSurf.Allocator()->Lock(tSurf.Allocator()->pthis, tData.MemId, &tIn.Data);
            }
            MfxFillSurface(tIn, aby);
            if (c.bVideo) {
                tSurf.Allocator()->Unlock(tSurf.Allocator()->pthis, tData.MemId, &tIn.Data);
            }
        }
        mfxSyncPoint pSync = nullptr;
        const mfxStatus n =
            MFXVideoENCODE_EncodeFrameAsync(s, bForce ? &tCtrl : nullptr, bMore ? &tIn : nullptr, &tBits, &pSync);
        if (n == MFX_ERR_NOT_ENOUGH_BUFFER) {
            // bMore and aby are left alone, so the next round offers the same picture again. Data
            // must be set anew, since resize may move the buffer.
            aBuf.resize(aBuf.size() * 2);
            tBits.Data = aBuf.data();
            tBits.MaxLength = static_cast<mfxU32>(aBuf.size());
            ++r.nGrows;
            continue;
        }
        // A null surface asks for delayed output, so MORE_DATA now means that the encoder is
        // empty. While pictures remain, it only means that this one gave no output yet.
        if (n == MFX_ERR_MORE_DATA && !bMore) {
            break;
        }
        if (n == MFX_ERR_NONE) {
            ASSERT_EQ(MFX_ERR_NONE, MFXVideoCORE_SyncOperation(s, pSync, 25000));
            const std::vector<uint8_t> a(tBits.Data + tBits.DataOffset,
                                         tBits.Data + tBits.DataOffset + tBits.DataLength);
            tOut.write(reinterpret_cast<const char *>(a.data()), static_cast<std::streamsize>(a.size()));
            r.nBytes += a.size();
            r.aType.push_back(tBits.FrameType);
            aIdr.push_back(HasIdr(a, c.dwCodec == MFX_CODEC_HEVC));
            // Marks the output as taken, so the next picture doesn't pile up behind it.
            tBits.DataLength = 0;
        } else {
            ASSERT_EQ(MFX_ERR_MORE_DATA, n);
        }
        if (bMore) {
            bMore = tSrc.Next(aby);
        }
    }
    if (c.bVideo) {
        EXPECT_GE(tSurf.m_nLocks, c.nFrames * 2); // the test's own and the encoder's
        EXPECT_EQ(tSurf.m_nLocks, tSurf.m_nUnlocks);
    }
    mfxEncodeStat tStat{};
    EXPECT_EQ(MFX_ERR_NONE, MFXVideoENCODE_GetEncodeStat(s, &tStat));
    EXPECT_EQ(r.aType.size(), tStat.NumFrame);
    EXPECT_EQ(MFX_ERR_NONE, MFXVideoENCODE_Close(s));
    EXPECT_EQ(MFX_ERR_NONE, MFXClose(s));
}


// What the runtime library's tests share: the binding loaded from the
// engine's folder, clips and raw pictures made by ffmpeg, surfaces in system
// memory or behind a test allocator's memory ids.
#ifndef OUTSIDE_MFX_TESTS_MFXTESTUTIL_H
#define OUTSIDE_MFX_TESTS_MFXTESTUTIL_H

#include <stdio.h>

#include <memory>
#include <string>
#include <vector>

#include "rdxmfx.h"

// A scratch folder of the test program's own, removed at exit.
std::string MfxScratchDir();
// Runs ffmpeg with the arguments; true when it succeeded.
bool MfxFfmpeg(const std::string &strArgs);
std::vector<uint8_t> MfxReadFile(const std::string &strPath);
// The per-picture MD5s of `ffmpeg -f framemd5 -pix_fmt nv12`.
std::vector<std::string> MfxFrameMd5(const std::string &strPath);
// MD5 of the surface's crop rectangle as packed NV12.
std::string MfxSurfaceMd5(const mfxFrameSurface1 &t);

// A session of the library through the binding, its library loaded by
// MFXInit from the engine's folder.
mfxSession MfxOpen();

// The scripted-fault entry of the loaded library.
PFRdxMfxTestScriptFault MfxFaultEntry();

// NV12 surfaces: system memory (own planes) or video memory (memory ids of
// the test allocator, which counts its locks).
class CMfxSurfaces {
public:
    CMfxSurfaces(const mfxFrameInfo &t, int nCount, bool bVideo);
    ~CMfxSurfaces();
    mfxFrameAllocator *Allocator() { return &m_tAlloc; }
    // Surfaces are made by Alloc for video memory: call once the allocator is set.
    void Make(mfxSession s);
    mfxFrameSurface1 *Free();
    std::vector<mfxFrameSurface1> m_aSurface;
    int m_nLocks = 0;
    int m_nUnlocks = 0;

private:
    static mfxStatus Alloc(mfxHDL p, mfxFrameAllocRequest *pReq, mfxFrameAllocResponse *pResp);
    static mfxStatus Lock(mfxHDL p, mfxMemId mid, mfxFrameData *pData);
    static mfxStatus Unlock(mfxHDL p, mfxMemId mid, mfxFrameData *pData);
    static mfxStatus GetHdl(mfxHDL p, mfxMemId mid, mfxHDL *pHdl);
    static mfxStatus FreeFrames(mfxHDL p, mfxFrameAllocResponse *pResp);

    mfxFrameInfo m_tInfo;
    int m_nCount;
    bool m_bVideo;
    mfxFrameAllocator m_tAlloc{};
    mfxFrameAllocResponse m_tResp{};
    std::vector<std::vector<uint8_t>> m_aBuf;
    std::vector<mfxMemId> m_aMid;
};

// Raw NV12 pictures from ffmpeg's test source, one at a time.
class CMfxRawSource {
public:
    CMfxRawSource(int nWidth, int nHeight, int nFrames);
    ~CMfxRawSource();
    bool Next(std::vector<uint8_t> &aby);

private:
    FILE *m_pf;
    size_t m_nSize;
};

// Writes packed NV12 into the surface's crop rectangle.
void MfxFillSurface(mfxFrameSurface1 &t, const std::vector<uint8_t> &aby);

// NV12 frame information of w x h pictures on whole-macroblock surfaces.
mfxFrameInfo MfxInfo(int w, int h, mfxU32 nRate);

struct TEncCase {
    const char *szName;
    mfxU32 dwCodec;
    int nWidth;
    int nHeight;
    int nFrames;
    mfxU16 nKbps;
    mfxU16 nGop;
    int nForceAt;          // an I FrameType on this picture, or -1
    const char *szProfile; // as ffprobe names it
    bool bHevcSize = false;  // the surfaces uncropped, the size in the HEVC extension
    bool bVideo = false;     // pictures in the test allocator's video memory
};

struct TEncoded {
    std::string strFile;
    std::vector<mfxU16> aType; // FrameType of each picture's output
    size_t nBytes = 0;
    int nGrows = 0;
};

// Encodes ffmpeg's test source at constant bit rate, the bitstream starting
// at nFirstMax bytes and doubling on MFX_ERR_NOT_ENOUGH_BUFFER; the stream is
// written to the scratch folder; aIdr tells which outputs hold an IDR unit.
void MfxEncode(const TEncCase &c, mfxU32 nFirstMax, TEncoded &r, std::vector<bool> &aIdr);

#endif

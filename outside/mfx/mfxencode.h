// H.264 and HEVC encoding on libavcodec's libx264 and libx265.
#ifndef OUTSIDE_MFX_MFXENCODE_H
#define OUTSIDE_MFX_MFXENCODE_H

#include <deque>
#include <map>

#include "mfxlib.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

class CMfxEncoder {
public:
    ~CMfxEncoder();
    mfxStatus Init(mfxSession s, const mfxVideoParam &t);
    mfxStatus Run(mfxSession s, const mfxEncodeCtrl *pCtrl, mfxFrameSurface1 *pSurface, mfxBitstream *pBits,
                  mfxSyncPoint *pSync);
    const mfxVideoParam &Param() const { return m_tPar; }
    const mfxEncodeStat &Stat() const { return m_tStat; }

private:
    mfxStatus Encode(mfxSession s, const mfxEncodeCtrl *pCtrl, mfxFrameSurface1 *pSurface);

    mfxVideoParam m_tPar{};
    AVCodecContext *m_pCtx = nullptr;
    AVFrame *m_pFrame = nullptr;
    std::deque<AVPacket *> m_qOut;
    std::map<int64_t, mfxU64> m_mapStamp; // the surfaces' time stamps by frame number
    int64_t m_nFrame = 0;
    bool m_bDrained = false;
    mfxFrameSurface1 *m_pRetry = nullptr; // its picture waits for a larger bitstream
    mfxEncodeStat m_tStat{};
};

#endif

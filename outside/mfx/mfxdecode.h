// H.264 and HEVC decoding on libavcodec into the caller's NV12 surfaces.
#ifndef OUTSIDE_MFX_MFXDECODE_H
#define OUTSIDE_MFX_MFXDECODE_H

#include <deque>
#include <vector>

#include "mfxlib.h"

// Holds one stream's decoding state between calls: Init opens it once, then each Run feeds the
// parser and codec and delivers a picture from the queue.
struct AVCodecContext;
struct AVCodecParserContext;
struct AVFrame;
struct AVPacket;

class CMfxDecoder {
public:
    ~CMfxDecoder();
    mfxStatus Init(mfxSession s, const mfxVideoParam &t);
    mfxStatus Run(mfxSession s, mfxBitstream *pBits, mfxFrameSurface1 *pWork, mfxFrameSurface1 **ppOut,
                  mfxSyncPoint *pSync);
    const mfxVideoParam &Param() const { return m_tPar; }

private:
    mfxStatus Receive();
    mfxStatus Send(const uint8_t *p, int n, int64_t nPts);

    mfxVideoParam m_tPar{};
    AVCodecContext *m_pCtx = nullptr;
    AVCodecParserContext *m_pParser = nullptr;
    AVPacket *m_pPkt = nullptr;
    // Owned frames, in output order.
    std::deque<AVFrame *> m_qOut;
    std::vector<uint8_t> m_aPadded; // the parser reads past its input
    mfxU32 m_dwOrder = 0;
    // Set when the end was signalled, so it is sent once; new input clears it.
    bool m_bDrained = false;
};

#endif

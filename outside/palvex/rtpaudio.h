/* The microphone's sound as RTP payloads: G.711 A-law (payload type 8) and
 * DVI4 (payload type 5: IMA ADPCM with a 4-byte state header, the first
 * sample in the high nibble), and the RTP header before them. */
#ifndef PALVEX_RTPAUDIO_H
#define PALVEX_RTPAUDIO_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace palvex {

/* IMA ADPCM as DVI4 carries it; the state runs on from packet to packet. */
class CDvi4Encoder {
public:
    /* The header with the state before these samples, then two samples a byte. */
    void Encode(const int16_t *pSamples, size_t nSamples, std::vector<uint8_t> *pOut);

private:
    uint8_t Nibble(int nSample);

    int m_nPredicted = 0;
    int m_nIndex = 0;
};

/* G.711 A-law by libavcodec's encoder. */
class CAlawEncoder {
public:
    CAlawEncoder();
    ~CAlawEncoder();
    CAlawEncoder(const CAlawEncoder &) = delete;
    CAlawEncoder &operator=(const CAlawEncoder &) = delete;

    bool Open(int nRate);
    bool Encode(const int16_t *pSamples, size_t nSamples, std::vector<uint8_t> *pOut);

private:
    AVCodecContext *m_pEnc;
    AVFrame *m_pFrame;
    AVPacket *m_pPacket;
};

/* The 12 bytes of an RTP version 2 header without CSRCs. */
void RtpHeader(uint8_t abyOut[12], bool bMarker, int nPayloadType, uint16_t wSeq, uint32_t dwTimeStamp,
               uint32_t dwSsrc);

}  // namespace palvex

#endif

/* Video decoding of one stream with libavcodec, packets in, pictures out. */
#ifndef PALVEX_VIDEODECODER_H
#define PALVEX_VIDEODECODER_H

struct AVCodecContext;
struct AVCodecParameters;
struct AVFrame;
struct AVPacket;

namespace palvex {

class CVideoDecoder {
public:
    CVideoDecoder();
    ~CVideoDecoder();
    CVideoDecoder(const CVideoDecoder &) = delete;
    CVideoDecoder &operator=(const CVideoDecoder &) = delete;

    /* nThreads 0: one thread, which costs least when many streams play. */
    bool Open(const AVCodecParameters *pParams, int nThreads);
    enum ESend { SENT, DAMAGED, BROKEN };
    /* Hands a packet in. DAMAGED: dropped, the next key frame mends the
     * picture; BROKEN: the decoder cannot go on. */
    ESend Send(const AVPacket *pPacket);
    /* Forgets every picture it holds (the next one must be a key frame). */
    void Flush();
    /* The next picture into pFrame (replacing what it held); false when
     * none is ready yet. */
    bool Receive(AVFrame *pFrame);

private:
    AVCodecContext *m_pCtx;
};

}  // namespace palvex

#endif

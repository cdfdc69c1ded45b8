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
    /* Hands a packet in; false only when the decoder is broken for good. */
    bool Send(const AVPacket *pPacket);
    /* The next picture into pFrame (replacing what it held); false when
     * none is ready yet. */
    bool Receive(AVFrame *pFrame);

private:
    AVCodecContext *m_pCtx;
};

}  // namespace palvex

#endif

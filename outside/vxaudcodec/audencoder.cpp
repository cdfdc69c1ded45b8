// The audio codec library's encoder: G.711 and DVI4 here, G.722, G.726, AAC
// on libavcodec, Opus on libopus, AMR-NB on opencore. PCM that does not make a whole
// unit of its codec waits in the handle for the next call; frame codecs (AAC,
// Opus, AMR) hand out one frame a call.
#include <new>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <opencore-amrnb/interf_enc.h>
}
#include <opus/opus.h>

#include "audcommon.h"
#include "vxaudcodec.h"

// The records without pointers keep the callers' sizes.
static_assert(sizeof(TAudEncOpusExtra) == 40 && sizeof(TAudEncAmrExtra) == 12 && sizeof(TAudEncOutput) == 16,
              "encoder record sizes");

namespace {
// PCM a handle may hold back: a caller's largest frame and one codec frame.
const size_t kEncHeldMax = 32768 + 8192;
// 20 ms at 8000 Hz, the fixed AMR-NB frame.
const int kAmrSamples = 160;
// The position is the mode number given to the AMR encoder, and AmrModeOf relies on the rising
// order.
const int kAmrRates[8] = {4750, 5150, 5900, 6700, 7400, 7950, 10200, 12200};

// One open encoder. abyHeld carries PCM from call to call, abyOut gathers the bytes of the current
// call, and dwType settles which codec object below is set.
struct TAudEncoder {
    uint32_t dwType = VXAUD_NONE;
    int nChannels = 1;
    int nBits = 16;
    int nRate = 8000;
    int nUnit = 1;           // samples per channel encoded together
    bool bFrameCodec = false;  // a whole frame of nUnit, one a call
    // Raw input in the caller's own sample width, consumed from the front. It may end in an
    // incomplete sample, which the next input completes.
    std::vector<uint8_t> abyHeld;
    std::vector<uint8_t> abyOut;
    std::vector<int16_t> asPcm;
    AVCodecContext *pCtx = nullptr;
    AVFrame *pFrame = nullptr;
    AVPacket *pPkt = nullptr;
    // Time stamp of the next frame, in samples per channel. The silent frames sent at opening
    // count too, so the stamps rise without a break.
    int64_t llPts = 0;
    void *pAmr = nullptr;
    int nAmrMode = 0;
    OpusEncoder *pOpus = nullptr;
    int nG726Bits = 0;
    // Predictor and step index at the end of the last block, from which the next block's header is
    // written.
    TAudDviState tDvi;
};

// Also used when AudEncOpen fails half way, so any of the members may still be null.
void FreeEncoder(TAudEncoder *p)
{
    avcodec_free_context(&p->pCtx);
    av_frame_free(&p->pFrame);
    av_packet_free(&p->pPkt);
    if (p->pAmr != nullptr) {
        Encoder_Interface_exit(p->pAmr);
    }
    if (p->pOpus != nullptr) {
        opus_encoder_destroy(p->pOpus);
    }
    delete p;
}

// Fills the frame with nSamples per channel from the start of the held PCM,
// or with silence.
int FillFrame(TAudEncoder *p, int nSamples, bool bSilence)
{
    AVFrame *f = p->pFrame;
    // Unreferencing resets the frame's fields too, so all of them are set anew. Sample count,
    // format and channel layout must be in place before av_frame_get_buffer, which works out the
    // buffer size from them.
    av_frame_unref(f);
    f->nb_samples = nSamples;
    f->format = p->pCtx->sample_fmt;
    f->sample_rate = p->nRate;
    if (av_channel_layout_copy(&f->ch_layout, &p->pCtx->ch_layout) < 0 || av_frame_get_buffer(f, 0) < 0) {
        return static_cast<int>(VXAUD_ERR_NO_MEMORY);
    }
    f->pts = p->llPts;
    p->llPts += nSamples;
    // Silence does not touch the held PCM, which is still empty when the encoder is primed.
    // Otherwise abyHeld must contain nSamples for every channel; PlanUnits sees to that.
    if (bSilence) {
        av_samples_set_silence(f->extended_data, 0, nSamples, p->nChannels, static_cast<AVSampleFormat>(f->format));
        return 0;
    }
    const int nCh = p->nChannels;
    const uint8_t *pby = p->abyHeld.data();
    for (int i = 0; i < nSamples; i++) {
        for (int c = 0; c < nCh; c++) {
            const size_t nAt = static_cast<size_t>(i) * nCh + c;
            // Planar float has a buffer per channel and is indexed by i; the packed forms share
            // one buffer and use the interleaved position. A format without its own case is
            // written as packed 16-bit, so an encoder that wants something else needs a new case
            // here.
            switch (f->format) {
            case AV_SAMPLE_FMT_FLTP:
                reinterpret_cast<float *>(f->extended_data[c])[i] = AudFloatAt(pby, p->nBits, nAt);
                break;
            case AV_SAMPLE_FMT_FLT:
                reinterpret_cast<float *>(f->data[0])[nAt] = AudFloatAt(pby, p->nBits, nAt);
                break;
            default:
                reinterpret_cast<int16_t *>(f->data[0])[nAt] = AudPcm16At(pby, p->nBits, nAt);
                break;
            }
        }
    }
    return 0;
}

// Sends one frame (of silence when asked) and collects what comes out.
int EncodeAv(TAudEncoder *p, int nSamples, bool bSilence)
{
    int r = FillFrame(p, nSamples, bSilence);
    if (r != 0) {
        return r;
    }
    if (!p->bFrameCodec) {
        // Sample codecs take any count, but libavcodec holds them to one frame
        // size and treats a shorter frame as the last: each call sets its own.
        p->pCtx->frame_size = nSamples;
    }
    r = avcodec_send_frame(p->pCtx, p->pFrame);
    // The encoder holds its own reference to what it still needs, so the handle's frame can be let
    // go whether or not the send worked.
    av_frame_unref(p->pFrame);
    if (r < 0) {
        return static_cast<int>(VXAUD_ERR_ENCODE);
    }
    for (;;) {
        r = avcodec_receive_packet(p->pCtx, p->pPkt);
        // The encoder wants more input: the normal end, even if no packet came out.
        if (r == AVERROR(EAGAIN)) {
            return 0;
        }
        if (r < 0) {
            return static_cast<int>(VXAUD_ERR_ENCODE);
        }
        // Appended, because one frame in may release more than one packet.
        p->abyOut.insert(p->abyOut.end(), p->pPkt->data, p->pPkt->data + p->pPkt->size);
        av_packet_unref(p->pPkt);
    }
}

// Expects nUnit and bFrameCodec to be set by AudEncOpen. On failure it leaves what it has built in
// the handle, where FreeEncoder picks it up.
int OpenAvEncoder(TAudEncoder *p, const TAudEncParam *ptParam)
{
    const AVCodec *pCodec = nullptr;
    switch (p->dwType) {
    case VXAUD_G722:
        pCodec = avcodec_find_encoder(AV_CODEC_ID_ADPCM_G722);
        break;
    case VXAUD_G726:
        pCodec = avcodec_find_encoder(AV_CODEC_ID_ADPCM_G726LE);
        break;
    case VXAUD_AAC:
        pCodec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        break;
    default:
        break;
    }
    if (pCodec == nullptr) {
        return static_cast<int>(VXAUD_ERR_UNSUPPORTED);
    }
    p->pCtx = avcodec_alloc_context3(pCodec);
    p->pFrame = av_frame_alloc();
    p->pPkt = av_packet_alloc();
    if (p->pCtx == nullptr || p->pFrame == nullptr || p->pPkt == nullptr) {
        return static_cast<int>(VXAUD_ERR_NO_MEMORY);
    }
    AVCodecContext *c = p->pCtx;
    c->thread_count = 1;
    c->sample_rate = p->nRate;
    // One tick is one sample, which is what lets FillFrame advance the time stamp by the sample
    // count.
    c->time_base = AVRational{1, p->nRate};
    av_channel_layout_default(&c->ch_layout, p->nChannels);
    // Takes the first format the encoder lists; FillFrame converts the held PCM to it.
    c->sample_fmt = pCodec->sample_fmts[0];
    if (p->dwType == VXAUD_G726 || p->dwType == VXAUD_AAC) {
        c->bit_rate = ptParam->l32BitRate;
    }
    if (avcodec_open2(c, pCodec, nullptr) < 0) {
        return static_cast<int>(VXAUD_ERR_UNSUPPORTED);
    }
    if (p->bFrameCodec) {
        // libavcodec sets the frame size while opening, so it can be read only now, and the
        // priming below needs it.
        p->nUnit = c->frame_size;
        if ((pCodec->capabilities & AV_CODEC_CAP_DELAY) != 0) {
            // Prime the look-ahead with silence, so that from the first call on
            // every frame in gives one frame out.
            for (int i = 0; i < 8 && p->abyOut.empty(); i++) {
                // Stops at the first packet: if the second frame brings it, two are sent. The
                // limit of eight ends the loop for an encoder that stays quiet.
                const int rr = EncodeAv(p, p->nUnit, true);
                if (rr != 0) {
                    return rr;
                }
            }
            // These packets contain just the silence and are not handed out.
            p->abyOut.clear();
        }
    }
    return 0;
}

// The extra record's fields are libopus's own settings, set as given.
int OpenOpus(TAudEncoder *p, const TAudEncParam *ptParam)
{
    const int nRate = p->nRate;
    if (nRate != 8000 && nRate != 12000 && nRate != 16000 && nRate != 24000 && nRate != 48000) {
        return static_cast<int>(VXAUD_ERR_UNSUPPORTED);
    }
    const TAudEncOpusExtra *ptExtra = static_cast<const TAudEncOpusExtra *>(ptParam->pExtra);
    int nErr = 0;
    p->pOpus = opus_encoder_create(nRate, p->nChannels,
                                   ptExtra != nullptr ? ptExtra->l32Application : VXAUD_OPUS_APP_VOIP, &nErr);
    if (p->pOpus == nullptr) {
        // Rate and channel count have been checked by now, so an argument error here points to the
        // application value of the extra record.
        return static_cast<int>(nErr == OPUS_ALLOC_FAIL ? VXAUD_ERR_NO_MEMORY : VXAUD_ERR_ARGUMENT);
    }
    // 960 samples per channel at 48000 Hz, 160 at 8000 Hz.
    p->nUnit = nRate / 50;  // 20 ms
    OpusEncoder *e = p->pOpus;
    // Without the extra record the general bit rate applies, and zero or less leaves the choice to
    // libopus. With the record, its own bit rate is used and the general one is ignored.
    if (ptExtra == nullptr) {
        const int nBitRate = ptParam->l32BitRate > 0 ? ptParam->l32BitRate : OPUS_AUTO;
        return opus_encoder_ctl(e, OPUS_SET_BITRATE(nBitRate)) == OPUS_OK ? 0 : static_cast<int>(VXAUD_ERR_ARGUMENT);
    }
    const int anResult[] = {
        opus_encoder_ctl(e, OPUS_SET_BITRATE(ptExtra->l32BitRate)),
        opus_encoder_ctl(e, OPUS_SET_MAX_BANDWIDTH(ptExtra->l32MaxBandwidth)),
        opus_encoder_ctl(e, OPUS_SET_SIGNAL(ptExtra->l32Signal)),
        opus_encoder_ctl(e, OPUS_SET_VBR(ptExtra->l32Vbr)),
        opus_encoder_ctl(e, OPUS_SET_VBR_CONSTRAINT(ptExtra->l32VbrConstraint)),
        opus_encoder_ctl(e, OPUS_SET_INBAND_FEC(ptExtra->l32InbandFec)),
        opus_encoder_ctl(e, OPUS_SET_COMPLEXITY(ptExtra->l32Complexity)),
        opus_encoder_ctl(e, OPUS_SET_PACKET_LOSS_PERC(ptExtra->l32PacketLoss)),
        opus_encoder_ctl(e, OPUS_SET_DTX(ptExtra->l32Dtx)),
    };
    // All settings have been tried by now; a single refused one fails the open.
    for (int n : anResult) {
        if (n != OPUS_OK) {
            return static_cast<int>(VXAUD_ERR_ARGUMENT);
        }
    }
    return 0;
}

// Picks the highest mode whose rate is not above the one asked for: 8000 gives mode 5 (7950),
// 12200 gives mode 7. Anything under 4750, zero included, gives mode 0.
int AmrModeOf(int nBitRate)
{
    int nMode = 0;
    for (int i = 0; i < 8; i++) {
        if (nBitRate >= kAmrRates[i]) {
            nMode = i;
        }
    }
    return nMode;
}

// Samples per channel to take from nHeld, and the output bytes they give.
void PlanUnits(const TAudEncoder *p, size_t nHeld, int *pnSamples, size_t *pnOut)
{
    int n = static_cast<int>(nHeld);
    // A frame codec takes one frame however much is held: with 500 samples and a unit of 160, 160
    // go and 340 wait. The others take all whole units: 325 samples with a unit of 8 give 320, and
    // 5 wait.
    if (p->bFrameCodec) {
        n = n >= p->nUnit ? p->nUnit : 0;
    } else {
        n -= n % p->nUnit;
    }
    *pnSamples = n;
    const size_t nAll = static_cast<size_t>(n) * p->nChannels;
    switch (p->dwType) {
    case VXAUD_ALAW:
    case VXAUD_MULAW:
        *pnOut = nAll;
        break;
    // 320 samples make 4 + 160 = 164 bytes. With nothing to encode, no lone header is planned.
    case VXAUD_ADPCM:
        *pnOut = n > 0 ? kAudDviHeader + nAll / 2 : 0;
        break;
    // Two samples to a byte: 320 samples make 160 bytes.
    case VXAUD_G722:
        *pnOut = nAll / 2;
        break;
    // The unit of eight makes this division exact: 8 samples of 3 bits are 24 bits, or 3 bytes.
    case VXAUD_G726:
        *pnOut = nAll * static_cast<size_t>(p->nG726Bits) / 8;
        break;
    default:
        *pnOut = 0;  // known only after encoding
        break;
    }
}
}  // namespace

// Checks the PCM format, sets the unit and codec object for the type, and hands out the handle
// only when all of that worked. The third parameter is not used.
VXAUD_API int AudEncOpen(void **ppHandle, TAudEncParam *ptParam, void *)
{
    if (ppHandle == nullptr || ptParam == nullptr) {
        return static_cast<int>(VXAUD_ERR_ARGUMENT);
    }
    *ppHandle = nullptr;
    const int nBits = ptParam->l32BitWidth;
    const int nCh = ptParam->l32Channels;
    const int nRate = ptParam->l32SampleRate;
    if ((nBits != 8 && nBits != 16 && nBits != 32) || nCh < 1 || nCh > 2 || nRate <= 0) {
        return static_cast<int>(VXAUD_ERR_ARGUMENT);
    }
    TAudEncoder *p = new (std::nothrow) TAudEncoder;
    if (p == nullptr) {
        return static_cast<int>(VXAUD_ERR_NO_MEMORY);
    }
    p->dwType = ptParam->u32CodecType;
    p->nBits = nBits;
    p->nChannels = nCh;
    p->nRate = nRate;
    int r = 0;
    switch (p->dwType) {
    case VXAUD_ALAW:
    case VXAUD_MULAW:
        break;
    case VXAUD_ADPCM:
        p->nUnit = 2;  // two samples a byte
        r = nCh == 1 ? 0 : static_cast<int>(VXAUD_ERR_UNSUPPORTED);
        break;
    case VXAUD_G722:
        p->nUnit = 2;
        r = nCh == 1 && nRate == 16000 ? OpenAvEncoder(p, ptParam) : static_cast<int>(VXAUD_ERR_UNSUPPORTED);
        break;
    case VXAUD_G726: {
        p->nUnit = 8;  // eight samples fill whole bytes at every rate
        const int nBitRate = ptParam->l32BitRate;
        // Bits per sample, 5 at 40000. Worked out before the rate is checked, but a rate outside
        // the four listed fails the open, so PlanUnits sees 2 to 5.
        p->nG726Bits = nBitRate / 8000;
        r = nCh == 1 && nRate == 8000 &&
                    (nBitRate == 16000 || nBitRate == 24000 || nBitRate == 32000 || nBitRate == 40000)
                ? OpenAvEncoder(p, ptParam)
                : static_cast<int>(VXAUD_ERR_UNSUPPORTED);
        break;
    }
    case VXAUD_AAC:
        p->bFrameCodec = true;
        // Rate and bit rate are not checked here; what libavcodec refuses at opening comes back as
        // unsupported.
        r = OpenAvEncoder(p, ptParam);
        break;
    case VXAUD_OPUS:
        p->bFrameCodec = true;
        r = OpenOpus(p, ptParam);
        break;
    case VXAUD_AMR: {
        p->bFrameCodec = true;
        p->nUnit = kAmrSamples;
        if (nCh != 1 || nRate != 8000) {
            r = static_cast<int>(VXAUD_ERR_UNSUPPORTED);
            break;
        }
        const TAudEncAmrExtra *ptExtra = static_cast<const TAudEncAmrExtra *>(ptParam->pExtra);
        // The extra record counts only if it names AMR as its codec; otherwise discontinuous
        // transmission stays off.
        const int nDtx = ptExtra != nullptr && ptExtra->l32CodecType == VXAUD_AMR ? ptExtra->l32Value != 0 : 0;
        p->nAmrMode = AmrModeOf(ptParam->l32BitRate);
        p->pAmr = Encoder_Interface_init(nDtx);
        r = p->pAmr != nullptr ? 0 : static_cast<int>(VXAUD_ERR_NO_MEMORY);
        break;
    }
    default:
        r = static_cast<int>(VXAUD_ERR_UNSUPPORTED);  // G.728, G.722.1 Annex C, and the decode-only types
        break;
    }
    if (r != 0) {
        FreeEncoder(p);
        return r;
    }
    // Reserved up to the limit that AudEncProcess enforces, so adding input does not have to move
    // the buffer.
    p->abyHeld.reserve(kEncHeldMax);
    p->abyOut.reserve(8192);
    *ppHandle = p;
    return 0;
}

// Adds the input to the held PCM, plans how much can be encoded, encodes it, removes it from the
// front and copies the result out. A call with no input is allowed, and lets a caller fetch frames
// that are still held.
VXAUD_API int AudEncProcess(void *hHandle, TAudEncInput *ptIn, TAudEncOutput *ptOut)
{
    TAudEncoder *p = static_cast<TAudEncoder *>(hHandle);
    if (p == nullptr || ptIn == nullptr || ptOut == nullptr || ptIn->pu8Out == nullptr ||
        (ptIn->pu8In == nullptr && ptIn->u32InLen != 0)) {
        return static_cast<int>(VXAUD_ERR_ARGUMENT);
    }
    ptOut->u32OutLen = 0;
    // Bytes of one sample across all channels: 4 for 16-bit stereo.
    const size_t nFrameBytes = static_cast<size_t>(p->nChannels) * p->nBits / 8;
    const size_t nHeldBefore = p->abyHeld.size();
    // Refused before anything is added, so the caller can offer the same input again.
    if (nHeldBefore + ptIn->u32InLen > kEncHeldMax) {
        return static_cast<int>(VXAUD_ERR_HELD_FULL);
    }
    if (ptIn->u32InLen != 0) {
        p->abyHeld.insert(p->abyHeld.end(), ptIn->pu8In, ptIn->pu8In + ptIn->u32InLen);
    }
    int nSamples;
    size_t nOut;
    PlanUnits(p, p->abyHeld.size() / nFrameBytes, &nSamples, &nOut);
    // Effective for codecs whose size is known beforehand. Frame codecs are planned as 0, pass
    // here, and are checked after encoding.
    if (nOut > ptIn->u32OutCap) {
        p->abyHeld.resize(nHeldBefore);  // refused whole: the input is not taken
        return static_cast<int>(VXAUD_ERR_OUTPUT_FULL);
    }
    p->abyOut.clear();
    const size_t nAll = static_cast<size_t>(nSamples) * p->nChannels;
    int r = 0;
    // Too little PCM for a unit is not an error: the call succeeds with no output and the bytes
    // stay held.
    if (nSamples > 0) {
        switch (p->dwType) {
        case VXAUD_ALAW:
        case VXAUD_MULAW:
            for (size_t i = 0; i < nAll; i++) {
                const int16_t s = AudPcm16At(p->abyHeld.data(), p->nBits, i);
                p->abyOut.push_back(p->dwType == VXAUD_ALAW ? AudLinearToAlaw(s) : AudLinearToUlaw(s));
            }
            break;
        case VXAUD_ADPCM:
        case VXAUD_AMR:
        case VXAUD_OPUS:
            p->asPcm.resize(nAll);
            for (size_t i = 0; i < nAll; i++) {
                p->asPcm[i] = AudPcm16At(p->abyHeld.data(), p->nBits, i);
            }
            if (p->dwType == VXAUD_ADPCM) {
                // Must have its full size first, as AudDviEncode writes through a bare pointer.
                p->abyOut.resize(nOut);
                AudDviEncode(&p->tDvi, p->asPcm.data(), nAll, p->abyOut.data());
            } else if (p->dwType == VXAUD_OPUS) {
                p->abyOut.resize(1500);  // above the largest packet
                // The sample count is per channel, while asPcm holds all channels interleaved.
                const opus_int32 n = opus_encode(p->pOpus, p->asPcm.data(), nSamples, p->abyOut.data(), 1500);
                p->abyOut.resize(n > 0 ? static_cast<size_t>(n) : 0);
                r = n > 0 ? 0 : static_cast<int>(VXAUD_ERR_ENCODE);
            } else {
                // Ample: the largest AMR-NB speech frame takes 32 bytes with its header byte.
                p->abyOut.resize(64);
                const int n = Encoder_Interface_Encode(p->pAmr, static_cast<Mode>(p->nAmrMode), p->asPcm.data(),
                                                       p->abyOut.data(), 0);
                p->abyOut.resize(n > 0 ? static_cast<size_t>(n) : 0);
                r = n > 0 ? 0 : static_cast<int>(VXAUD_ERR_ENCODE);
            }
            break;
        default:
            r = EncodeAv(p, nSamples, false);
            break;
        }
        // Done even when encoding failed, so the same PCM is not tried again on the next call. 160
        // mono samples of 16 bits remove 320 bytes.
        p->abyHeld.erase(p->abyHeld.begin(), p->abyHeld.begin() + static_cast<long>(nAll * p->nBits / 8));
    }
    // Set ahead of the error returns below, so that the caller learns what is still held in those
    // cases too. The earlier refusals leave it untouched.
    ptOut->l32HeldBytes = static_cast<int32_t>(p->abyHeld.size());
    if (r != 0) {
        return r;
    }
    if (p->abyOut.size() > ptIn->u32OutCap) {
        return static_cast<int>(VXAUD_ERR_OUTPUT_FULL);  // a frame codec's frame, lost to a small buffer
    }
    memcpy(ptIn->pu8Out, p->abyOut.data(), p->abyOut.size());
    ptOut->u32OutLen = static_cast<uint32_t>(p->abyOut.size());
    return 0;
}

// Nothing is flushed: PCM still waiting for a whole unit is dropped with the handle.
VXAUD_API int AudEncClose(void *hHandle)
{
    if (hHandle == nullptr) {
        return static_cast<int>(VXAUD_ERR_ARGUMENT);
    }
    FreeEncoder(static_cast<TAudEncoder *>(hHandle));
    return 0;
}

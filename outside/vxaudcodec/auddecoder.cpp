// The audio codec library's decoder: G.711, DVI4 and pass-through here, the
// rest on libavcodec. Every call decodes the whole payload it is given and
// hands out 16-bit interleaved PCM, or nothing at all.
#include <math.h>

#include <new>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
}
#include <opus/opus.h>

#include "audcommon.h"
#include "vxaudcodec.h"

// The records without pointers keep the callers' sizes.
static_assert(sizeof(TAudDecOpusExtra) == 12 && sizeof(TAudDecOutput) == 16, "decoder record sizes");

namespace {
// Indexed by the MPEG-4 sampling frequency index, so the order is fixed: index 4 gives 44100.
// PrepareAac refuses an index outside 0 to 12 before it reads the table.
const int kAacRates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};

// One open decoder. dwType settles which members are in use: pCtx belongs to the libavcodec types,
// pOpus to Opus, and G.711, DVI4 and pass-through need just asPcm.
struct TAudDecoder {
    uint32_t dwType = VXAUD_NONE;
    int nBitRate = 0;
    // Stays 0 for pass-through, and for AAC until a first access unit has been taken. AppendFrame
    // replaces it with the rate a decoded frame carries.
    int nRate = 0;
    int nChannels = 1;
    AVCodecContext *pCtx = nullptr;
    AVPacket *pPkt = nullptr;
    AVFrame *pFrame = nullptr;
    int nAacIndex = -2;  // -1: the context reads ADTS headers; -2: no context yet
    // The channel count the AAC context was configured with. It is kept apart from nChannels,
    // which AppendFrame overwrites; comparing with that one could rebuild the decoder on every
    // call when frames come out with another count.
    int nAacChannels = 0;
    OpusDecoder *pOpus = nullptr;  // libopus itself: it decodes at the rate asked for
    // Samples of the current call, all channels interleaved. Emptied at the start of each decode,
    // with its capacity kept.
    std::vector<int16_t> asPcm;
};

// Also takes a handle that AudDecOpen gave up half way: the libavcodec free calls accept a null
// member, and the Opus decoder is checked for here.
void FreeDecoder(TAudDecoder *p)
{
    avcodec_free_context(&p->pCtx);
    av_packet_free(&p->pPkt);
    av_frame_free(&p->pFrame);
    if (p->pOpus != nullptr) {
        opus_decoder_destroy(p->pOpus);
    }
    delete p;
}

// Opens the libavcodec decoder of the handle's type; extradata may be null.
int OpenAvDecoder(TAudDecoder *p, const uint8_t *pbyExtra, int nExtra)
{
    // AAC comes here again whenever its configuration changes, so an earlier context has to go
    // first. On a first open the pointer is null and this does nothing.
    avcodec_free_context(&p->pCtx);
    const AVCodec *pCodec = nullptr;
    switch (p->dwType) {
    case VXAUD_G722:
        pCodec = avcodec_find_decoder(AV_CODEC_ID_ADPCM_G722);
        break;
    case VXAUD_G726:
        pCodec = avcodec_find_decoder(AV_CODEC_ID_ADPCM_G726LE);
        break;
    case VXAUD_G7231:
        pCodec = avcodec_find_decoder(AV_CODEC_ID_G723_1);
        break;
    case VXAUD_G729:
        pCodec = avcodec_find_decoder(AV_CODEC_ID_G729);
        break;
    case VXAUD_AAC:
        pCodec = avcodec_find_decoder(AV_CODEC_ID_AAC);
        break;
    case VXAUD_AMR:
        pCodec = avcodec_find_decoder(AV_CODEC_ID_AMR_NB);
        break;
    default:
        break;
    }
    if (pCodec == nullptr) {
        return static_cast<int>(VXAUD_ERR_UNSUPPORTED);
    }
    p->pCtx = avcodec_alloc_context3(pCodec);
    if (p->pCtx == nullptr) {
        return static_cast<int>(VXAUD_ERR_NO_MEMORY);
    }
    AVCodecContext *c = p->pCtx;
    // Frame threading would hold frames back for later packets; with one thread a payload's
    // samples can come out in the call that brought it.
    c->thread_count = 1;
    // A request that a decoder may ignore, which is why AppendFrame also converts float and 32-bit
    // samples.
    c->request_sample_fmt = AV_SAMPLE_FMT_S16;
    if (p->nRate > 0) {
        c->sample_rate = p->nRate;
    }
    av_channel_layout_default(&c->ch_layout, p->nChannels);
    // For G.726 the division gives the code width: 32000 / 8000 = 4 bits a sample. AudDecOpen has
    // set nRate for both types by now, so the divisor is not zero.
    if (p->dwType == VXAUD_G722 || p->dwType == VXAUD_G726) {
        c->bit_rate = p->nBitRate;
        c->bits_per_coded_sample = p->nBitRate / p->nRate;
    }
    if (pbyExtra != nullptr) {
        // The context owns this block and avcodec_free_context releases it, so it must come from
        // libavutil's allocator. The zeroed tail is the padding that libavcodec's bit readers may
        // run into.
        c->extradata = static_cast<uint8_t *>(av_mallocz(static_cast<size_t>(nExtra) + AV_INPUT_BUFFER_PADDING_SIZE));
        if (c->extradata == nullptr) {
            return static_cast<int>(VXAUD_ERR_NO_MEMORY);
        }
        memcpy(c->extradata, pbyExtra, static_cast<size_t>(nExtra));
        c->extradata_size = nExtra;
    }
    if (avcodec_open2(c, pCodec, nullptr) < 0) {
        avcodec_free_context(&p->pCtx);
        return static_cast<int>(VXAUD_ERR_UNSUPPORTED);
    }
    return 0;
}

// Seven bytes is the shortest ADTS header. The mask 0xf6 checks the rest of the sync word and the
// two layer bits, and ignores the MPEG version and CRC bits: 0xf1 and 0xf9 both pass, while 0xfb,
// an MP3 header, leaves 0xf2 and fails.
bool IsAdts(const uint8_t *pby, uint32_t dwLen)
{
    return dwLen >= 7 && pby[0] == 0xff && (pby[1] & 0xf6) == 0xf0;
}

// AAC needs its stream configuration before raw access units: it comes with
// each input record, and the decoder is rebuilt when it changes.
int PrepareAac(TAudDecoder *p, const TAudDecInput *ptIn)
{
    // Tested on every payload, so a stream may change between ADTS and raw access units; the
    // change costs a new context.
    if (IsAdts(ptIn->pu8In, ptIn->u32InLen)) {
        if (p->nAacIndex != -1) {
            p->nAacIndex = -1;
            p->nChannels = 2;  // the headers decide; only the layout's count is asked
            return OpenAvDecoder(p, nullptr, 0);
        }
        return 0;
    }
    const int nIndex = ptIn->l32AacFreqIndex;
    const int nChannels = ptIn->l32Channels;
    if (nIndex < 0 || nIndex > 12 || nChannels < 1 || nChannels > 2) {
        return static_cast<int>(VXAUD_ERR_ARGUMENT);
    }
    // An unchanged configuration keeps its context, because AAC overlaps neighbouring frames and a
    // new decoder would lose the previous one's half.
    if (nIndex == p->nAacIndex && nChannels == p->nAacChannels && p->pCtx != nullptr) {
        return 0;
    }
    // AudioSpecificConfig: object type 2 (LC), rate index, channel configuration.
    const uint8_t aby[2] = {static_cast<uint8_t>((2 << 3) | (nIndex >> 1)),
                            static_cast<uint8_t>(((nIndex & 1) << 7) | (nChannels << 3))};
    // Index 4 with two channels makes the bytes above 0x12 and 0x10. The rate and channel count go
    // into the handle before the open, since OpenAvDecoder reads them from there.
    p->nAacIndex = nIndex;
    p->nAacChannels = nChannels;
    p->nRate = kAacRates[nIndex];
    p->nChannels = nChannels;
    const int r = OpenAvDecoder(p, aby, sizeof(aby));
    if (r != 0) {
        // Forgets the configuration, so that the next access unit tries the open again instead of
        // matching a context that was never opened.
        p->nAacIndex = -2;
    }
    return r;
}

// Full scale is lopsided: -1.0 becomes -32768 exactly, but 1.0 would become 32768 and is held at
// 32767.
int16_t Clip16(float f)
{
    const long n = lrintf(f * 32768.0f);
    return static_cast<int16_t>(n < -32768 ? -32768 : (n > 32767 ? 32767 : n));
}

// Appends a decoded frame as 16-bit interleaved samples.
bool AppendFrame(TAudDecoder *p, const AVFrame *f)
{
    const int nCh = f->ch_layout.nb_channels;
    const int n = f->nb_samples;
    if (nCh <= 0 || n < 0) {
        return false;
    }
    // Layout and sample type are split, so that three comparisons cover both the planar and the
    // packed form of a format.
    const bool bPlanar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(f->format)) != 0;
    const AVSampleFormat eFmt = av_get_packed_sample_fmt(static_cast<AVSampleFormat>(f->format));
    if (eFmt != AV_SAMPLE_FMT_S16 && eFmt != AV_SAMPLE_FMT_FLT && eFmt != AV_SAMPLE_FMT_S32) {
        return false;
    }
    for (int i = 0; i < n; i++) {
        for (int c = 0; c < nCh; c++) {
            // Sample 3 of the second channel is entry 3 of plane 1 when planar, and entry 3 * 2 +
            // 1 = 7 of plane 0 when packed stereo.
            const int nPlane = bPlanar ? c : 0;
            const int nAt = bPlanar ? i : i * nCh + c;
            int16_t s;
            if (eFmt == AV_SAMPLE_FMT_S16) {
                s = reinterpret_cast<const int16_t *>(f->extended_data[nPlane])[nAt];
            } else if (eFmt == AV_SAMPLE_FMT_FLT) {
                s = Clip16(reinterpret_cast<const float *>(f->extended_data[nPlane])[nAt]);
            } else {
                // Keeps the upper half of the 32 bits: 0x12345678 becomes 0x1234.
                s = static_cast<int16_t>(reinterpret_cast<const int32_t *>(f->extended_data[nPlane])[nAt] >> 16);
            }
            p->asPcm.push_back(s);
        }
    }
    // What the stream really holds wins over what was configured, and AudDecProcess reports these
    // values. With several frames in a payload the last one's stand.
    p->nChannels = nCh;
    p->nRate = f->sample_rate > 0 ? f->sample_rate : p->nRate;
    return true;
}

// Sends the payload once, then drains the decoder into asPcm until it asks for more input. One
// payload may therefore give several frames, or none, and still succeed.
int DecodeAv(TAudDecoder *p, const uint8_t *pby, uint32_t dwLen)
{
    // A packet without its own buffer is copied by libavcodec into one with
    // the padding its bit readers need.
    p->pPkt->data = const_cast<uint8_t *>(pby);
    p->pPkt->size = static_cast<int>(dwLen);
    int r = avcodec_send_packet(p->pCtx, p->pPkt);
    // The packet only borrowed the caller's memory; cleared at once, so that the handle keeps no
    // pointer to it after the call.
    p->pPkt->data = nullptr;
    p->pPkt->size = 0;
    if (r < 0) {
        return static_cast<int>(r == AVERROR(ENOMEM) ? VXAUD_ERR_NO_MEMORY : VXAUD_ERR_BITSTREAM);
    }
    for (;;) {
        r = avcodec_receive_frame(p->pCtx, p->pFrame);
        if (r == AVERROR(EAGAIN)) {
            return 0;
        }
        if (r < 0) {
            return static_cast<int>(VXAUD_ERR_BITSTREAM);
        }
        const bool bOk = AppendFrame(p, p->pFrame);
        // Released before the result is looked at, so that a refused frame is let go as well.
        av_frame_unref(p->pFrame);
        if (!bOk) {
            return static_cast<int>(VXAUD_ERR_BITSTREAM);
        }
    }
}
}  // namespace

// The caller's handle is set to null before any work and filled in last, so a failure past the
// argument check leaves it null and everything built so far freed.
VXAUD_API int AudDecOpen(void **ppHandle, TAudDecParam *ptParam, TAudDecStatus *ptStatus)
{
    if (ppHandle == nullptr || ptParam == nullptr) {
        return static_cast<int>(VXAUD_ERR_ARGUMENT);
    }
    *ppHandle = nullptr;
    TAudDecoder *p = new (std::nothrow) TAudDecoder;
    if (p == nullptr) {
        return static_cast<int>(VXAUD_ERR_NO_MEMORY);
    }
    p->dwType = ptParam->u32CodecType;
    p->nBitRate = ptParam->l32BitRate;
    int r = 0;
    switch (p->dwType) {
    case VXAUD_ALAW:
    case VXAUD_MULAW:
    case VXAUD_ADPCM:
        p->nRate = 8000;
        break;
    case VXAUD_PASS:
        break;
    case VXAUD_G722:
        p->nRate = 16000;
        // Any other bit rate, zero included, falls back to 64000. G.726 below has no such default,
        // since there the rate decides how many bits make up a sample.
        if (p->nBitRate != 48000 && p->nBitRate != 56000) {
            p->nBitRate = 64000;
        }
        r = OpenAvDecoder(p, nullptr, 0);
        break;
    case VXAUD_G726:
        p->nRate = 8000;
        r = p->nBitRate == 16000 || p->nBitRate == 24000 || p->nBitRate == 32000 || p->nBitRate == 40000
                ? OpenAvDecoder(p, nullptr, 0)
                : static_cast<int>(VXAUD_ERR_UNSUPPORTED);
        break;
    case VXAUD_G7231:
    case VXAUD_G729:
    case VXAUD_AMR:
        p->nRate = 8000;
        r = OpenAvDecoder(p, nullptr, 0);
        break;
    case VXAUD_AAC:
        break;  // opened by the first access unit, which brings the configuration
    case VXAUD_OPUS: {
        const TAudDecOpusExtra *ptExtra = ptParam->ptExtra;
        // The output format the caller wants, not the sender's: libopus converts to it. Without
        // the extra record it is 48000 Hz stereo.
        p->nRate = ptExtra != nullptr ? ptExtra->l32SampleRate : 48000;
        p->nChannels = ptExtra != nullptr ? ptExtra->l32Channels : 2;
        const int nRate = p->nRate;
        // The rates libopus decodes to. With the arguments checked here, a null decoder below can
        // be reported as lack of memory.
        if ((nRate != 8000 && nRate != 12000 && nRate != 16000 && nRate != 24000 && nRate != 48000) ||
            p->nChannels < 1 || p->nChannels > 2) {
            r = static_cast<int>(VXAUD_ERR_UNSUPPORTED);
        } else {
            int nErr = 0;
            p->pOpus = opus_decoder_create(nRate, p->nChannels, &nErr);
            r = p->pOpus != nullptr ? 0 : static_cast<int>(VXAUD_ERR_NO_MEMORY);
        }
        break;
    }
    default:
        r = static_cast<int>(VXAUD_ERR_UNSUPPORTED);  // G.728, G.722.1 Annex C and none have no decoder here
        break;
    }
    if (r == 0) {
        // Allocated for every type, though DecodeAv alone uses them.
        p->pPkt = av_packet_alloc();
        p->pFrame = av_frame_alloc();
        if (p->pPkt == nullptr || p->pFrame == nullptr) {
            r = static_cast<int>(VXAUD_ERR_NO_MEMORY);
        }
    }
    if (r != 0) {
        FreeDecoder(p);
        return r;
    }
    p->asPcm.reserve(16384);
    // The status record is optional. For AAC it shows rate 0 and one channel, as the configuration
    // is not known yet; the true values come with each output record.
    if (ptStatus != nullptr) {
        ptStatus->u32CodecType = p->dwType;
        ptStatus->l32SampleRate = p->nRate;
        ptStatus->l32Channels = p->nChannels;
    }
    *ppHandle = p;
    return 0;
}

VXAUD_API int AudDecProcess(void *hHandle, TAudDecInput *ptIn, TAudDecOutput *ptOut)
{
    TAudDecoder *p = static_cast<TAudDecoder *>(hHandle);
    // The upper limit is there because libavcodec and libopus take the length as a signed int.
    if (p == nullptr || ptIn == nullptr || ptOut == nullptr || ptIn->pu8In == nullptr || ptIn->pu8Out == nullptr ||
        ptIn->u32InLen == 0 || ptIn->u32InLen > INT32_MAX) {
        return static_cast<int>(VXAUD_ERR_ARGUMENT);
    }
    ptOut->u32Samples = 0;
    const uint8_t *pby = ptIn->pu8In;
    const uint32_t dwLen = ptIn->u32InLen;
    p->asPcm.clear();
    int r = 0;
    switch (p->dwType) {
    case VXAUD_ALAW:
        for (uint32_t i = 0; i < dwLen; i++) {
            p->asPcm.push_back(AudAlawToLinear(pby[i]));
        }
        break;
    case VXAUD_MULAW:
        for (uint32_t i = 0; i < dwLen; i++) {
            p->asPcm.push_back(AudUlawToLinear(pby[i]));
        }
        break;
    case VXAUD_PASS:
        // An odd last byte is dropped: 5 bytes give 2 samples.
        p->asPcm.resize(dwLen / 2);
        memcpy(p->asPcm.data(), pby, p->asPcm.size() * 2);
        break;
    case VXAUD_ADPCM:
        // Sized beforehand because AudDviDecode writes through a bare pointer: 164 bytes make 320
        // samples. A payload below the header size gets no room, and is refused before anything is
        // written.
        p->asPcm.resize(dwLen >= kAudDviHeader ? (dwLen - kAudDviHeader) * 2 : 0);
        if (!AudDviDecode(pby, dwLen, p->asPcm.data())) {
            r = static_cast<int>(VXAUD_ERR_BITSTREAM);
        }
        break;
    case VXAUD_OPUS: {
        // Counted per channel, as opus_decode does: 960 at 8000 Hz, 5760 at 48000 Hz. The buffer
        // is then cut to what was really decoded.
        const int nMax = p->nRate * 120 / 1000;  // the longest packet: 120 ms
        p->asPcm.resize(static_cast<size_t>(nMax) * p->nChannels);
        const int n = opus_decode(p->pOpus, pby, static_cast<opus_int32>(dwLen), p->asPcm.data(), nMax, 0);
        p->asPcm.resize(n > 0 ? static_cast<size_t>(n) * p->nChannels : 0);
        r = n >= 0 ? 0 : static_cast<int>(VXAUD_ERR_BITSTREAM);
        break;
    }
    case VXAUD_AAC:
        // Must come before DecodeAv, because it creates or replaces the context used there.
        r = PrepareAac(p, ptIn);
        if (r == 0) {
            r = DecodeAv(p, pby, dwLen);
        }
        break;
    default:
        r = DecodeAv(p, pby, dwLen);
        break;
    }
    if (r != 0) {
        return r;
    }
    // The capacity is in bytes, the vector in samples. The check follows decoding, so a codec with
    // state has already moved past this payload when it fails.
    if (p->asPcm.size() * 2 > ptIn->u32OutCap) {
        return static_cast<int>(VXAUD_ERR_OUTPUT_FULL);
    }
    memcpy(ptIn->pu8Out, p->asPcm.data(), p->asPcm.size() * 2);
    // Counts the samples of all channels together: 320 per channel in stereo is reported as 640.
    ptOut->u32Samples = static_cast<uint32_t>(p->asPcm.size());
    ptOut->l32SampleRate = p->nRate;
    ptOut->l32Channels = p->nChannels;
    return 0;
}

VXAUD_API int AudDecClose(void *hHandle)
{
    if (hHandle == nullptr) {
        return static_cast<int>(VXAUD_ERR_ARGUMENT);
    }
    FreeDecoder(static_cast<TAudDecoder *>(hHandle));
    return 0;
}

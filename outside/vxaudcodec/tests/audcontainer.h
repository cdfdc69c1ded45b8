// Encoded audio frames wrapped as files that outside tools read: an ADTS
// header for each AAC access unit, Opus packets in Ogg (muxed by
// libavformat).
#ifndef OUTSIDE_AUDCONTAINER_H
#define OUTSIDE_AUDCONTAINER_H

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

// Puts encoded frames into the form that players and command-line tools expect. AudAdtsHeader
// returns the seven bytes that go before one raw AAC access unit, while AudWriteOgg writes a
// complete Opus file in one call and returns false when opening or writing fails. The two share no
// state.
inline std::vector<uint8_t> AudAdtsHeader(int nRate, int nChannels, size_t nPayload)
{
    static const int s_anRate[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000};
    int nIndex = 0;
    // nRate must be in the table, as only a match ends the search; 16000 gives index 8.
    while (s_anRate[nIndex] != nRate) {
        nIndex++;
    }
    // The ADTS length field counts the header too and has 13 bits, so n must stay below 8192. A
    // 300-byte payload gives 307, stored as 0, 0x26 and 0x7f in the low bits of byte 3 and in
    // bytes 4 and 5.
    const size_t n = nPayload + 7;
    return {0xff,
            0xf1,
            static_cast<uint8_t>((1 << 6) | (nIndex << 2) | (nChannels >> 2)),
            static_cast<uint8_t>(((nChannels & 3) << 6) | (n >> 11)),
            static_cast<uint8_t>(n >> 3),
            static_cast<uint8_t>(((n & 7) << 5) | 0x1f),
            0xfc};
}

// Opus packets in an Ogg file, muxed by libavformat.
inline bool AudWriteOgg(const std::string &sPath, int nRate, int nChannels,
                        const std::vector<std::vector<uint8_t>> &aaby)
{
    AVFormatContext *pFmt = nullptr;
    if (avformat_alloc_output_context2(&pFmt, nullptr, "ogg", sPath.c_str()) < 0) {
        return false;
    }
    AVStream *pSt = avformat_new_stream(pFmt, nullptr);
    AVCodecParameters *pPar = pSt->codecpar;
    pPar->codec_type = AVMEDIA_TYPE_AUDIO;
    pPar->codec_id = AV_CODEC_ID_OPUS;
    pPar->sample_rate = 48000;
    av_channel_layout_default(&pPar->ch_layout, nChannels);
    // The Opus identification header: version, channels, pre-skip, input rate, gain, mapping.
    const uint8_t abyHead[19] = {'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, static_cast<uint8_t>(nChannels),
                                 0x38, 0x01, static_cast<uint8_t>(nRate), static_cast<uint8_t>(nRate >> 8),
                                 static_cast<uint8_t>(nRate >> 16), 0, 0, 0, 0};
    // avformat_free_context frees this block, so it has to come from libav's own allocator.
    pPar->extradata = static_cast<uint8_t *>(av_mallocz(sizeof(abyHead) + AV_INPUT_BUFFER_PADDING_SIZE));
    // The pre-skip bytes 0x38 0x01 are little endian: 312 samples, 6.5 ms at 48 kHz.
    memcpy(pPar->extradata, abyHead, sizeof(abyHead));
    pPar->extradata_size = sizeof(abyHead);
    pSt->time_base = AVRational{1, 48000};
    bool bOk = avio_open(&pFmt->pb, sPath.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(pFmt, nullptr) >= 0;
    AVPacket *pPkt = av_packet_alloc();
    for (size_t i = 0; bOk && i < aaby.size(); i++) {
        av_new_packet(pPkt, static_cast<int>(aaby[i].size()));
        memcpy(pPkt->data, aaby[i].data(), aaby[i].size());
        // Timestamps count 48 kHz samples, so each packet must hold 20 ms; packet 3 starts at
        // 2880.
        pPkt->pts = pPkt->dts = static_cast<int64_t>(i) * 960;
        pPkt->duration = 960;
        pPkt->stream_index = 0;
        // The call takes over the packet's data and leaves it blank, which lets the loop reuse
        // pPkt.
        bOk = av_interleaved_write_frame(pFmt, pPkt) >= 0;
    }
    av_packet_free(&pPkt);
    bOk = bOk && av_write_trailer(pFmt) >= 0;
    avio_closep(&pFmt->pb);
    avformat_free_context(pFmt);
    return bOk;
}

#endif

// The codec stand-in library against plain libavcodec, in one run:
//  - decoding the same 1080p H.264 packets through the library's entry points
//    (dlopen/dlsym, as the engine calls it) beside an AVCodecContext fed
//    directly, one thread each (frames per second, so per-frame CPU);
//  - encoding 1080p pictures through the library beside libx264 through
//    libavcodec with the same settings (frames per second).
// The clip is made with ffmpeg when the benchmark starts.
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <fstream>
#include <string>
#include <vector>

#include "benchpaths.h"
#include "benchvs.h"
#include "vxcodec.h"

namespace {
const int kW = 1920;
const int kH = 1080;
// One I420 picture: a full luma plane plus two chroma planes of a quarter its size, so 1920 * 1080
// * 3 / 2 = 3110400 bytes with no padding between rows or planes.
const size_t kPic = static_cast<size_t>(kW) * kH * 3 / 2;

// Input shared by both benchmarks. bOk is set only once the library is loaded and there is at
// least one packet and one whole picture, so check it before using the other fields.
struct TClipData {
    std::vector<std::vector<uint8_t>> aPackets;
    std::vector<uint8_t> abyRaw;  // a few I420 pictures
    void *hLib = nullptr;
    bool bOk = false;
};

TClipData &Clip()
{
    // The static's initialiser runs once, on the first call, so both benchmarks work on the same
    // clip. A failure is kept as well: every early return leaves bOk false, and later calls don't
    // try again.
    static TClipData s_t = [] {
        TClipData t;
        av_log_set_level(AV_LOG_ERROR);  // the encoders' statistics would bury the table
        char achDir[] = "/tmp/vxbench.XXXXXX";
        if (mkdtemp(achDir) == nullptr) {
            return t;
        }
        const std::string sDir = achDir;
        const std::string sGen = "ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v 50 ";
        // The encoded clip has 50 pictures, with B-frames so that decoding involves reordering.
        // For the raw file the later -frames:v 8 overrides the 50 in sGen, which keeps it to 8 *
        // 3110400 = 24883200 bytes in memory.
        if (system((sGen + "-c:v libx264 -bf 3 -f mpegts '" + sDir + "/c.ts'").c_str()) != 0 ||
            system((sGen + "-frames:v 8 -pix_fmt yuv420p -f rawvideo '" + sDir + "/c.yuv'").c_str()) != 0) {
            return t;
        }
        AVFormatContext *pFmt = nullptr;
        if (avformat_open_input(&pFmt, (sDir + "/c.ts").c_str(), nullptr, nullptr) == 0) {
            AVPacket *p = av_packet_alloc();
            while (av_read_frame(pFmt, p) >= 0) {
                // The bytes are copied because av_packet_unref gives up the demuxer's buffer
                // before the next read.
                t.aPackets.emplace_back(p->data, p->data + p->size);
                av_packet_unref(p);
            }
            av_packet_free(&p);
            avformat_close_input(&pFmt);
        }
        std::ifstream tRaw(sDir + "/c.yuv", std::ios::binary);
        t.abyRaw.assign(std::istreambuf_iterator<char>(tRaw), std::istreambuf_iterator<char>());
        // Packets and pictures are in memory by now, so the measured passes read no files.
        system(("rm -rf '" + sDir + "'").c_str());
        t.hLib = dlopen(benchpaths::CodecLib().c_str(), RTLD_NOW | RTLD_LOCAL);
        t.bOk = t.hLib != nullptr && !t.aPackets.empty() && t.abyRaw.size() >= kPic;
        return t;
    }();
    return s_t;
}

void BM_Decode1080pH264(benchmark::State &state)
{
    TClipData &t = Clip();
    if (!t.bOk) {
        state.SkipWithError("no clip or no libvxcodec.so (build the player's codec library)");
        return;
    }
    auto pfOpen = reinterpret_cast<PFVideoUnitDecoderOpen>(dlsym(t.hLib, "VideoUnitDecoderOpen"));
    auto pfProcess = reinterpret_cast<PFVideoUnitDecoderProcess>(dlsym(t.hLib, "VideoUnitDecoderProcess"));
    auto pfClose = reinterpret_cast<PFVideoUnitDecoderClose>(dlsym(t.hLib, "VideoUnitDecoderClose"));
    std::vector<uint8_t> abyOut(kPic);
    // One call is a complete pass: open, every packet, drain, close. Plain goes through the same
    // stages, so set-up and tear-down weigh on both sides.
    auto Ours = [&] {
        TVxDecOpenParam tOpen;
        memset(&tOpen, 0, sizeof(tOpen));
        tOpen.u32DecType = VX_DEC_H264;
        // Tightly packed output at the clip's own size: strides of 1920 and 960 make a picture
        // exactly kPic bytes, the size of abyOut. Each picture overwrites the one before.
        tOpen.l32DecMaxWidth = tOpen.l32OutWidth = tOpen.l32OutYStride = kW;
        tOpen.l32DecMaxHeight = tOpen.l32OutHeight = kH;
        tOpen.l32OutUVStride = kW / 2;
        void *h = nullptr;
        pfOpen(&h, &tOpen, nullptr);
        uint32_t dwCounter = 0;
        tDecOutput tOut = {};
        tOut.pu8OutBuf = abyOut.data();
        for (const auto &aby : t.aPackets) {
            tDecInput tIn = {};
            tIn.pu8Stream = aby.data();
            tIn.u32StreamLen = static_cast<uint32_t>(aby.size());
            tIn.vInResParam = ++dwCounter;
            pfProcess(h, &tIn, &tOut);
        }
        tDecInput tDrain = {};
        tDrain.u8Drain = 1;
        // Pictures still held back for reordering come out here, one per call, until the result is
        // something other than VX_DEC_PICTURE.
        while (pfProcess(h, &tDrain, &tOut) == VX_DEC_PICTURE) {
        }
        pfClose(h);
    };
    auto Plain = [&] {
        const AVCodec *pCodec = avcodec_find_decoder(AV_CODEC_ID_H264);
        AVCodecContext *c = avcodec_alloc_context3(pCodec);
        c->thread_count = 1;
        avcodec_open2(c, pCodec, nullptr);
        AVPacket *p = av_packet_alloc();
        AVFrame *f = av_frame_alloc();
        for (const auto &aby : t.aPackets) {
            // The packet only borrows the clip's bytes: it has no buffer reference, so freeing it
            // leaves aPackets intact for the next pass.
            p->data = const_cast<uint8_t *>(aby.data());
            p->size = static_cast<int>(aby.size());
            avcodec_send_packet(c, p);
            // A packet may yield no picture or several, so the decoder is emptied before the next
            // send.
            while (avcodec_receive_frame(c, f) == 0) {
                benchmark::DoNotOptimize(f->data[0][0]);
            }
        }
        // A null packet starts draining; the loop below then fetches the delayed pictures until
        // end of stream.
        avcodec_send_packet(c, nullptr);
        while (avcodec_receive_frame(c, f) == 0) {
        }
        p->data = nullptr;
        p->size = 0;
        av_packet_free(&p);
        av_frame_free(&f);
        avcodec_free_context(&c);
    };
    benchvs::RunBeside(state, static_cast<double>(t.aPackets.size()), "frames_per_s", "libavcodec", 1, Ours, Plain);
}
BENCHMARK(BM_Decode1080pH264)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_Encode1080pH264(benchmark::State &state)
{
    TClipData &t = Clip();
    if (!t.bOk) {
        state.SkipWithError("no clip or no libvxcodec.so (build the player's codec library)");
        return;
    }
    auto pfOpen = reinterpret_cast<PFVideoUnitEncoderOpen>(dlsym(t.hLib, "VideoUnitEncoderOpen"));
    auto pfProcess = reinterpret_cast<PFVideoUnitEncoderProcess>(dlsym(t.hLib, "VideoUnitEncoderProcess"));
    auto pfClose = reinterpret_cast<PFVideoUnitEncoderClose>(dlsym(t.hLib, "VideoUnitEncoderClose"));
    // Whole pictures only, a partial one at the end is dropped; bOk guarantees at least one.
    const int nFrames = static_cast<int>(t.abyRaw.size() / kPic);
    std::vector<uint8_t> abyBits(VX_ENC_OUT_DEFAULT);
    auto Ours = [&] {
        TVxEncParam tParam;
        memset(&tParam, 0, sizeof(tParam));
        tParam.u32EncType = VX_ENC_H264;
        tParam.l32Width = kW;
        tParam.l32Height = kH;
        tParam.l32FrameRate = 25;
        // 4096000 bits per second and a key picture every 25 frames, or one second. Plain repeats
        // these values, so change both sides together or the comparison no longer holds.
        tParam.l32BitRate = 4000 * 1024;
        tParam.l32KeyInterval = 25;
        void *h = nullptr;
        pfOpen(&h, &tParam, nullptr);
        for (int i = 0; i < nFrames; i++) {
            TVxEncInput tIn = {t.abyRaw.data() + static_cast<size_t>(i) * kPic, 0, 0};
            TVxEncOutput tOut = {abyBits.data(), 0, 0};
            pfProcess(h, &tIn, &tOut);
        }
        pfClose(h);
    };
    auto Plain = [&] {
        const AVCodec *pCodec = avcodec_find_encoder_by_name("libx264");
        AVCodecContext *c = avcodec_alloc_context3(pCodec);
        c->width = kW;
        c->height = kH;
        // With ticks of 1/25 s the picture index serves directly as pts: picture 5 is at 0.2 s.
        c->time_base = AVRational{1, 25};
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        c->bit_rate = 4000 * 1024;
        c->gop_size = 25;
        c->max_b_frames = 0;
        c->thread_count = 1;
        // Together with max_b_frames = 0 this removes x264's lookahead and reordering delay, so
        // packets come out as frames go in and the loop below needs no final flush. It must be set
        // before avcodec_open2.
        av_opt_set(c->priv_data, "tune", "zerolatency", 0);
        avcodec_open2(c, pCodec, nullptr);
        AVFrame *f = av_frame_alloc();
        AVPacket *p = av_packet_alloc();
        f->format = c->pix_fmt;
        f->width = kW;
        f->height = kH;
        for (int i = 0; i < nFrames; i++) {
            // The planes point straight into abyRaw: U starts 2073600 bytes into the picture and V
            // 518400 bytes after that. The frame owns no buffer, so av_frame_free does not release
            // the clip.
            f->data[0] = t.abyRaw.data() + static_cast<size_t>(i) * kPic;
            f->data[1] = f->data[0] + static_cast<size_t>(kW) * kH;
            f->data[2] = f->data[1] + static_cast<size_t>(kW) * kH / 4;
            f->linesize[0] = kW;
            f->linesize[1] = f->linesize[2] = kW / 2;
            f->pts = i;
            avcodec_send_frame(c, f);
            while (avcodec_receive_packet(c, p) == 0) {
                av_packet_unref(p);
            }
        }
        av_frame_free(&f);
        av_packet_free(&p);
        avcodec_free_context(&c);
    };
    benchvs::RunBeside(state, nFrames, "frames_per_s", "libavcodec_x264", 1, Ours, Plain);
}
BENCHMARK(BM_Encode1080pH264)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
}  // namespace

BENCHMARK_MAIN();

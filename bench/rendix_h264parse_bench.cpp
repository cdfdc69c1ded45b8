// The accelerated decoder's H.264 slice parser beside libavcodec's
// h264_metadata filter, which reads the same headers (parameter sets and every
// slice header) of every access unit: a 1080p x264 stream with B-pyramid
// (made with ffmpeg when the benchmark starts), split into access units and
// read from memory by both in turn. Access units per second; the target for
// ours is 2000 or more.
#include <stdlib.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
}

#include <string>
#include <vector>

#include "benchvs.h"
#include "h264streamtools.h"
#include "video/codec/h264codes.h"
#include "video/codec/h264parser.h"

namespace {

// Accepts every picture and does nothing with it, so the time measured is that of parsing, without
// decoding.
class CBenchSink : public IH264DxvaSink {
public:
    int SubmitPicture(TH264DxvaPicture &) override { return 0; }
};

// The same access units twice: as plain bytes for our parser and as packets for libavcodec, so
// neither side pays for a conversion while timed.
struct TBenchStream {
    std::vector<std::vector<uint8_t>> aAu;
    std::vector<AVPacket *> apPacket;
};

const TBenchStream &Stream()
{
    // Built on the first call and kept for the whole process, since the benchmark function can be
    // entered more than once. On failure the lists stay empty or short, which the caller's size
    // check catches.
    static TBenchStream s_t = [] {
        TBenchStream t;
        char achDir[] = "/tmp/h264bench.XXXXXX";
        if (mkdtemp(achDir) == nullptr) {
            return t;
        }
        const std::string sPath = std::string(achDir) + "/x.264";
        RunTool("ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v 250 -pix_fmt yuv420p "
                "-c:v libx264 -preset veryfast -bf 3 -x264-params b-pyramid=normal '" +
                sPath + "' 2>&1");
        t.aAu = SplitAccessUnits(ReadWholeFile(sPath));
        unlink(sPath.c_str());
        rmdir(achDir);
        for (const std::vector<uint8_t> &au : t.aAu) {
            // av_new_packet adds the zeroed padding that libavcodec expects behind the data.
            AVPacket *p = av_packet_alloc();
            av_new_packet(p, static_cast<int>(au.size()));
            memcpy(p->data, au.data(), au.size());
            t.apPacket.push_back(p);
        }
        return t;
    }();
    return s_t;
}

void BM_H264SliceParser(benchmark::State &state)
{
    const TBenchStream &t = Stream();
    if (t.aAu.size() < 100) {
        state.SkipWithError("no stream (ffmpeg with libx264 needed)");
        return;
    }
    CBenchSink tSink;
    CH264DxvaParser tParser;
    // H.264 codes whole macroblocks of 16 lines, so 1080 lines take 68 rows, or 1088.
    if (tParser.Open(1920, 1088, &tSink) != H264_OK) {
        state.SkipWithError("parser did not open");
        return;
    }
    const AVBitStreamFilter *pFilter = av_bsf_get_by_name("h264_metadata");
    if (pFilter == nullptr) {
        state.SkipWithError("no h264_metadata filter");
        return;
    }
    bool bOk = true;
    auto fOurs = [&] {
        // Every pass starts the stream again from its first access unit, so nothing may be left
        // from the pass before.
        tParser.Reset();
        TH264DxvaOutput tOut;
        for (const std::vector<uint8_t> &au : t.aAu) {
            const int n = tParser.Process(au.data(), static_cast<uint32_t>(au.size()), &tOut);
            // An access unit may be taken in without a picture coming out, so H264_NO_PICTURE
            // counts as success.
            bOk = bOk && (n == H264_OK || n == H264_NO_PICTURE);
        }
        // Takes out the pictures still held at the end of the stream, until Drain has no more to
        // give.
        while (tParser.Drain(&tOut) == H264_OK) {
        }
    };
    auto fRef = [&] {
        AVBSFContext *pCtx = nullptr;
        av_bsf_alloc(pFilter, &pCtx);
        // The codec id has to be set before av_bsf_init, which checks it against the codecs the
        // filter supports.
        pCtx->par_in->codec_type = AVMEDIA_TYPE_VIDEO;
        pCtx->par_in->codec_id = AV_CODEC_ID_H264;
        av_bsf_init(pCtx);
        AVPacket *pOut = av_packet_alloc();
        for (AVPacket *p : t.apPacket) {
            // Sending hands the packet's reference to the filter, so a clone goes in and the
            // stored packet serves the next pass. The clone shares the data and copies no bytes.
            AVPacket *pIn = av_packet_clone(p);
            av_bsf_send_packet(pCtx, pIn);
            av_packet_free(&pIn);
            // The filter must be emptied before it takes the next packet.
            while (av_bsf_receive_packet(pCtx, pOut) == 0) {
                av_packet_unref(pOut);
            }
        }
        av_packet_free(&pOut);
        av_bsf_free(&pCtx);
    };
    benchvs::RunBeside(state, static_cast<double>(t.aAu.size()), "au_per_s", "h264_metadata", 1, fOurs, fRef);
    if (!bOk) {
        state.SkipWithError("the parser refused an access unit");
    }
}
BENCHMARK(BM_H264SliceParser)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();

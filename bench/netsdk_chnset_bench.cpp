// Reading the largest video-encoder answer a camera can give (8 encoders, 8 codecs each, 32
// resolutions each) into its record, beside rapidxml's parse of the same text alone: the
// difference is what reading the fields costs on top of the XML parser.
#include <benchmark/benchmark.h>
#include <string.h>

#include <string>
#include <vector>

#include "api/chnset/chnsetxml.h"
#include "core/xml/rapidxml_inc.h"

namespace {

// Built on the first call and shared by both benchmarks, so they work on identical bytes. Callers
// copy the text before parsing, since the parser writes into its input.
const std::string &LargestAnswer()
{
    static const std::string s_str = [] {
        // The capability list is built once here and appended for each encoder below.
        std::string strCap;
        for (int c = 0; c < NET_MAX_VIDENC_CAP_NUM; c++) {
            strCap += "<Cap type=\"H264\"><ResList>";
            for (int r = 0; r < NET_MAX_VIDENC_RES_NUM; r++) {
                // The resolutions all differ: r = 0 gives 640*360 and r = 31 gives 1632*918.
                strCap += "<Res value=\"" + std::to_string(640 + 32 * r) + "*" + std::to_string(360 + 18 * r) +
                          "\"><FrameRate min=\"1\" max=\"30\"/></Res>";
            }
            strCap += "</ResList><RcModeList opt=\"VBR,CBR\">";
            for (int m = 0; m < NET_MAX_VIDENC_RCMODE_NUM; m++) {
                strCap += "<RcMode type=\"CBR\"><ImgQuality opt=\"lowest,low,mid,best\"/></RcMode>";
            }
            strCap += "</RcModeList><ImgQuality opt=\"lowest,low,mid,best\"/><MaxKeyRate min=\"1\" max=\"250\"/>"
                      "<BitRate min=\"64\" max=\"16384\"/><SmartSup>true</SmartSup><SmoothSup min=\"1\" max=\"9\">true"
                      "</SmoothSup><Profile><H264 opt=\"baseline,main,high\"/></Profile></Cap>";
        }
        std::string str = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GetDevCfgVidEncResp><ChnList num=\"1\"><Chn chnid=\"1\">";
        for (int e = 0; e < NET_MAX_VIDENC_NUM; e++) {
            // encid counts from 1: the first encoder, e = 0, is written as encid 1.
            str += "<VidEnc encid=\"" + std::to_string(e + 1) +
                   "\"><EncType>H264</EncType><RcMode>CBR</RcMode><FrameRate>25</FrameRate><Res>1920*1080</Res>"
                   "<BitRate>4096</BitRate><MaxKeyRate>50</MaxKeyRate><Smart>true</Smart><SmoothLevel>3</SmoothLevel>"
                   "<ImgQuality>mid</ImgQuality><Profile><H264>main</H264></Profile><CapList opt=\"H264,H265\">" +
                   strCap + "</CapList></VidEnc>";
        }
        return str + "</Chn></ChnList></GetDevCfgVidEncResp>\n";
    }();
    return s_str;
}

void BM_ParseLargestVideoEncoderAnswer(benchmark::State &state)
{
    const std::string &str = LargestAnswer();
    // The extra byte holds the terminating zero, which rapidxml needs to find the end. Allocated
    // before the loop, so only the copy into it is timed.
    std::vector<char> vText(str.size() + 1);
    static TNetChnVideoEncCfg s_tCfg;
    for (auto _ : state) {
        memcpy(vText.data(), str.c_str(), str.size() + 1);  // the parse works in place
        // Looks at the last capability of the last encoder, so a reader that stops early is
        // reported instead of looking fast. The indexes 7 and the count 32 are literals and must
        // follow the NET_MAX_VIDENC_ limits if those change.
        if (ParseXmlGetChnVideoEnc(vText.data(), &s_tCfg) != 1 || s_tCfg.atVidEnc[7].atEncCap[7].wResNum != 32) {
            state.SkipWithError("the answer was not read whole");
            break;
        }
        benchmark::DoNotOptimize(s_tCfg);
    }
    state.counters["answer_bytes"] = static_cast<double>(str.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(str.size()));
}
BENCHMARK(BM_ParseLargestVideoEncoderAnswer);

// The outside reference: rapidxml alone on the same text with the same flags, no field read.
void BM_RapidxmlParseOnly(benchmark::State &state)
{
    const std::string &str = LargestAnswer();
    std::vector<char> vText(str.size() + 1);
    for (auto _ : state) {
        memcpy(vText.data(), str.c_str(), str.size() + 1);
        // A new document each time, because rapidxml's nodes live in the document's own pool.
        // Setting up and releasing that pool is part of the measured time.
        rapidxml::xml_document<char> tDoc;
        tDoc.parse<0>(vText.data());
        benchmark::DoNotOptimize(tDoc.first_node());
    }
    state.counters["answer_bytes"] = static_cast<double>(str.size());
    // Counted as in the other benchmark, so the two bytes-per-second figures compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(str.size()));
}
BENCHMARK(BM_RapidxmlParseOnly);

}  // namespace

BENCHMARK_MAIN();

// An access unit to the accelerated decoder's slice parser, byte-stream or
// length-prefixed, on a heap copy of its exact size so that the address
// checker sees a read past it; every picture is laid out as the device's
// bitstream buffer would be, and what waits is drained.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "video/codec/h264parser.h"

namespace {

class CFuzzH264Sink : public IH264DxvaSink {
public:
    CFuzzH264Sink() : m_aby(1024 * 1024) {}
    int SubmitPicture(TH264DxvaPicture &t) override
    {
        uint32_t dwUsed = 0;
        return H264BuildBitstream(t.pbySliceData, t.ptNals, t.ptSlices, t.dwSliceCount, t.dwPicMbs, m_aby.data(),
                                  static_cast<uint32_t>(m_aby.size()), &dwUsed);
    }

private:
    std::vector<uint8_t> m_aby;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    if (n > 512 * 1024) {
        return 0;
    }
    // Opened once: each input starts from a parser reset as for a new stream.
    static CFuzzH264Sink s_tSink;
    static CH264DxvaParser s_tParser;
    static const int s_nOpen = s_tParser.Open(1920, 1088, &s_tSink);
    if (s_nOpen != 0) {
        return 0;
    }
    CH264DxvaParser &tParser = s_tParser;
    tParser.Reset();
    std::vector<uint8_t> aby(pby, pby + n);
    TH264DxvaOutput tOut;
    tParser.Process(aby.data(), static_cast<uint32_t>(aby.size()), &tOut);
    while (tParser.Drain(&tOut) == 0) {
    }
    return 0;
}

// The program stream reader on hand-made streams: when frames start, how PES
// packets join into frames, input cut anywhere, resets, file headers and the
// carry limit.
#include <gtest/gtest.h>

#include "core/vava/vavalog.h"
#include "vavatest.h"

namespace {
// A key H.264 frame of 1920 x 1080 and a P frame, as elementary bytes.
TBytes KeyFrame()
{
    // 120 macroblocks give 120 * 16 = 1920 across and 68 give 1088 down; the bottom crop of 4
    // units takes off 2 lines each, so the picture is 1088 - 8 = 1080 high.
    TBytes t = H264Sps(66, 120, 68, 4);
    Append(t, H264Pps());
    Append(t, H264Slice(5, 7));
    return t;
}

TBytes PFrame(uint8_t byFill)
{
    // NAL type 1 with slice type 5 is a P slice, and no SPS or PPS comes with it, so neither a key
    // flag nor a size can be read from this frame.
    TBytes t = H264Slice(1, 5);
    // The filler makes frames of different byFill compare unequal, so a test can tell which one
    // was delivered.
    t.resize(t.size() + 300, byFill);
    return t;
}

TBytes Start(const std::vector<TMapEntry> &tMap)
{
    TBytes t = PsPack();
    Append(t, PsMap(tMap));
    return t;
}

// Each pair is a stream type and the PES id that carries it: 0x1B on 0xE0 comes out as media type
// 106, 0x90 on 0xC0 as 8.
const std::vector<TMapEntry> kVideoAudio = {{0x1B, 0xE0}, {0x90, 0xC0}};
}  // namespace

TEST(VavaRead, NothingBeforeTheMapThenWholeFrames)
{
    CFrameSink tSink;
    TBytes t = PsPack();
    // These three packets come ahead of the map, when no stream type is known for 0xE0 or 0xC0, so
    // none of them may show up among the frames.
    Append(t, PsPes(0xE0, 3600, KeyFrame()));
    Append(t, PsPes(0xE0, 7200, PFrame(1)));
    Append(t, PsPes(0xC0, 7200, TBytes(160, 0xD5)));
    Append(t, PsMap(kVideoAudio));
    Append(t, PsPes(0xE0, 10800, KeyFrame()));
    Append(t, PsPes(0xC0, 10800, TBytes(160, 0xD5)));
    Append(t, PsPes(0xE0, 14400, PFrame(2)));
    Append(t, PsEnd());
    ASSERT_EQ(VAVA_OK, tSink.Feed(t));

    ASSERT_EQ(3u, tSink.m_tFrames.size());
    const TVavaFrame &v1 = tSink.m_tFrames[0].tFrame;
    EXPECT_EQ(106, v1.byMediaType);
    EXPECT_EQ(10800u, v1.dwTimeStamp);
    EXPECT_EQ(1u, v1.dwKeyFrame);
    EXPECT_EQ(1920, v1.wWidth);
    EXPECT_EQ(1080, v1.wHeight);
    // The id is 1 although two video packets came earlier: what is dropped before the map uses up
    // no id. The audio frame also has id 1, as video and audio are counted apart.
    EXPECT_EQ(1u, v1.dwFrameId);
    EXPECT_EQ(KeyFrame(), tSink.m_tFrames[0].tData);
    const TVavaFrame &a1 = tSink.m_tFrames[1].tFrame;
    EXPECT_EQ(8, a1.byMediaType);
    EXPECT_EQ(160u, a1.dwSize);
    EXPECT_EQ(1u, a1.dwFrameId);
    EXPECT_EQ(0u, a1.dwKeyFrame);
    EXPECT_EQ(0, a1.bySecondAudio);
    // The last frame goes out at the end code.
    const TVavaFrame &v2 = tSink.m_tFrames[2].tFrame;
    EXPECT_EQ(14400u, v2.dwTimeStamp);
    EXPECT_EQ(0u, v2.dwKeyFrame);
    // The P frame has no SPS, so this size is the one remembered from the key frame.
    EXPECT_EQ(1920, v2.wWidth);
    EXPECT_EQ(PFrame(2), tSink.m_tFrames[2].tData);
}

TEST(VavaRead, FrameSplitOverPesPacketsIsOneFrame)
{
    const TBytes tFrame = KeyFrame();
    const size_t nHalf = tFrame.size() / 2;
    // Both ways of ending the first packet are run: by its written length, and by a length of 0,
    // where the next packet's start code has to end it.
    for (bool bZeroLength : {false, true}) {
        CFrameSink tSink;
        TBytes t = Start(kVideoAudio);
        Append(t, PsPes(0xE0, 3600, TBytes(tFrame.begin(), tFrame.begin() + static_cast<long>(nHalf)), bZeroLength));
        if (bZeroLength) {
            Append(t, PsPack());  // a packet that ends the open payload
        }
        // With no timestamp (-1) this packet carries on the open frame instead of starting a new
        // one, so the joined frame keeps the first packet's 3600.
        Append(t, PsPes(0xE0, -1, TBytes(tFrame.begin() + static_cast<long>(nHalf), tFrame.end())));
        Append(t, PsPes(0xE0, 7200, PFrame(3)));
        Append(t, PsEnd());
        ASSERT_EQ(VAVA_OK, tSink.Feed(t));
        ASSERT_EQ(2u, tSink.m_tFrames.size()) << bZeroLength;
        EXPECT_EQ(tFrame, tSink.m_tFrames[0].tData) << bZeroLength;
        EXPECT_EQ(3600u, tSink.m_tFrames[0].tFrame.dwTimeStamp);
        EXPECT_EQ(1u, tSink.m_tFrames[0].tFrame.dwKeyFrame);
    }
}

TEST(VavaRead, InputCutAnywhereGivesTheSameFrames)
{
    // Two audio ids are mapped so that the frame from 0xC1 can be checked for the second audio
    // flag.
    TBytes t = Start({{0x1B, 0xE0}, {0x90, 0xC0}, {0x90, 0xC1}});
    Append(t, PsPes(0xE0, 3600, KeyFrame()));
    Append(t, PsPes(0xC0, 3600, TBytes(80, 0x11)));
    Append(t, PsPes(0xC1, 3600, TBytes(80, 0x22)));
    Append(t, PsPes(0xE0, 7200, PFrame(0)));  // zeros: trailing zeros at cuts
    // A zero-length PES doesn't say where it ends, so cuts inside it also test the search for the
    // next start code.
    Append(t, PsPes(0xE0, 10800, PFrame(4), true));
    Append(t, PsPack());
    Append(t, PsEnd());

    // The stream fed in one piece is the reference for every cut below: three video and two audio
    // frames.
    CFrameSink tWhole;
    ASSERT_EQ(VAVA_OK, tWhole.Feed(t));
    ASSERT_EQ(5u, tWhole.m_tFrames.size());
    EXPECT_EQ(1, tWhole.m_tFrames[2].tFrame.bySecondAudio);
    EXPECT_EQ(PFrame(4), tWhole.m_tFrames[4].tData);
    // The cut runs from 1 to size - 1 because an empty block is refused with VAVA_ERR_READ_INPUT.
    // A fresh sink for each cut keeps one run's leftover bytes out of the next.
    for (size_t nCut = 1; nCut < t.size(); ++nCut) {
        CFrameSink tSink;
        ASSERT_EQ(VAVA_OK, tSink.Feed(TBytes(t.begin(), t.begin() + static_cast<long>(nCut))));
        ASSERT_EQ(VAVA_OK, tSink.Feed(TBytes(t.begin() + static_cast<long>(nCut), t.end())));
        // This has to be an ASSERT: the loop below indexes both lists with the same i.
        ASSERT_EQ(tWhole.m_tFrames.size(), tSink.m_tFrames.size()) << "cut at " << nCut;
        for (size_t i = 0; i < tSink.m_tFrames.size(); ++i) {
            EXPECT_EQ(tWhole.m_tFrames[i].tData, tSink.m_tFrames[i].tData) << "cut at " << nCut << " frame " << i;
            EXPECT_EQ(tWhole.m_tFrames[i].tFrame.dwTimeStamp, tSink.m_tFrames[i].tFrame.dwTimeStamp);
        }
    }
}

TEST(VavaRead, FileHeaderRightAfterOpenIsSkipped)
{
    TBytes tBody = Start(kVideoAudio);
    Append(tBody, PsPes(0xE0, 3600, KeyFrame()));
    Append(tBody, PsEnd());
    // The first two magics count as a file header right after open. The third is an unknown magic,
    // and the fourth a known one that comes too late; both lose the frame.
    struct {
        const char *szMagic;
        bool bAfterOpen;
        size_t nFrames;
    } at[] = {{"IMKH", true, 1}, {"4HKH", true, 1}, {"IMKX", true, 0}, {"IMKH", false, 0}};
    for (const auto &c : at) {
        CFrameSink tSink;
        if (!c.bAfterOpen) {
            // Five bytes of junk are accepted without error, but they mean the magic is no longer
            // the first thing the reader sees.
            ASSERT_EQ(VAVA_OK, tSink.Feed(TBytes(5, 0xFF)));
        }
        // The 40 bytes open an unknown packet longer than all that follows:
        // read, it would swallow the frame.
        TBytes t(c.szMagic, c.szMagic + 4);
        // The length 0x0100 claims 256 bytes, while the header has just 30 bytes left after this
        // point.
        Append(t, {0, 0, 1, 0xBD, 0x01, 0x00});
        t.resize(40, 0x00);
        Append(t, tBody);
        ASSERT_EQ(VAVA_OK, tSink.Feed(t));
        EXPECT_EQ(c.nFrames, tSink.m_tFrames.size()) << c.szMagic << " " << c.bAfterOpen;
    }
}

TEST(VavaRead, ResetSkipsOneVideoFrameIdAndNeedsATimestamp)
{
    CFrameSink tSink;
    TBytes t = Start(kVideoAudio);
    Append(t, PsPes(0xE0, 3600, KeyFrame()));
    Append(t, PsPes(0xE0, 7200, PFrame(5)));
    Append(t, PsPes(0xE0, 10800, PFrame(6)));  // pending: the reset drops it
    ASSERT_EQ(VAVA_OK, tSink.Feed(t));
    // The third frame is still held, as nothing after it has shown that it is complete.
    ASSERT_EQ(2u, tSink.m_tFrames.size());
    EXPECT_EQ(2u, tSink.m_tFrames[1].tFrame.dwFrameId);

    ASSERT_EQ(VAVA_OK, VavaReadResetStream(tSink.m_hRead));
    // The map stays known across the reset.
    TBytes tAfter = PsPack();
    Append(tAfter, PsPes(0xE0, 90000, KeyFrame()));
    // This frame is here to push out the key frame before it. It stays pending itself, since no
    // end code follows, so the total is 3 and not 4.
    Append(tAfter, PsPes(0xE0, 93600, PFrame(6)));
    ASSERT_EQ(VAVA_OK, tSink.Feed(tAfter));
    ASSERT_EQ(3u, tSink.m_tFrames.size());
    // Ids 1 and 2 were delivered before the reset; 3 is skipped, so a consumer can see the gap.
    EXPECT_EQ(4u, tSink.m_tFrames[2].tFrame.dwFrameId);
    EXPECT_EQ(90000u, tSink.m_tFrames[2].tFrame.dwTimeStamp);
}

TEST(VavaRead, StreamTypesGiveMediaTypes)
{
    struct {
        uint8_t byStreamType;
        int nMediaType;  // -1: dropped
    } at[] = {{0x04, 95}, {0x10, 97}, {0x1B, 106}, {0x24, 111}, {0xA4, 111}, {0x80, 107}, {0x90, 8},
              {0x92, 13}, {0x93, 4},  {0x99, 18},  {0x9B, 20},  {0x0F, -1}, {0x02, -1}};
    for (const auto &c : at) {
        CFrameSink tSink;
        // The id is 0xC0 for every type, video ones included, so the media type must come from the
        // map entry and not from the id range.
        TBytes t = Start({{c.byStreamType, 0xC0}});
        Append(t, PsPes(0xC0, 3600, TBytes(100, 0x42)));
        Append(t, PsEnd());
        ASSERT_EQ(VAVA_OK, tSink.Feed(t));
        if (c.nMediaType < 0) {
            EXPECT_TRUE(tSink.m_tFrames.empty()) << int(c.byStreamType);
        } else {
            ASSERT_EQ(1u, tSink.m_tFrames.size()) << int(c.byStreamType);
            EXPECT_EQ(c.nMediaType, tSink.m_tFrames[0].tFrame.byMediaType);
        }
    }
}

TEST(VavaRead, PictureParserFailureKeepsTheLastSize)
{
    CFrameSink tSink;
    // Profile 244 isn't on the list the SPS parser accepts, so GetH264Info fails. The 40 by 30
    // macroblocks would be 640 x 480, which can't be mistaken for the 1920 x 1080 expected below.
    TBytes tBad = H264Sps(244, 40, 30, 0);
    Append(tBad, H264Pps());
    Append(tBad, H264Slice(5, 7));
    TBytes t = Start(kVideoAudio);
    Append(t, PsPes(0xE0, 3600, KeyFrame()));
    Append(t, PsPes(0xE0, 7200, tBad));
    Append(t, PsEnd());
    // Log text is printed to stdout, so the capture has to surround the Feed call.
    testing::internal::CaptureStdout();
    ASSERT_EQ(VAVA_OK, tSink.Feed(t));
    std::string sOut = testing::internal::GetCapturedStdout();
    ASSERT_EQ(2u, tSink.m_tFrames.size());
    // A parser failure doesn't drop the frame: its bytes arrive whole and it takes the next id, 2.
    EXPECT_EQ(tBad, tSink.m_tFrames[1].tData);
    EXPECT_EQ(1920, tSink.m_tFrames[1].tFrame.wWidth);
    EXPECT_EQ(1080, tSink.m_tFrames[1].tFrame.wHeight);
    EXPECT_NE(std::string::npos, sOut.find("[VaVa] GetH264Info error!"));
    EXPECT_NE(std::string::npos, sOut.find("[VaVa] get a frame. <frameid=2>"));
}

TEST(VavaRead, ErrorsAndLimits)
{
    CFrameSink tSink;
    uint8_t by = 0;
    EXPECT_EQ(VAVA_ERR_READ_INPUT, VavaReadInputStream(nullptr, 10, tSink.m_hRead));
    EXPECT_EQ(VAVA_ERR_READ_INPUT, VavaReadInputStream(&by, 0, tSink.m_hRead));
    EXPECT_EQ(VAVA_ERR_HANDLE, VavaReadInputStream(&by, 1, nullptr));
    EXPECT_EQ(VAVA_ERR_HANDLE, VavaReadResetStream(nullptr));
    EXPECT_EQ(VAVA_ERR_HANDLE, VavaReadClose(nullptr));

    // A PES that says 65535 bytes waits in the carry; a block that would take
    // the carry past 2 MB is refused and the carry dropped.
    TBytes t = Start(kVideoAudio);
    // These 7 bytes are held, and the next block adds 0x200000 - 3 = 2097149, making 2097156,
    // which is 4 over the limit.
    Append(t, {0, 0, 1, 0xE0, 0xFF, 0xFF, 0x80});
    ASSERT_EQ(VAVA_OK, tSink.Feed(t));
    EXPECT_EQ(VAVA_ERR_READ_OVERFLOW, tSink.Feed(TBytes(0x200000 - 3, 0x77)));
    // Afterwards the reader goes on with new input.
    TBytes tNext = PsPack();
    Append(tNext, PsPes(0xE0, 3600, KeyFrame()));
    Append(tNext, PsEnd());
    // The new input has no map of its own, so the frame below also shows that the map outlives the
    // overflow.
    ASSERT_EQ(VAVA_OK, tSink.Feed(tNext));
    EXPECT_EQ(1u, tSink.m_tFrames.size());
}

TEST(VavaRead, LyingLengthsAreSkipped)
{
    CFrameSink tSink;
    TBytes t = Start(kVideoAudio);
    // header data length 200 in a 10-byte packet; a map whose entries run past it
    Append(t, {0, 0, 1, 0xE0, 0, 10, 0x80, 0x80, 200, 0x21, 0, 1, 0, 1, 9, 9});
    // The map says it has 60 bytes of entries, while the whole packet is 10 bytes long.
    Append(t, {0, 0, 1, 0xBC, 0, 10, 0x80, 1, 0, 0, 0, 60, 0x1B, 0xE0, 0, 0});
    Append(t, {0, 0, 1, 0xBA, 0x21, 0, 1, 0, 1, 0x80, 0, 1, 0, 0});  // older pack header
    Append(t, PsPes(0xE0, 3600, KeyFrame()));
    Append(t, PsEnd());
    ASSERT_EQ(VAVA_OK, tSink.Feed(t));
    // The single frame is the well-formed packet's; the damaged 0xE0 packet must neither add a
    // frame nor put its bytes in front of this one.
    ASSERT_EQ(1u, tSink.m_tFrames.size());
    EXPECT_EQ(KeyFrame(), tSink.m_tFrames[0].tData);
}

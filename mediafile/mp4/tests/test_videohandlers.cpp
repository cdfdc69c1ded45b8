// The video codec handlers: the factory, samples out of Annex B access
// units, parameter-set capture and the sample entries.
#include <gtest/gtest.h>

#include <memory>

#include "mp4/writehandler.h"
#include "mp4/writehandler_video.h"
#include "mp4_test_util.h"
#include "ulx/ulxlogtap.h"

namespace {

// The caller owns the handler. When the factory refuses the stream, the pointer is empty, which
// the tests check as false.
std::unique_ptr<IWriteTypeHandler> Make(const TStreamProperty &t)
{
    return std::unique_ptr<IWriteTypeHandler>(CreateWriteTypeHandler(&t));
}

// The sample's bytes and the handler's answer.
struct TSample {
    u32 dwCode;
    u32 dwBytes;
    TBytes aby;
};
TSample WriteSample(IWriteTypeHandler *p, const TBytes &aby)
{
    CMemAtom tMem;
    // Recognisable start values: 0xDEAD still in the byte count after a call means the handler
    // never set it, and the 7 shows that the key-frame flag is not its business.
    TSampleWriteInfo tInfo = {0xDEAD, 7};
    TSample t;
    t.dwCode = p->WriteSampleData(&tMem, aby.data(), (u32)aby.size(), &tInfo);
    t.dwBytes = tInfo.dwBytesWritten;
    t.aby = tMem.m_aby;
    EXPECT_EQ(7, tInfo.byKeyFrame); // left alone
    return t;
}

// The whole 'stsd' box the handler's entry goes into.
TBytes Stsd(IWriteTypeHandler *p, u32 dwEsId = 1)
{
    CMemAtom tMem;
    {
        CWriterAtom tStsd(&tMem, 0, 0, Mp4Type("stsd"), 0);
        // Version and flags, then an entry count of 1. With the 8-byte box header these put the
        // entry's size at byte 16 and its type at byte 20.
        tStsd.WriteU32(0);
        tStsd.WriteU32(1);
        p->WriteSampleEntry(&tStsd, dwEsId, 1, p->GetTimeScale());
        // Closed before the bytes are taken from tMem, so that the box is finished when the caller
        // parses it.
        tStsd.Close();
    }
    return tMem.m_aby;
}

// The low five bits of the first byte give the H.264 unit type: 7 for this SPS, 8 for the PPS and
// 5 for the IDR slice. None of the three contains a start code, so they are split only where a
// test puts one.
const TBytes SPS = {0x67, 0x64, 0x00, 0x1E, 0xAC, 0xD9, 0x40, 0xA0};
const TBytes PPS = {0x68, 0xEB, 0xE3, 0xCB};
const TBytes IDR = {0x65, 0x88, 0x84, 0x00, 0x33};

// Both Annex B start code lengths occur in streams, so the tests mix this one with the three-byte
// form below.
TBytes Code4(const TBytes &aby)
{
    return Cat({TBytes{0, 0, 0, 1}, aby});
}
TBytes Code3(const TBytes &aby)
{
    return Cat({TBytes{0, 0, 1}, aby});
}
// The stored form of a unit: a 32-bit length in place of the start code.
TBytes Prefixed(const TBytes &aby)
{
    return Cat({U32((u32)aby.size()), aby});
}

TEST(VideoHandlerTest, FactoryPicksByCodecAndStreamType)
{
    // The last column is the default duration in 100 ns units: 333333 is one frame at 30 per
    // second, while the H.264, H.265 and SVAC handlers report 0.
    struct {
        const char *szFourCC;
        u32 dwType;
        u64 qwDuration;
    } atCases[] = {
        {"H264", Mp4Type("avc1"), 0},    {"h264", Mp4Type("avc1"), 0},    {"VXH4", Mp4Type("avc1"), 0},
        {"vxh4", Mp4Type("avc1"), 0},    {"H265", Mp4Type("hev1"), 0},    {"vxh5", Mp4Type("hev1"), 0},
        {"SVAC", Mp4Type("sva1"), 0},    {"svac", Mp4Type("sva1"), 0},    {"MJPG", Mp4Type("jpeg"), 333333},
        {"mjpg", Mp4Type("jpeg"), 333333}, {"xvid", Mp4Type("mp4v"), 333333}, {"XVID", Mp4Type("mp4v"), 333333},
        {"VXM4", Mp4Type("mp4v"), 333333}, {"vxm4", Mp4Type("mp4v"), 333333},
    };
    for (const auto &t : atCases) {
        SCOPED_TRACE(t.szFourCC);
        char sz[5];
        memcpy(sz, t.szFourCC, 5);
        // The first letter goes in the lowest byte, so "H264" becomes 0x34363248. The casts to u8
        // keep a char with its top bit set from spreading into the higher bytes.
        u32 dwId = (u32)(u8)sz[0] | ((u32)(u8)sz[1] << 8) | ((u32)(u8)sz[2] << 16) | ((u32)(u8)sz[3] << 24);
        auto p = Make(VideoProperty(dwId, 640, 480));
        ASSERT_TRUE(p);
        EXPECT_EQ(Mp4Type("vide"), p->GetHandlerType());
        EXPECT_TRUE(p->IsVideo());
        EXPECT_FALSE(p->IsAudio());
        EXPECT_EQ(30u, p->GetDefaultRate());
        EXPECT_EQ(90000u, p->GetTimeScale());
        EXPECT_EQ(640u, p->GetWidth());
        EXPECT_EQ(480u, p->GetHeight());
        EXPECT_EQ(t.qwDuration, p->GetDefaultDuration());
        TBytes aby = Stsd(p.get());
        EXPECT_EQ(t.dwType, Mp4ReadU32(&aby[20]));
    }

    CUlxScreenTap tTap;
    EXPECT_FALSE(Make(VideoProperty(FourCCLE("MPG2"))));
    // The codec is a known one here, so only the stream type can cause the refusal.
    TStreamProperty tOther = VideoProperty(FourCCLE("H264"));
    tOther.wStreamType = VXM_STREAM_OTHER;
    EXPECT_FALSE(Make(tOther));
    std::string str = tTap.Text();
    EXPECT_NE(std::string::npos, str.find("[mp4lib] make TStreamProperty error !\n"));
    EXPECT_FALSE(CreateWriteTypeHandler(nullptr));
}

TEST(VideoHandlerTest, H264AccessUnitBecomesLengthPrefixedUnits)
{
    auto p = Make(VideoProperty(FourCCLE("H264")));
    // One three-byte code among four-byte ones. Each becomes a four-byte length, so the 28 bytes
    // that go in come out as 17 + 12 = 29: a sample can be larger than its access unit.
    TBytes abyAu = Cat({Code4(SPS), Code4(PPS), Code3(IDR)});
    TSample t = WriteSample(p.get(), abyAu);
    EXPECT_EQ(0u, t.dwCode);
    EXPECT_EQ(Cat({Prefixed(SPS), Prefixed(PPS), Prefixed(IDR)}), t.aby);
    EXPECT_EQ(SPS.size() + PPS.size() + IDR.size() + 12, t.dwBytes);

    // Stored once, in stream form; a later, different SPS changes nothing.
    auto *pH264 = static_cast<CWriteHandlerH264ByteStream *>(p.get());
    const TParamSetBuffer &tSets = pH264->ParamSets();
    EXPECT_EQ(Cat({Prefixed(SPS), Prefixed(PPS)}), TBytes(tSets.pbyBytes, tSets.pbyBytes + tSets.dwLength));
    TBytes abySps2 = {0x67, 0x42, 0xC0, 0x1F, 0x11};
    // The new SPS is still written into the sample; only the captured sets stay as they were.
    EXPECT_EQ(Cat({Prefixed(abySps2), Prefixed(IDR)}), WriteSample(p.get(), Cat({Code4(abySps2), Code4(IDR)})).aby);
    EXPECT_EQ(SPS.size() + PPS.size() + 8, tSets.dwLength);

    TBytes aby = Stsd(p.get());
    TBytes abyAvcC = BoxPayload(aby, "stsd/avc1/avcC");
    // The three bytes after the version are the SPS bytes that follow its first one: profile,
    // compatibility and level. 0xFF announces four-byte lengths, 0xE1 one SPS, and each set
    // follows its 16-bit length.
    EXPECT_EQ(Cat({TBytes{1, 0x64, 0x00, 0x1E, 0xFF, 0xE1, 0, (u8)SPS.size()}, SPS, TBytes{1, 0, (u8)PPS.size()}, PPS}),
              abyAvcC);
}

TEST(VideoHandlerTest, H264ProfileReadThroughEmulationPrevention)
{
    auto p = Make(VideoProperty(FourCCLE("H264")));
    // 00 00 03 inside the profile bytes: the 03 is not part of the values.
    TBytes abySps = {0x67, 0x00, 0x00, 0x03, 0x0A, 0x33};
    WriteSample(p.get(), Cat({Code4(abySps), Code4(IDR)}));
    TBytes abyAvcC = BoxPayload(Stsd(p.get()), "stsd/avc1/avcC");
    ASSERT_GE(abyAvcC.size(), 4u);
    // The SPS goes on 00 00 03 0A. With the 03 skipped, the level is 0x0A; read raw, it would come
    // out as 3. The stored set, which starts at byte 8 after six header bytes and its length,
    // keeps the 03.
    EXPECT_EQ((TBytes{1, 0x00, 0x00, 0x0A}), TBytes(abyAvcC.begin(), abyAvcC.begin() + 4));
    // Stored as it stood in the stream.
    EXPECT_EQ(abySps, TBytes(abyAvcC.begin() + 8, abyAvcC.begin() + 8 + (long)abySps.size()));
}

TEST(VideoHandlerTest, EntriesBeforeAnyParameterSet)
{
    auto pH264 = Make(VideoProperty(FourCCLE("H264"), 1920, 1080));
    TBytes aby = Stsd(pH264.get());
    // Without any set the record keeps its shape: it still announces one SPS and one PPS, each
    // with length 0.
    EXPECT_EQ((TBytes{1, 0, 0, 0, 0xFF, 0xE1, 0, 0, 1, 0, 0}), BoxPayload(aby, "stsd/avc1/avcC"));
    // The visual entry part.
    TBytes abyEntry = BoxPayload(aby, "stsd/avc1");
    ASSERT_GE(abyEntry.size(), 78u);
    // Zero apart from a few fields: data reference 1, width 0x0780 = 1920, height 0x0438 = 1080,
    // 72 dpi both ways as 16.16 values, one frame per sample, depth 24 and a closing -1.
    TBytes abyWant(78, 0);
    abyWant[7] = 1;
    abyWant[24] = 0x07, abyWant[25] = 0x80, abyWant[26] = 0x04, abyWant[27] = 0x38;
    abyWant[29] = 0x48, abyWant[33] = 0x48, abyWant[41] = 1;
    abyWant[75] = 0x18, abyWant[76] = 0xFF, abyWant[77] = 0xFF;
    EXPECT_EQ(abyWant, TBytes(abyEntry.begin(), abyEntry.begin() + 78));

    auto pSvac = Make(VideoProperty(FourCCLE("SVAC")));
    EXPECT_EQ((TBytes{1, 0, 0, 0, 0xFF, 0xE1, 0, 0, 1, 0, 0}), BoxPayload(Stsd(pSvac.get()), "stsd/sva1/svaC"));

    // HEVC without VPS or SPS: the record's starting flags.
    auto pH265 = Make(VideoProperty(FourCCLE("H265")));
    TBytes abyHvcC = BoxPayload(Stsd(pH265.get()), "stsd/hev1/hvcC");
    EXPECT_EQ((TBytes{1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0xF0, 0, 0xFC, 0xFC, 0xF8, 0xF8,
                      0, 0, 0x03, 0}),
              abyHvcC);
}

TEST(VideoHandlerTest, SvacUsesItsOwnUnitTypes)
{
    auto p = Make(VideoProperty(FourCCLE("svac")));
    // SVAC has its type in the four bits above the lowest two, hence the shift by 2. 0x67 >> 2 is
    // 0x19, whose low four bits are 9.
    TBytes abySps = {7 << 2, 0x11, 0x22};
    TBytes abyPps = {8 << 2, 0x33};
    TBytes abyH264Sps = {0x67, 0x44}; // type 7 for H.264, type 9 for SVAC: not a set
    WriteSample(p.get(), Cat({Code4(abyH264Sps), Code4(abySps), Code4(abyPps), Code4(IDR)}));
    TBytes abySvaC = BoxPayload(Stsd(p.get()), "stsd/sva1/svaC");
    // Unlike H.264, the three profile bytes stay 0 although an SPS was captured.
    EXPECT_EQ(Cat({TBytes{1, 0, 0, 0, 0xFF, 0xE1, 0, 3}, abySps, TBytes{1, 0, 2}, abyPps}), abySvaC);
}

TEST(VideoHandlerTest, FramesWithoutUnitsAreRefused)
{
    struct {
        const char *szFourCC;
        const char *szLog;
    } atCases[] = {{"H264", "[mp4lib] h264 frame error.\n"}, {"SVAC", "[mp4lib] svac frame error.\n"}, {"H265", ""}};
    for (const auto &t : atCases) {
        SCOPED_TRACE(t.szFourCC);
        u32 dwId = (u32)(u8)t.szFourCC[0] | ((u32)(u8)t.szFourCC[1] << 8) | ((u32)(u8)t.szFourCC[2] << 16) |
                   ((u32)(u8)t.szFourCC[3] << 24);
        auto p = Make(VideoProperty(dwId));
        // Three ways to have no start code: zeros that never reach a 1, a frame too short to hold
        // a code, and plain data.
        for (const TBytes &aby : {TBytes(64, 0), TBytes{0, 0}, TBytes{0x65, 0x88, 0x84, 0x21}}) {
            CUlxScreenTap tTap;
            TSample tSample = WriteSample(p.get(), aby);
            // A refusal must come before any output: nothing reaches the atom and the byte count
            // keeps its start value.
            EXPECT_EQ(22u, tSample.dwCode);
            EXPECT_TRUE(tSample.aby.empty());
            EXPECT_EQ(0xDEADu, tSample.dwBytes);
            if (*t.szLog) {
                EXPECT_NE(std::string::npos, tTap.Text().find(t.szLog));
            }
        }
    }
    // A code at the end of the frame gives an empty unit, written as such.
    auto p = Make(VideoProperty(FourCCLE("H264")));
    // The closing code has no bytes behind it, so its unit is just a length of 0.
    TSample tSample = WriteSample(p.get(), Cat({Code4(IDR), TBytes{0, 0, 1}}));
    EXPECT_EQ(0u, tSample.dwCode);
    EXPECT_EQ(Cat({Prefixed(IDR), U32(0)}), tSample.aby);
}

TEST(VideoHandlerTest, FailingWriteIsReported)
{
    auto p = Make(VideoProperty(FourCCLE("H264")));
    CMemAtom tMem;
    // Makes the atom's writes answer 21, which the handler has to pass on unchanged.
    tMem.m_nResult = 21;
    TSampleWriteInfo tInfo = {};
    TBytes aby = Cat({Code4(SPS), Code4(IDR)});
    EXPECT_EQ(21u, p->WriteSampleData(&tMem, aby.data(), (u32)aby.size(), &tInfo));
}

// VPS, SPS and PPS of a 4:4:4 stream made by libx265 (160x120).
const TBytes HEVC_VPS = {0x40, 0x01, 0x0c, 0x01, 0xff, 0xff, 0x04, 0x08, 0x00, 0x00, 0x03, 0x00,
                         0x9e, 0x08, 0x00, 0x00, 0x03, 0x00, 0x00, 0x1e, 0x95, 0x98, 0x09};
// HEVC keeps the type in bits 1 to 6 of the first byte: 0x42 is type 33, with 32 and 34 for the
// VPS and PPS. The 00 00 03 sequences must be skipped when parsing but kept in the stored copy.
// Without the 03, the compatibility flags after profile byte 0x04 read 08 00 00 00, and the level
// lands on 0x1e.
const TBytes HEVC_SPS = {0x42, 0x01, 0x01, 0x04, 0x08, 0x00, 0x00, 0x03, 0x00, 0x9e, 0x08, 0x00, 0x00, 0x03, 0x00,
                         0x00, 0x1e, 0x90, 0x02, 0x84, 0x0f, 0x2c, 0xb2, 0xb3, 0x49, 0x26, 0x57, 0x80, 0xb7, 0x02,
                         0x02, 0x00, 0x04, 0x00, 0x00, 0x03, 0x00, 0x04, 0x00, 0x00, 0x03, 0x00, 0x64, 0x20};
const TBytes HEVC_PPS = {0x44, 0x01, 0xc1, 0x72, 0x86, 0x0c, 0x46, 0x24};

TEST(VideoHandlerTest, HevcConfigurationFromParameterSets)
{
    auto p = Make(VideoProperty(FourCCLE("H265"), 160, 120));
    // The delimiter (type 35) and the IDR slice (type 19) belong in the sample but must not appear
    // among the parameter sets.
    TBytes abyAud = {0x46, 0x01, 0x10};
    TBytes abyIdr = {0x26, 0x01, 0xAF, 0x11};
    TSample t = WriteSample(p.get(), Cat({Code4(abyAud), Code4(HEVC_VPS), Code4(HEVC_SPS), Code4(HEVC_PPS), Code4(abyIdr)}));
    EXPECT_EQ(0u, t.dwCode);
    EXPECT_EQ(Cat({Prefixed(abyAud), Prefixed(HEVC_VPS), Prefixed(HEVC_SPS), Prefixed(HEVC_PPS), Prefixed(abyIdr)}),
              t.aby);

    // What the record says of this stream (RExt profile 4, level 30, 4:4:4,
    // 8 bits, one temporal layer, nested); constraint flags are written as 0.
    TBytes abyHead = {1, 0x04, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x1e, 0xF0, 0, 0xFC, 0xFF, 0xF8, 0xF8, 0, 0, 0x0F, 3};
    // Each array is its unit type (0x20 to 0x22 are 32 to 34), a 16-bit count of 1 and a 16-bit
    // length before the bytes. In the head, 0x0F packs one temporal layer (8), nesting (4) and
    // four-byte lengths (3).
    TBytes abyWant = Cat({abyHead, TBytes{0x20, 0, 1, 0, (u8)HEVC_VPS.size()}, HEVC_VPS,
                          TBytes{0x21, 0, 1, 0, (u8)HEVC_SPS.size()}, HEVC_SPS, TBytes{0x22, 0, 1, 0, (u8)HEVC_PPS.size()},
                          HEVC_PPS});
    EXPECT_EQ(abyWant, BoxPayload(Stsd(p.get()), "stsd/hev1/hvcC"));
    // Every later movie write carries the same bytes.
    EXPECT_EQ(abyWant, BoxPayload(Stsd(p.get()), "stsd/hev1/hvcC"));

    // Only a PPS: one array, the flags as they start.
    auto pPps = Make(VideoProperty(FourCCLE("H265")));
    WriteSample(pPps.get(), Code4(HEVC_PPS));
    TBytes aby = BoxPayload(Stsd(pPps.get()), "stsd/hev1/hvcC");
    // 23 fixed bytes, 5 for the array's header and the 8 of the PPS; byte 22 is the number of
    // arrays. The flags at bytes 2 to 11 are still at their start values, because a PPS alone
    // doesn't replace them.
    ASSERT_EQ(23u + 5u + HEVC_PPS.size(), aby.size());
    EXPECT_EQ(1, aby[22]);
    EXPECT_EQ((TBytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}), TBytes(aby.begin() + 2, aby.begin() + 12));
}

TEST(VideoHandlerTest, MotionJpegIsStoredAsIs)
{
    auto p = Make(VideoProperty(FourCCLE("MJPG"), 320, 240));
    // The picture contains 00 00 01 on purpose: a handler that looked for start codes would split
    // it.
    TBytes abyFrame = {0xFF, 0xD8, 0x00, 0x00, 0x01, 0xFF, 0xD9};
    TSample t = WriteSample(p.get(), abyFrame);
    EXPECT_EQ(abyFrame, t.aby);
    EXPECT_EQ(abyFrame.size(), t.dwBytes);
    CMemAtom tMem;
    {
        CWriterAtom tStsd(&tMem, 0, 0, Mp4Type("stsd"), 0);
        p->WriteSampleEntry(&tStsd, 1, 5, 90000); // the index is always 1 here
        tStsd.Close();
    }
    TBytes abyEntry = BoxPayload(tMem.m_aby, "jpeg", 8);
    ASSERT_EQ(78u, abyEntry.size());
    EXPECT_EQ(1, abyEntry[7]);
    // The compressor name is a length byte followed by its characters, here 10 and "Photo JPEG",
    // then zero padding. At the end the depth is 0, not the 24 of the H.264 entry.
    EXPECT_EQ(10, abyEntry[42]);
    EXPECT_EQ("Photo JPEG", std::string((const char *)&abyEntry[43], 10));
    EXPECT_EQ(0, abyEntry[53]);
    EXPECT_EQ((TBytes{0, 0, 0xFF, 0xFF}), TBytes(abyEntry.begin() + 74, abyEntry.end()));
}

TEST(VideoHandlerTest, Mpeg4CapturesTheLayerHeader)
{
    auto p = Make(VideoProperty(FourCCLE("xvid"), 176, 144));
    TBytes abyVos = {0, 0, 1, 0xB0, 0x01};
    // Holds two start codes of its own, B5 and 00, so the search for the layer header (0x20) has
    // to step over other codes first.
    TBytes abyVo = {0, 0, 1, 0xB5, 0x09, 0, 0, 1, 0x00};
    TBytes abyVol = {0, 0, 1, 0x20, 0x00, 0xC4, 0x88, 0xBA};
    TBytes abyVop = {0, 0, 1, 0xB6, 0x10, 0x20, 0x30, 0x40};

    // No layer header yet: the descriptor holds nothing.
    TBytes abyP = {0, 0, 1, 0xB6, 0x50, 0x60};
    EXPECT_EQ(abyP, WriteSample(p.get(), abyP).aby);
    TBytes abyEsds = BoxPayload(Stsd(p.get(), 2), "stsd/mp4v/esds");
    // Lengths take four bytes, the first three being 0x80. The outer 0x20 is 3 bytes of its own, 5
    // + 18 for the decoder part and 6 for the last descriptor. The 18 include the empty 05
    // descriptor's five bytes.
    TBytes abyWantEmpty = Cat({U32(0), TBytes{0x03, 0x80, 0x80, 0x80, 0x20, 0x00, 0x02, 0x00},
                               TBytes{0x04, 0x80, 0x80, 0x80, 0x12, 0x20, 0x11, 0x00, 0x3A, 0x98, 0x00, 0x16, 0xE3,
                                      0x60, 0x00, 0x00, 0x00, 0x00},
                               TBytes{0x05, 0x80, 0x80, 0x80, 0x00}, TBytes{0x06, 0x80, 0x80, 0x80, 0x01, 0x02}});
    EXPECT_EQ(abyWantEmpty, abyEsds);

    // A layer header that runs to the end of the frame is not taken either.
    WriteSample(p.get(), Cat({abyVos, abyVol}));
    // The capture ends at the next start code, so a header with nothing behind it has no known end
    // and the length stays 0. The later frame can therefore still supply one.
    EXPECT_EQ(0u, static_cast<CWriteHandlerDivx *>(p.get())->VolLength());

    TBytes abyFrame = Cat({abyVos, abyVo, abyVol, abyVop});
    EXPECT_EQ(abyFrame, WriteSample(p.get(), abyFrame).aby);
    abyEsds = BoxPayload(Stsd(p.get(), 2), "stsd/mp4v/esds");
    ASSERT_GE(abyEsds.size(), 4u + 8u + 18u + 5u);
    // The 05 tag sits behind the version (4), the outer descriptor's head (8) and the decoder part
    // (18), at byte 30. Byte 34 is the last of its length bytes and the header starts at 35, with
    // its own start code but without the frame that follows it.
    EXPECT_EQ(0x05, abyEsds[4 + 8 + 18]);
    EXPECT_EQ(abyVol.size(), abyEsds[4 + 8 + 18 + 4]);
    EXPECT_EQ(abyVol, TBytes(abyEsds.begin() + 4 + 8 + 18 + 5, abyEsds.begin() + 4 + 8 + 18 + 5 + (long)abyVol.size()));

    // Captured once: a different layer header later changes nothing.
    TBytes abyVol2 = {0, 0, 1, 0x20, 0x77, 0x77};
    WriteSample(p.get(), Cat({abyVol2, abyVop}));
    EXPECT_EQ(abyEsds, BoxPayload(Stsd(p.get(), 2), "stsd/mp4v/esds"));
}

} // namespace

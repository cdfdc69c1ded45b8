// What the reader makes of a track's sample entry: entries our own writer
// writes for every codec, hand-made 'esds' boxes with every flag, and
// descriptor headers.
#include <gtest/gtest.h>

#include <typeinfo>

#include "mp4/elementtype.h"
#include "mp4/vxmmp4writer.h"
#include "mp4/writehandler.h"
#include "movie_fixture.h"
#include "read_fixture.h"
#include "ulx/ulxlogtap.h"

namespace {

// The array reference accepts just a four-character literal with its terminator, so a code of the
// wrong length does not compile.
TStreamProperty VideoProperty(const char (&szCodec)[5])
{
    TStreamProperty t = H264Property(1, 320, 240);
    t.tVideoMediaInfo.dwCompressionID = FourCCLE(szCodec);
    return t;
}

/* A recording of one stream with the samples, written by our writer. */
void WriteRecording(const std::string &strPath, TStreamProperty tProperty, const std::vector<TBytes> &aSamples)
{
    // The calls must come in this order: open, add the stream, begin, samples, end, close. The
    // ASSERT macros need a function returning void, and a failure leaves this helper but not the
    // test that called it.
    CVxmMp4FileWriter tWriter;
    ASSERT_EQ(0, tWriter.Open(strPath.c_str(), nullptr, 0));
    ASSERT_EQ(0, tWriter.AddStream(&tProperty));
    ASSERT_EQ(0, tWriter.BeginWriting());
    for (size_t i = 0; i < aSamples.size(); i++) {
        // Timestamps advance by 40 per sample, so the first two samples are at 0 and 40.
        ASSERT_EQ(0, tWriter.WriteSample(tProperty.byStreamNumber, aSamples[i].data(), (u32)aSamples[i].size(), 1,
                                         (u32)i * 40, 0, nullptr));
    }
    ASSERT_EQ(0, tWriter.EndWriting());
    ASSERT_EQ(0, tWriter.Close());
}

TBytes AudioEntry(const char *szType, const TBytes &abyChildren)
{
    // The 28 fixed bytes are big-endian, so small values sit in the second byte of their field.
    // The children follow directly behind them.
    TBytes abyFields(28, 0);
    abyFields[17] = 2;  // channels
    abyFields[19] = 16; // bits
    abyFields[24] = 0xAC;
    abyFields[25] = 0x44; // 44100
    return Box(szType, Cat({abyFields, abyChildren}));
}

TEST(ElementTypeTest, EntriesOfOurWriter)
{
    // The bytes hold three start codes. The expected codec data is the middle unit, from 00 00 01
    // 20 up to the next start code: 7 of the 17 bytes.
    const TBytes abyVol = {0, 0, 1, 0, 0, 0, 1, 0x20, 0x08, 0xC8, 0x0D, 0, 0, 1, 0xB6, 0x10, 0x20};
    struct {
        const char *szName;
        TStreamProperty tProperty;
        TBytes abySample;
        s32 nType;
        // A reference is enough because type_info objects live until the program ends.
        const std::type_info &tHandler;
        u32 dwCodec;       /* compression id or format tag */
        TBytes abyCodecData; /* what the property's codec data holds */
    } atCases[] = {
        {"H.264", VideoProperty("H264"), H264KeyFrame(), MP4_ES_H264, typeid(CReaderHandlerH264ByteStream),
         FourCCLE("VXH4"), {}},
        {"Motion JPEG", VideoProperty("MJPG"), {0xFF, 0xD8, 0xFF, 0xD9}, MP4_ES_MJPG,
         typeid(CReaderHandlerMJPGByteStream), FourCCLE("MJPG"), {}},
        {"MPEG-4 Part 2", VideoProperty("VXM4"), abyVol, MP4_ES_MPEG4, typeid(CReaderHandlerDivx), FourCCLE("VXM4"),
         {0, 0, 1, 0x20, 0x08, 0xC8, 0x0D}},
        {"AAC", AudioStreamProperty(1, 0xA106, 16000, 1, {0x14, 0x08}), TBytes(50, 3), MP4_ES_AAC,
         typeid(CReaderHandlerCoreAAC), 0xA106, {0x14, 0x08}},
        {"Opus", AudioStreamProperty(1, 240, 48000, 2), TBytes(50, 3), MP4_ES_OPUS, typeid(CReaderHandler), 240, {}},
        {"AMR", AudioStreamProperty(1, 0x7A22, 8000), TBytes(32, 3), MP4_ES_AMR, typeid(CReaderHandlerCoreAAC),
         0x7A22, {}},
        {"wave format 0x1014", AudioStreamProperty(1, 0x1014, 8000, 1, {7, 8, 9}), TBytes(40, 3), MP4_ES_WAVE,
         typeid(CReaderHandler), 0x1014, {7, 8, 9}},
        {"A-law", AudioStreamProperty(1, 6, 8000), TBytes(40, 3), MP4_ES_WAVE, typeid(CReaderHandler), 6, {}},
    };
    // Not const, since the audio cases get their codec data pointer set inside the loop.
    for (auto &t : atCases) {
        if (t.tProperty.wStreamType == VXM_STREAM_AUDIO) {
            // The fixture's properties share one buffer: point at this case's bytes.
            t.tProperty.tAudioMediaInfo.pbyCodecSpecificData = t.abyCodecData.empty() ? nullptr : t.abyCodecData.data();
        }
        CTempDir tDir;
        WriteRecording(tDir / "rec.mp4", t.tProperty, {t.abySample, t.abySample});
        CBoxTree tTree(ReadBytes(tDir / "rec.mp4"));
        CReaderAtom *pStsd = tTree.Find("moov/trak/mdia/minf/stbl/stsd");
        ASSERT_TRUE(pStsd) << t.szName;
        // Skips the version, flags and entry count of 'stsd'. Its entries become children only
        // through this call, so it has to come before GetChild(0).
        pStsd->ParseChildren(8);
        TTrackMediaInfo tInfo;
        // Set up before the parse, so that the lines it logs can be read back below.
        CUlxScreenTap tTap;
        // The second argument is a frame duration in 100 ns units: 10000000 / 400000 gives the 25
        // frames per second checked below.
        ASSERT_TRUE(ParseElementType(&tInfo, 400000, pStsd->GetChild(0))) << t.szName;
        const TStreamProperty &p = tInfo.tProperty;
        EXPECT_EQ(t.nType, tInfo.nElementaryType) << t.szName;
        // The check must precede the typeid below, which throws when it is given a dereferenced
        // null pointer.
        ASSERT_TRUE(tInfo.pHandler) << t.szName;
        EXPECT_TRUE(typeid(*tInfo.pHandler.Get()) == t.tHandler) << t.szName;
        EXPECT_EQ(25u, p.dwFrameRate) << t.szName;
        if (IsVideoElementaryType(t.nType)) {
            EXPECT_EQ(VXM_STREAM_VIDEO, p.wStreamType);
            EXPECT_EQ(2, p.byStreamNumber);
            EXPECT_EQ(t.dwCodec, p.tVideoMediaInfo.dwCompressionID) << t.szName;
            EXPECT_EQ(320u, p.tVideoMediaInfo.dwImageWidth);
            EXPECT_EQ(240u, p.tVideoMediaInfo.dwEncodedImageHeight);
            EXPECT_EQ(24, p.tVideoMediaInfo.wBitsPerPixelCount);
            // The format data counts a 40-byte bitmap header in front of the configuration, so a
            // 7-byte configuration gives 47.
            EXPECT_EQ(tInfo.dwConfigLength + 40, p.tVideoMediaInfo.dwFormatDataSize);
            if (t.nType == MP4_ES_H264) {
                // The expected configuration comes from the recording itself: it must be the
                // payload of the 'avcC' box, byte for byte.
                TBytes abyAvcC = BoxPayload(ReadBytes(tDir / "rec.mp4"), "moov/trak/mdia/minf/stbl/stsd/avc1/avcC");
                ASSERT_EQ(abyAvcC.size(), tInfo.dwConfigLength);
                EXPECT_EQ(abyAvcC, TBytes(p.tVideoMediaInfo.pbyCodecSpecificData,
                                          p.tVideoMediaInfo.pbyCodecSpecificData + abyAvcC.size()));
            } else if (!t.abyCodecData.empty()) {
                ASSERT_EQ(t.abyCodecData.size() + 40, p.tVideoMediaInfo.dwFormatDataSize) << t.szName;
                EXPECT_EQ(t.abyCodecData, TBytes(p.tVideoMediaInfo.pbyCodecSpecificData,
                                                 p.tVideoMediaInfo.pbyCodecSpecificData + t.abyCodecData.size()));
            }
        } else {
            const TVxmAudioMediaInfo &a = p.tAudioMediaInfo;
            EXPECT_EQ(VXM_STREAM_AUDIO, p.wStreamType);
            EXPECT_EQ(1, p.byStreamNumber);
            EXPECT_EQ(t.dwCodec, a.wCodecID_FormatTag) << t.szName;
            EXPECT_EQ(t.tProperty.tAudioMediaInfo.dwSamplesPerSecond, a.dwSamplesPerSecond) << t.szName;
            EXPECT_EQ(t.tProperty.tAudioMediaInfo.wNumberOfChannels, a.wNumberOfChannels) << t.szName;
            // The size is settled before the bytes are compared, since the comparison reads that
            // many bytes through the pointer.
            ASSERT_EQ(t.abyCodecData.size(), a.wCodecSpecificDataSize) << t.szName;
            if (!t.abyCodecData.empty()) {
                ASSERT_TRUE(a.pbyCodecSpecificData);
                EXPECT_EQ(t.abyCodecData,
                          TBytes(a.pbyCodecSpecificData, a.pbyCodecSpecificData + a.wCodecSpecificDataSize));
            }
            // The A-law entry ends after its 28 fixed bytes, so there is no wave format to read.
            // The parser logs that and still succeeds with the values checked above. The 0x1014
            // entry carries a full wave format and must not log the line.
            bool bLogged = tTap.Text().find("[mp4lib] alaw ulaw qpt1的decodespc数据长度错误") != std::string::npos;
            EXPECT_EQ(t.dwCodec == 6, bLogged) << t.szName;
        }
    }
}

TBytes EsDescriptor(u8 byFlags, const TBytes &abyAfterFlags, const TBytes &abyInfo)
{
    // Sizes are written as a single byte, so each payload has to stay below 128 bytes. With 3
    // bytes of information the configuration is 13 + 2 + 3 = 18, and the outer descriptor 3 + 2 +
    // 18 + 3 = 26 plus the optional fields.
    TBytes abyConfig = Cat({{0x40, 0x15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {5, (u8)abyInfo.size()}, abyInfo});
    TBytes abyEs = Cat({{0, 1, byFlags}, abyAfterFlags, {4, (u8)abyConfig.size()}, abyConfig, {6, 1, 2}});
    return Cat({{3, (u8)abyEs.size()}, abyEs});
}

TEST(ElementTypeTest, DescriptorFlagsAndFailures)
{
    // The three bytes must come out unchanged however many optional fields stand in front of them.
    // Flag 0x80 adds two bytes, 0x40 a length byte and that many characters, and 0x20 two bytes.
    // With 0xE0 they follow one another in that order.
    const TBytes abyInfo = {0x12, 0x10, 0x56};
    const char *szFailed = "[mp4lib] parse elmenttype parse Descriptor error!\n";
    // The failing rows each break one step. The URL claims 200 bytes inside a 5-byte descriptor.
    // The short configuration has 6 bytes where 13 are fixed. The cut-off one announces 9 bytes of
    // information with none left. In the row with long sizes, 21 is 13 + 5 + 3 and 29 is 3 + 5 +
    // 21.
    struct {
        const char *szName;
        TBytes abyEsds; /* payload after version and flags */
        u8 byVersion;
        const char *szLine; /* null: parsed */
    } atCases[] = {
        {"no flags", EsDescriptor(0, {}, abyInfo), 0, nullptr},
        {"stream dependence", EsDescriptor(0x80, {0, 9}, abyInfo), 0, nullptr},
        {"URL", EsDescriptor(0x40, {3, 'a', 'b', 'c'}, abyInfo), 0, nullptr},
        {"OCR stream", EsDescriptor(0x20, {0, 7}, abyInfo), 0, nullptr},
        {"all three", EsDescriptor(0xE0, {0, 9, 1, 'x', 0, 7}, abyInfo), 0, nullptr},
        {"four-byte sizes",
         Cat({{3, 0x80, 0x80, 0x80, 29, 0, 1, 0}, {4, 0x80, 0x80, 0x80, 21},
              {0x40, 0x15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {5, 0x80, 0x80, 0x80, 3}, abyInfo}),
         0, nullptr},
        {"version 1", EsDescriptor(0, {}, abyInfo), 1, "[mp4lib] ParseDescriptor version must be 0!\n"},
        {"no ES descriptor", Cat({{4, 3}, abyInfo}), 0, "[mp4lib] ParseDescriptor ES_DescrTag error!\n"},
        {"URL running past the descriptor", {3, 5, 0, 1, 0x40, 200, 'a'}, 0,
         "[mp4lib] ParseDescriptor DecoderConfig error!\n"},
        {"decoder configuration too short", Cat({{3, 11, 0, 1, 0, 4, 6}, TBytes(6, 0)}), 0,
         "[mp4lib] ParseDescriptor Specific error!\n"},
        {"specific information cut off", Cat({{3, 20, 0, 1, 0, 4, 15}, TBytes(13, 0), {5, 9}}), 0,
         "[mp4lib] ParseDescriptor Specific error!\n"},
    };
    for (const auto &t : atCases) {
        CBoxTree tTree(AudioEntry("mp4a", FullBox("esds", t.byVersion, t.abyEsds)));
        TTrackMediaInfo tInfo;
        CUlxScreenTap tTap;
        // A frame duration of 0 is allowed and leaves the frame rate at 0, as checked at the end
        // of the loop.
        bool bOk = ParseElementType(&tInfo, 0, tTree.Find("mp4a"));
        std::string strLog = tTap.Text();
        EXPECT_EQ(t.szLine == nullptr, bOk) << t.szName;
        if (t.szLine) {
            // A failure logs two lines: the one naming the step that failed, and the general one
            // from the caller.
            EXPECT_NE(std::string::npos, strLog.find(t.szLine)) << t.szName;
            EXPECT_NE(std::string::npos, strLog.find(szFailed)) << t.szName;
            continue;
        }
        ASSERT_EQ(abyInfo.size(), tInfo.dwConfigLength) << t.szName;
        EXPECT_EQ(abyInfo, TBytes(tInfo.pbyConfig.Get(), tInfo.pbyConfig.Get() + tInfo.dwConfigLength)) << t.szName;
        // Rate and channels come from the entry's fixed fields, not from the descriptor.
        EXPECT_EQ(44100u, tInfo.tProperty.tAudioMediaInfo.dwSamplesPerSecond);
        EXPECT_EQ(2, tInfo.tProperty.tAudioMediaInfo.wNumberOfChannels);
        EXPECT_EQ(0u, tInfo.tProperty.dwFrameRate);
    }
}

TEST(ElementTypeTest, OtherEntryTypesAndChildren)
{
    {
        // Not in the table.
        CBoxTree tTree(Box("avc3", TBytes(78, 0)));
        CUlxScreenTap tTap;
        TTrackMediaInfo tInfo;
        EXPECT_FALSE(ParseElementType(&tInfo, 0, tTree.Find("avc3")));
        // The type is logged as a number: 0x61766333 is 'avc3' in big-endian order. The entry has
        // its full 78 bytes, so its length is not what gets it refused.
        EXPECT_NE(std::string::npos, tTap.Text().find("[mp4lib] parse elementtype error no this type 0x61766333\n"));
    }
    {
        // 'kima' takes nothing from the entry; an entry without an esds has no configuration.
        CBoxTree tTree(AudioEntry("kima", Box("free", {1, 2})));
        TTrackMediaInfo tInfo;
        ASSERT_TRUE(ParseElementType(&tInfo, 0, tTree.Find("kima")));
        const TVxmAudioMediaInfo &a = tInfo.tProperty.tAudioMediaInfo;
        // The entry says 44100 Hz, 2 channels and 16 bits, yet fixed values are expected: tag 17,
        // 8000 Hz, 1 channel and block alignment 2.
        EXPECT_EQ(17, a.wCodecID_FormatTag);
        EXPECT_EQ(8000u, a.dwSamplesPerSecond);
        EXPECT_EQ(1, a.wNumberOfChannels);
        EXPECT_EQ(2, a.wBlockAlignment);
        EXPECT_EQ(0u, tInfo.dwConfigLength);
    }
    {
        // The first avcC counts; an esds in an avc1 entry is passed over.
        TBytes abyFields(78, 0);
        CBoxTree tTree(Box("avc1", Cat({abyFields, FullBox("esds", 0, EsDescriptor(0, {}, {9})),
                                        Box("avcC", {1, 2, 3, 4, 0xFF}), Box("avcC", {7})})));
        TTrackMediaInfo tInfo;
        ASSERT_TRUE(ParseElementType(&tInfo, 0, tTree.Find("avc1")));
        EXPECT_EQ((TBytes{1, 2, 3, 4, 0xFF}), TBytes(tInfo.pbyConfig.Get(), tInfo.pbyConfig.Get() + 5));
        // 40 bytes of header plus the 5 bytes of the first 'avcC'. The second box would have given
        // 41.
        EXPECT_EQ(45u, tInfo.tProperty.tVideoMediaInfo.dwFormatDataSize);
        EXPECT_EQ(45, tInfo.tProperty.tVideoMediaInfo.wFormatDataSize);
    }
    {
        // A wave format whose extra bytes disagree with its length: no pointer.
        TBytes abyWave = {0x14, 0x10, 1, 0, 0x40, 0x1F, 0, 0, 0, 0, 0, 0, 1, 0, 4, 0, 5, 0, 1, 2};
        // The wave format is 20 bytes long, 18 fixed and 2 extra, while its length field claims 5.
        // Its rate of 8000 also replaces the 44100 of the entry.
        CBoxTree tTree(AudioEntry("qpt1", FullBox("esds", 0, EsDescriptor(0, {}, abyWave))));
        TTrackMediaInfo tInfo;
        ASSERT_TRUE(ParseElementType(&tInfo, 0, tTree.Find("qpt1")));
        const TVxmAudioMediaInfo &a = tInfo.tProperty.tAudioMediaInfo;
        EXPECT_EQ(0x1014, a.wCodecID_FormatTag);
        EXPECT_EQ(8000u, a.dwSamplesPerSecond);
        EXPECT_EQ(4, a.wBitsPerSample);
        // The claimed length is kept although the pointer is null, so code using this property has
        // to test the pointer and not just the size.
        EXPECT_EQ(5, a.wCodecSpecificDataSize);
        EXPECT_EQ(nullptr, a.pbyCodecSpecificData);
    }
    {
        // Too short for its fixed fields.
        CBoxTree tTree(Box("mp4a", TBytes(20, 0)));
        TTrackMediaInfo tInfo;
        // 20 bytes are fewer than the 28 fixed bytes of an audio entry.
        EXPECT_FALSE(ParseElementType(&tInfo, 0, tTree.Find("mp4a")));
    }
}

TEST(ElementTypeTest, DescriptorHeaders)
{
    // The header is the tag plus the size bytes, each adding 7 bits while its top bit announces
    // another. 0x81 0x00 is 1 * 128 + 0 = 128 with a 3-byte header, so 131 bytes are needed. A
    // payload that does not fit is refused: tag 3 with size 5 needs 7 bytes and fails with 6. A
    // size of 0 is valid.
    struct {
        TBytes aby;
        u32 dwAvailable;
        bool bOk;
        u32 dwHeader;
        u32 dwSize;
    } atCases[] = {
        {{3, 5, 0, 0, 0, 0, 0}, 7, true, 2, 5},
        {{3, 5, 0, 0, 0, 0}, 6, false, 0, 0},
        {{3, 0x80, 0x80, 0x80, 2, 0, 0}, 7, true, 5, 2},
        {Cat({{4, 0x81, 0x00}, TBytes(128, 0)}), 131, true, 3, 128},
        {{5, 0x80, 0x80}, 3, false, 0, 0},
        {{5}, 1, false, 0, 0},
        {{5, 0}, 2, true, 2, 0},
        {{5, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 8, false, 0, 0},
    };
    for (const auto &t : atCases) {
        u8 byTag = 0;
        // Starting at 99 shows that a failed call sets both values to 0 instead of leaving them
        // alone.
        u32 dwHeader = 99;
        u32 dwSize = 99;
        const u8 *pbyPayload = nullptr;
        EXPECT_EQ(t.bOk, ParseDescriptorHeader(t.aby.data(), t.dwAvailable, &byTag, &dwHeader, &dwSize, &pbyPayload))
            << t.aby.size();
        EXPECT_EQ(t.dwHeader, dwHeader);
        EXPECT_EQ(t.dwSize, dwSize);
        // Tag and payload pointer are checked on success alone; nothing is laid down for them when
        // the header is refused.
        if (t.bOk) {
            EXPECT_EQ(t.aby[0], byTag);
            EXPECT_EQ(t.aby.data() + t.dwHeader, pbyPayload);
        }
    }
}

} // namespace

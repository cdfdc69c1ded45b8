// The audio codec handlers: slot answers and sample entries.
#include <gtest/gtest.h>

#include <memory>

#include "mp4/writehandler.h"
#include "mp4/writehandler_audio.h"
#include "mp4_test_util.h"

namespace {

// Starts from an all-zero property, so codec data is a null pointer with size 0 unless a test
// fills in both fields afterwards.
TStreamProperty AudioProperty(u16 wTag, u32 dwRate, u16 wChannels = 1, u16 wBits = 16)
{
    TStreamProperty t = {};
    t.wStreamType = VXM_STREAM_AUDIO;
    t.byStreamNumber = 2;
    t.tAudioMediaInfo.wCodecID_FormatTag = wTag;
    t.tAudioMediaInfo.dwSamplesPerSecond = dwRate;
    t.tAudioMediaInfo.wNumberOfChannels = wChannels;
    t.tAudioMediaInfo.wBitsPerSample = wBits;
    return t;
}

// Takes ownership of the raw pointer that the factory returns, so each handler is deleted when its
// test or loop pass ends.
std::unique_ptr<IWriteTypeHandler> MakeAudio(const TStreamProperty &t)
{
    return std::unique_ptr<IWriteTypeHandler>(CreateWriteTypeHandler(&t));
}

// The entry box (header included) that the handler writes into 'stsd'.
TBytes Entry(IWriteTypeHandler *p, u32 dwEsId, u32 dwTimeScale)
{
    // The entry needs a parent box, so a 'stsd' writer is set over the memory sink. It is closed
    // before the bytes are read, and its 8-byte header (size and type) is cut off. In the result
    // the entry's own size is at 0, its type at 4, the audio part at 8 to 35 and the child boxes
    // from 36.
    CMemAtom tMem;
    {
        CWriterAtom tStsd(&tMem, 0, 0, Mp4Type("stsd"), 0);
        p->WriteSampleEntry(&tStsd, dwEsId, 1, dwTimeScale);
        tStsd.Close();
    }
    return TBytes(tMem.m_aby.begin() + 8, tMem.m_aby.end());
}

// The 28-byte audio part.
TBytes AudioPart(u16 wChannels, u16 wBits, u16 wRate, bool bWave)
{
    // Multi-byte fields are big-endian. Byte 7 is the low byte of the data reference index,
    // matching the 1 that Entry passes. With bWave, bytes 20 and 21 hold 0xFFFE, which is -2 as a
    // signed 16-bit value. The rate is 16.16 fixed point at 24, so just its integer half is set.
    TBytes aby(28, 0);
    aby[7] = 1;
    aby[16] = (u8)(wChannels >> 8), aby[17] = (u8)wChannels;
    aby[18] = (u8)(wBits >> 8), aby[19] = (u8)wBits;
    if (bWave) {
        aby[20] = 0xFF, aby[21] = 0xFE;
    }
    aby[24] = (u8)(wRate >> 8), aby[25] = (u8)wRate;
    return aby;
}

TEST(AudioHandlerTest, SlotAnswersAndFactory)
{
    // Several tags share an entry type: 255 and 0xA106 both give 'mp4a', while 0x1014 and 0x55
    // both give 'qpt1'.
    struct {
        u16 wTag;
        u32 dwType;
    } atCases[] = {{255, Mp4Type("mp4a")}, {0xA106, Mp4Type("mp4a")}, {0x7A22, Mp4Type("samr")},
                   {240, Mp4Type("Opus")}, {1, Mp4Type("lpcm")},      {6, Mp4Type("alaw")},
                   {7, Mp4Type("ulaw")},   {0x1014, Mp4Type("qpt1")}, {0x55, Mp4Type("qpt1")}};
    for (const auto &t : atCases) {
        SCOPED_TRACE(t.wTag);
        auto p = MakeAudio(AudioProperty(t.wTag, 44100));
        ASSERT_TRUE(p);
        EXPECT_EQ(Mp4Type("soun"), p->GetHandlerType());
        EXPECT_FALSE(p->IsVideo());
        EXPECT_TRUE(p->IsAudio());
        EXPECT_EQ(50u, p->GetDefaultRate());
        EXPECT_EQ(44100u, p->GetTimeScale());
        EXPECT_EQ(0u, p->GetWidth());
        EXPECT_EQ(0u, p->GetHeight());
        EXPECT_EQ(200000u, p->GetDefaultDuration());
        // The temporary that Entry returns lives until the end of the full expression, so the
        // pointer to its byte 4 stays valid while the type is read.
        EXPECT_EQ(t.dwType, Mp4ReadU32(&Entry(p.get(), 1, 44100)[4]));
        // Frames are stored as they come, whatever they hold.
        CMemAtom tMem;
        TSampleWriteInfo tInfo = {};
        const TBytes abyFrame = {0xFF, 0xF1, 0x00, 0x00, 0x01, 0x42};
        EXPECT_EQ(0u, p->WriteSampleData(&tMem, abyFrame.data(), (u32)abyFrame.size(), &tInfo));
        EXPECT_EQ(abyFrame, tMem.m_aby);
        EXPECT_EQ(abyFrame.size(), tInfo.dwBytesWritten);
        // The sink now answers 21, and the handler has to hand that code back unchanged.
        tMem.m_nResult = 21;
        EXPECT_EQ(21u, p->WriteSampleData(&tMem, abyFrame.data(), (u32)abyFrame.size(), &tInfo));
    }
}

TEST(AudioHandlerTest, AacDescriptorBytes)
{
    u8 abyAsc[2] = {0x12, 0x10};
    TStreamProperty tProperty = AudioProperty(255, 44100, 2, 16);
    tProperty.tAudioMediaInfo.wCodecSpecificDataSize = 2;
    tProperty.tAudioMediaInfo.pbyCodecSpecificData = abyAsc;
    auto p = MakeAudio(tProperty);
    abyAsc[0] = 0; // the handler keeps its own copy
    TBytes aby = Entry(p.get(), 3, 44100);
    EXPECT_EQ(AudioPart(2, 16, 44100, false), TBytes(aby.begin() + 8, aby.begin() + 36));
    // Thirteen bytes: object type 0x40, stream type byte 0x15, a 24-bit 15000, a 32-bit 1500000
    // and a 32-bit zero.
    TBytes abyConfig = {0x40, 0x15, 0x00, 0x3A, 0x98, 0x00, 0x16, 0xE3, 0x60, 0x00, 0x00, 0x00, 0x00};
    // Each descriptor is a tag, four size bytes and its payload. The inner size 0x14 is 13
    // configuration bytes plus 5 + 2 for the codec data. The outer 0x22 is 3 + (5 + 20) + (5 + 1)
    // = 34. The leading U32(0) is the box's version and flags.
    TBytes abyWant = Cat({U32(0), TBytes{0x03, 0x80, 0x80, 0x80, 0x22, 0x00, 0x03, 0x00},
                          TBytes{0x04, 0x80, 0x80, 0x80, 0x14}, abyConfig, TBytes{0x05, 0x80, 0x80, 0x80, 0x02, 0x12, 0x10},
                          TBytes{0x06, 0x80, 0x80, 0x80, 0x01, 0x02}});
    EXPECT_EQ(abyWant, BoxPayload(aby, "mp4a/esds"));

    // Without codec data the decoder-specific information is present and empty.
    auto pNone = MakeAudio(AudioProperty(0xA106, 16000));
    TBytes abyEsds = BoxPayload(Entry(pNone.get(), 1, 16000), "mp4a/esds");
    // The terms are version and flags, the outer header with its 3 fixed bytes, the
    // configuration's header and body, the empty descriptor and the closing one. The empty
    // descriptor thus starts at 4 + 8 + 5 + 13 = 30.
    ASSERT_EQ(4u + 8u + 5u + 13u + 5u + 6u, abyEsds.size());
    EXPECT_EQ((TBytes{0x05, 0x80, 0x80, 0x80, 0x00}), TBytes(abyEsds.begin() + 30, abyEsds.begin() + 35));
    EXPECT_EQ(0x20, abyEsds[8]); // ES payload 32 bytes
}

TEST(AudioHandlerTest, WaveEntries)
{
    auto pAlaw = MakeAudio(AudioProperty(6, 8000, 1, 16));
    TBytes aby = Entry(pAlaw.get(), 1, 8000);
    // 36 is the 8-byte box header plus the 28-byte audio part, so an A-law entry has no child
    // boxes.
    EXPECT_EQ(Cat({U32(36), Text("alaw"), AudioPart(1, 16, 8000, true)}), aby);
    EXPECT_EQ((TBytes{0x1F, 0x40, 0x00, 0x00}), TBytes(aby.begin() + 32, aby.end()));

    // Any other tag keeps its wave format in a private descriptor.
    u8 abyExtra[3] = {0xA1, 0xA2, 0xA3};
    TStreamProperty t = AudioProperty(0x1014, 8000, 1, 4);
    t.tAudioMediaInfo.dwAverageNumberOfBytesPerSecond = 4000;
    // Two different bytes make the byte order visible: the wave format below must store them as 02
    // 01.
    t.tAudioMediaInfo.wBlockAlignment = 0x0102;
    t.tAudioMediaInfo.wCodecSpecificDataSize = 3;
    t.tAudioMediaInfo.pbyCodecSpecificData = abyExtra;
    auto pPrivate = MakeAudio(t);
    aby = Entry(pPrivate.get(), 4, 8000);
    EXPECT_EQ(Mp4Type("qpt1"), Mp4ReadU32(&aby[4]));
    EXPECT_EQ(AudioPart(1, 4, 8000, true), TBytes(aby.begin() + 8, aby.begin() + 36));
    TBytes abyEsds = BoxPayload(aby, "qpt1/esds");
    ASSERT_GE(abyEsds.size(), 30u + 5u + 21u);
    // Offset 17 is the first configuration byte, after 4 + 8 + 5 bytes. It is 0xC0 here, where the
    // AAC entry has 0x40.
    EXPECT_EQ(0xC0, abyEsds[17]);
    EXPECT_EQ(0x15, abyEsds[18]);
    // Little-endian, unlike the boxes around it: tag 0x1014, 1 channel, rate 8000 (0x1F40), 4000
    // bytes per second (0x0FA0), block alignment, 4 bits, then the extra length 3 and the extra
    // bytes. That makes 18 + 3 = 21.
    TBytes abyWave = {0x14, 0x10, 0x01, 0x00, 0x40, 0x1F, 0x00, 0x00, 0xA0, 0x0F, 0x00,
                      0x00, 0x02, 0x01, 0x04, 0x00, 0x03, 0x00, 0xA1, 0xA2, 0xA3};
    EXPECT_EQ((TBytes{0x05, 0x80, 0x80, 0x80, 21}), TBytes(abyEsds.begin() + 30, abyEsds.begin() + 35));
    EXPECT_EQ(abyWave, TBytes(abyEsds.begin() + 35, abyEsds.begin() + 56));

    for (u16 wTag : {1, 7}) {
        auto p = MakeAudio(AudioProperty(wTag, 8000));
        EXPECT_EQ(36u, Entry(p.get(), 1, 8000).size()) << wTag; // nothing after the audio part
    }
}

TEST(AudioHandlerTest, OpusAndAmrEntries)
{
    auto pOpus = MakeAudio(AudioProperty(240, 48000, 1, 16));
    TBytes aby = Entry(pOpus.get(), 1, 48000);
    TBytes abyDOps = {0, 0, 0, 0x13, 'd', 'O', 'p', 's', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // 55 is the 36 bytes of header and audio part plus a 19-byte 'dOps' box, of which 11 are
    // payload.
    EXPECT_EQ(Cat({U32(55), Text("Opus"), AudioPart(1, 16, 48000, false), abyDOps}), aby);
    EXPECT_EQ((TBytes{0xBB, 0x80, 0x00, 0x00}), TBytes(aby.begin() + 32, aby.begin() + 36));

    auto pAmr = MakeAudio(AudioProperty(0x7A22, 8000, 1, 16));
    // 53 is 36 plus a 17-byte 'damr' box: 8 bytes of header and 9 of payload.
    EXPECT_EQ(Cat({U32(53), Text("samr"), AudioPart(1, 16, 8000, false), U32(17), Text("damr"),
                   TBytes{0, 0, 0, 0, 0, 0, 0, 0, 1}}),
              Entry(pAmr.get(), 1, 8000));
}

TEST(AudioHandlerTest, RateFieldKeepsLow16Bits)
{
    auto p = MakeAudio(AudioProperty(255, 96000, 2, 16));
    TBytes aby = Entry(p.get(), 1, 96000);
    // 96000 is 0x17700, which does not fit the 16-bit integer half, so 0x7700 is what remains.
    EXPECT_EQ((TBytes{0x77, 0x00, 0x00, 0x00}), TBytes(aby.begin() + 32, aby.begin() + 36));
}

} // namespace

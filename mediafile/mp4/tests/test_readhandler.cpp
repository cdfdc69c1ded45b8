// The reader's codec handlers on samples held in memory: start codes in
// place of length prefixes, parameter sets in front of key frames where the
// stream lacks them, damaged configurations and frames that do not fit.
#include <gtest/gtest.h>

#include "mediafile/mfcodes.h"
#include "mp4/readhandler.h"
#include "read_fixture.h"
#include "ulx/ulxlogtap.h"

namespace {

// The low five bits of the first byte give the H.264 unit type: 0x67 is 7 (SPS), 0x68 is 8 (PPS),
// 0x09 is 9 (delimiter), 0x65 is 5 (IDR) and 0x41 is 1 (non-IDR slice).
const TBytes SPS = {0x67, 0x42, 0xC0, 0x1E, 0xD9};
const TBytes PPS = {0x68, 0xCE, 0x3C, 0x80};
// These differ from SPS and PPS in content and length, so an expected frame shows whether its sets
// came from the configuration or from the sample itself.
const TBytes STREAM_SPS = {0x67, 0x64, 0x00, 0x28, 0xAC, 0xD9};
const TBytes STREAM_PPS = {0x68, 0xEB, 0xE3};
const TBytes AUD = {0x09, 0xF0};
const TBytes IDR = {0x65, 0x88, 0x84, 0x00, 0x21};
const TBytes SLICE = {0x41, 0x9A, 0x02};

// Lays out an avcC payload. The low two bits of byte 4 hold the length size minus one (4 gives
// 0xFF, 2 gives 0xFD) and the low five bits of byte 5 the SPS count, so more than 31 SPS would
// spill into the fixed bits. With one SPS of 5 bytes and one PPS of 4 the result is 6 + 7 + 1 + 6
// = 20 bytes, a size the buffer checks below build on.
TBytes AvcC(std::vector<TBytes> aSps, std::vector<TBytes> aPps, u8 byLengthSize = 4)
{
    TBytes aby = {1, 0x42, 0xC0, 0x1E, (u8)(0xFC | (byLengthSize - 1)), (u8)(0xE0 | aSps.size())};
    for (const TBytes &t : aSps) {
        aby = Cat({aby, U16((u16)t.size()), t});
    }
    aby.push_back((u8)aPps.size());
    for (const TBytes &t : aPps) {
        aby = Cat({aby, U16((u16)t.size()), t});
    }
    return aby;
}

/* NAL units with big-endian length prefixes of n bytes. */
TBytes Prefixed(std::vector<TBytes> aUnits, u32 n = 4)
{
    TBytes aby;
    for (const TBytes &t : aUnits) {
        // Writes the highest byte first: a 5-byte unit with n = 2 gets 00 05, with n = 4 it gets
        // 00 00 00 05. A size that needs more than n bytes loses its upper part.
        for (u32 k = n; k-- > 0;) {
            aby.push_back((u8)(t.size() >> (8 * k)));
        }
        aby.insert(aby.end(), t.begin(), t.end());
    }
    return aby;
}

// The expected form of a converted frame. Each unit gets a four-byte start code, so a sample with
// 4-byte prefixes keeps its size and one with 2-byte prefixes grows by two bytes per unit.
TBytes AnnexB(std::vector<TBytes> aUnits)
{
    TBytes aby;
    for (const TBytes &t : aUnits) {
        aby = Cat({aby, {0, 0, 0, 1}, t});
    }
    return aby;
}

/* Samples laid one after another in memory, read frame by frame. */
class CFrameRun {
public:
    // The handler is borrowed, not owned: it must outlive the run, and its state carries over from
    // one Frame call to the next and between runs that share it.
    CFrameRun(IReaderHandler *pHandler, std::vector<TBytes> aSamples, u32 dwBufferSize = 4096)
        : m_pHandler(pHandler), m_tSource(Cat({})), m_abyBuffer(dwBufferSize)
    {
        for (const TBytes &t : aSamples) {
            // The offset is taken before the sample is appended, so it marks the sample's first
            // byte; 9-byte samples start at 0, 9, 18.
            m_aqwOffsets.push_back(m_tSource.m_aby.size());
            m_adwSizes.push_back((u32)t.size());
            m_tSource.m_aby = Cat({m_tSource.m_aby, t});
        }
    }
    /* The frame of sample i, or empty with the result in *pnResult. */
    TBytes Frame(size_t i, bool bKey, s32 *pnResult = nullptr)
    {
        // Only the key flag and the output buffer are filled in; all other fields go in as zero.
        TFrameData t = {};
        t.bKeyFrame = bKey ? 1 : 0;
        t.pbyFrameData = m_abyBuffer.data();
        s32 n = m_pHandler->PrepareOutput(&t, &m_tSource, m_aqwOffsets[i], m_adwSizes[i], (u32)m_abyBuffer.size());
        if (pnResult) {
            *pnResult = n;
        }
        // Results of 0 and -1 both come back as an empty frame, so a test that has to tell them
        // apart must pass pnResult. The bytes are copied out because the next call reuses the
        // buffer.
        return n > 0 ? TBytes(m_abyBuffer.begin(), m_abyBuffer.begin() + n) : TBytes();
    }
    CMemSource &Source() { return m_tSource; }
    u64 Offset(size_t i) const { return m_aqwOffsets[i]; }

private:
    IReaderHandler *m_pHandler;
    CMemSource m_tSource;
    TBytes m_abyBuffer;
    std::vector<u64> m_aqwOffsets;
    std::vector<u32> m_adwSizes;
};

TEST(ReadHandlerTest, ParameterSetsBeforeKeyFramesOnlyWhenTheStreamLacksThem)
{
    const TBytes abyConfig = AvcC({SPS}, {PPS});
    const TBytes abyStored = AnnexB({SPS, PPS});
    // The second case shows that what counts is how the first key frame begins, not whether it
    // holds sets at all: led by a delimiter, it gets the stored sets in front although its own
    // follow.
    struct {
        const char *szName;
        std::vector<TBytes> aSamples; /* key, non-key, key */
        bool bFirstKey;
        std::vector<TBytes> aExpected;
    } atCases[] = {
        {"in-band sets",
         {Prefixed({STREAM_SPS, STREAM_PPS, IDR}), Prefixed({SLICE}), Prefixed({STREAM_SPS, STREAM_PPS, IDR})},
         true,
         {AnnexB({STREAM_SPS, STREAM_PPS, IDR}), AnnexB({SLICE}), AnnexB({STREAM_SPS, STREAM_PPS, IDR})}},
        {"key frames led by a delimiter",
         {Prefixed({AUD, STREAM_SPS, STREAM_PPS, IDR}), Prefixed({AUD, SLICE}), Prefixed({AUD, IDR})},
         true,
         {Cat({abyStored, AnnexB({AUD, STREAM_SPS, STREAM_PPS, IDR})}), AnnexB({AUD, SLICE}),
          Cat({abyStored, AnnexB({AUD, IDR})})}},
        {"sets out of band", {Prefixed({IDR}), Prefixed({SLICE}), Prefixed({IDR})}, true,
         {Cat({abyStored, AnnexB({IDR})}), AnnexB({SLICE}), Cat({abyStored, AnnexB({IDR})})}},
    };
    for (const auto &t : atCases) {
        // A new handler for each case, since the decision made on the first key frame stays in the
        // handler.
        CReaderHandlerH264ByteStream tHandler(abyConfig.data(), (u32)abyConfig.size());
        CFrameRun tRun(&tHandler, t.aSamples);
        EXPECT_EQ(t.aExpected[0], tRun.Frame(0, true)) << t.szName;
        EXPECT_EQ(t.aExpected[1], tRun.Frame(1, false)) << t.szName;
        EXPECT_EQ(t.aExpected[2], tRun.Frame(2, true)) << t.szName;
        // A seek back does not take the decision again.
        EXPECT_EQ(t.aExpected[0], tRun.Frame(0, true)) << t.szName;
    }
}

// A non-key sample read first must not settle whether stored sets are prepended. PrependsAlways
// stays false after it and turns true only with the key frame that turns out to lack sets.
TEST(ReadHandlerTest, FirstNonKeySampleWaitsForTheDecision)
{
    const TBytes abyConfig = AvcC({SPS}, {PPS});
    CReaderHandlerH264ByteStream tHandler(abyConfig.data(), (u32)abyConfig.size());
    CFrameRun tRun(&tHandler, {Prefixed({SLICE}), Prefixed({IDR}), Prefixed({SLICE}), Prefixed({IDR})});
    EXPECT_EQ(AnnexB({SLICE}), tRun.Frame(0, false));
    EXPECT_FALSE(tHandler.PrependsAlways());
    EXPECT_EQ(AnnexB({SPS, PPS, IDR}), tRun.Frame(1, true));
    EXPECT_TRUE(tHandler.PrependsAlways());
    EXPECT_EQ(AnnexB({SLICE}), tRun.Frame(2, false));
    EXPECT_EQ(AnnexB({SPS, PPS, IDR}), tRun.Frame(3, true));
}

TEST(ReadHandlerTest, ShortLengthPrefixesGrowTheFrame)
{
    const TBytes abyConfig = AvcC({SPS}, {PPS}, 2);
    const TBytes abySample = Prefixed({SLICE, SLICE, IDR}, 2);
    const TBytes abyFrame = AnnexB({SLICE, SLICE, IDR});
    // The sample is 5 + 5 + 7 = 17 bytes and the frame 7 + 7 + 9 = 23, two more for each of the
    // three units.
    ASSERT_EQ(abySample.size() + 3 * 2, abyFrame.size());
    {
        CReaderHandlerH264ByteStream tHandler(abyConfig.data(), (u32)abyConfig.size());
        EXPECT_EQ(2, tHandler.LengthSize());
        // With 2-byte lengths the handler asks for 24 bytes on top of the sample and the
        // configuration: 100 + 20 + 24 = 144.
        EXPECT_EQ(100u + abyConfig.size() + 24, tHandler.GetFrameBufferSize(100));
        CFrameRun tRun(&tHandler, {abySample});
        EXPECT_EQ(abyFrame, tRun.Frame(0, false));
    }
    {
        // One byte short of the grown frame.
        CReaderHandlerH264ByteStream tHandler(abyConfig.data(), (u32)abyConfig.size());
        // A 22-byte buffer would still hold the 17-byte sample, so the check has to be made
        // against the grown size. The outcome is 0, not the -1 of a stream error.
        CFrameRun tRun(&tHandler, {abySample}, (u32)abyFrame.size() - 1);
        s32 n = -5;
        EXPECT_TRUE(tRun.Frame(0, false, &n).empty());
        EXPECT_EQ(0, n);
    }
}

TEST(ReadHandlerTest, HevcArraysAndTheirTypes)
{
    // In H.265 the type sits in bits 1 to 6 of the first byte: 0x40 is 32, 0x42 is 33, 0x44 is 34
    // and 0x26 is 19.
    const TBytes VPS = {0x40, 0x01, 0x0C};
    const TBytes HSPS = {0x42, 0x01, 0x01};
    const TBytes HPPS = {0x44, 0x01, 0xC1};
    const TBytes HIDR = {0x26, 0x01, 0xAF};
    // Builds an hvcC payload: a 23-byte head whose byte 21 holds the length size minus one in its
    // low two bits (0x0F gives 4) and whose byte 22 counts the arrays, then one array per pair,
    // each with a single unit.
    auto HvcC = [](std::vector<std::pair<u8, TBytes>> aArrays) {
        TBytes aby(23, 0);
        aby[0] = 1;
        aby[21] = 0x0F; // 4-byte lengths
        aby[22] = (u8)aArrays.size();
        for (const auto &t : aArrays) {
            aby = Cat({aby, {(u8)(0x80 | t.first)}, U16(1), U16((u16)t.second.size()), t.second});
        }
        return aby;
    };
    TBytes abyConfig = HvcC({{32, VPS}, {33, HSPS}, {34, HPPS}});
    CReaderHandlerH265ByteStream tHandler(abyConfig.data(), (u32)abyConfig.size());
    // The first key frame lacks the sets, so the handler settles on prepending. The second brings
    // its own and still gets the stored ones, which is why they appear twice in its expected
    // frame.
    CFrameRun tRun(&tHandler, {Prefixed({HIDR}), Prefixed({VPS, HSPS, HPPS, HIDR})});
    EXPECT_EQ(AnnexB({VPS, HSPS, HPPS, HIDR}), tRun.Frame(0, true));
    EXPECT_EQ(AnnexB({VPS, HSPS, HPPS, VPS, HSPS, HPPS, HIDR}), tRun.Frame(1, true));

    // A stream that carries its VPS keeps only its own.
    CReaderHandlerH265ByteStream tInBand(abyConfig.data(), (u32)abyConfig.size());
    CFrameRun tRunInBand(&tInBand, {Prefixed({VPS, HSPS, HPPS, HIDR})});
    {
        CUlxScreenTap tTap;
        EXPECT_EQ(AnnexB({VPS, HSPS, HPPS, HIDR}), tRunInBand.Frame(0, true));
        EXPECT_NE(std::string::npos,
                  tTap.Text().find("[mp4lib] CReaderHandlerH265ByteStream::PrepareOutput(), come to malloc branch!\n"));
    }

    // An array of type 35 (a delimiter) fails the key frame.
    TBytes abyBad = HvcC({{32, VPS}, {35, {0x46, 0x01}}});
    // The array before the bad one is valid, so the failure must come from the type check on the
    // second array and must discard what was already gathered.
    CReaderHandlerH265ByteStream tBad(abyBad.data(), (u32)abyBad.size());
    CFrameRun tRunBad(&tBad, {Prefixed({HIDR})});
    CUlxScreenTap tTap;
    s32 n = 0;
    EXPECT_TRUE(tRunBad.Frame(0, true, &n).empty());
    EXPECT_EQ(-1, n);
    EXPECT_NE(std::string::npos, tTap.Text().find("[mp4lib]invalid nalu type \n"));
}

TEST(ReadHandlerTest, FailedReadsOnTheFirstKeyFrame)
{
    const TBytes abyConfig = AvcC({SPS}, {PPS});
    struct {
        u16 wCode;
        s32 nResult;
    } atCases[] = {{MF_ERR_STREAM, -1}, {MF_ERR_END_OF_DATA, 0}, {MF_ERR_READ, 0}};
    for (const auto &t : atCases) {
        CReaderHandlerH264ByteStream tHandler(abyConfig.data(), (u32)abyConfig.size());
        CFrameRun tRun(&tHandler, {Prefixed({IDR}), Prefixed({IDR})});
        // The sample is 4 prefix bytes and 5 unit bytes, so position 6 lies inside the unit,
        // behind a prefix that is still readable.
        tRun.Source().qwFailAt = tRun.Offset(0) + 6;
        tRun.Source().wFailCode = t.wCode;
        // Starts at a value that no case expects, so the check proves that the call delivered its
        // own result.
        s32 n = 7;
        EXPECT_TRUE(tRun.Frame(0, true, &n).empty());
        EXPECT_EQ(t.nResult, n) << t.wCode;
        // The decision waits for a key frame that converts.
        EXPECT_EQ(AnnexB({SPS, PPS, IDR}), tRun.Frame(1, true)) << t.wCode;
        // Later failures are plain failures.
        tRun.Source().qwFailAt = tRun.Offset(1) + 6;
        EXPECT_TRUE(tRun.Frame(1, true, &n).empty());
        // The same code that gave -1 on the first key frame (MF_ERR_STREAM) gives 0 once the
        // decision has been made.
        EXPECT_EQ(0, n) << t.wCode;
    }
}

TEST(ReadHandlerTest, DamagedConfigurationsAndSamplesStayInBounds)
{
    // Sets that cannot be read whole from the configuration are left out and the frame still
    // comes, while a missing length size, a unit length outside the sample or a full buffer yields
    // no frame. In the buffer case the stored sets alone take 9 + 8 = 17 bytes against 12. The
    // length 0x80000001 is negative as a signed 32-bit value, so a plain "greater than the rest"
    // test on signed numbers would let it through.
    struct {
        const char *szName;
        TBytes abyConfig;
        TBytes abySample;
        u32 dwBuffer;
        TBytes abyExpected;
    } atCases[] = {
        // The count says 31 sets, the configuration holds one.
        {"set count beyond the configuration", Cat({{1, 0x42, 0xC0, 0x1E, 0xFF, 0xFF}, U16(5), SPS}), Prefixed({IDR}),
         4096, AnnexB({SPS, IDR})},
        {"set length beyond the configuration", Cat({{1, 0x42, 0xC0, 0x1E, 0xFF, 0xE1}, U16(900), SPS}),
         Prefixed({IDR}), 4096, AnnexB({IDR})},
        {"configuration without a length size", {1, 0x42, 0xC0}, Prefixed({IDR}), 4096, {}},
        {"sets do not fit the frame buffer", AvcC({SPS}, {PPS}), Prefixed({IDR}), 12, {}},
        {"unit longer than the sample", AvcC({SPS}, {PPS}), Cat({U32(50), IDR}), 4096, {}},
        {"unit length negative", AvcC({SPS}, {PPS}), Cat({U32(0x80000001u), IDR}), 4096, {}},
        {"trailing bytes shorter than a prefix are dropped", AvcC({SPS}, {PPS}), Cat({Prefixed({IDR}), {0, 0}}),
         4096, AnnexB({SPS, PPS, IDR})},
    };
    for (const auto &t : atCases) {
        CReaderHandlerH264ByteStream tHandler(t.abyConfig.data(), (u32)t.abyConfig.size());
        CFrameRun tRun(&tHandler, {t.abySample}, t.dwBuffer);
        EXPECT_EQ(t.abyExpected, tRun.Frame(0, true)) << t.szName;
    }
}

TEST(ReadHandlerTest, PlainReadsAndTheLayerHeader)
{
    const TBytes abySample = {1, 2, 3, 4, 5, 6};
    {
        CReaderHandler tHandler;
        // A buffer of exactly the sample's size is enough; one byte less gives no frame rather
        // than a shortened one.
        CFrameRun tRun(&tHandler, {abySample}, 6);
        EXPECT_EQ(abySample, tRun.Frame(0, true));
        CFrameRun tSmall(&tHandler, {abySample}, 5);
        EXPECT_TRUE(tSmall.Frame(0, true).empty());
    }
    // The header starts at the video-object-layer code, not at the object code before it.
    const TBytes abyConfig = {0, 0, 1, 0xB0, 1, 0, 0, 1, 0x00, 0, 0, 1, 0x20, 0x08, 0xC8};
    CReaderHandlerDivx tDivx(abyConfig.data(), (u32)abyConfig.size());
    // The code 00 00 01 20 begins at index 9 of the 15 bytes, which leaves 6; the object code 00
    // 00 01 00 at index 5 must not be taken for it.
    EXPECT_EQ(6u, tDivx.HeaderLength());
    CFrameRun tRun(&tDivx, {abySample});
    EXPECT_EQ(abySample, tRun.Frame(0, true));
    // The request holds for one frame: the next one gets the header in front and the one after is
    // plain again. The key flag alone, set on all three reads, does not bring the header.
    tDivx.RequestConfig();
    EXPECT_EQ(Cat({{0, 0, 1, 0x20, 0x08, 0xC8}, abySample}), tRun.Frame(0, true));
    EXPECT_EQ(abySample, tRun.Frame(0, true));
}

TEST(ReadHandlerTest, FrameBufferSizes)
{
    const TBytes abyConfig = AvcC({SPS}, {PPS});
    // Ends right at byte 21, so the length size can be read but no array count follows.
    const TBytes abyHevc(22, 0x01); /* byte 21 & 3 = 1: 2-byte lengths */
    CReaderHandler tPlain;
    CReaderHandlerCoreAAC tAac;
    CReaderHandlerMJPGByteStream tMjpg(30);
    CReaderHandlerDivx tDivx(nullptr, 0);
    CReaderHandlerH264ByteStream tH264(abyConfig.data(), (u32)abyConfig.size());
    CReaderHandlerH265ByteStream tH265(abyHevc.data(), (u32)abyHevc.size());
    // The AAC handler raises small sizes to 8192 and leaves larger ones alone, and the MJPG one
    // adds the number it was built with. The H.264 and H.265 ones add their configuration's size,
    // 100 + 20 = 120 and 100 + 22 + 24 = 146; the extra 24 comes with the 2-byte lengths and is
    // absent with 4-byte ones.
    struct {
        IReaderHandler *pHandler;
        u32 dwIn;
        u32 dwOut;
    } atCases[] = {{&tPlain, 100, 100},  {&tAac, 100, 8192},
                   {&tAac, 9000, 9000},  {&tMjpg, 100, 130},
                   {&tDivx, 100, 100},   {&tH264, 100, 100 + (u32)abyConfig.size()},
                   {&tH265, 100, 100 + 22 + 24}};
    for (const auto &t : atCases) {
        EXPECT_EQ(t.dwOut, t.pHandler->GetFrameBufferSize(t.dwIn)) << t.dwIn;
    }
}

} // namespace

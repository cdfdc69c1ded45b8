// The PES header parser and the picture-header parsers on hand-made headers:
// timestamps, lying lengths, sizes, cropping and key-frame rules.
#include <gtest/gtest.h>

#include "core/vava/vavapes.h"
#include "core/vava/vavapic.h"
#include "vavatest.h"

namespace {
// Builds one PES packet by hand. byFlags lands in the top two bits of the second flag byte, so 2
// announces a PTS and 3 a PTS and a DTS. tHead is copied as given and never checked against those
// flags, which lets a test announce stamps that are wrong or missing.
TBytes PesWithFlags(uint8_t byFlags, const TBytes &tHead, size_t nPayload)
{
    // The length field counts what follows it: three flag and length bytes, the header data and
    // the payload. One 5-byte stamp and 10 payload bytes give 18, in a packet of 24 bytes.
    const size_t nLen = 3 + tHead.size() + nPayload;
    TBytes t = {0, 0, 1, 0xE0, static_cast<uint8_t>(nLen >> 8), static_cast<uint8_t>(nLen), 0x80,
                static_cast<uint8_t>(byFlags << 6), static_cast<uint8_t>(tHead.size())};
    Append(t, tHead);
    t.resize(t.size() + nPayload, 0x55);
    return t;
}
}  // namespace

TEST(VavaPesParse, TimestampsByFlags)
{
    TVavaPesInfo tInfo = {};
    uint32_t dwHeader = 0;

    TBytes tPts;
    // Bit 32 of this value is set, so a parser that kept only 32 bits would return 0xABCDEF01 and
    // fail.
    PutStamp(tPts, 2, 0x1ABCDEF01ull);  // 33 bits
    TBytes tPes = PesWithFlags(2, tPts, 10);
    ASSERT_EQ(VAVA_OK, VavaPesParse(tPes.data(), tPes.size(), &tInfo, &dwHeader));
    EXPECT_EQ(0x1ABCDEF01ull, tInfo.qwPts);
    // With a PTS alone, the DTS takes the same value.
    EXPECT_EQ(tInfo.qwPts, tInfo.qwDts);
    EXPECT_TRUE(tInfo.bTimestamp);
    // The header size is counted from behind the 6 bytes of start code and length: 3 + 5 = 8. The
    // payload therefore begins at 6 + 8 = 14.
    EXPECT_EQ(8u, dwHeader);
    EXPECT_EQ(10u, tInfo.dwPayloadLength);
    EXPECT_EQ(tPes.data() + 14, tInfo.pbyPayload);

    TBytes tBoth;
    PutStamp(tBoth, 3, 9000);
    PutStamp(tBoth, 1, 5400);
    tPes = PesWithFlags(3, tBoth, 4);
    ASSERT_EQ(VAVA_OK, VavaPesParse(tPes.data(), tPes.size(), &tInfo, &dwHeader));
    EXPECT_EQ(9000u, tInfo.qwPts);
    EXPECT_EQ(5400u, tInfo.qwDts);
    // Two stamps of 5 bytes each: 3 + 10 = 13.
    EXPECT_EQ(13u, dwHeader);

    // No timestamps: the last ones stay.
    tPes = PesWithFlags(0, {}, 4);
    // tInfo is deliberately not reset between the calls, since the values of the previous packet
    // are what must survive here.
    ASSERT_EQ(VAVA_OK, VavaPesParse(tPes.data(), tPes.size(), &tInfo, &dwHeader));
    EXPECT_FALSE(tInfo.bTimestamp);
    EXPECT_EQ(9000u, tInfo.qwPts);
    EXPECT_EQ(5400u, tInfo.qwDts);
}

TEST(VavaPesParse, MalformedHeadersAreRefused)
{
    TBytes tPts;
    PutStamp(tPts, 2, 1234);
    // The length field is 3 + 5 + 6 = 14 and the packet has 20 bytes; the cut case below passes 19
    // of them, one fewer than announced.
    TBytes tGood = PesWithFlags(2, tPts, 6);
    // The stamp cases hinge on the high four bits of a stamp's first byte: 2 for a lone PTS, 3 for
    // a PTS followed by a DTS, 1 for that DTS. Each prefix case breaks just one of these, so its
    // own error code must come back.
    struct {
        const char *szCase;
        TBytes tPes;
        size_t nCut;  // bytes present; 0: all
        int nCode;
    } at[] = {
        {"too short", {0, 0, 1, 0xE0, 0}, 0, VAVA_ERR_PES_INPUT},
        {"no start code", {0, 1, 1, 0xE0, 0, 3, 0x80, 0, 0}, 0, VAVA_ERR_PES_START},
        {"fixed bits", {0, 0, 1, 0xE0, 0, 3, 0x40, 0, 0}, 0, VAVA_ERR_PES_FIXED},
        {"PTS prefix", PesWithFlags(2, {0x31, 0, 1, 0, 1}, 0), 0, VAVA_ERR_PES_PTS_PREFIX},
        {"PTS+DTS prefix", PesWithFlags(3, {0x21, 0, 1, 0, 1, 0x11, 0, 1, 0, 1}, 0), 0, VAVA_ERR_PES_PTSDTS_PREFIX},
        {"DTS prefix", PesWithFlags(3, {0x31, 0, 1, 0, 1, 0x21, 0, 1, 0, 1}, 0), 0, VAVA_ERR_PES_DTS_PREFIX},
        {"padding stream", {0, 0, 1, 0xBE, 0, 2, 0xFF, 0xFF}, 0, VAVA_ERR_PES_STREAM},
        {"map as PES", {0, 0, 1, 0xBC, 0, 0}, 0, VAVA_ERR_PES_STREAM},
        // header data length beyond packet length - 3
        {"header past packet", {0, 0, 1, 0xE0, 0, 4, 0x80, 0, 200, 0}, 0, VAVA_ERR_PES_LENGTH},
        // packet length beyond the bytes present
        {"packet past bytes", tGood, tGood.size() - 1, VAVA_ERR_PES_LENGTH},
        // timestamps announced but the header has no room for them
        {"stamps past header", {0, 0, 1, 0xE0, 0, 8, 0x80, 0x80, 2, 0x21, 0, 1, 0, 1}, 0, VAVA_ERR_PES_LENGTH},
    };
    for (const auto &c : at) {
        TVavaPesInfo tInfo = {};
        uint32_t dwHeader = 0;
        size_t n = c.nCut != 0 ? c.nCut : c.tPes.size();
        // A heap copy of exactly the bytes present, so the sanitizer sees any read past them.
        std::vector<uint8_t> tExact(c.tPes.begin(), c.tPes.begin() + static_cast<long>(n));
        EXPECT_EQ(c.nCode, VavaPesParse(tExact.data(), tExact.size(), &tInfo, &dwHeader)) << c.szCase;
    }
}

TEST(VavaPesParse, ZeroLengthPacketUsesTheBytesPresent)
{
    // The payload size can't come from the length field here; it is what remains of the 19 bytes
    // after 6 + 8, which is 5.
    TBytes tPes = PsPes(0xE0, 3600, {1, 2, 3, 4, 5}, true);
    TVavaPesInfo tInfo = {};
    uint32_t dwHeader = 0;
    ASSERT_EQ(VAVA_OK, VavaPesParse(tPes.data(), tPes.size(), &tInfo, &dwHeader));
    EXPECT_EQ(3600u, tInfo.qwDts);
    EXPECT_EQ(8u, dwHeader);
    EXPECT_EQ(5u, tInfo.dwPayloadLength);
}

TEST(VavaPictureH264, SizeCroppingAndKeyFrames)
{
    // 120 x 68 macroblocks of 16 pixels make 1920 x 1088. The crop of 4 counts in units of two
    // rows, so 8 rows go and 1080 remain.
    const TBytes tSps = H264Sps(66, 120, 68, 4);
    struct {
        const char *szCase;
        std::vector<TBytes> tNals;
        int nResult;
        int nKey;
        int nWidth;
        int nHeight;
    } at[] = {
        {"IDR with SPS and PPS", {tSps, H264Pps(), H264Slice(5, 7)}, 0, 1, 1920, 1080},
        {"I slice after SPS and PPS", {tSps, H264Pps(), H264Slice(1, 7)}, 0, 1, 1920, 1080},
        {"I slice (type 2) after SPS and PPS", {tSps, H264Pps(), H264Slice(1, 2)}, 0, 1, 1920, 1080},
        {"P slice after SPS and PPS", {tSps, H264Pps(), H264Slice(1, 5)}, 0, 0, 1920, 1080},
        {"I slice without SPS and PPS", {H264Slice(1, 7)}, 0, 0, -1, -1},
        {"high profile with scaling lists", {H264Sps(100, 80, 45, 0), H264Pps(), H264Slice(5, 7)}, 0, 1, 1280, 720},
        {"profile 244", {H264Sps(244, 120, 68, 4), H264Pps(), H264Slice(5, 7)}, -1, 0, -1, -1},
        {"crop larger than the picture", {H264Sps(66, 1, 1, 100)}, -1, 0, -1, -1},
        {"no start code", {{0, 1, 0x65, 0x88}}, -1, 0, -1, -1},
    };
    for (const auto &c : at) {
        TBytes tFrame;
        for (const TBytes &t : c.tNals) {
            Append(tFrame, t);
        }
        // The start values can't be mistaken for results: 7 must be overwritten with 0 or 1 even
        // when the parser fails, while -1 must stay wherever no size was accepted.
        TVavaPicInfo tPic = {7, -1, -1};
        EXPECT_EQ(c.nResult, GetH264Info(tFrame.data(), static_cast<uint32_t>(tFrame.size()), &tPic)) << c.szCase;
        EXPECT_EQ(c.nKey, tPic.nKeyFrame) << c.szCase;
        EXPECT_EQ(c.nWidth, tPic.nWidth) << c.szCase;
        EXPECT_EQ(c.nHeight, tPic.nHeight) << c.szCase;
    }
}

namespace {
// The sizes are coded as the count of 16-pixel blocks minus one: 119 gives 120 * 16 = 1920 and 67
// gives 68 * 16 = 1088.
TBytes SvacSequence(uint32_t dwWidthCode, uint32_t dwHeightCode)
{
    CBitWriter w;
    w.Bits(7 << 2, 8);
    w.Bits(0x11, 8);
    w.Ue(0);
    w.Bits(1, 2);
    w.Ue(0);
    w.Ue(0);
    w.Ue(dwWidthCode);
    w.Ue(dwHeightCode);
    w.Bit(0);
    w.Bits(0, 3);
    return Nal(w.Rbsp());
}

// The NAL type sits above the two lowest bits of the first byte. The 16 bits at the end keep the
// slice type from being the last thing in the unit.
TBytes SvacNal(uint32_t dwType, uint32_t dwSliceType)
{
    CBitWriter w;
    w.Bits(dwType << 2, 8);
    w.Ue(0);
    w.Ue(dwSliceType);
    w.Bits(0x5A5A, 16);
    return Nal(w.Rbsp());
}
}  // namespace

TEST(VavaPictureSvac, SizeLimitsAndKeyFrames)
{
    // Slice types 2 and 5 make a key frame in NAL type 1, while NAL type 2 is one by itself, even
    // with no sequence header to give a size. Width code 127 means 128 * 16 = 2048, which is
    // refused and leaves the size untouched.
    struct {
        const char *szCase;
        std::vector<TBytes> tNals;
        int nResult;
        int nKey;
        int nWidth;
        int nHeight;
    } at[] = {
        {"1920 x 1088 key slice", {SvacSequence(119, 67), SvacNal(8, 0), SvacNal(1, 2)}, 0, 1, 1920, 1088},
        {"slice type 5", {SvacSequence(43, 35), SvacNal(8, 0), SvacNal(1, 5)}, 0, 1, 704, 576},
        {"P slice", {SvacSequence(43, 35), SvacNal(8, 0), SvacNal(1, 0)}, 0, 0, 704, 576},
        {"key slice NAL alone", {SvacNal(2, 0)}, 0, 1, -1, -1},
        {"2048 x 1088", {SvacSequence(127, 67), SvacNal(8, 0), SvacNal(1, 2)}, -1, 0, -1, -1},
    };
    for (const auto &c : at) {
        TBytes tFrame;
        for (const TBytes &t : c.tNals) {
            Append(tFrame, t);
        }
        TVavaPicInfo tPic = {7, -1, -1};
        EXPECT_EQ(c.nResult, GetSvacInfo(tFrame.data(), static_cast<uint32_t>(tFrame.size()), &tPic)) << c.szCase;
        EXPECT_EQ(c.nKey, tPic.nKeyFrame) << c.szCase;
        EXPECT_EQ(c.nWidth, tPic.nWidth) << c.szCase;
        EXPECT_EQ(c.nHeight, tPic.nHeight) << c.szCase;
    }
}

TEST(VavaPictureParsers, TruncatedFramesStayInBounds)
{
    // Every prefix of real-looking frames, each in a heap block of its exact size.
    TBytes tH264;
    for (const TBytes &t : {H264Sps(100, 80, 45, 0), H264Pps(), H264Slice(5, 7)}) {
        Append(tH264, t);
    }
    TBytes tSvac;
    for (const TBytes &t : {SvacSequence(119, 67), SvacNal(8, 0), SvacNal(1, 2)}) {
        Append(tSvac, t);
    }
    const TBytes tMpeg4 = {0, 0, 1, 0x20, 0x00, 0x84, 0x5D, 0x4C, 0x28, 0x58, 0x21, 0x20, 0xA3, 0x1F, 0, 0, 1, 0xB6, 0x10};
    // Each frame goes through all four parsers, so each also meets data of the other formats.
    for (const TBytes *pt : std::vector<const TBytes *>{&tH264, &tSvac, &tMpeg4}) {
        // The range includes both ends: the empty frame and the complete one.
        for (size_t n = 0; n <= pt->size(); ++n) {
            std::unique_ptr<uint8_t[]> p(new uint8_t[n == 0 ? 1 : n]);
            memcpy(p.get(), pt->data(), n);
            TVavaPicInfo tPic = {};
            // The results are ignored because a cut frame may be accepted or refused; only reads
            // outside the block matter, and a sanitizer build reports them.
            GetH264Info(p.get(), static_cast<uint32_t>(n), &tPic);
            GetH265Info(p.get(), static_cast<uint32_t>(n), &tPic);
            GetSvacInfo(p.get(), static_cast<uint32_t>(n), &tPic);
            GetMpeg4Info(p.get(), static_cast<uint32_t>(n), &tPic);
        }
    }
}

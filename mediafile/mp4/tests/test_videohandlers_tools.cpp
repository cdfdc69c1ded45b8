// The video handlers against streams made by outside encoders: the decoder
// configurations we build carry the same parameter sets, profile and level
// as the ones ffmpeg's own MP4 muxer writes for the same input.
#include <gtest/gtest.h>

#include <memory>

#include "disc_fixture.h"
#include "mp4/writehandler.h"
#include "mp4_test_util.h"

namespace {

// Feeds every access unit; checks each sample against the test's own cut;
// returns the 'stsd' box.
TBytes FeedAndDescribe(IWriteTypeHandler *p, const std::vector<TBytes> &aAus, bool bLengthPrefixed)
{
    // Each access unit goes into a fresh memory atom, so m_aby holds this sample alone. The
    // handler meets the parameter sets only in these samples, so the sample entry has to be
    // written after them.
    for (const TBytes &tAu : aAus) {
        CMemAtom tMem;
        TSampleWriteInfo tInfo = {};
        EXPECT_EQ(0u, p->WriteSampleData(&tMem, tAu.data(), (u32)tAu.size(), &tInfo));
        TBytes abyWant;
        // Length-prefixed samples carry a four-byte size before each NAL unit: units of 5 and 20
        // bytes give a sample of 33. The other form keeps the access unit byte for byte.
        if (bLengthPrefixed) {
            for (const TBytes &tUnit : SplitNalUnits(tAu)) {
                abyWant = Cat({abyWant, U32((u32)tUnit.size()), tUnit});
            }
        } else {
            abyWant = tAu;
        }
        EXPECT_EQ(abyWant, tMem.m_aby);
        EXPECT_EQ(abyWant.size(), tInfo.dwBytesWritten);
    }
    CMemAtom tMem;
    // Version and flags 0, an entry count of 1, then the handler's entry. The size is given as 0,
    // so Close has to patch the real one before the bytes are returned.
    CWriterAtom tStsd(&tMem, 0, 0, Mp4Type("stsd"), 0);
    tStsd.WriteU32(0);
    tStsd.WriteU32(1);
    p->WriteSampleEntry(&tStsd, 1, 1, 90000);
    tStsd.Close();
    return tMem.m_aby;
}

class VideoHandlerToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveTool("ffmpeg")) {
            GTEST_SKIP() << "ffmpeg is not installed";
        }
    }
    // ffmpeg's own MP4 of the elementary stream.
    TBytes Remux(const std::string &strInput, const char *szFormat)
    {
        std::string strRef = m_tDir / "ref.mp4";
        // -c copy moves the stream without encoding it again, so the reference describes the very
        // parameter sets the handler was fed. -y lets each case of a loop overwrite ref.mp4.
        EXPECT_EQ(0, RunShell(std::string("ffmpeg -v error -y -f ") + szFormat + " -r 25 -i " + strInput +
                              " -c copy " + strRef));
        return ReadBytes(strRef);
    }
    CTempDir m_tDir;
};

// The tests count these 30 frames after splitting. Raw video has no header, so the size here must
// match the --input-res given to x264.
const char *const SOURCE = "-f lavfi -i testsrc=size=176x144:rate=25 -frames:v 30 -pix_fmt yuv420p";

TEST_F(VideoHandlerToolsTest, AvcConfigEqualsFfmpegsForX264Streams)
{
    struct {
        const char *szName;
        std::string strMake;
    } atCases[] = {
        {"x264", std::string("ffmpeg -v error ") + SOURCE + " -f rawvideo - | x264 --quiet --aud --demuxer raw "
                                                              "--input-res 176x144 --fps 25 -o " +
                     (m_tDir / "in.264") + " - 2>/dev/null"},
        {"ffmpeg libx264", std::string("ffmpeg -v error -y ") + SOURCE +
                               " -c:v libx264 -profile:v main -bsf:v h264_metadata=aud=insert -f h264 " +
                               (m_tDir / "in.264")},
    };
    for (const auto &t : atCases) {
        SCOPED_TRACE(t.szName);
        if (std::string(t.szName) == "x264" && !HaveTool("x264")) {
            continue;
        }
        ASSERT_EQ(0, RunShell(t.strMake));
        TBytes abyIn = ReadBytes(m_tDir / "in.264");
        // Both commands insert access unit delimiters, which the cut relies on; one per frame
        // gives 30.
        std::vector<TBytes> aAus = SplitAccessUnits(abyIn, IsH264Aud);
        ASSERT_EQ(30u, aAus.size());

        TStreamProperty tProperty = VideoProperty(FourCCLE("H264"), 176, 144);
        std::unique_ptr<IWriteTypeHandler> p(CreateWriteTypeHandler(&tProperty));
        TBytes abyOurs = BoxPayload(FeedAndDescribe(p.get(), aAus, true), "stsd/avc1/avcC");
        TBytes abyRef = BoxPayload(Remux(m_tDir / "in.264", "h264"), "moov/trak/mdia/minf/stbl/stsd/avc1/avcC");
        ASSERT_GE(abyRef.size(), 11u);
        // Profile, compatibility, level, the SPS and the PPS; ffmpeg may add
        // the chroma fields of high profiles behind them.
        ASSERT_LE(abyOurs.size(), abyRef.size());
        EXPECT_EQ(abyRef[1], abyOurs[1]);
        // Only our length is compared: 40 bytes of ours against 44 of ffmpeg's pass when the first
        // 40 agree. The size check above keeps this copy inside abyRef.
        EXPECT_EQ(TBytes(abyRef.begin(), abyRef.begin() + (long)abyOurs.size()), abyOurs);
    }
}

// The arrays of an hvcC by NAL type.
std::map<int, TBytes> HvcArrays(const TBytes &aby)
{
    std::map<int, TBytes> tArrays;
    // The fixed part is 23 bytes, and byte 22 is the number of arrays. Callers must pass at least
    // that much.
    size_t q = 23;
    for (int i = 0; i < aby[22] && q + 3 <= aby.size(); i++) {
        // The low six bits hold the type; the completeness flag in the top bit is dropped. 0x21
        // and 0xA1 both give 33.
        int nType = aby[q] & 0x3F;
        int nCount = (aby[q + 1] << 8) | aby[q + 2];
        q += 3;
        for (int k = 0; k < nCount && q + 2 <= aby.size(); k++) {
            size_t nLen = ((size_t)aby[q] << 8) | aby[q + 1];
            // Only the first unit of a type is kept; the others are still stepped over by their
            // length, so that q reaches the next array.
            if (k == 0) {
                tArrays[nType] = TBytes(aby.begin() + (long)q + 2, aby.begin() + (long)(q + 2 + nLen));
            }
            q += 2 + nLen;
        }
    }
    return tArrays;
}

TEST_F(VideoHandlerToolsTest, HevcConfigEqualsFfmpegsForX265Streams)
{
    struct {
        const char *szPixFmt;
        const char *szParams;
    } atCases[] = {{"yuv420p", "aud=1:log-level=error"},
                   {"yuv444p", "aud=1:log-level=error"},
                   {"yuv420p10le", "aud=1:log-level=error"},
                   // Two temporal sub-layers: the sub-layer part of the profile-tier-level.
                   {"yuv420p", "aud=1:log-level=error:b-adapt=0:bframes=3:b-pyramid=1:temporal-layers=1"}};
    for (const auto &t : atCases) {
        SCOPED_TRACE(std::string(t.szPixFmt) + " " + t.szParams);
        ASSERT_EQ(0, RunShell(std::string("ffmpeg -v error -y -f lavfi -i testsrc=size=176x144:rate=25 -frames:v 30 "
                                          "-pix_fmt ") +
                              t.szPixFmt + " -c:v libx265 -x265-params " + t.szParams + " -f hevc " +
                              (m_tDir / "in.265") + " 2>/dev/null"));
        std::vector<TBytes> aAus = SplitAccessUnits(ReadBytes(m_tDir / "in.265"), IsH265Aud);
        ASSERT_EQ(30u, aAus.size());
        TStreamProperty tProperty = VideoProperty(FourCCLE("H265"), 176, 144);
        std::unique_ptr<IWriteTypeHandler> p(CreateWriteTypeHandler(&tProperty));
        TBytes abyOurs = BoxPayload(FeedAndDescribe(p.get(), aAus, true), "stsd/hev1/hvcC");
        TBytes abyRef = BoxPayload(Remux(m_tDir / "in.265", "hevc"), "moov/trak/mdia/minf/stbl/stsd/hev1/hvcC");
        ASSERT_GE(abyRef.size(), 23u);
        ASSERT_GE(abyOurs.size(), 23u);
        // Everything of the header but the constraint flags, which we write as 0.
        EXPECT_EQ(TBytes(abyRef.begin(), abyRef.begin() + 6), TBytes(abyOurs.begin(), abyOurs.begin() + 6));
        EXPECT_EQ(TBytes(6, 0), TBytes(abyOurs.begin() + 6, abyOurs.begin() + 12));
        // Bytes 12 to 21 run from the level through chroma format and bit depths to the sub-layer
        // count and length size. The number of arrays, byte 22, is not compared.
        EXPECT_EQ(TBytes(abyRef.begin() + 12, abyRef.begin() + 22), TBytes(abyOurs.begin() + 12, abyOurs.begin() + 22));
        std::map<int, TBytes> tOurs = HvcArrays(abyOurs);
        std::map<int, TBytes> tRef = HvcArrays(abyRef);
        // VPS, SPS and PPS, nothing else. For a missing type operator[] yields an empty entry, so
        // an array that only one side has shows as a mismatch.
        EXPECT_EQ(3u, tOurs.size());
        for (int nType : {32, 33, 34}) {
            EXPECT_EQ(tRef[nType], tOurs[nType]) << "NAL type " << nType;
        }
    }
}

// Frames of an MPEG-4 Part 2 elementary stream: each ends with its VOP.
std::vector<TBytes> SplitM4vFrames(const TBytes &aby)
{
    std::vector<TBytes> aFrames;
    size_t nStart = 0;
    for (size_t i = 0; i + 3 < aby.size(); i++) {
        // 00 00 01 B6 starts a VOP. nStart moves only when a frame is cut, so headers before a VOP
        // join the frame that follows them.
        if (aby[i] == 0 && aby[i + 1] == 0 && aby[i + 2] == 1 && aby[i + 3] == 0xB6) {
            size_t nNext = aby.size();
            for (size_t k = i + 4; k + 3 < aby.size(); k++) {
                if (aby[k] == 0 && aby[k + 1] == 0 && aby[k + 2] == 1) {
                    nNext = k;
                    break;
                }
            }
            aFrames.push_back(TBytes(aby.begin() + (long)nStart, aby.begin() + (long)nNext));
            nStart = nNext;
            // The loop's i++ then lands on the start code just found. With a VOP at 40 and the
            // next code at 900, the frame ends at 900 and the search resumes there.
            i = nNext - 1;
        }
    }
    return aFrames;
}

// The DecoderSpecificInfo bytes of an esds payload (sizes in any form).
TBytes DecoderInfo(const TBytes &aby)
{
    size_t q = 4;
    // Reads a tag and a size and leaves q at the body. Each size byte gives seven bits, the top
    // bit set while more follow: 80 80 80 22 and a plain 22 both give 34.
    auto ReadDescr = [&aby, &q](int *pnTag) {
        *pnTag = aby[q++];
        size_t n = 0;
        for (int i = 0; i < 4; i++) {
            u8 by = aby[q++];
            n = (n << 7) | (by & 0x7F);
            if (!(by & 0x80)) {
                break;
            }
        }
        return n;
    };
    int nTag;
    ReadDescr(&nTag); // ES_Descriptor
    // Descriptors nest, so the outer sizes are ignored and only fixed fields are stepped over:
    // here the ES id and a flags byte, which must announce no optional fields.
    q += 3;
    ReadDescr(&nTag); // DecoderConfigDescriptor
    // Object type 1, stream type 1, buffer size 3 and two bit rates of 4 bytes make 13.
    q += 13;
    size_t n = ReadDescr(&nTag);
    EXPECT_EQ(5, nTag);
    return TBytes(aby.begin() + (long)q, aby.begin() + (long)(q + n));
}

TEST_F(VideoHandlerToolsTest, Mpeg4LayerHeaderIsTheOneFfmpegDescribes)
{
    ASSERT_EQ(0, RunShell(std::string("ffmpeg -v error -y ") + SOURCE + " -c:v mpeg4 -g 10 -f m4v " +
                          (m_tDir / "in.m4v")));
    std::vector<TBytes> aFrames = SplitM4vFrames(ReadBytes(m_tDir / "in.m4v"));
    ASSERT_EQ(30u, aFrames.size());
    TStreamProperty tProperty = VideoProperty(FourCCLE("XVID"), 176, 144);
        std::unique_ptr<IWriteTypeHandler> p(CreateWriteTypeHandler(&tProperty));
    TBytes abyOurs = DecoderInfo(BoxPayload(FeedAndDescribe(p.get(), aFrames, false), "stsd/mp4v/esds"));
    TBytes abyRef = DecoderInfo(BoxPayload(Remux(m_tDir / "in.m4v", "m4v"), "moov/trak/mdia/minf/stbl/stsd/mp4v/esds"));
    // ffmpeg describes the headers from the sequence on; ours is the layer
    // header within them, from its start code to the next one.
    ASSERT_GT(abyOurs.size(), 4u);
    EXPECT_EQ((TBytes{0, 0, 1, 0x20}), TBytes(abyOurs.begin(), abyOurs.begin() + 4));
    auto it = std::search(abyRef.begin(), abyRef.end(), abyOurs.begin(), abyOurs.end());
    ASSERT_NE(abyRef.end(), it);
    // The search would also find a header cut short. The byte behind the match guards against
    // that: it must be absent or the first 0 of the next start code.
    EXPECT_TRUE(it + (long)abyOurs.size() == abyRef.end() || *(it + (long)abyOurs.size()) == 0);
}

} // namespace

// The header objects of an ASF file that ffmpeg made parse to what ffprobe
// reports of its streams.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "asf/asfbytes.h"
#include "asf/asfpropobjects.h"
#include "asf_fixture.h"
#include "disc_fixture.h"

namespace {

// Has ffmpeg make an ASF file, walks its header children and compares what the property objects
// parse with what ffprobe reports for the same file. Stream objects are matched with ffprobe's
// streams by their order in the header. The file properties object is kept past the walk, because
// its packet count and packet size are then checked against the head of the Data Object.
TEST(AsfFfmpegHeaderTest, StreamsMatchFfprobe)
{
    AsfTestPlatform();
    if (!HaveTool("ffmpeg") || !HaveTool("ffprobe")) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    CTempDir tDir;
    std::string strPath = tDir / "ff.asf";
    ASSERT_TRUE(MakeAsfWithFfmpeg(strPath, FfmpegH264AacArgs(2.0)));
    nlohmann::json j = nlohmann::json::parse(
        RunCapture("ffprobe -v error -show_streams -show_format -of json '" + strPath + "'"));
    ASSERT_EQ(2u, j["streams"].size());

    TBytes aby = ReadFileBytes(strPath);
    std::vector<TAsfChild> atChildren = HeaderChildren(aby);
    CVxvASFFilePropertiesObject tFile;
    std::vector<u8> abyNumbers;
    size_t dwStream = 0;
    for (const TAsfChild &c : atChildren) {
        if (c.nIndex == ASF_GUID_FILE_PROPERTIES) {
            ASSERT_EQ(1, tFile.SetObjectBuffer(aby.data(), c.qwOffset, c.qwOffset + c.qwSize));
            ASSERT_EQ(1, tFile.ReadObject());
        }
        if (c.nIndex != ASF_GUID_STREAM_PROPERTIES) {
            continue;
        }
        ASSERT_LT(dwStream, j["streams"].size());
        const nlohmann::json &s = j["streams"][dwStream++];
        CVxvASFStreamPropertiesObject t;
        ASSERT_EQ(1, t.SetObjectBuffer(aby.data(), c.qwOffset, c.qwOffset + c.qwSize));
        ASSERT_EQ(1, t.ReadObject());
        abyNumbers.push_back(t.GetStreamNumber());
        // ffprobe gives the tag as a hexadecimal string with a 0x prefix, which base 16 accepts.
        u32 dwTag = std::stoul(s["codec_tag"].get<std::string>(), nullptr, 16);
        if (s["codec_type"] == "video") {
            EXPECT_EQ(ASF_GUID_VIDEO_MEDIA, LookupGUID(&t.StreamType));
            EXPECT_EQ(dwTag, t.m_VideoMediaType.FormatData.CompressionID);
            EXPECT_EQ(s["width"].get<u32>(), t.m_VideoMediaType.EncodedImageWidth);
            EXPECT_EQ(s["height"].get<u32>(), t.m_VideoMediaType.FormatData.ImageHeight);
            // The format data is a 40-byte bitmap header followed by the codec's extra data.
            EXPECT_EQ(s["extradata_size"].get<u32>() + 40, t.m_VideoMediaType.FormatData.FormatDataSize);
        } else {
            EXPECT_EQ(ASF_GUID_AUDIO_MEDIA, LookupGUID(&t.StreamType));
            EXPECT_EQ(dwTag, t.m_AudioMediaType.CodecID_FormatTag);
            EXPECT_EQ(std::stoul(s["sample_rate"].get<std::string>()), t.m_AudioMediaType.SamplesPerSecond);
            EXPECT_EQ(s["channels"].get<u32>(), t.m_AudioMediaType.NumberOfChannels);
            // ffprobe counts bits per second, the object bytes.
            EXPECT_EQ(std::stoul(s["bit_rate"].get<std::string>()), 8 * t.m_AudioMediaType.AverageNumberOfBytesPerSecond);
            EXPECT_EQ(s["extradata_size"].get<u32>(), t.m_AudioMediaType.CodecSpecificDataSize);
        }
    }
    EXPECT_EQ(2u, dwStream);
    // ffmpeg numbers its streams from 1 in order.
    EXPECT_EQ(std::vector<u8>({1, 2}), abyNumbers);
    // The data packets the file properties announce fill the Data Object.
    u64 qwHeader = AsfGetU64(&aby[16]);
    // The Data Object starts right after the header: its size stands at offset 16 and its packet
    // count at 40, behind the 24-byte head and a 16-byte file id.
    u64 qwPackets = AsfGetU64(&aby[qwHeader + 40]);
    EXPECT_EQ(qwPackets, tFile.DataPacketsCount);
    // 24 + 16 + 8 + 2 = 50 bytes come before the first packet, and packets have one fixed size.
    EXPECT_EQ(AsfGetU64(&aby[qwHeader + 16]), 50 + qwPackets * tFile.MaximumDataPacketSize);
    EXPECT_EQ(std::stoull(j["format"]["size"].get<std::string>()), tFile.FileSize);
}

}  // namespace

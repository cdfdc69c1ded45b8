// The ASF writer end to end: recordings written through the writer class from
// frames that our reader took out of an ffmpeg file, checked by ffprobe,
// ffmpeg and mediainfo and read back by our reader; the header's layout and
// fixed size; the class checks, texts and codec map; the open-file table.
#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "asf/asfbytes.h"
#include "asf/asfcodecname.h"
#include "asf/asffile.h"
#include "asf/asffilereader.h"
#include "asf/asffiletable.h"
#include "asf/asffilewriter.h"
#include "asf/asflib.h"
#include "asf/asfpools.h"
#include "asf_fixture.h"
#include "disc_fixture.h"
#include "ulx/ulxlogtap.h"

namespace {

// Records ASF files through the writer class and checks them with outside tools, with the
// project's own reader and byte by byte. The suite builds one ffmpeg sample, reads its streams and
// frames into memory once and shares them between tests; those that need the sample are skipped if
// it could not be made. Writing follows a set order: open, describe the content, add streams,
// begin, write samples, end, close. Later tests cover error codes, the table of open files and the
// library's start count, which has to return to zero between suites.
struct TWFrame {
    u8 byStream;
    u32 dwTime;
    u32 bKey;
    TBytes aby;
};

// A stream as the reader hands it out, with its codec data kept alive.
struct TWStream {
    TStreamProperty tProp;
    // The codec pointer in the properties refers to this vector's storage, so the vector must not
    // be resized after the pointer is set. A copy of the struct would still point into the
    // original.
    TBytes abyCodec;
};

struct TWSource {
    // The position in this vector is the index by which the reader names the stream; frames carry
    // the stream number instead.
    std::vector<TWStream> atStreams;
    std::vector<TWFrame> atFrames;
};

// The array reference accepts only literals of exactly four characters plus the terminator, so a
// code of the wrong length does not compile. The format size of 40 means a bitmap header without
// codec data.
TStreamProperty VideoStream(u8 byNumber, const char (&szFourCC)[5], u32 dwWidth = 320)
{
    TStreamProperty t = {};
    t.wStreamType = VXM_STREAM_VIDEO;
    t.byStreamNumber = byNumber;
    t.dwFrameRate = 25;
    TVxmVideoMediaInfo &v = t.tVideoMediaInfo;
    v.dwEncodedImageWidth = v.dwImageWidth = dwWidth;
    v.dwEncodedImageHeight = v.dwImageHeight = 240;
    v.wFormatDataSize = v.dwFormatDataSize = 40;
    v.wBitsPerPixelCount = 24;
    v.dwCompressionID = AsfFourCC(szFourCC);
    return t;
}

TStreamProperty AudioStream(u8 byNumber, u16 wTag)
{
    TStreamProperty t = {};
    t.wStreamType = VXM_STREAM_AUDIO;
    t.byStreamNumber = byNumber;
    TVxmAudioMediaInfo &a = t.tAudioMediaInfo;
    a.wCodecID_FormatTag = wTag;
    a.wNumberOfChannels = 1;
    a.dwSamplesPerSecond = 8000;
    a.dwAverageNumberOfBytesPerSecond = 8000;
    a.wBlockAlignment = 1;
    a.wBitsPerSample = 8;
    return t;
}

// Each byte is widened to one unit, which is right for ASCII text only. The terminator is part of
// the result, so lengths derived from it include it: "titl" gives 5 units, or 10 bytes.
std::vector<u16> Utf16(const char *sz)
{
    std::vector<u16> aw;
    for (; *sz; sz++) {
        aw.push_back((u8)*sz);
    }
    aw.push_back(0);
    return aw;
}

// Children of the Header Object by GUID table index.
std::vector<s32> ChildKinds(const TBytes &aby, u64 qwStart = 0)
{
    std::vector<s32> an;
    for (const TAsfChild &c : HeaderChildren(aby, qwStart)) {
        an.push_back(c.nIndex);
    }
    return an;
}

// Gives the size of the first child of that kind, or 0 if the header has none.
u64 ChildSize(const TBytes &aby, s32 nKind, u64 qwStart = 0)
{
    for (const TAsfChild &c : HeaderChildren(aby, qwStart)) {
        if (c.nIndex == nKind) {
            return c.qwSize;
        }
    }
    return 0;
}

// What follows the Data Object: the GUID table indexes of the objects there.
std::vector<s32> ObjectsAfterData(const TBytes &aby, u64 qwStart = 0)
{
    std::vector<s32> an;
    // The size field at offset 16 of the Header Object leads to the Data Object, whose own size
    // field then leads to whatever follows it.
    u64 q = qwStart + AsfGetU64(&aby[qwStart + 16]);
    q += AsfGetU64(&aby[q + 16]);
    // An object head of 24 bytes must still fit before its GUID and size are read.
    while (q + 24 <= aby.size()) {
        TAsfGuid t = AsfGuidFromBytes(&aby[q]);
        an.push_back(LookupGUID(&t, nullptr));
        u64 qwSize = AsfGetU64(&aby[q + 16]);
        // A size below the head's own length would stall or misplace the walk, so it ends here.
        if (qwSize < 24) {
            break;
        }
        q += qwSize;
    }
    return an;
}

class AsfWriterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        AsfTestPlatform();
        AsfStartUp();
        s_pDir = new CTempDir();
        s_pSource = new TWSource();
        // Without the tools, or if the sample cannot be made, the source stays empty and
        // HaveSource answers false.
        if (HaveTool("ffmpeg") && HaveTool("ffprobe")) {
            std::string strSrc = *s_pDir / "src.asf";
            if (MakeAsfWithFfmpeg(strSrc, FfmpegH264AacArgs(2.0))) {
                ReadSource(strSrc, s_pSource);
            }
        }
    }
    static void TearDownTestSuite()
    {
        delete s_pSource;
        delete s_pDir;
        // Balances the start-up above. The not-started tests further down demand a start count of
        // zero.
        AsfCleanUp();
    }

    // Each stream is fetched in two steps: the lengths first, then the properties into buffers
    // that were sized from them. An ASSERT that fails in here ends only this helper, and the
    // caller goes on with what was gathered so far.
    static void ReadSource(const std::string &strPath, TWSource *pt)
    {
        CVxvASFFileReader r;
        ASSERT_EQ(0, r.Open(strPath.c_str(), nullptr, nullptr, nullptr));
        u16 wCount = 0;
        ASSERT_EQ(0, r.GetStreamTotal(&wCount));
        pt->atStreams.resize(wCount);
        for (u8 i = 0; i < wCount; i++) {
            u16 wType = 0, wCodec = 0;
            u32 dwEc = 0;
            ASSERT_EQ(0, r.GetStreamPropertyRelativeFieldLenth(i, &wType, &dwEc, &wCodec));
            TWStream &s = pt->atStreams[i];
            s.abyCodec.resize(wCodec);
            s.tProp = {};
            if (wType == VXM_STREAM_AUDIO) {
                s.tProp.tAudioMediaInfo.wCodecSpecificDataSize = wCodec;
                s.tProp.tAudioMediaInfo.pbyCodecSpecificData = wCodec ? s.abyCodec.data() : nullptr;
            } else {
                // The format size includes the 40-byte bitmap header, so the space offered for
                // codec data is what lies beyond 40.
                s.tProp.tVideoMediaInfo.dwFormatDataSize = 40 + wCodec;
                s.tProp.tVideoMediaInfo.pbyCodecSpecificData = wCodec ? s.abyCodec.data() : nullptr;
            }
            ASSERT_EQ(0, r.GetStreamPropertyByIndex(i, &s.tProp));
        }
        ASSERT_EQ(0, r.Start(0, FALSE, FALSE));
        for (;;) {
            u16 wState = 0;
            TFrameData *pf = nullptr;
            if (r.GetNextFrame(&wState, &pf) != 0 || !pf) {
                break;
            }
            // The bytes are copied because the frames have to outlive the reader, which is local
            // to this function.
            pt->atFrames.push_back({pf->byStreamNumber, pf->dwTimeStamp, pf->bKeyFrame,
                                    TBytes(pf->pbyFrameData, pf->pbyFrameData + pf->dwFrameSize)});
            // State 2 ends the loop, but the frame that came with it has already been stored.
            if (wState == 2) {
                break;
            }
        }
    }

    // Writes the source's streams and frames through the writer class.
    u16 WriteSource(const std::string &strPath, TQmzFileHeader *ptQmz = nullptr)
    {
        CVxvASFFileWriter w;
        u16 wRet = w.Open(strPath.c_str(), ptQmz, 1700000000);
        if (wRet != 0) {
            return wRet;
        }
        std::vector<u16> awTitle = Utf16("Entrance"), awAuthor = Utf16("recorder");
        TContentDescription tc = {};
        // Text lengths are in bytes, two for each unit, and include the terminator.
        tc.wTitleLength = (u16)(awTitle.size() * 2);
        tc.pwTitle = awTitle.data();
        tc.wAuthorLength = (u16)(awAuthor.size() * 2);
        tc.pwAuthor = awAuthor.data();
        EXPECT_EQ(0, w.SetContentProperty(&tc));
        for (TWStream &s : s_pSource->atStreams) {
            // A copy is passed because AddStream rewrites the codec name in the record it is
            // given; the shared source must stay as the reader delivered it.
            TStreamProperty t = s.tProp;
            t.dwFrameRate = t.wStreamType == VXM_STREAM_VIDEO ? 25 : 0;
            EXPECT_EQ(0, w.AddStream(&t));
        }
        EXPECT_EQ(0, w.BeginWriting());
        for (const TWFrame &f : s_pSource->atFrames) {
            wRet = w.WriteSample(f.byStream, f.aby.data(), (u32)f.aby.size(), f.bKey, f.dwTime, 40, nullptr);
            if (wRet != 0) {
                return wRet;
            }
        }
        wRet = w.EndWriting();
        // The file is closed even if finishing failed, and the earlier error is the one reported.
        u16 wClose = w.Close();
        return wRet ? wRet : wClose;
    }

    // Guards against a sample that was only partly read as well as one that was never made. The
    // tests assume two streams, video as number 1 and audio as number 2.
    bool HaveSource() const { return s_pSource->atFrames.size() > 50 && s_pSource->atStreams.size() == 2; }

    static CTempDir *s_pDir;
    static TWSource *s_pSource;
};

CTempDir *AsfWriterTest::s_pDir = nullptr;
TWSource *AsfWriterTest::s_pSource = nullptr;

TEST_F(AsfWriterTest, OutsideToolsReadWhatWeWrote)
{
    if (!HaveSource()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    std::string strOut = *s_pDir / "out.asf";
    ASSERT_EQ(0, WriteSource(strOut));

    nlohmann::json j = nlohmann::json::parse(
        RunCapture("ffprobe -v error -show_streams -show_format -of json '" + strOut + "'"));
    ASSERT_EQ(2u, j["streams"].size()) << j.dump();
    EXPECT_EQ("asf", j["format"]["format_name"]);
    std::map<std::string, nlohmann::json> mapByType;
    for (const auto &s : j["streams"]) {
        mapByType[s["codec_type"].get<std::string>()] = s;
    }
    EXPECT_EQ("h264", mapByType["video"]["codec_name"]);
    EXPECT_EQ("H264", mapByType["video"]["codec_tag_string"]);
    EXPECT_EQ(320, mapByType["video"]["width"]);
    EXPECT_EQ("aac", mapByType["audio"]["codec_name"]);
    // The file holds the common tag, not the reader's own value: the writer translates on the way
    // in, and the reader answers 0xA106 for the same stream further down.
    EXPECT_EQ("0x00ff", mapByType["audio"]["codec_tag"]);
    EXPECT_EQ("Entrance", j["format"]["tags"]["title"]);
    EXPECT_EQ("recorder", j["format"]["tags"]["artist"]);
    u32 dwFirst = s_pSource->atFrames.front().dwTime, dwLast = 0;
    for (const TWFrame &f : s_pSource->atFrames) {
        // The streams are interleaved, so the last frame in the list need not have the latest
        // time.
        dwLast = std::max(dwLast, f.dwTime);
    }
    double dDuration = std::stod(j["format"]["duration"].get<std::string>());
    // The expected length runs from the first frame to the end of the last, with 40 ms being the
    // duration that WriteSource gives each sample.
    EXPECT_NEAR((dwLast + 40 - dwFirst) / 1000.0, dDuration, 0.1);

    int nStatus = -1;
    // Decoding to the null output makes ffmpeg go through the whole file, and at this log level
    // anything it prints is an error.
    std::string strErr = RunCapture("ffmpeg -nostdin -v error -i '" + strOut + "' -f null - 2>&1", &nStatus);
    EXPECT_EQ(0, nStatus);
    EXPECT_EQ("", strErr);

    // Each stream's frames, in order, are the bytes we wrote.
    std::vector<std::vector<std::pair<u32, std::string>>> aMd5 = FfmpegFrameMd5(strOut);
    ASSERT_EQ(2u, aMd5.size());
    for (size_t nIndex = 0; nIndex < 2; nIndex++) {
        // ffmpeg counts streams from 0, the file numbers them from 1.
        u8 byStream = (u8)(nIndex + 1);
        std::vector<std::pair<u32, std::string>> aWant;
        for (const TWFrame &f : s_pSource->atFrames) {
            if (f.byStream == byStream) {
                aWant.push_back({(u32)f.aby.size(), Md5Hex(f.aby.data(), f.aby.size())});
            }
        }
        EXPECT_EQ(aWant, aMd5[nIndex]) << "stream " << nIndex;
    }

    if (HaveTool("mediainfo")) {
        std::string strInfo = RunCapture("mediainfo --Output=JSON '" + strOut + "'");
        nlohmann::json m = nlohmann::json::parse(strInfo);
        std::set<std::string> setKinds;
        for (const auto &t : m["media"]["track"]) {
            setKinds.insert(t["@type"].get<std::string>() + ":" + t.value("Format", std::string()));
        }
        EXPECT_EQ(1u, setKinds.count("General:Windows Media")) << strInfo;
        EXPECT_EQ(1u, setKinds.count("Video:AVC")) << strInfo;
        EXPECT_EQ(1u, setKinds.count("Audio:AAC")) << strInfo;
    }

    // Our reader hands out the same frames, with the system's codec names.
    TWSource tBack;
    ReadSource(strOut, &tBack);
    // This size check must come first, since the loop indexes both lists by the same number.
    ASSERT_EQ(s_pSource->atFrames.size(), tBack.atFrames.size());
    for (size_t i = 0; i < tBack.atFrames.size(); i++) {
        const TWFrame &a = s_pSource->atFrames[i], &b = tBack.atFrames[i];
        ASSERT_EQ(a.byStream, b.byStream) << i;
        ASSERT_EQ(a.dwTime, b.dwTime) << i;
        ASSERT_EQ(a.aby, b.aby) << i;
    }
    ASSERT_EQ(2u, tBack.atStreams.size());
    for (size_t i = 0; i < 2; i++) {
        EXPECT_EQ(s_pSource->atStreams[i].abyCodec, tBack.atStreams[i].abyCodec);
    }
    // The writer stores the standard name H264, and the reader turns it back into the system's
    // VXH4.
    EXPECT_EQ(AsfFourCC("VXH4"), tBack.atStreams[0].tProp.tVideoMediaInfo.dwCompressionID);
    EXPECT_EQ(0xA106, tBack.atStreams[1].tProp.tAudioMediaInfo.wCodecID_FormatTag);
    EXPECT_EQ(25u, tBack.atStreams[0].tProp.dwFrameRate);
    u32 dwVideoFrames = 0;
    for (const TWFrame &f : s_pSource->atFrames) {
        // The comparison adds 1 for a video frame and 0 for the others.
        dwVideoFrames += f.byStream == 1;
    }
    EXPECT_EQ(dwVideoFrames, tBack.atStreams[0].tProp.dwFrameCount) << "the user-info object counts the frames";
}

TEST_F(AsfWriterTest, QmzBlockStandsBeforeTheHeader)
{
    if (!HaveSource()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    TQmzFileHeader tQmz = {};
    tQmz.dwMagic = QMZ_MAGIC;
    tQmz.wVersion = QMZ_VERSION;
    tQmz.wHeaderLength = 12;
    tQmz.wDecoderId = QMZ_DECODER_ID;
    std::string strOut = *s_pDir / "qmz.asf";
    ASSERT_EQ(0, WriteSource(strOut, &tQmz));
    TBytes aby = ReadFileBytes(strOut);
    ASSERT_GT(aby.size(), 100u);
    EXPECT_EQ("QMZF", std::string(aby.begin(), aby.begin() + 4));
    // The ASF header starts right behind the 12-byte block, so offsets taken from the header need
    // 12 added.
    TAsfGuid tGuid = AsfGuidFromBytes(&aby[12]);
    EXPECT_EQ(ASF_GUID_HEADER, LookupGUID(&tGuid, nullptr));
    // The file sizes stated leave the qmz block out.
    u64 qwFileSize = 0;
    for (const TAsfChild &c : HeaderChildren(aby, 12)) {
        if (c.nIndex == ASF_GUID_FILE_PROPERTIES) {
            // The file size field sits 40 bytes into the File Properties Object: 24 of head and 16
            // of File ID.
            qwFileSize = AsfGetU64(&aby[12 + c.qwOffset + 40]);
        }
    }
    EXPECT_EQ(aby.size() - 12, qwFileSize);

    TQmzFileHeader tRead = {};
    CVxvASFFileReader r;
    // Passing a record for the block is what lets the reader accept such a file; it also fills the
    // record in.
    ASSERT_EQ(0, r.Open(strOut.c_str(), nullptr, nullptr, &tRead));
    EXPECT_EQ(12, tRead.wHeaderLength);
    u16 wCount = 0;
    EXPECT_EQ(0, r.GetStreamTotal(&wCount));
    EXPECT_EQ(2, wCount);
    EXPECT_EQ(0, r.SetPlayRate(5, 1)) << "an unknown mode plays at the normal rate";
    // Without the block the reader refuses the file.
    CVxvASFFileReader r2;
    EXPECT_EQ(2, r2.Open(strOut.c_str(), nullptr, nullptr, nullptr));
}

// The children of the finished header, and the simple index behind the data.
TEST_F(AsfWriterTest, HeaderLayoutForAudioVideoAndAudioOnly)
{
    const struct {
        const char *szName;
        bool bVideo;
        // The audio-only file differs in three places: one stream object fewer, no index
        // parameters, and no simple index behind the data.
        std::vector<s32> anChildren;
        std::vector<s32> anAfterData;
    } at[] = {
        {"av", true,
         {ASF_GUID_FILE_PROPERTIES, ASF_GUID_STREAM_PROPERTIES, ASF_GUID_STREAM_PROPERTIES, ASF_GUID_INDEX_PARAMETERS,
          ASF_GUID_STREAM_BITRATE, ASF_GUID_USER_INFO, ASF_GUID_HEADER_EXTENSION, ASF_GUID_CONTENT_DESCRIPTION,
          ASF_GUID_PADDING},
         {ASF_GUID_SIMPLE_INDEX}},
        {"audio", false,
         {ASF_GUID_FILE_PROPERTIES, ASF_GUID_STREAM_PROPERTIES, ASF_GUID_STREAM_BITRATE, ASF_GUID_USER_INFO,
          ASF_GUID_HEADER_EXTENSION, ASF_GUID_CONTENT_DESCRIPTION, ASF_GUID_PADDING},
         {}},
    };
    for (const auto &c : at) {
        SCOPED_TRACE(c.szName);
        std::string strOut = *s_pDir / (std::string(c.szName) + ".asf");
        CVxvASFFileWriter w;
        ASSERT_EQ(0, w.Open(strOut.c_str(), nullptr, 0));
        // Audio is added first although its number is the higher one, so the tests do not depend
        // on streams arriving in number order.
        TStreamProperty ta = AudioStream(2, 7);
        ASSERT_EQ(0, w.AddStream(&ta));
        if (c.bVideo) {
            TStreamProperty tv = VideoStream(1, "VXH4");
            ASSERT_EQ(0, w.AddStream(&tv));
        }
        ASSERT_EQ(0, w.BeginWriting());
        TBytes abyFrame(3000, 0x5A);
        // 75 frames of 40 ms make three seconds. With a key frame at each 25th frame, the key
        // frames fall on 0, 1000 and 2000 ms.
        for (u32 i = 0; i < 75; i++) {
            ASSERT_EQ(0, w.WriteSample(2, abyFrame.data(), 160, 1, i * 40, 40, nullptr));
            if (c.bVideo) {
                ASSERT_EQ(0, w.WriteSample(1, abyFrame.data(), (u32)abyFrame.size(), i % 25 == 0, i * 40, 40, nullptr));
            }
        }
        ASSERT_EQ(0, w.EndWriting());
        ASSERT_EQ(0, w.Close());
        TBytes aby = ReadFileBytes(strOut);
        EXPECT_EQ(c.anChildren, ChildKinds(aby));
        // The number of children is stated at offset 24 of the Header Object and has to agree with
        // the children actually found.
        EXPECT_EQ(c.anChildren.size(), AsfGetU32(&aby[24]));
        EXPECT_EQ(c.anAfterData, ObjectsAfterData(aby));
        TAsfLayout tLayout;
        ASSERT_TRUE(ReadAsfLayout(aby, &tLayout));
        EXPECT_EQ(8000u, tLayout.dwPacketSize);
        EXPECT_EQ(0u, tLayout.dwFlags & 1) << "a finished file is not a broadcast";
        // The parts must add up to the file exactly: 50 bytes of Data Object head, packets of 8000
        // bytes, and for video an index of 56 bytes plus 6 for each entry, 56 + 18 = 74.
        EXPECT_EQ(aby.size(), tLayout.qwDataPosition + 50 + tLayout.qwPackets * 8000 +
                                  (c.bVideo ? 56 + 6 * 3 : 0))
            << "three seconds, one index entry each";
        u64 qwFileSize = 0;
        for (const TAsfChild &ch : HeaderChildren(aby)) {
            if (ch.nIndex == ASF_GUID_FILE_PROPERTIES) {
                qwFileSize = AsfGetU64(&aby[ch.qwOffset + 40]);
            }
        }
        EXPECT_EQ(aby.size(), qwFileSize);
    }
}

// The first AddStream fixes the header's size; later growth comes out of the padding.
TEST_F(AsfWriterTest, HeaderSizeStaysAndPaddingShrinksByTheGrowth)
{
    std::string strOut = *s_pDir / "grow.asf";
    CVxvASFFileWriter w;
    ASSERT_EQ(0, w.Open(strOut.c_str(), nullptr, 0));
    TStreamProperty tv = VideoStream(1, "VXH4");
    ASSERT_EQ(0, w.AddStream(&tv));
    TBytes abyFirst = ReadFileBytes(strOut);
    u64 qwHeader = AsfGetU64(&abyFirst[16]);
    // The first AddStream already puts the complete header on disk, and nothing else is in the
    // file yet.
    ASSERT_EQ(abyFirst.size(), qwHeader);
    u64 qwPadding = ChildSize(abyFirst, ASF_GUID_PADDING);
    EXPECT_EQ(1024u, qwPadding);

    // A second stream (78 + 18 bytes, a bitrate record and a user-info entry)
    // and a content description of 10 bytes of text.
    TStreamProperty ta = AudioStream(2, 7);
    ASSERT_EQ(0, w.AddStream(&ta));
    std::vector<u16> aw = Utf16("titl");
    TContentDescription tc = {};
    tc.wTitleLength = 10;
    tc.pwTitle = aw.data();
    ASSERT_EQ(0, w.SetContentProperty(&tc));
    ASSERT_EQ(0, w.BeginWriting());
    TBytes aby(100, 1);
    ASSERT_EQ(0, w.WriteSample(1, aby.data(), 100, 1, 0, 40, nullptr));
    ASSERT_EQ(0, w.EndWriting());
    ASSERT_EQ(0, w.Close());
    TBytes abyEnd = ReadFileBytes(strOut);
    EXPECT_EQ(qwHeader, AsfGetU64(&abyEnd[16]));
    // The growth is 96 for the stream object, 6 for the bitrate record, 12 for the user-info entry
    // and 10 for the text, 124 in all. The padding therefore goes from 1024 to 900.
    u64 qwGrowth = (78 + 18) + 6 + 12 + 10;
    EXPECT_EQ(qwPadding - qwGrowth, ChildSize(abyEnd, ASF_GUID_PADDING));
    // The data begins where the header's fixed size ends. This is why the size must not change:
    // the header can be rewritten in place without moving any packets.
    TAsfGuid tGuid = AsfGuidFromBytes(&abyEnd[qwHeader]);
    EXPECT_EQ(ASF_GUID_DATA, LookupGUID(&tGuid, nullptr));
}

// The file properties of a finished file, read back; a recording shorter than
// the 40 ms by which the send duration leads has a send duration of 0.
TEST_F(AsfWriterTest, FinishedFileProperties)
{
    const struct {
        u32 dwLastTime;
        u32 dwDuration;
        u64 qwPlay;
        // Durations are in units of 100 nanoseconds. In the first case 1000 + 40 ms give
        // 10,400,000, and the send duration is 40 ms less. A single sample at time 0 gives a play
        // duration of 0, not its own 10 ms. In the last case 20 + 20 ms minus the 40 ms lead
        // leaves nothing to send.
        u64 qwSend;
    } at[] = {{1000, 40, 10400000, 10000000}, {0, 10, 0, 0}, {20, 20, 400000, 0}};
    for (const auto &c : at) {
        std::string strOut = *s_pDir / "props.asf";
        CVxvASFFileWriter w;
        ASSERT_EQ(0, w.Open(strOut.c_str(), nullptr, 0));
        TStreamProperty ta = AudioStream(1, 7);
        ta.dwBitrate = 1000;
        ASSERT_EQ(0, w.AddStream(&ta));
        ASSERT_EQ(0, w.BeginWriting());
        TBytes aby(100, 3);
        ASSERT_EQ(0, w.WriteSample(1, aby.data(), 100, 1, 0, c.dwDuration, nullptr));
        // A last time of 0 stands for a recording with only one sample.
        if (c.dwLastTime) {
            ASSERT_EQ(0, w.WriteSample(1, aby.data(), 100, 1, c.dwLastTime, c.dwDuration, nullptr));
        }
        ASSERT_EQ(0, w.EndWriting());
        ASSERT_EQ(0, w.Close());
        CVxvASFFileReader r;
        ASSERT_EQ(0, r.Open(strOut.c_str(), nullptr, nullptr, nullptr));
        TASFFileProperty p = {};
        ASSERT_EQ(0, r.GetASFFileProPerty(&p));
        EXPECT_EQ(c.qwPlay, p.qwPlayDuration) << c.dwLastTime;
        EXPECT_EQ(c.qwSend, p.qwSendDuration) << c.dwLastTime;
        EXPECT_EQ(8000u, p.dwMaximumBitrate) << "bytes per second in, bits per second out";
        EXPECT_EQ(0u, p.dwBroadcastFlag);
        EXPECT_EQ(ReadFileBytes(strOut).size(), p.qwFileSize);
    }
}

TEST_F(AsfWriterTest, GrowthBeyondThePaddingFailsTheHeaderWrite)
{
    std::string strOut = *s_pDir / "overgrow.asf";
    CVxvASFFileWriter w;
    ASSERT_EQ(0, w.Open(strOut.c_str(), nullptr, 0));
    TStreamProperty tv = VideoStream(1, "VXH4");
    ASSERT_EQ(0, w.AddStream(&tv));
    std::vector<u16> aw(600, 'x');
    TContentDescription tc = {};
    tc.wDescriptionLength = 1200;
    tc.pwDescription = aw.data();
    ASSERT_EQ(0, w.SetContentProperty(&tc));
    // The 1200 bytes of description exceed the 1024 bytes of padding. Setting the text succeeds,
    // and the failure appears only when the header is written, so the result of BeginWriting has
    // to be checked.
    EXPECT_EQ(11, w.BeginWriting());
}

TEST_F(AsfWriterTest, StreamNumbersAndReplacement)
{
    std::string strOut = *s_pDir / "streams.asf";
    CVxvASFFileWriter w;
    ASSERT_EQ(0, w.Open(strOut.c_str(), nullptr, 0));
    // An ASF stream number has seven bits and starts at 1, so the accepted range ends at 127.
    // These values lie just outside it or at the top of the byte.
    for (u8 by : {0, 128, 255}) {
        TStreamProperty t = VideoStream(by, "VXH4");
        EXPECT_EQ(6, w.AddStream(&t)) << (int)by;
    }
    EXPECT_EQ(6, w.AddStream(nullptr));
    TStreamProperty t1 = VideoStream(1, "VXH4");
    ASSERT_EQ(0, w.AddStream(&t1));
    EXPECT_EQ(AsfFourCC("H264"), t1.tVideoMediaInfo.dwCompressionID) << "stored name, in the caller's record";
    TBytes abyBefore = ReadFileBytes(strOut);
    // The same number replaces the stream's properties, without a header write.
    TStreamProperty t2 = VideoStream(1, "VXH5", 640);
    ASSERT_EQ(0, w.AddStream(&t2));
    // The replacement is held in memory for now; the new width is found in the file after it has
    // been finished, as the read-back below shows.
    EXPECT_EQ(abyBefore, ReadFileBytes(strOut));
    // Three video streams at most are indexed.
    for (u8 by : {2, 3}) {
        TStreamProperty t = VideoStream(by, "VXH4");
        EXPECT_EQ(0, w.AddStream(&t));
    }
    TStreamProperty t4 = VideoStream(4, "VXH4");
    // The refusal leaves the writer usable, and the refused stream is not counted: three are read
    // back.
    EXPECT_EQ(16, w.AddStream(&t4));
    ASSERT_EQ(0, w.BeginWriting());
    // A recording may end without a single sample and still gives a file that the reader opens.
    ASSERT_EQ(0, w.EndWriting());
    ASSERT_EQ(0, w.Close());

    CVxvASFFileReader r;
    ASSERT_EQ(0, r.Open(strOut.c_str(), nullptr, nullptr, nullptr));
    u16 wCount = 0;
    ASSERT_EQ(0, r.GetStreamTotal(&wCount));
    EXPECT_EQ(3, wCount);
    TStreamProperty tBack = {};
    ASSERT_EQ(0, r.GetStreamPropertyByIndex(0, &tBack));
    EXPECT_EQ(640u, tBack.tVideoMediaInfo.dwEncodedImageWidth);
    EXPECT_EQ(AsfFourCC("VXH5"), tBack.tVideoMediaInfo.dwCompressionID);
    // The writer puts in 8000 when the record leaves the bitrate at 0.
    EXPECT_EQ(8000u, tBack.dwBitrate) << "no bitrate given";
}

TEST_F(AsfWriterTest, FailuresAreReportedNotSwallowed)
{
    // A failed Open leaves a writer whose slots answer 3.
    CVxvASFFileWriter w;
    EXPECT_EQ(13, w.Open((*s_pDir / "missing/dir/x.asf").c_str(), nullptr, 0));
    TStreamProperty t = VideoStream(1, "VXH4");
    // After a failed Open the answer is 3, whereas a writer that was never opened answers 15, as
    // the not-started test shows.
    EXPECT_EQ(3, w.AddStream(&t));
    EXPECT_EQ(3, w.BeginWriting());
    EXPECT_EQ(3, w.EndWriting());
    EXPECT_EQ(15, w.Open(nullptr, nullptr, 0));

    // A disk that takes nothing: some step says so, none claims success for all.
    if (access("/dev/full", W_OK) == 0) {
        CVxvASFFileWriter f;
        // Opening the device succeeds; the error can come only from writes.
        ASSERT_EQ(0, f.Open("/dev/full", nullptr, 0));
        std::vector<u16> awRet;
        awRet.push_back(f.AddStream(&t));
        awRet.push_back(f.BeginWriting());
        TBytes aby(20000, 7);
        // Ten samples of 20,000 bytes are 200,000 in all, enough to push data through stdio
        // buffering to the device. Which call first sees the error depends on that buffering, so
        // the check looks for code 11 among all the results.
        for (u32 i = 0; i < 10; i++) {
            awRet.push_back(f.WriteSample(1, aby.data(), (u32)aby.size(), 1, i * 40, 40, nullptr));
        }
        awRet.push_back(f.EndWriting());
        awRet.push_back(f.Close());
        EXPECT_NE(awRet.end(), std::find(awRet.begin(), awRet.end(), 11)) << ::testing::PrintToString(awRet);
    }
}

TEST_F(AsfWriterTest, CloudPathsAreRefused)
{
    CVxvASFFileReader r;
    // The cloud marker is recognised inside the path, not only at its start, and gives a different
    // code from a missing path.
    EXPECT_EQ(2, r.CloudOpen(nullptr, "x/cloud://a.asf", nullptr, nullptr, nullptr));
    EXPECT_EQ(15, r.CloudOpen(nullptr, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(AsfWriterTest, OpenFileTable)
{
    std::vector<std::unique_ptr<CVxvASFFileWriter>> ap;
    // Counts are compared with this starting value, so entries that exist already do not disturb
    // the test.
    u32 dwBefore = AsfFileTableCount();
    for (int i = 0; i < 3; i++) {
        ap.emplace_back(new CVxvASFFileWriter());
        ASSERT_EQ(0, ap.back()->Open((*s_pDir / ("t" + std::to_string(i) + ".asf")).c_str(), nullptr, 0));
    }
    ASSERT_EQ(dwBefore + 3, AsfFileTableCount());
    EXPECT_EQ(0, ap[0]->Close());
    EXPECT_EQ(0, ap[0]->Close()) << "twice is harmless";
    ASSERT_EQ(dwBefore + 2, AsfFileTableCount());
    // Removing the first of the three closes the gap: the later entries move down one place and
    // keep their order.
    EXPECT_EQ(*s_pDir / "t1.asf", AsfFileTableName(dwBefore));
    EXPECT_EQ(*s_pDir / "t2.asf", AsfFileTableName(dwBefore + 1));

    CUlxScreenTap tTap;
    EXPECT_EQ((int)dwBefore + 2, AsfPrintFileInfo());
    std::string strScreen = tTap.Text();
    EXPECT_NE(std::string::npos, strScreen.find("total file: [" + std::to_string(dwBefore + 2) + "]\n")) << strScreen;
    // The printed index counts from 1, so the entry at position dwBefore + 1 appears as dwBefore +
    // 2.
    EXPECT_NE(std::string::npos, strScreen.find("file index: [" + std::to_string(dwBefore + 2) + "], file name: [" +
                                                s_pDir->Path() + "/t2.asf]\n"))
        << strScreen;
    // Two of these writers were never closed. Destroying them must take their entries out of the
    // table too.
    ap.clear();
    EXPECT_EQ(dwBefore, AsfFileTableCount());

    // The 401st file opens, but is not listed.
    for (u32 i = dwBefore; i < 401; i++) {
        ap.emplace_back(new CVxvASFFileWriter());
        ASSERT_EQ(0, ap.back()->Open((*s_pDir / ("n" + std::to_string(i) + ".asf")).c_str(), nullptr, 0)) << i;
    }
    EXPECT_EQ(400u, AsfFileTableCount());
    // The last writer is the unlisted one. Its close must succeed and must not remove another
    // file's entry.
    EXPECT_EQ(0, ap.back()->Close());
    EXPECT_EQ(400u, AsfFileTableCount()) << "its close finds nothing to remove";
}

TEST(AsfClassTextTest, ErrorTextsAndCodecMap)
{
    CVxvASFFileWriter w;
    CVxvASFFileReader r;
    const struct {
        u16 wCode;
        const char *szText;
    } atText[] = {{0, "No Error, return OK!"}, {3, "Cannot find Object by the given index!"},
                  {20, "Invalid Qmz File"},    {24, "Asflib not start up"},
                  {25, "timer thread init failed"}, {26, nullptr}, {65535, nullptr}};
    for (const auto &t : atText) {
        // Both classes give the same texts, and they do so before the library is started below.
        // Codes from 26 upwards have no text and yield null, so a caller must not print the result
        // unchecked.
        for (const char *sz : {w.GetErrorText(t.wCode), r.GetErrorText(t.wCode)}) {
            if (t.szText) {
                EXPECT_STREQ(t.szText, sz) << t.wCode;
            } else {
                EXPECT_EQ(nullptr, sz) << t.wCode;
            }
        }
    }

    AsfTestPlatform();
    AsfStartUp();
    const struct {
        u8 byType;
        u32 dwId;
        u16 wRet;
        // Type 1 takes four-character codes and type 0 format tags. An audio tag counts by its low
        // 16 bits only, so 0x10055 maps like 0x55. An unknown code answers 17 with 255 in the
        // first byte, and an unknown type puts 255 in both.
        u8 by0, by1;
    } atMap[] = {
        {1, AsfFourCC("VXH4"), 0, 106, 0xEE}, {1, AsfFourCC("SVAC"), 0, 107, 0xEE},
        {1, AsfFourCC("XVID"), 17, 255, 0xEE}, {0, 0x55, 0, 99, 4},
        {0, 0xA110, 0, 5, 13},                {0, 0x1014, 0, 4, 7},
        {0, 0x10055, 0, 99, 4},               {0, 0x99, 17, 255, 4},
        {2, 0x55, 17, 255, 255},
    };
    for (const auto &t : atMap) {
        // The filler shows which bytes are written: for video the second byte keeps its 0xEE, so a
        // caller must not read it.
        u8 aby[2] = {0xEE, 0xEE};
        EXPECT_EQ(t.wRet, r.GetMediaTypeByCodecID(t.byType, t.dwId, aby)) << (int)t.byType << " " << t.dwId;
        EXPECT_EQ(t.by0, aby[0]) << t.dwId;
        EXPECT_EQ(t.by1, aby[1]) << t.dwId;
    }
    AsfCleanUp();
}

// Before the library starts, every slot but the error text and the hex print answers 24.
TEST(AsfClassNotStartedTest, EverySlotAnswers24)
{
    AsfTestPlatform();
    // The test is meaningless if an earlier one left the library running, so it stops here in that
    // case.
    ASSERT_FALSE(AsfLibStarted());
    CVxvASFFileWriter w;
    CVxvASFFileReader r;
    TStreamProperty t = {};
    TASFFileProperty p = {};
    TContentDescription c = {};
    u16 w16 = 0;
    u32 dw = 0;
    u8 aby[2];
    TFrameData *pf = nullptr;
    // One row for each call, with the name serving as the failure message. A method added to
    // either class needs a row here to be covered.
    const std::vector<std::pair<const char *, std::function<u16()>>> at = {
        {"w.Open", [&] { return w.Open("/tmp/x.asf", nullptr, 0); }},
        {"w.AddStream", [&] { return w.AddStream(&t); }},
        {"w.BeginWriting", [&] { return w.BeginWriting(); }},
        {"w.WriteSample", [&] { return w.WriteSample(1, aby, 2, 1, 0, 40, nullptr); }},
        {"w.EndWriting", [&] { return w.EndWriting(); }},
        {"w.Close", [&] { return w.Close(); }},
        {"w.SetASFFileProperty", [&] { return w.SetASFFileProperty(&p); }},
        {"w.SetContentProperty", [&] { return w.SetContentProperty(&c); }},
        {"w.SetGenerateSimpleIndex", [&] { return w.SetGenerateSimpleIndex(1); }},
        {"w.SetPrintLevel", [&] { return w.SetPrintLevel(100); }},
        {"w.DumpErrorCodes", [&] { return w.DumpErrorCodes(); }},
        {"r.Open", [&] { return r.Open("/tmp/x.asf", nullptr, nullptr, nullptr); }},
        {"r.CloudOpen", [&] { return r.CloudOpen(nullptr, "/tmp/x.asf", nullptr, nullptr, nullptr); }},
        {"r.SetFrameCallback", [&] { return r.SetFrameCallback(nullptr, nullptr); }},
        {"r.GetASFFileProPerty", [&] { return r.GetASFFileProPerty(&p); }},
        {"r.GetStreamTotal", [&] { return r.GetStreamTotal(&w16); }},
        {"r.GetStreamPropertyRelativeFieldLenth",
         [&] { return r.GetStreamPropertyRelativeFieldLenth(0, &w16, &dw, &w16); }},
        {"r.GetStreamPropertyByIndex", [&] { return r.GetStreamPropertyByIndex(0, &t); }},
        {"r.SetPlayRate", [&] { return r.SetPlayRate(0, 1); }},
        {"r.Start", [&] { return r.Start(0, FALSE, FALSE); }},
        {"r.GetNextFrame", [&] { return r.GetNextFrame(&w16, &pf); }},
        {"r.Pause", [&] { return r.Pause(); }},
        {"r.Resume", [&] { return r.Resume(); }},
        {"r.Stop", [&] { return r.Stop(); }},
        {"r.Close", [&] { return r.Close(); }},
        {"r.GetHeaderObjectCount", [&] { return r.GetHeaderObjectCount(&dw); }},
        {"r.WaitIdle", [&] { return r.WaitIdle(0, 0); }},
        {"r.GetErrorCorrectionType", [&] { return r.GetErrorCorrectionType(&w16); }},
        {"r.GetErrorCorrectionDataLength", [&] { return r.GetErrorCorrectionDataLength(&dw); }},
        {"r.GetErrorCorrectionData", [&] { return r.GetErrorCorrectionData(aby, 2); }},
        {"r.SetPrintLevel", [&] { return r.SetPrintLevel(100); }},
        {"r.DumpDataObjectTOC", [&] { return r.DumpDataObjectTOC(); }},
        {"r.GetMediaTypeByCodecID", [&] { return r.GetMediaTypeByCodecID(1, 0, aby); }},
        {"r.GetContentDescriptionLength", [&] { return r.GetContentDescriptionLength(&w16, &w16, &w16, &w16); }},
        {"r.GetContentDescription", [&] { return r.GetContentDescription(&c); }},
        {"r.GetLastVideoFrameTime", [&] { return r.GetLastVideoFrameTime(&dw); }},
    };
    for (const auto &e : at) {
        // The start check comes before the check for an engine: the same two objects, never
        // opened, answer 15 once the library runs.
        EXPECT_EQ(24, e.second()) << e.first;
    }
    EXPECT_STREQ("Asflib not start up", w.GetErrorText(24));
    // This call returns nothing to compare; it only has to run without the library.
    r.PrintHex(aby, 2);

    // Started, a class without an engine reports the missing engine.
    AsfStartUp();
    // Objects created before the start become usable afterwards without being built again.
    EXPECT_EQ(15, r.GetStreamTotal(&w16));
    EXPECT_EQ(15, w.AddStream(&t));
    AsfCleanUp();
    EXPECT_FALSE(AsfLibStarted());
}

// Reference-counted: the second clean-up stops the library.
TEST(AsfClassNotStartedTest, StartUpCounts)
{
    AsfTestPlatform();
    EXPECT_EQ(0u, AsfStartCount());
    // A clean-up without a start must leave the count at 0. If it wrapped below zero, the two
    // starts that follow would not bring it to 2.
    AsfCleanUp();
    EXPECT_EQ(0u, AsfStartCount()) << "never below zero";
    AsfStartUp();
    AsfStartUp();
    EXPECT_EQ(2u, AsfStartCount());
    AsfCleanUp();
    // One of the two users is still there, so the first clean-up only lowers the count.
    EXPECT_TRUE(AsfLibStarted());
    AsfCleanUp();
    EXPECT_FALSE(AsfLibStarted());
    // By the last clean-up the pool's blocks must have been given back as well.
    EXPECT_EQ(0u, AsfTocPoolBlocks());
}

}  // namespace

// The data object: packets as this library writes them, the index entries,
// and frames assembled again from packets (its own, hand-built ones and
// ffmpeg's).
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <random>

#include "asf/asfbytes.h"
#include "asf/asfdataobject.h"
#include "asf/asfpools.h"
#include "asf_fixture.h"
#include "disc_fixture.h"
#include "ulx/ulxlogtap.h"

namespace {

// One input sample for WriteFile; a nonzero bKey marks a key frame and dwTime is in milliseconds.
struct TSample {
    u8 byStream;
    u32 bKey;
    u32 dwTime;
    TBytes aby;
};

// One frame as ReadAllFrames got it back. dwId is the object number from the packets, which counts
// per stream and wraps after 255.
struct TReadFrame {
    u8 byStream;
    u32 dwId;
    u32 bKey;
    u32 dwTime;
    TBytes aby;
};

// The same seed gives the same bytes on each run, so a test can rebuild the expected data, and
// different seeds make swapped or mixed frames show up in a comparison.
TBytes Pattern(u32 dwSize, u32 dwSeed)
{
    TBytes aby(dwSize);
    std::mt19937 tRand(dwSeed);
    for (u8 &by : aby) {
        by = (u8)tRand();
    }
    return aby;
}

// Writes a file through CVxvASFDataObject, then keeps both the writer and the bytes of the file,
// so that a test can check the index in memory against the packets on disk.
class AsfDataTest : public ::testing::Test {
protected:
    void SetUp() override { AsfTestPlatform(); }

    // Writes the samples through a data object with the given streams (video
    // ones indexed); the data object stays available for inspection.
    u16 WriteFile(const std::vector<TSample> &atSamples, const std::vector<u8> &abyStreams,
                  const std::vector<u8> &abyVideo, std::vector<u16> *pawResults = nullptr)
    {
        m_strPath = m_tDir / "d.asf";
        FILE *pf = fopen(m_strPath.c_str(), "wb");
        if (!pf) {
            return 13;
        }
        m_pWriter.reset(new CVxvASFDataObject());
        // The position in abyStreams becomes the slot, which GetFrameCountAt takes later; the
        // value is the stream number carried in the packets.
        for (size_t i = 0; i < abyStreams.size(); i++) {
            EXPECT_EQ(0, m_pWriter->SetVideoStreamNumber((u32)i, abyStreams[i]));
        }
        for (u8 by : abyVideo) {
            EXPECT_EQ(0, m_pWriter->AddIndexStream(by));
        }
        EXPECT_EQ(1, m_pWriter->SetWriteFile(pf, 0));
        u16 wRet = m_pWriter->BeginWriting();
        for (const TSample &s : atSamples) {
            if (wRet != 0) {
                break;
            }
            u16 w = m_pWriter->WriteSample(s.byStream, s.aby.data(), (u32)s.aby.size(), s.bKey, s.dwTime, 40, nullptr);
            // With pawResults, a refused sample is recorded and writing goes on, so one run can
            // check several refusals. Without it, the first failure ends the writing and is
            // returned.
            if (pawResults) {
                pawResults->push_back(w);
            } else {
                wRet = w;
            }
        }
        if (wRet == 0) {
            wRet = m_pWriter->EndWriting(0);
        }
        // Closing flushes the stdio buffer; reading the file back before that could miss its last
        // packets.
        fclose(pf);
        m_aby = ReadFileBytes(m_strPath);
        return wRet;
    }

    // Packets follow the 50-byte head of the Data Object without gaps, so packet 2 starts at byte
    // 16050. The fixture relies on the writer's packet size of 8000.
    const u8 *Packet(u64 qwPacket) { return &m_aby[50 + qwPacket * 8000]; }
    u64 PacketCount() const { return (m_aby.size() - 50) / 8000; }

    std::vector<TAsfFragment> Fragments(u64 qwPacket, TAsfPacketInfo *ptInfo = nullptr)
    {
        std::vector<TAsfFragment> at;
        TAsfPacketInfo tInfo;
        EXPECT_EQ(0, AsfParsePacket(Packet(qwPacket), 8000, 8000, ptInfo ? ptInfo : &tInfo, CollectFragment, &at,
                                    nullptr));
        return at;
    }
    // The parser takes a plain function and a context pointer, so the callback is static and gets
    // its vector through pCtx.
    static bool CollectFragment(void *pCtx, const TAsfFragment &t)
    {
        static_cast<std::vector<TAsfFragment> *>(pCtx)->push_back(t);
        return true;
    }

    CTempDir m_tDir;
    std::string m_strPath;
    std::unique_ptr<CVxvASFDataObject> m_pWriter;
    TBytes m_aby;
};

// Opens a data object on a file and reads every frame in file order; the
// code that ended the reading (5 at the end of the data).
u16 ReadAllFrames(const std::string &strPath, u64 qwDataPos, u32 dwPacketSize, std::vector<TReadFrame> *patFrames,
                  u32 dwCapacity = 2097152, bool bUnfinished = false, std::vector<u16> *pawFails = nullptr)
{
    FILE *pf = fopen(strPath.c_str(), "rb");
    if (!pf) {
        return 13;
    }
    CVxvASFDataObject t;
    // The packet length comes from the file's header, which the data object doesn't read itself,
    // so it is set before the reading starts.
    t.SetPacketLength(dwPacketSize);
    t.SetUnfinished(bUnfinished);
    u16 wRet = t.SetReadFile(pf, qwDataPos) ? t.ReadDataObjectHeader(qwDataPos) : 10;
    if (wRet == 0) {
        wRet = t.GotoPacket(0);
    }
    TBytes abyBuf(dwCapacity + 1);
    while (wRet == 0) {
        u8 byStream = 0;
        u32 dwTime = 0, dwSize = 0, bKey = 0, dwObject = 0;
        // This call names the next frame by stream and object number; ReadObject then assembles
        // that frame from its payloads.
        wRet = t.GetNextObjectInfo(&byStream, &dwTime, &dwSize, &bKey, &dwObject);
        if (wRet != 0) {
            break;
        }
        TFrameData tFrame;
        memset(&tFrame, 0, sizeof(tFrame));
        tFrame.pbyFrameData = abyBuf.data();
        u16 wRead = t.ReadObject(byStream, dwObject, &tFrame, dwCapacity);
        if (wRead != 0) {
            // With pawFails, a frame that can't be read is noted and the loop goes on to the next
            // one; otherwise its code ends the reading.
            if (!pawFails) {
                wRet = wRead;
                break;
            }
            pawFails->push_back(wRead);
            continue;
        }
        // What was announced for the frame must match what its assembly reports.
        EXPECT_EQ(dwTime, tFrame.dwTimeStamp);
        EXPECT_EQ(bKey, tFrame.bKeyFrame);
        patFrames->push_back({tFrame.byStreamNumber, tFrame.dwFrameID, tFrame.bKeyFrame, tFrame.dwTimeStamp,
                              TBytes(abyBuf.begin(), abyBuf.begin() + tFrame.dwFrameSize)});
    }
    fclose(pf);
    return wRet;
}

// A 20000-byte frame takes two full packets of 7972 data bytes and a third with the remaining
// 4056. The 7972 are 8000 less 28 bytes of heads: 13 for the packet and 15 for the payload.
TEST_F(AsfDataTest, LargeKeyFrameSplitsIntoSinglePayloadsThenOneMultiple)
{
    TBytes abyFrame = Pattern(20000, 1);
    ASSERT_EQ(0, WriteFile({{1, 1, 0, abyFrame}}, {1}, {1}));
    ASSERT_EQ(3u, PacketCount());
    ASSERT_EQ(50u + 3 * 8000, m_aby.size());
    // The Data Object's head: size and count of the end, the reserved 0x0101.
    EXPECT_EQ(GuidBytes(ASF_GUID_DATA), TBytes(m_aby.begin(), m_aby.begin() + 16));
    EXPECT_EQ(50u + 3 * 8000, AsfGetU64(&m_aby[16]));
    EXPECT_EQ(3u, AsfGetU64(&m_aby[40]));
    EXPECT_EQ(0x0101, AsfGetU16(&m_aby[48]));
    for (u64 i = 0; i < 2; i++) {
        const u8 *p = Packet(i);
        EXPECT_EQ(TBytes({0x82, 0x00, 0x00, 0x10, 0x5D}), TBytes(p, p + 5)) << i;
        EXPECT_EQ(0, AsfGetU16(p + 5)) << i;  // no padding
        EXPECT_EQ(0, AsfGetU16(p + 11)) << i;  // duration
        EXPECT_EQ(0x81, p[13]);                // key frame of stream 1
        // The offset into the frame is 0 in the first packet and 7972 in the second.
        EXPECT_EQ(7972 * i, AsfGetU32(p + 15));
        EXPECT_EQ(8, p[19]);
        EXPECT_EQ(20000u, AsfGetU32(p + 20));
        EXPECT_EQ(0, memcmp(p + 28, abyFrame.data() + 7972 * i, 7972));
    }
    const u8 *p = Packet(2);
    EXPECT_EQ(TBytes({0x82, 0x00, 0x00, 0x11, 0x5D}), TBytes(p, p + 5));
    // The heads take 13 bytes for the packet, 1 for the payload count and 17 for the payload with
    // its length field. With 4056 data bytes that makes 4087, which leaves 3913 bytes of padding.
    EXPECT_EQ(8000 - (13 + 1 + 17 + 4056), AsfGetU16(p + 5));
    EXPECT_EQ(0x81, p[13]);  // one payload, lengths as WORD
    TAsfPacketInfo tInfo;
    std::vector<TAsfFragment> at = Fragments(2, &tInfo);
    ASSERT_EQ(1u, at.size());
    EXPECT_EQ(4056u, at[0].dwDataLength);
    EXPECT_EQ(15944u, at[0].dwOffsetIntoMediaObject);
    EXPECT_EQ(1u, at[0].dwKeyFrame);
    // The key frame touched three packets from packet 0.
    const TAsfIndexStream *ptIndex = m_pWriter->GetIndexStream(1);
    ASSERT_NE(nullptr, ptIndex);
    ASSERT_EQ(1u, ptIndex->dwEntryCount);
    // An index entry is four bytes of packet number followed by two of packet count.
    EXPECT_EQ(0u, AsfGetU32(ptIndex->pbyBuffer));
    EXPECT_EQ(3, AsfGetU16(ptIndex->pbyBuffer + 4));

    std::vector<TReadFrame> atFrames;
    EXPECT_EQ(5, ReadAllFrames(m_strPath, 0, 8000, &atFrames));
    ASSERT_EQ(1u, atFrames.size());
    EXPECT_EQ(abyFrame, atFrames[0].aby);
}

// The sizes reach both reasons for closing a packet. A 100-byte sample takes 117 bytes with its
// head, so 63 of them need only 7371 and the count limit comes first. Of the 317-byte payloads for
// 300-byte samples, 25 fit into the 7986 free bytes and leave 61, so the next sample has to begin
// there and continue in the following packet.
TEST_F(AsfDataTest, SmallSamplesShareAPacket)
{
    struct TCase {
        u32 dwSize;
        u32 dwCount;
    } at[] = {{100, 200}, {300, 200}, {1111, 60}, {7000, 12}};
    for (const TCase &c : at) {
        std::vector<TSample> atSamples;
        for (u32 i = 0; i < c.dwCount; i++) {
            atSamples.push_back({2, 0, i * 20, Pattern(c.dwSize, i)});
        }
        ASSERT_EQ(0, WriteFile(atSamples, {2}, {}));
        for (u64 n = 0; n < PacketCount(); n++) {
            TAsfPacketInfo tInfo;
            std::vector<TAsfFragment> atFrag = Fragments(n, &tInfo);
            ASSERT_FALSE(atFrag.empty());
            // A packet with a single payload has no payload count, so the rules for sharing don't
            // apply to it.
            if (!tInfo.bMultiple) {
                continue;
            }
            EXPECT_LE(tInfo.dwPayloadCount, 63u) << c.dwSize;
            // A packet closes when at most 20 bytes stay free or 63 payloads are
            // in it; only the last one closes early.
            if (n + 1 < PacketCount()) {
                EXPECT_TRUE(tInfo.dwPaddingLength <= 20 || tInfo.dwPayloadCount == 63)
                    << c.dwSize << " packet " << n << " padding " << tInfo.dwPaddingLength;
            }
            // The send time sits at byte 7 of the packet, after 3 bytes of error correction, 2 of
            // flags and 2 of padding length.
            EXPECT_EQ(AsfGetU32(Packet(n) + 7), atFrag[0].dwSendTime);
        }
        if (c.dwSize == 100) {
            TAsfPacketInfo tInfo;
            Fragments(0, &tInfo);
            EXPECT_EQ(63u, tInfo.dwPayloadCount);
        }
        std::vector<TReadFrame> atFrames;
        EXPECT_EQ(5, ReadAllFrames(m_strPath, 0, 8000, &atFrames)) << c.dwSize;
        ASSERT_EQ(atSamples.size(), atFrames.size()) << c.dwSize;
        for (size_t i = 0; i < atFrames.size(); i++) {
            EXPECT_EQ(atSamples[i].aby, atFrames[i].aby) << c.dwSize << " frame " << i;
            EXPECT_EQ(i % 256, atFrames[i].dwId);
            EXPECT_EQ(i * 20, atFrames[i].dwTime);
        }
    }
}

// Interleaves small audio frames with video frames that span many packets. Video key frames have
// 150000 bytes or more, so fragments of one stream have to be kept apart from the other while a
// frame is still incomplete.
TEST_F(AsfDataTest, MixedStreamsRoundTrip)
{
    std::mt19937 tRand(7);
    std::vector<TSample> atSamples;
    u32 dwTime = 0;
    for (u32 i = 0; i < 400; i++) {
        // Each third sample is audio, which makes 134 audio and 266 video samples. The video count
        // is above 256 on purpose: the object number wraps and the last ten frames carry 0 to 9
        // again.
        bool bVideo = i % 3 != 0;
        // The key condition alone isn't enough: sample 51 meets it but is a multiple of 3, so it
        // is an audio sample.
        u32 dwSize = bVideo ? (i % 50 == 1 ? 150000 + tRand() % 200000 : 200 + tRand() % 20000) : 50 + tRand() % 600;
        atSamples.push_back({(u8)(bVideo ? 2 : 1), (u32)(bVideo && i % 50 == 1), dwTime, Pattern(dwSize, i)});
        dwTime += 13;
    }
    ASSERT_EQ(0, WriteFile(atSamples, {1, 2}, {2}));
    std::vector<TReadFrame> atFrames;
    EXPECT_EQ(5, ReadAllFrames(m_strPath, 0, 8000, &atFrames));
    ASSERT_EQ(atSamples.size(), atFrames.size());
    // Indexed by stream number, 1 or 2, so element 0 stays unused.
    u32 adwCount[3] = {};
    for (size_t i = 0; i < atFrames.size(); i++) {
        EXPECT_EQ(atSamples[i].byStream, atFrames[i].byStream) << i;
        EXPECT_EQ(atSamples[i].bKey, atFrames[i].bKey) << i;
        EXPECT_EQ(atSamples[i].dwTime, atFrames[i].dwTime) << i;
        EXPECT_EQ(adwCount[atSamples[i].byStream]++ % 256, atFrames[i].dwId) << i;
        EXPECT_TRUE(atSamples[i].aby == atFrames[i].aby) << i;
    }
    // The sum stands for 134 audio frames in slot 0.
    EXPECT_EQ(138u, m_pWriter->GetFrameCountAt(0) + 4);
    EXPECT_EQ(266u, m_pWriter->GetFrameCountAt(1));
}

TEST_F(AsfDataTest, PacketsReusedFromTheRingAreReadAgain)
{
    // An audio frame sits in packet 0 while a 400 KB frame fills the next 50
    // packets; the audio frame is read last, after its ring slot was reused.
    TBytes abyAudio = Pattern(300, 3), abyVideo = Pattern(400000, 4);
    ASSERT_EQ(0, WriteFile({{1, 0, 0, abyAudio}, {2, 1, 0, abyVideo}}, {1, 2}, {}));
    FILE *pf = fopen(m_strPath.c_str(), "rb");
    ASSERT_TRUE(pf);
    CVxvASFDataObject t;
    t.SetPacketLength(8000);
    ASSERT_EQ(1, t.SetReadFile(pf, 0));
    ASSERT_EQ(0, t.ReadDataObjectHeader(0));
    ASSERT_EQ(0, t.GotoPacket(0));
    TBytes abyBuf(2097152);
    TFrameData tFrame;
    memset(&tFrame, 0, sizeof(tFrame));
    tFrame.pbyFrameData = abyBuf.data();
    // Object numbers count per stream, so both frames have number 0 and only the stream number
    // tells them apart.
    ASSERT_EQ(0, t.ReadObject(2, 0, &tFrame, (u32)abyBuf.size()));
    EXPECT_EQ(abyVideo, TBytes(abyBuf.begin(), abyBuf.begin() + tFrame.dwFrameSize));
    ASSERT_EQ(0, t.ReadObject(1, 0, &tFrame, (u32)abyBuf.size()));
    EXPECT_EQ(abyAudio, TBytes(abyBuf.begin(), abyBuf.begin() + tFrame.dwFrameSize));
    fclose(pf);
}

// The frame buffer is limited to 20000 bytes, so of the frames of 500, 30000 and 600 bytes the
// middle one fails with code 10. The frame after it must still come out whole, which shows that
// the failure doesn't end the reading.
TEST_F(AsfDataTest, FrameLargerThanTheBufferIsDroppedAndReadingGoesOn)
{
    ASSERT_EQ(0, WriteFile({{1, 0, 0, Pattern(500, 1)}, {1, 0, 10, Pattern(30000, 2)}, {1, 0, 20, Pattern(600, 3)}},
                           {1}, {}));
    std::vector<TReadFrame> atFrames;
    std::vector<u16> awFails;
    CUlxScreenTap tTap;
    tTap.Text();  // lines the log still held from before
    EXPECT_EQ(5, ReadAllFrames(m_strPath, 0, 8000, &atFrames, 20000, false, &awFails));
    EXPECT_EQ(std::vector<u16>({10}), awFails);
    ASSERT_EQ(2u, atFrames.size());
    EXPECT_EQ(600u, atFrames[1].aby.size());
    EXPECT_NE(std::string::npos, tTap.Text().find("larger than the frame buffer"));
}

// A time stamp that goes back, 900 after 1000, doesn't make the write fail: the sample is stored
// with 1000 and the log reports it.
TEST_F(AsfDataTest, DescendingTimeStampIsWrittenAsThePreviousOne)
{
    CUlxScreenTap tTap;
    tTap.Text();  // lines the log still held from before
    ASSERT_EQ(0, WriteFile({{1, 0, 1000, Pattern(100, 1)}, {1, 0, 900, Pattern(100, 2)}}, {1}, {}));
    std::string str = tTap.Text();
    EXPECT_NE(std::string::npos, str.find("StreamNumber: 1, TimeStamp:900, previous timeStamp:1000\n"));
    EXPECT_NE(std::string::npos, str.find("generally frame time stamp doesn't increase monotonily"));
    std::vector<TAsfFragment> at = Fragments(0);
    ASSERT_EQ(2u, at.size());
    EXPECT_EQ(1000u, at[1].dwPresentationTime);
}

// The largest sample is 2097152 bytes: one byte more gives code 8, exactly that size is accepted.
// Stream numbers that can't be used give 6. An empty sample returns 0 but adds no frame, so just
// one frame is read back from the five calls.
TEST_F(AsfDataTest, SampleRefusals)
{
    CUlxScreenTap tTap;
    tTap.Text();  // lines the log still held from before
    std::vector<u16> aw;
    TBytes abyBig(2097153, 1);
    std::vector<TSample> at = {
        {1, 0, 0, abyBig},
        {1, 0, 0, TBytes(abyBig.begin(), abyBig.end() - 1)},
        {64, 0, 0, Pattern(10, 1)},  // beyond the data streams
        {5, 0, 0, Pattern(10, 1)},   // never added
        {1, 0, 0, TBytes()},         // nothing to write
    };
    ASSERT_EQ(0, WriteFile(at, {1}, {}, &aw));
    EXPECT_EQ(std::vector<u16>({8, 0, 6, 6, 0}), aw);
    std::string str = tTap.Text();
    EXPECT_NE(std::string::npos, str.find("a frame size > 2097152\n"));
    EXPECT_NE(std::string::npos, str.find("there is no valid stream number,must add stream property at first\n"));
    EXPECT_NE(std::string::npos, str.find("[asfdataobject]writesample: error param"));
    std::vector<TReadFrame> atFrames;
    EXPECT_EQ(5, ReadAllFrames(m_strPath, 0, 8000, &atFrames));
    ASSERT_EQ(1u, atFrames.size());
    EXPECT_EQ(2097152u, atFrames[0].aby.size());

    // The limits on both sides: slots run from 0 to 127 and stream numbers from 1 to 63.
    CVxvASFDataObject t;
    EXPECT_EQ(6, t.SetVideoStreamNumber(128, 1));
    EXPECT_EQ(6, t.SetVideoStreamNumber(0, 64));
    EXPECT_EQ(6, t.SetVideoStreamNumber(0, 0));
    EXPECT_EQ(0, t.SetVideoStreamNumber(127, 63));
}

TEST_F(AsfDataTest, IndexEntryEverySecond)
{
    // 25 frames a second, a key frame every second, for three seconds.
    std::vector<TSample> at;
    for (u32 i = 0; i < 75; i++) {
        // At 40 ms a frame, sample 25 falls on 1000 ms and sample 50 on 2000 ms, so the key frames
        // meet the one-second steps of the index.
        at.push_back({1, (u32)(i % 25 == 0), i * 40, Pattern(i % 25 == 0 ? 30000 : 3000, i)});
        at.push_back({2, 0, i * 40, Pattern(200, 1000 + i)});
    }
    ASSERT_EQ(0, WriteFile(at, {1, 2}, {1}));
    const TAsfIndexStream *pt = m_pWriter->GetIndexStream(1);
    ASSERT_NE(nullptr, pt);
    ASSERT_EQ(3u, pt->dwEntryCount);
    // Only stream 1 was given to AddIndexStream, so there is no index for the audio stream.
    EXPECT_EQ(nullptr, m_pWriter->GetIndexStream(2));
    for (u32 i = 0; i < 3; i++) {
        u32 dwPacket = AsfGetU32(pt->pbyBuffer + 6 * i);
        u16 wCount = AsfGetU16(pt->pbyBuffer + 6 * i + 4);
        // The packet holds the start of key frame i (30000 bytes: five packets).
        bool bFound = false;
        for (const TAsfFragment &f : Fragments(dwPacket)) {
            bFound |= f.byStreamNumber == 1 && f.dwKeyFrame && f.dwOffsetIntoMediaObject == 0 &&
                      f.dwPresentationTime == i * 1000;
        }
        EXPECT_TRUE(bFound) << i;
        // At 7972 bytes a packet, 30000 bytes need four packets if the frame starts in a fresh
        // one, and may touch a fifth if it starts in a packet shared with earlier samples.
        EXPECT_GE(wCount, 4) << i;
        EXPECT_LE(wCount, 5) << i;
    }
    EXPECT_GE(pt->wMaxPacketCount, 4);
    EXPECT_EQ(0u, m_pWriter->GetFirstTimeStamp());
    // The end time moves only for a time stamp past it.
    EXPECT_EQ(74u * 40, m_pWriter->GetEndTime());
}

// Writes to /dev/full fail for lack of space, so this reaches the error path of each writing step
// without filling a disk.
TEST_F(AsfDataTest, WriteFailureIsReported)
{
    FILE *pf = fopen("/dev/full", "wb");
    ASSERT_TRUE(pf);
    // Without this, stdio would hold the data back and the error would appear at a later flush
    // instead of in the call under test.
    setvbuf(pf, nullptr, _IONBF, 0);
    CVxvASFDataObject t;
    ASSERT_EQ(0, t.SetVideoStreamNumber(0, 1));
    ASSERT_EQ(1, t.SetWriteFile(pf, 0));
    CUlxScreenTap tTap;
    tTap.Text();  // lines the log still held from before
    EXPECT_EQ(11, t.BeginWriting());
    EXPECT_NE(std::string::npos, tTap.Text().find("write data to file error in CVxvASFDataObject\n"));
    // More than one packet holds, so WriteSample can't just keep the data in memory and has to
    // write.
    TBytes aby = Pattern(9000, 1);
    EXPECT_EQ(11, t.WriteSample(1, aby.data(), (u32)aby.size(), 1, 0, 40, nullptr));
    EXPECT_EQ(11, t.EndWriting(0));
    fclose(pf);
}

// In unfinished mode the head can't be relied on, so size and packet count come from the length of
// the file. For 8000000 bytes, less the 50-byte head, that is 999 whole packets, and the
// incomplete last one isn't counted.
TEST_F(AsfDataTest, UnfinishedFileAssumesWholePackets)
{
    std::string strPath = m_tDir / "u.asf";
    TBytes aby(8000000, 0);
    WriteFileBytes(strPath, aby);
    FILE *pf = fopen(strPath.c_str(), "rb");
    ASSERT_TRUE(pf);
    CVxvASFDataObject t;
    t.SetPacketLength(8000);
    t.SetUnfinished(1);
    ASSERT_EQ(1, t.SetReadFile(pf, 0));
    ASSERT_EQ(0, t.ReadDataObjectHeader(0));
    EXPECT_EQ(999u, t.m_qwTotalDataPackets);
    EXPECT_EQ(8000000u, t.m_qwObjectSize);
    fclose(pf);

    // A recording cut in the middle of a packet: every whole frame is read.
    std::vector<TSample> atSamples;
    for (u32 i = 0; i < 100; i++) {
        atSamples.push_back({1, 0, i * 10, Pattern(1000, i)});
    }
    ASSERT_EQ(0, WriteFile(atSamples, {1}, {}));
    // Keeps the head, ten whole packets and 3000 bytes of the next. The 100 samples need more than
    // 12 packets, so the cut falls inside the data.
    TBytes abyCut(m_aby.begin(), m_aby.begin() + 50 + 8000 * 10 + 3000);
    AsfPutU64(&abyCut[16], 50);  // the head as BeginWriting left it
    AsfPutU64(&abyCut[40], 0);
    std::string strCut = m_tDir / "cut.asf";
    WriteFileBytes(strCut, abyCut);
    std::vector<TReadFrame> atFrames;
    EXPECT_EQ(5, ReadAllFrames(strCut, 0, 8000, &atFrames, 2097152, true));
    // Nine whole packets are read; the frame that goes on into the tenth is cut.
    ASSERT_GE(atFrames.size(), 70u);
    // The last frame is left out here because the cut may have shortened it; below, its bytes are
    // compared with the start of the sample.
    for (size_t i = 0; i + 1 < atFrames.size(); i++) {
        EXPECT_EQ(atSamples[i].aby, atFrames[i].aby) << i;
    }
    const TBytes &abyLast = atFrames.back().aby;
    EXPECT_EQ(TBytes(atSamples[atFrames.size() - 1].aby.begin(),
                     atSamples[atFrames.size() - 1].aby.begin() + abyLast.size()),
              abyLast);
}

// Packets built by hand: the flags' length types and compressed payloads.
struct TPacketCase {
    const char *szName;
    TBytes aby;
    // 0 for a packet that parses; 2 for a malformed one, for which the fragment list stays empty.
    u16 wResult;
    std::vector<std::tuple<u8, u32, u32, u32, u32>> at; /* stream, object, offset, time, length */
};

// Fills up with zeros to the packet size. The size must not be less than what was built, or resize
// would cut the packet.
TBytes Padded(TBytes aby, u32 dwSize)
{
    aby.resize(dwSize, 0);
    return aby;
}

// Feeds single packets to AsfParsePacket and compares the fragments it reports, or the code for a
// malformed packet. It needs neither a file nor the platform, hence no fixture.
TEST(AsfPacketParseTest, LengthTypesAndPayloadKinds)
{
    const TBytes abyData5 = {1, 2, 3, 4, 5};
    // A replicated length of 1 marks a compressed payload: the field before it is then a time, not
    // an offset, and the next byte is the time step. In the case with three sub-payloads, object
    // 20 at 1000 ms with step 10 becomes objects 20, 21 and 22 at 1000, 1010 and 1020. The sizes
    // must add up too: 21 bytes of heads, 9 of sub-payloads with their length bytes and 70 of
    // padding fill the 100.
    std::vector<TPacketCase> at = {
        // No error-correction byte; packet length DWORD, sequence BYTE, padding BYTE;
        // object number DWORD, offset WORD, replicated length BYTE.
        {"single, wide fields",
         Padded(Cat({{0x6A}, {0x79}, Le32(64), {7}, {29},
                     Le32(500), Le16(40), {0x83}, Le32(70000), Le16(12), {8}, Le32(5), Le32(480), abyData5}),
                64),
         0,
         {{3, 70000, 12, 480, 5}}},
        {"multiple, two payloads",
         Padded(Cat({{0x82, 0, 0}, {0x11}, {0x5D}, Le16(0), Le32(0), Le16(0), {0x82},
                     {0x05}, {9}, Le32(0), {8}, Le32(5), Le32(77), Le16(5), abyData5,
                     {0x86}, {1}, Le32(2), {8}, Le32(4), Le32(78), Le16(2), {6, 6}}),
                100),
         0,
         {{5, 9, 0, 77, 5}, {6, 1, 2, 78, 2}}},
        {"single compressed, three sub-payloads",
         Padded(Cat({{0x82, 0, 0}, {0x10}, {0x5D}, Le16(70), Le32(0), Le16(0), {0x04}, {20}, Le32(1000),
                     {1}, {10}, {2, 0xA, 0xB}, {1, 0xC}, {3, 1, 2, 3}}),
                100),
         0,
         {{4, 20, 0, 1000, 2}, {4, 21, 0, 1010, 1}, {4, 22, 0, 1020, 3}}},
        {"multiple compressed",
         Padded(Cat({{0x82, 0, 0}, {0x11}, {0x5D}, Le16(0), Le32(0), Le16(0), {0x81}, {0x02}, {7}, Le32(50),
                     {1}, {5}, Le16(5), {1, 9}, {2, 8, 8}}),
                60),
         0,
         {{2, 7, 0, 50, 1}, {2, 8, 0, 55, 2}}},
        {"payload lengths as BYTE",
         Padded(Cat({{0x82, 0, 0}, {0x11}, {0x5D}, Le16(0), Le32(0), Le16(0), {0x41}, {0x05}, {9}, Le32(0), {8},
                     Le32(5), Le32(77), {5}, abyData5}),
                80),
         2,
         {}},
        {"payload count 0", Padded(Cat({{0x82, 0, 0}, {0x11}, {0x5D}, Le16(0), Le32(0), Le16(0), {0x80}}), 40), 2, {}},
        {"payload beyond the packet",
         Padded(Cat({{0x82, 0, 0}, {0x11}, {0x5D}, Le16(0), Le32(0), Le16(0), {0x81}, {0x05}, {9}, Le32(0), {8},
                     Le32(5), Le32(77), Le16(500), abyData5}),
                60),
         2,
         {}},
        {"replicated length 3",
         Padded(Cat({{0x82, 0, 0}, {0x10}, {0x5D}, Le16(0), Le32(0), Le16(0), {0x04}, {1}, Le32(0), {3}, {1, 2, 3}}),
                60),
         2,
         {}},
        {"padding beyond the packet",
         Padded(Cat({{0x82, 0, 0}, {0x10}, {0x5D}, Le16(900), Le32(0), Le16(0), {0x04}, {1}, Le32(0), {8}}), 60),
         2,
         {}},
        {"error correction twice", Padded({0x82, 0, 0, 0x90}, 30), 2, {}},
        {"empty", TBytes(), 2, {}},
    };
    for (TPacketCase &c : at) {
        std::vector<TAsfFragment> atFrag;
        TAsfPacketInfo tInfo;
        const char *sz = nullptr;
        // A lambda without captures converts to the function pointer that the parser takes, so the
        // vector goes in through the context argument.
        auto pf = [](void *p, const TAsfFragment &t) {
            static_cast<std::vector<TAsfFragment> *>(p)->push_back(t);
            return true;
        };
        u16 wRet = AsfParsePacket(c.aby.empty() ? nullptr : c.aby.data(), (u32)c.aby.size(), (u32)c.aby.size(),
                                  &tInfo, pf, &atFrag, &sz);
        EXPECT_EQ(c.wResult, wRet) << c.szName;
        if (wRet != 0) {
            // A refused packet must also come with a text that says why.
            EXPECT_NE(nullptr, sz) << c.szName;
            continue;
        }
        ASSERT_EQ(c.at.size(), atFrag.size()) << c.szName;
        for (size_t i = 0; i < atFrag.size(); i++) {
            const TAsfFragment &f = atFrag[i];
            EXPECT_EQ(std::make_tuple(f.byStreamNumber, f.dwMediaObjectNumber, f.dwOffsetIntoMediaObject,
                                      f.dwPresentationTime, f.dwDataLength),
                      c.at[i])
                << c.szName << " fragment " << i;
            // The reported position has to leave the whole fragment inside the packet, since a
            // reader copies the data from there.
            EXPECT_LE(f.dwDataPosition + f.dwDataLength, c.aby.size()) << c.szName;
        }
    }
}

// Samples of 20 bytes fill packets to the limit of 63 payloads, so 16 packets bring 1008 table
// entries, more than the two extra blocks can take. Reading then has to fail with code 9 and work
// again once the limit is gone.
TEST_F(AsfDataTest, TablePoolExhaustionIsNoMemory)
{
    std::vector<TSample> atSamples;
    for (u32 i = 0; i < 1100; i++) {
        atSamples.push_back({1, 0, i, Pattern(20, i)});
    }
    ASSERT_EQ(0, WriteFile(atSamples, {1}, {}));
    // One pass of 16 packets holds about 1000 payloads: ten blocks of table entries.
    AsfSetPoolBlockLimit(AsfTocPoolBlocks() + 2);
    CUlxScreenTap tTap;
    tTap.Text();  // lines the log still held from before
    std::vector<TReadFrame> atFrames;
    EXPECT_EQ(9, ReadAllFrames(m_strPath, 0, 8000, &atFrames));
    // The limit is global to the process and would break later tests. The check before it is an
    // EXPECT, which doesn't leave the test, so this line is reached even if that check fails.
    AsfSetPoolBlockLimit(0);
    EXPECT_NE(std::string::npos,
              tTap.Text().find("[asflib]toc entry block num reached the max num,please add the max num\n"));
    // ReadAllFrames appends, so frames from the failed pass would spoil the count.
    atFrames.clear();
    EXPECT_EQ(5, ReadAllFrames(m_strPath, 0, 8000, &atFrames));
    EXPECT_EQ(1100u, atFrames.size());
}

// Frames read from files that ffmpeg wrote, against ffmpeg's own md5 of each.
class AsfFfmpegFramesTest : public ::testing::TestWithParam<const char *> {};

// Compares this reader with an independent one: size and MD5 of the frames must match, in order,
// in files this library didn't write.
TEST_P(AsfFfmpegFramesTest, Md5OfEveryFrame)
{
    AsfTestPlatform();
    if (!HaveTool("ffmpeg")) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    CTempDir tDir;
    std::string strPath = tDir / "ff.asf";
    ASSERT_TRUE(MakeAsfWithFfmpeg(strPath, FfmpegH264AacArgs(3.0) + " " + GetParam()));
    TAsfLayout tLayout;
    // Data position and packet size are taken from the file, because ffmpeg chooses them and the
    // two parameter sets use different packet sizes.
    ASSERT_TRUE(ReadAsfLayout(ReadFileBytes(strPath), &tLayout));
    std::vector<TReadFrame> atFrames;
    EXPECT_EQ(5, ReadAllFrames(strPath, tLayout.qwDataPosition, tLayout.dwPacketSize, &atFrames));
    auto aatWant = FfmpegFrameMd5(strPath);
    ASSERT_EQ(2u, aatWant.size());
    std::vector<std::vector<std::pair<u32, std::string>>> aatGot(2);
    for (const TReadFrame &f : atFrames) {
        ASSERT_GE(f.byStream, 1);
        ASSERT_LE(f.byStream, 2);
        // The file numbers its streams from 1, while framemd5 counts from 0.
        aatGot[f.byStream - 1].push_back({(u32)f.aby.size(), Md5Hex(f.aby.data(), f.aby.size())});
    }
    // Three seconds at 25 frames make about 75. The check keeps two empty lists from passing as
    // equal.
    EXPECT_GT(aatWant[0].size(), 70u);
    EXPECT_EQ(aatWant[0], aatGot[0]);
    EXPECT_EQ(aatWant[1], aatGot[1]);
}

// The empty string leaves the packet size to ffmpeg's default; the second set uses the 8000 bytes
// that this library writes.
INSTANTIATE_TEST_SUITE_P(PacketSizes, AsfFfmpegFramesTest, ::testing::Values("", "-packet_size 8000"));

}  // namespace

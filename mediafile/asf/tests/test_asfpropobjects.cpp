// File, stream, stream-bitrate and error-correction objects: what they read
// and refuse, what they write from the library's records.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "asf/asfbytes.h"
#include "asf/asfclock.h"
#include "asf/asfpropobjects.h"
#include "asf_fixture.h"
#include "ulx/ulxlogtap.h"

namespace {

// Checks the File Properties, Stream Properties, Stream Bitrate and Error Correction objects in
// both directions. Records are handed to a Set method, which computes the object size; the object
// is then written into a buffer of that size and, in the round trips, read back by a second
// instance. Refusals are tested with objects assembled byte by byte, whose inner lengths can be
// made to disagree. Success codes differ between the classes: the Set method of the stream object
// answers 0, while the other Set methods and the reads and writes answer 1.
class AsfPropTest : public ::testing::Test {
protected:
    void SetUp() override { AsfTestPlatform(); }
};

// Writes the object into a buffer of exactly its size; the bytes, or empty.
template <class T, class W> TBytes Serialise(T &t, W pfWrite)
{
    // The size comes from the object itself, so its Set method must have run first.
    TBytes aby(t.m_qwObjectSize);
    // The cursor has to end exactly at the buffer's end. This proves that the computed size
    // matches what was written; a shorter or longer write yields an empty result, which fails the
    // caller's size check.
    if (!t.SetObjectBuffer(aby.data(), 0, aby.size()) || !(t.*pfWrite)() || t.GetCursorOffset() != aby.size()) {
        return TBytes();
    }
    return aby;
}

// The record only points at the codec bytes, so the caller's array must stay alive as long as the
// record is used.
TStreamProperty AudioStream(u8 byNumber, u16 wCodecBytes, u8 *pbyCodec)
{
    TStreamProperty t;
    memset(&t, 0, sizeof(t));
    t.wStreamType = VXM_STREAM_AUDIO;
    t.byStreamNumber = byNumber;
    t.tAudioMediaInfo.wCodecID_FormatTag = 0x00FF;
    t.tAudioMediaInfo.wNumberOfChannels = 1;
    t.tAudioMediaInfo.dwSamplesPerSecond = 8000;
    t.tAudioMediaInfo.dwAverageNumberOfBytesPerSecond = 2000;
    t.tAudioMediaInfo.wBlockAlignment = 1;
    t.tAudioMediaInfo.wBitsPerSample = 16;
    t.tAudioMediaInfo.wCodecSpecificDataSize = wCodecBytes;
    t.tAudioMediaInfo.pbyCodecSpecificData = pbyCodec;
    return t;
}

// The format size counts the 40-byte bitmap header plus the codec bytes, so 29 codec bytes are
// passed as 69.
TStreamProperty VideoStream(u8 byNumber, u32 dwFormatDataSize, u8 *pbyCodec)
{
    TStreamProperty t;
    memset(&t, 0, sizeof(t));
    t.wStreamType = VXM_STREAM_VIDEO;
    t.byStreamNumber = byNumber;
    TVxmVideoMediaInfo &v = t.tVideoMediaInfo;
    v.dwEncodedImageWidth = 1920;
    v.dwEncodedImageHeight = 1080;
    v.wFormatDataSize = (u16)dwFormatDataSize;
    v.dwFormatDataSize = dwFormatDataSize;
    v.dwImageWidth = 1920;
    v.dwImageHeight = 1080;
    v.wBitsPerPixelCount = 24;
    v.dwCompressionID = 0x34363248; /* "H264" */
    v.pbyCodecSpecificData = pbyCodec;
    return t;
}

// The type-specific part is 18 bytes plus codec data for audio, and 11 bytes plus the format size
// for video: 11 + 40 = 51 and 11 + 69 = 80. The fixed part of the object is 78 bytes, made of the
// 24-byte object head and 54 bytes of fields.
TEST_F(AsfPropTest, StreamLengthsByKind)
{
    u8 abyCodec[29];
    for (u8 i = 0; i < sizeof(abyCodec); i++) {
        abyCodec[i] = (u8)(0x40 + i);
    }
    struct TCase {
        const char *szName;
        TStreamProperty tStream;
        u32 dwTypeSpecific;
        EAsfGuidIndex eType;
    } at[] = {
        {"audio without codec data", AudioStream(1, 0, nullptr), 18, ASF_GUID_AUDIO_MEDIA},
        {"audio with two codec bytes", AudioStream(2, 2, abyCodec), 20, ASF_GUID_AUDIO_MEDIA},
        {"video, bitmap header only", VideoStream(3, 40, nullptr), 51, ASF_GUID_VIDEO_MEDIA},
        {"video with 29 codec bytes", VideoStream(4, 69, abyCodec), 80, ASF_GUID_VIDEO_MEDIA},
    };
    for (TCase &c : at) {
        CVxvASFStreamPropertiesObject tSet;
        ASSERT_EQ(0, tSet.SetASFStreamPropertiesObject(&c.tStream)) << c.szName;
        EXPECT_EQ(c.dwTypeSpecific, tSet.TypeSpecificDataLength) << c.szName;
        EXPECT_EQ(78u + c.dwTypeSpecific, tSet.m_qwObjectSize) << c.szName;
        EXPECT_EQ(ASF_GUID_NO_ERROR_CORRECTION, LookupGUID(&tSet.ErrorCorrectionType)) << c.szName;
        TBytes aby = Serialise(tSet, &CVxvASFStreamPropertiesObject::WriteASFStreamPropertiesObject);
        ASSERT_EQ(78u + c.dwTypeSpecific, aby.size()) << c.szName;
        // The stream type GUID follows the 24-byte object head directly.
        EXPECT_EQ(GuidBytes(c.eType), TBytes(aby.begin() + 24, aby.begin() + 40)) << c.szName;

        // Read back: the same stream, the codec bytes at the end of the object.
        CVxvASFStreamPropertiesObject tGet;
        ASSERT_EQ(1, tGet.SetObjectBuffer(aby.data(), 0, aby.size()));
        ASSERT_EQ(1, tGet.ReadObject()) << c.szName;
        EXPECT_EQ(c.tStream.byStreamNumber, tGet.GetStreamNumber()) << c.szName;
        if (c.eType == ASF_GUID_AUDIO_MEDIA) {
            EXPECT_EQ(0x00FF, tGet.m_AudioMediaType.CodecID_FormatTag);
            EXPECT_EQ(8000u, tGet.m_AudioMediaType.SamplesPerSecond);
            u16 n = c.tStream.tAudioMediaInfo.wCodecSpecificDataSize;
            if (n) {
                EXPECT_EQ(0, memcmp(tGet.m_AudioMediaType.pbyCodecSpecificData, abyCodec, n));
                // The codec bytes close the object only because these records carry no
                // error-correction data, which would come after them.
                EXPECT_EQ(TBytes(abyCodec, abyCodec + n), TBytes(aby.end() - n, aby.end()));
            }
        } else {
            // The record never sets this value; the object supplies the 2 itself.
            EXPECT_EQ(2, tGet.m_VideoMediaType.ReservedFlags);
            EXPECT_EQ(0x34363248u, tGet.m_VideoMediaType.FormatData.CompressionID);
            u32 n = c.tStream.tVideoMediaInfo.dwFormatDataSize - 40;
            if (n) {
                EXPECT_EQ(0, memcmp(tGet.m_VideoMediaType.pbyCodecSpecificData, abyCodec, n));
            } else {
                // With a format size of exactly 40 there is no codec data, and the reader reports
                // that with a null pointer, so callers must check before use.
                EXPECT_EQ(nullptr, tGet.m_VideoMediaType.pbyCodecSpecificData);
            }
        }
    }
}

TEST_F(AsfPropTest, StreamFlagsOtherTypesAndNullRecord)
{
    CUlxScreenTap tTap;
    tTap.Text();  // lines the log still held from before
    CVxvASFStreamPropertiesObject t;
    EXPECT_EQ(6, t.SetASFStreamPropertiesObject(nullptr));
    TStreamProperty tStream = AudioStream(5, 0, nullptr);
    tStream.dwEncryptedContentFlag = 3;
    ASSERT_EQ(0, t.SetASFStreamPropertiesObject(&tStream));
    // The encryption field is treated as a yes or no: 3 sets just the top bit, 0x8000, and the
    // stream number 5 stays in the low bits.
    EXPECT_EQ(0x8005, t.Flags);

    u8 abyOther[5] = {1, 2, 3, 4, 5};
    u8 abyEc[3] = {7, 8, 9};
    TStreamProperty tOther;
    memset(&tOther, 0, sizeof(tOther));
    tOther.wStreamType = 7;
    tOther.byStreamNumber = 9;
    tOther.tOtherMediaInfo.dwDataLength = sizeof(abyOther);
    tOther.tOtherMediaInfo.pbyData = abyOther;
    tOther.dwErrorCorrectionType = 5;
    tOther.dwErrorCorrectionDataLength = sizeof(abyEc);
    tOther.pbyErrorCorrectionData = abyEc;
    // A type that is neither audio nor video is logged but still accepted. Its data is carried
    // through, while the two type GUIDs are written as zeros because the record's numbers map to
    // none.
    ASSERT_EQ(0, t.SetASFStreamPropertiesObject(&tOther));
    EXPECT_NE(std::string::npos, tTap.Text().find("add not supported stream type in CVxvASFStreamPropertiesObject\n"));
    TBytes aby = Serialise(t, &CVxvASFStreamPropertiesObject::WriteASFStreamPropertiesObject);
    ASSERT_EQ(78u + 5 + 3, aby.size());
    EXPECT_EQ(TBytes(16, 0), TBytes(aby.begin() + 24, aby.begin() + 40));  // stream type
    EXPECT_EQ(TBytes(16, 0), TBytes(aby.begin() + 40, aby.begin() + 56));  // error-correction type
    // Type-specific data comes first and error-correction data second, so the last 8 bytes are the
    // 5 and the 3 in that order.
    EXPECT_EQ(Cat({TBytes(abyOther, abyOther + 5), TBytes(abyEc, abyEc + 3)}), TBytes(aby.end() - 8, aby.end()));
}

// A Stream Properties Object built by hand.
TBytes StreamObject(const TAsfGuid &tType, const TBytes &abyTypeSpecific, const TAsfGuid &tEc, const TBytes &abyEc,
                    u16 wFlags = 1)
{
    // The two length fields are taken from the vectors and are therefore right. A disagreement can
    // only come from inside the type-specific or error-correction bytes, which is what the refusal
    // cases rely on.
    return Obj(ASF_GUID_STREAM_PROPERTIES, Cat({GuidBytes(tType), GuidBytes(tEc), Le64(0),
                                                Le32((u32)abyTypeSpecific.size()), Le32((u32)abyEc.size()),
                                                Le16(wFlags), Le32(0), abyTypeSpecific, abyEc}));
}

// The codec size is passed apart from the codec bytes so that the two can disagree. The fields
// before the codec data take 18 bytes.
TBytes AudioSpecific(u16 wCodecSize, const TBytes &abyCodec)
{
    return Cat({Le16(0x55), Le16(2), Le32(44100), Le32(16000), Le16(1), Le16(16), Le16(wCodecSize), abyCodec});
}

// An 11-byte lead is followed by the 40-byte bitmap header and then the codec bytes. The stated
// format size is written to both size fields, whatever number of bytes really follows.
TBytes VideoSpecific(u32 dwFormatSize, const TBytes &abyCodec)
{
    return Cat({Le32(640), Le32(480), {2}, Le16((u16)dwFormatSize), Le32(dwFormatSize), Le32(640), Le32(480),
                Le16(1), Le16(24), Le32(0x34363248), Le32(0), Le32(0), Le32(0), Le32(0), Le32(0), abyCodec});
}

TEST_F(AsfPropTest, StreamReadRefusesInconsistentLengths)
{
    const TAsfGuid &tAudio = AsfGuid(ASF_GUID_AUDIO_MEDIA);
    const TAsfGuid &tVideo = AsfGuid(ASF_GUID_VIDEO_MEDIA);
    const TAsfGuid &tNone = AsfGuid(ASF_GUID_NO_ERROR_CORRECTION);
    const TAsfGuid &tSpread = AsfGuid(ASF_GUID_AUDIO_SPREAD);
    TAsfGuid tStrange = AsfGuid(ASF_GUID_UNKNOWN);
    tStrange.Data1 ^= 0xFFFF;
    // The spread data is 7 bytes of fields, the last of which gives the length of the silence
    // bytes after it. Here 2 matches the 2 bytes present; the refused case states 3.
    TBytes abySpread = Cat({{1}, Le16(100), Le16(100), Le16(2), {0, 0}});
    struct TCase {
        const char *szName;
        TBytes aby;
        // A codec size may fall short of the space it has but not exceed it. With 2 codec bytes
        // present, 18 + 1 fits into 20 and passes, while 18 + 3 = 21 is refused. For video, 11 +
        // 44 = 55 exceeds the 53 bytes supplied.
        u16 wResult;
    } at[] = {
        {"audio", StreamObject(tAudio, AudioSpecific(2, {9, 9}), tNone, {}), 1},
        {"audio codec size beyond its length", StreamObject(tAudio, AudioSpecific(3, {9, 9}), tNone, {}), 0},
        // Writers pad the audio structure to an even length.
        {"audio padded after its codec data", StreamObject(tAudio, AudioSpecific(1, {9, 0}), tNone, {}), 1},
        {"audio codec size beyond the object", StreamObject(tAudio, AudioSpecific(900, {}), tNone, {}), 0},
        {"video with a 40-byte bitmap header", StreamObject(tVideo, VideoSpecific(40, {}), tNone, {}), 1},
        {"video bitmap header of 39 bytes", StreamObject(tVideo, VideoSpecific(39, {}), tNone, {}), 0},
        {"video format size beyond its length", StreamObject(tVideo, VideoSpecific(44, {1, 2}), tNone, {}), 0},
        {"audio spread", StreamObject(tAudio, AudioSpecific(0, {}), tSpread, abySpread), 1},
        {"audio spread, silence beyond", StreamObject(tAudio, AudioSpecific(0, {}), tSpread,
                                                      Cat({{1}, Le16(100), Le16(100), Le16(3), {0, 0}})),
         0},
        // Inside a Stream Properties Object an unknown error-correction type is kept.
        {"unknown error-correction type", StreamObject(tAudio, AudioSpecific(0, {}), tStrange, {5, 6, 7}), 1},
        {"cut short", TBytes(), 0},
    };
    // Index 10 is the "cut short" row, so a case inserted before it must move this index too. The
    // complete object has 78 + 18 = 96 bytes; after the cut to 80 its size field still says 96,
    // and the read must be refused.
    at[10].aby = StreamObject(tAudio, AudioSpecific(0, {}), tNone, {});
    at[10].aby.resize(80);
    for (const TCase &c : at) {
        CVxvASFStreamPropertiesObject t;
        TBytes aby = c.aby;
        ASSERT_EQ(1, t.SetObjectBuffer(aby.data(), 0, aby.size()));
        EXPECT_EQ(c.wResult, t.ReadASFStreamPropertiesObject()) << c.szName;
    }
}

TEST_F(AsfPropTest, StreamReadKeepsOnlyTheLastStream)
{
    // The first stream carries codec bytes and error-correction data, the second is of the other
    // kind and has no error-correction data. Anything left over from the first would therefore be
    // visible after the second read.
    TBytes aby = Cat({StreamObject(AsfGuid(ASF_GUID_AUDIO_MEDIA), AudioSpecific(2, {7, 7}),
                                   AsfGuid(ASF_GUID_NO_ERROR_CORRECTION), {1, 2, 3}, 1),
                      StreamObject(AsfGuid(ASF_GUID_VIDEO_MEDIA), VideoSpecific(41, {0x5A}),
                                   AsfGuid(ASF_GUID_NO_ERROR_CORRECTION), {}, 2)});
    CVxvASFStreamPropertiesObject t;
    ASSERT_EQ(1, t.SetObjectBuffer(aby.data(), 0, aby.size()));
    ASSERT_EQ(1, t.ReadObject());
    // These two checks make sure that there is something to clear before the object is reused.
    ASSERT_NE(nullptr, t.m_AudioMediaType.pbyCodecSpecificData);
    ASSERT_NE(nullptr, t.m_pbyErrorCorrectionData);
    // The first object starts at offset 0, so its size is also the offset of the second. It is
    // saved before the next read replaces it.
    u64 qwNext = t.m_qwObjectSize;
    ASSERT_EQ(1, t.SetObjectBuffer(aby.data(), qwNext, aby.size()));
    ASSERT_EQ(1, t.ReadObject());
    EXPECT_EQ(2, t.GetStreamNumber());
    EXPECT_EQ(nullptr, t.m_AudioMediaType.pbyCodecSpecificData);
    EXPECT_EQ(nullptr, t.m_pbyErrorCorrectionData);
    // The plain fields of the earlier audio stream are cleared as well, not only its pointers.
    EXPECT_EQ(0, t.m_AudioMediaType.CodecID_FormatTag);
    ASSERT_NE(nullptr, t.m_VideoMediaType.pbyCodecSpecificData);
    EXPECT_EQ(0x5A, t.m_VideoMediaType.pbyCodecSpecificData[0]);
}

TEST_F(AsfPropTest, FilePropertiesProvisionalAndFinal)
{
    TASFFileProperty tRecord;
    memset(&tRecord, 0, sizeof(tRecord));
    tRecord.qwFileSize = 123456;
    tRecord.qwCreationDate = 132000000000000000ull;
    tRecord.qwDataPacketsCount = 15;
    tRecord.qwPlayDuration = 90000000;
    tRecord.qwSendDuration = 89600000;
    tRecord.qwPreroll = 0;
    tRecord.dwDataPacketSize = 8000;
    tRecord.dwMaximumBitrate = 512000;

    CVxvASFFilePropertiesObject t;
    EXPECT_EQ(0, t.SetASFFilePropertiesObject(nullptr, 1));
    ASSERT_EQ(1, t.SetASFFilePropertiesObject(&tRecord, 1));
    // While recording, the broadcast bit is set and the file size and packet count are written as
    // 0, even though the record already holds values for them. The bitrate and creation date are
    // kept from the record.
    EXPECT_EQ(9u, t.Flags);
    EXPECT_EQ(8000u, t.MinimumDataPacketSize);
    EXPECT_EQ(8000u, t.MaximumDataPacketSize);
    EXPECT_EQ(0u, t.FileSize);
    EXPECT_EQ(0u, t.DataPacketsCount);
    EXPECT_EQ(512000u, t.MaximumBitrate);
    EXPECT_EQ(tRecord.qwCreationDate, t.CreateDate);
    TAsfGuid tFileId = t.FileID;

    tRecord.dwDataPacketSize = 3200;
    // The second argument switches to the final form, in which the sizes, counts and durations
    // come from the record. The packet size is taken anew too, and serves as both minimum and
    // maximum.
    ASSERT_EQ(1, t.SetASFFilePropertiesObject(&tRecord, 0));
    EXPECT_EQ(2u, t.Flags);
    EXPECT_EQ(3200u, t.MinimumDataPacketSize);
    EXPECT_EQ(3200u, t.MaximumDataPacketSize);
    EXPECT_EQ(123456u, t.FileSize);
    EXPECT_EQ(15u, t.DataPacketsCount);
    EXPECT_EQ(90000000u, t.PlayDuration);
    EXPECT_EQ(89600000u, t.SendDuration);
    EXPECT_TRUE(AsfGuidEqual(tFileId, t.FileID));  // one file, one File ID
    EXPECT_EQ(tRecord.qwCreationDate, t.CreateDate);

    TBytes aby = Serialise(t, &CVxvASFFilePropertiesObject::WriteASFFilePropertiesObject);
    // 104 bytes is the fixed size of this object. The File ID sits at offset 24, the file size at
    // 40 and the creation date at 48.
    ASSERT_EQ(104u, aby.size());
    EXPECT_EQ(GuidBytes(tFileId), TBytes(aby.begin() + 24, aby.begin() + 40));
    EXPECT_EQ(Le64(tRecord.qwCreationDate), TBytes(aby.begin() + 48, aby.begin() + 56));
    CVxvASFFilePropertiesObject tRead;
    ASSERT_EQ(1, tRead.SetObjectBuffer(aby.data(), 0, aby.size()));
    ASSERT_EQ(1, tRead.ReadObject());
    EXPECT_EQ(3200u, tRead.MaximumDataPacketSize);
    EXPECT_EQ(89600000u, tRead.SendDuration);

    // A reset makes a new File ID for the next file.
    t.ResetObject();
    ASSERT_EQ(1, t.SetASFFilePropertiesObject(&tRecord, 1));
    EXPECT_FALSE(AsfGuidEqual(tFileId, t.FileID));
}

// Builds the time in units of 100 nanoseconds: seconds times 10,000,000 plus nanoseconds divided
// by 100, shifted from the 1970 epoch by the constant.
static u64 UtcFileTimeNow()
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return ASF_FILETIME_1970 + (u64)ts.tv_sec * 10000000ull + (u64)ts.tv_nsec / 100;
}

TEST_F(AsfPropTest, CreationDateIsLocalStandardTime)
{
    const char *szOld = getenv("TZ");
    // The text is copied because a later setenv may invalidate the pointer that getenv returned.
    std::string strOld = szOld ? szOld : "";
    struct TZone {
        const char *szTz;
        s64 nOffsetMinutes;
    } at[] = {{"Asia/Shanghai", 480}, {"America/New_York", -300}, {"UTC", 0}};
    for (const TZone &z : at) {
        setenv("TZ", z.szTz, 1);
        // The bias is what must be added to local time to reach UTC, hence the opposite sign: 480
        // minutes east gives -480.
        EXPECT_EQ(-z.nOffsetMinutes, AsfTimeZoneBias()) << z.szTz;
        TASFFileProperty tRecord;
        // With a creation date of 0 the object takes the current time itself; a date given in the
        // record would be kept.
        memset(&tRecord, 0, sizeof(tRecord));
        CVxvASFFilePropertiesObject t;
        // time() reads the coarse clock, which can trail the precise one the
        // writer reads by a few milliseconds: bound it with the same clock.
        u64 qwBefore = UtcFileTimeNow();
        ASSERT_EQ(1, t.SetASFFilePropertiesObject(&tRecord, 1));
        u64 qwAfter = UtcFileTimeNow();
        // One minute is 60 x 10,000,000 = 600,000,000 units. The New York offset of -300 minutes
        // is the standard one, so the expected shift does not depend on the season in which the
        // test runs.
        s64 nShift = z.nOffsetMinutes * 600000000ll;
        EXPECT_GE(t.CreateDate, qwBefore + nShift) << z.szTz;
        EXPECT_LE(t.CreateDate, qwAfter + nShift) << z.szTz;
    }
    // TZ belongs to the whole process, so tests that run later need it back, including the case
    // where it was not set at all. The tzset call makes the C library reload it.
    if (szOld) {
        setenv("TZ", strOld.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST_F(AsfPropTest, FileIdsOfFilesBegunTogetherDiffer)
{
    TAsfGuid tA, tB;
    AsfNewFileId(&tA);
    AsfNewFileId(&tB);
    EXPECT_FALSE(AsfGuidEqual(tA, tB));
    for (u8 by : GuidBytes(tA)) {
        // No byte of an ID can be 0xFF.
        EXPECT_LT(by, 255);  // each byte is a value modulo 255
    }
}

TEST_F(AsfPropTest, StreamBitrateRecords)
{
    TBytes abyRecords = Cat({Le16(1), Le32(64000), Le16(2), Le32(2000000)});
    CVxvASFStreamBitratePropertiesObject t;
    EXPECT_EQ(0, t.SetASFStreamBitratePropertiesObject(nullptr, 2));
    ASSERT_EQ(1, t.SetASFStreamBitratePropertiesObject(abyRecords.data(), 2));
    // 24 bytes of head, 2 for the count and two records of 6 bytes give 38.
    EXPECT_EQ(38u, t.m_qwObjectSize);
    TBytes aby = Serialise(t, &CVxvASFStreamBitratePropertiesObject::WriteASFStreamBitratePropertiesObject);
    EXPECT_EQ(Obj(ASF_GUID_STREAM_BITRATE, Cat({Le16(2), abyRecords})), aby);

    CVxvASFStreamBitratePropertiesObject tRead;
    ASSERT_EQ(1, tRead.SetObjectBuffer(aby.data(), 0, aby.size()));
    ASSERT_EQ(1, tRead.ReadObject());
    u16 wFlags = 0;
    u32 dwRate = 0;
    EXPECT_EQ(1, tRead.GetRecord(1, &wFlags, &dwRate));
    EXPECT_EQ(2, wFlags);
    EXPECT_EQ(2000000u, dwRate);
    // Records are numbered from 0, so index 2 is the first one beyond the two stored.
    EXPECT_EQ(0, tRead.GetRecord(2, &wFlags, &dwRate));

    // A count of records that the object does not hold.
    TBytes abyBad = Obj(ASF_GUID_STREAM_BITRATE, Cat({Le16(3), abyRecords}));
    // Three records would need 18 bytes where the object holds 12. The added zeros make the buffer
    // long enough for the third record, so the refusal must come from the object's own size.
    abyBad.resize(abyBad.size() + 100, 0);
    ASSERT_EQ(1, tRead.SetObjectBuffer(abyBad.data(), 0, abyBad.size()));
    EXPECT_EQ(0, tRead.ReadObject());
}

TEST_F(AsfPropTest, ErrorCorrectionObjectRefusesUnknownTypes)
{
    TAsfGuid tStrange = AsfGuid(ASF_GUID_HEADER);
    // The changed first field makes a GUID that is not in the table.
    tStrange.Data1 = 0x12345678;
    struct TCase {
        const char *szName;
        TBytes aby;
        u16 wResult;
    } at[] = {
        {"no error correction", Obj(ASF_GUID_ERROR_CORRECTION, Cat({GuidBytes(ASF_GUID_NO_ERROR_CORRECTION), Le32(2), {1, 2}})), 1},
        {"audio spread", Obj(ASF_GUID_ERROR_CORRECTION, Cat({GuidBytes(ASF_GUID_AUDIO_SPREAD), Le32(9), {1}, Le16(8), Le16(8), Le16(2), {0, 0}})), 1},
        {"spread length mismatch", Obj(ASF_GUID_ERROR_CORRECTION, Cat({GuidBytes(ASF_GUID_AUDIO_SPREAD), Le32(8), {1}, Le16(8), Le16(8), Le16(2), {0}})), 0},
        {"empty of an unknown type", Obj(ASF_GUID_ERROR_CORRECTION, Cat({GuidBytes(tStrange), Le32(0)})), 1},
        {"unknown type", Obj(ASF_GUID_ERROR_CORRECTION, Cat({GuidBytes(tStrange), Le32(1), {4}})), 0},
    };
    for (const TCase &c : at) {
        CVxvASFErrorCorrectionObject t;
        TBytes aby = c.aby;
        ASSERT_EQ(1, t.SetObjectBuffer(aby.data(), 0, aby.size()));
        // An unknown type is refused only if it carries data; with a length of 0 it passes. For
        // audio spread the stated length must be the 7 bytes of fields plus the silence bytes: 9
        // is right for 2 silence bytes, 8 is not.
        EXPECT_EQ(c.wResult, t.ReadObject()) << c.szName;
    }
}

}  // namespace

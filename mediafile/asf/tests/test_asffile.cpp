// The file engine's read side: opening (qmz header, header checks and walk),
// the stream and description getters, frames pulled or pushed at their pace,
// checked against ffprobe on files that ffmpeg made.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "asf/asfbytes.h"
#include "asf/asfcodecname.h"
#include "asf/asffile.h"
#include "asf_fixture.h"
#include "disc_fixture.h"
#include "timer/asftimermgr.h"
#include "ulx/ulxlogtap.h"

namespace {

// Runs the ASF file engine against files made by ffmpeg and takes ffprobe's packet list as the
// expected answer. ReadOpen parses the header, Start sets the read position and the way of
// delivery, and frames then come either from GetNextFrame or through the callback that a timer
// drives. AsfFileTest holds the shared file and the pull helper; the drive fixture steps that
// timer by hand on a fake clock, while the pacing fixture lets the timer thread run against real
// time. Both use one process-wide timer manager, so each prepares it before a test.
const u32 NOT_ASF = 2;
const u32 QMZ_REFUSED = 20;
const u32 QMZ_READ = 19;

// What ffprobe says of one packet (dts in ms, as the demuxer gives it).
struct TProbe {
    // Counts from 0, while the engine's stream numbers in these files start at 1.
    int nStream;
    s64 nDts;
    u32 dwSize;
    u64 qwPos;
    bool bKey;
};

// Reads one CSV line per packet. A line that does not yield all five fields, such as one whose dts
// is not a number, is dropped, so the size of the result counts packets with a known dts.
std::vector<TProbe> ProbePackets(const std::string &strPath)
{
    std::vector<TProbe> at;
    std::istringstream ss(RunCapture("ffprobe -v error -show_packets -of csv=p=0 "
                                     "-show_entries packet=stream_index,dts,size,pos,flags '" + strPath + "'"));
    std::string strLine;
    while (std::getline(ss, strLine)) {
        TProbe t = {};
        char achFlags[8] = {};
        if (sscanf(strLine.c_str(), "%d,%lld,%u,%llu,%7s", &t.nStream, (long long *)&t.nDts, &t.dwSize,
                   (unsigned long long *)&t.qwPos, achFlags) == 5) {
            t.bKey = achFlags[0] == 'K';
            at.push_back(t);
        }
    }
    return at;
}

struct TGot {
    u8 byStream;
    u32 dwTime;
    u32 dwSize;
    u32 bKey;
    u16 wState;
    u32 dwClock; // the tick at delivery
};

// Timer-driven deliveries, collected on the timer thread.
struct TSink {
    std::mutex tLock;
    std::condition_variable tCond;
    std::vector<TGot> at;
    PFTimerTick pfTick = nullptr;
    void *pTickCtx = nullptr;
    static void OnFrame(void *pUser, u32 dwState, u32 dwTime, TFrameData *pt)
    {
        // Runs on the timer thread in the pacing tests and on the test's own thread when Drive
        // calls the handler, so the list is guarded by the lock in both.
        TSink *p = static_cast<TSink *>(pUser);
        std::lock_guard<std::mutex> tGuard(p->tLock);
        p->at.push_back({pt->byStreamNumber, dwTime, pt->dwFrameSize, pt->bKeyFrame, (u16)dwState,
                         AsfTimerMgr().Now()});
        p->tCond.notify_all();
    }
    bool WaitState(u16 wState, int nSeconds)
    {
        // Looks at the newest delivery alone, which suits state 2, the end of a play. Gives false
        // when the time runs out first.
        std::unique_lock<std::mutex> t(tLock);
        return tCond.wait_for(t, std::chrono::seconds(nSeconds),
                              [&] { return !at.empty() && at.back().wState == wState; });
    }
};

struct TFakeTick {
    // Time stands still until a test adds to it, so differences between deliveries are exact.
    std::atomic<u32> dwNow{100000};
    static u32 Tick(void *p) { return static_cast<TFakeTick *>(p)->dwNow.load(); }
};

// The ASF timer manager of this process, with or without its thread.
void AsfTimers(bool bThread)
{
    static std::once_flag s_tOnce;
    // Handler and manager are set up once in the process; each call then just chooses whether the
    // thread runs. A failed ASSERT leaves the lambda alone, and call_once still counts it as done.
    std::call_once(s_tOnce, [] {
        AsfTimerMgr().SetHandler(CVxvASFFile::AsfTimerCallback);
        ASSERT_TRUE(AsfTimerMgr().Create());
    });
    if (bThread) {
        ASSERT_TRUE(AsfTimerMgr().StartThread());
    } else {
        // Waits for the thread to end, so that no timer fires beside a test that steps the clock
        // by hand.
        AsfTimerMgr().StopThread(ULX_WAIT_FOREVER);
    }
}

TBytes QmzHead(u32 dwMagic, u16 wVersion, u16 wLength, u16 wDecoder, const TBytes &abyExtra)
{
    // The fields take 4 + 2 + 2 + 2 + 2 = 12 bytes. wLength covers them and the extra data, so
    // callers pass 12 for none and 112 for 100 bytes.
    return Cat({Le32(dwMagic), Le16(wVersion), Le16(wLength), Le16(0x5A5A), Le16(wDecoder), abyExtra});
}

// The file's Header Object rebuilt with extra children inserted before the
// child at position nAt (-1: at the end).
TBytes WithChildren(const TBytes &aby, int nAt, const std::vector<TBytes> &atExtra)
{
    u64 qwHeader = AsfGetU64(&aby[16]);
    std::vector<TAsfChild> atChildren = HeaderChildren(aby);
    TBytes abyChildren;
    // Goes one step past the last child, so an insertion at the end has its turn; that step copies
    // nothing except the extras.
    for (size_t i = 0; i <= atChildren.size(); i++) {
        if ((int)i == nAt || (nAt < 0 && i == atChildren.size())) {
            for (const TBytes &t : atExtra) {
                abyChildren.insert(abyChildren.end(), t.begin(), t.end());
            }
        }
        if (i < atChildren.size()) {
            abyChildren.insert(abyChildren.end(), aby.begin() + atChildren[i].qwOffset,
                               aby.begin() + atChildren[i].qwOffset + atChildren[i].qwSize);
        }
    }
    // The Header Object begins with 30 bytes: GUID, 64-bit size at 16, 32-bit child count at 24
    // and two reserved bytes. Size and count must follow the inserted children, or a reader would
    // stop at the wrong place.
    TBytes abyTop(aby.begin(), aby.begin() + 30);
    AsfPutU64(&abyTop[16], 30 + abyChildren.size());
    AsfPutU32(&abyTop[24], (u32)(atChildren.size() + atExtra.size()));
    return Cat({abyTop, abyChildren, TBytes(aby.begin() + qwHeader, aby.end())});
}

// A Content Description Object with the title "T1" and author "Au".
TBytes ContentDescription()
{
    TBytes abyTitle = {'T', 0, '1', 0}, abyAuthor = {'A', 0, 'u', 0};
    return Obj(ASF_GUID_CONTENT_DESCRIPTION,
               Cat({Le16(4), Le16(4), Le16(0), Le16(0), Le16(0), abyTitle, abyAuthor}));
}

// One ffmpeg file serves the tests of a suite through static members. gtest runs the suite set-up
// again for each derived fixture, which makes a new directory and file. Without ffmpeg or ffprobe
// the flag stays false and the tests are skipped.
class AsfFileTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        AsfTestPlatform();
        s_pDir = new CTempDir();
        if (HaveTool("ffmpeg") && HaveTool("ffprobe")) {
            s_strAv = *s_pDir / "av.asf";
            // Tests further down rely on the packet size of 8000, both in the file properties and
            // in the printed header.
            s_bFfmpeg = MakeAsfWithFfmpeg(s_strAv, FfmpegH264AacArgs(3.0) + " -packet_size 8000");
        }
    }
    static void TearDownTestSuite()
    {
        delete s_pDir;
        s_pDir = nullptr;
    }
    void SetUp() override
    {
        if (!s_bFfmpeg) {
            // This returns from this SetUp alone, so a derived SetUp has to ask IsSkipped before
            // it goes on.
            GTEST_SKIP() << "ffmpeg is not installed";
        }
    }
    std::string Write(const std::string &strName, const TBytes &aby)
    {
        std::string str = *s_pDir / strName;
        WriteFileBytes(str, aby);
        return str;
    }
    // Pulls every frame from the read position on; the state after the last.
    static std::vector<TGot> PullAll(CVxvASFFile &f, u16 *pwLast = nullptr)
    {
        std::vector<TGot> at;
        // State 4 means that more frames follow. The last frame arrives together with state 2 and
        // is kept too, because the loop tests the state after storing.
        u16 wState = 4;
        while (wState == 4) {
            TFrameData *pt = nullptr;
            u16 wRet = f.GetNextFrame(&wState, &pt);
            EXPECT_EQ(0, wRet);
            // An error or a missing frame ends the loop, which could otherwise spin on an
            // unchanged state 4.
            if (wRet != 0 || !pt) {
                break;
            }
            at.push_back({pt->byStreamNumber, pt->dwTimeStamp, pt->dwFrameSize, pt->bKeyFrame, wState, 0});
        }
        if (pwLast) {
            *pwLast = wState;
        }
        return at;
    }

    static CTempDir *s_pDir;
    static std::string s_strAv;
    static bool s_bFfmpeg;
};

CTempDir *AsfFileTest::s_pDir = nullptr;
std::string AsfFileTest::s_strAv;
bool AsfFileTest::s_bFfmpeg = false;

TEST_F(AsfFileTest, QmzHeaderAndPlainFiles)
{
    TBytes abyAsf = ReadFileBytes(s_strAv);
    TBytes aby100(100);
    for (size_t i = 0; i < aby100.size(); i++) {
        aby100[i] = (u8)(i + 1);
    }
    struct TCase {
        const char *szName;
        TBytes abyPrefix;
        // With a block the caller expects a qmz header in front and gets its fields; without one
        // the file has to begin as plain ASF.
        bool bBlock;
        u16 wResult;
        const char *szLog;
        u16 wExtra;
    } atCases[] = {
        {"qmz file without a block", QmzHead(QMZ_MAGIC, 1, 12, 3, {}), false, NOT_ASF, "The file is not ASF!", 0},
        {"plain file with a block", {}, true, QMZ_REFUSED, "this is not qmz file\n", 0},
        {"no extra data", QmzHead(QMZ_MAGIC, 1, 12, 3, {}), true, 0, nullptr, 0},
        {"100 bytes of extra data", QmzHead(QMZ_MAGIC, 1, 112, 3, aby100), true, 0, nullptr, 100},
        {"extra data of 1024 bytes", QmzHead(QMZ_MAGIC, 1, 1036, 3, TBytes(1024, 7)), true, 0,
         "qmz file ext data more than 1024 bytes\n", 1024},
        {"version 2", QmzHead(QMZ_MAGIC, 2, 12, 3, {}), true, QMZ_REFUSED, "qmz file version[2] can't be analysed\n",
         0},
        {"decoder 4", QmzHead(QMZ_MAGIC, 1, 12, 4, {}), true, QMZ_REFUSED, "decoder id[4]\n", 0},
    };
    for (const TCase &c : atCases) {
        SCOPED_TRACE(c.szName);
        std::string strPath = Write("q.asf", Cat({c.abyPrefix, abyAsf}));
        CVxvASFFile f;
        TQmzFileHeader tBlock;
        // The fill of 0xEE shows what ReadOpen writes. In the case of 1024 extra bytes, stored as
        // 7s in the file, abyExtra[0] must be 0, which is neither the fill nor the data, so the
        // block was cleared and the data left unread.
        memset(&tBlock, 0xEE, sizeof(tBlock));
        CUlxScreenTap tTap;
        EXPECT_EQ(c.wResult, f.ReadOpen(strPath.c_str(), 900, c.bBlock ? &tBlock : nullptr));
        if (c.szLog) {
            EXPECT_NE(std::string::npos, tTap.Text().find(c.szLog));
        }
        if (c.wResult != 0) {
            EXPECT_EQ(3, f.GetPlayState());
            continue;
        }
        u16 wCount = 0;
        EXPECT_EQ(0, f.GetStreamTotal(&wCount));
        EXPECT_EQ(2, wCount);
        if (c.bBlock) {
            EXPECT_EQ(QMZ_MAGIC, tBlock.dwMagic);
            EXPECT_EQ(0x5A5A, tBlock.wReserved);
            EXPECT_EQ(c.abyPrefix.size(), tBlock.wHeaderLength);
            EXPECT_EQ(c.wExtra, tBlock.wExtraLength);
            if (c.wExtra == 100) {
                EXPECT_EQ(0, memcmp(aby100.data(), tBlock.abyExtra, 100));
            }
            if (c.wExtra == 1024) {
                EXPECT_EQ(0, tBlock.abyExtra[0]) << "extra data of 1024 bytes or more is not read";
            }
        }
        ASSERT_EQ(0, f.Start(0, FALSE, FALSE));
        std::vector<TGot> at = PullAll(f);
        // The count is compared with the file without its prefix: finding the same frames needs
        // the ASF positions shifted by the length of the qmz header.
        EXPECT_EQ(ProbePackets(s_strAv).size(), at.size());
    }
    // A qmz header cut short.
    std::string strShort = Write("short.asf", TBytes({'Q', 'M', 'Z', 'F', 1, 0}));
    CVxvASFFile f;
    TQmzFileHeader tBlock;
    // The magic is complete, but 6 of the 12 header bytes are missing. This is a read error, apart
    // from the refusal of a whole header that does not fit.
    EXPECT_EQ(QMZ_READ, f.ReadOpen(strShort.c_str(), 900, &tBlock));
}

TEST_F(AsfFileTest, HeaderChecks)
{
    TBytes abyAsf = ReadFileBytes(s_strAv);
    TBytes abyReserved = abyAsf;
    // Byte 29 is the last of the 30 leading bytes, Reserved2, which must be 2 in an ASF header.
    abyReserved[29] = 3;
    TBytes abyGuid = abyAsf;
    abyGuid[0] ^= 1;
    // A header larger than the file would be read into memory whole.
    TBytes abyHuge = abyAsf;
    AsfPutU64(&abyHuge[16], 0x7FFFFFFFull);
    TBytes abyLonger = abyAsf;
    AsfPutU64(&abyLonger[16], abyAsf.size() + 1);
    struct TCase {
        const char *szName;
        TBytes aby;
        u16 wResult;
    } atCases[] = {
        {"Reserved2 not 2", abyReserved, NOT_ASF},
        {"not a Header Object", abyGuid, NOT_ASF},
        {"header size of 2 GB", abyHuge, NOT_ASF},
        {"header one byte longer than the file", abyLonger, NOT_ASF},
        {"29 bytes", TBytes(abyAsf.begin(), abyAsf.begin() + 29), NOT_ASF},
        {"the file as ffmpeg wrote it", abyAsf, 0},
    };
    for (const TCase &c : atCases) {
        SCOPED_TRACE(c.szName);
        std::string strPath = Write("h.asf", c.aby);
        CVxvASFFile f;
        EXPECT_EQ(c.wResult, f.ReadOpen(strPath.c_str(), 900, nullptr));
    }
    CVxvASFFile f;
    EXPECT_EQ(6, f.ReadOpen(nullptr, 900, nullptr));
    EXPECT_EQ(1, f.ReadOpen((*s_pDir / "missing.asf").c_str(), 900, nullptr));
}

TEST_F(AsfFileTest, UnknownChildEndsTheWalk)
{
    TBytes abyAsf = ReadFileBytes(s_strAv);
    std::vector<TAsfChild> atChildren = HeaderChildren(abyAsf);
    int nFirstStream = -1;
    for (size_t i = 0; i < atChildren.size(); i++) {
        if (atChildren[i].nIndex == ASF_GUID_STREAM_PROPERTIES && nFirstStream < 0) {
            nFirstStream = (int)i;
        }
    }
    // An index of -1 would make WithChildren append at the end, and the case for streams behind an
    // unknown child would test something else.
    ASSERT_GT(nFirstStream, 0);
    TAsfGuid tUnknown = {0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
    TBytes abyUnknown = Obj(tUnknown, TBytes(10, 0));
    struct TCase {
        const char *szName;
        int nAt;
        std::vector<TBytes> atExtra;
        u16 wResult;
        bool bDescription;
    } atCases[] = {
        {"description read", -1, {ContentDescription()}, 0, true},
        {"description behind an unknown child", -1, {abyUnknown, ContentDescription()}, 0, false},
        {"stream properties behind an unknown child", nFirstStream, {abyUnknown}, NOT_ASF, false},
        {"a known child that is not kept is skipped", nFirstStream, {Obj(ASF_GUID_UNKNOWN, TBytes(4, 0))}, 0, false},
    };
    // An unknown GUID ends the walk without an error of its own. Whether the open fails depends on
    // what was read before: a lost description is tolerated, but a file without its stream
    // properties is refused.
    for (const TCase &c : atCases) {
        SCOPED_TRACE(c.szName);
        std::string strPath = Write("u.asf", WithChildren(abyAsf, c.nAt, c.atExtra));
        CVxvASFFile f;
        ASSERT_EQ(c.wResult, f.ReadOpen(strPath.c_str(), 900, nullptr));
        if (c.wResult != 0) {
            continue;
        }
        u16 awLen[4] = {};
        EXPECT_EQ(c.bDescription ? 0 : 5, f.GetContentDescriptionLength(&awLen[0], &awLen[1], &awLen[2], &awLen[3]));
        if (c.bDescription) {
            EXPECT_EQ(4, awLen[0]);
            EXPECT_EQ(4, awLen[1]);
            u16 awTitle[2] = {}, awAuthor[2] = {};
            TContentDescription t = {4, 4, 0, 0, awTitle, awAuthor, nullptr, nullptr};
            EXPECT_EQ(0, f.GetContentDescription(&t));
            EXPECT_EQ('T', awTitle[0]);
            EXPECT_EQ('u', awAuthor[1]);
            t.wCopyrightLength = 2;
            EXPECT_EQ(6, f.GetContentDescription(&t)) << "longer than stored";
        }
        // Frames are still found behind a longer header.
        ASSERT_EQ(0, f.Start(0, FALSE, FALSE));
        EXPECT_EQ(ProbePackets(s_strAv).size(), PullAll(f).size());
    }
}

TEST_F(AsfFileTest, StreamsAndCodecNames)
{
    CVxvASFFile f;
    ASSERT_EQ(0, f.ReadOpen(s_strAv.c_str(), 900, nullptr));
    u16 wType = 9, wLen = 0;
    u32 dwEcLen = 9;
    EXPECT_EQ(0, f.GetStreamPropertyRelativeFieldLenth(0, &wType, &dwEcLen, &wLen));
    EXPECT_EQ(VXM_STREAM_VIDEO, wType);
    u16 wVideoLen = wLen;
    EXPECT_GT(wVideoLen, 0) << "H.264 carries its parameter sets";
    EXPECT_EQ(0, f.GetStreamPropertyRelativeFieldLenth(1, &wType, &dwEcLen, &wLen));
    EXPECT_EQ(VXM_STREAM_AUDIO, wType);
    u16 wAudioLen = wLen;
    EXPECT_EQ(4, f.GetStreamPropertyRelativeFieldLenth(2, &wType, &dwEcLen, &wLen));
    EXPECT_EQ(15, f.GetStreamPropertyRelativeFieldLenth(0, nullptr, &dwEcLen, &wLen));

    // Fields only, then with the codec data in the caller's buffer.
    TStreamProperty tVideo;
    memset(&tVideo, 0, sizeof(tVideo));
    // The zeroed record carries no buffer pointer, so this call fills in the fields and the data
    // size alone. The next call, with a pointer set, relies on the size this one left.
    ASSERT_EQ(0, f.GetStreamPropertyByIndex(0, &tVideo));
    EXPECT_EQ(1, tVideo.byStreamNumber);
    // The file stores an H264 code, which the getter hands out under the system's own name.
    EXPECT_EQ(AsfFourCC("VXH4"), tVideo.tVideoMediaInfo.dwCompressionID);
    EXPECT_EQ(320u, tVideo.tVideoMediaInfo.dwImageWidth);
    EXPECT_EQ(nullptr, tVideo.tVideoMediaInfo.pbyCodecSpecificData);
    TBytes abyCodec(wVideoLen, 0xCC);
    tVideo.tVideoMediaInfo.pbyCodecSpecificData = abyCodec.data();
    ASSERT_EQ(0, f.GetStreamPropertyByIndex(0, &tVideo));
    EXPECT_EQ(abyCodec.data(), tVideo.tVideoMediaInfo.pbyCodecSpecificData);
    // ffmpeg keeps the parameter sets with start codes.
    EXPECT_EQ(TBytes({0, 0, 0, 1, 0x67}), TBytes(abyCodec.begin(), abyCodec.begin() + 5));
    tVideo.tVideoMediaInfo.dwFormatDataSize += 1;
    EXPECT_EQ(6, f.GetStreamPropertyByIndex(0, &tVideo));

    TStreamProperty tAudio;
    memset(&tAudio, 0, sizeof(tAudio));
    TBytes abyAudio(wAudioLen, 0);
    tAudio.tAudioMediaInfo.pbyCodecSpecificData = abyAudio.data();
    tAudio.tAudioMediaInfo.wCodecSpecificDataSize = wAudioLen;
    ASSERT_EQ(0, f.GetStreamPropertyByIndex(1, &tAudio));
    EXPECT_EQ(2, tAudio.byStreamNumber);
    // Stored as 0x00FF and translated on the way out, as AsfCodecNameTest checks on its own.
    EXPECT_EQ(0xA106, tAudio.tAudioMediaInfo.wCodecID_FormatTag);
    EXPECT_EQ(44100u, tAudio.tAudioMediaInfo.dwSamplesPerSecond);
    // The bits read 00010 for object type 2, AAC LC, 0100 for 44.1 kHz and 0001 for one channel.
    EXPECT_EQ(TBytes({0x12, 0x08}), TBytes(abyAudio.begin(), abyAudio.begin() + 2)) << "AAC LC, 44.1 kHz, mono";
    EXPECT_EQ(4, f.GetStreamPropertyByIndex(2, &tAudio));
    EXPECT_EQ(6, f.GetStreamPropertyByIndex(0, nullptr));

    // ffmpeg writes no error correction object.
    u16 wEc = 0;
    u32 dwEc = 0;
    EXPECT_EQ(5, f.GetErrorCorrectionType(&wEc));
    EXPECT_EQ(5, f.GetErrorCorrectionDataLength(&dwEc));
    EXPECT_EQ(5, f.GetErrorCorrectionData(nullptr, 0));

    TASFFileProperty tProp;
    ASSERT_EQ(0, f.GetASFFileProperty(&tProp));
    EXPECT_EQ(8000u, tProp.dwDataPacketSize);
    EXPECT_EQ(ReadFileBytes(s_strAv).size(), tProp.qwFileSize);
}

TEST_F(AsfFileTest, PrintAndDebugLevels)
{
    struct TCase {
        u16 wPrintLevel;
        bool bFileDump, bStreamDump;
    } atCases[] = {{900, false, false}, {101, true, false}, {102, false, true}, {401, true, true}};
    for (const TCase &c : atCases) {
        SCOPED_TRACE(c.wPrintLevel);
        CVxvASFFile f;
        CUlxScreenTap tTap;
        // Levels 101 and 102 each dump one kind of object, 401 dumps both and 900 neither. The
        // dump is written while the header is parsed, so the tap has to exist before the open.
        ASSERT_EQ(0, f.ReadOpen(s_strAv.c_str(), c.wPrintLevel, nullptr));
        std::string str = tTap.Text();
        EXPECT_EQ(c.bFileDump, str.find("CVxvASFFilePropertiesObject::DumpObject - Dumping Object Unit.") !=
                                   std::string::npos);
        EXPECT_EQ(c.bStreamDump, str.find("CVxvASFStreamPropertiesObject::DumpObject - Dumping Object Unit.") !=
                                     std::string::npos);
    }
    CVxvASFFile f;
    ASSERT_EQ(0, f.ReadOpen(s_strAv.c_str(), 900, nullptr));
    CUlxScreenTap tTap;
    f.SetDebugLevel(6);
    std::string str = tTap.Text();
    EXPECT_NE(std::string::npos, str.find("---asfLib reader interface---print asf file header object information\n"));
    EXPECT_NE(std::string::npos, str.find("DataPacketSize:[8000]\n"));
    EXPECT_NE(std::string::npos, str.find("Stream Number:[1],  stream type:[1]\n"));
    // 255 is the stored 0x00FF, printed without the translation to 0xA106.
    EXPECT_NE(std::string::npos, str.find("stream index:[1],  audio codec format ID:[255]\n"));
    f.SetDebugLevel(5);
    EXPECT_NE(std::string::npos, tTap.Text().find("is or not generate simple index object [1]\n"));
    // Level 3 reports each frame pulled.
    f.SetDebugLevel(3);
    ASSERT_EQ(0, f.Start(0, FALSE, FALSE));
    u16 wState = 0;
    TFrameData *pt = nullptr;
    ASSERT_EQ(0, f.GetNextFrame(&wState, &pt));
    str = tTap.Text();
    EXPECT_NE(std::string::npos, str.find("frameID:[1], frame size:[258], frame timestamp:[3100]\n")) << str;
}

TEST_F(AsfFileTest, DamagedAndCutFilesAreReadWithinBounds)
{
    // Under the sanitizer build this shows every read stays inside what the
    // file and the buffers hold; here, that each open ends with a known code.
    TBytes abyAsf = ReadFileBytes(s_strAv);
    u64 qwHeader = AsfGetU64(&abyAsf[16]);
    // The fixed seed repeats the same damage in each run as long as the ffmpeg file is the same,
    // so a traced index can be looked into again.
    std::mt19937 tRand(107);
    std::vector<TBytes> atFiles;
    for (int i = 0; i < 120; i++) {
        TBytes aby = abyAsf;
        int nFlips = 1 + (int)(tRand() % 4);
        for (int k = 0; k < nFlips; k++) {
            // Damage falls on the header and the 50-byte head of the Data Object, where the sizes
            // and counts are that steer the reader.
            aby[tRand() % (qwHeader + 50)] = (u8)tRand();
        }
        atFiles.push_back(aby);
    }
    // The cuts lie at the edges: one byte short of the 30-byte head and exactly behind it, inside
    // the children, around the end of the header, one byte short of the Data Object's head, and
    // inside the first 8000-byte packet.
    for (u64 qwCut : {u64(29), u64(30), u64(200), qwHeader - 1, qwHeader, qwHeader + 49, qwHeader + 3000}) {
        atFiles.push_back(TBytes(abyAsf.begin(), abyAsf.begin() + qwCut));
    }
    std::string strPath = *s_pDir / "damaged.asf";
    for (size_t i = 0; i < atFiles.size(); i++) {
        SCOPED_TRACE(i);
        WriteFileBytes(strPath, atFiles[i]);
        CVxvASFFile f;
        u16 wRet = f.ReadOpen(strPath.c_str(), 900, nullptr);
        EXPECT_TRUE(wRet == 0 || wRet == 2 || wRet == 10) << wRet;
        if (wRet != 0) {
            continue;
        }
        // Goes past the two streams the file had, so indexes without a stream are asked for as
        // well. The zeroed record has no buffer, so no codec data is requested.
        for (u8 by = 0; by < 4; by++) {
            TStreamProperty t;
            memset(&t, 0, sizeof(t));
            f.GetStreamPropertyByIndex(by, &t);
        }
        if (f.Start(0, FALSE, FALSE) != 0) {
            continue;
        }
        u16 wState = 4;
        // Twenty frames a file bound the time and also stop a damaged file that reports more
        // frames without end.
        for (int k = 0; k < 20 && wState == 4; k++) {
            TFrameData *pt = nullptr;
            if (f.GetNextFrame(&wState, &pt) != 0) {
                break;
            }
        }
    }
}

TEST(AsfCodecNameTest, StoredAndSystemNames)
{
    struct TCase {
        u32 dwStored;
        u32 dwSystem;
        u32 dwBack; // stored again by the writer
    } atVideo[] = {
        {AsfFourCC("H264"), AsfFourCC("VXH4"), AsfFourCC("H264")},
        {AsfFourCC("h264"), AsfFourCC("VXH4"), AsfFourCC("H264")},
        {AsfFourCC("H265"), AsfFourCC("VXH5"), AsfFourCC("H265")},
        {AsfFourCC("h265"), AsfFourCC("VXH5"), AsfFourCC("H265")},
        {AsfFourCC("XVID"), AsfFourCC("VXM4"), AsfFourCC("XVID")},
        {AsfFourCC("xvid"), AsfFourCC("VXM4"), AsfFourCC("XVID")},
        {AsfFourCC("svac"), AsfFourCC("SVAC"), AsfFourCC("SVAC")},
        {AsfFourCC("MJPG"), AsfFourCC("MJPG"), AsfFourCC("MJPG")},
    };
    // Both spellings lead to one system name, so the way back cannot restore the case: h264
    // becomes VXH4 and is stored again as H264.
    for (const TCase &c : atVideo) {
        TStreamProperty t;
        memset(&t, 0, sizeof(t));
        t.wStreamType = VXM_STREAM_VIDEO;
        t.tVideoMediaInfo.dwCompressionID = c.dwStored;
        AsfCodecToSystem(&t);
        EXPECT_EQ(c.dwSystem, t.tVideoMediaInfo.dwCompressionID);
        AsfCodecToStored(&t);
        EXPECT_EQ(c.dwBack, t.tVideoMediaInfo.dwCompressionID);
    }
    struct {
        u16 wStored, wSystem;
    } atAudio[] = {{0x00FF, 0xA106}, {0x0001, 0x0001}, {0x0055, 0x0055}};
    for (const auto &c : atAudio) {
        TStreamProperty t;
        memset(&t, 0, sizeof(t));
        t.wStreamType = VXM_STREAM_AUDIO;
        t.tAudioMediaInfo.wCodecID_FormatTag = c.wStored;
        AsfCodecToSystem(&t);
        EXPECT_EQ(c.wSystem, t.tAudioMediaInfo.wCodecID_FormatTag);
        AsfCodecToStored(&t);
        EXPECT_EQ(c.wStored, t.tAudioMediaInfo.wCodecID_FormatTag);
    }
    // Only the stream's own type is translated.
    TStreamProperty t;
    memset(&t, 0, sizeof(t));
    t.wStreamType = VXM_STREAM_OTHER;
    t.tVideoMediaInfo.dwCompressionID = AsfFourCC("H264");
    AsfCodecToSystem(&t);
    EXPECT_EQ(AsfFourCC("H264"), t.tVideoMediaInfo.dwCompressionID);
}

TEST_F(AsfFileTest, PulledFramesMatchFfprobe)
{
    CVxvASFFile f;
    ASSERT_EQ(0, f.ReadOpen(s_strAv.c_str(), 900, nullptr));
    u16 wState = 0;
    TFrameData *pt = nullptr;
    TFrameData tDummyFrame = {};
    EXPECT_EQ(6, f.GetNextFrame(&wState, &pt)) << "nothing to pull before Start";
    TASFFileProperty tProp;
    ASSERT_EQ(0, f.GetASFFileProperty(&tProp));
    ASSERT_EQ(0, f.Start(0, FALSE, FALSE));
    // Play states in these tests: 0 stopped or paused, 1 pushing by timer, 2 at the end, 3 closed,
    // 4 pulling.
    EXPECT_EQ(4, f.GetPlayState());
    u16 wLast = 0;
    std::vector<TGot> atGot = PullAll(f, &wLast);
    EXPECT_EQ(2, wLast);
    std::vector<TProbe> atWant = ProbePackets(s_strAv);
    ASSERT_GT(atWant.size(), 100u);
    // ffprobe lists a frame when its last fragment is read, this reader when
    // its first is: each stream's frames come in the same order. ffmpeg's
    // demuxer calls every audio frame a key frame, whatever the file says.
    for (int nStream = 0; nStream < 2; nStream++) {
        SCOPED_TRACE(nStream);
        std::vector<std::vector<s64>> aWant, aGot;
        for (const TProbe &p : atWant) {
            if (p.nStream == nStream) {
                // ffprobe's times have the preroll taken off and the engine's have not, so it is
                // added back before comparing.
                aWant.push_back({p.nDts + (s64)tProp.qwPreroll, p.dwSize, nStream == 0 ? p.bKey : 0});
            }
        }
        for (const TGot &g : atGot) {
            if (g.byStream == nStream + 1) {
                aGot.push_back({g.dwTime, g.dwSize, nStream == 0 ? g.bKey != 0 : 0});
            }
        }
        EXPECT_EQ(aWant, aGot);
    }
    EXPECT_EQ(atWant.size(), atGot.size());

    // The last frame was handed out with state 2; later calls answer the
    // end of the file with no frame, however often asked.
    for (int i = 0; i < 2; i++) {
        pt = &tDummyFrame;
        EXPECT_EQ(5, f.GetNextFrame(&wState, &pt));
        EXPECT_EQ(2, wState);
        EXPECT_EQ(nullptr, pt);
    }

    // The last video frame by Send Duration.
    u64 qwLast = 0;
    ASSERT_EQ(0, f.GetLastVideoFrameTime(&qwLast));
    EXPECT_GE(qwLast, tProp.qwSendDuration / 10000);
    EXPECT_LE(qwLast, atGot.back().dwTime);
}

TEST_F(AsfFileTest, StartTimes)
{
    CVxvASFFile f;
    ASSERT_EQ(0, f.ReadOpen(s_strAv.c_str(), 900, nullptr));
    TASFFileProperty tProp;
    ASSERT_EQ(0, f.GetASFFileProperty(&tProp));
    u32 dwPreroll = (u32)tProp.qwPreroll;
    ASSERT_GT(dwPreroll, 0u) << "ffmpeg writes a preroll";
    std::vector<TProbe> atAll = ProbePackets(s_strAv);
    // The earliest packet of either stream not before dwStart, in the engine's time with preroll.
    // INT64_MAX if there is none, which no frame can match.
    auto FirstAtOrAfter = [&](u32 dwStart) {
        s64 n = INT64_MAX;
        for (const TProbe &p : atAll) {
            if (p.nDts + dwPreroll >= dwStart) {
                n = std::min(n, p.nDts + (s64)dwPreroll);
            }
        }
        return n;
    };
    u32 dwPlay = (u32)(tProp.qwPlayDuration / 10000);
    struct TCase {
        const char *szName;
        u32 dwStart;
        s64 nFirst;
    } atCases[] = {
        {"0", 0, FirstAtOrAfter(0)},
        {"below the preroll", dwPreroll / 2, FirstAtOrAfter(dwPreroll)},
        {"1.5 s into the file", dwPreroll + 1500, FirstAtOrAfter(dwPreroll + 1500)},
        {"2.2 s into the file", dwPreroll + 2200, FirstAtOrAfter(dwPreroll + 2200)},
        {"beyond the play duration", dwPlay + 1, FirstAtOrAfter(0)},
    };
    for (const TCase &c : atCases) {
        SCOPED_TRACE(c.szName);
        // The same open object is started again for each case, so a Start has to set the position
        // anew. A time below the preroll acts as the preroll, and one beyond the play duration
        // begins at the front of the file.
        ASSERT_EQ(0, f.Start(c.dwStart, FALSE, FALSE));
        u16 wState = 0;
        TFrameData *pt = nullptr;
        ASSERT_EQ(0, f.GetNextFrame(&wState, &pt));
        EXPECT_EQ(c.nFirst, (s64)pt->dwTimeStamp);
    }
}

TEST_F(AsfFileTest, KeyFrameSearch)
{
    // Video only: a key frame every second, or one only at the start. The
    // index entries are pointed at the frames of each second from the first,
    // as this system's recordings count them (ffmpeg counts the preroll in).
    struct TCase {
        const char *szName;
        // Six seconds at 25 frames are 150 frames, so a group of 1000 leaves the first frame as
        // the sole key frame.
        int nGop;
        u32 dwStartIntoFile;
        bool bKeyExpected;
    } atCases[] = {
        {"key frame every second", 25, 2500, true},
        {"no key frame within a second before the start", 1000, 4500, false},
    };
    for (const TCase &c : atCases) {
        SCOPED_TRACE(c.szName);
        std::string strPath = *s_pDir / "k.asf";
        std::string strArgs = "-t 6 -f lavfi -i testsrc=size=160x120:rate=25 -c:v libx264 -preset ultrafast -bf 0 "
                              "-sc_threshold 0 -packet_size 3200 -g " + std::to_string(c.nGop);
        ASSERT_TRUE(MakeAsfWithFfmpeg(strPath, strArgs));
        {
            TBytes aby = ReadFileBytes(strPath);
            TAsfLayout tLayout;
            ASSERT_TRUE(ReadAsfLayout(aby, &tLayout));
            // The index follows the Data Object, whose size stands 16 bytes into it. In the index
            // the entry count is at offset 52 and the 6-byte entries begin at 56.
            u64 qwIndex = tLayout.qwDataPosition + AsfGetU64(&aby[tLayout.qwDataPosition + 16]);
            ASSERT_LE(qwIndex + 56, aby.size());
            u32 dwEntries = AsfGetU32(&aby[qwIndex + 52]);
            ASSERT_GE(dwEntries, 5u);
            std::vector<TProbe> at = ProbePackets(strPath);
            for (u32 k = 0; k < dwEntries; k++) {
                for (const TProbe &p : at) {
                    if (p.nDts >= (s64)k * 1000) {
                        // Packets start 50 bytes into the Data Object. With 3200-byte packets, a
                        // frame found 6450 bytes behind its start gives (6450 - 50) / 3200 =
                        // packet 2.
                        u64 qwPacket = (p.qwPos - tLayout.qwDataPosition - 50) / tLayout.dwPacketSize;
                        AsfPutU32(&aby[qwIndex + 56 + 6 * k], (u32)qwPacket);
                        break;
                    }
                }
            }
            WriteFileBytes(strPath, aby);
        }
        CVxvASFFile f;
        ASSERT_EQ(0, f.ReadOpen(strPath.c_str(), 900, nullptr));
        TASFFileProperty tProp;
        ASSERT_EQ(0, f.GetASFFileProperty(&tProp));
        u32 dwStart = (u32)tProp.qwPreroll + c.dwStartIntoFile;
        ASSERT_EQ(0, f.Start(dwStart, FALSE, TRUE));
        u16 wState = 0;
        TFrameData *pt = nullptr;
        ASSERT_EQ(0, f.GetNextFrame(&wState, &pt));
        EXPECT_EQ(c.bKeyExpected, pt->bKeyFrame != 0);
        if (c.bKeyExpected) {
            // The key frame where the index points, before the start.
            EXPECT_LE(pt->dwTimeStamp, dwStart);
            EXPECT_GE(pt->dwTimeStamp + 2000, dwStart);
        } else {
            // The search went back once and then began at the start time.
            EXPECT_GE(pt->dwTimeStamp, dwStart);
            // One frame lasts 40 ms, so this is the first frame at or after the start.
            EXPECT_LT(pt->dwTimeStamp, dwStart + 40);
        }
    }
}

TEST(AsfPlayRateTest, ModesAndFactors)
{
    struct TCase {
        u32 dwMode, dwFactor;
        u16 wMode;
        double dFactor;
    } atCases[] = {
        {1, 1, 0, 1.0}, {5, 2, 0, 1.0}, {0, 4, 0, 1.0}, {1, 2, 1, 2.0}, {2, 3, 2, 3.0}, {3, 0, 3, 0.0}, {3, 1, 0, 1.0},
    };
    CVxvASFFile f;
    // The call returns the mode it settled on, and an unknown mode or a factor of 1 falls back to
    // mode 0. One object runs through the cases, so mode 3 with factor 1 also shows that the
    // factor 0 set just before is gone.
    for (const TCase &c : atCases) {
        SCOPED_TRACE(testing::Message() << c.dwMode << "," << c.dwFactor);
        EXPECT_EQ(c.wMode, f.SetPlayRate(c.dwMode, c.dwFactor));
        EXPECT_EQ(c.wMode, f.GetRateMode());
        EXPECT_EQ(c.dFactor, f.GetRateFactor());
    }
}

// The timer entry driven by hand on a clock the test moves: each armed timer
// is taken off the list and its handler run when the clock reaches it.
class AsfFileDriveTest : public AsfFileTest {
protected:
    void SetUp() override
    {
        AsfFileTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        AsfTimers(false);
        AsfTimerMgr().SetTickSource(TFakeTick::Tick, &m_tClock);
    }
    // The manager outlives the fixture that holds the clock, so the tick source is taken back
    // before m_tClock goes away.
    void TearDown() override { AsfTimerMgr().SetTickSource(nullptr, nullptr); }

    // Runs timers until none is armed; the deliveries.
    std::vector<TGot> Drive(CVxvASFFile &f, TSink &tSink, u32 dwMaxSteps = 2000)
    {
        // The step limit ends a player that keeps arming timers.
        for (u32 i = 0; i < dwMaxSteps; i++) {
            s64 nDelay = f.GetPendingDelay();
            if (nDelay < 0) {
                break;
            }
            AsfTimerMgr().AsfDelTimer(&f);
            // The clock moves by exactly the armed delay, so a frame is delivered at its due tick
            // and a film of several seconds plays without real waiting.
            m_tClock.dwNow += (u32)nDelay;
            CVxvASFFile::AsfTimerCallback(&f, 0);
        }
        // The list can be read without the lock, because the timer thread is stopped and the
        // callback runs on this thread.
        return tSink.at;
    }
    std::string VideoWithHole(const std::string &strName, int nHoleSeconds)
    {
        std::string strPath = *s_pDir / strName;
        // gte(N,50) is 1 from frame 50 on, so that frame and the later ones are shown nHoleSeconds
        // later, which /TB turns into time base units. -t stands before -i and limits the input,
        // so the shifted frames are not cut off, and passthrough keeps ffmpeg from adding or
        // dropping frames to even the rate.
        std::string strArgs = "-t 3 -f lavfi -i testsrc=size=160x120:rate=25 -vf 'setpts=PTS+gte(N\\,50)*" +
                              std::to_string(nHoleSeconds) +
                              "/TB' -fps_mode passthrough -c:v libx264 -preset ultrafast -g 25 -bf 0";
        EXPECT_TRUE(MakeAsfWithFfmpeg(strPath, strArgs));
        return strPath;
    }

    TFakeTick m_tClock;
};

TEST_F(AsfFileDriveTest, HolesBridgedByEmptyFrames)
{
    struct TCase {
        int nHole;
        // Frame 49 lies at 1960 ms and frame 50 at 2000 + 3000 = 5000 ms. Stepping 40 ms through
        // these 3040 ms takes 75 empty frames, and the range leaves some play around that. A hole
        // of 6 seconds gets none.
        u32 dwMinEmpty, dwMaxEmpty;
    } atCases[] = {{3, 70, 76}, {6, 0, 0}};
    for (const TCase &c : atCases) {
        SCOPED_TRACE(c.nHole);
        std::string strPath = VideoWithHole("hole.asf", c.nHole);
        CVxvASFFile f;
        TSink tSink;
        ASSERT_EQ(0, f.ReadOpen(strPath.c_str(), 900, nullptr));
        ASSERT_EQ(0, f.SetFrameCallback(&tSink, TSink::OnFrame));
        ASSERT_EQ(0, f.Start(0, TRUE, FALSE));
        EXPECT_EQ(1, f.GetPlayState());
        EXPECT_EQ(0, f.GetPendingDelay());
        std::vector<TGot> at = Drive(f, tSink);
        ASSERT_FALSE(at.empty());
        EXPECT_EQ(2, at.back().wState);
        // 50 frames, the empty ones, 25 frames, and the end.
        u32 dwReal = 0, dwEmpty = 0;
        size_t nHoleAt = 0;
        for (size_t i = 0; i + 1 < at.size(); i++) {
            if (at[i].dwSize == 0) {
                if (dwEmpty++ == 0) {
                    nHoleAt = i;
                }
                // Empty frames carry on both the media time and the clock in steps of 40 ms, as
                // real frames would.
                EXPECT_EQ(at[i - 1].dwTime + 40, at[i].dwTime) << i;
                EXPECT_EQ(at[i - 1].dwClock + 40, at[i].dwClock) << i;
            } else {
                dwReal++;
            }
        }
        EXPECT_EQ(75u, dwReal);
        EXPECT_GE(dwEmpty, c.dwMinEmpty);
        EXPECT_LE(dwEmpty, c.dwMaxEmpty);
        // Before the hole, each frame at its own time on the clock.
        for (size_t i = 1; i < 50; i++) {
            EXPECT_EQ(at[i].dwTime - at[0].dwTime, at[i].dwClock - at[0].dwClock) << i;
        }
        if (c.nHole == 3) {
            EXPECT_EQ(50u, nHoleAt);
            // The frame after the hole comes about when its time says.
            const TGot &tAfter = at[50 + dwEmpty];
            // Clock time passed less media time passed, both since the first frame; the
            // subtraction is signed, so an early frame counts as well.
            s64 nLate = (s64)(tAfter.dwClock - at[0].dwClock) - (s64)(tAfter.dwTime - at[0].dwTime);
            EXPECT_LE(std::abs(nLate), 40);
        } else {
            // Not waited for: the next frame comes at once, and the ones
            // after it at their pace again.
            EXPECT_EQ(at[49].dwClock, at[50].dwClock);
            for (size_t i = 51; i < 75; i++) {
                EXPECT_EQ(at[i - 1].dwClock + 40, at[i].dwClock) << i;
            }
        }
    }
}

TEST_F(AsfFileDriveTest, RateModesAndPlayControl)
{
    std::string strPath = VideoWithHole("v.asf", 0);
    struct TCase {
        u32 dwMode, dwFactor;
        u32 dwStep; // clock between frames 40 ms apart
    } atCases[] = {{0, 1, 40}, {1, 2, 20}, {2, 2, 80}, {3, 1, 40}, {3, 5, 0}};
    // Mode 1 divides the 40 ms by the factor and mode 2 multiplies it. Mode 3 with factor 5 does
    // not wait at all, and with factor 1 it is normal play.
    for (const TCase &c : atCases) {
        SCOPED_TRACE(testing::Message() << c.dwMode << "," << c.dwFactor);
        CVxvASFFile f;
        TSink tSink;
        ASSERT_EQ(0, f.ReadOpen(strPath.c_str(), 900, nullptr));
        ASSERT_EQ(0, f.SetFrameCallback(&tSink, TSink::OnFrame));
        f.SetPlayRate(c.dwMode, c.dwFactor);
        ASSERT_EQ(0, f.Start(0, TRUE, FALSE));
        std::vector<TGot> at = Drive(f, tSink);
        ASSERT_EQ(76u, at.size());
        for (size_t i = 1; i < 75; i++) {
            EXPECT_EQ(c.dwStep, at[i].dwClock - at[i - 1].dwClock) << i;
        }
    }

    // Pause, resume and stop keep the read position.
    CVxvASFFile f;
    TSink tSink;
    ASSERT_EQ(0, f.ReadOpen(strPath.c_str(), 900, nullptr));
    ASSERT_EQ(0, f.SetFrameCallback(&tSink, TSink::OnFrame));
    ASSERT_EQ(0, f.Start(0, TRUE, FALSE));
    for (int i = 0; i < 10; i++) {
        AsfTimerMgr().AsfDelTimer(&f);
        m_tClock.dwNow += (u32)f.GetPendingDelay();
        CVxvASFFile::AsfTimerCallback(&f, 0);
    }
    ASSERT_EQ(10u, tSink.at.size());
    EXPECT_EQ(0, f.Pause());
    EXPECT_EQ(0, f.GetPlayState());
    EXPECT_EQ(-1, f.GetPendingDelay());
    // Pause also takes the timer out of the manager, so no callback can arrive for a paused file.
    EXPECT_EQ(0u, AsfTimerMgr().GetLiveCount());
    m_tClock.dwNow += 5000;
    EXPECT_EQ(0, f.Resume());
    EXPECT_EQ(1, f.GetPlayState());
    EXPECT_EQ(0, f.GetPendingDelay());
    std::vector<TGot> at = Drive(f, tSink);
    // The sink still holds the ten frames from before the pause, so the total is again 75 and the
    // end, with none lost or repeated.
    ASSERT_EQ(76u, at.size());
    EXPECT_EQ(at[9].dwTime + 40, at[10].dwTime) << "resumed at the next frame";
    // The 5000 ms of the pause move the rest of the play; they are not caught up by skipping
    // frames.
    EXPECT_EQ(at[9].dwClock + 5000, at[10].dwClock) << "and at once";
    EXPECT_EQ(2, f.GetPlayState());
    // After the end, a resume ends again at once.
    EXPECT_EQ(0, f.Resume());
    Drive(f, tSink);
    EXPECT_EQ(2, tSink.at.back().wState);
    EXPECT_EQ(0, f.Stop());
    EXPECT_EQ(0, f.GetPlayState());
    EXPECT_EQ(0, f.Close());
    EXPECT_EQ(3, f.GetPlayState());
}

// Frames pushed by the ASF timer thread against the wall clock.
class AsfFilePacingTest : public AsfFileTest {
protected:
    void SetUp() override
    {
        AsfFileTest::SetUp();
        if (!IsSkipped()) {
            // The fixture that steps timers by hand stops the thread and puts its own clock in;
            // its TearDown takes the clock out, and this call starts the thread again.
            AsfTimers(true);
        }
    }
};

// How late a plain thread wakes for 40 ms deadlines while it runs: what the
// machine's load alone costs any paced delivery.
class CWakeReference {
public:
    CWakeReference() : m_tThread([this] { Run(); }) {}
    ~CWakeReference() { Stop(); }
    void Stop()
    {
        // Joining makes the samples final, so At has to be called after Stop. The joinable test
        // lets the destructor call Stop a second time.
        m_bQuit = true;
        if (m_tThread.joinable()) {
            m_tThread.join();
        }
    }
    // The lateness at the given share of deadlines (0.5: the median).
    s64 At(double dShare)
    {
        std::vector<s64> an = m_anLate;
        std::sort(an.begin(), an.end());
        // The share must be below 1, or the index would run past the end. With 75 samples, 0.9
        // gives index 67.
        return an.empty() ? 0 : an[(size_t)(an.size() * dShare)];
    }

private:
    void Run()
    {
        auto tNext = std::chrono::steady_clock::now();
        while (!m_bQuit) {
            // The deadline advances by a fixed 40 ms and not from the moment of waking, so one
            // late wake-up does not move the later ones.
            tNext += std::chrono::milliseconds(40);
            std::this_thread::sleep_until(tNext);
            m_anLate.push_back(
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - tNext)
                    .count());
        }
    }
    std::atomic<bool> m_bQuit{false};
    std::vector<s64> m_anLate;
    // Declared last, because the thread starts in the constructor and uses the two members above,
    // which are built first.
    std::thread m_tThread;
};

TEST_F(AsfFilePacingTest, DeliveryFollowsTheWallClockRealTime)
{
    struct TCase {
        u32 dwMode, dwFactor;
        double dSpeed;
    } atCases[] = {{0, 1, 1.0}, {1, 2, 2.0}};
    for (const TCase &c : atCases) {
        SCOPED_TRACE(c.dSpeed);
        CVxvASFFile f;
        TSink tSink;
        ASSERT_EQ(0, f.ReadOpen(s_strAv.c_str(), 900, nullptr));
        ASSERT_EQ(0, f.SetFrameCallback(&tSink, TSink::OnFrame));
        f.SetPlayRate(c.dwMode, c.dwFactor);
        CWakeReference tReference;
        ASSERT_EQ(0, f.Start(0, TRUE, FALSE));
        // Pacing counts from the end of the search for the first frame.
        u32 dwBase = f.GetStartTick();
        ASSERT_TRUE(tSink.WaitState(2, 30));
        tReference.Stop();
        std::lock_guard<std::mutex> tGuard(tSink.tLock);
        const std::vector<TGot> &at = tSink.at;
        ASSERT_EQ(ProbePackets(s_strAv).size() + 1, at.size());
        // Each frame against the start: wall-clock time and media time (at
        // the rate) agree within 15 ms beyond what the load costs a plain
        // thread. A frame runs up to 10 ms early when it is delivered
        // together with the one before it. A timer found overdue waits
        // another 40 ms on the timer thread; the pace catches up after it.
        std::vector<s64> anAbs;
        for (size_t i = 0; i + 1 < at.size(); i++) {
            s64 nWall = (s64)(at[i].dwClock - dwBase);
            // Media time is divided by the speed: at 2.0 a frame 80 ms into the film is due after
            // 40 ms.
            s64 nMedia = (s64)((at[i].dwTime - at[0].dwTime) / c.dSpeed);
            // Each frame is held to the early limit, while lateness is judged by median and 90th
            // percentile, so a few late wake-ups of a busy machine do not fail the test.
            EXPECT_GE(nWall - nMedia, -15) << i;
            anAbs.push_back(std::abs(nWall - nMedia));
        }
        std::sort(anAbs.begin(), anAbs.end());
        s64 nMedian = tReference.At(0.5), n90 = tReference.At(0.9);
        EXPECT_LE(anAbs[anAbs.size() / 2], 15 + nMedian)
            << "worst " << anAbs.back() << " ms; a plain thread's median lateness " << nMedian << " ms";
        EXPECT_LE(anAbs[anAbs.size() * 9 / 10], 15 + 40 + n90)
            << "worst " << anAbs.back() << " ms; a plain thread's 90th percentile " << n90 << " ms";
    }
}

}  // namespace

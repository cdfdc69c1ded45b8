// The readers' out-parameters, preset with a pattern, on an ASF and an MP4
// recording made by ffmpeg: what each slot writes when it succeeds, and what
// it leaves (or writes) when it fails, with no file open, a stream index out
// of range, or an object the file does not hold.
#include <gtest/gtest.h>
#include <string.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "api/vxmhandles.h"
#include "api/vxmstartup.h"
#include "asf_fixture.h"
#include "core/ulxinit.h"
#include "disc_fixture.h"
#include "mediastowdll.h"
#include "ulx/ulxcore.h"

namespace readerslots {

const u8 kPattern = 0xA5;

enum EReader { SLOT_ASF, SLOT_MP4 };
enum EState {
    OPEN,    // the recording is open
    NOFILE,  // made, never opened
};

template <class T>
T Preset()
{
    T t;
    memset(static_cast<void *>(&t), kPattern, sizeof(t));
    return t;
}

template <class T>
bool Kept(const T &t)
{
    const T tPattern = Preset<T>();
    return memcmp(&t, &tPattern, sizeof(t)) == 0;
}

// A value as the table writes it: "kept" while it holds the pattern.
template <class T>
std::string Out(const T &t)
{
    return Kept(t) ? "kept" : std::to_string(t);
}

// "kept" or "written", where the value depends on the file.
template <class T>
std::string Written(const T &t)
{
    return Kept(t) ? "kept" : "written";
}

// What a call did: its result and its outputs.
std::string Did(u32 dwRet, const std::string &strOut)
{
    return std::to_string(dwRet) + " " + strOut;
}

struct TFiles {
    std::string strAsf;
    std::string strMp4;
    u64 qwAsfSize = 0;
    u64 qwMp4Size = 0;
};

struct TSlotRow {
    const char *pszSlot;
    EReader eReader;
    EState eState;
    std::string strWant;  // the result, then the outputs
    std::function<std::string(u32 dwHandle, IVxmFileReader &r, const TFiles &tFiles)> fnCall;
};

std::string FileProperty(u32 dwHandle, u64 qwSize)
{
    TASFFileProperty t = Preset<TASFFileProperty>();
    const u32 dwRet = File_GetASFFileProPerty(&t, dwHandle);
    return Did(dwRet, std::string(t.qwFileSize == qwSize ? "size" : Out(t.qwFileSize)) + " duration " +
                          Written(t.qwPlayDuration) + " preroll " + Written(t.qwPreroll) + " bitrate " +
                          Written(t.dwMaximumBitrate));
}

std::string StreamTotal(u32 dwHandle)
{
    u16 w = Preset<u16>();
    const u32 dwRet = File_GetStreamTotal(&w, dwHandle);
    return Did(dwRet, Out(w));
}

std::string FieldLengths(u32 dwHandle, u8 byIndex)
{
    u16 wType = Preset<u16>();
    u32 dwError = Preset<u32>();
    u16 wCodec = Preset<u16>();
    const u32 dwRet = File_GetStreamPropertyRelativeFieldLenth(byIndex, &wType, &dwError, &wCodec, dwHandle);
    return Did(dwRet, Out(wType) + " " + Out(dwError) + " " + Written(wCodec));
}

std::string PropertyByIndex(u32 dwHandle, u8 byIndex)
{
    TStreamProperty t = Preset<TStreamProperty>();
    // no buffers for variable-length data
    t.pbyErrorCorrectionData = nullptr;
    t.tVideoMediaInfo.pbyCodecSpecificData = nullptr;
    t.tAudioMediaInfo.pbyCodecSpecificData = nullptr;
    t.tVideoMediaInfo.dwFormatDataSize = 0;
    t.tAudioMediaInfo.wCodecSpecificDataSize = 0;
    t.dwErrorCorrectionDataLength = 0;
    const u32 dwRet = File_GetStreamPropertyByIndex(byIndex, &t, dwHandle);
    return Did(dwRet, Out(t.wStreamType) + " " + Written(t.byStreamNumber));
}

std::string CopyRight(u32 dwHandle)
{
    u32 dw = Preset<u32>();
    const u32 dwRet = File_CopyRight(&dw, dwHandle);
    return Did(dwRet, Out(dw));
}

std::string LastTime(u32 dwHandle, bool bKey)
{
    u32 dw = Preset<u32>();
    const u32 dwRet = bKey ? File_GetLastKeyFrameTime(&dw, dwHandle) : File_GetLastVideoFrameTime(&dw, dwHandle);
    return Did(dwRet, Written(dw));
}

std::string NextFrame(u32 dwHandle)
{
    u16 wState = Preset<u16>();
    TFrameData *pt = Preset<TFrameData *>();
    const u32 dwRet = File_GetNextFrame(&wState, &pt, dwHandle);
    return Did(dwRet, Out(wState) + " " + (Kept(pt) ? "kept" : pt == nullptr ? "null" : "frame"));
}

std::vector<TSlotRow> SlotRows()
{
    std::vector<TSlotRow> v;
    for (EReader e : {SLOT_ASF, SLOT_MP4}) {
        const bool bAsf = e == SLOT_ASF;
        // no file: the ASF class has no engine yet (15); the MP4 reader no movie (19, or 10 for the last times)
        const std::string strNone = bAsf ? "15" : "19";
        const auto Size = [bAsf](const TFiles &t) { return bAsf ? t.qwAsfSize : t.qwMp4Size; };
        v.push_back({"GetASFFileProPerty", e, OPEN,
                     // the MP4 reader leaves preroll, flags and bitrate as the caller had them
                     bAsf ? "0 size duration written preroll written bitrate written"
                          : "0 size duration written preroll kept bitrate kept",
                     [=](u32 h, IVxmFileReader &, const TFiles &t) { return FileProperty(h, Size(t)); }});
        v.push_back({"GetASFFileProPerty", e, NOFILE, strNone + " kept duration kept preroll kept bitrate kept",
                     [=](u32 h, IVxmFileReader &, const TFiles &t) { return FileProperty(h, Size(t)); }});
        v.push_back({"GetStreamTotal", e, OPEN, "0 2",
                     [](u32 h, IVxmFileReader &, const TFiles &) { return StreamTotal(h); }});
        v.push_back({"GetStreamTotal", e, NOFILE, strNone + " kept",
                     [](u32 h, IVxmFileReader &, const TFiles &) { return StreamTotal(h); }});
        // the ASF reader keeps the interface's default: nothing written
        v.push_back({"CopyRight", e, OPEN, bAsf ? "0 kept" : "0 0",
                     [](u32 h, IVxmFileReader &, const TFiles &) { return CopyRight(h); }});
        v.push_back({"GetStreamPropertyRelativeFieldLenth", e, OPEN, "0 1 0 written",
                     [](u32 h, IVxmFileReader &, const TFiles &) { return FieldLengths(h, 0); }});
        v.push_back({"GetStreamPropertyRelativeFieldLenth", e, OPEN, bAsf ? "4 kept kept kept" : "6 kept kept kept",
                     [](u32 h, IVxmFileReader &, const TFiles &) { return FieldLengths(h, 9); }});
        v.push_back({"GetStreamPropertyRelativeFieldLenth", e, NOFILE, strNone + " kept kept kept",
                     [](u32 h, IVxmFileReader &, const TFiles &) { return FieldLengths(h, 0); }});
        v.push_back({"GetStreamPropertyByIndex", e, OPEN, "0 1 written",
                     [](u32 h, IVxmFileReader &, const TFiles &) { return PropertyByIndex(h, 0); }});
        v.push_back({"GetStreamPropertyByIndex", e, OPEN, bAsf ? "4 kept kept" : "6 kept kept",
                     [](u32 h, IVxmFileReader &, const TFiles &) { return PropertyByIndex(h, 9); }});
        // the MP4 reader's pull writes the failure's code into the out state
        v.push_back({"GetNextFrame", e, NOFILE, bAsf ? "15 kept kept" : "19 19 kept",
                     [](u32 h, IVxmFileReader &, const TFiles &) { return NextFrame(h); }});
        // the ASF reader keeps the interface's default for the key frame: nothing written
        v.push_back({"GetLastKeyFrameTime", e, OPEN, bAsf ? "0 kept" : "0 written",
                     [](u32 h, IVxmFileReader &, const TFiles &) { return LastTime(h, true); }});
        v.push_back({"GetLastKeyFrameTime", e, NOFILE, bAsf ? "0 kept" : "10 kept",
                     [](u32 h, IVxmFileReader &, const TFiles &) { return LastTime(h, true); }});
        v.push_back({"GetLastVideoFrameTime", e, OPEN, "0 written",
                     [](u32 h, IVxmFileReader &, const TFiles &) { return LastTime(h, false); }});
        v.push_back({"GetLastVideoFrameTime", e, NOFILE, bAsf ? "15 kept" : "10 kept",
                     [](u32 h, IVxmFileReader &, const TFiles &) { return LastTime(h, false); }});
        // the slots that only the ASF reader gives a meaning; the MP4 reader keeps the defaults (0, nothing
        // written)
        v.push_back({"GetHeaderObjectCount", e, OPEN, bAsf ? "0 written" : "0 kept",
                     [](u32, IVxmFileReader &r, const TFiles &) {
                         u32 dw = Preset<u32>();
                         const u16 wRet = r.GetHeaderObjectCount(&dw);
                         return Did(wRet, Kept(dw) ? "kept" : "written");
                     }});
        v.push_back({"GetErrorCorrectionType", e, OPEN, bAsf ? "5 kept" : "0 kept",
                     [](u32, IVxmFileReader &r, const TFiles &) {
                         u16 w = Preset<u16>();
                         const u16 wRet = r.GetErrorCorrectionType(&w);
                         return Did(wRet, Out(w));
                     }});
        // the length is set to 0 before the file is asked, so a file without the object leaves 0
        v.push_back({"GetErrorCorrectionDataLength", e, OPEN, bAsf ? "5 0" : "0 kept",
                     [](u32, IVxmFileReader &r, const TFiles &) {
                         u32 dw = Preset<u32>();
                         const u16 wRet = r.GetErrorCorrectionDataLength(&dw);
                         return Did(wRet, Out(dw));
                     }});
        v.push_back({"GetContentDescriptionLength", e, OPEN, bAsf ? "0 12 0" : "0 kept kept",
                     [](u32, IVxmFileReader &r, const TFiles &) {
                         u16 aw[4];
                         memset(aw, kPattern, sizeof(aw));
                         const u16 wRet = r.GetContentDescriptionLength(&aw[0], &aw[1], &aw[2], &aw[3]);
                         return Did(wRet, Out(aw[0]) + " " + Out(aw[1]));
                     }});
    }
    return v;
}

class ReaderSlotTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        g_dwUlxQuitPauseMs = 0;
        if (!IsUlxInitd()) {
            ASSERT_TRUE(UlxInit(FALSE, 0, nullptr, 512, 1024));
        }
        File_VxmFileStartUp();
        s_pDir = new CTempDir();
        s_tFiles.strAsf = *s_pDir / "rec.asf";
        s_tFiles.strMp4 = *s_pDir / "rec.mp4";
        if (HaveTool("ffmpeg") &&
            MakeAsfWithFfmpeg(s_tFiles.strAsf, FfmpegH264AacArgs(2.0) + " -metadata title=Hello") &&
            RunShell("ffmpeg -nostdin -y -v error -i '" + s_tFiles.strAsf + "' -c copy '" + s_tFiles.strMp4 + "'") ==
                0) {
            s_tFiles.qwAsfSize = std::filesystem::file_size(s_tFiles.strAsf);
            s_tFiles.qwMp4Size = std::filesystem::file_size(s_tFiles.strMp4);
        }
    }
    static void TearDownTestSuite()
    {
        delete s_pDir;
        s_pDir = nullptr;
        File_VxmFileCleanUp();
    }
    static CTempDir *s_pDir;
    static TFiles s_tFiles;
};

CTempDir *ReaderSlotTest::s_pDir = nullptr;
TFiles ReaderSlotTest::s_tFiles;

TEST_F(ReaderSlotTest, OutParametersAreWrittenAsEachSlotSays)
{
    if (s_tFiles.qwMp4Size == 0) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    for (const TSlotRow &t : SlotRows()) {
        const std::string &strPath = t.eReader == SLOT_ASF ? s_tFiles.strAsf : s_tFiles.strMp4;
        SCOPED_TRACE(std::string(t.pszSlot) + (t.eReader == SLOT_ASF ? " asf" : " mp4") +
                     (t.eState == OPEN ? " open" : " no file"));
        u32 dwHandle = 0;
        ASSERT_EQ(0u, File_Create_Read(strPath.c_str(), &dwHandle));
        if (t.eState == OPEN) {
            ASSERT_EQ(0u, File_Open_Read(strPath.c_str(), nullptr, nullptr, nullptr, dwHandle));
        }
        std::shared_ptr<IVxmFileReader> p = VxmReaderHandles().Find(dwHandle);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(t.strWant, t.fnCall(dwHandle, *p, s_tFiles));
        p.reset();
        EXPECT_EQ(0u, File_Release_Read(dwHandle));
    }
}

}  // namespace readerslots

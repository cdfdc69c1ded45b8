// The encode module through its exports on the scripted codec library: the
// start, the slot table, each refusal of a frame in its order, the open and
// process records of every media type, the reopen rule and the encoded
// frame that the callback receives.
#include <string.h>

#include <atomic>
#include <functional>
#include <sstream>
#include <thread>

#include "aefixture.h"
#include "audio/encode/aecodec.h"
#include "core/api/rdxsubmod.h"
#include "rdxplay.h"
#include "vxaudcodec.h"

namespace {
// Stands in where a call needs a non-null callback, since a null one is refused with VXAE_ERR_NULL
// before the slot is looked at.
void NoFrame(int, __tVXFrameInfo *, void *) {}

// Splits on newlines. Text that ends in a newline gives no empty last element and empty text gives
// an empty vector, so the tests can compare the size with a number of library calls.
std::vector<std::string> Lines(const std::string &s)
{
    std::vector<std::string> as;
    std::istringstream t(s);
    for (std::string sLine; std::getline(t, sLine);) {
        as.push_back(sLine);
    }
    return as;
}
}  // namespace

// The rows run before any start, and those with null arguments expect the same answer as the
// others: the start check wraps each exported call and comes before its null checks. A later
// change that tests arguments first would show up here as VXAE_ERR_NULL.
TEST_F(AEModule, EveryCallWaitsForTheStartAndASecondStartIsHarmless)
{
    int nIndex = 0;
    int nLen = 0;
    char ach[64];
    TAePcm f(480);
    struct TCase {
        const char *szName;
        std::function<int()> fn;
    };
    const TCase atCase[] = {
        {"Cleanup", [] { return VXAE_Cleanup(); }},
        {"OpenAudio", [&] { return VXAE_OpenAudio(&nIndex); }},
        {"OpenAudio null", [] { return VXAE_OpenAudio(nullptr); }},
        {"CloseAudio", [] { return VXAE_CloseAudio(0); }},
        {"InputAudioData", [&] { return VXAE_InputAudioData(0, &f.t); }},
        {"InputAudioData null", [] { return VXAE_InputAudioData(0, nullptr); }},
        {"SetAudioCallBack", [] { return VXAE_SetAudioCallBack(0, NoFrame, nullptr); }},
        {"GetVersionEx", [&] { return VXAE_GetVersionEx(ach, &nLen); }},
    };
    for (const TCase &t : atCase) {
        EXPECT_EQ(VXAE_ERR_NOT_STARTED, t.fn()) << t.szName;
    }
    EXPECT_EQ(0, VXAE_IsStarted());
    ASSERT_EQ(0, VXAE_Startup(VXAE_MODE_DIRECT));
    EXPECT_EQ(1, VXAE_IsStarted());
    ASSERT_EQ(0, VXAE_OpenAudio(&nIndex));
    // Already started: 0, and the encoder that is open stays open.
    EXPECT_EQ(0, VXAE_Startup(VXAE_MODE_QUEUED));
    // Succeeds only while the slot still holds its encoder. Had the second start run AEMgrInit
    // again, the table would have been emptied and this call would answer VXAE_ERR_SLOT.
    EXPECT_EQ(0, VXAE_SetAudioCallBack(nIndex, NoFrame, nullptr));
    ASSERT_EQ(0, VXAE_Cleanup());
    EXPECT_EQ(0, VXAE_IsStarted());
    // The clean-up goes through the start check itself, so a second one is refused rather than
    // repeated.
    EXPECT_EQ(VXAE_ERR_NOT_STARTED, VXAE_Cleanup());
    // The clean-up closed every encoder.
    ASSERT_EQ(0, VXAE_Startup(VXAE_MODE_DIRECT));
    EXPECT_EQ(VXAE_ERR_SLOT, VXAE_CloseAudio(nIndex));
}

TEST_F(AEModule, VersionTextAndTheEnginesModuleTable)
{
    ASSERT_EQ(0, VXAE_Startup(VXAE_MODE_DIRECT));
    char ach[64];
    // The filler shows how far the call writes: the text takes bytes 0 to 28, and byte 29 must
    // still hold the filler.
    memset(ach, '#', sizeof(ach));
    int nLen = 0;
    EXPECT_EQ(0x10000, VXAE_GetVersionEx(ach, &nLen));
    ASSERT_EQ(29, nLen);
    EXPECT_EQ("vxaudioencode 0.1.0 4020 4293", std::string(ach, 29));
    EXPECT_EQ('#', ach[29]) << "no terminating zero";
    EXPECT_EQ(0x10000, VXAE_GetVersion());
    const TRdxSubModule &t = RdxSubModules()[RDX_SUB_VXAE];
    ASSERT_NE(nullptr, t.pfVersion);
    // Zeroed, and passed with a capacity one short of the array, so that the string compare below
    // finds an end even if the text comes without one.
    memset(ach, 0, sizeof(ach));
    EXPECT_EQ(29, t.pfVersion(ach, sizeof(ach) - 1));
    EXPECT_STREQ("vxaudioencode 0.1.0 4020 4293", ach);
}

// The engine's start brings the module up in mode 0; a later start answers 0.
TEST_F(AEModule, TheEnginesStartStartsTheModule)
{
    PLAYVX_SetLogConfig(RDX_LOG_CONSOLE, RDX_LOG_ERROR, nullptr, 0);
    ASSERT_EQ(1, PLAYVX_Startup());
    EXPECT_EQ(1, VXAE_IsStarted());
    EXPECT_EQ(0, VXAE_Startup(VXAE_MODE_DIRECT));
    int nIndex = -1;
    EXPECT_EQ(0, VXAE_OpenAudio(&nIndex));
    EXPECT_EQ(0, nIndex);
    PLAYVX_Cleanup();
    EXPECT_EQ(0, VXAE_IsStarted());
    // The engine has been started and cleaned up in this test, so the scripted library is handed
    // to the loader again before TearDown closes the module and unloads the script.
    Dll_StartUp(m_hScript);
}

// Fills the table, then frees slot 5 in its middle: the next open must return 5, because the
// search runs upward from 0 and stops at the first free slot.
TEST_F(AEModule, SlotTableHands16SlotsLowestFirst)
{
    ASSERT_EQ(0, VXAE_Startup(VXAE_MODE_DIRECT));
    for (int i = 0; i < VXAE_MAX_SLOTS; i++) {
        int nIndex = -1;
        ASSERT_EQ(0, VXAE_OpenAudio(&nIndex));
        ASSERT_EQ(i, nIndex);
    }
    // A value that no slot has, to show that an open refused for a full table leaves the caller's
    // index as it was.
    int nIndex = 77;
    EXPECT_EQ(VXAE_ERR_SLOT, VXAE_OpenAudio(&nIndex));
    EXPECT_EQ(77, nIndex);
    EXPECT_EQ(0, VXAE_CloseAudio(5));
    ASSERT_EQ(0, VXAE_OpenAudio(&nIndex));
    EXPECT_EQ(5, nIndex);
    // Leaves an index inside the table without an encoder, for the row "empty" below. That row
    // must answer VXAE_ERR_SLOT, where an index outside the table answers VXAE_ERR_PARAM.
    ASSERT_EQ(0, VXAE_CloseAudio(9));

    struct TCase {
        const char *szName;
        int nIndex;
        int nExpected;
    };
    // Index 16 is the first one past the table. INT_MIN is written as a difference because
    // 2147483648 does not fit an int, so its negation would not be an int constant.
    const TCase atCase[] = {{"16", 16, VXAE_ERR_PARAM},
                            {"negative", -1, VXAE_ERR_PARAM},
                            {"INT_MIN", -2147483647 - 1, VXAE_ERR_PARAM},
                            {"empty", 9, VXAE_ERR_SLOT}};
    TAePcm f(480);
    for (const TCase &t : atCase) {
        SCOPED_TRACE(t.szName);
        EXPECT_EQ(t.nExpected, VXAE_CloseAudio(t.nIndex));
        EXPECT_EQ(t.nExpected, VXAE_SetAudioCallBack(t.nIndex, NoFrame, nullptr));
        // Only the input call prints its error, and without a newline, so the captured text must
        // match exactly. The two calls above it print nothing of their own.
        const std::string sOut = StdoutOf([&] { EXPECT_EQ(t.nExpected, VXAE_InputAudioData(t.nIndex, &f.t)); });
        EXPECT_EQ("Encode Audio Frame error " + std::to_string(t.nExpected), sOut);
    }
    // Null arguments are refused before the slot is looked at.
    EXPECT_EQ(VXAE_ERR_NULL, VXAE_InputAudioData(-1, nullptr));
    EXPECT_EQ(VXAE_ERR_NULL, VXAE_SetAudioCallBack(-1, nullptr, nullptr));
    // The manager's functions are called directly here, past the exported wrappers and their null
    // checks, so these two lines test the manager's own. A slot index of -1 must not turn the
    // answer into VXAE_ERR_PARAM.
    EXPECT_EQ(VXAE_ERR_NULL, AEMgrInputAudioData(-1, nullptr));
    EXPECT_EQ(VXAE_ERR_NULL, AEMgrOpenAudio(nullptr));
}

// Each refusal in the order of the checks; none opens the codec or reaches the callback.
TEST_F(AEModule, FramesAreRefusedInTheOrderOfTheChecks)
{
    // fnChange spoils a frame that is otherwise valid. bCallBack says whether the encoder gets a
    // callback, whose absence is the last thing checked.
    struct TCase {
        const char *szName;
        std::function<void(TAePcm *)> fnChange;
        bool bCallBack;
        int nExpected;
    };
    // Rows with two faults fix the order of the checks: the expected code belongs to the fault
    // that is found first. Media type 264 is 0x108, whose low byte is 8, a valid type, so it has
    // to become 255 and not be cut to a byte. Likewise 257 channels is 0x101: the low byte alone
    // would read as one channel, so the high byte has to count as well.
    const TCase atCase[] = {
        {"media type 2", [](TAePcm *p) { p->t.dwPicFormat = 2; }, true, VXAE_ERR_PARAM},
        {"media type 13", [](TAePcm *p) { p->t.dwPicFormat = 13; }, true, VXAE_ERR_PARAM},
        {"media type 264 (8 in its low byte)", [](TAePcm *p) { p->t.dwPicFormat = 264; }, true, VXAE_ERR_PARAM},
        {"no data", [](TAePcm *p) { p->t.pData = nullptr; }, true, VXAE_ERR_PARAM},
        {"no channels", [](TAePcm *p) { p->t.wFrameRate = 0; }, true, VXAE_ERR_PARAM},
        {"3 channels", [](TAePcm *p) { p->t.wFrameRate = 3; }, true, VXAE_ERR_PARAM},
        {"257 channels", [](TAePcm *p) { p->t.wFrameRate = 257; }, true, VXAE_ERR_PARAM},
        {"11025 Hz", [](TAePcm *p) { p->t.wHeight = 11025; }, true, VXAE_ERR_PARAM},
        {"24 bits", [](TAePcm *p) { p->t.wWidth = 24; }, true, VXAE_ERR_PARAM},
        {"bad type before bad size", [](TAePcm *p) { p->t.dwPicFormat = 2, p->t.dwDataLen = 0; }, true,
         VXAE_ERR_PARAM},
        {"0 bytes", [](TAePcm *p) { p->t.dwDataLen = 0; }, true, VXAE_ERR_FRAME_SIZE},
        {"32769 bytes", [](TAePcm *p) { p->t.dwDataLen = 32769; }, true, VXAE_ERR_FRAME_SIZE},
        {"bad size before no callback", [](TAePcm *p) { p->t.dwDataLen = 0; }, false, VXAE_ERR_FRAME_SIZE},
        {"no callback", [](TAePcm *) {}, false, VXAE_ERR_NULL},
    };
    ASSERT_EQ(0, VXAE_Startup(VXAE_MODE_DIRECT));
    for (const TCase &t : atCase) {
        SCOPED_TRACE(t.szName);
        // A new encoder for each row, as a callback set by the row before would otherwise still be
        // there in the rows that want none.
        int nIndex = -1;
        ASSERT_EQ(0, VXAE_OpenAudio(&nIndex));
        if (t.bCallBack) {
            ASSERT_EQ(0, VXAE_SetAudioCallBack(nIndex, TAeGot::OnFrame, &m_tGot));
        }
        // The buffer is larger than the longest length claimed below, 32769, so a row can raise
        // dwDataLen without pointing past the data. The length is then set to a valid 480 before
        // the row's change.
        TAePcm f(33000);
        f.t.dwDataLen = 480;
        t.fnChange(&f);
        const std::string sOut = StdoutOf([&] { EXPECT_EQ(t.nExpected, VXAE_InputAudioData(nIndex, &f.t)); });
        EXPECT_EQ("Encode Audio Frame error " + std::to_string(t.nExpected), sOut);
        // No record at all: the refusal came before the codec library was asked to open or encode
        // anything.
        EXPECT_EQ("", TakeCalls());
        ASSERT_EQ(0, VXAE_CloseAudio(nIndex));
    }
    EXPECT_TRUE(m_tGot.atFrame.empty());
    // The bounds themselves pass: 1 byte and 32768 bytes.
    const int nIndex = [this] {
        int n = -1;
        EXPECT_EQ(0, VXAE_OpenAudio(&n));
        EXPECT_EQ(0, VXAE_SetAudioCallBack(n, TAeGot::OnFrame, &m_tGot));
        return n;
    }();
    for (uint32_t dwLen : {1u, 32768u}) {
        TAePcm f(dwLen);
        // The scripted encoder keeps a quarter of the input, so 32768 bytes would give 8192, more
        // than the output buffer's 2048. VXAE_ERR_ENCODE therefore shows that the frame got past
        // the size check, which would have answered VXAE_ERR_FRAME_SIZE.
        EXPECT_EQ(dwLen == 1 ? 0 : VXAE_ERR_ENCODE, VXAE_InputAudioData(nIndex, &f.t)) << dwLen;
    }
}

// The open record of every media type, as the codec table gives it; a
// non-zero bitrate field counts in tens of bit/s.
TEST_F(AEModule, OpenAndProcessRecordsFollowTheCodecTable)
{
    // The first five numbers describe the frame that goes in, nField being its bitrate field.
    // nType, nBitRate, nLength and szExtra are what the open record must then show, and szStdout
    // is what must be printed.
    struct TCase {
        int nMedia;
        int nChannels;
        int nBits;
        int nRate;
        int nField;
        int nType;
        int nBitRate;
        int nLength;
        const char *szExtra;
        const char *szStdout;
        int nExpected;
    };
    // The two differ in their second number alone. For Opus a bitrate field of 3200 arrives there
    // as 32000, while the bitrate of the open record itself stays at -1000.
    const char *kOpus = "2048,-1000,1105,-1000,1,1,0,9,0,0";
    const char *kOpus32k = "2048,32000,1105,-1000,1,1,0,9,0,0";
    // Types 112 to 115 share codec type 16 and differ in bitrate, from 16000 to 40000. For type
    // 102 the bitrate changes with the sample rate, and the length is 1024 for each channel at 16
    // bits but 0 at 8 and 32 bits. The last three types pass the frame checks but have no codec:
    // they reach the library as type 255, and its refusal gives 6006.
    const TCase atCase[] = {
        {8, 1, 16, 8000, 0, 0, 64000, 240, "none", "", 0},
        {0, 1, 8, 8000, 0, 1, 64000, 480, "none", "", 0},
        {9, 1, 16, 16000, 0, 2, 64000, 576, "none", "", 0},
        {15, 1, 16, 8000, 0, 4, 16000, 80, "none", "", 0},
        {5, 1, 16, 8000, 0, 6, 40000, 256, "none", "", 0},
        {98, 1, 16, 16000, 0, 7, 32000, 640, "none", "", 0},
        {102, 1, 16, 16000, 0, 10, 48000, 1024, "none", "", 0},
        {102, 2, 16, 32000, 0, 10, 72000, 2048, "none", "", 0},
        {102, 1, 16, 44100, 0, 10, 128000, 1024, "none", "", 0},
        {102, 1, 8, 16000, 0, 10, 48000, 0, "none", "", 0},
        {102, 1, 32, 16000, 0, 10, 48000, 0, "none", "", 0},
        {105, 1, 16, 8000, 0, 14, 6700, 160, "14,1,0", "", 0},
        {112, 1, 16, 8000, 0, 16, 16000, 240, "none", "", 0},
        {113, 1, 16, 8000, 0, 16, 24000, 240, "none", "", 0},
        {114, 1, 16, 8000, 0, 16, 32000, 240, "none", "", 0},
        {115, 1, 16, 8000, 0, 16, 40000, 240, "none", "", 0},
        {117, 1, 16, 8000, 0, 20, -1000, 160, kOpus, "start to open opus encoder\n", 0},
        {117, 2, 16, 48000, 3200, 20, -1000, 1920, kOpus32k, "start to open opus encoder\nopus encode bitrate 3200\n",
         0},
        {8, 1, 16, 8000, 3200, 0, 32000, 240, "none", "", 0},
        {4, 1, 16, 8000, 0, 255, 0, 0, "none", "Encode Audio Frame error 6006", VXAE_ERR_OPEN},
        {18, 1, 16, 8000, 0, 255, 0, 0, "none", "Encode Audio Frame error 6006", VXAE_ERR_OPEN},
        {99, 1, 16, 8000, 0, 255, 0, 0, "none", "Encode Audio Frame error 6006", VXAE_ERR_OPEN},
    };
    const int nIndex = OpenEncoder();
    // The script numbers its handles by open calls, refused ones included, so this goes up by one
    // for each row. Until then it still names the handle of the row before, which is what the
    // close record is compared with.
    int nHandle = 0;
    for (const TCase &t : atCase) {
        const std::string sName = "media " + std::to_string(t.nMedia) + " " + std::to_string(t.nChannels) + "ch " +
                                  std::to_string(t.nBits) + "bit " + std::to_string(t.nRate) + " field " +
                                  std::to_string(t.nField);
        SCOPED_TRACE(sName);
        // 640 bytes in each row, whatever length the open record gives: the encode record must
        // show the frame's own size, not the codec's.
        TAePcm f(640, t.nMedia, t.nChannels, t.nRate, t.nBits);
        f.t.wAudBitrate = static_cast<uint16_t>(t.nField);
        NewLog();
        const std::string sOut = StdoutOf([&] { EXPECT_EQ(t.nExpected, VXAE_InputAudioData(nIndex, &f.t)); });
        EXPECT_EQ(t.szStdout, sOut);
        // The bitrate line is logged just when the field sets the bitrate of a codec other than
        // Opus, which prints its message to stdout instead. The log is new for each row, so the
        // count is the row's own.
        EXPECT_EQ(t.nField != 0 && t.nType != VXAUD_OPUS ? 1 : 0,
                  LogLines("audio enc param bitrate " + std::to_string(t.nBitRate)));
        std::vector<std::string> as = Lines(TakeCalls());
        // The codec that the row before opened is closed first.
        if (!as.empty() && as[0].rfind("encclose", 0) == 0) {
            EXPECT_EQ("encclose " + std::to_string(nHandle), as[0]);
            as.erase(as.begin());
        }
        ASSERT_FALSE(as.empty());
        nHandle++;
        const std::string sOpen = "encopen " + std::to_string(nHandle) +
                                  " size=" + std::to_string(sizeof(TAudEncParam)) + " type=" + std::to_string(t.nType) + " ch=" + std::to_string(t.nChannels) +
                                  " bits=" + std::to_string(t.nBits) + " rate=" + std::to_string(t.nRate) +
                                  " bitrate=" + std::to_string(t.nBitRate) + " length=" + std::to_string(t.nLength) +
                                  " reserved=0 arg=1 extra=" + t.szExtra;
        // After a refused open the failed record must be the last one, with no encode on a handle
        // that was never given.
        if (t.nExpected != 0) {
            EXPECT_EQ(sOpen + " failed", as[0]);
            EXPECT_EQ(1u, as.size());
            continue;
        }
        EXPECT_EQ(sOpen, as[0]);
        ASSERT_EQ(2u, as.size());
        EXPECT_EQ("encode " + std::to_string(nHandle) + " size=" + std::to_string(sizeof(TAudEncInput)) +
                      " len=640 cap=2048 out=" + std::to_string(sizeof(TAudEncOutput)) +
                      " extra=" + (t.nType == VXAUD_AMR ? "14,3,0" : "none"),
                  as[1]);
    }
}

// Each row after the one before: whether its parameters reopen the codec.
TEST_F(AEModule, NewCodecParametersReopenTheCodec)
{
    struct TCase {
        const char *szName;
        int nMedia;
        int nChannels;
        int nRate;
        int nBits;
        int nField;
        bool bReopen;
    };
    // A field of 3200 stands for 32000 bit/s, so type 113 with that field opens G.726 at the rate
    // that type 114 names, and the 114 row after it must keep the codec. For A-law and Opus a
    // changed field alone does not reopen. The order of the rows matters, since each is judged
    // against the codec left by the one before.
    const TCase atCase[] = {
        {"first frame", 112, 1, 8000, 16, 0, true},
        {"same again", 112, 1, 8000, 16, 0, false},
        {"G.726 at 24 kbit/s", 113, 1, 8000, 16, 0, true},
        {"G.726 rate from the field", 113, 1, 8000, 16, 3200, true},
        {"the same rate named by the type", 114, 1, 8000, 16, 0, false},
        {"A-law", 8, 1, 8000, 16, 0, true},
        {"A-law with a bitrate field", 8, 1, 8000, 16, 6400, false},
        {"stereo", 8, 2, 8000, 16, 0, true},
        {"16 kHz", 8, 2, 16000, 16, 0, true},
        {"8-bit", 8, 2, 16000, 8, 0, true},
        {"Opus", 117, 1, 8000, 16, 0, true},
        {"Opus at another bitrate", 117, 1, 8000, 16, 1600, false},
    };
    const int nIndex = OpenEncoder();
    for (const TCase &t : atCase) {
        SCOPED_TRACE(t.szName);
        TAePcm f(640, t.nMedia, t.nChannels, t.nRate, t.nBits);
        f.t.wAudBitrate = static_cast<uint16_t>(t.nField);
        // The capture keeps the Opus messages out of the test's output. A failed assertion leaves
        // just the lambda, and the checks below still run for the row.
        StdoutOf([&] { ASSERT_EQ(0, VXAE_InputAudioData(nIndex, &f.t)); });
        const std::string s = TakeCalls();
        EXPECT_EQ(t.bReopen, s.find("encopen") != std::string::npos) << s;
        EXPECT_NE(std::string::npos, s.find("encode ")) << s;
    }
    ASSERT_EQ(12u, m_tGot.atFrame.size());
    // The encoded frames name what was encoded: G.726 by the rate it opened at.
    const uint32_t adwMedia[] = {112, 112, 113, 114, 114, 8, 8, 8, 8, 8, 117, 117};
    for (size_t i = 0; i < 12; i++) {
        EXPECT_EQ(adwMedia[i], m_tGot.atFrame[i].dwPicFormat) << i;
    }
    // Closing the encoder closes its codec.
    ASSERT_EQ(0, VXAE_CloseAudio(nIndex));
    EXPECT_NE(std::string::npos, TakeCalls().find("encclose"));
}

// Two encoders are open with separate receivers, so that a frame fed to the second must arrive
// there and leave the first one's receiver empty.
TEST_F(AEModule, TheEncodedFrameCarriesTheFramesFields)
{
    OpenEncoder();
    int nSecond = -1;
    ASSERT_EQ(0, VXAE_OpenAudio(&nSecond));
    TAeGot tSecond;
    ASSERT_EQ(0, VXAE_SetAudioCallBack(nSecond, TAeGot::OnFrame, &tSecond));
    // The buffer has 8 bytes more than the 1152 used at first. The second frame below uses all
    // 1160, with the first 8 as its prefix, so both frames encode 1152 bytes and give 288.
    TAePcm f(1160, 9, 1, 16000, 16);
    f.t.dwDataLen = 1152;
    f.t.wAudCapLevel = 4321;
    f.t.wAudRefLevel = 1234;
    // Set so that the check for 0 below means something: this field is not carried over, unlike
    // the two levels above.
    f.t.wAudCapStatus = 77;
    ASSERT_EQ(0, VXAE_InputAudioData(nSecond, &f.t));
    ASSERT_TRUE(m_tGot.atFrame.empty());
    ASSERT_EQ(1u, tSecond.atFrame.size());
    const __tVXFrameInfo &t = tSecond.atFrame[0];
    EXPECT_EQ(nSecond, tSecond.anIndex[0]);
    EXPECT_EQ(288u, t.dwDataLen);
    EXPECT_EQ(1u, t.dwDataKind);
    EXPECT_EQ(7, t.nFrameID);
    // The exported call narrows the timestamp to 32 bits, so the fixture's 0x500000123 arrives as
    // 0x123. The fixture's raw timestamp of 0x99 is dropped altogether.
    EXPECT_EQ(0x123u, t.qwTimeStamp) << "the low 32 bits";
    EXPECT_EQ(0u, t.qwRawTimeStamp) << "none from the exported call";
    EXPECT_EQ(9u, t.dwPicFormat);
    EXPECT_EQ(1, t.wFrameRate);
    EXPECT_EQ(16, t.wWidth);
    EXPECT_EQ(16000, t.wHeight);
    EXPECT_EQ(4321, t.wAudCapLevel);
    EXPECT_EQ(1234, t.wAudRefLevel);
    EXPECT_EQ(0, t.wAudCapStatus);
    // The scripted encoder keeps every fourth PCM byte.
    for (size_t i = 0; i < 288; i++) {
        ASSERT_EQ(f.aby[i * 4], tSecond.aabyData[0][i]) << i;
    }
    // The manager's own callers hand a raw timestamp and a prefix.
    TAEPcmFrame tRaw = {};
    tRaw.tRaw.pData = f.aby.data();
    tRaw.tRaw.byMediaType = 9;
    tRaw.tRaw.dwDataSize = 1160;
    // The length of the prefix, which dwDataSize includes: 1160 less 8 leaves 1152 bytes of PCM.
    tRaw.tRaw.dwReserved2 = 8;
    tRaw.tRaw.dwFrameID = 8;
    // The top bit is set, so widening it to 64 bits as a signed number would show in the high half
    // of the received timestamp.
    tRaw.tRaw.dwTimeStamp = 0xfffffff0u;
    tRaw.tRaw.qwRawTimeStamp = 0x1122334455667788ull;
    tRaw.tRaw.byFrameType = 1;
    // In this form wWidth holds the sample rate and wHeight the bits per sample, the reverse of
    // __tVXFrameInfo. The exported call swaps them; a direct caller of the manager has to fill
    // them this way round.
    tRaw.tRaw.wWidth = 16000;
    tRaw.tRaw.wHeight = 16;
    ASSERT_EQ(0, AEMgrInputAudioData(nSecond, &tRaw));
    ASSERT_EQ(2u, tSecond.atFrame.size());
    EXPECT_EQ(0x1122334455667788ull, tSecond.atFrame[1].qwRawTimeStamp);
    EXPECT_EQ(0xfffffff0ull, tSecond.atFrame[1].qwTimeStamp);
    EXPECT_EQ(288u, tSecond.atFrame[1].dwDataLen);
    EXPECT_EQ(f.aby[8], tSecond.aabyData[1][0]) << "the prefix is left out";
    EXPECT_EQ(std::string::npos, TakeCalls().find("len=1160"));
}

// A refused open leaves no codec: the next frame tries again. A refused
// encode keeps the codec.
TEST_F(AEModule, FailedOpensAndEncodesAreReportedAndRecovered)
{
    const int nIndex = OpenEncoder();
    TAePcm f(480);
    Fail(1, 0, 0);
    std::string sOut = StdoutOf([&] { EXPECT_EQ(VXAE_ERR_OPEN, VXAE_InputAudioData(nIndex, &f.t)); });
    EXPECT_EQ("Encode Audio Frame error 6006", sOut);
    EXPECT_EQ(1, LogLines("Aud Enc Open failed"));
    ASSERT_EQ(0, VXAE_InputAudioData(nIndex, &f.t));
    std::vector<std::string> as = Lines(TakeCalls());
    // The failed open, the second open and its encode. No close comes between them, since the
    // refused open left no handle to close.
    ASSERT_EQ(3u, as.size());
    EXPECT_NE(std::string::npos, as[0].find("failed"));
    EXPECT_EQ(0u, as[1].rfind("encopen 2 ", 0)) << as[1];
    Fail(0, 2, 2);
    sOut = StdoutOf([&] { EXPECT_EQ(VXAE_ERR_ENCODE, VXAE_InputAudioData(nIndex, &f.t)); });
    EXPECT_EQ("Encode Audio Frame error 6008", sOut);
    // Still the one frame from before the refusal: a failed encode does not reach the callback.
    EXPECT_EQ(1u, m_tGot.atFrame.size());
    // An output longer than the buffer is not handed on.
    Fail(0, 0, 2);
    // A quarter of 8196 is 2049, one byte more than the output buffer holds.
    TAePcm fLong(8196);
    EXPECT_EQ(VXAE_ERR_ENCODE, VXAE_InputAudioData(nIndex, &fLong.t));
    EXPECT_EQ(0, VXAE_InputAudioData(nIndex, &f.t));
    EXPECT_EQ(2u, m_tGot.atFrame.size());
    as = Lines(TakeCalls());
    // These records cover the refused encode, the overlong output and the good frame after them.
    // None may be an open, as all three ran on the same handle.
    for (const std::string &s : as) {
        EXPECT_EQ(std::string::npos, s.find("encopen")) << s;
    }
    // A close that the library refuses still empties the slot.
    EXPECT_EQ(0, VXAE_CloseAudio(nIndex));
    EXPECT_EQ("encclose 2 failed\n", TakeCalls());
    // The manager ignores the result of the encoder's Close and deletes the encoder all the same,
    // so the slot is already empty here.
    EXPECT_EQ(VXAE_ERR_SLOT, VXAE_CloseAudio(nIndex));
}

// Mode 1 encodes as mode 0 does: its queue never fills.
TEST_F(AEModule, QueuedModeEncodesEveryFrameAsItComes)
{
    const int nIndex = OpenEncoder(VXAE_MODE_QUEUED);
    TAePcm f(480);
    // 200 frames are more than three times the 64 entries of the queue, so a frame left behind on
    // each call would fill it long before the end.
    for (int i = 0; i < 200; i++) {
        f.t.nFrameID = i;
        ASSERT_EQ(0, VXAE_InputAudioData(nIndex, &f.t)) << i;
    }
    ASSERT_EQ(200u, m_tGot.atFrame.size());
    EXPECT_EQ(199, m_tGot.atFrame[199].nFrameID);
}

// Encoders of different slots run side by side; closing a slot waits for
// the input that uses it, and later input finds the slot empty.
TEST_F(AEModule, SlotsServeSeveralThreadsAndCloseWaitsForTheInput)
{
    ASSERT_EQ(0, VXAE_Startup(VXAE_MODE_DIRECT));
    const int kThreads = 4;
    const int kFrames = 300;
    // One receiver for each encoder. Its vectors have no lock of their own: the slot's lock, held
    // during the callback, and the join before the reading below are what keep them in order.
    TAeGot atGot[kThreads];
    int anIndex[kThreads];
    for (int i = 0; i < kThreads; i++) {
        ASSERT_EQ(0, VXAE_OpenAudio(&anIndex[i]));
        ASSERT_EQ(0, VXAE_SetAudioCallBack(anIndex[i], TAeGot::OnFrame, &atGot[i]));
    }
    std::vector<std::thread> at;
    std::atomic<int> nFailed{0};
    for (int i = 0; i < kThreads; i++) {
        at.emplace_back([&, i] {
            // Neighbouring threads use different codecs, so a frame that ended up with another
            // slot's encoder would show in dwPicFormat.
            TAePcm f(480, i % 2 == 0 ? 8 : 0);
            for (int k = 0; k < kFrames; k++) {
                f.t.nFrameID = k;
                nFailed += VXAE_InputAudioData(anIndex[i], &f.t) != 0;
            }
        });
    }
    for (std::thread &t : at) {
        t.join();
    }
    EXPECT_EQ(0, nFailed.load());
    for (int i = 0; i < kThreads; i++) {
        ASSERT_EQ(static_cast<size_t>(kFrames), atGot[i].atFrame.size()) << i;
        EXPECT_EQ(kFrames - 1, atGot[i].atFrame.back().nFrameID);
        EXPECT_EQ(i % 2 == 0 ? 8u : 0u, atGot[i].atFrame.back().dwPicFormat);
    }

    // The count is atomic because the main thread polls it while the feeding thread is still in
    // the callback.
    struct TCount {
        std::atomic<int> n{0};
        static void OnFrame(int, __tVXFrameInfo *, void *p) { static_cast<TCount *>(p)->n++; }
    } tCount;
    ASSERT_EQ(0, VXAE_SetAudioCallBack(anIndex[0], TCount::OnFrame, &tCount));
    std::atomic<int> nOther{0};
    std::atomic<int> nLast{0};
    std::thread tFeed([&] {
        TAePcm f(480);
        // The loop is meant to end by the closed slot. The bound just keeps the test from running
        // forever should that answer not come, and nLast would then hold something else.
        for (int k = 0; k < 200000; k++) {
            const int r = VXAE_InputAudioData(anIndex[0], &f.t);
            nOther += r != 0 && r != VXAE_ERR_SLOT;
            nLast = r;
            if (r == VXAE_ERR_SLOT) {
                break;
            }
        }
    });
    // Waits until 20 frames have come through, for about ten seconds at least before giving up, so
    // that the close below falls in the middle of a running feed.
    for (int k = 0; k < 10000 && tCount.n.load() < 20; k++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The input that finds the slot empty prints its error, so the thread is joined inside the
    // capture; otherwise the text could appear after the capture has ended.
    StdoutOf([&] {
        EXPECT_EQ(0, VXAE_CloseAudio(anIndex[0]));
        tFeed.join();
    });
    EXPECT_GE(tCount.n.load(), 20);
    // Each input either succeeded or found the slot empty. Anything else would mean that a call
    // had met the encoder half closed.
    EXPECT_EQ(0, nOther.load());
    EXPECT_EQ(VXAE_ERR_SLOT, nLast.load());
}

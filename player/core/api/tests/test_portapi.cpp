// The exported calls on a port: each reaches its operation with its
// arguments in order and hands the result back unchanged; free and invalid
// ports answer the call's failure value and reach nothing; the calls' own
// checks and exceptions; the enter and quit lines; one port's calls run one
// at a time while different ports run side by side.
#include <gtest/gtest.h>
#include <stdio.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/api/rdxengine.h"
#include "core/ulxinit.h"
#include "logcapture.h"
#include "rdxplay.h"
#include "recproxy.h"
#include "testproxy.h"

namespace {
// Writes a pointer as the recording proxy is expected to write it, so the two texts can be
// compared. With %p a null pointer gives "(nil)" under glibc, and 32 characters are enough for a
// 64-bit address.
std::string Hex(const void *p)
{
    char ach[32];
    snprintf(ach, sizeof(ach), "%p", p);
    return ach;
}
template <typename F>
std::string HexFn(F pf)
{
    return Hex(reinterpret_cast<const void *>(pf));
}

void OnPicture(int, __tVXFrameInfo *, void *) {}
void OnPictureExt(int, __tVXFrameInfo *, int, void *, void *) {}
void OnEncType(void *) {}
void OnRunTime(int, void *, void *) {}
void OnFileEnd(int, void *) {}
void OnRawData(tagRawData *, void *) {}
void OnDraw(TVXDrawContext *, void *) {}
void OnOpaque(void) {}

// Made-up addresses that are compared as text and must not be read through. They suit the
// recording proxy and refused calls; a port of the engine's own kind should not be given them.
void *const kUser = reinterpret_cast<void *>(0x5eed);
void *const kHead = reinterpret_cast<void *>(0x4ead);
// Four elements give four different addresses, so swapped output pointers show up: GetColor must
// pass on &g_an[0] to &g_an[3] in this order.
int g_an[4];
// At namespace scope so that lambdas without a capture can take the addresses. The tests share
// these records, and AllCalls fills g_tModu and g_tFrame afresh each time it runs.
PLAYVX_MODU_CONFIG g_tModu;
VX_OSD_MODECONFIG g_tOsd;
PLAYVX_OSD_PARAM g_tOsdBmp;
PLAYVX_MRTC_RECV_STATE g_tMrtc;
RDX_RECT g_tRect;
const int32_t g_anState[2] = {1, 2};
uint8_t g_abyData[16];
tagRawData g_tFrame;

size_t LinesWith(const COutputOrder &t, const std::string &s)
{
    size_t n = 0;
    for (const std::string &sLine : t.m_tLines) {
        n += sLine.find(s) != std::string::npos ? 1 : 0;
    }
    return n;
}

// A port of another kind at port 0 and, where a case needs one, the engine's own.
class PortApi : public testing::Test {
protected:
    void SetUp() override
    {
        g_dwUlxQuitPauseMs = 0;
        RdxConfigLog(RDX_LOG_CONSOLE, 15, nullptr, 5120, 32);
        ASSERT_EQ(1, PLAYVX_Startup());
        // The tests write port 0 as a plain number, so the recording proxy has to be the first one
        // registered.
        ASSERT_EQ(0, PlayPortRegister(&m_tProxy));
    }
    void TearDown() override
    {
        PlayPortUnregister(&m_tProxy);
        // Runs even in tests that did not register the second proxy. Both ports must be gone
        // before the clean-up, since an open port keeps the engine up.
        PlayPortUnregister(&m_tSecond);
        PLAYVX_Cleanup();
        RdxUnConfigLog();
    }
    CRecordingProxy m_tProxy;
    CRecordingProxy m_tSecond;
};

struct TCall {
    const char *szName;
    std::function<int(int)> fn;
    int nFail;     // the answer for a free or invalid port
    // Left empty for calls that stop short of the operation on this kind of port; the first test
    // skips those and a later one checks them.
    std::string sReached;  // the operation and its arguments as the proxy saw them
};

// Every port call of the table, with distinct arguments.
std::vector<TCall> AllCalls()
{
    g_tFrame = tagRawData();
    g_tFrame.pData = g_abyData;
    g_tFrame.byMediaType = RDX_MEDIA_PS;
    g_tFrame.dwDataSize = sizeof(g_abyData);
    g_tFrame.dwFrameID = 31;
    // The first four fields are the denoise level, the sharpen level, the frc choice and the stab
    // choice, as the refusal messages further down show. SetModuConfig below selects all four with
    // 0xF, so each must be in range or the call would be refused before the operation. Other tests
    // store bad values here, hence the refill.
    g_tModu = PLAYVX_MODU_CONFIG{7, 8, 1, 2, {0, 0, 0, 0}};
    const std::string sUser = Hex(kUser);
    // The closing part shared by callback operations that take nothing after the user pointer;
    // those with one more argument spell their ending out.
    const std::string sCb = "," + sUser + ")";
    // Where a call changes or adds something, the text shows what the operation gets. 0x2a00001 is
    // 44040193 in decimal. StartLocalRecord goes to the extended operation with 0,0,-1,0 and its 7
    // is dropped, GetSourceBufferRemain asks for type 2, and SetVisableCallback shares an
    // operation with SetYUVDataCallback and differs in the last argument, 1 against 0. 0x100000002
    // does not fit in 32 bits, so a value cut short on the way would show.
    return {
        {"GetLastError", [](int n) { return PLAYVX_GetLastError(n); }, 37, "GetLastError()"},
        {"GetFileHeadLen", [](int n) { return PLAYVX_GetFileHeadLen(n); }, -1, "GetFileHeadLen()"},
        {"OpenStream", [](int n) { return PLAYVX_OpenStream(n, kHead, 40, 1 << 20); }, 0,
         "OpenStream(" + Hex(kHead) + ",40,1048576)"},
        {"SetStreamMode", [](int n) { return PLAYVX_SetStreamMode(n, 1); }, 0, "SetStreamMode(1)"},
        {"CloseStream", [](int n) { return PLAYVX_CloseStream(n); }, 0, "StopStream()"},
        {"Play", [](int n) { return PLAYVX_Play(n, 0x2a00001); }, 0, "PlayWndStart(44040193)"},
        {"Stop", [](int n) { return PLAYVX_Stop(n); }, 0, "PlayWndStop()"},
        {"CachedDataTime", [](int n) { return PLAYVX_CachedDataTime(n, 5000, 9); }, 0, "CachedDataTime(5000,9)"},
        {"InputStreamData", [](int n) { return PLAYVX_InputStreamData(n, &g_tFrame); }, 0,
         "InputStreamData(" + Hex(g_abyData) + ",16,31)"},
        {"InputVideoData", [](int n) { return PLAYVX_InputVideoData(n, &g_tFrame); }, 0,
         "InputVideoData(" + Hex(&g_tFrame) + ")"},
        {"InputVideoDataExt", [](int n) { return PLAYVX_InputVideoDataExt(n, kHead, kUser); }, 0,
         "InputVideoDataExt(" + Hex(kHead) + "," + sUser + ")"},
        {"InputAudioData", [](int n) { return PLAYVX_InputAudioData(n, &g_tFrame); }, 0,
         "InputAudioData(" + Hex(&g_tFrame) + ")"},
        {"NotifyRtpNTP", [](int n) { return PLAYVX_NotifyRtpNTP(n, 1, 900, 0x100000002LL); }, 0,
         "NotifyRtpNTP(1,900,4294967298)"},
        {"SetMrtcRecvState", [](int n) { return PLAYVX_SetMrtcRecvState(n, &g_tMrtc); }, 0,
         "SetMrtcRecvState(" + Hex(&g_tMrtc) + ")"},
        {"SetAudioStream", [](int n) { return PLAYVX_SetAudioStream(n, 2); }, 0, "SetAudioStream(2)"},
        {"SetDemuxAdpcm", [](int n) { return PLAYVX_SetDemuxAdpcm(n, 3); }, 0, "SetDemuxAdpcm(3)"},
        {"GetDemuxAdpcm", [](int n) { return PLAYVX_GetDemuxAdpcm(n, &g_an[0]); }, 0,
         "GetDemuxAdpcm(" + Hex(&g_an[0]) + ")"},
        {"SetDecodeDelay", [](int n) { return PLAYVX_SetDecodeDelay(n, 1200, 5, 1200); }, 0,
         "SetDecodeDelay(1200,5,1200,1560)"},
        {"SetDecoderMode", [](int n) { return PLAYVX_SetDecoderMode(n, 3); }, 0, "SetDecoderMode(3)"},
        {"EnableHwAcceleration", [](int n) { return PLAYVX_EnableHwAcceleration(n, 2); }, 0,
         "EnableHwAcceleration(2)"},
        {"SetDecodeFrameType", [](int n) { return PLAYVX_SetDecodeFrameType(n, 2); }, 0, "SetDecodeFrameType(2)"},
        {"GetDecodeFrameType", [](int n) { return PLAYVX_GetDecodeFrameType(n, &g_an[1]); }, 0,
         "GetDecodeFrameType(" + Hex(&g_an[1]) + ")"},
        {"SetDecodeState", [](int n) { return PLAYVX_SetDecodeState(n, 4, g_anState); }, 0,
         "SetDecodeState(4," + Hex(g_anState) + ")"},
        {"ResetBuffer", [](int n) { return PLAYVX_ResetBuffer(n, 3); }, 0, "ResetBuffer(3)"},
        {"SetPlaySpeed", [](int n) { return PLAYVX_SetPlaySpeed(n, 6); }, 0, "SetPlaySpeed(6)"},
        {"Fast", [](int n) { return PLAYVX_Fast(n); }, 0, "Fast()"},
        {"Slow", [](int n) { return PLAYVX_Slow(n); }, 0, "Slow()"},
        {"Pause", [](int n) { return PLAYVX_Pause(n, 1); }, 0, "SetPlayPause(1)"},
        {"OneByOne", [](int n) { return PLAYVX_OneByOne(n); }, 0, "OneByOne()"},
        {"PlayOneBack", [](int n) { return PLAYVX_PlayOneBack(n); }, 0, "PlayOneBack()"},
        {"ReversePlay", [](int n) { return PLAYVX_ReversePlay(n, 1, 4000, 1, 2); }, 0,
         "SetReversePlay(1,4000,1,2)"},
        {"RevertPlay", [](int n) { return PLAYVX_RevertPlay(n); }, 0, "RevertPlay()"},
        {"Snapshot", [](int n) { return PLAYVX_Snapshot(n, kHead); }, 0, "Snapshot(" + Hex(kHead) + ")"},
        {"SaveSnapshot", [](int n) { return PLAYVX_SaveSnapshot(n, reinterpret_cast<const char *>(&g_an[1]), 6); }, 0,
         "SaveSnapshot(" + Hex(&g_an[1]) + ",6)"},
        {"GetBmp", [](int n) { return PLAYVX_GetBmp(n, kHead, 54, &g_an[0]); }, 0,
         "GetBmp(" + Hex(kHead) + ",54," + Hex(&g_an[0]) + ")"},
        {"CatchResizePic",
         [](int n) { return PLAYVX_CatchResizePic(n, reinterpret_cast<const char *>(&g_an[3]), 640, 360, 2); }, 0,
         "CatchResizePic(" + Hex(&g_an[3]) + ",640,360,2)"},
        {"OpenFile", [](int n) { return PLAYVX_OpenFile(n, reinterpret_cast<const char *>(&g_an[2])); }, 0,
         "StartFile(" + Hex(&g_an[2]) + ")"},
        {"CloseFile", [](int n) { return PLAYVX_CloseFile(n); }, 0, "StopFile()"},
        {"StartLocalRecordExt",
         [](int n) { return PLAYVX_StartLocalRecordExt(n, reinterpret_cast<const char *>(&g_an[2]), 1, 0, 2048, 1); }, 0,
         "StartLocalRecordExt(" + Hex(&g_an[2]) + ",1,0,2048,1)"},
        {"StartLocalRecord", [](int n) { return PLAYVX_StartLocalRecord(n, reinterpret_cast<const char *>(&g_an[2]), 7); },
         0, "StartLocalRecordExt(" + Hex(&g_an[2]) + ",0,0,-1,0)"},
        {"StopLocalRecord", [](int n) { return PLAYVX_StopLocalRecord(n); }, 0, "StopLocalRecord()"},
        {"ConfigReEncode", [](int n) { return PLAYVX_ConfigReEncode(n, kHead, 17); }, 0,
         "ConfigReEncode(" + Hex(kHead) + ",17)"},
        {"SetPlayTime", [](int n) { return PLAYVX_SetPlayTime(n, 2500); }, 0, "SetPlayTime(2500)"},
        {"GetTotalFrameNum", [](int n) { return PLAYVX_GetTotalFrameNum(n); }, -1, "GetTotalFrameNum()"},
        {"GetTotalTime", [](int n) { return PLAYVX_GetTotalTime(n); }, -1, "GetTotalTime()"},
        {"GetKeyFramePos", [](int n) { return PLAYVX_GetKeyFramePos(n, 3, 4, kHead); }, 0,
         "GetKeyFramePos(3,4," + Hex(kHead) + ")"},
        {"GetNextKeyFramePos", [](int n) { return PLAYVX_GetNextKeyFramePos(n, 3, 4, kHead); }, 0,
         "GetNextKeyFramePos(3,4," + Hex(kHead) + ")"},
        {"GetCurrentFrameRate", [](int n) { return PLAYVX_GetCurrentFrameRate(n); }, -1, "GetCurrentFrameRate()"},
        {"GetPlayTime", [](int n) { return PLAYVX_GetPlayTime(n); }, -1, "GetPlayTime()"},
        {"GetPlayedFrames", [](int n) { return PLAYVX_GetPlayedFrames(n); }, -1, "GetPlayedFrames()"},
        {"GetSourceBufferRemain", [](int n) { return PLAYVX_GetSourceBufferRemain(n); }, -1,
         "GetSourceBufferRemain(2)"},
        {"GetSourceBufferRemainEx", [](int n) { return PLAYVX_GetSourceBufferRemainEx(n, 5); }, -1,
         "GetSourceBufferRemain(5)"},
        {"SetYUVDataCallback", [](int n) { return PLAYVX_SetYUVDataCallback(n, OnPicture, kUser); }, 0,
         "SetYUVDataCallback(" + HexFn(OnPicture) + "," + sUser + ",0)"},
        {"SetVisableCallback", [](int n) { return PLAYVX_SetVisableCallback(n, OnPicture, kUser); }, 0,
         "SetYUVDataCallback(" + HexFn(OnPicture) + "," + sUser + ",1)"},
        {"SetYUVDataCallbackExt", [](int n) { return PLAYVX_SetYUVDataCallbackExt(n, OnPictureExt, kUser); }, 0,
         "SetYUVDataCallbackEx(" + HexFn(OnPictureExt) + sCb},
        {"SetDecInfoCallback", [](int n) { return PLAYVX_SetDecInfoCallback(n, OnPicture, kUser); }, 0,
         "SetDecInfoCallback(" + HexFn(OnPicture) + sCb},
        {"SetPCMDataCallback", [](int n) { return PLAYVX_SetPCMDataCallback(n, OnPicture, kUser); }, 0,
         "SetPCMDataCallback(" + HexFn(OnPicture) + "," + sUser + ",1)"},
        {"SetAllocateMMCallback", [](int n) { return PLAYVX_SetAllocateMMCallback(n, OnOpaque, kUser); }, 0,
         "SetAllocateMMCallback(" + HexFn(OnOpaque) + sCb},
        {"SetRawDataCallback", [](int n) { return PLAYVX_SetRawDataCallback(n, OnRawData, kUser); }, 0,
         "SetRawDataCallback(" + HexFn(OnRawData) + sCb},
        {"SetReEncodeCallback", [](int n) { return PLAYVX_SetReEncodeCallback(n, OnPicture, kUser); }, 0,
         "SetReEncodeCallback(" + HexFn(OnPicture) + sCb},
        {"SetEncTypeChangeCallBack", [](int n) { return PLAYVX_SetEncTypeChangeCallBack(n, OnEncType, kUser); }, 0,
         "SetEncTypeChangeCallBack(" + HexFn(OnEncType) + sCb},
        {"SetSourceCallback", [](int n) { return PLAYVX_SetSourceCallback(n, 3, OnOpaque, kUser); }, 0,
         "SetSourceCallback(3," + HexFn(OnOpaque) + sCb},
        {"SetFileEndCB", [](int n) { return PLAYVX_SetFileEndCB(n, OnFileEnd, kUser); }, 0,
         "SetFileEndCB(" + HexFn(OnFileEnd) + sCb},
        {"SetRunTimeInfoCallBack", [](int n) { return PLAYVX_SetRunTimeInfoCallBack(n, OnRunTime, kUser); }, 0,
         "SetRunTimeInfoCallBack(" + HexFn(OnRunTime) + sCb},
        {"SetDrawCallBack", [](int n) { return PLAYVX_SetDrawCallBack(n, OnDraw, kUser); }, 0,
         "SetDrawCallBack(" + HexFn(OnDraw) + sCb},
        {"SetColor", [](int n) { return PLAYVX_SetColor(n, 2, 10, 20, 30, 40); }, 0, "SetColor(2,10,20,30,40)"},
        {"GetColor", [](int n) { return PLAYVX_GetColor(n, 1, &g_an[0], &g_an[1], &g_an[2], &g_an[3]); }, 0,
         "GetColor(1," + Hex(&g_an[0]) + "," + Hex(&g_an[1]) + "," + Hex(&g_an[2]) + "," + Hex(&g_an[3]) + ")"},
        {"SetDisplayRegion", [](int n) { return PLAYVX_SetDisplayRegion(n, 3, &g_tRect, 77, 1); }, 0,
         "SetDisplayRegion(3," + Hex(&g_tRect) + ",77,1)"},
        {"RefreshPlay", [](int n) { return PLAYVX_RefreshPlay(n, 4); }, 0, "RefreshPlay(4)"},
        {"VerticalSyncEnable", [](int n) { return PLAYVX_VerticalSyncEnable(n, 1); }, 0, "VerticalSyncEnable(1)"},
        {"GetPictureSize", [](int n) { return PLAYVX_GetPictureSize(n, &g_an[0], &g_an[1]); }, 0,
         "GetPictureSize(" + Hex(&g_an[0]) + "," + Hex(&g_an[1]) + ")"},
        {"SetRotateAngle", [](int n) { return PLAYVX_SetRotateAngle(n, 270); }, 0, "SetRotateAngle(270)"},
        {"FEC_Open", [](int n) { return PLAYVX_FEC_Open(n, &g_an[0], &g_an[1]); }, 0,
         "FEC_Open(" + Hex(&g_an[0]) + "," + Hex(&g_an[1]) + ")"},
        {"FEC_GetParam", [](int n) { return PLAYVX_FEC_GetParam(n, &g_an[1], nullptr); }, 0,
         "FEC_GetParam(" + Hex(&g_an[1]) + "," + Hex(nullptr) + ")"},
        {"FEC_Snap", [](int n) { return PLAYVX_FEC_Snap(n, 3, reinterpret_cast<const char *>(&g_an[2])); }, 0,
         "FEC_Snap(" + Hex(reinterpret_cast<void *>(3)) + "," + Hex(&g_an[2]) + ")"},
        {"FEC_Close", [](int n) { return PLAYVX_FEC_Close(n); }, 0, "FEC_Close()"},
        {"SetDisplayBuf", [](int n) { return PLAYVX_SetDisplayBuf(n, 4); }, 0, "SetDisplayBuf(4)"},
        {"GetDisplayBuf", [](int n) { return PLAYVX_GetDisplayBuf(n, &g_an[0], &g_an[1]); }, 0,
         "GetDisplayBuf(" + Hex(&g_an[0]) + "," + Hex(&g_an[1]) + ")"},
        {"SetOsdParam", [](int n) { return PLAYVX_SetOsdParam(n, &g_tOsdBmp, 1); }, 0,
         "SetOsdParam(" + Hex(&g_tOsdBmp) + ",1)"},
        {"SetOsdParamEx", [](int n) { return PLAYVX_SetOsdParamEx(n, &g_tOsd); }, 0,
         "SetOsdParamEx(" + Hex(&g_tOsd) + ")"},
        {"SetModuConfig", [](int n) { return PLAYVX_SetModuConfig(n, 0xF, &g_tModu, 1); }, 0,
         "SetModuConfig(15," + Hex(&g_tModu) + ",1)"},
        {"SetModuRegion", [](int n) { return PLAYVX_SetModuRegion(n, 2, kHead); }, 0,
         "SetModuRegion(2," + Hex(kHead) + ")"},
        {"GetModuConfig", [](int n) { return PLAYVX_GetModuConfig(n, &g_an[2], &g_tModu); }, 0,
         "GetModuConfig(" + Hex(&g_an[2]) + "," + Hex(&g_tModu) + ")"},
        {"DenoiseFilter", [](int n) { return PLAYVX_DenoiseFilter(n, 1, 9); }, 0, "DenoiseFilter(1,9)"},
        // Calls of the own kind only, here on a port of the own kind's marker.
        {"ConfigRenderState", [](int n) { return PLAYVX_ConfigRenderState(n, 0, 1); }, 0, ""},
        {"rdxrndstate", [](int n) { return rdxrndstate(n, 0, 1); }, 0, ""},
        {"GetDrawMode", [](int n) { return PLAYVX_GetDrawMode(n, &g_an[0]); }, 0, ""},
        {"SetTSSampleRate", [](int n) { return PLAYVX_SetTSSampleRate(n, 1, 90000); }, 0, ""},
        {"ClearWindow", [](int n) { return PLAYVX_ClearWindow(n, 2); }, 0, ""},
    };
}

TEST_F(PortApi, EachCallReachesItsOperationWithItsArgumentsAndGivesItsResultBack)
{
    // Neither 0 nor 1, so a call that turned the result into a plain yes or no would be caught.
    m_tProxy.m_nAnswer = 5;
    for (const TCall &t : AllCalls()) {
        if (t.sReached.empty()) {
            continue;
        }
        SCOPED_TRACE(t.szName);
        const int nRet = t.fn(0);
        // Take also empties the record, so each round sees its own call. The first entry alone is
        // compared, which leaves room for a call that triggers a further operation.
        std::vector<std::string> tSeen = m_tProxy.Take();
        ASSERT_FALSE(tSeen.empty());
        EXPECT_EQ(t.sReached, tSeen[0]);
        // rfind with position 0 tests for a prefix, so both buffer calls land here. They answer
        // the 77 that the recording proxy writes through the output pointer. GetLastError is left
        // out of the comparison with 5, because it reports the stored code and not the operation's
        // answer.
        if (t.sReached.rfind("GetSourceBufferRemain", 0) == 0) {
            EXPECT_EQ(77, nRet);  // the value, not the operation's result
        } else if (t.sReached != "GetLastError()") {
            EXPECT_EQ(5, nRet);
        }
    }
}

TEST_F(PortApi, InvalidAndFreePortsAnswerTheFailureValueAndReachNothing)
{
    for (const TCall &t : AllCalls()) {
        // 256 and -1 are outside the table, 7 is a number that nobody registered; the caller gets
        // the same answer for both kinds.
        for (int nPort : {256, -1, 7}) {
            SCOPED_TRACE(std::string(t.szName) + " on " + std::to_string(nPort));
            EXPECT_EQ(t.nFail, t.fn(nPort));
        }
    }
    EXPECT_TRUE(m_tProxy.Take().empty());
    // The failure value of this call is itself an error code, so an unusable port is not mistaken
    // for one without an error.
    EXPECT_EQ(37, PLAYVX_GetLastError(300));
}

TEST_F(PortApi, OwnKindCallsAndClearWindowLeaveOtherKindsAlone)
{
    // ClearWindow answers 1 although it does nothing on another kind, the other four answer 0;
    // SetTSSampleRate refuses without the log line.
    struct TOwn {
        const char *szName;
        int nRet;
        bool bLine;  // "only vexa supportted"
    } const atOwn[] = {
        {"ConfigRenderState", 0, true}, {"rdxrndstate", 0, true},  {"GetDrawMode", 0, true},
        {"SetTSSampleRate", 0, false},  {"ClearWindow", 1, false},
    };
    const std::vector<TCall> tCalls = AllCalls();
    for (const TOwn &o : atOwn) {
        SCOPED_TRACE(o.szName);
        const TCall *pt = nullptr;
        for (const TCall &t : tCalls) {
            // A name that matches no entry leaves the pointer null and fails the assertion below,
            // so a misspelt row cannot pass unseen.
            pt = std::string(t.szName) == o.szName ? &t : pt;
        }
        ASSERT_NE(nullptr, pt);
        COutputOrder tLog;
        EXPECT_EQ(o.nRet, pt->fn(0));
        // rdxrndstate logs under one of these two names and not its own, which is why the counts
        // of both are added up.
        EXPECT_EQ(o.bLine ? 1u : 0u, LinesWith(tLog, "[0]<PLAYVX_ConfigRenderState> only vexa supportted") +
                                         LinesWith(tLog, "[0]<PLAYVX_GetDrawMode> only vexa supportted"));
    }
    EXPECT_TRUE(m_tProxy.Take().empty());
    // A vendor adapter's object (its library's handle as the marker) is another kind too.
    m_tSecond.m_dwOwner = 0x7f001000;
    const int nSecond = PlayPortRegister(&m_tSecond);
    EXPECT_EQ(1, PLAYVX_ClearWindow(nSecond, 0));
    EXPECT_EQ(0, PLAYVX_ConfigRenderState(nSecond, 1, 1));
    EXPECT_TRUE(m_tSecond.Take().empty());
}

TEST_F(PortApi, OwnChecksRefuseBeforeTheOperation)
{
    // The limits are tight against the accepted values of AllCalls: a delay of 1200 passes there
    // and 1201 is refused here. The delay is unsigned, so -1 turns into 4294967295 and fails the
    // same upper limit.
    struct TCase {
        const char *szName;
        std::function<int()> fn;
        int nLastError;        // left in the interface, -1: none asked
        const char *szLine;    // a line the refusal logs, or null
        const char *szNoLine;  // a line it must not log, or null
    } const atCase[] = {
        {"SetStreamMode 2", [] { return PLAYVX_SetStreamMode(0, 2); }, -1, nullptr, "PLAYVX_SetStreamMode"},
        {"SetStreamMode -1", [] { return PLAYVX_SetStreamMode(0, -1); }, -1, nullptr, "quit PLAYVX_SetStreamMode"},
        {"SetDecodeDelay video 1201", [] { return PLAYVX_SetDecodeDelay(0, 1201, 0, 0); }, -1, nullptr,
         "enter PLAYVX_SetDecodeDelay"},
        {"SetDecodeDelay audio 1201", [] { return PLAYVX_SetDecodeDelay(0, 0, 0, 1201); }, -1, nullptr, nullptr},
        {"SetDecodeDelay -1 is above 1200", [] { return PLAYVX_SetDecodeDelay(0, static_cast<unsigned>(-1), 0, 0); },
         -1, nullptr, nullptr},
        {"InputStreamData null", [] { return PLAYVX_InputStreamData(0, nullptr); }, -1, "[0]<PLAYVX_InputStreamData> pVData NULL",
         nullptr},
        {"GetModuConfig null count", [] { return PLAYVX_GetModuConfig(0, nullptr, &g_tModu); }, 36,
         "[0]<PLAYVX_GetModuConfig> point null", nullptr},
        {"GetModuConfig null record", [] { return PLAYVX_GetModuConfig(0, &g_an[0], nullptr); }, 36, nullptr, nullptr},
        {"SetModuConfig null", [] { return PLAYVX_SetModuConfig(0, 1, nullptr, 1); }, 36,
         "[0]<PLAYVX_SetModuConfig> point null", nullptr},
        // Denoise first, even when the conversion kind is wrong as well.
        {"SetModuConfig 0x3 denoise 300",
         [] {
             // Denoise 300 and frc 7 are both wrong and 0x3 selects both, yet the denoise message
             // alone may appear: the first failure ends the checks.
             g_tModu = PLAYVX_MODU_CONFIG{300, 0, 7, 0, {0, 0, 0, 0}};
             return PLAYVX_SetModuConfig(0, 0x3, &g_tModu, 1);
         },
         1, "modu: 0x3; denoise level[0,255] 300", "frc["},
        {"SetModuConfig frc 3",
         [] {
             // Denoise 300 is wrong too, but 0x2 does not select it, so the complaint is about frc
             // 3.
             g_tModu = PLAYVX_MODU_CONFIG{300, 0, 3, 0, {0, 0, 0, 0}};
             return PLAYVX_SetModuConfig(0, 0x2, &g_tModu, 1);
         },
         1, "modu: 0x2; frc[cpu or gpu] 3", nullptr},
        {"SetModuConfig stab 0 before sharpen 256",
         [] {
             // With 0xF all four are checked: denoise 0 and frc 1 pass, then stab 0 is refused
             // before sharpen 256 is looked at.
             g_tModu = PLAYVX_MODU_CONFIG{0, 256, 1, 0, {0, 0, 0, 0}};
             return PLAYVX_SetModuConfig(0, 0xF, &g_tModu, 1);
         },
         1, "modu: 0xf; stab[UPSCALE or BOXING] 0", nullptr},
        {"SetModuConfig sharpen -1",
         [] {
             // Bit 0x8 selects sharpen, whose range starts at 0, so -1 fails at the low end where
             // 300 failed denoise at the high end.
             g_tModu = PLAYVX_MODU_CONFIG{0, -1, 1, 1, {0, 0, 0, 0}};
             return PLAYVX_SetModuConfig(0, 0x8, &g_tModu, 1);
         },
         1, "modu: 0x8; sharp level[0,255] -1", nullptr},
    };
    for (const TCase &c : atCase) {
        SCOPED_TRACE(c.szName);
        // The proxy lives through all cases, so a code left by the case before could otherwise
        // pass for this one's.
        m_tProxy.m_nLastError = 0;
        COutputOrder tLog;
        EXPECT_EQ(0, c.fn());
        const std::vector<std::string> tSeen = m_tProxy.Take();
        // The streamed part is evaluated when the check fails, so tSeen[0] is not touched while
        // the vector is empty.
        EXPECT_TRUE(tSeen.empty()) << tSeen[0];
        if (c.nLastError >= 0) {
            EXPECT_EQ(c.nLastError, m_tProxy.m_nLastError);
        }
        if (c.szLine != nullptr) {
            EXPECT_EQ(1u, LinesWith(tLog, c.szLine));
        }
        if (c.szNoLine != nullptr) {
            EXPECT_EQ(0u, LinesWith(tLog, c.szNoLine));
        }
    }
    // Modules left out of the selection are not checked.
    g_tModu = PLAYVX_MODU_CONFIG{300, 0, 1, 0, {0, 0, 0, 0}};
    // 0x2 selects frc, which is 1 and in range; denoise 300 goes through unchecked, and the call
    // reaches the operation.
    EXPECT_EQ(1, PLAYVX_SetModuConfig(0, 0x2, &g_tModu, 0));
    EXPECT_EQ(std::vector<std::string>{"SetModuConfig(2," + Hex(&g_tModu) + ",0)"}, m_tProxy.Take());
}

TEST_F(PortApi, ResetBufferRestartsTheTimestampsOfWhatItEmptied)
{
    m_tProxy.m_nAnswer = 0;  // the operation's result comes back even when it failed
    // Type 1 restarts timestamp 0 and type 2 timestamp 1; types 3 and 0 restart none. The vectors
    // compare in order, so the restart must follow the reset, and it is expected although the
    // reset answers 0 here.
    struct TCase {
        int nType;
        std::vector<std::string> tReached;
    } const atCase[] = {
        {1, {"ResetBuffer(1)", "ResetTimeStamp(0)"}},
        {2, {"ResetBuffer(2)", "ResetTimeStamp(1)"}},
        {3, {"ResetBuffer(3)"}},
        {0, {"ResetBuffer(0)"}},
    };
    for (const TCase &c : atCase) {
        SCOPED_TRACE(c.nType);
        EXPECT_EQ(0, PLAYVX_ResetBuffer(0, c.nType));
        EXPECT_EQ(c.tReached, m_tProxy.Take());
    }
}

TEST_F(PortApi, BufferRemainAnswersTheValue)
{
    // The plain call answers the value whatever the operation said; the
    // extended one only after a success.
    m_tProxy.m_nAnswer = 0;
    // Here the operation answers 0 but still writes 77. The plain call hands the 77 on, the
    // extended call turns the 0 into -1, so with it a caller can tell an empty buffer from a
    // failure.
    EXPECT_EQ(77, PLAYVX_GetSourceBufferRemain(0));
    EXPECT_EQ(-1, PLAYVX_GetSourceBufferRemainEx(0, 0));
    // A kind that keeps the interface's default writes nothing: 0, and -1.
    CTestProxy tDefault;
    const int nPort = PlayPortRegister(&tDefault);
    EXPECT_EQ(0, PLAYVX_GetSourceBufferRemain(nPort));
    EXPECT_EQ(-1, PLAYVX_GetSourceBufferRemainEx(nPort, 2));
    // TearDown does not know this local object, so it must leave the table before it goes out of
    // scope.
    PlayPortUnregister(&tDefault);
}

TEST_F(PortApi, InputStreamDataTakesOnlyProgramStreamOnTheOwnKind)
{
    int nOwn = -1;
    ASSERT_EQ(1, PLAYVX_GetPort(nullptr, 0, &nOwn));
    tagRawData t = tagRawData();
    t.pData = g_abyData;
    t.dwDataSize = sizeof(g_abyData);
    // The frame has data and a size, so the refusal is about the media type, which the log line
    // prints as a number.
    t.byMediaType = RDX_MEDIA_H264;
    {
        COutputOrder tLog;
        EXPECT_EQ(0, PLAYVX_InputStreamData(nOwn, &t));
        EXPECT_EQ(1u, LinesWith(tLog, "<PLAYVX_InputStreamData> MediaEnc: 106"));
    }
    // Other kinds read their own streams.
    EXPECT_EQ(1, PLAYVX_InputStreamData(0, &t));
    EXPECT_EQ(std::vector<std::string>{"InputStreamData(" + Hex(g_abyData) + ",16,0)"}, m_tProxy.Take());
    // An own port left open would keep the engine up past the clean-up in TearDown.
    PLAYVX_FreePort(nOwn);
}

TEST_F(PortApi, SnapshotOnTheOwnKindLeavesThirtyFourOnce)
{
    int nOwn = -1;
    ASSERT_EQ(1, PLAYVX_GetPort(nullptr, 0, &nOwn));
    EXPECT_EQ(0, PLAYVX_Snapshot(nOwn, nullptr));
    EXPECT_EQ(34, PLAYVX_GetLastError(nOwn));
    // Reading the code clears it, so the second read gives 0. A caller has to keep the value from
    // the first read.
    EXPECT_EQ(0, PLAYVX_GetLastError(nOwn));
    // Own checks of the API leave their code in the same place.
    EXPECT_EQ(0, PLAYVX_GetModuConfig(nOwn, nullptr, nullptr));
    EXPECT_EQ(36, PLAYVX_GetLastError(nOwn));
    PLAYVX_FreePort(nOwn);
}

TEST_F(PortApi, EnterAndQuitLinesNameTheCallItsArgumentsAndResult)
{
    COutputOrder tLog;
    m_tProxy.m_nAnswer = 1;
    EXPECT_EQ(1, PLAYVX_SetColor(0, 2, 10, 20, 30, 40));
    EXPECT_EQ(1, PLAYVX_Play(0, 0x2a00001));
    EXPECT_EQ(1, PLAYVX_Stop(0));
    // These three input calls and GetLastError write no enter or quit line: they are missing from
    // the expected list, and the exact size check below would catch extra lines.
    EXPECT_EQ(1, PLAYVX_InputVideoData(0, &g_tFrame));
    EXPECT_EQ(1, PLAYVX_InputAudioData(0, &g_tFrame));
    EXPECT_EQ(1, PLAYVX_InputVideoDataExt(0, nullptr, nullptr));
    EXPECT_EQ(0, PLAYVX_GetLastError(0));
    EXPECT_EQ(1, PLAYVX_SetRawDataCallback(0, nullptr, nullptr));
    std::vector<std::string> tCalls;
    for (const std::string &s : tLog.m_tLines) {
        // The blank after the bracket picks the enter and quit lines, since the messages from
        // inside a call go on with "<" there. Cutting at the match drops whatever the log puts in
        // front.
        const size_t n = s.find("[0] ");
        if (n != std::string::npos) {
            tCalls.push_back(s.substr(n));
        }
    }
    // The quit line repeats the arguments and adds the result. SetRawDataCallback appears without
    // the PLAYVX_ prefix, and the null pointers come out as (nil).
    const std::vector<std::string> tWant = {
        "[0] enter PLAYVX_SetColor,region:2,brightness:10,contrast:20,saturation:30,hue:40 ",
        "[0] quit PLAYVX_SetColor,region:2,brightness:10,contrast:20,saturation:30,hue:40,ret:1 ",
        "[0] enter PLAYVX_Play,hwnd:44040193 ",
        "[0] quit PLAYVX_Play,hwnd:44040193,ret:1 ",
        "[0] enter PLAYVX_Stop ",
        "[0] quit PLAYVX_Stop,ret:1 ",
        "[0] enter SetRawDataCallback,cb:(nil),user:(nil) ",
        "[0] quit SetRawDataCallback,cb:(nil),user:(nil),ret:1 ",
    };
    ASSERT_EQ(tWant.size(), tCalls.size());
    for (size_t i = 0; i < tWant.size(); ++i) {
        // Each line ends the text; the log may add its own line end.
        EXPECT_EQ(0u, tCalls[i].find(tWant[i])) << tCalls[i];
    }
}

TEST_F(PortApi, CallsWithoutAPortAndTheAecCalls)
{
    // The two AEC calls answer opposite values without asking the port's object: EnableAec gives 0
    // for port 300 as for port 0, and the recording proxy sees nothing.
    EXPECT_EQ(1, PLAYVX_EnableCapAEC(0, 1));
    EXPECT_EQ(0, PLAYVX_EnableAec(0, 1));
    EXPECT_EQ(0, PLAYVX_EnableAec(300, 1));
    EXPECT_TRUE(m_tProxy.Take().empty());
    COutputOrder tLog;
    // The draw mode belongs to no port. 7 is refused with the inner call's own line, and both
    // calls log their enter line, hence the 2.
    EXPECT_EQ(1, PLAYVX_SetDrawMode(2));
    EXPECT_EQ(0, PLAYVX_SetDrawMode(7));
    EXPECT_EQ(1u, LinesWith(tLog, "<CVXDevProxy_SetDrawMode> failed, ret 1 "));
    EXPECT_EQ(2u, LinesWith(tLog, "enter PLAYVX_SetDrawMode mode:"));
    // Without a port to end with, the mode would carry over into later tests, so it is set to 0 at
    // the end.
    EXPECT_EQ(1, PLAYVX_SetDrawMode(0));
}

// One operation takes 200 ms: calls on one port wait for each other, calls on
// two ports do not.
TEST_F(PortApi, OnePortSerialisesAndTwoPortsRunTogetherRealTime)
{
    const int nSecond = PlayPortRegister(&m_tSecond);
    ASSERT_EQ(1, nSecond);
    m_tProxy.m_nSleepMs = 200;
    m_tSecond.m_nSleepMs = 200;
    // Runs one call on each given port in its own thread and gives the time until both are done.
    // steady_clock is used because it does not jump when the system time is changed.
    auto Both = [](int nA, int nB) {
        const auto tStart = std::chrono::steady_clock::now();
        std::thread t1([nA] { PLAYVX_Fast(nA); });
        std::thread t2([nB] { PLAYVX_Fast(nB); });
        t1.join();
        t2.join();
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - tStart)
            .count();
    };
    // Two calls of 200 ms that wait for each other take at least 400 ms. On two ports they overlap
    // and take about 200 ms, and the limit of 300 leaves 100 ms for starting the threads.
    EXPECT_GE(Both(0, 0), 400);
    EXPECT_LT(Both(0, nSecond), 300);
    // Two calls come from the run on port 0 alone and one from the run on both ports.
    EXPECT_EQ(3u, m_tProxy.Take().size());
    EXPECT_EQ(1u, m_tSecond.Take().size());
}
}  // namespace

namespace {
// The own kind's display calls on the engine's decode and player modules.
TEST_F(PortApi, OwnPortSettingsReachTheEngineModules)
{
    int nOwn = -1;
    ASSERT_EQ(1, PLAYVX_GetPort(nullptr, 0, &nOwn));
    ASSERT_EQ(1, PLAYVX_OpenStream(nOwn, nullptr, 0, 1 << 20));
    // The lambdas capture nOwn by reference and are called while it is in scope. nError is what
    // PLAYVX_GetLastError gives right after the call; since reading clears it, a code cannot leak
    // into the next case.
    struct TCase {
        const char *szName;
        std::function<int()> fn;
        int nRet;
        int nError;
    } const atCase[] = {
        {"decoder mode", [&] { return PLAYVX_SetDecoderMode(nOwn, 0); }, 1, 0},
        {"decoder mode 5", [&] { return PLAYVX_SetDecoderMode(nOwn, 5); }, 0, 1},
        {"rotation", [&] { return PLAYVX_SetRotateAngle(nOwn, 180); }, 1, 0},
        {"back buffer", [&] { return PLAYVX_ConfigRenderState(nOwn, 0, 2); }, 1, 0},
        {"back buffer 3", [&] { return rdxrndstate(nOwn, 0, 3); }, 0, 1},
        {"vertical sync", [&] { return PLAYVX_VerticalSyncEnable(nOwn, 1); }, 1, 0},
        {"colour", [&] { return PLAYVX_SetColor(nOwn, 0, 70, 64, 64, 64); }, 1, 0},
        {"modules off", [&] {
             // The record is all zero, which is in range for denoise, the one module selected.
             PLAYVX_MODU_CONFIG t = {};
             return PLAYVX_SetModuConfig(nOwn, PLAYVX_MODU_DENOISE, &t, 0);
         }, 1, 0},
        {"module region", [&] { return PLAYVX_SetModuRegion(nOwn, 0, nullptr); }, 0, 34},
        {"frames held", [&] { return PLAYVX_GetSourceBufferRemainEx(nOwn, 0); }, 0, 0},
        {"reverse held", [&] { return PLAYVX_GetSourceBufferRemainEx(nOwn, 4); }, 0, 0},
        {"ms held", [&] { return PLAYVX_GetSourceBufferRemainEx(nOwn, 5); }, 0, 0},
        {"sound held, none yet", [&] { return PLAYVX_GetSourceBufferRemainEx(nOwn, 6); }, 0, 0},
        {"type 9", [&] { return PLAYVX_GetSourceBufferRemainEx(nOwn, 9); }, 0, 0},
        {"denoise", [&] { return PLAYVX_DenoiseFilter(nOwn, 1, 2); }, 0, 34},
        {"reset", [&] { return PLAYVX_ResetBuffer(nOwn, 1); }, 1, 0},
    };
    for (const TCase &c : atCase) {
        SCOPED_TRACE(c.szName);
        // In the table, decoder mode 5 and back buffer 3 are refused with code 1, a null module
        // region with 34. Type 9 of the remain call answers 0 and leaves no code, so a 0 from it
        // does not prove that the type exists.
        EXPECT_EQ(c.nRet, c.fn());
        EXPECT_EQ(c.nError, PLAYVX_GetLastError(nOwn));
    }
    int nModules = -1;
    PLAYVX_MODU_CONFIG tCfg = {};
    EXPECT_EQ(1, PLAYVX_GetModuConfig(nOwn, &nModules, &tCfg));
    // A count of 0 is a success here, so the return value 1 and the number of modules have to be
    // read apart.
    EXPECT_EQ(0, nModules);
    int nWidth = -1;
    int nHeight = -1;
    EXPECT_EQ(1, PLAYVX_GetPictureSize(nOwn, &nWidth, &nHeight));
    // No picture has been decoded yet, so both sizes are 0; left untouched at -1 they would add up
    // to -2.
    EXPECT_EQ(0, nWidth + nHeight);
    EXPECT_EQ(1, PLAYVX_CloseStream(nOwn));
    PLAYVX_FreePort(nOwn);
}
}  // namespace

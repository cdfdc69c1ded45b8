// The own port kind's display controls on recording stages: each operation
// in each port state (no player, no stream, not opened, stopped, playing,
// decoding) with its result, its code and the stage calls it made; the text
// OSD's checks, measurement and colour; the buffer levels by type.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/proxy/vxdevproxy.h"
#include "displaystages.h"
#include "logcapture.h"
#include "rdxfont2bmp.h"
#include "rdxlog.h"

namespace {
const RDX_HWND kWindow = 0x4600001;
// The font has to be installed at this path on the machine that runs the tests, since the
// measuring test renders with it and expects success.
const char *const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The states are reached by TPort. In the first two the creation of the player or of the decode
// stream fails; kClosed skips OpenStream; kStopped is opened but not started; kPlaying has a
// window; kDecoding has also taken one frame, so its decoder is open.
enum EState { kNoPlayer, kNoStream, kClosed, kStopped, kPlaying, kDecoding };

// Counts the lines caught since the given capture was created, so a test narrows the count by
// creating its capture late.
size_t LinesWith(const COutputOrder &t, const std::string &s)
{
    size_t n = 0;
    for (const std::string &sLine : t.m_tLines) {
        n += sLine.find(s) != std::string::npos ? 1 : 0;
    }
    return n;
}

// A proxy on recording stages, brought to a state; the calls that took are dropped.
struct TPort {
    // Declared before the proxy and therefore destroyed after it, because the proxy holds pointers
    // to these stages.
    CDisplayStages tStages;
    std::unique_ptr<CVXDevProxy> pProxy;

    explicit TPort(EState e, const std::map<std::string, int> &tFail = {})
    {
        // The create failures are set before the proxy is built, so they apply at whatever point
        // the create call comes.
        if (e == kNoPlayer) {
            tStages.m_tFail["VpCreate"] = 2206;
        }
        if (e == kNoStream) {
            tStages.m_tFail["VdCreate"] = 8;
        }
        pProxy.reset(new CVXDevProxy(0, &tStages));
        pProxy->SetInputStages(&tStages);
        pProxy->SetDisplayStages(&tStages);
        pProxy->SetPort(9);
        // The result is not checked, because the states without a player or a stream pass through
        // here as well and may be refused.
        if (e != kClosed) {
            pProxy->OpenStream(nullptr, 0, 1 << 20);
        }
        if (e == kPlaying || e == kDecoding) {
            // EXPECT rather than ASSERT, since gtest's fatal assertions return from the function
            // and cannot be used in a constructor.
            EXPECT_EQ(1, pProxy->PlayWndStart(kWindow));
        }
        if (e == kDecoding) {
            tagRawData t = H264Frame(1, 40, 0);
            EXPECT_EQ(1, pProxy->InputVideoData(&t));
        }
        // Drops a code left over from the set-up, since each case compares the code exactly, also
        // after a success.
        pProxy->GetLastError();
        // The case's own failures replace the map only now, so they cannot disturb the set-up.
        // This also removes the create failures used above.
        tStages.m_tFail = tFail;
        tStages.Take();
    }
    CVXDevProxy &P() { return *pProxy; }
};

// One row of a table: the operation, the state it starts in, and the result, code and stage calls
// expected. Rows that leave out the last two fields inject no failure and make no further check.
struct TCase {
    const char *szName;
    EState eState;
    std::function<int(CVXDevProxy &)> fn;
    int nRet;
    int nError;
    std::vector<std::string> tCalls;
    std::map<std::string, int> tFail = {};
    std::function<void(CVXDevProxy &)> fnAfter = nullptr;
};

void RunCase(const TCase &c)
{
    // The rows share the same assertion lines, so the name is what tells them apart in a failure
    // message.
    SCOPED_TRACE(c.szName);
    // Every row gets a new port, so neither state nor recorded calls pass from one row to the
    // next.
    TPort t(c.eState, c.tFail);
    EXPECT_EQ(c.nRet, c.fn(t.P()));
    EXPECT_EQ(c.nError, t.P().GetLastError());
    // Calls are compared in full and in order. An empty list therefore proves that the proxy
    // refused, or finished, without troubling a stage.
    EXPECT_EQ(c.tCalls, t.tStages.Take());
    // Runs after the calls have been taken, so what the extra check itself calls, such as
    // FEC_Close, does not count against the row.
    if (c.fnAfter) {
        c.fnAfter(t.P());
    }
}

// Only the log is shared. Ports are local to the test bodies, so they are gone before TearDown
// removes the log configuration.
class ProxyDisplay : public testing::Test {
protected:
    void SetUp() override { RdxConfigLog(RDX_LOG_CONSOLE, 15, nullptr, 5120, 32); }
    void TearDown() override { RdxUnConfigLog(); }
};

TEST_F(ProxyDisplay, ColourRegionsRefreshAndVerticalSync)
{
    // Builds a check of the four values the proxy itself keeps, as opposed to those sent to the
    // player. The numbers are captured by value because the returned function outlives this call.
    auto Colour = [](int nB, int nC, int nS, int nH) {
        return [=](CVXDevProxy &p) {
            int an[4];
            p.Color(an);
            EXPECT_EQ((std::vector<int>{nB, nC, nS, nH}), std::vector<int>(an, an + 4));
        };
    };
    // One colour value out of range, such as 129 or -1, does not fail the call: all four are
    // replaced by 64, so (0,129,10,10,10) reaches the player as (0,64,64,64,64). Region 6 succeeds
    // without a call, and a refusal by the player leaves the kept values at 64. Vertical sync asks
    // the decoder first, so a missing player shows only after that call, while a missing stream
    // ends it before any.
    const TCase atCase[] = {
        {"colour", kStopped, [](CVXDevProxy &p) { return p.SetColor(1, 10, 20, 30, 40); }, 1, 0,
         {"VpSetColor(1,10,20,30,40)"}, {}, Colour(10, 20, 30, 40)},
        {"region 6 changes nothing", kStopped, [](CVXDevProxy &p) { return p.SetColor(6, 10, 20, 30, 40); }, 1, 0,
         {}, {}, Colour(64, 64, 64, 64)},
        {"brightness 129", kStopped, [](CVXDevProxy &p) { return p.SetColor(0, 129, 10, 10, 10); }, 1, 0,
         {"VpSetColor(0,64,64,64,64)"}, {}, Colour(64, 64, 64, 64)},
        {"hue -1", kStopped, [](CVXDevProxy &p) { return p.SetColor(0, 1, 2, 3, -1); }, 1, 0,
         {"VpSetColor(0,64,64,64,64)"}, {}, nullptr},
        {"colour refused", kStopped, [](CVXDevProxy &p) { return p.SetColor(2, 1, 2, 3, 4); }, 0, 2208,
         {"VpSetColor(2,1,2,3,4)"}, {{"VpSetColor", 2208}}, Colour(64, 64, 64, 64)},
        {"colour not opened", kClosed, [](CVXDevProxy &p) { return p.SetColor(0, 1, 2, 3, 4); }, 0, 2, {}},
        {"colour without player", kNoPlayer, [](CVXDevProxy &p) { return p.SetColor(0, 1, 2, 3, 4); }, 0, 32, {}},
        {"region", kStopped, [](CVXDevProxy &p) { return p.SetDisplayRegion(3, nullptr, 77, 1); }, 1, 0,
         {"VpSetDisplayRegion(3,77,1)"}},
        {"region 16", kStopped, [](CVXDevProxy &p) { return p.SetDisplayRegion(16, nullptr, 77, 1); }, 0, 1, {}},
        {"region not opened", kClosed, [](CVXDevProxy &p) { return p.SetDisplayRegion(0, nullptr, 77, 1); }, 0, 2,
         {}, {}, [](CVXDevProxy &p) { EXPECT_EQ(0u, p.Window()); }},
        // Region 0's window is taken before the player is looked for.
        {"region 0 without player", kNoPlayer, [](CVXDevProxy &p) { return p.SetDisplayRegion(0, nullptr, 77, 1); },
         0, 32, {}, {}, [](CVXDevProxy &p) { EXPECT_EQ(77u, p.Window()); }},
        {"refresh", kStopped, [](CVXDevProxy &p) { return p.RefreshPlay(0); }, 1, 0, {"VpRefresh()"}},
        {"refresh without player", kNoPlayer, [](CVXDevProxy &p) { return p.RefreshPlay(0); }, 0, 32, {}},
        {"vertical sync", kStopped, [](CVXDevProxy &p) { return p.VerticalSyncEnable(1); }, 1, 0,
         {"VdVerticalSyncEnable(1)", "VpVerticalSyncEnable(1)"}},
        // A stream that is gone is noted; the player's answer is the result.
        {"vertical sync, stream gone", kStopped, [](CVXDevProxy &p) { return p.VerticalSyncEnable(0); }, 1, 1025,
         {"VdVerticalSyncEnable(0)", "VpVerticalSyncEnable(0)"}, {{"VdVerticalSyncEnable", 1025}}},
        {"vertical sync without stream", kNoStream, [](CVXDevProxy &p) { return p.VerticalSyncEnable(1); }, 0, 32,
         {}},
        {"vertical sync without player", kNoPlayer, [](CVXDevProxy &p) { return p.VerticalSyncEnable(1); }, 0, 32,
         {"VdVerticalSyncEnable(1)"}},
        {"clear window", kPlaying, [](CVXDevProxy &p) { return p.ClearWindow(3); }, 1, 0, {"VpClearWindow(3)"}},
        {"clear window without player", kNoPlayer, [](CVXDevProxy &p) { return p.ClearWindow(1); }, 0, 32, {}},
    };
    for (const TCase &c : atCase) {
        RunCase(c);
    }
}

TEST_F(ProxyDisplay, FisheyeIsOpenedOnceByItsPortAndNeverWithHardwareDecoding)
{
    static TFECParam s_tParam = {};
    // The value comes back in the recorded text, which is why the rows expect VpFECOpen(5).
    s_tParam.nDisplayType = 5;
    TFECParam *pParam = &s_tParam;
    auto Open = [pParam](CVXDevProxy &p) { return p.FEC_Open(pParam, nullptr); };
    // Wraps an operation so that the fisheye is opened first on the same port. The rows using it
    // therefore expect VpFECOpen(5) at the head of their calls. The operation is captured by
    // value, since the wrapper is kept in the table.
    auto OpenThen = [pParam](std::function<int(CVXDevProxy &)> fn) {
        return [pParam, fn](CVXDevProxy &p) {
            EXPECT_EQ(1, p.FEC_Open(pParam, nullptr));
            return fn(p);
        };
    };
    // Code 2 stands for the wrong state: a second open, use before opening, or hardware decoding.
    // Code 36 is a missing argument and 32 a missing player. Closing what is not open succeeds
    // without a call, but still needs a player. The snap without a path is tried on a port where
    // nothing was opened and gives 36, so the path is checked before the open state.
    const TCase atCase[] = {
        {"open", kStopped, Open, 1, 0, {"VpFECOpen(5)"}},
        {"open while playing", kPlaying, Open, 1, 0, {"VpFECOpen(5)"}},
        {"open without player", kNoPlayer, Open, 0, 32, {}},
        {"open without parameter", kStopped, [](CVXDevProxy &p) { return p.FEC_Open(nullptr, nullptr); }, 0, 36, {}},
        {"open refused by the player", kStopped, Open, 0, 1, {"VpFECOpen(5)"}, {{"VpFECOpen", 1}},
         [](CVXDevProxy &p) { EXPECT_EQ(1, p.FEC_Close()) << "never opened, so nothing to close"; }},
        {"open twice", kStopped, OpenThen(Open), 0, 2, {"VpFECOpen(5)"}},
        {"open with hardware decoding", kStopped,
         [pParam](CVXDevProxy &p) {
             // Hardware decoding is switched on before the open, so the refusal comes from the
             // proxy and the player is not asked.
             p.EnableHwAcceleration(1);
             return p.FEC_Open(pParam, nullptr);
         },
         0, 2, {}},
        {"close when not open", kStopped, [](CVXDevProxy &p) { return p.FEC_Close(); }, 1, 0, {}},
        {"close", kStopped, OpenThen([](CVXDevProxy &p) { return p.FEC_Close(); }), 1, 0,
         {"VpFECOpen(5)", "VpFECClose()"},
         {},
         [pParam](CVXDevProxy &p) { EXPECT_EQ(0, p.FEC_GetParam(pParam, nullptr)) << "closed"; }},
        {"close without player", kNoPlayer, [](CVXDevProxy &p) { return p.FEC_Close(); }, 0, 32, {}},
        {"get before open", kStopped, [pParam](CVXDevProxy &p) { return p.FEC_GetParam(pParam, nullptr); }, 0, 2, {}},
        {"set before open", kStopped, [pParam](CVXDevProxy &p) { return p.FEC_SetParam(pParam, nullptr); }, 0, 2, {}},
        {"callback before open", kStopped, [](CVXDevProxy &p) { return p.FEC_CallBack(nullptr, nullptr); }, 0, 2, {}},
        {"set", kStopped, OpenThen([pParam](CVXDevProxy &p) { return p.FEC_SetParam(pParam, nullptr); }), 1, 0,
         {"VpFECOpen(5)", "VpFECSetParam()"}},
        {"set without parameter", kStopped, OpenThen([](CVXDevProxy &p) { return p.FEC_SetParam(nullptr, nullptr); }),
         0, 36, {"VpFECOpen(5)"}},
        {"get", kStopped, OpenThen([pParam](CVXDevProxy &p) { return p.FEC_GetParam(pParam, nullptr); }), 1, 0,
         {"VpFECOpen(5)", "VpFECGetParam()"}},
        {"callback", kStopped, OpenThen([](CVXDevProxy &p) { return p.FEC_CallBack(nullptr, nullptr); }), 1, 0,
         {"VpFECOpen(5)", "VpFECCallBack()"}},
        {"snap of view 3", kStopped,
         OpenThen([](CVXDevProxy &p) { return p.FEC_Snap(reinterpret_cast<void *>(3), const_cast<char *>("a.bmp")); }),
         1, 0, {"VpFECOpen(5)", "VpFECSnap(3)"}},
        {"snap without path", kStopped, [](CVXDevProxy &p) { return p.FEC_Snap(nullptr, nullptr); }, 0, 36, {}},
        {"snap refused", kStopped,
         OpenThen([](CVXDevProxy &p) { return p.FEC_Snap(nullptr, const_cast<char *>("a.bmp")); }), 0, 3,
         {"VpFECOpen(5)", "VpFECSnap(0)"}, {{"VpFECSnap", 3}}},
    };
    for (const TCase &c : atCase) {
        RunCase(c);
    }
}

TEST_F(ProxyDisplay, VerticalSyncFigureOfTheDecoderOrThePlayer)
{
    // The codec kind decides who is asked: kind 1 the decoder, kinds 0 and 4 the player. Their raw
    // figures are read differently: a 2 from the decoder gives 0, while a 2 from the player gives
    // 1.
    struct TFigure {
        int nCodecKind;
        int nDecoder;
        int nPlayer;
        int nWant;
        const char *szCall;
    } const atCase[] = {
        {1, 2, 0, 0, "VdGetVerticalSync()"}, {1, 1, 0, 1, "VdGetVerticalSync()"},
        {0, 0, 2, 1, "VpGetVerticalSync()"}, {4, 0, 0, 0, "VpGetVerticalSync()"},
    };
    for (const TFigure &f : atCase) {
        // Gives each row its own number in a failure message: 12, 11, 2 and 40.
        SCOPED_TRACE(f.nCodecKind * 10 + f.nDecoder + f.nPlayer);
        TPort t(kStopped);
        t.tStages.m_nVdVSync = f.nDecoder;
        t.tStages.m_nVpVSync = f.nPlayer;
        int n = -1;
        EXPECT_EQ(1, t.P().GetVerticalSync(f.nCodecKind, &n));
        EXPECT_EQ(f.nWant, n);
        // Just one of the two stages may be asked; a query to the other would show up here.
        EXPECT_EQ(std::vector<std::string>{f.szCall}, t.tStages.Take());
    }
    TPort tNone(kNoPlayer);
    int n = -1;
    EXPECT_EQ(0, tNone.P().GetVerticalSync(0, &n));
    EXPECT_EQ(32, tNone.P().GetLastError());
}

TEST_F(ProxyDisplay, RotationDecoderModeAndBuffers)
{
    // Rotation, decoder mode and display buffers can be set only while the port is opened and
    // stopped; playing gives code 2 with no call. Reading the buffers is allowed during play. A
    // refused rotation leaves the angle at 0. For the back buffer the decoder is set before the
    // player, the value 3 is refused with 1, and a missing stream gives 1025 instead of the usual
    // 32. Render item 7 is accepted without a call.
    const TCase atCase[] = {
        {"rotation", kStopped, [](CVXDevProxy &p) { return p.SetRotateAngle(90); }, 1, 0, {"VpSetRotateAngle(90)"},
         {}, [](CVXDevProxy &p) { EXPECT_EQ(90, p.RotateAngle()); }},
        {"rotation while playing", kPlaying, [](CVXDevProxy &p) { return p.SetRotateAngle(90); }, 0, 2, {}},
        {"rotation 45", kStopped, [](CVXDevProxy &p) { return p.SetRotateAngle(45); }, 0, 1, {}},
        {"rotation not opened", kClosed, [](CVXDevProxy &p) { return p.SetRotateAngle(180); }, 0, 2, {}},
        {"rotation without player", kNoPlayer, [](CVXDevProxy &p) { return p.SetRotateAngle(180); }, 0, 32, {}},
        {"rotation refused", kStopped, [](CVXDevProxy &p) { return p.SetRotateAngle(270); }, 0, 2205,
         {"VpSetRotateAngle(270)"}, {{"VpSetRotateAngle", 2205}}, [](CVXDevProxy &p) { EXPECT_EQ(0, p.RotateAngle()); }},
        {"decoder mode", kStopped, [](CVXDevProxy &p) { return p.SetDecoderMode(0); }, 1, 0, {"VdSetDecoderMode(0)"},
         {}, [](CVXDevProxy &p) { EXPECT_EQ(0, p.DecoderMode()); }},
        {"decoder mode while playing", kPlaying, [](CVXDevProxy &p) { return p.SetDecoderMode(0); }, 0, 2, {}},
        {"decoder mode without stream", kNoStream, [](CVXDevProxy &p) { return p.SetDecoderMode(0); }, 0, 32, {}},
        {"draw mode", kStopped,
         [](CVXDevProxy &p) {
             // The value handed back through the pointer has to be checked inside the function,
             // because RunCase sees only the return value. The later rows that read something do
             // the same.
             int n = -1;
             const int nRet = p.GetDrawMode(&n);
             EXPECT_EQ(2, n);
             return nRet;
         },
         1, 0, {"VpGetDrawMode()"}},
        {"display buffers", kStopped, [](CVXDevProxy &p) { return p.SetDisplayBuf(4); }, 1, 0, {"VpSetDisplayBuf(4)"}},
        {"display buffers while playing", kPlaying, [](CVXDevProxy &p) { return p.SetDisplayBuf(4); }, 0, 2, {}},
        {"display buffers not opened", kClosed, [](CVXDevProxy &p) { return p.SetDisplayBuf(4); }, 0, 2, {}},
        {"display buffers read", kPlaying,
         [](CVXDevProxy &p) {
             int nCount = 0, nSurfaces = 0;
             const int nRet = p.GetDisplayBuf(&nCount, &nSurfaces);
             EXPECT_EQ(3, nCount);
             EXPECT_EQ(5, nSurfaces);
             return nRet;
         },
         1, 0, {"VpGetDisplayBuf()"}},
        {"back buffer", kStopped, [](CVXDevProxy &p) { return p.ConfigRenderState(0, 1); }, 1, 0,
         {"VdSetBackBuffer(1)", "VpConfigRenderState(0,1)"}},
        {"back buffer 3", kStopped, [](CVXDevProxy &p) { return p.ConfigRenderState(0, 3); }, 0, 1, {}},
        {"back buffer without stream", kNoStream, [](CVXDevProxy &p) { return p.ConfigRenderState(0, 1); }, 0, 1025,
         {}},
        {"smooth zoom", kStopped, [](CVXDevProxy &p) { return p.ConfigRenderState(1, 1); }, 1, 0,
         {"VpConfigRenderState(1,1)"}},
        {"render item 7", kStopped, [](CVXDevProxy &p) { return p.ConfigRenderState(7, 1); }, 1, 0, {}},
        {"render state without player", kNoPlayer, [](CVXDevProxy &p) { return p.ConfigRenderState(2, 1); }, 0, 32,
         {}},
        {"picture size null", kStopped, [](CVXDevProxy &p) { return p.GetPictureSize(nullptr, nullptr); }, 0, 36, {}},
    };
    for (const TCase &c : atCase) {
        RunCase(c);
    }
}

TEST_F(ProxyDisplay, ModulesDenoiseAndBufferReset)
{
    // The rows capture this record by reference, so it has to live until the table has been run.
    TVDModuConfig tCfg = {};
    // Reset 1 clears the video buffer, 2 only the sound and 3 both, while 0 gives code 34 and 4
    // gives code 1. With a running decoder even the sound-only reset pauses and resumes it, though
    // VdResetBuffer is not called. A reset that fails must still be followed by the resume, or the
    // picture would stand still. For denoise, 2 gives 34 and 7 gives 1.
    const TCase atCase[] = {
        {"modules", kStopped, [&](CVXDevProxy &p) { return p.SetModuConfig(3, &tCfg, 1); }, 1, 0,
         {"VdSetModuConfig(3,1)"}},
        {"modules not opened", kClosed, [&](CVXDevProxy &p) { return p.SetModuConfig(3, &tCfg, 1); }, 0, 2, {}},
        {"modules refused", kStopped, [&](CVXDevProxy &p) { return p.SetModuConfig(2, &tCfg, 1); }, 0, 2,
         {"VdSetModuConfig(2,1)"}, {{"VdSetModuConfig", 2}}},
        {"modules read", kStopped,
         [&](CVXDevProxy &p) {
             int n = 0;
             const int nRet = p.GetModuConfig(&n, &tCfg);
             EXPECT_EQ(9, n);
             return nRet;
         },
         1, 0, {"VdGetModuConfig()"}},
        {"module region", kStopped, [](CVXDevProxy &p) { return p.SetModuRegion(1, nullptr); }, 0, 34,
         {"VdSetModuRegion()"}, {{"VdSetModuRegion", 34}}},
        {"module region without stream", kNoStream, [](CVXDevProxy &p) { return p.SetModuRegion(1, nullptr); }, 0, 32,
         {}},
        {"denoise 2", kStopped, [](CVXDevProxy &p) { return p.DenoiseFilter(1, 2); }, 0, 34, {}},
        {"denoise 7", kStopped, [](CVXDevProxy &p) { return p.DenoiseFilter(1, 7); }, 0, 1, {}},
        {"denoise without stream", kNoStream, [](CVXDevProxy &p) { return p.DenoiseFilter(1, 0); }, 0, 32, {}},
        // A running decoder is paused around the reset.
        {"reset 1 while decoding", kDecoding, [](CVXDevProxy &p) { return p.ResetBuffer(1); }, 1, 0,
         {"VdPauseVideoDec", "VdResetBuffer", "VdResumeVideoDec"}, {},
         [](CVXDevProxy &p) { EXPECT_EQ(1, p.PlayState()); }},
        {"reset 2 while decoding: the sound only", kDecoding, [](CVXDevProxy &p) { return p.ResetBuffer(2); }, 1, 0,
         {"VdPauseVideoDec", "VdResumeVideoDec"}},
        {"reset 3 while stopped", kStopped, [](CVXDevProxy &p) { return p.ResetBuffer(3); }, 1, 0, {"VdResetBuffer"}},
        {"reset 0", kStopped, [](CVXDevProxy &p) { return p.ResetBuffer(0); }, 0, 34, {}},
        {"reset 4", kStopped, [](CVXDevProxy &p) { return p.ResetBuffer(4); }, 0, 1, {}},
        {"reset refused, still resumed", kDecoding, [](CVXDevProxy &p) { return p.ResetBuffer(1); }, 0, 1025,
         {"VdPauseVideoDec", "VdResetBuffer", "VdResumeVideoDec"}, {{"VdResetBuffer", 1025}}},
        {"reset without stream", kNoStream, [](CVXDevProxy &p) { return p.ResetBuffer(1); }, 0, 32, {}},
    };
    for (const TCase &c : atCase) {
        RunCase(c);
    }
}

TEST_F(ProxyDisplay, BufferLevelsByType)
{
    // A marker, not an expected level. The bytes held depend on how the cache counts, so such a
    // row is compared with the cache's own figure.
    const int kCacheBytes = -100;
    // Types 0, 2 and 5 ask the decoder for its buffer states 0, 1 and 2, and type 4 for its
    // reverse buffer. Types 1 and 3 are answered from the port's own cache without a stage call.
    // Type 9 succeeds but writes nothing, so -5 remains. On failure type 4 writes 0, while type 0
    // leaves the caller's value alone.
    struct TLevel {
        int nType;
        int nRet;
        int nValue;
        int nError;
        std::vector<std::string> tCalls;
        std::map<std::string, int> tFail = {};
    } const atCase[] = {
        {0, 1, 11, 0, {"VdGetBufferState(0)"}},
        {2, 1, 2200, 0, {"VdGetBufferState(1)"}},
        {5, 1, 330, 0, {"VdGetBufferState(2)"}},
        {4, 1, 4, 0, {"VdGetReverseBuffered()"}},
        // The port's video cache: 3 frames, and their bytes as the cache counts them.
        {1, 1, 3, 0, {}},
        {3, 1, kCacheBytes, 0, {}},
        {9, 1, -5, 0, {}},
        {4, 0, 0, 1025, {"VdGetReverseBuffered()"}, {{"VdGetReverseBuffered", 1025}}},
        {0, 0, -5, 1025, {"VdGetBufferState(0)"}, {{"VdGetBufferState", 1025}}},
    };
    for (const TLevel &l : atCase) {
        SCOPED_TRACE(l.nType);
        TPort t(kStopped, l.tFail);
        ASSERT_EQ(1, t.P().CachedDataTime(5000, 0));
        static uint8_t s_aby[1000];
        // Three frames of 1000 bytes go straight into the cache, past InputVideoData, so no
        // decoder call is recorded for them.
        for (uint32_t i = 0; i < 3; ++i) {
            tagRawData f = H264Frame(i, 40 * i, 0);
            f.pData = s_aby;
            f.dwDataSize = sizeof(s_aby);
            // The cache reports success with 0, unlike the proxy's methods, which return 1.
            ASSERT_EQ(0, t.P().Cache().Input(RDX_CACHE_VIDEO, 0, &f));
        }
        int n = -5;
        EXPECT_EQ(l.nRet, t.P().GetSourceBufferRemain(l.nType, &n));
        if (l.nValue == kCacheBytes) {
            EXPECT_EQ(static_cast<int>(t.P().Cache().HeldBytes(RDX_CACHE_SLOT_VIDEO)), n);
            // Three times 1000 bytes is the lower bound; the cache may count more than the bare
            // data.
            EXPECT_GE(n, 3000);
        } else {
            EXPECT_EQ(l.nValue, n);
        }
        EXPECT_EQ(l.nError, t.P().GetLastError());
        EXPECT_EQ(l.tCalls, t.tStages.Take());
    }
    TPort tNone(kNoStream);
    int n = -5;
    EXPECT_EQ(0, tNone.P().GetSourceBufferRemain(0, &n));
    EXPECT_EQ(32, tNone.P().GetLastError());
    // The starting value has survived, so a refused query does not touch the caller's variable.
    EXPECT_EQ(-5, n);
}

TEST_F(ProxyDisplay, SoundPlayersLevelIsTheLastPortHoldingAnything)
{
    TPort t(kStopped);
    // Ports 20 and 22 hold something. The answer is 500, not the first level of 300 and not the
    // sum of 800, and the zeros and the -1 that follow do not overwrite it.
    t.tStages.m_tApHeld = {{20, 300}, {21, 0}, {22, 500}, {23, 0}, {24, -1}, {25, 0}};
    int n = -5;
    EXPECT_EQ(1, t.P().GetSourceBufferRemain(6, &n));
    EXPECT_EQ(500, n);
    // All six ports are asked; the search does not end at the first one that holds something.
    EXPECT_EQ(6u, t.tStages.Take().size());
    // With the sound player not started the query fails with its own code, 5003, and again leaves
    // the variable as it was.
    t.tStages.m_bApStarted = false;
    n = -5;
    EXPECT_EQ(0, t.P().GetSourceBufferRemain(6, &n));
    EXPECT_EQ(5003, t.P().GetLastError());
    EXPECT_EQ(-5, n);
}

// Writes the text OSD record's defaults: a 24-point text on screen.
VX_OSD_MODECONFIG TextOsd()
{
    VX_OSD_MODECONFIG t = {};
    // The size is checked before the record is used: a record giving 172 is refused with code 54.
    t.dwSize = VX_OSD_MODECONFIG_SIZE;
    t.dwMode = VX_OSD_MODE_SCREEN;
    t.nEnable = 1;
    t.dwColor = 0xFF00FF00;
    t.nFontSize = 24;
    t.nLayer = 1;
    snprintf(t.szText, sizeof(t.szText), "Camera 1");
    // The record's path is a plain char pointer, so the const is cast away. It points to a string
    // literal, which must not be written through.
    t.szFontPath = const_cast<char *>(kFont);
    return t;
}

TEST_F(ProxyDisplay, TextOsdChecksItsRecord)
{
    // The first five rows lie just outside a limit: font size 15 and 2001, rotation -1 and 361,
    // layer 3. They give code 1 and one log line with the parameters. The wrong record size and
    // the empty text fail with codes of their own and without that line.
    struct TBad {
        const char *szName;
        std::function<void(VX_OSD_MODECONFIG &)> fnEdit;
        int nError;
        bool bParamLine;
    } const atCase[] = {
        {"font size 15", [](VX_OSD_MODECONFIG &t) { t.nFontSize = 15; }, 1, true},
        {"font size 2001", [](VX_OSD_MODECONFIG &t) { t.nFontSize = 2001; }, 1, true},
        {"rotation 361", [](VX_OSD_MODECONFIG &t) { t.nRotation = 361; }, 1, true},
        {"rotation -1", [](VX_OSD_MODECONFIG &t) { t.nRotation = -1; }, 1, true},
        {"layer 3", [](VX_OSD_MODECONFIG &t) { t.nLayer = 3; }, 1, true},
        {"size 172", [](VX_OSD_MODECONFIG &t) { t.dwSize = 172; }, 54, false},
        {"empty text: an empty bitmap", [](VX_OSD_MODECONFIG &t) { t.szText[0] = '\0'; }, 64, false},
    };
    for (const TBad &b : atCase) {
        SCOPED_TRACE(b.szName);
        TPort t(kStopped);
        // Each row starts from a valid record and spoils one field, so the refusal can have only
        // that cause.
        VX_OSD_MODECONFIG tCfg = TextOsd();
        b.fnEdit(tCfg);
        // Created after the port, so lines from its set-up are not counted.
        COutputOrder tLog;
        EXPECT_EQ(0, t.P().SetOsdParamEx(&tCfg));
        EXPECT_EQ(b.nError, t.P().GetLastError());
        EXPECT_EQ(b.bParamLine ? 1u : 0u, LinesWith(tLog, "<CVXDevProxy::SetOsdParamEx> param fail: size:"));
        EXPECT_TRUE(t.tStages.Take().empty());
    }
    TPort t(kStopped);
    VX_OSD_MODECONFIG tLong = TextOsd();
    // A path of 513 characters is refused with code 1. The string owns the writable buffer that
    // the record points to, so it has to outlive the call.
    std::string sLong(513, 'f');
    tLong.szFontPath = &sLong[0];
    EXPECT_EQ(0, t.P().SetOsdParamEx(&tLong));
    EXPECT_EQ(1, t.P().GetLastError());
    EXPECT_EQ(0, t.P().SetOsdParamEx(nullptr));
    EXPECT_EQ(36, t.P().GetLastError());
}

TEST_F(ProxyDisplay, LayerTwoMeasuresTheTextAtTheStreamsScale)
{
    TPort t(kStopped);
    VX_OSD_MODECONFIG tCfg = TextOsd();
    tCfg.nLayer = 2;
    tCfg.dwStreamWidth = 1920;
    tCfg.dwStreamHeight = 1080;
    COutputOrder tLog;
    EXPECT_EQ(1, t.P().SetOsdParamEx(&tCfg));
    EXPECT_EQ(1u, LinesWith(tLog, "test font dpi 72, stream size 1920 1080"));
    TFont2BmpImage tImg = {};
    // Renders the same text on its own, with the same colour and size, no rotation and 72 dpi, to
    // get the measures to compare with.
    ASSERT_EQ(0, Font2Bmp(kFont, "Camera 1", 0xFF00FF00, 24, 0, 72, &tImg));
    // The result comes back in the caller's record: the width replaces the colour and the height
    // replaces the font size. A caller that wants to show the text afterwards has to fill in both
    // again.
    EXPECT_EQ(static_cast<uint32_t>(tImg.nWidth), tCfg.dwColor);
    EXPECT_EQ(tImg.nHeight, tCfg.nFontSize);
    // The picture data belongs to the caller of Font2Bmp and has to be released here.
    FreeBmp(tImg.pData);
    // Only measured: nothing shown, the port's OSD state unchanged.
    EXPECT_TRUE(t.tStages.Take().empty());
    EXPECT_EQ(0, t.P().OsdState());

    // A smaller picture scales the font down by its narrower side.
    VX_OSD_MODECONFIG tSmall = TextOsd();
    tSmall.nLayer = 2;
    // The width is half of 1920 and the height is the full 1080. The smaller ratio, 0.5, wins, so
    // 72 dpi becomes 36.
    tSmall.dwStreamWidth = 960;
    tSmall.dwStreamHeight = 1080;
    EXPECT_EQ(1, t.P().SetOsdParamEx(&tSmall));
    EXPECT_EQ(1u, LinesWith(tLog, "test font dpi 36, stream size 960 1080"));
    // Both fields now hold measured heights, not font sizes; the two records started with the same
    // 24.
    EXPECT_LT(tSmall.nFontSize, tCfg.nFontSize);
}

TEST_F(ProxyDisplay, TextOsdOnScreenAndTheBitmapOsdExcludeEachOther)
{
    TPort t(kStopped);
    VX_OSD_MODECONFIG tCfg = TextOsd();
    tCfg.dwColor = 0xFF000000;  // black is raised by one on the way to the player only
    EXPECT_EQ(1, t.P().SetOsdParamEx(&tCfg));
    EXPECT_EQ(std::vector<std::string>{"VpSetOsdParamEx()"}, t.tStages.Take());
    // The raised colour is seen only in the record the player received. The caller's own record
    // keeps 0xFF000000.
    EXPECT_EQ(0xFF000001u, t.tStages.m_tOsd.dwColor);
    EXPECT_EQ(0xFF000000u, tCfg.dwColor);
    // The state is 2 for a text OSD, 1 for a bitmap one and 0 for none. Only one kind can be on,
    // so the bitmap call below is refused with code 2.
    EXPECT_EQ(2, t.P().OsdState());
    VXVP_OSD_PARAM tBmp = {};
    EXPECT_EQ(0, t.P().SetOsdParam(&tBmp, 1));
    EXPECT_EQ(2, t.P().GetLastError());
    // An OSD switched off by its record clears the state, and the bitmap one may follow.
    tCfg.nEnable = 0;
    EXPECT_EQ(1, t.P().SetOsdParamEx(&tCfg));
    EXPECT_EQ(0, t.P().OsdState());
    EXPECT_EQ(1, t.P().SetOsdParam(&tBmp, 1));
    EXPECT_EQ(1, t.P().OsdState());
    COutputOrder tLog;
    // In this direction the refusal sets no code: the result is 0 and only the log line gives the
    // reason. The record is refused although it asks to switch off, since the OSD that is on is
    // the bitmap one.
    EXPECT_EQ(0, t.P().SetOsdParamEx(&tCfg));
    EXPECT_EQ(1u, LinesWith(tLog, "<CVXDevProxy::SetOsdParamEx> already set osd"));
    EXPECT_EQ(0, t.P().GetLastError());
    // A missing record matters only when switching on. Switching off needs none and clears the
    // state.
    EXPECT_EQ(0, t.P().SetOsdParam(nullptr, 1));
    EXPECT_EQ(36, t.P().GetLastError());
    EXPECT_EQ(1, t.P().SetOsdParam(nullptr, 0));
    EXPECT_EQ(0, t.P().OsdState());
    // Snapshot and re-encode bits without the screen bit leave the player alone.
    t.tStages.Take();
    VX_OSD_MODECONFIG tBurn = TextOsd();
    // Without the screen bit there is nothing to show, so the call succeeds with no player call.
    tBurn.dwMode = VX_OSD_MODE_SNAPSHOT | VX_OSD_MODE_ENCODE;
    EXPECT_EQ(1, t.P().SetOsdParamEx(&tBurn));
    EXPECT_TRUE(t.tStages.Take().empty());
    // With the screen bit set the player is needed, and a port without one gives code 32.
    TPort tNone(kNoPlayer);
    VX_OSD_MODECONFIG tScreen = TextOsd();
    EXPECT_EQ(0, tNone.P().SetOsdParamEx(&tScreen));
    EXPECT_EQ(32, tNone.P().GetLastError());
}
}  // namespace

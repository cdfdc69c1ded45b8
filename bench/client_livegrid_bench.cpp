// The client's live grid in layout 16 filling a 1920 x 1080 screen: the play
// pane logged in to the demo recorder shows the main streams (1080p H.264, 25
// pictures a second) of 16 channels, as an operator binds them, beside 16
// ffmpeg processes decoding the same addresses to nothing, in one run. The
// counters are the decoding SDK's of the pane's 16 windows (pictures received
// and drawn each second per stream, those received but never drawn: the goal
// is none), the client's CPU and the reference's per stream as percent of one
// core, their ratio (above 1: the client costs less), whether the reference
// kept real time and the core count. The X server's own work is not counted.
// Run by hand under scripts/with-xvfb -s "-screen 0 1920x1080x24";
// LIVEGRID_BENCH_SECONDS shortens the 60 s of each side.
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>

#include "clientlogin.h"
#include "clientresources.h"
#include "clienttestenv.h"
#include "datamgr.h"
#include "framestyle.h"
#include "iconfont.h"
#include "livegridbench.h"
#include "localcfg.h"
#include "palvex.h"
#include "previewplaypane.h"
#include "previewplaywnd.h"
#include "ulx/debuglog.h"

namespace {

const int kStreams = 16;

double RunSeconds()
{
    return gridbench::RunSeconds("LIVEGRID_BENCH_SECONDS");
}

// Runs the event loop for dSeconds.
void Pump(double dSeconds)
{
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(dSeconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

// Pumps the event loop until fDone() or nMs have passed; fDone()'s last answer.
template <class FDone>
bool PumpUntil(FDone fDone, int nMs)
{
    for (int n = 0; n < nMs / 100; ++n) {
        if (fDone()) {
            return true;
        }
        Pump(0.1);
    }
    return fDone();
}

// The client as a user has it after logging in: the recorder, the SDK, the
// data manager and the decoding SDK, with the settings of a fresh install
// (but TCP, which the recorder's live loops need).
class CClient {
public:
    bool Start()
    {
        EnsureQtApp();
        InitClientResources();
        LoadIconFont();
        m_pDocs.reset(new CScopedDocuments());
        m_pRec = gridbench::StartRecorder("/tmp/client_livegrid_bench_state.json", kStreams);
        if (!m_pRec) {
            return false;
        }
        StartClientSdk();
        DebugLogModule(DEBUGLOG_MOD_NETSDK)->dwStdout = 0;
        CDataMgr::GetInstance()->start();
        DEC_Init();
        m_bSdk = true;
        if (ClientLogin(m_pRec->Port(), &m_dwLogin) != 0) {
            m_strError = "login failed";
            return false;
        }
        CLocalCfgDataMgr *pCfg = CLocalCfgDataMgr::GetInstance();
        pCfg->SetValue(LOCALCFG_PLAYPARM_PROTYPE, "tcp");
        pCfg->SetValue(LOCALCFG_PLAYPARM_RESTORELASTPREVIEW, "false");
        pCfg->SetGroupValue("PlayParm", "rtspurl", "");
        const bool bOnline = PumpUntil(
            [] {
                TNetNvrChnInfo tChn;
                memset(&tChn, 0, sizeof(tChn));
                return CDataMgr::GetInstance()->GetChnInfo(kStreams, &tChn) && tChn.bOnline != 0;
            },
            10000);
        if (!bOnline) {
            m_strError = "the last channel is not online in the data manager";
        }
        return bOnline;
    }

    void Stop()
    {
        if (m_dwLogin != 0) {
            ClientLogout(m_dwLogin);
            m_dwLogin = 0;
        }
        if (m_bSdk) {
            DEC_Cleanup();
            CDataMgr::GetInstance()->StopThread();
            StopClientSdk();
            m_bSdk = false;
        }
        m_pRec.reset();
        m_pDocs.reset();
    }

    const CRecSim &Recorder() const { return *m_pRec; }
    const std::string &Error() const { return m_strError; }

private:
    std::unique_ptr<CScopedDocuments> m_pDocs;
    std::unique_ptr<CRecSim> m_pRec;
    uint32_t m_dwLogin = 0;
    bool m_bSdk = false;
    std::string m_strError = "no demo recorder with RTSP";
};

CClient g_tClient;

// The pane's decoding handles of the first nCount windows (0 for one not playing).
std::vector<uint32_t> Handles(CPreviewPlayPane &tPane, int nCount)
{
    std::vector<uint32_t> v;
    for (int i = 0; i < nCount && i < tPane.m_listPlayWnd.size(); ++i) {
        v.push_back(tPane.m_listPlayWnd.at(i)->m_dwDecHandle.load());
    }
    return v;
}

// Ours: the pane on the whole screen in layout 16, each window bound to a
// channel's main stream; measured once every window has drawn a second of
// pictures (the recorder may still be making a loop).
bool RunOurs(gridbench::TOurs *pt)
{
    CPreviewPlayPane tPane;
    tPane.setGeometry(0, 0, 1920, 1080);
    tPane.show();
    Pump(0.2);
    tPane.OnFrameStyleChange(FRAMESTYLE_16);
    for (int i = 0; i < kStreams; ++i) {
        tPane.OnBind(i, i + 1, 1);
    }
    const bool bAll = PumpUntil(
        [&] {
            const std::vector<uint32_t> v = Handles(tPane, kStreams);
            if (static_cast<int>(v.size()) != kStreams) {
                return false;
            }
            for (uint32_t dw : v) {
                TDecStatistics t;
                memset(&t, 0, sizeof(t));
                if (dw == 0 || DEC_GetDecStatisticsEx(dw, 2, &t) != 0 || t.dwDrawnFrames <= 25) {
                    return false;
                }
            }
            return true;
        },
        300000);
    if (bAll) {
        *pt = gridbench::MeasurePlayers(Handles(tPane, kStreams), RunSeconds(), Pump);
    }
    tPane.OnStopCurPagePlay();
    return bAll;
}

void BM_ClientLiveGrid16(benchmark::State &state)
{
    static const bool s_bStarted = g_tClient.Start();
    if (!s_bStarted) {
        state.SkipWithError(g_tClient.Error().c_str());
        return;
    }
    std::vector<std::string> vUrl;
    for (int i = 1; i <= kStreams; ++i) {
        vUrl.push_back(gridbench::MainStreamUrl(g_tClient.Recorder(), i));
    }
    gridbench::RunBesideFfmpeg(state, vUrl, RunSeconds(), RunOurs);
}

BENCHMARK(BM_ClientLiveGrid16)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char **argv)
{
    // a pane needs a display: say so rather than let Qt abort
    if (getenv("DISPLAY") == nullptr) {
        fprintf(stderr, "no X server (run under scripts/with-xvfb)\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // the SDKs' threads end before the process's exit takes their tables down
    g_tClient.Stop();
    return 0;
}

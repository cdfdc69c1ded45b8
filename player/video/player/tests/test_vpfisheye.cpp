// A player's fisheye correction through the module's calls, on the real
// stand-in library: the open parameters and their checks, the one-open rule,
// presets one view at a time, and closing (also by deleting the player).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "core/api/rdxsettings.h"
#include "core/ulxinit.h"
#include "core/util/rdxlogtap.h"
#include "rdxdllmanage.h"
#include "rdxlock.h"
#include "rdxlog.h"
#include "testpaths.h"
#include "video/player/vidplyer.h"
#include "video/player/vpmgr.h"
#include "video/player/vxvpapi.h"
#include "x11window.h"

namespace {
// Gathers the log lines handed to the tap between construction and destruction. The constructor
// gives the tap its own address, and the mutex member keeps the object from being copied, so that
// address stays valid. Reads and writes of the lines take m_mtx, so a test can search while
// another thread logs.
class CFecLog {
public:
    CFecLog() { RdxLogSetTap(OnLine, this); }
    ~CFecLog() { RdxLogSetTap(nullptr, nullptr); }
    // Matches by substring, so callers pass just the stable part of a line and need not know the
    // prefix the logger puts in front.
    bool Has(const std::string &s)
    {
        std::lock_guard<std::mutex> lk(m_mtx);
        for (const std::string &sLine : m_vLines) {
            if (sLine.find(s) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    // Counts lines, not occurrences: a line holding the text twice adds 1. The tests use it to
    // show that something happened once per frame.
    int Count(const std::string &s)
    {
        std::lock_guard<std::mutex> lk(m_mtx);
        int n = 0;
        for (const std::string &sLine : m_vLines) {
            n += sLine.find(s) != std::string::npos ? 1 : 0;
        }
        return n;
    }
    // Tests call this right before the step they examine, because Has and Count would otherwise
    // also find lines from earlier steps.
    void Clear()
    {
        std::lock_guard<std::mutex> lk(m_mtx);
        m_vLines.clear();
    }

private:
    // The tap takes a plain function, so the object comes back through pCtx. The text is copied
    // into a string, so szLine need not outlive the call.
    static void OnLine(unsigned, const char *szLine, void *pCtx)
    {
        CFecLog *p = static_cast<CFecLog *>(pCtx);
        std::lock_guard<std::mutex> lk(p->m_mtx);
        p->m_vLines.push_back(szLine);
    }
    std::mutex m_mtx;
    std::vector<std::string> m_vLines;
};

// Builds an open parameter with made-up window ids, enough for tests that show no picture. Tests
// that draw overwrite ahWnd with real surfaces.
TFECParam Param(int nInstall, int nDisplay, int nWnd)
{
    TFECParam t = {};
    t.nInstallType = nInstall;
    t.nDisplayType = nDisplay;
    t.nWndNum = nWnd;
    // With nWnd = 4 the ids are 0x100 to 0x103 and the other slots stay 0. The second bound keeps
    // a large count from writing past the array, while nWndNum still carries the count as given.
    for (int i = 0; i < nWnd && i < VP_FEC_VIEWS; ++i) {
        t.ahWnd[i] = 0x100 + i;
    }
    return t;
}

// Gives a test a started module with one player that is created but not opened on a window. The
// fisheye library is loaded once for the whole suite, whereas the module is started and cleaned up
// around each test.
class VpFisheye : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        g_dwUlxQuitPauseMs = 0;
        RdxConfigLog(RDX_LOG_CONSOLE, 15, nullptr, 5120, 32);
        // RTLD_LOCAL keeps the library's symbols out of the global lookup, so the tests that
        // script failures must fetch their hook through this handle with dlsym.
        s_h = dlopen(BinaryPath("player/libfisheye.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, s_h) << dlerror();
        Dll_StartUp(s_h);  // the engine's folder: where the library lives
    }
    void SetUp() override
    {
        // A failed ASSERT here makes gtest skip the test body but still run TearDown.
        ASSERT_EQ(VXVP_OK, VXVP_Startup());
        ASSERT_EQ(VXVP_OK, VXVP_Create(&m_nPlayer));
    }
    // Also ends what a test left behind, such as a correction that is still open on a recreated
    // player.
    void TearDown() override { VXVP_Cleanup(); }

    static void *s_h;
    int m_nPlayer = -1;
    // As a member it is built before SetUp and destroyed after TearDown, so it also hears the
    // module's start and clean-up. Tests that count lines therefore clear it first.
    CFecLog m_tLog;
};
void *VpFisheye::s_h = nullptr;
}  // namespace

TEST(VpFisheyeRecords, NaturalLayoutOfTheCallersRecords)
{
    // Three 4-byte numbers make 12 bytes, and 4 bytes of padding bring the first window id to
    // offset 16. With 8-byte ids the whole is 16 + 72 = 88.
    EXPECT_EQ(12 + 4 + 9 * sizeof(TPortWnd), sizeof(TFECParam));  // window ids start 8-aligned
    // With 4-byte commands the parts add up without padding: 4 for nDrawPoint, 9 x 4 = 36 for the
    // commands, 9 x 40 = 360 for the infos and 9 x 24 = 216 for the offsets, 616 together. A
    // changed field in either inner record shows up here ninefold.
    EXPECT_EQ(616u, sizeof(TFECPtzParam));
    EXPECT_EQ(40u, sizeof(tagFECPtzPresetInfo));
    EXPECT_EQ(24u, sizeof(tagFECCoordOffset));
}

TEST_F(VpFisheye, OpenChecksItsParameterAndOpensOnce)
{
    // The first three cases fail on the install and display pair, the last three on the window
    // count of an accepted pair. In the latter the log gives the count received and then the count
    // needed: 0/7 and 1/9 need nine windows, 2/12 needs seven.
    const struct {
        const char *szWhat;
        TFECParam t;
        int nWant;
        const char *szLog;
    } at[] = {
        {"install 1 with display 2", Param(1, 2, 1), VXVP_ERR_BAD_VALUE, "param fail, install:1, display: 2"},
        {"install 3", Param(3, 0, 1), VXVP_ERR_BAD_VALUE, "param fail, install:3, display: 0"},
        {"display 14", Param(0, 14, 1), VXVP_ERR_BAD_VALUE, "param fail, install:0, display: 14"},
        {"0/7 with four windows", Param(0, 7, 4), VXVP_ERR_BAD_VALUE, "wnd num: 4, 9"},
        {"1/9 with seven windows", Param(1, 9, 7), VXVP_ERR_BAD_VALUE, "wnd num: 7, 9"},
        {"2/12 with nine windows", Param(2, 12, 9), VXVP_ERR_BAD_VALUE, "wnd num: 9, 7"},
    };
    for (const auto &t : at) {
        m_tLog.Clear();
        // A copy per case, so nothing the call might write can reach the table.
        TFECParam p = t.t;
        EXPECT_EQ(t.nWant, VXVP_FECOpen(m_nPlayer, &p, nullptr)) << t.szWhat;
        EXPECT_TRUE(m_tLog.Has(t.szLog)) << t.szWhat;
        // Left uninitialised because the call must fail and the content is not looked at.
        TFECParam tGot;
        EXPECT_EQ(VXVP_ERR_STATE, VXVP_FECGetParam(m_nPlayer, &tGot, nullptr)) << t.szWhat << ": stays closed";
    }
    // A missing parameter has its own code, distinct from a parameter with bad values.
    EXPECT_EQ(VXVP_ERR_NULL, VXVP_FECOpen(m_nPlayer, nullptr, nullptr));
    EXPECT_EQ(VXVP_ERR_STATE, VXVP_FECClose(m_nPlayer));
    EXPECT_EQ(VXVP_ERR_STATE, VXVP_FECSnap(m_nPlayer, 0, "/tmp/x.bmp"));
    EXPECT_TRUE(m_tLog.Has("not fec open: 0, -1"));

    TFECParam p = Param(0, 5, 4);
    ASSERT_EQ(VXVP_OK, VXVP_FECOpen(m_nPlayer, &p, nullptr));
    EXPECT_TRUE(m_tLog.Has("fisheye_alg_create SUCCESS"));
    // This parameter would pass the checks by itself (0/7 with nine windows), so the refusal can
    // come just from the correction being open already.
    TFECParam p2 = Param(0, 7, 9);
    EXPECT_EQ(VXVP_ERR_STATE, VXVP_FECOpen(m_nPlayer, &p2, nullptr));
    EXPECT_TRUE(m_tLog.Has("already open"));
    TFECParam tGot = {};
    ASSERT_EQ(VXVP_OK, VXVP_FECGetParam(m_nPlayer, &tGot, nullptr));
    EXPECT_EQ(0, memcmp(&p, &tGot, sizeof(p))) << "the first open's parameter stays";

    // A bad set leaves the stored parameter; a good one replaces it.
    TFECParam pBad = Param(0, 7, 4);
    EXPECT_EQ(VXVP_ERR_BAD_VALUE, VXVP_FECSetParam(m_nPlayer, &pBad, nullptr));
    // Same install and display as the refused one, with nine windows instead of four, so the
    // window count alone decides between the two calls.
    TFECParam pNew = Param(0, 7, 9);
    EXPECT_EQ(VXVP_OK, VXVP_FECSetParam(m_nPlayer, &pNew, nullptr));
    ASSERT_EQ(VXVP_OK, VXVP_FECGetParam(m_nPlayer, &tGot, nullptr));
    EXPECT_EQ(0, memcmp(&pNew, &tGot, sizeof(p)));

    // Nothing shown yet: the snapshot's failure comes from the library.
    EXPECT_NE(VXVP_OK, VXVP_FECSnap(m_nPlayer, 0, "/tmp/never.bmp"));
    // The line shows that the call got past the open check and as far as the library, unlike the
    // earlier snapshot on a closed correction.
    EXPECT_TRUE(m_tLog.Has("fisheye_alg_screenshot fail"));

    EXPECT_EQ(VXVP_OK, VXVP_FECClose(m_nPlayer));
    EXPECT_TRUE(m_tLog.Has("fisheye_alg_destroy: 0"));
    EXPECT_EQ(VXVP_ERR_STATE, VXVP_FECGetParam(m_nPlayer, &tGot, nullptr));
    EXPECT_EQ(VXVP_ERR_STATE, VXVP_FECClose(m_nPlayer));
    // Open again after close.
    EXPECT_EQ(VXVP_OK, VXVP_FECOpen(m_nPlayer, &p, nullptr));
    // Closed again before the last check, so that p is free to be tried on another player number.
    EXPECT_EQ(VXVP_OK, VXVP_FECClose(m_nPlayer));
    EXPECT_EQ(VXVP_ERR_PLAYER, VXVP_FECOpen(m_nPlayer + 1, &p, nullptr)) << "a free slot";
}

// Passes a null open parameter and a preset record. The record is compared with the stored one
// view by view, and the search for a changed view stops at the first hit, so several moves need
// several calls.
TEST_F(VpFisheye, APresetParameterAppliesItsFirstChangedViewOnly)
{
    TFECParam p = Param(0, 7, 9);
    ASSERT_EQ(VXVP_OK, VXVP_FECOpen(m_nPlayer, &p, nullptr));
    TFECPtzParam z = {};
    z.nDrawPoint = 1;
    // Views 2 and 5 both ask for a move, while view 3 changes nothing but its offset. View 2 is
    // the first with a command and must win, and the offset must be stored without counting as a
    // move.
    z.anCmdType[2] = FEC_PRESET_MOVE;
    z.atInfo[2].anValue[0] = 1000;
    z.anCmdType[5] = FEC_PRESET_MOVE;
    z.atInfo[5].anValue[0] = 5000;
    z.atOffset[3].anOffset[0] = 7;
    // The algorithm starts with the first picture, so the library refuses the preset now.
    EXPECT_NE(VXVP_OK, VXVP_FECSetParam(m_nPlayer, nullptr, &z));
    // Views 2 and 5 both log "num: 2", so the number in brackets is the view and the one at the
    // end is not.
    EXPECT_TRUE(m_tLog.Has("[2] fisheye represet num: 2"));
    EXPECT_FALSE(m_tLog.Has("[5] fisheye represet"));
    TFECPtzParam tGot = {};
    // Either output pointer may be null: here just the preset record is read, elsewhere just the
    // open parameter.
    ASSERT_EQ(VXVP_OK, VXVP_FECGetParam(m_nPlayer, nullptr, &tGot));
    EXPECT_EQ(1, tGot.nDrawPoint);
    EXPECT_EQ(0, tGot.anCmdType[2]) << "applied, so no longer pending";
    // The library refused the move, yet the value is stored and the command is back at 0. The
    // stored record thus tells what was asked for, not what the library accepted.
    EXPECT_EQ(1000, tGot.atInfo[2].anValue[0]);
    EXPECT_EQ(0, tGot.anCmdType[5]) << "view 5 waits for the next call";
    EXPECT_EQ(0, tGot.atInfo[5].anValue[0]);
    EXPECT_EQ(7, tGot.atOffset[3].anOffset[0]) << "offsets are stored whole";

    m_tLog.Clear();
    z.anCmdType[2] = 0;  // as stored now: view 5 is the first that differs
    // The result is not checked, since no picture has arrived yet and the library may refuse
    // again. The log line and the stored value show that view 5 had its turn.
    VXVP_FECSetParam(m_nPlayer, nullptr, &z);
    EXPECT_TRUE(m_tLog.Has("[5] fisheye represet num: 2"));
    ASSERT_EQ(VXVP_OK, VXVP_FECGetParam(m_nPlayer, nullptr, &tGot));
    EXPECT_EQ(5000, tGot.atInfo[5].anValue[0]);
}

TEST_F(VpFisheye, DeletingThePlayerClosesItsCorrection)
{
    TFECParam p = Param(1, 8, 4);
    ASSERT_EQ(VXVP_OK, VXVP_FECOpen(m_nPlayer, &p, nullptr));
    // A null callback is accepted while the correction is open.
    EXPECT_EQ(VXVP_OK, VXVP_FECCallBack(m_nPlayer, nullptr, nullptr));
    // Deleted without a close first, so the destroy line in the log can come from nothing but the
    // deletion.
    ASSERT_EQ(VXVP_OK, VXVP_Delete(m_nPlayer));
    EXPECT_TRUE(m_tLog.Has("fisheye_alg_destroy: 0"));
    int n = -1;
    ASSERT_EQ(VXVP_OK, VXVP_Create(&n));
    // The checks below mean something just because the new player has the old number: anything
    // left in the slot would show up in it.
    ASSERT_EQ(m_nPlayer, n);
    EXPECT_EQ(VXVP_ERR_STATE, VXVP_FECClose(n));
    // Left open on purpose of the fixture's TearDown, whose clean-up follows.
    EXPECT_EQ(VXVP_OK, VXVP_FECOpen(n, &p, nullptr));
}

namespace {
// The records the view callback got, per view.
struct TFecViews {
    std::mutex mtx;
    std::condition_variable cv;
    int anCalls[VP_FEC_VIEWS] = {};
    __tVXFrameInfo at[VP_FEC_VIEWS] = {};
    uint8_t abyFirst[VP_FEC_VIEWS] = {};  // the view's first luma sample
    // Runs on whichever thread delivers the view, hence the lock. The record is copied, but its
    // pData is not followed later, so the first sample is taken here. nView indexes the arrays
    // directly and must stay below VP_FEC_VIEWS.
    static void On(int nView, __tVXFrameInfo *p, void *, void *pUser)
    {
        TFecViews *t = static_cast<TFecViews *>(pUser);
        std::lock_guard<std::mutex> lk(t->mtx);
        ++t->anCalls[nView];
        t->at[nView] = *p;
        t->abyFirst[nView] = p->pData[0];
        t->cv.notify_all();
    }
    // True once views 0 to nViews - 1 have each been called at least nCalls times, false after 10
    // s. The counts are not reset between pictures, so Wait(3, 2) means that two pictures have
    // come through three views.
    bool Wait(int nViews, int nCalls)
    {
        std::unique_lock<std::mutex> lk(mtx);
        return cv.wait_for(lk, std::chrono::seconds(10), [&] {
            for (int i = 0; i < nViews; ++i) {
                if (anCalls[i] < nCalls) {
                    return false;
                }
            }
            return true;
        });
    }
};

// An I420 picture in memory: w x h luma bytes followed by two quarter-size chroma planes, so
// 1920x1080 takes 3110400 bytes. 0x80 throughout is mid grey. t.pData points into v, so a copied
// object would still point at the original's bytes.
struct TFecFrame {
    std::vector<uint8_t> v;
    __tVXFrameInfo t = {};
    TFecFrame(int w, int h) : v(static_cast<size_t>(w) * h * 3 / 2, 0x80)
    {
        t.pData = v.data();
        t.dwDataLen = static_cast<uint32_t>(v.size());
        t.dwPicFormat = RDX_PIC_I420;
        t.wWidth = static_cast<uint16_t>(w);
        t.wHeight = static_cast<uint16_t>(h);
    }
};
}  // namespace

// Follows one correction through its life: first picture, outlines, windows, saved files and a
// change of size. The call counts in tViews run on through the whole test, so each Wait names the
// total so far.
TEST_F(VpFisheye, FramesBecomeViewsWithOutlinesOnTheMainPicture)
{
    // Surfaces 0 to 3 go to the correction, and number 4 is the window the player itself is opened
    // on.
    std::vector<TPortWnd> vWnd;
    for (int i = 0; i < 5; ++i) {
        vWnd.push_back(PortMemSurfaceCreate(320, 240));
    }
    // Frees the surfaces on every way out, including an ASSERT that returns early.
    struct TFree {
        std::vector<TPortWnd> &v;
        ~TFree()
        {
            for (TPortWnd h : v) {
                PortMemSurfaceDestroy(h);
            }
        }
    } tFree{vWnd};
    ASSERT_EQ(VXVP_OK, VXVP_Open(m_nPlayer, vWnd[4], 1920, 1080));
    TFECParam p = Param(0, 6, 4);  // the picture and three views
    for (int i = 0; i < 4; ++i) {
        p.ahWnd[i] = vWnd[i];
    }
    TFECPtzParam z = {};
    z.nDrawPoint = 1;
    TFecViews tViews;
    // Set before the correction is opened, so the first picture's views are already counted.
    ASSERT_EQ(VXVP_OK, VXVP_FECCallBack(m_nPlayer, &TFecViews::On, &tViews));
    ASSERT_EQ(VXVP_OK, VXVP_FECOpen(m_nPlayer, &p, &z));

    TFecFrame f1(1920, 1080);
    ASSERT_EQ(VXVP_OK, VXVP_InputVideoData(m_nPlayer, &f1.t, 0));
    ASSERT_TRUE(tViews.Wait(3, 1));
    {
        std::lock_guard<std::mutex> lk(tViews.mtx);
        // A view is half the picture in each direction, 960x540, which makes 777600 bytes of I420.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(static_cast<uint32_t>(RDX_PIC_I420), tViews.at[i].dwPicFormat) << i;
            EXPECT_EQ(960, tViews.at[i].wWidth) << i;
            EXPECT_EQ(540, tViews.at[i].wHeight) << i;
            EXPECT_EQ(960u * 540 * 3 / 2, tViews.at[i].dwDataLen) << i;
        }
        // Four windows but three views: the first window takes the picture itself, so there is no
        // view 3 to report.
        EXPECT_EQ(0, tViews.anCalls[3]);
    }

    // The next picture carries the kept outlines: view 1's right edge (x =
    // 10000) lands in the last column but one, in view 1's colour.
    TFecFrame f2(1920, 1080);
    // The outlines are drawn into the caller's own buffer, which is why f2.v is read right after
    // the call.
    ASSERT_EQ(VXVP_OK, VXVP_InputVideoData(m_nPlayer, &f2.t, 0));
    // Checks one point in all three planes. Row 0, column 1918 is luma index 1918. Chroma is
    // halved, so its column is 959, with U starting at 1920 x 1080 and V a quarter of that size
    // further on, at 5 / 4.
    EXPECT_EQ(75, f2.v[1918]);
    EXPECT_EQ(85, f2.v[1920 * 1080 + 959]);
    EXPECT_EQ(255, f2.v[1920 * 1080 * 5 / 4 + 959]);
    EXPECT_EQ(0, f2.v[0]) << "view 0's corner in colour 0";
    EXPECT_EQ(150, f2.v[539 * 1920 + 959]) << "view 2's top right corner";
    {
        // The player is looked at directly, so its lock is held for the block and released before
        // the next module call.
        CAutoLock tGuard(g_cVPMgr.Lock(m_nPlayer));
        CVidPlyer *pl = g_cVPMgr.Player(m_nPlayer);
        EXPECT_EQ(vWnd[0], pl->Region(0)->hWnd) << "the picture moves to the first window";
        // The views sit in regions 6 to 8, in window order after the main one: region 6 has window
        // 1 and region 8 has window 3.
        for (int i = 6; i < 9; ++i) {
            ASSERT_NE(nullptr, pl->Renderer(i)) << i;
            EXPECT_EQ(vWnd[i - 6 + 1], pl->Region(i)->hWnd) << i;
        }
        EXPECT_EQ(nullptr, pl->Renderer(9));
    }

    // The save request writes every view's picture once into the debug folder.
    ASSERT_TRUE(tViews.Wait(3, 2));
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const std::string sDir = testing::TempDir() + "fecsave" + std::to_string(getpid());
    ASSERT_EQ(0, mkdir(sDir.c_str(), 0700));
    RdxSetDebugDir(sDir.c_str());
    ASSERT_EQ(VXVP_OK, vpsave(m_nPlayer, 7));
    ASSERT_EQ(VXVP_OK, VXVP_InputVideoData(m_nPlayer, &f2.t, 0));
    // The files are looked for after the third round of callbacks, because views arrive on their
    // own time and not with the return of the input call.
    ASSERT_TRUE(tViews.Wait(3, 3));
    for (int i = 0; i < 3; ++i) {
        const std::string sFile = sDir + "/fec[" + std::to_string(m_nPlayer) + "]" + std::to_string(i) + "-960x540.yuv";
        // Zeroed, so a missing file fails the size check too instead of comparing leftover bytes.
        struct stat st = {};
        EXPECT_EQ(0, stat(sFile.c_str(), &st)) << sFile;
        EXPECT_EQ(960 * 540 * 3 / 2, st.st_size) << sFile;
        unlink(sFile.c_str());
    }
    // The folder is withdrawn from the module before it is removed. rmdir works on an empty
    // folder, hence the unlink of each file above.
    RdxSetDebugDir(nullptr);
    rmdir(sDir.c_str());

    // Another size starts the algorithm over at that frame.
    m_tLog.Clear();
    TFecFrame f3(1280, 720);
    ASSERT_EQ(VXVP_OK, VXVP_InputVideoData(m_nPlayer, &f3.t, 0));
    EXPECT_TRUE(m_tLog.Has("fisheye reset: 0, on: 1, 1920x1080 to 1280x720"));
    EXPECT_TRUE(m_tLog.Has("fisheye_alg_init install: 0, display: 6 1920x1080 to 1280x720"));
    ASSERT_TRUE(tViews.Wait(3, 4));
    {
        // Views of the old size may still arrive; wait for one of the new size.
        std::unique_lock<std::mutex> lk(tViews.mtx);
        // Half of 1280 is 640. The predicate runs with the lock held, as On changes the record
        // under the same mutex.
        EXPECT_TRUE(tViews.cv.wait_for(lk, std::chrono::seconds(10), [&] { return tViews.at[0].wWidth == 640; }));
    }
    EXPECT_EQ(VXVP_OK, VXVP_FECClose(m_nPlayer));
}

namespace {
using PFScriptFail = int (*)(int, int, int);

// Memory surfaces for the player (the last) and its views.
struct TSurfaces {
    std::vector<TPortWnd> v;
    explicit TSurfaces(int n)
    {
        for (int i = 0; i < n; ++i) {
            v.push_back(PortMemSurfaceCreate(320, 240));
        }
    }
    ~TSurfaces()
    {
        for (TPortWnd h : v) {
            PortMemSurfaceDestroy(h);
        }
    }
};

// Needs at least four surfaces in t. Callers make five and open the player on the last.
TFECParam ViewsOn(const TSurfaces &t)
{
    TFECParam p = Param(0, 5, 4);  // four views, no main picture
    for (int i = 0; i < 4; ++i) {
        p.ahWnd[i] = t.v[i];
    }
    return p;
}

// Luma tells the column (x / 8 + nShift), so a view's first sample tells where its crop starts.
void FillColumns(TFecFrame &f, int nShift)
{
    const int w = f.t.wWidth, h = f.t.wHeight;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Column 480 gives 60 and column 960 gives 120. The largest value at width 1920 is 239
            // plus the shift, so small shifts fit a byte without wrapping. Chroma is left as it
            // was.
            f.v[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(x / 8 + nShift);
        }
    }
}
}  // namespace

// A start of the algorithm that fails is tried again with each frame; the
// preset given at open waits for the frame that starts it, and a later
// command 1 hands the moved crop back to the caller.
TEST_F(VpFisheye, AFailedStartIsRetriedEachFrameAndTheOpenPresetWaitsForIt)
{
    const PFScriptFail pfScript = reinterpret_cast<PFScriptFail>(dlsym(s_h, "fisheye_alg_script_fail"));
    ASSERT_NE(nullptr, pfScript);
    const TSurfaces tWnd(5);
    ASSERT_EQ(VXVP_OK, VXVP_Open(m_nPlayer, tWnd.v[4], 1920, 1080));
    TFecFrame f(1920, 1080);
    FillColumns(f, 0);

    // Both entries are steps of starting the algorithm, and a failure in either must end in the
    // same way: close, and try again with the next frame.
    const struct {
        const char *szWhat;
        int nEntry;
        const char *szLog;
    } at[] = {
        {"callback registration", FEC_ALG_SCRIPT_CALLBACK_INIT,
         "fisheye_alg_callback_init fail: 3, fisheye_alg_close 0"},
        {"init", FEC_ALG_SCRIPT_INIT, "fisheye_alg_init fail: 3, fisheye_alg_close 0"},
    };
    // tViews is new in each round, so its counts start from 0 and the waits need no offset from
    // the round before.
    for (const auto &c : at) {
        TFecViews tViews;
        ASSERT_EQ(VXVP_OK, VXVP_FECCallBack(m_nPlayer, &TFecViews::On, &tViews));
        TFECParam p = ViewsOn(tWnd);
        // View 1 (columns 960..1919) moves to start at a quarter of the width.
        TFECPtzParam z = {};
        z.anCmdType[1] = FEC_PRESET_MOVE;
        // Positions are in ten-thousandths of the picture: 2500 of 1920 columns is column 480.
        z.atInfo[1].anValue[0] = 2500;
        ASSERT_EQ(VXVP_OK, VXVP_FECOpen(m_nPlayer, &p, &z)) << c.szWhat;
        // Makes the next two calls of that entry fail, so frames one and two fail to start and
        // frame three succeeds.
        ASSERT_EQ(0, pfScript(c.nEntry, 2, FEC_ALG_ERR_STATE));
        m_tLog.Clear();
        for (int i = 0; i < 2; ++i) {
            // The input call answers OK although the start fails; the failure is visible in the
            // log alone.
            ASSERT_EQ(VXVP_OK, VXVP_InputVideoData(m_nPlayer, &f.t, 0)) << c.szWhat;
        }
        EXPECT_EQ(2, m_tLog.Count(c.szLog)) << c.szWhat << ": once per frame";
        EXPECT_EQ(0, m_tLog.Count("fisheye represet")) << c.szWhat << ": the preset waits for a started algorithm";
        EXPECT_EQ(0, m_tLog.Count("fisheye_alg_process:")) << c.szWhat;

        m_tLog.Clear();
        // The script is used up, so this one frame starts the algorithm and applies the waiting
        // preset, in the same call.
        ASSERT_EQ(VXVP_OK, VXVP_InputVideoData(m_nPlayer, &f.t, 0));
        EXPECT_EQ(0, m_tLog.Count(c.szLog)) << c.szWhat;
        EXPECT_EQ(1, m_tLog.Count("fisheye_alg_init install: 0, display: 5")) << c.szWhat;
        EXPECT_EQ(1, m_tLog.Count("[1] fisheye represet num: 2")) << c.szWhat;
        EXPECT_EQ(1, m_tLog.Count("[1] fisheye_alg_set_preset SUCCESS")) << c.szWhat;
        ASSERT_TRUE(tViews.Wait(4, 1)) << c.szWhat;
        {
            std::lock_guard<std::mutex> lk(tViews.mtx);
            EXPECT_EQ(0, tViews.abyFirst[0]) << c.szWhat;
            // Column 480 holds 60. Without the preset the view would start at column 960 and show
            // 120, as view 3 does.
            EXPECT_EQ(480 / 8, tViews.abyFirst[1]) << c.szWhat << ": the moved crop";
            EXPECT_EQ(960, tViews.at[1].wWidth) << c.szWhat;
            EXPECT_EQ(960 / 8, tViews.abyFirst[3]) << c.szWhat;
        }

        // Command 1 is applied at once and reads the crop back into the caller's record.
        TFECPtzParam zGet = z;
        zGet.anCmdType[1] = FEC_PRESET_GET;
        // Emptied first, so the values checked below must have been written by the call.
        zGet.atInfo[1] = tagFECPtzPresetInfo();
        ASSERT_EQ(VXVP_OK, VXVP_FECSetParam(m_nPlayer, nullptr, &zGet)) << c.szWhat;
        // The crop comes back as left, top, width and height: a quarter in from the left, at the
        // top, and half the picture each way.
        EXPECT_EQ(2500, zGet.atInfo[1].anValue[0]) << c.szWhat;
        EXPECT_EQ(0, zGet.atInfo[1].anValue[1]) << c.szWhat;
        EXPECT_EQ(5000, zGet.atInfo[1].anValue[2]) << c.szWhat;
        EXPECT_EQ(5000, zGet.atInfo[1].anValue[3]) << c.szWhat;
        EXPECT_EQ(0, zGet.atInfo[0].anValue[0]) << c.szWhat << ": other views untouched";
        TFECPtzParam tGot = {};
        ASSERT_EQ(VXVP_OK, VXVP_FECGetParam(m_nPlayer, nullptr, &tGot));
        EXPECT_EQ(0, tGot.anCmdType[1]) << c.szWhat << ": nothing pending";
        EXPECT_EQ(2500, tGot.atInfo[1].anValue[0]) << c.szWhat;
        // Closed before tViews goes out of scope, as the callback still points to it, and so that
        // the next round can open again.
        EXPECT_EQ(VXVP_OK, VXVP_FECClose(m_nPlayer)) << c.szWhat;
    }
}

// A frame the library fails to process is logged and skipped; the next one is
// processed without starting the algorithm again.
TEST_F(VpFisheye, AFailedFrameIsSkippedAndTheNextOneProcessed)
{
    const PFScriptFail pfScript = reinterpret_cast<PFScriptFail>(dlsym(s_h, "fisheye_alg_script_fail"));
    ASSERT_NE(nullptr, pfScript);
    TFecViews tViews;
    ASSERT_EQ(VXVP_OK, VXVP_FECCallBack(m_nPlayer, &TFecViews::On, &tViews));
    const TSurfaces tWnd(5);
    ASSERT_EQ(VXVP_OK, VXVP_Open(m_nPlayer, tWnd.v[4], 640, 480));
    TFECParam p = ViewsOn(tWnd);
    ASSERT_EQ(VXVP_OK, VXVP_FECOpen(m_nPlayer, &p, nullptr));
    TFecFrame f(640, 480);
    // The shift marks the picture: the first sample of view 0 is 1 here, 2 for the frame that
    // fails and 3 for the one after it.
    FillColumns(f, 1);
    ASSERT_EQ(VXVP_OK, VXVP_InputVideoData(m_nPlayer, &f.t, 0));
    // The algorithm must be running before the failure is scripted, or the test would not tell a
    // failed frame from a failed start.
    ASSERT_TRUE(tViews.Wait(4, 1));

    ASSERT_EQ(0, pfScript(FEC_ALG_SCRIPT_PROCESS, 1, FEC_ALG_ERR_STATE));
    m_tLog.Clear();
    FillColumns(f, 2);
    ASSERT_EQ(VXVP_OK, VXVP_InputVideoData(m_nPlayer, &f.t, 0));
    EXPECT_EQ(1, m_tLog.Count("fisheye_alg_process fail: 3"));
    FillColumns(f, 3);
    ASSERT_EQ(VXVP_OK, VXVP_InputVideoData(m_nPlayer, &f.t, 0));
    EXPECT_EQ(1, m_tLog.Count("fisheye_alg_process fail: 3")) << "the next frame goes through";
    EXPECT_EQ(0, m_tLog.Count("fisheye_alg_init install")) << "a failed frame does not restart the algorithm";
    std::unique_lock<std::mutex> lk(tViews.mtx);
    // Waits for the value and not for a call count, as it is the sample 3 that proves the third
    // picture came through.
    EXPECT_TRUE(tViews.cv.wait_for(lk, std::chrono::seconds(10), [&] { return tViews.abyFirst[0] == 3; }));
    // The callback takes the same mutex, so it is released before closing to let a view that is
    // still being delivered finish.
    lk.unlock();
    EXPECT_EQ(VXVP_OK, VXVP_FECClose(m_nPlayer));
}

// A player deleted with a preset still waiting for its first frame leaves
// nothing to the next player in its slot: neither the preset nor the stored
// parameter it was compared against.
TEST_F(VpFisheye, TheNextPlayerInTheSlotStartsWithoutTheOldPresets)
{
    const TSurfaces tWnd(5);
    TFECParam p = ViewsOn(tWnd);
    TFECPtzParam z = {};
    z.anCmdType[1] = FEC_PRESET_MOVE;
    z.atInfo[1].anValue[0] = 2500;
    // An offset is stored at once while the move waits for a frame, so the two leave different
    // traces that a new player must not inherit.
    z.atOffset[2].anOffset[0] = 9;
    ASSERT_EQ(VXVP_OK, VXVP_FECOpen(m_nPlayer, &p, &z));
    ASSERT_EQ(VXVP_OK, VXVP_Delete(m_nPlayer));
    int n = -1;
    ASSERT_EQ(VXVP_OK, VXVP_Create(&n));
    ASSERT_EQ(m_nPlayer, n);
    ASSERT_EQ(VXVP_OK, VXVP_Open(n, tWnd.v[4], 640, 480));
    ASSERT_EQ(VXVP_OK, VXVP_FECOpen(n, &p, nullptr));
    TFECPtzParam tGot;
    // Filled with 0xff so that the comparison with an empty record passes just when the call has
    // written the whole of it.
    memset(&tGot, 0xff, sizeof(tGot));
    ASSERT_EQ(VXVP_OK, VXVP_FECGetParam(n, nullptr, &tGot));
    const TFECPtzParam tNone = {};
    EXPECT_EQ(0, memcmp(&tNone, &tGot, sizeof(tGot)));
    m_tLog.Clear();
    TFecFrame f(640, 480);
    ASSERT_EQ(VXVP_OK, VXVP_InputVideoData(n, &f.t, 0));
    // The old size is logged as 0x0, so the new player starts without a remembered picture size as
    // well.
    EXPECT_EQ(1, m_tLog.Count("fisheye_alg_init install: 0, display: 5 0x0 to 640x480"));
    EXPECT_EQ(0, m_tLog.Count("fisheye represet"));
    EXPECT_EQ(VXVP_OK, VXVP_FECClose(n));
}

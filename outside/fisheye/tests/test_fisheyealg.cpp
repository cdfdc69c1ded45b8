// The stand-in correction library on its own: views as crops delivered by its
// thread with their outlines, presets moving a crop, the BMP snapshot and the
// life cycle's refusals.
#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "fisheyealg.h"

namespace {
// Runs the library through its C interface on a small synthetic picture and compares what the
// callbacks receive with the source samples. TViews collects the deliveries from the library's
// thread, and the tests wait on its call counts before they look at a view. One test follows an
// instance from create to destroy, the other gathers refused calls in a table.
const int kW = 64, kH = 32;

// A picture whose every luma sample tells its column and row; chroma its block.
std::vector<uint8_t> Picture()
{
    std::vector<uint8_t> v(kW * kH * 3 / 2);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            // The largest value is 63 + 2 * 31 = 125, so luma does not wrap and stays below the
            // chroma values, which start at 200.
            v[y * kW + x] = static_cast<uint8_t>(x + 2 * y);
        }
    }
    for (int i = 0; i < kW * kH / 2; ++i) {
        v[kW * kH + i] = static_cast<uint8_t>(200 + i % 40);
    }
    return v;
}

// Must outlive the instance it is registered with, because the delivery thread writes to it
// through pUser.
struct TViews {
    std::mutex mtx;
    std::condition_variable cv;
    struct TView {
        int nCalls = 0, w = 0, h = 0;
        std::vector<uint8_t> v;
        std::vector<tagFECPoint> vPt;
    } at[FEC_ALG_VIEW_MAX];
    // Runs on the delivery thread, hence the lock. Picture and points are copied because the
    // library reuses its buffers after the callback returns.
    static void On(int nView, const uint8_t *p, int w, int h, const tagFECPoint *pPt, int nPt, void *pUser)
    {
        TViews *t = static_cast<TViews *>(pUser);
        std::lock_guard<std::mutex> lk(t->mtx);
        TView &r = t->at[nView];
        ++r.nCalls;
        r.w = w;
        r.h = h;
        r.v.assign(p, p + w * h * 3 / 2);
        r.vPt.assign(pPt, pPt + nPt);
        t->cv.notify_all();
    }
    // Counts are totals since the start, so a second picture is awaited with nCalls 2. The time
    // limit turns a missing delivery into a failed test instead of a hang.
    bool WaitCalls(int nViews, int nCalls)
    {
        std::unique_lock<std::mutex> lk(mtx);
        return cv.wait_for(lk, std::chrono::seconds(10), [&] {
            for (int i = 0; i < nViews; ++i) {
                if (at[i].nCalls < nCalls) {
                    return false;
                }
            }
            return true;
        });
    }
};

int Process(void *h, std::vector<uint8_t> &v, int w = kW, int hh = kH)
{
    return fisheye_alg_process(h, v.data(), w, hh, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr);
}
}  // namespace

// Install 0 with display 5 gives four views and no uncorrected picture, so 64 x 32 splits into a 2
// x 2 grid of 32 x 16 crops.
TEST(FisheyeAlg, FourViewsAreTheQuadrantsWithTheirOutlines)
{
    void *h = nullptr;
    ASSERT_EQ(0, fisheye_alg_create(&h));
    TViews t;
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(0, fisheye_alg_callback_init(h, i, reinterpret_cast<void *>(&TViews::On), &t));
    }
    ASSERT_EQ(0, fisheye_alg_init(h, 0, 5, kW, kH));
    std::vector<uint8_t> v = Picture();
    ASSERT_EQ(0, Process(h, v));
    ASSERT_TRUE(t.WaitCalls(4, 1));
    for (int i = 0; i < 4; ++i) {
        std::lock_guard<std::mutex> lk(t.mtx);
        const TViews::TView &r = t.at[i];
        const int x0 = (i % 2) * 32, y0 = (i / 2) * 16;
        ASSERT_EQ(32, r.w);
        ASSERT_EQ(16, r.h);
        EXPECT_EQ(v[y0 * kW + x0], r.v[0]) << i;
        EXPECT_EQ(v[(y0 + 15) * kW + x0 + 31], r.v[15 * 32 + 31]) << i;
        // Checks the first U sample, which follows the view's 32 * 16 luma bytes. For view 3 the
        // source offset in the U plane is 8 * 32 + 16 = 272.
        EXPECT_EQ(v[kW * kH + (y0 / 2) * 32 + x0 / 2], r.v[32 * 16]) << i;
        ASSERT_EQ(4u, r.vPt.size());
        EXPECT_EQ(x0 * 10000 / kW, r.vPt[0].nX);
        EXPECT_EQ(y0 * 10000 / kH, r.vPt[0].nY);
        // Point 2 is the corner opposite point 0; for view 0 it is 5000, 5000.
        EXPECT_EQ((x0 + 32) * 10000 / kW, r.vPt[2].nX);
        EXPECT_EQ((y0 + 16) * 10000 / kH, r.vPt[2].nY);
    }

    // A preset moves view 1's crop; reading it back gives the new place.
    tagFECPtzPresetInfo tInfo = {};
    // 2500 of 10000 at width 64 is pixel 16, already even, so it reads back exactly and the view
    // then starts at v[16].
    tInfo.anValue[0] = 2500;
    tInfo.anValue[1] = 0;
    EXPECT_EQ(0, fisheye_alg_set_preset(h, 1, FEC_PRESET_MOVE, &tInfo));
    tagFECPtzPresetInfo tGot = {};
    EXPECT_EQ(0, fisheye_alg_set_preset(h, 1, FEC_PRESET_GET, &tGot));
    EXPECT_EQ(2500, tGot.anValue[0]);
    EXPECT_EQ(5000, tGot.anValue[2]);
    ASSERT_EQ(0, Process(h, v));
    ASSERT_TRUE(t.WaitCalls(4, 2));
    {
        std::lock_guard<std::mutex> lk(t.mtx);
        EXPECT_EQ(v[16], t.at[1].v[0]);
    }

    const std::string sBmp = testing::TempDir() + "fisheye_view1_" + std::to_string(getpid()) + ".bmp";
    // The library stores a view's picture before calling back, so the wait above guarantees that
    // the moved crop is the one written.
    ASSERT_EQ(0, fisheye_alg_screenshot(h, 1, sBmp.c_str()));
    FILE *f = fopen(sBmp.c_str(), "rb");
    ASSERT_NE(nullptr, f);
    uint8_t ab[54] = {};
    ASSERT_EQ(54u, fread(ab, 1, 54, f));
    fseek(f, 0, SEEK_END);
    const long nSize = ftell(f);
    fclose(f);
    unlink(sBmp.c_str());
    EXPECT_EQ('B', ab[0]);
    // Low bytes of the BMP header's width, height and bits per pixel, at offsets 18, 22 and 28.
    EXPECT_EQ(32, ab[18]);
    EXPECT_EQ(16, ab[22]);
    EXPECT_EQ(24, ab[28]);
    // A row of 32 * 3 = 96 bytes is already a multiple of 4, so no padding is added and the file
    // has 1590 bytes.
    EXPECT_EQ(54 + 32 * 3 * 16, nSize);

    EXPECT_EQ(0, fisheye_alg_close(h, 0));
    // The handle is still known after close, so the answer is a wrong state; only destroy makes it
    // unknown.
    EXPECT_EQ(FEC_ALG_ERR_STATE, Process(h, v));
    EXPECT_EQ(0, fisheye_alg_destroy(h));
    EXPECT_EQ(FEC_ALG_ERR_HANDLE, fisheye_alg_destroy(h));
}

TEST(FisheyeAlg, RefusalsOfTheLifeCycle)
{
    void *h = nullptr;
    ASSERT_EQ(0, fisheye_alg_create(&h));
    std::vector<uint8_t> v = Picture();
    // The calls run while the table is being filled, from top to bottom, so the order of rows
    // matters: those above "init" meet an uninitialised instance and those below it a ready one.
    // The null preset infos are not read, because the state or view number is refused first.
    struct {
        const char *szWhat;
        int nGot;
        int nWant;
    } at[] = {
        {"create without a place", fisheye_alg_create(nullptr), FEC_ALG_ERR_PARAM},
        {"unknown handle", fisheye_alg_init(reinterpret_cast<void *>(99999), 0, 5, kW, kH), FEC_ALG_ERR_HANDLE},
        {"view 9", fisheye_alg_callback_init(h, 9, nullptr, nullptr), FEC_ALG_ERR_PARAM},
        {"install 1 display 2", fisheye_alg_init(h, 1, 2, kW, kH), FEC_ALG_ERR_PARAM},
        {"odd width", fisheye_alg_init(h, 0, 5, kW + 1, kH), FEC_ALG_ERR_PARAM},
        {"process before init", Process(h, v), FEC_ALG_ERR_STATE},
        {"preset before init", fisheye_alg_set_preset(h, 0, FEC_PRESET_GET, nullptr), FEC_ALG_ERR_STATE},
        {"snapshot of a view never shown", fisheye_alg_screenshot(h, 0, "/nonexistent/x.bmp"), FEC_ALG_ERR_STATE},
        {"init", fisheye_alg_init(h, 0, 5, kW, kH), 0},
        {"another size", Process(h, v, kW, kH / 2), FEC_ALG_ERR_PARAM},
        {"preset beyond the views", fisheye_alg_set_preset(h, 4, FEC_PRESET_GET, nullptr), FEC_ALG_ERR_PARAM},
    };
    for (const auto &t : at) {
        EXPECT_EQ(t.nWant, t.nGot) << t.szWhat;
    }
    EXPECT_EQ(0, fisheye_alg_destroy(h));
}

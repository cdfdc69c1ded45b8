// Each view is a fixed crop of the picture: the views of a display type tile
// the picture in a grid, and a preset moves a view's crop. What a real
// dewarper would compute per pixel does not matter to the engine, which only
// relies on the life cycle, the thread and the view records.
#include "fisheyealg.h"

#include <stdio.h>
#include <string.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {
// Cuts I420 pictures into rectangular crops, one per view, and hands each to a callback on a
// thread that belongs to the instance. fisheye_alg_process copies the caller's picture into a
// single pending slot; Deliver takes it from there, crops it, keeps a copy for screenshots and
// calls back. Handles are numbers looked up in a global table, and each instance has its own mutex
// for its settings and pictures. An instance must be initialised before it accepts pictures or
// presets, and closing it ends that until the next init.
struct TFecView {
    void *pfCallback = nullptr;
    void *pUser = nullptr;
    int nX = 0, nY = 0, nW = 0, nH = 0;  // crop in pixels
    std::vector<uint8_t> vLast;          // latest delivered picture, for screenshots
    int nLastW = 0, nLastH = 0;
};

// vPending holds one picture, so a newer one replaces a picture the thread has not yet taken.
// nGeneration changes on each successful init and close, which tells a delivery under way that its
// views are out of date.
struct TFecInstance {
    std::mutex mtx;
    std::condition_variable cv;
    bool bStop = false;
    bool bInit = false;
    unsigned nGeneration = 0;
    int nWidth = 0, nHeight = 0, nViews = 0;
    TFecView aView[FEC_ALG_VIEW_MAX];
    std::vector<uint8_t> vPending;
    bool bPending = false;
    std::thread thr;
};

// Scripted failures per entry: how many calls are left to fail, and with what.
std::mutex g_mtxScript;
int g_anScriptCount[3];
int g_anScriptCode[3];

// Uses up one scripted failure and returns its code, or 0 when the call should go ahead. A script
// of two calls with code 3 gives 3, 3 and then 0.
int ScriptedFailure(int nEntry)
{
    std::lock_guard<std::mutex> lk(g_mtxScript);
    if (g_anScriptCount[nEntry] <= 0) {
        return 0;
    }
    --g_anScriptCount[nEntry];
    return g_anScriptCode[nEntry];
}

std::mutex g_mtxTable;
std::map<intptr_t, TFecInstance *> g_mapInstance;
// Counts up without reuse, so a destroyed handle stays unknown; starting at 1 keeps handles from
// being null.
intptr_t g_nNextHandle = 1;

TFecInstance *Find(void *h)
{
    std::lock_guard<std::mutex> lk(g_mtxTable);
    auto it = g_mapInstance.find(reinterpret_cast<intptr_t>(h));
    return it != g_mapInstance.end() ? it->second : nullptr;
}

// Exact for even sizes: 32 x 16 gives 512 luma and 256 chroma bytes. Init refuses odd pictures and
// Layout makes even crops.
size_t I420Size(int w, int h)
{
    return static_cast<size_t>(w) * h * 3 / 2;
}

// Copies row by row because source rows are nW apart while the output is packed at v.nW. The crop
// must lie inside the picture at an even position and size, so that halving lands on whole chroma
// samples. A crop at 32,16 of a 64 x 32 picture starts at 8 * 32 + 16 = 272 in each chroma plane.
void CropI420(const uint8_t *pSrc, int nW, int nH, const TFecView &v, uint8_t *pDst)
{
    for (int y = 0; y < v.nH; ++y) {
        memcpy(pDst + static_cast<size_t>(y) * v.nW, pSrc + static_cast<size_t>(v.nY + y) * nW + v.nX, v.nW);
    }
    const uint8_t *pSrcU = pSrc + static_cast<size_t>(nW) * nH;
    const uint8_t *pSrcV = pSrcU + static_cast<size_t>(nW / 2) * (nH / 2);
    uint8_t *pDstU = pDst + static_cast<size_t>(v.nW) * v.nH;
    uint8_t *pDstV = pDstU + static_cast<size_t>(v.nW / 2) * (v.nH / 2);
    for (int y = 0; y < v.nH / 2; ++y) {
        const size_t nSrc = static_cast<size_t>(v.nY / 2 + y) * (nW / 2) + v.nX / 2;
        memcpy(pDstU + static_cast<size_t>(y) * (v.nW / 2), pSrcU + nSrc, v.nW / 2);
        memcpy(pDstV + static_cast<size_t>(y) * (v.nW / 2), pSrcV + nSrc, v.nW / 2);
    }
}

// Corners run clockwise from the top left. Multiplying in 64 bits before dividing avoids overflow
// and keeps the fraction: x 32 of width 64 gives 5000.
void Outline(const TFecInstance &t, const TFecView &v, tagFECPoint *p)
{
    const int64_t x0 = int64_t(v.nX) * 10000 / t.nWidth, x1 = int64_t(v.nX + v.nW) * 10000 / t.nWidth;
    const int64_t y0 = int64_t(v.nY) * 10000 / t.nHeight, y1 = int64_t(v.nY + v.nH) * 10000 / t.nHeight;
    p[0] = {int32_t(x0), int32_t(y0)};
    p[1] = {int32_t(x1), int32_t(y0)};
    p[2] = {int32_t(x1), int32_t(y1)};
    p[3] = {int32_t(x0), int32_t(y1)};
}

// Waits for a picture, copies the view settings under the lock, then crops and calls back without
// it. A callback can therefore set a preset on the same instance without deadlock.
void Deliver(TFecInstance *t)
{
    std::vector<uint8_t> vFrame;
    std::vector<uint8_t> aOut[FEC_ALG_VIEW_MAX];
    for (;;) {
        TFecView aView[FEC_ALG_VIEW_MAX];
        int nViews, nW, nH;
        unsigned nGen;
        {
            std::unique_lock<std::mutex> lk(t->mtx);
            t->cv.wait(lk, [t] { return t->bStop || t->bPending; });
            if (t->bStop) {
                return;
            }
            // Swapping takes the picture without a copy and leaves the old buffer for the next
            // process call to refill.
            vFrame.swap(t->vPending);
            t->bPending = false;
            nViews = t->nViews;
            nW = t->nWidth;
            nH = t->nHeight;
            nGen = t->nGeneration;
            // Copied field by field to leave vLast behind, which would cost a whole picture per
            // view.
            for (int i = 0; i < nViews; ++i) {
                aView[i].pfCallback = t->aView[i].pfCallback;
                aView[i].pUser = t->aView[i].pUser;
                aView[i].nX = t->aView[i].nX;
                aView[i].nY = t->aView[i].nY;
                aView[i].nW = t->aView[i].nW;
                aView[i].nH = t->aView[i].nH;
            }
        }
        for (int i = 0; i < nViews; ++i) {
            aOut[i].resize(I420Size(aView[i].nW, aView[i].nH));
            CropI420(vFrame.data(), nW, nH, aView[i], aOut[i].data());
            tagFECPoint aPt[FEC_ALG_POINTS];
            {
                std::lock_guard<std::mutex> lk(t->mtx);
                // Without this test a crop of the old layout could be stored as the new layout's
                // latest picture. The break leaves the view loop, so the remaining views of this
                // picture are skipped too.
                if (t->nGeneration != nGen) {
                    break;  // closed or re-initialised meanwhile
                }
                t->aView[i].vLast = aOut[i];
                t->aView[i].nLastW = aView[i].nW;
                t->aView[i].nLastH = aView[i].nH;
                Outline(*t, aView[i], aPt);
            }
            if (aView[i].pfCallback != nullptr) {
                reinterpret_cast<PFFecAlgView>(aView[i].pfCallback)(i, aOut[i].data(), aView[i].nW, aView[i].nH, aPt,
                                                                     FEC_ALG_POINTS, aView[i].pUser);
            }
        }
    }
}

// Views tile the picture in a grid of ceil(sqrt(n)) columns, each crop on even pixels.
void Layout(TFecInstance *t)
{
    const int n = t->nViews;
    int nCols = 1;
    while (nCols * nCols < n) {
        ++nCols;
    }
    const int nRows = (n + nCols - 1) / nCols;
    // Clearing the lowest bit keeps cells even for the halved chroma planes. Leftover pixels fall
    // outside the grid: width 70 in 3 columns gives 23, made 22, and leaves 4 at the right.
    const int nCellW = (t->nWidth / nCols) & ~1, nCellH = (t->nHeight / nRows) & ~1;
    for (int i = 0; i < n; ++i) {
        TFecView &v = t->aView[i];
        v.nX = (i % nCols) * nCellW;
        v.nY = (i / nCols) * nCellH;
        v.nW = nCellW;
        v.nH = nCellH;
        v.vLast.clear();
        v.nLastW = v.nLastH = 0;
    }
}

void WriteLe(FILE *f, uint32_t n, int nBytes)
{
    for (int i = 0; i < nBytes; ++i) {
        fputc(static_cast<int>((n >> (8 * i)) & 0xff), f);
    }
}

uint8_t Clamp(int n)
{
    return static_cast<uint8_t>(n < 0 ? 0 : n > 255 ? 255 : n);
}
}  // namespace

extern "C" {

// The thread starts at once but sleeps until a picture arrives. The handle is the table number,
// not the address.
int fisheye_alg_create(void **ppHandle)
{
    if (ppHandle == nullptr) {
        return FEC_ALG_ERR_PARAM;
    }
    TFecInstance *t = new (std::nothrow) TFecInstance;
    if (t == nullptr) {
        return FEC_ALG_ERR_MEMORY;
    }
    t->thr = std::thread(Deliver, t);
    std::lock_guard<std::mutex> lk(g_mtxTable);
    const intptr_t n = g_nNextHandle++;
    g_mapInstance[n] = t;
    *ppHandle = reinterpret_cast<void *>(n);
    return 0;
}

int fisheye_alg_callback_init(void *hHandle, int nView, void *pfCallback, void *pUser)
{
    TFecInstance *t = Find(hHandle);
    if (t == nullptr) {
        return FEC_ALG_ERR_HANDLE;
    }
    if (nView < 0 || nView >= FEC_ALG_VIEW_MAX) {
        return FEC_ALG_ERR_PARAM;
    }
    if (const int nFail = ScriptedFailure(FEC_ALG_SCRIPT_CALLBACK_INIT)) {
        return nFail;
    }
    std::lock_guard<std::mutex> lk(t->mtx);
    t->aView[nView].pfCallback = pfCallback;
    t->aView[nView].pUser = pUser;
    return 0;
}

int fisheye_alg_init(void *hHandle, int nInstall, int nDisplay, int nWidth, int nHeight)
{
    TFecInstance *t = Find(hHandle);
    if (t == nullptr) {
        return FEC_ALG_ERR_HANDLE;
    }
    const int nWnd = FecAlgWindows(nInstall, nDisplay);
    // The minimum of 16 keeps cells of a 3 x 3 grid from being empty: 16 / 3 is 5, made even 4.
    if (nWnd == 0 || nWidth < 16 || nHeight < 16 || nWidth % 2 != 0 || nHeight % 2 != 0) {
        return FEC_ALG_ERR_PARAM;
    }
    if (const int nFail = ScriptedFailure(FEC_ALG_SCRIPT_INIT)) {
        return nFail;
    }
    std::lock_guard<std::mutex> lk(t->mtx);
    t->nWidth = nWidth;
    t->nHeight = nHeight;
    // The uncorrected picture counts as a window but not as a view: install 0 with display 6 has 4
    // windows and 3 views.
    t->nViews = nWnd - FecAlgHasMain(nInstall, nDisplay);
    Layout(t);
    t->bInit = true;
    ++t->nGeneration;
    return 0;
}

// Returns once the picture is copied, so the caller may reuse its buffer while views are still
// being delivered. The view arguments are ignored.
int fisheye_alg_process(void *hHandle, void *pPicture, int nWidth, int nHeight, void *, void *, void *, void *, void *,
                        void *, void *, void *, void *)
{
    TFecInstance *t = Find(hHandle);
    if (t == nullptr) {
        return FEC_ALG_ERR_HANDLE;
    }
    std::lock_guard<std::mutex> lk(t->mtx);
    if (!t->bInit) {
        return FEC_ALG_ERR_STATE;
    }
    if (pPicture == nullptr || nWidth != t->nWidth || nHeight != t->nHeight) {
        return FEC_ALG_ERR_PARAM;
    }
    if (const int nFail = ScriptedFailure(FEC_ALG_SCRIPT_PROCESS)) {
        return nFail;
    }
    const uint8_t *p = static_cast<const uint8_t *>(pPicture);
    t->vPending.assign(p, p + I420Size(nWidth, nHeight));
    t->bPending = true;
    t->cv.notify_one();
    return 0;
}

// Changes only the stored crop: a picture the thread has already taken keeps the old one, and the
// next init restores the grid position.
int fisheye_alg_set_preset(void *hHandle, int nView, int nCommand, void *pInfo)
{
    TFecInstance *t = Find(hHandle);
    if (t == nullptr) {
        return FEC_ALG_ERR_HANDLE;
    }
    std::lock_guard<std::mutex> lk(t->mtx);
    if (!t->bInit) {
        return FEC_ALG_ERR_STATE;
    }
    if (nView < 0 || nView >= t->nViews || (nCommand != FEC_PRESET_NONE && pInfo == nullptr)) {
        return FEC_ALG_ERR_PARAM;
    }
    TFecView &v = t->aView[nView];
    int32_t *pn = static_cast<tagFECPtzPresetInfo *>(pInfo)->anValue;
    switch (nCommand) {
    case FEC_PRESET_NONE:
        return 0;
    case FEC_PRESET_GET:
        // Rounds down, so a value can read back lower than it was set: x 3333 at width 64 is pixel
        // 21, made even 20, and reads as 3125.
        pn[0] = int32_t(int64_t(v.nX) * 10000 / t->nWidth);
        pn[1] = int32_t(int64_t(v.nY) * 10000 / t->nHeight);
        pn[2] = int32_t(int64_t(v.nW) * 10000 / t->nWidth);
        pn[3] = int32_t(int64_t(v.nH) * 10000 / t->nHeight);
        return 0;
    case FEC_PRESET_MOVE: {
        if (pn[0] < 0 || pn[0] > 10000 || pn[1] < 0 || pn[1] > 10000) {
            return FEC_ALG_ERR_PARAM;
        }
        const int nX = int(int64_t(pn[0]) * t->nWidth / 10000) & ~1;
        const int nY = int(int64_t(pn[1]) * t->nHeight / 10000) & ~1;
        // Pushes the crop back inside the picture: at width 64 a 32 wide view sent to x 10000 asks
        // for pixel 64 and gets 32, which is still even.
        v.nX = nX + v.nW > t->nWidth ? t->nWidth - v.nW : nX;
        v.nY = nY + v.nH > t->nHeight ? t->nHeight - v.nH : nY;
        return 0;
    }
    default:
        return FEC_ALG_ERR_PARAM;
    }
}

// Works from the kept picture, so it still answers after close. Holding the lock while writing
// stops the thread from replacing that picture.
int fisheye_alg_screenshot(void *hHandle, int nView, const char *szPath)
{
    TFecInstance *t = Find(hHandle);
    if (t == nullptr) {
        return FEC_ALG_ERR_HANDLE;
    }
    if (szPath == nullptr || nView < 0 || nView >= FEC_ALG_VIEW_MAX) {
        return FEC_ALG_ERR_PARAM;
    }
    std::lock_guard<std::mutex> lk(t->mtx);
    const TFecView &v = t->aView[nView];
    if (v.vLast.empty()) {
        return FEC_ALG_ERR_STATE;
    }
    FILE *f = fopen(szPath, "wb");
    if (f == nullptr) {
        return FEC_ALG_ERR_FILE;
    }
    const int w = v.nLastW, h = v.nLastH;
    // BMP rows are padded to a multiple of 4 bytes: width 30 needs 90 and takes 92.
    const uint32_t nRow = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
    const uint32_t nData = nRow * static_cast<uint32_t>(h);
    fputc('B', f);
    fputc('M', f);
    WriteLe(f, 54 + nData, 4);
    WriteLe(f, 0, 4);
    WriteLe(f, 54, 4);
    WriteLe(f, 40, 4);
    WriteLe(f, static_cast<uint32_t>(w), 4);
    WriteLe(f, static_cast<uint32_t>(h), 4);
    WriteLe(f, 1, 2);
    WriteLe(f, 24, 2);
    WriteLe(f, 0, 4);
    WriteLe(f, nData, 4);
    WriteLe(f, 2835, 4);
    WriteLe(f, 2835, 4);
    WriteLe(f, 0, 4);
    WriteLe(f, 0, 4);
    const uint8_t *pY = v.vLast.data(), *pU = pY + size_t(w) * h, *pV = pU + size_t(w / 2) * (h / 2);
    std::vector<uint8_t> vRow(nRow, 0);
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            // Converts video-range YUV to RGB in integers scaled by 256, with 128 added for
            // rounding. For a grey pixel, luma 16 gives 0 and 235 gives 255; anything beyond is
            // clamped.
            const int c = 298 * (pY[size_t(y) * w + x] - 16);
            const size_t k = size_t(y / 2) * (w / 2) + x / 2;
            const int d = pU[k] - 128, e = pV[k] - 128;
            vRow[x * 3 + 0] = Clamp((c + 516 * d + 128) >> 8);
            vRow[x * 3 + 1] = Clamp((c - 100 * d - 208 * e + 128) >> 8);
            vRow[x * 3 + 2] = Clamp((c + 409 * e + 128) >> 8);
        }
        fwrite(vRow.data(), 1, nRow, f);
    }
    // Flushing brings out write errors that buffering hid. The return below calls fclose first, so
    // the file is closed even after a failed write.
    const bool bOk = fflush(f) == 0 && !ferror(f);
    return fclose(f) == 0 && bOk ? 0 : FEC_ALG_ERR_FILE;
}

int fisheye_alg_close(void *hHandle, int)
{
    TFecInstance *t = Find(hHandle);
    if (t == nullptr) {
        return FEC_ALG_ERR_HANDLE;
    }
    std::lock_guard<std::mutex> lk(t->mtx);
    t->bInit = false;
    t->bPending = false;
    ++t->nGeneration;
    return 0;
}

int fisheye_alg_destroy(void *hHandle)
{
    TFecInstance *t = nullptr;
    {
        std::lock_guard<std::mutex> lk(g_mtxTable);
        auto it = g_mapInstance.find(reinterpret_cast<intptr_t>(hHandle));
        if (it == g_mapInstance.end()) {
            return FEC_ALG_ERR_HANDLE;
        }
        t = it->second;
        g_mapInstance.erase(it);
    }
    {
        std::lock_guard<std::mutex> lk(t->mtx);
        // Set under the lock, or the thread could test the flag just before the change, miss the
        // wake-up and leave the join waiting.
        t->bStop = true;
        t->cv.notify_one();
    }
    // The thread uses the instance until it ends, so the join must come before the delete. The
    // table lock is already released, so other instances stay usable meanwhile.
    t->thr.join();
    delete t;
    return 0;
}

int fisheye_alg_script_fail(int nEntry, int nCount, int nCode)
{
    // Code 0 is refused for a running script because ScriptedFailure returns 0 to mean no failure.
    if (nEntry < FEC_ALG_SCRIPT_CALLBACK_INIT || nEntry > FEC_ALG_SCRIPT_PROCESS || nCount < 0 ||
        (nCount > 0 && nCode == 0)) {
        return FEC_ALG_ERR_PARAM;
    }
    std::lock_guard<std::mutex> lk(g_mtxScript);
    g_anScriptCount[nEntry] = nCount;
    g_anScriptCode[nEntry] = nCode;
    return 0;
}

}  // extern "C"

// Snapshots of the port's current picture: a 32-bit BMP in the caller's
// memory, or a BMP or JPEG file written on the caller's thread or by the
// process's snapshot worker. The buffers grow and stay for later snapshots.
#include <libyuv/scale.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <new>

#include "core/api/rdxengine.h"
#include "core/proxy/vxdevproxy.h"
#include "core/proxy/vxproxystages.h"
#include "core/proxy/vxsnapworker.h"

// Fetches the decoder's current I420 picture and turns it into a bitmap in memory or an image
// file. LargestPicture gives the size to plan for, ResizeBuf grows the buffers to it, and
// CopyPicture fills m_vSnapSource. SaveSnapshot and CatchResizePic check their arguments, then run
// SnapshotInter at once if m_nSnapDecodeState is 0 and otherwise post a job to the worker.
// m_tSnapLock has to be held from ResizeBuf until the last encode, because a TSnapPicture only
// points into the shared buffers.
#define VXPROXY_SNAP_FAIL(method, code) Fail(method, code, __FILE_NAME__, __LINE__)

namespace {
const int kSnapNullArgument = 36;
const int kSnapNoMemory = 6;
const int kSnapNoPicture = 40;
const int kSnapMaxWidth = 4096;
const int kSnapMaxHeight = 2160;
// Never a capacity of 0: the decoder reads 0 as "copy without a limit".
const size_t kSnapMinSource = 64;

// For a kind outside 0 to 6, SnapshotInter still fetches and scales the picture, but writes no
// file and returns 1.
bool SnapKindWrites(int nKind)
{
    return nKind >= 0 && nKind <= 6;
}

// Grows v to at least uSize bytes; false when memory runs out.
bool SnapGrow(std::vector<uint8_t> &v, size_t uSize)
{
    // Buffers never shrink, so v.size() is a capacity and says nothing about the length of the
    // picture inside.
    if (v.size() >= uSize) {
        return true;
    }
    try {
        // Growing may move the storage, so pointers taken from v.data() earlier must not be used
        // afterwards.
        v.resize(uSize);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}
}  // namespace

// Takes the larger value for each side separately, so the result may match no real picture:
// 1920x1080 and 1080x1920 together give 1920x1920.
void CVXDevProxy::LargestPicture(int *pnWidth, int *pnHeight) const
{
    *pnWidth = std::max<int>(m_wMaxWidth, m_nLastPicWidth.load());
    *pnHeight = std::max<int>(m_wMaxHeight, m_nLastPicHeight.load());
}

int CVXDevProxy::ResizeBuf(int nDstWidth, int nDstHeight, int nSrcWidth, int nSrcHeight)
{
    static const char *const kMethod = "CVXDevProxy::ResizeBuf";
    // Negative sides count as 0; converted to size_t directly they would turn into huge values.
    const size_t uDst = size_t(std::max(nDstWidth, 0)) * size_t(std::max(nDstHeight, 0));
    const size_t uSrc = size_t(std::max(nSrcWidth, 0)) * size_t(std::max(nSrcHeight, 0));
    // The scaling buffer is grown only when the planned sizes differ. Two bytes a pixel is more
    // than I420 needs: 1920x1080 gets 4,147,200 bytes for a picture of 3,110,400.
    if ((nDstWidth != nSrcWidth || nDstHeight != nSrcHeight) && !SnapGrow(m_vSnapScaled, uDst * 2)) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s>[%d] 分配解码内存失败1(空指针)", m_nPort, kMethod, __LINE__);
        return kSnapNoMemory;
    }
    if (!SnapGrow(m_vSnapConv, uDst * 4)) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s>[%d] 分配解码内存失败2(空指针)", m_nPort, kMethod, __LINE__);
        return kSnapNoMemory;
    }
    if (!SnapGrow(m_vSnapSource, std::max(uSrc * 2, kSnapMinSource))) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s>[%d] 分配解码内存失败3(空指针)", m_nPort, kMethod, __LINE__);
        return kSnapNoMemory;
    }
    return 0;
}

// The caller must hold m_tSnapLock. ptPic is written only on success, and then points into
// m_vSnapSource, so it holds good until that buffer grows or the next picture is fetched.
int CVXDevProxy::CopyPicture(TSnapPicture *ptPic)
{
    // A picture larger than the largest one seen so far (a size change not
    // yet reported) comes back as its length alone: grow and ask once more.
    for (int nTry = 0; nTry < 2; nTry++) {
        __tVXFrameInfo tFrame = {};
        tFrame.pData = m_vSnapSource.data();
        // The length field has 32 bits, so a larger buffer is announced as UINT32_MAX rather than
        // cut to its low bits.
        tFrame.dwDataLen = uint32_t(std::min<size_t>(m_vSnapSource.size(), UINT32_MAX));
        const int nRet = m_pStages->VdGetYUV(m_nVdPort, &tFrame);
        if (nRet != 0) {
            return nRet;
        }
        // A length above the capacity means the picture was not delivered. If the second try still
        // does not fit, the loop runs out and the call ends with kSnapNoPicture.
        if (tFrame.dwDataLen > m_vSnapSource.size()) {
            if (!SnapGrow(m_vSnapSource, tFrame.dwDataLen)) {
                return kSnapNoMemory;
            }
            continue;
        }
        RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "VXVD Get YUV width %d height %d  rawlen %d\n", tFrame.wWidth,
                    tFrame.wHeight, int(tFrame.dwDataLen));
        // I420 holds a full-size luma plane and two quarter-size chroma planes, one and a half
        // bytes a pixel. A shorter delivery is refused, because the scaling and encoding steps
        // would read past it.
        const size_t uNeed = size_t(tFrame.wWidth) * size_t(tFrame.wHeight) * 3 / 2;
        if (tFrame.wWidth == 0 || tFrame.wHeight == 0 || tFrame.dwDataLen < uNeed) {
            return kSnapNoPicture;
        }
        *ptPic = TSnapPicture{m_vSnapSource.data(), tFrame.wWidth, tFrame.wHeight, RDX_PIC_I420};
        return 0;
    }
    return kSnapNoPicture;
}

int CVXDevProxy::GetBmp(void *pBuffer, int nSize, int *pnOutSize)
{
    static const char *const kMethod = "CVXDevProxy::GetBmp";
    int nW = 0;
    int nH = 0;
    LargestPicture(&nW, &nH);
    RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]<%s>[%d] width:%d height:%d port:%d", m_nPort, kMethod, __LINE__,
                nW, nH, m_nVdPort);
    if (m_nVdPort == -1) {
        return VXPROXY_SNAP_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
    }
    if (pBuffer == nullptr || pnOutSize == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s>[%d] width:%d height:%d", m_nPort, kMethod, __LINE__, nW,
                    nH);
        return VXPROXY_SNAP_FAIL(kMethod, kSnapNullArgument);
    }
    std::lock_guard<std::mutex> tGuard(m_tSnapLock);
    // Source and target sizes are the same here, so m_vSnapScaled is left alone.
    int nRet = ResizeBuf(nW, nH, nW, nH);
    TSnapPicture tPic = {};
    if (nRet == 0) {
        nRet = CopyPicture(&tPic);
    }
    if (nRet != 0) {
        return VXPROXY_SNAP_FAIL(kMethod, nRet);
    }
    // Four bytes a pixel plus the 54 bytes of the BMP file and info headers: 1920x1080 needs
    // 8,294,454. It uses the fetched picture's size, which may be smaller than the planned one,
    // and 64 bits so that the product cannot overflow.
    const uint64_t qwImage = uint64_t(tPic.nWidth) * uint64_t(tPic.nHeight) * 4 + 54;
    // A negative nSize is caught first, as the cast would turn it into a very large capacity.
    if (nSize < 0 || uint64_t(nSize) < qwImage) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s>[%d] width:%d height:%d", m_nPort, kMethod, __LINE__,
                    tPic.nWidth, tPic.nHeight);
        return VXPROXY_SNAP_FAIL(kMethod, VXPROXY_ERR_RANGE);
    }
    // Reached only once the size is known to fit; on every failure above, neither the caller's
    // buffer nor *pnOutSize has been written.
    SnapBmp32(tPic, static_cast<uint8_t *>(pBuffer));
    *pnOutSize = int(qwImage);
    return 1;
}

// Success here means only that the job was posted; the file may not exist yet when 1 is returned.
int CVXDevProxy::QueueSnapshot(const char *szMethod, const char *szPath, int nKind, int nWidth, int nHeight)
{
    const int nRet = SnapWorkerPost(this, szPath, nKind, nWidth, nHeight);
    if (nRet == 8) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> UlxTaskCreate fail", m_nPort, szMethod);
    } else if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> last snap not return or path too long", m_nPort,
                    szMethod);
    }
    return nRet != 0 ? VXPROXY_SNAP_FAIL(szMethod, nRet) : 1;
}

int CVXDevProxy::SaveSnapshot(const char *szPath, int nType)
{
    static const char *const kMethod = "CVXDevProxy::SaveSnapshot";
    const int nW = m_nLastPicWidth;
    const int nH = m_nLastPicHeight;
    RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]<%s>[%d] width:%d height:%d port:%d", m_nPort, kMethod, __LINE__,
                nW, nH, m_nVdPort);
    if (m_nVdPort == -1) {
        return VXPROXY_SNAP_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
    }
    // The last picture's size stands in for a test that there is a picture at all, so a zero side
    // is refused.
    if (szPath == nullptr || nW <= 0 || nH <= 0) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s>[%d] width:%d height:%d", m_nPort, kMethod, __LINE__, nW,
                    nH);
        return VXPROXY_SNAP_FAIL(kMethod, VXPROXY_ERR_RANGE);
    }
    // The question names no port, so a snapshot pending for another port refuses this one too.
    if (SnapWorkerPending()) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> last snap not return", m_nPort, kMethod);
        return VXPROXY_SNAP_FAIL(kMethod, VXPROXY_ERR_RANGE);
    }
    if (m_nSnapDecodeState == 0) {
        // The last known size is passed as the target, so a picture that has changed size since is
        // scaled to it.
        return SnapshotInter(nW, nH, szPath, nType);
    }
    // A size of 0 by 0 is what SnapshotInter takes as no scaling.
    return QueueSnapshot(kMethod, szPath, nType, 0, 0);
}

int CVXDevProxy::CatchResizePic(const char *szPath, int nWidth, int nHeight, int nType)
{
    static const char *const kMethod = "CVXDevProxy::CatchResizePic";
    const int nW = m_nLastPicWidth;
    const int nH = m_nLastPicHeight;
    RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]<%s>[%d] dstWid:%d, dstHgt:%d,width:%d height:%d", m_nPort,
                kMethod, __LINE__, nWidth, nHeight, nW, nH);
    if (m_nVdPort == -1) {
        return VXPROXY_SNAP_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
    }
    // Both sides must be even because each I420 chroma plane has half the width and half the
    // height. The largest target is 4096x2160.
    if (szPath == nullptr || nWidth < 1 || nWidth > kSnapMaxWidth || nHeight < 1 || nHeight > kSnapMaxHeight ||
        nWidth % 2 != 0 || nHeight % 2 != 0) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s>[%d] targetwidth:%d targetheight:%d", m_nPort, kMethod,
                    __LINE__, nWidth, nHeight);
        return VXPROXY_SNAP_FAIL(kMethod, VXPROXY_ERR_RANGE);
    }
    if (nW <= 0 || nH <= 0) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s>[%d] no video out width:%d height:%d", m_nPort, kMethod,
                    __LINE__, nW, nH);
        return VXPROXY_SNAP_FAIL(kMethod, VXPROXY_ERR_STATE);
    }
    if (SnapWorkerPending()) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> last snap not return", m_nPort, kMethod);
        return VXPROXY_SNAP_FAIL(kMethod, VXPROXY_ERR_RANGE);
    }
    if (m_nSnapDecodeState == 0) {
        return SnapshotInter(nWidth, nHeight, szPath, nType);
    }
    return QueueSnapshot(kMethod, szPath, nType, nWidth, nHeight);
}

// Does the whole snapshot on the calling thread: plans sizes, fetches, scales if needed and
// encodes. Unless both nWidth and nHeight are positive, the picture keeps its own size.
int CVXDevProxy::SnapshotInter(int nWidth, int nHeight, const char *szPath, int nKind)
{
    static const char *const kMethod = "CVXDevProxy::SnapshotInter";
    int nSrcW = 0;
    int nSrcH = 0;
    LargestPicture(&nSrcW, &nSrcH);
    const bool bScale = nWidth > 0 && nHeight > 0;
    const int nDstW = bScale ? nWidth : nSrcW;
    const int nDstH = bScale ? nHeight : nSrcH;
    RdxPrintLog(RDX_LOG_DEBUG, RDX_LOG_MODULE, "[%d]<%s>[%d] dstWid:%d, dstHgt:%d,width:%d height:%d", m_nPort,
                kMethod, __LINE__, nDstW, nDstH, nSrcW, nSrcH);
    std::lock_guard<std::mutex> tGuard(m_tSnapLock);
    int nRet = ResizeBuf(nDstW, nDstH, nSrcW, nSrcH);
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s>[%d] %d x %d to %d x %d fail: %d", m_nPort, kMethod,
                    __LINE__, nSrcW, nSrcH, nDstW, nDstH, nRet);
        return VXPROXY_SNAP_FAIL(kMethod, nRet);
    }
    TSnapPicture tPic = {};
    nRet = CopyPicture(&tPic);
    if (nRet != 0) {
        return VXPROXY_SNAP_FAIL(kMethod, nRet);
    }
    // Compares against the picture actually fetched, not the size planned from LargestPicture.
    if (bScale && (tPic.nWidth != nDstW || tPic.nHeight != nDstH)) {
        // ResizeBuf may have skipped this buffer. With a plan of 1920x1080 on both sides and a
        // fetched picture of 1280x720, scaling is needed after all, so room is made here.
        if (!SnapGrow(m_vSnapScaled, size_t(nDstW) * size_t(nDstH) * 2)) {
            return VXPROXY_SNAP_FAIL(kMethod, kSnapNoMemory);
        }
        const int nSw = tPic.nWidth;
        const int nSh = tPic.nHeight;
        // The planes lie one after another: for 1280x720 the first chroma plane starts at 921,600
        // and the second at 1,152,000.
        const uint8_t *pbySu = tPic.pbyData + size_t(nSw) * size_t(nSh);
        const uint8_t *pbySv = pbySu + size_t(nSw / 2) * size_t(nSh / 2);
        uint8_t *pbyDy = m_vSnapScaled.data();
        uint8_t *pbyDu = pbyDy + size_t(nDstW) * size_t(nDstH);
        uint8_t *pbyDv = pbyDu + size_t(nDstW / 2) * size_t(nDstH / 2);
        libyuv::I420Scale(tPic.pbyData, nSw, pbySu, nSw / 2, pbySv, nSw / 2, nSw, nSh, pbyDy, nDstW, pbyDu,
                          nDstW / 2, pbyDv, nDstW / 2, nDstW, nDstH, libyuv::kFilterNone);
        // From here tPic points into m_vSnapScaled, so that buffer must not grow before the encode
        // is done.
        tPic = TSnapPicture{pbyDy, nDstW, nDstH, RDX_PIC_I420};
    }
    if (SnapKindWrites(nKind)) {
        // The two BMP kinds go to the bitmap writer and the remaining kinds in 0 to 6 to the JPEG
        // one; m_vSnapConv is working space for both.
        nRet = nKind == RDX_SNAP_BMP32 || nKind == RDX_SNAP_BMP24
                   ? m_tSnapFile.EncodeBMP(szPath, m_vSnapConv, tPic, nKind)
                   : m_tSnapFile.EncodeJPEG(m_vSnapConv, tPic, nKind, szPath);
        if (nRet != 0) {
            return VXPROXY_SNAP_FAIL(kMethod, nRet);
        }
    }
    RdxPrintLog(RDX_LOG_DEBUG, RDX_LOG_MODULE, "[%d]<%s>[%d] end", m_nPort, kMethod, __LINE__);
    return 1;
}

int CVXDevProxy::SetSnapshotOsd(const VX_OSD_MODECONFIG *pConfig)
{
    // The same lock as the encoders hold, so the overlay cannot change halfway through a snapshot.
    std::lock_guard<std::mutex> tGuard(m_tSnapLock);
    return m_tSnapFile.SetOsd(pConfig);
}

void CVXDevProxy::ReportSnapshotDone(int nError)
{
    ReportRunTime(VXPROXY_RUNTIME_SNAPSHOT, 0, 0, nError);
}

void CVXDevProxy::WaitForPendingSnapshot()
{
    // Polls every 10 ms with no time limit, for as long as the worker reads from this proxy; jobs
    // of other proxies do not hold it up.
    while (SnapWorkerReading(this)) {
        RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "[%d] playstop wait for snap", m_nPort);
        usleep(10000);
    }
}

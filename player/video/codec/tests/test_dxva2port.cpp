// A decode port asking for hardware on an NVIDIA adapter: the factory makes
// the DXVA2 codec, and every surface the decode callback receives holds
// ffmpeg's picture, in order.
#include <gtest/gtest.h>
#include <unistd.h>

extern "C" {
#include <libavutil/md5.h>
}
#include <libyuv.h>

#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "h264streamtools.h"
#include "rdxd3d9.h"
#include "testpaths.h"
#include "vdfixture.h"
#include "video/codec/vxbasecodec.h"
#include "x11window.h"

namespace {
// The executable's other file puts the stand-ins on the search path.
struct TSurfacesGot {
    // The callback and the test's polling both take this lock, since pictures may arrive on
    // another thread while the test is still feeding.
    std::mutex tLock;
    std::vector<std::string> asMd5;
    // One entry for each valid call, whatever its kind; asMd5 gets entries for surfaces alone, so
    // the two lists can differ in length.
    std::vector<uint32_t> adwKind;
    uint16_t wWidth = 0;
    uint16_t wHeight = 0;
};

void OnSurfacePicture(int nPort, __tVXFrameInfo *pFrame, void *pContext)
{
    if (nPort < 0 || pFrame == nullptr) {
        return;
    }
    TSurfacesGot *p = static_cast<TSurfacesGot *>(pContext);
    std::lock_guard<std::mutex> g(p->tLock);
    // Recorded before the kind is tested, so that a picture that is no surface still shows up in
    // the test's check of the kinds.
    p->adwKind.push_back(pFrame->dwDataKind);
    if (pFrame->dwDataKind != RDX_DATA_SURFACE) {
        return;
    }
    const TVxSurfaceRecord *pRec = reinterpret_cast<const TVxSurfaceRecord *>(pFrame->pData);
    IRdxSurface9 *pSurface = static_cast<IRdxSurface9 *>(pRec->pSurface);
    TRdxSurfaceDesc d;
    TRdxLockedRect r;
    // The lock is tried last, so a failure here leaves nothing to unlock. The text entry keeps the
    // picture's place in the list and can equal no digest.
    if (pSurface == nullptr || pSurface->GetDesc(&d) != 0 || pSurface->LockRect(&r, nullptr, RDX_LOCK_READONLY) != 0) {
        p->asMd5.push_back("unreadable");
        return;
    }
    const int w = pFrame->wWidth;
    const int h = pFrame->wHeight;
    // Planar 4:2:0 takes one and a half bytes for each pixel: 320 x 240 gives 76800 bytes of luma
    // and twice 19200 of chroma, 115200 in all.
    std::vector<uint8_t> aby(static_cast<size_t>(w) * h * 3 / 2);
    const uint8_t *pby = static_cast<const uint8_t *>(r.pBits);
    // The chroma rows begin after the surface's own height, which may exceed the picture's. In the
    // output, U starts at w * h (76800) and V at w * h * 5 / 4 (96000).
    libyuv::NV12ToI420(pby, r.nPitch, pby + static_cast<size_t>(d.dwHeight) * r.nPitch, r.nPitch, aby.data(), w,
                       aby.data() + w * h, w / 2, aby.data() + w * h * 5 / 4, w / 2, w, h);
    pSurface->UnlockRect();
    uint8_t abyDigest[16];
    av_md5_sum(abyDigest, aby.data(), static_cast<int>(aby.size()));
    char ach[33];
    for (int i = 0; i < 16; i++) {
        snprintf(ach + 2 * i, 3, "%02x", abyDigest[i]);
    }
    p->asMd5.push_back(ach);
}
}  // namespace

class Dxva2Port : public VDModule {};

TEST_F(Dxva2Port, HardwarePortOnNvidiaDecodesThroughTheAccelerator)
{
    std::ofstream(m_sDevices) << "PCI\\VEN_10DE&DEV_1C82|card0|NVIDIA GeForce GTX 1050 Ti|5\n";
    char achDir[] = "/tmp/rdxdxport.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(achDir));
    const std::string sClip = std::string(achDir) + "/clip.h264";
    // B pictures make decoding order differ from display order, so the comparison below covers
    // reordering too. A group of 15 puts key pictures at access units 0 and 15.
    ASSERT_EQ("", RunTool("ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=25 -frames:v 30 "
                          "-pix_fmt yuv420p -c:v libx264 -bf 2 -g 15 -f h264 '" + sClip + "' 2>&1"));
    std::vector<std::string> asRef;
    {
        std::istringstream ss(RunTool("ffmpeg -v error -i '" + sClip + "' -f framemd5 -pix_fmt yuv420p -"));
        for (std::string s; std::getline(ss, s);) {
            if (!s.empty() && s[0] != '#') {
                // A framemd5 line ends in the digest, so the text after the last space is what is
                // wanted; lines starting with # are its header.
                asRef.push_back(s.substr(s.rfind(' ') + 1));
            }
        }
    }
    ASSERT_EQ(30u, asRef.size());
    const std::vector<std::vector<uint8_t>> aAu = SplitAccessUnits(ReadWholeFile(sClip));
    unlink(sClip.c_str());
    rmdir(achDir);

    TSurfacesGot tGot;
    const int nPort = PortIn(VD_STATUS_OPENED, 1, 8 * 1024 * 1024, 0);
    // The accelerator's device is made for the window the pictures are for.
    const TPortWnd hWnd = PortMemSurfaceCreate(320, 240);
    ASSERT_EQ(0, VXVD_SetOutputMode(nPort, 0, reinterpret_cast<void *>(hWnd)));
    ASSERT_EQ(0, VXVD_SetDecCallBack(nPort, OnSurfacePicture, &tGot));
    ASSERT_EQ(0, VXVD_StartVideoDec(nPort));
    uint32_t dwID = 0;
    for (const std::vector<uint8_t> &au : aAu) {
        // Judged on the index from zero, while the port is given numbers from one: access unit 15
        // goes in as frame 16, marked key, with time 640.
        const bool bKey = dwID == 0 || dwID == 15;
        ++dwID;
        ASSERT_EQ(0, FeedPicture(nPort, au.data(), au.size(), dwID, bKey, dwID * 40)) << dwID;
    }
    // Without a drain the last pictures stay in the decoder.
    WaitUntil(
        [&] {
            // 25 of 30 leaves room for five pictures held back for reordering.
            std::lock_guard<std::mutex> g(tGot.tLock);
            return tGot.asMd5.size() >= 25;
        },
        3000);
    ASSERT_EQ(0, VXVD_StopVideoDec(nPort));
    ASSERT_EQ(0, VXVD_Close(nPort));
    ASSERT_EQ(0, VXVD_Delete(nPort));
    PortMemSurfaceDestroy(hWnd);
    std::lock_guard<std::mutex> g(tGot.tLock);
    for (uint32_t dwKind : tGot.adwKind) {
        EXPECT_EQ(uint32_t{RDX_DATA_SURFACE}, dwKind);
    }
    ASSERT_GE(tGot.asMd5.size(), 25u);
    // Must hold before the next check, which would otherwise step past the end of asRef.
    ASSERT_LE(tGot.asMd5.size(), asRef.size());
    EXPECT_EQ(std::vector<std::string>(asRef.begin(), asRef.begin() + static_cast<long>(tGot.asMd5.size())),
              tGot.asMd5);
}

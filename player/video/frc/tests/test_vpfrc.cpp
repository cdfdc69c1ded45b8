// The frame-rate conversion stage against the library it loads from the
// engine's folder: when it opens, resets and interpolates, and what the
// pictures of a stream become with the module on.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "logcapture.h"
#include "rdxdllmanage.h"
#include "testpaths.h"
#include "toolrun.h"
#include "vdfixture.h"
#include "video/codec/vxbasecodec.h"
#include "video/decode/vdstream.h"
#include "video/frc/vpfrc.h"

namespace {

int LinesWith(const COutputOrder &t, const std::string &s)
{
    int n = 0;
    for (const std::string &sLine : t.m_tLines) {
        n += sLine.find(s) != std::string::npos ? 1 : 0;
    }
    return n;
}

// An I420 picture of one luma and one chroma value.
struct TPicture {
    std::vector<uint8_t> v;
    __tVXFrameInfo t{};
    TPicture(int w, int h, int nId, uint8_t y, uint8_t c = 128) : v(static_cast<size_t>(w) * h * 3 / 2, c)
    {
        memset(v.data(), y, static_cast<size_t>(w) * h);
        t.pData = v.data();
        t.dwDataLen = static_cast<uint32_t>(v.size());
        t.wWidth = static_cast<uint16_t>(w);
        t.wHeight = static_cast<uint16_t>(h);
        t.nFrameID = nId;
    }
};

// The caller's output picture, filled with a mark that interpolation replaces.
struct TOut {
    std::vector<uint8_t> v;
    int w;
    int h;
    TOut(int nW, int nH) : v(static_cast<size_t>(nW) * nH * 3 / 2, 1), w(nW), h(nH) {}
    int Frc(int nIndex, TPicture &p, int bDiscontinuity = 0)
    {
        const size_t n = static_cast<size_t>(w) * h;
        return VP_Frc_Process(nIndex, &p.t, v.data(), w, v.data() + n, w / 2, v.data() + n * 5 / 4, w / 2, nullptr,
                              bDiscontinuity);
    }
};

class VpFrc : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        RdxConfigLog(RDX_LOG_CONSOLE, 15, nullptr, 5120, 32);
        s_h = dlopen(BinaryPath("player/libFRC_DLL.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, s_h) << dlerror();
        Dll_StartUp(s_h);  // the engine's folder: where the library lives
    }
    static void *s_h;
};
void *VpFrc::s_h = nullptr;

TEST_F(VpFrc, OpensResetsAndInterpolatesAsThePicturesCome)
{
    COutputOrder tLog;
    TOut out(1280, 720);
    TPicture a(1280, 720, 1, 40);
    EXPECT_EQ(32, out.Frc(64, a));
    EXPECT_EQ(0, LinesWith(tLog, "OpenMTFruc"));
    // The first picture opens and resets: nothing in the caller's planes.
    EXPECT_EQ(VP_FRC_NO_PICTURE, out.Frc(0, a));
    EXPECT_EQ(1, out.v[0]);
    EXPECT_EQ(1, LinesWith(tLog, "[0]<VP_Frc_Process> OpenMTFruc"));
    TPicture b(1280, 720, 2, 80, 100);
    ASSERT_EQ(0, out.Frc(0, b));
    EXPECT_EQ(60, out.v[0]);                         // between 40 and 80
    EXPECT_EQ(114, out.v[1280 * 720 + 5]);           // between 128 and 100
    EXPECT_EQ(60, out.v[1280 * 720 - 1]);
    EXPECT_EQ(1, LinesWith(tLog, "GetMultiFrame: id:2; wid: 1280;hei: 720"));

    struct TStep {
        int w, h, nId, bDisc, nWant;
        const char *szWhy;
    } const aSteps[] = {
        {1280, 720, 4, 0, VP_FRC_NO_PICTURE, "id 4 after 2 resets"},
        {1280, 720, 5, 0, 0, "consecutive again"},
        {1280, 720, 6, 1, VP_FRC_NO_PICTURE, "a discontinuity resets"},
        {640, 360, 7, 0, VP_FRC_NO_PICTURE, "a smaller size resets, even with the next id"},
        {640, 360, 8, 0, 0, "and interpolates at that size"},
        {2560, 1440, 9, 0, VP_FRC_NO_PICTURE, "beyond 1920 x 1088: closed and opened again"},
        {2560, 1440, 10, 0, 0, "the larger instance interpolates"},
    };
    for (const TStep &s : aSteps) {
        TOut o(s.w, s.h);
        TPicture p(s.w, s.h, s.nId, 200);
        EXPECT_EQ(s.nWant, o.Frc(0, p, s.bDisc)) << s.szWhy;
        EXPECT_EQ(s.nWant == 0 ? 1 : 0, o.v[0] == 1 ? 0 : 1) << s.szWhy << ": the planes are written only with a picture";
    }
    EXPECT_EQ(2, LinesWith(tLog, "<VP_Frc_Process> OpenMTFruc"));
    EXPECT_EQ(3, LinesWith(tLog, "<VP_Frc_Process> ResetMTFruc"));  // the re-open resets without one
    // Another decoder index has an instance of its own.
    TPicture c(1280, 720, 3, 10);
    EXPECT_EQ(VP_FRC_NO_PICTURE, out.Frc(63, c));
}

// Pictures of a stream keep their own: without the library they pass unchanged.
class VpFrcWithoutLibrary : public testing::Test {};

TEST_F(VpFrcWithoutLibrary, EveryCallAnswers44)
{
    RdxConfigLog(RDX_LOG_CONSOLE, 15, nullptr, 5120, 32);
    COutputOrder tLog;
    Dll_StartUp(dlopen(nullptr, RTLD_NOW));  // the program's own folder holds no library
    TOut out(320, 240);
    TPicture a(320, 240, 1, 40);
    EXPECT_EQ(44, out.Frc(0, a));
    EXPECT_EQ(44, out.Frc(0, a));
    EXPECT_EQ(44, VX_DLL_LoadComDll());
    EXPECT_EQ(1, out.v[0]);
    EXPECT_GE(LinesWith(tLog, "<VX_DLL_LoadComDll> load frc.dll fail"), 2);
}

struct TGot {
    std::mutex tLock;
    std::vector<int> anId;
    std::vector<uint64_t> aqwTime;
    std::vector<std::vector<uint8_t>> avLuma;
};

void OnPicture(int nPort, __tVXFrameInfo *pFrame, void *pContext)
{
    if (nPort < 0 || pFrame == nullptr) {
        return;
    }
    TGot *p = static_cast<TGot *>(pContext);
    std::lock_guard<std::mutex> g(p->tLock);
    p->anId.push_back(pFrame->nFrameID);
    p->aqwTime.push_back(pFrame->qwTimeStamp);
    const size_t n = static_cast<size_t>(pFrame->wWidth) * pFrame->wHeight;
    p->avLuma.emplace_back(pFrame->pData, pFrame->pData + n);
}

double LumaPsnr(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b)
{
    double dSum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = static_cast<double>(a[i]) - b[i];
        dSum += d * d;
    }
    return dSum == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * a.size() / dSum);
}

std::string Field(const std::string &sLine, const std::string &sKey)
{
    const size_t n = ("|" + sLine).find("|" + sKey + "=");
    if (n == std::string::npos) {
        return "";
    }
    const size_t nStart = n + sKey.size() + 1;
    return sLine.substr(nStart, sLine.find('|', nStart) - nStart);
}

class FrcStream : public VDModule {};

// A 12-fps stream decoded in software with the module on: two pictures per
// picture, the one between numbered and timed between its neighbours, and
// nearer to each than they are to each other.
TEST_F(FrcStream, TwoPicturesForEachWithTheNewOneBetween)
{
    char achDir[] = "/tmp/rdxfrc.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(achDir));
    const std::string sClip = std::string(achDir) + "/clip.h264";
    ASSERT_EQ("", RunTool("ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=12 -t 2 -pix_fmt yuv420p "
                          "-c:v libx264 -bf 0 -g 12 -f h264 '" + sClip + "' 2>&1"));
    std::ifstream tIn(sClip, std::ios::binary);
    const std::vector<uint8_t> abyClip((std::istreambuf_iterator<char>(tIn)), std::istreambuf_iterator<char>());
    std::vector<std::string> asPkt;
    std::istringstream ss(RunTool("ffprobe -v error -show_packets -show_entries packet=pos,size,flags -of compact=p=0 '" +
                                  sClip + "'"));
    for (std::string s; std::getline(ss, s);) {
        if (!s.empty()) {
            asPkt.push_back(s);
        }
    }
    ASSERT_EQ(24u, asPkt.size());
    void *h = dlopen(BinaryPath("player/libvxcodec.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, h) << dlerror();
    Dll_StartUp(h);  // the codec and the conversion library share the engine's folder

    TGot tGot;
    const int nPort = PortIn(VD_STATUS_OPENED, 0, 8 * 1024 * 1024, 1);
    ASSERT_EQ(0, VXVD_SetDecCallBack(nPort, OnPicture, &tGot));
    ASSERT_EQ(0, VXVD_StartVideoDec(nPort));
    uint32_t dwID = 0;
    for (size_t i = 0; i < asPkt.size(); ++i) {
        const std::string &s = asPkt[i];
        tagRawData t{};
        t.pData = const_cast<uint8_t *>(abyClip.data() + atoll(Field(s, "pos").c_str()));
        t.dwDataSize = static_cast<uint32_t>(atoll(Field(s, "size").c_str()));
        t.byMediaType = RDX_MEDIA_H264;
        t.byFrameType = Field(s, "flags").find('K') != std::string::npos ? 0 : 1;
        t.dwFrameID = ++dwID;
        t.dwTimeStamp = (dwID - 1) * 1000 / 12;
        t.qwRawTimeStamp = t.dwTimeStamp;
        t.byFrameRate = 12;
        t.wWidth = 320;
        t.wHeight = 240;
        if (i == 1) {
            // The first picture has come through: the module is on for the rest.
            TVDModuConfig tCfg{};
            tCfg.anValue[VD_MODU_FRC] = 1;
            ASSERT_EQ(0, VXVD_SetModuConfig(nPort, &tCfg, VX_MODU_FRC, 1));
        }
        ASSERT_EQ(0, VXVD_InputVideoData(nPort, &t));
    }
    for (int i = 0; i < 1000; ++i) {
        {
            std::lock_guard<std::mutex> g(tGot.tLock);
            if (tGot.anId.size() >= 40) {
                break;
            }
        }
        usleep(10000);
    }
    ASSERT_EQ(0, VXVD_StopVideoDec(nPort));
    ASSERT_EQ(0, VXVD_Close(nPort));
    ASSERT_EQ(0, VXVD_Delete(nPort));
    Dll_CleanUp();
    std::lock_guard<std::mutex> g(tGot.tLock);
    ASSERT_GE(tGot.anId.size(), 40u);
    int nBetween = 0;
    for (size_t i = 1; i + 1 < tGot.anId.size(); ++i) {
        if (tGot.anId[i] % 2 != 1 || tGot.anId[i - 1] + 1 != tGot.anId[i] || tGot.anId[i] + 1 != tGot.anId[i + 1]) {
            continue;
        }
        ++nBetween;
        // The stream runs at twice its rate with the module on: 1000 / 24 ms before the next.
        EXPECT_LT(tGot.aqwTime[i - 1], tGot.aqwTime[i]);
        EXPECT_EQ(tGot.aqwTime[i + 1] - 1000 / 24, tGot.aqwTime[i]) << "id " << tGot.anId[i];
        const double dNeighbours = LumaPsnr(tGot.avLuma[i - 1], tGot.avLuma[i + 1]);
        EXPECT_GE(LumaPsnr(tGot.avLuma[i], tGot.avLuma[i - 1]), dNeighbours - 1) << "id " << tGot.anId[i];
        EXPECT_GE(LumaPsnr(tGot.avLuma[i], tGot.avLuma[i + 1]), dNeighbours - 1) << "id " << tGot.anId[i];
    }
    EXPECT_GE(nBetween, 18) << "pictures between their neighbours";
    ASSERT_EQ(0, system(("rm -rf '" + std::string(achDir) + "'").c_str()));
}

}  // namespace

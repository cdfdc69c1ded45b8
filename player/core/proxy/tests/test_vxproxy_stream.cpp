// A whole program stream through a port on the engine's own decode module:
// ffmpeg encodes the video and the A-law audio, pswrite.py multiplexes them,
// the port takes the stream in 4 KB blocks with sequence numbers, and the YUV
// callback's pictures equal ffmpeg's decoding of the elementary stream, in
// number and content. The pictures are handed over as decoded.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

extern "C" {
#include <libavutil/md5.h>
}

#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "core/proxy/vxdevproxy.h"
#include "rdxdllmanage.h"
#include "testpaths.h"
#include "toolrun.h"
#include "vdfixture.h"

namespace {
struct TStreamCase {
    const char *szName;
    const char *szEncode;  // ffmpeg options of the video
    const char *szFormat;  // its elementary stream format
    const char *szStreamType;
};

struct TPictures {
    std::mutex tLock;
    std::vector<std::string> asMd5;
};

void OnYuvPicture(int, __tVXFrameInfo *pFrame, void *pUser)
{
    TPictures *p = static_cast<TPictures *>(pUser);
    uint8_t aby[16];
    av_md5_sum(aby, pFrame->pData, static_cast<int>(pFrame->dwDataLen));
    char ach[33];
    for (int i = 0; i < 16; i++) {
        snprintf(ach + 2 * i, 3, "%02x", aby[i]);
    }
    std::lock_guard<std::mutex> g(p->tLock);
    p->asMd5.push_back(ach);
}

std::vector<std::string> Md5Column(const std::string &s)
{
    std::vector<std::string> t;
    std::istringstream ss(s);
    for (std::string sLine; std::getline(ss, sLine);) {
        if (!sLine.empty() && sLine[0] != '#') {
            t.push_back(sLine.substr(sLine.rfind(' ') + 1));
        }
    }
    return t;
}

class ProxyStream : public VDModule, public testing::WithParamInterface<TStreamCase> {};

TEST_P(ProxyStream, YuvCallbackPicturesEqualFfmpegs)
{
    const TStreamCase &c = GetParam();
    char achDir[] = "/tmp/rdxproxyps.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(achDir));
    const std::string sDir = achDir;
    const std::string sEs = sDir + "/v.es";
    const std::string sPs = sDir + "/s.ps";
    const std::string sFf = "ffmpeg -v error -y ";
    ASSERT_EQ("", RunTool(sFf + "-f lavfi -i testsrc2=size=320x240:rate=25 -frames:v 50 -pix_fmt yuv420p " +
                          c.szEncode + " -map 0:v -f tee '[f=" + c.szFormat + "]" + sEs + "|[f=framecrc]" + sDir +
                          "/v.crc' 2>&1"));
    ASSERT_EQ("", RunTool(sFf + "-f lavfi -i sine=frequency=700:sample_rate=8000:samples_per_frame=320 -t 2 "
                                "-c:a pcm_alaw -map 0:a -f tee '[f=alaw]" +
                          sDir + "/a.alaw|[f=framecrc]" + sDir + "/a.crc' 2>&1"));
    ASSERT_EQ("", RunTool("/usr/bin/python3 '" + SourcePath("player/core/vava/tests/pswrite.py") + "' " + sPs +
                          " --video " + sEs + " " + sDir + "/v.crc " + c.szStreamType + " --audio " + sDir +
                          "/a.alaw " + sDir + "/a.crc 0x90 --split 1200 2>&1"));
    const std::vector<std::string> asRef =
        Md5Column(RunTool("ffmpeg -v error -i '" + sEs + "' -f framemd5 -pix_fmt yuv420p -"));
    const size_t nCount = static_cast<size_t>(atoi(
        RunTool("ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of csv=p=0 '" + sEs + "'")
            .c_str()));
    ASSERT_EQ(50u, nCount);
    ASSERT_EQ(nCount, asRef.size());
    std::ifstream tIn(sPs, std::ios::binary);
    const std::vector<uint8_t> abyPs((std::istreambuf_iterator<char>(tIn)), std::istreambuf_iterator<char>());
    ASSERT_GT(abyPs.size(), 4096u);

    void *h = dlopen(BinaryPath("player/libvxcodec.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, h) << dlerror();
    Dll_StartUp(h);
    TPictures tGot;
    if (getenv("RDX_TEST_LOG_STDOUT") != nullptr) {
        RdxConfigLog(RDX_LOG_STDOUT, 15, nullptr, 5120, 32);
    }
    {
        CVXDevProxy tProxy(0);
        IDevProxy *p = &tProxy;
        p->SetPort(4);
        ASSERT_EQ(1, p->SetYUVDataCallback(reinterpret_cast<RDX_CALLBACK>(OnYuvPicture), &tGot, 0));
        ASSERT_EQ(1, p->OpenStream(nullptr, 0, 8 * 1024 * 1024));
        // Shown as decoded: a live stream's pacing would drop pictures to
        // catch up with a stream that arrives all at once.
        ASSERT_EQ(0, VXVD_SetRenderMode(tProxy.DecodePort(), 0));
        ASSERT_EQ(1, p->PlayWndStart(0));
        int nSeq = 0;
        for (size_t nPos = 0; nPos < abyPs.size(); nPos += 4096) {
            const size_t nLen = std::min<size_t>(4096, abyPs.size() - nPos);
            ASSERT_EQ(1, p->InputStreamData(abyPs.data() + nPos, static_cast<int>(nLen), ++nSeq)) << nPos;
        }
        for (int i = 0; i < 3000; ++i) {
            {
                std::lock_guard<std::mutex> g(tGot.tLock);
                // the decoder gives its last picture when the stream stops
                if (tGot.asMd5.size() + 1 >= nCount) {
                    break;
                }
            }
            usleep(10000);
        }
        ASSERT_EQ(1, p->StopStream());
    }
    Dll_CleanUp();
    (void)h;
    RunTool("rm -rf '" + sDir + "'");

    std::lock_guard<std::mutex> g(tGot.tLock);
    ASSERT_EQ(nCount, tGot.asMd5.size());
    for (size_t i = 0; i < nCount; ++i) {
        EXPECT_EQ(asRef[i], tGot.asMd5[i]) << "picture " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, ProxyStream,
    testing::Values(TStreamCase{"h264", "-c:v libx264 -g 25 -bf 0 -sc_threshold 0 -threads 1", "h264", "0x1b"},
                    TStreamCase{"hevc",
                                "-c:v libx265 -x265-params "
                                "keyint=25:min-keyint=25:bframes=0:repeat-headers=1:info=0:open-gop=0:log-level=error",
                                "hevc", "0x24"}),
    [](const testing::TestParamInfo<TStreamCase> &i) { return std::string(i.param.szName); });
}  // namespace

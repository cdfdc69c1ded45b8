// What the decoding SDK lays over and cuts out of a picture, and the files it
// writes, against the demo recorder's live channels in windows of a real X
// server: an ImageMagick BMP blended into the screenshot, a display region
// beside ffmpeg's crop of the loop frame, snapshots read by ffprobe, and
// local recordings read by ffprobe and mediainfo.
#include <dirent.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "palvex.h"
#include "palvextestkit.h"
#include "palvexsuite.h"

using namespace palvextest;

namespace {

const int kW = 352;
const int kH = 288;

class PalvexLocal : public CPalvexSuite {
protected:
    static void SetUpTestSuite()
    {
        StartSuite("palvex-local", R"({
          "live": {"sizes": ["352x288", "176x144", "176x144"]},
          "channels": [
            {"id": 1, "name": "One", "online": true, "dev": {"audenc": 1}},
            {"id": 2, "name": "Two", "online": true}
          ]})");
    }

    static std::string LoopFile(int nChn)
    {
        return s_pRec->Dir() + "/media/live-v1-ch" + std::to_string(nChn) + "-s1-352x288.h264";
    }
    // A fresh folder of the artefacts.
    static std::string Folder(const std::string &strName)
    {
        const std::string strDir = ArtefactDir() + "/" + strName;
        RunOutput("rm -rf '" + strDir + "' && mkdir -p '" + strDir + "'");
        return strDir;
    }
};

// Screenshots until one satisfies the test (a change is drawn by the handle's own thread), at most 5 s.
TShot ShotWhen(uint32_t dwWnd, const std::string &strName, const std::function<bool(const TShot &)> &pfOk)
{
    TShot shot;
    for (int i = 0; i < 25; ++i) {
        shot = Screenshot(dwWnd, strName);
        if (pfOk(shot)) {
            break;
        }
        usleep(200 * 1000);
    }
    return shot;
}

const uint8_t *Pixel(const TShot &shot, int x, int y)
{
    return shot.vRgb.data() + (static_cast<size_t>(y) * shot.nWidth + x) * 3;
}

bool IsRed(const TShot &shot, int x, int y)
{
    const uint8_t *p = Pixel(shot, x, y);
    return p[0] > 220 && p[1] < 40 && p[2] < 40;
}

std::string ReadBinary(const std::string &strPath)
{
    std::ifstream file(strPath, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Whether the band (white at half alpha) lies over the plain picture's pixels in [y0, y1).
void ExpectBand(const TShot &withOsd, const TShot &plain, int y0, int y1, const std::string &strName)
{
    ASSERT_EQ(withOsd.vRgb.size(), plain.vRgb.size());
    int nOff = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = 0; x < plain.nWidth; ++x) {
            for (int c = 0; c < 3; ++c) {
                const int nWant = (Pixel(plain, x, y)[c] + 255) / 2;
                nOff += std::abs(Pixel(withOsd, x, y)[c] - nWant) > 4 ? 1 : 0;
            }
        }
    }
    EXPECT_EQ(0, nOff) << strName << ": band pixels not blended half over the picture";
    // and nothing outside the band and the dot moved
    EXPECT_EQ(0, memcmp(Pixel(withOsd, 0, y1 + 2), Pixel(plain, 0, y1 + 2),
                        static_cast<size_t>(plain.nHeight - y1 - 2) * plain.nWidth * 3))
        << strName;
}

TEST_F(PalvexLocal, OverlayIsBlendedAtItsPlaceFollowsTheWindowAndGoes)
{
    TPlaying play(Url(1), 0, kW, kH, 0, 0);  // room to grow to 528 x 432
    ASSERT_TRUE(play.Showing());
    // the client's overlay: a red dot at (width - 15, 5) and a band of half-transparent white
    const std::string strBmp = Folder("palvex-osd") + "/osd.bmp";
    ASSERT_EQ("", RunOutput("convert -size 352x288 xc:none -fill red -draw 'rectangle 337,5 344,12' "
                            "-fill 'rgba(255,255,255,0.5)' -draw 'rectangle 0,200 351,239' "
                            "-define bmp3:alpha=true 'BMP3:" + strBmp + "' 2>&1"));
    const std::string strFile = ReadBinary(strBmp);
    ASSERT_GT(strFile.size(), 54u);
    const TDecOsdParam tOsd{0, 0, kW, kH, static_cast<int>(strFile.size()),
                            reinterpret_cast<const uint8_t *>(strFile.data())};

    // paused, every screenshot holds one picture: with and without the overlay
    ASSERT_EQ(0, DEC_PausePlay(play.dw));
    ASSERT_EQ(0, DEC_RedrawLastFrame(play.dw));
    usleep(300 * 1000);
    const TShot plain = Screenshot(play.wnd.Id(), "osd-plain");
    ASSERT_EQ(0, DEC_SetOsdParam(play.dw, tOsd, 1));
    const TShot osd = ShotWhen(play.wnd.Id(), "osd-drawn", [](const TShot &s) { return IsRed(s, 340, 8); });
    for (const auto &at : {std::make_pair(337, 5), std::make_pair(344, 12), std::make_pair(340, 8)}) {
        EXPECT_TRUE(IsRed(osd, at.first, at.second)) << at.first << "," << at.second << " " << osd.strPng;
    }
    EXPECT_FALSE(IsRed(osd, 335, 8)) << osd.strPng;
    EXPECT_FALSE(IsRed(osd, 340, 14)) << osd.strPng;
    ExpectBand(osd, plain, 200, 240, "osd-drawn");

    // a malformed picture is refused and the one shown stays
    TDecOsdParam tShort = tOsd;
    tShort.nOsdBuf = 100;
    EXPECT_EQ(DEC_ERR_INVALID_PARAM, DEC_SetOsdParam(play.dw, tShort, 1));
    usleep(300 * 1000);
    EXPECT_TRUE(IsRed(Screenshot(play.wnd.Id(), "osd-kept"), 340, 8));

    // bDraw 0 removes it: the plain picture again
    ASSERT_EQ(0, DEC_SetOsdParam(play.dw, tOsd, 0));
    const TShot removed = ShotWhen(play.wnd.Id(), "osd-removed", [&plain](const TShot &s) { return s.vRgb == plain.vRgb; });
    EXPECT_EQ(plain.vRgb, removed.vRgb) << removed.strPng;

    // a window made 1.5 times as large scales the place with it
    ASSERT_EQ(0, DEC_SetOsdParam(play.dw, tOsd, 1));
    usleep(300 * 1000);
    play.wnd.Resize(528, 432);
    usleep(300 * 1000);
    ASSERT_EQ(0, DEC_RedrawLastFrame(play.dw));
    const TShot big = ShotWhen(play.wnd.Id(), "osd-528x432",
                               [](const TShot &s) { return s.nWidth == 528 && IsRed(s, 511, 14); });
    ASSERT_EQ(528, big.nWidth);
    EXPECT_TRUE(IsRed(big, 507, 9) && IsRed(big, 511, 14) && IsRed(big, 516, 18)) << big.strPng;
    EXPECT_FALSE(IsRed(big, 340, 8)) << big.strPng;
    // the all-zero record removes it as well
    ASSERT_EQ(0, DEC_SetOsdParam(play.dw, TDecOsdParam{0, 0, 0, 0, 0, nullptr}, 1));
    const TShot bigPlain = ShotWhen(play.wnd.Id(), "osd-528x432-plain", [](const TShot &s) { return !IsRed(s, 511, 14); });
    EXPECT_FALSE(IsRed(bigPlain, 511, 14)) << bigPlain.strPng;
    ExpectBand(big, bigPlain, 300, 360, "osd-528x432");
}

TEST_F(PalvexLocal, RegionShowsItsPartScaledAndBadRegionsChangeNothing)
{
    TPlaying play(Url(1));
    ASSERT_TRUE(play.Showing());
    ASSERT_EQ(0, DEC_PausePlay(play.dw));
    const auto vWhole = FfmpegFrames(LoopFile(1), kW, kH);
    const auto vQuarter = FfmpegFrames(LoopFile(1), kW, kH, "crop=176:144:176:144,scale=352:288:flags=bilinear");
    ASSERT_FALSE(vQuarter.empty());

    // the bottom right quarter fills the window
    ASSERT_EQ(0, DEC_SetDisplayRegion(play.dw, TDecDisplayRegion{176, 352, 144, 288, play.wnd.Id(), 1}));
    const TShot quarter = ShotWhen(play.wnd.Id(), "region-quarter",
                                   [&vQuarter](const TShot &s) { return BestMatch(s.vRgb, vQuarter).second > 25; });
    const auto best = BestMatch(quarter.vRgb, vQuarter);
    EXPECT_GT(best.second, 25) << quarter.strPng;
    EXPECT_LT(Psnr(quarter.vRgb, vWhole[best.first]), best.second - 6) << "the whole picture, not the quarter";

    // empty, beyond the picture, of another window: refused, the quarter stays
    const struct {
        const char *pszName;
        TDecDisplayRegion t;
    } atBad[] = {
        {"empty", {100, 100, 0, 50, play.wnd.Id(), 1}},
        {"reversed", {200, 100, 0, 50, play.wnd.Id(), 1}},
        {"negative", {-10, 100, 0, 50, play.wnd.Id(), 1}},
        {"right of the picture", {352, 400, 0, 50, play.wnd.Id(), 1}},
        {"below the picture", {0, 100, 288, 300, play.wnd.Id(), 1}},
        {"another window", {0, 176, 0, 144, play.wnd.Id() + 1, 1}},
    };
    for (const auto &bad : atBad) {
        EXPECT_EQ(DEC_ERR_INVALID_PARAM, DEC_SetDisplayRegion(play.dw, bad.t)) << bad.pszName;
    }
    ASSERT_EQ(0, DEC_RedrawLastFrame(play.dw));
    usleep(500 * 1000);
    const TShot still = Screenshot(play.wnd.Id(), "region-after-bad");
    EXPECT_EQ(quarter.vRgb, still.vRgb) << still.strPng;

    // all zero: the whole picture again
    ASSERT_EQ(0, DEC_SetDisplayRegion(play.dw, TDecDisplayRegion{0, 0, 0, 0, play.wnd.Id(), 1}));
    const TShot whole = ShotWhen(play.wnd.Id(), "region-whole",
                                 [&vWhole](const TShot &s) { return BestMatch(s.vRgb, vWhole).second > 30; });
    EXPECT_GT(BestMatch(whole.vRgb, vWhole).second, 30) << whole.strPng;
}

std::string Probe(const std::string &strArgs, const std::string &strFile)
{
    return RunOutput("ffprobe -v error " + strArgs + " -of csv=p=0 '" + strFile + "'");
}

std::set<std::string> FilesIn(const std::string &strDir)
{
    std::set<std::string> set;
    DIR *p = opendir(strDir.c_str());
    while (p != nullptr) {
        const dirent *pEntry = readdir(p);
        if (pEntry == nullptr) {
            break;
        }
        if (strcmp(pEntry->d_name, ".") != 0 && strcmp(pEntry->d_name, "..") != 0) {
            set.insert(pEntry->d_name);
        }
    }
    if (p != nullptr) {
        closedir(p);
    }
    return set;
}

TEST_F(PalvexLocal, SnapshotIsAJpegOfTheStreamsPicture)
{
    TPlaying play(Url(1), 0, 176, 144);  // a window smaller than the stream
    ASSERT_TRUE(play.Showing());
    const std::string strDir = Folder("palvex-snap");
    const auto vLoop = FfmpegFrames(LoopFile(1), kW, kH);

    const std::string strLive = strDir + "/live.jpg";
    ASSERT_EQ(0, DEC_LocalSnapshot(play.dw, strLive.c_str()));
    EXPECT_EQ("mjpeg,352,288\n", Probe("-show_entries stream=codec_name,width,height", strLive));
    const auto vLive = FfmpegFrames(strLive, kW, kH);
    ASSERT_EQ(1u, vLive.size());
    EXPECT_GT(BestMatch(vLive[0], vLoop).second, 30);

    // paused: the picture the window holds, whatever overlay or region it shows
    play.wnd.Resize(kW, kH);
    ASSERT_EQ(0, DEC_PausePlay(play.dw));
    ASSERT_EQ(0, DEC_RedrawLastFrame(play.dw));
    usleep(500 * 1000);
    const TShot shown = Screenshot(play.wnd.Id(), "snap-paused-window");
    ASSERT_EQ(0, DEC_SetDisplayRegion(play.dw, TDecDisplayRegion{0, 176, 0, 144, play.wnd.Id(), 1}));
    const std::string strBmp = strDir + "/osd.bmp";
    ASSERT_EQ("", RunOutput("convert -size 352x288 xc:'rgba(255,0,0,0.8)' -define bmp3:alpha=true 'BMP3:" + strBmp +
                            "' 2>&1"));
    const std::string strOsd = ReadBinary(strBmp);
    remove(strBmp.c_str());
    ASSERT_EQ(0, DEC_SetOsdParam(play.dw,
                                 TDecOsdParam{0, 0, kW, kH, static_cast<int>(strOsd.size()),
                                              reinterpret_cast<const uint8_t *>(strOsd.data())},
                                 1));
    // a UTF-8 name as the client builds it from a channel alias
    const std::string strPaused = strDir + "/D1_\xe5\xa4\xa7\xe9\x97\xa8_paused.jpg";
    ASSERT_EQ(0, DEC_LocalSnapshot(play.dw, strPaused.c_str()));
    const auto vPaused = FfmpegFrames(strPaused, kW, kH);
    ASSERT_EQ(1u, vPaused.size());
    EXPECT_GT(Psnr(vPaused[0], shown.vRgb), 30);
    // written under a name of its own, then renamed: nothing else is left
    EXPECT_EQ((std::set<std::string>{"live.jpg", "D1_\xe5\xa4\xa7\xe9\x97\xa8_paused.jpg"}), FilesIn(strDir));

    // no folder, or a file where the folder should be: refused, nothing written
    EXPECT_EQ(DEC_ERR_FILE_WRITE, DEC_LocalSnapshot(play.dw, (strDir + "/none/x.jpg").c_str()));
    EXPECT_EQ(DEC_ERR_FILE_WRITE, DEC_LocalSnapshot(play.dw, (strLive + "/x.jpg").c_str()));
    EXPECT_EQ(2u, FilesIn(strDir).size());

    // before the first picture there is nothing to take
    TDecRtspTcpPlayParam tWrong = LiveParam(Url(1), play.wnd.Id(), nullptr, nullptr, "admin", "Wrong@5678");
    uint32_t dwWrong = 0;
    ASSERT_EQ(0, DEC_StartPlayRtspTcp(tWrong, &dwWrong));
    EXPECT_EQ(DEC_ERR_NOT_SUPPORTED, DEC_LocalSnapshot(dwWrong, (strDir + "/none.jpg").c_str()));
    EXPECT_EQ(0, DEC_StopPlay(dwWrong));
}

double Seconds(const std::string &strText)
{
    return strText.empty() ? -1 : atof(strText.c_str());
}

TEST_F(PalvexLocal, RealTimeRecordingHoldsH264AndAacFromAKeyFrame)
{
    TPlaying play(Url(1) + "/audio1", 1);
    ASSERT_TRUE(play.Showing());
    const std::string strDir = Folder("palvex-rec");
    const std::string strPath = strDir + "/D1_One.mp4";
    EXPECT_EQ(0, DEC_IsLocalRecording(play.dw));
    ASSERT_EQ(0, DEC_StartLocalRecord(play.dw, strPath.c_str(), 512 * 1024));
    EXPECT_EQ(1, DEC_IsLocalRecording(play.dw));
    EXPECT_EQ(DEC_ERR_BUSY, DEC_StartLocalRecord(play.dw, (strDir + "/second.mp4").c_str(), 0));
    // the file starts at the next key frame, up to a second later: 5.5 s give some 5 s of pictures
    usleep(5500 * 1000);
    EXPECT_EQ(0, DEC_StopLocalRecord(play.dw));
    EXPECT_EQ(0, DEC_IsLocalRecording(play.dw));

    EXPECT_EQ("h264,352,288\n", Probe("-select_streams v:0 -show_entries stream=codec_name,width,height", strPath));
    EXPECT_EQ("aac,8000\n", Probe("-select_streams a:0 -show_entries stream=codec_name,sample_rate", strPath));
    const double dDuration = Seconds(Probe("-show_entries format=duration", strPath));
    EXPECT_NEAR(5.0, dDuration, 1.0);
    const std::string strPackets = Probe("-select_streams v:0 -show_entries packet=pts_time,flags", strPath);
    EXPECT_EQ(0u, strPackets.find("0.000000,K")) << strPackets.substr(0, 80);
    // mediainfo reads the same
    EXPECT_EQ("AVC,352,288\n", RunOutput("mediainfo --Inform='Video;%Format%,%Width%,%Height%' '" + strPath + "'"));
    EXPECT_EQ("AAC\n", RunOutput("mediainfo --Inform='Audio;%Format%' '" + strPath + "'"));
    const double dInfoMs = Seconds(RunOutput("mediainfo --Inform='General;%Duration%' '" + strPath + "'"));
    EXPECT_NEAR(5000, dInfoMs, 1000);
    EXPECT_EQ((std::set<std::string>{"D1_One.mp4"}), FilesIn(strDir));
}

TEST_F(PalvexLocal, RealTimeASmallPackSizeGivesSeveralFilesThatAddUp)
{
    TPlaying play(Url(1) + "/audio1", 1);
    ASSERT_TRUE(play.Showing());
    const std::string strDir = Folder("palvex-packs");
    // 30 KB: a few seconds of the stream
    ASSERT_EQ(0, DEC_StartLocalRecord(play.dw, (strDir + "/cut.mp4").c_str(), 30));
    const auto t0 = std::chrono::steady_clock::now();
    usleep(7000 * 1000);
    ASSERT_EQ(0, DEC_StopLocalRecord(play.dw));
    const double dRecorded = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const std::set<std::string> setFiles = FilesIn(strDir);
    ASSERT_GE(setFiles.size(), 2u);
    double dSum = 0;
    for (size_t i = 0; i < setFiles.size(); ++i) {
        const std::string strName = i == 0 ? "cut.mp4" : "cut_" + std::to_string(i) + ".mp4";
        ASSERT_EQ(1u, setFiles.count(strName)) << strName;
        const std::string strFile = strDir + "/" + strName;
        EXPECT_EQ("h264,352,288\n", Probe("-select_streams v:0 -show_entries stream=codec_name,width,height", strFile));
        EXPECT_EQ("aac\n", Probe("-select_streams a:0 -show_entries stream=codec_name", strFile)) << strName;
        EXPECT_EQ(0u, Probe("-select_streams v:0 -show_entries packet=flags", strFile).find("K")) << strName;
        const double d = Seconds(Probe("-show_entries format=duration", strFile));
        EXPECT_GT(d, 0.5) << strName;
        dSum += d;
    }
    // one second at most goes before the first key frame
    EXPECT_NEAR(dRecorded - 0.5, dSum, 1.2);
}

TEST_F(PalvexLocal, StopPlayStreamEndAndWriteFailuresFinishTheRecording)
{
    const std::string strDir = Folder("palvex-rec-end");
    {
        TPlaying play(Url(1) + "/audio1", 1);
        ASSERT_TRUE(play.Showing());
        ASSERT_EQ(0, DEC_StartLocalRecord(play.dw, (strDir + "/stopped.mp4").c_str(), 0));
        usleep(3000 * 1000);
        ASSERT_EQ(0, DEC_StopPlay(play.dw));
        play.dw = 0;
    }
    EXPECT_EQ("h264\naac\n", Probe("-show_entries stream=codec_name", strDir + "/stopped.mp4"));
    EXPECT_GT(Seconds(Probe("-show_entries format=duration", strDir + "/stopped.mp4")), 1.5);

    // the stream's end: the recording is finished and stops counting
    {
        TPlaying play(Url(1) + "/audio1", 1);
        ASSERT_TRUE(play.Showing());
        ASSERT_EQ(0, DEC_StartLocalRecord(play.dw, (strDir + "/ended.mp4").c_str(), 0));
        usleep(2500 * 1000);
        ASSERT_GT(s_pRec->RtspDrop(1), 0);
        ASSERT_TRUE(play.log.WaitFor(DEC_EVENT_TEARDOWN, 1, 15000));
        EXPECT_EQ(0, DEC_IsLocalRecording(play.dw));
    }
    EXPECT_EQ("h264\naac\n", Probe("-show_entries stream=codec_name", strDir + "/ended.mp4"));
    EXPECT_GT(Seconds(Probe("-show_entries format=duration", strDir + "/ended.mp4")), 1.0);

    TPlaying play(Url(2));
    ASSERT_TRUE(play.Showing());
    // no folder, a file in the folder's place: a code, and nothing records
    for (const std::string &str : {strDir + "/none/x.mp4", strDir + "/stopped.mp4/x.mp4"}) {
        EXPECT_EQ(DEC_ERR_FILE_WRITE, DEC_StartLocalRecord(play.dw, str.c_str(), 0)) << str;
        EXPECT_EQ(0, DEC_IsLocalRecording(play.dw)) << str;
    }
    // a file that takes nothing (a link to the full device): the recording ends by itself
    const std::string strFull = strDir + "/full.mp4";
    ASSERT_EQ(0, symlink("/dev/full", strFull.c_str()));
    ASSERT_EQ(0, DEC_StartLocalRecord(play.dw, strFull.c_str(), 0));
    int nRecording = 1;
    for (int i = 0; i < 100 && nRecording != 0; ++i) {
        usleep(100 * 1000);
        nRecording = DEC_IsLocalRecording(play.dw);
    }
    EXPECT_EQ(0, nRecording) << "a recording that cannot be written still counts as recording";
    // and a new one may start
    ASSERT_EQ(0, DEC_StartLocalRecord(play.dw, (strDir + "/after.mp4").c_str(), 0));
    usleep(2000 * 1000);
    EXPECT_EQ(0, DEC_StopLocalRecord(play.dw));
    EXPECT_EQ("h264\n", Probe("-show_entries stream=codec_name", strDir + "/after.mp4"));
}

}  // namespace

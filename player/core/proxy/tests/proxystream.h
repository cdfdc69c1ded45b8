// Program streams for the port's whole-stream tests: ffmpeg encodes 50
// pictures of video and two seconds of A-law audio, pswrite.py multiplexes
// them; ffmpeg's own decoding of the video gives the reference pictures.
// Also an elementary stream's frames, for tests that feed them one by one.
#ifndef RENDIX_CORE_PROXY_TESTS_PROXYSTREAM_H
#define RENDIX_CORE_PROXY_TESTS_PROXYSTREAM_H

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

#include "rdxdevproxy.h"
#include "rdxframe.h"
#include "testpaths.h"
#include "toolrun.h"

struct TStreamCase {
    const char *szName;
    const char *szEncode;  // ffmpeg options of the video
    const char *szFormat;  // its elementary stream format
    const char *szStreamType;
};

const TStreamCase kH264Stream = {"h264", "-c:v libx264 -g 25 -bf 0 -sc_threshold 0 -threads 1", "h264", "0x1b"};
const TStreamCase kH265Stream = {
    "hevc", "-c:v libx265 -x265-params keyint=25:min-keyint=25:bframes=0:repeat-headers=1:info=0:open-gop=0:log-level=error",
    "hevc", "0x24"};

struct TStreamClip {
    std::string sDir;
    std::string sEs;                 // the video's elementary stream
    std::vector<uint8_t> abyPs;      // the program stream
    std::vector<std::string> asMd5;  // ffmpeg's pictures, I420
    ~TStreamClip()
    {
        if (!sDir.empty()) {
            RunTool("rm -rf '" + sDir + "'");
        }
    }
};

// "key=value|key=value" of ffprobe's compact output.
inline std::string ProbeField(const std::string &sLine, const std::string &sKey)
{
    const size_t n = ("|" + sLine).find("|" + sKey + "=");
    if (n == std::string::npos) {
        return "";
    }
    const size_t nStart = n + sKey.size() + 1;
    return sLine.substr(nStart, sLine.find('|', nStart) - nStart);
}

// 320x240 (or szSize) at 25 fps; ASSERTs fail the calling test.
inline void MakeStreamClip(const TStreamCase &c, TStreamClip *pt, const char *szSize = "320x240")
{
    char achDir[] = "/tmp/rdxproxyps.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(achDir));
    pt->sDir = achDir;
    pt->sEs = pt->sDir + "/v.es";
    const std::string sFf = "ffmpeg -v error -y ";
    ASSERT_EQ("", RunTool(sFf + "-f lavfi -i testsrc2=size=" + szSize + ":rate=25 -frames:v 50 -pix_fmt yuv420p " +
                          c.szEncode + " -map 0:v -f tee '[f=" + c.szFormat + "]" + pt->sEs + "|[f=framecrc]" +
                          pt->sDir + "/v.crc' 2>&1"));
    ASSERT_EQ("", RunTool(sFf + "-f lavfi -i sine=frequency=700:sample_rate=8000:samples_per_frame=320 -t 2 "
                                "-c:a pcm_alaw -map 0:a -f tee '[f=alaw]" +
                          pt->sDir + "/a.alaw|[f=framecrc]" + pt->sDir + "/a.crc' 2>&1"));
    const std::string sPs = pt->sDir + "/s.ps";
    ASSERT_EQ("", RunTool("/usr/bin/python3 '" + SourcePath("player/core/vava/tests/pswrite.py") + "' " + sPs +
                          " --video " + pt->sEs + " " + pt->sDir + "/v.crc " + c.szStreamType + " --audio " +
                          pt->sDir + "/a.alaw " + pt->sDir + "/a.crc 0x90 --split 1200 2>&1"));
    std::istringstream ss(RunTool("ffmpeg -v error -i '" + pt->sEs + "' -f framemd5 -pix_fmt yuv420p -"));
    for (std::string sLine; std::getline(ss, sLine);) {
        if (!sLine.empty() && sLine[0] != '#') {
            pt->asMd5.push_back(sLine.substr(sLine.rfind(' ') + 1));
        }
    }
    const size_t nCount = static_cast<size_t>(atoi(
        RunTool("ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of csv=p=0 '" + pt->sEs + "'")
            .c_str()));
    ASSERT_EQ(50u, nCount);
    ASSERT_EQ(nCount, pt->asMd5.size());
    std::ifstream tIn(sPs, std::ios::binary);
    pt->abyPs.assign(std::istreambuf_iterator<char>(tIn), std::istreambuf_iterator<char>());
    ASSERT_GT(pt->abyPs.size(), 4096u);
}

// An elementary stream's frames, as ffprobe lists its packets.
struct TEsPacket {
    size_t nPos;
    size_t nSize;
    bool bKey;
};

inline std::vector<TEsPacket> ProbePackets(const std::string &sEs)
{
    std::vector<TEsPacket> v;
    std::istringstream ss(
        RunTool("ffprobe -v error -show_packets -show_entries packet=pos,size,flags -of compact=p=0 '" + sEs + "'"));
    for (std::string sLine; std::getline(ss, sLine);) {
        if (!sLine.empty()) {
            v.push_back({static_cast<size_t>(atoll(ProbeField(sLine, "pos").c_str())),
                         static_cast<size_t>(atoll(ProbeField(sLine, "size").c_str())),
                         ProbeField(sLine, "flags").find('K') != std::string::npos});
        }
    }
    return v;
}

// Each packet as one H.264 frame of 320x240 at 25 fps, numbered from 1 and
// 40 ms apart; bEndLast marks the last one as the stream's end (0x80).
inline void FeedFrames(IDevProxy *p, const std::vector<uint8_t> &abyEs, const std::vector<TEsPacket> &atPackets,
                       bool bEndLast)
{
    uint32_t dwId = 0;
    for (const TEsPacket &tPkt : atPackets) {
        ASSERT_LE(tPkt.nPos + tPkt.nSize, abyEs.size()) << tPkt.nPos;
        tagRawData t{};
        t.pData = const_cast<uint8_t *>(abyEs.data() + tPkt.nPos);
        t.dwDataSize = static_cast<uint32_t>(tPkt.nSize);
        t.byMediaType = RDX_MEDIA_H264;
        t.byFrameType = tPkt.bKey ? 0 : 1;
        ++dwId;
        if (bEndLast && dwId == atPackets.size()) {
            t.byFrameType |= 0x80;
        }
        t.dwFrameID = dwId;
        t.dwTimeStamp = dwId * 40;
        t.byFrameRate = 25;
        t.wWidth = 320;
        t.wHeight = 240;
        ASSERT_EQ(1, p->InputVideoData(&t)) << dwId;
    }
}

// The MD5 of each picture the YUV callback receives.
struct TYuvPictures {
    std::mutex tLock;
    std::vector<std::string> asMd5;
    size_t Count()
    {
        std::lock_guard<std::mutex> g(tLock);
        return asMd5.size();
    }
    static void OnPicture(int, __tVXFrameInfo *pFrame, void *pUser)
    {
        TYuvPictures *p = static_cast<TYuvPictures *>(pUser);
        uint8_t aby[16];
        av_md5_sum(aby, pFrame->pData, static_cast<int>(pFrame->dwDataLen));
        char ach[33];
        for (int i = 0; i < 16; i++) {
            snprintf(ach + 2 * i, 3, "%02x", aby[i]);
        }
        std::lock_guard<std::mutex> g(p->tLock);
        p->asMd5.push_back(ach);
    }
};

// The program stream into the port in 4 KB blocks with sequence numbers 1, 2, ...
inline void FeedStream(IDevProxy *p, const std::vector<uint8_t> &aby)
{
    int nSeq = 0;
    for (size_t nPos = 0; nPos < aby.size(); nPos += 4096) {
        const size_t nLen = std::min<size_t>(4096, aby.size() - nPos);
        ASSERT_EQ(1, p->InputStreamData(aby.data() + nPos, static_cast<int>(nLen), ++nSeq)) << nPos;
    }
}

// Waits (at most 30 s) for all but the last picture: the decoder gives its
// last one when the stream stops.
inline void WaitForPictures(TYuvPictures &t, size_t nCount)
{
    for (int i = 0; i < 3000 && t.Count() + 1 < nCount; ++i) {
        usleep(10000);
    }
}

#endif

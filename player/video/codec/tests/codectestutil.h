// What the Media SDK decoder's tests share: ffmpeg's output read as lines
// and fields, picture MD5s, and a clip's packets as libavformat reads them.
#ifndef RENDIX_VIDEO_CODEC_TESTS_CODECTESTUTIL_H
#define RENDIX_VIDEO_CODEC_TESTS_CODECTESTUTIL_H

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/md5.h>
}

#include <stdio.h>

#include <sstream>
#include <string>
#include <vector>

// The lines of a tool's output, without empty and comment lines.
inline std::vector<std::string> ToolLines(const std::string &s)
{
    std::vector<std::string> t;
    std::istringstream ss(s);
    for (std::string sLine; std::getline(ss, sLine);) {
        if (!sLine.empty() && sLine[0] != '#') {
            t.push_back(sLine);
        }
    }
    return t;
}

// "key=value|key=value" of ffprobe's compact output.
inline std::string ToolField(const std::string &sLine, const std::string &sKey)
{
    const size_t n = ("|" + sLine).find("|" + sKey + "=");
    if (n == std::string::npos) {
        return "";
    }
    const size_t nStart = n + sKey.size() + 1;
    return sLine.substr(nStart, sLine.find('|', nStart) - nStart);
}

inline std::string Md5Hex(const uint8_t *p, size_t n)
{
    uint8_t aby[16];
    av_md5_sum(aby, p, static_cast<int>(n));
    char ach[33];
    for (int i = 0; i < 16; i++) {
        snprintf(ach + 2 * i, 3, "%02x", aby[i]);
    }
    return ach;
}

struct TClipPacket {
    std::vector<uint8_t> aby;
    bool bKey;
};

inline std::vector<TClipPacket> ReadClipPackets(const std::string &sPath)
{
    std::vector<TClipPacket> t;
    AVFormatContext *pFmt = nullptr;
    if (avformat_open_input(&pFmt, sPath.c_str(), nullptr, nullptr) < 0) {
        return t;
    }
    avformat_find_stream_info(pFmt, nullptr);
    AVPacket *pPkt = av_packet_alloc();
    while (av_read_frame(pFmt, pPkt) >= 0) {
        t.push_back({std::vector<uint8_t>(pPkt->data, pPkt->data + pPkt->size), (pPkt->flags & AV_PKT_FLAG_KEY) != 0});
        av_packet_unref(pPkt);
    }
    av_packet_free(&pPkt);
    avformat_close_input(&pFmt);
    return t;
}

#endif

// What the Media SDK decoder's tests share: ffmpeg's output read as lines
// and fields, picture MD5s (of copies and of direct-video surfaces), and a
// clip's packets as libavformat reads them.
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

#include "rdxd3d9.h"
#include "video/codec/vxbasecodec.h"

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
    // The bar put before both strings makes a key match only at the start of a field, so pts is
    // not found inside xpts. It also makes the match position in the longer string equal to the
    // key's position in sLine.
    const size_t n = ("|" + sLine).find("|" + sKey + "=");
    if (n == std::string::npos) {
        return "";
    }
    const size_t nStart = n + sKey.size() + 1;
    // For the last field find gives npos, and the oversized length is cut at the end of the line.
    return sLine.substr(nStart, sLine.find('|', nStart) - nStart);
}

inline std::string Md5Hex(const uint8_t *p, size_t n)
{
    uint8_t aby[16];
    av_md5_sum(aby, p, static_cast<int>(n));
    char ach[33];
    for (int i = 0; i < 16; i++) {
        // Each write has room for two digits and a terminator that the next write covers; 32
        // digits and the last terminator fill the 33 bytes.
        snprintf(ach + 2 * i, 3, "%02x", aby[i]);
    }
    return ach;
}

// The crop of a direct-video record's surface, read back as NV12.
inline std::string SurfaceMd5(const __tVXFrameInfo &t)
{
    // For a surface frame pData points to a record, not to pixels. The error texts returned here
    // cannot equal an MD5 in hex, so a comparison with one fails.
    const TVxSurfaceRecord *pRec = reinterpret_cast<const TVxSurfaceRecord *>(t.pData);
    if (pRec == nullptr || pRec->pSurface == nullptr || pRec->pDesc == nullptr) {
        return "no surface";
    }
    IRdxSurface9 *pSurface = static_cast<IRdxSurface9 *>(pRec->pSurface);
    const TVxDisplayDesc &d = *pRec->pDesc;
    TRdxSurfaceDesc tDesc;
    TRdxLockedRect tLocked;
    if (pSurface->GetDesc(&tDesc) != 0 || tDesc.dwFormat != RDX_FMT_NV12 ||
        pSurface->LockRect(&tLocked, nullptr, RDX_LOCK_READONLY) != 0) {
        return "unreadable surface";
    }
    const uint8_t *pY = static_cast<const uint8_t *>(tLocked.pBits);
    // The chroma plane starts after the full surface height, not after the crop.
    const uint8_t *pUV = pY + static_cast<size_t>(tLocked.nPitch) * tDesc.dwHeight;
    const int w = d.nRight - d.nLeft;
    const int h = d.nBottom - d.nTop;
    std::vector<uint8_t> a;
    for (int y = 0; y < h; ++y) {
        const uint8_t *p = pY + (d.nTop + y) * tLocked.nPitch + d.nLeft;
        a.insert(a.end(), p, p + w);
    }
    // Chroma has half the rows but the same bytes per row, U and V being interleaved: a 1920 x
    // 1080 crop adds 540 rows of 1920 bytes.
    for (int y = 0; y < h / 2; ++y) {
        const uint8_t *p = pUV + (d.nTop / 2 + y) * tLocked.nPitch + d.nLeft;
        a.insert(a.end(), p, p + w);
    }
    pSurface->UnlockRect();
    return Md5Hex(a.data(), a.size());
}

inline std::string PictureMd5(const __tVXFrameInfo &t)
{
    return t.dwDataKind == RDX_DATA_SURFACE ? SurfaceMd5(t) : Md5Hex(t.pData, t.dwDataLen);
}

struct TClipPacket {
    std::vector<uint8_t> aby;
    bool bKey;
};

inline std::vector<TClipPacket> ReadClipPackets(const std::string &sPath)
{
    std::vector<TClipPacket> t;
    AVFormatContext *pFmt = nullptr;
    // On failure libavformat leaves no context behind, so there is nothing to close.
    if (avformat_open_input(&pFmt, sPath.c_str(), nullptr, nullptr) < 0) {
        return t;
    }
    avformat_find_stream_info(pFmt, nullptr);
    AVPacket *pPkt = av_packet_alloc();
    while (av_read_frame(pFmt, pPkt) >= 0) {
        // The bytes are copied because av_packet_unref may release them. Packets are kept whatever
        // their stream, in the order read.
        t.push_back({std::vector<uint8_t>(pPkt->data, pPkt->data + pPkt->size), (pPkt->flags & AV_PKT_FLAG_KEY) != 0});
        av_packet_unref(pPkt);
    }
    av_packet_free(&pPkt);
    avformat_close_input(&pFmt);
    return t;
}

#endif

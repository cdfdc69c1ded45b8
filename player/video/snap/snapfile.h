/* Writes a decoded picture as a BMP or JPEG file: the file writer of the play
 * ports' snapshots and of the picture conversion exports. */
#ifndef RENDIX_VIDEO_SNAP_SNAPFILE_H
#define RENDIX_VIDEO_SNAP_SNAPFILE_H

#include <stdint.h>

#include <string>
#include <vector>

#include "vxosdconfig.h"

/* Snapshot kinds: 0 32-bit BMP, 6 24-bit BMP, 1..5 JPEG of falling quality. */
#define RDX_SNAP_BMP32 0
#define RDX_SNAP_BMP24 6

struct TSnapPicture {
    const uint8_t *pbyData;
    int nWidth;
    int nHeight;
    int nFormat; /* 112 I420, 111 NV12 */
};

/* The 54 bytes of a BMP's file and information headers: "BM", the file size,
 * pixel offset 54, a 40-byte information header of one plane; dwImage goes
 * into the image-size field (0 leaves it empty). */
void SnapBmpHeaders(uint8_t *pbyDst, int nWidth, int nHeight, int nBits, uint32_t dwImage);
/* An I420 picture as a 32-bit bottom-up BMP image (headers and pixels,
 * width x height x 4 + 54 bytes) in pbyDst. */
void SnapBmp32(const TSnapPicture &tPic, uint8_t *pbyDst);

struct TFont2BmpImage;
/* The size of a canvas of whole text tiles that covers nWidth x nHeight. */
void SnapTileSize(int nTextWidth, int nTextHeight, int nWidth, int nHeight, int *pnCanvasWidth,
                  int *pnCanvasHeight);
/* The text's 32-bit rows repeated over the canvas's pixels (nCanvasWidth x 4 bytes a row). */
void SnapTileText(const TFont2BmpImage &tText, int nCanvasWidth, int nCanvasHeight, uint8_t *pbyPixels);

class CSnapFile {
public:
    CSnapFile() = default;
    ~CSnapFile();
    CSnapFile(const CSnapFile &) = delete;
    CSnapFile &operator=(const CSnapFile &) = delete;
    /* 0, or 40 (empty picture), 13 (cannot open), 35 (write failed). */
    int EncodeBMP(const char *szPath, std::vector<uint8_t> &vConv, const TSnapPicture &tPic, int nKind);
    /* I420 only. 0, or 40, 26 (encoder failed), 13, 35. */
    int EncodeJPEG(std::vector<uint8_t> &vConv, const TSnapPicture &tPic, int nKind, const char *szPath);
    /* The text burnt into later snapshots: 54 (wrong record size), 1 (not
     * for snapshots), 11 (font path too long), else 0. */
    int SetOsd(const VX_OSD_MODECONFIG *ptConfig);

private:
    void CloseJpeg();
    // The picture with the OSD text blended in (a copy when there is a text).
    int OsdStep(TSnapPicture &tPic, int nYuvType);
    int OsdBlend(int nWidth, uint8_t *pbyPic, int nHeight, int nYuvType);
    int CreateOsd(int nHeight, int nWidth);
    VX_OSD_MODECONFIG m_tOsd = {};
    std::string m_sOsdFont;
    bool m_bOsdSet = false;
    bool m_bOsdChanged = false;
    std::vector<uint8_t> m_vOsdImage; // 16 free bytes, then the BMP
    int m_nTiledWidth = 0;
    int m_nTiledHeight = 0;
    int m_nBuiltWidth = 0;
    int m_nBuiltHeight = 0;
    unsigned m_nOsdPort = 0;
    bool m_bOsdPort = false;
    int m_nOsdPortWidth = 0;
    int m_nOsdPortHeight = 0;
    int m_nOsdPortType = 0;
    int m_nOsdRegion = -1;
    std::vector<uint8_t> m_vOsdPic;
    void *m_hJpeg = nullptr;
    int m_nJpegWidth = -1;
    int m_nJpegHeight = -1;
    int m_nJpegKind = -1;
};

#endif

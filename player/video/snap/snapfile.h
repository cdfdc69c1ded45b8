/* Writes a decoded picture as a BMP or JPEG file: the file writer of the play
 * ports' snapshots and of the picture conversion exports. */
#ifndef RENDIX_VIDEO_SNAP_SNAPFILE_H
#define RENDIX_VIDEO_SNAP_SNAPFILE_H

#include <stdint.h>

#include <vector>

/* Snapshot kinds: 0 32-bit BMP, 6 24-bit BMP, 1..5 JPEG of falling quality. */
#define RDX_SNAP_BMP32 0
#define RDX_SNAP_BMP24 6

struct TSnapPicture {
    const uint8_t *pbyData;
    int nWidth;
    int nHeight;
    int nFormat; /* 112 I420, 111 NV12 */
};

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

private:
    void CloseJpeg();
    void *m_hJpeg = nullptr;
    int m_nJpegWidth = -1;
    int m_nJpegHeight = -1;
    int m_nJpegKind = -1;
};

#endif

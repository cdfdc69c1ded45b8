/* The encoder module's port-less snapshot: any raw layout converted and
 * scaled to I420 at the target size, then written by the snapshot writers. */
#ifndef RENDIX_VIDEO_ENCODE_VESNAPFILE_H
#define RENDIX_VIDEO_ENCODE_VESNAPFILE_H

#include <stdint.h>

#include <vector>

#include "video/encode/vxbaseenc.h"
#include "video/snap/snapfile.h"
#include "vxencframe.h"

class CVESnapFile {
public:
    CVESnapFile() = default;
    ~CVESnapFile();
    CVESnapFile(const CVESnapFile &) = delete;
    CVESnapFile &operator=(const CVESnapFile &) = delete;

    /* 0, or 1 bad arguments or layout, the scaling's error code, or the writer's result. */
    int Snap(const TVEncFrame *ptFrame, int nWidth, int nHeight, int nKind, const char *szPath);
    /* The I420 picture at the target size in the scaled-picture buffer, or null (m_nError says why). */
    uint8_t *EncodeScale(int nType, const uint8_t *pbySrc, int nWidth, int nHeight, int nDstWidth, int nDstHeight);

    CVxBaseEnc m_tConv;
    uint8_t *m_pScaled = nullptr;
    size_t m_uScaledSize = 0;
    CSnapFile m_tWriter;
    std::vector<uint8_t> m_vConv;
    int m_nError = 0;
};

#endif

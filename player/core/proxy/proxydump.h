/* A play port's debug dumps: what passes the port written to files in the
 * debug-file folder (created 0600, never through a symbolic link), switched on
 * and off by the debug commands. All switches and writers take the dump lock;
 * writers run on the input, decode and capture threads and return at once
 * while their dump is off.
 *
 * Files for a path prefix p (only its last name is used, in the debug folder):
 *   video input      p.dat payloads, p.txt "%d\n" sizes, p.info 56-byte records
 *   decoded pictures p.yuv planes, p.info 64-byte records
 *   audio input      p.dat p.txt p.info (first stream), p2.dat p2.txt p2.info
 *   PCM              p-ad.pcm p-ad.info (decoded), p-adproc.pcm p-adproc.info
 *   capture          p payloads, p.txt sizes
 * Reset type 1 or 2: once the count passes the limit the files are closed;
 * type 1 opens them again at the same path (so each file starts afresh; the
 * video input dump counts key frames, so its files start with one). */
#ifndef RENDIX_CORE_PROXY_PROXYDUMP_H
#define RENDIX_CORE_PROXY_PROXYDUMP_H

#include <stdint.h>
#include <stdio.h>

#include <atomic>
#include <mutex>
#include <string>

#include "rdxframe.h"
#include "rdxrawdata.h"

enum ERdxDump {
    RDX_DUMP_VIDEO_IN = 0,
    RDX_DUMP_PICTURE,
    RDX_DUMP_AUDIO_IN,
    RDX_DUMP_PCM,
    RDX_DUMP_CAPTURE,
    RDX_DUMP_KINDS
};

/* PCM stages */
#define RDX_DUMP_PCM_DECODED 0
#define RDX_DUMP_PCM_PROCESSED 1

/* Longest path prefix. */
#define RDX_DUMP_MAX_PATH 512

/* A picture in mapped hardware surface memory: rows with their pitch. */
typedef struct TRdxMappedPicture {
    const uint8_t *pbyPlane0; /* luma, or the 32-bit pixels */
    const uint8_t *pbyPlane1; /* NV12 chroma (interleaved), else null */
    int32_t nPitch0;
    int32_t nPitch1;
    int32_t nWidth;
    int32_t nHeight;
    int32_t b32Bit;           /* 1: 4 bytes a pixel, one plane; 0: NV12 */
} TRdxMappedPicture;

class CProxyDump {
public:
    /* pnPort: the port number to log with (may be null). */
    explicit CProxyDump(const int32_t *pnPort = nullptr);
    /* Closes every file. */
    ~CProxyDump();
    CProxyDump(const CProxyDump &) = delete;
    CProxyDump &operator=(const CProxyDump &) = delete;

    /* The switch of one dump. A path is kept as the prefix; a null path or
     * bOn 0 switches off and closes the files. 0, or -1 when a file cannot be
     * opened (those opened stay open, the switch stays as it was) or the
     * prefix is longer than RDX_DUMP_MAX_PATH. The limit counts key frames for
     * the video input (as given) and frames for the others (at least 1); the
     * capture dump has none. */
    int Switch(ERdxDump eDump, const char *szPath, int bOn, int nResetType, int nLimit);
    bool IsOn(ERdxDump eDump) const;
    /* Full path of a dump's first file, for logs and tests ("" when none). */
    std::string FilePath(ERdxDump eDump);

    void WriteVideoIn(const tagRawData *ptFrame);
    /* A plain picture is written as stored (dwDataLen bytes); a mapped
     * surface row by row: 32-bit formats as one plane, NV12 luma then chroma. */
    void WritePicture(const __tVXFrameInfo *ptFrame, const TRdxMappedPicture *ptMapped = nullptr);
    /* nSet 1 or 2 */
    void WriteAudioIn(int nSet, const tagRawData *ptFrame);
    /* nStage RDX_DUMP_PCM_DECODED or RDX_DUMP_PCM_PROCESSED */
    void WritePcm(int nStage, const __tVXFrameInfo *ptFrame);
    void WriteCapture(const uint8_t *pbyData, uint32_t dwSize);

private:
    enum { kMaxFiles = 6 };
    struct TDump {
        std::atomic<int> bOn{0};
        int nResetType = 0;
        int nLimit = 0;
        int nCount = 0;
        std::string sPrefix;
        FILE *apFile[kMaxFiles] = {};
    };

    int OpenLocked(ERdxDump eDump);
    void CloseLocked(ERdxDump eDump);
    /* Counts one (key) frame and starts new files when the limit is passed. */
    void CountLocked(ERdxDump eDump, bool bCounts);
    void WriteFramedLocked(FILE *pData, FILE *pSize, FILE *pInfo, const tagRawData *ptFrame);

    const int32_t *m_pnPort;
    std::mutex m_tLock;
    TDump m_atDump[RDX_DUMP_KINDS];
};

#endif

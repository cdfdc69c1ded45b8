/* The files a play handle writes on the caller's request: a JPEG of the
 * picture shown, and an MP4 of the stream as it arrives (no decoding), cut
 * into a new file once the current one holds the asked number of bytes. */
#ifndef PALVEX_LOCALFILES_H
#define PALVEX_LOCALFILES_H

#include <stdint.h>

#include <string>

struct AVCodecParameters;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVRational;

namespace palvex {

/* 0, or a DEC_ERR_ code. */
int WriteJpeg(const AVFrame *pFrame, const std::string &strPath);

class CLocalRecord {
public:
    CLocalRecord(const std::string &strPath, int64_t llCutBytes);
    ~CLocalRecord();
    CLocalRecord(const CLocalRecord &) = delete;
    CLocalRecord &operator=(const CLocalRecord &) = delete;

    /* Opens the first file for a video stream of these parameters: 0 or a DEC_ERR_ code. */
    int Open(const AVCodecParameters *pPar, int nTbNum, int nTbDen);
    /* One video packet; the file starts at a key frame. False when writing failed. */
    bool Write(const AVPacket *pPacket);
    /* Finishes the file so that it can be read. */
    void Close();

private:
    int OpenFile();
    std::string FilePath() const;

    const std::string m_strPath;
    const int64_t m_llCutBytes;
    AVCodecParameters *m_pPar;
    int m_nTbNum;
    int m_nTbDen;
    AVFormatContext *m_pOut;
    int m_nFile;
    bool m_bStarted;
    int64_t m_llFirstTs;
    int64_t m_llLastDts;
};

}  // namespace palvex

#endif

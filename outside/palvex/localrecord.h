/* A local recording of a play handle: an MP4 of the stream as it arrives,
 * the video copied from a key frame on with time stamps from 0, the first
 * audio source as AAC. Once a file holds the pack size, the next key frame
 * starts "<name>_1.mp4", "<name>_2.mp4", ..., so that each file plays alone.
 * The files are fragmented at key frames: what was written before a write
 * failure (or a crash) stays readable. */
#ifndef PALVEX_LOCALRECORD_H
#define PALVEX_LOCALRECORD_H

#include <stdint.h>

#include <memory>
#include <string>

extern "C" {
#include <libavutil/rational.h>
}

struct AVCodecParameters;
struct AVFormatContext;
struct AVPacket;

namespace palvex {

class CAacAudio;

class CLocalRecord {
public:
    /* llPackBytes 0: one file however long. */
    CLocalRecord(const std::string &strPath, int64_t llPackBytes);
    ~CLocalRecord();
    CLocalRecord(const CLocalRecord &) = delete;
    CLocalRecord &operator=(const CLocalRecord &) = delete;

    /* Opens the first file: 0 or a DEC_ERR_ code. pAudio null: video only
     * (also when the audio cannot be turned into AAC). */
    int Open(const AVCodecParameters *pVideo, AVRational tVideoTb, const AVCodecParameters *pAudio,
             AVRational tAudioTb);
    /* One packet as received; false when writing failed (the file is then
     * finished as far as it was written). */
    bool WriteVideo(const AVPacket *pPacket);
    bool WriteAudio(const AVPacket *pPacket);
    /* Finishes the file so that it can be read. */
    void Close();

private:
    int OpenFile();
    // Finishes the current file; bLast: the audio the encoder still holds goes in first.
    void Finish(bool bLast);
    bool Begin(const AVPacket *pKey);
    bool Put(AVPacket *pPacket, int nStream);
    bool PutAudio(AVPacket *pAac);
    std::string FilePath() const;

    const std::string m_strPath;
    const int64_t m_llPackBytes;
    AVCodecParameters *m_pVideoPar;
    AVCodecParameters *m_pAudioPar;
    AVRational m_tVideoTb;
    AVRational m_tAudioTb;
    std::unique_ptr<CAacAudio> m_pAac;
    AVFormatContext *m_pOut;
    int m_nFile;
    bool m_bStarted;
    int64_t m_llBytes;
    // The current file's first video time stamp, and its stream time in seconds.
    int64_t m_llFirstTs;
    int64_t m_llLastDts;
    double m_dFileStart;
    // The stream time of the first audio sample fed to the encoder.
    bool m_bAudioAnchored;
    double m_dAudioStart;
};

}  // namespace palvex

#endif

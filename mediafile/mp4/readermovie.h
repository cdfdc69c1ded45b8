/*
 * One MP4 recording open for reading: the file with its optional private
 * prefix, the box tree, the movie header, the valid tracks and the notice.
 * During playback it puts all tracks at a time, with the first audio track
 * aligned to the video, and picks the next frame in time order across
 * tracks. Times are 100-ns units.
 */
#ifndef MEDIAFILE_READERMOVIE_H
#define MEDIAFILE_READERMOVIE_H

#include <vector>

#include "mp4/readertrack.h"

class CReaderMovie : public IMp4SampleSource {
public:
    /* bEngineCopy: the player engine's copy of the library, which keeps a
     * version-0 creation time as read, answers a failed open with the file
     * layer's code and hands empty frames on. */
    explicit CReaderMovie(bool bEngineCopy = false);
    ~CReaderMovie() override;
    CReaderMovie(const CReaderMovie &) = delete;
    CReaderMovie &operator=(const CReaderMovie &) = delete;

    /* 0; 10 when the file cannot be opened; 2 without a movie box or header. */
    u16 Open(const char *szPath);
    void Close();
    u16 ReadAt(u64 qwOffset, void *pDest, u32 dwLength) override;

    /* 6 when the index is not a track; the property stays the track's. */
    u16 GetTrackProperty(u8 byIndex, TStreamProperty **pptProperty);
    u16 SeekToTime(u64 qwTime);
    /* 5 when every track is past its last sample. */
    u16 GetNextFrameTime(u64 *pqwTime);
    u16 GetNextFrameData(TFrameData *ptOut);
    /* Moves every video track to its last sample. */
    u16 GetLastVideoFrameTime(u64 *pqwTime);
    /* Moves the first video track to its last key frame. */
    u16 GetLastKeyFrameTime(u64 *pqwTime);

    bool IsOpen() const { return (bool)m_pRoot; }
    bool IsEngineCopy() const { return m_bEngineCopy; }
    size_t GetTrackCount() const { return m_apTracks.size(); }
    CReaderTrack *GetTrack(size_t n) const { return n < m_apTracks.size() ? m_apTracks[n].Get() : nullptr; }
    u32 GetTimeScale() const { return m_dwTimeScale; }
    u64 GetDuration() const { return m_qwDuration; }
    u64 GetDuration100ns() const { return m_qwDuration100ns; }
    u64 GetFileLength() const { return m_qwFileLength; }
    /* Seconds (since 1970 for a version-0 header). */
    u64 GetCreationTime() const { return m_qwCreationTime; }
    u32 GetNotice() const { return m_dwNotice; }
    /* Whether the file began with the private prefix. */
    bool HasPrefix() const { return m_bPrefix; }

private:
    bool ReadMovieHeader(CReaderAtom *pMvhd);
    void ReadNotice(CReaderAtom *pMoov);

    CRefPtr<CReaderAtom> m_pRoot;
    std::vector<CRefPtr<CReaderTrack>> m_apTracks;
    u32 m_dwTimeScale;
    u64 m_qwDuration;
    u64 m_qwDuration100ns;
    CRefPtr<CReaderFile> m_pFile;
    u64 m_qwFileLength;
    u64 m_qwCreationTime;
    u32 m_dwNotice;
    bool m_bEngineCopy;
    bool m_bPrefix;
};

#endif

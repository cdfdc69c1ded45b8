/*
 * One track of an open MP4 recording: its header, edit list and media
 * boxes, its three sample tables, a current position, and the delivery of
 * samples one at a time through the track's codec handler into the track's
 * one frame buffer. Times are 100-ns units.
 */
#ifndef MEDIAFILE_READERTRACK_H
#define MEDIAFILE_READERTRACK_H

#include "mp4/elementtype.h"
#include "mp4/sampletable.h"

class CReaderMovie;

class CReaderTrack {
public:
    /* A rejected track has no track box (IsValid false). */
    CReaderTrack(CReaderAtom *pTrak, CReaderMovie *pMovie, s32 nIndex, u32 dwMovieTimeScale);
    ~CReaderTrack();
    CReaderTrack(const CReaderTrack &) = delete;
    CReaderTrack &operator=(const CReaderTrack &) = delete;

    bool IsValid() const { return m_pTrak != nullptr; }
    /* 0, or 6 when the time is not below the track's duration. */
    u16 SeekToTime(u64 qwTime);
    /* 0; 5 after the last sample; 10 for an empty frame; 23 for a failed handler. */
    u16 ReadSample(TFrameData *ptOut);

    s32 GetIndex() const { return m_nIndex; }
    u32 GetTrackId() const { return m_dwTrackId; }
    u64 GetDuration() const { return m_qwDuration; }
    u32 GetTimeScale() const { return m_dwTimeScale; }
    u32 GetCurrentSample() const { return m_dwCurrentSample; }
    void SetCurrentSample(u32 dw) { m_dwCurrentSample = dw; }
    u32 GetLastSample() const { return m_dwLastSample; }
    bool HasSampleLeft() const { return IsValid() && m_dwCurrentSample <= m_dwLastSample; }
    u32 GetFrameBufferSize() const { return m_dwFrameBufferSize; }
    s32 GetElementaryType() const { return m_pInfo ? m_pInfo->nElementaryType : 0; }
    bool IsVideo() const { return IsVideoElementaryType(GetElementaryType()); }
    TTrackMediaInfo *GetMediaInfo() const { return m_pInfo.Get(); }
    CSampleTable *GetSampleTable() const { return m_pSamples.Get(); }
    CSyncSampleTable *GetSyncTable() const { return m_pSync.Get(); }
    CTimeTable *GetTimeTable() const { return m_pTimes.Get(); }
    /* The time of a sample (0 beyond the table or without one). */
    u64 TimeOf(u32 dwSample) const { return m_pTimes ? m_pTimes->TimeForIndex(dwSample) : 0; }

    /* The delay of a two-entry edit list whose first entry is empty, in movie units. */
    static u64 ParseEditList(CReaderAtom *pElst);

private:
    bool ReadHeader(CReaderAtom *pTkhd, u32 *pdwFlags, u64 *pqwRawDuration);
    bool ParseMedia(CReaderAtom *pMdia, u64 qwStartDelay);
    bool ParseSTSD(CReaderAtom *pStsd, u64 qwAvgFrameDuration);

    CReaderAtom *m_pTrak;
    CReaderMovie *m_pMovie;
    s32 m_nIndex;
    u32 m_dwTimeScale;
    CReaderAtom *m_pStbl;
    CRefPtr<TTrackMediaInfo> m_pInfo;
    CRefPtr<CSampleTable> m_pSamples;
    CRefPtr<CSyncSampleTable> m_pSync;
    CRefPtr<CTimeTable> m_pTimes;
    u32 m_dwCurrentSample;
    u32 m_dwLastSample;
    TFrameData m_tFrame;
    u32 m_dwFrameBufferSize;
    u32 m_dwTrackId;
    u64 m_qwDuration;
    u8 *m_pbyFrameBuffer;
};

#endif

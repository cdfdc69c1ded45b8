/*
 * The three tables through which a track of an MP4 recording answers its
 * questions about samples: where a sample lies and how large it is, which
 * samples are key frames, and which time belongs to a sample and which
 * sample to a time. They read their boxes in place, big-endian, and keep
 * them loaded for their whole life.
 *
 * Entry counts are cut to what their box holds; times are 100-ns units and
 * sample indexes 0-based.
 */
#ifndef MEDIAFILE_SAMPLETABLE_H
#define MEDIAFILE_SAMPLETABLE_H

#include "mp4/readeratom.h"

/* A box held loaded: its payload and the size of that payload. */
class CLoadedBox {
public:
    CLoadedBox() : m_pAtom(nullptr), m_pbyPayload(nullptr), m_qwSize(0) {}
    ~CLoadedBox() { Release(); }
    CLoadedBox(const CLoadedBox &) = delete;
    CLoadedBox &operator=(const CLoadedBox &) = delete;

    /* False when the box is null or cannot be loaded. */
    bool Hold(CReaderAtom *pAtom);
    void Release();
    bool IsHeld() const { return m_pbyPayload != nullptr; }
    const u8 *Payload() const { return m_pbyPayload; }
    u64 Size() const { return m_qwSize; }
    /* How many entries of dwEntrySize bytes fit from dwFirst on, at most dwCount. */
    u32 FitCount(u32 dwCount, u32 dwFirst, u32 dwEntrySize) const;

private:
    CReaderAtom *m_pAtom;
    const u8 *m_pbyPayload;
    u64 m_qwSize;
};

class CSampleTable {
public:
    CSampleTable();
    /* From the sample table box ('stbl'); false with its log line. */
    bool Read(CReaderAtom *pStbl);

    s32 GetSampleCount() const { return m_nSampleCount; }
    u32 GetMaxSampleSize() const { return m_dwMaxSampleSize; }
    u32 GetConstantSize() const { return m_dwConstantSize; }
    /* 0 for a sample beyond the table. */
    u32 GetSampleSize(u32 dwSample) const;
    /* The absolute file offset; 0 when the chunk is beyond the chunk table. */
    u64 GetSampleOffset(u32 dwSample) const;

private:
    CLoadedBox m_tStsz;
    s32 m_nSampleCount;
    u32 m_dwMaxSampleSize;
    u32 m_dwConstantSize;
    s32 m_nStscCount;
    s32 m_nChunkCount;
    u8 m_byCo64;
    CLoadedBox m_tStsc;
    CLoadedBox m_tChunkOffsets;
};

class CSyncSampleTable {
public:
    CSyncSampleTable();
    /* From 'stss'; null gives a table without box and entries. */
    bool Read(CReaderAtom *pStss);

    void SetVideo(u8 by) { m_byVideo = by; }
    u8 IsVideo() const { return m_byVideo; }
    bool HasBox() const { return m_tStss.IsHeld(); }
    s32 GetEntryCount() const { return m_nEntryCount; }
    /* The 1-based sample number of entry n. */
    u32 GetEntry(s32 n) const;
    /* The key frame at or before the sample, the first key frame when it lies
     * after it, or -1 for video without key-frame marks. */
    s32 KeyFrameAtOrBefore(u32 dwSample) const;

private:
    u8 m_byVideo;
    CLoadedBox m_tStss;
    s32 m_nEntryCount;
    /* Where the last walk stopped: walks for later samples go on from there. */
    mutable s32 m_nCursorEntry;
    mutable u32 m_dwCursorSample;
};

class CTimeTable {
public:
    CTimeTable();
    /* From 'stbl', with the media timescale and the start delay (100 ns). */
    bool Read(CReaderAtom *pStbl, u32 dwTimeScale, u64 qwStartDelay);

    u32 GetTimeScale() const { return m_dwTimeScale; }
    u64 GetStartDelay() const { return m_qwStartDelay; }
    /* Media timescale units. */
    u64 GetTotalDuration() const { return m_qwTotalDuration; }

    /* The presentation time; 0 for a sample beyond the table. */
    u64 TimeForIndex(u32 dwSample);
    /* 0 below the start delay and beyond the table. */
    u32 IndexForTime(u64 qwTime);
    /* Added to the decoding time; two's complement when negative. */
    u64 CompositionOffset(u32 dwSample);

    /* A 32-bit delta or offset in 100-ns units (all ones counts as 0). */
    u64 ToHundredNs(u32 dwValue) const;

private:
    void ResetCursor();
    u32 RunCount(s32 nRun) const;
    u64 RunDelta(s32 nRun) const;

    u32 m_dwTimeScale;
    u64 m_qwStartDelay;
    CLoadedBox m_tStts;
    CLoadedBox m_tCtts;
    s32 m_nSttsCount;
    s32 m_nCttsCount;
    u32 m_dwCursorFirst;
    u32 m_dwCursorRun;
    u64 m_qwCursorStart;
    u64 m_qwTotalDuration;
    /* The composition walk's place, kept like the run cursor. */
    s32 m_nCttsEntry;
    u32 m_dwCttsFirst;
};

#endif

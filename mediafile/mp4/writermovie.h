/*
 * One MP4 recording being written: the recording file with its media-data
 * boxes, one track per stream, the two side files that receive copies of the
 * movie box while the recording grows, and the final movie box.
 *
 * Times inside are 100-ns units; samples arrive with millisecond times.
 */
#ifndef MEDIAFILE_WRITERMOVIE_H
#define MEDIAFILE_WRITERMOVIE_H

#include <atomic>
#include <string>
#include <vector>

#include "mp4/refptr.h"
#include "mp4/writehandler.h"
#include "mp4/writeindex.h"
#include "mp4/writeratom.h"

/* A growing media-data box is closed once it holds this much. */
#define MP4_MDAT_GROW_LIMIT 0x40000000ull
/* The smallest fixed media-data box size. */
#define MP4_MDAT_MIN_FIXED 0x300000u
/* The private prefix some recordings start with. */
#define MP4_PREFIX_TEXT "VeXa_H264"

/* One sample as the file writer hands it over. */
struct TMp4Sample {
    u32 dwKeyFrame;
    s32 nTime; /* ms */
    u32 dwSize;
    const u8 *pbyData;
    u8 byStreamNumber;
};

class CWriterMovie;

class CWriterTrack {
public:
    CWriterTrack(CWriterMovie *pMovie, u32 dwIndex, IWriteTypeHandler *pHandler);

    /* Writes the sample's data into pMdat and records it. */
    s32 WriteSample(const TMp4Sample &tSample, CWriterAtom *pMdat);
    /* Records a sample whose dwSize bytes are at qwPosition of the file
     * already (a repair's index); a time below the last is raised to it. */
    s32 RecordSample(u64 qwPosition, u32 dwSize, s32 nTime, bool bKey);
    /* The track's box; llMovieStart is the movie's first sample time. */
    s32 WriteTrak(CWriterAtom *pMoov, bool bFinal, s64 llMovieStart);

    bool HasSamples() const { return m_tTimes.SampleCount() > 0; }
    s64 FirstTime() const { return m_tTimes.FirstTime(); }
    s64 LastEnd() const { return m_tTimes.LastEnd(); }
    u8 StreamNumber() const { return m_byStreamNumber; }
    void SetStreamNumber(u8 by) { m_byStreamNumber = by; }
    IWriteTypeHandler *Handler() const { return m_pHandler.Get(); }

private:
    s32 WriteMediaBoxes(CWriterAtom *pTrak, bool bFinal, s64 llMovieStart);
    s32 WriteTables(CWriterAtom *pStbl, bool bFinal, s64 llMovieStart);

    CWriterMovie *m_pMovie;
    u32 m_dwIndex;
    CRefPtr<IWriteTypeHandler> m_pHandler;
    CWriteIndexSize m_tSizes;
    CWriteIndexTime m_tTimes;
    CWriteIndexChunk m_tChunks;
    CWriteIndexOffset m_tOffsets;
    CWriteIndexSync m_tSync;
    u8 m_byStreamNumber;
    s32 m_nLastTime;
    u32 m_dwLongRecordCount;
};

class CWriterMovie {
public:
    CWriterMovie();
    ~CWriterMovie();
    CWriterMovie(const CWriterMovie &) = delete;
    CWriterMovie &operator=(const CWriterMovie &) = delete;

    /* Creates the recording and its two side files; nothing is written yet. */
    s32 Open(const char *szPath, bool bInsertPrefix);
    /* Closes the files, drops the tracks and deletes the side files. */
    s32 Close();
    /* A track for the stream, or null when its codec has no handler. */
    CWriterTrack *AddTrack(const TStreamProperty *ptProperty);
    /* A track with a handler of the caller's (owned from now on), for a
     * movie box without files: a repair's. Null without memory. */
    CWriterTrack *AddTrack(IWriteTypeHandler *pHandler, u8 byStreamNumber);
    /* The final movie box of the tracks as they stand, into pTarget. */
    s32 WriteFinalMoov(IWriterAtom *pTarget) { return WriteMoov(pTarget, true); }
    /* 4 when no track has the stream number. */
    s32 WriteTrack(u8 byStreamNumber, const TMp4Sample &tSample);
    /* A copy of the movie box into the side file whose turn it is. */
    s32 UpdateIndex();
    /* The final movie box at the recording's end, flushed. */
    s32 EndWriting();

    bool IsOpen() const { return (bool)m_pFile; }
    void SetMdatSize(u32 dw) { m_dwMdatSize = dw; }
    u32 GetMdatSize() const { return m_dwMdatSize; }
    void SetBufferSize(u32 dw) { m_dwBuffersize = dw; }
    u32 GetBufferSize() const { return m_dwBuffersize; }
    /* Seconds since 1904. */
    void SetCreationTime(u64 qw) { m_qwCreationTime = qw; }
    u64 GetCreationTime() const { return m_qwCreationTime; }
    const std::string &MoovName() const { return m_strMoovName; }
    const std::string &MoovBakName() const { return m_strMoovbakName; }
    size_t TrackCount() const { return m_apTracks.size(); }
    /* Where a growing box ends; tests lower it to reach it without a gigabyte. */
    void SetGrowLimit(u64 qw) { m_qwGrowLimit = qw; }

private:
    s32 InsertFTYP();
    s32 OpenMdat(u32 dwSampleSize);
    s32 WriteMoov(IWriterAtom *pTarget, bool bFinal);

    CRefPtr<CWriterFile> m_pFile;
    CRefPtr<CWriterFile> m_pMoovFile;
    CRefPtr<CWriterFile> m_pMoovbakFile;
    CWriterImage m_tMoovImage; /* a side copy's movie box, assembled before it is written */
    bool m_bHeaderWritten;
    CRefPtr<CWriterAtom> m_pMdat;
    std::vector<CRefPtr<CWriterTrack>> m_apTracks;
    std::atomic<u64> m_qwCreationTime;
    std::string m_strMoovName;
    std::string m_strMoovbakName;
    u32 m_dwMdatSize;
    u64 m_llMdatPos;
    /* The declared size of the open (or last) fixed-size box; 0 for a growing one. */
    u64 m_qwMdatDeclared;
    u32 m_dwBuffersize;
    bool m_bInsertVexaHeader;
    bool m_bEnded;
    u64 m_qwGrowLimit;
};

/* The name of a side file of the recording at szPath: its last four
 * characters replaced by szExt (".dat", ".bak"); appended to a path shorter
 * than that, or to one that already is the side file's name. */
std::string MakeSideFileName(const char *szPath, const char *szExt);

#endif

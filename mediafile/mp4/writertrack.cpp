/*
 * Appends one track's samples to the recording and turns the record of them into the track's box.
 * WriteSample lets the codec handler put the data into the open media-data box, then RecordSample
 * enters position, size, time and key flag into five parallel tables. WriteTrak writes the box
 * from those tables, going down through WriteMediaBoxes to WriteTables. Stored times are absolute;
 * each of the three shifts them by the llMovieStart it is given, so tracks of one movie need the
 * same value.
 */
#include <string.h>

#include "common/mfdebug.h"
#include "mediafile/mfcodes.h"
#include "mp4/mp4bytes.h"
#include "mp4/mp4log.h"
#include "mp4/mp4boxbytes.h"
#include "mp4/writermovie.h"

namespace {

// 100-ns units in a millisecond: a sample at 40 ms is stored as 400000.
const s64 ONE_MS = 10000;
// Units per second for the durations in tkhd and elst. MP4 counts these in the movie header's
// scale, not the track's own, so the two scales have to agree.
const s64 TRACK_MOVIE_SCALE = 90000;
/* Three hours of samples; a longer time is probably a bad time stamp. */
const u32 LONG_RECORDING_MS = 10800000;

} // namespace

// pHandler is used at once for the time scale and the video flag, so it must not be null. The last
// time starts at 0, which raises a negative first time to 0.
CWriterTrack::CWriterTrack(CWriterMovie *pMovie, u32 dwIndex, IWriteTypeHandler *pHandler)
    : m_pMovie(pMovie), m_dwIndex(dwIndex), m_pHandler(pHandler), m_tTimes(pHandler->GetTimeScale()),
      m_tSync(pHandler->IsVideo()), m_byStreamNumber(0), m_nLastTime(0), m_dwLongRecordCount(0)
{
}

s32 CWriterTrack::WriteSample(const TMp4Sample &tSample, CWriterAtom *pMdat)
{
    s32 nTime = tSample.nTime;
    // The cast makes a negative time huge, so it counts as too long as well. The sample is written
    // all the same. At debug level 1 the message comes with the 401st such sample, after which the
    // count starts again.
    if ((u32)nTime > LONG_RECORDING_MS) {
        m_dwLongRecordCount++;
        if (m_dwLongRecordCount > 400 && g_dwVxmFileDebugLevel == 1) {
            m_dwLongRecordCount = 0;
            MfPrint("[mp4lib]文件总长度大于3个小时！！是不是时间戳错误了!\n");
        }
    }
    if (nTime < m_nLastTime) {
        MfPrint("[mp4lib]Writertrack frametime %d is less than the lasf frame %d\n", nTime, m_nLastTime);
        nTime = m_nLastTime;
    }

    // Read before the handler runs: the box's length grows with the data, and the index needs the
    // place where this sample begins.
    u64 qwPosition = pMdat->GetBaseOffset() + pMdat->GetLength();
    // The handler reports back through tInfo, and the index takes size and key flag from there. A
    // handler that writes more or fewer bytes than dwSize therefore still gets a matching index
    // entry.
    TSampleWriteInfo tInfo = {0, (u8)(tSample.dwKeyFrame ? 1 : 0)};
    u32 dwRet = m_pHandler->WriteSampleData(pMdat, tSample.pbyData, tSample.dwSize, &tInfo);
    if (dwRet != 0) {
        Mp4TimedLog(1, "[mp4lib] writedata error:%d\n", (int)dwRet);
        return (s32)dwRet;
    }
    return RecordSample(qwPosition, tInfo.dwBytesWritten, nTime, tInfo.byKeyFrame != 0);
}

s32 CWriterTrack::RecordSample(u64 qwPosition, u32 dwSize, s32 nTime, bool bKey)
{
    // Repeated here because a repair calls this method without going through WriteSample. With a
    // last time of 80, a sample at 60 is recorded at 80.
    nTime = nTime < m_nLastTime ? m_nLastTime : nTime;
    m_nLastTime = nTime;
    // Widened before the multiplication: in 32 bits the product would overflow after 214748 ms,
    // under four minutes.
    s64 llTime = (s64)nTime * ONE_MS;
    /* Room in every table first: a sample is recorded in all or in none. */
    if (!m_tSizes.Reserve(dwSize) || !m_tTimes.Reserve() || !m_tSync.Reserve() || !m_tChunks.Reserve() ||
        !m_tOffsets.Reserve(qwPosition)) {
        Mp4TimedLog(1, "[mp4lib] no memory for the index of stream %d\n", (int)m_byStreamNumber);
        return MF_ERR_NO_MEMORY;
    }
    m_tSizes.Add(dwSize);
    // A sample brings no duration, so its end is put 1 ms after its start: 40 ms gives 400000 to
    // 410000.
    m_tTimes.AddTime(llTime, llTime + ONE_MS);
    m_tSync.Add(bKey);
    // Each sample becomes a chunk of its own, which is why the offset added below is the sample's
    // own position.
    m_tChunks.AddChunk();
    m_tOffsets.Add(qwPosition);
    return 0;
}

s32 CWriterTrack::WriteTrak(CWriterAtom *pMoov, bool bFinal, s64 llMovieStart)
{
    CRefPtr<CWriterAtom> pTrak = CreateAtom(pMoov, Mp4Type("trak"));
    if (!pTrak) {
        return MF_ERR_NO_MEMORY;
    }
    /* A track without samples has neither start nor end. */
    s64 llStart = HasSamples() ? FirstTime() - llMovieStart : 0;
    s64 llEnd = HasSamples() ? LastEnd() - llMovieStart : 0;
    u64 qwDuration = (u64)TimeToUnits(llEnd, TRACK_MOVIE_SCALE);
    bool bVideo = m_pHandler->IsVideo();
    bool bAudio = m_pHandler->IsAudio();

    {
        CBoxBytes t;
        // Version 1 has 64-bit times and durations. At 90000 units a second the limit is passed
        // after about 6.6 hours.
        bool bV1 = qwDuration > 0x7FFFFFFF;
        t.U8(bV1 ? 1 : 0).U24(7);
        if (bV1) {
            // The stream number serves as the track ID, which MP4 wants non-zero and unique in the
            // movie. The constructor leaves it 0, so SetStreamNumber has to come first.
            t.U64(0).U64(0).U32(m_byStreamNumber).U32(0).U64(qwDuration);
        } else {
            t.U32(0).U32(0).U32(m_byStreamNumber).U32(0).U32((u32)qwDuration);
        }
        t.Zeros(8).U16(0).U16(0).U16(bAudio ? 0x0100 : 0).U16(0).Matrix();
        // Width and height are 16.16 fixed point: 1920 becomes 0x07800000.
        t.U32(bVideo ? m_pHandler->GetWidth() << 16 : 0).U32(bVideo ? m_pHandler->GetHeight() << 16 : 0);
        t.WriteBox(pTrak.Get(), "tkhd");
    }
    m_pHandler->WriteTrackBoxes(pTrak.Get());

    // A track that starts after the movie gets an empty edit first (media time -1), then one that
    // plays from media time 0. Starting 2 s late, llStart is 20000000 and qwEmpty 180000.
    if (llStart > 0) {
        u64 qwEmpty = (u64)TimeToUnits(llStart, TRACK_MOVIE_SCALE);
        u64 qwSpan = (u64)TimeToUnits(llEnd - llStart, TRACK_MOVIE_SCALE);
        CRefPtr<CWriterAtom> pEdts = CreateAtom(pTrak.Get(), Mp4Type("edts"));
        if (pEdts) {
            CBoxBytes t;
            bool bV1 = qwEmpty > 0x7FFFFFFF || qwSpan > 0x7FFFFFFF;
            t.U8(bV1 ? 1 : 0).U24(0).U32(2);
            if (bV1) {
                t.U64(qwEmpty).U64(~0ull).U16(1).U16(0).U64(qwSpan).U64(0).U16(1).U16(0);
            } else {
                t.U32((u32)qwEmpty).U32(~0u).U16(1).U16(0).U32((u32)qwSpan).U32(0).U16(1).U16(0);
            }
            t.WriteBox(pEdts.Get(), "elst");
            pEdts->Close();
        }
    }
    s32 nRet = WriteMediaBoxes(pTrak.Get(), bFinal, llMovieStart);
    // The box is closed even if its content failed; the earlier error is the one returned.
    s32 nClose = pTrak->Close();
    return nRet ? nRet : nClose;
}

s32 CWriterTrack::WriteMediaBoxes(CWriterAtom *pTrak, bool bFinal, s64 llMovieStart)
{
    CRefPtr<CWriterAtom> pMdia = CreateAtom(pTrak, Mp4Type("mdia"));
    if (!pMdia) {
        return MF_ERR_NO_MEMORY;
    }
    // From here on durations use the handler's own scale, unlike the 90000 of tkhd and elst.
    u32 dwScale = m_tTimes.TimeScale();
    s64 llEnd = HasSamples() ? LastEnd() - llMovieStart : 0;
    {
        u64 qwDuration = (u64)TimeToUnits(llEnd, dwScale);
        CBoxBytes t;
        bool bV1 = qwDuration > 0x7FFFFFFF;
        t.U8(bV1 ? 1 : 0).U24(0);
        if (bV1) {
            t.U64(0).U64(0).U32(dwScale).U64(qwDuration);
        } else {
            t.U32(0).U32(0).U32(dwScale).U32((u32)qwDuration);
        }
        t.U16(0x55C4).U16(0);
        t.WriteBox(pMdia.Get(), "mdhd");
    }
    {
        CBoxBytes t;
        t.U32(0).U32(0).U32(m_pHandler->GetHandlerType()).Zeros(12).U8(0);
        t.WriteBox(pMdia.Get(), "hdlr");
    }
    s32 nRet = 0;
    CRefPtr<CWriterAtom> pMinf = CreateAtom(pMdia.Get(), Mp4Type("minf"));
    if (pMinf) {
        CBoxBytes tHeader;
        if (m_pHandler->IsVideo()) {
            tHeader.U32(1).Zeros(8).WriteBox(pMinf.Get(), "vmhd");
        } else if (m_pHandler->IsAudio()) {
            tHeader.Zeros(8).WriteBox(pMinf.Get(), "smhd");
        } else {
            tHeader.Zeros(4).WriteBox(pMinf.Get(), "nmhd");
        }
        CRefPtr<CWriterAtom> pDinf = CreateAtom(pMinf.Get(), Mp4Type("dinf"));
        if (pDinf) {
            CRefPtr<CWriterAtom> pDref = CreateAtom(pDinf.Get(), Mp4Type("dref"));
            if (pDref) {
                pDref->WriteU32(0);
                pDref->WriteU32(1);
                CBoxBytes tUrl;
                // Flag 1 without a string tells players that the samples are in the same file as
                // this box.
                tUrl.U32(1).WriteBox(pDref.Get(), "url ");
                pDref->Close();
            }
            pDinf->Close();
        }
        CRefPtr<CWriterAtom> pStbl = CreateAtom(pMinf.Get(), Mp4Type("stbl"));
        if (pStbl) {
            CRefPtr<CWriterAtom> pStsd = CreateAtom(pStbl.Get(), Mp4Type("stsd"));
            if (pStsd) {
                pStsd->WriteU32(0);
                pStsd->WriteU32(1);
                m_pHandler->WriteSampleEntry(pStsd.Get(), m_dwIndex + 1, 1, dwScale);
                pStsd->Close();
            }
            nRet = WriteTables(pStbl.Get(), bFinal, llMovieStart);
            pStbl->Close();
        } else {
            nRet = MF_ERR_NO_MEMORY;
        }
        pMinf->Close();
    } else {
        nRet = MF_ERR_NO_MEMORY;
    }
    pMdia->Close();
    return nRet;
}

s32 CWriterTrack::WriteTables(CWriterAtom *pStbl, bool bFinal, s64 llMovieStart)
{
    u32 dwScale = m_tTimes.TimeScale();
    s64 llShiftedEnd = HasSamples() ? LastEnd() - llMovieStart : 0;
    // The end above stays in 100-ns units, but the decode clock already counts in the track's
    // scale, so the movie start is converted before it is subtracted.
    s64 llShiftedClock = m_tTimes.DecodeClock() - TimeToUnits(llMovieStart, dwScale);
    s32 nRet = m_tTimes.Write(pStbl, bFinal, llShiftedEnd, llShiftedClock);
    if (nRet == 0) {
        nRet = m_tSync.Write(pStbl);
    }
    if (nRet == 0) {
        nRet = m_tChunks.Write(pStbl);
    }
    if (nRet == 0) {
        nRet = m_tSizes.Write(pStbl);
    }
    if (nRet == 0) {
        nRet = m_tOffsets.Write(pStbl);
    }
    return nRet;
}

/*
 * Builds one track from its trak box and then hands out its samples in order. The constructor goes
 * through header, edit list, media boxes and sample description, and a failure on the way leaves
 * m_pTrak null, which marks the track as invalid. A seek then picks the current sample with the
 * time and sync tables, and ReadSample looks up its place and size, lets the codec handler fill
 * the frame buffer and steps on. The movie and the boxes are borrowed and must outlive the track.
 */
#include "mp4/readertrack.h"

#include <string.h>

#include <new>

#include "common/mfdebug.h"
#include "mediafile/mfcodes.h"
#include "mp4/mp4bytes.h"
#include "mp4/readermovie.h"

// m_dwTimeScale changes its meaning during construction. It starts as the movie's timescale, which
// ReadHeader needs because tkhd durations are in movie units, and ParseMedia replaces it with the
// media timescale from mdhd. The header therefore has to be read before the media boxes.
CReaderTrack::CReaderTrack(CReaderAtom *pTrak, CReaderMovie *pMovie, s32 nIndex, u32 dwMovieTimeScale)
    : m_pTrak(nullptr), m_pMovie(pMovie), m_nIndex(nIndex), m_dwTimeScale(dwMovieTimeScale), m_pStbl(nullptr),
      m_dwCurrentSample(0), m_dwLastSample(0), m_dwFrameBufferSize(0), m_dwTrackId(0), m_qwDuration(0),
      m_pbyFrameBuffer(nullptr)
{
    memset(&m_tFrame, 0, sizeof(m_tFrame));
    if (!pTrak) {
        MfPrint("[mp4lib] CReaderTrack(), pAtom is null.\n");
        m_dwTimeScale = 0;
        return;
    }
    u32 dwFlags = 0;
    u64 qwRawDuration = 0;
    if (!ReadHeader(pTrak->FindChild(Mp4Type("tkhd")), &dwFlags, &qwRawDuration)) {
        MfPrint("[mp4lib] CReaderTrack inx %d no tkhd atom!!\n", nIndex);
        m_dwTimeScale = 0;
        return;
    }
    // Bit 0 of the tkhd flags says that the track is enabled.
    if (!(dwFlags & 1)) {
        m_dwTimeScale = 0;
        return; /* not enabled */
    }
    u64 qwStartDelay = 0;
    CReaderAtom *pEdts = pTrak->FindChild(Mp4Type("edts"));
    CReaderAtom *pElst = pEdts ? pEdts->FindChild(Mp4Type("elst")) : nullptr;
    if (pElst && dwMovieTimeScale) {
        // 1200 movie units at a timescale of 600 give 20000000, a delay of 2 seconds.
        qwStartDelay = ParseEditList(pElst) * 10000000ull / dwMovieTimeScale;
    }
    CReaderAtom *pMdia = pTrak->FindChild(Mp4Type("mdia"));
    if (!pMdia || !ParseMedia(pMdia, qwStartDelay)) {
        MfPrint("[mp4lib] CReaderTrack no mdia or parse error！\n");
        m_dwTimeScale = 0;
        // The half-built parts are dropped, so the getters return null for this track and its
        // elementary type reads as 0.
        m_pInfo.Release();
        m_pSamples.Release();
        m_pSync.Release();
        m_pTimes.Release();
        return;
    }

    const TStreamProperty &tProperty = m_pInfo->tProperty;
    u32 dwCodecData = 0;
    if (tProperty.wStreamType == VXM_STREAM_AUDIO) {
        dwCodecData = tProperty.tAudioMediaInfo.wCodecSpecificDataSize;
    } else if (tProperty.wStreamType == VXM_STREAM_VIDEO && tProperty.tVideoMediaInfo.dwFormatDataSize >= 40) {
        // The first 40 bytes do not count as codec data, so a block of 90 gives 50. The size test
        // in the condition keeps this from wrapping.
        dwCodecData = tProperty.tVideoMediaInfo.dwFormatDataSize - 40;
    }
    /* No sample can be larger than the file: a table that says so does not
     * get a buffer of that size (its frame fails to read instead). */
    u64 qwLargest = m_pSamples->GetMaxSampleSize();
    if (m_pMovie && qwLargest > m_pMovie->GetFileLength()) {
        qwLargest = m_pMovie->GetFileLength();
    }
    // The extra room is for configuration data that a handler writes ahead of a sample; it can
    // grow there, as a 4-byte start code replaces a 2-byte length. A largest sample of 100000 with
    // 50 bytes of codec data gives 100100. The sum is 64-bit so that the next line sees a total
    // too large for m_dwFrameBufferSize.
    u64 qwBuffer = qwLargest + 2ull * dwCodecData;
    m_pbyFrameBuffer = qwBuffer < 0xFFFFFFFFull ? new (std::nothrow) u8[qwBuffer ? qwBuffer : 1] : nullptr;
    if (!m_pbyFrameBuffer) {
        MfPrint("[mp4lib] CReaderTrack no mdia or parse error！\n");
        m_dwTimeScale = 0;
        return;
    }
    m_dwFrameBufferSize = (u32)qwBuffer;
    m_tFrame.pbyFrameData = m_pbyFrameBuffer;
    // ParseMedia refuses a track without samples, so this cannot wrap below 0.
    m_dwLastSample = (u32)m_pSamples->GetSampleCount() - 1;
    if (g_bVxmFileDebug) {
        MfPrint("[mp4lib] CReaderTrack maxframe %d\n", (s32)m_pSamples->GetMaxSampleSize());
    }
    /* An indefinite duration, or a movie without a timescale: the runs' total. */
    if ((u32)qwRawDuration == 0xFFFFFFFFu || dwMovieTimeScale == 0) {
        // The test looks at the low 32 bits, so it matches a version-0 field of all ones, which
        // ReadHeader sign-extends, as well as a 64-bit one. The value ReadHeader stored is
        // replaced.
        m_qwDuration = m_pTimes->GetTotalDuration() * 10000000ull / m_pTimes->GetTimeScale();
    }
    // Set last, so that no early return leaves a track for which IsValid is true.
    m_pTrak = pTrak;
}

CReaderTrack::~CReaderTrack()
{
    delete[] m_pbyFrameBuffer;
    m_pTimes.Release();
    m_pSync.Release();
    m_pSamples.Release();
    m_pInfo.Release();
}

// Version 0 has the track id at byte 12 and a 32-bit duration at 20; version 1 has wider times
// before them, which moves these to 20 and 28. Another version still succeeds, with id and
// duration 0.
bool CReaderTrack::ReadHeader(CReaderAtom *pTkhd, u32 *pdwFlags, u64 *pqwRawDuration)
{
    CAtomPayload tTkhd(pTkhd);
    const u8 *pby = tTkhd.Data();
    if (!pby || tTkhd.Size() < 4) {
        return false;
    }
    *pdwFlags = Mp4ReadU32(pby) & 0xFFFFFF;
    if (pby[0] == 0) {
        if (tTkhd.Size() < 24) {
            return false;
        }
        m_dwTrackId = Mp4ReadU32(pby + 12);
        *pqwRawDuration = (u64)(s64)(s32)Mp4ReadU32(pby + 20);
    } else if (pby[0] == 1) {
        if (tTkhd.Size() < 36) {
            return false;
        }
        m_dwTrackId = Mp4ReadU32(pby + 20);
        *pqwRawDuration = Mp4ReadU64(pby + 28);
    } else {
        m_dwTrackId = 0;
        *pqwRawDuration = 0;
    }
    m_qwDuration = m_dwTimeScale ? *pqwRawDuration * 10000000ull / m_dwTimeScale : 0;
    return true;
}

// Entries start at byte 8 and hold duration, media time and rate: 12 bytes in version 0 and 20 in
// version 1, so the second media time is at 8 + 12 + 4 = 24 or 8 + 20 + 8 = 36. A media time of -1
// marks an empty edit, whose duration is the delay when the second entry starts at media time 0.
// Other lists give 0.
u64 CReaderTrack::ParseEditList(CReaderAtom *pElst)
{
    CAtomPayload tElst(pElst);
    const u8 *pby = tElst.Data();
    if (!pby || tElst.Size() < 8 || Mp4ReadU32(pby + 4) != 2) {
        return 0;
    }
    s64 llFirstMedia;
    s64 llSecondMedia;
    u64 qwFirstDuration;
    if (pby[0] == 0) {
        if (tElst.Size() < 8 + 2 * 12) {
            return 0;
        }
        qwFirstDuration = Mp4ReadU32(pby + 8);
        // The signed cast is what turns a stored 0xFFFFFFFF into the -1 tested at the end.
        llFirstMedia = (s32)Mp4ReadU32(pby + 12);
        llSecondMedia = (s32)Mp4ReadU32(pby + 24);
    } else if (pby[0] == 1) {
        if (tElst.Size() < 8 + 2 * 20) {
            return 0;
        }
        qwFirstDuration = Mp4ReadU64(pby + 8);
        llFirstMedia = (s64)Mp4ReadU64(pby + 16);
        llSecondMedia = (s64)Mp4ReadU64(pby + 36);
    } else {
        return 0;
    }
    return llFirstMedia == -1 && llSecondMedia == 0 ? qwFirstDuration : 0;
}

bool CReaderTrack::ParseMedia(CReaderAtom *pMdia, u64 qwStartDelay)
{
    {
        CAtomPayload tMdhd(pMdia->FindChild(Mp4Type("mdhd")));
        const u8 *pby = tMdhd.Data();
        /* The version byte is a field too: an empty box has none. */
        u32 dwAt = pby && tMdhd.Size() >= 1 && pby[0] == 1 ? 20 : 12;
        // The timescale follows version, flags and two times: 4 + 4 + 4 = 12, or 4 + 8 + 8 = 20
        // with 64-bit times.
        if (!pby || tMdhd.Size() < dwAt + 4) {
            MfPrint("[mp4lib] can not find mdhd atom!!!\n");
            return false;
        }
        m_dwTimeScale = Mp4ReadU32(pby + dwAt);
    }
    CReaderAtom *pMinf = pMdia->FindChild(Mp4Type("minf"));
    if (!pMinf) {
        MfPrint("[mp4lib] can not find minf atom!!!\n");
        return false;
    }
    m_pStbl = pMinf->FindChild(Mp4Type("stbl"));
    if (!m_pStbl) {
        MfPrint("[mp4lib] can not find stbl atom!!!\n");
        return false;
    }
    m_pSamples.Assign(new (std::nothrow) CSampleTable());
    // A count of 0 must fail here, because the average below divides by it and the last sample
    // index is the count minus 1.
    if (!m_pSamples || !m_pSamples->Read(m_pStbl) || m_pSamples->GetSampleCount() <= 0) {
        MfPrint("[mp4lib] parse sample size error or no sample frame %d\n",
                m_pSamples ? m_pSamples->GetSampleCount() : 0);
        return false;
    }
    m_pSync.Assign(new (std::nothrow) CSyncSampleTable());
    if (!m_pSync) {
        return false;
    }
    CReaderAtom *pStss = m_pStbl->FindChild(Mp4Type("stss"));
    if (!pStss) {
        MfPrint("[mp4lib] no stss so all sample is key frame\n");
    }
    // Called without a box too: the table object has to exist, since seeking and ReadSample use it
    // unconditionally.
    if (!m_pSync->Read(pStss)) {
        return false;
    }
    m_pTimes.Assign(new (std::nothrow) CTimeTable());
    // Depends on m_dwTimeScale already being the media timescale read from mdhd above.
    if (!m_pTimes || !m_pTimes->Read(m_pStbl, m_dwTimeScale, qwStartDelay)) {
        return false;
    }
    u64 qwMovieDuration = m_pMovie ? m_pMovie->GetDuration100ns() : 0;
    // A movie of 50000000 (5 s) with 125 samples gives 400000, or 40 ms a frame. The result is 0
    // when the movie header had no timescale.
    u64 qwAvg = (u64)((s64)qwMovieDuration / (s64)m_pSamples->GetSampleCount());
    CReaderAtom *pStsd = m_pStbl->FindChild(Mp4Type("stsd"));
    if (!pStsd || !ParseSTSD(pStsd, qwAvg)) {
        MfPrint("[mp4lib] can not find stsd or parse error %d\n", pStsd ? 1 : 0);
        return false;
    }
    // Has to wait until here, because ParseSTSD is what fills in the elementary type.
    if (IsVideoElementaryType(m_pInfo->nElementaryType)) {
        m_pSync->SetVideo(1);
    }
    return true;
}

bool CReaderTrack::ParseSTSD(CReaderAtom *pStsd, u64 qwAvgFrameDuration)
{
    {
        CAtomPayload tStsd(pStsd);
        const u8 *pby = tStsd.Data();
        if (!pby || tStsd.Size() < 8 || pby[0] != 0 || Mp4ReadU32(pby + 4) != 1) {
            MfPrint("[mp4lib] ParseSTSD error version must be 0 adn entry must be 1!!\n");
            return false;
        }
    }
    /* The entries follow the version and count; a scan from the payload's
     * start would take those for a box. */
    if (pStsd->GetParsedChildCount() == 0) {
        pStsd->ParseChildren(8);
    }
    CReaderAtom *pEntry = pStsd->GetParsedChildCount() > 0 ? pStsd->GetChild(0) : nullptr;
    if (!pEntry) {
        MfPrint("[mp4lib] ParseSTSD error no stsd sample entry!!\n");
        return false;
    }
    m_pInfo.Assign(new (std::nothrow) TTrackMediaInfo());
    if (!m_pInfo) {
        return false;
    }
    if (!ParseElementType(m_pInfo.Get(), qwAvgFrameDuration, pEntry)) {
        MfPrint("[mp4lib] ParseSTSD error ElementaryType error!!\n");
        return false;
    }
    // ReadSample calls the handler without a check, so a track that has none is refused here.
    if (!m_pInfo->pHandler) {
        MfPrint("[mp4lib] ParseSTSD error Hander is NULL!!\n");
        return false;
    }
    m_pInfo->pHandler->GetFrameBufferSize(m_pSamples->GetMaxSampleSize());
    return true;
}

// The sample for the time comes from the time table, and the position then goes back to the key
// frame at or before it, so that decoding can start there. A time at or past the duration puts the
// track on its last sample and also returns an error.
u16 CReaderTrack::SeekToTime(u64 qwTime)
{
    if (!IsValid()) {
        return MF_ERR_BAD_ARG;
    }
    u32 dwCount = (u32)m_pSamples->GetSampleCount();
    if (qwTime >= m_qwDuration) {
        MfPrint("[mp4lib] track %d Start time %llu > the track duration %llu!\n", m_nIndex,
                (unsigned long long)qwTime, (unsigned long long)m_qwDuration);
        m_dwCurrentSample = dwCount - 1;
        return MF_ERR_BAD_ARG;
    }
    m_dwCurrentSample = m_pTimes->IndexForTime(qwTime);
    s32 nKey = m_pSync->KeyFrameAtOrBefore(m_dwCurrentSample);
    // With -1 there is no key frame to go back to, and the sample found by time stays.
    if (nKey != -1) {
        m_dwCurrentSample = (u32)nKey;
    }
    m_dwLastSample = dwCount - 1;
    return MF_OK;
}

// The frame handed out points into the track's single buffer, so the caller must be done with it
// before the next ReadSample on this track. The position moves on only when a frame is delivered;
// after an error the same sample is still current.
u16 CReaderTrack::ReadSample(TFrameData *ptOut)
{
    if (!IsValid() || m_dwCurrentSample > m_dwLastSample) {
        return MF_ERR_END_OF_FILE;
    }
    u64 qwOffset = m_pSamples->GetSampleOffset(m_dwCurrentSample);
    u32 dwSize = m_pSamples->GetSampleSize(m_dwCurrentSample);
    // A sample is a key frame when the search for the nearest one at or before it returns the
    // sample itself. The handler needs the flag before it runs, as it decides about parameter sets
    // by it.
    u32 bKey = m_pSync->KeyFrameAtOrBefore(m_dwCurrentSample) == (s32)m_dwCurrentSample ? 1 : 0;
    m_tFrame.bKeyFrame = bKey;
    m_tFrame.pbyFrameData = m_pbyFrameBuffer;
    s32 nBytes = m_pInfo->pHandler->PrepareOutput(&m_tFrame, m_pMovie, qwOffset, dwSize, m_dwFrameBufferSize);
    if (nBytes == 0) {
        MfPrint("[mp4lib]:cSample is 0!\n");
        /* The player engine's copy hands the empty frame on. */
        if (!m_pMovie || !m_pMovie->IsEngineCopy()) {
            return MF_ERR_READ;
        }
    } else if (nBytes < 0) {
        MfPrint("[mp4lib]:cSample is -1!\n");
        return MF_ERR_STREAM;
    }
    m_tFrame.byStreamNumber = m_pInfo->tProperty.byStreamNumber;
    m_tFrame.dwFrameSize = (u32)nBytes;
    // From 100-ns units to milliseconds: 400000 becomes 40.
    m_tFrame.dwTimeStamp = (u32)(m_pTimes->TimeForIndex(m_dwCurrentSample) / 10000);
    m_tFrame.dwFrameID = m_dwCurrentSample;
    m_tFrame.bKeyFrame = bKey;
    // After the last sample this is one past m_dwLastSample, which is how HasSampleLeft sees the
    // end.
    m_dwCurrentSample++;
    *ptOut = m_tFrame;
    return MF_OK;
}

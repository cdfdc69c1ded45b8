/*
 * Opens an MP4 recording and plays its tracks as one stream in time order. Open builds the box
 * tree, reads the movie header and then constructs the tracks, which ask this object for its
 * duration and file length while they are being built, so those must be set first. A seek places
 * the tracks and lines audio up with video. Fetching a frame picks the track whose current sample
 * is earliest and lets it read that sample; the track's handler comes back through ReadAt for the
 * bytes.
 */
#include "mp4/readermovie.h"

#include <string.h>

#include <new>

#include "common/mfdebug.h"
#include "mediafile/mfcodes.h"
#include "mp4/mp4bytes.h"

namespace {

/* 1904-01-01 to 1970-01-01 in seconds. */
const u64 EPOCH_1904_TO_1970 = 2082844800ull;

} // namespace

CReaderMovie::CReaderMovie(bool bEngineCopy)
    : m_dwTimeScale(0), m_qwDuration(0), m_qwDuration100ns(0), m_pFile(new (std::nothrow) CReaderFile()),
      m_qwFileLength(0), m_qwCreationTime(0), m_dwNotice(0), m_bEngineCopy(bEngineCopy || kMfEngineCopyBuild), m_bPrefix(false)
{
}

CReaderMovie::~CReaderMovie()
{
    Close();
}

u16 CReaderMovie::Open(const char *szPath)
{
    if (m_pRoot) {
        return MF_OK;
    }
    // The constructor cannot report a failed allocation, so it shows up here as a null file
    // object.
    if (!m_pFile) {
        return MF_ERR_NO_MEMORY;
    }
    u16 wRet = m_pFile->Open(szPath);
    if (wRet != MF_OK) {
        u16 wCode = m_bEngineCopy ? wRet : (u16)MF_ERR_READ;
        MfPrint("[mp4lib]CReaderMovie::Open()error, wRet:%d\n", wCode);
        return wCode;
    }
    if (g_bVxmFileDebug) {
        MfPrint("[mp4lib]fopen file %s !\n", szPath);
    }
    // Needed before the tracks exist: the root box gets it below, and each track caps its frame
    // buffer with it.
    m_qwFileLength = m_pFile->GetSize();

    char achHead[16];
    // The zero fill puts a terminator behind the head for the %s in the log line, which holds as
    // long as MP4_PREFIX_LEN stays below 16.
    memset(achHead, 0, sizeof(achHead));
    wRet = m_pFile->Read(0, MP4_PREFIX_LEN, achHead);
    /* The head is file content: it goes out as an argument, never as a format. */
    MfPrint("[mp4lib]read first %d bytes of mp4 file,wRet:%d,headerbuf=%s.\n", (int)MP4_PREFIX_LEN, wRet, achHead);
    m_bPrefix = wRet == MF_OK && memcmp(achHead, "VeXa_H264", MP4_PREFIX_LEN) == 0;
    if (m_bPrefix) {
        MfPrint("[mp4lib] file has the VeXa_H264 head, file length %llu\n", (unsigned long long)m_qwFileLength);
    }
    m_pRoot.Assign(new (std::nothrow) CReaderAtom(m_pFile.Get(), 0, m_qwFileLength, 0, m_bPrefix ? MP4_PREFIX_LEN : 0));
    if (!m_pRoot) {
        return MF_ERR_NO_MEMORY;
    }

    CReaderAtom *pMoov = m_pRoot->FindChild(Mp4Type("moov"));
    CReaderAtom *pMvhd = pMoov ? pMoov->FindChild(Mp4Type("mvhd")) : nullptr;
    if (!pMoov || !pMvhd || !ReadMovieHeader(pMvhd)) {
        if (pMoov) {
            MfPrint("[mp4lib] can not find mvhd atom!!!\n");
        } else {
            MfPrint("[mp4lib] can not find moov atom!!!\n");
        }
        // Without the tree IsOpen is false again, and a later Open starts afresh instead of
        // returning at the m_pRoot test.
        m_pRoot.Release();
        return 2;
    }

    s32 nIndex = 0;
    for (s32 i = 0; i < pMoov->GetChildCount(); i++) {
        CReaderAtom *pChild = pMoov->GetChild(i);
        if (!pChild || pChild->GetType() != Mp4Type("trak")) {
            continue;
        }
        if (g_bVxmFileDebug) {
            MfPrint("[mp4lib] create new track trackid %d\n", nIndex);
        }
        CRefPtr<CReaderTrack> pTrack(new (std::nothrow) CReaderTrack(pChild, this, nIndex, m_dwTimeScale));
        // Rejected trak boxes are counted too. If the first of three is rejected, the others have
        // index 1 and 2 but sit at 0 and 1 in m_apTracks, which is the numbering GetTrackProperty
        // takes.
        nIndex++;
        if (!pTrack || !pTrack->IsValid()) {
            MfPrint("[mp4lib] unvalid track id %d\n", nIndex - 1);
            continue;
        }
        /* Frames carry the number the stream property reports. */
        if (pTrack->GetTrackId() > 2) {
            pTrack->GetMediaInfo()->tProperty.byStreamNumber = (u8)pTrack->GetTrackId();
        }
        m_apTracks.push_back(pTrack);
    }
    if (m_dwTimeScale == 0) {
        /* Without a movie timescale the longest track gives the duration. */
        for (auto &p : m_apTracks) {
            m_qwDuration100ns = p->GetDuration() > m_qwDuration100ns ? p->GetDuration() : m_qwDuration100ns;
        }
    }
    ReadNotice(pMoov);
    return MF_OK;
}

// Version 0 has 32-bit times and its duration ends at byte 20; version 1 has 64-bit times and ends
// at byte 32. A shorter box is refused before any field is read, and Open then answers 2.
bool CReaderMovie::ReadMovieHeader(CReaderAtom *pMvhd)
{
    CAtomPayload tMvhd(pMvhd);
    const u8 *pby = tMvhd.Data();
    if (!pby || tMvhd.Size() < 20 || (pby[0] == 1 && tMvhd.Size() < 32)) {
        return false;
    }
    if (pby[0] == 1) {
        m_qwCreationTime = Mp4ReadU64(pby + 4);
        m_dwTimeScale = Mp4ReadU32(pby + 20);
        m_qwDuration = Mp4ReadU64(pby + 24);
    } else {
        m_qwCreationTime = Mp4ReadU32(pby + 4);
        // A smaller value is kept as read, since the subtraction would wrap. 2082844860, for
        // example, becomes 60.
        if (!m_bEngineCopy && m_qwCreationTime > EPOCH_1904_TO_1970) {
            m_qwCreationTime -= EPOCH_1904_TO_1970;
        }
        m_dwTimeScale = Mp4ReadU32(pby + 12);
        m_qwDuration = (u64)(s64)(s32)Mp4ReadU32(pby + 16);
    }
    // 3000 units at a timescale of 600 give 50000000, which is 5 seconds. With a timescale of 0
    // this stays 0 until Open takes the longest track instead.
    m_qwDuration100ns = m_dwTimeScale ? m_qwDuration * 10000000ull / m_dwTimeScale : 0;
    return true;
}

void CReaderMovie::ReadNotice(CReaderAtom *pMoov)
{
    CReaderAtom *pUdta = pMoov->FindChild(Mp4Type("udta"));
    CReaderAtom *pCprt = pUdta ? pUdta->FindChild(Mp4Type("cprt")) : nullptr;
    CAtomPayload tCprt(pCprt);
    // The six bytes skipped are the version, the flags and the packed language code. The seven
    // letters are compared without a terminator, so text may follow them.
    if (tCprt.Data() && tCprt.Size() >= 6 + 7 && memcmp(tCprt.Data() + 6, "vexanor", 7) == 0) {
        m_dwNotice = 1;
    }
}

void CReaderMovie::Close()
{
    // The destructor comes through here as well, so this must cope with a file object that was
    // never allocated.
    if (m_pFile) {
        m_pFile->File().Close();
    }
    /* Tracks hold boxes of the tree: they go first. */
    m_apTracks.clear();
    m_pRoot.Release();
    m_dwTimeScale = 0;
    m_qwDuration = 0;
    m_qwDuration100ns = 0;
    m_qwFileLength = 0;
    m_dwNotice = 0;
    m_bPrefix = false;
}

// Handlers fetch sample bytes through this. The read goes by way of the root box, which was given
// the prefix length in Open, and not straight to the file.
u16 CReaderMovie::ReadAt(u64 qwOffset, void *pDest, u32 dwLength)
{
    if (!m_pRoot) {
        return MF_ERR_BAD_ARG;
    }
    return m_pRoot->Read(qwOffset, dwLength, pDest);
}

u16 CReaderMovie::GetTrackProperty(u8 byIndex, TStreamProperty **pptProperty)
{
    if (byIndex >= m_apTracks.size()) {
        return MF_ERR_BAD_ARG;
    }
    CReaderTrack *pTrack = m_apTracks[byIndex].Get();
    TStreamProperty *pProperty = &pTrack->GetMediaInfo()->tProperty;
    pProperty->dwFrameCount = (u32)pTrack->GetSampleTable()->GetSampleCount();
    if (pTrack->GetTrackId() > 2) {
        pProperty->byStreamNumber = (u8)pTrack->GetTrackId();
    }
    *pptProperty = pProperty;
    return MF_OK;
}

// Tracks first go to their own key frame at or before the time. Audio is then placed again,
// because the video's key frame may lie well before it: asked for 5 s with a key frame at 4 s,
// audio starts from 4 s; asked for 0 with video beginning at 0.2 s, it starts from 0. The tracks'
// return codes are not passed on; one that is shorter than the time stands on its last sample.
u16 CReaderMovie::SeekToTime(u64 qwTime)
{
    if (qwTime > m_qwDuration100ns) {
        MfPrint("[mp4lib] Start time is too biger so cut to 0\n");
        qwTime = 0;
    }
    for (auto &p : m_apTracks) {
        p->SeekToTime(qwTime);
    }
    bool bVideo = false;
    u64 qwVideoTime = 0;
    // With several video tracks, the last one that still has a sample sets the time.
    for (auto &p : m_apTracks) {
        if (p->IsVideo() && p->HasSampleLeft()) {
            qwVideoTime = p->TimeOf(p->GetCurrentSample());
            bVideo = true;
        }
    }
    if (!bVideo) {
        return MF_OK;
    }
    // Audio starts with the video's key frame, but never after the asked time: what lies between the asked
    // time and a later first video frame (the start of a recording, say) is delivered, not passed over.
    const u64 qwAlign = qwTime < qwVideoTime ? qwTime : qwVideoTime;
    for (auto &p : m_apTracks) {
        if (p->IsVideo()) {
            continue;
        }
        p->SeekToTime(qwAlign);
        // The sample found may begin before the aligned time. With an aligned time of 4.00 s and
        // samples at 3.99 s and 4.01 s, this steps on to the second.
        if (p->HasSampleLeft() && p->TimeOf(p->GetCurrentSample()) < qwAlign) {
            p->SetCurrentSample(p->GetCurrentSample() + 1);
        }
        // Further tracks without video keep the place the first loop gave them.
        break;
    }
    return MF_OK;
}

u16 CReaderMovie::GetNextFrameTime(u64 *pqwTime)
{
    bool bFound = false;
    u64 qwBest = 0;
    for (auto &p : m_apTracks) {
        if (!p->HasSampleLeft()) {
            continue;
        }
        u64 qw = p->TimeOf(p->GetCurrentSample());
        if (!bFound || qw < qwBest) {
            qwBest = qw;
            bFound = true;
        }
    }
    if (!bFound) {
        return MF_ERR_END_OF_FILE;
    }
    *pqwTime = qwBest;
    return MF_OK;
}

// On equal times the earlier track in the list goes first: with both at 40 ms, track 0 delivers
// now and track 1 on the next call.
u16 CReaderMovie::GetNextFrameData(TFrameData *ptOut)
{
    u64 qwTime = 0;
    if (GetNextFrameTime(&qwTime) != MF_OK) {
        return MF_ERR_END_OF_FILE;
    }
    for (auto &p : m_apTracks) {
        if (p->HasSampleLeft() && p->TimeOf(p->GetCurrentSample()) == qwTime) {
            return p->ReadSample(ptOut);
        }
    }
    MfPrint("[mp4lib] GetNextFrameData return value not found!\n");
    return MF_ERR_END_OF_FILE;
}

// The caller's value takes part in the maximum, so it must be set before the call, to 0 for
// instance.
u16 CReaderMovie::GetLastVideoFrameTime(u64 *pqwTime)
{
    for (auto &p : m_apTracks) {
        if (!p->IsVideo()) {
            continue;
        }
        p->SetCurrentSample(p->GetLastSample());
        u64 qw = p->TimeOf(p->GetLastSample());
        *pqwTime = qw > *pqwTime ? qw : *pqwTime;
    }
    return MF_OK;
}

u16 CReaderMovie::GetLastKeyFrameTime(u64 *pqwTime)
{
    for (auto &p : m_apTracks) {
        if (!p->IsVideo()) {
            continue;
        }
        CSyncSampleTable *pSync = p->GetSyncTable();
        if (!pSync->HasBox()) {
            return MF_OK;
        }
        if (pSync->GetEntryCount() > 0) {
            // The table numbers samples from 1, so an entry of 301 means index 300. An entry of 0
            // wraps to 0xFFFFFFFF and is caught by the next test, which leaves time and position
            // alone.
            u32 dwKey = pSync->GetEntry(pSync->GetEntryCount() - 1) - 1;
            if (dwKey > p->GetLastSample()) {
                return MF_OK;
            }
            p->SetCurrentSample(dwKey);
        }
        *pqwTime = p->TimeOf(p->GetCurrentSample());
        return MF_OK;
    }
    return MF_OK;
}

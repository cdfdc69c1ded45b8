/*
 * Records a movie into one file while keeping copies of its index beside it. Samples go through
 * WriteTrack into the current mdat box, which is opened on demand, and through their track into
 * its tables. UpdateIndex writes a movie box made from the tables to one of two side files in
 * turn; EndWriting closes the data and appends the final movie box to the recording. The order is
 * Open, AddTrack, WriteTrack and UpdateIndex as often as needed, EndWriting, then Close, which
 * deletes the side files.
 */
#include "mp4/writermovie.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <new>

#include "common/mfdebug.h"
#include "mediafile/mfcodes.h"
#include "mp4/mp4boxbytes.h"
#include "mp4/mp4bytes.h"
#include "mp4/mp4log.h"
#include "reader/vxmbasereader.h"

namespace {

const s64 MOVIE_SCALE = 90000;
const char RTP_SDP[] = "sdp b=AS:37\r\na=isma-compliance:2,2.0,2\r\n";

} // namespace

// Replaces the last four characters, whatever they are: rec.mp4 gives rec.dat, but a.mpeg gives
// a..dat. Shorter paths just get the extension, and a null path counts as empty. A recording named
// rec.dat gets rec.dat.dat.
std::string MakeSideFileName(const char *szPath, const char *szExt)
{
    std::string strPath(szPath ? szPath : "");
    std::string strName = strPath.size() < 4 ? strPath + szExt : strPath.substr(0, strPath.size() - 4) + szExt;
    /* A recording named like its own side file must not be truncated by it. */
    if (strName == strPath) {
        strName = strPath + szExt;
    }
    return strName;
}

// An m_dwMdatSize of 0 means mdat boxes that grow and get their size at close; another value is
// the size a box declares from the start. An m_dwBuffersize of 0 leaves them unbuffered.
CWriterMovie::CWriterMovie()
    : m_bHeaderWritten(false), m_qwCreationTime(0), m_dwMdatSize(0), m_llMdatPos(0), m_qwMdatDeclared(0), m_dwBuffersize(0),
      m_bInsertVexaHeader(false), m_bEnded(false),
      m_qwGrowLimit(MP4_MDAT_GROW_LIMIT)
{
}

CWriterMovie::~CWriterMovie()
{
    Close();
}

// Failures after the null check leave through Close, which releases the writers made so far. A
// null path returns before anything is touched.
s32 CWriterMovie::Open(const char *szPath, bool bInsertPrefix)
{
    if (!szPath) {
        return MF_ERR_BAD_ARG;
    }
    if (g_bVxmFileDebug) {
        MfPrint("[mp4lib] Open file %s\n", szPath);
    }
    m_pFile.Assign(new (std::nothrow) CWriterFile());
    if (!m_pFile) {
        MfPrint("[mp4lib] create CWriterFile  error \n");
        Close();
        return 19;
    }
    m_bInsertVexaHeader = bInsertPrefix;
    MfPrint("[mp4lib] m_bInsertVexaHeader=%d\n", m_bInsertVexaHeader ? 1 : 0);
    m_pMoovFile.Assign(new (std::nothrow) CWriterFile());
    if (!m_pMoovFile) {
        MfPrint("[mp4lib] create CWriterMoovFile  error \n");
        Close();
        return 19;
    }
    m_pMoovbakFile.Assign(new (std::nothrow) CWriterFile());
    if (!m_pMoovbakFile) {
        MfPrint("[mp4lib] create CWriterMoovbakFile  error \n");
        Close();
        return 19;
    }
    s32 nRet = m_pFile->Open(szPath);
    if (nRet != 0) {
        MfPrint("[mp4lib] OpenFile  error \n");
        Close();
        return nRet;
    }
    m_strMoovName = MakeSideFileName(szPath, ".dat");
    m_strMoovbakName = MakeSideFileName(szPath, ".bak");
    if (g_bVxmFileDebug) {
        MfPrint("[mp4lib]szFileName:%s, m_szMoovName:%s.\n", szPath, m_strMoovName.c_str());
        MfPrint("[mp4lib]szFileName:%s, m_szMoovbakName:%s.\n", szPath, m_strMoovbakName.c_str());
    }
    nRet = m_pMoovFile->Open(m_strMoovName.c_str());
    if (nRet == 0) {
        nRet = m_pMoovbakFile->Open(m_strMoovbakName.c_str());
    }
    if (nRet != 0) {
        MfPrint("[mp4lib] OpenMoovFile  error \n");
        Close();
        return nRet;
    }
    m_bEnded = false;
    return 0;
}

// Writes no movie box: EndWriting must come first for a recording that is to be complete. May be
// called at any stage and more than once, since it checks each file pointer and clears the names.
s32 CWriterMovie::Close()
{
    m_bHeaderWritten = false;
    // Dropping the box closes it, which flushes its buffer and patches its size through m_pFile,
    // so this must precede closing the file.
    m_pMdat.Release();
    if (m_pFile) {
        m_pFile->Close();
    }
    if (m_pMoovFile) {
        m_pMoovFile->Close();
    }
    if (m_pMoovbakFile) {
        m_pMoovbakFile->Close();
    }
    m_pFile.Release();
    m_pMoovFile.Release();
    m_pMoovbakFile.Release();
    m_apTracks.clear();
    m_tMoovImage.Release();
    if (!m_strMoovName.empty()) {
        unlink(m_strMoovName.c_str());
    }
    if (!m_strMoovbakName.empty()) {
        unlink(m_strMoovbakName.c_str());
    }
    m_strMoovName.clear();
    m_strMoovbakName.clear();
    return 0;
}

CWriterTrack *CWriterMovie::AddTrack(const TStreamProperty *ptProperty)
{
    if (g_bVxmFileDebug) {
        DumpStreamProperty(ptProperty);
    }
    IWriteTypeHandler *pHandler = CreateWriteTypeHandler(ptProperty);
    if (!pHandler) {
        MfPrint("[mp4lib] ph == NULL\n");
        return nullptr;
    }
    return AddTrack(pHandler, ptProperty->byStreamNumber);
}

// Takes over pHandler and deletes it when no track can be made. The returned pointer is borrowed:
// m_apTracks holds the reference until Close. Stream numbers should differ, because WriteTrack
// stops at the first match.
CWriterTrack *CWriterMovie::AddTrack(IWriteTypeHandler *pHandler, u8 byStreamNumber)
{
    if (!pHandler) {
        return nullptr;
    }
    CRefPtr<CWriterTrack> pTrack(new (std::nothrow) CWriterTrack(this, (u32)m_apTracks.size(), pHandler));
    if (!pTrack) {
        delete pHandler;
        return nullptr;
    }
    pTrack->SetStreamNumber(byStreamNumber);
    m_apTracks.push_back(pTrack);
    return pTrack.Get();
}

s32 CWriterMovie::InsertFTYP()
{
    if (m_bHeaderWritten) {
        return 0;
    }
    s32 nRet = 0;
    if (m_bInsertVexaHeader) {
        nRet = m_pFile->Write((const u8 *)MP4_PREFIX_TEXT, 9);
        MfPrint("[mp4lib][InsertVexaHeader]pFile->Length()=%lld\n", (long long)m_pFile->GetLength());
    }
    MfPrint("[mp4lib][InsertFTYP]pFile->Length()=%lld.\n", (long long)m_pFile->GetLength());
    CBoxBytes t;
    t.Text("mp42", false).U32(0).Text("mp42", false).Text("isom", false);
    s32 n = t.WriteBox(m_pFile.Get(), "ftyp");
    m_bHeaderWritten = true;
    return nRet ? nRet : n;
}

// The box starts behind a freshly written ftyp, behind the declared bytes of the previous
// fixed-size box, or at the file's end for growing boxes. A failed ftyp write is returned, yet the
// box is still opened.
s32 CWriterMovie::OpenMdat(u32 dwSampleSize)
{
    (void)dwSampleSize;
    s32 nRet = 0;
    if (!m_bHeaderWritten) {
        nRet = InsertFTYP();
        m_llMdatPos = m_pFile->GetLength();
        MfPrint("[mp4lib] [WriteTrack] after insert ftyp, length of container is %llu\n",
                (unsigned long long)m_pFile->GetLength());
    } else if (m_dwMdatSize) {
        if (g_bVxmFileDebug) {
            MfPrint("[mp4lib] make a new mdat atom, real length of container is %llu\n",
                    (unsigned long long)m_pFile->GetLength());
        }
        /* Right behind the previous box's declared bytes, never onto data
         * that a growing box or an oversized sample put there. */
        u64 qwNext = m_llMdatPos + m_qwMdatDeclared;
        m_llMdatPos = qwNext > m_pFile->GetLength() ? qwNext : m_pFile->GetLength();
        // The new box is placed by the file's length, so the length must reach m_llMdatPos first:
        // a box at 24 declaring 1000 bytes puts the next at 1024 even when only 900 were written.
        m_pFile->SetLength(m_llMdatPos);
        if (g_bVxmFileDebug) {
            MfPrint("[mp4lib] after update, length of container is %llu", (unsigned long long)m_pFile->GetLength());
        }
    } else {
        m_llMdatPos = m_pFile->GetLength();
    }
    m_pMdat.Assign(new (std::nothrow)
                       CWriterAtom(m_pFile.Get(), m_pFile->GetLength(), m_dwMdatSize, Mp4Type("mdat"), m_dwBuffersize));
    if (!m_pMdat) {
        return MF_ERR_NO_MEMORY;
    }
    m_qwMdatDeclared = m_dwMdatSize;
    return nRet;
}

// Settles the box before the sample: closes a full one, opens another if needed, then lets the
// track write into it. A failure to close the old box or to write the ftyp does not stop the
// sample; it is returned when the sample itself went well.
s32 CWriterMovie::WriteTrack(u8 byStreamNumber, const TMp4Sample &tSample)
{
    if (!m_pFile || m_bEnded) {
        /* After the final movie box a sample would stay out of every index. */
        Mp4TimedLog(1, "[mp4lib] WriteTrack(), file not opened or already ended!\n");
        return MF_ERR_WRITE;
    }
    s32 nClose = 0;
    if (m_pMdat) {
        u64 qwLength = m_pMdat->GetLength();
        u64 qwDeclared = m_pMdat->GetDeclaredSize();
        bool bFull;
        if (qwDeclared == 0 && m_dwMdatSize == 0) {
            bFull = qwLength >= m_qwGrowLimit;
            if (bFull && g_bVxmFileDebug) {
                MfPrint("[mp4lib] length of mdat(%llu) larger than 1024*1024!!!!!!!!!!!!!!!!\n",
                        (unsigned long long)qwLength);
            }
        } else {
            u64 qwLimit = qwDeclared ? qwDeclared : m_dwMdatSize;
            // An exact fit counts as full too: with 1000 declared and 900 used, header included, a
            // sample of 99 still goes in and one of 100 starts a new box.
            bFull = qwLength + tSample.dwSize >= qwLimit;
            if (bFull && g_bVxmFileDebug) {
                MfPrint("[mp4lib] length of mdat(%llu) + %u larger than %u, length of container is %llu\n",
                        (unsigned long long)qwLength, tSample.dwSize, m_dwMdatSize,
                        (unsigned long long)m_pFile->GetLength());
            }
        }
        if (bFull) {
            nClose = m_pMdat->Close();
            m_pMdat.Release();
        }
    }
    s32 nOpen = 0;
    if (!m_pMdat) {
        nOpen = OpenMdat(tSample.dwSize);
        if (!m_pMdat) {
            return nOpen;
        }
    }
    CWriterTrack *pTrack = nullptr;
    for (const CRefPtr<CWriterTrack> &p : m_apTracks) {
        if (p->StreamNumber() == byStreamNumber) {
            pTrack = p.Get();
            break;
        }
    }
    if (!pTrack) {
        MfPrint("[mp4lib] error streamnumber %d\n", byStreamNumber);
        return 4;
    }
    s32 nRet = pTrack->WriteSample(tSample, m_pMdat.Get());

    /* A fixed-size box that a sample ran past (a sample larger than the box,
     * or start codes that grew into length fields) claims as many whole
     * sizes as it needs, so that the next box does not land on its data. */
    u64 qwDeclared = m_pMdat->GetDeclaredSize();
    if (qwDeclared && m_pMdat->GetLength() > qwDeclared && m_dwMdatSize) {
        // Rounds up to whole sizes: 2500 bytes with an m_dwMdatSize of 1000 need 3000.
        u64 qwNeed = (m_pMdat->GetLength() + m_dwMdatSize - 1) / m_dwMdatSize * m_dwMdatSize;
        if (qwNeed <= 0xFFFFFFFFull) {
            s32 n = m_pMdat->SetDeclaredSize(qwNeed);
            m_qwMdatDeclared = qwNeed;
            nRet = nRet ? nRet : n;
        }
    }
    if (nRet != 0) {
        return nRet;
    }
    return nClose ? nClose : nOpen;
}

// Movie time 0 is the earliest first sample of any track, and the duration runs to the latest end.
// Tracks starting at 5000000 and 7000000 with a latest end of 25000000 give 20000000 units of 100
// ns, which is 180000 at 90000 a second.
s32 CWriterMovie::WriteMoov(IWriterAtom *pTarget, bool bFinal)
{
    bool bAny = false;
    s64 llStart = 0;
    for (const CRefPtr<CWriterTrack> &p : m_apTracks) {
        if (p->HasSamples() && (!bAny || p->FirstTime() < llStart)) {
            llStart = p->FirstTime();
            bAny = true;
        }
    }
    u64 qwDuration = 0;
    for (const CRefPtr<CWriterTrack> &p : m_apTracks) {
        if (p->HasSamples()) {
            u64 qw = (u64)TimeToUnits(p->LastEnd() - llStart, MOVIE_SCALE);
            qwDuration = qw > qwDuration ? qw : qwDuration;
        }
    }

    CRefPtr<CWriterAtom> pMoov = CreateAtom(pTarget, Mp4Type("moov"));
    if (!pMoov) {
        return MF_ERR_NO_MEMORY;
    }
    {
        CBoxBytes t;
        u64 qwCreation = m_qwCreationTime;
        // Past 0x7FFFFFFF ticks, about 6.6 hours at 90000 a second, the header takes the form with
        // 64-bit times.
        bool bV1 = qwDuration > 0x7FFFFFFF;
        t.U8(bV1 ? 1 : 0).U24(0);
        if (bV1) {
            t.U64(qwCreation).U64(0).U32((u32)MOVIE_SCALE).U64(qwDuration);
        } else {
            t.U32((u32)qwCreation).U32(0).U32((u32)MOVIE_SCALE).U32((u32)qwDuration);
        }
        t.U32(0x00010000).U16(0x0100).Zeros(10).Matrix().Zeros(24).U32((u32)m_apTracks.size() + 1);
        t.WriteBox(pMoov.Get(), "mvhd");
    }
    {
        CBoxBytes t;
        t.U32(0).U8(0x10).U32(0x80808007).U16(0x004F).U32(0xFFFFFF15).U8(0xFF);
        t.WriteBox(pMoov.Get(), "iods");
    }
    s32 nRet = 0;
    for (const CRefPtr<CWriterTrack> &p : m_apTracks) {
        nRet = p->WriteTrak(pMoov.Get(), bFinal, llStart);
        if (nRet != 0) {
            break;
        }
    }
    CRefPtr<CWriterAtom> pUdta = CreateAtom(pMoov.Get(), Mp4Type("udta"));
    CRefPtr<CWriterAtom> pCprt = pUdta ? CreateAtom(pUdta.Get(), Mp4Type("cprt")) : CRefPtr<CWriterAtom>();
    if (pCprt) {
        CBoxBytes t;
        t.U32(0).U16(0x15C7).Text("vexanor", true).WriteTo(pCprt.Get());
    }
    // The cprt box is still open when hnti starts behind it. Both are unbuffered, so cprt's bytes
    // are already in udta, and its later Close only patches its size field.
    CRefPtr<CWriterAtom> pHnti = pUdta ? CreateAtom(pUdta.Get(), Mp4Type("hnti")) : CRefPtr<CWriterAtom>();
    CRefPtr<CWriterAtom> pRtp = pHnti ? CreateAtom(pHnti.Get(), Mp4Type("rtp ")) : CRefPtr<CWriterAtom>();
    if (pRtp) {
        // sizeof includes the terminating zero, which goes into the box.
        pRtp->Write((const u8 *)RTP_SDP, sizeof(RTP_SDP));
        pRtp->Close();
    }
    if (pCprt) {
        pCprt->Close();
    }
    if (pHnti) {
        pHnti->Close();
    }
    if (pUdta) {
        pUdta->Close();
    }
    s32 nClose = pMoov->Close();
    pTarget->Hook();
    if (!pUdta || !pCprt || !pHnti || !pRtp) {
        nRet = nRet ? nRet : MF_ERR_NO_MEMORY;
    }
    return nRet ? nRet : nClose;
}

// Swaps the two side files and writes to the one not written last, so the other keeps the previous
// index if this write is cut short. The first call fills the .bak file, the second the .dat file.
s32 CWriterMovie::UpdateIndex()
{
    if (!m_pFile || m_bEnded) {
        MfPrint("[mp4lib] UpdateIndex(), file not opened!\n");
        return 3;
    }
    if (!m_pMoovFile || !m_pMoovbakFile) {
        MfPrint("[mp4lib] create CWriterMoovFile  error \n");
        return 19;
    }
    /* Every sample the copy indexes is on disk first, so that a repair from
     * it never points past the data. */
    s32 nData = m_pMdat ? m_pMdat->PushBuffered() : 0;
    s32 nFlush = m_pFile->Flush();
    nData = nData ? nData : nFlush;
    CRefPtr<CWriterFile> pOther = m_pMoovFile;
    m_pMoovFile = m_pMoovbakFile;
    m_pMoovbakFile = pOther;
    CWriterFile *pTarget = m_pMoovFile.Get();
    pTarget->ResetLength();
    s32 nRet = pTarget->SeekToMoovBegin(0);
    if (nRet != 0) {
        return nRet;
    }
    pTarget->ClearError();
    m_tMoovImage.ResetLength();
    // The box is built in memory first, so when WriteMoov fails the side file's old bytes are left
    // as they were.
    nRet = WriteMoov(&m_tMoovImage, false);
    if (nRet == 0) {
        nRet = m_tMoovImage.WriteTo(pTarget);
    }
    nFlush = pTarget->Flush();
    if (nRet != 0) {
        return nRet;
    }
    if (nFlush != 0) {
        return nFlush;
    }
    return pTarget->FirstError() ? pTarget->FirstError() : nData;
}

// Ends the recording once: later calls return 0, even after a failure, since m_bEnded is set in
// either case. The side files are closed here but deleted only by Close.
s32 CWriterMovie::EndWriting()
{
    if (!m_pFile) {
        MfPrint("[mp4lib] EndWriting(), file not opened!\n");
        return 3;
    }
    if (m_bEnded) {
        return 0;
    }
    if (m_pMoovFile) {
        m_pMoovFile->Close();
    }
    if (m_pMoovbakFile) {
        m_pMoovbakFile->Close();
    }
    s32 nClose = 0;
    if (m_pMdat) {
        nClose = m_pMdat->Close();
        m_pMdat.Release();
        if (m_qwMdatDeclared) {
            if (g_bVxmFileDebug) {
                MfPrint("[mp4lib] [EndWriting] before upate, length of container is %llu\n",
                        (unsigned long long)m_pFile->GetLength());
            }
            m_llMdatPos += m_qwMdatDeclared;
            // A fixed-size box may hold fewer bytes than it declares; the movie box has to start
            // behind the declared range, or readers would take it for sample data.
            m_pFile->SetLength(m_llMdatPos);
            if (g_bVxmFileDebug) {
                MfPrint("[mp4lib] [EndWriting] after upate, length of container is %llu\n",
                        (unsigned long long)m_pFile->GetLength());
            }
        }
    }
    // From here FirstError covers only the movie box, including writes whose own result WriteMoov
    // does not look at.
    m_pFile->ClearError();
    s32 nRet = WriteMoov(m_pFile.Get(), true);
    m_pFile->Hook();
    /* The movie box must be on disk before the recording counts as complete. */
    s32 nFlush = m_pFile->Flush();
    m_bEnded = true;
    if (nRet != 0) {
        return nRet;
    }
    if (nClose != 0) {
        return nClose;
    }
    return nFlush ? nFlush : m_pFile->FirstError();
}

// Repair of a recording whose writer stopped before its movie box: the index
// of the larger complete side copy, with the samples the media data holds
// beyond it, goes behind the last media-data box as a final movie box, and a
// growing box that was never closed gets the size that runs to the end. A
// repair that cannot give a file the reader opens leaves the file as it was.
#include <string.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "common/mfdebug.h"
#include "file/zidefile.h"
#include "mediafile/mfcodes.h"
#include "mp4/mp4bytes.h"
#include "mp4/mp4repair.h"
#include "mp4/readeratom.h"
#include "mp4/readermovie.h"
#include "mp4/vxmmp4writer.h"
#include "mp4/writermovie.h"

namespace {

const char MOOV_END[] = "a=isma-compliance:2,2.0,2\r\n"; /* and its zero byte */
const u32 MOOV_END_LEN = 28;
const u32 PIECE = 1024;

/* Whether the qwSize bytes from qwPos end like every complete movie box. */
bool EndsLikeMoov(CZideFile &tFile, u64 qwPos, u64 qwSize)
{
    if (qwSize < 8 + MOOV_END_LEN) {
        return false;
    }
    u8 aby[MOOV_END_LEN];
    bool bOk = tFile.SeekToBegin(qwPos + qwSize - MOOV_END_LEN) && tFile.Read(aby, MOOV_END_LEN) == MF_OK &&
               memcmp(aby, MOOV_END, MOOV_END_LEN) == 0;
    tFile.SeekToBegin(qwPos);
    return bOk;
}

/* A complete movie box at qwPos of the recording. */
bool HasMoovAt(CZideFile &tFile, u64 qwPos, u64 qwFileSize)
{
    u8 aby[8];
    if (qwPos + 8 > qwFileSize || !tFile.SeekToBegin(qwPos) || tFile.Read(aby, 8) != MF_OK) {
        return false;
    }
    u64 qwSize = Mp4ReadU32(aby);
    return Mp4ReadU32(aby + 4) == Mp4Type("moov") && qwPos + qwSize <= qwFileSize && EndsLikeMoov(tFile, qwPos, qwSize);
}

struct TCandidate {
    std::unique_ptr<CZideFile> pFile;
    std::string strPath;
    u64 qwSize = 0;
    bool bUsable = false;
};

/* One side copy: opened, its movie box's size read and its end checked. */
void CheckCandidate(const std::string &strPath, TCandidate *pt, const char *szOpenError, const char *szSizeError,
                    const char *szCheckError)
{
    pt->strPath = strPath;
    pt->pFile.reset(new (std::nothrow) CZideFile());
    if (!pt->pFile || pt->pFile->Open(ZIDE_OPEN_READ, strPath.c_str()) != MF_OK) {
        MfPrint("%s", szOpenError);
        return;
    }
    u8 aby[4];
    if (pt->pFile->Read(aby, 4) != MF_OK) {
        MfPrint("%s", szSizeError);
        return;
    }
    pt->qwSize = Mp4ReadU32(aby);
    if (!EndsLikeMoov(*pt->pFile, 0, pt->qwSize)) {
        MfPrint("%s", szCheckError);
        pt->pFile->Close();
        return;
    }
    pt->bUsable = true;
}

void DeleteSideFiles(const char *szMoovName, const std::string &strBak)
{
    unlink(szMoovName);
    unlink(strBak.c_str());
}

/* Whether the repaired recording opens with at least one track. */
bool ReaderOpens(const char *szFileName)
{
    CReaderMovie tCheck(false);
    bool bOk = tCheck.Open(szFileName) == MF_OK && tCheck.GetTrackCount() > 0;
    tCheck.Close();
    return bOk;
}

} // namespace

u16 Mp4FixFile(const char *szFileName, const char *szMoovName)
{
    std::unique_ptr<CZideFile> pRec(new (std::nothrow) CZideFile());
    if (!pRec) {
        return MF_ERR_NO_MEMORY;
    }
    CZideFile &tRec = *pRec;
    u16 wRet = tRec.Open(ZIDE_OPEN_READ_WRITE, szFileName);
    if (wRet != MF_OK) {
        MfPrint("[mp4lib]-FixFile(), Open(%s) error!\n", szFileName);
        return wRet;
    }
    u64 qwFileSize = 0;
    if (!tRec.GetFileSize(&qwFileSize)) {
        MfPrint("[mp4lib]-FixFile(), GetFileSize() Error!\n");
        return MF_ERR_NO_MEMORY;
    }
    std::string strBak = MakeSideFileName(szFileName, ".bak");

    /* The boxes start after the private prefix, if any; the walk after ftyp. */
    u64 qwPos = 0;
    u8 aby[12];
    if (qwFileSize >= MP4_PREFIX_LEN && tRec.Read(aby, MP4_PREFIX_LEN) == MF_OK &&
        memcmp(aby, MP4_PREFIX_TEXT, MP4_PREFIX_LEN) == 0) {
        qwPos = MP4_PREFIX_LEN;
    }
    if (tRec.SeekToBegin(qwPos) && qwPos + 8 <= qwFileSize && tRec.Read(aby, 8) == MF_OK &&
        Mp4ReadU32(aby + 4) == Mp4Type("ftyp") && Mp4ReadU32(aby) >= 8) {
        qwPos += Mp4ReadU32(aby);
    }
    if (!tRec.SeekToBegin(qwPos)) {
        MfPrint("[mp4lib]-FixFile(), SeekToBegin(%llu) Error!\n", (unsigned long long)qwPos);
        return MF_ERR_SEEK;
    }

    /* Where the movie box goes, a growing box to size on the way, and the
     * media data the boxes walked hold. */
    u64 qwRemain = qwFileSize > qwPos ? qwFileSize - qwPos : 0;
    u64 qwMoovPos = qwPos;
    u64 qwOpenBox = 0;
    bool bGrowing = false;
    bool bHasMoov = false;
    std::vector<TDataRange> atRanges;
    for (;;) {
        if (HasMoovAt(tRec, qwPos, qwFileSize)) {
            bHasMoov = true;
            break;
        }
        u16 wRead = qwPos + 12 <= qwFileSize && tRec.SeekToBegin(qwPos) ? tRec.Read(aby, 12) : (u16)MF_ERR_END_OF_DATA;
        if (wRead != MF_OK) {
            MfPrint("[mp4demo] read failed! nReadRet = %d\n", wRead);
            qwMoovPos = qwPos;
            break;
        }
        u64 qwBox = Mp4ReadU32(aby);
        if (qwBox == 8) {
            /* A growing box that was never closed runs to the end of the file. */
            bGrowing = true;
            qwOpenBox = qwPos;
            qwMoovPos = qwFileSize;
            atRanges.push_back(TDataRange{qwPos + 8, qwFileSize, false});
            break;
        }
        if (qwBox < 8) {
            qwMoovPos = qwPos;
            break;
        }
        if (qwBox > qwRemain) {
            /* The file ends inside a fixed-size box. */
            qwMoovPos = qwPos + qwBox;
            atRanges.push_back(TDataRange{qwPos + 8, qwFileSize, true});
            break;
        }
        atRanges.push_back(TDataRange{qwPos + 8, qwPos + qwBox, true});
        qwRemain -= qwBox;
        if (qwBox < MP4_MDAT_MIN_FIXED) {
            qwMoovPos = qwPos + qwBox;
            bHasMoov = HasMoovAt(tRec, qwMoovPos, qwFileSize);
            break;
        }
        qwPos += qwBox;
    }
    if (bHasMoov) {
        /* Closed normally, or stopped between its movie box and closing. */
        MfPrint("[mp4lib]-FixFile(), %s already has its moov!\n", szFileName);
        tRec.Close();
        DeleteSideFiles(szMoovName, strBak);
        return MF_OK;
    }

    MfPrint("[mp4lib]szFileName:%s, m_szMoovbakName:%s.\n", szFileName, strBak.c_str());
    TCandidate tA, tB;
    CheckCandidate(szMoovName, &tA, "[mp4lib]-Open(), Open MoovName Error!\n",
                   "[mp4lib]-GetFileSize(), Get Moov Size Error!\n", "[mp4lib]-Open(), check MoovName Error!\n");
    CheckCandidate(strBak, &tB, "[mp4lib]-Open(), MoovbakName File Error!\n",
                   "[mp4lib]-GetFileSize(), Get MoovbakName Size Error!\n", "[mp4lib]-Open(), check MoovbakName Error!\n");
    /* The larger complete copy first; the other when the first cannot be read. */
    TCandidate *apOrder[2] = {&tA, &tB};
    if (tB.bUsable && (!tA.bUsable || tB.qwSize > tA.qwSize)) {
        apOrder[0] = &tB;
        apOrder[1] = &tA;
    }
    TRepairMovie tMovie;
    for (TCandidate *pt : apOrder) {
        tMovie = TRepairMovie();
        if (pt->bUsable && ReadRepairCopy(pt->strPath.c_str(), qwFileSize, &tMovie)) {
            break;
        }
        tMovie = TRepairMovie();
    }
    tA.pFile.reset();
    tB.pFile.reset();
    if (tMovie.aTracks.empty()) {
        MfPrint("Open Two File Error.\n");
    }
    ScanRepairData(tRec, qwFileSize, atRanges, &tMovie);
    std::vector<u8> abyMoov;
    if (!BuildRepairMoov(tMovie, &abyMoov)) {
        MfPrint("[mp4lib]-FixFile(), %s holds no sample that can be indexed, left as it was\n", szFileName);
        tRec.Close();
        return MF_ERR_STREAM;
    }

    /* From here the file changes; what it was is kept to put back: the size
     * of a growing box, and the bytes the movie box goes over where it does
     * not go behind the end. */
    u8 abyOpenHeader[4] = {0, 0, 0, 8};
    std::vector<u8> abyUnder;
    if (qwMoovPos < qwFileSize) {
        u64 qwUnder = qwFileSize - qwMoovPos < abyMoov.size() ? qwFileSize - qwMoovPos : abyMoov.size();
        abyUnder.resize((size_t)qwUnder);
        if (!tRec.SeekToBegin(qwMoovPos) || tRec.Read(abyUnder.data(), (u32)qwUnder) != MF_OK) {
            MfPrint("[mp4lib]-FixFile(), Read Index File Error, nRet = %d, HasReadOkBytes = %u, TotalIndexSize = %llu\n",
                    MF_ERR_READ, 0u, (unsigned long long)abyMoov.size());
            tRec.Close();
            return MF_ERR_READ;
        }
    }
    if (bGrowing) {
        u64 qwBoxSize = qwFileSize - qwOpenBox;
        if (qwBoxSize > 0xFFFFFFFFull) {
            MfPrint("[mp4lib]-FixFile(), open mdat of %llu bytes cannot be sized!\n", (unsigned long long)qwBoxSize);
            tRec.Close();
            return MF_ERR_STREAM;
        }
        u8 abySize[4];
        Mp4PutU32(abySize, (u32)qwBoxSize);
        wRet = tRec.SeekToBegin(qwOpenBox) ? tRec.Write(abySize, 4) : (u16)MF_ERR_SEEK;
    }
    if (wRet == MF_OK) {
        wRet = tRec.SeekToBegin(qwMoovPos) ? tRec.Write(abyMoov.data(), (u32)abyMoov.size()) : (u16)MF_ERR_SEEK;
        if (wRet != MF_OK) {
            MfPrint("[mp4lib]-FixFile(), write index failed! nWriteRet=%d, TotalWriteBytes=%u, NeedWriteBytes=%llu\n",
                    wRet, 0u, (unsigned long long)abyMoov.size());
        }
    }
    if (wRet == MF_OK) {
        wRet = tRec.Flush();
    }
    tRec.Close();
    if (wRet == MF_OK && !ReaderOpens(szFileName)) {
        MfPrint("[mp4lib]-FixFile(), the repaired %s does not open, left as it was\n", szFileName);
        wRet = MF_ERR_STREAM;
    }
    if (wRet != MF_OK) {
        /* Back to what it was, with the copies for another attempt. */
        if (truncate(szFileName, (off_t)qwFileSize) == 0 && tRec.Open(ZIDE_OPEN_READ_WRITE, szFileName) == MF_OK) {
            if (bGrowing && tRec.SeekToBegin(qwOpenBox)) {
                tRec.Write(abyOpenHeader, 4);
            }
            if (!abyUnder.empty() && tRec.SeekToBegin(qwMoovPos)) {
                tRec.Write(abyUnder.data(), (u32)abyUnder.size());
            }
            tRec.Flush();
            tRec.Close();
        }
        return wRet;
    }
    DeleteSideFiles(szMoovName, strBak);
    return MF_OK;
}

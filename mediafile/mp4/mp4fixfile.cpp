// Repair of a recording whose writer stopped before its movie box: the
// larger complete side copy goes behind the last media-data box, and a
// growing box that was never closed gets the size that runs to the end.
#include <string.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "common/mfdebug.h"
#include "file/zidefile.h"
#include "mediafile/mfcodes.h"
#include "mp4/mp4bytes.h"
#include "mp4/readeratom.h"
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
    u64 qwSize = 0;
    bool bUsable = false;
};

/* One side copy: opened, its movie box's size read and its end checked. */
void CheckCandidate(const std::string &strPath, TCandidate *pt, const char *szOpenError, const char *szSizeError,
                    const char *szCheckError)
{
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

/* Copies the movie box of tSide to the recording at qwPos in 1024-byte pieces. */
u16 CopyMoov(CZideFile &tSide, u64 qwMoovSize, CZideFile &tRec, u64 qwPos)
{
    if (!tSide.SeekToBegin(0) || !tRec.SeekToBegin(qwPos)) {
        return MF_ERR_SEEK;
    }
    u8 aby[PIECE];
    u64 qwDone = 0;
    while (qwDone < qwMoovSize) {
        u16 wRead = tSide.Read(aby, PIECE);
        u64 qwRest = qwMoovSize - qwDone;
        u32 dwWrite = qwRest < PIECE ? (u32)qwRest : PIECE;
        if (wRead != MF_OK && wRead != MF_ERR_END_OF_DATA) {
            MfPrint("[mp4lib]-FixFile(), Read Index File Error, nRet = %d, HasReadOkBytes = %u, TotalIndexSize = %llu\n",
                    wRead, (u32)qwDone, (unsigned long long)qwMoovSize);
            return wRead;
        }
        u16 wWrite = tRec.Write(aby, dwWrite);
        if (wWrite != MF_OK) {
            MfPrint("[mp4lib]-FixFile(), write index failed! nWriteRet=%d, TotalWriteBytes=%u, NeedWriteBytes=%llu\n",
                    wWrite, (u32)qwDone, 0ull);
            return wWrite;
        }
        qwDone += dwWrite;
        if (wRead == MF_ERR_END_OF_DATA) {
            break;
        }
    }
    return MF_OK;
}

void DeleteSideFiles(const char *szMoovName, const std::string &strBak)
{
    unlink(szMoovName);
    unlink(strBak.c_str());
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

    /* Where the movie box goes, and a growing box to size on the way. */
    u64 qwRemain = qwFileSize > qwPos ? qwFileSize - qwPos : 0;
    u64 qwMoovPos = qwPos;
    u64 qwOpenBox = 0;
    bool bGrowing = false;
    bool bHasMoov = false;
    for (;;) {
        if (HasMoovAt(tRec, qwPos, qwFileSize)) {
            bHasMoov = true;
            break;
        }
        u16 wRead = tRec.SeekToBegin(qwPos) ? tRec.Read(aby, 12) : (u16)MF_ERR_SEEK;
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
            break;
        }
        if (qwBox > qwRemain) {
            /* The file ends inside a fixed-size box. */
            qwMoovPos = qwPos + qwBox;
            break;
        }
        qwRemain -= qwBox;
        if (qwBox < MP4_MDAT_MIN_FIXED) {
            qwMoovPos = qwPos + qwBox;
            bHasMoov = qwBox > 0 && HasMoovAt(tRec, qwMoovPos, qwFileSize);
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
    TCandidate *pChosen = nullptr;
    if (tB.bUsable && (!tA.bUsable || tB.qwSize > tA.qwSize)) {
        pChosen = &tB;
    } else if (tA.bUsable) {
        pChosen = &tA;
    }
    if (!pChosen) {
        MfPrint("Open Two File Error.\n");
        tRec.Close();
        DeleteSideFiles(szMoovName, strBak);
        return MF_OK;
    }

    if (bGrowing) {
        u64 qwBoxSize = qwFileSize - qwOpenBox;
        if (qwBoxSize > 0xFFFFFFFFull) {
            MfPrint("[mp4lib]-FixFile(), open mdat of %llu bytes cannot be sized!\n", (unsigned long long)qwBoxSize);
            return MF_ERR_STREAM;
        }
        u8 abySize[4];
        Mp4PutU32(abySize, (u32)qwBoxSize);
        wRet = tRec.SeekToBegin(qwOpenBox) ? tRec.Write(abySize, 4) : (u16)MF_ERR_SEEK;
        if (wRet != MF_OK) {
            MfPrint("[mp4lib]-FixFile(), write index failed! nWriteRet=%d, TotalWriteBytes=%u, NeedWriteBytes=%llu\n",
                    wRet, 0u, 0ull);
            return wRet;
        }
    }
    wRet = CopyMoov(*pChosen->pFile, pChosen->qwSize, tRec, qwMoovPos);
    if (wRet == MF_OK) {
        wRet = tRec.Flush();
    }
    tRec.Close();
    tA.pFile.reset();
    tB.pFile.reset();
    /* A repair that failed half-way keeps the copies for another attempt. */
    if (wRet == MF_OK) {
        DeleteSideFiles(szMoovName, strBak);
    }
    return wRet;
}

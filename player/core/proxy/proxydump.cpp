// A port's debug dumps. Records go to the files in their fixed 56- and 64-byte
// file forms, so a dump reads the same whatever build wrote it.
#include "core/proxy/proxydump.h"

#include <string.h>
#include <unistd.h>

#include "core/api/rdxengine.h"
#include "core/api/rdxsettings.h"
#include "core/util/rdxrecform.h"

namespace {
// Writes the data passing through a port into sets of debug files, one set for each kind of dump.
// The table gives the file suffixes of each kind, and Switch opens or closes a set. A writer tests
// the atomic switch without the lock, tests it again under the lock, lets CountLocked close or
// renew the files, and only then writes and flushes. Suffix positions match the positions in
// TDump::apFile, which the writers use as fixed indexes. The helpers ending in Locked expect
// m_tLock to be held.
struct TDumpFiles {
    const char *szName; // for the reset line
    // Used entries of aszSuffix; may not exceed the six places of TDump::apFile.
    int nFiles;
    const char *aszSuffix[6];
};

// Rows are indexed by ERdxDump and must keep its order. The second audio stream starts at position
// 3, the processed PCM at position 2, and the empty capture suffix makes the prefix itself the
// file name.
const TDumpFiles g_atFiles[RDX_DUMP_KINDS] = {
    {"WriteVideoIn", 3, {".dat", ".txt", ".info"}},
    {"WritePicture", 2, {".yuv", ".info"}},
    {"WriteAudioIn", 6, {".dat", ".txt", ".info", "2.dat", "2.txt", "2.info"}},
    {"WritePcm", 4, {"-ad.pcm", "-ad.info", "-adproc.pcm", "-adproc.info"}},
    {"WriteCapture", 2, {"", ".txt"}},
};

void WriteBytes(FILE *pFile, const void *pData, size_t nSize)
{
    // The file can be null here: when CountLocked has just ended a dump, its writer still goes on
    // with the emptied entries.
    if (pFile != nullptr && pData != nullptr && nSize != 0) {
        fwrite(pData, 1, nSize, pFile);
    }
}

void WriteSize(FILE *pFile, uint32_t dwSize)
{
    if (pFile != nullptr) {
        fprintf(pFile, "%d\n", static_cast<int>(dwSize));
    }
}

void WriteFrameInfo(FILE *pFile, const __tVXFrameInfo *ptFrame)
{
    uint8_t abyRec[RDX_FRAMEINFO_FILE_SIZE];
    RdxFrameInfoToFile(ptFrame, abyRec);
    WriteBytes(pFile, abyRec, sizeof(abyRec));
}

void Flush(FILE *pFile)
{
    if (pFile != nullptr) {
        fflush(pFile);
    }
}
}  // namespace

CProxyDump::CProxyDump(const int32_t *pnPort) : m_pnPort(pnPort) {}

CProxyDump::~CProxyDump()
{
    std::lock_guard<std::mutex> tGuard(m_tLock);
    for (int i = 0; i < RDX_DUMP_KINDS; i++) {
        CloseLocked(static_cast<ERdxDump>(i));
    }
}

int CProxyDump::OpenLocked(ERdxDump eDump)
{
    TDump &tDump = m_atDump[eDump];
    const TDumpFiles &tFiles = g_atFiles[eDump];
    for (int i = 0; i < tFiles.nFiles; i++) {
        // Files already open are kept, so switching on again continues them, and a try after a
        // partial failure opens just those still missing.
        if (tDump.apFile[i] != nullptr) {
            continue;
        }
        std::string sName = tDump.sPrefix + tFiles.aszSuffix[i];
        int nFd = RdxDebugOpen(sName.c_str());
        FILE *pFile = nFd >= 0 ? fdopen(nFd, "wb") : nullptr;
        if (pFile == nullptr) {
            // fdopen takes over the descriptor only when it succeeds; otherwise it has to be
            // closed here.
            if (nFd >= 0) {
                close(nFd);
            }
            RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> open dump file %s fail",
                        m_pnPort != nullptr ? *m_pnPort : -1, tFiles.szName, RdxDebugPath(sName.c_str()).c_str());
            return -1;
        }
        tDump.apFile[i] = pFile;
    }
    return 0;
}

void CProxyDump::CloseLocked(ERdxDump eDump)
{
    // Walks all six places whatever the kind uses. Setting them to null lets this run again
    // harmlessly and tells OpenLocked to open them afresh.
    for (FILE *&pFile : m_atDump[eDump].apFile) {
        if (pFile != nullptr) {
            fclose(pFile);
            pFile = nullptr;
        }
    }
}

int CProxyDump::Switch(ERdxDump eDump, const char *szPath, int bOn, int nResetType, int nLimit)
{
    if (static_cast<unsigned>(eDump) >= RDX_DUMP_KINDS) {
        return -1;
    }
    // Tested before anything changes, so a prefix that is too long leaves the dump as it was. 512
    // characters pass, 513 do not.
    if (szPath != nullptr && strlen(szPath) > RDX_DUMP_MAX_PATH) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> dump path too long",
                    m_pnPort != nullptr ? *m_pnPort : -1, g_atFiles[eDump].szName);
        return -1;
    }
    std::lock_guard<std::mutex> tGuard(m_tLock);
    TDump &tDump = m_atDump[eDump];
    if (szPath != nullptr) {
        tDump.sPrefix = szPath;
    }
    const bool bSwitchOn = szPath != nullptr && bOn != 0;
    if (!bSwitchOn) {
        CloseLocked(eDump);
    } else if (OpenLocked(eDump) != 0) {
        return -1;
    }
    tDump.nResetType = nResetType;
    if (eDump == RDX_DUMP_VIDEO_IN || eDump == RDX_DUMP_CAPTURE) {
        // A limit of 0 is possible here: with reset type 1 each key frame then starts new files,
        // since a count of 1 already passes it.
        tDump.nLimit = nLimit;
    } else {
        tDump.nLimit = nLimit < 1 ? 1 : nLimit;
    }
    tDump.nCount = 0;
    tDump.bOn = bSwitchOn ? 1 : 0;
    return 0;
}

bool CProxyDump::IsOn(ERdxDump eDump) const
{
    // Reads the flag without the lock, which keeps a switched-off dump cheap for the threads that
    // call the writers.
    return static_cast<unsigned>(eDump) < RDX_DUMP_KINDS && m_atDump[eDump].bOn.load() != 0;
}

std::string CProxyDump::FilePath(ERdxDump eDump)
{
    if (static_cast<unsigned>(eDump) >= RDX_DUMP_KINDS) {
        return std::string();
    }
    std::lock_guard<std::mutex> tGuard(m_tLock);
    std::string sName = m_atDump[eDump].sPrefix + g_atFiles[eDump].aszSuffix[0];
    return RdxDebugPath(sName.c_str());
}

void CProxyDump::CountLocked(ERdxDump eDump, bool bCounts)
{
    TDump &tDump = m_atDump[eDump];
    if (!bCounts || eDump == RDX_DUMP_CAPTURE) {
        return;
    }
    tDump.nCount++;
    // With type 1 and limit 3, the fourth counted frame closes the files and opens new ones. It
    // counts as 1 there, so the seventh is the next to do so. Other reset types never close the
    // files.
    if ((tDump.nResetType != 1 && tDump.nResetType != 2) || tDump.nCount <= tDump.nLimit) {
        return;
    }
    RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]<%s> resettype: %d path:%s\n", m_pnPort != nullptr ? *m_pnPort : -1,
                g_atFiles[eDump].szName, tDump.nResetType, tDump.sPrefix.c_str());
    // Must come before OpenLocked, which passes over files that are still open.
    CloseLocked(eDump);
    // The frame that passed the limit is the first of the new files.
    tDump.nCount = 1;
    // Type 2 ends the dump here, as does a failed reopening, where the second close takes care of
    // files opened before the failure. The frame at hand is then not written.
    if (tDump.nResetType != 1 || OpenLocked(eDump) != 0) {
        CloseLocked(eDump);
        tDump.bOn = 0;
    }
}

void CProxyDump::WriteFramedLocked(FILE *pData, FILE *pSize, FILE *pInfo, const tagRawData *ptFrame)
{
    uint8_t abyRec[RDX_RAWDATA_FILE_SIZE];
    RdxRawDataToFile(ptFrame, abyRec);
    WriteBytes(pData, ptFrame->pData, ptFrame->dwDataSize);
    // Size line and record are written for an empty frame too, so the nth line and the nth record
    // belong to the same frame.
    WriteSize(pSize, ptFrame->dwDataSize);
    WriteBytes(pInfo, abyRec, sizeof(abyRec));
    // Flushed after each frame, so the files can be read while the dump runs and a crash of the
    // process does not lose what was written before.
    Flush(pData);
    Flush(pSize);
    Flush(pInfo);
}

void CProxyDump::WriteVideoIn(const tagRawData *ptFrame)
{
    if (ptFrame == nullptr || (ptFrame->dwDataSize != 0 && ptFrame->pData == nullptr) || !IsOn(RDX_DUMP_VIDEO_IN)) {
        return;
    }
    std::lock_guard<std::mutex> tGuard(m_tLock);
    TDump &tDump = m_atDump[RDX_DUMP_VIDEO_IN];
    // The dump may have been switched off between the test above and getting the lock.
    if (tDump.bOn.load() == 0) {
        return;
    }
    // Counting comes before the file pointers are read, because it may close and replace them.
    // Frames that are not key frames go to the current files uncounted.
    CountLocked(RDX_DUMP_VIDEO_IN, RdxIsKeyFrame(ptFrame));
    WriteFramedLocked(tDump.apFile[0], tDump.apFile[1], tDump.apFile[2], ptFrame);
}

void CProxyDump::WriteAudioIn(int nSet, const tagRawData *ptFrame)
{
    if ((nSet != 1 && nSet != 2) || ptFrame == nullptr || (ptFrame->dwDataSize != 0 && ptFrame->pData == nullptr) ||
        !IsOn(RDX_DUMP_AUDIO_IN)) {
        return;
    }
    std::lock_guard<std::mutex> tGuard(m_tLock);
    TDump &tDump = m_atDump[RDX_DUMP_AUDIO_IN];
    if (tDump.bOn.load() == 0) {
        return;
    }
    // Both streams share one count and one limit, so their six files are renewed together.
    CountLocked(RDX_DUMP_AUDIO_IN, true);
    const int nFirst = nSet == 1 ? 0 : 3;
    WriteFramedLocked(tDump.apFile[nFirst], tDump.apFile[nFirst + 1], tDump.apFile[nFirst + 2], ptFrame);
}

void CProxyDump::WritePicture(const __tVXFrameInfo *ptFrame, const TRdxMappedPicture *ptMapped)
{
    if (ptFrame == nullptr || !IsOn(RDX_DUMP_PICTURE)) {
        return;
    }
    std::lock_guard<std::mutex> tGuard(m_tLock);
    TDump &tDump = m_atDump[RDX_DUMP_PICTURE];
    if (tDump.bOn.load() == 0) {
        return;
    }
    CountLocked(RDX_DUMP_PICTURE, true);
    FILE *pYuv = tDump.apFile[0];
    if (ptMapped != nullptr && ptMapped->pbyPlane0 != nullptr && ptMapped->nWidth > 0 && ptMapped->nHeight > 0) {
        // Bytes of picture in a row, without the padding up to the pitch: a width of 1920 gives
        // 7680 for 32-bit pixels and 1920 for NV12.
        const size_t nRow = static_cast<size_t>(ptMapped->nWidth) * (ptMapped->b32Bit ? 4 : 1);
        for (int y = 0; y < ptMapped->nHeight; y++) {
            WriteBytes(pYuv, ptMapped->pbyPlane0 + static_cast<ptrdiff_t>(y) * ptMapped->nPitch0, nRow);
        }
        if (!ptMapped->b32Bit && ptMapped->pbyPlane1 != nullptr) {
            // NV12 chroma has half the rows at the same row length. For 1920 x 1080 that is 540
            // rows, or 1036800 bytes after 2073600 of luma.
            for (int y = 0; y < ptMapped->nHeight / 2; y++) {
                WriteBytes(pYuv, ptMapped->pbyPlane1 + static_cast<ptrdiff_t>(y) * ptMapped->nPitch1, nRow);
            }
        }
    } else if (ptFrame->dwDataKind != RDX_DATA_SURFACE) {
        WriteBytes(pYuv, ptFrame->pData, ptFrame->dwDataLen);
    }
    // The record is written even when no picture bytes were, as for a surface that came without a
    // mapping.
    WriteFrameInfo(tDump.apFile[1], ptFrame);
    Flush(pYuv);
    Flush(tDump.apFile[1]);
}

void CProxyDump::WritePcm(int nStage, const __tVXFrameInfo *ptFrame)
{
    if ((nStage != RDX_DUMP_PCM_DECODED && nStage != RDX_DUMP_PCM_PROCESSED) || ptFrame == nullptr ||
        !IsOn(RDX_DUMP_PCM)) {
        return;
    }
    std::lock_guard<std::mutex> tGuard(m_tLock);
    TDump &tDump = m_atDump[RDX_DUMP_PCM];
    if (tDump.bOn.load() == 0) {
        return;
    }
    // The processed samples follow their decoded frame, which was counted.
    CountLocked(RDX_DUMP_PCM, nStage == RDX_DUMP_PCM_DECODED);
    const int nFirst = nStage == RDX_DUMP_PCM_DECODED ? 0 : 2;
    WriteBytes(tDump.apFile[nFirst], ptFrame->pData, ptFrame->dwDataLen);
    WriteFrameInfo(tDump.apFile[nFirst + 1], ptFrame);
    Flush(tDump.apFile[nFirst]);
    Flush(tDump.apFile[nFirst + 1]);
}

void CProxyDump::WriteCapture(const uint8_t *pbyData, uint32_t dwSize)
{
    if (pbyData == nullptr || !IsOn(RDX_DUMP_CAPTURE)) {
        return;
    }
    std::lock_guard<std::mutex> tGuard(m_tLock);
    TDump &tDump = m_atDump[RDX_DUMP_CAPTURE];
    if (tDump.bOn.load() == 0) {
        return;
    }
    // This dump is not counted, so its files grow until it is switched off.
    WriteBytes(tDump.apFile[0], pbyData, dwSize);
    WriteSize(tDump.apFile[1], dwSize);
    Flush(tDump.apFile[0]);
    Flush(tDump.apFile[1]);
}

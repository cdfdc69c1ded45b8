// The recording and dump commands: local records through the play API, the
// port's own dumps through its proxy.
#include <stdint.h>

#include "core/api/rdxportcall.h"
#include "core/debug/rdxdbgcmd.h"
#include "core/debug/rdxdbgout.h"
#include "core/proxy/vxdevproxy.h"
#include "rdxplay.h"
#include "vxveapi.h"

namespace {
const int kKBPerMB = 1024;

// Every command here takes a null path to mean "stop", so a null pointer does reach the print
// lines, and passing one to %s is undefined. This gives them a printable text instead.
const char *Shown(const char *sz)
{
    return sz != nullptr ? sz : "(null)";
}

// One dump switched under the port's lock; the console line of the dump commands.
int SwitchOwn(int nPort, const char *szName, ERdxDump eDump, const char *szPath, int nResetType, int nLimit)
{
    int nRet = 0;
    {
        // The proxy is looked up and used within one lock scope, so the pointer must not be
        // carried out of this block. Only nRet leaves it, for the print after the lock is
        // released.
        CFuncLock tLock(nPort);
        CVXDevProxy *p = RdxDbgOwnPort(nPort, szName);
        if (p == nullptr) {
            return 0;
        }
        // The path doubles as the switch: non-null passes 1, null passes 0.
        nRet = p->SwitchDump(eDump, szPath, szPath != nullptr ? 1 : 0, nResetType, nLimit);
    }
    RdxConPrint("[%d]<%s> return:%d path:%s\n", nPort, szName, nRet, Shown(szPath));
    return 0;
}
}  // namespace

int rdxrecord(int nPort, const char *szFile, int nType)
{
    // A null file stops the record, and nType then plays no part.
    const int nRet =
        szFile != nullptr ? PLAYVX_StartLocalRecord(nPort, szFile, nType) : PLAYVX_StopLocalRecord(nPort);
    RdxConPrint("[%d]<%s> return:%d file: %s\n", nPort, "rdxrecord", nRet, Shown(szFile));
    return 0;
}

// Works as rdxrecord does, with a stream type and a size limit added. The outcome goes to the log;
// the return value is 0 on both paths.
int rdxrecordex(int nPort, const char *szFile, int nType, int nStreamType, int nLengthMB, int bFirstVideo)
{
    static const char *const kName = "rdxrecordex";
    if (szFile == nullptr) {
        const int nRet = PLAYVX_StopLocalRecord(nPort);
        RdxDecPrint(0, "[%d]<%s> return:%d file: %s, type: %d %d; len: %d, fisrtvid: %d\n", nPort, kName, nRet,
                    Shown(szFile), nType, nStreamType, nLengthMB, bFirstVideo);
        return 0;
    }
    // The record's limit is in KB; a negative length means no limit.
    int nLimitKB = -1;
    if (nLengthMB >= 0) {
        // The product is taken in 64 bits and then clamped. 2097151 MB gives 2147482624 KB and
        // fits; 2097152 MB gives 2147483648, one above INT32_MAX, and becomes 2147483647. A length
        // of 0 stays 0 and is not turned into "no limit".
        const int64_t qw = static_cast<int64_t>(nLengthMB) * kKBPerMB;
        nLimitKB = qw > INT32_MAX ? INT32_MAX : static_cast<int>(qw);
    }
    const int nRet = PLAYVX_StartLocalRecordExt(nPort, szFile, nType, nStreamType, nLimitKB, bFirstVideo);
    // A failed start logs two lines: this one with the port's last error, then the common one
    // below with the raw return.
    if (nRet != 1) {
        RdxDecPrint(0, "[%d]<%s> fail:%d file: %s, type: %d %d; len: %d, fisrtvid: %d\n", nPort, kName,
                    PLAYVX_GetLastError(nPort), szFile, nType, nStreamType, nLengthMB, bFirstVideo);
    }
    RdxDecPrint(0, "[%d]<%s> return:%d file: %s, type: %d %d; len: %d, fisrtvid: %d\n", nPort, kName, nRet, szFile,
                nType, nStreamType, nLengthMB, bFirstVideo);
    return 0;
}

int rdxsavebit(int nPort, const char *szPath, int nSaveType, int nKeyInterval)
{
    return SwitchOwn(nPort, "rdxsavebit", RDX_DUMP_VIDEO_IN, szPath, nSaveType, nKeyInterval);
}

int rdxsaveaudbit(int nPort, const char *szPath, int nSaveType, int nKeyInterval)
{
    return SwitchOwn(nPort, "rdxsaveaudbit", RDX_DUMP_AUDIO_IN, szPath, nSaveType, nKeyInterval);
}

// The picture count comes before the reset type here, the reverse of the other dump commands, so
// the two are swapped in the call to match SwitchOwn.
int rdxsaveyuv(int nPort, const char *szPath, int nPictures, int nResetType)
{
    return SwitchOwn(nPort, "rdxsaveyuv", RDX_DUMP_PICTURE, szPath, nResetType, nPictures);
}

int rdxsavepcm(int nPort, const char *szPath, int nSaveType, int nKeyInterval)
{
    return SwitchOwn(nPort, "rdxsavepcm", RDX_DUMP_PCM, szPath, nSaveType, nKeyInterval);
}

int rdxsavecap(int nPort, const char *szPath)
{
    return SwitchOwn(nPort, "rdxsavecap", RDX_DUMP_CAPTURE, szPath, 0, 0);
}

// The two unnamed parameters are ignored. The path goes to the encoder only for kind 0 and when
// the re-encoder has a port, that is, a number of 0 or more.
int rdxsavevidencbit(int nPort, const char *szPath, int, int, int nKind)
{
    static const char *const kName = "rdxsavevidencbit";
    {
        CFuncLock tLock(nPort);
        CVXDevProxy *p = RdxDbgOwnPort(nPort, kName);
        if (p == nullptr) {
            return 0;
        }
        const int nEncPort = p->VideoReEncoder().EncoderPort();
        if (nKind == 0 && nEncPort >= 0) {
            VXVE_SaveBit(nEncPort, const_cast<char *>(szPath));
        }
    }
    RdxConPrint("[%d]<%s> return:%d path:%s\n", nPort, kName, 0, Shown(szPath));
    return 0;
}

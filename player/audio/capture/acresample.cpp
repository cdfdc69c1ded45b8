// The capture stream's resamplers over the audio processing library, each
// with a bounded output buffer, and its dump files.
#include <string.h>

#include <mutex>

#include "audio/capture/acstream.h"
#include "rdxdllmanage.h"
#include "core/api/rdxengine.h"
#include "rdxlog.h"
#include "vxaudprocv2.h"

namespace {
// Guards the folder and its flag together, so a reader never sees one without the other.
std::mutex g_tDumpDirLock;
std::string g_strDumpDir;
// While this is false ACDumpDir answers with the module's own folder.
bool g_bDumpDirSet = false;

// Takes bits before channels, whereas the TAudDevFormat initialisers below put channels before
// bits; mixing them up compiles without an error.
bool ResampleSameFormat(const TAudDevFormat &a, uint32_t dwRate, uint16_t wBits, uint16_t wChannels)
{
    return a.dwRate == dwRate && a.wBits == wBits && a.wChannels == wChannels;
}

} // namespace

void ACSetDumpDir(const char *szDir)
{
    std::lock_guard<std::mutex> tGuard(g_tDumpDirLock);
    g_strDumpDir = szDir != nullptr ? szDir : "";
    g_bDumpDirSet = true;
}

// Returns a copy, so the caller can build its path after the lock is released.
std::string ACDumpDir(void)
{
    std::lock_guard<std::mutex> tGuard(g_tDumpDirLock);
    return g_bDumpDirSet ? g_strDumpDir : RdxModuleDir();
}

// The switch is passed with each write: 0 closes the file, and the next nonzero value creates it
// anew, losing the earlier dump of that name. A failed open is tried again at the next write.
void CACDumpFile::Write(int bDump, const void *pData, uint32_t dwBytes)
{
    if (bDump == 0) {
        Close();
        return;
    }
    if (m_pf == nullptr) {
        const std::string strPath = ACDumpDir() + "/" + m_szName;
        m_pf = fopen(strPath.c_str(), "wb");
        if (m_pf == nullptr) {
            return;
        }
    }
    if (dwBytes > 0) {
        fwrite(pData, 1, dwBytes, m_pf);
    }
}

void CACDumpFile::Close()
{
    if (m_pf != nullptr) {
        fclose(m_pf);
        m_pf = nullptr;
    }
}

CResample::CResample()
    : m_hProc(nullptr), m_tIn{0, 0, 0}, m_tOut{0, 0, 0}, m_tHeld{0, 0, 0}, m_dwBytes(0), m_dwRead(0), m_dwWrite(0)
{
}

CResample::~CResample()
{
    Close();
}

// The formats are kept, and ProceAFrame opens a new handle when it needs one, so the object can be
// used again after this.
void CResample::Close()
{
    if (m_hProc != nullptr) {
        AudProcClose(m_hProc);
        m_hProc = nullptr;
    }
    Empty();
}

// The three values move together: m_dwWrite is always m_dwRead + m_dwBytes.
void CResample::Empty()
{
    m_dwBytes = 0;
    m_dwRead = 0;
    m_dwWrite = 0;
}

uint32_t CResample::HeldMs() const
{
    // Bytes per second of the held format: 16 bits, mono, 16000 Hz gives 32000, so 6400 held bytes
    // are 200 ms. It is 0 before the first frame, which the next line must not divide by.
    const uint64_t qwPerSecond = (uint64_t)m_tHeld.wBits * m_tHeld.wChannels / 8 * m_tHeld.dwRate;
    return qwPerSecond != 0 ? (uint32_t)((uint64_t)m_dwBytes * 1000 / qwPerSecond) : 0;
}

// Room for dwBytes at the write position. A full buffer loses its oldest
// whole samples rather than have anything written past it.
bool CResample::MakeRoom(uint32_t dwBytes)
{
    if (dwBytes > AC_FRAME_BYTES) {
        RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE, "resample output %u bytes exceeds its buffer\n", dwBytes);
        return false;
    }
    if (m_dwBytes + dwBytes > AC_FRAME_BYTES) {
        const uint32_t dwSample = ACSampleBytes(m_tHeld.wBits, m_tHeld.wChannels);
        uint32_t dwDrop = m_dwBytes + dwBytes - AC_FRAME_BYTES;
        // Rounded up to whole samples so that reading stays aligned: 3 bytes too many with 2-byte
        // samples drop 4.
        dwDrop = (dwDrop + dwSample - 1) / dwSample * dwSample;
        if (dwDrop > m_dwBytes) {
            dwDrop = m_dwBytes;
        }
        RdxPrintLog(RDX_LOG_WARN, AC_LOG_MODULE, "resample output full, dropped %u oldest bytes\n", dwDrop);
        m_dwRead += dwDrop;
        m_dwBytes -= dwDrop;
    }
    // There is room in total but not behind the write position, so the held bytes move to the
    // front. This relies on the drop above having been made; memmove because the ranges may
    // overlap.
    if (m_dwWrite + dwBytes > AC_FRAME_BYTES) {
        memmove(m_abyOut, m_abyOut + m_dwRead, m_dwBytes);
        m_dwRead = 0;
        m_dwWrite = m_dwBytes;
    }
    return true;
}

// Appends one captured frame to the held output, converted to the wanted format. Nonzero means
// that nothing was appended.
int CResample::ProceAFrame(const TACapFrame *ptIn, uint32_t dwRate, uint16_t wBits, uint16_t wChannels)
{
    if (ptIn->dwLength >= AC_FRAME_BYTES + 1) {
        return -1;
    }
    // Done before the length check, so even an empty frame switches the format. MakeRoom and
    // HeldMs count in m_tHeld and need it set.
    if (!ResampleSameFormat(m_tHeld, dwRate, wBits, wChannels)) {
        // What is held is of the former output format.
        Empty();
        m_tHeld = TAudDevFormat{dwRate, wChannels, wBits};
    }
    if (ptIn->dwLength == 0) {
        return 0;
    }
    // No conversion needed: the bytes are copied, and an open library handle is kept for later
    // frames.
    if (ResampleSameFormat(TAudDevFormat{ptIn->dwSampleRate, ptIn->wChannels, ptIn->wBitWidth}, dwRate, wBits, wChannels)) {
        if (!MakeRoom(ptIn->dwLength)) {
            return -1;
        }
        memcpy(m_abyOut + m_dwWrite, ptIn->abyBuffer, ptIn->dwLength);
        m_dwWrite += ptIn->dwLength;
        m_dwBytes += ptIn->dwLength;
        return 0;
    }
    // A handle serves one pair of formats, so a change on either side needs a new one; a different
    // frame length alone does not.
    if (m_hProc != nullptr &&
        (!ResampleSameFormat(m_tIn, ptIn->dwSampleRate, ptIn->wBitWidth, ptIn->wChannels) ||
         !ResampleSameFormat(m_tOut, dwRate, wBits, wChannels))) {
        AudProcClose(m_hProc);
        m_hProc = nullptr;
    }
    if (m_hProc == nullptr) {
        TAudProcParam tParam = {sizeof(TAudProcParam), 0, ptIn->dwLength, (int32_t)ptIn->dwSampleRate,
                                ptIn->wBitWidth, ptIn->wChannels, (int32_t)dwRate, wBits, wChannels, 0};
        const int nRet = AudProcOpen(&m_hProc, &tParam, reinterpret_cast<void *>(uintptr_t{1}));
        if (nRet != 0 || m_hProc == nullptr) {
            m_hProc = nullptr;
            RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE,
                        "AudProcOpen in param[s:%d,bw:%d,chn:%d],out param[s:%d,bw:%d,chn:%d],failed:%d",
                        (int)ptIn->dwSampleRate, ptIn->wBitWidth, ptIn->wChannels, (int)dwRate, wBits, wChannels,
                        nRet);
            return nRet != 0 ? nRet : -1;
        }
        m_tIn = TAudDevFormat{ptIn->dwSampleRate, ptIn->wChannels, ptIn->wBitWidth};
        m_tOut = TAudDevFormat{dwRate, wChannels, wBits};
    }
    // Scaled by channels, bits and rate: 100 bytes at 16000 Hz to 44100 Hz, both 16-bit mono, give
    // 275.6, cut to 275 and then to 274 for whole samples.
    const double dOut = (double)ptIn->dwLength * ((double)wChannels / ptIn->wChannels) *
                        ((double)wBits / ptIn->wBitWidth) * dwRate / ptIn->dwSampleRate;
    // The cap keeps the cast in range and is still more than the buffer holds, so MakeRoom refuses
    // it.
    uint32_t dwOut = dOut < 2.0 * AC_FRAME_BYTES ? (uint32_t)dOut : 2 * AC_FRAME_BYTES;
    dwOut -= dwOut % ACSampleBytes(m_tHeld.wBits, m_tHeld.wChannels); // whole samples only
    if (!MakeRoom(dwOut)) {
        return -1;
    }
    TAudProcFrame tFrame = {sizeof(TAudProcFrame), ptIn->abyBuffer, m_abyOut + m_dwWrite, ptIn->dwLength, dwOut,
                            {16, 16, 0}};
    TAudProcResult tResult = {sizeof(TAudProcResult), 0, 0, 0};
    const int nRet = AudProcess(m_hProc, &tFrame, &tResult);
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE, "AudProcess failed, hr=%d\n", nRet);
        // The handle is given up so that the next frame starts with a new one. The positions have
        // not advanced yet, so the failed output is not counted as held.
        AudProcClose(m_hProc);
        m_hProc = nullptr;
        return nRet;
    }
    m_dwWrite += dwOut;
    m_dwBytes += dwOut;
    return 0;
}

// All or nothing: when fewer than dwBytes are held, the frame gets length 0 and the held bytes
// stay for a later call. The format fields are filled in either way.
int CResample::ReadAFrame(TACapFrame *ptOut, uint32_t dwBytes)
{
    ptOut->dwSampleRate = m_tHeld.dwRate;
    ptOut->wChannels = m_tHeld.wChannels;
    ptOut->wBitWidth = m_tHeld.wBits;
    ptOut->dwLength = dwBytes;
    if (dwBytes > m_dwBytes || dwBytes > AC_FRAME_BYTES) {
        ptOut->dwLength = 0;
        return AC_ERR_PART_BUFFER;
    }
    memcpy(ptOut->abyBuffer, m_abyOut + m_dwRead, dwBytes);
    m_dwRead += dwBytes;
    m_dwBytes -= dwBytes;
    // Moves the rest forward only once it is shorter than the part already read, which keeps the
    // copying small. With 960 bytes held and reads of 320, the first read moves nothing and the
    // second moves the last 320.
    if (m_dwBytes < m_dwRead) {
        memmove(m_abyOut, m_abyOut + m_dwRead, m_dwBytes);
        m_dwRead = 0;
        m_dwWrite = m_dwBytes;
    }
    return 0;
}

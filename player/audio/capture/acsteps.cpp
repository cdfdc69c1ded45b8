// The three processing steps of the capture chain, each over one algorithm
// instance that opens on first use and opens again when what it was opened
// for changes (format, level, frame length).
#include <string.h>

#include "audio/capture/acstream.h"
#include "rdxlog.h"

namespace {
// Puts one captured frame per call through a processing library and leaves the result in the
// object's m_tOut, where the next step reads it. The first two steps copy the frame through when
// switched off; when on, they compare the input with a memo before the call and renew the memo
// after success. The echo canceller watches just the capture duration and takes a reference frame
// beside the captured one. A library failure closes the instance and returns a nonzero code, so
// the next call starts with a fresh open.
const int kAecFirstMs = 20;

void CopyFrame(TACapFrame *ptTo, const TACapFrame *ptFrom)
{
    ptTo->dwSampleRate = ptFrom->dwSampleRate;
    ptTo->wChannels = ptFrom->wChannels;
    ptTo->wBitWidth = ptFrom->wBitWidth;
    ptTo->dwLength = ptFrom->dwLength;
    memcpy(ptTo->abyBuffer, ptFrom->abyBuffer, ptFrom->dwLength);
}

// The output takes the input's format and length.
void TakeFormat(TACapFrame *ptOut, const TACapFrame *ptIn)
{
    ptOut->dwSampleRate = ptIn->dwSampleRate;
    ptOut->wChannels = ptIn->wChannels;
    ptOut->wBitWidth = ptIn->wBitWidth;
    ptOut->dwLength = ptIn->dwLength;
}

// Samples per channel of a 16-bit frame.
int32_t FrameSamples(const TACapFrame *p)
{
    // Two bytes per sample: 1280 bytes of stereo are 640 samples, 320 for each channel. A frame
    // without channels gives 0 instead of a division by zero.
    return p->wChannels != 0 ? (int32_t)(p->dwLength / 2 / p->wChannels) : 0;
}
} // namespace

bool TACStepMemo::Differs(const TACapFrame *p, int nNewLevel) const
{
    // Callers ask this just while an instance is open, so the constructor's zeros are never
    // compared. An instance that is still open after a call was recorded by Done, since a failed
    // call closes it.
    return tFormat.dwRate != p->dwSampleRate || tFormat.wChannels != p->wChannels || tFormat.wBits != p->wBitWidth ||
           dwBytes != p->dwLength || nLevel != nNewLevel;
}

void TACStepMemo::Done(const TACapFrame *ptIn, int nNewLevel, TACapFrame *ptOut, CACDumpFile *pDump, int bDump)
{
    // The format must be set before the dump, which writes as many bytes as the output's dwLength
    // says. The samples are already in ptOut, put there by the library.
    TakeFormat(ptOut, ptIn);
    tFormat = TAudDevFormat{ptIn->dwSampleRate, ptIn->wChannels, ptIn->wBitWidth};
    dwBytes = ptIn->dwLength;
    nLevel = nNewLevel;
    pDump->Write(bDump, ptOut->abyBuffer, ptOut->dwLength);
}

CSPE::CSPE() : m_bDump(0), m_pSpeHandle(nullptr), m_tLast{{0, 0, 0}, 0, 0}, m_tDump("spe.pcm")
{
    m_tOut.dwLength = 0;
}

void CSPE::Reset()
{
    m_tDump.Close();
    if (m_pSpeHandle != nullptr) {
        SpeClose(m_pSpeHandle);
        m_pSpeHandle = nullptr;
    }
    m_bDump = 0;
}

int CSPE::Process(const TACapFrame *ptIn, int nSwitch, int nLevel)
{
    if (nSwitch == 0) {
        // An open instance and its memo stay as they are while the switch is off, so switching on
        // again with the same input format and level goes on with the same instance.
        CopyFrame(&m_tOut, ptIn);
        return 0;
    }
    if (m_pSpeHandle != nullptr && m_tLast.Differs(ptIn, nLevel)) {
        RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE, "NULL != m_pSpeHandle\n");
        SpeClose(m_pSpeHandle);
        m_pSpeHandle = nullptr;
    }
    if (m_pSpeHandle == nullptr) {
        TSpeParam tParam = {sizeof(TSpeParam), (int32_t)(ptIn->dwLength / 2), (int32_t)ptIn->dwSampleRate,
                            ptIn->wBitWidth, ptIn->wChannels, 0};
        const int nRet = SpeOpen(&m_pSpeHandle, &tParam, this);
        if (nRet != 0) {
            // Whatever the failed open left in the handle is dropped, so neither the next Process
            // nor Reset takes it for an open instance.
            m_pSpeHandle = nullptr;
            RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE, "SpeOpen failed, hr=%d\n", nRet);
            return nRet;
        }
    }
    TSpeFrame tFrame = {sizeof(TSpeFrame), reinterpret_cast<const int16_t *>(ptIn->abyBuffer), (int32_t)ptIn->dwLength,
                        reinterpret_cast<int16_t *>(m_tOut.abyBuffer), (int32_t)ptIn->dwLength, nLevel, 0};
    TSpeResult tResult = {sizeof(TSpeResult), 0};
    const int nRet = SpeProcess(m_pSpeHandle, &tFrame, &tResult);
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE, "SpeProcess failed, hr=%d\n", nRet);
        SpeClose(m_pSpeHandle);
        m_pSpeHandle = nullptr;
        // The library's code goes to the log alone; the caller gets -1, which SendStatus in the
        // capture thread turns into 0xFFFF.
        return -1;
    }
    m_tLast.Done(ptIn, nLevel, &m_tOut, &m_tDump, m_bDump);
    return 0;
}

CAGC::CAGC() : m_bDump(0), m_pAgcHandle(nullptr), m_tLast{{0, 0, 0}, 0, 0}, m_tDump("agc.pcm")
{
    m_tOut.dwLength = 0;
}

void CAGC::Reset()
{
    m_tDump.Close();
    if (m_pAgcHandle != nullptr) {
        AgcClose(m_pAgcHandle);
        m_pAgcHandle = nullptr;
    }
    m_bDump = 0;
}

int CAGC::Process(const TACapFrame *ptIn, int nSwitch, int nLevel)
{
    if (nSwitch == 0) {
        CopyFrame(&m_tOut, ptIn);
        return 0;
    }
    if (m_pAgcHandle != nullptr && m_tLast.Differs(ptIn, nLevel)) {
        AgcClose(m_pAgcHandle);
        m_pAgcHandle = nullptr;
    }
    if (m_pAgcHandle == nullptr) {
        // The level goes to the library here and not with each frame, so a new level takes effect
        // only through the reopening above.
        TAgcParam tParam = {sizeof(TAgcParam), FrameSamples(ptIn), (int32_t)ptIn->dwSampleRate, ptIn->wBitWidth,
                            ptIn->wChannels, nLevel, 0};
        const int nRet = AgcOpen(&m_pAgcHandle, &tParam, this);
        if (nRet != 0) {
            m_pAgcHandle = nullptr;
            RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE, "AgcOpen failed, hr=%d\n", nRet);
            return nRet;
        }
    }
    TAgcFrame tFrame = {sizeof(TAgcFrame), reinterpret_cast<const int16_t *>(ptIn->abyBuffer), (int32_t)ptIn->dwLength,
                        reinterpret_cast<int16_t *>(m_tOut.abyBuffer), (int32_t)ptIn->dwLength, 0};
    TAgcResult tResult = {sizeof(TAgcResult), 0, {0, 0}};
    const int nRet = AgcProcess(m_pAgcHandle, &tFrame, &tResult);
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE, "AgcProcess failed, hr=%d\n", nRet);
        AgcClose(m_pAgcHandle);
        m_pAgcHandle = nullptr;
        return nRet;
    }
    m_tLast.Done(ptIn, nLevel, &m_tOut, &m_tDump, m_bDump);
    return 0;
}

CAEC::CAEC()
    : m_bDump(0), m_pAecHandle(nullptr), m_tStatus{}, m_nLastCapMs(kAecFirstMs), m_tCapDump("aeccap.pcm"),
      m_tRefDump("aecref.pcm"), m_tOutDump("aecout.pcm")
{
    m_tOut.dwLength = 0;
}

void CAEC::CloseInstance()
{
    if (m_pAecHandle != nullptr) {
        AecmClose(m_pAecHandle);
        m_pAecHandle = nullptr;
    }
}

void CAEC::Reset()
{
    m_tCapDump.Close();
    m_tRefDump.Close();
    m_tOutDump.Close();
    CloseInstance();
    m_nLastCapMs = kAecFirstMs;
    m_bDump = 0;
}

int CAEC::Open(int16_t sCapMs, int16_t sRefMs)
{
    TAecmParam tParam = {sCapMs, sRefMs, AECM_RATE_KHZ, &m_tStatus};
    int nRet = AecmOpen(&m_pAecHandle, &tParam, this);
    if (nRet != 0) {
        m_pAecHandle = nullptr;
        RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE, "AecmOpen failed, hr=%d\n", nRet);
        return nRet;
    }
    // Each failing step leaves its text here and all share one exit, which closes the
    // half-prepared instance. The text is used as the format string, so it must hold exactly one
    // %d for nRet.
    const char *szFailed = nullptr;
    if ((nRet = AecmGetStatus(m_pAecHandle, &tParam)) != 0) {
        szFailed = "AecmGetStatus failed, hr=%d\n";
    } else {
        char achVersion[AECM_VERSION_MIN];
        uint32_t dwLen = 0;
        if ((nRet = AecmGetVersion(achVersion, sizeof(achVersion), &dwLen, AECM_RATE_KHZ)) != 0) {
            szFailed = "AecmGetVersion failed, hr=%d\n";
        } else {
            // The assignment below replaces the whole struct, so the reserved value present after
            // AecmGetStatus must be saved first.
            const int16_t sReserved = m_tStatus.sReserved;
            m_tStatus = TAecmStatus{1, 0, 0, 0, 0, sReserved, 0, 1};
            if ((nRet = AecmSetStatus(m_pAecHandle, &tParam)) != 0) {
                // The text that this failure has always logged.
                szFailed = "AecmGetVersion failed, hr=%d\n";
            }
        }
    }
    if (szFailed != nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE, szFailed, nRet);
        CloseInstance();
        return nRet;
    }
    return 0;
}

int CAEC::Process(const TACapFrame *ptRef, const TACapFrame *ptCap)
{
    // Milliseconds of 16-bit mono: 640 bytes at 16000 Hz are 640 * 1000 / 32000 = 20. Fractions
    // are dropped, so 650 bytes also count as 20 and cause no reopening.
    const int nCapMs = ptCap->dwSampleRate != 0 ? (int)(ptCap->dwLength * 1000 / (ptCap->dwSampleRate * 2)) : 0;
    const int nRefMs = ptRef->dwSampleRate != 0 ? (int)(ptRef->dwLength * 1000 / (ptRef->dwSampleRate * 2)) : 0;
    // The reference duration does not force a reopening; the capture thread reads the reference
    // with the capture's length, so the two change together.
    if (m_pAecHandle != nullptr && nCapMs != m_nLastCapMs) {
        CloseInstance();
    }
    if (m_pAecHandle == nullptr) {
        const int nRet = Open((int16_t)nCapMs, (int16_t)nRefMs);
        if (nRet != 0) {
            return nRet;
        }
        m_nLastCapMs = nCapMs;
    }
    TAecmPlaySig tSig = {reinterpret_cast<const int16_t *>(ptRef->abyBuffer), (int32_t)(ptRef->dwLength * 4), 0, 0, 0};
    int nRet = AecmPlaySigSet(m_pAecHandle, &tSig);
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE, "AecmPlaySigSet failed, hr=%d\n", nRet);
        CloseInstance();
        return nRet;
    }
    TAecmFrame tFrame = {reinterpret_cast<const int16_t *>(ptCap->abyBuffer), (int32_t)(ptCap->dwLength * 4),
                         reinterpret_cast<int16_t *>(m_tOut.abyBuffer)};
    nRet = AecmProcess(m_pAecHandle, &tFrame);
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, AC_LOG_MODULE, "AecmProcess failed, hr=%d\n", nRet);
        CloseInstance();
        return nRet;
    }
    TakeFormat(&m_tOut, ptCap);
    // Another thread may change the flag at any moment. Read once, it gives this frame to all
    // three files or to none, which keeps them in step.
    const int bDump = m_bDump;
    m_tCapDump.Write(bDump, ptCap->abyBuffer, ptCap->dwLength);
    m_tRefDump.Write(bDump, ptRef->abyBuffer, ptRef->dwLength);
    m_tOutDump.Write(bDump, m_tOut.abyBuffer, m_tOut.dwLength);
    return 0;
}

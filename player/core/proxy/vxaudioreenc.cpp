/*
 * Converts compressed audio frames to a chosen target format, or hands them through when none is
 * set. Input gives a frame to the decode port, whose PCM arrives in OnPcm, is brought to the
 * target format and collects in one buffer. EncodeBuffered cuts that buffer into codec frames, and
 * EncodedCallback stores the results in slots that Take empties. The lock guards the target and
 * the slots, but Input releases it before decoding, because the encoder's callback takes it again
 * on the way. Configure has to succeed before any conversion happens.
 */
#include "core/proxy/vxaudioreenc.h"

#include <string.h>

#include <new>

#include "audio/decode/vxadapi.h"
#include "audio/encode/vxaeapi.h"
#include "rdxdllmanage.h"
#include "rdxlog.h"
#include "vxaudprocv2.h"

namespace {
const char *const kLog = "AudioReEncode";
const int kBadTarget = 1;
const int kNotReady = 2;
const int kNoMemory = 6;
const uint32_t kOpusFrameMs = 160;

// One encodable format: its sample rate, the rate value handed to the encoder and the PCM bytes
// that make one codec frame, counted as 16-bit mono.
struct TTarget {
    int nType;
    uint32_t dwRate;
    uint32_t dwRateParam;
    uint32_t dwFrameBytes; /* 0: by the formula of its type */
};
const TTarget kTargets[] = {{0, 8000, 6400, 480},    {8, 8000, 6400, 480},     {9, 8000, 6400, 1152},
                            {5, 8000, 4000, 512},    {15, 8000, 1600, 160},    {98, 8000, 3200, 1280},
                            {102, 16000, 4800, 0},   {105, 8000, 670, 320},    {112, 8000, 16000, 480},
                            {113, 8000, 24000, 480}, {114, 8000, 32000, 480},  {115, 8000, 40000, 480},
                            {117, 8000, 0, 0}};
}  // namespace

AudioReEncode::AudioReEncode()
    : m_tPass{}, m_bPassFull(false), m_atSlot{}, m_apbySlot{}, m_pbyPcm(nullptr), m_dwFill(0), m_nAdPort(-1),
      m_nEncoder(-1), m_hProc(nullptr), m_nTarget(VXAREENC_NONE), m_wChannels(0), m_wBits(0), m_dwRate(0),
      m_dwRateParam(0), m_dwFrameBytes(0), m_dwFrameMs(0), m_dwFrameId(0), m_qwTimeStamp(0), m_dwOverflows(0)
{
}

AudioReEncode::~AudioReEncode()
{
    Destroy();
}

// Clears the target first and sets it again only as the last step, so a failure on the way leaves
// the object passing frames through. The decode port and the encoder are created once and kept by
// later calls, also by a return to pass-through; Destroy releases them.
int AudioReEncode::Configure(int nTarget)
{
    std::lock_guard<std::mutex> tGuard(m_tLock);
    m_nTarget = VXAREENC_NONE;
    m_wChannels = m_wBits = 0;
    m_dwRate = m_dwRateParam = m_dwFrameBytes = m_dwFrameMs = 0;
    if (nTarget == VXAREENC_NONE) {
        m_bPassFull = false;
        RdxPrintLog(RDX_LOG_INFO, kLog, "reset audio encode param\n");
        return 0;
    }
    const TTarget *pt = nullptr;
    for (const TTarget &t : kTargets) {
        if (t.nType == nTarget) {
            pt = &t;
        }
    }
    if (pt == nullptr) {
        return kBadTarget;
    }
    m_wChannels = 1;
    m_wBits = 16;
    m_dwRate = pt->dwRate;
    m_dwRateParam = pt->dwRateParam;
    // Type 102 takes 2048 bytes, which is 1024 samples or 64 ms at 16000 Hz. Type 117 uses the
    // last formula: 16 * 8000 * 1 * 160 / 64000 = 320 bytes, or 20 ms.
    m_dwFrameBytes = pt->dwFrameBytes != 0 ? pt->dwFrameBytes
                     : nTarget == 102   ? 2048u * m_wChannels
                                        : 16u * m_dwRate * m_wChannels * kOpusFrameMs / 64000;
    // Bytes divided by the bytes per second: 480 * 1000 / (1 * 16 / 8 * 8000) = 30 ms. Every table
    // entry divides evenly, so the time stamps summed from this value do not drift.
    m_dwFrameMs = m_dwFrameBytes * 1000 / (m_wChannels * m_wBits / 8 * m_dwRate);
    m_dwFrameId = 0;
    m_qwTimeStamp = 0;
    // Frames that Take handed out earlier point into these buffers, so their payload ends with a
    // new configuration.
    for (int i = 0; i < VXAREENC_SLOTS; ++i) {
        delete[] m_apbySlot[i];
        memset(&m_atSlot[i], 0, sizeof(m_atSlot[i]));
        m_apbySlot[i] = new (std::nothrow) uint8_t[VXAREENC_SLOT_BYTES];
        if (m_apbySlot[i] == nullptr) {
            return kNoMemory;
        }
    }
    delete[] m_pbyPcm;
    m_pbyPcm = new (std::nothrow) uint8_t[VXAREENC_PCM_BYTES];
    if (m_pbyPcm == nullptr) {
        return kNoMemory;
    }
    if (!VXAD_IsStarted()) {
        return VXAD_ERR_NOT_STARTED;
    }
    int nRet = 0;
    if (m_nAdPort == -1) {
        nRet = ADMgrCreate(&m_nAdPort);
        if (nRet != 0) {
            m_nAdPort = -1;
            return nRet;
        }
        nRet = ADMgrOpenAudio(m_nAdPort);
        if (nRet == 0) {
            nRet = ADMgrSetAudioCallBack(PcmCallback, m_nAdPort, this);
        }
        if (nRet != 0) {
            return nRet;
        }
    }
    if (m_nEncoder == -1) {
        nRet = VXAE_OpenAudio(&m_nEncoder);
        if (nRet != 0) {
            // Back to -1, so that the next Configure tries to open the encoder again.
            m_nEncoder = -1;
            return nRet;
        }
        nRet = VXAE_SetAudioCallBack(m_nEncoder, EncodedCallback, this);
        if (nRet != 0) {
            return nRet;
        }
    }
    // PCM left over from the previous target has another format or frame size and must not lead
    // the first new frame.
    m_dwFill = 0;
    m_nTarget = nTarget;
    RdxPrintLog(RDX_LOG_INFO, kLog, "set audio encode param,type:%d,sample rate:%d\n", nTarget,
                static_cast<int>(m_dwRate));
    return 0;
}

// Starts by emptying all slots, so encoded frames that were not taken since the last call are
// lost. Without a target the single pass-through place is overwritten in the same way.
int AudioReEncode::Input(const tagRawData *pt)
{
    if (pt == nullptr) {
        return 1;
    }
    {
        // This block ends the lock before the decoder runs: EncodedCallback locks the same
        // non-recursive mutex inside the decode call, and holding it here would deadlock in direct
        // mode.
        std::lock_guard<std::mutex> tGuard(m_tLock);
        for (tagRawData &t : m_atSlot) {
            t.dwDataSize = 0;
        }
        if (m_nTarget == VXAREENC_NONE) {
            // Copies the record but not the payload behind pData, so the caller's buffer has to
            // stay valid until the frame from Take has been used.
            m_tPass = *pt;
            m_bPassFull = true;
            return 0;
        }
        if (m_nAdPort == -1 || m_nEncoder == -1) {
            return kNotReady;
        }
    }
    if (!VXAD_IsStarted()) {
        return VXAD_ERR_NOT_STARTED;
    }
    // Direct mode: the PCM and the encoded frames come back inside this call.
    tagRawData tIn = *pt;
    return ADMgrInputAudioData(m_nAdPort, &tIn);
}

// Callers repeat this until it returns 1, since one Input may yield several frames. Input empties
// the slots and the callback fills the first free one, so going up from index 0 returns the frames
// in the order they were encoded.
int AudioReEncode::Take(tagRawData *ptOut)
{
    std::lock_guard<std::mutex> tGuard(m_tLock);
    if (m_nTarget == VXAREENC_NONE) {
        if (!m_bPassFull) {
            return 1;
        }
        *ptOut = m_tPass;
        m_bPassFull = false;
        return 0;
    }
    for (tagRawData &t : m_atSlot) {
        if (t.dwDataSize != 0) {
            *ptOut = t;
            t.dwDataSize = 0;
            return 0;
        }
    }
    return 1;
}

void AudioReEncode::PcmCallback(int, __tVXFrameInfo *pt, void *pContext)
{
    if (pt != nullptr && pContext != nullptr) {
        static_cast<AudioReEncode *>(pContext)->OnPcm(pt);
    }
}

// Appends one decoded frame to the PCM buffer in the target format and encodes what is complete.
// In a PCM frame wFrameRate holds the channels, wWidth the bits per sample and wHeight the sample
// rate.
void AudioReEncode::OnPcm(const __tVXFrameInfo *pt)
{
    if (m_pbyPcm == nullptr || m_nTarget == VXAREENC_NONE) {
        return;
    }
    const uint32_t dwFree = VXAREENC_PCM_BYTES - m_dwFill;
    const bool bSame = pt->wFrameRate == m_wChannels && pt->wWidth == m_wBits && pt->wHeight == m_dwRate;
    // The room check uses what the frame becomes in the target format, so
    // that up-sampling never writes past the buffer.
    uint64_t qwNeed = pt->dwDataLen;
    if (!bSame && pt->wFrameRate != 0 && pt->wWidth != 0 && pt->wHeight != 0) {
        // Scales the length by the ratio of the two byte rates. 320 bytes of 8000 Hz mono for a
        // 16000 Hz target need 640; 4096 bytes of 44100 Hz stereo for 8000 Hz mono need 371. The
        // product is 64 bits wide because it can exceed 32.
        qwNeed = static_cast<uint64_t>(pt->dwDataLen) * m_wChannels * m_wBits * m_dwRate /
                 (static_cast<uint64_t>(pt->wFrameRate) * pt->wWidth * pt->wHeight);
    }
    // A frame that does not fit is dropped whole and counted; the PCM already waiting stays as it
    // is.
    if (qwNeed > dwFree) {
        RdxPrintLog(RDX_LOG_WARN, kLog, "buffer overflow.");
        m_dwOverflows++;
        return;
    }
    if (bSame) {
        memcpy(m_pbyPcm + m_dwFill, pt->pData, pt->dwDataLen);
        m_dwFill += pt->dwDataLen;
    } else {
        // Opened with the first frame that needs it, because the input format is known only then.
        if (m_hProc == nullptr) {
            TAudProcParam tParam = {};
            tParam.u32Size = sizeof(tParam);
            tParam.u32InLen = pt->dwDataLen;
            tParam.l32InRate = pt->wHeight;
            tParam.l32InBits = pt->wWidth;
            tParam.l32InChannels = pt->wFrameRate;
            tParam.l32OutRate = static_cast<int32_t>(m_dwRate);
            tParam.l32OutBits = m_wBits;
            tParam.l32OutChannels = m_wChannels;
            if (AudProcOpen(&m_hProc, &tParam, nullptr) != 0 || m_hProc == nullptr) {
                m_hProc = nullptr;
                RdxPrintLog(RDX_LOG_ERROR, kLog, "audio proc open failed\n");
                return;
            }
        }
        TAudProcFrame tIn = {};
        tIn.u32Size = sizeof(tIn);
        tIn.pu8In = pt->pData;
        tIn.pu8Out = m_pbyPcm + m_dwFill;
        tIn.u32InLen = pt->dwDataLen;
        // Rounded down to an even count so that the output holds whole 16-bit samples, 371
        // becoming 370.
        tIn.u32OutLen = static_cast<uint32_t>(qwNeed) & ~1u;
        TAudProcResult tOut = {};
        tOut.u32Size = sizeof(tOut);
        if (AudProcess(m_hProc, &tIn, &tOut) != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kLog, "audio proc failed\n");
            return;
        }
        m_dwFill += tOut.u32OutLen <= dwFree ? tOut.u32OutLen : dwFree;
    }
    EncodeBuffered();
}

// Encodes as many whole frames as the buffer holds and keeps the rest for the next call. With 1000
// bytes waiting and frames of 480, two are encoded and 40 bytes move to the front.
void AudioReEncode::EncodeBuffered()
{
    uint32_t dwPos = 0;
    // The subtraction cannot wrap, since dwPos grows only by frames that fitted. A frame size of 0
    // would never advance, hence the second condition.
    while (m_dwFill - dwPos >= m_dwFrameBytes && m_dwFrameBytes > 0) {
        __tVXFrameInfo tPcm;
        memset(&tPcm, 0, sizeof(tPcm));
        tPcm.pData = m_pbyPcm + dwPos;
        tPcm.dwDataLen = m_dwFrameBytes;
        tPcm.dwDataKind = RDX_DATA_PCM;
        tPcm.nFrameID = static_cast<int32_t>(m_dwFrameId++);
        tPcm.qwTimeStamp = m_qwTimeStamp;
        tPcm.qwRawTimeStamp = m_qwTimeStamp;
        tPcm.dwPicFormat = static_cast<uint32_t>(m_nTarget);
        tPcm.wFrameRate = m_wChannels;
        tPcm.wWidth = m_wBits;
        tPcm.wHeight = static_cast<uint16_t>(m_dwRate);
        // G.726 takes its rate from the media type.
        tPcm.wAudBitrate = m_nTarget >= 112 && m_nTarget <= 115 ? 0 : static_cast<uint16_t>(m_dwRateParam);
        // Output time counts encoded PCM from 0 and ignores the input's stamps. It advances before
        // the encoder is called, so a frame that fails leaves a gap instead of shifting the later
        // ones.
        m_qwTimeStamp += m_dwFrameMs;
        const int nRet = VXAE_InputAudioData(m_nEncoder, &tPcm);
        if (nRet != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kLog, "audio encode data failed %d\n", nRet);
        }
        dwPos += m_dwFrameBytes;
    }
    // memmove, because the remainder may overlap its new place.
    memmove(m_pbyPcm, m_pbyPcm + dwPos, m_dwFill - dwPos);
    m_dwFill -= dwPos;
}

// Copies one encoded frame into the first free slot. A frame larger than a slot's buffer, or one
// that finds all ten slots in use, is dropped without a report.
void AudioReEncode::EncodedCallback(int, __tVXFrameInfo *pt, void *pContext)
{
    AudioReEncode *p = static_cast<AudioReEncode *>(pContext);
    if (pt == nullptr || p == nullptr || pt->dwDataLen > VXAREENC_SLOT_BYTES) {
        return;
    }
    std::lock_guard<std::mutex> tGuard(p->m_tLock);
    for (int i = 0; i < VXAREENC_SLOTS; ++i) {
        tagRawData &t = p->m_atSlot[i];
        // A size of 0 marks a free slot; Take and Input free slots by writing it.
        if (t.dwDataSize != 0 || p->m_apbySlot[i] == nullptr) {
            continue;
        }
        memset(&t, 0, sizeof(t));
        memcpy(p->m_apbySlot[i], pt->pData, pt->dwDataLen);
        t.pData = p->m_apbySlot[i];
        t.byMediaType = static_cast<uint8_t>(pt->dwPicFormat);
        t.dwFrameID = static_cast<uint32_t>(pt->nFrameID);
        t.dwDataSize = pt->dwDataLen;
        // The encoder's wFrameRate carries two values, split here: the low byte becomes the frame
        // type, the high byte the frame rate. Width and height change places below.
        t.byFrameType = static_cast<uint8_t>(pt->wFrameRate & 0xFF);
        t.byFrameRate = static_cast<uint8_t>(pt->wFrameRate >> 8);
        t.wWidth = pt->wHeight;
        t.wHeight = pt->wWidth;
        t.dwTimeStamp = static_cast<uint32_t>(pt->qwTimeStamp);
        t.qwRawTimeStamp = pt->qwTimeStamp;
        return;
    }
}

// Runs twice for a proxy's converters, once from the proxy's destructor and once from their own,
// so each handle is reset as it is released. The decoder and encoder close before the buffers go,
// because their callbacks write into them.
void AudioReEncode::Destroy()
{
    std::lock_guard<std::mutex> tGuard(m_tLock);
    if (m_hProc != nullptr) {
        AudProcClose(m_hProc);
        m_hProc = nullptr;
    }
    if (m_nAdPort != -1 && VXAD_IsStarted()) {
        ADMgrCloseAudio(m_nAdPort);
        ADMgrDelete(m_nAdPort);
    }
    m_nAdPort = -1;
    if (m_nEncoder != -1 && VXAE_IsStarted()) {
        AEMgrCloseAudio(m_nEncoder);
    }
    m_nEncoder = -1;
    delete[] m_pbyPcm;
    m_pbyPcm = nullptr;
    for (int i = 0; i < VXAREENC_SLOTS; ++i) {
        delete[] m_apbySlot[i];
        m_apbySlot[i] = nullptr;
        m_atSlot[i].dwDataSize = 0;
    }
    m_nTarget = VXAREENC_NONE;
    m_bPassFull = false;
}

// An encoder. A frame is refused before anything changes, except that new
// codec parameters reopen the codec (and drop what is queued); a queued
// frame is taken out and encoded at once, in the caller's thread.
#include "audio/encode/aeencoder.h"

#include <stdio.h>
#include <string.h>

#include <initializer_list>

#include "audio/decode/admedia.h"
#include "audio/encode/aecodec.h"
#include "rdxdllmanage.h"
#include "rdxlog.h"
#include "vxaudcodec.h"

namespace {
const char kAeLogModule[] = "AudioEncode";

// The exact rates an input frame may have; there is no rounding to a near one.
bool AeRateSupported(int nRate)
{
    for (int n : {8000, 12000, 16000, 24000, 32000, 44100, 48000}) {
        if (n == nRate) {
            return true;
        }
    }
    return false;
}

// The channel count is spread over two bytes, low byte first: 2 and 0 give 2, while 2 and 1 give
// 258, which InputAFrame refuses.
int AeChannels(const tagRawData *p) { return p->byFrameType | p->byFrameRate << 8; }
}  // namespace

CAEEncoder::CAEEncoder()
    : m_nIndex(-1), m_pfCallBack(nullptr), m_pContext(nullptr), m_nMode(VXAE_MODE_DIRECT), m_tWork(),
      m_hCodec(nullptr), m_nCodecType(AUD_CODEC_NONE), m_nG726Rate(0), m_nBitWidth(0), m_nChannels(0),
      m_nSampleRate(0), m_nOpenBitRate(0), m_dwEncoded(0), m_dwEncodeFailed(0), m_atQueue(), m_nWrite(1),
      m_nRead(0), m_abyOut()
{
}

CAEEncoder::~CAEEncoder()
{
    if (m_hCodec != nullptr) {
        Close();
    }
}

// Mode 1 keeps its number but encodes as mode 0 does: queued and not
// encoded, its frames would fill the queue and never come out.
void CAEEncoder::Init(int nIndex, int nMode)
{
    m_nIndex = nIndex;
    m_nMode = nMode;
}

void CAEEncoder::SetCallBack(PFAEAudioCallBack pf, void *pContext)
{
    m_pfCallBack = pf;
    m_pContext = pContext;
}

// Checks the frame, reopens the codec if the format changed, then passes the frame through the
// queue into m_tWork and encodes it. The checks come first, so a refused frame leaves the open
// codec and the queue as they were.
int CAEEncoder::InputAFrame(const TAEPcmFrame *pFrame)
{
    const tagRawData *r = &pFrame->tRaw;
    const int nType = AudMediaTypeToCodec(r->byMediaType, nullptr);
    if (nType == AUD_CODEC_NONE || r->pData == nullptr) {
        return VXAE_ERR_PARAM;
    }
    const int nChannels = AeChannels(r);
    // An audio frame carries its sample rate in wWidth and its bit width in wHeight.
    if ((nChannels != 1 && nChannels != 2) || !AeRateSupported(r->wWidth) ||
        (r->wHeight != 8 && r->wHeight != 16 && r->wHeight != 32)) {
        return VXAE_ERR_PARAM;
    }
    // dwReserved2 is the number of leading bytes to skip. It must be below the size, or the
    // subtraction in Push would wrap; a size of 480 with 160 to skip leaves 320 bytes to encode.
    if (r->dwDataSize < 1 || r->dwDataSize > VXAE_PCM_BYTES || r->dwDataSize <= r->dwReserved2) {
        return VXAE_ERR_FRAME_SIZE;
    }
    if (m_pfCallBack == nullptr) {
        return VXAE_ERR_NULL;
    }
    // Stays 0 for the other codecs, so the comparison below turns on it for G.726 alone. wBitRate
    // counts in tens of bit/s: 3200 means 32000.
    int nG726Rate = 0;
    if (nType == VXAUD_G726) {
        AudMediaTypeToCodec(r->byMediaType, &nG726Rate);
        if (pFrame->wBitRate != 0) {
            nG726Rate = 10 * pFrame->wBitRate;
        }
    }
    if (nType != m_nCodecType || nChannels != m_nChannels || r->wWidth != m_nSampleRate ||
        r->wHeight != m_nBitWidth || nG726Rate != m_nG726Rate) {
        if (m_hCodec != nullptr) {
            Close();
        }
        if (OpenCodec(pFrame, nType, nG726Rate) != 0) {
            // No accepted frame has this type, so the next one is bound to differ and tries the
            // open again, even with the same parameters.
            m_nCodecType = AUD_CODEC_NONE;
            return VXAE_ERR_OPEN;
        }
    }
    // Push and Pop run in the same call, so a frame is in the queue only in passing. It is already
    // out when EncodeFrame fails, and is not tried again.
    if (!Push(pFrame, nType)) {
        return VXAE_ERR_FULL;
    }
    if (!Pop(&m_tWork)) {
        return VXAE_ERR_EMPTY;
    }
    return EncodeFrame();
}

// Builds the open parameters from the media type's defaults and the frame's own bitrate, and takes
// over the new format only once the codec is open.
int CAEEncoder::OpenCodec(const TAEPcmFrame *pFrame, int nType, int nG726Rate)
{
    const tagRawData *r = &pFrame->tRaw;
    const int nChannels = AeChannels(r);
    const TAECodecChoice tChoice = AEEncCodecChoice(r->byMediaType, nChannels, r->wHeight, r->wWidth);
    int nBitRate = tChoice.nBitRate;
    // Both extras are declared out here because pExtra may point to one of them until AudEncOpen
    // has returned.
    TAudEncOpusExtra tOpus = {VXAUD_OPUS_APP_VOIP, VXAUD_OPUS_AUTO, VXAUD_OPUS_BAND_FULL, VXAUD_OPUS_AUTO, 1, 1, 0,
                              9, 0, 0};
    TAudEncAmrExtra tAmr = {VXAUD_AMR, 1, 0};
    void *pExtra = nullptr;
    if (tChoice.nLibType == VXAUD_OPUS) {
        printf("start to open opus encoder\n");
        if (pFrame->wBitRate != 0) {
            printf("opus encode bitrate %d\n", pFrame->wBitRate);
            // For Opus the frame's bitrate goes into the extra; nBitRate keeps the automatic value
            // from the table.
            tOpus.l32BitRate = 10 * pFrame->wBitRate;
        }
        fflush(stdout);
        pExtra = &tOpus;
    } else {
        if (pFrame->wBitRate != 0) {
            // For the other codecs a nonzero value replaces the table's default: 1220 opens at
            // 12200 bit/s.
            nBitRate = 10 * pFrame->wBitRate;
            RdxPrintLog(RDX_LOG_INFO, kAeLogModule, "audio enc param bitrate %d\n", nBitRate);
        }
        if (tChoice.nLibType == VXAUD_AMR) {
            pExtra = &tAmr;
        }
    }
    TAudEncParam tParam = {sizeof(TAudEncParam), static_cast<uint32_t>(tChoice.nLibType), nChannels, r->wHeight,
                           r->wWidth, nBitRate, tChoice.nFrameLength, 0, pExtra};
    // The queue starts afresh with every open, as the decoder's does.
    m_nRead = 0;
    m_nWrite = 1;
    void *h = nullptr;
    const int nResult = AudEncOpen(&h, &tParam, reinterpret_cast<void *>(1));
    // Success without a handle counts as a failure too, and a handle that came with an error is
    // closed so that it does not leak.
    if (nResult != 0 || h == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kAeLogModule, "[%d]Aud Enc Open failed.Ret=%d", m_nIndex, nResult);
        if (h != nullptr && nResult != 0) {
            AudEncClose(h);
        }
        m_hCodec = nullptr;
        return VXAE_ERR_OPEN;
    }
    m_hCodec = h;
    // InputAFrame compares the next frame with these values, so they must describe the codec that
    // is really open.
    m_nCodecType = nType;
    m_nG726Rate = nG726Rate;
    m_nBitWidth = r->wHeight;
    m_nChannels = nChannels;
    m_nSampleRate = r->wWidth;
    // Kept for EncodeFrame, which needs the bitrate to tell the G.726 media types apart.
    m_nOpenBitRate = nBitRate;
    m_dwEncoded = 0;
    m_dwEncodeFailed = 0;
    return 0;
}

int CAEEncoder::Close()
{
    if (m_hCodec == nullptr) {
        return 0;
    }
    const int r = AudEncClose(m_hCodec);
    // The handle is dropped even when the close fails, so that neither a later call nor the
    // destructor closes it a second time.
    m_hCodec = nullptr;
    if (r != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kAeLogModule, "[%d]Aud Enc Close failed.Ret=%d", m_nIndex, r);
        return VXAE_ERR_CLOSE;
    }
    return 0;
}

// The decoder's ring with 64 entries: at most 63 hold frames.
bool CAEEncoder::Push(const TAEPcmFrame *pFrame, int nType)
{
    // The write index runs one ahead of the read index when the ring is empty, so equal indexes
    // mean full. From read 0 and write 1, 63 pushes fill entries 1 to 63 and bring the write index
    // round to 0.
    if (m_nWrite == m_nRead) {
        return false;
    }
    const tagRawData *r = &pFrame->tRaw;
    TAEFrame &t = m_atQueue[m_nWrite];
    // The size checks in InputAFrame keep this at 1 or more.
    t.dwLen = r->dwDataSize - r->dwReserved2;
    memcpy(t.abyData, r->pData + r->dwReserved2, t.dwLen);
    t.qwRawTimeStamp = r->qwRawTimeStamp;
    t.dwFrameID = r->dwFrameID;
    t.dwTimeStamp = r->dwTimeStamp;
    t.wChannels = static_cast<uint16_t>(AeChannels(r));
    t.wBitWidth = r->wHeight;
    t.nCodecType = nType;
    t.wSampleRate = r->wWidth;
    t.wCapLevel = pFrame->wCapLevel;
    t.wRefLevel = pFrame->wRefLevel;
    m_nWrite = (m_nWrite + 1) % AE_QUEUE_ENTRIES;
    return true;
}

bool CAEEncoder::Pop(TAEFrame *pt)
{
    // m_nRead names the entry taken last, so the next frame is one further on. If that is where
    // Push will write next, the ring is empty.
    const int nNext = (m_nRead + 1) % AE_QUEUE_ENTRIES;
    if (nNext == m_nWrite) {
        return false;
    }
    // Only the PCM the frame holds: a whole entry is 32 KB.
    const TAEFrame &t = m_atQueue[nNext];
    memcpy(pt->abyData, t.abyData, t.dwLen);
    pt->qwRawTimeStamp = t.qwRawTimeStamp;
    pt->dwLen = t.dwLen;
    pt->dwFrameID = t.dwFrameID;
    pt->dwTimeStamp = t.dwTimeStamp;
    pt->wChannels = t.wChannels;
    pt->wBitWidth = t.wBitWidth;
    pt->nCodecType = t.nCodecType;
    pt->wSampleRate = t.wSampleRate;
    pt->wCapLevel = t.wCapLevel;
    pt->wRefLevel = t.wRefLevel;
    m_nRead = nNext;
    return true;
}

// Encodes the frame in m_tWork and hands the result to the callback before it returns. A failure
// is counted and logged, and the codec stays open for the next frame.
int CAEEncoder::EncodeFrame()
{
    if (m_hCodec == nullptr || m_pfCallBack == nullptr) {
        return VXAE_ERR_NO_CODEC;
    }
    const TAEFrame &t = m_tWork;
    TAudEncAmrExtra tAmr = {VXAUD_AMR, 3, 0};
    TAudEncInput tIn = {sizeof(TAudEncInput), t.abyData, t.dwLen, m_abyOut, AE_OUT_BYTES,
                        t.nCodecType == VXAUD_AMR ? &tAmr : nullptr};
    TAudEncOutput tOut = {sizeof(TAudEncOutput), 0, 0, 0};
    const int r = AudEncProcess(m_hCodec, &tIn, &tOut);
    // A length beyond the buffer would hand the callback bytes that are not the frame's.
    if (r != 0 || tOut.u32OutLen > AE_OUT_BYTES) {
        RdxPrintLog(RDX_LOG_ERROR, kAeLogModule, "[%d]Aud Enc A Frame failed.Ret=%d,FrameId:%d,FrameLen:%d", m_nIndex,
                    r, static_cast<int>(t.dwFrameID), static_cast<int>(t.dwLen));
        m_dwEncodeFailed++;
        return VXAE_ERR_ENCODE;
    }
    m_dwEncoded++;
    // A frame codec that still waits for PCM gives nothing to hand on.
    if (tOut.u32OutLen == 0) {
        return 0;
    }
    // Zeroed first, so fields not set below reach the callback as 0. As on input, the audio format
    // travels in picture fields: channels in wFrameRate, bit width in wWidth and sample rate in
    // wHeight.
    __tVXFrameInfo tEnc;
    memset(&tEnc, 0, sizeof(tEnc));
    // Points into the encoder's own buffer, which the next encode writes over; a callback that
    // needs the bytes longer must copy them.
    tEnc.pData = m_abyOut;
    tEnc.dwDataLen = tOut.u32OutLen;
    tEnc.dwDataKind = RDX_DATA_PCM;
    tEnc.nFrameID = static_cast<int32_t>(t.dwFrameID);
    tEnc.qwTimeStamp = t.dwTimeStamp;
    tEnc.qwRawTimeStamp = t.qwRawTimeStamp;
    // G.726 is named by the rate the codec was opened with; a rate other than 16000, 24000, 32000
    // or 40000 gives VXAUD_NONE here.
    tEnc.dwPicFormat = static_cast<uint32_t>(AudCodecToMediaType(t.nCodecType, m_nOpenBitRate));
    tEnc.wFrameRate = t.wChannels;
    tEnc.wWidth = t.wBitWidth;
    tEnc.wHeight = t.wSampleRate;
    tEnc.wAudCapLevel = t.wCapLevel;
    tEnc.wAudRefLevel = t.wRefLevel;
    m_pfCallBack(m_nIndex, &tEnc, m_pContext);
    return 0;
}

// A decode port's decoder. The checks run in a fixed order so that a frame
// refused for one reason is never counted for another; only a frame that
// changes the codec parameters touches the queue (it empties it).
#include "audio/decode/addecoder.h"

#include <string.h>

#include <atomic>

#include "audio/decode/admedia.h"
#include "rdxdllmanage.h"
#include "rdxlog.h"
#include "rdxtime.h"
#include "vxaudcodec.h"

namespace {
const char kAdLogModule[] = "AudioDecode";
const char kAdInputName[] = "ADDecInputAFrame";
const u32 kAdTaskStack = 0x20000;
const uint32_t kAdAdpcmPair = 320;
const uint32_t kAdAdpcmBlock = 160;
const int32_t kAdMixWeight = 85;

// Replaceable clock and thread starter. They are atomic because a setter may run while another
// thread reads them; passing null to a setter puts the default back.
std::atomic<PFADNow> g_pfAdNow{VDMilliseconds};
std::atomic<PFADThreadCreate> g_pfAdThreadCreate{UlxOsThreadCreate};

uint64_t AdNow() { return g_pfAdNow.load()(); }

bool AdRateSupported(uint32_t dwRate)
{
    for (uint32_t dw : {8000u, 12000u, 16000u, 24000u, 32000u, 44100u, 48000u}) {
        if (dw == dwRate) {
            return true;
        }
    }
    return false;
}

// The AAC sampling-frequency index of a rate, -1 when it has none here.
int AdAacIndex(uint32_t dwRate)
{
    // 12000 Hz passes AdRateSupported but has no row here, so an AAC frame at that rate is queued
    // and then refused in DecodeFrame.
    static const uint32_t kRates[][2] = {{96000, 0}, {48000, 3}, {44100, 4}, {32000, 5},
                                         {24000, 6}, {16000, 8}, {8000, 11}};
    for (const uint32_t *p : kRates) {
        if (p[0] == dwRate) {
            return static_cast<int>(p[1]);
        }
    }
    return -1;
}

// The channel count travels in two reused bytes, low byte first: 2 and 0 give 2, while 0 and 1
// give 256, which InputAFrame refuses.
int AdChannels(const tagRawData *p) { return p->byFrameType | p->byFrameRate << 8; }
}  // namespace

void ADSetNow(PFADNow pf) { g_pfAdNow = pf != nullptr ? pf : VDMilliseconds; }

void ADSetThreadCreate(PFADThreadCreate pf) { g_pfAdThreadCreate = pf != nullptr ? pf : UlxOsThreadCreate; }

CADDecoder::CADDecoder()
    : m_nPort(-1), m_pfCallBack(nullptr), m_pContext(nullptr), m_bOpen(0), m_hThread(nullptr),
      m_nMode(VXAD_MODE_DIRECT), m_bQuit(0), m_tWork(), m_hCodec(nullptr), m_hCodec2(nullptr), m_pMix(nullptr),
      m_abyMix(), m_nCodecType(AUD_CODEC_NONE), m_nBitRate(0), m_nBitWidth(0), m_nChannels(0), m_nSampleRate(0),
      m_dwDecoded(0), m_dwDecodeFailed(0), m_atQueue(), m_nWrite(0), m_nRead(0), m_abyPcm(), m_dwPcmLen(0),
      m_qwMinuteBytes(0), m_qwWindowStart(0), m_qwMinuteStart(0), m_dwWindowLost(0), m_dwWindowRecv(0),
      m_bStatisStarted(false), m_tStatis(), m_nDemuxAdpcm(0)
{
}

CADDecoder::~CADDecoder() { Uninit(); }

// Direct mode needs no setup beyond the mode itself. Thread mode starts the decode thread and
// returns once that thread has reported that it is running.
int CADDecoder::Init(int nPort, int nMode)
{
    m_nPort = nPort;
    m_nMode = nMode == VXAD_MODE_THREAD ? VXAD_MODE_THREAD : VXAD_MODE_DIRECT;
    if (m_nMode != VXAD_MODE_THREAD) {
        return 0;
    }
    {
        CAutoLock tGuard(&m_tLock);
        // m_bQuit doubles as the start handshake: it is set here, TaskLoop clears it, and the loop
        // below waits for that. Without the wait, a quick Uninit could set the flag just before
        // the starting thread cleared it, and the join would never end.
        m_bQuit = 1;
    }
    u32 dwId = 0;
    m_hThread = g_pfAdThreadCreate.load()(AudDecTask, this, kAdTaskStack, &dwId);
    if (m_hThread == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kAdLogModule, "[%d]create AudDecTask failed", m_nPort);
        return VXAD_ERR_THREAD;
    }
    for (;;) {
        {
            CAutoLock tGuard(&m_tLock);
            if (m_bQuit == 0) {
                break;
            }
        }
        // The guard's scope has ended, so the new thread can take the lock while this one sleeps.
        UlxOsSleep(10);
    }
    return 0;
}

// The thread is joined before the codec is closed, so nothing is decoding when the handles go. A
// second call finds the thread handle null and skips the join.
void CADDecoder::Uninit()
{
    if (m_hThread != nullptr) {
        {
            // Released before the wait below, since TaskLoop needs this lock to see the flag.
            CAutoLock tGuard(&m_tLock);
            m_bQuit = 1;
        }
        UlxOsThreadWait(m_hThread, ULX_WAIT_FOREVER);
        UlxOsThreadClose(m_hThread);
        m_hThread = nullptr;
    }
    if (m_hCodec != nullptr || m_hCodec2 != nullptr || m_pMix != nullptr) {
        Close();
    }
}

void *CADDecoder::AudDecTask(void *pParam)
{
    static_cast<CADDecoder *>(pParam)->TaskLoop();
    return nullptr;
}

// The thread keeps the codec lock while it decodes, taken before it lets
// the object lock go: a frame that reopens the codec waits for the decode
// instead of closing the handle under it.
void CADDecoder::TaskLoop()
{
    {
        CAutoLock tGuard(&m_tLock);
        m_bQuit = 0;
    }
    for (;;) {
        m_tLock.Lock();
        if (m_bQuit != 0) {
            m_tLock.Unlock();
            break;
        }
        const bool bReady = m_hCodec != nullptr && m_bOpen != 0;
        if (bReady && Pop(&m_tWork)) {
            // The callback, its context and the demux flag are copied under the object lock so
            // that they belong together. A frame already being decoded still goes to the old
            // callback if SetCallBack runs meanwhile.
            PFADAudioCallBack pf = m_pfCallBack;
            void *pContext = m_pContext;
            const int nDemux = m_nDemuxAdpcm;
            m_tCodecLock.Lock();
            m_tLock.Unlock();
            DecodeFrame(pf, pContext, nDemux);
            m_tCodecLock.Unlock();
            // Goes straight back for the next entry, so a backlog is drained without pauses.
            continue;
        }
        m_tLock.Unlock();
        // An open port with an empty queue is polled every millisecond, an idle one every ten.
        UlxOsSleep(bReady ? 1 : 10);
    }
}

void CADDecoder::SetOpen(bool bOpen)
{
    CAutoLock tGuard(ObjLock());
    // Closing the gate leaves the codec and queue alone. In thread mode, queued frames wait until
    // it opens again, unless a format change empties the queue first.
    m_bOpen = bOpen ? 1 : 0;
}

void CADDecoder::SetCallBack(PFADAudioCallBack pf, void *pContext)
{
    CAutoLock tGuard(ObjLock());
    m_pfCallBack = pf;
    m_pContext = pContext;
}

void CADDecoder::QueryStatis(TVDDecStatis *pt)
{
    CAutoLock tGuard(ObjLock());
    *pt = m_tStatis;
}

void CADDecoder::SetDemuxAdpcm(int nFlag)
{
    CAutoLock tGuard(ObjLock());
    RdxPrintLog(RDX_LOG_DEBUG, kAdLogModule, "[%d]<%s> in: %d", m_nPort, "ADDecSetDemuxAdpcm", nFlag);
    // Nonzero makes DecodeFrame deliver the first source of a two-source ADPCM frame unmixed.
    m_nDemuxAdpcm = nFlag;
    RdxPrintLog(RDX_LOG_DEBUG, kAdLogModule, "[%d]<%s> out: %d", m_nPort, "ADDecSetDemuxAdpcm", m_nDemuxAdpcm);
}

int CADDecoder::GetDemuxAdpcm()
{
    CAutoLock tGuard(ObjLock());
    RdxPrintLog(RDX_LOG_DEBUG, kAdLogModule, "[%d]<%s> in", m_nPort, "ADDecGetDemuxAdpcm");
    RdxPrintLog(RDX_LOG_DEBUG, kAdLogModule, "[%d]<%s> out: %d", m_nPort, "ADDecGetDemuxAdpcm", m_nDemuxAdpcm);
    return m_nDemuxAdpcm;
}

// Validates the frame, reopens the codec if the format changed, and queues the payload. In thread
// mode 0 means the frame was queued; in direct mode the frame is also decoded, and the callback
// has run before the call returns, so the result is that of DecodeFrame.
int CADDecoder::InputAFrame(const tagRawData *pFrame)
{
    if (m_bOpen == 0) {
        RdxPrintLog(RDX_LOG_ERROR, kAdLogModule, "[%d]<%s> StartDec", m_nPort, kAdInputName);
        return VXAD_ERR_NOT_OPEN;
    }
    // Counted before the checks, so refused frames are part of the total against which losses are
    // measured.
    m_tStatis.dwAudioRecvFrame++;
    m_dwWindowRecv++;

    int nBitRate = 0;
    const int nType = AudMediaTypeToCodec(pFrame->byMediaType, &nBitRate);
    const int nChannels = AdChannels(pFrame);
    bool bOk = nType != AUD_CODEC_NONE && pFrame->pData != nullptr && (nChannels == 1 || nChannels == 2);
    // The frame header is reused for audio: wWidth holds the sample rate and wHeight the bits per
    // sample.
    if (bOk && !AdRateSupported(pFrame->wWidth)) {
        RdxPrintLog(RDX_LOG_ERROR, kAdLogModule, "check sample failed");
        bOk = false;
    }
    if (bOk && pFrame->wHeight != 8 && pFrame->wHeight != 16 && pFrame->wHeight != 32) {
        RdxPrintLog(RDX_LOG_ERROR, kAdLogModule, "check bw failed");
        bOk = false;
    }
    if (!bOk) {
        RdxPrintLog(RDX_LOG_ERROR, kAdLogModule, "[%d]check media encode or sample or bitwidth or channel failed",
                    m_nPort);
        return VXAD_ERR_UNSUPPORTED;
    }
    if (pFrame->dwDataSize < 1 || pFrame->dwDataSize > AD_FRAME_BYTES) {
        RdxPrintLog(RDX_LOG_ERROR, kAdLogModule, "[%d]check data size failed", m_nPort);
        // Only size and queue-full refusals count as lost; the unsupported formats above do not.
        // The total is rebuilt from its two parts each time.
        m_tStatis.dwAudioSizeLose++;
        m_tStatis.dwAudioLoseFrame = m_tStatis.dwAudioSizeLose + m_tStatis.dwAudioFullLose;
        m_dwWindowLost++;
        return VXAD_ERR_FRAME_SIZE;
    }
    // dwReserved2 is the length of a prefix that Push skips. At least one byte must remain, which
    // also keeps the unsigned subtraction there from wrapping: 320 bytes with a prefix of 319
    // pass, with 320 they do not.
    if (pFrame->dwReserved2 >= pFrame->dwDataSize) {
        RdxPrintLog(RDX_LOG_ERROR, kAdLogModule, "[%d]check pre buf size failed", m_nPort);
        return VXAD_ERR_FRAME_SIZE;
    }

    CAutoLock tGuard(ObjLock());
    if (m_pfCallBack == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kAdLogModule, "[%d]not set callback function!", m_nPort);
        return VXAD_ERR_NO_CALLBACK;
    }
    // The first frame always takes this branch, because the stored type starts as AUD_CODEC_NONE
    // and that type was refused above.
    if (nType != m_nCodecType || nChannels != m_nChannels || pFrame->wWidth != m_nSampleRate ||
        pFrame->wHeight != m_nBitWidth || nBitRate != m_nBitRate) {
        // Taken after the object lock, the same order as in TaskLoop; reversing it in one place
        // could deadlock the two threads.
        CAutoLock tCodec(CodecLock());
        Close();
        if (OpenCodec(pFrame, nType, nBitRate) != 0) {
            // Forgetting the type makes the next frame try to open again. Otherwise a frame
            // matching the old parameters would be queued with no codec to decode it.
            m_nCodecType = AUD_CODEC_NONE;
            return VXAD_ERR_OPEN;
        }
    }
    // Free entries before this push: after a reopen, read 0 and write 1 give (0 - 1 + 20) % 20 =
    // 19, and a full queue gives 0. This is what the log prints as the buffer length.
    const int nFree = (m_nRead - m_nWrite + AD_QUEUE_ENTRIES) % AD_QUEUE_ENTRIES;
    if (!Push(pFrame, nType)) {
        RdxPrintLog(RDX_LOG_INFO, kAdLogModule, "[%d]Aud Dec Buf is full.FrameId:%d,FrameLen:%d,EncType:%d,BufSize:%d",
                    m_nPort, static_cast<int>(pFrame->dwFrameID), static_cast<int>(pFrame->dwDataSize),
                    pFrame->byMediaType, AD_QUEUE_ENTRIES);
        // The new frame is the one dropped; those already queued keep their place.
        m_tStatis.dwAudioFullLose++;
        m_tStatis.dwAudioLoseFrame = m_tStatis.dwAudioSizeLose + m_tStatis.dwAudioFullLose;
        m_dwWindowLost++;
        return VXAD_ERR_FULL;
    }
    RdxPrintLog(RDX_LOG_INFO, kAdLogModule,
                "[%d]Aud Dec Input a frame.buf len:%d,FrameId:%d,FrameLen:%d,bitwidth:%d,samplerate:%d,channels:%d,"
                "ts:%d",
                m_nPort, nFree, static_cast<int>(pFrame->dwFrameID), static_cast<int>(pFrame->dwDataSize),
                pFrame->wHeight, pFrame->wWidth, nChannels, static_cast<int>(pFrame->dwTimeStamp));
    UpdateStatis(pFrame);
    if (m_nMode == VXAD_MODE_THREAD) {
        return 0;
    }
    // In direct mode each accepted frame is popped right after its push, so no backlog builds up.
    if (!Pop(&m_tWork)) {
        return 0;
    }
    return DecodeFrame(m_pfCallBack, m_pContext, m_nDemuxAdpcm);
}

// Opens a decoder for the frame's format. The format fields are stored only on success, while the
// counters and the queue are reset either way.
int CADDecoder::OpenCodec(const tagRawData *pFrame, int nType, int nBitRate)
{
    const int nChannels = AdChannels(pFrame);
    TAudDecOpusExtra tExtra = {static_cast<int32_t>(pFrame->wWidth), nChannels, 0};
    TAudDecParam tParam = {sizeof(TAudDecParam), static_cast<uint32_t>(nType), nBitRate, 0,
                           nType == VXAUD_OPUS ? &tExtra : nullptr};
    TAudDecStatus tStatus = {sizeof(TAudDecStatus), 0, 0, 0};
    void *h = nullptr;
    const int r = AudDecOpen(&h, &tParam, &tStatus);
    m_dwDecoded = 0;
    m_dwDecodeFailed = 0;
    // Read 0 and write 1 is the empty state. Frames of the former format are discarded, as the new
    // codec could not decode them, and are not counted as lost.
    m_nRead = 0;
    m_nWrite = 1;
    if (r != 0 || h == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kAdLogModule, "[%d]Aud Dec Open Dec failed.Ret=%d", m_nPort, r);
        m_hCodec = nullptr;
        return VXAD_ERR_OPEN;
    }
    m_hCodec = h;
    m_nCodecType = nType;
    m_nBitRate = nBitRate;
    m_nBitWidth = pFrame->wHeight;
    m_nChannels = nChannels;
    m_nSampleRate = pFrame->wWidth;
    return 0;
}

// Releases the decoder, then the second decoder and mixer if they were opened. Each handle is
// cleared once closed, so it is not closed twice, and the first failure ends the sequence. With no
// codec open the result is VXAD_ERR_CLOSE; InputAFrame meets that on the first frame and ignores
// it.
int CADDecoder::Close()
{
    if (m_hCodec == nullptr) {
        return VXAD_ERR_CLOSE;
    }
    int r = AudDecClose(m_hCodec);
    if (r != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kAdLogModule, "[%d]Aud Dec Close failed.Ret=%d", m_nPort, r);
        return VXAD_ERR_CLOSE;
    }
    m_hCodec = nullptr;
    if (m_hCodec2 != nullptr) {
        r = AudDecClose(m_hCodec2);
        if (r != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kAdLogModule, "[%d]Aud Dec Mix Close failed.Ret=%d", m_nPort, r);
            return VXAD_ERR_CLOSE;
        }
        m_hCodec2 = nullptr;
    }
    if (m_pMix != nullptr) {
        r = AudMixClose(m_pMix);
        if (r != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kAdLogModule, "[%d] AudMixClose failed.Ret=%d", m_nPort, r);
            return VXAD_ERR_CLOSE;
        }
        m_pMix = nullptr;
    }
    return 0;
}

// A ring of 20 entries that holds at most 19: the write index meeting the
// read index means full, the entry after the read index being the write
// index means empty.
bool CADDecoder::Push(const tagRawData *pFrame, int nType)
{
    // From read 0 and write 1, nineteen pushes bring the write index to (1 + 19) % 20 = 0, where
    // it meets the read index.
    if (m_nWrite == m_nRead) {
        return false;
    }
    TADFrame &t = m_atQueue[m_nWrite];
    t.dwLen = pFrame->dwDataSize - pFrame->dwReserved2;
    // The payload is copied, so the caller may reuse its buffer on return.
    memcpy(t.abyData, pFrame->pData + pFrame->dwReserved2, t.dwLen);
    t.qwRawTimeStamp = pFrame->qwRawTimeStamp;
    t.dwFrameID = pFrame->dwFrameID;
    t.dwTimeStamp = pFrame->dwTimeStamp;
    t.wChannels = static_cast<uint16_t>(AdChannels(pFrame));
    t.wBitWidth = pFrame->wHeight;
    t.nCodecType = nType;
    t.dwSampleRate = pFrame->wWidth;
    m_nWrite = (m_nWrite + 1) % AD_QUEUE_ENTRIES;
    return true;
}

bool CADDecoder::Pop(TADFrame *pt)
{
    // m_nRead names the entry taken last, so the next one to take lies one further on.
    const int nNext = (m_nRead + 1) % AD_QUEUE_ENTRIES;
    if (nNext == m_nWrite) {
        return false;
    }
    // Copied out so that the slot can be refilled while the frame is being decoded.
    memcpy(pt, &m_atQueue[nNext], sizeof(TADFrame));
    m_nRead = nNext;
    return true;
}

// Decodes the frame that Pop left in m_tWork and hands the PCM to the callback. A failure returns
// its code without calling back.
int CADDecoder::DecodeFrame(PFADAudioCallBack pf, void *pContext, int nDemux)
{
    if (m_hCodec == nullptr) {
        return VXAD_ERR_OPEN;
    }
    if (pf == nullptr) {
        return VXAD_ERR_NULL;
    }
    const TADFrame &t = m_tWork;
    int nAacIndex = 0;
    if (t.nCodecType == VXAUD_AAC) {
        nAacIndex = AdAacIndex(t.dwSampleRate);
        if (nAacIndex < 0) {
            RdxPrintLog(RDX_LOG_ERROR, kAdLogModule, "[%d]get aaclc sample fre failed", m_nPort);
            return VXAD_ERR_UNSUPPORTED;
        }
    }
    // An ADPCM frame carries two equal blocks and only the first is decoded here: 320 bytes give
    // an input of 160. Other codecs get the whole payload.
    const uint32_t dwIn = t.nCodecType == VXAUD_ADPCM ? t.dwLen / 2 : t.dwLen;
    TAudDecInput tIn = {sizeof(TAudDecInput), t.abyData, dwIn, m_abyPcm, AD_PCM_BYTES, dwIn, nAacIndex,
                        t.wChannels, 0};
    TAudDecOutput tOut = {sizeof(TAudDecOutput), 0, 0, 0};
    const int r = AudDecProcess(m_hCodec, &tIn, &tOut);
    if (r != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kAdLogModule, "[%d]Aud Dec A Frame failed.Ret=%d,FrameId:%d,FrameLen:%d,EncType:%d",
                    m_nPort, r, static_cast<int>(t.dwFrameID), static_cast<int>(t.dwLen), t.nCodecType);
        m_dwDecodeFailed++;
        return VXAD_ERR_DECODE;
    }
    m_dwDecoded++;
    // A frame that claims more bits a sample than the codec's 16 would
    // otherwise point the callback past the buffer.
    const uint64_t qwLen = static_cast<uint64_t>(t.wBitWidth) * tOut.u32Samples / 8;
    // 320 samples at 16 bits give 640 bytes; the same count in a frame claiming 32 bits would give
    // 1280. The product is 64-bit so that it cannot wrap before the cap.
    m_dwPcmLen = static_cast<uint32_t>(qwLen < AD_PCM_BYTES ? qwLen : AD_PCM_BYTES);
    uint8_t *pOut = m_abyPcm;
    // Mixing is tried last, once the type, length and flag all fit. If it fails, the first source
    // goes out alone and the frame still counts as decoded.
    if (t.nCodecType == VXAUD_ADPCM && t.dwLen == kAdAdpcmPair && nDemux == 0 &&
        MixSecondSource(tOut.u32Samples) == 0) {
        pOut = m_abyMix;
    }
    RdxPrintLog(RDX_LOG_DEBUG, kAdLogModule, "[%d]Aud Dec Decoded a frame.FrameId:%d,FrameLen:%d", m_nPort,
                static_cast<int>(t.dwFrameID), static_cast<int>(m_dwPcmLen));
    __tVXFrameInfo tPcm;
    memset(&tPcm, 0, sizeof(tPcm));
    // Points into a member buffer that the next decode overwrites, so a callback that needs the
    // samples later must copy them.
    tPcm.pData = pOut;
    tPcm.dwDataLen = m_dwPcmLen;
    tPcm.dwDataKind = RDX_DATA_PCM;
    tPcm.nFrameID = static_cast<int32_t>(t.dwFrameID);
    tPcm.qwTimeStamp = t.dwTimeStamp;
    tPcm.qwRawTimeStamp = t.qwRawTimeStamp;
    tPcm.dwPicFormat = 0;
    // As on input, picture fields carry audio values: channels, bits per sample and sample rate.
    // The highest rate accepted, 48000, fits the 16-bit height.
    tPcm.wFrameRate = t.wChannels;
    tPcm.wWidth = t.wBitWidth;
    tPcm.wHeight = static_cast<uint16_t>(t.dwSampleRate);
    pf(m_nPort, &tPcm, pContext);
    return 0;
}

// The second source of a two-source ADPCM frame, decoded into the second
// half of the mix buffer and mixed with the first at 85/256 each.
int CADDecoder::MixSecondSource(uint32_t dwSamples)
{
    // The second decoder and the mixer are opened on first use and kept for later frames until
    // Close. If the mixer cannot be opened, the decoder is still kept for the next attempt.
    if (m_hCodec2 == nullptr) {
        TAudDecParam tParam = {sizeof(TAudDecParam), VXAUD_ADPCM, 0, 0, nullptr};
        TAudDecStatus tStatus = {sizeof(TAudDecStatus), 0, 0, 0};
        void *h = nullptr;
        const int r = AudDecOpen(&h, &tParam, &tStatus);
        if (r != 0 || h == nullptr) {
            RdxPrintLog(RDX_LOG_ERROR, kAdLogModule, "[%d]Aud MixDec Open Dec failed.Ret=%d", m_nPort, r);
            return VXAD_ERR_OPEN;
        }
        m_hCodec2 = h;
    }
    if (m_pMix == nullptr) {
        const int nOpen = 0;
        TAudMix *p = nullptr;
        const int r = AudMixOpen(&p, &nOpen, nullptr);
        if (r != 0 || p == nullptr) {
            RdxPrintLog(RDX_LOG_ERROR, kAdLogModule, "[%d]Aud Open Mix failed.Ret=%d", m_nPort, r);
            return VXAD_ERR_OPEN;
        }
        m_pMix = p;
    }
    // DecodeFrame has checked that the length is 320, so a full 160-byte block lies behind this
    // offset.
    uint8_t *pSecond = m_tWork.abyData + kAdAdpcmBlock;
    uint8_t aby[4];
    // Bytes 24 to 27 of the second block trade places with bytes 28 to 31 before decoding. The
    // swap is done in the work copy and must run once per frame, as a second pass would undo it.
    memcpy(aby, pSecond + 24, 4);
    memcpy(pSecond + 24, pSecond + 28, 4);
    memcpy(pSecond + 28, aby, 4);
    TAudDecInput tIn = {sizeof(TAudDecInput), pSecond, kAdAdpcmBlock, m_abyMix + AD_MIX_SECOND,
                        AD_PCM_BYTES - AD_MIX_SECOND, kAdAdpcmBlock, 0, m_tWork.wChannels, 0};
    TAudDecOutput tOut = {sizeof(TAudDecOutput), 0, 0, 0};
    int r = AudDecProcess(m_hCodec2, &tIn, &tOut);
    if (r != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kAdLogModule, "[%d]Aud Dec A Frame failed.Ret=%d,FrameId:%d,FrameLen:%d,EncType:%d",
                    m_nPort, r, static_cast<int>(m_tWork.dwFrameID), static_cast<int>(kAdAdpcmBlock),
                    m_tWork.nCodecType);
        return VXAD_ERR_DECODE;
    }
    TAudMixBuf tFirst = {m_abyPcm, kAdMixWeight};
    TAudMixBuf tSecond = {m_abyMix + AD_MIX_SECOND, kAdMixWeight};
    TAudMixBuf tOutBuf = {m_abyMix, 0};
    TAudMixBuf *apIn[AUDMIX_MAX_INPUTS] = {&tFirst, &tSecond};
    // The mixed length is the first source's sample count, which matches the PCM length already
    // set for the callback.
    const TAudMixParam tParam = {AUDMIX_MODE_WEIGHTED, apIn, 3u, nullptr, &tOutBuf, dwSamples};
    r = AudMixProcess(m_pMix, &tParam, nullptr);
    if (r != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kAdLogModule, "[%d]Aud Process Mix failed.Ret=%d", m_nPort, r);
        return VXAD_ERR_OPEN;
    }
    return 0;
}

// Runs for accepted frames only, after InputAFrame has counted them; the published figures
// therefore stand still while every frame is refused.
void CADDecoder::UpdateStatis(const tagRawData *pFrame)
{
    const uint64_t qwNow = AdNow();
    if (!m_bStatisStarted) {
        m_bStatisStarted = true;
        m_qwWindowStart = qwNow;
        m_qwMinuteStart = qwNow;
        m_qwMinuteBytes = 0;
    }
    m_qwMinuteBytes += pFrame->dwDataSize;
    // The rate is worked out only when an accepted frame brings the received count to a multiple
    // of 100.
    if (m_tStatis.dwAudioRecvFrame % 100 == 0) {
        const uint64_t qwSeconds = qwNow > m_qwMinuteStart ? (qwNow - m_qwMinuteStart) / 1000 : 0;
        if (qwSeconds > 0) {
            // Kilobits per second: 480000 bytes in 60 seconds are 64000 bits per second, so 64.
            // Until a minute has passed this is the running average since the period began.
            const uint32_t dwRate = static_cast<uint32_t>(m_qwMinuteBytes * 8 / qwSeconds / 1000);
            m_tStatis.wAudBitRate = static_cast<uint16_t>(dwRate);
            if (qwSeconds >= 60) {
                m_tStatis.dwAvrAudioBitRate = dwRate;
                m_qwMinuteStart = qwNow;
                m_qwMinuteBytes = 0;
                RdxPrintLog(RDX_LOG_WARN, kAdLogModule, "[%d]aud pass 60 s avr bitrate %d", m_nPort,
                            static_cast<int>(dwRate));
            }
        }
    }
    // Comparing first keeps the unsigned difference from wrapping if the clock steps back, which
    // would otherwise end the window at once.
    if (qwNow > m_qwWindowStart && qwNow - m_qwWindowStart > 2000) {
        if (m_dwWindowRecv > 0) {
            // Whole percent of the frames received in the window, lost ones included: 3 lost of 50
            // give 6.
            m_tStatis.wAudioLoseRatio = static_cast<uint16_t>(static_cast<uint64_t>(m_dwWindowLost) * 100 /
                                                              m_dwWindowRecv);
        }
        m_qwWindowStart = qwNow;
        // Only the window counters restart; the frame and loss counts in m_tStatis are running
        // totals.
        m_dwWindowRecv = 0;
        m_dwWindowLost = 0;
        RdxPrintLog(RDX_LOG_WARN, kAdLogModule,
                    "recv %d bitrate %d lose frame %d lose ratio %d  avr bitrate %d  size lose %d full lose %d",
                    static_cast<int>(m_tStatis.dwAudioRecvFrame), m_tStatis.wAudBitRate,
                    static_cast<int>(m_tStatis.dwAudioLoseFrame), m_tStatis.wAudioLoseRatio,
                    static_cast<int>(m_tStatis.dwAvrAudioBitRate), static_cast<int>(m_tStatis.dwAudioSizeLose),
                    static_cast<int>(m_tStatis.dwAudioFullLose));
    }
}

// A port's data input: program stream bytes through the demultiplexer, single
// video and audio frames, their timestamps in milliseconds, the RTP/NTP
// mapping and the settings that go straight to the decode stages.
#include <string.h>
#include <unistd.h>

#include "core/api/rdxengine.h"
#include "core/proxy/vxdevproxy.h"
#include "core/proxy/vxmediatype.h"
#include "core/proxy/vxproxyinputstages.h"
#include "core/proxy/vxproxystages.h"
#include "rdxplay.h"

// A macro rather than a function so that __LINE__ expands at the failing statement. Callers return
// the result of Fail directly as their own, and QueueVideo reads a 0 from OpenDecoderForInput as
// failure.
#define VXPROXY_INPUT_FAIL(method, code) Fail(method, code, __FILE_NAME__, __LINE__)

namespace {
// Marks the source line an input operation runs in while it runs; frames of
// a program stream run inside the stream input and hand its line back.
class CFuncSetline {
public:
    // m_nOuter copies the old value before the body overwrites the shared variable through the
    // reference. When InputVideoData runs inside InputStreamData, its destructor therefore puts
    // the stream input's line back, on early returns too.
    CFuncSetline(int &nLine, int nAt) : m_nLine(nLine), m_nOuter(nLine) { m_nLine = nAt; }
    ~CFuncSetline() { m_nLine = m_nOuter; }
    // A copy would write the saved line back a second time, at the end of its own life.
    CFuncSetline(const CFuncSetline &) = delete;
    CFuncSetline &operator=(const CFuncSetline &) = delete;

private:
    int &m_nLine;
    int m_nOuter;
};

const int kNullArgument = 36;
// The code VdInputVideoData gives for a full buffer; QueueVideo retries on this one only, and only
// for files.
const int kBufferFull = 11;
// With the 10000 us sleep after each full buffer, 100 attempts hold a file's reader for about one
// second before the frame is given up.
const int kQueueAttempts = 100;
const uint32_t kFileRetrySleepUs = 10000;
// At this value of m_nSpeed, opening the decoder makes no SetPlaySpeed call.
const int kNormalSpeed = 4;
// Marker in wReserved0 saying that wReserved1 holds a track number; StreamDataCallback writes it
// and IsSecondAudio tests it.
const uint16_t kTwoAudioSources = 240;

typedef PFPLAYVXRawDataCallBack PFRawDataCallBack;
typedef PFPLAYVXReEncodeCallBack PFReEncodeCallBack;

bool IsRawPicture(int nType)
{
    return nType == RDX_PIC_RGB24 || nType == RDX_PIC_RGB32 || nType == RDX_PIC_YUY2 || nType == RDX_PIC_NV12 ||
           nType == RDX_PIC_I420;
}

// Both fields have to match: 240 with 2 is the second track, while 240 with 1, or 0 with 2, counts
// as the first.
bool IsSecondAudio(const tagRawData *pFrame)
{
    return pFrame->wReserved0 == kTwoAudioSources && pFrame->wReserved1 == 2;
}
}  // namespace

// The choice is made at each call, so setting null stages later goes back to the engine's own.
IVXProxyInputStages *CVXDevProxy::InStages() const
{
    return m_pInStages != nullptr ? m_pInStages : VXProxyDefaultInputStages();
}

void CVXDevProxy::SetInputStages(IVXProxyInputStages *pStages)
{
    m_pInStages = pStages;
}

// Gives a converter its rate only while TsConvIsUnset still reports it unset. Otherwise the old
// rate stays and false comes back, since a change of rate midway would break the continuity of the
// times already given out.
bool CVXDevProxy::SetTsRate(TVXTsConv &tConv, int nRate)
{
    if (!TsConvIsUnset(&tConv)) {
        RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "function order error.video ts samplerate:%d,old ts samplerate:%d",
                    nRate, tConv.nRate);
        return false;
    }
    tConv.nRate = nRate;
    return true;
}

// The maxima only grow while frames come in, so they have to be zeroed here before a smaller
// picture size can show.
void CVXDevProxy::ResetInputBookkeeping()
{
    m_dwLastInputFrameId = 0;
    m_wMaxWidth = 0;
    m_wMaxHeight = 0;
}

// Both frame inputs call this before ConvertTs, so the callback sees the timestamps as they came
// in. It gets the frame itself and not a copy: whatever it changes there is what the later steps
// work on.
void CVXDevProxy::CallRawData(tagRawData *pFrame)
{
    if (m_tRawData.pf != nullptr) {
        reinterpret_cast<PFRawDataCallBack>(m_tRawData.pf)(pFrame, m_tRawData.pUser);
    }
}

// Takes the next piece of a program stream, of any length above 0. Complete frames come back
// through StreamDataCallback, which feeds them to InputVideoData or InputAudioData. The result is
// 1 once the bytes are taken, or 0 with the reason in m_nLastError.
int CVXDevProxy::InputStreamData(const unsigned char *pData, int nLength, int nSeq)
{
    static const char *const kMethod = "CVXDevProxy::InputStreamData";
    CFuncSetline tLine(m_nInputLine, __LINE__);
    StatusLine();
    if (pData == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> pData NULL", m_nPort, kMethod);
        m_nLastError = kNullArgument;
        return 0;
    }
    if (nLength <= 0) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> pVData size: %d", m_nPort, kMethod, nLength);
        m_nLastError = VXPROXY_ERR_RANGE;
        return 0;
    }
    // The demultiplexer is opened by the first valid data, with this object as the callback's
    // context. SetTsRate leaves a converter that already has a rate as it is and only logs a
    // warning.
    if (m_hDemux == nullptr) {
        // Program streams carry 90 kHz timestamps.
        for (TVXTsConv &tConv : m_atTsConv) {
            SetTsRate(tConv, VX_TS_RATE_90K);
        }
        m_tReEncTsConv.nRate = VX_TS_RATE_90K;
        m_hDemux = VavaReadOpen(StreamDataCallback, this);
    }
    // Compared as unsigned so that the count can wrap: after -1, which is 0xFFFFFFFF, the number 0
    // follows without a gap.
    const uint32_t dwSeq = static_cast<uint32_t>(nSeq);
    // Anything but the direct successor counts as a break: after 7, 8 goes on, while 9 or a second
    // 7 resets the demultiplexer. Without the reset, a frame begun before the break could be
    // completed with bytes that don't belong to it.
    if (dwSeq != m_dwInputSeq + 1) {
        if (m_hDemux != nullptr) {
            VavaReadResetStream(m_hDemux);
        }
        RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]<%s> frame err : %d %d", m_nPort, kMethod, nSeq,
                    static_cast<int>(m_dwInputSeq));
    }
    // Stored after a break as well, so that one gap causes one reset and counting goes on from the
    // new number.
    m_dwInputSeq = dwSeq;
    // The demultiplexer's own errors stay with it: the bytes were taken.
    if (m_hDemux != nullptr) {
        VavaReadInputStream(pData, static_cast<uint32_t>(nLength), m_hDemux);
    }
    return 1;
}

// Static because the demultiplexer calls a plain function; pContext is the proxy given to
// VavaReadOpen. It turns a demultiplexed frame into a tagRawData and sends it through the same
// entry points as single frames, so both ways of input share all later steps.
void CVXDevProxy::StreamDataCallback(const TVavaFrame *ptFrame, void *pContext)
{
    CVXDevProxy *pThis = static_cast<CVXDevProxy *>(pContext);
    if (pThis == nullptr || ptFrame == nullptr) {
        return;
    }
    tagRawData tRaw;
    // The zeros matter: wRawPicType 0 makes InputVideoData treat the frame as coded video, and
    // wReserved0 0 makes InputAudioData take the first track.
    memset(&tRaw, 0, sizeof(tRaw));
    // The payload isn't copied, tRaw just points at the demultiplexer's bytes. tRaw itself lives
    // on the stack and ends with this callback.
    tRaw.pData = const_cast<uint8_t *>(ptFrame->pbyData);
    tRaw.dwDataSize = ptFrame->dwSize;
    tRaw.dwFrameID = ptFrame->dwFrameId;
    tRaw.dwTimeStamp = ptFrame->dwTimeStamp;
    tRaw.dwSSRC = ptFrame->dwSsrc;
    tRaw.byMediaType = ptFrame->byMediaType;
    switch (ptFrame->byMediaType) {
    case RDX_MEDIA_MJPEG:
    case RDX_MEDIA_MPEG4:
    case RDX_MEDIA_H264:
    case RDX_MEDIA_SVAC:
    case RDX_MEDIA_H265:
        tRaw.byFrameType = ptFrame->dwKeyFrame != 0 ? RDX_FRAME_KEY : 1;
        tRaw.byFrameRate = static_cast<uint8_t>(ptFrame->dwFrameRate);
        tRaw.wWidth = ptFrame->wWidth;
        tRaw.wHeight = ptFrame->wHeight;
        break;
    default: {
        uint32_t dwRate = 0;
        uint32_t dwChannels = 0;
        uint32_t dwBits = 0;
        // For audio, dwKeyFrame isn't a key flag but the mode value from which rate, channels and
        // bits are worked out.
        VxvAudiomodeToContext(ptFrame->byMediaType, static_cast<int>(ptFrame->dwKeyFrame), &dwRate, &dwChannels,
                              &dwBits);
        // Audio reuses the picture fields: the channel count is split into a low byte in
        // byFrameType and a high byte in byFrameRate, the sample rate goes into wWidth and the
        // bits into wHeight. Two channels at 48000 Hz with 16 bits give 2, 0, 48000 and 16.
        tRaw.byFrameType = static_cast<uint8_t>(dwChannels & 0xFF);
        tRaw.byFrameRate = static_cast<uint8_t>(dwChannels >> 8);
        tRaw.wWidth = static_cast<uint16_t>(dwRate);
        tRaw.wHeight = static_cast<uint16_t>(dwBits);
        // The stream's second audio track is told apart as a two-track source's track 2.
        if (ptFrame->bySecondAudio != 0) {
            tRaw.wReserved0 = kTwoAudioSources;
            tRaw.wReserved1 = 2;
        }
        break;
    }
    }
    if (VxvIsAudio(tRaw.byMediaType)) {
        pThis->InputAudioData(&tRaw);
    } else if (VxvIsVideo(tRaw.byMediaType)) {
        pThis->InputVideoData(&tRaw);
    } else {
        RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "stream data callback,unknown media type:%d.", tRaw.byMediaType);
    }
}

// Passes on the distance between a pair's NTP time and its RTP time, both in milliseconds: NTP
// 12000 against RTP 10000 gives 2000. The operands are made signed first because the result may be
// negative. The pair stays pending without a decode port or when the stage refuses it, so the next
// frame tries again.
void CVXDevProxy::ApplyRtpNtp(TRtpNtp &tPair, const TVXTsConv &tConv, bool bVideo)
{
    if (!tPair.bPending || m_nVdPort == -1) {
        return;
    }
    const int64_t llDiff = static_cast<int64_t>(tPair.qwNtpMs) - static_cast<int64_t>(TsConvRtpToMs(&tConv, tPair.dwRtp));
    // The audio pair goes to the video decode port too; the last argument tells the two apart.
    const int nRet = InStages()->VdSetRtpNtpDiff(m_nVdPort, llDiff, bVideo ? 1 : 0);
    if (nRet == 0) {
        tPair.llDiff = llDiff;
        tPair.bPending = 0;
        return;
    }
    RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE,
                bVideo ? "[%d] VXVD_SetRtpNtpDiff(Video) error, port %d, ret %d\n"
                       : "[%d] VXVD_SetRtpNtpDiff(Audio) error, port %d, ret %d\n",
                m_nPort, m_nVdPort, nRet);
}

// Fills ptOut with the frame to use from here on and leaves ptIn unchanged; returns 0 or a code.
// In the file case the payload pointer is shared, not copied. llDetect only matters for live
// input: audio passes the last video time put out, video passes 0.
int CVXDevProxy::ConvertTs(TVXTsConv *ptConv, const tagRawData *ptIn, bool bVideo, int64_t llDetect, tagRawData *ptOut)
{
    // A file's frames keep the file's own times: positions, seeks and steps
    // back are in them, also where a seek goes back.
    if (m_bFile && ptIn != nullptr && ptOut != nullptr) {
        *ptOut = *ptIn;
        // Later steps read qwRawTimeStamp as the converted time, so for a file it has to hold the
        // file's own time.
        ptOut->qwRawTimeStamp = ptIn->dwTimeStamp;
        return 0;
    }
    return TsConvConvert(ptConv, ptIn, bVideo, llDetect, ptOut);
}

// Runs from QueueVideo with the first frame to be decoded. Returns 1 when the decoder is ready for
// input.
int CVXDevProxy::OpenDecoderForInput()
{
    static const char *const kMethod = "CVXDevProxy::InputVideoData";
    int nRet = InStages()->VdOpen(m_nVdPort, static_cast<uint32_t>(m_nBufferLen));
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s>[%d] VXVD_Open %d", m_nPort, kMethod, __LINE__, nRet);
        return VXPROXY_INPUT_FAIL(kMethod, nRet);
    }
    // Each step up to the output mode runs only if the one before gave 0, so the single check
    // after them reports the first code that went wrong.
    nRet = m_pStages->VdSetAllocateMMCallback(m_nVdPort, reinterpret_cast<PFVdOpaqueCallBack>(m_tAllocMM.pf),
                                              m_tAllocMM.pUser);
    if (nRet == 0) {
        nRet = m_pStages->VdEnableHwAcceleration(m_nVdPort, m_nHwAccel);
    }
    if (nRet == 0) {
        nRet = m_pStages->VdStartVideoDec(m_nVdPort);
    }
    if (nRet == 0) {
        // Pictures go to the caller instead of a window while it takes them.
        const bool bToCaller = m_tYuvData.pf != nullptr || m_tYuvDataExt.pf != nullptr;
        nRet = m_pStages->VdSetOutputMode(m_nVdPort, bToCaller ? 1 : 0,
                                          bToCaller ? nullptr : reinterpret_cast<void *>(m_hWnd));
    }
    if (nRet != 0) {
        return VXPROXY_INPUT_FAIL(kMethod, nRet);
    }
    // Set only after the whole chain has succeeded; from then on QueueVideo skips the opening. If
    // the speed can't be applied, that is logged and the frame still goes in.
    m_bDecoderOpened = 1;
    // A speed asked for before the first frame applies now.
    if (m_nSpeed != kNormalSpeed && SetPlaySpeed(m_nSpeed) == 0) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s>[%d] SetPlaySpeed fail: %d", m_nPort, kMethod, __LINE__,
                    m_nLastError);
    }
    return 1;
}

// Hands a converted frame to the decoder. With a file, a full buffer makes it wait and retry,
// which slows the reader to the pace of decoding; with live input, a full buffer fails at once.
// Returns 1 if the frame was queued or the port was stopped during the wait, otherwise 0.
int CVXDevProxy::QueueVideo(tagRawData *pFrame)
{
    static const char *const kMethod = "CVXDevProxy::InputVideoData";
    bool bEosHere = false;
    int nLastRet = 0;
    for (int nAttempt = 0; nAttempt < kQueueAttempts; ++nAttempt) {
        // InputVideoData has checked m_bStopped just before, so only a stop that came during a
        // sleep matters here. The port and decoder checks are also repeated in each round, as they
        // too may change meanwhile.
        if (nAttempt > 0 && m_bStopped) {
            return 1;
        }
        if (m_nVdPort == -1) {
            return VXPROXY_INPUT_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
        }
        if (!m_bDecoderOpened && m_nState != 2 && OpenDecoderForInput() == 0) {
            return 0;
        }
        // The end mark is taken off the frame and sent after it as a record of its own, so the
        // last picture goes in as an ordinary frame. bEosHere has to outlive the round, because on
        // a retry the flag is already gone from pFrame.
        if ((pFrame->byFrameType & RDX_FRAME_DRAIN) != 0) {
            pFrame->byFrameType &= static_cast<uint8_t>(~RDX_FRAME_DRAIN);
            bEosHere = true;
            m_bEos = 1;
            m_nEosFrameId = static_cast<int>(pFrame->dwFrameID);
        }
        nLastRet = InStages()->VdInputVideoData(m_nVdPort, pFrame);
        if (nLastRet == kBufferFull && m_bFile) {
            RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "[%d]<%s>[%d] ERR num %d", m_nPort, kMethod, __LINE__,
                        nLastRet);
            usleep(kFileRetrySleepUs);
            continue;
        }
        if (nLastRet != 0) {
            RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s>[%d] ERR num %d", m_nPort, kMethod, __LINE__,
                        nLastRet);
            m_nLastError = nLastRet;
            return 0;
        }
        if (bEosHere) {
            // No payload and size 0, but with the ID, times and source of the last frame, so that
            // the end can be matched to it.
            tagRawData tEos;
            memset(&tEos, 0, sizeof(tEos));
            tEos.byMediaType = pFrame->byMediaType;
            tEos.dwFrameID = pFrame->dwFrameID;
            tEos.dwTimeStamp = pFrame->dwTimeStamp;
            tEos.dwSSRC = pFrame->dwSSRC;
            tEos.qwRawTimeStamp = pFrame->qwRawTimeStamp;
            tEos.byFrameType = RDX_FRAME_DRAIN;
            const int nRet = InStages()->VdInputVideoData(m_nVdPort, &tEos);
            if (nRet != 0) {
                return VXPROXY_INPUT_FAIL(kMethod, nRet);
            }
        }
        m_nLastVideoType = pFrame->byMediaType;
        return 1;
    }
    // Every attempt found the buffer full: the frame is lost, say so.
    return VXPROXY_INPUT_FAIL(kMethod, nLastRet);
}

// Takes a coded frame or an uncompressed picture, told apart by wRawPicType. A coded frame goes
// through the raw callback, dump, cache, time conversion and recorder before it is decided whether
// it will be decoded. Returns 1 if it was taken, even when it isn't decoded.
int CVXDevProxy::InputVideoData(tagRawData *pFrame)
{
    static const char *const kMethod = "CVXDevProxy::InputVideoData";
    CFuncSetline tLine(m_nInputLine, __LINE__);
    StatusLine();
    if (pFrame == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> pVData NULL", m_nPort, kMethod);
        m_nLastError = kNullArgument;
        return 0;
    }
    // An uncompressed picture needs no decoder: it is repacked and enters at pPDECCallBack, with
    // its timestamp as it stands. It returns before the dump, cache, recorder and converter.
    if (IsRawPicture(pFrame->wRawPicType)) {
        __tVXFrameInfo tPicture;
        memset(&tPicture, 0, sizeof(tPicture));
        tPicture.pData = pFrame->pData;
        tPicture.dwDataLen = pFrame->dwDataSize;
        tPicture.dwDataKind = RDX_DATA_PICTURE;
        tPicture.dwFrameType = pFrame->byFrameType;
        tPicture.nFrameID = static_cast<int32_t>(pFrame->dwFrameID);
        tPicture.qwTimeStamp = pFrame->dwTimeStamp;
        tPicture.qwRawTimeStamp = pFrame->qwRawTimeStamp;
        tPicture.dwPicFormat = pFrame->wRawPicType;
        tPicture.wFrameRate = pFrame->byFrameRate;
        tPicture.wWidth = pFrame->wWidth;
        tPicture.wHeight = pFrame->wHeight;
        pPDECCallBack(m_nPort, &tPicture, this);
        return 1;
    }
    if (pFrame->wRawPicType != 0) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> yuvtype: %d not support", m_nPort, kMethod,
                    pFrame->wRawPicType);
        m_nLastError = VXPROXY_ERR_RANGE;
        return 0;
    }
    if (!VxvIsVideo(pFrame->byMediaType)) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> MediaEnc: %d", m_nPort, kMethod, pFrame->byMediaType);
        m_nLastError = VXPROXY_ERR_RANGE;
        return 0;
    }
    CallRawData(pFrame);
    RdxPrintLog(RDX_LOG_DEBUG, RDX_LOG_MODULE,
                "[%d]<%s> ID:%d; Key:%d; Type:%d; Size:%d; Wid:%d; Hgt:%d; Rate:%d; Stamp:%lu; RawTimeStamp:%llu ssrc:%d",
                m_nPort, kMethod, static_cast<int>(pFrame->dwFrameID), pFrame->byFrameType, pFrame->byMediaType,
                static_cast<int>(pFrame->dwDataSize), pFrame->wWidth, pFrame->wHeight, pFrame->byFrameRate,
                static_cast<unsigned long>(pFrame->dwTimeStamp),
                static_cast<unsigned long long>(pFrame->qwRawTimeStamp), static_cast<int>(pFrame->dwSSRC));
    // Width and height are kept separately: 1280x720 followed by 720x1280 leaves 1280x1280.
    if (pFrame->wWidth > m_wMaxWidth) {
        m_wMaxWidth = pFrame->wWidth;
    }
    if (pFrame->wHeight > m_wMaxHeight) {
        m_wMaxHeight = pFrame->wHeight;
    }
    // Dump and cache get the frame with its original timestamp, while the recorder below gets the
    // converted one.
    m_tDump.WriteVideoIn(pFrame);
    if (m_tCache.IsSetUp()) {
        m_tCache.Input(RDX_CACHE_VIDEO, 0, pFrame);
    }

    tagRawData tConv;
    const int nConv = ConvertTs(&m_atTsConv[VXPROXY_TS_VIDEO], pFrame, true, 0, &tConv);
    if (nConv != 0) {
        return VXPROXY_INPUT_FAIL(kMethod, nConv);
    }
    RecordFrame(&tConv);
    // Comes after the conversion, so the pair is worked out with the converter as this frame left
    // it.
    ApplyRtpNtp(m_tRtpNtpVideo, m_atTsConv[VXPROXY_TS_VIDEO], true);
    m_dwLastInputFrameId = tConv.dwFrameID;

    // After an unrecoverable error the decoder is stopped once, with m_bRestarted as the memory of
    // it. If the stop fails, the flag stays 0 and the next frame tries again. Frames are still
    // dumped, cached and recorded, but no longer queued.
    if (m_bUnrecoverable) {
        if (!m_bRestarted) {
            const int nRet = m_nVdPort == -1 ? VXPROXY_ERR_NO_STAGE : m_pStages->VdStopVideoDec(m_nVdPort);
            if (nRet != 0) {
                return VXPROXY_INPUT_FAIL(kMethod, nRet);
            }
            m_bRestarted = 1;
        }
        RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]<%s>[%d] m_bUnRecoverErr %d", m_nPort, kMethod, __LINE__,
                    m_bUnrecoverable);
        return 1;
    }
    // A stopped port only leaves out decoding; the recorder and cache have already had the frame.
    if (m_bStopped) {
        m_nLastVideoType = pFrame->byMediaType;
        return 1;
    }
    return QueueVideo(&tConv);
}

// Like InputVideoData for one audio frame, with the format in the picture fields as
// StreamDataCallback fills them. Both tracks go through callback, dump, cache and recorder; only
// the selected one goes on to the mixer and decoder.
int CVXDevProxy::InputAudioData(tagRawData *pFrame)
{
    static const char *const kMethod = "CVXDevProxy::InputAudioData";
    CFuncSetline tLine(m_nInputLine, __LINE__);
    StatusLine();
    if (pFrame == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> pVData NULL", m_nPort, kMethod);
        m_nLastError = kNullArgument;
        return 0;
    }
    if (!VxvIsAudio(pFrame->byMediaType)) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> MediaEnc: %d", m_nPort, kMethod, pFrame->byMediaType);
        m_nLastError = VXPROXY_ERR_RANGE;
        return 0;
    }
    RdxPrintLog(RDX_LOG_DEBUG, RDX_LOG_MODULE,
                "[%d]<%s>[L%d] ID:%d; type:%d; Size:%d; Stamp:%u, Chl:%d, Sample:%d,reverse[0:%x,1:%x]", m_nPort,
                kMethod, __LINE__, static_cast<int>(pFrame->dwFrameID), pFrame->byMediaType,
                static_cast<int>(pFrame->dwDataSize), pFrame->dwTimeStamp,
                pFrame->byFrameType | pFrame->byFrameRate << 8, pFrame->wWidth, pFrame->wReserved0,
                pFrame->wReserved1);
    CallRawData(pFrame);

    // Each track has its own converter, as the timestamps of one would look like jumps to the
    // other.
    const bool bSecond = IsSecondAudio(pFrame);
    TVXTsConv &tTsConv = m_atTsConv[bSecond ? VXPROXY_TS_AUDIO2 : VXPROXY_TS_AUDIO1];
    m_tDump.WriteAudioIn(bSecond ? 2 : 1, pFrame);
    if (m_tCache.IsSetUp()) {
        m_tCache.Input(RDX_CACHE_AUDIO, bSecond ? 2 : 1, pFrame);
    }
    tagRawData tConv;
    const int nConv = ConvertTs(&tTsConv, pFrame, false, m_atTsConv[VXPROXY_TS_VIDEO].llLastOut, &tConv);
    if (nConv != 0) {
        return VXPROXY_INPUT_FAIL(kMethod, nConv);
    }
    ApplyRtpNtp(m_tRtpNtpAudio, tTsConv, false);

    // Without a configured audio re-encoding the converted frame is the one
    // frame ready.
    if (m_tReEncode.pf != nullptr) {
        __tVXFrameInfo tReady;
        memset(&tReady, 0, sizeof(tReady));
        tReady.pData = tConv.pData;
        tReady.dwDataLen = tConv.dwDataSize;
        tReady.nFrameID = static_cast<int32_t>(tConv.dwFrameID);
        tReady.qwTimeStamp = tConv.qwRawTimeStamp;
        tReady.qwRawTimeStamp = pFrame->qwRawTimeStamp;
        tReady.dwPicFormat = tConv.byMediaType;
        // Puts the channel count together again from its two bytes: 2 and 0 give 2.
        tReady.wFrameRate = static_cast<uint16_t>(tConv.byFrameType | tConv.byFrameRate << 8);
        // Width and height change places here: the callback finds the bits in wWidth and the
        // sample rate in wHeight, the reverse of the input frame.
        tReady.wWidth = tConv.wHeight;
        tReady.wHeight = tConv.wWidth;
        reinterpret_cast<PFReEncodeCallBack>(m_tReEncode.pf)(m_nPort, &tReady, m_tReEncode.pUser);
    }

    RecordFrame(&tConv);

    // Only the selected one of a source's two audio streams is decoded.
    if (bSecond ? m_nAudioStream != 2 : (m_nAudioStream != 0 && m_nAudioStream != 1)) {
        return 1;
    }
    const int nRet = InputAudioDataAfterReEncode(&tConv);
    if (nRet != 1) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d] InputAudioDataAfterReEncode error  %d, ", m_nPort,
                    m_nLastError);
    }
    return nRet;
}

// Last step for the selected track: the mixer first, then the audio decode port, which is opened
// by the first frame that gets that far.
int CVXDevProxy::InputAudioDataAfterReEncode(tagRawData *pFrame)
{
    static const char *const kMethod = "CVXDevProxy::InputAudioDataAfterReEncode";
    if (pFrame == nullptr) {
        return VXPROXY_INPUT_FAIL(kMethod, kNullArgument);
    }
    // Ahead of the stop check, so the mixer goes on getting audio while the port is stopped.
    MixerInput(pFrame);
    if (m_bStopped) {
        return 1;
    }
    if (m_nAdPort == -1) {
        return VXPROXY_INPUT_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
    }
    if (!m_pStages->AdStarted()) {
        return VXPROXY_INPUT_FAIL(kMethod, VXPROXY_ERR_AD_NOT_STARTED);
    }
    if (!m_bAdOpened) {
        int nRet = InStages()->AdOpenAudio(m_nAdPort);
        if (nRet != 0) {
            return VXPROXY_INPUT_FAIL(kMethod, nRet);
        }
        // If the callback can't be set, the code is kept in m_nLastError, but the port counts as
        // opened and the frame still goes in.
        nRet = InStages()->AdSetAudioCallBack(m_nAdPort, pPCMCallBack, this);
        if (nRet != 0) {
            m_nLastError = nRet;
        }
        m_bAdOpened = 1;
    }
    const int nRet = InStages()->AdInputAudioData(m_nAdPort, pFrame);
    if (nRet != 0) {
        return VXPROXY_INPUT_FAIL(kMethod, nRet);
    }
    return 1;
}


// Kind 0 resets the video and re-encoding converters, kind 1 those of both audio tracks, and other
// values do nothing. The result is 0 in each case; a missing decode port is only reported through
// Fail, after the reset has been done.
int CVXDevProxy::ResetTimeStamp(int nKind)
{
    if (nKind == 0) {
        TsConvReset(&m_atTsConv[VXPROXY_TS_VIDEO]);
        TsConvReset(&m_tReEncTsConv);
        RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "TimeStamp convert Reset\n");
        if (m_nVdPort == -1) {
            VXPROXY_INPUT_FAIL("CVXDevProxy::ResetTimeStamp", VXPROXY_ERR_NO_STAGE);
        }
    } else if (nKind == 1) {
        TsConvReset(&m_atTsConv[VXPROXY_TS_AUDIO1]);
        TsConvReset(&m_atTsConv[VXPROXY_TS_AUDIO2]);
    }
    return 0;
}

// Only stores the pair for video (1) or audio (0); the next frame of that kind applies it through
// ApplyRtpNtp. A new pair replaces one still pending.
int CVXDevProxy::NotifyRtpNTP(int nStreamId, int nRtp, int64_t llNtp)
{
    TRtpNtp *pPair = nStreamId == 1 ? &m_tRtpNtpVideo : nStreamId == 0 ? &m_tRtpNtpAudio : nullptr;
    if (pPair == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d] StreamID %d error\n", m_nPort, nStreamId);
        m_nLastError = VXPROXY_ERR_RANGE;
        return 0;
    }
    // An NTP time has seconds in the upper 32 bits and fractions of a second in the lower:
    // 0x0000000A80000000 is 10.5 seconds. It is made unsigned before the shift because present-day
    // NTP seconds set the top bit.
    const uint64_t qwNtp = static_cast<uint64_t>(llNtp);
    pPair->dwRtp = static_cast<uint32_t>(nRtp);
    pPair->qwNtpMs = VxNtpToMs(static_cast<uint32_t>(qwNtp >> 32), static_cast<uint32_t>(qwNtp));
    pPair->bPending = 1;
    return 1;
}

// Sets the clock rate of one stream's timestamps: 0 is the first audio track, 1 video, 2 the
// second audio track. It has to come while the converter is still unset, otherwise it fails with
// VXPROXY_ERR_STATE.
int CVXDevProxy::SetTSSampleRate(int nMediaType, int nRate)
{
    static const char *const kMethod = "CVXDevProxy::SetTSSampleRate";
    int nIndex = -1;
    switch (nMediaType) {
    case 0: nIndex = VXPROXY_TS_AUDIO1; break;
    case 1: nIndex = VXPROXY_TS_VIDEO; break;
    case 2: nIndex = VXPROXY_TS_AUDIO2; break;
    default:
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]param error.media type:%d,ts samplerate:%d", m_nPort,
                    nMediaType, nRate);
        m_nLastError = VXPROXY_ERR_RANGE;
        return 0;
    }
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "[%d]set ts samplerate.media type:%d,ts samplerate:%d", m_nPort,
                nMediaType, nRate);
    if (!SetTsRate(m_atTsConv[nIndex], nRate)) {
        m_nLastError = VXPROXY_ERR_STATE;
        return 0;
    }
    // An audio rate is needed only by its converter here; the video rate also goes to the
    // re-encoding converter and the decode port.
    if (nIndex != VXPROXY_TS_VIDEO) {
        return 1;
    }
    m_tReEncTsConv.nRate = nRate;
    if (m_nVdPort == -1) {
        return VXPROXY_INPUT_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
    }
    const int nRet = InStages()->VdSetTSSampleRate(m_nVdPort, static_cast<uint32_t>(nRate));
    if (nRet != 0) {
        return VXPROXY_INPUT_FAIL(kMethod, nRet);
    }
    return 1;
}

// Selects the track that InputAudioData lets through to the decoder. Another number, 0 included,
// leaves the selection alone and still returns 1.
int CVXDevProxy::SetAudioStream(int nStreamId)
{
    if (nStreamId == 1 || nStreamId == 2) {
        m_nAudioStream = nStreamId;
    } else {
        RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "invalid nStreamID.");
    }
    return 1;
}

int CVXDevProxy::SetSourceCallback(int nFlag, RDX_CALLBACK pfCallback, void *pUser)
{
    static const char *const kMethod = "CVXDevProxy::SetSourceCallback";
    if (m_nVdPort == -1) {
        return VXPROXY_INPUT_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
    }
    const int nRet = InStages()->VdSetSourceCallback(m_nVdPort, reinterpret_cast<PFVdOpaqueCallBack>(pfCallback),
                                                     pUser, nFlag);
    if (nRet != 0) {
        return VXPROXY_INPUT_FAIL(kMethod, nRet);
    }
    return 1;
}

// pRecord has to point at a TVDMrtcRecvState; the cast from void can't check that.
int CVXDevProxy::SetMrtcRecvState(void *pRecord)
{
    static const char *const kMethod = "CVXDevProxy::SetMrtcRecvState";
    if (pRecord == nullptr) {
        return VXPROXY_INPUT_FAIL(kMethod, kNullArgument);
    }
    if (m_nVdPort == -1) {
        return VXPROXY_INPUT_FAIL(kMethod, VXPROXY_ERR_NO_STREAM);
    }
    const int nRet = InStages()->VdSetMrtcRecvState(m_nVdPort, static_cast<const TVDMrtcRecvState *>(pRecord));
    if (nRet != 0) {
        return VXPROXY_INPUT_FAIL(kMethod, nRet);
    }
    return 1;
}

// The audio port must exist, a file or stream must be open and the audio stage started, checked in
// that order; the first one missing decides the error code.
int CVXDevProxy::SetDemuxAdpcm(int nValue)
{
    static const char *const kMethod = "CVXDevProxy::SetDemuxAdpcm";
    if (m_nAdPort == -1) {
        return VXPROXY_INPUT_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
    }
    if (!m_bOpen) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s>openfile or openstream not used", m_nPort, kMethod);
        return VXPROXY_INPUT_FAIL(kMethod, VXPROXY_ERR_STATE);
    }
    const int nRet =
        m_pStages->AdStarted() ? InStages()->AdSetDemuxAdpcm(m_nAdPort, nValue) : VXPROXY_ERR_AD_NOT_STARTED;
    if (nRet != 0) {
        return VXPROXY_INPUT_FAIL(kMethod, nRet);
    }
    return 1;
}

int CVXDevProxy::GetDemuxAdpcm(int *pnValue)
{
    static const char *const kMethod = "CVXDevProxy::GetDemuxAdpcm";
    if (m_nAdPort == -1) {
        return VXPROXY_INPUT_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
    }
    if (!m_bOpen) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s>openfile or openstream not used", m_nPort, kMethod);
        return VXPROXY_INPUT_FAIL(kMethod, VXPROXY_ERR_STATE);
    }
    // Checked after the port and open state, so a null pointer on a port that isn't open reports
    // the state error.
    if (pnValue == nullptr) {
        return VXPROXY_INPUT_FAIL(kMethod, kNullArgument);
    }
    const int nRet =
        m_pStages->AdStarted() ? InStages()->AdGetDemuxAdpcm(m_nAdPort, pnValue) : VXPROXY_ERR_AD_NOT_STARTED;
    if (nRet != 0) {
        return VXPROXY_INPUT_FAIL(kMethod, nRet);
    }
    return 1;
}

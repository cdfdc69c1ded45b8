// What a port tells about itself: its statistics records, the status page of
// the console, the ten-second status line of the input path, and the dump
// switches.
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "core/proxy/vxdevproxy.h"
#include "core/proxy/vxproxydisplaystages.h"
#include "core/proxy/vxproxyinputstages.h"
#include "core/proxy/vxproxystages.h"
#include "core/util/rdxclock.h"
#include "rdxstatis.h"
#include "core/debug/rdxdbgout.h"

// Collects what a port can report about itself, for programs, the console and the log.
// FillStatisEx asks the video decode stage for the whole record first and then lays the audio
// stage's fields over it, so the order of the two queries matters. GetDecoderStatisEx and
// StatusLine both go through it, while GetDecoderStatis repeats the same order for the older
// layout through local records. Errors reach the caller through m_nLastError, which the helpers
// and StatusLine put back after their own lookups. SwitchDump stands apart: it turns the proxy's
// dumps on or off and passes the PCM dump on to the audio play ports.
static_assert(sizeof(PLAYVX_DEC_STATIS_EX) == PLAYVX_STATIS_EX_SIZE, "the extended record is 96 bytes");
static_assert(sizeof(PLAYVX_DEC_STATIS) == PLAYVX_STATIS_SIZE, "the older record is 92 bytes");
// FillStatisEx hands the caller's record to the video stage through a cast to this type. A
// difference in size would let the stage write past the record or leave its end unfilled.
static_assert(sizeof(TVDDecStatis) == sizeof(PLAYVX_DEC_STATIS_EX), "the decode stream's record has the same size");
// The copy by offsets and the cast both depend on these positions. A field inserted before any of
// them must stop the build here rather than shift values silently.
static_assert(offsetof(PLAYVX_DEC_STATIS_EX, dwCodecKind) == offsetof(TVDDecStatis, dwCodecKind) &&
                  offsetof(PLAYVX_DEC_STATIS_EX, dwDrawMode) == 80 && offsetof(PLAYVX_DEC_STATIS_EX, dwVerticalSync) == 84 &&
                  offsetof(PLAYVX_DEC_STATIS_EX, dwAudioStreamNum) == 88 &&
                  offsetof(PLAYVX_DEC_STATIS_EX, dwAudioStreamId) == 92,
              "fields at their offsets");
// Extended offset 80 less 4 is 76 for the draw mode, and 84 less 4 is 80 for the vertical sync.
static_assert(offsetof(PLAYVX_DEC_STATIS, dwDrawMode) == 76 && offsetof(PLAYVX_DEC_STATIS, dwVerticalSync) == 80,
              "the older layout is four bytes earlier");

namespace {
const int kStatisNullArgument = 36;
const int kStatusLineMs = 10000;
const int kVersionNumber = 4293;

// The audio fields, by their offsets in both records.
const struct {
    // Counted in the extended layout. The older record's position is this less the shift, so no
    // offset here may be smaller than the shift: with a shift of 4, the field at 8 lands at 4.
    size_t nOffset;
    size_t nWidth;
} kStatisAudioFields[] = {{8, 2}, {16, 4}, {24, 4}, {30, 2}, {48, 4}, {52, 4}, {60, 4}};

// Copies field by field, because audio and video values are interleaved in the record: the entry
// {8, 2} writes two bytes and leaves the video values around it as they were. A shift of 0 serves
// the extended record.
void CopyStatisAudio(uint8_t *pbyTo, const uint8_t *pbyFrom, size_t nShift)
{
    for (const auto &f : kStatisAudioFields) {
        memcpy(pbyTo + f.nOffset - nShift, pbyFrom + f.nOffset, f.nWidth);
    }
}

// The product is formed in double, so a large counter cannot overflow an integer when multiplied
// by 1000. The cast drops the fraction: a counter of 2500500 at a frequency of 1000000 gives 2500.
int64_t StatisNowMs()
{
    return static_cast<int64_t>(static_cast<double>(RdxPerfCounter()) * 1000.0 / RdxPerfFrequency());
}

// Which dump takes the engine log's part in a failure line.
const char *DumpName(ERdxDump e)
{
    // Indexed by ERdxDump, so the names must stay in the order of its values.
    static const char *const kNames[RDX_DUMP_KINDS] = {"video in", "picture", "audio in", "pcm", "capture"};
    // The unsigned cast turns a negative value into a very large one, so one comparison covers
    // both ends of the table.
    return static_cast<unsigned>(e) < RDX_DUMP_KINDS ? kNames[e] : "?";
}
}  // namespace

// Reads the draw mode as a side value of a larger query. m_nLastError is saved and put back, so an
// error recorded by GetDrawMode does not pass for one of the statistics call. Without a video play
// port the answer is 0.
int CVXDevProxy::QuietDrawMode()
{
    int nMode = 0;
    const int nError = m_nLastError;
    if (m_nVpPort != -1) {
        GetDrawMode(&nMode);
    }
    m_nLastError = nError;
    return nMode;
}

// Same save and restore as in QuietDrawMode, but this one depends on the video decode port and
// needs the codec kind, so the caller must have queried the video record first.
int CVXDevProxy::QuietVerticalSync(int nCodecKind)
{
    int nValue = 0;
    const int nError = m_nLastError;
    if (m_nVdPort != -1) {
        GetVerticalSync(nCodecKind, &nValue);
    }
    m_nLastError = nError;
    return nValue;
}

// Returns 0, or the failing stage's code with *pszFailed naming the call for the caller's log
// line. A failed audio query comes after the video part is already written, so the record can be
// half filled on failure. With neither decode port open, only the two audio stream fields are set
// and the result is still 0.
int CVXDevProxy::FillStatisEx(PLAYVX_DEC_STATIS_EX *pt, const char **pszFailed)
{
    if (m_nVdPort != -1) {
        const int nRet = m_pStages->VdQueryStatis(m_nVdPort, reinterpret_cast<TVDDecStatis *>(pt));
        if (nRet != 0) {
            *pszFailed = "VXVD_QueryVideoDecStatis";
            return nRet;
        }
        // dwCodecKind is valid only now, after the query above has filled it.
        pt->dwVerticalSync = static_cast<uint32_t>(QuietVerticalSync(static_cast<int>(pt->dwCodecKind)));
    }
    // Set after the video query, since that query is given the whole record and could write over
    // them.
    pt->dwAudioStreamNum = static_cast<uint32_t>(m_nFileAudioStreams);
    pt->dwAudioStreamId = static_cast<uint32_t>(m_nAudioStream);
    if (m_nAdPort != -1) {
        // A record of its own keeps the audio stage from overwriting the video values already in
        // pt.
        TVDDecStatis tAudio = {};
        const int nRet = m_pStages->AdQueryStatis(m_nAdPort, &tAudio);
        if (nRet != 0) {
            *pszFailed = "VXAD_QueryAudioDecStatis";
            return nRet;
        }
        CopyStatisAudio(reinterpret_cast<uint8_t *>(pt), reinterpret_cast<const uint8_t *>(&tAudio), 0);
        pt->dwDrawMode = static_cast<uint32_t>(QuietDrawMode());
    }
    return 0;
}

int CVXDevProxy::GetDecoderStatisEx(void *pStatis)
{
    static const char *const kMethod = "CVXDevProxy::GetDecoderStatisEx";
    auto *pt = static_cast<PLAYVX_DEC_STATIS_EX *>(pStatis);
    if (pt == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s>[L%d] pVxvDecStatis null", m_nPort, kMethod, __LINE__);
        m_nLastError = kStatisNullArgument;
        return 0;
    }
    // The caller must set dwSize before the call. It is the only sign of which layout the memory
    // has, so a 92-byte record is refused here before anything is written to it.
    if (pt->dwSize != PLAYVX_STATIS_EX_SIZE) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s>[L%d] pVxvDecStatis size fail:%d != %d", m_nPort, kMethod,
                    __LINE__, static_cast<int>(pt->dwSize), PLAYVX_STATIS_EX_SIZE);
        m_nLastError = VXPROXY_ERR_RANGE;
        return 0;
    }
    const char *szFailed = nullptr;
    const int nRet = FillStatisEx(pt, &szFailed);
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s>[L%d] %s fail:%d", m_nPort, kMethod, __LINE__, szFailed,
                    nRet);
        m_nLastError = nRet;
        return 0;
    }
    // The stage was given the whole record, dwSize included, so the size is set again for the
    // caller.
    pt->dwSize = PLAYVX_STATIS_EX_SIZE;
    return 1;
}

// Fills the older record, for which no size is checked: the caller must provide all 92 bytes. A
// failure in the audio part leaves the video part already copied. With neither decode port open
// the call succeeds and leaves the record untouched.
int CVXDevProxy::GetDecoderStatis(void *pStatis)
{
    static const char *const kMethod = "CVXDevProxy::GetDecoderStatis";
    auto *pt = static_cast<PLAYVX_DEC_STATIS *>(pStatis);
    if (pt == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s>[L%d] pVxvDecStatis null", m_nPort, kMethod, __LINE__);
        m_nLastError = kStatisNullArgument;
        return 0;
    }
    // Where the first field shared with the older layout starts in the stage's record. Everything
    // before it is missing from the older one, so each copied field moves forward by this much.
    const size_t nShift = offsetof(TVDDecStatis, byDecFrameRate);
    if (m_nVdPort != -1) {
        // The stage writes the 96-byte layout, which would overrun the caller's 92 bytes, so it
        // fills a local record first.
        TVDDecStatis tVideo = {};
        tVideo.dwSize = sizeof(tVideo);
        const int nRet = m_pStages->VdQueryStatis(m_nVdPort, &tVideo);
        if (nRet != 0) {
            RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s>[L%d] VXVD_QueryVideoDecStatis fail:%d", m_nPort,
                        kMethod, __LINE__, nRet);
            m_nLastError = nRet;
            return 0;
        }
        // Only the video part moves: the tail of the older record is the caller's.
        memcpy(pt, reinterpret_cast<const uint8_t *>(&tVideo) + nShift, offsetof(TVDDecStatis, adwReserved80) - nShift);
        pt->dwVerticalSync = static_cast<uint32_t>(QuietVerticalSync(static_cast<int>(tVideo.dwCodecKind)));
    }
    if (m_nAdPort != -1) {
        if (!m_pStages->AdStarted()) {
            RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s>[L%d] audio decode not started", m_nPort, kMethod,
                        __LINE__);
            m_nLastError = VXPROXY_ERR_AD_NOT_STARTED;
            return 0;
        }
        TVDDecStatis tAudio = {};
        const int nRet = m_pStages->AdQueryStatis(m_nAdPort, &tAudio);
        if (nRet != 0) {
            RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s>[L%d] VXAD_QueryAudioDecStatis fail:%d", m_nPort,
                        kMethod, __LINE__, nRet);
            m_nLastError = nRet;
            return 0;
        }
        CopyStatisAudio(reinterpret_cast<uint8_t *>(pt), reinterpret_cast<const uint8_t *>(&tAudio), nShift);
        pt->dwDrawMode = static_cast<uint32_t>(QuietDrawMode());
    }
    return 1;
}

// Returns 0 on success, -1 when there is no first play port for PCM, or else the code from
// m_tDump.Switch. The proxy's own dump is switched first, because the play ports' file names are
// derived from its path afterwards.
int CVXDevProxy::SwitchDump(ERdxDump eDump, const char *szPath, int bOn, int nResetType, int nLimit)
{
    // A null path counts as off for the play ports, whatever bOn says.
    const bool bOnNow = szPath != nullptr && bOn != 0;
    if (eDump == RDX_DUMP_PCM && m_anApPort[0] == -1) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]audio[%d] already stoped", m_nPort, m_anApPort[0]);
        m_nLastError = VXPROXY_ERR_STATE;
        return -1;
    }
    const int nRet = m_tDump.Switch(eDump, szPath, bOn, nResetType, nLimit);
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]dump %s: %s cannot be opened", m_nPort, DumpName(eDump),
                    szPath != nullptr ? szPath : "");
        return nRet;
    }
    if (eDump == RDX_DUMP_PCM) {
        // Beside the proxy's own PCM files: "<prefix>--<play port>.pcm".
        std::string sPrefix = m_tDump.FilePath(RDX_DUMP_PCM);
        // With the path "/tmp/a-ad.pcm" the prefix becomes "/tmp/a", and play port 3 gets
        // "/tmp/a--3.pcm". Searching from the end keeps a directory with the same text in its name
        // from being cut. If the ending is not found, the prefix stays empty.
        const size_t nCut = sPrefix.rfind("-ad.pcm");
        sPrefix = nCut != std::string::npos ? sPrefix.substr(0, nCut) : std::string();
        for (int i = 0; i < VXPROXY_AUDIO_PLAY_PORTS; i++) {
            if (m_anApPort[i] == -1 || !m_pStages->ApStarted()) {
                continue;
            }
            const std::string sFile = sPrefix + "--" + std::to_string(m_anApPort[i]) + ".pcm";
            // A null name is passed both when the dump is turned off and when no prefix could be
            // derived.
            m_pStages->ApSavePcm(m_anApPort[i], bOnNow && !sPrefix.empty() ? sFile.c_str() : nullptr);
        }
    }
    return 0;
}

// Prints the port's fields as they stand. Stage queries that fail do not stop the page: the buffer
// count then shows 0.
void CVXDevProxy::PrintStatusPage(int nCapturePort)
{
    int nBuffered = 0;
    if (m_nVdPort != -1) {
        uint32_t dw = 0;
        if (DispStages()->VdGetBufferState(m_nVdPort, 0, &dw) == 0) {
            nBuffered = static_cast<int>(dw);
        }
    }
    RdxConPrint("     video Wnd:%lx；\n", static_cast<unsigned long>(m_hWnd));
    RdxConPrint("     VidDecPort:%d; VidPlayPort:%d; AudDecPort:%d; AudPlayPort:%d-%d-%d; AudCapPort:%d\n",
              m_nVdPort, m_nVpPort, m_nAdPort, m_anApPort[0], m_anApPort[1], m_anApPort[2], nCapturePort);
    RdxConPrint("     input line %d %d %d\n", m_nInputLine, static_cast<int>(m_dwInputSeq), m_bEos.load());
    RdxConPrint("     auto dec stop: %d\n", m_bUnrecoverable);
    RdxConPrint("     VideoDec buf Num:%d\n\n", nBuffered);
    int nFrameType = 0;
    if (m_nVdPort != -1) {
        InStages()->VdGetDecodeFrameType(m_nVdPort, &nFrameType);
    }
    RdxConPrint("\n*************Decoder Status*************\n");
    RdxConPrint("     Open or not：%d\n", m_bOpen);
    RdxConPrint("     FileStream or not ：%d\n", m_bFile.load());
    RdxConPrint("     play state：%d(stop0;start1;pause2)\n", m_nState.load());
    RdxConPrint("     set play wnd or not：%d\n", m_bWndTaken);
    RdxConPrint("     VidDecOpen or not：%d\n", m_bDecoderOpened);
    RdxConPrint("     play or not：%d\n", m_bStopped ? 0 : 1);
    RdxConPrint("     stream mode：%d(StreamMode_0;FileMode_1;CpaMode_2)\n", m_nStreamMode);
    RdxConPrint("     decode type：%d(normal0;keyframe1;no2)\n", nFrameType);
    RdxConPrint("     AudioMixer：%d\n", m_bMixer);
    RdxConPrint("     aud cap id：%d\n", m_nCapId);
    RdxConPrint("     play speed：%d(div_8:1,div_4:2;div_2:3,1:4,2:5,4:6,8:7,16:8)\n", m_nSpeed);
    RdxConPrint("     one by one ing：%d; oneback:%d\n", m_bOneFrame.load(), m_bStepBack.load());
    RdxConPrint("     audio stream id：%d; audio stream num: %d\n", m_nAudioStream, m_nFileAudioStreams);
    for (const char *szDevice : m_aszDevice) {
        if (szDevice[0] != '\0') {
            RdxConPrint("     GUID：%s\n", szDevice);
        }
    }
    RdxConPrint("     angle：%d(0:0,90:90,180:180,270:270)\n", m_nAngle);
    RdxConPrint("     fec：%d\n", m_bFecOpen);
    RdxConPrint("\n");
}

// Logs the port's state as four log entries, at most once in ten seconds however often it is
// called. Failing queries do not suppress the entries, and m_nLastError is the same after the call
// as before.
void CVXDevProxy::StatusLine()
{
    const int64_t llNow = StatisNowMs();
    // A negative time means nothing has been logged yet, so the first call goes through. After a
    // line at 5000, a call at 14999 returns and one at 15000 logs.
    if (m_llStatusLineMs >= 0 && llNow - m_llStatusLineMs < kStatusLineMs) {
        return;
    }
    m_llStatusLineMs = llNow;
    const int nError = m_nLastError;
    PLAYVX_DEC_STATIS_EX t = {};
    t.dwSize = sizeof(t);
    const char *szFailed = nullptr;
    // The result is ignored on purpose of continuing: t starts zeroed, so whatever a failed or
    // skipped query did not write prints as 0.
    FillStatisEx(&t, &szFailed);
    uint32_t dwBufNum = 0;
    uint32_t dwBufSum = 0;
    // This value is logged as the error when there is no video decode port to ask.
    int nBufferState = VXPROXY_ERR_NO_STREAM;
    if (m_nVdPort != -1) {
        nBufferState = DispStages()->VdGetBufferState(m_nVdPort, 0, &dwBufNum);
        DispStages()->VdGetBufferState(m_nVdPort, 2, &dwBufSum);
    }
    // Put back before logging, because the error column shows m_nLastError whenever the buffer
    // query returned 0.
    m_nLastError = nError;
    RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE,
                "[%d]version: %d, vdport: %d; vpport: %d; adport: %d, apport: %d-%d-%d, acport: %d, error: %d, "
                "bufnum: %d,sum: %d; compile time: %s,%s ",
                m_nPort, kVersionNumber, m_nVdPort, m_nVpPort, m_nAdPort, m_anApPort[0], m_anApPort[1], m_anApPort[2],
                m_nCapId, nBufferState != 0 ? nBufferState : m_nLastError, static_cast<int>(dwBufNum),
                static_cast<int>(dwBufSum), __DATE__, __TIME__);
    RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE,
                "open: %d; file: %d, state: %d, startone: %d,%d, decopen: %d, start: %d,%d; streammode: %d; "
                "decmode: %d, onlykey: %d; audiomixer：%d, asid: %d-%d, osd:%d, HW: %d; audpro: %p,record: %d,%d,%d; "
                "adj: %d",
                m_bOpen, m_bFile.load(), m_nState.load(), m_bOneFrame.load(), m_bStepBack.load(), m_bDecoderOpened,
                m_bStopped ? 0 : 1, m_bWndTaken, m_nStreamMode, m_nDecodeMode, m_nDecodeFrameType, m_bMixer,
                m_nAudioStream, m_nFileAudioStreams, m_nOsdState, m_nHwAccel, m_hAudProc, m_tCache.IsSetUp() ? 1 : 0,
                0, 0, m_nWaveAdjust);
    // The order here is the order of the addresses after "cb:" in the format below. Adding a
    // callback means changing this list, the two counts of 11, the format and its arguments
    // together.
    const TCallback *aptCb[] = {&m_tAllocMM,  &m_tYuvData,       &m_tDecInfo,     &m_tReEncode,
                                &m_tYuvDataExt, &m_tPcmData,     &m_tRawData,     &m_tEncTypeChange,
                                &m_tRunTimeInfo, &m_tDraw,       &m_tFileEnd};
    void *apv[11];
    for (size_t i = 0; i < 11; i++) {
        apv[i] = reinterpret_cast<void *>(aptCb[i]->pf);
    }
    RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE,
                "oneback: %d, onebyone: %d; speed: %d, angle: %d; line: %d-%d-%d; type: %d,render: %d vb: %d, "
                "buflen: %d, color: %d-%d-%d-%d, cb: %p-%p-%p-%p-%p-%p-%p-%p-%p-%p-%p, syncaud: %d,%d, "
                "VRTP: %d,%lld,ARTP: %d,%lld",
                m_bStepBack.load(), m_bOneFrame.load(), m_nSpeed, m_nAngle, m_nInputLine, 0, 0, m_nLastVideoType,
                static_cast<int>(t.dwDrawMode), static_cast<int>(t.dwVerticalSync), m_nBufferLen, m_anColor[0],
                m_anColor[1], m_anColor[2], m_anColor[3], apv[0], apv[1], apv[2], apv[3], apv[4], apv[5], apv[6],
                apv[7], apv[8], apv[9], apv[10], m_bSyncToAudio, m_nSyncArg, m_tRtpNtpVideo.bPending,
                static_cast<long long>(m_tRtpNtpVideo.llDiff), m_tRtpNtpAudio.bPending,
                static_cast<long long>(m_tRtpNtpAudio.llDiff));
    // The last four columns repeat counters from earlier in the entry: audio received, video
    // received, video lost and audio lost.
    RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE,
                "vd rate: %d, %d, bitrate: %d %d, rcv: %d; lose: %d %d %d %d %d %d;key: %d; %dx%d, media: %d; "
                "ad bitrate: %d %d, rcv: %d; lose: %d %d, Ianum: %d, Ivnum: %d; Ivde: %d, Iade: %d;",
                t.byDecFrameRate, static_cast<int>(t.dwCodecKind), t.wDecBitRate,
                static_cast<int>(t.dwAvrVideoBitRate), static_cast<int>(t.dwVideoRecvFrame),
                static_cast<int>(t.dwVideoLoseFrame), t.wVideoLoseRatio, static_cast<int>(t.dwBackJump),
                static_cast<int>(t.dwIndexLose), static_cast<int>(t.dwSizeLose), static_cast<int>(t.dwFullLose),
                static_cast<int>(t.dwWaitKeyFrame), static_cast<int>(t.dwDecdWidth), static_cast<int>(t.dwDecdHeight),
                m_nLastVideoType, t.wAudBitRate, static_cast<int>(t.dwAvrAudioBitRate),
                static_cast<int>(t.dwAudioRecvFrame), static_cast<int>(t.dwAudioLoseFrame), t.wAudioLoseRatio,
                static_cast<int>(t.dwAudioRecvFrame), static_cast<int>(t.dwVideoRecvFrame),
                static_cast<int>(t.dwVideoLoseFrame), static_cast<int>(t.dwAudioLoseFrame));
}

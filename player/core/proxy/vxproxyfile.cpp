// The port's file side: opening a recording with the reader its extension
// names, the reading thread that keeps the decode pipeline a little ahead,
// the routing of each frame, seeking, the file's times and its end.
#include <string.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>

#include "core/api/rdxengine.h"
#include "core/proxy/vxdevproxy.h"
#include "core/proxy/vxfilerelease.h"
#include "core/proxy/vxmediatype.h"
#include "core/proxy/vxproxydisplaystages.h"
#include "core/proxy/vxproxyinputstages.h"
#include "core/proxy/vxproxystages.h"
#include "rdxplay.h"
#include "rdxtime.h"

// Plays a recording through the port's stream pipeline. StartFile creates the stream, opens the
// reader and learns the streams and their times; StartFileReader then runs a thread that reads
// frames while FileLeadReached says the pipeline is short, and ASFFrameProcess routes them to the
// audio or video input. The reader and the file's data are guarded by m_tFileLock, which a seek
// holds for its whole length. m_nState steers the thread: 1 reads, 3 ends it, anything else idles.
// The end of the video travels behind the last picture as a drain marker, so the end callback can
// wait until that picture is shown.
#define VXPROXY_FILE_FAIL(method, code) Fail(method, code, __FILE_NAME__, __LINE__)

namespace {
const int kNoFile = 14;
const int kNoReader = 8;
const int kOpenFailed = 13;
const int kHeaderFailed = 20;
const int kNoFurtherFrame = 31;
const int kUnknownMedia = 47;
const int kSeekTimeout = 3;
const int kNotSupported = 34;
const int kPathMax = 512;
const int kFileBuffer = 0x500000;
const int kFileRenderMode = 2;
const int kFileStreamMode = 1;
const int kMaxStreams = 3;
// Kept on top of the delay the outputs ask for themselves, so reading pauses only once there is
// some reserve.
const int kLeadMarginMs = 200;
const uint32_t kIdleSleepUs = 20000;
const uint32_t kAheadSleepUs = 40000;
const uint32_t kSeekSettleUs = 50000;
const uint32_t kSeekCheckUs = 40000;
// Checked every 40 ms, so a seek waits for at most 150 checks.
const int kSeekWaitMs = 6000;
// The end pass of the file's times starts this far before the end.
const uint32_t kEndPassMs = 30;
// Five checks of 50 ms give a single step about 250 ms to produce its picture.
const int kStepChecks = 5;
const uint32_t kStepCheckUs = 50000;
// Stepping back may decode many frames up to the wanted one, so it gets 1000 checks of 10 ms,
// about ten seconds.
const int kStepBackChecks = 1000;
const uint32_t kStepBackCheckUs = 10000;

// Compares the last four characters without regard to case, so "A.WAV" matches. The length is
// tested first because the pointer would otherwise start before a shorter string.
bool IsWavPath(const char *szPath)
{
    const size_t n = strlen(szPath);
    return n >= 4 && strcasecmp(szPath + n - 4, ".wav") == 0;
}

typedef PFPLAYVXFileEndCallBack PFFileEndCallBack;
}  // namespace

/* ---- play control's view ---- */

bool CVXDevProxy::CFileSide::HasReader()
{
    return m_p->m_pReader != nullptr;
}

bool CVXDevProxy::CFileSide::IsAudioOnly()
{
    return m_p->m_bAudioOnly;
}

// The time of the last frame handed to the decoder or audio player, which runs ahead of what is
// shown. After the end frame it is the file's total time.
int64_t CVXDevProxy::CFileSide::Position()
{
    return m_p->m_dwLastRoutedTs.load();
}

bool CVXDevProxy::CFileSide::AtEnd()
{
    return m_p->m_nLastFrameType == VXM_PLAY_END;
}

// Without a reader, as for a WAV file, the call does nothing.
void CVXDevProxy::CFileSide::SetPlayRate(int nDirection, int nFactor)
{
    if (m_p->m_pReader != nullptr) {
        m_p->m_pReader->SetPlayRate(static_cast<u32>(nDirection), static_cast<u32>(nFactor));
    }
}

// Steps a paused file forward by one picture: frames are routed until one video frame has gone in,
// then the decoder is let run just long enough for it. The end frame also ends the loop, so a file
// without further video cannot keep it reading.
int CVXDevProxy::CFileSide::ReadNextFrame()
{
    CVXDevProxy *p = m_p;
    // Audio on the way is routed as it comes; the step ends with a video frame.
    for (;;) {
        tagRawData tRaw;
        int nType = 0;
        int nStream = -1;
        const int nRet = p->ReadFileFrame(&tRaw, &nType, &nStream);
        if (nRet != 0) {
            return nRet;
        }
        // The frame belongs to no known stream; it has been read past, and the next one is tried.
        if (nStream < 0) {
            continue;
        }
        p->ASFFrameProcess(&tRaw, nType);
        if (p->m_atFileStream[nStream].bVideo || nType == VXM_PLAY_END) {
            break;
        }
    }
    return p->StepPausedDecoder();
}

// Shows an earlier picture by reading forward to its time with the decoder held, then waiting for
// m_bStepBack to be cleared as the sign that the picture came. The decoder is paused again
// whatever the outcome.
int CVXDevProxy::CFileSide::ReadBackTo(int64_t llMs)
{
    CVXDevProxy *p = m_p;
    IVXProxyInputStages *pSt = p->InStages();
    // The decoder stays paused but for the frames up to the picture asked for.
    int nRet = p->AsfReadFrames(static_cast<int>(llMs), false, true);
    for (int i = 0; i < kStepBackChecks && p->m_bStepBack.load() != 0; ++i) {
        usleep(kStepBackCheckUs);
    }
    const int nPause = pSt->VdPauseVideoDec(p->m_nVdPort);
    // A flag that is still set after the wait means the picture never came. An error from the
    // reading itself is kept, as it says more.
    if (nRet == 0 && p->m_bStepBack.load() != 0) {
        nRet = kNoFurtherFrame;
    }
    return nRet != 0 ? nRet : nPause;
}

// Lets a paused decoder run until m_bOneFrame is cleared or the time is up, and pauses it again.
// The pause must follow every successful resume, or the file would play on.
int CVXDevProxy::StepPausedDecoder()
{
    IVXProxyInputStages *pSt = InStages();
    // Set before the resume, since the decoder may deliver its picture at once and would then find
    // no request to clear.
    m_bOneFrame = 1;
    int nRet = pSt->VdResumeVideoDec(m_nVdPort);
    if (nRet != 0) {
        m_bOneFrame = 0;
        return nRet;
    }
    for (int i = 0; i < kStepChecks && m_bOneFrame.load() != 0; ++i) {
        usleep(kStepCheckUs);
    }
    nRet = pSt->VdPauseVideoDec(m_nVdPort);
    // Reads and clears the request in one step, so a picture that comes late cannot be taken for
    // the answer to the next step.
    if (m_bOneFrame.exchange(0) != 0) {
        RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]wait DecCallback failed.\n", m_nPort);
        return nRet != 0 ? nRet : kNoFurtherFrame;
    }
    return nRet;
}

/* ---- open and close ---- */

int CVXDevProxy::FileFail(const char *szMethod, int nCode)
{
    return Fail(szMethod, nCode, __FILE_NAME__, __LINE__);
}

// Brings the file's data back to the state before any file. StartFileReader takes the zeroed frame
// type and frame numbers as the sign of a file not yet read, so they must be reset together.
void CVXDevProxy::ClearFileStreams()
{
    memset(m_atFileStream, 0, sizeof(m_atFileStream));
    m_nFileStreams = 0;
    m_nFileAudioStreams = 0;
    // Zero is a valid stream index, so "no video" has to be -1.
    m_nVideoStream = -1;
    m_bAudioOnly = false;
    m_dwTotalMs = 0;
    m_dwSendMs = 0;
    m_nTotalFrames = 0;
    m_dwFirstVideoTs = 0;
    m_dwLastVideoTs = 0;
    m_dwLastAudioTs = 0;
    m_dwVideoFrameId = 0;
    m_dwAudioFrameId = 0;
    m_dwVideoReadCount = 0;
    m_dwAudioReadCount = 0;
    m_nLastFrameType = 0;
    m_dwLastRoutedTs = 0;
    memset(&m_tLastVideo, 0, sizeof(m_tLastVideo));
}

// Opens a file on an idle port that has a decode stream. The steps share nRet: after the first
// failure the later ones are skipped, and one block near the end undoes the start. Nothing is read
// for play yet; that begins with StartFileReader.
int CVXDevProxy::StartFile(const char *szPath)
{
    static const char *const kMethod = "CVXDevProxy::StartFile";
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "[%d]start file", m_nPort);
    // A path of 512 characters or more is refused, so it is never cut when stored.
    if (szPath == nullptr || strlen(szPath) >= static_cast<size_t>(kPathMax)) {
        return VXPROXY_FILE_FAIL(kMethod, VXPROXY_ERR_RANGE);
    }
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "[%d]start file:%s,port:%d", m_nPort, szPath, m_nPort);
    if (m_bOpen || m_bFile) {
        return VXPROXY_FILE_FAIL(kMethod, VXPROXY_ERR_ALREADY);
    }
    if (m_nVdPort == -1) {
        return VXPROXY_FILE_FAIL(kMethod, VXPROXY_ERR_NO_STAGE);
    }
    // Files decode in software unless hardware decoding was asked for outright.
    m_nHwAccelKept = m_nHwAccel;
    // Only the value 2 survives; any other setting becomes 0 for the file. The user's setting was
    // saved first, and both StopFile and a failed start put it back.
    m_nHwAccel = m_nHwAccel == 2 ? 2 : 0;
    if (CreateStream(kFileBuffer) == 0) {
        m_nHwAccel = m_nHwAccelKept;
        return 0;
    }
    ClearFileStreams();
    m_qwFpsTick = VDMilliseconds();
    snprintf(m_szFilePath, sizeof(m_szFilePath), "%s", szPath);
    int nRet = m_pStages->VdSetRenderMode(m_nVdPort, kFileRenderMode);
    if (nRet == 0) {
        nRet = m_pStages->VdSetStreamMode(m_nVdPort, kFileStreamMode);
    }
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> VXVD_SetRenderMode %d", m_nPort, kMethod, nRet);
    }
    m_nDecodeMode = 0;

    CAutoLock tFile(&m_tFileLock);
    // StopFile only stops its reader and keeps the object, so the one from an earlier file may
    // still be here. It is released before the pointer is used again.
    ReleaseFileReader(m_pReader);
    m_pReader = nullptr;
    if (nRet == 0) {
        // A WAV file gets no reader. The blocks below test m_pReader and are skipped, so the start
        // succeeds with no streams and a total time of 0.
        if (IsWavPath(szPath)) {
            m_nFileKind = 3;
        } else {
            m_nFileKind = 0;
            IVxmFileReader::CreateNew(szPath, &m_pReader);
            if (m_pReader == nullptr) {
                RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]FileReader::CreateNew failed,file:%s", m_nPort,
                            szPath);
                nRet = kNoReader;
            }
        }
    }
    if (nRet == 0 && m_pReader != nullptr) {
        const u16 wOpen = m_pReader->Open(szPath, nullptr, nullptr, nullptr);
        RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "[%d]asfreader open,set callback,ret:%d,file:%s", m_nPort, wOpen,
                    szPath);
        nRet = wOpen != 0 ? kOpenFailed : 0;
    }
    if (nRet == 0 && m_pReader != nullptr) {
        TASFFileProperty tProp;
        memset(&tProp, 0, sizeof(tProp));
        if (m_pReader->GetASFFileProPerty(&tProp) != 0) {
            nRet = kHeaderFailed;
        } else {
            RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE,
                        "[%d]fileinfo,sendDuration:%llu,playDuration:%llu,AudioStreamCount:%d,VideoStreamCount:%d",
                        m_nPort, static_cast<unsigned long long>(tProp.qwSendDuration),
                        static_cast<unsigned long long>(tProp.qwPlayDuration), tProp.wAudioStreamCount,
                        tProp.wVideoStreamCount);
            // Dividing by 10000 turns units of 100 ns into milliseconds: 600000000 becomes 60000,
            // one minute. All later times of the file are in milliseconds.
            m_dwTotalMs = static_cast<uint32_t>(tProp.qwPlayDuration / 10000);
            m_dwSendMs = static_cast<uint32_t>(tProp.qwSendDuration / 10000);
        }
    }
    if (nRet == 0 && m_pReader != nullptr) {
        u16 wCount = 0;
        if (m_pReader->GetStreamTotal(&wCount) != 0) {
            nRet = kHeaderFailed;
        }
        // Further streams are ignored. Frames of such a stream find no match in ReadFileFrame and
        // are reported as a stream number error.
        const int nCount = wCount < kMaxStreams ? wCount : kMaxStreams;
        for (int i = 0; nRet == 0 && i < nCount; ++i) {
            u16 wType = 0;
            u32 dwEcc = 0;
            u16 wCodecData = 0;
            TStreamProperty tProp;
            memset(&tProp, 0, sizeof(tProp));
            if (m_pReader->GetStreamPropertyRelativeFieldLenth(static_cast<u8>(i), &wType, &dwEcc, &wCodecData) != 0 ||
                m_pReader->GetStreamPropertyByIndex(static_cast<u8>(i), &tProp) != 0) {
                nRet = kHeaderFailed;
                break;
            }
            TVxFileStream &t = m_atFileStream[i];
            VxFileStreamDescribe(&tProp, &t);
            if (tProp.wStreamType == VXM_STREAM_VIDEO) {
                m_nTotalFrames = static_cast<int>(tProp.dwFrameCount);
                // The first video stream is the one kept.
                if (m_nVideoStream < 0) {
                    m_nVideoStream = i;
                }
            } else if (tProp.wStreamType == VXM_STREAM_AUDIO) {
                // Audio streams are numbered from 1 in file order, so 0 is left for a stream that
                // is not audio.
                t.wAudioNumber = static_cast<uint16_t>(++m_nFileAudioStreams);
            }
        }
        m_nFileStreams = nCount;
        // True only if the file's single stream is audio. The clock, seeking and end handling of
        // the whole port choose their path by this flag.
        m_bAudioOnly = nCount == 1 && m_nVideoStream < 0 && m_nFileAudioStreams == 1;
    }
    // Must come after the streams are known, because it tells video frames from audio by their
    // stream numbers.
    if (nRet == 0 && m_pReader != nullptr && GetVideoFileTimeInfo() == 0) {
        nRet = kHeaderFailed;
    }
    if (nRet == 0) {
        m_bFile = 1;
        // Play control sees the file through this interface from now on; until here it had the
        // idle one.
        m_pFile = &m_tFileSide;
    } else {
        ClearFileStreams();
        m_nHwAccel = m_nHwAccelKept;
        m_bOpen = 0;
        if (m_pReader != nullptr) {
            // The reader is stopped but kept. The next StartFile or DestroyFileReader releases it.
            m_pReader->Stop();
        }
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> m_pcAsfReader init fail %d", m_nPort, kMethod, nRet);
        m_nLastError = nRet;
    }
    m_bSeeking = 0;
    m_llLastDecVideoTs = 0;
    // Runs after a failed start as well: time conversion starts afresh in milliseconds and the
    // port is left in state 0.
    for (TVXTsConv &t : m_atTsConv) {
        TsConvReset(&t);
        t.nRate = VX_TS_RATE_MS;
    }
    TsConvReset(&m_tReEncTsConv);
    m_tReEncTsConv.nRate = VX_TS_RATE_MS;
    m_nState = 0;
    return nRet == 0 ? 1 : 0;
}

// Finds the first and last times of the file's frames by reading it at both ends. Seeks are later
// cut to the video range found here. Needs the total time and the stream table, and leaves the
// reader stopped. Returns 0 only if the reader cannot be restarted.
int CVXDevProxy::GetVideoFileTimeInfo()
{
    static const char *const kMethod = "CVXDevProxy::GetVideoFileTimeInfo";
    if (m_bAudioOnly) {
        RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "[%d]<%s> no video frame:%d %d\n", m_nPort, kMethod,
                    m_nFileStreams, m_nFileAudioStreams);
    }
    const BOOL bKey = m_bAudioOnly ? 0 : 1;
    for (int nPass = 0; nPass < 2; ++nPass) {
        const bool bEnd = nPass == 1;
        if (bEnd && m_nVideoStream >= 0) {
            u32 dwMs = 0;
            // The quick way to the last video time, taken only if the answer is above 0 and within
            // the total. It skips the end pass, so m_dwLastAudioTs stays 0; seeking uses that
            // value only in audio-only files, which never come this way.
            if (m_pReader->GetLastVideoFrameTime(&dwMs) == 0 && dwMs > 0 && dwMs <= m_dwTotalMs) {
                m_dwLastVideoTs = dwMs;
                continue;
            }
        }
        // A file of 60000 ms is read from 59970 on. One of 30 ms or less is read from the start,
        // since the subtraction would wrap below zero.
        const uint32_t dwStart = bEnd && m_dwTotalMs > kEndPassMs ? m_dwTotalMs - kEndPassMs : 0;
        if (m_pReader->Stop() != 0 || m_pReader->Start(dwStart, 0, bKey) != 0) {
            return 0;
        }
        for (;;) {
            u16 wType = 0;
            TFrameData *pt = nullptr;
            const u16 wRet = m_pReader->GetNextFrame(&wType, &pt);
            if (wRet != 0 || pt == nullptr) {
                RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]<%s> GetNextFrame eos:%d %d\n", m_nPort, kMethod, wRet,
                            wType);
                break;
            }
            int nStream = -1;
            for (int i = 0; i < m_nFileStreams; ++i) {
                if (m_atFileStream[i].byStreamNumber == pt->byStreamNumber) {
                    nStream = i;
                }
            }
            const bool bVideo = nStream >= 0 && m_atFileStream[nStream].bVideo;
            // The first pass needs just one video frame. In a file without video it reads on to
            // the end.
            if (!bEnd && bVideo) {
                m_dwFirstVideoTs = pt->dwTimeStamp;
                break;
            }
            // Each frame overwrites the one before, so the last frame of each kind remains when
            // the file ends.
            if (bEnd && nStream >= 0) {
                (bVideo ? m_dwLastVideoTs : m_dwLastAudioTs) = pt->dwTimeStamp;
            }
            if (wType == VXM_PLAY_END) {
                RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "[%d]<%s> mediatype:%d GetNextFrame eos:%d %d\n", m_nPort,
                            kMethod, nStream >= 0 ? m_atFileStream[nStream].byMediaType : -1, wRet, wType);
                break;
            }
        }
    }
    m_pReader->Stop();
    RdxPrintLog(RDX_LOG_DEBUG, RDX_LOG_MODULE, "[%d]total:%d; stream: %d, video:%d-%d; audio:%d", m_nPort,
                static_cast<int>(m_dwTotalMs), m_nFileStreams, static_cast<int>(m_dwFirstVideoTs),
                static_cast<int>(m_dwLastVideoTs), static_cast<int>(m_dwLastAudioTs));
    return 1;
}

// Stops the thread first, then the reader, then the stream. A file that is loaded but whose stream
// is not open is refused. The reader object is kept for reuse or later release.
int CVXDevProxy::StopFile()
{
    static const char *const kMethod = "CVXDevProxy::StopFile";
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "[%d]start stop file", m_nPort);
    if (!m_bFile) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> no file", m_nPort, kMethod);
        return VXPROXY_FILE_FAIL(kMethod, kNoFile);
    }
    if (!m_bOpen) {
        return VXPROXY_FILE_FAIL(kMethod, VXPROXY_ERR_ALREADY);
    }
    // The reading thread takes the file lock for each frame: it must not be
    // waited for under that lock.
    StopFileReader();
    {
        CAutoLock tFile(&m_tFileLock);
        if (m_pReader != nullptr) {
            RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "[%d]start stop asf reader", m_nPort);
            const u16 wRet = m_pReader->Stop();
            if (wRet != 0) {
                RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> reader stop %d", m_nPort, kMethod, wRet);
                // A reader that fails to stop is only noted; the port must still be taken down.
                m_nLastError = wRet;
            }
        }
        m_bFile = 0;
        // Play control falls back to the idle file, so it no longer reaches the cleared stream
        // data.
        m_pFile = &m_tIdleFile;
        ClearFileStreams();
        m_bSeeking = 0;
        m_llLastDecVideoTs = 0;
        m_nHwAccel = m_nHwAccelKept;
    }
    // Called after the file lock is released, with the reading thread already gone, so no more
    // frames arrive while the stream is closed.
    return StopStream();
}

// Joins the thread before taking the lock, for the same reason as StopFile: the thread needs that
// lock to finish its frame.
void CVXDevProxy::DestroyFileReader()
{
    StopFileReader();
    CAutoLock tFile(&m_tFileLock);
    ReleaseFileReader(m_pReader);
    m_pReader = nullptr;
}

// Starts the reading thread once; a second call while it exists does nothing and returns 0. Other
// results are the reader's error code.
int CVXDevProxy::StartFileReader()
{
    CAutoLock tFile(&m_tFileLock);
    // Without a reader (a WAV file) there is nothing to read.
    if (m_tFileThread.joinable() || m_pReader == nullptr) {
        return 0;
    }
    // Only a file from which nothing was routed is started at 0. After a seek or a step the reader
    // already stands at the right place and must go on from there.
    if (m_nLastFrameType == 0 && m_dwVideoFrameId == 0 && m_dwAudioFrameId == 0) {
        const u16 wRet = m_pReader->Start(0, 0, m_bAudioOnly ? 0 : 1);
        if (wRet != 0) {
            return wRet;
        }
    }
    // Best effort: the thread runs at the priority the system grants.
    m_tFileThread = std::thread([this] { FileReadThreadProc(); });
    return 0;
}

// State 3 ends the thread's loop and stays set after the join. The wait covers a sleep of up to 40
// ms plus any frame being handed in. A thread that ended by itself is still joinable, so it is
// collected here too.
int CVXDevProxy::StopFileReader()
{
    if (!m_tFileThread.joinable()) {
        return 0;
    }
    m_nState = 3;
    m_tFileThread.join();
    return 0;
}

// With video the clock is the last decoded picture; an audio-only file has none and uses the last
// routed frame.
int CVXDevProxy::FilePlayTime()
{
    CAutoLock tFile(&m_tFileLock);
    return static_cast<int>(m_bAudioOnly ? m_dwLastRoutedTs.load() : m_llLastDecVideoTs.load());
}

/* ---- reading ---- */

bool CVXDevProxy::FileLeadReached()
{
    int nVideoStart = 0;
    m_pStages->VdGetDecodeDelay(m_nVdPort, &nVideoStart);
    int nAudioDelay = 0;
    int nAudioHeld = 0;
    // The largest delay of all ports counts, so the slowest output sets the demand. The amount
    // held is taken from the last port that has any.
    if (m_pStages->ApStarted()) {
        for (int nAp : m_anApPort) {
            int n = 0;
            if (nAp != -1 && m_pStages->ApGetPlayDelay(nAp, &n) == 0 && n > nAudioDelay) {
                nAudioDelay = n;
            }
            if (nAp != -1 && DispStages()->ApGetAudioBufferValue(nAp, &n) == 0 && n > 0) {
                nAudioHeld = n;
            }
        }
    }
    const bool bAudioAhead = nAudioHeld >= nAudioDelay + kLeadMarginMs;
    // No video is ever buffered in such a file, so asking the decoder would keep the thread
    // reading without a stop.
    if (m_bAudioOnly) {
        return bAudioAhead;
    }
    uint32_t dwVideoHeld = 0;
    DispStages()->VdGetBufferState(m_nVdPort, 2, &dwVideoHeld);
    // Without sound nothing drains the audio players: only the video sets the
    // pace. With sound the video still stops at the larger of the two bounds,
    // so that an output which takes sound faster than it plays cannot pile up
    // more video than the decoder shows without thinning.
    const bool bSound = m_bSoundOn && m_nFileAudioStreams > 0;
    const int nVideoHeld = static_cast<int>(dwVideoHeld);
    return nVideoHeld >= nVideoStart + kLeadMarginMs &&
           (!bSound || bAudioAhead || nVideoHeld >= std::max(nVideoStart, nAudioDelay) + kLeadMarginMs);
}

// Reads one frame and matches it to the file's streams. There are three outcomes to tell apart: an
// error code, 0 with *pnStream at -1 for a frame of no known stream, and 0 with a valid stream.
// The caller must test *pnStream before using it as an index.
int CVXDevProxy::ReadFileFrame(tagRawData *ptRaw, int *pnType, int *pnStream)
{
    static const char *const kMethod = "CVXDevProxy::FileReadThreadProc";
    *pnStream = -1;
    u16 wType = 0;
    TFrameData *pt = nullptr;
    const u16 wRet = m_pReader->GetNextFrame(&wType, &pt);
    *pnType = wType;
    if (wRet != 0 || pt == nullptr) {
        RdxPrintLog(RDX_LOG_DEBUG, RDX_LOG_MODULE, "[%d]<%s> GetNextFrame:%d %d\n", m_nPort, kMethod, wRet, wType);
        // No frame without an error still has to be an error for the caller, or it would use an
        // empty record.
        return wRet != 0 ? wRet : kNoFurtherFrame;
    }
    for (int i = 0; i < m_nFileStreams; ++i) {
        if (m_atFileStream[i].byStreamNumber == pt->byStreamNumber) {
            *pnStream = i;
        }
    }
    if (*pnStream < 0) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s>stream num error:%d", m_nPort, kMethod,
                    pt->byStreamNumber);
        return 0;
    }
    const TVxFileStream &tStream = m_atFileStream[*pnStream];
    if (tStream.byMediaType == VX_MEDIA_UNKNOWN) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s>media type is null", m_nPort, kMethod);
        return kUnknownMedia;
    }
    if (!VxFileFrameToRaw(&tStream, pt, ptRaw)) {
        // A frame that cannot be converted becomes an empty one with its type and time.
        // ASFFrameProcess feeds no data for it but still moves the clock and sees an end mark.
        memset(ptRaw, 0, sizeof(*ptRaw));
        ptRaw->byMediaType = tStream.byMediaType;
        ptRaw->dwTimeStamp = pt->dwTimeStamp;
    }
    ptRaw->byFrameRate = tStream.bVideo ? static_cast<uint8_t>(tStream.dwFrameRate) : ptRaw->byFrameRate;
    return 0;
}

// Reads one frame per turn and takes the file lock for just that frame, so seeks and queries get
// in between. The buffer level is checked before the lock is taken.
void CVXDevProxy::FileReadThreadProc()
{
    int nLastType = 0;
    while (m_nState != 3) {
        if (m_nState != 1) {
            usleep(kIdleSleepUs);
            continue;
        }
        if (FileLeadReached()) {
            usleep(kAheadSleepUs);
            continue;
        }
        bool bRest = false;
        {
            CAutoLock tFile(&m_tFileLock);
            // The state may have changed while the thread waited for the lock: a seek holds it
            // throughout and can leave the port paused. Without this second look one more frame
            // would slip in.
            if (m_nState != 1) {
                continue;
            }
            if (m_pReader == nullptr) {
                bRest = true;
            } else {
                tagRawData tRaw;
                int nType = 0;
                int nStream = -1;
                const int nRet = ReadFileFrame(&tRaw, &nType, &nStream);
                if (nRet == kUnknownMedia || (nRet == 0 && nStream < 0)) {
                    // A frame of a stream the port cannot play: nothing after it is read.
                    return;
                }
                // The first end frame is routed, since it may carry data. A second one in a row
                // means that the file has nothing more, so the thread rests instead of ending the
                // file again. It keeps running, because a seek may move the reader back.
                if (nRet != 0 || (nType == VXM_PLAY_END && nLastType == VXM_PLAY_END)) {
                    bRest = true;
                } else {
                    ASFFrameProcess(&tRaw, nType);
                }
                nLastType = nType;
            }
        }
        if (bRest) {
            // Sleeps after the lock is released, so that a waiting seek is not held up.
            usleep(kIdleSleepUs);
        }
    }
}

// The single way from the reader into the pipeline, used by the thread, by steps and by seeks. It
// keeps the position, the read rates and the frame numbers, and turns the end frame into an end
// signal. Callers pass frame type 0 for a frame that must not end the file.
void CVXDevProxy::ASFFrameProcess(tagRawData *ptRaw, int nFrameType)
{
    static const char *const kMethod = "CVXDevProxy::ASFFrameProcess";
    m_dwLastRoutedTs = ptRaw->dwTimeStamp;
    m_nLastFrameType = nFrameType;
    const uint64_t qwNow = VDMilliseconds();
    if (qwNow - m_qwFpsTick >= 1000) {
        const uint64_t qwSpan = qwNow - m_qwFpsTick;
        // Uses the real span, as the check comes only with a frame: 30 frames in 1200 ms give 30 *
        // 1000 / 1200 = 25.
        m_dwVideoReadFps = static_cast<uint32_t>(m_dwVideoReadCount * 1000 / qwSpan);
        m_dwAudioReadFps = static_cast<uint32_t>(m_dwAudioReadCount * 1000 / qwSpan);
        m_dwVideoReadCount = 0;
        m_dwAudioReadCount = 0;
        m_qwFpsTick = qwNow;
    }
    if (VxvIsAudio(ptRaw->byMediaType)) {
        m_dwAudioReadCount++;
        RdxPrintLog(RDX_LOG_DEBUG, RDX_LOG_MODULE, "[%d]<%s>asf read callback,get a audio frame", m_nPort, kMethod);
        // The frame that ends the file still plays.
        if (ptRaw->pData != nullptr && !m_bMute.load()) {
            // Numbered only if it is passed on, so muted or empty frames leave no gaps in the
            // numbers.
            ptRaw->dwFrameID = ++m_dwAudioFrameId;
            InputAudioData(ptRaw);
        }
    } else if (ptRaw->pData != nullptr) {
        ptRaw->dwFrameID = ++m_dwVideoFrameId;
        m_dwVideoReadCount++;
        RdxPrintLog(RDX_LOG_DEBUG, RDX_LOG_MODULE, "[%d]<%s>asf read callback,get a video frame %d dwTimeStamp %d",
                    m_nPort, kMethod, static_cast<int>(ptRaw->dwFrameID), static_cast<int>(ptRaw->dwTimeStamp));
        m_tLastVideo = *ptRaw;
        // Only the description is kept, for the end marker in FileEos. The data is not copied, so
        // its pointer must not be kept beyond this call.
        m_tLastVideo.pData = nullptr;
        m_tLastVideo.dwDataSize = 0;
        InputVideoData(ptRaw);
    }
    if (nFrameType != VXM_PLAY_END) {
        return;
    }
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "[%d]<%s>ASF ReadCallBack,file eos", m_nPort, kMethod);
    // The drain marker goes through the video decoder. An audio-only file has no decoder in use,
    // so each play port gets the end signal directly.
    if (!m_bAudioOnly) {
        FileEos(ptRaw, true);
    } else if (m_pStages->ApStarted()) {
        for (int i = 0; i < m_nApInUse; ++i) {
            if (m_anApPort[i] != -1) {
                m_pStages->ApSetEosSignal(m_anApPort[i]);
            }
        }
    }
    // The last frame's time is usually a little short of the total; setting it here makes the
    // position reach the end exactly.
    m_dwLastRoutedTs = m_dwTotalMs;
}

// Sends an empty drain frame behind the last video frame, described like that frame, so the
// decoder gives out what it still holds. A seek uses it too, with bFromReading false, and then
// neither the end flag nor the callback is touched.
int CVXDevProxy::FileEos(const tagRawData *ptMarker, bool bFromReading)
{
    tagRawData tEos;
    memset(&tEos, 0, sizeof(tEos));
    tEos.byMediaType = m_tLastVideo.byMediaType;
    tEos.wWidth = m_tLastVideo.wWidth;
    tEos.wHeight = m_tLastVideo.wHeight;
    tEos.byFrameRate = m_tLastVideo.byFrameRate;
    tEos.dwFrameID = m_dwVideoFrameId;
    tEos.dwTimeStamp = ptMarker->dwTimeStamp;
    tEos.qwRawTimeStamp = ptMarker->dwTimeStamp;
    tEos.byFrameType = RDX_FRAME_DRAIN;
    RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "file eos frame id %d\n", static_cast<int>(tEos.dwFrameID));
    if (m_nVdPort == -1) {
        return VXPROXY_ERR_NO_STREAM;
    }
    const int nId = static_cast<int>(m_dwVideoFrameId);
    if (bFromReading) {
        RdxPrintLog(RDX_LOG_DEBUG, RDX_LOG_MODULE,
                    "1 set m_nVideoEosFlag to 1. m_nLastDecFrameID %d,m_nVideoEosId %d\n", m_nLastShownId.load(), nId);
        // The number is stored before the flag, and both before the marker goes in, because the
        // last picture may be shown while the marker is still waiting.
        m_nEosFrameId = nId;
        m_bEos = 1;
    }
    int nRet = 0;
    // The marker waits for room like any file frame.
    for (int i = 0; i < 100 && !m_bStopped; ++i) {
        nRet = InStages()->VdInputVideoData(m_nVdPort, &tEos);
        // Only code 11 is tried again, every 10 ms up to 100 times, so about one second at most.
        // Stopping the port ends the wait early.
        if (nRet != 11) {
            break;
        }
        usleep(10000);
    }
    if (!bFromReading) {
        return nRet;
    }
    // Shown already, or not every picture is decoded: the file has ended now.
    if ((m_nLastShownId.load() == nId || m_nDecodeFrameType == 1 || m_nDecodeFrameType == 2) &&
        m_bEos.exchange(0) != 0 && m_tFileEnd.pf != nullptr) {
        // The exchange in the condition has taken the flag, so the end is reported once even if
        // another thread sees the last picture at the same moment.
        reinterpret_cast<PFFileEndCallBack>(m_tFileEnd.pf)(m_nPort, m_tFileEnd.pUser);
    }
    return nRet;
}

/* ---- seeking ---- */

int CVXDevProxy::ResetFileDecode(bool bHeld)
{
    IVXProxyInputStages *pSt = InStages();
    if (!m_bDecoderOpened) {
        return OpenDecoderForInput() == 1 ? 0 : m_nLastError;
    }
    // The decode stream empties its buffers only while it does not run.
    const bool bResume = pSt->VdPauseVideoDec(m_nVdPort) == 0 && !bHeld;
    int nRet = m_pStages->VdResetBuffer(m_nVdPort, 1);
    if (nRet == 0) {
        nRet = m_pStages->VdResetBuffer(m_nVdPort, 3);
    }
    // The decoder is resumed even if a reset failed, or playback would stay stuck. The reset's
    // error is the one returned.
    const int nResume = bResume ? pSt->VdResumeVideoDec(m_nVdPort) : 0;
    return nRet != 0 ? nRet : nResume;
}

// Restarts the reader near nMs and feeds frames until the wanted one has gone in, then drains the
// decoder and waits until m_bSeeking is cleared. It routes the video frames on the way as well,
// because later pictures may depend on them. The callers shown hold no picture back themselves;
// they rely on m_bSeeking and m_dwSeekStopTs being set here.
int CVXDevProxy::AsfReadFrames(int nMs, bool bBackwards, bool bHeld)
{
    static const char *const kMethod = "CVXDevProxy::AsfReadFrames";
    if (nMs < 0 || static_cast<uint32_t>(nMs) > m_dwTotalMs) {
        return VXPROXY_ERR_RANGE;
    }
    uint32_t dwMs = static_cast<uint32_t>(nMs);
    if (!m_bAudioOnly && m_nVideoStream >= 0) {
        // Cuts the target to the times at which video exists. With video from 40 to 59960 ms in a
        // file of 60000, a seek to 0 goes to 40 and one to 60000 goes to 59960.
        const uint32_t dwCut = dwMs < m_dwFirstVideoTs ? m_dwFirstVideoTs : dwMs > m_dwLastVideoTs ? m_dwLastVideoTs : dwMs;
        if (dwCut != dwMs) {
            RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "[%d]<%s> CutOffTime:%d; videotime:%d-%d\n", m_nPort, kMethod,
                        static_cast<int>(dwCut), static_cast<int>(m_dwFirstVideoTs), static_cast<int>(m_dwLastVideoTs));
            dwMs = dwCut;
        }
    }
    u16 wRet = m_pReader->Stop();
    if (wRet == 0) {
        wRet = m_pReader->Start(dwMs, 0, m_bAudioOnly ? 0 : 1);
    }
    if (wRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> reader start %d", m_nPort, kMethod, wRet);
        return wRet;
    }
    // Takes the seek flag in one step and refuses if it was already set. From here on every way
    // out has to clear it.
    if (m_bSeeking.exchange(1) != 0) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> seek running", m_nPort, kMethod);
        return VXPROXY_ERR_STATE;
    }
    // A file that had reached its end is no longer there after a seek; AtEnd and the test after
    // the loop both read this.
    m_nLastFrameType = 0;
    if (!m_bAudioOnly) {
        const int nRet = ResetFileDecode(bHeld);
        if (nRet != 0) {
            m_bSeeking = 0;
            return nRet;
        }
    }
    int nResult = 0;
    bool bRouted = false;
    tagRawData tLast;
    memset(&tLast, 0, sizeof(tLast));
    for (;;) {
        tagRawData tRaw;
        int nType = 0;
        int nStream = -1;
        const int nRet = ReadFileFrame(&tRaw, &nType, &nStream);
        if (nRet == kUnknownMedia) {
            nResult = kUnknownMedia;
            break;
        }
        if (nRet != 0) {
            // Frames fed so far lead to no picture, so they are thrown out of the decoder again.
            m_pStages->VdResetBuffer(m_nVdPort, 1);
            RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]<%s> GetNextFrame eos:%d %d", m_nPort, kMethod, nRet, nType);
            nResult = kNoFurtherFrame;
            break;
        }
        if (nStream < 0) {
            continue;
        }
        const bool bEnd = nType == VXM_PLAY_END;
        // Audio of a file with video is skipped during the seek, as it would play before the
        // picture arrives. In an audio-only file frames are skipped until the target, the last
        // audio time or the end, and the frame found there is routed.
        if (!m_atFileStream[nStream].bVideo) {
            if (!m_bAudioOnly) {
                RdxPrintLog(RDX_LOG_DEBUG, RDX_LOG_MODULE, "[%d]<%s> mediatype:%d \n", m_nPort, kMethod,
                            tRaw.byMediaType);
            } else if (tRaw.dwTimeStamp >= dwMs || tRaw.dwTimeStamp >= m_dwLastAudioTs || bEnd) {
                ASFFrameProcess(&tRaw, bEnd ? nType : 0);
                m_dwSeekStopTs = tRaw.dwTimeStamp;
                bRouted = true;
                break;
            }
            if (bEnd) {
                nResult = kNoFurtherFrame;
                break;
            }
            continue;
        }
        RdxPrintLog(RDX_LOG_DEBUG, RDX_LOG_MODULE, "[%d]<%s> GetNextFrame PresentationTime %d\n", m_nPort, kMethod,
                    static_cast<int>(tRaw.dwTimeStamp));
        // Backwards, the frame at the target is not wanted, only those before it. For target 1000
        // and frames at 920, 960 and 1000, the first two are routed and 1000 ends the loop. If the
        // very first frame is already at the target, there is nothing earlier to show.
        if (bBackwards && tRaw.dwTimeStamp >= dwMs) {
            if (!bRouted) {
                m_pStages->VdResetBuffer(m_nVdPort, 1);
                RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]<%s> no time back:%d<=%d\n", m_nPort, kMethod,
                            static_cast<int>(tRaw.dwTimeStamp), static_cast<int>(dwMs));
                nResult = kNoFurtherFrame;
            }
            m_dwSeekStopTs = tRaw.dwTimeStamp;
            break;
        }
        // Only the file's real last frame keeps its end type.
        ASFFrameProcess(&tRaw, bEnd && tRaw.dwTimeStamp >= m_dwLastVideoTs ? nType : 0);
        bRouted = true;
        tLast = tRaw;
        // Forwards, the frame that reaches the target is routed before the loop ends: with frames
        // at 920, 960 and 1010, a seek to 1000 ends on 1010. The second test stops at the last
        // picture if none reaches the target.
        if (tRaw.dwTimeStamp >= dwMs || tRaw.dwTimeStamp >= m_dwLastVideoTs) {
            m_dwSeekStopTs = tRaw.dwTimeStamp;
            break;
        }
        if (bEnd) {
            RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "[%d]<%s> mediatype:%d GetNextFrame eos:%d %d\n", m_nPort,
                        kMethod, tRaw.byMediaType, nRet, nType);
            nResult = kNoFurtherFrame;
            break;
        }
    }
    if (m_bAudioOnly || !bRouted || m_nLastFrameType == VXM_PLAY_END) {
        // Nothing to confirm: no video went to the decoder, or the file's end
        // marker flushed it already.
        m_bSeeking = 0;
        return nResult;
    }
    // The number of the last frame fed, which marks the picture that completes the seek.
    m_nSeekEndId = static_cast<int>(m_dwVideoFrameId);
    if (bHeld) {
        // A held decoder has only collected the frames so far; it must run now to reach the
        // picture. ReadBackTo pauses it again afterwards.
        InStages()->VdResumeVideoDec(m_nVdPort);
    }
    // Without the marker the decoder could keep the last picture back while waiting for more
    // input, and the seek would time out.
    FileEos(&tLast, false);
    usleep(kSeekSettleUs);
    int nWaited = 0;
    while (nResult == 0 && m_bSeeking.load() != 0 && nWaited < kSeekWaitMs) {
        usleep(kSeekCheckUs);
        nWaited += static_cast<int>(kSeekCheckUs / 1000);
    }
    // Ends the seek and finds out in the same step whether it was still unconfirmed, so a
    // confirmation at the last moment is not reported as a timeout.
    if (m_bSeeking.exchange(0) != 0 && nResult == 0) {
        RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE,
                    "[%d]ASFReadCallBack out of time mediatype:%d time:%d; key:%d len:%d; time:%d CutOffTime: %d, "
                    "wait: %d",
                    m_nPort, tLast.byMediaType, static_cast<int>(tLast.dwTimeStamp), tLast.byFrameType,
                    static_cast<int>(tLast.dwDataSize), static_cast<int>(m_dwSeekStopTs), static_cast<int>(dwMs),
                    nWaited);
        nResult = kSeekTimeout;
    }
    return nResult;
}

// Seeks to a time in milliseconds. The file lock is held to the end, so the reading thread cannot
// take frames from the moved reader, and the queries for time and position wait as well. Only a
// file that has been started can be moved.
int CVXDevProxy::SetPlayTime(int nMs)
{
    static const char *const kMethod = "CVXDevProxy::SetPlayTime";
    SetPlaySpeed(4);
    CAutoLock tFile(&m_tFileLock);
    if (nMs < 0 || static_cast<uint32_t>(nMs) > m_dwTotalMs) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> time %d above total %d", m_nPort, kMethod, nMs,
                    static_cast<int>(m_dwTotalMs));
        return VXPROXY_FILE_FAIL(kMethod, VXPROXY_ERR_RANGE);
    }
    if (m_nState == 0) {
        return VXPROXY_FILE_FAIL(kMethod, VXPROXY_ERR_STATE);
    }
    if (m_pReader == nullptr) {
        return VXPROXY_FILE_FAIL(kMethod, kNoFile);
    }
    // A paused file stays paused: its decoder runs only for the seek.
    const int nBefore = m_nState;
    // Puts the port into the paused state for the seek, so that the reading thread idles instead
    // of queueing for the lock.
    m_nState = 2;
    IVXProxyInputStages *pSt = InStages();
    if (nBefore == 2 && m_bDecoderOpened) {
        pSt->VdResumeVideoDec(m_nVdPort);
    }
    const int nRet = AsfReadFrames(nMs, false);
    if (nBefore == 2 && m_bDecoderOpened) {
        pSt->VdPauseVideoDec(m_nVdPort);
    }
    // Also runs after a failed seek, so the port is never left paused by mistake. A state other
    // than 2 before the seek ends as 1, playing.
    m_nState = nBefore == 2 ? 2 : 1;
    if (nRet != 0) {
        return VXPROXY_FILE_FAIL(kMethod, nRet);
    }
    return 1;
}

int CVXDevProxy::SetPlayPos(float fPos)
{
    // Written as a negated range so that a NaN, for which every comparison is false, is refused
    // too.
    if (!(fPos >= 0.0f && fPos <= 1.0f)) {
        return VXPROXY_FILE_FAIL("CVXDevProxy::SetPlayPos", VXPROXY_ERR_RANGE);
    }
    // The fraction is taken of the total time and rounded down: 0.5 of 60000 ms gives 30000.
    return SetPlayTime(static_cast<int>(fPos * static_cast<float>(m_dwTotalMs)));
}

int CVXDevProxy::GetTotalFrameNum()
{
    CAutoLock tFile(&m_tFileLock);
    // Asks for the reader, not for m_bFile, so a WAV file gives -1 here although GetTotalTime
    // answers 0 for it.
    if (m_pReader == nullptr) {
        m_nLastError = kNoFile;
        return -1;
    }
    return m_nTotalFrames;
}

int CVXDevProxy::GetTotalTime()
{
    CAutoLock tFile(&m_tFileLock);
    if (!m_bFile) {
        m_nLastError = kNoFile;
        return -1;
    }
    return static_cast<int>(m_dwTotalMs);
}

// Returns a fraction of the total time: 15000 of 60000 ms gives 0.25. No file gives -2, which
// cannot be mistaken for a position.
float CVXDevProxy::GetPlayPos()
{
    CAutoLock tFile(&m_tFileLock);
    if (!m_bFile) {
        m_nLastError = kNoFile;
        return -2.0f;
    }
    // A WAV file has no known total; this avoids dividing by zero.
    if (m_dwTotalMs == 0) {
        return 0.0f;
    }
    const int64_t llAt = m_bAudioOnly ? static_cast<int64_t>(m_dwLastRoutedTs.load()) : m_llLastDecVideoTs.load();
    return static_cast<float>(llAt) / static_cast<float>(m_dwTotalMs);
}

// Key frame positions are not offered for files: the arguments are ignored and the output is not
// written.
int CVXDevProxy::GetKeyFramePos(int, int, void *)
{
    m_nLastError = kNotSupported;
    return 0;
}

int CVXDevProxy::GetNextKeyFramePos(int, int, void *)
{
    m_nLastError = kNotSupported;
    return 0;
}

// Puts another file interface in place for play control, or the idle one for null, and keeps
// m_bFile in step with it. The pointer is only stored, so the object must outlive its use, and
// m_pReader is not touched.
void CVXDevProxy::AttachFile(IVXProxyFileReader *pReader)
{
    CAutoLock tFile(&m_tFileLock);
    m_pFile = pReader != nullptr ? pReader : &m_tIdleFile;
    m_bFile = pReader != nullptr ? 1 : 0;
}

// The port's local recording: its own record fed from the input path, the
// pre-record cache written into a file in one go, and the interface's older
// start, whose file gets no frames.
#include <string.h>

#include "core/api/rdxengine.h"
#include "core/proxy/vxdevproxy.h"
#include "core/proxy/vxfilerelease.h"
#include "mediafile/vxmfileif.h"

// Runs the port's live record, the one-off dump of the cache, and the older writer.
// StartLocalRecordExt either arms the live record, which RecordFrame then feeds until
// StopLocalRecord, or calls DumpCacheToFile, which opens, fills and closes its file within the
// call. m_bRecord marks the live record as running, and TransRecording tells whether the
// re-encoder or m_tFileRecord holds it. The video part of ConfigReEncode must come before the
// start, since the start picks between those two. StartLocalRecord shares none of this and keeps
// its state in m_pOldWriter.
#define VXPROXY_RECORD_FAIL(method, code) Fail(method, code, __FILE_NAME__, __LINE__)

namespace {
const int kRecordStart = 0;
const int kRecordCache = 1;
const int kMinLimitKB = 1024;
const int kNoFrameRead = 31;
const uint32_t kVideoFrameArea = 0x200000;
const uint32_t kAudioFrameArea = 102400;
}  // namespace

int CVXDevProxy::StartLocalRecordExt(const char *szName, int nType, int nStreamType, int nLimitKB, int bFirstVideo)
{
    static const char *const kMethod = "CVXDevProxy::StartLocalRecordExt";
    const int nLen = szName != nullptr ? static_cast<int>(strlen(szName)) : 0;
    RdxPrintLog(RDX_LOG_DEBUG, RDX_LOG_MODULE,
                "StartLocalRecordExt.Filename:%s,iFileLen:%d,record type:%d,stream type:%d,bFirstVideoFrame:%d",
                szName != nullptr ? szName : "", nLen, nType, nStreamType, bFirstVideo);
    // A limit of -1 skips the size checks. Any other limit must be at least 1024 and is refused
    // outright when m_bFile is set, so with m_bFile clear 1023 fails and 1024 passes.
    if (nStreamType != 0 || (nLimitKB != -1 && (nLimitKB < kMinLimitKB || m_bFile)) ||
        (bFirstVideo != 0 && bFirstVideo != 1)) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "StartLocalRecordExt,param error");
        return VXPROXY_RECORD_FAIL(kMethod, VXPROXY_ERR_RANGE);
    }
    if (nType == kRecordStart) {
        m_tVideoReEnc.SetPort(m_nPort);
        // A configured re-encoder records what it encodes instead.
        const int nRet = m_tVideoReEnc.NeedTransRecord() ? m_tVideoReEnc.StartLocalRecordExt(nLimitKB, szName, bFirstVideo)
                                                         : m_tFileRecord.Init(szName, nLimitKB);
        if (nRet != 0) {
            return VXPROXY_RECORD_FAIL(kMethod, nRet);
        }
        // Stored before m_bRecord is raised, because RecordFrame reads it as soon as it sees the
        // flag.
        m_bRecFirstVideo = bFirstVideo;
        m_bRecord = 1;
        return 1;
    }
    if (nType == kRecordCache) {
        const int nRet = DumpCacheToFile(szName, nLimitKB, bFirstVideo);
        // The dump reports success as 0, while callers of this method expect 1, so the result is
        // turned round here.
        return nRet == 0 ? 1 : VXPROXY_RECORD_FAIL(kMethod, nRet);
    }
    RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<startrecord>input nRecordType %d error.", m_nPort, nType);
    return VXPROXY_RECORD_FAIL(kMethod, VXPROXY_ERR_RANGE);
}

// Copies the cache into private rings, then merges them by time stamp into one file. Returns 0 or
// an error code and leaves the call to Fail to its caller. The live record's m_bRecord and
// m_tFileRecord are not touched.
int CVXDevProxy::DumpCacheToFile(const char *szName, int nLimitKB, int bFirstVideo)
{
    const int nLen = szName != nullptr ? static_cast<int>(strlen(szName)) : 0;
    // Tested before tRecord.Init, so a port without a cache leaves before any record is opened.
    if (!m_tCache.IsSetUp()) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<startrecord>Cache buffer not created", m_nPort);
        return VXPROXY_ERR_STATE;
    }
    TFileRecord tRecord;
    int nRet = tRecord.Init(szName, nLimitKB);
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE,
                    "[%d]<startrecord>Cache buffer create file failed.Filename:%s,iFileLen:%d,bRet:%d", m_nPort,
                    szName != nullptr ? szName : "", nLen, nRet);
        return nRet;
    }
    // Clone order: video, first audio, second audio (the cache's slots).
    static const char *const s_aszHeld[RDX_CACHE_SLOTS] = {"[%d]<startrecord>Cahced Video Size:%d",
                                                           "[%d]<startrecord>Cached Audio1 Size:%d",
                                                           "[%d]<startrecord>Cached Audio2 Size:%d"};
    static const char *const s_aszClone[RDX_CACHE_SLOTS] = {"[%d]<startrecord>Cache Video Clone init fail.",
                                                            "[%d]<startrecord>Cache Audio1 Clone init fail.",
                                                            "[%d]<startrecord>Cache Audio2 Clone init fail."};
    static const char *const s_aszWrite[RDX_CACHE_SLOTS] = {"[%d]<startrecord>record a Cache Video frame failed",
                                                            "[%d]<startrecord>record a Cahce Audio1 frame failed",
                                                            "[%d]<startrecord>record a Cahce Audio2 frame failed"};
    CLoopBuf atClone[RDX_CACHE_SLOTS];
    CLoopBuf *apClone[RDX_CACHE_SLOTS] = {};
    for (int i = 0; i < RDX_CACHE_SLOTS && nRet == 0; ++i) {
        const uint32_t dwHeld = m_tCache.HeldBytes(i);
        RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, s_aszHeld[i], m_nPort, static_cast<int>(dwHeld));
        // An empty slot keeps its null entry in apClone. CopyOut is handed that null, and the
        // merge below passes over it.
        if (dwHeld == 0) {
            continue;
        }
        // The whole ring: frames that arrive meanwhile fit as well.
        if (atClone[i].Init(m_tCache.RingSize(i), i == RDX_CACHE_SLOT_VIDEO ? kVideoFrameArea : kAudioFrameArea) != 0) {
            RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, s_aszClone[i], m_nPort);
            // Setting nRet ends this loop through its condition and skips the copy and the merge,
            // yet still reaches the clean-up at the end.
            nRet = 6;
        }
        apClone[i] = &atClone[i];
    }
    if (nRet == 0) {
        nRet = m_tCache.CopyOut(apClone[0], apClone[1], apClone[2]);
    }
    uint64_t aqwRead[RDX_CACHE_SLOTS] = {};
    bool bFrame = false;
    while (nRet == 0) {
        // The oldest pending frame goes first; on equal times audio 1, video, audio 2.
        static const int s_anTieOrder[RDX_CACHE_SLOTS] = {RDX_CACHE_SLOT_AUDIO1, RDX_CACHE_SLOT_VIDEO,
                                                          RDX_CACHE_SLOT_AUDIO2};
        int nPick = -1;
        uint64_t qwPick = 0;
        // Each round looks at the head of every ring without removing it (second argument 0), then
        // takes out only the winner (second argument 1). With audio 1 at 200, video at 200 and
        // audio 2 at 100, audio 2 goes first, then audio 1, then video, if no earlier frames
        // follow.
        for (int nSlot : s_anTieOrder) {
            tagRawData tHead;
            if (apClone[nSlot] == nullptr || apClone[nSlot]->ReadAFrame(&tHead, 0) != 0) {
                continue;
            }
            // The strict comparison is what keeps the tie order: an equal time stamp does not
            // displace a slot tried earlier.
            if (nPick < 0 || tHead.qwRawTimeStamp < qwPick) {
                nPick = nSlot;
                qwPick = tHead.qwRawTimeStamp;
            }
        }
        // No ring has a frame left, which is the normal end of the merge.
        if (nPick < 0) {
            break;
        }
        tagRawData tFrame;
        if (apClone[nPick]->ReadAFrame(&tFrame, 1) != 0) {
            continue;
        }
        aqwRead[nPick]++;
        // Set for a frame read, whatever WriteFrame then returns; the method's result rests on
        // this flag.
        bFrame = true;
        if (tRecord.WriteFrame(&tFrame, bFirstVideo) != 0) {
            RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, s_aszWrite[nPick], m_nPort);
        }
    }
    if (nRet == 0) {
        RdxPrintLog(RDX_LOG_DEBUG, RDX_LOG_MODULE,
                    "[%d]<startrecord>Cache buffer read over.video:%llu,audio1:%llu,audio2:%llu,bframe:%d", m_nPort,
                    static_cast<unsigned long long>(aqwRead[0]), static_cast<unsigned long long>(aqwRead[1]),
                    static_cast<unsigned long long>(aqwRead[2]), bFrame ? 1 : 0);
        // A merge that found no frame at all is reported as 31, even though the copy itself
        // worked.
        nRet = bFrame ? 0 : kNoFrameRead;
    }
    // Failures after the rings are declared travel in nRet rather than by return, so they all pass
    // through here. A return added above would skip these calls and the closing of the record.
    for (CLoopBuf &t : atClone) {
        t.Uninit();
    }
    tRecord.Uninit();
    RdxPrintLog(RDX_LOG_DEBUG, RDX_LOG_MODULE,
                "[%d]end StartLocalRecordExt.Filename:%s,iFileLen:%d,record type:%d,stream type:%d,bFirstVideoFrame:%d",
                m_nPort, szName != nullptr ? szName : "", nLen, kRecordCache, 0, bFirstVideo);
    return nRet;
}

void CVXDevProxy::RecordFrame(const tagRawData *ptFrame)
{
    // While the re-encoder is recording, input frames are not written here, as the file then
    // belongs to it. The result of WriteFrame is dropped, so a failed write does not stop the
    // record.
    if (m_bRecord.load() != 0 && !m_tVideoReEnc.TransRecording()) {
        m_tFileRecord.WriteFrame(ptFrame, m_bRecFirstVideo);
    }
}

int CVXDevProxy::StopLocalRecord()
{
    static const char *const kMethod = "CVXDevProxy::StopLocalRecord";
    // Nothing running gives 0 without setting an error, against 1 for a record that was stopped.
    if (m_bRecord.load() == 0) {
        return 0;
    }
    const int nRet = m_tVideoReEnc.TransRecording() ? m_tVideoReEnc.StopLocalRecord() : m_tFileRecord.Uninit();
    // On failure m_bRecord stays set, so the stop can be called again, and the video part of
    // ConfigReEncode goes on being refused.
    if (nRet != 0) {
        return VXPROXY_RECORD_FAIL(kMethod, nRet);
    }
    m_bRecord = 0;
    return 1;
}

namespace {
// The video part of the re-encode record, from byte 40.
TVEncParam VideoParams(const uint8_t *pby)
{
    // Both readers put little-endian values together byte by byte, so the record needs no
    // alignment. Bytes 0x80 0x07 give 0x0780, which is 1920.
    auto u16 = [pby](int n) { return static_cast<int32_t>(pby[n] | pby[n + 1] << 8); };
    auto s32 = [pby](int n) {
        // Each byte is widened to unsigned before the shift, because a top byte of 0x80 or more
        // would not fit a signed int when moved up by 24. Four bytes of 0xFF come out as -1.
        return static_cast<int32_t>(static_cast<uint32_t>(pby[n]) | static_cast<uint32_t>(pby[n + 1]) << 8 |
                                    static_cast<uint32_t>(pby[n + 2]) << 16 | static_cast<uint32_t>(pby[n + 3]) << 24);
    };
    TVEncParam t = {};
    // The fields follow one another without gaps: 4 bytes at 40, six 16-bit values from 44, 4
    // bytes at 56 and two 16-bit values from 60. The last byte read is 63, so the caller's record
    // must hold at least 64 bytes.
    t.l32Type = s32(40);
    t.l32Fps = u16(44);
    t.l32Width = u16(46);
    t.l32Height = u16(48);
    t.l32Key = u16(50);
    t.l32Profile = u16(52);
    t.l32Level = u16(54);
    t.l32BitRate = s32(56);
    t.l32Qp = u16(60);
    t.l32BFrames = u16(62);
    return t;
}
}  // namespace

// Takes the part to configure from the low four bits of nType: 0 and 2 are the two audio
// re-encoders, 1 is video. The record carries no length, so the caller must supply enough bytes
// for the part it names.
int CVXDevProxy::ConfigReEncode(void *pRecord, int nType)
{
    static const char *const kMethod = "CVXDevProxy::ConfigReEncode";
    m_tVideoReEnc.SetPort(m_nPort);
    // An nType of 0x11 means video with hardware acceleration on, and 0x01 means video with it
    // off; the next four bits are read further down and matter for video only.
    const int nWhat = nType & 0xF;
    if (nWhat == 0 || nWhat == 2) {
        // The audio part: the target media type as a 32-bit word at byte 0.
        const uint8_t *pby = static_cast<const uint8_t *>(pRecord);
        // A null record gives VXAREENC_NONE for audio, whereas for video it selects the automatic
        // setting.
        const int nTarget = pby == nullptr ? VXAREENC_NONE : pby[0] | pby[1] << 8 | pby[2] << 16 | pby[3] << 24;
        const int nRet = m_atAudioReEnc[nWhat == 2 ? 1 : 0].Configure(nTarget);
        return nRet == 0 ? 1 : VXPROXY_RECORD_FAIL(kMethod, nRet);
    }
    if (nWhat != 1) {
        return VXPROXY_RECORD_FAIL(kMethod, VXPROXY_ERR_RANGE);
    }
    // The audio parts have returned by now, so only a change to the video settings is refused
    // during a record.
    if (m_bRecord.load() != 0) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s> transrecording can not set reencvideo", m_nPort, kMethod);
        return VXPROXY_RECORD_FAIL(kMethod, VXPROXY_ERR_STATE);
    }
    if (pRecord != nullptr) {
        const TVEncParam t = VideoParams(static_cast<const uint8_t *>(pRecord));
        // Refused parameters are reported rather than taken as set.
        const int nRet = m_tVideoReEnc.ConfigReEncode(&t);
        if (nRet != 0) {
            return VXPROXY_RECORD_FAIL(kMethod, nRet);
        }
    } else {
        m_tVideoReEnc.SetAutomatic();
    }
    // Runs after the parameters are in place; if it fails, they stay as just set although the call
    // reports an error.
    const int nRet = m_tVideoReEnc.EnableHwAcceleration(((nType >> 4) & 0xF) == 1 ? 1 : 0);
    if (nRet != 0) {
        return VXPROXY_RECORD_FAIL(kMethod, nRet);
    }
    return 1;
}

int CVXDevProxy::StartLocalRecord(const char *szPath)
{
    static const char *const kMethod = "CVXDevProxy::StartLocalRecord";
    // A non-null m_pOldWriter is the only sign that this kind of record is running; m_bRecord
    // plays no part.
    if (m_pOldWriter != nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s>[L%d] already recording", m_nPort, kMethod, __LINE__);
        return VXPROXY_RECORD_FAIL(kMethod, VXPROXY_ERR_STATE);
    }
    if (szPath == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s>[L%d] filename null", m_nPort, kMethod, __LINE__);
        return VXPROXY_RECORD_FAIL(kMethod, VXPROXY_ERR_RANGE);
    }
    const size_t nLen = strlen(szPath);
    // The longest path accepted has 255 characters.
    if (nLen >= 256) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s>[L%d] filename too long", m_nPort, kMethod, __LINE__);
        return VXPROXY_RECORD_FAIL(kMethod, VXPROXY_ERR_RANGE);
    }
    // Requires at least one character before the extension: ".mp4" is refused and "a.mp4" passes.
    // It also keeps the step back by four below inside the string.
    if (nLen <= 4) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s>[L%d] filename too short", m_nPort, kMethod, __LINE__);
        return VXPROXY_RECORD_FAIL(kMethod, VXPROXY_ERR_RANGE);
    }
    const char *szExt = szPath + nLen - 4;
    // The comparison is case-sensitive, so ".MP4" is refused.
    if (strcmp(szExt, ".mp4") != 0 && strcmp(szExt, ".m4a") != 0 && strcmp(szExt, ".asf") != 0) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s>[L%d] filename rec file type not vaild\n", m_nPort, kMethod,
                    __LINE__);
        return VXPROXY_RECORD_FAIL(kMethod, VXPROXY_ERR_RANGE);
    }
    IVxmFileWriter::CreateNew(szPath, &m_pOldWriter);
    // Success is judged by the pointer alone; what CreateNew returns is not looked at.
    if (m_pOldWriter == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s>[L%d] IVxmFileWriter::CreateNew NULL", m_nPort, kMethod,
                    __LINE__);
        return VXPROXY_RECORD_FAIL(kMethod, 8);
    }
    u16 wRet = m_pOldWriter->Open(szPath, nullptr, 0);
    // BeginWriting runs only if Open gave 0. Either failure leaves its code in wRet, and the
    // single block below then releases the writer.
    if (wRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s>[L%d] IVxmFileWriter::Open fail[err code:%d]:%s", m_nPort,
                    kMethod, __LINE__, wRet, szPath);
    } else if ((wRet = m_pOldWriter->BeginWriting()) != 0) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "[%d]<%s>[L%d] IVxmFileWriter::BeginWriting fail:%d", m_nPort,
                    kMethod, __LINE__, wRet);
    }
    if (wRet != 0) {
        ReleaseFileWriter(m_pOldWriter);
        // Without this reset the next start would be refused as already recording and would keep a
        // released pointer.
        m_pOldWriter = nullptr;
        return VXPROXY_RECORD_FAIL(kMethod, wRet);
    }
    return 1;
}

int CVXDevProxy::SetReEncodeOsd(const VX_OSD_MODECONFIG *pConfig)
{
    m_tVideoReEnc.SetPort(m_nPort);
    // The code from SetOsd is handed back as it is, without going through Fail.
    return m_tVideoReEnc.SetOsd(pConfig);
}

/*
 * Takes a port's decoded pictures, passes them to an encoder port and hands the encoded frames to
 * a transcoded record, a user callback and dump files. The encoder port is opened by the first
 * picture that has a consumer; settings made before that are kept in members and applied then,
 * while later ones go straight to the open port. Each picture passes a statistics gate that may
 * skip it. Encoded frames come back through a static callback, which rebuilds them as raw frames
 * with stamps counted from zero. The output lock covers what that callback shares with the
 * configuration calls: the user callback, the timestamp converter and the dump files.
 */
#include "core/proxy/vxvideoreenc.h"

#include <string.h>

#include <string>

#include "rdxlog.h"
#include "rdxtime.h"
#include "vxveapi.h"

namespace {
const char *const kLog = "VideoReEncode";
// Length of the period over which EncStatistics measures the encode interval.
const uint64_t kCalcPeriodMs = 5000;
// A picture coming more than this after the one before it is encoded whatever the measured
// interval says.
const uint64_t kGapMs = 1000;
const int kTypeNotEncodable = 47;

// The start for ParamsFromPicture, which overwrites size, frame rate and bit rate and leaves the
// other values as they stand here.
const TVEncParam kDefaults = {25, 0, 4000, 1920, 1080, 0, 75, 77, 11, 0, 106, 0};

// Media types an explicit configuration may ask for. The list is wider than the one OpenEncoder
// accepts from a picture, which is 26, 106 and 111.
bool Encodable(int nType)
{
    return nType == 14 || nType == 26 || nType == 97 || nType == 106 || nType == 107 || nType == 111;
}
}  // namespace

CVideoReEncode::CVideoReEncode()
    : m_nPort(-1), m_nEncPort(-1), m_bRecFirstVideo(0), m_dwFrameCounter(0), m_dwSeen(0), m_dwEncInputs(0),
      m_dwEncInputsTotal(0), m_dwEncFull(0), m_qwEncInterval(0), m_bKeptUp(1), m_qwFirst(0), m_qwPrev(0), m_qwCur(0),
      m_qwLastEnc(0), m_qwLastCalc(0), m_dwOutFrameRate(25), m_pfClock(VDMilliseconds), m_pfCallback(nullptr),
      m_pUser(nullptr), m_bConfigured(0), m_bAutomatic(0), m_bHw(0), m_bTransRecord(0), m_tParam(kDefaults),
      m_nStatMode(0), m_tOsd{}, m_szOsdFont{}, m_apfDump{}, m_nLastWidth(0), m_nLastHeight(0), m_nLastPixel(0)
{
    // Stamps count as milliseconds, so the converter adds up their differences unscaled.
    // TsConvReset keeps the rate, so this one assignment holds for every later record.
    m_tTsConv.nRate = VX_TS_RATE_MS;
}

CVideoReEncode::~CVideoReEncode()
{
    // The encoder holds this object as its callback's user pointer, so the port has to be closed
    // before the members go.
    Release();
}

void CVideoReEncode::SetCallback(void (*pf)(int, __tVXFrameInfo *, void *), void *pUser)
{
    // Function and user pointer change together, so the encoder's thread cannot pair a new
    // function with an old pointer. The callback runs under this same lock: once this returns the
    // old one is no longer running, and a callback must not call this method or SetDump itself.
    std::lock_guard<std::mutex> tGuard(m_tOutLock);
    m_pfCallback = pf;
    m_pUser = pUser;
}

void CVideoReEncode::SetClock(PFVxReEncClock pf)
{
    // Stamps already taken are kept and later subtracted from the new clock's values, so a change
    // of clock belongs before the first picture or after ClearTiming.
    m_pfClock = pf != nullptr ? pf : VDMilliseconds;
}

// Makes EncStatistics start over: with m_qwFirst at 0 the next picture counts as the first and is
// encoded. The running totals m_dwEncInputsTotal, m_dwEncFull and m_dwDecisions are not touched.
void CVideoReEncode::ClearTiming()
{
    m_dwSeen = 0;
    m_dwEncInputs = 0;
    m_qwEncInterval = 0;
    m_bKeptUp = 1;
    m_qwFirst = 0;
    m_qwPrev = 0;
    m_qwCur = 0;
    m_qwLastEnc = 0;
    m_qwLastCalc = 0;
}

int CVideoReEncode::ConfigReEncode(const TVEncParam *pt)
{
    static const char *const kMethod = "CVideoReEncode::ConfigReEncode";
    // All checks come before the first assignment, so a refused configuration leaves the current
    // one in force.
    if (pt->l32Fps < 1 || pt->l32Fps > 60 || pt->l32BitRate < 1 || pt->l32BitRate > 100000 || pt->l32Width < 1 ||
        pt->l32Width > 4096 || pt->l32Height < 1 || pt->l32Height > 2160) {
        return 1;
    }
    if (!Encodable(pt->l32Type)) {
        return kTypeNotEncodable;
    }
    // An explicit configuration ends a pending SetAutomatic, which would otherwise overwrite these
    // parameters at the next picture.
    m_bAutomatic = 0;
    m_tParam = *pt;
    if (m_nEncPort != -1) {
        RdxPrintLog(RDX_LOG_WARN, kLog, "[%d]<%s>[L%d] SetEncParam w:%d,h:%d,enc type:%d,frame rate:%d", m_nPort,
                    kMethod, __LINE__, pt->l32Width, pt->l32Height, pt->l32Type, pt->l32Fps);
        const int nRet = VXVE_SetEncParam(static_cast<unsigned>(m_nEncPort), pt->l32Fps, pt->l32Cap, pt->l32BitRate,
                                          pt->l32Width, pt->l32Height, pt->l32Qp, pt->l32Key, pt->l32Profile,
                                          pt->l32Level, pt->l32BFrames, pt->l32Type, pt->l32MD5);
        if (nRet != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kLog, "[%d]<%s> VXVE_SetEncParam fail: %d", m_nPort, kMethod, nRet);
            return nRet;
        }
    }
    // From here OpenEncoder uses m_tParam as it is instead of deriving it from the picture, and
    // NeedTransRecord answers true.
    m_bConfigured = 1;
    m_dwOutFrameRate = static_cast<uint32_t>(pt->l32Fps);
    return 0;
}

void CVideoReEncode::SetAutomatic()
{
    // Nothing reaches the encoder yet, since the parameters need a picture. The next
    // InputVideoData derives them and clears m_bAutomatic again.
    m_bConfigured = 0;
    m_bAutomatic = 1;
}

int CVideoReEncode::EnableHwAcceleration(int bOn)
{
    static const char *const kMethod = "CVideoReEncode::EnableHwAcceleration";
    if (bOn == m_bHw) {
        return 0;
    }
    // An open port is stopped, switched and started again with the parameters it had. Without a
    // port the choice is just stored, and OpenEncoder applies it.
    if (m_nEncPort != -1) {
        const unsigned nEnc = static_cast<unsigned>(m_nEncPort);
        int nRet = VXVE_StopEncode(nEnc);
        if (nRet != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kLog, "[%d]<%s> VXVE_StopEncode fail: %d; ", m_nPort, kMethod, nRet);
            return nRet;
        }
        nRet = VXVE_EnableHwAcceleration(nEnc, bOn);
        if (nRet != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kLog, "[%d]<%s> VXVE_EnableHwAcceleration fail: %d", m_nPort, kMethod, nRet);
            return nRet;
        }
        RdxPrintLog(RDX_LOG_WARN, kLog, "[%d]<%s>[L%d] StartEncode w:%d,h:%d,enc type:%d,frame rate:%d", m_nPort,
                    kMethod, __LINE__, m_tParam.l32Width, m_tParam.l32Height, m_tParam.l32Type, m_tParam.l32Fps);
        nRet = VXVE_StartEncode(nEnc, &m_tParam);
        if (nRet != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kLog, "[%d]<%s> VXVE_StartEncode fail: %d; ", m_nPort, kMethod, nRet);
            return nRet;
        }
    }
    // The measured interval belongs to the former encoder mode. m_bHw changes only here, after
    // every step succeeded, so a failed call can be repeated with the same value and is not taken
    // for a no-op.
    ClearTiming();
    m_bHw = bOn;
    return 0;
}

void CVideoReEncode::ParamsFromPicture(const __tVXFrameInfo *pt)
{
    m_tParam = kDefaults;
    m_tParam.l32Width = pt->wWidth;
    m_tParam.l32Height = pt->wHeight;
    m_tParam.l32Fps = pt->wFrameRate != 0 ? pt->wFrameRate : 25;
    // Either side below the limit is enough for the lower step: 704 x 576 gives 1000, 1280 x 720
    // gives 2000, 1920 x 1080 gives 4000, but 1920 x 544 gives 1000 because of its height.
    m_tParam.l32BitRate = pt->wWidth < 1280 || pt->wHeight < 720 ? 1000 : pt->wWidth < 1920 || pt->wHeight < 1080 ? 2000
                                                                                                                : 4000;
}

// Creates and starts the encoder port, applying what was set while there was none. It does not
// clean up after a failure: the port number may already be stored, and InputVideoData closes it.
int CVideoReEncode::OpenEncoder(const __tVXFrameInfo *pt)
{
    static const char *const kMethod = "CVideoReEncode::InputVideoData";
    unsigned nEnc = 0;
    int nRet = VXVE_Create(&nEnc);
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kLog, "[%d]<%s> VXVE_Create fail: %d", m_nPort, kMethod, nRet);
        return nRet;
    }
    m_nEncPort = static_cast<int>(nEnc);
    // Registered before VXVE_StartEncode, so the first encoded frame already finds its receiver.
    nRet = VXVE_SetEncodeCallback(nEnc, pVEncFrameCallBackFun, this);
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kLog, "[%d]<%s> VXVE_SetEncodeCallback fail: %d", m_nPort, kMethod, nRet);
        return nRet;
    }
    nRet = VXVE_EnableHwAcceleration(nEnc, m_bHw);
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kLog, "[%d]<%s> VXVE_EnableHwAcceleration fail: %d; hw:%d", m_nPort, kMethod, nRet,
                    m_bHw);
        return nRet;
    }
    // SetOsd may have been called before the port existed; its stored copy is applied now.
    if (m_tOsd.nEnable == 1) {
        nRet = VXVE_SetOsdParamEx(nEnc, &m_tOsd);
        if (nRet != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kLog, "[%d]<%s> VXVE_SetOsdParamEx fail: %d; osdex:%d", m_nPort, kMethod, nRet,
                        m_tOsd.nEnable);
            return nRet;
        }
    }
    if (!m_bConfigured) {
        ParamsFromPicture(pt);
        // The type is chosen after ParamsFromPicture, which resets all of m_tParam. A type other
        // than these three leaves the default type in place.
        const int nType = static_cast<int>(pt->dwFrameType);
        if (nType != 26 && nType != 106 && nType != 111) {
            RdxPrintLog(RDX_LOG_WARN, kLog, "[%d]<%s> change media type force to h264: %d; ", m_nPort, kMethod, nType);
        } else {
            m_tParam.l32Type = nType;
        }
    }
    RdxPrintLog(RDX_LOG_WARN, kLog, "[%d]<%s>[L%d] StartEncode w:%d,h:%d,enc type:%d,frame rate:%d", m_nPort, kMethod,
                __LINE__, m_tParam.l32Width, m_tParam.l32Height, m_tParam.l32Type, m_tParam.l32Fps);
    nRet = VXVE_StartEncode(nEnc, &m_tParam);
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kLog, "[%d]<%s> VXVE_StartEncode fail: %d; ", m_nPort, kMethod, nRet);
        return nRet;
    }
    // The parameters in force are fresh, so the next picture need not set them a second time.
    m_bAutomatic = 0;
    m_dwOutFrameRate = static_cast<uint32_t>(m_tParam.l32Fps);
    return 0;
}

// Counts the picture and decides whether it is encoded. Pictures are held back only in mode 1, and
// only once a period has given an interval and the encoder took everything in it.
bool CVideoReEncode::EncStatistics()
{
    static const char *const kMethod = "CVideoReEncode::EncStatistics";
    const uint64_t qwNow = m_pfClock();
    m_qwPrev = m_qwCur;
    m_qwCur = qwNow;
    m_dwSeen++;
    // Zero means no picture since ClearTiming. The first one starts the period and is encoded
    // without further tests.
    if (m_qwFirst == 0) {
        m_qwFirst = m_qwLastCalc = m_qwLastEnc = qwNow;
        RdxPrintLog(RDX_LOG_WARN, kLog, "[%d]<%s> mode %d; firstframe:%llu", m_nPort, kMethod, m_nStatMode,
                    static_cast<unsigned long long>(qwNow));
        return true;
    }
    if (qwNow - m_qwLastCalc >= kCalcPeriodMs) {
        // A period without accepted pictures keeps the old interval and avoids a division by zero.
        // With a picture every 40 ms, 125 are accepted in 5000 ms, which gives 5000 / 125 = 40.
        if (m_dwEncInputs > 0) {
            m_qwEncInterval = (qwNow - m_qwLastCalc) / m_dwEncInputs;
        }
        // The picture that ends the period is counted as seen but not yet given.
        m_bKeptUp = m_dwEncInputs + 1 >= m_dwSeen ? 1 : 0;
        // In that example m_dwSeen is 126 and m_dwEncInputs 125, so 125 + 1 >= 126 holds. One
        // picture skipped or refused makes it 125 >= 126, and the whole next period is encoded
        // without the interval test.
        RdxPrintLog(RDX_LOG_WARN, kLog,
                    "[%d]<%s> calc mode %d; calctime:%llu, now:%llu,last:%llu, input:%d,%d,out:%d,%d,span:%d,encinput:%d",
                    m_nPort, kMethod, m_nStatMode, static_cast<unsigned long long>(qwNow - m_qwLastCalc),
                    static_cast<unsigned long long>(qwNow), static_cast<unsigned long long>(m_qwLastCalc),
                    static_cast<int>(m_dwSeen), 0, static_cast<int>(m_dwEncInputs), 0,
                    static_cast<int>(m_qwEncInterval), static_cast<int>(m_dwEncInputs));
        m_qwLastCalc = qwNow;
        // The picture that ended the old period is the first of the new one, hence 1 and not 0.
        m_dwSeen = 1;
        m_dwEncInputs = 0;
    }
    // With an interval of 40, a picture 30 ms after the last one chosen is skipped and one at 40
    // ms is taken.
    const bool bEncode = qwNow - m_qwPrev > kGapMs || m_nStatMode != 1 || m_qwEncInterval == 0 || !m_bKeptUp ||
                         qwNow - m_qwLastEnc >= m_qwEncInterval;
    if (bEncode) {
        // Marks the decision, not its success: a picture the encoder then refuses still moves this
        // stamp.
        m_qwLastEnc = qwNow;
    }
    return bEncode;
}

int CVideoReEncode::InputVideoData(const __tVXFrameInfo *pt)
{
    static const char *const kMethod = "CVideoReEncode::InputVideoData";
    bool bCallback = false;
    {
        // Held just for the read. The encoder's callback takes the same lock, so it must be free
        // again before a picture is given to the encoder.
        std::lock_guard<std::mutex> tGuard(m_tOutLock);
        bCallback = m_pfCallback != nullptr;
    }
    // Without a record or a callback nobody would receive the output, so the encoder is not even
    // opened.
    if (pt == nullptr || (!m_bTransRecord.load() && !bCallback)) {
        return 0;
    }
    if (m_nEncPort == -1) {
        const int nRet = OpenEncoder(pt);
        if (nRet != 0) {
            // OpenEncoder may fail after the port was created. Closing it and going back to -1
            // lets the next picture try again from the beginning.
            if (m_nEncPort != -1) {
                VXVE_Close(static_cast<unsigned>(m_nEncPort));
                m_nEncPort = -1;
            }
            return nRet;
        }
    } else if (m_bAutomatic) {
        ParamsFromPicture(pt);
        const TVEncParam &p = m_tParam;
        RdxPrintLog(RDX_LOG_WARN, kLog, "[%d]<%s>[L%d] SetEncParam w:%d,h:%d,enc type:%d,frame rate:%d", m_nPort,
                    kMethod, __LINE__, p.l32Width, p.l32Height, p.l32Type, p.l32Fps);
        const int nRet = VXVE_SetEncParam(static_cast<unsigned>(m_nEncPort), p.l32Fps, p.l32Cap, p.l32BitRate,
                                          p.l32Width, p.l32Height, p.l32Qp, p.l32Key, p.l32Profile, p.l32Level,
                                          p.l32BFrames, p.l32Type, p.l32MD5);
        if (nRet != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kLog, "[%d]<%s> VXVE_SetEncParam fail: %d; ", m_nPort, kMethod, nRet);
            return nRet;
        }
        m_bAutomatic = 0;
    }
    RdxPrintLog(RDX_LOG_DEBUG, kLog,
                "[%d]<%s> ID:%d; Size:%d; Wid:%d; Hgt:%d; Rate:%d; NetTimeStamp:%llu;RawTimeStamp:%llu,mediatype: %d",
                m_nPort, kMethod, pt->nFrameID, static_cast<int>(pt->dwDataLen), pt->wWidth, pt->wHeight,
                pt->wFrameRate, static_cast<unsigned long long>(pt->qwTimeStamp),
                static_cast<unsigned long long>(pt->qwRawTimeStamp), static_cast<int>(pt->dwFrameType));
    // Data kinds 2 and 3 are passed as surfaces, whatever picture format the record names.
    const int nPixel = pt->dwDataKind == 2 || pt->dwDataKind == 3 ? VX_PIX_NV12_SURFACE : static_cast<int>(pt->dwPicFormat);
    // An interval measured for another size or pixel type says nothing about these pictures. The
    // last values start at 0, so the first picture comes through here too.
    if (pt->wWidth != m_nLastWidth || pt->wHeight != m_nLastHeight || nPixel != m_nLastPixel) {
        ClearTiming();
        m_nLastWidth = pt->wWidth;
        m_nLastHeight = pt->wHeight;
        m_nLastPixel = nPixel;
    }
    // A skipped picture is a normal result, so the caller gets 0.
    if (!EncStatistics()) {
        return 0;
    }
    m_dwDecisions++;
    TVEncFrame tFrame;
    memset(&tFrame, 0, sizeof(tFrame));
    tFrame.pbyData = pt->pData;
    // Twelve bits a pixel: 1920 x 1080 gives 3110400 bytes. The length is computed from the size
    // and not taken from dwDataLen.
    tFrame.u32Len = static_cast<uint32_t>(pt->wWidth) * pt->wHeight * 3 / 2;
    tFrame.l32Width = pt->wWidth;
    tFrame.l32Height = pt->wHeight;
    // Cut to the 32 bits the timestamp converter works with; 0x100000028 becomes 0x28. The raw
    // stamp keeps its full width.
    tFrame.u64NetStamp = pt->qwTimeStamp & 0xFFFFFFFFu;
    tFrame.u64RawStamp = pt->qwRawTimeStamp;
    tFrame.u32FrameId = static_cast<uint32_t>(pt->nFrameID);
    tFrame.u32PixelType = static_cast<uint32_t>(nPixel);
    tFrame.u32FrameRate = pt->wFrameRate;
    const int nRet = VXVE_InputVideoData(static_cast<unsigned>(m_nEncPort), &tFrame);
    // Code 11 has its own counter but is still logged and returned like any other failure.
    if (nRet == 11) {
        m_dwEncFull++;
    }
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kLog, "[%d]<%s> VXVE_InputVideoData fail: %d; ", m_nPort, kMethod, nRet);
        return nRet;
    }
    // Counts accepted pictures only. A refused one leaves this behind m_dwSeen, which is how
    // EncStatistics notices that the encoder did not keep up.
    m_dwEncInputs++;
    m_dwEncInputsTotal++;
    return 0;
}

void CVideoReEncode::pVEncFrameCallBackFun(TVEncOutFrame *pt, TVEncMD5Info *ptMD5, void *pUser)
{
    static const char *const kMethod = "CVideoReEncode::pVEncFrameCallBackFun";
    CVideoReEncode *p = static_cast<CVideoReEncode *>(pUser);
    // Tested before p is used, which is why this log line carries no port number.
    if (pt == nullptr || p == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kLog, "<%s> %d %d", kMethod, pt != nullptr, p != nullptr);
        return;
    }
    RdxPrintLog(RDX_LOG_DEBUG, kLog, "[%d]<%s> stream[%d]; time: %llu %llu; key: %d; type: %d; %d*%d size: %d",
                p->m_nPort, kMethod, pt->l32Port, static_cast<unsigned long long>(pt->u64NetStamp),
                static_cast<unsigned long long>(pt->u64RawStamp), pt->l32FrameKind, pt->l32Codec, pt->u16Width,
                pt->u16Height, static_cast<int>(pt->u32Size));
    tagRawData tRaw;
    // The zeroed dwSSRC makes all frames one source for the converter, so a new run begins only
    // after a reset.
    memset(&tRaw, 0, sizeof(tRaw));
    tRaw.pData = pt->pbyData;
    tRaw.dwDataSize = pt->u32Size;
    tRaw.byMediaType = pt->l32Codec == 1 ? 34 : pt->l32Codec == 3 ? 111 : pt->l32Codec == 4 ? 97 : 106;
    // Encoded frames get their own numbering, starting at 1 after construction or Reset,
    // independent of the picture's frame id.
    tRaw.dwFrameID = ++p->m_dwFrameCounter;
    tRaw.dwTimeStamp = static_cast<uint32_t>(pt->u64NetStamp);
    tRaw.byFrameRate = static_cast<uint8_t>(p->m_dwOutFrameRate.load());
    tRaw.qwRawTimeStamp = pt->u64RawStamp;
    tRaw.byFrameType = pt->l32FrameKind == VX_ENC_KIND_KEY ? 0 : 1;
    tRaw.wWidth = pt->u16Width;
    tRaw.wHeight = pt->u16Height;
    std::lock_guard<std::mutex> tGuard(p->m_tOutLock);
    tagRawData tConv;
    // Stamps 5000, 5040 and 5080 after a reset come out as 0, 40 and 80, in both time fields of
    // tConv.
    TsConvConvert(&p->m_tTsConv, &tRaw, true, 0, &tConv);
    if (p->m_bTransRecord.load()) {
        p->m_tFileRecord.WriteFrame(&tConv, p->m_bRecFirstVideo);
    }
    if (p->m_pfCallback != nullptr) {
        __tVXFrameInfo tInfo;
        memset(&tInfo, 0, sizeof(tInfo));
        tInfo.pData = tConv.pData;
        tInfo.dwDataLen = tConv.dwDataSize;
        // Here dwFrameType carries 0 for a key frame and 1 for others, and dwPicFormat the media
        // type. In the pictures given to InputVideoData, dwFrameType is the media type instead.
        tInfo.dwFrameType = tConv.byFrameType;
        tInfo.nFrameID = static_cast<int32_t>(tConv.dwFrameID);
        tInfo.qwTimeStamp = tConv.qwRawTimeStamp;
        // Taken from the encoder's frame, because the converter has overwritten the raw stamp in
        // tConv.
        tInfo.qwRawTimeStamp = pt->u64RawStamp;
        tInfo.dwPicFormat = tConv.byMediaType;
        tInfo.wFrameRate = tConv.byFrameRate;
        tInfo.wWidth = tConv.wWidth;
        tInfo.wHeight = tConv.wHeight;
        p->m_pfCallback(p->m_nPort, &tInfo, p->m_pUser);
    }
    // Testing the first file is enough, since SetDump leaves either all three open or none.
    if (p->m_apfDump[0] != nullptr) {
        fwrite(tConv.pData, 1, tConv.dwDataSize, p->m_apfDump[0]);
        fprintf(p->m_apfDump[1], "%d\n", static_cast<int>(tConv.dwDataSize));
        tagRawData tRecord = tConv;
        // An address has no meaning in a file, so the dumped copy goes without it; tConv keeps its
        // pointer.
        tRecord.pData = nullptr;
        fwrite(&tRecord, 1, sizeof(tRecord), p->m_apfDump[2]);
    }
    if (ptMD5 != nullptr) {
        RdxPrintLog(RDX_LOG_DEBUG, kLog, "[%d]<%s> md5 size: %d", p->m_nPort, kMethod, static_cast<int>(ptMD5->u32Len));
    }
}

bool CVideoReEncode::NeedTransRecord()
{
    RdxPrintLog(RDX_LOG_WARN, kLog, "[%d]<%s> NeedTransRecord: %d %d", m_nPort, "CVideoReEncode::NeedTransRecord",
                m_bConfigured, m_tOsd.nEnable);
    // Only an explicit configuration or an enabled OSD counts; SetAutomatic alone does not.
    return m_bConfigured != 0 || m_tOsd.nEnable == 1;
}

int CVideoReEncode::SetOsd(const VX_OSD_MODECONFIG *pt)
{
    static const char *const kMethod = "CVideoReEncode::SetOsd";
    if (pt == nullptr || (pt->dwMode & VX_OSD_MODE_ENCODE) == 0) {
        return 1;
    }
    if (pt->szFontPath != nullptr && strlen(pt->szFontPath) > VX_OSD_FONTPATH_MAX) {
        return 11;
    }
    // The measured interval belongs to the pictures as they were encoded before this change.
    ClearTiming();
    // The encoder gets a local copy, so a refused configuration leaves m_tOsd and the stored font
    // path as they were.
    VX_OSD_MODECONFIG tKept = *pt;
    if (m_nEncPort != -1) {
        const int nRet = VXVE_SetOsdParamEx(static_cast<unsigned>(m_nEncPort), &tKept);
        if (nRet != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kLog, "[%d]<%s> VXVE_SetOsdParamEx fail: %d", m_nPort, kMethod, nRet);
            return nRet;
        }
    }
    snprintf(m_szOsdFont, sizeof(m_szOsdFont), "%s", pt->szFontPath != nullptr ? pt->szFontPath : "");
    m_tOsd = tKept;
    // The assignment above brought in the caller's pointer. It is turned to the member buffer,
    // because OpenEncoder may use m_tOsd long after the caller's string is gone.
    m_tOsd.szFontPath = pt->szFontPath != nullptr ? m_szOsdFont : nullptr;
    return 0;
}

int CVideoReEncode::SetDump(const char *szPrefix)
{
    std::lock_guard<std::mutex> tGuard(m_tOutLock);
    // Files of an earlier dump are closed first, so a new prefix replaces the old one and null
    // just closes.
    for (FILE *&pf : m_apfDump) {
        if (pf != nullptr) {
            fclose(pf);
            pf = nullptr;
        }
    }
    if (szPrefix == nullptr) {
        return 0;
    }
    static const char *const s_aszExt[3] = {".dat", ".txt", ".info"};
    for (int i = 0; i < 3; ++i) {
        const std::string sPath = std::string(szPrefix) + s_aszExt[i];
        m_apfDump[i] = fopen(sPath.c_str(), "wb");
        if (m_apfDump[i] == nullptr) {
            // If one file fails, those already opened are closed too; the encoder's callback
            // relies on all or none.
            for (FILE *&pf : m_apfDump) {
                if (pf != nullptr) {
                    fclose(pf);
                    pf = nullptr;
                }
            }
            return -1;
        }
    }
    return 0;
}

int CVideoReEncode::StartLocalRecordExt(int nLimitKB, const char *szName, int bFirstVideo)
{
    const int nRet = m_tFileRecord.Init(szName, nLimitKB);
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kLog, "[%d]<%s> m_tFileRecord.Init fail: %d;", m_nPort,
                    "CVideoReEncode::StartLocalRecordExt", nRet);
        return nRet;
    }
    m_bRecFirstVideo = bFirstVideo;
    {
        std::lock_guard<std::mutex> tGuard(m_tOutLock);
        // Makes the record's stamps begin at 0. The user's callback shares the converter, so its
        // stamps start again as well.
        TsConvReset(&m_tTsConv);
    }
    // Set last: the encoder's thread and RecordAudio write as soon as they see it, and by then the
    // record is initialised.
    m_bTransRecord = 1;
    return 0;
}

int CVideoReEncode::StopLocalRecord()
{
    if (!m_bTransRecord.load()) {
        return 0;
    }
    // Cleared before Uninit, so frames that test it from now on leave the record alone. It stays
    // cleared even when Uninit fails.
    m_bTransRecord = 0;
    const int nRet = m_tFileRecord.Uninit();
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kLog, "[%d]<%s> m_tFileRecord.Uninit fail: %d;", m_nPort,
                    "CVideoReEncode::StopLocalRecord", nRet);
    }
    return nRet;
}

void CVideoReEncode::RecordAudio(const tagRawData *pt)
{
    if (m_bTransRecord.load() != 0) {
        // Audio is not encoded again and does not pass through m_tTsConv; the frame goes on with
        // the stamps the caller gave it.
        m_tFileRecord.WriteFrame(pt, m_bRecFirstVideo);
    }
}

void CVideoReEncode::ResetDevice()
{
    if (m_nEncPort != -1) {
        const int nRet = VXVE_ResetDevice(static_cast<unsigned>(m_nEncPort));
        if (nRet != 0) {
            // The log line names CVXDevProxy::pPDECCallBack, so look for that name and not for
            // this method.
            RdxPrintLog(RDX_LOG_ERROR, kLog, "[%d]<%s> VXVE_ResetDevice fail: %d", m_nPort, "CVXDevProxy::pPDECCallBack",
                        nRet);
        }
    }
}

// Returns the settings to their defaults but keeps the encoder port, the OSD, the statistics mode
// and the user callback. Release is the one that closes the port.
void CVideoReEncode::Reset()
{
    m_bConfigured = 0;
    m_bAutomatic = 0;
    m_bHw = 0;
    StopLocalRecord();
    m_dwFrameCounter = 0;
    ClearTiming();
    m_dwOutFrameRate = 25;
    m_nLastWidth = m_nLastHeight = m_nLastPixel = 0;
    m_tParam = kDefaults;
    SetDump(nullptr);
}

void CVideoReEncode::Release()
{
    m_bConfigured = 0;
    m_bAutomatic = 0;
    // Record and dump end before the encoder stops, so frames it still delivers while stopping go
    // to neither.
    StopLocalRecord();
    SetDump(nullptr);
    // A port opened later by InputVideoData then starts without the overlay.
    m_tOsd = VX_OSD_MODECONFIG{};
    if (m_nEncPort != -1) {
        const unsigned nEnc = static_cast<unsigned>(m_nEncPort);
        // An otherwise zero record, with nEnable at 0, replaces the overlay; just its size is
        // filled in.
        VX_OSD_MODECONFIG tEmpty = {};
        tEmpty.dwSize = VX_OSD_MODECONFIG_SIZE;
        int nRet = VXVE_SetOsdParamEx(nEnc, &tEmpty);
        if (nRet != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kLog, "[%d]<%s> VXVE_SetOsdParamEx fail: %d", m_nPort, "CVideoReEncode::Release",
                        nRet);
        }
        // A failed step is logged and the next one still runs, so the port is given up in every
        // case.
        nRet = VXVE_StopEncode(nEnc);
        if (nRet != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kLog, "[%d]<%s> VXVE_StopEncode fail: %d", m_nPort, "CVideoReEncode::Release",
                        nRet);
        }
        nRet = VXVE_Close(nEnc);
        if (nRet != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kLog, "[%d]<%s> VXVE_Close fail: %d", m_nPort, "CVideoReEncode::Release", nRet);
        }
        // With -1 the next picture that has a consumer opens a new port.
        m_nEncPort = -1;
    }
}

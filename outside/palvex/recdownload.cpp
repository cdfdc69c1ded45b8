/*
 * Copies one stream into a local record on a thread per download, and keeps the downloads of the
 * process in a map guarded by one mutex. AddDownload puts the object in the map and then starts
 * its thread; Run opens the source, waits for a usable key frame and writes packets until the
 * stream ends, a write fails or m_bStop is set. StopDownload takes the object out of the map and
 * destroys it, which sets the flag and joins the thread. Run never touches the map, so a download
 * that ended by itself keeps its entry until it is stopped.
 */
#include "recdownload.h"

#include <map>
#include <mutex>
#include <new>
#include <system_error>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "decregistry.h"
#include "localrecord.h"

namespace palvex {

namespace {

// Set by Run on its own thread and 0 on other threads; StopDownload uses it to recognise a call
// from the download's own callback.
thread_local uint32_t t_dwCurrentDownload = 0;

std::mutex &DownloadsMutex()
{
    // Allocated and never deleted, as is the map below, so both stay usable while static objects
    // are destroyed at exit.
    static std::mutex *s_p = new std::mutex;
    return *s_p;
}

std::map<uint32_t, std::unique_ptr<CRecDownload>> &Downloads()
{
    static auto *s_p = new std::map<uint32_t, std::unique_ptr<CRecDownload>>;
    return *s_p;
}

}  // namespace

CRecDownload::CRecDownload(uint32_t dwHandle, const TDownloadSpec &tSpec)
    : m_dwHandle(dwHandle), m_tSpec(tSpec), m_bStop(false)
{
}

CRecDownload::~CRecDownload()
{
    // The flag must be set before the join, since Run polls it to leave its loop. The thread is
    // not joinable if Start failed or was not called.
    m_bStop = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

bool CRecDownload::Start()
{
    try {
        m_thread = std::thread(&CRecDownload::Run, this);
    } catch (const std::system_error &) {
        return false;
    }
    return true;
}

uint32_t CRecDownload::CurrentHandle()
{
    return t_dwCurrentDownload;
}

void CRecDownload::Emit(uint32_t dwState)
{
    // Once a stop is requested no further callback begins; one already running is waited for by
    // the join.
    if (m_tSpec.pfCallBack != nullptr && !m_bStop) {
        TDecRecDownloadInfo tInfo = {m_dwHandle, dwState, 0, 0};
        m_tSpec.pfCallBack(tInfo, m_tSpec.pUser);
    }
}

namespace {

// The picture size of a stream whose description named none, read from the
// parameter sets in front of its first key frame.
bool LearnSize(AVCodecParserContext *pParser, AVCodecContext *pCtx, const AVPacket *pPacket, AVCodecParameters *pPar)
{
    if (pParser == nullptr || pCtx == nullptr) {
        return false;
    }
    uint8_t *pOut = nullptr;
    int nOut = 0;
    // Called for its side effect: the parser stores the picture size in its own fields, and the
    // output buffer is ignored. Without a size the result is false, and the next key frame tries
    // again.
    av_parser_parse2(pParser, pCtx, &pOut, &nOut, pPacket->data, pPacket->size, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
    if (pParser->width <= 0 || pParser->height <= 0) {
        return false;
    }
    pPar->width = pParser->width;
    pPar->height = pParser->height;
    return true;
}

}  // namespace

void CRecDownload::Run()
{
    t_dwCurrentDownload = m_dwHandle;
    if (m_tSpec.pRelay && !m_tSpec.pRelay->Start(&m_stats)) {
        return;
    }
    CAvSource source(m_tSpec.tSource, &m_bStop);
    if (source.Open() != 0 || m_bStop || source.Video() == nullptr) {
        return;
    }
    Emit(DEC_DOWNLOAD_READY);
    AVStream *pVideo = source.Video();
    AVStream *pAudio = source.Audio(0);
    AVCodecParameters *pPar = avcodec_parameters_alloc();
    AVCodecParserContext *pParser = nullptr;
    AVCodecContext *pParserCtx = nullptr;
    // A private copy, so that LearnSize can fill in the size without changing the stream's own
    // parameters.
    if (pPar == nullptr || avcodec_parameters_copy(pPar, pVideo->codecpar) < 0) {
        avcodec_parameters_free(&pPar);
        return;
    }
    if (pPar->width <= 0 || pPar->height <= 0) {
        pParser = av_parser_init(pPar->codec_id);
        pParserCtx = avcodec_alloc_context3(nullptr);
        if (pParser != nullptr) {
            // Each packet is taken as a whole frame, so the parser need not wait for the next one
            // to find where it ends.
            pParser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
        }
    }
    CLocalRecord record(m_tSpec.strPath, 0);
    bool bOpen = false;
    bool bWritten = false;
    AVPacket *pPacket = av_packet_alloc();
    while (pPacket != nullptr && !m_bStop) {
        if (source.Read(pPacket) != 0) {
            break;
        }
        bool bOk = true;
        if (pPacket->stream_index == pVideo->index) {
            const bool bKey = (pPacket->flags & AV_PKT_FLAG_KEY) != 0;
            // the file begins at a key frame whose size is known
            if (!bOpen && bKey && (pPar->width > 0 || LearnSize(pParser, pParserCtx, pPacket, pPar))) {
                bOk = record.Open(pPar, pVideo->time_base, pAudio != nullptr ? pAudio->codecpar : nullptr,
                                  pAudio != nullptr ? pAudio->time_base : AVRational{0, 1}) == DEC_OK;
                bOpen = bOk;
            }
            // The key frame that opened the file is written in this same pass; earlier packets are
            // dropped.
            if (bOpen) {
                bOk = record.WriteVideo(pPacket);
                if (bOk && !bWritten) {
                    bWritten = true;
                    Emit(DEC_DOWNLOAD_WRITING);
                }
            }
        } else if (bOpen && source.AudioSource(pPacket->stream_index) == 0) {
            bOk = record.WriteAudio(pPacket);
        }
        // Released before bOk is tested, so that a failed write does not keep the packet's data.
        av_packet_unref(pPacket);
        if (!bOk) {
            break;
        }
    }
    av_packet_free(&pPacket);
    av_parser_close(pParser);
    avcodec_free_context(&pParserCtx);
    avcodec_parameters_free(&pPar);
    record.Close();
    source.Close();
}

int AddDownload(const TDownloadSpec &tSpec, uint32_t *pdwHandle)
{
    const uint32_t dwHandle = CDecRegistry::Get().NewId();
    if (dwHandle == 0) {
        return DEC_ERR_NO_RESOURCE;
    }
    std::unique_ptr<CRecDownload> pDownload(new (std::nothrow) CRecDownload(dwHandle, tSpec));
    if (!pDownload) {
        return DEC_ERR_NO_RESOURCE;
    }
    CRecDownload *p = pDownload.get();
    {
        // in the map before the thread runs, so that its callback may stop it
        std::lock_guard<std::mutex> lock(DownloadsMutex());
        Downloads()[dwHandle] = std::move(pDownload);
    }
    // The thread may call back with the handle before the caller has received it through
    // pdwHandle.
    if (!p->Start()) {
        StopDownload(dwHandle);
        return DEC_ERR_NO_RESOURCE;
    }
    *pdwHandle = dwHandle;
    return DEC_OK;
}

int StopDownload(uint32_t dwHandle)
{
    // A thread cannot join itself, so this case is refused before the map is touched.
    if (dwHandle != 0 && CRecDownload::CurrentHandle() == dwHandle) {
        return DEC_ERR_IN_CALLBACK;
    }
    std::unique_ptr<CRecDownload> pDownload;
    {
        std::lock_guard<std::mutex> lock(DownloadsMutex());
        auto it = Downloads().find(dwHandle);
        if (it == Downloads().end()) {
            return DEC_ERR_INVALID_HANDLE;
        }
        // Moved out under the lock, so a second stop of the same handle finds nothing. Joining
        // under the lock would deadlock with a callback that adds or stops another download.
        pDownload = std::move(it->second);
        Downloads().erase(it);
    }
    // waits for the thread outside the lock: the file is finished after this
    pDownload.reset();
    return DEC_OK;
}

void StopAllDownloads()
{
    std::map<uint32_t, std::unique_ptr<CRecDownload>> mapAll;
    {
        std::lock_guard<std::mutex> lock(DownloadsMutex());
        mapAll.swap(Downloads());
    }
    // Joins the threads one after another, with the lock already released.
    mapAll.clear();
}

}  // namespace palvex

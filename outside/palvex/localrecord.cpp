/*
 * Copies a live video stream into MP4 files without encoding it again, with the audio turned into
 * AAC beside it. Open keeps copies of the stream descriptions and opens the first file, but Begin
 * writes the header at the first key frame. From then on WriteVideo and WriteAudio both end in
 * Put, the audio by way of the encoder and PutAudio. At the size limit WriteVideo finishes the
 * file and opens the next, while the AAC encoder runs on across files. A null m_pOut means no file
 * is open; m_bStarted means its header is written.
 */
#include "localrecord.h"

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <cmath>
#include <new>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "aacaudio.h"
#include "palvex.h"

namespace palvex {

namespace {

// Audio further off the video than this has no common clock yet: it is taken as starting with it.
const double kMaxAudioSkew = 2.0;

// The parameter sets in front of an H.264 key frame (Annex B), for a stream
// whose description carried none: the file's header needs them.
bool ParameterSets(const AVPacket *pKey, AVCodecParameters *pPar)
{
    // Scans for start codes and keeps one range: nFrom is where the first parameter set begins,
    // nTo where the run of sets ends, or -1 while it is still open.
    const uint8_t *p = pKey->data;
    const int nSize = pKey->size;
    int nFrom = -1;
    int nTo = -1;
    for (int i = 0; i + 3 < nSize; ++i) {
        if (p[i] != 0 || p[i + 1] != 0 || p[i + 2] != 1) {
            continue;
        }
        // A zero before 00 00 01 belongs to the start code. In 00 00 00 01 67 the match is at i =
        // 1, nStart becomes 0, and 0x67 & 0x1f gives type 7.
        const int nStart = i > 0 && p[i - 1] == 0 ? i - 1 : i;
        const int nType = p[i + 3] & 0x1f;
        if (nType == 7 || nType == 8) {
            if (nFrom < 0) {
                nFrom = nStart;
            }
            // A further set opens the range again. With types 7, 6, 8, 5 the end is set at 6,
            // cleared at 8 and set for good at 5, so the unit of type 6 is copied along.
            nTo = -1;
        } else if (nFrom >= 0 && nTo < 0) {
            nTo = nStart;
            if (nType != 9 && nType != 6) {
                break;
            }
        }
        i += 2;
    }
    if (nFrom < 0) {
        return false;
    }
    const int nLen = (nTo < 0 ? nSize : nTo) - nFrom;
    // libav wants zeroed padding behind extradata and frees it with its own allocator, so the
    // buffer has to come from av_mallocz.
    uint8_t *pData = static_cast<uint8_t *>(av_mallocz(static_cast<size_t>(nLen) + AV_INPUT_BUFFER_PADDING_SIZE));
    if (pData == nullptr) {
        return false;
    }
    memcpy(pData, p + nFrom, static_cast<size_t>(nLen));
    av_freep(&pPar->extradata);
    pPar->extradata = pData;
    pPar->extradata_size = nLen;
    return true;
}

}  // namespace

CLocalRecord::CLocalRecord(const std::string &strPath, int64_t llPackBytes)
    : m_strPath(strPath),
      m_llPackBytes(llPackBytes),
      m_pVideoPar(nullptr),
      m_pAudioPar(nullptr),
      m_tVideoTb{1, 90000},
      m_tAudioTb{1, 8000},
      m_pOut(nullptr),
      m_nFile(0),
      m_bStarted(false),
      m_llBytes(0),
      m_llFirstTs(0),
      m_llLastDts(AV_NOPTS_VALUE),
      m_dFileStart(0),
      m_bAudioAnchored(false),
      m_dAudioStart(0)
{
}

// Closing twice does no harm: Finish returns at once when m_pOut is null.
CLocalRecord::~CLocalRecord()
{
    Close();
    avcodec_parameters_free(&m_pVideoPar);
    avcodec_parameters_free(&m_pAudioPar);
}

std::string CLocalRecord::FilePath() const
{
    if (m_nFile == 0) {
        return m_strPath;
    }
    // A dot counts only behind the last slash. With m_nFile 1, "/a.b/rec.mp4" becomes
    // "/a.b/rec_1.mp4" and "/a.b/rec" becomes "/a.b/rec_1".
    const size_t nDot = m_strPath.rfind('.');
    const size_t nSlash = m_strPath.rfind('/');
    const size_t nAt = nDot == std::string::npos || (nSlash != std::string::npos && nDot < nSlash) ? m_strPath.size()
                                                                                                  : nDot;
    return m_strPath.substr(0, nAt) + "_" + std::to_string(m_nFile) + m_strPath.substr(nAt);
}

int CLocalRecord::Open(const AVCodecParameters *pVideo, AVRational tVideoTb, const AVCodecParameters *pAudio,
                       AVRational tAudioTb)
{
    m_pVideoPar = avcodec_parameters_alloc();
    if (m_pVideoPar == nullptr || avcodec_parameters_copy(m_pVideoPar, pVideo) < 0) {
        return DEC_ERR_NO_RESOURCE;
    }
    // The tag belongs to the source's container; 0 lets the MP4 muxer choose its own.
    m_pVideoPar->codec_tag = 0;
    m_tVideoTb = tVideoTb.num > 0 && tVideoTb.den > 0 ? tVideoTb : AVRational{1, 90000};
    if (pAudio != nullptr) {
        // G.711 has no MP4 form: AAC it is
        std::unique_ptr<CAacAudio> pAac(new (std::nothrow) CAacAudio);
        m_pAudioPar = avcodec_parameters_alloc();
        if (pAac && m_pAudioPar != nullptr && pAac->Open(pAudio) && pAac->StreamParameters(m_pAudioPar)) {
            m_pAac = std::move(pAac);
            m_tAudioTb = tAudioTb.num > 0 && tAudioTb.den > 0 ? tAudioTb : AVRational{1, m_pAac->SampleRate()};
        } else {
            // Sets the pointer back to null. m_pAac stays empty too, and that is what the other
            // methods test to know there is no audio.
            avcodec_parameters_free(&m_pAudioPar);
        }
    }
    return OpenFile();
}

int CLocalRecord::OpenFile()
{
    const std::string strFile = FilePath();
    if (avformat_alloc_output_context2(&m_pOut, nullptr, "mp4", strFile.c_str()) < 0 || m_pOut == nullptr) {
        return DEC_ERR_NO_RESOURCE;
    }
    AVStream *pVideo = avformat_new_stream(m_pOut, nullptr);
    AVStream *pAudio = m_pAac ? avformat_new_stream(m_pOut, nullptr) : nullptr;
    if (pVideo == nullptr || avcodec_parameters_copy(pVideo->codecpar, m_pVideoPar) < 0 ||
        (m_pAac && (pAudio == nullptr || avcodec_parameters_copy(pAudio->codecpar, m_pAudioPar) < 0))) {
        avformat_free_context(m_pOut);
        m_pOut = nullptr;
        return DEC_ERR_NO_RESOURCE;
    }
    // The muxer may choose another time base when it writes the header, so packets are later
    // rescaled to the stream's own value and not to this one.
    pVideo->time_base = m_tVideoTb;
    if (pAudio != nullptr) {
        pAudio->time_base = AVRational{1, m_pAac->SampleRate()};
    }
    if (avio_open(&m_pOut->pb, strFile.c_str(), AVIO_FLAG_WRITE) < 0) {
        avformat_free_context(m_pOut);
        m_pOut = nullptr;
        return DEC_ERR_FILE_WRITE;
    }
    // the header waits for the first key frame, which may hold the only parameter sets
    m_bStarted = false;
    m_llBytes = 0;
    return DEC_OK;
}

bool CLocalRecord::Begin(const AVPacket *pKey)
{
    // empty_moov puts the track descriptions into the header itself, so missing parameter sets
    // must be filled in before avformat_write_header.
    AVCodecParameters *pPar = m_pOut->streams[0]->codecpar;
    if (pPar->extradata_size <= 0 && pPar->codec_id == AV_CODEC_ID_H264) {
        ParameterSets(pKey, pPar);
    }
    AVDictionary *pOptions = nullptr;
    av_dict_set(&pOptions, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    const int nRet = avformat_write_header(m_pOut, &pOptions);
    av_dict_free(&pOptions);
    if (nRet < 0) {
        return false;
    }
    m_bStarted = true;
    m_llFirstTs = pKey->pts != AV_NOPTS_VALUE ? pKey->pts : pKey->dts;
    m_llLastDts = AV_NOPTS_VALUE;
    m_dFileStart = m_llFirstTs == AV_NOPTS_VALUE ? 0 : m_llFirstTs * av_q2d(m_tVideoTb);
    return true;
}

bool CLocalRecord::Put(AVPacket *pPacket, int nStream)
{
    // Counted before the write, which takes over the packet's data and leaves it blank. The sum
    // covers packet data, not the container's own bytes.
    m_llBytes += pPacket->size;
    pPacket->stream_index = nStream;
    pPacket->pos = -1;
    // The output is buffered, so a failed write may show in pb->error and not in the return value.
    return av_interleaved_write_frame(m_pOut, pPacket) >= 0 && m_pOut->pb->error == 0;
}

bool CLocalRecord::WriteVideo(const AVPacket *pPacket)
{
    if (m_pOut == nullptr) {
        return false;
    }
    const bool bKey = (pPacket->flags & AV_PKT_FLAG_KEY) != 0;
    // The limit is tested at key frames, so a file can exceed it by the rest of a group of
    // pictures.
    if (m_bStarted && bKey && m_llPackBytes > 0 && m_llBytes >= m_llPackBytes) {
        // the encoder goes on into the next file
        Finish(false);
        // Raised after Finish, which still needs FilePath to name the old file, and before
        // OpenFile, which needs the new name.
        ++m_nFile;
        if (OpenFile() != DEC_OK) {
            return false;
        }
    }
    if (!m_bStarted) {
        if (!bKey) {
            return true;
        }
        if (!Begin(pPacket)) {
            return false;
        }
    }
    // The clone shares the data but has its own time stamps, so the caller's packet stays as it
    // was.
    AVPacket *pCopy = av_packet_clone(pPacket);
    if (pCopy == nullptr) {
        return false;
    }
    int64_t llTs = pCopy->pts != AV_NOPTS_VALUE ? pCopy->pts : pCopy->dts;
    // Packets without a time were numbered 0, 1 and so on. If two came first and the third carries
    // 9000, m_llFirstTs becomes 9000 - 2 = 8998 and the third gets 2, just behind them.
    if (llTs != AV_NOPTS_VALUE && m_llFirstTs == AV_NOPTS_VALUE) {
        // an RTP reader may give the first packet no time: the clock starts with the first that has one
        m_llFirstTs = llTs - (m_llLastDts == AV_NOPTS_VALUE ? 0 : m_llLastDts + 1);
        m_dFileStart = m_llFirstTs * av_q2d(m_tVideoTb);
    }
    if (llTs == AV_NOPTS_VALUE || m_llFirstTs == AV_NOPTS_VALUE) {
        llTs = m_llLastDts == AV_NOPTS_VALUE ? 0 : m_llLastDts + 1;
    } else {
        llTs -= m_llFirstTs;
    }
    // a live stream has no reordering: decode order is show order, always forward
    if (m_llLastDts != AV_NOPTS_VALUE && llTs <= m_llLastDts) {
        // The muxer refuses decode times that do not rise: a second packet at 5 is written at 6.
        llTs = m_llLastDts + 1;
    }
    m_llLastDts = llTs;
    pCopy->pts = llTs;
    pCopy->dts = llTs;
    av_packet_rescale_ts(pCopy, m_tVideoTb, m_pOut->streams[0]->time_base);
    const bool bOk = Put(pCopy, 0);
    av_packet_free(&pCopy);
    return bOk;
}

bool CLocalRecord::WriteAudio(const AVPacket *pPacket)
{
    // audio before the first key frame has no picture to go with
    if (m_pOut == nullptr || !m_pAac || !m_bStarted) {
        // False means that no file is open. Missing audio, or a header not yet written, counts as
        // success.
        return m_pOut != nullptr;
    }
    if (!m_bAudioAnchored) {
        // Done once for the whole recording, because the encoder's sample count also runs on
        // across files.
        m_bAudioAnchored = true;
        const double dAt = pPacket->pts == AV_NOPTS_VALUE ? m_dFileStart : pPacket->pts * av_q2d(m_tAudioTb);
        // With the file starting at 10.0 s, audio at 10.5 s keeps its place, while audio at 50.0 s
        // is 40 s off and is taken as 10.0 s.
        m_dAudioStart = std::fabs(dAt - m_dFileStart) > kMaxAudioSkew ? m_dFileStart : dAt;
    }
    return m_pAac->Feed(pPacket, [this](AVPacket *pAac) { return PutAudio(pAac); });
}

bool CLocalRecord::PutAudio(AVPacket *pAac)
{
    // the encoder counts samples since its start; a file counts from its first picture
    const int nRate = m_pAac->SampleRate();
    // At 8000 Hz, audio from 10.5 s and a file from 10.0 s shift sample 0 to 4000. In a next file
    // from 70.0 s, sample 480000 moves by -476000 and lands at 4000 again.
    const int64_t llTs = pAac->pts + std::llround((m_dAudioStart - m_dFileStart) * nRate);
    // A negative time lies before this file's first picture; the packet is dropped without an
    // error.
    if (llTs < 0 || m_pOut == nullptr || !m_bStarted) {
        return true;
    }
    pAac->pts = llTs;
    pAac->dts = llTs;
    av_packet_rescale_ts(pAac, AVRational{1, nRate}, m_pOut->streams[1]->time_base);
    return Put(pAac, 1);
}

void CLocalRecord::Close()
{
    Finish(true);
}

// The order matters: held audio goes in before the trailer, and the trailer before the output is
// closed. Between two files the encoder is not flushed, as it still has to serve the next one.
void CLocalRecord::Finish(bool bLast)
{
    if (m_pOut == nullptr) {
        return;
    }
    if (bLast && m_bStarted && m_pAac && m_bAudioAnchored) {
        m_pAac->Flush([this](AVPacket *pAac) { return PutAudio(pAac); });
    }
    if (m_bStarted) {
        // A trailer is allowed only after a header, so a file that never started is just closed
        // and removed below.
        av_write_trailer(m_pOut);
    }
    avio_closep(&m_pOut->pb);
    struct stat st;
    const std::string strFile = FilePath();
    if (!m_bStarted && lstat(strFile.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        // no key frame came: no empty file is left behind (a device named as the file stays)
        remove(strFile.c_str());
    }
    avformat_free_context(m_pOut);
    m_pOut = nullptr;
    m_bStarted = false;
}

}  // namespace palvex

/*
 * Records incoming video and audio frames into an MP4 or ASF file, picking the container from the
 * file name and splitting the recording into numbered files when a size limit is set. Init opens
 * the first file, WriteFrame feeds it frame by frame, and Uninit or the destructor finishes it. A
 * stream joins the file only when its first acceptable frame arrives: AddSlotLocked copies the
 * frame's format into a slot, and VxRecStreamProperty turns that into the description handed to
 * the writer. The public methods take m_tLock, and the methods ending in Locked rely on it being
 * held already, because a std::mutex cannot be taken twice by one thread.
 */
#include "core/proxy/vxfilerecord.h"

#include <ctype.h>
#include <string.h>
#include <unistd.h>

#include <new>

#include "asf/asffilewriter.h"
#include "core/proxy/vxfilerelease.h"
#include "core/proxy/vxfilestream.h"
#include "core/proxy/vxmediatype.h"
#include "mp4/vxmmp4writer.h"
#include "core/api/rdxengine.h"
#include "rdxlog.h"

namespace {
const uint32_t kVideoBitrate = 8388608;
const uint32_t kAudioBitrate = 40000;
// When a frame's wReserved0 holds this mark, wReserved1 says which of the two audio slots the
// frame belongs to.
const uint16_t kTwoStreamMark = 240;

// Looks the media type up in a fixed list, so 106 gives "VXH4". A type outside the list gives
// null, which makes VxRecStreamProperty refuse the stream.
const char *VideoFourCC(uint8_t byType)
{
    static const struct {
        uint8_t byType;
        const char *sz;
    } s_at[] = {{26, "MJPG"}, {31, "VXH1"}, {33, "VXM2"}, {34, "VXH3"}, {95, "MPG2"},
                {97, "VXM4"}, {106, "VXH4"}, {107, "SVAC"}, {111, "VXH5"}};
    for (const auto &r : s_at) {
        if (r.byType == byType) {
            return r.sz;
        }
    }
    return nullptr;
}

// One set of audio header values. byExtra tells how many bytes of abyExtra go to the writer and
// must not exceed 12, the size of the array.
struct TAudioRow {
    uint16_t wChannels;
    uint32_t dwRate;
    uint32_t dwBytes;
    uint16_t wAlign;
    uint16_t wBits;
    uint8_t byExtra;
    uint8_t abyExtra[12];
};

// Rows 4 to 37 of the parameter table; rows 8 and 18 are not used.
const TAudioRow kRows[] = {
    /* 4 */ {2, 32000, 12000, 1, 0, 12, {0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0xB0, 0x01, 0x01, 0x00, 0x71, 0x05}},
    /* 5 */ {1, 8000, 8000, 1, 8, 0, {}},
    /* 6 */ {1, 8000, 8000, 1, 8, 0, {}},
    /* 7 */ {1, 8000, 800, 24, 0, 10, {0x02, 0x00}},
    /* 8 */ {0, 0, 0, 0, 0, 0, {}},
    /* 9 */ {1, 8000, 2000, 5, 0, 0, {}},
    /* 10 */ {1, 16000, 8000, 2, 16, 0, {}},
    /* 11 */ {1, 8000, 1000, 10, 0, 10, {0x03, 0x00}},
    /* 12 */ {1, 32000, 3000, 2, 16, 0, {}},
    /* 13 */ {1, 8000, 1000, 2, 16, 0, {}},
    /* 14 */ {1, 16000, 48000, 2, 16, 2, {0x14, 0x08}},
    /* 15 */ {1, 32000, 72000, 2, 16, 2, {0x12, 0x88}},
    /* 16 */ {1, 48000, 128000, 2, 16, 2, {0x11, 0x88}},
    /* 17 */ {1, 8000, 1600, 1, 8, 0, {}},
    /* 18 */ {0, 0, 0, 0, 0, 0, {}},
    /* 19 */ {2, 16000, 48000, 2, 16, 2, {0x14, 0x10}},
    /* 20 */ {2, 32000, 72000, 2, 16, 2, {0x12, 0x90}},
    /* 21 */ {2, 48000, 128000, 2, 16, 2, {0x11, 0x90}},
    /* 22 */ {1, 8000, 192000, 4, 16, 0, {}},
    /* 23 */ {1, 12000, 192000, 4, 16, 0, {}},
    /* 24 */ {1, 16000, 128000, 2, 16, 0, {}},
    /* 25 */ {1, 24000, 128000, 2, 16, 0, {}},
    /* 26 */ {1, 32000, 192000, 4, 16, 0, {}},
    /* 27 */ {1, 48000, 128000, 2, 16, 0, {}},
    /* 28 */ {2, 8000, 192000, 4, 16, 0, {}},
    /* 29 */ {2, 12000, 192000, 4, 16, 0, {}},
    /* 30 */ {2, 16000, 128000, 2, 16, 0, {}},
    /* 31 */ {2, 24000, 128000, 2, 16, 0, {}},
    /* 32 */ {2, 32000, 192000, 4, 16, 0, {}},
    /* 33 */ {2, 48000, 192000, 4, 16, 0, {}},
    /* 34 */ {1, 8000, 16000, 2, 16, 0, {}},
    /* 35 */ {1, 8000, 16000, 2, 16, 0, {}},
    /* 36 */ {1, 8000, 16000, 2, 16, 0, {}},
    /* 37 */ {1, 8000, 16000, 2, 16, 0, {}},
};
// The first array element is row 4, so a row number needs kFirstRow subtracted before indexing:
// row 6 is kRows[2]. Adding rows at the end means raising kLastRow too, or they are refused.
const int kFirstRow = 4;
const int kLastRow = 37;

// Gives the position of a sample rate within a block of six table rows, one block per channel
// count. The rates must stay in the order of rows 22 to 27 and 28 to 33. A rate not listed, 8000
// included, gives step 0.
int OpusRateStep(uint32_t dwRate)
{
    switch (dwRate) {
    case 12000: return 1;
    case 16000: return 2;
    case 24000: return 3;
    case 32000: return 4;
    case 48000: return 5;
    default: return 0;
    }
}

// The format tag and parameter row of an audio media type; false for none.
bool AudioTagAndRow(const TVxRecSlot *pt, uint16_t *pwTag, int *pnRow)
{
    static const struct {
        uint8_t byType;
        uint16_t wTag;
        int nRow;
    } s_at[] = {{0, 0x07, 6},    {4, 0x1014, 7}, {5, 0xA110, 13}, {8, 0x06, 5},     {9, 0x65, 10},
                {15, 0x41, 9},   {18, 0x44, 11}, {98, 0x70, 12},  {99, 0x55, 4},    {105, 0x7A22, 17},
                {112, 0x45, 34}, {113, 0x45, 35}, {114, 0x45, 36}, {115, 0x45, 37}};
    for (const auto &r : s_at) {
        if (r.byType == pt->byMediaType) {
            *pwTag = r.wTag;
            *pnRow = r.nRow;
            return true;
        }
    }
    // The row for this type depends on both rate and channel count. Stereo at 32000 takes row 20
    // and mono at 48000 takes row 16, while a pairing not tested below keeps row 14.
    if (pt->byMediaType == 102) {
        *pwTag = 0xA106;
        const bool bMono = pt->wChannels == 1;
        const bool bStereo = pt->wChannels == 2;
        *pnRow = 14;
        if (pt->dwSampleRate == 16000 && bStereo) {
            *pnRow = 19;
        } else if (pt->dwSampleRate == 32000 && (bMono || bStereo)) {
            *pnRow = bMono ? 15 : 20;
        } else if (pt->dwSampleRate == 48000 && (bMono || bStereo)) {
            *pnRow = bMono ? 16 : 21;
        }
        return true;
    }
    // Here the row is computed: stereo at 48000 gives 16 + 12 + 5 = 33, and mono at 8000 gives 16
    // + 6 + 0 = 22. The result can leave the table, so the caller has to check its range.
    if (pt->byMediaType == 117) {
        *pwTag = 0xF0;
        *pnRow = 16 + 6 * pt->wChannels + OpusRateStep(pt->dwSampleRate);
        return true;
    }
    return false;
}
}  // namespace

// Fills ptProp from a slot and returns false when the format has no entry. For audio, pbyExtra
// must have room for 12 bytes and must live as long as ptProp is in use, since
// pbyCodecSpecificData points into it instead of owning a copy.
bool VxRecStreamProperty(const TVxRecSlot *pt, int nStream, TStreamProperty *ptProp, uint8_t *pbyExtra)
{
    memset(ptProp, 0, sizeof(*ptProp));
    ptProp->byStreamNumber = static_cast<uint8_t>(nStream);
    if (pt->bVideo) {
        const char *szFourCC = VideoFourCC(pt->byMediaType);
        if (szFourCC == nullptr) {
            return false;
        }
        ptProp->wStreamType = 1;
        // AddSlotLocked does not set a bitrate for video, so a slot still at its initial zero is
        // described with kVideoBitrate.
        ptProp->dwBitrate = pt->dwBitrate != 0 ? pt->dwBitrate : kVideoBitrate;
        TVxmVideoMediaInfo &v = ptProp->tVideoMediaInfo;
        v.dwEncodedImageWidth = v.dwImageWidth = pt->wWidth;
        v.dwEncodedImageHeight = v.dwImageHeight = pt->wHeight;
        v.wFormatDataSize = 40;
        v.dwFormatDataSize = 40;
        v.wReserved = 1;
        v.wBitsPerPixelCount = 24;
        v.dwCompressionID = VxFourCC(szFourCC);
        // Size of one uncompressed picture at 24 bits per pixel: 1920 by 1080 gives 6220800 bytes.
        v.dwImageSize = 24u * pt->wWidth * pt->wHeight / 8;
        return true;
    }
    uint16_t wTag = 0;
    int nRow = 0;
    // The range test protects the kRows index below. Five channels of type 117 at 8000, for
    // example, compute row 46, which is past the last row.
    if (!AudioTagAndRow(pt, &wTag, &nRow) || nRow < kFirstRow || nRow > kLastRow) {
        return false;
    }
    const TAudioRow &r = kRows[nRow - kFirstRow];
    // Rows 8 and 18 are placeholders with zero channels. Type 117 with no channels at 16000 lands
    // on row 18 and is turned away here.
    if (r.wChannels == 0) {
        return false;
    }
    ptProp->wStreamType = 0;
    // The fallback serves callers that leave dwBitrate at zero; AddSlotLocked sets kAudioBitrate
    // for audio beforehand.
    ptProp->dwBitrate = pt->dwBitrate != 0 ? pt->dwBitrate : 204800;
    TVxmAudioMediaInfo &a = ptProp->tAudioMediaInfo;
    a.wCodecID_FormatTag = wTag;
    a.wNumberOfChannels = r.wChannels;
    a.dwSamplesPerSecond = r.dwRate;
    // Two tags override the byte rate of the table. Tag 0xA110 uses 5000, and tag 0x45 grows by
    // 1000 per row from row 34, so media type 114, row 36, gives 4000.
    a.dwAverageNumberOfBytesPerSecond = wTag == 0xA110 ? 5000 : wTag == 0x45 ? 2000 + 1000 * (nRow - 34) : r.dwBytes;
    a.wBlockAlignment = r.wAlign;
    a.wBitsPerSample = r.wBits;
    a.wCodecSpecificDataSize = r.byExtra;
    memcpy(pbyExtra, r.abyExtra, r.byExtra);
    a.pbyCodecSpecificData = r.byExtra != 0 ? pbyExtra : nullptr;
    return true;
}

// A limit of -1 means no size limit; the tests in WriteFrame treat zero and below alike.
TFileRecord::TFileRecord()
    : m_bRecording(false), m_pWriter(nullptr), m_nCounter(0), m_atSlot{}, m_llLimit(-1), m_llWritten(0),
      m_szPath{}, m_szBase{}
{
}

// Finishes a recording that was never ended with Uninit. After Uninit the writer pointer is null,
// so nothing is closed twice.
TFileRecord::~TFileRecord()
{
    std::lock_guard<std::mutex> tGuard(m_tLock);
    if (m_pWriter != nullptr) {
        CloseFileLocked();
    }
}

bool TFileRecord::IsRecording()
{
    std::lock_guard<std::mutex> tGuard(m_tLock);
    return m_bRecording;
}

// Checks the name, creates the matching writer and starts it. Slots and byte count are reset for
// the new file, and m_szPath changes only on success. On failure m_pWriter is null, apart from
// nothing being touched when the name itself is refused. The caller must hold m_tLock.
int TFileRecord::OpenFileLocked(const char *szPath, int64_t llLimit)
{
    const size_t nLen = strlen(szPath);
    // Needs at least one character before the four-character extension, and leaves room for the
    // terminator that the loop below copies along with the text.
    if (nLen <= 4 || nLen >= VXREC_PATH_MAX) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "record filename invalid");
        return VXREC_ERR_ARG;
    }
    // The lowercase copy serves only to compare the extension, so "A.MP4" is accepted while the
    // file is created under the name as given.
    char szLower[VXREC_PATH_MAX];
    for (size_t i = 0; i <= nLen; ++i) {
        szLower[i] = static_cast<char>(tolower(static_cast<unsigned char>(szPath[i])));
    }
    const char *szExt = szLower + nLen - 4;
    const bool bMp4 = strcmp(szExt, ".mp4") == 0 || strcmp(szExt, ".m4a") == 0;
    const bool bAsf = strcmp(szExt, ".asf") == 0;
    if (!bMp4 && !bAsf) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "record filename type invaild: [%s] to [%s]", szPath, szLower);
        return VXREC_ERR_ARG;
    }
    for (TVxRecSlot &t : m_atSlot) {
        t.bAdded = 0;
    }
    m_llWritten = 0;
    m_llLimit = llLimit;
    ReleaseFileWriter(m_pWriter);
    m_pWriter = bMp4 ? static_cast<IVxmFileWriter *>(new (std::nothrow) CVxmMp4FileWriter())
                     : static_cast<IVxmFileWriter *>(new (std::nothrow) CVxvASFFileWriter());
    if (m_pWriter == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "IVxmFileWriter::CreateNew fail");
        return VXREC_ERR_WRITER;
    }
    u16 wRet = m_pWriter->Open(szPath, nullptr, 0);
    if (wRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "IVxmFileWriter::Open fail[err code:%d]:%s", wRet, szPath);
    } else if ((wRet = m_pWriter->BeginWriting()) != 0) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "IVxmFileWriter::BeginWriting fail:%d", wRet);
        const u16 wEnd = m_pWriter->EndWriting();
        if (wEnd != 0) {
            RdxPrintLog(RDX_LOG_DEBUG, RDX_LOG_MODULE, "start record m_pWriter->EndWriting fail: %d", wEnd);
        }
    }
    // Both failures end here: the writer is closed and deleted, and the pointer cleared so that
    // WriteFrame and the destructor do not use it.
    if (wRet != 0) {
        const u16 wClose = m_pWriter->Close();
        if (wClose != 0) {
            RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "start record m_pWriter->Close fail: %d", wClose);
        }
        delete m_pWriter;
        m_pWriter = nullptr;
        return VXREC_ERR_WRITER;
    }
    snprintf(m_szPath, sizeof(m_szPath), "%s", szPath);
    RdxPrintLog(RDX_LOG_DEBUG, RDX_LOG_MODULE, "start record file: %s to %s", szPath, m_szPath);
    return 0;
}

// Ends the current file and frees every slot, so each stream has to be added again before it can
// be written to another file. EndWriting has to come before the writer is released.
void TFileRecord::CloseFileLocked()
{
    if (m_pWriter != nullptr) {
        m_pWriter->EndWriting();
        ReleaseFileWriter(m_pWriter);
        m_pWriter = nullptr;
    }
    bool bAny = false;
    for (TVxRecSlot &t : m_atSlot) {
        // The flag must be read before it is cleared, because it decides below whether the file is
        // removed.
        bAny = bAny || t.bAdded != 0;
        t.bAdded = 0;
    }
    if (!bAny && m_szPath[0] != '\0') {
        RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "record file is empty,remove it");
        unlink(m_szPath);
    }
}

// Builds the next name by putting the counter before the extension: "a.mp4" with counter 1 becomes
// "a-1.mp4". It starts from m_szBase, which follow-on files do not change, so the next is
// "a-2.mp4" and not "a-1-2.mp4". Returns false if the name would not fit in szOut.
bool TFileRecord::FollowOnNameLocked(char *szOut, size_t nSize)
{
    const char *szDot = strrchr(m_szBase, '.');
    if (szDot == nullptr) {
        RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "the name of record is error");
        return false;
    }
    const int nWritten = snprintf(szOut, nSize, "%.*s-%d%s", static_cast<int>(szDot - m_szBase), m_szBase, m_nCounter,
                                  szDot);
    return nWritten > 0 && static_cast<size_t>(nWritten) < nSize;
}

// Starts a recording, refusing if one is running. A positive nLimitKB enables splitting, and 2048
// becomes 2097152 bytes; the widening before the multiplication avoids int overflow. Zero or a
// negative value means one file without limit.
int TFileRecord::Init(const char *szPath, int nLimitKB)
{
    std::lock_guard<std::mutex> tGuard(m_tLock);
    if (m_bRecording) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "already recording");
        return VXREC_ERR_STATE;
    }
    if (szPath == nullptr) {
        return VXREC_ERR_ARG;
    }
    ReleaseFileWriter(m_pWriter);
    m_pWriter = nullptr;
    m_nCounter = 0;
    m_szPath[0] = '\0';
    const int64_t llLimit = nLimitKB > 0 ? static_cast<int64_t>(nLimitKB) * 1024 : -1;
    const int nRet = OpenFileLocked(szPath, llLimit);
    if (nRet == 0) {
        m_bRecording = true;
        // Kept only after a successful open, so the base name has passed the extension check and
        // its last dot is the one before the extension.
        snprintf(m_szBase, sizeof(m_szBase), "%s", szPath);
    }
    return nRet;
}

// Ends the recording and closes the file under one lock, so a WriteFrame on another thread either
// completes first or finds recording off. A second call returns VXREC_ERR_STATE.
int TFileRecord::Uninit()
{
    std::lock_guard<std::mutex> tGuard(m_tLock);
    if (!m_bRecording) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "have't start record in Uninit.");
        return VXREC_ERR_STATE;
    }
    m_bRecording = false;
    CloseFileLocked();
    return 0;
}

// Describes the frame's stream to the writer and marks the slot as added. s.bVideo must be set
// beforehand, since it selects how the frame's fields are read.
int TFileRecord::AddSlotLocked(int nSlot, const tagRawData *pt)
{
    TVxRecSlot &s = m_atSlot[nSlot];
    s.byMediaType = pt->byMediaType;
    s.dwSsrc = pt->dwSSRC;
    if (s.bVideo) {
        s.wWidth = pt->wWidth;
        s.wHeight = pt->wHeight;
    } else {
        s.dwBitrate = kAudioBitrate;
        // Audio frames carry their format in the video fields: byFrameType is the low byte of the
        // channel count, byFrameRate the high byte, and wWidth the sample rate.
        s.wChannels = static_cast<uint16_t>(pt->byFrameType | pt->byFrameRate << 8);
        s.dwSampleRate = pt->wWidth;
    }
    TStreamProperty tProp;
    uint8_t abyExtra[16] = {};
    // Stream numbers start at 1, so slot n is stream n + 1. WriteFrame uses the same rule when it
    // writes samples.
    u16 wRet = VxRecStreamProperty(&s, nSlot + 1, &tProp, abyExtra) ? m_pWriter->AddStream(&tProp) : VXREC_ERR_ARG;
    if (wRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, s.bVideo ? "AddStream Video Fail." : "AddStream Audio Fail.");
        return wRet;
    }
    // Set only once the writer has accepted the stream. After a failure bAdded stays 0, and a
    // later suitable frame tries again.
    s.qwFirstRawTs = pt->qwRawTimeStamp;
    s.bAdded = 1;
    if (s.bVideo) {
        RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "start add Video stream,stream id:%d,first ts:%llu,ssrc:%d",
                    nSlot + 1, static_cast<unsigned long long>(s.qwFirstRawTs), static_cast<int>(s.dwSsrc));
    } else {
        RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE,
                    "start add audio stream,stream id:%d,media type:%d,channel:%d,sample:%d,ssrc:%d,first ts:%llu",
                    nSlot + 1, s.byMediaType, s.wChannels, static_cast<int>(s.dwSampleRate),
                    static_cast<int>(s.dwSsrc), static_cast<unsigned long long>(s.qwFirstRawTs));
    }
    return 0;
}

// Sorts a frame into its slot, starts a new file if needed, adds the stream on first use and
// writes the sample. With bAudioWaitsVideo nonzero, audio is refused until the video stream has
// been added, so the file does not begin with sound alone. The lock is held throughout, including
// during file output.
int TFileRecord::WriteFrame(const tagRawData *pt, int bAudioWaitsVideo)
{
    std::lock_guard<std::mutex> tGuard(m_tLock);
    if (!m_bRecording) {
        return VXREC_ERR_STATE;
    }
    if (pt == nullptr || m_pWriter == nullptr) {
        return VXREC_ERR_ARG;
    }
    // A frame must hold more than dwReserved2 bytes; a size of 12 with dwReserved2 at 12 counts as
    // empty.
    if (pt->dwDataSize == 0 || pt->dwDataSize <= pt->dwReserved2) {
        return VXREC_ERR_EMPTY;
    }
    int nSlot = -1;
    if (VxvIsVideo(pt->byMediaType)) {
        nSlot = VXREC_SLOT_VIDEO;
    } else if (VxvIsAudio(pt->byMediaType)) {
        nSlot = VXREC_SLOT_AUDIO1;
        if (pt->wReserved0 == kTwoStreamMark) {
            // With the mark present, a wReserved1 other than 1 or 2 gives no slot and the frame is
            // rejected. Without it, audio goes to the first audio slot.
            nSlot = pt->wReserved1 == 1 ? VXREC_SLOT_AUDIO1 : pt->wReserved1 == 2 ? VXREC_SLOT_AUDIO2 : -1;
        }
    }
    if (nSlot < 0) {
        return VXREC_ERR_ARG;
    }
    TVxRecSlot &s = m_atSlot[nSlot];
    const bool bVideo = nSlot == VXREC_SLOT_VIDEO;
    // The top bit of byFrameType is ignored, so 0x00 and 0x80 both mean a keyframe and 0x01 does
    // not.
    const bool bKey = bVideo && (pt->byFrameType & 0x7F) == 0;
    const uint16_t wChannels = static_cast<uint16_t>(pt->byFrameType | pt->byFrameRate << 8);
    bool bNewFile = false;
    // The writer was told the format once, when the stream was added, so a different size, type,
    // rate or source cannot continue in the same file. Neither can a timestamp before the stream's
    // first one, as the relative time below would turn negative.
    if (s.bAdded) {
        const bool bChanged = bVideo ? (pt->wHeight != s.wHeight || pt->wWidth != s.wWidth ||
                                        pt->byMediaType != s.byMediaType || pt->dwSSRC != s.dwSsrc)
                                     : (pt->byMediaType != s.byMediaType || wChannels != s.wChannels ||
                                        pt->wWidth != s.dwSampleRate || pt->dwSSRC != s.dwSsrc);
        bNewFile = bChanged || pt->qwRawTimeStamp < s.qwFirstRawTs;
    }
    // The split waits for a video keyframe, because a new file accepts video only from a keyframe
    // on. Without a video stream, audio may split at once. The limit is tested before writing, so
    // a file can grow past it.
    if (m_llLimit > 0 && m_llWritten >= m_llLimit && (bKey || (!bVideo && !m_atSlot[VXREC_SLOT_VIDEO].bAdded))) {
        bNewFile = true;
    }
    if (bNewFile) {
        // Without a size limit there are no follow-on files. The frame is refused, but the current
        // file stays open and frames in the old format are still accepted.
        if (m_llLimit <= 0) {
            RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "video/audio stream prop changed.");
            return VXREC_ERR_ARG;
        }
        // Closing clears bAdded in every slot, including the one s refers to, so the block further
        // down adds this stream to the new file.
        CloseFileLocked();
        ++m_nCounter;
        char szNext[VXREC_PATH_MAX];
        if (!FollowOnNameLocked(szNext, sizeof(szNext))) {
            return VXREC_ERR_ARG;
        }
        const int nRet = OpenFileLocked(szNext, m_llLimit);
        if (nRet != 0) {
            return nRet;
        }
    }
    if (!s.bAdded) {
        // Must come before AddSlotLocked, which branches on it.
        s.bVideo = bVideo ? 1 : 0;
        int nRet = 0;
        if (!bVideo && (bAudioWaitsVideo == 0 || m_atSlot[VXREC_SLOT_VIDEO].bAdded)) {
            nRet = AddSlotLocked(nSlot, pt);
        } else if (bKey) {
            nRet = AddSlotLocked(nSlot, pt);
        }
        if (nRet != 0) {
            return nRet;
        }
    }
    if (bKey) {
        RdxPrintLog(RDX_LOG_WARN, RDX_LOG_MODULE, "found keyframe of video stream.");
    }
    // Reached by video before its first keyframe and also by audio still waiting for video; both
    // get VXREC_ERR_NOT_KEY.
    if (!s.bAdded) {
        RdxPrintLog(RDX_LOG_INFO, RDX_LOG_MODULE, "First Video Frame must be keyframe.");
        return VXREC_ERR_NOT_KEY;
    }
    // Each stream counts time from its own first frame in this file: a first stamp of 5000 makes a
    // frame at 5040 go out as 40.
    const uint32_t dwTs = static_cast<uint32_t>(pt->qwRawTimeStamp - s.qwFirstRawTs);
    RdxPrintLog(RDX_LOG_DEBUG, RDX_LOG_MODULE,
                "record a frame,streamID:%d,ID:%d; type:%d; Size:%d;ts:%lu,Rawtimestamp:%llu,record ts:%llu",
                nSlot + 1, static_cast<int>(pt->dwFrameID), pt->byFrameType, static_cast<int>(pt->dwDataSize),
                static_cast<unsigned long>(pt->dwTimeStamp), static_cast<unsigned long long>(pt->qwRawTimeStamp),
                static_cast<unsigned long long>(dwTs));
    const u16 wRet = m_pWriter->WriteSample(static_cast<u8>(nSlot + 1), pt->pData, pt->dwDataSize, bKey ? 1 : 0, dwTs,
                                            0, nullptr);
    if (wRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, RDX_LOG_MODULE, "record a frame failed.");
        return wRet;
    }
    // Counts only sample data that was written successfully, not what the container adds, so the
    // limit applies to payload and not to the exact file size.
    m_llWritten += pt->dwDataSize;
    return 0;
}

/*
 * Plays back ASF files, plain or wrapped in a QMZ header, either paced by a timer that hands
 * frames to a callback or pulled one at a time. Opening loads the header, walks its child objects
 * and builds a list of streams. Start then positions the data object through the simple index.
 * From there the engine works one frame ahead: GetNextFrameTime finds the next frame,
 * ReadCurrentFrame reads it. While a file is open, the play state changes under the semaphore, and
 * the control calls arm and remove timers outside it. Close takes it all down and may be repeated.
 */
#include "asf/asffile.h"

#include <errno.h>
#include <string.h>

#include <string>

#include "asf/asfbytes.h"
#include "asf/asfcodecname.h"
#include "asf/asfengines.h"
#include "common/mfdebug.h"
#include "common/mfsemhold.h"
#include "mediafile/mfcodes.h"
#include "timer/asftimermgr.h"

namespace {

/* Result codes of the engine that the shared table does not name. */
enum {
    ASF_ERR_OPEN = 1,
    ASF_ERR_NOT_ASF = 2,
    ASF_ERR_INDEX = 4,
    ASF_ERR_SEM = 14,
    ASF_ERR_NULL_OUT = 15,
    ASF_ERR_QMZ_READ = 19,
    ASF_ERR_QMZ_REFUSED = 20,
    ASF_ERR_TIMER = 25
};

// Waits up to this long get no timer: OnTimer goes straight on to the next frame. A wait of 10 ms
// is skipped over, one of 11 ms arms a timer.
const u32 IMMEDIATE_MS = 10;
// Waits above this and up to BRIDGE_UP_TO_MS are filled with empty frames, longer ones are jumped.
// So 1000 ms is one plain timer, 1001 to 5000 ms is bridged, and after 5001 ms the frame goes out
// at once.
const s64 BRIDGE_FROM_MS = 1000;
const s64 BRIDGE_UP_TO_MS = 5000;
// How far before the requested start SeekKeyFrame looks once it has passed that time without
// meeting a key frame.
const u32 KEY_SEARCH_BACK_MS = 1000;
/* The stream whose frames end the key-frame search. */
const u8 KEY_SEARCH_STOP_STREAM = 2;

bool ReadAll(FILE *pf, u8 *pby, size_t n)
{
    return fread(pby, 1, n, pf) == n;
}

/* UTF-16LE text of the content description for the console. */
std::string Utf16ToUtf8(const u16 *pw, u16 wBytes)
{
    std::string str;
    // wBytes counts bytes, not characters, so an odd last byte is ignored. A null pointer or a
    // zero unit ends the text as well.
    for (u32 i = 0; pw && i < wBytes / 2u && pw[i]; i++) {
        u32 c = pw[i];
        if (c < 0x80) {
            str += (char)c;
        } else if (c < 0x800) {
            // Two-byte form: 0x00E9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
            str += (char)(0xC0 | (c >> 6));
            str += (char)(0x80 | (c & 0x3F));
        } else {
            // Three-byte form: 0x4E2D gives 0xE4, 0xB8 and 0xAD, taking 4, 6 and 6 bits from the
            // top down.
            str += (char)(0xE0 | (c >> 12));
            str += (char)(0x80 | ((c >> 6) & 0x3F));
            str += (char)(0x80 | (c & 0x3F));
        }
    }
    return str;
}

} // namespace

CVxvASFFile::CVxvASFFile()
    : m_dwLastWriteError(0), m_dwIndexWriteError(0), m_wDumpFlag(0), m_wHeaderParsed(0), m_wHasFileProperties(0), m_wHasHeaderExtension(0),
      m_wHasStreamProperties(0), m_wHasBitrate(0), m_wHasErrorCorrection(0), m_wHasContentDescription(0),
      m_wGenerateSimpleIndex(1), m_wEndWritten(0), m_wVideoIndexCount(0), m_atIndexSpecifiers(), m_pfRead(nullptr), m_pfWrite(nullptr), m_tQmz(), m_dwDebugLevel(0),
      m_qwHeaderSize(0), m_dwHeaderObjectCount(0), m_pbyHeader(nullptr), m_dwHeaderCapacity(ASF_HEADER_BUFFER_MIN),
      m_tFileProperty(), m_tWriteContent(), m_wStreamCount(0), m_ptFirstStream(nullptr), m_ptLastStream(nullptr),
      m_wPaused(0), m_wStopped(0), m_wPlayState(ASF_STATE_IDLE), m_dwStartTick(0), m_dwFirstFrameTime(0),
      m_dMediaClock(0), m_pbyFrameBuffer(nullptr), m_ptFrame(nullptr), m_pUser(nullptr), m_pfCallback(nullptr),
      m_hSem(nullptr), m_dRateFactor(1.0), m_wRateMode(VXM_RATE_NORMAL), m_dwPreviousFrameTime(0),
      m_byCurrentStream(0), m_dwCurrentMediaObject(0), m_dwNextFrameTime(0), m_dwNextKeyFrame(0),
      m_dwNextFrameSize(0), m_nGap(0), m_pTimer(nullptr)
{
    AsfEngineAdd(this);
}

CVxvASFFile::~CVxvASFFile()
{
    // Leaves the registry first, so that AsfCloseEveryEngine can no longer reach an engine whose
    // members are about to go.
    AsfEngineRemove(this);
    CloseAndFree();
}

// Close keeps the header and frame buffers for the next ReadOpen; here they go too. Both the
// destructor and AsfCloseEveryEngine call this, so it can run twice on one engine and must find
// nothing left to free the second time.
void CVxvASFFile::CloseAndFree()
{
    Close();
    AsfFree(&m_pbyHeader);
    m_dwHeaderCapacity = ASF_HEADER_BUFFER_MIN;
    AsfFree(&m_pbyFrameBuffer);
    AsfFree(&m_ptFrame);
    m_tDataObject.FreeBuffers();
}

u32 CVxvASFFile::Now() const
{
    return AsfTimerMgr().Now();
}

s64 CVxvASFFile::GetPendingDelay() const
{
    // One load of the atomic pointer, so that the test and the read use the same node even when a
    // handler clears the member in between. The result is -1 when nothing is pending.
    TTimerNode *pt = m_pTimer.load();
    return pt ? (s64)pt->dwDelay : -1;
}

// bTakeLock is FALSE when called from a timer handler, which already holds the timer lock, and
// TRUE from the control calls. On failure m_pTimer becomes null, which reads the same as no timer
// pending.
bool CVxvASFFile::ArmTimer(u32 dwDelay, BOOL bTakeLock)
{
    TTimerNode *pt = AsfTimerMgr().AsfAddTimer(this, dwDelay, bTakeLock);
    m_pTimer = pt;
    return pt != nullptr;
}

void CVxvASFFile::RemoveTimers()
{
    AsfTimerMgr().AsfDelTimer(this);
    /* A handler that ran while the timers were being removed may have armed one. */
    m_pTimer = nullptr;
}

/* ------------------------------------------------------------------ open */

u16 CVxvASFFile::ReadOpen(const char *szPath, u16 wPrintLevel, TQmzFileHeader *ptQmz)
{
    // The open goes from front to back: the optional QMZ header, the top header, its children, the
    // data object behind the header, then the index behind the data. The semaphore comes last.
    // Start and GetNextFrame refuse to work without it and Resume does nothing, so playback cannot
    // begin on a half-opened file.
    if (!szPath) {
        MfPrint("file name pointer to read open is null in CVxvASFFile\n");
        return MF_ERR_BAD_ARG;
    }
    Close();
    m_wPaused = 0;
    m_wStopped = 0;
    m_pfRead = fopen(szPath, "rb");
    if (g_dwAsfPrintLevel) {
        MfPrint("asf reader open file:[%s], file desc:[0x%x]\n", szPath, m_pfRead ? (u32)fileno(m_pfRead) : 0u);
    }
    if (!m_pfRead) {
        MfPrint("fopen %s return error in CVxvASFFile\n", szPath);
        return ASF_ERR_OPEN;
    }
    // Has to come before the parsing below, because the header objects dump themselves as they are
    // read.
    SetPrintLevel(wPrintLevel);

    u64 qwHeaderStart = 0;
    if (ptQmz) {
        u16 wRet = ReadQmzHeader(ptQmz);
        if (wRet != MF_OK) {
            return wRet;
        }
        qwHeaderStart = m_tQmz.wHeaderLength;
    }
    s64 qwFileLength = FileSeek(m_pfRead, 0, SEEK_END);
    SetReadFile(m_pfRead, qwHeaderStart);

    u16 wRet = CheckHeaderObject(qwHeaderStart, qwFileLength < 0 ? 0 : (u64)qwFileLength);
    if (wRet != MF_OK) {
        Close();
        MfPrint("[asflib] the file to open is not asf series,please enter a valid file---CVxvASFFile\n");
        return wRet;
    }
    wRet = ReadHeaderObject();
    if (wRet == MF_OK) {
        // Offsets count from the start of the physical file. With a QMZ header of 512 bytes and an
        // ASF header of 2000, the data object begins at 2512; if that object is 1000000 bytes
        // long, the index is looked for at 1002512.
        u64 qwData = qwHeaderStart + m_qwHeaderSize;
        if (!m_tDataObject.SetReadFile(m_pfRead, qwData)) {
            wRet = MF_ERR_READ;
        } else {
            wRet = m_tDataObject.ReadDataObjectHeader(qwData);
        }
    }
    if (wRet != MF_OK) {
        MfPrint("[asflib] invalid asf file\n");
        Close();
        return wRet;
    }
    u64 qwIndex = qwHeaderStart + m_qwHeaderSize + m_tDataObject.m_qwObjectSize;
    if (!m_atSimpleIndex[0].SetReadFile(m_pfRead, qwIndex) || m_atSimpleIndex[0].ReadSimpleIndexObject(qwIndex) != 0) {
        MfPrint("[asffile]readopen: readsimpleindexobject fail\n");
        /* Start then begins at the first packet. */
        m_atSimpleIndex[0].ResetObject();
    }

    // The frame record and its buffer outlive Close, so they are allocated on the first open only
    // and then used again.
    if (!m_ptFrame) {
        m_ptFrame = reinterpret_cast<TFrameData *>(
            AsfAllocMem(sizeof(TFrameData), "[asflib 08 ]ReadOpen UlxAllocMem mem: %d at tick:%d\n"));
        if (!m_ptFrame) {
            MfPrint("[asffile]alloc mem for m_pStreamDataPayload fail!\n");
            return MF_ERR_NO_MEMORY;
        }
    }
    if (!m_pbyFrameBuffer) {
        m_pbyFrameBuffer = AsfAllocMem(ASF_FRAME_BUFFER_SIZE, "[asflib 09 ]ReadOpen UlxAllocMem mem: %d at tick:%d\n");
        if (!m_pbyFrameBuffer) {
            return MF_ERR_NO_MEMORY;
        }
    }
    // Clears what an earlier file left in the record. The buffer pointer is wiped along with it
    // and has to be set again.
    memset(m_ptFrame, 0, sizeof(*m_ptFrame));
    m_ptFrame->pbyFrameData = m_pbyFrameBuffer;

    if (!UlxSemBCreate(&m_hSem)) {
        m_hSem = nullptr;
        Close();
        return ASF_ERR_SEM;
    }
    CSemHold tHold(m_hSem);
    m_wPlayState = ASF_STATE_IDLE;
    return MF_OK;
}

// Reads the fixed fields in file order, then the extra bytes, and fills the caller's copy only on
// success. The engine keeps its own copy in m_tQmz, because wHeaderLength is the offset at which
// the ASF header begins.
u16 CVxvASFFile::ReadQmzHeader(TQmzFileHeader *ptQmz)
{
    u8 abyMagic[4], abyVersion[2], abyLength[2], abyRest[4];
    if (!ReadAll(m_pfRead, abyMagic, 4) || !ReadAll(m_pfRead, abyVersion, 2) || !ReadAll(m_pfRead, abyLength, 2) ||
        !ReadAll(m_pfRead, abyRest, 4)) {
        MfPrint("file read fail\n");
        return ASF_ERR_QMZ_READ;
    }
    TQmzFileHeader &t = m_tQmz;
    t.dwMagic = AsfGetU32(abyMagic);
    t.wVersion = AsfGetU16(abyVersion);
    t.wHeaderLength = AsfGetU16(abyLength);
    t.wReserved = AsfGetU16(abyRest);
    t.wDecoderId = AsfGetU16(abyRest + 2);
    if (t.dwMagic != QMZ_MAGIC) {
        MfPrint("this is not qmz file\n");
        return ASF_ERR_QMZ_REFUSED;
    }
    if (t.wVersion != QMZ_VERSION) {
        MfPrint("qmz file version[%d] can't be analysed\n", t.wVersion);
        return ASF_ERR_QMZ_REFUSED;
    }
    if (t.wDecoderId != QMZ_DECODER_ID) {
        MfPrint("it's not vexa's record file, decoder id[%d]\n", t.wDecoderId);
        return ASF_ERR_QMZ_REFUSED;
    }
    // The length in the file covers the fixed part as well. A value below QMZ_FIXED_LENGTH wraps
    // round to a large u16 and so lands in the branch below that reads nothing.
    t.wExtraLength = (u16)(t.wHeaderLength - QMZ_FIXED_LENGTH);
    // Too many extra bytes are only reported, not refused: they stay unread in the file, and the
    // open goes on because the ASF header is located by wHeaderLength and not by the current read
    // position.
    if (t.wExtraLength >= QMZ_MAX_EXTRA) {
        MfPrint("qmz file ext data more than 1024 bytes\n");
    } else if (t.wExtraLength != 0 && !ReadAll(m_pfRead, t.abyExtra, t.wExtraLength)) {
        MfPrint("read file fail\n");
        return ASF_ERR_QMZ_READ;
    }
    *ptQmz = t;
    return MF_OK;
}

u16 CVxvASFFile::CheckHeaderObject(u64 qwHeaderStart, u64 qwFileLength)
{
    if (!m_tTopHeader.SetReadFile(m_pfRead, qwHeaderStart) || !m_tTopHeader.ReadASFHeaderObject()) {
        return ASF_ERR_NOT_ASF;
    }
    if (::LookupGUID(&m_tTopHeader.m_tObjectID) != ASF_GUID_HEADER) {
        MfPrint("The file is not ASF!\n");
        return ASF_ERR_NOT_ASF;
    }
    if (m_tTopHeader.m_byReserved1 != 1 || m_tTopHeader.m_byReserved2 != 2) {
        return ASF_ERR_NOT_ASF;
    }
    m_tTopHeader.DumpObject();
    /* The whole header is read into memory: a size the file cannot hold is
     * not a header. */
    u64 qwSize = m_tTopHeader.m_qwObjectSize;
    // The start is compared before it is subtracted, so the unsigned difference cannot wrap. With
    // the header at 512 in a file of 5000 bytes, a size up to 4488 passes. The 32-bit limit is
    // there because ReadHeaderObject keeps the size in a u32.
    if (qwSize < ASF_TOP_HEADER_SIZE || qwHeaderStart > qwFileLength || qwSize > qwFileLength - qwHeaderStart ||
        qwSize > 0xFFFFFFFFull) {
        MfPrint("[asflib] header size [%llu] beyond the file's [%llu] bytes\n", (unsigned long long)qwSize,
                (unsigned long long)qwFileLength);
        return ASF_ERR_NOT_ASF;
    }
    m_qwHeaderSize = qwSize;
    m_dwHeaderObjectCount = m_tTopHeader.m_dwNumberOfHeaderObjects;
    return MF_OK;
}

u16 CVxvASFFile::ReadHeaderObject()
{
    // A buffer left from an earlier file is used again when it is large enough. The test after
    // this one relies on AsfFree having set the pointer to null.
    if (m_pbyHeader && m_dwHeaderCapacity < m_qwHeaderSize) {
        AsfFree(&m_pbyHeader);
    }
    if (!m_pbyHeader) {
        u32 dwCapacity = m_qwHeaderSize > ASF_HEADER_BUFFER_MIN ? (u32)m_qwHeaderSize : ASF_HEADER_BUFFER_MIN;
        m_pbyHeader = AsfAllocMem(dwCapacity, "[asflib 10 ]ReadHeaderObject UlxAllocMem mem: %d at tick:%d\n");
        if (!m_pbyHeader) {
            MfPrint("[asffile]alloc mem for m_pHeadobject fail\n");
            return MF_ERR_NO_MEMORY;
        }
        m_dwHeaderCapacity = dwCapacity;
    }
    memset(m_pbyHeader, 0, m_dwHeaderCapacity);
    u32 dwSize = (u32)m_qwHeaderSize;
    // Header and children are read again in one piece, so that the parsers work on memory.
    // wHeaderLength is 0 for a plain file, since Close wipes m_tQmz and only ReadQmzHeader fills
    // it.
    if (!SeekReadFile(m_tQmz.wHeaderLength) || fread(m_pbyHeader, 1, dwSize, m_pfRead) != dwSize) {
        AsfFree(&m_pbyHeader);
        m_dwHeaderCapacity = ASF_HEADER_BUFFER_MIN;
        return MF_ERR_READ;
    }

    u64 qwOffset = ASF_TOP_HEADER_SIZE;
    // The walk ends when no complete object head fits into the rest or when
    // ASF_HEADER_MAX_CHILDREN is reached. The object count stored in the top header does not steer
    // it.
    for (u32 i = 0; i < ASF_HEADER_MAX_CHILDREN && qwOffset + ASF_OBJECT_HEAD_SIZE <= dwSize; i++) {
        TAsfGuid tId = AsfGuidFromBytes(m_pbyHeader + qwOffset);
        u64 qwChild = AsfGetU64(m_pbyHeader + qwOffset + 16);
        s32 nIndex = ::LookupGUID(&tId);
        // A GUID outside the table, or a size smaller than an object head or larger than what is
        // left, ends the walk without an error. Whether the file is accepted then depends on the
        // mandatory objects found so far. The lower limit on the size also keeps the offset moving
        // forward.
        if (nIndex < 0 || nIndex >= ASF_GUID_COUNT || qwChild < ASF_OBJECT_HEAD_SIZE ||
            qwChild > dwSize - qwOffset) {
            break;
        }
        u16 wRet = ParseHeaderChild(nIndex, qwOffset);
        if (wRet != MF_OK) {
            return wRet;
        }
        qwOffset += (u32)qwChild;
    }
    if (!m_wHasFileProperties || !m_wHasStreamProperties || !m_wHasHeaderExtension) {
        MfPrint("asf file error, not all mandatory header object in CvxvASFFile\n");
        return ASF_ERR_NOT_ASF;
    }
    m_wHeaderParsed = 1;
    return MF_OK;
}

// Hands the matching parser the shared header buffer, the child's offset and the header's end. The
// m_wHas flags set here are what the getters and the mandatory check go by. A GUID in the table
// that has no case of its own is passed over and counts as read.
u16 CVxvASFFile::ParseHeaderChild(s32 nIndex, u64 qwOffset)
{
    u8 *pby = m_pbyHeader;
    u64 qwEnd = m_qwHeaderSize;
    switch (nIndex) {
    case ASF_GUID_FILE_PROPERTIES: {
        CVxvASFFilePropertiesObject &o = m_tFileProperties;
        if (!o.SetObjectBuffer(pby, qwOffset, qwEnd) || !o.ReadASFFilePropertiesObject()) {
            return MF_ERR_READ;
        }
        o.DumpObject();
        TASFFileProperty &t = m_tFileProperty;
        t.qwFileSize = o.FileSize;
        t.qwCreationDate = o.CreateDate;
        t.qwDataPacketsCount = o.DataPacketsCount;
        t.qwPlayDuration = o.PlayDuration;
        t.qwSendDuration = o.SendDuration;
        t.qwPreroll = o.Preroll;
        t.dwBroadcastFlag = o.Flags & 1;
        t.dwDataPacketSize = o.MaximumDataPacketSize;
        t.dwMaximumBitrate = o.MaximumBitrate;
        // The data object needs the packet length and the broadcast flag from here before it reads
        // its own header, which ReadOpen does only after the walk is complete.
        m_tDataObject.SetPacketLength(o.MaximumDataPacketSize);
        m_tDataObject.SetBroadcast(o.Flags & 1);
        m_wHasFileProperties = 1;
        return MF_OK;
    }
    case ASF_GUID_STREAM_PROPERTIES: {
        CVxvASFStreamPropertiesObject &o = m_tStreamProperties;
        if (!o.SetObjectBuffer(pby, qwOffset, qwEnd) || !o.ReadASFStreamPropertiesObject()) {
            return MF_ERR_READ;
        }
        o.DumpObject();
        // Until it is linked below, the node belongs to this function and has to be freed on
        // failure. Close finds only linked nodes.
        TAsfStreamNode *ptNode = reinterpret_cast<TAsfStreamNode *>(AsfAllocMem(sizeof(TAsfStreamNode), nullptr));
        if (!ptNode) {
            return MF_ERR_NO_MEMORY;
        }
        u16 wRet = GetStreamPropertyFromStreamPropertyObject(o, ptNode);
        if (wRet != MF_OK) {
            MfPrint("GetStreamProperty from object error in CvxvASFFile\n");
            FreeStreamNode(ptNode);
            return wRet;
        }
        // Indexes run 0, 1, 2 in the order of the stream objects in the file. They are what
        // callers pass to the property getters and have nothing to do with the stream number,
        // which the file chooses.
        ptNode->byIndex = m_ptLastStream ? (u8)(m_ptLastStream->byIndex + 1) : 0;
        if (m_ptLastStream) {
            m_ptLastStream->pNext = ptNode;
        } else {
            m_ptFirstStream = ptNode;
        }
        m_ptLastStream = ptNode;
        m_wStreamCount++;
        m_wHasStreamProperties = 1;
        return MF_OK;
    }
    case ASF_GUID_HEADER_EXTENSION:
        if (!m_tHeaderExtension.SetObjectBuffer(pby, qwOffset, qwEnd) ||
            !m_tHeaderExtension.ReadASFHeaderExtensionObject()) {
            return MF_ERR_READ;
        }
        m_tHeaderExtension.DumpObject();
        m_wHasHeaderExtension = 1;
        return MF_OK;
    case ASF_GUID_ERROR_CORRECTION:
        if (!m_tErrorCorrection.SetObjectBuffer(pby, qwOffset, qwEnd) ||
            !m_tErrorCorrection.ReadASFErrorCorrectionObject()) {
            return MF_ERR_READ;
        }
        m_tErrorCorrection.DumpObject();
        m_wHasErrorCorrection = 1;
        return MF_OK;
    case ASF_GUID_CONTENT_DESCRIPTION:
        if (!m_tContentDescription.SetObjectBuffer(pby, qwOffset, qwEnd) ||
            !m_tContentDescription.ReadASFContentDescriptionObject()) {
            return MF_ERR_READ;
        }
        m_tContentDescription.DumpObject();
        m_wHasContentDescription = 1;
        return MF_OK;
    case ASF_GUID_STREAM_BITRATE:
        if (!m_tBitrate.SetObjectBuffer(pby, qwOffset, qwEnd) || !m_tBitrate.ReadASFStreamBitratePropertiesObject()) {
            return MF_ERR_READ;
        }
        m_tBitrate.DumpObject();
        m_wHasBitrate = 1;
        return MF_OK;
    case ASF_GUID_PADDING:
        if (!m_tPadding.SetObjectBuffer(pby, qwOffset, qwEnd) || !m_tPadding.ReadASFPaddingObject()) {
            return MF_ERR_READ;
        }
        m_tPadding.DumpObject();
        return MF_OK;
    case ASF_GUID_INDEX_PARAMETERS:
        if (!m_tIndexParameters.SetObjectBuffer(pby, qwOffset, qwEnd) ||
            !m_tIndexParameters.ReadIndexParameterObject()) {
            return MF_ERR_READ;
        }
        return MF_OK;
    case ASF_GUID_USER_INFO:
        if (!m_tUserInfo.SetObjectBuffer(pby, qwOffset, qwEnd) || !m_tUserInfo.ReadASFUserInfoObject()) {
            return MF_ERR_READ;
        }
        m_tUserInfo.DumpObject();
        return MF_OK;
    default:
        return MF_OK;
    }
}

u16 CVxvASFFile::GetStreamPropertyFromStreamPropertyObject(CVxvASFStreamPropertiesObject &o, TAsfStreamNode *ptNode)
{
    if (!ptNode) {
        MfPrint("stream property object and stream property pointer is null in CVxvASFFile\n");
        return MF_ERR_BAD_ARG;
    }
    TStreamProperty &t = ptNode->tProperty;
    // The low seven bits hold the stream number and bit 15 the encryption flag: 0x8002 gives
    // stream 2, encrypted.
    t.byStreamNumber = (u8)(o.Flags & 0x7F);
    t.dwEncryptedContentFlag = (o.Flags >> 15) & 1;
    s32 nType = ::LookupGUID(&o.StreamType);
    if (nType == ASF_GUID_AUDIO_MEDIA) {
        const TAsfAudioMediaType &a = o.m_AudioMediaType;
        TVxmAudioMediaInfo &d = t.tAudioMediaInfo;
        // Set before the copy below can fail, because FreeStreamNode uses the type to pick which
        // media buffer to free.
        t.wStreamType = VXM_STREAM_AUDIO;
        d.wCodecID_FormatTag = a.CodecID_FormatTag;
        d.wNumberOfChannels = a.NumberOfChannels;
        d.dwSamplesPerSecond = a.SamplesPerSecond;
        d.dwAverageNumberOfBytesPerSecond = a.AverageNumberOfBytesPerSecond;
        d.wBlockAlignment = a.BlockAlignment;
        d.wBitsPerSample = a.BitsPerSample;
        d.wCodecSpecificDataSize = a.CodecSpecificDataSize;
        // The object's data is copied, since the parser object is used again for the next stream.
        // A size that comes without data is turned into 0, so that callers do not make room for
        // bytes that are not there.
        if (a.CodecSpecificDataSize && a.pbyCodecSpecificData) {
            d.pbyCodecSpecificData = CopyToNew(a.pbyCodecSpecificData, a.CodecSpecificDataSize, 2,
                "[asflib 11 ]GetStreamPropertyFromStreamPropertyObject UlxAllocMem mem: %d at tick:%d\n");
            if (!d.pbyCodecSpecificData) {
                return MF_ERR_NO_MEMORY;
            }
        } else {
            d.wCodecSpecificDataSize = 0;
        }
    } else if (nType == ASF_GUID_VIDEO_MEDIA) {
        const TAsfVideoMediaType &v = o.m_VideoMediaType;
        TVxmVideoMediaInfo &d = t.tVideoMediaInfo;
        t.wStreamType = VXM_STREAM_VIDEO;
        d.dwEncodedImageWidth = v.EncodedImageWidth;
        d.dwEncodedImageHeight = v.EncodedImageHeight;
        d.wFormatDataSize = v.FormatDataSize;
        d.dwFormatDataSize = v.FormatData.FormatDataSize;
        d.dwImageWidth = v.FormatData.ImageWidth;
        d.dwImageHeight = v.FormatData.ImageHeight;
        d.wReserved = v.FormatData.Reserved;
        d.wBitsPerPixelCount = v.FormatData.BitsPerPixelCount;
        d.dwCompressionID = v.FormatData.CompressionID;
        d.dwImageSize = v.FormatData.ImageSize;
        d.dwHorizontalPixelsPerMeter = v.FormatData.HorizontalPixelsPerMeter;
        d.dwVerticalPixelsPerMeter = v.FormatData.VerticalPixelsPerMeter;
        d.dwColorsUsedCount = v.FormatData.ColorsUsedCount;
        d.dwImportantColorsCount = v.FormatData.ImportantColorsCount;
        // FormatDataSize counts the bitmap header too, so only what goes beyond it is codec data.
        // A size equal to the header's means there is none.
        if (v.FormatData.FormatDataSize > ASF_BITMAP_HEADER_SIZE && v.pbyCodecSpecificData) {
            d.pbyCodecSpecificData = CopyToNew(v.pbyCodecSpecificData,
                v.FormatData.FormatDataSize - ASF_BITMAP_HEADER_SIZE, 1,
                "[asflib 12 ]GetStreamPropertyFromStreamPropertyObject UlxAllocMem mem: %d at tick:%d\n");
            if (!d.pbyCodecSpecificData) {
                return MF_ERR_NO_MEMORY;
            }
        }
    } else {
        TVxmOtherMediaInfo &d = t.tOtherMediaInfo;
        // Such a stream is reported on the console but still succeeds and joins the list. Its
        // type-specific bytes are kept unread, and its frames are delivered like those of the
        // other streams.
        t.wStreamType = VXM_STREAM_OTHER;
        if (o.TypeSpecificDataLength && o.m_pbyTypeSpecificData) {
            d.pbyData = CopyToNew(o.m_pbyTypeSpecificData, o.TypeSpecificDataLength, 2,
                "[asflib 13 ]GetStreamPropertyFromStreamPropertyObject UlxAllocMem mem: %d at tick:%d\n");
            if (!d.pbyData) {
                return MF_ERR_NO_MEMORY;
            }
            d.dwDataLength = o.TypeSpecificDataLength;
        }
        MfPrint("not supported media stream type in CVxvASFFile\n");
    }
    s32 nEc = ::LookupGUID(&o.ErrorCorrectionType);
    // 0 stands for no error correction, 1 for audio spread and 2 for anything else, including a
    // GUID the table does not know. GetErrorCorrectionType uses the same three values.
    t.dwErrorCorrectionType = nEc == ASF_GUID_NO_ERROR_CORRECTION ? 0 : nEc == ASF_GUID_AUDIO_SPREAD ? 1 : 2;
    if (o.ErrorCorrectionDataLength && o.m_pbyErrorCorrectionData) {
        t.pbyErrorCorrectionData = CopyToNew(o.m_pbyErrorCorrectionData, o.ErrorCorrectionDataLength, 0,
            "[asflib 14 ]GetStreamPropertyFromStreamPropertyObject UlxAllocMem mem: %d at tick:%d\n");
        if (!t.pbyErrorCorrectionData) {
            MfPrint("[asflib]alloc mem for error correct data fail\n");
            return MF_ERR_NO_MEMORY;
        }
        t.dwErrorCorrectionDataLength = o.ErrorCorrectionDataLength;
    }
    return MF_OK;
}

// Frees the media buffer that matches the stream type, then the error correction data, then the
// node itself. The caller has to read pNext beforehand, as Close does.
void CVxvASFFile::FreeStreamNode(TAsfStreamNode *ptNode)
{
    if (!ptNode) {
        return;
    }
    TStreamProperty &t = ptNode->tProperty;
    if (t.wStreamType == VXM_STREAM_AUDIO) {
        AsfFree(&t.tAudioMediaInfo.pbyCodecSpecificData);
    } else if (t.wStreamType == VXM_STREAM_VIDEO) {
        AsfFree(&t.tVideoMediaInfo.pbyCodecSpecificData);
    } else {
        AsfFree(&t.tOtherMediaInfo.pbyData);
    }
    AsfFree(&t.pbyErrorCorrectionData);
    AsfFree(&ptNode);
}

// Looks up by the number stored in the file, as frames carry it; StreamAt looks up by position in
// the header.
TAsfStreamNode *CVxvASFFile::FindStream(u8 byStream)
{
    for (TAsfStreamNode *p = m_ptFirstStream; p; p = p->pNext) {
        if (p->tProperty.byStreamNumber == byStream) {
            return p;
        }
    }
    return nullptr;
}

TAsfStreamNode *CVxvASFFile::StreamAt(u8 byIndex)
{
    for (TAsfStreamNode *p = m_ptFirstStream; p; p = p->pNext) {
        if (p->byIndex == byIndex) {
            return p;
        }
    }
    return nullptr;
}

/* --------------------------------------------------------------- getters */

u16 CVxvASFFile::SetFrameCallback(void *pUser, TFrameCallback pfCallback)
{
    if (!pfCallback) {
        MfPrint("callback function pointer is null, in CVxvASFFile\n");
        return MF_ERR_BAD_ARG;
    }
    // The semaphore exists only between a successful ReadOpen and Close. Without it the pair is
    // stored directly, so a callback may be set before opening, and Close leaves it in place for
    // the next file.
    if (m_hSem) {
        CSemHold tHold(m_hSem);
        m_pUser = pUser;
        m_pfCallback = pfCallback;
    } else {
        m_pUser = pUser;
        m_pfCallback = pfCallback;
    }
    return MF_OK;
}

u16 CVxvASFFile::GetASFFileProperty(TASFFileProperty *ptProperty)
{
    if (!ptProperty) {
        return MF_ERR_BAD_ARG;
    }
    *ptProperty = m_tFileProperty;
    return MF_OK;
}

u16 CVxvASFFile::GetStreamTotal(u16 *pwCount)
{
    if (!pwCount) {
        return MF_ERR_BAD_ARG;
    }
    *pwCount = m_wStreamCount;
    return MF_OK;
}

u16 CVxvASFFile::GetHeaderObjectCount(u32 *pdwCount)
{
    if (!pdwCount) {
        return MF_ERR_BAD_ARG;
    }
    *pdwCount = m_dwHeaderObjectCount;
    return MF_OK;
}

// Meant to be asked first: it tells how much room the variable-length parts need, so that the
// caller can provide buffers of exactly that size to GetStreamPropertyByIndex.
u16 CVxvASFFile::GetStreamPropertyRelativeFieldLenth(u8 byIndex, u16 *pwStreamType, u32 *pdwErrorCorrectionLen,
                                                      u16 *pwTypeSpecificLen)
{
    if (!m_wHasStreamProperties) {
        return MF_ERR_END_OF_FILE;
    }
    if (byIndex >= m_wStreamCount) {
        return ASF_ERR_INDEX;
    }
    if (!pwStreamType || !pdwErrorCorrectionLen || !pwTypeSpecificLen) {
        return ASF_ERR_NULL_OUT;
    }
    TAsfStreamNode *ptNode = StreamAt(byIndex);
    if (!ptNode) {
        return ASF_ERR_INDEX;
    }
    const TStreamProperty &t = ptNode->tProperty;
    *pwStreamType = t.wStreamType;
    *pdwErrorCorrectionLen = t.dwErrorCorrectionDataLength;
    if (t.wStreamType == VXM_STREAM_AUDIO) {
        *pwTypeSpecificLen = t.tAudioMediaInfo.wCodecSpecificDataSize;
    } else if (t.wStreamType == VXM_STREAM_VIDEO) {
        // Gives the codec bytes without the bitmap header. GetStreamPropertyByIndex, however,
        // compares the full dwFormatDataSize, so the caller has to add ASF_BITMAP_HEADER_SIZE
        // again when filling in that field.
        u32 dw = t.tVideoMediaInfo.dwFormatDataSize;
        *pwTypeSpecificLen = (u16)(dw > ASF_BITMAP_HEADER_SIZE ? dw - ASF_BITMAP_HEADER_SIZE : 0);
    } else {
        *pwTypeSpecificLen = (u16)t.tOtherMediaInfo.dwDataLength;
    }
    return MF_OK;
}

// ptProperty is both input and output. Its pointers and lengths are read first to see which
// buffers the caller offers, so the record must be initialised, with null pointers where no data
// is wanted. All lengths are checked before the record is changed, so a mismatch leaves it as it
// was.
u16 CVxvASFFile::GetStreamPropertyByIndex(u8 byIndex, TStreamProperty *ptProperty)
{
    if (!ptProperty) {
        return MF_ERR_BAD_ARG;
    }
    if (!m_wHeaderParsed) {
        u16 wRet = ReadHeaderObject();
        if (wRet != MF_OK) {
            return wRet;
        }
    }
    TAsfStreamNode *ptNode = byIndex < m_wStreamCount ? StreamAt(byIndex) : nullptr;
    if (!ptNode) {
        return ASF_ERR_INDEX;
    }
    const TStreamProperty &s = ptNode->tProperty;
    /* What the caller offers to receive variable-length data in. */
    const TStreamProperty tCaller = *ptProperty;
    // An offered buffer must have exactly the stored length: with 8 bytes stored, offering 8
    // passes while 4 or 16 is refused. A null pointer or a zero length means the data is not
    // wanted.
    if (tCaller.pbyErrorCorrectionData && tCaller.dwErrorCorrectionDataLength &&
        tCaller.dwErrorCorrectionDataLength != s.dwErrorCorrectionDataLength) {
        return MF_ERR_BAD_ARG;
    }
    u8 *pbyData = nullptr;
    u32 dwDataLength = 0;
    if (s.wStreamType == VXM_STREAM_AUDIO) {
        const TVxmAudioMediaInfo &c = tCaller.tAudioMediaInfo;
        if (c.pbyCodecSpecificData && c.wCodecSpecificDataSize) {
            if (c.wCodecSpecificDataSize != s.tAudioMediaInfo.wCodecSpecificDataSize) {
                return MF_ERR_BAD_ARG;
            }
            pbyData = c.pbyCodecSpecificData;
            dwDataLength = c.wCodecSpecificDataSize;
        }
    } else if (s.wStreamType == VXM_STREAM_VIDEO) {
        const TVxmVideoMediaInfo &c = tCaller.tVideoMediaInfo;
        // A size equal to the bitmap header's alone counts as offering no room for codec data, as
        // the subtraction below would leave 0 bytes.
        if (c.pbyCodecSpecificData && c.dwFormatDataSize && c.dwFormatDataSize != ASF_BITMAP_HEADER_SIZE) {
            if (c.dwFormatDataSize != s.tVideoMediaInfo.dwFormatDataSize) {
                return MF_ERR_BAD_ARG;
            }
            pbyData = c.pbyCodecSpecificData;
            dwDataLength = c.dwFormatDataSize - ASF_BITMAP_HEADER_SIZE;
        }
    } else {
        const TVxmOtherMediaInfo &c = tCaller.tOtherMediaInfo;
        if (c.pbyData && c.dwDataLength) {
            if (c.dwDataLength != s.tOtherMediaInfo.dwDataLength) {
                return MF_ERR_BAD_ARG;
            }
            pbyData = c.pbyData;
            dwDataLength = c.dwDataLength;
        }
    }

    /* The node's own buffers are never handed out. */
    *ptProperty = s;
    ptProperty->dwFrameRate = m_tUserInfo.GetFrameRate(s.byStreamNumber);
    ptProperty->dwFrameCount = m_tUserInfo.GetFrameCount(s.byStreamNumber);
    // The node has no bitrate of its own; it comes from a separate header object. Bitrate records
    // name their stream in the low seven bits of the flags, and the first match counts.
    if (m_wHasBitrate) {
        for (u16 i = 0; i < m_tBitrate.BitrateRecordsCount; i++) {
            u16 wFlags = 0;
            u32 dwRate = 0;
            if (m_tBitrate.GetRecord(i, &wFlags, &dwRate) && (wFlags & 0x7F) == s.byStreamNumber) {
                ptProperty->dwBitrate = dwRate;
                break;
            }
        }
    }
    // Copying the node has overwritten the caller's pointers with the engine's own, so each of
    // them is put back here and below before the record is returned.
    ptProperty->pbyErrorCorrectionData = tCaller.pbyErrorCorrectionData;
    if (tCaller.pbyErrorCorrectionData && tCaller.dwErrorCorrectionDataLength && s.pbyErrorCorrectionData) {
        memcpy(tCaller.pbyErrorCorrectionData, s.pbyErrorCorrectionData, s.dwErrorCorrectionDataLength);
    }
    const u8 *pbyStored = nullptr;
    if (s.wStreamType == VXM_STREAM_AUDIO) {
        ptProperty->tAudioMediaInfo.pbyCodecSpecificData = tCaller.tAudioMediaInfo.pbyCodecSpecificData;
        pbyStored = s.tAudioMediaInfo.pbyCodecSpecificData;
    } else if (s.wStreamType == VXM_STREAM_VIDEO) {
        ptProperty->tVideoMediaInfo.pbyCodecSpecificData = tCaller.tVideoMediaInfo.pbyCodecSpecificData;
        pbyStored = s.tVideoMediaInfo.pbyCodecSpecificData;
    } else {
        ptProperty->tOtherMediaInfo.pbyData = tCaller.tOtherMediaInfo.pbyData;
        pbyStored = s.tOtherMediaInfo.pbyData;
    }
    if (pbyData && pbyStored) {
        memcpy(pbyData, pbyStored, dwDataLength);
    }
    // Comes last and works on the caller's record only, so the codec values in the node stay as
    // the file has them.
    AsfCodecToSystem(ptProperty);
    return MF_OK;
}

u16 CVxvASFFile::GetContentDescriptionLength(u16 *pwTitle, u16 *pwAuthor, u16 *pwCopyright, u16 *pwDescription)
{
    if (!m_wHasContentDescription) {
        MfPrint("there is no contentDescriptionObject in this asf file, in CVxvASFFile\n");
        return MF_ERR_END_OF_FILE;
    }
    if (!pwTitle || !pwAuthor || !pwCopyright || !pwDescription) {
        return MF_ERR_BAD_ARG;
    }
    *pwTitle = m_tContentDescription.TitleLength;
    *pwAuthor = m_tContentDescription.AuthorLength;
    *pwCopyright = m_tContentDescription.CopyrightLength;
    *pwDescription = m_tContentDescription.DescriptionLength;
    return MF_OK;
}

// The lengths in ptContent are input, in bytes, and may be smaller than what is stored: with a
// title of 20 bytes, asking for 12 copies the first 12, while asking for 24 is refused before
// anything is copied.
u16 CVxvASFFile::GetContentDescription(TContentDescription *ptContent)
{
    if (!m_wHasContentDescription) {
        MfPrint("the asf file has no contentdescriptionpropertyobject in CVxvASFFile\n");
        return MF_ERR_END_OF_FILE;
    }
    if (!ptContent) {
        return MF_ERR_BAD_ARG;
    }
    const CVxvASFContentDescriptionObject &o = m_tContentDescription;
    if (ptContent->wTitleLength > o.TitleLength || ptContent->wAuthorLength > o.AuthorLength ||
        ptContent->wCopyrightLength > o.CopyrightLength || ptContent->wDescriptionLength > o.DescriptionLength) {
        MfPrint("argument pioContentDescriptionProperty's length data member > the file's object's length in "
                "CVxvASFFile\n");
        return MF_ERR_BAD_ARG;
    }
    struct {
        u16 wLength;
        u16 *pwOut;
        const u8 *pbyStored;
    } at[] = {{ptContent->wTitleLength, ptContent->pwTitle, o.m_pbyTitle},
              {ptContent->wAuthorLength, ptContent->pwAuthor, o.m_pbyAuthor},
              {ptContent->wCopyrightLength, ptContent->pwCopyright, o.m_pbyCopyright},
              {ptContent->wDescriptionLength, ptContent->pwDescription, o.m_pbyDescription}};
    for (const auto &t : at) {
        // Fields with a zero length or without a buffer are left out, so a caller may fetch a
        // single one. No terminator is added.
        if (t.wLength && t.pwOut && t.pbyStored) {
            memcpy(t.pwOut, t.pbyStored, t.wLength);
        }
    }
    return MF_OK;
}

u16 CVxvASFFile::GetErrorCorrectionType(u16 *pwType)
{
    if (!m_wHasErrorCorrection) {
        return MF_ERR_END_OF_FILE;
    }
    if (!pwType) {
        return MF_ERR_BAD_ARG;
    }
    s32 n = ::LookupGUID(&m_tErrorCorrection.ErrorCorrectionType);
    *pwType = n == ASF_GUID_NO_ERROR_CORRECTION ? 0 : n == ASF_GUID_AUDIO_SPREAD ? 1 : 2;
    return MF_OK;
}

u16 CVxvASFFile::GetErrorCorrectionDataLength(u32 *pdwLength)
{
    if (!m_wHasErrorCorrection) {
        return MF_ERR_END_OF_FILE;
    }
    if (!pdwLength) {
        return MF_ERR_BAD_ARG;
    }
    *pdwLength = m_tErrorCorrection.ErrorCorrectionDataLength;
    return MF_OK;
}

u16 CVxvASFFile::GetErrorCorrectionData(u8 *pbyBuffer, u32 dwLength)
{
    if (!m_wHasErrorCorrection) {
        return MF_ERR_END_OF_FILE;
    }
    // Unlike the content description, this wants the exact stored length, as
    // GetErrorCorrectionDataLength reports it.
    if (!pbyBuffer || dwLength != m_tErrorCorrection.ErrorCorrectionDataLength) {
        return MF_ERR_BAD_ARG;
    }
    if (dwLength && m_tErrorCorrection.m_pbyErrorCorrectionData) {
        memcpy(pbyBuffer, m_tErrorCorrection.m_pbyErrorCorrectionData, dwLength);
    }
    return MF_OK;
}

/* ------------------------------------------------------------- frames */

u16 CVxvASFFile::GetNextFrameTime()
{
    // Only finds the frame and notes its stream, object, time, key flag and size; the bytes stay
    // where they are until ReadCurrentFrame. Frames whose stream number is outside 1 to 63 or not
    // in the header are dropped whole and the search goes on. Stream 0 is therefore free to mean
    // that nothing has been found yet, which GetNextFrame tests.
    for (;;) {
        u8 byStream = 0;
        u32 dwTime = 0, dwSize = 0, dwKey = 0, dwObject = 0;
        u16 wRet = m_tDataObject.GetNextObjectInfo(&byStream, &dwTime, &dwSize, &dwKey, &dwObject);
        if (wRet != MF_OK) {
            return wRet;
        }
        if (byStream >= 1 && byStream <= 63 && FindStream(byStream)) {
            m_byCurrentStream = byStream;
            m_dwCurrentMediaObject = dwObject;
            m_dwNextFrameTime = dwTime;
            m_dwNextKeyFrame = dwKey;
            m_dwNextFrameSize = dwSize;
            return MF_OK;
        }
        wRet = m_tDataObject.DropObject(byStream, dwObject);
        if (wRet != MF_OK) {
            return wRet;
        }
    }
}

// Reads the frame that GetNextFrameTime noted, into the single buffer shared by all streams, so
// each read overwrites the frame before. After it the caller has to run GetNextFrameTime again, or
// the noted frame is one already read.
u16 CVxvASFFile::ReadCurrentFrame()
{
    if (!m_ptFrame) {
        return MF_ERR_BAD_ARG;
    }
    for (;;) {
        m_ptFrame->pbyFrameData = m_pbyFrameBuffer;
        u16 wRet = m_tDataObject.ReadObject(m_byCurrentStream, m_dwCurrentMediaObject, m_ptFrame,
                                            m_pbyFrameBuffer ? ASF_FRAME_BUFFER_SIZE : 0);
        // Only a failed read of a frame larger than the buffer is passed over; any other result
        // goes to the caller. Passing over can run into the end of the file, so callers must
        // expect MF_ERR_END_OF_FILE from here too.
        if (wRet != MF_ERR_READ || m_dwNextFrameSize <= ASF_FRAME_BUFFER_SIZE) {
            return wRet;
        }
        /* The frame cannot be handed out whole: go on with the next one. */
        MfPrint("[asffile]frame of stream %u, object %u, %u bytes passed over\n", m_byCurrentStream,
                m_dwCurrentMediaObject, m_dwNextFrameSize);
        wRet = GetNextFrameTime();
        if (wRet != MF_OK) {
            return wRet;
        }
    }
}

// Takes the semaphore itself, so it must not be called while that is held. GetNextFrame holds it
// and therefore sets the state on its own.
u16 CVxvASFFile::EndOfFrames(u16 wRet, const char *szWhere)
{
    CSemHold tHold(m_hSem);
    if (wRet == MF_ERR_END_OF_FILE) {
        m_wPlayState = ASF_STATE_END;
        MfPrint("[asflib] No Pack. Play Over at %s\n", szWhere);
    } else {
        m_wPlayState = ASF_STATE_IDLE;
        MfPrint("[asflib] call fucntion: GetNextFrameTime() failed, in asftimerproc\n");
    }
    return wRet;
}

// Reads and throws away each frame stamped before the start time, because the index leads only to
// a packet and not to an exact frame. It leaves the first frame at or after that time noted but
// unread.
u16 CVxvASFFile::SkipBefore(u32 dwStartMs)
{
    while (m_dwNextFrameTime < dwStartMs) {
        u16 wRet = ReadCurrentFrame();
        if (wRet != MF_OK) {
            MfPrint("[asflib] Read frame fail: Stream:%d ObjectId=%d Time=%d\n", m_byCurrentStream,
                    m_dwCurrentMediaObject, m_dwNextFrameTime);
            return wRet;
        }
        wRet = GetNextFrameTime();
        if (wRet != MF_OK) {
            return EndOfFrames(wRet, "start function");
        }
    }
    return MF_OK;
}

u16 CVxvASFFile::SeekKeyFrame(u32 dwStartMs, u32 dwPacket)
{
    // Nothing to search when the first frame found is already a key frame. From packet 0 there is
    // nothing earlier to go back to either, so delivery begins with the first frame of the file.
    if (m_dwNextKeyFrame || dwPacket == 0) {
        return MF_OK;
    }
    bool bWentBack = false;
    for (;;) {
        // A frame of this stream is accepted as the starting point whether it is a key frame or
        // not.
        if (m_byCurrentStream == KEY_SEARCH_STOP_STREAM) {
            return MF_OK;
        }
        u16 wRet = ReadCurrentFrame();
        if (wRet != MF_OK) {
            MfPrint("[asflib] Read frame fail: Stream:%d ObjectId=%d Time=%d\n", m_byCurrentStream,
                    m_dwCurrentMediaObject, m_dwNextFrameTime);
            return wRet;
        }
        wRet = GetNextFrameTime();
        if (wRet != MF_OK) {
            return EndOfFrames(wRet, "start function");
        }
        /* Going back once is enough: without a key frame in that stretch
         * delivery begins at the start time. */
        if (bWentBack && m_dwNextFrameTime >= dwStartMs) {
            return MF_OK;
        }
        // The start time has been passed without a key frame, so the search starts again from an
        // earlier packet. This happens once at most: from then on the test above returns as soon
        // as the start time is reached.
        if (m_dwNextFrameTime > dwStartMs) {
            bWentBack = true;
            // For a start at 10000 ms with a preroll of 3000 ms, dwBack is 9000 and the index is
            // asked for 6000. Both subtractions stop at 0 so that the unsigned values cannot wrap.
            u32 dwBack = dwStartMs > KEY_SEARCH_BACK_MS ? dwStartMs - KEY_SEARCH_BACK_MS : 0;
            u32 dwBackPacket = 0;
            u64 qwPreroll = m_tFileProperty.qwPreroll;
            m_atSimpleIndex[0].GetPacketByTime(dwBack > qwPreroll ? (u32)(dwBack - qwPreroll) : 0, &dwBackPacket);
            // What was noted belongs to the old position and must not survive the jump.
            m_byCurrentStream = 0;
            m_dwCurrentMediaObject = 0;
            m_dwNextFrameTime = 0;
            if (m_tDataObject.GotoPacket(dwBackPacket) != MF_OK) {
                return MF_ERR_NO_MEMORY;
            }
            wRet = GetNextFrameTime();
            if (wRet != MF_OK) {
                return EndOfFrames(wRet, "start function");
            }
        }
        if (m_dwNextKeyFrame) {
            return MF_OK;
        }
    }
}

// Positions the file and notes the first frame to deliver. With bTimer the timer then delivers the
// frames through OnTimer; without it the caller pulls them with GetNextFrame.
u16 CVxvASFFile::Start(u32 dwStartMs, BOOL bTimer, BOOL bKeyFrame)
{
    if (!m_hSem || !m_pfRead) {
        return MF_ERR_BAD_ARG;
    }
    // Timed delivery has to end first, because a handler would read from the same position that is
    // about to move.
    Stop();
    // The play duration is in units of 100 ns, so 15000 ms becomes 150000000 and is past the end
    // of a 12-second file with 120000000; playback then starts from the beginning. Without the
    // cast, the product would overflow 32 bits from 429497 ms on.
    if ((u64)dwStartMs * 10000 > m_tFileProperty.qwPlayDuration) {
        dwStartMs = 0;
    }
    m_wPaused = 0;
    m_wStopped = 0;
    u32 dwPacket = 0;
    // Frame times include the preroll while the index is asked without it. With a preroll of 3000,
    // a start of 10000 looks up 7000 and stays 10000, and a start of 1000 looks up 0 and becomes
    // 3000. A broadcast file skips the index and is read from packet 0.
    if (!m_tFileProperty.dwBroadcastFlag) {
        u64 qwPreroll = m_tFileProperty.qwPreroll;
        u32 dwT = dwStartMs > qwPreroll ? (u32)(dwStartMs - qwPreroll) : 0;
        m_atSimpleIndex[0].GetPacketByTime(dwT, &dwPacket);
        dwStartMs = (u32)(dwT + qwPreroll);
    }
    if (g_dwAsfPrintLevel) {
        MfPrint("Start packet NO:%d time=%d\n", dwPacket, dwStartMs);
    }
    m_byCurrentStream = 0;
    m_dwCurrentMediaObject = 0;
    m_dwNextFrameTime = 0;
    if (m_tDataObject.GotoPacket(dwPacket) != MF_OK) {
        return MF_ERR_NO_MEMORY;
    }
    u16 wRet = GetNextFrameTime();
    if (wRet != MF_OK) {
        return EndOfFrames(wRet, "start function");
    }
    // SeekKeyFrame may settle on a frame before the start time, so that decoding can begin with a
    // key frame. SkipBefore keeps to the time and takes whatever frame comes first.
    wRet = bKeyFrame ? SeekKeyFrame(dwStartMs, dwPacket) : SkipBefore(dwStartMs);
    if (wRet != MF_OK) {
        return wRet;
    }
    if (g_dwAsfPrintLevel) {
        MfPrint("[asffile]start: first frame time stamp:[%u]\n", m_dwNextFrameTime);
    }
    // Ties the wall clock to the media time: OnTimer measures the time gone by from this tick and
    // the media progress from this first frame, so the first frame is due at once.
    m_dwStartTick = Now();
    m_dwFirstFrameTime = m_dwPreviousFrameTime = m_dwNextFrameTime;
    m_dMediaClock = m_dwNextFrameTime;
    m_nGap = 0;
    {
        CSemHold tHold(m_hSem);
        m_wPlayState = bTimer ? ASF_STATE_PLAYING : ASF_STATE_PULLED;
    }
    /* Armed outside the semaphore: a handler holds the timer lock while it
     * waits for the semaphore. */
    if (bTimer && !ArmTimer(0, TRUE)) {
        MfPrint("[asflib] start: add timer fail! should return an err value\n");
        return ASF_ERR_TIMER;
    }
    return MF_OK;
}

// Entry point for the timer. The lateness is not needed, because OnTimer works out each wait from
// the start tick, so a late call shortens the next wait instead of adding up.
void CVxvASFFile::AsfTimerCallback(void *pOwner, u32 dwLateMs)
{
    (void)dwLateMs;
    if (!pOwner) {
        MfPrint("argument class pointer to check() is Null\n");
        return;
    }
    static_cast<CVxvASFFile *>(pOwner)->OnTimer();
}

// Keeps the callback supplied while a long gap in the file passes. The record of the last frame
// goes out again with size 0 and a later time stamp, and the next call is armed until the gap is
// used up.
void CVxvASFFile::DeliverEmptyFrame()
{
    m_ptFrame->dwFrameSize = 0;
    // The stamp moves in media time while the timer runs in real time. At a factor of 2, one tick
    // covers two steps of media time when playing faster and half a step when playing slower.
    u32 dwStep = ASF_EMPTY_FRAME_MS;
    if (m_wRateMode == VXM_RATE_FASTER) {
        dwStep = (u32)(m_dRateFactor * ASF_EMPTY_FRAME_MS);
    } else if (m_wRateMode == VXM_RATE_SLOWER) {
        dwStep = m_dRateFactor != 0 ? (u32)(ASF_EMPTY_FRAME_MS / m_dRateFactor) : 0;
    } else if (m_wRateMode == VXM_RATE_UNPACED) {
        dwStep = 0;
    }
    m_ptFrame->dwTimeStamp += dwStep;
    if (m_dwDebugLevel == 3) {
        MfPrint("callback null frame,timestamps:%u\n", m_ptFrame->dwTimeStamp);
    }
    if (m_pfCallback) {
        m_pfCallback(m_pUser, m_wPlayState, m_ptFrame->dwTimeStamp, m_ptFrame);
    }
    // FALSE because this runs inside a timer handler, which already holds the timer lock.
    ArmTimer(ASF_EMPTY_FRAME_MS, FALSE);
    m_nGap = m_nGap > ASF_EMPTY_FRAME_MS ? m_nGap - ASF_EMPTY_FRAME_MS : 0;
}

void CVxvASFFile::EndDelivery(u16 wRet)
{
    // The state is copied so that the callback can run after the semaphore is released. A callback
    // that takes it again, for example through SetFrameCallback, would otherwise wait for itself.
    u16 wState;
    {
        CSemHold tHold(m_hSem);
        if (wRet == MF_ERR_END_OF_FILE) {
            m_wPlayState = ASF_STATE_END;
        } else {
            m_wPlayState = ASF_STATE_IDLE;
            MfPrint("call fucntion: GetNextFrameTime() failed, in asftimerproc\n");
        }
        wState = m_wPlayState;
    }
    if (m_pfCallback) {
        // No new frame goes with this call: the record is still the one delivered last, and the
        // state tells the receiver that delivery is over.
        m_pfCallback(m_pUser, wState, m_ptFrame->dwTimeStamp, m_ptFrame);
    }
}

void CVxvASFFile::OnTimer()
{
    // The node that fired is used up. Clearing it lets Resume see that nothing is pending.
    m_pTimer = nullptr;
    if (!m_ptFrame) {
        MfPrint("[asfile]timercallback: m_pStreamDataPayload is Null, wRet:[%d]\n", 0);
        return;
    }
    // Each round delivers the noted frame, finds the next one and works out how long to wait for
    // it. Frames due almost at once are delivered in the same call; a longer wait arms a timer and
    // leaves.
    for (;;) {
        // A gap is still being bridged: the noted frame stays unread until no more than one step
        // is left.
        if (m_nGap > ASF_EMPTY_FRAME_MS) {
            DeliverEmptyFrame();
            return;
        }
        u16 wRet = ReadCurrentFrame();
        if (wRet == MF_ERR_END_OF_FILE) {
            /* Resumed after the end, or only frames too large were left. */
            EndDelivery(wRet);
            return;
        }
        if (wRet != MF_OK) {
            MfPrint("Read frame fail: Stream:%d ObjectId=%d Time=%d\n", m_byCurrentStream, m_dwCurrentMediaObject,
                    m_dwNextFrameTime);
            return;
        }
        const TFrameData &f = *m_ptFrame;
        if (m_dwDebugLevel == 3) {
            MfPrint("[asflib]stream number:[%u], keyFrame:[%u], frameID:[%u], frame size:[%u], frame timestamp:[%u]\n",
                    f.byStreamNumber, f.bKeyFrame, f.dwFrameID, f.dwFrameSize, f.dwTimeStamp);
        }
        if (m_pfCallback) {
            m_pfCallback(m_pUser, m_wPlayState, f.dwTimeStamp, m_ptFrame);
        } else {
            MfPrint("call back function is null, why?\n");
        }
        wRet = GetNextFrameTime();
        if (wRet != MF_OK) {
            EndDelivery(wRet);
            return;
        }
        // Time between the two frames, across streams, scaled by the rate: 40 ms becomes 20 when
        // playing faster at factor 2 and 80 when playing slower at factor 2.
        double dInterval = (u32)(m_dwNextFrameTime - m_dwPreviousFrameTime);
        m_dwPreviousFrameTime = m_dwNextFrameTime;
        if (m_wRateMode == VXM_RATE_FASTER) {
            dInterval /= m_dRateFactor;
        } else if (m_wRateMode == VXM_RATE_SLOWER) {
            dInterval *= m_dRateFactor;
        } else if (m_wRateMode == VXM_RATE_UNPACED) {
            dInterval = 0;
        }
        m_dMediaClock += dInterval;
        // The wait is the media progress less the real time gone by. With a first frame at 3000,
        // the next at 3040 and 5 ms elapsed, it is 40 - 5 = 35 ms. Delays in the callback are made
        // up for in this way.
        u32 dwElapsed = Now() - m_dwStartTick;
        s64 nWait = (s64)(m_dMediaClock - m_dwFirstFrameTime - dwElapsed);
        // Running late: the frame goes out at once, and the clock is left alone so that the
        // following frames can catch up.
        if (nWait < 0) {
            nWait = 0;
        } else if (nWait > BRIDGE_UP_TO_MS) {
            /* Not waited for: the clock moves past the hole, so the frames
             * after it keep their pace instead of all coming at once. */
            m_dMediaClock -= (double)nWait;
            m_nGap = 0;
            nWait = 0;
        } else if (nWait > BRIDGE_FROM_MS) {
            // One step is waited for here and the rest is left to DeliverEmptyFrame, which takes a
            // step off m_nGap with every call.
            m_nGap = (s32)(nWait - ASF_EMPTY_FRAME_MS);
            nWait = ASF_EMPTY_FRAME_MS;
        }
        // In this mode the clock stands still, but it may be ahead from before the mode was
        // changed, so the wait is forced to 0.
        if (m_wRateMode == VXM_RATE_UNPACED) {
            nWait = 0;
        }
        if (m_dwDebugLevel == 2) {
            MfPrint("[asflib]m_byLastStreamNum:[%u], m_dwLastFrameNum:[%u], m_dwNextFrameTime:[%u], nSleepTime:[%d]\n",
                    m_byCurrentStream, m_dwCurrentMediaObject, m_dwNextFrameTime, (int)nWait);
        }
        // Pause, Stop or Close may have changed the state while the frame was being delivered.
        // Leaving without a timer is what ends the chain of calls.
        if (m_wPlayState != ASF_STATE_PLAYING) {
            return;
        }
        if (nWait > IMMEDIATE_MS) {
            if (!ArmTimer((u32)nWait, FALSE)) {
                MfPrint("[asffile]timercallback: add timer fail!!!\n");
            }
            return;
        }
    }
}

// Returns the noted frame and at once looks for the one after it, so the last frame arrives
// together with ASF_STATE_END and MF_OK, and only the call after that gets the end code. The frame
// lies in the engine's own buffer and is valid until the next one is read.
u16 CVxvASFFile::GetNextFrame(u16 *pwState, TFrameData **pptFrame)
{
    if (!pwState || !pptFrame) {
        return MF_ERR_BAD_ARG;
    }
    // Pulling ends timed delivery. This comes before the semaphore is taken, because a handler
    // holding the timer lock may be waiting for it.
    RemoveTimers();
    if (!m_hSem || !m_ptFrame) {
        return MF_ERR_BAD_ARG;
    }
    CSemHold tHold(m_hSem);
    if (m_wPlayState == ASF_STATE_END) {
        /* The last frame went out with the end state: no frame, and a code. */
        *pwState = ASF_STATE_END;
        *pptFrame = nullptr;
        MfPrint("[asffile]read to file end!\n");
        return MF_ERR_END_OF_FILE;
    }
    /* Nothing found yet to read: Start has not run. */
    if (m_byCurrentStream == 0) {
        return MF_ERR_BAD_ARG;
    }
    m_wPlayState = ASF_STATE_PULLED;
    u16 wRet = ReadCurrentFrame();
    if (wRet == MF_ERR_END_OF_FILE) {
        /* Only frames too large to hand out were left. */
        m_wPlayState = ASF_STATE_END;
        *pwState = ASF_STATE_END;
        *pptFrame = nullptr;
        return MF_ERR_END_OF_FILE;
    }
    if (wRet != MF_OK) {
        return wRet;
    }
    if (m_dwDebugLevel == 3) {
        MfPrint("stream number:[%u],   is keyFrame:[%u]\n", m_ptFrame->byStreamNumber, m_ptFrame->bKeyFrame);
        MfPrint("frameID:[%u], frame size:[%u], frame timestamp:[%u]\n", m_ptFrame->dwFrameID,
                m_ptFrame->dwFrameSize, m_ptFrame->dwTimeStamp);
    }
    wRet = GetNextFrameTime();
    if (wRet == MF_ERR_END_OF_FILE) {
        m_wPlayState = ASF_STATE_END;
        // The frame itself was read, so the call succeeds; the state alone says that no other
        // follows.
        wRet = MF_OK;
    } else if (wRet != MF_OK) {
        MfPrint("call fucntion: GetNextFrameTime() failed, in CVxvASFFile\n");
    }
    *pwState = m_wPlayState;
    *pptFrame = m_ptFrame;
    return wRet;
}

/* --------------------------------------------------------- play control */

u16 CVxvASFFile::SetPlayRate(u32 dwMode, u32 dwFactor)
{
    // Modes outside the range from VXM_RATE_FASTER to VXM_RATE_UNPACED become normal. The mode in
    // effect is returned, which can differ from the one asked for: faster with factor 1 comes back
    // as normal, and normal always gets factor 1.0. OnTimer applies the change from the next
    // interval on.
    u16 wMode = dwMode >= VXM_RATE_FASTER && dwMode <= VXM_RATE_UNPACED ? (u16)dwMode : (u16)VXM_RATE_NORMAL;
    double dFactor = (double)dwFactor;
    if (wMode == VXM_RATE_NORMAL) {
        dFactor = 1.0;
    }
    if (dwFactor == 1) {
        wMode = VXM_RATE_NORMAL;
    }
    m_dRateFactor = dFactor;
    m_wRateMode = wMode;
    return wMode;
}

// Keeps the read position and the noted frame, so Resume goes on where delivery stopped. The state
// is changed before the timers are removed, so that a handler still running finds it and does not
// go on.
u16 CVxvASFFile::Pause()
{
    m_pTimer = nullptr;
    if (m_hSem) {
        CSemHold tHold(m_hSem);
        m_wPlayState = ASF_STATE_IDLE;
        m_wPaused = 1;
    }
    RemoveTimers();
    return MF_OK;
}

u16 CVxvASFFile::Stop()
{
    // Makes a repeated Stop cheap. Start and ReadOpen clear the flag, and Close sets it.
    if (m_wStopped) {
        return MF_OK;
    }
    m_pTimer = nullptr;
    if (m_hSem) {
        CSemHold tHold(m_hSem);
        m_wStopped = 1;
        m_wPlayState = ASF_STATE_IDLE;
    }
    RemoveTimers();
    return MF_OK;
}

u16 CVxvASFFile::Resume()
{
    if (!m_hSem) {
        return MF_OK;
    }
    bool bArm;
    {
        CSemHold tHold(m_hSem);
        // All of the clock is set anew from the noted frame. Otherwise the length of the pause
        // would count as elapsed time and the frames after it would all be late and come in a
        // rush.
        m_wPlayState = ASF_STATE_PLAYING;
        m_dwStartTick = Now();
        m_dwFirstFrameTime = m_dwPreviousFrameTime = m_dwNextFrameTime;
        m_dMediaClock = m_dwNextFrameTime;
        m_nGap = 0;
        m_wPaused = 0;
        // A timer still pending is left to carry on; arming a second one would start two chains of
        // handlers reading the same file.
        bArm = m_pTimer.load() == nullptr;
    }
    /* Outside the semaphore, as in Start. */
    if (bArm && !ArmTimer(0, TRUE)) {
        MfPrint("[asffile]resume:add timer fail! should return an err value\n");
    }
    return MF_OK;
}

// Starts in pulled mode at the send duration and reports the stamp of the first frame found there,
// from whichever stream it comes. This ends timed playback and moves the read position, so Start
// is needed before playing on. When it fails before a frame is read, pqwMs is left alone.
u16 CVxvASFFile::GetLastVideoFrameTime(u64 *pqwMs)
{
    if (!pqwMs) {
        return MF_ERR_BAD_ARG;
    }
    // The duration is in units of 100 ns: 120000000 becomes 12000 ms.
    u16 wRet = Start((u32)(m_tFileProperty.qwSendDuration / 10000), FALSE, FALSE);
    if (wRet != MF_OK) {
        return wRet;
    }
    u16 wState = 0;
    TFrameData *ptFrame = nullptr;
    wRet = GetNextFrame(&wState, &ptFrame);
    if (wRet == MF_OK && ptFrame) {
        *pqwMs = ptFrame->dwTimeStamp;
    }
    return wRet;
}

// Works on an engine that is open, closed or never opened, and ReadOpen relies on that. The order
// matters: the state first, then the timers, and only then what a handler uses, namely the
// semaphore, the stream list and the files. Only trouble with the written file is returned.
u16 CVxvASFFile::Close()
{
    if (m_hSem) {
        // The hold must end before RemoveTimers, as a running handler may be waiting for the
        // semaphore, and before the semaphore is deleted.
        CSemHold tHold(m_hSem);
        m_dRateFactor = 1.0;
        m_wRateMode = VXM_RATE_NORMAL;
        m_wStopped = 1;
        m_wPaused = 1;
        m_wPlayState = ASF_STATE_CLOSED;
    } else {
        m_wPlayState = ASF_STATE_CLOSED;
    }
    RemoveTimers();
    if (m_hSem) {
        UlxSemDelete(m_hSem);
        m_hSem = nullptr;
    }
    while (m_ptFirstStream) {
        TAsfStreamNode *pt = m_ptFirstStream;
        m_ptFirstStream = pt->pNext;
        FreeStreamNode(pt);
    }
    m_ptLastStream = nullptr;
    m_wStreamCount = 0;
    FreeWriteContent();
    if (m_pfRead) {
        fclose(m_pfRead);
        m_pfRead = nullptr;
    }
    u16 wRet = MF_OK;
    if (m_pfWrite) {
        /* What stdio still holds reaches the disk only here. */
        if (fflush(m_pfWrite) != 0 || ferror(m_pfWrite)) {
            wRet = MF_ERR_WRITE;
        }
        if (fclose(m_pfWrite) != 0) {
            wRet = MF_ERR_WRITE;
        }
        m_pfWrite = nullptr;
        if (wRet != MF_OK) {
            MfPrint("[asffile]close: the written file could not be flushed, errno:%d\n", errno);
        }
    }
    // From here on the engine returns to its state before the open. ReadHeaderObject seeks to the
    // length kept in m_tQmz, so a leftover would send the next plain file to the wrong offset.
    memset(&m_tFileProperty, 0, sizeof(m_tFileProperty));
    memset(&m_tQmz, 0, sizeof(m_tQmz));
    // The getters for streams, bitrate, error correction and content description go by these
    // flags, so they must not outlast the file.
    m_wHeaderParsed = 0;
    m_wHasFileProperties = m_wHasHeaderExtension = m_wHasStreamProperties = 0;
    m_wHasBitrate = m_wHasErrorCorrection = m_wHasContentDescription = 0;
    m_qwHeaderSize = 0;
    m_dwHeaderObjectCount = 0;
    m_dwLastWriteError = 0;
    m_dwIndexWriteError = 0;
    m_wEndWritten = 0;
    m_wVideoIndexCount = 0;
    m_dwStartTick = m_dwFirstFrameTime = m_dwPreviousFrameTime = 0;
    m_dMediaClock = 0;
    m_byCurrentStream = 0;
    m_dwCurrentMediaObject = m_dwNextFrameTime = m_dwNextKeyFrame = m_dwNextFrameSize = 0;
    m_nGap = 0;
    m_wGenerateSimpleIndex = 1;
    m_tTopHeader.ResetObject();
    m_tFileProperties.ResetObject();
    m_tBitrate.ResetObject();
    m_tHeaderExtension.ResetObject();
    m_tStreamProperties.ResetObject();
    m_tIndexParameters.ResetObject();
    m_tUserInfo.ResetObject();
    m_tErrorCorrection.ResetObject();
    m_tContentDescription.ResetObject();
    m_tPadding.ResetObject();
    m_tDataObject.ResetObject();
    m_atSimpleIndex[0].ResetObject();
    m_atSimpleIndex[1].ResetObject();
    ResetUnit();
    return wRet;
}

/* ---------------------------------------------------------- diagnostics */

void CVxvASFFile::SetPrintLevel(u16 wCode)
{
    // Runs parallel to s_awCodes below: entry i of one belongs to entry i of the other, so code
    // 102 switches on the stream properties dump. An object added to one table has to be added at
    // the same place in the other.
    CVxvASFObjectUnit *const apHeader[] = {&m_tTopHeader, &m_tFileProperties, &m_tStreamProperties,
                                           &m_tHeaderExtension, &m_tErrorCorrection, &m_tContentDescription,
                                           &m_tBitrate, &m_tPadding, &m_tUserInfo};
    static const u16 s_awCodes[] = {100, 101, 102, 103, 108, 109, 112, 117, 118};
    for (size_t i = 0; i < sizeof(s_awCodes) / sizeof(s_awCodes[0]); i++) {
        // 401 stands for all objects in the table and 400 for these together with the index and
        // the data object. Flags are only switched on here; no code switches one off.
        if (wCode == s_awCodes[i] || wCode == 401 || wCode == 400) {
            apHeader[i]->SetDumpFlag(1);
        }
    }
    if (wCode == 300 || wCode == 400) {
        m_atSimpleIndex[0].SetDumpFlag(1);
    }
    if (wCode == 402) {
        SetDumpFlag(1);
    }
    if ((wCode >= 200 && wCode <= 205) || wCode == 400) {
        m_tDataObject.SetPrintLevel(wCode);
    }
}

void CVxvASFFile::PrintFileProperty(bool bUnits)
{
    const TASFFileProperty &t = m_tFileProperty;
    MfPrint("--------------asf file property-------------------\n");
    MfPrint("videoStreamCount:[%d],   audioStreamCount:[%d]  \n filetotalsize: [%llu],   DataPacketSize:[%u]\n",
            t.wVideoStreamCount, t.wAudioStreamCount, (unsigned long long)t.qwFileSize, t.dwDataPacketSize);
    MfPrint("preroll time:[%llu],   dataPacketsCount:[%llu]\n", (unsigned long long)t.qwPreroll,
            (unsigned long long)t.qwDataPacketsCount);
    // Both forms take the same two values; only the text naming the unit of 100 ns differs.
    MfPrint(bUnits ? "SendDuraton:[%llu](100 nano second) ,     PlayDuration:[%llu](100 nano second)\n"
                   : "SendDuraton:[%llu],     PlayDuration:[%llu]\n",
            (unsigned long long)t.qwSendDuration, (unsigned long long)t.qwPlayDuration);
    MfPrint("create time:[%llu]\n", (unsigned long long)t.qwCreationDate);
    MfPrint("--------------end of file property----------------\n");
}

void CVxvASFFile::DumpObject()
{
    if (m_wDumpFlag) {
        PrintFileProperty();
    }
}

void CVxvASFFile::DumpDataObjectTOC()
{
    m_tDataObject.DumpObjectTOC();
}

void CVxvASFFile::SetDebugLevel(u32 dwLevel)
{
    // Levels 2 and 3 print nothing here but make frame delivery trace its waits or its frames from
    // now on. Levels 5 and 6 print once, right away.
    m_dwDebugLevel = dwLevel;
    if (dwLevel == 6) {
        MfPrint("---asfLib reader interface---print asf file header object information\n");
        PrintFileProperty();
        for (TAsfStreamNode *p = m_ptFirstStream; p; p = p->pNext) {
            const TStreamProperty &t = p->tProperty;
            MfPrint("--------------asf stream property-----------------\n");
            MfPrint("Stream Number:[%u],  stream type:[%u]\n", t.byStreamNumber, t.wStreamType);
            if (t.wStreamType == VXM_STREAM_AUDIO) {
                MfPrint("stream index:[%d],  audio codec format ID:[%d]\n", p->byIndex,
                        t.tAudioMediaInfo.wCodecID_FormatTag);
            } else if (t.wStreamType == VXM_STREAM_VIDEO) {
                MfPrint("stream index:[%d],  video codec format ID:[%d]\n", p->byIndex,
                        (int)t.tVideoMediaInfo.dwCompressionID);
            } else {
                MfPrint("stream index:[%d],  the stream is not video or audio, not supported stream media\n",
                        p->byIndex);
            }
            MfPrint("--------------end of stream property--------------\n");
        }
        const TContentDescription &c = m_tWriteContent;
        MfPrint("--------------asf content description-------------\n");
        MfPrint("author:[%s] \n copyright:[%s]\n", Utf16ToUtf8(c.pwAuthor, c.wAuthorLength).c_str(),
                Utf16ToUtf8(c.pwCopyright, c.wCopyrightLength).c_str());
        MfPrint("description:[%s]\n title:[%s]\n", Utf16ToUtf8(c.pwDescription, c.wDescriptionLength).c_str(),
                Utf16ToUtf8(c.pwTitle, c.wTitleLength).c_str());
        MfPrint("--------------end of content description----------\n");
    } else if (dwLevel == 5) {
        MfPrint("--------------------------------------------------\n");
        MfPrint("is or not generate simple index object [%u]\n", m_wGenerateSimpleIndex);
        MfPrint("--------------------------------------------------\n");
    }
}

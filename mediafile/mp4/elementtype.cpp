/*
 * Turns the sample entry of an MP4 track into the stream property, decoder configuration and
 * reader handler that the track is read with. ParseElementType looks the entry's type up in
 * s_atKinds, fills the fixed fields from the entry's payload and searches its children for the
 * configuration box. An 'esds' box goes through ParseDescriptor, the other kinds are copied whole,
 * and both end in StoreConfig. FillCodecData and CreateHandler come last because they work from
 * the stored configuration. All steps share one TTrackMediaInfo, which may be partly filled when
 * parsing fails.
 */
#include "mp4/elementtype.h"

#include <new>

#include "common/mfdebug.h"
#include "mp4/mp4bytes.h"

namespace {

/* Where the children of a sample entry start, after its fixed fields. */
const u32 VISUAL_CHILDREN = 78;
// Counted from the start of the payload: 8 bytes common to sample entries plus 20 of audio fields,
// against 8 plus 70 for video. It is also the least payload ParseElementType accepts, which covers
// its furthest fixed read, the image height in bytes 26 and 27.
const u32 AUDIO_CHILDREN = 28;
/* A stream property gives the length of its codec data in 16 bits, for video
 * with the 40-byte bitmap header: a caller sizes its buffer by that length. */
const u32 MAX_VIDEO_CONFIG = 0xFFFFu - 40;
const u32 MAX_AUDIO_CONFIG = 0xFFFFu;

// One supported sample entry. A new row whose nType has no case in CreateHandler gets the plain
// CReaderHandler.
struct TEntryKind {
    u32 dwEntry;
    s32 nType;
    u32 dwCodec; /* four characters (first in the low byte) or a wave format tag */
    u32 dwConfig; /* the child that holds the configuration */
};

// The array reference admits four characters and their terminator. The casts to u8 keep a negative
// char from spreading its sign into the higher bytes. "MJPG" gives 0x47504A4D.
constexpr u32 FourCc(const char (&sz)[5])
{
    return (u32)(u8)sz[0] | ((u32)(u8)sz[1] << 8) | ((u32)(u8)sz[2] << 16) | ((u32)(u8)sz[3] << 24);
}

// Entry types are unique here, so the order of rows has no effect on the lookup. Several rows may
// share an elementary type: the MP4_ES_WAVE ones are told apart by their format tag.
const TEntryKind s_atKinds[] = {
    {Mp4Type("mp4v"), MP4_ES_MPEG4, FourCc("VXM4"), Mp4Type("esds")},
    {Mp4Type("avc1"), MP4_ES_H264, FourCc("VXH4"), Mp4Type("avcC")},
    {Mp4Type("hev1"), MP4_ES_H265, FourCc("VXH5"), Mp4Type("hvcC")},
    {Mp4Type("sva1"), MP4_ES_SVAC, FourCc("SVAC"), Mp4Type("svaC")},
    {Mp4Type("mjpa"), MP4_ES_MJPG, FourCc("MJPG"), Mp4Type("esds")},
    {Mp4Type("jpeg"), MP4_ES_MJPG, FourCc("MJPG"), Mp4Type("esds")},
    {Mp4Type("mp4a"), MP4_ES_AAC, 0xA106, Mp4Type("esds")},
    {Mp4Type("samr"), MP4_ES_AMR, 0x7A22, Mp4Type("esds")},
    {Mp4Type("Opus"), MP4_ES_OPUS, 240, Mp4Type("esds")},
    {Mp4Type("kima"), MP4_ES_WAVE, 17, Mp4Type("esds")},
    {Mp4Type("alaw"), MP4_ES_WAVE, 6, Mp4Type("esds")},
    {Mp4Type("ulaw"), MP4_ES_WAVE, 7, Mp4Type("esds")},
    {Mp4Type("lpcm"), MP4_ES_WAVE, 1, Mp4Type("esds")},
    {Mp4Type("qpt1"), MP4_ES_WAVE, 112, Mp4Type("esds")},
};

u16 ReadU16(const u8 *p)
{
    return (u16)((p[0] << 8) | p[1]);
}

// Wave formats are little-endian, unlike the box fields that ReadU16 reads.
u16 ReadLe16(const u8 *p)
{
    return (u16)(p[0] | (p[1] << 8));
}

u32 ReadLe32(const u8 *p)
{
    return (u32)ReadLe16(p) | ((u32)ReadLe16(p + 2) << 16);
}

bool StoreConfig(TTrackMediaInfo *ptInfo, const u8 *pby, u32 dwLength)
{
    // At least one byte is allocated, so an empty configuration also leaves a non-null block. The
    // record is changed after the copy has succeeded, so a failure keeps its former configuration.
    CRefArray<u8> pbyCopy(new (std::nothrow) u8[dwLength ? dwLength : 1]);
    if (!pbyCopy) {
        return false;
    }
    if (dwLength) {
        memcpy(pbyCopy.Get(), pby, dwLength);
    }
    ptInfo->pbyConfig = pbyCopy;
    ptInfo->dwConfigLength = dwLength;
    return true;
}

/* The codec data of the property, pointing into the record's configuration. */
void FillCodecData(TTrackMediaInfo *ptInfo, u32 dwEntry)
{
    TStreamProperty &t = ptInfo->tProperty;
    // An empty configuration is handed out as null, not as the one-byte block StoreConfig made for
    // it.
    u8 *pbyConfig = ptInfo->dwConfigLength ? ptInfo->pbyConfig.Get() : nullptr;
    u32 dwLength = ptInfo->dwConfigLength;
    if (IsVideoElementaryType(ptInfo->nElementaryType)) {
        // The sum fits 16 bits because ParseElementType has already refused more than 65495 bytes:
        // 65495 + 40 is 65535.
        t.tVideoMediaInfo.wFormatDataSize = (u16)(dwLength + 40);
        t.tVideoMediaInfo.dwFormatDataSize = dwLength + 40;
        t.tVideoMediaInfo.pbyCodecSpecificData = pbyConfig;
        return;
    }
    TVxmAudioMediaInfo &a = t.tAudioMediaInfo;
    // For these entries the configuration is itself a wave format whose first 18 bytes are fixed.
    // Its values replace those taken from the sample entry; a shorter block is passed on as raw
    // codec data and the sample entry's values stay.
    if (dwEntry == Mp4Type("alaw") || dwEntry == Mp4Type("ulaw") || dwEntry == Mp4Type("qpt1") ||
        dwEntry == Mp4Type("lpcm")) {
        if (dwLength >= 18) {
            /* A wave format, little-endian, restores the stream's own fields. */
            a.wCodecID_FormatTag = ReadLe16(pbyConfig);
            a.wNumberOfChannels = ReadLe16(pbyConfig + 2);
            a.dwSamplesPerSecond = ReadLe32(pbyConfig + 4);
            a.dwAverageNumberOfBytesPerSecond = ReadLe32(pbyConfig + 8);
            a.wBlockAlignment = ReadLe16(pbyConfig + 12);
            a.wBitsPerSample = ReadLe16(pbyConfig + 14);
            a.wCodecSpecificDataSize = ReadLe16(pbyConfig + 16);
            // The extra bytes are pointed to when the size the wave format declares equals what
            // follows its 18 bytes: 50 bytes in all need a declared size of 32.
            bool bData = a.wCodecSpecificDataSize != 0 && a.wCodecSpecificDataSize == dwLength - 18;
            a.pbyCodecSpecificData = bData ? pbyConfig + 18 : nullptr;
        } else {
            a.wCodecSpecificDataSize = (u16)dwLength;
            a.pbyCodecSpecificData = pbyConfig;
            MfPrint("[mp4lib] alaw ulaw qpt1的decodespc数据长度错误");
        }
        return;
    }
    // The stored configuration stays in the record, but the property shows none for this entry.
    if (dwEntry == Mp4Type("samr")) {
        a.wCodecSpecificDataSize = 0;
        a.pbyCodecSpecificData = nullptr;
        return;
    }
    a.wCodecSpecificDataSize = (u16)dwLength;
    a.pbyCodecSpecificData = pbyConfig;
}

IReaderHandler *CreateHandler(const TTrackMediaInfo &tInfo)
{
    const u8 *pby = tInfo.pbyConfig.Get();
    u32 dwLen = tInfo.dwConfigLength;
    switch (tInfo.nElementaryType) {
    case MP4_ES_MPEG4:
        return new (std::nothrow) CReaderHandlerDivx(pby, dwLen);
    case MP4_ES_H264:
        return new (std::nothrow) CReaderHandlerH264ByteStream(pby, dwLen);
    case MP4_ES_H265:
        return new (std::nothrow) CReaderHandlerH265ByteStream(pby, dwLen);
    case MP4_ES_SVAC:
        return new (std::nothrow) CReaderHandlerSVACByteStream(pby, dwLen);
    case MP4_ES_MJPG:
        return new (std::nothrow) CReaderHandlerMJPGByteStream(dwLen);
    case MP4_ES_AAC:
    case MP4_ES_AMR:
        return new (std::nothrow) CReaderHandlerCoreAAC();
    // The wave kinds and Opus end up here.
    default:
        return new (std::nothrow) CReaderHandler();
    }
}

} // namespace

// Reads a tag and a size of 7-bit groups, where a set top bit announces another size byte. 03 80
// 80 80 22 gives tag 3, header length 5 and size 34; the short form 03 22 gives the same size with
// header length 2. It succeeds when header and payload both lie within dwAvailable, so callers can
// read the payload up to its size without further checks.
bool ParseDescriptorHeader(const u8 *pbyData, u32 dwAvailable, u8 *pbyTag, u32 *pdwHeaderLength, u32 *pdwSize,
                           const u8 **ppbyPayload)
{
    *pdwHeaderLength = 0;
    *pdwSize = 0;
    *ppbyPayload = nullptr;
    if (!pbyData || dwAvailable < 1) {
        return false;
    }
    *pbyTag = pbyData[0];
    u64 qwSize = 0;
    u32 dwHeader = 1;
    for (;;) {
        if (dwHeader >= dwAvailable) {
            return false;
        }
        u8 by = pbyData[dwHeader++];
        qwSize = (qwSize << 7) | (by & 0x7F);
        // Stops as soon as the size exceeds the available bytes, which also keeps a long run of
        // size bytes from overflowing qwSize.
        if (qwSize > dwAvailable) {
            return false;
        }
        if (!(by & 0x80)) {
            break;
        }
    }
    if (dwHeader + qwSize > dwAvailable) {
        return false;
    }
    *pdwHeaderLength = dwHeader;
    *pdwSize = (u32)qwSize;
    *ppbyPayload = pbyData + dwHeader;
    return true;
}

// Walks down three nested descriptors: the ES descriptor after the 4 bytes of version and flags,
// the decoder configuration inside it, and the decoder-specific information inside that, whose
// payload becomes the track's configuration. Each level is parsed against the size of the one
// around it, so an inner size cannot reach past its parent. The tag is checked for the outermost
// one alone.
bool ParseDescriptor(TTrackMediaInfo *ptInfo, CReaderAtom *pEsds)
{
    CAtomPayload tEsds(pEsds);
    const u8 *pby = tEsds.Data();
    if (!pby || tEsds.Size() < 1 || pby[0] != 0) {
        MfPrint("[mp4lib] ParseDescriptor version must be 0!\n");
        return false;
    }
    u32 dwPayload = tEsds.Size() > 0xFFFFFFFFull ? 0xFFFFFFFFu : (u32)tEsds.Size();
    u8 byTag = 0;
    u32 dwHeader = 0;
    u32 dwEsSize = 0;
    const u8 *pbyEs = nullptr;
    if (dwPayload < 4 || !ParseDescriptorHeader(pby + 4, dwPayload - 4, &byTag, &dwHeader, &dwEsSize, &pbyEs) ||
        byTag != 3) {
        MfPrint("[mp4lib] ParseDescriptor ES_DescrTag error!\n");
        return false;
    }
    /* ES identifier and flags, then what the flags announce. */
    u32 dwSkip = 3;
    if (dwEsSize >= 3) {
        // The optional fields follow in the order of these tests, so the length byte of the 0x40
        // field is found at the dwSkip reached so far. With flags 0x40 and a length byte of 5,
        // dwSkip is 3 + 1 + 5 = 9.
        u8 byFlags = pbyEs[2];
        if (byFlags & 0x80) {
            dwSkip += 2;
        }
        if (byFlags & 0x40) {
            // When the length byte would lie past the end, adding 1 pushes dwSkip beyond dwEsSize
            // and the check below rejects the descriptor.
            dwSkip += dwSkip < dwEsSize ? 1u + pbyEs[dwSkip] : 1u;
        }
        if (byFlags & 0x20) {
            dwSkip += 2;
        }
    }
    u32 dwConfigSize = 0;
    const u8 *pbyConfig = nullptr;
    // The comparison comes first because dwEsSize - dwSkip is unsigned and would wrap. It also
    // rejects a descriptor of fewer than 3 bytes, as dwSkip is then still 3.
    if (dwSkip > dwEsSize ||
        !ParseDescriptorHeader(pbyEs + dwSkip, dwEsSize - dwSkip, &byTag, &dwHeader, &dwConfigSize, &pbyConfig)) {
        MfPrint("[mp4lib] ParseDescriptor DecoderConfig error!\n");
        return false;
    }
    u32 dwInfoSize = 0;
    const u8 *pbyInfo = nullptr;
    // The decoder configuration starts with 13 fixed bytes: object type, stream type, a 3-byte
    // buffer size and two 4-byte bitrates. Testing for them first keeps the subtraction from
    // wrapping.
    if (dwConfigSize < 13 ||
        !ParseDescriptorHeader(pbyConfig + 13, dwConfigSize - 13, &byTag, &dwHeader, &dwInfoSize, &pbyInfo)) {
        MfPrint("[mp4lib] ParseDescriptor Specific error!\n");
        return false;
    }
    return StoreConfig(ptInfo, pbyInfo, dwInfoSize);
}

bool ParseElementType(TTrackMediaInfo *ptInfo, u64 qwAvgFrameDuration, CReaderAtom *pEntry)
{
    TStreamProperty &t = ptInfo->tProperty;
    ptInfo->qwAvgFrameDuration = qwAvgFrameDuration;
    // The duration counts 100 ns units, so 400000 gives 25 frames a second. The division
    // truncates: 333667 gives 29. A duration of 0 leaves dwFrameRate as it was.
    if (qwAvgFrameDuration) {
        t.dwFrameRate = (u32)(10000000ull / qwAvgFrameDuration);
    }
    if (!pEntry) {
        return false;
    }
    u32 dwEntry = pEntry->GetType();
    const TEntryKind *ptKind = nullptr;
    for (const TEntryKind &tKind : s_atKinds) {
        if (tKind.dwEntry == dwEntry) {
            ptKind = &tKind;
        }
    }
    if (!ptKind) {
        MfPrint("[mp4lib] parse elementtype error no this type 0x%08x\n", dwEntry);
        return false;
    }
    CAtomPayload tEntry(pEntry);
    const u8 *pby = tEntry.Data();
    if (!pby || tEntry.Size() < AUDIO_CHILDREN) {
        return false; /* too short for its fixed fields */
    }
    ptInfo->nElementaryType = ptKind->nType;
    u32 dwChildren;
    if (IsVideoElementaryType(ptKind->nType)) {
        t.wStreamType = VXM_STREAM_VIDEO;
        // The number follows from the kind of stream, 2 for video and 1 for audio, not from the
        // track's place in the file.
        t.byStreamNumber = 2;
        TVxmVideoMediaInfo &v = t.tVideoMediaInfo;
        v.dwCompressionID = ptKind->dwCodec;
        v.dwEncodedImageWidth = v.dwImageWidth = ReadU16(pby + 24);
        v.dwEncodedImageHeight = v.dwImageHeight = ReadU16(pby + 26);
        v.wBitsPerPixelCount = 24;
        dwChildren = VISUAL_CHILDREN;
    } else {
        t.wStreamType = VXM_STREAM_AUDIO;
        t.byStreamNumber = 1;
        TVxmAudioMediaInfo &a = t.tAudioMediaInfo;
        a.wCodecID_FormatTag = (u16)ptKind->dwCodec;
        // This entry's own fields are ignored: it is set to mono, 16 bits and 8000 Hz, with a
        // block of 1 * 16 / 8 = 2 bytes.
        if (dwEntry == Mp4Type("kima")) {
            a.wNumberOfChannels = 1;
            a.wBitsPerSample = 16;
            a.dwSamplesPerSecond = 8000;
            a.wBlockAlignment = 2;
        } else {
            a.wNumberOfChannels = ReadU16(pby + 16);
            a.wBitsPerSample = ReadU16(pby + 18);
            // The rate is stored as 16.16 fixed point and this is its whole part: 1F 40 00 00
            // gives 8000.
            a.dwSamplesPerSecond = ReadU16(pby + 24);
        }
        dwChildren = AUDIO_CHILDREN;
    }

    /* The children after the fixed fields; a scan from the payload's start
     * would take those fields for boxes. */
    if (pEntry->GetParsedChildCount() == 0) {
        pEntry->ParseChildren(dwChildren);
    }
    bool bEsds = ptKind->dwConfig == Mp4Type("esds");
    // A broken 'esds' fails the whole entry. An entry without its configuration box is accepted,
    // with dwConfigLength as the record brought it.
    for (s32 i = 0; i < pEntry->GetParsedChildCount(); i++) {
        CReaderAtom *pChild = pEntry->GetChild(i);
        if (!pChild) {
            MfPrint("[mp4lib] parse elmenttype error no Descriptor!\n");
            return false;
        }
        if (pChild->GetType() != ptKind->dwConfig) {
            continue;
        }
        if (bEsds) {
            if (!ParseDescriptor(ptInfo, pChild)) {
                MfPrint("[mp4lib] parse elmenttype parse Descriptor error!\n");
                return false;
            }
            break;
        }
        CAtomPayload tConfig(pChild);
        if (tConfig.Data() && tConfig.Size() <= 0xFFFFFFFFull &&
            StoreConfig(ptInfo, tConfig.Data(), (u32)tConfig.Size())) {
            break;
        }
    }

    // Must come before FillCodecData, which cuts the length to 16 bits.
    if (ptInfo->dwConfigLength > (IsVideoElementaryType(ptKind->nType) ? MAX_VIDEO_CONFIG : MAX_AUDIO_CONFIG)) {
        MfPrint("[mp4lib] parse elementtype error: decoder configuration of %u bytes is too long\n",
                ptInfo->dwConfigLength);
        return false;
    }
    // The property points into the block held by pbyConfig, so code that stores another
    // configuration later has to fill the codec data again.
    FillCodecData(ptInfo, dwEntry);
    ptInfo->pHandler.Assign(CreateHandler(*ptInfo));
    return true;
}

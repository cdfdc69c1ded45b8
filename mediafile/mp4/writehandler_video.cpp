/*
 * Turns encoded video frames into MP4 sample bytes and builds the matching sample entries. For the
 * byte-stream codecs, WriteSampleData swaps start codes for lengths and, guided by the codec's
 * KindOf, copies the first parameter sets aside; WriteSampleEntry later finds them through
 * StoredSets and puts them in the configuration box. The MPEG-4 Part 2 handler does the same with
 * its layer header, while Motion JPEG needs nothing from its frames. An entry can describe only
 * what earlier samples brought, so samples have to be written before the entry.
 */
#include "mp4/writehandler_video.h"

#include <string.h>

#include <initializer_list>
#include <new>

#include "common/mfdebug.h"
#include "mp4/mp4bytes.h"

u32 CWriteHandlerVideo::GetHandlerType()
{
    return Mp4Type("vide");
}

TVisualEntry CWriteHandlerVideo::VisualEntry(u32 dwDataRefIndex)
{
    // Width and height are 16-bit fields here, so only the low 16 bits of the stream's values are
    // kept.
    return TVisualEntry{(u16)dwDataRefIndex, (u16)GetWidth(), (u16)GetHeight(), nullptr, 0x18};
}

// Writes one access unit as a series of units, each behind a 4-byte length. Units of 20, 5 and
// 1000 bytes come out as 24 + 9 + 1004 = 1037 bytes, the figure reported in dwBytesWritten.
// Parameter sets are written into the sample too, even when a copy is stored.
u32 CWriteHandlerByteStream::WriteSampleData(IWriterAtom *pOut, const u8 *pbyData, u32 dwSize,
                                             TSampleWriteInfo *ptInfo)
{
    u64 qwTotal = 0;
    s32 nLast = 0;
    CNalCutter tCutter(pbyData, dwSize);
    const u8 *pbyUnit;
    u32 dwLength;
    bool bAny = false;
    while (tCutter.Next(&pbyUnit, &dwLength)) {
        bAny = true;
        // An empty unit has no header byte to read, so it is classed as PARAM_NONE before KindOf
        // is asked.
        EParamSetKind eKind = dwLength ? KindOf(pbyUnit[0]) : PARAM_NONE;
        if (eKind != PARAM_NONE && !m_abStored[eKind]) {
            /* A set that cannot be stored is only missing from the sample entry. */
            u8 abyLen[4];
            Mp4PutU32(abyLen, dwLength);
            u32 dwBefore = m_tParamSets.dwLength;
            if (m_tParamSets.Append(abyLen, 4)) {
                if (m_tParamSets.Append(pbyUnit, dwLength)) {
                    m_abStored[eKind] = true;
                } else {
                    // Takes back the length just appended. Left in place without its unit, it
                    // would make StoredSets read whatever is appended next as the missing body.
                    m_tParamSets.dwLength = dwBefore;
                }
            }
        }
        u8 abyLen[4];
        Mp4PutU32(abyLen, dwLength);
        pOut->Write(abyLen, 4);
        nLast = pOut->Write(pbyUnit, dwLength);
        qwTotal += (u64)dwLength + 4;
    }
    // Data in which the cutter finds no unit is a bad frame; ptInfo is left untouched and the log
    // line is optional.
    if (!bAny) {
        if (m_szBadFrameLog) {
            MfPrint("%s", m_szBadFrameLog);
        }
        return MP4_ERR_BAD_FRAME;
    }
    ptInfo->dwBytesWritten = (u32)qwTotal;
    return (u32)nLast;
}

// Walks the length-prefixed records in m_tParamSets and returns pointers into that buffer, not
// copies. Kinds not seen stay null with length 0, which the callers test before use.
CWriteHandlerByteStream::TStoredSets CWriteHandlerByteStream::StoredSets()
{
    TStoredSets tSets = {};
    const u8 *p = m_tParamSets.pbyBytes;
    u32 dwLeft = m_tParamSets.dwLength;
    while (dwLeft >= 4) {
        u32 dwLen = Mp4ReadU32(p);
        // The sum is made in 64 bits: a length of 0xFFFFFFFF plus 4 would wrap to 3 in 32 bits and
        // pass the check. A record that overruns the buffer ends the walk.
        if ((u64)dwLen + 4 > dwLeft) {
            break;
        }
        EParamSetKind eKind = dwLen ? KindOf(p[4]) : PARAM_NONE;
        if (eKind != PARAM_NONE && !tSets.apbyUnit[eKind]) {
            tSets.apbyUnit[eKind] = p + 4;
            tSets.adwLength[eKind] = dwLen;
        }
        p += dwLen + 4;
        dwLeft -= dwLen + 4;
    }
    return tSets;
}

namespace {

/* The avcC / svaC payload: one SPS and one PPS, either possibly empty. */
void WriteAvcConfig(CWriterAtom *pParent, u32 dwType, const u8 abyProfile[3], const u8 *pbySps, u32 dwSpsLen,
                    const u8 *pbyPps, u32 dwPpsLen)
{
    CRefPtr<CWriterAtom> pConfig = CreateAtom(pParent, dwType);
    if (!pConfig) {
        return;
    }
    // The head is the version, the three profile bytes, 0xFF whose low two bits (3) announce
    // 4-byte lengths as written by WriteSampleData, 0xE1 whose low five bits announce one SPS, and
    // the SPS length, high byte first.
    u8 abyHead[8] = {1, abyProfile[0], abyProfile[1], abyProfile[2], 0xFF, 0xE1, (u8)(dwSpsLen >> 8), (u8)dwSpsLen};
    pConfig->Write(abyHead, sizeof(abyHead));
    if (dwSpsLen) {
        pConfig->Write(pbySps, dwSpsLen);
    }
    // The PPS count is 1 even without a PPS; a length of 0 then stands for the empty set.
    u8 abyPpsHead[3] = {1, (u8)(dwPpsLen >> 8), (u8)dwPpsLen};
    pConfig->Write(abyPpsHead, sizeof(abyPpsHead));
    if (dwPpsLen) {
        pConfig->Write(pbyPps, dwPpsLen);
    }
    pConfig->Close();
}

} // namespace

EParamSetKind CWriteHandlerH264ByteStream::KindOf(u8 byHeader)
{
    // The unit type is in the low five bits, so 0x67 gives 7 (SPS) and 0x68 gives 8 (PPS),
    // whatever the reference bits above them hold.
    switch (byHeader & 0x1F) {
    case 7:
        return PARAM_SPS;
    case 8:
        return PARAM_PPS;
    default:
        return PARAM_NONE;
    }
}

void CWriteHandlerH264ByteStream::WriteSampleEntry(CWriterAtom *pStsd, u32 dwEsId, u32 dwDataRefIndex,
                                                   u32 dwTimeScale)
{
    (void)dwEsId;
    (void)dwTimeScale;
    CRefPtr<CWriterAtom> pEntry = CreateAtom(pStsd, Mp4Type("avc1"));
    if (!pEntry) {
        return;
    }
    TStoredSets tSets = StoredSets();
    // Stays all zero when no SPS was stored; the avcC box is still written then, with empty sets.
    u8 abyProfile[3] = {0, 0, 0};
    const u8 *pbySps = tSets.apbyUnit[PARAM_SPS];
    if (pbySps && (pbySps[0] & 0x1F) == 7) {
        NALUnit tSps(pbySps, tSets.adwLength[PARAM_SPS]);
        // Passes the NAL header, so that the next three bytes are the profile, the compatibility
        // flags and the level, in the order avcC repeats them.
        tSps.Skip(8);
        for (u8 &by : abyProfile) {
            by = tSps.ReadU8();
        }
    }
    WriteVisualEntry(pEntry.Get(), VisualEntry(dwDataRefIndex));
    WriteAvcConfig(pEntry.Get(), Mp4Type("avcC"), abyProfile, pbySps, tSets.adwLength[PARAM_SPS],
                   tSets.apbyUnit[PARAM_PPS], tSets.adwLength[PARAM_PPS]);
    pEntry->Close();
}

EParamSetKind CWriteHandlerSVACByteStream::KindOf(u8 byHeader)
{
    // The type is four bits wide and starts at bit 2: 0x1C >> 2 is 7, an SPS, and 0x20 >> 2 is 8,
    // a PPS.
    switch ((byHeader >> 2) & 0x0F) {
    case 7:
        return PARAM_SPS;
    case 8:
        return PARAM_PPS;
    default:
        return PARAM_NONE;
    }
}

void CWriteHandlerSVACByteStream::WriteSampleEntry(CWriterAtom *pStsd, u32 dwEsId, u32 dwDataRefIndex,
                                                   u32 dwTimeScale)
{
    (void)dwEsId;
    (void)dwTimeScale;
    CRefPtr<CWriterAtom> pEntry = CreateAtom(pStsd, Mp4Type("sva1"));
    if (!pEntry) {
        return;
    }
    TStoredSets tSets = StoredSets();
    /* Existing recordings carry no profile or level here, and no reader uses them. */
    const u8 abyProfile[3] = {0, 0, 0};
    WriteVisualEntry(pEntry.Get(), VisualEntry(dwDataRefIndex));
    WriteAvcConfig(pEntry.Get(), Mp4Type("svaC"), abyProfile, tSets.apbyUnit[PARAM_SPS],
                   tSets.adwLength[PARAM_SPS], tSets.apbyUnit[PARAM_PPS], tSets.adwLength[PARAM_PPS]);
    pEntry->Close();
}

EParamSetKind CWriteHandlerH265ByteStream::KindOf(u8 byHeader)
{
    // The type is the six bits below the top bit of the first header byte: 0x40 gives 32 (VPS),
    // 0x42 gives 33 (SPS) and 0x44 gives 34 (PPS).
    switch ((byHeader >> 1) & 0x3F) {
    case 32:
        return PARAM_VPS;
    case 33:
        return PARAM_SPS;
    case 34:
        return PARAM_PPS;
    default:
        return PARAM_NONE;
    }
}

// Keeps the largest layer count met in the VPS and SPS. The streams code it minus one, so a parsed
// 0 means one layer.
void CWriteHandlerH265ByteStream::NoteSubLayers(u32 dwMaxSubLayersMinus1)
{
    if (dwMaxSubLayersMinus1 + 1 > m_tConfig.byNumTemporalLayers) {
        m_tConfig.byNumTemporalLayers = (u8)(dwMaxSubLayersMinus1 + 1);
    }
}

// Reads the profile, tier and level block shared by VPS and SPS and merges it into m_tConfig. The
// reader must stand at the first bit of the block and is left just after it, which ParseSps relies
// on for the fields that follow.
void CWriteHandlerH265ByteStream::ParseProfileTierLevel(TRbspReader *pReader, u32 dwMaxSubLayersMinus1)
{
    u32 dwSpace = TakeBits(pReader, 2);
    u32 dwTier = TakeBits(pReader, 1);
    u32 dwIdc = TakeBits(pReader, 5);
    u32 dwCompatibility = TakeBits(pReader, 32);
    SkipBits(pReader, 48);
    u32 dwLevel = TakeBits(pReader, 8);

    THevcConfig &t = m_tConfig;
    t.byProfileSpace = (u8)dwSpace;
    // Has to run before the tier is raised below. A higher tier brings its own level even if that
    // is lower, while within one tier the highest level wins: tier 0 level 120 followed by tier 1
    // level 93 leaves 93.
    if (t.byTierFlag < dwTier || t.byLevelIdc < dwLevel) {
        t.byLevelIdc = (u8)dwLevel;
    }
    if (dwTier > t.byTierFlag) {
        t.byTierFlag = (u8)dwTier;
    }
    if (dwIdc > t.byProfileIdc) {
        t.byProfileIdc = (u8)dwIdc;
    }
    // Keeps just the compatibility bits that every parsed set has; the field starts as all ones so
    // that the first set passes through whole.
    t.dwCompatibilityFlags &= dwCompatibility;
    t.qwConstraintFlags = 0;

    /* The sub-layer part, so that the fields after it are read from their
     * own place in streams with several temporal layers. */
    if (dwMaxSubLayersMinus1 > 0) {
        bool abProfile[8] = {};
        bool abLevel[8] = {};
        for (u32 i = 0; i < dwMaxSubLayersMinus1 && i < 8; i++) {
            abProfile[i] = TakeBits(pReader, 1) != 0;
            abLevel[i] = TakeBits(pReader, 1) != 0;
        }
        // The presence flags fill eight pairs of bits however many layers there are. With a value
        // of 2, two pairs are read above and six are skipped here, 16 bits in all.
        for (u32 i = dwMaxSubLayersMinus1; i < 8; i++) {
            SkipBits(pReader, 2);
        }
        for (u32 i = 0; i < dwMaxSubLayersMinus1 && i < 8; i++) {
            if (abProfile[i]) {
                // A sub-layer profile has the same layout as the general one, 2 + 1 + 5 + 32 + 48
                // = 88 bits, and its level takes 8 more.
                SkipBits(pReader, 88);
            }
            if (abLevel[i]) {
                SkipBits(pReader, 8);
            }
        }
    }
}

// Contributes the layer count and the profile block. A unit that MakeRbsp refuses leaves m_tConfig
// as it was.
void CWriteHandlerH265ByteStream::ParseVps(const u8 *pbyUnit, u32 dwLength)
{
    TRbspReader tReader;
    if (!MakeRbsp(pbyUnit, dwLength, &tReader)) {
        return;
    }
    // The two-byte NAL header, followed by 12 bits of ids and layer fields that the record does
    // not need.
    SkipBits(&tReader, 16);
    SkipBits(&tReader, 12);
    u32 dwSubLayers = TakeBits(&tReader, 3);
    NoteSubLayers(dwSubLayers);
    SkipBits(&tReader, 17);
    ParseProfileTierLevel(&tReader, dwSubLayers);
}

// Reads the SPS in bitstream order as far as the bit depths. The unused fields are still decoded
// because Exp-Golomb codes vary in length and the next field starts where the last one ends.
void CWriteHandlerH265ByteStream::ParseSps(const u8 *pbyUnit, u32 dwLength)
{
    TRbspReader tReader;
    if (!MakeRbsp(pbyUnit, dwLength, &tReader)) {
        return;
    }
    SkipBits(&tReader, 16);
    SkipBits(&tReader, 4);
    u32 dwSubLayers = TakeBits(&tReader, 3);
    NoteSubLayers(dwSubLayers);
    m_tConfig.byTemporalIdNested = (u8)TakeBits(&tReader, 1);
    ParseProfileTierLevel(&tReader, dwSubLayers);
    (void)ReadUE(&tReader);
    u32 dwChroma = ReadUE(&tReader);
    m_tConfig.byChromaFormat = (u8)dwChroma;
    // Chroma format 3 (4:4:4) alone is followed by the separate-colour-plane bit.
    if (dwChroma == 3) {
        SkipBits(&tReader, 1);
    }
    (void)ReadUE(&tReader);
    (void)ReadUE(&tReader);
    // The conformance window flag; if it is set, four crop offsets stand before the bit depths.
    if (TakeBits(&tReader, 1) == 1) {
        for (int i = 0; i < 4; i++) {
            (void)ReadUE(&tReader);
        }
    }
    m_tConfig.byBitDepthLumaMinus8 = (u8)ReadUE(&tReader);
    m_tConfig.byBitDepthChromaMinus8 = (u8)ReadUE(&tReader);
}

void CWriteHandlerH265ByteStream::WriteSampleEntry(CWriterAtom *pStsd, u32 dwEsId, u32 dwDataRefIndex,
                                                   u32 dwTimeScale)
{
    (void)dwEsId;
    (void)dwTimeScale;
    CRefPtr<CWriterAtom> pEntry = CreateAtom(pStsd, Mp4Type("hev1"));
    if (!pEntry) {
        return;
    }
    WriteVisualEntry(pEntry.Get(), VisualEntry(dwDataRefIndex));
    CRefPtr<CWriterAtom> pConfig = CreateAtom(pEntry.Get(), Mp4Type("hvcC"));
    if (!pConfig) {
        return;
    }
    // The merging in the parsers takes maxima and ANDs, so parsing the same stored sets again on a
    // second call leaves the record unchanged.
    TStoredSets tSets = StoredSets();
    if (tSets.apbyUnit[PARAM_VPS]) {
        ParseVps(tSets.apbyUnit[PARAM_VPS], tSets.adwLength[PARAM_VPS]);
    }
    if (tSets.apbyUnit[PARAM_SPS]) {
        ParseSps(tSets.apbyUnit[PARAM_SPS], tSets.adwLength[PARAM_SPS]);
    }
    THevcConfig &t = m_tConfig;
    t.byParallelismType = 0;
    t.wAvgFrameRate = 0;
    t.byConstantFrameRate = 0;

    // The fixed 23-byte part of hvcC, with numbers high byte first and reserved bits set to one,
    // hence the 0xF0, 0xFC and 0xF8 masks. Chroma format 1 is stored as 0xFD.
    u8 abyHead[23];
    abyHead[0] = t.byVersion;
    abyHead[1] = (u8)((t.byProfileSpace << 6) | (t.byTierFlag << 5) | t.byProfileIdc);
    Mp4PutU32(abyHead + 2, t.dwCompatibilityFlags);
    for (int i = 0; i < 6; i++) {
        abyHead[6 + i] = (u8)(t.qwConstraintFlags >> (8 * (5 - i)));
    }
    abyHead[12] = t.byLevelIdc;
    abyHead[13] = (u8)(0xF0 | (t.wMinSpatialSegmentation >> 8));
    abyHead[14] = (u8)t.wMinSpatialSegmentation;
    abyHead[15] = (u8)(0xFC | t.byParallelismType);
    abyHead[16] = (u8)(0xFC | t.byChromaFormat);
    abyHead[17] = (u8)(0xF8 | t.byBitDepthLumaMinus8);
    abyHead[18] = (u8)(0xF8 | t.byBitDepthChromaMinus8);
    abyHead[19] = (u8)(t.wAvgFrameRate >> 8);
    abyHead[20] = (u8)t.wAvgFrameRate;
    // Four fields share this byte: constant rate 0, one temporal layer, nesting 1 and length size
    // 3 give 0 + 8 + 4 + 3 = 0x0F.
    abyHead[21] = (u8)((t.byConstantFrameRate << 6) | (t.byNumTemporalLayers << 3) | (t.byTemporalIdNested << 2) |
                       t.byLengthSizeMinusOne);
    u8 byArrays = 0;
    // This count must match the arrays written below, so both loops test the same pointers.
    for (int eKind : {PARAM_VPS, PARAM_SPS, PARAM_PPS}) {
        byArrays += tSets.apbyUnit[eKind] ? 1 : 0;
    }
    abyHead[22] = byArrays;
    pConfig->Write(abyHead, sizeof(abyHead));

    // Indexed by EParamSetKind; the first slot belongs to PARAM_NONE and is not used.
    static const u8 abyNalType[4] = {0, 0x20, 0x21, 0x22};
    for (int eKind : {PARAM_VPS, PARAM_SPS, PARAM_PPS}) {
        if (!tSets.apbyUnit[eKind]) {
            continue;
        }
        u32 dwLen = tSets.adwLength[eKind];
        // One array per kind: the unit type, a 16-bit unit count of 1, then the 16-bit length of
        // that unit.
        u8 abyArray[5] = {abyNalType[eKind], 0, 1, (u8)(dwLen >> 8), (u8)dwLen};
        pConfig->Write(abyArray, sizeof(abyArray));
        pConfig->Write(tSets.apbyUnit[eKind], dwLen);
    }
    pConfig->Close();
    pEntry->Close();
}

CWriteHandlerMJPGByteStream::CWriteHandlerMJPGByteStream(const TStreamProperty &tProperty)
    : CWriteHandlerVideo(tProperty), m_byPassThrough(0)
{
    u32 dwId = tProperty.tVideoMediaInfo.dwCompressionID;
    m_byPassThrough = (dwId == FourCCLE("MJPG") || dwId == FourCCLE("mjpg")) ? 1 : 0;
}

void CWriteHandlerMJPGByteStream::WriteSampleEntry(CWriterAtom *pStsd, u32 dwEsId, u32 dwDataRefIndex,
                                                   u32 dwTimeScale)
{
    (void)dwEsId;
    (void)dwDataRefIndex;
    (void)dwTimeScale;
    CRefPtr<CWriterAtom> pEntry = CreateAtom(pStsd, Mp4Type("jpeg"));
    if (!pEntry) {
        return;
    }
    // The data reference index is fixed at 1 here; the caller's value is ignored.
    WriteVisualEntry(pEntry.Get(), TVisualEntry{1, (u16)GetWidth(), (u16)GetHeight(), "Photo JPEG", 0});
    pEntry->Close();
}

// Copies the bytes from the 00 00 01 20 start code up to the next start code. With the layer at
// offset 18 and the next start code at 36, 18 bytes are kept, start code included. A layer with no
// start code after it is not captured, as its end is unknown.
void CWriteHandlerDivx::CaptureVol(const u8 *pbyData, u32 dwSize)
{
    const u8 *pbyLayer = nullptr;
    u32 i = 0;
    // The subtraction cannot wrap: i moves by 4 at most, and only while at least 4 bytes remain.
    while (dwSize - i >= 4) {
        if (pbyData[i] != 0 || pbyData[i + 1] != 0 || pbyData[i + 2] != 1) {
            i++;
            continue;
        }
        if (pbyLayer) {
            u32 dwLen = (u32)(pbyData + i - pbyLayer);
            CRefArray<u8> pbyVol(new (std::nothrow) u8[dwLen ? dwLen : 1]);
            if (pbyVol) {
                memcpy(pbyVol.Get(), pbyLayer, dwLen);
                m_pbyVol = pbyVol;
                m_dwVolLength = dwLen;
            }
            // Also reached when the allocation failed; the length is then still 0, so the next
            // sample tries again.
            return;
        }
        if (pbyData[i + 3] == 0x20) {
            pbyLayer = pbyData + i;
        }
        i += 4;
    }
}

u32 CWriteHandlerDivx::WriteSampleData(IWriterAtom *pOut, const u8 *pbyData, u32 dwSize, TSampleWriteInfo *ptInfo)
{
    // Searches frames until one yields a layer header; later headers are ignored. The frame itself
    // goes to the base class unchanged.
    if (m_dwVolLength == 0) {
        CaptureVol(pbyData, dwSize);
    }
    return IWriteTypeHandler::WriteSampleData(pOut, pbyData, dwSize, ptInfo);
}

void CWriteHandlerDivx::WriteSampleEntry(CWriterAtom *pStsd, u32 dwEsId, u32 dwDataRefIndex, u32 dwTimeScale)
{
    (void)dwTimeScale;
    CRefPtr<CWriterAtom> pEntry = CreateAtom(pStsd, Mp4Type("mp4v"));
    if (!pEntry) {
        return;
    }
    WriteVisualEntry(pEntry.Get(), VisualEntry(dwDataRefIndex));
    // Without a captured header this passes a length of 0.
    WriteEsds(pEntry.Get(), dwEsId, 0x20, 0x11, m_pbyVol.Get(), m_dwVolLength);
    pEntry->Close();
}

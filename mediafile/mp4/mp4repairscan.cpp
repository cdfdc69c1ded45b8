// The samples a recording's media data holds beyond its last side copy. The
// writer leaves no marks between samples, so each is recognised by its own
// form: a video access unit as a chain of length-prefixed units with sound
// headers, an audio frame by the size its track's frames have. A sample that
// the data cannot tell apart, or that runs past the end, ends the scan.
#include <string.h>

#include "common/mfdebug.h"
#include "mediafile/mfcodes.h"
#include "mp4/bytestream.h"
#include "mp4/mp4bytes.h"
#include "mp4/mp4repair.h"

namespace {

/* A unit longer than this is no unit of a recording. */
const u32 MAX_UNIT = 0x800000;
/* Zero bytes that end the written part of a fixed-size box. */
const u32 ZERO_RUN = 16;
/* How far unknown bytes are searched for the next picture. */
const u64 SKIP_WINDOW = 0x40000;
/* What a video frame lasts when nothing tells (25 frames a second). */
const s32 DEFAULT_FRAME_MS = 40;

/* The media data, read through a window of its own: the scan looks at a
 * few bytes here and there, which the file layer's large buffer would read
 * again for every move. */
class CDataReader {
public:
    CDataReader(CZideFile &tFile, u64 qwFileSize) : m_tFile(tFile), m_qwFileSize(qwFileSize), m_qwBase(0) {}
    /* n bytes at qwPos, all inside the file (the caller checks). */
    bool Read(u64 qwPos, void *p, u32 n)
    {
        if (qwPos + n > m_qwFileSize) {
            return false;
        }
        if (n > WINDOW) {
            return m_tFile.SeekToBegin(qwPos) && m_tFile.Read(p, n) == MF_OK;
        }
        if (qwPos < m_qwBase || qwPos + n > m_qwBase + m_aby.size()) {
            u64 qwLen = m_qwFileSize - qwPos < WINDOW ? m_qwFileSize - qwPos : WINDOW;
            m_aby.resize((size_t)qwLen);
            m_qwBase = qwPos;
            if (!m_tFile.SeekToBegin(qwPos) || m_tFile.Read(m_aby.data(), (u32)qwLen) != MF_OK) {
                m_aby.clear();
                return false;
            }
        }
        memcpy(p, m_aby.data() + (qwPos - m_qwBase), n);
        return true;
    }
    bool IsZeroRun(u64 qwPos, u64 qwEnd)
    {
        u8 aby[ZERO_RUN];
        u32 n = qwEnd - qwPos < ZERO_RUN ? (u32)(qwEnd - qwPos) : ZERO_RUN;
        if (!Read(qwPos, aby, n)) {
            return false;
        }
        for (u32 i = 0; i < n; i++) {
            if (aby[i]) {
                return false;
            }
        }
        return true;
    }

private:
    static const u32 WINDOW = 0x10000;
    CZideFile &m_tFile;
    u64 m_qwFileSize;
    u64 m_qwBase;
    std::vector<u8> m_aby;
};

/* Bytes read of each unit: the length, the header and the start of a slice. */
const u32 HEAD_BYTES = 4 + 12;

struct TUnitHead {
    u32 dwType;
    bool bValid;
    bool bVcl;
    bool bKey;
    bool bStartsPicture; /* a picture's first slice, or a unit that only opens an access unit */
    bool bMayFollowPicture; /* a unit that may come after the slices of its picture */
    /* A slice's first fields (a picture's slices agree on the last two). */
    u32 dwFirstMb;
    u32 dwSliceType;
    u32 dwPps;
};

/* Exp-Golomb fields of a slice header, from the bytes after the unit header;
 * false when they run out. */
class CBits {
public:
    CBits(const u8 *pby, u32 n) : m_pby(pby), m_n(n), m_dwBit(0) {}
    bool Bit(u32 *pdw)
    {
        if (m_dwBit >= m_n * 8) {
            return false;
        }
        *pdw = (m_pby[m_dwBit / 8] >> (7 - m_dwBit % 8)) & 1;
        m_dwBit++;
        return true;
    }
    bool Ue(u32 *pdw)
    {
        u32 dwZeros = 0;
        u32 dwBit = 0;
        while (Bit(&dwBit) && dwBit == 0) {
            if (++dwZeros > 24) {
                return false;
            }
        }
        if (dwBit != 1) {
            return false;
        }
        u32 dwValue = 0;
        for (u32 i = 0; i < dwZeros; i++) {
            if (!Bit(&dwBit)) {
                return false;
            }
            dwValue = (dwValue << 1) | dwBit;
        }
        *pdw = (1u << dwZeros) - 1 + dwValue;
        return true;
    }

private:
    const u8 *m_pby;
    u32 m_n;
    u32 m_dwBit;
};

bool Filler(const u8 *pby, u32 n)
{
    for (u32 i = 0; i < n; i++) {
        if (pby[i] != 0xFF && !(i + 1 == n && pby[i] == 0x80)) {
            return false;
        }
    }
    return true;
}

/* pby: the unit's first bytes (header included), n of them (all of a short
 * unit). */
TUnitHead ReadHead(ERepairKind eKind, const u8 *pby, u32 n)
{
    TUnitHead t = {0, false, false, false, false, false, 0, 0, 0};
    if (n < (eKind == REPAIR_NAL_H265 ? 2u : 1u) || (pby[0] & 0x80)) {
        return t; /* the forbidden bit */
    }
    switch (eKind) {
    case REPAIR_NAL_H264: {
        t.dwType = pby[0] & 0x1F;
        t.bVcl = t.dwType >= 1 && t.dwType <= 5;
        t.bKey = t.dwType == 5;
        t.bValid = t.dwType >= 1 && t.dwType <= 20;
        if (t.bVcl) {
            CBits tBits(pby + 1, n - 1);
            t.bValid = tBits.Ue(&t.dwFirstMb) && tBits.Ue(&t.dwSliceType) && tBits.Ue(&t.dwPps) &&
                       t.dwSliceType <= 9 && t.dwPps <= 255;
            t.dwSliceType %= 5;
            t.bStartsPicture = t.dwFirstMb == 0;
        } else {
            t.bStartsPicture = (t.dwType >= 6 && t.dwType <= 9) || t.dwType == 14 || t.dwType == 15;
            /* end of sequence or stream (nothing after the header), filler (0xFF bytes) */
            t.bMayFollowPicture = ((t.dwType == 10 || t.dwType == 11) && n == 1) || (t.dwType == 12 && Filler(pby + 1, n - 1));
        }
        break;
    }
    case REPAIR_NAL_H265: {
        t.dwType = (pby[0] >> 1) & 0x3F;
        u32 dwLayer = ((pby[0] & 1) << 5) | (pby[1] >> 3);
        t.bValid = t.dwType <= 40 && dwLayer == 0 && (pby[1] & 7) != 0;
        t.bVcl = t.dwType <= 31;
        t.bKey = t.dwType >= 16 && t.dwType <= 23;
        if (t.bVcl && t.bValid) {
            CBits tBits(pby + 2, n - 2);
            u32 dwFirst = 0;
            u32 dwSkip = 0;
            t.bValid = tBits.Bit(&dwFirst) && (!t.bKey || tBits.Bit(&dwSkip)) && tBits.Ue(&t.dwPps) && t.dwPps <= 63;
            t.bStartsPicture = dwFirst != 0;
            t.dwFirstMb = dwFirst ? 0 : 1;
            t.dwSliceType = t.dwType;
        } else {
            t.bStartsPicture = (t.dwType >= 32 && t.dwType <= 35) || t.dwType == 39;
            t.bMayFollowPicture = ((t.dwType == 36 || t.dwType == 37) && n == 2) ||
                                  (t.dwType == 38 && Filler(pby + 2, n - 2)) || t.dwType == 40;
        }
        break;
    }
    default: /* SVAC: one slice per picture */
        t.dwType = (pby[0] >> 2) & 0x0F;
        t.bValid = t.dwType >= 1 && t.dwType <= 15;
        t.bVcl = t.dwType >= 1 && t.dwType <= 5;
        t.bKey = t.dwType == 5;
        t.bStartsPicture = true;
        break;
    }
    return t;
}

enum EUnitScan { AU_NONE, AU_FOUND, AU_CUT };

/* One access unit at qwPos: its length, whether it holds a key picture, and
 * its non-picture units in Annex B form (the stream's codec set-up). It
 * opens with a unit that opens pictures; after its first slice come only
 * further slices of the same picture and the units that may end one. A unit
 * that the end of the data cuts (no larger than dwMaxCut) makes it cut. */
EUnitScan ScanAccessUnit(CDataReader &tData, ERepairKind eKind, u64 qwPos, u64 qwEnd, u64 qwMaxCut,
                         u64 *pqwLength, bool *pbKey, std::vector<u8> *pabySets)
{
    u64 q = qwPos;
    bool bVcl = false;
    TUnitHead tFirstSlice = {};
    *pbKey = false;
    std::vector<u8> abySets;
    while (qwEnd - q >= 4 + 3) {
        u8 aby[HEAD_BYTES];
        u32 n = qwEnd - q < HEAD_BYTES ? (u32)(qwEnd - q) : HEAD_BYTES;
        if (!tData.Read(q, aby, n)) {
            break;
        }
        u32 dwLen = Mp4ReadU32(aby);
        u32 dwHead = dwLen < n - 4 ? dwLen : n - 4;
        TUnitHead tHead = ReadHead(eKind, aby + 4, dwHead);
        if (dwLen == 0 || dwLen > qwMaxCut || !tHead.bValid) {
            break;
        }
        if (q == qwPos && !tHead.bStartsPicture) {
            return AU_NONE;
        }
        if (bVcl) {
            bool bSameSlices = tHead.bVcl && !tHead.bStartsPicture && tHead.dwFirstMb > tFirstSlice.dwFirstMb &&
                               tHead.dwSliceType == tFirstSlice.dwSliceType && tHead.dwPps == tFirstSlice.dwPps;
            if (!bSameSlices && !tHead.bMayFollowPicture) {
                break;
            }
        }
        if (q + 4 + dwLen > qwEnd) {
            /* A unit of this access unit that the end of the data cuts. */
            return q + 4 + dwLen - qwPos <= qwMaxCut ? AU_CUT : AU_NONE;
        }
        if (!tHead.bVcl && pabySets && dwLen <= 0x10000) {
            std::vector<u8> abyUnit(dwLen);
            if (tData.Read(q + 4, abyUnit.data(), dwLen)) {
                static const u8 abyStart[4] = {0, 0, 0, 1};
                abySets.insert(abySets.end(), abyStart, abyStart + 4);
                abySets.insert(abySets.end(), abyUnit.begin(), abyUnit.end());
            }
        }
        if (tHead.bVcl && !bVcl) {
            tFirstSlice = tHead;
        }
        bVcl = bVcl || tHead.bVcl;
        *pbKey = *pbKey || tHead.bKey;
        q += 4 + dwLen;
    }
    if (!bVcl) {
        return AU_NONE;
    }
    *pqwLength = q - qwPos;
    if (pabySets) {
        *pabySets = abySets;
    }
    return AU_FOUND;
}

bool IsNal(ERepairKind e)
{
    return e == REPAIR_NAL_H264 || e == REPAIR_NAL_H265 || e == REPAIR_NAL_SVAC;
}

/* What a sample of the track lasts, in ms (a damaged copy's rate can make it
 * longer than the index's times can count). */
s64 SampleMs(const TRepairTrack &t, u32 dwSize)
{
    u32 dwRate = t.dwTimeScale;
    u32 dwChannels = t.wChannels ? t.wChannels : 1;
    if (t.dwEntryType == Mp4Type("alaw") || t.dwEntryType == Mp4Type("ulaw")) {
        return (s64)((u64)dwSize * 1000 / ((u64)dwRate * dwChannels));
    }
    if (t.dwEntryType == Mp4Type("lpcm") && t.wBits >= 8) {
        return (s64)((u64)dwSize * 1000 / ((u64)dwRate * dwChannels * (t.wBits / 8)));
    }
    if (t.nFrameMs > 0) {
        return t.nFrameMs;
    }
    if (t.dwEntryType == Mp4Type("mp4a")) {
        return (s64)(1024000 / dwRate);
    }
    return IsNal(t.eKind) ? DEFAULT_FRAME_MS : 20;
}

void Classify(TRepairMovie *ptMovie)
{
    s64 nVideoMs = 0;
    for (TRepairTrack &t : ptMovie->aTracks) {
        if (t.dwEntryType == Mp4Type("avc1")) {
            t.eKind = REPAIR_NAL_H264;
        } else if (t.dwEntryType == Mp4Type("hev1")) {
            t.eKind = REPAIR_NAL_H265;
        } else if (t.dwEntryType == Mp4Type("sva1")) {
            t.eKind = REPAIR_NAL_SVAC;
        } else if (t.dwFixedSize && (t.aSamples.size() >= 2 || t.dwEntryType == Mp4Type("alaw") ||
                                     t.dwEntryType == Mp4Type("ulaw") || t.dwEntryType == Mp4Type("lpcm"))) {
            /* One sample says little of a codec whose frames vary in size. */
            t.eKind = REPAIR_FIXED_SIZE;
        }
        if (IsNal(t.eKind)) {
            s64 n = SampleMs(t, 0);
            nVideoMs = nVideoMs == 0 || n < nVideoMs ? n : nVideoMs;
        }
    }
    /* An audio track of frames of any size: one frame between two pictures,
     * where no two of its frames can fall between two pictures. */
    int nOpaque = 0;
    for (const TRepairTrack &t : ptMovie->aTracks) {
        nOpaque += t.eKind == REPAIR_OPAQUE ? 1 : 0;
    }
    for (TRepairTrack &t : ptMovie->aTracks) {
        if (t.eKind == REPAIR_OPAQUE && nOpaque == 1 && nVideoMs > 0 && t.dwMaxSize > 0 &&
            t.dwHandlerType == Mp4Type("soun") && SampleMs(t, t.dwMaxSize) >= nVideoMs) {
            t.eKind = REPAIR_GAP;
        }
    }
}

/* Where the copy's samples end: the stream goes on from there. */
u64 IndexedEnd(const TRepairMovie &tMovie)
{
    u64 qw = 0;
    for (const TRepairTrack &t : tMovie.aTracks) {
        for (const TRepairSample &s : t.aSamples) {
            qw = s.qwOffset + s.dwSize > qw ? s.qwOffset + s.dwSize : qw;
        }
    }
    return qw;
}

/* The picture size an H.264 sequence parameter set gives (unit from its
 * header on); false for one this reading does not follow (scaling lists). */
bool H264PictureSize(const u8 *pbyUnit, u32 dwLength, u32 *pdwWidth, u32 *pdwHeight)
{
    TRbspReader tBits;
    if (!MakeRbsp(pbyUnit, dwLength, &tBits)) {
        return false;
    }
    SkipBits(&tBits, 8);
    u32 dwProfile = TakeBits(&tBits, 8);
    SkipBits(&tBits, 16);
    ReadUE(&tBits);
    u32 dwChroma = 1;
    static const u32 s_adwHigh[] = {100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135};
    for (u32 dw : s_adwHigh) {
        if (dw != dwProfile) {
            continue;
        }
        dwChroma = ReadUE(&tBits);
        if (dwChroma == 3) {
            SkipBits(&tBits, 1);
        }
        ReadUE(&tBits);
        ReadUE(&tBits);
        SkipBits(&tBits, 1);
        if (TakeBits(&tBits, 1)) {
            return false;
        }
    }
    ReadUE(&tBits);
    u32 dwPocType = ReadUE(&tBits);
    if (dwPocType == 0) {
        ReadUE(&tBits);
    } else if (dwPocType == 1) {
        SkipBits(&tBits, 1);
        ReadUE(&tBits);
        ReadUE(&tBits);
        u32 dwCycle = ReadUE(&tBits);
        for (u32 i = 0; i < dwCycle && i < 256; i++) {
            ReadUE(&tBits);
        }
    }
    ReadUE(&tBits);
    SkipBits(&tBits, 1);
    u32 dwWidthMbs = ReadUE(&tBits) + 1;
    u32 dwHeightUnits = ReadUE(&tBits) + 1;
    u32 dwFrameOnly = TakeBits(&tBits, 1);
    if (!dwFrameOnly) {
        SkipBits(&tBits, 1);
    }
    SkipBits(&tBits, 1);
    u32 adwCrop[4] = {0, 0, 0, 0};
    if (TakeBits(&tBits, 1)) {
        for (u32 &dw : adwCrop) {
            dw = ReadUE(&tBits);
        }
    }
    u32 dwCropX = dwChroma == 0 || dwChroma == 3 ? 1 : 2;
    u32 dwCropY = (dwChroma == 1 ? 2 : 1) * (2 - dwFrameOnly);
    u32 dwWidth = dwWidthMbs * 16;
    u32 dwHeight = dwHeightUnits * 16 * (2 - dwFrameOnly);
    u32 dwCutX = (adwCrop[0] + adwCrop[1]) * dwCropX;
    u32 dwCutY = (adwCrop[2] + adwCrop[3]) * dwCropY;
    if (dwCutX >= dwWidth || dwCutY >= dwHeight || dwWidth > 0xFFFF || dwHeight > 0xFFFF) {
        return false;
    }
    *pdwWidth = dwWidth - dwCutX;
    *pdwHeight = dwHeight - dwCutY;
    return true;
}

/* A stream-only track's picture size, from the parameter sets found. */
void SizeFromSets(TRepairTrack *pt)
{
    if (pt->eKind != REPAIR_NAL_H264) {
        return;
    }
    CNalCutter tCutter(pt->abyParamSets.data(), (u32)pt->abyParamSets.size());
    const u8 *pbyUnit;
    u32 dwLength;
    while (tCutter.Next(&pbyUnit, &dwLength)) {
        if (dwLength > 0 && (pbyUnit[0] & 0x1F) == 7 && H264PictureSize(pbyUnit, dwLength, &pt->dwWidth, &pt->dwHeight)) {
            return;
        }
    }
}

class CScan {
public:
    CScan(CZideFile &tFile, u64 qwFileSize, TRepairMovie *ptMovie)
        : m_tData(tFile, qwFileSize), m_ptMovie(ptMovie), m_nClock(0), m_bSkipped(false)
    {
        for (const TRepairTrack &t : ptMovie->aTracks) {
            if (!t.aSamples.empty() && t.aSamples.back().nTime > m_nClock) {
                m_nClock = t.aSamples.back().nTime;
            }
        }
    }

    /* The samples of one range from qwPos; false once the scan must stop. */
    bool Range(u64 qwPos, const TDataRange &tRange)
    {
        while (qwPos < tRange.qwEnd) {
            if (tRange.bFixed && m_tData.IsZeroRun(qwPos, tRange.qwEnd)) {
                return true; /* the rest of the box was never written */
            }
            u64 qwLength = 0;
            switch (Next(qwPos, tRange.qwEnd, &qwLength)) {
            case AU_FOUND:
                qwPos += qwLength;
                break;
            case AU_CUT:
                return false;
            default:
                MfPrint("[mp4lib]-FixFile(), no sample recognised at %llu, the rest is left out\n",
                        (unsigned long long)qwPos);
                return false;
            }
        }
        return true;
    }

private:
    /* False for a sample timed beyond what the index's times count. */
    bool Add(TRepairTrack &t, u64 qwPos, u64 qwLength, bool bKey)
    {
        s64 llTime = m_nClock;
        if (!t.aSamples.empty()) {
            const TRepairSample &tLast = t.aSamples.back();
            llTime = tLast.nTime + SampleMs(t, tLast.dwSize);
        }
        if (llTime > 0x7FFFFFFF) {
            MfPrint("[mp4lib]-FixFile(), the sample at %llu comes after the last time an index holds\n",
                    (unsigned long long)qwPos);
            return false;
        }
        s32 nTime = (s32)llTime;
        t.aSamples.push_back(TRepairSample{qwPos, (u32)qwLength, nTime, bKey});
        t.dwMaxSize = (u32)qwLength > t.dwMaxSize ? (u32)qwLength : t.dwMaxSize;
        m_nClock = nTime > m_nClock ? nTime : m_nClock;
        return true;
    }

    EUnitScan Next(u64 qwPos, u64 qwEnd, u64 *pqwLength)
    {
        bool bCut = false;
        for (TRepairTrack &t : m_ptMovie->aTracks) {
            if (!IsNal(t.eKind)) {
                continue;
            }
            bool bKey = false;
            bool bSets = t.abyEntry.empty() && t.abyParamSets.empty();
            EUnitScan e = ScanAccessUnit(m_tData, t.eKind, qwPos, qwEnd, MaxCut(t), pqwLength, &bKey,
                                         bSets ? &t.abyParamSets : nullptr);
            if (e == AU_FOUND) {
                if (bSets) {
                    SizeFromSets(&t);
                }
                return Add(t, qwPos, *pqwLength, bKey) ? AU_FOUND : AU_NONE;
            }
            bCut = bCut || e == AU_CUT;
        }
        for (TRepairTrack &t : m_ptMovie->aTracks) {
            if (t.eKind != REPAIR_FIXED_SIZE) {
                continue;
            }
            if (qwPos + t.dwFixedSize > qwEnd) {
                return AU_CUT;
            }
            *pqwLength = t.dwFixedSize;
            return Add(t, qwPos, t.dwFixedSize, true) ? AU_FOUND : AU_NONE;
        }
        if (bCut) {
            return AU_CUT;
        }
        for (TRepairTrack &t : m_ptMovie->aTracks) {
            if (t.eKind == REPAIR_GAP) {
                /* Nothing after it: it may be whole or cut, which the data cannot tell. */
                u64 qwNext = NextPicture(qwPos + 1, qwEnd, 2ull * t.dwMaxSize + 1);
                if (qwNext == 0) {
                    return AU_CUT;
                }
                *pqwLength = qwNext - qwPos;
                /* Longer than any frame of the track: more than one frame,
                 * whose bounds the data does not show; left out, not merged. */
                if (*pqwLength <= t.dwMaxSize && !Add(t, qwPos, *pqwLength, true)) {
                    return AU_NONE;
                }
                return AU_FOUND;
            }
        }
        /* Bytes of a track that cannot be told apart (audio of a recording
         * without any copy): left out, so that the pictures after them stay. */
        u64 qwNext = NextPicture(qwPos + 1, qwEnd, SKIP_WINDOW);
        if (qwNext == 0) {
            return AU_NONE;
        }
        if (!m_bSkipped) {
            MfPrint("[mp4lib]-FixFile(), samples of no known track left out from %llu\n", (unsigned long long)qwPos);
            m_bSkipped = true;
        }
        *pqwLength = qwNext - qwPos;
        return AU_FOUND;
    }

    /* How long a sample of the track that the end cuts may have been. */
    static u64 MaxCut(const TRepairTrack &t) { return t.dwMaxSize ? 2ull * t.dwMaxSize + 64 : MAX_UNIT; }

    /* The first position from qwFrom, within qwWindow bytes, where an access
     * unit of a video track starts (whole or cut by the end); 0 for none. */
    u64 NextPicture(u64 qwFrom, u64 qwEnd, u64 qwWindow)
    {
        /* Read piece by piece: the picture is mostly a few hundred bytes on. */
        const u64 PIECE = 4096;
        u64 qwLast = qwFrom + qwWindow;
        for (u64 qwPiece = qwFrom; qwPiece <= qwLast && qwPiece + 7 <= qwEnd; qwPiece += PIECE) {
            u64 qwRead = qwPiece + PIECE + HEAD_BYTES < qwEnd ? qwPiece + PIECE + HEAD_BYTES : qwEnd;
            std::vector<u8> aby((size_t)(qwRead - qwPiece));
            if (!m_tData.Read(qwPiece, aby.data(), (u32)aby.size())) {
                return 0;
            }
            for (u64 i = 0; i < PIECE && qwPiece + i <= qwLast && i + 7 <= aby.size(); i++) {
                u64 qwAt = qwPiece + i;
                u32 dwLen = Mp4ReadU32(&aby[(size_t)i]);
                if (dwLen == 0 || dwLen > MAX_UNIT) {
                    continue;
                }
                for (TRepairTrack &t : m_ptMovie->aTracks) {
                    if (!IsNal(t.eKind)) {
                        continue;
                    }
                    u64 qwHave = aby.size() - i - 4;
                    TUnitHead tHead = ReadHead(t.eKind, &aby[(size_t)i + 4], qwHave < dwLen ? (u32)qwHave : dwLen);
                    u64 qwLength = 0;
                    bool bKey = false;
                    if (tHead.bValid && tHead.bStartsPicture &&
                        ScanAccessUnit(m_tData, t.eKind, qwAt, qwEnd, MaxCut(t), &qwLength, &bKey, nullptr) !=
                            AU_NONE) {
                        return qwAt;
                    }
                }
            }
        }
        return 0;
    }

    CDataReader m_tData;
    TRepairMovie *m_ptMovie;
    s32 m_nClock;
    bool m_bSkipped;
};

/* A recording without any copy: its first sample, when it is a picture of a
 * byte-stream codec that opens with its parameter sets, names the track. */
void TrackFromStream(CZideFile &tFile, u64 qwFileSize, const TDataRange &tFirst, TRepairMovie *ptMovie)
{
    CDataReader tData(tFile, qwFileSize);
    u8 aby[7];
    if (tFirst.qwEnd - tFirst.qwStart < 7 || !tData.Read(tFirst.qwStart, aby, 7)) {
        return;
    }
    TRepairTrack t;
    if (((aby[4] >> 1) & 0x3F) == 32 && ReadHead(REPAIR_NAL_H265, aby + 4, 3).bValid) {
        t.eKind = REPAIR_NAL_H265;
        t.dwEntryType = Mp4Type("hev1");
    } else if ((aby[4] & 0x9F) == 7 || (aby[4] & 0x9F) == 9) {
        t.eKind = REPAIR_NAL_H264;
        t.dwEntryType = Mp4Type("avc1");
    } else {
        return;
    }
    t.byStreamNumber = 1;
    t.dwHandlerType = Mp4Type("vide");
    t.dwTimeScale = 90000;
    ptMovie->aTracks.push_back(t);
}

} // namespace

void ScanRepairData(CZideFile &tFile, u64 qwFileSize, const std::vector<TDataRange> &atRanges,
                    TRepairMovie *ptMovie)
{
    if (ptMovie->aTracks.empty() && !atRanges.empty()) {
        TrackFromStream(tFile, qwFileSize, atRanges[0], ptMovie);
    }
    Classify(ptMovie);
    u64 qwFrom = IndexedEnd(*ptMovie);
    CScan tScan(tFile, qwFileSize, ptMovie);
    for (const TDataRange &tRange : atRanges) {
        if (tRange.qwEnd <= qwFrom) {
            continue;
        }
        if (!tScan.Range(tRange.qwStart > qwFrom ? tRange.qwStart : qwFrom, tRange)) {
            return;
        }
    }
}

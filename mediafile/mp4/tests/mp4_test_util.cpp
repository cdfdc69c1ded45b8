/*
 * Reads back MP4 and Annex B bytes for the writer's tests. FindBox is the base of the MP4 side:
 * BoxPayload cuts out what it finds, and ReadMp4Track uses both to fetch the sample tables and
 * turn them into a list of packets. On the Annex B side SplitNalUnits finds the units and
 * SplitAccessUnits groups them by a test on the header byte. CMemAtom stands in for a file as the
 * writer's root.
 */
#include "mp4_test_util.h"

#include <stdio.h>
#include <string.h>

#include <map>
#include <set>
#include <sstream>

s32 CMemAtom::Replace(u64 qwPos, const u8 *pby, u32 dw)
{
    // Writing past the end grows the vector, and a gap is filled with zeros. m_qwLength is left
    // alone; only Write and SetLength move it.
    if (m_aby.size() < qwPos + dw) {
        m_aby.resize(qwPos + dw);
    }
    memcpy(m_aby.data() + qwPos, pby, dw);
    // The bytes are stored even when m_nResult is set to an error, so a test can simulate failing
    // writes and still look at the data.
    return m_nResult;
}

s32 CMemAtom::Write(const u8 *pby, u32 dw)
{
    // Appends at m_qwLength and not at the vector's end, as SetLength may have moved the length
    // ahead of the bytes stored so far.
    s32 n = Replace(m_qwLength, pby, dw);
    m_qwLength += dw;
    return n;
}

namespace {

/* Bytes to skip in a box's payload before its children; -1: no children. */
long ChildStart(const std::string &strType)
{
    // The 8 bytes of stsd and dref are version, flags and entry count; 78 and 28 are the fixed
    // fields of video and audio sample entries.
    static const std::map<std::string, long> tStarts = {
        {"moov", 0}, {"trak", 0}, {"edts", 0}, {"mdia", 0}, {"minf", 0}, {"dinf", 0}, {"stbl", 0},
        {"udta", 0}, {"hnti", 0}, {"stsd", 8}, {"dref", 8}, {"avc1", 78}, {"hev1", 78}, {"hvc1", 78},
        {"sva1", 78}, {"mp4v", 78}, {"jpeg", 78}, {"mp4a", 28}, {"samr", 28}, {"Opus", 28}, {"alaw", 28},
        {"ulaw", 28}, {"lpcm", 28}, {"qpt1", 28}};
    auto it = tStarts.find(strType);
    return it == tStarts.end() ? -1 : it->second;
}

} // namespace

// Handles the first path component by scanning the boxes of the range, then calls itself with the
// rest on the children of the match. There is no going back: if the chosen box lacks the rest of
// the path, later boxes of the same type are not tried. Positions in the result count from the
// start of aby at every depth.
TFoundBox FindBox(const TBytes &aby, const std::string &strPath, u64 qwStart, u64 qwEnd)
{
    TFoundBox tBox;
    if (qwEnd == 0 || qwEnd > aby.size()) {
        qwEnd = aby.size();
    }
    std::string strHead = strPath;
    std::string strRest;
    size_t nSlash = strPath.find('/');
    if (nSlash != std::string::npos) {
        strHead = strPath.substr(0, nSlash);
        strRest = strPath.substr(nSlash + 1);
    }
    int nWant = 0;
    size_t nBracket = strHead.find('[');
    if (nBracket != std::string::npos) {
        nWant = atoi(strHead.c_str() + nBracket + 1);
        strHead = strHead.substr(0, nBracket);
    }
    u64 q = qwStart;
    while (q + 8 <= qwEnd) {
        u64 qwSize = Mp4ReadU32(&aby[q]);
        u64 qwHeader = 8;
        // Size 1 means that a 64-bit size follows the type, and size 0 that the box runs to the
        // end of the range.
        if (qwSize == 1 && q + 16 <= qwEnd) {
            qwSize = Mp4ReadU64(&aby[q + 8]);
            qwHeader = 16;
        } else if (qwSize == 0) {
            qwSize = qwEnd - q;
        }
        // A size smaller than the header would stall the scan, and one past the range would lead
        // out of the parent, so the search ends as not found.
        if (qwSize < qwHeader || q + qwSize > qwEnd) {
            break;
        }
        std::string strType((const char *)&aby[q + 4], 4);
        // nWant only counts down on boxes of the right type. For "trak[1]" the first trak lowers
        // it from 1 to 0 and the second one matches.
        if (strType == strHead && nWant-- == 0) {
            if (strRest.empty()) {
                tBox.bFound = true;
                tBox.qwOffset = q;
                tBox.qwSize = qwSize;
                tBox.qwPayload = q + qwHeader;
                return tBox;
            }
            long nSkip = ChildStart(strType);
            if (nSkip < 0) {
                return tBox;
            }
            return FindBox(aby, strRest, q + qwHeader + (u64)nSkip, q + qwSize);
        }
        q += qwSize;
    }
    return tBox;
}

TBytes BoxPayload(const TBytes &aby, const std::string &strPath, u64 qwStart)
{
    TFoundBox t = FindBox(aby, strPath, qwStart);
    // A missing box and a box without payload both give an empty result.
    if (!t.bFound) {
        return {};
    }
    return TBytes(aby.begin() + (long)t.qwPayload, aby.begin() + (long)(t.qwOffset + t.qwSize));
}

std::vector<std::string> TopLevelTypes(const TBytes &aby, u64 qwStart)
{
    std::vector<std::string> astr;
    u64 q = qwStart;
    while (q + 8 <= aby.size()) {
        u64 qwSize = Mp4ReadU32(&aby[q]);
        // The type is noted before the size is checked, so a box with size 0 or 1 still appears,
        // as the last entry.
        astr.push_back(std::string((const char *)&aby[q + 4], 4));
        if (qwSize < 8) {
            break;
        }
        q += qwSize;
    }
    return astr;
}

std::vector<TBytes> SplitNalUnits(const TBytes &aby)
{
    /* A unit runs to the next 00 00 01; its trailing zeros belong to that
     * code (a unit's last byte holds its stop bit). */
    std::vector<size_t> anStarts;
    for (size_t i = 0; i + 2 < aby.size(); i++) {
        if (aby[i] == 0 && aby[i + 1] == 0 && aby[i + 2] == 1) {
            anStarts.push_back(i + 3);
            // Together with the loop's own step this moves past the whole start code.
            i += 2;
        }
    }
    std::vector<TBytes> aUnits;
    for (size_t k = 0; k < anStarts.size(); k++) {
        size_t nEnd = k + 1 < anStarts.size() ? anStarts[k + 1] - 3 : aby.size();
        // This also removes the first zero of a 4-byte start code. In 00 00 00 01 09 F0 00 00 00
        // 01 41 the starts are 4 and 10; the first unit ends at 7, is trimmed to 6 and holds 09
        // F0.
        while (nEnd > anStarts[k] && aby[nEnd - 1] == 0) {
            nEnd--;
        }
        aUnits.push_back(TBytes(aby.begin() + (long)anStarts[k], aby.begin() + (long)nEnd));
    }
    return aUnits;
}

std::vector<TBytes> SplitAccessUnits(const TBytes &aby, bool (*bStarts)(u8 byHeader))
{
    std::vector<TBytes> aAus;
    for (const TBytes &tUnit : SplitNalUnits(aby)) {
        // Zeros alone between two start codes leave an empty unit, which has no header byte to
        // test.
        if (tUnit.empty()) {
            continue;
        }
        // The first unit opens an access unit whatever its type, so nothing is lost when the
        // stream does not begin with a delimiter.
        if (aAus.empty() || bStarts(tUnit[0])) {
            aAus.emplace_back();
        }
        static const u8 abyCode[4] = {0, 0, 0, 1};
        aAus.back().insert(aAus.back().end(), abyCode, abyCode + 4);
        aAus.back().insert(aAus.back().end(), tUnit.begin(), tUnit.end());
    }
    return aAus;
}

bool IsH264Aud(u8 byHeader)
{
    return (byHeader & 0x1F) == 9;
}

bool IsH265Aud(u8 byHeader)
{
    // The H.265 type is the six bits above the lowest one: 0x46 >> 1 is 35.
    return ((byHeader >> 1) & 0x3F) == 35;
}

// Collects standard output only. The exit status is not passed on, so a command that cannot run
// looks like one that printed nothing.
std::string ShellOutput(const std::string &strCmd)
{
    std::string str;
    FILE *pf = popen(strCmd.c_str(), "r");
    if (!pf) {
        return str;
    }
    char ach[4096];
    size_t n;
    while ((n = fread(ach, 1, sizeof(ach), pf)) > 0) {
        str.append(ach, n);
    }
    pclose(pf);
    return str;
}

TBytes EsdsDecoderInfo(const TBytes &aby)
{
    // Starts behind the version and flags of the full box.
    size_t q = 4;
    // Reads a descriptor's tag and length and leaves q at its content. The length comes in up to
    // four bytes of 7 bits, where a set high bit announces another byte: 81 00 is 128, and 80 80
    // 80 05 is 5. At the end of the data the tag is -1, which fails the callers' tag checks.
    auto ReadDescr = [&aby, &q](int *pnTag) -> size_t {
        if (q >= aby.size()) {
            *pnTag = -1;
            return 0;
        }
        *pnTag = aby[q++];
        size_t n = 0;
        for (int i = 0; i < 4 && q < aby.size(); i++) {
            u8 by = aby[q++];
            n = (n << 7) | (by & 0x7F);
            if (!(by & 0x80)) {
                break;
            }
        }
        return n;
    };
    int nTag;
    ReadDescr(&nTag);
    if (nTag != 3 || q + 3 > aby.size()) {
        return {};
    }
    // The flags after the 2-byte stream id tell which optional fields follow: a 2-byte id for
    // 0x80, a string with a length byte for 0x40, another 2-byte id for 0x20. They must be skipped
    // in this order to reach the next descriptor.
    u8 byFlags = aby[q + 2];
    q += 3;
    if (byFlags & 0x80) {
        q += 2;
    }
    if (byFlags & 0x40 && q < aby.size()) {
        q += 1 + aby[q];
    }
    if (byFlags & 0x20) {
        q += 2;
    }
    ReadDescr(&nTag);
    if (nTag != 4) {
        return {};
    }
    // The decoder configuration has 13 bytes of fixed fields before its nested descriptors.
    q += 13;
    size_t n = ReadDescr(&nTag);
    if (nTag != 5 || q + n > aby.size()) {
        return {};
    }
    return TBytes(aby.begin() + (long)q, aby.begin() + (long)(q + n));
}

TMp4Track ReadMp4Track(const TBytes &aby, int nTrack)
{
    TMp4Track t;
    std::string strTrak = "moov/trak[" + std::to_string(nTrack) + "]";
    TFoundBox tTrak = FindBox(aby, strTrak);
    if (!tTrak.bFound) {
        return t;
    }
    // The box paths below run on a copy of the trak alone, while chunk offsets refer to the whole
    // file and are applied to aby.
    TBytes abyTrak(aby.begin() + (long)tTrak.qwOffset, aby.begin() + (long)(tTrak.qwOffset + tTrak.qwSize));
    TBytes abyMdhd = BoxPayload(abyTrak, "trak/mdia/mdhd");
    // Version 1 has two 8-byte times before the time scale (4 + 16 = 20), version 0 two 4-byte
    // ones (4 + 8 = 12).
    t.dwTimeScale = Mp4ReadU32(&abyMdhd[abyMdhd[0] == 1 ? 20 : 12]);
    const std::string strStbl = "trak/mdia/minf/stbl/";
    TBytes abyStsd = BoxPayload(abyTrak, strStbl + "stsd");
    // The first entry's type is at 12, after version and flags, the entry count and the entry's
    // size.
    if (abyStsd.size() >= 16) {
        t.strEntry = std::string((const char *)&abyStsd[12], 4);
        TBytes abyEsds = BoxPayload(abyTrak, strStbl + "stsd/" + t.strEntry + "/esds");
        if (!abyEsds.empty()) {
            t.abyDecoderInfo = EsdsDecoderInfo(abyEsds);
        }
    }
    TBytes abyStsz = BoxPayload(abyTrak, strStbl + "stsz");
    TBytes abyStsc = BoxPayload(abyTrak, strStbl + "stsc");
    TBytes abyStts = BoxPayload(abyTrak, strStbl + "stts");
    TBytes abyStss = BoxPayload(abyTrak, strStbl + "stss");
    TBytes abyStco = BoxPayload(abyTrak, strStbl + "stco");
    TBytes abyCo64 = BoxPayload(abyTrak, strStbl + "co64");
    u32 dwCount = Mp4ReadU32(&abyStsz[8]);
    u32 dwCommon = Mp4ReadU32(&abyStsz[4]);
    std::vector<u64> aqwChunks;
    if (!abyCo64.empty()) {
        for (u32 i = 0; i < Mp4ReadU32(&abyCo64[4]); i++) {
            aqwChunks.push_back(Mp4ReadU64(&abyCo64[8 + 8 * i]));
        }
    } else if (!abyStco.empty()) {
        for (u32 i = 0; i < Mp4ReadU32(&abyStco[4]); i++) {
            aqwChunks.push_back(Mp4ReadU32(&abyStco[8 + 4 * i]));
        }
    }
    std::set<u32> tKeys;
    for (u32 i = 0; abyStss.size() >= 8 && i < Mp4ReadU32(&abyStss[4]); i++) {
        tKeys.insert(Mp4ReadU32(&abyStss[8 + 4 * i]));
    }
    u32 dwStscEntries = abyStsc.empty() ? 0 : Mp4ReadU32(&abyStsc[4]);
    u32 dwSample = 0;
    u64 qwDts = 0;
    u32 dwSttsEntry = 0;
    u32 dwSttsLeft = abyStts.empty() || Mp4ReadU32(&abyStts[4]) == 0 ? 0 : Mp4ReadU32(&abyStts[8]);
    for (u32 c = 0; c < aqwChunks.size() && dwSample < dwCount; c++) {
        u32 dwPerChunk = 0;
        // The last entry whose first chunk is not above this one applies, which relies on
        // ascending entries. With (1, 3) and (3, 2), chunks 1 and 2 hold three samples and later
        // ones two.
        for (u32 e = 0; e < dwStscEntries; e++) {
            if (Mp4ReadU32(&abyStsc[8 + 12 * e]) <= c + 1) {
                dwPerChunk = Mp4ReadU32(&abyStsc[8 + 12 * e + 4]);
            }
        }
        u64 qwPos = aqwChunks[c];
        for (u32 k = 0; k < dwPerChunk && dwSample < dwCount; k++, dwSample++) {
            u32 dwSize = dwCommon ? dwCommon : Mp4ReadU32(&abyStsz[12 + 4 * dwSample]);
            TMp4Packet tPacket;
            // A sample that reaches past the file still yields a packet, with no bytes, so the
            // numbering and times of the others stay right.
            if (qwPos + dwSize <= aby.size()) {
                tPacket.aby = TBytes(aby.begin() + (long)qwPos, aby.begin() + (long)(qwPos + dwSize));
            }
            tPacket.qwDts = qwDts;
            // stss counts samples from 1. Without the box every sample is a sync sample.
            tPacket.bKey = abyStss.empty() || tKeys.count(dwSample + 1) > 0;
            t.aPackets.push_back(tPacket);
            qwPos += dwSize;
            /* the delta of this sample */
            if (dwSttsLeft == 0 && dwSttsEntry + 1 < Mp4ReadU32(&abyStts[4])) {
                dwSttsEntry++;
                dwSttsLeft = Mp4ReadU32(&abyStts[8 + 8 * dwSttsEntry]);
            }
            // The delta is added after the packet took its time, so it moves the next sample. Runs
            // (2, 40) and (1, 20) give 0, 40 and 80. Samples beyond the last run all keep the time
            // reached.
            if (dwSttsLeft > 0) {
                qwDts += Mp4ReadU32(&abyStts[8 + 8 * dwSttsEntry + 4]);
                dwSttsLeft--;
            }
        }
    }
    return t;
}

TStreamProperty VideoProperty(u32 dwFourCC, u32 dwWidth, u32 dwHeight)
{
    TStreamProperty t = {};
    t.wStreamType = VXM_STREAM_VIDEO;
    t.byStreamNumber = 1;
    t.tVideoMediaInfo.dwCompressionID = dwFourCC;
    t.tVideoMediaInfo.dwImageWidth = dwWidth;
    t.tVideoMediaInfo.dwImageHeight = dwHeight;
    return t;
}

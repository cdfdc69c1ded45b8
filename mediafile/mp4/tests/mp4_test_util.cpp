#include "mp4_test_util.h"

#include <stdio.h>
#include <string.h>

#include <map>
#include <sstream>

s32 CMemAtom::Replace(u64 qwPos, const u8 *pby, u32 dw)
{
    if (m_aby.size() < qwPos + dw) {
        m_aby.resize(qwPos + dw);
    }
    memcpy(m_aby.data() + qwPos, pby, dw);
    return m_nResult;
}

s32 CMemAtom::Write(const u8 *pby, u32 dw)
{
    s32 n = Replace(m_qwLength, pby, dw);
    m_qwLength += dw;
    return n;
}

namespace {

/* Bytes to skip in a box's payload before its children; -1: no children. */
long ChildStart(const std::string &strType)
{
    static const std::map<std::string, long> tStarts = {
        {"moov", 0}, {"trak", 0}, {"edts", 0}, {"mdia", 0}, {"minf", 0}, {"dinf", 0}, {"stbl", 0},
        {"udta", 0}, {"hnti", 0}, {"stsd", 8}, {"dref", 8}, {"avc1", 78}, {"hev1", 78}, {"hvc1", 78},
        {"sva1", 78}, {"mp4v", 78}, {"jpeg", 78}, {"mp4a", 28}, {"samr", 28}, {"Opus", 28}, {"alaw", 28},
        {"ulaw", 28}, {"lpcm", 28}, {"qpt1", 28}};
    auto it = tStarts.find(strType);
    return it == tStarts.end() ? -1 : it->second;
}

} // namespace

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
        if (qwSize == 1 && q + 16 <= qwEnd) {
            qwSize = Mp4ReadU64(&aby[q + 8]);
            qwHeader = 16;
        } else if (qwSize == 0) {
            qwSize = qwEnd - q;
        }
        if (qwSize < qwHeader || q + qwSize > qwEnd) {
            break;
        }
        std::string strType((const char *)&aby[q + 4], 4);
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
            i += 2;
        }
    }
    std::vector<TBytes> aUnits;
    for (size_t k = 0; k < anStarts.size(); k++) {
        size_t nEnd = k + 1 < anStarts.size() ? anStarts[k + 1] - 3 : aby.size();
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
        if (tUnit.empty()) {
            continue;
        }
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
    return ((byHeader >> 1) & 0x3F) == 35;
}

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

// x264 streams made by ffmpeg at test time, split into access units, and
// ffmpeg's own reading of their slice headers as the oracle.
#ifndef RENDIX_VIDEO_CODEC_TESTS_H264STREAMTOOLS_H
#define RENDIX_VIDEO_CODEC_TESTS_H264STREAMTOOLS_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "toolrun.h"

// One field of a slice header as ffmpeg's header trace printed it; dwEnd is
// the bit after it, counted from the NAL header byte.
struct TTraceField {
    std::string sName;
    int64_t nValue;
    uint32_t dwEnd;
};
typedef std::vector<TTraceField> TTraceSlice;

// The slice headers of a stream in decoding order.
inline std::vector<TTraceSlice> TraceSlices(const std::string &sPath)
{
    const std::string sOut =
        RunTool("ffmpeg -nostats -hide_banner -i '" + sPath + "' -c copy -bsf:v trace_headers -f null - 2>&1");
    std::vector<TTraceSlice> at;
    bool bInSlice = false;
    std::istringstream ss(sOut);
    for (std::string sLine; std::getline(ss, sLine);) {
        const size_t nTag = sLine.find("[trace_headers @");
        const size_t nBody = nTag == std::string::npos ? nTag : sLine.find("] ", nTag);
        if (nBody == std::string::npos) {
            continue;
        }
        const std::string sBody = sLine.substr(nBody + 2);
        if (sBody.empty() || sBody[0] < '0' || sBody[0] > '9') {
            bInSlice = sBody.compare(0, 12, "Slice Header") == 0;
            if (bInSlice) {
                at.emplace_back();
            }
            continue;
        }
        if (!bInSlice) {
            continue;
        }
        std::istringstream ssField(sBody);
        uint32_t dwPos = 0;
        std::string sName, sBits, sEq;
        long long nValue = 0;
        if (ssField >> dwPos >> sName >> sBits >> sEq >> nValue) {
            at.back().push_back({sName, nValue, dwPos + static_cast<uint32_t>(sBits.size())});
        }
    }
    return at;
}

// The decoding-order number (from 1) of each picture, in display order.
inline std::vector<uint32_t> DisplayOrder(const std::string &sPath)
{
    std::vector<uint32_t> adw;
    std::istringstream ss(RunTool("ffprobe -v error -show_entries frame=coded_picture_number -of csv=p=0 '" + sPath +
                                  "'"));
    for (std::string sLine; std::getline(ss, sLine);) {
        if (!sLine.empty() && sLine[0] >= '0' && sLine[0] <= '9') {
            adw.push_back(static_cast<uint32_t>(atoi(sLine.c_str())) + 1);
        }
    }
    return adw;
}

inline std::vector<uint8_t> ReadWholeFile(const std::string &sPath)
{
    std::ifstream f(sPath, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Access units of a byte stream: a new one begins at a parameter set, SEI or
// delimiter after a slice, or at a slice whose first macroblock is 0 after a
// slice. Each unit keeps its start code.
inline std::vector<std::vector<uint8_t>> SplitAccessUnits(const std::vector<uint8_t> &aby)
{
    std::vector<size_t> anStart;
    for (size_t i = 0; i + 3 < aby.size(); ++i) {
        if (aby[i] == 0 && aby[i + 1] == 0 && aby[i + 2] == 1) {
            anStart.push_back(i > 0 && aby[i - 1] == 0 ? i - 1 : i);
            i += 2;
        }
    }
    std::vector<std::vector<uint8_t>> aau;
    bool bHasSlice = false;
    size_t nAuStart = 0;
    for (size_t k = 0; k < anStart.size(); ++k) {
        size_t nHeader = anStart[k] + 2;
        while (aby[nHeader] != 1) {
            ++nHeader;
        }
        ++nHeader;
        const unsigned nType = aby[nHeader] & 0x1F;
        const bool bSlice = nType == 1 || nType == 5;
        const bool bFirstMbZero = bSlice && nHeader + 1 < aby.size() && (aby[nHeader + 1] & 0x80) != 0;
        const bool bBegins = bHasSlice && ((nType >= 6 && nType <= 9) || bFirstMbZero);
        if (bBegins) {
            aau.emplace_back(aby.begin() + static_cast<std::ptrdiff_t>(nAuStart),
                             aby.begin() + static_cast<std::ptrdiff_t>(anStart[k]));
            nAuStart = anStart[k];
            bHasSlice = false;
        }
        bHasSlice = bHasSlice || bSlice;
    }
    if (nAuStart < aby.size()) {
        aau.emplace_back(aby.begin() + static_cast<std::ptrdiff_t>(nAuStart), aby.end());
    }
    return aau;
}

// The same access unit in the length-prefixed form: 128 little-endian
// lengths, then the units without start codes.
inline std::vector<uint8_t> LengthPrefixedForm(const std::vector<uint8_t> &abyAu)
{
    std::vector<size_t> anCode;
    for (size_t i = 0; i + 2 < abyAu.size(); ++i) {
        if (abyAu[i] == 0 && abyAu[i + 1] == 0 && abyAu[i + 2] == 1) {
            anCode.push_back(i);
            i += 2;
        }
    }
    std::vector<uint8_t> aby(512, 0);
    for (size_t k = 0; k < anCode.size() && k < 128; ++k) {
        const size_t nFrom = anCode[k] + 3;
        size_t nTo = k + 1 < anCode.size() ? anCode[k + 1] : abyAu.size();
        // The zero that begins a 4-byte start code belongs to no unit.
        while (nTo > nFrom && abyAu[nTo - 1] == 0) {
            --nTo;
        }
        const uint32_t dw = static_cast<uint32_t>(nTo - nFrom);
        for (int b = 0; b < 4; ++b) {
            aby[k * 4 + b] = static_cast<uint8_t>(dw >> (8 * b));
        }
        aby.insert(aby.end(), abyAu.begin() + static_cast<std::ptrdiff_t>(nFrom),
                   abyAu.begin() + static_cast<std::ptrdiff_t>(nTo));
    }
    return aby;
}

#endif

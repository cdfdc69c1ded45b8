/*
 * Provides both ends of the reader tests: functions that encode single MP4 boxes, and means to
 * read them or compare the outcome. The table builders put a count and big-endian entries together
 * and wrap them with FullBox. CBoxTree writes such bytes to a temporary file and opens a tree of
 * reader atoms on it, CMemSource serves bytes from memory with a failure at a chosen place, and
 * ProbePackets asks ffprobe for its view of a file.
 */
#include "read_fixture.h"

#include <openssl/evp.h>
#include <stdio.h>

#include <nlohmann/json.hpp>

#include "mediafile/mfcodes.h"
#include "mp4_test_util.h"

TBytes U16(u16 w)
{
    return {(u8)(w >> 8), (u8)w};
}

TBytes U64(u64 qw)
{
    TBytes aby(8);
    Mp4PutU64(aby.data(), qw);
    return aby;
}

TBytes FullBox(const char *szType, u8 byVersion, const TBytes &abyPayload, u32 dwFlags)
{
    // The flags field has 24 bits, so the top byte of dwFlags is not written.
    return Box(szType, Cat({{byVersion, (u8)(dwFlags >> 16), (u8)(dwFlags >> 8), (u8)dwFlags}, abyPayload}));
}

TBytes Stsz(u32 dwConstant, const std::vector<u32> &adwSizes, s64 llCount)
{
    // A negative llCount means the true number of entries. Any other value is written as it is, so
    // a test can announce more or fewer entries than follow, or give a constant size with a count
    // and no table.
    TBytes aby = Cat({U32(dwConstant), U32(llCount < 0 ? (u32)adwSizes.size() : (u32)llCount)});
    for (u32 dw : adwSizes) {
        aby = Cat({aby, U32(dw)});
    }
    return FullBox("stsz", 0, aby);
}

TBytes Stsc(const std::vector<std::array<u32, 3>> &aEntries)
{
    TBytes aby = U32((u32)aEntries.size());
    for (const auto &a : aEntries) {
        aby = Cat({aby, U32(a[0]), U32(a[1]), U32(a[2])});
    }
    return FullBox("stsc", 0, aby);
}

TBytes Stco(const std::vector<u32> &adwOffsets)
{
    TBytes aby = U32((u32)adwOffsets.size());
    for (u32 dw : adwOffsets) {
        aby = Cat({aby, U32(dw)});
    }
    return FullBox("stco", 0, aby);
}

TBytes Co64(const std::vector<u64> &aqwOffsets)
{
    TBytes aby = U32((u32)aqwOffsets.size());
    for (u64 qw : aqwOffsets) {
        aby = Cat({aby, U64(qw)});
    }
    return FullBox("co64", 0, aby);
}

namespace {

// stts and ctts share this layout of a count followed by pairs of 32-bit values. llCount overrides
// the count as in Stsz.
TBytes Runs(const char *szType, u8 byVersion, const std::vector<std::pair<u32, u32>> &aRuns, s64 llCount)
{
    TBytes aby = U32(llCount < 0 ? (u32)aRuns.size() : (u32)llCount);
    for (const auto &t : aRuns) {
        aby = Cat({aby, U32(t.first), U32(t.second)});
    }
    return FullBox(szType, byVersion, aby);
}

} // namespace

TBytes Stts(const std::vector<std::pair<u32, u32>> &aRuns, s64 llCount)
{
    return Runs("stts", 0, aRuns, llCount);
}

TBytes Ctts(const std::vector<std::pair<u32, u32>> &aRuns, u8 byVersion)
{
    // Offsets are passed as unsigned, so a negative one of version 1 has to be given in two's
    // complement.
    return Runs("ctts", byVersion, aRuns, -1);
}

TBytes Stss(const std::vector<u32> &adwEntries, s64 llCount)
{
    TBytes aby = U32(llCount < 0 ? (u32)adwEntries.size() : (u32)llCount);
    for (u32 dw : adwEntries) {
        aby = Cat({aby, U32(dw)});
    }
    return FullBox("stss", 0, aby);
}

// The path is made from m_tDir in the initializer list, so m_tDir has to be declared before
// m_strPath. The bytes must be on disk before the file is opened, and the root atom is given their
// full length.
CBoxTree::CBoxTree(const TBytes &aby, const char *szName) : m_strPath(m_tDir / szName)
{
    WriteBytes(m_strPath, aby);
    m_tFile.Open(m_strPath.c_str());
    m_pRoot.Assign(new CReaderAtom(&m_tFile, 0, aby.size(), 0, 0));
}

// Walks the path from the root, one component per round, with the same "[n]" counting from 0 as
// FindBox. An empty path gives the root; a component without a match gives null and ends the walk.
CReaderAtom *CBoxTree::Find(const std::string &strPath)
{
    CReaderAtom *pAtom = m_pRoot.Get();
    size_t nStart = 0;
    while (pAtom && nStart < strPath.size()) {
        size_t nSlash = strPath.find('/', nStart);
        std::string strPart = strPath.substr(nStart, nSlash == std::string::npos ? std::string::npos : nSlash - nStart);
        nStart = nSlash == std::string::npos ? strPath.size() : nSlash + 1;
        int nWant = 0;
        size_t nBracket = strPart.find('[');
        if (nBracket != std::string::npos) {
            nWant = atoi(strPart.c_str() + nBracket + 1);
            strPart = strPart.substr(0, nBracket);
        }
        // The type is read from the first four characters as a big-endian number, so each
        // component needs four characters before any bracket.
        u32 dwType = Mp4ReadU32((const u8 *)strPart.c_str());
        CReaderAtom *pFound = nullptr;
        for (s32 i = 0; i < pAtom->GetChildCount(); i++) {
            if (pAtom->GetChild(i)->GetType() == dwType && nWant-- == 0) {
                pFound = pAtom->GetChild(i);
                break;
            }
        }
        pAtom = pFound;
    }
    return pAtom;
}

u16 CMemSource::ReadAt(u64 qwOffset, void *pDest, u32 dwLength)
{
    // Failed reads count as well.
    dwReads++;
    // Fails each read whose range covers the byte at qwFailAt. With 100, a read of 16 bytes at 90
    // fails and one at 84 succeeds, as it ends at 99.
    if (qwFailAt >= qwOffset && qwFailAt < qwOffset + dwLength) {
        return wFailCode;
    }
    // Comparing with the bytes left avoids a sum that could overflow. A read that does not fit
    // copies nothing, not even the part that exists.
    if (qwOffset > m_aby.size() || dwLength > m_aby.size() - qwOffset) {
        return MF_ERR_END_OF_DATA;
    }
    memcpy(pDest, m_aby.data() + qwOffset, dwLength);
    return MF_OK;
}

std::vector<TProbeStream> ProbePackets(const std::string &strPath, const char *szOptions, bool bMd5)
{
    std::vector<TProbeStream> aStreams;
    std::string strCmd = std::string("ffprobe -v error -of json ") + szOptions +
                         " -show_entries stream=codec_name,time_base:packet=stream_index,pts,dts,size,pos,flags" +
                         (bMd5 ? ",data_hash -show_data_hash MD5" : "") + " -show_packets -show_streams " + strPath +
                         " 2>/dev/null";
    // Parsing without exceptions turns empty or broken output into a discarded value, so a failed
    // ffprobe run gives an empty list.
    nlohmann::json j = nlohmann::json::parse(ShellOutput(strCmd), nullptr, false);
    if (j.is_discarded() || !j.contains("streams")) {
        return aStreams;
    }
    for (const auto &s : j["streams"]) {
        TProbeStream t;
        t.strCodec = s.value("codec_name", "");
        std::string strBase = s.value("time_base", "1/1");
        // Takes the denominator as the time scale: "1/90000" gives 90000.
        t.dwTimeScale = (u32)atoi(strBase.c_str() + strBase.find('/') + 1);
        aStreams.push_back(t);
    }
    for (const auto &p : j.value("packets", nlohmann::json::array())) {
        size_t n = p.value("stream_index", 0);
        // The stream index is used as the position in aStreams, so a packet of a stream that was
        // not listed is dropped.
        if (n >= aStreams.size()) {
            continue;
        }
        TProbePacket t;
        t.llPts = p.value("pts", (s64)0);
        t.llDts = p.value("dts", (s64)0);
        // ffprobe writes size and pos as JSON strings but pts and dts as numbers. A packet without
        // a position gets -1.
        t.dwSize = (u32)atoi(p.value("size", "0").c_str());
        t.llPos = atoll(p.value("pos", "-1").c_str());
        t.bKey = p.value("flags", "").find('K') != std::string::npos;
        std::string strHash = p.value("data_hash", "");
        // The hash comes with its name in front, as "MD5:" and the digits; the first four
        // characters are cut off.
        t.strMd5 = strHash.size() > 4 ? strHash.substr(4) : "";
        aStreams[n].aPackets.push_back(t);
    }
    return aStreams;
}

std::string Md5Hex(const u8 *pby, size_t n)
{
    unsigned char abyDigest[EVP_MAX_MD_SIZE];
    unsigned int dwLen = 0;
    EVP_Digest(pby, n, abyDigest, &dwLen, EVP_md5(), nullptr);
    std::string str;
    // Two lower-case digits and the terminator; the 16 bytes of the digest become 32 characters.
    char ach[3];
    for (unsigned int i = 0; i < dwLen; i++) {
        snprintf(ach, sizeof(ach), "%02x", abyDigest[i]);
        str += ach;
    }
    return str;
}

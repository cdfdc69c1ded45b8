/* Helpers of the MP4 reader's tests: table boxes built byte by byte, a box
 * tree over a file, and the packets ffprobe sees in a file. */
#ifndef MEDIAFILE_READ_FIXTURE_H
#define MEDIAFILE_READ_FIXTURE_H

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "box_fixture.h"
#include "disc_fixture.h"
#include "mp4/readeratom.h"
#include "mp4/readhandler.h"

TBytes U16(u16 w);
TBytes U64(u64 qw);
/* A box with version and flags in front of its payload. */
TBytes FullBox(const char *szType, u8 byVersion, const TBytes &abyPayload, u32 dwFlags = 0);
TBytes Stsz(u32 dwConstant, const std::vector<u32> &adwSizes, s64 llCount = -1);
TBytes Stsc(const std::vector<std::array<u32, 3>> &aEntries);
TBytes Stco(const std::vector<u32> &adwOffsets);
TBytes Co64(const std::vector<u64> &aqwOffsets);
/* (sample count, delta or offset) runs; llCount overrides the entry count. */
TBytes Stts(const std::vector<std::pair<u32, u32>> &aRuns, s64 llCount = -1);
TBytes Ctts(const std::vector<std::pair<u32, u32>> &aRuns, u8 byVersion = 0);
TBytes Stss(const std::vector<u32> &adwEntries, s64 llCount = -1);

/* A file holding the bytes, opened as a box tree. */
class CBoxTree {
public:
    explicit CBoxTree(const TBytes &aby, const char *szName = "tree.mp4");
    /* A path of box types from the root ("moov/trak[1]/mdia"); "[n]" picks
     * the n-th of that type. Null when missing. */
    CReaderAtom *Find(const std::string &strPath);
    CReaderAtom *Root() { return m_pRoot.Get(); }
    CReaderFile &File() { return m_tFile; }
    const std::string &Path() const { return m_strPath; }

private:
    CTempDir m_tDir;
    std::string m_strPath;
    CReaderFile m_tFile;
    CRefPtr<CReaderAtom> m_pRoot;
};

/* Sample bytes from memory; a read touching qwFailAt answers wFailCode. */
class CMemSource : public IMp4SampleSource {
public:
    explicit CMemSource(const TBytes &aby) : m_aby(aby) {}
    u16 ReadAt(u64 qwOffset, void *pDest, u32 dwLength) override;
    TBytes m_aby;
    u64 qwFailAt = ~0ull;
    u16 wFailCode = 0;
    u32 dwReads = 0;
};

/* One packet as ffprobe reports it. */
struct TProbePacket {
    s64 llPts = 0;
    s64 llDts = 0;
    u32 dwSize = 0;
    s64 llPos = -1;
    bool bKey = false;
    std::string strMd5; /* of the data when asked for */
};
struct TProbeStream {
    std::string strCodec;
    u32 dwTimeScale = 0; /* the time base's denominator */
    std::vector<TProbePacket> aPackets;
};
/* The streams and packets of a file in file order per stream; szOptions go
 * in front of the input (for instance "-ignore_editlist 1"). bMd5 adds a
 * hash of every packet's data. */
std::vector<TProbeStream> ProbePackets(const std::string &strPath, const char *szOptions = "", bool bMd5 = false);

/* The md5 of bytes, as ffmpeg's hashes print it. */
std::string Md5Hex(const u8 *pby, size_t n);

#endif

/* Helpers of the MP4 writer's tests: a box parent in memory, a small box
 * walker of our own over file bytes, and Annex B splitting of inputs made by
 * outside encoders. */
#ifndef MEDIAFILE_MP4_TEST_UTIL_H
#define MEDIAFILE_MP4_TEST_UTIL_H

#include <string>
#include <vector>

#include "box_fixture.h"
#include "mediafile/vxmfileif.h"
#include "mp4/writeratom.h"

/* A root box parent whose file is a byte vector. */
class CMemAtom : public IWriterAtom {
public:
    u64 GetLength() override { return m_qwLength; }
    void SetLength(u64 q) override { m_qwLength = q > m_qwLength ? q : m_qwLength; }
    u64 GetBaseOffset() override { return 0; }
    s32 Replace(u64 qwPos, const u8 *pby, u32 dw) override;
    s32 Write(const u8 *pby, u32 dw) override;

    TBytes m_aby;
    u64 m_qwLength = 0;
    s32 m_nResult = 0; /* what every write answers */
};

/* A box found in file bytes: where its payload starts and how long it is. */
struct TFoundBox {
    bool bFound = false;
    u64 qwOffset = 0; /* the box's first byte */
    u64 qwSize = 0;
    u64 qwPayload = 0; /* first byte after the header */
};

/* Follows a path of box types ("moov/trak[1]/mdia/minf/stbl/stsd/avc1/avcC")
 * from qwStart to qwEnd (0: the end). Sample entries and 'stsd' skip their
 * fixed fields before their children; "[n]" picks the n-th match. */
TFoundBox FindBox(const TBytes &aby, const std::string &strPath, u64 qwStart = 0, u64 qwEnd = 0);
/* The payload bytes of the box at strPath (empty when missing). */
TBytes BoxPayload(const TBytes &aby, const std::string &strPath, u64 qwStart = 0);
/* The top-level box types in file order, from qwStart. */
std::vector<std::string> TopLevelTypes(const TBytes &aby, u64 qwStart = 0);

/* The samples of one track of an MP4 file, read with the tables of our own
 * walker (any chunking). */
struct TMp4Packet {
    TBytes aby;
    u64 qwDts; /* media units */
    bool bKey;
};
struct TMp4Track {
    u32 dwTimeScale = 0;
    std::string strEntry; /* the sample entry's type */
    TBytes abyDecoderInfo; /* decoder-specific information of an esds, if any */
    std::vector<TMp4Packet> aPackets;
};
TMp4Track ReadMp4Track(const TBytes &aby, int nTrack);
/* The DecoderSpecificInfo of an esds payload. */
TBytes EsdsDecoderInfo(const TBytes &abyEsds);

/* The NAL units of an Annex B stream (test-side scanner). */
std::vector<TBytes> SplitNalUnits(const TBytes &aby);
/* Access units of an Annex B stream: a new one starts at every unit for
 * which bStarts(header byte) holds; units keep 4-byte start codes. */
std::vector<TBytes> SplitAccessUnits(const TBytes &aby, bool (*bStarts)(u8 byHeader));
bool IsH264Aud(u8 byHeader);
bool IsH265Aud(u8 byHeader);

/* A video stream's property as a recorder hands it to the writer. */
TStreamProperty VideoProperty(u32 dwFourCC, u32 dwWidth = 352, u32 dwHeight = 288);

/* The output of a shell command. */
std::string ShellOutput(const std::string &strCmd);

#endif

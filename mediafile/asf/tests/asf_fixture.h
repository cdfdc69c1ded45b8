/* Shared pieces of the ASF tests: the platform started once per process,
 * object bytes built by hand, and files made and read by outside tools. */
#ifndef MEDIAFILE_ASF_FIXTURE_H
#define MEDIAFILE_ASF_FIXTURE_H

#include <string>
#include <vector>

#include "asf/asfguid.h"
#include "ulx/ulxtypes.h"

using TBytes = std::vector<u8>;

/* The platform library (memory pool, log) of this process, started once. */
void AsfTestPlatform();

TBytes Le16(u16 w);
TBytes Le32(u32 dw);
TBytes Le64(u64 qw);
TBytes GuidBytes(const TAsfGuid &tGuid);
TBytes GuidBytes(EAsfGuidIndex eIndex);
TBytes Cat(std::initializer_list<TBytes> at);
/* An object: its GUID, its size (24 + payload unless given) and the payload. */
TBytes Obj(const TAsfGuid &tGuid, const TBytes &abyPayload, u64 qwSize = 0);
TBytes Obj(EAsfGuidIndex eIndex, const TBytes &abyPayload, u64 qwSize = 0);

void WriteFileBytes(const std::string &strPath, const TBytes &aby);
TBytes ReadFileBytes(const std::string &strPath);

/* Runs a shell command; its standard output (empty on failure). */
std::string RunCapture(const std::string &strCmd, int *pnStatus = nullptr);
/* ffmpeg -v error ... <args> -f asf <path>; true when the file was made. */
bool MakeAsfWithFfmpeg(const std::string &strPath, const std::string &strArgs);
/* A typical recording made by ffmpeg: H.264 video and AAC audio. */
std::string FfmpegH264AacArgs(double dSeconds, int nFps = 25);

/* The objects a Header Object holds, in order: table index, offset, size. */
struct TAsfChild {
    s32 nIndex;
    u64 qwOffset;
    u64 qwSize;
};
std::vector<TAsfChild> HeaderChildren(const TBytes &abyFile, u64 qwHeaderStart = 0);

/* Where the data packets of a file lie, from its Header Object. */
struct TAsfLayout {
    u64 qwHeaderSize;
    u64 qwDataPosition;
    u32 dwPacketSize;
    u64 qwPackets;
    u32 dwFlags;
    u64 qwPreroll;
};
bool ReadAsfLayout(const TBytes &abyFile, TAsfLayout *ptLayout, u64 qwHeaderStart = 0);

/* The lines of `ffmpeg -i <path> -c copy -f framemd5 -`: per stream index, the
 * (size, md5) of each frame in order. */
std::vector<std::vector<std::pair<u32, std::string>>> FfmpegFrameMd5(const std::string &strPath);
std::string Md5Hex(const u8 *pby, size_t dwLen);

#endif

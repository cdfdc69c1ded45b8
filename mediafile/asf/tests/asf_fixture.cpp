/*
 * Supplies the ASF tests with object bytes, file and command helpers, and an independent reading
 * of ASF files. Tests join small byte vectors with Cat and Obj, or let ffmpeg make a file through
 * MakeAsfWithFfmpeg. ReadAsfLayout walks the header with HeaderChildren to find the data packets,
 * and FfmpegFrameMd5 with Md5Hex gives frame checksums to compare with. Apart from the platform
 * start, the helpers keep no state between calls.
 */
#include "asf_fixture.h"

#include <stdio.h>
#include <sys/wait.h>

#include <mutex>
#include <sstream>

#include <openssl/evp.h>

#include "asf/asfbytes.h"
#include "ulx/ulxcore.h"

void AsfTestPlatform()
{
    // Several tests call this in one process. The flag admits one start, and the inner check
    // respects a platform that something else has already started.
    static std::once_flag s_tOnce;
    std::call_once(s_tOnce, [] {
        if (!IsUlxInitd()) {
            /* Any free console port: 2600 is the deliverable's, which its tests start. */
            UlxInit(FALSE, 0, nullptr, 512, 1024);
        }
    });
}

TBytes Le16(u16 w)
{
    TBytes aby(2);
    AsfPutU16(aby.data(), w);
    return aby;
}

TBytes Le32(u32 dw)
{
    TBytes aby(4);
    AsfPutU32(aby.data(), dw);
    return aby;
}

TBytes Le64(u64 qw)
{
    TBytes aby(8);
    AsfPutU64(aby.data(), qw);
    return aby;
}

TBytes GuidBytes(const TAsfGuid &tGuid)
{
    TBytes aby(16);
    AsfGuidToBytes(tGuid, aby.data());
    return aby;
}

TBytes GuidBytes(EAsfGuidIndex eIndex)
{
    return GuidBytes(AsfGuid(eIndex));
}

TBytes Cat(std::initializer_list<TBytes> at)
{
    TBytes aby;
    for (const TBytes &t : at) {
        aby.insert(aby.end(), t.begin(), t.end());
    }
    return aby;
}

TBytes Obj(const TAsfGuid &tGuid, const TBytes &abyPayload, u64 qwSize)
{
    // The 24 bytes are the GUID (16) and the size field (8), so a 5-byte payload gives 29. A
    // nonzero qwSize is written as given, even if it disagrees with the payload.
    return Cat({GuidBytes(tGuid), Le64(qwSize ? qwSize : 24 + abyPayload.size()), abyPayload});
}

TBytes Obj(EAsfGuidIndex eIndex, const TBytes &abyPayload, u64 qwSize)
{
    return Obj(AsfGuid(eIndex), abyPayload, qwSize);
}

void WriteFileBytes(const std::string &strPath, const TBytes &aby)
{
    FILE *pf = fopen(strPath.c_str(), "wb");
    if (pf) {
        fwrite(aby.data(), 1, aby.size(), pf);
        fclose(pf);
    }
}

// A file that can't be opened gives the same empty result as an empty file.
TBytes ReadFileBytes(const std::string &strPath)
{
    TBytes aby;
    FILE *pf = fopen(strPath.c_str(), "rb");
    if (!pf) {
        return aby;
    }
    u8 ach[65536];
    size_t n;
    while ((n = fread(ach, 1, sizeof(ach), pf)) > 0) {
        aby.insert(aby.end(), ach, ach + n);
    }
    fclose(pf);
    return aby;
}

// The status is the exit code, or -1 if the command could not be started or did not exit normally.
// Standard error is captured only if the command redirects it.
std::string RunCapture(const std::string &strCmd, int *pnStatus)
{
    std::string strOut;
    FILE *pf = popen(strCmd.c_str(), "r");
    if (!pf) {
        if (pnStatus) {
            *pnStatus = -1;
        }
        return strOut;
    }
    char ach[4096];
    size_t n;
    while ((n = fread(ach, 1, sizeof(ach), pf)) > 0) {
        strOut.append(ach, n);
    }
    int nStatus = pclose(pf);
    if (pnStatus) {
        *pnStatus = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    }
    return strOut;
}

bool MakeAsfWithFfmpeg(const std::string &strPath, const std::string &strArgs)
{
    int nStatus = -1;
    RunCapture("ffmpeg -nostdin -y -v error " + strArgs + " -f asf '" + strPath + "' 2>&1", &nStatus);
    // The size check also catches a run that exits with 0 but leaves an empty file.
    return nStatus == 0 && ReadFileBytes(strPath).size() > 0;
}

// With -g equal to the frame rate, key frames are at most one second apart; -bf 0 turns off
// B-frames, so frames are stored in display order.
std::string FfmpegH264AacArgs(double dSeconds, int nFps)
{
    char ach[512];
    snprintf(ach, sizeof(ach),
             "-f lavfi -i testsrc=size=320x240:rate=%d -f lavfi -i sine=frequency=440:sample_rate=44100 -t %.3f "
             "-c:v libx264 -preset ultrafast -g %d -bf 0 -c:a aac",
             nFps, dSeconds, nFps);
    return ach;
}

std::vector<TAsfChild> HeaderChildren(const TBytes &abyFile, u64 qwHeaderStart)
{
    std::vector<TAsfChild> at;
    if (abyFile.size() < qwHeaderStart + 30) {
        return at;
    }
    u64 qwSize = AsfGetU64(&abyFile[qwHeaderStart + 16]);
    u64 qwEnd = qwHeaderStart + qwSize;
    // A child is listed only if its 24-byte head fits in both the declared header and the file.
    for (u64 q = qwHeaderStart + 30; q + 24 <= qwEnd && q + 24 <= abyFile.size();) {
        TAsfGuid tGuid = AsfGuidFromBytes(&abyFile[q]);
        u64 qwChild = AsfGetU64(&abyFile[q + 16]);
        at.push_back({LookupGUID(&tGuid, nullptr), q - qwHeaderStart, qwChild});
        // A size below 24 can't cover the child's own head, and 0 would keep the loop on the same
        // spot, so the walk ends after listing it.
        if (qwChild < 24) {
            break;
        }
        q += qwChild;
    }
    return at;
}

bool ReadAsfLayout(const TBytes &abyFile, TAsfLayout *ptLayout, u64 qwHeaderStart)
{
    if (abyFile.size() < qwHeaderStart + 30) {
        return false;
    }
    TAsfLayout t = {};
    t.qwHeaderSize = AsfGetU64(&abyFile[qwHeaderStart + 16]);
    t.qwDataPosition = qwHeaderStart + t.qwHeaderSize;
    bool bFound = false;
    for (const TAsfChild &c : HeaderChildren(abyFile, qwHeaderStart)) {
        // The fields read below end at byte 100 of the object, so a shorter File Properties Object
        // is passed over.
        if (c.nIndex != ASF_GUID_FILE_PROPERTIES || c.qwSize < 104) {
            continue;
        }
        const u8 *p = &abyFile[qwHeaderStart + c.qwOffset];
        t.qwPreroll = AsfGetU64(p + 80);
        t.dwFlags = AsfGetU32(p + 88);
        t.dwPacketSize = AsfGetU32(p + 96);
        bFound = true;
    }
    if (!bFound || abyFile.size() < t.qwDataPosition + 50) {
        return false;
    }
    // The packet count follows the GUID (16), size (8) and file ID (16) of the Data Object, hence
    // offset 40 in its 50-byte head.
    t.qwPackets = AsfGetU64(&abyFile[t.qwDataPosition + 40]);
    *ptLayout = t;
    return true;
}

std::string Md5Hex(const u8 *pby, size_t dwLen)
{
    unsigned char abyMd[EVP_MAX_MD_SIZE];
    unsigned int dwMd = 0;
    EVP_Digest(pby, dwLen, abyMd, &dwMd, EVP_md5(), nullptr);
    static const char *s_szHex = "0123456789abcdef";
    std::string str;
    for (unsigned int i = 0; i < dwMd; i++) {
        str += s_szHex[abyMd[i] >> 4];
        str += s_szHex[abyMd[i] & 15];
    }
    return str;
}

// A framemd5 line holds stream, dts, pts, duration, size and hash, separated by commas; fields 0,
// 4 and 5 are used. Lines starting with # are its header.
std::vector<std::vector<std::pair<u32, std::string>>> FfmpegFrameMd5(const std::string &strPath)
{
    std::vector<std::vector<std::pair<u32, std::string>>> aat;
    std::istringstream tIn(RunCapture("ffmpeg -nostdin -v error -i '" + strPath + "' -map 0 -c copy -f framemd5 -"));
    std::string strLine;
    while (std::getline(tIn, strLine)) {
        if (strLine.empty() || strLine[0] == '#') {
            continue;
        }
        std::vector<std::string> astr;
        std::istringstream tLine(strLine);
        std::string strField;
        while (std::getline(tLine, strField, ',')) {
            // Columns are padded with spaces, which would otherwise stay in the hash and spoil the
            // comparison with Md5Hex.
            size_t b = strField.find_first_not_of(' ');
            astr.push_back(b == std::string::npos ? "" : strField.substr(b));
        }
        if (astr.size() < 6) {
            continue;
        }
        size_t dwStream = std::stoul(astr[0]);
        if (aat.size() <= dwStream) {
            aat.resize(dwStream + 1);
        }
        aat[dwStream].push_back({(u32)std::stoul(astr[4]), astr[5]});
    }
    return aat;
}

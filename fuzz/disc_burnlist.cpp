// The encrypted-disc reader's file list, "burnlist", in the root of a disc
// whose drive is an image in memory. The first input byte chooses how the
// rest becomes the list: as it is (any ciphertext), or, with bit 0 set, as
// plain records that are encrypted here with the list key, so that the
// parser's own paths (names, separators, sector and size numbers) are
// reached. The recording the list names is then opened by its disc path and
// read through the file layer: reads across the buffer, seeks inside and
// outside it, to the end and past it. Every byte delivered must be the
// image's byte at the recording's place.
#include <openssl/evp.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "file/discreader.h"
#include "file/discvolume.h"
#include "file/zidefile.h"
#include "fuzzfile.h"
#include "mediafile/mfcodes.h"

namespace {

// The library's default list key.
const char kListKey[] = "3817265940581726";
const char kName[] = "rec/ch01.mp4";
// 96 sectors: big enough for the seeds' recordings, small enough that a
// record can also point past the image's end.
const uint32_t kImageSize = 96 * DISC_SECTOR_SIZE;

uint8_t ImageByte(uint64_t q)
{
    return static_cast<uint8_t>((q * 2654435761u) >> 13);
}

struct TDisc {
    std::string strMount;
    std::string strList;
    CFuzzMemFile tImage;
};
TDisc *g_ptDisc = nullptr;

void RemoveDisc()
{
    unlink(g_ptDisc->strList.c_str());
    rmdir(g_ptDisc->strMount.c_str());
}

TDisc *MakeDisc()
{
    const char *szTmp = getenv("TMPDIR");
    std::string strTemplate = std::string(szTmp && *szTmp ? szTmp : "/tmp") + "/fuzzdisc.XXXXXX";
    std::vector<char> ach(strTemplate.begin(), strTemplate.end());
    ach.push_back('\0');
    if (mkdtemp(ach.data()) == nullptr) {
        perror("mkdtemp");
        abort();
    }
    TDisc *pt = new TDisc;
    pt->strMount = ach.data();
    pt->strList = pt->strMount + "/burnlist";
    std::vector<uint8_t> vImage(kImageSize);
    for (uint32_t i = 0; i < kImageSize; i++) {
        vImage[i] = ImageByte(i);
    }
    pt->tImage.Fill(vImage.data(), vImage.size());
    if (!DiscMapImage(pt->strMount.c_str(), pt->tImage.Path())) {
        abort();
    }
    g_ptDisc = pt;
    atexit(RemoveDisc);
    return pt;
}

void WriteList(const TDisc &t, const uint8_t *pby, size_t n, bool bEncrypt)
{
    std::vector<uint8_t> v(pby, pby + n);
    if (bEncrypt) {
        v.resize((n + DISC_LIST_RECORD_SIZE - 1) / DISC_LIST_RECORD_SIZE * DISC_LIST_RECORD_SIZE, 0);
        EVP_CIPHER_CTX *pCtx = EVP_CIPHER_CTX_new();
        int nOut = 0;
        if (pCtx == nullptr ||
            EVP_EncryptInit_ex(pCtx, EVP_aes_128_ecb(), nullptr, reinterpret_cast<const uint8_t *>(kListKey),
                               nullptr) != 1 ||
            EVP_CIPHER_CTX_set_padding(pCtx, 0) != 1 ||
            (!v.empty() && EVP_EncryptUpdate(pCtx, v.data(), &nOut, v.data(), static_cast<int>(v.size())) != 1)) {
            abort();
        }
        EVP_CIPHER_CTX_free(pCtx);
    }
    FILE *pf = fopen(t.strList.c_str(), "wb");
    if (pf == nullptr || (!v.empty() && fwrite(v.data(), 1, v.size(), pf) != v.size()) || fclose(pf) != 0) {
        abort();
    }
}

// Reads dwLen bytes at the file position qwPos (where the file stands); the
// bytes must be the image's, and a read must fail only where they are missing.
void ReadAt(CZideFile &tFile, uint64_t qwPos, uint32_t dwLen)
{
    const TDiscState &t = tFile.DiscState();
    std::vector<uint8_t> v(dwLen);
    const u16 wRet = tFile.Read(v.data(), dwLen);
    // Without wrapping: a place past the last 64-bit offset is not on the image.
    const unsigned __int128 qAbs = static_cast<unsigned __int128>(t.dwStartSector) * DISC_SECTOR_SIZE + qwPos;
    const uint64_t qwAbs = static_cast<uint64_t>(qAbs);
    const bool bInFile = qwPos <= t.qwFileSize && dwLen <= t.qwFileSize - qwPos;
    const bool bOnImage = qAbs + dwLen <= kImageSize;
    if (wRet == MF_OK) {
        if (!bInFile || !bOnImage) {
            abort();
        }
        for (uint32_t i = 0; i < dwLen; i++) {
            if (v[i] != ImageByte(qwAbs + i)) {
                abort();
            }
        }
    } else if (bInFile && bOnImage) {
        abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    static TDisc *s_ptDisc = MakeDisc();
    if (n < 1) {
        return 0;
    }
    WriteList(*s_ptDisc, pby + 1, n - 1, (pby[0] & 1) != 0);

    std::unique_ptr<CZideFile> pFile(new CZideFile);
    const std::string strPath = s_ptDisc->strMount + "/" + kName + "?mode=dvdencrypt";
    if (pFile->Open(ZIDE_OPEN_READ, strPath.c_str()) != MF_OK) {
        if (pFile->IsOpen()) {
            abort();
        }
        return 0;
    }
    uint64_t qwSize = 0;
    if (!pFile->GetFileSize(&qwSize) || qwSize != pFile->DiscState().qwFileSize) {
        abort();
    }
    // Small reads from the start, then one across the first sector's end.
    if (pFile->SeekToBegin(0)) {
        ReadAt(*pFile, 0, 100);
        ReadAt(*pFile, 100, 3000);
    }
    const uint64_t qwMid = qwSize / 2;
    if (pFile->SeekToBegin(qwMid)) {
        ReadAt(*pFile, qwMid, 17);
    }
    if (qwSize > 64 && pFile->SeekToBegin(qwSize - 64)) {
        ReadAt(*pFile, qwSize - 64, 64);
    }
    if (!pFile->SeekToBegin(qwSize)) {
        abort();
    }
    ReadAt(*pFile, qwSize, 1);
    if (qwSize < UINT64_MAX && pFile->SeekToBegin(qwSize + 1)) {
        abort();
    }
    // Refused before anything is written: the buffer offered is far smaller.
    uint8_t aby[16];
    if (pFile->SeekToBegin(0) && pFile->Read(aby, DISC_BUFFER_SIZE + 1) == MF_OK) {
        abort();
    }
    pFile->Close();
    if (pFile->IsOpen()) {
        abort();
    }
    return 0;
}

/*
 * Reads a recording straight from a disc volume, using an encrypted list on the disc to learn
 * where the recording starts and how long it is. DiscOpen decrypts the list record by record until
 * one names the wanted recording, then leaves the volume reader, start sector, size and an empty
 * buffer in the TDiscState. DiscSeek just moves the position, while DiscRead fetches through
 * FillBuffer and copies out of the buffer. The position is qwBufferPos + qwCursor, counted from
 * the start of the recording. The list key is shared by all opens and guarded by a lock.
 */
#include "file/discreader.h"

#include <errno.h>
#include <stdlib.h>
#include <openssl/evp.h>
#include <string.h>

#include <mutex>
#include <string>

#include "common/mfdebug.h"
#include "file/discvolume.h"

namespace {

std::mutex g_tKeyLock;
char g_achListKey[DISC_LIST_KEY_LEN + 1] = "3817265940581726";

// Copies the key out under the lock, so that an open works with one whole key even if
// DiscSetListKey runs meanwhile.
void CopyKey(u8 *pbyKey)
{
    std::lock_guard<std::mutex> tLock(g_tKeyLock);
    memcpy(pbyKey, g_achListKey, DISC_LIST_KEY_LEN);
}

// Compares byte by byte with backslash taken as slash, so a\b.mp4 equals a/b.mp4; letter case
// still counts.
bool SameSeparators(const std::string &a, const std::string &b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); i++) {
        char ca = a[i] == '\\' ? '/' : a[i];
        char cb = b[i] == '\\' ? '/' : b[i];
        if (ca != cb) {
            return false;
        }
    }
    return true;
}

/* The text of one list record: each block decrypted on its own, up to its
 * first zero byte; a block that is the key text or starts with 0 ends it. */
std::string DecryptRecord(EVP_CIPHER_CTX *pCtx, const u8 *pbyRecord, const u8 *pbyKey)
{
    std::string strLine;
    for (u32 b = 0; b < DISC_LIST_RECORD_SIZE / 16; b++) {
        // EVP_DecryptUpdate may need room for one block more than its input, hence 32 bytes for
        // 16.
        u8 abyPlain[32];
        int nOut = 0;
        if (EVP_DecryptUpdate(pCtx, abyPlain, &nOut, pbyRecord + b * 16, 16) != 1 || nOut != 16) {
            break;
        }
        if (abyPlain[0] == 0 || memcmp(abyPlain, pbyKey, DISC_LIST_KEY_LEN) == 0) {
            break;
        }
        size_t n = strnlen(reinterpret_cast<const char *>(abyPlain), 16);
        strLine.append(reinterpret_cast<const char *>(abyPlain), n);
    }
    return strLine;
}

/* A number of the list, read as strtoull reads it; false when it does not
 * fit or is above qwMax. */
bool ListNumber(const std::string &str, u64 qwMax, u64 *pq)
{
    // strtoull sets errno on overflow but never clears it, so an old ERANGE would reject a good
    // number.
    errno = 0;
    unsigned long long ull = strtoull(str.c_str(), nullptr, 10);
    if (errno == ERANGE || ull > qwMax) {
        return false;
    }
    *pq = ull;
    return true;
}

/* "<name>.mp4...:<start sector>:<size>:" for the wanted name. */
bool MatchRecord(const std::string &strLine, const std::string &strName, u32 *pdwSector, u64 *pqwSize)
{
    // For "a/b.mp4:100:5000:" nExt is 3, the name is the first 7 characters and the colons are at
    // 7, 11 and 16, giving sector 100 and size 5000. The third colon is required, so a line cut
    // off inside the size does not match.
    size_t nExt = strLine.find(".mp4");
    if (nExt == std::string::npos || nExt == 0) {
        return false;
    }
    MfPrint("ready to check:%s\n", strLine.c_str());
    if (!SameSeparators(strLine.substr(0, nExt + 4), strName)) {
        return false;
    }
    size_t c1 = strLine.find(':', nExt + 4);
    if (c1 == std::string::npos) {
        return false;
    }
    size_t c2 = strLine.find(':', c1 + 1);
    if (c2 == std::string::npos) {
        return false;
    }
    size_t c3 = strLine.find(':', c2 + 1);
    if (c3 == std::string::npos) {
        return false;
    }
    /* Numbers cut to their width, or a recording that ends past the last
     * byte a disc offset can name, would read from another place of the disc. */
    u64 qwSector = 0;
    u64 qwSize = 0;
    // The end is tested by subtraction because start plus size could itself wrap around.
    if (!ListNumber(strLine.substr(c1 + 1, c2 - c1 - 1), 0xFFFFFFFFull, &qwSector) ||
        !ListNumber(strLine.substr(c2 + 1, c3 - c2 - 1), ~0ull, &qwSize) ||
        qwSize > ~0ull - qwSector * DISC_SECTOR_SIZE) {
        MfPrint("[Dvd]list record out of range:%s\n", strLine.c_str());
        return false;
    }
    *pdwSector = (u32)qwSector;
    *pqwSize = qwSize;
    return true;
}

/* Fills the buffer with up to dwLen bytes from the recording's byte qwPos on. */
bool FillBuffer(TDiscState *ptState, u64 qwPos, u32 dwLen)
{
    u64 qwAbs = (u64)ptState->dwStartSector * DISC_SECTOR_SIZE + qwPos;
    ptState->dwVolumeReads++;
    // A short count still succeeds here; callers compare dwBufferFill with what they need. Callers
    // also keep qwBufferPos in step with the bytes loaded.
    s64 n = ptState->m_hFile->ReadAt(qwAbs, ptState->pbyBuffer, dwLen);
    if (n < 0) {
        MfPrint("ReadFile fail, dwErrorNo:%ld\n", (long)errno);
        ptState->dwBufferFill = 0;
        return false;
    }
    ptState->dwBufferFill = (u32)n;
    return true;
}

} // namespace

// A key of the wrong length is refused and the old one stays. A new key takes effect at the next
// DiscOpen, as each open works on its own copy.
BOOL DiscSetListKey(const char *szKey)
{
    if (!szKey || strlen(szKey) != DISC_LIST_KEY_LEN) {
        return FALSE;
    }
    std::lock_guard<std::mutex> tLock(g_tKeyLock);
    memcpy(g_achListKey, szKey, DISC_LIST_KEY_LEN);
    return TRUE;
}

BOOL DiscOpen(TDiscState *ptState, const char *szPath)
{
    TDiscDrive tDrive;
    // Past this switch the volume reader belongs to this function: each later failure deletes it,
    // and success hands it to ptState for DiscClose to delete.
    switch (DiscDriveOpen(szPath, &tDrive)) {
    case DISC_DRIVE_OK:
        break;
    case DISC_DRIVE_NO_MEDIUM:
        MfPrint("cdroom no disk\n");
        return FALSE;
    case DISC_DRIVE_OPEN_FAILED:
        MfPrint("create file fail\n");
        return FALSE;
    default:
        MfPrint("cannot find cdroom\n");
        return FALSE;
    }

    std::string strList = tDrive.strRoot + "/burnlist";
    FILE *pf = fopen(strList.c_str(), "rb");
    if (!pf) {
        MfPrint("read udf_file fail\n");
        delete tDrive.pVolume;
        return FALSE;
    }

    u8 abyKey[DISC_LIST_KEY_LEN];
    CopyKey(abyKey);
    EVP_CIPHER_CTX *pCtx = EVP_CIPHER_CTX_new();
    // Padding must be off: otherwise the decryptor holds back the latest block, and DecryptRecord
    // would not get 16 bytes out for 16 in.
    bool bCipher = pCtx && EVP_DecryptInit_ex(pCtx, EVP_aes_128_ecb(), nullptr, abyKey, nullptr) == 1 &&
                   EVP_CIPHER_CTX_set_padding(pCtx, 0) == 1;

    bool bFound = false;
    u32 dwSector = 0;
    u64 qwSize = 0;
    u8 abyRecord[DISC_LIST_RECORD_SIZE];
    // Without a working cipher the loop is skipped and the open ends as not found. A partial
    // record at the end of the list is not tried.
    while (bCipher && fread(abyRecord, 1, sizeof(abyRecord), pf) == sizeof(abyRecord)) {
        if (abyRecord[0] == 0) {
            break;
        }
        std::string strLine = DecryptRecord(pCtx, abyRecord, abyKey);
        if (MatchRecord(strLine, tDrive.strName, &dwSector, &qwSize)) {
            bFound = true;
            break;
        }
    }
    memset(abyKey, 0, sizeof(abyKey));
    EVP_CIPHER_CTX_free(pCtx);
    fclose(pf);

    if (bFound) {
        // The nothrow form turns a failed allocation into null, which takes the same exit as a
        // missing recording.
        ptState->pbyBuffer = new (std::nothrow) u8[DISC_BUFFER_SIZE];
    }
    if (!bFound || !ptState->pbyBuffer) {
        MfPrint("cannot find file:%s\n", szPath);
        delete tDrive.pVolume;
        return FALSE;
    }
    ptState->m_hFile = tDrive.pVolume;
    ptState->dwStartSector = dwSector;
    ptState->qwFileSize = qwSize;
    ptState->qwBufferPos = 0;
    ptState->qwCursor = 0;
    ptState->dwBufferFill = 0;
    ptState->bPositioned = 0;
    ptState->dwVolumeReads = 0;
    return TRUE;
}

BOOL DiscSeek(TDiscState *ptState, u64 qwOffset)
{
    if (!ptState->m_hFile) {
        MfPrint("m_hFile is null\n");
        return FALSE;
    }
    if (qwOffset > ptState->qwFileSize) {
        MfPrint("seek pos is too large\n");
        return FALSE;
    }
    // An offset inside the buffered bytes, or right at their end, keeps the buffer; at the end,
    // the next read refills.
    if (ptState->bPositioned && qwOffset >= ptState->qwBufferPos &&
        qwOffset <= ptState->qwBufferPos + ptState->dwBufferFill) {
        ptState->qwCursor = qwOffset - ptState->qwBufferPos;
        return TRUE;
    }
    // No disc access happens here. With 2048-byte sectors, offset 5000 gives sector 2, buffer
    // position 4096 and cursor 904.
    u64 s = qwOffset / DISC_SECTOR_SIZE;
    ptState->dwBufferFill = 0;
    ptState->qwBufferPos = s * DISC_SECTOR_SIZE;
    ptState->qwCursor = qwOffset % DISC_SECTOR_SIZE;
    ptState->bPositioned = 1;
    return TRUE;
}

s64 DiscRead(TDiscState *ptState, u32 dwSize, void *pOut)
{
    if (!ptState->m_hFile) {
        MfPrint("m_hFile is null\n");
        return -1;
    }
    // This limit lets one refill supply whatever the current buffer lacks.
    if (dwSize > DISC_BUFFER_SIZE) {
        MfPrint("read size is to large\n");
        return -1;
    }
    if (!ptState->bPositioned) {
        MfPrint("has not seek do seek 0\n");
        DiscSeek(ptState, 0);
    }
    if (ptState->qwBufferPos >= ptState->qwFileSize ||
        ptState->qwBufferPos + ptState->qwCursor >= ptState->qwFileSize) {
        MfPrint("current read is at file end\n");
        return -1;
    }
    u64 qwLeft = ptState->qwFileSize - (ptState->qwBufferPos + ptState->qwCursor);
    if (dwSize > qwLeft) {
        dwSize = (u32)qwLeft;
    }
    u8 *pbyOut = static_cast<u8 *>(pOut);
    u64 qwPosBefore = ptState->qwBufferPos + ptState->qwCursor;

    // After a seek a single sector is loaded; reads that run past it fetch a whole buffer.
    if (ptState->dwBufferFill == 0 && !FillBuffer(ptState, ptState->qwBufferPos, DISC_SECTOR_SIZE)) {
        return -1;
    }
    if (ptState->qwCursor + dwSize <= ptState->dwBufferFill) {
        memcpy(pbyOut, ptState->pbyBuffer + ptState->qwCursor, dwSize);
        ptState->qwCursor += dwSize;
        return dwSize;
    }
    /* A failed or short read of the drive fails the whole read and leaves the
     * position where it was: no stale buffer bytes are handed out. */
    if (ptState->qwCursor <= ptState->dwBufferFill) {
        // Continuing that example, a read of 3000 takes 1144 bytes from the sector and 1856 from a
        // refill at 6144, leaving the position at 8000.
        u32 dwFirst = ptState->dwBufferFill - (u32)ptState->qwCursor;
        u32 dwRest = dwSize - dwFirst;
        memcpy(pbyOut, ptState->pbyBuffer + ptState->qwCursor, dwFirst);
        u64 qwNextPos = ptState->qwBufferPos + ptState->dwBufferFill;
        if (FillBuffer(ptState, qwNextPos, DISC_BUFFER_SIZE) && ptState->dwBufferFill >= dwRest) {
            memcpy(pbyOut + dwFirst, ptState->pbyBuffer, dwRest);
            ptState->qwBufferPos = qwNextPos;
            ptState->qwCursor = dwRest;
            return dwSize;
        }
    }
    MfPrint("[Dvd]volume read came back short at %llu\n", (unsigned long long)qwPosBefore);
    // The refill may have overwritten the buffer, so it is emptied and the old position becomes
    // its start; a retry fetches from there.
    ptState->qwBufferPos = qwPosBefore;
    ptState->qwCursor = 0;
    ptState->dwBufferFill = 0;
    return -1;
}

void DiscClose(TDiscState *ptState)
{
    // Deleting null does nothing, so closing twice is harmless.
    delete ptState->m_hFile;
    ptState->m_hFile = nullptr;
    delete[] ptState->pbyBuffer;
    ptState->pbyBuffer = nullptr;
    ptState->dwBufferFill = 0;
    ptState->qwBufferPos = 0;
    ptState->qwCursor = 0;
    ptState->bPositioned = 0;
}

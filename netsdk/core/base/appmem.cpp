// Memory and format helpers with defined behaviour for null and zero arguments.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "appbase.h"

void *AppMemzero(void *pMem, uint32_t dwSize)
{
    if (pMem == nullptr) {
        return nullptr;
    }
    memset(pMem, 0, dwSize);
    return pMem;
}

// Size 0 gives null, not pDst, and the pointers are not looked at. For other sizes both must be
// valid and the areas must not overlap.
void *AppMemcpy(void *pDst, const void *pSrc, uint32_t dwSize)
{
    if (dwSize == 0) {
        return nullptr;
    }
    memcpy(pDst, pSrc, dwSize);
    return pDst;
}

// memcmp promises only the sign of its result, so it is reduced to -1, 0 or 1.
int32_t AppMemcmp(const void *pA, const void *pB, uint32_t dwSize)
{
    int n = memcmp(pA, pB, dwSize);
    return n < 0 ? -1 : (n > 0 ? 1 : 0);
}

// Text that does not fit gives -1, where vsnprintf would return the length needed. "abcd" in a
// buffer of 4 returns -1 and leaves "abc" with its terminator.
static int32_t AppVsnprintf(char *szBuf, uint32_t dwSize, const char *szFormat, va_list ap)
{
    if (dwSize == 0 || szBuf == nullptr || szFormat == nullptr) {
        return -1;
    }
    int n = vsnprintf(szBuf, dwSize, szFormat, ap);
    if (n < 0 || static_cast<uint32_t>(n) >= dwSize) {
        szBuf[dwSize - 1] = '\0';
        return -1;
    }
    return n;
}

int32_t AppSnprintf(char *szBuf, uint32_t dwSize, const char *szFormat, ...)
{
    va_list ap;
    va_start(ap, szFormat);
    int32_t n = AppVsnprintf(szBuf, dwSize, szFormat, ap);
    va_end(ap);
    return n;
}

// Returns the number of fields stored, or EOF when the text ends before the first one; null
// arguments count as no field.
int32_t AppSscanf(const char *szText, const char *szFormat, ...)
{
    if (szText == nullptr || szFormat == nullptr) {
        return 0;
    }
    va_list ap;
    va_start(ap, szFormat);
    int n = vsscanf(szText, szFormat, ap);
    va_end(ap);
    return n;
}

namespace {
// Appends one piece behind the text; false when it does not fit (the dump ends there).
struct TDumpText {
    char *szBuf;
    uint32_t dwSize;
    // Length without the terminator. It stays below dwSize, because a piece is counted only if it
    // fits with its zero, so the remaining room is at least 1 and the subtraction cannot wrap.
    uint32_t dwLen;

    // The hidden object pointer is argument 1, so the format is number 2 and its values start at
    // 3.
    bool Add(const char *szFormat, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list ap;
        va_start(ap, szFormat);
        int32_t n = AppVsnprintf(szBuf + dwLen, dwSize - dwLen, szFormat, ap);
        va_end(ap);
        if (n < 0) {
            szBuf[dwLen] = '\0';  // no half piece
            return false;
        }
        dwLen += static_cast<uint32_t>(n);
        return true;
    }
};
}  // namespace

// Returns the length of the text without its terminator. When the buffer runs out the dump ends
// after the last whole piece, which may be in the middle of a line, and the text is still
// terminated.
uint32_t AppDumpMem(const void *pMem, uint32_t dwSize, char *szBuf, uint32_t dwBufSize)
{
    if (dwSize == 0 || pMem == nullptr || szBuf == nullptr || dwBufSize == 0) {
        return 0;
    }
    const uint8_t *pby = static_cast<const uint8_t *>(pMem);
    TDumpText t{szBuf, dwBufSize, 0};
    szBuf[0] = '\0';
    if (!t.Add("ADDR:%p SIZE:%d(%xh)\n", pMem, static_cast<int>(dwSize), dwSize)) {
        return t.dwLen;
    }
    for (uint32_t dwLine = 0; dwLine < dwSize; dwLine += 16) {
        // The last line may be short: 20 bytes give a line of 16 and one of 4, which then gets 12
        // blank cells.
        uint32_t dwCount = dwSize - dwLine < 16 ? dwSize - dwLine : 16;
        if (!t.Add("%8xh: ", dwLine)) {
            return t.dwLen;
        }
        for (uint32_t i = 0; i < dwCount; i++) {
            if (!t.Add("%.2X ", pby[dwLine + i])) {
                return t.dwLen;
            }
        }
        // Three blanks are as wide as one "%.2X " cell, so the text column of a short line stays
        // aligned.
        for (uint32_t i = dwCount; i < 16; i++) {
            if (!t.Add("   ")) {
                return t.dwLen;
            }
        }
        if (!t.Add(" | ")) {
            return t.dwLen;
        }
        for (uint32_t i = 0; i < dwCount; i++) {
            uint8_t by = pby[dwLine + i];
            // The range starts at 33, so a blank is shown as a dot as well.
            if (!t.Add("%c", (by >= 33 && by <= 126) ? by : '.')) {
                return t.dwLen;
            }
        }
        if (!t.Add("\n")) {
            return t.dwLen;
        }
    }
    return t.dwLen;
}

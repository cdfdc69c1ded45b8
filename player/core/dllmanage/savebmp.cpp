// A 32-bit BMP as the snapshot and debug code write it. A full disk shows
// only when the buffered bytes go out, so the flush and the close count as
// writes too.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>

#include "core/api/rdxengine.h"
#include "rdxdllmanage.h"

namespace {
void Put16(unsigned char *p, unsigned w)
{
    p[0] = static_cast<unsigned char>(w);
    p[1] = static_cast<unsigned char>(w >> 8);
}

void Put32(unsigned char *p, uint32_t dw)
{
    Put16(p, dw & 0xFFFF);
    Put16(p + 2, dw >> 16);
}
}  // namespace

int SaveBmpFile(unsigned char *pPixels, const char *szPath, int, int nWidth, int nHeight)
{
    // A negative height only says the rows run top-down; the sizes use its magnitude.
    const uint64_t qwRows = static_cast<uint64_t>(nHeight < 0 ? -static_cast<int64_t>(nHeight) : nHeight);
    const uint64_t qwImage = static_cast<uint64_t>(nWidth < 0 ? 0 : nWidth) * qwRows * 4;
    if (szPath == nullptr || (pPixels == nullptr && qwImage > 0) || qwImage > 0xFFFFFFFFull - 54) {
        return 36;
    }
    FILE *pFile = fopen(szPath, "wb");
    if (pFile == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, "DllManage", "<%s> fopen fail: %d", "SaveBmpFile", errno);
        return 13;
    }
    unsigned char abyHead[54] = {'B', 'M'};
    Put32(abyHead + 2, static_cast<uint32_t>(54 + qwImage));
    Put32(abyHead + 10, 54);
    Put32(abyHead + 14, 40);
    Put32(abyHead + 18, static_cast<uint32_t>(nWidth));
    Put32(abyHead + 22, static_cast<uint32_t>(nHeight));
    Put16(abyHead + 26, 1);
    Put16(abyHead + 28, 32);
    Put32(abyHead + 34, static_cast<uint32_t>(qwImage));
    bool bOk = fwrite(abyHead, 1, sizeof(abyHead), pFile) == sizeof(abyHead);
    if (bOk && qwImage > 0) {
        bOk = fwrite(pPixels, 1, qwImage, pFile) == qwImage;
    }
    bOk = fflush(pFile) == 0 && bOk;
    bOk = fclose(pFile) == 0 && bOk;
    return bOk ? 1 : 35;
}

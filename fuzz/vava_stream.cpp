// A program stream as a device sends it, to the stream reader in pieces whose
// sizes the input chooses, with a reset between two of them; and each packet
// start of the input to the PES header parser, on a heap copy of its exact
// size so that the address checker sees a read past it.
#include <stdint.h>
#include <string.h>

#include <vector>

#include "core/vava/vavapes.h"
#include "core/vava/vavaread.h"

namespace {
void OnFrame(const TVavaFrame *pt, void *pContext)
{
    // Touch every byte handed out: it must all lie inside the frame buffer.
    uint32_t *pdwSum = static_cast<uint32_t *>(pContext);
    for (uint32_t i = 0; i < pt->dwSize; ++i) {
        *pdwSum += pt->pbyData[i];
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    if (n < 2) {
        return 0;
    }
    const size_t nPiece = 1 + pby[0] * 16u;
    const size_t nReset = pby[1];
    pby += 2;
    n -= 2;

    uint32_t dwSum = 0;
    HVavaRead hRead = VavaReadOpen(OnFrame, &dwSum);
    size_t nCount = 0;
    for (size_t nPos = 0; nPos < n; nPos += nPiece, ++nCount) {
        const size_t nLen = n - nPos < nPiece ? n - nPos : nPiece;
        std::vector<uint8_t> tPiece(pby + nPos, pby + nPos + nLen);
        VavaReadInputStream(tPiece.data(), static_cast<uint32_t>(tPiece.size()), hRead);
        if (nCount == nReset) {
            VavaReadResetStream(hRead);
        }
    }
    VavaReadClose(hRead);

    size_t nStarts = 0;
    for (size_t i = 0; i + 3 < n && nStarts < 32; ++i) {
        if (pby[i] == 0 && pby[i + 1] == 0 && pby[i + 2] == 1) {
            ++nStarts;
            std::vector<uint8_t> tRest(pby + i, pby + n);
            TVavaPesInfo tInfo = {};
            uint32_t dwHeader = 0;
            if (VavaPesParse(tRest.data(), tRest.size(), &tInfo, &dwHeader) == VAVA_OK) {
                // The payload must lie inside the bytes given.
                if (tInfo.pbyPayload < tRest.data() ||
                    tInfo.pbyPayload + tInfo.dwPayloadLength > tRest.data() + tRest.size()) {
                    __builtin_trap();
                }
            }
        }
    }
    return 0;
}

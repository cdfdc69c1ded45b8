// One ASF data packet of any bytes and any packet size (its first two input
// bytes), to the packet parser alone; every fragment it reports must lie
// inside the packet.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "asf/asfpacket.h"

namespace {

struct TCheck {
    const u8 *pbyPacket;
    u32 dwLength;
    u32 dwSum;
};

bool Take(void *pCtx, const TAsfFragment &t)
{
    TCheck *pc = static_cast<TCheck *>(pCtx);
    if ((u64)t.dwDataPosition + t.dwDataLength > pc->dwLength || t.byStreamNumber > 127) {
        abort();
    }
    for (u32 i = 0; i < t.dwDataLength; i++) {
        pc->dwSum += pc->pbyPacket[t.dwDataPosition + i];
    }
    return (t.dwPayloadNumber & 0x3FF) != 0x3FF; /* now and then: no memory */
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pbyData, size_t dwSize)
{
    if (dwSize < 2) {
        return 0;
    }
    u32 dwPacketSize = (u32)pbyData[0] | ((u32)pbyData[1] << 8);
    /* The packet in a buffer of its own size, so a read past it is caught. */
    std::vector<u8> aby(pbyData + 2, pbyData + dwSize);
    TCheck tCheck = {aby.data(), (u32)aby.size(), 0};
    TAsfPacketInfo tInfo;
    const char *sz = nullptr;
    u16 wRet = AsfParsePacket(aby.empty() ? nullptr : aby.data(), (u32)aby.size(), dwPacketSize, &tInfo, Take,
                              &tCheck, &sz);
    if (wRet != 0 && wRet != 2 && wRet != 9) {
        abort();
    }
    if (wRet == 2 && !sz) {
        abort();
    }
    return 0;
}

// A datagram that reaches the client's LAN device search sockets: the first
// input byte says which one (bit 0: the IPv4 socket), the rest is the reply,
// in a buffer of its own size so that a read past it is seen. A reply taken
// keeps its texts terminated and its state within the known values.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <vector>

#include <QByteArray>

#include "fuzztext.h"
#include "searchdevhelper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    if (n < 1) {
        return 0;
    }
    const bool bIsIpv4 = (pby[0] & 1) != 0;
    std::vector<char> vDatagram(pby + 1, pby + n);
    const QByteArray byteDatagram = QByteArray::fromRawData(vDatagram.data(), static_cast<int>(vDatagram.size()));
    std::unique_ptr<TSearchDevInfo> pInfo(new TSearchDevInfo);
    if (CSearchDevHelper::ParseReply(byteDatagram, bIsIpv4, pInfo.get())) {
        FuzzCheckTerminated(pInfo->szDevName, sizeof(pInfo->szDevName));
        FuzzCheckTerminated(pInfo->szDevModel, sizeof(pInfo->szDevModel));
        FuzzCheckTerminated(pInfo->szSoftVer, sizeof(pInfo->szSoftVer));
        if (pInfo->dwActiveState < SEARCHDEV_ACTIVATED || pInfo->dwActiveState > SEARCHDEV_UNKNOWN ||
            pInfo->tIpAddr.eIpVersion != (bIsIpv4 ? 0u : 1u)) {
            abort();
        }
    }
    return 0;
}

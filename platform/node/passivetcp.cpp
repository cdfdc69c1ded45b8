// Listening sockets for the console, the internal loop-back pair and the
// node server. They bind to the loopback address only: nothing that the
// platform starts by itself may be reachable from other hosts.
#include "node/passivetcp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "ulx/ulxlog.h"

namespace {
const int kBacklog = 15;
}

ULX_SOCKET PassiveTcp(u16 wPort)
{
    ULX_SOCKET s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        UlxLog(1, "\nUlx: Tcp server can't create socket!\n");
        return ULX_INVALID_SOCKET;
    }
    // Lets a restarted process take its port back while old connections linger;
    // a port that another socket listens on still refuses the bind.
    int nOn = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &nOn, sizeof(nOn));
    sockaddr_in tAddr{};
    tAddr.sin_family = AF_INET;
    tAddr.sin_port = htons(wPort);
    tAddr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(s, reinterpret_cast<sockaddr *>(&tAddr), sizeof(tAddr)) != 0) {
        UlxLog(1, "\nUlx: PassiveTcp: bind error!\n");
        close(s);
        return ULX_INVALID_SOCKET;
    }
    if (listen(s, kBacklog) != 0) {
        UlxLog(1, "\nUlx: PassiveTcp can't listen on port = %d!\n", wPort);
        close(s);
        return ULX_INVALID_SOCKET;
    }
    return s;
}

// The platform's node connections: a peer's byte stream, cut into pieces
// that the first byte sizes, reassembled by the post daemon's receive step
// into messages (header, then content, lengths refused or read past); and a
// message in the compressed form that an application unpacks.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/ulxwire.h"
#include "core/ulxglobal.h"
#include "fuzztext.h"
#include "node/ulxnode.h"

namespace {

bool Readable(int h)
{
    pollfd t = {h, POLLIN, 0};
    return poll(&t, 1, 0) > 0;
}

// Lets the receive step read whatever the stream holds now.
void Drain(u32 dwNode, int hIn)
{
    for (int i = 0; i < 100000 && NodeInUse(dwNode) && Readable(hIn); ++i) {
        NodeMsgRcv(dwNode);
    }
}

void Unpack(const uint8_t *pby, size_t n)
{
    if (n < ULX_WIRE_HEAD_LEN + 1) {
        return;
    }
    CMessage tHead{};
    WireHeadDecode(pby, &tHead);
    const size_t nContent = n - ULX_WIRE_HEAD_LEN < ULX_MAX_MSG_LEN ? n - ULX_WIRE_HEAD_LEN : ULX_MAX_MSG_LEN;
    CMessage *pMsg = MsgAlloc(static_cast<u16>(nContent), 0);
    if (pMsg == nullptr) {
        return;
    }
    u8 *pContent = pMsg->content;
    *pMsg = tHead;
    pMsg->content = pContent;
    pMsg->alias = nullptr;
    pMsg->aliaslen = 0;
    pMsg->output = nullptr;
    pMsg->length = static_cast<u16>(nContent);
    pMsg->event = ULX_COMPRESS_MSG;
    memcpy(pMsg->content, pby + ULX_WIRE_HEAD_LEN, nContent);
    u32 dwSize = 0;
    MsgUncompress(&pMsg, &dwSize);
    MsgFree(pMsg);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    static const bool s_bInit = MemPoolInit(&g_tUlx.tMemPool, nullptr) && NodeTableAlloc(4, 4);
    if (!s_bInit || n < 1) {
        return 0;
    }
    Unpack(pby + 1, n - 1);
    int ah[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ah) != 0) {
        return 0;
    }
    u32 dwNode = 0;
    if (!NodeRegister(0x0100007Fu, ah[1], 0, 0, &dwNode)) {
        close(ah[0]);
        close(ah[1]);
        return 0;
    }
    const size_t nPiece = 1 + pby[0] % 64 * (pby[0] >= 128 ? 97 : 1);
    for (size_t nOff = 1; nOff < n; nOff += nPiece) {
        const size_t nLen = n - nOff < nPiece ? n - nOff : nPiece;
        if (send(ah[0], pby + nOff, nLen, MSG_NOSIGNAL) != static_cast<ssize_t>(nLen)) {
            break;
        }
        Drain(dwNode, ah[1]);
    }
    // The peer leaves: the node goes, with whatever it held half received.
    close(ah[0]);
    for (int i = 0; i < 100000 && NodeInUse(dwNode); ++i) {
        NodeMsgRcv(dwNode);
    }
    if (NodeInUse(dwNode)) {
        abort();
    }
    return 0;
}

#!/usr/bin/python3
"""A platform node written independently: speaks the 39-byte header and the
compressed form (event 547) with struct and zlib.

Connects to a server node, announces compression (546), answers the answer,
pings the node manager (289), sends one compressed message to an application,
answers the first echo (265) and then stops answering. Prints one line per
thing it sees; ends when the other side closes or after a time limit.
"""
import socket
import struct
import sys
import time
import zlib

HEAD = struct.Struct(">IIIIHHHH8sH2s3s")
NODEMAN = (122 << 16) | 1


def pack(dstid, srcid, event, body=b"", mtype=0):
    return HEAD.pack(0, 1, dstid, srcid, mtype, event, len(body), 0, bytes(8), 0, bytes(2), bytes(3)) + body


def packed_compressed(dstid, srcid, event, body):
    inner = struct.pack("<HH", event, len(body)) + zlib.compress(body)
    return pack(dstid, srcid, 547, inner)


def read_exact(sock, n):
    data = b""
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def main(port, app_event_dst):
    sock = socket.create_connection(("127.0.0.1", port), timeout=30)
    sock.sendall(pack(NODEMAN, NODEMAN, 546))
    print("sent 546", flush=True)
    seen_546 = 0
    echoes = 0
    deadline = time.time() + 30
    while time.time() < deadline:
        head = read_exact(sock, HEAD.size)
        if head is None:
            print("closed", flush=True)
            return 0
        (_src, _dst, dstid, srcid, mtype, event, length, _u, _z1, _ans, _f, _z2) = HEAD.unpack(head)
        body = read_exact(sock, length) if length else b""
        if body is None:
            print("closed", flush=True)
            return 0
        if event == 547:
            orig_event, orig_len = struct.unpack_from("<HH", body, 0)
            inner = zlib.decompress(body[4:])
            print("got compressed event=%d len=%d inflated=%d first=%02x" % (
                orig_event, orig_len, len(inner), inner[0]), flush=True)
            continue
        print("got event=%d type=%d len=%d dstid=%08x srcid=%08x" % (event, mtype, length, dstid, srcid),
              flush=True)
        if event == 546:
            seen_546 += 1
            if seen_546 == 1:
                sock.sendall(pack(NODEMAN, NODEMAN, 546))
                sock.sendall(pack(NODEMAN, NODEMAN, 289))
                print("sent ping", flush=True)
                sock.sendall(packed_compressed(app_event_dst, NODEMAN, 400, b"P" * 1000))
                print("sent compressed", flush=True)
        elif event == 265:
            echoes += 1
            if echoes == 1:
                sock.sendall(pack(NODEMAN, NODEMAN, 272))
                print("answered echo", flush=True)
            else:
                print("ignored echo", flush=True)
    print("time limit", flush=True)
    return 1


if __name__ == "__main__":
    sys.exit(main(int(sys.argv[1]), int(sys.argv[2], 16)))

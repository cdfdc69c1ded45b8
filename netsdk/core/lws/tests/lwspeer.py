#!/usr/bin/python3
"""WebSocket peer of the client layer's tests, on 127.0.0.1.

Prints "PORT <n>" once it listens, then one JSON line per event:
  {"ev": "open", "path": ..., "proto": ...}
  {"ev": "recv", "path": ..., "len": n, "binary": b, "data": text, "t": monotonic ns}
  {"ev": "close", "path": ...}
What it does on a connection is chosen by the request path:
  /push1        sends one text frame "hello-one"
  /pushfrag     sends one text message in three frames "frag-a-" "frag-b-" "frag-c"
  /pushfragbin  the same as binary frames
  /pushbig/N    sends a text message of three frames of N bytes each
  /drop         closes the connection after 300 ms
  /stall        reads nothing
anything else   only records what it receives.
--raw serves a hand-made handshake and then malformed frame sequences:
  /badfrag      a text frame without FIN followed by a new text frame (no continuation)
  /badcont      a continuation frame with nothing to continue
--client N URL  sends N timed messages from a Python client as the benchmark's reference.
The peer ends after --lifetime seconds or when its standard input closes.
"""
import argparse
import asyncio
import base64
import hashlib
import json
import os
import ssl
import struct
import sys
import time

import websockets

GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"


def emit(**kw):
    sys.stdout.write(json.dumps(kw) + "\n")
    sys.stdout.flush()


async def record(ws, path):
    async for msg in ws:
        binary = isinstance(msg, bytes)
        text = msg.decode("latin-1") if binary else msg
        emit(ev="recv", path=path, len=len(msg), binary=binary, data=text[:256], t=time.monotonic_ns())


async def serve_ws(ws, path=None):
    path = ws.path
    emit(ev="open", path=path, proto=ws.subprotocol)
    try:
        if path == "/push1":
            await ws.send("hello-one")
        elif path == "/pushfrag":
            await ws.send(["frag-a-", "frag-b-", "frag-c"])
        elif path == "/pushfragbin":
            await ws.send([b"\x01\x02", b"\x03", b"\x04\x05\x06"])
        elif path.startswith("/pushbig/"):
            n = int(path.split("/")[2])
            await ws.send(["a" * n, "b" * n, "c" * n])
        elif path == "/stall":
            await asyncio.sleep(3600)  # never reads: the client's writes back up
        elif path == "/drop":
            await asyncio.sleep(0.3)
            await ws.close()
        await record(ws, path)
    except websockets.ConnectionClosed:
        pass
    emit(ev="close", path=path, code=ws.close_code, reason=ws.close_reason)


def frame(opcode, payload, fin):
    head = bytes([(0x80 if fin else 0) | opcode])
    n = len(payload)
    if n < 126:
        head += bytes([n])
    else:
        head += bytes([126]) + struct.pack("!H", n)
    return head + payload


async def serve_raw(reader, writer):
    head = await reader.readuntil(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    path = lines[0].split(" ")[1]
    fields = {}
    for line in lines[1:]:
        if ":" in line:
            k, v = line.split(":", 1)
            fields[k.strip().lower()] = v.strip()
    accept = base64.b64encode(hashlib.sha1((fields["sec-websocket-key"] + GUID).encode()).digest()).decode()
    answer = ("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
              "Sec-WebSocket-Accept: %s\r\n" % accept)
    if "sec-websocket-protocol" in fields:
        answer += "Sec-WebSocket-Protocol: %s\r\n" % fields["sec-websocket-protocol"].split(",")[0].strip()
    writer.write((answer + "\r\n").encode())
    emit(ev="open", path=path, proto=fields.get("sec-websocket-protocol"))
    await asyncio.sleep(0.2)
    if path == "/badfrag":
        writer.write(frame(1, b"ab", False) + frame(1, b"cd", True))
    elif path == "/badcont":
        writer.write(frame(0, b"xy", True))
    await writer.drain()
    try:
        while await asyncio.wait_for(reader.read(4096), 10):
            pass
    except (asyncio.TimeoutError, ConnectionError):
        pass
    emit(ev="close", path=path)
    writer.close()


async def reference_client(url, count):
    """Sends count messages, each carrying its send time, and waits for the peer to have them all."""
    async with websockets.connect(url, subprotocols=["tessel-cgi"]) as ws:
        for i in range(count):
            await ws.send("T%d %d" % (time.monotonic_ns(), i))
            await asyncio.sleep(0.002)
        await asyncio.sleep(0.2)


async def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cert")
    ap.add_argument("--key")
    ap.add_argument("--raw", action="store_true")
    ap.add_argument("--proto", default="tessel-cgi")
    ap.add_argument("--lifetime", type=float, default=30)
    ap.add_argument("--client", nargs=2, metavar=("COUNT", "URL"))
    args = ap.parse_args()
    if args.client:
        await asyncio.wait_for(reference_client(args.client[1], int(args.client[0])), args.lifetime)
        return
    tls = None
    if args.cert:
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(args.cert, args.key)
    if args.raw:
        server = await asyncio.start_server(serve_raw, "127.0.0.1", 0)
    else:
        server = await websockets.serve(serve_ws, "127.0.0.1", 0, subprotocols=[args.proto], ssl=tls,
                                        max_size=None)
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
    loop = asyncio.get_running_loop()
    stdin_closed = loop.create_future()
    loop.add_reader(sys.stdin.fileno(), lambda: stdin_closed.done() or (
        sys.stdin.buffer.read1(1024) or stdin_closed.set_result(True)))
    try:
        await asyncio.wait_for(stdin_closed, args.lifetime)
    except asyncio.TimeoutError:
        pass
    # Connections still open (a stalled one, say) must not hold the end back.
    sys.stdout.flush()
    os._exit(0)


if __name__ == "__main__":
    asyncio.run(main())

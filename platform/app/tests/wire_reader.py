#!/usr/bin/python3
"""Independent reader of node-protocol bytes: prints one line per message.

Header: 39 bytes, big-endian fields (source node, destination node,
destination id, source id, type, event, length, unused, 8 zero bytes, answer
length, a 16-bit field, 3 zero bytes), then `length` content bytes. Event 547
carries the original event and length (little-endian) and a zlib stream.
"""
import struct
import sys
import zlib

HEAD = struct.Struct(">IIIIHHHH8sH2s3s")
assert HEAD.size == 39


def describe(content):
    if not content:
        return "-"
    if len(set(content)) == 1:
        return "rep:%02x*%d" % (content[0], len(content))
    return content.hex()


def main(path):
    data = open(path, "rb").read()
    pos = 0
    while pos < len(data):
        if len(data) - pos < HEAD.size:
            print("truncated-header")
            return 1
        (src, dst, dstid, srcid, mtype, event, length, unused, zeros1,
         anslen, field, zeros2) = HEAD.unpack_from(data, pos)
        pos += HEAD.size
        content = data[pos:pos + length]
        if len(content) != length:
            print("truncated-content")
            return 1
        pos += length
        zeros = "ok" if (unused == 0 and zeros1 == bytes(8) and zeros2 == bytes(3)) else "bad"
        line = "src=%d dst=%d dstid=%08x srcid=%08x type=%d event=%d len=%d ans=%d field=%s zeros=%s" % (
            src, dst, dstid, srcid, mtype, event, length, anslen, field.hex(), zeros)
        if event == 547:
            orig_event, orig_len = struct.unpack_from("<HH", content, 0)
            inner = zlib.decompress(content[4:])
            line += " inner_event=%d inner_len=%d inflated=%d body=%s" % (
                orig_event, orig_len, len(inner), describe(inner))
        else:
            line += " body=%s" % describe(content)
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))

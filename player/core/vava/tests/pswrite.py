#!/usr/bin/env python3
"""Writes an MPEG program stream from elementary streams, for the stream
reader's tests.

Each input is an elementary stream file and the framecrc listing that ffmpeg
wrote beside it (one line per packet: stream, dts, pts, duration, size); the
packets are cut from the file in order by their sizes.

    pswrite.py OUT --video ES CRC TYPE [--audio ES CRC TYPE] [--split N]
               [--zero-every N] [--base TICKS] [--sidecar JSON]

The stream: a pack header before each frame, a program stream map (after the
first pack header and before every video key frame), a video frame as PES
packets of at most --split payload bytes of which only the first has a PTS,
an audio frame as one PES, frames in decode order, and the end code. With
--zero-every N every Nth video frame goes out as one PES of length 0. The
sidecar lists the frames written: stream, 90 kHz PTS, size and offset in the
elementary stream file.
"""
import argparse
import json
import struct
import sys


def read_crc(path):
    """(dts, pts, size) per packet, and the time base as (num, den)."""
    packets = []
    tb = (1, 90000)
    with open(path) as f:
        for line in f:
            if line.startswith('#tb 0:'):
                num, den = line.split(':', 1)[1].strip().split('/')
                tb = (int(num), int(den))
            elif not line.startswith('#') and line.strip():
                fields = [x.strip() for x in line.split(',')]
                packets.append((int(fields[1]), int(fields[2]), int(fields[4]), 'F=' not in line))
    return packets, tb


def ticks(value, tb, base):
    return base + value * 90000 * tb[0] // tb[1]


def stamp(prefix, value):
    value &= (1 << 33) - 1
    return bytes([(prefix << 4) | (((value >> 30) & 7) << 1) | 1, (value >> 22) & 0xFF,
                  (((value >> 15) & 0x7F) << 1) | 1, (value >> 7) & 0xFF, ((value & 0x7F) << 1) | 1])


def pack_header(scr):
    scr &= (1 << 33) - 1
    b = bytearray(b'\x00\x00\x01\xba')
    b.append(0x44 | (((scr >> 30) & 7) << 3) | ((scr >> 28) & 3))
    b.append((scr >> 20) & 0xFF)
    b.append((((scr >> 15) & 0x1F) << 3) | 0x04 | ((scr >> 13) & 3))
    b.append((scr >> 5) & 0xFF)
    b.append(((scr & 0x1F) << 3) | 0x04)
    b.append(0x01)  # SCR extension 0, marker
    mux_rate = 20000
    b += bytes([(mux_rate >> 14) & 0xFF, (mux_rate >> 6) & 0xFF, ((mux_rate & 0x3F) << 2) | 3, 0xF8])
    return bytes(b)


def stream_map(entries):
    es_map = b''.join(bytes([t, i, 0, 0]) for t, i in entries)
    body = bytes([0x80 | 1, 0x01, 0, 0]) + struct.pack('>H', len(es_map)) + es_map + b'\x00\x00\x00\x00'
    return b'\x00\x00\x01\xbc' + struct.pack('>H', len(body)) + body


def pes(stream_id, pts, payload, zero_length=False):
    head = stamp(2, pts) if pts is not None else b''
    flags = bytes([0x80, 0x80 if pts is not None else 0, len(head)])
    length = 0 if zero_length else 3 + len(head) + len(payload)
    assert length <= 0xFFFF
    return b'\x00\x00\x01' + bytes([stream_id]) + struct.pack('>H', length) + flags + head + payload


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('out')
    ap.add_argument('--video', nargs=3, required=True)
    ap.add_argument('--audio', nargs=3)
    ap.add_argument('--split', type=int, default=4000)
    ap.add_argument('--zero-every', type=int, default=0)
    ap.add_argument('--base', type=int, default=90000)
    ap.add_argument('--sidecar')
    a = ap.parse_args()

    frames = []  # (dts ticks, order, kind, pts ticks, data, offset, key)
    inputs = [('video', a.video)] + ([('audio', a.audio)] if a.audio else [])
    entries = []
    for order, (kind, (es_path, crc_path, type_text)) in enumerate(inputs):
        entries.append((int(type_text, 0), 0xE0 if kind == 'video' else 0xC0))
        packets, tb = read_crc(crc_path)
        data = open(es_path, 'rb').read()
        offset = 0
        for dts, pts, size, key in packets:
            frames.append((ticks(dts, tb, a.base), order, kind, ticks(pts, tb, a.base), data[offset:offset + size],
                           offset, key))
            offset += size
        if offset != len(data):
            sys.exit('%s: the listing covers %d of %d bytes' % (es_path, offset, len(data)))
    frames.sort(key=lambda f: (f[0], f[1]))

    out = bytearray()
    video_count = 0
    written = []
    for n, (dts, _, kind, pts, data, offset, key) in enumerate(frames):
        out += pack_header(dts)
        if n == 0 or (kind == 'video' and key):
            out += stream_map(entries)
        if kind == 'audio':
            out += pes(0xC0, pts, data)
        else:
            video_count += 1
            if a.zero_every and video_count % a.zero_every == 0:
                out += pes(0xE0, pts, data, zero_length=True)
            else:
                for start in range(0, len(data), a.split):
                    out += pes(0xE0, pts if start == 0 else None, data[start:start + a.split])
        written.append({'stream': kind, 'pts': pts, 'size': len(data), 'offset': offset, 'key': key})
    out += b'\x00\x00\x01\xb9'
    with open(a.out, 'wb') as f:
        f.write(out)
    if a.sidecar:
        with open(a.sidecar, 'w') as f:
            json.dump(written, f)


if __name__ == '__main__':
    main()

#!/usr/bin/env python3
"""Reads a play port's debug dump on its own, from the file layout alone, and
prints what it found as JSON.

  readdump.py frames PAYLOADS SIZES RECORDS
      payloads back to back, one "%d\\n" size line each, 56-byte records
  readdump.py pictures DATA RECORDS
      64-byte records; DATA is only measured and hashed

Fails (exit 1, a message on stderr) when the files do not agree."""
import hashlib
import json
import struct
import sys

RAW = struct.Struct("<8xB3xIIIIIQBBHHHHHI")
RAW_FIELDS = ("media", "size", "id", "ts", "ssrc", "res2", "rawts", "ftype", "rate", "width", "height",
              "res0", "res1", "pictype", "res3")
INFO = struct.Struct("<4xIIIiIQQIHHHH12x")
INFO_FIELDS = ("len", "kind", "ftype", "id", "res", "ts", "rawts", "format", "rate", "width", "height", "flags")


def fail(text):
    sys.stderr.write(text + "\n")
    sys.exit(1)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def frames(payload_path, size_path, record_path):
    payloads = read(payload_path)
    sizes = read(size_path).decode("ascii")
    records = read(record_path)
    if sizes and not sizes.endswith("\n"):
        fail("size file does not end with a line end")
    lines = sizes.split("\n")[:-1] if sizes else []
    if len(records) != RAW.size * len(lines):
        fail("%d records for %d size lines" % (len(records) / RAW.size, len(lines)))
    out = []
    pos = 0
    for i, line in enumerate(lines):
        if not line.isdigit():
            fail("size line %r" % line)
        size = int(line)
        rec = dict(zip(RAW_FIELDS, RAW.unpack_from(records, i * RAW.size)))
        if records[i * RAW.size:i * RAW.size + 8] != b"\0" * 8:
            fail("record %d carries a data pointer" % i)
        if rec["size"] != size:
            fail("record %d says %d bytes, its size line %d" % (i, rec["size"], size))
        if pos + size > len(payloads):
            fail("payload %d runs past the end" % i)
        rec["payload"] = payloads[pos:pos + size].hex()
        pos += size
        out.append(rec)
    if pos != len(payloads):
        fail("%d payload bytes left over" % (len(payloads) - pos))
    return out


def pictures(data_path, record_path):
    data = read(data_path)
    records = read(record_path)
    if len(records) % INFO.size:
        fail("record file of %d bytes" % len(records))
    out = [dict(zip(INFO_FIELDS, INFO.unpack_from(records, i))) for i in range(0, len(records), INFO.size)]
    return {"records": out, "bytes": len(data), "sha256": hashlib.sha256(data).hexdigest()}


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "frames":
        print(json.dumps(frames(*sys.argv[2:])))
    elif len(sys.argv) == 4 and sys.argv[1] == "pictures":
        print(json.dumps(pictures(*sys.argv[2:])))
    else:
        fail(__doc__)


main()

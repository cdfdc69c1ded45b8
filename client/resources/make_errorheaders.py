#!/usr/bin/python3
"""Writes the SDK's error header, in the form the client reads its texts from,
once with the Chinese and once with the English texts of the table (UTF-8).

usage: make_errorheaders.py TABLE OUT_ZH_UTF8 OUT_EN
"""
import sys

HEAD = "/*\n * corvalink result codes\n */\n#ifndef _NETSDKERRNO_H_\n#define _NETSDKERRNO_H_\n\n"
TAIL = "\n#endif\n"


def rows(path):
    with open(path, encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            cols = line.split("\t")
            if len(cols) != 4 or not all(c.strip() for c in cols):
                sys.exit("%s:%d: want name, value, Chinese, English" % (path, number))
            int(cols[1])
            yield cols


def write(path, entries, column):
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write(HEAD)
        for entry in entries:
            out.write("#define %-50s %-6s ///< %s\n" % (entry[0], entry[1], entry[column]))
        out.write(TAIL)


def main():
    table, out_zh, out_en = sys.argv[1:4]
    entries = list(rows(table))
    write(out_zh, entries, 2)
    write(out_en, entries, 3)


main()

#!/usr/bin/env python3
"""Copies a TrueType font under another family name.

The harness stands in for the game's font, which the widget asks for by its
name ("$MAIN_Font"); Haxe takes an embedded font's name from the file's name
table. The new name table is appended and the table directory points to it.
"""
import struct
import sys


def name_table(name):
    records = []
    strings = b""
    for platform, encoding, language, data in (
        (1, 0, 0, name.encode("mac_roman")),
        (3, 1, 0x409, name.encode("utf-16-be")),
    ):
        for name_id in (1, 4, 6, 16):
            records.append((platform, encoding, language, name_id, len(data), len(strings)))
            strings += data
    records.sort()
    head = struct.pack(">HHH", 0, len(records), 6 + 12 * len(records))
    body = b"".join(struct.pack(">HHHHHH", *r) for r in records)
    return head + body + strings


def main(src, dst, name):
    font = bytearray(open(src, "rb").read())
    num_tables = struct.unpack_from(">H", font, 4)[0]
    table = name_table(name)
    while len(font) % 4:
        font += b"\0"
    offset = len(font)
    for i in range(num_tables):
        entry = 12 + 16 * i
        if font[entry:entry + 4] == b"name":
            struct.pack_into(">III", font, entry + 4, 0, offset, len(table))
            break
    else:
        sys.exit("no name table in " + src)
    font += table
    open(dst, "wb").write(font)


if __name__ == "__main__":
    main(*sys.argv[1:4])

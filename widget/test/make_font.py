#!/usr/bin/env python3
"""Makes the stand-in for the game's font from two TrueType fonts.

The widget asks for "$MAIN_Font" by name, and the game's font library has
every language's glyphs under that one name. No Debian font has Latin,
Cyrillic and Japanese glyphs together, so this takes each character from the
first font that has it (DejaVu Sans: Latin and Cyrillic; Droid Sans Fallback:
CJK), scales the outlines to the first font's units, and writes one font with
just those characters under the new family name.

  make_font.py OUT NAME FONT[:FONT...] TEXT_FILE...

The characters are those of the Latin, Latin-1, Latin Extended-A and Cyrillic
blocks, some punctuation, and every character of the text files: translation
files (UCS-2 LE) and JSON lines (the simulator's transcripts, whose strings may
hold escapes).
"""
import json
import struct
import sys


def tables(data):
    n = struct.unpack_from(">H", data, 4)[0]
    out = {}
    for i in range(n):
        tag, _, off, length = struct.unpack_from(">4sIII", data, 12 + 16 * i)
        out[tag.decode("latin1")] = data[off:off + length]
    return out


def read_cmap(t):
    n = struct.unpack_from(">H", t, 2)[0]
    best = None
    for i in range(n):
        platform, encoding, off = struct.unpack_from(">HHI", t, 4 + 8 * i)
        fmt = struct.unpack_from(">H", t, off)[0]
        if platform in (0, 3) and fmt in (4, 12) and (best is None or fmt == 12):
            best = (fmt, off)
    fmt, o = best
    m = {}
    if fmt == 12:
        for g in range(struct.unpack_from(">I", t, o + 12)[0]):
            a, b, gid = struct.unpack_from(">III", t, o + 16 + 12 * g)
            for c in range(a, b + 1):
                m[c] = gid + c - a
        return m
    seg = struct.unpack_from(">H", t, o + 6)[0] // 2
    ends = struct.unpack_from(">%dH" % seg, t, o + 14)
    starts = struct.unpack_from(">%dH" % seg, t, o + 16 + 2 * seg)
    deltas = struct.unpack_from(">%dh" % seg, t, o + 16 + 4 * seg)
    ro = o + 16 + 6 * seg
    ranges = struct.unpack_from(">%dH" % seg, t, ro)
    for i in range(seg):
        for c in range(starts[i], ends[i] + 1):
            if c == 0xFFFF:
                continue
            if ranges[i] == 0:
                gid = (c + deltas[i]) & 0xFFFF
            else:
                p = ro + 2 * i + ranges[i] + 2 * (c - starts[i])
                gid = struct.unpack_from(">H", t, p)[0]
                if gid:
                    gid = (gid + deltas[i]) & 0xFFFF
            if gid:
                m[c] = gid
    return m


class Font:
    def __init__(self, path):
        self.t = tables(open(path, "rb").read())
        head = self.t["head"]
        self.upem = struct.unpack_from(">H", head, 18)[0]
        long_loca = struct.unpack_from(">h", head, 50)[0] == 1
        count = struct.unpack_from(">H", self.t["maxp"], 4)[0]
        loca = self.t["loca"]
        if long_loca:
            self.loca = struct.unpack_from(">%dI" % (count + 1), loca)
        else:
            self.loca = [2 * v for v in struct.unpack_from(">%dH" % (count + 1), loca)]
        self.metrics_count = struct.unpack_from(">H", self.t["hhea"], 34)[0]
        self.cmap = read_cmap(self.t["cmap"])

    def advance(self, gid):
        i = min(gid, self.metrics_count - 1)
        return struct.unpack_from(">H", self.t["hmtx"], 4 * i)[0]

    # Contours of a glyph as lists of (x, y, on curve); composites flattened.
    def contours(self, gid, depth=0):
        g = self.t["glyf"][self.loca[gid]:self.loca[gid + 1]]
        if not g or depth > 8:
            return []
        n = struct.unpack_from(">h", g, 0)[0]
        if n >= 0:
            ends = struct.unpack_from(">%dH" % n, g, 10)
            p = 10 + 2 * n
            p += 2 + struct.unpack_from(">H", g, p)[0]
            total = ends[-1] + 1 if n else 0
            flags = []
            while len(flags) < total:
                f = g[p]
                p += 1
                flags.append(f)
                if f & 8:
                    flags.extend([f] * g[p])
                    p += 1
            coords = []
            for short, same in ((2, 16), (4, 32)):
                v, vals = 0, []
                for f in flags:
                    if f & short:
                        d = g[p]
                        p += 1
                        v += d if f & same else -d
                    elif not f & same:
                        v += struct.unpack_from(">h", g, p)[0]
                        p += 2
                    vals.append(v)
                coords.append(vals)
            out, start = [], 0
            for e in ends:
                out.append([(coords[0][i], coords[1][i], flags[i] & 1) for i in range(start, e + 1)])
                start = e + 1
            return out
        out, p, more = [], 10, True
        while more:
            f, sub = struct.unpack_from(">HH", g, p)
            p += 4
            if f & 1:
                dx, dy = struct.unpack_from(">hh", g, p)
                p += 4
            else:
                dx, dy = struct.unpack_from(">bb", g, p)
                p += 2
            a, b, c, d = 1.0, 0.0, 0.0, 1.0
            if f & 8:
                a = d = struct.unpack_from(">h", g, p)[0] / 16384
                p += 2
            elif f & 0x40:
                a, d = [v / 16384 for v in struct.unpack_from(">hh", g, p)]
                p += 4
            elif f & 0x80:
                a, b, c, d = [v / 16384 for v in struct.unpack_from(">hhhh", g, p)]
                p += 8
            for contour in self.contours(sub, depth + 1):
                out.append([(round(x * a + y * c + dx), round(x * b + y * d + dy), on) for x, y, on in contour])
            more = f & 0x20
        return out


def encode(contours):
    if not contours:
        return b""
    pts = [pt for c in contours for pt in c]
    xs, ys = [p[0] for p in pts], [p[1] for p in pts]
    out = struct.pack(">hhhhh", len(contours), min(xs), min(ys), max(xs), max(ys))
    end = -1
    for c in contours:
        end += len(c)
        out += struct.pack(">H", end)
    out += struct.pack(">H", 0)
    out += bytes(p[2] & 1 for p in pts)
    for axis in (0, 1):
        prev = 0
        for p in pts:
            out += struct.pack(">h", p[axis] - prev)
            prev = p[axis]
    while len(out) % 4:
        out += b"\0"
    return out


def name_table(name):
    records, strings = [], b""
    for platform, encoding, language, data in ((1, 0, 0, name.encode("mac_roman")), (3, 1, 0x409, name.encode("utf-16-be"))):
        for name_id in (1, 4, 6, 16):
            records.append((platform, encoding, language, name_id, len(data), len(strings)))
            strings += data
    records.sort()
    return struct.pack(">HHH", 0, len(records), 6 + 12 * len(records)) + b"".join(struct.pack(">6H", *r) for r in records) + strings


def cmap_table(chars):
    # Format 4, one segment per character plus the closing one.
    segs = [(c, c, gid) for c, gid in chars] + [(0xFFFF, 0xFFFF, 0)]
    n = len(segs)
    sub = struct.pack(">HHHHHHH", 4, 16 + 8 * n, 0, 2 * n, 0, 0, 0)
    sub += b"".join(struct.pack(">H", e) for _, e, _ in segs) + b"\0\0"
    sub += b"".join(struct.pack(">H", s) for s, _, _ in segs)
    sub += b"".join(struct.pack(">h", ((gid - s) + 0x8000) % 0x10000 - 0x8000 if gid else 1) for s, _, gid in segs)
    sub += b"\0\0" * n
    return struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def strings(v):
    if isinstance(v, str):
        yield v
    elif isinstance(v, list):
        for x in v:
            yield from strings(x)
    elif isinstance(v, dict):
        for k, x in v.items():
            yield k
            yield from strings(x)


def characters(paths):
    found = set(range(0x20, 0x7F)) | set(range(0xA0, 0x180)) | set(range(0x400, 0x460)) | set(range(0x2010, 0x2027)) | {0x221E}
    for path in paths:
        data = open(path, "rb").read()
        if data[:2] == b"\xff\xfe":
            found.update(ord(c) for c in data[2:].decode("utf-16-le"))
            continue
        for line in data.decode("utf-8").splitlines():
            if line.strip():
                for text in strings(json.loads(line)):
                    found.update(ord(c) for c in text)
    return sorted(c for c in found if 0x20 <= c < 0xFFFF and not 0xD800 <= c < 0xE000)


def main(out_path, family, font_paths, *text_paths):
    fonts = [Font(p) for p in font_paths.split(":")]
    base = fonts[0]
    wanted = characters(text_paths)
    glyphs, metrics, chars = [], [], []

    def add(font, gid):
        k = base.upem / font.upem
        contours = [[(round(x * k), round(y * k), on) for x, y, on in c] for c in font.contours(gid)]
        glyphs.append(encode(contours))
        xmin = min((p[0] for c in contours for p in c), default=0)
        metrics.append((round(font.advance(gid) * k), xmin))
        return contours

    add(base, 0)
    max_points = max_contours = 0
    for c in wanted:
        font = next((f for f in fonts if c in f.cmap), None)
        if font is None:
            continue
        contours = add(font, font.cmap[c])
        max_points = max(max_points, sum(len(x) for x in contours))
        max_contours = max(max_contours, len(contours))
        chars.append((c, len(glyphs) - 1))
    glyf, loca = b"", []
    for g in glyphs:
        loca.append(len(glyf))
        glyf += g
    loca.append(len(glyf))
    t = dict(base.t)
    head = bytearray(t["head"])
    struct.pack_into(">I", head, 8, 0)
    struct.pack_into(">h", head, 50, 1)
    hhea = bytearray(t["hhea"])
    struct.pack_into(">H", hhea, 34, len(metrics))
    maxp = struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, len(glyphs), max_points, max_contours, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0)
    new = {
        "OS/2": t["OS/2"], "cmap": cmap_table(chars), "glyf": glyf, "head": bytes(head), "hhea": bytes(hhea),
        "hmtx": b"".join(struct.pack(">Hh", a, l) for a, l in metrics), "loca": struct.pack(">%dI" % len(loca), *loca),
        "maxp": maxp, "name": name_table(family), "post": struct.pack(">IIhhIIIII", 0x00030000, 0, 0, 0, 0, 0, 0, 0, 0),
    }
    tags = sorted(new)
    entries = 1
    while entries * 2 <= len(tags):
        entries *= 2
    out = struct.pack(">IHHHH", 0x00010000, len(tags), entries * 16, entries.bit_length() - 1, len(tags) * 16 - entries * 16)
    offset = 12 + 16 * len(tags)
    body = b""
    for tag in tags:
        data = new[tag]
        out += struct.pack(">4sIII", tag.encode("latin1"), checksum(data), offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    font = bytearray(out + body)
    head_at = offset + sum(len(new[x]) + (-len(new[x]) % 4) for x in tags[:tags.index("head")])
    struct.pack_into(">I", font, head_at + 8, (0xB1B0AFBA - checksum(bytes(font))) & 0xFFFFFFFF)
    open(out_path, "wb").write(font)
    missing = [c for c in wanted if not any(c in f.cmap for f in fonts)]
    if missing:
        print("make_font: no font has %d of the characters, e.g. %s" % (len(missing), "".join(chr(c) for c in missing[:20])), file=sys.stderr)


if __name__ == "__main__":
    main(*sys.argv[1:])

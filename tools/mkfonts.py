#!/usr/bin/env python3
"""Generates src/platform/fonts_data.cpp: the 8x8, 8x14 and 8x16 code page 437 ROM fonts.

Reads Debian's console-setup-linux VGA fonts (Uni2-VGA8/14/16.psf.gz, PSF1 with a Unicode
table) and picks, for each code page 437 character, the glyph its Unicode code point names.
Glyphs a font lacks are drawn by hand below or redrawn from the sibling font.

usage: tools/mkfonts.py /work/shared/fonts src/platform/fonts_data.cpp
"""
import gzip
import os
import sys

# Code page 437 as shown on screen: 0x00 blank, 0x01-0x1F and 0x7F are the graphic symbols.
LOW = [0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
       0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
       0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC]


def cp437_unicode():
    table = list(LOW)
    for b in range(0x20, 0x100):
        table.append(ord(bytes([b]).decode('cp437')))
    table[0x7F] = 0x2302
    return table


# Hand-drawn glyphs, one hex byte per scan line, for characters the fonts lack or file only
# under a stand-in shape (the Unicode tables give arrows for the triangles 16, 17, 30, 31, and
# the 8-row font files most of its Greek letters under other shapes).
HAND = {
    8: {0x10: "80 E0 F8 FE F8 E0 80 00", 0x11: "02 0E 3E FE 3E 0E 02 00",
        0x1E: "00 10 38 7C FE FE 00 00", 0x1F: "00 FE FE 7C 38 10 00 00",
        0x9E: "F8 CC CC FA C6 CF C6 C7", 0xA9: "00 00 00 FC C0 C0 00 00",
        0xE0: "00 00 76 DC C8 DC 76 00", 0xE2: "FE C6 C0 C0 C0 C0 C0 00",
        0xE3: "00 FE 6C 6C 6C 6C 6C 00", 0xE4: "FE C6 60 30 60 C6 FE 00",
        0xE5: "00 00 7E D8 D8 D8 70 00", 0xE7: "00 76 DC 18 18 18 18 00",
        0xE8: "FC 30 78 CC CC 78 30 FC", 0xE9: "38 6C C6 FE C6 6C 38 00",
        0xEA: "38 6C C6 C6 6C 6C EE 00", 0xEB: "1E 30 18 7C CC CC 78 00",
        0xEC: "00 00 7E DB DB 7E 00 00", 0xED: "06 0C 7E DB DB 7E 60 C0",
        0xEE: "38 60 C0 F8 C0 60 38 00", 0xEF: "78 CC CC CC CC CC CC 00",
        0xF0: "00 FC 00 FC 00 FC 00 00"},
    14: {0x10: "00 00 80 C0 E0 F8 FE F8 E0 C0 80 00 00 00",
         0x1E: "00 00 00 10 38 38 7C 7C FE FE 00 00 00 00",
         0x1F: "00 00 00 FE FE 7C 7C 38 38 10 00 00 00 00",
         0x11: "00 00 02 06 0E 3E FE 3E 0E 06 02 00 00 00"},
    16: {0x10: "00 00 80 C0 E0 F0 F8 FE F8 F0 E0 C0 80 00 00 00",
         0x1E: "00 00 00 00 10 38 38 7C 7C FE FE 00 00 00 00 00",
         0x1F: "00 00 00 00 FE FE 7C 7C 38 38 10 00 00 00 00 00",
         0x11: "00 00 02 06 0E 1E 3E FE 3E 1E 0E 06 02 00 00 00",
         # half blocks are exact halves of the cell
         0xDC: "00 00 00 00 00 00 00 00 FF FF FF FF FF FF FF FF",
         0xDF: "FF FF FF FF FF FF FF FF 00 00 00 00 00 00 00 00",
         0xDD: " ".join(["F0"] * 16), 0xDE: " ".join(["0F"] * 16)},
}


# Arms (up, right, down, left) of the box-drawing characters 179-218: 0 none, 1 single,
# 2 double. The fonts draw the double ones as single lines, so all are drawn here from
# their arms, on the rows and columns of the fonts' own single lines.
BOX_ARMS = {
    179: (1, 0, 1, 0), 180: (1, 0, 1, 1), 181: (1, 0, 1, 2), 182: (2, 0, 2, 1),
    183: (0, 0, 2, 1), 184: (0, 0, 1, 2), 185: (2, 0, 2, 2), 186: (2, 0, 2, 0),
    187: (0, 0, 2, 2), 188: (2, 0, 0, 2), 189: (2, 0, 0, 1), 190: (1, 0, 0, 2),
    191: (0, 0, 1, 1), 192: (1, 1, 0, 0), 193: (1, 1, 0, 1), 194: (0, 1, 1, 1),
    195: (1, 1, 1, 0), 196: (0, 1, 0, 1), 197: (1, 1, 1, 1), 198: (1, 2, 1, 0),
    199: (2, 1, 2, 0), 200: (2, 2, 0, 0), 201: (0, 2, 2, 0), 202: (2, 2, 0, 2),
    203: (0, 2, 2, 2), 204: (2, 2, 2, 0), 205: (0, 2, 0, 2), 206: (2, 2, 2, 2),
    207: (1, 2, 0, 2), 208: (2, 1, 0, 1), 209: (0, 2, 1, 2), 210: (0, 1, 2, 1),
    211: (2, 1, 0, 0), 212: (1, 2, 0, 0), 213: (0, 2, 1, 0), 214: (0, 1, 2, 0),
    215: (2, 1, 2, 1), 216: (1, 2, 1, 2), 217: (1, 0, 0, 1), 218: (0, 1, 1, 0),
}


def box_glyph(h, arms, mid):
    """A box-drawing glyph: single lines on row `mid` and columns 3-4; double lines on rows
    mid-2 and mid, columns 2-3 and 5-6."""
    u, r, d, l = arms
    px = [[0] * 8 for _ in range(h)]

    def vline(cols, y0, y1):
        for y in range(y0, y1 + 1):
            for x in cols:
                px[y][x] = 1

    def hline(y, x0, x1):
        for x in range(x0, x1 + 1):
            px[y][x] = 1

    last = h - 1
    hs, ht, hb = mid, mid - 2, mid
    vs, vl, vr = (3, 4), (2, 3), (5, 6)
    v, hw = max(u, d), max(l, r)
    if v == 0:
        for y in ((hs,) if hw == 1 else (ht, hb)):
            hline(y, 0 if l else 3, 7 if r else 4)
    elif hw == 0:
        for cols in ((vs,) if v == 1 else (vl, vr)):
            vline(cols, 0 if u else mid, last if d else mid)
    elif v == 1 and hw == 1:
        if u: vline(vs, 0, hs)
        if d: vline(vs, hs, last)
        if r: hline(hs, 3, 7)
        if l: hline(hs, 0, 4)
    elif v == 1:  # single vertical, double horizontal
        through = l and r
        if u: vline(vs, 0, ht if through else hb)
        if d: vline(vs, hb if through else ht, last)
        for y in (ht, hb):
            if r: hline(y, 3, 7)
            if l: hline(y, 0, 4)
    elif hw == 1:  # double vertical, single horizontal
        through = u and d
        for cols in (vl, vr):
            if u: vline(cols, 0, hs)
            if d: vline(cols, hs, last)
        if r: hline(hs, vr[0] if through else vl[0], 7)
        if l: hline(hs, 0, vl[1] if through else vr[1])
    else:  # double both ways: each line stops where it meets its quadrant's corner
        if u: vline(vl, 0, ht if l else (last if d else hb))
        if d: vline(vl, hb if l else (0 if u else ht), last)
        if u: vline(vr, 0, ht if r else (last if d else hb))
        if d: vline(vr, hb if r else (0 if u else ht), last)
        if l: hline(ht, 0, vl[1] if u else (7 if r else vr[1]))
        if r: hline(ht, vr[0] if u else (0 if l else vl[0]), 7)
        if l: hline(hb, 0, vl[1] if d else (7 if r else vr[1]))
        if r: hline(hb, vr[0] if d else (0 if l else vl[0]), 7)
    return bytes(int("".join(map(str, row)), 2) for row in px)


def from_sibling(h, ch, fonts):
    """A glyph the h-row font lacks, redrawn from the sibling font: the 16-row glyphs are the
    14-row ones with two more rows below, so 14 takes the top 14 rows of 16 and 16 extends
    14 by continuing its last two rows (blank for most glyphs, the pattern for shades)."""
    if h == 14 and fonts.get(16, {}).get(ch) is not None:
        g = fonts[16][ch]
        if g[14] == 0 and g[15] == 0:
            return g[:14]
    if h == 16 and fonts.get(14, {}).get(ch) is not None:
        g = fonts[14][ch]
        return g + g[12:14]
    return None


def read_psf(path):
    data = gzip.open(path).read()
    if data[0:2] != b'\x36\x04':
        raise SystemExit(f"{path}: not a PSF1 font")
    mode, height = data[2], data[3]
    count = 512 if mode & 1 else 256
    glyphs = [data[4 + i * height: 4 + (i + 1) * height] for i in range(count)]
    by_code = {}
    if mode & 2:
        pos = 4 + count * height
        for g in range(count):
            in_seq = False
            while True:
                u = data[pos] | data[pos + 1] << 8
                pos += 2
                if u == 0xFFFF:
                    break
                if u == 0xFFFE:
                    in_seq = True  # combining sequences follow: not single characters
                elif not in_seq:
                    by_code.setdefault(u, g)
    return height, glyphs, by_code


def lookup(path):
    height, glyphs, by_code = read_psf(path)
    found = {}
    for ch, u in enumerate(cp437_unicode()):
        if ch == 0:
            found[ch] = bytes(height)
        elif u in by_code:
            found[ch] = glyphs[by_code[u]]
    return height, found


def main():
    src, dst = sys.argv[1], sys.argv[2]
    fonts = {}
    for h in (8, 14, 16):
        height, found = lookup(os.path.join(src, f"Uni2-VGA{h}.psf.gz"))
        assert height == h
        fonts[h] = found
    parts, notes = [], []
    for h in (8, 14, 16):
        table, hand, derived = [], [], []
        horiz = fonts[h][196]
        mid = [r for r in range(h) if horiz[r] == 0xFF]
        assert len(mid) == 1, "the single line of 196 must be one row"
        mid = mid[0]
        for ch, arms in BOX_ARMS.items():
            if 2 not in arms and box_glyph(h, arms, mid) != fonts[h][ch]:
                raise SystemExit(f"{h}-row font: drawn {ch} differs from the font's own")
        for ch in list(fonts[h]):
            if ch not in (0, 32, 255) and not any(fonts[h][ch]):
                del fonts[h][ch]  # a blank stand-in is no glyph
        for ch in range(256):
            if ch in BOX_ARMS:
                g = box_glyph(h, BOX_ARMS[ch], mid)
                if 2 in BOX_ARMS[ch]:
                    hand.append(ch)
            elif ch in HAND[h]:
                g = bytes(int(b, 16) for b in HAND[h][ch].split())
                assert len(g) == h
                hand.append(ch)
            elif ch in fonts[h]:
                g = fonts[h][ch]
            else:
                g = from_sibling(h, ch, fonts)
                if g is None:
                    raise SystemExit(f"{h}-row font: no glyph for code page 437 character {ch}")
                derived.append(ch)
            table.append(g)
        seen = {}
        for ch, g in enumerate(table):
            if ch not in (0, 32, 255) and g in seen:
                raise SystemExit(f"{h}-row font: {ch} has the glyph of {seen[g]}")
            seen.setdefault(g, ch)
        name = f"Uni2-VGA{h}"
        notes.append(f"// {name}: drawn here {', '.join(map(str, hand))}"
                     + (f"; redrawn from the sibling font {', '.join(map(str, derived))}."
                        if derived else "."))
        lines = [f"const uint8_t kFont8x{h}[256 * {h}] = {{"]
        for ch, g in enumerate(table):
            lines.append("    " + ", ".join(f"0x{b:02X}" for b in g) + f",  // {ch}")
        lines.append("};")
        parts.append("\n".join(lines))
    with open(dst, "w") as f:
        f.write("// Generated by tools/mkfonts.py from Debian console-setup-linux 1.221 fonts\n")
        f.write("// Uni2-VGA8, Uni2-VGA14, Uni2-VGA16 (public domain), mapped to code page 437.\n")
        for n in notes:
            f.write(n + "\n")
        f.write("// Do not edit: run the tool again.\n")
        f.write('#include "platform/fonts.h"\n\nnamespace pc {\n\n')
        f.write("\n\n".join(parts))
        f.write("\n\n}  // namespace pc\n")


if __name__ == "__main__":
    main()

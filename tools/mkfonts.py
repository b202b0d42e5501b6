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
# under a stand-in shape (the Unicode table gives the arrow glyph for the triangles 16 and 17).
HAND = {
    8: {0x10: "80 E0 F8 FE F8 E0 80 00", 0x11: "02 0E 3E FE 3E 0E 02 00",
        0x9E: "F8 CC CC FA C6 CF C6 C7", 0xA9: "00 00 00 FC C0 C0 00 00",
        0xEC: "00 00 7E DB DB 7E 00 00", 0xEF: "78 CC CC CC CC CC CC 00",
        0xF0: "00 FC 00 FC 00 FC 00 00"},
    14: {0x10: "00 00 80 C0 E0 F8 FE F8 E0 C0 80 00 00 00",
         0x11: "00 00 02 06 0E 3E FE 3E 0E 06 02 00 00 00"},
    16: {0x10: "00 00 80 C0 E0 F0 F8 FE F8 F0 E0 C0 80 00 00 00",
         0x11: "00 00 02 06 0E 1E 3E FE 3E 1E 0E 06 02 00 00 00",
         # half blocks are exact halves of the cell
         0xDC: "00 00 00 00 00 00 00 00 FF FF FF FF FF FF FF FF",
         0xDF: "FF FF FF FF FF FF FF FF 00 00 00 00 00 00 00 00",
         0xDD: " ".join(["F0"] * 16), 0xDE: " ".join(["0F"] * 16)},
}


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
        for ch in range(256):
            if ch in HAND[h]:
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
        name = f"Uni2-VGA{h}"
        notes.append(f"// {name}: drawn by hand {', '.join(map(str, hand))}"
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

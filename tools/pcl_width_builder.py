#!/usr/bin/env python3
"""Builds pclprint/detail/width_tables.h: the proportional widths of the
printers' resident Latin faces, in 128ths of the full character advance, for
the characters 0x21..0x7E and the ten Latin faces of each printer family.

The printers' own metrics are not at hand. Each face takes the advance widths
of a free face with the same role (Liberation Serif for the Times faces
16901 and 4101, Liberation Sans for Arial 16602 and Univers 4148, Liberation
Sans Narrow Italic for the script face 4297), read straight from the font's
hmtx table. A face's column is then scaled by the one factor that best fits
the rows whose printer values are known ('!', '0', 'A', 'W', 'i'), and those
rows keep their known values exactly.

Run: tools/pcl_width_builder.py > pclprint/detail/width_tables.h
     tools/pcl_width_builder.py --check pclprint/detail/width_tables.h
"""
import io
import struct
import sys

FONT_DIR = "/usr/share/fonts/truetype/liberation/"

# Face n of each family: the free face that stands for it.
HP_FACES = ["LiberationSerif-Regular", "LiberationSerif-Italic", "LiberationSerif-Bold",
            "LiberationSans-Bold", "LiberationSerif-Italic", "LiberationSerif-Regular",
            "LiberationSans-Regular", "LiberationSans-Italic", "LiberationSansNarrow-Italic",
            "LiberationSerif-Regular"]
LX_FACES = ["LiberationSerif-Regular", "LiberationSerif-Italic", "LiberationSerif-Bold",
            "LiberationSans-Bold", "LiberationSerif-BoldItalic", "LiberationSans-Bold",
            "LiberationSans-Regular", "LiberationSans-Italic", "LiberationSerif-Regular",
            "LiberationSerif-Regular"]

KNOWN_HP = {
    "!": [42, 42, 42, 45, 43, 42, 36, 36, 36, 42],
    "0": [63, 63, 63, 85, 63, 63, 69, 69, 45, 63],
    "A": [91, 79, 91, 98, 75, 91, 85, 85, 57, 91],
    "W": [121, 106, 127, 124, 105, 118, 122, 122, 75, 118],
    "i": [37, 37, 36, 36, 37, 36, 28, 28, 24, 36],
}
KNOWN_LX = {
    "!": [54, 71, 61, 57, 67, 58, 51, 74, 54, 54],
    "0": [67, 68, 65, 68, 65, 68, 68, 75, 67, 67],
    "A": [99, 87, 96, 94, 93, 94, 90, 90, 99, 99],
    "W": [125, 117, 124, 122, 119, 122, 122, 122, 125, 125],
    "i": [44, 35, 35, 46, 44, 44, 38, 42, 44, 44],
}


def table(data, tag):
    count = struct.unpack(">H", data[4:6])[0]
    for i in range(count):
        rec = data[12 + 16 * i:28 + 16 * i]
        if rec[:4] == tag:
            offset, length = struct.unpack(">II", rec[8:16])
            return data[offset:offset + length]
    raise KeyError(tag)


def cmap_format4(data):
    cmap = table(data, b"cmap")
    count = struct.unpack(">H", cmap[2:4])[0]
    for i in range(count):
        platform, encoding, offset = struct.unpack(">HHI", cmap[4 + 8 * i:12 + 8 * i])
        if platform == 3 and encoding == 1:
            sub = cmap[offset:]
            if struct.unpack(">H", sub[:2])[0] == 4:
                return sub
    raise KeyError("cmap 3/1 format 4")


def glyph_of(sub, code):
    segs = struct.unpack(">H", sub[6:8])[0] // 2
    ends = struct.unpack(">%dH" % segs, sub[14:14 + 2 * segs])
    base = 16 + 2 * segs
    starts = struct.unpack(">%dH" % segs, sub[base:base + 2 * segs])
    deltas = struct.unpack(">%dh" % segs, sub[base + 2 * segs:base + 4 * segs])
    ranges_at = base + 4 * segs
    ranges = struct.unpack(">%dH" % segs, sub[ranges_at:ranges_at + 2 * segs])
    for s in range(segs):
        if starts[s] <= code <= ends[s]:
            if ranges[s] == 0:
                return (code + deltas[s]) & 0xFFFF
            at = ranges_at + 2 * s + ranges[s] + 2 * (code - starts[s])
            glyph = struct.unpack(">H", sub[at:at + 2])[0]
            return (glyph + deltas[s]) & 0xFFFF if glyph else 0
    return 0


def advances(name):
    with open(FONT_DIR + name + ".ttf", "rb") as f:
        data = f.read()
    units = struct.unpack(">H", table(data, b"head")[18:20])[0]
    metrics = struct.unpack(">H", table(data, b"hhea")[34:36])[0]
    hmtx = table(data, b"hmtx")
    sub = cmap_format4(data)
    result = {}
    for code in range(0x21, 0x7F):
        glyph = min(glyph_of(sub, code), metrics - 1)
        advance = struct.unpack(">H", hmtx[4 * glyph:4 * glyph + 2])[0]
        result[chr(code)] = advance * 128.0 / units
    return result


def family(faces, known):
    columns = []
    for n, face in enumerate(faces):
        free = advances(face)
        scale = sum(known[c][n] * free[c] for c in known) / sum(free[c] ** 2 for c in known)
        column = {}
        for code in range(0x21, 0x7F):
            c = chr(code)
            value = known[c][n] if c in known else int(round(free[c] * scale))
            column[c] = max(1, min(128, value))
        columns.append(column)
    return columns


def emit(name, columns):
    print("inline constexpr uint8_t %s[94][10] = {" % name)
    for code in range(0x21, 0x7F):
        c = chr(code)
        values = ", ".join("%3d" % columns[n][c] for n in range(10))
        shown = c if c != "\\" else "backslash"
        print("    {%s},  // %s" % (values, shown))
    print("};")


def generate():
    print("// Generated by tools/pcl_width_builder.py: do not edit.")
    print("// Proportional widths of the Latin faces 0-9, in 128ths of the full")
    print("// character advance, for the characters 0x21..0x7E (row = code - 0x21).")
    print("#pragma once")
    print("// clang-format off")
    print()
    print("#include <cstdint>")
    print()
    print("namespace qivopcl::detail {")
    print()
    emit("HP_WIDTHS", family(HP_FACES, KNOWN_HP))
    print()
    emit("LX_WIDTHS", family(LX_FACES, KNOWN_LX))
    print()
    print("}  // namespace qivopcl::detail")
    print("// clang-format on")


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        out = io.StringIO()
        saved, sys.stdout = sys.stdout, out
        try:
            generate()
        finally:
            sys.stdout = saved
        with open(sys.argv[2], encoding="ascii") as f:
            if f.read() != out.getvalue():
                print("%s differs from what the builder makes" % sys.argv[2], file=sys.stderr)
                return 1
        return 0
    generate()
    return 0


if __name__ == "__main__":
    sys.exit(main())

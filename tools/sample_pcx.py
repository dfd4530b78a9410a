#!/usr/bin/env python3
"""Draws data/samples/COLOURS.PCX: a 16-colour PCX (four planes of one bit)
of 160 x 100 pixels, the 16 colours of the standard EGA/VGA palette as bands
with a white disc, for the demo of PCXMONO and the toolbox's rotation.

    tools/sample_pcx.py data/samples/COLOURS.PCX
"""
import struct
import sys

WIDTH, HEIGHT = 160, 100
PALETTE = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
]


def colour(x, y):
    if (x - 80) ** 2 + (y - 50) ** 2 < 22 ** 2:
        return 15
    return (x // 10) % 16


def encode(line):
    out = bytearray()
    i = 0
    while i < len(line):
        n = 1
        while i + n < len(line) and n < 63 and line[i + n] == line[i]:
            n += 1
        if n > 1 or line[i] >= 0xC0:
            out += bytes([0xC0 | n, line[i]])
        else:
            out.append(line[i])
        i += n
    return out


def main():
    bytes_per_line = (WIDTH + 15) // 16 * 2
    header = bytearray(128)
    header[0:4] = bytes([10, 5, 1, 1])
    struct.pack_into("<HHHHHH", header, 4, 0, 0, WIDTH - 1, HEIGHT - 1, 96, 96)
    for i, (r, g, b) in enumerate(PALETTE):
        header[16 + 3 * i:19 + 3 * i] = bytes([r, g, b])
    header[65] = 4
    struct.pack_into("<HH", header, 66, bytes_per_line, 1)
    data = bytearray(header)
    for y in range(HEIGHT):
        for plane in range(4):
            line = bytearray(bytes_per_line)
            for x in range(WIDTH):
                if colour(x, y) >> plane & 1:
                    line[x // 8] |= 0x80 >> (x % 8)
            data += encode(line)
    with open(sys.argv[1], "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Builds common/detail/tableline_shapes.h, the shape tables of the table-line
characters, from the Unicode names of the characters themselves.

Each GB2312 row-9 box-drawing character (lead byte 0xA9) is decoded with the
system's iconv; its Unicode name ("BOX DRAWINGS UP HEAVY AND RIGHT DOWN
LIGHT") says which arms it has and how heavy each is. From that come:

  - the arm byte of every table-line character (two bits per arm: right, up,
    left, down; 0 none, 1 thin, 2 thick);
  - the 64-byte transpose table for second bytes 0xB0..0xEF (each entry the
    transposed character's second byte minus 0x82);
  - the arm byte of every code page 437 line character (single = 1,
    double = 2), so that tests can check the English pairs keep the shape.

Usage:
  tableline_builder.py --output common/detail/tableline_shapes.h
  tableline_builder.py --check  common/detail/tableline_shapes.h
"""

import argparse
import subprocess
import sys
import unicodedata

ARM_SHIFT = {"RIGHT": 0, "UP": 2, "LEFT": 4, "DOWN": 6}
DIRECTIONS = {
    "RIGHT": ["RIGHT"],
    "UP": ["UP"],
    "LEFT": ["LEFT"],
    "DOWN": ["DOWN"],
    "HORIZONTAL": ["LEFT", "RIGHT"],
    "VERTICAL": ["UP", "DOWN"],
}
WEIGHTS = {"LIGHT": 1, "SINGLE": 1, "HEAVY": 2, "DOUBLE": 2}

# Second bytes of the table-line characters: the dashed lines 0xA8..0xAF are
# box-drawing characters too, but no table draws with them.
TABLE_SECOND_BYTES = list(range(0xA4, 0xA8)) + list(range(0xB0, 0xF0))


def decode(data: bytes, charset: str) -> str:
    """Decodes with the system's iconv, the converter the machine uses."""
    result = subprocess.run(
        ["iconv", "-f", charset, "-t", "UTF-8"], input=data, capture_output=True, check=True
    )
    return result.stdout.decode("utf-8")


def arms_of_name(name: str) -> dict:
    """Reads the arm weights out of a box-drawing name.

    Two grammars occur: a weight before all directions ("HEAVY DOWN AND
    RIGHT", "LIGHT VERTICAL AND HORIZONTAL") and directions each followed by
    their weight ("LEFT UP HEAVY AND RIGHT DOWN LIGHT").
    """
    prefix = "BOX DRAWINGS "
    if not name.startswith(prefix):
        raise ValueError(f"not a box-drawing name: {name}")
    words = [w for w in name[len(prefix):].split() if w != "AND"]
    arms = {}
    if words[0] in WEIGHTS:
        weight = WEIGHTS[words[0]]
        for word in words[1:]:
            if word not in DIRECTIONS:
                raise ValueError(f"unexpected word {word!r} in {name}")
            for d in DIRECTIONS[word]:
                arms[d] = weight
        return arms
    pending = []
    for word in words:
        if word in DIRECTIONS:
            pending.extend(DIRECTIONS[word])
        elif word in WEIGHTS:
            if not pending:
                raise ValueError(f"weight without direction in {name}")
            for d in pending:
                arms[d] = WEIGHTS[word]
            pending = []
        else:
            raise ValueError(f"unexpected word {word!r} in {name}")
    if pending:
        raise ValueError(f"direction without weight in {name}")
    return arms


def arm_byte(arms: dict) -> int:
    value = 0
    for direction, weight in arms.items():
        value |= weight << ARM_SHIFT[direction]
    return value


def row9_arms() -> dict:
    """Second byte -> arm byte for the 68 table-line characters."""
    table = {}
    for second in TABLE_SECOND_BYTES:
        ch = decode(bytes([0xA9, second]), "GB2312")
        if len(ch) != 1:
            raise ValueError(f"0xA9 0x{second:02X} does not decode to one character")
        table[second] = arm_byte(arms_of_name(unicodedata.name(ch)))
    return table


def cp437_arms() -> dict:
    """Byte -> arm byte for the code page 437 line characters 0xB3..0xDA."""
    table = {}
    for byte in range(0xB3, 0xDB):
        ch = decode(bytes([byte]), "CP437")
        name = unicodedata.name(ch)
        if name.startswith("BOX DRAWINGS "):
            table[byte] = arm_byte(arms_of_name(name))
    return table


def transposed(arms: int) -> int:
    """Mirror in the main diagonal: up <-> left, down <-> right."""
    right = arms & 3
    up = (arms >> 2) & 3
    left = (arms >> 4) & 3
    down = (arms >> 6) & 3
    return left << 2 | up << 4 | down << 0 | right << 6


def transpose_table(arms: dict) -> list:
    by_shape = {}
    for second, value in arms.items():
        if value in by_shape:
            raise ValueError(f"two characters share the shape 0x{value:02X}")
        by_shape[value] = second
    entries = []
    for second in range(0xB0, 0xF0):
        target = by_shape[transposed(arms[second])]
        entries.append(target - 0x82)
    return entries


def format_bytes(values, per_line=16, indent="    "):
    lines = []
    for i in range(0, len(values), per_line):
        chunk = ", ".join(f"0x{v:02X}" for v in values[i:i + per_line])
        lines.append(f"{indent}{chunk},")
    return "\n".join(lines)


def render() -> str:
    arms = row9_arms()
    arms256 = [arms.get(i, 0) for i in range(256)]
    cp437 = cp437_arms()
    cp437_256 = [cp437.get(i, 0) for i in range(256)]
    transpose = transpose_table(arms)
    return f"""// Generated by tools/tableline_builder.py from the Unicode names of the
// GB2312 row-9 box-drawing characters and of the code page 437 line
// characters. Do not edit: run the builder (a test checks that they agree).
#pragma once

#include <cstdint>

namespace qivo::detail {{

// Arms of each table-line character by its second byte: bits 0-1 right,
// 2-3 up, 4-5 left, 6-7 down; 0 no arm, 1 thin, 2 thick.
inline constexpr uint8_t ROW9_ARMS[256] = {{
{format_bytes(arms256)}
}};

// Second byte 0xB0 + i transposes to TRANSPOSE_MINUS82[i] + 0x82.
inline constexpr uint8_t TRANSPOSE_MINUS82[64] = {{
{format_bytes(transpose)}
}};

// Arms of each code page 437 line character (1 single, 2 double).
inline constexpr uint8_t CP437_ARMS[256] = {{
{format_bytes(cp437_256)}
}};

}}  // namespace qivo::detail
"""


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    group = parser.add_mutually_exclusive_group(required=True)
    group.add_argument("--output", help="write the header")
    group.add_argument("--check", help="compare the header with a fresh build")
    args = parser.parse_args()
    text = render()
    if args.output:
        with open(args.output, "w", encoding="utf-8") as f:
            f.write(text)
        return 0
    with open(args.check, encoding="utf-8") as f:
        current = f.read()
    if current != text:
        print(f"{args.check} is stale: run tools/tableline_builder.py --output {args.check}",
              file=sys.stderr)
        return 1
    print(f"{args.check} agrees with the character names")
    return 0


if __name__ == "__main__":
    sys.exit(main())

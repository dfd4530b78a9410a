#!/usr/bin/env python3
"""Writes the TrueType font of `qivo export font` with fontTools.

usage: ttf_writer.py OUT.ttf < glyphs

The glyphs come on standard input as qivo export hands them over, in font
units with y up:
    family NAME / style NAME / source TEXT / em N / descent N
    G <code point>            a glyph, then one line per closed contour:
    C x y x y ...
Every glyph is one em wide. The contours are polygons (the font service
flattens its curves), so every point is on the curve.
"""
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen


def read(stream):
    info, glyphs, current = {}, {}, None
    for line in stream:
        words = line.split()
        if not words:
            continue
        if words[0] == "G":
            current = glyphs.setdefault(int(words[1]), [])
        elif words[0] == "C" and current is not None:
            xy = [int(v) for v in words[1:]]
            points = [(xy[i], xy[i + 1]) for i in range(0, len(xy) - 1, 2)]
            # No point twice in a row, nor the last on the first.
            clean = [p for i, p in enumerate(points) if i == 0 or p != points[i - 1]]
            while len(clean) > 1 and clean[-1] == clean[0]:
                clean.pop()
            if len(clean) >= 3:
                current.append(clean)
        else:
            info[words[0]] = line.split(None, 1)[1].strip() if len(words) > 1 else ""
    return info, glyphs


def main():
    out = sys.argv[1]
    info, glyphs = read(sys.stdin)
    em, descent = int(info["em"]), int(info["descent"])
    order = [".notdef"] + ["uni%04X" % cp for cp in sorted(glyphs)]
    fb = FontBuilder(em, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({cp: "uni%04X" % cp for cp in glyphs})
    shapes = {}
    pen = TTGlyphPen(None)
    shapes[".notdef"] = pen.glyph()
    for cp, contours in glyphs.items():
        pen = TTGlyphPen(None)
        for contour in contours:
            pen.moveTo(contour[0])
            for p in contour[1:]:
                pen.lineTo(p)
            pen.closePath()
        shapes["uni%04X" % cp] = pen.glyph()
    fb.setupGlyf(shapes)
    # The left side bearing is each glyph's own xMin: a renderer places the
    # outline by it.
    glyf = fb.font["glyf"]
    fb.setupHorizontalMetrics({name: (em, getattr(glyf[name], "xMin", 0)) for name in order})
    fb.setupHorizontalHeader(ascent=em - descent, descent=-descent)
    family, style = info.get("family", "QIVO"), info.get("style", "Regular")
    fb.setupNameTable({
        "familyName": family,
        "styleName": style,
        "uniqueFontIdentifier": "%s %s from %s" % (family, style, info.get("source", "")),
        "fullName": "%s %s" % (family, style),
        "psName": (family + "-" + style).replace(" ", ""),
        "version": "Version 1.0",
        "description": "Exported by qivo export font from " + info.get("source", "a library"),
    })
    fb.setupOS2(sTypoAscender=em - descent, sTypoDescender=-descent, usWinAscent=em - descent,
                usWinDescent=descent)
    fb.setupPost()
    fb.save(out)


if __name__ == "__main__":
    main()

#!/usr/bin/env bash
# The graphics screen in a terminal without image protocols (tmux): QIVOZZ's
# editor shows its text as text and its pictures as block symbols, one cell
# for 8 x 16 pixels, in the screen's own colours. The glyph preview must be
# recognisable: the pixels the symbols and their colours draw are compared
# with the glyph's pixels in the machine's own dump of the same screen.
set -euo pipefail
session=graphics
source "$(dirname "$0")/tmux_common.sh"
dos="$bin/../dos"
mkdir -p "$work/c" "$work/q" "$work/shots"
for f in QIVOZZ.EXE QIVOFONT.EXE QIVOFONT.DAT QIVOFONT.CFG QIVOHZ.DAT HZK16; do
  [ -f "$dos/$f" ] || { echo "$f is missing from the build"; exit 1; }
  cp "$dos/$f" "$work/q/"
done
# D7FA:口U40木D50 in GB2312.
printf '\xd7\xfa:\xbf\xdaU40\xc4\xbeD50\r\n' > "$work/q/QIVOZZ.HZK"

tmux -L "$socket" -f /dev/null new-session -d -s "$session" -x 100 -y 32 \
  "cd '$work/c' && LANG=C.UTF-8 QIVO_XMS=16M QIVO_DRIVES='C=$work/c' QIVO_HOME='$work/q' QIVO_SCREEN='$work/shots' '$bin/qivozz'; echo \"EXIT=\$?\"; sleep 60"
wait_for '回车键选择'
tmux -L "$socket" send-keys -t "$session" Enter
wait_for '替代字 D7FA'
sleep 0.5
tmux -L "$socket" capture-pane -e -p -t "$session" > "$work/editor.ansi"
tmux -L "$socket" send-keys -t "$session" Escape
wait_for 'EXIT='

out="$bin/../tests/e2e"
mkdir -p "$out"
"$py" - "$work" "$out" <<'PY'
import glob, re, sys, unicodedata
from PIL import Image

work, out = sys.argv[1], sys.argv[2]
# The last graphics dump is the editor as the capture saw it (the program
# went back to the text screen after).
shots = sorted(glob.glob(f"{work}/shots/*.png"))
if not shots:
    sys.exit("no dump of the graphics screen")
picture = Image.open(shots[-1]).convert("RGB")
pixels = picture.load()

# The capture: per cell its character and its colours (SGR numbers).
ANSI_OF_DOS = [0, 4, 2, 6, 1, 5, 3, 7]
def dos_of_ansi(n):
    return ANSI_OF_DOS.index(n % 8) + (8 if n >= 8 else 0)
rows = []
for line in open(f"{work}/editor.ansi", encoding="utf-8").read().split("\n")[:30]:
    cells, fg, bg = [], 7, 0
    for token in re.findall(r"\x1b\[[0-9;]*m|.", line):
        if token.startswith("\x1b["):
            codes = [int(x) if x else 0 for x in token[2:-1].split(";")]
            i = 0
            while i < len(codes):
                k = codes[i]
                if k == 0: fg, bg = 7, 0
                elif 30 <= k <= 37: fg = k - 30
                elif 90 <= k <= 97: fg = k - 90 + 8
                elif 40 <= k <= 47: bg = k - 40
                elif 100 <= k <= 107: bg = k - 100 + 8
                elif k in (39,): fg = 7
                elif k in (49,): bg = 0
                elif k in (38, 48) and i + 2 < len(codes) and codes[i + 1] == 5:
                    n = codes[i + 2]
                    if k == 38: fg = n
                    else: bg = n
                    i += 2
                i += 1
            continue
        width = 2 if unicodedata.east_asian_width(token) in "WF" else 1
        cells.append((token, dos_of_ansi(fg), dos_of_ansi(bg)))
        if width == 2: cells.append(("", dos_of_ansi(fg), dos_of_ansi(bg)))
    rows.append(cells)

# The parts of a cell a block element covers, in eighths (left, top, right, bottom).
def cover(ch):
    cp = ord(ch)
    if ch == " ": return []
    if cp == 0x2588: return [(0, 0, 8, 8)]
    if cp == 0x2580: return [(0, 0, 8, 4)]
    if 0x2581 <= cp <= 0x2587: return [(0, 8 - (cp - 0x2580), 8, 8)]
    if 0x2589 <= cp <= 0x258F: return [(0, 0, 8 - (cp - 0x2588), 8)]
    if cp == 0x2590: return [(4, 0, 8, 8)]
    if cp == 0x2594: return [(0, 0, 8, 1)]
    if cp == 0x2595: return [(7, 0, 8, 8)]
    quads = {0x2596: "3", 0x2597: "4", 0x2598: "1", 0x2599: "134", 0x259A: "14",
             0x259B: "123", 0x259C: "124", 0x259D: "2", 0x259E: "23", 0x259F: "234"}
    if cp in quads:
        boxes = {"1": (0, 0, 4, 4), "2": (4, 0, 8, 4), "3": (0, 4, 4, 8), "4": (4, 4, 8, 8)}
        return [boxes[q] for q in quads[cp]]
    raise ValueError(f"not a block symbol: U+{cp:04X}")

def dark(rgb):
    return sum(rgb) < 200

# The preview: 128 x 128 pixels at (448, 146); its whole cells are columns
# 56..71 and rows 10..16 (the row under it carries text).
PALETTE = [(0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0), (170, 0, 170),
           (170, 85, 0), (170, 170, 170), (85, 85, 85), (85, 85, 255), (85, 255, 85),
           (85, 255, 255), (255, 85, 85), (255, 85, 255), (255, 255, 85), (255, 255, 255)]
drawn = Image.new("RGB", (128, 112))
agree = total = glyph_dark = drawn_dark = 0
for cy in range(10, 17):
    for cx in range(56, 72):
        ch, fg, bg = rows[cy][cx]
        boxes = cover(ch)
        for py in range(16):
            for px in range(8):
                ex, ey = px, py // 2  # eighths of the cell
                inked = any(l <= ex < r and t <= ey < b for l, t, r, b in boxes)
                colour = fg if inked else bg
                drawn.putpixel(((cx - 56) * 8 + px, (cy - 10) * 16 + py), PALETTE[colour])
                shown_dark = colour in (0, 8)
                real_dark = dark(pixels[cx * 8 + px, cy * 16 + py])
                total += 1
                agree += shown_dark == real_dark
                glyph_dark += real_dark
                drawn_dark += real_dark and shown_dark
# For a look: what the symbols draw beside the glyph's own pixels.
drawn.resize((256, 224), Image.NEAREST).save(f"{out}/qivozz_preview_symbols.png")
picture.crop((448, 160, 576, 272)).resize((256, 224), Image.NEAREST).save(
    f"{out}/qivozz_preview_pixels.png")
failures = []
if glyph_dark < 500:
    failures.append(f"the preview holds no glyph ({glyph_dark} dark pixels)")
if agree / total < 0.9:
    failures.append(f"the symbols match {agree}/{total} of the preview's pixels")
if drawn_dark / max(glyph_dark, 1) < 0.8:
    failures.append(f"the symbols draw {drawn_dark} of the glyph's {glyph_dark} pixels")
text = "".join(c[0] for c in rows[8])
if "替代字 D7FA" not in text:
    failures.append(f"the text row is not text: {text!r}")
if failures:
    print("\n".join(failures))
    print(open(f"{work}/editor.ansi", encoding="utf-8").read())
    sys.exit(1)
print(f"the preview in block symbols matches {100 * agree / total:.1f}% of its pixels "
      f"and draws {100 * drawn_dark / glyph_dark:.1f}% of the glyph")
PY

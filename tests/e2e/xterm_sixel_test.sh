#!/usr/bin/env bash
# The graphics screen in a real sixel terminal: xterm as a VT340 under a
# virtual X server, 80 x 25. QIVOZZ's editor (640 x 480) must be shown whole:
# fitted to the terminal's pixels above its last row, its aspect kept, its
# top row at the top (nothing scrolled away), the picture the machine's own
# dump of the same screen.
set -euo pipefail
bin=$(cd "${1:?usage: $0 BUILD_BIN_DIR}" && pwd)
for tool in Xvfb xterm xwdtopnm; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
py=/usr/bin/python3
work=$(mktemp -d)
xvfb_pid=""
xterm_pid=""
cleanup() {
  [ -n "$xterm_pid" ] && kill "$xterm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

dos="$bin/../dos"
mkdir -p "$work/c" "$work/q" "$work/shots" "$work/fb"
for f in QIVOZZ.EXE QIVOFONT.EXE QIVOFONT.DAT QIVOFONT.CFG QIVOHZ.DAT HZK16; do
  [ -f "$dos/$f" ] || { echo "$f is missing from the build"; exit 1; }
  cp "$dos/$f" "$work/q/"
done
printf '\xd7\xfa:\xbf\xdaU40\xc4\xbeD50\r\n' > "$work/q/QIVOZZ.HZK"

Xvfb -displayfd 3 -screen 0 800x600x24 -fbdir "$work/fb" -nolisten tcp 3> "$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; exit 1; }
display=":$(cat "$work/display")"

cat > "$work/run.sh" <<RUN
#!/bin/sh
cd '$work/c' && LANG=C.UTF-8 QIVO_XMS=16M QIVO_DRIVES='C=$work/c' QIVO_HOME='$work/q' \
  QIVO_SCREEN='$work/shots' QIVO_KEYS='{Enter}{wait 600}' '$bin/qivozz' 2> '$work/err.txt'
echo "\$?" > '$work/exit.txt'
RUN
chmod +x "$work/run.sh"
DISPLAY="$display" xterm -ti vt340 -geometry 80x25+0+0 -bg '#203040' -fg white \
  -e "$work/run.sh" &
xterm_pid=$!

# Until the editor's picture is in the terminal: its grey preview shows.
shown=""
for _ in $(seq 150); do
  if xwdtopnm "$work/fb/Xvfb_screen0" > "$work/screen.ppm" 2>/dev/null &&
     "$py" - "$work/screen.ppm" <<'PY'
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert("RGB")
grey = sum(1 for p in im.getdata() if all(abs(c - 170) < 24 for c in p))
sys.exit(0 if grey > 2000 else 1)
PY
  then shown=yes; break; fi
  sleep 0.2
done
[ -n "$shown" ] || { echo "the editor never showed in xterm"; cat "$work/err.txt" 2>/dev/null; exit 1; }
sleep 0.5
xwdtopnm "$work/fb/Xvfb_screen0" > "$work/screen.ppm" 2>/dev/null
out="$bin/../tests/e2e"
mkdir -p "$out"

"$py" - "$work" "$out" <<'PY'
import glob, sys
from PIL import Image

work, out = sys.argv[1], sys.argv[2]
screen = Image.open(f"{work}/screen.ppm").convert("RGB")
shots = sorted(glob.glob(f"{work}/shots/*.png"))
dump = Image.open(shots[-1]).convert("RGB")
screen.save(f"{out}/xterm_sixel_80x25.png")

def bbox(image, test):
    px = image.load()
    xs, ys = [], []
    for y in range(image.size[1]):
        for x in range(image.size[0]):
            if test(px[x, y]):
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys), max(xs) + 1, max(ys) + 1) if xs else None

terminal_bg = (0x20, 0x30, 0x40)
window = bbox(screen, lambda p: p != (0, 0, 0))
teal = lambda p: p[0] < 60 and p[1] > 120 and p[2] > 120 and abs(p[1] - p[2]) < 40
shown, real = bbox(screen, teal), bbox(dump, teal)
failures = []
if not shown:
    sys.exit("no picture in the terminal")
scale_x = (shown[2] - shown[0]) / (real[2] - real[0])
scale_y = (shown[3] - shown[1]) / (real[3] - real[1])
left, top = shown[0] - real[0] * scale_x, shown[1] - real[1] * scale_y
width, height = 640 * scale_x, 480 * scale_y
if abs(scale_x - scale_y) > 0.03 * scale_x:
    failures.append(f"the aspect is not kept: {scale_x:.3f} x {scale_y:.3f}")
if not (window[0] - 2 <= left <= window[0] + 6 and window[1] - 2 <= top <= window[1] + 6):
    failures.append(f"the picture starts at {left:.0f},{top:.0f}, the window at {window[:2]}")
if left + width > window[2] + 2 or top + height > window[3] + 2:
    failures.append(f"the picture ({width:.0f} x {height:.0f}) runs out of the window {window}")
if scale_y > 0.99:
    failures.append(f"an 80 x 25 xterm cannot hold 640 x 480, yet the scale is {scale_y:.2f}")
# The picture itself: the dump scaled the same way, compared pixel by pixel.
box = (round(left), round(top), round(left + width), round(top + height))
part = screen.crop(box)
expected = dump.resize(part.size, Image.BILINEAR)
close = sum(1 for a, b in zip(part.getdata(), expected.getdata())
            if sum(abs(x - y) for x, y in zip(a, b)) < 120)
share = close / (part.size[0] * part.size[1])
if share < 0.85:
    failures.append(f"only {100 * share:.1f}% of the shown pixels are the screen's")
if failures:
    print("\n".join(failures))
    sys.exit(1)
print(f"the 640 x 480 screen shows whole at {width:.0f} x {height:.0f} in an 80 x 25 xterm "
      f"(window {window[2] - window[0]} x {window[3] - window[1]}), {100 * share:.1f}% "
      f"of its pixels as dumped")
PY

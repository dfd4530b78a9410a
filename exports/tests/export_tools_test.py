#!/usr/bin/env python3
"""qivo export checked by tools nobody here wrote.

usage: export_tools_test.py QIVO PROGRAM_DIR SAMPLES EXPECTED_TEXT OUT_DIR

- text: the bundled sample document equals the hand-checked expected text;
- html: tidy finds no error, headless Chromium renders it (a screenshot
  under OUT_DIR) and its DOM holds the table's cells, the picture is a PNG;
- font: bdftopcf takes the BDF, PIL reads it, and the glyphs are the
  library's own bits (HZK16 by rows, HZK24S by columns, read here from the
  files themselves);
- a failed write leaves the old output as it was.
"""
import html.parser
import os
import shutil
import subprocess
import sys
import tempfile

QIVO, PROGRAM_DIR, SAMPLES, EXPECTED, OUT_DIR = sys.argv[1:6]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def run(args, **kw):
    return subprocess.run(args, capture_output=True, **kw)


work = tempfile.mkdtemp(prefix="qivo-export-test-")
os.makedirs(OUT_DIR, exist_ok=True)
for name in ("PCLDEMO.TXT", "LOGO.PCX"):
    shutil.copy(os.path.join(SAMPLES, name), work)
doc = os.path.join(work, "PCLDEMO.TXT")

# --- text
r = run([QIVO, "export", "text", doc])
check(r.returncode == 0, "export text exit %d: %s" % (r.returncode, r.stderr))
with open(EXPECTED, "rb") as f:
    check(r.stdout == f.read(), "export text differs from the expected text")

# --- html
page = os.path.join(OUT_DIR, "PCLDEMO.html")
r = run([QIVO, "export", "html", doc, page])
check(r.returncode == 0, "export html exit %d: %s" % (r.returncode, r.stderr))
t = run(["tidy", "-e", "-q", page])
check(t.returncode < 2, "tidy reports errors: %s" % t.stderr.decode())
png = os.path.join(OUT_DIR, "PCLDEMO-1.png")
with open(png, "rb") as f:
    check(f.read(8) == b"\x89PNG\r\n\x1a\n", "the picture is no PNG")


class Cells(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.cells, self.inside = [], False

    def handle_starttag(self, tag, attrs):
        if tag in ("td", "th"):
            self.inside = True
            self.cells.append("")

    def handle_endtag(self, tag):
        if tag in ("td", "th"):
            self.inside = False

    def handle_data(self, data):
        if self.inside:
            self.cells[-1] += data


chromium = shutil.which("chromium") or shutil.which("chromium-browser")
check(chromium is not None, "chromium is not installed")
if chromium:
    flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--user-data-dir=" + os.path.join(work, "chromium")]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")
    url = "file://" + page
    dom = run([chromium] + flags + ["--dump-dom", url], timeout=120)
    parser = Cells()
    parser.feed(dom.stdout.decode("utf-8", "replace"))
    cells = [c.strip() for c in parser.cells]
    check(cells[:6] == ["纸  张", "规  格", "数  量", "复印纸", "A4", "500 张"],
          "the rendered table's cells: %r" % cells[:9])
    shot = os.path.join(OUT_DIR, "PCLDEMO-html.png")
    run([chromium] + flags + ["--screenshot=" + shot, "--window-size=900,1100", url], timeout=120)
    with open(shot, "rb") as f:
        check(f.read(4) == b"\x89PNG", "no screenshot")

# --- font
from PIL import BdfFontFile  # Debian's python3-pil


def glyphs_of(bdf):
    """Code point -> rows of 0/1 as PIL's BDF reader reads the glyphs (PIL's
    BdfFontFile itself keeps only codes below 256, so its glyph reader is
    run over the whole file)."""
    out = {}
    with open(bdf, "rb") as f:
        while True:
            glyph = BdfFontFile.bdf_char(f)
            if glyph is None:
                return out
            _, code, _, image = glyph
            w, h = image.size
            out[code] = ["".join("1" if image.getpixel((x, y)) else "0" for x in range(w))
                         for y in range(h)]


def gb_code_point(lead, trail):
    return ord(bytes([lead, trail]).decode("gb2312"))


def hzk16_rows(data, lead, trail):
    at = ((lead - 0xA1) * 94 + (trail - 0xA1)) * 32
    return ["".join(bin(b)[2:].zfill(8) for b in data[at + 2 * y:at + 2 * y + 2]) for y in range(16)]


def hzk24_rows(data, lead, trail):
    # By columns: 24 columns of three bytes, the top pixel the highest bit.
    at = ((lead - 0xB0) * 94 + (trail - 0xA1)) * 72
    column_bits = ["".join(bin(b)[2:].zfill(8) for b in data[at + 3 * x:at + 3 * x + 3])
                   for x in range(24)]
    return ["".join(column_bits[x][y] for x in range(24)) for y in range(24)]


SAMPLE_CODES = [(0xB0, 0xA1), (0xC1, 0xD8), (0xD5, 0xD6), (0xD3, 0xC0), (0xF7, 0xFE)]
for library, reader, codes in (("HZK16", hzk16_rows, SAMPLE_CODES + [(0xA1, 0xEE), (0xA3, 0xC1)]),
                               ("HZK24S", hzk24_rows, SAMPLE_CODES)):
    bdf = os.path.join(OUT_DIR, library + ".bdf")
    r = run([QIVO, "export", "font", os.path.join(PROGRAM_DIR, library), bdf])
    check(r.returncode == 0, "export font %s exit %d: %s" % (library, r.returncode, r.stderr))
    p = run(["bdftopcf", "-o", os.path.join(work, library + ".pcf"), bdf])
    check(p.returncode == 0, "bdftopcf refuses %s: %s" % (library, p.stderr))
    with open(bdf, "rb") as f:
        BdfFontFile.BdfFontFile(f)  # the header and properties as PIL takes them
    exported = glyphs_of(bdf)
    check(len(exported) > 6000, "PIL reads %d glyphs of %s" % (len(exported), library))
    with open(os.path.join(PROGRAM_DIR, library), "rb") as f:
        data = f.read()
    for lead, trail in codes:
        cp = gb_code_point(lead, trail)
        check(exported.get(cp) == reader(data, lead, trail),
              "%s glyph %02X%02X (U+%04X) is not the library's own" % (library, lead, trail, cp))

# --- outline libraries to TrueType: fc-scan and FreeType (PIL) load them, and
# FreeType's glyphs at 64 px cover what the service draws at 64 px. The
# service fills a span from its first to its last pixel, so its strokes are
# about a pixel bolder than FreeType's half-coverage ones: measured here,
# the IoU is 0.715 for the vector Kai and 0.694 for the curve Kai (0.77 for
# both when any coverage counts as ink).
from PIL import Image, ImageFont

# GLYPHVW writes its QIVOFONT.CFG for a moment: into a user's directory of
# the test's own, the program directory's stays as it is.
user_dir = os.path.join(work, "user")
text = "永霖罩字国中文表格"
with open(os.path.join(work, "S.TXT"), "wb") as f:
    f.write(text.encode("gb2312"))
for library, curve in (("HZKSLKTJ", "0"), ("UCDOS/HZKPSKTJ", "1")):
    ttf = os.path.join(OUT_DIR, os.path.basename(library) + ".ttf")
    r = run([QIVO, "export", "font", os.path.join(PROGRAM_DIR, library), ttf])
    check(r.returncode == 0, "export font %s exit %d: %s" % (library, r.returncode, r.stderr))
    scan = run(["fc-scan", "--format", "%{family}", ttf])
    check(scan.stdout.decode() == "QIVO Kai", "fc-scan reads %r" % scan.stdout)
    font = ImageFont.truetype(ttf, 64)
    g = run([os.path.join(os.path.dirname(QIVO), "glyphvw"), "S.TXT", "S.PNG", "/SIZE=64", "/FACE=2",
             "/CURVE=" + curve, "/FILL=3"], cwd=work, env=dict(os.environ, QIVO_USER_DIR=user_dir))
    check(g.returncode == 0, "glyphvw exit %d" % g.returncode)
    service = Image.open(os.path.join(work, "S.PNG")).convert("L")
    both = either = 0
    for i, ch in enumerate(text):
        mask, (ox, oy) = font.getmask2(ch, "L")
        drawn = Image.new("L", (64, 64), 0)
        drawn.paste(Image.frombytes("L", mask.size, bytes(mask)), (ox, oy))
        a = {(x, y) for y in range(64) for x in range(64) if drawn.getpixel((x, y)) >= 128}
        b = {(x, y) for y in range(64) for x in range(64) if service.getpixel((64 * i + x, y)) < 128}
        both += len(a & b)
        either += len(a | b)
    iou = both / either if either else 0
    print("%s: IoU of FreeType and the service at 64 px: %.3f" % (library, iou))
    check(iou >= 0.65, "%s: IoU %.3f below 0.65" % (library, iou))

# --- a failed write keeps the old output
blocked = os.path.join(work, "blocked")
os.mkdir(blocked)
old = os.path.join(blocked, "old.txt")
with open(old, "w") as f:
    f.write("old")
os.chmod(blocked, 0o500)
r = run([QIVO, "export", "text", doc, old])
os.chmod(blocked, 0o700)
if os.geteuid() != 0:
    check(r.returncode == 3, "a failed write exits %d, not 3" % r.returncode)
with open(old) as f:
    content = f.read()
check(r.returncode == 3 and content == "old" or r.returncode == 0,
      "a failed write changed the old output")
r = run([QIVO, "export", "font", os.path.join(work, "PCLDEMO.TXT"), os.path.join(work, "x.bdf")])
check(r.returncode == 125, "a library of no family is a usage error, not %d" % r.returncode)

shutil.rmtree(work, ignore_errors=True)
if failures:
    sys.exit(1)
print("export tools: all checks passed")

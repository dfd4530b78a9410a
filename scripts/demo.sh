#!/usr/bin/env bash
# Runs the suite's tools on the bundled sample data.
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")/.." && pwd)
bin="$here/$build/bin"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# What the programs write into their program drive goes into a user's
# directory of the demo's own, not into the one of whoever runs it.
export QIVO_USER_DIR="$work/user"
cp "$here"/data/samples/* "$work"/
cd "$work"

echo "== The machine: TYPE of a GB2312 text through the command interpreter"
"$bin/qivocmd" /c "TYPE HELLO.TXT"

if [ -x "$bin/tbldbf" ] && [ -f SAMPLE.TXT ]; then
  echo
  echo "== TBLDBF: the table in SAMPLE.TXT becomes SAMPLE.DBF"
  "$bin/tbldbf" SAMPLE.TXT SAMPLE || true
  # Debian's dbfread is installed for Debian's own python3.
  py=/usr/bin/python3
  [ -x "$py" ] || py=python3
  show_dbf() {
    if "$py" -c 'import dbfread' 2>/dev/null && [ -f "$1" ]; then
      "$py" - "$1" <<'PY'
import sys
import dbfread
table = dbfread.DBF(sys.argv[1], encoding="gb2312")
print("fields:", ", ".join("%s %s(%d)" % (f.name, f.type, f.length) for f in table.fields))
records = list(table)
for record in records:
    print(" | ".join(str(v) for v in record.values()))
print(len(records), "records")
PY
    fi
  }
  show_dbf SAMPLE.DBF
  echo
  echo "== TBLDBF on the existing SAMPLE.DBF without /D, /R or /A refuses"
  status=0
  "$bin/tbldbf" SAMPLE.TXT SAMPLE >/dev/null || status=$?
  echo "exit status $status"
  echo
  echo "== TBLDBF with /A appends; the old file stays as SAMPLE.BAK"
  "$bin/tbldbf" SAMPLE.TXT SAMPLE/A | grep -E "改名为|已有|返回" || true
  show_dbf SAMPLE.DBF | tail -n 1
  show_dbf SAMPLE.BAK | tail -n 1
fi

if [ -x "$bin/qivopcl" ] && [ -f PCLDEMO.TXT ]; then
  echo
  echo "== QIVOPCL: PCLDEMO.TXT in PCL for the HP LaserJet 4, into QIVO.PCL (/F)"
  "$bin/qivopcl" "PCLDEMO.TXT/F/NP/CP=4" QIVOPCL.PAR
  echo "QIVO.PCL: $(wc -c < QIVO.PCL) bytes, $(grep -a -o $'\e&l0H' QIVO.PCL | wc -l) page eject(s) before the final reset; it begins:"
  head -c 400 QIVO.PCL | cat -v | head -n 6
  echo
  echo "== QIVOPCL: the same document to LPT1 (QIVO_LPT1=LPT1.OUT), paper out at byte 5000"
  QIVO_LPT1="$work/LPT1.OUT" QIVO_LPT1_STATUS=paperout@5000x20 QIVO_CLOCK=virtual \
    "$bin/qivopcl" "PCLDEMO.TXT/NP/CP=4" QIVOPCL.PAR
  py=/usr/bin/python3
  [ -x "$py" ] || py=python3
  "$py" - QIVO.PCL LPT1.OUT <<'PY'
import sys
pcl = open(sys.argv[1], "rb").read()
port = open(sys.argv[2], "rb").read()
# What differs by design: the port has the image (raster rows) and the glyph
# pattern sent again after it, the NULs of the waits; the file has CR LF
# after every record and the final 0x1A.
start = port.find(b"\x1b*v0T\x1b*t")
if start >= 0:
    start = port.rfind(b"\x1b*p", 0, start)
    end = port.find(b"\x1b*rB", start) + 4
    rows = port.count(b"\x1b*r1A", start, end)
    again = port.find(b"\x1b*v0T", end)
    port = port[:start] + port[end:again] + port[again + 5:]
    print("image: %d raster rows on the port" % rows)
port = port.replace(b"\0", b"").replace(b"\r\n", b"")
pcl = pcl.rstrip(b"\x1a").replace(b"\r\n", b"")
print("port and QIVO.PCL otherwise", "identical" if port == pcl else "DIFFERENT", "(%d bytes)" % len(pcl))
PY
  echo
  echo "== QIVOPCL /PDF: the same document as QIVO.PDF, in the suite's own Chinese glyphs"
  # The glyphs come from the font service of the program directory.
  "$bin/qivopcl" "PCLDEMO.TXT/PDF/NP/CP=4" QIVOPCL.PAR > /dev/null
  out="$here/$build/demo"
  mkdir -p "$out"
  cp QIVO.PDF "$out/PCLDEMO.PDF"
  echo "$out/PCLDEMO.PDF: $(pdfinfo QIVO.PDF | grep -E '^Pages' | tr -s ' '), $(wc -c < QIVO.PDF) bytes"
  pdftoppm -r 100 -f 1 -l 1 -png QIVO.PDF "$out/PCLDEMO-PAGE"
  mv "$out/PCLDEMO-PAGE-1.png" "$out/PCLDEMO-PAGE1.PNG"
  echo "$out/PCLDEMO-PAGE1.PNG: its first page as pdftoppm draws it"
  echo "its text as pdftotext reads it, the first lines:"
  pdftotext QIVO.PDF - | grep -v '^$' | head -n 12
  pdffonts QIVO.PDF
  echo
  echo "== QIVOPCL /PRN=2: the LX-3A's face strings and style words"
  "$bin/qivopcl" "PCLDEMO.TXT/F/NP/PRN=2" QIVOPCL.PAR > /dev/null
  grep -a -o -E $'\e%1C\e\\(s-?[0-9]+s[0-9]b-[0-9]T|\e\\(s[0-9]b4[0-9]+t[0-9]+S' QIVO.PCL | sort | uniq -c | cat -v
fi

# Prints a QIVO_SCREEN text dump: in colour on a terminal, otherwise with the
# missing text of the second file as [-...-] and its extra text as {+...+}.
show_screen() {
  python3 - "$1" <<'PY'
import sys, unicodedata
colour = sys.stdout.isatty()
ansi = [30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97]
rows = open(sys.argv[1], encoding="utf-8").read().split("\n")[1:26]
for row in rows:
    text, attrs = row[:-162], row[-160:]
    cells = [int(attrs[i:i + 2], 16) for i in range(0, 160, 2)]
    out, cell, mark = [], 0, None
    for ch in text:
        a = cells[min(cell, 79)]
        if colour:
            out.append("\x1b[%d;%dm%s" % (ansi[a & 15], ansi[a >> 4] + 10, ch))
        else:
            want = "-" if a == 0x4E else "+" if a == 0x30 else None
            if want != mark:
                if mark:
                    out.append("-]" if mark == "-" else "+}")
                if want:
                    out.append("[-" if want == "-" else "{+")
                mark = want
            out.append(ch)
        cell += 2 if unicodedata.east_asian_width(ch) in "WF" else 1
    if mark and not colour:
        out.append("-]" if mark == "-" else "+}")
        mark = None
    print("".join(out).rstrip() + ("\x1b[0m" if colour else ""))
PY
}

if [ -x "$bin/qivofc" ] && [ -f NOTE.TXT ] && [ -f NOTE.BAK ]; then
  echo
  echo "== QIVOFC: NOTE.TXT against NOTE.BAK, an earlier version with other line breaks"
  QIVO_DISPLAY=none QIVO_CLOCK=virtual QIVO_KEYS='{Enter}' QIVO_SCREEN="$work/screens" \
    "$bin/qivofc" NOTE.TXT
  show_screen "$work/screens/0001.txt"
fi

if [ -x "$bin/dirmove" ] && [ -f NOTE.TXT ]; then
  echo
  echo "== DIRMOVE: SRC into DST; a new file moves, an identical one is deleted, a changed one stays"
  mkdir -p SRC DST
  cp NOTE.TXT HELLO.TXT SRC/
  cp HELLO.TXT DST/
  cp NOTE.BAK DST/NOTE.TXT
  [ -f SAMPLE.TXT ] && cp SAMPLE.TXT SRC/
  # head stops reading after 8 lines: the broken pipe is no failure.
  QIVO_DISPLAY=none "$bin/dirmove" SRC DST | head -n 8 || true
  echo "SRC now holds: $(ls SRC | tr '\n' ' ')"
  echo "DST now holds: $(ls DST | tr '\n' ' ')"
fi

show_text() { tr -d '\032' < "$1" | iconv -f gb2312 -t utf-8; }

if [ -x "$bin/qivolt" ]; then
  echo
  echo "== QIVOLT 2: the thin table lines of TRANS.TXT made thick, no question asked"
  "$bin/qivolt" 2 1 3 TRANS.TXT THICK.TXT >/dev/null
  show_text THICK.TXT
  echo
  echo "== QIVOLT 5: the table of TRANS.TXT transposed"
  "$bin/qivolt" 5 TRANS.TXT TURNED.TXT >/dev/null
  show_text TURNED.TXT
  echo
  echo "== QIVOLT 6: the tables of SALES1.TXT and SALES2.TXT added into TOTAL.TXT"
  "$bin/qivolt" 6 TOTAL.TXT SALES1.TXT SALES2.TXT >/dev/null
  show_text TOTAL.TXT
fi

if [ -x "$bin/pcxmono" ] && [ -f COLOURS.PCX ]; then
  echo
  echo "== PCXMONO: the 16-colour COLOURS.PCX as 4 x 4 dots in MONO.PCX"
  "$bin/pcxmono" COLOURS.PCX MONO.PCX
  if command -v pcxtoppm >/dev/null; then
    pcxtoppm -verbose MONO.PCX 2>&1 >/dev/null | grep -E "Xmax|Planes" || true
  fi
  if [ -x "$bin/qivolt" ]; then
    echo "== QIVOLT 8: MONO.PCX turned a quarter left, in place"
    "$bin/qivolt" 8 MONO L >/dev/null
    if command -v pcxtoppm >/dev/null; then
      pcxtoppm -verbose MONO.PCX 2>&1 >/dev/null | grep -E "Xmax" || true
    fi
  fi
fi

if [ -x "$bin/memoin" ] && [ -f MEMO.DBF ] && [ -f RESUME.TXT ]; then
  # In a directory of their own, so the other tools' files stay apart.
  mkdir -p MEMOS
  cp MEMO.DBF MEMO.DBT RESUME.TXT MEMOS/
  cd MEMOS
  py=/usr/bin/python3
  [ -x "$py" ] || py=python3
  # The memos of a table as dbfread reads them, the first line of each.
  show_memos() {
    if "$py" -c 'import dbfread' 2>/dev/null; then
      "$py" - "$1" <<'PY'
import sys
import dbfread
# The editor's soft line ends are no GB2312.
table = dbfread.DBF(sys.argv[1], encoding="gb2312", char_decode_errors="replace")
memo_fields = [f.name for f in table.fields if f.type == "M"]
for number, record in enumerate(table, 1):
    for name in memo_fields:
        text = record[name]
        shown = "(none)" if text is None else "%d bytes: %s" % (
            len(text.encode("gb2312")), text.splitlines()[0] if text else "")
        print("record %d %s  %s" % (number, name, shown))
PY
    fi
  }
  echo
  echo "== MEMOOUT: the memo pointers of MEMO.DBF and the dead space of MEMO.DBT"
  "$bin/memoout" MEMO || true
  echo
  echo "== MEMOIN: RESUME.TXT into the first memo field of record 2"
  "$bin/memoin" MEMO/2 RESUME.TXT
  echo
  echo "== MEMOOUT: that memo on the screen, then into OUT.TXT"
  "$bin/memoout" MEMO/2
  "$bin/memoout" MEMO/2 OUT.TXT
  if cmp -s RESUME.TXT OUT.TXT; then echo "OUT.TXT is RESUME.TXT byte for byte"; fi
  echo
  echo "== Three replacements by longer texts leave dead blocks"
  # RESUME.TXT without its closing 0x1A, 7 and 14 times over.
  text=$(head -c -1 RESUME.TXT | base64 -w0)
  for i in $(seq 7); do echo "$text" | base64 -d; done > LONG1.TXT
  for i in $(seq 14); do echo "$text" | base64 -d; done > LONG2.TXT
  "$bin/memoin" MEMO/1 LONG1.TXT
  "$bin/memoin" MEMO/3 LONG1.TXT
  "$bin/memoin" MEMO/1 LONG2.TXT
  "$bin/memoout" MEMO || true
  echo
  echo "== MEMOPACK: the dead space goes, the old memo file stays as MEMO.TBK"
  "$bin/memopack" MEMO TBK
  "$bin/memoout" MEMO || true
  ls -l MEMO.DBT MEMO.TBK | awk '{print $5, $NF}'
  show_memos MEMO.DBF
  cd ..
fi

# QIVOCHK checks the shipped program directory, which the demo changes
# below: it gets a copy of it of its own.
home="$work/home"
cp -r "$here/$build/dos" "$home"
export QIVO_HOME="$home"

if [ -x "$bin/qivogz" ]; then
  echo
  echo "== QIVOGZ: HELLO.TXT on manuscript paper of 6 rows of 12 cells"
  "$bin/qivogz" HELLO.TXT 0 6 12
  # The page without its size and spacing codes, as a reader sees the grid.
  python3 - QIVOGZ.TMP <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
out, i = bytearray(), 0
while i < len(data):
    b = data[i]
    if 0x80 <= b <= 0xA0:
        i += 2
        continue
    out += data[i:i + (2 if b >= 0xA1 else 1)]
    i += 2 if b >= 0xA1 else 1
print(out.decode("gb2312", "replace").replace("\x1a", ""))
PY
fi

if [ -x "$bin/qivozz" ] && [ -f "$home/QIVOHZ.DAT" ]; then
  echo
  echo "== QIVOZZ: 口U40 木D50 composed with the picker (kou, mu), saved into QIVOZZ.HZK"
  rm -rf "$work/screens"
  plus() { printf '+%.0s' $(seq "$1"); }
  # Down to component 1, Enter opens the picker, "kou" lists its characters,
  # Right Enter takes 口; U and 24 x + make the upper part 40; the same for
  # 木 (the twelfth of mu) with D and 34 x +; Up, then Esc saves and leaves.
  QIVO_DISPLAY=none QIVO_CLOCK=virtual QIVO_XMS=16M QIVO_HZK16="$home/HZK16" \
    QIVO_KEYS="{Down}{Enter}kou{Enter}{Right}{Enter}U$(plus 24){Down}{Enter}mu{Enter}{Right 11}{Enter}D$(plus 34){Up}{Esc}" \
    QIVO_SCREEN="$work/screens" "$bin/qivozz"
  out="$here/$build/demo"
  mkdir -p "$out"
  # The last picture before Esc: the work glyph, 木 black, 口's outline
  # green and its upper part red.
  last=$(ls "$work"/screens/*.png | tail -n 2 | head -n 1)
  cp "$last" "$out/QIVOZZ.PNG"
  echo "$out/QIVOZZ.PNG: the editing screen"
  # Each line: the made code (D7FE has no character of its own), the recipe.
  python3 - "$QIVO_USER_DIR/QIVOZZ.HZK" <<'PY'
import sys
for line in open(sys.argv[1], "rb").read().rstrip(b"\x1a").splitlines():
    print("QIVOZZ.HZK: %s %s" % (line[:2].hex().upper(), line[2:].decode("gb2312", "replace")))
PY
fi

if [ -x "$bin/dirlist" ] && [ -x "$bin/eachdo" ]; then
  echo
  echo "== DIRLIST then EACHDO DEL ##: every .BAK of a tree goes, nothing else"
  mkdir -p TREE/SUB/DEEP
  for f in TREE/A.BAK TREE/KEEP.TXT TREE/SUB/B.BAK TREE/SUB/B.BAX TREE/SUB/DEEP/C.BAK; do
    echo x > "$f"
  done
  "$bin/dirlist" 'TREE\*.BAK' /SF
  "$bin/eachdo" del '##'
  echo "left in TREE:"; (cd TREE && find . -type f | sort)
fi

if [ -x "$bin/qivochk" ]; then
  check() {
    rm -rf "$work/screens"
    QIVO_DISPLAY=none QIVO_CLOCK=virtual QIVO_KEYS='{wait 5000}{Enter}' \
      QIVO_SCREEN="$work/screens" "$bin/qivochk"
    # Every line the list box showed, once: the box interior of each dump.
    python3 - "$work"/screens/*.txt <<'PY'
import re
import sys
seen = []
for name in sorted(sys.argv[1:]):
    for row in open(name, encoding="utf-8").read().splitlines()[1:]:
        # The box starts in column 9; its text ends at the first wide gap
        # (a Chinese character is one character here but two cells).
        text = row[8:]
        start = len(text) - len(text.lstrip())
        end = text.find("   ", start)
        line = text[: end if end >= 0 else len(text)].rstrip()
        if re.search(r"校验|文件|\.[A-Z]{3}$", line) and line not in seen:
            seen.append(line)
print("\n".join(seen))
PY
  }
  echo
  echo "== QIVOCHK on the installation as the build made it"
  check
  echo
  echo "== QIVOCHK after a byte of QIVOGZ.EXE changed"
  printf 'X' | dd of="$home/QIVOGZ.EXE" bs=1 seek=0 conv=notrunc status=none
  check | grep -E "QIVOGZ|以下重要" || true
fi

if [ -x "$bin/glyphvw" ]; then
  echo
  echo "== GLYPHVW: glyphs drawn by QIVOFONT from the built libraries, as PNG pictures"
  out="$here/$build/demo"
  mkdir -p "$out"
  printf '\xb0\xa1' > A.TXT            # 啊 in GB2312
  printf '\xd3\xc0' > YONG.TXT         # 永
  printf '%s\n' '字库接口 QIVO 1995' > TEXT.TXT
  "$bin/glyphvw" A.TXT A16.PNG
  "$bin/glyphvw" A.TXT A64.PNG /SIZE=64 /SMOOTH=1 /TURN=90 /MIRROR=1
  "$bin/glyphvw" YONG.TXT YONGSONG.PNG /SIZE=48 /FACE=0 /ZOOM=4
  "$bin/glyphvw" YONG.TXT YONGKAI.PNG /SIZE=48 /FACE=2 /ZOOM=4
  "$bin/glyphvw" TEXT.TXT TEXT.PNG /SIZE=24 /FACE=3
  # Outline glyphs: Kai from the curve and from the vector library.
  "$bin/glyphvw" YONG.TXT CURVE.PNG /SIZE=128 /FACE=2 /CURVE=1 /FILL=3
  "$bin/glyphvw" YONG.TXT VECTOR.PNG /SIZE=128 /FACE=2 /CURVE=0 /FILL=3
  cp A16.PNG A64.PNG YONGSONG.PNG YONGKAI.PNG TEXT.PNG CURVE.PNG VECTOR.PNG "$out"/
  for f in A16 A64 YONGSONG YONGKAI TEXT CURVE VECTOR; do
    echo "$out/$f.PNG: $(pngtopnm "$out/$f.PNG" 2>/dev/null | pnmfile 2>/dev/null | sed "s/^stdin:[[:space:]]*//" || true)"
  done
  # Song, Kai and Hei at 24 and 48 dots on one sheet.
  "$here/tools/fontbuild/tests/glyph_sheet.sh" "$bin" "$out/glyph_sheet.png"
fi

if [ -x "$bin/qivo" ]; then
  echo
  echo "== qivo export: the sample document as UTF-8 text and HTML, a library as a BDF font"
  out="$here/$build/demo"
  mkdir -p "$out"
  "$bin/qivo" export text PCLDEMO.TXT "$out/PCLDEMO.txt"
  head -n 4 "$out/PCLDEMO.txt"
  "$bin/qivo" export html PCLDEMO.TXT "$out/PCLDEMO.html"
  echo "$out/PCLDEMO.html (its picture: $out/PCLDEMO-1.png)"
  "$bin/qivo" export font "$here/$build/dos/HZK16" "$out/HZK16.bdf"
  "$bin/qivo" export font "$here/$build/dos/HZK24K" "$out/HZK24K.bdf"
  "$bin/qivo" export font "$here/$build/dos/HZKSLKTJ" "$out/HZKSLKTJ.ttf"
fi

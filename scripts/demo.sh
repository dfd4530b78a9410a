#!/usr/bin/env bash
# Runs the suite's tools on the bundled sample data.
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")/.." && pwd)
bin="$here/$build/bin"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here"/data/samples/* "$work"/
cd "$work"

echo "== The machine: TYPE of a GB2312 text through the command interpreter"
"$bin/command" /c "TYPE HELLO.TXT"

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
  cp A16.PNG A64.PNG YONGSONG.PNG YONGKAI.PNG TEXT.PNG "$out"/
  for f in A16 A64 YONGSONG YONGKAI TEXT; do
    echo "$out/$f.PNG: $(pngtopnm "$out/$f.PNG" 2>/dev/null | head -2 | tail -1 || true)"
  done
fi

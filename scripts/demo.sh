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
  echo "== QIVOPCL /PRN=2: the LX-3A's face strings and style words"
  "$bin/qivopcl" "PCLDEMO.TXT/F/NP/PRN=2" QIVOPCL.PAR > /dev/null
  grep -a -o -E $'\e%1C\e\\(s-?[0-9]+s[0-9]b-[0-9]T|\e\\(s[0-9]b4[0-9]+t[0-9]+S' QIVO.PCL | sort | uniq -c | cat -v
fi

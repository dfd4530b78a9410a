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

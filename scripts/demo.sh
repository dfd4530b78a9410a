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

# The small tools write into their program directory (EACHDO.NAM) and QIVOCHK
# checks it: they get a copy of it of their own.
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

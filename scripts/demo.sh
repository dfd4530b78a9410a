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

if [ -x "$bin/memoin" ] && [ -f MEMO.DBF ] && [ -f NOTE.TXT ]; then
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
  echo "== MEMOIN: NOTE.TXT into the first memo field of record 2"
  "$bin/memoin" MEMO/2 NOTE.TXT
  echo
  echo "== MEMOOUT: that memo on the screen, then into OUT.TXT"
  "$bin/memoout" MEMO/2
  "$bin/memoout" MEMO/2 OUT.TXT
  if cmp -s NOTE.TXT OUT.TXT; then echo "OUT.TXT is NOTE.TXT byte for byte"; fi
  echo
  echo "== Three replacements by longer texts leave dead blocks"
  # NOTE.TXT without its closing 0x1A, 7 and 14 times over.
  note=$(head -c -1 NOTE.TXT | base64 -w0)
  for i in $(seq 7); do echo "$note" | base64 -d; done > LONG1.TXT
  for i in $(seq 14); do echo "$note" | base64 -d; done > LONG2.TXT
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
fi

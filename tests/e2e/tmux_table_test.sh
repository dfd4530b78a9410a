#!/usr/bin/env bash
# TYPE of a table drawn with GB2312 box-drawing characters in a UTF-8
# terminal (tmux, which draws them one column wide): each is completed to
# two columns, so the table's rows are as wide as its lines and its bars
# stand in the same columns; into a pipe the plain conversion.
set -euo pipefail
session=table
source "$(dirname "$0")/tmux_common.sh"
"$py" - "$work" <<'PY'
import sys
work = sys.argv[1]
table = "┌──┬──┐\r\n│中文│ab  │\r\n├──┼──┤\r\n│甲  │乙丙│\r\n└──┴──┘\r\n"
open(f"{work}/TB.TXT", "wb").write(table.encode("gb2312"))
PY

tmux -L "$socket" -f /dev/null new-session -d -s "$session" -x 100 -y 30 \
  "cd '$work' && LANG=C.UTF-8 QIVO_DRIVES='C=$work' '$bin/qivocmd' /c 'TYPE TB.TXT'; echo \"EXIT=\$?\"; sleep 60"
wait_for 'EXIT='
tmux -L "$socket" capture-pane -p -t "$session" > "$work/pane.txt"
( cd "$work" && LANG=C.UTF-8 QIVO_DRIVES="C=$work" "$bin/qivocmd" /c 'TYPE TB.TXT' ) > "$work/piped.txt"

"$py" - "$work" <<'PY'
import sys, unicodedata
work = sys.argv[1]
lines = open(f"{work}/pane.txt", encoding="utf-8").read().split("\n")[:5]
def columns(text):
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in text)
def bars(text):
    at, out = 0, []
    for c in text:
        if c in "┌┬┐│├┼┤└┴┘":
            out.append(at)
        at += 2 if unicodedata.east_asian_width(c) in "WF" else 1
    return out
failures = []
widths = {columns(l.rstrip(" ")) for l in lines}
if len(widths) != 1:
    failures.append(f"rows of {sorted(widths)} columns")
if len({tuple(bars(l)) for l in lines}) != 1:
    failures.append(f"the bars stand at {[bars(l) for l in lines]}")
piped = open(f"{work}/piped.txt", encoding="utf-8", newline="").read()
if not piped.startswith("┌──┬──┐\r\n│中文│ab  │"):
    failures.append(f"the pipe got {piped[:40]!r}")
if failures:
    print("\n".join(failures))
    print("\n".join(lines))
    sys.exit(1)
print(f"the table lines up in {widths.pop()} columns, bars at {bars(lines[1])}")
PY

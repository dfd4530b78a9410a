#!/usr/bin/env bash
# Drives CONDEMO in a real terminal (tmux): the box with Chinese text and a
# table line must stand column for column where the machine's cells are, in
# the attributes' colours, and the terminal must be given back as it was.
set -euo pipefail
session=e2e
source "$(dirname "$0")/tmux_common.sh"

tmux -L "$socket" -f /dev/null new-session -d -s e2e -x 100 -y 30 \
  "cd '$work' && LANG=C.UTF-8 '$bin/condemo'; echo \"EXIT=\$?\"; sleep 60"
# Wait for the demo to draw its box.
for _ in $(seq 50); do
  tmux -L "$socket" capture-pane -p -t e2e | grep -q '中文表格' && break
  sleep 0.1
done
tmux -L "$socket" capture-pane -p -t e2e > "$work/plain.txt"
tmux -L "$socket" capture-pane -p -e -t e2e > "$work/colour.txt"
alternate=$(tmux -L "$socket" display -p -t e2e '#{alternate_on}')

tmux -L "$socket" send-keys -t e2e Escape
for _ in $(seq 50); do
  tmux -L "$socket" capture-pane -p -t e2e | grep -q 'EXIT=' && break
  sleep 0.1
done
tmux -L "$socket" capture-pane -p -t e2e > "$work/after.txt"
alternate_after=$(tmux -L "$socket" display -p -t e2e '#{alternate_on}')

"$py" - "$work" "$alternate" "$alternate_after" <<'PY'
import re, sys, unicodedata
work, alternate, alternate_after = sys.argv[1], sys.argv[2], sys.argv[3]
plain = open(f"{work}/plain.txt", encoding="utf-8").read().split("\n")
colour = open(f"{work}/colour.txt", encoding="utf-8").read().split("\n")
after = open(f"{work}/after.txt", encoding="utf-8").read()
failures = []

def width(ch):
    return 2 if unicodedata.east_asian_width(ch) in "WF" else 1

def column_of(row, needle):
    """Display column (0-based) of the first occurrence of needle in a row."""
    text = plain[row]
    at = text.find(needle)
    if at < 0:
        return None
    return sum(width(c) for c in text[:at])

def expect(what, got, want):
    if got != want:
        failures.append(f"{what}: column {got}, want {want}")

# CONDEMO: box interior from column 16, row 8 (1-based), 48 wide; the title
# centred in it, the table line at interior column 18 of row 3.
expect("中 of 中文表格", column_of(7, "中文表格"), 35)
expect("┌ of the table line", column_of(9, "┌"), 32)
expect("┬ of the table line", column_of(9, "┬"), 38)
expect("┐ of the table line", column_of(9, "┐"), 44)
expect("按 of the hint", column_of(11, "按"), 33)
# The backdrop runs diagonally: row r (1-based, 2..24) shows "QIVO " from
# offset (3 - (r - 2)) mod 5 in columns 3..78; its right end, beside the box,
# must stand in exactly those columns.
def cells(row):
    out = {}
    col = 0
    for ch in plain[row]:
        out[col] = ch
        col += width(ch)
    return out
for row in range(1, 24):
    shown = cells(row)
    offset = (3 - (row - 1)) % 5
    for col in range(70, 78):
        want = "QIVO "[(offset + col - 2) % 5]
        if shown.get(col, " ") != want:
            failures.append(f"row {row + 1} column {col + 1}: {shown.get(col, ' ')!r}, want {want!r}")
            break

# Colours: the box interior is yellow on red (attribute 0x4E), the backdrop
# words cyan on grey (0x73).
line = colour[7]
before = line[: line.find("中")]
codes = re.findall(r"\x1b\[([0-9;]*)m", before)
active = ";".join(codes[-3:])
if "93" not in active.split(";") or "41" not in active.split(";"):
    failures.append(f"中文表格 not yellow on red: {codes[-3:]}")
if not re.search(r"\x1b\[[0-9;]*36[;m].*QIVO", colour[2]) and "36" not in colour[2]:
    failures.append("backdrop words not cyan")

if alternate != "1":
    failures.append("the demo did not use the alternate screen")
if alternate_after != "0" or "EXIT=0" not in after:
    failures.append(f"terminal not given back: alternate={alternate_after}, after={after!r}")

if failures:
    print("\n".join(failures))
    print("--- captured screen ---")
    print("\n".join(plain))
    sys.exit(1)
print("terminal screen aligned, coloured and given back")
PY

#!/usr/bin/env bash
# QIVOFC in a real terminal (tmux): the missing character shows yellow on
# red, the extra one black on cyan, the matching text yellow on blue, in the
# columns of the machine's cells; Enter at the end gives the terminal back.
set -euo pipefail
session=fc
source "$(dirname "$0")/tmux_common.sh"
"$py" - "$work" <<'PY'
import sys
work = sys.argv[1]
open(f"{work}/A.TXT", "wb").write("中文比较甲丙\r\n".encode("gb2312"))
open(f"{work}/B.TXT", "wb").write("中文比较乙丙\r\n".encode("gb2312"))
PY

tmux -L "$socket" -f /dev/null new-session -d -s fc -x 100 -y 30 \
  "cd '$work' && LANG=C.UTF-8 '$bin/qivofc' A.TXT B.TXT; echo \"EXIT=\$?\"; sleep 60"
wait_for '比较完毕'
sleep 0.3
tmux -L "$socket" capture-pane -p -t fc > "$work/plain.txt"
tmux -L "$socket" capture-pane -p -e -t fc > "$work/colour.txt"
tmux -L "$socket" send-keys -t fc Enter
wait_for 'EXIT='
tmux -L "$socket" capture-pane -p -t fc > "$work/after.txt"
alternate_after=$(tmux -L "$socket" display -p -t fc '#{alternate_on}')

"$py" - "$work" "$alternate_after" <<'PY'
import re, sys
work, alternate_after = sys.argv[1], sys.argv[2]
plain = open(f"{work}/plain.txt", encoding="utf-8").read().split("\n")
colour = open(f"{work}/colour.txt", encoding="utf-8").read().split("\n")
after = open(f"{work}/after.txt", encoding="utf-8").read()
failures = []

def colours_at(line, index):
    fg, bg = None, None
    position = 0
    for match in re.finditer(r"\x1b\[([0-9;]*)m|(.)", line, re.S):
        if match.group(2) is not None:
            if position == index:
                return fg, bg
            position += 1
            continue
        for code in (match.group(1) or "0").split(";"):
            n = int(code or 0)
            if n == 0:
                fg, bg = None, None
            elif 30 <= n <= 37 or 90 <= n <= 97:
                fg = n
            elif 40 <= n <= 47 or 100 <= n <= 107:
                bg = n
    return fg, bg

row = next((i for i, t in enumerate(plain) if "中文比较甲乙丙" in t), None)
if row is None:
    failures.append("the compared line is not on the screen")
else:
    line = colour[row]
    text = re.sub(r"\x1b\[[0-9;]*m", "", line)
    if not text.startswith(" 中文比较甲乙丙"):
        failures.append(f"the line stands elsewhere: {text!r}")
    for ch, want in [("中", (93, 44)), ("甲", (93, 41)), ("乙", (30, 46)), ("丙", (93, 44))]:
        got = colours_at(line, text.find(ch))
        if got != want:
            failures.append(f"{ch}: colours {got}, want {want}")
if not any("两文匹配字数＝5" in t for t in plain):
    failures.append("no count of matching characters")
if alternate_after != "0" or "EXIT=0" not in after:
    failures.append(f"terminal not given back: alternate={alternate_after}")
if failures:
    print("\n".join(failures))
    print("\n".join(plain))
    sys.exit(1)
print("missing and extra text in their colours in the terminal")
PY

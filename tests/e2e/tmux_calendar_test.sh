#!/usr/bin/env bash
# QIVOINFO's calendar in a real terminal (tmux): the Chinese text of the
# calendar lines stands in the columns of the machine's cells (as the
# machine's own screen dump has them), two columns a character, in the
# attributes' colours; Esc and 0 give the terminal back.
set -euo pipefail
session=cal
source "$(dirname "$0")/tmux_common.sh"
mkdir "$work/dumps"

tmux -L "$socket" -f /dev/null new-session -d -s cal -x 100 -y 30 \
  "cd '$work' && LANG=C.UTF-8 QIVO_DATE=1901-01-01 QIVO_SCREEN='$work/dumps' '$bin/qivoinfo'; echo \"EXIT=\$?\"; sleep 60"
wait_for '再见'
tmux -L "$socket" send-keys -t cal 1
wait_for '1901年1月1日'
sleep 0.3
tmux -L "$socket" capture-pane -p -t cal > "$work/plain.txt"
tmux -L "$socket" capture-pane -p -e -t cal > "$work/colour.txt"
tmux -L "$socket" send-keys -t cal Escape
# Back in the menu (whose last item only the menu shows), 0 ends the program.
for _ in $(seq 100); do
  tmux -L "$socket" capture-pane -p -t cal | grep -q '如果计算机' || break
  sleep 0.1
done
wait_for '再见'
tmux -L "$socket" send-keys -t cal 0
wait_for 'EXIT='
tmux -L "$socket" capture-pane -p -t cal > "$work/after.txt"
alternate_after=$(tmux -L "$socket" display -p -t cal '#{alternate_on}')

"$py" - "$work" "$alternate_after" <<'PY'
import glob, re, sys, unicodedata
work, alternate_after = sys.argv[1], sys.argv[2]
plain = open(f"{work}/plain.txt", encoding="utf-8").read().split("\n")
colour = open(f"{work}/colour.txt", encoding="utf-8").read().split("\n")
after = open(f"{work}/after.txt", encoding="utf-8").read()
failures = []

def width(ch):
    return 2 if unicodedata.east_asian_width(ch) in "WF" else 1

def find(lines, needle):
    for row, text in enumerate(lines):
        at = text.find(needle)
        if at >= 0:
            return row, sum(width(c) for c in text[:at])
    return None

# The machine's own record of its cells: the dump taken when the calendar
# screen waited for its next key (text rows after the header line).
dumps = sorted(glob.glob(f"{work}/dumps/*.txt"))
calendar = None
for path in dumps:
    rows = open(path, encoding="utf-8").read().split("\n")[1:26]
    text_rows = [r[:80] for r in rows]
    if find(text_rows, "庚子(00鼠)年冬月十一"):
        calendar = text_rows
        break
if calendar is None:
    failures.append("no screen dump shows the calendar")
else:
    for needle in ["1901年1月1日", "星期二", "庚子(00鼠)年冬月十一", "如果计算机中今天的日期", "增年"]:
        want = find(calendar, needle)
        got = find(plain, needle)
        if want != got:
            failures.append(f"{needle}: terminal at {got}, machine cells at {want}")

def colours_at(line, index):
    """The foreground and background SGR codes in force at a character."""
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

# Today's line is light green on blue (0x1A); its digits carry the digits
# mask 4 and show yellow (0x1E).
found = find(plain, "1901年1月1日")
if found:
    line = colour[found[0]]
    text = re.sub(r"\x1b\[[0-9;]*m", "", line)
    for ch, want in [("年", (92, 44)), ("1", (93, 44))]:
        got = colours_at(line, text.find(ch))
        if got != want:
            failures.append(f"{ch} of today's line: colours {got}, want {want}")

if alternate_after != "0" or "EXIT=0" not in after:
    failures.append(f"terminal not given back: alternate={alternate_after}")
if failures:
    print("\n".join(failures))
    print("\n".join(plain))
    sys.exit(1)
print("calendar readable in the terminal, aligned with the machine's cells")
PY

#!/usr/bin/env bash
# QIVOZZ in a real terminal (tmux): it starts with the list of made
# characters, Enter opens the first, D turns its first component into the
# lower part, Esc saves QIVOZZ.HZK (the old file kept as QIVOZZ.BAK) into the
# user's directory, the program directory's own untouched, and gives the
# terminal back.
set -euo pipefail
session=zz
source "$(dirname "$0")/tmux_common.sh"
dos="$bin/../dos"
mkdir -p "$work/c" "$work/q"
for f in QIVOZZ.EXE QIVOFONT.EXE QIVOFONT.DAT QIVOFONT.CFG QIVOHZ.DAT HZK16; do
  [ -f "$dos/$f" ] || { echo "$f is not built: skipped"; exit 77; }
  cp "$dos/$f" "$work/q/"
done
# D7FA:口U40木D50 in GB2312.
printf '\xd7\xfa:\xbf\xdaU40\xc4\xbeD50\r\n' > "$work/q/QIVOZZ.HZK"

tmux -L "$socket" -f /dev/null new-session -d -s zz -x 100 -y 30 \
  "cd '$work/c' && LANG=C.UTF-8 QIVO_XMS=16M QIVO_DRIVES='C=$work/c' QIVO_HOME='$work/q' '$bin/qivozz'; echo \"EXIT=\$?\"; sleep 60"
wait_for '回车键选择'
tmux -L "$socket" capture-pane -p -t zz > "$work/list.txt"
tmux -L "$socket" send-keys -t zz Enter
wait_for '替代字 D7FA'
tmux -L "$socket" send-keys -t zz Down
wait_for '部件操作命令'
tmux -L "$socket" send-keys -t zz d
wait_for '口D40'
tmux -L "$socket" capture-pane -p -t zz > "$work/edited.txt"
tmux -L "$socket" send-keys -t zz Escape
wait_for 'EXIT='
tmux -L "$socket" capture-pane -p -t zz > "$work/after.txt"
alternate_after=$(tmux -L "$socket" display -p -t zz '#{alternate_on}')

"$py" - "$work" "$alternate_after" <<'PY'
import sys
work, alternate_after = sys.argv[1], sys.argv[2]
listed = open(f"{work}/list.txt", encoding="utf-8").read()
edited = open(f"{work}/edited.txt", encoding="utf-8").read()
after = open(f"{work}/after.txt", encoding="utf-8").read()
saved = open(f"{work}/user/QIVOZZ.HZK", "rb").read()
kept = open(f"{work}/user/QIVOZZ.BAK", "rb").read()
shipped = open(f"{work}/q/QIVOZZ.HZK", "rb").read()
failures = []
if ":口U40木D50" not in listed:
    failures.append("the list lacks the made character")
if "第 1部件取自口D40" not in edited:
    failures.append("the component line does not show the lower part")
if saved != b"\xd7\xfa:\xbf\xdaD40\xc4\xbeD50\r\n\x1a":
    failures.append(f"QIVOZZ.HZK holds {saved!r}")
if kept != b"\xd7\xfa:\xbf\xdaU40\xc4\xbeD50\r\n":
    failures.append(f"QIVOZZ.BAK holds {kept!r}")
if shipped != b"\xd7\xfa:\xbf\xdaU40\xc4\xbeD50\r\n":
    failures.append(f"the program directory's QIVOZZ.HZK changed: {shipped!r}")
if alternate_after != "0" or "EXIT=0" not in after:
    failures.append(f"terminal not given back: alternate={alternate_after}")
if failures:
    print("\n".join(failures))
    print(edited)
    sys.exit(1)
print("the made character was opened from the list, edited and saved")
PY

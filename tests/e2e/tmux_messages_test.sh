#!/usr/bin/env bash
# Messages the full screen would hide (tmux): QIVOFC given a UTF-8 file
# warns on standard error as the screen comes up; CONDEMO's screen dumps
# fail while its screen shows (the dump directory became a file). While the
# screen shows, its status row says a message waits; once the terminal is
# given back the message stands in it.
set -euo pipefail
session=messages
source "$(dirname "$0")/tmux_common.sh"
"$py" - "$work" <<'PY'
import sys
work = sys.argv[1]
open(f"{work}/A.TXT", "wb").write("中文比较甲丙\r\n".encode("utf-8"))
open(f"{work}/B.TXT", "wb").write("中文比较乙丙\r\n".encode("gb2312"))
PY

tmux -L "$socket" -f /dev/null new-session -d -s "$session" -x 100 -y 30 \
  "cd '$work' && LANG=C.UTF-8 '$bin/qivofc' A.TXT B.TXT; echo \"EXIT=\$?\"; sleep 60"
wait_for '比较完毕'
sleep 0.3
tmux -L "$socket" capture-pane -p -t "$session" > "$work/screen.txt"
tmux -L "$socket" send-keys -t "$session" Enter
wait_for 'EXIT='
tmux -L "$socket" capture-pane -p -t "$session" > "$work/after.txt"

failures=()
# The screen is 25 rows; the status row is the one below it.
sed -n 26p "$work/screen.txt" | grep -q 'QIVO: 1 message on standard error, shown when the program ends' ||
  failures+=("the status row does not tell of the message")
grep -q '不是GB2312文字' "$work/screen.txt" && failures+=("the message was drawn into the screen")
grep -q 'A.TXT 第 1 行起不是GB2312文字' "$work/after.txt" || failures+=("the message is not there afterwards")

# A message written while the screen shows.
mkdir "$work/shots"
tmux -L "$socket" kill-session -t "$session"
tmux -L "$socket" -f /dev/null new-session -d -s "$session" -x 100 -y 30 \
  "cd '$work' && LANG=C.UTF-8 QIVO_SCREEN='$work/shots' '$bin/condemo'; echo \"EXIT=\$?\"; sleep 60"
wait_for '中文表格'
rm -rf "$work/shots" && echo 'in the way' > "$work/shots"
tmux -L "$socket" send-keys -t "$session" x
wait_for 'QIVO: 1 message'
tmux -L "$socket" capture-pane -p -t "$session" > "$work/demo.txt"
tmux -L "$socket" send-keys -t "$session" Escape
wait_for 'EXIT='
tmux -L "$socket" capture-pane -p -t "$session" > "$work/demo_after.txt"
grep -q 'QIVO_SCREEN' "$work/demo.txt" && failures+=("the dump's message was drawn into the screen")
grep -q '^qivo: QIVO_SCREEN: .*shots' "$work/demo_after.txt" ||
  failures+=("the dump's message is not there afterwards")

if [ ${#failures[@]} -gt 0 ]; then
  printf '%s\n' "${failures[@]}"
  for f in screen after demo demo_after; do echo "--- $f ---"; cat "$work/$f.txt"; done
  exit 1
fi
echo "hidden messages (before and while the screen shows) are told of on the status row and stand in the terminal afterwards"

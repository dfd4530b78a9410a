#!/usr/bin/env bash
# The interactive command interpreter at a real terminal (tmux): Chinese typed
# at the prompt reaches it as GB2312 (ECHO, and a file of a Chinese name for
# TYPE), and Ctrl+C cancels the line typed so far instead of ending it.
set -euo pipefail
session=prompt
source "$(dirname "$0")/tmux_common.sh"

printf 'keep me\r\n' > "$work/KEEP.TXT"
printf '\xc4\xe3\xba\xc3\r\n' > "$work/汉字.TXT"   # 你好 in GB2312
tmux -L "$socket" -f /dev/null new-session -d -s "$session" -x 100 -y 30 \
  "cd '$work' && LANG=C.UTF-8 QIVO_DRIVES='C=$work' '$bin/command'; echo \"EXIT=\$?\"; sleep 60"
wait_for 'C:\\>'
tmux -L "$socket" send-keys -t "$session" 'DEL *.*'
wait_for 'DEL \*\.\*'
tmux -L "$socket" send-keys -t "$session" C-c
wait_for '\^C'
tmux -L "$socket" send-keys -t "$session" 'ECHO 中文' Enter
wait_for '^中文'
tmux -L "$socket" send-keys -t "$session" 'TYPE 汉字.TXT' Enter
wait_for '^你好'
tmux -L "$socket" send-keys -t "$session" 'EXIT' Enter
wait_for 'EXIT='
tmux -L "$socket" capture-pane -p -t "$session" > "$work/pane.txt"

failures=()
grep -q '^EXIT=0' "$work/pane.txt" || failures+=("the interpreter did not end with 0 after EXIT")
[ -e "$work/KEEP.TXT" ] || failures+=("the cancelled DEL ran")
[ "$(grep -c 'C:\\>' "$work/pane.txt")" -ge 4 ] || failures+=("no new prompt after Ctrl+C")
if [ ${#failures[@]} -gt 0 ]; then
  printf '%s\n' "${failures[@]}"
  cat "$work/pane.txt"
  exit 1
fi
echo "prompt converts typed Chinese and cancels a line on Ctrl+C"

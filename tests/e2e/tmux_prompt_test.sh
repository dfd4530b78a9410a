#!/usr/bin/env bash
# The interactive command interpreter at a real terminal (tmux): Chinese typed
# at the prompt reaches it as GB2312 (ECHO, and a file of a Chinese name for
# TYPE), and Ctrl+C cancels the line typed so far instead of ending it. The
# terminal's key sequences edit the line as DOSKEY did (Left, Home, Del, Up
# recall, Esc clears) and never show as raw escapes; CLS clears the terminal.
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
tmux -L "$socket" send-keys -t "$session" 'ECHO wrld' Left Left Left 'o' Enter
wait_for '^world'
tmux -L "$socket" send-keys -t "$session" 'CHO home' Home 'E' Enter
wait_for '^home'
tmux -L "$socket" send-keys -t "$session" 'ECHO abXc' Left Left Delete Enter
wait_for '^abc'
tmux -L "$socket" send-keys -t "$session" Up Up Enter
tmux -L "$socket" send-keys -t "$session" 'ECHO mark' Enter
wait_for '^mark'
tmux -L "$socket" send-keys -t "$session" 'junk'
wait_for 'junk'
sleep 0.5  # a lone Esc: a pause tells it from the start of a key sequence
tmux -L "$socket" send-keys -t "$session" Escape
sleep 0.5
tmux -L "$socket" send-keys -t "$session" 'ECHO clean' Enter
wait_for '^clean'
tmux -L "$socket" capture-pane -p -J -S - -t "$session" > "$work/edited.txt"
tmux -L "$socket" send-keys -t "$session" 'CLS' Enter 'ECHO after' Enter
wait_for '^after'
tmux -L "$socket" capture-pane -p -t "$session" > "$work/cleared.txt"
tmux -L "$socket" send-keys -t "$session" 'EXIT' Enter
wait_for 'EXIT='
tmux -L "$socket" capture-pane -p -t "$session" > "$work/pane.txt"

failures=()
grep -q '^EXIT=0' "$work/pane.txt" || failures+=("the interpreter did not end with 0 after EXIT")
[ -e "$work/KEEP.TXT" ] || failures+=("the cancelled DEL ran")
[ "$(grep -c 'C:\\>' "$work/edited.txt")" -ge 4 ] || failures+=("no new prompt after Ctrl+C")
[ "$(grep -c '^home$' "$work/edited.txt")" -eq 2 ] || failures+=("Up did not bring back ECHO home")
grep -q '^C:\\>ECHO clean$' "$work/edited.txt" || failures+=("the line after Esc is not ECHO clean alone")
if grep -q '\^\[' "$work/edited.txt"; then failures+=("raw key sequences shown"); fi
grep -q 'world' "$work/cleared.txt" && failures+=("CLS left the earlier lines")
[ "$(head -1 "$work/cleared.txt")" = 'C:\>ECHO after' ] || failures+=("CLS did not clear to the top")
if [ ${#failures[@]} -gt 0 ]; then
  printf '%s\n' "${failures[@]}"
  cat "$work/edited.txt" "$work/cleared.txt" "$work/pane.txt"
  exit 1
fi
echo "prompt converts typed Chinese, cancels a line on Ctrl+C, edits with DOSKEY's keys, CLS clears"

#!/usr/bin/env bash
# The command interpreter typed in bash (tmux): `command` is bash's own
# builtin, `qivocmd` is ours, both as a one-line run and interactively.
set -euo pipefail
session=link
source "$(dirname "$0")/tmux_common.sh"
printf 'typed through qivocmd\r\n' > "$work/A.TXT"

tmux -L "$socket" -f /dev/null new-session -d -s "$session" -x 100 -y 30 \
  "cd '$work' && env -i PATH='$bin:/usr/bin:/bin' LANG=C.UTF-8 HOME='$work' TERM=\$TERM QIVO_DRIVES='C=$work' bash --norc --noprofile"
tmux -L "$socket" send-keys -t "$session" 'qivocmd /c "TYPE A.TXT"; echo "ONE=$?"' Enter
wait_for '^ONE=[0-9]'
tmux -L "$socket" send-keys -t "$session" 'qivocmd' Enter
wait_for 'C:\\>'
tmux -L "$socket" send-keys -t "$session" 'VER' Enter
wait_for 'DOS version'
tmux -L "$socket" send-keys -t "$session" 'EXIT' Enter
# bash's prompt again, below the interpreter's EXIT.
for _ in $(seq 100); do
  tmux -L "$socket" capture-pane -p -t "$session" | grep -v '^$' | tail -1 | grep -q '[#$] *$' && break
  sleep 0.1
done
tmux -L "$socket" send-keys -t "$session" 'echo "TWO=$?"' Enter
wait_for '^TWO=[0-9]'
tmux -L "$socket" capture-pane -p -t "$session" > "$work/pane.txt"

failures=()
grep -q '^typed through qivocmd' "$work/pane.txt" || failures+=("qivocmd /c did not TYPE the file")
grep -q 'ONE=0' "$work/pane.txt" || failures+=("qivocmd /c did not end with 0")
grep -q '^QIVO machine DOS version' "$work/pane.txt" || failures+=("interactive qivocmd ran no VER")
grep -q 'TWO=0' "$work/pane.txt" || failures+=("interactive qivocmd did not end with 0")
if [ ${#failures[@]} -gt 0 ]; then
  printf '%s\n' "${failures[@]}"
  cat "$work/pane.txt"
  exit 1
fi
echo "qivocmd runs the machine's command interpreter from bash"

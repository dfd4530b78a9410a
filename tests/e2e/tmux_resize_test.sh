#!/usr/bin/env bash
# Resizing the terminal under a full-screen program (CONDEMO in tmux): too
# small a terminal shows a notice in the room there is instead of a cut
# picture, and once it is large enough again the whole screen is drawn anew.
set -euo pipefail
session=resize
source "$(dirname "$0")/tmux_common.sh"

tmux -L "$socket" -f /dev/null new-session -d -s "$session" -x 100 -y 30 \
  "cd '$work' && LANG=C.UTF-8 '$bin/condemo'; echo \"EXIT=\$?\"; sleep 60"
wait_for '中文表格'
tmux -L "$socket" capture-pane -p -t "$session" > "$work/before.txt"

tmux -L "$socket" resize-window -t "$session" -x 60 -y 20
wait_for 'needs a terminal of 80 x 25'
tmux -L "$socket" capture-pane -p -t "$session" > "$work/small.txt"

tmux -L "$socket" resize-window -t "$session" -x 100 -y 30
wait_for '中文表格'
sleep 0.3
tmux -L "$socket" capture-pane -p -t "$session" > "$work/after.txt"

tmux -L "$socket" send-keys -t "$session" Escape
wait_for 'EXIT='

failures=()
grep -q '60 x 20' "$work/small.txt" || failures+=("the notice does not give the size")
if grep -q '中文表格' "$work/small.txt"; then failures+=("the cut picture stayed beside the notice"); fi
awk 'length($0) > 60 { bad = 1 } END { exit bad }' "$work/small.txt" || failures+=("the notice is wider than the terminal")
if grep -q 'needs a terminal' "$work/after.txt"; then failures+=("the notice stayed after the terminal grew"); fi
# The screen drawn anew is the screen drawn first, row for row.
diff <(head -25 "$work/before.txt") <(head -25 "$work/after.txt") > "$work/diff.txt" ||
  failures+=("the screen after the resize differs from the first: $(head -5 "$work/diff.txt")")
if [ ${#failures[@]} -gt 0 ]; then
  printf '%s\n' "${failures[@]}"
  echo "--- small ---"; cat "$work/small.txt"
  echo "--- after ---"; cat "$work/after.txt"
  exit 1
fi
echo "resize: notice while too small, whole screen again once it fits"

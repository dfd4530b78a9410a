#!/usr/bin/env bash
# Resizing the terminal under a full-screen program (CONDEMO in tmux): too
# small a terminal shows a notice in the room there is instead of a cut
# picture, naming Ctrl+\, and once it is large enough again the whole screen
# is drawn anew. A key typed while it is too small (Esc, which ends CONDEMO)
# waits until the screen fits again, and only then acts.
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

tmux -L "$socket" resize-window -t "$session" -x 70 -y 20
wait_for '70 x 20'
tmux -L "$socket" send-keys -t "$session" Escape
sleep 0.5  # room for the key to act, were it not held
tmux -L "$socket" capture-pane -p -t "$session" > "$work/held.txt"
tmux -L "$socket" resize-window -t "$session" -x 100 -y 30
wait_for 'EXIT='

failures=()
grep -q '60 x 20' "$work/small.txt" || failures+=("the notice does not give the size")
if grep -q '中文表格' "$work/small.txt"; then failures+=("the cut picture stayed beside the notice"); fi
awk 'length($0) > 60 { bad = 1 } END { exit bad }' "$work/small.txt" || failures+=("the notice is wider than the terminal")
grep -q 'Ctrl+\\' "$work/small.txt" || failures+=("the notice does not name Ctrl+\\")
if grep -q 'EXIT=' "$work/held.txt"; then failures+=("Esc acted while the screen did not fit"); fi
grep -q 'needs a terminal' "$work/held.txt" || failures+=("the notice went away under a held key")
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
echo "resize: notice naming Ctrl+\\ while too small, whole screen again once it fits, keys held meanwhile"

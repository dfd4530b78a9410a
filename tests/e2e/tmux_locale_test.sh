#!/usr/bin/env bash
# A terminal whose locale is not UTF-8 (LANG=C, tmux): line-mode programs
# write Chinese as UTF-8 as the full-screen ones do (QIVOLT's menu is
# readable), and a one-line hint names QIVO_CONSOLE.
set -euo pipefail
session=locale
source "$(dirname "$0")/tmux_common.sh"

tmux -L "$socket" -f /dev/null new-session -d -s "$session" -x 100 -y 30 \
  "cd '$work' && LANG=C LC_ALL= LC_CTYPE= QIVO_DRIVES='C=$work' '$bin/qivolt'; echo \"EXIT=\$?\"; sleep 60"
wait_for '本程序完成以下功能'
tmux -L "$socket" send-keys -t "$session" '0' Enter
wait_for 'EXIT='
tmux -L "$socket" capture-pane -p -t "$session" > "$work/pane.txt"

failures=()
grep -q '初始化QIVO的屏幕显示' "$work/pane.txt" || failures+=("the menu is not UTF-8")
[ "$(grep -c 'QIVO_CONSOLE' "$work/pane.txt")" -eq 1 ] || failures+=("no one-line hint naming QIVO_CONSOLE")
grep -q 'locale (C) is not UTF-8' "$work/pane.txt" || failures+=("the hint does not name the locale")
if [ ${#failures[@]} -gt 0 ]; then
  printf '%s\n' "${failures[@]}"
  cat "$work/pane.txt"
  exit 1
fi
echo "LANG=C: the line-mode menu is UTF-8, with a hint naming QIVO_CONSOLE"

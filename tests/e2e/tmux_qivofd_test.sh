#!/usr/bin/env bash
# QIVOFD in a real terminal (tmux): the search lists what it found on the
# drives, Y writes QIVOFONT.CFG into the user's directory of the program
# drive, X gives the terminal back.
set -euo pipefail
session=fd
source "$(dirname "$0")/tmux_common.sh"
dos="$bin/../dos"
mkdir -p "$work/c/UCDOS" "$work/c/EMPTY" "$work/q"
cp "$dos/HZK16" "$dos/HZK24S" "$dos/HZK24K" "$work/c/UCDOS/"
cp "$dos/QIVOFD.EXE" "$dos/QIVOFONT.EXE" "$dos/QIVOFONT.DAT" "$work/q/"

tmux -L "$socket" -f /dev/null new-session -d -s fd -x 100 -y 30 \
  "cd '$work/c' && LANG=C.UTF-8 QIVO_DRIVES='C=$work/c' QIVO_HOME='$work/q' '$bin/qivofd'; echo \"EXIT=\$?\"; sleep 60"
wait_for '共列出 3 个字库文件'
sleep 0.3
tmux -L "$socket" capture-pane -p -t fd > "$work/list.txt"
tmux -L "$socket" send-keys -t fd y
wait_for 'T -- 测试'
tmux -L "$socket" capture-pane -p -t fd > "$work/config.txt"
tmux -L "$socket" send-keys -t fd x
wait_for 'EXIT='
tmux -L "$socket" capture-pane -p -t fd > "$work/after.txt"
alternate_after=$(tmux -L "$socket" display -p -t fd '#{alternate_on}')

"$py" - "$work" "$alternate_after" <<'PY'
import sys
work, alternate_after = sys.argv[1], sys.argv[2]
listed = open(f"{work}/list.txt", encoding="utf-8").read()
shown = open(f"{work}/config.txt", encoding="utf-8").read()
after = open(f"{work}/after.txt", encoding="utf-8").read()
config = open(f"{work}/user/QIVOFONT.CFG", "rb").read().decode("gb2312").split("\r\n")
failures = []
for text in ["C:\\UCDOS\\HZK24S", "2.13、UCDOS等用的点阵字库", "C:\\UCDOS\\HZK16", "16点阵简体显示字库"]:
    if text not in listed:
        failures.append(f"the list lacks {text}")
if "根据搜索结果产生下述文件如背景" not in shown or "Q:\\QIVOFONT.CFG" not in shown:
    failures.append("no information box over the configuration")
if not config[11].startswith("C:\\UCDOS\\HZK16 ") or not config[13].startswith("C:\\UCDOS\\HZK "):
    failures.append(f"rows 12 and 14: {config[11]!r} {config[13]!r}")
if alternate_after != "0" or "EXIT=0" not in after:
    failures.append(f"terminal not given back: alternate={alternate_after}")
if failures:
    print("\n".join(failures))
    print(listed)
    sys.exit(1)
print("the search listed the libraries and QIVOFONT.CFG names them")
PY

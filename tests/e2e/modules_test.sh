#!/usr/bin/env bash
# cairo and chafa are loaded only when used: a plain start maps neither, and
# an installation that lacks their modules still runs, saying what is
# missing where it is needed. The executable is linked beside an empty
# lib/ so that it looks for its modules where there are none.
set -euo pipefail
session=modules
source "$(dirname "$0")/tmux_common.sh"
dos="$bin/../dos"

libraries=$(ldd "$bin/qivo")
for heavy in cairo chafa glib fontconfig freetype X11; do
  if grep -q "lib$heavy" <<<"$libraries"; then
    echo "qivo maps lib$heavy at every start:"; echo "$libraries"; exit 1
  fi
done

mkdir -p "$work/bin" "$work/lib" "$work/c" "$work/q"
ln "$bin/qivo" "$work/bin/qivo" 2>/dev/null || cp "$bin/qivo" "$work/bin/qivo"
alone="$work/bin/qivo"

# QIVOPCL /PDF: no QIVO.PDF, and the message names the module.
samples="$(cd "$(dirname "$0")/../../data/samples" && pwd)"
cp "$samples/PCLDEMO.TXT" "$samples/QIVOPCL.PAR" "$work/c/"
set +e
out=$(cd "$work/c" && QIVO_HOME="$dos" QIVO_DRIVES="C=$work/c" "$alone" qivopcl PCLDEMO.TXT/PDF/NP QIVOPCL.PAR)
code=$?
set -e
[ "$code" = 5 ] || { echo "QIVOPCL /PDF without its module ended with $code:"; echo "$out"; exit 1; }
grep -q '不能输出 QIVO.PDF: libqivo_pdf.so' <<<"$out" || { echo "no word of the module:"; echo "$out"; exit 1; }
[ ! -e "$work/c/QIVO.PDF" ] && [ ! -e "$work/c/QIVOPDF.\$\$\$" ] || { echo "a PDF was left"; ls "$work/c"; exit 1; }

# The graphics screen in blocks without chafa: its text as text, and why.
for f in QIVOZZ.EXE QIVOFONT.EXE QIVOFONT.DAT QIVOFONT.CFG QIVOHZ.DAT HZK16; do
  cp "$dos/$f" "$work/q/"
done
printf '\xd7\xfa:\xbf\xdaU40\xc4\xbeD50\r\n' > "$work/q/QIVOZZ.HZK"
tmux -L "$socket" -f /dev/null new-session -d -s "$session" -x 100 -y 32 \
  "cd '$work/c' && LANG=C.UTF-8 QIVO_XMS=16M QIVO_DRIVES='C=$work/c' QIVO_HOME='$work/q' QIVO_TERMINAL_GRAPHICS=blocks '$alone' qivozz; echo \"EXIT=\$?\"; sleep 60"
wait_for '回车键选择'
tmux -L "$socket" send-keys -t "$session" Enter
wait_for '替代字 D7FA'
wait_for 'graphics shown as text only: libqivo_chafa.so cannot be loaded'
tmux -L "$socket" send-keys -t "$session" Escape
wait_for 'EXIT=0'
echo "modules test passed"

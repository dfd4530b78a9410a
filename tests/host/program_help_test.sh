#!/bin/sh
# Every program answers `qivo PROGRAM --help`, `qivo help PROGRAM` and
# `PROGRAM --help` (its link) with its usage in UTF-8 and status 0, without
# starting a machine: nothing is written to the screen, no file is made.
bin=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
programs=$("$bin/qivo" --help | sed -n 's/^  \([a-z0-9]*\) .*/\1/p')
[ -n "$programs" ] || { echo "qivo --help lists no programs"; exit 1; }
failed=0
for p in $programs; do
  upper=$(echo "$p" | tr a-z A-Z)
  ( cd "$work" && QIVO_DISPLAY=terminal "$bin/qivo" "$p" --help ) > "$work/a.txt" 2>&1 || { echo "$p --help: status $?"; failed=1; }
  ( cd "$work" && "$bin/qivo" help "$p" ) > "$work/b.txt" 2>&1 || { echo "help $p: status $?"; failed=1; }
  cmp -s "$work/a.txt" "$work/b.txt" || { echo "$p: the two forms differ"; failed=1; }
  if [ -x "$bin/$p" ]; then
    ( cd "$work" && "$bin/$p" --help ) > "$work/c.txt" 2>&1
    cmp -s "$work/a.txt" "$work/c.txt" || { echo "$p: its link answers otherwise"; failed=1; }
  fi
  # The summary line, then the usage proper after a blank line.
  head -1 "$work/a.txt" | grep -q "^$upper: " || { echo "$p: no summary line"; cat "$work/a.txt"; failed=1; }
  [ "$(sed -n 2p "$work/a.txt")" = "" ] && [ -n "$(sed -n 3p "$work/a.txt")" ] || { echo "$p: no usage text"; cat "$work/a.txt"; failed=1; }
  iconv -f UTF-8 -t UTF-8 "$work/a.txt" > /dev/null 2>&1 || { echo "$p: the usage is no UTF-8"; failed=1; }
  if grep -q "$(printf '\033')" "$work/a.txt"; then echo "$p: terminal sequences in the usage"; failed=1; fi
  rm -f "$work/a.txt" "$work/b.txt" "$work/c.txt"
  [ -z "$(ls -A "$work")" ] || { echo "$p: files made: $(ls -A "$work")"; rm -rf "${work:?}"/*; failed=1; }
done
# The command interpreter's link of its own, a name no shell keeps for itself.
( cd "$work" && "$bin/qivocmd" --help ) > "$work/d.txt" 2>&1
( cd "$work" && "$bin/qivo" command --help ) > "$work/e.txt" 2>&1
cmp -s "$work/d.txt" "$work/e.txt" || { echo "qivocmd answers otherwise than command"; failed=1; }
"$bin/qivocmd" /c "ECHO via qivocmd" | grep -q "^via qivocmd" || { echo "qivocmd /c runs no line"; failed=1; }
exit $failed

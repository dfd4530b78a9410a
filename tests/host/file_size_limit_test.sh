#!/bin/sh
# A host file-size limit (ulimit -f) must not kill the machine: the write that
# passes it falls short, COPY says the disk is full, and the exit status is
# the program's, not the signal's (128 + SIGXFSZ).
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c 200000 /dev/zero | tr '\0' 'x' > "$work/BIG.TXT"
( ulimit -f 64 && QIVO_DRIVES="C=$work" QIVO_DISPLAY=none "$bin/command" /c "COPY BIG.TXT OUT.TXT" ) > "$work/said.txt" 2>&1
status=$?
if [ "$status" -ge 128 ]; then
  echo "the machine died with status $status"; cat "$work/said.txt"; exit 1
fi
if [ "$status" -eq 0 ]; then
  echo "COPY claimed success past the limit"; cat "$work/said.txt"; exit 1
fi
grep -q "Insufficient disk space" "$work/said.txt" || { echo "no disk-full message:"; cat "$work/said.txt"; exit 1; }
# COPY takes back what it could not finish.
[ ! -e "$work/OUT.TXT" ] || { echo "a partial OUT.TXT was left"; exit 1; }
exit 0

#!/bin/sh
# Compares the calendar's lunar date of every day 1901-01-01 .. 2002-12-31 with
# each independent reference that is installed:
#   lunar-javascript  npm package, installed into this directory (npm ci)
#   lunar             Debian's lunar program
#   astronomy         new moons and solar terms from PyEphem (python3-ephem)
# Usage: run_crosscheck.sh DUMP_TOOL. Exit 77 (skipped) when no reference is
# installed or node, which runs the comparisons, is missing.
set -u
here=$(cd "$(dirname "$0")" && pwd)
dump_tool=$1
known="$here/known_differences.txt"

if ! command -v node >/dev/null 2>&1; then
  echo "skipped: node is not installed (apt-get install -y nodejs)"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! "$dump_tool" >"$work/ours.txt"; then
  echo "failed: $dump_tool did not write its dump"
  exit 1
fi

checked=0
failed=0

run_comparison() {
  checked=$((checked + 1))
  "$@" || failed=$((failed + 1))
}

if (cd "$here" && node -e "require.resolve('lunar-javascript')" 2>/dev/null); then
  run_comparison node "$here/compare_lunar_javascript.js" "$work/ours.txt" "$known"
else
  echo "skipped lunar-javascript: not installed (npm ci --prefix $here)"
fi

if command -v lunar >/dev/null 2>&1; then
  # One lunar run per day; each prints a "Solar :" and a "Lunar :" line.
  awk '{ split($2, d, "-"); print d[1] + 0, d[2] + 0, d[3] + 0 }' "$work/ours.txt" |
    xargs -n 3 -P "$(nproc)" lunar |
    awk '/^Solar :/ { split($3, s, "."); gregorian = sprintf("%04d-%02d-%02d", s[1], s[2], s[3]) }
         /^Lunar :/ { split($3, l, "."); leap = (l[2] ~ /Leap$/) ? 1 : 0
                      print gregorian, l[1] + 0, l[2] + 0, leap, l[3] + 0 }' >"$work/lunar.txt"
  run_comparison node "$here/compare_answers.js" lunar "$work/ours.txt" "$work/lunar.txt" "$known"
else
  echo "skipped lunar: not installed (apt-get install -y lunar)"
fi

python_with_ephem=""
for python in python3 /usr/bin/python3; do
  if "$python" -c "import ephem" 2>/dev/null; then
    python_with_ephem=$python
    break
  fi
done
if [ -n "$python_with_ephem" ]; then
  if "$python_with_ephem" "$here/astronomical_calendar.py" >"$work/astronomy.txt"; then
    run_comparison node "$here/compare_answers.js" astronomy "$work/ours.txt" \
      "$work/astronomy.txt" "$known"
  else
    echo "failed: astronomical_calendar.py"
    failed=$((failed + 1))
  fi
else
  echo "skipped astronomy: PyEphem is not installed (apt-get install -y python3-ephem)"
fi

if [ "$checked" -eq 0 ] && [ "$failed" -eq 0 ]; then
  echo "skipped: no reference calendar is installed"
  exit 77
fi
echo "$checked references compared, $failed with unexplained differences"
[ "$failed" -eq 0 ]

#!/bin/sh
# Builds the font libraries again into a fresh directory and compares them
# byte for byte with the ones the build wrote: the outputs depend on the
# fonts and the code only.
set -eu
builder=$1
built=$2
shift 2
again=$(mktemp -d)
trap 'rm -rf "$again"' EXIT
"$builder" "$again" "$@"
status=0
for f in "$again"/*; do
  name=$(basename "$f")
  if ! cmp -s "$f" "$built/$name"; then
    echo "$name differs from $built/$name"
    status=1
  fi
done
exit $status

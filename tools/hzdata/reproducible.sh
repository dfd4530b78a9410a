#!/bin/sh
# Builds QIVOHZ.DAT again from a fresh dump of the npm data and compares it
# with the file the build put into the program directory: same bytes.
#   reproducible.sh NODE DUMP_SCRIPT BUILDER VARIANT_PAIRS BUILT_FILE
set -eu
node=$1 dump=$2 builder=$3 pairs=$4 built=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$(dirname "$dump")" && "$node" "$dump" "$work/sources.txt")
"$builder" "$work/sources.txt" "$pairs" "$work/QIVOHZ.DAT" > /dev/null
cmp "$work/QIVOHZ.DAT" "$built"

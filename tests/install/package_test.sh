#!/usr/bin/env bash
# The Debian package of the build (CPack, as `make package` makes it, here
# into a scratch directory): its dependencies are declared, it unpacks into a
# scratch root where qivo --help and TBLDBF run, and lintian finds no error.
set -euo pipefail
source_dir=$1
build_dir=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "package test: $*" >&2; exit 1; }
command -v lintian >/dev/null || fail "lintian is not installed (scripts/packages.txt)"

cpack --config "$build_dir/CPackConfig.cmake" -B "$scratch/out" >/dev/null || fail "cpack failed"
deb=$(ls "$scratch"/out/qivo_*.deb)
depends=$(dpkg-deb --field "$deb" Depends)
for library in libc6 libpng16-16 python3; do
  case "$depends" in *"$library"*) ;; *) fail "Depends lacks $library: $depends" ;; esac
done

root="$scratch/root"
dpkg -x "$deb" "$root"
"$root/usr/bin/qivo" --help | grep -q "tbldbf" || fail "the unpacked qivo --help does not list tbldbf"
work="$scratch/work"
mkdir -p "$work"
cp "$source_dir/data/samples/SAMPLE.TXT" "$work/"
(cd "$work" && env -u QIVO_HOME QIVO_USER_DIR="$scratch/user" QIVO_DISPLAY=none \
  "$root/usr/bin/tbldbf" SAMPLE.TXT OUT >/dev/null) || fail "the unpacked tbldbf failed"
[ -s "$work/OUT.DBF" ] || fail "the unpacked tbldbf wrote no OUT.DBF"

lintian --no-tag-display-limit "$deb" > "$scratch/lintian.txt" 2>&1 || true
if grep -q '^E:' "$scratch/lintian.txt"; then
  grep '^E:' "$scratch/lintian.txt" >&2
  fail "lintian reports errors"
fi
echo "package test: ok ($(basename "$deb"), Depends: $depends)"

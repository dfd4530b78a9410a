#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and uses the installed suite from
# outside the source tree: qivo --help, TBLDBF on the sample table, QIVOPCL's
# PDF through its module, the manual page, and the uninstall that leaves nothing behind.
set -euo pipefail
source_dir=$1
build_dir=$2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
prefix=/opt/qivo-test

DESTDIR="$stage" cmake --install "$build_dir" --prefix "$prefix" >/dev/null
root="$stage$prefix"
fail() { echo "install test: $*" >&2; exit 1; }

[ -x "$root/bin/qivo" ] || fail "no bin/qivo"
[ -L "$root/bin/tbldbf" ] || fail "no bin/tbldbf link"
[ -f "$root/share/qivo/TBLDBF.EXE" ] || fail "no program directory in share/qivo"
[ -f "$root/share/doc/qivo/README.md" ] || fail "no README in share/doc/qivo"
[ -f "$root/share/man/man1/qivo.1.gz" ] || fail "no manual page"
for module in pdf chafa; do
  [ -f "$root/lib/qivo/libqivo_$module.so" ] || fail "no lib/qivo/libqivo_$module.so"
done

# The installed qivo finds its program directory by itself, from anywhere.
unset QIVO_HOME
"$root/bin/qivo" --help | grep -q "tbldbf" || fail "qivo --help does not list tbldbf"
work="$stage/work"
mkdir -p "$work"
cp "$source_dir/data/samples/SAMPLE.TXT" "$work/"
(cd "$work" && QIVO_DISPLAY=none "$root/bin/tbldbf" SAMPLE.TXT OUT >/dev/null) ||
  fail "the installed tbldbf failed"
[ -s "$work/OUT.DBF" ] || fail "the installed tbldbf wrote no OUT.DBF"
# /PDF loads cairo's module from lib/qivo under the prefix.
cp "$source_dir/data/samples/PCLDEMO.TXT" "$source_dir/data/samples/QIVOPCL.PAR" "$work/"
(cd "$work" && QIVO_DISPLAY=none "$root/bin/qivopcl" PCLDEMO.TXT/PDF/NP QIVOPCL.PAR >/dev/null) ||
  fail "the installed qivopcl /PDF failed"
[ -s "$work/QIVO.PDF" ] || fail "the installed qivopcl wrote no QIVO.PDF"

# The page renders without a warning.
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/share/man/man1/qivo.1.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man warns: $warnings"
LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$root/share/man/man1/qivo.1.gz" 2>/dev/null | grep -q "QIVO_DRIVES" ||
  fail "the manual page lacks the settings"

# Uninstalling leaves only empty directories.
DESTDIR="$stage" cmake -DQIVO_BUILD_DIR="$build_dir" -P "$source_dir/cmake/uninstall.cmake" >/dev/null
left=$(find "$root" -type f -o -type l)
[ -z "$left" ] || fail "uninstall left: $left"
echo "install test: ok"

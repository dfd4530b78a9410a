#!/usr/bin/env bash
# Installs what building and testing the suite needs, when it is missing.
# Debian packages; run as root or with sudo available.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
mapfile -t packages < <(grep -v '^[[:space:]]*\(#\|$\)' "$here/scripts/packages.txt")
# The benchmarks compare with host tools that the tests never need.
[ "${1:-}" = "--bench" ] && packages+=(gdal-bin wdiff paps)
# Node.js may come from elsewhere than Debian (with its own npm); Debian's npm
# would conflict with it.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi

# npm packages the cross-checks and the data builders use, kept inside the
# tree.
for dir in "$here"/*/crosscheck "$here"/tools/hzdata; do
  if [ -f "$dir/package.json" ] && [ ! -d "$dir/node_modules" ]; then
    if [ -f "$dir/package-lock.json" ]; then
      npm ci --prefix "$dir" --no-audit --no-fund --silent || echo "setup: npm ci failed in $dir (its cross-checks are skipped, its data not built)"
    else
      (cd "$dir" && npm install --no-audit --no-fund --silent) || echo "setup: npm install failed in $dir (cross-checks will be skipped)"
    fi
  fi
done

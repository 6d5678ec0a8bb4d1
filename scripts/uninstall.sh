#!/usr/bin/env bash
# Removes what `make install` put in place.  Usage: uninstall.sh BUILD_DIR PREFIX
# (DESTDIR from the environment, as for the install).  The list of files comes from the
# build's own install rules: they are installed into a scratch folder first, so the
# uninstall always matches the install and needs no manifest left behind by it.
set -euo pipefail
build=$1
prefix=$2
stage=$(mktemp -d "${TMPDIR:-/tmp}/kovramel-uninstall.XXXXXX")
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --prefix "$prefix" > /dev/null
root="$stage$prefix"
( cd "$root" && find . -type f -o -type l ) | while read -r file; do
  target="${DESTDIR:-}$prefix/${file#./}"
  if [ -e "$target" ] || [ -L "$target" ]; then
    rm -f "$target"
    echo "-- Removed: $target"
  fi
done
# Only the folders that belong to this program alone are removed, and only when empty.
( cd "$root" && find . -depth -type d -name kovramel ) | while read -r dir; do
  rmdir "${DESTDIR:-}$prefix/${dir#./}" 2>/dev/null || true
done

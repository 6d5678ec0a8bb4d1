#!/usr/bin/env bash
# The set-up as a user meets it on other machines, with stand-ins for the system's
# tools on a PATH of their own: without root and without sudo it says how to install
# as root with su; without dpkg it checks nothing, names the packages by their usual
# names and lets the build go on; inside a package build it never installs.
# Usage: setup_test.sh SOURCE_DIR
set -uo pipefail
src=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kovramel-setup-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# The cases but the last are not inside a package build, even when this test is.
unset DEB_RULES_REQUIRES_ROOT DH_INTERNAL_OPTIONS

# A PATH with the few tools the set-up uses, a user who is not root, and no sudo.
bin="$scratch/bin"
mkdir "$bin"
for tool in grep cut; do ln -s "$(command -v $tool)" "$bin/$tool"; done
printf '#!/bin/sh\necho 1000\n' > "$bin/id"
# dpkg knows nothing installed; apt-get must never be called.
printf '#!/bin/sh\nexit 1\n' > "$bin/dpkg-query"
printf '#!/bin/sh\necho APT-GET CALLED; exit 1\n' > "$bin/apt-get"
chmod +x "$bin"/*
bash=$(command -v bash)

out=$(PATH="$bin" "$bash" "$src/scripts/setup.sh" run 2>&1)
status=$?
[ $status -eq 1 ] || fail "without root: status $status"
grep -qx "  su -c 'apt-get install -y cmake make g++ libpng-dev'" <<< "$out" || fail "without sudo:"$'\n'"$out"
! grep -q sudo <<< "$out" || fail "without sudo, sudo is named:"$'\n'"$out"

printf '#!/bin/sh\nexit 0\n' > "$bin/sudo"
chmod +x "$bin/sudo"
out=$(PATH="$bin" "$bash" "$src/scripts/setup.sh" run 2>&1)
grep -qx "  sudo apt-get install -y cmake make g++ libpng-dev" <<< "$out" || fail "with sudo:"$'\n'"$out"

# Inside a package build nothing is installed, also as root.
printf '#!/bin/sh\necho 0\n' > "$bin/id"
out=$(PATH="$bin" DEB_RULES_REQUIRES_ROOT=no "$bash" "$src/scripts/setup.sh" test 2>&1)
status=$?
[ $status -eq 1 ] || fail "inside a package build: status $status"
! grep -q "APT-GET CALLED" <<< "$out" || fail "apt-get ran inside a package build"

# No dpkg: the build goes on, and the packages are named by their usual names.
rm "$bin/dpkg-query"
out=$(PATH="$bin" "$bash" "$src/scripts/setup.sh" run test 2>&1)
status=$?
[ $status -eq 0 ] || fail "without dpkg: status $status"$'\n'"$out"
grep -q "'run' needs: cmake, make, a C++20 compiler (g++ or clang++), libpng with its headers" <<< "$out" ||
  fail "without dpkg, run:"$'\n'"$out"
grep -q "'test' needs: .*GoogleTest and GoogleMock, libvterm, groff" <<< "$out" || fail "without dpkg, test:"$'\n'"$out"
! grep -q "APT-GET CALLED" <<< "$out" || fail "apt-get ran without dpkg"

if [ $failures -eq 0 ]; then echo "set-up test: all checks passed"; exit 0; fi
echo "set-up test: $failures check(s) failed"
exit 1

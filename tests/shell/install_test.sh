#!/usr/bin/env bash
# make install into a scratch DESTDIR: the tree holds exactly the program, its manual page
# and its documentation; the installed program runs from another folder, the README's
# scripted example works against it as written; make uninstall leaves nothing behind.
# Usage: install_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
src=$1
build=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kovramel-install-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

dest="$scratch/d"
if ! make -s -C "$src" install BUILD="$build" DESTDIR="$dest" JOBS=2 > "$scratch/install.log" 2>&1; then
  cat "$scratch/install.log"
  fail "make install"
fi

expected="./usr/local/bin/kovramel
./usr/local/share/doc/kovramel/LICENSE
./usr/local/share/doc/kovramel/README.md
./usr/local/share/doc/kovramel/STACKLOS.DAT
./usr/local/share/man/man1/kovramel.1"
actual=$(cd "$dest" 2>/dev/null && find . -type f -o -type l | sort)
[ "$actual" = "$expected" ] || fail "installed files:"$'\n'"$actual"
[ -x "$dest/usr/local/bin/kovramel" ] || fail "the program is not executable"
cmp -s "$src/LICENSE" "$dest/usr/local/share/doc/kovramel/LICENSE" || fail "LICENSE differs"

# The installed program, from a folder of its own.
work="$scratch/elsewhere"
mkdir "$work"
program="$dest/usr/local/bin/kovramel"
version=$(cd "$work" && "$program" --version)
[ "$version" = "kovramel 1.6" ] || fail "--version gave '$version'"

# The README's example, with the install's own paths moved under DESTDIR (relative to the
# work folder, so that the name stays short wherever the scratch folder is).
example=$(awk '/^    printf .y/ { take = 1 } take { print } take && !/\\$/ { exit }' "$src/README.md")
[ -n "$example" ] || fail "no scripted example in the README"
example=${example//\/usr\/local\/share/..\/d\/usr\/local\/share}
example=${example//| kovramel /| $program }
(cd "$work" && bash -c "$example" > screen.txt 2>&1)
status=$?
[ $status -eq 0 ] || fail "the README's example ended with status $status"
grep -q "LAD REGRESSION ANALYSIS ESTIMATION RESULTS" "$work/out.lis" 2>/dev/null || fail "no results in out.lis"
grep -Eq "^ +AIRFLOW +0\.8319 +0\.1623 " "$work/out.lis" 2>/dev/null || fail "out.lis lacks the AIRFLOW estimate"

# Another prefix goes where it is told.
other="$scratch/other"
make -s -C "$src" install BUILD="$build" DESTDIR="$other" PREFIX=/opt/kv JOBS=2 > /dev/null 2>&1 || fail "install to /opt/kv"
[ -x "$other/opt/kv/bin/kovramel" ] || fail "PREFIX=/opt/kv: no bin/kovramel"
[ -f "$other/opt/kv/share/man/man1/kovramel.1" ] || fail "PREFIX=/opt/kv: no manual page"

# Uninstall removes every file and the program's own documentation folder, and keeps
# what others may share (bin, the manual folders) and everything not installed by it.
touch "$dest/usr/local/bin/somebody-else"
if ! make -s -C "$src" uninstall BUILD="$build" DESTDIR="$dest" > "$scratch/uninstall.log" 2>&1; then
  cat "$scratch/uninstall.log"
  fail "make uninstall"
fi
left=$(cd "$dest" && find . -type f -o -type l | sort)
[ "$left" = "./usr/local/bin/somebody-else" ] || fail "left after uninstall:"$'\n'"$left"
[ ! -e "$dest/usr/local/share/doc/kovramel" ] || fail "the documentation folder is left"
[ -d "$dest/usr/local/bin" ] || fail "uninstall removed the shared bin folder"

if [ $failures -eq 0 ]; then echo "install test: all checks passed"; exit 0; fi
echo "install test: $failures check(s) failed"
exit 1

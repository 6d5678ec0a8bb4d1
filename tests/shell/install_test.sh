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
./usr/local/bin/kovramel-import
./usr/local/share/doc/kovramel/LICENSE
./usr/local/share/doc/kovramel/README.md
./usr/local/share/kovramel/STACKLOS.DAT
./usr/local/share/man/man1/kovramel-import.1
./usr/local/share/man/man1/kovramel.1"
actual=$(cd "$dest" 2>/dev/null && find . -type f -o -type l | sort)
[ "$actual" = "$expected" ] || fail "installed files:"$'\n'"$actual"
[ -x "$dest/usr/local/bin/kovramel" ] || fail "the program is not executable"
[ -x "$dest/usr/local/bin/kovramel-import" ] || fail "the importer is not executable"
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

# The README's recipe for R or Python: the CSV file as write.csv writes it, then the importer.
cp "$src/tests/fixtures/import/s.csv" "$work/d.csv"
line=$(grep -E '^    kovramel-import ' "$src/README.md" | head -n 1 | sed 's/^ *//')
[ -n "$line" ] || fail "no kovramel-import example in the README"
(cd "$work" && PATH="$dest/usr/local/bin:$PATH" bash -c "$line" > import.txt 2>&1) || fail "the README's import: $(cat "$work/import.txt")"
grep -q '^AIRFLOW WATERTEMP ACIDCONC STACKLOSS$' "$work/D.DAT" 2>/dev/null || fail "the README's import made no stack loss names"

# Every example of the installed manual pages, pasted from the pages as man shows them
# (rendered for a terminal, each block of indented lines one script), run with the
# installed programs first on PATH and the installed files under DESTDIR. The lines that
# write a CSV file with R or pandas are stood in for by the files they write
# (scripts/r/import_fixtures.R); the spreadsheet's file and an old data file are set out first.
examples_of() {
  groff -man -Tutf8 "$1" 2>/dev/null | col -bx | sed -n '/^EXAMPLES/,/^SEE ALSO/p' |
    awk '/^              / { sub(/^ +/, ""); block = block $0 "\n"; next }
         block != "" { printf "%s\036", block; block = "" }
         END { if (block != "") printf "%s\036", block }'
}
blocks=0
for page in kovramel.1 kovramel-import.1; do
  while IFS= read -r -d $'\036' block; do
    blocks=$((blocks + 1))
    run="$scratch/example$blocks"
    mkdir "$run"
    cp "$src/tests/fixtures/import/sheet.csv" "$run/sheet.csv"
    echo old > "$run/SHEET.DAT"
    script=${block//\/usr\/local\/share/$dest\/usr\/local\/share}
    script=$(sed -e "s|^Rscript .*|cp '$src/tests/fixtures/import/s.csv' s.csv|" \
                 -e "s|^python3 .*|cp '$src/tests/fixtures/import/d.csv' d.csv|" <<< "$script")
    (cd "$run" && PATH="$dest/usr/local/bin:$PATH" bash -c "$script" < /dev/null > screen.txt 2>&1)
    status=$?
    case "$block" in
      kovramel\ /i*)  # the interactive start: the keys run out at the first question
        [ $status -eq 2 ] && grep -q 'INPUT FROM FILE' "$run/screen.txt" ||
          fail "$page example ended $status: $block" ;;
      printf*)
        [ $status -eq 0 ] && grep -Eq "^ +AIRFLOW +0\.8319 +0\.1623 " "$run/out.lis" 2>/dev/null ||
          fail "$page scripted example ended $status: $block$(cat "$run/screen.txt" | tail -n 5)" ;;
      *)
        [ $status -eq 0 ] || fail "$page example ended $status: $block$(cat "$run/screen.txt")"
        for made in $(grep -oE '[A-Z]+\.DAT$' <<< "$block"); do
          grep -q '^!! ' "$run/$made" || fail "$page example made no $made"
        done ;;
    esac
  done < <(examples_of "$dest/usr/local/share/man/man1/$page")
done
[ $blocks -eq 5 ] || fail "found $blocks examples in the manual pages, not 5"

# Another prefix goes where it is told.
other="$scratch/other"
make -s -C "$src" install BUILD="$build" DESTDIR="$other" PREFIX=/opt/kv JOBS=2 > /dev/null 2>&1 || fail "install to /opt/kv"
[ -x "$other/opt/kv/bin/kovramel" ] || fail "PREFIX=/opt/kv: no bin/kovramel"
[ -f "$other/opt/kv/share/man/man1/kovramel.1" ] || fail "PREFIX=/opt/kv: no manual page"
[ -f "$other/opt/kv/share/kovramel/STACKLOS.DAT" ] || fail "PREFIX=/opt/kv: no sample data"
# The manual pages name the files where this prefix put them, and no other place.
for page in kovramel.1 kovramel-import.1; do
  grep -q '/opt/kv/share/kovramel/STACKLOS.DAT' "$other/opt/kv/share/man/man1/$page" ||
    fail "PREFIX=/opt/kv: $page does not name /opt/kv/share/kovramel/STACKLOS.DAT"
  ! grep -q '/usr/local' "$other/opt/kv/share/man/man1/$page" || fail "PREFIX=/opt/kv: $page names /usr/local"
done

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

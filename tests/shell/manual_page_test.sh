#!/usr/bin/env bash
# The manual page formats without a warning, has the sections a reader looks for, and
# names every environment variable the program reads and every exit status it can give.
# The importer's page (kovramel-import.1) has its own sections and options.
# Usage: manual_page_test.sh SOURCE_DIR [PAGE]
set -uo pipefail
src=$1
page="$src/man/${2:-kovramel.1}"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

warnings=$(groff -man -ww -z "$page" 2>&1)
[ -z "$warnings" ] || fail "groff warns:"$'\n'"$warnings"

if [ "${2:-kovramel.1}" = kovramel-import.1 ]; then
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS '"EXIT STATUS"' EXAMPLES '"SEE ALSO"'; do
    grep -qx "\.SH $section" "$page" || fail "no section $section"
  done
  for option in separator columns rows force help version; do
    grep -qF "\\-\\-$option" "$page" || fail "option --$option not described"
  done
  if [ $failures -eq 0 ]; then echo "manual page test: all checks passed"; exit 0; fi
  exit 1
fi
for section in NAME SYNOPSIS DESCRIPTION OPTIONS '"DATA FILES"' '"SCRIPTED USE"' ENVIRONMENT \
               FILES '"EXIT STATUS"' EXAMPLES '"SEE ALSO"'; do
  grep -qx "\.SH $section" "$page" || fail "no section $section"
done
for option in '/h' '/i' '/o' '/c' '\\-\\-help' '\\-\\-version'; do
  grep -q "$option" "$page" || fail "option $option not described"
done

# Every variable the program's own code reads.
environment=$(sed -n '/^\.SH ENVIRONMENT/,/^\.SH /p' "$page")
for call in $(grep -rhoE 'getenv\(("[A-Z_]+"|[A-Z_]+)\)' "$src/src" --include='*.cpp' --exclude='*_test.cpp' |
              sort -u); do
  name=$(sed -E 's/getenv\("?([A-Z_]+)"?\)/\1/' <<< "$call")
  value=$name
  # A named constant stands for its text.
  if [[ "$call" != *'"'* ]]; then
    value=$(grep -rhoE "$name *= *\"[A-Z_]+\"" "$src/src" | sed -E 's/.*"([A-Z_]+)"/\1/' | head -n 1)
  fi
  [ -n "$value" ] && grep -q "$value" <<< "$environment" || fail "ENVIRONMENT does not name $name ($value)"
done

# Every exit status of the program.
statuses=$(sed -n '/^\.SH "EXIT STATUS"/,/^\.SH /p' "$page")
for status in $(grep -hoE 'EXIT_STATUS_[A-Z_]+ = [0-9]+' "$src/src/support/exit_actions.h" | awk '{print $3}'); do
  grep -qx "\.B $status" <<< "$statuses" || fail "EXIT STATUS does not list $status"
done

if [ $failures -eq 0 ]; then echo "manual page test: all checks passed"; exit 0; fi
echo "manual page test: $failures check(s) failed"
exit 1

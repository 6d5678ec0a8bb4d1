#!/usr/bin/env bash
# Installs the Debian packages that one purpose needs, when they are missing.
#   setup.sh run       the program itself: cmake, make, a C++ compiler, libpng
#   setup.sh test      the program and its tests (GoogleTest/GoogleMock, libvterm, groff)
#   setup.sh bench     the program and Google Benchmark
#   setup.sh fuzz      the program, clang and clang's fuzzer run-time
#   setup.sh coverage  the tests and gcovr
# Several purposes may be named at once.  As root it installs what is missing;
# otherwise it prints the one apt-get line to run and stops with status 1.
set -euo pipefail

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

# The fuzzer run-time carries clang's version in its name: follow the clang that is
# installed, else take Debian's default clang with its matching run-time.
fuzzer_packages() {
  local major=""
  if command -v clang++ >/dev/null 2>&1; then
    major=$(clang++ -dumpversion 2>/dev/null | cut -d. -f1)
  fi
  if [[ "$major" =~ ^[0-9]+$ ]]; then
    echo "libclang-rt-${major}-dev"
  else
    echo "clang libclang-rt-dev"
  fi
}

packages_for() {
  case "$1" in
    run)      echo "cmake make g++ libpng-dev" ;;
    test)     echo "$(packages_for run) pkg-config libgtest-dev libgmock-dev libvterm-dev groff-base" ;;
    bench)    echo "$(packages_for run) libbenchmark-dev" ;;
    fuzz)     echo "$(packages_for run) clang $(fuzzer_packages)" ;;
    coverage) echo "$(packages_for test) gcovr" ;;
    *)        echo "setup.sh: unknown purpose '$1' (run, test, bench, fuzz, coverage)" >&2; return 1 ;;
  esac
}

[ $# -gt 0 ] || set -- run
wanted=()
for purpose in "$@"; do
  list=$(packages_for "$purpose") || exit 2
  for p in $list; do wanted+=("$p"); done
done

missing=()
for p in "${wanted[@]}"; do
  installed "$p" || [[ " ${missing[*]} " == *" $p "* ]] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
else
  echo "Missing packages. Install them with:"
  echo "  sudo apt-get install -y ${missing[*]}"
  exit 1
fi

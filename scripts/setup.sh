#!/usr/bin/env bash
# Installs the Debian packages that one purpose needs, when they are missing.
#   setup.sh run       the program itself: cmake, make, a C++ compiler, libpng
#   setup.sh test      the program and its tests (GoogleTest/GoogleMock, libvterm, groff,
#                      locales for the locale test)
#   setup.sh deb       what `make deb` needs: the package tools and the package's build dependencies
#   setup.sh bench     the program and Google Benchmark
#   setup.sh fuzz      the program, clang and clang's fuzzer run-time
#   setup.sh coverage  the tests and gcovr
# Several purposes may be named at once.  As root it installs what is missing;
# otherwise it prints the one apt-get line to run (through su where there is no
# sudo) and stops with status 1.  Without dpkg (another distribution) nothing is
# checked: it names the packages by their usual names and lets the build go on.
# Inside a package build it never installs: the package's build dependencies hold.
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
    test)     echo "$(packages_for run) pkg-config libgtest-dev libgmock-dev libvterm-dev groff-base locales" ;;
    deb)      echo "$(packages_for test) dpkg-dev debhelper fakeroot lintian" ;;
    bench)    echo "$(packages_for run) libbenchmark-dev" ;;
    fuzz)     echo "$(packages_for run) clang $(fuzzer_packages)" ;;
    coverage) echo "$(packages_for test) gcovr" ;;
    *)        echo "setup.sh: unknown purpose '$1' (run, test, bench, fuzz, coverage, deb)" >&2; return 1 ;;
  esac
}

# The packages of a purpose by the names other systems mostly give them.
usual_names_for() {
  case "$1" in
    run)      echo "cmake, make, a C++20 compiler (g++ or clang++), libpng with its headers" ;;
    test)     echo "$(usual_names_for run), pkg-config, GoogleTest and GoogleMock, libvterm, groff, the glibc locale tools (localedef)" ;;
    bench)    echo "$(usual_names_for run), Google Benchmark" ;;
    fuzz)     echo "$(usual_names_for run), clang with its libFuzzer run-time" ;;
    coverage) echo "$(usual_names_for test), gcovr" ;;
    deb)      echo "a Debian system (dpkg-buildpackage, debhelper)" ;;
  esac
}

[ $# -gt 0 ] || set -- run
if ! command -v dpkg-query >/dev/null 2>&1; then
  for purpose in "$@"; do
    packages_for "$purpose" > /dev/null || exit 2
    if [ "$purpose" = deb ]; then
      echo "setup.sh: a Debian package is built on a Debian system (dpkg is missing here)" >&2
      exit 1
    fi
    echo "setup.sh: no dpkg here, so the packages are not checked. '$purpose' needs: $(usual_names_for "$purpose")" >&2
  done
  exit 0
fi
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

if [ -n "${DEB_RULES_REQUIRES_ROOT:-}" ] || [ -n "${DH_INTERNAL_OPTIONS:-}" ]; then
  echo "setup.sh: inside a package build nothing is installed; missing: ${missing[*]}" >&2
  exit 1
fi
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
else
  echo "Missing packages. Install them with:"
  if command -v sudo >/dev/null 2>&1; then
    echo "  sudo apt-get install -y ${missing[*]}"
  else
    echo "  su -c 'apt-get install -y ${missing[*]}'"
    echo "(as root: su asks for the root password)"
  fi
  exit 1
fi

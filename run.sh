#!/usr/bin/env bash
# The one entry point on a fresh Debian 12 machine: installs what is missing, builds into
# ./build, and then either starts a program on the demo database or runs every test.
#
#   ./run.sh            the test program (build/test/test)
#   ./run.sh examiner   the examiner program (build/examiner/examiner)
#   ./run.sh check      every test through ctest, warnings as errors; needs no display
#   ./run.sh check --format    whether every tracked C++ file is formatted (.clang-format)
#   ./run.sh check --sanitize  every test built with ASan, LSan and UBSan, in ./build-sanitize
#   ./run.sh fuzz [SECONDS]    each libFuzzer target of fuzz/ for SECONDS (60), in ./build-fuzz
#   ./run.sh package    the Debian package build/zachet_VERSION_amd64.deb, checked by lintian
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$root/build"

# Debian packages the project needs, from the compiler to what the tests run:
#  - Qt's CMake files want OpenGL and Vulkan headers; libqt6gui6 carries the offscreen and xcb
#    platform plugins, qt6-qpa-plugins the rest;
#  - libpq-dev is the client of the server driver; postgresql runs the tests' private cluster;
#    iproute2's ip makes the network namespace in which a test cuts a client's cable; openssl
#    makes the cluster's throwaway certificates, and python3 runs the rogue server that a TLS
#    test must not give its password to;
#  - fonts-liberation2 stands in for the programs' Windows fonts; libfontconfig-dev lets the
#    programs read the font configuration on a thread of their own while they start;
#  - qt6-translations-l10n has Qt's own Russian texts (file dialogs, edit menus), which the
#    programs load at start;
#  - poppler-utils turns the results sheet's PDF into text for its tests;
#  - pxlib-dev (found through pkg-config) is the independent Paradox reader and writer of the
#    Paradox reader's tests;
#  - libxlsxwriter-dev (through pkg-config) writes the results as an Excel workbook (its header
#    at build time; the programs load the library when they first write a workbook);
#  - libxcb1-dev (through pkg-config) lets the start-up benchmark watch the X server for the
#    programs' first window, and xvfb is the X server it starts (no test needs either).
packages=(
  g++ cmake ninja-build
  qt6-base-dev libqt6gui6 qt6-qpa-plugins libgl-dev libvulkan-dev
  libsqlite3-dev libbenchmark-dev libpq-dev postgresql iproute2 openssl python3
  pxlib-dev pkg-config libxlsxwriter-dev libxcb1-dev xvfb
  fonts-liberation2 fontconfig libfontconfig-dev qt6-translations-l10n
  poppler-utils
)
# The format check's own tool (the version the tree was formatted with).
format_packages=(clang-format git)
# The fuzzers' compiler: Debian 12's clang, with its runtimes (libFuzzer, the sanitizers).
fuzz_packages=(clang-14 libclang-rt-14-dev)
# The Debian package's tools: cpack's DEB generator uses dpkg-shlibdeps (dpkg-dev) and file;
# lintian checks the package; the package test installs it into a throwaway root (mmdebstrap).
package_packages=(dpkg-dev file lintian mmdebstrap)
# What only the tests run, installed without the packages it recommends (which are large and
# not needed): LibreOffice Calc opens the exported spreadsheets as a teacher's would; rsync
# copies a classroom directory as an admin's hand copy does.
test_packages=(libreoffice-calc-nogui rsync)

say() { printf '%s\n' "$*"; }
die() { printf 'run.sh: %s\n' "$*" >&2; exit 1; }

usage() {
  cat <<'EOF'
Usage: ./run.sh [examiner|check [--format|--sanitize]|fuzz [SECONDS]|package]
  (none)          install what is missing, build, set up the demo database, start the test program
  examiner        the same, then start the examiner program
  check           install what is missing, build with warnings as errors, run every test
                  (no display needed)
  check --format  check that every tracked .cpp/.h file is formatted by .clang-format
  check --sanitize  the same as check, built with AddressSanitizer, LeakSanitizer and
                  UndefinedBehaviorSanitizer into ./build-sanitize (no benchmarks)
  fuzz [SECONDS]  build the libFuzzer targets of fuzz/ with clang into ./build-fuzz and run
                  each for SECONDS (default 60) from its seeds; a crash fails it
  package         install what is missing, build, make build/zachet_VERSION_amd64.deb and run
                  lintian on it
EOF
}

# Installs those of the Debian packages named that are missing; after --lean, without the
# packages they recommend.
install_packages() {
  local missing=() p options=()
  if [ "${1:-}" = --lean ]; then
    options=(--no-install-recommends)
    shift
  fi
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  say "Installing Debian packages: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || die "not root and sudo is missing; as root run: apt-get install ${missing[*]}"
    sudo=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" apt-get install -y -q "${options[@]}" "${missing[@]}"
}

# A disk that fills stops the compiler halfway with "No space left on device"; this says so
# before the build starts. A build directory takes about 0.9 GB, the sanitizers' about 1.6 GB.
warn_if_disk_is_small() {
  local dir="$build" free_kb
  [ -d "$dir" ] || dir="$root"
  # Only a warning: a disk df cannot tell about builds as any other.
  free_kb=$(df -Pk "$dir" 2>/dev/null | awk 'NR == 2 { print $4 }') || return 0
  [[ $free_kb =~ ^[0-9]+$ ]] || return 0
  if [ "$free_kb" -lt 2000000 ]; then
    printf 'run.sh: warning: only %d MB free on the disk of %s; a build directory takes up to 1.6 GB\n' \
      $((free_kb / 1024)) "$dir" >&2
  fi
}

# Configures and builds into $build; extra arguments go to the configure step.
build_all() {
  warn_if_disk_is_small
  cmake -S "$root" -B "$build" -G Ninja "$@"
  cmake --build "$build"
}

# Makes the demo database unless a sound one is there, and points the alias db at it unless
# the teacher already has an alias db (which is never touched).
set_up_demo() {
  local admin="$build/tools/zachet-admin"
  local demo="${XDG_DATA_HOME:-$HOME/.local/share}/zachet/demo"
  [ -x "$admin" ] || die "the admin tool was not built ($admin)"

  if ! "$admin" check "$demo" >/dev/null 2>&1; then
    say "Creating the demo database in $demo"
    "$admin" init "$demo" --demo
  fi

  local current
  if current="$("$admin" alias db 2>/dev/null)"; then
    say "Using the existing alias db -> $current"
    if [ "$current" != "$(cd "$demo" && pwd -P)" ]; then
      say "  (the demo database is in $demo; '$admin alias db $demo' switches to it)"
    fi
  else
    "$admin" alias db "$demo" >/dev/null
    say "Using the new alias db -> $demo"
  fi
}

start_program() {
  local name="$1" exe="$build/$1/$1"
  [ -x "$exe" ] || die "the $name program was not built ($exe is missing)"
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    die "the $name program needs a desktop session (no DISPLAY or WAYLAND_DISPLAY is set); './run.sh check' runs the tests without one"
  fi
  say "Starting $exe"
  exec "$exe"
}

# Every test of $build; extra arguments go to ctest.
run_tests() {
  cd "$build"
  ctest --output-on-failure --no-tests=error -j"$(nproc)" "$@"
}

# clang-format over every tracked C++ file, changing nothing; lists the files that differ.
check_format() {
  install_packages "${format_packages[@]}"
  cd "$root"
  local files
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
  [ ${#files[@]} -gt 0 ] || die "no tracked C++ files found (not a git checkout?)"
  if ! clang-format --dry-run --Werror "${files[@]}"; then
    die "formatting differs from .clang-format; 'clang-format -i FILE...' fixes it"
  fi
  say "Formatting: ${#files[@]} files match .clang-format"
}

# Every test, built with the sanitizers: any report of theirs fails the test that made it. The
# programs a test starts inherit these settings. A test labelled nosanitize (the Debian package's,
# which tests what is installed, not the code) is left to './run.sh check'.
check_sanitized() {
  install_packages "${packages[@]}"
  build="$root/build-sanitize"
  build_all -DZACHET_SANITIZE=ON -DZACHET_BUILD_BENCHMARKS=OFF
  export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1"
  export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  run_tests --label-exclude nosanitize
}

check() {
  case "${1:-}" in
    "") install_packages "${packages[@]}" "${package_packages[@]}"
        install_packages --lean "${test_packages[@]}"
        build_all -DZACHET_WERROR=ON
        run_tests ;;
    --format) check_format ;;
    --sanitize) check_sanitized ;;
    *) usage >&2; exit 2 ;;
  esac
}

# Each fuzzer as a test of its own build, for `seconds` each, as many at once as there are cores.
run_fuzzers() {
  local seconds="${1:-60}"
  [[ $seconds =~ ^[1-9][0-9]*$ ]] || { usage >&2; exit 2; }
  install_packages "${packages[@]}" "${fuzz_packages[@]}"
  build="$root/build-fuzz"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DZACHET_FUZZ=ON \
    -DZACHET_FUZZ_SECONDS="$seconds"
  cmake --build "$build" --target fuzzers
  run_tests
}

# The Debian package of the build, by cpack from what `cmake --install` puts under /usr.
make_package() {
  install_packages "${packages[@]}" "${package_packages[@]}"
  build_all
  rm -f "$build"/zachet_*_amd64.deb
  (cd "$build" && cpack -G DEB)
  local deb
  deb="$(ls "$build"/zachet_*_amd64.deb)" || die "cpack made no package"
  say "Checking $deb with lintian"
  lintian --fail-on error "$deb"
  say "Built $deb"
}

main() {
  local mode="${1:-test}"
  [ $# -eq 0 ] || shift
  case "$mode" in
    check) [ $# -le 1 ] || { usage >&2; exit 2; }
           check "$@"; return ;;
    fuzz) [ $# -le 1 ] || { usage >&2; exit 2; }
          run_fuzzers "$@"; return ;;
    package) [ $# -eq 0 ] || { usage >&2; exit 2; }
             make_package; return ;;
    test|examiner) ;;
    -h|--help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
  [ $# -eq 0 ] || { usage >&2; exit 2; }

  install_packages "${packages[@]}"
  build_all
  set_up_demo
  start_program "$mode"
}

main "$@"

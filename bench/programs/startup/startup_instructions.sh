#!/usr/bin/env bash
# Start-up counted rather than timed: the instructions of each program's main thread from its
# exec to its first window's map request (callgrind, which counts the threads apart), for the
# test program, the examiner and the bare window, on a demo database. Needs an X server: run
# it under xvfb-run -a.
#
#   bench/programs/startup/startup_instructions.sh [BUILD_DIR]
set -euo pipefail
build="${1:-build}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
"$build/tools/zachet-admin" init "$scratch/db" --demo >/dev/null
printf '[db]\ndriver=sqlite\npath=%s\n' "$scratch/db" >"$scratch/engine.ini"
export ZACHET_ENGINE_CONFIG="$scratch/engine.ini" QT_QPA_PLATFORM=xcb
mkdir -p -m 700 "$scratch/runtime"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$scratch/runtime}"

count() {  # program [arguments]: prints the main thread's instructions to the first map
  local out="$scratch/cg.out"
  rm -f "$out"*
  valgrind --tool=callgrind --separate-threads=yes --dump-before=xcb_map_window \
    --callgrind-out-file="$out" "$@" >/dev/null 2>&1 &
  local pid=$! waited=0
  while [ ! -s "$out.1-01" ] && [ $waited -lt 600 ]; do sleep 0.1; waited=$((waited + 1)); done
  sleep 0.2
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  sed -n 's/^summary: //p' "$out.1-01"
}

bare=$(count "$build/bench/programs/test/bare_window" --stay)
printf '%-14s %12d instructions\n' "bare window" "$bare"
for program in "test program:$build/test/test" "examiner:$build/examiner/examiner"; do
  n=$(count "${program#*:}")
  awk -v l="${program%%:*}" -v n="$n" -v b="$bare" \
    'BEGIN { printf "%-14s %12d instructions, %.2fx the bare window\n", l, n, n / b }'
done

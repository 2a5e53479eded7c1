#!/usr/bin/env bash
# One answer's cost in the test program, counted rather than timed: instructions (callgrind)
# and the system calls of the storage (strace), each the difference between 49 and 9 answers
# of answer_probe divided by 40, so that start-up and the first answers fall out.
#
#   bench/programs/test/answer_cost.sh [build/bench/programs/test/answer_probe]
set -euo pipefail
probe="${1:-build/bench/programs/test/answer_probe}"
export QT_QPA_PLATFORM=offscreen
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

instructions() {
  valgrind --tool=callgrind --toggle-collect='*answerOnce*' \
    --callgrind-out-file="$scratch/cg.out" "$probe" "$1" 2>&1 |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
# "name count" for each call counted
calls() {
  strace -f -c -e trace=fcntl,pread64,pwrite64,fdatasync -o "$scratch/st.txt" "$probe" "$1" \
    >/dev/null 2>&1
  awk '$NF ~ /^(fcntl|pread64|pwrite64|fdatasync)$/ { print $NF, $4 }' \
    "$scratch/st.txt"
}

few=9 many=49
i_few=$(instructions $few) i_many=$(instructions $many)
printf 'instructions per answer: %d\n' $(((i_many - i_few) / (many - few)))
declare -A c_few
while read -r name count; do c_few[$name]=$count; done < <(calls $few)
while read -r name count; do
  awk -v n="$name" -v a="$count" -v b="${c_few[$name]:-0}" -v d=$((many - few)) \
    'BEGIN { printf "%-9s per answer: %.2f\n", n, (a - b) / d }'
done < <(calls $many)

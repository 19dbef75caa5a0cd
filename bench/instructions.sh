#!/usr/bin/env bash
# Counts the instructions the demonstration executes against a minimal program
# that prints the same 27 lines with the same nine allocations, with valgrind's
# callgrind (a count, not a time: the same on a busy machine). Fails when the
# demonstration needs more than LIMIT times the minimal count.
#   instructions.sh DEMO MINIMAL [LIMIT]
set -euo pipefail
demo=$1 minimal=$2 limit=${3:-1.05}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

count() {
    valgrind --tool=callgrind --callgrind-out-file="$work/out" "$1" >"$work/stdout" 2>"$work/log"
    [ "$(wc -l <"$work/stdout")" -eq 27 ] || { echo "$1 did not print 27 lines" >&2; exit 1; }
    awk '/^(summary|totals):/ { print $2; exit }' "$work/out"
}

demo_count=$(count "$demo")
minimal_count=$(count "$minimal")
awk -v d="$demo_count" -v m="$minimal_count" -v limit="$limit" 'BEGIN {
    ratio = d / m
    printf "instructions: demonstration %d, minimal %d, ratio %.4f (limit %.2f)\n", d, m, ratio, limit
    exit (ratio <= limit) ? 0 : 1
}'

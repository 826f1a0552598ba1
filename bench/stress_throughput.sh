#!/usr/bin/env bash
# Stress throughput on 5 x 5 F tests (f_rays against f_stack_a): tests per second with one
# job and with 15, against the floor of starting the two programs once each per test.
# A benchmark, not a test: run it on a quiet machine, after a release build.
#
#   bench/stress_throughput.sh [BIN_DIR] [TESTS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="$(cd "${1:-$root/build/release/bin}" && pwd)"
tests="${2:-4000}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

g++ -std=c++20 -O2 -o "$work/spawn_floor" "$root/bench/spawn_floor.cpp"
"$bin/pset" gen f --rows 5 --cols 5 --seed 3 > "$work/f.in"
floor=$("$work/spawn_floor" "$tests" "$work/f.in" "$bin/f_rays" "$bin/f_stack_a")

rate() {   # the tests per second that `pset stress` reports with $1 jobs and $2 tests
  "$bin/pset" stress f_rays --against f_stack_a --rows 5 --cols 5 --seed 1 --jobs "$1" --tests "$2" |
    sed -n 's/.*(\([0-9.]*\) tests\/s).*/\1/p'
}
one=$(rate 1 "$tests")
many=$(rate 15 $((tests * 10)))
echo "floor (two programs started per test): $floor tests/s"
awk -v f="$floor" -v o="$one" -v m="$many" 'BEGIN {
  printf "1 job:   %s tests/s (%.2f of the floor)\n", o, o / f
  printf "15 jobs: %s tests/s (%.1f x one job)\n", m, m / o }'

#!/usr/bin/env bash
# Builds the fuzz harnesses of tests/fuzz/ with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) into build-fuzz/ and runs each for a while, starting from its
# seed corpus and regression inputs. Not run by CI.
#
#   scripts/fuzz.sh [SECONDS] [NAME...]   (default 600 seconds each, every harness)
#
# Each harness's growing corpus stays in build-fuzz/corpus/NAME/ between runs; crashes,
# time-outs and out-of-memory inputs go to build-fuzz/findings/NAME/. One line per harness
# sums up the run: executions, coverage and findings. The exit status is 1 when anything was
# found.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SECONDS_EACH="${1:-600}"
shift || true
HARNESSES=(wave options csv dictionary expression escape params scanoptions instance webversion mounts systext trashinfo sizetext exclude keeprules desktop)
[ $# -gt 0 ] && HARNESSES=("$@")

source "$ROOT/scripts/common.sh"
TALLYRA_PACKAGES+=(clang libclang-rt-14-dev)
tallyra_install_packages

BUILD="$ROOT/build-fuzz"
FUZZ="$ROOT/tests/fuzz"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$ROOT}"
CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DTALLYRA_SANITIZE=ON \
  -DTALLYRA_BUILD_TESTS=OFF -DTALLYRA_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
targets=()
for name in "${HARNESSES[@]}"; do
  [ -d "$FUZZ/corpus/$name" ] || {
    echo "unknown harness '$name'" >&2
    exit 2
  }
  targets+=("$name-fuzz")
done
nice cmake --build "$BUILD" --parallel 2 --target "${targets[@]}"

# AddressSanitizer's own bookkeeping would otherwise fill the 512 MiB limit: its quarantine
# of freed memory (256 MiB by default) and the allocation stack of every chunk, kept for good
# in its stack depot (over 500 MiB within minutes for the command-line readers, whose Qt call
# paths vary without end). A smaller quarantine still catches a use after free of recent
# memory, two frames of an allocation stack still name the allocating function, and the limit
# then measures the readers.
export ASAN_OPTIONS="${ASAN_OPTIONS:-quarantine_size_mb=64:malloc_context_size=2}"

found=0
for name in "${HARNESSES[@]}"; do
  corpus="$BUILD/corpus/$name"
  findings="$BUILD/findings/$name"
  log="$BUILD/logs/$name.log"
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  : >"$log"
  options=(-timeout=1 -rss_limit_mb=512 -print_final_stats=1 -artifact_prefix="$findings/")
  [ -f "$FUZZ/$name.dict" ] && options+=(-dict="$FUZZ/$name.dict")
  seeds=("$FUZZ/corpus/$name")
  [ -d "$FUZZ/regressions/$name" ] && seeds+=("$FUZZ/regressions/$name")
  # The first folder receives what libFuzzer finds new; the others only seed it. A finding
  # ends a run, so the harness is started again from its corpus until its time is spent; the
  # executions of all its runs are added up.
  executions=0
  end=$((SECONDS + SECONDS_EACH))
  while [ "$SECONDS" -lt "$end" ]; do
    started=$SECONDS
    run_log="$BUILD/logs/$name.run.log"
    (cd "$BUILD" && nice "./tests/fuzz/$name-fuzz" "${options[@]}" \
      -max_total_time=$((end - SECONDS)) "$corpus" "${seeds[@]}") >"$run_log" 2>&1 || true
    cat "$run_log" >>"$log"
    # A run that stops at a finding prints no final statistics: its last status line counts.
    count="$(sed -n 's/^stat::number_of_executed_units: *//p' "$run_log" | tail -1)"
    [ -n "$count" ] || count="$(grep -o '^#[0-9]*' "$run_log" | tail -1 | tr -d '#' || true)"
    executions=$((executions + ${count:-0}))
    rm -f "$run_log"
    # A run that ends at once (a seed input that fails) would only fail again.
    [ $((SECONDS - started)) -ge 2 ] || break
  done
  coverage="$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2 || true)"
  count="$(find "$findings" -type f | wc -l)"
  [ "$count" -gt 0 ] && found=1
  printf '%-12s executions %10s  coverage %6s  findings %3s  (%s)\n' "$name" \
    "$executions" "${coverage:-?}" "$count" "$log"
done
exit "$found"

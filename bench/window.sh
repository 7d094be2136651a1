#!/usr/bin/env bash
# A scan of PATH (default /usr) in the main window against tallyra-scan with the same checks,
# warm cache, three rounds each, interleaved. Builds into build-bench/. Not run by CI.
#
#   bench/window.sh [PATH]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TARGET="${1:-/usr}"
BUILD="${TALLYRA_BENCH_BUILD_DIR:-$ROOT/build-bench}"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DTALLYRA_BUILD_TESTS=OFF -DTALLYRA_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD" --parallel "$(nproc)" --target tallyra_window_scan_bench tallyra-scan
"$BUILD/src/tallyra-scan" --format json "$TARGET" >/dev/null 2>&1 || true # warm the cache
for round in 1 2 3; do
  "$BUILD/bench/tallyra_window_scan_bench" "$TARGET" 1
  start=$(date +%s%N)
  "$BUILD/src/tallyra-scan" --no-progress --format json "$TARGET" >/dev/null 2>&1 || true
  echo "scanner $(( ($(date +%s%N) - start) / 1000000 )) ms"
done

#!/usr/bin/env bash
# Times the grid view offscreen: the paint of one page and a full text sort of 1,000,000
# rows. Builds into build-bench/ with TALLYRA_BUILD_BENCH=ON. Not run by CI.
#
#   bench/grid.sh [ROWS]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${TALLYRA_BENCH_BUILD_DIR:-$ROOT/build-bench}"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DTALLYRA_BUILD_TESTS=OFF \
  -DTALLYRA_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD" --target tallyra_grid_bench
QT_QPA_PLATFORM=offscreen "$BUILD/bench/tallyra_grid_bench" "$@"

#!/usr/bin/env bash
# Times the space-reclaiming actions on 10,000 small copies: each replaced by a hard link to
# its kept file (re-checked and compared byte for byte first), then each moved to a home
# trash on the same file system. Builds into build-bench/ with TALLYRA_BUILD_BENCH=ON. Not
# run by CI.
#
#   bench/reclaim.sh [WORK_PARENT] [GROUPS] [COPIES]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${TALLYRA_BENCH_BUILD_DIR:-$ROOT/build-bench}"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DTALLYRA_BUILD_TESTS=OFF \
  -DTALLYRA_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD" --target tallyra_reclaim_bench
"$BUILD/bench/tallyra_reclaim_bench" "$@"

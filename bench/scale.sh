#!/usr/bin/env bash
# The scan at real-world scale, with the program's default checks (access and read on):
#   1. 4,000 different files of one size (4 KiB each): wall time and peak memory;
#   2. the time from a posted Pause to the scan's answer, on /usr, on a generated folder of
#      100,000 files and on two equal 512 MiB files (one long comparison);
#   3. a scan of the whole disk from / (bounded by a 60 s time-out).
# Builds into build-bench/ with TALLYRA_BUILD_BENCH=ON. Not run by CI.
#
#   bench/scale.sh [WORK_FOLDER]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
WORK="${1:-/tmp/tallyra-scale}"
BUILD="${TALLYRA_BENCH_BUILD_DIR:-$ROOT/build-bench}"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DTALLYRA_BUILD_TESTS=OFF \
  -DTALLYRA_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD" --target tallyra_pause_bench tallyra-scan
SCAN="$BUILD/src/tallyra-scan"
PAUSE="$BUILD/bench/tallyra_pause_bench"

mkdir -p "$WORK"
python3 - "$WORK" <<'PY'
import os, random, sys
work = sys.argv[1]
rng = random.Random(20261215)
def fill(folder, count, size, per_folder):
    if os.path.isdir(folder):
        return
    for i in range(count):
        sub = os.path.join(folder, f"d{i // per_folder:03d}")
        os.makedirs(sub, exist_ok=True)
        with open(os.path.join(sub, f"f{i}.bin"), "wb") as f:
            f.write(rng.randbytes(size))
fill(os.path.join(work, "samesize4k"), 4000, 4096, 4000)
fill(os.path.join(work, "many"), 100000, 64, 1000)
big = os.path.join(work, "big")
if not os.path.isdir(big):
    os.makedirs(os.path.join(big, "a"))
    os.makedirs(os.path.join(big, "b"))
    block = rng.randbytes(1 << 20)
    for name in ("a/f", "b/f"):
        with open(os.path.join(big, name), "wb") as f:
            for _ in range(512):
                f.write(block)
PY

echo "== 4,000 different 4 KiB files of one size (default options)"
cat "$WORK"/samesize4k/*/* >/dev/null
/usr/bin/time -f "  %e s wall, %M KiB peak" "$SCAN" --no-progress "$WORK/samesize4k" >/dev/null

echo "== Pause: from request to answer"
for target in /usr "$WORK/many" "$WORK/big"; do
  echo "  $target"
  "$PAUSE" "$target" | sed 's/^/    /'
done

echo "== The whole disk: tallyra-scan / --format json (60 s time-out)"
start=$(date +%s.%N)
rc=0
timeout 60 "$SCAN" --no-progress / --format json >/dev/null 2>"$WORK/root.err" || rc=$?
echo "  rc $rc after $(python3 -c "import time;print('%.1f'%(time.time()-$start))") s; $(tail -1 "$WORK/root.err")"

#!/usr/bin/env bash
# Times tallyra-scan against jdupes, fdupes and rmlint on generated trees (warm cache) and
# checks that the duplicate groups agree. Not run by CI.
#
#   bench/run.sh [WORK_FOLDER] [--small-count N]
#
# Prints, per tree and tool: mean wall time (hyperfine), peak memory (GNU time), the ratio to
# tallyra-scan, and whether the groups equal tallyra-scan's.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
WORK="${1:-/tmp/tallyra-bench}"
shift || true
SMALL_COUNT=1000000
if [ "${1:-}" = "--small-count" ]; then SMALL_COUNT="$2"; fi

source "$ROOT/scripts/common.sh"
TALLYRA_PACKAGES+=(jdupes fdupes rmlint hyperfine time python3)
tallyra_install_packages
tallyra_build tallyra-scan
SCAN="$TALLYRA_BUILD_DIR/src/tallyra-scan"

if [ ! -f "$WORK/.made-$SMALL_COUNT" ]; then
  rm -rf "$WORK"
  mkdir -p "$WORK"
  python3 "$ROOT/bench/make_trees.py" "$WORK/trees" --small-count "$SMALL_COUNT"
  touch "$WORK/.made-$SMALL_COUNT"
fi

declare -A CMD
CMD[tallyra]="$SCAN --format fdupes --no-access --no-read"
CMD[jdupes]="jdupes -r -q"
CMD[fdupes]="fdupes -r -n -q"
CMD[rmlint]="rmlint -o fdupes:stdout -T df --hidden --no-followlinks"

for tree in dups samesize small; do
  dir="$WORK/trees/$tree"
  echo "== $tree ($(find "$dir" -type f | wc -l) files, $(du -sh "$dir" | cut -f1))"
  find "$dir" -type f -print0 | xargs -0 cat >/dev/null # warm the cache
  base=""
  for tool in tallyra jdupes fdupes rmlint; do
    out="$WORK/$tree.$tool.txt"
    # shellcheck disable=SC2086
    ${CMD[$tool]} "$dir" >"$out" 2>/dev/null || true
    /usr/bin/time -f "%M" -o "$WORK/mem.txt" ${CMD[$tool]} "$dir" >/dev/null 2>&1 || true
    mem=$(tail -1 "$WORK/mem.txt")
    json="$WORK/$tree.$tool.json"
    hyperfine --warmup 1 --runs 3 --export-json "$json" --style none "${CMD[$tool]} $dir >/dev/null" >/dev/null 2>&1
    mean=$(python3 -c "import json;print('%.3f'%json.load(open('$json'))['results'][0]['mean'])")
    [ -z "$base" ] && base="$mean"
    ratio=$(python3 -c "print('%.2f'%($mean/$base))")
    same=$(python3 "$ROOT/bench/compare_groups.py" "$WORK/$tree.tallyra.txt" "$out" | head -1)
    printf "  %-8s %8ss  x%-6s %8s KiB  %s\n" "$tool" "$mean" "$ratio" "$mem" "$same"
  done
done

#!/usr/bin/env bash
# Times tallyra-scan against jdupes, fdupes and rmlint on generated trees and on /usr/lib
# (warm cache) and checks that the duplicate groups agree. Not run by CI.
#
#   bench/run.sh [WORK_FOLDER] [TREE...]
#
# Trees: dups samesize small tiny sizes40 onesize usrlib (default all). The tools run
# interleaved, three rounds; each row shows the best round's wall time, its CPU time (user
# + system) and the peak memory of the tool, the ratio of the wall time to the fastest peer,
# and whether the groups equal tallyra-scan's. For tallyra-scan it also shows the memory
# above that of a scan of an empty folder, per file of the tree.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
WORK="${1:-/tmp/tallyra-bench}"
shift || true
TREES=("$@")
[ ${#TREES[@]} -eq 0 ] && TREES=(dups samesize small tiny sizes40 onesize usrlib)
ROUNDS=3

source "$ROOT/scripts/common.sh"
TALLYRA_PACKAGES+=(jdupes fdupes rmlint time python3)
tallyra_install_packages
tallyra_build tallyra-scan
SCAN="$TALLYRA_BUILD_DIR/src/tallyra-scan"

if [ ! -f "$WORK/.made-v2" ]; then
  rm -rf "$WORK"
  mkdir -p "$WORK"
  python3 "$ROOT/bench/make_trees.py" "$WORK/trees"
  touch "$WORK/.made-v2"
fi
mkdir -p "$WORK/empty" "$WORK/out"

TOOLS=(tallyra jdupes fdupes rmlint)
tool_command() { # TOOL DIR: sets CMD
  case "$1" in
  tallyra) CMD=("$SCAN" --format fdupes --no-access --no-read --no-progress "$2") ;;
  jdupes) CMD=(jdupes -r -q "$2") ;;
  # Like tallyra-scan and jdupes: no empty files as duplicates, a hard-linked file once.
  fdupes) CMD=(fdupes -r -n -q "$2") ;;
  rmlint) CMD=(rmlint -o fdupes:stdout -T df --hidden --no-followlinks --no-hardlinked "$2") ;;
  esac
}
measure() { # TOOL DIR OUTPUT: prints "wall cpu maxrss_kib"
  tool_command "$1" "$2"
  /usr/bin/time -f "%e %U %S %M" -o "$WORK/time.txt" "${CMD[@]}" >"$3" 2>/dev/null || true
  python3 - "$WORK/time.txt" <<'PY'
import sys
wall, user, system, rss = open(sys.argv[1]).read().split()[-4:]
print(wall, round(float(user) + float(system), 2), rss)
PY
}

base_rss=$(measure tallyra "$WORK/empty" /dev/null | cut -d' ' -f3)
printf "%-9s %-8s %9s %9s %10s %8s %9s  %s\n" tree tool wall cpu "max RSS" "x peer" "B/file" groups
for tree in "${TREES[@]}"; do
  dir="$WORK/trees/$tree"
  [ "$tree" = usrlib ] && dir=/usr/lib
  files=$(find "$dir" -type f | wc -l)
  find "$dir" -type f -print0 | xargs -0 cat >/dev/null 2>&1 || true # warm the cache
  declare -A best=()
  for round in $(seq "$ROUNDS"); do
    for tool in "${TOOLS[@]}"; do
      result=$(measure "$tool" "$dir" "$WORK/out/$tree.$tool.$round.txt")
      wall=${result%% *}
      if [ -z "${best[$tool]:-}" ] || python3 -c "import sys; sys.exit(0 if $wall < ${best[$tool]%% *} else 1)"; then
        best[$tool]="$result"
      fi
    done
  done
  fastest=$(for tool in jdupes fdupes rmlint; do echo "${best[$tool]%% *}"; done | sort -g | head -1)
  for tool in "${TOOLS[@]}"; do
    read -r wall cpu rss <<<"${best[$tool]}"
    ratio=$(python3 -c "print('%.2f' % ($wall / $fastest if $fastest > 0 else 0))")
    perfile="-"
    [ "$tool" = tallyra ] && perfile=$(python3 -c "print(round(($rss - $base_rss) * 1024 / max($files, 1)))")
    same=$(python3 "$ROOT/bench/compare_groups.py" "$WORK/out/$tree.tallyra.1.txt" \
      "$WORK/out/$tree.$tool.1.txt" 2>/dev/null | head -1 || true)
    printf "%-9s %-8s %8ss %8ss %7s KiB %8s %9s  %s\n" "$tree" "$tool" "$wall" "$cpu" "$rss" \
      "$ratio" "$perfile" "$same"
  done
  echo "          ($files files; tallyra-scan start-up $base_rss KiB)"
  unset best
done

#!/usr/bin/env bash
# Times tallyra-scan against jdupes, fdupes, rmlint and rdfind on generated trees and on
# /usr/lib and checks that the duplicate groups agree. Not run by CI.
#
#   bench/run.sh [--cold] [WORK_FOLDER] [TREE...]
#
# Trees: heavy small4k dups samesize small tiny sizes40 onesize usrlib (default all). The
# tools run interleaved, three rounds; each row shows the best round's wall time, its CPU
# time (user + system), the peak memory of the tool, the bytes it read (MB: every byte its
# reads returned, from the page cache or not) and of those what the disk delivered, the
# ratio of the wall time to the fastest peer, and whether the groups equal tallyra-scan's.
# For tallyra-scan it also shows the memory above that of a scan of an empty folder, per
# file of the tree, and under the table the bytes it read against the bytes of the files
# that have a partner of the same size (each inode once).
#
# Warm (the default), the tree is read once before the rounds. With --cold the page cache
# is dropped before every run of every tool; that needs root, and without it the script
# says so and measures warm. TALLYRA_BENCH_TOOLS (a list, tallyra first) and
# TALLYRA_BENCH_ROUNDS choose fewer tools or rounds; the tool "previous" runs the
# tallyra-scan binary that TALLYRA_BENCH_PREVIOUS names (an earlier build) beside the peers.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
COLD=0
if [ "${1:-}" = --cold ]; then
  COLD=1
  shift
fi
WORK="${1:-/tmp/tallyra-bench}"
shift || true
TREES=("$@")
[ ${#TREES[@]} -eq 0 ] && TREES=(heavy small4k dups samesize small tiny sizes40 onesize usrlib)
ROUNDS="${TALLYRA_BENCH_ROUNDS:-3}"

source "$ROOT/scripts/common.sh"
TALLYRA_PACKAGES+=(jdupes fdupes rmlint rdfind python3)
tallyra_install_packages
tallyra_build tallyra-scan
SCAN="$TALLYRA_BUILD_DIR/src/tallyra-scan"

if [ "$COLD" = 1 ] && ! { [ "$(id -u)" = 0 ] && [ -w /proc/sys/vm/drop_caches ]; }; then
  echo "--cold needs root to drop the page cache: measuring warm instead" >&2
  COLD=0
fi
drop_cache() {
  [ "$COLD" = 1 ] || return 0
  sync
  echo 3 >/proc/sys/vm/drop_caches
}

if [ ! -f "$WORK/.made-v3" ]; then
  rm -rf "$WORK"
  mkdir -p "$WORK"
  python3 "$ROOT/bench/make_trees.py" "$WORK/trees"
  touch "$WORK/.made-v3"
fi
mkdir -p "$WORK/empty" "$WORK/out"

read -r -a TOOLS <<<"${TALLYRA_BENCH_TOOLS:-tallyra jdupes fdupes rmlint rdfind}"
tool_command() { # TOOL DIR: sets CMD
  case "$1" in
  tallyra) CMD=("$SCAN" --format fdupes --no-access --no-read --no-progress "$2") ;;
  # An earlier build, to see that no tree got slower: TALLYRA_BENCH_PREVIOUS names its binary.
  previous) CMD=("$TALLYRA_BENCH_PREVIOUS" --format fdupes --no-access --no-read --no-progress "$2") ;;
  jdupes) CMD=(jdupes -r -q "$2") ;;
  # Like tallyra-scan and jdupes: no empty files as duplicates, a hard-linked file once.
  fdupes) CMD=(fdupes -r -n -q "$2") ;;
  rmlint) CMD=(rmlint -o fdupes:stdout -T df --hidden --no-followlinks --no-hardlinked "$2") ;;
  # Its result file is turned into the fdupes form after the run.
  rdfind) CMD=(rdfind -makeresultsfile true -outputname "$WORK/out/rdfind.results" "$2") ;;
  esac
}
measure() { # TOOL DIR OUTPUT: prints "wall cpu maxrss_kib rchar read_bytes"
  tool_command "$1" "$2"
  drop_cache
  python3 "$ROOT/bench/measure.py" "$3" "${CMD[@]}"
  if [ "$1" = rdfind ]; then
    python3 "$ROOT/bench/rdfind_groups.py" "$WORK/out/rdfind.results" >"$3"
  fi
}

base_rss=$(measure tallyra "$WORK/empty" /dev/null | cut -d' ' -f3)
printf "%-9s %-8s %9s %9s %11s %8s %8s %7s %7s  %s\n" tree tool wall cpu "max RSS" "read MB" \
  "disk MB" "x peer" "B/file" groups
for tree in "${TREES[@]}"; do
  dir="$WORK/trees/$tree"
  [ "$tree" = usrlib ] && dir=/usr/lib
  files=$(find "$dir" -type f | wc -l)
  # The bytes of the files that have a partner of the same size: what a comparison must read.
  partner=$(python3 - "$dir" <<'PY'
import os, sys, collections
seen, sizes = set(), collections.Counter()
for top, _, names in os.walk(sys.argv[1]):
    for name in names:
        st = os.lstat(os.path.join(top, name))
        if os.path.stat.S_ISREG(st.st_mode) and st.st_size > 0 and (st.st_dev, st.st_ino) not in seen:
            seen.add((st.st_dev, st.st_ino))
            sizes[st.st_size] += 1
print(sum(size * n for size, n in sizes.items() if n >= 2))
PY
)
  [ "$COLD" = 0 ] && { find "$dir" -type f -print0 | xargs -0 cat >/dev/null 2>&1 || true; }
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
  fastest=$(for tool in "${TOOLS[@]}"; do
    [ "$tool" = tallyra ] || [ "$tool" = previous ] || echo "${best[$tool]%% *}"
  done | sort -g | head -1)
  fastest=${fastest:-${best[tallyra]%% *}}
  for tool in "${TOOLS[@]}"; do
    read -r wall cpu rss rchar disk <<<"${best[$tool]}"
    ratio=$(python3 -c "print('%.2f' % ($wall / $fastest if $fastest > 0 else 0))")
    perfile="-"
    [ "$tool" = tallyra ] && perfile=$(python3 -c "print(round(($rss - $base_rss) * 1024 / max($files, 1)))")
    same=$(python3 "$ROOT/bench/compare_groups.py" "$WORK/out/$tree.tallyra.1.txt" \
      "$WORK/out/$tree.$tool.1.txt" 2>/dev/null | head -1 || true)
    printf "%-9s %-8s %8ss %8ss %7s KiB %8s %8s %7s %7s  %s\n" "$tree" "$tool" "$wall" "$cpu" \
      "$rss" "$((rchar / 1000000))" "$((disk / 1000000))" "$ratio" "$perfile" "$same"
    [ "$tool" = tallyra ] && tallyra_read=$rchar
  done
  echo "          ($files files, $((partner / 1000000)) MB with a same-size partner;" \
    "tallyra-scan read $(python3 -c "print('%.2f' % ($tallyra_read / max($partner, 1)))")x that;" \
    "start-up $base_rss KiB; $([ "$COLD" = 1 ] && echo cold || echo warm))"
  unset best
done

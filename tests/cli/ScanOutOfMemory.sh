#!/bin/sh
# tallyra-scan under an address-space limit (ulimit -v) that leaves room to start but not to
# scan a tree of 40,000 files: whichever allocation fails (in the walk, the comparisons or
# while the report is built), the run ends with exit code 4 and the message on standard
# error, and writes nothing of the report on standard output. The same tree without a limit
# scans with exit code 0.
#
#   ScanOutOfMemory.sh TALLYRA-SCAN
set -u
scan="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/empty" "$work/tree"
i=0
while [ $i -lt 80 ]; do
  mkdir "$work/tree/d$i"
  j=0
  while [ $j -lt 500 ]; do
    printf '%d' $((j % 7)) >"$work/tree/d$i/a-name-long-enough-to-take-some-room-$j.txt"
    j=$((j + 1))
  done
  i=$((i + 1))
done

# Runs the scanner on $2 under a limit of $1 KiB; sets status, out (bytes on standard output)
# and err (standard error).
run() {
  (ulimit -v "$1" && exec "$scan" --no-progress --format json "$2") >"$work/out" 2>"$work/err"
  status=$?
  out=$(wc -c <"$work/out")
  err=$(cat "$work/err")
}

fail() {
  echo "FAIL: $*"
  echo "standard error: $err"
  exit 1
}

run unlimited "$work/tree"
[ "$status" -eq 0 ] || fail "without a limit: exit code $status"
[ "$out" -gt 0 ] || fail "without a limit: no report"

# The smallest limit (to 1 MiB) under which the scanner starts and scans an empty folder.
low=8192
high=4194304
run "$high" "$work/empty"
[ "$status" -eq 0 ] || fail "an empty folder under $high KiB: exit code $status"
while [ $((high - low)) -gt 1024 ]; do
  middle=$(((low + high) / 2))
  run "$middle" "$work/empty"
  if [ "$status" -eq 0 ]; then high=$middle; else low=$middle; fi
done
start="$high"

# From just above what starting takes to what the whole scan takes: every run either ends
# normally or stops with exit code 4 and no report, never with a crash or half a report.
stopped=0
step=0
while [ $step -le 24 ]; do
  limit=$((start + 2048 + step * 2048))
  run "$limit" "$work/tree"
  case "$status" in
  0) [ "$out" -gt 0 ] || fail "under $limit KiB: exit code 0 without a report" ;;
  4)
    stopped=$((stopped + 1))
    [ "$out" -eq 0 ] || fail "under $limit KiB: exit code 4 after $out bytes of report"
    case "$err" in
    *"tallyra-scan: out of memory: the scan stopped and no report was written"*) ;;
    *) fail "under $limit KiB: exit code 4 without the message" ;;
    esac
    ;;
  *) fail "under $limit KiB: exit code $status" ;;
  esac
  step=$((step + 1))
done
[ "$stopped" -gt 0 ] || fail "no limit from $start KiB on stopped the scan"
echo "starts under $start KiB; $stopped of 25 limits above it stopped the scan with exit code 4"

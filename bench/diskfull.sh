#!/usr/bin/env bash
# tallyra-scan's action log on a real full file system and on a read-only one: a 64 KiB tmpfs,
# so it needs root. Each run must fail with exit code 3 and say why, leave the previous log's
# bytes as they were and leave no new file beside it; a run told to act must not act. The
# tests make the same failures through the file layer's seam; this checks them against the
# kernel. Not run by CI.
#
#   bench/diskfull.sh        (TALLYRA_SCAN: the scanner, default build/src/tallyra-scan)
set -euo pipefail
scan=${TALLYRA_SCAN:-$(dirname "$0")/../build/src/tallyra-scan}
[ -x "$scan" ] || { echo "no scanner at $scan: build the tallyra-scan target" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "mounting a tmpfs needs root" >&2; exit 2; }

work="$(mktemp -d)"
disk="$work/disk"
mkdir -p "$disk" "$work/tree/a" "$work/tree/b"
cleanup() {
  umount "$disk" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# 500 pairs of copies: the log of a dry run of them is far larger than the disk.
for i in $(seq 500); do
  echo "content $i" >"$work/tree/a/f$i"
  echo "content $i" >"$work/tree/b/f$i"
done
mount -t tmpfs -o size=64k,mode=0755 tmpfs "$disk"
old='{"action":"delete","path":"/earlier/run","result":"done"}'
printf '%s\n' "$old" >"$work/previous"
failed=0

# Runs the scanner with the log on the small disk and checks what it left.
check() {
  local what=$1
  shift
  local rc=0
  "$scan" --action=delete --keep first --action-log "$disk/log.jsonl" "$@" \
    "$work/tree/a" "$work/tree/b" >/dev/null 2>"$work/err" || rc=$?
  local said entries
  said="$(grep 'action log' "$work/err" | head -1)"
  entries="$(ls -A "$disk" | grep -v -e '^log.jsonl$' -e '^filler$' || true)"
  local verdict=ok
  [ "$rc" -eq 3 ] || verdict="exit code $rc"
  cmp -s "$disk/log.jsonl" "$work/previous" || verdict="the previous log changed"
  [ -z "$entries" ] || verdict="left behind: $entries"
  [ "$(ls "$work/tree/b" | wc -l)" -eq 500 ] || verdict="copies were deleted"
  [ "$verdict" = ok ] || failed=1
  printf '%-34s %-24s %s\n' "$what" "$verdict" "$said"
}

printf '%s\n' "$old" >"$disk/log.jsonl"
dd if=/dev/zero of="$disk/filler" bs=4k 2>/dev/null || true
check "full disk, dry run"
check "full disk, acting (--yes)" --yes
rm -f "$disk/filler"
# The previous log must outlive a disk that fills up while the log is written.
dd if=/dev/zero of="$disk/filler" bs=4k count=10 2>/dev/null
check "disk full halfway, dry run"
rm -f "$disk/filler"
mount -o remount,ro "$disk"
check "read-only disk, dry run"
check "read-only disk, acting (--yes)" --yes
exit "$failed"

#!/usr/bin/env bash
# Tries the scanner's actions the way a hostile user of a shared tree would: while
# `tallyra-scan --action ACTION --yes` acts on COUNT copies, another process keeps
# exchanging (renameat2 RENAME_EXCHANGE) the folder that holds the copies with a symbolic
# link to a folder outside the tree that holds files of the same names and content. Counts
# the files outside that were removed, replaced or changed (must be 0) and the copies acted
# on. Then kills a second run with SIGKILL at a random moment and checks that every copy
# that is gone has its line in the action log.
#
#   bench/hostile.sh [COUNT] [ACTION...]     (default: 3000, delete trash hardlink reflink)
set -euo pipefail
count=${1:-3000}
shift || true
actions=("$@")
[ ${#actions[@]} -gt 0 ] || actions=(delete trash hardlink reflink)
scan=${TALLYRA_SCAN:-$(dirname "$0")/../build/src/tallyra-scan}
work=$(mktemp -d "${TMPDIR:-/tmp}/tallyra-hostile-XXXXXX")
swapper=0
trap '[ "$swapper" -gt 0 ] && kill "$swapper" 2>/dev/null; [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT

make_tree() {
  rm -rf "$work/t"
  mkdir -p "$work/t/scan/keep" "$work/t/scan/victim" "$work/t/outside"
  python3 - "$work/t" "$count" <<'PY'
import os, sys
root, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    data = b"content %d\n" % i
    for folder in ("scan/keep", "scan/victim", "outside"):
        with open(os.path.join(root, folder, "f%d" % i), "wb") as f:
            f.write(data)
os.symlink(os.path.join(root, "outside"), os.path.join(root, "scan/decoy"))
PY
}

# Exchanges victim and decoy as fast as it can until killed.
start_swapper() {
  python3 - "$work/t/scan" <<'PY' &
import ctypes, os, sys
libc = ctypes.CDLL(None, use_errno=True)
AT_FDCWD, RENAME_EXCHANGE = -100, 2
a = os.path.join(sys.argv[1], "victim").encode()
b = os.path.join(sys.argv[1], "decoy").encode()
while True:
    libc.renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE)
PY
  swapper=$!
}

stop_swapper() {
  kill "$swapper" 2>/dev/null || true
  wait "$swapper" 2>/dev/null || true
  swapper=0
  # Leave the real folder under its own name.
  if [ -L "$work/t/scan/victim" ]; then
    python3 -c 'import ctypes,sys; ctypes.CDLL(None).renameat2(-100, sys.argv[1].encode(), -100, sys.argv[2].encode(), 2)' \
      "$work/t/scan/victim" "$work/t/scan/decoy"
  fi
}

# Files outside that are gone or hold other bytes than they were made with.
outside_touched() {
  python3 - "$work/t/outside" "$count" <<'PY'
import os, sys
root, count = sys.argv[1], int(sys.argv[2])
bad = 0
for i in range(count):
    p = os.path.join(root, "f%d" % i)
    try:
        st = os.lstat(p)
        ok = open(p, "rb").read() == b"content %d\n" % i and st.st_nlink == 1
    except OSError:
        ok = False
    bad += not ok
print(bad)
PY
}

for action in "${actions[@]}"; do
  make_tree
  start_swapper
  set +e
  XDG_DATA_HOME="$work/data" "$scan" --no-progress --format fdupes --action "$action" --yes \
    --keep "inside:$work/t/scan/keep" --action-log "$work/log-$action.jsonl" "$work/t/scan" \
    >/dev/null 2>"$work/err"
  rc=$?
  set -e
  stop_swapper
  done_lines=$(grep -c '"result":"done"' "$work/log-$action.jsonl" || true)
  refused=$(grep -c '"result":"refused"' "$work/log-$action.jsonl" || true)
  echo "$action: exit $rc, $done_lines done, $refused left alone, outside touched: $(outside_touched) of $count"
  # The reasons copies were left alone, most frequent first.
  grep -o '"reason":"[^"]*"' "$work/log-$action.jsonl" | sort | uniq -c | sort -rn | head -3 || true
done

# SIGKILL in the middle of a run (at a random moment once it acts): every copy that is gone
# has its "done" line.
count=${KILL_COUNT:-20000}
make_tree
rm -f "$work/log.jsonl"
XDG_DATA_HOME="$work/data" "$scan" --no-progress --format fdupes --action delete --yes \
  --keep "inside:$work/t/scan/keep" --action-log "$work/log.jsonl" "$work/t/scan" \
  >/dev/null 2>&1 &
victim=$!
until [ -s "$work/log.jsonl" ] || ! kill -0 "$victim" 2>/dev/null; do sleep 0.01; done
sleep "0.$((RANDOM % 9))$((RANDOM % 10))"
kill -9 "$victim" 2>/dev/null || true
wait "$victim" 2>/dev/null || true
python3 - "$work/t/scan/victim" "$count" "$work/log.jsonl" <<'PY'
import json, os, sys
folder, count, log = sys.argv[1], int(sys.argv[2]), sys.argv[3]
lines = [json.loads(l) for l in open(log)]  # every line must be whole JSON
named = {l["path"] for l in lines}
done = {l["path"] for l in lines if l["result"] == "done"}
gone = [os.path.join(folder, "f%d" % i) for i in range(count)
        if not os.path.exists(os.path.join(folder, "f%d" % i))]
unlogged = [p for p in gone if p not in named]
print("kill -9: %d copies gone, %d done lines, %d gone without a done line (each has its "
      "started line), %d gone without any line; %d whole lines"
      % (len(gone), len(done), len([p for p in gone if p not in done]), len(unlogged), len(lines)))
PY

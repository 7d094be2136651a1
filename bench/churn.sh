#!/usr/bin/env bash
# The churn soak: a tree of FILES files (default 100,000; many copies, a few files of several
# MiB) changes all the time (files created, deleted, renamed, truncated, extended and
# rewritten; entries swapped between file, folder, symbolic link and FIFO) while tallyra-scan
# scans it again and again for SECONDS (default 600), then the main window (offscreen) for as
# long. After every run bench/churn.py checks that the program ended in time without a
# sanitizer report, that every group holds files that held equal bytes during the run, and
# that every Error line of Logs names a changed entry and is counted (see churn.py).
#
#   bench/churn.sh [SECONDS] [FILES] [churn.py options...]
#
# Installs what is missing and builds the two programs as scripts/test.sh does, into build/
# (build-sanitize/ with TALLYRA_SANITIZE=ON). TALLYRA_CHURN_PROGRAMS="scanner" or "window"
# runs one of them only; TALLYRA_CHURN_WORK chooses the folder of the tree (default $TMPDIR).
# Not run by CI: ctest runs the short form (ScansOfATreeChangingUnderThemGroupOnlyEqualBytes).
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"
SECONDS_PER_PROGRAM="${1:-600}"
FILES="${2:-100000}"
shift $(($# > 2 ? 2 : $#))
TALLYRA_PACKAGES+=(python3)
tallyra_install_packages
tallyra_build tallyra-scan tallyra_window_churn
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
programs=()
for program in ${TALLYRA_CHURN_PROGRAMS:-scanner window}; do
  case "$program" in
  scanner) programs+=(--scanner "$TALLYRA_BUILD_DIR/src/tallyra-scan") ;;
  window) programs+=(--window "$TALLYRA_BUILD_DIR/tests/tallyra_window_churn") ;;
  *) echo "unknown program in TALLYRA_CHURN_PROGRAMS: $program" >&2; exit 2 ;;
  esac
done
work=()
[ -n "${TALLYRA_CHURN_WORK:-}" ] && work=(--work "$TALLYRA_CHURN_WORK")
exec python3 "$TALLYRA_ROOT/bench/churn.py" "${programs[@]}" "${work[@]}" \
  --seconds "$SECONDS_PER_PROGRAM" --files "$FILES" "$@"

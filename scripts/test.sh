#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite with ctest.
# TALLYRA_SANITIZE=ON scripts/test.sh does the same with ASan and UBSan in build-sanitize/.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
tallyra_install_packages
tallyra_build
cd "$TALLYRA_BUILD_DIR"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600

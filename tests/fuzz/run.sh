#!/usr/bin/env bash
# Builds the fuzz harnesses with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# into build-fuzz/ and runs each for a while on a corpus seeded from data/. Not run by CI.
#
#   tests/fuzz/run.sh [SECONDS_PER_HARNESS]   (default 300)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
SECONDS_EACH="${1:-300}"
source "$ROOT/scripts/common.sh"
TALLYRA_PACKAGES+=(clang libclang-rt-14-dev)
tallyra_install_packages
BUILD="$ROOT/build-fuzz"
CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DTALLYRA_SANITIZE=ON \
  -DTALLYRA_BUILD_TESTS=OFF -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
cmake --build "$BUILD" --target tallyra_core
# shellcheck disable=SC2046
clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -I"$ROOT/src" \
  -I"$BUILD/src/generated" $(pkg-config --cflags Qt6Core) "$ROOT/tests/fuzz/uWaveFuzz.cpp" \
  "$BUILD/src/libtallyra_core.a" $(pkg-config --libs Qt6Core) -o "$BUILD/wave-fuzz"
mkdir -p "$BUILD/wave-corpus"
cp "$ROOT"/data/Sounds/*.wav "$BUILD/wave-corpus/"
"$BUILD/wave-fuzz" -max_len=4096 -rss_limit_mb=2048 -malloc_limit_mb=16 \
  -max_total_time="$SECONDS_EACH" "$BUILD/wave-corpus"

#!/usr/bin/env bash
# Builds everything and runs every test suite; says which part failed.
set -euo pipefail
cd "$(dirname "$0")/.."

step() { echo; echo "=== $1 ==="; }
fail() { echo "FAILED: $1" >&2; exit 1; }

step "Linux build and unit tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || fail "Linux configure"
cmake --build build || fail "Linux build"
ctest --test-dir build --output-on-failure -j "$(nproc)" || fail "Linux unit tests"

# The Windows DLL, cross-built and run under wine; prints its own headings and what failed.
bash scripts/test-windows.sh || exit 1

step "Unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_SANITIZE=address,undefined \
  -DQUORVANE_BUILD_TOOLS=OFF >/dev/null || fail "sanitizer configure"
cmake --build build-asan --target quorvane_tests || fail "sanitizer build"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$(nproc)" || fail "unit tests under ASan/UBSan"

step "Concurrent grouping under ThreadSanitizer"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_SANITIZE=thread \
  -DQUORVANE_BUILD_TOOLS=OFF >/dev/null || fail "thread sanitizer configure"
cmake --build build-tsan --target quorvane_tests || fail "thread sanitizer build"
TSAN_OPTIONS=halt_on_error=1 ./build-tsan/tests/quorvane_tests --gtest_filter='Concurrency.*' \
  || fail "concurrency test under TSan"

step "Fuzzing, short runs"
bash scripts/fuzz.sh 60 || fail "fuzzing"

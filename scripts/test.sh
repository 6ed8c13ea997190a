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

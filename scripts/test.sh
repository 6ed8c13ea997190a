#!/usr/bin/env bash
# Builds everything and runs every test suite; says which part failed, or at the end what ran.
set -euo pipefail
cd "$(dirname "$0")/.."

step() { echo; echo "=== $1 ==="; }
fail() { echo "FAILED: $1" >&2; exit 1; }
logs=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-test.XXXXXX")
trap 'rm -rf "$logs"' EXIT
# How many tests a run passed, from the summary line CTest or GoogleTest ends its output with.
passed() {
  local count
  count=$(sed -n -e 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' \
    -e 's/^\[  PASSED  \] \([0-9]*\) tests\{0,1\}\..*/\1/p' -e 's/^Ran \([0-9]*\) tests\{0,1\} in .*/\1/p' \
    -e 's/^=* *\([0-9][0-9]*\) passed.*/\1/p' "$logs/$1" | tail -n 1)
  [ -n "$count" ] || fail "the $1 run reported no count of passed tests"
  echo "$count"
}

step "Linux build and unit tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || fail "Linux configure"
cmake --build build || fail "Linux build"
ctest --test-dir build --output-on-failure -j "$(nproc)" | tee "$logs/linux" || fail "Linux unit tests"

step "The page of quorvane serve in headless Chromium"
/usr/bin/python3 tools/tests/serve_page_test.py build/tools/quorvane build/data/sample build/screenshots 2>&1 \
  | tee "$logs/page" || fail "the page of quorvane serve"
echo "screenshots in build/screenshots/"
step "Python package"
# Debian's Python, which sees the Debian packages pandas and Dask come from.
PYTHONPATH=python /usr/bin/python3 -m pytest -q -p no:cacheprovider python/tests | tee "$logs/python" \
  || fail "Python package tests"

# The Windows DLL, cross-built and run under wine; prints its own headings and what failed.
bash scripts/test-windows.sh | tee "$logs/windows" || exit 1

step "Unit and host tests under AddressSanitizer and UndefinedBehaviorSanitizer"
CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_SANITIZE=address,undefined \
  >/dev/null || fail "sanitizer configure"
# The wine host check is built for Windows only; the host reads hostile input, so it runs sanitized too.
cmake --build build-asan --target quorvane_tests quorvane_host quorvane_host_tests quorvane_fake_plugin \
  quorvane_generate quorvane_sample_data || fail "sanitizer build"
# host.threads limits virtual memory, which AddressSanitizer's shadow memory cannot live with.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$(nproc)" -E '^host\.threads$' | tee "$logs/asan" \
  || fail "unit and host tests under ASan/UBSan"

step "Concurrent grouping under ThreadSanitizer"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_SANITIZE=thread \
  -DQUORVANE_BUILD_TOOLS=OFF >/dev/null || fail "thread sanitizer configure"
cmake --build build-tsan --target quorvane_tests || fail "thread sanitizer build"
TSAN_OPTIONS=halt_on_error=1 ./build-tsan/tests/quorvane_tests --gtest_filter='Concurrency.*' | tee "$logs/tsan" \
  || fail "concurrency test under TSan"

step "Fuzzing, short runs"
bash scripts/fuzz.sh 60 | tee "$logs/fuzz" || fail "fuzzing"

linux=$(passed linux)
page=$(passed page)
python=$(passed python)
windows=$(passed windows)
asan=$(passed asan)
tsan=$(passed tsan)
targets=$(grep -c '^fuzz: .* for [0-9]*s$' "$logs/fuzz")
echo
echo "Linux $linux, page $page, Python $python, Windows $windows, sanitizers $asan, TSan $tsan, fuzzing $targets targets: all passed"

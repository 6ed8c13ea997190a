#!/usr/bin/env bash
# The Windows part of the tests: cross-builds the plug-in and the quorvane host with mingw-w64, packs
# the release zip, and runs them under wine64 in a throw-away prefix. Runs after the Linux build
# (build/), whose answers the DLL and the host must match byte for byte.
set -euo pipefail
cd "$(dirname "$0")/.."

step() { current_step=$1; echo; echo "=== Windows: $1 ==="; }
fail() { echo "FAILED: Windows: $1" >&2; exit 1; }
# Any other command that fails still names the part it belongs to.
trap 'echo "FAILED: Windows: ${current_step:-setup}" >&2' ERR
started=$SECONDS

linux_build=build
windows_build=build-windows
sample_data=$linux_build/data/sample
requests=data/sample/requests.jsonl
load_error_data=tests/hostcheck/loaderror
load_error_message="InputRules - Rule list missing from list database"
other_key=W1nd0ws_K3y_14

step "cross build (mingw-w64)"
cmake -S . -B "$windows_build" -G Ninja --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || fail "configure"
cmake --build "$windows_build" || fail "cross build"

step "DLL imports and exports, host imports"
bash scripts/check-dll-exports.sh "$windows_build/quorvane.dll" || fail "DLL import or export table"
bash scripts/check-windows-imports.sh "$windows_build/tools/quorvane.exe" || fail "host import table"
echo "$windows_build/tools/quorvane.exe: imports only system DLLs"

step "release zip"
zip=$(bash scripts/package-windows.sh) || fail "release zip"
echo "$zip"

step "wine prefix"
wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
[ -x "$wine" ] && [ -x "$wineserver" ] || fail "wine64 is not installed (scripts/setup.sh installs it)"
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-windows.XXXXXX")
export WINEPREFIX=$work/prefix WINEDEBUG=-all
# No Mono or Gecko installer prompts, and no display even where one exists, as in CI.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  "$wineserver" -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
boot_started=$SECONDS
# The server persists through every step, so that no program starts while the last one's server is
# shutting down. A first boot has been seen to fail to load kernel32.dll; one more on a fresh prefix
# before giving up.
boot() {
  mkdir -p "$WINEPREFIX" && "$wineserver" -p && timeout 300 "$wine" wineboot --init >"$work/wineboot.log" 2>&1
}
if ! boot; then
  cat "$work/wineboot.log" >&2 || true
  echo "wineboot failed; once more on a fresh prefix" >&2
  "$wineserver" -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
  boot || { cat "$work/wineboot.log" >&2; fail "wineboot --init"; }
fi
[ "$(readlink "$WINEPREFIX/dosdevices/z:")" = / ] || fail "the wine prefix does not map Z: to /"
echo "prefix ready in $((SECONDS - boot_started))s"

# A Windows path through drive Z:, with backslashes. Folders get their trailing separator from the caller.
windows_path() { local path; path=$(realpath -m "$1"); echo "Z:${path//\//\\}"; }
# Generous: only a hung program should ever reach it. Wine has been seen to end a program with a failure
# and no word of its own, once in many runs; a failure shows its exit code and gets one more run, so only
# what fails twice fails the step.
run() {
  local status=0
  timeout 600 "$wine" "$@" || status=$?
  [ "$status" -eq 0 ] && return 0
  echo "wine exited with $status: $*; once more" >&2
  timeout 600 "$wine" "$@"
}

step "unit tests (wine)"
run "$windows_build/tests/quorvane_tests.exe" --gtest_brief=1 || fail "unit tests"

step "DLL against the Linux build on the sample data (wine)"
[ -d "$sample_data" ] && [ -f "$requests" ] || fail "no sample data in $sample_data or no $requests"
"$linux_build/tests/hostcheck/quorvane_hostcheck" record "$linux_build/libquorvane.so" "$(realpath "$sample_data")/" \
  "$requests" "$work/linux.transcript" || fail "host check of the Linux build"
run "$windows_build/tests/hostcheck/quorvane_hostcheck.exe" compare "$(windows_path "$windows_build/quorvane.dll")" \
  "$(windows_path "$sample_data")\\" "$(windows_path "$requests")" "$(windows_path "$work/linux.transcript")" \
  || fail "the DLL does not answer as the Linux build does"
echo "$(grep -c '^request ' "$work/linux.transcript") responses and the schema are identical"

step "load error reaches the host as const char* (wine)"
"$linux_build/tools/quorvane" pack "$load_error_data" "$work/loaderror" >/dev/null || fail "enciphering $load_error_data"
"$linux_build/tests/hostcheck/quorvane_hostcheck" load-error "$linux_build/libquorvane.so" "$work/loaderror/" \
  "$load_error_message" || fail "load error check of the Linux build"
run "$windows_build/tests/hostcheck/quorvane_hostcheck.exe" load-error "$(windows_path "$windows_build/quorvane.dll")" \
  "$(windows_path "$work/loaderror")\\" "$load_error_message" || fail "the load error does not reach the host"

step "data-file key from quorvane.ini beside the DLL (wine)"
# Only a DLL that reads the other key from its own folder can decipher the data far enough to fail.
mkdir -p "$work/keyed"
cp "$windows_build/quorvane.dll" "$work/keyed/"
printf 'DataFileKey=%s\r\n' "$other_key" >"$work/keyed/quorvane.ini"
"$linux_build/tools/quorvane" pack "$load_error_data" "$work/keyed-loaderror" --key-file "$work/keyed/quorvane.ini" \
  >/dev/null || fail "enciphering $load_error_data with another key"
run "$windows_build/tests/hostcheck/quorvane_hostcheck.exe" load-error "$(windows_path "$work/keyed/quorvane.dll")" \
  "$(windows_path "$work/keyed-loaderror")\\" "$load_error_message" || fail "the DLL does not take the key from its quorvane.ini"

step "data-file key given to CS_OpenWithKey (wine)"
"$linux_build/tests/hostcheck/quorvane_hostcheck" load-error "$linux_build/libquorvane.so" "$work/keyed-loaderror/" \
  "$load_error_message" "$other_key" || fail "the Linux build does not decipher with the key given to CS_OpenWithKey"
run "$windows_build/tests/hostcheck/quorvane_hostcheck.exe" load-error "$(windows_path "$windows_build/quorvane.dll")" \
  "$(windows_path "$work/keyed-loaderror")\\" "$load_error_message" "$other_key" \
  || fail "the DLL does not decipher with the key given to CS_OpenWithKey"

step "host against the Linux host (wine)"
mkdir "$work/release"
(cd "$work/release" && cmake -E tar xf "$zip") || fail "unpacking $zip"
bash tools/tests/windows_host_test.sh "$wine" "$(realpath "$linux_build/tools/quorvane")" "$work/release/quorvane-windows-x64" \
  "$(realpath data/sample)" "$work/host" || fail "the Windows host does not behave as the Linux host"

echo
echo "Windows part passed in $((SECONDS - started))s"

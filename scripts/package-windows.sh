#!/usr/bin/env bash
# The zip a release of the Windows host ships, build-windows/quorvane-windows-x64.zip: one folder with
# quorvane.exe and quorvane.dll, README.md, and data\sample\ (the enciphered sample classification and
# the sample requests), so that the host finds the plug-in and the sample beside itself. Run after the
# cross build (build-windows/, scripts/test-windows.sh makes it) and the Linux build (build/), whose
# enciphered sample it takes: the files are the same bytes on every platform.
set -euo pipefail
cd "$(dirname "$0")/.."

windows_build=build-windows
linux_build=build
name=quorvane-windows-x64
strip=${STRIP:-x86_64-w64-mingw32-strip}

for file in "$windows_build/tools/quorvane.exe" "$windows_build/quorvane.dll" "$linux_build/data/sample/Code.csv.enc"; do
  [ -f "$file" ] || { echo "package-windows: no $file; build it first" >&2; exit 1; }
done
stage=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-package.XXXXXX")
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/$name/data/sample"
# The debugging information is most of the size of a build with it.
"$strip" -o "$stage/$name/quorvane.exe" "$windows_build/tools/quorvane.exe"
"$strip" -o "$stage/$name/quorvane.dll" "$windows_build/quorvane.dll"
cp "$linux_build"/data/sample/*.csv.enc data/sample/requests.jsonl "$stage/$name/data/sample/"
cp README.md "$stage/$name/"
zip=$(realpath "$windows_build")/$name.zip
rm -f "$zip"
(cd "$stage" && cmake -E tar cf "$zip" --format=zip "$name")
echo "$zip"

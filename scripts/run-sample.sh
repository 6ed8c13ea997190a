#!/usr/bin/env bash
# Builds the library and the host, then groups the bundled sample requests on the sample data.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
./build/tools/quorvane group data/sample/requests.jsonl

#!/usr/bin/env bash
# Builds the library and the host, then groups the bundled sample requests on the sample data.
# Standard output is exactly the responses: the build's output goes to standard error.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
cmake --build build >&2
./build/tools/quorvane group data/sample/requests.jsonl

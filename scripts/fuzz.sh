#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number of seconds (default 60).
# A long run: bash scripts/fuzz.sh 3600
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build-fuzz

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORVANE_FUZZ=ON -DQUORVANE_SANITIZE=address,undefined -DQUORVANE_BUILD_TOOLS=OFF >/dev/null
cmake --build "$build" --target process_fuzzer capacity_fuzzer refdata_fuzzer

# Seeds: every sample request, and the plain sample tables (each prefixed by its file selector byte).
corpus="$build/corpus"
rm -rf "$corpus" && mkdir -p "$corpus/requests" "$corpus/capacity" "$corpus/refdata"
i=0
while IFS= read -r line; do
  [ -n "$line" ] || continue
  printf '%s' "$line" > "$corpus/requests/seed$i"
  { printf '\xff\x7f'; printf '%s' "$line"; } > "$corpus/capacity/seed$i"
  i=$((i + 1))
done < data/sample/requests.jsonl
# And the shapes that once cost a call memory or stack out of all proportion: an array member repeated,
# nesting past the recursive parser's depth.
{
  printf '{"Group":"APC","Spell":{"Episodes":[{"Id":"1","Age":"67","SEX":"1"'
  for _ in $(seq 500); do printf ',"Diagnosis":["I210","A01"]'; done
  printf '}]}}'
} > "$corpus/requests/repeated"
{
  printf '{"Group":"NRD","Spell":{"Deep":'
  printf '%.0s[' $(seq 300); printf '%.0s]' $(seq 300)
  printf ',"Episodes":[{"Id":"1"}]}}'
} > "$corpus/requests/nested"
n=0
for name in ValidationLists Lists RuleDefs TriggerAndRulesToHrg Combination Code; do
  { printf "\\x$(printf %02x $n)"; cat "data/sample/$name.csv"; } > "$corpus/refdata/seed$n"
  n=$((n + 1))
done

export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run() {
  local target=$1 dir=$2
  shift 2
  echo "fuzz: $target for ${seconds}s"
  mkdir -p "$build/found/$target"
  "$build/tests/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build/found/$target/" -rss_limit_mb=4096 "$@" "$dir" 2>"$build/$target.log" \
    || { tail -n 60 "$build/$target.log"; echo "fuzz: $target found a failure"; return 1; }
  grep -E '^stat::number_of_executed_units' "$build/$target.log" || true
}
run process_fuzzer "$corpus/requests" -dict=tests/fuzz/request.dict -max_len=65536
run capacity_fuzzer "$corpus/capacity" -dict=tests/fuzz/request.dict -max_len=65536
run refdata_fuzzer "$corpus/refdata" -max_len=65536

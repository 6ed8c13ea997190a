#!/usr/bin/env bash
# The national-scale generator: its data prepares in every mode, its requests group in every mode
# without a malformed line, and the output depends on the seed alone.
#   generator_test.sh GENERATOR QUORVANE PLAIN_SAMPLE_DIR
set -uo pipefail

generate=$1
quorvane=$2
sample=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$generate" "$sample" "$work/a" "$work/a.jsonl" --requests 4000 --seed 7 || fail "generate"
"$generate" "$sample" "$work/b" "$work/b.jsonl" --requests 4000 --seed 7 || fail "generate again"
"$generate" "$sample" "$work/c" "$work/c.jsonl" --requests 4000 --seed 8 || fail "generate with another seed"
cmp -s "$work/a.jsonl" "$work/b.jsonl" && diff -r -q "$work/a" "$work/b" >/dev/null || fail "same seed, other output"
cmp -s "$work/a.jsonl" "$work/c.jsonl" && fail "another seed, same requests"
[ "$(wc -l <"$work/a.jsonl")" = 4000 ] || fail "request count"

# The sizes asked for: diagnosis and procedure codes, list, rule, trigger and combination rows.
rows() { grep -c "$2" "$work/a/$1"; }
[ "$(rows ValidationLists.csv '^ICD,')" -ge 70000 ] || fail "diagnosis codes"
[ "$(rows ValidationLists.csv '^OPCS,')" -ge 10000 ] || fail "procedure codes"
[ "$(rows Lists.csv '')" -ge 200000 ] || fail "list rows"
[ "$(rows RuleDefs.csv '')" -ge 20000 ] || fail "rule rows"
[ "$(rows TriggerAndRulesToHrg.csv '')" -ge 145000 ] || fail "trigger rows"
[ "$(rows Combination.csv '')" -ge 5000 ] || fail "combination rows"
# The row counts can be set: the larger classification the benchmarks prepare as well.
"$generate" "$sample" "$work/large" /dev/null --requests 0 --list-rows 450000 --rule-rows 23000 --trigger-rows 145000 \
  || fail "generate the larger classification"
[ "$(grep -c '' "$work/large/Lists.csv")" -ge 450000 ] || fail "list rows of the larger classification"
[ "$(grep -c '' "$work/large/RuleDefs.csv")" -ge 23000 ] || fail "rule rows of the larger classification"
[ "$(grep -c '' "$work/large/TriggerAndRulesToHrg.csv")" -ge 145000 ] || fail "trigger rows of the larger classification"
"$generate" "$sample" "$work/bad" /dev/null --list-rows 12x 2>/dev/null
[ $? -eq 2 ] || fail "a row count that is no number"
for kind in DataItemInList NestedDataItemInList DGVPInList NestedDGVPInList True SumListValues SumDistinctValues \
            RelDataItemInList AllDataItemInList NextDataItemInList; do
  grep -q "^[^,]*,$kind," "$work/a/RuleDefs.csv" || fail "no rule of kind $kind"
done

"$quorvane" check --data "$work/a/" >"$work/check" 2>&1 || { fail "check"; cat "$work/check"; }
"$quorvane" group --data "$work/a/" -o "$work/out.jsonl" "$work/a.jsonl" 2>"$work/stats" || fail "group"
grep -q "not a grouping request" "$work/stats" && fail "malformed requests"
# Every mode takes part, and nearly all of its requests group.
for mode in APC NAC EM ACC PCC NCC NRD; do
  read -r grouped ungrouped < <(awk -v m="$mode" '$1 == m {print $2, $3}' "$work/stats")
  [ -n "${grouped:-}" ] || { fail "no $mode requests"; continue; }
  [ $((grouped * 100)) -ge $(((grouped + ungrouped) * 90)) ] || fail "$mode: only $grouped of $((grouped + ungrouped)) grouped"
done
[ $failures -eq 0 ] || { cat "$work/stats"; exit 1; }

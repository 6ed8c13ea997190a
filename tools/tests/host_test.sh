#!/usr/bin/env bash
# One end-to-end case of the quorvane host: host_test.sh CASE QUORVANE PLAIN_SAMPLE_DIR SAMPLE_DIR
set -uo pipefail

case_name=$1
quorvane=$2
plain=$3
sample=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect_status() {  # expected actual what
  [ "$1" = "$2" ] || fail "$3: exit status $2, expected $1"
}
expect_in() {  # file text what
  grep -qF -- "$2" "$1" || { fail "$3: '$2' not found in:"; sed 's/^/    /' "$1" | head -40; }
}

# The response line for the request whose spell "Id" is $1.
response_of() {
  local line
  line=$(grep -n "\"Spell\":{\"Id\":\"$1\"" "$plain/requests.jsonl" | head -1 | cut -d: -f1)
  sed -n "${line}p" "$work/out.jsonl"
}

case $case_name in
sample_routes)
  "$quorvane" group -q -o "$work/out.jsonl" "$plain/requests.jsonl" 2>"$work/err"
  expect_status 0 $? "group the sample"
  [ "$(wc -l <"$work/out.jsonl")" = "$(wc -l <"$plain/requests.jsonl")" ] || fail "one response per request"
  # request Id | text its response must hold
  while IFS='|' read -r id text; do
    [ -z "$id" ] && continue
    response_of "$id" >"$work/one"
    expect_in "$work/one" "$text" "$id"
  done <<'TABLE'
APC-D|"HRG":"EB10Z","GroupingMethodFlag":"D"
APC-D|"PBC":"PBC03A"
APC-D|"BP":["BPEB10"]
APC-P|"HRG":"ED28A","GroupingMethodFlag":"P","DGVP":"K401"
APC-P|"UnbundledHRG":["SB01Z","VC01Z*3"]
APC-M|"HRG":"VA02Z","GroupingMethodFlag":"M"
APC-B|"HRG":"JB70A","GroupingMethodFlag":"B"
APC-B-UZ15|"HRG":"UZ01Z","GroupingMethodFlag":"U"
APC-B-UZ15|UZ15 - Burns primary diagnosis code of unspecified body region
APC-G|"HRG":"NZ51Z","GroupingMethodFlag":"G"
APC-U|"HRG":"UZ01Z","GroupingMethodFlag":"U"
APC-U|UZ02 - Poorly Coded Primary Diagnosis
APC-COMBINATION|"HRG":"HN12A","GroupingMethodFlag":"P","DGVP":"W371+Z943"
APC-SPC|"UnbundledHRG":["SD01A*3"]
APC-UNBUNDLED-UZ06|"HRG":"UZ01Z"
APC-UNBUNDLED-UZ06|UZ06 - Poorly coded procedure for Casemix grouping purposes
APC-SPELL|"Success":true,"Id":"APC-SPELL","HRG":"ED28A","GroupingMethodFlag":"P"
APC-SPELL|"EpiCount":"2","EpiDur":"7"
APC-SPELL|{"Id":"2","Success":true,"HRG":"ED28A","GroupingMethodFlag":"P","DGVP":"K401","PBC":"PBC02U1","EpiDur":"5","SpellReportFlag":"1"}
ACC-RESP|"HRG":"XC05Z","Calc_CC_Days":"4"}
ACC-FLAG|"HRG":"XC07Z","Calc_CC_Days":"4","Flag":"F"
ACC-UZ13|"HRG":"UZ01Z"
ACC-UZ13|UZ13 - ACC grouping error
PCC-13|{"Id":"7","Success":true,"HRG":"XB07Z","CCAC":["13"]}
PCC-13|{"Id":"8","Success":true,"HRG":"XB09Z","CCAC":["","99"]}
PCC-52|{"Id":"90","Success":true,"HRG":"XB06Z","CCAC":["52"]}
PCC-52|{"Id":"91","Success":true,"HRG":"XB05Z","CCAC":["57"]}
PCC-BAD-DATE|"HRG":"UZ01Z"
NCC-ADDED|{"Id":"1","Success":true,"HRG":"XA05Z","CCAC":["99"],"PerWtBand":"2001_9999"}
NCC-ADDED|{"Id":"2","Success":true,"HRG":"XA04Z","CCAC":["99","09"],"PerWtBand":"0001_2000"}
NCC-ADDED|{"Id":"3","Success":true,"HRG":"XA03Z","CCAC":["99","01"]
NCC-UZ21|"HRG":"UZ01Z"
NCC-UZ21|UZ21 - CCAC Inappropriate for NCC
NAC-P|"HRG":"JC42Z","GroupingMethodFlag":"P","DGVP":"S062"
NAC-P|"UnbundledHRG":["RD20A"]
NAC-P-X62|"HRG":"WH10Z","GroupingMethodFlag":"P"
NAC-P-X62|"ALT_HRG":"WF01A"
NAC-G|"HRG":"NZ51Z","GroupingMethodFlag":"G"
NAC-O|"HRG":"WF01B","GroupingMethodFlag":"O"
NAC-O-X623|"HRG":"WF02D","GroupingMethodFlag":"O"
NAC-O-X623|"UnbundledHRG":["SD04A*2"]
NAC-U|"HRG":"UZ01Z","GroupingMethodFlag":"U"
EM-PAIRING|"HRG":"VB03Z"
EM-AEPATGROUP|"HRG":"VB11Z"
EM-TREAT-ONLY|"HRG":"VB09Z"
EM-NO-CODES|"HRG":"UZ01Z"
NRD-HD|"HRG":"LD01A","RenalBBV":["NEG","NEG","NEG"]
NRD-HD-BBV|"HRG":"LD02A"
NRD-UZ14|"HRG":"UZ01Z"
NRD-UZ14|UZ14 - Renal (NRD) Error
TABLE
  expect_in "$work/err" "32 records" "summary count"
  expect_in "$work/err" "most frequent HRGs" "summary HRGs"
  ;;

order_across_threads)
  # Many copies of the sample, each line made distinct, so a line out of place shows.
  for i in $(seq 1 300); do sed "s/\"Spell\":{\"Id\":\"/\"Spell\":{\"Id\":\"$i-/" "$plain/requests.jsonl"; done >"$work/in.jsonl"
  "$quorvane" group -q --threads 1 -o "$work/one.jsonl" "$work/in.jsonl" 2>/dev/null
  expect_status 0 $? "one thread"
  "$quorvane" group -q --threads 8 -o "$work/many.jsonl" "$work/in.jsonl" 2>/dev/null
  expect_status 0 $? "eight threads"
  [ "$(wc -l <"$work/many.jsonl")" = "$(wc -l <"$work/in.jsonl")" ] || fail "one response per request"
  cmp -s "$work/one.jsonl" "$work/many.jsonl" || fail "eight threads answer differently from one"
  # The n-th response belongs to the n-th request.
  grep -o '"Spell":{"Id":"[^"]*-APC-SPELL"' "$work/in.jsonl" | sed 's/.*"Id":"//; s/"$//' >"$work/asked"
  grep -o '"Id":"[^"]*-APC-SPELL"' "$work/many.jsonl" | sed 's/.*"Id":"//; s/"$//' >"$work/answered"
  cmp -s "$work/asked" "$work/answered" || fail "responses out of input order"
  [ -s "$work/asked" ] || fail "no spell ids to compare"
  ;;

large_responses)
  # The smallest buffer makes nearly every response retry; nothing may come back cut.
  "$quorvane" group -q -o "$work/default.jsonl" "$plain/requests.jsonl" 2>/dev/null
  "$quorvane" group -q --buffer 256 -o "$work/small.jsonl" "$plain/requests.jsonl" 2>/dev/null
  expect_status 0 $? "group with a 256-byte buffer"
  cmp -s "$work/default.jsonl" "$work/small.jsonl" || fail "a 256-byte buffer changes the responses"
  # One response far beyond the default buffer: the item named 20000 times is written 20000 times.
  names=$(printf '"Diagnosis",%.0s' $(seq 1 20000))
  printf '{"Group":"EM","ExtraEpisodeItems":[%s"Age"],"Spell":{"Episodes":[{"Id":"1","Age":"30","Invest":["01"],"Treat":["01"],"Diagnosis":["R69X"]}]}}\n' "$names" >"$work/big.jsonl"
  "$quorvane" group -q -o "$work/big.out" "$work/big.jsonl" 2>/dev/null
  expect_status 0 $? "group a large response"
  [ "$(grep -o '"Diagnosis":\["R69X"\]' "$work/big.out" | wc -l)" = 20000 ] || fail "the large response is not whole"
  expect_in "$work/big.out" '"Age":"30"}]}' "the large response ends"
  ;;

bad_lines)
  { echo 'not json'; echo; head -1 "$plain/requests.jsonl"; echo '{"Group":"APC"'; } >"$work/in.jsonl"
  "$quorvane" group -q -o "$work/out.jsonl" "$work/in.jsonl" 2>"$work/err"
  expect_status 0 $? "group with bad lines"
  [ "$(wc -l <"$work/out.jsonl")" = 4 ] || fail "one response per line"
  [ "$(sed -n 1p "$work/out.jsonl")" = '{}' ] || fail "a line that is not JSON gets {}"
  [ "$(sed -n 2p "$work/out.jsonl")" = '{}' ] || fail "an empty line gets {}"
  [ "$(sed -n 4p "$work/out.jsonl")" = '{}' ] || fail "a cut request gets {}"
  expect_in "$work/out.jsonl" '"HRG":"EB10Z"' "the good line is grouped"
  expect_in "$work/err" "3 lines were not a grouping request" "summary of bad lines"
  ;;

exit_statuses)
  # arguments | expected status | text on standard error
  while IFS='|' read -r arguments status text; do
    [ -z "$arguments" ] && continue
    eval "set -- $arguments"
    "$quorvane" "$@" </dev/null >/dev/null 2>"$work/err"
    expect_status "$status" $? "quorvane $arguments"
    [ -z "$text" ] || expect_in "$work/err" "$text" "quorvane $arguments"
  done <<TABLE
group --bogus|2|
frobnicate|2|
group -q $work/absent.jsonl|2|cannot read $work/absent.jsonl
group -q $work|2|it is a folder
group -q --data $work/nowhere $plain/requests.jsonl|3|does not exist
group -q --data $plain $plain/requests.jsonl|3|lacks ValidationLists.csv.enc
group -q /dev/null|2|the input holds no requests
group -q --library $work/absent.so $plain/requests.jsonl|2|cannot load the plug-in
TABLE
  ;;

pack_round_trip)
  "$quorvane" unpack "$sample" "$work/plain"
  expect_status 0 $? "unpack"
  for f in ValidationLists Lists RuleDefs TriggerAndRulesToHrg Combination Code; do
    cmp -s "$plain/$f.csv" "$work/plain/$f.csv" || fail "$f.csv differs after unpacking"
  done
  "$quorvane" pack "$work/plain" "$work/enc"
  expect_status 0 $? "pack"
  for f in ValidationLists Lists RuleDefs TriggerAndRulesToHrg Combination Code; do
    cmp -s "$sample/$f.csv.enc" "$work/enc/$f.csv.enc" || fail "$f.csv.enc differs after packing again"
  done
  ;;

wrong_key)
  printf 'Z_1234another\n' >"$work/key"
  "$quorvane" pack --key-file "$work/key" "$plain" "$work/other"
  expect_status 0 $? "pack with another key"
  cmp -s "$sample/Lists.csv.enc" "$work/other/Lists.csv.enc" && fail "another key gives the same file"
  "$quorvane" unpack --key-file "$work/key" "$work/other" "$work/back"
  expect_status 0 $? "unpack with the same other key"
  cmp -s "$plain/Lists.csv" "$work/back/Lists.csv" || fail "round trip with another key"
  "$quorvane" unpack "$work/other" "$work/garbled" 2>"$work/err"
  expect_status 3 $? "unpack with the configured key"
  expect_in "$work/err" "enciphered with another key" "unpack with the wrong key"
  "$quorvane" group -q --data "$work/other" "$plain/requests.jsonl" >/dev/null 2>"$work/err"
  expect_status 3 $? "group on data with another key"
  expect_in "$work/err" "did not prepare" "group with the wrong key"
  "$quorvane" check --data "$work/other" >"$work/report"
  expect_status 3 $? "check data with another key"
  expect_in "$work/report" "enciphered with another key" "check with the wrong key"
  grep -q "Z_1234another" "$work/err" "$work/report" && fail "the key was printed"
  ;;

load_error)
  mkdir "$work/plain"
  cp "$plain"/*.csv "$work/plain/"
  echo 'R_Broken,DataItemInList,Age,1,1,0,NoSuchList' >>"$work/plain/RuleDefs.csv"
  "$quorvane" pack "$work/plain" "$work/enc"
  "$quorvane" group -q --data "$work/enc" "$plain/requests.jsonl" >"$work/out" 2>"$work/err"
  expect_status 3 $? "group on data that fails to load"
  expect_in "$work/err" "InputRules - Rule list missing from list database" "group names the load error"
  [ -s "$work/out" ] && fail "responses written although the data did not load"
  "$quorvane" check --data "$work/enc" >"$work/report"
  expect_status 3 $? "check data that fails to load"
  expect_in "$work/report" "InputRules - Rule list missing from list database" "check names the load error"
  ;;

check_sample)
  "$quorvane" check >"$work/report"
  expect_status 0 $? "check the sample"
  for mode in ACC APC EM NAC NCC NRD PCC; do expect_in "$work/report" "$(printf '%-4s prepares' $mode)" "check $mode"; done
  expect_in "$work/report" "TriggerAndRulesToHrg.csv.enc" "files listed"
  ;;

check_missing_table)
  mkdir "$work/plain"
  cp "$plain"/*.csv "$work/plain/"
  # A whole table, one trigger field, one trigger value and one list go missing.
  grep -v -e '^ACC1,' -e '^EM,AEPatGroup,' "$plain/TriggerAndRulesToHrg.csv" |
    sed 's/^Core7,Default,0,/Core7,Default,1,/' >"$work/plain/TriggerAndRulesToHrg.csv"
  grep -v '^NCCHier,' "$plain/Lists.csv" >"$work/plain/Lists.csv"
  "$quorvane" pack "$work/plain" "$work/enc"
  "$quorvane" check --data "$work/enc" >"$work/report"
  expect_status 3 $? "check data missing tables"
  expect_in "$work/report" 'the table "ACC1" in TriggerAndRulesToHrg.csv' "ACC table"
  expect_in "$work/report" 'the trigger field "AEPatGroup" of table "EM"' "EM trigger field"
  expect_in "$work/report" 'the trigger value "0" of table "Core7", field "Default"' "APC trigger value"
  expect_in "$work/report" 'the list "NCCHier" in Lists.csv' "NCC list"
  for mode in NAC NRD PCC; do expect_in "$work/report" "$(printf '%-4s prepares' $mode)" "check $mode"; done
  "$quorvane" group -q --data "$work/enc" "$plain/requests.jsonl" >/dev/null 2>"$work/err"
  expect_status 3 $? "group on data missing tables"
  ;;

schema)
  "$quorvane" schema >"$work/compact"
  expect_status 0 $? "schema"
  "$quorvane" schema --pretty >"$work/pretty"
  expect_status 0 $? "schema --pretty"
  [ "$(wc -l <"$work/compact")" = 1 ] || fail "the compact schema is one line"
  [ "$(wc -l <"$work/pretty")" -gt 50 ] || fail "the pretty schema is indented"
  [ "$(tr -d ' \n' <"$work/pretty")" = "$(tr -d ' \n' <"$work/compact")" ] || fail "pretty and compact differ in content"
  for mode in ACC APC EM NAC NCC NRD PCC; do expect_in "$work/compact" "\"$mode\"" "schema names $mode"; done
  ;;

*)
  fail "unknown case $case_name"
  ;;
esac

[ $failures -eq 0 ] && echo "ok: $case_name"
exit $((failures > 0))

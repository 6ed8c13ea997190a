#!/usr/bin/env bash
# One end-to-end case of the quorvane host:
#   host_test.sh CASE QUORVANE PLAIN_SAMPLE_DIR SAMPLE_DIR FAKE_PLUGIN
set -uo pipefail

case_name=$1
quorvane=$2
plain=$3
sample=$4
fake=$5
source "$(dirname "$0")/expect.sh"
expect_same() {  # expected-file actual-file what
  cmp -s "$1" "$2" || { fail "$3:"; diff "$1" "$2" | head -40 | sed 's/^/    /'; }
}
# The files of a folder other than those named, so a leftover temporary shows.
others_in() {  # folder name...
  local folder=$1; shift
  (cd "$folder" && ls -A | grep -vxF "$(printf '%s\n' "$@")")
}

# The response line for the request whose spell "Id" is $1.
response_of() {
  local line
  line=$(grep -n "\"Spell\":{\"Id\":\"$1\"" "$plain/requests.jsonl" | head -1 | cut -d: -f1)
  sed -n "${line}p" "$work/out.jsonl"
}

case $case_name in
sample_routes)
  "$quorvane" group -o "$work/out.jsonl" "$plain/requests.jsonl" 2>"$work/err"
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
  # Grouped: the spell's HRG for APC, every episode's for the others, never the error HRG UZ01Z.
  # mode | grouped | ungrouped
  while IFS='|' read -r mode grouped ungrouped; do
    expect_in "$work/err" "$(printf '  %-8s %12s %12s' "$mode" "$grouped" "$ungrouped")" "summary row $mode"
  done <<'TABLE'
ACC|2|1
APC|8|3
EM|3|1
NAC|5|1
NCC|1|1
NRD|2|1
PCC|2|1
TABLE
  # Spells counted for APC, episodes for the others, each under its own heading.
  sed -n '/^most frequent HRGs of APC spells:/,/^most/p' "$work/err" >"$work/spells"
  expect_in "$work/spells" "           3  UZ01Z" "APC spells in error"
  expect_in "$work/spells" "           2  ED28A" "APC spell HRGs"
  sed -n '/^most frequent HRGs of episodes (the other modes):/,/^most frequent errors/p' "$work/err" >"$work/episodes"
  expect_in "$work/episodes" "          90  XB06Z" "PCC's daily episodes"
  grep -q "ED28A" "$work/episodes" && fail "an APC HRG among the episodes"
  expect_in "$work/err" "           1  CCAC UZ21 - CCAC Inappropriate for NCC" "errors by field and message"
  expect_in "$work/err" "           1  FIRSTATT is blank" "a blank field by name"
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
  { echo 'not json'; echo; head -1 "$plain/requests.jsonl"; echo '{"Group":"APC"'; echo '[1]';
    echo '{"Spell":{}}'; echo '{"Group":1,"Spell":{}}'; } >"$work/in.jsonl"
  printf '%s\n' '{"Spell":{}}' "$(sed -n 2p "$plain/requests.jsonl")" >"$work/second.jsonl"
  "$quorvane" group -o "$work/out.jsonl" --rejects "$work/rejects.tsv" "$work/in.jsonl" "$work/second.jsonl" 2>"$work/err"
  expect_status 0 $? "group with bad lines"
  [ "$(wc -l <"$work/out.jsonl")" = 9 ] || fail "one response per line"
  [ "$(grep -c '^{}$' "$work/out.jsonl")" = 7 ] || fail "every line that is no request gets {}"
  expect_in "$work/out.jsonl" '"HRG":"EB10Z"' "the good line is grouped"
  expect_in "$work/err" "7 lines were not a grouping request" "summary of bad lines"
  expect_in "$work/err" "first: $work/in.jsonl:1, $work/in.jsonl:2, $work/in.jsonl:4, $work/in.jsonl:5, $work/in.jsonl:6, $work/in.jsonl:7, $work/second.jsonl:1" "the lines named"
  # input, line, reason, the line as it was
  printf '%s\t%s\t%s\t%s\n' \
    "$work/in.jsonl" 1 'not JSON' 'not json' \
    "$work/in.jsonl" 2 'not JSON' '' \
    "$work/in.jsonl" 4 'not JSON' '{"Group":"APC"' \
    "$work/in.jsonl" 5 'not a JSON object' '[1]' \
    "$work/in.jsonl" 6 'no "Group"' '{"Spell":{}}' \
    "$work/in.jsonl" 7 '"Group" not a text' '{"Group":1,"Spell":{}}' \
    "$work/second.jsonl" 1 'no "Group"' '{"Spell":{}}' >"$work/expected.tsv"
  expect_same "$work/expected.tsv" "$work/rejects.tsv" "the rejects file"
  # No line a request at all: status 2, the lines named, no output left.
  head -2 "$work/in.jsonl" >"$work/none.jsonl"
  "$quorvane" group -q -o "$work/none.out" --rejects "$work/none.tsv" "$work/none.jsonl" 2>"$work/err"
  expect_status 2 $? "no line a request"
  expect_in "$work/err" "quorvane: no line of the input is a grouping request (not JSON, or no \"Group\"); first: $work/none.jsonl:1, $work/none.jsonl:2" "the message"
  [ -e "$work/none.out" ] || [ -e "$work/none.tsv" ] && fail "outputs of a run with no request"
  [ -z "$(others_in "$work" in.jsonl second.jsonl out.jsonl rejects.tsv expected.tsv none.jsonl err)" ] || fail "files left behind: $(others_in "$work" in.jsonl second.jsonl out.jsonl rejects.tsv expected.tsv none.jsonl err)"
  ;;

exit_statuses)
  # arguments | expected status | text on standard error
  while IFS='|' read -r arguments status text; do
    [ -z "$arguments" ] && continue
    eval "set -- $arguments"
    "$quorvane" "$@" </dev/null >/dev/null 2>"$work/err"
    expect_status "$status" $? "quorvane $arguments"
    [ -z "$text" ] || expect_in "$work/err" "$text" "quorvane $arguments"
    # Every error message says whose it is.
    [ "$status" = 0 ] || [ "$(head -c 10 "$work/err")" = "quorvane: " ] || fail "quorvane $arguments: no 'quorvane: ' in: $(head -1 "$work/err")"
  done <<TABLE
group --bogus|2|The following argument was not expected: --bogus
frobnicate|2|unknown subcommand 'frobnicate'; the subcommands are group, compare, schema, pack, unpack, check, version
grop -q x|2|unknown subcommand 'grop'
group --threads 0 x|2|quorvane: --threads: at least 1
group --threads -3 x|2|--threads: at least 1
group --max-response 1 x|2|--max-response
check --data $work/nowhere|3|does not exist
check --key-file $work/absent.key|2|cannot read the key file $work/absent.key
pack $work/nowhere $work/out|2|the folder $work/nowhere/ does not exist
group -q --data $plain $plain/requests.jsonl|3|it holds plain files that have not been packed (ValidationLists.csv, Lists.csv, RuleDefs.csv, TriggerAndRulesToHrg.csv, Combination.csv, Code.csv): run \`quorvane pack $plain/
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
  "$quorvane" schema --pretty --crlf >"$work/crlf"
  sed 's/$/\r/' "$work/pretty" >"$work/expected"
  expect_same "$work/expected" "$work/crlf" "schema --pretty --crlf"
  ;;

outputs_are_not_inputs)
  cp "$plain/requests.jsonl" "$work/s.jsonl"
  cp "$plain/requests.jsonl" "$work/keep.jsonl"
  ln "$work/s.jsonl" "$work/hard.jsonl"
  ln -s s.jsonl "$work/link.jsonl"
  # arguments | text on standard error
  while IFS='|' read -r arguments text; do
    [ -z "$arguments" ] && continue
    # The arguments may redirect standard input or output.
    eval "\"\$quorvane\" $arguments" >/dev/null 2>"$work/err"
    expect_status 2 $? "quorvane $arguments"
    expect_in "$work/err" "$text" "quorvane $arguments"
    expect_same "$work/keep.jsonl" "$work/s.jsonl" "the input after quorvane $arguments"
  done <<TABLE
group -q -o $work/s.jsonl $work/s.jsonl|quorvane: $work/s.jsonl is the same file as $work/s.jsonl: it would be overwritten while it is read
group -q -o $work/hard.jsonl $plain/requests.jsonl $work/s.jsonl|$work/hard.jsonl is the same file as $work/s.jsonl
group -q -o $work/link.jsonl $work/s.jsonl|$work/link.jsonl is the same file as $work/s.jsonl
group -q -o $work/out.jsonl --rejects $work/hard.jsonl $work/s.jsonl|$work/hard.jsonl is the same file as $work/s.jsonl
group -q -o $work/out.jsonl --rejects $work/out.jsonl $work/s.jsonl|$work/out.jsonl is the same file as $work/out.jsonl
group -q -o $work/s.jsonl < $work/s.jsonl|$work/s.jsonl is the same file as standard input
group -q $work/s.jsonl >>$work/s.jsonl|standard output is the same file as $work/s.jsonl
TABLE
  [ -e "$work/out.jsonl" ] && fail "an output made although the run was refused"
  ;;

interrupted)
  for i in $(seq 1 300); do cat "$plain/requests.jsonl"; done >"$work/big.jsonl"
  # signal | exit status | output (- for standard output)
  while IFS='|' read -r signal status output; do
    [ -z "$signal" ] && continue
    rm -f "$work/fifo" "$work/stdout"
    printf 'previous\n' >"$work/out.jsonl"
    mkfifo "$work/fifo"
    # The input stays open, so the run is still reading when the signal comes.
    exec 3<>"$work/fifo"
    if [ "$output" = - ]; then
      "$quorvane" group "$work/fifo" >"$work/stdout" 2>"$work/err" &
    else
      "$quorvane" group -o "$work/out.jsonl" "$work/fifo" 2>"$work/err" &
    fi
    pid=$!
    cat "$work/big.jsonl" >&3
    # Wait (at most a minute) until responses have been written.
    for _ in $(seq 1 600); do
      if [ "$output" = - ]; then [ -s "$work/stdout" ] && break
      else partial=$(ls -A "$work" | grep '^\.out\.jsonl\.partial-'); [ -n "$partial" ] && [ -s "$work/$partial" ] && break
      fi
      sleep 0.1
    done
    kill -"$signal" $pid
    # A run that does not stop is ended after a minute, so the case fails instead of hanging.
    for _ in $(seq 1 600); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
    kill -0 $pid 2>/dev/null && { kill -KILL $pid; fail "SIG$signal: the run did not stop"; }
    wait $pid
    expect_status "$status" $? "SIG$signal"
    exec 3>&-
    [ "$(cat "$work/out.jsonl")" = previous ] || fail "SIG$signal: the existing output was changed"
    [ -z "$(ls -A "$work" | grep partial)" ] || fail "SIG$signal: a temporary file was left: $(ls -A "$work")"
    if [ "$output" = - ]; then
      written=$(sed -n 's/^quorvane: interrupted: \([0-9]*\) records had been written to standard output$/\1/p' "$work/err")
      [ -n "$written" ] && [ "$written" -gt 0 ] || fail "SIG$signal: no account of the records: $(cat "$work/err")"
      [ "$(wc -l <"$work/stdout")" = "${written:-x}" ] || fail "SIG$signal: $written records said, $(wc -l <"$work/stdout") written"
    else
      grep -qE "^quorvane: interrupted: [1-9][0-9]* records had been written; $work/out.jsonl was not produced\$" "$work/err" ||
        fail "SIG$signal: no account of the records: $(cat "$work/err")"
    fi
  done <<'TABLE'
INT|130|out.jsonl
TERM|143|out.jsonl
TERM|143|-
TABLE
  ;;

line_ends)
  # Lines written on Windows (CR LF) read as the same lines; --crlf ends every output line with CR LF.
  { cat "$plain/requests.jsonl"; echo 'not json'; echo; } >"$work/lf.jsonl"
  sed 's/$/\r/' "$work/lf.jsonl" >"$work/crlf.jsonl"
  "$quorvane" group -q -o "$work/lf.out" --rejects "$work/lf.tsv" "$work/lf.jsonl"
  "$quorvane" group -q -o "$work/crlf.out" --rejects "$work/crlf.tsv" "$work/crlf.jsonl"
  expect_status 0 $? "group CR LF lines"
  expect_same "$work/lf.out" "$work/crlf.out" "the responses to CR LF lines"
  sed 's/crlf\.jsonl/lf.jsonl/' "$work/crlf.tsv" >"$work/crlf-named.tsv"
  expect_same "$work/lf.tsv" "$work/crlf-named.tsv" "the rejects of CR LF lines"
  "$quorvane" group -q --crlf -o "$work/ends.out" --rejects "$work/ends.tsv" "$work/crlf.jsonl"
  expect_status 0 $? "group --crlf"
  sed 's/$/\r/' "$work/lf.out" >"$work/expected"
  expect_same "$work/expected" "$work/ends.out" "--crlf responses"
  sed 's/$/\r/' "$work/crlf.tsv" >"$work/expected"
  expect_same "$work/expected" "$work/ends.tsv" "--crlf rejects"
  [ "$(wc -l <"$work/lf.tsv")" = 2 ] || fail "the two lines that are no request rejected: $(cat "$work/lf.tsv")"
  ;;

byte_order_mark)
  "$quorvane" group -q -o "$work/plain.out" "$plain/requests.jsonl"
  { printf '\xEF\xBB\xBF'; cat "$plain/requests.jsonl"; } >"$work/bom.jsonl"
  "$quorvane" group -q -o "$work/bom.out" "$work/bom.jsonl"
  expect_same "$work/plain.out" "$work/bom.out" "a file with a byte order mark"
  "$quorvane" group -q <"$work/bom.jsonl" >"$work/stdin.out"
  expect_same "$work/plain.out" "$work/stdin.out" "standard input with a byte order mark"
  "$quorvane" group -q -o "$work/two.out" "$work/bom.jsonl" "$work/bom.jsonl"
  cat "$work/plain.out" "$work/plain.out" >"$work/expected"
  expect_same "$work/expected" "$work/two.out" "a mark at the start of each input"
  # Plain reference files saved on Windows pack to the same files as without the mark.
  mkdir "$work/marked"
  for f in "$plain"/*.csv; do { printf '\xEF\xBB\xBF'; cat "$f"; } >"$work/marked/$(basename "$f")"; done
  "$quorvane" pack "$work/marked" "$work/enc"
  expect_status 0 $? "pack files with a byte order mark"
  for f in ValidationLists Lists RuleDefs TriggerAndRulesToHrg Combination Code; do
    cmp -s "$sample/$f.csv.enc" "$work/enc/$f.csv.enc" || fail "$f.csv with a byte order mark packs otherwise"
  done
  printf '\xEF\xBB\xBFDataFileKey=Z_1234another\r\n' >"$work/key"
  "$quorvane" pack --key-file "$work/key" "$plain" "$work/other"
  "$quorvane" check --key-file "$work/key" --data "$work/other" >/dev/null
  expect_status 0 $? "a key file with a byte order mark"
  ;;

pipes)
  "$quorvane" group -q -o "$work/file.out" "$plain/requests.jsonl"
  mkfifo "$work/fifo"
  cat "$plain/requests.jsonl" >"$work/fifo" &
  timeout 60 "$quorvane" group -q -o "$work/fifo.out" "$work/fifo"
  expect_status 0 $? "a named pipe as input"
  expect_same "$work/file.out" "$work/fifo.out" "a named pipe as input"
  timeout 60 "$quorvane" group -q -o "$work/substituted.out" <(cat "$plain/requests.jsonl")
  expect_status 0 $? "a process substitution as input"
  expect_same "$work/file.out" "$work/substituted.out" "a process substitution as input"
  cat "$plain/requests.jsonl" | timeout 60 "$quorvane" group -q - >"$work/stdin.out"
  expect_status 0 $? "a pipe on standard input"
  expect_same "$work/file.out" "$work/stdin.out" "a pipe on standard input"
  "$quorvane" group -q -o /dev/null "$plain/requests.jsonl"
  expect_status 0 $? "a device as output"
  ;;

response_limits)
  # The real plug-in, with a limit below one response: that line gets {}, is named, and the rest go on.
  names=$(printf '"Diagnosis",%.0s' $(seq 1 20000))
  big=$(printf '{"Group":"EM","ExtraEpisodeItems":[%s"Age"],"Spell":{"Episodes":[{"Id":"1","Age":"30","Invest":["01"],"Treat":["01"],"Diagnosis":["R69X"]}]}}' "$names")
  { sed -n 1p "$plain/requests.jsonl"; echo "$big"; sed -n 2p "$plain/requests.jsonl"; } >"$work/in.jsonl"
  "$quorvane" group -q -o "$work/whole.out" "$work/in.jsonl"
  "$quorvane" group --max-response 100000 -o "$work/out.jsonl" --rejects "$work/rejects.tsv" "$work/in.jsonl" 2>"$work/err"
  expect_status 4 $? "a response over --max-response"
  { sed -n 1p "$work/whole.out"; echo '{}'; sed -n 3p "$work/whole.out"; } >"$work/expected"
  expect_same "$work/expected" "$work/out.jsonl" "the responses around the one too long"
  expect_in "$work/err" "1 lines had a response longer than --max-response (100000 bytes): answered {}" "summary"
  expect_in "$work/err" "first: $work/in.jsonl:2" "summary names the line"
  printf '%s\t2\tresponse longer than --max-response (100000 bytes)\t%s\n' "$work/in.jsonl" "$big" >"$work/expected.tsv"
  expect_same "$work/expected.tsv" "$work/rejects.tsv" "the rejects file"
  # Results that only responses of gigabytes give: wrapped past 4 GiB, or negative past 2 GiB.
  printf '%s\n' '{"Group":"X","wrap":1}' '{"Group":"X"}' '{"Group":"X","negative":1}' '{"Group":"X"}' >"$work/fake.jsonl"
  "$quorvane" group --library "$fake" --threads 1 -o "$work/fake.out" "$work/fake.jsonl" 2>"$work/err"
  expect_status 4 $? "responses the 32-bit result cannot describe"
  printf '%s\n' '{}' '{"Success":true,"Episodes":[{"HRG":"AA01A"}]}' '{}' '{"Success":true,"Episodes":[{"HRG":"AA01A"}]}' >"$work/expected"
  expect_same "$work/expected" "$work/fake.out" "no response taken that is not whole"
  expect_in "$work/err" "2 lines had a response longer than --max-response (268435456 bytes): answered {}" "summary"
  expect_in "$work/err" "first: $work/fake.jsonl:1, $work/fake.jsonl:3" "summary names the lines"
  ;;

threads)
  "$quorvane" group -q -o "$work/one.out" --threads 1 "$plain/requests.jsonl"
  # Under a memory limit, with room for a few large stacks, only some of the threads asked for can
  # start; the run goes on with them.
  (ulimit -s 200000; ulimit -v 3000000; "$quorvane" group -o "$work/many.out" --threads 2000 "$plain/requests.jsonl") 2>"$work/err"
  expect_status 0 $? "more threads than can start"
  expect_in "$work/err" "worker threads could be started" "the threads that could not start are said"
  grep -qE "^quorvane: only [1-9][0-9]* of 2000 worker threads could be started" "$work/err" || fail "the count of threads: $(head -1 "$work/err")"
  expect_same "$work/one.out" "$work/many.out" "the responses with the threads that started"
  ;;

key_rule)
  printf 'Z_1234another\n' >"$work/key"
  "$quorvane" pack --key-file "$work/key" "$plain" "$work/other"
  library=$(dirname "$quorvane")/../libquorvane.so
  # --key-file, for every command; without it the configured key does not open the data.
  "$quorvane" check --key-file "$work/key" --data "$work/other" >"$work/report"
  expect_status 0 $? "check with --key-file"
  "$quorvane" group -q --key-file "$work/key" --data "$work/other" -o "$work/keyed.out" "$plain/requests.jsonl"
  expect_status 0 $? "group with --key-file"
  "$quorvane" group -q -o "$work/sample.out" "$plain/requests.jsonl"
  expect_same "$work/sample.out" "$work/keyed.out" "group with --key-file on the same data under another key"
  "$quorvane" schema --key-file "$work/key" --data "$work/other" >/dev/null
  expect_status 0 $? "schema with --key-file"
  "$quorvane" group -q --data "$work/other" "$plain/requests.jsonl" >/dev/null 2>"$work/err"
  expect_status 3 $? "group without the key"
  "$quorvane" schema --data "$work/other" >/dev/null 2>>"$work/err"
  expect_status 3 $? "schema without the key"
  "$quorvane" check --data "$work/other" >"$work/report"
  expect_status 3 $? "check without the key"
  expect_in "$work/report" "does not prepare on this folder: " "check says the plug-in's answer"
  # The quorvane.ini beside the plug-in a command loads, for every command.
  mkdir "$work/lib"
  cp "$library" "$work/lib/"
  printf 'DataFileKey=Z_1234another\n' >"$work/lib/quorvane.ini"
  "$quorvane" check --library "$work/lib/libquorvane.so" --data "$work/other" >"$work/report"
  expect_status 0 $? "check with the key of the plug-in's quorvane.ini"
  "$quorvane" group -q --library "$work/lib/libquorvane.so" --data "$work/other" -o "$work/out" "$plain/requests.jsonl"
  expect_status 0 $? "group with the key of the plug-in's quorvane.ini"
  "$quorvane" pack --library "$work/lib/libquorvane.so" "$plain" "$work/again"
  for f in ValidationLists Lists RuleDefs TriggerAndRulesToHrg Combination Code; do
    cmp -s "$work/other/$f.csv.enc" "$work/again/$f.csv.enc" || fail "pack did not take the key of the plug-in's quorvane.ini"
  done
  "$quorvane" unpack --library "$work/lib/libquorvane.so" "$work/other" "$work/back"
  expect_status 0 $? "unpack with the key of the plug-in's quorvane.ini"
  # A quorvane.ini beside the executable is not read: check and group agree on the plug-in's key.
  mkdir "$work/bin"
  cp "$quorvane" "$work/bin/"
  printf 'DataFileKey=Z_1234another\n' >"$work/bin/quorvane.ini"
  "$work/bin/quorvane" check --library "$library" --data "$work/other" >"$work/report"
  expect_status 3 $? "check with an ini beside the executable"
  "$work/bin/quorvane" group -q --library "$library" --data "$work/other" "$plain/requests.jsonl" >/dev/null 2>&1
  expect_status 3 $? "group with an ini beside the executable"
  grep -q "Z_1234another" "$work/report" "$work/err" && fail "the key was printed"
  ;;

check_missing_files)
  # arguments to make the folder | what check names
  while IFS='|' read -r change text; do
    [ -z "$change" ] && continue
    rm -rf "$work/enc"
    cp -r "$sample" "$work/enc"
    eval "$change"
    "$quorvane" check --data "$work/enc" >"$work/report"
    expect_status 3 $? "check: $change"
    expect_in "$work/report" "$text" "check: $change"
    grep -q "missing from" "$work/report" && fail "check: $change: the load error instead of the missing file"
    "$quorvane" group -q --data "$work/enc" "$plain/requests.jsonl" >/dev/null 2>"$work/err"
    expect_status 3 $? "group: $change"
    expect_in "$work/err" "lacks" "group: $change"
  done <<'TABLE'
rm "$work/enc/RuleDefs.csv.enc"|No mode prepares without RuleDefs.csv.enc.
rm "$work/enc/Lists.csv.enc" "$work/enc/Code.csv.enc"|No mode prepares without Lists.csv.enc, Code.csv.enc.
rm "$work/enc/Code.csv.enc"; mkdir "$work/enc/Code.csv.enc"|Code.csv.enc                   MISSING
rm "$work/enc/Lists.csv.enc"; cp "$plain/Lists.csv" "$work/enc/"|it holds plain files that have not been packed (Lists.csv): run `quorvane pack
TABLE
  "$quorvane" check --data "$plain" >"$work/report"
  expect_status 3 $? "check a plain folder"
  expect_in "$work/report" "run \`quorvane pack $plain/ $plain-packed\`" "check a plain folder"
  ;;

command_line)
  # --version and version: the host's version and the plug-in's.
  for arguments in "--version" "version" "version --library $fake"; do
    "$quorvane" $arguments >"$work/out" 2>&1
    expect_status 0 $? "quorvane $arguments"
    grep -qE '^quorvane [0-9]+\.[0-9]+$' "$work/out" || fail "quorvane $arguments: no host version in: $(cat "$work/out")"
  done
  expect_in "$work/out" "plug-in Fake 9.3 ($fake)" "the plug-in's name and version"
  "$quorvane" --version >"$work/out"
  expect_in "$work/out" "plug-in Quorvane 1.0 (" "the plug-in's name and version"
  # -q: nothing on standard error but errors.
  "$quorvane" group -q -o "$work/out" "$plain/requests.jsonl" 2>"$work/err"
  expect_status 0 $? "group -q"
  [ -s "$work/err" ] && fail "group -q wrote: $(head -3 "$work/err")"
  # Every subcommand's help ends with examples of it.
  for command in group explain compare schema pack unpack check version; do
    "$quorvane" "$command" --help >"$work/help"
    tail -n 3 "$work/help" | grep -q "^  quorvane $command" || fail "$command --help ends without an example"
  done
  ;;

explain)
  # The responses of --json are those of group with "Trace" at the end, in input order, on any threads.
  "$quorvane" explain --json -q --threads 3 -o "$work/explained.jsonl" "$plain/requests.jsonl"
  expect_status 0 $? "explain --json the sample"
  "$quorvane" group -q -o "$work/grouped.jsonl" "$plain/requests.jsonl"
  [ "$(grep -c ',"Trace":\[' "$work/explained.jsonl")" = "$(wc -l <"$plain/requests.jsonl")" ] ||
    fail "a response without its trace"
  sed -E 's/,"Trace":\[.*\]\}$/}/' "$work/explained.jsonl" >"$work/untraced.jsonl"
  expect_same "$work/grouped.jsonl" "$work/untraced.jsonl" "explain --json without the traces"
  # In words: one account per line of the input, the same on one thread as on many.
  { cat "$plain/requests.jsonl"; echo 'not a request'; } >"$work/in.jsonl"
  "$quorvane" explain -q --threads 1 -o "$work/one.txt" "$work/in.jsonl"
  expect_status 0 $? "explain the sample"
  "$quorvane" explain -q --threads 4 "$work/in.jsonl" >"$work/four.txt"
  expect_same "$work/one.txt" "$work/four.txt" "explain on one thread and on four"
  [ "$(grep -c "^$work/in.jsonl line [0-9]*: " "$work/one.txt")" = "$(wc -l <"$work/in.jsonl")" ] ||
    fail "not one account per input line"
  while IFS= read -r text; do
    [ -n "$text" ] && expect_in "$work/one.txt" "$text" "explain"
  done <<'TABLE'
in.jsonl line 1: APC spell "APC-D": HRG EB10Z
  Episode 1: DiagHRG set to EB10Z by Core1/ICD value I210, row 2 (gate rule R_True, rule R_True)
  Episode 1: HRG set to EB10Z by Core1/ICD value I210, row 2 (gate rule R_True, rule R_True)
  Episode 1: no ExceptHRG from Core5/Default value 0, row 15 (past gate rule R_True): rule R_ExceptSpef failed at condition 1 (TRETSPEF in list ExceptSpef)
  Episode 1: BP #1 set to BPEB10 by ABP1/HRG7 value EB10Z, row 21 (gate rule R_True, rule R_True)
  Episode 1: UnbundledHRG #2 set to VC01Z*3 by Urehab/OPCS value U502, row 30 (gate rule R_True, rule R_True)
  Episode 1: Procedure #3 blanked by CodeDelete
  Episode 1: BurnHRG set to JB70A by Core3/HRG6 value JB70, row 12 (gate rule R_True, rule R_True)
  Spell: HRG set to ED28A by Core1/OPCS value K401, row 5 (gate rule R_True, rule R_MajorCC)
  Episode 2: SpellReportFlag set to 1 by SpellGrouping
  Episode 1: HRG set to UZ01Z by ACC1/ACC_CCUF value 90, row 38 (gate rule R_True, rule R_True, error UZ13)
  Error: Episode 1: ACC_CCUF UZ13 - ACC grouping error (value "90")
in.jsonl line 16: PCC spell "PCC-52": 91 episodes: HRG XB06Z 90, HRG XB05Z 1
  Episode 91: CCAC #1 set to 57 by LongStay
  Episode 1: HRG set to WF01B by Attendance
  Episode 1: Invest #1 set to 24 by Validation
  Error: Episode 1: FIRSTATT is blank
in.jsonl line 33: not a grouping request: not JSON (byte 1: Invalid value.)
TABLE
  # Rows of a flat extract: each spell they make explained as the request it makes would be.
  "$quorvane" convert --to csv -q -o "$work/rows.csv" "$plain/requests.jsonl" 2>/dev/null
  "$quorvane" convert --to jsonl -q -o "$work/back.jsonl" "$work/rows.csv"
  "$quorvane" explain --format csv --json -q -o "$work/rows.jsonl" "$work/rows.csv"
  expect_status 0 $? "explain --format csv"
  "$quorvane" explain --json -q -o "$work/back-explained.jsonl" "$work/back.jsonl"
  [ -s "$work/rows.jsonl" ] || fail "explain --format csv explained nothing"
  expect_same "$work/back-explained.jsonl" "$work/rows.jsonl" "explain --format csv against the requests of its rows"
  "$quorvane" explain --format csv -q "$work/rows.csv" >"$work/rows.txt"
  expect_in "$work/rows.txt" "rows.csv line 2: APC spell \"APC-M\": HRG VA02Z" "explain --format csv in words"
  # A plug-in without explanations is named, and nothing is written.
  "$quorvane" explain --library "$fake" -o "$work/none.txt" "$plain/requests.jsonl" 2>"$work/err"
  expect_status 2 $? "explain with a plug-in that cannot explain"
  expect_in "$work/err" "quorvane: $fake does not export CS_ExplainWith" "explain with a plug-in that cannot explain"
  [ -e "$work/none.txt" ] && fail "an output written without explanations"
  printf 'nothing here\n' | "$quorvane" explain -q >/dev/null 2>"$work/err"
  expect_status 2 $? "explain an input without requests"
  # README's accounts in words, each printed in full under its command: what the command prints now.
  readme="$plain/../../README.md"
  examples=0
  while IFS= read -r id; do
    examples=$((examples + 1))
    awk -v command="\$ grep '\"Id\":\"$id\"' data/sample/requests.jsonl | ./build/tools/quorvane explain -q" \
      '$0 == command { shown = 1; next } shown && (/^$/ || /^```/) { exit } shown' "$readme" >"$work/readme.txt"
    grep "\"Id\":\"$id\"" "$plain/requests.jsonl" | "$quorvane" explain -q | sed '/^$/d' >"$work/now.txt"
    expect_same "$work/readme.txt" "$work/now.txt" "README's explanation of $id"
  done < <(sed -n "s/^\$ grep '\"Id\":\"\([^\"]*\)\"' data\/sample\/requests.jsonl | .\/build\/tools\/quorvane explain -q\$/\1/p" "$readme")
  [ "$examples" -ge 2 ] || fail "README shows $examples explanations in words, where it has shown two"
  ;;

*)
  fail "unknown case $case_name"
  ;;
esac

[ $failures -eq 0 ] && echo "ok: $case_name"
exit $((failures > 0))

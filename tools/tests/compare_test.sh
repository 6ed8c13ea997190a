#!/usr/bin/env bash
# One end-to-end case of `quorvane compare` on the bundled sample and its next version:
#   compare_test.sh CASE QUORVANE PLAIN_SAMPLE_DIR SAMPLE_DIR NEXT_SAMPLE_DIR FAKE_PLUGIN
set -uo pipefail

case_name=$1
quorvane=$2
plain=$3
sample=$4
next=$5
fake=$6
source "$(dirname "$0")/expect.sh"
expect_same() {  # expected-file actual-file what
  cmp -s "$1" "$2" || { fail "$3:"; diff "$1" "$2" | head -40 | sed 's/^/    /'; }
}
requests=$plain/requests.jsonl

# What compare must write for INPUT, worked out from one `group` run per version: transitions.csv
# (spells by their HRG, episodes by position) and changed.jsonl (the lines whose responses differ).
expected_from_group_runs() {  # input out-folder
  "$quorvane" group -q --data "$sample" -o "$work/base.jsonl" "$1" || fail "group with the base version"
  "$quorvane" group -q --data "$next" -o "$work/new.jsonl" "$1" || fail "group with the new version"
  python3 - "$1" "$work/base.jsonl" "$work/new.jsonl" "$2" <<'PYTHON'
import collections, json, sys
requests, bases, news, out = sys.argv[1:]
counts = collections.Counter()
with open(requests, "rb") as r, open(bases, "rb") as b, open(news, "rb") as n, \
        open(out + "/changed.jsonl", "wb") as changed:
    for number, (request, base, new) in enumerate(zip(r, b, n), 1):
        request, base, new = request.rstrip(b"\n"), base.rstrip(b"\n"), new.rstrip(b"\n")
        before, after = json.loads(base), json.loads(new)
        if "Success" not in before and "Success" not in after:
            continue
        mode = json.loads(request)["Group"]
        if before.get("HRG") or after.get("HRG"):
            counts[(mode, 0, before.get("HRG", ""), after.get("HRG", ""))] += 1
        episodes = before.get("Episodes", []), after.get("Episodes", [])
        for i in range(max(len(episodes[0]), len(episodes[1]))):
            hrgs = [e[i].get("HRG", "") if i < len(e) else "" for e in episodes]
            counts[(mode, 1, hrgs[0], hrgs[1])] += 1
        if base != new:
            changed.write(b'{"Line":%d,"Request":%s,"Base":%s,"New":%s}\n' % (number, request, base, new))
rows = sorted(counts.items(), key=lambda row: (row[0][0], row[0][1], -row[1], row[0][2], row[0][3]))
with open(out + "/transitions.csv", "w") as csv:
    csv.write("Group,Level,FromHRG,ToHRG,Count\n")
    for (mode, level, before, after), count in rows:
        csv.write(f"{mode},{('spell', 'episode')[level]},{before},{after},{count}\n")
PYTHON
}

case $case_name in
sample_pair)
  mkdir "$work/expected"
  expected_from_group_runs "$requests" "$work/expected"
  "$quorvane" compare --base "$sample" --new "$next" --out-dir "$work/out" "$requests" 2>"$work/err"
  expect_status 0 $? "compare the sample with its next version"
  expect_same "$work/expected/transitions.csv" "$work/out/transitions.csv" "transitions.csv against two group runs"
  expect_same "$work/expected/changed.jsonl" "$work/out/changed.jsonl" "changed.jsonl against two group runs"
  [ "$(wc -l <"$work/out/changed.jsonl")" = 7 ] || fail "the 7 changed requests of data/sample-next/README.md"
  # The changes data/sample-next/README.md describes, per mode and in all.
  # mode | records | changed | share | HRG changed | errors only | other items | newly grouped | no longer grouped
  while IFS='|' read -r mode records changed share hrg errors other newly gone; do
    row=$(printf '  %-8s %10s %10s %8s %12s %12s %12s %14s %18s' "$mode" "$records" "$changed" "$share" "$hrg" \
      "$errors" "$other" "$newly" "$gone")
    expect_in "$work/err" "$row" "totals of $mode"
  done <<'TABLE'
ACC|3|0|0.0%|0|0|0|0|0
APC|11|4|36.4%|3|0|1|1|0
EM|4|1|25.0%|1|0|0|0|0
NAC|6|1|16.7%|1|0|0|0|1
NCC|2|0|0.0%|0|0|0|0|0
NRD|3|1|33.3%|0|1|0|0|0
PCC|3|0|0.0%|0|0|0|0|0
all|32|7|21.9%|5|1|1|1|1
TABLE
  expect_in "$work/err" "32 records in " "the records compared"
  grep -q "same reference data" "$work/err" "$work/out/report.html" && fail "two versions said to be the same"
  page=$work/out/report.html
  expect_in "$page" '<tr class="all"><td>All</td><td class="n">32</td><td class="n">7</td><td class="n">21.9%</td>' "the page's totals"
  expect_in "$page" "The 7 largest changes of HRG" "the page's chart"
  [ "$(grep -o '<rect ' "$page" | wc -l)" = 7 ] || fail "one bar per change of HRG"
  expect_in "$page" '<td>NAC</td><td>episode</td><td>JC42Z</td><td>UZ01Z</td><td class="n">1</td>' "the page's table"
  grep -qE 'src=|href=|url\(|@import|<link|<script' "$page" && fail "the page refers to something beside it"
  # -q: the same files, nothing on standard error.
  "$quorvane" compare -q --base "$sample" --new "$next" --out-dir "$work/quiet" "$requests" 2>"$work/err"
  expect_status 0 $? "compare -q"
  [ -s "$work/err" ] && fail "compare -q wrote: $(head -3 "$work/err")"
  for file in transitions.csv changed.jsonl report.html; do expect_same "$work/out/$file" "$work/quiet/$file" "$file with -q"; done
  ;;

threads)
  # Many copies of the sample, each line made distinct, so a line out of place shows.
  for i in $(seq 1 300); do sed "s/\"Spell\":{\"Id\":\"/\"Spell\":{\"Id\":\"$i-/" "$requests"; done >"$work/in.jsonl"
  for threads in 1 8; do
    "$quorvane" compare --base "$sample" --new "$next" --threads "$threads" --out-dir "$work/$threads" "$work/in.jsonl" 2>/dev/null
    expect_status 0 $? "$threads threads"
  done
  for file in transitions.csv changed.jsonl report.html; do
    expect_same "$work/1/$file" "$work/8/$file" "$file on eight threads against one"
  done
  mkdir "$work/expected"
  expected_from_group_runs "$work/in.jsonl" "$work/expected"
  expect_same "$work/expected/transitions.csv" "$work/8/transitions.csv" "transitions.csv against two group runs"
  expect_same "$work/expected/changed.jsonl" "$work/8/changed.jsonl" "changed.jsonl against two group runs"
  [ "$(wc -l <"$work/8/changed.jsonl")" = 2100 ] || fail "7 changed requests in each of 300 copies"
  ;;

same_version)
  cp -r "$sample" "$work/copy"
  # base | new
  while IFS='|' read -r base new; do
    [ -z "$base" ] && continue
    rm -rf "$work/out"
    "$quorvane" compare --base "$base" --new "$new" --out-dir "$work/out" "$requests" 2>"$work/err"
    expect_status 0 $? "compare $base with $new"
    expect_in "$work/err" "quorvane: $base and $new hold the same reference data: no record can change" "$new said the same"
    expect_in "$work/out/report.html" "The two folders hold the same reference data" "the page says so"
    [ -s "$work/out/changed.jsonl" ] && fail "$new: changed lines for the same data"
    awk -F, 'NR > 1 && $3 != $4' "$work/out/transitions.csv" | grep -q . && fail "$new: a transition that changes HRG"
    [ "$(wc -l <"$work/out/transitions.csv")" -gt 1 ] || fail "$new: no transitions"
  done <<TABLE
$sample|$sample
$sample|$work/copy
TABLE
  ;;

unprepared)
  mkdir "$work/lacking" "$work/plain"
  cp "$sample"/*.enc "$work/lacking/"
  rm "$work/lacking/Code.csv.enc"
  cp "$plain"/*.csv "$work/plain/"
  echo 'R_Broken,DataItemInList,Age,1,1,0,NoSuchList' >>"$work/plain/RuleDefs.csv"
  "$quorvane" pack "$work/plain" "$work/broken" >/dev/null
  # option | folder | what the message says after the side
  while IFS='|' read -r option folder text; do
    [ -z "$option" ] && continue
    if [ "$option" = --base ]; then sides=(--base "$folder" --new "$next"); else sides=(--base "$sample" --new "$folder"); fi
    "$quorvane" compare "${sides[@]}" --out-dir "$work/out" "$requests" 2>"$work/err"
    expect_status 3 $? "$option $folder"
    side=${option#--}
    expect_in "$work/err" "quorvane: the $side version ($option $folder): $text" "$option $folder"
    [ -e "$work/out" ] && fail "$option $folder: an output folder was made"
  done <<TABLE
--new|$work/missing|the data folder $work/missing/ does not exist
--base|$work/lacking|the reference data folder $work/lacking/ lacks Code.csv.enc
--new|$work/broken|the plug-in cannot group with $work/broken/: InputRules - Rule list missing from list database
--base|$work/broken|the plug-in cannot group with $work/broken/: InputRules - Rule list missing from list database
TABLE
  ;;

bad_lines)
  nac=$(grep '"Id":"NAC-P"' "$requests")
  em=$(grep '"Id":"EM-PAIRING"' "$requests")
  printf '%s\nnot JSON\n{"NoGroup":1}\n\n%s\n' "$em" "$nac" >"$work/a.jsonl"
  printf '[1]\n%s\n' "$em" >"$work/b.jsonl"
  "$quorvane" compare --base "$sample" --new "$next" --out-dir "$work/out" "$work/a.jsonl" "$work/b.jsonl" 2>"$work/err"
  expect_status 0 $? "compare lines that are not all requests"
  expect_in "$work/err" "  4 lines were not a grouping request (not JSON, or no \"Group\"): not compared" "lines left out"
  expect_in "$work/err" "    first: $work/a.jsonl:2, $work/a.jsonl:3, $work/a.jsonl:4, $work/b.jsonl:1" "the lines left out named"
  expect_in "$work/err" "7 records in " "every line accounted for"
  # Each changed line by its number in its input, in input order.
  [ "$(sed 's/^{"Line":\([0-9]*\),.*/\1/' "$work/out/changed.jsonl" | tr '\n' ' ')" = "1 5 2 " ] ||
    fail "changed lines numbered $(sed 's/^{"Line":\([0-9]*\),.*/\1/' "$work/out/changed.jsonl" | tr '\n' ' ')"
  expect_in "$work/out/report.html" "Not compared, as no grouping request (not JSON, or no &quot;Group&quot;): 4 lines" "the page"
  # input | --out-dir | exit status | message
  printf 'not JSON\n[]\n' >"$work/none.jsonl"
  : >"$work/empty.jsonl"
  printf 'Group,Id\n' >"$work/header.csv"
  mkdir "$work/mine" && printf 'previous\n' >"$work/mine/report.html" && printf 'notes\n' >"$work/mine/notes.txt"
  while IFS='|' read -r input out status text; do
    [ -z "$input" ] && continue
    rm -rf "$work/new"
    before=$(folder_state "$work" err)
    format=jsonl && [ "${input##*.}" = csv ] && format=csv
    "$quorvane" compare --format "$format" --base "$sample" --new "$next" --out-dir "$out" "$input" 2>"$work/err"
    expect_status "$status" $? "$input"
    expect_in "$work/err" "$text" "$input"
    # Refused, it leaves every folder as it found it: a folder it made is gone, one there stays whole.
    [ "$(folder_state "$work" err)" = "$before" ] ||
      fail "$input --out-dir $out: files changed: $(diff <(echo "$before") <(folder_state "$work" err))"
  done <<TABLE
$work/none.jsonl|$work/new|2|quorvane: no line of the input is a grouping request (not JSON, or no "Group"); first: $work/none.jsonl:1, $work/none.jsonl:2
$work/empty.jsonl|$work/new|2|quorvane: the input holds no requests
$work/header.csv|$work/new/deeper|2|quorvane: the input holds no rows
/proc/self/mem|$work/new|1|quorvane: reading /proc/self/mem failed: Input/output error
$work/none.jsonl|$work/mine|2|quorvane: no line of the input is a grouping request
$work/header.csv|$work/mine|2|quorvane: the input holds no rows
TABLE
  # An output that is an input is refused before anything is read or written.
  mkdir -p "$work/out" && cp "$work/a.jsonl" "$work/out/changed.jsonl"
  "$quorvane" compare --base "$sample" --new "$next" --out-dir "$work/out" "$work/out/changed.jsonl" 2>"$work/err"
  expect_status 2 $? "an output that is the input"
  expect_in "$work/err" "is the same file as $work/out/changed.jsonl" "an output that is the input"
  ;;

flat_files)
  # The sample as rows (those requests rows can hold), with one row that makes no episode; and the
  # requests those rows make. Compared as rows and as requests, they must change alike.
  "$quorvane" convert --to csv -o "$work/rows.csv" "$requests" 2>/dev/null
  expect_status 0 $? "the sample as rows"
  echo 'EM,BAD,1' >>"$work/rows.csv"
  bad=$(wc -l <"$work/rows.csv")
  "$quorvane" convert --to jsonl -o "$work/rows.jsonl" "$work/rows.csv" 2>/dev/null
  "$quorvane" compare --format csv --base "$sample" --new "$next" --out-dir "$work/csv" "$work/rows.csv" 2>"$work/err"
  expect_status 0 $? "compare rows"
  "$quorvane" compare -q --base "$sample" --new "$next" --out-dir "$work/jsonl" "$work/rows.jsonl"
  expect_status 0 $? "compare the requests the rows make"
  expect_same "$work/jsonl/transitions.csv" "$work/csv/transitions.csv" "transitions of rows and of their requests"
  sed 's/^{"Line":[0-9]*,//' "$work/jsonl/changed.jsonl" >"$work/jsonl.changed"
  sed 's/^{"Line":[0-9]*,//' "$work/csv/changed.jsonl" >"$work/csv.changed"
  expect_same "$work/jsonl.changed" "$work/csv.changed" "changed requests of rows and of their requests"
  [ -s "$work/csv.changed" ] || fail "no changed requests"
  # A changed spell's "Line" is its first row's.
  nac=$(grep -n '^NAC,NAC-P,' "$work/rows.csv" | cut -d: -f1)
  grep -q "^{\"Line\":$nac,\"Request\":{\"Group\":\"NAC\",\"Spell\":{\"Id\":\"NAC-P\"" "$work/csv/changed.jsonl" ||
    fail "NAC-P's line is not $nac: $(grep -o '^{"Line":[0-9]*' "$work/csv/changed.jsonl" | tr '\n' ' ')"
  expect_in "$work/err" " rejected" "rows counted"
  expect_in "$work/err" "  rejected rows on lines $bad: not compared" "the rejected row named"
  expect_in "$work/csv/report.html" "Not compared, as rows that make no episode: 1, on lines $bad." "the page"
  "$quorvane" compare --format csv --keep MRN --base "$sample" --new "$next" --out-dir "$work/keep" "$work/rows.csv" 2>"$work/err"
  expect_status 2 $? "--keep"
  expect_in "$work/err" "quorvane: --keep copies columns beside group's flat outputs; compare writes none" "--keep"
  ;;

response_limits)
  # Results that only responses of gigabytes give (see fakeplugin.cpp): such a line is counted apart,
  # named, and the rest are compared.
  printf '%s\n' '{"Group":"X","wrap":1}' '{"Group":"X"}' '{"Group":"X","negative":1}' '{"Group":"X"}' >"$work/fake.jsonl"
  "$quorvane" compare --library "$fake" --base "$sample" --new "$next" --out-dir "$work/out" "$work/fake.jsonl" 2>"$work/err"
  expect_status 4 $? "responses the 32-bit result cannot describe"
  expect_in "$work/err" "  2 lines had a response longer than 268435456 bytes in a version: not compared" "totals"
  expect_in "$work/err" "    first: $work/fake.jsonl:1, $work/fake.jsonl:3" "the lines named"
  expect_in "$work/err" "$(printf '  %-8s %10s %10s' X 2 0)" "the other lines compared"
  printf 'Group,Level,FromHRG,ToHRG,Count\nX,episode,AA01A,AA01A,2\n' >"$work/expected.csv"
  expect_same "$work/expected.csv" "$work/out/transitions.csv" "transitions of the lines compared"
  ;;

interrupted)
  for i in $(seq 1 300); do cat "$requests"; done >"$work/big.jsonl"
  mkdir "$work/out"
  printf 'previous\n' >"$work/out/report.html"
  # signal | exit status
  while IFS='|' read -r signal status; do
    [ -z "$signal" ] && continue
    rm -f "$work/fifo"
    mkfifo "$work/fifo"
    # The input stays open, so the run is still reading when the signal comes.
    exec 3<>"$work/fifo"
    "$quorvane" compare --base "$sample" --new "$next" --out-dir "$work/out" "$work/fifo" 2>"$work/err" &
    pid=$!
    cat "$work/big.jsonl" >&3
    # Wait (at most a minute) until changed lines have reached the disk.
    for _ in $(seq 1 600); do
      partial=$(ls -A "$work/out" | grep '^\.changed\.jsonl\.partial-')
      [ -n "$partial" ] && [ -s "$work/out/$partial" ] && break
      sleep 0.1
    done
    kill -"$signal" $pid
    wait $pid
    expect_status "$status" $? "SIG$signal"
    exec 3>&-
    [ "$(ls -A "$work/out")" = report.html ] || fail "SIG$signal: files were left: $(ls -A "$work/out")"
    [ "$(cat "$work/out/report.html")" = previous ] || fail "SIG$signal: the existing report was changed"
    grep -qE "^quorvane: interrupted: [1-9][0-9]* records had been compared; $work/out/transitions.csv, $work/out/changed.jsonl and $work/out/report.html were not produced\$" "$work/err" ||
      fail "SIG$signal: no account of the records: $(cat "$work/err")"
  done <<'TABLE'
INT|130
TERM|143
TABLE
  ;;

*)
  fail "unknown case $case_name"
  ;;
esac

[ $failures -eq 0 ] && echo "ok: $case_name"
exit $((failures > 0))

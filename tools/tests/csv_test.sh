#!/usr/bin/env bash
# One end-to-end case of flat-file grouping:
#   csv_test.sh CASE QUORVANE GENERATOR PLAIN_SAMPLE_DIR CHECKER
set -uo pipefail

case_name=$1
quorvane=$2
generate=$3
plain=$4
check=$5
source "$(dirname "$0")/expect.sh"
py=/usr/bin/python3

# Generated data of every mode on a national-scale classification, with APC spells of 1 to 87
# episodes made of the generated episodes, and the CSV the convention gives of the requests.
generated() {
  "$generate" "$plain" "$work/national" "$work/generated.jsonl" --requests 1200 --seed 29 || fail "generate"
  $py - "$work/generated.jsonl" >"$work/requests.jsonl" <<'EOF'
import json, sys
requests = [json.loads(line) for line in open(sys.argv[1])]
apc = [e for r in requests if r["Group"] == "APC" for e in r["Spell"]["Episodes"]]
out = [r for r in requests if r["Group"] != "APC"]
length, n = 1, 0
while n + length <= len(apc) and length <= 87:
    episodes = [dict(e, Id=str(i + 1)) for i, e in enumerate(apc[n:n + length])]
    out.append({"Group": "APC", "Spell": {"Id": f"LONG{length}", "Episodes": episodes}})
    n += length
    length += 1 if length < 20 else 7 if length < 80 else 87 - length or 1
for r in out:
    print(json.dumps(r, separators=(",", ":")))
EOF
  grep -q '"Id":"LONG87"' "$work/requests.jsonl" || fail "no spell of 87 episodes"
  "$quorvane" convert --data "$work/national/" --to csv -q "$work/requests.jsonl" -o "$work/plain.csv" || fail "convert to csv"
}

# Groups `csv` both ways and checks each against the other and against the convention:
#   both_ways NAME CSV [options of the convention...]
both_ways() {
  local name=$1 csv=$2
  shift 2
  local checker_options=()
  local a
  for a in "$@"; do
    case $a in --delimiter=*|--array-separator=*|--keep=*|--extra-items=*) checker_options+=("$a") ;; esac
  done
  "$quorvane" group --data "$work/national/" --format csv "$@" --out-dir "$work/$name" "$csv" 2>"$work/$name.err"
  expect_status 0 $? "$name: group --format csv"
  "$quorvane" convert --data "$work/national/" --to jsonl -q "$@" "$csv" -o "$work/$name.jsonl" 2>/dev/null
  expect_status 0 $? "$name: convert --to jsonl"
  $py "$check" requests "$work/schema.json" "$csv" "$work/$name.jsonl" "${checker_options[@]}" || fail "$name: the requests"
  "$quorvane" group --data "$work/national/" "$work/$name.jsonl" -o "$work/$name.responses" 2>"$work/$name.jsonl.err"
  expect_status 0 $? "$name: group the requests"
  # The summary counts the same, past its first line (the time taken) and before the rows' counts.
  diff <(sed '1d; /^  [0-9]* rows: /,$d' "$work/$name.err") <(sed 1d "$work/$name.jsonl.err") >"$work/$name.diff" \
    || { fail "$name: the summaries differ"; head "$work/$name.diff"; }
  $py "$check" outputs "$csv" "$work/$name.responses" "$work/$name" "${checker_options[@]}" || fail "$name: the outputs"
  [ "$(wc -l <"$work/$name/rejected.csv")" = 1 ] || { fail "$name: rows rejected"; head "$work/$name/rejected.csv"; }
}

case $case_name in
equality)
  generated
  "$quorvane" schema --data "$work/national/" >"$work/schema.json"
  # Variants of one extract: a kept column and episode ids with delimiters, quotes and line breaks;
  # CRLF and a byte order mark; numbered diagnosis and procedure columns; other delimiters.
  $py - "$work" <<'EOF'
import csv, sys
work = sys.argv[1]
rows = list(csv.reader(open(f"{work}/plain.csv", newline="")))
header, body = rows[0], rows[1:]
notes = ['a,b', 'say "no"', 'two\nlines', 'semi;colon', 'tab\there', '']
def odd_ids(row, i):
    row = list(row)
    if i % 5 == 0:
        row[header.index("Id")] = f'{row[header.index("Id")]},"{i}"\n'
    return row + [notes[i % len(notes)]]
quoted = [header + ["Note"]] + [odd_ids(r, i) for i, r in enumerate(body)]
csv.writer(open(f"{work}/quoted.csv", "w", newline=""), lineterminator="\n").writerows(quoted)
with open(f"{work}/crlf.csv", "w", newline="", encoding="utf-8-sig") as f:
    csv.writer(f, delimiter=";", lineterminator="\r\n").writerows(quoted)
# Numbered columns: as many as the longest array needs.
arrays = ["Diagnosis", "Procedure", "CCAC", "Invest", "Treat"]
width = {a: max(len(r[header.index(a)].split(";")) for r in body) for a in arrays}
numbered_header = [h for h in header if h not in arrays] + [f"{a}_{n}" for a in arrays for n in range(width[a], 0, -1)] + ["Note"]
def numbered(row, i):
    cells = [c for h, c in zip(header, row) if h not in arrays]
    for a in arrays:
        values = row[header.index(a)].split(";") if row[header.index(a)] else []
        values += [""] * (width[a] - len(values))
        cells += list(reversed(values))
    return cells + [notes[i % len(notes)]]
with open(f"{work}/numbered.csv", "w", newline="") as f:
    csv.writer(f, delimiter="\t", lineterminator="\n").writerows(
        [numbered_header] + [numbered(odd_ids(r, i)[:-1], i) for i, r in enumerate(body)])
with open(f"{work}/pipes.csv", "w", newline="") as f:
    csv.writer(f, delimiter="|", lineterminator="\n").writerows(
        [header] + [[c.replace(";", "#") if h in arrays else c for h, c in zip(header, r)] for r in body])
EOF
  both_ways quoted "$work/quoted.csv" --keep=Note
  both_ways crlf "$work/crlf.csv" --delimiter=";" --keep=Note
  both_ways numbered "$work/numbered.csv" --delimiter="\\t" --keep=Note
  both_ways pipes "$work/pipes.csv" --delimiter="|" --array-separator="#" --extra-items=CCAC,ProcedureOld
  # One extract, one grouping: every form gives the same responses.
  for name in crlf numbered; do
    cmp -s "$work/quoted.responses" "$work/$name.responses" || fail "$name groups otherwise than quoted"
  done
  ;;

rejects)
  # line | row | reason
  cat >"$work/in.csv" <<'EOF'
Group,SpellId,Id,Age,Invest,Treat
EM,S1,1,30,01,01
EM,S2,1,30
EM,S3,1,30,01,01,extra
EM,S4,1,3"0,01,01

,S5,1,30,01,01
XX,S6,1,30,01,01
EM,S7,"1
2",30,01,01
EM,S8,1,30,01,"01
EOF
  "$quorvane" group --format csv --out-dir "$work/out" "$work/in.csv" 2>"$work/err"
  expect_status 0 $? "group with bad rows"
  while IFS='|' read -r line reason; do
    [ -z "$line" ] && continue
    grep -q "^$line,\"\?$reason" "$work/out/rejected.csv" || fail "line $line: no '$reason' in rejected.csv"
  done <<'TABLE'
3|4 fields where the header has 6
4|7 fields where the header has 6
5|a quote inside an unquoted cell
7|no mode
8|unknown mode ""XX""
11|a quoted cell is not closed
TABLE
  lines=$($py -c 'import csv, sys; print(*[r[0] for r in csv.reader(open(sys.argv[1]))][1:])' "$work/out/episodes.csv")
  [ "$lines" = "2 9" ] || fail "episodes on lines $lines"
  [ "$(wc -l <"$work/out/rejected.csv")" = 7 ] || fail "rejected: $(cat "$work/out/rejected.csv")"
  expect_in "$work/err" "8 rows: 2 episodes in 2 spells, 6 rejected" "summary"
  expect_in "$work/err" "rejected rows on lines 3, 4, 5, 7, 8, 11 (all in rejected.csv)" "summary lines"
  # A stray quote early in a file of several runs, then cells with line breaks: only its row is lost.
  $py - "$work/stray.csv" <<'EOF'
import sys
with open(sys.argv[1], "w", newline="") as out:
    out.write('Group,SpellId,Id,Age,Invest,Treat,Note\nEM,S0,1,3"0,01,01,\n')
    out.writelines(f'EM,S{i},1,30,01,01,"a\nb"\n' for i in range(1, 40001))
EOF
  "$quorvane" group --format csv --out-dir "$work/stray" "$work/stray.csv" 2>"$work/stray.err"
  expect_status 0 $? "group with a stray quote"
  [ "$(cut -d, -f1 "$work/stray/rejected.csv" | tr '\n' ' ')" = "Line 2 " ] \
    || fail "stray quote: rejected $(head -3 "$work/stray/rejected.csv")"
  expect_in "$work/stray.err" "40001 rows: 40000 episodes in 40000 spells, 1 rejected" "stray quote summary"
  ;;

usage)
  printf 'Group,Id,Id\nEM,1,2\n' >"$work/twice.csv"
  printf 'Group,Diagnosis,Diagnosis_1\nAPC,A,B\n' >"$work/both.csv"
  printf 'Id,Age\n1,30\n' >"$work/nomode.csv"
  printf 'Group,Id\nEM,1\n' >"$work/ok.csv"
  printf '' >"$work/empty.csv"
  # A carriage return alone ends a record but no line: the rows behind it on the header's line.
  printf 'Group,Id\rEM,1\nEM,2\n' >"$work/crheader.csv"
  printf 'Group,Id\rEM,1\rEM,2\r' >"$work/cronly.csv"
  printf 'Group,Id\n' >"$work/header.csv"
  mkdir -p "$work/taken" && touch "$work/taken/errors.csv"
  mkdir "$work/mine" "$work/parent" && printf 'notes\n' >"$work/mine/notes.txt"
  touch "$work/afile"
  # arguments | status | text on standard error
  while IFS='|' read -r arguments status text; do
    [ -z "$arguments" ] && continue
    eval "set -- $arguments"
    before=$(folder_state "$work" err)
    "$quorvane" "$@" </dev/null >/dev/null 2>"$work/err"
    expect_status "$status" $? "quorvane $arguments"
    [ -z "$text" ] || expect_in "$work/err" "quorvane: $text" "quorvane $arguments"
    # Refused, it leaves every folder as it found it: an --out-dir it made is gone, one there stays whole.
    [ "$(folder_state "$work" err)" = "$before" ] ||
      fail "quorvane $arguments: files changed: $(diff <(echo "$before") <(folder_state "$work" err))"
  done <<TABLE
group --format csv $work/twice.csv|2|$work/twice.csv: line 1: the header has the column "Id" twice
group --format csv $work/both.csv|2|$work/both.csv: line 1: the array item Diagnosis has both a column "Diagnosis" and numbered columns such as "Diagnosis_1"
group --format csv $work/nomode.csv|2|$work/nomode.csv: line 1: there is no "Group" column to give each row's mode: give one with --mode
convert --to jsonl $work/nomode.csv|2|$work/nomode.csv: line 1: there is no "Group" column
group --format csv --mode XYZ $work/nomode.csv|2|--mode: unknown mode "XYZ" (the modes are APC, NAC, EM, ACC, NCC, PCC, NRD)
group --format csv --keep Ward $work/ok.csv|2|$work/ok.csv: line 1: --keep names the column "Ward", which the header does not have
group --format csv $work/empty.csv|2|$work/empty.csv is empty
group --format csv $work/crheader.csv|2|$work/crheader.csv: line 1: the header cannot be read: a carriage return without a line feed ends it early
convert --to jsonl $work/cronly.csv|2|$work/cronly.csv: line 1: the header cannot be read: a carriage return without a line feed ends it early
group --format csv --out-dir $work/taken $work/ok.csv|2|$work/taken/errors.csv exists: give --force to replace it
group --format csv --out-dir $work/o -o $work/x $work/ok.csv|2|-o and --out-dir do not go together
group --format csv --delimiter : $work/ok.csv|2|
group --format csv --out-dir $work/afile/sub $work/ok.csv|1|cannot make the folder $work/afile/sub
group --format csv --out-dir $work/new $work/header.csv|2|the input holds no rows
group --format csv --out-dir $work/parent/new/deeper/ $work/header.csv|2|the input holds no rows
group --format csv --out-dir $work/mine $work/header.csv|2|the input holds no rows
group --format csv --force --out-dir $work/taken $work/header.csv|2|the input holds no rows
TABLE
  [ "$(wc -c <"$work/taken/errors.csv")" = 0 ] || fail "an output that exists was written"
  # A folder where an output's file goes: nothing is written, not even under a temporary name.
  mkdir -p "$work/blocked/summary.csv"
  "$quorvane" group --format csv -q --force --out-dir "$work/blocked" "$work/ok.csv" 2>"$work/err"
  expect_status 1 $? "an output that cannot be made"
  expect_in "$work/err" "quorvane: cannot write $work/blocked/summary.csv" "the failure"
  [ "$(ls "$work/blocked")" = summary.csv ] || fail "files are left: $(ls "$work/blocked")"
  "$quorvane" group --format csv -q --force --out-dir "$work/taken" "$work/ok.csv" 2>/dev/null
  expect_status 0 $? "--force replaces outputs"
  ;;

stdout)
  # Without --out-dir, episodes.csv alone goes to standard output, and nothing else is written.
  printf 'SpellId,Id,Age,Invest,Treat\nS1,1,30,01;05,01;12\nS2,1,40,,\n' >"$work/in.csv"
  (cd "$work" && "$quorvane" group --format csv --mode EM in.csv 2>"$work/err" | head -2 >"$work/head")
  [ "$(sed -n 1p "$work/head")" = "Line,Group,SpellId,Id,HRG" ] || fail "header: $(cat "$work/head")"
  [ "$(sed -n 2p "$work/head")" = "2,EM,S1,1,VB03Z" ] || fail "first row: $(cat "$work/head")"
  [ "$(ls "$work")" = "$(printf 'err\nhead\nin.csv')" ] || fail "files written: $(ls "$work")"
  expect_in "$work/err" "2 rows: 2 episodes in 2 spells, 0 rejected" "summary on standard error"
  # A mode given for rows without one, a spell longer than the mode takes, a local column ignored,
  # and bytes that are not UTF-8 carried through.
  printf 'SpellId,Id,Age,Invest,Treat,MRN\nS1,1,30,01,01,7\nS1,2\xff,30,01,01,8\n' >"$work/nac.csv"
  "$quorvane" group --format csv --mode EM --extra-items AgeType "$work/nac.csv" -o "$work/nac.out" 2>"$work/err"
  expect_status 0 $? "group with --mode"
  [ "$(head -1 "$work/nac.out")" = "Line,Group,SpellId,Id,HRG,AgeType" ] || fail "extra item column: $(head -1 "$work/nac.out")"
  LC_ALL=C grep -q $'^3,EM,S1,2\xff,' "$work/nac.out" || fail "bytes changed: $(cat -v "$work/nac.out")"
  expect_in "$work/err" "2 rows: 2 episodes in 1 spells" "a spell over MaxEpisodes is sent whole"
  expect_in "$work/err" "ignored columns: MRN" "ignored columns"
  ;;

threads)
  generated
  # Enough rows for many runs; eight workers write what one does.
  for i in $(seq 1 10); do tail -n +2 "$work/plain.csv" | sed "s/^\([^,]*\),\([^,]*\)/\1,$i-\2/"; done >"$work/body"
  { head -1 "$work/plain.csv"; cat "$work/body"; } >"$work/big.csv"
  [ "$(wc -c <"$work/big.csv")" -gt 1000000 ] || fail "too small to take several runs"
  "$quorvane" group --data "$work/national/" --format csv -q --threads 1 --out-dir "$work/one" "$work/big.csv" 2>/dev/null
  expect_status 0 $? "one thread"
  "$quorvane" group --data "$work/national/" --format csv -q --threads 8 --out-dir "$work/eight" "$work/big.csv" 2>/dev/null
  expect_status 0 $? "eight threads"
  diff -r -q "$work/one" "$work/eight" >/dev/null || fail "eight threads write otherwise than one"
  [ "$(($(wc -l <"$work/one/episodes.csv") - 1))" = "$(wc -l <"$work/body")" ] || fail "a row per row"
  ;;

convert)
  # Rows to requests to rows to requests: the second requests are the first.
  printf 'Group,SpellId,Id,Age,Invest,Treat,Local\nEM,S1,1,30,01;05,01;12,x\nEM,S2,"a,b",40,,,y\n' >"$work/in.csv"
  "$quorvane" convert --to jsonl -q "$work/in.csv" -o "$work/one.jsonl"
  expect_status 0 $? "to requests"
  [ "$(sed -n 1p "$work/one.jsonl")" = '{"Group":"EM","Spell":{"Id":"S1","Episodes":[{"Id":"1","Age":"30","Invest":["01","05"],"Treat":["01","12"]}]}}' ] \
    || fail "request: $(sed -n 1p "$work/one.jsonl")"
  "$quorvane" convert --to csv --mode EM -q "$work/one.jsonl" -o "$work/rows.csv"
  expect_status 0 $? "to rows"
  [ "$(cat "$work/rows.csv")" = "$(printf 'Group,SpellId,Id,Age,AEPatGroup,Invest,Treat\nEM,S1,1,30,,01;05,01;12\nEM,S2,"a,b",40,,,')" ] \
    || fail "rows: $(cat "$work/rows.csv")"
  "$quorvane" convert --to jsonl -q "$work/rows.csv" -o "$work/two.jsonl"
  "$quorvane" convert --to csv --mode EM -q "$work/two.jsonl" -o "$work/rows2.csv"
  cmp -s "$work/rows.csv" "$work/rows2.csv" || fail "rows to requests and back changes them"
  # Requests that rows cannot hold are named by line, and nothing else is lost.
  cat >"$work/odd.jsonl" <<'EOF'
{"Group":"EM","Spell":{"Id":"A","Episodes":[{"Id":"1","Invest":["0;1"]}]}}
not json
{"Group":"EM","Spell":{"Id":"B","Episodes":[]}}
{"Group":"EM","Spell":{"Id":"C","Episodes":[{"Id":"1","Age":7}]}}
{"Group":"EM","Spell":{"Id":"C","Episodes":[{"Id":"2"}]}}
{"Group":"NRD","Spell":{"Id":"D","Episodes":[{"Id":"1"}]}}
EOF
  "$quorvane" convert --to csv --mode EM "$work/odd.jsonl" -o "$work/odd.csv" 2>"$work/err"
  expect_status 0 $? "convert odd requests"
  expect_in "$work/err" "6 lines: 1 requests written as rows, 5 not" "counts"
  expect_in "$work/err" "$work/odd.jsonl:1: a value of Invest cannot be told apart in one cell" "separator in a value"
  expect_in "$work/err" "$work/odd.jsonl:2: not a JSON object" "not JSON"
  expect_in "$work/err" "$work/odd.jsonl:3: no episodes, so no rows" "no episodes"
  expect_in "$work/err" "$work/odd.jsonl:5: it has the mode and spell \"Id\" of the request before it" "joining spells"
  expect_in "$work/err" "$work/odd.jsonl:6: mode \"NRD\" is not converted" "another mode"
  expect_in "$work/err" "1 items left out" "a number left out"
  [ "$(wc -l <"$work/odd.csv")" = 2 ] || fail "rows: $(cat "$work/odd.csv")"
  # Nesting deeper than a call stack holds: left open it is no request, closed its item is left out.
  {
    printf '{"Group":"EM","Spell":{"Episodes":[{"Id":"1","X":'; head -c 1000000 /dev/zero | tr '\0' '['; echo
    printf '{"Group":"EM","Spell":{"Episodes":[{"Id":"1","X":'; head -c 1000000 /dev/zero | tr '\0' '['
    head -c 1000000 /dev/zero | tr '\0' ']'; echo '}]}}'
  } >"$work/deep.jsonl"
  "$quorvane" convert --to csv --mode EM "$work/deep.jsonl" -o "$work/deep.csv" 2>"$work/err"
  expect_status 0 $? "convert deeply nested requests"
  expect_in "$work/err" "2 lines: 1 requests written as rows, 1 not" "deep nesting counts"
  expect_in "$work/err" "$work/deep.jsonl:1: not a JSON object" "deep nesting left open"
  expect_in "$work/err" "1 items left out" "deep nesting closed"
  ;;

interrupted)
  # The input stays open, so the run is still reading when the signal comes; by then it has written
  # more rows than fit in the output's buffer.
  { echo "Group,SpellId,Id,Age,Invest,Treat"; seq 1 200000 | sed 's/.*/EM,&,1,30,01,01/'; } >"$work/big.csv"
  mkfifo "$work/fifo"
  exec 3<>"$work/fifo"
  "$quorvane" group --format csv --out-dir "$work/out" "$work/fifo" 2>"$work/err" &
  pid=$!
  cat "$work/big.csv" >&3
  for _ in $(seq 1 600); do
    partial=$(ls -A "$work/out" 2>/dev/null | grep '^\.episodes\.csv\.partial-')
    [ -n "$partial" ] && [ -s "$work/out/$partial" ] && break
    sleep 0.1
  done
  kill -INT $pid
  wait $pid
  expect_status 130 $? "SIGINT"
  exec 3>&-
  [ -e "$work/out" ] && fail "the folder it made was left: $(ls -A "$work/out")"
  grep -qE "^quorvane: interrupted: [1-9][0-9]* rows had been written; $work/out/episodes.csv was not produced\$" "$work/err" ||
    fail "no account of the rows: $(cat "$work/err")"
  ;;

*)
  echo "unknown case $case_name"
  exit 2
  ;;
esac

[ $failures -eq 0 ] || exit 1

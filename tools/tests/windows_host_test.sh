#!/usr/bin/env bash
# The Windows host under wine against the Linux host: each command runs on both, from two folders laid
# out alike and with the same relative paths, and must write the same bytes (standard output and every
# file it makes) and end with the same exit status.
#   windows_host_test.sh WINE LINUX_QUORVANE RELEASE_DIR PLAIN_SAMPLE_DIR WORK
# RELEASE_DIR is the unpacked release zip: quorvane.exe, quorvane.dll and data/sample/ side by side.
# The Linux host finds its plug-in and the enciphered sample in its build tree.
set -uo pipefail

wine=$1
linux=$2
release=$3
plain=$4
work=$5
exe=$release/quorvane.exe
other_key=W1nd0ws_K3y_14
failures=0
cases=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# A Windows path through drive Z:, with backslashes.
windows_path() { local path; path=$(realpath -m "$1"); echo "Z:${path//\//\\}"; }
# Wine has been seen to end a program with a failure and no word of its own, once in many runs: a
# status other than the one expected gets one more run.
on_windows() {  # expected-status folder stdin stdout stderr arguments...
  local expected=$1 folder=$2 input=$3 output=$4 errors=$5 status=0
  shift 5
  (cd "$folder" && timeout 600 "$wine" "$exe" "$@" <"$input" >"$output" 2>"$errors") || status=$?
  [ "$status" = "$expected" ] && return "$status"
  echo "wine exited with $status, $expected expected: quorvane $*; once more" >&2
  (cd "$folder" && timeout 600 "$wine" "$exe" "$@" <"$input" >"$output" 2>"$errors")
}

# A text as a sed pattern that matches it literally.
literal() { printf '%s' "$1" | sed 's/[][\\/.^$*|]/\\&/g'; }
linux_plugin=$(dirname "$linux")/../libquorvane.so
windows_plugin=$(windows_path "$release")\\quorvane.dll

# Two folders with the same inputs: requests, lines that are no request (one with UTF-8 text), the
# same with CR LF line ends and with a byte order mark, reference data folders whole (and its next
# version), plain, missing a file and enciphered with another key, and flat-file rows with LF and with
# CR LF line ends.
mkdir -p "$work/linux" "$work/out"
cd "$work/linux" || exit 1
cp "$plain/requests.jsonl" requests.jsonl
{ head -3 requests.jsonl; echo 'not json'; echo; echo '[1]'; echo '{"Spell":{}}'
  echo '{"Group":"EM","Spell":{"Id":"Zoë – 東京","Episodes":[{"Id":"1","Age":"30","Invest":["01"],"Treat":["01"]}]}}'
  tail -2 requests.jsonl; } >mixed.jsonl
sed 's/$/\r/' mixed.jsonl >crlf.jsonl
{ printf '\xEF\xBB\xBF'; cat requests.jsonl; } >bom.jsonl
cp requests.jsonl 'requêtes.jsonl'
: >empty.jsonl
printf 'not json\n{"Spell":{}}\n' >no-request.jsonl
cp -r "$(dirname "$linux")/../data/sample" sample
cp -r "$(dirname "$linux")/../data/sample-next" sample-next
mkdir plain && cp "$plain"/*.csv plain/
cp -r sample missing && rm missing/RuleDefs.csv.enc
printf 'DataFileKey=%s\r\n' "$other_key" >other.key
"$linux" pack --key-file other.key plain other >/dev/null || fail "packing with another key"
"$linux" convert -q --to csv -o rows.csv mixed.jsonl 2>/dev/null || fail "flat-file rows of the requests"
sed 's/$/\r/' rows.csv >rows-crlf.csv
cp -r "$work/linux" "$work/windows"

# name | standard input | arguments | the files and folders it writes
while IFS='|' read -r name input arguments written; do
  [ -z "$name" ] && continue
  cases=$((cases + 1))
  eval "set -- $arguments"
  status=0
  (cd "$work/linux" && "$linux" "$@" <"${input:-/dev/null}" >"$work/out/$name.linux" 2>"$work/out/$name.linux.err") || status=$?
  windows_status=0
  on_windows "$status" "$work/windows" "${input:-/dev/null}" "$work/out/$name.windows" "$work/out/$name.windows.err" "$@" ||
    windows_status=$?
  [ "$windows_status" = "$status" ] || fail "$name: exit status $windows_status on Windows, $status on Linux"
  # A report names the plug-in it loaded, which is each platform's own file.
  sed -i "s/$(literal "$linux_plugin")/<plug-in>/g" "$work/out/$name.linux"
  sed -i "s/$(literal "$windows_plugin")/<plug-in>/g" "$work/out/$name.windows"
  cmp -s "$work/out/$name.linux" "$work/out/$name.windows" ||
    { fail "$name: standard output differs"; diff "$work/out/$name.linux" "$work/out/$name.windows" | head -10; }
  # Every error message says whose it is (a run that succeeds may report on standard error).
  if [ "$status" != 0 ] && [ -s "$work/out/$name.windows.err" ] &&
    [ "$(head -c 10 "$work/out/$name.windows.err")" != "quorvane: " ]; then
    fail "$name: no 'quorvane: ' in: $(head -1 "$work/out/$name.windows.err")"
  fi
  for path in $written; do
    if [ -e "$work/linux/$path" ] || [ -e "$work/windows/$path" ]; then
      diff -r -q "$work/linux/$path" "$work/windows/$path" >/dev/null || fail "$name: $path differs"
    fi
  done
done <<'TABLE'
group on one thread||group -q --threads 1 requests.jsonl|
group on four threads, to files||group -q --threads 4 -o out.jsonl --rejects rejects.tsv mixed.jsonl|out.jsonl rejects.tsv
group standard input|requests.jsonl|group -q -|
group CR LF input||group -q -o crlf.out --rejects crlf.tsv crlf.jsonl|crlf.out crlf.tsv
group --crlf||group -q --crlf -o crlf-ends.jsonl --rejects crlf-ends.tsv mixed.jsonl|crlf-ends.jsonl crlf-ends.tsv
group byte order mark||group -q bom.jsonl|
group UTF-8 file names||group -q -o 'résumé.jsonl' 'requêtes.jsonl'|résumé.jsonl
group responses over --max-response||group -q --buffer 256 --max-response 600 -o limited.jsonl --rejects limited.tsv requests.jsonl|limited.jsonl limited.tsv
explain in words||explain -q --threads 2 mixed.jsonl|
explain --json, to a file||explain -q --json -o explained.jsonl requests.jsonl|explained.jsonl
explain --format csv||explain -q --format csv rows.csv|
compare||compare -q --threads 2 --base sample/ --new sample-next/ --out-dir compared mixed.jsonl|compared
compare the same version||compare -q --base sample --new sample --out-dir same requests.jsonl|same
compare a version that does not prepare||compare -q --base sample/ --new missing/ --out-dir unprepared requests.jsonl|unprepared
group --format csv||group -q --format csv --out-dir flat/ rows.csv|flat
group --format csv to standard output||group -q --format csv rows.csv|
group --format csv CR LF rows||group -q --format csv --threads 4 --out-dir flat-crlf/ rows-crlf.csv|flat-crlf
convert to CSV||convert -q --to csv -o converted.csv requests.jsonl|converted.csv
convert to request lines||convert -q --to jsonl -o converted.jsonl rows.csv|converted.jsonl
--crlf with --format csv||group -q --format csv --crlf rows.csv|
schema||schema|
schema --pretty||schema --pretty|
schema --pretty --crlf||schema --pretty --crlf|
check||check --data sample/|
check a folder missing a file||check --data missing/|
check plain files||check --data plain/|
check another key||check --data other/|
check --key-file||check --key-file other.key --data other/|
pack||pack plain/ packed/|packed
pack --key-file||pack --key-file other.key plain/ packed-other/|packed-other
unpack||unpack sample/ unpacked/|unpacked
unpack another key||unpack other/ garbled/|garbled
unknown option||group --bogus|
unknown subcommand||frobnicate|
input absent||group -q absent.jsonl|
input a folder||group -q sample|
input empty||group -q -o empty.out empty.jsonl|empty.out
no request||group -q -o none.out no-request.jsonl|none.out
output is the input||group -q -o requests.jsonl requests.jsonl|requests.jsonl
data folder absent||group -q --data nowhere/ requests.jsonl|
data folder plain||group -q --data plain/ requests.jsonl|
data folder missing a file||group -q --data missing/ requests.jsonl|
data of another key||group -q --data other/ requests.jsonl|
TABLE

# Windows' own forms, each against the Linux host's answer.
expect_same() {  # expected-file actual-file what
  cmp -s "$1" "$2" || { fail "$3"; diff "$1" "$2" | head -10; }
}
grouped=$work/out/group\ on\ one\ thread.linux
win=$work/windows
# path forms | what
while IFS='|' read -r arguments what; do
  [ -z "$arguments" ] && continue
  cases=$((cases + 1))
  eval "set -- $arguments"
  rm -f "$win/forms.jsonl"
  on_windows 0 "$win" /dev/null /dev/null "$work/out/forms.err" group -q "$@" || fail "$what: exit status $?"
  expect_same "$grouped" "$win/forms.jsonl" "$what"
done <<TABLE
--data '$(windows_path "$win/sample")\\' -o '$(windows_path "$win/forms.jsonl")' '$(windows_path "$win/requests.jsonl")'|backslashes and a drive letter
--data 'Z:$win/sample' -o 'Z:$win/forms.jsonl' 'Z:$win/requests.jsonl'|forward slashes and a drive letter
--data 'sample\\' -o 'forms.jsonl' '.\\requests.jsonl'|relative paths with backslashes
--data sample -o forms.jsonl requests.jsonl|a data folder without its separator
TABLE

# The release as unpacked: the plug-in and the sample data beside the executable.
cases=$((cases + 1))
on_windows 0 "$release" /dev/null "$work/out/release.jsonl" "$work/out/release.err" group -q 'data\sample\requests.jsonl' ||
  fail "the release groups its sample: exit status $?"
expect_same "$grouped" "$work/out/release.jsonl" "the release groups its sample as the Linux host does"
on_windows 0 "$release" /dev/null "$work/out/release.check" "$work/out/release.check.err" check || fail "the release checks its sample"
expect_same <(tail -n +2 "$work/out/check.linux") <(tail -n +2 "$work/out/release.check") "the release checks its sample"
on_windows 0 "$release" /dev/null "$work/out/version" "$work/out/version.err" --version || fail "--version"
grep -qF "plug-in Quorvane 1.0 ($windows_plugin)" "$work/out/version" ||
  fail "--version does not name the DLL beside the executable: $(cat "$work/out/version")"

# A quorvane.ini beside the executable is the one beside the DLL: it gives every command the key.
cases=$((cases + 1))
cp -r "$release" "$work/keyed"
cp "$win/other.key" "$work/keyed/quorvane.ini"
exe=$work/keyed/quorvane.exe
on_windows 0 "$win" /dev/null "$work/out/keyed.check" "$work/out/keyed.err" check --data other/ ||
  fail "check with the key of quorvane.ini: exit status $?"
on_windows 0 "$win" /dev/null "$work/out/keyed.jsonl" "$work/out/keyed.err" group -q --data other/ requests.jsonl ||
  fail "group with the key of quorvane.ini: exit status $?"
expect_same "$grouped" "$work/out/keyed.jsonl" "group with the key of quorvane.ini"
on_windows 0 "$win" /dev/null /dev/null "$work/out/keyed.err" pack plain/ keyed-packed/ || fail "pack with the key of quorvane.ini"
diff -r -q "$win/other" "$win/keyed-packed" >/dev/null || fail "pack did not take the key of quorvane.ini"
grep -q "$other_key" "$work/out/keyed.check" "$work/out/keyed.err" && fail "the key was printed"
exe=$release/quorvane.exe

# Ctrl-C: wine hands SIGINT to the console control handler, as Windows hands it Ctrl-C. The input is a
# pipe that stays open, so the run is still reading when it comes.
cases=$((cases + 1))
for _ in $(seq 1 300); do cat "$win/requests.jsonl"; done >"$work/big.jsonl"
printf 'previous\n' >"$win/interrupted.jsonl"
mkfifo "$work/fifo"
exec 3<>"$work/fifo"
(cd "$win" && exec timeout 600 "$wine" "$exe" group -o interrupted.jsonl - <"$work/fifo" 2>"$work/out/interrupted.err") &
pid=$!
cat "$work/big.jsonl" >&3
# Wait (at most a minute) until responses have been written.
for _ in $(seq 1 600); do
  partial=$(ls -A "$win" | grep '^\.interrupted\.jsonl\.partial-')
  [ -n "$partial" ] && [ -s "$win/$partial" ] && break
  sleep 0.1
done
kill -INT "$(pgrep -P "$pid" | head -1)" 2>/dev/null
wait "$pid"
status=$?
exec 3>&-
[ "$status" = 130 ] || fail "Ctrl-C: exit status $status, 130 expected"
[ "$(cat "$win/interrupted.jsonl")" = previous ] || fail "Ctrl-C: the existing output was changed"
[ -z "$(ls -A "$win" | grep partial)" ] || fail "Ctrl-C: a temporary file was left"
grep -qE "^quorvane: interrupted: [1-9][0-9]* records had been written; interrupted.jsonl was not produced\$" \
  "$work/out/interrupted.err" || fail "Ctrl-C: no account of the records: $(cat "$work/out/interrupted.err")"

# serve: the same HTTP exchanges with both hosts, each on a free loopback port, must get the same
# statuses, types and bodies; SIGINT (Ctrl-C on Windows) then stops both with 0 and the same account.
cases=$((cases + 1))
head -1 "$win/requests.jsonl" >"$win/one.jsonl"
cp "$win/one.jsonl" "$work/linux/one.jsonl"
(cd "$work/linux" && exec timeout 600 "$linux" serve --port 0 --data sample/ >"$work/out/serve.linux" 2>"$work/out/serve.linux.err") &
linux_serve=$!
(cd "$win" && exec timeout 600 "$wine" "$exe" serve --port 0 --data sample/ >"$work/out/serve.windows" 2>"$work/out/serve.windows.err") &
windows_serve=$!
for _ in $(seq 1 600); do
  grep -qs '^listening on ' "$work/out/serve.linux" && grep -qs '^listening on ' "$work/out/serve.windows" && break
  sleep 0.1
done
for side in linux windows; do
  url=$(sed -n 's/^listening on //p' "$work/out/serve.$side")
  [ -n "$url" ] || { fail "serve on $side: no address: $(cat "$work/out/serve.$side.err")"; continue; }
  mkdir "$work/out/http.$side"
  # name | path | curl's arguments
  while IFS='|' read -r name path arguments; do
    [ -z "$name" ] && continue
    eval "set -- $arguments"
    (cd "$work/$side" && curl -s -o "$work/out/http.$side/$name.body" -w '%{http_code} %{content_type}\n' "$@" "$url$path") \
      >"$work/out/http.$side/$name.status"
  done <<'TABLE'
health|health|
schema|schema|
page||
one request|group|-H 'Content-Type: application/json' --data-binary @one.jsonl
lines|group|-H 'Content-Type: application/x-ndjson' --data-binary @mixed.jsonl
CR LF lines|group|-H 'Content-Type: application/x-ndjson' --data-binary @crlf.jsonl
no request|group|-H 'Content-Type: application/json' --data-binary 'not json'
another type|group|-H 'Content-Type: text/plain' --data-binary @one.jsonl
another path|nothing|
another method|group|
TABLE
done
diff -r "$work/out/http.linux" "$work/out/http.windows" >/dev/null ||
  { fail "serve answers otherwise on Windows"; diff -r "$work/out/http.linux" "$work/out/http.windows" | head -10; }
cmp -s "$work/linux/out.jsonl" "$work/out/http.windows/lines.body" || fail "serve answers lines otherwise than group"
kill -INT "$(pgrep -P "$windows_serve" | head -1)" "$(pgrep -P "$linux_serve" | head -1)" 2>/dev/null
wait "$linux_serve" || fail "serve on Linux stopped by SIGINT: exit status $?"
wait "$windows_serve" || fail "serve on Windows stopped by SIGINT: exit status $?"
expect_same <(tail -1 "$work/out/serve.linux.err") <(tail -1 "$work/out/serve.windows.err") "what serve says it answered"

# On a console (wine makes one of a terminal; here the pseudo-terminal that `script` holds), UTF-8
# shows as UTF-8, not in the console's code page, and the progress line is drawn.
on_console() {  # typescript shell-command
  LC_ALL=C.UTF-8 timeout 600 script -qfec "$2" "$1" >/dev/null 2>&1 </dev/null
}
# What a typescript shows, without the escape codes wine's console draws with (a space may be a move).
shown() { sed 's/\x1b\[[?0-9;]*[a-zA-Z]//g' "$1" 2>/dev/null | tr -d ' '; }
cases=$((cases + 1))
grep 'Zoë' "$win/mixed.jsonl" >"$win/utf8.jsonl"
on_console "$work/out/utf8.typescript" "cd $(printf %q "$win") && $(printf '%q ' "$wine" "$exe") group -q utf8.jsonl" ||
  fail "group to a console: exit status $?"
grep -qF '"Id":"Zoë – 東京"' "$work/out/utf8.typescript" || fail "UTF-8 on a console: $(grep -a Success "$work/out/utf8.typescript")"
# The input is a pipe held open until the progress line shows, so the run lasts long enough to draw it.
cases=$((cases + 1))
mkfifo "$work/progress-fifo"
exec 4<>"$work/progress-fifo"
on_console "$work/out/progress.typescript" \
  "cd $(printf %q "$win") && $(printf '%q ' "$wine" "$exe") group -o progress.jsonl - <$(printf %q "$work/progress-fifo")" 4>&- &
pid=$!
cat "$win/requests.jsonl" >&4
for _ in $(seq 1 600); do
  shown "$work/out/progress.typescript" | grep -q 'records/s' && break
  sleep 0.1
done
exec 4>&-
wait "$pid" || fail "group with a progress line: exit status $?"
shown "$work/out/progress.typescript" | grep -qE '[0-9]+records,[0-9]+records/s' || fail "no progress line on a console"
expect_same "$grouped" "$win/progress.jsonl" "group with a progress line"

echo "$cases comparisons of the Windows host with the Linux host: $failures failed"
exit $((failures > 0))

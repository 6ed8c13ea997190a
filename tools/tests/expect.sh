# The checks the end-to-end test scripts share; sourced, after `set -uo pipefail`. Each script gives
# a work folder that goes when it ends, counts its failures and ends with `[ $failures -eq 0 ]`.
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
# Every name under a folder and every file's contents, but for one name left out, or "absent": what a
# refused run must leave as it found it.
folder_state() {  # folder [name]
  [ -d "$1" ] || { echo absent; return; }
  (cd "$1" && find . ! -path "./${2:-}" | sort && find . -type f ! -path "./${2:-}" -exec cksum {} + | sort)
}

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

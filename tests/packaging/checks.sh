# Sourced by the install and script checks: a scratch folder removed on exit, and a
# failure count, so that one run reports every failure, not just the first.
set -euo pipefail
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# finish SUMMARY: exit 1 after any failure, else print SUMMARY.
finish() {
  ((failures == 0)) || { echo "$failures failure(s)" >&2; exit 1; }
  echo "$*"
}

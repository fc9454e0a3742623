#!/usr/bin/env bash
# Runs README's demo, examples/run-sample.sh, with a built tierlog and checks
# that the scratch copy it names on its last line stays with the report and
# the history in it, that the committed sample board is left as it was, and
# that the board's README shows the report it writes, with LF line ends.
# Usage: sample_script_test.sh TIERLOG SOURCE_DIR
set -euo pipefail

. "$(dirname "$0")/tierlog_and_source.sh" "$@"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tierlog-sample-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
before=$(cd "$source/examples/bbs" && sha256sum ./*)

TMPDIR=$scratch TIERLOG_BINARY=$tierlog bash "$source/examples/run-sample.sh" >"$scratch/out.txt" ||
  { cat "$scratch/out.txt" >&2; fail "run-sample.sh failed"; }
last=$(tail -n 1 "$scratch/out.txt")
copy=$(printf '%s\n' "$last" | sed -n 's/^stays in \([^ ]*\) (remove it with: rm -r \1)$/\1/p')
[ -n "$copy" ] || fail "the last line does not say where the copy stays: $last"
for file in SECURITY.RPT SECURITY.HST TIERLOG.CFG CALLER1; do
  [ -f "$copy/$file" ] || fail "the copy $copy holds no $file"
done
grep -q "Distribution of Calls - Summary" "$copy/SECURITY.RPT" || fail "the copy's report is not one"
[ "$(stat -c %s "$copy/SECURITY.HST")" -eq 2090 ] || fail "the copy's history is not a record"
# The sample board's README shows the report its first run writes.
shown=$(sed -n '/^## The report it produces/,$p' "$source/examples/bbs/README.md" |
  sed -n '/^```$/,/^```$/p' | sed '1d;$d')
[ "$shown" = "$(tr -d '\r' <"$copy/SECURITY.RPT")" ] ||
  fail "examples/bbs/README.md does not show the report the sample board's run writes"
! grep -q $'\r' "$source/examples/bbs/README.md" || fail "examples/bbs/README.md holds CR line ends"
[ "$(cd "$source/examples/bbs" && sha256sum ./*)" = "$before" ] ||
  fail "run-sample.sh changed the committed sample board"
echo "sample script test passed"

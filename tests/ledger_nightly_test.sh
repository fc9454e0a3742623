#!/usr/bin/env bash
# The ledger over the sample board run night by night, as the guide's
# nightly example grows the logs (each night the logs up to 04:15): its sums
# are the history's counts; the report of the whole ledger's period is the
# report of one run over all the logs from no history, but for the period it
# names; the two halves of the month add up to the whole; the export's JSON
# is valid for python3 -m json.tool and its numbers are the report's.
# Usage: ledger_nightly_test.sh TIERLOG SOURCE_DIR
set -euo pipefail

. "$(dirname "$0")/tierlog_and_source.sh" "$@"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tierlog-ledger.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# A copy of the sample board in $scratch/$1, its logs replaced by those up to
# the stamp $2 (YYMMDDHHMM) when one is given.
board() {
  mkdir "$scratch/$1"
  cp "$source/examples/bbs/TIERLOG.CFG" "$scratch/$1/"
  for node in 1 2 3; do
    awk -v last="${2:-9999999999}" -f "$source/tests/logs_until.awk" \
      "$source/examples/bbs/CALLER$node" >"$scratch/$1/CALLER$node"
  done
}

run() {  # directory, then the words of the command line
  local dir=$1
  shift
  (cd "$scratch/$dir" && TERM=dumb "$tierlog" "$@" </dev/null)
}

# The numbers of a JSON export, by python3's own reading of it: one line per
# level "level calls minutes", then "aborts N".
levels() {
  python3 -c '
import json, sys
numbers = json.load(sys.stdin)
for level in numbers["levels"]:
    print(level["level"], level["calls"], level["minutes"])
print("aborts", numbers["aborted"]["new_users"])'
}

echo "== Night by night: the ledger's sums are the history's counts"
board nightly 9403010415
run nightly /S >/dev/null || fail "the first night ended with $?"
for day in $(seq 2 31); do
  stamp=$(printf '9403%02d0415' "$day")
  for node in 1 2 3; do
    awk -v last="$stamp" -f "$source/tests/logs_until.awk" "$source/examples/bbs/CALLER$node" \
      >"$scratch/nightly/CALLER$node"
  done
  run nightly /S >/dev/null || fail "the night of 03-$day ended with $?"
done
# A block for each night, 03-01 to 03-31.
blocks=$(grep -c '^,,,,,' "$scratch/nightly/SECURITY.LDG")
[ "$blocks" -eq 31 ] || fail "the ledger holds $blocks blocks after 31 nights"
run nightly --export json >"$scratch/history.json" || fail "the export of the history ended with $?"
run nightly --export json --period 03-01-94 03-31-94 >"$scratch/ledger.json" ||
  fail "the export of the ledger's month ended with $?"
python3 -m json.tool "$scratch/ledger.json" >/dev/null || fail "the export is not valid JSON"
diff <(levels <"$scratch/history.json") <(levels <"$scratch/ledger.json") >&2 ||
  fail "the ledger's sums are not the history's counts"
# The same sums read from the ledger's rows as a spreadsheet would, without
# the program's own reader.
awk -F, 'NR > 1 && $2 != "" { calls[$2] += $3; minutes[$2] += $4 }
         NR > 1 && $5 != "" { aborts += $5 }
         END { for (level in calls) print level, calls[level], minutes[level]
               print "aborts", aborts + 0 }' "$scratch/nightly/SECURITY.LDG" | tr -d '\r' |
  sort -n >"$scratch/rows.txt"
diff <(levels <"$scratch/history.json" | sort -n) "$scratch/rows.txt" >&2 ||
  fail "the sums of the ledger's rows are not the history's counts"
echo "ok: 31 nights, the ledger's sums per level are the history's counts"

echo "== The report of the ledger's month is the report of one run over all logs"
board once
run once /S >/dev/null || fail "the one run ended with $?"
first=$(head -c 5000 "$scratch/once/SECURITY.RPT" | grep -o '[0-9][0-9]-[0-9][0-9]-94 ([0-9:]*) to [0-9][0-9]-[0-9][0-9]-94 ([0-9:]*)' | head -1)
[ -n "$first" ] || fail "the one run's report names no period"
for switches in "" /G /F; do
  run once $switches >/dev/null || fail "the one run with '$switches' ended with $?"
  run nightly --period 03-01-94 03-31-94 $switches >"$scratch/period.rpt" ||
    fail "the report of the month with '$switches' ended with $?"
  # The period that each heading names is the period's, not the calls'.
  sed "s/$first/03-01-94 (00:00) to 03-31-94 (23:59)/g" "$scratch/once/SECURITY.RPT" \
    >"$scratch/once.rpt"
  cmp -s "$scratch/once.rpt" "$scratch/period.rpt" ||
    { diff "$scratch/once.rpt" "$scratch/period.rpt" >&2 || true
      fail "the report of the month with '$switches' is not the one run's"; }
done
echo "ok: --period over the month is the report of one run over all logs, with /G and /F too"

echo "== The two halves of the month add up to the whole"
run nightly --export json --period 03-01-94 03-15-94 >"$scratch/first.json" ||
  fail "the first half ended with $?"
run nightly --export json --period 03-16-94 03-31-94 >"$scratch/second.json" ||
  fail "the second half ended with $?"
python3 - "$scratch/first.json" "$scratch/second.json" "$scratch/ledger.json" <<'PYTHON' ||
import json, sys
halves = [json.load(open(name)) for name in sys.argv[1:3]]
whole = json.load(open(sys.argv[3]))
def counts(numbers):
    table = {}
    for level in numbers["levels"]:
        table[level["level"]] = (level["calls"], level["minutes"])
    return table
summed = {}
for half in halves:
    for level, (calls, minutes) in counts(half).items():
        old = summed.get(level, (0, 0))
        summed[level] = (old[0] + calls, old[1] + minutes)
if summed != counts(whole):
    sys.exit("the halves' levels %s are not the whole's %s" % (summed, counts(whole)))
aborts = sum(half["aborted"]["new_users"] for half in halves)
if aborts != whole["aborted"]["new_users"]:
    sys.exit("the halves' new users %d are not the whole's %d" % (aborts, whole["aborted"]["new_users"]))
if halves[0]["total"]["calls"] == 0 or halves[1]["total"]["calls"] == 0:
    sys.exit("a half holds no call")
PYTHON
  fail "the halves do not add up to the whole"
echo "ok: 03-01 to 03-15 and 03-16 to 03-31 add up to the month"

echo "== A log added to the list is told of on the night it is added"
# Nodes 1 and 2 up to night 14, then node 3's whole log, from 03-01 on.
logs() {  # directory, stamp, nodes
  local dir=$1 stamp=$2
  shift 2
  for node in "$@"; do
    awk -v last="$stamp" -f "$source/tests/logs_until.awk" "$source/examples/bbs/CALLER$node" \
      >"$scratch/$dir/CALLER$node"
  done
}
list() {  # directory, the caller-log list
  sed -i "1s/.*/$2\r/" "$scratch/$1/TIERLOG.CFG"
}
board added 9403140415
rm "$scratch/added/CALLER3"
list added 'CALLER,1,2'
run added /S >/dev/null || fail "night 14 ended with $?"
logs added 9403150415 1 2 3
list added 'CALLER,1,2,3'
status=0
run added /S >/dev/null 2>"$scratch/added.err" || status=$?
[ "$status" -eq 3 ] || fail "the night the log was added ended with $status"
expected='tierlog: caller log "CALLER3" is not among the logs that the history "SECURITY.HST" has read (its ledger "SECURITY.LDG" lists them): its calls from its first, 03-01-94 (00:59), up to 03-14-94 (04:00), the latest the history holds, were passed over as held and are not in this report; if the log was read before under another name, nothing was lost; if another configuration with other logs shares the history, give each its own; else begin the history anew from the logs (guide section 7, "No copy old enough: rebuilding from the logs"), or restore a copy of it from before 03-01-94 (00:59) and run again; history updated, report written'
[ "$(cat "$scratch/added.err")" = "$expected" ] ||
  fail "the night the log was added said: $(cat "$scratch/added.err")"
tail -n 1 "$scratch/added/SECURITY.LDG" | grep -q ',"CALLER1,CALLER2,CALLER3"'$'\r''$' ||
  fail "the ledger's last end row does not list the log: $(tail -n 1 "$scratch/added/SECURITY.LDG")"
logs added 9403160415 1 2 3
run added /S >/dev/null 2>"$scratch/added.err" || fail "the night after ended with $?"
[ ! -s "$scratch/added.err" ] || fail "the night after said: $(cat "$scratch/added.err")"
echo "ok: the log added on 03-15 is told of that night, and the ledger lists it from then on"

#!/usr/bin/env bash
# Runs the sysop's guide's examples as they are written, on the sample
# board's logs laid out as the guide lays out its board: the logs in
# /srv/bbs, the working directory /srv/bbs/tierlog with the configuration of
# section 5, the program in /usr/bin (where the Debian package puts it), all
# below a scratch directory that stands in for "/". Each example is the
# indented block after a line "<!-- example: NAME -->" of docs/guide.md,
# taken as it stands, with /srv/bbs and /var/www moved below the scratch one.
# - the scripts the guide shows are the files that the packages ship
#   (examples/nightly), byte for byte;
# - the second configuration run from the working directory (section 2), as
#   the man page and --help give it too, and from elsewhere with -C;
# - the nightly script and its cron.d line (section 9), run as cron runs it,
#   with cron's short PATH and a clock of its own that moves a day a night:
#   it is quiet on clean nights and keeps the copies of the history, and a
#   night that ends otherwise prints the run's line, also in nightly.log;
# - the publishing script (section 12);
# - the report of a period and the export (section 14), from a night's
#   ledger;
# - each recovery recipe (section 7) after the mistake it mends: after it,
#   the next run's report is the report of one clean run over the same logs,
#   and without it the mended configuration's next run reports otherwise;
#   logs older than the history need none, as the history stays as it was.
# Usage: guide_examples_test.sh TIERLOG SOURCE_DIR
set -euo pipefail

. "$(dirname "$0")/../tierlog_and_source.sh" "$@"
guide=$source/docs/guide.md

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tierlog-guide.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# The example NAME of the guide, without its indentation: the indented block
# after the marker, the empty lines between its indented lines with it.
example() {
  local text
  text=$(awk -v marker="<!-- example: $1 -->" '
    $0 == marker { found = 1; next }
    found && !started && $0 == "" { next }
    found && /^    / { started = 1; printf "%s", blanks; blanks = ""; print substr($0, 5); next }
    found && started && $0 == "" { blanks = blanks "\n"; next }
    found { exit }' "$guide")
  [ -n "$text" ] || fail "the guide has no example $1"
  printf '%s\n' "$text"
}

echo "== The scripts the guide shows are the shipped files"
for shown in nightly-script:nightly.sh crontab:tierlog.cron publish-script:publish.sh \
  nightly-batch:NIGHTLY.BAT; do
  cmp -s <(example "${shown%%:*}") "$source/examples/nightly/${shown#*:}" ||
    { diff <(example "${shown%%:*}") "$source/examples/nightly/${shown#*:}" >&2 || true
      fail "the guide's ${shown%%:*} is not examples/nightly/${shown#*:}"; }
done
echo "ok: the guide shows nightly.sh, tierlog.cron, publish.sh and NIGHTLY.BAT as shipped"

# An example moved below the board's root $1.
moved() {
  sed -e "s|/srv/bbs|$1/srv/bbs|g" -e "s|/var/www|$1/var/www|g"
}

# The clock the scripts see: date at the time in $scratch/now (seconds since
# 1970), which each night moves on by a day; clock_at sets it.
real_date=$(command -v date)
mkdir "$scratch/clock"
printf '#!/bin/sh\nexec %s -d "@$(cat %s)" "$@"\n' "$real_date" "$scratch/now" >"$scratch/clock/date"
chmod +x "$scratch/clock/date"
clock_at() { TZ=UTC "$real_date" -d "$1" +%s >"$scratch/now"; }
clock_at "2026-03-01 04:15:00"

# The sample board's logs up to the last call at or before the stamp $2
# (YYMMDDHHMM), of node $1: every line before the first dated line that is
# later.
logs_until() { awk -v last="$2" -f "$source/tests/logs_until.awk" "$source/examples/bbs/CALLER$1"; }

# The logs of a board $1: all of them, or those up to the middle of the month.
full_logs() { for node in 1 2 3; do cp "$source/examples/bbs/CALLER$node" "$1/srv/bbs/"; done; }
half_logs() { for node in 1 2 3; do logs_until "$node" 9403151200 >"$1/srv/bbs/CALLER$node"; done; }

# A new board named $1, as the guide lays it out, with full logs; prints its
# root.
board() {
  local root=$scratch/$1
  mkdir -p "$root/srv/bbs/tierlog" "$root/usr/bin" "$root/var/www/bbs"
  ln -s "$tierlog" "$root/usr/bin/tierlog"
  full_logs "$root"
  example configuration | moved "$root" | sed 's/$/\r/' >"$root/srv/bbs/tierlog/TIERLOG.CFG"
  example nightly-script | moved "$root" >"$root/srv/bbs/tierlog/nightly.sh"
  example publish-script | moved "$root" >"$root/srv/bbs/tierlog/publish.sh"
  chmod +x "$root/srv/bbs/tierlog/nightly.sh" "$root/srv/bbs/tierlog/publish.sh"
  printf '%s' "$root"
}

# One night of the board $1: the cron.d line's command (after the five time
# fields and the user), as cron runs it, with cron's PATH in the board's root
# and the clock; what it prints, which cron would mail, in $1/mail. Prints
# its exit status.
night() {
  local command status=0
  command=$(example crontab | grep -v '^#' | moved "$1" | sed 's/^\([^ ]* \)\{6\}//')
  (cd "$scratch" && env -i HOME="$scratch" TZ=UTC PATH="$scratch/clock:$1/usr/bin:/usr/bin:/bin" \
    sh -c "$command") >"$1/mail" 2>&1 || status=$?
  echo $(($(cat "$scratch/now") + 86400)) >"$scratch/now"
  printf '%s' "$status"
}

# What the last night of board $1 that did not end with 0 wrote to its log file.
last_night() { awk '/ tierlog ended with status / { text = "" } { text = text $0 "\n" } END { printf "%s", text }' "$1/srv/bbs/tierlog/nightly.log"; }

cfg() { printf '%s' "$1/srv/bbs/tierlog/TIERLOG.CFG"; }
report() { printf '%s' "$1/srv/bbs/tierlog/SECURITY.RPT"; }

echo "== One clean run over the sample logs"
clean=$(board clean)
[ "$(night "$clean")" -eq 0 ] || { cat "$clean/mail" >&2; fail "the clean night did not end with 0"; }
[ ! -s "$clean/mail" ] || { cat "$clean/mail" >&2; fail "the clean night printed something"; }
[ ! -e "$clean/srv/bbs/tierlog/nightly.log" ] || fail "the clean night wrote nightly.log"
cp "$(report "$clean")" "$scratch/clean.rpt"
cp "$clean/srv/bbs/tierlog/SECURITY.HST" "$scratch/clean.hst"
[ "$(night "$clean")" -eq 0 ] || fail "the second clean night did not end with 0"
[ ! -s "$clean/mail" ] || { cat "$clean/mail" >&2; fail "the second clean night printed something"; }
for copy in SECURITY.HST.BAK SECURITY.HST.2026-03-02-041500; do
  cmp -s "$scratch/clean.hst" "$clean/srv/bbs/tierlog/$copy" ||
    fail "$copy is not the history the second night began with"
done
cmp -s "$scratch/clean.rpt" "$(report "$clean")" || fail "a rerun changed the report"
echo "ok: the nightly script and its cron.d line"

echo "== A second configuration, run from the working directory"
second=$(board second)
cp "$(cfg "$second")" "$second/srv/bbs/tierlog/MAIN.CFG"
line=$(example second-configuration)
grep -qF "$line" "$source/docs/tierlog.1" || fail "the man page does not give: $line"
"$tierlog" --help | grep -qF "$line" || fail "--help does not give: $line"
(cd "$scratch" && PATH="$second/usr/bin:$PATH" sh -c "$(printf '%s' "$line" | moved "$second")" \
  </dev/null >"$scratch/second.out" 2>&1) || { cat "$scratch/second.out" >&2; fail "$line failed"; }
grep -q "@X" "$(report "$second")" || fail "$line wrote no report with colour codes"
echo "ok: $line"

echo "== The second configuration, run from elsewhere with -C"
elsewhere=$(board elsewhere)
cp "$(cfg "$elsewhere")" "$elsewhere/srv/bbs/tierlog/MAIN.CFG"
line=$(example run-elsewhere)
sed 's/\\-/-/g' "$source/docs/tierlog.1" | grep -qF "$line" || fail "the man page does not give: $line"
"$tierlog" --help | grep -qF "$line" || fail "--help does not give: $line"
mkdir "$scratch/elsewhere-cwd"
(cd "$scratch/elsewhere-cwd" && PATH="$elsewhere/usr/bin:$PATH" sh -c "$(printf '%s' "$line" | moved "$elsewhere")" \
  </dev/null >"$scratch/elsewhere.out" 2>&1) || { cat "$scratch/elsewhere.out" >&2; fail "$line failed"; }
grep -q "@X" "$(report "$elsewhere")" || fail "$line wrote no report with colour codes"
[ -z "$(ls -A "$scratch/elsewhere-cwd")" ] || fail "$line wrote into the directory it was started in"
echo "ok: $line"

echo "== The report of a period and the export, from the ledger"
ledger=$(board ledger)
[ "$(night "$ledger")" -eq 0 ] || fail "the night of the ledger's board did not end with 0"
for shown in period-report export-json; do
  (cd "$scratch" && PATH="$ledger/usr/bin:$PATH" sh -c "$(example "$shown" | moved "$ledger")" \
    </dev/null >"$scratch/$shown.out" 2>&1) || { cat "$scratch/$shown.out" >&2; fail "$shown failed"; }
done
grep -q "@X0E" "$ledger/srv/bbs/tierlog/MARCH1.RPT" || fail "the report of a period has no colour codes"
grep -qF "03-01-94 (00:00) to 03-15-94 (23:59)" "$ledger/srv/bbs/tierlog/MARCH1.RPT" ||
  fail "the report of a period does not name its period"
python3 -m json.tool "$ledger/srv/bbs/tierlog/security.json" >/dev/null ||
  fail "the export is not valid JSON"
echo "ok: the report of a period and the export"

echo "== The publishing script"
publish=$(board publish)
(cd "$scratch" && env -i PATH="$publish/usr/bin:/usr/bin:/bin" "$publish/srv/bbs/tierlog/publish.sh" >"$scratch/publish.out" 2>&1) ||
  { cat "$scratch/publish.out" >&2; fail "the publishing script failed"; }
[ ! -s "$scratch/publish.out" ] || { cat "$scratch/publish.out" >&2; fail "publish.sh printed something"; }
grep -q "<html" "$publish/var/www/bbs/security.html" || fail "no web page was published"
[ ! -e "$publish/var/www/bbs/security.new" ] || fail "the page's temporary name stayed"
echo "ok: the publishing script"

# The recovery recipe $2 on board $1, run as written from elsewhere, with
# tierlog on PATH as installed; then its report must be the clean one. A copy
# of the board taken before ($3 mends the mistake there too) runs its next
# night without the recipe and must report otherwise.
recover() {
  local root=$1 recipe=$2 mend=$3 status=0
  rm -rf "$root.without"
  cp -a "$root" "$root.without"
  ln -sfn "$tierlog" "$root.without/usr/bin/tierlog"
  # The copy's paths still name the board: move them to the copy.
  for file in TIERLOG.CFG nightly.sh; do
    sed -i "s|$root/|$root.without/|g" "$root.without/srv/bbs/tierlog/$file"
  done
  $mend "$root.without"
  night "$root.without" >/dev/null
  if [ -f "$(report "$root.without")" ] && cmp -s "$scratch/clean.rpt" "$(report "$root.without")"; then
    fail "$recipe: the next night without the recipe reports as a clean run"
  fi

  $mend "$root"
  (cd "$scratch" && PATH="$root/usr/bin:/usr/bin:/bin" sh -c "$(example "$recipe" | moved "$root")" \
    </dev/null >"$scratch/$recipe.out" 2>&1) || status=$?
  [ "$status" -eq 0 ] || { cat "$scratch/$recipe.out" >&2; fail "$recipe ended with status $status"; }
  cmp -s "$scratch/clean.rpt" "$(report "$root")" ||
    fail "$recipe: the report after it is not the clean run's"
  [ "$(night "$root")" -eq 0 ] || fail "$recipe: the night after it did not end with 0"
  cmp -s "$scratch/clean.rpt" "$(report "$root")" ||
    fail "$recipe: the next night's report is not the clean run's"
  echo "ok: $recipe"
}

echo "== A node's log missing for a night (a typo in the list)"
missing=$(board missing)
half_logs "$missing"
[ "$(night "$missing")" -eq 0 ] || fail "the first half of the month did not end with 0"
full_logs "$missing"
sed -i 's|/srv/bbs/CALLER,1,2,3|/srv/bbs/CALLER,1,2,4|' "$(cfg "$missing")"
[ "$(night "$missing")" -eq 3 ] || fail "the night with CALLER4 for CALLER3 did not end with 3"
last_night "$missing" | grep -qF "tierlog: caller log \"$missing/srv/bbs/CALLER4\" not found (looked for in \"$missing/srv/bbs\")" ||
  { last_night "$missing" >&2; fail "the log file has no line naming the missing log"; }
last_night "$missing" | grep -qF "restore the history from its copy before the next run" ||
  fail "the line does not say to restore the history"
mend_list() { sed -i 's|/srv/bbs/CALLER,1,2,4|/srv/bbs/CALLER,1,2,3|' "$(cfg "$1")"; }
recover "$missing" recover-missing-log mend_list

echo "== The same, found only after the next night"
stale=$(board stale)
half_logs "$stale"
clock_at "2026-03-10 04:15:00"
[ "$(night "$stale")" -eq 0 ] || fail "the first half of the month did not end with 0"
full_logs "$stale"
sed -i 's|/srv/bbs/CALLER,1,2,3|/srv/bbs/CALLER,1,2,4|' "$(cfg "$stale")"
# The night that goes wrong is the night of 03-11, as in the guide.
[ "$(night "$stale")" -eq 3 ] || fail "the night of 03-11 with CALLER4 for CALLER3 did not end with 3"
grep -qF "the history from before this run is in SECURITY.HST.BAK and SECURITY.HST.2026-03-11-041500" \
  "$stale/mail" || { cat "$stale/mail" >&2; fail "the night did not name its dated copy"; }
[ "$(night "$stale")" -eq 3 ] || fail "the night of 03-12 did not end with 3"
recover "$stale" recover-dated-copy mend_list

echo "== A wrong minutes marker, on the first night of a history and later"
add_wrong_marker() { sed -i 's|^\(&.*\)\r$|\1\r\n%Minutes Usd:\r|' "$(cfg "$1")"; }
mend_marker() { sed -i '/^%Minutes Usd:\r$/d' "$(cfg "$1")"; }
first=$(board marker-first)
add_wrong_marker "$first"
grep -q '^%Minutes Usd:' "$(cfg "$first")" || fail "the wrong marker was not put in"
[ "$(night "$first")" -eq 1 ] || fail "the first night with a wrong marker did not end with 1"
last_night "$first" | grep -qF "now holds this run's calls without their minutes" ||
  { last_night "$first" >&2; fail "the no-minutes line does not say what the history holds"; }
recover "$first" recover-minutes-marker mend_marker
later=$(board marker-later)
half_logs "$later"
[ "$(night "$later")" -eq 0 ] || fail "the first half of the month did not end with 0"
full_logs "$later"
add_wrong_marker "$later"
[ "$(night "$later")" -eq 3 ] || fail "the later night with a wrong marker did not end with 3"
last_night "$later" | grep -qF 'and not one minutes line (a line beginning with "      Minutes Usd:")' ||
  { last_night "$later" >&2; fail "the later night's line does not say that no minutes line matched"; }
recover "$later" recover-minutes-marker mend_marker

echo "== Logs older than the history"
old=$(board old-logs)
[ "$(night "$old")" -eq 0 ] || fail "the night over the whole month did not end with 0"
mkdir -p "$old/srv/bbs/archive"
for node in 1 2 3; do logs_until "$node" 9403151200 >"$old/srv/bbs/archive/CALLER$node"; done
sed -i 's|/srv/bbs/CALLER,|/srv/bbs/archive/CALLER,|' "$(cfg "$old")"
cp "$old/srv/bbs/tierlog/SECURITY.HST" "$scratch/old-logs.hst"
[ "$(night "$old")" -eq 3 ] || fail "the night over the archived logs did not end with 3"
last_night "$old" | grep -qF "tierlog: no call of these caller logs was new: they end at 03-15-94 (11:42)" ||
  { last_night "$old" >&2; fail "the night over the archived logs did not say that nothing was new"; }
cmp -s "$scratch/old-logs.hst" "$old/srv/bbs/tierlog/SECURITY.HST" ||
  fail "the night over the archived logs changed the history"
cmp -s "$scratch/clean.rpt" "$(report "$old")" || fail "the night over the archived logs changed the report"
# Nothing to put back: pointed at the board's logs again, the next night is clean.
sed -i 's|/srv/bbs/archive/CALLER,|/srv/bbs/CALLER,|' "$(cfg "$old")"
[ "$(night "$old")" -eq 0 ] || fail "the night after the archived logs did not end with 0"
cmp -s "$scratch/clean.rpt" "$(report "$old")" || fail "the night after the archived logs is not the clean run's"
echo "ok: logs older than the history leave it as it was"

echo "== Text after a Ctrl-Z in a log"
ctrl_z=$(board ctrl-z)
half_logs "$ctrl_z"
[ "$(night "$ctrl_z")" -eq 0 ] || fail "the first half of the month did not end with 0"
full_logs "$ctrl_z"
before=$(logs_until 2 9403151200 | wc -c)
{ head -c "$before" "$source/examples/bbs/CALLER2"; printf '\032'
  tail -c +"$((before + 1))" "$source/examples/bbs/CALLER2"; } >"$ctrl_z/srv/bbs/CALLER2"
[ "$(night "$ctrl_z")" -eq 3 ] || fail "the night with a Ctrl-Z in CALLER2 did not end with 3"
last_night "$ctrl_z" | grep -qF "tierlog: caller log \"$ctrl_z/srv/bbs/CALLER2\" has $(( $(wc -c <"$source/examples/bbs/CALLER2") - before )) bytes after its end-of-file mark (a Ctrl-Z), not read" ||
  { last_night "$ctrl_z" >&2; fail "the night with a Ctrl-Z did not say how much was not read"; }
strip_ctrl_z() { tr -d '\032' <"$1/srv/bbs/CALLER2" >"$1/srv/bbs/CALLER2.new" && mv "$1/srv/bbs/CALLER2.new" "$1/srv/bbs/CALLER2"; }
recover "$ctrl_z" recover-ctrl-z strip_ctrl_z

echo "== A damaged history, its copy damaged too"
damaged=$(board damaged)
half_logs "$damaged"
[ "$(night "$damaged")" -eq 0 ] || fail "the first half of the month did not end with 0"
full_logs "$damaged"
[ "$(night "$damaged")" -eq 0 ] || fail "the second half of the month did not end with 0"
head -c 2090 /dev/zero | tr '\0' '\377' >"$damaged/srv/bbs/tierlog/SECURITY.HST"
[ "$(night "$damaged")" -eq 3 ] || fail "the night with a damaged history did not end with 3"
last_night "$damaged" | grep -qF "tierlog: history file \"$damaged/srv/bbs/tierlog/SECURITY.HST\" holds what no run writes" ||
  { last_night "$damaged" >&2; fail "the night with a damaged history did not say so"; }
cmp -s "$damaged/srv/bbs/tierlog/SECURITY.HST.BAK" <(head -c 2090 /dev/zero | tr '\0' '\377') ||
  fail "the night did not copy the damaged history"
nothing() { :; }
recover "$damaged" recover-damaged-history nothing

echo "guide examples test passed"

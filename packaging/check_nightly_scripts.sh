#!/usr/bin/env bash
# The nightly scripts as an install ships them, used the way the guide tells
# a sysop to: nightly.sh and publish.sh copied into the board's TIERLOG
# directory (here a copy of the installed sample board), run as the command
# of the shipped cron.d line runs them, with cron's short PATH, on which the
# program is found where the install put it:
# - a clean night prints nothing (cron mails nothing), writes no nightly.log
#   and ends with status 0;
# - each night keeps the history from before it in SECURITY.HST.BAK and in a
#   copy named after its date and time; after more nights than it keeps, the
#   copies of the last seven nights are there, each the history as it was
#   before its night;
# - a night that ends with another status prints the status, every line the
#   run wrote on standard error and which copy holds the history from before
#   it, adds the same to nightly.log and passes the status on;
# - publish.sh writes the web page and is as quiet on a clean night.
# Usage: check_nightly_scripts.sh PREFIX
# PREFIX holds bin/tierlog and share/doc/tierlog/examples: /usr of a Debian
# package unpacked in a scratch root, or the prefix of "cmake --install".
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 PREFIX" >&2
  exit 2
fi
prefix=$(cd "$1" && pwd)
examples=$prefix/share/doc/tierlog/examples
logs_until_awk=$(cd "$(dirname "$0")/.." && pwd)/tests/logs_until.awk

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tierlog-nightly.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for shipped in bin/tierlog share/doc/tierlog/examples/nightly.sh \
  share/doc/tierlog/examples/publish.sh share/doc/tierlog/examples/tierlog.cron; do
  [ -f "$prefix/$shipped" ] || fail "$shipped is not installed"
done

# The board: the installed sample, with the scripts copied in as the guide
# says.
board=$scratch/board
mkdir -p "$board" "$scratch/www"
cp "$examples/bbs/TIERLOG.CFG" "$board/"
cp -p "$examples/nightly.sh" "$examples/publish.sh" "$board/"
[ -x "$board/nightly.sh" ] && [ -x "$board/publish.sh" ] || fail "the scripts are not installed executable"

# The sample's logs up to the last call at or before the stamp $1
# (YYMMDDHHMM), or whole without one.
logs_until() {
  for node in 1 2 3; do
    awk -v last="${1:-9999999999}" -f "$logs_until_awk" "$examples/bbs/CALLER$node" >"$board/CALLER$node"
  done
}

# The clock the scripts see: date at the time in $scratch/now (seconds since
# 1970), so that each night has a date of its own.
real_date=$(command -v date)
mkdir "$scratch/clock"
printf '#!/bin/sh\nexec %s -d "@$(cat %s)" "$@"\n' "$real_date" "$scratch/now" >"$scratch/clock/date"
chmod +x "$scratch/clock/date"
first_night=$("$real_date" -u -d '2026-03-01 04:15:00' +%s)

# The command of the cron.d line (after the five time fields and the user),
# the board's directory in place of /srv/bbs/tierlog.
line=$(grep -v '^#' "$examples/tierlog.cron" | grep -v '^$')
[ "$(printf '%s\n' "$line" | wc -l)" -eq 1 ] || fail "tierlog.cron holds not one line: $line"
command=$(printf '%s' "$line" | sed 's/^\([^ ]* \)\{6\}//')
[ "$command" = /srv/bbs/tierlog/nightly.sh ] || fail "the cron line runs $command"

# Night $1 (1 the first), as cron runs the command $2 (default: the cron
# line's): in HOME, with cron's PATH and the board's directory set the way a
# cron.d line sets a variable. What it prints, which cron mails, goes to
# $scratch/mail. Prints its exit status.
night() {
  local status=0 run=${2:-$command}
  echo $((first_night + ($1 - 1) * 86400)) >"$scratch/now"
  (cd "$scratch" && env -i HOME="$scratch" SHELL=/bin/sh TZ=UTC \
    PATH="$scratch/clock:$prefix/bin:/usr/bin:/bin" TIERLOG_BOARD="$board" \
    TIERLOG_PAGE="$scratch/www/security.html" \
    sh -c "${run//\/srv\/bbs\/tierlog/$board}") >"$scratch/mail" 2>&1 || status=$?
  printf '%s' "$status"
}

echo "== Ten clean nights, the logs growing every night"
# The logs up to days 3, 6, ... 27 of the month, then whole; the history
# after each night kept aside.
for n in $(seq 1 10); do
  if [ "$n" -lt 10 ]; then logs_until "$(printf '9403%02d1200' $((n * 3)))"; else logs_until; fi
  status=$(night "$n" "$command")
  [ "$status" -eq 0 ] || { cat "$scratch/mail" >&2; fail "night $n ended with status $status"; }
  [ ! -s "$scratch/mail" ] || { cat "$scratch/mail" >&2; fail "night $n printed something"; }
  [ ! -e "$board/nightly.log" ] || fail "night $n wrote nightly.log"
  if [ "$n" -gt 1 ]; then
    cmp -s "$board/SECURITY.HST.BAK" "$scratch/history.$((n - 1))" ||
      fail "SECURITY.HST.BAK after night $n is not the history from before it"
    cmp -s "$board/SECURITY.HST" "$scratch/history.$((n - 1))" &&
      fail "night $n added nothing to the history"
  fi
  cp "$board/SECURITY.HST" "$scratch/history.$n"
done
grep -q "Distribution of Calls - Summary" "$board/SECURITY.RPT" || fail "no report"
grep -q "Processing:" "$board/last-run.txt" || fail "last-run.txt does not hold the final screen"
# Nine copies were taken, on nights 2 to 10; the last seven stay.
copies=$(cd "$board" && ls -1 SECURITY.HST.2*)
expected=$(for n in $(seq 4 10); do
  echo "SECURITY.HST.$("$real_date" -u -d "@$((first_night + (n - 1) * 86400))" +%Y-%m-%d-%H%M%S)"
done)
[ "$copies" = "$expected" ] || fail "the dated copies are
$copies
not
$expected"
for n in $(seq 4 10); do
  copy=$(sed -n "$((n - 3))p" <<<"$copies")
  cmp -s "$board/$copy" "$scratch/history.$((n - 1))" || fail "$copy is not the history from before night $n"
done
echo "ok: quiet, status 0, and the copies of the last seven nights, each the history before its night"

echo "== A night with a caller log missing and TIERLOG.ERR not writable"
# Two lines on standard error: the error log's line, and why the run ended
# with status 3.
rm "$board/CALLER2"
mkdir "$board/TIERLOG.ERR"
status=$(night 11)
[ "$status" -eq 3 ] || { cat "$scratch/mail" >&2; fail "the night ended with status $status, not 3"; }
copy=SECURITY.HST.$("$real_date" -u -d "@$((first_night + 10 * 86400))" +%Y-%m-%d-%H%M%S)
expected="2026-03-11 04:15 tierlog ended with status 3 in $board
tierlog: the error log TIERLOG.ERR could not be written (error 75 (path/file access error)); its line was: MM-DD-YYYY HH:MM:SS  53  File not found: CALLER2
tierlog: caller log \"CALLER2\" not found (looked for in \"$board\"): *
the history from before this run is in SECURITY.HST.BAK and $copy"
masked() { sed -E 's/[0-9]{2}-[0-9]{2}-[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} /MM-DD-YYYY HH:MM:SS /; s/^(tierlog: caller log .*\): ).*/\1*/'; }
[ "$(masked <"$scratch/mail")" = "$expected" ] ||
  { cat "$scratch/mail" >&2; fail "the night did not print its status, its two lines and the copy"; }
cmp -s "$scratch/mail" "$board/nightly.log" || fail "nightly.log does not hold what the night printed"
cmp -s "$board/$copy" "$scratch/history.10" || fail "$copy is not the history from before the night"
[ "$(cd "$board" && ls -1 SECURITY.HST.2* | wc -l)" -eq 7 ] || fail "not seven copies after eleven nights"
echo "ok: status 3, both lines, the copy named, nightly.log"

echo "== publish.sh in place of nightly.sh"
rmdir "$board/TIERLOG.ERR"
logs_until
rm "$board/nightly.log"
status=$(night 12 "${command%nightly.sh}publish.sh")
[ "$status" -eq 0 ] || { cat "$scratch/mail" >&2; fail "publish.sh ended with status $status"; }
[ ! -s "$scratch/mail" ] || { cat "$scratch/mail" >&2; fail "publish.sh printed something"; }
grep -q "<html" "$scratch/www/security.html" || fail "publish.sh wrote no web page"
grep -q "@X" "$board/SECURITY.RPT" || fail "publish.sh did not run with /G"
[ ! -e "$scratch/www/security.html.new" ] || fail "the page's temporary name stayed"
echo "ok: publish.sh"

echo "nightly scripts check passed"

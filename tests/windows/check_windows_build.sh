#!/usr/bin/env bash
# The Windows build against the Linux one on the sample board, under wine:
# - tierlog.exe leaves SECURITY.RPT, SECURITY.HST and TIERLOG.ERR (stamps
#   masked) byte for byte as the Linux binary does on the same input, on the
#   sample board and on a copy with a caller log missing;
# - the same with /G, the report with its colour codes;
# - a second run over the same logs leaves the history as it was;
# - a caller log that another program holds open for writing ends a normal
#   run with error 70, and the /S run reads it and writes the same report;
# - a report named after a caller log in another case ends the run with
#   error 55 before anything is written, as on Linux;
# - a run that fails while its report is written leaves the old report
#   whole and no temporary file;
# - two runs at once in one directory both get every line into TIERLOG.ERR;
# - a dry run prints on stdout the very bytes of the report that the Linux
#   run writes (CR LF kept, not turned into CR CR LF), its error-log lines on
#   stderr end in one CR LF, and it leaves every file as it was;
# - a report named after a directory ends a dry run with error 75 and the
#   real run's lines, as it ends the real run;
# - the zip's nightly batch file, run by wine's cmd in C:\TIERLOG with the
#   zip's tierlog.exe, is quiet on clean nights and keeps the copies of the
#   history of the last seven, and on a night with status 3 prints it, the
#   run's line and where the copy is, and passes the status on;
# - logs large enough to be scanned in chunks on four threads leave the
#   outputs of the Linux run on one thread.
# Usage: check_windows_build.sh WINDOWS_BUILD_DIR LINUX_TIERLOG SOURCE_DIR
# WINDOWS_BUILD_DIR holds the build's zip too (the workflow's package step).
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 WINDOWS_BUILD_DIR LINUX_TIERLOG SOURCE_DIR" >&2
  exit 2
fi
windows_build=$(cd "$1" && pwd)
linux_tierlog=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
source=$(cd "$3" && pwd)
tierlog_exe=$windows_build/src/run/tierlog.exe
hold_open_exe=$windows_build/tests/hold_open.exe
for program in "$tierlog_exe" "$hold_open_exe" "$linux_tierlog"; do
  [ -f "$program" ] || { echo "FAIL: $program is missing" >&2; exit 1; }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tierlog-windows.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A 32-bit program (PE machine 0x14c) runs in a 32-bit prefix, should this
# check be the first to make the prefix.
pe_header=$(od -An -t u4 -j 60 -N 4 "$tierlog_exe" | tr -d ' ')
if [ "$(od -An -t x2 -j $((pe_header + 4)) -N 2 "$tierlog_exe" | tr -d ' ')" = 014c ]; then
  export WINEARCH=win32
fi
wine_run() { "$source/cmake/wine-run.sh" "$windows_build/wineprefix" "$@"; }
# The Windows name of a file, through the drive Z: that wine maps to "/".
windows_name() { printf 'Z:%s' "${1//\//\\}"; }

# A fresh copy of the sample board named $1; prints its path.
board() {
  mkdir -p "$scratch/$1"
  cp -R "$source/examples/bbs/." "$scratch/$1/"
  printf '%s' "$scratch/$1"
}

run_linux() { (cd "$1" && shift && "$linux_tierlog" "$@" </dev/null >screen.txt); }
run_windows() { (cd "$1" && shift && wine_run "$tierlog_exe" "$@" </dev/null >screen.txt); }

# Masks the date and time that begin each line.
masked() { sed -E 's/^[0-9]{2}-[0-9]{2}-[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} /MM-DD-YYYY HH:MM:SS /'; }

# TIERLOG.ERR with the date and time of each line masked.
masked_error_log() {
  if [ -f "$1/TIERLOG.ERR" ]; then
    masked <"$1/TIERLOG.ERR"
  else
    echo "(no TIERLOG.ERR)"
  fi
}

# The outputs of the boards $1 (Linux) and $2 (Windows) are the same bytes.
same_outputs() {
  for file in SECURITY.RPT SECURITY.HST; do
    [ -f "$1/$file" ] || fail "the Linux run of $(basename "$1") left no $file"
    [ -f "$2/$file" ] || fail "the Windows run of $(basename "$2") left no $file"
    cmp "$1/$file" "$2/$file" || fail "$file differs between Linux and Windows ($3)"
  done
  cmp <(masked_error_log "$1") <(masked_error_log "$2") ||
    fail "TIERLOG.ERR differs between Linux and Windows ($3)"
  echo "ok: SECURITY.RPT, SECURITY.HST and TIERLOG.ERR are the same ($3)"
}

echo "== The sample board"
linux=$(board linux)
windows=$(board windows)
run_linux "$linux"
run_windows "$windows"
same_outputs "$linux" "$windows" "first run"
cp "$windows/SECURITY.HST" "$scratch/first.hst"
run_linux "$linux"
run_windows "$windows"
same_outputs "$linux" "$windows" "second run"
cmp "$scratch/first.hst" "$windows/SECURITY.HST" || fail "the second run changed the history"
echo "ok: the second run left the history as it was"

echo "== The sample board with /G"
linux_graphics=$(board linux-graphics)
windows_graphics=$(board windows-graphics)
run_linux "$linux_graphics" /G
run_windows "$windows_graphics" /G
same_outputs "$linux_graphics" "$windows_graphics" "/G"

echo "== A caller log missing"
linux_missing=$(board linux-missing)
windows_missing=$(board windows-missing)
rm "$linux_missing/CALLER2" "$windows_missing/CALLER2"
# The report is written without the missing log: exit status 3.
for run in linux windows; do
  status=0
  dir=$linux_missing
  [ "$run" = windows ] && dir=$windows_missing
  "run_$run" "$dir" 2>"$dir/stderr.txt" || status=$?
  [ "$status" -eq 3 ] || fail "the $run run with CALLER2 missing ended with status $status, not 3"
  grep -q 'caller log "CALLER2" not found (looked for in ' "$dir/stderr.txt" ||
    { cat "$dir/stderr.txt" >&2; fail "the $run run with CALLER2 missing did not name it on stderr"; }
done
same_outputs "$linux_missing" "$windows_missing" "CALLER2 missing"
grep -q " 53  File not found: CALLER2" "$windows_missing/TIERLOG.ERR" ||
  fail "no not-found line for CALLER2"

echo "== A caller log held open for writing by a node"
held=$(board windows-held)
status=0
(cd "$held" && wine_run "$hold_open_exe" CALLER2 deny-none "$(windows_name "$tierlog_exe")" \
  </dev/null >screen.txt 2>stderr.txt) || status=$?
[ "$status" -eq 2 ] || fail "the run without /S ended with status $status, not 2"
grep -q 'error 70 (permission denied) opening caller log "CALLER2"' "$held/stderr.txt" ||
  { cat "$held/stderr.txt" >&2; fail "the run without /S did not say why on stderr"; }
[ "$(masked_error_log "$held")" = $'MM-DD-YYYY HH:MM:SS  70  Terminal Error \r' ] ||
  { masked_error_log "$held" >&2; fail "the run without /S did not end with error 70 alone"; }
[ ! -f "$held/SECURITY.RPT" ] || fail "the run that ended with error 70 wrote a report"
echo "ok: without /S the run ends with error 70"

(cd "$held" && rm TIERLOG.ERR &&
  wine_run "$hold_open_exe" CALLER2 deny-none "$(windows_name "$tierlog_exe")" /S \
    </dev/null >screen.txt) || fail "the /S run ended with status $?"
linux_first=$(board linux-first)
run_linux "$linux_first"
same_outputs "$linux_first" "$held" "/S while CALLER2 is held open"
grep -q "File Sharing is ON" "$held/screen.txt" || fail "the /S run's screen does not show sharing"

echo "== A report named after a caller log, in another case"
linux_clash=$(board linux-clash)
windows_clash=$(board windows-clash)
for dir in "$linux_clash" "$windows_clash"; do
  sed -i 's/^SECURITY\.RPT\r$/caller1\r/' "$dir/TIERLOG.CFG"
  grep -q $'^caller1\r$' "$dir/TIERLOG.CFG" || fail "the report name was not changed"
done
status=0
(cd "$windows_clash" && wine_run "$tierlog_exe" </dev/null >screen.txt 2>stderr.txt) || status=$?
[ "$status" -eq 2 ] || fail "the run with the report named caller1 ended with status $status, not 2"
grep -q 'error 55 (file already open) checking report name "caller1": it leads to the same file as caller log "CALLER1"' \
  "$windows_clash/stderr.txt" ||
  { cat "$windows_clash/stderr.txt" >&2; fail "the error 55 run did not say why on stderr"; }
run_linux "$linux_clash" 2>/dev/null || true
cmp <(masked_error_log "$linux_clash") <(masked_error_log "$windows_clash") ||
  fail "TIERLOG.ERR differs between Linux and Windows (report named caller1)"
cmp "$source/examples/bbs/CALLER1" "$windows_clash/CALLER1" || fail "the error 55 run changed CALLER1"
[ ! -e "$windows_clash/SECURITY.HST" ] || fail "the error 55 run created the history"
echo "ok: a report named caller1 ends the run with error 55 and changes nothing"

echo "== A report that fails while it is written"
broken=$(board windows-broken)
run_windows "$broken"
cp "$broken/SECURITY.RPT" "$scratch/old.rpt"
# No subcategory item closes the last entries' group: error 11 in the report.
sed -i '/^\*/d' "$broken/TIERLOG.CFG"
rm -f "$broken/TIERLOG.ERR"
status=0
run_windows "$broken" 2>/dev/null || status=$?
[ "$status" -eq 2 ] || fail "the run without subcategory items ended with status $status, not 2"
[ "$(masked_error_log "$broken" | tail -n 1)" = $'MM-DD-YYYY HH:MM:SS  11  Terminal Error \r' ] ||
  { masked_error_log "$broken" >&2; fail "the run without subcategory items did not end with 11"; }
cmp "$scratch/old.rpt" "$broken/SECURITY.RPT" || fail "the failed run changed the old report"
leftovers=$(find "$broken" -name 'TIERLOG-*.TMP' | wc -l)
[ "$leftovers" -eq 0 ] || fail "the failed run left $leftovers temporary files"
echo "ok: the old report stays whole and no temporary file is left"

echo "== Two runs at once, one TIERLOG.ERR"
together=$scratch/together
mkdir -p "$together"
suffixes=0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz
list=CALLER
for ((i = 0; i < 300; ++i)); do list+=",${suffixes:i % 62:1}"; done
printf '%s\r\nREPORT.TXT\r\n10 Users\r\n*Members\r\n' "$list" >"$together/TIERLOG.CFG"
(cd "$together" && wine_run "$tierlog_exe" </dev/null >screen1.txt 2>/dev/null) &
first=$!
(cd "$together" && wine_run "$tierlog_exe" </dev/null >screen2.txt 2>/dev/null) &
second=$!
for run in "$first" "$second"; do
  status=0
  wait "$run" || status=$?
  [ "$status" -eq 1 ] || fail "a run of the two ended with status $status, not 1"
done
lines=$(wc -l <"$together/TIERLOG.ERR")
[ "$lines" -eq 602 ] || fail "TIERLOG.ERR holds $lines lines, not 2 x 301"
whole='^MM-DD-YYYY HH:MM:SS (Aborting - Caller file\(s\) not found| 53  File not found: CALLER.)$'
bad=$(masked_error_log "$together" | tr -d '\r' | grep -cvE "$whole" || true)
[ "$bad" -eq 0 ] || fail "TIERLOG.ERR holds $bad lines that are not whole"
[ "$(grep -c 'Aborting' "$together/TIERLOG.ERR")" -eq 2 ] || fail "not two abort lines"
echo "ok: both runs' 602 lines are in TIERLOG.ERR, each whole"

echo "== A dry run"
# Every file of the directory $1 with its bytes and modification time.
listing() { (cd "$1" && find . -printf '%p %s %T@\n' | sort && find . -type f -exec sha256sum {} + | sort); }
# Sets every time in $1 back, so that any write shows.
age() { find "$1" -exec touch -d '2000-01-01 00:00:00' {} +; }
dry_windows=$(board windows-dry)
dry_linux=$(board linux-dry)
for switches in "" "/G"; do
  age "$dry_windows"
  before=$(listing "$dry_windows")
  status=0
  (cd "$dry_windows" && wine_run "$tierlog_exe" --dry-run $switches </dev/null \
    >"$scratch/dry.rpt" 2>"$scratch/dry.err") || status=$?
  [ "$status" -eq 0 ] || fail "the dry run ${switches:-without switches} ended with status $status"
  [ ! -s "$scratch/dry.err" ] || { cat "$scratch/dry.err" >&2; fail "the dry run wrote to stderr"; }
  [ "$(listing "$dry_windows")" = "$before" ] || fail "the dry run ${switches:-without switches} changed a file"
  run_linux "$dry_linux" $switches
  cmp "$scratch/dry.rpt" "$dry_linux/SECURITY.RPT" ||
    fail "the dry run ${switches:-without switches} did not print the Linux run's report"
  # The next dry run reads the history that the Linux run wrote.
  cp "$dry_linux/SECURITY.HST" "$dry_windows/SECURITY.HST"
done
[ ! -e "$dry_windows/TIERLOG.ERR" ] || fail "a dry run created TIERLOG.ERR"
rm "$dry_windows/CALLER2"
age "$dry_windows"
before=$(listing "$dry_windows")
status=0
(cd "$dry_windows" && wine_run "$tierlog_exe" --dry-run </dev/null >/dev/null 2>"$scratch/dry.err") ||
  status=$?
[ "$status" -eq 3 ] || fail "the dry run with CALLER2 missing ended with status $status, not 3"
[ "$(listing "$dry_windows")" = "$before" ] || fail "the dry run with CALLER2 missing changed a file"
masked_line=$(head -n 1 "$scratch/dry.err" | masked)
[ "$masked_line" = $'MM-DD-YYYY HH:MM:SS  53  File not found: CALLER2\r' ] ||
  { od -c "$scratch/dry.err" | head >&2; fail "the dry run's not-found line on stderr is not one CR LF line"; }
echo "ok: a dry run prints the Linux run's report byte for byte and changes no file"

dir_dry=$(board windows-dir-dry)
dir_real=$(board windows-dir-real)
for named in "$dir_dry" "$dir_real"; do
  rm -f "$named/SECURITY.RPT"
  mkdir "$named/SECURITY.RPT"
done
age "$dir_dry"
before=$(listing "$dir_dry")
status=0
(cd "$dir_dry" && wine_run "$tierlog_exe" --dry-run </dev/null >/dev/null 2>"$scratch/dir-dry.err") ||
  status=$?
[ "$status" -eq 2 ] || fail "the dry run of a report named after a directory ended with status $status"
[ "$(listing "$dir_dry")" = "$before" ] || fail "the dry run of a report named after a directory changed a file"
status=0
(cd "$dir_real" && wine_run "$tierlog_exe" </dev/null >/dev/null 2>"$scratch/dir-real.err") ||
  status=$?
[ "$status" -eq 2 ] || fail "the run of a report named after a directory ended with status $status"
grep -q 'error 75 (path/file access error) creating report "SECURITY.RPT"' "$scratch/dir-real.err" ||
  { cat "$scratch/dir-real.err" >&2; fail "the run of a report named after a directory did not end with error 75"; }
# The dry run's line says that it wrote nothing, where the real run's says
# what it wrote and where TIERLOG.ERR is.
as_dry_run() {
  sed -E 's/; (history updated, (no )?report written|report written|nothing written)(; see TIERLOG\.ERR)?(\r?)$/; nothing written (a dry run)\4/'
}
cmp <(masked <"$scratch/dir-dry.err") <(cat "$dir_real/TIERLOG.ERR" <(as_dry_run <"$scratch/dir-real.err") | masked) ||
  fail "the dry run of a report named after a directory did not end as the real run"
echo "ok: a report named after a directory ends a dry run with error 75, as the real run"

echo "== The zip's nightly batch file"
# Laid out as the zip's README says: tierlog.exe and NIGHTLY.BAT from the zip
# in C:\TIERLOG of the prefix, with the sample board's configuration.
zips=("$windows_build"/tierlog-*-win*.zip)
[ "${#zips[@]}" -eq 1 ] && [ -f "${zips[0]}" ] || fail "not one zip in $windows_build: ${zips[*]}"
unpacked=$scratch/zip
mkdir -p "$unpacked"
(cd "$unpacked" && cmake -E tar xf "${zips[0]}")
from_zip=$unpacked/$(basename "${zips[0]}" .zip)
night_dir=$windows_build/wineprefix/drive_c/TIERLOG
rm -rf "$night_dir"
mkdir -p "$night_dir"
cp "$from_zip/tierlog.exe" "$from_zip/NIGHTLY.BAT" "$from_zip/sample/TIERLOG.CFG" "$night_dir/"
# The sample's logs up to the last call at or before the stamp $1
# (YYMMDDHHMM), or whole without one; their CR LF kept.
logs_until() {
  for node in 1 2 3; do
    awk -v last="${1:-9999999999}" -f "$source/tests/logs_until.awk" "$from_zip/sample/CALLER$node" \
      >"$night_dir/CALLER$node"
  done
}
# A night as the board's event runs it; what it printed in $scratch/night.txt.
night() {
  local status=0
  wine_run cmd /c 'C:\TIERLOG\NIGHTLY.BAT' </dev/null >"$scratch/night.txt" 2>&1 || status=$?
  printf '%s' "$status"
}
# Ten clean nights, the logs growing every night: each quiet, with status 0;
# the history after each kept aside.
for n in $(seq 1 10); do
  if [ "$n" -lt 10 ]; then logs_until "$(printf '9403%02d1200' $((n * 3)))"; else logs_until; fi
  status=$(night)
  [ "$status" -eq 0 ] || { cat "$scratch/night.txt" >&2; fail "night $n ended with status $status"; }
  [ ! -s "$scratch/night.txt" ] || { cat "$scratch/night.txt" >&2; fail "night $n printed something"; }
  cp "$night_dir/SECURITY.HST" "$scratch/night$n.hst"
done
grep -q "Processing:" "$night_dir/LASTRUN.TXT" || fail "LASTRUN.TXT does not hold the final screen"
# Copies were taken on nights 2 to 10: SECURITY.HST.1 the newest, seven kept.
for k in $(seq 1 7); do
  cmp -s "$night_dir/SECURITY.HST.$k" "$scratch/night$((10 - k)).hst" ||
    fail "SECURITY.HST.$k is not the history from before night $((11 - k))"
done
[ ! -e "$night_dir/SECURITY.HST.8" ] || fail "more than seven copies were kept"
cmp -s "$night_dir/SECURITY.HST.BAK" "$scratch/night9.hst" || fail "SECURITY.HST.BAK is not the history from before the last night"
echo "ok: ten clean nights, quiet, with the copies of the last seven"
# A night with a caller log missing: status 3, and what the batch file
# prints says so, with the run's line and where the copy is.
rm "$night_dir/CALLER3"
status=$(night)
[ "$status" -eq 3 ] || { cat "$scratch/night.txt" >&2; fail "the night with CALLER3 missing ended with status $status, not 3"; }
printed=$(tr -d '\r' <"$scratch/night.txt")
[ "$(sed -n 1p <<<"$printed")" = 'TIERLOG ended with status 3 in C:\TIERLOG' ] ||
  { cat "$scratch/night.txt" >&2; fail "the night did not print its status first"; }
grep -qF 'tierlog: caller log "CALLER3" not found (looked for in "C:\TIERLOG")' <<<"$printed" ||
  { cat "$scratch/night.txt" >&2; fail "the night did not print the run's line"; }
[ "$(tail -n 1 <<<"$printed")" = "the history from before this run is in SECURITY.HST.BAK and SECURITY.HST.1" ] ||
  { cat "$scratch/night.txt" >&2; fail "the night did not say where the copy is"; }
grep -qF 'tierlog: caller log "CALLER3" not found' "$night_dir/LASTRUN.TXT" ||
  fail "LASTRUN.TXT does not hold the run's line"
cmp -s "$night_dir/SECURITY.HST.1" "$scratch/night10.hst" || fail "SECURITY.HST.1 is not the history from before the night"
rm -rf "$night_dir"
echo "ok: the night with a log missing prints its status, its line and the copy, and passes status 3 on"

echo "== Logs scanned in chunks on threads"
# Three node logs of 10 MiB each, each scanned in chunks: the Windows
# program on four threads leaves what the Linux one does on one.
large_linux=$(board linux-large)
large_windows=$(board windows-large)
python3 "$source/bench/gen_caller_logs.py" --size 30M --nodes 3 --seed 22 --start 1994-03-01 \
  --out "$large_linux" >/dev/null
cp "$large_linux"/CALLER? "$large_windows"/
(cd "$large_linux" && TIERLOG_THREADS=1 "$linux_tierlog" </dev/null >screen.txt)
(cd "$large_windows" && TIERLOG_THREADS=4 wine_run "$tierlog_exe" </dev/null >screen.txt)
same_outputs "$large_linux" "$large_windows" "logs scanned in chunks on four threads"

echo "Windows build check passed"

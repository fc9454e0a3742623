#!/usr/bin/env bash
# Installs TIERLOG into a scratch prefix with the install command that README
# and the guide give, and checks what a sysop gets: the binary without its
# debugging information, the man page and the guide, a report from the
# sample board, and the nightly scripts, which do as the guide says from
# where they are installed (packaging/check_nightly_scripts.sh).
# Usage: install_test.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 BUILD_DIR SOURCE_DIR VERSION" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
expected_version=$3

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tierlog-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/prefix"
board="$scratch/board"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The command as README and the guide write it, run on this build and prefix.
documented="cmake --install build/default --prefix /usr/local --strip"
grep -qF "    $documented" "$source/README.md" || fail "README does not give: $documented"
grep -qF "       $documented" "$source/docs/guide.md" || fail "the guide does not give: $documented"
command=${documented/build\/default/$build}
command=${command/\/usr\/local/$prefix}
echo "== $command"
$command >"$scratch/install.log" || { cat "$scratch/install.log" >&2; fail "cmake --install failed"; }

for installed in bin/tierlog share/man/man1/tierlog.1.gz share/doc/tierlog/guide.md \
  share/doc/tierlog/sample-report.png share/doc/tierlog/sample-chart.png \
  share/doc/tierlog/examples/NIGHTLY.BAT; do
  [ -f "$prefix/$installed" ] || fail "$installed was not installed"
done
# The Debian package's own files go into the package only.
for debian_only in share/doc/tierlog/copyright share/doc/tierlog/changelog.Debian.gz; do
  [ ! -e "$prefix/$debian_only" ] || fail "$debian_only was installed outside the package"
done
[ -x "$prefix/bin/tierlog" ] || fail "bin/tierlog is not executable"
tierlog="$prefix/bin/tierlog"
if command -v readelf >/dev/null 2>&1; then
  ! readelf -S "$tierlog" | grep -q '\.debug_' || fail "bin/tierlog holds debugging information"
  ! readelf -S "$tierlog" | grep -q ' \.comment ' || fail "bin/tierlog holds a .comment section"
fi

echo "== tierlog --version and --help"
version=$("$tierlog" --version </dev/null)
[ "$version" = "tierlog $expected_version" ] || fail "--version printed '$version'"
help=$("$tierlog" --help </dev/null)
case "$help" in
  "Usage: tierlog"*) ;;
  *) fail "--help does not begin with 'Usage: tierlog'" ;;
esac

echo "== man page"
page="$prefix/share/man/man1/tierlog.1.gz"
if command -v man >/dev/null 2>&1; then
  # LC_ALL=C keeps a locale the machine lacks from adding a warning of its own.
  LC_ALL=C MANWIDTH=80 man --warnings -E UTF-8 -l "$page" >"$scratch/man.txt" 2>"$scratch/man.err" ||
    { cat "$scratch/man.err" >&2; fail "man -l failed on the installed page"; }
  [ ! -s "$scratch/man.err" ] || { cat "$scratch/man.err" >&2; fail "man -l warned"; }
  grep -q "EXIT STATUS" "$scratch/man.txt" || fail "the rendered page has no EXIT STATUS"
elif [ -n "${TIERLOG_REQUIRE_TOOLS:-}" ] && [ "$TIERLOG_REQUIRE_TOOLS" != 0 ]; then
  fail "man is not installed (required: TIERLOG_REQUIRE_TOOLS is set)"
else
  echo "SKIP: man is not installed; the page was not rendered"
fi

echo "== the sample board"
[ -f "$source/examples/bbs/TIERLOG.CFG" ] || fail "examples/bbs/TIERLOG.CFG is missing"
mkdir -p "$board"
cp -R "$source/examples/bbs/." "$board/"
# The report is the first item of the configuration's second line: cut at a
# comma, drop the CR, the blanks around it and enclosing quotes; "\" works as
# a directory separator.
report=$(sed -n '2p' "$board/TIERLOG.CFG" | tr -d '\r' | sed 's/^ *//')
case "$report" in
  \"*) report=${report#\"}; report=${report%%\"*} ;;
  *) report=${report%%,*}; report=$(printf '%s' "$report" | sed 's/ *$//') ;;
esac
report=${report//\\//}
[ -n "$report" ] || fail "the second line of TIERLOG.CFG names no report"

(cd "$board" && TERM=dumb "$tierlog" </dev/null >"$scratch/screen.txt" 2>"$scratch/stderr.txt") ||
  fail "the installed tierlog exited with a non-zero status"
if [ -f "$board/TIERLOG.ERR" ]; then
  echo "-- TIERLOG.ERR after the run:"
  cat "$board/TIERLOG.ERR"
fi

case "$report" in
  /*) report_path=$report ;;
  *) report_path="$board/$report" ;;
esac
if [ ! -f "$report_path" ]; then
  # A name given in another case finds an existing file of any case.
  found=$(find "$board" -ipath "$report_path" -type f -print -quit)
  [ -n "$found" ] || { cat "$scratch/screen.txt" >&2; fail "no report file $report"; }
  report_path=$found
fi
grep -qF "Distribution of Calls - Summary" "$report_path" ||
  fail "$report has no line 'Distribution of Calls - Summary'"

echo "== the nightly scripts as installed"
bash "$source/packaging/check_nightly_scripts.sh" "$prefix"

echo "install test passed"

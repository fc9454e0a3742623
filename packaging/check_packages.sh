#!/usr/bin/env bash
# Lists what the release packages hold and compares it with what a sysop is
# promised: the Debian package from the deb build, which must also pass
# lintian with no error and no warning, and show none of its hardening tags
# and no unneeded section even at its pedantic level, and whose nightly
# scripts, unpacked into a scratch root, must do what the guide says
# (check_nightly_scripts.sh); and the Windows zips from the windows and
# windows32 builds (any may be left out with "-"); each zip holds the
# tierlog.exe of its width, and its text files have CR LF line ends.
# Usage: check_packages.sh DEB_FILE|- ZIP_FILE|-...
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 DEB_FILE|- ZIP_FILE|-..." >&2
  exit 2
fi
status=0

compare() {
  local what=$1 expected=$2 actual=$3
  if diff -u <(printf '%s\n' "$expected") <(printf '%s\n' "$actual"); then
    echo "ok: $what holds what it should"
  else
    echo "FAIL: $what does not hold what it should (- expected, + found)" >&2
    status=1
  fi
}

if [ "$1" != "-" ]; then
  deb=$1
  echo "== $deb"
  dpkg-deb --info "$deb" | sed -n 's/^ \(Package\|Version\|Architecture\|Depends\): /  \1: /p'
  # Files only, without the leading "./".
  actual=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $NF}' | sed 's|^\./||' | sort)
  expected=$(sort <<'LIST'
usr/bin/tierlog
usr/share/doc/tierlog/changelog.Debian.gz
usr/share/doc/tierlog/copyright
usr/share/doc/tierlog/examples/NIGHTLY.BAT
usr/share/doc/tierlog/examples/bbs/CALLER1
usr/share/doc/tierlog/examples/bbs/CALLER2
usr/share/doc/tierlog/examples/bbs/CALLER3
usr/share/doc/tierlog/examples/bbs/README.md
usr/share/doc/tierlog/examples/bbs/TIERLOG.CFG
usr/share/doc/tierlog/examples/nightly.sh
usr/share/doc/tierlog/examples/publish.sh
usr/share/doc/tierlog/examples/tierlog.cron
usr/share/doc/tierlog/guide.md
usr/share/doc/tierlog/sample-chart.png
usr/share/doc/tierlog/sample-report.png
usr/share/lintian/overrides/tierlog
usr/share/man/man1/tierlog.1.gz
LIST
  )
  compare "the Debian package" "$expected" "$actual"
  for program in usr/bin/tierlog usr/share/doc/tierlog/examples/nightly.sh \
    usr/share/doc/tierlog/examples/publish.sh; do
    dpkg-deb --contents "$deb" | awk -v name="./$program" '$NF == name && $1 !~ /x/ {exit 1}' ||
      { echo "FAIL: $program is not executable" >&2; status=1; }
  done
  # Debian's own check of the package: no error and no warning; and at its
  # informational and pedantic levels none of the tags that say the binary
  # was built without Debian's hardening flags or keeps a section it need not.
  if ! command -v lintian >/dev/null 2>&1; then
    echo "FAIL: lintian is missing (apt-get install lintian)" >&2
    status=1
  else
    tags=$(mktemp)
    if lintian --fail-on error,warning -I --pedantic "$deb" >"$tags" \
      2> >(grep -v 'running with root privileges' >&2); then
      echo "ok: lintian finds no error and no warning in the Debian package"
    else
      cat "$tags" >&2
      echo "FAIL: lintian finds errors or warnings in the Debian package" >&2
      status=1
    fi
    if grep -E ': (hardening-[a-z-]+|binary-has-unneeded-section) ' "$tags" >&2; then
      echo "FAIL: lintian finds the Debian package's binary built without hardening or with unneeded sections" >&2
      status=1
    else
      echo "ok: lintian finds no hardening tag and no unneeded section"
    fi
    rm -f "$tags"
  fi
  # The nightly scripts as the package ships them, the package unpacked into
  # a scratch root.
  root=$(mktemp -d)
  dpkg-deb -x "$deb" "$root"
  if bash "$(dirname "$0")/check_nightly_scripts.sh" "$root/usr"; then
    echo "ok: the Debian package's nightly scripts do what the guide says"
  else
    echo "FAIL: the Debian package's nightly scripts" >&2
    status=1
  fi
  rm -rf "$root"
fi

shift
for zip in "$@"; do
  [ "$zip" != "-" ] || continue
  echo "== $zip"
  # Everything is in one folder named like the zip.
  top=$(basename "$zip" .zip)
  actual=$(cmake -E tar tf "$zip" | grep -v '/$' | sort)
  expected=$(sed "s|^|$top/|" <<'LIST' | sort
NIGHTLY.BAT
README.txt
guide.md
sample-chart.png
sample-report.png
sample/CALLER1
sample/CALLER2
sample/CALLER3
sample/README.md
sample/TIERLOG.CFG
tierlog.exe
LIST
  )
  compare "the Windows zip" "$expected" "$actual"
  # The PE machine of tierlog.exe: 014c for the win32 zip, 8664 for win64.
  case $top in
    *-win32) machine=014c ;;
    *) machine=8664 ;;
  esac
  whole=$(cd "$(dirname "$zip")" && pwd)/$(basename "$zip")
  unpacked=$(mktemp -d)
  (cd "$unpacked" && cmake -E tar xf "$whole")
  exe=$unpacked/$top/tierlog.exe
  found=none
  if [ -f "$exe" ]; then
    header=$(od -An -t u4 -j 60 -N 4 "$exe" | tr -d ' ')
    found=$(od -An -t x2 -j $((header + 4)) -N 2 "$exe" | tr -d ' ')
  fi
  # Text files with CR LF line ends, so that any Windows editor shows their
  # lines: every line feed follows a CR.
  crlf_ok=1
  for text in NIGHTLY.BAT README.txt guide.md sample/README.md sample/TIERLOG.CFG; do
    file=$unpacked/$top/$text
    if [ ! -f "$file" ] ||
      [ "$(tr -cd '\n' <"$file" | wc -c)" -ne "$(grep -c $'\r$' "$file" || true)" ]; then
      echo "FAIL: $text in the zip has line feeds without CR" >&2
      crlf_ok=0
      status=1
    fi
  done
  [ "$crlf_ok" -eq 0 ] || echo "ok: its text files have CR LF line ends"
  rm -rf "$unpacked"
  if [ "$found" = "$machine" ]; then
    echo "ok: its tierlog.exe is built for machine $machine"
  else
    echo "FAIL: its tierlog.exe is built for machine $found, not $machine" >&2
    status=1
  fi
done

exit $status

#!/usr/bin/env bash
# Lists what the release packages hold and compares it with what a sysop is
# promised: the Debian package from the release build, which must also pass
# lintian with no error and no warning, and the Windows zip from the windows
# build, whose text files must have CR LF line ends (either package may be
# left out with "-").
# Usage: check_packages.sh DEB_FILE|- ZIP_FILE|-
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 DEB_FILE|- ZIP_FILE|-" >&2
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
usr/share/doc/tierlog/examples/bbs/CALLER1
usr/share/doc/tierlog/examples/bbs/CALLER2
usr/share/doc/tierlog/examples/bbs/CALLER3
usr/share/doc/tierlog/examples/bbs/README.md
usr/share/doc/tierlog/examples/bbs/TIERLOG.CFG
usr/share/doc/tierlog/guide.md
usr/share/doc/tierlog/sample-report.png
usr/share/lintian/overrides/tierlog
usr/share/man/man1/tierlog.1.gz
LIST
  )
  compare "the Debian package" "$expected" "$actual"
  dpkg-deb --contents "$deb" | awk '$NF == "./usr/bin/tierlog" && $1 !~ /x/ {exit 1}' ||
    { echo "FAIL: usr/bin/tierlog is not executable" >&2; status=1; }
  # Debian's own check of the package: no error and no warning.
  if ! command -v lintian >/dev/null 2>&1; then
    echo "FAIL: lintian is missing (apt-get install lintian)" >&2
    status=1
  elif lintian --fail-on error,warning "$deb" 2> >(grep -v 'running with root privileges' >&2); then
    echo "ok: lintian finds no error and no warning in the Debian package"
  else
    echo "FAIL: lintian finds errors or warnings in the Debian package" >&2
    status=1
  fi
fi

if [ "$2" != "-" ]; then
  zip=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
  echo "== $zip"
  # Everything is in one folder named like the zip.
  top=$(basename "$zip" .zip)
  actual=$(cmake -E tar tf "$zip" | grep -v '/$' | sort)
  expected=$(sed "s|^|$top/|" <<'LIST' | sort
README.txt
guide.md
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
  # Text files with CR LF line ends, so that any Windows editor shows their
  # lines: every line feed follows a CR.
  unpacked=$(mktemp -d "${TMPDIR:-/tmp}/tierlog-zip.XXXXXX")
  (cd "$unpacked" && cmake -E tar xf "$zip")
  crlf_ok=1
  for text in README.txt guide.md sample/README.md sample/TIERLOG.CFG; do
    file=$unpacked/$top/$text
    if [ "$(tr -cd '\n' <"$file" | wc -c)" -ne "$(grep -c $'\r$' "$file" || true)" ]; then
      echo "FAIL: $text in the zip has line feeds without CR" >&2
      crlf_ok=0
      status=1
    fi
  done
  rm -rf "$unpacked"
  [ "$crlf_ok" -eq 0 ] || echo "ok: the zip's text files have CR LF line ends"
fi

exit $status

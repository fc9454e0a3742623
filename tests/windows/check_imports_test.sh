#!/usr/bin/env bash
# check_imports.sh refuses a tierlog.exe that imports what the oldest
# Windows of its build lacks: the real import table of the built program
# with one thing planted in it at a time, through a stand-in for objdump.
# Usage: check_imports_test.sh OBJDUMP TIERLOG_EXE xp|7
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 OBJDUMP TIERLOG_EXE xp|7" >&2
  exit 2
fi
check=$(dirname "$0")/check_imports.sh
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tierlog-imports.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
"$1" -p "$2" >"$scratch/real.txt"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Runs the check on the real table changed by the sed script $1 and expects
# it to refuse with a line that holds $2.
refuses() {
  sed "$1" "$scratch/real.txt" >"$scratch/planted.txt"
  printf '#!/bin/sh\ncat "%s"\n' "$scratch/planted.txt" >"$scratch/objdump"
  chmod +x "$scratch/objdump"
  local status=0
  bash "$check" "$scratch/objdump" "$2" "$3" >/dev/null 2>"$scratch/err.txt" || status=$?
  [ "$status" -eq 1 ] || fail "the check passed with $4 planted"
  grep -qF "$5" "$scratch/err.txt" || { cat "$scratch/err.txt" >&2; fail "no line says: $5"; }
  echo "ok: refused with $4 planted"
}

bash "$check" "$1" "$2" "$3" >/dev/null || fail "the real table does not pass"
kernel='/DLL Name: KERNEL32.dll/{n;a\
\t0\t  999  '
case $3 in
  xp) refuses "${kernel}GetTickCount64
}" "$2" "$3" "an import of GetTickCount64" "KERNEL32.dll GetTickCount64 first came with Windows NT 6.0" ;;
  7) refuses "${kernel}GetSystemTimePreciseAsFileTime
}" "$2" "$3" "an import from Windows 8" "KERNEL32.dll GetSystemTimePreciseAsFileTime is imported but not in the list" ;;
esac
refuses "${kernel}CreateFileA
}" "$2" "$3" "an unlisted import" "KERNEL32.dll CreateFileA is imported but not in the list"
refuses 's/^MajorSubsystemVersion.*/MajorSubsystemVersion\t10/' "$2" "$3" \
  "a subsystem version of 10" "the header asks for Subsystem version 10"

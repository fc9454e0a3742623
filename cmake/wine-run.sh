#!/bin/sh
# Runs a Windows program under wine in a private prefix; the cross build's
# emulator for its tests. Usage: wine-run.sh PREFIX PROGRAM [ARGUMENT...]
# The prefix is made on first use (under a lock, so that programs started at
# once do not make it twice), for 32-bit programs only when WINEARCH is win32
# then. WINE names the wine command (default: wine).
#
# With address-space randomisation, wine now and then cannot start a process
# at all: a library lands where the Windows shared user data must go, and
# wine exits with "failed to map the shared user data" before the program
# runs (about one start in three thousand here: one test run in ten failed).
# So the program runs with randomisation off where the system allows that,
# and a start that failed that way, and only that way, is tried again.
set -eu
prefix=$1
shift
export WINEPREFIX="$prefix"
# No wine messages but the errors of its memory layout, which name a failed
# start.
export WINEDEBUG=-all,err+virtual
# No offer to install the .NET and browser add-ons into a new prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=${WINE:-wine}
# The width of a prefix is fixed when it is made; later starts take it from
# the prefix, and wine refuses a WINEARCH that differs from it.
arch=${WINEARCH:-}
unset WINEARCH
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/system.reg" ]; then
      if [ -n "$arch" ]; then
        WINEARCH=$arch "$wine" wineboot --init >/dev/null 2>&1 || true
      else
        "$wine" wineboot --init >/dev/null 2>&1 || true
      fi
      wineserver --wait || true
    fi
  ) 9>"$prefix.lock"
fi

fixed=
if setarch "$(uname -m)" -R true 2>/dev/null; then
  fixed="setarch $(uname -m) -R"
fi

errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
attempt=1
while :; do
  status=0
  $fixed "$wine" "$@" 2>"$errors" || status=$?
  if [ "$status" -ne 0 ] && [ "$attempt" -lt 5 ] &&
    grep -q 'failed to map the shared user data' "$errors"; then
    attempt=$((attempt + 1))
    continue
  fi
  cat "$errors" >&2
  exit "$status"
done

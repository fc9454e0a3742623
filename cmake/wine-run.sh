#!/bin/sh
# Runs a Windows program under wine in a private prefix; the cross build's
# emulator for its tests. Usage: wine-run.sh PREFIX PROGRAM [ARGUMENT...]
# The prefix is made on first use (under a lock, so that programs started at
# once do not make it twice). WINE names the wine command (default: wine).
set -eu
prefix=$1
shift
export WINEPREFIX="$prefix"
export WINEDEBUG=-all
# No offer to install the .NET and browser add-ons into a new prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=${WINE:-wine}
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/system.reg" ]; then
      "$wine" wineboot --init >/dev/null 2>&1 || true
      wineserver --wait || true
    fi
  ) 9>"$prefix.lock"
fi
exec "$wine" "$@"

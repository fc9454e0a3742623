#!/usr/bin/env bash
# Builds TIERLOG and runs it on the sample board in a scratch copy of
# examples/bbs, so that the committed files stay as they are. Shows the
# report, then runs again over the same logs to show that the second run
# adds nothing to the history. The scratch copy stays, with the report, the
# history and the configuration, for you to look at or to try things on; the
# last line says where it is.
# With TIERLOG_BINARY set to a built tierlog program, that one is run and
# nothing is built.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
if [ -z "${TIERLOG_BINARY:-}" ]; then
  cmake --preset default >/dev/null
  cmake --build --preset default --target tierlog >/dev/null
  TIERLOG_BINARY="$top/build/default/src/run/tierlog"
fi
tierlog=$TIERLOG_BINARY

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tierlog-sample.XXXXXX")
cp -R "$top/examples/bbs/." "$scratch/"
cd "$scratch"

echo "== First run: the status screen =="
"$tierlog"
echo
echo "== The report, SECURITY.RPT =="
cat SECURITY.RPT
echo
echo
[ -f TIERLOG.ERR ] && { echo "== TIERLOG.ERR =="; cat TIERLOG.ERR; echo; }

first=$(cksum < SECURITY.HST)
"$tierlog" >/dev/null
second=$(cksum < SECURITY.HST)
echo "== Second run over the same logs =="
if [ "$first" = "$second" ]; then
  echo "The history file SECURITY.HST is byte for byte unchanged: nothing was added."
else
  echo "The history file changed on the second run." >&2
  exit 1
fi
echo
echo "The sample board's copy, with its report SECURITY.RPT and history SECURITY.HST,"
echo "stays in $scratch (remove it with: rm -r $scratch)"

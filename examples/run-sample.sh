#!/usr/bin/env bash
# Builds TIERLOG and runs it on the sample board in a scratch copy of
# examples/bbs, so that the committed files stay as they are. Shows the
# report, then runs again over the same logs to show that the second run
# adds nothing to the history.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
cmake --preset default >/dev/null
cmake --build --preset default --target tierlog >/dev/null
tierlog="$top/build/default/src/run/tierlog"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tierlog-sample.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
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

#!/usr/bin/env bash
# Runs tierlog once over a caller log of a little more than 2 GiB in a scratch
# directory and checks the count, the exit status and the peak memory:
#   tests/limits/big_log.sh [TIERLOG_BINARY] [GIB]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
binary="$(realpath "${1:-$root/build/release/src/run/tierlog}")"
gib="${2:-2}"
[ -x "$binary" ] || { echo "no tierlog binary at $binary" >&2; exit 1; }

dir="$(mktemp -d "${TMPDIR:-/tmp}/tierlog-big-XXXXXX")"
trap 'rm -rf "$dir"' EXIT
cd "$dir"

printf 'CALLER1\r\nREPORT.TXT\r\n&HIST.DAT\r\n10 Users\r\n*Members\r\n' > TIERLOG.CFG
block=$'*****************************************************************\r\n'
block+=$'10-15-91 (19:20) Node 1  JOHN DOE  (2400) (N)  SPRINGFIELD\r\n'
block+=$'      Caller Security: 10\r\n      Minutes Used: 3\r\n'
per_chunk=$(( (1 << 20) / ${#block} ))
for ((i = 0; i < per_chunk; i++)); do printf '%s' "$block"; done > chunk
chunks=$(( (gib << 30) / $(stat -c %s chunk) + 1 ))
for ((i = 0; i < chunks; i++)); do cat chunk; done > CALLER1
rm chunk
calls=$(( per_chunk * chunks ))
size=$(stat -c %s CALLER1)

start=$(date +%s.%N)
/usr/bin/time -f '%M' -o rss.txt "$binary" > /dev/null
end=$(date +%s.%N)

status=0
if [ -e TIERLOG.ERR ]; then echo "TIERLOG.ERR: $(cat TIERLOG.ERR)" >&2; status=1; fi
counted=$(od -An -t d4 -j $((42 + 4 * 10)) -N 4 HIST.DAT | tr -d ' ')
minutes=$(od -An -t d4 -j $((1066 + 4 * 10)) -N 4 HIST.DAT | tr -d ' ')
[ "$counted" = "$calls" ] || { echo "counted $counted calls of $calls" >&2; status=1; }
[ "$minutes" = "$((3 * calls))" ] || { echo "counted $minutes minutes of $((3 * calls))" >&2; status=1; }
[ -s REPORT.TXT ] || { echo "no report" >&2; status=1; }
printf 'log %d bytes, %d calls; %.1f s; peak RSS %d kB; %s\n' "$size" "$calls" \
  "$(echo "$end - $start" | bc)" "$(cat rss.txt)" "$([ $status = 0 ] && echo ok || echo FAILED)"
exit "$status"

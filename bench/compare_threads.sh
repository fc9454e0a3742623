#!/usr/bin/env bash
# Runs the release tierlog over a board and over odd boards made from it,
# once with TIERLOG_THREADS=1 (every log on one thread) and once on all
# cores, and compares every file each run leaves (the error log with its
# stamps masked) and stdout, byte for byte. Too big for CI; run it by hand
# after a change to the scanners:
#   bench/compare_threads.sh            the 100 MiB board and its odd boards
#   BOARD=1g bench/compare_threads.sh   the 1 GiB board
#   TIERLOG_BINARY=... bench/compare_threads.sh
# Each board runs three times with a history file: over the logs cut at 60 %,
# over the whole logs (grown since), and again over the same logs (nothing
# new), the last with /S.
set -euo pipefail
cd "$(dirname "$0")/.."
board=${BOARD:-100m}

. bench/release_binary.sh
source=bench/data/$board
if [ ! -f "$source/CALLER8" ]; then
  size=$(tr '[:lower:]' '[:upper:]' <<<"$board")
  python3 bench/gen_caller_logs.py --size "$size" --nodes 8 --seed 1991 --start 1980-01-01 \
    --out "$source"
fi
work=bench/data/compare
rm -rf "$work"
mkdir -p "$work"

# Writes the logs of the odd board `kind` into `dir` from the source board.
make_logs() {  # kind dir
  python3 bench/odd_logs.py "$1" "$source" "$2" >/dev/null
}

# The logs of `dir` cut at `percent` of each, at a line start.
cut_logs() {  # dir percent
  python3 - "$1" "$2" <<'EOF'
import sys
d, percent = sys.argv[1], int(sys.argv[2])
for n in range(1, 9):
    data = open(f"{d}/CALLER{n}", "rb").read()
    at = data.find(b"\r\n*", len(data) * percent // 100)
    open(f"{d}/CALLER{n}", "wb").write(data[: at + 2] if at >= 0 else data)
EOF
}

# What a run left in `dir`, stamps of the error log and the runs' times in
# the ledger masked, into `into`.
snapshot() {  # dir into
  mkdir -p "$2"
  for f in "$1"/*; do
    name=$(basename "$f")
    case $name in
      CALLER?) ;;
      TIERLOG.ERR) sed -E 's/^[0-9]{2}-[0-9]{2}-[0-9]{4} [0-9:]{8} /STAMP /' "$f" >"$2/$name" ;;
      *.LDG) sed -E 's/^(,,,,,[^,]*,[^,]*),[0-9]+/\1,RUN/' "$f" >"$2/$name" ;;
      *) cp "$f" "$2/$name" ;;
    esac
  done
}

status=0
for kind in plain cr-only lf-only nuls long-lines mixed-ends fractional error5 error6; do
  for threads in 1 all; do
    dir=$work/$kind-$threads
    mkdir -p "$dir"
    make_logs "$kind" "$dir"
    marker=""
    [ "$kind" = error5 ] && marker=$'%Min\r\n'
    { printf 'CALLER,1,2,3,4,5,6,7,8\r\nSECURITY.RPT\r\n&HISTORY.DAT\r\n%s' "$marker"
      tail -n +3 bench/board.cfg; } >"$dir/TIERLOG.CFG"
    env=()
    [ "$threads" = 1 ] && env=(TIERLOG_THREADS=1)
    cp -r "$dir" "$dir.whole"
    cut_logs "$dir" 60
    for run in 1 2 3; do
      [ "$run" = 2 ] && cp "$dir.whole"/CALLER? "$dir"/
      switches=()
      [ "$run" = 3 ] && switches=(/S)
      (cd "$dir" && env "${env[@]}" "$tierlog" TIERLOG.CFG "${switches[@]}" >"../$kind-$threads.out$run" 2>&1) || true
      snapshot "$dir" "$work/$kind-$threads.run$run"
    done
  done
  if diff -r "$work/$kind-1.run1" "$work/$kind-all.run1" >/dev/null &&
     diff -r "$work/$kind-1.run2" "$work/$kind-all.run2" >/dev/null &&
     diff -r "$work/$kind-1.run3" "$work/$kind-all.run3" >/dev/null &&
     cmp -s "$work/$kind-1.out1" "$work/$kind-all.out1" &&
     cmp -s "$work/$kind-1.out2" "$work/$kind-all.out2" &&
     cmp -s "$work/$kind-1.out3" "$work/$kind-all.out3"; then
    echo "$kind: same ($(tail -c 200 "$work/$kind-1.out2" | tr -d '\r' | tail -1))"
  else
    echo "$kind: DIFFERENT" >&2
    status=1
  fi
  rm -rf "$work/$kind-1" "$work/$kind-all" "$work/$kind-1.whole" "$work/$kind-all.whole"
done
exit "$status"

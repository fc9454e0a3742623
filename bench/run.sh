#!/usr/bin/env bash
# Whole-run benchmark of the release tierlog binary over generated caller
# logs: wall time (page cache warm, stdout redirected) and peak RSS beside
# `wc -l` on the same files, run in pairs, alternately; the ratio is the
# median of the pairs' ratios. The 1 GiB board is run on one core, on two
# and on all (taskset). Also: the 1 GiB run on a terminal (under `script`)
# beside the same run with stdout redirected, and the instructions per line
# on a 100 MiB board from callgrind, which load on the machine does not
# change. Then odd boards made from the 1 GiB one (bench/odd_logs.py) paired
# with it: one odd line whose chunk declines, CR-only line ends, the eight
# logs as one, and a 2 GiB log with error 6 near its end.
#   bench/run.sh            1 GiB and 10 MiB boards, 7 pairs each
#   RUNS=11 bench/run.sh
#   CALLGRIND=0 bench/run.sh   without the instruction count
#   TIERLOG_BINARY=/tmp/old/tierlog bench/run.sh   another build, e.g. of an older commit
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-7}

if [ ! -x /usr/bin/time ]; then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq time
fi

. bench/release_binary.sh

# Eight node logs per board, generated once; the .done file records the
# options so that changed options make new data.
generate() {  # name size
  local dir=bench/data/$1 options="--size $2 --nodes 8 --seed 1991 --start 1980-01-01"
  if [ "$(cat "$dir/.done" 2>/dev/null)" != "$options" ]; then
    rm -rf "$dir"
    echo "generating $1 caller logs ($2) ..." >&2
    python3 bench/gen_caller_logs.py $options --out "$dir"
    echo "$options" >"$dir/.done"
  fi
  cp bench/board.cfg "$dir/TIERLOG.CFG"
}

# Prints "microseconds kilobytes" for one run of the command in the board's
# directory, whatever its exit status (a board made for an error ends so).
measure() {  # dir command...
  local dir=$1 start end
  shift
  start=$(date +%s%N)
  (cd "$dir" && /usr/bin/time -v "$@" >/dev/null 2>"$OLDPWD/bench/data/time.txt") || true
  end=$(date +%s%N)
  local rss
  rss=$(awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}' bench/data/time.txt)
  echo "$(( (end - start) / 1000 )) $rss"
}

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# Runs tierlog and wc -l alternately, under `taskset -c CPUS` unless CPUS is
# "all"; prints "tierlog_us tierlog_kb wc_us wc_kb ratio": the medians of the
# walls, the largest RSS and the median of the pairs' ratios.
bench_board() {  # name cpus
  local dir=bench/data/$1 pin=()
  [ "$2" = all ] || pin=(taskset -c "$2")
  cat "$dir"/CALLER? >/dev/null  # warm the page cache
  : >bench/data/tierlog.txt
  : >bench/data/wc.txt
  for _ in $(seq "$runs"); do
    rm -f "$dir/TIERLOG.ERR"
    measure "$dir" "${pin[@]}" "$tierlog" TIERLOG.CFG >>bench/data/tierlog.txt
    if [ -s "$dir/TIERLOG.ERR" ]; then
      echo "tierlog reported an error:" >&2
      cat "$dir/TIERLOG.ERR" >&2
      exit 1
    fi
    measure "$dir" "${pin[@]}" wc -l CALLER1 CALLER2 CALLER3 CALLER4 CALLER5 CALLER6 CALLER7 CALLER8 \
      >>bench/data/wc.txt
  done
  local t w ratio
  t=$(cut -d' ' -f1 bench/data/tierlog.txt | median)
  w=$(cut -d' ' -f1 bench/data/wc.txt | median)
  ratio=$(paste -d' ' bench/data/tierlog.txt bench/data/wc.txt | awk '{print $1 / $3}' | median)
  echo "$t $(cut -d' ' -f2 bench/data/tierlog.txt | sort -n | tail -1) $w $(cut -d' ' -f2 bench/data/wc.txt | sort -n | tail -1) $ratio"
}

# An odd board made from the 1 GiB board by bench/odd_logs.py, made once
# (again when the 1 GiB board changes), with the configuration of board.cfg
# over its logs; error5-at-end's sets the short marker "      Min".
odd_board() {  # kind
  local dir=bench/data/odd-$1 list marker=""
  if [ "$(cat "$dir/.done" 2>/dev/null)" != "$(cat bench/data/1g/.done)" ]; then
    rm -rf "$dir"
    mkdir -p "$dir"
    echo "making the $1 board ..." >&2
    list=$(python3 bench/odd_logs.py "$1" bench/data/1g "$dir")
    [ "$1" = error5-at-end ] && marker=$'%Min\r\n'
    { printf '%s\r\n' "$list"; tail -n +2 bench/board.cfg; printf '%s' "$marker"; } >"$dir/TIERLOG.CFG"
    cp bench/data/1g/.done "$dir/.done"
  fi
}

# Runs tierlog over two boards alternately on all cores, RUNS pairs; prints
# "a_us b_us ratio": the medians of the walls and of the pairs' ratios a/b.
# A board may end with the error it was made for.
pair_boards() {  # a b
  local a=bench/data/$1 b=bench/data/$2
  cat "$a"/CALLER? "$b"/CALLER? >/dev/null  # warm the page cache
  : >bench/data/a.txt
  : >bench/data/b.txt
  for _ in $(seq "$runs"); do
    rm -f "$a/TIERLOG.ERR" "$b/TIERLOG.ERR"
    measure "$a" "$tierlog" TIERLOG.CFG >>bench/data/a.txt
    measure "$b" "$tierlog" TIERLOG.CFG >>bench/data/b.txt
  done
  local ratio
  ratio=$(paste -d' ' bench/data/a.txt bench/data/b.txt | awk '{print $1 / $3}' | median)
  echo "$(cut -d' ' -f1 bench/data/a.txt | median) $(cut -d' ' -f1 bench/data/b.txt | median) $ratio"
}

# Runs tierlog over the board on a terminal and redirected, alternately;
# prints "terminal_us redirected_us".
bench_terminal() {  # name
  local dir=bench/data/$1 start end
  : >bench/data/terminal.txt
  : >bench/data/redirected.txt
  for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    (cd "$dir" && script -qec "$tierlog TIERLOG.CFG" /dev/null >/dev/null)
    end=$(date +%s%N)
    echo $(( (end - start) / 1000 )) >>bench/data/terminal.txt
    start=$(date +%s%N)
    (cd "$dir" && "$tierlog" TIERLOG.CFG >/dev/null)
    end=$(date +%s%N)
    echo $(( (end - start) / 1000 )) >>bench/data/redirected.txt
  done
  echo "$(median <bench/data/terminal.txt) $(median <bench/data/redirected.txt)"
}

# Instructions of one whole run over the board, from callgrind.
count_instructions() {  # name
  (cd "bench/data/$1" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$tierlog" TIERLOG.CFG 2>&1 >/dev/null) |
    awk '/Collected/ {print $NF}'
}

generate 1g 1G
generate 10m 10M
generate 100m 100M

odd_kinds="fraction-at-end long-line-at-end error5-at-end long-line-in-middle cr-only one-log two-logs-long error6-near-end"
for kind in $odd_kinds; do odd_board "$kind"; done

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
read -r big_t big_kb big_wc big_wc_kb big_ratio < <(bench_board 1g all)
read -r one_t _ one_wc _ one_ratio < <(bench_board 1g 0)
read -r two_t _ two_wc _ two_ratio < <(bench_board 1g 0,1)
read -r small_t small_kb small_wc small_wc_kb small_ratio < <(bench_board 10m all)
read -r term_t redir_t < <(bench_terminal 1g)

awk -v bt="$big_t" -v bk="$big_kb" -v bw="$big_wc" -v bwk="$big_wc_kb" -v br="$big_ratio" \
    -v ot="$one_t" -v ow="$one_wc" -v onr="$one_ratio" -v tt="$two_t" -v tw="$two_wc" -v twr="$two_ratio" \
    -v st="$small_t" -v sk="$small_kb" -v sw="$small_wc" -v swk="$small_wc_kb" -v sr="$small_ratio" \
    -v runs="$runs" -v bytes="$(cat bench/data/1g/CALLER? | wc -c)" 'BEGIN {
  printf "board      cores  what        wall (median of %d)   peak RSS\n", runs
  printf "1 GiB      all    tierlog     %8.3f s             %6.2f MiB\n", bt / 1e6, bk / 1024
  printf "1 GiB      all    wc -l       %8.3f s             %6.2f MiB\n", bw / 1e6, bwk / 1024
  printf "1 GiB      1      tierlog     %8.3f s\n", ot / 1e6
  printf "1 GiB      1      wc -l       %8.3f s\n", ow / 1e6
  printf "1 GiB      2      tierlog     %8.3f s\n", tt / 1e6
  printf "1 GiB      2      wc -l       %8.3f s\n", tw / 1e6
  printf "10 MiB     all    tierlog     %8.3f s             %6.2f MiB\n", st / 1e6, sk / 1024
  printf "10 MiB     all    wc -l       %8.3f s             %6.2f MiB\n", sw / 1e6, swk / 1024
  printf "1 GiB ratio tierlog / wc -l, median of the pairs: %.2f on all cores, %.2f on 1, %.2f on 2 (goals at most 0.30 on all cores of 15, aim 0.25; on 2 and on 1 no worse than before)\n", br, onr, twr
  printf "10 MiB ratio: %.2f\n", sr
  printf "1 GiB throughput: %.2f GB/s\n", bytes / (bt / 1e6) / 1e9
  printf "peak RSS 1 GiB - 10 MiB: %.2f MiB (goal within 1); 1 GiB peak %.2f MiB (goal at most 8)\n", (bk - sk) / 1024, bk / 1024
}'
awk -v t="$term_t" -v r="$redir_t" -v runs="$runs" 'BEGIN {
  printf "1 GiB on a terminal (script): %.3f s, redirected: %.3f s (median of %d, alternately): %+.1f %% (goal at most +5 %%)\n", t / 1e6, r / 1e6, runs, (t / r - 1) * 100
}'
# Boards whose chunks decline (the odd line's chunk read in order), and the
# same logs as one log, against the board they were made from; the 2 GiB log
# with error 6 near its end against the same log without it.
echo "ratios on all cores, median of $runs pairs (goals: odd lines at most 1.2, CR-only at most 1.5, one log: eight at most 1.05 of it):"
for kind in fraction-at-end long-line-at-end error5-at-end long-line-in-middle cr-only; do
  read -r odd_t normal_t ratio < <(pair_boards "odd-$kind" 1g)
  printf '  %-20s %.3f s against %.3f s: %.2f\n' "$kind" "$((odd_t))e-6" "$((normal_t))e-6" "$ratio"
done
read -r eight_t one_t ratio < <(pair_boards 1g odd-one-log)
printf '  %-20s %.3f s against %.3f s for one log of 1 GiB: %.2f\n' "eight logs" "$((eight_t))e-6" "$((one_t))e-6" "$ratio"
read -r odd_t normal_t ratio < <(pair_boards odd-error6-near-end odd-two-logs-long)
printf '  %-20s %.3f s against %.3f s for the same 2 GiB log without it: %.2f\n' "error6-near-end" "$((odd_t))e-6" "$((normal_t))e-6" "$ratio"

if [ "${CALLGRIND:-1}" != 0 ] && command -v valgrind >/dev/null; then
  instructions=$(count_instructions 100m)
  lines=$(cat bench/data/100m/CALLER? | wc -l)
  echo "100 MiB board: $instructions instructions (callgrind) over $lines lines: $(( instructions / lines )) per line"
fi
echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), load after: $(cut -d' ' -f1-3 /proc/loadavg)"

#!/usr/bin/env bash
# Builds the fuzz targets and runs each for SECONDS on a working copy of its
# committed corpus: tests/fuzz/run.sh SECONDS [TARGET...]
# New inputs go to tests/fuzz/work/<target>/corpus (git-ignored); crashes to
# tests/fuzz/work/<target>/. FUZZ_WORKERS=N runs N processes per target;
# FUZZ_KEEP_GOING=1 (with FUZZ_WORKERS > 1) goes on after a crash.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
seconds="${1:?usage: run.sh SECONDS [TARGET...]}"
shift
build="${FUZZ_BUILD_DIR:-$root/build/fuzz}"
workers="${FUZZ_WORKERS:-1}"

CXX="${CXX:-clang++}" cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null

if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(grep -v '^$' "$build/targets.txt")
fi

# The longest input worth trying per target.
max_len() {
  case "$1" in
    numeric_value_fuzz | numeric_template_fuzz) echo 64 ;;
    history_reader_fuzz) echo 4200 ;;
    caller_log_fuzz | chunked_scan_fuzz | whole_run_fuzz) echo 8192 ;;
    *) echo 4096 ;;
  esac
}

pids=()
for target in "${targets[@]}"; do
  binary="$build/$target"
  [ -x "$binary" ] || { echo "$target: no such fuzz target (see $build/targets.txt)" >&2; exit 1; }
  work="$here/work/$target"
  mkdir -p "$work/corpus" "$here/corpus/$target"
  cp -n "$here/corpus/$target/"* "$work/corpus/" 2>/dev/null || true
  options=(-max_len="$(max_len "$target")" -max_total_time="$seconds" -timeout=20
           -rss_limit_mb=2560 -print_final_stats=1 -artifact_prefix="$work/")
  if [ "$workers" -gt 1 ]; then
    options+=(-fork="$workers")
    [ "${FUZZ_KEEP_GOING:-0}" = 1 ] && options+=(-ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1)
  fi
  (cd "$work" && "$binary" "${options[@]}" "$work/corpus" >"$work/log.txt" 2>&1) &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  target="${targets[$i]}"
  if wait "${pids[$i]}"; then
    result=ok
  else
    result=FAILED
    status=1
  fi
  stats="$(grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$here/work/$target/log.txt" | tail -1 || true)"
  echo "$target: $result ${stats}"
  [ "$result" = ok ] || tail -40 "$here/work/$target/log.txt" >&2
done
exit "$status"

#!/usr/bin/env bash
# Checks the one-way layering of the source folders by their #include lines.
# Usage: check_layering.sh SOURCE_DIR (the folder that holds common/, run/...)
#
# - common/ includes common/ only; platform/, config/, analysis/ and console/
#   include common/ and themselves; report/ also reads config/ and analysis/;
#   display/ also draws with console/'s glyphs; export/ writes the report's
#   numbers with console/'s glyphs for its texts; run/ may include every
#   folder. Nothing else includes run/.
# - Outside platform/ only the C++ standard library's headers are included
#   with <...> (and the compiler's SIMD intrinsics); GoogleTest only in tests;
#   the JSON library only in export/ and in tests, which read what it writes.
# - A production file (not *_test.cc) includes headers of these folders only,
#   so no test helper is reachable from the program.
# Prints one line per offending include and exits 1 when there is any.
set -euo pipefail

if [ $# -ne 1 ] || [ ! -d "$1" ]; then
  echo "usage: $0 SOURCE_DIR" >&2
  exit 2
fi
cd "$1"

# The folders each folder may include, itself among them.
declare -A allowed=(
  [common]="common"
  [platform]="common platform"
  [config]="common config"
  [analysis]="common analysis"
  [report]="common config analysis report"
  [console]="common console"
  [display]="common console display"
  [export]="common config analysis report console export"
  [run]="common platform config analysis report console display export run"
)

# The headers of other libraries that a folder may include with <...>.
declare -A libraries=(
  [export]="nlohmann/json.hpp"
)

standard_headers=" algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv
  cfloat charconv chrono cinttypes climits clocale cmath codecvt compare complex concepts
  condition_variable coroutine csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring
  ctime cuchar cwchar cwctype deque exception execution filesystem format forward_list fstream
  functional future initializer_list iomanip ios iosfwd iostream istream iterator latch limits
  list locale map memory memory_resource mutex new numbers numeric optional ostream queue random
  ranges ratio regex scoped_allocator semaphore set shared_mutex source_location span sstream
  stack stdexcept stop_token streambuf string string_view syncstream system_error thread tuple
  type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector
  version "
standard_headers=$(tr -s ' \n' '  ' <<<"$standard_headers")

failures=0
fail() {
  echo "$1" >&2
  failures=$((failures + 1))
}

while IFS=: read -r file number line; do
  file=${file#./}
  layer=${file%%/*}
  [ -n "${allowed[$layer]+set}" ] || continue
  test_file=false
  [[ $file == *_test.cc ]] && test_file=true
  if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^>]+)\> ]]; then
    header=${BASH_REMATCH[1]}
    [ "$layer" = platform ] && continue
    [[ $standard_headers == *" $header "* ]] && continue
    [[ $header =~ ^[a-z0-9]*intrin\.h$ ]] && continue
    $test_file && [[ $header == gtest/* || $header == gmock/* || $header == nlohmann/* ]] && continue
    [[ " ${libraries[$layer]-} " == *" $header "* ]] && continue
    fail "$file:$number: system header <$header> outside platform/"
  elif [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
    header=${BASH_REMATCH[1]}
    folder=${header%%/*}
    if [ "$folder" != "$header" ] && [ -n "${allowed[$folder]+set}" ]; then
      [[ " ${allowed[$layer]} " == *" $folder "* ]] && continue
      fail "$file:$number: $layer/ may not include \"$header\""
    elif ! $test_file; then
      fail "$file:$number: \"$header\" is not a header of the source folders"
    fi
  fi
done < <(grep -rn --include='*.h' --include='*.cc' --include='*.h.in' \
  '^[[:space:]]*#[[:space:]]*include' . || true)

if [ "$failures" -gt 0 ]; then
  echo "layering: $failures include(s) against the layering" >&2
  exit 1
fi
echo "layering: every include follows the layering"

#!/usr/bin/env bash
# README's apt-get lines against what .ci/run installs: every package README
# names is one CI installs, and every package CI installs is named in README
# (but for those another named package brings with it), so that a newcomer
# who follows README gets what the full suite uses, and no more.
# Usage: readme_tools_test.sh SOURCE_DIR
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 SOURCE_DIR" >&2
  exit 2
fi
source=$(cd "$1" && pwd)

# Packages that a package README names depends on, which CI installs by name
# only where they are missing: wine brings wine64, libgtest-dev googletest.
brought_along="wine64 googletest"

# Every word after "apt-get install" in README, on the lines a "\" continues
# too, up to the end of a code span, but its options (--no-install-recommends).
readme=$(awk '
  more { line = $0 }
  !more && /apt-get install/ { line = $0; sub(/.*apt-get install/, "", line) }
  more || /apt-get install/ {
    more = line ~ /\\$/
    sub(/\\$/, "", line); sub(/`.*/, "", line)
    print line
  }' "$source/README.md" | tr ' ' '\n' | grep -v -e '^$' -e '^-' | sort -u)
ci=$(grep -o 'need+=([^)]*)' "$source/.ci/run" | sed 's/need+=(\(.*\))/\1/' | tr ' ' '\n' |
  sort -u)

status=0
for package in $readme; do
  grep -qx "$package" <<<"$ci" || { echo "FAIL: README names $package, which .ci/run does not install" >&2; status=1; }
done
for package in $ci; do
  case " $brought_along " in *" $package "*) continue ;; esac
  grep -qx "$package" <<<"$readme" || { echo "FAIL: .ci/run installs $package, which README does not name" >&2; status=1; }
done
[ "$status" -eq 0 ] && echo "README names every package CI installs: $(echo $readme)"
exit "$status"

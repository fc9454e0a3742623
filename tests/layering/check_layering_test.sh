#!/usr/bin/env bash
# The layering check holds on the tree, and fails on a scratch copy of it
# into which one include against the layering has been planted, naming it.
# Usage: check_layering_test.sh SOURCE_DIR
set -euo pipefail

if [ $# -ne 1 ] || [ ! -d "$1" ]; then
  echo "usage: $0 SOURCE_DIR" >&2
  exit 2
fi
source=$(cd "$1" && pwd)
check="$(cd "$(dirname "$0")" && pwd)/check_layering.sh"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tierlog-layering.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
status=0

bash "$check" "$source" >/dev/null || { echo "FAIL: the tree itself does not pass" >&2; exit 1; }

# file|line planted at its top|what the check must say
plants=(
  'config/config_reader.cc|#include "run/driver.h"|config/config_reader.cc:1: config/ may not include "run/driver.h"'
  'analysis/subcategory_totals.h|#include "config/config_data.h"|analysis/subcategory_totals.h:1: analysis/ may not include "config/config_data.h"'
  'common/text_cut.h|#include "report/report.h"|common/text_cut.h:1: common/ may not include "report/report.h"'
  'platform/clock.h|#include "config/config_data.h"|platform/clock.h:1: platform/ may not include "config/config_data.h"'
  'report/report.cc|#include "run/status_display.h"|report/report.cc:1: report/ may not include "run/status_display.h"'
  'config/config_reader_test.cc|#include "run/driver.h"|config/config_reader_test.cc:1: config/ may not include "run/driver.h"'
  'report/report.cc|#include <unistd.h>|report/report.cc:1: system header <unistd.h> outside platform/'
  'report/report.cc|#include <gtest/gtest.h>|report/report.cc:1: system header <gtest/gtest.h> outside platform/'
  'report/report.h|#include "support/test_data.h"|report/report.h:1: "support/test_data.h" is not a header of the source folders'
)
for plant in "${plants[@]}"; do
  IFS='|' read -r file line expected <<<"$plant"
  copy="$scratch/src"
  rm -rf "$copy"
  cp -R "$source" "$copy"
  { echo "$line"; cat "$source/$file"; } >"$copy/$file"
  if bash "$check" "$copy" >"$scratch/out" 2>&1; then
    echo "FAIL: $file with $line passed the check" >&2
    status=1
  elif ! grep -qxF "$expected" "$scratch/out"; then
    echo "FAIL: $file with $line: the check did not say: $expected" >&2
    cat "$scratch/out" >&2
    status=1
  else
    echo "ok: $line in $file is refused"
  fi
done
exit "$status"

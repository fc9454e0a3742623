#!/usr/bin/env bash
# The layering check holds on the tree, and fails on a scratch copy of it
# into which includes against the layering have been planted, naming each of
# them and nothing else.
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

bash "$check" "$source" >/dev/null || { echo "FAIL: the tree itself does not pass" >&2; exit 1; }

# One plant per file: the file, the line put at its top, what the check says.
plants=(
  'config/config_reader.cc|#include "run/driver.h"|config/ may not include "run/driver.h"'
  'analysis/subcategory_totals.h|#include "config/config_data.h"|analysis/ may not include "config/config_data.h"'
  'common/text_cut.h|#include "report/report.h"|common/ may not include "report/report.h"'
  'platform/clock.h|#include "config/config_data.h"|platform/ may not include "config/config_data.h"'
  'report/report.cc|#include "run/status_display.h"|report/ may not include "run/status_display.h"'
  'report/report_writer.cc|#include "console/cp437.h"|report/ may not include "console/cp437.h"'
  'config/item_reader.cc|#include "display/display_codes.h"|config/ may not include "display/display_codes.h"'
  'console/cp437.cc|#include "display/display_codes.h"|console/ may not include "display/display_codes.h"'
  'console/screen_model.h|#include "run/status_display.h"|console/ may not include "run/status_display.h"'
  'console/console_screen_test.cc|#include "platform/terminal.h"|console/ may not include "platform/terminal.h"'
  'display/display_view.cc|#include "run/display_command.h"|display/ may not include "run/display_command.h"'
  'display/display_html.h|#include "platform/environment.h"|display/ may not include "platform/environment.h"'
  'config/config_reader_test.cc|#include "run/driver.h"|config/ may not include "run/driver.h"'
  'report/summary_section.cc|#include <unistd.h>|system header <unistd.h> outside platform/'
  'report/section_rules.cc|#include <gtest/gtest.h>|system header <gtest/gtest.h> outside platform/'
  'report/report.h|#include "support/test_data.h"|"support/test_data.h" is not a header of the source folders'
  'report/numeric_template.cc|#include <nlohmann/json.hpp>|system header <nlohmann/json.hpp> outside platform/'
  'export/report_export.cc|#include "run/driver.h"|export/ may not include "run/driver.h"'
  'export/report_export.h|#include "display/display_html.h"|export/ may not include "display/display_html.h"'
)
copy="$scratch/src"
cp -R "$source" "$copy"
expected=()
for plant in "${plants[@]}"; do
  IFS='|' read -r file line message <<<"$plant"
  { echo "$line"; cat "$source/$file"; } >"$copy/$file"
  expected+=("$file:1: $message")
done
expected+=("layering: ${#plants[@]} include(s) against the layering")

if bash "$check" "$copy" >"$scratch/out" 2>&1; then
  echo "FAIL: the planted includes passed the check" >&2
  exit 1
fi
if ! diff -u <(printf '%s\n' "${expected[@]}" | sort) <(sort "$scratch/out"); then
  echo "FAIL: the check did not name exactly the planted includes (- expected, + said)" >&2
  exit 1
fi
echo "ok: each of the ${#plants[@]} planted includes is refused"

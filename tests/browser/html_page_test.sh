#!/usr/bin/env bash
# Runs html_page_test.py with a Python that has PIL (Debian's python3-pil
# installs it for /usr/bin/python3, which another python3 on PATH may hide).
# Exit status 77 (skipped) when there is none, unless TIERLOG_REQUIRE_TOOLS
# is set (to anything but "" or "0"), as CI sets it.
# Usage: html_page_test.sh TIERLOG SOURCE_DIR [--save-screenshot PNG]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for python in python3 /usr/bin/python3; do
  if command -v "$python" >/dev/null 2>&1 && "$python" -c 'import PIL' 2>/dev/null; then
    exec "$python" "$here/html_page_test.py" "$@"
  fi
done
if [ -n "${TIERLOG_REQUIRE_TOOLS:-}" ] && [ "$TIERLOG_REQUIRE_TOOLS" != 0 ]; then
  echo "FAIL: no python3 with PIL (package python3-pil; required: TIERLOG_REQUIRE_TOOLS is set)" >&2
  exit 1
fi
echo "SKIP: no python3 with PIL (package python3-pil)"
exit 77

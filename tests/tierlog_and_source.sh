# The start of a test script run as `SCRIPT TIERLOG SOURCE_DIR`, sourced with
# the script's arguments: ends with the usage line and status 2 unless there
# are two, then sets `tierlog` (the binary, as an absolute path) and `source`
# (the source tree, likewise), and defines `fail MESSAGE`, which ends the
# script with "FAIL: MESSAGE" on stderr and status 1.
if [ $# -ne 2 ]; then
  echo "usage: $0 TIERLOG SOURCE_DIR" >&2
  exit 2
fi
tierlog=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source=$(cd "$2" && pwd)

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

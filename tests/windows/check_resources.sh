#!/usr/bin/env bash
# tierlog.exe's resources: the version resource and the application manifest
# in its resource directory (objdump -p), and what Windows reads of them
# (version_resource, run by the emulator): the product, the version of
# project(VERSION) as text and in four numbers, the file's description; a
# manifest that is well-formed XML, names every Windows from Vista to 11 as
# supported (the build runs on XP SP3 or 7 and later; XP reads no such list)
# and asks to run as invoker, without elevation.
# Usage: check_resources.sh OBJDUMP TIERLOG_EXE VERSION_RESOURCE_EXE VERSION EMULATOR...
set -euo pipefail

if [ $# -lt 5 ]; then
  echo "usage: $0 OBJDUMP TIERLOG_EXE VERSION_RESOURCE_EXE VERSION EMULATOR..." >&2
  exit 2
fi
objdump=$1
exe=$2
reader=$3
version=$4
shift 4
status=0

fail() {
  echo "FAIL: $*" >&2
  status=1
}

# The resource directory: type, then name, each an entry of its table.
# RT_VERSION is type 16 (0x10), RT_MANIFEST 24 (0x18), both under ID 1.
resources=$("$objdump" -p "$exe" | awk '
  /^The .rsrc Resource Directory section:/ { found = 1; next }
  found && /^ Resources start/ { exit }
  found && /^[0-9a-f]+   Entry: ID:/ { type = $4 }
  found && /^[0-9a-f]+     Entry: ID:/ { print type, $4 }')
for expected in "0x000010, 0x000001," "0x000018, 0x000001,"; do
  grep -qx "$expected" <<<"$resources" || fail "objdump finds no resource ${expected%%,*} with ID 1 in $exe"
done
[ "$status" -ne 0 ] || echo "ok: objdump lists the version resource and the manifest"

read=$("$@" "$reader" "$exe" | tr -d '\r') || { fail "Windows reads no version resource or no manifest in $exe"; exit 1; }
field() { sed -n "s/^$1: //p" <<<"$read" | head -n 1; }
# The version in four numbers: the parts project(VERSION) leaves out are 0.
quad=$(IFS=.; set -- $version 0 0 0; echo "$1.$2.$3.$4")
for check in "ProductName=TIERLOG" "ProductVersion=$version" "FileVersion=$version" \
  "fixed file version=$quad" "fixed product version=$quad" "file type=application" \
  "OriginalFilename=tierlog.exe"; do
  name=${check%%=*}
  [ "$(field "$name")" = "${check#*=}" ] || fail "$name is '$(field "$name")', not '${check#*=}'"
done
case $(field FileDescription) in
  *TIERLOG*) ;;
  *) fail "the file's description '$(field FileDescription)' does not name TIERLOG" ;;
esac
[ "$status" -ne 0 ] || echo "ok: the version resource: TIERLOG $version ($quad), \"$(field FileDescription)\""

manifest=$(sed -n '/^manifest:$/,$p' <<<"$read" | tail -n +2)
# Windows refuses to start a program whose manifest is not well-formed XML.
if ! command -v python3 >/dev/null 2>&1; then
  if [ -n "${TIERLOG_REQUIRE_TOOLS:-}" ] && [ "$TIERLOG_REQUIRE_TOOLS" != 0 ]; then
    fail "python3 is missing: the manifest's XML was not read (required: TIERLOG_REQUIRE_TOOLS is set)"
  else
    echo "SKIP: python3 is missing: the manifest's XML was not read"
  fi
elif ! python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parseString(sys.stdin.read())' \
  <<<"$manifest"; then
  fail "the manifest is not well-formed XML"
fi
# The documented IDs of Vista, 7, 8, 8.1, and 10 and 11.
for id in e2011457-1546-43c5-a5fe-008deee3d3f0 35138b9a-5d96-4fbd-8e2d-a2440225f93a \
  4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 1f676c76-80e1-4239-95bb-83d0f6d0da78 \
  8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a; do
  grep -q "<supportedOS Id=\"{$id}\"/>" <<<"$manifest" || fail "the manifest does not name {$id} as supported"
done
grep -q '<requestedExecutionLevel level="asInvoker"' <<<"$manifest" ||
  fail "the manifest does not ask to run as invoker"
[ "$status" -ne 0 ] || echo "ok: the manifest: Vista to 11 supported, as invoker"
exit "$status"

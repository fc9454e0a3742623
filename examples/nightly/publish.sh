#!/bin/sh
# The nightly run with colour codes, then the report as a web page: runs
# nightly.sh (the one beside this script) with /G and the switches given to
# this script, then writes the page under a temporary name and moves it into
# place, so that visitors never see half a page. Like nightly.sh it prints
# nothing when all went well, and ends with the run's exit status (or 2 when
# only the page failed). A run that wrote no report leaves the last one in
# place, and the page then shows that one.
#
# Settings: change them here (board as in nightly.sh), or set the variable
# named in the environment.
board=${TIERLOG_BOARD:-/srv/bbs/tierlog}          # where nightly.sh runs TIERLOG
report=${TIERLOG_REPORT:-SECURITY.RPT}            # the report that TIERLOG.CFG names
page=${TIERLOG_PAGE:-/var/www/bbs/security.html} # the web page

PATH=${PATH:-/usr/bin:/bin}:/usr/local/bin
export PATH

"$(dirname "$0")/nightly.sh" /G "$@"
status=$?
cd "$board" || exit 2
if ! tierlog --html "$report" >"$page.new" || ! mv "$page.new" "$page"; then
  rm -f "$page.new"
  echo "$(date '+%Y-%m-%d %H:%M') the web page $page was not written" | tee -a nightly.log
  [ "$status" -ne 0 ] || status=2
fi
exit "$status"

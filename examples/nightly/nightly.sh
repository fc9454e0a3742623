#!/bin/sh
# TIERLOG's nightly run, for cron or the board's nightly event: copies the
# history, runs TIERLOG with /S (and the switches given to this script) in
# the board's TIERLOG directory, keeps the final screen in last-run.txt and
# ends with TIERLOG's exit status. On status 0 it prints nothing, so that
# cron mails only the nights that want a look; on any other status it
# prints the status, every line TIERLOG wrote to standard error and where
# the history from before the run is, and adds the same to nightly.log.
#
# The copies: SECURITY.HST.BAK is the history as it was before the last
# run, and SECURITY.HST.YYYY-MM-DD-HHMMSS the history as it was before the
# run of that date and time, for as many runs as keep says.
#
# Settings: change them here, or set the variable named in the environment
# (a crontab or cron.d file can set it on a line of its own).
board=${TIERLOG_BOARD:-/srv/bbs/tierlog} # TIERLOG.CFG is here, and TIERLOG runs here
history=${TIERLOG_HISTORY:-SECURITY.HST} # the history that TIERLOG.CFG names (its & item)
keep=${TIERLOG_KEEP:-7}                  # how many dated copies of the history to keep

# The Debian package puts tierlog in /usr/bin, "cmake --install" with
# --prefix /usr/local in /usr/local/bin, which cron's short PATH lacks.
PATH=${PATH:-/usr/bin:/bin}:/usr/local/bin
export PATH

# Removes the oldest dated copies of the history but the last $keep.
prune() {
  set -- "$history".[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]-[0-9][0-9][0-9][0-9][0-9][0-9]
  [ -e "$1" ] || return 0
  while [ "$#" -gt "$keep" ]; do
    rm -f "$1"
    shift
  done
}

cd "$board" || exit 2
if [ -f "$history" ]; then
  copy=$history.$(date +%Y-%m-%d-%H%M%S)
  if ! cp -p "$history" "$copy" || ! cp -p "$history" "$history.BAK"; then
    rm -f "$copy"
    echo "tierlog not run: the history $history in $board could not be copied to $copy and $history.BAK"
    exit 2
  fi
  prune
  before="the history from before this run is in $history.BAK and $copy"
else
  rm -f "$history.BAK"
  before="there was no history before this run: nothing copied"
fi

errors=$(tierlog /S "$@" 2>&1 >last-run.txt)
status=$?
if [ "$status" -ne 0 ]; then
  {
    echo "$(date '+%Y-%m-%d %H:%M') tierlog ended with status $status in $board"
    [ -z "$errors" ] || printf '%s\n' "$errors"
    echo "$before"
  } | tee -a nightly.log
fi
exit "$status"

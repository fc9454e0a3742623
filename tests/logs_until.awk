# A caller log's lines up to its last call at or before a stamp: every line
# before the first dated line that is later. The tests use it to grow the
# sample board's logs night by night.
# Usage: awk -v last=YYMMDDHHMM -f logs_until.awk CALLER_LOG
# (last 9999999999: the whole log).
substr($0, 3, 1) == "-" && substr($0, 6, 1) == "-" {
  stamp = substr($0, 7, 2) substr($0, 1, 2) substr($0, 4, 2) substr($0, 11, 2) substr($0, 14, 2)
  if (stamp > last) exit
}
{ print }

// The files of a directory or of a disk in memory, by name, compared so
// that a failure names what differs without the bytes of large logs.
#pragma once

#include <map>
#include <string>

namespace tierlog::test {

// A ledger with the time of each run (the Run at field of its end rows)
// masked as "T": runs a minute apart append the same blocks.
std::string LedgerRunTimesMasked(std::string ledger);

// Empty when `actual` and `expected` (as DirectoryContents gives them) hold
// the same names with the same bytes, a ledger's (a name ending in .LDG, in
// either case) with its run times masked; otherwise a line for each name
// that differs, with the sizes and the first offset that differs. It never
// holds the files' bytes: a failure over logs of megabytes stays short.
std::string DifferingFiles(const std::map<std::string, std::string>& actual,
                           const std::map<std::string, std::string>& expected);

}  // namespace tierlog::test

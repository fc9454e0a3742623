// The command tail: how it is prepared, the switches /S, /F and /G, and the
// configuration file name taken from it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "report/report_options.h"

namespace tierlog {

// The switches of the command line, set once at start-up.
struct RunOptions {
  bool sharing = false;  // /S: the caller logs are opened in a deny-none sharing mode
  ReportOptions report;  // /F and /G

  // SharingText: "ON" with /S, else "OFF".
  std::string_view SharingText() const { return sharing ? "ON" : "OFF"; }
};

// The tail as typed: cut at a CR or NUL, leading blanks skipped. Each byte
// stands where it stands in PrepareTail's.
std::string_view TypedTail(std::string_view raw_tail);

// TypedTail with a-z turned into A-Z (no other byte changed). Trailing blanks
// stay.
std::string PrepareTail(std::string_view raw_tail);

// A blank-separated word of a tail and the offset where it begins.
struct TailWord {
  std::string_view text;
  size_t offset = 0;
};

// Every blank-separated word of `tail`, in order.
std::vector<TailWord> TailWords(std::string_view tail);

// The first word of a tail: leading blanks skipped, up to the next blank; a
// CR or NUL ends it too. Empty for an empty tail. Case is kept.
std::string_view FirstWord(std::string_view tail);

// The RunOptions for the switches found anywhere in the prepared tail: "/S",
// "/F" and "/G" (with /G the page ends in "@WAIT@", with or without /F).
RunOptions OptionsFromTail(std::string_view tail);

// The configuration file name: the tail up to its first "/" and then up to
// its first blank; "TIERLOG.CFG" when that leaves nothing or the tail starts
// with a switch.
std::string ConfigNameFromTail(std::string_view tail);

}  // namespace tierlog

// The command tail: how it is prepared, the switches /S, /F and /G, and the
// configuration file name taken from it.
#pragma once

#include <string>
#include <string_view>

#include "common/run_state.h"

namespace tierlog {

// Leading blanks skipped, a-z turned into A-Z (no other byte changed), cut at
// a CR or NUL. Trailing blanks stay.
std::string PrepareTail(std::string_view raw_tail);

// The first word of a tail: leading blanks skipped, up to the next blank; a
// CR or NUL ends it too. Empty for an empty tail. Case is kept.
std::string_view FirstWord(std::string_view tail);

// The RunOptions for the switches found anywhere in the prepared tail: "/S",
// then "/F", then "/G" (so /G's "@WAIT@" wins over /F's form feed).
RunOptions OptionsFromTail(std::string_view tail);

// The configuration file name: the tail up to its first "/" and then up to
// its first blank; "TIERLOG.CFG" when that leaves nothing or the tail starts
// with a switch.
std::string ConfigNameFromTail(std::string_view tail);

}  // namespace tierlog

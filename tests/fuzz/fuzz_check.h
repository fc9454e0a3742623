// The check of every fuzz target: a condition that does not hold aborts the
// process, which the fuzzer and the replay of a corpus report as a finding.
#pragma once

#include <cstdlib>

namespace tierlog::fuzz {

inline void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace tierlog::fuzz

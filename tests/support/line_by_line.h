// The lines of a LineReader one at a time, for the tests and the fuzz target
// of the line rules (the program takes them a block at a time). Header only,
// for the fuzz build too.
#pragma once

#include "common/line_reader.h"

namespace tierlog::test {

// Calls `on_line(PaddedView)` for every line of `reader`, in order.
template <typename OnLine>
void ForEachLine(LineReader& reader, OnLine&& on_line) {
  reader.ForEachBlock([&on_line](LineBlock& block) {
    PaddedView line;
    while (block.Next(&line)) on_line(line);
  });
}

}  // namespace tierlog::test

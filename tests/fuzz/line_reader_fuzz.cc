// Fuzzes the text line reader against a plain model of its rules, with the
// buffer size taken from the input so that lines cross buffer ends anywhere
// (or a filler before the input, so that they cross the end of a block) and
// with each set of byte kernels the host runs: the block-wise reader,
// whose views must leave kReadableSlack bytes readable after each line and
// which tells where its text ended at a Ctrl-Z, the
// first-line split of the configuration reader, and ReadAllText.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_kernels.h"
#include "common/byte_stream.h"
#include "common/line_reader.h"
#include "fuzz/fuzz_check.h"
#include "support/line_by_line.h"
#include "support/reference_models.h"
#include "support/stepped_source.h"

using tierlog::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t buffer_size = 1 + data[0] % 64;
  size_t step = 1 + data[1] % 17;
  std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
  // With the top bit of the second byte, the text comes after some 16 KiB of
  // filler and is read whole, so that its bytes straddle the line reader's
  // first block end.
  std::string padded;
  if (data[1] & 0x80) {
    padded.assign(16384 - 32 + data[0] % 64, 'x');
    padded += text;
    text = padded;
    buffer_size = 1 << 16;
    step = SIZE_MAX;
  }

  const std::vector<std::string> expected = tierlog::model::Lines(text);
  for (auto set :
       {tierlog::KernelSet::kPortable, tierlog::KernelSet::kSse2, tierlog::KernelSet::kAvx2}) {
    const tierlog::ByteKernels* kernels = tierlog::KernelsFor(set);
    if (kernels == nullptr) continue;
    tierlog::test::SteppedSource source(text, step);
    tierlog::LineReader reader(&source, buffer_size, *kernels);
    size_t count = 0;
    tierlog::test::ForEachLine(reader, [&](tierlog::PaddedView line) {
      Check(count < expected.size() && line.view() == expected[count]);
      volatile char sink = 0;
      for (size_t i = 0; i < tierlog::LineReader::kReadableSlack; ++i) {
        sink = static_cast<char>(sink ^ line.data()[line.size() + i]);
      }
      ++count;
    });
    Check(count == expected.size());
    // The text ends at the first Ctrl-Z among the bytes as they are, NULs
    // and all.
    const size_t ctrl_z = text.find('\x1a');
    Check(reader.ended_at_ctrl_z() == (ctrl_z != std::string_view::npos));
    Check(reader.ctrl_z_offset() ==
          (ctrl_z == std::string_view::npos ? -1 : static_cast<int64_t>(ctrl_z)));
  }

  tierlog::test::SteppedSource whole(text, step);
  const std::string all = tierlog::ReadAllText(&whole);
  Check(all == tierlog::model::CleanText(text));

  // The configuration's first line: the model's first line, and the rest
  // begins with the model's second.
  const tierlog::FirstLine first = tierlog::SplitFirstLine(all);
  Check(first.line == (expected.empty() ? std::string() : expected[0]));
  const std::vector<std::string> rest = tierlog::model::Lines(all.substr(first.length));
  Check(rest.size() + (expected.empty() ? 0 : 1) == expected.size());
  Check(std::equal(rest.begin(), rest.end(), expected.begin() + (expected.empty() ? 0 : 1)));
  return 0;
}

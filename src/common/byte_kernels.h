// The byte searches of the line reader: each kernel in a portable form that
// is always built and in the vector forms of the host, one set of them chosen
// at run time. The caller-log scanner's word searches (analysis/
// dated_line_words.h) come in the same sets and follow the same choice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tierlog {

// A view of bytes after whose end kSlack more bytes may be read, whatever
// they hold. Kernels and word tests load whole words or vectors at any
// position of the view without testing its end first.
class PaddedView {
 public:
  static constexpr size_t kSlack = 64;

  constexpr PaddedView() = default;
  // The kSlack bytes from data + size on must be readable.
  constexpr PaddedView(const char* data, size_t size) : data_(data), size_(size) {}

  constexpr const char* data() const { return data_; }
  constexpr size_t size() const { return size_; }
  constexpr std::string_view view() const { return std::string_view(data_, size_); }

 private:
  const char* data_ = "";
  size_t size_ = 0;
};

enum class KernelSet : uint8_t { kPortable, kSse2, kAvx2 };

// One implementation of each kernel. Every set gives the same results.
struct ByteKernels {
  KernelSet set;
  const char* name;
  // Marks the CRs of `size` bytes at `data`: bit i of marks[k] is set when
  // data[64 * k + i] is a CR, for the (size + 63) / 64 words. Returns false,
  // leaving the marks unspecified, when the bytes hold a NUL or a Ctrl-Z.
  bool (*mark_carriage_returns)(const char* data, size_t size, uint64_t* marks);
  // Whether the `size` bytes at `data` hold a NUL or a Ctrl-Z.
  bool (*has_nul_or_ctrl_z)(const char* data, size_t size);
};

// Whether this build holds `set` and this host runs it: the one CPU test of
// every kernel of the program. kPortable always.
bool HostRuns(KernelSet set);

// The fastest set the host runs, chosen once on the first call.
KernelSet HostKernelSet();

// The kernels of `set`, or nullptr unless HostRuns(set).
const ByteKernels* KernelsFor(KernelSet set);

// The kernels of HostKernelSet().
const ByteKernels& HostKernels();

// The eight bytes at `p`, in memory order as the host reads a word.
inline uint64_t Load64(const char* p) {
  uint64_t value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

}  // namespace tierlog

// The text line reader.
#include "common/line_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

namespace tierlog {
namespace {

constexpr char kCtrlZ = 26;
// Position of the first CR in [from, end) of `data`, or `end` when there is
// none. Reads up to LineReader::kReadableSlack bytes beyond `end`, which the
// reader keeps allocated so that a whole block can be loaded wherever it
// starts.
// Lines are short, so a block of 64 bytes is tested at once instead of
// calling a search routine per line.
size_t FindCr(const char* data, size_t from, size_t end) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  while (from < end) {
    const char* p = data + from;
    uint64_t mask = static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), cr)))) |
                    static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), cr))))
                        << 16 |
                    static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)), cr))))
                        << 32 |
                    static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48)), cr))))
                        << 48;
    if (mask != 0) return std::min(end, from + static_cast<size_t>(__builtin_ctzll(mask)));
    from += 64;
  }
  return end;
#else
  if (from >= end) return end;
  const void* found = std::memchr(data + from, '\r', end - from);
  return found == nullptr ? end : static_cast<size_t>(static_cast<const char*>(found) - data);
#endif
}

// Whether the chunk holds a NUL or a Ctrl-Z, tested in one pass; almost no
// text holds either.
bool HasNulOrCtrlZ(const char* chunk, size_t size) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i nul = _mm_setzero_si128();
  const __m128i ctrl_z = _mm_set1_epi8(kCtrlZ);
  for (; i + 64 <= size; i += 64) {
    __m128i hits = _mm_setzero_si128();
    for (size_t j = 0; j < 64; j += 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk + i + j));
      hits = _mm_or_si128(hits, _mm_or_si128(_mm_cmpeq_epi8(v, nul), _mm_cmpeq_epi8(v, ctrl_z)));
    }
    if (_mm_movemask_epi8(hits) != 0) return true;
  }
#endif
  for (; i < size; ++i) {
    if (chunk[i] == '\0' || chunk[i] == kCtrlZ) return true;
  }
  return false;
}

// Cuts the chunk at a Ctrl-Z and removes its NUL bytes; returns the new size
// and sets *ended when a Ctrl-Z was found.
size_t CleanChunk(char* chunk, size_t size, bool* ended) {
  if (!HasNulOrCtrlZ(chunk, size)) return size;
  if (const void* z = std::memchr(chunk, kCtrlZ, size)) {
    size = static_cast<size_t>(static_cast<const char*>(z) - chunk);
    *ended = true;
  }
  char* nul = static_cast<char*>(std::memchr(chunk, '\0', size));
  if (nul == nullptr) return size;
  char* out = nul;
  for (const char* in = nul; in < chunk + size; ++in) {
    if (*in != '\0') *out++ = *in;
  }
  return static_cast<size_t>(out - chunk);
}

// The CR marks of one block, a byte at a time, for hosts without a vector
// unit that we know.
bool MarkPortable(const char* data, size_t size, uint64_t* marks) {
  bool clean = true;
  for (size_t k = 0; k * 64 < size; ++k) {
    uint64_t mask = 0;
    const size_t stop = std::min<size_t>(64, size - k * 64);
    for (size_t i = 0; i < stop; ++i) {
      const char c = data[k * 64 + i];
      mask |= static_cast<uint64_t>(c == '\r') << i;
      clean &= c != '\0' && c != kCtrlZ;
    }
    marks[k] = mask;
  }
  return clean;
}

// The bytes after the last whole 64 of a block.
bool MarkTail(const char* data, size_t size, uint64_t* marks) {
  const size_t whole = size / 64;
  if (whole * 64 == size) return true;
  return MarkPortable(data + whole * 64, size - whole * 64, marks + whole);
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))

// A byte is a NUL or a Ctrl-Z exactly when the smaller of it and it XOR 26
// is 0; the running minimum of that over a block tells whether any is.
__attribute__((target("sse2"))) bool MarkSse2(const char* data, size_t size, uint64_t* marks) {
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i ctrl_z = _mm_set1_epi8(kCtrlZ);
  __m128i low = _mm_set1_epi8(-1);
  const size_t whole = size / 64;
  for (size_t k = 0; k < whole; ++k) {
    const __m128i* p = reinterpret_cast<const __m128i*>(data + 64 * k);
    uint64_t mask = 0;
    for (int j = 0; j < 4; ++j) {
      const __m128i v = _mm_loadu_si128(p + j);
      mask |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr))))
              << (16 * j);
      low = _mm_min_epu8(low, _mm_min_epu8(v, _mm_xor_si128(v, ctrl_z)));
    }
    marks[k] = mask;
  }
  const bool clean = _mm_movemask_epi8(_mm_cmpeq_epi8(low, _mm_setzero_si128())) == 0;
  return MarkTail(data, size, marks) && clean;
}

__attribute__((target("avx2"))) bool MarkAvx2(const char* data, size_t size, uint64_t* marks) {
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i ctrl_z = _mm256_set1_epi8(kCtrlZ);
  __m256i low = _mm256_set1_epi8(-1);
  const size_t whole = size / 64;
  for (size_t k = 0; k < whole; ++k) {
    const __m256i* p = reinterpret_cast<const __m256i*>(data + 64 * k);
    const __m256i a = _mm256_loadu_si256(p);
    const __m256i b = _mm256_loadu_si256(p + 1);
    marks[k] =
        static_cast<uint64_t>(
            static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, cr)))) |
        static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, cr))))
            << 32;
    low = _mm256_min_epu8(low, _mm256_min_epu8(_mm256_min_epu8(a, _mm256_xor_si256(a, ctrl_z)),
                                               _mm256_min_epu8(b, _mm256_xor_si256(b, ctrl_z))));
  }
  const bool clean = _mm256_movemask_epi8(_mm256_cmpeq_epi8(low, _mm256_setzero_si256())) == 0;
  return MarkTail(data, size, marks) && clean;
}

#endif

using MarkFunction = bool (*)(const char*, size_t, uint64_t*);

// The block search for `search`, or nullptr when the host cannot run it.
MarkFunction MarkFor(BlockSearch search) {
  switch (search) {
    case BlockSearch::kPortable: return MarkPortable;
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    case BlockSearch::kSse2:
      __builtin_cpu_init();
      return __builtin_cpu_supports("sse2") ? MarkSse2 : nullptr;
    case BlockSearch::kAvx2:
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2") ? MarkAvx2 : nullptr;
#endif
    default: return nullptr;
  }
}

MarkFunction& CurrentMark() {
  static MarkFunction mark = [] {
    for (BlockSearch search : {BlockSearch::kAvx2, BlockSearch::kSse2}) {
      if (MarkFunction found = MarkFor(search)) return found;
    }
    return MarkPortable;
  }();
  return mark;
}

}  // namespace

LineReader::LineReader(ByteSource* source, size_t buffer_size)
    : source_(source), buffer_(std::max<size_t>(buffer_size, 16) + kReadableSlack) {}

bool LineReader::MarkCarriageReturns(const char* data, size_t size, BlockMarks* marks) {
  return CurrentMark()(data, size, marks->data());
}

bool UseBlockSearch(BlockSearch search) {
  MarkFunction mark = MarkFor(search);
  if (mark == nullptr) return false;
  CurrentMark() = mark;
  return true;
}

bool LineReader::Fill(bool clean) {
  if (at_end_) return false;
  if (begin_ > 0) {
    // Keep the partial line at the front of the buffer.
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    clean_end_ = clean_end_ > begin_ ? clean_end_ - begin_ : 0;
    begin_ = 0;
  }
  size_t capacity = buffer_.size() - kReadableSlack;
  if (end_ == capacity) {
    capacity *= 2;
    buffer_.resize(capacity + kReadableSlack);
  }
  size_t count = source_->Read(buffer_.data() + end_, capacity - end_);
  if (count == 0) {
    at_end_ = true;
    return false;
  }
  end_ += count;
  buffer_[end_] = '\0';
  if (clean) CleanRest();
  return true;
}

void LineReader::CleanRest() {
  if (clean_end_ >= end_) return;
  end_ = clean_end_ + CleanChunk(buffer_.data() + clean_end_, end_ - clean_end_, &at_end_);
  clean_end_ = end_;
  buffer_[end_] = '\0';
}

bool LineReader::ReadLine(std::string_view* line) {
  CleanRest();
  if (skip_lf_) {
    // A read may bring nothing but NULs: wait for a byte that counts.
    while (begin_ == end_ && Fill(true)) {
    }
    if (begin_ < end_ && buffer_[begin_] == '\n') ++begin_;
    skip_lf_ = false;
  }
  size_t scan = begin_;
  for (;;) {
    const char* data = buffer_.data();
    size_t cr = FindCr(data, scan, end_);
    if (cr < end_) {
      if (cr > begin_ && data[cr - 1] == '\n') {
        // A CR directly after an LF that stayed in the line stays too.
        scan = cr + 1;
        continue;
      }
      *line = std::string_view(data + begin_, cr - begin_);
      begin_ = cr + 1;
      if (begin_ < end_) {
        if (data[begin_] == '\n') ++begin_;
      } else {
        skip_lf_ = true;
      }
      return true;
    }
    size_t scanned = end_ - begin_;
    if (!Fill(true)) {
      if (begin_ == end_) return false;
      *line = std::string_view(buffer_.data() + begin_, end_ - begin_);
      begin_ = end_;
      return true;
    }
    scan = begin_ + scanned;
  }
}

std::string ReadAllText(ByteSource* source) {
  std::string text;
  bool ended = false;
  char chunk[64 * 1024];
  while (!ended) {
    size_t count = source->Read(chunk, sizeof chunk);
    if (count == 0) break;
    text.append(chunk, CleanChunk(chunk, count, &ended));
  }
  return text;
}

}  // namespace tierlog

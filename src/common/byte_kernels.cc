// The byte kernels: the portable set, the SSE2 and AVX2 sets on x86, and the
// choice among them.
#include "common/byte_kernels.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define TIERLOG_X86_KERNELS 1
#include <immintrin.h>
// 64-bit Windows keeps its stack aligned to 16 bytes only, and GCC may then
// spill 32-byte registers with aligned moves; the AVX2 set stays out there.
#if !defined(_WIN32)
#define TIERLOG_AVX2_KERNELS 1
#endif
#endif

namespace tierlog {
namespace {

constexpr char kCtrlZ = 26;
constexpr std::string_view kNewUser = "NEW USER";
constexpr std::string_view kOff = "Off";

// Whether the candidate at `at`, found by its first two bytes "NE" or "Of",
// is a whole word of the line, and which.
inline void CheckCandidate(const char* p, size_t n, size_t at, DatedWords* found) {
  static_assert(kNewUser.size() == 8 && kOff.size() == 3);
  if (p[at] == 'N') {
    if (at + kNewUser.size() <= n && Load64(p + at) == Load64(kNewUser.data())) {
      found->new_user = true;
    }
  } else if (at + kOff.size() <= n && p[at + 2] == kOff[2]) {
    found->off = true;
  }
}

// Checks each candidate whose bit is set in `mask`; bit k stands for the
// position base + k. Candidates on the line's last byte or past its end
// (the vector sets look into the slack) are left out.
inline void CheckCandidates(const char* p, size_t n, size_t base, uint64_t mask,
                            DatedWords* found) {
  for (; mask != 0; mask &= mask - 1) {
    const size_t at = base + static_cast<size_t>(std::countr_zero(mask));
    if (at + 1 < n) CheckCandidate(p, n, at, found);
  }
}

// ---- Portable: a byte at a time.

bool MarkPortable(const char* data, size_t size, uint64_t* marks) {
  bool clean = true;
  for (size_t k = 0; 64 * k < size; ++k) {
    uint64_t mask = 0;
    const size_t stop = size - 64 * k < 64 ? size - 64 * k : 64;
    for (size_t i = 0; i < stop; ++i) {
      const char c = data[64 * k + i];
      mask |= static_cast<uint64_t>(c == '\r') << i;
      clean &= c != '\0' && c != kCtrlZ;
    }
    marks[k] = mask;
  }
  return clean;
}

bool HasNulOrCtrlZPortable(const char* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\0' || data[i] == kCtrlZ) return true;
  }
  return false;
}

DatedWords FindDatedWordsPortable(PaddedView line) {
  DatedWords found;
  const char* p = line.data();
  const size_t n = line.size();
  for (size_t at = 0; at + 1 < n; ++at) {
    if ((p[at] == 'N' && p[at + 1] == 'E') || (p[at] == 'O' && p[at + 1] == 'f')) {
      CheckCandidate(p, n, at, &found);
    }
  }
  return found;
}

constexpr ByteKernels kPortable = {KernelSet::kPortable, "portable", MarkPortable,
                                   HasNulOrCtrlZPortable, FindDatedWordsPortable};

// The bytes after the last whole 64 of a block, for the vector sets.
bool MarkTail(const char* data, size_t size, uint64_t* marks) {
  const size_t whole = size / 64;
  if (whole * 64 == size) return true;
  return MarkPortable(data + whole * 64, size - whole * 64, marks + whole);
}

#if defined(TIERLOG_X86_KERNELS)

// ---- SSE2: sixteen bytes at a time. Loads go through the unaligned-load
// intrinsics from byte pointers.

__attribute__((target("sse2"))) inline __m128i Load128(const char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

__attribute__((target("sse2"))) inline uint64_t Mask16(__m128i hits) {
  return static_cast<uint16_t>(_mm_movemask_epi8(hits));
}

// A byte is a NUL or a Ctrl-Z exactly when the smaller of it and it XOR 26
// is 0; the running minimum of that over a block tells whether any is.
__attribute__((target("sse2"))) bool MarkSse2(const char* data, size_t size, uint64_t* marks) {
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i ctrl_z = _mm_set1_epi8(kCtrlZ);
  __m128i low = _mm_set1_epi8(-1);
  const size_t whole = size / 64;
  for (size_t k = 0; k < whole; ++k) {
    const char* p = data + 64 * k;
    uint64_t mask = 0;
    for (int j = 0; j < 4; ++j) {
      const __m128i v = Load128(p + 16 * j);
      mask |= Mask16(_mm_cmpeq_epi8(v, cr)) << (16 * j);
      low = _mm_min_epu8(low, _mm_min_epu8(v, _mm_xor_si128(v, ctrl_z)));
    }
    marks[k] = mask;
  }
  const bool clean = _mm_movemask_epi8(_mm_cmpeq_epi8(low, _mm_setzero_si128())) == 0;
  return MarkTail(data, size, marks) && clean;
}

__attribute__((target("sse2"))) bool HasNulOrCtrlZSse2(const char* data, size_t size) {
  const __m128i ctrl_z = _mm_set1_epi8(kCtrlZ);
  size_t i = 0;
  for (; i + 64 <= size; i += 64) {
    __m128i low = _mm_set1_epi8(-1);
    for (size_t j = 0; j < 64; j += 16) {
      const __m128i v = Load128(data + i + j);
      low = _mm_min_epu8(low, _mm_min_epu8(v, _mm_xor_si128(v, ctrl_z)));
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(low, _mm_setzero_si128())) != 0) return true;
  }
  return HasNulOrCtrlZPortable(data + i, size - i);
}

// Candidates are the positions of "NE" and "Of", found from two loads one
// byte apart, sixty-four positions at a time (a dated line is about as
// long); only those are compared in full. Loads reach 64 bytes past the
// line's end.
__attribute__((target("sse2"))) DatedWords FindDatedWordsSse2(PaddedView line) {
  static_assert(PaddedView::kSlack >= 64);
  DatedWords found;
  const char* p = line.data();
  const size_t n = line.size();
  const __m128i n_char = _mm_set1_epi8('N');
  const __m128i e_char = _mm_set1_epi8('E');
  const __m128i o_char = _mm_set1_epi8('O');
  const __m128i f_char = _mm_set1_epi8('f');
  for (size_t i = 0; i + 1 < n; i += 64) {
    uint64_t mask = 0;
    for (int j = 0; j < 64; j += 16) {
      const __m128i a = Load128(p + i + j);
      const __m128i b = Load128(p + i + j + 1);
      const __m128i hits =
          _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(a, n_char), _mm_cmpeq_epi8(b, e_char)),
                       _mm_and_si128(_mm_cmpeq_epi8(a, o_char), _mm_cmpeq_epi8(b, f_char)));
      mask |= Mask16(hits) << j;
    }
    CheckCandidates(p, n, i, mask, &found);
  }
  return found;
}

constexpr ByteKernels kSse2 = {KernelSet::kSse2, "sse2", MarkSse2, HasNulOrCtrlZSse2,
                               FindDatedWordsSse2};

#endif  // TIERLOG_X86_KERNELS

#if defined(TIERLOG_AVX2_KERNELS)

// ---- AVX2: thirty-two bytes at a time.

__attribute__((target("avx2"))) inline __m256i Load256(const char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

__attribute__((target("avx2"))) inline uint64_t Mask32(__m256i hits) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(hits));
}

// The CR marks of the 64 bytes at `p`; folds their smallest values with
// and without their Ctrl-Z bits into *low.
__attribute__((target("avx2"))) inline uint64_t MarkGroupAvx2(const char* p, __m256i* low) {
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i ctrl_z = _mm256_set1_epi8(kCtrlZ);
  const __m256i a = Load256(p);
  const __m256i b = Load256(p + 32);
  *low = _mm256_min_epu8(*low, _mm256_min_epu8(_mm256_min_epu8(a, _mm256_xor_si256(a, ctrl_z)),
                                               _mm256_min_epu8(b, _mm256_xor_si256(b, ctrl_z))));
  return Mask32(_mm256_cmpeq_epi8(a, cr)) | Mask32(_mm256_cmpeq_epi8(b, cr)) << 32;
}

__attribute__((target("avx2"))) bool MarkAvx2(const char* data, size_t size, uint64_t* marks) {
  __m256i low = _mm256_set1_epi8(-1);
  const size_t whole = size / 64;
  size_t k = 0;
  for (; k + 2 <= whole; k += 2) {  // two groups a turn
    marks[k] = MarkGroupAvx2(data + 64 * k, &low);
    marks[k + 1] = MarkGroupAvx2(data + 64 * k + 64, &low);
  }
  if (k < whole) marks[k] = MarkGroupAvx2(data + 64 * k, &low);
  const bool clean = _mm256_movemask_epi8(_mm256_cmpeq_epi8(low, _mm256_setzero_si256())) == 0;
  return MarkTail(data, size, marks) && clean;
}

__attribute__((target("avx2"))) bool HasNulOrCtrlZAvx2(const char* data, size_t size) {
  const __m256i ctrl_z = _mm256_set1_epi8(kCtrlZ);
  size_t i = 0;
  for (; i + 64 <= size; i += 64) {
    const __m256i a = Load256(data + i);
    const __m256i b = Load256(data + i + 32);
    const __m256i low = _mm256_min_epu8(_mm256_min_epu8(a, _mm256_xor_si256(a, ctrl_z)),
                                        _mm256_min_epu8(b, _mm256_xor_si256(b, ctrl_z)));
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, _mm256_setzero_si256())) != 0) return true;
  }
  return HasNulOrCtrlZPortable(data + i, size - i);
}

// Bit i set where "NE" or "Of" begins at at[i], for 32 positions.
__attribute__((target("avx2"))) inline uint64_t WordCandidates32(const char* at) {
  const __m256i a = Load256(at);
  const __m256i b = Load256(at + 1);
  return Mask32(_mm256_or_si256(_mm256_and_si256(_mm256_cmpeq_epi8(a, _mm256_set1_epi8('N')),
                                                 _mm256_cmpeq_epi8(b, _mm256_set1_epi8('E'))),
                                _mm256_and_si256(_mm256_cmpeq_epi8(a, _mm256_set1_epi8('O')),
                                                 _mm256_cmpeq_epi8(b, _mm256_set1_epi8('f')))));
}

// As the SSE2 form, from 32-byte loads.
__attribute__((target("avx2"))) DatedWords FindDatedWordsAvx2(PaddedView line) {
  static_assert(PaddedView::kSlack >= 64);
  DatedWords found;
  const char* p = line.data();
  const size_t n = line.size();
  for (size_t i = 0; i + 1 < n; i += 64) {
    uint64_t mask = WordCandidates32(p + i) | WordCandidates32(p + i + 32) << 32;
    CheckCandidates(p, n, i, mask, &found);
  }
  return found;
}

constexpr ByteKernels kAvx2 = {KernelSet::kAvx2, "avx2", MarkAvx2, HasNulOrCtrlZAvx2,
                               FindDatedWordsAvx2};

#endif  // TIERLOG_AVX2_KERNELS

}  // namespace

const ByteKernels* KernelsFor(KernelSet set) {
  switch (set) {
    case KernelSet::kPortable: return &kPortable;
    case KernelSet::kSse2:
#if defined(TIERLOG_X86_KERNELS)
      __builtin_cpu_init();
      if (__builtin_cpu_supports("sse2")) return &kSse2;
#endif
      return nullptr;
    case KernelSet::kAvx2:
#if defined(TIERLOG_AVX2_KERNELS)
      __builtin_cpu_init();
      if (__builtin_cpu_supports("avx2")) return &kAvx2;
#endif
      return nullptr;
  }
  return nullptr;
}

const ByteKernels& HostKernels() {
  static const ByteKernels& chosen = []() -> const ByteKernels& {
    for (KernelSet set : {KernelSet::kAvx2, KernelSet::kSse2}) {
      if (const ByteKernels* kernels = KernelsFor(set)) return *kernels;
    }
    return kPortable;
  }();
  return chosen;
}

}  // namespace tierlog

// The search for the words of a dated line in each kernel set.
#include "analysis/dated_line_words.h"

#include "common/vector_support.h"

namespace tierlog {
namespace {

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

#if defined(TIERLOG_X86_KERNELS)

// ---- SSE2: sixteen bytes at a time.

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

#endif  // TIERLOG_X86_KERNELS

#if defined(TIERLOG_AVX2_KERNELS)

// ---- AVX2: thirty-two bytes at a time.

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

#endif  // TIERLOG_AVX2_KERNELS

}  // namespace

DatedWordSearch DatedWordSearchFor(KernelSet set) {
  if (!HostRuns(set)) return nullptr;
  switch (set) {
    case KernelSet::kPortable: return FindDatedWordsPortable;
#if defined(TIERLOG_X86_KERNELS)
    case KernelSet::kSse2: return FindDatedWordsSse2;
#endif
#if defined(TIERLOG_AVX2_KERNELS)
    case KernelSet::kAvx2: return FindDatedWordsAvx2;
#endif
    default: return nullptr;
  }
}

}  // namespace tierlog

// Which vector kernel sets this build holds, and the loads they share: for the
// files that define kernels (common/byte_kernels.cc and the caller-log word
// search). Which of them the host runs is asked of HostRuns() at run time.
#pragma once

#include <cstdint>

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

#if defined(TIERLOG_X86_KERNELS)

// Loads go through the unaligned-load intrinsics from byte pointers.
__attribute__((target("sse2"))) inline __m128i Load128(const char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Bit i set where byte i of `hits` is set, for 16 bytes.
__attribute__((target("sse2"))) inline uint64_t Mask16(__m128i hits) {
  return static_cast<uint16_t>(_mm_movemask_epi8(hits));
}

#endif  // TIERLOG_X86_KERNELS

#if defined(TIERLOG_AVX2_KERNELS)

__attribute__((target("avx2"))) inline __m256i Load256(const char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Bit i set where byte i of `hits` is set, for 32 bytes.
__attribute__((target("avx2"))) inline uint64_t Mask32(__m256i hits) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(hits));
}

#endif  // TIERLOG_AVX2_KERNELS

}  // namespace tierlog

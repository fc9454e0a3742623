// The byte kernels: the portable set, the SSE2 and AVX2 sets on x86, and the
// choice among them.
#include "common/byte_kernels.h"

#include "common/vector_support.h"

namespace tierlog {
namespace {

constexpr char kCtrlZ = 26;

// ---- Portable: a byte at a time.

bool MarkPortable(const char* data, size_t size, uint64_t* marks) {
  bool clean = true;
  // One word is written per started group of 64: 100 bytes give two words, the second with bits 0
  // to 35 in use, and an empty block writes none.
  for (size_t k = 0; 64 * k < size; ++k) {
    uint64_t mask = 0;
    const size_t stop = size - 64 * k < 64 ? size - 64 * k : 64;
    for (size_t i = 0; i < stop; ++i) {
      const char c = data[64 * k + i];
      mask |= static_cast<uint64_t>(c == '\r') << i;
      // A bad byte only clears the flag and the scan runs on to the end; the caller must then
      // discard the marks.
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

constexpr ByteKernels kPortable = {KernelSet::kPortable, "portable", MarkPortable,
                                   HasNulOrCtrlZPortable};

// The bytes after the last whole 64 of a block, for the vector sets.
bool MarkTail(const char* data, size_t size, uint64_t* marks) {
  // For 130 bytes, whole is 2 and the last two bytes are marked in marks[2]. When size is a
  // multiple of 64 there is no further word to write, and true leaves the caller's own result to
  // decide.
  const size_t whole = size / 64;
  if (whole * 64 == size) return true;
  return MarkPortable(data + whole * 64, size - whole * 64, marks + whole);
}

#if defined(TIERLOG_X86_KERNELS)

// ---- SSE2: sixteen bytes at a time.

// A byte is a NUL or a Ctrl-Z exactly when the smaller of it and it XOR 26
// is 0; the running minimum of that over a block tells whether any is.
__attribute__((target("sse2"))) bool MarkSse2(const char* data, size_t size, uint64_t* marks) {
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i ctrl_z = _mm_set1_epi8(kCtrlZ);
  // All bits set is 255 in each unsigned byte, the neutral start for a running minimum.
  __m128i low = _mm_set1_epi8(-1);
  const size_t whole = size / 64;
  for (size_t k = 0; k < whole; ++k) {
    const char* p = data + 64 * k;
    uint64_t mask = 0;
    for (int j = 0; j < 4; ++j) {
      const __m128i v = Load128(p + 16 * j);
      // Sixteen mask bits per vector, moved by 16 * j, put byte 16 * j + b of the group at bit 16
      // * j + b.
      mask |= Mask16(_mm_cmpeq_epi8(v, cr)) << (16 * j);
      // A CR, 13, gives min(13, 23) = 13 and stays above 0, while 26 gives min(26, 0) = 0. The
      // minimum must be unsigned: taken as signed, a byte above 127 would be less than 0 and could
      // hide a zero found in the same lane.
      low = _mm_min_epu8(low, _mm_min_epu8(v, _mm_xor_si128(v, ctrl_z)));
    }
    marks[k] = mask;
  }
  // The minimum is tested once for the whole groups, not per group; a single zero lane means a NUL
  // or a Ctrl-Z was among them.
  const bool clean = _mm_movemask_epi8(_mm_cmpeq_epi8(low, _mm_setzero_si128())) == 0;
  return MarkTail(data, size, marks) && clean;
}

// Unlike the marking kernel this one has no output to complete, so it tests after each 64 bytes
// and leaves at the first group with a hit. The remaining 0 to 63 bytes go through the portable
// loop.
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

constexpr ByteKernels kSse2 = {KernelSet::kSse2, "sse2", MarkSse2, HasNulOrCtrlZSse2};

#endif  // TIERLOG_X86_KERNELS

#if defined(TIERLOG_AVX2_KERNELS)

// ---- AVX2: thirty-two bytes at a time.

// The CR marks of the 64 bytes at `p`; folds their smallest values with
// and without their Ctrl-Z bits into *low.
__attribute__((target("avx2"))) inline uint64_t MarkGroupAvx2(const char* p, __m256i* low) {
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i ctrl_z = _mm256_set1_epi8(kCtrlZ);
  const __m256i a = Load256(p);
  const __m256i b = Load256(p + 32);
  *low = _mm256_min_epu8(*low, _mm256_min_epu8(_mm256_min_epu8(a, _mm256_xor_si256(a, ctrl_z)),
                                               _mm256_min_epu8(b, _mm256_xor_si256(b, ctrl_z))));
  // The shift binds tighter than the OR, so only the mask of the upper 32 bytes moves, to bits 32
  // to 63.
  return Mask32(_mm256_cmpeq_epi8(a, cr)) | Mask32(_mm256_cmpeq_epi8(b, cr)) << 32;
}

__attribute__((target("avx2"))) bool MarkAvx2(const char* data, size_t size, uint64_t* marks) {
  // Shared by the groups of both the loop and the odd one after it, so it may be tested only when
  // they are done.
  __m256i low = _mm256_set1_epi8(-1);
  const size_t whole = size / 64;
  size_t k = 0;
  for (; k + 2 <= whole; k += 2) {  // two groups a turn
    marks[k] = MarkGroupAvx2(data + 64 * k, &low);
    marks[k + 1] = MarkGroupAvx2(data + 64 * k + 64, &low);
  }
  // With an odd number of whole groups one is left over: 200 bytes make three, the loop takes 0
  // and 1, this line takes 2, and MarkTail puts the last 8 bytes in marks[3].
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

constexpr ByteKernels kAvx2 = {KernelSet::kAvx2, "avx2", MarkAvx2, HasNulOrCtrlZAvx2};

#endif  // TIERLOG_AVX2_KERNELS

}  // namespace

bool HostRuns(KernelSet set) {
  switch (set) {
    case KernelSet::kPortable: return true;
    case KernelSet::kSse2:
#if defined(TIERLOG_X86_KERNELS)
      // The CPU data must be initialized before it is queried, which matters if a static
      // initializer calls this before the runtime has done so.
      __builtin_cpu_init();
      return __builtin_cpu_supports("sse2");
#else
      return false;
#endif
    case KernelSet::kAvx2:
#if defined(TIERLOG_AVX2_KERNELS)
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2");
#else
      return false;
#endif
  }
  return false;
}

KernelSet HostKernelSet() {
  static const KernelSet chosen = [] {
    // The order is the preference: the first set that runs wins, so a faster set has to stand
    // before the slower ones.
    for (KernelSet set : {KernelSet::kAvx2, KernelSet::kSse2}) {
      if (HostRuns(set)) return set;
    }
    return KernelSet::kPortable;
  }();
  return chosen;
}

const ByteKernels* KernelsFor(KernelSet set) {
  // This test keeps callers from getting kernels whose instructions the CPU lacks. It also turns
  // away sets left out of the build, whose cases are missing from the switch below.
  if (!HostRuns(set)) return nullptr;
  switch (set) {
    case KernelSet::kPortable: return &kPortable;
#if defined(TIERLOG_X86_KERNELS)
    case KernelSet::kSse2: return &kSse2;
#endif
#if defined(TIERLOG_AVX2_KERNELS)
    case KernelSet::kAvx2: return &kAvx2;
#endif
    default: return nullptr;
  }
}

const ByteKernels& HostKernels() {
  // The pointer cannot be null here: HostKernelSet returns either a set that passed HostRuns or
  // the portable one. The tables are static, so the reference stays valid.
  static const ByteKernels& chosen = *KernelsFor(HostKernelSet());
  return chosen;
}

}  // namespace tierlog

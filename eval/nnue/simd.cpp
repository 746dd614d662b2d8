#include "eval/nnue/simd.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZEM_HAS_AVX2_KERNEL 1
#else
#define ZEM_HAS_AVX2_KERNEL 0
#endif

namespace zem::nnue {

namespace {

// ---- Scalar ----

void UpdateRowsScalar(i16* out, const i16* in, const i16* const* added, int addedCount, const i16* const* removed,
                      int removedCount, int n, int from) {
  for (int i = from; i < n; ++i) {
    int v = in[i];
    for (int k = 0; k < addedCount; ++k) v += added[k][i];
    for (int k = 0; k < removedCount; ++k) v -= removed[k][i];
    out[i] = static_cast<i16>(v);  // wraps as the vector lanes do
  }
}

void ClampScalar(const i16* in, u8* out, int n, int from) {
  for (int i = from; i < n; ++i) out[i] = static_cast<u8>(std::clamp<int>(in[i], 0, 127));
}

i32 DotScalar(const u8* in, const i8* weights, int n, int from) {
  i32 sum = 0;
  for (int i = from; i < n; ++i) sum += static_cast<i32>(weights[i]) * in[i];
  return sum;
}

u8 Activate(i64 z) { return static_cast<u8>(std::clamp<i64>(z >> 6, 0, 127)); }

// ---- AVX2 ----

#if ZEM_HAS_AVX2_KERNEL

__attribute__((target("avx2"))) void UpdateRowsAvx2(i16* out, const i16* in, const i16* const* added,
                                                    int addedCount, const i16* const* removed, int removedCount,
                                                    int n) {
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    for (int k = 0; k < addedCount; ++k) {
      v = _mm256_add_epi16(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(added[k] + i)));
    }
    for (int k = 0; k < removedCount; ++k) {
      v = _mm256_sub_epi16(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(removed[k] + i)));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), v);
  }
  UpdateRowsScalar(out, in, added, addedCount, removed, removedCount, n, i);
}

__attribute__((target("avx2"))) void ClampAvx2(const i16* in, u8* out, int n) {
  const __m256i top = _mm256_set1_epi8(127);
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + 16));
    // packus clamps to 0..255 and interleaves the 128-bit lanes; the permute restores the order.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_min_epu8(packed, top));
  }
  ClampScalar(in, out, n, i);
}

// Inputs are at most 127 and weights at least -128, so the pairwise sums of maddubs stay
// within 16 bits and never saturate.
__attribute__((target("avx2"))) i32 DotAvx2(const u8* in, const i8* weights, int n) {
  const __m256i ones = _mm256_set1_epi16(1);
  __m256i sum = _mm256_setzero_si256();
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + i));
    sum = _mm256_add_epi32(sum, _mm256_madd_epi16(_mm256_maddubs_epi16(x, w), ones));
  }
  __m128i s = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
  s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));
  s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));
  return _mm_cvtsi128_si32(s) + DotScalar(in, weights, n, i);
}

// Four rows at a time share each load of the inputs; the four sums come out of one reduction.
__attribute__((target("avx2"))) void HiddenLayerAvx2(const u8* in, const i8* weights, const i32* bias, u8* out,
                                                     int n, int rows) {
  const __m256i ones = _mm256_set1_epi16(1);
  const int vectorEnd = n - n % 32;
  int j = 0;
  for (; j + 4 <= rows; j += 4) {
    const i8* w = weights + static_cast<i64>(j) * n;
    __m256i sums[4] = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256(),
                       _mm256_setzero_si256()};
    for (int i = 0; i < vectorEnd; i += 32) {
      const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
      for (int r = 0; r < 4; ++r) {
        const __m256i wr = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + static_cast<i64>(r) * n + i));
        sums[r] = _mm256_add_epi32(sums[r], _mm256_madd_epi16(_mm256_maddubs_epi16(x, wr), ones));
      }
    }
    const __m256i pairs = _mm256_hadd_epi32(_mm256_hadd_epi32(sums[0], sums[1]), _mm256_hadd_epi32(sums[2], sums[3]));
    alignas(16) i32 four[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(four),
                    _mm_add_epi32(_mm256_castsi256_si128(pairs), _mm256_extracti128_si256(pairs, 1)));
    for (int r = 0; r < 4; ++r) {
      const i32 tail = DotScalar(in, w + static_cast<i64>(r) * n, n, vectorEnd);
      out[j + r] = Activate(i64{bias[j + r]} + four[r] + tail);
    }
  }
  for (; j < rows; ++j) out[j] = Activate(i64{bias[j]} + DotAvx2(in, weights + static_cast<i64>(j) * n, n));
}

#endif

i32 Dot(Kernel kernel, const u8* in, const i8* weights, int n) {
#if ZEM_HAS_AVX2_KERNEL
  if (kernel == Kernel::Avx2) return DotAvx2(in, weights, n);
#endif
  (void)kernel;
  return DotScalar(in, weights, n, 0);
}

}  // namespace

bool KernelAvailable(Kernel kernel) {
  if (kernel == Kernel::Scalar) return true;
#if ZEM_HAS_AVX2_KERNEL
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

Kernel BestKernel() { return KernelAvailable(Kernel::Avx2) ? Kernel::Avx2 : Kernel::Scalar; }

void UpdateRows(Kernel kernel, i16* out, const i16* in, const i16* const* added, int addedCount,
                const i16* const* removed, int removedCount, int n) {
#if ZEM_HAS_AVX2_KERNEL
  if (kernel == Kernel::Avx2) return UpdateRowsAvx2(out, in, added, addedCount, removed, removedCount, n);
#endif
  UpdateRowsScalar(out, in, added, addedCount, removed, removedCount, n, 0);
}

void ClampToBytes(Kernel kernel, const i16* in, u8* out, int n) {
#if ZEM_HAS_AVX2_KERNEL
  if (kernel == Kernel::Avx2) return ClampAvx2(in, out, n);
#endif
  ClampScalar(in, out, n, 0);
}

void HiddenLayer(Kernel kernel, const u8* in, const i8* weights, const i32* bias, u8* out, int n, int rows) {
#if ZEM_HAS_AVX2_KERNEL
  if (kernel == Kernel::Avx2) return HiddenLayerAvx2(in, weights, bias, out, n, rows);
#endif
  for (int j = 0; j < rows; ++j) out[j] = Activate(i64{bias[j]} + Dot(kernel, in, weights + static_cast<i64>(j) * n, n));
}

i64 OutputLayer(Kernel kernel, const u8* in, const i8* weights, i32 bias, int n) {
  return i64{bias} + Dot(kernel, in, weights, n);
}

}  // namespace zem::nnue

#include "eval/nnue/simd.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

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

// Row j of a layer in the grouped layout.
i32 GroupedDotScalar(const u8* in, const i8* grouped, int n, int rows, int j) {
  i32 sum = 0;
  for (int g = 0; g < n / 4; ++g) {
    const i8* w = grouped + (static_cast<i64>(g) * rows + j) * 4;
    for (int b = 0; b < 4; ++b) sum += static_cast<i32>(w[b]) * in[4 * g + b];
  }
  return sum;
}

// ---- AVX2 ----

#if ZEM_HAS_AVX2_KERNEL

__attribute__((target("avx2"))) __m256i LoadRows(const i16* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// With the counts fixed the row pointers stay in registers and the loop has no inner loops; a
// move adds one row and takes off one or two.
template <int Added, int Removed>
__attribute__((target("avx2"))) void UpdateFixedRowsAvx2(i16* out, const i16* in, const i16* const* added,
                                                         const i16* const* removed, int n, int& done) {
  const i16* a[Added > 0 ? Added : 1];
  const i16* r[Removed > 0 ? Removed : 1];
  for (int k = 0; k < Added; ++k) a[k] = added[k];
  for (int k = 0; k < Removed; ++k) r[k] = removed[k];
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    __m256i v = LoadRows(in + i);
    for (int k = 0; k < Added; ++k) v = _mm256_add_epi16(v, LoadRows(a[k] + i));
    for (int k = 0; k < Removed; ++k) v = _mm256_sub_epi16(v, LoadRows(r[k] + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), v);
  }
  done = i;
}

__attribute__((target("avx2"))) void UpdateRowsAvx2(i16* out, const i16* in, const i16* const* added, int addedCount,
                                                    const i16* const* removed, int removedCount, int n) {
  int i = 0;
  if (addedCount == 1 && removedCount == 1) {
    UpdateFixedRowsAvx2<1, 1>(out, in, added, removed, n, i);
  } else if (addedCount == 1 && removedCount == 2) {
    UpdateFixedRowsAvx2<1, 2>(out, in, added, removed, n, i);
  } else if (addedCount == 2 && removedCount == 1) {
    UpdateFixedRowsAvx2<2, 1>(out, in, added, removed, n, i);
  } else {
    for (; i + 16 <= n; i += 16) {
      __m256i v = LoadRows(in + i);
      for (int k = 0; k < addedCount; ++k) v = _mm256_add_epi16(v, LoadRows(added[k] + i));
      for (int k = 0; k < removedCount; ++k) v = _mm256_sub_epi16(v, LoadRows(removed[k] + i));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), v);
    }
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

// Eight rows' sums, in order, to their outputs. The bias is first brought within +-2^30: a row's
// products sum to far less than 2^29 in magnitude (at most 2048 inputs of 127 times 128), so a
// larger bias gives 127 or 0 either way, and no addition overflows 32 bits.
__attribute__((target("avx2"))) void ActivateEightAvx2(__m256i sums, const i32* bias, u8* out) {
  const __m256i limit = _mm256_set1_epi32(1 << 30);
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bias));
  const __m256i bounded = _mm256_max_epi32(_mm256_min_epi32(b, limit), _mm256_sub_epi32(_mm256_setzero_si256(), limit));
  const __m256i z = _mm256_srai_epi32(_mm256_add_epi32(sums, bounded), 6);
  const __m256i clamped = _mm256_min_epi32(_mm256_max_epi32(z, _mm256_setzero_si256()), _mm256_set1_epi32(127));
  // The low byte of each 32-bit lane, four to a 128-bit half.
  const __m256i lowBytes =
      _mm256_shuffle_epi8(clamped, _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4,
                                                    8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
  const u32 low = static_cast<u32>(_mm_cvtsi128_si32(_mm256_castsi256_si128(lowBytes)));
  const u32 high = static_cast<u32>(_mm_cvtsi128_si32(_mm256_extracti128_si256(lowBytes, 1)));
  std::memcpy(out, &low, 4);
  std::memcpy(out + 4, &high, 4);
}

// The vector part of the dot products of four rows with the inputs, as four 32-bit sums. Each
// load of the inputs serves the four rows; maddubs pairs neighbouring products in 16 bits, and
// up to `blocks` blocks of them are added there before madd widens them to 32.
__attribute__((target("avx2"))) __m128i FourRowSumsAvx2(const u8* in, const i8* w, int n, int vectorEnd, int blocks) {
  const __m256i ones = _mm256_set1_epi16(1);
  const i8* w0 = w;
  const i8* w1 = w + n;
  const i8* w2 = w + 2 * static_cast<i64>(n);
  const i8* w3 = w + 3 * static_cast<i64>(n);
  __m256i s0 = _mm256_setzero_si256(), s1 = s0, s2 = s0, s3 = s0;
  const int span = 32 * blocks;
  for (int start = 0; start < vectorEnd; start += span) {
    const int end = std::min(vectorEnd, start + span);
    __m256i p0 = _mm256_setzero_si256(), p1 = p0, p2 = p0, p3 = p0;
    for (int i = start; i < end; i += 32) {
      const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
      p0 = _mm256_add_epi16(p0, _mm256_maddubs_epi16(x, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w0 + i))));
      p1 = _mm256_add_epi16(p1, _mm256_maddubs_epi16(x, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w1 + i))));
      p2 = _mm256_add_epi16(p2, _mm256_maddubs_epi16(x, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w2 + i))));
      p3 = _mm256_add_epi16(p3, _mm256_maddubs_epi16(x, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w3 + i))));
    }
    s0 = _mm256_add_epi32(s0, _mm256_madd_epi16(p0, ones));
    s1 = _mm256_add_epi32(s1, _mm256_madd_epi16(p1, ones));
    s2 = _mm256_add_epi32(s2, _mm256_madd_epi16(p2, ones));
    s3 = _mm256_add_epi32(s3, _mm256_madd_epi16(p3, ones));
  }
  const __m256i quads = _mm256_hadd_epi32(_mm256_hadd_epi32(s0, s1), _mm256_hadd_epi32(s2, s3));
  return _mm_add_epi32(_mm256_castsi256_si128(quads), _mm256_extracti128_si256(quads, 1));
}

// Eight rows at a time end in one vector activation; rows left over, and inputs past the last
// whole block of 32, are done one by one.
__attribute__((target("avx2"))) void HiddenLayerAvx2(const u8* in, const i8* weights, const i32* bias, u8* out, int n,
                                                     int rows, int blocks) {
  const int vectorEnd = n - n % 32;
  int j = 0;
  for (; j + 8 <= rows; j += 8) {
    const i8* w = weights + static_cast<i64>(j) * n;
    __m256i sums = _mm256_set_m128i(FourRowSumsAvx2(in, w + 4 * static_cast<i64>(n), n, vectorEnd, blocks),
                                    FourRowSumsAvx2(in, w, n, vectorEnd, blocks));
    if (vectorEnd < n) {
      alignas(32) i32 tails[8];
      for (int r = 0; r < 8; ++r) tails[r] = DotScalar(in, w + static_cast<i64>(r) * n, n, vectorEnd);
      sums = _mm256_add_epi32(sums, _mm256_load_si256(reinterpret_cast<const __m256i*>(tails)));
    }
    ActivateEightAvx2(sums, bias + j, out + j);
  }
  for (; j < rows; ++j) out[j] = Activate(i64{bias[j]} + DotAvx2(in, weights + static_cast<i64>(j) * n, n));
}

// The four input bytes of group g as one 32-bit value, the same in every lane.
__attribute__((target("avx2"))) __m256i BroadcastGroupAvx2(const u8* in, int g) {
  i32 four;
  std::memcpy(&four, in + 4 * g, 4);
  return _mm256_set1_epi32(four);
}

__attribute__((target("avx2"))) __m256i AddGroupAvx2(__m256i sum, __m256i inputs, const i8* weights) {
  const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights));
  return _mm256_add_epi32(sum, _mm256_madd_epi16(_mm256_maddubs_epi16(inputs, w), _mm256_set1_epi16(1)));
}

// Thirty-two rows at a time keep four sums in registers over the groups, then eight at a time,
// then the rows left one by one.
__attribute__((target("avx2"))) void GroupedHiddenLayerAvx2(const u8* in, const i8* grouped, const i32* bias, u8* out,
                                                            int n, int rows) {
  const int groups = n / 4;
  const i64 stride = static_cast<i64>(rows) * 4;
  int j = 0;
  for (; j + 32 <= rows; j += 32) {
    __m256i s0 = _mm256_setzero_si256(), s1 = s0, s2 = s0, s3 = s0;
    for (int g = 0; g < groups; ++g) {
      const __m256i x = BroadcastGroupAvx2(in, g);
      const i8* w = grouped + g * stride + j * 4;
      s0 = AddGroupAvx2(s0, x, w);
      s1 = AddGroupAvx2(s1, x, w + 32);
      s2 = AddGroupAvx2(s2, x, w + 64);
      s3 = AddGroupAvx2(s3, x, w + 96);
    }
    ActivateEightAvx2(s0, bias + j, out + j);
    ActivateEightAvx2(s1, bias + j + 8, out + j + 8);
    ActivateEightAvx2(s2, bias + j + 16, out + j + 16);
    ActivateEightAvx2(s3, bias + j + 24, out + j + 24);
  }
  for (; j + 8 <= rows; j += 8) {
    __m256i sum = _mm256_setzero_si256();
    for (int g = 0; g < groups; ++g) sum = AddGroupAvx2(sum, BroadcastGroupAvx2(in, g), grouped + g * stride + j * 4);
    ActivateEightAvx2(sum, bias + j, out + j);
  }
  for (; j < rows; ++j) out[j] = Activate(i64{bias[j]} + GroupedDotScalar(in, grouped, n, rows, j));
}

// ---- AVX-512 VNNI ----

#define ZEM_VNNI_TARGET __attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512vnni")))

// GCC 12's AVX-512 headers fill the unused operand of an extraction with a value made from
// itself, which its own flow analysis then reports.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Eight rows' 16-lane sums to one vector of their totals, in row order.
ZEM_VNNI_TARGET __m256i EightRowTotalsVnni(const __m512i* sums) {
  __m256i halves[8];
  for (int r = 0; r < 8; ++r) {
    halves[r] = _mm256_add_epi32(_mm512_castsi512_si256(sums[r]), _mm512_extracti64x4_epi64(sums[r], 1));
  }
  const __m256i low =
      _mm256_hadd_epi32(_mm256_hadd_epi32(halves[0], halves[1]), _mm256_hadd_epi32(halves[2], halves[3]));
  const __m256i high =
      _mm256_hadd_epi32(_mm256_hadd_epi32(halves[4], halves[5]), _mm256_hadd_epi32(halves[6], halves[7]));
  // low holds rows 0-3 from each 128-bit half of the sums, high rows 4-7.
  return _mm256_add_epi32(_mm256_permute2x128_si256(low, high, 0x20), _mm256_permute2x128_si256(low, high, 0x31));
}

// dpbusd adds four products of an input byte and a signed weight into each 32-bit lane without
// saturating: the work of maddubs, madd and add in one instruction, 64 inputs at a time. The
// inputs past the last whole 64 are read through a mask, which makes the missing bytes zero.
ZEM_VNNI_TARGET void HiddenLayerVnni(const u8* in, const i8* weights, const i32* bias, u8* out, int n, int rows) {
  const int whole = n - n % 64;
  const __mmask64 tail = n % 64 == 0 ? 0 : ~u64{0} >> (64 - n % 64);
  int j = 0;
  for (; j + 8 <= rows; j += 8) {
    const i8* w = weights + static_cast<i64>(j) * n;
    __m512i sums[8];
    for (__m512i& sum : sums) sum = _mm512_setzero_si512();
    for (int i = 0; i < whole; i += 64) {
      const __m512i x = _mm512_loadu_si512(in + i);
      for (int r = 0; r < 8; ++r)
        sums[r] = _mm512_dpbusd_epi32(sums[r], x, _mm512_loadu_si512(w + static_cast<i64>(r) * n + i));
    }
    if (tail != 0) {
      const __m512i x = _mm512_maskz_loadu_epi8(tail, in + whole);
      for (int r = 0; r < 8; ++r) {
        sums[r] = _mm512_dpbusd_epi32(sums[r], x, _mm512_maskz_loadu_epi8(tail, w + static_cast<i64>(r) * n + whole));
      }
    }
    ActivateEightAvx2(EightRowTotalsVnni(sums), bias + j, out + j);
  }
  for (; j < rows; ++j) {
    const i8* w = weights + static_cast<i64>(j) * n;
    __m512i sum = _mm512_setzero_si512();
    for (int i = 0; i < whole; i += 64) {
      sum = _mm512_dpbusd_epi32(sum, _mm512_loadu_si512(in + i), _mm512_loadu_si512(w + i));
    }
    if (tail != 0) {
      sum =
          _mm512_dpbusd_epi32(sum, _mm512_maskz_loadu_epi8(tail, in + whole), _mm512_maskz_loadu_epi8(tail, w + whole));
    }
    out[j] = Activate(i64{bias[j]} + _mm512_reduce_add_epi32(sum));
  }
}

// Sixteen rows' sums to their outputs, where `rowMask` has a bit for each row that exists; the
// bias is bounded as ActivateEightAvx2 explains.
ZEM_VNNI_TARGET void ActivateSixteenVnni(__m512i sums, const i32* bias, __mmask16 rowMask, u8* out) {
  const __m512i limit = _mm512_set1_epi32(1 << 30);
  const __m512i b = _mm512_maskz_loadu_epi32(rowMask, bias);
  const __m512i bounded = _mm512_max_epi32(_mm512_min_epi32(b, limit), _mm512_sub_epi32(_mm512_setzero_si512(), limit));
  const __m512i z = _mm512_srai_epi32(_mm512_add_epi32(sums, bounded), 6);
  const __m512i clamped = _mm512_min_epi32(_mm512_max_epi32(z, _mm512_setzero_si512()), _mm512_set1_epi32(127));
  _mm_mask_storeu_epi8(out, rowMask, _mm512_cvtepi32_epi8(clamped));
}

// Thirty-two rows at a time in two registers, the rows past the end masked off; two groups per
// step into separate sums, so that each dpbusd waits on the one before it half as often.
ZEM_VNNI_TARGET void GroupedHiddenLayerVnni(const u8* in, const i8* grouped, const i32* bias, u8* out, int n,
                                            int rows) {
  const int groups = n / 4;
  const i64 stride = static_cast<i64>(rows) * 4;
  for (int j = 0; j < rows; j += 32) {
    const int low = std::min(16, rows - j);
    const int high = std::clamp(rows - j - 16, 0, 16);
    const __mmask16 lowRows = static_cast<__mmask16>((1u << low) - 1);
    const __mmask16 highRows = static_cast<__mmask16>((1u << high) - 1);
    const __mmask64 lowBytes = low == 16 ? ~u64{0} : (u64{1} << (4 * low)) - 1;
    const __mmask64 highBytes = high == 16 ? ~u64{0} : (u64{1} << (4 * high)) - 1;
    const i8* w = grouped + j * 4;
    __m512i a0 = _mm512_setzero_si512(), a1 = a0, b0 = a0, b1 = a0;
    int g = 0;
    for (; g + 2 <= groups; g += 2) {
      i32 first, second;
      std::memcpy(&first, in + 4 * g, 4);
      std::memcpy(&second, in + 4 * g + 4, 4);
      const __m512i x = _mm512_set1_epi32(first);
      const __m512i y = _mm512_set1_epi32(second);
      a0 = _mm512_dpbusd_epi32(a0, x, _mm512_maskz_loadu_epi8(lowBytes, w + g * stride));
      a1 = _mm512_dpbusd_epi32(a1, x, _mm512_maskz_loadu_epi8(highBytes, w + g * stride + 64));
      b0 = _mm512_dpbusd_epi32(b0, y, _mm512_maskz_loadu_epi8(lowBytes, w + (g + 1) * stride));
      b1 = _mm512_dpbusd_epi32(b1, y, _mm512_maskz_loadu_epi8(highBytes, w + (g + 1) * stride + 64));
    }
    if (g < groups) {
      i32 last;
      std::memcpy(&last, in + 4 * g, 4);
      const __m512i x = _mm512_set1_epi32(last);
      a0 = _mm512_dpbusd_epi32(a0, x, _mm512_maskz_loadu_epi8(lowBytes, w + g * stride));
      a1 = _mm512_dpbusd_epi32(a1, x, _mm512_maskz_loadu_epi8(highBytes, w + g * stride + 64));
    }
    ActivateSixteenVnni(_mm512_add_epi32(a0, b0), bias + j, lowRows, out + j);
    if (high > 0) ActivateSixteenVnni(_mm512_add_epi32(a1, b1), bias + j + 16, highRows, out + j + 16);
  }
}

// The accumulator update of UpdateRowsAvx2, 32 lanes at a time.
template <int Added, int Removed>
ZEM_VNNI_TARGET void UpdateFixedRowsVnni(i16* out, const i16* in, const i16* const* added, const i16* const* removed,
                                         int n, int& done) {
  const i16* a[Added > 0 ? Added : 1];
  const i16* r[Removed > 0 ? Removed : 1];
  for (int k = 0; k < Added; ++k) a[k] = added[k];
  for (int k = 0; k < Removed; ++k) r[k] = removed[k];
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    __m512i v = _mm512_loadu_si512(in + i);
    for (int k = 0; k < Added; ++k) v = _mm512_add_epi16(v, _mm512_loadu_si512(a[k] + i));
    for (int k = 0; k < Removed; ++k) v = _mm512_sub_epi16(v, _mm512_loadu_si512(r[k] + i));
    _mm512_storeu_si512(out + i, v);
  }
  done = i;
}

ZEM_VNNI_TARGET void UpdateRowsVnni(i16* out, const i16* in, const i16* const* added, int addedCount,
                                    const i16* const* removed, int removedCount, int n) {
  int i = 0;
  if (addedCount == 1 && removedCount == 1) {
    UpdateFixedRowsVnni<1, 1>(out, in, added, removed, n, i);
  } else if (addedCount == 1 && removedCount == 2) {
    UpdateFixedRowsVnni<1, 2>(out, in, added, removed, n, i);
  } else {
    return UpdateRowsAvx2(out, in, added, addedCount, removed, removedCount, n);
  }
  UpdateRowsScalar(out, in, added, addedCount, removed, removedCount, n, i);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#endif

i32 Dot(Kernel kernel, const u8* in, const i8* weights, int n) {
#if ZEM_HAS_AVX2_KERNEL
  if (kernel != Kernel::Scalar) return DotAvx2(in, weights, n);
#endif
  (void)kernel;
  return DotScalar(in, weights, n, 0);
}

}  // namespace

bool KernelAvailable(Kernel kernel) {
  if (kernel == Kernel::Scalar) return true;
#if ZEM_HAS_AVX2_KERNEL
  const bool avx2 = __builtin_cpu_supports("avx2");
  if (kernel == Kernel::Avx2) return avx2;
  return avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vnni");
#else
  return false;
#endif
}

Kernel BestKernel() {
  for (const Kernel kernel : {Kernel::Avx512Vnni, Kernel::Avx2}) {
    if (KernelAvailable(kernel)) return kernel;
  }
  return Kernel::Scalar;
}

void UpdateRows(Kernel kernel, i16* out, const i16* in, const i16* const* added, int addedCount,
                const i16* const* removed, int removedCount, int n) {
#if ZEM_HAS_AVX2_KERNEL
  if (kernel == Kernel::Avx512Vnni) return UpdateRowsVnni(out, in, added, addedCount, removed, removedCount, n);
  if (kernel == Kernel::Avx2) return UpdateRowsAvx2(out, in, added, addedCount, removed, removedCount, n);
#endif
  UpdateRowsScalar(out, in, added, addedCount, removed, removedCount, n, 0);
}

void ClampToBytes(Kernel kernel, const i16* in, u8* out, int n) {
#if ZEM_HAS_AVX2_KERNEL
  if (kernel != Kernel::Scalar) return ClampAvx2(in, out, n);
#endif
  ClampScalar(in, out, n, 0);
}

void HiddenLayer(Kernel kernel, const u8* in, const i8* weights, const i32* bias, u8* out, int n, int rows,
                 int sixteenBitBlocks) {
#if ZEM_HAS_AVX2_KERNEL
  if (kernel == Kernel::Avx512Vnni) return HiddenLayerVnni(in, weights, bias, out, n, rows);
  if (kernel == Kernel::Avx2) return HiddenLayerAvx2(in, weights, bias, out, n, rows, std::max(1, sixteenBitBlocks));
#endif
  (void)sixteenBitBlocks;
  for (int j = 0; j < rows; ++j)
    out[j] = Activate(i64{bias[j]} + Dot(kernel, in, weights + static_cast<i64>(j) * n, n));
}

int SixteenBitBlocks(const i8* weights, int n, int rows) {
  // Lane k of block b holds the products of inputs 32b + 2k and 32b + 2k + 1; a run of blocks
  // starts at a multiple of its length. The longest run whose lanes all stay within 16 bits.
  const int blocksInRow = n / 32;
  auto fits = [&](int run) {
    for (int j = 0; j < rows; ++j) {
      const i8* row = weights + static_cast<i64>(j) * n;
      for (int start = 0; start < blocksInRow; start += run) {
        for (int lane = 0; lane < 16; ++lane) {
          int bound = 0;
          for (int b = start; b < std::min(blocksInRow, start + run); ++b) {
            bound += 127 * (std::abs(row[32 * b + 2 * lane]) + std::abs(row[32 * b + 2 * lane + 1]));
          }
          if (bound > 32767) return false;
        }
      }
    }
    return true;
  };
  for (int run = blocksInRow; run > 1; --run) {
    if (fits(run)) return run;
  }
  return 1;
}

CacheAlignedVector<i8> GroupWeightsByInput(const i8* weights, int n, int rows) {
  if (n % 4 != 0) return {};
  CacheAlignedVector<i8> grouped(static_cast<std::size_t>(n) * rows);
  for (int g = 0; g < n / 4; ++g) {
    for (int j = 0; j < rows; ++j) {
      for (int b = 0; b < 4; ++b) {
        grouped[(static_cast<std::size_t>(g) * rows + j) * 4 + b] =
            weights[static_cast<std::size_t>(j) * n + 4 * g + b];
      }
    }
  }
  return grouped;
}

void GroupedHiddenLayer(Kernel kernel, const u8* in, const i8* groupedWeights, const i32* bias, u8* out, int n,
                        int rows) {
#if ZEM_HAS_AVX2_KERNEL
  if (kernel == Kernel::Avx512Vnni) return GroupedHiddenLayerVnni(in, groupedWeights, bias, out, n, rows);
  if (kernel == Kernel::Avx2) return GroupedHiddenLayerAvx2(in, groupedWeights, bias, out, n, rows);
#endif
  for (int j = 0; j < rows; ++j) out[j] = Activate(i64{bias[j]} + GroupedDotScalar(in, groupedWeights, n, rows, j));
}

i64 OutputLayer(Kernel kernel, const u8* in, const i8* weights, i32 bias, int n) {
  return i64{bias} + Dot(kernel, in, weights, n);
}

}  // namespace zem::nnue

/*
 * Computes one stereo output frame as two weighted sums that share their weights, each weight
 * interpolated between a kernel row and the next phase. There is a portable form and, on x86-64
 * builds, an AVX2 one; PolyphaseDot picks between them on its first call and hands out the same
 * pointer from then on. The two add in a different order and round differently, so their results
 * can differ in the last bits.
 */
#include "engine/polyphase_dot.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace turnova {

// `row` must hold 2 * `taps` floats, the weights and then their changes. The loop takes four taps
// a step, so a count that is no multiple of 4 would read past the end.
StereoSum PolyphaseDotPortable(const float* row, float fraction, const float* left,
                               const float* right, int taps) {
  const float* change = row + taps;
  // Independent partial sums, so the additions do not wait on each other; the compiler makes
  // one vector of each four (SSE2 on any x86-64 processor).
  float sumLeft[4] = {};
  float sumRight[4] = {};
  for (int j = 0; j < taps; j += 4) {
    for (int k = 0; k < 4; ++k) {
      const float weight = row[j + k] + change[j + k] * fraction;
      sumLeft[k] += weight * left[j + k];
      sumRight[k] += weight * right[j + k];
    }
  }
  return {(sumLeft[0] + sumLeft[1]) + (sumLeft[2] + sumLeft[3]),
          (sumRight[0] + sumRight[1]) + (sumRight[2] + sumRight[3])};
}

#if defined(__x86_64__)

namespace {

// The target attribute lets this one function use AVX2 and FMA while the rest of the file is built
// for the baseline processor. It must therefore be reached only through PolyphaseDotVector, which
// checks the processor first. The loads are unaligned, so the arrays need no special alignment.
__attribute__((target("avx2,fma"))) StereoSum PolyphaseDotAvx2(const float* row, float fraction,
                                                               const float* left,
                                                               const float* right, int taps) {
  const float* change = row + taps;
  const __m256 by = _mm256_set1_ps(fraction);
  // Eight taps a step, each step into its own pair of sums (one a side) out of four, so that
  // eight chains of fused multiply-adds overlap.
  __m256 left0 = _mm256_setzero_ps();
  __m256 left1 = _mm256_setzero_ps();
  __m256 left2 = _mm256_setzero_ps();
  __m256 left3 = _mm256_setzero_ps();
  __m256 right0 = _mm256_setzero_ps();
  __m256 right1 = _mm256_setzero_ps();
  __m256 right2 = _mm256_setzero_ps();
  __m256 right3 = _mm256_setzero_ps();
  int j = 0;
  for (; j + 32 <= taps; j += 32) {
    const __m256 weight0 =
        _mm256_fmadd_ps(_mm256_loadu_ps(change + j), by, _mm256_loadu_ps(row + j));
    const __m256 weight1 =
        _mm256_fmadd_ps(_mm256_loadu_ps(change + j + 8), by, _mm256_loadu_ps(row + j + 8));
    const __m256 weight2 =
        _mm256_fmadd_ps(_mm256_loadu_ps(change + j + 16), by, _mm256_loadu_ps(row + j + 16));
    const __m256 weight3 =
        _mm256_fmadd_ps(_mm256_loadu_ps(change + j + 24), by, _mm256_loadu_ps(row + j + 24));
    left0 = _mm256_fmadd_ps(weight0, _mm256_loadu_ps(left + j), left0);
    right0 = _mm256_fmadd_ps(weight0, _mm256_loadu_ps(right + j), right0);
    left1 = _mm256_fmadd_ps(weight1, _mm256_loadu_ps(left + j + 8), left1);
    right1 = _mm256_fmadd_ps(weight1, _mm256_loadu_ps(right + j + 8), right1);
    left2 = _mm256_fmadd_ps(weight2, _mm256_loadu_ps(left + j + 16), left2);
    right2 = _mm256_fmadd_ps(weight2, _mm256_loadu_ps(right + j + 16), right2);
    left3 = _mm256_fmadd_ps(weight3, _mm256_loadu_ps(left + j + 24), left3);
    right3 = _mm256_fmadd_ps(weight3, _mm256_loadu_ps(right + j + 24), right3);
  }
  // With `taps` a multiple of 16, what is left here is exactly 16: 48 taps make one pass of the
  // loop and then this block. Any other remainder would be summed wrongly or read past the arrays.
  if (j < taps) {
    const __m256 weight0 =
        _mm256_fmadd_ps(_mm256_loadu_ps(change + j), by, _mm256_loadu_ps(row + j));
    const __m256 weight1 =
        _mm256_fmadd_ps(_mm256_loadu_ps(change + j + 8), by, _mm256_loadu_ps(row + j + 8));
    left0 = _mm256_fmadd_ps(weight0, _mm256_loadu_ps(left + j), left0);
    right0 = _mm256_fmadd_ps(weight0, _mm256_loadu_ps(right + j), right0);
    left1 = _mm256_fmadd_ps(weight1, _mm256_loadu_ps(left + j + 8), left1);
    right1 = _mm256_fmadd_ps(weight1, _mm256_loadu_ps(right + j + 8), right1);
  }
  const __m256 leftSum = _mm256_add_ps(_mm256_add_ps(left0, left1), _mm256_add_ps(left2, left3));
  const __m256 rightSum =
      _mm256_add_ps(_mm256_add_ps(right0, right1), _mm256_add_ps(right2, right3));
  // Both sides reduced together: pairs of each side, then its halves, then [left, right, ...].
  const __m256 pairs = _mm256_hadd_ps(leftSum, rightSum);
  // The horizontal add works within each 128-bit half, so both halves of `pairs` hold two left
  // sums followed by two right ones. Adding the halves keeps that order, and the next step leaves
  // left in element 0 and right in element 1.
  const __m128 quads = _mm_add_ps(_mm256_castps256_ps128(pairs), _mm256_extractf128_ps(pairs, 1));
  const __m128 sides = _mm_hadd_ps(quads, quads);
  return {_mm_cvtss_f32(sides), _mm_cvtss_f32(_mm_shuffle_ps(sides, sides, 1))};
}

}  // namespace

// The processor is asked once, on the first call; later calls reuse the answer.
PolyphaseDotFunction PolyphaseDotVector() {
  static const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return supported ? PolyphaseDotAvx2 : nullptr;
}

#else

// Null makes PolyphaseDot fall back to the portable form.
PolyphaseDotFunction PolyphaseDotVector() { return nullptr; }

#endif

PolyphaseDotFunction PolyphaseDot() {
  static const PolyphaseDotFunction chosen =
      PolyphaseDotVector() != nullptr ? PolyphaseDotVector() : PolyphaseDotPortable;
  return chosen;
}

}  // namespace turnova

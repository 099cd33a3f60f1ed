#include "engine/polyphase_dot.h"

#include <initializer_list>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace turnova {

StereoSum PolyphaseDotPortable(const float* row, float fraction, const float* left,
                               const float* right, int taps) {
  const float* change = row + taps;
  // Independent partial sums, so the additions do not wait on each other.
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

float Total(__m128 sum) {
  const __m128 pair = _mm_add_ps(sum, _mm_movehl_ps(sum, sum));
  return _mm_cvtss_f32(_mm_add_ss(pair, _mm_shuffle_ps(pair, pair, 1)));
}

__attribute__((target("avx2,fma"))) float Total(__m256 sum) {
  return Total(_mm_add_ps(_mm256_castps256_ps128(sum), _mm256_extractf128_ps(sum, 1)));
}

// Every x86-64 processor has SSE2: four taps a step, eight taps a round into four sums.
StereoSum PolyphaseDotSse2Form(const float* row, float fraction, const float* left,
                               const float* right, int taps) {
  const float* change = row + taps;
  const __m128 by = _mm_set1_ps(fraction);
  __m128 left0 = _mm_setzero_ps();
  __m128 left1 = _mm_setzero_ps();
  __m128 right0 = _mm_setzero_ps();
  __m128 right1 = _mm_setzero_ps();
  for (int j = 0; j < taps; j += 8) {
    const __m128 weight0 =
        _mm_add_ps(_mm_loadu_ps(row + j), _mm_mul_ps(_mm_loadu_ps(change + j), by));
    const __m128 weight1 =
        _mm_add_ps(_mm_loadu_ps(row + j + 4), _mm_mul_ps(_mm_loadu_ps(change + j + 4), by));
    left0 = _mm_add_ps(left0, _mm_mul_ps(weight0, _mm_loadu_ps(left + j)));
    right0 = _mm_add_ps(right0, _mm_mul_ps(weight0, _mm_loadu_ps(right + j)));
    left1 = _mm_add_ps(left1, _mm_mul_ps(weight1, _mm_loadu_ps(left + j + 4)));
    right1 = _mm_add_ps(right1, _mm_mul_ps(weight1, _mm_loadu_ps(right + j + 4)));
  }
  return {Total(_mm_add_ps(left0, left1)), Total(_mm_add_ps(right0, right1))};
}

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
  return {Total(_mm256_add_ps(_mm256_add_ps(left0, left1), _mm256_add_ps(left2, left3))),
          Total(_mm256_add_ps(_mm256_add_ps(right0, right1), _mm256_add_ps(right2, right3)))};
}

}  // namespace

PolyphaseDotFunction PolyphaseDotAvx2Fma() {
  static const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return supported ? PolyphaseDotAvx2 : nullptr;
}

PolyphaseDotFunction PolyphaseDotSse2() { return PolyphaseDotSse2Form; }

#else

PolyphaseDotFunction PolyphaseDotAvx2Fma() { return nullptr; }
PolyphaseDotFunction PolyphaseDotSse2() { return nullptr; }

#endif

PolyphaseDotFunction PolyphaseDot() {
  for (const PolyphaseDotFunction form : {PolyphaseDotAvx2Fma(), PolyphaseDotSse2()}) {
    if (form != nullptr) return form;
  }
  return PolyphaseDotPortable;
}

}  // namespace turnova

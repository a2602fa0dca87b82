// Deterministic sample blocks with margins for the benchmarks.
#pragma once

#include "TLibCommon/TypeDef.h"

#include <cstdint>
#include <random>
#include <vector>

namespace kestbench
{
constexpr int MARGIN = 8; // room for the 8-tap filters on every side
constexpr int PLANE_SIDE = 64 + 2 * MARGIN;

// A plane of random samples at a bit depth; origin() is the block position inside the margins.
class BenchPlane
{
public:
  BenchPlane(int bitDepth, uint32_t seed) : m_samples(PLANE_SIDE * PLANE_SIDE)
  {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> sample(0, (1 << bitDepth) - 1);
    for (Sample& s : m_samples)
    {
      s = Sample(sample(rng));
    }
  }

  const Sample* origin() const { return m_samples.data() + MARGIN * PLANE_SIDE + MARGIN; }
  Sample* origin() { return m_samples.data() + MARGIN * PLANE_SIDE + MARGIN; }
  static constexpr int stride() { return PLANE_SIDE; }

private:
  std::vector<Sample> m_samples;
};
} // namespace kestbench

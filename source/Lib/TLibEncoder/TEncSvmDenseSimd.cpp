// The SSE4.1 and AVX2 estimates of TEncSvmDense.h: compiled for their level by the target
// pragma, run only where the CPU has it.
#include "TEncSvmDense.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#pragma GCC push_options
#pragma GCC target("sse4.1")
namespace
{
namespace Sse41
{
constexpr int SVM_SIMD_WIDTH = 2;
#include "TEncSvmDenseSimd.h"
} // namespace Sse41
} // namespace
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx2")
namespace
{
namespace Avx2
{
constexpr int SVM_SIMD_WIDTH = 4;
#include "TEncSvmDenseSimd.h"
} // namespace Avx2
} // namespace
#pragma GCC pop_options

DenseSvmEstimate denseSvmEstimate(CpuLevel level)
{
  switch (level)
  {
  case CpuLevel::AVX2: return Avx2::denseEstimate;
  case CpuLevel::SSE41: return Sse41::denseEstimate;
  default: return nullptr;
  }
}

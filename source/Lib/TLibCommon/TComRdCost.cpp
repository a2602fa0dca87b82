/*
 * Combines rate and distortion into costs and fills DtParam records for the distortion kernels.
 * setLagrangeMultiplier derives two motion lambdas, pickMotionLambdaForCu copies one of them into
 * the active lambda, and the motion-vector costs read that copy, so the pick has to be repeated
 * after a new multiplier is set. The prepare methods choose a kernel by block width and leave
 * running it to the caller, whereas measureBlockDistortion does both.
 */
#include "TComRdCost.h"

#include "CommonDef.h"
#include "TComAssert.h"

#include <cmath>

namespace
{
// The own SAD kernels of widths 12, 24 and 48 in the runs starting at sad12 (12, 24, 48).
int sadSlotWithOddWidths(int kind, int sad12, int width)
{
  switch (width)
  {
  case 12: return sad12;
  case 24: return sad12 + 1;
  case 48: return sad12 + 2;
  default: return distortionSlotForWidth(kind, width);
  }
}
} // namespace

TComRdCost::TComRdCost()
{
  m_cMvCostPredictor.setZero();
  setupDistortionKernels();
}

// Leaves the multiplier's lambdas, the chroma weights and the kernel table alone. A cost mode
// chosen earlier is lost, so setCostMode has to follow this call.
void TComRdCost::setupDistortionKernels()
{
  m_eCostMode = COST_STANDARD_LOSSY;
  m_dActiveMotionLambda = 0.0;
  m_iMvCostShift = 0;
}

void TComRdCost::setLagrangeMultiplier(double lambda, const int bitDepths[NUM_CHANNEL_TYPES])
{
  m_dRdLambda = lambda;
  m_dRdLambdaRoot = std::sqrt(lambda);
  m_adSadMotionLambda[0] = m_dRdLambdaRoot * MOTION_LAMBDA_SCALE;

  // 0.57 x 2^((QP' - 12 - 6 x (bitDepth - 8)) / 3) at the lossless test QP'.
  const int exponentTimes3 = LOSSLESS_AND_MIXED_LOSSLESS_RD_COST_TEST_QP_PRIME - 12 - 6 * (bitDepths[CHANNEL_LUMA] - 8);
  // Dividing by 3.0 keeps the fraction of the exponent. At 8 bits exponentTimes3 is 4 - 12 - 0 =
  // -8, which gives a lambda of about 0.09 with a root of about 0.3.
  const double losslessLambda = 0.57 * std::pow(2.0, exponentTimes3 / 3.0);
  m_adSadMotionLambda[1] = std::sqrt(losslessLambda) * MOTION_LAMBDA_SCALE;
}

double TComRdCost::combineCost(double bits, double distortion, DistKind kind) const
{
  // The lossless form is the lossy one divided by lambda, so both rank candidates alike, but their
  // values must not be mixed: distortion 100, 10 bits and lambda 4 give 140 or 35. The division
  // needs a non-zero lambda.
  const bool lossy = m_eCostMode == COST_STANDARD_LOSSY;
  switch (kind)
  {
  case DIST_DEFAULT: return lossy ? distortion + m_dRdLambda * bits : distortion / m_dRdLambda + bits;
  case DIST_SSE_FRAME: return lossy ? distortion + m_dSseFrameLambda * bits : distortion / m_dSseFrameLambda + bits;
  case DIST_SAD:
    return lossy ? distortion + m_adSadMotionLambda[0] * bits / MOTION_LAMBDA_SCALE
                 : distortion * MOTION_LAMBDA_SCALE / m_adSadMotionLambda[0] + bits;
  default: TCOM_ASSERT(0);
  }
}

void TComRdCost::pickMotionLambdaForCu(bool transquantBypass)
{
  // Entry 1 needs both conditions; a bypassed CU in another cost mode still gets entry 0.
  const bool lossless = transquantBypass && m_eCostMode == COST_MIXED_LOSSLESS_LOSSY_CODING;
  m_dActiveMotionLambda = m_adSadMotionLambda[lossless ? 1 : 0];
}

void TComRdCost::prepareDtParamForPattern(const TComPattern& pattern, const Sample* cand, int candStride,
                                          DtParam& dtParam) const
{
  // iStep and iBitDepth are not written here, so they keep what the caller's record holds.
  dtParam.pOrgBlk = pattern.m_pOrigin;
  dtParam.iOrgStride = pattern.m_iStride;
  dtParam.iCols = pattern.m_iWidth;
  dtParam.iRows = pattern.m_iHeight;
  dtParam.pCandBlk = cand;
  dtParam.iCandStride = candStride;
  dtParam.pfnKernel = getKernel(sadSlotWithOddWidths(DIST_SAD, DIST_SAD12, dtParam.iCols));
  dtParam.uiEarlyExitLimit = DT_NO_EARLY_EXIT;
  dtParam.iSubShift = 0;
}

void TComRdCost::prepareDtParamForSubpel(const TComPattern& pattern, const Sample* cand, int candStride,
                                         DtParam& dtParam, bool useHadamard) const
{
  // Has to come first, because it also stores a DIST_SAD kernel that the last assignment below
  // replaces.
  prepareDtParamForPattern(pattern, cand, candStride, dtParam);
  dtParam.iStep = 1;
  dtParam.pfnKernel = useHadamard ? xKernelForWidth(DIST_HADS, dtParam.iCols)
                                  : getKernel(sadSlotWithOddWidths(DIST_SADS, DIST_SADS12, dtParam.iCols));
}

void TComRdCost::prepareDtParamBySize(int width, int height, DistKind kind, DtParam& dtParam) const
{
  dtParam.iCols = width;
  dtParam.iRows = height;
  // A power of two from 4 to 64 selects slot kind + log2(width) - 1, so 16 gives kind + 3; a width
  // such as 12 uses slot kind itself. Block pointers, strides, step and bit depth remain for the
  // caller to fill.
  dtParam.pfnKernel = xKernelForWidth(kind, width);
  dtParam.iSubShift = 0;
  dtParam.uiEarlyExitLimit = DT_NO_EARLY_EXIT;
}

void TComRdCost::prepareDtParamForBlocks(DtParam& dtParam, int bitDepth, const Sample* blockA, int strideA,
                                         const Sample* blockB, int strideB, int width, int height,
                                         bool useHadamard) const
{
  dtParam.pOrgBlk = blockA;
  dtParam.iOrgStride = strideA;
  dtParam.pCandBlk = blockB;
  dtParam.iCandStride = strideB;
  dtParam.iCols = width;
  dtParam.iRows = height;
  dtParam.iBitDepth = bitDepth;
  dtParam.iStep = 1;
  dtParam.iSubShift = 0;
  dtParam.uiEarlyExitLimit = DT_NO_EARLY_EXIT;
  dtParam.pfnKernel = xKernelForWidth(useHadamard ? DIST_HADS : DIST_SADS, width);
}

Distortion TComRdCost::measureBlockDistortion(int bitDepth, const Sample* cand, int candStride, const Sample* org,
                                              int orgStride, int width, int height, ColourComponent comp,
                                              DistKind kind) const
{
  DtParam dtParam;
  dtParam.pOrgBlk = org;
  dtParam.pCandBlk = cand;
  dtParam.iOrgStride = orgStride;
  dtParam.iCandStride = candStride;
  dtParam.iCols = width;
  dtParam.iRows = height;
  dtParam.iBitDepth = bitDepth;
  dtParam.pfnKernel = xKernelForWidth(kind, width);
  TCOM_ASSERT(dtParam.pfnKernel != nullptr);

  const Distortion distortion = dtParam.pfnKernel(&dtParam);
  if (isChromaComponent(comp))
  {
    // The product is cut to an integer: 101 with weight 0.5 gives 50.
    return static_cast<Distortion>(double(distortion) * m_adCompDistWeight[comp]);
  }
  return distortion;
}

Distortion TComRdCost::hadamardCostOfBlock(int bitDepth, const Sample* blockA, int strideA, const Sample* blockB,
                                           int strideB, int width, int height)
{
  using DistortionKernels::xHadamard4x4;
  using DistortionKernels::xHadamard8x8;
  Distortion sum = 0;
  // A 16x8 block takes two 8x8 transforms, a 12x8 block six 4x4 ones.
  if (width % 8 == 0 && height % 8 == 0)
  {
    for (int y = 0; y < height; y += 8)
    {
      for (int x = 0; x < width; x += 8)
      {
        sum += xHadamard8x8(blockA + y * strideA + x, blockB + y * strideB + x, strideA, strideB, 1);
      }
    }
  }
  else
  {
    TCOM_ASSERT((width % 4) == 0 && (height % 4) == 0);
    for (int y = 0; y < height; y += 4)
    {
      for (int x = 0; x < width; x += 4)
      {
        sum += xHadamard4x4(blockA + y * strideA + x, blockB + y * strideB + x, strideA, strideB, 1);
      }
    }
  }
  // Shifting the total once loses less to rounding than shifting each tile. At 10 bits a sum of
  // 1000 becomes 250; bitDepth must be at least 8.
  return sum >> (bitDepth - 8);
}

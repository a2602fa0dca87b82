// Half- and quarter-sample refinement of an integer motion vector: the reference block is
// interpolated once per step at every phase the step needs, then nine offsets are tested.
#include "TLibEncoder/TEncSearch.h"

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComInterpolationFilter.h"
#include "TLibCommon/TComKernels.h"
#include "TLibCommon/TComRdCost.h"
#include "TLibEncoder/TEncCfg.h"

namespace
{
// Offsets in the tie-break order of each step.
constexpr TComMotionVector g_mvRefineHalfPattern[9] = {{0, 0},   {0, -1}, {0, 1},  {-1, 0}, {1, 0},
                                                       {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
// The upper diagonals come before left and right here, unlike in the half-sample order. A
// candidate wins only with a strictly lower cost, so the earlier of two equal ones is kept and
// reordering a table changes the vectors chosen.
constexpr TComMotionVector g_mvRefineQuarterPattern[9] = {{0, 0},  {0, -1}, {0, 1},  {-1, -1}, {1, -1},
                                                          {-1, 0}, {1, 0},  {-1, 1}, {1, 1}};
constexpr int LUMA_HALF_TAPS = 4; // rows above the block the 8-tap filter reads, plus one
} // namespace

// Runs a half-sample step around rcMvInt, then a quarter-sample step around its winner. On return
// rcMvHalf and rcMvQter hold offsets from -1 to 1, not full vectors: the result in quarter samples
// is (rcMvInt << 2) + (rcMvHalf << 1) + rcMvQter. With components 3, -1 and 1 that is 12 - 2 + 1 =
// 11. ruiCost receives the cost of that final vector.
void TEncSearch::xFractionalSearch(bool bIsLosslessCoded, const TComPattern& pattern, const Sample* piRefY,
                                   int iRefStride, const TComMotionVector& rcMvInt, TComMotionVector& rcMvHalf,
                                   TComMotionVector& rcMvQter, Distortion& ruiCost)
{
  TComPattern refPattern;
  refPattern.initRoi(piRefY + rcMvInt.getHor() + rcMvInt.getVer() * iRefStride, pattern.m_iWidth, pattern.m_iHeight,
                     iRefStride, pattern.m_iBitDepth);
  xInterpolateHalfPel(refPattern);

  rcMvHalf = rcMvInt << 1;
  ruiCost = xRefineFractional(pattern, TComMotionVector(), 2, rcMvHalf, !bIsLosslessCoded, DT_NO_EARLY_EXIT);

  // Vectors are priced in quarter samples from here on, so no shift is left to apply. The
  // half-sample step above ran with the shift the caller had set.
  m_rdCost->setMvCostShift(0);
  xInterpolateQuarterPel(refPattern, rcMvHalf);
  // rcMvHalf is only an offset by now, so the integer vector has to be added again before scaling.
  rcMvQter = ((rcMvInt << 1) + rcMvHalf) << 1;
  // The centre of the quarter-sample step is the best half-sample point, already costed.
  ruiCost = xRefineFractional(pattern, rcMvHalf << 1, 1, rcMvQter, !bIsLosslessCoded, ruiCost);
}

// Fills blocks [0][0], [0][2], [2][0] and [2][2], indexed by vertical, then horizontal phase in
// quarter samples. Along a half phase a block starts at -0.5 and has one extra column or row, so
// that it serves both the -1 and the +1 offset.
void TEncSearch::xInterpolateHalfPel(const TComPattern& refPattern)
{
  const InterpolationKernelTable& kernels = m_pcKernels->interpolation;
  const int width = refPattern.m_iWidth;
  const int height = refPattern.m_iHeight;
  const int srcStride = refPattern.m_iStride;
  const int bitDepth = refPattern.m_iBitDepth;
  const int intStride = static_cast<int>(m_fracBlockTemps[0].getStride(COMPONENT_Y));
  const int dstStride = static_cast<int>(m_fracBlocks[0][0].getStride(COMPONENT_Y));
  // Row 0 of int2 becomes row -4 of the block, and phase 2 applied from column -1 puts its column
  // 0 at -0.5.
  const Sample* src = refPattern.m_pOrigin - LUMA_HALF_TAPS * srcStride - 1;
  // xInterpolateQuarterPel reads this plane again, so nothing may overwrite it between the two
  // steps.
  Sample* int2 = m_fracBlockTemps[2].getPlane(COMPONENT_Y);
  const int extHeight = height + 2 * LUMA_HALF_TAPS;

  kernels.filter(8, false, STAGE_PEL_TO_INTER)(bitDepth, src, srcStride, int2, intStride, width + 1, extHeight,
                                               g_asLumaInterpTaps[2]);
  // Internal bit depths stop at 12 bits, so the samples survive the trip into the intermediate
  // form and back unchanged, and passes over them equal passes over that form.
  TCOM_ASSERT(intermediateHoldsSamples(bitDepth));
  kernels.copy[STAGE_PEL_TO_PEL](bitDepth, refPattern.m_pOrigin, srcStride, m_fracBlocks[0][0].getPlane(COMPONENT_Y),
                                 dstStride, width, height);
  xVerticalFromWholeSamples(refPattern, 2, 0, height + 1, 2);
  kernels.copy[STAGE_INTER_TO_PEL](bitDepth, int2 + LUMA_HALF_TAPS * intStride, intStride,
                                   m_fracBlocks[0][2].getPlane(COMPONENT_Y), dstStride, width + 1, height);
  // Row 3 of int2 is row -1 of the block, so phase 2 puts the first output row at -0.5.
  kernels.filter(8, true, STAGE_INTER_TO_PEL)(bitDepth, int2 + (LUMA_HALF_TAPS - 1) * intStride, intStride,
                                              m_fracBlocks[2][2].getPlane(COMPONENT_Y), dstStride, width + 1,
                                              height + 1, g_asLumaInterpTaps[2]);
}

void TEncSearch::xVerticalFromWholeSamples(const TComPattern& refPattern, int vertical, int rowOffset, int rows,
                                           int phase)
{
  const InterpolationKernelTable& kernels = m_pcKernels->interpolation;
  Sample* dst = m_fracBlocks[vertical][0].getPlane(COMPONENT_Y);
  const int dstStride = static_cast<int>(m_fracBlocks[0][0].getStride(COMPONENT_Y));
  const int srcStride = refPattern.m_iStride;
  // Rows start half a sample above the block, moved down by rowOffset rows.
  kernels.filter(8, true, STAGE_PEL_TO_PEL)(refPattern.m_iBitDepth, refPattern.m_pOrigin + (rowOffset - 1) * srcStride,
                                            srcStride, dst, dstStride, refPattern.m_iWidth, rows,
                                            g_asLumaInterpTaps[phase]);
}

// Builds the eight quarter-sample neighbours of the half-sample winner; the centre is left out
// because its cost is known. Both components of halfPelRef must be -1, 0 or 1. Each block starts
// exactly at its candidate position: for hx = 1 the columns start at 0.25, 0.5 and 0.75, for hx =
// -1 at -0.75, -0.5 and -0.25.
void TEncSearch::xInterpolateQuarterPel(const TComPattern& refPattern, const TComMotionVector& halfPelRef)
{
  const InterpolationKernelTable& kernels = m_pcKernels->interpolation;
  const int width = refPattern.m_iWidth;
  const int height = refPattern.m_iHeight;
  const int srcStride = refPattern.m_iStride;
  const int bitDepth = refPattern.m_iBitDepth;
  const int intStride = static_cast<int>(m_fracBlockTemps[0].getStride(COMPONENT_Y));
  const int dstStride = static_cast<int>(m_fracBlocks[0][0].getStride(COMPONENT_Y));
  const int hx = halfPelRef.getHor();
  const int hy = halfPelRef.getVer();
  // The eight taps reach 3 rows up and 4 down. A pass from row 3 needs height + 7 rows; one from
  // row 4, used on these planes only for hy == 0, needs height + 8.
  const int extHeight = hy == 0 ? height + 2 * LUMA_HALF_TAPS : height + 2 * LUMA_HALF_TAPS - 1;
  // For hy > 0 the source starts one row lower, so row 3 of int1 and int3 is row 0 of the block
  // instead of row -1.
  const Sample* base = refPattern.m_pOrigin - LUMA_HALF_TAPS * srcStride - 1 + (hy > 0 ? srcStride : 0);
  Sample* int1 = m_fracBlockTemps[1].getPlane(COMPONENT_Y);
  Sample* int2 = m_fracBlockTemps[2].getPlane(COMPONENT_Y);
  Sample* int3 = m_fracBlockTemps[3].getPlane(COMPONENT_Y);
  auto block = [this](int v, int h) { return m_fracBlocks[v][h].getPlane(COMPONENT_Y); };
  const InterpolationPassKernel verticalPass = kernels.filter(8, true, STAGE_INTER_TO_PEL);
  auto vertical = [&](const Sample* src, int v, int h, int phase)
  { verticalPass(bitDepth, src, intStride, block(v, h), dstStride, width, height, g_asLumaInterpTaps[phase]); };
  const int row3 = (LUMA_HALF_TAPS - 1) * intStride;
  const int row4 = LUMA_HALF_TAPS * intStride;

  const InterpolationPassKernel horizontalPass = kernels.filter(8, false, STAGE_PEL_TO_INTER);
  horizontalPass(bitDepth, base + (hx >= 0 ? 1 : 0), srcStride, int1, intStride, width, extHeight,
                 g_asLumaInterpTaps[1]);
  horizontalPass(bitDepth, base + (hx > 0 ? 1 : 0), srcStride, int3, intStride, width, extHeight,
                 g_asLumaInterpTaps[3]);

  vertical(int1 + (hy == 0 ? row4 : row3), 1, 1, 1);
  vertical(int1 + row3, 3, 1, 3);
  if (hy != 0)
  {
    vertical(int1 + row3, 2, 1, 2);
    vertical(int3 + row3, 2, 3, 2);
  }
  else
  {
    kernels.copy[STAGE_INTER_TO_PEL](bitDepth, int1 + row4, intStride, block(0, 1), dstStride, width, height);
    kernels.copy[STAGE_INTER_TO_PEL](bitDepth, int3 + row4, intStride, block(0, 3), dstStride, width, height);
  }
  if (hx != 0)
  {
    // int2 dates from the half-sample step and starts at row -4 whatever hy is, so hy selects the
    // row in the calls below. Column 1 is the +0.5 side.
    const Sample* half = int2 + row3 + (hx > 0 ? 1 : 0);
    vertical(half + (hy >= 0 ? intStride : 0), 1, 2, 1);
    vertical(half + (hy > 0 ? intStride : 0), 3, 2, 3);
  }
  else
  {
    xVerticalFromWholeSamples(refPattern, 1, hy >= 0 ? 1 : 0, height, 1);
    xVerticalFromWholeSamples(refPattern, 3, hy > 0 ? 1 : 0, height, 3);
  }
  vertical(int3 + (hy == 0 ? row4 : row3), 1, 3, 1);
  vertical(int3 + row3, 3, 3, 3);
}

// Tests nine offsets, or eight when centreCost is known, and returns the lowest sum of distortion
// and vector cost. baseRefMv locates the samples relative to the integer position; rcMvFrac enters
// as the full centre vector for pricing and leaves as the winning offset.
Distortion TEncSearch::xRefineFractional(const TComPattern& pattern, const TComMotionVector& baseRefMv, int iFrac,
                                         TComMotionVector& rcMvFrac, bool bAllowUseOfHadamard, Distortion centreCost)
{
  const int refStride = static_cast<int>(m_fracBlocks[0][0].getStride(COMPONENT_Y));
  m_rdCost->prepareDtParamForSubpel(pattern, m_fracBlocks[0][0].getPlane(COMPONENT_Y), refStride, m_searchDistParam,
                                    m_encCfg->getHadamardME() && bAllowUseOfHadamard);
  m_searchDistParam.eComp = COMPONENT_Y;
  m_searchDistParam.iBitDepth = pattern.m_iBitDepth;
  const TComMotionVector* offsets = iFrac == 2 ? g_mvRefineHalfPattern : g_mvRefineQuarterPattern;

  // A known centre cost is the first best, as if measured (a best cost is exact: no early exit).
  Distortion bestCost = centreCost;
  uint32_t bestIndex = 0;
  for (uint32_t i = centreCost == DT_NO_EARLY_EXIT ? 0 : 1; i < 9; i++)
  {
    const TComMotionVector costed = offsets[i] + rcMvFrac;
    const Distortion mvCost = m_rdCost->mvCost(costed.getHor(), costed.getVer());
    // A vector cost that alone reaches the best cannot win, and skipping it keeps the limit below
    // above zero.
    if (mvCost >= bestCost)
    {
      continue;
    }
    // A distortion reaching the limit loses whatever its exact value, so the kernel may stop there.
    m_searchDistParam.uiEarlyExitLimit = bestCost - mvCost;
    const TComMotionVector test = offsets[i] + baseRefMv;
    const int horVal = test.getHor() * iFrac;
    const int verVal = test.getVer() * iFrac;
    // The mask turns negative positions into phases: -2 & 3 is 2, -1 & 3 is 3. Offsets -1 and +1
    // of the half-sample step thus share a block, and the shifts below tell them apart.
    const Sample* cand = m_fracBlocks[verVal & 3][horVal & 3].getPlane(COMPONENT_Y);
    // The half-sample blocks start half a sample left of and above the integer position.
    if (horVal == 2 && (verVal & 1) == 0)
    {
      cand += 1;
    }
    if ((horVal & 1) == 0 && verVal == 2)
    {
      cand += refStride;
    }
    m_searchDistParam.pCandBlk = cand;
    const Distortion cost = m_searchDistParam.pfnKernel(&m_searchDistParam) + mvCost;
    if (cost < bestCost)
    {
      bestCost = cost;
      bestIndex = i;
    }
  }
  rcMvFrac = offsets[bestIndex];
  return bestCost;
}

// Integer-sample motion estimation of one PU against one reference: the search window, the
// point check (standard and progressive row sampling), the diamond rings with the two-point
// completion, and the full, diamond, selective and enhanced diamond searches.
#include "TLibEncoder/TEncSearch.h"

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComPicYuv.h"
#include "TLibCommon/TComRdCost.h"
#include "TLibCommon/TComSPS.h"
#include "TLibCommon/TComSlice.h"
#include "TLibEncoder/TEncCfg.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <type_traits>

namespace
{
// Distance from the best so far beyond which the selective search scans its window whole.
constexpr int SELECTIVE_MV_DIST_THRESHOLD = 8;
// Sample spacing of the raster scan, and also the distance the best point must exceed before the
// plain diamond search runs that scan.
constexpr int RASTER_STEP = 5;
// Number of successive rings without a new best after which the first ring search may stop.
constexpr uint32_t FIRST_SEARCH_STOP_ROUNDS = 3;

bool rowSubsampledSad(const TEncCfg& cfg)
{
  // Of the fast modes, these two measure SAD on half of the rows for blocks taller than 8.
  const FastInterSearchMode mode = cfg.getFastInterSearchMode();
  return mode == FASTINTERSEARCH_MODE1 || mode == FASTINTERSEARCH_MODE3;
}

// A quarter-sample start vector clipped to the picture and rounded to whole samples.
TComMotionVector wholeSampleStart(const TComDataCU* pcCU, TComMotionVector mv)
{
  // Clipping comes before rounding. Adding 2 rounds to the nearest whole sample, with halves going
  // up: 7 gives 2, 6 gives 2 and -6 gives -1.
  pcCU->clipMvToPicture(mv);
  return TComMotionVector((mv.getHor() + 2) >> 2, (mv.getVer() + 2) >> 2);
}
} // namespace

// Finds the motion vector of one PU for one reference in two stages, whole samples first and then
// fractions around the result. ruiBits comes in with the bits already spent and leaves with the
// vector bits added; ruiCost covers both. Uni-prediction uses the configured search method,
// bi-prediction a full search.
void TEncSearch::xEstimateMotion(TComDataCU* pcCU, TComYuv* pcYuvOrg, int iPartIdx, RefPicList eRefPicList,
                                 const TComMotionVector& rcMvPred, int iRefIdxPred, TComMotionVector& rcMv,
                                 uint32_t& ruiBits, Distortion& ruiCost, bool bBi)
{
  // clang-format off
  TCOM_ASSERT(eRefPicList < MAX_NUM_REF_LIST_ADAPT_SR && iRefIdxPred<int(MAX_IDX_ADAPT_SR));
  // clang-format on
  m_currentSearchRange = m_adaptiveSearchRange[eRefPicList][iRefIdxPred];
  // Bi-prediction scans its window completely, so it has its own range setting.
  const int searchRange = bBi ? m_biSearchRange : m_currentSearchRange;

  uint32_t partAddr = 0;
  int width = 0;
  int height = 0;
  pcCU->getPuGeometry(static_cast<uint32_t>(iPartIdx), partAddr, width, height);
  const TComSlice& slice = *pcCU->getSlice();
  const TComSPS& sps = *slice.getSPS();

  // Bi-prediction searches 2 x source - the other list's prediction at half weight, luma only
  // (the only component measured; the other list's prediction holds no chroma).
  const TComYuv* source = pcYuvOrg;
  double weight = 1.0;
  if (bBi)
  {
    // The source is copied first because the removal of the other prediction changes the block in
    // place.
    pcYuvOrg->copyPartRegion(&m_predYuvTemp, partAddr, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                             lumaComponent);
    const TComYuv& other = m_predYuv[1 - eRefPicList];
    m_pcKernels->interpolation.removeHighFrequency(
        other.getPartSampleAddr(COMPONENT_Y, partAddr), int(other.getStride(COMPONENT_Y)),
        m_predYuvTemp.getPartSampleAddr(COMPONENT_Y, partAddr), int(m_predYuvTemp.getStride(COMPONENT_Y)), width,
        height, sps.getBitDepth(CHANNEL_LUMA), m_encCfg->getClipForBiPredMEEnabled());
    source = &m_predYuvTemp;
    // The modified source has about twice the amplitude of an ordinary residual, so its distortion
    // is halved when the final cost is formed.
    weight = 0.5;
  }
  m_searchDistParam.bBiPredWeighted = bBi;

  TComPattern pattern;
  pattern.initRoi(source->getPartSampleAddr(COMPONENT_Y, partAddr), width, height,
                  static_cast<int32_t>(source->getStride(COMPONENT_Y)), sps.getBitDepth(CHANNEL_LUMA));
  const TComPicYuv* refPic = slice.getRefPic(eRefPicList, iRefIdxPred)->getReconstructionYuv();
  const Sample* piRefY = refPic->getPartOrigin(COMPONENT_Y, static_cast<int>(pcCU->getCtuRsAddr()),
                                               static_cast<int>(pcCU->getZorderIdxInCtu() + partAddr));
  const int iRefStride = refPic->getStride(COMPONENT_Y);

  TComMotionVector cMvSrchRngLT;
  TComMotionVector cMvSrchRngRB;
  xComputeSearchWindow(pcCU, rcMvPred, searchRange, cMvSrchRngLT, cMvSrchRngRB);

  const bool bypass = pcCU->getCUTransquantBypass(partAddr);
  // The lambda, predictor and shift set here feed the later mvCost calls, so they must be in place
  // before a search starts.
  m_rdCost->pickMotionLambdaForCu(bypass);
  m_rdCost->setMvPredictorForCost(rcMvPred);
  // Search positions are whole samples while vectors are coded in quarter samples, hence a shift
  // of 2. It drops to 1 for the fractional stage and to 0 for the final vector.
  m_rdCost->setMvCostShift(2);
  xSetDistortionWeights(pcCU, iRefIdxPred, eRefPicList);

  Distortion uiSad = 0;
  if (m_searchMethod == MESEARCH_FULL || bBi)
  {
    xFullSearch(pattern, piRefY, iRefStride, cMvSrchRngLT, cMvSrchRngRB, rcMv, uiSad);
  }
  else
  {
    // The predictor is the starting point of the fast searches, which read rcMv before they
    // overwrite it.
    rcMv = rcMvPred;
    // The 2Nx2N PU of a CTU-sized CU is the first searched: no earlier result to start from.
    const bool firstSearched = pcCU->getPartitionSize(0) == SIZE_2Nx2N && pcCU->getDepth(0) == 0;
    // Other PUs may also start from the integer vector last stored for this list and reference by
    // a 2Nx2N search.
    const TComMotionVector* integerMv2Nx2N = firstSearched ? nullptr : &m_wholeCuIntegerMv[eRefPicList][iRefIdxPred];
    for (TComMotionVector& aux : m_auxStartMv)
    {
      aux.setZero();
    }
    switch (m_searchMethod)
    {
    case MESEARCH_DIAMOND:
      xDiamondSearch(pcCU, pattern, piRefY, iRefStride, cMvSrchRngLT, cMvSrchRngRB, rcMv, uiSad, integerMv2Nx2N, false);
      break;
    case MESEARCH_SELECTIVE:
      xSelectiveSearch(pcCU, pattern, piRefY, iRefStride, cMvSrchRngLT, cMvSrchRngRB, rcMv, uiSad, integerMv2Nx2N);
      break;
    case MESEARCH_DIAMOND_ENHANCED:
      xDiamondSearch(pcCU, pattern, piRefY, iRefStride, cMvSrchRngLT, cMvSrchRngRB, rcMv, uiSad, integerMv2Nx2N, true);
      break;
    default: TCOM_ASSERT(0);
    }
    if (pcCU->getPartitionSize(0) == SIZE_2Nx2N)
    {
      // Stored after the search, so a 2Nx2N PU below the CTU size can still use the earlier vector
      // before replacing it.
      m_wholeCuIntegerMv[eRefPicList][iRefIdxPred] = rcMv;
    }
  }

  m_rdCost->setMvCostShift(1);
  const TComMotionVector integerMv = rcMv;
  TComMotionVector halfMv;
  TComMotionVector quarterMv;
  Distortion fracCost = 0;
  xFractionalSearch(bypass, pattern, piRefY, iRefStride, integerMv, halfMv, quarterMv, fracCost);

  // Combines the three stages in quarter samples. Integer 3, half 1 and quarter -1 give 12 + 2 - 1
  // = 13.
  rcMv.set(integerMv.getHor() * 4 + halfMv.getHor() * 2 + quarterMv.getHor(),
           integerMv.getVer() * 4 + halfMv.getVer() * 2 + quarterMv.getVer());
  m_rdCost->setMvCostShift(0);
  const uint32_t mvBits = m_rdCost->mvDifferenceBits(rcMv.getHor(), rcMv.getVer());
  ruiBits += mvBits;
  // The fractional cost already contains the vector's rate. That part is removed so the weight
  // affects distortion alone, and then the rate of the full bit count is added. A cost of 1000
  // with 40 for the vector becomes 480 plus that rate in bi-prediction.
  ruiCost =
      static_cast<Distortion>(std::floor(weight * (double(fracCost) - double(m_rdCost->bitsToMotionCost(mvBits)))) +
                              double(m_rdCost->bitsToMotionCost(ruiBits)));
}

// Builds the whole-sample window around a quarter-sample centre; both corners belong to the
// window. For a centre of 10 and a range of 64, away from the picture border, the horizontal
// limits are -246 and 266 in quarter samples, or -61 and 67 whole samples.
void TEncSearch::xComputeSearchWindow(const TComDataCU* pcCU, const TComMotionVector& rcMvCentre, int iSrchRng,
                                      TComMotionVector& rcMvSrchRngLT, TComMotionVector& rcMvSrchRngRB) const
{
  TComMotionVector centre = rcMvCentre;
  pcCU->clipMvToPicture(centre);
  const int quarterRange = iSrchRng * 4;
  rcMvSrchRngLT = TComMotionVector(centre.getHor() - quarterRange, centre.getVer() - quarterRange);
  rcMvSrchRngRB = TComMotionVector(centre.getHor() + quarterRange, centre.getVer() + quarterRange);
  // The corners are clipped again, since a centre near the border can push them too far out. The
  // window is then smaller on that side.
  pcCU->clipMvToPicture(rcMvSrchRngLT);
  pcCU->clipMvToPicture(rcMvSrchRngRB);
  rcMvSrchRngLT = TComMotionVector((rcMvSrchRngLT.getHor() + 2) >> 2, (rcMvSrchRngLT.getVer() + 2) >> 2);
  rcMvSrchRngRB = TComMotionVector((rcMvSrchRngRB.getHor() + 2) >> 2, (rcMvSrchRngRB.getVer() + 2) >> 2);
}

// Prepares the shared distortion parameters once per search and returns a fresh state.
// xCheckSearchPoint depends on both, so a search must call this first and must not let another
// search reuse m_searchDistParam in between.
MotionSearchState TEncSearch::xStartPointSearch(const TComPattern& pattern, const Sample* refOrigin, int refStride)
{
  MotionSearchState state;
  state.refOrigin = refOrigin;
  state.refStride = refStride;
  // Progressive sampling belongs to the selective search and replaces the fixed half-row sampling,
  // which is why the two exclude each other below.
  state.progressiveRows = !m_encCfg->getRestrictMESampling() && m_searchMethod == MESEARCH_SELECTIVE;
  // Only the candidate, the exit limit and (progressive rows) the row offset change per point.
  m_rdCost->prepareDtParamForPattern(pattern, refOrigin, refStride, m_searchDistParam);
  m_searchDistParam.iBitDepth = pattern.m_iBitDepth;
  m_searchDistParam.eComp = COMPONENT_Y;
  if (!state.progressiveRows && rowSubsampledSad(*m_encCfg) && pattern.m_iHeight > 8)
  {
    m_searchDistParam.iSubShift = 1;
  }
  return state;
}

// Costs one whole-sample position and records it if it is strictly better than the best so far.
// Position, distance and point number are stored together; the callers steer their next stage by
// the last two. There is no window check here, so callers have to keep the position within bounds.
void TEncSearch::xCheckSearchPoint(const TComPattern& pattern, MotionSearchState& state, int iSearchX, int iSearchY,
                                   uint8_t ucPointNr, uint32_t uiDistance)
{
  const Sample* cand = state.refOrigin + iSearchY * state.refStride + iSearchX;
  m_searchDistParam.pCandBlk = cand;
  // The kernel may stop summing once it reaches the best cost, as such a point is rejected anyway.
  m_searchDistParam.uiEarlyExitLimit = state.bestCost;

  Distortion cost = 0;
  if (!state.progressiveRows)
  {
    const Distortion sad = m_searchDistParam.pfnKernel(&m_searchDistParam);
    // The distortion alone already loses, so the vector cost need not be worked out.
    if (sad >= state.bestCost)
    {
      return;
    }
    cost = sad + m_rdCost->mvCost(iSearchX, iSearchY);
  }
  else
  {
    // Every 2^t-th row first, then the rows in between, stopping as soon as the partial
    // sum cannot win.
    const Distortion mvCost = m_rdCost->mvCost(iSearchX, iSearchY);
    if (mvCost >= state.bestCost)
    {
      return;
    }
    const int rows = pattern.m_iHeight;
    // Taller blocks start with sparser rows: 64 rows begin with every 16th, 16 rows with every 4th
    // and 8 rows with every 2nd.
    int subShift = rows > 32 ? 4 : rows > 16 ? 3 : rows > 8 ? 2 : 1;
    // An earlier point may have left the block pointer on a row offset, so it is set back to the
    // first row.
    m_searchDistParam.pOrgBlk = pattern.m_pOrigin;
    m_searchDistParam.iSubShift = subShift;
    const Distortion coarse = m_searchDistParam.pfnKernel(&m_searchDistParam);
    if (mvCost + coarse >= state.bestCost)
    {
      return;
    }
    // The kernel result is scaled up for the rows it skipped. Shifting it back gives the plain sum
    // of the measured rows, to which later passes can be added.
    Distortion sum = coarse >> subShift;
    while (subShift > 0)
    {
      // Each pass fills the rows halfway between those already measured. With 16 rows the first
      // pass takes 0, 4, 8, 12, the next 2, 6, 10, 14, and the last the odd rows, so no row is
      // counted twice.
      const int offsetShift = subShift - 1;
      m_searchDistParam.pOrgBlk = pattern.m_pOrigin + (pattern.m_iStride << offsetShift);
      m_searchDistParam.pCandBlk = cand + (state.refStride << offsetShift);
      m_searchDistParam.iSubShift = subShift;
      sum += m_searchDistParam.pfnKernel(&m_searchDistParam) >> subShift;
      // The sum so far covers one row in 2^offsetShift and is scaled up to estimate the full
      // block. In the last pass the shift is 0 and the value is exact.
      if (mvCost + (sum << offsetShift) > state.bestCost)
      {
        return;
      }
      subShift--;
    }
    cost = sum + mvCost;
  }

  // Equal cost does not replace the best. The repeated rounds of xRefineAroundBest come to an end
  // because each needs a strict improvement.
  if (cost < state.bestCost)
  {
    state.bestCost = cost;
    state.roundsSinceBest = 0;
    state.bestX = iSearchX;
    state.bestY = iSearchY;
    state.bestDistance = uiDistance;
    state.bestPointNumber = ucPointNr;
  }
}

// Tests the points of one ring around a fixed centre: 4 or 8 at distance 1, 8 up to distance 8,
// and 16 beyond. The callers double the distance from 1, so the halves and quarters taken here are
// exact.
void TEncSearch::xDiamondRing(const TComPattern& pattern, MotionSearchState& state,
                              const TComMotionVector& rcMvSrchRngLT, const TComMotionVector& rcMvSrchRngRB, int iStartX,
                              int iStartY, int iDist, bool bCheckCorners)
{
  // clang-format off
  TCOM_ASSERT(iDist != 0);
  // clang-format on
  const int winLeft = rcMvSrchRngLT.getHor();
  const int winTop = rcMvSrchRngLT.getVer();
  const int winRight = rcMvSrchRngRB.getHor();
  const int winBottom = rcMvSrchRngRB.getVer();
  const int top = iStartY - iDist;
  const int bottom = iStartY + iDist;
  const int left = iStartX - iDist;
  const int right = iStartX + iDist;
  const uint32_t dist = static_cast<uint32_t>(iDist);
  // Counted before the points are tested; a new best within the ring sets it back to 0, so the
  // value is the number of rings since the last improvement.
  state.roundsSinceBest++;
  // Beyond distance 1, a ring that lies inside the window is tested without per-point bounds.
  const bool ringInside = iDist > 1 && top >= winTop && left >= winLeft && right <= winRight && bottom <= winBottom;
  auto check = [&](bool inBounds, int x, int y, uint8_t pointNr, uint32_t distance)
  {
    if (ringInside || inBounds)
    {
      xCheckSearchPoint(pattern, state, x, y, pointNr, distance);
    }
  };

  if (iDist == 1)
  {
    const bool corners = bCheckCorners;
    // Points are numbered 1 to 8 row by row, leaving out the centre. xTwoPointRefine depends on
    // this numbering.
    check(top >= winTop && corners && left >= winLeft, left, top, 1, 1);
    check(top >= winTop, iStartX, top, 2, 1);
    check(top >= winTop && corners && right <= winRight, right, top, 3, 1);
    check(left >= winLeft, left, iStartY, 4, 1);
    check(right <= winRight, right, iStartY, 5, 1);
    check(bottom <= winBottom && corners && left >= winLeft, left, bottom, 6, 1);
    check(bottom <= winBottom, iStartX, bottom, 7, 1);
    check(bottom <= winBottom && corners && right <= winRight, right, bottom, 8, 1);
    return;
  }

  if (iDist <= 8)
  {
    const int half = iDist >> 1;
    const uint32_t halfDist = static_cast<uint32_t>(half);
    const int top2 = iStartY - half;
    const int bottom2 = iStartY + half;
    const int left2 = iStartX - half;
    const int right2 = iStartX + half;
    check(top >= winTop, iStartX, top, 2, dist);
    // Diagonal points lie at half the distance on both axes and report that half. In the ring of
    // distance 2 they are the direct corner neighbours with distance 1, so corners left out of the
    // first ring can still lead to the two-point step.
    check(top2 >= winTop && left2 >= winLeft, left2, top2, 1, halfDist);
    check(top2 >= winTop && right2 <= winRight, right2, top2, 3, halfDist);
    check(left >= winLeft, left, iStartY, 4, dist);
    check(right <= winRight, right, iStartY, 5, dist);
    check(bottom2 <= winBottom && left2 >= winLeft, left2, bottom2, 6, halfDist);
    check(bottom2 <= winBottom && right2 <= winRight, right2, bottom2, 8, halfDist);
    check(bottom <= winBottom, iStartX, bottom, 7, dist);
    return;
  }

  // Large rings add three points on each side of the diamond. At distance 16 they are offset by
  // (4, 12), (8, 8) and (12, 4) in each quadrant. They carry number 0, as no two-point step
  // follows a far point.
  const int quarter = iDist >> 2;
  check(top >= winTop, iStartX, top, 0, dist);
  check(left >= winLeft, left, iStartY, 0, dist);
  check(right <= winRight, right, iStartY, 0, dist);
  check(bottom <= winBottom, iStartX, bottom, 0, dist);
  for (int k = 1; k < 4; k++)
  {
    const int posYT = top + quarter * k;
    const int posYB = bottom - quarter * k;
    const int posXL = iStartX - quarter * k;
    const int posXR = iStartX + quarter * k;
    check(posYT >= winTop && posXL >= winLeft, posXL, posYT, 0, dist);
    check(posYT >= winTop && posXR <= winRight, posXR, posYT, 0, dist);
    check(posYB <= winBottom && posXL >= winLeft, posXL, posYB, 0, dist);
    check(posYB <= winBottom && posXR <= winRight, posXR, posYB, 0, dist);
  }
}

// Completes the surroundings of a best point found at distance 1. Call it with a point number from
// 1 to 8; other values hit the assertion.
void TEncSearch::xTwoPointRefine(const TComPattern& pattern, MotionSearchState& state,
                                 const TComMotionVector& rcMvSrchRngLT, const TComMotionVector& rcMvSrchRngRB)
{
  // The two points of the 3x3 neighbourhood that the distance-1 ring did not test.
  const int x = state.bestX;
  const int y = state.bestY;
  const bool leftIn = x - 1 >= rcMvSrchRngLT.getHor();
  const bool rightIn = x + 1 <= rcMvSrchRngRB.getHor();
  const bool topIn = y - 1 >= rcMvSrchRngLT.getVer();
  const bool bottomIn = y + 1 <= rcMvSrchRngRB.getVer();
  auto check = [&](bool inside, int cx, int cy)
  {
    if (inside)
    {
      // A hit reports distance 2 rather than 1, so the refinement loop sees a nonzero distance and
      // runs another round without repeating this step straight away.
      xCheckSearchPoint(pattern, state, cx, cy, 0, 2);
    }
  };
  switch (state.bestPointNumber)
  {
  case 1:
    check(leftIn, x - 1, y);
    check(topIn, x, y - 1);
    break;
  case 2:
    // For the point above the centre, the two upper diagonals are missing. The point straight
    // above it is the top of the distance-2 ring.
    check(topIn && leftIn, x - 1, y - 1);
    check(topIn && rightIn, x + 1, y - 1);
    break;
  case 3:
    check(topIn, x, y - 1);
    check(rightIn, x + 1, y);
    break;
  case 4:
    check(leftIn && bottomIn, x - 1, y + 1);
    check(leftIn && topIn, x - 1, y - 1);
    break;
  case 5:
    check(rightIn && topIn, x + 1, y - 1);
    check(rightIn && bottomIn, x + 1, y + 1);
    break;
  case 6:
    check(leftIn, x - 1, y);
    check(bottomIn, x, y + 1);
    break;
  case 7:
    check(bottomIn && leftIn, x - 1, y + 1);
    check(bottomIn && rightIn, x + 1, y + 1);
    break;
  case 8:
    check(rightIn, x + 1, y);
    check(bottomIn, x, y + 1);
    break;
  default: TCOM_ASSERT(false);
  }
}

// Tests each position of the window, row by row, and returns the best vector with its distortion.
// rcMv is output only, so no starting vector is needed.
void TEncSearch::xFullSearch(const TComPattern& pattern, const Sample* piRefY, int iRefStride,
                             const TComMotionVector& rcMvSrchRngLT, const TComMotionVector& rcMvSrchRngRB,
                             TComMotionVector& rcMv, Distortion& ruiSAD)
{
  m_rdCost->prepareDtParamForPattern(pattern, piRefY, iRefStride, m_searchDistParam);
  m_searchDistParam.iBitDepth = pattern.m_iBitDepth;
  m_searchDistParam.eComp = COMPONENT_Y;
  if (rowSubsampledSad(*m_encCfg) && pattern.m_iHeight > 8)
  {
    m_searchDistParam.iSubShift = 1;
  }
  Distortion bestCost = DT_NO_EARLY_EXIT;
  int bestX = 0;
  int bestY = 0;
  for (int y = rcMvSrchRngLT.getVer(); y <= rcMvSrchRngRB.getVer(); y++)
  {
    for (int x = rcMvSrchRngLT.getHor(); x <= rcMvSrchRngRB.getHor(); x++)
    {
      m_searchDistParam.pCandBlk = piRefY + y * iRefStride + x;
      const Distortion cost = m_searchDistParam.pfnKernel(&m_searchDistParam) + m_rdCost->mvCost(x, y);
      if (cost < bestCost)
      {
        bestCost = cost;
        bestX = x;
        bestY = y;
        // Tightening the limit with each new best lets the kernel drop later positions sooner.
        m_searchDistParam.uiEarlyExitLimit = cost;
      }
    }
  }
  rcMv.set(bestX, bestY);
  // The search compares cost including the vector rate, which is taken off again for the returned
  // distortion.
  ruiSAD = bestCost - m_rdCost->mvCost(bestX, bestY);
}

// Starts from the best of several candidate vectors, searches growing rings around it, adds a
// raster scan if the best lies far out, and finally refines. The extended settings add more
// starts, ring corners, rings around the zero vector and an unconditional raster. On entry rcMv is
// a quarter-sample vector; on return it is in whole samples.
void TEncSearch::xDiamondSearch(const TComDataCU* pcCU, const TComPattern& pattern, const Sample* piRefY,
                                int iRefStride, const TComMotionVector& rcMvSrchRngLT,
                                const TComMotionVector& rcMvSrchRngRB, TComMotionVector& rcMv, Distortion& ruiSAD,
                                const TComMotionVector* pIntegerMv2Nx2NPred, bool bExtendedSettings)
{
  const int searchRange = m_currentSearchRange;
  MotionSearchState state = xStartPointSearch(pattern, piRefY, iRefStride);

  const TComMotionVector start = wholeSampleStart(pcCU, rcMv);
  xCheckSearchPoint(pattern, state, start.getHor(), start.getVer(), 0, 0);
  if (bExtendedSettings)
  {
    for (const TComMotionVector& aux : m_auxStartMv)
    {
      const TComMotionVector cand = wholeSampleStart(pcCU, aux);
      // Skips candidates that were obviously tested already.
      if (cand != start && cand.getHor() != state.bestX && cand.getVer() != state.bestY)
      {
        xCheckSearchPoint(pattern, state, cand.getHor(), cand.getVer(), 0, 0);
      }
    }
  }
  // The zero vector is tried unless it was the start or is already the best.
  if ((start.getHor() != 0 || start.getVer() != 0) && (state.bestX != 0 || state.bestY != 0))
  {
    xCheckSearchPoint(pattern, state, 0, 0, 0, 0);
  }

  TComMotionVector rasterLT = rcMvSrchRngLT;
  TComMotionVector rasterRB = rcMvSrchRngRB;
  if (pIntegerMv2Nx2NPred != nullptr)
  {
    // The stored vector is in whole samples, while wholeSampleStart expects quarter samples, hence
    // the shift by 2.
    const TComMotionVector cand = wholeSampleStart(pcCU, *pIntegerMv2Nx2NPred << 2);
    if (cand != start && (cand.getHor() != state.bestX || cand.getVer() != state.bestY))
    {
      xCheckSearchPoint(pattern, state, cand.getHor(), cand.getVer(), 0, 0);
    }
    // The raster window is centred on the best start found so far. The rings keep using the window
    // passed in.
    xComputeSearchWindow(pcCU, TComMotionVector(state.bestX, state.bestY) << 2, m_currentSearchRange, rasterLT,
                         rasterRB);
  }

  // Noted before the rings move the best. If the first rings were centred on zero, the second
  // series would repeat them.
  const bool bestIsZero = state.bestX == 0 && state.bestY == 0;
  const int startX = state.bestX;
  const int startY = state.bestY;
  for (int dist = 1; dist <= searchRange; dist *= 2)
  {
    xDiamondRing(pattern, state, rcMvSrchRngLT, rcMvSrchRngRB, startX, startY, dist, bExtendedSettings);
    // With the fast setting, three rings in a row without a gain end the series before it reaches
    // the search range.
    if (m_encCfg->getFastMEAssumingSmootherMVEnabled() && state.roundsSinceBest >= FIRST_SEARCH_STOP_ROUNDS)
    {
      break;
    }
  }
  if (bExtendedSettings && !bestIsZero)
  {
    for (int dist = 1; dist <= (searchRange >> 1); dist *= 2)
    {
      xDiamondRing(pattern, state, rcMvSrchRngLT, rcMvSrchRngRB, 0, 0, dist, false);
    }
  }
  if (state.bestDistance == 1)
  {
    // Cleared first, so that the distance stays 0 if neither point improves and the final
    // refinement has nothing to do unless the raster runs.
    state.bestDistance = 0;
    xTwoPointRefine(pattern, state, rcMvSrchRngLT, rcMvSrchRngRB);
  }

  // With doubling distances, more than 5 means that the best came from a ring of at least 8, where
  // the tested points are sparse and a better one may lie between them.
  if (bExtendedSettings || state.bestDistance > uint32_t(RASTER_STEP))
  {
    int step = RASTER_STEP;
    int left = rasterLT.getHor();
    int top = rasterLT.getVer();
    int right = rasterRB.getHor();
    int bottom = rasterRB.getVer();
    if (state.bestDistance <= uint32_t(RASTER_STEP))
    {
      // Only the enhanced search gets here: a finer raster over half the window.
      step++;
      // The limits are halved as coordinates: -60 to 60 becomes -30 to 30, scanned here in steps
      // of 6.
      left /= 2;
      top /= 2;
      right /= 2;
      bottom /= 2;
    }
    // The nonzero distance makes xRefineAroundBest run at least one round after a raster, even if
    // the raster found nothing better.
    state.bestDistance = uint32_t(step);
    for (int y = top; y <= bottom; y += step)
    {
      for (int x = left; x <= right; x += step)
      {
        xCheckSearchPoint(pattern, state, x, y, 0, uint32_t(step));
      }
    }
  }

  xRefineAroundBest(pattern, state, rcMvSrchRngLT, rcMvSrchRngRB, bExtendedSettings);

  rcMv.set(state.bestX, state.bestY);
  ruiSAD = state.bestCost - m_rdCost->mvCost(state.bestX, state.bestY);
}

// Tries the starting vectors, scans a coarse grid around the best, and then either searches the
// whole window or refines locally, depending on how far the grid moved the best.
void TEncSearch::xSelectiveSearch(const TComDataCU* pcCU, const TComPattern& pattern, const Sample* piRefY,
                                  int iRefStride, const TComMotionVector& rcMvSrchRngLT,
                                  const TComMotionVector& rcMvSrchRngRB, TComMotionVector& rcMv, Distortion& ruiSAD,
                                  const TComMotionVector* pIntegerMv2Nx2NPred)
{
  const int searchRange = m_currentSearchRange;
  MotionSearchState state = xStartPointSearch(pattern, piRefY, iRefStride);

  // A start costed again cannot beat itself, so each distinct one is costed once (the
  // auxiliary starts are the zero vector here).
  TComMotionVector costed[std::extent_v<decltype(m_auxStartMv)> + 3];
  size_t numCosted = 0;
  const auto checkStart = [&](const TComMotionVector& cand)
  {
    if (std::find(costed, costed + numCosted, cand) == costed + numCosted)
    {
      costed[numCosted++] = cand;
      xCheckSearchPoint(pattern, state, cand.getHor(), cand.getVer(), 0, 0);
    }
  };
  checkStart(wholeSampleStart(pcCU, rcMv));
  for (const TComMotionVector& aux : m_auxStartMv)
  {
    checkStart(wholeSampleStart(pcCU, aux));
  }
  checkStart(TComMotionVector());

  TComMotionVector windowLT = rcMvSrchRngLT;
  TComMotionVector windowRB = rcMvSrchRngRB;
  if (pIntegerMv2Nx2NPred != nullptr)
  {
    checkStart(wholeSampleStart(pcCU, *pIntegerMv2Nx2NPred << 2));
    xComputeSearchWindow(pcCU, TComMotionVector(state.bestX, state.bestY) << 2, m_currentSearchRange, windowLT,
                         windowRB);
  }

  // Coarse stage: every fourth position near the best, each with two small rings.
  const int bestX = state.bestX;
  const int bestY = state.bestY;
  // The grid reaches a quarter of the search range to each side. A range of 64 gives -16 to 16 in
  // steps of 4, which is 9 x 9 positions before the window cuts it.
  const int coarseRange = searchRange >> 2;
  const int left = std::max(int(windowLT.getHor()), bestX - coarseRange);
  const int top = std::max(int(windowLT.getVer()), bestY - coarseRange);
  const int right = std::min(int(windowRB.getHor()), bestX + coarseRange);
  const int bottom = std::min(int(windowRB.getVer()), bestY + coarseRange);
  for (int y = top; y <= bottom; y += 4)
  {
    for (int x = left; x <= right; x += 4)
    {
      xCheckSearchPoint(pattern, state, x, y, 0, 0);
      // The two rings add 12 points around each grid position and fill part of the gaps between
      // the positions.
      xDiamondRing(pattern, state, rcMvSrchRngLT, rcMvSrchRngRB, x, y, 1, false);
      xDiamondRing(pattern, state, rcMvSrchRngLT, rcMvSrchRngRB, x, y, 2, false);
    }
  }

  // A move of more than 8 samples on either axis suggests that the starts were poor, so the local
  // result is not relied on and the window is scanned in full.
  const bool farFromStart = std::abs(state.bestX - bestX) > SELECTIVE_MV_DIST_THRESHOLD ||
                            std::abs(state.bestY - bestY) > SELECTIVE_MV_DIST_THRESHOLD;
  if (farFromStart)
  {
    for (int y = windowLT.getVer(); y <= windowRB.getVer(); y++)
    {
      for (int x = windowLT.getHor(); x <= windowRB.getHor(); x++)
      {
        xCheckSearchPoint(pattern, state, x, y, 0, 1);
      }
    }
  }
  else
  {
    // This does nothing if the best is still a start or a grid position, because both are recorded
    // with distance 0.
    xRefineAroundBest(pattern, state, rcMvSrchRngLT, rcMvSrchRngRB, false);
  }

  rcMv.set(state.bestX, state.bestY);
  ruiSAD = state.bestCost - m_rdCost->mvCost(state.bestX, state.bestY);
}

// Repeats a full series of rings around the current best until a round brings no gain. It runs
// just when state.bestDistance is nonzero on entry, so the caller's last stage decides whether
// refinement takes place.
void TEncSearch::xRefineAroundBest(const TComPattern& pattern, MotionSearchState& state,
                                   const TComMotionVector& rcMvSrchRngLT, const TComMotionVector& rcMvSrchRngRB,
                                   bool bCheckCorners)
{
  while (state.bestDistance != 0)
  {
    // The centre is fixed for the round, although the best may move while the rings are tested.
    const int centreX = state.bestX;
    const int centreY = state.bestY;
    // Reset so that a nonzero value after the rings can only come from this round.
    state.bestDistance = 0;
    state.bestPointNumber = 0;
    for (int dist = 1; dist < m_currentSearchRange + 1; dist *= 2)
    {
      xDiamondRing(pattern, state, rcMvSrchRngLT, rcMvSrchRngRB, centreX, centreY, dist, bCheckCorners);
    }
    if (state.bestDistance == 1)
    {
      // A best at distance 1 needs just its two missing neighbours. If neither wins, the distance
      // remains 0 and the loop ends; otherwise it is 2 and a new round begins there.
      state.bestDistance = 0;
      if (state.bestPointNumber != 0)
      {
        xTwoPointRefine(pattern, state, rcMvSrchRngLT, rcMvSrchRngRB);
      }
    }
  }
}

// Tells the distortion kernel whether to apply weighted prediction, so that candidates are
// compared as they will be predicted. It runs for each search because the parameters are shared
// between searches.
void TEncSearch::xSetDistortionWeights(TComDataCU* pcCU, int iRefIdx, RefPicList eRefPicListCur)
{
  // Cleared before the early returns, or the setting of a previous PU or reference would remain in
  // force.
  m_searchDistParam.bWeighted = false;
  if (iRefIdx < 0)
  {
    return;
  }
  const TComSlice& slice = *pcCU->getSlice();
  // P and B slices have separate switches for weighted prediction.
  const bool weighted = (slice.getSliceType() == P_SLICE && slice.getApplyWeightedPred()) ||
                        (slice.getSliceType() == B_SLICE && slice.getApplyWeightedBiPred());
  if (!weighted)
  {
    return;
  }
  TComWpParam* wp0 = nullptr;
  TComWpParam* wp1 = nullptr;
  const bool list0 = eRefPicListCur == REF_PIC_LIST_0;
  // The list that is not searched gets index -1, and just the parameters of the searched list are
  // used afterwards.
  fetchWeightParams(pcCU, list0 ? iRefIdx : -1, list0 ? -1 : iRefIdx, wp0, wp1);
  m_searchDistParam.bWeighted = true;
  m_searchDistParam.pcWeights = list0 ? wp0 : wp1;
}

// Rate-distortion optimised quantisation: levels, coded groups and the last position chosen by
// distortion plus lambda x the estimated bins of residual_coding (H.265 7.3.8.11), then
// rate-aware sign data hiding.
#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPPS.h"
#include "TLibCommon/TComSPS.h"
#include "TLibCommon/TComScalingTables.h"
#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TComTU.h"
#include "TLibCommon/TComTrQuant.h"
#include "TLibCommon/TComSignHiding.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{
constexpr uint32_t C1FLAG_NUMBER = 8; // greater-than-one flags per group
constexpr uint32_t C2FLAG_NUMBER = 1; // greater-than-two flags per group
// Remaining values below 3 << riceParam use a short unary prefix and riceParam suffix bins; larger
// ones switch to a code whose suffix grows with the value.
constexpr uint32_t COEF_REMAIN_BIN_REDUCTION = 3;
// Upper limit of the Rice parameter when persistent Rice adaptation is off.
constexpr uint32_t MAX_RICE_PARAM = 4;
constexpr int32_t LAST_SIG_RATE_BONUS = 4 * 32768; // sign hiding: dropping the last level saves its position
// Sign hiding's distortion weight at most 2^31: times a quantisation error below 2^31 it fits int64_t.
constexpr double MAX_SIGN_HIDING_RD_FACTOR = 2147483648.0;

constexpr uint32_t g_auiGreater1SetBase[NUM_CHANNEL_TYPES] = {0, 4};
constexpr uint32_t g_auiCbfCtxOffset[NUM_CHANNEL_TYPES] = {0, 5};

// Luma sets are 0 to 3, chroma sets 4 and 5. Luma in group 3 after a group that ended with c1 at 0
// gives 0 + 2 + 1 = 3; chroma in the same state gives 4 + 1 = 5.
uint32_t greater1ContextSet(ColourComponent compId, uint32_t groupIdx, bool previousGroupEndedWithC1Zero)
{
  const ChannelKind ch = toChannelKind(compId);
  return g_auiGreater1SetBase[ch] + (isLumaChannel(ch) && groupIdx > 0 ? 2 : 0) +
         (previousGroupEndedWithC1Zero ? 1 : 0);
}

// Smallest level that needs an explicit remaining value. It is 3 while both flags are available, 2
// once the greater-than-two flag is spent, and 1 after eight greater-than-one flags.
uint32_t baseLevelFor(uint32_t c1Idx, uint32_t c2Idx)
{
  return c1Idx < C1FLAG_NUMBER ? 2 + (c2Idx < C2FLAG_NUMBER ? 1 : 0) : 1;
}

// Statistics of one coefficient group while RDOQ walks it.
struct GroupStats
{
  // Counts levels at positions 1 to 15. If it stays 0 in a coded group, position 0 holds the only
  // level and its significance flag is inferred.
  int nonZeroBeforePos0 = 0;
  double codedLevelAndDist = 0; // cost of the coded levels without their significance flags
  double uncodedDist = 0;       // distortion of the coded levels if they were zeroed
  double sigCost = 0;
  double sigCost0 = 0; // significance cost at position 0 of the group
};
} // namespace

// Estimates the rate of one level: sign, greater-than flags and remaining value. The significance
// flag is excluded, since its price depends on whether it is sent at all; callers add it.
inline int32_t TComTrQuant::xLevelRate(uint32_t level, uint32_t greater1Ctx, uint32_t greater2Ctx, uint32_t riceParam,
                                       uint32_t c1Idx, uint32_t c2Idx, bool limitedPrefix, int maxDynamicRange) const
{
  const CoeffBitEstimates& est = *m_pcEstBitsSbac;
  const uint32_t baseLevel = baseLevelFor(c1Idx, c2Idx);
  if (level == 0)
  {
    return 0;
  }
  int32_t rate = xBypassBinRate(); // sign
  if (level < baseLevel)
  {
    // Below the base level the flags alone describe the level: 1 is a greater-than-one flag of 0,
    // and 2 is flags 1 and 0.
    return level == 1 ? rate + est.greater1Bits[greater1Ctx][0]
                      : rate + est.greater1Bits[greater1Ctx][1] + est.greater2Bits[greater2Ctx][0];
  }
  const uint32_t symbol = level - baseLevel;
  if (symbol < (COEF_REMAIN_BIN_REDUCTION << riceParam))
  {
    // Unary prefix, its terminating bin and riceParam suffix bins. Level 6 with base 3 and
    // riceParam 1 leaves symbol 3: 1 + 1 + 1 = 3 bins.
    rate += int32_t((symbol >> riceParam) + 1 + riceParam) * xBypassBinRate();
  }
  else if (limitedPrefix)
  {
    // Extended precision limits the prefix so that an escape code stays bounded: a range of 15
    // allows 14 steps. At that limit the suffix has a fixed length that covers the whole range.
    const uint32_t maximumPrefix = uint32_t(32 - int(COEF_REMAIN_BIN_REDUCTION) - maxDynamicRange);
    const uint32_t code = (symbol >> riceParam) - COEF_REMAIN_BIN_REDUCTION;
    uint32_t prefix = 0;
    while (prefix < maximumPrefix && code > (2u << prefix) - 2)
    {
      prefix++;
    }
    const uint32_t suffix = prefix == maximumPrefix ? uint32_t(maxDynamicRange) - riceParam : prefix + 1;
    rate += int32_t(COEF_REMAIN_BIN_REDUCTION + prefix + suffix + riceParam) * xBypassBinRate();
  }
  else
  {
    // Each further prefix bin doubles the interval covered. With riceParam 0, symbol 5 leaves rest
    // 2; one step takes off 1, so length is 1 and the total is 3 + 1 + 1 - 0 + 1 = 6 bins.
    uint32_t rest = symbol - (COEF_REMAIN_BIN_REDUCTION << riceParam);
    uint32_t length = riceParam;
    while (rest >= (1u << length))
    {
      rest -= 1u << length;
      length++;
    }
    rate += int32_t(COEF_REMAIN_BIN_REDUCTION + length + 1 - riceParam + length) * xBypassBinRate();
  }
  // A level at or above the base also pays for the flags that were available, all with value 1.
  if (c1Idx < C1FLAG_NUMBER)
  {
    rate += est.greater1Bits[greater1Ctx][1];
    if (c2Idx < C2FLAG_NUMBER)
    {
      rate += est.greater2Bits[greater2Ctx][1];
    }
  }
  return rate;
}

// Compares maxLevel, maxLevel - 1 and, for small levels, zero by distortion plus weighted rate. It
// returns the winner and leaves its cost in codedCost and its share for the significance flag in
// sigCost.
inline uint32_t TComTrQuant::xBestLevelForCoefficient(double& codedCost, double costZero, double& sigCost,
                                                      int64_t scaledMagnitude, uint32_t maxLevel, uint32_t sigCtx,
                                                      uint32_t greater1Ctx, uint32_t greater2Ctx, uint32_t riceParam,
                                                      uint32_t c1Idx, uint32_t c2Idx, int qBits, double errorScale,
                                                      bool isLast, bool limitedPrefix, int maxDynamicRange,
                                                      int32_t (&triedRates)[2]) const
{
  uint32_t bestLevel = 0;
  // Zero is a candidate only for maxLevel 0 to 2; from 3 upwards its distortion is taken as too
  // high. The last position may not become zero, because its significance is implied by the coded
  // position.
  if (!isLast && maxLevel < 3)
  {
    sigCost = xRateSigFlag(0, sigCtx);
    codedCost = costZero + sigCost;
    if (maxLevel == 0)
    {
      return bestLevel;
    }
  }
  else
  {
    codedCost = MAX_DOUBLE;
  }
  const double codedSigCost = isLast ? 0.0 : xRateSigFlag(1, sigCtx);
  // The lower bound is at least 1, so the unsigned loop counter cannot wrap below zero.
  const uint32_t minLevel = maxLevel > 1 ? maxLevel - 1 : 1;
  for (uint32_t level = maxLevel; level >= minLevel; level--)
  {
    const double error = double(scaledMagnitude - (int64_t(level) << qBits));
    const int32_t rate =
        xLevelRate(level, greater1Ctx, greater2Ctx, riceParam, c1Idx, c2Idx, limitedPrefix, maxDynamicRange);
    // Index 0 holds the rate of maxLevel and index 1 that of maxLevel - 1, which xRdoQuantise
    // reuses for its rate differences.
    triedRates[maxLevel - level] = rate;
    const double cost = error * error * errorScale + xBitsToCost(rate) + codedSigCost;
    // The strict comparison keeps the earlier candidate on a tie, so zero wins over an equally
    // cheap level.
    if (cost < codedCost)
    {
      bestLevel = level;
      codedCost = cost;
      sigCost = codedSigCost;
    }
  }
  return bestLevel;
}

// Must apply the same limit and rounding as the walk in xRdoQuantise, which relies on a false
// result to mean that at least one level rounds to non-zero.
bool TComTrQuant::xAllLevelsRoundToZero(const Coefficient* coeff, uint32_t count, const int32_t* factors,
                                        int32_t flatFactor, int qBits, int64_t magnitudeLimit,
                                        LargestMagnitudeKernel largestMagnitude)
{
  // A level rounds to zero when its magnitude is below half a step.
  const int64_t half = int64_t(1) << (qBits - 1);
  if (factors == nullptr)
  {
    // With one factor for the whole block the largest magnitude decides for all positions, so a
    // single maximum search replaces the multiplication per coefficient.
    const int64_t largest = largestMagnitude(coeff, int(count));
    return std::min(largest * flatFactor, magnitudeLimit) < half;
  }
  for (uint32_t i = 0; i < count; i++)
  {
    if (std::min(std::abs(int64_t(coeff[i])) * factors[i], magnitudeLimit) >= half)
    {
      return false;
    }
  }
  return true;
}

double TComTrQuant::xRateSigGroupFlag(uint32_t bin, uint32_t ctx) const
{
  return xBitsToCost(m_pcEstBitsSbac->sigCoeffGroupBits[ctx][bin]);
}

inline double TComTrQuant::xRateSigFlag(uint32_t bin, uint32_t ctx) const
{
  return xBitsToCost(m_pcEstBitsSbac->sigCoeffBits[ctx][bin]);
}

// Prices the last position as a context-coded group index per axis plus bypass suffix bins. Groups
// 0 to 3 have no suffix; group 6 adds (6 - 2) >> 1 = 2 bins. Callers swap the axes for the
// vertical scan.
double TComTrQuant::xRateLastPosition(uint32_t x, uint32_t y, ColourComponent compId) const
{
  const ChannelKind ch = toChannelKind(compId);
  const uint32_t groupX = g_auiLastPosGroupIdx[x];
  const uint32_t groupY = g_auiLastPosGroupIdx[y];
  double rate = double(m_pcEstBitsSbac->lastXBits[ch][groupX]) + m_pcEstBitsSbac->lastYBits[ch][groupY];
  if (groupX > 3)
  {
    rate += double(xBypassBinRate()) * ((groupX - 2) >> 1);
  }
  if (groupY > 3)
  {
    rate += double(xBypassBinRate()) * ((groupY - 2) >> 1);
  }
  return xBitsToCost(rate);
}

// Walks the scan backwards, picking a level per position and dropping groups that cost more than
// they save, then chooses the last position, restores the signs and finally hides sign bits.
// Levels are magnitudes until the signs are restored. A block that rounds to zero returns early
// with absSum untouched.
void TComTrQuant::xRdoQuantise(TComTU& tu, const Coefficient* coeff, Coefficient* levels, Coefficient* arlCoeff,
                               uint32_t& absSum, ColourComponent compID, const QuantParams& qp)
{
  const TComDataCU* cu = tu.getCu();
  const TComSPS& sps = *cu->getSlice()->getSPS();
  const uint32_t absPartIdx = tu.getTuAbsPartIdx(compID);
  const ChannelKind ch = toChannelKind(compID);
  const TComRect& rect = tu.getComponentRect(compID);
  const uint32_t width = rect.width;
  const uint32_t height = rect.height;
  const uint32_t count = width * height;
  const int log2Width = g_aucConvertToBit[width] + 2;
  const int log2Height = g_aucConvertToBit[height] + 2;
  const uint32_t sizeId = uint32_t(tu.getEquivalentLog2Size(compID) - 2);
  const bool transformSkip = cu->getTransformSkip(absPartIdx, compID) != 0;
  const bool extendedPrecision = sps.getSpsRangeExtension().getExtendedPrecisionProcessingFlag();
  const bool persistentRice = sps.getSpsRangeExtension().getPersistentRiceAdaptationEnabledFlag();
  const int maxDynamicRange = sps.getMaxLog2TrDynamicRange(ch);
  const CoeffBitEstimates& est = *m_pcEstBitsSbac;

  const int qBits = QUANT_SHIFT + qp.iQpDiv6 + xQuantTransformShift(tu, compID);
  const uint32_t scalingListType = scalingListTypeOf(cu->isIntra(absPartIdx), compID);
  // clang-format off
  TCOM_ASSERT(compID<MAX_NUM_COMPONENT);
  TCOM_ASSERT(scalingListType < SCALING_LIST_NUM);
  // clang-format on
  const bool scaling = usesScalingList(width, height, transformSkip);
  const int32_t* factors = getQuantTable(scalingListType, uint32_t(qp.iQpMod6), sizeId);
  const double* errorScales = getErrorScaleTable(scalingListType, sizeId, uint32_t(qp.iQpMod6));
  const int32_t flatFactor = g_aiQuantScale[qp.iQpMod6];
  const double flatErrorScale = *getFlatErrorScaleAddr(scalingListType, sizeId, uint32_t(qp.iQpMod6));
  const int64_t levelMaximum = (int64_t(1) << maxDynamicRange) - 1;
  const int64_t levelMinimum = -(int64_t(1) << maxDynamicRange);
  // Leaves room for adding half a step without passing the 32-bit maximum: for qBits 20 the limit
  // is 2147483647 - 524288 = 2146959359.
  const int64_t magnitudeLimit = int64_t(std::numeric_limits<int32_t>::max()) - (int64_t(1) << (qBits - 1));
  const int arlShift = qBits - AQS_PRECISION;

  // When every level rounds to zero the walk below codes nothing: only the adaptive-QP
  // coefficients remain to be written.
  if (xAllLevelsRoundToZero(coeff, count, scaling ? factors : nullptr, flatFactor, qBits, magnitudeLimit,
                            m_pcKernels->quant.largestMagnitude))
  {
    std::fill(levels, levels + count, 0);
    // Without adaptive QP selection the arlCoeff output is still defined, as all zeros.
    if (!m_bUseAdaptQpSelect)
    {
      std::fill(arlCoeff, arlCoeff + count, 0);
      return;
    }
    for (uint32_t i = 0; i < count; i++)
    {
      const int64_t factor = scaling ? factors[i] : flatFactor;
      const int64_t magnitude = std::min(std::abs(int64_t(coeff[i])) * factor, magnitudeLimit);
      arlCoeff[i] = Coefficient(scaleByPowerOfTwo(magnitude + scaleByPowerOfTwo(1, arlShift - 1), -arlShift));
    }
    return;
  }

  const uint32_t sigOffset = sigCtxChannelOffset(isChromaChannel(ch));
  TUCodingParameters params;
  deriveTuCodingParameters(params, tu, compID);
  // In this case all positions share one significance context, so the lookup from neighbouring
  // groups is skipped.
  const bool singleSigContext = params.firstSigCtx == g_auiSigCtxSetStart[ch][3];
  // The statistic moves in quarters of a Rice parameter: 9 starts the groups at 2.
  const uint32_t initialRice = uint32_t(est.riceStatistics[tu.riceStatisticsSet(compID)]) / 4;

  // Entries past the first coded position (in coding order) are written as they are reached and
  // read only at positions the walk has written.
  double costCoded[MAX_TU_COEFFS];
  double costZero[MAX_TU_COEFFS];
  double costSig[MAX_TU_COEFFS];
  // The rate and error arrays are indexed by block position, like levels, whereas the cost arrays
  // above use the scan position. Mixing the two would pair a level with the cost of another
  // coefficient.
  int32_t rateUp[MAX_TU_COEFFS];
  int32_t rateDown[MAX_TU_COEFFS];
  int32_t sigRateDelta[MAX_TU_COEFFS];
  int32_t errors[MAX_TU_COEFFS];
  if (!m_bUseAdaptQpSelect)
  {
    std::fill(arlCoeff, arlCoeff + count, 0);
  }
  // Only the TU's own groups are read.
  double costGroupSig[MAX_TU_GROUPS];
  // Flags are stored by raster position of the group, because contexts look at neighbours in
  // space; costGroupSig follows scan order.
  uint32_t groupFlags[MAX_TU_GROUPS];
  std::fill_n(costGroupSig, count >> 4, 0.0);
  std::fill_n(groupFlags, count >> 4, 0u);

  uint32_t ctxSet = 0;
  uint32_t c1 = 1;
  uint32_t c2 = 0;
  uint32_t c1Idx = 0;
  uint32_t c2Idx = 0;
  uint32_t rice = initialRice;
  // -1 marks that no level has been coded yet; the first one found becomes the provisional last
  // position.
  int lastScanPos = -1;
  int lastGroup = -1;
  // baseCost follows the decisions made so far and blockUncodedCost the alternative of zeroing
  // everything. Their difference decides at the end whether the block is coded at all.
  double baseCost = 0;
  double blockUncodedCost = 0;

  // The positions before the first level that rounds to non-zero only add their uncoded cost to
  // both sums, in the same order as the walk would (so the sums are equal there, and no later step
  // reads their costs); the walk starts at that level. Some level rounds to non-zero, so half a
  // step is within the magnitude limit, and the limit does not touch the magnitudes below half a
  // step. One loop per setting of the scaling and adaptive-QP flags, so that neither is tested per
  // position.
  const int64_t halfStep = int64_t(1) << (qBits - 1);
  TCOM_ASSERT(halfStep <= magnitudeLimit);
  const auto uncodedTail = [&]<bool SCALING, bool ADAPT_QP>()
  {
    int pos = int(count) - 1;
    for (; pos >= 0; pos--)
    {
      const uint32_t blkPos = params.positionScan[pos];
      const int64_t factor = SCALING ? factors[blkPos] : flatFactor;
      const int64_t magnitude = std::abs(int64_t(coeff[blkPos])) * factor;
      if (magnitude >= halfStep)
      {
        break;
      }
      if constexpr (ADAPT_QP)
      {
        arlCoeff[blkPos] = Coefficient(scaleByPowerOfTwo(magnitude + scaleByPowerOfTwo(1, arlShift - 1), -arlShift));
      }
      const double errorScale = SCALING ? errorScales[blkPos] : flatErrorScale;
      blockUncodedCost += double(magnitude) * double(magnitude) * errorScale;
      levels[blkPos] = 0;
    }
    return pos;
  };
  // The result is at least 0, because the early return has already taken the blocks in which no
  // magnitude reaches half a step.
  const int firstCoded =
      scaling ? (m_bUseAdaptQpSelect ? uncodedTail.operator()<true, true>() : uncodedTail.operator()<true, false>())
              : (m_bUseAdaptQpSelect ? uncodedTail.operator()<false, true>() : uncodedTail.operator()<false, false>());
  baseCost = blockUncodedCost;

  for (int group = firstCoded >> 4; group >= 0; group--)
  {
    const uint32_t groupRaster = params.groupScan[group];
    const uint32_t groupY = groupRaster / params.groupsWide;
    const uint32_t groupX = groupRaster - groupY * params.groupsWide;
    // The pattern depends on the groups to the right and below. The reverse scan has settled them
    // already, including any that were zeroed, so their flags are final here.
    const int pattern = int(sigGroupNeighbourPattern(groupFlags, groupX, groupY, params.groupsWide, params.groupsHigh));
    GroupStats stats;

    // The first group is entered part way: firstCoded 37 means group 2, position 5. Later groups
    // start at 15.
    for (int posInGroup = group == (firstCoded >> 4) ? (firstCoded & 15) : 15; posInGroup >= 0; posInGroup--)
    {
      const int scanPos = group * 16 + posInGroup;
      const uint32_t blkPos = params.positionScan[scanPos];
      const int64_t factor = scaling ? factors[blkPos] : flatFactor;
      const double errorScale = scaling ? errorScales[blkPos] : flatErrorScale;
      const int64_t magnitude = std::min(std::abs(int64_t(coeff[blkPos])) * factor, magnitudeLimit);
      if (m_bUseAdaptQpSelect)
      {
        arlCoeff[blkPos] = Coefficient(scaleByPowerOfTwo(magnitude + scaleByPowerOfTwo(1, arlShift - 1), -arlShift));
      }
      // Rounds to nearest, which makes this the highest candidate. Rate can only pull the level
      // down from here.
      const uint32_t maxLevel = uint32_t(std::min(levelMaximum, (magnitude + (int64_t(1) << (qBits - 1))) >> qBits));
      costZero[scanPos] = double(magnitude) * double(magnitude) * errorScale;
      blockUncodedCost += costZero[scanPos];
      levels[blkPos] = Coefficient(maxLevel);

      if (maxLevel > 0 && lastScanPos < 0)
      {
        lastScanPos = scanPos;
        lastGroup = group;
        // The first coded group has no predecessor, so its context set is chosen as if the
        // previous group had ended without a large level.
        ctxSet = greater1ContextSet(compID, uint32_t(group), false);
      }

      if (lastScanPos >= 0)
      {
        // Four contexts per set: set 2 with c1 at 3 gives index 11.
        const uint32_t greater1Ctx = 4 * ctxSet + c1;
        const uint32_t greater2Ctx = ctxSet + c2;
        uint32_t level = 0;
        int32_t triedRates[2] = {};
        if (scanPos == lastScanPos)
        {
          level = xBestLevelForCoefficient(costCoded[scanPos], costZero[scanPos], costSig[scanPos], magnitude, maxLevel,
                                           0, greater1Ctx, greater2Ctx, rice, c1Idx, c2Idx, qBits, errorScale, true,
                                           extendedPrecision, maxDynamicRange, triedRates);
          // No significance flag is sent for the last position, so changing this level has no flag
          // cost to account for.
          sigRateDelta[blkPos] = 0;
        }
        else
        {
          const uint32_t sigCtx = sigOffset + uint32_t(singleSigContext ? params.firstSigCtx
                                                                        : getSigCtxInc(pattern, params, scanPos,
                                                                                       log2Width, log2Height, ch));
          level = xBestLevelForCoefficient(costCoded[scanPos], costZero[scanPos], costSig[scanPos], magnitude, maxLevel,
                                           sigCtx, greater1Ctx, greater2Ctx, rice, c1Idx, c2Idx, qBits, errorScale,
                                           false, extendedPrecision, maxDynamicRange, triedRates);
          // Extra rate of signalling this position as non-zero instead of zero; sign hiding adds
          // it when a zero becomes 1 and subtracts it in the opposite case.
          sigRateDelta[blkPos] = est.sigCoeffBits[sigCtx][1] - est.sigCoeffBits[sigCtx][0];
        }

        // Same 1/256 step scale as in the deadzone quantiser, but measured against the level
        // chosen by cost, so it can exceed half a step.
        errors[blkPos] = int32_t(scaleByPowerOfTwo(magnitude - (int64_t(level) << qBits), 8 - qBits));
        if (level > 0)
        {
          // A level above 0 is maxLevel or maxLevel - 1, both tried above.
          const auto rateOf = [&](uint32_t l)
          {
            // Just two rates were stored by the search. For level equal to maxLevel the rate of
            // level + 1 is computed afresh, while that of level - 1 comes from the table if it is
            // above 0.
            return l + 1 >= maxLevel && l > 0 && l <= maxLevel ? triedRates[maxLevel - l]
                                                               : xLevelRate(l, greater1Ctx, greater2Ctx, rice, c1Idx,
                                                                            c2Idx, extendedPrecision, maxDynamicRange);
          };
          const int32_t rateNow = rateOf(level);
          rateUp[blkPos] = rateOf(level + 1) - rateNow;
          rateDown[blkPos] = rateOf(level - 1) - rateNow;
        }
        else
        {
          // A zero can only be raised to 1, which costs a greater-than-one flag of 0. Sign and
          // significance are added during sign hiding. rateDown stays unwritten, as it is read for
          // non-zero levels only.
          rateUp[blkPos] = est.greater1Bits[greater1Ctx][0];
        }
        levels[blkPos] = Coefficient(level);
        baseCost += costCoded[scanPos];

        // Large remaining values raise the parameter for the rest of the group. With rice at 1 a
        // level of 7 passes 3 x 2 = 6 and moves it to 2.
        if (level >= baseLevelFor(c1Idx, c2Idx) && level > 3u * (1u << rice))
        {
          rice = persistentRice ? rice + 1 : std::min(rice + 1, MAX_RICE_PARAM);
        }
        if (level >= 1)
        {
          c1Idx++;
        }
        if (level > 1)
        {
          // Once a level above 1 occurs, c1 stays 0 until the group ends, since the increment
          // below requires c1 > 0.
          c1 = 0;
          c2 += c2 < 2 ? 1 : 0;
          c2Idx++;
        }
        else if (level == 1 && c1 > 0 && c1 < 3)
        {
          c1++;
        }
        if (scanPos % 16 == 0 && scanPos > 0)
        {
          // Position 0 closes the group and prepares the state for the next one in coding order.
          // The context set has to be derived before c1 is reset, as it depends on whether c1
          // ended at 0.
          rice = initialRice;
          c2 = 0;
          ctxSet = greater1ContextSet(compID, uint32_t((scanPos - 1) >> 4), c1 == 0);
          c1 = 1;
          c1Idx = 0;
          c2Idx = 0;
        }
      }
      else
      {
        baseCost += costZero[scanPos];
        costSig[scanPos] = 0;
      }

      stats.sigCost += costSig[scanPos];
      if (posInGroup == 0)
      {
        stats.sigCost0 = costSig[scanPos];
      }
      if (levels[blkPos] != 0)
      {
        groupFlags[groupRaster] = 1;
        // The significance share is taken out because it is held in sigCost; counting it twice
        // would distort the test for zeroing the group.
        stats.codedLevelAndDist += costCoded[scanPos] - costSig[scanPos];
        stats.uncodedDist += costZero[scanPos];
        if (posInGroup != 0)
        {
          stats.nonZeroBeforePos0++;
        }
      }
    }

    if (lastGroup < 0)
    {
      continue;
    }
    // The flag of the first group is not transmitted but inferred as 1, so it adds no cost and the
    // group is not considered for zeroing.
    if (group == 0)
    {
      groupFlags[groupRaster] = 1;
      continue;
    }
    const uint32_t groupCtx = sigGroupContext(groupFlags, groupX, groupY, params.groupsWide, params.groupsHigh);
    if (groupFlags[groupRaster] == 0)
    {
      // With a group flag of 0 none of the 16 significance flags is sent, so their cost is
      // exchanged for that of the group flag.
      baseCost += xRateSigGroupFlag(0, groupCtx) - stats.sigCost;
      costGroupSig[group] = xRateSigGroupFlag(0, groupCtx);
    }
    else if (group < lastGroup)
    {
      // When the other 15 flags of a coded group are 0, the one at position 0 is inferred and its
      // cost is removed.
      if (stats.nonZeroBeforePos0 == 0)
      {
        baseCost -= stats.sigCost0;
        stats.sigCost -= stats.sigCost0;
      }
      // Swaps the coded cost of the group for its distortion when zeroed. With baseCost 1000, zero
      // flag 2, uncoded 90, coded 85 and significance 12 the result is 995; against 1000 + 3 for a
      // flag of 1, the group is dropped.
      const double costZeroGroup =
          baseCost + xRateSigGroupFlag(0, groupCtx) + stats.uncodedDist - stats.codedLevelAndDist - stats.sigCost;
      baseCost += xRateSigGroupFlag(1, groupCtx);
      costGroupSig[group] = xRateSigGroupFlag(1, groupCtx);
      if (costZeroGroup < baseCost)
      {
        groupFlags[groupRaster] = 0;
        baseCost = costZeroGroup;
        costGroupSig[group] = xRateSigGroupFlag(0, groupCtx);
        for (int posInGroup = 15; posInGroup >= 0; posInGroup--)
        {
          const int scanPos = group * 16 + posInGroup;
          const uint32_t blkPos = params.positionScan[scanPos];
          if (levels[blkPos] != 0)
          {
            levels[blkPos] = 0;
            // The stored costs must describe the zeroed state too, so that later sums see plain
            // distortion without flag rate.
            costCoded[scanPos] = costZero[scanPos];
            costSig[scanPos] = 0;
          }
        }
      }
    }
  }

  if (lastScanPos < 0)
  {
    return;
  }

  double bestCost = 0;
  // The first transform level of an inter unit signals luma residual through the root flag; other
  // cases use the coded block flag with its own context. Both alternatives pay for their flag
  // value before they are compared.
  if (!cu->isIntra(absPartIdx) && isLumaComponent(compID) && cu->getTransformIdx(absPartIdx) == 0)
  {
    bestCost = blockUncodedCost + xBitsToCost(est.rootCbfBits[0][0]);
    baseCost += xBitsToCost(est.rootCbfBits[0][1]);
  }
  else
  {
    const uint32_t cbfCtx = cu->cbfContext(tu, ch) + g_auiCbfCtxOffset[ch];
    bestCost = blockUncodedCost + xBitsToCost(est.cbfBits[cbfCtx][0]);
    baseCost += xBitsToCost(est.cbfBits[cbfCtx][1]);
  }

  // Holds the last position plus one. 0 means that the uncoded block is still the cheapest choice.
  int bestLastIdxP1 = 0;
  bool foundLast = false;
  // Moves the candidate last position towards the start and takes the cost of everything behind it
  // out of baseCost, so each candidate is priced without a new pass over the block.
  for (int group = lastGroup; group >= 0 && !foundLast; group--)
  {
    // The flag of the group holding the last position is inferred, and groups behind it send none,
    // so this cost goes in both cases.
    baseCost -= costGroupSig[group];
    if (groupFlags[params.groupScan[group]] == 0)
    {
      continue;
    }
    for (int posInGroup = 15; posInGroup >= 0; posInGroup--)
    {
      const int scanPos = group * 16 + posInGroup;
      if (scanPos > lastScanPos)
      {
        continue;
      }
      const uint32_t blkPos = params.positionScan[scanPos];
      if (levels[blkPos] != 0)
      {
        // Block position 37 in a block 8 wide gives row 37 >> 3 = 4 and column 37 - 32 = 5.
        const uint32_t posY = blkPos >> log2Width;
        const uint32_t posX = blkPos - (posY << log2Width);
        const double costLast = params.scanType == SCAN_VERTICAL ? xRateLastPosition(posY, posX, compID)
                                                                 : xRateLastPosition(posX, posY, compID);
        // The significance flag of the last level is implied by its position and therefore not
        // paid.
        const double totalCost = baseCost + costLast - costSig[scanPos];
        if (totalCost < bestCost)
        {
          bestLastIdxP1 = scanPos + 1;
          bestCost = totalCost;
        }
        // The search ends at the first level above 1, so such a level is not dropped for a shorter
        // scan.
        if (levels[blkPos] > 1)
        {
          foundLast = true;
          break;
        }
        // To look further back this level must count as zero: its coded cost leaves the sum and
        // its full distortion enters.
        baseCost += costZero[scanPos] - costCoded[scanPos];
      }
      else
      {
        // A zero behind the last position keeps its distortion but no longer needs a flag.
        baseCost -= costSig[scanPos];
      }
    }
  }

  // Summed locally: absSum may alias the levels.
  uint32_t codedSum = 0;
  for (int scanPos = 0; scanPos < bestLastIdxP1; scanPos++)
  {
    const uint32_t blkPos = params.positionScan[scanPos];
    const Coefficient level = levels[blkPos];
    codedSum += uint32_t(level);
    // Magnitudes get their signs back here, after the last comparison that relied on levels being
    // non-negative.
    levels[blkPos] = coeff[blkPos] < 0 ? -level : level;
  }
  absSum += codedSum;
  // Levels behind the chosen end were still set from the walk and must be cleared. Those beyond
  // lastScanPos are zero already.
  for (int scanPos = bestLastIdxP1; scanPos <= lastScanPos; scanPos++)
  {
    levels[params.positionScan[scanPos]] = 0;
  }

  if (!cu->getSlice()->getPPS()->getSignDataHidingEnabledFlag() || absSum < 2)
  {
    return;
  }

  // The factor weighs squared step size against lambda to put distortion in the units of the rate
  // tables. Scale 64, iQpDiv6 4, lambda 32 and 8 bits give 4096 x 256 / 32 / 16 = 2048; at 10 bits
  // a further division by 16 leaves 128.
  const double dequantScale = g_aiDequantScale[qp.iQpMod6];
  const int bitDepth = sps.getBitDepth(ch);
  // Lambda 0 (a lambda modifier or QP factor of 0) makes the factor infinite: saturate it, so
  // that the cost products below stay inside int64_t.
  const int64_t rdFactor = int64_t(std::min(dequantScale * dequantScale * std::ldexp(1.0, 2 * qp.iQpDiv6) / m_dLambda /
                                                    16 / std::ldexp(1.0, 2 * (bitDepth - 8)) +
                                                0.5,
                                            MAX_SIGN_HIDING_RD_FACTOR));
  // Groups past the last level hold only zeros: nothing to hide there.
  bool lastGroupSeen = false;
  // If nothing is coded the start is -1 >> 4 = -1 and the loop does not run.
  for (int group = (bestLastIdxP1 - 1) >> 4; group >= 0; group--)
  {
    const uint32_t* scan = params.positionScan + 16 * group;
    const SignHidingGroup g = analyseSignHidingGroup(levels, scan, lastGroupSeen);
    if (!g.needsParityChange)
    {
      continue;
    }
    const int firstNZ = g.firstNZ;
    const int lastNZ = g.lastNZ;
    const bool isLastGroup = g.isLastGroup;
    const int hiddenSign = g.hiddenSign;

    int64_t minCost = std::numeric_limits<int64_t>::max();
    uint32_t minPos = scan[lastNZ];
    int finalChange = 0;
    for (int n = isLastGroup ? lastNZ : 15; n >= 0; n--)
    {
      const uint32_t blkPos = scan[n];
      int64_t cost = std::numeric_limits<int64_t>::max();
      int change = 1;
      if (levels[blkPos] != 0)
      {
        const bool magnitudeOne = std::abs(levels[blkPos]) == 1;
        // Raising a level that was rounded down has a positive error and so a negative distortion
        // term: 60 x 2048 is saved before the extra rate is added.
        const int64_t costUp = rdFactor * -int64_t(errors[blkPos]) + rateUp[blkPos];
        // Lowering has the opposite distortion sign. A level of 1 becomes zero and also gives back
        // the price of its significance.
        int64_t costDown =
            rdFactor * int64_t(errors[blkPos]) + rateDown[blkPos] - (magnitudeOne ? sigRateDelta[blkPos] : 0);
        if (isLastGroup && n == lastNZ && magnitudeOne)
        {
          costDown -= LAST_SIG_RATE_BONUS;
        }
        if (costUp < costDown)
        {
          cost = costUp;
        }
        else
        {
          change = -1;
          // The first non-zero level must survive, since its sign is the one being hidden.
          cost = n == firstNZ && magnitudeOne ? std::numeric_limits<int64_t>::max() : costDown;
        }
      }
      else
      {
        // A zero that becomes 1 pays for its sign, greater-than-one flag and significance
        // together.
        cost = rdFactor * -int64_t(std::abs(errors[blkPos])) + xBypassBinRate() + rateUp[blkPos] + sigRateDelta[blkPos];
        if (n < firstNZ && (coeff[blkPos] >= 0 ? 0 : 1) != hiddenSign)
        {
          cost = std::numeric_limits<int64_t>::max();
        }
      }
      if (cost < minCost)
      {
        minCost = cost;
        finalChange = change;
        minPos = blkPos;
      }
    }
    // The limit overrides the cheaper direction, as a larger magnitude would not be representable;
    // the parity changes either way.
    if (levels[minPos] == levelMaximum || levels[minPos] == levelMinimum)
    {
      finalChange = -1;
    }
    levels[minPos] += coeff[minPos] >= 0 ? finalChange : -finalChange;
  }
}

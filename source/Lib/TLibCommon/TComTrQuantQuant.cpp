// Deadzone quantisation with sign data hiding, dequantisation (H.265 8.6.3) and the
// one-sample quantiser of residual DPCM.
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
#include <cstdlib>
#include <limits>

namespace
{
// Rounding offsets in 1/512 of a quantisation step.
constexpr int64_t ROUNDING_INTRA_SLICE = 171;
// 85/512 is about a sixth of a step, so a level rounds up once the fraction of its scaled
// magnitude reaches 427/512, about 0.83. With the intra offset of 171 the threshold is 341/512,
// about 0.67.
constexpr int64_t ROUNDING_INTER_SLICE = 85;
constexpr int64_t ROUNDING_HALF = 256;
// 2^9 = 512 is the unit of the offsets above. Shifting an offset by qBits - 9 puts it on the scale
// where one quantisation step is 2^qBits.
constexpr int ROUNDING_PRECISION = 9;

// The argument is a number of magnitude bits, not a limit: 15 gives -32768 here and 32767 from
// levelMaximum, so the negative side reaches one further.
int32_t levelMinimum(int maxDynamicRange)
{
  return -(1 << maxDynamicRange);
}

int32_t levelMaximum(int maxDynamicRange)
{
  return (1 << maxDynamicRange) - 1;
}

// The choice follows the slice type, not the prediction mode of the unit, so an intra unit inside
// a P or B slice still gets the inter offset.
int64_t sliceRounding(const TComDataCU& cu)
{
  return cu.getSlice()->getSliceType() == I_SLICE ? ROUNDING_INTRA_SLICE : ROUNDING_INTER_SLICE;
}

// Scaling of one dequantised value with the value bounded to the coefficient range. The
// product is 64-bit: with scaling lists and extended precision it passes 32 bits.
int32_t dequantiseValue(Coefficient level, int32_t factor, int rightShift, int maxDynamicRange)
{
  // The level is bounded before the multiplication, which keeps the product within maxDynamicRange
  // bits plus the width of the factor.
  const int64_t clipped = Clip3<int64_t>(levelMinimum(maxDynamicRange), levelMaximum(maxDynamicRange), level);
  const int64_t product = clipped * factor;
  // A right shift adds half a unit first to round to nearest: 100 with a shift of 3 gives (100 +
  // 4) >> 3 = 13. A shift of 0 must take the other branch, because 1 << (rightShift - 1) would
  // then shift by -1. Negative values mean a left shift, which occurs at high QP.
  const int64_t value =
      rightShift > 0 ? (product + (int64_t(1) << (rightShift - 1))) >> rightShift : product << -rightShift;
  // Scaling can leave the range again even though the input was bounded, so the result is clipped
  // before it is narrowed to 32 bits.
  return int32_t(Clip3<int64_t>(levelMinimum(maxDynamicRange), levelMaximum(maxDynamicRange), value));
}
} // namespace

// Gives the power of two that the transform stage has left in the coefficients. Quantisation adds
// it to its shift and dequantisation subtracts it, so both directions must take it from here to
// stay inverse to each other. With transform skip and extended precision a negative shift is
// raised to 0.
int TComTrQuant::xQuantTransformShift(const TComTU& tu, ColourComponent compId)
{
  const TComDataCU* cu = tu.getCu();
  const TComSPS& sps = *cu->getSlice()->getSPS();
  const ChannelKind ch = toChannelKind(compId);
  const int shift =
      transformShift(sps.getBitDepth(ch), tu.getEquivalentLog2Size(compId), sps.getMaxLog2TrDynamicRange(ch));
  const bool transformSkip = cu->getTransformSkip(tu.getTuAbsPartIdx(compId), compId) != 0;
  return transformSkip && sps.getSpsRangeExtension().getExtendedPrecisionProcessingFlag() ? std::max(0, shift) : shift;
}

// Writes signed levels and adds their magnitudes to absSum. The deadzone and RDOQ paths accumulate
// into absSum, so it must be 0 on entry for the tests against 2 to speak about this block alone.
void TComTrQuant::xQuantiseCoefficients(TComTU& tu, const Coefficient* coeff, Coefficient* levels,
                                        Coefficient* arlCoeff, uint32_t& absSum, ColourComponent compId,
                                        const QuantParams& qp)
{
  const TComDataCU* cu = tu.getCu();
  const uint32_t absPartIdx = tu.getTuAbsPartIdx(compId);
  const TComRect& rect = tu.getComponentRect(compId);
  const uint32_t count = rect.width * rect.height;
  const bool transformSkip = cu->getTransformSkip(absPartIdx, compId) != 0;

  // Transform-skipped blocks have their own switch, so RDOQ can be on for one kind of block and
  // off for the other.
  if (transformSkip ? m_bUseRdoqTs : m_bUseRdoq)
  {
    // The cheap test runs first: if no coefficient reaches a non-zero level, the block is zeroed
    // and the costly search is avoided.
    if (m_bUseSelectiveRdoq && !xRdoqWorthwhile(tu, coeff, compId, qp))
    {
      std::fill(levels, levels + count, 0);
      absSum = 0;
      return;
    }
    xRdoQuantise(tu, coeff, levels, arlCoeff, absSum, compId, qp);
    return;
  }

  TUCodingParameters params;
  deriveTuCodingParameters(params, tu, compId);
  const uint32_t scalingListType = scalingListTypeOf(cu->isIntra(absPartIdx), compId);
  TCOM_ASSERT(scalingListType < SCALING_LIST_NUM);
  const uint32_t sizeId = uint32_t(tu.getEquivalentLog2Size(compId) - 2);
  const bool scaling = usesScalingList(rect.width, rect.height, transformSkip);
  const int32_t* factors = getQuantTable(scalingListType, uint32_t(qp.iQpMod6), sizeId);
  const int32_t flatFactor = g_aiQuantScale[qp.iQpMod6];

  const int maxDynamicRange = cu->getSlice()->getSPS()->getMaxLog2TrDynamicRange(toChannelKind(compId));
  // Division by the quantisation step becomes a multiplication by a factor for QP modulo 6 and a
  // right shift. Six QP steps double the step size, hence one more bit for each unit of iQpDiv6.
  const int qBits = QUANT_SHIFT + qp.iQpDiv6 + xQuantTransformShift(tu, compId);
  const int64_t offset = scaleByPowerOfTwo(sliceRounding(*cu), qBits - ROUNDING_PRECISION);
  const int64_t arlOffset = scaleByPowerOfTwo(1, qBits - 8);

  int32_t errors[MAX_TU_COEFFS];
  for (uint32_t i = 0; i < count; i++)
  {
    // Work is done on the magnitude in 64 bits, so the deadzone is symmetric around zero and the
    // product cannot overflow. The sign comes back when the level is stored.
    const int64_t t = int64_t(std::abs(int64_t(coeff[i]))) * (scaling ? factors[i] : flatFactor);
    const int64_t level = (t + offset) >> qBits;
    // The remainder is kept in 1/256 of a step for sign hiding. A scaled magnitude of 2.25 steps
    // quantised to 2 leaves 64; 2.75 steps quantised to 3 leaves -64. Positive therefore means
    // that the level was rounded down.
    errors[i] = int32_t(scaleByPowerOfTwo(t - (level << qBits), 8 - qBits));
    if (m_bUseAdaptQpSelect)
    {
      arlCoeff[i] = Coefficient(scaleByPowerOfTwo(t + arlOffset, AQS_PRECISION - qBits));
    }
    // The sum takes the magnitude before the clip below.
    absSum += uint32_t(level);
    const int64_t signedLevel = coeff[i] < 0 ? -level : level;
    levels[i] = Coefficient(Clip3<int64_t>(levelMinimum(maxDynamicRange), levelMaximum(maxDynamicRange), signedLevel));
  }

  // With a sum of 0 or 1 at most one level is non-zero, so no group spans two non-zero positions
  // and there is no sign to hide.
  if (cu->getSlice()->getPPS()->getSignDataHidingEnabledFlag() && absSum >= 2)
  {
    hideSignBits(levels, coeff, errors, params, maxDynamicRange);
  }
}

// Repeats the deadzone quantisation without storing anything and stops at the first non-zero
// level. Shift and factors must match those of xQuantiseCoefficients, or blocks would be zeroed on
// a different scale from the one they are coded with.
bool TComTrQuant::xRdoqWorthwhile(TComTU& tu, const Coefficient* coeff, ColourComponent compId,
                                  const QuantParams& qp) const
{
  const TComDataCU* cu = tu.getCu();
  const uint32_t absPartIdx = tu.getTuAbsPartIdx(compId);
  const TComRect& rect = tu.getComponentRect(compId);
  const uint32_t count = rect.width * rect.height;
  const bool transformSkip = cu->getTransformSkip(absPartIdx, compId) != 0;
  const uint32_t scalingListType = scalingListTypeOf(cu->isIntra(absPartIdx), compId);
  const uint32_t sizeId = uint32_t(tu.getEquivalentLog2Size(compId) - 2);
  const bool scaling = usesScalingList(rect.width, rect.height, transformSkip);
  const int32_t* factors = getQuantTable(scalingListType, uint32_t(qp.iQpMod6), sizeId);
  const int32_t flatFactor = g_aiQuantScale[qp.iQpMod6];

  const int qBits = QUANT_SHIFT + qp.iQpDiv6 + xQuantTransformShift(tu, compId);
  // Luma needs a larger magnitude than chroma. At 0.6 of a step luma gives 0.6 + 0.33 < 1 and
  // counts as zero, while chroma gives 0.6 + 0.5 > 1 and starts RDOQ. The slice type plays no part
  // here.
  const int64_t rounding = isLumaComponent(compId) ? ROUNDING_INTRA_SLICE : ROUNDING_HALF;
  const int64_t offset = scaleByPowerOfTwo(rounding, qBits - ROUNDING_PRECISION);
  for (uint32_t i = 0; i < count; i++)
  {
    const int64_t t = int64_t(std::abs(int64_t(coeff[i]))) * (scaling ? factors[i] : flatFactor);
    if (((t + offset) >> qBits) != 0)
    {
      return true;
    }
  }
  return false;
}

// Makes the parity of a group's sum of magnitudes carry the sign of its first non-zero level in
// scan order. Where the parity is wrong, one level moves by one, chosen by the least added
// distortion; rate is not considered.
void TComTrQuant::hideSignBits(Coefficient* levels, const Coefficient* coeff, const int32_t* errors,
                               const TUCodingParameters& params, int maxDynamicRange)
{
  const int groupCount = int(params.groupsWide * params.groupsHigh);
  const int32_t maximum = levelMaximum(maxDynamicRange);
  const int32_t minimum = levelMinimum(maxDynamicRange);
  bool lastGroupSeen = false;
  // Groups run from the end of the scan to its start, in coding order, with lastGroupSeen handed
  // from one to the next; the group holding the block's last level gets special treatment below.
  for (int group = groupCount - 1; group >= 0; group--)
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
    // In the last group the positions after lastNZ are not coded, and a new level there would move
    // the last position. Other groups may change any of their 16 positions.
    for (int n = isLastGroup ? lastNZ : 15; n >= 0; n--)
    {
      const uint32_t blkPos = scan[n];
      int64_t cost = std::numeric_limits<int64_t>::max();
      int change = 0;
      if (levels[blkPos] != 0)
      {
        // With a remainder e in steps, raising a level changes the squared error by 1 - 2e and
        // lowering it by 1 + 2e, so comparing -e with e is enough. A remainder of 100 gives cost
        // -100 and change 1; a remainder of -60 gives cost -60 and change -1. A first level of
        // magnitude 1 is not lowered, as its removal would make another sign the hidden one.
        if (errors[blkPos] > 0)
        {
          cost = -int64_t(errors[blkPos]);
          change = 1;
        }
        else if (!(n == firstNZ && std::abs(levels[blkPos]) == 1))
        {
          cost = errors[blkPos];
          change = -1;
        }
      }
      else if (n >= firstNZ || (coeff[blkPos] >= 0 ? 0 : 1) == hiddenSign)
      {
        // A zero ahead of firstNZ would become the first non-zero level, so it qualifies only if
        // its own sign equals the one the parity already signals.
        cost = -int64_t(errors[blkPos]);
        change = 1;
      }
      if (cost < minCost)
      {
        minCost = cost;
        finalChange = change;
        minPos = blkPos;
      }
    }
    // A level at either end of the range cannot grow in magnitude. Lowering it changes the parity
    // just as well.
    if (levels[minPos] == maximum || levels[minPos] == minimum)
    {
      finalChange = -1;
    }
    // The change applies to the magnitude, and the coefficient supplies the sign because a zero
    // level has none: level -2 with change 1 becomes -3.
    levels[minPos] += coeff[minPos] >= 0 ? finalChange : -finalChange;
  }
}

void TComTrQuant::xDequantiseCoefficients(TComTU& tu, const Coefficient* levels, Coefficient* coeff,
                                          ColourComponent compID, const QuantParams& qp) const
{
  const TComDataCU* cu = tu.getCu();
  const uint32_t absPartIdx = tu.getTuAbsPartIdx(compID);
  const TComRect& rect = tu.getComponentRect(compID);
  const uint32_t uiWidth = rect.width;
  const uint32_t scalingListType = scalingListTypeOf(cu->isIntra(absPartIdx), compID);
  // clang-format off
  TCOM_ASSERT(compID<MAX_NUM_COMPONENT);
  TCOM_ASSERT(scalingListType < SCALING_LIST_NUM);
  TCOM_ASSERT(uiWidth <= m_uiMaxTrSize);
  // clang-format on
  const bool transformSkip = cu->getTransformSkip(absPartIdx, compID) != 0;
  const bool scaling = usesScalingList(rect.width, rect.height, transformSkip);
  const int maxDynamicRange = cu->getSlice()->getSPS()->getMaxLog2TrDynamicRange(toChannelKind(compID));
  // Table factors include the weight of the scaling list, so the shift grows by the log2 of its
  // neutral value to end on the same scale as the flat factor.
  const int rightShift =
      IQUANT_SHIFT - (xQuantTransformShift(tu, compID) + qp.iQpDiv6) + (scaling ? SCALING_LIST_NEUTRAL_LOG2 : 0);
  const uint32_t sizeId = uint32_t(tu.getEquivalentLog2Size(compID) - 2);
  const int32_t flatFactor = g_aiDequantScale[qp.iQpMod6];
  // 32-bit products suffice while the largest one stays below 2^30 (flat factors only).
  const int64_t largestProduct = (int64_t(flatFactor) << maxDynamicRange) << std::max(0, -rightShift);
  // The bound covers the worst level and any left shift. A flat factor of 72 with 15 bits gives 72
  // x 32768 = 2359296; a further left shift of 8 stays below 2^30, one of 9 does not and takes the
  // wide kernel.
  const DequantKernel kernel = !scaling && largestProduct < (int64_t(1) << 30) ? m_pcKernels->quant.dequantiseNarrow
                                                                               : m_pcKernels->quant.dequantise;
  kernel(levels, coeff, rect.width * rect.height,
         scaling ? getDequantTable(scalingListType, uint32_t(qp.iQpMod6), sizeId) : nullptr, flatFactor, rightShift,
         maxDynamicRange);
}

// Takes the same arguments as the kernels above; a null factors pointer selects flatFactor for the
// whole block.
void TComTrQuant::dequantiseBlock(const Coefficient* levels, Coefficient* coeff, uint32_t count, const int32_t* factors,
                                  int32_t flatFactor, int rightShift, int maxDynamicRange)
{
  for (uint32_t i = 0; i < count; i++)
  {
    coeff[i] = dequantiseValue(levels[i], factors ? factors[i] : flatFactor, rightShift, maxDynamicRange);
  }
}

// Quantises one prediction difference and stores its level at position. Residual DPCM predicts
// from reconstructed samples, so xDequantiseSkipSample has to turn this level back before the next
// dependent sample can be quantised.
void TComTrQuant::xQuantiseSkipSample(TComTU& tu, ColourComponent compId, int32_t difference, Coefficient* levels,
                                      uint32_t position, const QuantParams& qp, bool halfRounding) const
{
  const TComDataCU* cu = tu.getCu();
  const TComSPS& sps = *cu->getSlice()->getSPS();
  const ChannelKind ch = toChannelKind(compId);
  const uint32_t absPartIdx = tu.getTuAbsPartIdx(compId);
  const TComRect& rect = tu.getComponentRect(compId);
  const int maxDynamicRange = sps.getMaxLog2TrDynamicRange(ch);
  const int shift = transformShift(sps.getBitDepth(ch), tu.getEquivalentLog2Size(compId), maxDynamicRange);

  // The difference is first brought to the scale of transform coefficients: 3 with shift 5 becomes
  // 96. A negative shift divides with rounding instead.
  const int64_t scaled =
      shift >= 0 ? int64_t(difference) << shift : (int64_t(difference) + (int64_t(1) << (-shift - 1))) >> -shift;
  const bool scaling = m_bScalingListEnabled && rect.width == 4 && rect.height == 4;
  const uint32_t scalingListType = scalingListTypeOf(cu->isIntra(absPartIdx), compId);
  const int32_t factor =
      scaling ? getQuantTable(scalingListType, uint32_t(qp.iQpMod6), 0)[position] : g_aiQuantScale[qp.iQpMod6];
  const int qBits = QUANT_SHIFT + qp.iQpDiv6 + shift;
  const int64_t rounding = halfRounding ? ROUNDING_HALF : sliceRounding(*cu);
  const int64_t offset = scaleByPowerOfTwo(rounding, qBits - ROUNDING_PRECISION);
  // Rounding acts on the magnitude, since a right shift of a negative number would round towards
  // minus infinity and make the deadzone lopsided.
  const int64_t level = (std::abs(scaled) * factor + offset) >> qBits;
  levels[position] = Coefficient(
      Clip3<int64_t>(levelMinimum(maxDynamicRange), levelMaximum(maxDynamicRange), scaled < 0 ? -level : level));
}

// Undoes xQuantiseSkipSample for one level, so factor choice, table position and shift must follow
// the same rules there and here.
void TComTrQuant::xDequantiseSkipSample(TComTU& tu, ColourComponent compId, Coefficient level, Sample& reconstructed,
                                        const QuantParams& qp, uint32_t position) const
{
  const TComDataCU* cu = tu.getCu();
  const TComSPS& sps = *cu->getSlice()->getSPS();
  const ChannelKind ch = toChannelKind(compId);
  const uint32_t absPartIdx = tu.getTuAbsPartIdx(compId);
  const TComRect& rect = tu.getComponentRect(compId);
  const int maxDynamicRange = sps.getMaxLog2TrDynamicRange(ch);
  const int shift = transformShift(sps.getBitDepth(ch), tu.getEquivalentLog2Size(compId), maxDynamicRange);

  const bool scaling = m_bScalingListEnabled && rect.width == 4 && rect.height == 4;
  const uint32_t scalingListType = scalingListTypeOf(cu->isIntra(absPartIdx), compId);
  const int32_t factor =
      scaling ? getDequantTable(scalingListType, uint32_t(qp.iQpMod6), 0)[position] : g_aiDequantScale[qp.iQpMod6];
  const int rightShift = IQUANT_SHIFT - (shift + qp.iQpDiv6) + (scaling ? SCALING_LIST_NEUTRAL_LOG2 : 0);
  const int64_t value = dequantiseValue(level, factor, rightShift, maxDynamicRange);
  // Removes the coefficient scale again, rounding to nearest: 96 with shift 5 gives (96 + 16) >> 5
  // = 3. The value is then bounded to what a Sample can hold.
  const int64_t residual = shift > 0 ? (value + (int64_t(1) << (shift - 1))) >> shift : value << -shift;
  reconstructed =
      Sample(Clip3<int64_t>(std::numeric_limits<Sample>::min(), std::numeric_limits<Sample>::max(), residual));
}

// residual_coding (H.265 7.3.8.11 with the range extensions), the sao() syntax of a CTU
// (7.3.8.3) and the bin-cost tables that rate-distortion optimised quantisation reads.
#include "TEncSbac.h"

#include "TEncBitEstimates.h"

#include "TLibCommon/CommonDef.h"
#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComCoeffContexts.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPPS.h"
#include "TLibCommon/TComSPS.h"
#include "TLibCommon/TComSlice.h"

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <iostream>
#include <utility>

namespace
{
constexpr uint32_t MAX_GROUPS_PER_TU = 64; // 32x32 TU in 4x4 groups
constexpr uint32_t GROUP_SIZE = 16;        // coefficients per 4x4 group
// Levels past the eighth of a group get no greater-1 flag, so codeCoeffNxN codes them with a
// remainder that starts from level 1.
constexpr uint32_t GREATER1_FLAGS_PER_GROUP = 8;
constexpr uint32_t SIGN_HIDING_DISTANCE = 4;  // first-to-last scan distance that hides a sign
constexpr uint32_t REMAINDER_PREFIX_BASE = 3; // unary part before the Exp-Golomb escape
constexpr uint32_t MAX_RICE_WITHOUT_PERSISTENCE = 4;
constexpr int SAO_BAND_POSITION_BITS = 5;
constexpr int SAO_EDGE_CLASS_BITS = 2;

// The table holds log2(size) - 2, so 4 yields 0 + 2 and 32 yields 3 + 2. The size is used as an
// index and has to be a power of two in the table's range.
int log2Of(uint32_t size)
{
  return g_aucConvertToBit[size] + 2;
}

// Context offset and shift of the last_sig_coeff prefix bins (H.265 9.3.4.2.3); chroma
// contexts start at column 0 of their own row.
void lastPrefixContextLayout(int log2Size, ChannelKind chType, uint32_t& offset, uint32_t& shift)
{
  if (isLumaChannel(chType))
  {
    // Each luma size gets its own run of contexts. Size 4 gives offset 0 and shift 0, size 8
    // offset 3 and shift 1, size 16 offset 6 and shift 1, size 32 offset 10 and shift 1, so the
    // nine possible ones of a 32-wide prefix use contexts 10 to 14.
    offset = 3 * (log2Size - 2) + ((log2Size - 1) >> 2);
    shift = (log2Size + 1) >> 2;
  }
  else
  {
    // Chroma sizes share contexts; the shift grows with the size to keep the index small. For size
    // 16 the shift is 2, so bins 0 to 5 fall on contexts 0 and 1.
    offset = 0;
    shift = log2Size - 2;
  }
}

// Whether the 4x4 group at (groupX, groupY) of a TU of the given width holds a non-zero level;
// the rows are read as pairs of levels.
bool groupHoldsLevel(const Coefficient* coeff, uint32_t width, uint32_t groupX, uint32_t groupY)
{
  // Two levels have to fill one 64-bit word exactly; with another coefficient size the copy below
  // would cover the wrong number of columns.
  static_assert(sizeof(Coefficient) == 4);
  const Coefficient* row = coeff + groupY * 4 * width + groupX * 4;
  uint64_t any = 0;
  for (uint32_t y = 0; y < 4; y++, row += width)
  {
    uint64_t pairs[2];
    // memcpy reads the four levels of the row as two words without breaking alignment or aliasing
    // rules.
    std::memcpy(pairs, row, sizeof(pairs));
    any |= pairs[0] | pairs[1];
  }
  return any != 0;
}

// Intra direction of the component at absPartIdx, the derived chroma mode resolved. The 4:2:2
// mode mapping is left out: it keeps 10 and 26 and maps no other mode onto them, and those two
// are all its caller asks about.
uint32_t intraDirectionForResidual(const TComDataCU& cu, uint32_t absPartIdx, ColourComponent compID)
{
  const ChannelKind chType = toChannelKind(compID);
  uint32_t dir = cu.getIntraDir(chType, absPartIdx);
  if (isChromaChannel(chType) && dir == INTRA_DERIVED_CHROMA_IDX)
  {
    const ChromaFormatIdc format = cu.getChromaFormat();
    uint32_t lumaIdx = absPartIdx;
    if (format != CHROMA_444)
    {
      const TComSPS& sps = *cu.getSlice()->getSPS();
      const uint32_t minCuDepth = sps.getMaxTotalCUDepth() - sps.getLog2DiffMaxMinCodingBlockSize();
      // Outside 4:4:4 the chroma mode follows the first luma block of the smallest CU, so the
      // index is rounded down to that CU's start. With minCuDepth 1 the low two bits are cleared
      // and partition 7 becomes 4. In 4:4:4 each chroma block follows the luma block at its own
      // index.
      lumaIdx &= ~((1u << (2 * minCuDepth)) - 1);
    }
    dir = cu.getIntraDir(CHANNEL_LUMA, lumaIdx);
  }
  return dir;
}
} // namespace

// Codes the TU's flags, then the last significant position, then the 4x4 groups from the last
// coded one back to group 0. Each group sends its bins in the order significance, greater-1,
// greater-2, signs, remainders. The decoder derives contexts and Rice parameters from what it has
// already read, so this order and the state carried between groups must not change. The Rice
// statistics change as a side effect, even when bins are merely counted.
void TEncSbac::codeCoeffNxN(TComTU& rTu, Coefficient* pcCoef, ColourComponent compID)
{
  TComDataCU* cu = rTu.getCu();
  const uint32_t absPartIdx = rTu.getTuAbsPartIdx(compID);
  const TComRect& rect = rTu.getComponentRect(compID);
  const uint32_t width = rect.width;
  const uint32_t height = rect.height;
  const ChannelKind chType = toChannelKind(compID);
  const bool isLuma = isLumaChannel(chType);
  const TComSPS& sps = *cu->getSlice()->getSPS();
  const TComPPS& pps = *cu->getSlice()->getPPS();
  const TComSPSRExt& spsRExt = sps.getSpsRangeExtension();

  if (width > sps.getMaxTrSize())
  {
    std::cerr << "ERROR: codeCoeffNxN was passed a TU with dimensions larger than the maximum allowed size"
              << std::endl;
    TCOM_ASSERT(width <= sps.getMaxTrSize());
  }
  const uint32_t numCoeffs = width * height;
  // The TU needs at least one non-zero level: the backward searches for the last group and
  // position below stop at nothing else.
  const bool empty = std::all_of(pcCoef, pcCoef + numCoeffs, [](Coefficient c) { return c == 0; });
  if (empty)
  {
    std::cerr << "ERROR: codeCoeffNxN called for empty TU!" << std::endl;
    TCOM_ASSERT(!empty);
  }

  const int log2Width = log2Of(width);
  const int log2Height = log2Of(height);
  const bool extendedPrecision = spsRExt.getExtendedPrecisionProcessingFlag();
  // With extended precision, 8-bit video stays at 15, 12-bit gives 18 and 16-bit gives 22. The
  // value bounds the escape codes in xCodeCoeffRemainder.
  const int maxLog2TrDynamicRange = extendedPrecision ? std::max(15, sps.getBitDepth(chType) + 6) : 15;
  const bool alignBypass = spsRExt.getCabacBypassAlignmentEnabledFlag();
  const bool persistentRice = spsRExt.getPersistentRiceAdaptationEnabledFlag();

  const bool isIntra = cu->getPredictionMode(absPartIdx) == MODE_INTRA;
  const bool bypass = cu->getCUTransquantBypass(absPartIdx);
  const bool transformSkip = cu->getTransformSkip(absPartIdx, compID) != 0;
  // A flag the decoder cannot see would change its contexts and residual tools.
  TCOM_ASSERT(!transformSkip || (pps.getUseTransformSkip() &&
                                 width <= (1u << pps.getPpsRangeExtension().getLog2MaxTransformSkipBlockSize())));

  // This serves just the sign hiding decision below. Lossless CUs need no test here because bypass
  // rules out hiding by itself.
  bool implicitRdpcm = false;
  if (isIntra && transformSkip && spsRExt.getImplicitRdpcmEnabledFlag())
  {
    const uint32_t dir = intraDirectionForResidual(*cu, absPartIdx, compID);
    implicitRdpcm = dir == INTRA_HOR_IDX || dir == INTRA_VER_IDX;
  }

  if (pps.getUseTransformSkip())
  {
    codeTransformSkipFlag(rTu, compID);
  }
  // explicit_rdpcm_flag follows transform_skip_flag whenever the TU may carry it.
  bool explicitRdpcm = false;
  if (!isIntra && spsRExt.getExplicitRdpcmEnabledFlag() && (transformSkip || bypass))
  {
    codeExplicitRdpcm(rTu, compID);
    explicitRdpcm = cu->getExplicitRdpcmMode(compID, absPartIdx) != DPCM_OFF;
  }
  // The decoder applies the same conditions. If the two sides disagreed, one sign bin per affected
  // group would be missing or surplus and everything after it would be misread.
  const bool signHidingAllowed = pps.getSignDataHidingEnabledFlag() && !bypass && !implicitRdpcm && !explicitRdpcm;

  const uint32_t riceSet = rTu.riceStatisticsSet(compID);
  TUCodingParameters params;
  deriveTuCodingParameters(params, rTu, compID);

  // Every group holding a level is marked coded; the last significant coefficient is in the last
  // of them in scan order.
  uint32_t groupFlags[MAX_GROUPS_PER_TU];
  for (uint32_t groupY = 0; groupY < params.groupsHigh; groupY++)
  {
    for (uint32_t groupX = 0; groupX < params.groupsWide; groupX++)
    {
      // Flags are stored in raster order of the groups, while groupScan maps a scan index to that
      // raster position.
      groupFlags[groupX + groupY * params.groupsWide] = groupHoldsLevel(pcCoef, width, groupX, groupY) ? 1 : 0;
    }
  }
  int lastGroupFound = int(params.groupsWide * params.groupsHigh) - 1;
  while (groupFlags[params.groupScan[lastGroupFound]] == 0)
  {
    lastGroupFound--;
  }
  // The search starts at the last coefficient of the group found: group 2 starts at scan position
  // 47 and must stop at 32 or above, since the group holds a level.
  int lastScanPos = lastGroupFound * int(GROUP_SIZE) + int(GROUP_SIZE) - 1;
  while (pcCoef[params.positionScan[lastScanPos]] == 0)
  {
    lastScanPos--;
  }
  const uint32_t posLast = params.positionScan[lastScanPos];
  {
    // Raster position to coordinates: with width 8, position 19 gives row 2 and column 3.
    const uint32_t posY = posLast >> log2Width;
    const uint32_t posX = posLast - (posY << log2Width);
    xCodeLastSigCoeffPos(posX, posY, int(width), int(height), chType, params.scanType);
  }

  // A counting engine gets the bins of the groups through local sums, handed over before the
  // engine reads its sum and at the end.
  TEncBinCABACCounter::LocalCount counted;
  const auto codeBin = [this, &counted](uint32_t bin, ContextModel& ctx)
  {
    if (m_binCounter != nullptr)
    {
      counted.countBin(bin, ctx);
    }
    else
    {
      m_binIf->codeBin(bin, ctx);
    }
  };
  // When counting, the values of bypass bins do not matter, just their number.
  const auto codeBypassBins = [this, &counted](uint32_t bins, uint32_t numBins)
  {
    if (m_binCounter != nullptr)
    {
      counted.countBypassBins(numBins);
    }
    else
    {
      m_binIf->codeBypassBins(bins, numBins);
    }
  };

  const bool singleGroup = params.groupsWide * params.groupsHigh == 1;
  const uint32_t sigOffset = sigCtxChannelOffset(!isLuma);
  ContextModel* greater1Ctx = m_ctxGreater1Flag.rowAt(0);
  ContextModel* greater2Ctx = m_ctxGreater2Flag.rowAt(0);
  // Carries over from group to group: a value of 0 left by the previous group with levels means it
  // had a level above 1, which selects another context set below. Starting at 1 keeps the first
  // group on the base set.
  uint32_t c1 = 1;
  const int lastGroup = lastScanPos >> 4;
  for (int group = lastGroup; group >= 0; group--)
  {
    const uint32_t groupPos = params.groupScan[group];
    const uint32_t groupY = groupPos / params.groupsWide;
    const uint32_t groupX = groupPos - groupY * params.groupsWide;
    const int groupStart = group * int(GROUP_SIZE);

    // The statistic counts in quarter steps, so 9 starts the group with Rice parameter 2. Without
    // persistent adaptation this method leaves the statistics untouched.
    uint32_t rice = m_riceStatistics[riceSet] >> 2;
    bool updateStatistics = persistentRice;
    // Levels are packed in coding order, highest scan position first, and zeros are left out;
    // entries from count on are unused.
    uint32_t absLevels[GROUP_SIZE] = {};
    uint32_t signs = 0;
    uint32_t count = 0;
    int firstNZ = int(GROUP_SIZE);
    int lastNZ = -1;
    int scanPos = groupStart + int(GROUP_SIZE) - 1;

    if (group == lastGroup)
    {
      // The coded last position already tells the decoder that this level is non-zero. It is
      // entered without a significance flag and the scan resumes one position lower.
      const Coefficient last = pcCoef[params.positionScan[lastScanPos]];
      absLevels[0] = uint32_t(std::abs(last));
      signs = last < 0 ? 1 : 0;
      count = 1;
      firstNZ = lastNZ = lastScanPos;
      scanPos = lastScanPos - 1;
    }

    uint32_t& groupFlag = groupFlags[groupPos];
    // The flags of the last group and of group 0 are inferred as 1 and not sent. Group 0 may
    // therefore be marked coded while holding no level, in which case all its significance flags
    // are sent as 0.
    if (group != 0 && group != lastGroup)
    {
      const uint32_t ctx = sigGroupContext(groupFlags, groupX, groupY, params.groupsWide, params.groupsHigh);
      codeBin(groupFlag != 0 ? 1 : 0, m_ctxCodedSubBlockFlag.at(chType, ctx));
    }
    else
    {
      groupFlag = 1;
    }

    if (groupFlag != 0)
    {
      // A TU of a single group has no neighbouring groups to look at.
      const int pattern =
          singleGroup ? 0
                      : int(sigGroupNeighbourPattern(groupFlags, groupX, groupY, params.groupsWide, params.groupsHigh));
      for (; scanPos >= groupStart; scanPos--)
      {
        const Coefficient coeff = pcCoef[params.positionScan[scanPos]];
        const uint32_t sig = coeff != 0 ? 1 : 0;
        // If the coded group flag was 1 and the other 15 positions were zero, the remaining one
        // must be non-zero, so its flag is dropped. This cannot hold for group 0, whose own flag
        // was inferred, nor for the last group, where count starts at 1.
        const bool inferred = scanPos == groupStart && group > 0 && count == 0;
        if (!inferred)
        {
          const int ctx = getSigCtxInc(pattern, params, scanPos, log2Width, log2Height, chType);
          codeBin(sig, m_ctxSigCoeffFlag.at(0, sigOffset + uint32_t(ctx)));
        }
        if (sig != 0)
        {
          absLevels[count] = uint32_t(std::abs(coeff));
          // The first coded sign ends up as the highest bit: levels -3, 2, -1 give binary 101. The
          // sign at the lowest scan position is thus bit 0, which sign hiding relies on.
          signs = (signs << 1) | (coeff < 0 ? 1 : 0);
          count++;
          firstNZ = scanPos;
          if (lastNZ == -1)
          {
            lastNZ = scanPos;
          }
        }
      }
    }

    if (count == 0)
    {
      // Skipping here leaves c1 as it was, so an empty group does not affect the context set of
      // the next one.
      continue;
    }
    // firstNZ is the lowest scan position and lastNZ the highest, the reverse of coding order.
    // Positions 12 and 8 are just far enough apart to hide a sign.
    const bool signHidden = lastNZ - firstNZ >= int(SIGN_HIDING_DISTANCE);

    // Luma uses sets 0 and 1 for group 0 and sets 2 and 3 for the others; chroma uses 4 and 5. The
    // odd set is chosen when the previous group with levels had one above 1. For example, luma
    // group 3 after such a group uses set 3, whose first flag takes context 4 * 3 + 1 = 13.
    uint32_t ctxSet = (group > 0 && isLuma) ? 2 : 0;
    if (c1 == 0)
    {
      ctxSet++;
    }
    c1 = 1;
    if (!isLuma)
    {
      ctxSet += 4;
    }

    int firstC2 = -1;
    // escapeData tells whether any remainder will follow. It is set by a ninth level, by a second
    // level above 1 among the flagged ones, or by a greater-2 flag of 1.
    bool escapeData = count > GREATER1_FLAGS_PER_GROUP;
    const uint32_t numC1 = std::min(count, GREATER1_FLAGS_PER_GROUP);
    for (uint32_t k = 0; k < numC1; k++)
    {
      const uint32_t greater1 = absLevels[k] > 1 ? 1 : 0;
      // c1 rises from 1 to at most 3 while levels equal 1 and sticks at 0 after the first larger
      // one. Levels 1, 1, 3, 1 use c1 = 1, 2, 3, 0.
      codeBin(greater1, greater1Ctx[4 * ctxSet + c1]);
      if (greater1 != 0)
      {
        c1 = 0;
        if (firstC2 == -1)
        {
          firstC2 = int(k);
        }
        else
        {
          escapeData = true;
        }
      }
      else if (c1 < 3 && c1 > 0)
      {
        c1++;
      }
    }
    if (firstC2 != -1)
    {
      // One greater-2 flag is sent per group, for the first level above 1; later ones go beyond 2
      // through their remainders.
      const uint32_t greater2 = absLevels[firstC2] > 2 ? 1 : 0;
      codeBin(greater2, greater2Ctx[ctxSet]);
      escapeData = escapeData || greater2 != 0;
    }

    // Alignment comes before the signs, and just in groups that also send remainders. The local
    // sums are handed over first because the engine's alignment depends on the bins counted so
    // far.
    if (escapeData && alignBypass)
    {
      if (m_binCounter != nullptr)
      {
        m_binCounter->addCounted(counted);
      }
      m_binIf->alignBypassRange();
    }
    if (signHidingAllowed && signHidden)
    {
      // Drops bit 0, the sign at the lowest scan position: signs 101 with three levels are sent as
      // 10. The decoder infers the missing sign from the parity of the sum of levels. Nothing here
      // checks that parity, so the levels passed in must already agree with it.
      codeBypassBins(signs >> 1, count - 1);
    }
    else
    {
      codeBypassBins(signs, count);
    }

    if (escapeData)
    {
      uint32_t firstC2Pending = 1;
      for (uint32_t k = 0; k < count; k++)
      {
        const uint32_t level = absLevels[k];
        // The base is the smallest level the flags leave open: 3 up to and including the first
        // level above 1, then 2, and 1 past the eighth level. With levels 5, 1, 2, 4 the
        // remainders are 2, none, 0 and 2.
        const uint32_t base = k < GREATER1_FLAGS_PER_GROUP ? 2 + firstC2Pending : 1;
        if (level >= base)
        {
          const uint32_t remainder = level - base;
          // These bins go straight to the engine, even a counting one, so the local sums hold just
          // the flags and signs of the TU.
          xCodeCoeffRemainder(remainder, rice, extendedPrecision, maxLog2TrDynamicRange);
          // The test uses the whole level, not the remainder: at parameter 1 a level of 7 exceeds
          // 6 and raises it to 2 for the next remainder of the group.
          if (level > 3 * (1u << rice))
          {
            rice = persistentRice ? rice + 1 : std::min(rice + 1, MAX_RICE_WITHOUT_PERSISTENCE);
          }
          // Just the first remainder of a group moves the statistic, by at most one step. At 8 the
          // scale is 2, so a remainder of 12 or more raises it and one below 2 lowers it. The new
          // value takes effect from the next group, as rice was read at the start of this one. The
          // test against 0 keeps the unsigned value from wrapping.
          if (updateStatistics)
          {
            uint32_t& stat = m_riceStatistics[riceSet];
            if (remainder >= (3u << (stat >> 2)))
            {
              stat++;
            }
            else if (2 * remainder < (1u << (stat >> 2)) && stat > 0)
            {
              stat--;
            }
            updateStatistics = false;
          }
        }
        if (level >= 2)
        {
          firstC2Pending = 0;
        }
      }
    }
  }
  if (m_binCounter != nullptr)
  {
    m_binCounter->addCounted(counted);
  }
}

// Sends both prefixes before either suffix, as the syntax demands. A position is split into an
// interval index, coded in unary with contexts, and an offset within the interval, coded in bypass
// bins. Position 13 lies in interval 7, which starts at 12, so the suffix is 1 in two bins.
void TEncSbac::xCodeLastSigCoeffPos(uint32_t posX, uint32_t posY, int width, int height, ChannelKind chType,
                                    ScanType scanType)
{
  // For the vertical scan the syntax carries the coordinates exchanged and the decoder swaps them
  // back. The sizes are swapped too, so that contexts and prefix limits match the coordinate being
  // coded.
  if (scanType == SCAN_VERTICAL)
  {
    std::swap(posX, posY);
    std::swap(width, height);
  }
  TCOM_ASSERT(posX < uint32_t(width) && posY < uint32_t(height));
  const uint32_t groupIdxX = g_auiLastPosGroupIdx[posX];
  const uint32_t groupIdxY = g_auiLastPosGroupIdx[posY];

  const auto codePrefix = [this, chType](ContextModel3DBuffer& set, uint32_t groupIdx, int size)
  {
    uint32_t offset = 0;
    uint32_t shift = 0;
    lastPrefixContextLayout(log2Of(uint32_t(size)), chType, offset, shift);
    ContextModel* ctx = set.rowAt(chType);
    for (uint32_t i = 0; i < groupIdx; i++)
    {
      xCodeBin(1, ctx[offset + (i >> shift)]);
    }
    // The closing 0 is left out at the largest index, which the decoder can recognise by itself:
    // for size 8 that is index 5. fillBitEstimateTables prices the prefix in the same way and must
    // stay in step.
    if (groupIdx < g_auiLastPosGroupIdx[size - 1])
    {
      xCodeBin(0, ctx[offset + (groupIdx >> shift)]);
    }
  };
  codePrefix(m_ctxLastXPrefix, groupIdxX, width);
  codePrefix(m_ctxLastYPrefix, groupIdxY, height);

  // Intervals 0 to 3 hold a single position each and need no suffix.
  if (groupIdxX > 3)
  {
    xCodeBypassFixedLength((groupIdxX - 2) >> 1, posX - g_auiLastPosGroupMin[groupIdxX]);
  }
  if (groupIdxY > 3)
  {
    xCodeBypassFixedLength((groupIdxY - 2) >> 1, posY - g_auiLastPosGroupMin[groupIdxY]);
  }
}

// coeff_abs_level_remaining (H.265 9.3.3.11); the limited form caps the prefix so that no code
// exceeds 32 bins for the extended dynamic range.
void TEncSbac::xCodeCoeffRemainder(uint32_t symbol, uint32_t rParam, bool useLimitedPrefixLength,
                                   int maxLog2TrDynamicRange)
{
  // Short form: a unary quotient closed by a 0, then rParam low bits. With rParam 1, symbol 5
  // gives quotient 2, sent as 110, followed by 1.
  if (symbol < (REMAINDER_PREFIX_BASE << rParam))
  {
    const uint32_t length = symbol >> rParam;
    m_binIf->codeBypassBins((1u << (length + 1)) - 2, length + 1);
    m_binIf->codeBypassBins(symbol & ((1u << rParam) - 1), rParam);
  }
  else if (useLimitedPrefixLength)
  {
    // Leaves room for the fixed prefix bins and the longest suffix within 32 bins: 14 for a range
    // of 15 bits, 7 for 22.
    const uint32_t maxPrefixLength = 32 - REMAINDER_PREFIX_BASE - uint32_t(maxLog2TrDynamicRange);
    const uint32_t codeValue = (symbol >> rParam) - REMAINDER_PREFIX_BASE;
    uint32_t prefixLength = 0;
    uint32_t suffixLength = 0;
    // At the cap the prefix has no closing 0 and the suffix takes the full range. For range 15
    // that is 3 + 14 prefix bins and 15 suffix bins, low bits included, 32 in all.
    if (codeValue >= (1u << maxPrefixLength) - 1)
    {
      prefixLength = maxPrefixLength;
      suffixLength = uint32_t(maxLog2TrDynamicRange) - rParam;
    }
    else
    {
      // Finds the prefix whose interval holds the value; length p covers 2^p - 1 to 2^(p+1) - 2.
      // Value 4 gives length 2 and suffix 1, since that interval starts at 3.
      while (codeValue > (2u << prefixLength) - 2)
      {
        prefixLength++;
      }
      suffixLength = prefixLength + 1; // the 0 ending the prefix comes first
    }
    const uint32_t suffix = codeValue - ((1u << prefixLength) - 1);
    const uint32_t totalPrefixLength = prefixLength + REMAINDER_PREFIX_BASE;
    TCOM_ASSERT(totalPrefixLength < 32 && suffixLength + rParam <= 32);
    TCOM_ASSERT(suffix < (1u << suffixLength)); // beyond the extended dynamic range otherwise
    m_binIf->codeBypassBins((1u << totalPrefixLength) - 1, totalPrefixLength);
    m_binIf->codeBypassBins((suffix << rParam) | (symbol & ((1u << rParam) - 1)), suffixLength + rParam);
  }
  else
  {
    uint32_t codeNumber = symbol - (REMAINDER_PREFIX_BASE << rParam);
    uint32_t length = rParam;
    // Each step removes an interval of doubling size. With rParam 0, symbol 7 leaves 4, then 3,
    // then 1 at length 2, sent as prefix 111110 and suffix 01.
    while (codeNumber >= (1u << length))
    {
      codeNumber -= 1u << length;
      length++;
    }
    const uint32_t prefixLength = REMAINDER_PREFIX_BASE + length + 1 - rParam;
    TCOM_ASSERT(prefixLength <= 32 && length < 32);
    // The shift is done in 64 bits because prefixLength may reach 32, where a 32-bit shift is
    // undefined.
    m_binIf->codeBypassBins(uint32_t((uint64_t(1) << prefixLength) - 2), prefixLength);
    m_binIf->codeBypassBins(codeNumber, length);
  }
}

// The luma entry alone carries the merge state and speaks for all three components. A merge ends
// the syntax after its flag; otherwise the components follow in the order Y, Cb, Cr.
void TEncSbac::codeSaoCtbParams(const SaoCtuParams& ctbParam, const int* bitDepths, const bool* sliceEnabled,
                                bool leftMergeAvail, bool aboveMergeAvail, bool onlyEstMergeInfo)
{
  const SaoComponentParam& luma = ctbParam[COMPONENT_Y];
  const bool lumaMerged = luma.modeIdc == SAO_MODE_MERGE;
  bool isLeftMerge = false;
  bool isAboveMerge = false;
  if (leftMergeAvail)
  {
    isLeftMerge = lumaMerged && luma.typeIdc == SAO_MERGE_FROM_LEFT;
    xCodeSaoMergeFlag(isLeftMerge ? 1 : 0);
  }
  // The above flag is sent only when the left merge was not taken, since a left merge already
  // settles the CTU.
  if (aboveMergeAvail && !isLeftMerge)
  {
    isAboveMerge = lumaMerged && luma.typeIdc == SAO_MERGE_FROM_ABOVE;
    xCodeSaoMergeFlag(isAboveMerge ? 1 : 0);
  }
  // With onlyEstMergeInfo the caller gets the bins of the merge flags alone, whatever the
  // parameters hold.
  if (onlyEstMergeInfo || isLeftMerge || isAboveMerge)
  {
    return;
  }
  // A merge that no flag signalled cannot be decoded.
  TCOM_ASSERT(!lumaMerged);
  if (sliceEnabled[COMPONENT_Cb] && sliceEnabled[COMPONENT_Cr])
  {
    // Cr takes Cb's sao_type_idx and edge class.
    const SaoComponentParam& cb = ctbParam[COMPONENT_Cb];
    const SaoComponentParam& cr = ctbParam[COMPONENT_Cr];
    TCOM_ASSERT(cr.modeIdc == cb.modeIdc && (cb.modeIdc != SAO_MODE_NEW || cr.typeIdc == cb.typeIdc));
  }
  for (int comp = COMPONENT_Y; comp <= COMPONENT_Cr; comp++)
  {
    const ColourComponent compID = ColourComponent(comp);
    codeSaoOffsets(compID, ctbParam[compID], sliceEnabled[compID], bitDepths[toChannelKind(compID)]);
  }
}

// Sends the type, then four magnitudes, then either the band signs and band position or the edge
// class. Cr skips the type and the edge class, which it shares with Cb, but has its own offsets
// and band position. A component disabled for the slice sends nothing and must be off.
void TEncSbac::codeSaoOffsets(ColourComponent compIdx, const SaoComponentParam& ctbParam, bool sliceEnabled,
                              int bitDepth)
{
  if (!sliceEnabled)
  {
    TCOM_ASSERT(ctbParam.modeIdc == SAO_MODE_OFF);
    return;
  }
  TCOM_ASSERT(ctbParam.modeIdc == SAO_MODE_OFF || ctbParam.modeIdc == SAO_MODE_NEW);
  const bool isNew = ctbParam.modeIdc == SAO_MODE_NEW;
  const bool isBand = isNew && ctbParam.typeIdc == SAO_BAND;
  if (isNew && !isBand)
  {
    TCOM_ASSERT(ctbParam.typeIdc >= SAO_EDGE_0 && ctbParam.typeIdc <= SAO_EDGE_45);
  }
  if (compIdx != COMPONENT_Cr)
  {
    xCodeSaoTypeIndex(!isNew ? 0 : isBand ? 1 : 2);
  }
  if (!isNew)
  {
    return;
  }

  int offsets[SAO_SIGNALLED_OFFSET_COUNT] = {};
  if (isBand)
  {
    TCOM_ASSERT(ctbParam.auxInfo >= 0 && ctbParam.auxInfo < SAO_BAND_COUNT);
    for (int i = 0; i < SAO_SIGNALLED_OFFSET_COUNT; i++)
    {
      // Four consecutive bands carry offsets, and the run wraps round: starting at band 30 of 32
      // it covers 30, 31, 0 and 1.
      offsets[i] = ctbParam.offsets[(ctbParam.auxInfo + i) % SAO_BAND_COUNT];
    }
  }
  else
  {
    // The array order is the order in which the syntax sends the edge offsets, whatever the
    // numeric values of the classes.
    const SaoEdgeClass classes[SAO_SIGNALLED_OFFSET_COUNT] = {SAO_CLASS_EO_MINIMUM, SAO_CLASS_EO_CONCAVE,
                                                              SAO_CLASS_EO_CONVEX, SAO_CLASS_EO_MAXIMUM};
    for (int i = 0; i < SAO_SIGNALLED_OFFSET_COUNT; i++)
    {
      offsets[i] = ctbParam.offsets[classes[i]];
    }
    // Edge offsets carry no sign: minima and concave corners are raised, the others lowered.
    TCOM_ASSERT(offsets[0] >= 0 && offsets[1] >= 0 && offsets[2] <= 0 && offsets[3] <= 0);
  }

  // The largest magnitude is 7 for 8-bit video and 31 from 10 bits upwards. It is also where the
  // unary code drops its closing 0.
  const uint32_t maxOffset = (1u << (std::min(bitDepth, 10) - 5)) - 1;
  for (int offset : offsets)
  {
    xCodeBypassTruncatedUnary(uint32_t(std::abs(offset)), maxOffset);
  }

  if (isBand)
  {
    for (int offset : offsets)
    {
      // Signs follow all four magnitudes, and a zero offset has none, as the decoder already knows
      // it is zero.
      if (offset != 0)
      {
        m_binIf->codeBypassBin(offset < 0 ? 1 : 0);
      }
    }
    xCodeBypassFixedLength(SAO_BAND_POSITION_BITS, uint32_t(ctbParam.auxInfo));
  }
  else if (compIdx != COMPONENT_Cr)
  {
    xCodeBypassFixedLength(SAO_EDGE_CLASS_BITS, uint32_t(ctbParam.typeIdc - SAO_TYPE_START_EO));
  }
}

// Off is sent as 0, band as 10 and edge as 11; the first bin uses a context and the second is
// bypass.
void TEncSbac::xCodeSaoTypeIndex(uint32_t typeIdx)
{
  TCOM_ASSERT(typeIdx <= 2);
  if (typeIdx == 0)
  {
    xCodeBin(0, m_ctxSaoTypeIdx.at(0, 0));
  }
  else
  {
    xCodeBin(1, m_ctxSaoTypeIdx.at(0, 0));
    m_binIf->codeBypassBin(typeIdx == 1 ? 0 : 1);
  }
}

// The left and above flags share this one context.
void TEncSbac::xCodeSaoMergeFlag(uint32_t flag)
{
  xCodeBin(flag, m_ctxSaoMergeFlag.at(0, 0));
}

void TEncSbac::xCodeBypassTruncatedUnary(uint32_t symbol, uint32_t maxSymbol)
{
  // The bound below 32 keeps the shifts and the bin count within one 32-bit word.
  TCOM_ASSERT(symbol <= maxSymbol && maxSymbol < 32);
  if (maxSymbol == 0)
  {
    return;
  }
  const uint32_t ones = (1u << symbol) - 1;
  // With a maximum of 7, symbol 2 is sent as 110, while symbol 7 is seven ones with no closing 0.
  if (symbol < maxSymbol)
  {
    m_binIf->codeBypassBins(ones << 1, symbol + 1);
  }
  else
  {
    m_binIf->codeBypassBins(ones, symbol);
  }
}

// Compares raw bytes and, on a mismatch, records the new source at once. A caller that gets false
// must therefore refill its tables, or the next call would take stale entries for current ones.
bool TEncSbac::xSameEstimateSource(uint8_t* source, int& sourceLength, const void* sizes, size_t sizeBytes,
                                   const ContextModel* first, const ContextModel* end)
{
  const size_t contextBytes = size_t(end - first) * sizeof(ContextModel);
  const int length = int(sizeBytes + contextBytes);
  TCOM_ASSERT(length <= CoeffBitEstimates::MAX_SOURCE_BYTES);
  // The length is compared first, so contents are compared just when the recorded source has the
  // same extent. The sizeBytes test keeps a null sizes pointer away from memcmp.
  const bool same = sourceLength == length && (sizeBytes == 0 || std::memcmp(source, sizes, sizeBytes) == 0) &&
                    std::memcmp(source + sizeBytes, first, contextBytes) == 0;
  if (!same)
  {
    if (sizeBytes > 0)
    {
      std::memcpy(source, sizes, sizeBytes);
    }
    std::memcpy(source + sizeBytes, first, contextBytes);
    sourceLength = length;
  }
  return same;
}

void TEncSbac::fillBitEstimateTables(CoeffBitEstimates* pcEstBitsSbac, int width, int height, ChannelKind chType)
{
  CoeffBitEstimates& est = *pcEstBitsSbac;
  // The cbf entries are a function of the cbf contexts alone, and the entries of a channel of
  // its sizes and the context sets from rqt_root_cbf to the greater-2 flags (which lie next to
  // each other), coded flags included (a changed flag only costs a refill). Each source is kept
  // apart, so that a change of channel or of the cbf contexts alone refills little. The few
  // entries both channels share are filled every time.
  if (!xSameEstimateSource(est.cbfSource, est.cbfSourceLength, nullptr, 0, m_ctxCbf.rowAt(0),
                           m_ctxCbf.rowAt(0) + m_ctxCbf.size()))
  {
    for (uint32_t i = 0; i < uint32_t(NUM_CBF_CTX); i++)
    {
      // The table index runs through luma and then chroma: entry CBF_CTX_CHROMA_OFFSET + 1 is row
      // 1, column 1 of the context set.
      const ContextModel& ctx = m_ctxCbf.at(i / CBF_CTX_CHROMA_OFFSET, i % CBF_CTX_CHROMA_OFFSET);
      for (uint32_t bin = 0; bin < 2; bin++)
      {
        est.cbfBits[i][bin] = ctx.getBinCost(bin);
      }
    }
  }
  for (uint32_t bin = 0; bin < 2; bin++)
  {
    est.rootCbfBits[0][bin] = m_ctxRqtRootCbf.at(0, 0).getBinCost(bin);
  }
  // These entries have no channel dimension, so a call for the other channel overwrites them. They
  // must be filled before the early return below.
  for (uint32_t k = 0; k < uint32_t(NUM_SIG_COEFF_GROUP_CTX); k++)
  {
    for (uint32_t bin = 0; bin < 2; bin++)
    {
      est.sigCoeffGroupBits[k][bin] = m_ctxCodedSubBlockFlag.at(chType, k).getBinCost(bin);
    }
  }
  for (uint32_t i = 0; i < uint32_t(NUM_RICE_STATISTICS_SETS); i++)
  {
    est.riceStatistics[i] = int32_t(m_riceStatistics[i]);
  }
  const int32_t sizes[2] = {width, height};
  // Every context set read below has to lie within this range. A set outside it could change
  // without causing a refill, so the order of the sets in the class matters here.
  if (xSameEstimateSource(est.channelSource[chType], est.channelSourceLength[chType], sizes, sizeof(sizes),
                          m_ctxRqtRootCbf.rowAt(0), m_ctxGreater2Flag.rowAt(0) + m_ctxGreater2Flag.size()))
  {
    return;
  }
  const bool isLuma = isLumaChannel(chType);

  const uint32_t sigOffset = sigCtxChannelOffset(!isLuma);
  // Significance contexts are grouped by TU size: 4x4, 8x8 and every other size. Just the group of
  // this size is priced, and entries of other groups keep whatever an earlier call left.
  const int set = (width == 4 && height == 4) ? 0 : (width == 8 && height == 8) ? 1 : 2;
  const int32_t start = g_auiSigCtxSetStart[chType][set];
  const auto fillSig = [&](uint32_t ctxIdx)
  {
    for (uint32_t bin = 0; bin < 2; bin++)
    {
      est.sigCoeffBits[ctxIdx][bin] = m_ctxSigCoeffFlag.at(0, ctxIdx).getBinCost(bin);
    }
  };
  for (int32_t i = 0; i < g_auiSigCtxSetSize[chType][set]; i++)
  {
    fillSig(sigOffset + uint32_t(start + i));
  }
  if (start > 0)
  {
    fillSig(sigOffset); // DC of a TU larger than 4x4
  }
  fillSig(sigOffset + uint32_t(g_auiSigCtxSetStart[chType][3]));

  const auto fillLast = [chType](const ContextModel3DBuffer& set, int size, int32_t* bits)
  {
    uint32_t offset = 0;
    uint32_t shift = 0;
    lastPrefixContextLayout(log2Of(uint32_t(size)), chType, offset, shift);
    const uint32_t maxGroup = g_auiLastPosGroupIdx[size - 1];
    int32_t ones = 0;
    for (uint32_t v = 0; v < maxGroup; v++)
    {
      const ContextModel& ctx = set.at(chType, offset + (v >> shift));
      // Interval v costs v ones and a closing 0, so a running sum of the ones prices every prefix
      // in one pass. The last entry has no closing 0. Suffix bins are not included.
      bits[v] = ones + ctx.getBinCost(0);
      ones += ctx.getBinCost(1);
    }
    bits[maxGroup] = ones;
  };
  fillLast(m_ctxLastXPrefix, width, est.lastXBits[chType]);
  fillLast(m_ctxLastYPrefix, height, est.lastYBits[chType]);

  // Luma and chroma fill separate parts of the table, so each channel's entries stay valid while
  // the other is refilled; the separate source records depend on that.
  const uint32_t greater1First = isLuma ? 0 : GREATER1_CTX_CHROMA_OFFSET;
  const uint32_t greater1End = isLuma ? GREATER1_CTX_CHROMA_OFFSET : NUM_GREATER1_CTX;
  for (uint32_t i = greater1First; i < greater1End; i++)
  {
    for (uint32_t bin = 0; bin < 2; bin++)
    {
      est.greater1Bits[i][bin] = m_ctxGreater1Flag.at(0, i).getBinCost(bin);
    }
  }
  const uint32_t greater2First = isLuma ? 0 : GREATER2_CTX_CHROMA_OFFSET;
  const uint32_t greater2End = isLuma ? GREATER2_CTX_CHROMA_OFFSET : NUM_GREATER2_CTX;
  for (uint32_t i = greater2First; i < greater2End; i++)
  {
    for (uint32_t bin = 0; bin < 2; bin++)
    {
      est.greater2Bits[i][bin] = m_ctxGreater2Flag.at(0, i).getBinCost(bin);
    }
  }
}

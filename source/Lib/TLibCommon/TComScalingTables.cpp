// The per-position quantisation, dequantisation and RDOQ error-scale tables of TComTrQuant.
#include "TLibCommon/TComScalingTables.h"

#include "TLibCommon/TComTrQuant.h"

#include <algorithm>
#include <cmath>

namespace
{
// List ids run intra Y, Cb, Cr, inter Y, Cb, Cr, so a remainder of 0 marks luma: lists 0 and 3 map
// to luma, lists 1, 2, 4 and 5 to chroma.
constexpr ChannelKind channelOfList(uint32_t list)
{
  return list % 3 == 0 ? CHANNEL_LUMA : CHANNEL_CHROMA;
}

// 32x32 chroma (4:4:4 only) takes the 16x16 chroma matrix and DC of the same list, as a
// decoder does: the bitstream never carries its own (H.265 7.3.4, 7.4.5).
constexpr uint32_t codedSizeIdOf(uint32_t sizeId, uint32_t list)
{
  // For example size id 3 with list 4 yields 2, while size id 3 with list 3 stays 3. The callers
  // use the result for the matrix and its DC value alone; the table keeps its own width, so the
  // 8x8 matrix is then stretched by 4 instead of 2.
  return sizeId == SCALING_LIST_32x32 && list % 3 != 0 ? 2 : sizeId;
}
} // namespace

// Must run before any build or fill, because those write through the vectors as they stand and
// never resize them. Running it again sets all entries back to zero.
void TComTrQuant::allocateScalingTables()
{
  for (uint32_t s = 0; s < SCALING_LIST_SIZE_NUM; s++)
  {
    for (uint32_t list = 0; list < SCALING_LIST_NUM; list++)
    {
      for (uint32_t r = 0; r < SCALING_LIST_REM_NUM; r++)
      {
        m_quantTables[s][list][r].assign(g_auiScalingListCoefCount[s], 0);
        m_dequantTables[s][list][r].assign(g_auiScalingListCoefCount[s], 0);
        m_errorScaleTables[s][list][r].assign(g_auiScalingListCoefCount[s], 0.0);
      }
    }
  }
}

// Leaves every table with no elements, so allocateScalingTables has to run again before the next
// build.
void TComTrQuant::releaseScalingTables()
{
  for (uint32_t s = 0; s < SCALING_LIST_SIZE_NUM; s++)
  {
    for (uint32_t list = 0; list < SCALING_LIST_NUM; list++)
    {
      for (uint32_t r = 0; r < SCALING_LIST_REM_NUM; r++)
      {
        m_quantTables[s][list][r] = {};
        m_dequantTables[s][list][r] = {};
        m_errorScaleTables[s][list][r] = {};
      }
    }
  }
}

// Every matrix value, and the DC value of 16x16 and 32x32, must be non-zero here because the
// quantisation scales divide by them; TComScalingList::fixZeroDcMatrices replaces lists whose DC
// is 0.
void TComTrQuant::applyScalingLists(const TComScalingList& scalingList,
                                    const int maxLog2TrDynamicRange[NUM_CHANNEL_TYPES],
                                    const int bitDepths[NUM_CHANNEL_TYPES])
{
  for (uint32_t s = 0; s < SCALING_LIST_SIZE_NUM; s++)
  {
    for (uint32_t list = 0; list < SCALING_LIST_NUM; list++)
    {
      for (uint32_t r = 0; r < SCALING_LIST_REM_NUM; r++)
      {
        xBuildQuantScales(scalingList, list, s, r);
        xBuildDequantScales(scalingList, list, s, r);
        // Reads the quantisation table filled two calls earlier, so it has to come after
        // xBuildQuantScales for the same list, size and remainder.
        xComputeErrorScales(list, s, r, maxLog2TrDynamicRange, bitDepths);
      }
    }
  }
}

// Gives every position the same scale without reading a scaling list, then derives the error
// scales from the tables just filled.
void TComTrQuant::applyFlatScaling(const int maxLog2TrDynamicRange[NUM_CHANNEL_TYPES],
                                   const int bitDepths[NUM_CHANNEL_TYPES])
{
  for (uint32_t s = 0; s < SCALING_LIST_SIZE_NUM; s++)
  {
    for (uint32_t list = 0; list < SCALING_LIST_NUM; list++)
    {
      for (uint32_t r = 0; r < SCALING_LIST_REM_NUM; r++)
      {
        xFillFlatScales(list, s, r);
        xComputeErrorScales(list, s, r, maxLog2TrDynamicRange, bitDepths);
      }
    }
  }
}

// Refreshes the dequantisation side alone; the quantisation and error-scale tables keep what the
// last apply call put there.
void TComTrQuant::rebuildDequantTables(const TComScalingList& scalingList)
{
  for (uint32_t s = 0; s < SCALING_LIST_SIZE_NUM; s++)
  {
    for (uint32_t list = 0; list < SCALING_LIST_NUM; list++)
    {
      for (uint32_t r = 0; r < SCALING_LIST_REM_NUM; r++)
      {
        xBuildDequantScales(scalingList, list, s, r);
      }
    }
  }
}

void TComTrQuant::xFillFlatScales(uint32_t list, uint32_t sizeId, uint32_t rem)
{
  // Equals the result of a matrix filled with 16. For remainder 0 the forward entry is (26214 <<
  // 4) / 16 = 26214 and the inverse entry is 40 << 4 = 640.
  std::fill(m_quantTables[sizeId][list][rem].begin(), m_quantTables[sizeId][list][rem].end(), g_aiQuantScale[rem]);
  std::fill(m_dequantTables[sizeId][list][rem].begin(), m_dequantTables[sizeId][list][rem].end(),
            g_aiDequantScale[rem] << SCALING_LIST_NEUTRAL_LOG2);
}

void TComTrQuant::xBuildQuantScales(const TComScalingList& scalingList, uint32_t list, uint32_t sizeId, uint32_t rem)
{
  const uint32_t width = g_auiScalingListWidth[sizeId];
  // At most 8 values per row are coded, so widths 4, 8, 16 and 32 give repeat ratios of 1, 1, 2
  // and 4.
  const uint32_t codedWidth = std::min(8u, width);
  const uint32_t codedSizeId = codedSizeIdOf(sizeId, list);
  // The factor is raised by 4 bits before the division so that the neutral value 16 gives it back
  // unchanged. The largest numerator, 26214 << 4 = 419424, fits in 32 bits.
  xExpandQuantMatrix(scalingList.getScalingListAddress(codedSizeId, list), m_quantTables[sizeId][list][rem].data(),
                     g_aiQuantScale[rem] << SCALING_LIST_NEUTRAL_LOG2, width, width, width / codedWidth, codedWidth,
                     scalingList.getScalingListDC(codedSizeId, list));
}

void TComTrQuant::xBuildDequantScales(const TComScalingList& scalingList, uint32_t list, uint32_t sizeId, uint32_t rem)
{
  const uint32_t width = g_auiScalingListWidth[sizeId];
  const uint32_t codedWidth = std::min(8u, width);
  const uint32_t codedSizeId = codedSizeIdOf(sizeId, list);
  // Unlike the forward direction, levelScale goes in unshifted, since the scaling value multiplies
  // it and brings the factor 16 itself.
  xExpandDequantMatrix(scalingList.getScalingListAddress(codedSizeId, list), m_dequantTables[sizeId][list][rem].data(),
                       g_aiDequantScale[rem], width, width, width / codedWidth, codedWidth,
                       scalingList.getScalingListDC(codedSizeId, list));
}

void TComTrQuant::xExpandQuantMatrix(const int* coded, int32_t* out, int32_t scale, uint32_t height, uint32_t width,
                                     uint32_t ratio, uint32_t codedWidth, int dc)
{
  for (uint32_t j = 0; j < height; j++)
  {
    for (uint32_t i = 0; i < width; i++)
    {
      // Each coded value covers a square of ratio x ratio positions. With ratio 4, row 5 and
      // column 9 read coded[8 * 1 + 2]. The division truncates: 419424 / 18 gives 23301.
      out[j * width + i] = scale / coded[codedWidth * (j / ratio) + i / ratio];
    }
  }
  // Has to follow the loop, which also writes position 0. At ratio 1 there is no separate DC value
  // and coded[0] stands.
  if (ratio > 1)
  {
    out[0] = scale / dc;
  }
}

void TComTrQuant::xExpandDequantMatrix(const int* coded, int32_t* out, int32_t scale, uint32_t height, uint32_t width,
                                       uint32_t ratio, uint32_t codedWidth, int dc)
{
  for (uint32_t j = 0; j < height; j++)
  {
    for (uint32_t i = 0; i < width; i++)
    {
      out[j * width + i] = scale * coded[codedWidth * (j / ratio) + i / ratio];
    }
  }
  // Replaces position 0 alone; the other positions of the first square keep coded[0]. With values
  // up to 255 the product stays within 72 * 255 = 18360.
  if (ratio > 1)
  {
    out[0] = scale * dc;
  }
}

// Computes the weight that turns a squared quantisation error into distortion on an 8-bit scale,
// in RATE_SCALE units. The error is squared, so the transform shift, the quantisation factor and
// the bit depth all enter squared.
void TComTrQuant::xComputeErrorScales(uint32_t list, uint32_t sizeId, uint32_t rem,
                                      const int maxLog2TrDynamicRange[NUM_CHANNEL_TYPES],
                                      const int bitDepths[NUM_CHANNEL_TYPES])
{
  const ChannelKind channel = channelOfList(list);
  const int bitDepth = bitDepths[channel];
  // Size id plus 2 is log2 of the block side: 0 gives 2 for 4x4 and 3 gives 5 for 32x32.
  const int shift = transformShift(bitDepth, int(sizeId) + 2, maxLog2TrDynamicRange[channel]);
  const double base = std::pow(2.0, -2.0 * shift);
  // A 10-bit channel gives 2^4 = 16, which cancels the fourfold larger sample errors once they are
  // squared.
  const double depthScale = std::pow(2.0, 2.0 * (bitDepth - 8));
  const int32_t* quant = m_quantTables[sizeId][list][rem].data();
  double* errorScale = m_errorScaleTables[sizeId][list][rem].data();
  for (uint32_t i = 0; i < g_auiScalingListCoefCount[sizeId]; i++)
  {
    // Two divisions in double keep quant[i] from being squared as a 32-bit integer, which would
    // overflow for entries such as 419424.
    errorScale[i] = base * RATE_SCALE / quant[i] / quant[i] / depthScale;
  }
  // The same formula with the unscaled factor, kept as one number per table for use without a
  // per-position lookup.
  const double flat = g_aiQuantScale[rem];
  m_adFlatErrorScale[sizeId][list][rem] = base * RATE_SCALE / flat / flat / depthScale;
}

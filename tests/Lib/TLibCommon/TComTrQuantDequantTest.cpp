// Dequantisation and reconstruction against the scaling, transformation and transform-skip
// processes of H.265 8.6.2-8.6.4 written out directly, and the scaling tables.
#include "TrQuantFixture.h"

#include "TLibCommon/TComScalingTables.h"
#include "TLibCommon/TComTransform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace
{
// FLAT leaves the fixture without a list, so every factor is 16. In CUSTOM the 32x32 chroma
// entries hold random values that must not be used; reading them instead of the 16x16 ones would
// show as a mismatch.
enum class ListKind
{
  FLAT,
  DEFAULT,
  CUSTOM // distinct values everywhere; the 32x32 chroma copies are left stale on purpose
};

struct DequantCase
{
  const char* name;
  ChromaFormatIdc chromaFormat;
  int bitDepth;
  bool extended;
  uint32_t cuSize;
  bool quarter;
  ColourComponent compId;
  bool intra;
  bool transformSkip;
  bool rotation;
  ListKind list;
  // Negative in two of the 16-bit rows: the offset there is 6 x 8 = 48, so -30 becomes 18.
  int qp; // luma-based, without the bit-depth offset
};

// The test name: fixed from build to build.
void PrintTo(const DequantCase& c, std::ostream* os)
{
  *os << c.name;
}

// The generator has a fixed seed, so each CUSTOM call yields the same list. Values lie in 1 to
// 255; zero must not occur because the quantiser tables divide by them.
TComScalingList makeList(ListKind kind)
{
  TComScalingList list;
  list.loadDefaultMatrices();
  if (kind != ListKind::CUSTOM)
  {
    return list;
  }
  std::mt19937 rng(7);
  for (uint32_t s = 0; s < SCALING_LIST_SIZE_NUM; s++)
  {
    for (uint32_t l = 0; l < SCALING_LIST_NUM; l++)
    {
      int* coef = list.getScalingListAddress(s, l);
      for (uint32_t i = 0; i < scalingListCoefCount(s); i++)
      {
        coef[i] = 1 + int(rng() % 255);
      }
      list.setScalingListDC(s, l, 1 + int(rng() % 255));
    }
  }
  return list;
}

// ScalingFactor of H.265 7.4.5 for the block (m = 16 where scaling lists do not apply).
int scalingFactor(const DequantCase& c, const TComScalingList& list, uint32_t size, uint32_t x, uint32_t y)
{
  if (c.list == ListKind::FLAT || (c.transformSkip && size > 4))
  {
    return 16;
  }
  // Sizes 4, 8, 16 and 32 give sizeId 0 to 3. Matrices 0 to 2 are intra Y, Cb and Cr, 3 to 5 the
  // inter ones; a 32x32 inter Cr block has sizeId 3 and matrix 5, and so reads the 16x16 list 5.
  const uint32_t sizeId = uint32_t(std::log2(size)) - 2;
  const uint32_t matrixId = (c.intra ? 0 : 3) + uint32_t(c.compId);
  // 32x32 chroma (ChromaArrayType 3) is derived from the 16x16 chroma list and its DC.
  const uint32_t sourceSizeId = sizeId == 3 && matrixId % 3 != 0 ? 2 : sizeId;
  // From 16x16 up the DC factor is coded apart from the matrix, so position (0, 0) must not take
  // the first matrix entry.
  if (sizeId >= 2 && x == 0 && y == 0)
  {
    return list.getScalingListDC(sourceSizeId, matrixId);
  }
  // At most 8x8 values are coded, and each is repeated over ratio x ratio positions. In a 32x32
  // block the ratio is 4, so x = 13, y = 6 reads row 1, column 3, which is entry 11.
  const uint32_t coded = std::min(8u, size);
  const uint32_t ratio = size / coded;
  return list.getScalingListAddress(sourceSizeId, matrixId)[(y / ratio) * coded + x / ratio];
}

// The bounds come first and the value last, unlike std::clamp.
int64_t clip(int64_t lo, int64_t hi, int64_t v)
{
  return std::min(hi, std::max(lo, v));
}

// The decoder's residual for the levels of the case (clipped to 16 bits like the sample type).
std::vector<int32_t> standardResidual(const DequantCase& c, const TComScalingList& list, uint32_t size,
                                      const std::vector<Coefficient>& levels, int iQp)
{
  const int log2Size = int(std::log2(size));
  // The coefficient range grows only with extended precision: 15 bits normally, 18 at 12-bit depth
  // and 22 at 16-bit depth.
  const int range = c.extended ? std::max(15, c.bitDepth + 6) : 15;
  const int64_t coeffMin = -(int64_t(1) << range);
  const int64_t coeffMax = (int64_t(1) << range) - 1;
  const int levelScale[6] = {40, 45, 51, 57, 64, 72};
  // An 8-bit 8x8 block gets 8 + 3 + 10 - 15 = 6. The smallest value among the cases is 5, for
  // 8-bit 4x4, so the shift count in the rounding term stays valid.
  const int bdShiftScale = c.bitDepth + log2Size + 10 - range;

  std::vector<int64_t> d(size * size);
  for (uint32_t y = 0; y < size; y++)
  {
    for (uint32_t x = 0; x < size; x++)
    {
      const int64_t m = scalingFactor(c, list, size, x, y);
      // Six QP steps double the scale: iQp 50 takes entry 2, which is 51, and shifts left by 8.
      // The product is formed in 64 bits because it can exceed 32.
      const int64_t scaled = (int64_t(levels[y * size + x]) * m * levelScale[iQp % 6]) << (iQp / 6);
      d[y * size + x] = clip(coeffMin, coeffMax, (scaled + (int64_t(1) << (bdShiftScale - 1))) >> bdShiftScale);
    }
  }

  const int bdShift = std::max(20 - c.bitDepth, c.extended ? 11 : 0);
  std::vector<int64_t> r(size * size);
  if (c.transformSkip)
  {
    // A left shift stands in for the skipped transform and works against the final right shift. At
    // 8 bits and 4x4 that is 7 against 12; at 12 bits and 32x32 it is 10 against 8, so the net
    // effect is a gain of 4.
    const int tsShift = (c.extended ? std::min(5, bdShift - 2) : 5) + log2Size;
    const bool rotate = c.rotation && size == 4 && c.intra;
    for (uint32_t k = 0; k < size * size; k++)
    {
      // Reversing the raster index turns the 4x4 block by 180 degrees: coefficient 15 lands on
      // sample 0.
      r[k] = d[rotate ? size * size - 1 - k : k] << tsShift;
    }
  }
  else
  {
    // Only 4x4 intra luma uses the DST. Smaller DCTs are taken from the 32-point matrix by
    // skipping rows: for size 8, row k is row 4k, cut to its first 8 columns.
    const bool dst = size == 4 && c.intra && c.compId == COMPONENT_Y;
    auto basis = [&](uint32_t k, uint32_t n) -> int64_t
    { return dst ? g_asDstMatrix4[1][k][n] : g_asDctMatrix32[1][k * (32 / size)][n]; };
    std::vector<int64_t> g(size * size);
    // Columns come first, and their result is rounded by 7 bits and clipped to the coefficient
    // range before the rows are transformed. Swapping the passes would round and clip different
    // intermediate values, and the result would no longer be bit-exact.
    for (uint32_t x = 0; x < size; x++)
    {
      for (uint32_t y = 0; y < size; y++)
      {
        int64_t e = 0;
        for (uint32_t k = 0; k < size; k++)
        {
          e += basis(k, y) * d[k * size + x];
        }
        g[y * size + x] = clip(coeffMin, coeffMax, (e + 64) >> 7);
      }
    }
    // The row pass keeps its full sums; rounding by bdShift happens once, in the loop shared with
    // transform skip.
    for (uint32_t y = 0; y < size; y++)
    {
      for (uint32_t x = 0; x < size; x++)
      {
        int64_t sum = 0;
        for (uint32_t k = 0; k < size; k++)
        {
          sum += basis(k, x) * g[y * size + k];
        }
        r[y * size + x] = sum;
      }
    }
  }
  std::vector<int32_t> residual(size * size);
  for (uint32_t k = 0; k < size * size; k++)
  {
    residual[k] = int32_t(clip(-32768, 32767, (r[k] + (int64_t(1) << (bdShift - 1))) >> bdShift));
  }
  return residual;
}

const DequantCase kDequantCases[] = {
    {"8-bit 8x8 luma, flat", CHROMA_420, 8, false, 8, false, COMPONENT_Y, false, false, false, ListKind::FLAT, 32},
    {"8-bit 4x4 intra luma (DST), flat", CHROMA_420, 8, false, 8, true, COMPONENT_Y, true, false, false, ListKind::FLAT,
     22},
    {"8-bit 4x4 chroma 4:2:0, default lists", CHROMA_420, 8, false, 8, false, COMPONENT_Cr, true, false, false,
     ListKind::DEFAULT, 27},
    {"10-bit 16x16 inter luma, custom lists", CHROMA_420, 10, false, 16, false, COMPONENT_Y, false, false, false,
     ListKind::CUSTOM, 37},
    {"8-bit 32x32 luma, custom lists", CHROMA_420, 8, false, 32, false, COMPONENT_Y, true, false, false,
     ListKind::CUSTOM, 12},
    {"4:4:4 32x32 intra Cb, custom lists", CHROMA_444, 8, false, 32, false, COMPONENT_Cb, true, false, false,
     ListKind::CUSTOM, 30},
    {"4:4:4 32x32 inter Cr, custom lists", CHROMA_444, 10, false, 32, false, COMPONENT_Cr, false, false, false,
     ListKind::CUSTOM, 18},
    {"16-bit extended 32x32 luma, custom lists", CHROMA_420, 16, true, 32, false, COMPONENT_Y, true, false, false,
     ListKind::CUSTOM, 2},
    {"16-bit extended 8x8 luma, flat", CHROMA_420, 16, true, 8, false, COMPONENT_Y, false, false, false, ListKind::FLAT,
     -30},
    {"12-bit extended 16x16 chroma 4:4:4, custom", CHROMA_444, 12, true, 16, false, COMPONENT_Cb, false, false, false,
     ListKind::CUSTOM, 5},
    {"transform skip 4x4 luma, custom lists", CHROMA_420, 8, false, 8, true, COMPONENT_Y, true, true, false,
     ListKind::CUSTOM, 25},
    {"transform skip 4x4 intra luma, rotated", CHROMA_420, 8, false, 8, true, COMPONENT_Y, true, true, true,
     ListKind::FLAT, 31},
    {"transform skip 8x8 with lists enabled (flat m)", CHROMA_420, 8, false, 8, false, COMPONENT_Y, false, true, false,
     ListKind::CUSTOM, 29},
    {"12-bit transform skip 32x32 (negative shift)", CHROMA_420, 12, false, 32, false, COMPONENT_Y, false, true, false,
     ListKind::FLAT, 20},
    {"16-bit extended transform skip 4x4 chroma", CHROMA_444, 16, true, 8, true, COMPONENT_Cb, true, true, false,
     ListKind::CUSTOM, -10},
};

class DequantiseAgainstStandard : public testing::TestWithParam<DequantCase>
{
};

TEST_P(DequantiseAgainstStandard, ReconstructionMatchesTheDecodingProcess)
{
  const DequantCase& c = GetParam();
  TrQuantSetup setup;
  setup.chromaFormat = c.chromaFormat;
  setup.bitDepth = c.bitDepth;
  setup.cuSize = c.cuSize;
  setup.intra = c.intra;
  setup.tweak = [&](TComSPS& sps, TComPPS& pps)
  {
    sps.getSpsRangeExtension().setExtendedPrecisionProcessingFlag(c.extended);
    sps.getSpsRangeExtension().setTransformSkipRotationEnabledFlag(c.rotation);
    pps.setUseTransformSkip(c.transformSkip);
  };
  TrQuantFixture fx(setup);
  const TComScalingList list = makeList(c.list);
  if (c.list != ListKind::FLAT)
  {
    fx.useScalingList(list);
  }
  const int qpBdOffset = 6 * (c.bitDepth - 8);
  const QuantParams qp(c.qp, isChromaComponent(c.compId), qpBdOffset, 0, c.chromaFormat);
  const int range = c.extended ? std::max(15, c.bitDepth + 6) : 15;

  fx.withTu(c.quarter,
            [&](TComTU& tu)
            {
              // The mode is kept in the CU, so it has to be set at the TU's partition before the
              // call under test.
              fx.cu().setTransformSkipSubParts(c.transformSkip ? 1 : 0, c.compId, tu.getTuAbsPartIdx(c.compId), 0);
              const uint32_t size = tu.getComponentRect(c.compId).width;
              // The reference handles square blocks only. A failing ASSERT returns from this
              // lambda, not from the test body.
              ASSERT_EQ(tu.getComponentRect(c.compId).height, size);
              std::mt19937 rng(uint32_t(c.qp + 100 * size));
              for (int trial = 0; trial < 8; trial++)
              {
                std::vector<Coefficient> levels(size * size);
                for (Coefficient& level : levels)
                {
                  // Of 16 draws about 10 give zero, 5 a level from -40 to 40 and one an extreme
                  // value; trial 0 has no extremes. At range 15 the extremes span -65536 to 65535,
                  // twice the coefficient bounds, so that clipping is exercised.
                  const uint32_t kind = rng() % 16;
                  if (kind < 10)
                  {
                    level = 0;
                  }
                  else if (kind < 15 || trial == 0)
                  {
                    level = Coefficient(int(rng() % 81) - 40);
                  }
                  else
                  {
                    // Up to the coefficient bounds and a little beyond them.
                    level = Coefficient(int64_t(rng() % (uint64_t(1) << (range + 2))) - (int64_t(1) << (range + 1)));
                  }
                }
                std::vector<Sample> residual(size * size, 0);
                fx.trQuant().dequantiseAndInverseTransform(tu, c.compId, residual.data(), size, levels.data(), qp);
                // The reference receives the same iQp, so the comparison covers scaling and
                // transforms, not how QuantParams derives the QP.
                const std::vector<int32_t> expected = standardResidual(c, list, size, levels, qp.iQp);
                for (uint32_t k = 0; k < size * size; k++)
                {
                  ASSERT_EQ(residual[k], expected[k]) << c.name << ", trial " << trial << ", position " << k;
                }
              }
            });
}

// The index names the test because the case names contain spaces and punctuation, which GoogleTest
// does not accept there. Inserting a row therefore renames the ones after it.
INSTANTIATE_TEST_SUITE_P(Cases, DequantiseAgainstStandard, testing::ValuesIn(kDequantCases),
                         [](const testing::TestParamInfo<DequantCase>& info) { return std::to_string(info.index); });

// A list of sixteens must behave like no list at all: the 16 cancels in the quantiser table and
// stays as a factor in the dequantiser table.
TEST(ScalingTablesTest, FlatTablesAndAllSixteenListAgree)
{
  const int ranges[NUM_CHANNEL_TYPES] = {15, 15};
  const int depths[NUM_CHANNEL_TYPES] = {8, 8};
  TComTrQuant flat;
  flat.applyFlatScaling(ranges, depths);
  TComScalingList sixteen;
  for (uint32_t s = 0; s < SCALING_LIST_SIZE_NUM; s++)
  {
    for (uint32_t l = 0; l < SCALING_LIST_NUM; l++)
    {
      std::fill_n(sixteen.getScalingListAddress(s, l), scalingListCoefCount(s), 16);
      sixteen.setScalingListDC(s, l, 16);
    }
  }
  TComTrQuant listed;
  listed.applyScalingLists(sixteen, ranges, depths);
  for (uint32_t s = 0; s < SCALING_LIST_SIZE_NUM; s++)
  {
    for (uint32_t l = 0; l < SCALING_LIST_NUM; l++)
    {
      for (uint32_t r = 0; r < 6; r++)
      {
        for (uint32_t i = 0; i < g_auiScalingListCoefCount[s]; i++)
        {
          ASSERT_EQ(flat.getQuantTable(l, r, s)[i], g_aiQuantScale[r]);
          ASSERT_EQ(flat.getDequantTable(l, r, s)[i], g_aiDequantScale[r] * 16);
          ASSERT_EQ(listed.getQuantTable(l, r, s)[i], g_aiQuantScale[r]);
          ASSERT_EQ(listed.getDequantTable(l, r, s)[i], g_aiDequantScale[r] * 16);
          // The error scale getter takes list, size, remainder, whereas the two table getters
          // above take list, remainder, size.
          ASSERT_DOUBLE_EQ(listed.getErrorScaleTable(l, s, r)[i], *flat.getFlatErrorScaleAddr(l, s, r));
        }
      }
    }
  }
  // 8-bit luma 4x4 at range 15, remainder 4: 2^-10 x 2^15 / 2^28.
  EXPECT_DOUBLE_EQ(*flat.getFlatErrorScaleAddr(0, 0, 4), std::ldexp(1.0, -23));
}

TEST(ScalingTablesTest, LargeBlocksRepeatTheCodedMatrixAndTakeTheDc)
{
  const int ranges[NUM_CHANNEL_TYPES] = {15, 15};
  const int depths[NUM_CHANNEL_TYPES] = {8, 10};
  TComScalingList list = makeList(ListKind::CUSTOM);
  TComTrQuant trQuant;
  trQuant.applyScalingLists(list, ranges, depths);
  for (uint32_t s : {2u, 3u})
  {
    const uint32_t width = g_auiScalingListWidth[s];
    const uint32_t ratio = width / 8;
    // Lists 0 and 3 are the luma ones. Chroma is left out because its 32x32 factors do not come
    // from the size-3 entries read here.
    for (uint32_t l : {0u, 3u})
    {
      const int* coded = list.getScalingListAddress(s, l);
      const int32_t* dequant = trQuant.getDequantTable(l, 2, s);
      const int32_t* quant = trQuant.getQuantTable(l, 2, s);
      EXPECT_EQ(dequant[0], g_aiDequantScale[2] * list.getScalingListDC(s, l));
      // The product with 16 is formed before the integer division; dividing first would lose the
      // fraction of 16 / m.
      EXPECT_EQ(quant[0], g_aiQuantScale[2] * 16 / list.getScalingListDC(s, l));
      for (uint32_t y = 0; y < width; y++)
      {
        for (uint32_t x = (y == 0 ? 1 : 0); x < width; x++)
        {
          const int m = coded[(y / ratio) * 8 + x / ratio];
          ASSERT_EQ(dequant[y * width + x], g_aiDequantScale[2] * m)
              << "size " << width << " (" << x << ", " << y << ")";
          ASSERT_EQ(quant[y * width + x], g_aiQuantScale[2] * 16 / m);
        }
      }
    }
  }
}

TEST(ScalingTablesTest, ChromaListsUseTheChromaDepthAndRange)
{
  // Chroma at 10 bits with range 17 has the luma transform shift (8 bits, range 15), so only
  // the 2^(2 (bitDepth - 8)) normalisation separates the two.
  const int ranges[NUM_CHANNEL_TYPES] = {15, 17};
  const int depths[NUM_CHANNEL_TYPES] = {8, 10};
  TComTrQuant trQuant;
  trQuant.applyScalingLists(makeList(ListKind::CUSTOM), ranges, depths);
  for (uint32_t s = 0; s < SCALING_LIST_SIZE_NUM; s++)
  {
    for (uint32_t l : {1u, 2u, 4u, 5u})
    {
      // Both shifts are 7 minus log2 of the size (15 - 8 and 17 - 10), which leaves 2^(2 x (10 -
      // 8)) = 16 between chroma and luma.
      EXPECT_DOUBLE_EQ(*trQuant.getFlatErrorScaleAddr(l, s, 3), *trQuant.getFlatErrorScaleAddr(0, s, 3) / 16);
      const double q = trQuant.getQuantTable(l, 3, s)[7];
      // Entry 7 exists in every size and is not the DC. The expected value is 2^(-2 x shift) x
      // 2^15 over the squared quantiser entry and 16; for s = 0 the shift is 7 - 2 = 5, so the
      // first factor is 2^-10.
      EXPECT_DOUBLE_EQ(trQuant.getErrorScaleTable(l, s, 3)[7],
                       std::pow(2.0, -2.0 * (7 - int(s) - 2)) * 32768 / q / q / 16);
    }
  }
}
} // namespace

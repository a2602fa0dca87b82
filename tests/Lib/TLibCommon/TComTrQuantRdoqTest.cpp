// RDOQ against plain quantisation: the RD cost of the reconstruction, with the rate of the
// residual_coding bins priced from the same bit estimates, written out here from the syntax.
#include "TrQuantFixture.h"

#include "TLibCommon/ContextModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace
{
// Fills the estimate tables with random but repeatable bin costs, so that RDOQ and residualRate
// price the same syntax from the same numbers. The tables draw from one generator in turn, so
// adding, removing or reordering a loop shifts the later draws and changes the hashes of the
// golden test. riceStatistics is left alone; a caller that needs it sets it afterwards.
void fillEstimates(CoeffBitEstimates& est, uint32_t seed)
{
  std::mt19937 rng(seed);
  auto pair = [&](int32_t(&bins)[2])
  {
    // The state index runs from 0 to 95, and its low bit selects which bin value is the cheap one.
    // Flipping that bit gives the cost of the opposite bin, so the two entries of a pair belong to
    // one probability state.
    const uint32_t state = ((rng() % 48) << 1) | (rng() & 1);
    bins[0] = ContextModel::s_binCost[state];
    bins[1] = ContextModel::s_binCost[state ^ 1];
  };
  for (auto& bins : est.sigCoeffGroupBits)
    pair(bins);
  for (auto& bins : est.sigCoeffBits)
    pair(bins);
  for (auto& bins : est.greater1Bits)
    pair(bins);
  for (auto& bins : est.greater2Bits)
    pair(bins);
  for (auto& bins : est.cbfBits)
    pair(bins);
  pair(est.rootCbfBits[0]);
  for (int ch = 0; ch < 2; ch++)
  {
    // sum holds the cost of the 1 bins before position v. lastXBits[ch][2], for example, is
    // bins[1] of draws 0 and 1 plus bins[0] of draw 2. The Y table ends with the other bin cost
    // instead, which makes it differ from X without a second set of draws.
    int32_t sum = 0;
    for (int v = 0; v < 10; v++)
    {
      int32_t bins[2];
      pair(bins);
      est.lastXBits[ch][v] = sum + bins[0];
      est.lastYBits[ch][v] = sum + bins[1];
      sum += bins[1];
    }
  }
}

// Counts the bins of a remainder v for a Rice parameter. Below 3 << rice it is a unary prefix with
// its terminator plus rice suffix bins: v = 5 with rice = 1 costs 2 + 1 + 1 = 4.
int32_t remainderBins(uint32_t v, uint32_t rice)
{
  if (v < (3u << rice))
  {
    return int32_t((v >> rice) + 1 + rice);
  }
  // The escape range uses suffixes that grow by one bin per step while the prefix grows too. For v
  // = 5 and rice = 0, rest starts at 2, one step leaves rest = 1 and length = 1, and the result is
  // 3 + 1 - 0 + 1 + 1 = 6.
  uint32_t rest = v - (3u << rice);
  uint32_t length = rice;
  while (rest >= (1u << length))
  {
    rest -= 1u << length;
    length++;
  }
  return int32_t(3 + length - rice + 1 + length);
}

// Estimated rate (1/32768 bit) of coding the levels of a luma TU, cbf included.
int64_t residualRate(const CoeffBitEstimates& est, const std::vector<Coefficient>& levels,
                     const TUCodingParameters& params, int log2Width, int log2Height, uint32_t cbfCtx)
{
  // Searching backwards through the scan finds the last nonzero level, because the syntax codes
  // nothing behind it. lastScanPos stays -1 for an all-zero block, which then costs no more than
  // its cbf bin of 0.
  const int count = int(levels.size());
  int lastScanPos = -1;
  for (int i = count - 1; i >= 0 && lastScanPos < 0; i--)
  {
    if (levels[params.positionScan[i]] != 0)
    {
      lastScanPos = i;
    }
  }
  if (lastScanPos < 0)
  {
    return est.cbfBits[cbfCtx][0];
  }
  int64_t rate = est.cbfBits[cbfCtx][1];
  const uint32_t lastPos = params.positionScan[lastScanPos];
  uint32_t lastX = lastPos & ((1u << log2Width) - 1);
  uint32_t lastY = lastPos >> log2Width;
  // The last position is coded with its coordinates exchanged for the vertical scan, so the swap
  // must come before the group lookup or the X and Y tables would price the wrong coordinate.
  if (params.scanType == SCAN_VERTICAL)
  {
    std::swap(lastX, lastY);
  }
  const uint32_t gx = g_auiLastPosGroupIdx[lastX];
  const uint32_t gy = g_auiLastPosGroupIdx[lastY];
  rate += est.lastXBits[0][gx] + est.lastYBits[0][gy];
  // Groups above 3 cover several positions and need bypass suffix bins at 32768 units, one full
  // bit, apiece. A group index of 8 adds (8 - 2) >> 1 = 3 bins.
  rate += 32768 * ((gx > 3 ? (gx - 2) >> 1 : 0) + (gy > 3 ? (gy - 2) >> 1 : 0));

  const int lastGroup = lastScanPos >> 4;
  // The flags are indexed by raster position of the 4x4 group, not by scan order, and are
  // completed before the pricing loop starts, since the context derivation looks at neighbouring
  // groups.
  std::vector<uint32_t> flags(params.groupsWide * params.groupsHigh, 0);
  for (int g = 0; g <= lastGroup; g++)
  {
    for (int n = 0; n < 16; n++)
    {
      flags[params.groupScan[g]] |= levels[params.positionScan[16 * g + n]] != 0 ? 1 : 0;
    }
  }
  // c1 outlives the loop body: the value left by one coded group selects the context set of the
  // next one. Starting at 1 means the first group gets no increment.
  uint32_t c1 = 1;
  for (int g = lastGroup; g >= 0; g--)
  {
    const uint32_t gy2 = params.groupScan[g] / params.groupsWide;
    const uint32_t gx2 = params.groupScan[g] % params.groupsWide;
    // The first and last groups in scan order have no coded group flag, as it is inferred. The
    // other groups pay for theirs, and an empty one ends here without touching c1, so the next
    // coded group still sees the state of the group before the gap.
    if (g != 0 && g != lastGroup)
    {
      const uint32_t ctx = sigGroupContext(flags.data(), gx2, gy2, params.groupsWide, params.groupsHigh);
      rate += est.sigCoeffGroupBits[ctx][flags[params.groupScan[g]]];
      if (flags[params.groupScan[g]] == 0)
      {
        continue;
      }
    }
    const int pattern = int(sigGroupNeighbourPattern(flags.data(), gx2, gy2, params.groupsWide, params.groupsHigh));
    std::vector<uint32_t> absLevels;
    const int top = g == lastGroup ? lastScanPos : 16 * g + 15;
    // The last coefficient is known to be nonzero from its coded position, so its level is
    // collected without a significance bin and the loop below starts one position lower.
    if (g == lastGroup)
    {
      absLevels.push_back(uint32_t(std::abs(levels[params.positionScan[lastScanPos]])));
    }
    for (int i = (g == lastGroup ? top - 1 : top); i >= 16 * g; i--)
    {
      const Coefficient level = levels[params.positionScan[i]];
      // When a group flagged as nonzero has shown no level down to its lowest position, that final
      // one must be nonzero and its flag is inferred. Group 0 is excluded because its group flag
      // was never sent, so an all-zero group 0 is possible.
      if (!(i == 16 * g && g > 0 && absLevels.empty()))
      {
        const int ctx = getSigCtxInc(pattern, params, i, log2Width, log2Height, CHANNEL_LUMA);
        rate += est.sigCoeffBits[ctx][level != 0 ? 1 : 0];
      }
      if (level != 0)
      {
        absLevels.push_back(uint32_t(std::abs(level)));
      }
    }
    // Luma uses sets 0 and 1 for group 0 and sets 2 and 3 for the others; the odd one is taken
    // when the previous coded group ended with c1 at 0, meaning it held a level above 1 among its
    // first eight.
    uint32_t ctxSet = (g > 0 ? 2 : 0) + (c1 == 0 ? 1 : 0);
    c1 = 1;
    int firstC2 = -1;
    // At most eight levels of a group get a greater-than-1 bin. c1 climbs from 1 to 3 over levels
    // of 1 and drops to 0 at the first larger one, where it stays for the rest of the group.
    for (size_t k = 0; k < std::min<size_t>(absLevels.size(), 8); k++)
    {
      rate += est.greater1Bits[4 * ctxSet + c1][absLevels[k] > 1 ? 1 : 0];
      if (absLevels[k] > 1)
      {
        c1 = 0;
        firstC2 = firstC2 < 0 ? int(k) : firstC2;
      }
      else if (c1 > 0 && c1 < 3)
      {
        c1++;
      }
    }
    // One greater-than-2 bin is spent per group, on the first level that exceeded 1. Later large
    // levels go straight to the remainder.
    if (firstC2 >= 0)
    {
      rate += est.greater2Bits[ctxSet][absLevels[size_t(firstC2)] > 2 ? 1 : 0];
    }
    // One bypass sign bin is charged for each nonzero level.
    rate += 32768 * int64_t(absLevels.size());
    uint32_t rice = uint32_t(est.riceStatistics[0]) >> 2;
    bool firstC2Pending = true;
    for (size_t k = 0; k < absLevels.size(); k++)
    {
      // base is the smallest level that the flags could not settle. For levels 1, 4, 2 the bases
      // are 3, 3, 2: the 1 has no remainder, the 4 codes 1, and the 2 codes 0, because the
      // greater-than-2 bin was already used up by the 4. From the ninth level on base is 1.
      const uint32_t base = k < 8 ? 2 + (firstC2Pending ? 1 : 0) : 1;
      if (absLevels[k] >= base)
      {
        rate += 32768 * int64_t(remainderBins(absLevels[k] - base, rice));
        // The parameter adapts after the current remainder has been priced, so it affects the
        // following levels. A level of 4 at rice 0 exceeds 3 and raises it to 1; growth stops at
        // 4.
        if (absLevels[k] > 3u * (1u << rice))
        {
          rice = std::min(rice + 1, 4u);
        }
      }
      if (absLevels[k] >= 2)
      {
        firstC2Pending = false;
      }
    }
  }
  return rate;
}

// Builds a smooth cosine wave with Gaussian noise, repeatable from the seed. Amplitude, noise
// width and both frequencies vary with different periods of the seed, so the blocks range from
// pure noise, when seed % 5 is 0, to a strong pattern.
std::vector<Sample> naturalResidual(uint32_t size, uint32_t seed)
{
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, 1.0 + seed % 7);
  const double amplitude = double(seed % 5) * 8;
  const double fx = 0.05 + 0.1 * (seed % 4);
  const double fy = 0.03 + 0.08 * (seed % 3);
  std::vector<Sample> residual(size * size);
  for (uint32_t y = 0; y < size; y++)
  {
    for (uint32_t x = 0; x < size; x++)
    {
      residual[y * size + x] = Sample(std::lround(amplitude * std::cos(fx * x + fy * y + seed) + noise(rng)));
    }
  }
  return residual;
}

// Quantises the same residuals with and without RDOQ and compares squared error plus lambda times
// rate. Estimates, residual, lambda and QP are shared by both runs of a block, so a cost
// difference comes from the chosen levels alone.
TEST(RdoqTest, LowersTheRdCostOfPlainQuantisation)
{
  double totalRdoq = 0;
  double totalPlain = 0;
  double worstRatio = 0;
  int blocks = 0;
  for (uint32_t size : {4u, 8u, 16u, 32u})
  {
    for (int qp : {22, 27, 32, 37})
    {
      // Lambda doubles every 3 QP steps: QP 27 gives 0.57 * 2^5 = 18.24.
      const double lambda = 0.57 * std::pow(2.0, (qp - 12) / 3.0);
      TrQuantSetup setup;
      // The CU is kept at 8x8 or larger, so the 4x4 size is reached as a TU inside an 8x8 CU,
      // which is what the first argument of withTu selects.
      setup.cuSize = std::max(8u, size);
      TrQuantFixture fx(setup);
      const double lambdas[MAX_NUM_COMPONENT] = {lambda, lambda, lambda};
      fx.trQuant().setComponentLambdas(lambdas);
      fx.trQuant().useComponentLambda(COMPONENT_Y);
      fx.withTu(size == 4,
                [&](TComTU& tu)
                {
                  TUCodingParameters params;
                  deriveTuCodingParameters(params, tu, COMPONENT_Y);
                  const int log2Size = int(std::log2(size));
                  const uint32_t cbfCtx = fx.cu().cbfContext(tu, CHANNEL_LUMA);
                  const QuantParams quant(qp, false, 0, 0, CHROMA_420);
                  for (uint32_t seed = 0; seed < 24; seed++)
                  {
                    // The estimates must be in place before quantising, and residualRate later
                    // reads the same object. The offset of 1000 per size keeps the seed ranges of
                    // the sizes apart.
                    fillEstimates(*fx.trQuant().getBitEstimates(), seed + 1000 * size);
                    const std::vector<Sample> residual = naturalResidual(size, seed * 31 + uint32_t(qp));
                    double cost[2] = {};
                    for (bool rdoq : {false, true})
                    {
                      fx.trQuant().configure(32, rdoq, rdoq, false, true, false, false);
                      std::vector<Coefficient> levels(size * size);
                      std::vector<Coefficient> arl(size * size);
                      std::vector<Sample> reconstruction(size * size);
                      uint32_t absSum = 0;
                      fx.trQuant().forwardTransformAndQuantise(tu, COMPONENT_Y, residual.data(), size, levels.data(),
                                                               arl.data(), absSum, quant);
                      fx.trQuant().dequantiseAndInverseTransform(tu, COMPONENT_Y, reconstruction.data(), size,
                                                                 levels.data(), quant);
                      double sse = 0;
                      for (uint32_t k = 0; k < size * size; k++)
                      {
                        sse += double(residual[k] - reconstruction[k]) * (residual[k] - reconstruction[k]);
                      }
                      const int64_t rate =
                          residualRate(*fx.trQuant().getBitEstimates(), levels, params, log2Size, log2Size, cbfCtx);
                      // The rate is in 1/32768 bit, so the division turns it into bits before
                      // lambda weighs it against the squared error.
                      cost[rdoq ? 1 : 0] = sse + lambda * double(rate) / 32768.0;
                    }
                    totalPlain += cost[0];
                    totalRdoq += cost[1];
                    // The floor of 1.0 on the divisor stops a nearly free plain block from blowing
                    // up the ratio.
                    worstRatio = std::max(worstRatio, cost[1] / std::max(cost[0], 1.0));
                    blocks++;
                  }
                });
    }
  }
  // 4 sizes, 4 QPs and 24 seeds make 384 blocks; this proves that the callback ran for each
  // combination before the totals are judged.
  ASSERT_EQ(blocks, 384);
  // RDOQ judges distortion in the coefficient domain and decides greedily, scan position by
  // scan position, so a single small block (mostly 4x4 DST blocks) may lose a few percent;
  // on average it must win clearly.
  EXPECT_LT(totalRdoq, 0.9 * totalPlain);
  EXPECT_LT(worstRatio, 1.15);
}

// The levels, adaptive-QP coefficients and level sums of many random blocks, folded into one
// FNV-1a hash per case: any change to a single decision changes it. The hashes were recorded
// from the straightforward implementation (every level rate computed afresh, every group of the
// TU visited by sign hiding).
struct GoldenCase
{
  const char* name;
  uint32_t size;
  bool intra;
  int bitDepth;
  bool signHiding;
  bool adaptQp;
  bool scalingList;
  bool extendedPrecision; // with persistent Rice adaptation
  uint64_t hash;
};

// GoogleTest finds this overload by argument lookup and prints the case name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const GoldenCase& c, std::ostream* os)
{
  *os << c.name;
}

class RdoqGoldenTest : public ::testing::TestWithParam<GoldenCase>
{
};

// Folds the value in as eight bytes, lowest first, with the xor before the multiplication.
// Negative values are sign-extended, so -1 contributes eight 0xff bytes. The result depends on the
// order of the calls, which must therefore stay fixed.
uint64_t foldInto(uint64_t hash, int64_t value)
{
  for (int b = 0; b < 8; b++)
  {
    hash = (hash ^ uint64_t((value >> (8 * b)) & 0xff)) * 0x100000001b3ull;
  }
  return hash;
}

// Runs 6 QPs, 12 seeds and 2 components, 144 blocks, through RDOQ for each CPU level and compares
// one hash per level with the recorded one. Loop order, seeds and residual scaling are all part of
// the recorded value.
TEST_P(RdoqGoldenTest, DecisionsMatchTheRecordedOnes)
{
  const GoldenCase& c = GetParam();
  TrQuantSetup setup;
  setup.cuSize = std::max(8u, c.size);
  setup.bitDepth = c.bitDepth;
  setup.intra = c.intra;
  setup.sliceType = c.intra ? I_SLICE : B_SLICE;
  setup.tweak = [&](TComSPS& sps, TComPPS& pps)
  {
    pps.setSignDataHidingEnabledFlag(c.signHiding);
    sps.getSpsRangeExtension().setExtendedPrecisionProcessingFlag(c.extendedPrecision);
    sps.getSpsRangeExtension().setPersistentRiceAdaptationEnabledFlag(c.extendedPrecision);
  };
  TrQuantFixture fx(setup);
  if (c.scalingList)
  {
    TComScalingList list;
    list.loadDefaultMatrices();
    fx.useScalingList(list);
  }
  // Every CPU level this machine has records the same decisions.
  for (int level = 0; level <= int(detectCpuLevel()); level++)
  {
    TComKernelTable kernels;
    fillKernelTable(kernels, CpuLevel(level));
    fx.trQuant().setKernelTable(kernels);
    // The hash restarts for each level, so a mismatch at one level does not carry over to the
    // next.
    uint64_t hash = 0xcbf29ce484222325ull;
    fx.withTu(c.size == 4,
              [&](TComTU& tu)
              {
                for (int qp : {4, 22, 27, 32, 37, 45})
                {
                  const double lambda = 0.57 * std::pow(2.0, (qp - 12) / 3.0);
                  const double lambdas[MAX_NUM_COMPONENT] = {lambda, lambda * 0.8, lambda * 0.8};
                  fx.trQuant().setComponentLambdas(lambdas);
                  for (uint32_t seed = 0; seed < 12; seed++)
                  {
                    CoeffBitEstimates& est = *fx.trQuant().getBitEstimates();
                    fillEstimates(est, seed + 100 * uint32_t(qp) + 7 * c.size);
                    for (int set = 0; set < 4; set++)
                      est.riceStatistics[set] = int32_t((seed * 5 + uint32_t(set)) % 16);
                    for (ColourComponent comp : {COMPONENT_Y, COMPONENT_Cb})
                    {
                      // Chroma of a 4:2:0 TU has half the luma side, 16 for a 32x32 TU, but a 4x4
                      // TU keeps 4x4 chroma because no smaller transform exists.
                      const uint32_t side = comp == COMPONENT_Y || c.size == 4 ? c.size : c.size / 2;
                      fx.trQuant().useComponentLambda(comp);
                      fx.trQuant().configure(32, true, true, false, true, false, c.adaptQp);
                      std::vector<Sample> residual = naturalResidual(side, seed * 13 + uint32_t(qp));
                      for (Sample& r : residual)
                        r = Sample(r * (1 << (c.bitDepth - 8)) * (seed % 3 == 2 ? 6 : 1));
                      std::vector<Coefficient> levels(side * side);
                      // The zero fill keeps the folded values defined in cases where the
                      // adaptive-QP output is not written.
                      std::vector<Coefficient> arl(side * side);
                      uint32_t absSum = 0;
                      const QuantParams quant(qp, false, c.bitDepth - 8, 0, CHROMA_420);
                      fx.trQuant().forwardTransformAndQuantise(tu, comp, residual.data(), side, levels.data(),
                                                               arl.data(), absSum, quant);
                      for (size_t k = 0; k < levels.size(); k++)
                      {
                        hash = foldInto(hash, levels[k]);
                        hash = foldInto(hash, arl[k]);
                      }
                      hash = foldInto(hash, absSum);
                    }
                  }
                }
              });
    // A non-fatal check lets the remaining levels still run. The message gives the CPU level and
    // the hash obtained, which shows whether all kernels changed together or one of them deviates.
    EXPECT_EQ(hash, c.hash) << cpuLevelName(CpuLevel(level)) << std::hex << " 0x" << hash;
  }
}

// The fields are positional, so the four flags at the end read as sign hiding, adaptive QP,
// scaling list and extended precision. The case name becomes part of the test name and must stay
// unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Blocks, RdoqGoldenTest,
    ::testing::Values(
        GoldenCase{"Intra4x4", 4, true, 8, false, false, false, false, 0x4ced2f2c365ff755ull},
        GoldenCase{"Intra8x8SignHiding", 8, true, 8, true, false, false, false, 0x1f42d7410d585e6ull},
        GoldenCase{"Intra16x16SignHidingAdaptiveQp", 16, true, 8, true, true, false, false, 0x8d5dc85df07e6b4cull},
        GoldenCase{"Intra32x32SignHiding", 32, true, 8, true, false, false, false, 0xd93ba3335afb881dull},
        GoldenCase{"Inter16x16", 16, false, 8, false, false, false, false, 0xeb4b24016c1d1043ull},
        GoldenCase{"Inter32x32SignHidingAdaptiveQp", 32, false, 8, true, true, false, false, 0x2c28378fb9d5c57ull},
        GoldenCase{"Intra8x8TenBitScalingList", 8, true, 10, true, false, true, false, 0x3589420f0fa4aa30ull},
        GoldenCase{"Inter32x32TenBitScalingList", 32, false, 10, true, false, true, false, 0x58c0006c20c3b92aull},
        GoldenCase{"Intra16x16TenBitExtendedPrecision", 16, true, 10, true, false, false, true, 0x1dacaadfcbc07527ull},
        GoldenCase{"Inter8x8ExtendedPrecisionAdaptiveQp", 8, false, 8, false, true, false, true, 0x9197b8414315d570ull},
        GoldenCase{"Inter16x16ScalingListAdaptiveQp", 16, false, 8, true, true, true, false, 0xc61db9b4e2fb5971ull}),
    [](const ::testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });
} // namespace

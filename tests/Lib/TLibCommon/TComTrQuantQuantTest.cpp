// Quantisation round trips, rounding offsets, sign data hiding, lossless and DPCM paths and
// cross-component prediction.
#include "TrQuantFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace
{
// The same arguments give the same block, so two fixtures can be fed identical input. Values stay
// within amplitude + 4, since the noise runs from -4 to 4; the seed also shifts the phase of the
// ramp.
std::vector<Sample> randomResidual(uint32_t width, uint32_t height, int amplitude, uint32_t seed)
{
  std::mt19937 rng(seed);
  std::vector<Sample> residual(width * height);
  for (uint32_t y = 0; y < height; y++)
  {
    for (uint32_t x = 0; x < width; x++)
    {
      // A smooth ramp plus noise, like a prediction error.
      const double smooth = amplitude * std::sin(0.3 * x + 0.2 * y + seed);
      residual[y * width + x] = Sample(std::lround(smooth) + int(rng() % 9) - 4);
    }
  }
  return residual;
}

struct RoundTrip
{
  std::vector<Coefficient> levels;
  std::vector<Sample> reconstruction;
  uint32_t absSum = 0;
};

// Runs the encoder path and then the decoder path on one component with the same QP. Buffers are
// packed with the block width as stride, so residual must hold width x height samples. The forward
// call also leaves the coded block flag and the DPCM mode in the CU, where tests read them
// afterwards.
RoundTrip roundTrip(TrQuantFixture& fx, TComTU& tu, ColourComponent compId, const std::vector<Sample>& residual,
                    int qpValue)
{
  const TComRect& rect = tu.getComponentRect(compId);
  const QuantParams qp(qpValue, isChromaComponent(compId), fx.sps().getQpBDOffset(toChannelKind(compId)), 0,
                       fx.sps().getChromaFormatIdc());
  RoundTrip out;
  out.levels.assign(rect.width * rect.height, 0);
  out.reconstruction.assign(rect.width * rect.height, 0);
  // The forward call needs this second output buffer; its content is dropped here.
  std::vector<Coefficient> arl(rect.width * rect.height, 0);
  fx.trQuant().forwardTransformAndQuantise(tu, compId, residual.data(), rect.width, out.levels.data(), arl.data(),
                                           out.absSum, qp);
  fx.trQuant().dequantiseAndInverseTransform(tu, compId, out.reconstruction.data(), rect.width, out.levels.data(), qp);
  return out;
}

double meanSquaredError(const std::vector<Sample>& a, const std::vector<Sample>& b)
{
  double sum = 0;
  for (size_t i = 0; i < a.size(); i++)
  {
    sum += double(a[i] - b[i]) * (a[i] - b[i]);
  }
  return sum / double(a.size());
}

TEST(QuantiseTest, RoundTripErrorFollowsTheStepSize)
{
  for (uint32_t size : {8u, 16u, 32u})
  {
    for (int qp : {4, 22, 37})
    {
      TrQuantSetup setup;
      setup.cuSize = size;
      TrQuantFixture fx(setup);
      fx.withTu(false,
                [&](TComTU& tu)
                {
                  const std::vector<Sample> residual = randomResidual(size, size, 40, size + uint32_t(qp));
                  const RoundTrip rt = roundTrip(fx, tu, COMPONENT_Y, residual, qp);
                  // The step doubles every 6 QP: 1 at QP 4, 8 at QP 22, about 45 at QP 37. An
                  // ideal uniform quantiser has a mean squared error of step^2 / 12, so the limit
                  // allows four times that plus 1; at QP 22 it is about 22.3.
                  const double step = std::pow(2.0, (qp - 4) / 6.0);
                  EXPECT_LT(meanSquaredError(residual, rt.reconstruction), step * step / 3 + 1) << size << " qp " << qp;
                  EXPECT_GT(rt.absSum, 0u);
                  EXPECT_EQ(fx.cu().getCbf(0, COMPONENT_Y, 0), 1);
                });
    }
  }
}

TEST(QuantiseTest, RoundingOffsetDependsOnTheSliceType)
{
  // 8-bit 4x4 transform skip at QP 16: a residual sample r is r / 4 of a quantisation step.
  for (SliceType sliceType : {I_SLICE, P_SLICE})
  {
    TrQuantSetup setup;
    setup.sliceType = sliceType;
    setup.intra = sliceType == I_SLICE;
    setup.tweak = [](TComSPS&, TComPPS& pps) { pps.setUseTransformSkip(true); };
    TrQuantFixture fx(setup);
    fx.withTu(true,
              [&](TComTU& tu)
              {
                // Has to be set before the round trip. Without a transform, level k depends on
                // sample k, which is why the levels can be checked position by position.
                fx.cu().setTransformSkipSubParts(1, COMPONENT_Y, 0, 0);
                std::vector<Sample> residual(16, 0);
                residual[0] = 2; // 0.5 step: 0 with either offset
                residual[1] = 3; // 0.75 step: 1 with 171/512, 0 with 85/512
                residual[2] = -3;
                residual[3] = 4;  // one step
                residual[5] = -7; // 1.75 steps: 2 with 171/512, 1 with 85/512
                const RoundTrip rt = roundTrip(fx, tu, COMPONENT_Y, residual, 16);
                const bool intraSlice = sliceType == I_SLICE;
                EXPECT_EQ(rt.levels[0], 0);
                EXPECT_EQ(rt.levels[1], intraSlice ? 1 : 0);
                EXPECT_EQ(rt.levels[2], intraSlice ? -1 : 0);
                EXPECT_EQ(rt.levels[3], 1);
                EXPECT_EQ(rt.levels[5], intraSlice ? -2 : -1);
              });
  }
}

// Scan positions of the groups of a TU with the first and last significant position of each.
struct GroupSpan
{
  // An empty group keeps 16 and -1, so last - first is -17 and it never counts as hiding a sign.
  int first = 16;
  int last = -1;
  int parity = 0;
  bool firstNegative = false;
};

// scan maps a coding position to a raster index, and 16 consecutive positions form a group. first
// and last are positions within the group, not raster indices.
std::vector<GroupSpan> groupSpans(const std::vector<Coefficient>& levels, const std::vector<uint32_t>& scan)
{
  std::vector<GroupSpan> spans(scan.size() / 16);
  for (size_t g = 0; g < spans.size(); g++)
  {
    for (int n = 0; n < 16; n++)
    {
      const Coefficient level = levels[scan[16 * g + size_t(n)]];
      if (level != 0)
      {
        if (spans[g].first == 16)
        {
          spans[g].first = n;
          spans[g].firstNegative = level < 0;
        }
        spans[g].last = n;
        spans[g].parity += std::abs(level);
      }
    }
  }
  return spans;
}

TEST(SignHidingTest, ParityCarriesTheHiddenSignExactlyWhereTheCoderHidesIt)
{
  int hiddenGroups = 0;
  for (uint32_t seed = 0; seed < 12; seed++)
  {
    std::vector<Coefficient> plain;
    std::vector<Coefficient> hidden;
    std::vector<uint32_t> scan; // the scan tables live as long as a fixture
    // The same residual is quantised without and with sign hiding, so differences between the two
    // level arrays come from the hiding step.
    for (bool sdh : {false, true})
    {
      TrQuantSetup setup;
      setup.cuSize = 16;
      setup.tweak = [sdh](TComSPS&, TComPPS& pps) { pps.setSignDataHidingEnabledFlag(sdh); };
      TrQuantFixture fx(setup);
      fx.withTu(false,
                [&](TComTU& tu)
                {
                  const RoundTrip rt =
                      roundTrip(fx, tu, COMPONENT_Y, randomResidual(16, 16, 30, seed), 22 + int(seed % 3));
                  (sdh ? hidden : plain) = rt.levels;
                  TUCodingParameters params;
                  deriveTuCodingParameters(params, tu, COMPONENT_Y);
                  scan.assign(params.positionScan, params.positionScan + 256);
                });
    }
    const std::vector<GroupSpan> before = groupSpans(plain, scan);
    const std::vector<GroupSpan> after = groupSpans(hidden, scan);
    for (size_t g = 0; g < before.size(); g++)
    {
      int changed = 0;
      for (int n = 0; n < 16; n++)
      {
        const uint32_t pos = scan[16 * g + size_t(n)];
        const int diff = std::abs(hidden[pos] - plain[pos]);
        ASSERT_LE(diff, 1);
        changed += diff;
      }
      ASSERT_LE(changed, 1) << "group " << g;
      // A sign is hidden only where first and last are at least 4 positions apart, so shorter
      // groups must come through unchanged.
      if (before[g].last - before[g].first < 4)
      {
        EXPECT_EQ(changed, 0) << "group " << g << " hides no sign";
      }
      // The span is measured again on the final levels, the only ones a decoder sees, because an
      // adjustment can turn a 1 at the end of a group into 0, or a 0 into 1, and so change it. An
      // odd sum stands for a negative first coefficient: magnitudes 3, 1, 1 sum to 5 and mean
      // negative.
      if (after[g].last - after[g].first >= 4)
      {
        hiddenGroups++;
        EXPECT_EQ(after[g].parity % 2 == 1, after[g].firstNegative) << "seed " << seed << " group " << g;
      }
    }
  }
  // Keeps the test from passing without having met enough groups that hide a sign.
  EXPECT_GT(hiddenGroups, 10);
}

TEST(LosslessTest, BypassReturnsTheResidualAlsoWhenRotated)
{
  for (bool rotation : {false, true})
  {
    TrQuantSetup setup;
    setup.tweak = [rotation](TComSPS& sps, TComPPS& pps)
    {
      sps.getSpsRangeExtension().setTransformSkipRotationEnabledFlag(rotation);
      pps.setTransquantBypassEnabledFlag(true);
    };
    TrQuantFixture fx(setup);
    fx.cu().setCUTransquantBypassSubParts(true, 0, 0);
    fx.withTu(true,
              [&](TComTU& tu)
              {
                const std::vector<Sample> residual = randomResidual(4, 4, 100, 3);
                const RoundTrip rt = roundTrip(fx, tu, COMPONENT_Y, residual, 30);
                EXPECT_EQ(rt.reconstruction, residual);
                for (uint32_t k = 0; k < 16; k++)
                {
                  // Bypass copies samples to levels unscaled, so QP 30 has no influence. With
                  // rotation, level 0 is sample 15, and the inverse turns the block back.
                  EXPECT_EQ(rt.levels[k], residual[rotation ? 15 - k : k]);
                }
              });
  }
}

TEST(RdpcmTest, ExplicitModeForConstantRowsAndExactLosslessInverse)
{
  TrQuantSetup setup;
  // Explicit RDPCM applies to inter CUs, so the CU must not be intra here.
  setup.intra = false;
  setup.sliceType = P_SLICE;
  setup.tweak = [](TComSPS& sps, TComPPS& pps)
  {
    sps.getSpsRangeExtension().setExplicitRdpcmEnabledFlag(true);
    pps.setTransquantBypassEnabledFlag(true);
  };
  TrQuantFixture fx(setup);
  fx.cu().setCUTransquantBypassSubParts(true, 0, 0);
  fx.withTu(false,
            [&](TComTU& tu)
            {
              std::vector<Sample> rows(64);
              std::vector<Sample> columns(64);
              for (uint32_t y = 0; y < 8; y++)
              {
                for (uint32_t x = 0; x < 8; x++)
                {
                  // Each row is constant, and 7y - 20 is never 0 for an integer y, so horizontal
                  // prediction leaves one nonzero level per row, in column 0. The columns block
                  // does the same for vertical prediction.
                  rows[y * 8 + x] = Sample(int(y) * 7 - 20);
                  columns[y * 8 + x] = Sample(int(x) * 5 - 9);
                }
              }
              RoundTrip rt = roundTrip(fx, tu, COMPONENT_Y, rows, 30);
              EXPECT_EQ(fx.cu().getExplicitRdpcmMode(COMPONENT_Y, 0), DPCM_HORIZONTAL);
              EXPECT_EQ(rt.reconstruction, rows);
              for (uint32_t k = 0; k < 64; k++)
              {
                EXPECT_EQ(rt.levels[k] != 0, k % 8 == 0 && rows[k] != 0) << k;
              }
              rt = roundTrip(fx, tu, COMPONENT_Y, columns, 30);
              EXPECT_EQ(fx.cu().getExplicitRdpcmMode(COMPONENT_Y, 0), DPCM_VERTICAL);
              EXPECT_EQ(rt.reconstruction, columns);
              // Equal sums keep the earlier mode: a single sample costs the same in every mode.
              std::vector<Sample> single(64, 0);
              // The last sample has no neighbour to its right or below, so each mode yields the
              // single level 5. In the interior a DPCM mode would add a -5 next to it.
              single[63] = 5;
              rt = roundTrip(fx, tu, COMPONENT_Y, single, 30);
              EXPECT_EQ(fx.cu().getExplicitRdpcmMode(COMPONENT_Y, 0), DPCM_OFF);
              EXPECT_EQ(rt.reconstruction, single);
            });
}

TEST(RdpcmTest, ImplicitIntraDpcmFollowsTheDirection)
{
  // Directions 10 and 26 are pure horizontal and vertical; 18 is diagonal and must leave DPCM off.
  for (uint32_t direction : {10u, 26u, 18u})
  {
    TrQuantSetup setup;
    setup.tweak = [](TComSPS& sps, TComPPS& pps)
    {
      sps.getSpsRangeExtension().setImplicitRdpcmEnabledFlag(true);
      pps.setUseTransformSkip(true);
    };
    TrQuantFixture fx(setup);
    fx.cu().setIntraDirSubParts(CHANNEL_LUMA, direction, 0, 0);
    fx.withTu(true,
              [&](TComTU& tu)
              {
                fx.cu().setTransformSkipSubParts(1, COMPONENT_Y, 0, 0);
                const std::vector<Sample> residual = randomResidual(4, 4, 60, direction);
                const RoundTrip rt = roundTrip(fx, tu, COMPONENT_Y, residual, 27);
                const DpcmMode expected =
                    direction == 10 ? DPCM_HORIZONTAL : (direction == 26 ? DPCM_VERTICAL : DPCM_OFF);
                // The implicit choice is read through the same getter as an explicit one, so the
                // round trip has to come first.
                EXPECT_EQ(fx.cu().getExplicitRdpcmMode(COMPONENT_Y, 0), expected);
                // The prediction chain uses reconstructed values, so the error does not accumulate.
                const double step = std::pow(2.0, (27 - 4) / 6.0);
                // If original samples served as predictions, up to four quantisation errors could
                // add up along a line of 4. The limit is one step, about 14.25 at QP 27.
                for (uint32_t k = 0; k < 16; k++)
                {
                  EXPECT_LE(std::abs(rt.reconstruction[k] - residual[k]), step)
                      << "direction " << direction << " at " << k;
                }
              });
  }
}

TEST(CrossComponentTest, ForwardThenReverseRestoresTheChroma)
{
  TrQuantSetup setup;
  setup.chromaFormat = CHROMA_444;
  setup.tweak = [](TComSPS& sps, TComPPS&)
  {
    sps.setBitDepth(CHANNEL_LUMA, 10);
    // 12 is 6 x (10 - 8), which keeps the QP offset in step with the depth set above.
    sps.setQpBDOffset(CHANNEL_LUMA, 12);
  };
  TrQuantFixture fx(setup);
  fx.withTu(false,
            [&](TComTU& tu)
            {
              const std::vector<Sample> luma = randomResidual(8, 8, 400, 1);
              const std::vector<Sample> chroma = randomResidual(8, 8, 50, 2);
              // Alpha counts eighths: 8 subtracts the whole scaled luma residual, -2 adds a
              // quarter of it, and 0 leaves chroma as it is.
              for (int8_t alpha : {int8_t(8), int8_t(-2), int8_t(0)})
              {
                fx.cu().setCrossComponentPredictionAlphaPartRange(alpha, COMPONENT_Cb, 0, fx.cu().getNumPartitions());
                std::vector<Sample> predicted(64);
                std::vector<Sample> restored(64);
                TComTrQuant::applyCrossComponentResidual(tu, COMPONENT_Cb, luma.data(), chroma.data(), predicted.data(),
                                                         8, 8, 8, 8, 8, false);
                TComTrQuant::applyCrossComponentResidual(tu, COMPONENT_Cb, luma.data(), predicted.data(),
                                                         restored.data(), 8, 8, 8, 8, 8, true);
                // The match is exact because both directions use the same integer term from the
                // same luma; it is subtracted first and added back later, so its rounding cancels.
                EXPECT_EQ(restored, chroma);
                for (uint32_t k = 0; k < 64; k++)
                {
                  // The shift by 2 brings 10-bit luma to the 8-bit chroma scale. Right shifts
                  // round down: luma 100 gives 25, and alpha -2 gives -50 >> 3 = -7, so predicted
                  // is chroma + 7.
                  EXPECT_EQ(predicted[k], chroma[k] - ((alpha * (luma[k] >> 2)) >> 3));
                }
              }
            });
}
} // namespace

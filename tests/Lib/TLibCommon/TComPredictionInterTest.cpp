// Motion compensation checked against a direct transcription of H.265 8.5.3.3.3 (fractional
// sample interpolation with reference coordinates clamped to the picture) and 8.5.3.3.4
// (default and explicit weighted sample prediction).
#include "CuNeighbourhood.h"

#include "TLibCommon/TComPrediction.h"
#include "TLibCommon/TComSPS.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

using namespace cutest;

namespace h265
{
// Luma filters, one row per quarter-sample fraction. Each row sums to 64, so a flat area keeps its
// level, and the row for 3/4 is the one for 1/4 reversed.
constexpr int FL[4][8] = {{0, 0, 0, 64, 0, 0, 0, 0},
                          {-1, 4, -10, 58, 17, -5, 1, 0},
                          {-1, 4, -11, 40, 40, -11, 4, -1},
                          {0, 1, -5, 17, 58, -10, 4, -1}};
// Chroma filters, one row per eighth-sample fraction. They also sum to 64, and row 8 - f is row f
// reversed.
constexpr int FC[8][4] = {{0, 64, 0, 0},    {-2, 58, 10, -2}, {-4, 54, 16, -2}, {-6, 46, 28, -4},
                          {-4, 36, 36, -4}, {-4, 28, 46, -6}, {-2, 16, 54, -4}, {-2, 10, 58, -2}};

// refPicLX sample with the coordinates clamped into the picture (8-228, 8-229 and their chroma forms).
int refSample(const TComPicYuv& pic, ColourComponent comp, int x, int y)
{
  // Clamping for each sample makes this model independent of the margins in the buffer, which are
  // what the tested code can read.
  x = std::clamp(x, 0, pic.getWidth(comp) - 1);
  y = std::clamp(y, 0, pic.getHeight(comp) - 1);
  return pic.getPlaneOrigin(comp)[y * pic.getStride(comp) + x];
}

// predSampleLX at full position (xInt, yInt) and fraction (xFrac, yFrac): quarter samples for
// luma, eighth samples for chroma.
int predSample(const TComPicYuv& pic, ColourComponent comp, int xInt, int yInt, int xFrac, int yFrac, int bitDepth)
{
  const bool luma = comp == COMPONENT_Y;
  const int taps = luma ? 8 : 4;
  // Number of taps before the integer position: luma tap 3 and chroma tap 1 fall on the full
  // sample.
  const int half = luma ? 3 : 1;
  auto coeff = [&](int frac, int i) { return luma ? FL[frac][i] : FC[frac][i]; };
  // These shifts bring each path to the same 14-bit scale. At 10 bits a flat value v gives 64v >>
  // 2 = 16v when filtered, the same as v << 4 for a full-sample position. The tests use depths 8
  // and 10; a depth below 8 would make shift1 negative.
  const int shift1 = std::min(4, bitDepth - 8);
  const int shift2 = 6;
  const int shift3 = std::max(2, 14 - bitDepth);
  if (xFrac == 0 && yFrac == 0)
  {
    return refSample(pic, comp, xInt, yInt) << shift3;
  }
  // Filters one row. The vertical pass calls it for each row it needs, so the two-dimensional case
  // filters horizontally first.
  auto horizontal = [&](int y)
  {
    int sum = 0;
    for (int i = 0; i < taps; i++)
    {
      sum += coeff(xFrac, i) * refSample(pic, comp, xInt + i - half, y);
    }
    return sum >> shift1;
  };
  if (yFrac == 0)
  {
    return horizontal(yInt);
  }
  int sum = 0;
  for (int i = 0; i < taps; i++)
  {
    const int value = xFrac == 0 ? refSample(pic, comp, xInt, yInt + i - half) : horizontal(yInt + i - half);
    sum += coeff(yFrac, i) * value;
  }
  // After a horizontal pass the values are already at the 14-bit scale, so only the filter gain of
  // 64 is removed, by a shift of 6. Plain samples need the shift that depends on the bit depth.
  return sum >> (xFrac == 0 ? shift1 : shift2);
}

// Weighting in the form used by the formulas: log2Wd already includes the shift from the 14-bit
// scale to the sample depth, and the offset is at the scale of the samples.
struct Weight
{
  int log2Wd;
  int w;
  int o;
};

int clip(int value, int bitDepth)
{
  return std::clamp(value, 0, (1 << bitDepth) - 1);
}
// Rounds back to the sample depth. At 8 bits a full sample 100 arrives as 6400 and returns as
// (6400 + 32) >> 6 = 100.
int defaultUni(int p, int bitDepth)
{
  const int shift1 = 14 - bitDepth;
  return clip((p + (1 << (shift1 - 1))) >> shift1, bitDepth);
}
// The extra bit in the shift takes the average. At 8 bits the samples 100 and 101 give (6400 +
// 6464 + 64) >> 7 = 101, so halves round up.
int defaultBi(int p0, int p1, int bitDepth)
{
  const int shift2 = 15 - bitDepth;
  return clip((p0 + p1 + (1 << (shift2 - 1))) >> shift2, bitDepth);
}
// The offset is added after the rounding shift. At 8 bits, sample 100 with denominator exponent 6,
// weight 80 and offset -7 gives (6400 * 80 + 2048) >> 12 = 125, then 118.
int explicitUni(int p, const Weight& wt, int bitDepth)
{
  if (wt.log2Wd >= 1)
  {
    return clip(((p * wt.w + (1 << (wt.log2Wd - 1))) >> wt.log2Wd) + wt.o, bitDepth);
  }
  return clip(p * wt.w + wt.o, bitDepth);
}
// Unlike the single-list form, the offsets go in before the shift and are averaged with the
// rounding term. Only the exponent of w0 is read, so both lists must have the same denominator.
// With weights 80 and 40, offsets -7 and 12 and sample 100 in both lists at 8 bits, the result is
// (768000 + (6 << 12)) >> 13 = 96.
int explicitBi(int p0, int p1, const Weight& w0, const Weight& w1, int bitDepth)
{
  return clip((p0 * w0.w + p1 * w1.w + ((w0.o + w1.o + 1) << w0.log2Wd)) >> (w0.log2Wd + 1), bitDepth);
}
} // namespace h265

namespace
{
// Weighting parameters as they are written into the slice, before any scaling to the bit depth.
struct Coded
{
  uint32_t log2Denom;
  int weight;
  int offset;
};

struct Config
{
  ChromaFormatIdc fmt;
  int bitDepth;
  bool weightedPred;   // weighted_pred_flag
  bool weightedBipred; // weighted_bipred_flag
  bool highPrecision;  // high_precision_offsets_enabled_flag
};

// A 200 x 120 picture (4 x 2 CTUs) predicting from two random reference pictures with filled
// margins; the prediction object exposes its per-list buffers.
class InterPredictionTest : public testing::Test
{
protected:
  // Gives the tests access to the intermediate prediction of each list, so they can see whether a
  // list was predicted at all.
  class Prediction : public TComPrediction
  {
  public:
    TComYuv& listBuffer(int list) { return m_predYuv[list]; }
  };

  // Rebuilds everything for one configuration and can be called repeatedly in a test. References
  // obtained earlier from slice() or makeCu() must not be used afterwards. It does not touch
  // m_list1Distinct or the remembered weights.
  void build(const Config& config)
  {
    m_config = config;
    PictureParams params;
    params.width = 200;
    params.height = 120;
    params.chromaFormat = config.fmt;
    params.bitDepth = config.bitDepth;
    TComSPS sps = makeFixtureSps(params);
    // The SPS and PPS flags have to be set before the fixture is made from them.
    sps.getSpsRangeExtension().setHighPrecisionOffsetsEnabledFlag(config.highPrecision);
    TComPPS pps = makeFixturePps(params);
    pps.setUseWP(config.weightedPred);
    pps.setWPBiPred(config.weightedBipred);
    // The CU stack and the reference pictures were made from the old fixture, so they are released
    // before it.
    m_stack.reset();
    m_refs.clear();
    m_fixture.reset();
    m_fixture = std::make_unique<PictureFixture>(sps, pps);
    m_fixture->splitIntoSlices({{0}});
    // The seed depends only on format and bit depth, so a failing configuration gets the same
    // reference samples on each run.
    std::mt19937 rng(static_cast<uint32_t>(config.fmt * 100 + config.bitDepth));
    for (int poc : {4, 8})
    {
      m_refs.push_back(std::make_unique<RefPicture>(m_fixture->sps(), m_fixture->pps(), poc));
      TComPicYuv* recon = m_refs.back()->pic().getReconstructionYuv();
      for (uint32_t c = 0; c < recon->getNumberValidComponents(); c++)
      {
        const ColourComponent comp = ColourComponent(c);
        std::uniform_int_distribution<int> value(0, (1 << config.bitDepth) - 1);
        for (int y = 0; y < recon->getHeight(comp); y++)
        {
          for (int x = 0; x < recon->getWidth(comp); x++)
          {
            recon->getPlaneOrigin(comp)[y * recon->getStride(comp) + x] = static_cast<Sample>(value(rng));
          }
        }
      }
      // Clearing the flag makes sure the extension runs on the random samples just written instead
      // of being skipped.
      recon->setBorderExtended(false);
      recon->extendBorders();
    }
    m_stack = std::make_unique<CuStack>(m_fixture->pic());
    m_prediction.allocateBuffers(config.fmt);
    // The prediction buffer depends on the chroma format, so the earlier one is released and a new
    // one created.
    m_yuv.destroy();
    m_yuv.create(MAX_CTU_SIZE, MAX_CTU_SIZE, config.fmt);
  }

  TComSlice& slice() { return *m_fixture->pic().getSlice(0); }

  // Reference 0 of each list: list 0 the POC 4 picture, list 1 POC 8 (or POC 4 with sameRef).
  void setupSlice(SliceType type, bool sameRef = false)
  {
    setRef(slice(), REF_PIC_LIST_0, 0, m_refs[0]->pic());
    // With sameRef both lists point at the same picture. The test then has to clear
    // m_list1Distinct itself, or the expected values are taken from the wrong picture.
    setRef(slice(), REF_PIC_LIST_1, 0, m_refs[sameRef ? 0 : 1]->pic());
    slice().setSliceType(type);
    slice().setNumRefIdx(REF_PIC_LIST_0, 1);
    slice().setNumRefIdx(REF_PIC_LIST_1, type == B_SLICE ? 1 : 0);
  }

  // Writes the parameters for reference index 0 and keeps a copy in m_coded, from which the
  // expected values are computed. The expectation thus does not read anything that the prediction
  // code derives inside the slice. Call it after build(), which makes a new slice.
  void setWeights(RefPicList list, const Coded (&coded)[MAX_NUM_COMPONENT])
  {
    TComWpParam* wp = slice().getWpScaling(list, 0);
    for (int c = 0; c < MAX_NUM_COMPONENT; c++)
    {
      wp[c].bPresentFlag = true;
      wp[c].uiLog2WeightDenom = coded[c].log2Denom;
      wp[c].iWeight = coded[c].weight;
      wp[c].iOffset = coded[c].offset;
    }
    m_coded[list][0] = coded[0];
    m_coded[list][1] = coded[1];
    m_coded[list][2] = coded[2];
  }

  // Motion of one prediction unit. The vector of an unused list is still written to the CU but
  // does not enter the expected value.
  struct PuMotion
  {
    int refIdx[2]; // -1: list unused
    TComMotionVector mv[2];
  };

  TComDataCU& makeCu(uint32_t ctu, uint32_t zIdx, uint32_t depth, PartitionSize partSize,
                     const std::vector<PuMotion>& motion)
  {
    TComDataCU& cu = m_stack->at(ctu, zIdx, depth);
    // The partition size comes first because the PU positions asked for below depend on it.
    cu.setPartSizeSubParts(partSize, 0, depth);
    cu.setPredModeSubParts(MODE_INTER, 0, depth);
    // Partition by partition: every partition whose luma position lies inside the PU.
    for (uint32_t pu = 0; pu < motion.size(); pu++)
    {
      int xPu = 0;
      int yPu = 0;
      int width = 0;
      int height = 0;
      cu.getPuPosition(pu, xPu, yPu, width, height);
      for (uint32_t part = 0; part < cu.getNumPartitions(); part++)
      {
        const uint32_t raster = g_auiZOrderToRaster[cu.getZorderIdxInCtu() + part];
        // The CU position is rounded down to its CTU, and the table adds the offset of the
        // partition within that CTU.
        const int x = static_cast<int>(cu.getCUPelX() / CTU_SIZE * CTU_SIZE + g_auiRasterToLumaPosX[raster]);
        const int y = static_cast<int>(cu.getCUPelY() / CTU_SIZE * CTU_SIZE + g_auiRasterToLumaPosY[raster]);
        // The right and bottom limits are exclusive, so a partition on the border between two PUs
        // belongs to just one of them.
        if (x < xPu || x >= xPu + width || y < yPu || y >= yPu + height)
        {
          continue;
        }
        uint8_t dir = 0;
        for (RefPicList list : {REF_PIC_LIST_0, REF_PIC_LIST_1})
        {
          cu.getCUMvField(list).setMv(part, motion[pu].mv[list]);
          cu.getCUMvField(list).setRefIdx(part, motion[pu].refIdx[list]);
          // Bit 0 stands for list 0 and bit 1 for list 1, so bi-prediction gives 3. An index of -1
          // leaves its bit clear.
          dir = static_cast<uint8_t>(dir | (motion[pu].refIdx[list] >= 0 ? 1 << list : 0));
        }
        cu.getInterDir()[part] = dir;
      }
    }
    return cu;
  }

  // The standard's prediction of every PU of the CU, compared sample by sample.
  void expectStandardPrediction(const TComDataCU& cu, const std::vector<PuMotion>& motion)
  {
    const TComSlice& s = *cu.getSlice();
    // The slice type selects the flag. A PU in a B slice that uses one list still follows the
    // bi-prediction flag, not the P-slice flag.
    const bool weighted = (s.getSliceType() == P_SLICE && m_config.weightedPred) ||
                          (s.getSliceType() == B_SLICE && m_config.weightedBipred);
    for (uint32_t pu = 0; pu < motion.size(); pu++)
    {
      uint32_t partAddr = 0;
      int width = 0;
      int height = 0;
      int xPb = 0;
      int yPb = 0;
      // The first call supplies the partition address for the output buffer, the second the
      // picture position for reading the references.
      cu.getPuGeometry(pu, partAddr, width, height);
      cu.getPuPosition(pu, xPb, yPb, width, height);
      for (uint32_t c = 0; c < m_yuv.getNumberValidComponents(); c++)
      {
        const ColourComponent comp = ColourComponent(c);
        const int subW = comp == COMPONENT_Y ? 1 : g_aiChromaSubsampleX[m_config.fmt];
        const int subH = comp == COMPONENT_Y ? 1 : g_aiChromaSubsampleY[m_config.fmt];
        const int bitDepth = m_config.bitDepth;
        const int shift1 = 14 - bitDepth;
        h265::Weight wt[2] = {};
        for (int list = 0; list < 2; list++)
        {
          const Coded& coded = m_coded[list][c];
          // Without high precision, offsets are coded in 8-bit units: at 10 bits an offset of -7
          // becomes -28. The factor is multiplied rather than shifted in, since offsets can be
          // negative.
          const int offsetShift = m_config.highPrecision ? 0 : bitDepth - 8;
          wt[list] = {static_cast<int>(coded.log2Denom) + shift1, coded.weight, coded.offset * (1 << offsetShift)};
        }
        const Sample* actual = m_yuv.getPartSampleAddr(comp, partAddr);
        for (int y = 0; y < height / subH; y++)
        {
          for (int x = 0; x < width / subW; x++)
          {
            int p[2] = {};
            for (int list = 0; list < 2; list++)
            {
              if (motion[pu].refIdx[list] < 0)
              {
                continue;
              }
              const TComMotionVector& mv = motion[pu].mv[list];
              // When both lists share a picture, list 1 also reads reference 0. m_refs[1] still
              // exists then but is not part of the slice's lists.
              const TComPicYuv& ref =
                  *m_refs[list == 1 && !m_list1Distinct ? 0 : static_cast<size_t>(list)]->pic().getReconstructionYuv();
              if (comp == COMPONENT_Y)
              {
                // The arithmetic shift rounds down and the mask gives the matching positive
                // fraction: -13 is -4 full samples plus 3 quarters.
                p[list] = h265::predSample(ref, comp, xPb + (mv.getHor() >> 2) + x, yPb + (mv.getVer() >> 2) + y,
                                           mv.getHor() & 3, mv.getVer() & 3, bitDepth);
              }
              else
              {
                // Converts to eighths of a chroma sample. With subsampling by 2 the number stays
                // the same, without it it doubles. The division has no remainder, so negative
                // vectors do not round.
                const int mvCX = mv.getHor() * 2 / subW;
                const int mvCY = mv.getVer() * 2 / subH;
                p[list] = h265::predSample(ref, comp, xPb / subW + (mvCX >> 3) + x, yPb / subH + (mvCY >> 3) + y,
                                           mvCX & 7, mvCY & 7, bitDepth);
              }
            }
            const bool bi = motion[pu].refIdx[0] >= 0 && motion[pu].refIdx[1] >= 0;
            // Matters only when a single list is used; for bi-prediction the value is ignored.
            const int only = motion[pu].refIdx[0] >= 0 ? 0 : 1;
            int expected = 0;
            if (!weighted)
            {
              expected = bi ? h265::defaultBi(p[0], p[1], bitDepth) : h265::defaultUni(p[only], bitDepth);
            }
            else
            {
              expected = bi ? h265::explicitBi(p[0], p[1], wt[0], wt[1], bitDepth)
                            : h265::explicitUni(p[only], wt[only], bitDepth);
            }
            // A mismatch returns from this helper alone, which is why tests with long loops check
            // HasFatalFailure() after the call.
            ASSERT_EQ(actual[y * static_cast<int>(m_yuv.getStride(comp)) + x], expected)
                << "PU " << pu << " component " << comp << " sample (" << x << "," << y << ")";
          }
        }
      }
    }
  }

  // Predicts all PUs of the CU in one call, then checks each of them. The motion vector must have
  // one entry per PU of the partition size, because makeCu() and the check both loop over its
  // entries.
  void predictAndCheck(uint32_t ctu, uint32_t zIdx, uint32_t depth, PartitionSize partSize,
                       const std::vector<PuMotion>& motion)
  {
    TComDataCU& cu = makeCu(ctu, zIdx, depth, partSize, motion);
    m_prediction.predictInter(&cu, &m_yuv, REF_PIC_LIST_BOTH, -1);
    expectStandardPrediction(cu, motion);
  }

  Config m_config{};
  // Members are destroyed in reverse order, so the CU stack and the reference pictures go before
  // the fixture they were made from.
  std::unique_ptr<PictureFixture> m_fixture;
  std::vector<std::unique_ptr<RefPicture>> m_refs;
  std::unique_ptr<CuStack> m_stack;
  Prediction m_prediction;
  TComYuv m_yuv;
  Coded m_coded[2][MAX_NUM_COMPONENT] = {};
  // Has to match the sameRef argument of setupSlice(). It affects only the expected values, not
  // the prediction.
  bool m_list1Distinct = true;

  void TearDown() override { m_yuv.destroy(); }
};

using Mv = TComMotionVector;
constexpr int NONE = -1;

// Luma is scaled by 80/64, Cb by 5/8, and Cr has a negative weight, which drives many results into
// clipping at 0. Both lists share the denominators component by component, as bi-prediction needs.
const Coded WEIGHTS_L0[MAX_NUM_COMPONENT] = {{6, 80, -7}, {3, 5, 9}, {0, -1, 20}};
const Coded WEIGHTS_L1[MAX_NUM_COMPONENT] = {{6, 40, 12}, {3, 11, -30}, {0, 2, -3}};
// Each weight equals 1 << denominator exponent, which is a factor of exactly 1.
const Coded UNIT_WEIGHTS[MAX_NUM_COMPONENT] = {{6, 64, 0}, {4, 16, 0}, {2, 4, 0}};
} // namespace

TEST_F(InterPredictionTest, EveryFractionalPositionMatchesTheStandardForEachWeighting)
{
  struct Case
  {
    SliceType type;
    bool weightedPred;
    bool weightedBipred;
    bool highPrecision;
    int refIdx[2];
  };
  const Case cases[] = {
      {P_SLICE, false, false, false, {0, NONE}}, // default uni
      {B_SLICE, false, false, false, {NONE, 0}}, // default uni from list 1
      {B_SLICE, false, false, false, {0, 0}},    // default bi
      {P_SLICE, true, false, false, {0, NONE}},  // explicit uni
      {P_SLICE, true, false, true, {0, NONE}},   // explicit uni, high-precision offsets
      {B_SLICE, false, true, false, {0, 0}},     // explicit bi
      {B_SLICE, false, true, true, {0, 0}},      // explicit bi, high-precision offsets
      {B_SLICE, false, true, false, {NONE, 0}},  // explicit uni of list 1 in a B slice
      {B_SLICE, true, false, false, {0, 0}},     // weighted_pred_flag does not weight B slices
  };
  for (ChromaFormatIdc fmt : {CHROMA_420, CHROMA_422, CHROMA_444})
  {
    for (int bitDepth : {8, 10})
    {
      for (const Case& c : cases)
      {
        // The weighting flags sit in the SPS and PPS, so each case needs a new fixture, slice and
        // weights.
        build({fmt, bitDepth, c.weightedPred, c.weightedBipred, c.highPrecision});
        setupSlice(c.type);
        setWeights(REF_PIC_LIST_0, WEIGHTS_L0);
        setWeights(REF_PIC_LIST_1, WEIGHTS_L1);
        // Quarter-sample offsets 0..7 in both directions reach every luma and 4:2:0 chroma phase.
        for (int dy = 0; dy < 8; dy++)
        {
          for (int dx = 0; dx < 8; dx++)
          {
            SCOPED_TRACE(testing::Message()
                         << "format " << fmt << " bit depth " << bitDepth << " slice " << c.type << " WP "
                         << c.weightedPred << c.weightedBipred << c.highPrecision << " refs " << c.refIdx[0] << ","
                         << c.refIdx[1] << " mv offset " << dx << "," << dy);
            // Each component runs through eight consecutive values, so all values of the low three
            // bits occur, for negative and for positive vectors.
            const PuMotion motion{{c.refIdx[0], c.refIdx[1]}, {Mv(-13 + dx, 6 + dy), Mv(22 + dx, -9 + dy)}};
            // CTU 5 is row 1, column 1, and depth 2 gives a 16x16 CU at luma (64, 64).
            predictAndCheck(5, 0, 2, SIZE_2Nx2N, {motion});
            // Stops at the first mismatch; otherwise the loops would go on through up to 3456
            // predictions and repeat the failure.
            if (HasFatalFailure())
            {
              return;
            }
          }
        }
      }
    }
  }
}

TEST_F(InterPredictionTest, PartitionsUseTheirOwnMotion)
{
  build({CHROMA_420, 8, false, true, false});
  setupSlice(B_SLICE);
  setWeights(REF_PIC_LIST_0, WEIGHTS_L0);
  setWeights(REF_PIC_LIST_1, WEIGHTS_L1);
  // The three kinds of motion use different vectors, so a PU predicted with its neighbour's motion
  // gives other samples.
  const PuMotion bi{{0, 0}, {Mv(5, -3), Mv(-7, 2)}};
  const PuMotion l0{{0, NONE}, {Mv(-1, 9), Mv()}};
  const PuMotion l1{{NONE, 0}, {Mv(), Mv(14, 3)}};
  for (PartitionSize size : {SIZE_2NxN, SIZE_Nx2N, SIZE_nLx2N, SIZE_2NxnD})
  {
    SCOPED_TRACE(size);
    predictAndCheck(1, 0, 1, size, {bi, l0});
    // With 256 partitions per CTU, index 64 starts the second 32x32 quarter, so this CU does not
    // begin at the CTU origin.
    predictAndCheck(1, 64, 1, size, {l1, bi});
  }
  // Four 8x8 PUs mix bi-prediction and both single lists within one CU.
  predictAndCheck(2, 0, 2, SIZE_NxN, {bi, l0, l1, bi});
}

TEST_F(InterPredictionTest, VectorsFarOutsideReadTheExtendedMargins)
{
  // In quarter samples: -4000 is 1000 luma samples to the left, far beyond the 80-sample margin.
  // The result must still equal clamping each coordinate into the picture.
  const Mv far[] = {Mv(-4000, -3000), Mv(4001, 2999), Mv(-2002, 5003), Mv(3000, -4003), Mv(-333, 1), Mv(2, 479)};
  for (ChromaFormatIdc fmt : {CHROMA_420, CHROMA_444})
  {
    for (int bitDepth : {8, 10})
    {
      build({fmt, bitDepth, false, false, false});
      setupSlice(B_SLICE);
      // Picture corners and the cut bottom-right CTU (x 192..199, y 64..119).
      struct Position
      {
        uint32_t ctuRsAddr, zIdx, depth;
      };
      // In a 200-sample-wide picture the last CTU column has only 8 luma columns, so CTUs 3 and 7
      // use 8x8 CUs at depth 3.
      const Position positions[] = {{0, 0, 1}, {3, 0, 3}, {4, 128, 2}, {7, 0, 3}, {7, 130, 3}};
      for (const Position& pos : positions)
      {
        for (const Mv& mv : far)
        {
          SCOPED_TRACE(testing::Message() << "format " << fmt << " CTU " << pos.ctuRsAddr << " z " << pos.zIdx << " mv "
                                          << mv.getHor() << "," << mv.getVer());
          // List 1 gets the vector turned by a quarter circle, (-4000, -3000) becoming (3000,
          // -4000), so the two lists leave the picture on different sides.
          predictAndCheck(pos.ctuRsAddr, pos.zIdx, pos.depth, SIZE_2Nx2N,
                          {{{0, 0}, {mv, Mv(-mv.getVer(), mv.getHor())}}});
          if (HasFatalFailure())
          {
            return;
          }
        }
      }
    }
  }
}

TEST_F(InterPredictionTest, IdenticalMotionInBothListsIsPredictedOnce)
{
  build({CHROMA_420, 10, false, false, false});
  setupSlice(B_SLICE, true);
  m_list1Distinct = false;
  // For equal motion and default weighting one prediction is enough: at 10 bits (2p + 16) >> 5
  // equals (p + 8) >> 4, so the average is the single-list result.
  const PuMotion same{{0, 0}, {Mv(7, -5), Mv(7, -5)}};
  TComDataCU& cu = makeCu(5, 0, 2, SIZE_2Nx2N, {same});
  EXPECT_TRUE(m_prediction.xSameMotionBothLists(&cu, 0));
  // Marks the start of the list 1 buffer. The mark must survive predictInter(), which shows that
  // the second prediction was left out and not merely repeated.
  std::fill_n(m_prediction.listBuffer(1).getPlane(COMPONENT_Y), 16, Sample(-1234));
  m_prediction.predictInter(&cu, &m_yuv, REF_PIC_LIST_BOTH, -1);
  expectStandardPrediction(cu, {same});
  EXPECT_EQ(m_prediction.listBuffer(1).getPlane(COMPONENT_Y)[0], -1234) << "list 1 was not predicted";

  // Another vector, or weighted bi-prediction, predicts both lists.
  const PuMotion other{{0, 0}, {Mv(7, -5), Mv(7, -4)}};
  EXPECT_FALSE(m_prediction.xSameMotionBothLists(&makeCu(5, 0, 2, SIZE_2Nx2N, {other}), 0));
  build({CHROMA_420, 10, false, true, false});
  setupSlice(B_SLICE, true);
  // Motion and pictures are the same again, but explicit weights may differ between the lists, so
  // one prediction cannot stand for both.
  EXPECT_FALSE(m_prediction.xSameMotionBothLists(&makeCu(5, 0, 2, SIZE_2Nx2N, {same}), 0));
}

TEST_F(InterPredictionTest, UnitWeightsWithoutOffsetReproduceTheDefaultPrediction)
{
  for (int bitDepth : {8, 10})
  {
    build({CHROMA_420, bitDepth, true, false, false});
    setupSlice(P_SLICE);
    // With weight 64 and exponent 6, the products and the rounding term are all 64 times their
    // default values, so the larger shift yields exactly the default result.
    setWeights(REF_PIC_LIST_0, UNIT_WEIGHTS);
    const PuMotion motion{{0, NONE}, {Mv(9, -3), Mv()}};
    TComDataCU& cu = makeCu(5, 0, 2, SIZE_2Nx2N, {motion});
    // Selects list 0 and PU 0 explicitly, where the other tests mostly pass both lists and -1.
    m_prediction.predictInter(&cu, &m_yuv, REF_PIC_LIST_0, 0);
    m_config.weightedPred = false; // the reference: default weighting
    expectStandardPrediction(cu, {motion});
  }
}

TEST_F(InterPredictionTest, SingleListSelectorWeightsInPlace)
{
  build({CHROMA_422, 10, false, true, true});
  setupSlice(B_SLICE);
  setWeights(REF_PIC_LIST_0, WEIGHTS_L0);
  setWeights(REF_PIC_LIST_1, WEIGHTS_L1);
  const PuMotion motion{{0, 0}, {Mv(3, 10), Mv(-6, 1)}};
  TComDataCU& cu = makeCu(6, 0, 1, SIZE_2Nx2N, {motion});
  // The CU holds motion for both lists, but the selector asks for list 1 alone. The result must be
  // the single-list prediction of list 1 with its explicit weight.
  m_prediction.predictInter(&cu, &m_yuv, REF_PIC_LIST_1, -1);
  const PuMotion list1Only{{NONE, 0}, {motion.mv[0], motion.mv[1]}};
  expectStandardPrediction(cu, {list1Only});
}

TEST_F(InterPredictionTest, ComponentSubsetsPredictTheirComponentsAlone)
{
  struct Case
  {
    SliceType type;
    bool weightedPred;
    bool weightedBipred;
    bool sameRef;
    int refIdx[2];
  };
  const Case cases[] = {
      {P_SLICE, false, false, false, {0, NONE}}, // default uni
      {B_SLICE, false, false, false, {0, 0}},    // default bi
      {B_SLICE, false, false, true, {0, 0}},     // the same motion in both lists
      {P_SLICE, true, false, false, {0, NONE}},  // explicit uni
      {B_SLICE, false, true, false, {0, 0}},     // explicit bi
      {B_SLICE, false, true, false, {NONE, 0}},  // explicit uni of list 1
  };
  // Prediction clips to 0..1023 at 10 bits, so this value cannot be a predicted sample.
  static constexpr Sample untouched = -777;
  auto fill = [this]
  {
    for (uint32_t c = 0; c < m_yuv.getNumberValidComponents(); c++)
    {
      const ColourComponent comp = ColourComponent(c);
      // Relies on the plane being width times height samples without gaps between the rows.
      std::fill_n(m_yuv.getPlane(comp), m_yuv.getWidth(comp) * m_yuv.getHeight(comp), untouched);
    }
  };
  auto isUntouched = [this](ColourComponent comp)
  {
    const Sample* plane = m_yuv.getPlane(comp);
    return std::all_of(plane, plane + m_yuv.getWidth(comp) * m_yuv.getHeight(comp),
                       [](Sample v) { return v == untouched; });
  };
  for (ChromaFormatIdc fmt : {CHROMA_420, CHROMA_444})
  {
    for (const Case& c : cases)
    {
      SCOPED_TRACE(testing::Message() << "format " << fmt << " slice " << c.type << " WP " << c.weightedPred
                                      << c.weightedBipred << " refs " << c.refIdx[0] << "," << c.refIdx[1]);
      build({fmt, 10, c.weightedPred, c.weightedBipred, false});
      setupSlice(c.type, c.sameRef);
      m_list1Distinct = !c.sameRef;
      setWeights(REF_PIC_LIST_0, WEIGHTS_L0);
      setWeights(REF_PIC_LIST_1, WEIGHTS_L1);
      // The same vector together with the same picture makes the case where both lists have
      // identical motion; otherwise list 1 gets its own vector.
      const Mv mv1 = c.sameRef ? Mv(-11, 7) : Mv(6, -13);
      const PuMotion motion{{c.refIdx[0], c.refIdx[1]}, {Mv(-11, 7), mv1}};
      TComDataCU& cu = makeCu(5, 0, 2, SIZE_2Nx2N, {motion});

      fill();
      m_prediction.predictInter(&cu, &m_yuv, REF_PIC_LIST_BOTH, -1, lumaComponent);
      EXPECT_TRUE(isUntouched(COMPONENT_Cb) && isUntouched(COMPONENT_Cr));

      fill();
      m_prediction.predictInter(&cu, &m_yuv, REF_PIC_LIST_BOTH, -1, chromaComponents);
      EXPECT_TRUE(isUntouched(COMPONENT_Y));
      // The buffer is not refilled here, so the chroma samples of the previous call must survive
      // the luma call. The check that follows then covers all components together.
      m_prediction.predictInter(&cu, &m_yuv, REF_PIC_LIST_BOTH, -1, lumaComponent);
      expectStandardPrediction(cu, {motion});
      m_list1Distinct = true;
    }
  }
}

TEST(TComWeightPredictionTest, WeightParametersForUniAndBiPrediction)
{
  PictureParams params;
  params.bitDepth = 10;
  TComSPS sps = makeFixtureSps(params);
  TComPPS pps = makeFixturePps(params);
  pps.setWPBiPred(true);
  PictureFixture fixture(sps, pps);
  fixture.splitIntoSlices({{0}});
  TComSlice& slice = *fixture.pic().getSlice(0);
  // Different reference indices for the two lists, 1 and 2, so a mix-up of the index arguments
  // would pick other entries.
  TComWpParam* l0 = slice.getWpScaling(REF_PIC_LIST_0, 1);
  TComWpParam* l1 = slice.getWpScaling(REF_PIC_LIST_1, 2);
  l0[0] = {true, 5, 40, -3};
  l1[0] = {true, 5, 20, 7};
  l0[1] = {true, 0, 1, 2};
  CuStack stack(fixture.pic());
  const TComDataCU& cu = stack.at(0, 0, 1);
  TComWeightPrediction weighting;
  TComWpParam* wp0 = nullptr;
  TComWpParam* wp1 = nullptr;
  weighting.fetchWeightParams(&cu, 1, -1, wp0, wp1);
  // The returned pointer is the slice's own entry, so the derived values are written into the
  // slice's table. An index of -1 gives a null pointer for that list.
  EXPECT_EQ(wp0, l0);
  EXPECT_EQ(wp1, nullptr);
  EXPECT_EQ(wp0[0].w, 40);
  // Single-list parameters: the offset is -3 * 4 = -12, and the rounding term is 1 << (5 - 1) =
  // 16.
  EXPECT_EQ(wp0[0].offset, -12); // offsets at the 10-bit scale
  EXPECT_EQ(wp0[0].shift, 5);
  EXPECT_EQ(wp0[0].round, 16);
  EXPECT_EQ(wp0[1].round, 0); // denominator 0 rounds nothing
  weighting.fetchWeightParams(&cu, 1, 2, wp0, wp1);
  EXPECT_EQ(wp1, l1);
  // For two lists both entries hold the sum of the scaled offsets, -12 + 7 * 4 = 16, and a shift
  // one larger. The values of the single-list call are overwritten, so parameters have to be
  // fetched again whenever the combination of lists changes.
  EXPECT_EQ(wp0[0].offset, -12 + 28);
  EXPECT_EQ(wp1[0].offset, -12 + 28);
  EXPECT_EQ(wp0[0].shift, 6);
  EXPECT_EQ(wp1[0].round, 32);
}

TEST(TComWeightPredictionDeathTest, BiPredictionNeedsWeightedBiPrediction)
{
  PictureParams params;
  PictureFixture fixture(makeFixtureSps(params), makeFixturePps(params));
  fixture.splitIntoSlices({{0}});
  CuStack stack(fixture.pic());
  const TComDataCU& cu = stack.at(0, 0, 1);
  TComWeightPrediction weighting;
  TComWpParam* wp0 = nullptr;
  TComWpParam* wp1 = nullptr;
  // Two valid indices while the PPS does not enable weighted bi-prediction end in an assertion.
  // The second check covers the call with no list at all.
  EXPECT_DEATH(weighting.fetchWeightParams(&cu, 0, 0, wp0, wp1), "Assertion failed: 0, file");
  EXPECT_DEATH(weighting.fetchWeightParams(&cu, -1, -1, wp0, wp1),
               "Assertion failed: iRefIdx0 >= 0 \\|\\| iRefIdx1 >= 0");
}

TEST_F(InterPredictionTest, AmvpPredictorIsTheCandidateAtTheMvpIndex)
{
  build({CHROMA_420, 8, false, false, false});
  setupSlice(P_SLICE);
  TComDataCU& cu = makeCu(5, 0, 2, SIZE_2NxN, {{{0, NONE}, {Mv(), Mv()}}, {{0, NONE}, {Mv(), Mv()}}});
  // The candidates are entered by hand, so the test depends only on how one of them is chosen, not
  // on how they are derived.
  TComAmvpCandidates& candidates = cu.getCUMvField(REF_PIC_LIST_0).getAmvpCandidates();
  candidates.m_acMvCand[0] = Mv(12, -4);
  candidates.m_acMvCand[1] = Mv(-8, 20);

  // One candidate: it is the predictor, and the PU records index 0 of one candidate.
  candidates.m_iNumCand = 1;
  Mv predictor;
  // PU 1 of a 2NxN CU starts at partition 8 of 16, so the results below are read at its first and
  // last partitions, 8 and 15.
  m_prediction.getAmvpPredictor(&cu, 1, 8, REF_PIC_LIST_0, predictor);
  EXPECT_EQ(predictor, Mv(12, -4));
  EXPECT_EQ(cu.getMVPIdx(REF_PIC_LIST_0, 8), 0);
  EXPECT_EQ(cu.getMVPNum(REF_PIC_LIST_0, 15), 1);
  EXPECT_EQ(cu.getMVPIdx(REF_PIC_LIST_0, 0), -1) << "the other PU keeps its index";

  // With two candidates the index stored for the PU decides, so it has to be set before the call.
  candidates.m_iNumCand = 2;
  cu.setMVPIdxForPu(1, REF_PIC_LIST_0, 8, 2, 1);
  m_prediction.getAmvpPredictor(&cu, 1, 8, REF_PIC_LIST_0, predictor);
  EXPECT_EQ(predictor, Mv(-8, 20));
  // PU 0 never got an index and still holds -1, which is not accepted once there is more than one
  // candidate.
  EXPECT_DEATH(m_prediction.getAmvpPredictor(&cu, 0, 0, REF_PIC_LIST_0, predictor),
               "Assertion failed: pcCU->getMVPIdx\\(eRefPicList,uiPartAddr\\) >= 0");
}

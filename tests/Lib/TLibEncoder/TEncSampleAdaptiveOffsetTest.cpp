// SAO parameter decision: offset estimates, the choice of off, band, edge and merge, the
// picture-level switches, and that the encoder's filtered reconstruction is what a decoder
// gets from the coded parameters.
#include "TLibEncoder/TEncSampleAdaptiveOffset.h"

#include "support/PictureFixture.h"

#include "TLibCommon/ContextModel.h"
#include "TLibCommon/TComBitStream.h"
#include "TLibCommon/TComPicSym.h"
#include "TLibCommon/TComPicYuv.h"
#include "TLibCommon/TComSlice.h"
#include "TLibEncoder/TEncBinCoderCABACCounter.h"
#include "TLibEncoder/TEncSbac.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

namespace
{
// Turns a loop counter into a component. Loops stop at the number of valid components, so a 4:0:0
// picture uses the first entry alone.
constexpr ColourComponent kComponents[] = {COMPONENT_Y, COMPONENT_Cb, COMPONENT_Cr};

// Makes two inherited members public so that the tests can feed them hand-made statistics. It adds
// no behaviour of its own.
class SaoProbe : public TEncSampleAdaptiveOffset
{
public:
  using TEncSampleAdaptiveOffset::xDeriveOffsets;
  using TEncSampleAdaptiveOffset::xEstimateOffsetDistortion;
};

using SampleFn = std::function<int(ColourComponent comp, int x, int y)>;

// Calls the function with coordinates of the component's own plane, so chroma positions are not
// scaled to luma. The order is plane by plane, then row by row, which keeps callbacks that draw
// random numbers repeatable. Values are cast without clipping, so the function has to stay within
// the sample range; the margins around the plane are not written.
void fill(TComPicYuv& yuv, const SampleFn& value)
{
  for (uint32_t c = 0; c < yuv.getNumberValidComponents(); c++)
  {
    const ColourComponent comp = kComponents[c];
    for (int y = 0; y < yuv.getHeight(comp); y++)
    {
      for (int x = 0; x < yuv.getWidth(comp); x++)
      {
        // Rows lie a stride apart, not a width apart, because a plane can have margins.
        yuv.getPlaneOrigin(comp)[y * yuv.getStride(comp) + x] = Sample(value(comp, x, y));
      }
    }
  }
}

// Looks at the picture area alone, so differing margins do not count. The sizes are taken from the
// first picture, so both must have the same dimensions and chroma format.
bool samePlanes(const TComPicYuv& a, const TComPicYuv& b)
{
  for (uint32_t c = 0; c < a.getNumberValidComponents(); c++)
  {
    const ColourComponent comp = kComponents[c];
    for (int y = 0; y < a.getHeight(comp); y++)
    {
      for (int x = 0; x < a.getWidth(comp); x++)
      {
        // Each picture is indexed with its own stride, as the two need not have the same margins.
        if (a.getPlaneOrigin(comp)[y * a.getStride(comp) + x] != b.getPlaneOrigin(comp)[y * b.getStride(comp) + x])
        {
          return false;
        }
      }
    }
  }
  return true;
}

// The outcome of one decision. The parameters are copied out of the picture, so they keep the
// coded form even after the picture's own array has been resolved or overwritten.
struct DecisionResult
{
  bool enabled[MAX_NUM_COMPONENT] = {};
  std::vector<SaoCtuParams> coded;
};

// A picture of 64x64 CTUs with its slices, the SAO encoder and a counting coder.
class SaoDecisionRig
{
public:
  explicit SaoDecisionRig(const PictureParams& pp, const std::vector<FixtureSlice>& slices = {{0}}, int lumaShift = 0,
                          int chromaShift = 0)
      : m_params(pp), m_fixture(pp)
  {
    // Builds a table shared by all context models, which has to exist before any bin is estimated.
    ContextModel::buildTransitionTable();
    m_fixture.splitIntoSlices(slices);
    // Type, QP and CABAC table are set on every slice here, ahead of any decision, because the
    // coder is initialised from a slice in decide().
    for (uint32_t s = 0; s < slices.size(); s++)
    {
      TComSlice* slice = m_fixture.pic().getSlice(s);
      slice->setSliceType(I_SLICE);
      slice->setSliceQp(32);
      slice->setEncCABACTableIdx(I_SLICE);
    }
    m_sao.setupPictureGeometry(pp.width, pp.height, pp.chromaFormat, 64, 64, 4, lumaShift, chromaShift);
    m_sao.createEncoderData(false);
    m_coder.setBinIf(&m_bin);
    m_coder.bindBitstream(&m_counter);
    m_deblocked.create(pp.width, pp.height, pp.chromaFormat, 64, 64, 4);
  }
  ~SaoDecisionRig() { m_deblocked.destroy(); }
  // Not copyable: the coder holds the address of this object's bin counter, and the deblocked
  // picture is released by hand in the destructor, so a copy would refer to another rig's members.
  SaoDecisionRig(const SaoDecisionRig&) = delete;
  SaoDecisionRig& operator=(const SaoDecisionRig&) = delete;

  TComPic& pic() { return m_fixture.pic(); }
  TEncSampleAdaptiveOffset& sao() { return m_sao; }
  const TComPicYuv& deblocked() const { return m_deblocked; }

  // A decision filters the reconstruction in place, so call this again before a second decision
  // that should start from unfiltered samples.
  void setPicture(const SampleFn& org, const SampleFn& deblockedRec)
  {
    fill(*pic().getOriginalYuv(), org);
    fill(*pic().getReconstructionYuv(), deblockedRec);
  }

  // Runs one picture-level decision and returns flags and coded parameters. With both rates at 0
  // no picture is switched off because of earlier ones. Records per depth stay in the SAO encoder,
  // so the order of calls on one rig matters once a rate is given.
  DecisionResult decide(double lambda, bool testDisable = false, double rate = 0, double chromaRate = 0, int depth = 0)
  {
    pic().getSlice(0)->setDepth(depth);
    // Has to come before the decision, which overwrites the reconstruction; this copy is the
    // decoder's input and the reference for an unchanged picture.
    pic().getReconstructionYuv()->copyPlanesTo(&m_deblocked);
    m_sao.initRdoCoder(&m_coder, pic().getSlice(0));
    DecisionResult result;
    const double lambdas[MAX_NUM_COMPONENT] = {lambda, lambda, lambda};
    m_sao.decidePictureSao(&pic(), result.enabled, lambdas, testDisable, rate, chromaRate, false);
    const SaoCtuParams* params = pic().getSymbolStore()->getSaoCtuParams();
    // Copies one entry per CTU, so the result does not point into the picture's storage.
    result.coded.assign(params, params + pic().getNumberOfCtusInFrame());
    return result;
  }

  // What a decoder reconstructs from the deblocked picture and the coded parameters, compared
  // with the encoder's reconstruction; components whose slice flag is off carry no offsets.
  void expectDecoderView(const DecisionResult& result)
  {
    for (const SaoCtuParams& ctu : result.coded)
    {
      for (uint32_t c = 0; c < validComponentCount(m_params.chromaFormat); c++)
      {
        if (!result.enabled[c])
        {
          // ASSERT leaves only this helper, not the calling test. It stands before the temporary
          // picture is created, so an early return skips no destroy().
          ASSERT_EQ(ctu.components[c].modeIdc, SAO_MODE_OFF);
        }
      }
    }
    EXPECT_EQ(result.enabled[COMPONENT_Cb], result.enabled[COMPONENT_Cr]);
    TComPicYuv encoderRec;
    encoderRec.create(m_params.width, m_params.height, m_params.chromaFormat, 64, 64, 4);
    // Sets the encoder's output aside and puts the deblocked samples back, so the decoder starts
    // where the encoder started and its result can be compared with the saved picture.
    pic().getReconstructionYuv()->copyPlanesTo(&encoderRec);
    m_deblocked.copyPlanesTo(pic().getReconstructionYuv());
    TComSampleAdaptiveOffset decoder;
    decoder.setupPictureGeometry(m_params.width, m_params.height, m_params.chromaFormat, 64, 64, 4, m_lumaShift,
                                 m_chromaShift);
    SaoCtuParams* stored = pic().getSymbolStore()->getSaoCtuParams();
    // Merge entries carry no offsets themselves, so they have to be resolved from their neighbours
    // before the filter can be applied.
    decoder.resolveAllCtuParams(&pic(), stored);
    decoder.applyToPicture(&pic());
    EXPECT_TRUE(samePlanes(*pic().getReconstructionYuv(), encoderRec));
    // Restores the coded parameters and the encoder's picture, so a test can go on inspecting the
    // rig after this check.
    std::copy(result.coded.begin(), result.coded.end(), stored);
    encoderRec.copyPlanesTo(pic().getReconstructionYuv());
    encoderRec.destroy();
  }

private:
  PictureParams m_params;
  PictureFixture m_fixture;
  TEncSampleAdaptiveOffset m_sao;
  TComBitCounter m_counter;
  TEncBinCABACCounter m_bin;
  TEncSbac m_coder;
  TComPicYuv m_deblocked;
  int m_lumaShift = 0;
  int m_chromaShift = 0;
};

// With 64x64 CTUs a size of 64 gives one CTU, 128 gives 2 by 2, and 176 gives 3 by 3.
PictureParams squarePicture(int size, ChromaFormatIdc format = CHROMA_420, int bitDepth = 8)
{
  PictureParams pp;
  pp.width = size;
  pp.height = size;
  pp.chromaFormat = format;
  pp.bitDepth = bitDepth;
  return pp;
}

// A repeatable pattern without any generator state: the same position gives the same value in the
// original and in the reconstruction. The unsigned arithmetic wraps harmlessly, and the remainder
// keeps results within 80 to 111, which leaves room for the shifts and ringing that tests add at 8
// bits.
int noise(ColourComponent comp, int x, int y)
{
  return 80 + int((uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u ^ uint32_t(comp) * 977u) % 32u);
}

// Columns in a period of four: peak, plain, valley, plain.
int ringing(int x, int amplitude)
{
  // With amplitude 3 the columns read 3, 0, -3, 0. The remainder is used as an index, so x must
  // not be negative.
  const int phase[4] = {1, 0, -1, 0};
  return amplitude * phase[x % 4];
}
} // namespace

// The value is divided by 1 << (bitDepth - 8) before rounding. At 10 bits 10.0 / 4 = 2.5 becomes 3
// and 9.9 / 4 = 2.475 becomes 2; at 12 bits 40 / 16 = 2.5 becomes 3 and -39 / 16 = -2.44 becomes
// -2.
TEST(TEncSampleAdaptiveOffsetTest, RoundingToTheBitDepthIsHalfAwayFromZero)
{
  struct Case
  {
    int bitDepth;
    double x;
    int expected;
  };
  const Case cases[] = {{8, 2.5, 3},     {8, 2.49, 2},   {8, -2.5, -3}, {8, -0.4, 0},  {10, 10.0, 3},  {10, 9.9, 2},
                        {10, -10.0, -3}, {10, -9.0, -2}, {10, 1.0, 0},  {12, 40.0, 3}, {12, -39.0, -2}};
  for (const Case& c : cases)
  {
    EXPECT_EQ(roundOffsetToBitDepth(c.bitDepth, c.x), c.expected) << c.bitDepth << " " << c.x;
  }
}

TEST(TEncSampleAdaptiveOffsetTest, DerivedOffsetsAreClippedSignConstrainedAndScaled)
{
  PictureFixture fixture(squarePicture(64));
  SaoProbe sao;
  sao.setupPictureGeometry(64, 64, CHROMA_420, 64, 64, 4, 0, 2);
  sao.createEncoderData(false);
  // A tiny lambda keeps every useful offset.
  const double lambdas[MAX_NUM_COMPONENT] = {0.01, 0.01, 0.01};
  TComPic& pic = fixture.pic();
  // Original and reconstruction are equal, so the decision finds nothing to gain; it is run for
  // its side effect alone.
  fill(*pic.getOriginalYuv(), [](ColourComponent, int, int) { return 0; });
  fill(*pic.getReconstructionYuv(), [](ColourComponent, int, int) { return 0; });
  {
    // Sets m_lambda through a decision on a flat picture; the offsets below use it.
    TEncBinCABACCounter bin;
    TComBitCounter counter;
    TEncSbac coder;
    ContextModel::buildTransitionTable();
    fixture.splitIntoSlices({{0}});
    pic.getSlice(0)->setSliceType(I_SLICE);
    pic.getSlice(0)->setSliceQp(32);
    pic.getSlice(0)->setEncCABACTableIdx(I_SLICE);
    coder.setBinIf(&bin);
    coder.bindBitstream(&counter);
    sao.initRdoCoder(&coder, pic.getSlice(0));
    bool enabled[MAX_NUM_COMPONENT];
    sao.decidePictureSao(&pic, enabled, lambdas, false, 0, 0, false);
  }

  // The wanted offset is the mean error, sum / count, of each class. Classes 0 and 1 may only
  // raise samples and classes 3 and 4 may only lower them, so a mean of the wrong sign ends as 0.
  // The largest size at 8 bits is (1 << (8 - 5)) - 1 = 7.
  SAOTypeStatistics edge;
  edge.counts[0] = 10, edge.sums[0] = -30;    // valley wants -3: not allowed
  edge.counts[1] = 100, edge.sums[1] = 300;   // +3
  edge.counts[3] = 100, edge.sums[3] = 300;   // convex corner wants +3: not allowed
  edge.counts[4] = 100, edge.sums[4] = -2000; // -20, clipped to -7 at 8 bits
  edge.counts[2] = 100, edge.sums[2] = 900;   // plain class never gets an offset
  int32_t offsets[SAO_BAND_COUNT];
  // Starts at an impossible value, so the check below shows that edge types set the band start to
  // 0.
  int bandStart = -1;
  sao.xDeriveOffsets(COMPONENT_Y, 8, SAO_EDGE_0, edge, offsets, bandStart);
  EXPECT_EQ(offsets[0], 0);
  EXPECT_EQ(offsets[1], 3);
  EXPECT_EQ(offsets[2], 0);
  EXPECT_EQ(offsets[3], 0);
  EXPECT_EQ(offsets[4], -7);
  EXPECT_EQ(bandStart, 0);

  // 10 bits: limit 31; with offset scale 2 (chroma here) the coded value is the mean / 4.
  SAOTypeStatistics big;
  big.counts[0] = 100, big.sums[0] = 10000; // mean 100
  sao.xDeriveOffsets(COMPONENT_Y, 10, SAO_EDGE_90, big, offsets, bandStart);
  EXPECT_EQ(offsets[0], 31);
  // The mean of 100 is divided by 1 << 2 for chroma, giving 25, which is below the limit of 31;
  // luma has scale 0 and is clipped.
  sao.xDeriveOffsets(COMPONENT_Cb, 10, SAO_EDGE_90, big, offsets, bandStart);
  EXPECT_EQ(offsets[0], 25);

  // Band: the four bands of most gain, the start never beyond 28.
  SAOTypeStatistics band;
  for (int k : {20, 21, 22, 23})
  {
    // A mean of 100 / 50 = 2, positive in odd bands and negative in even ones. Applying it changes
    // a band's squared error by 50 * 4 - 2 * 2 * 100 = -200.
    band.counts[k] = 50, band.sums[k] = 100 * (k % 2 ? 1 : -1);
  }
  // Would gain as well, with a mean of 1, but only 2 * 1 - 2 * 1 * 2 = -2. It lies outside the
  // chosen run of four bands, so its offset has to be cleared to 0.
  band.counts[5] = 2, band.sums[5] = 2;
  sao.xDeriveOffsets(COMPONENT_Y, 8, SAO_BAND, band, offsets, bandStart);
  EXPECT_EQ(bandStart, 20);
  for (int k = 0; k < SAO_BAND_COUNT; k++)
  {
    EXPECT_EQ(offsets[k], k >= 20 && k <= 23 ? (k % 2 ? 2 : -2) : 0) << k;
  }
  // Bands 30 and 31 both want 150 / 50 = 3. The one run of four that covers both and still ends at
  // band 31 is 28 to 31.
  SAOTypeStatistics top;
  top.counts[30] = 50, top.sums[30] = 150;
  top.counts[31] = 50, top.sums[31] = 150;
  sao.xDeriveOffsets(COMPONENT_Y, 8, SAO_BAND, top, offsets, bandStart);
  EXPECT_EQ(bandStart, 28);
  EXPECT_EQ(offsets[30], 3);
  EXPECT_EQ(offsets[31], 3);
}

// Compares the estimate, which sees only counts and sums, with the error change added up sample by
// sample. The generator has a constant seed, so a failure can be reproduced.
TEST(TEncSampleAdaptiveOffsetTest, DistortionEstimateEqualsTheSquaredErrorChange)
{
  std::mt19937 rng(3);
  for (int bitDepth : {8, 10})
  {
    for (int typeIdc : {SAO_EDGE_45, SAO_BAND})
    {
      SAOTypeStatistics stats;
      std::vector<std::vector<int>> diffs(SAO_BAND_COUNT);
      for (int i = 0; i < 400; i++)
      {
        const int k = int(rng() % (typeIdc == SAO_BAND ? 32 : 5));
        const int d = int(rng() % 41) - 20;
        // The single differences, from -20 to 20, are kept next to the statistics built from them,
        // so both sides of the comparison describe the same samples.
        diffs[size_t(k)].push_back(d);
        stats.sums[k] += d;
        stats.counts[k]++;
      }
      int32_t sampleOffsets[SAO_BAND_COUNT] = {};
      const int bandStart = 30; // wraps to bands 30, 31, 0, 1
      // All 32 entries get an offset from -7 to 7, including bands outside the window, so an
      // estimate that failed to ignore those would differ.
      for (int k = 0; k < SAO_BAND_COUNT; k++)
      {
        sampleOffsets[k] = int(rng() % 15) - 7;
      }
      // The plain edge class carries no offset, so it is forced to 0 for the edge type; for the
      // band type the entry keeps its random value.
      sampleOffsets[SAO_CLASS_EO_PLAIN] = typeIdc == SAO_BAND ? sampleOffsets[2] : 0;
      // At higher bit depths each class's error change is measured in 8-bit units.
      int64_t change = 0;
      for (int k = 0; k < SAO_BAND_COUNT; k++)
      {
        // Four bands starting at 30 wrap round to 0 and 1; an edge type has five classes.
        const bool used = typeIdc == SAO_BAND ? (k >= 30 || k <= 1) : k < 5;
        int64_t classChange = 0;
        for (int d : diffs[size_t(k)])
        {
          const int o = used ? sampleOffsets[k] : 0;
          // For one sample the change is (d - o)^2 - d^2 = o^2 - 2od, so a class adds up to count
          // * o^2 - 2 * o * sum. With d = 5 and o = 3 that is 4 - 25 = -21, the same as 9 - 30.
          classChange += int64_t(d - o) * (d - o) - int64_t(d) * d;
        }
        // At 10 bits the shift is 4, a division by 16 that rounds down. It is applied to each
        // class before adding; shifting the total instead could give a different result.
        change += classChange >> (2 * (bitDepth - 8));
      }
      EXPECT_EQ(SaoProbe::xEstimateOffsetDistortion(bitDepth, typeIdc, bandStart, sampleOffsets, stats), change)
          << bitDepth << " " << typeIdc;
    }
  }
}

TEST(TEncSampleAdaptiveOffsetTest, MatchingReconstructionIsLeftOff)
{
  SaoDecisionRig rig(squarePicture(128));
  rig.setPicture(noise, noise);
  const DecisionResult result = rig.decide(30);
  // The picture flags stay on although no CTU uses SAO, because the test for disabling the picture
  // is not requested here.
  for (bool on : result.enabled)
  {
    EXPECT_TRUE(on);
  }
  // Off, or merged with an off neighbour (one flag is cheaper than coding off).
  for (const SaoComponentParam& comp : result.coded[0].components)
  {
    EXPECT_EQ(comp.modeIdc, SAO_MODE_OFF);
  }
  for (const SaoCtuParams& ctu : result.coded)
  {
    EXPECT_NE(ctu[COMPONENT_Y].modeIdc, SAO_MODE_NEW);
  }
  EXPECT_TRUE(samePlanes(*rig.pic().getReconstructionYuv(), rig.deblocked()));
  rig.expectDecoderView(result);
}

TEST(TEncSampleAdaptiveOffsetTest, UniformShiftTakesBandOffsetsAndNeighboursMerge)
{
  SaoDecisionRig rig(squarePicture(128));
  // Luma is 4 too low everywhere and chroma matches, so an offset of +4 in luma undoes the error
  // wherever it is applied.
  rig.setPicture(noise, [](ColourComponent comp, int x, int y)
                 { return comp == COMPONENT_Y ? noise(comp, x, y) - 4 : noise(comp, x, y); });
  const DecisionResult result = rig.decide(30);
  const SaoComponentParam& first = result.coded[0][COMPONENT_Y];
  ASSERT_EQ(first.modeIdc, SAO_MODE_NEW);
  ASSERT_EQ(first.typeIdc, SAO_BAND);
  // Deblocked samples 76..107 lie in bands 9..13; the four bands of most samples are taken.
  EXPECT_GE(first.auxInfo, 9);
  EXPECT_LE(first.auxInfo, 10);
  for (int k = 0; k < 4; k++)
  {
    // Offsets are stored under their absolute band number, not under 0 to 3.
    EXPECT_EQ(first.offsets[first.auxInfo + k], 4) << k;
  }
  EXPECT_EQ(result.coded[0][COMPONENT_Cb].modeIdc, SAO_MODE_OFF);
  // The same statistics right and below: merging costs only the flags.
  EXPECT_EQ(result.coded[1][COMPONENT_Y].modeIdc, SAO_MODE_MERGE);
  EXPECT_EQ(result.coded[1][COMPONENT_Y].typeIdc, SAO_MERGE_FROM_LEFT);
  EXPECT_EQ(result.coded[2][COMPONENT_Y].modeIdc, SAO_MODE_MERGE);
  EXPECT_EQ(result.coded[2][COMPONENT_Y].typeIdc, SAO_MERGE_FROM_ABOVE);
  rig.expectDecoderView(result);
}

TEST(TEncSampleAdaptiveOffsetTest, RingingTakesAnEdgeClassThatUndoesIt)
{
  SaoDecisionRig rig(squarePicture(128));
  // Luma columns read 103, 100, 97, 100 against a flat 100. A 100 between 103 and 97 is neither
  // peak nor valley, so it stays unchanged.
  rig.setPicture([](ColourComponent, int, int) { return 100; },
                 [](ColourComponent comp, int x, int) { return 100 + (comp == COMPONENT_Y ? ringing(x, 3) : 0); });
  const DecisionResult result = rig.decide(30);
  const SaoComponentParam& first = result.coded[0][COMPONENT_Y];
  ASSERT_EQ(first.modeIdc, SAO_MODE_NEW);
  // The diagonal classes meet the same peaks and valleys, but in the top row they lack a neighbour
  // above, so the horizontal class corrects more samples.
  EXPECT_EQ(first.typeIdc, SAO_EDGE_0);
  EXPECT_EQ(first.offsets[SAO_CLASS_EO_MINIMUM], 3);
  EXPECT_EQ(first.offsets[SAO_CLASS_EO_MAXIMUM], -3);
  rig.expectDecoderView(result);
  // Inside the picture every peak and valley is undone.
  const TComPicYuv& rec = *rig.pic().getReconstructionYuv();
  // The outermost samples are left out because an edge class needs a neighbour on both sides: the
  // peak in column 0 has none to its left and keeps its 103.
  for (int y = 1; y < 127; y++)
  {
    for (int x = 1; x < 127; x++)
    {
      ASSERT_EQ(rec.getPlaneOrigin(COMPONENT_Y)[y * rec.getStride(COMPONENT_Y) + x], 100) << x << "," << y;
    }
  }
}

// Runs the comparison with the decoder where neighbours may be missing or barred: at slice and
// tile borders, at CTUs cut by the picture edge, and in each chroma format.
TEST(TEncSampleAdaptiveOffsetTest, DecoderViewHoldsAcrossSlicesTilesAndFormats)
{
  struct Case
  {
    ChromaFormatIdc format;
    int bitDepth;
    std::vector<FixtureSlice> slices;
    int tileColumns;
  };
  const std::vector<Case> cases = {{CHROMA_420, 8, {{0}, {3, false}}, 1},
                                   {CHROMA_422, 10, {{0}, {4, true}}, 2},
                                   {CHROMA_444, 8, {{0}}, 2},
                                   {CHROMA_400, 8, {{0}}, 1}};
  for (const Case& c : cases)
  {
    PictureParams pp = squarePicture(176, c.format, c.bitDepth); // 3 x 3 CTUs, the last 48 wide
    pp.tileColumns = c.tileColumns;
    // Matters for the cases with two tile columns; with a single column there is no inner tile
    // border to cross.
    pp.loopFilterAcrossTiles = false;
    SaoDecisionRig rig(pp, c.slices);
    std::mt19937 rng(9);
    // 1 at 8 bits and 4 at 10 bits, so the pattern and its errors have the same relative size at
    // both depths.
    const int scale = 1 << (c.bitDepth - 8);
    rig.setPicture([&](ColourComponent comp, int x, int y) { return scale * noise(comp, x, y); },
                   [&](ColourComponent comp, int x, int y)
                   { return scale * (noise(comp, x, y) + ringing(x + y / 8, 2)) + int(rng() % 3) - 1; });
    const DecisionResult result = rig.decide(20);
    // Keeps the check from passing emptily: with every CTU off, the decoder would match without
    // applying a single offset.
    bool anyOn = false;
    for (const SaoCtuParams& ctu : result.coded)
    {
      anyOn = anyOn || ctu.components[0].modeIdc != SAO_MODE_OFF;
    }
    EXPECT_TRUE(anyOn);
    rig.expectDecoderView(result);
  }
}

TEST(TEncSampleAdaptiveOffsetTest, PictureSwitchedOffKeepsTheDeblockedSamples)
{
  // For some lambdas one CTU gains, but not enough to pay for the picture's SAO syntax.
  bool sawSwitchOffAfterFiltering = false;
  // Searches for a fitting lambda, because the exact cost of the syntax decides where the effect
  // appears. It tries at most 56 values and stops at the first one that shows it.
  for (double lambda = 2; lambda < 400 && !sawSwitchOffAfterFiltering; lambda *= 1.1)
  {
    SaoDecisionRig rig(squarePicture(128));
    // Ringing in the first CTU only: it may gain there, the others pay for coding off.
    const auto rec = [](ColourComponent comp, int x, int y)
    { return comp == COMPONENT_Y && x < 64 && y < 64 && y % 4 == 0 ? 100 + ringing(x, 1) : 100; };
    rig.setPicture([](ColourComponent, int, int) { return 100; }, rec);
    const DecisionResult kept = rig.decide(lambda, false);
    // Tells whether offsets were really applied at this lambda when the picture may not be
    // switched off.
    const bool filtered = !samePlanes(*rig.pic().getReconstructionYuv(), rig.deblocked());
    rig.expectDecoderView(kept);

    // The first decision may have filtered the reconstruction, so the second needs the original
    // input again to be comparable.
    rig.setPicture([](ColourComponent, int, int) { return 100; }, rec);
    const DecisionResult tested = rig.decide(lambda, true);
    rig.expectDecoderView(tested);
    const bool switchedOff = !tested.enabled[0] && !tested.enabled[1] && !tested.enabled[2];
    if (switchedOff)
    {
      for (const SaoCtuParams& ctu : tested.coded)
      {
        for (const SaoComponentParam& comp : ctu.components)
        {
          EXPECT_EQ(comp.modeIdc, SAO_MODE_OFF);
        }
      }
      // Switching off after the filter has run must also bring back the samples, not just clear
      // the flags and parameters.
      EXPECT_TRUE(samePlanes(*rig.pic().getReconstructionYuv(), rig.deblocked())) << lambda;
    }
    // Needs both halves at the same lambda: offsets were applied without the switch, and the
    // picture is off with it. A picture that never gained anything would not prove that samples
    // are restored.
    sawSwitchOffAfterFiltering = filtered && switchedOff;
  }
  EXPECT_TRUE(sawSwitchOffAfterFiltering);
}

// For each depth the encoder records the share of CTUs left off. A picture one depth further looks
// at that record and is switched off if the share exceeds the given rate.
TEST(TEncSampleAdaptiveOffsetTest, EncodingRateSwitchesDeeperPicturesOff)
{
  SaoDecisionRig rig(squarePicture(128));
  // Depth 0 without any gain: every CTU off, so the next depth is switched off.
  rig.setPicture(noise, noise);
  DecisionResult result = rig.decide(30, false, 0.75, 0.5, 0);
  EXPECT_TRUE(result.enabled[0] && result.enabled[1] && result.enabled[2]);
  // All four CTUs are off, so the record is 4 / 4 = 1.0, above both the luma rate 0.75 and the
  // chroma rate 0.5.
  EXPECT_DOUBLE_EQ(rig.sao().getDisabledRate(COMPONENT_Y, 0), 1.0);
  EXPECT_DOUBLE_EQ(rig.sao().getDisabledRate(COMPONENT_Cr, 0), 1.0);
  // This picture would gain clearly from an offset of 4, so finding it off at depth 1 shows that
  // the record decided and not the cost.
  rig.setPicture(noise, [](ColourComponent comp, int x, int y) { return noise(comp, x, y) - 4; });
  result = rig.decide(30, false, 0.75, 0.5, 1);
  EXPECT_FALSE(result.enabled[0] || result.enabled[1] || result.enabled[2]);
  EXPECT_EQ(result.coded[0][COMPONENT_Y].modeIdc, SAO_MODE_OFF);
  EXPECT_TRUE(samePlanes(*rig.pic().getReconstructionYuv(), rig.deblocked()));
  // Depth 0 is never switched off by the rate; it gains, and so depth 1 is on again.
  result = rig.decide(30, false, 0.75, 0.5, 0);
  EXPECT_TRUE(result.enabled[0]);
  EXPECT_LT(rig.sao().getDisabledRate(COMPONENT_Y, 0), 0.75);
  // The depth 0 decision has just filtered the picture, so the shift is written again to give
  // depth 1 something to gain.
  rig.setPicture(noise, [](ColourComponent comp, int x, int y) { return noise(comp, x, y) - 4; });
  result = rig.decide(30, false, 0.75, 0.5, 1);
  EXPECT_TRUE(result.enabled[0]);

  // Without a rate nothing is switched off or recorded.
  SaoDecisionRig plain(squarePicture(128));
  plain.setPicture(noise, noise);
  plain.decide(30, false, 0, 0.5, 0);
  EXPECT_DOUBLE_EQ(plain.sao().getDisabledRate(COMPONENT_Y, 0), 0.0);
  // Depth 0 left every CTU off here too, yet depth 1 stays on since the luma rate is 0.
  result = plain.decide(30, false, 0, 0.5, 1);
  EXPECT_TRUE(result.enabled[0] && result.enabled[1] && result.enabled[2]);

  // Without a chroma rate the luma record of depth 0 averages all components.
  SaoDecisionRig shared(squarePicture(128));
  shared.setPicture(noise, [](ColourComponent comp, int x, int y)
                    { return comp == COMPONENT_Y ? noise(comp, x, y) - 4 : noise(comp, x, y); });
  shared.decide(30, false, 0.75, 0, 0);
  // Luma is off in 0 of 4 CTUs, Cb and Cr in 4 of 4 each, so the average is (0 + 4 + 4) / 12 = 2 /
  // 3.
  EXPECT_DOUBLE_EQ(shared.sao().getDisabledRate(COMPONENT_Y, 0), 2.0 / 3.0);
  // The rate is lowered to 0.5 because the record of 2 / 3 would not exceed 0.75. Luma goes off
  // even though luma itself used SAO at depth 0.
  result = shared.decide(30, false, 0.5, 0, 1);
  EXPECT_FALSE(result.enabled[0]);
}

// The weighted-prediction analysis on hand-made pictures: a textured reference and a source made
// from it with a known gain and offset, so that the weights and offsets to find are known.
#include "TLibEncoder/TEncWeightPredAnalysis.h"

#include "Lib/TLibCommon/CuNeighbourhood.h"
#include "support/PictureFixture.h"
#include "TLibCommon/TComPicYuv.h"
#include "TLibCommon/TComSlice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{
using namespace cutest;

// Source = clip(gain x reference + offset) for luma, clip(gain x (reference - mid) + mid +
// chroma offset) for chroma; offsets and sample ranges in 8-bit units, scaled to the bit depth.
struct Fade
{
  // With DARKER a reference luma sample of 100 becomes 0.75 x 100 + 12 = 87, and a chroma sample
  // of 100 becomes 0.75 x (100 - 128) + 128 - 6 = 101.
  double gain;
  double lumaOffset;
  double chromaOffset;
  int low; // reference luma samples lie in [low, high]
  int high;
  int chromaLow; // reference chroma samples
  int chromaHigh;
};

struct Format
{
  ChromaFormatIdc chromaFormat = CHROMA_420;
  int bitDepth = 8;
  // When set, offsets are in units of the full bit depth and range over 1 << (bitDepth - 1) either
  // side of 0; otherwise they are in 8-bit units within -128 to 127, whatever the bit depth.
  bool highPrecision = false;
};

// Holds a current picture, its reference pictures and the analysis under test. paint has to come
// before analyse, because the estimate works on the AC and DC values that paint has computed for
// each slice.
class AnalysisRig
{
public:
  AnalysisRig(const Format& format, int numRefs, SliceType type = P_SLICE) : m_format(format)
  {
    PictureParams params;
    params.width = 96;
    params.height = 64;
    params.chromaFormat = format.chromaFormat;
    params.bitDepth = format.bitDepth;
    TComSPS sps = makeFixtureSps(params);
    sps.getSpsRangeExtension().setHighPrecisionOffsetsEnabledFlag(format.highPrecision);
    TComPPS pps = makeFixturePps(params);
    pps.setUseWP(true);
    pps.setWPBiPred(true);
    m_fixture = std::make_unique<PictureFixture>(sps, pps);
    slice().setSliceType(type);
    const int lists = type == B_SLICE ? 2 : 1;
    for (int list = 0; list < lists; list++)
    {
      slice().setNumRefIdx(RefPicList(list), numRefs);
    }
    // The references run through list 0 and then list 1: with 8 per list, i = 11 is entry 11 % 8 =
    // 3 of list 11 / 8 = 1. Each entry has a picture of its own.
    for (int i = 0; i < numRefs * lists; i++)
    {
      m_refs.push_back(std::make_unique<RefPicture>(m_fixture->sps(), m_fixture->pps(), i + 1));
      setRef(slice(), RefPicList(i / numRefs), i % numRefs, m_refs.back()->pic());
    }
  }

  TComSlice& slice() { return *m_fixture->pic().getSlice(0); }
  TComPic& ref(RefPicList list, int idx) { return *slice().getRefPic(list, idx); }

  // Every reference gets the same texture as source and reconstruction, the source the fade of it.
  void paint(const Fade& fade)
  {
    for (const auto& ref : m_refs)
    {
      fill(*ref->pic().getOriginalYuv(), fade, false);
      fill(*ref->pic().getReconstructionYuv(), fade, false);
      // The values describe the samples at the time of the call, so they are computed after the
      // fill; whoever changes samples later must call this again.
      m_analysis.computeAcDcOfSlice(&ref->slice());
    }
    fill(*m_fixture->pic().getOriginalYuv(), fade, true);
    m_analysis.computeAcDcOfSlice(&slice());
  }

  void analyse(WeightedPredictionMethod method)
  {
    m_analysis.estimateWpParams(&slice(), method);
    slice().prepareWeightedPrediction(slice().getSPS());
    m_analysis.commitWpToSlice(&slice());
  }

  WeightPredAnalysis& analysis() { return m_analysis; }
  uint32_t numComponents() const { return validComponentCount(m_format.chromaFormat); }

private:
  void fill(TComPicYuv& yuv, const Fade& fade, bool faded) const
  {
    // Fades and ranges are given in 8-bit units: at 10 bits the scale is 1 << 2 = 4, so luma 40 to
    // 200 becomes 160 to 800.
    const int scale = 1 << (m_format.bitDepth - 8);
    const int maxValue = (1 << m_format.bitDepth) - 1;
    for (uint32_t c = 0; c < yuv.getNumberValidComponents(); c++)
    {
      const ColourComponent comp = ColourComponent(c);
      // Luma is scaled about 0 and chroma about mid grey, so apart from the offset a neutral
      // chroma sample stays neutral under any gain.
      const double mid = c == 0 ? 0.0 : 128.0 * scale;
      const double offset = (c == 0 ? fade.lumaOffset : fade.chromaOffset) * scale;
      // The generator starts from the same seed in each call, so a reference and the source get
      // the same texture sample by sample. Without this the source would not be a fade of the
      // reference, and there would be no known gain to find.
      uint32_t state = 12345 + c;
      for (int y = 0; y < yuv.getHeight(comp); y++)
      {
        for (int x = 0; x < yuv.getWidth(comp); x++)
        {
          // The arithmetic is unsigned, so it may wrap around. The value is taken from the upper
          // 16 bits, and the remainder puts it between low and high, both included.
          state = state * 1103515245u + 12345u;
          const int low = c == 0 ? fade.low : fade.chromaLow;
          const int high = c == 0 ? fade.high : fade.chromaHigh;
          const int value = (low + int((state >> 16) % uint32_t(high - low + 1))) * scale;
          const double out = faded ? fade.gain * (value - mid) + mid + offset : value;
          yuv.getPlaneOrigin(comp)[y * yuv.getStride(comp) + x] =
              Sample(std::min(maxValue, std::max(0, int(std::floor(out + 0.5)))));
        }
      }
    }
  }

  Format m_format;
  std::unique_ptr<PictureFixture> m_fixture;
  std::vector<std::unique_ptr<RefPicture>> m_refs;
  WeightPredAnalysis m_analysis;
};

// The coded values H.265 allows: weights within 128 of the unit weight, luma offsets and chroma
// offsets within the offset range, chroma offsets within 4 ranges of their prediction.
void expectCodable(const TComSlice& slice, RefPicList list, int refIdx, const Format& format)
{
  const TComWpParam* wp = slice.getWpScaling(list, refIdx);
  const int range = format.highPrecision ? 1 << (format.bitDepth - 1) : 128;
  for (uint32_t c = 0; c < validComponentCount(format.chromaFormat); c++)
  {
    const int unit = 1 << wp[c].uiLog2WeightDenom;
    EXPECT_LE(wp[c].uiLog2WeightDenom, 7u);
    EXPECT_GE(wp[c].iWeight - unit, -128) << "component " << c;
    EXPECT_LE(wp[c].iWeight - unit, 127) << "component " << c;
    EXPECT_GE(wp[c].iOffset, -range) << "component " << c;
    EXPECT_LT(wp[c].iOffset, range) << "component " << c;
    if (c > 0)
    {
      // Chroma offsets are coded as a difference from this prediction. For DARKER at 8 bits the
      // weight 48 gives 128 - ((128 x 48) >> 6) = 32; the offset is 26, so the difference is -6.
      const int pred = range - ((range * wp[c].iWeight) >> wp[c].uiLog2WeightDenom);
      EXPECT_GE(wp[c].iOffset - pred, -4 * range) << "component " << c;
      EXPECT_LT(wp[c].iOffset - pred, 4 * range) << "component " << c;
    }
  }
}

struct GainCase
{
  const char* name;
  Format format;
  Fade fade;
  WeightedPredictionMethod method;
  uint32_t log2Denom; // expected
  double weightTolerance;
  double offsetTolerance; // in 8-bit sample units
  bool chromaWeighted = true;
};

void PrintTo(const GainCase& c, std::ostream* os)
{
  *os << c.name;
}

const WeightedPredictionMethod AC_DC_SAD = WP_PER_PICTURE_WITH_SIMPLE_DC_COMBINED_COMPONENT;
const WeightedPredictionMethod AC_DC_PER_COMPONENT = WP_PER_PICTURE_WITH_SIMPLE_DC_PER_COMPONENT;
const WeightedPredictionMethod HISTOGRAM = WP_PER_PICTURE_WITH_HISTOGRAM_AND_PER_COMPONENT;
const WeightedPredictionMethod HISTOGRAM_CLIP = WP_PER_PICTURE_WITH_HISTOGRAM_AND_PER_COMPONENT_AND_CLIPPING;
const WeightedPredictionMethod HISTOGRAM_EXTENDED =
    WP_PER_PICTURE_WITH_HISTOGRAM_AND_PER_COMPONENT_AND_CLIPPING_AND_EXTENSION;

const Fade DARKER = {0.75, 12.0, -6.0, 40, 200, 40, 200};
// The luma samples end up between 1.25 x 30 - 20 = 17.5 and 1.25 x 180 - 20 = 205, so no clipping
// disturbs the gain to be found.
const Fade BRIGHTER = {1.25, -20.0, 5.0, 30, 180, 30, 180};
// From near black: the weight needs a lower denominator, chroma more gain than it can code.
const Fade FROM_DARK = {7.0, 3.0, 0.0, 2, 30, 120, 136};

// The expected denominator is the largest, from 6 down, at which the luma weight is within 127 of
// the unit. A gain of 7 gives 448 - 64 = 384 at 6 and 224 - 32 = 192 at 5, both too far, but 112 -
// 16 = 96 at 4.
const GainCase GAIN_CASES[] = {
    {"darker420_acDcSad", {}, DARKER, AC_DC_SAD, 6, 1.0, 1.5},
    {"darker420_acDcPerComponent", {}, DARKER, AC_DC_PER_COMPONENT, 6, 1.0, 1.5},
    {"darker420_histogram", {}, DARKER, HISTOGRAM, 6, 1.0, 1.5},
    {"darker420_histogramClip", {}, DARKER, HISTOGRAM_CLIP, 6, 1.0, 1.5},
    {"darker420_histogramExtended", {}, DARKER, HISTOGRAM_EXTENDED, 6, 1.0, 1.5},
    {"brighter420_acDcSad", {}, BRIGHTER, AC_DC_SAD, 6, 1.0, 1.5},
    {"brighter420_histogramExtended", {}, BRIGHTER, HISTOGRAM_EXTENDED, 6, 1.0, 1.5},
    {"darker420Bit10_acDcSad", {CHROMA_420, 10, false}, DARKER, AC_DC_SAD, 6, 1.0, 1.5},
    {"darker420Bit10HighPrecision_acDcSad", {CHROMA_420, 10, true}, DARKER, AC_DC_SAD, 6, 1.0, 1.0},
    {"darker420Bit10HighPrecision_histogram", {CHROMA_420, 10, true}, DARKER, HISTOGRAM, 6, 1.0, 1.0},
    // High-precision offsets widen the offset range, not the weight range: 3 x 64 is too far
    // from 64, so the denominator drops to 5. Chroma would need an offset beyond the range.
    {"threefold420Bit10HighPrecision_acDcPerComponent",
     {CHROMA_420, 10, true},
     {3.0, -10.0, 0.0, 10, 70, 110, 146},
     AC_DC_PER_COMPONENT,
     5,
     1.0,
     1.0,
     false},
    {"brighter444Bit12HighPrecision_histogramClip", {CHROMA_444, 12, true}, BRIGHTER, HISTOGRAM_CLIP, 6, 1.0, 1.0},
    {"darker400_acDcPerComponent", {CHROMA_400, 8, false}, DARKER, AC_DC_PER_COMPONENT, 6, 1.0, 1.5},
    {"darker444_histogramExtended", {CHROMA_444, 8, false}, DARKER, HISTOGRAM_EXTENDED, 6, 1.0, 1.5},
    // Chroma would need a gain of 7 about mid grey, beyond any codable offset: it stays unweighted.
    {"fromDark420_acDcPerComponent", {}, FROM_DARK, AC_DC_PER_COMPONENT, 4, 1.0, 1.5, false},
    {"fromDark420_histogramExtended", {}, FROM_DARK, HISTOGRAM_EXTENDED, 4, 1.0, 1.5, false},
};

class GainAndOffsetTest : public testing::TestWithParam<GainCase>
{
};
} // namespace

TEST_P(GainAndOffsetTest, FindsTheGainAndOffsetWithinTheMethodsPrecision)
{
  const GainCase& c = GetParam();
  AnalysisRig rig(c.format, 1);
  rig.paint(c.fade);
  rig.analyse(c.method);

  const TComSlice& slice = rig.slice();
  EXPECT_TRUE(slice.getApplyWeightedPred());
  const TComWpParam* wp = slice.getWpScaling(REF_PIC_LIST_0, 0);
  const int offsetScale = c.format.highPrecision ? 1 << (c.format.bitDepth - 8) : 1;
  for (uint32_t comp = 0; comp < rig.numComponents(); comp++)
  {
    SCOPED_TRACE("component " + std::to_string(comp));
    EXPECT_EQ(wp[comp].uiLog2WeightDenom, c.log2Denom);
    // A gain of 7 about 128 would need the offset 128 x (1 - 7) = -768, far below -128. Chroma
    // then stays unweighted but still shares the denominator, which is why that is checked first.
    if (comp > 0 && !c.chromaWeighted)
    {
      EXPECT_FALSE(wp[comp].bPresentFlag);
      continue;
    }
    ASSERT_TRUE(wp[comp].bPresentFlag);
    EXPECT_NEAR(wp[comp].iWeight, c.fade.gain * double(1 << c.log2Denom), c.weightTolerance);
    // The offset a decoder adds after weighting, in 8-bit units.
    const double expected = comp == 0 ? c.fade.lumaOffset : 128.0 * (1.0 - c.fade.gain) + c.fade.chromaOffset;
    // Chroma is scaled about 128, while the decoder scales from 0, so the difference 128 x (1 -
    // gain) moves into the offset: 128 x 0.25 - 6 = 26 for DARKER and 128 x -0.25 + 5 = -27 for
    // BRIGHTER.
    EXPECT_NEAR(double(wp[comp].iOffset) / offsetScale, expected, c.offsetTolerance);
  }
  expectCodable(slice, REF_PIC_LIST_0, 0, c.format);
}

INSTANTIATE_TEST_SUITE_P(Analysis, GainAndOffsetTest, testing::ValuesIn(GAIN_CASES),
                         [](const testing::TestParamInfo<GainCase>& info) { return std::string(info.param.name); });

TEST(WeightPredAnalysisTest, FourReferencesUseDenominatorSevenAndEveryReferenceItsOwnWeights)
{
  AnalysisRig rig({}, 4);
  rig.paint(DARKER);
  // A reference of its own brightness: the source is faded from it by another gain.
  TComPicYuv& brighter = *rig.ref(REF_PIC_LIST_0, 2).getOriginalYuv();
  TComPicYuv& brighterRec = *rig.ref(REF_PIC_LIST_0, 2).getReconstructionYuv();
  for (int y = 0; y < brighter.getHeight(COMPONENT_Y); y++)
  {
    for (int x = 0; x < brighter.getWidth(COMPONENT_Y); x++)
    {
      Sample& s = brighter.getPlaneOrigin(COMPONENT_Y)[y * brighter.getStride(COMPONENT_Y) + x];
      // The reference becomes 1.25 times as bright, at most 200 + 50 = 250, so it stays within 8
      // bits. The gain from it to the source is then 0.75 / 1.25 = 0.6, and its weight 0.6 x 128 =
      // 76.8 against 96 for the others.
      s = Sample(s + s / 4);
      brighterRec.getPlaneOrigin(COMPONENT_Y)[y * brighterRec.getStride(COMPONENT_Y) + x] = s;
    }
  }
  // paint computed this reference's AC and DC before its samples changed, so they have to be
  // computed again.
  rig.analysis().computeAcDcOfSlice(rig.ref(REF_PIC_LIST_0, 2).getSlice(0));
  rig.analyse(AC_DC_SAD);
  for (int r = 0; r < 4; r++)
  {
    const TComWpParam* wp = rig.slice().getWpScaling(REF_PIC_LIST_0, r);
    EXPECT_TRUE(wp[COMPONENT_Y].bPresentFlag) << r;
    EXPECT_EQ(wp[COMPONENT_Y].uiLog2WeightDenom, 7u) << r;
    EXPECT_NEAR(wp[COMPONENT_Y].iWeight, r == 2 ? 0.6 * 128 : 0.75 * 128, 2.0) << r;
  }
}

// The coded fields of every record of the slice's list-0 references.
std::vector<int> codedTable(const TComSlice& slice, uint32_t numComponents)
{
  std::vector<int> fields;
  for (int r = 0; r < slice.getNumRefIdx(REF_PIC_LIST_0); r++)
  {
    const TComWpParam* wp = slice.getWpScaling(REF_PIC_LIST_0, r);
    for (uint32_t c = 0; c < numComponents; c++)
    {
      // Four numbers per component, ordered by reference and then by component, so the table for
      // fewer references can be compared with the beginning of the one for more.
      fields.insert(fields.end(),
                    {int(wp[c].bPresentFlag), int(wp[c].uiLog2WeightDenom), wp[c].iWeight, wp[c].iOffset});
    }
  }
  return fields;
}

// The picture stays fixed while its slices are coded: later slices of it take the kept analysis
// until the next picture starts, even though the samples were changed here behind its back.
TEST(WeightPredAnalysisTest, SlicesOfOnePictureShareItsAnalysisUntilTheNextPictureStarts)
{
  AnalysisRig rig({}, 2);
  WeightPredAnalysis& analysis = rig.analysis();
  rig.paint(DARKER);
  analysis.analyseSliceOfPicture(&rig.slice(), true, HISTOGRAM);
  const std::vector<int> darkerTable = codedTable(rig.slice(), rig.numComponents());
  const TComWpAcDcParam darkerLuma = rig.slice().getWpAcDcParam()[COMPONENT_Y];
  ASSERT_TRUE(rig.slice().getWpScaling(REF_PIC_LIST_0, 0)[COMPONENT_Y].bPresentFlag);
  EXPECT_NEAR(rig.slice().getWpScaling(REF_PIC_LIST_0, 0)[COMPONENT_Y].iWeight, DARKER.gain * 64, 1.0);

  rig.paint(BRIGHTER);
  analysis.analyseSliceOfPicture(&rig.slice(), true, HISTOGRAM);
  // paint has just computed the brighter values for the slice; the darker table and values come
  // back because the analysis kept from the first call is used instead.
  EXPECT_EQ(codedTable(rig.slice(), rig.numComponents()), darkerTable);
  EXPECT_EQ(rig.slice().getWpAcDcParam()[COMPONENT_Y].iAC, darkerLuma.iAC);
  EXPECT_EQ(rig.slice().getWpAcDcParam()[COMPONENT_Y].iDC, darkerLuma.iDC);

  // From here the next call counts as a new picture: it takes the brighter samples, with a weight
  // of 1.25 x 64 = 80.
  analysis.forgetPictureAnalysis();
  analysis.analyseSliceOfPicture(&rig.slice(), true, HISTOGRAM);
  EXPECT_NE(rig.slice().getWpAcDcParam()[COMPONENT_Y].iDC, darkerLuma.iDC);
  EXPECT_NEAR(rig.slice().getWpScaling(REF_PIC_LIST_0, 1)[COMPONENT_Y].iWeight, BRIGHTER.gain * 64, 1.0);
}

// The kept table serves only the references and method it was estimated for; the picture's
// statistics stay kept whatever the method.
TEST(WeightPredAnalysisTest, AnotherMethodOrReferenceCountIsEstimatedAfresh)
{
  AnalysisRig rig({}, 2);
  WeightPredAnalysis& analysis = rig.analysis();
  rig.paint(DARKER);
  analysis.analyseSliceOfPicture(&rig.slice(), true, HISTOGRAM);
  ASSERT_TRUE(rig.slice().getWpScaling(REF_PIC_LIST_0, 0)[COMPONENT_Y].bPresentFlag);

  // The weights derived from the kept statistics miss the brighter samples the SAD now sees.
  rig.paint(BRIGHTER);
  analysis.analyseSliceOfPicture(&rig.slice(), true, AC_DC_SAD);
  EXPECT_FALSE(rig.slice().getWpScaling(REF_PIC_LIST_0, 0)[COMPONENT_Y].bPresentFlag);
  const std::vector<int> twoRefs = codedTable(rig.slice(), rig.numComponents());

  // With one reference the table kept for two no longer applies. The result has to equal a direct
  // estimate, which writes the slice's table again, so the earlier one is saved first.
  rig.slice().setNumRefIdx(REF_PIC_LIST_0, 1);
  analysis.analyseSliceOfPicture(&rig.slice(), true, AC_DC_SAD);
  const std::vector<int> oneRef = codedTable(rig.slice(), rig.numComponents());
  analysis.estimateWpParams(&rig.slice(), AC_DC_SAD);
  EXPECT_EQ(oneRef, codedTable(rig.slice(), rig.numComponents()));
  EXPECT_EQ(std::vector<int>(twoRefs.begin(), twoRefs.begin() + std::ptrdiff_t(oneRef.size())), oneRef);
}

TEST(WeightPredAnalysisTest, UnchangedPicturesTurnWeightingOffAndResetTheTable)
{
  for (WeightedPredictionMethod method : {AC_DC_SAD, AC_DC_PER_COMPONENT, HISTOGRAM_EXTENDED})
  {
    AnalysisRig rig({}, 1);
    rig.paint({1.0, 0.0, 0.0, 40, 200, 40, 200});
    rig.analyse(method);
    EXPECT_FALSE(rig.slice().getApplyWeightedPred()) << method;
    EXPECT_FALSE(rig.slice().getApplyWeightedBiPred()) << method;
    const TComWpParam* wp = rig.slice().getWpScaling(REF_PIC_LIST_0, 0);
    // With no gain to signal, the table goes back to denominator 0, weight 1 and offset 0: 1 is
    // the unit weight, as 1 << 0 = 1. This holds for chroma as well.
    for (uint32_t c = 0; c < MAX_NUM_COMPONENT; c++)
    {
      EXPECT_FALSE(wp[c].bPresentFlag) << method;
      EXPECT_EQ(wp[c].uiLog2WeightDenom, 0u) << method;
      EXPECT_EQ(wp[c].iWeight, 1) << method;
      EXPECT_EQ(wp[c].iOffset, 0) << method;
    }
  }
}

TEST(WeightPredAnalysisTest, FlatPicturesGiveUnitWeightAndNoWeightingPerComponent)
{
  // A flat reference (AC 0) gives the ratio 1; a flat source and reference leave nothing to
  // weight: the unweighted SAD is 0.
  AnalysisRig rig({}, 1);
  rig.paint({1.0, 0.0, 0.0, 90, 90, 90, 90});
  rig.analyse(AC_DC_PER_COMPONENT);
  EXPECT_FALSE(rig.slice().getApplyWeightedPred());

  AnalysisRig offsetOnly({}, 1);
  // The source is flat too: luma 90 + 20 = 110 and chroma 90 + 10 = 100. A weight of 64 is unity
  // at denominator 6, so the whole change has to appear in the offset.
  offsetOnly.paint({1.0, 20.0, 10.0, 90, 90, 90, 90});
  offsetOnly.analyse(AC_DC_SAD);
  const TComWpParam* wp = offsetOnly.slice().getWpScaling(REF_PIC_LIST_0, 0);
  EXPECT_TRUE(offsetOnly.slice().getApplyWeightedPred());
  EXPECT_EQ(wp[COMPONENT_Y].iWeight, 64);
  EXPECT_EQ(wp[COMPONENT_Y].iOffset, 20);
  EXPECT_EQ(wp[COMPONENT_Cb].iWeight, 64);
  EXPECT_EQ(wp[COMPONENT_Cb].iOffset, 10);
}

namespace
{
struct FlagLimitCase
{
  const char* name;
  ChromaFormatIdc chromaFormat;
  SliceType type;
  int refsPerList;
  int fullyWeightedRefs; // reference indices 0 .. n - 1 keep all flags in every list
  int signalledFlags;
};

void PrintTo(const FlagLimitCase& c, std::ostream* os)
{
  *os << c.name;
}

class FlagLimitTest : public testing::TestWithParam<FlagLimitCase>
{
};

// Luma counts one flag per reference and chroma two. In 4:2:0 that is 3 per reference: 24 / 3 = 8
// references for one list, or 4 in each of two. Without chroma, 16 references in one list stay
// under the limit with 16 flags, and two lists keep 24 / 2 = 12 each.
const FlagLimitCase FLAG_LIMIT_CASES[] = {
    {"p420SixteenReferences", CHROMA_420, P_SLICE, 16, 8, 24},
    {"b420EightReferencesEach", CHROMA_420, B_SLICE, 8, 4, 24},
    {"p400SixteenReferences", CHROMA_400, P_SLICE, 16, 16, 16},
    {"b400SixteenReferencesEach", CHROMA_400, B_SLICE, 16, 12, 24},
};
} // namespace

TEST_P(FlagLimitTest, KeepsAtMost24FlagsInReferenceIndexOrder)
{
  const FlagLimitCase& c = GetParam();
  const Format format{c.chromaFormat, 8, false};
  AnalysisRig rig(format, c.refsPerList, c.type);
  // Each reference gets the same texture and would be worth weighting, so only the limit decides
  // which ones lose their flags.
  rig.paint(DARKER);
  rig.analyse(AC_DC_SAD);
  const int lists = c.type == B_SLICE ? 2 : 1;
  int signalled = 0;
  for (int list = 0; list < lists; list++)
  {
    for (int r = 0; r < c.refsPerList; r++)
    {
      const TComWpParam* wp = rig.slice().getWpScaling(RefPicList(list), r);
      // The bound is the same in both lists: flags are given out by reference index across the
      // lists. Filling list 0 first would leave none for list 1 in the 4:2:0 case with 8
      // references each.
      const bool kept = r < c.fullyWeightedRefs;
      EXPECT_EQ(wp[COMPONENT_Y].bPresentFlag, kept) << "list " << list << " reference " << r;
      signalled += wp[COMPONENT_Y].bPresentFlag ? 1 : 0;
      if (c.chromaFormat != CHROMA_400)
      {
        EXPECT_EQ(wp[COMPONENT_Cb].bPresentFlag, kept) << "list " << list << " reference " << r;
        EXPECT_EQ(wp[COMPONENT_Cr].bPresentFlag, kept) << "list " << list << " reference " << r;
        signalled += wp[COMPONENT_Cb].bPresentFlag ? 2 : 0;
      }
      if (!kept)
      {
        // A reference that lost its flags keeps the denominator and gets the unit weight without
        // an offset, so prediction from it is unweighted.
        EXPECT_EQ(wp[COMPONENT_Y].iWeight, 1 << wp[COMPONENT_Y].uiLog2WeightDenom);
        EXPECT_EQ(wp[COMPONENT_Y].iOffset, 0);
      }
    }
  }
  EXPECT_EQ(signalled, c.signalledFlags);
  EXPECT_LE(signalled, WeightPredAnalysis::MAX_SIGNALLED_WEIGHT_FLAGS);
}

INSTANTIATE_TEST_SUITE_P(Analysis, FlagLimitTest, testing::ValuesIn(FLAG_LIMIT_CASES),
                         [](const testing::TestParamInfo<FlagLimitCase>& info)
                         { return std::string(info.param.name); });

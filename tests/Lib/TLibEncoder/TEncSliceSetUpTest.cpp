// Slice set-up: slice type and GOP depth, the QP and lambda of the slice-QP candidates, the
// lambda modifiers and the chroma distortion weights, against the formulas written out here.
#include "SliceEncoderRig.h"

#include "TLibCommon/TComRdCost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// H.265 Table 8-10 (ChromaArrayType 1).
int chroma420Qp(int qpi)
{
  // Covers the indexes 30 to 43, where chroma QP grows more slowly than luma. Index 37 gives
  // table[7] = 34, and above the table 51 gives 45.
  static const int table[] = {29, 30, 31, 32, 33, 33, 34, 34, 35, 35, 36, 36, 37, 37};
  return qpi < 30 ? qpi : qpi > 43 ? qpi - 6 : table[qpi - 30];
}

// Takes the QP as a double and doesn't clip it, since the candidate test passes values above 51.
double intraLambda(double qp, int gopSize)
{
  // Longer GOPs lower the lambda: size 1 gives a scale of 1.0, size 4 gives 0.85 and size 8 gives
  // 0.65. From size 11 on it stays at 0.5.
  const double scale = 1.0 - std::clamp(0.05 * (gopSize - 1), 0.0, 0.5);
  return 0.57 * scale * std::pow(2.0, (qp - 12.0) / 3.0);
}

TEST(TEncSliceSetUp, IntraLambdaQpAndChromaWeightsFollowTheFormulas)
{
  // The values reach all three branches of the chroma mapping: 22 and 27 lie below the table, 32
  // and 37 inside it and 51 above.
  for (int qp : {22, 27, 32, 37, 51})
  {
    SliceRigParams params;
    params.qp = qp;
    params.gopSize = 4;
    params.intraPeriod = 4;
    SliceEncoderRig rig(params);
    TComSlice* slice = rig.setUpIntraSlice(0);
    ASSERT_EQ(slice->getSliceType(), I_SLICE);
    EXPECT_EQ(slice->getSliceQp(), qp);
    EXPECT_EQ(slice->getSliceQpBase(), qp);
    const double lambda = intraLambda(qp, 4);
    EXPECT_DOUBLE_EQ(rig.top().getRdCost()->getLambda(), lambda) << qp;
    // At QP 37 the chroma QP is 34, so the weight is 2^(3/3) = 2 and the chroma lambda is half the
    // luma lambda.
    const double weight = std::pow(2.0, (qp - chroma420Qp(qp)) / 3.0);
    EXPECT_DOUBLE_EQ(rig.top().getRdCost()->getDistortionWeight(COMPONENT_Cb), weight) << qp;
    EXPECT_DOUBLE_EQ(slice->getLambdas()[COMPONENT_Y], lambda);
    EXPECT_DOUBLE_EQ(slice->getLambdas()[COMPONENT_Cr], lambda / weight);
    EXPECT_EQ(slice->getDepth(), 0);
    EXPECT_EQ(slice->getTLayer(), 0u);
    EXPECT_EQ(rig.pic().getPredictionYuv(), rig.slicer().getPredictionYuv());
  }
}

TEST(TEncSliceSetUp, LambdaModifiersOfTheTemporalLayer)
{
  SliceRigParams params;
  params.qp = 30;
  SliceEncoderRig rig(params);
  rig.top().setLambdaModifier(0, 0.75);
  rig.setUpIntraSlice(0);
  EXPECT_DOUBLE_EQ(rig.top().getRdCost()->getLambda(), 0.75 * intraLambda(30, 1));

  // An intra list replaces the per-layer modifiers for I slices.
  rig.top().setIntraLambdaModifiers({0.5, 0.25});
  rig.setUpIntraSlice(0);
  // The factor is 0.5 and not 0.5 * 0.75, which shows that the list replaces the layer modifier
  // set above.
  EXPECT_DOUBLE_EQ(rig.top().getRdCost()->getLambda(), 0.5 * intraLambda(30, 1));
  // The candidate keeps the lambda from before the modifiers, so neither factor appears in it.
  EXPECT_DOUBLE_EQ(rig.slicer().getCandLambda(0), intraLambda(30, 1));
}

TEST(TEncSliceSetUp, IntraQpFactorOnlyForEntriesThatAreNotIntra)
{
  SliceRigParams params;
  params.gopSize = 8;
  params.intraPeriod = 8;
  SliceEncoderRig rig(params);
  rig.top().setIQPFactor(0.5);
  rig.setUpIntraSlice(0);
  // The factor stands in place of both 0.57 and the GOP scale. The exponent comes from QP 32: (32
  // - 12) / 3 = 20 / 3.
  EXPECT_DOUBLE_EQ(rig.top().getRdCost()->getLambda(), 0.5 * std::pow(2.0, 20.0 / 3.0));

  GOPEntry gop[MAX_GOP];
  // Once the GOP entry itself is marked as intra, the factor no longer applies and the usual
  // formula returns.
  gop[0].m_sliceType = 'I';
  rig.top().assignGOPEntries(gop);
  rig.setUpIntraSlice(0);
  EXPECT_DOUBLE_EQ(rig.top().getRdCost()->getLambda(), intraLambda(32, 8));
}

TEST(TEncSliceSetUp, InterSliceQpOffsetDepthFactorAndHadamardScaling)
{
  SliceRigParams params;
  params.gopSize = 8;
  params.intraPeriod = 32;
  params.qp = 30;
  SliceEncoderRig rig(params);
  GOPEntry gop[MAX_GOP];
  gop[3].m_qpOffset = 3;
  gop[3].m_qpFactor = 0.4;
  gop[3].m_temporalId = 2;
  gop[3].m_numRefPicsActive = 2;
  rig.top().assignGOPEntries(gop);
  rig.top().setLambdaModifier(2, 0.9);
  TComSlice* slice = nullptr;
  // Uses GOP entry 3 for POC 6. Its offset of 3 raises the QP from 30 to 33, and POC 6, a multiple
  // of 2 but not of 4, has depth 2 in a GOP of 8.
  rig.slicer().setUpSlice(&rig.pic(), 8, 6, 3, slice, false);
  ASSERT_EQ(slice->getSliceType(), B_SLICE);
  EXPECT_EQ(slice->getDepth(), 2);
  EXPECT_EQ(slice->getSliceQp(), 33);
  EXPECT_EQ(slice->getTLayer(), 2u);
  EXPECT_EQ(slice->getNumRefIdx(REF_PIC_LIST_1), 2);
  EXPECT_TRUE(slice->getTemporalLayerNonReferenceFlag());
  const double t = 33.0 - 12.0;
  // With t = 21 the product is 0.4 * 128 * 3.5 * 0.95 * 0.9, about 153.2. The depth factor 21 / 6
  // = 3.5 lies within its limits of 2 and 4, 0.95 is the Hadamard scaling and 0.9 the modifier of
  // layer 2.
  const double expected = 0.4 * std::pow(2.0, t / 3.0) * std::clamp(t / 6.0, 2.0, 4.0) * 0.95 * 0.9;
  EXPECT_DOUBLE_EQ(rig.top().getRdCost()->getLambda(), expected);
}

TEST(TEncSliceSetUp, GopDepthAndSliceTypeByPoc)
{
  SliceRigParams params;
  params.gopSize = 8;
  params.intraPeriod = 32;
  SliceEncoderRig rig(params);
  struct Case
  {
    int pocLast;
    int poc;
    int depth;
    SliceType type;
  };
  // Depth follows the position in the GOP of 8: multiples of 8 have depth 0, 4 has 1, 2 and 6 have
  // 2, and odd positions have 3. POC 36 is position 4, hence depth 1. Only multiples of 32 are
  // intra.
  const std::vector<Case> cases = {{0, 0, 0, I_SLICE},   {8, 8, 0, B_SLICE},  {8, 4, 1, B_SLICE}, {8, 2, 2, B_SLICE},
                                   {8, 6, 2, B_SLICE},   {8, 1, 3, B_SLICE},  {8, 7, 3, B_SLICE}, {32, 32, 0, I_SLICE},
                                   {40, 36, 1, B_SLICE}, {40, 33, 3, B_SLICE}};
  for (const Case& c : cases)
  {
    TComSlice* slice = nullptr;
    rig.slicer().setUpSlice(&rig.pic(), c.pocLast, c.poc, 0, slice, false);
    EXPECT_EQ(slice->getDepth(), c.depth) << c.poc;
    EXPECT_EQ(slice->getSliceType(), c.type) << c.poc;
    EXPECT_EQ(slice->getPOC(), c.poc);
  }

  rig.top().setIntraPeriod(-1);
  // POC 32 was intra with the period of 32 and must now be a B slice.
  for (int poc : {1, 8, 32, 64})
  {
    TComSlice* slice = nullptr;
    rig.slicer().setUpSlice(&rig.pic(), poc, poc, 0, slice, false);
    EXPECT_EQ(slice->getSliceType(), B_SLICE) << poc;
  }
  // Field coding: POC - 1 is tested, so the second field of the first frame is intra too.
  TComSlice* slice = nullptr;
  rig.slicer().setUpSlice(&rig.pic(), 2, 1, 0, slice, true);
  EXPECT_EQ(slice->getSliceType(), I_SLICE);
}

TEST(TEncSliceSetUp, SliceQpCandidatesAlternateAroundTheNominalQpAndClip)
{
  SliceRigParams params;
  params.qp = 50;
  params.deltaQpRd = 2;
  SliceEncoderRig rig(params);
  rig.setUpIntraSlice(0);
  // Starts at the nominal QP and then steps down and up by growing distances. Only the integer QP
  // is clipped to 51; the last candidate keeps the value 52, and its lambda is computed from that.
  const double qpValues[] = {50, 49, 51, 48, 52};
  const int qps[] = {50, 49, 51, 48, 51};
  for (uint32_t k = 0; k < 5; k++)
  {
    EXPECT_DOUBLE_EQ(rig.slicer().getCandQpValue(k), qpValues[k]) << k;
    EXPECT_EQ(rig.slicer().getCandQp(k), qps[k]) << k;
    EXPECT_DOUBLE_EQ(rig.slicer().getCandLambda(k), intraLambda(qpValues[k], 1)) << k;
  }
}

TEST(TEncSliceSetUp, NegativeChromaQpLeavesTheWeightAtOne)
{
  SliceRigParams params;
  params.qp = 2;
  SliceEncoderRig rig(params);
  TComSlice* slice = rig.setUpIntraSlice(0);
  // The offset is set on a local copy, so the PPS that the slice had before stays unchanged.
  TComPPS pps = *slice->getPPS();
  pps.setQpOffset(COMPONENT_Cb, -5);
  slice->setPPS(&pps);
  // The chroma QP is 2 - 5 = -3. The plain formula would give a weight of 2^(5/3), about 3.2;
  // below zero the weight stays at 1, and chroma gets the luma lambda of 10.
  rig.slicer().setRdLambda(slice, 10.0, 2);
  EXPECT_DOUBLE_EQ(rig.top().getRdCost()->getDistortionWeight(COMPONENT_Cb), 1.0);
  EXPECT_DOUBLE_EQ(slice->getLambdas()[COMPONENT_Cb], 10.0);
}
} // namespace

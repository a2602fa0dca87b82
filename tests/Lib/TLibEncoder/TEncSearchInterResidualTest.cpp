// Inter residual RD: the skip path's bits and cost, a residual that quantises to nothing, and
// that what the search leaves in the CU is what the CU writer codes and what the inverse
// transform of its coefficients rebuilds, also after earlier CUs on the same search.
#include "InterSearchRig.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace intertest;

namespace
{
// The motion of a 2Nx2N PU on reference 0, merged with index 0 or coded with a zero MVD.
void setMotion(InterSearchRig& rig, const TComMotionVector& mv, bool merged)
{
  TComDataCU& cu = rig.cu();
  TComCuMotionField& field = cu.getCUMvField(REF_PIC_LIST_0);
  field.setMvForPu(field.getMvArray(), mv, SIZE_2Nx2N, 0, 0);
  field.setMvForPu(field.getMvdArray(), TComMotionVector(), SIZE_2Nx2N, 0, 0);
  field.setRefIdxForPu(0, SIZE_2Nx2N, 0, 0);
  // Reference index -1 marks list 1 as unused, in line with the inter direction 1 (list 0 only)
  // set next; the two have to agree.
  cu.getCUMvField(REF_PIC_LIST_1).setRefIdxForPu(-1, SIZE_2Nx2N, 0, 0);
  cu.setInterDirForPu(1, 0, 0, 0);
  cu.setMergeFlagForPu(merged, 0, 0, 0);
  cu.setMergeIndexForPu(0, 0, 0, 0);
  cu.setMVPIdxForPu(0, REF_PIC_LIST_0, 0, 0, 0);
  cu.setMVPNumForPu(2, REF_PIC_LIST_0, 0, 0, 0);
  // Must stay last, as the prediction is built from the motion fields written above. addResidual()
  // then derives the original from this prediction, so the tests call setMotion() first.
  rig.search().predictInter(&cu, &rig.pred(), REF_PIC_LIST_BOTH, -1);
}

// Bits of the CU as the CU writer codes it, from the state at the start of the CU decision.
uint32_t writtenCuBits(InterSearchRig& rig)
{
  // Copied state brings its bit count along, so the count is reset after the copy and before
  // writing. The result can then be compared with getTotalBits(). Since this overwrites the go-on
  // coder, it is called only after the search has finished.
  rig.goOn().copyStateFrom(rig.state(0, CODER_STATE_CU_BEST));
  rig.goOn().resetBitCount();
  writeCuSyntax(rig.entropy(), rig.cu());
  return rig.goOn().getWrittenBitCount();
}

uint64_t sse(const TComYuv& a, const TComYuv& b)
{
  // Sums all three planes without weighting chroma, and takes the dimensions from a, so b must be
  // at least as large.
  uint64_t sum = 0;
  for (uint32_t c = 0; c < 3; c++)
  {
    const ColourComponent compID = ColourComponent(c);
    for (uint32_t y = 0; y < a.getHeight(compID); y++)
    {
      for (uint32_t x = 0; x < a.getWidth(compID); x++)
      {
        const int d = a.getSampleAddr(compID, x, y)[0] - b.getSampleAddr(compID, x, y)[0];
        sum += uint64_t(d * d);
      }
    }
  }
  return sum;
}

bool allZero(const TComYuv& yuv)
{
  return sse(yuv, yuv) == 0 && [&]
  {
    for (uint32_t c = 0; c < 3; c++)
    {
      const ColourComponent compID = ColourComponent(c);
      // Walks width * height consecutive samples, which covers the plane only if there is no
      // padding between its rows.
      for (uint32_t i = 0; i < yuv.getWidth(compID) * yuv.getHeight(compID); i++)
      {
        if (yuv.getPlane(compID)[i] != 0)
        {
          return false;
        }
      }
    }
    return true;
  }();
}

// SSE between the reconstruction and the prediction plus what the encoder's own inverse transform
// makes of the coefficients the CU carries.
uint64_t rebuildError(InterSearchRig& rig)
{
  TComYuv inverse;
  inverse.create(16, 16, CHROMA_420);
  // Starting from zero makes a block that the inverse transform does not write count as having no
  // residual, instead of adding leftover memory to the prediction.
  inverse.clear();
  for (uint32_t comp = 0; comp < 3; comp++)
  {
    TComTUIterator root(&rig.cu(), 0);
    rig.trQuant().inverseTransformTree(ColourComponent(comp), inverse, root);
  }
  TComYuv rebuilt;
  rebuilt.create(16, 16, CHROMA_420);
  const int bitDepths[NUM_CHANNEL_TYPES] = {8, 8};
  rebuilt.addResidualClipped(&rig.pred(), &inverse, 16, bitDepths);
  const uint64_t error = sse(rebuilt, rig.reco());
  inverse.destroy();
  rebuilt.destroy();
  return error;
}

// org = pred + a residual of the given amplitude.
void addResidual(InterSearchRig& rig, int amplitude)
{
  for (uint32_t c = 0; c < 3; c++)
  {
    const ColourComponent compID = ColourComponent(c);
    for (uint32_t y = 0; y < rig.org().getHeight(compID); y++)
    {
      for (uint32_t x = 0; x < rig.org().getWidth(compID); x++)
      {
        // For non-negative noise the modulo gives a range centred on zero: amplitude 6 means % 13,
        // so 0 to 12 becomes -6 to 6. Amplitude 0 makes the original equal to the prediction.
        const int r =
            amplitude == 0 ? 0 : noise(compID, int(x) * 3 + int(c), int(y) + 7) % (2 * amplitude + 1) - amplitude;
        const int value = rig.pred().getSampleAddr(compID, x, y)[0] + r;
        // Near 0 or 255 the clamp makes the actual residual smaller than the one drawn.
        rig.org().getSampleAddr(compID, x, y)[0] = Sample(std::min(255, std::max(0, value)));
      }
    }
  }
}

TEST(TEncSearchInterResidualTest, SkipCostsTheSkipFlagAndMergeIndexOverThePrediction)
{
  InterSearchRig rig(InterSetup(), noise);
  setMotion(rig, TComMotionVector(5, -3), true);
  addResidual(rig, 6);
  rig.search().codeInterResidualRD(&rig.cu(), &rig.org(), &rig.pred(), &rig.resi(), &rig.resiBest(), &rig.reco(), true);
  EXPECT_TRUE(rig.cu().getSkipFlag(0));
  EXPECT_EQ(sse(rig.reco(), rig.pred()), 0u);
  EXPECT_TRUE(allZero(rig.resi()));
  const uint64_t distortion = sse(rig.reco(), rig.org());
  // Skipping leaves the whole residual as distortion, so the stored value must be the plain error
  // between prediction and original over all three planes.
  EXPECT_EQ(rig.cu().getTotalDistortion(), distortion);
  const uint32_t bits = writtenCuBits(rig);
  EXPECT_EQ(rig.cu().getTotalBits(), bits);
  EXPECT_DOUBLE_EQ(rig.cu().getTotalCost(), double(distortion) + double(bits) * rig.lambda());
}

TEST(TEncSearchInterResidualTest, ResidualThatQuantisesToNothingCodesNoCoefficients)
{
  for (bool merged : {false, true})
  {
    InterSearchRig rig(InterSetup(), noise);
    setMotion(rig, TComMotionVector(-6, 2), merged);
    addResidual(rig, 0);
    rig.resiBest().getPlane(COMPONENT_Y)[0] = 99; // must be cleared
    rig.search().codeInterResidualRD(&rig.cu(), &rig.org(), &rig.pred(), &rig.resi(), &rig.resiBest(), &rig.reco(),
                                     false);
    EXPECT_FALSE(rig.cu().hasRootCbf(0));
    EXPECT_TRUE(allZero(rig.resiBest()));
    EXPECT_EQ(sse(rig.reco(), rig.pred()), 0u);
    EXPECT_EQ(rig.cu().getTotalDistortion(), 0u);
    // A merged 2Nx2N CU without residual is a skipped CU.
    EXPECT_EQ(rig.cu().getSkipFlag(0), merged);
    EXPECT_EQ(rig.cu().getTotalBits(), writtenCuBits(rig)) << merged;
  }
}

TEST(TEncSearchInterResidualTest, CodedResidualIsWhatTheWriterCodesAndItsInverseTransformRebuilds)
{
  struct Case
  {
    int qp;
    int amplitude;
    bool bypass;
  };
  // The cases are a fine and a medium quantiser with strong residuals, a coarse one (QP 37) with a
  // weak residual that may vanish entirely, and a lossless CU. Hence the root cbf is not demanded
  // at QP 37.
  for (const Case& c : {Case{22, 20, false}, Case{32, 40, false}, Case{37, 6, false}, Case{27, 30, true}})
  {
    InterSetup setup;
    setup.qp = c.qp;
    setup.transquantBypass = c.bypass;
    InterSearchRig rig(setup, noise);
    setMotion(rig, TComMotionVector(3, 7), false);
    addResidual(rig, c.amplitude);
    rig.search().codeInterResidualRD(&rig.cu(), &rig.org(), &rig.pred(), &rig.resi(), &rig.resiBest(), &rig.reco(),
                                     false);
    ASSERT_TRUE(rig.cu().hasRootCbf(0) || c.qp == 37) << c.qp;
    // The motion is not merged, so the CU may not turn into a skipped one even when no
    // coefficients remain.
    EXPECT_FALSE(rig.cu().getSkipFlag(0));
    EXPECT_EQ(rebuildError(rig), 0u) << c.qp;
    if (c.bypass)
    {
      EXPECT_EQ(sse(rig.reco(), rig.org()), 0u);
    }
    EXPECT_EQ(rig.cu().getTotalDistortion(), sse(rig.reco(), rig.org()));
    const uint32_t bits = writtenCuBits(rig);
    EXPECT_EQ(rig.cu().getTotalBits(), bits) << c.qp;
  }
}

TEST(TEncSearchInterResidualTest, BlocksLeftWithoutCoefficientsAfterCodedTrialsRebuildFromThePredictionAlone)
{
  // The first CU codes every component; the second, on the same search, codes luma only.
  InterSearchRig rig(InterSetup(), noise);
  setMotion(rig, TComMotionVector(3, 7), false);
  addResidual(rig, 40);
  rig.search().codeInterResidualRD(&rig.cu(), &rig.org(), &rig.pred(), &rig.resi(), &rig.resiBest(), &rig.reco(),
                                   false);
  // Precondition of the test: Cb must have been coded once, so that coefficients and residual from
  // the first run exist that could leak into the second.
  ASSERT_NE(rig.cu().getCbf(0, COMPONENT_Cb, 0), 0);
  for (ColourComponent compID : {COMPONENT_Cb, COMPONENT_Cr})
  {
    // Makes prediction and original identical over the 8x8 chroma block, so the second run has no
    // chroma residual while luma keeps its own.
    rig.pred().copyComponentRect(compID, &rig.org(), TComRect{8, 8, 0, 0});
  }
  rig.search().codeInterResidualRD(&rig.cu(), &rig.org(), &rig.pred(), &rig.resi(), &rig.resiBest(), &rig.reco(),
                                   false);
  ASSERT_TRUE(rig.cu().hasRootCbf(0));
  for (ColourComponent compID : {COMPONENT_Cb, COMPONENT_Cr})
  {
    EXPECT_EQ(rig.cu().getCbf(0, compID, 0), 0) << compID;
    for (uint32_t i = 0; i < 8 * 8; i++)
    {
      ASSERT_EQ(rig.resiBest().getPlane(compID)[i], 0) << compID << " " << i;
    }
  }
  EXPECT_EQ(rebuildError(rig), 0u);
  EXPECT_EQ(rig.cu().getTotalDistortion(), sse(rig.reco(), rig.org()));
}

TEST(TEncSearchInterResidualTest, OneInterTuLevelSplitsTheRootOfTwoPuShapes)
{
  for (PartitionSize partSize : {SIZE_2Nx2N, SIZE_2NxN, SIZE_Nx2N})
  {
    InterSetup setup;
    setup.maxInterTuDepth = 1;
    InterSearchRig rig(setup, noise);
    setMotion(rig, TComMotionVector(2, 2), false);
    // Changed only after setMotion() has filled the whole CU as 2Nx2N. Both PUs of a split shape
    // thus share one motion, and the prediction made there remains valid without being computed
    // again.
    rig.cu().setPartSizeSubParts(partSize, 0, 0);
    addResidual(rig, 25);
    rig.search().codeInterResidualRD(&rig.cu(), &rig.org(), &rig.pred(), &rig.resi(), &rig.resiBest(), &rig.reco(),
                                     false);
    ASSERT_TRUE(rig.cu().hasRootCbf(0));
    for (uint32_t part = 0; part < rig.cu().getNumPartitions(); part++)
    {
      // One level: 2Nx2N keeps its root TU, the other shapes are split once and never further.
      EXPECT_EQ(rig.cu().getTransformIdx(part), partSize == SIZE_2Nx2N ? 0u : 1u) << int(partSize);
    }
    EXPECT_EQ(rig.cu().getTotalBits(), writtenCuBits(rig));
  }
}

TEST(TEncSearchInterResidualTest, TransformSkipTakesIsolatedPeaksAndCodesWhatItChose)
{
  InterSetup setup;
  setup.transformSkip = true;
  setup.qp = 27;
  InterSearchRig rig(setup, noise);
  setMotion(rig, TComMotionVector(-1, 3), false);
  addResidual(rig, 0);
  // Sparse strong peaks: cheap to code sample by sample, expensive as DCT coefficients.
  for (uint32_t y = 0; y < 16; y += 4)
  {
    // The start column moves by one for each row of peaks: 0, 4, 8, 12 at y = 0, then 1, 5, 9, 13
    // at y = 4. Each 4x4 block so gets exactly one peak, in its top row.
    for (uint32_t x = (y / 4) % 4; x < 16; x += 4)
    {
      Sample& s = rig.org().getSampleAddr(COMPONENT_Y, x, y)[0];
      // Moving towards mid-range avoids clipping: a sample above 128 ends at 39 or more, any other
      // at 218 or less, so each peak is a full 90.
      s = Sample(s > 128 ? s - 90 : s + 90);
    }
  }
  rig.search().codeInterResidualRD(&rig.cu(), &rig.org(), &rig.pred(), &rig.resi(), &rig.resiBest(), &rig.reco(),
                                   false);
  uint32_t transformSkipped = 0;
  for (uint32_t part = 0; part < rig.cu().getNumPartitions(); part++)
  {
    transformSkipped += rig.cu().getTransformSkip(part, COMPONENT_Y);
  }
  EXPECT_GT(transformSkipped, 0u);
  EXPECT_EQ(rig.cu().getTotalBits(), writtenCuBits(rig));
  TComYuv inverse;
  inverse.create(16, 16, CHROMA_420);
  inverse.clear();
  TComTUIterator root(&rig.cu(), 0);
  // Only luma is rebuilt here, with the same clipping to 0..255 as the reconstruction, so a block
  // whose transform-skip flag did not match its coefficients would show up as differing samples.
  rig.trQuant().inverseTransformTree(COMPONENT_Y, inverse, root);
  for (uint32_t y = 0; y < 16; y++)
  {
    for (uint32_t x = 0; x < 16; x++)
    {
      const int rebuilt = std::min(255, std::max(0, rig.pred().getSampleAddr(COMPONENT_Y, x, y)[0] +
                                                        inverse.getSampleAddr(COMPONENT_Y, x, y)[0]));
      EXPECT_EQ(rebuilt, rig.reco().getSampleAddr(COMPONENT_Y, x, y)[0]);
    }
  }
  inverse.destroy();
}
} // namespace

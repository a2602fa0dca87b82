/*
 * Builds sequence parameter sets in memory and compares what their getters return with literal
 * values. The cases start from default-built objects, change fields through setters or through the
 * references that embedded records hand out, and read the result back; they share no state. The
 * death tests first use the highest value allowed and then the next one, which must end a child
 * process with exit code 1 and an assertion text on standard error.
 */
#include "TLibCommon/TComSPS.h"

#include <gtest/gtest.h>

TEST(TComSPSTest, DefaultDescribesAn8Bit420SequenceWithNoToolsOn)
{
  const TComSPS sps;
  EXPECT_EQ(sps.getSPSId(), 0);
  EXPECT_EQ(sps.getVPSId(), 0);
  EXPECT_EQ(sps.getChromaFormatIdc(), CHROMA_420);
  EXPECT_EQ(sps.getPicWidthInLumaSamples(), 352);
  EXPECT_EQ(sps.getPicHeightInLumaSamples(), 288);
  EXPECT_EQ(sps.getMaxCUWidth(), 32u);
  EXPECT_EQ(sps.getMaxCUHeight(), 32u);
  EXPECT_EQ(sps.getMaxTotalCUDepth(), 3u);
  EXPECT_EQ(sps.getMaxTrSize(), 32u);
  EXPECT_EQ(sps.getBitsForPOC(), 8u);
  EXPECT_EQ(sps.getMaxTLayers(), 1u);
  EXPECT_EQ(sps.getPCMLog2MaxSize(), 5u);
  EXPECT_EQ(sps.getPCMLog2MinSize(), 7u);
  // Depths are held per channel kind, so luma and chroma are checked separately. At 8 bits the QP
  // offset is 0 and the transform range is 15 bits.
  for (ChannelKind kind : {CHANNEL_LUMA, CHANNEL_CHROMA})
  {
    EXPECT_EQ(sps.getBitDepth(kind), 8);
    EXPECT_EQ(sps.getQpBDOffset(kind), 0);
    EXPECT_EQ(sps.getPCMBitDepth(kind), 8);
    EXPECT_EQ(sps.getMaxLog2TrDynamicRange(kind), 15);
  }
  // The per-layer entries must hold their defaults up to MAX_TLAYER - 1, even though the default
  // layer count is 1.
  for (uint32_t tLayer = 0; tLayer < MAX_TLAYER; tLayer++)
  {
    EXPECT_EQ(sps.getDpbSizeForLayer(tLayer), 1u) << tLayer;
    EXPECT_EQ(sps.getReorderPictureCount(tLayer), 0) << tLayer;
    EXPECT_EQ(sps.getMaxLatencyIncreasePlus1(tLayer), 0u) << tLayer;
  }
  EXPECT_FALSE(sps.getLongTermRefsPresent());
  EXPECT_EQ(sps.getNumLongTermRefPicSPS(), 0u);
  EXPECT_FALSE(sps.getSPSTemporalMVPEnabledFlag());
  EXPECT_FALSE(sps.getUsePCM());
  EXPECT_FALSE(sps.getUseAMP());
  EXPECT_FALSE(sps.getUseSAO());
  EXPECT_FALSE(sps.getScalingListFlag());
  EXPECT_FALSE(sps.getUseStrongIntraSmoothing());
  EXPECT_FALSE(sps.getVuiParametersPresentFlag());
  EXPECT_FALSE(sps.getTemporalIdNestingFlag());
  EXPECT_FALSE(sps.getConformanceWindow().getWindowEnabledFlag());
  EXPECT_EQ(sps.getRPSList().getNumberOfReferencePictureSets(), 0);
  EXPECT_FALSE(sps.getSpsRangeExtension().settingsDifferFromDefaults());
}

struct DynamicRangeCase
{
  int bitDepth;
  bool extendedPrecision;
  int expected;
};

TEST(TComSPSTest, MaxLog2TransformDynamicRangeGrowsWithBitDepthOnlyUnderExtendedPrecision)
{
  // With extended precision the expected value is max(15, bitDepth + 6): 9 gives 15, 10 gives 16
  // and 16 gives 22. Without it, 15 holds even at 16 bits.
  const DynamicRangeCase cases[] = {
    {8, false, 15}, {9, false, 15}, {12, false, 15}, {16, false, 15},
    {8, true, 15},  {9, true, 15},  {10, true, 16},  {12, true, 18}, {16, true, 22},
  };
  for (const DynamicRangeCase& c : cases)
  {
    TComSPS sps;
    sps.setBitDepth(CHANNEL_LUMA, c.bitDepth);
    sps.setBitDepth(CHANNEL_CHROMA, 8);
    // The flag is set after the bit depths, so the result must take in a depth stored earlier.
    // Chroma stays at 8 bits, where 8 + 6 = 14 is raised to 15.
    sps.getSpsRangeExtension().setExtendedPrecisionProcessingFlag(c.extendedPrecision);
    EXPECT_EQ(sps.getMaxLog2TrDynamicRange(CHANNEL_LUMA), c.expected) << c.bitDepth << " " << c.extendedPrecision;
    EXPECT_EQ(sps.getMaxLog2TrDynamicRange(CHANNEL_CHROMA), 15) << "chroma keeps its own bit depth";
  }
}

TEST(TComSPSTest, AnyOneRangeExtensionFlagPutsTheRangeExtensionInUse)
{
  using Setter = void (TComSPSRExt::*)(bool);
  const Setter setters[] = {
    &TComSPSRExt::setTransformSkipRotationEnabledFlag,   &TComSPSRExt::setTransformSkipContextEnabledFlag,
    &TComSPSRExt::setImplicitRdpcmEnabledFlag,           &TComSPSRExt::setExplicitRdpcmEnabledFlag,
    &TComSPSRExt::setExtendedPrecisionProcessingFlag,    &TComSPSRExt::setIntraSmoothingDisabledFlag,
    &TComSPSRExt::setHighPrecisionOffsetsEnabledFlag,    &TComSPSRExt::setPersistentRiceAdaptationEnabledFlag,
    &TComSPSRExt::setCabacBypassAlignmentEnabledFlag,
  };
  for (size_t i = 0; i < std::size(setters); i++)
  {
    // A new record for each setter means that one flag alone must turn the answer to true, and
    // clearing that same flag must bring it back to false.
    TComSPSRExt rext;
    (rext.*setters[i])(true);
    EXPECT_TRUE(rext.settingsDifferFromDefaults()) << "flag " << i;
    (rext.*setters[i])(false);
    EXPECT_FALSE(rext.settingsDifferFromDefaults()) << "flag " << i;
  }
}

TEST(TComSPSTest, CopyTakesEmbeddedRecordsByValue)
{
  TComSPS source;
  source.createRPSList(2);
  source.getRPSList().getReferencePictureSet(1)->setDeltaPOC(0, -3);
  source.getScalingList().loadDefaultMatrices();
  source.getVuiParameters().setVideoFormat(1);
  source.getConformanceWindow().setOffsets(0, 8, 0, 16);
  source.setLtRefPicPocLsbSps(32, 77);

  TComSPS copy = source;
  // Each change made to the source after the copy targets a value checked below. Storage shared
  // between the two objects would show up in the copy as -9, 99, 3, 0 or 1.
  source.getRPSList().getReferencePictureSet(1)->setDeltaPOC(0, -9);
  source.getScalingList().getScalingListAddress(1, 0)[0] = 99;
  source.getVuiParameters().setVideoFormat(3);
  source.getConformanceWindow().setOffsets(0, 0, 0, 0);
  source.setLtRefPicPocLsbSps(32, 1);

  // ASSERT stops the test when the count is wrong, because the next check reads set 1 and so needs
  // two sets.
  ASSERT_EQ(copy.getRPSList().getNumberOfReferencePictureSets(), 2);
  EXPECT_EQ(copy.getRPSList().getReferencePictureSet(1)->getDeltaPOC(0), -3);
  EXPECT_EQ(copy.getScalingList().getScalingListAddress(1, 0)[0], 16);
  EXPECT_EQ(copy.getVuiParameters().getVideoFormat(), 1);
  EXPECT_EQ(copy.getConformanceWindow().getWindowBottomOffset(), 16);
  EXPECT_EQ(copy.getLtRefPicPocLsbSps(32), 77u);
}

TEST(TComSPSDeathTest, TemporalLayerAccessorsRejectLayersBeyondTheLimit)
{
  TComSPS sps;
  // A layer count may equal MAX_TLAYER, which is 7, while a layer index must stay below it. So 7
  // passes here but is rejected as an index further down.
  sps.setMaxTLayers(MAX_TLAYER);
  EXPECT_EQ(sps.getMaxTLayers(), 7u);
  // EXPECT_EXIT runs the statement in a child process, so sps keeps its values in this one. The
  // child has to leave with exit code 1; ending by a signal, as abort does, would not match.
  EXPECT_EXIT(sps.setMaxTLayers(MAX_TLAYER + 1), testing::ExitedWithCode(1),
              "Assertion failed: uiMaxTLayers <= MAX_TLAYER, file source/Lib/TLibCommon/TComSPS.h");
  EXPECT_EXIT(sps.setDpbSizeForLayer(MAX_TLAYER, 2), testing::ExitedWithCode(1), "Assertion failed: tlayer < MAX_TLAYER");
  EXPECT_EXIT(sps.getDpbSizeForLayer(MAX_TLAYER), testing::ExitedWithCode(1), "Assertion failed: tlayer < MAX_TLAYER");
  EXPECT_EXIT(sps.setReorderPictureCount(MAX_TLAYER, 2), testing::ExitedWithCode(1), "Assertion failed: tlayer < MAX_TLAYER");
  EXPECT_EXIT(sps.setMaxLatencyIncreasePlus1(MAX_TLAYER, 2), testing::ExitedWithCode(1),
              "Assertion failed: tlayer < MAX_TLAYER");
}

TEST(TComSPSDeathTest, LongTermCandidateAccessorsRejectIndex33)
{
  TComSPS sps;
  // The limit is 33, so the last entry has index 32, which the literal reads below rely on.
  sps.setLtRefPicPocLsbSps(MAX_NUM_LONG_TERM_REF_PICS - 1, 5);
  sps.setUsedByCurrPicLtSPSFlag(MAX_NUM_LONG_TERM_REF_PICS - 1, true);
  EXPECT_EQ(sps.getLtRefPicPocLsbSps(32), 5u);
  EXPECT_TRUE(sps.getUsedByCurrPicLtSPSFlag(32));
  EXPECT_EXIT(sps.getLtRefPicPocLsbSps(MAX_NUM_LONG_TERM_REF_PICS), testing::ExitedWithCode(1),
              "Assertion failed: index < MAX_NUM_LONG_TERM_REF_PICS");
  EXPECT_EXIT(sps.setLtRefPicPocLsbSps(MAX_NUM_LONG_TERM_REF_PICS, 1), testing::ExitedWithCode(1),
              "Assertion failed: index < MAX_NUM_LONG_TERM_REF_PICS");
  EXPECT_EXIT(sps.getUsedByCurrPicLtSPSFlag(MAX_NUM_LONG_TERM_REF_PICS), testing::ExitedWithCode(1),
              "Assertion failed: i < MAX_NUM_LONG_TERM_REF_PICS");
  EXPECT_EXIT(sps.setUsedByCurrPicLtSPSFlag(MAX_NUM_LONG_TERM_REF_PICS, true), testing::ExitedWithCode(1),
              "Assertion failed: i < MAX_NUM_LONG_TERM_REF_PICS");
}

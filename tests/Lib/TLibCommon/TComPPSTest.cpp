/*
 * Checks picture parameter sets and their range extension through the public getters and setters:
 * the state after construction, chroma QP offsets, when the extension counts as in use, and
 * copying. Every test builds its own objects, so nothing carries over from one to the next. The
 * death tests make their failing calls inside EXPECT_EXIT, which runs them in a child process and
 * expects exit code 1 with an assertion text on stderr. The object in the parent process therefore
 * stays usable for the checks that follow.
 */
#include "TLibCommon/TComPPS.h"

#include <gtest/gtest.h>

TEST(TComPPSTest, DefaultHasOneReferencePerListAndFiltersAcrossTilesOnly)
{
  const TComPPS pps;
  EXPECT_EQ(pps.getPPSId(), 0);
  EXPECT_EQ(pps.getSPSId(), 0);
  EXPECT_EQ(pps.getPicInitQPMinus26(), 0);
  EXPECT_EQ(pps.getNumRefIdxL0DefaultActive(), 1u);
  EXPECT_EQ(pps.getNumRefIdxL1DefaultActive(), 1u);
  EXPECT_TRUE(pps.getLoopFilterAcrossTilesEnabledFlag());
  EXPECT_FALSE(pps.getLoopFilterAcrossSlicesEnabledFlag());
  EXPECT_FALSE(pps.getUseDQP());
  EXPECT_EQ(pps.getMaxCuDQPDepth(), 0u);
  EXPECT_FALSE(pps.getUseWP());
  EXPECT_FALSE(pps.getWPBiPred());
  EXPECT_FALSE(pps.getUseTransformSkip());
  EXPECT_FALSE(pps.getTransquantBypassEnabledFlag());
  EXPECT_FALSE(pps.getTilesEnabledFlag());
  EXPECT_FALSE(pps.getEntropyCodingSyncEnabledFlag());
  EXPECT_FALSE(pps.getTileUniformSpacingFlag());
  EXPECT_EQ(pps.getNumTileColumnsMinus1(), 0);
  EXPECT_EQ(pps.getNumTileRowsMinus1(), 0);
  EXPECT_TRUE(pps.getTileColumnWidths().empty());
  EXPECT_TRUE(pps.getTileRowHeights().empty());
  EXPECT_FALSE(pps.getDeblockingFilterControlPresentFlag());
  EXPECT_FALSE(pps.getPPSDeblockingFilterDisabledFlag());
  EXPECT_EQ(pps.getLog2ParallelMergeLevelMinus2(), 0u);
  for (ColourComponent comp : {COMPONENT_Y, COMPONENT_Cb, COMPONENT_Cr})
  {
    EXPECT_EQ(pps.getQpOffset(comp), 0);
  }
  const TComPPSRExt& rext = pps.getPpsRangeExtension();
  // The value is a log2 size, so 2 stands for blocks of 1 << 2 = 4 samples a side.
  EXPECT_EQ(rext.getLog2MaxTransformSkipBlockSize(), 2u);
  EXPECT_FALSE(rext.getCrossComponentPredictionEnabledFlag());
  EXPECT_EQ(rext.getChromaQpOffsetListLen(), 0);
  // Entry 0 is readable even with an empty list: the getter accepts indices below length + 1, and
  // 0 < 0 + 1 holds.
  EXPECT_EQ(rext.getChromaQpOffsetListEntry(0).iCbOffset, 0);
  EXPECT_EQ(rext.getChromaQpOffsetListEntry(0).iCrOffset, 0);
  // Passing true is the stricter call, because the transform-skip size is taken into account only
  // then.
  EXPECT_FALSE(rext.settingsDifferFromDefaults(true));
}

TEST(TComPPSTest, ChromaQpOffsetsAreKeptPerChromaComponent)
{
  TComPPS pps;
  // The two values differ in sign and magnitude, so swapped or shared storage would show in the
  // reads below.
  pps.setQpOffset(COMPONENT_Cb, -3);
  pps.setQpOffset(COMPONENT_Cr, 5);
  EXPECT_EQ(pps.getQpOffset(COMPONENT_Cb), -3);
  EXPECT_EQ(pps.getQpOffset(COMPONENT_Cr), 5);
  EXPECT_EQ(pps.getQpOffset(COMPONENT_Y), 0);
}

// One row of settings for a fresh extension and the verdict expected from it. transformSkip is not
// stored in the extension; it is handed to settingsDifferFromDefaults as an argument.
struct RangeExtensionCase
{
  const char* name;
  bool transformSkip;
  uint32_t log2MaxTransformSkipSize;
  bool crossComponent;
  int listLen;
  uint32_t saoScaleLuma;
  uint32_t saoScaleChroma;
  bool differs;
};

TEST(TComPPSTest, RangeExtensionIsInUseOnlyWhenASettingLeavesItsDefault)
{
  // The size matters only together with transform skip: 4 with the flag off gives false, 4 with it
  // on gives true, and the default 2 with it on gives false again. The other rows move a single
  // setting, so a forgotten comparison fails under its own name.
  const RangeExtensionCase cases[] = {
    {"defaults", false, 2, false, 0, 0, 0, false},
    {"transform-skip size without transform skip", false, 4, false, 0, 0, 0, false},
    {"transform-skip size with transform skip", true, 4, false, 0, 0, 0, true},
    {"transform skip at default size", true, 2, false, 0, 0, 0, false},
    {"cross-component prediction", false, 2, true, 0, 0, 0, true},
    {"chroma QP offset list", false, 2, false, 1, 0, 0, true},
    {"luma SAO offset scale", false, 2, false, 0, 1, 0, true},
    {"chroma SAO offset scale", false, 2, false, 0, 0, 2, true},
  };
  for (const RangeExtensionCase& c : cases)
  {
    // A new object per row keeps the settings of one row from reaching the next.
    TComPPSRExt rext;
    rext.setLog2MaxTransformSkipBlockSize(c.log2MaxTransformSkipSize);
    rext.setCrossComponentPredictionEnabledFlag(c.crossComponent);
    // The length alone decides here; no list entry is written in this test.
    rext.setChromaQpOffsetListLen(c.listLen);
    rext.setLog2SaoOffsetScale(CHANNEL_LUMA, c.saoScaleLuma);
    rext.setLog2SaoOffsetScale(CHANNEL_CHROMA, c.saoScaleChroma);
    EXPECT_EQ(rext.settingsDifferFromDefaults(c.transformSkip), c.differs) << c.name;
  }
}

TEST(TComPPSTest, ChromaQpAdjustmentTableCountsTheNullEntry)
{
  TComPPSRExt rext;
  // The getter checks its index against this length, so reading the last entry back needs the
  // length at its maximum.
  rext.setChromaQpOffsetListLen(MAX_QP_OFFSET_LIST_SIZE);
  rext.setChromaQpOffsetListEntry(1, -2, 3);
  // The list length does not count entry 0, so the highest valid index equals
  // MAX_QP_OFFSET_LIST_SIZE and the table has one slot more than that.
  rext.setChromaQpOffsetListEntry(MAX_QP_OFFSET_LIST_SIZE, 7, -7);
  EXPECT_EQ(rext.getChromaQpOffsetListEntry(0).iCbOffset, 0);
  EXPECT_EQ(rext.getChromaQpOffsetListEntry(1).iCbOffset, -2);
  EXPECT_EQ(rext.getChromaQpOffsetListEntry(1).iCrOffset, 3);
  EXPECT_EQ(rext.getChromaQpOffsetListEntry(MAX_QP_OFFSET_LIST_SIZE).iCrOffset, -7);
}

TEST(TComPPSTest, CopyTakesTileArraysAndScalingListByValue)
{
  TComPPS source;
  source.setNumTileColumnsMinus1(2);
  source.setTileColumnWidths({3, 4, 4});
  source.setNumTileRowsMinus1(1);
  source.setTileRowHeights({2, 7});
  source.getScalingList().loadDefaultMatrices();
  source.getPpsRangeExtension().setChromaQpOffsetListLen(1);
  source.getPpsRangeExtension().setChromaQpOffsetListEntry(1, 4, 5);

  // The copy is taken first and the source is changed afterwards, so storage shared between the
  // two would make the old values below disappear.
  TComPPS copy = source;
  source.setTileColumnWidths({1});
  source.setTileRowHeights({});
  // Writes through the returned address, straight into the coefficients of the source. A copy that
  // only took over a pointer would see the 1.
  source.getScalingList().getScalingListAddress(2, 3)[5] = 1;
  source.getPpsRangeExtension().setChromaQpOffsetListEntry(1, 0, 0);

  EXPECT_EQ(copy.getTileColumnWidths(), (std::vector<int>{3, 4, 4}));
  EXPECT_EQ(copy.getTileColumnWidth(2), 4);
  EXPECT_EQ(copy.getTileRowHeight(1), 7);
  EXPECT_EQ(copy.getScalingList().getScalingListAddress(2, 3)[5], TComScalingList::defaultMatrixFor(2, 3)[5]);
  EXPECT_EQ(copy.getPpsRangeExtension().getChromaQpOffsetListEntry(1).iCbOffset, 4);
}

TEST(TComPPSDeathTest, QpOffsetSetterAcceptsOnlyCbAndCr)
{
  TComPPS pps;
  EXPECT_EXIT(pps.setQpOffset(COMPONENT_Y, 1), testing::ExitedWithCode(1),
              "Assertion failed: 0, file source/Lib/TLibCommon/TComPPS.cpp");
}

TEST(TComPPSDeathTest, ChromaQpAdjustmentIndexMustLieWithinTheList)
{
  TComPPSRExt rext;
  // With length 2 the readable indices are 0, 1 and 2. Index 3 is the first to fail, since 3 < 2 +
  // 1 is false.
  rext.setChromaQpOffsetListLen(2);
  EXPECT_EXIT(rext.getChromaQpOffsetListEntry(3), testing::ExitedWithCode(1),
              "Assertion failed: cuChromaQpOffsetIdxPlus1 < m_chromaQpOffsetListLen\\+1");
  EXPECT_EXIT(rext.getChromaQpOffsetListEntry(-1), testing::ExitedWithCode(1),
              "Assertion failed: cuChromaQpOffsetIdxPlus1 >= 0");
  // A list longer than the table would let the getter's check pass beyond the table.
  EXPECT_EXIT(rext.setChromaQpOffsetListLen(MAX_QP_OFFSET_LIST_SIZE + 1), testing::ExitedWithCode(1),
              "Assertion failed: len >= 0 && len <= MAX_QP_OFFSET_LIST_SIZE");
  // Entry 0 cannot be written, which keeps it the zero offset that stands for no adjustment.
  EXPECT_EXIT(rext.setChromaQpOffsetListEntry(0, 1, 1), testing::ExitedWithCode(1), "Assertion failed: cuChromaQpOffsetIdxPlus1 > 0");
  EXPECT_EXIT(rext.setChromaQpOffsetListEntry(MAX_QP_OFFSET_LIST_SIZE + 1, 1, 1), testing::ExitedWithCode(1),
              "Assertion failed: cuChromaQpOffsetIdxPlus1 > 0");
}

TEST(TComPPSDeathTest, TileSizesBeyondTheGivenArraysAreAnInternalError)
{
  TComPPS pps;
  // Two columns are announced but one width is given. Index 1 is thus valid by the column count
  // and still beyond the array, whose size is what the getter checks.
  pps.setNumTileColumnsMinus1(1);
  pps.setTileColumnWidths({5});
  EXPECT_EQ(pps.getTileColumnWidth(0), 5);
  EXPECT_EXIT(pps.getTileColumnWidth(1), testing::ExitedWithCode(1),
              "Assertion failed: columnIdx < m_tileColumnWidth.size\\(\\)");
  // No row heights were set, so even index 0 is out of range.
  EXPECT_EXIT(pps.getTileRowHeight(0), testing::ExitedWithCode(1), "Assertion failed: rowIdx < m_tileRowHeight.size\\(\\)");
}

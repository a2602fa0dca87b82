// Edge cases of the parameter-set set-up on hand-made encoder configurations.
#include "TLibEncoder/TEncTop.h"

#include "support/ScopedWorkDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// A 416x240 4:2:0 8-bit configuration with 64x64 CTUs and one temporal layer.
TEncCfg baseConfiguration()
{
  TEncCfg cfg;
  // 416 / 64 = 6.5 and 240 / 64 = 3.75, so the last CTU column and the last CTU row are only
  // partly filled. The tile cases rely on both counts being rounded up; another size here changes
  // which of their layouts fit.
  cfg.setSourceWidth(416);
  cfg.setSourceHeight(240);
  cfg.setMaxCUWidth(64);
  cfg.setMaxCUHeight(64);
  cfg.setMaxTotalCUDepth(4);
  cfg.setLog2DiffMaxMinCodingBlockSize(3);
  cfg.setQuadtreeTULog2MaxSize(5);
  cfg.setQuadtreeTULog2MinSize(2);
  cfg.setInternalBitDepth(CHANNEL_LUMA, 8);
  cfg.setInternalBitDepth(CHANNEL_CHROMA, 8);
  cfg.setMaxTempLayer(1);
  cfg.setMaxCUChromaQpAdjustmentDepth(-1);
  cfg.setTileUniformSpacing(true);
  return cfg;
}

// Makes one GOP entry per count, with POC offsets 1, 2, 3 and so on, and sets the GOP size to the
// number of counts. At most MAX_GOP counts fit the local array; an empty list gives a GOP size of
// 0, which serves as the case without references.
void setActiveReferences(TEncCfg& cfg, const std::vector<int>& counts)
{
  GOPEntry entries[MAX_GOP];
  for (size_t i = 0; i < counts.size(); i++)
  {
    entries[i].m_pocOffset = int(i) + 1;
    entries[i].m_numRefPicsActive = counts[i];
  }
  cfg.assignGOPEntries(entries);
  cfg.setGOPSize(int(counts.size()));
}

// Runs the tile check with its standard output sent to standard error, for EXPECT_EXIT.
void checkTilesReportingOnStderr(const TEncCfg& cfg)
{
  // Text still buffered from before the redirection has to leave by the old standard output, or it
  // would turn up in the standard error that the tile cases match in full.
  std::fflush(stdout);
  // The redirection is not undone and the function ends the process, so it may run only inside the
  // child process of EXPECT_EXIT. That macro matches standard error alone, so a message on
  // standard output would otherwise be missed.
  dup2(STDERR_FILENO, STDOUT_FILENO);
  TEncTop::checkTileLayout(cfg);
  std::fflush(stdout);
  // A rejected layout ends the process inside the check with code 1, so this exit with code 0 is
  // reached only by an accepted one. EXPECT_EXIT fails if its statement returns, so the exit is
  // needed.
  std::exit(0);
}
} // namespace

TEST(TEncTopParameterSetsTest, DefaultActiveReferencesAreTheMostFrequentCount)
{
  struct Case
  {
    std::vector<int> counts;
    int expected;
  };
  // On a tie the lower count wins, in whichever order the entries come: two 2s and two 4s give 2
  // both ways. A count of 16 is accepted as long as it does not win, as in {15, 15, 16}; an empty
  // GOP gives 0.
  const std::vector<Case> cases = {
      {{2, 2, 4, 4}, 2}, {{4, 4, 2, 2}, 2}, {{1, 3, 3, 2}, 3}, {{4}, 4}, {{}, 0}, {{15, 15, 16}, 15},
  };
  for (const Case& c : cases)
  {
    TEncCfg cfg = baseConfiguration();
    setActiveReferences(cfg, c.counts);
    EXPECT_EQ(TEncTop::defaultActiveReferenceCount(cfg), c.expected) << c.counts.size();
    TComPPS pps;
    TEncTop::setUpPPS(cfg, pps);
    // The PPS codes a default of 1 to 15: no active reference gives 1.
    EXPECT_EQ(pps.getNumRefIdxL0DefaultActive(), uint32_t(std::max(c.expected, 1)));
    EXPECT_EQ(pps.getNumRefIdxL1DefaultActive(), uint32_t(std::max(c.expected, 1)));
  }
  // Here 16 is the most frequent count, above the largest default the PPS can code. The failed
  // assertion must leave with exit code 1; an abort by signal would not satisfy ExitedWithCode.
  TEncCfg sixteen = baseConfiguration();
  setActiveReferences(sixteen, {16, 16});
  EXPECT_EXIT(TEncTop::defaultActiveReferenceCount(sixteen), testing::ExitedWithCode(1), "best <= 15");
  TEncCfg negative = baseConfiguration();
  setActiveReferences(negative, {-1});
  EXPECT_EXIT(TEncTop::defaultActiveReferenceCount(negative), testing::ExitedWithCode(1), "Assertion failed");
}

TEST(TEncTopParameterSetsTest, CuQpDeltaSignalling)
{
  struct Case
  {
    const char* what;
    int maxCuDQPDepth;
    int maxDeltaQP;
    bool adaptiveQP;
    CostMode costMode;
    bool rateControl;
    bool useDQP;
    uint32_t depth;
  };
  // A depth above 0, a delta QP range or adaptive QP is each enough to turn the signalling on, and
  // only the depth request gives a coded depth. Sequence-level lossless and lossless coding turn
  // it off and put the depth back to 0, while mixed lossless coding leaves it on. Rate control
  // turns it on even for lossless coding, but the requested depth of 3 still ends as 0.
  const Case cases[] = {
      {"nothing asks for it", 0, 0, false, COST_STANDARD_LOSSY, false, false, 0},
      {"depth", 2, 0, false, COST_STANDARD_LOSSY, false, true, 2},
      {"delta QP range", 0, 3, false, COST_STANDARD_LOSSY, false, true, 0},
      {"adaptive QP at depth 0", 0, 0, true, COST_STANDARD_LOSSY, false, true, 0},
      {"sequence-level lossless", 2, 3, true, COST_SEQUENCE_LEVEL_LOSSLESS, false, false, 0},
      {"lossless coding", 2, 0, false, COST_LOSSLESS_CODING, false, false, 0},
      {"mixed lossless", 1, 0, false, COST_MIXED_LOSSLESS_LOSSY_CODING, false, true, 1},
      {"rate control", 3, 0, false, COST_LOSSLESS_CODING, true, true, 0},
  };
  for (const Case& c : cases)
  {
    TEncCfg cfg = baseConfiguration();
    cfg.setMaxCuDQPDepth(c.maxCuDQPDepth);
    cfg.setMaxDeltaQP(c.maxDeltaQP);
    cfg.setAdaptiveQP(c.adaptiveQP);
    cfg.setCostMode(c.costMode);
    cfg.setRateControl(c.rateControl);
    TComPPS pps;
    TEncTop::setUpPPS(cfg, pps);
    EXPECT_EQ(pps.getUseDQP(), c.useDQP) << c.what;
    EXPECT_EQ(pps.getMaxCuDQPDepth(), c.depth) << c.what;
  }
}

TEST(TEncTopParameterSetsTest, ChromaQpAdjustmentListAndRangeExtension)
{
  TEncCfg off = baseConfiguration();
  TComPPS plain;
  TEncTop::setUpPPS(off, plain);
  EXPECT_EQ(plain.getPpsRangeExtension().getChromaQpOffsetListLen(), 0);
  EXPECT_EQ(plain.getPpsRangeExtension().getDiffCuChromaQpOffsetDepth(), 0u);

  TEncCfg cfg = baseConfiguration();
  cfg.setMaxCUChromaQpAdjustmentDepth(1);
  cfg.setCrossComponentPrediction(true);
  cfg.setLog2SaoOffsetScale(CHANNEL_LUMA, 2);
  cfg.setLog2SaoOffsetScale(CHANNEL_CHROMA, 1);
  cfg.setTransformSkip(true);
  cfg.setTransformSkipLog2MaxSize(4);
  cfg.setSliceSegmentMode(FIXED_NUMBER_OF_CTU);
  TComPPS pps;
  TEncTop::setUpPPS(cfg, pps);
  const TComPPSRExt& ext = pps.getPpsRangeExtension();
  EXPECT_EQ(ext.getDiffCuChromaQpOffsetDepth(), 1u);
  // The test stops here on failure, because the entry read next exists only if the list holds it.
  // Entries are numbered from 1: the only one in a list of length 1 is entry 1.
  ASSERT_EQ(ext.getChromaQpOffsetListLen(), 1);
  EXPECT_EQ(ext.getChromaQpOffsetListEntry(1).iCbOffset, 6);
  EXPECT_EQ(ext.getChromaQpOffsetListEntry(1).iCrOffset, 6);
  EXPECT_TRUE(ext.getCrossComponentPredictionEnabledFlag());
  EXPECT_EQ(ext.getLog2SaoOffsetScale(CHANNEL_LUMA), 2u);
  EXPECT_EQ(ext.getLog2SaoOffsetScale(CHANNEL_CHROMA), 1u);
  EXPECT_EQ(ext.getLog2MaxTransformSkipBlockSize(), 4u);
  EXPECT_TRUE(pps.getDependentSliceSegmentsEnabledFlag());
}

TEST(TEncTopParameterSetsTest, SequenceRangeExtensionAndVui)
{
  TEncCfg cfg = baseConfiguration();
  cfg.setResidualRotation(true);
  cfg.setImplicitResidualDPCM(true);
  cfg.setIntraSmoothingDisabled(true);
  cfg.setAlignCABACBeforeBypass(true);
  cfg.setVuiParametersPresent(true);
  cfg.setAspectRatioInfoPresent(true);
  cfg.setAspectRatioIdc(255);
  cfg.setSarWidth(4);
  cfg.setSarHeight(3);
  cfg.setVideoSignalTypePresent(true);
  cfg.setVideoFullRange(true);
  cfg.setColourPrimaries(9);
  cfg.setDefaultDisplayWindowEnabled(true);
  cfg.setDefDispWinTopOffset(8);
  cfg.setPocProportionalToTimingFlag(true);
  cfg.setNumTicksPocDiffOneMinus1(2);
  cfg.setMinSpatialSegmentationIdc(12);
  cfg.setLog2MaxMvLengthVertical(9);
  cfg.setMaxTempLayer(3);
  // All layers up to MAX_TLAYER are configured although the stream has three. Layer 3 is asked for
  // 3 + 3 = 6 pictures, so reading back 1 further down shows that the set-up stops at the stream's
  // layers.
  for (int layer = 0; layer < MAX_TLAYER; layer++)
  {
    cfg.setMaxDecPicBuffering(layer, 3 + layer);
    cfg.setNumReorderPics(layer, layer);
  }
  TComSPS sps;
  TEncTop::setUpSPS(cfg, sps);
  const TComSPSRExt& ext = sps.getSpsRangeExtension();
  EXPECT_TRUE(ext.getTransformSkipRotationEnabledFlag());
  EXPECT_TRUE(ext.getImplicitRdpcmEnabledFlag());
  EXPECT_FALSE(ext.getExplicitRdpcmEnabledFlag());
  EXPECT_TRUE(ext.getIntraSmoothingDisabledFlag());
  EXPECT_TRUE(ext.getCabacBypassAlignmentEnabledFlag());

  EXPECT_EQ(sps.getMaxTLayers(), 3u);
  EXPECT_FALSE(sps.getTemporalIdNestingFlag());
  for (uint32_t layer = 0; layer < 3; layer++)
  {
    EXPECT_EQ(sps.getDpbSizeForLayer(layer), 3 + layer);
    EXPECT_EQ(sps.getReorderPictureCount(layer), int(layer));
  }
  // Layers above the stream's keep the record's defaults.
  EXPECT_EQ(sps.getDpbSizeForLayer(3), 1u);

  ASSERT_TRUE(sps.getVuiParametersPresentFlag());
  const TComVUI& vui = sps.getVuiParameters();
  EXPECT_TRUE(vui.getAspectRatioInfoPresentFlag());
  EXPECT_EQ(vui.getAspectRatioIdc(), 255);
  EXPECT_EQ(vui.getSarWidth(), 4);
  EXPECT_EQ(vui.getSarHeight(), 3);
  EXPECT_TRUE(vui.getVideoSignalTypePresentFlag());
  EXPECT_TRUE(vui.getVideoFullRangeFlag());
  EXPECT_EQ(vui.getColourPrimaries(), 9);
  EXPECT_FALSE(vui.getFieldSeqFlag());
  EXPECT_TRUE(vui.getDefaultDisplayWindow().getWindowEnabledFlag());
  EXPECT_EQ(vui.getDefaultDisplayWindow().getWindowTopOffset(), 8);
  EXPECT_TRUE(vui.getTimingInfo().getPocProportionalToTimingFlag());
  EXPECT_EQ(vui.getTimingInfo().getNumTicksPocDiffOneMinus1(), 2);
  EXPECT_FALSE(vui.getTimingInfo().getTimingInfoPresentFlag());
  EXPECT_FALSE(vui.getHrdParametersPresentFlag());
  EXPECT_EQ(vui.getMinSpatialSegmentationIdc(), 12);
  EXPECT_EQ(vui.getLog2MaxMvLengthVertical(), 9);

  // Despite its name this is an encoder configuration; setUpVPS fills the VPS that is read back
  // through getVPS().
  TEncCfg vps = cfg;
  TEncTop::setUpVPS(vps, sps);
  EXPECT_EQ(vps.getVPS()->getNumOpSets(), 1u);
  EXPECT_EQ(vps.getVPS()->getNumHrdParameters(), 0u);
}

TEST(TEncTopParameterSetsTest, HrdParametersFollowTheRateAndCpbSize)
{
  struct Case
  {
    const char* what;
    int frameRate, targetBitrate;
    uint32_t cpbSize;
    int intraPeriod;
    SliceConstraint sliceMode;
    // From here on the members are expected values. The HRD codes a bit rate as (valueMinus1 + 1)
    // << (6 + scale) and a CPB size as (valueMinus1 + 1) << (4 + scale).
    uint32_t unitsInTick, timeScale;
    // A target rate of 0 clears the NAL and VCL flags, yet the CPB size is still worked out.
    bool rateKnown;
    // For a rate of 24576 = 3 << 13 the scale is 13 - 6 = 7 and the value 3 - 1 = 2; for a CPB of
    // 4096 = 1 << 12 they are 12 - 4 = 8 and 1 - 1 = 0. A size of 1000 has only three trailing
    // zero bits, so the scale stays 0 and 1000 >> 4 = 62 gives 61. A rate of 32 is less than one
    // unit of 64, and the value is held at 0 instead of wrapping below it.
    uint32_t bitRateScale, bitRateValueMinus1, cpbSizeScale, cpbSizeValueMinus1, delayLengthMinus1;
    bool subPicture;
  };
  // 1000000 = 15625 << 6, 500000 = 15625 << 5, 24576 = 3 << 13, 4096 = 1 << 12.
  const Case cases[] = {
      {"30 Hz, six trailing zero bits", 30, 1000000, 500000, 1, NO_SLICES, 900900, 27000000, true, 0, 15624, 1, 15624,
       5, false},
      {"other rate, large scales, slices", 29, 24576, 4096, 0, FIXED_NUMBER_OF_CTU, 1001, 60000, true, 7, 2, 8, 0, 9,
       true},
      {"25 Hz, no target rate", 25, 0, 1000, -1, NO_SLICES, 1080000, 27000000, false, 0, 0, 0, 61, 5, false},
      {"rate below one scale unit", 60, 32, 16, 8, NO_SLICES, 450450, 27000000, true, 0, 0, 0, 0, 5, false},
  };
  // The tick values for 30 and 60 Hz are those of the fractional rates: 27000000 / 900900 = 29.97
  // and 27000000 / 450450 = 59.94, while 27000000 / 1080000 is exactly 25. Only the second row
  // uses slices, which bring the sub-picture parameters, and intra period 0, which comes with the
  // longer delay fields.
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    TEncCfg cfg = baseConfiguration();
    cfg.setVuiParametersPresent(true);
    cfg.setSEIPictureTiming(true);
    cfg.setFrameRate(c.frameRate);
    cfg.setTargetBitrate(c.targetBitrate);
    cfg.setRCCpbSize(c.cpbSize);
    cfg.setIntraPeriod(c.intraPeriod);
    cfg.setSliceMode(c.sliceMode);
    TComSPS sps;
    TEncTop::setUpSPS(cfg, sps);
    const TComVUI& vui = sps.getVuiParameters();
    EXPECT_TRUE(vui.getHrdParametersPresentFlag());
    EXPECT_TRUE(vui.getTimingInfo().getTimingInfoPresentFlag());
    EXPECT_EQ(vui.getTimingInfo().getNumUnitsInTick(), c.unitsInTick);
    EXPECT_EQ(vui.getTimingInfo().getTimeScale(), c.timeScale);
    const TComHRD& hrd = vui.getHrdParameters();
    EXPECT_EQ(hrd.getNalHrdParametersPresentFlag(), c.rateKnown);
    EXPECT_EQ(hrd.getVclHrdParametersPresentFlag(), c.rateKnown);
    EXPECT_EQ(hrd.getBitRateScale(), c.bitRateScale);
    EXPECT_EQ(hrd.getCpbSizeScale(), c.cpbSizeScale);
    EXPECT_EQ(hrd.getDuCpbSizeScale(), 6u);
    EXPECT_EQ(hrd.getInitialCpbRemovalDelayLengthMinus1(), 15u);
    EXPECT_EQ(hrd.getCpbRemovalDelayLengthMinus1(), c.delayLengthMinus1);
    EXPECT_EQ(hrd.getDpbOutputDelayLengthMinus1(), c.delayLengthMinus1);
    EXPECT_EQ(hrd.getSubPicCpbParamsPresentFlag(), c.subPicture);
    EXPECT_EQ(hrd.getSubPicCpbParamsInPicTimingSEIFlag(), c.subPicture);
    if (c.subPicture)
    {
      EXPECT_EQ(hrd.getTickDivisorMinus2(), 98u);
      EXPECT_EQ(hrd.getDuCpbRemovalDelayLengthMinus1(), 7u);
      EXPECT_EQ(hrd.getDpbOutputDelayDuLengthMinus1(), 12u);
    }
    // Only the first and the last layer are looked at. The configuration has one temporal layer,
    // so the last one shows that the HRD is filled for layers beyond the stream's too.
    for (int layer : {0, int(MAX_TLAYER) - 1})
    {
      EXPECT_TRUE(hrd.getFixedPicRateFlag(layer));
      EXPECT_EQ(hrd.getCpbCntMinus1(layer), 0u);
      for (int kind : {0, 1})
      {
        EXPECT_EQ(hrd.getBitRateValueMinus1(layer, 0, kind), c.bitRateValueMinus1);
        EXPECT_EQ(hrd.getCpbSizeValueMinus1(layer, 0, kind), c.cpbSizeValueMinus1);
        // The decoding-unit values take each other's numbers.
        EXPECT_EQ(hrd.getDuCpbSizeValueMinus1(layer, 0, kind), c.bitRateValueMinus1);
        EXPECT_EQ(hrd.getDuBitRateValueMinus1(layer, 0, kind), c.cpbSizeValueMinus1);
      }
    }
  }
}

TEST(TEncTopParameterSetsTest, HrdSetUpNeedsTimingMessagesAndVuiOrCpbSaturation)
{
  struct Case
  {
    const char* what;
    bool vui, bufferingPeriod, pictureTiming, cpbSaturation;
    bool hrdPresent, timingSet;
  };
  // The two results depend on different inputs. Either kind of timing message sets the HRD flag,
  // with or without VUI; the contents are filled when picture timing comes with VUI, or when CPB
  // saturation is on by itself.
  const Case cases[] = {
      {"buffering period alone flags HRD without filling it", true, true, false, false, true, false},
      {"picture timing without VUI", false, false, true, false, true, false},
      {"CPB saturation fills HRD without flagging it", false, false, false, true, false, true},
      {"picture timing with VUI", true, false, true, false, true, true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    TEncCfg cfg = baseConfiguration();
    cfg.setVuiParametersPresent(c.vui);
    cfg.setSEIBufferingPeriod(c.bufferingPeriod);
    cfg.setSEIPictureTiming(c.pictureTiming);
    cfg.setRCCpbSaturation(c.cpbSaturation);
    // The rate must not be 0: the NAL flag, used below as a sign that the HRD was filled, stays
    // off without a target rate.
    cfg.setTargetBitrate(64000);
    cfg.setRCCpbSize(64000);
    TComSPS sps;
    TEncTop::setUpSPS(cfg, sps);
    EXPECT_EQ(sps.getVuiParameters().getHrdParametersPresentFlag(), c.hrdPresent);
    EXPECT_EQ(sps.getVuiParameters().getTimingInfo().getTimingInfoPresentFlag(), c.timingSet);
    EXPECT_EQ(sps.getVuiParameters().getHrdParameters().getNalHrdParametersPresentFlag(), c.timingSet);
  }
}

TEST(TEncTopParameterSetsTest, TileLayoutMustFitThePicture)
{
  struct Case
  {
    const char* what;
    int columnsMinus1, rowsMinus1;
    bool uniform;
    // One entry per column or row except the last, which takes what is left of the picture. Widths
    // {3, 3} leave 7 - 6 = 1 column and pass; {3, 4} use up all 7 and leave none.
    std::vector<int> widths, heights;
    const char* message; // null: accepted
  };
  // 416x240 in 64x64 CTUs: 7 columns, 4 rows.
  const std::vector<Case> cases = {
      {"one tile", 0, 0, false, {}, {}, nullptr},
      {"every CTU column", 6, 3, true, {}, {}, nullptr},
      {"explicit widths leave a last column", 2, 0, false, {3, 3}, {}, nullptr},
      {"too many columns for the syntax",
       256,
       0,
       true,
       {},
       {},
       "The number of columns is larger than the maximum allowed number of columns.\n"},
      {"more columns than CTUs", 7, 0, true, {}, {}, "The current picture can not have so many columns.\n"},
      {"explicit widths fill the picture", 2, 0, false, {3, 4}, {}, "The width of the column is too large.\n"},
      {"too many rows for the syntax",
       0,
       256,
       true,
       {},
       {},
       "The number of rows is larger than the maximum allowed number of rows.\n"},
      {"more rows than CTUs", 0, 4, true, {}, {}, "The current picture can not have so many rows.\n"},
      {"explicit heights fill the picture", 0, 1, false, {}, {4}, "The height of the row is too large.\n"},
      {"the column test comes first", 7, 4, true, {}, {}, "The current picture can not have so many columns.\n"},
  };
  // The order of the tests shows in the rows that break two limits: a columnsMinus1 of 256 is also
  // more than the picture's 7 columns allow, yet it gets the syntax message, and 7 with 4 gets
  // only the column message.
  for (const Case& c : cases)
  {
    TEncCfg cfg = baseConfiguration();
    cfg.setNumTileColumnsMinus1(c.columnsMinus1);
    cfg.setNumTileRowsMinus1(c.rowsMinus1);
    cfg.setTileUniformSpacing(c.uniform);
    cfg.setTileColumnWidths(c.widths);
    cfg.setTileRowHeights(c.heights);
    if (c.message == nullptr)
    {
      EXPECT_EXIT(checkTilesReportingOnStderr(cfg), testing::ExitedWithCode(0), "^$") << c.what;
    }
    else
    {
      EXPECT_EXIT(checkTilesReportingOnStderr(cfg), testing::ExitedWithCode(1), std::string("^") + c.message + "$")
          << c.what;
    }
  }
}

TEST(TEncTopParameterSetsTest, ScalingListModes)
{
  TEncCfg flat = baseConfiguration();
  TComSPS sps;
  TComPPS pps;
  TComTrQuant trQuant;
  TEncTop::setUpSPS(flat, sps);
  TEncTop::setUpScalingLists(flat, sps, pps, trQuant);
  EXPECT_FALSE(sps.getScalingListFlag());
  EXPECT_FALSE(trQuant.getScalingListEnabled());
  EXPECT_FALSE(sps.getScalingListPresentFlag());
  EXPECT_FALSE(pps.getScalingListPresentFlag());

  TEncCfg defaults = baseConfiguration();
  defaults.setScalingListMode(SCALING_LIST_DEFAULT);
  TEncTop::setUpSPS(defaults, sps);
  TEncTop::setUpScalingLists(defaults, sps, pps, trQuant);
  EXPECT_TRUE(sps.getScalingListFlag());
  EXPECT_TRUE(trQuant.getScalingListEnabled());
  // The default matrices are implied, not sent.
  EXPECT_FALSE(sps.getScalingListPresentFlag());
  EXPECT_FALSE(pps.getScalingListPresentFlag());
  for (uint32_t sizeId = 0; sizeId < SCALING_LIST_SIZE_NUM; sizeId++)
  {
    // The number of coefficients grows from 16 to 64 and stops there: 16 << 2 = 64 for size 1, and
    // 16 << 4 = 256 is cut to 64 for size 2, since H.265 codes the larger matrices as 8x8 ones.
    const int count = std::min(64, 16 << (2 * sizeId));
    const int* coef = sps.getScalingList().getScalingListAddress(sizeId, 0);
    const int* expected = TComScalingList::defaultMatrixFor(sizeId, 0);
    EXPECT_EQ(std::vector<int>(coef, coef + count), std::vector<int>(expected, expected + count)) << sizeId;
  }
}

// A scaling-list file that cannot be read ends the run with the reader's message alone.
TEST(TEncTopParameterSetsTest, UnreadableScalingListFileEndsWithItsMessage)
{
  struct Case
  {
    const char* what;
    const char* fileName;
    const char* contents; // nullptr: no file is written
    // Matched as a regular expression between anchors, hence the [0-9]+ for the file position and
    // the escaped parentheses. Values are counted from 0: in 16,16,x the bad one is #2.
    std::string message;  // the whole of standard error
  };
  const Case cases[] = {
      {"missing file", "/nonexistent/scaling.txt", nullptr,
       "Error: cannot open scaling list file /nonexistent/scaling.txt for reading\n"},
      {"no matrix", "empty.txt", "", "Error: cannot find Matrix INTRA4X4_LUMA from scaling list file empty.txt\n"},
      {"not a number", "text.txt", "INTRA4X4_LUMA =\n16,16,x,16\n",
       "Error: cannot read value #2 for Matrix INTRA4X4_LUMA from scaling list file text.txt at file position "
       "[0-9]+\n"},
      {"out of range", "range.txt", "INTRA4X4_LUMA =\n16,300\n",
       "Error: QMatrix entry #1 of value 300 for Matrix INTRA4X4_LUMA from scaling list file range.txt at file "
       "position [0-9]+ is out of range \\(1 to 255\\)\n"},
  };
  ScopedWorkDir work;
  for (const Case& c : cases)
  {
    if (c.contents != nullptr)
    {
      // The temporary stream is closed at the end of the statement, so the contents are written
      // out before the reader opens the file.
      std::ofstream(c.fileName) << c.contents;
    }
    TEncCfg cfg = baseConfiguration();
    cfg.setScalingListMode(SCALING_LIST_FILE_READ);
    cfg.setScalingListFile(c.fileName);
    TComSPS sps;
    TComPPS pps;
    TComTrQuant trQuant;
    TEncTop::setUpSPS(cfg, sps);
    EXPECT_EXIT(TEncTop::setUpScalingLists(cfg, sps, pps, trQuant), testing::ExitedWithCode(1), "^" + c.message + "$")
        << c.what;
  }
}

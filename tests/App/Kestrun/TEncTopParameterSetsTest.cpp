// The parameter sets that the encoder top builds from the shipped intra configuration and its
// variants, checked element by element.
#include "KestrunProcess.h"

#include "Kestrun/KestCfgCopy.h"

#include "TLibEncoder/TEncTop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Holds the three sets by value, so they outlive the encoder configuration they were built from.
// buildFromIntraConfiguration fills a new one on each call, and the tests then compare its
// elements with literal values, so no state passes from one configuration to the next.
struct ParameterSets
{
  TComSPS sps;
  TComPPS pps;
  TComVPS vps;
};

// cfg/encoder_intra.cfg with a 416x240 source at 30 pictures per second, then the extra
// arguments; parsed, derived and checked as the program does.
ParameterSets buildFromIntraConfiguration(const std::vector<std::string>& extra)
{
  const std::string cfgFile = (kestrun_test::sourceDir() / "cfg/encoder_intra.cfg").string();
  // The first entry stands in for the program name, as in a real argv. The extra arguments go
  // last, after the configuration file, so that a test can replace a value from it, such as
  // --MaxCUWidth=32 where the file gives 64.
  std::vector<std::string> args = {"kestrun", "-c",  cfgFile, "-i", "in.yuv", "-wdt", "416",
                                   "-hgt",    "240", "-fr",   "30", "-f",     "2",    "--Level=2.1"};
  args.insert(args.end(), extra.begin(), extra.end());
  // The pointers refer to the strings in args, so args must not change from here until parsing is
  // done. No closing null is added; the count passed along marks the end.
  std::vector<const char*> argv;
  for (const std::string& arg : args)
  {
    argv.push_back(arg.c_str());
  }
  KestCfg cfg;
  // Keeps what the parser prints out of the test log; the captured text is dropped. Each capture
  // must be ended before another can start, so the two calls stay paired around the parse.
  testing::internal::CaptureStdout();
  const bool parsed = cfg.parseConfiguration(int(argv.size()), argv.data());
  testing::internal::GetCapturedStdout();
  // A configuration check that fails ends the process: the test then fails with the message.
  EXPECT_TRUE(parsed);
  TEncCfg enc;
  // The set-up functions read enc and not cfg, so an option only reaches a parameter set if this
  // copy carries it over. The tests therefore cover the copy as well.
  copyConfiguration(cfg, enc);
  ParameterSets sets;
  // The order matters: setUpVPS takes the finished SPS as input, so the SPS has to be built first.
  TEncTop::setUpSPS(enc, sets.sps);
  TEncTop::setUpVPS(enc, sets.sps);
  TEncTop::setUpPPS(enc, sets.pps);
  TEncTop::setUpPPSTiles(enc, sets.pps);
  // setUpVPS has no VPS argument; its result is fetched through enc, which ends with this
  // function. Hence the copy, made after the set-up.
  sets.vps = *enc.getVPS();
  return sets;
}

class TEncTopParameterSetsTest : public testing::Test
{
};
} // namespace

TEST_F(TEncTopParameterSetsTest, IntraConfigurationSequenceParameterSet)
{
  const TComSPS sps = buildFromIntraConfiguration({}).sps;
  // ptl refers into sps, so sps has to be a named copy. Taken straight from the returned
  // temporary, the reference would dangle after this statement.
  const TComPtlEntry& ptl = *sps.getPTL().getGeneralPTL();
  EXPECT_EQ(ptl.getProfileIdc(), Profile::MAIN);
  EXPECT_EQ(ptl.getLevelIdc(), Level::LEVEL2_1);
  EXPECT_EQ(ptl.getTierFlag(), Level::MAIN);
  // The flags are indexed by profile number, where 1 is Main and 2 is Main 10. The loop also
  // proves that no other flag is set.
  for (int j = 0; j < NUM_PROFILE_COMPATIBILITY_FLAGS; j++)
  {
    // A Main stream is also decodable by Main 10 decoders.
    EXPECT_EQ(ptl.getProfileCompatibilityFlag(j), j == 1 || j == 2) << j;
  }
  EXPECT_EQ(sps.getSPSId(), 0);
  EXPECT_EQ(sps.getVPSId(), 0);
  EXPECT_EQ(sps.getChromaFormatIdc(), CHROMA_420);
  EXPECT_EQ(sps.getPicWidthInLumaSamples(), 416);
  EXPECT_EQ(sps.getPicHeightInLumaSamples(), 240);
  // The window is enabled even though it cuts nothing off: 416 = 52 * 8 and 240 = 30 * 8, so the
  // source already fits the 8x8 minimum coding block without padding.
  EXPECT_TRUE(sps.getConformanceWindow().getWindowEnabledFlag());
  EXPECT_EQ(sps.getConformanceWindow().getWindowRightOffset(), 0);
  EXPECT_EQ(sps.getConformanceWindow().getWindowBottomOffset(), 0);
  EXPECT_EQ(sps.getBitDepth(CHANNEL_LUMA), 8);
  EXPECT_EQ(sps.getBitDepth(CHANNEL_CHROMA), 8);
  // Six per bit above 8, so 6 * (8 - 8) = 0; the 10-bit case in BitDepthsAndProfiles gives 12.
  EXPECT_EQ(sps.getQpBDOffset(CHANNEL_LUMA), 0);
  EXPECT_EQ(sps.getMaxCUWidth(), 64u);
  EXPECT_EQ(sps.getMaxCUHeight(), 64u);
  // Counts halvings down to the 4x4 unit: 64, 32, 16, 8, 4 makes four, one more than the coding
  // block splits below.
  EXPECT_EQ(sps.getMaxTotalCUDepth(), 4u);
  // 64x64 CTUs split three times: 8x8 coding blocks.
  EXPECT_EQ(sps.getLog2MinCodingBlockSize(), 3);
  // The two logarithms add up to the CTU size: 3 + 3 = 6, and 2^6 = 64.
  EXPECT_EQ(sps.getLog2DiffMaxMinCodingBlockSize(), 3);
  // Transform sizes are stored as logarithms: 5 is 32x32 and 2 is 4x4. getMaxTrSize gives the same
  // upper limit in samples.
  EXPECT_EQ(sps.getQuadtreeTULog2MaxSize(), 5u);
  EXPECT_EQ(sps.getQuadtreeTULog2MinSize(), 2u);
  EXPECT_EQ(sps.getMaxTrSize(), 32u);
  EXPECT_EQ(sps.getQuadtreeTUMaxDepthIntra(), 3u);
  EXPECT_EQ(sps.getQuadtreeTUMaxDepthInter(), 3u);
  EXPECT_FALSE(sps.getUsePCM());
  EXPECT_TRUE(sps.getUseAMP());
  EXPECT_TRUE(sps.getUseSAO());
  EXPECT_TRUE(sps.getSPSTemporalMVPEnabledFlag());
  EXPECT_TRUE(sps.getUseStrongIntraSmoothing());
  EXPECT_FALSE(sps.getScalingListFlag());
  EXPECT_EQ(sps.getMaxTLayers(), 1u);
  EXPECT_TRUE(sps.getTemporalIdNestingFlag());
  // Intra pictures need no stored references and are not reordered, so there is room for the
  // current picture alone and a reorder count of 0.
  EXPECT_EQ(sps.getDpbSizeForLayer(0), 1u);
  EXPECT_EQ(sps.getReorderPictureCount(0), 0);
  // Eight bits let the coded picture order count run from 0 to 255 before it wraps.
  EXPECT_EQ(sps.getBitsForPOC(), 8u);
  EXPECT_EQ(sps.getNumLongTermRefPicSPS(), 0u);
  EXPECT_FALSE(sps.getLongTermRefsPresent());
  EXPECT_FALSE(sps.getVuiParametersPresentFlag());
  EXPECT_FALSE(sps.getSpsRangeExtension().settingsDifferFromDefaults());
}

TEST_F(TEncTopParameterSetsTest, IntraConfigurationPictureAndVideoParameterSets)
{
  const ParameterSets sets = buildFromIntraConfiguration({});
  const TComPPS& pps = sets.pps;
  EXPECT_EQ(pps.getPPSId(), 0);
  EXPECT_EQ(pps.getSPSId(), 0);
  // Stored relative to 26, so 0 means an initial QP of 26.
  EXPECT_EQ(pps.getPicInitQPMinus26(), 0);
  EXPECT_FALSE(pps.getUseDQP());
  EXPECT_EQ(pps.getMaxCuDQPDepth(), 0u);
  EXPECT_FALSE(pps.getConstrainedIntraPred());
  EXPECT_EQ(pps.getQpOffset(COMPONENT_Cb), 0);
  EXPECT_EQ(pps.getQpOffset(COMPONENT_Cr), 0);
  EXPECT_TRUE(pps.getSignDataHidingEnabledFlag());
  EXPECT_TRUE(pps.getCabacInitPresentFlag());
  EXPECT_TRUE(pps.getUseTransformSkip());
  // A logarithm again: 2 limits transform skip to 4x4 blocks.
  EXPECT_EQ(pps.getPpsRangeExtension().getLog2MaxTransformSkipBlockSize(), 2u);
  EXPECT_FALSE(pps.getTransquantBypassEnabledFlag());
  EXPECT_FALSE(pps.getTilesEnabledFlag());
  EXPECT_FALSE(pps.getEntropyCodingSyncEnabledFlag());
  EXPECT_FALSE(pps.getDependentSliceSegmentsEnabledFlag());
  EXPECT_TRUE(pps.getLoopFilterAcrossSlicesEnabledFlag());
  EXPECT_TRUE(pps.getLoopFilterAcrossTilesEnabledFlag());
  EXPECT_FALSE(pps.getOutputFlagPresentFlag());
  EXPECT_FALSE(pps.getUseWP());
  EXPECT_FALSE(pps.getWPBiPred());
  // Stored minus 2, so 0 stands for level 2, that is 4x4 merge regions.
  EXPECT_EQ(pps.getLog2ParallelMergeLevelMinus2(), 0u);
  // The intra-only GOP entry keeps four active references, as an inter GOP would.
  EXPECT_EQ(pps.getNumRefIdxL0DefaultActive(), 4u);
  EXPECT_EQ(pps.getNumRefIdxL1DefaultActive(), 4u);
  // Offsets in the PPS, no override: no deblocking control at all.
  EXPECT_FALSE(pps.getDeblockingFilterControlPresentFlag());
  EXPECT_FALSE(pps.getDeblockingFilterOverrideEnabledFlag());
  EXPECT_FALSE(pps.getPPSDeblockingFilterDisabledFlag());
  EXPECT_FALSE(pps.getPpsRangeExtension().settingsDifferFromDefaults(pps.getUseTransformSkip()));

  // The profile, level, layer count, nesting flag and buffer size repeat the values the SPS test
  // expects, so the two sets must be changed together.
  const TComVPS& vps = sets.vps;
  EXPECT_EQ(vps.getVPSId(), 0);
  EXPECT_EQ(vps.getMaxTLayers(), 1u);
  EXPECT_TRUE(vps.getTemporalNestingFlag());
  EXPECT_EQ(vps.getNumOpSets(), 1u);
  EXPECT_EQ(vps.getNumHrdParameters(), 0u);
  EXPECT_FALSE(vps.getTimingInfo().getTimingInfoPresentFlag());
  EXPECT_EQ(vps.getPTL().getGeneralPTL()->getProfileIdc(), Profile::MAIN);
  EXPECT_EQ(vps.getPTL().getGeneralPTL()->getLevelIdc(), Level::LEVEL2_1);
  EXPECT_EQ(vps.getDpbSizeForLayer(0), 1);
}

TEST_F(TEncTopParameterSetsTest, CodingToolOptionsReachTheirElements)
{
  // The values are mostly picked to differ from what the two tests above expect, so an option lost
  // on the way shows up as a failure. They also have to fit together, since the configuration
  // check ends the process on a bad combination.
  const ParameterSets sets = buildFromIntraConfiguration({"--AMP=0",
                                                          "--SAO=0",
                                                          "--PCMEnabledFlag=1",
                                                          "--PCMLog2MaxSize=5",
                                                          "--PCMLog2MinSize=3",
                                                          "--PCMFilterDisableFlag=1",
                                                          "--TMVPMode=0",
                                                          "--StrongIntraSmoothing=0",
                                                          "--ScalingList=1",
                                                          "--QuadtreeTULog2MaxSize=4",
                                                          "--QuadtreeTULog2MinSize=2",
                                                          "--QuadtreeTUMaxDepthIntra=1",
                                                          "--MaxCUWidth=32",
                                                          "--MaxCUHeight=32",
                                                          "--MaxPartitionDepth=3",
                                                          "--CbQpOffset=2",
                                                          "--CrQpOffset=-1",
                                                          "--MaxCuDQPDepth=1",
                                                          "--SignHideFlag=0",
                                                          "--TransformSkip=0",
                                                          "--ConstrainedIntraPred=1",
                                                          "--Log2ParallelMergeLevel=3"});
  const TComSPS& sps = sets.sps;
  EXPECT_FALSE(sps.getUseAMP());
  EXPECT_FALSE(sps.getUseSAO());
  EXPECT_TRUE(sps.getUsePCM());
  // PCM blocks from 8x8 (2^3) to 32x32 (2^5), where the upper size just fits the 32x32 CTU set
  // here.
  EXPECT_EQ(sps.getPCMLog2MaxSize(), 5u);
  EXPECT_EQ(sps.getPCMLog2MinSize(), 3u);
  EXPECT_TRUE(sps.getPCMFilterDisableFlag());
  EXPECT_EQ(sps.getPCMBitDepth(CHANNEL_LUMA), 8);
  EXPECT_FALSE(sps.getSPSTemporalMVPEnabledFlag());
  EXPECT_FALSE(sps.getUseStrongIntraSmoothing());
  EXPECT_TRUE(sps.getScalingListFlag());
  EXPECT_EQ(sps.getQuadtreeTULog2MaxSize(), 4u);
  // 2^4 = 16, following --QuadtreeTULog2MaxSize=4.
  EXPECT_EQ(sps.getMaxTrSize(), 16u);
  EXPECT_EQ(sps.getQuadtreeTUMaxDepthIntra(), 1u);
  EXPECT_EQ(sps.getMaxCUWidth(), 32u);
  EXPECT_EQ(sps.getLog2MinCodingBlockSize(), 3);
  // 32 is 2^5 and the smallest coding block stays 2^3, which leaves 5 - 3 = 2 splits.
  EXPECT_EQ(sps.getLog2DiffMaxMinCodingBlockSize(), 2);

  const TComPPS& pps = sets.pps;
  // Different values and signs for Cb and Cr reveal swapped components or a lost sign.
  EXPECT_EQ(pps.getQpOffset(COMPONENT_Cb), 2);
  EXPECT_EQ(pps.getQpOffset(COMPONENT_Cr), -1);
  // No argument names this flag directly; it is expected along with --MaxCuDQPDepth=1, while the
  // default depth of 0 leaves it off.
  EXPECT_TRUE(pps.getUseDQP());
  EXPECT_EQ(pps.getMaxCuDQPDepth(), 1u);
  EXPECT_FALSE(pps.getSignDataHidingEnabledFlag());
  EXPECT_FALSE(pps.getUseTransformSkip());
  EXPECT_TRUE(pps.getConstrainedIntraPred());
  // Level 3 is stored minus 2, so 1.
  EXPECT_EQ(pps.getLog2ParallelMergeLevelMinus2(), 1u);
}

TEST_F(TEncTopParameterSetsTest, TilesAndWavefrontsInThePictureParameterSet)
{
  // Both counts are stored minus 1: three columns by two rows, six tiles.
  const TComPPS uniform = buildFromIntraConfiguration({"--NumTileColumnsMinus1=2", "--NumTileRowsMinus1=1",
                                                       "--TileUniformSpacing=1", "--LFCrossTileBoundaryFlag=0"})
                              .pps;
  EXPECT_TRUE(uniform.getTilesEnabledFlag());
  EXPECT_FALSE(uniform.getEntropyCodingSyncEnabledFlag());
  EXPECT_EQ(uniform.getNumTileColumnsMinus1(), 2);
  EXPECT_EQ(uniform.getNumTileRowsMinus1(), 1);
  EXPECT_TRUE(uniform.getTileUniformSpacingFlag());
  // With uniform spacing the widths follow from the picture size and the column count, so no list
  // is kept.
  EXPECT_TRUE(uniform.getTileColumnWidths().empty());
  EXPECT_FALSE(uniform.getLoopFilterAcrossTilesEnabledFlag());

  // Two columns but one width, as the last column takes what is left. A 416-sample row spans 7
  // CTUs of 64, the last one partial, so the columns are 3 and 4 CTUs wide.
  const TComPPS explicitSizes =
      buildFromIntraConfiguration({"--NumTileColumnsMinus1=1", "--TileUniformSpacing=0", "--TileColumnWidthArray=3"})
          .pps;
  EXPECT_TRUE(explicitSizes.getTilesEnabledFlag());
  EXPECT_FALSE(explicitSizes.getTileUniformSpacingFlag());
  EXPECT_EQ(explicitSizes.getTileColumnWidths(), std::vector<int>{3});
  EXPECT_TRUE(explicitSizes.getLoopFilterAcrossTilesEnabledFlag());

  // Wavefronts and tiles have separate switches, so turning on one must leave the other off.
  const TComPPS wavefronts = buildFromIntraConfiguration({"--WaveFrontSynchro=1"}).pps;
  EXPECT_TRUE(wavefronts.getEntropyCodingSyncEnabledFlag());
  EXPECT_FALSE(wavefronts.getTilesEnabledFlag());
  // One tile: nothing to filter across, whatever was asked.
  EXPECT_TRUE(buildFromIntraConfiguration({"--LFCrossTileBoundaryFlag=0"}).pps.getLoopFilterAcrossTilesEnabledFlag());
}

TEST_F(TEncTopParameterSetsTest, DeblockingControl)
{
  // The cases below fill these fields by position, so a reordered field would silently change
  // their meaning, above all among the three bools.
  struct Case
  {
    std::vector<std::string> args;
    bool controlPresent, overrideEnabled, disabled;
    int beta, tc;
  };
  // Control data appears once something departs from the defaults. With the filter disabled, the
  // requested beta offset of 2 is not stored and reads back as 0. Moving the offsets out of the
  // PPS turns on the override, so that slices can carry their own.
  const std::vector<Case> cases = {
      {{}, false, false, false, 0, 0},
      {{"--LoopFilterBetaOffset_div2=2", "--LoopFilterTcOffset_div2=-1"}, true, false, false, 2, -1},
      {{"--LoopFilterDisable=1", "--LoopFilterBetaOffset_div2=2"}, true, false, true, 0, 0},
      {{"--LoopFilterOffsetInPPS=0"}, true, true, false, 0, 0},
  };
  for (const Case& c : cases)
  {
    const TComPPS pps = buildFromIntraConfiguration(c.args).pps;
    // Labels a failure with the first argument of its case. The empty check is needed because the
    // defaults case has no args[0].
    const std::string what = c.args.empty() ? "defaults" : c.args[0];
    EXPECT_EQ(pps.getDeblockingFilterControlPresentFlag(), c.controlPresent) << what;
    EXPECT_EQ(pps.getDeblockingFilterOverrideEnabledFlag(), c.overrideEnabled) << what;
    EXPECT_EQ(pps.getPPSDeblockingFilterDisabledFlag(), c.disabled) << what;
    EXPECT_EQ(pps.getDeblockingFilterBetaOffsetDiv2(), c.beta) << what;
    EXPECT_EQ(pps.getDeblockingFilterTcOffsetDiv2(), c.tc) << what;
  }
}

TEST_F(TEncTopParameterSetsTest, BitDepthsAndProfiles)
{
  const TComSPS main10 = buildFromIntraConfiguration({"--Profile=main10", "--InternalBitDepth=10"}).sps;
  EXPECT_EQ(main10.getBitDepth(CHANNEL_LUMA), 10);
  EXPECT_EQ(main10.getBitDepth(CHANNEL_CHROMA), 10);
  // 6 * (10 - 8) = 12, for luma and chroma alike.
  EXPECT_EQ(main10.getQpBDOffset(CHANNEL_LUMA), 12);
  EXPECT_EQ(main10.getQpBDOffset(CHANNEL_CHROMA), 12);
  const TComPtlEntry& ptl10 = *main10.getPTL().getGeneralPTL();
  EXPECT_EQ(ptl10.getProfileIdc(), Profile::MAIN10);
  EXPECT_TRUE(ptl10.getProfileCompatibilityFlag(Profile::MAIN10));
  // A Main decoder handles 8 bits only, so a 10-bit stream must not claim to suit it.
  EXPECT_FALSE(ptl10.getProfileCompatibilityFlag(Profile::MAIN));

  // Coded at 8 bits, a Main 10 stream is a Main stream as well.
  const TComPtlEntry ptl8 = *buildFromIntraConfiguration({"--Profile=main10"}).sps.getPTL().getGeneralPTL();
  // ptl8 is a copy and not a reference, because the parameter sets it came from are gone once that
  // statement ends.
  EXPECT_TRUE(ptl8.getProfileCompatibilityFlag(Profile::MAIN10));
  EXPECT_TRUE(ptl8.getProfileCompatibilityFlag(Profile::MAIN));

  const TComSPS rext = buildFromIntraConfiguration({"--Profile=main_444", "--InputChromaFormat=444"}).sps;
  const TComPtlEntry& ptlRext = *rext.getPTL().getGeneralPTL();
  EXPECT_EQ(rext.getChromaFormatIdc(), CHROMA_444);
  // main_444 has no profile number of its own: it is signalled as the range extensions profile,
  // and the bit depth and chroma limits checked next tell it apart from the others in that group.
  EXPECT_EQ(ptlRext.getProfileIdc(), Profile::MAINREXT);
  EXPECT_EQ(ptlRext.getBitDepthConstraint(), 8u);
  EXPECT_EQ(ptlRext.getChromaFormatConstraint(), CHROMA_444);
  EXPECT_TRUE(ptlRext.getProfileCompatibilityFlag(Profile::MAINREXT));
}

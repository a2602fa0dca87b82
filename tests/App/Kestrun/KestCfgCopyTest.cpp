/*
 * Exercises copyConfiguration by driving it as the program would: command-line words are parsed
 * into a KestCfg, the settings are derived, and the result is copied into a TEncCfg whose getters
 * are then checked. Copied holds both ends of that path, so a test can compare the encoder's value
 * either with a literal or with the field it came from. Parsing and derivation happen in its
 * constructor, while copying waits for copy(), which leaves room to alter the configuration in
 * between. The tests cover plain pass-through first, then the values that the copy changes, drops
 * or refuses.
 */
#include "Kestrun/KestCfgCopy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Parses "kestrun" followed by the arguments and derives the settings; the checks are left out
// so that settings the encoder does not act on yet can be copied too.
struct Copied
{
  explicit Copied(const std::vector<std::string>& args)
  {
    // The argument pointers refer into args, which outlives the parse call below. The leading word
    // stands in the program-name position of a normal argv.
    std::vector<const char*> argv = {"kestrun"};
    for (const std::string& arg : args)
    {
      argv.push_back(arg.c_str());
    }
    KestRawOptions raw;
    // A constructor cannot use the fatal ASSERT macros, so a failed parse is recorded and the
    // derivation still runs; later failures in the same test may just be consequences of this one.
    EXPECT_TRUE(cfg.parseOptions(int(argv.size()), argv.data(), raw));
    cfg.deriveSettings(raw);
    // Fills m_maxTotalCUDepth and m_log2DiffMaxMinCodingBlockSize, which the first test reads back
    // through the encoder. It comes after deriveSettings, the same order the derivation tests use.
    cfg.deriveCuDepths();
  }
  // Runs the copy anew on each call and returns a reference to the member, so the result is valid
  // only while this object lives. Tests that read enc directly must have called copy() first.
  const TEncCfg& copy()
  {
    copyConfiguration(cfg, enc);
    return enc;
  }
  // Declared before enc so that it is destroyed after it: the encoder settings keep a pointer into
  // this object's m_dQPs.
  KestCfg cfg;
  TEncCfg enc;
};

const std::vector<std::string> SOURCE = {"-wdt", "416", "-hgt", "240", "-fr", "30", "-f", "5"};

std::vector<std::string> withSource(std::vector<std::string> args)
{
  // The source options go in front so that a test can override them by repeating an option: a
  // later -wdt 410 replaces the 416 given here.
  args.insert(args.begin(), SOURCE.begin(), SOURCE.end());
  return args;
}
} // namespace

TEST(KestCfgCopyTest, RepresentativeOptionsReachTheEncoderUnchanged)
{
  Copied c(withSource({"--FrameSkip=3",
                       "--QP=27.5",
                       "--IntraPeriod=16",
                       "--DecodingRefreshType=2",
                       "--GOPSize=4",
                       "--MaxCUWidth=32",
                       "--MaxCUHeight=32",
                       "--MaxPartitionDepth=3",
                       "--QuadtreeTULog2MaxSize=4",
                       "--QuadtreeTULog2MinSize=3",
                       "--QuadtreeTUMaxDepthIntra=2",
                       "--QuadtreeTUMaxDepthInter=3",
                       "--LoopFilterDisable=1",
                       "--LoopFilterOffsetInPPS=0",
                       "--LoopFilterBetaOffset_div2=-2",
                       "--LoopFilterTcOffset_div2=3",
                       "--SAO=0",
                       "--SaoEncodingRate=0.5",
                       "--MaxNumOffsetsPerPic=1000",
                       "--SearchRange=48",
                       "--BipredSearchRange=8",
                       "--MaxDeltaQP=2",
                       "--MaxCuDQPDepth=1",
                       "--CbQpOffset=-3",
                       "--CrQpOffset=4",
                       "--RDOQ=0",
                       "--RDOQTS=0",
                       "--SelectiveRDOQ=1",
                       "--AMP=0",
                       "--TransformSkip=1",
                       "--TransformSkipFast=1",
                       "--TransformSkipLog2MaxSize=3",
                       "--PCMEnabledFlag=1",
                       "--PCMLog2MaxSize=4",
                       "--PCMLog2MinSize=3",
                       "--PCMFilterDisableFlag=1",
                       "--IntraReferenceSmoothing=0",
                       "--StrongIntraSmoothing=0",
                       "--SignHideFlag=0",
                       "--MaxNumMergeCand=3",
                       "--TMVPMode=2",
                       "--WaveFrontSynchro=1",
                       "--Log2ParallelMergeLevel=4",
                       "--ConstrainedIntraPred=1",
                       "--TransquantBypassEnableFlag=1",
                       "--CostMode=lossless",
                       "--SEIDecodedPictureHash=2",
                       "--FastSearch=3",
                       "--FEN=1",
                       "--VuiParametersPresent=1",
                       "--ColourPrimaries=9",
                       "--MaxBytesPerPicDenom=5",
                       "--SummaryVerboseness=1",
                       "--SVMFastIntra=0",
                       "--SVMModelDir=models/a"}));
  const TEncCfg& e = c.copy();
  EXPECT_EQ(e.getSourceWidth(), 416);
  EXPECT_EQ(e.getSourceHeight(), 240);
  EXPECT_EQ(e.getFrameRate(), 30);
  EXPECT_EQ(e.getFramesToBeEncoded(), 5);
  EXPECT_EQ(e.getFrameSkip(), 3u);
  // The integer part of 27.5; the fraction is expressed through the per-picture offsets checked
  // next.
  EXPECT_EQ(e.getQP(), 27);
  // Compares addresses, not contents: the encoder borrows the configuration's table, so that
  // vector must neither be resized nor destroyed while the encoder settings are in use.
  EXPECT_EQ(e.getDQPs(), c.cfg.m_dQPs.data());
  EXPECT_EQ(e.getIntraPeriod(), 16);
  EXPECT_EQ(e.getDecodingRefreshType(), 2);
  EXPECT_EQ(e.getGOPSize(), 4);
  EXPECT_EQ(e.getMaxCUWidth(), 32u);
  EXPECT_EQ(e.getMaxCUHeight(), 32u);
  EXPECT_EQ(e.getMaxTotalCUDepth(), c.cfg.m_maxTotalCUDepth);
  // One less than the partition depth: 3 gives 2, which takes 32x32 blocks down to 8x8.
  EXPECT_EQ(e.getLog2DiffMaxMinCodingBlockSize(), 2u);
  EXPECT_EQ(e.getQuadtreeTULog2MaxSize(), 4u);
  EXPECT_EQ(e.getQuadtreeTULog2MinSize(), 3u);
  EXPECT_EQ(e.getQuadtreeTUMaxDepthIntra(), 2u);
  EXPECT_EQ(e.getQuadtreeTUMaxDepthInter(), 3u);
  EXPECT_TRUE(e.getLoopFilterDisable());
  EXPECT_FALSE(e.getLoopFilterOffsetInPPS());
  EXPECT_EQ(e.getLoopFilterBetaOffsetDiv2(), -2);
  EXPECT_EQ(e.getLoopFilterTcOffsetDiv2(), 3);
  EXPECT_FALSE(e.getSAO());
  EXPECT_EQ(e.getSaoEncodingRate(), 0.5);
  EXPECT_EQ(e.getMaxNumOffsetsPerPic(), 1000);
  EXPECT_EQ(e.getSearchRange(), 48);
  EXPECT_EQ(e.getBipredSearchRange(), 8);
  EXPECT_EQ(e.getMaxDeltaQP(), 2);
  EXPECT_EQ(e.getMaxCuDQPDepth(), 1);
  EXPECT_EQ(e.getCbQpOffset(), -3);
  EXPECT_EQ(e.getCrQpOffset(), 4);
  EXPECT_FALSE(e.getRDOQ());
  EXPECT_FALSE(e.getRDOQTS());
  EXPECT_TRUE(e.getSelectiveRDOQ());
  EXPECT_FALSE(e.getAMP());
  EXPECT_TRUE(e.getTransformSkip());
  EXPECT_TRUE(e.getTransformSkipFast());
  EXPECT_EQ(e.getTransformSkipLog2MaxSize(), 3u);
  EXPECT_TRUE(e.getPCMEnabledFlag());
  EXPECT_EQ(e.getPCMLog2MaxSize(), 4u);
  EXPECT_EQ(e.getPCMLog2MinSize(), 3u);
  EXPECT_TRUE(e.getPCMFilterDisableFlag());
  // The sense is inverted on the way: IntraReferenceSmoothing=0 must arrive as "disabled" being
  // true.
  EXPECT_TRUE(e.getIntraSmoothingDisabled());
  EXPECT_FALSE(e.getStrongIntraSmoothing());
  EXPECT_FALSE(e.getSignHideFlag());
  EXPECT_EQ(e.getMaxNumMergeCand(), 3u);
  EXPECT_EQ(e.getTMVPMode(), 2);
  EXPECT_TRUE(e.getWaveFrontSynchro());
  // The encoder stores the level less 2, so the option's 4 arrives as 2.
  EXPECT_EQ(e.getLog2ParallelMergeLevelMinus2(), 2);
  EXPECT_TRUE(e.getConstrainedIntraPred());
  EXPECT_TRUE(e.getTransquantBypassEnableFlag());
  EXPECT_EQ(e.getCostMode(), COST_LOSSLESS_CODING);
  EXPECT_EQ(e.getPictureHashMethod(), c.cfg.m_decodedPictureHashType);
  EXPECT_EQ(e.getMotionEstimationSearchMethod(), c.cfg.m_motionEstimationSearchMethod);
  EXPECT_EQ(e.getFastInterSearchMode(), c.cfg.m_fastInterSearchMode);
  // The two comparisons with the configuration above would also hold if both sides had stayed at
  // diamond search and disabled fast search, so these checks rule that out.
  EXPECT_NE(e.getMotionEstimationSearchMethod(), MESEARCH_DIAMOND);
  EXPECT_NE(e.getFastInterSearchMode(), FASTINTERSEARCH_DISABLED);
  EXPECT_TRUE(e.getVuiParametersPresent());
  EXPECT_EQ(e.getColourPrimaries(), 9);
  EXPECT_EQ(e.getMaxBytesPerPicDenom(), 5);
  EXPECT_EQ(e.getSummaryVerboseness(), 1u);
  EXPECT_FALSE(e.getSVMFastIntra());
  EXPECT_EQ(e.getSVMModelDir(), "models/a");
  // No option above sets the chroma format or the bit depths; these three checks cover the
  // defaults.
  EXPECT_EQ(e.getChromaFormatIdc(), CHROMA_420);
  EXPECT_EQ(e.getInternalBitDepth(CHANNEL_LUMA), 8);
  EXPECT_EQ(e.getInternalBitDepth(CHANNEL_CHROMA), 8);
  // Goes through all MAX_GOP entries although GOPSize is 4, so entries beyond the GOP in use must
  // match too.
  for (int i = 0; i < MAX_GOP; i++)
  {
    EXPECT_EQ(e.getGOPEntry(i).m_pocOffset, c.cfg.m_gopList[i].m_pocOffset) << i;
    EXPECT_EQ(e.getGOPEntry(i).m_sliceType, c.cfg.m_gopList[i].m_sliceType) << i;
  }
}

TEST(KestCfgCopyTest, DerivedValuesArriveAsDerived)
{
  // The second -wdt and -hgt override the shared source size. With automatic padding to multiples
  // of 8, 410 becomes 416 (6 columns added) and 236 becomes 240 (4 rows added).
  Copied c(withSource({"--InputBitDepth=8", "--InternalBitDepth=10", "--PCMEnabledFlag=1", "--Profile=main10",
                       "--LambdaModifier2=0.75", "--LambdaModifierI=0.5,0.6", "--ConformanceWindowMode=1", "-wdt",
                       "410", "-hgt", "236", "--SaoLumaOffsetBitShift=1"}));
  const TEncCfg& e = c.copy();
  EXPECT_EQ(e.getSourceWidth(), c.cfg.m_iSourceWidth);
  EXPECT_EQ(e.getSourceWidth() % 8, 0);
  EXPECT_EQ(e.getPad(0), c.cfg.m_iHorizontalPadding);
  EXPECT_EQ(e.getPad(1), c.cfg.m_iVerticalPadding);
  // Guards the comparisons above against passing with zero on both sides, as they would if the
  // width were still 416.
  EXPECT_GT(e.getPad(0), 0);
  EXPECT_EQ(e.getConfWinRight(), c.cfg.m_iConfWinRight);
  EXPECT_EQ(e.getConfWinBottom(), c.cfg.m_iConfWinBottom);
  EXPECT_EQ(e.getInternalBitDepth(CHANNEL_LUMA), 10);
  // PCM samples keep the input's precision when PCMInputBitDepthFlag is set (its default).
  EXPECT_EQ(e.getPCMBitDepth(CHANNEL_LUMA), 8);
  EXPECT_EQ(e.getPCMBitDepth(CHANNEL_CHROMA), 8);
  EXPECT_EQ(e.getProfile(), Profile::MAIN10);
  EXPECT_EQ(e.getLambdaModifier(2), 0.75);
  // Index 3 was not given, so it must keep the neutral factor; this also shows that the value for
  // index 2 did not land in a neighbouring entry.
  EXPECT_EQ(e.getLambdaModifier(3), 1.0);
  EXPECT_EQ(e.getIntraLambdaModifiers(), (std::vector<double>{0.5, 0.6}));
  EXPECT_EQ(e.getLog2SaoOffsetScale(CHANNEL_LUMA), 1);

  // With the flag off, PCM samples take the internal precision instead: 10 rather than the input's
  // 8.
  Copied internal(withSource({"--InputBitDepth=8", "--InternalBitDepth=10", "--PCMInputBitDepthFlag=0"}));
  EXPECT_EQ(internal.copy().getPCMBitDepth(CHANNEL_LUMA), 10);
}

TEST(KestCfgCopyTest, WindowsAlwaysArriveEnabled)
{
  Copied c(withSource({}));
  const TEncCfg& e = c.copy();
  // Both windows are flagged as present even when no offset was given, so a reader must look at
  // the offsets to tell whether anything is cropped.
  EXPECT_TRUE(e.getConformanceWindowEnabled());
  EXPECT_TRUE(e.getDefaultDisplayWindowEnabled());
  EXPECT_EQ(e.getConfWinLeft() + e.getConfWinRight() + e.getConfWinTop() + e.getConfWinBottom(), 0);

  Copied offsets(withSource({"--DefDispWinLeftOffset=2", "--DefDispWinBottomOffset=4"}));
  EXPECT_EQ(offsets.copy().getDefDispWinLeftOffset(), 2);
  EXPECT_EQ(offsets.enc.getDefDispWinBottomOffset(), 4);
}

TEST(KestCfgCopyTest, BoundaryFlagsAreSetWhereThereIsNoBoundary)
{
  // The two booleans are the flags expected in the encoder, which can differ from the options in
  // args.
  struct Case
  {
    std::vector<std::string> args;
    bool crossSlices;
    bool crossTiles;
  };
  // A flag given as 0 survives only where there is a boundary to apply it to. With SliceMode=0 or
  // a single tile it must arrive as true; with slices of 4 or two tile columns it stays false. The
  // rows with the flag at 1 show that a real boundary does not clear it.
  const std::vector<Case> cases = {
      {{"--SliceMode=0", "--LFCrossSliceBoundaryFlag=0"}, true, true},
      {{"--SliceMode=1", "--SliceArgument=4", "--LFCrossSliceBoundaryFlag=0"}, false, true},
      {{"--SliceMode=1", "--SliceArgument=4", "--LFCrossSliceBoundaryFlag=1"}, true, true},
      {{"--LFCrossTileBoundaryFlag=0"}, true, true},
      {{"--NumTileColumnsMinus1=1", "--TileUniformSpacing=1", "--LFCrossTileBoundaryFlag=0"}, true, false},
      {{"--NumTileRowsMinus1=1", "--TileUniformSpacing=1", "--LFCrossTileBoundaryFlag=1"}, true, true},
  };
  for (const Case& k : cases)
  {
    Copied c(withSource(k.args));
    const TEncCfg& e = c.copy();
    EXPECT_EQ(e.getLFCrossSliceBoundaryFlag(), k.crossSlices) << k.args[0];
    EXPECT_EQ(e.getLFCrossTileBoundaryFlag(), k.crossTiles) << k.args[0];
  }
}

TEST(KestCfgCopyTest, ExplicitTileSizesArriveOnlyWithoutUniformSpacing)
{
  // The widths fit the column count, so it is the uniform spacing that makes the list arrive
  // empty.
  Copied uniform(withSource({"--NumTileColumnsMinus1=2", "--TileUniformSpacing=1", "--TileColumnWidthArray=2,3"}));
  EXPECT_TRUE(uniform.copy().getTileColumnWidths().empty());
  EXPECT_TRUE(uniform.enc.getTileRowHeights().empty());

  // One size fewer than the number of tiles is listed, the last tile taking the rest: of 7 CTU
  // columns 2 and 3 are listed, leaving 2; of 4 rows 2 are listed, leaving 2.
  Copied explicitSizes(withSource({"--NumTileColumnsMinus1=2", "--NumTileRowsMinus1=1", "--TileUniformSpacing=0",
                                   "--TileColumnWidthArray=2,3", "--TileRowHeightArray=2"}));
  const TEncCfg& e = explicitSizes.copy();
  EXPECT_EQ(e.getNumTileColumnsMinus1(), 2);
  EXPECT_EQ(e.getNumTileRowsMinus1(), 1);
  EXPECT_EQ(e.getTileColumnWidths(), (std::vector<int>{2, 3}));
  EXPECT_EQ(e.getTileRowHeights(), (std::vector<int>{2}));
}

TEST(KestCfgCopyTest, ImpossibleTileLayoutEndsTheCopy)
{
  // 416 samples make 7 CTUs of 64.
  Copied c(withSource({"--NumTileColumnsMinus1=7", "--TileUniformSpacing=1"}));
  // Eight columns cannot each get a CTU out of 7. The copy ends the process, so it runs in a
  // death-test child, while parsing and derivation have already succeeded outside the checked
  // statement.
  EXPECT_EXIT(c.copy(), testing::ExitedWithCode(1), "");
}

TEST(KestCfgCopyTest, VideoParameterSetFollowsTheTemporalLayers)
{
  for (int layers : {1, 3})
  {
    Copied c(withSource({}));
    // Set directly on the configuration after derivation and before copy(), so the test controls
    // the layer count without building a GOP structure that would yield it. A fresh Copied per
    // pass keeps the layer counts apart.
    c.cfg.m_maxTempLayer = layers;
    for (int i = 0; i < MAX_TLAYER; i++)
    {
      c.cfg.m_maxDecPicBuffering[i] = 2 + i;
      c.cfg.m_numReorderPics[i] = i;
    }
    const TEncCfg& e = c.copy();
    const TComVPS& vps = *e.getVPS();
    EXPECT_EQ(vps.getMaxTLayers(), uint32_t(layers));
    // Nesting is signalled only for a single temporal layer: true for 1, false for 3.
    EXPECT_EQ(vps.getTemporalNestingFlag(), layers == 1);
    EXPECT_EQ(vps.getMaxLayers(), 1u);
    EXPECT_EQ(e.getMaxTempLayer(), layers);
    // Every layer's entry is checked, also those above the layer count in use. The distinct values
    // 2 + i and i would expose entries that were shifted or swapped between the two tables.
    for (uint32_t i = 0; i < MAX_TLAYER; i++)
    {
      EXPECT_EQ(vps.getDpbSizeForLayer(i), int(2 + i));
      EXPECT_EQ(vps.getReorderPictureCount(i), int(i));
      EXPECT_EQ(e.getMaxDecPicBuffering(int(i)), int(2 + i));
      EXPECT_EQ(e.getNumReorderPics(int(i)), int(i));
    }
  }
}

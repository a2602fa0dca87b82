/*
 * Checks how KestCfg turns parsed options into final settings: defaults that depend on other
 * options, profile constraints, per-picture QP offsets, padding, tile lists, SEI tables and coding
 * depths. Derived parses and derives in its constructor, and most tests then read fields of its
 * cfg. Bad input falls in two groups: some values make the derivation end the process, which the
 * tests observe with EXPECT_EXIT, while others must pass through without a crash so that later
 * checks can report them. Small input files are written to the test temp directory where the
 * number of available pictures matters.
 */
#include "Kestrun/KestCfg.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace
{
// Parses "kestrun" followed by the arguments and derives the settings.
struct Derived
{
  explicit Derived(const std::vector<std::string>& args)
  {
    std::vector<const char*> argv = {"kestrun"};
    for (const std::string& arg : args)
    {
      argv.push_back(arg.c_str());
    }
    // A non-fatal check, since ASSERT macros do not compile in a constructor. In the exit tests
    // this whole constructor runs in the child process.
    EXPECT_TRUE(cfg.parseOptions(static_cast<int>(argv.size()), argv.data(), raw));
    cfg.deriveSettings(raw);
  }
  KestCfg cfg;
  KestRawOptions raw;
};

std::string writeFile(const std::string& name, const std::string& text)
{
  const std::string path = testing::TempDir() + name;
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before its path is handed out. An existing file of that name is overwritten.
  std::ofstream(path) << text;
  return path;
}

TEST(KestCfgDeriveTest, BitDepthsDefaultToOneAnother)
{
  // One option must spread to all seven other depths, luma and chroma alike.
  const Derived all10({"--InputBitDepth=10"});
  for (int depth : {all10.cfg.m_iMSBExtendedBitDepth, all10.cfg.m_iMSBExtendedBitDepthC, all10.cfg.m_iInternalBitDepth,
                    all10.cfg.m_iInternalBitDepthC, all10.cfg.m_iInputBitDepthC, all10.cfg.m_iOutputBitDepth,
                    all10.cfg.m_iOutputBitDepthC})
  {
    EXPECT_EQ(depth, 10);
  }
  // Binding a reference to a member of the temporary keeps the whole Derived alive until the end
  // of the test. This works only for direct member access; a reference returned by a member
  // function would dangle.
  const KestCfg& mixed = Derived({"--InputBitDepth=8", "--InternalBitDepth=10"}).cfg;
  // Shows which depth each default follows: the extended and chroma input depths take the input's
  // 8, while the chroma internal depth and both output depths take the internal 10.
  EXPECT_EQ(mixed.m_iMSBExtendedBitDepth, 8);
  EXPECT_EQ(mixed.m_iMSBExtendedBitDepthC, 8);
  EXPECT_EQ(mixed.m_iInternalBitDepthC, 10);
  EXPECT_EQ(mixed.m_iInputBitDepthC, 8);
  EXPECT_EQ(mixed.m_iOutputBitDepth, 10);
  EXPECT_EQ(mixed.m_iOutputBitDepthC, 10);
}

TEST(KestCfgDeriveTest, ChromaFormats)
{
  EXPECT_EQ(Derived({"--InputChromaFormat=422"}).cfg.m_chromaFormatIdc, CHROMA_422);
  const KestCfg& coded420 = Derived({"--InputChromaFormat=422", "--ChromaFormatIDC=420"}).cfg;
  EXPECT_EQ(coded420.m_inputChromaFormat, CHROMA_422);
  EXPECT_EQ(coded420.m_chromaFormatIdc, CHROMA_420);
  // An unknown format does not stop the derivation; it becomes NUM_CHROMA_FORMAT, a value outside
  // the real formats that later checks can recognise.
  EXPECT_EQ(Derived({"--ChromaFormatIDC=421"}).cfg.m_chromaFormatIdc, NUM_CHROMA_FORMAT);
}

// Options together with the profile and constraints they must produce; bitDepth and chroma are the
// derived limits, not the format of the input.
struct ProfileCase
{
  std::vector<std::string> args;
  Profile::Name profile;
  uint32_t bitDepth;
  ChromaFormatIdc chroma;
  bool intra;
  bool onePicture;
};

TEST(KestCfgDeriveTest, ProfilesSetTheirConstraints)
{
  // Named range-extension profiles fix their limits by name. main-RExt works them out from the
  // tools and input: alone it gives 12 bits 4:2:0, chroma QP adjustment gives 10 bits 4:2:2,
  // implicit residual DPCM 4:4:4, extended precision 16 bits, and 10-bit monochrome input is
  // raised to 12. Limits given as a pair are taken as they are. main10 stays at 10 bits despite a
  // requested 12, while main keeps its 8 bits but takes 4:4:4 from the input.
  const std::vector<ProfileCase> cases = {
      {{"--Profile=main_422_10"}, Profile::MAINREXT, 10, CHROMA_422, false, false},
      {{"--Profile=main_444_16_intra"}, Profile::MAINREXT, 16, CHROMA_444, true, false},
      {{"--Profile=main_444_16_still_picture"}, Profile::MAINREXT, 16, CHROMA_444, true, true},
      {{"--Profile=main_444_still_picture"}, Profile::MAINREXT, 8, CHROMA_444, false, true},
      {{"--Profile=monochrome12"}, Profile::MAINREXT, 12, CHROMA_400, false, false},
      {{"--Profile=main-RExt"}, Profile::MAINREXT, 12, CHROMA_420, false, false},
      {{"--Profile=main-RExt", "--MaxCUChromaQpAdjustmentDepth=0"}, Profile::MAINREXT, 10, CHROMA_422, false, false},
      {{"--Profile=main-RExt", "--ImplicitResidualDPCM=1", "--InputBitDepth=10"},
       Profile::MAINREXT,
       10,
       CHROMA_444,
       false,
       false},
      {{"--Profile=main-RExt", "--ExtendedPrecision=1"}, Profile::MAINREXT, 16, CHROMA_444, false, false},
      {{"--Profile=main-RExt", "--InputChromaFormat=400", "--InputBitDepth=10"},
       Profile::MAINREXT,
       12,
       CHROMA_400,
       false,
       false},
      {{"--Profile=main-RExt", "--MaxBitDepthConstraint=12", "--MaxChromaFormatConstraint=422"},
       Profile::MAINREXT,
       12,
       CHROMA_422,
       false,
       false},
      {{"--Profile=high-throughput-RExt"}, Profile::HIGHTHROUGHPUTREXT, 16, CHROMA_444, false, false},
      {{"--Profile=main10", "--MaxBitDepthConstraint=12"}, Profile::MAIN10, 10, CHROMA_420, false, false},
      {{"--Profile=main", "--InputChromaFormat=444"}, Profile::MAIN, 8, CHROMA_444, false, false},
  };
  for (const ProfileCase& test : cases)
  {
    const KestCfg& cfg = Derived(test.args).cfg;
    EXPECT_EQ(cfg.m_profile, test.profile) << test.args[0];
    // Several rows share main-RExt as their first argument, so the last argument is printed to
    // tell them apart.
    EXPECT_EQ(cfg.m_bitDepthConstraint, test.bitDepth) << test.args.back();
    EXPECT_EQ(cfg.m_chromaFormatConstraint, test.chroma) << test.args.back();
    EXPECT_EQ(cfg.m_bIntraConstraintFlag, test.intra) << test.args[0];
    EXPECT_EQ(cfg.m_bOnePictureOnlyConstraintFlag, test.onePicture) << test.args[0];
  }
}

TEST(KestCfgDeriveTest, ProfileConstraintErrorsStop)
{
  // Rejected although 10 is the very depth this profile implies: giving a limit beside a named
  // profile is the error, not a mismatch in value.
  EXPECT_EXIT(Derived({"--Profile=main_422_10", "--MaxBitDepthConstraint=10"}), testing::ExitedWithCode(1),
              "Error: The bit depth and chroma format constraints are not used when an explicit RExt profile");
  // Only the bit depth is given, so the pair is half specified.
  EXPECT_EXIT(Derived({"--Profile=main-RExt", "--MaxBitDepthConstraint=10"}), testing::ExitedWithCode(1),
              "must either both be specified or both be configured automatically");
  // Applies to flags given with main-RExt; the named profile main_444_still_picture above sets the
  // one-picture flag without the intra flag.
  EXPECT_EXIT(Derived({"--Profile=main-RExt", "--OnePictureOnlyConstraintFlag=1"}), testing::ExitedWithCode(1),
              "Error: Intra constraint flag must be true when one_picture_only_constraint_flag is true");
}

TEST(KestCfgDeriveTest, ModeNumbersOutsideTheirRangesStop)
{
  // These numbers are turned into enumerators, so a value outside the range has to stop here.
  // Slice mode is tried below its range with -1, the others above theirs with 4.
  EXPECT_EXIT(Derived({"--SEIDecodedPictureHash=4"}), testing::ExitedWithCode(1), "Error: bad checksum mode");
  EXPECT_EXIT(Derived({"--SliceMode=-1"}), testing::ExitedWithCode(1), "Error: bad slice mode");
  EXPECT_EXIT(Derived({"--SliceSegmentMode=4"}), testing::ExitedWithCode(1), "Error: bad slice segment mode");
  EXPECT_EXIT(Derived({"--FEN=4"}), testing::ExitedWithCode(1),
              "tmpFastInterSearchMode>=0 && tmpFastInterSearchMode<=FASTINTERSEARCH_MODE3");
  EXPECT_EXIT(Derived({"--FastSearch=4"}), testing::ExitedWithCode(1),
              "tmpMotionEstimationSearchMethod<MESEARCH_NUMBER_OF_METHODS");
  EXPECT_EQ(Derived({"--SEIDecodedPictureHash=1"}).cfg.m_decodedPictureHashType, HASHTYPE_MD5);
  EXPECT_EQ(Derived({"--SEIDecodedPictureHash=0"}).cfg.m_decodedPictureHashType, HASHTYPE_NONE);
  // 3 is still accepted where 4 was refused, which pins the upper edge of the range.
  EXPECT_EQ(Derived({"--FastSearch=3"}).cfg.m_motionEstimationSearchMethod, MESEARCH_DIAMOND_ENHANCED);
}

// An 8x8 4:2:0 8-bit input file of `pictures` pictures, as options naming it and its size.
std::vector<std::string> inputOf(int pictures)
{
  // One 8x8 4:2:0 picture at 8 bits takes 64 luma bytes plus two 4x4 chroma planes of 16, 96 in
  // all. The count is part of the file name, so inputs of different lengths in one test do not
  // overwrite each other.
  const std::string path = writeFile("pictures-" + std::to_string(pictures) + ".yuv", std::string(96 * pictures, 'x'));
  return {"--InputFile=" + path, "--SourceWidth=8", "--SourceHeight=8"};
}

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more)
{
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST(KestCfgDeriveTest, FractionalQpSwitchesOnceAtAGopBoundary)
{
  // A QP of 30.5 means 30 for the first part of the sequence and 31 for the rest. Half of 10
  // pictures would switch at 5, but the change has to fall on a GOP boundary, here 4. The table
  // holds pictures + GOP size + 1 entries: 10 + 4 + 1 = 15.
  const KestCfg& cfg = Derived(with(inputOf(10), {"--QP=30.5", "--FramesToBeEncoded=10", "--GOPSize=4"})).cfg;
  EXPECT_EQ(cfg.m_iQP, 30);
  ASSERT_EQ(cfg.m_dQPs.size(), 15u);
  EXPECT_EQ(cfg.m_dQPs, (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));

  const KestCfg& negative = Derived(with(inputOf(10), {"--QP=-1.5", "--FramesToBeEncoded=4"})).cfg;
  // The integer part is cut toward zero, so -1.5 gives -1 and not -2, and no entry is raised. Four
  // pictures with a GOP of 1 make 4 + 1 + 1 = 6 entries.
  EXPECT_EQ(negative.m_iQP, -1);
  EXPECT_EQ(negative.m_dQPs, std::vector<int>(6, 0));

  // A GOP size the checks reject must reach them.
  const KestCfg& noGop = Derived(with(inputOf(10), {"--QP=30.5", "--FramesToBeEncoded=10", "--GOPSize=0"})).cfg;
  // With no GOP boundary to align to there is no switch, and the size is 10 + 0 + 1.
  EXPECT_EQ(noGop.m_dQPs, std::vector<int>(11, 0));
  // A negative sum, -5 + 1 + 1, must give an empty table instead of being used as a huge unsigned
  // size.
  EXPECT_TRUE(Derived({"--FramesToBeEncoded=-5", "--GOPSize=1"}).cfg.m_dQPs.empty());
  // Adding 1 to this GOP size already exceeds the int range, and the table is expected to be
  // empty.
  EXPECT_TRUE(Derived(with(inputOf(10), {"--GOPSize=2147483647"})).cfg.m_dQPs.empty());
}

TEST(KestCfgDeriveTest, PerPictureQpsCoverOnlyThePicturesTheInputHolds)
{
  // The switch stays where the requested count puts it; the table ends with the input.
  const KestCfg& shorter = Derived(with(inputOf(6), {"--QP=30.5", "--FramesToBeEncoded=10", "--GOPSize=4"})).cfg;
  // Six pictures are available, so the size is 6 + 4 + 1 = 11, yet the switch is still computed
  // from the requested 10 and stays at 4.
  EXPECT_EQ(shorter.m_dQPs, (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1}));
  const KestCfg& skipped =
      Derived(with(inputOf(6), {"--QP=30.5", "--FramesToBeEncoded=10", "--GOPSize=4", "--FrameSkip=4"})).cfg;
  // Skipping 4 of the 6 pictures leaves 2, giving 2 + 4 + 1 = 7 entries.
  EXPECT_EQ(skipped.m_dQPs, (std::vector<int>{0, 0, 0, 0, 1, 1, 1}));
  const KestCfg& fields =
      Derived(with(inputOf(3), {"--QP=30.5", "--FramesToBeEncoded=5", "--GOPSize=4", "--FieldCoding=1"})).cfg;
  // Field coding doubles both counts: 5 requested frames are 10 fields, which keeps the switch at
  // 4, and 3 stored frames are 6 fields, hence 6 + 4 + 1 entries.
  EXPECT_EQ(fields.m_dQPs, (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1}));

  const KestCfg& absurd = Derived(with(inputOf(2), {"--QP=30.5", "--FramesToBeEncoded=2147483647"})).cfg;
  // Sized by the 2 pictures in the file, 2 + 1 + 1, not by the request, which would need billions
  // of entries. The switch point lies far beyond the table, so all entries are zero.
  EXPECT_EQ(absurd.m_dQPs, std::vector<int>(4, 0));
  // An input that cannot be opened counts as holding no pictures, leaving 0 + 1 + 1 entries.
  // Derivation does not stop for it.
  EXPECT_EQ(Derived({"--FramesToBeEncoded=2147483647", "--InputFile=/nonexistent/input.yuv"}).cfg.m_dQPs.size(), 2u);
}

TEST(KestCfgDeriveTest, DeltaQpFileReplacesTheEntriesItHolds)
{
  // Two values with a trailing blank and newline, which must not be mistaken for a malformed third
  // value.
  const std::string file = writeFile("dqp.txt", "3\n-2 \n");
  const KestCfg& cfg = Derived({"--QP=30.5", "--FramesToBeEncoded=10", "--GOPSize=4", "--dQPFile=" + file}).cfg;
  EXPECT_EQ(cfg.m_dQPs[0], 3);
  EXPECT_EQ(cfg.m_dQPs[1], -2);
  // Entries after the end of the file keep what the fractional QP gave them: 0 before the switch
  // at picture 4 and 1 from there on.
  EXPECT_EQ(cfg.m_dQPs[2], 0);
  EXPECT_EQ(cfg.m_dQPs[4], 1);

  EXPECT_EXIT(Derived({"--FramesToBeEncoded=3", "--dQPFile=/nonexistent/dqp.txt"}), testing::ExitedWithCode(1),
              "Error: the dQP file /nonexistent/dqp.txt cannot be opened");
  // The word in the middle must be reported rather than taken as the end of the list, which would
  // silently drop the 2 after it.
  const std::string bad = writeFile("dqp-bad.txt", "1 x 2\n");
  EXPECT_EXIT(Derived({"--FramesToBeEncoded=3", "--dQPFile=" + bad}), testing::ExitedWithCode(1),
              "holds a value that is not a number");
}

TEST(KestCfgDeriveTest, SaoOffsetScaleFollowsBitDepthAndQp)
{
  // A shift of -1 asks for a derived one. At 12 bits both QP 37 and QP 22 give 2, and the low QP
  // 10 gives 0; at 10 bits the result is 0. A shift given explicitly, such as 3, is used
  // unchanged. Index 0 is luma and index 1 chroma.
  EXPECT_EQ(Derived({"--SaoLumaOffsetBitShift=-1", "--InternalBitDepth=12", "--QP=37"}).cfg.m_log2SaoOffsetScale[0], 2);
  EXPECT_EQ(Derived({"--SaoLumaOffsetBitShift=-1", "--InternalBitDepth=12", "--QP=22"}).cfg.m_log2SaoOffsetScale[0], 2);
  EXPECT_EQ(Derived({"--SaoLumaOffsetBitShift=-1", "--InternalBitDepth=12", "--QP=10"}).cfg.m_log2SaoOffsetScale[0], 0);
  EXPECT_EQ(Derived({"--SaoChromaOffsetBitShift=-1", "--InternalBitDepth=10"}).cfg.m_log2SaoOffsetScale[1], 0);
  EXPECT_EQ(Derived({"--SaoChromaOffsetBitShift=3"}).cfg.m_log2SaoOffsetScale[1], 3);
}

TEST(KestCfgDeriveTest, ConformanceWindowAndFieldSizes)
{
  // Both sizes are already multiples of 8, so automatic padding must add nothing.
  const KestCfg& exact = Derived({"--ConformanceWindowMode=1", "--SourceWidth=1920", "--SourceHeight=1080"}).cfg;
  EXPECT_EQ(exact.m_iSourceHeight, 1080);
  EXPECT_EQ(exact.m_iConfWinBottom, 0);

  // 1916 is filled up to 1920 and 1082 to 1088; the added 4 columns and 6 rows are cropped again
  // by the conformance window.
  const KestCfg& padded = Derived({"--ConformanceWindowMode=1", "--SourceWidth=1916", "--SourceHeight=1082"}).cfg;
  EXPECT_EQ(padded.m_iSourceWidth, 1920);
  EXPECT_EQ(padded.m_iConfWinRight, 4);
  EXPECT_EQ(padded.m_iHorizontalPadding, 4);
  EXPECT_EQ(padded.m_iSourceHeight, 1088);
  EXPECT_EQ(padded.m_iConfWinBottom, 6);
  EXPECT_EQ(padded.m_iVerticalPadding, 6);

  const KestCfg& fields = Derived({"--FieldCoding=1", "--SourceHeight=1080", "--FramesToBeEncoded=10"}).cfg;
  // Each frame becomes two fields of half the height, so the picture count doubles while
  // m_sourceFrameHeight keeps the full height.
  EXPECT_EQ(fields.m_iSourceHeight, 540);
  EXPECT_EQ(fields.m_sourceFrameHeight, 1080);
  EXPECT_EQ(fields.m_iFramesToBeEncoded, 20);

  const KestCfg& fieldPad =
      Derived({"--FieldCoding=1", "--ConformanceWindowMode=1", "--SourceWidth=64", "--SourceHeight=1084"}).cfg;
  // Padding is worked out per field: 1084 / 2 = 542 goes up to 544, so the window crops 2 rows of
  // each field. The padding and the frame height are counted per frame, hence 4 rows and 1088.
  EXPECT_EQ(fieldPad.m_iSourceHeight, 544);
  EXPECT_EQ(fieldPad.m_iConfWinBottom, 2);
  EXPECT_EQ(fieldPad.m_iVerticalPadding, 4);
  EXPECT_EQ(fieldPad.m_sourceFrameHeight, 1088);

  const KestCfg& explicitPad =
      Derived({"--ConformanceWindowMode=2", "--SourceWidth=100", "--HorizontalPadding=4", "--ConfWinLeft=2"}).cfg;
  // In mode 2 the given padding is added to the width, 100 + 4, and becomes the right window
  // offset, while the left offset given by the user is kept.
  EXPECT_EQ(explicitPad.m_iSourceWidth, 104);
  EXPECT_EQ(explicitPad.m_iConfWinRight, 4);
  EXPECT_EQ(explicitPad.m_iConfWinLeft, 2);

  // Without a window mode, offsets and padding given on the command line are reset to zero.
  const KestCfg& none = Derived({"--ConfWinLeft=8", "--HorizontalPadding=8"}).cfg;
  EXPECT_EQ(none.m_iConfWinLeft, 0);
  EXPECT_EQ(none.m_iHorizontalPadding, 0);

  // A partition depth of 0 is the checks' to report: no padding, no crash.
  const KestCfg& depth0 =
      Derived({"--ConformanceWindowMode=1", "--MaxPartitionDepth=0", "--SourceWidth=1916", "--SourceHeight=1080"}).cfg;
  EXPECT_EQ(depth0.m_iSourceWidth, 1916);

  // An invalid chroma format is the checks' to report too: the derivation pads without it.
  const KestCfg& badFormat = Derived({"--ConformanceWindowMode=1", "--ChromaFormatIDC=421"}).cfg;
  EXPECT_EQ(badFormat.m_chromaFormatIdc, NUM_CHROMA_FORMAT);
}

TEST(KestCfgDeriveTest, TileSizesMustMatchTheirCounts)
{
  // Four columns need three widths, the last column taking what remains.
  const KestCfg& cfg = Derived({"--NumTileColumnsMinus1=3", "--TileColumnWidthArray=3,4,5"}).cfg;
  EXPECT_EQ(cfg.m_tileColumnWidths, (std::vector<int>{3, 4, 5}));
  // The same short list that ends the process below is accepted here, because uniform spacing
  // drops the list before its length matters.
  EXPECT_TRUE(Derived({"--NumTileColumnsMinus1=3", "--TileColumnWidthArray=3,4", "--TileUniformSpacing=1"})
                  .cfg.m_tileColumnWidths.empty());
  EXPECT_EXIT(Derived({"--NumTileColumnsMinus1=3", "--TileColumnWidthArray=3,4"}), testing::ExitedWithCode(1), "");
  EXPECT_EXIT(Derived({"--NumTileRowsMinus1=1", "--TileRowHeightArray=3,4"}), testing::ExitedWithCode(1), "");
}

TEST(KestCfgDeriveTest, SeiTablesFromLists)
{
  // The option holds the count less one, so 4 means five points. No lists are given, so the three
  // default pairs are used and the missing ones are filled with 1 on the input side and 0 on the
  // output side.
  const KestCfg& knee = Derived({"--SEIKneeFunctionInfo=1", "--SEIKneeFunctionNumKneePointsMinus1=4"}).cfg;
  EXPECT_EQ(knee.m_kneeInputPoints, (std::vector<int>{600, 800, 900, 1, 1}));
  EXPECT_EQ(knee.m_kneeOutputPoints, (std::vector<int>{100, 250, 450, 0, 0}));

  // Each list fills the sets in order. The flag list has a single value, so the second set's flag
  // stays false.
  const KestCfg& timeCode = Derived({"--SEITimeCodeEnabled=1", "--SEITimeCodeNumClockTs=5",
                                     "--SEITimeCodeSecondsValue=1 2 3", "--SEITimeCodeTimeStampFlag=1"})
                                .cfg;
  EXPECT_EQ(timeCode.m_timeCodeSets[2].secondsValue, 3);
  EXPECT_TRUE(timeCode.m_timeCodeSets[0].clockTimestampFlag);
  EXPECT_FALSE(timeCode.m_timeCodeSets[1].clockTimestampFlag);

  // The default lists are flat sequences of coordinate pairs: [0][1] is the second value of the
  // first pair and [2][0] the first value of the third.
  const KestCfg& mastering = Derived({"--SEIMasteringDisplayColourVolume=1"}).cfg;
  EXPECT_EQ(mastering.m_masteringDisplayPrimaries[0][1], 50000);
  EXPECT_EQ(mastering.m_masteringDisplayPrimaries[2][0], 50000);
  EXPECT_EQ(mastering.m_masteringDisplayWhitePoint[1], 16667);

  const KestCfg& table = Derived({"--SEIToneMappingInfo=1", "--SEIToneMapModelId=2", "--SEIToneMapTargetBitDepth=4",
                                  "--SEIToneMapStartOfCodedInterval=5 6"})
                             .cfg;
  // The table has one entry per target code value, 1 << 4 = 16; the two listed values come first
  // and the rest are zero.
  ASSERT_EQ(table.m_toneMapStartOfCodedInterval.size(), 16u);
  EXPECT_EQ(table.m_toneMapStartOfCodedInterval[1], 6);
  EXPECT_EQ(table.m_toneMapStartOfCodedInterval[15], 0);
  // A depth of 255 cannot be used as a shift count for the table size, so it has to be refused
  // before the table is allocated.
  EXPECT_EXIT(Derived({"--SEIToneMappingInfo=1", "--SEIToneMapModelId=2", "--SEIToneMapTargetBitDepth=255",
                       "--SEIToneMapStartOfCodedInterval=5"}),
              testing::ExitedWithCode(1), "Error: SEIToneMapTargetBitDepth");

  const KestCfg& pivots = Derived({"--SEIToneMappingInfo=1", "--SEIToneMapModelId=3", "--SEIToneMapNumPivots=3",
                                   "--SEIToneMapCodedPivotValue=1 2", "--SEIToneMapTargetPivotValue=7"})
                              .cfg;
  // Both pivot lists are brought to the announced count of 3 by adding zeros, whatever number of
  // values each was given.
  EXPECT_EQ(pivots.m_toneMapCodedPivotValues, (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(pivots.m_toneMapTargetPivotValues, (std::vector<int>{7, 0, 0}));
}

struct DepthCase
{
  std::vector<std::string> args;
  uint32_t totalDepth;
};

TEST(KestCfgDeriveTest, TotalCuDepthReachesTheMinimumTransformSize)
{
  // Halving 64 down to a 4x4 transform takes 4 steps, whatever the partition depth; starting from
  // 32 it takes 3. A minimum transform of 8 is reached after 3 steps, but 4:2:2 then needs one
  // more level, giving 4. With a minimum of 4, 4:2:2 adds nothing.
  const std::vector<DepthCase> cases = {
      {{"--QP=30"}, 4},
      {{"--MaxPartitionDepth=3"}, 4},
      {{"--MaxPartitionDepth=2"}, 4},
      {{"-s", "32", "--MaxPartitionDepth=3"}, 3},
      {{"--InputChromaFormat=422", "--QuadtreeTULog2MinSize=3", "--MaxPartitionDepth=3"}, 4},
      {{"--InputChromaFormat=422", "--QuadtreeTULog2MinSize=2"}, 4},
  };
  for (const DepthCase& test : cases)
  {
    // A named, non-const object is needed here because the depths are computed by a separate call
    // that modifies the configuration after deriveSettings has run.
    Derived derived(test.args);
    derived.cfg.deriveCuDepths();
    EXPECT_EQ(derived.cfg.m_maxTotalCUDepth, test.totalDepth) << test.args.back();
    // The partition depth counts the largest block as level one, so the size difference is one
    // less, for example 3 levels give 2.
    EXPECT_EQ(derived.cfg.m_log2DiffMaxMinCodingBlockSize, derived.cfg.m_uiMaxPartitionDepth - 1);
  }
}
} // namespace

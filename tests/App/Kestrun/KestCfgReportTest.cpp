/*
 * Takes a KestCfg through scan, derivation and printing, then searches the captured report for
 * expected lines. The same suite checks the functions that name and number profiles, and a
 * separate one checks the rule that decides whether asymmetric partitions fit the partition units.
 * The report text is compared literally, spacing and spelling included, so a change in the
 * printing code has to be matched here.
 */
#include "Kestrun/KestCfg.h"
#include "Kestrun/KestCfgChecks.h"
#include "Kestrun/KestCfgReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The report of "kestrun" followed by the arguments, after the derived settings.
std::string reportOf(const std::vector<std::string>& args)
{
  // The fixed input file keeps the list from being empty, which would only print the help, so
  // reportOf({}) yields a report of the defaults.
  std::vector<const char*> argv = {"kestrun", "--InputFile=in.yuv"};
  for (const std::string& arg : args)
  {
    argv.push_back(arg.c_str());
  }
  KestCfg cfg;
  KestRawOptions raw;
  EXPECT_TRUE(cfg.parseOptions(static_cast<int>(argv.size()), argv.data(), raw));
  cfg.deriveSettings(raw);
  cfg.deriveCuDepths();
  // Capturing starts after the scan and both derivation steps, so the text holds only what
  // printParameters writes.
  testing::internal::CaptureStdout();
  cfg.printParameters();
  return testing::internal::GetCapturedStdout();
}

// A piece may span several lines, in which case it also proves that they follow each other
// directly.
bool holds(const std::string& text, const std::string& piece)
{
  return text.find(piece) != std::string::npos;
}

TEST(KestCfgReportTest, LinesFollowTheSettings)
{
  // The range is inclusive: 10 skipped and 30 coded end at 10 + 30 - 1 = 39.
  EXPECT_TRUE(holds(reportOf({"--FrameSkip=10", "--FramesToBeEncoded=30"}),
                    "Frame/Field                            : Frame based coding\n"
                    "Frame index                            : 10 - 39 (30 frames)\n"));
  // Each frame counts as two fields, so 30 frames give 60 fields, numbered 0 to 59.
  EXPECT_TRUE(holds(reportOf({"--FieldCoding=1", "--FramesToBeEncoded=30", "--TopFieldFirst=1"}),
                    "Field index                            : 0 - 59 (60 fields)\n"
                    "Field Order                            : Top field first\n"));
  EXPECT_TRUE(holds(reportOf({"--Profile=main_444_16"}),
                    "Profile                                : main-RExt (main_444_16 [NON STANDARD])\n"));
  EXPECT_TRUE(holds(reportOf({"--Profile=main_422_10_intra"}),
                    "Profile                                : main-RExt (main_422_10_intra)\n"));
  EXPECT_TRUE(holds(reportOf({"--Profile=main10"}), "Profile                                : main10\n"));
  EXPECT_TRUE(holds(reportOf({"--SVMFastIntra=0", "--SVMModelDir=models"}),
                    "SVM fast intra partitioning            : Disabled\n"
                    "SVM model directory                    : models\n"));
  // The fullness is not among the arguments, so 0.90 is its default.
  EXPECT_TRUE(holds(reportOf({"--RateControl=1", "--RCCpbSaturation=1", "--RCCpbSize=5000"}),
                    "CpbSize                                : 5000\n"
                    "InitalCpbFullness                      : 0.90\n"));
  // Without rate control its lines must be missing altogether.
  EXPECT_FALSE(holds(reportOf({}), "TargetBitrate"));
}

TEST(KestCfgReportTest, ToolLine)
{
  const std::string bypass = reportOf({"--TransquantBypassEnableFlag=1", "--CUTransquantBypassFlagForce=1"});
  // The lack of a blank between "=1" and "WPP" is part of the expected output.
  EXPECT_TRUE(holds(bypass, "PCM:0 TransQuantBypassEnabled: =1WPP:0 "));
  // A height of 240 covers 240 / 64 = 3.75, so 4 rows of 64-sample CTUs, which gives the 4
  // wavefront substreams expected below.
  const std::string slices = reportOf({"--SliceMode=1", "--SliceArgument=12", "--WaveFrontSynchro=1",
                                       "--SourceHeight=240", "--MSBExtendedBitDepth=8", "--InternalBitDepth=10"});
  EXPECT_TRUE(holds(slices, "TOOL CFG: IBD:1 "));
  EXPECT_TRUE(holds(slices, "Slice: M=1 A=12 SliceSegment: M=0 CIP:0 "));
  EXPECT_TRUE(holds(slices, "PME:2  WaveFrontSynchro:1 WaveFrontSubstreams:4 ScalingList:0 "));
  const std::string end = " SignBitHidingFlag:1 RecalQP:0\n\n";
  // Compares the tail, so nothing may be printed after the tool line except one empty line.
  EXPECT_EQ(slices.substr(slices.size() - end.size()), end);
}

TEST(KestCfgReportTest, ProfileNames)
{
  EXPECT_EQ(profileToString(0), "none");
  EXPECT_EQ(profileToString(3), "main-still-picture");
  EXPECT_EQ(profileToString(5), "high-throughput-RExt");
  // The call ends the process, so it runs in a child process; the text is matched as a pattern
  // against its error output. 6 is the first value past the last name tested above.
  EXPECT_EXIT(profileToString(6), testing::ExitedWithCode(1), "ERROR: Unknown profile \"6\" in profileToString");
  EXPECT_EQ(rextProfileValue(false, 16, CHROMA_444), 1316);
  EXPECT_EQ(rextProfileValue(true, 8, CHROMA_420), 2108);
  // 0 is the answer for a combination without a profile value: 8-bit 4:2:0 has one with the intra
  // flag set, as above, but none without it.
  EXPECT_EQ(rextProfileValue(false, 8, CHROMA_420), 0);
  EXPECT_EQ(rextProfileValue(false, 9, CHROMA_420), 0);
}

// The partition unit is the CTU width halved as often as the last argument says: 64 with 4 gives
// 4, and 64 with 3 gives 8. Asymmetric splits lie at a quarter of the CU, so a 16 wide CU splits
// at 4, which is inside an 8 wide unit.
TEST(KestCfgChecksTest, AmpNeedsFourPartitionUnitsAcrossItsSmallestCu)
{
  // 64x64 CTU, CUs down to 8x8, 4x4 units: AMP on 16x16 CUs splits at 4.
  EXPECT_TRUE(ampFitsPartitionUnits(64, 4, 4));
  // AMP on 16x16 CUs with 8x8 partition units would split inside a unit.
  EXPECT_FALSE(ampFitsPartitionUnits(64, 4, 3));
  // One CU size only: AMP is never tried.
  EXPECT_TRUE(ampFitsPartitionUnits(16, 1, 1));
}
} // namespace

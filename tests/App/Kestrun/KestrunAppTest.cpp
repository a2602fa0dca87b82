// The kestrun program run as a child process: help, configuration failures and the reports of
// the configurations in cfg/.
//
// The reports are compared with tests/App/Kestrun/golden/<cfg name>.txt (standard output without
// the banner line, which names the compiler). After a deliberate change of the report or of a
// cfg/ file, regenerate them with
//   KEST_UPDATE_GOLDEN=1 build-<you>/tests/KestrunTests --gtest_filter='KestrunAppTest.ConfigurationReports*'
// and review the difference before committing it.
#include "KestrunProcess.h"

#include "Kestrun/KestCfg.h"

#include "ProgramOptions/ProgramOptionsLite.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace kestrun_test;

namespace
{
// Each test starts kestrun as a child process and judges it by exit status, standard output and
// standard error alone. Argument lists come from three helpers that put a case's options behind
// two configuration files. Refused settings are recognised by their "Error: " lines and by the
// absence of the "TOOL CFG:" report. Accepted settings show that report and then stop at an input
// file that does not exist, so these tests check the configuration stage without encoding a
// picture.
std::vector<std::string> withIntraConfiguration(const std::vector<std::string>& extra)
{
  const std::filesystem::path root = sourceDir();
  std::vector<std::string> args = {"-c", (root / "cfg/encoder_intra.cfg").string(), "-c",
                                   (root / "cfg/per-sequence/example_416x240.cfg").string()};
  // The extra options go last because a later setting replaces an earlier one; that is how a case
  // can empty InputFile or change a value from the configuration files.
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

std::vector<std::string> withRandomAccessConfiguration(const std::vector<std::string>& extra)
{
  std::vector<std::string> args = withIntraConfiguration(extra);
  // Element 1 is the path after the first "-c". Changing the order of the list in
  // withIntraConfiguration would break this helper and the low-delay one, which replace that
  // element by position.
  args[1] = (sourceDir() / "cfg/encoder_randomaccess.cfg").string();
  return args;
}

std::vector<std::string> withLowDelayPConfiguration(const std::vector<std::string>& extra)
{
  std::vector<std::string> args = withIntraConfiguration(extra);
  args[1] = (sourceDir() / "cfg/encoder_lowdelay_P.cfg").string();
  return args;
}

// The text is produced from the table that KestCfg itself declares, so a new or reworded option
// needs no change here. What the test then proves is that the program prints this whole table, not
// that the wording is right.
std::string expectedHelp()
{
  KestCfg cfg;
  KestRawOptions raw;
  qon::program_options_lite::OptionTable table;
  cfg.declareOptions(table, raw);
  std::ostringstream out;
  qon::program_options_lite::printOptionHelp(table, out);
  return out.str();
}

// The empty lines around the banner are kept, and each kept line gets a newline even if the output
// ended without one. Thus "\nOstrel software: x\n\nA" becomes "\n\nA\n". The golden files are
// written from this same form, so both sides of the comparison agree.
std::string withoutBanner(const std::string& out)
{
  std::istringstream in(out);
  std::string kept;
  for (std::string line; std::getline(in, line);)
  {
    if (line.rfind("Ostrel software:", 0) != 0)
    {
      kept += line + "\n";
    }
  }
  return kept;
}

class KestrunAppTest : public testing::Test
{
};

TEST_F(KestrunAppTest, HelpAndNoArgumentsPrintTheBannerAndTheWholeHelp)
{
  const std::string help = expectedHelp();
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, std::vector<std::string>{}})
  {
    const ProcessResult run = runKestrun(args);
    EXPECT_EQ(run.exitStatus, 1);
    const std::string bannerStart = "\nOstrel software: Encoder Version [";
    // The checks up to the end of the banner are assertions because the positions computed
    // afterwards depend on them; a missing banner must end the test before substr is called with a
    // bad position.
    ASSERT_EQ(run.out.substr(0, bannerStart.size()), bannerStart);
    // The search starts behind the leading newline. If the banner is 60 characters long, it fills
    // positions 1 to 60, the empty line is found at 61, and the help starts at 63.
    const size_t bannerEnd = run.out.find("\n\n", 1);
    ASSERT_NE(bannerEnd, std::string::npos);
    const std::string banner = run.out.substr(1, bannerEnd - 1);
    EXPECT_NE(banner.find("] (including RExt)[Linux]["), std::string::npos) << banner;
    // Either compiler may have built the program, so just the start of its name is checked and the
    // version is left open.
    EXPECT_TRUE(banner.find("[GCC ") != std::string::npos || banner.find("[clang ") != std::string::npos) << banner;
    // The nine characters include the space after the bracket.
    EXPECT_EQ(banner.substr(banner.size() - 9), "[64 bit] ");
    // The comparison runs to the end of the output, so anything printed after the help fails too.
    EXPECT_EQ(run.out.substr(bannerEnd + 2), help);
  }
}

TEST_F(KestrunAppTest, UnreadableValueIsAParseError)
{
  const ProcessResult run = runKestrun({"--SourceWidth=abc"});
  EXPECT_EQ(run.exitStatus, 1);
  // An unreadable value is reported on standard error with both the long and the short option
  // name, whereas the failed checks of the next test appear on standard output.
  EXPECT_NE(run.err.find("Error parsing option \"SourceWidth,-wdt\" with argument \"abc\".\n"), std::string::npos)
      << run.err;
}

struct FailureCase
{
  // Printed with each failed expectation, since all cases share one test and would otherwise be
  // hard to tell apart.
  const char* what;
  std::vector<std::string> args;
  std::vector<std::string> errors; // every "Error: " line, in order
};

TEST_F(KestrunAppTest, InvalidConfigurationsListEveryFailureThenExit1)
{
  const std::string notAvailable = " is not available yet";
  // In a Frame option the second value is the POC, the seventh the temporal ID, the eighth the
  // number of active references and the ninth the number of deltas that follow, before the inter
  // RPS mode. So "B 7 4 0.65 0 0 3 2 4 -1 -3 -7 2 0" has four deltas, and the last points to POC 7
  // + 2 = 9, which is not coded yet. In the case of the higher temporal layer, Frame2 at POC 2
  // refers to POC 1, which Frame1 puts in layer 1 while Frame2 is in layer 0.
  const std::vector<FailureCase> cases = {
      {"two failures of one run, in check order",
       withIntraConfiguration({"--BitstreamFile=", "--FrameRate=0"}),
       {"Error: A bitstream file name must be specified (BitstreamFile)", "Error: Frame rate must be more than 1"}},
      {"no input file",
       withIntraConfiguration({"--InputFile="}),
       {"Error: An input file name must be specified (InputFile)"}},
      {"picture size not positive",
       withIntraConfiguration({"--SourceWidth=0", "--SourceHeight=-8"}),
       {"Error: SourceWidth must be greater than 0, got 0", "Error: SourceHeight must be greater than 0, got -8"}},
      {"bit depth above the main profile's constraint",
       withIntraConfiguration({"--Profile=none", "--InternalBitDepth=10"}),
       {"Error: The internalBitDepth must not be greater than the bitDepthConstraint value"}},
      {"CU size not a power of two",
       withIntraConfiguration({"--MaxCUWidth=48"}),
       {"Error: Minimum partition width size should be larger than or equal to 8",
        "Error: Resulting coded frame width must be a multiple of the minimum CU size", "Error: Width should be 2^n"}},
      {"intra period 0: no longer all-intra, so the missing Frame1 is found",
       withIntraConfiguration({"--IntraPeriod=0"}),
       {"Error: Intra period must be more than GOP size, or -1 , not 0",
        "Error: found fewer Reference Picture Sets than GOPSize", "Error: Invalid GOP structure given"}},
      {"GOP of more than 64 entries",
       withIntraConfiguration({"--GOPSize=66"}),
       {"Error: Intra period must be more than GOP size, or -1 , not 0", "Error: GOP Size must not exceed 64, got 66"}},
      {"temporal id outside 0 to 6",
       withIntraConfiguration({"--Frame1=I 1 0 1.0 0 0 7 0 0 0"}),
       {"Error: The last frame in each GOP must have temporal ID = 0 ",
        "Error: Frame1: temporal ID 7 must be in the range 0 to 6"}},
      {"more than 16 active references",
       withIntraConfiguration({"--Frame1=I 1 0 1.0 0 0 0 17 0 0"}),
       {"Error: Frame1: the number of active reference pictures (17) must be in the range 0 to 16"}},
      {"inter RPS prediction in the first entry",
       withIntraConfiguration({"--Frame1=I 1 0 1.0 0 0 0 0 0 2 -1"}),
       {"Error: Frame1: inter RPS prediction needs an earlier GOP entry to predict from (inter RPS mode must be 0)"}},
      {"fewer GOP entries than GOPSize",
       withRandomAccessConfiguration({"--GOPSize=16"}),
       {"Error: found fewer Reference Picture Sets than GOPSize", "Error: Invalid GOP structure given"}},
      {"reference to a picture not yet coded",
       withRandomAccessConfiguration({"--Frame8=B 7 4 0.65 0 0 3 2 4 -1 -3 -7 2 0"}),
       {"Error: ref pic 2 is not available for GOP frame 8", "Error: Invalid GOP structure given"}},
      {"rate control with field coding",
       withIntraConfiguration({"--RateControl=1", "--TargetBitrate=1000000", "--FieldCoding=1"}),
       {"Error: Rate control cannot be used together with field coding (FieldCoding)"}},
      {"tone-map target bit depth 255",
       withIntraConfiguration({"--SEIToneMappingInfo=1", "--SEIToneMapTargetBitDepth=255"}),
       {"Error: SEIToneMapTargetBitDepth 255 cannot be coded: the tone mapping message carries target bit depths 1 to "
        "16"}},
      {"HRD parameters with a CPB size of 0",
       withIntraConfiguration({"--VuiParametersPresent=1", "--SEIPictureTiming=1"}),
       {"Error: RCCpbSize must be greater than 0 when HRD parameters are signalled"}},
      {"level past the CPB table",
       withIntraConfiguration({"--RateControl=1", "--RCCpbSaturation=1", "--RCCpbSize=1000", "--Level=8.5"}),
       {"Error: RCCpbSize cannot be checked: no maximum CPB size is defined for level_idc 255"}},
      {"high tier level 3 has no CPB size",
       withIntraConfiguration({"--RateControl=1", "--RCCpbSaturation=1", "--RCCpbSize=1", "--Tier=high", "--Level=3"}),
       {"Error: RCCpbSize should be smaller than or equal to Max CPB size according to tier and level"}},
      {"features not built yet",
       withIntraConfiguration(
           {"--WeightedPredP=1", "--WeightedPredB=1", "--DeblockingFilterMetric=1", "--LoopFilterOffsetInPPS=0"}),
       {"Error: WeightedPredP" + notAvailable, "Error: WeightedPredB" + notAvailable}},
      {"field coding of a larger inter GOP with hierarchical rate control: only the rate control is refused",
       withLowDelayPConfiguration(
           {"--FieldCoding=1", "--RateControl=1", "--TargetBitrate=100000", "--KeepHierarchicalBit=2"}),
       {"Error: Rate control cannot be used together with field coding (FieldCoding)"}},
      {"reference deltas out of coded order: positive before negative, far before near, 0, repeated",
       withLowDelayPConfiguration({"--Frame1=P 1 3 0.4 0 0 0 2 2 1 -1 0", "--Frame2=P 2 2 0.4 0 0 0 2 2 -2 -1 0",
                                   "--Frame3=P 3 3 0.4 0 0 0 2 2 -1 0 0", "--Frame4=P 4 1 0.65 0 0 0 2 2 -4 -4 0"}),
       {"Error: Frame1: the reference picture deltas must list the negative ones first, nearest first, then the "
        "positive ones, nearest first, none 0 and none repeated",
        "Error: Frame2: the reference picture deltas must list the negative ones first, nearest first, then the "
        "positive ones, nearest first, none 0 and none repeated",
        "Error: Frame3: the reference picture deltas must list the negative ones first, nearest first, then the "
        "positive ones, nearest first, none 0 and none repeated",
        "Error: Frame4: the reference picture deltas must list the negative ones first, nearest first, then the "
        "positive ones, nearest first, none 0 and none repeated"}},
      {"P entries without an active reference or without a usable one",
       withLowDelayPConfiguration(
           {"--GOPSize=2", "--Frame1=P 1 3 0.4 0 0 0 0 1 -1 0", "--Frame2=P 2 2 0.4 0 0 0 2 0 0"}),
       {"Error: Frame1: a P or B entry needs at least one active reference picture",
        "Error: Frame2: a P or B entry needs a reference picture of its own or a lower temporal layer"}},
      {"a P entry whose only reference lies in a higher temporal layer",
       withLowDelayPConfiguration(
           {"--GOPSize=2", "--Frame1=P 1 3 0.4 0 0 1 1 1 -1 0", "--Frame2=P 2 2 0.4 0 0 0 1 1 -1 0"}),
       {"Error: Frame2: a P or B entry needs a reference picture of its own or a lower temporal layer"}},
      {"stream claims that inter coding does not keep",
       withLowDelayPConfiguration({"--SEITempMotionConstrainedTileSets=1", "--NumTileColumnsMinus1=1",
                                   "--TileUniformSpacing=1", "--VuiParametersPresent=1", "--BitstreamRestriction=1",
                                   "--Log2MaxMvLengthVertical=8"}),
       {"Error: SEITempMotionConstrainedTileSets cannot be used with inter coding",
        "Error: BitstreamRestriction with MotionVectorsOverPicBoundaries 0 (no motion vector may reach outside the "
        "picture) cannot be used with inter coding",
        "Error: BitstreamRestriction with Log2MaxMvLengthHorizontal or Log2MaxMvLengthVertical below 15 cannot be "
        "used with inter coding"}},
      {"time code without clock time sets",
       withIntraConfiguration({"--SEITimeCodeEnabled=1", "--SEITimeCodeNumClockTs=0"}),
       {"Error: SEITimeCodeNumClockTs must be at least 1 when SEITimeCodeEnabled is on"}},
  };
  for (const FailureCase& c : cases)
  {
    const ProcessResult run = runKestrun(c.args);
    EXPECT_EQ(run.exitStatus, 1) << c.what;
    // Whole lists are compared, so a missing message, an additional one or a changed order all
    // fail. A new check in the program that also applies to one of these cases therefore has to be
    // added to its list.
    EXPECT_EQ(linesStartingWith(run.out, "Error: "), c.errors) << c.what << "\n" << run.out;
    // The tool report is printed once the checks have passed; its absence shows that the run ended
    // at the checks and not at some later step.
    EXPECT_EQ(run.out.find("TOOL CFG:"), std::string::npos) << c.what;
  }
}

TEST_F(KestrunAppTest, BoundaryValuesPassTheChecks)
{
  // Several of these sit right beside a refused value: frame rate 1 next to 0, and intra period -1
  // next to 0. The period of -1 comes with a Frame1 entry because the coding is then no longer
  // all-intra and needs a GOP structure.
  for (const std::vector<std::string>& extra :
       {std::vector<std::string>{"--SearchRange=0"}, std::vector<std::string>{"--FrameRate=1"},
        std::vector<std::string>{"--IntraPeriod=-1", "--Frame1=I 1 0 1.0 0 0 0 0 0 0"},
        std::vector<std::string>{"--Profile=main-RExt", "--CrossComponentPrediction=1"},
        std::vector<std::string>{"--Profile=main_intra"}})
  {
    // The checks pass; the run then stops at the input file, which does not exist here.
    std::vector<std::string> args = extra;
    args.push_back("--SVMFastIntra=0");
    const ProcessResult run = runKestrun(withIntraConfiguration(args));
    EXPECT_TRUE(linesStartingWith(run.out, "Error: ").empty()) << run.out;
    // Exit status 1 alone would not tell a passed check from a failed one, as both kinds of run
    // end with it. The report and the message about the input file together show how far the run
    // got.
    EXPECT_NE(run.out.find("TOOL CFG: "), std::string::npos) << extra[0] << "\n" << run.out;
    EXPECT_NE(run.err.find("failed to open Input YUV file"), std::string::npos) << run.err;
  }
  // The option is accepted but has no effect outside 4:4:4: the run warns on standard error, and
  // the report shows the tool as disabled although 1 was asked for. Where this run stops is not
  // checked.
  const ProcessResult crossComponent =
      runKestrun(withIntraConfiguration({"--Profile=main-RExt", "--CrossComponentPrediction=1"}));
  EXPECT_NE(crossComponent.err.find("** WARNING: Cross-component prediction is specified for 4:4:4 format only **"),
            std::string::npos);
  EXPECT_NE(crossComponent.out.find("cross_component_prediction_enabled_flag: Disabled\n"), std::string::npos);
}

TEST_F(KestrunAppTest, ConfigurationReportsOfTheCfgFilesMatchTheirGoldenFiles)
{
  const std::filesystem::path root = sourceDir();
  // Only the presence of the variable counts, so setting it to 0 also rewrites the files.
  const bool update = std::getenv("KEST_UPDATE_GOLDEN") != nullptr;
  // Each name serves twice, for the file in cfg/ and for its golden report, so a configuration
  // added here needs both.
  for (const char* name : {"encoder_intra", "encoder_lowdelay_P", "encoder_lowdelay_B", "encoder_randomaccess"})
  {
    const ProcessResult run =
        runKestrun({"-c", (root / "cfg" / (std::string(name) + ".cfg")).string(), "-c",
                    (root / "cfg/per-sequence/example_416x240.cfg").string(), "--SVMFastIntra=0"});
    // Every run passes the checks and stops at its input file, which does not exist here.
    EXPECT_EQ(run.exitStatus, 1) << name;
    EXPECT_NE(run.err.find("failed to open Input YUV file"), std::string::npos) << name << run.err;
    EXPECT_TRUE(linesStartingWith(run.out, "Error: ").empty()) << name;
    // Exactly one line is expected, which also catches a report printed twice.
    EXPECT_EQ(linesStartingWith(run.out, "TOOL CFG: ").size(), 1u) << name;

    const std::filesystem::path golden = root / "tests/App/Kestrun/golden" / (std::string(name) + ".txt");
    const std::string report = withoutBanner(run.out);
    if (update)
    {
      // The temporary stream is destroyed at the end of this statement, which flushes and closes
      // the file before it is read again below. Binary mode keeps the bytes as the program printed
      // them.
      std::ofstream(golden, std::ios::binary) << report;
    }
    // This also runs after an update, where it compares the report with what was just stored, so a
    // golden file that could not be written shows up as a difference.
    EXPECT_EQ(report, readWholeFile(golden))
        << name << ": regenerate with KEST_UPDATE_GOLDEN=1 after a deliberate change";
  }
}
} // namespace

/*
 * Feeds argument lists to the option scan of KestCfg and compares what comes out with literals:
 * stored members, failure messages, captured console text and the option table behind the help.
 * Settings land partly in the KestCfg and partly in the KestRawOptions, so the helpers and
 * predicates take both. The scan has two ways to refuse input: an unreadable value leaves as a
 * ParseFailure exception, while an unknown option, a missing file or a help request makes it
 * return false. Tests that check console text must start the capture before the scan and fetch it
 * afterwards.
 */
#include "Kestrun/KestCfg.h"

#include "ProgramOptions/ProgramOptionsLite.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using qon::program_options_lite::ParseFailure;

// Runs the option scan over "kestrun" followed by the arguments.
bool parseArgs(KestCfg& cfg, KestRawOptions& raw, const std::vector<std::string>& args)
{
  // The array gets no closing null pointer, so the count passed on is the only mark of its end.
  std::vector<const char*> argv = {"kestrun"};
  // Binding by reference matters: the stored pointers point into the strings of args, which
  // outlive the call, whereas those of a copied loop variable would dangle.
  for (const std::string& arg : args)
  {
    argv.push_back(arg.c_str());
  }
  // A ParseFailure is not caught here; it passes through to the caller.
  return cfg.parseOptions(static_cast<int>(argv.size()), argv.data(), raw);
}

// Returns the full path for use after -c. A second call with the same name replaces the earlier
// text.
std::string writeFile(const std::string& name, const std::string& text)
{
  const std::string path = testing::TempDir() + name;
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the scan opens it.
  std::ofstream(path) << text;
  return path;
}

// Pairs an argument list with a predicate on the result, so a new syntax rule needs only one more
// table entry.
struct SyntaxCase
{
  const char* what;
  std::vector<std::string> args;
  // Receives both objects because, for example, the tile column widths are checked in the raw
  // options and the source width in the configuration.
  std::function<bool(const KestCfg&, const KestRawOptions&)> holds;
};

// Each case must be accepted by the scan and also satisfy its predicate. Cases with two settings
// for one member pin the order rule: the last one read wins, whether it comes from a file or the
// command line.
TEST(KestCfgParseTest, OptionSyntaxFillsTheMembers)
{
  // Covers a trailing # comment, a colon with and without blanks, and a GOP entry. The width of
  // 832 and QP of 27 differ from the values set on the command line in the cases below, so the
  // predicates can tell which source won.
  const std::string cfgFile =
      writeFile("syntax.cfg", "SourceWidth : 832   # width\nQP:27\nFrame3 : B 3 1 0.5 0 0 2 1 1 -1 0\n");
  const std::vector<SyntaxCase> cases = {
      {"defaults",
       {"--InputFile=a.yuv"},
       [](const KestCfg& c, const KestRawOptions& r)
       {
         // InputFile is passed only to keep the argument list from being empty, since a scan
         // without arguments prints the help and returns false.
         return c.m_iSourceWidth == 0 && c.m_iFrameRate == 0 && c.m_dQP == 30.0 && c.m_iGOPSize == 1 &&
                c.m_bSVMFastIntra && c.m_strSVMModelDir.empty() && c.m_strSVMFeatureDumpFile.empty() &&
                r.inputChromaFormat == 420 && r.seiMasteringDisplayWhitePoint.values == std::vector<int>{16667, 16667};
       }},
      {"long form",
       {"--SourceWidth=1920", "--QP=32.5"},
       [](const KestCfg& c, const KestRawOptions&) { return c.m_iSourceWidth == 1920 && c.m_dQP == 32.5; }},
      {"long form without value means 1",
       {"--FieldCoding"},
       [](const KestCfg& c, const KestRawOptions&) { return c.m_bFieldCoding; }},
      {"short forms",
       {"-wdt", "416", "-q", "22", "-i", "in.yuv"},
       [](const KestCfg& c, const KestRawOptions&)
       { return c.m_iSourceWidth == 416 && c.m_dQP == 22.0 && c.m_strInputFile == "in.yuv"; }},
      {"MaxCUSize sets both, a later MaxCUWidth only the width",
       {"-s", "32", "--MaxCUWidth=16"},
       [](const KestCfg& c, const KestRawOptions&) { return c.m_uiMaxCUWidth == 16 && c.m_uiMaxCUHeight == 32; }},
      {"deprecated alias then current name",
       {"--ConfLeft=8", "--ConfWinLeft=4"},
       [](const KestCfg& c, const KestRawOptions&) { return c.m_iConfWinLeft == 4; }},
      {"current name then deprecated alias",
       {"--ConfWinLeft=4", "--ConfLeft=8"},
       [](const KestCfg& c, const KestRawOptions&) { return c.m_iConfWinLeft == 8; }},
      {"second long name", {"--Tff=1"}, [](const KestCfg& c, const KestRawOptions&) { return c.m_bTopFieldFirst; }},
      {"file read at its position, later settings win",
       {"--SourceWidth=100", "-c", cfgFile, "--QP=40"},
       [](const KestCfg& c, const KestRawOptions&) { return c.m_iSourceWidth == 832 && c.m_dQP == 40.0; }},
      {"earlier command line loses to the file",
       {"--QP=40", "-c", cfgFile},
       [](const KestCfg& c, const KestRawOptions&) { return c.m_dQP == 27.0; }},
      {"GOP entry from a file",
       {"-c", cfgFile},
       [](const KestCfg& c, const KestRawOptions&)
       {
         // Frame3 is stored at index 2. Its text starts with B and 3, the slice type and POC
         // offset, and ends with 1 -1 0, where 1 is the number of reference pictures and -1 the
         // single delta. Entry 1 was never given and keeps its offset of -1, so the number in the
         // name selects the slot, not the order of reading.
         const GOPEntry& e = c.m_gopList[2];
         return e.m_sliceType == 'B' && e.m_pocOffset == 3 && e.m_numRefPics == 1 && e.m_refPicDeltas[0] == -1 &&
                c.m_gopList[1].m_pocOffset == -1;
       }},
      {"lists with commas and blanks",
       {"--TileColumnWidthArray=3, 4 ,5", "--LambdaModifierI=0.5 0.25"},
       [](const KestCfg&, const KestRawOptions& r)
       {
         // A comma with blanks on either side is one separator: "3, 4 ,5" gives three values and
         // no empty one. The doubles 0.5 and 0.25 are exact in binary, so comparing them with ==
         // holds.
         return r.tileColumnWidthArray.values == std::vector<uint32_t>{3, 4, 5} &&
                r.lambdaModifierI.values == std::vector<double>{0.5, 0.25};
       }},
      {"deprecated list alias",
       {"--ColumnWidthArray=7 8"},
       [](const KestCfg&, const KestRawOptions& r) {
         // The old name fills the same list as TileColumnWidthArray.
         return r.tileColumnWidthArray.values == std::vector<uint32_t>{7, 8};
       }},
      {"enumerations by name",
       {"--Profile=main_rext", "--Level=5.1", "--Tier=high", "--ScalingList=file", "--CostMode=lossless"},
       [](const KestCfg& c, const KestRawOptions& r)
       {
         // The profile is read from the raw options because only the scan has run here, not
         // deriveSettings.
         return r.profile == EXTPROFILE_MAINREXT && c.m_level == Level::LEVEL5_1 && c.m_levelTier == Level::HIGH &&
                c.m_scalingListMode == SCALING_LIST_FILE_READ && c.m_costMode == COST_LOSSLESS_CODING;
       }},
      {"string keeps inner blanks",
       {"--ReconFile=a  b.yuv"},
       [](const KestCfg& c, const KestRawOptions&) { return c.m_strReconFile == "a  b.yuv"; }},
      {"learned partitioning options",
       {"--SVMFastIntra=0", "--SVMModelDir=models", "--SVMFeatureDumpFile=f.txt", "--SVMToolDir=/opt/libsvm"},
       [](const KestCfg& c, const KestRawOptions&)
       {
         // The first three values differ from the defaults checked in the first case, so an option
         // that was accepted but not stored would show.
         return !c.m_bSVMFastIntra && c.m_strSVMModelDir == "models" && c.m_strSVMFeatureDumpFile == "f.txt" &&
                c.m_strSVMToolDir == "/opt/libsvm";
       }},
  };
  // Both expectations are non-fatal, so one broken case does not hide the ones after it.
  for (const SyntaxCase& test : cases)
  {
    // Every case starts from new objects; otherwise a width or GOP entry set by one case would
    // still be there for the next.
    KestCfg cfg;
    KestRawOptions raw;
    EXPECT_TRUE(parseArgs(cfg, raw, test.args)) << test.what;
    EXPECT_TRUE(test.holds(cfg, raw)) << test.what;
  }
}

// Arguments the scan must refuse by throwing, with the full text expected for them.
struct FailureCase
{
  std::vector<std::string> args;
  const char* message; // the line the entry point prints
};

// The message quotes the names as declared, not as typed: both --SourceWidth and -wdt report
// "SourceWidth,-wdt". The argument is quoted whole, and trailing text makes it unreadable, so
// 1920x1080 is refused instead of being cut to 1920.
TEST(KestCfgParseTest, UnreadableValuesNameTheOptionAndTheArgument)
{
  // The first line is readable and the second is not, so the message has to name IntraPeriod, the
  // option inside the file, and not the -c that opened it.
  const std::string badFile = writeFile("bad.cfg", "GOPSize : 8\nIntraPeriod : often\n");
  const std::vector<FailureCase> cases = {
      {{"--SourceWidth=1920x1080"}, "Error parsing option \"SourceWidth,-wdt\" with argument \"1920x1080\"."},
      {{"-wdt", "abc"}, "Error parsing option \"SourceWidth,-wdt\" with argument \"abc\"."},
      {{"--SourceWidth="}, "Error parsing option \"SourceWidth,-wdt\" with argument \"\"."},
      {{"--FieldCoding=2"}, "Error parsing option \"FieldCoding\" with argument \"2\"."},
      {{"--Profile=Main"}, "Error parsing option \"Profile\" with argument \"Main\"."},
      {{"--Profile=main extra"}, "Error parsing option \"Profile\" with argument \"main extra\"."},
      {{"--Level=5.10"}, "Error parsing option \"Level\" with argument \"5.10\"."},
      {{"--TileColumnWidthArray=3;4"}, "Error parsing option \"TileColumnWidthArray\" with argument \"3;4\"."},
      {{"--LambdaModifierI=1,1,1,1,1,1,1,1"},
       "Error parsing option \"LambdaModifierI,-LMI\" with argument \"1,1,1,1,1,1,1,1\"."},
      {{"--SEIMasteringDisplayPrimaries=1 2 3 4 5"},
       "Error parsing option \"SEIMasteringDisplayPrimaries\" with argument \"1 2 3 4 5\"."},
      {{"--SEITimeCodeSecondsFlag=2"}, "Error parsing option \"SEITimeCodeSecondsFlag\" with argument \"2\"."},
      {{"--Frame1=I"}, "Error parsing option \"Frame1\" with argument \"I\"."},
      {{"-w", "1", "-c", badFile}, "Error parsing option \"IntraPeriod,-ip\" with argument \"often\"."},
  };
  for (const FailureCase& test : cases)
  {
    KestCfg cfg;
    KestRawOptions raw;
    try
    {
      // The returned value is ignored, because reaching the next statement already means that
      // nothing was thrown.
      parseArgs(cfg, raw, test.args);
      ADD_FAILURE() << "accepted: " << test.message;
    }
    catch (const ParseFailure& failure)
    {
      // The exception carries only the option names and the argument; the printed line is built
      // from them here.
      EXPECT_EQ(parseFailureMessage(failure.optionNames, failure.argument), test.message);
    }
  }
}

TEST(KestCfgParseTest, UnknownOptionsStopUnlessWarnUnknowParameterIsSet)
{
  KestCfg cfg;
  KestRawOptions raw;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(parseArgs(cfg, raw, {"--NoSuchOption=3"}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "command line error: Unknown option `NoSuchOption' (value:`3')\n");

  KestCfg tolerant;
  KestRawOptions tolerantRaw;
  testing::internal::CaptureStderr();
  // The tolerance flag follows the unknown option, so it must work regardless of position. Frame65
  // is one past the last declared entry, Frame64, and is therefore handled as an unknown name too.
  EXPECT_TRUE(parseArgs(tolerant, tolerantRaw, {"--NoSuchOption=3", "-w", "1", "--Frame65=P 1 0 0 0 0 0 0 0"}));
  // The text is not compared, but it must be fetched: this ends the capture, and a new one cannot
  // start while it is running.
  testing::internal::GetCapturedStderr();

  KestCfg lastShort;
  KestRawOptions lastShortRaw;
  testing::internal::CaptureStderr();
  // A short option takes the next argument as its value. With nothing after it, -q is an error,
  // unlike a long option without a value, which means 1.
  EXPECT_FALSE(parseArgs(lastShort, lastShortRaw, {"--QP=30", "-q"}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "command line error: Not processing option `q' without argument\n");
}

TEST(KestCfgParseTest, MissingConfigurationFileIsAnErrorEvenWhenUnknownOptionsAreTolerated)
{
  // The second list sets -w 1 before the file is named, which shows that the flag does not cover
  // files that cannot be opened.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"-c", "/nonexistent/x.cfg"},
                                               std::vector<std::string>{"-w", "1", "-c", "/nonexistent/x.cfg"}})
  {
    KestCfg cfg;
    KestRawOptions raw;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(parseArgs(cfg, raw, args));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "/nonexistent/x.cfg error: Failed to open config file\n");
  }
}

TEST(KestCfgParseTest, HelpIsPrintedForNoArgumentsOrTheHelpOption)
{
  // The empty list leaves only the program name in argv. In the second list --help wins although a
  // valid setting precedes it.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"--QP=3", "--help"}})
  {
    KestCfg cfg;
    KestRawOptions raw;
    testing::internal::CaptureStdout();
    // Help gives false like an error does, so callers stop in both cases, but its text goes to
    // standard output.
    EXPECT_FALSE(parseArgs(cfg, raw, args));
    const std::string help = testing::internal::GetCapturedStdout();
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // beginning of the text.
    EXPECT_EQ(help.rfind("        --help                   this help text\n", 0), 0u);
  }
}

TEST(KestCfgParseTest, UnhandledArgumentsAreReportedAndIgnored)
{
  KestCfg cfg;
  KestRawOptions raw;
  testing::internal::CaptureStderr();
  // After "--" everything counts as a plain argument, so --QP=1 is reported instead of applied.
  // The "--" itself is not reported.
  EXPECT_TRUE(parseArgs(cfg, raw, {"stray", "--", "--QP=1"}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Unhandled argument ignored: `stray'\nUnhandled argument ignored: `--QP=1'\n");
  // Still the default QP, so the ignored argument had no effect.
  EXPECT_EQ(cfg.m_dQP, 30.0);
}

TEST(KestCfgTableTest, HelpListsEveryOptionInDeclarationOrder)
{
  KestCfg cfg;
  KestRawOptions raw;
  qon::program_options_lite::OptionTable table;
  cfg.declareOptions(table, raw);
  // 309 declarations (MaxCUSize twice), five learned-partitioning options, Frame1 to Frame64.
  EXPECT_EQ(table.entries().size(), 309u + 5u + 64u);

  std::ostringstream out;
  qon::program_options_lite::printOptionHelp(table, out);
  const std::string help = out.str();
  // Pins the layout: short names come first, descriptions start at one fixed column, and long ones
  // wrap to that same column.
  const std::string begin = "        --help                   this help text\n"
                            "  -c                             configuration file name\n"
                            "  -w,   --WarnUnknowParameter    warn for unknown configuration parameters\n"
                            "                                 instead of failing\n"
                            "  -i,   --InputFile              Original YUV input file name\n"
                            "  -b,   --BitstreamFile          Bitstream output file name\n"
                            "  -o,   --ReconFile              Reconstructed YUV output file name\n"
                            "  -wdt, --SourceWidth            Source picture width\n"
                            "  -hgt, --SourceHeight           Source picture height\n";
  EXPECT_EQ(help.substr(0, begin.size()), begin);
  // A name too long for its column pushes the description to the next line. Frame1 has no
  // description, so its line ends after the name.
  const std::string lastOptions = "        --SEIMasteringDisplayWhitePoint\n"
                                  "                                 Mastering display white point CIE xy\n"
                                  "                                 coordinates in normalised increments of 1/50000\n"
                                  "                                 (e.g. 0.333 = 16667)\n"
                                  "        --Frame1\n";
  EXPECT_NE(help.find(lastOptions), std::string::npos);
  // The last line has 18 characters: 8 blanks, 9 for --Frame64 and the line break.
  EXPECT_EQ(help.substr(help.size() - 18), "        --Frame64\n");

  // The three positions show that the learned partitioning options stand between the other two in
  // declaration order.
  const size_t smoothing = help.find("--StrongIntraSmoothing");
  const size_t svm = help.find("--SVMFastIntra");
  const size_t activeSets = help.find("--SEIActiveParameterSets");
  EXPECT_LT(smoothing, svm);
  EXPECT_LT(svm, activeSets);
}
} // namespace

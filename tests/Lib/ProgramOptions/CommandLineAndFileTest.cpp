/*
 * Runs argument lists and temporary configuration files through one option table and compares the
 * bound variables, the leftover arguments, the exact stderr text and the reporter's error flag. A
 * test builds a fresh Options, whose constructor binds the variables and applies the defaults,
 * then hands arguments to its scan. The "c" option is bound to readConfigFile, so a file is read
 * in the middle of a command line scan, at the place where it is named. Unknown names and
 * malformed lines are reported and skipped, while a value that does not convert throws
 * ParseFailure and ends the scan.
 */
#include "ProgramOptions/OptionWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace po = qon::program_options_lite;

namespace
{
// The table entries write straight into the members of this object, so it has to outlive each scan
// of its table.
struct Options
{
  int width = 0;
  int height = 0;
  std::string input;
  std::string name;
  bool flag = false;
  po::OptionTable table;

  Options()
  {
    table.declareOptions()("SourceWidth,-wdt", width, 0, "")("SourceHeight,-hgt", height, 0, "")("InputFile,i", input,
                                                                                                   "", "")(
      "Name", name, "", "")("Flag", flag, false, "")("c", po::readConfigFile, "config file");
    po::applyDefaults(table);
  }

  std::vector<std::string> scan(std::vector<const char*> args, po::ErrorReporter& reporter)
  {
    // The scan takes argument 0 for the program name and skips it; without this entry the first
    // real argument would be lost.
    args.insert(args.begin(), "kestrun");
    const auto unhandled = po::scanCommandLine(table, int(args.size()), args.data(), reporter);
    return {unhandled.begin(), unhandled.end()};
  }
};

struct TempFile
{
  std::string path;
  explicit TempFile(const std::string& text)
  {
    // mkstemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/kest-cfg-XXXXXX";
    const int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    path = name;
    FILE* f = fdopen(fd, "wb");
    fwrite(text.data(), 1, text.size(), f);
    // Flushes the text and also closes fd, so the content is complete before a test opens the
    // path.
    fclose(f);
  }
  ~TempFile() { std::remove(path.c_str()); }
};
} // namespace

TEST(CommandLineTest, LongShortAndUnhandledArguments)
{
  Options o;
  po::ErrorReporter reporter;
  // The value splits off at the first '=', so Name keeps "a=b". "--" ends option processing and is
  // dropped itself: the second SourceWidth lands in the leftovers and the width stays 416.
  const auto unhandled = o.scan({"--SourceWidth=416", "-hgt", "-240", "stray", "-", "---Name=a=b", "--Flag", "--",
                                 "--SourceWidth=8", "-i"},
                                reporter);
  EXPECT_EQ(o.width, 416);
  EXPECT_EQ(o.height, -240); // a short option's value is the next argument, even with a dash
  EXPECT_EQ(o.name, "a=b");
  EXPECT_TRUE(o.flag); // "--Name" without a value means 1
  EXPECT_EQ(unhandled, (std::vector<std::string>{"stray", "-", "--SourceWidth=8", "-i"}));
  EXPECT_FALSE(reporter.errorSeen);
}

TEST(CommandLineTest, ErrorsAreReportedAndScanGoesOn)
{
  Options o;
  po::ErrorReporter reporter;
  testing::internal::CaptureStderr();
  // An unknown short option still takes the next argument as its value, so "--wdt" is used up by
  // "-x" and gets no message of its own.
  o.scan({"--Unknown=3", "-x", "--wdt", "-wdt", "9", "-i"}, reporter);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "command line error: Unknown option `Unknown' (value:`3')\n"
                 "command line error: Unknown option `x' (value:`--wdt')\n"
                 "command line error: Not processing option `i' without argument\n");
  EXPECT_TRUE(reporter.errorSeen);
  EXPECT_EQ(o.width, 9);
}

TEST(CommandLineTest, BadValueStopsTheScan)
{
  Options o;
  po::ErrorReporter reporter;
  try
  {
    o.scan({"--SourceWidth=wide", "--SourceHeight=8"}, reporter);
    FAIL() << "no ParseFailure";
  }
  catch (const po::ParseFailure& failure)
  {
    EXPECT_EQ(failure.optionNames, "SourceWidth,-wdt");
    EXPECT_EQ(failure.argument, "wide");
  }
  EXPECT_EQ(o.height, 0);
}

TEST(ConfigFileTest, LinesCommentsAndWarnings)
{
  Options o;
  po::ErrorReporter reporter;
  TempFile file("# comment\n"
                "SourceWidth : 352   # trailing comment\r\n"
                "   SourceHeight:288\n"
                "Name : a b#c  d   \n"
                "\n"
                "InputFile\n"
                "InputFile :   \n"
                "InputFile : #only comment\n"
                "wdt : 5\n"
                "Flag : 1");
  testing::internal::CaptureStderr();
  o.scan({"-c", file.path.c_str()}, reporter);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(o.width, 352);
  EXPECT_EQ(o.height, 288);
  EXPECT_EQ(o.name, "a b#c  d");
  EXPECT_TRUE(o.flag); // last line without a line feed
  EXPECT_EQ(err, file.path + ":6 warning: line formatting error\n" + file.path + ":7 warning: line formatting error\n" +
                   file.path + ":8 warning: no value found\n" + file.path + ":9 error: Unknown option `wdt' (value:`5')\n");
  EXPECT_TRUE(reporter.errorSeen);
}

TEST(ConfigFileTest, OrderOfSettingsAndMissingFile)
{
  Options o;
  po::ErrorReporter reporter;
  TempFile file("SourceWidth : 100\nSourceHeight : 50\n");
  // The later setting wins: the file turns width 1 into 100, and its height 50 is then replaced by
  // 2.
  o.scan({"--SourceWidth=1", "-c", file.path.c_str(), "--SourceHeight=2"}, reporter);
  EXPECT_EQ(o.width, 100);
  EXPECT_EQ(o.height, 2);
  EXPECT_FALSE(reporter.errorSeen);

  testing::internal::CaptureStderr();
  o.scan({"-c", "/nonexistent/kest.cfg", "--SourceWidth=7"}, reporter);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "/nonexistent/kest.cfg error: Failed to open config file\n");
  EXPECT_EQ(o.width, 7);
  EXPECT_TRUE(reporter.errorSeen);
}

TEST(ConfigFileTest, BadValueInFileThrows)
{
  Options o;
  po::ErrorReporter reporter;
  TempFile file("SourceWidth : 10\nSourceHeight : tall\nName : never\n");
  // Settings made before the bad line are not rolled back: the width is already 10, while Name is
  // never reached.
  EXPECT_THROW(o.scan({"-c", file.path.c_str()}, reporter), po::ParseFailure);
  EXPECT_EQ(o.width, 10);
  EXPECT_EQ(o.name, "");
}

TEST(CommandLineAndFileTest, ConfigurationReaderRefusesDirectoriesAndEndlessFiles)
{
  Options options;
  po::ErrorReporter reporter;
  EXPECT_FALSE(po::readConfigFile(options.table, "/", reporter));
  // This device never ends and never yields a line feed, so a reader without a limit would not
  // return.
  EXPECT_FALSE(po::readConfigFile(options.table, "/dev/zero", reporter));
  EXPECT_TRUE(reporter.errorSeen);
}

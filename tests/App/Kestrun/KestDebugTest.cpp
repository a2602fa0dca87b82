/*
 * Covers three parts of the debug support: settings that take their value from the environment or
 * a default, the wrapping of long help text, and the switch report on stdout. The settings test
 * prepares its variables first, then constructs the settings and looks for them in lists that live
 * outside the test.
 */
#include "Kestrun/KestDebug.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>

namespace
{
TEST(KestDebugTest, SettingsReadTheirVariableOrTheDefault)
{
  // The last argument overwrites an inherited value, so the calling shell cannot change the
  // result.
  setenv("KEST_TEST_DEBUG_REAL", "2.7", 1);
  setenv("KEST_TEST_DEBUG_WORD", "verbose", 1);
  unsetenv("KEST_TEST_DEBUG_UNSET");
  const DebugEnvSetting real("KEST_TEST_DEBUG_REAL", "0", "a real value");
  const DebugEnvSetting word("KEST_TEST_DEBUG_WORD", "0", "a word");
  const DebugEnvSetting unset("KEST_TEST_DEBUG_UNSET", "0", "not set");

  EXPECT_TRUE(real.isSetFromEnvironment());
  EXPECT_EQ(real.stringValue(), "2.7");
  EXPECT_DOUBLE_EQ(real.realValue(), 2.7);
  // The integer value drops the fraction: 2.7 gives 2, not 3.
  EXPECT_EQ(real.intValue(), 2);
  EXPECT_EQ(word.realValue(), 0.0);
  EXPECT_EQ(word.intValue(), 0);
  EXPECT_FALSE(unset.isSetFromEnvironment());
  EXPECT_EQ(unset.stringValue(), "0");
  EXPECT_EQ(unset.intValue(), 0);

  const auto& active = activeDebugSettings();
  // This list holds addresses, so the search is for this very object. A setting without its
  // variable is missing here but still known by name.
  EXPECT_NE(std::find(active.begin(), active.end(), &real), active.end());
  EXPECT_EQ(std::find(active.begin(), active.end(), &unset), active.end());
  const auto& known = knownDebugSettings();
  EXPECT_TRUE(std::any_of(known.begin(), known.end(), [](const auto& s) { return s.first == "DEBUG_SBAC"; }));
  EXPECT_TRUE(
      std::any_of(known.begin(), known.end(), [](const auto& s) { return s.first == "KEST_TEST_DEBUG_UNSET"; }));
  EXPECT_EQ(g_forceChromaMode.name(), "FORCE_CHROMA_MODE");
}

TEST(KestDebugTest, HelpTextIsWrappedAtBlanks)
{
  std::string text;
  // Ten words of 6 characters and thirty of 7, blanks included, make 270, more than three lines of
  // 84 can hold.
  for (int i = 0; i < 40; i++)
  {
    text += "word" + std::to_string(i) + " ";
  }
  const std::string wrapped = wrapHelpText(text, 84, "  ");
  std::istringstream lines(wrapped);
  int count = 0;
  for (std::string line; std::getline(lines, line); count++)
  {
    EXPECT_LE(line.size(), 84u) << line;
    // rfind from position 0 tests the prefix alone: the first line has no indent, each later one
    // does.
    EXPECT_EQ(line.rfind("  ", 0) == 0, count > 0) << line;
  }
  EXPECT_GT(count, 1);
  EXPECT_EQ(wrapHelpText("short help", 84, "  "), "short help");
}

TEST(KestDebugTest, SwitchReportPrintsTheSixSwitches)
{
  testing::internal::CaptureStdout();
  printCompileTimeSwitches();
  const std::string report = testing::internal::GetCapturedStdout();
  // The names are right-aligned to end in column 66.
  const std::string expected = "Non-environment-variable-controlled macros set as follows: \n\n"
                               "                                RExt__DECODER_DEBUG_BIT_STATISTICS =   0\n"
                               "                                      RExt__HIGH_BIT_DEPTH_SUPPORT =   0\n"
                               "                            RExt__HIGH_PRECISION_FORWARD_TRANSFORM =   0\n"
                               "                                        O0043_BEST_EFFORT_DECODING =   0\n"
                               "                                         ME_ENABLE_ROUNDING_OF_MVS =   1\n"
                               "        U0040_MODIFIED_WEIGHTEDPREDICTION_WITH_BIPRED_AND_CLIPPING =   1\n\n";
  EXPECT_EQ(report, expected);
}
} // namespace

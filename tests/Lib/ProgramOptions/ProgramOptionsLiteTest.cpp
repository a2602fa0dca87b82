/*
 * Checks how declarations become table entries, how text becomes typed values and how the help
 * text is laid out. A declaration string is split at commas into long and short names, and a
 * lookup by name yields a list of entries, so one name can feed several variables. The value tests
 * mostly call parseValue on single Option objects without a table; the unsigned test goes through
 * scanCommandLine instead. The help tests render a table into a string and compare it by exact
 * column.
 */
#include "ProgramOptions/ProgramOptionsLite.h"

#include <gtest/gtest.h>

#include <sstream>

namespace po = qon::program_options_lite;

namespace
{
std::string helpOf(const po::OptionTable& table)
{
  std::ostringstream out;
  po::printOptionHelp(table, out);
  return out.str();
}
} // namespace

TEST(OptionTableTest, NamesSplitIntoLongAndShort)
{
  po::OptionTable table;
  int width = 0;
  std::string input;
  bool help = false;
  int padded = 0;
  // A leading dash or a length of one character makes a name short, and the dash is not stored:
  // "-wdt" becomes "wdt" and "i" is short as it stands. Blanks are not trimmed, so " Padded" is
  // found only with its blank.
  table.declareOptions()("SourceWidth,-wdt", width, 0, "")("InputFile,i", input, std::string(), "")("help", help, false,
                                                                                                   "")(" Padded", padded, 0);
  ASSERT_EQ(table.entries().size(), 4u);
  EXPECT_EQ(table.entries()[0]->longNames, std::vector<std::string>{"SourceWidth"});
  EXPECT_EQ(table.entries()[0]->shortNames, std::vector<std::string>{"wdt"});
  EXPECT_EQ(table.entries()[1]->shortNames, std::vector<std::string>{"i"});
  EXPECT_TRUE(table.entries()[2]->shortNames.empty());
  EXPECT_NE(table.findLong(" Padded"), nullptr);
  EXPECT_EQ(table.findLong("Padded"), nullptr);
  EXPECT_EQ(table.findShort("SourceWidth"), nullptr);
}

TEST(OptionTableTest, SharedNameFillsEveryEntryAndLaterDefaultWins)
{
  po::OptionTable table;
  unsigned width = 1, height = 1;
  int shared = 0;
  // Two entries under the same names feed different variables, while A and B feed the same one.
  // Defaults are applied in order of declaration, so shared becomes 3 and then 5. Width and height
  // start at 1 to show that 64 was really written.
  table.declareOptions()("MaxCUSize,s", width, 64u, "")("MaxCUSize,s", height, 64u, "")("A", shared, 3)("B", shared, 5);
  po::applyDefaults(table);
  EXPECT_EQ(width, 64u);
  EXPECT_EQ(height, 64u);
  EXPECT_EQ(shared, 5);
  ASSERT_NE(table.findShort("s"), nullptr);
  EXPECT_EQ(table.findShort("s")->size(), 2u);
  // The whole list found under the name is passed on, so a single "32" reaches both variables.
  po::storeValueInEntries(*table.findLong("MaxCUSize"), "32", po::g_fallbackErrorReporter);
  EXPECT_EQ(width, 32u);
  EXPECT_EQ(height, 32u);
}

TEST(OptionValueTest, FormattedExtraction)
{
  struct Case
  {
    const char* text;
    bool ok;
    int value;
  };
  // Trailing text is an error, trailing white space is not.
  const Case intCases[] = {{"-7", true, -7}, {"  12 ", true, 12}, {"-7x", false, 0}, {"1920x1080", false, 0},
                           {"x7", false, 0},  {"", false, 0},     {"   ", false, 0}};
  for (const Case& c : intCases)
  {
    // 99 is none of the expected values, so a match shows that parseValue wrote the variable.
    int v = 99;
    po::Option<int> option("Int,-n", v, 0, "");
    if (c.ok)
    {
      option.parseValue(c.text, po::g_fallbackErrorReporter);
      EXPECT_EQ(v, c.value) << c.text;
    }
    else
    {
      try
      {
        option.parseValue(c.text, po::g_fallbackErrorReporter);
        // Unlike FAIL, this does not return from the test, so the remaining cases still run.
        ADD_FAILURE() << "no failure for '" << c.text << "'";
      }
      catch (const po::ParseFailure& failure)
      {
        // The failure carries the declaration string unsplit, dash and comma included, and the
        // rejected text unchanged.
        EXPECT_EQ(failure.optionNames, "Int,-n");
        EXPECT_EQ(failure.argument, c.text);
        EXPECT_STREQ(failure.what(), "Option Parse Failure");
      }
    }
  }

  bool flag = false;
  po::Option<bool> boolOption("Flag", flag, false, "");
  boolOption.parseValue("1", po::g_fallbackErrorReporter);
  EXPECT_TRUE(flag);
  boolOption.parseValue("0", po::g_fallbackErrorReporter);
  EXPECT_FALSE(flag);
  for (const char* bad : {"true", "2", "", "-1", "1x"})
  {
    EXPECT_THROW(boolOption.parseValue(bad, po::g_fallbackErrorReporter), po::ParseFailure) << bad;
  }

  double d = 0;
  po::Option<double> doubleOption("D", d, 0.0, "");
  doubleOption.parseValue("2.5e1", po::g_fallbackErrorReporter);
  EXPECT_EQ(d, 25.0);

  std::string s;
  po::Option<std::string> stringOption("S", s, "", "");
  // A string takes the whole text, with leading, doubled and trailing blanks, and an empty text is
  // a valid value here, unlike for numbers.
  stringOption.parseValue(" a  b c ", po::g_fallbackErrorReporter);
  EXPECT_EQ(s, " a  b c ");
  stringOption.parseValue("", po::g_fallbackErrorReporter);
  EXPECT_EQ(s, "");
}

TEST(OptionHelpTest, NameColumnAndWrapping)
{
  po::OptionTable table;
  int a = 0, b = 0, c = 0, d = 0, e = 0;
  std::string longHelp = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi";
  table.declareOptions()("InputFile,i", a, 0, "input")("SourceWidth,-wdt", b, 0, "")("help", c, 0, "first\n\tsecond")(
    "c", d, 0, "ends\n")("Wide", e, 0, longHelp);
  // Widest name column: "-wdt, --SourceWidth" (19) -> column 21 + 2 = 23, help width 57.
  const std::string col(23, ' ');
  // The help width is 80 - 23 = 57. The first wrapped line holds 56 characters up to "kappa"; "
  // lambda" would make it 63. A line feed in the help text starts a new line indented to the
  // column, so "ends\n" leaves a line of 23 blanks. An entry without help text gets no padding
  // after its name.
  const std::string expected = "  -i,   --InputFile" + std::string(23 - 19, ' ') + "input\n" +
                               "  -wdt, --SourceWidth\n" +
                               "        --help" + std::string(23 - 14, ' ') + "first\n" + col + "\tsecond\n" +
                               "  -c  " + std::string(23 - 6, ' ') + "ends\n" + col + "\n" +
                               "        --Wide" + std::string(23 - 14, ' ') +
                               "alpha beta gamma delta epsilon zeta eta theta iota kappa\n" + col +
                               "lambda mu nu xi omicron pi\n";
  EXPECT_EQ(helpOf(table), expected);
}

TEST(OptionHelpTest, LongNamesStandAloneAndHardCuts)
{
  po::OptionTable table;
  int a = 0, b = 0, c = 0;
  const std::string veryLong = "ThisIsAnExtremelyLongOptionNameX"; // "  " + "      --" + 32 = 42 > 33
  table.declareOptions()(veryLong, a, 0, "text")("Blanks", b, 0, std::string(40, 'w') + "    " + std::string(10, 'v'))(
    "Hard", c, 0, std::string(100, 'h'));
  // The option column stops growing at 33, which leaves 80 - 33 = 47 characters for help. The text
  // of Blanks has 40 + 4 + 10 = 54 and must wrap, and the 100 letters of Hard split into 47 + 47 +
  // 6.
  const std::string col(33, ' ');
  const std::string out = helpOf(table);
  EXPECT_NE(out.find("        --" + veryLong + "\n" + col + "text\n"), std::string::npos) << out;
  // Several blanks at a wrap point are dropped; the next line starts with the next word.
  EXPECT_NE(out.find(std::string(40, 'w') + "\n" + col + std::string(10, 'v') + "\n"), std::string::npos) << out;
  // No blank at all: cut every 47 characters.
  EXPECT_NE(out.find(std::string(47, 'h') + "\n" + col + std::string(47, 'h') + "\n" + col + std::string(6, 'h') + "\n"),
            std::string::npos)
    << out;
}

TEST(OptionHelpTest, NameColumnExactlyAsWideAsTheOptionColumn)
{
  po::OptionTable table;
  int a = 0, b = 0;
  // Widest column 40 -> option column min(42, 31) + 2 = 33; "  " + "      --" + 23 characters = 33.
  table.declareOptions()(std::string(32, 'L'), a, 0, "")(std::string(23, 'E'), b, 0, "help");
  // A name that fills the column exactly keeps its help on the same line, with no blank between
  // them. Only a wider name pushes the help down to the next line.
  EXPECT_NE(helpOf(table).find("--" + std::string(23, 'E') + "help\n"), std::string::npos);
}

TEST(ProgramOptionsLiteTest, NegativeNumberForAnUnsignedOptionIsAParseFailure)
{
  uint32_t count = 7;
  po::OptionTable table;
  table.declareOptions()("Count", count, 7u, "");
  po::ErrorReporter reporter;
  // Standard stream extraction into an unsigned type accepts a minus sign and wraps, so -1 would
  // turn into 4294967295 and -4294967295 into 1. The sign itself is therefore refused, even after
  // a blank and even for -0, whose value would fit.
  for (const char* text : {"-1", " -4294967295", "-0"})
  {
    const std::string arg = std::string("--Count=") + text;
    const char* args[] = {"prog", arg.c_str()};
    EXPECT_THROW(po::scanCommandLine(table, 2, args, reporter), po::ParseFailure) << text;
  }
  // The largest 32-bit value still passes, so the refusal above depends on the sign and not on the
  // size.
  const char* args[] = {"prog", "--Count=4294967295"};
  po::scanCommandLine(table, 2, args, reporter);
  EXPECT_EQ(count, 4294967295u);
}

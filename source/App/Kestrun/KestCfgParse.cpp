/*
 * Builds the option table over the raw options, applies defaults before the command line is
 * scanned, and words the messages for values that fail to parse.
 */
#include "KestCfg.h"

#include "ProgramOptions/ProgramOptionsLite.h"

#include <cstdio>

using namespace qon::program_options_lite;

bool KestCfg::parseOptions(int argc, const char* argv[], KestRawOptions& raw)
{
  OptionTable table;
  declareOptions(table, raw);
  applyDefaults(table);

  ErrorReporter reporter;
  for (const char* argument : scanCommandLine(table, argc, argv, reporter))
  {
    std::fprintf(stderr, "Unhandled argument ignored: `%s'\n", argument);
  }
  // With argc 1 only the program name was given, so a bare run gets the help too.
  if (argc == 1 || raw.help)
  {
    printOptionHelp(table);
    return false;
  }
  if (raw.configFileMissing)
  {
    return false;
  }
  // A nonzero warnUnknowParameter lets parsing succeed despite reported errors.
  return !(reporter.errorSeen && raw.warnUnknowParameter == 0);
}

std::string parseFailureMessage(const std::string& optionNames, const std::string& argument)
{
  return "Error parsing option \"" + optionNames + "\" with argument \"" + argument + "\".";
}

const char* const FRAME_RATE_HINT =
    "Hint: FrameRate (-fr) takes a whole number of pictures per second, 1 or more (-fr 30 for 29.97 Hz video)";

std::string parseFailureHint(const std::string& optionNames)
{
  // The whole string must match: "-fr" alone gets an empty hint.
  return optionNames == "FrameRate,-fr" ? FRAME_RATE_HINT : "";
}

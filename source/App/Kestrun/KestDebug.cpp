/*
 * Reads debug settings from environment variables while the global objects are constructed, before
 * main starts. Each constructor adds its setting to the list of known ones and, if the variable
 * was present, to the list of active ones. The help text is wrapped on the way in, and a separate
 * function prints a fixed table of build switches.
 */
#include "KestDebug.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

DebugEnvSetting::DebugEnvSetting(const char* name, const char* defaultValue, const char* help)
    : m_name(name), m_help(help)
{
  const char* value = std::getenv(name);
  // A variable that is present but empty counts as set: it replaces the default and its number is
  // 0.
  m_bSetFromEnvironment = value != nullptr;
  m_value = value != nullptr ? value : defaultValue;
  if (m_bSetFromEnvironment)
  {
    // The list keeps a pointer to this object, so the object has to stay at its address for as
    // long as the list is used.
    activeDebugSettings().push_back(this);
  }
  // Takes the leading number only: "12abc" gives 12, "abc" gives 0.
  m_dValue = std::strtod(m_value.c_str(), nullptr);
  // Converting a double outside the int range is undefined, so infinities, not-a-number and
  // magnitudes from 2147483647 up give 0. 3.9 becomes 3 and -3.9 becomes -3.
  m_iValue = std::isfinite(m_dValue) && std::fabs(m_dValue) < 2147483647.0 ? static_cast<int>(m_dValue) : 0;
  knownDebugSettings().emplace_back(m_name, wrapHelpText(m_help, 84, "  "));
}

std::vector<std::pair<std::string, std::string>>& knownDebugSettings()
{
  // Created on the first call, so it is ready for global constructors in any source file, whatever
  // their order.
  static std::vector<std::pair<std::string, std::string>> settings;
  return settings;
}

std::vector<const DebugEnvSetting*>& activeDebugSettings()
{
  static std::vector<const DebugEnvSetting*> settings;
  return settings;
}

std::string wrapHelpText(const std::string& text, size_t width, const std::string& indent)
{
  std::string wrapped;
  std::string line;
  size_t start = 0;
  while (start < text.size())
  {
    const size_t end = text.find(' ', start);
    const std::string word = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? text.size() : end + 1;
    // Comes from a leading or doubled blank; skipping it reduces runs of blanks to one.
    if (word.empty())
    {
      continue;
    }
    const bool continuation = !wrapped.empty();
    const size_t lineStart = continuation ? indent.size() : 0;
    // The 1 is the blank before the word. A word longer than the width is not split and gets a
    // line of its own.
    if (!line.empty() && lineStart + line.size() + 1 + word.size() > width)
    {
      wrapped += (continuation ? indent : "") + line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  // The last line is still pending when the words run out; it ends without a line break.
  if (!line.empty())
  {
    wrapped += (wrapped.empty() ? "" : indent) + line;
  }
  return wrapped;
}

// Constructed before main in this order, destroyed after it in the reverse order.
const DebugEnvSetting g_debugSectionHeader("-- Debugging", "", "");
const DebugEnvSetting g_debugSbac("DEBUG_SBAC", "0",
                                  "Output debug data from SBAC entropy coder (coefficient data etc.)");
const DebugEnvSetting g_debugRqt("DEBUG_RQT", "0", "Output RQT debug data from entropy coder");
const DebugEnvSetting g_debugPred("DEBUG_PRED", "0", "Output prediction debug");
const DebugEnvSetting g_forceLumaMode("FORCE_LUMA_MODE", "0", "Force a particular intra direction for Luma (0-34)");
const DebugEnvSetting g_forceChromaMode("FORCE_CHROMA_MODE", "0",
                                        "Force a particular intra direction for chroma (0-5)");

void printCompileTimeSwitches()
{
  struct Switch
  {
    const char* name;
    int value;
  };
  static const Switch switches[] = {
      {"RExt__DECODER_DEBUG_BIT_STATISTICS", 0},
      {"RExt__HIGH_BIT_DEPTH_SUPPORT", 0},
      {"RExt__HIGH_PRECISION_FORWARD_TRANSFORM", 0},
      {"O0043_BEST_EFFORT_DECODING", 0},
      {"ME_ENABLE_ROUNDING_OF_MVS", 1},
      {"U0040_MODIFIED_WEIGHTEDPREDICTION_WITH_BIPRED_AND_CLIPPING", 1},
  };
  std::printf("Non-environment-variable-controlled macros set as follows: \n\n");
  for (const Switch& entry : switches)
  {
    std::printf("%66s = %3d\n", entry.name, entry.value);
  }
  std::printf("\n");
}

// Debug settings read from environment variables at start-up, and the report of the build
// switches the encoder was compiled with.
#pragma once

#include <string>
#include <utility>
#include <vector>

class DebugEnvSetting
{
public:
  // Reads the variable `name`; when it is not set the value is `defaultValue`.
  DebugEnvSetting(const char* name, const char* defaultValue, const char* help);

  const std::string& name() const { return m_name; }
  const std::string& stringValue() const { return m_value; }
  double realValue() const { return m_dValue; }
  int intValue() const { return m_iValue; }
  bool isSetFromEnvironment() const { return m_bSetFromEnvironment; }

private:
  std::string m_name;
  std::string m_help;
  std::string m_value;
  double m_dValue = 0.0; // leading number of the value text, 0 without one
  int m_iValue = 0;      // m_dValue truncated toward zero
  bool m_bSetFromEnvironment = false;
};

// Name and help text of every setting constructed, the help broken into lines of at most 84
// characters at blanks with indented continuation lines.
std::vector<std::pair<std::string, std::string>>& knownDebugSettings();
// The settings whose variable was present.
std::vector<const DebugEnvSetting*>& activeDebugSettings();

// Breaks text at blanks into lines of at most `width` characters; continuation lines start
// with `indent`.
std::string wrapHelpText(const std::string& text, size_t width, const std::string& indent);

extern const DebugEnvSetting g_debugSectionHeader;
extern const DebugEnvSetting g_debugSbac;
extern const DebugEnvSetting g_debugRqt;
extern const DebugEnvSetting g_debugPred;
extern const DebugEnvSetting g_forceLumaMode;
extern const DebugEnvSetting g_forceChromaMode;

// Prints the six build switches and their values.
void printCompileTimeSwitches();

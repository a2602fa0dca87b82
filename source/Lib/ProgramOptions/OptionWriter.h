// The two parsers that turn command-line arguments and configuration-file lines into option
// values.
#pragma once

#include "ProgramOptionsLite.h"

#include <cstdint>
#include <istream>
#include <string>

namespace qon::program_options_lite
{
class OptionWriter
{
public:
  OptionWriter(OptionTable& table, ErrorReporter& reporter) : m_table(table), m_reporter(reporter) {}
  virtual ~OptionWriter() = default;
  // Where the text being parsed came from, for messages.
  virtual std::string location() const = 0;
  // True when the name was found and the value stored; false after reporting it unknown.
  bool storeNameValue(bool allowLong, bool allowShort, const std::string& name, const std::string& value);

protected:
  void xReportUnknown(const std::string& name, const std::string& value);

  OptionTable& m_table;
  ErrorReporter& m_reporter;
};

class ArgvParser : public OptionWriter
{
public:
  using OptionWriter::OptionWriter;
  std::string location() const override { return "command line"; }
  // Returns the number of further arguments consumed (always 0).
  uint32_t parseLongArgument(const char* arg);
  // Returns 1 when the following argument was taken as the value.
  uint32_t parseShortArgument(int argsLeft, const char* argv[]);
};

// Bounds of what a configuration file may hold: longer lines or larger files are errors.
constexpr size_t MAX_CONFIG_LINE_LENGTH = size_t{1} << 20;
constexpr size_t MAX_CONFIG_FILE_SIZE = size_t{64} << 20;

class CfgStreamParser : public OptionWriter
{
public:
  CfgStreamParser(OptionTable& table, ErrorReporter& reporter, std::string fileName)
    : OptionWriter(table, reporter), m_fileName(std::move(fileName))
  {
  }
  std::string location() const override { return m_fileName + ":" + std::to_string(m_lineNumber); }
  // False when the input ended at a bound (the rest is not read).
  bool parseStream(std::istream& in);
  void parseLine(const std::string& line);

private:
  std::string m_fileName;
  uint32_t m_lineNumber = 0; // incremented before each line is read: the first line is 1
};
} // namespace qon::program_options_lite

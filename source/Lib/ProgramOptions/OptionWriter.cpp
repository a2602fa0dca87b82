/*
 * Splits command-line arguments and configuration lines into names and values and stores them
 * through the option table. scanCommandLine and readConfigFile each build a parser for their
 * source, and both parsers end in storeNameValue, which looks the name up and hands the text to
 * the entries bearing it. Unknown names and malformed lines are reported and skipped, while a
 * value an option cannot read leaves as a ParseFailure that nothing here catches. Values are
 * stored as they are met, so for a plain variable the last setting wins.
 */
#include "OptionWriter.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace qon::program_options_lite
{
// Several options may share a name, and all of them get the same text. When one throws, those
// before it keep the new value and those after it are not reached.
void storeValueInEntries(const OptionTable::EntryList& entries, const std::string& value, ErrorReporter& reporter)
{
  for (OptionEntry* entry : entries)
  {
    entry->option->parseValue(value, reporter);
  }
}

void OptionWriter::xReportUnknown(const std::string& name, const std::string& value)
{
  m_reporter.reportError(location()) << "Unknown option `" << name << "' (value:`" << value << "')\n";
}

bool OptionWriter::storeNameValue(bool allowLong, bool allowShort, const std::string& name, const std::string& value)
{
  // The callers here allow one kind each, so "--q" does not find a short name q, nor does a
  // configuration line.
  const OptionTable::EntryList* entries = allowLong ? m_table.findLong(name) : nullptr;
  if (!entries && allowShort)
  {
    entries = m_table.findShort(name);
  }
  if (!entries)
  {
    xReportUnknown(name, value);
    return false;
  }
  storeValueInEntries(*entries, value, m_reporter);
  return true;
}

uint32_t ArgvParser::parseLongArgument(const char* arg)
{
  std::string text(arg);
  text.erase(0, text.find_first_not_of('-'));
  // Only the first '=' separates: "--Name=a=b" gives the value "a=b", and "--Name=" an empty
  // value, not "1".
  const size_t equals = text.find('=');
  const std::string name = text.substr(0, equals);
  const std::string value = equals == std::string::npos ? "1" : text.substr(equals + 1);
  storeNameValue(true, false, name, value);
  return 0;
}

uint32_t ArgvParser::parseShortArgument(int argsLeft, const char* argv[])
{
  const std::string name(argv[0] + 1);
  // argsLeft counts the option itself, so 1 means nothing follows it.
  if (argsLeft <= 1)
  {
    m_reporter.reportError(location()) << "Not processing option `" << name << "' without argument\n";
    return 0;
  }
  // The next argument is taken even if it starts with a dash, so "-n -5" passes a negative number.
  // It counts as consumed for an unknown name too, and is not scanned again as an option.
  storeNameValue(false, true, name, argv[1]);
  return 1;
}

std::vector<const char*> scanCommandLine(OptionTable& table, int argc, const char* argv[], ErrorReporter& reporter)
{
  ArgvParser parser(table, reporter);
  std::vector<const char*> unhandled;
  for (int i = 1; i < argc; i++)
  {
    const char* arg = argv[i];
    // A lone "-" is an ordinary argument, not an option with an empty name.
    if (arg[0] != '-' || std::strcmp(arg, "-") == 0)
    {
      unhandled.push_back(arg);
    }
    else if (arg[1] != '-')
    {
      i += parser.parseShortArgument(argc - i, &argv[i]);
    }
    else if (std::strcmp(arg, "--") == 0)
    {
      unhandled.insert(unhandled.end(), argv + i + 1, argv + argc);
      break;
    }
    else
    {
      i += parser.parseLongArgument(arg);
    }
  }
  return unhandled;
}

bool readConfigFile(OptionTable& table, const std::string& fileName, ErrorReporter& reporter)
{
  std::error_code error;
  // Some platforms open a directory as a stream and fail only on reading, which would pass for an
  // empty file. With the error_code overload a missing path does not throw but falls through to
  // the open below.
  if (std::filesystem::is_directory(fileName, error))
  {
    reporter.reportError(fileName) << "Failed to open config file: it is a directory\n";
    return false;
  }
  std::ifstream in(fileName);
  if (!in)
  {
    reporter.reportError(fileName) << "Failed to open config file\n";
    return false;
  }
  CfgStreamParser parser(table, reporter, fileName);
  return parser.parseStream(in);
}

bool CfgStreamParser::parseStream(std::istream& in)
{
  size_t bytesRead = 0;
  do
  {
    m_lineNumber++;
    std::string line;
    // A bounded getline: an endless input (/dev/zero) must not exhaust memory.
    for (int c = in.get(); c != std::char_traits<char>::eof() && c != '\n'; c = in.get())
    {
      // Tested before the append, so a line of exactly the maximum length passes. Lines parsed
      // earlier keep their effect.
      if (line.size() == MAX_CONFIG_LINE_LENGTH)
      {
        m_reporter.reportError(location()) << "Configuration line longer than " << MAX_CONFIG_LINE_LENGTH
                                           << " characters\n";
        return false;
      }
      line.push_back(char(c));
    }
    bytesRead += line.size() + 1;
    if (bytesRead > MAX_CONFIG_FILE_SIZE)
    {
      m_reporter.reportError(m_fileName) << "Configuration file larger than " << MAX_CONFIG_FILE_SIZE << " bytes\n";
      return false;
    }
    // The failed get() at end of input stops the loop only after this call, so a last line without
    // a newline is still parsed.
    parseLine(line);
  } while (!in.fail());
  return true;
}

namespace
{
constexpr const char* WHITE_SPACE = " \t\n\r";

bool isWhiteSpace(char c)
{
  // strchr also matches the terminating null of the set, so a null character has to be excluded.
  return std::strchr(WHITE_SPACE, c) != nullptr && c != '\0';
}
} // namespace

void CfgStreamParser::parseLine(const std::string& line)
{
  const size_t nameStart = line.find_first_not_of(WHITE_SPACE);
  if (nameStart == std::string::npos || line[nameStart] == '#')
  {
    return;
  }
  // Without a blank or colon after the name the search gives npos; the clamp makes the name run to
  // the end of the line.
  const size_t nameEnd = std::min(line.find_first_of(std::string(WHITE_SPACE) + ":", nameStart), line.size());
  const std::string name = line.substr(nameStart, nameEnd - nameStart);

  const size_t colon = line.find_first_not_of(WHITE_SPACE, nameEnd);
  if (colon == std::string::npos || line[colon] != ':')
  {
    m_reporter.reportWarning(location()) << "line formatting error\n";
    return;
  }
  const size_t valueStart = line.find_first_not_of(WHITE_SPACE, colon + 1);
  if (valueStart == std::string::npos)
  {
    m_reporter.reportWarning(location()) << "line formatting error\n";
    return;
  }

  // A '#' at the start of a word ends the value; inside a word it is part of it.
  size_t valueEnd = valueStart;
  // Each pass takes one word and the blanks after it. valueEnd moves only at word ends, so inner
  // blanks stay and trailing ones, with the '\r' of a CRLF line, drop out: "Name : x#y z # note"
  // gives "x#y z".
  size_t pos = valueStart;
  while (pos < line.size() && line[pos] != '#')
  {
    while (pos < line.size() && !isWhiteSpace(line[pos]))
    {
      pos++;
    }
    valueEnd = pos;
    while (pos < line.size() && isWhiteSpace(line[pos]))
    {
      pos++;
    }
  }
  // Reached when a comment stands where the value should be, as in "Name : # note".
  if (valueEnd == valueStart)
  {
    m_reporter.reportWarning(location()) << "no value found\n";
    return;
  }
  storeNameValue(true, false, name, line.substr(valueStart, valueEnd - valueStart));
}
} // namespace qon::program_options_lite

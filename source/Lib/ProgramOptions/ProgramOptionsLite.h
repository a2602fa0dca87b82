// Option library: every option is declared once (names, storage, default, help text); the
// table then applies defaults, fills the storage from the command line and configuration
// files, and prints the help.
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace qon::program_options_lite
{
class ErrorReporter
{
public:
  virtual ~ErrorReporter() = default;
  // Both write "<where> error: " (or " warning: ") to standard error and return the stream
  // for the caller's message; only errors set errorSeen, which is never cleared.
  virtual std::ostream& reportError(const std::string& where);
  virtual std::ostream& reportWarning(const std::string& where);

  bool errorSeen = false;
};

// Process-wide reporter of the library; the application passes a reporter of its own.
extern ErrorReporter g_fallbackErrorReporter;

// A value that cannot be read: ends option processing and reaches the entry point.
struct ParseFailure : public std::exception
{
  ParseFailure(std::string names, std::string arg) : optionNames(std::move(names)), argument(std::move(arg)) {}
  const char* what() const noexcept override { return "Option Parse Failure"; }

  std::string optionNames; // the option's names as declared, e.g. "SourceWidth,-wdt"
  std::string argument;
};

struct OptionBase
{
  OptionBase(std::string declaredNames, std::string help) : names(std::move(declaredNames)), helpText(std::move(help)) {}
  virtual ~OptionBase() = default;
  virtual void parseValue(const std::string& arg, ErrorReporter& reporter) = 0;
  virtual void applyDefault() = 0;

  std::string names;
  std::string helpText;
};

template <typename T>
struct Option : public OptionBase
{
  Option(const std::string& declaredNames, T& variable, const T& defaultVal, const std::string& help)
    : OptionBase(declaredNames, help), storage(variable), defaultValue(defaultVal)
  {
  }

  // Formatted extraction with leading white space skipped. A number followed by anything but
  // white space ("1920x1080") is rejected rather than read as its leading digits, and a negative
  // number for an unsigned option is rejected rather than wrapped ("-1" is not 4294967295).
  void parseValue(const std::string& arg, ErrorReporter&) override
  {
    if constexpr (std::is_unsigned_v<T> && !std::is_same_v<T, bool>)
    {
      const size_t first = arg.find_first_not_of(" \t\n\r");
      if (first != std::string::npos && arg[first] == '-')
      {
        throw ParseFailure(names, arg);
      }
    }
    std::istringstream stream(arg);
    stream.exceptions(std::ios::failbit);
    try
    {
      stream >> storage;
    }
    catch (...)
    {
      throw ParseFailure(names, arg);
    }
    if constexpr (std::is_arithmetic_v<T>)
    {
      stream.exceptions(std::ios::goodbit);
      if (!(stream >> std::ws).eof())
      {
        throw ParseFailure(names, arg);
      }
    }
  }

  void applyDefault() override { storage = defaultValue; }

  T& storage;
  T defaultValue;
};

// A bool is read as an integer that must be 0 or 1.
template <>
void Option<bool>::parseValue(const std::string& arg, ErrorReporter&);

// A string takes the whole argument, blanks included, and never fails.
template <>
void Option<std::string>::parseValue(const std::string& arg, ErrorReporter&);

class OptionTable;

using OptionFunction = std::function<void(OptionTable&, const std::string&, ErrorReporter&)>;

// Runs a function instead of filling a variable (the configuration-file option "c").
struct OptionFunc : public OptionBase
{
  OptionFunc(const std::string& declaredNames, OptionTable& owner, OptionFunction func, const std::string& help)
    : OptionBase(declaredNames, help), table(owner), function(std::move(func))
  {
  }
  void parseValue(const std::string& arg, ErrorReporter& reporter) override { function(table, arg, reporter); }
  void applyDefault() override {}

  OptionTable& table;
  OptionFunction function;
};

struct OptionEntry
{
  std::vector<std::string> longNames;
  std::vector<std::string> shortNames;
  std::unique_ptr<OptionBase> option;
};

class OptionTable;

// Declares one option per call and returns itself, so declarations chain.
class OptionAdder
{
public:
  explicit OptionAdder(OptionTable& table) : m_table(table) {}

  template <typename T>
  OptionAdder& operator()(const std::string& names, T& storage, const std::type_identity_t<T>& defaultValue,
                          const std::string& help = "");
  OptionAdder& operator()(const std::string& names, OptionFunction function, const std::string& help = "");

private:
  OptionTable& m_table;
};

class OptionTable
{
public:
  using EntryList = std::vector<OptionEntry*>;

  OptionAdder declareOptions() { return OptionAdder(*this); }
  // Names are cut at commas; a piece with a leading dash, or of one character, is a short
  // name, any other piece a long name. Blanks stay part of the names.
  void registerOption(std::unique_ptr<OptionBase> option);

  const std::vector<std::unique_ptr<OptionEntry>>& entries() const { return m_entries; }
  // Entries bearing a name, in declaration order; null when none does.
  const EntryList* findLong(const std::string& name) const { return xFind(m_longNameMap, name); }
  const EntryList* findShort(const std::string& name) const { return xFind(m_shortNameMap, name); }

private:
  static const EntryList* xFind(const std::map<std::string, EntryList>& map, const std::string& name);

  std::vector<std::unique_ptr<OptionEntry>> m_entries;
  std::map<std::string, EntryList> m_longNameMap;
  std::map<std::string, EntryList> m_shortNameMap;
};

template <typename T>
OptionAdder& OptionAdder::operator()(const std::string& names, T& storage, const std::type_identity_t<T>& defaultValue,
                                     const std::string& help)
{
  m_table.registerOption(std::make_unique<Option<T>>(names, storage, defaultValue, help));
  return *this;
}

void applyDefaults(OptionTable& table);
// Help of every entry, 80 columns wide, names in a column of their own.
void printOptionHelp(const OptionTable& table, std::ostream& out);
void printOptionHelp(const OptionTable& table);
void printOptionNames(std::ostream& out, const OptionEntry& entry);

// Command line: "--Name=value" ("--Name" alone means 1), "-n value", "--" ends options.
// Returns the arguments that are not options, in order.
std::vector<const char*> scanCommandLine(OptionTable& table, int argc, const char* argv[], ErrorReporter& reporter);
void storeValueInEntries(const OptionTable::EntryList& entries, const std::string& value, ErrorReporter& reporter);
// Reads "Name : value" lines with "#" comments; the function of the option "c". False (with an
// error reported) when the file cannot be opened, is a directory, or exceeds the size bounds.
bool readConfigFile(OptionTable& table, const std::string& fileName, ErrorReporter& reporter);
} // namespace qon::program_options_lite

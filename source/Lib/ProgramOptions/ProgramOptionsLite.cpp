/*
 * Holds the option table's registration and lookup, the value readers for bool and string, and the
 * layout of the help text. Registration files each entry under its names in two maps, which the
 * parsers later search; the entries themselves stay in declaration order, which defaults and help
 * follow. Help printing runs twice over the entries, first to measure the widest name column and
 * then to print, wrapping the text beside it.
 */
#include "ProgramOptionsLite.h"

#include <algorithm>
#include <iostream>

namespace qon::program_options_lite
{
ErrorReporter g_fallbackErrorReporter;

std::ostream& ErrorReporter::reportError(const std::string& where)
{
  errorSeen = true;
  std::cerr << where << " error: ";
  return std::cerr;
}

std::ostream& ErrorReporter::reportWarning(const std::string& where)
{
  std::cerr << where << " warning: ";
  return std::cerr;
}

template <>
void Option<bool>::parseValue(const std::string& arg, ErrorReporter&)
{
  std::istringstream stream(arg);
  int value = 0;
  // Reading ws and then testing for the end accepts "1 " but rejects "1x"; "2" and "true" fail as
  // well. The variable is assigned only after all checks, so a rejected value leaves it unchanged.
  if (!(stream >> value) || (value != 0 && value != 1) || !(stream >> std::ws).eof())
  {
    throw ParseFailure(names, arg);
  }
  storage = value != 0;
}

template <>
void Option<std::string>::parseValue(const std::string& arg, ErrorReporter&)
{
  // The general version would stop at the first blank and fail on an empty argument.
  storage = arg;
}

OptionAdder& OptionAdder::operator()(const std::string& names, OptionFunction function, const std::string& help)
{
  m_table.registerOption(std::make_unique<OptionFunc>(names, m_table, std::move(function), help));
  return *this;
}

// Takes ownership of the option. For "SourceWidth,-wdt" the entry gets the long name SourceWidth
// and the short name wdt, stored without its dash.
void OptionTable::registerOption(std::unique_ptr<OptionBase> option)
{
  auto entry = std::make_unique<OptionEntry>();
  const std::string& names = option->names;
  size_t start = 0;
  while (true)
  {
    const size_t comma = names.find(',', start);
    const std::string piece = names.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!piece.empty() && piece[0] == '-')
    {
      entry->shortNames.push_back(piece.substr(1));
      // The maps hold plain pointers into entries owned by m_entries; each entry is a separate
      // heap object, so growth of that vector does not move it. A name declared again is added to
      // the list, not replaced.
      m_shortNameMap[piece.substr(1)].push_back(entry.get());
    }
    else if (piece.size() == 1)
    {
      entry->shortNames.push_back(piece);
      m_shortNameMap[piece].push_back(entry.get());
    }
    else
    {
      entry->longNames.push_back(piece);
      m_longNameMap[piece].push_back(entry.get());
    }
    if (comma == std::string::npos)
    {
      break;
    }
    start = comma + 1;
  }
  // Moving the pointer leaves the option object in place, so the names reference used above stays
  // valid throughout the loop.
  entry->option = std::move(option);
  m_entries.push_back(std::move(entry));
}

const OptionTable::EntryList* OptionTable::xFind(const std::map<std::string, EntryList>& map, const std::string& name)
{
  const auto it = map.find(name);
  return it == map.end() ? nullptr : &it->second;
}

// Overwrites the variables, so it has to run before any values are parsed. Function options do
// nothing here.
void applyDefaults(OptionTable& table)
{
  for (const auto& entry : table.entries())
  {
    entry->option->applyDefault();
  }
}

void printOptionNames(std::ostream& out, const OptionEntry& entry)
{
  if (!entry.shortNames.empty())
  {
    const std::string& shortName = entry.shortNames.front();
    out << "-" << shortName;
    if (!entry.longNames.empty())
    {
      out << ", ";
    }
    // Pads short names to three characters, so long names line up: "-q, " plus two blanks and
    // "-wdt, " are both six wide, like the blanks for an entry without a short name.
    out << std::string(shortName.size() < 3 ? 3 - shortName.size() : 0, ' ');
  }
  else
  {
    out << "      ";
  }
  if (!entry.longNames.empty())
  {
    out << "--" << entry.longNames.front();
  }
}

namespace
{
// Appends the help text after the name column, wrapped to the help width; line breaks in the
// text are kept, blanks are the only break points.
void appendWrappedHelp(std::string& line, size_t column, size_t nameLength, const std::string& help)
{
  // The caller caps column at 33, which keeps this at 47 or more, and passes a nameLength no
  // greater than column, so the unsigned subtractions do not wrap.
  const size_t width = 80 - column;
  size_t pad = nameLength;
  size_t cur = 0;
  while (true)
  {
    line.append(column - pad, ' ');
    // Only the first line shares its row with the names; later ones are indented by the full
    // column.
    pad = 0;
    const size_t lineBreak = help.find('\n', cur);
    if (lineBreak != std::string::npos)
    {
      line.append(help, cur, lineBreak + 1 - cur);
      cur = lineBreak + 1;
      continue;
    }
    if (cur + width > help.size())
    {
      line.append(help, cur, std::string::npos);
      return;
    }
    size_t split = cur + width;
    bool goodSplit = false;
    // The search includes the position just past the width, so a word that exactly fills the line
    // is kept whole.
    const size_t blank = help.rfind(' ', std::min(cur + width, help.size() - 1));
    if (blank != std::string::npos)
    {
      const size_t lastNonBlank = help.find_last_not_of(' ', blank);
      const size_t wordEnd = lastNonBlank == std::string::npos ? 0 : lastNonBlank + 1;
      // Fails when no word ends between cur and the limit; an overlong word is then cut at the
      // full width.
      if (wordEnd > cur)
      {
        split = wordEnd;
        goodSplit = true;
      }
    }
    line.append(help, cur, split - cur);
    if (goodSplit)
    {
      // Blanks at the break are dropped, so the next line starts with a word; if only blanks
      // remain, the text is finished.
      split = std::min(help.find_first_not_of(' ', split), help.size());
    }
    if (split >= help.size())
    {
      return;
    }
    line += '\n';
    cur = split;
  }
}
} // namespace

void printOptionHelp(const OptionTable& table, std::ostream& out)
{
  size_t widest = 0;
  for (const auto& entry : table.entries())
  {
    std::ostringstream names;
    printOptionNames(names, *entry);
    widest = std::max(widest, names.str().size());
  }
  // With a widest name of 20 the help starts at column 24; from 29 on it stays at 33.
  const size_t column = std::min<size_t>(widest + 2, 31) + 2;

  for (const auto& entry : table.entries())
  {
    std::ostringstream names;
    names << "  ";
    printOptionNames(names, *entry);
    std::string line = names.str();
    const std::string& help = entry->option->helpText;
    if (!help.empty())
    {
      size_t nameLength = line.size();
      // Names reaching past the column get a line of their own, and the help starts below with
      // full indentation.
      if (nameLength > column)
      {
        line += '\n';
        nameLength = 0;
      }
      appendWrappedHelp(line, column, nameLength, help);
    }
    out << line << std::endl;
  }
}

void printOptionHelp(const OptionTable& table)
{
  printOptionHelp(table, std::cout);
}
} // namespace qon::program_options_lite

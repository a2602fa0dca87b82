/*
 * Checks the text of model and range files strictly and describes the first problem found, without
 * building a model. Both checks load the file through readBoundedFile and return false with the
 * problem text set. The model check goes through the header lines, then compares the collected
 * counts and labels, then checks each support vector line in place inside the loaded buffer. The
 * range check reads the two header lines and then one line per feature. Numbers must fill their
 * whole word, be finite and lie in the range the caller gives.
 */
#include "TEncSvmModelCheck.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

namespace
{
// Far above any model or range file the shortcut trains or ships (a few hundred kilobytes).
constexpr uintmax_t MAX_SVM_FILE_SIZE = uintmax_t{256} << 20;
// 2^24, so the sum of two nr_sv values is at most 2^25 and fits even a 32-bit long.
constexpr long MAX_SUPPORT_VECTORS = 1L << 24;

// The readers take text[0..length) with a NUL at text[length]; as the C library reads up to the
// first NUL, that ends a number too.
bool readFinite(const char* text, size_t length, double& value)
{
  // For an empty word strtod stops at once on the terminating NUL, which would pass the test below
  // as the number 0.
  if (length == 0)
    return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text, &end);
  // Three separate refusals: trailing text such as "1.5x", a value out of range such as "1e999",
  // and the words "inf" and "nan", which strtod reads without an error.
  return *end == '\0' && errno == 0 && std::isfinite(value);
}

bool readFinite(const std::string& text, double& value)
{
  return readFinite(text.c_str(), text.size(), value);
}

bool readInteger(const char* text, size_t length, long minimum, long maximum, long& value)
{
  if (length == 0)
    return false;
  // Digits only, too few to overflow: what strtol would read, without the call.
  if (length <= 9 && std::all_of(text, text + length, [](char c) { return c >= '0' && c <= '9'; }))
  {
    value = 0;
    for (size_t i = 0; i < length; i++)
      value = value * 10 + (text[i] - '0');
    return value >= minimum && value <= maximum;
  }
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text, &end, 10);
  return *end == '\0' && errno == 0 && value >= minimum && value <= maximum;
}

bool readInteger(const std::string& text, long minimum, long maximum, long& value)
{
  return readInteger(text.c_str(), text.size(), minimum, maximum, value);
}

// A sign, digits, a point and digits, no exponent, at most 64 characters: strtod reads it whole,
// finite and in range. Most numbers of a model are such; recognising them costs far less than
// converting them.
bool isPlainDecimal(const char* text, size_t length)
{
  // The caller must have ruled out length 0, as text[0] is read below. The limit keeps the
  // magnitude under 10^64, far inside the range of a double.
  if (length > 64)
    return false;
  size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
  bool digits = false;
  bool point = false;
  for (; i < length; i++)
  {
    if (text[i] >= '0' && text[i] <= '9')
      digits = true;
    else if (text[i] == '.' && !point)
      point = true;
    else
      return false;
  }
  // A lone sign or point has no digit and is refused here.
  return digits;
}

// What readFinite accepts, without the value.
bool isFiniteNumber(const char* text, size_t length)
{
  double value = 0;
  // "-0.25" is settled by its form alone; "1e-05" has an exponent and goes to strtod.
  return (length > 0 && isPlainDecimal(text, length)) || readFinite(text, length, value);
}

// The whole file, when it is a regular file of bounded size.
bool readBoundedFile(const std::string& fileName, std::string& contents, std::string& problem)
{
  std::error_code error;
  if (!std::filesystem::is_regular_file(fileName, error))
  {
    problem = "not a regular file";
    return false;
  }
  // The size is tested before the contents are loaded, so an oversized file never fills memory.
  const uintmax_t size = std::filesystem::file_size(fileName, error);
  if (error || size > MAX_SVM_FILE_SIZE)
  {
    problem = "larger than " + std::to_string(MAX_SVM_FILE_SIZE) + " bytes";
    return false;
  }
  std::ifstream in(fileName, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // A file that cannot be opened shows up on this stream. An empty file passes with empty
  // contents, and the checks that use them then refuse it for its missing lines.
  if (!in)
  {
    problem = "cannot be read";
    return false;
  }
  contents = text.str();
  return true;
}

std::vector<std::string> words(const std::string& line)
{
  std::istringstream in(line);
  std::vector<std::string> result;
  for (std::string word; in >> word;)
    result.push_back(word);
  return result;
}

// The C locale's white space, which ends a word of stream extraction.
constexpr auto isWordSeparator = [](char c)
{ return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };

// One support-vector line [line, lineEnd) holding a word: a coefficient, then index:value pairs.
// Its words are split as stream extraction splits them and NUL-terminated in place for the
// readers: a string stream per line cost more than the numbers.
bool checkSupportVector(char* line, char* lineEnd, int featureCount, std::string& problem)
{
  char* const coefficient = std::find_if_not(line, lineEnd, isWordSeparator);
  long previous = 0;
  for (char* word = coefficient; word != lineEnd;)
  {
    char* const wordEnd = std::find_if(word, lineEnd, isWordSeparator);
    const size_t length = size_t(wordEnd - word);
    // Must be found before the NUL is written, because NUL is no separator and the search would
    // stop on it. For the last word of a file without a final newline, the write hits the string's
    // own terminator, which stays NUL.
    char* const next = std::find_if_not(wordEnd, lineEnd, isWordSeparator);
    *wordEnd = '\0';
    if (word == coefficient)
    {
      if (!isFiniteNumber(word, length))
      {
        problem = "a support vector without a finite coefficient";
        return false;
      }
      word = next;
      continue;
    }
    char* const colon = static_cast<char*>(std::memchr(word, ':', length));
    long index = 0;
    // For "3:0.5" the colon becomes a NUL so that "3" can be read as a number, and is then put
    // back so the message can quote the whole word. An entry such as "3:" fails because its value
    // is empty.
    bool entry = colon != nullptr;
    if (entry)
    {
      *colon = '\0';
      entry = readInteger(word, size_t(colon - word), 1, featureCount, index) &&
              isFiniteNumber(colon + 1, size_t(wordEnd - colon - 1));
      *colon = ':';
    }
    if (!entry)
    {
      problem = "a support vector entry \"" + std::string(word, length) +
                "\" is not index:value with an index 1 to " + std::to_string(featureCount) + " and a finite value";
      return false;
    }
    // previous starts at 0, below the smallest index. The strict comparison also refuses repeats:
    // 1, 3, 3 fails at the second 3.
    if (index <= previous)
    {
      problem = "support vector indices are not ascending";
      return false;
    }
    previous = index;
    word = next;
  }
  return true;
}

// Gathers what the header lines said until the checks that need several of them together. The
// start values -1, empty and false mean that a line has not been seen; a repeated line replaces
// the earlier value.
struct ModelHeader
{
  long totalSv = -1;
  std::vector<long> nrSv;
  std::vector<long> labels;
  bool hasRho = false;
  bool hasType = false;
  bool hasKernel = false;
};

// Needs at least one word in items. A key outside the known set is an error, so an unknown line is
// not skipped.
bool checkHeaderLine(const std::vector<std::string>& items, ModelHeader& header, std::string& problem)
{
  const std::string& key = items[0];
  const size_t values = items.size() - 1;
  static const std::set<std::string> SVM_TYPES = {"c_svc", "nu_svc"};
  static const std::set<std::string> KERNELS = {"linear", "polynomial", "rbf", "sigmoid"};
  if (key == "svm_type" || key == "kernel_type")
  {
    const bool known = values == 1 && (key == "svm_type" ? SVM_TYPES : KERNELS).count(items[1]) != 0;
    if (!known)
    {
      problem = key + " is not one of a two-class machine";
      return false;
    }
    (key == "svm_type" ? header.hasType : header.hasKernel) = true;
    return true;
  }
  if (key == "degree" || key == "gamma" || key == "coef0" || key == "rho" || key == "probA" || key == "probB")
  {
    double value = 0;
    if (values != 1 || !readFinite(items[1], value))
    {
      problem = key + " must be one finite number for two classes";
      return false;
    }
    // Only rho is remembered, as the caller requires it; the other keys of this group may be
    // missing but must be valid when present.
    header.hasRho |= key == "rho";
    return true;
  }
  if (key == "nr_class")
  {
    long classes = 0;
    if (values != 1 || !readInteger(items[1], 2, 2, classes))
    {
      problem = "nr_class must be 2";
      return false;
    }
    return true;
  }
  if (key == "total_sv")
  {
    if (values != 1 || !readInteger(items[1], 1, MAX_SUPPORT_VECTORS, header.totalSv))
    {
      problem = "total_sv must be 1 to " + std::to_string(MAX_SUPPORT_VECTORS);
      return false;
    }
    return true;
  }
  if (key == "label" || key == "nr_sv")
  {
    std::vector<long>& list = key == "label" ? header.labels : header.nrSv;
    list.assign(values, 0);
    for (size_t i = 0; i < values; i++)
    {
      // The bounds depend on the key: -1 to 1 for a label, 0 to the vector limit for a count. A
      // label of 0 passes here and is refused later by the test of the label pair.
      if (!readInteger(items[i + 1], key == "label" ? -1 : 0, key == "label" ? 1 : MAX_SUPPORT_VECTORS, list[i]))
      {
        problem = key + " holds a value out of range";
        return false;
      }
    }
    // Guarantees that a list that is filled and accepted has two entries, which the caller relies
    // on when it reads elements 0 and 1.
    if (values != 2)
    {
      problem = key + " must hold two values";
      return false;
    }
    return true;
  }
  problem = "unknown header line \"" + key + "\"";
  return false;
}
} // namespace

bool checkSvmModelFile(const std::string& fileName, int featureCount, std::string& problem)
{
  std::string contents;
  if (!readBoundedFile(fileName, contents, problem))
    return false;
  // Lines as getline reads them: up to each '\n', and a last one without it.
  char* const textEnd = contents.data() + contents.size();
  // Shared by both loops below: the vector loop goes on where the header loop stopped. The line
  // pointers point into contents, which must not be resized from here on.
  char* next = contents.data();
  const auto nextLine = [&next, textEnd]()
  {
    char* const line = next;
    char* const lineEnd = std::find(line, textEnd, '\n');
    // Steps over the newline when there is one. For a last line without it next becomes textEnd,
    // which ends the loops.
    next = lineEnd + (lineEnd != textEnd);
    return std::pair{line, lineEnd};
  };
  ModelHeader header;
  bool supportVectorsFollow = false;
  while (next != textEnd)
  {
    const auto [line, lineEnd] = nextLine();
    const std::vector<std::string> items = words(std::string(line, lineEnd));
    if (items.empty())
      continue;
    if (items.size() == 1 && items[0] == "SV")
    {
      supportVectorsFollow = true;
      break;
    }
    if (!checkHeaderLine(items, header, problem))
      return false;
  }
  // Has to come before the tests below, since they index labels and nrSv, which are empty when
  // their line is missing.
  if (!supportVectorsFollow || !header.hasType || !header.hasKernel || !header.hasRho || header.totalSv < 0 ||
      header.nrSv.empty() || header.labels.empty())
  {
    problem = "the header lacks svm_type, kernel_type, rho, total_sv, label, nr_sv or the SV line";
    return false;
  }
  if (!((header.labels[0] == 1 && header.labels[1] == -1) || (header.labels[0] == -1 && header.labels[1] == 1)))
  {
    problem = "the labels must be 1 and -1";
    return false;
  }
  // Counts of 120 and 80 need a total_sv of 200.
  if (header.nrSv[0] + header.nrSv[1] != header.totalSv)
  {
    problem = "nr_sv does not sum to total_sv";
    return false;
  }
  long vectors = 0;
  while (next != textEnd)
  {
    const auto [line, lineEnd] = nextLine();
    // Blank lines do not count as vectors, and checkSupportVector expects a line with a word.
    if (std::find_if_not(line, lineEnd, isWordSeparator) == lineEnd)
      continue;
    // Tested before the line is parsed, so the loop stops at the first surplus vector. Too few
    // vectors can only be seen after the loop.
    if (vectors == header.totalSv)
    {
      problem = "more support vector lines than total_sv";
      return false;
    }
    if (!checkSupportVector(line, lineEnd, featureCount, problem))
      return false;
    vectors++;
  }
  if (vectors != header.totalSv)
  {
    problem = std::to_string(vectors) + " support vector lines for total_sv " + std::to_string(header.totalSv);
    return false;
  }
  return true;
}

bool checkSvmRangeFile(const std::string& fileName, int featureCount, std::string& problem)
{
  std::string contents;
  if (!readBoundedFile(fileName, contents, problem))
    return false;
  std::istringstream in(contents);
  std::string line;
  bool headerSeen = false;
  double targetLower = 0;
  double targetUpper = 0;
  std::set<long> indices;
  while (std::getline(in, line))
  {
    const std::vector<std::string> items = words(line);
    if (items.empty())
      continue;
    // The order of the conditions matters: getline moves on to the second header line, and its
    // word count is tested before its words are indexed.
    if (!headerSeen)
    {
      // "x" alone, then the target bounds on the next line.
      if (items.size() != 1 || items[0] != "x" || !std::getline(in, line) || words(line).size() != 2 ||
          !readFinite(words(line)[0], targetLower) || !readFinite(words(line)[1], targetUpper) ||
          targetLower >= targetUpper)
      {
        problem = "the header is not \"x\" and two finite, increasing target bounds";
        return false;
      }
      headerSeen = true;
      continue;
    }
    long index = 0;
    double lower = 0;
    double upper = 0;
    // Equal bounds are accepted, as scaleSvmFeature never divides by their difference in that
    // case.
    if (items.size() != 3 || !readInteger(items[0], 1, featureCount, index) || !readFinite(items[1], lower) ||
        !readFinite(items[2], upper) || lower > upper)
    {
      problem = "the line \"" + line + "\" is not an index 1 to " + std::to_string(featureCount) +
                " and finite bounds min <= max";
      return false;
    }
    // Lines may come in any order, as only a repeated index is refused: 3, 1, 2 passes and 1, 2, 1
    // does not.
    if (!indices.insert(index).second)
    {
      problem = "feature " + std::to_string(index) + " is listed twice";
      return false;
    }
  }
  // Reached by an empty file and by one that ends after its header.
  if (indices.empty())
  {
    problem = "no feature line";
    return false;
  }
  return true;
}

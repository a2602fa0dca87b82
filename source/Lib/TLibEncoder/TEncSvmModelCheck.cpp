#include "TEncSvmModelCheck.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace
{
// Far above any model or range file the shortcut trains or ships (a few hundred kilobytes).
constexpr uintmax_t MAX_SVM_FILE_SIZE = uintmax_t{256} << 20;
constexpr long MAX_SUPPORT_VECTORS = 1L << 24;

bool readFinite(const std::string& text, double& value)
{
  if (text.empty())
    return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text.c_str(), &end);
  return *end == '\0' && errno == 0 && std::isfinite(value);
}

bool readInteger(const std::string& text, long minimum, long maximum, long& value)
{
  if (text.empty())
    return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text.c_str(), &end, 10);
  return *end == '\0' && errno == 0 && value >= minimum && value <= maximum;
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
  const uintmax_t size = std::filesystem::file_size(fileName, error);
  if (error || size > MAX_SVM_FILE_SIZE)
  {
    problem = "larger than " + std::to_string(MAX_SVM_FILE_SIZE) + " bytes";
    return false;
  }
  std::ifstream in(fileName, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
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

// One support-vector line: a coefficient, then index:value pairs.
bool checkSupportVector(const std::string& line, int featureCount, std::string& problem)
{
  const std::vector<std::string> items = words(line);
  double value = 0;
  if (items.empty() || !readFinite(items[0], value))
  {
    problem = "a support vector without a finite coefficient";
    return false;
  }
  long previous = 0;
  for (size_t i = 1; i < items.size(); i++)
  {
    const size_t colon = items[i].find(':');
    long index = 0;
    if (colon == std::string::npos || !readInteger(items[i].substr(0, colon), 1, featureCount, index) ||
        !readFinite(items[i].substr(colon + 1), value))
    {
      problem = "a support vector entry \"" + items[i] + "\" is not index:value with an index 1 to " +
                std::to_string(featureCount) + " and a finite value";
      return false;
    }
    if (index <= previous)
    {
      problem = "support vector indices are not ascending";
      return false;
    }
    previous = index;
  }
  return true;
}

struct ModelHeader
{
  long totalSv = -1;
  std::vector<long> nrSv;
  std::vector<long> labels;
  bool hasRho = false;
  bool hasType = false;
  bool hasKernel = false;
};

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
      if (!readInteger(items[i + 1], key == "label" ? -1 : 0, key == "label" ? 1 : MAX_SUPPORT_VECTORS, list[i]))
      {
        problem = key + " holds a value out of range";
        return false;
      }
    }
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
  std::istringstream in(contents);
  ModelHeader header;
  std::string line;
  bool supportVectorsFollow = false;
  while (std::getline(in, line))
  {
    const std::vector<std::string> items = words(line);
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
  if (header.nrSv[0] + header.nrSv[1] != header.totalSv)
  {
    problem = "nr_sv does not sum to total_sv";
    return false;
  }
  long vectors = 0;
  while (std::getline(in, line))
  {
    if (words(line).empty())
      continue;
    if (vectors == header.totalSv)
    {
      problem = "more support vector lines than total_sv";
      return false;
    }
    if (!checkSupportVector(line, featureCount, problem))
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
    if (items.size() != 3 || !readInteger(items[0], 1, featureCount, index) || !readFinite(items[1], lower) ||
        !readFinite(items[2], upper) || lower > upper)
    {
      problem = "the line \"" + line + "\" is not an index 1 to " + std::to_string(featureCount) +
                " and finite bounds min <= max";
      return false;
    }
    if (!indices.insert(index).second)
    {
      problem = "feature " + std::to_string(index) + " is listed twice";
      return false;
    }
  }
  if (indices.empty())
  {
    problem = "no feature line";
    return false;
  }
  return true;
}

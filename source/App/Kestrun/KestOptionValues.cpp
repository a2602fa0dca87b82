/*
 * Turns option text into typed values and reports bad text by setting failbit on the stream, which
 * the caller has to test. Lists go through parseValueList, which joins the words of the stream and
 * lets the parseOneValue specialization of the element type take one number at a time. Names go
 * through readEnumByName, to which each small reader passes its own table. The remaining functions
 * are plain conversions that keep no state and answer invalid input with a marker value or a
 * default.
 */
#include "KestOptionValues.h"

#include "TLibCommon/CommonDef.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>

namespace
{
bool isBlank(char c)
{
  // isspace is defined only for unsigned char values and EOF, so a negative char has to be
  // converted first.
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

const char* skipBlanks(const char* cursor)
{
  while (*cursor != '\0' && isBlank(*cursor))
  {
    cursor++;
  }
  return cursor;
}

// Reads count values into an array of capacity values; a count beyond it fails the stream
// before anything is written.
void readCountedValues(std::istream& in, int count, int capacity, int* values)
{
  if (count > capacity)
  {
    in.setstate(std::ios::failbit);
    return;
  }
  for (int i = 0; i < count; i++)
  {
    in >> values[i];
  }
}
} // namespace

template <> bool SMultiValueInput<int>::parseOneValue(const char*& cursor, int& value) const
{
  char* end = nullptr;
  // strtol sets errno on overflow but does not reset it on success; a leftover ERANGE would refuse
  // a good number.
  errno = 0;
  // Base 0 takes the base from the prefix: 0x10 is 16 and 010 is 8. Where long has 64 bits,
  // 3000000000 parses without ERANGE and is refused by the int limits below.
  const long number = std::strtol(cursor, &end, 0);
  if (end == cursor || errno == ERANGE || number < std::numeric_limits<int>::min() ||
      number > std::numeric_limits<int>::max())
  {
    return false;
  }
  cursor = end;
  value = static_cast<int>(number);
  return true;
}

template <> bool SMultiValueInput<bool>::parseOneValue(const char*& cursor, bool& value) const
{
  char* end = nullptr;
  const long number = std::strtol(cursor, &end, 0);
  // The bounds are compared as numbers, before the conversion to bool: with maxValue true, 2 is
  // refused instead of turning into true.
  if (end == cursor || number < static_cast<long>(minValue) || number > static_cast<long>(maxValue))
  {
    return false;
  }
  cursor = end;
  value = number != 0;
  return true;
}

template <> bool SMultiValueInput<uint32_t>::parseOneValue(const char*& cursor, uint32_t& value) const
{
  char* end = nullptr;
  const unsigned long number = std::strtoul(cursor, &end, 0);
  if (end == cursor)
  {
    return false;
  }
  cursor = end;
  // strtoul negates a leading minus in unsigned long: -1 is the largest 32-bit value too.
  value = static_cast<uint32_t>(number);
  return true;
}

template <> bool SMultiValueInput<double>::parseOneValue(const char*& cursor, double& value) const
{
  char* end = nullptr;
  const double number = std::strtod(cursor, &end);
  if (end == cursor)
  {
    return false;
  }
  cursor = end;
  value = number;
  return true;
}

// Replaces the old values even when the text turns out to be bad; after a failure the list holds
// the numbers accepted before the fault. The text "1, 2 3" is joined to " 1, 2 3" and gives three
// values.
template <typename T> std::istream& SMultiValueInput<T>::parseValueList(std::istream& in)
{
  values.clear();
  std::string text;
  // A word read that finds no word fails: empty values and trailing blanks are refused.
  while (!in.eof())
  {
    std::string word;
    if (!(in >> word))
    {
      return in;
    }
    text += " " + word;
  }
  const char* cursor = skipBlanks(text.c_str());
  while (*cursor != '\0')
  {
    T value{};
    const bool read = parseOneValue(cursor, value);
    // A number must end at a blank, a comma or the end of the text. In an integer list 0.5 parses
    // as 0 and stops at the point, so it is refused here.
    const bool separated = *cursor == '\0' || *cursor == ',' || isBlank(*cursor);
    if (!read || !separated || value < minValue || value > maxValue || (maxCount != 0 && values.size() >= maxCount))
    {
      in.setstate(std::ios::failbit);
      return in;
    }
    values.push_back(value);
    cursor = skipBlanks(cursor);
    // One comma is consumed per value: "1,,2" fails because no number starts at the second comma,
    // while "1," ends the loop with one value.
    if (*cursor == ',')
    {
      cursor = skipBlanks(cursor + 1);
    }
  }
  if (values.size() < minCount)
  {
    in.setstate(std::ios::failbit);
  }
  return in;
}

// parseValueList is defined in this source file, so each element type used elsewhere needs its
// instantiation here, after the parseOneValue specializations it calls.
template struct SMultiValueInput<int>;
template struct SMultiValueInput<uint32_t>;
template struct SMultiValueInput<double>;
template struct SMultiValueInput<bool>;

std::istream& readGOPEntry(std::istream& in, GOPEntry& entry)
{
  in >> entry.m_sliceType;
  in >> entry.m_pocOffset >> entry.m_qpOffset >> entry.m_qpFactor >> entry.m_tcOffsetDiv2 >> entry.m_betaOffsetDiv2 >>
      entry.m_temporalId >> entry.m_numRefPicsActive >> entry.m_numRefPics;
  // Once the stream has failed, later extractions leave their targets unchanged, so m_numRefPics
  // could hold an old count. It must not be used as a loop bound before this test.
  if (!in)
  {
    return in;
  }
  readCountedValues(in, entry.m_numRefPics, MAX_GOP_REF_PICS, entry.m_refPicDeltas);
  in >> entry.m_interRpsMode;
  if (!in)
  {
    return in;
  }
  // Mode 1 carries a delta index, a count and that many idcs, mode 2 only the delta index; other
  // modes add no fields.
  if (entry.m_interRpsMode == 1)
  {
    in >> entry.m_deltaRpsIdx >> entry.m_numRefIdc;
    if (in)
    {
      readCountedValues(in, entry.m_numRefIdc, MAX_GOP_REF_IDCS, entry.m_refIdc);
    }
  }
  else if (entry.m_interRpsMode == 2)
  {
    in >> entry.m_deltaRpsIdx;
  }
  return in;
}

// Row order matters where names share a value: profileNameFromValue returns the first, so 4 gives
// main_RExt. In the four-digit values the last two digits are the bit depth and the hundreds digit
// is the chroma format: main_422_10 is 1210 and its intra form 2210.
const std::vector<NamedValue> g_extendedProfileNameMap = {
    {"none", 0},
    {"main", 1},
    {"main10", 2},
    {"main_still_picture", 3},
    {"main-still-picture", 3},
    {"main_RExt", 4},
    {"main-RExt", 4},
    {"main_rext", 4},
    {"main-rext", 4},
    {"high_throughput_RExt", 5},
    {"high-throughput-RExt", 5},
    {"high_throughput_rext", 5},
    {"high-throughput-rext", 5},
    {"monochrome", 1008},
    {"monochrome12", 1012},
    {"monochrome16", 1016},
    {"main12", 1112},
    {"main_422_10", 1210},
    {"main_422_12", 1212},
    {"main_444", 1308},
    {"main_444_10", 1310},
    {"main_444_12", 1312},
    {"main_444_16", 1316},
    {"main_intra", 2108},
    {"main_10_intra", 2110},
    {"main_12_intra", 2112},
    {"main_422_10_intra", 2210},
    {"main_422_12_intra", 2212},
    {"main_444_intra", 2308},
    {"main_444_still_picture", 11308},
    {"main_444_10_intra", 2310},
    {"main_444_12_intra", 2312},
    {"main_444_16_intra", 2316},
    {"main_444_16_still_picture", 12316},
};

const std::vector<NamedValue> g_tierNameMap = {{"main", 0}, {"high", 1}};

// Each value is 30 times the level number, as in the HEVC level syntax: 2.1 gives 63.
const std::vector<NamedValue> g_levelNameMap = {
    {"none", 0}, {"1", 30},    {"2", 60},    {"2.1", 63}, {"3", 90},    {"3.1", 93},  {"4", 120},   {"4.1", 123},
    {"5", 150},  {"5.1", 153}, {"5.2", 156}, {"6", 180},  {"6.1", 183}, {"6.2", 186}, {"8.5", 255},
};

const std::vector<NamedValue> g_costModeNameMap = {
    {"lossy", 0}, {"sequence_level_lossless", 1}, {"lossless", 2}, {"mixed_lossless_lossy", 3}};

const std::vector<NamedValue> g_scalingListModeNameMap = {{"0", 0},   {"1", 1},       {"2", 2},
                                                          {"off", 0}, {"default", 1}, {"file", 2}};

// Trailing blanks are accepted here, unlike in parseValueList: std::ws runs to the end and sets
// eofbit, which passes the test. The value is cast without a check, so each table may hold only
// values of its enumeration.
template <typename E> std::istream& readEnumByName(std::istream& in, E& value, const std::vector<NamedValue>& table)
{
  std::string word;
  if (!(in >> word))
  {
    return in;
  }
  // Text after the word fails like trailing text after a number.
  if (!in.eof() && !(in >> std::ws).eof())
  {
    in.setstate(std::ios::failbit);
    return in;
  }
  for (const NamedValue& row : table)
  {
    if (word == row.name)
    {
      value = static_cast<E>(row.value);
      return in;
    }
  }
  in.setstate(std::ios::failbit);
  return in;
}

std::istream& readExtendedProfileName(std::istream& in, ExtendedProfileName& value)
{
  return readEnumByName(in, value, g_extendedProfileNameMap);
}

std::istream& readCostMode(std::istream& in, CostMode& value)
{
  return readEnumByName(in, value, g_costModeNameMap);
}

std::istream& readScalingListMode(std::istream& in, ScalingListMode& value)
{
  return readEnumByName(in, value, g_scalingListModeNameMap);
}

namespace Level
{
std::istream& readLevelTier(std::istream& in, Tier& value)
{
  return readEnumByName(in, value, g_tierNameMap);
}
std::istream& readLevelName(std::istream& in, Name& value)
{
  return readEnumByName(in, value, g_levelNameMap);
}
} // namespace Level

std::string profileNameFromValue(int value)
{
  for (const NamedValue& row : g_extendedProfileNameMap)
  {
    if (row.value == value)
    {
      return row.name;
    }
  }
  return "";
}

ChromaFormatIdc chromaFormatFromNumber(int number)
{
  switch (number)
  {
  case 400: return CHROMA_400;
  case 420: return CHROMA_420;
  case 422: return CHROMA_422;
  case 444: return CHROMA_444;
  default: return NUM_CHROMA_FORMAT;
  }
}

ColourSpaceConversion parseColourSpaceConversion(const std::string& text)
{
  if (text.empty() || text == "UNCHANGED")
  {
    return UNCHANGED;
  }
  if (text == "YCbCrtoYCrCb")
  {
    return YCbCrtoYCrCb;
  }
  if (text == "YCbCrtoYYY")
  {
    return YCbCrtoYYY;
  }
  if (text == "RGBtoGBR")
  {
    return RGBtoGBR;
  }
  return NUMBER_INPUT_COLOUR_SPACE_CONVERSIONS;
}

// Must list the same names that parseColourSpaceConversion accepts.
std::string colourSpaceConversionHelp()
{
  return "UNCHANGED, YCbCrtoYCrCb, YCbCrtoYYY or RGBtoGBR";
}

// An invalid format (a typed ChromaFormatIDC or InputChromaFormat) gives 1; the checks report it.
int windowUnitX(ChromaFormatIdc chromaFormatIdc)
{
  return chromaFormatIdc >= 0 && chromaFormatIdc < NUM_CHROMA_FORMAT ? g_aiChromaSubsampleX[chromaFormatIdc] : 1;
}

int windowUnitY(ChromaFormatIdc chromaFormatIdc)
{
  return chromaFormatIdc >= 0 && chromaFormatIdc < NUM_CHROMA_FORMAT ? g_aiChromaSubsampleY[chromaFormatIdc] : 1;
}

// A log2 size of 2 is a 4x4 block and gives 0; with 3 (8x8) 4:2:2 gives 1 and the other formats
// still 0.
uint32_t maxCUDepthOffset(ChromaFormatIdc format, uint32_t log2MinTuSize)
{
  return format == CHROMA_422 && log2MinTuSize > 2 ? 1 : 0;
}

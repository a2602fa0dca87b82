// Readers of the application's own option value types (GOP entries, value lists, names of
// enumerations) and the small conversions the derived settings apply to option values.
#pragma once

#include "TLibCommon/TypeDef.h"
#include "TLibEncoder/GOPEntry.h"
#include "TLibEncoder/TEncCfgTypes.h"
#include "TLibVideoIO/TVideoIOYuv.h"

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

// The value of a list option: numbers separated by blanks or commas, each within
// [minValue, maxValue], at least minCount and at most maxCount of them (0: no limit).
template <typename T> struct SMultiValueInput
{
  SMultiValueInput(T minimum, T maximum, uint64_t fewest, uint64_t most)
      : minValue(minimum), maxValue(maximum), minCount(fewest), maxCount(most)
  {
  }
  SMultiValueInput(T minimum, T maximum, uint64_t fewest, uint64_t most, std::vector<T> initial)
      : minValue(minimum), maxValue(maximum), minCount(fewest), maxCount(most), values(std::move(initial))
  {
  }

  // Reads one number at the cursor and moves it past; false when no number starts there.
  bool parseOneValue(const char*& cursor, T& value) const;
  std::istream& parseValueList(std::istream& in);

  T minValue;
  T maxValue;
  uint64_t minCount;
  uint64_t maxCount;
  std::vector<T> values;
};

template <typename T> std::istream& operator>>(std::istream& in, SMultiValueInput<T>& list)
{
  return list.parseValueList(in);
}

// Slice type, POC, QP offset, QP factor, tc and beta offsets, temporal id, active references,
// reference count and deltas, inter-RPS mode, then its delta index and ref idcs. Text after the
// last field is ignored; a count beyond the arrays fails.
std::istream& readGOPEntry(std::istream& in, GOPEntry& entry);
inline std::istream& operator>>(std::istream& in, GOPEntry& entry)
{
  return readGOPEntry(in, entry);
}

struct NamedValue
{
  const char* name;
  int value;
};

extern const std::vector<NamedValue> g_extendedProfileNameMap;
extern const std::vector<NamedValue> g_tierNameMap;
extern const std::vector<NamedValue> g_levelNameMap;
extern const std::vector<NamedValue> g_costModeNameMap;
extern const std::vector<NamedValue> g_scalingListModeNameMap;

// One word, looked up case-sensitively (first row wins); an unknown word or text after the word
// fails and leaves the value unchanged.
template <typename E> std::istream& readEnumByName(std::istream& in, E& value, const std::vector<NamedValue>& table);

std::istream& readExtendedProfileName(std::istream& in, ExtendedProfileName& value);
std::istream& readCostMode(std::istream& in, CostMode& value);
std::istream& readScalingListMode(std::istream& in, ScalingListMode& value);
inline std::istream& operator>>(std::istream& in, ExtendedProfileName& value)
{
  return readExtendedProfileName(in, value);
}
inline std::istream& operator>>(std::istream& in, CostMode& value)
{
  return readCostMode(in, value);
}
inline std::istream& operator>>(std::istream& in, ScalingListMode& value)
{
  return readScalingListMode(in, value);
}

namespace Level
{
std::istream& readLevelTier(std::istream& in, Tier& value);
std::istream& readLevelName(std::istream& in, Name& value);
inline std::istream& operator>>(std::istream& in, Tier& value)
{
  return readLevelTier(in, value);
}
inline std::istream& operator>>(std::istream& in, Name& value)
{
  return readLevelName(in, value);
}
} // namespace Level

// First name carrying the value, or the empty string.
std::string profileNameFromValue(int value);

// 400, 420, 422 and 444 give their formats, any other number NUM_CHROMA_FORMAT.
ChromaFormatIdc chromaFormatFromNumber(int number);
// Empty text or UNCHANGED, YCbCrtoYCrCb, YCbCrtoYYY, RGBtoGBR; anything else gives
// NUMBER_INPUT_COLOUR_SPACE_CONVERSIONS (invalid).
ColourSpaceConversion parseColourSpaceConversion(const std::string& text);
std::string colourSpaceConversionHelp();

// Units of window offsets and paddings in luma samples; 1 for a format outside 0..3.
int windowUnitX(ChromaFormatIdc format);
int windowUnitY(ChromaFormatIdc format);
// 4:2:2 chroma blocks need one more depth once the minimum TU is larger than 4x4.
uint32_t maxCUDepthOffset(ChromaFormatIdc format, uint32_t log2MinTuSize);

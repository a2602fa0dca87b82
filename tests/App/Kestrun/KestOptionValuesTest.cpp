/*
 * Feeds short texts to the option readers and converters and checks the parsed values as well as
 * the refusals. The helpers readEntry, readList and readName wrap a text in a string stream, run
 * one extraction and reduce the stream's state to a bool, so false means the reader set a failure
 * state. The tests then compare the target object, in some cases also after a failure, to see what
 * a refused text left behind. The conversions at the end take plain values and report unknown
 * input through their return value.
 */
#include "Kestrun/KestOptionValues.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
bool readEntry(const std::string& text, GOPEntry& entry)
{
  std::istringstream in(text);
  return static_cast<bool>(readGOPEntry(in, entry));
}

TEST(KestOptionValuesTest, GopEntryReadsEveryFieldInOrder)
{
  GOPEntry entry;
  // Reads as type B, POC 4, QP offset 2, QP factor 0.3, two values not checked here, temporal id
  // 1, 2 active references, 2 references with deltas -4 and 4, and prediction mode 0.
  ASSERT_TRUE(readEntry("B 4 2 0.3 0 0 1 2 2 -4 4 0", entry));
  EXPECT_EQ(entry.m_sliceType, 'B');
  EXPECT_EQ(entry.m_pocOffset, 4);
  EXPECT_EQ(entry.m_qpOffset, 2);
  EXPECT_DOUBLE_EQ(entry.m_qpFactor, 0.3);
  EXPECT_EQ(entry.m_temporalId, 1);
  EXPECT_EQ(entry.m_numRefPicsActive, 2);
  ASSERT_EQ(entry.m_numRefPics, 2);
  EXPECT_EQ(entry.m_refPicDeltas[0], -4);
  EXPECT_EQ(entry.m_refPicDeltas[1], 4);
  EXPECT_EQ(entry.m_interRpsMode, 0);

  GOPEntry predicted;
  // After the single delta -2 comes mode 1, then the delta -1, the count 2 and the two idcs 1 1.
  // Reading stops there, so the words behind a complete entry do no harm.
  ASSERT_TRUE(readEntry("P 2 1 0.5 0 0 0 1 1 -2 1 -1 2 1 1 trailing words", predicted));
  EXPECT_EQ(predicted.m_interRpsMode, 1);
  EXPECT_EQ(predicted.m_deltaRpsIdx, -1);
  EXPECT_EQ(predicted.m_numRefIdc, 2);
  EXPECT_EQ(predicted.m_refIdc[1], 1);

  GOPEntry deltaOnly;
  // Mode 2 is followed by the delta alone; no idc count is expected, and the count stays 0.
  ASSERT_TRUE(readEntry("P 2 1 0.5 0 0 0 1 1 -2 2 -3", deltaOnly));
  EXPECT_EQ(deltaOnly.m_deltaRpsIdx, -3);
  EXPECT_EQ(deltaOnly.m_numRefIdc, 0);
}

TEST(KestOptionValuesTest, GopEntryFailsWhenShortOrBeyondItsArrays)
{
  // All 17 deltas and the mode are present, so the refusal comes from the count and not from
  // missing text.
  const std::string seventeenDeltas = "B 1 0 1 0 0 0 1 17 -1 -2 -3 -4 -5 -6 -7 -8 -9 -10 -11 -12 -13 -14 -15 -16 -17 0";
  const std::vector<std::string> bad = {
      "I",
      "P 2 1 0.5 0 0 0 1 1 -2",
      seventeenDeltas,
      "B 1 0 1 0 0 0 1 1 -1 1 -1 18",
  };
  for (const std::string& text : bad)
  {
    GOPEntry entry;
    EXPECT_FALSE(readEntry(text, entry)) << text;
    // The entry is new for each text, so a nonzero last element could only come from the refused
    // text itself.
    EXPECT_EQ(entry.m_refIdc[MAX_GOP_REF_IDCS - 1], 0);
  }
  // The largest accepted idc count: 17 values fill indices 0 to 16, and the differing last value 2
  // proves that the final one is stored.
  GOPEntry full;
  EXPECT_TRUE(readEntry("B 1 0 1 0 0 0 1 1 -1 1 -1 17 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 2", full));
  EXPECT_EQ(full.m_refIdc[16], 2);
}

template <typename T> bool readList(SMultiValueInput<T>& list, const std::string& text)
{
  std::istringstream in(text);
  return static_cast<bool>(in >> list);
}

TEST(KestOptionValuesTest, ValueListsCheckSeparatorsBoundsAndCounts)
{
  // The arguments are the smallest and largest value, then the smallest and largest count. A
  // largest count of 0 sets no limit, as three values are accepted here.
  SMultiValueInput<uint32_t> widths(0, 4294967295u, 0, 0);
  for (const char* text : {"3,4,5", "3 4 5", "3 , 4 ,5"})
  {
    ASSERT_TRUE(readList(widths, text)) << text;
    EXPECT_EQ(widths.values, (std::vector<uint32_t>{3, 4, 5}));
  }
  // A negative number wraps to the unsigned type, and the prefixes select the base: 0x10 is 16 and
  // octal 010 is 8.
  EXPECT_TRUE(readList(widths, "-1 0x10 010"));
  EXPECT_EQ(widths.values, (std::vector<uint32_t>{4294967295u, 16, 8}));
  EXPECT_FALSE(readList(widths, "3;4"));
  // An empty text fails even though the smallest count is 0, and a trailing separator fails
  // because another value must follow it.
  EXPECT_FALSE(readList(widths, ""));
  EXPECT_FALSE(readList(widths, "3 4 "));

  SMultiValueInput<bool> flags(false, true, 0, 3);
  EXPECT_TRUE(readList(flags, "1 0 1"));
  EXPECT_EQ(flags.values, (std::vector<bool>{true, false, true}));
  EXPECT_FALSE(readList(flags, "2"));
  EXPECT_FALSE(readList(flags, "1 0 1 1"));

  // Exactly six values: five and seven are refused, and so is 50001, one above the largest value.
  SMultiValueInput<int> primaries(0, 50000, 6, 6);
  EXPECT_FALSE(readList(primaries, "1 2 3 4 5"));
  EXPECT_FALSE(readList(primaries, "1 2 3 4 5 6 7"));
  EXPECT_FALSE(readList(primaries, "1 2 3 4 5 50001"));
  EXPECT_TRUE(readList(primaries, "1 2 3 4 5 6"));

  SMultiValueInput<double> lambdas(0.0, 1e308, 0, 7);
  EXPECT_TRUE(readList(lambdas, "0.5,1.5e0"));
  EXPECT_EQ(lambdas.values, (std::vector<double>{0.5, 1.5}));
  EXPECT_FALSE(readList(lambdas, "-0.5"));
}

template <typename E> bool readName(E& value, const std::string& text)
{
  std::istringstream in(text);
  return static_cast<bool>(in >> value);
}

TEST(KestOptionValuesTest, EnumerationsAreReadByExactName)
{
  ExtendedProfileName profile = EXTPROFILE_NONE;
  EXPECT_TRUE(readName(profile, "main-RExt"));
  EXPECT_EQ(profile, EXTPROFILE_MAINREXT);
  EXPECT_TRUE(readName(profile, "main_rext"));
  EXPECT_EQ(profile, EXTPROFILE_MAINREXT);
  EXPECT_TRUE(readName(profile, "main_444_16_still_picture"));
  EXPECT_EQ(profile, EXTPROFILE_MAIN_444_16_STILL_PICTURE);
  EXPECT_FALSE(readName(profile, "Main"));
  // Text after a space is part of the name, so this is not read as "main" with a remainder. The
  // refused reads leave the value of the last successful one in place.
  EXPECT_FALSE(readName(profile, "main 10"));
  EXPECT_EQ(profile, EXTPROFILE_MAIN_444_16_STILL_PICTURE);

  Level::Name level = Level::NONE;
  EXPECT_TRUE(readName(level, "5.1"));
  EXPECT_EQ(level, Level::LEVEL5_1);
  EXPECT_FALSE(readName(level, "5.10"));
  Level::Tier tier = Level::MAIN;
  EXPECT_TRUE(readName(tier, "high "));
  EXPECT_EQ(tier, Level::HIGH);

  ScalingListMode mode = SCALING_LIST_OFF;
  EXPECT_TRUE(readName(mode, "file"));
  EXPECT_EQ(mode, SCALING_LIST_FILE_READ);
  // Reset first, so that the next check cannot pass on the value left by reading "file".
  mode = SCALING_LIST_OFF;
  EXPECT_TRUE(readName(mode, "2"));
  EXPECT_EQ(mode, SCALING_LIST_FILE_READ);
  CostMode cost = COST_STANDARD_LOSSY;
  EXPECT_TRUE(readName(cost, "mixed_lossless_lossy"));
  EXPECT_EQ(cost, COST_MIXED_LOSSLESS_LOSSY_CODING);

  // Fixes the number of accepted spellings, aliases included; a name added to the map needs this
  // count changed too.
  EXPECT_EQ(g_extendedProfileNameMap.size(), 34u);
  EXPECT_EQ(profileNameFromValue(3), "main_still_picture");
  EXPECT_EQ(profileNameFromValue(7), "");
}

TEST(KestOptionValuesTest, SmallConversions)
{
  EXPECT_EQ(chromaFormatFromNumber(400), CHROMA_400);
  EXPECT_EQ(chromaFormatFromNumber(422), CHROMA_422);
  // Unknown input yields the enumeration's end value, which callers must test for before using the
  // result as a format.
  EXPECT_EQ(chromaFormatFromNumber(0), NUM_CHROMA_FORMAT);
  EXPECT_EQ(parseColourSpaceConversion(""), UNCHANGED);
  EXPECT_EQ(parseColourSpaceConversion("RGBtoGBR"), RGBtoGBR);
  EXPECT_EQ(parseColourSpaceConversion("rgbtogbr"), NUMBER_INPUT_COLOUR_SPACE_CONVERSIONS);
  // 4:2:2 halves chroma horizontally only, so window offsets count in units of 2 by 1 luma
  // samples; 4:2:0 needs 2 in both directions.
  EXPECT_EQ(windowUnitX(CHROMA_422), 2);
  EXPECT_EQ(windowUnitY(CHROMA_422), 1);
  EXPECT_EQ(windowUnitY(CHROMA_420), 2);
  // A typed format outside 0..3 reaches the window derivation before the checks report it.
  EXPECT_EQ(windowUnitX(NUM_CHROMA_FORMAT), 1);
  EXPECT_EQ(windowUnitY(NUM_CHROMA_FORMAT), 1);
  // Of these cases only 4:2:2 with 3 adds a depth; the same format with 2 and 4:4:4 with 3 add
  // none.
  EXPECT_EQ(maxCUDepthOffset(CHROMA_422, 3), 1u);
  EXPECT_EQ(maxCUDepthOffset(CHROMA_422, 2), 0u);
  EXPECT_EQ(maxCUDepthOffset(CHROMA_444, 3), 0u);
}
} // namespace

/*
 * Checks the profile, tier and level containers through their accessors alone. A shared helper
 * compares one entry with the cleared state, and the first test applies it to the general entry
 * and to each sub-layer entry. The remaining tests pin the numeric values of the enumerators, the
 * separation of entries from one another and from a copy, and the constraint flags that are worked
 * out from a stored bit depth or chroma format.
 */
#include "TLibCommon/TComProfileTierLevel.h"

#include <gtest/gtest.h>

#include <iterator>

namespace
{
// The checks are EXPECT, so one call reports each wrong field instead of stopping at the first. A
// failure message does not say which entry was passed in.
void expectClearedEntry(const TComPtlEntry& entry)
{
  EXPECT_EQ(entry.getProfileSpace(), 0);
  EXPECT_EQ(entry.getTierFlag(), Level::MAIN);
  EXPECT_EQ(entry.getProfileIdc(), Profile::NONE);
  for (int j = 0; j < NUM_PROFILE_COMPATIBILITY_FLAGS; j++)
  {
    EXPECT_FALSE(entry.getProfileCompatibilityFlag(j));
  }
  EXPECT_EQ(entry.getLevelIdc(), Level::NONE);
  EXPECT_FALSE(entry.getProgressiveSourceFlag());
  EXPECT_FALSE(entry.getInterlacedSourceFlag());
  EXPECT_FALSE(entry.getNonPackedConstraintFlag());
  EXPECT_FALSE(entry.getFrameOnlyConstraintFlag());
  EXPECT_EQ(entry.getBitDepthConstraint(), 0u);
  // Cleared means the most restrictive chroma format, not an "unset" marker: with CHROMA_400
  // stored, the three chroma constraint flags read true, as the last test shows.
  EXPECT_EQ(entry.getChromaFormatConstraint(), CHROMA_400);
  EXPECT_FALSE(entry.getIntraConstraintFlag());
  EXPECT_FALSE(entry.getOnePictureOnlyConstraintFlag());
  EXPECT_FALSE(entry.getLowerBitRateConstraintFlag());
}
} // namespace

TEST(TComProfileTierLevelTest, ConstructedCleared)
{
  // Being const, the object can only be reached through the const accessors, and no setter can run
  // before the checks.
  const TComProfileTierLevel ptl;
  expectClearedEntry(*ptl.getGeneralPTL());
  for (int i = 0; i < MAX_NUM_SUB_LAYERS; i++)
  {
    expectClearedEntry(*ptl.getSubLayerPTL(i));
    EXPECT_FALSE(ptl.getSubLayerProfilePresentFlag(i));
    EXPECT_FALSE(ptl.getSubLayerLevelPresentFlag(i));
  }
}

TEST(TComProfileTierLevelTest, CodedValuesOfProfilesTiersAndLevels)
{
  EXPECT_EQ(Profile::MAIN, 1);
  EXPECT_EQ(Profile::MAIN10, 2);
  EXPECT_EQ(Profile::MAINSTILLPICTURE, 3);
  EXPECT_EQ(Profile::MAINREXT, 4);
  EXPECT_EQ(Profile::HIGHTHROUGHPUTREXT, 5);
  EXPECT_EQ(Level::HIGH, 1);
  // The two arrays pair up by index, and the loop bound comes from this one, so a new level needs
  // its number at the same position in the other. Each number is 30 times the level: 4.1 gives 123
  // and 8.5 gives 255.
  const int levels[] = {Level::LEVEL1,   Level::LEVEL2, Level::LEVEL2_1, Level::LEVEL3,   Level::LEVEL3_1,
                        Level::LEVEL4,   Level::LEVEL4_1, Level::LEVEL5, Level::LEVEL5_1, Level::LEVEL5_2,
                        Level::LEVEL6,   Level::LEVEL6_1, Level::LEVEL6_2, Level::LEVEL8_5};
  const int expected[] = {30, 60, 63, 90, 93, 120, 123, 150, 153, 156, 180, 183, 186, 255};
  for (size_t i = 0; i < std::size(levels); i++)
  {
    EXPECT_EQ(levels[i], expected[i]);
  }
}

TEST(TComProfileTierLevelTest, SubLayerEntriesAndFlagsAreSeparate)
{
  TComProfileTierLevel ptl;
  // Each write goes to a different entry or flag array, so the reads below can tell a stray write
  // from a correct one. Index 31 is the highest compatibility flag used here.
  ptl.getSubLayerPTL(0)->setLevelIdc(Level::LEVEL4_1);
  ptl.getSubLayerPTL(5)->setProfileCompatibilityFlag(31, true);
  ptl.setSubLayerLevelPresentFlag(5, true);
  ptl.getGeneralPTL()->setTierFlag(Level::HIGH);
  EXPECT_EQ(ptl.getGeneralPTL()->getLevelIdc(), Level::NONE);
  EXPECT_EQ(ptl.getSubLayerPTL(0)->getLevelIdc(), Level::LEVEL4_1);
  EXPECT_EQ(ptl.getSubLayerPTL(0)->getTierFlag(), Level::MAIN);
  EXPECT_TRUE(ptl.getSubLayerPTL(5)->getProfileCompatibilityFlag(31));
  EXPECT_FALSE(ptl.getSubLayerPTL(4)->getProfileCompatibilityFlag(31));
  EXPECT_TRUE(ptl.getSubLayerLevelPresentFlag(5));
  EXPECT_FALSE(ptl.getSubLayerProfilePresentFlag(5));

  // The copy must own its entries. If it shared them with the source, the LEVEL1 written next
  // would show up in the copy too.
  const TComProfileTierLevel copy = ptl;
  ptl.getSubLayerPTL(0)->setLevelIdc(Level::LEVEL1);
  EXPECT_EQ(copy.getSubLayerPTL(0)->getLevelIdc(), Level::LEVEL4_1);
  EXPECT_EQ(copy.getGeneralPTL()->getTierFlag(), Level::HIGH);
}

TEST(TComPtlEntryTest, RangeExtensionConstraintFlags)
{
  struct BitDepthCase { uint32_t bitDepth; bool max12, max10, max8; };
  // Each flag means "stored depth is at most this limit". Depth 9 therefore fails the 8-bit limit
  // but meets 10 and 12, and 13 meets none. Values on both sides of each limit catch an off-by-one
  // comparison.
  const BitDepthCase bitDepthCases[] = {
    {8, true, true, true}, {9, true, true, false}, {10, true, true, false},
    {11, true, false, false}, {12, true, false, false}, {13, false, false, false}, {16, false, false, false}};
  // One entry serves all cases, so the flags have to follow the latest stored value and not build
  // up over calls.
  TComPtlEntry entry;
  for (const BitDepthCase& c : bitDepthCases)
  {
    entry.setBitDepthConstraint(c.bitDepth);
    EXPECT_EQ(entry.getMax12BitConstraintFlag(), c.max12) << c.bitDepth;
    EXPECT_EQ(entry.getMax10BitConstraintFlag(), c.max10) << c.bitDepth;
    EXPECT_EQ(entry.getMax8BitConstraintFlag(), c.max8) << c.bitDepth;
  }

  struct ChromaCase { ChromaFormatIdc fmt; bool max422, max420, monochrome; };
  // The formats run from tightest to loosest, and each step turns exactly one more flag off.
  const ChromaCase chromaCases[] = {{CHROMA_400, true, true, true},
                                    {CHROMA_420, true, true, false},
                                    {CHROMA_422, true, false, false},
                                    {CHROMA_444, false, false, false}};
  for (const ChromaCase& c : chromaCases)
  {
    entry.setChromaFormatConstraint(c.fmt);
    EXPECT_EQ(entry.getMax422ChromaConstraintFlag(), c.max422) << c.fmt;
    EXPECT_EQ(entry.getMax420ChromaConstraintFlag(), c.max420) << c.fmt;
    EXPECT_EQ(entry.getMaxMonochromeConstraintFlag(), c.monochrome) << c.fmt;
  }
}

/*
 * Checks the reference picture set, the list that holds such sets and the per-list modification
 * entries. Sets are built from pairs of delta and used flag and read back as such pairs, so a test
 * compares whole vectors. The number of negative deltas is set along with the entries because
 * ordering depends on it. Every test works on objects of its own, and the index checks run as exit
 * tests.
 */
#include "TLibCommon/TComReferencePictureSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Equality covers both fields, so a right delta carrying the wrong flag counts as a mismatch.
struct Entry
{
  int delta;
  bool used;
  bool operator==(const Entry&) const = default;
};

// The number of negatives is taken on trust, not counted from the entries, so the caller must keep
// the two in step. The rest count as positive: 4 entries with 2 negatives leave 2 positives.
// Entries are stored in the order given, without sorting.
TComReferencePictureSet makeSet(const std::vector<Entry>& entries, int numNegative)
{
  TComReferencePictureSet rps;
  rps.setNumberOfPictures(static_cast<int>(entries.size()));
  rps.setNumberOfNegativePictures(numNegative);
  rps.setNumberOfPositivePictures(static_cast<int>(entries.size()) - numNegative);
  for (int i = 0; i < static_cast<int>(entries.size()); i++)
  {
    rps.setDeltaPOC(i, entries[i].delta);
    rps.setUsed(i, entries[i].used);
  }
  return rps;
}

// Reads as many entries as asked and does not consult the picture count of the set, so count must
// stay within what the test has filled.
std::vector<Entry> entriesOf(const TComReferencePictureSet& rps, int count)
{
  std::vector<Entry> out;
  for (int i = 0; i < count; i++)
  {
    out.push_back({rps.getDeltaPOC(i), rps.getUsed(i)});
  }
  return out;
}

// Googletest allows one stdout capture at a time, so the capture is opened and closed within this
// call.
std::string printed(const TComReferencePictureSet& rps)
{
  testing::internal::CaptureStdout();
  rps.printDeltaPocs();
  return testing::internal::GetCapturedStdout();
}
} // namespace

TEST(TComReferencePictureSetTest, ConstructedCleared)
{
  const TComReferencePictureSet rps;
  EXPECT_EQ(rps.getNumberOfPictures(), 0);
  EXPECT_EQ(rps.getNumberOfNegativePictures(), 0);
  EXPECT_EQ(rps.getNumberOfPositivePictures(), 0);
  EXPECT_EQ(rps.getNumberOfLongtermPictures(), 0);
  EXPECT_FALSE(rps.getInterRPSPrediction());
  EXPECT_EQ(rps.getDeltaRIdxMinus1(), 0);
  EXPECT_EQ(rps.getDeltaRPS(), 0);
  EXPECT_EQ(rps.getNumRefIdc(), 0);
  for (int i = 0; i < MAX_NUM_REF_PICS; i++)
  {
    EXPECT_EQ(rps.getDeltaPOC(i), 0);
    EXPECT_EQ(rps.getPOC(i), 0);
    EXPECT_FALSE(rps.getUsed(i));
    EXPECT_FALSE(rps.getCheckLTMSBPresent(i));
    EXPECT_EQ(rps.getPocLSBLT(i), 0);
    EXPECT_EQ(rps.getDeltaPocMSBCycleLT(i), 0);
    EXPECT_FALSE(rps.getDeltaPocMSBPresentFlag(i));
  }
  // The bound is inclusive: there is one more RefIdc entry than there are picture slots.
  for (int i = 0; i <= MAX_NUM_REF_PICS; i++)
  {
    EXPECT_EQ(rps.getRefIdc(i), 0);
  }
}

// Every combination of used flags, so that each flag is seen to travel with its delta.
TEST(TComReferencePictureSetTest, OrderCarriesUsedFlagsWithDeltas)
{
  for (int pattern = 0; pattern < 16; pattern++)
  {
    const bool a = pattern & 1, b = pattern & 2, c = pattern & 4, d = pattern & 8;
    // The expected result is an ascending sort, -3, -1, 1, 2, with the two leading negatives then
    // reversed, so that both halves start with the delta nearest zero.
    TComReferencePictureSet rps = makeSet({{2, a}, {-3, b}, {-1, c}, {1, d}}, 2);
    rps.orderDeltaPocs();
    EXPECT_EQ(entriesOf(rps, 4), (std::vector<Entry>{{-1, c}, {-3, b}, {1, d}, {2, a}})) << "pattern " << pattern;
  }
}

TEST(TComReferencePictureSetTest, OrderTable)
{
  struct Case
  {
    const char* name;
    std::vector<Entry> in;
    int numNegative;
    std::vector<Entry> out;
  };
  // In the case with four negatives the ascending order is -8, -4, -2, -1, 3, and reversing the
  // first four gives -1, -2, -4, -8, 3. The equal deltas differ only in their flags, so a sort
  // that swapped equal entries would be noticed.
  const Case cases[] = {
    {"empty", {}, 0, {}},
    {"single", {{-4, true}}, 1, {{-4, true}}},
    {"single positive", {{3, false}}, 0, {{3, false}}},
    {"odd negatives keep the middle", {{-3, true}, {-1, false}, {-2, true}}, 3, {{-1, false}, {-2, true}, {-3, true}}},
    {"one negative not reversed", {{4, true}, {-2, false}, {1, true}}, 1, {{-2, false}, {1, true}, {4, true}}},
    {"equal deltas stay in order", {{1, true}, {1, false}}, 0, {{1, true}, {1, false}}},
    {"four negatives nearest first", {{-8, true}, {-2, false}, {-4, true}, {-1, false}, {3, true}}, 4,
     {{-1, false}, {-2, false}, {-4, true}, {-8, true}, {3, true}}},
  };
  for (const Case& c : cases)
  {
    TComReferencePictureSet rps = makeSet(c.in, c.numNegative);
    rps.orderDeltaPocs();
    EXPECT_EQ(entriesOf(rps, static_cast<int>(c.out.size())), c.out) << c.name;
  }
}

TEST(TComReferencePictureSetTest, OrderLeavesLongTermFieldsAndCountsAlone)
{
  TComReferencePictureSet rps = makeSet({{2, true}, {-1, false}}, 1);
  // These fields are set on index 0, whose delta changes from 2 to -1 in the ordering. They are
  // expected to stay at index 0, so a caller who wants them to go with a certain delta must set
  // them after ordering.
  rps.setPOC(0, 40);
  rps.setCheckLTMSBPresent(0, true);
  rps.setPocLSBLT(0, 7);
  rps.setDeltaPocMSBCycleLT(0, 3);
  rps.setDeltaPocMSBPresentFlag(0, true);
  rps.orderDeltaPocs();
  EXPECT_EQ(entriesOf(rps, 2), (std::vector<Entry>{{-1, false}, {2, true}}));
  EXPECT_EQ(rps.getPOC(0), 40);
  EXPECT_TRUE(rps.getCheckLTMSBPresent(0));
  EXPECT_EQ(rps.getPocLSBLT(0), 7);
  EXPECT_EQ(rps.getDeltaPocMSBCycleLT(0), 3);
  EXPECT_TRUE(rps.getDeltaPocMSBPresentFlag(0));
  EXPECT_EQ(rps.getNumberOfPictures(), 2);
  EXPECT_EQ(rps.getNumberOfNegativePictures(), 1);
}

TEST(TComReferencePictureSetTest, PrintsDeltasAndRefIdcs)
{
  TComReferencePictureSet rps = makeSet({{-1, true}, {2, false}}, 1);
  // The star marks a used picture; the unused delta 2 is printed bare.
  EXPECT_EQ(printed(rps), "DeltaPOC = { -1* 2 }\n");

  // With the flag and three values set, a second group follows the deltas. A value of 0 is printed
  // like the others.
  rps.setInterRPSPrediction(true);
  rps.setNumRefIdc(3);
  rps.setRefIdc(0, 1);
  rps.setRefIdc(1, 2);
  rps.setRefIdc(2, 0);
  EXPECT_EQ(printed(rps), "DeltaPOC = { -1* 2 }, RefIdc = { 1 2 0 }\n");
  EXPECT_EQ(printed(TComReferencePictureSet()), "DeltaPOC = { }\n");
}

TEST(TComReferencePictureSetTest, CopyIsIndependentIncludingInterRpsFields)
{
  TComReferencePictureSet source = makeSet({{-2, true}, {-1, true}, {4, false}}, 2);
  source.setNumberOfLongtermPictures(1);
  source.setInterRPSPrediction(true);
  source.setDeltaRIdxMinus1(2);
  source.setDeltaRPS(-3);
  source.setNumRefIdc(4);
  for (int i = 0; i < 4; i++)
  {
    // Stores 0, 1, 2, 0, which gives the values 1 and 2 read back from the copy at indices 1 and
    // 2.
    source.setRefIdc(i, i % 3);
  }
  source.setPocLSBLT(2, 9);

  TComReferencePictureSet copy = source;
  // Each field changed here is read back from the copy below, so storage shared between the two
  // objects would show as a new value.
  source.setDeltaPOC(0, 100);
  source.setUsed(1, false);
  source.setRefIdc(1, 0);
  source.setDeltaRPS(5);
  source.setPocLSBLT(2, 1);

  EXPECT_EQ(entriesOf(copy, 3), (std::vector<Entry>{{-2, true}, {-1, true}, {4, false}}));
  EXPECT_EQ(copy.getNumberOfLongtermPictures(), 1);
  EXPECT_TRUE(copy.getInterRPSPrediction());
  EXPECT_EQ(copy.getDeltaRIdxMinus1(), 2);
  EXPECT_EQ(copy.getDeltaRPS(), -3);
  EXPECT_EQ(copy.getNumRefIdc(), 4);
  EXPECT_EQ(copy.getRefIdc(1), 1);
  EXPECT_EQ(copy.getRefIdc(2), 2);
  EXPECT_EQ(copy.getPocLSBLT(2), 9);
}

TEST(TComRPSListTest, CreateGivesFreshSetsEachTime)
{
  TComRPSList list;
  EXPECT_EQ(list.getNumberOfReferencePictureSets(), 0);
  list.create(3);
  ASSERT_EQ(list.getNumberOfReferencePictureSets(), 3);
  // Fills the last of the three sets only; the neighbour at index 1 must stay empty, which shows
  // that the sets are separate objects.
  list.getReferencePictureSet(2)->setNumberOfPictures(5);
  list.getReferencePictureSet(2)->setDeltaPOC(4, -7);
  EXPECT_EQ(list.getReferencePictureSet(2)->getDeltaPOC(4), -7);
  EXPECT_EQ(list.getReferencePictureSet(1)->getNumberOfPictures(), 0);

  // Copying the list copies the sets in it: the later change to the original does not reach the
  // copy.
  const TComRPSList copy = list;
  list.getReferencePictureSet(2)->setDeltaPOC(4, 1);
  EXPECT_EQ(copy.getReferencePictureSet(2)->getDeltaPOC(4), -7);

  // Creating again discards the earlier contents. The set at index 2 exists both before and after,
  // so it is the one that would show a leftover count or delta.
  list.create(4);
  ASSERT_EQ(list.getNumberOfReferencePictureSets(), 4);
  EXPECT_EQ(list.getReferencePictureSet(2)->getNumberOfPictures(), 0);
  EXPECT_EQ(list.getReferencePictureSet(2)->getDeltaPOC(4), 0);
  // Zero is a valid size and empties the list.
  list.create(0);
  EXPECT_EQ(list.getNumberOfReferencePictureSets(), 0);
}

TEST(TComRefPicListModificationTest, ClearedThenEntriesPerList)
{
  TComRefPicListModification mod;
  EXPECT_FALSE(mod.getRefPicListModificationFlagL0());
  EXPECT_FALSE(mod.getRefPicListModificationFlagL1());
  for (uint32_t i = 0; i < REF_PIC_LIST_NUM_IDX; i++)
  {
    EXPECT_EQ(mod.getRefPicSetIdxL0(i), 0u);
    EXPECT_EQ(mod.getRefPicSetIdxL1(i), 0u);
  }
  mod.setRefPicListModificationFlagL1(true);
  // 31 is the last valid index. The lists are written at opposite ends and then read at both, so
  // entries shared between L0 and L1 or a mixed-up index would be seen.
  mod.setRefPicSetIdxL0(31, 5);
  mod.setRefPicSetIdxL1(0, 3);
  EXPECT_FALSE(mod.getRefPicListModificationFlagL0());
  EXPECT_TRUE(mod.getRefPicListModificationFlagL1());
  EXPECT_EQ(mod.getRefPicSetIdxL0(31), 5u);
  EXPECT_EQ(mod.getRefPicSetIdxL1(31), 0u);
  EXPECT_EQ(mod.getRefPicSetIdxL1(0), 3u);
  EXPECT_EQ(mod.getRefPicSetIdxL0(0), 0u);
}

TEST(TComRefPicListModificationDeathTest, EntryIndexMustBeBelow32)
{
  TComRefPicListModification mod;
  // The text is matched as a pattern against the error output, including the variable name, the
  // spacing of the condition and the source path. Renaming or moving any of these in the source
  // requires a change here.
  const char* message = "Assertion failed: idx<REF_PIC_LIST_NUM_IDX, file source/Lib/TLibCommon/TComReferencePictureSet.cpp";
  // Index 32 is the first one rejected. The call runs in a child process, so its exit does not end
  // the test run.
  EXPECT_EXIT(mod.getRefPicSetIdxL0(REF_PIC_LIST_NUM_IDX), testing::ExitedWithCode(1), message);
  EXPECT_EXIT(mod.getRefPicSetIdxL1(REF_PIC_LIST_NUM_IDX), testing::ExitedWithCode(1), message);
  EXPECT_EXIT(mod.setRefPicSetIdxL0(REF_PIC_LIST_NUM_IDX, 1), testing::ExitedWithCode(1), message);
}

// The SPS's reference picture sets built from the GOP structure and the set chosen per picture.
#include "support/PictureFixture.h"
#include "TLibCommon/TComSlice.h"
#include "TLibEncoder/TEncTop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// An empty used list marks each reference as used by the current picture; otherwise it needs one
// flag per delta. The inter RPS mode keeps its default, and tests that want prediction set it on
// the returned entry.
GOPEntry makeEntry(int poc, std::vector<int> deltas, std::vector<int> used = {})
{
  GOPEntry entry;
  entry.m_pocOffset = poc;
  entry.m_numRefPics = int(deltas.size());
  for (size_t k = 0; k < deltas.size(); k++)
  {
    entry.m_refPicDeltas[k] = deltas[k];
    entry.m_refPicUsed[k] = used.empty() ? 1 : used[k];
  }
  return entry;
}

// The deltas and used flags of a set, in their stored order.
std::vector<std::pair<int, bool>> entriesOf(const TComReferencePictureSet& rps)
{
  std::vector<std::pair<int, bool>> entries;
  for (int k = 0; k < rps.getNumberOfPictures(); k++)
  {
    entries.emplace_back(rps.getDeltaPOC(k), rps.getUsed(k));
  }
  return entries;
}

class RpsListTest : public ::testing::Test
{
protected:
  // Entries beyond the GOP size become the extra reference picture sets: 11 entries with a GOP of
  // 8 give 3. The number of entries must lie between gopSize and MAX_GOP.
  void configure(const std::vector<GOPEntry>& entries, int gopSize)
  {
    GOPEntry list[MAX_GOP];
    for (size_t i = 0; i < entries.size(); i++)
    {
      list[i] = entries[i];
    }
    m_top.assignGOPEntries(list);
    m_top.setGOPSize(gopSize);
    m_top.setExtraRPSs(int(entries.size()) - gopSize);
  }
  const TComReferencePictureSet& rps(int idx) { return *m_top.getSPS()->getRPSList().getReferencePictureSet(idx); }

  TEncTop m_top;
};

TEST_F(RpsListTest, RandomAccessGopGivesOneSetPerEntryAndAnEmptySpare)
{
  configure({makeEntry(8, {-8, -10, -12, -16}), makeEntry(4, {-4, -6, 4}), makeEntry(2, {-2, -4, 2, 6}),
             makeEntry(1, {-1, 1, 3, 7}), makeEntry(3, {-1, -3, 1, 5}, {1, 0, 1, 1}), makeEntry(6, {-2, -4, -6, 2}),
             makeEntry(5, {-1, -5, 1, 3}), makeEntry(7, {-1, -3, -7, 1})},
            8);
  m_top.xBuildRPSList(false);

  // Eight GOP entries plus the spare set make 9. The test stops here on failure, because the sets
  // up to index 8 are read next.
  ASSERT_EQ(m_top.getSPS()->getRPSList().getNumberOfReferencePictureSets(), 9);
  EXPECT_EQ(rps(8).getNumberOfPictures(), 0);
  const std::vector<std::pair<int, bool>> expected = {{-1, true}, {-3, false}, {1, true}, {5, true}};
  EXPECT_EQ(entriesOf(rps(4)), expected); // GOP order kept, used flags carried
  EXPECT_EQ(rps(4).getNumberOfNegativePictures(), 2);
  EXPECT_EQ(rps(4).getNumberOfPositivePictures(), 2);
  EXPECT_EQ(rps(0).getNumberOfNegativePictures(), 4);
  EXPECT_EQ(rps(0).getNumberOfPositivePictures(), 0);
  for (int i = 0; i < 9; i++)
  {
    EXPECT_FALSE(rps(i).getInterRPSPrediction()) << i;
    EXPECT_EQ(rps(i).getNumberOfLongtermPictures(), 0) << i;
  }
}

TEST_F(RpsListTest, FieldCodingSpareSetRefersToTheFirstField)
{
  configure({makeEntry(1, {-1, -2})}, 1);
  m_top.xBuildRPSList(true);
  ASSERT_EQ(m_top.getSPS()->getRPSList().getNumberOfReferencePictureSets(), 2);
  // The spare set of field coding holds one reference at -1, the picture just before it. In frame
  // coding the same set is empty.
  const std::vector<std::pair<int, bool>> expected = {{-1, true}};
  EXPECT_EQ(entriesOf(rps(1)), expected);
  EXPECT_EQ(rps(1).getNumberOfNegativePictures(), 1);
  EXPECT_EQ(rps(1).getNumberOfPositivePictures(), 0);
}

TEST_F(RpsListTest, DerivedInterPredictionMarksEachShiftedReference)
{
  GOPEntry predicted = makeEntry(4, {-4, -6, 4}, {1, 0, 1});
  // Mode 2 leaves it to xBuildRPSList to work out the reference idcs from the previous entry; no
  // warning is printed when they cover the whole set.
  predicted.m_interRpsMode = 2;
  configure({makeEntry(8, {-8, -10, -12, -16}), predicted}, 2);
  testing::internal::CaptureStdout();
  m_top.xBuildRPSList(false);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  // delta_rps = 8 - 4: the previous set shifted by 4 is {-4, -6, -8, -12}, plus the previous
  // picture itself at +4.
  const TComReferencePictureSet& set = rps(1);
  EXPECT_TRUE(set.getInterRPSPrediction());
  EXPECT_EQ(set.getDeltaRPS(), 4);
  ASSERT_EQ(set.getNumRefIdc(), 5);
  // One idc per reference of the previous set and one for the previous picture itself: 4 + 1 = 5.
  // -4 is a used reference of this set and gets 1, -6 is kept but not used and gets 2, -8 and -12
  // are not in it and get 0, and +4 is used and gets 1.
  const int expectedIdc[5] = {1, 2, 0, 0, 1};
  for (int j = 0; j < 5; j++)
  {
    EXPECT_EQ(set.getRefIdc(j), expectedIdc[j]) << j;
  }
}

TEST_F(RpsListTest, DerivedInterPredictionThatCannotExpressEveryDeltaIsDropped)
{
  // With delta_rps = 8 - 4 = 4 the previous set {-8} can only give -4, and the previous picture
  // itself +4. Nothing yields -5, so the set falls back to being coded by itself, with both deltas
  // intact.
  GOPEntry predicted = makeEntry(4, {-4, -5});
  predicted.m_interRpsMode = 2;
  configure({makeEntry(8, {-8}), predicted}, 2);
  testing::internal::CaptureStdout();
  m_top.xBuildRPSList(false);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Warning: Unable fully predict all delta POCs using the reference RPS index given in the config file.  "
            "Setting Inter RPS to false for this RPS.\n");
  EXPECT_FALSE(rps(1).getInterRPSPrediction());
  const std::vector<std::pair<int, bool>> expected = {{-4, true}, {-5, true}};
  EXPECT_EQ(entriesOf(rps(1)), expected);
}

TEST_F(RpsListTest, ExplicitRefIdcsOverrideAnInconsistentConfiguredSet)
{
  // The idcs describe {-2, -1} from the previous set {-1} with delta_rps -1; the configured
  // set only lists -1.
  GOPEntry predicted = makeEntry(2, {-1}, {0});
  // Mode 1 takes the idcs from the configuration. Two are needed: one for the previous set's
  // single reference, giving -1 - 1 = -2, and one for the previous picture, giving -1.
  predicted.m_interRpsMode = 1;
  predicted.m_deltaRpsIdx = -1;
  predicted.m_numRefIdc = 2;
  predicted.m_refIdc[0] = 1;
  predicted.m_refIdc[1] = 1;
  configure({makeEntry(1, {-1}), predicted}, 2);
  testing::internal::CaptureStdout();
  m_top.xBuildRPSList(false);
  // After the count, the warnings go entry by entry. The first entry has the configured delta -1
  // but another used flag; the second, -2, has no configured partner, so its delta and its flag
  // both differ.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Warning: number of negative pictures in RPS is different between intra and inter RPS specified in the "
            "config file.\n"
            "Warning: Used by Current in RPS is different between intra and inter RPS specified in the config file.\n"
            "Warning: delta POC is different between intra RPS and inter RPS specified in the config file.\n"
            "Warning: Used by Current in RPS is different between intra and inter RPS specified in the config file.\n");
  const TComReferencePictureSet& set = rps(1);
  const std::vector<std::pair<int, bool>> expected = {{-1, true}, {-2, true}};
  EXPECT_EQ(entriesOf(set), expected);
  EXPECT_EQ(set.getNumberOfNegativePictures(), 2);
  EXPECT_TRUE(set.getInterRPSPrediction());
  EXPECT_EQ(set.getDeltaRPS(), -1);
}

struct RpsIndexCase
{
  int intraPeriod;
  int decodingRefreshType;
  int poc;
  int gopIndex;
  int expected;
};

// The test name: fixed from build to build.
void PrintTo(const RpsIndexCase& c, std::ostream* os)
{
  *os << "period" << c.intraPeriod << "_refresh" << c.decodingRefreshType << "_poc" << c.poc << "_gop" << c.gopIndex;
}

class RpsIndexTest : public RpsListTest, public ::testing::WithParamInterface<RpsIndexCase>
{
};

TEST_P(RpsIndexTest, ExtraEntriesMatchThePocWithinTheIntraPeriod)
{
  const RpsIndexCase& c = GetParam();
  // GOP of 8; extra entries at 8, at 4 and again at 4 (the last match wins).
  std::vector<GOPEntry> entries;
  // The eight GOP entries cover POC 1 to 8, and the extra ones get the indices 8, 9 and 10. When
  // no extra entry matches, the result is the GOP index itself.
  for (int i = 0; i < 8; i++)
  {
    entries.push_back(makeEntry(i + 1, {-1}));
  }
  entries.push_back(makeEntry(8, {-8}));
  entries.push_back(makeEntry(4, {-4}));
  entries.push_back(makeEntry(4, {-4, -8}));
  configure(entries, 8);
  m_top.setIntraPeriod(c.intraPeriod);
  m_top.setDecodingRefreshType(c.decodingRefreshType);
  EXPECT_EQ(m_top.findRPSIndex(c.poc, c.gopIndex), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RpsIndexTest,
    ::testing::Values(RpsIndexCase{32, 1, 40, 7, 8},                                // 40 mod 32 = 8
                      RpsIndexCase{32, 1, 32, 7, 7},                                // remainder 0 counts as 32
                      RpsIndexCase{32, 1, 36, 3, 10},                               // two matches: the later one
                      RpsIndexCase{32, 1, 8, 7, 8}, RpsIndexCase{32, 0, 40, 7, 7},  // no refresh: the POC itself
                      RpsIndexCase{32, 0, 8, 7, 8}, RpsIndexCase{-1, 1, 40, 7, 7},  // unsigned period keeps the POC
                      RpsIndexCase{-1, 1, 4, 3, 10}, RpsIndexCase{0, 2, 8, 7, 8})); // no period: the POC itself

TEST_F(RpsListTest, SecondFieldOfTheFirstFrameUsesTheSpareSet)
{
  // The delta of -2 tells this entry from the spare set's -1, so the checks below can see which
  // set the slice was given.
  configure({makeEntry(1, {-2})}, 1);
  m_top.xBuildRPSList(true);
  TComSPS sps = makeFixtureSps(PictureParams());
  // The sets are put in place before the fixture is built, because the slice is given a set from
  // the fixture's SPS and not from m_top's.
  sps.getRPSList() = m_top.getSPS()->getRPSList();
  PictureFixture fixture(sps, makeFixturePps(PictureParams()));
  TComSlice* slice = fixture.pic().getSlice(0);

  fixture.pic().setField(true);
  m_top.assignRPSToSlice(slice, 1, 0);
  EXPECT_EQ(slice->getRPSidx(), 1);
  EXPECT_EQ(slice->getRPS(), fixture.sps().getRPSList().getReferencePictureSet(1));
  EXPECT_EQ(slice->getRPS()->getDeltaPOC(0), -1);

  // Field coding alone does not select the spare set: POC 3 takes the GOP entry again, and so does
  // POC 1 once the picture is not a field.
  m_top.assignRPSToSlice(slice, 3, 0);
  EXPECT_EQ(slice->getRPSidx(), 0);

  fixture.pic().setField(false);
  m_top.assignRPSToSlice(slice, 1, 0);
  EXPECT_EQ(slice->getRPSidx(), 0);
  EXPECT_EQ(slice->getRPS()->getDeltaPOC(0), -2);
}
} // namespace

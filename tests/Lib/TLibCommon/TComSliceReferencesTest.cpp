/*
 * Checks how TComSlice manages reference pictures: ordering the picture list by POC, finding
 * missing references, marking, building the two reference lists, and asserting the random-access,
 * sub-layer and leading-picture rules. The fixture owns the pictures and passes a list of raw
 * pointers to the slice methods, while small helpers build reference picture sets and turn results
 * into vectors of POCs. Two tests drive whole coding structures through encodePicture, which runs
 * the slice steps in their required order. The others set up a few pictures and call single steps.
 * Broken rules end the process, so they are tested in a child process by exit code 1 and message
 * text.
 */
#include "support/PictureFixture.h"

#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComPicList.h"
#include "TLibCommon/TComSlice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <unistd.h>
#include <vector>

namespace
{
using testing::ExitedWithCode;
using testing::HasSubstr;

// One short-term reference. The delta is the reference's POC minus the current POC. An entry with
// used false is only kept for later pictures and never enters the current picture's lists.
struct Entry
{
  int delta;
  bool used;
};

// Short-term entries in stored order: negative deltas nearest first, then positive ones.
TComReferencePictureSet shortTermRps(const std::vector<Entry>& entries)
{
  TComReferencePictureSet rps;
  int numNegative = 0;
  for (int i = 0; i < static_cast<int>(entries.size()); i++)
  {
    rps.setDeltaPOC(i, entries[i].delta);
    rps.setUsed(i, entries[i].used);
    // The deltas {-1, -2, -4, 2} give three negative pictures, which leaves one positive. Whatever
    // is not below zero counts as positive.
    numNegative += entries[i].delta < 0 ? 1 : 0;
  }
  rps.setNumberOfPictures(static_cast<int>(entries.size()));
  rps.setNumberOfNegativePictures(numNegative);
  rps.setNumberOfPositivePictures(static_cast<int>(entries.size()) - numNegative);
  return rps;
}

// Appends one long-term entry behind those already in the set, so the short-term entries must be
// in place first. The negative and positive counts stay as they are. With current POC 10 and POC 2
// the stored delta is -8. With checkMsb false the picture is looked up by its POC LSBs alone.
void addLongTerm(TComReferencePictureSet& rps, int currentPoc, int poc, bool used, bool checkMsb)
{
  // The index is read before the picture count is raised, so it names the first free position.
  const int i = rps.getNumberOfPictures();
  rps.setPOC(i, poc);
  rps.setDeltaPOC(i, poc - currentPoc);
  rps.setUsed(i, used);
  rps.setCheckLTMSBPresent(i, checkMsb);
  rps.setNumberOfPictures(i + 1);
  rps.setNumberOfLongtermPictures(rps.getNumberOfLongtermPictures() + 1);
}

// Dereferences every active entry, so it may only follow a buildRefPicLists call that filled the
// list. An active count of zero gives an empty vector.
std::vector<int> listPocs(const TComSlice* slice, RefPicList e)
{
  std::vector<int> pocs;
  for (int j = 0; j < slice->getNumRefIdx(e); j++)
  {
    pocs.push_back(slice->getRefPic(e, j)->getPOC());
  }
  return pocs;
}

// Reads the map that matchList1EntriesInList0 fills, so that call has to come after the last list
// build. A value of -1 means that list 0 does not hold the picture.
std::vector<int> list1ToList0(const TComSlice* slice)
{
  std::vector<int> map;
  for (int j = 0; j < slice->getNumRefIdx(REF_PIC_LIST_1); j++)
  {
    map.push_back(slice->getList1IdxToList0Idx(j));
  }
  return map;
}

// A 64x64 picture with CTUs of 32 has two rows of two CTUs, enough for the test with three slices.
// The geometry tables and both parameter sets are derived from these same values and must agree.
PictureParams smallPicture()
{
  PictureParams params;
  params.width = 64;
  params.height = 64;
  params.ctuSize = 32;
  params.totalDepth = 3;
  return params;
}
} // namespace

// A picture list as the encoder top keeps it: every picture made from the same parameter sets.
class TComSliceReferencesTest : public testing::Test
{
protected:
  ~TComSliceReferencesTest() override { clearPictures(); }

  // Each picture needs its destroy() call before its owner releases it. m_list points at the same
  // objects, so both containers are emptied together and no dangling pointer stays in the list.
  void clearPictures()
  {
    for (auto& pic : m_pictures)
    {
      pic->destroy();
    }
    m_pictures.clear();
    m_list.clear();
  }

  // A coded picture held in the list, marked as used for reference.
  TComPic* addPicture(int poc, uint32_t tLayer = 0, NalUnitType nalUnitType = NAL_UNIT_CODED_SLICE_TRAIL_R,
                      SliceType sliceType = B_SLICE)
  {
    auto pic = std::make_unique<TComPic>();
    pic->create(m_sps, m_pps);
    // The layer is stored in the picture and in the slice because the sub-layer rules compare the
    // picture's layer of a reference with the slice's layer of the current picture.
    pic->setTLayer(tLayer);
    pic->setReconMark(true);
    TComSlice* slice = pic->getSlice(0);
    slice->setPOC(poc);
    slice->setTLayer(tLayer);
    slice->setNalUnitType(nalUnitType);
    slice->setSliceType(sliceType);
    slice->setReferenced(true);
    // The raw pointer is taken before the move below, which leaves pic empty.
    m_list.push_back(pic.get());
    m_pictures.push_back(std::move(pic));
    return m_list.back();
  }

  // The current picture: in the list, not yet reconstructed, its RPS in force.
  TComSlice* addCurrent(int poc, SliceType sliceType, const TComReferencePictureSet* rps, uint32_t tLayer = 0,
                        NalUnitType nalUnitType = NAL_UNIT_CODED_SLICE_TRAIL_R)
  {
    // The current picture is also marked as referenced here, which is why its own POC shows up in
    // the results of referencedPocs. The set is passed on by pointer, so the caller keeps it alive
    // while the slice is in use. Tests that need no set pass nullptr.
    TComPic* pic = addPicture(poc, tLayer, nalUnitType, sliceType);
    pic->setReconMark(false);
    TComSlice* slice = pic->getSlice(0);
    slice->setRPS(rps);
    return slice;
  }

  // Returns nullptr for a POC that is not in the list. Callers that use the result directly must
  // ask for a POC they have added.
  TComPic* findPicture(int poc)
  {
    for (TComPic* pic : m_list)
    {
      if (pic->getPOC() == poc)
      {
        return pic;
      }
    }
    return nullptr;
  }

  // The result is sorted, so expectations do not depend on the list order, which differs between
  // coding order and POC order.
  std::vector<int> referencedPocs() const
  {
    std::vector<int> pocs;
    for (const TComPic* pic : m_list)
    {
      if (pic->getSlice(0)->isReferenced())
      {
        pocs.push_back(pic->getPOC());
      }
    }
    std::sort(pocs.begin(), pocs.end());
    return pocs;
  }

  // The picture-group encoder's steps for a picture of one slice; returns the availability
  // check's result. The first picture is an IDR, the random-access point is POC 0.
  int encodePicture(int poc, uint32_t tLayer, SliceType sliceType, const TComReferencePictureSet* rps, int numActive,
                    NalUnitType nalUnitType = NAL_UNIT_CODED_SLICE_TRAIL_R)
  {
    // Sorting comes before the current picture is added, so that picture stands at the end of the
    // list even when its POC is lower than others, as with POC 4 coded after POC 8.
    TComSlice::orderPicturesByPoc(m_list);
    TComSlice* slice = addCurrent(poc, sliceType, rps, tLayer, nalUnitType);
    slice->setAssociatedIRAPPOC(0);
    slice->setAssociatedIRAPType(NAL_UNIT_CODED_SLICE_IDR_W_RADL);
    slice->markForRandomAccessRefresh(m_pocCRA, m_refreshPending, m_list, false);
    const int unavailable = slice->findUnavailableRefPic(m_list, rps, 0, false);
    // From here on the slice may use its own rebuilt set instead of the argument. The steps below
    // therefore read getRPS() and not rps.
    if (unavailable != 0 || slice->isIRAP())
    {
      slice->buildExplicitRpsFromAvailable(m_list, rps, slice->isIRAP(), 0, false, false);
    }
    slice->applyRpsMarking(m_list, slice->getRPS());
    // The active count cannot exceed the number of entries: POC 1 of the low-delay test asks for
    // four references, has one entry and gets one.
    const int active = std::min(numActive, slice->getRPS()->getNumberOfPictures());
    slice->setNumRefIdx(REF_PIC_LIST_0, slice->isIntra() ? 0 : active);
    slice->setNumRefIdx(REF_PIC_LIST_1, slice->isInterB() ? active : 0);
    // The marking has to be done by now, and the POC table and the list-1 map can only follow,
    // since both describe the finished lists.
    slice->buildRefPicLists(m_list);
    slice->fillRefPocTable();
    slice->matchList1EntriesInList0();
    slice->getPic()->setReconMark(true);
    m_current = slice;
    return unavailable;
  }

  // The picture-group encoder's state across pictures.
  int m_pocCRA = 0;
  // Passed by reference together with m_pocCRA, so a refresh started at one picture can be
  // completed at a later one.
  bool m_refreshPending = false;
  TComSlice* m_current = nullptr;

  // Declared before the parameter sets and pictures, so it is constructed before them and
  // destroyed after them.
  PictureFixture m_fixture{smallPicture()}; // the process-wide tables of the CTU geometry
  TComSPS m_sps = makeFixtureSps(smallPicture());
  TComPPS m_pps = makeFixturePps(smallPicture());
  // Owns the pictures in the order of their creation. Sorting m_list moves only the raw pointers
  // and leaves this vector alone.
  std::vector<std::unique_ptr<TComPic>> m_pictures;
  TComPicList m_list;
};

TEST_F(TComSliceReferencesTest, OrderPicturesByPocSortsAndResetsSliceIndex)
{
  for (int poc : {8, 4, 0, 2})
  {
    TComPic* pic = addPicture(poc);
    // The second slice is made the current one so that the reset to index 0 can be observed.
    pic->appendSlice();
    pic->getSlice(1)->setPOC(poc);
    pic->setCurrSliceIdx(1);
  }
  TComSlice::orderPicturesByPoc(m_list);
  std::vector<int> pocs;
  for (const TComPic* pic : m_list)
  {
    pocs.push_back(pic->getPOC());
    EXPECT_EQ(pic->getCurrSliceIdx(), 0);
  }
  EXPECT_EQ(pocs, (std::vector<int>{0, 2, 4, 8}));

  // A list with a single picture needs no sorting and is left untouched, so the slice index stays
  // 1 here. The reset is seen only when the list is really ordered.
  TComPicList lone{m_list.front()};
  lone.front()->setCurrSliceIdx(1);
  TComSlice::orderPicturesByPoc(lone);
  EXPECT_EQ(lone.front()->getCurrSliceIdx(), 1);
  TComPicList empty;
  TComSlice::orderPicturesByPoc(empty);
  EXPECT_TRUE(empty.empty());
}

// Low-delay B (generalised P/B): each picture references the up to four previous ones.
TEST_F(TComSliceReferencesTest, LowDelayStructureKeepsTheFourNearestPictures)
{
  const TComReferencePictureSet idrRps;
  encodePicture(0, 0, I_SLICE, &idrRps, 0, NAL_UNIT_CODED_SLICE_IDR_W_RADL);
  EXPECT_EQ(m_current->getNumRefIdx(REF_PIC_LIST_0), 0);
  // An IRAP picture goes through buildExplicitRpsFromAvailable, which leaves the slice with a set
  // of its own. Index -1 says that no set of the SPS is referred to.
  EXPECT_EQ(m_current->getRPSidx(), -1);

  // Sized up front because the slices are given pointers to the elements. A growing vector would
  // move them.
  std::vector<TComReferencePictureSet> rpsOfPoc(10);
  for (int poc = 1; poc < 10; poc++)
  {
    std::vector<Entry> entries;
    std::vector<int> expectedList;
    std::vector<int> expectedMap;
    std::vector<int> expectedHeld;
    // POC 2 gets the deltas -1 and -2, so both lists are {1, 0} and the map is {0, 1}. From POC 4
    // on there are always four entries.
    for (int d = 1; d <= std::min(poc, 4); d++)
    {
      entries.push_back({-d, true});
      expectedList.push_back(poc - d);
      expectedMap.push_back(d - 1);
    }
    // The marking keeps the four references and the current picture: at POC 6 these are 2 to 6,
    // and POC 1 is dropped.
    for (int held = std::max(0, poc - 4); held <= poc; held++)
    {
      expectedHeld.push_back(held);
    }
    rpsOfPoc[poc] = shortTermRps(entries);
    SCOPED_TRACE(poc);
    EXPECT_EQ(encodePicture(poc, 0, B_SLICE, &rpsOfPoc[poc], 4), 0);
    EXPECT_EQ(referencedPocs(), expectedHeld);
    EXPECT_EQ(listPocs(m_current, REF_PIC_LIST_0), expectedList);
    // With no positive delta, list 1 has only the negative group to draw from and equals list 0.
    EXPECT_EQ(listPocs(m_current, REF_PIC_LIST_1), expectedList);
    EXPECT_EQ(list1ToList0(m_current), expectedMap);
    EXPECT_EQ(m_current->countCurrentRefPics(), static_cast<int>(expectedList.size()));
    for (int j = 0; j < m_current->getNumRefIdx(REF_PIC_LIST_0); j++)
    {
      const TComPic* ref = m_current->getRefPic(REF_PIC_LIST_0, j);
      EXPECT_EQ(m_current->getRefPOC(REF_PIC_LIST_0, j), ref->getPOC());
      EXPECT_FALSE(m_current->getIsUsedAsLongTerm(REF_PIC_LIST_0, j));
      EXPECT_FALSE(ref->getIsLongTerm());
      EXPECT_TRUE(ref->getUsedByCurr());
      // encodePicture does not extend borders itself, so the slice steps must have done it for
      // every reference they put into a list.
      EXPECT_TRUE(ref->getReconstructionYuv()->isBorderExtended());
    }
  }
}

// Hierarchical B with a GOP of 8 in coding order 8, 4, 2, 1, 3, 6, 5, 7 (POCs relative to the
// GOP's base); each set keeps the pictures that later pictures of the GOP still need.
TEST_F(TComSliceReferencesTest, RandomAccessGopOfEightMarksAndBuildsLists)
{
  // One picture of the GOP with the state expected after it is coded. The deltas in rps are
  // relative to the picture itself, all other POCs to the GOP's base.
  struct GopEntry
  {
    int offset;
    uint32_t tLayer;
    std::vector<Entry> rps;
    std::vector<int> list0; // relative to the base
    std::vector<int> list1;
    std::vector<int> held; // referenced after the marking, relative to the base
  };
  // In the third row the picture at 2 uses 0 and 4. Its delta 6 only keeps 8 for later, so 8 is in
  // held but in neither list. List 0 starts with the earlier picture, list 1 with the later one.
  const std::vector<GopEntry> gop = {
    {8, 0, {{-8, true}}, {0}, {0}, {0, 8}},
    {4, 1, {{-4, true}, {4, true}}, {0, 8}, {8, 0}, {0, 4, 8}},
    {2, 2, {{-2, true}, {2, true}, {6, false}}, {0, 4}, {4, 0}, {0, 2, 4, 8}},
    {1, 3, {{-1, true}, {1, true}, {3, false}, {7, false}}, {0, 2}, {2, 0}, {0, 1, 2, 4, 8}},
    {3, 3, {{-1, true}, {1, true}, {5, false}}, {2, 4}, {4, 2}, {2, 3, 4, 8}},
    {6, 2, {{-2, true}, {2, true}}, {4, 8}, {8, 4}, {4, 6, 8}},
    {5, 3, {{-1, true}, {1, true}, {3, false}}, {4, 6}, {6, 4}, {4, 5, 6, 8}},
    {7, 3, {{-1, true}, {1, true}}, {6, 8}, {8, 6}, {6, 7, 8}},
  };
  // Filled completely before coding starts, because the slices receive pointers to the elements
  // and push_back may move them.
  std::vector<TComReferencePictureSet> sets;
  for (const GopEntry& entry : gop)
  {
    sets.push_back(shortTermRps(entry.rps));
  }
  const TComReferencePictureSet idrRps;
  encodePicture(0, 0, I_SLICE, &idrRps, 0, NAL_UNIT_CODED_SLICE_IDR_W_RADL);

  auto shifted = [](std::vector<int> pocs, int base)
  {
    for (int& poc : pocs)
    {
      poc += base;
    }
    return pocs;
  };
  // The second round starts from a filled list: POC 16 references POC 8 by its delta -8, and its
  // marking drops what the first GOP still held below 8.
  for (int base : {0, 8})
  {
    for (size_t k = 0; k < gop.size(); k++)
    {
      const GopEntry& entry = gop[k];
      const int poc = base + entry.offset;
      SCOPED_TRACE(poc);
      EXPECT_EQ(encodePicture(poc, entry.tLayer, B_SLICE, &sets[k], 2), 0);
      EXPECT_EQ(referencedPocs(), shifted(entry.held, base));
      EXPECT_EQ(listPocs(m_current, REF_PIC_LIST_0), shifted(entry.list0, base));
      EXPECT_EQ(listPocs(m_current, REF_PIC_LIST_1), shifted(entry.list1, base));
      // The first picture has one entry, so both lists hold the same picture and the map is {0}.
      // The other pictures have their two references in opposite order, which gives {1, 0}.
      const std::vector<int> expectedMap = entry.list0.size() == 1 ? std::vector<int>{0} : std::vector<int>{1, 0};
      EXPECT_EQ(list1ToList0(m_current), expectedMap);
      // A held picture counts as used only if a used entry has its delta. For the picture at 2,
      // the one at 8 has delta 6 with used false. The current picture has delta 0, matches no
      // entry and is expected unused.
      for (int heldOffset : entry.held)
      {
        const TComPic* pic = findPicture(base + heldOffset);
        bool used = false;
        for (const Entry& ref : entry.rps)
        {
          used = used || (ref.used && ref.delta == heldOffset - entry.offset);
        }
        EXPECT_EQ(pic->getUsedByCurr(), used) << "held picture " << pic->getPOC();
      }
      // Every picture keeps only lower sub-layers besides itself.
      EXPECT_EQ(m_current->qualifiesAsTsa(m_list), entry.tLayer > 0);
    }
  }
}

TEST_F(TComSliceReferencesTest, ActiveCountAboveCandidatesRepeatsFromTheFirst)
{
  for (int poc : {4, 6, 7})
  {
    addPicture(poc);
  }
  const TComReferencePictureSet rps = shortTermRps({{-1, true}, {-2, true}, {-4, true}});
  TComSlice* slice = addCurrent(8, P_SLICE, &rps);
  // Four active entries over the three candidates 7, 6 and 4 wrap around, so the last entry is 7
  // again.
  slice->setNumRefIdx(REF_PIC_LIST_0, 4);
  // Asks for entries that a P slice cannot have, to show that buildRefPicLists sets the count back
  // to 0.
  slice->setNumRefIdx(REF_PIC_LIST_1, 2);
  slice->buildRefPicLists(m_list);
  EXPECT_EQ(listPocs(slice, REF_PIC_LIST_0), (std::vector<int>{7, 6, 4, 7}));
  // A P slice has no list 1.
  EXPECT_EQ(slice->getNumRefIdx(REF_PIC_LIST_1), 0);
  // The bound is inclusive, so the entry at index MAX_NUM_REF is checked as well.
  for (int j = 0; j <= MAX_NUM_REF; j++)
  {
    EXPECT_EQ(slice->getRefPic(REF_PIC_LIST_1, j), nullptr);
  }
}

TEST_F(TComSliceReferencesTest, BSliceListsSwapTheShortTermGroupsAndModificationPicksEntries)
{
  addPicture(0);
  addPicture(8);
  const TComReferencePictureSet rps = shortTermRps({{-4, true}, {4, true}});
  TComSlice* slice = addCurrent(4, B_SLICE, &rps);
  slice->setNumRefIdx(REF_PIC_LIST_0, 2);
  slice->setNumRefIdx(REF_PIC_LIST_1, 2);
  slice->buildRefPicLists(m_list);
  slice->fillRefPocTable();
  slice->matchList1EntriesInList0();
  // The candidates for list 0 are the negative group and then the positive one, {0, 8}. List 1
  // takes the groups the other way round.
  EXPECT_EQ(listPocs(slice, REF_PIC_LIST_0), (std::vector<int>{0, 8}));
  EXPECT_EQ(listPocs(slice, REF_PIC_LIST_1), (std::vector<int>{8, 0}));
  EXPECT_EQ(list1ToList0(slice), (std::vector<int>{1, 0}));
  EXPECT_EQ(slice->getRefPOC(REF_PIC_LIST_1, 0), 8);

  // The modification indices select from each list's own candidates. For list 0, {0, 8} with the
  // picks 1, 0 gives {8, 0}. For list 1, {8, 0} with the picks 1, 1 gives {0, 0}, so a picture may
  // repeat.
  TComRefPicListModification* modification = slice->getRefPicListModification();
  modification->setRefPicListModificationFlagL0(true);
  modification->setRefPicSetIdxL0(0, 1);
  modification->setRefPicSetIdxL0(1, 0);
  modification->setRefPicListModificationFlagL1(true);
  modification->setRefPicSetIdxL1(0, 1);
  modification->setRefPicSetIdxL1(1, 1);
  slice->buildRefPicLists(m_list);
  // The POC table is not refilled after this rebuild, yet the map has to be {1, 1}. The matching
  // must therefore go by the pictures in the lists, since the old table would give {1, 0}.
  slice->matchList1EntriesInList0();
  EXPECT_EQ(listPocs(slice, REF_PIC_LIST_0), (std::vector<int>{8, 0}));
  EXPECT_EQ(listPocs(slice, REF_PIC_LIST_1), (std::vector<int>{0, 0}));
  EXPECT_EQ(list1ToList0(slice), (std::vector<int>{1, 1}));

  // A list-1 picture missing from the active part of list 0 maps to -1.
  slice->setNumRefIdx(REF_PIC_LIST_0, 1);
  slice->buildRefPicLists(m_list);
  slice->matchList1EntriesInList0();
  // List 0 now holds only POC 8, while both entries of list 1 are POC 0.
  EXPECT_EQ(list1ToList0(slice), (std::vector<int>{-1, -1}));

  // Two candidates allow the indices 0 and 1 only.
  modification->setRefPicSetIdxL0(0, 2);
  // The statement runs in a child process, which the failed assertion ends. The slice in this
  // process is not changed by it.
  EXPECT_EXIT(slice->buildRefPicLists(m_list), ExitedWithCode(1), HasSubstr("cIdx >= 0 && cIdx < numPicTotalCurr"));
}

TEST_F(TComSliceReferencesTest, IntraSliceClearsBothLists)
{
  addPicture(0);
  const TComReferencePictureSet rps = shortTermRps({{-1, true}});
  TComSlice* slice = addCurrent(1, P_SLICE, &rps);
  slice->setNumRefIdx(REF_PIC_LIST_0, 1);
  slice->buildRefPicLists(m_list);
  ASSERT_NE(slice->getRefPic(REF_PIC_LIST_0, 0), nullptr);
  EXPECT_EQ(slice->countCurrentRefPics(), 1);

  // The same slice is turned into an intra slice after its list was filled, so entries left over
  // from the P slice would be noticed. The count of 3 for list 1 must be dropped too.
  slice->setSliceType(I_SLICE);
  slice->setNumRefIdx(REF_PIC_LIST_1, 3);
  slice->buildRefPicLists(m_list);
  EXPECT_EQ(slice->getNumRefIdx(REF_PIC_LIST_0), 0);
  EXPECT_EQ(slice->getNumRefIdx(REF_PIC_LIST_1), 0);
  EXPECT_EQ(slice->getRefPic(REF_PIC_LIST_0, 0), nullptr);
  // The set still has its used entry, but an intra slice references nothing, so the count is 0.
  EXPECT_EQ(slice->countCurrentRefPics(), 0);
}

// Without a used entry there is no candidate to cycle through.
TEST_F(TComSliceReferencesTest, InterSliceWithoutUsedReferenceStops)
{
  addPicture(0);
  const TComReferencePictureSet rps = shortTermRps({{-1, false}});
  TComSlice* slice = addCurrent(1, P_SLICE, &rps);
  // One active entry is requested while the only picture of the set is not used by the current
  // one.
  slice->setNumRefIdx(REF_PIC_LIST_0, 1);
  EXPECT_EQ(slice->countCurrentRefPics(), 0);
  EXPECT_EXIT(slice->buildRefPicLists(m_list), ExitedWithCode(1), HasSubstr("Error: "));
}

TEST_F(TComSliceReferencesTest, LongTermReferencesFollowShortTermInReverseEntryOrder)
{
  addPicture(2);
  addPicture(5);
  addPicture(9);
  TComReferencePictureSet rps = shortTermRps({{-1, true}});
  addLongTerm(rps, 10, 2, true, true);
  addLongTerm(rps, 10, 5, true, true);
  TComSlice* slice = addCurrent(10, B_SLICE, &rps);
  // The availability check does more than count: it also marks the pictures it finds for long-term
  // entries, as the two checks before applyRpsMarking show.
  EXPECT_EQ(slice->findUnavailableRefPic(m_list, &rps, 0, false), 0);
  EXPECT_TRUE(findPicture(2)->getIsLongTerm());
  EXPECT_TRUE(findPicture(5)->getIsLongTerm());
  slice->applyRpsMarking(m_list, &rps);
  EXPECT_EQ(referencedPocs(), (std::vector<int>{2, 5, 9, 10}));
  EXPECT_EQ(slice->countCurrentRefPics(), 3);

  slice->setNumRefIdx(REF_PIC_LIST_0, 3);
  slice->setNumRefIdx(REF_PIC_LIST_1, 3);
  slice->buildRefPicLists(m_list);
  // The stored order is 9, 2, 5. The short-term picture comes first and the long-term entries are
  // read from the back, so 5 precedes 2. List 1 is the same because there is no positive group.
  EXPECT_EQ(listPocs(slice, REF_PIC_LIST_0), (std::vector<int>{9, 5, 2}));
  EXPECT_EQ(listPocs(slice, REF_PIC_LIST_1), (std::vector<int>{9, 5, 2}));
  for (const RefPicList e : {REF_PIC_LIST_0, REF_PIC_LIST_1})
  {
    EXPECT_FALSE(slice->getIsUsedAsLongTerm(e, 0));
    EXPECT_TRUE(slice->getIsUsedAsLongTerm(e, 1));
    EXPECT_TRUE(slice->getIsUsedAsLongTerm(e, 2));
  }
  // The flag of the set's entry is carried over to the picture it names.
  EXPECT_TRUE(findPicture(5)->getCheckLTMSBPresent());
  EXPECT_FALSE(findPicture(9)->getIsLongTerm());
}

// With 4 POC LSBs, POC 3 names POC 19, not the current picture nor an unreferenced one.
TEST_F(TComSliceReferencesTest, LongTermLookupMatchesPocLsbsAndFailsWithoutMatch)
{
  // With 4 bits the POCs 3, 19 and 35 all have the LSBs 3. POC 3 is unreferenced and 35 is the
  // current picture, which leaves 19 as the only match.
  m_sps.setBitsForPOC(4);
  addPicture(3)->getSlice(0)->setReferenced(false);
  addPicture(19);
  TComReferencePictureSet rps;
  addLongTerm(rps, 35, 3, true, false);
  TComSlice* slice = addCurrent(35, P_SLICE, &rps);
  EXPECT_EQ(slice->xGetLongTermRefPic(m_list, 3, false), findPicture(19));
  // Comparing the full POC rules out 19, and the exact match at POC 3 is not referenced.
  EXPECT_EQ(slice->xGetLongTermRefPic(m_list, 3, true), nullptr);
  EXPECT_EQ(slice->xGetLongTermRefPic(m_list, 35, true), nullptr);
  EXPECT_EQ(slice->xFindPicWithPoc(m_list, 12), nullptr);

  EXPECT_EQ(slice->findUnavailableRefPic(m_list, &rps, 0, false), 0);
  slice->applyRpsMarking(m_list, &rps);
  EXPECT_TRUE(findPicture(19)->getIsLongTerm());
  slice->setNumRefIdx(REF_PIC_LIST_0, 1);
  slice->buildRefPicLists(m_list);
  EXPECT_EQ(listPocs(slice, REF_PIC_LIST_0), (std::vector<int>{19}));

  // No picture has POC 7, so the lookup yields nothing and the list build must stop instead of
  // storing a null entry.
  TComReferencePictureSet missing;
  addLongTerm(missing, 35, 7, true, true);
  slice->setRPS(&missing);
  EXPECT_EXIT(slice->buildRefPicLists(m_list), ExitedWithCode(1), HasSubstr("refPic != nullptr"));
}

TEST_F(TComSliceReferencesTest, FindUnavailableRefPicClassifiesMissingPictures)
{
  // A case removes at most one of the references 7, 6 and 4 of the picture at POC 8. The value -1
  // for missingPoc matches none of them, so all stay available.
  struct Case
  {
    const char* name;
    int missingPoc;
    bool missingUsed;
    int pocRandomAccess;
    bool useRecoveryPoint;
    NalUnitType irapType;
    // Zero means nothing is missing. A lost picture that is used gives its POC plus one, here 6 +
    // 1 = 7, which keeps a lost POC 0 apart from zero. A lost picture that is only kept gives -2,
    // and one lost through the recovery point or an IDR gives -1.
    int expected;
  };
  const std::vector<Case> cases = {
    {"all present", -1, true, 0, false, NAL_UNIT_CODED_SLICE_CRA, 0},
    {"used and lost", 6, true, 0, false, NAL_UNIT_CODED_SLICE_CRA, 7},
    {"kept for later only", 6, false, 0, false, NAL_UNIT_CODED_SLICE_CRA, -2},
    {"before the random-access point", 6, true, 7, false, NAL_UNIT_CODED_SLICE_CRA, 0},
    {"cut by the recovery point", 6, true, 7, true, NAL_UNIT_CODED_SLICE_CRA, -1},
    {"flushed by an IDR", 6, true, 9, true, NAL_UNIT_CODED_SLICE_IDR_W_RADL, -1},
    {"before the point, no IDR", 6, true, 9, true, NAL_UNIT_CODED_SLICE_CRA, 0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Every case uses the same POCs, so pictures left from the previous case would stand in for
    // the missing one.
    clearPictures();
    for (int poc : {4, 6, 7})
    {
      // The missing picture stays in the list and merely loses its reference mark, which is enough
      // to make it unavailable.
      addPicture(poc)->getSlice(0)->setReferenced(poc != c.missingPoc);
    }
    const TComReferencePictureSet rps = shortTermRps({{-1, true}, {-2, c.missingUsed}, {-4, true}});
    TComSlice* slice = addCurrent(8, B_SLICE, &rps);
    slice->setAssociatedIRAPType(c.irapType);
    EXPECT_EQ(slice->findUnavailableRefPic(m_list, &rps, c.pocRandomAccess, c.useRecoveryPoint), c.expected);
  }
}

TEST_F(TComSliceReferencesTest, ExplicitRpsKeepsTheAvailablePictures)
{
  addPicture(4);
  // Two entries are unavailable for different reasons: POC 6 is in the list but unreferenced, and
  // POC 10, from delta 2, is not in the list at all.
  addPicture(6)->getSlice(0)->setReferenced(false);
  addPicture(7);
  const TComReferencePictureSet rps = shortTermRps({{-1, true}, {-2, true}, {-4, false}, {2, true}});
  TComSlice* slice = addCurrent(8, B_SLICE, &rps);
  // Any index other than -1 serves here, so that the change made by the rebuild can be seen.
  slice->setRPSidx(3);
  // The result comes from the missing POC 10, as 10 + 1, and not from the missing POC 6.
  EXPECT_EQ(slice->findUnavailableRefPic(m_list, &rps, 0, false), 11);
  slice->buildExplicitRpsFromAvailable(m_list, &rps, false, 0, false, false);
  const TComReferencePictureSet* own = slice->getRPS();
  EXPECT_EQ(own, slice->getLocalRPS());
  EXPECT_EQ(slice->getRPSidx(), -1);
  // Only -1 and -4 survive, each with its own used flag. The positive group becomes empty because
  // POC 10 is dropped.
  ASSERT_EQ(own->getNumberOfPictures(), 2);
  EXPECT_EQ(own->getNumberOfNegativePictures(), 2);
  EXPECT_EQ(own->getNumberOfPositivePictures(), 0);
  EXPECT_EQ(own->getDeltaPOC(0), -1);
  EXPECT_TRUE(own->getUsed(0));
  EXPECT_EQ(own->getDeltaPOC(1), -4);
  EXPECT_FALSE(own->getUsed(1));
  EXPECT_FALSE(own->getInterRPSPrediction());
  EXPECT_EQ(slice->findUnavailableRefPic(m_list, own, 0, false), 0);

  // At an IRAP picture the pictures stay available for later ones but none is used; the own
  // set may itself be the source.
  slice->setNalUnitType(NAL_UNIT_CODED_SLICE_CRA);
  // The source is the set that the previous call wrote, so it is read and replaced in one call.
  // Both entries remain, and -1 loses its used flag.
  slice->buildExplicitRpsFromAvailable(m_list, slice->getRPS(), true, 0, false, false);
  ASSERT_EQ(slice->getRPS()->getNumberOfPictures(), 2);
  EXPECT_EQ(slice->getRPS()->getDeltaPOC(0), -1);
  EXPECT_FALSE(slice->getRPS()->getUsed(0));
  EXPECT_FALSE(slice->getRPS()->getUsed(1));
}

TEST_F(TComSliceReferencesTest, ExplicitRpsIsPredictedFromTheSameReferenceSet)
{
  m_sps.createRPSList(2);
  *m_sps.getRPSList().getReferencePictureSet(0) = shortTermRps({{-2, false}, {-4, false}});
  TComReferencePictureSet* predicted = m_sps.getRPSList().getReferencePictureSet(1);
  *predicted = shortTermRps({{-1, true}, {-3, true}, {-5, false}});
  predicted->setInterRPSPrediction(true);
  predicted->setDeltaRPS(-1);
  predicted->setDeltaRIdxMinus1(0);
  for (int poc : {4, 6, 8})
  {
    addPicture(poc);
  }
  TComSlice* slice = addCurrent(9, B_SLICE, nullptr);
  // Read through the slice's own SPS, so the pointer belongs to the set that index 1 names for
  // this slice.
  const TComReferencePictureSet* rps = slice->getSPS()->getRPSList().getReferencePictureSet(1);
  slice->setRPS(rps);
  slice->setRPSidx(1);
  // All three references of POC 9, namely 8, 6 and 4, are available, so the rebuilt set has the
  // same entries as its source.
  slice->buildExplicitRpsFromAvailable(m_list, rps, false, 0, false, false);

  const TComReferencePictureSet* own = slice->getRPS();
  ASSERT_EQ(own->getNumberOfPictures(), 3);
  EXPECT_EQ(own->getDeltaPOC(0), -1);
  EXPECT_EQ(own->getDeltaPOC(1), -3);
  EXPECT_EQ(own->getDeltaPOC(2), -5);
  EXPECT_TRUE(own->getInterRPSPrediction());
  // One code for each of the two pictures of set 0 and one for the delta itself. With delta -1, -2
  // becomes -3, which is used and gives 1; -4 becomes -5, which is only kept and gives 2; the
  // delta itself is the used -1 and gives 1.
  ASSERT_EQ(own->getNumRefIdc(), 3);
  EXPECT_EQ(own->getRefIdc(0), 1);
  EXPECT_EQ(own->getRefIdc(1), 2);
  EXPECT_EQ(own->getRefIdc(2), 1);
  EXPECT_EQ(own->getDeltaRPS(), -1);
  // A set sent in the slice header counts as the one after the SPS sets, here index 2. Reaching
  // set 0 from there is a distance of 2, stored as 1, while the source set at index 1 stored 0.
  EXPECT_EQ(own->getDeltaRIdxMinus1(), 1);
  EXPECT_EQ(slice->getRPSidx(), -1);
}

TEST_F(TComSliceReferencesTest, RandomAccessRefreshMarking)
{
  for (int poc : {0, 8})
  {
    addPicture(poc);
  }
  TComSlice* cra = addCurrent(16, B_SLICE, nullptr, 0, NAL_UNIT_CODED_SLICE_CRA);
  // A CRA only records its POC and sets the pending flag. Nothing is dropped yet, since its
  // leading pictures may still reference 0 and 8.
  cra->markForRandomAccessRefresh(m_pocCRA, m_refreshPending, m_list, false);
  EXPECT_TRUE(m_refreshPending);
  EXPECT_EQ(m_pocCRA, 16);
  EXPECT_EQ(referencedPocs(), (std::vector<int>{0, 8, 16}));

  // A leading picture keeps everything; the first picture after the CRA drops all but the CRA.
  addCurrent(12, B_SLICE, nullptr, 0, NAL_UNIT_CODED_SLICE_RASL_R)
    ->markForRandomAccessRefresh(m_pocCRA, m_refreshPending, m_list, false);
  EXPECT_EQ(referencedPocs(), (std::vector<int>{0, 8, 12, 16}));
  addCurrent(24, B_SLICE, nullptr)->markForRandomAccessRefresh(m_pocCRA, m_refreshPending, m_list, false);
  EXPECT_FALSE(m_refreshPending);
  EXPECT_EQ(referencedPocs(), (std::vector<int>{16, 24}));

  TComSlice* bla = addCurrent(32, I_SLICE, nullptr, 0, NAL_UNIT_CODED_SLICE_BLA_W_LP);
  // A BLA drops all other pictures at once, so no refresh stays pending.
  bla->markForRandomAccessRefresh(m_pocCRA, m_refreshPending, m_list, false);
  EXPECT_EQ(m_pocCRA, 32);
  EXPECT_FALSE(m_refreshPending);
  EXPECT_EQ(referencedPocs(), (std::vector<int>{32}));

  addPicture(36);
  TComSlice* idr = addCurrent(40, I_SLICE, nullptr, 0, NAL_UNIT_CODED_SLICE_IDR_N_LP);
  // With the last argument true, the IDR drops the other pictures but leaves the refresh pending
  // for the next picture. The recorded CRA POC stays 32.
  idr->markForRandomAccessRefresh(m_pocCRA, m_refreshPending, m_list, true);
  EXPECT_EQ(m_pocCRA, 32);
  EXPECT_TRUE(m_refreshPending);
  EXPECT_EQ(referencedPocs(), (std::vector<int>{40}));

  // With efficient field IRAP the picture after the IDR field pair keeps the IDR.
  addPicture(41);
  TComSlice* next = addCurrent(44, B_SLICE, nullptr);
  next->setAssociatedIRAPType(NAL_UNIT_CODED_SLICE_IDR_N_LP);
  // POC 40 is named as the last IDR, so the pending refresh spares it and the current picture,
  // while 41 is dropped.
  next->setLastIDR(40);
  next->markForRandomAccessRefresh(m_pocCRA, m_refreshPending, m_list, true);
  EXPECT_FALSE(m_refreshPending);
  EXPECT_EQ(referencedPocs(), (std::vector<int>{40, 44}));
}

TEST_F(TComSliceReferencesTest, TsaAndStsaQualification)
{
  addPicture(0, 0);
  TComPic* sameLayer = addPicture(2, 2);
  // POC 0 in layer 0 is used, and POC 2 in the slice's own layer 2 is only kept.
  const TComReferencePictureSet rps = shortTermRps({{-3, true}, {-1, false}});
  TComSlice* slice = addCurrent(3, B_SLICE, &rps, 2);
  slice->applyRpsMarking(m_list, &rps);
  EXPECT_FALSE(sameLayer->getUsedByCurr());
  // For TSA it is enough that a picture of the same sub-layer is still referenced, used or not.
  // STSA looks only at the pictures that the current one uses.
  EXPECT_FALSE(slice->qualifiesAsTsa(m_list));
  EXPECT_TRUE(slice->qualifiesAsStsa(m_list));
  // Changing one mark at a time separates the two rules: being used breaks STSA, and being
  // unreferenced lifts the TSA restriction.
  sameLayer->setUsedByCurr(true);
  EXPECT_FALSE(slice->qualifiesAsStsa(m_list));
  sameLayer->getSlice(0)->setReferenced(false);
  EXPECT_TRUE(slice->qualifiesAsTsa(m_list));
  TComPicList empty;
  EXPECT_TRUE(slice->qualifiesAsTsa(empty));
  EXPECT_TRUE(slice->qualifiesAsStsa(empty));
}

TEST_F(TComSliceReferencesTest, TemporalLayerRulesAreAsserted)
{
  addPicture(0, 0);
  TComPic* upper = addPicture(2, 2);
  TComReferencePictureSet usesUpper = shortTermRps({{-4, true}, {-2, true}});
  TComSlice* slice = addCurrent(4, B_SLICE, &usesUpper, 1);
  // The expected text is the asserted condition itself, so the match shows which rule stopped the
  // process. Here POC 2 in layer 2 is used by a picture in layer 1. The marks set in the child
  // process do not reach this one.
  EXPECT_EXIT(slice->applyRpsMarking(m_list, &usesUpper), ExitedWithCode(1),
              HasSubstr("rpcPic->getSlice( 0 )->isReferenced()==0||rpcPic->getUsedByCurr()==0||rpcPic->getTLayer()<=this->getTLayer()"));

  // A TSA picture may keep neither its own nor a higher sub-layer, even unused; the current
  // picture itself does not count.
  const TComReferencePictureSet keepsUpper = shortTermRps({{-4, true}, {-2, false}});
  slice->setNalUnitType(NAL_UNIT_CODED_SLICE_TSA_N);
  EXPECT_EXIT(slice->applyRpsMarking(m_list, &keepsUpper), ExitedWithCode(1),
              HasSubstr("rpcPic->getSlice( 0 )->isReferenced()==0||rpcPic->getTLayer()<this->getTLayer()"));
  const TComReferencePictureSet lowerOnly = shortTermRps({{-4, true}});
  // This call runs in the test's own process and really drops POC 2, which then has to be marked
  // as referenced again below.
  slice->applyRpsMarking(m_list, &lowerOnly);
  EXPECT_EQ(referencedPocs(), (std::vector<int>{0, 4}));

  // A sub-layer non-reference picture of the same sub-layer is not used.
  upper->getSlice(0)->setReferenced(true);
  // Equal layers satisfy the first rule, so the marking gets as far as the check of the
  // non-reference flag.
  upper->setTLayer(1);
  upper->getSlice(0)->setTemporalLayerNonReferenceFlag(true);
  // The slice is no longer a TSA picture, whose stricter rule would also reject a reference in its
  // own sub-layer.
  slice->setNalUnitType(NAL_UNIT_CODED_SLICE_TRAIL_R);
  EXPECT_EXIT(slice->applyRpsMarking(m_list, &usesUpper), ExitedWithCode(1),
              HasSubstr("rpcPic->getSlice( 0 )->getTemporalLayerNonReferenceFlag()==false"));
}

TEST_F(TComSliceReferencesTest, LeadingPictureRulesAreAsserted)
{
  // Each case changes the POC, the type or the associated IRAP type of one shared slice and names
  // the condition that must fail. POC 12 lies before the IRAP at 16 and is leading, and POC 20 is
  // trailing.
  struct Case
  {
    const char* name;
    int poc;
    NalUnitType type;
    NalUnitType irapType;
    const char* assertion;
  };
  // The CRA at POC 16 is coded; the picture before it in output order, POC 8, too.
  const std::vector<Case> cases = {
    {"leading trailing picture", 12, NAL_UNIT_CODED_SLICE_TRAIL_R, NAL_UNIT_CODED_SLICE_CRA,
     "nalUnitType == NAL_UNIT_CODED_SLICE_RASL_N || nalUnitType == NAL_UNIT_CODED_SLICE_RASL_R || "
     "nalUnitType == NAL_UNIT_CODED_SLICE_RADL_N || nalUnitType == NAL_UNIT_CODED_SLICE_RADL_R"},
    {"trailing RASL picture", 20, NAL_UNIT_CODED_SLICE_RASL_N, NAL_UNIT_CODED_SLICE_CRA,
     "nalUnitType != NAL_UNIT_CODED_SLICE_RASL_N && nalUnitType != NAL_UNIT_CODED_SLICE_RASL_R && "
     "nalUnitType != NAL_UNIT_CODED_SLICE_RADL_N && nalUnitType != NAL_UNIT_CODED_SLICE_RADL_R"},
    {"RASL of a BLA without RASL", 12, NAL_UNIT_CODED_SLICE_RASL_R, NAL_UNIT_CODED_SLICE_BLA_W_RADL,
     "this->getAssociatedIRAPType() != NAL_UNIT_CODED_SLICE_BLA_W_RADL && this->getAssociatedIRAPType() != "
     "NAL_UNIT_CODED_SLICE_BLA_N_LP"},
    {"RASL of an IDR", 12, NAL_UNIT_CODED_SLICE_RASL_R, NAL_UNIT_CODED_SLICE_IDR_W_RADL,
     "this->getAssociatedIRAPType() != NAL_UNIT_CODED_SLICE_IDR_N_LP && this->getAssociatedIRAPType() != "
     "NAL_UNIT_CODED_SLICE_IDR_W_RADL"},
    {"RADL of an IDR without leading pictures", 12, NAL_UNIT_CODED_SLICE_RADL_R, NAL_UNIT_CODED_SLICE_IDR_N_LP,
     "this->getAssociatedIRAPType() != NAL_UNIT_CODED_SLICE_BLA_N_LP && this->getAssociatedIRAPType() != "
     "NAL_UNIT_CODED_SLICE_IDR_N_LP"},
    {"IRAP before an output picture", 4, NAL_UNIT_CODED_SLICE_CRA, NAL_UNIT_CODED_SLICE_CRA,
     "rpcPic->getPOC() < this->getPOC()"},
  };
  addPicture(8);
  TComPic* cra = addPicture(16, 0, NAL_UNIT_CODED_SLICE_CRA, I_SLICE);
  cra->getSlice(0)->setAssociatedIRAPPOC(16);
  cra->getSlice(0)->setAssociatedIRAPType(NAL_UNIT_CODED_SLICE_CRA);
  TComSlice* slice = addCurrent(12, B_SLICE, nullptr);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    slice->setPOC(c.poc);
    slice->setNalUnitType(c.type);
    // A CRA is its own associated IRAP picture, so the last case uses its own POC 4. That puts it
    // before POC 8 in output order although 8 was coded earlier.
    slice->setAssociatedIRAPPOC(c.type == NAL_UNIT_CODED_SLICE_CRA ? c.poc : 16);
    slice->setAssociatedIRAPType(c.irapType);
    EXPECT_EXIT(slice->assertLeadingPictureRules(m_list), ExitedWithCode(1), HasSubstr(c.assertion));
  }

  // A RASL picture of the CRA, and a trailing picture after it, break no rule; a RASL picture
  // that follows a RADL picture of the same CRA in output order does.
  slice->setAssociatedIRAPPOC(16);
  slice->setAssociatedIRAPType(NAL_UNIT_CODED_SLICE_CRA);
  slice->setPOC(12);
  slice->setNalUnitType(NAL_UNIT_CODED_SLICE_RASL_R);
  // Called directly, because a broken rule would end the whole test program here.
  slice->assertLeadingPictureRules(m_list);
  slice->setPOC(20);
  slice->setNalUnitType(NAL_UNIT_CODED_SLICE_TRAIL_R);
  slice->assertLeadingPictureRules(m_list);

  // The RADL picture at 10 precedes the RASL picture at 12 in output order, and both belong to the
  // CRA at 16. The condition 10 > 12 fails.
  TComPic* radl = addPicture(10, 0, NAL_UNIT_CODED_SLICE_RADL_R);
  radl->getSlice(0)->setAssociatedIRAPPOC(16);
  slice->setPOC(12);
  slice->setNalUnitType(NAL_UNIT_CODED_SLICE_RASL_R);
  EXPECT_EXIT(slice->assertLeadingPictureRules(m_list), ExitedWithCode(1), HasSubstr("rpcPic->getPOC() > this->getPOC()"));
}

TEST_F(TComSliceReferencesTest, CraReferencesStayAtOrAfterTheCra)
{
  addPicture(12);
  addPicture(16);
  TComReferencePictureSet rps = shortTermRps({{-4, true}});
  TComSlice* slice = addCurrent(20, B_SLICE, &rps);
  int pocCRA = -1;
  NalUnitType irapType = NAL_UNIT_NONE;
  TComReferencePictureSet before = shortTermRps({{-8, true}});
  // With pocCRA at -1 no CRA has been seen, so the reference to POC 12 is accepted.
  slice->xCheckCraReferences(&before, pocCRA, irapType, m_list);
  EXPECT_EQ(pocCRA, -1);
  pocCRA = 16;
  // Delta -4 from POC 20 names the CRA itself, and 16 >= 16 holds. Delta -8 names POC 12 and fails
  // the same condition.
  slice->xCheckCraReferences(&rps, pocCRA, irapType, m_list);
  EXPECT_EQ(irapType, NAL_UNIT_NONE);
  EXPECT_EXIT(slice->xCheckCraReferences(&before, pocCRA, irapType, m_list), ExitedWithCode(1),
              HasSubstr("getPOC()+pReferencePictureSet->getDeltaPOC(i) >= pocCRA"));
  // Long-term entries are checked through the picture that is found and not by their delta. The
  // entry is added after the passing call, because it makes the set invalid.
  addLongTerm(rps, 20, 12, true, false);
  EXPECT_EXIT(slice->xCheckCraReferences(&rps, pocCRA, irapType, m_list), ExitedWithCode(1),
              HasSubstr("longTermPic->getPOC() >= pocCRA"));

  slice->setNalUnitType(NAL_UNIT_CODED_SLICE_CRA);
  const TComReferencePictureSet none;
  // A CRA updates both reference arguments to its own POC and type, and its empty set leaves no
  // reference to check.
  slice->xCheckCraReferences(&none, pocCRA, irapType, m_list);
  EXPECT_EQ(pocCRA, 20);
  EXPECT_EQ(irapType, NAL_UNIT_CODED_SLICE_CRA);
}

// Three slices of one picture; the middle one is intra.
TEST_F(TComSliceReferencesTest, CollocatedPictureIsTheSameInEverySlice)
{
  TComPic& pic = m_fixture.pic();
  m_fixture.splitIntoSlices({{0, false}, {1, false}, {2, false}});
  const SliceType types[] = {B_SLICE, I_SLICE, B_SLICE};
  for (uint32_t i = 0; i < 3; i++)
  {
    TComSlice* slice = pic.getSlice(i);
    slice->setSliceType(types[i]);
    slice->setColFromL0Flag(false);
    slice->setColRefIdx(1);
    slice->setRefPOC(REF_PIC_LIST_1, 1, 8);
  }
  // The intra slice gets a different POC on purpose: it has no collocated picture and must be
  // skipped.
  pic.getSlice(1)->setRefPOC(REF_PIC_LIST_1, 1, 4);
  TComSlice::verifyCollocatedRefIdx(2, &pic);

  // Slice 2 takes its collocated picture from list 0.
  pic.getSlice(2)->setColFromL0Flag(true);
  // The list and the index now differ from slice 0, but both name POC 8. The comparison is by
  // picture and not by index.
  pic.getSlice(2)->setColRefIdx(0);
  pic.getSlice(2)->setRefPOC(REF_PIC_LIST_0, 0, 8);
  TComSlice::verifyCollocatedRefIdx(2, &pic);
  // Slice 2 now names POC 4 while slice 0 still names POC 8.
  pic.getSlice(2)->setRefPOC(REF_PIC_LIST_0, 0, 4);
  // EXPECT_EXIT matches only what the child writes to standard error. The dup2 call sends standard
  // output there as well, so a message printed on it can be matched, and it affects only the
  // child.
  EXPECT_EXIT(
    {
      dup2(STDERR_FILENO, STDOUT_FILENO);
      TComSlice::verifyCollocatedRefIdx(2, &pic);
    },
    ExitedWithCode(1), HasSubstr("Collocated_ref_idx shall always be the same for all slices of a coded picture!\n"));
}

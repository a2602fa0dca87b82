/*
 * Checks the SEI records and the helpers that move them between lists: payload types and names,
 * constructor defaults, copying and ownership. Ownership is observed through a message type that
 * bumps an external counter when destroyed, so each test can tell whether a list freed its
 * messages or merely dropped its pointers. The list tests share a fixture that starts every test
 * with the same five messages and frees whatever is left afterwards. Defaults are mostly checked
 * on records built over non-zero memory, where a member left unset would keep the fill pattern.
 */
#include "TLibCommon/SEI.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace
{
// A message that counts its destructions, to see which list frees what.
class CountedSei : public SEI
{
public:
  // The counter is held by reference and written by the destructor, so it must outlive the
  // message.
  CountedSei(PayloadType type, int tag, int& destroyed) : m_type(type), m_tag(tag), m_destroyed(destroyed) {}
  ~CountedSei() override { m_destroyed++; }
  PayloadType getPayloadType() const override { return m_type; }
  int tag() const { return m_tag; }

private:
  PayloadType m_type;
  int m_tag;
  int& m_destroyed;
};

// The cast is unchecked: use this, and tags(), only on lists that hold nothing but CountedSei.
int tagOf(const SEI* message)
{
  return static_cast<const CountedSei*>(message)->tag();
}

std::vector<int> tags(const SEIMessageList& list)
{
  std::vector<int> result;
  for (const SEI* message : list)
  {
    result.push_back(tagOf(message));
  }
  return result;
}

// Builds T over memory full of garbage, so members without initialisers show up.
template <typename T, typename Check> void constructOverGarbage(Check check)
{
  // The extra alignof(T) bytes guarantee that std::align finds an aligned slot wherever the
  // allocation starts.
  auto storage = std::make_unique<unsigned char[]>(sizeof(T) + alignof(T));
  void* raw = storage.get();
  std::size_t space = sizeof(T) + alignof(T);
  void* aligned = std::align(alignof(T), sizeof(T), raw, space);
  // A non-zero byte in every position, so an integer member the constructor skips cannot read as 0
  // by luck.
  std::memset(aligned, 0xA5, sizeof(T));
  // No parentheses after T: value-initialisation could zero the storage first for a type without a
  // user-provided constructor, and hide the very omission being looked for.
  T* record = new (aligned) T;
  check(*record);
  // Placement new needs an explicit destructor call; the unique_ptr knows only about raw bytes and
  // would leak whatever the record's own members hold.
  record->~T();
}

// The list owns its messages, and m_destroyed starts at 0 for every test because googletest builds
// a new fixture object each time.
class SEIListTest : public testing::Test
{
protected:
  // Types in order: 1, 6, 1, 0, 1 with tags 0..4.
  void SetUp() override
  {
    // The picture timing messages are interleaved with others, so a take or selection that loses
    // the order shows up in the tags.
    const SEI::PayloadType types[] = {SEI::PICTURE_TIMING, SEI::RECOVERY_POINT, SEI::PICTURE_TIMING,
                                      SEI::BUFFERING_PERIOD, SEI::PICTURE_TIMING};
    for (int i = 0; i < 5; i++)
    {
      m_list.push_back(new CountedSei(types[i], i, m_destroyed));
    }
  }
  // Also runs after tests that have already emptied or deleted m_list, so deleteSeiList has to
  // cope with an empty list.
  void TearDown() override { deleteSeiList(m_list); }

  int m_destroyed = 0;
  SEIMessageList m_list;
};
} // namespace

TEST(SEITest, EveryRecordReportsItsAnnexDPayloadType)
{
  struct Row
  {
    std::unique_ptr<SEI> record;
    int type;
  };
  // The expected types are written as plain numbers rather than enumerators, so a wrong enumerator
  // value fails here instead of agreeing with itself.
  Row rows[] = {
      {std::make_unique<SEIBufferingPeriod>(), 0},
      {std::make_unique<SEIPictureTiming>(), 1},
      {std::make_unique<SEIRecoveryPoint>(), 6},
      {std::make_unique<SEIToneMappingInfo>(), 23},
      {std::make_unique<SEIFramePacking>(), 45},
      {std::make_unique<SEIDisplayOrientation>(), 47},
      {std::make_unique<SEISOPDescription>(), 128},
      {std::make_unique<SEIActiveParameterSets>(), 129},
      {std::make_unique<SEIDecodingUnitInfo>(), 130},
      {std::make_unique<SEITemporalLevel0Index>(), 131},
      {std::make_unique<SEIDecodedPictureHash>(), 132},
      {std::make_unique<SEIScalableNesting>(), 133},
      {std::make_unique<SEIGradualDecodingRefreshInfo>(), 134},
      {std::make_unique<SEINoDisplay>(), 135},
      {std::make_unique<SEITimeCode>(), 136},
      {std::make_unique<SEIMasteringDisplayColourVolume>(), 137},
      {std::make_unique<SEISegmentedRectFramePacking>(), 138},
      {std::make_unique<SEITempMotionConstrainedTileSets>(), 139},
      {std::make_unique<SEIChromaResamplingFilterHint>(), 140},
      {std::make_unique<SEIKneeFunctionInfo>(), 141},
      {std::make_unique<SEIColourRemappingInfo>(), 142},
  };
  for (const Row& row : rows)
  {
    EXPECT_EQ(static_cast<int>(row.record->getPayloadType()), row.type);
    // "Unknown" is the fallback text, so this catches a record whose type has no entry among the
    // names.
    EXPECT_STRNE(seiPayloadTypeName(row.record->getPayloadType()), "Unknown") << row.type;
  }
}

TEST(SEITest, PayloadTypeNames)
{
  struct Row
  {
    int type;
    const char* name;
  };
  // The last four rows pin the fallback: a gap inside the range (7), the first value past the end
  // (143), a negative value and 255.
  const Row rows[] = {{0, "Buffering period"},
                      {2, "Pan-scan rectangle"},
                      {22, "Post filter hint"},
                      {128, "Structure of pictures information"},
                      {134, "Region refresh information"},
                      {138, "Segmented rectangular frame packing arrangement"},
                      {140, "Chroma sampling filter hint"},
                      {142, "Colour remapping info"},
                      {7, "Unknown"},
                      {143, "Unknown"},
                      {-1, "Unknown"},
                      {255, "Unknown"}};
  for (const Row& row : rows)
  {
    // Converting to std::string compares the text; EXPECT_EQ on two char pointers would compare
    // addresses.
    EXPECT_EQ(std::string(seiPayloadTypeName(static_cast<SEI::PayloadType>(row.type))), row.name) << row.type;
  }
}

TEST(SEITest, ConstructorValues)
{
  // A default orientation record cancels rather than applies: the cancel flag is the one that
  // starts true.
  const SEIDisplayOrientation orientation;
  EXPECT_TRUE(orientation.m_cancelFlag);
  EXPECT_FALSE(orientation.m_persistenceFlag);
  EXPECT_FALSE(orientation.m_extensionFlag);

  constructOverGarbage<SEIBufferingPeriod>(
      [](const SEIBufferingPeriod& bp)
      {
        EXPECT_EQ(bp.m_bpSeqParameterSetId, 0u);
        EXPECT_FALSE(bp.m_irapCpbParamsPresentFlag);
        EXPECT_FALSE(bp.m_concatenationFlag);
        for (int i = 0; i < SEI_MAX_CPB_CNT; i++)
        {
          for (int k = 0; k < NUM_HRD_KINDS; k++)
          {
            EXPECT_EQ(bp.m_initialCpbRemovalDelay[i][k], 0u);
            EXPECT_EQ(bp.m_initialCpbRemovalDelayOffset[i][k], 0u);
            EXPECT_EQ(bp.m_initialAltCpbRemovalDelay[i][k], 0u);
            EXPECT_EQ(bp.m_initialAltCpbRemovalDelayOffset[i][k], 0u);
          }
        }
      });
  constructOverGarbage<SEISOPDescription>(
      [](const SEISOPDescription& sop)
      {
        EXPECT_EQ(sop.m_numEntriesInSopMinus1, 0u);
        for (int i = 0; i < MAX_SOP_ENTRIES; i++)
        {
          // The OR of two members is 0 only if both are 0, so one check covers the pair. Unsigned
          // members are paired here and the others on the next line, each with a literal of
          // matching signedness.
          EXPECT_EQ(sop.m_sopVclNut[i] | sop.m_sopTemporalId[i], 0u);
          EXPECT_EQ(sop.m_sopShortTermRpsIdx[i] | sop.m_sopPocDelta[i], 0);
        }
      });
  constructOverGarbage<SEIScalableNesting>(
      [](const SEIScalableNesting& nesting)
      {
        EXPECT_EQ(nesting.m_nestingNumOpsMinus1, 0u);
        // Both per-operation-point arrays are indexed up to nesting_num_ops_minus1.
        EXPECT_EQ(std::size(nesting.m_nestingMaxTemporalIdPlus1), std::size(nesting.m_nestingOpIdx));
        // The last element of each array is checked, which an initialiser that stops short would
        // leave at the fill pattern.
        EXPECT_EQ(nesting.m_nestingMaxTemporalIdPlus1[MAX_NESTING_NUM_OPS - 1], 0u);
        EXPECT_EQ(nesting.m_nestingOpIdx[MAX_NESTING_NUM_OPS - 1], 0u);
        EXPECT_EQ(nesting.m_nestingLayerId[MAX_NESTING_NUM_LAYER - 1], 0);
        EXPECT_TRUE(nesting.m_nestedSEIs.empty());
        // Nested messages are owned by default; ScalableNestingOwnsItsNestedMessages relies on
        // this without setting it.
        EXPECT_TRUE(nesting.m_nestedSEIs.ownsMessages());
      });
  constructOverGarbage<SEITimeCode>(
      [](const SEITimeCode& timeCode)
      {
        EXPECT_EQ(timeCode.m_numClockTs, 0u);
        for (const TimeCodeSet& set : timeCode.m_timeSetArray)
        {
          EXPECT_FALSE(set.clockTimestampFlag || set.unitsFieldBasedFlag || set.fullTimestampFlag ||
                       set.discontinuityFlag || set.cntDroppedFlag || set.secondsFlag || set.minutesFlag ||
                       set.hoursFlag);
          EXPECT_EQ(set.countingType | set.nFrames | set.secondsValue | set.minutesValue | set.hoursValue |
                        set.timeOffsetLength | set.timeOffsetValue,
                    0);
        }
      });
  constructOverGarbage<SEIMasteringDisplayColourVolume>(
      [](const SEIMasteringDisplayColourVolume& mdcv)
      {
        EXPECT_FALSE(mdcv.values.colourVolumeSEIEnabled);
        EXPECT_EQ(mdcv.values.maxLuminance | mdcv.values.minLuminance, 0u);
        // The last entry of each array stands for the rest.
        EXPECT_EQ(mdcv.values.primaries[2][1] | mdcv.values.whitePoint[1], 0);
      });
  constructOverGarbage<SEIColourRemappingInfo>(
      [](const SEIColourRemappingInfo& cri)
      {
        for (int c = 0; c < MAX_NUM_COMPONENT; c++)
        {
          // The fill pattern would also break the vectors if they were not constructed, so empty()
          // checks real construction for each component.
          EXPECT_TRUE(cri.m_preLut[c].empty());
          EXPECT_TRUE(cri.m_postLut[c].empty());
          EXPECT_EQ(cri.m_preLutNumValMinus1[c] | cri.m_postLutNumValMinus1[c], 0);
        }
        EXPECT_EQ(cri.m_colourRemapCoeffs[2][2], 0);
      });
}

TEST(SEITest, BufferingPeriodAndPictureTimingCopyEveryMember)
{
  SEIBufferingPeriod bp;
  // Scalar members get different numbers, so a copy that swaps two of them fails as surely as one
  // that drops a member.
  bp.m_bpSeqParameterSetId = 3;
  bp.m_irapCpbParamsPresentFlag = true;
  bp.m_cpbDelayOffset = 4;
  bp.m_dpbDelayOffset = 5;
  bp.m_concatenationFlag = true;
  bp.m_auCpbRemovalDelayDelta = 6;
  for (int i = 0; i < SEI_MAX_CPB_CNT; i++)
  {
    for (int k = 0; k < NUM_HRD_KINDS; k++)
    {
      // Each array has its own thousand and each slot its own i * 2 + k, so mixed-up arrays, rows
      // or columns give a wrong value.
      bp.m_initialCpbRemovalDelay[i][k] = 1000 + i * 2 + k;
      bp.m_initialCpbRemovalDelayOffset[i][k] = 2000 + i * 2 + k;
      bp.m_initialAltCpbRemovalDelay[i][k] = 3000 + i * 2 + k;
      bp.m_initialAltCpbRemovalDelayOffset[i][k] = 4000 + i * 2 + k;
    }
  }
  SEIBufferingPeriod bpCopy;
  bp.copyInto(bpCopy);
  EXPECT_EQ(bpCopy.m_bpSeqParameterSetId, 3u);
  EXPECT_TRUE(bpCopy.m_irapCpbParamsPresentFlag);
  EXPECT_EQ(bpCopy.m_cpbDelayOffset, 4u);
  EXPECT_EQ(bpCopy.m_dpbDelayOffset, 5u);
  EXPECT_TRUE(bpCopy.m_concatenationFlag);
  EXPECT_EQ(bpCopy.m_auCpbRemovalDelayDelta, 6u);
  EXPECT_EQ(
      std::memcmp(bpCopy.m_initialCpbRemovalDelay, bp.m_initialCpbRemovalDelay, sizeof(bp.m_initialCpbRemovalDelay)),
      0);
  EXPECT_EQ(std::memcmp(bpCopy.m_initialCpbRemovalDelayOffset, bp.m_initialCpbRemovalDelayOffset,
                        sizeof(bp.m_initialCpbRemovalDelayOffset)),
            0);
  EXPECT_EQ(std::memcmp(bpCopy.m_initialAltCpbRemovalDelay, bp.m_initialAltCpbRemovalDelay,
                        sizeof(bp.m_initialAltCpbRemovalDelay)),
            0);
  // Last row, second kind: 4000 + 31 * 2 + 1 = 4063. This checks the value itself, not just
  // equality with the source.
  EXPECT_EQ(bpCopy.m_initialAltCpbRemovalDelayOffset[31][1], 4063u);

  SEIPictureTiming pt;
  pt.m_picStruct = 2;
  pt.m_sourceScanType = 1;
  pt.m_duplicateFlag = true;
  pt.m_auCpbRemovalDelay = 9;
  pt.m_picDpbOutputDelay = 10;
  pt.m_picDpbOutputDuDelay = 11;
  pt.m_numDecodingUnitsMinus1 = 2;
  pt.m_duCommonCpbRemovalDelayFlag = true;
  pt.m_duCommonCpbRemovalDelayIncrementMinus1 = 12;
  pt.m_numNalusInDuMinus1 = {1, 2, 3};
  pt.m_duCpbRemovalDelayIncrementMinus1 = {4, 5, 6};
  SEIPictureTiming ptCopy;
  // The target starts longer than the source, so a copy that appends, or overwrites only the first
  // three entries, leaves a wrong length.
  ptCopy.m_numNalusInDuMinus1 = {9, 9, 9, 9, 9};
  pt.copyInto(ptCopy);
  // Changed after the copy: ptCopy must still hold 1 in front, which proves that the vectors are
  // not shared.
  pt.m_numNalusInDuMinus1[0] = 77;
  EXPECT_EQ(ptCopy.m_picStruct, 2u);
  EXPECT_EQ(ptCopy.m_sourceScanType, 1u);
  EXPECT_TRUE(ptCopy.m_duplicateFlag);
  EXPECT_EQ(ptCopy.m_auCpbRemovalDelay, 9u);
  EXPECT_EQ(ptCopy.m_picDpbOutputDelay, 10u);
  EXPECT_EQ(ptCopy.m_picDpbOutputDuDelay, 11u);
  EXPECT_EQ(ptCopy.m_numDecodingUnitsMinus1, 2u);
  EXPECT_TRUE(ptCopy.m_duCommonCpbRemovalDelayFlag);
  EXPECT_EQ(ptCopy.m_duCommonCpbRemovalDelayIncrementMinus1, 12u);
  EXPECT_EQ(ptCopy.m_numNalusInDuMinus1, (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(ptCopy.m_duCpbRemovalDelayIncrementMinus1, (std::vector<uint32_t>{4, 5, 6}));
}

TEST_F(SEIListTest, TakeWithoutMatchReturnsEmptyAndLeavesSource)
{
  // No message in the fixture has this type, so the source must keep all five in their order.
  SEIMessageList taken = takeSeisByType(m_list, SEI::SCALABLE_NESTING);
  EXPECT_TRUE(taken.empty());
  EXPECT_EQ(tags(m_list), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(SEIListTest, TakeMovesMatchesInOrderAndOwnership)
{
  SEIMessageList taken = takeSeisByType(m_list, SEI::PICTURE_TIMING);
  EXPECT_EQ(tags(taken), (std::vector<int>{0, 2, 4}));
  EXPECT_EQ(tags(m_list), (std::vector<int>{1, 3}));
  EXPECT_TRUE(taken.ownsMessages());
  // Frees the three taken messages and no others; the count would differ if m_list had kept a
  // claim on them or if taken did not own them.
  deleteSeiList(taken);
  EXPECT_TRUE(taken.empty());
  EXPECT_EQ(m_destroyed, 3);

  // Taking the remaining two one by one drains m_list. The final count of 5 shows that each
  // message was freed exactly once, with nothing left for TearDown.
  SEIMessageList rest = takeSeisByType(m_list, SEI::RECOVERY_POINT);
  SEIMessageList last = takeSeisByType(m_list, SEI::BUFFERING_PERIOD);
  EXPECT_TRUE(m_list.empty());
  deleteSeiList(rest);
  deleteSeiList(last);
  EXPECT_EQ(m_destroyed, 5);
}

TEST_F(SEIListTest, SelectionSharesMessagesAndNeverFreesThem)
{
  SEIMessageList selection = selectSeisByType(m_list, SEI::PICTURE_TIMING);
  EXPECT_FALSE(selection.ownsMessages());
  EXPECT_EQ(tags(selection), (std::vector<int>{0, 2, 4}));
  // Pointer equality: the selection refers to the same objects and holds no clones.
  EXPECT_EQ(selection.front(), m_list.front());
  EXPECT_EQ(tags(m_list), (std::vector<int>{0, 1, 2, 3, 4}));

  // A copy and a take from a selection are selections too.
  SEIMessageList copy = selection;
  // Taking from the copy removes entries from that copy only. The result inherits the non-owning
  // state, otherwise deleting it would free messages that m_list still holds.
  SEIMessageList takenFromSelection = takeSeisByType(copy, SEI::PICTURE_TIMING);
  EXPECT_FALSE(copy.ownsMessages());
  EXPECT_FALSE(takenFromSelection.ownsMessages());

  // On a non-owning list this clears the entries without destroying anything. The tags read
  // afterwards need the messages to be still alive.
  deleteSeiList(selection);
  deleteSeiList(takenFromSelection);
  EXPECT_TRUE(selection.empty());
  EXPECT_TRUE(takenFromSelection.empty());
  EXPECT_EQ(m_destroyed, 0);
  EXPECT_EQ(tags(m_list), (std::vector<int>{0, 1, 2, 3, 4}));

  // The owner frees all five, so neither the selection nor the take weakened its ownership.
  deleteSeiList(m_list);
  EXPECT_EQ(m_destroyed, 5);
}

TEST(SEITest, ScalableNestingOwnsItsNestedMessages)
{
  int destroyed = 0;
  auto* nesting = new SEIScalableNesting;
  // Handed over as raw pointers: from here on the nesting message is responsible for both.
  nesting->m_nestedSEIs.push_back(new CountedSei(SEI::BUFFERING_PERIOD, 0, destroyed));
  nesting->m_nestedSEIs.push_back(new CountedSei(SEI::PICTURE_TIMING, 1, destroyed));
  SEIMessageList list;
  list.push_back(new CountedSei(SEI::RECOVERY_POINT, 2, destroyed));
  list.push_back(nesting);

  // The selection contains only the nesting message. Deleting it must stop there and not reach
  // through to the nested messages, hence the count of 0.
  SEIMessageList selection = selectSeisByType(list, SEI::SCALABLE_NESTING);
  deleteSeiList(selection);
  EXPECT_EQ(destroyed, 0);

  deleteSeiList(list);
  // One message directly in the list plus two freed through the nesting record. The nesting record
  // itself is not a CountedSei and does not add to the count.
  EXPECT_EQ(destroyed, 3);
  EXPECT_TRUE(list.empty());
}

TEST(SEITest, TileSetRectangleCountNeedsEqualIndexLists)
{
  MctsTileSet set;
  // Sizes both index lists to 3, so the count can be read until one of them changes length.
  set.setNumberOfTileRects(3);
  EXPECT_EQ(set.getNumberOfTileRects(), 3);
  set.m_bottom_right_tile_index.pop_back();
  // EXPECT_EXIT runs the call in a child process, so its exit does not end the test run. The call
  // must exit with code 1, not abort, and its stderr must match. The parentheses are escaped
  // because the text is a regular expression, and the message includes the condition and the
  // source path, so rewording the check or moving SEI.cpp means updating this string.
  EXPECT_EXIT(set.getNumberOfTileRects(), testing::ExitedWithCode(1),
              "Assertion failed: m_top_left_tile_index.size\\(\\) == m_bottom_right_tile_index.size\\(\\), file "
              "source/Lib/TLibCommon/SEI.cpp");
}

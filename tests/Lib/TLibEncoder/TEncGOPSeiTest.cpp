// The prefix SEI messages of an access unit: which messages a picture gets and where each
// NAL unit lands after the access unit delimiter and parameter sets.
#include "support/ScopedWorkDir.h"

#include "TLibCommon/TComPPS.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComSPS.h"
#include "TLibCommon/TComSlice.h"
#include "TLibEncoder/NALwrite.h"
#include "TLibEncoder/TEncGOP.h"
#include "TLibEncoder/TEncTop.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

// Feeds small access units to the encoder's internal SEI steps and compares the outcome. Messages
// are first created into a leading and a nested list, then written into the access unit;
// decoding-unit tallies and picture counters held by the encoder decide delays and positions. The
// access struct sets that state and calls the steps singly or in sequence. Two fixtures bind a
// configured TEncTop and link slice, parameter sets and picture: one for plain per-picture
// messages, one for HRD timing. Expected access units are lists of NAL unit type and payload type,
// so order and presence are checked together.
struct TEncGOPSeiTestAccess
{
  static void writePictureSeis(TEncGOP& gop, AccessUnitNalList& au, TComSlice& slice, int gopIndex, bool start)
  {
    SEIMessageList leading;
    SEIMessageList nested;
    gop.xCreateLeadingSEIs(leading, nested, &slice, gopIndex, start);
    gop.xWriteTimingAndLeadingSEIs(au, leading, nested, &slice, false, 0);
  }
  // Returned by reference, so a test can fill the tallies before the messages that depend on them
  // are written.
  static std::vector<DecodingUnitTally>& tallies(TEncGOP& gop) { return gop.m_duTallies; }
  static void setCounters(TEncGOP& gop, uint32_t codedTotal, uint32_t lastBufferingPeriod, int gopSize)
  {
    gop.m_numPicturesCodedTotal = codedTotal;
    gop.m_lastBufferingPeriodPicture = lastBufferingPeriod;
    gop.m_iGopSize = gopSize;
  }
  static uint32_t lastBufferingPeriod(const TEncGOP& gop) { return gop.m_lastBufferingPeriodPicture; }
  static void setBufferingPeriodInAu(TEncGOP& gop, bool value) { gop.m_bBufferingPeriodInAu = value; }
  // The caller has to release the messages put into the lists; the tests do so with deleteSeiList.
  static void createTiming(TEncGOP& gop, int irapGopIndex, SEIMessageList& leading, SEIMessageList& nested,
                           SEIMessageList& duInfo, const TComSlice& slice, bool isField)
  {
    gop.xCreatePictureTimingAndDUInfoSEIs(irapGopIndex, leading, nested, duInfo, &slice, isField, gop.m_duTallies);
  }
  static void setDUFields(SEIPictureTiming& timing, const std::vector<DecodingUnitTally>& tallies, const TComSPS& sps,
                          int targetBitrate)
  {
    TEncGOP::xSetPictureTimingDUFields(timing, tallies, sps, targetBitrate);
  }
  static void accumulate(const TEncGOP& gop, const AccessUnitNalList& scratch, std::vector<DecodingUnitTally>& tallies)
  {
    gop.xAccumulateDecodingUnitSizes(scratch, tallies);
  }
};

namespace
{
// NAL unit type, and for SEI NAL units the payload type of their first message.
std::vector<std::pair<int, int>> describe(const AccessUnitNalList& au)
{
  std::vector<std::pair<int, int>> units;
  for (const auto& nalu : au)
  {
    const std::string bytes = nalu->m_nalUnitData.str();
    const bool sei = nalu->m_nalUnitType == NAL_UNIT_PREFIX_SEI || nalu->m_nalUnitType == NAL_UNIT_SUFFIX_SEI;
    // The payload type follows the two-byte NAL unit header, so index 2 is read. Units that are
    // not SEI get -1.
    units.emplace_back(int(nalu->m_nalUnitType), sei ? int(uint8_t(bytes.at(2))) : -1);
  }
  return units;
}

void appendNal(AccessUnitNalList& au, NalUnitType type)
{
  OutputNALUnit nalu(type);
  // Alignment adds one byte to the two-byte header, so the unit is 3 bytes long, which the bit
  // sums in the tally test rely on.
  nalu.m_Bitstream.putByteAlignment();
  au.push_back(std::make_unique<NALUnitEBSP>(nalu));
}

struct PictureSeiFixture
{
  // Declared first, so the directory is in place before the constructor writes cri_5.txt under a
  // relative name.
  ScopedWorkDir work;
  TEncTop top;
  TEncGOP gop;
  TComSPS sps;
  TComPPS pps;
  TComPic pic;
  TComSlice slice;

  PictureSeiFixture()
  {
    top.setSEIActiveParameterSets(1);
    top.setSEIDisplayOrientation(8);
    top.setSEIKneeFunctionInfo(true);
    top.setSEIKneeFunctionCancelFlag(true);
    top.setSEIRecoveryPoint(true);
    top.setSEIGradualDecodingRefreshInfo(true);
    top.setSEITemporalLevel0Index(true);
    top.setSEINoDisplay(1);
    // The encoder appends an underscore, the POC and .txt to this root, so POC 5 finds the file
    // written below, while POC 6 gives a warning and no message.
    top.setSEIColourRemappingInfoFileRoot("cri");
    gop.bindEncoder(&top);
    slice.setSPS(&sps);
    slice.setPPS(&pps);
    slice.setPic(&pic);
    slice.setSliceType(I_SLICE);
    slice.setNalUnitType(NAL_UNIT_CODED_SLICE_TRAIL_R);
    slice.setTLayer(1);
    slice.setPOC(5);
    std::ofstream("cri_5.txt") << "colour_remap_id : 1\ncolour_remap_cancel_flag : 1\n";
  }
};
} // namespace

TEST(TEncGOPSeiTest, FirstAccessUnitPutsActiveParameterSetsFirstThenTheListOrder)
{
  PictureSeiFixture f;
  AccessUnitNalList au;
  appendNal(au, NAL_UNIT_AUD);
  appendNal(au, NAL_UNIT_VPS);
  appendNal(au, NAL_UNIT_SPS);
  appendNal(au, NAL_UNIT_PPS);
  // The slice is already there when the messages are written, so the test shows that they are
  // inserted before it and not appended.
  appendNal(au, NAL_UNIT_CODED_SLICE_TRAIL_R);
  testing::internal::CaptureStderr();
  TEncGOPSeiTestAccess::writePictureSeis(f.gop, au, f.slice, 0, true);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  const std::vector<std::pair<int, int>> expected = {
      {35, -1},  {32, -1},  {33, -1},
      {34, -1},  {39, 129}, // active parameter sets, though display orientation and knee come first in the list
      {39, 47},  {39, 141}, {39, 134}, // gradual refresh before the recovery point of a non-IRAP picture
      {39, 6},   {39, 131}, {39, 135}, // no display: temporal id 1 reaches SEINoDisplay
      {39, 142}, {1, -1},
  };
  EXPECT_EQ(describe(au), expected);
}

// With the start flag off, active parameter sets, display orientation and knee function are left
// out although the configuration still asks for them.
TEST(TEncGOPSeiTest, LaterPicturesCarryOnlyTheirOwnMessages)
{
  PictureSeiFixture f;
  f.slice.setTLayer(0);
  f.slice.setNalUnitType(NAL_UNIT_CODED_SLICE_CRA);
  f.slice.setPOC(6); // no colour-remapping file
  AccessUnitNalList au;
  appendNal(au, NAL_UNIT_CODED_SLICE_CRA);
  testing::internal::CaptureStderr();
  TEncGOPSeiTestAccess::writePictureSeis(f.gop, au, f.slice, 0, false);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "No Colour Remapping Information SEI parameters file cri_6.txt for POC 6\n");
  // An IRAP picture: no gradual refresh; temporal id 0 is below SEINoDisplay.
  const std::vector<std::pair<int, int>> expected = {{39, 6}, {39, 131}, {21, -1}};
  EXPECT_EQ(describe(au), expected);
}

namespace
{
// 27 MHz clock at 30 Hz (29 whole pictures a second) and a sub-picture clock of 100 ticks.
void setUpHrd(TComSPS& sps, bool subPicture)
{
  sps.setVuiParametersPresentFlag(true);
  TComVUI& vui = sps.getVuiParameters();
  vui.setHrdParametersPresentFlag(true);
  vui.getTimingInfo().setTimingInfoPresentFlag(true);
  vui.getTimingInfo().setNumUnitsInTick(900900);
  vui.getTimingInfo().setTimeScale(27000000);
  TComHRD& hrd = vui.getHrdParameters();
  hrd.setNalHrdParametersPresentFlag(true);
  hrd.setVclHrdParametersPresentFlag(true);
  hrd.setSubPicCpbParamsPresentFlag(subPicture);
  hrd.setSubPicCpbParamsInPicTimingSEIFlag(subPicture);
  // The stored value is two less than the divisor of 100. The length fields below hold one less
  // than their bit count, so 7 means 8 bits.
  hrd.setTickDivisorMinus2(98);
  hrd.setDuCpbRemovalDelayLengthMinus1(7);
  hrd.setDpbOutputDelayDuLengthMinus1(12);
  hrd.setCpbRemovalDelayLengthMinus1(7);
  hrd.setDpbOutputDelayLengthMinus1(7);
}

struct HrdSeiFixture
{
  TEncTop top;
  TEncGOP gop;
  TComSPS sps;
  TComPPS pps;
  TComPic pic;
  TComSlice slice;

  explicit HrdSeiFixture(bool subPicture = true)
  {
    top.setSEIBufferingPeriod(true);
    top.setSEIPictureTiming(true);
    top.setSEIDecodingUnitInfo(true);
    top.setSEIScalableNesting(true);
    top.setPictureHashMethod(HASHTYPE_MD5);
    top.setTargetBitrate(1000000);
    gop.bindEncoder(&top);
    setUpHrd(sps, subPicture);
    sps.setMaxTLayers(1);
    // This reorder count is the output delay of 2 that the timing test expects when POC and coded
    // total are equal.
    sps.setReorderPictureCount(0, 2);
    slice.setSPS(&sps);
    slice.setPPS(&pps);
    slice.setPic(&pic);
    slice.setSliceType(I_SLICE);
    slice.setNalUnitType(NAL_UNIT_CODED_SLICE_CRA);
    slice.setTLayer(0);
    slice.setPOC(0);
  }
};

uint32_t payloadBytes(const AccessUnitNalList& au)
{
  uint32_t bytes = 0;
  for (const auto& nalu : au)
  {
    bytes += uint32_t(nalu->m_nalUnitData.view().size());
  }
  return bytes;
}
} // namespace

// A unit's delay is its tick distance to the last unit less that of the next unit. Two units: 8000
// * 29 * 100 / 1000000 = 23.2, cut to 23 and stored as 22. With 100 bits between the last two
// units the result is 0 ticks, raised to 1, so the first unit keeps 23 - 1 = 22, stored as 21. In
// the last case 98 + 1 fills the 99 ticks allowed. NAL unit counts are differences of the running
// totals, less one.
TEST(TEncGOPHrdTest, DecodingUnitDelaysFromTheTallies)
{
  // t_i = (b_last - b_i) * 29 * 100 / 1000000 sub-picture ticks; at most 99 between units.
  struct Case
  {
    const char* what;
    std::vector<DecodingUnitTally> tallies;
    std::vector<uint32_t> nalUnitsMinus1, delaysMinus1;
  };
  const Case cases[] = {
      {"one unit", {{800, 3}}, {2}, {0}},
      {"two units, 23 ticks apart", {{8000, 4}, {16000, 5}}, {3, 0}, {22, 0}},
      {"two close units: the delay does not go below one tick", {{0, 1}, {7900, 2}, {8000, 3}}, {0, 0, 0}, {21, 0, 0}},
      // 290 and 580 ticks exceed the clock period: squeezed to 98 ticks, then one more.
      {"units beyond the clock period", {{0, 1}, {100000, 2}, {200000, 3}}, {0, 0, 0}, {0, 97, 0}},
  };
  TComSPS sps;
  setUpHrd(sps, true);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    SEIPictureTiming timing;
    TEncGOPSeiTestAccess::setDUFields(timing, c.tallies, sps, 1000000);
    EXPECT_EQ(timing.m_numDecodingUnitsMinus1, uint32_t(c.tallies.size() - 1));
    EXPECT_EQ(timing.m_numNalusInDuMinus1, c.nalUnitsMinus1);
    EXPECT_EQ(timing.m_duCpbRemovalDelayIncrementMinus1, c.delaysMinus1);
  }
  SEIPictureTiming untouched;
  setUpHrd(sps, false);
  // These tallies gave two units above; without sub-picture parameters the same call must leave
  // the unit list empty.
  TEncGOPSeiTestAccess::setDUFields(untouched, cases[1].tallies, sps, 1000000);
  EXPECT_TRUE(untouched.m_numNalusInDuMinus1.empty());
}

// Tallies are running totals, so whatever is inserted ahead of a unit counts for it and for those
// after it. The third unit reaches 3000 + 48 + 2 * 40 + 160 = 3288 bits and 30 + 2 + 2 + 1 = 35
// NAL units; the hash trails the access unit and so is charged to the last unit alone.
TEST(TEncGOPHrdTest, TalliesCountTheLeadingSeiAndHashNalUnits)
{
  struct Case
  {
    const char* what;
    bool duInfo, hash;
    std::vector<DecodingUnitTally> expected;
  };
  // Two scratch NAL units of 3 bytes each: 48 bits.
  const Case cases[] = {
      // Unit i also counts i decoding-unit info NAL units of 40 bits; the last one the hash.
      {"decoding-unit info and hash", true, true, {{1048, 12}, {2048 + 40, 21}, {3048 + 80 + 160, 35}}},
      {"no decoding-unit info", false, true, {{1048, 12}, {2048, 20}, {3048 + 160, 33}}},
      {"no hash", true, false, {{1048, 12}, {2088, 21}, {3128, 34}}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    HrdSeiFixture f;
    f.top.setSEIDecodingUnitInfo(c.duInfo);
    f.top.setPictureHashMethod(c.hash ? HASHTYPE_MD5 : HASHTYPE_NONE);
    AccessUnitNalList scratch;
    appendNal(scratch, NAL_UNIT_PREFIX_SEI);
    appendNal(scratch, NAL_UNIT_PREFIX_SEI);
    std::vector<DecodingUnitTally> tallies = {{1000, 10}, {2000, 18}, {3000, 30}};
    TEncGOPSeiTestAccess::accumulate(f.gop, scratch, tallies);
    ASSERT_EQ(tallies.size(), c.expected.size());
    for (size_t i = 0; i < tallies.size(); i++)
    {
      EXPECT_EQ(tallies[i].accumulatedBits, c.expected[i].accumulatedBits) << i;
      EXPECT_EQ(tallies[i].accumulatedNalUnits, c.expected[i].accumulatedNalUnits) << i;
    }
  }
  // Without tallies there is no last unit to charge the hash to, and the call must not create one.
  HrdSeiFixture f;
  std::vector<DecodingUnitTally> none;
  AccessUnitNalList scratch;
  appendNal(scratch, NAL_UNIT_PREFIX_SEI);
  TEncGOPSeiTestAccess::accumulate(f.gop, scratch, none);
  EXPECT_TRUE(none.empty());
}

// The removal delay is the coded total less the count at the last buffering period, at least 1,
// wrapped into 1 to 256: 7 - 4 = 3, and 300 gives 44. The output delay is reorder count plus POC
// minus coded total: 2 + 12 - 9 = 5. A buffering period in this access unit moves the stored
// counter after the delay is taken, so 9 - 4 = 5 and then 9. An IRAP field at index 1 of the 4
// entries adds 1 to the output delay; index 4 does not.
TEST(TEncGOPHrdTest, PictureTimingDelaysFromThePictureCounters)
{
  struct Case
  {
    const char* what;
    uint32_t codedTotal, lastBufferingPeriod;
    bool bufferingPeriodInAu;
    int poc;
    bool efficientFieldIrap;
    int irapGopIndex;
    uint32_t cpbRemovalDelay, dpbOutputDelay, lastBufferingPeriodAfter;
  };
  // Reorder count 2; delay fields of 8 bits: the CPB removal delay minus 1 counts modulo 256.
  const Case cases[] = {
      {"first picture with a buffering period", 0, 0, true, 0, false, 0, 1, 2, 0},
      {"three pictures after the buffering period", 7, 4, false, 7, false, 0, 3, 2, 4},
      {"a new buffering period moves the counter", 9, 4, true, 12, false, 0, 5, 5, 9},
      {"the largest delay the field holds", 256, 0, false, 256, false, 0, 256, 2, 0},
      {"one past it wraps round", 257, 0, false, 257, false, 0, 1, 2, 0},
      {"long since the buffering period", 300, 0, false, 300, false, 0, 44, 2, 0},
      {"IRAP field coded ahead", 3, 0, false, 3, true, 1, 3, 3, 0},
      {"IRAP field index outside the group", 3, 0, false, 3, true, 4, 3, 2, 0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    HrdSeiFixture f(false);
    f.top.setSEIDecodingUnitInfo(false);
    f.top.setEfficientFieldIRAPEnabled(c.efficientFieldIrap);
    f.slice.setPOC(c.poc);
    TEncGOPSeiTestAccess::setCounters(f.gop, c.codedTotal, c.lastBufferingPeriod, 4);
    TEncGOPSeiTestAccess::setBufferingPeriodInAu(f.gop, c.bufferingPeriodInAu);
    SEIMessageList leading, nested, duInfo;
    TEncGOPSeiTestAccess::createTiming(f.gop, c.irapGopIndex, leading, nested, duInfo, f.slice, false);
    ASSERT_EQ(leading.size(), 1u);
    ASSERT_EQ(nested.size(), 1u); // scalable nesting gets a full copy
    const auto& timing = *static_cast<const SEIPictureTiming*>(leading.front());
    const auto& copy = *static_cast<const SEIPictureTiming*>(nested.front());
    EXPECT_EQ(timing.m_auCpbRemovalDelay, c.cpbRemovalDelay);
    EXPECT_EQ(timing.m_picDpbOutputDelay, c.dpbOutputDelay);
    // The same delay in ticks of the divided clock, 100 to a picture tick. It is filled in even
    // with sub-picture parameters off.
    EXPECT_EQ(timing.m_picDpbOutputDuDelay, c.dpbOutputDelay * 100);
    EXPECT_EQ(timing.m_picStruct, 0u);
    EXPECT_EQ(copy.m_auCpbRemovalDelay, c.cpbRemovalDelay);
    EXPECT_EQ(copy.m_picDpbOutputDelay, c.dpbOutputDelay);
    EXPECT_TRUE(duInfo.empty());
    EXPECT_EQ(TEncGOPSeiTestAccess::lastBufferingPeriod(f.gop), c.lastBufferingPeriodAfter);
    deleteSeiList(leading);
    deleteSeiList(nested);
  }
}

// A top field is signalled as 1 and a bottom field as 2; the frame pictures of the previous test
// expect 0.
TEST(TEncGOPHrdTest, FieldsGetTheirPictureStructure)
{
  for (const bool top : {true, false})
  {
    HrdSeiFixture f(false);
    f.pic.setTopField(top);
    SEIMessageList leading, nested, duInfo;
    TEncGOPSeiTestAccess::createTiming(f.gop, 0, leading, nested, duInfo, f.slice, true);
    ASSERT_FALSE(leading.empty());
    EXPECT_EQ(static_cast<const SEIPictureTiming*>(leading.front())->m_picStruct, top ? 1u : 2u);
    deleteSeiList(leading);
    deleteSeiList(nested);
  }
}

TEST(TEncGOPHrdTest, AccessUnitOrderWithDecodingUnitsAndNesting)
{
  HrdSeiFixture f;
  AccessUnitNalList au;
  appendNal(au, NAL_UNIT_VPS);
  appendNal(au, NAL_UNIT_SPS);
  appendNal(au, NAL_UNIT_PPS);
  appendNal(au, NAL_UNIT_CODED_SLICE_CRA);
  // Totals are taken right after each slice is appended: four units of 3 bytes give 96 bits, five
  // give 120. The counts 4 and 5 mark where a decoding unit ends and so decide where the second
  // unit's information goes.
  TEncGOPSeiTestAccess::tallies(f.gop) = {{int(payloadBytes(au)) * 8, 4}};
  appendNal(au, NAL_UNIT_CODED_SLICE_CRA);
  TEncGOPSeiTestAccess::tallies(f.gop).push_back({int(payloadBytes(au)) * 8, 5});
  // Its expected pair ends in 128 because index 2 holds the alignment byte 0x80, not a payload
  // type.
  appendNal(au, NAL_UNIT_SUFFIX_SEI); // the picture hash
  TEncGOPSeiTestAccess::writePictureSeis(f.gop, au, f.slice, 0, false);
  // Buffering period, picture timing and the first decoding-unit info lead; each nested message
  // gets its own nesting NAL unit; the second unit's info precedes its slice.
  const std::vector<std::pair<int, int>> expected = {
      {32, -1},  {33, -1},  {34, -1}, {39, 0},   {39, 1},  {39, 130},
      {39, 133}, {39, 133}, {21, -1}, {39, 130}, {21, -1}, {40, 128}, // the stand-in hash NAL unit
  };
  EXPECT_EQ(describe(au), expected);
}

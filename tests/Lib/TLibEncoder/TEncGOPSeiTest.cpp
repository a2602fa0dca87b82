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

struct TEncGOPSeiTestAccess
{
  static void writePictureSeis(TEncGOP& gop, AccessUnitNalList& au, TComSlice& slice, int gopIndex, bool start)
  {
    gop.xWritePictureLeadingSEIs(au, &slice, gopIndex, start);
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
    units.emplace_back(int(nalu->m_nalUnitType), sei ? int(uint8_t(bytes.at(2))) : -1);
  }
  return units;
}

void appendNal(AccessUnitNalList& au, NalUnitType type)
{
  OutputNALUnit nalu(type);
  nalu.m_Bitstream.putByteAlignment();
  au.push_back(std::make_unique<NALUnitEBSP>(nalu));
}

struct PictureSeiFixture
{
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

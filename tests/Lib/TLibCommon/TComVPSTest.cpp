/*
 * Tests the video parameter set as a value object: its defaults, the HRD arrays that are sized by
 * setNumHrdParameters, and the assertions on its indexes. The HRD entries can be accessed only
 * after that call has made room for them, which both the array test and the death test rely on.
 */
#include "TLibCommon/TComVPS.h"

#include <gtest/gtest.h>

TEST(TComVPSTest, DefaultHasOneTemporalLayerOneLayerAndNoHrd)
{
  const TComVPS vps;
  EXPECT_EQ(vps.getVPSId(), 0);
  EXPECT_EQ(vps.getMaxTLayers(), 1u);
  EXPECT_EQ(vps.getMaxLayers(), 1u);
  EXPECT_FALSE(vps.getTemporalNestingFlag());
  for (uint32_t tLayer = 0; tLayer < MAX_TLAYER; tLayer++)
  {
    EXPECT_EQ(vps.getDpbSizeForLayer(tLayer), 1) << tLayer;
    EXPECT_EQ(vps.getReorderPictureCount(tLayer), 0) << tLayer;
    EXPECT_EQ(vps.getMaxLatencyIncreasePlus1(tLayer), 0) << tLayer;
  }
  EXPECT_EQ(vps.getNumHrdParameters(), 0u);
  EXPECT_EQ(vps.getMaxNuhReservedZeroLayerId(), 0u);
  EXPECT_EQ(vps.getNumOpSets(), 0u);
  // Reads the highest operation set index, so the flag table must be addressable up to its end
  // even though no operation set is present.
  EXPECT_FALSE(vps.getLayerIdIncludedFlag(MAX_VPS_OP_SETS_PLUS1 - 1, 0));
  EXPECT_FALSE(vps.getTimingInfo().getTimingInfoPresentFlag());
  EXPECT_EQ(vps.getTimingInfo().getNumUnitsInTick(), 1001u);
  EXPECT_EQ(vps.getTimingInfo().getTimeScale(), 60000u);
}

TEST(TComVPSTest, HrdArraysFollowTheNumberOfHrdParameterSets)
{
  TComVPS vps;
  vps.setNumHrdParameters(MAX_VPS_NUM_HRD_PARAMETERS);
  // Growing the array yields entries with their normal defaults, not zeroed memory.
  EXPECT_EQ(vps.getHrdParameters(0).getCpbRemovalDelayLengthMinus1(), 23u);
  EXPECT_EQ(vps.getHrdOpSetIdx(0), 0u);
  EXPECT_FALSE(vps.getCprmsPresentFlag(0));

  vps.setHrdOpSetIdx(0, 3);
  vps.setCprmsPresentFlag(0, true);
  vps.getHrdParameters(0).setNalHrdParametersPresentFlag(true);
  vps.setDpbSizeForLayer(6, 4);

  // The copy is taken before the original changes, so the checks below fail if the two share any
  // HRD storage.
  TComVPS copy = vps;
  vps.setHrdOpSetIdx(0, 1);
  vps.getHrdParameters(0).setNalHrdParametersPresentFlag(false);
  EXPECT_EQ(copy.getHrdOpSetIdx(0), 3u);
  EXPECT_TRUE(copy.getCprmsPresentFlag(0));
  EXPECT_TRUE(copy.getHrdParameters(0).getNalHrdParametersPresentFlag());
  EXPECT_EQ(copy.getDpbSizeForLayer(6), 4);

  vps.setNumHrdParameters(0);
  EXPECT_EQ(vps.getNumHrdParameters(), 0u);
}

// Each statement runs in a child process that must exit with code 1 and print the matching text. A
// fresh set has no HRD entries, so even index 0 is out of range.
TEST(TComVPSDeathTest, AccessBeyondTheArraysIsAnInternalError)
{
  TComVPS vps;
  EXPECT_EXIT(vps.setDpbSizeForLayer(MAX_TLAYER, 2), testing::ExitedWithCode(1),
              "Assertion failed: tLayer < MAX_TLAYER, file source/Lib/TLibCommon/TComVPS.h");
  EXPECT_EXIT(vps.setReorderPictureCount(MAX_TLAYER, 1), testing::ExitedWithCode(1), "Assertion failed: tLayer < MAX_TLAYER");
  EXPECT_EXIT(vps.getHrdParameters(0), testing::ExitedWithCode(1), "Assertion failed: i < m_hrdParameters.size\\(\\)");
  EXPECT_EXIT(vps.setLayerIdIncludedFlag(0, 1, true), testing::ExitedWithCode(1), "Assertion failed: opsIdx <");
}

/*
 * Tests the video usability information and the records embedded in it: HRD parameters, timing
 * information and the display window. The default tests pin the constructor values, the HRD and
 * window tests check storage and the enable flag, and the last test shows that the embedded
 * records are edited through references yet copied with their owner.
 */
#include "TLibCommon/TComVUI.h"

#include <gtest/gtest.h>

// Pins the state of a freshly built object. Most flags start false, but the two picture boundary
// and reference list flags below start true, and several numeric fields have nonzero defaults, so
// zeroing the object would not be an equivalent constructor.
TEST(TComVUITest, ConstructorDefaults)
{
  const TComVUI vui;
  EXPECT_FALSE(vui.getAspectRatioInfoPresentFlag());
  EXPECT_EQ(vui.getAspectRatioIdc(), 0);
  EXPECT_EQ(vui.getSarWidth(), 0);
  EXPECT_EQ(vui.getSarHeight(), 0);
  EXPECT_FALSE(vui.getOverscanInfoPresentFlag());
  EXPECT_FALSE(vui.getOverscanAppropriateFlag());
  EXPECT_FALSE(vui.getVideoSignalTypePresentFlag());
  EXPECT_EQ(vui.getVideoFormat(), 5);
  EXPECT_FALSE(vui.getVideoFullRangeFlag());
  EXPECT_FALSE(vui.getColourDescriptionPresentFlag());
  EXPECT_EQ(vui.getColourPrimaries(), 2);
  EXPECT_EQ(vui.getTransferCharacteristics(), 2);
  EXPECT_EQ(vui.getMatrixCoefficients(), 2);
  EXPECT_FALSE(vui.getChromaLocInfoPresentFlag());
  EXPECT_EQ(vui.getChromaSampleLocTypeTopField(), 0);
  EXPECT_EQ(vui.getChromaSampleLocTypeBottomField(), 0);
  EXPECT_FALSE(vui.getNeutralChromaIndicationFlag());
  EXPECT_FALSE(vui.getFieldSeqFlag());
  EXPECT_FALSE(vui.getDefaultDisplayWindow().getWindowEnabledFlag());
  EXPECT_FALSE(vui.getFrameFieldInfoPresentFlag());
  EXPECT_FALSE(vui.getHrdParametersPresentFlag());
  EXPECT_FALSE(vui.getBitstreamRestrictionFlag());
  EXPECT_FALSE(vui.getTilesFixedStructureFlag());
  EXPECT_TRUE(vui.getMotionVectorsOverPicBoundariesFlag());
  EXPECT_TRUE(vui.getRestrictedRefPicListsFlag());
  EXPECT_EQ(vui.getMinSpatialSegmentationIdc(), 0);
  EXPECT_EQ(vui.getMaxBytesPerPicDenom(), 2);
  EXPECT_EQ(vui.getMaxBitsPerMinCuDenom(), 1);
  EXPECT_EQ(vui.getLog2MaxMvLengthHorizontal(), 15);
  EXPECT_EQ(vui.getLog2MaxMvLengthVertical(), 15);

  const TComTimingInfo& timing = vui.getTimingInfo();
  EXPECT_FALSE(timing.getTimingInfoPresentFlag());
  // The default tick of 1001 units on a 60000 scale gives 60000 / 1001, about 59.94 ticks per
  // second, although the present flag is false. The values are set even when they are not
  // signalled.
  EXPECT_EQ(timing.getNumUnitsInTick(), 1001u);
  EXPECT_EQ(timing.getTimeScale(), 60000u);
  EXPECT_FALSE(timing.getPocProportionalToTimingFlag());
  EXPECT_EQ(timing.getNumTicksPocDiffOneMinus1(), 0);
}

// Checks the scalar fields first and then the whole sub-layer storage, so an array element left
// uninitialised would show up here.
TEST(TComHRDTest, ConstructorDefaults)
{
  const TComHRD hrd;
  EXPECT_FALSE(hrd.getNalHrdParametersPresentFlag());
  EXPECT_FALSE(hrd.getVclHrdParametersPresentFlag());
  EXPECT_FALSE(hrd.getSubPicCpbParamsPresentFlag());
  EXPECT_EQ(hrd.getTickDivisorMinus2(), 0u);
  EXPECT_EQ(hrd.getDuCpbRemovalDelayLengthMinus1(), 0u);
  EXPECT_FALSE(hrd.getSubPicCpbParamsInPicTimingSEIFlag());
  EXPECT_EQ(hrd.getDpbOutputDelayDuLengthMinus1(), 0u);
  EXPECT_EQ(hrd.getBitRateScale(), 0u);
  EXPECT_EQ(hrd.getCpbSizeScale(), 0u);
  EXPECT_EQ(hrd.getDuCpbSizeScale(), 0u);
  // The field stores the length minus 1, so 23 stands for a delay field of 24 bits. The two
  // lengths below share this default.
  EXPECT_EQ(hrd.getInitialCpbRemovalDelayLengthMinus1(), 23u);
  EXPECT_EQ(hrd.getCpbRemovalDelayLengthMinus1(), 23u);
  EXPECT_EQ(hrd.getDpbOutputDelayLengthMinus1(), 23u);
  for (int layer = 0; layer < MAX_TLAYER; layer++)
  {
    EXPECT_FALSE(hrd.getFixedPicRateFlag(layer));
    EXPECT_FALSE(hrd.getFixedPicRateWithinCvsFlag(layer));
    EXPECT_EQ(hrd.getPicDurationInTcMinus1(layer), 0u);
    EXPECT_FALSE(hrd.getLowDelayHrdFlag(layer));
    EXPECT_EQ(hrd.getCpbCntMinus1(layer), 0u);
    for (uint32_t cpb = 0; cpb < MAX_CPB_CNT; cpb++)
    {
      // The last index selects the kind of HRD parameters, with 0 for NAL and 1 for VCL; both
      // halves of the storage are visited.
      for (int nalOrVcl = 0; nalOrVcl < 2; nalOrVcl++)
      {
        EXPECT_EQ(hrd.getBitRateValueMinus1(layer, cpb, nalOrVcl), 0u);
        EXPECT_EQ(hrd.getCpbSizeValueMinus1(layer, cpb, nalOrVcl), 0u);
        EXPECT_EQ(hrd.getDuCpbSizeValueMinus1(layer, cpb, nalOrVcl), 0u);
        EXPECT_FALSE(hrd.getCbrFlag(layer, cpb, nalOrVcl));
        EXPECT_EQ(hrd.getDuBitRateValueMinus1(layer, cpb, nalOrVcl), 0u);
      }
    }
  }
}

// Each sub-layer array element is its own cell: writing one changes no neighbour.
TEST(TComHRDTest, SubLayerArraysAreAddressedByLayerCpbAndKind)
{
  TComHRD hrd;
  // Distinct values go to distinct cells, some with high layer and CPB indexes, so a wrong stride
  // or swapped index would return another number or overwrite a neighbour.
  hrd.setBitRateValueMinus1(6, 31, 1, 11);
  hrd.setCpbSizeValueMinus1(6, 31, 0, 12);
  hrd.setDuCpbSizeValueMinus1(0, 1, 1, 13);
  hrd.setDuBitRateValueMinus1(3, 2, 0, 14);
  hrd.setCbrFlag(2, 5, 1, true);
  hrd.setCpbCntMinus1(4, 31);
  EXPECT_EQ(hrd.getBitRateValueMinus1(6, 31, 1), 11u);
  // The neighbours differ from the written cell in one index at a time, first the kind and then
  // the layer, which tells which index is mishandled.
  EXPECT_EQ(hrd.getBitRateValueMinus1(6, 31, 0), 0u);
  EXPECT_EQ(hrd.getBitRateValueMinus1(5, 31, 1), 0u);
  EXPECT_EQ(hrd.getCpbSizeValueMinus1(6, 31, 0), 12u);
  EXPECT_EQ(hrd.getCpbSizeValueMinus1(6, 31, 1), 0u);
  EXPECT_EQ(hrd.getDuCpbSizeValueMinus1(0, 1, 1), 13u);
  EXPECT_EQ(hrd.getDuCpbSizeValueMinus1(0, 0, 1), 0u);
  EXPECT_EQ(hrd.getDuBitRateValueMinus1(3, 2, 0), 14u);
  EXPECT_TRUE(hrd.getCbrFlag(2, 5, 1));
  EXPECT_FALSE(hrd.getCbrFlag(2, 5, 0));
  EXPECT_EQ(hrd.getCpbCntMinus1(4), 31u);
  EXPECT_EQ(hrd.getCpbCntMinus1(3), 0u);

  // The arrays must be copied in depth: clearing the cell in the original afterwards may not reach
  // the copy.
  const TComHRD copy = hrd;
  hrd.setBitRateValueMinus1(6, 31, 1, 0);
  EXPECT_EQ(copy.getBitRateValueMinus1(6, 31, 1), 11u);
}

// The setters store their values while the window is disabled, and the getters return 0 until the
// flag is set. Code that reads an offset therefore need not test the flag, but a 0 does not prove
// that nothing was stored.
TEST(ConformanceWindowTest, DisabledWindowReadsZeroOffsets)
{
  ConformanceWindow window;
  EXPECT_FALSE(window.getWindowEnabledFlag());
  window.setWindowLeftOffset(2);
  window.setWindowRightOffset(4);
  window.setWindowTopOffset(6);
  window.setWindowBottomOffset(8);
  EXPECT_EQ(window.getWindowLeftOffset(), 0);
  EXPECT_EQ(window.getWindowRightOffset(), 0);
  EXPECT_EQ(window.getWindowTopOffset(), 0);
  EXPECT_EQ(window.getWindowBottomOffset(), 0);
  window.setWindowEnabledFlag(true);
  // The offsets written before enabling reappear, so the flag masks them and does not erase them.
  EXPECT_EQ(window.getWindowLeftOffset(), 2);
  EXPECT_EQ(window.getWindowBottomOffset(), 8);
}

// setOffsets takes left, right, top and bottom in that order and switches the window on itself;
// the four different values would expose a swapped pair. Clearing the flag afterwards hides the
// offsets again.
TEST(ConformanceWindowTest, SetOffsetsEnablesTheWindow)
{
  ConformanceWindow window;
  window.setOffsets(1, 2, 3, 4);
  EXPECT_TRUE(window.getWindowEnabledFlag());
  EXPECT_EQ(window.getWindowLeftOffset(), 1);
  EXPECT_EQ(window.getWindowRightOffset(), 2);
  EXPECT_EQ(window.getWindowTopOffset(), 3);
  EXPECT_EQ(window.getWindowBottomOffset(), 4);
  window.setWindowEnabledFlag(false);
  EXPECT_EQ(window.getWindowTopOffset(), 0);
}

// The getters of a non-const object return references, so the chained setter calls below change
// the records inside vui. If one of them returned a copy, the edits would be lost and the checks
// would fail.
TEST(TComVUITest, EmbeddedRecordsAreEditedInPlaceAndCopiedByValue)
{
  TComVUI vui;
  vui.getDefaultDisplayWindow().setOffsets(0, 8, 0, 4);
  vui.getHrdParameters().setNalHrdParametersPresentFlag(true);
  vui.getTimingInfo().setTimingInfoPresentFlag(true);
  vui.getTimingInfo().setTimeScale(50);
  // The copy is made between the two rounds of edits. It must keep the first values, such as a
  // time scale of 50, while vui moves on to 25.
  const TComVUI copy = vui;
  vui.getDefaultDisplayWindow().setWindowEnabledFlag(false);
  vui.getHrdParameters().setNalHrdParametersPresentFlag(false);
  vui.getTimingInfo().setTimeScale(25);
  EXPECT_EQ(copy.getDefaultDisplayWindow().getWindowRightOffset(), 8);
  EXPECT_TRUE(copy.getHrdParameters().getNalHrdParametersPresentFlag());
  EXPECT_TRUE(copy.getTimingInfo().getTimingInfoPresentFlag());
  EXPECT_EQ(copy.getTimingInfo().getTimeScale(), 50u);
  EXPECT_EQ(vui.getTimingInfo().getTimeScale(), 25u);
}

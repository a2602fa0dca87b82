// profile_tier_level (H.265 7.3.3), hrd_parameters (E.2.2) and vui_parameters (E.2.1).
#include "TEncCavlc.h"

#include "TLibCommon/TComHRD.h"
#include "TLibCommon/TComProfileTierLevel.h"
#include "TLibCommon/TComSPS.h"
#include "TLibCommon/TComVUI.h"

// Gives the low_delay_hrd_flag that a decoder ends up with, which can differ from the stored one.
// codeHrdParameterSyntax writes the flag only when the picture rate is not fixed within the CVS;
// otherwise a decoder infers 0. A layer with a fixed rate and a stored flag of true therefore
// yields false here.
bool hrdCodedLowDelayFlag(const TComHRD& hrd, int layer)
{
  const bool withinCvs = hrd.getFixedPicRateFlag(layer) || hrd.getFixedPicRateWithinCvsFlag(layer);
  return !withinCvs && hrd.getLowDelayHrdFlag(layer);
}

// Gives the count that a decoder will use, so that the loop in xCodeSubLayerHrdParameters stays in
// step with the syntax before it. When low delay is coded as 1, cpb_cnt_minus1 is not in the
// stream and 0 is inferred: a stored 3 then leads to one CPB entry, not four.
uint32_t hrdCodedCpbCntMinus1(const TComHRD& hrd, int layer)
{
  return hrdCodedLowDelayFlag(hrd, layer) ? 0 : hrd.getCpbCntMinus1(layer);
}

// The general level is written even when profilePresentFlag is false. The sub-layer loops stop
// before maxNumSubLayersMinus1, because the highest sub-layer is described by the general fields.
void TEncCavlc::codeProfileTierLevel(const TComProfileTierLevel* ptl, bool profilePresentFlag,
                                     int maxNumSubLayersMinus1)
{
  TCOM_ASSERT(maxNumSubLayersMinus1 >= 0 && maxNumSubLayersMinus1 <= MAX_NUM_SUB_LAYERS);
  if (profilePresentFlag)
  {
    codeProfileTierFields(ptl->getGeneralPTL());
  }
  xWriteFixedLength(uint32_t(ptl->getGeneralPTL()->getLevelIdc()), 8); // general_level_idc

  for (int i = 0; i < maxNumSubLayersMinus1; i++)
  {
    xWriteOneBit(ptl->getSubLayerProfilePresentFlag(i) ? 1 : 0);
    xWriteOneBit(ptl->getSubLayerLevelPresentFlag(i) ? 1 : 0);
  }
  if (maxNumSubLayersMinus1 > 0)
  {
    // Fills the flag pairs up to eight: with maxNumSubLayersMinus1 = 2, pairs 0 and 1 are real
    // flags and pairs 2 to 7 are reserved, 16 bits together. With 0 neither flags nor filling are
    // written.
    for (int i = maxNumSubLayersMinus1; i < 8; i++)
    {
      xWriteFixedLength(0, 2); // reserved_zero_2bits
    }
  }
  // Needs a second pass, since the flags of all sub-layers come before the data of the first one.
  // The conditions must test the same flags as the first loop, or a decoder would lose its place.
  for (int i = 0; i < maxNumSubLayersMinus1; i++)
  {
    if (ptl->getSubLayerProfilePresentFlag(i))
    {
      codeProfileTierFields(ptl->getSubLayerPTL(i));
    }
    if (ptl->getSubLayerLevelPresentFlag(i))
    {
      xWriteFixedLength(uint32_t(ptl->getSubLayerPTL(i)->getLevelIdc()), 8);
    }
  }
}

// Writes the 88 bits that general and sub-layer entries have in common: 2 + 1 + 5 for space, tier
// and profile, 32 compatibility flags, 4 source flags, 43 bits that depend on the profile, and a
// last single bit.
void TEncCavlc::codeProfileTierFields(const TComPtlEntry* entry)
{
  xWriteFixedLength(nonNegative(entry->getProfileSpace()), 2);
  xWriteOneBit(entry->getTierFlag() == Level::HIGH ? 1 : 0);
  xWriteFixedLength(uint32_t(entry->getProfileIdc()), 5);
  for (int j = 0; j < NUM_PROFILE_COMPATIBILITY_FLAGS; j++)
  {
    xWriteOneBit(entry->getProfileCompatibilityFlag(j) ? 1 : 0);
  }
  xWriteOneBit(entry->getProgressiveSourceFlag() ? 1 : 0);
  xWriteOneBit(entry->getInterlacedSourceFlag() ? 1 : 0);
  xWriteOneBit(entry->getNonPackedConstraintFlag() ? 1 : 0);
  xWriteOneBit(entry->getFrameOnlyConstraintFlag() ? 1 : 0);

  const Profile::Name profile = entry->getProfileIdc();
  // The test looks at the profile of this entry, so a sub-layer may take the other branch than the
  // general entry. Both branches must write 43 bits: here 9 flags + 34 zeros, below 16 + 16 + 11
  // zeros. A different sum would shift everything after it.
  if (profile == Profile::MAINREXT || profile == Profile::HIGHTHROUGHPUTREXT)
  {
    xWriteOneBit(entry->getMax12BitConstraintFlag() ? 1 : 0);
    xWriteOneBit(entry->getMax10BitConstraintFlag() ? 1 : 0);
    xWriteOneBit(entry->getMax8BitConstraintFlag() ? 1 : 0);
    xWriteOneBit(entry->getMax422ChromaConstraintFlag() ? 1 : 0);
    xWriteOneBit(entry->getMax420ChromaConstraintFlag() ? 1 : 0);
    xWriteOneBit(entry->getMaxMonochromeConstraintFlag() ? 1 : 0);
    xWriteOneBit(entry->getIntraConstraintFlag() ? 1 : 0);
    xWriteOneBit(entry->getOnePictureOnlyConstraintFlag() ? 1 : 0);
    xWriteOneBit(entry->getLowerBitRateConstraintFlag() ? 1 : 0);
    xWriteFixedLength(0, 16); // reserved_zero_34bits
    xWriteFixedLength(0, 16);
    xWriteFixedLength(0, 2);
  }
  else
  {
    xWriteFixedLength(0, 16); // reserved_zero_43bits
    xWriteFixedLength(0, 16);
    xWriteFixedLength(0, 11);
  }
  xWriteOneBit(0); // inbld_flag / reserved_zero_bit
}

// The common part is optional, the sub-layer part is not. With commonInfPresentFlag false the loop
// still reads the NAL, VCL and sub-picture flags from hrd, so they must equal the ones the decoder
// already has.
void TEncCavlc::codeHrdParameterSyntax(const TComHRD* hrd, bool commonInfPresentFlag, uint32_t maxNumSubLayersMinus1)
{
  TCOM_ASSERT(maxNumSubLayersMinus1 < MAX_TLAYER);
  if (commonInfPresentFlag)
  {
    xWriteOneBit(hrd->getNalHrdParametersPresentFlag() ? 1 : 0);
    xWriteOneBit(hrd->getVclHrdParametersPresentFlag() ? 1 : 0);
    // With neither NAL nor VCL parameters there are no values for the scales and lengths to apply
    // to, and the common part ends after two zero bits.
    if (hrd->getNalHrdParametersPresentFlag() || hrd->getVclHrdParametersPresentFlag())
    {
      xWriteOneBit(hrd->getSubPicCpbParamsPresentFlag() ? 1 : 0);
      if (hrd->getSubPicCpbParamsPresentFlag())
      {
        xWriteFixedLength(hrd->getTickDivisorMinus2(), 8);
        xWriteFixedLength(hrd->getDuCpbRemovalDelayLengthMinus1(), 5);
        xWriteOneBit(hrd->getSubPicCpbParamsInPicTimingSEIFlag() ? 1 : 0);
        xWriteFixedLength(hrd->getDpbOutputDelayDuLengthMinus1(), 5);
      }
      xWriteFixedLength(hrd->getBitRateScale(), 4);
      xWriteFixedLength(hrd->getCpbSizeScale(), 4);
      if (hrd->getSubPicCpbParamsPresentFlag())
      {
        xWriteFixedLength(hrd->getDuCpbSizeScale(), 4);
      }
      xWriteFixedLength(hrd->getInitialCpbRemovalDelayLengthMinus1(), 5);
      xWriteFixedLength(hrd->getCpbRemovalDelayLengthMinus1(), 5);
      xWriteFixedLength(hrd->getDpbOutputDelayLengthMinus1(), 5);
    }
  }

  // Includes maxNumSubLayersMinus1 itself, unlike the sub-layer loops of the profile syntax: a
  // value of 2 writes sub-layers 0, 1 and 2.
  for (int i = 0; i <= int(maxNumSubLayersMinus1); i++)
  {
    xWriteOneBit(hrd->getFixedPicRateFlag(i) ? 1 : 0); // fixed_pic_rate_general_flag
    if (!hrd->getFixedPicRateFlag(i))
    {
      xWriteOneBit(hrd->getFixedPicRateWithinCvsFlag(i) ? 1 : 0);
    }
    // A fixed general rate implies a fixed rate within the CVS.
    const bool withinCvs = hrd->getFixedPicRateFlag(i) || hrd->getFixedPicRateWithinCvsFlag(i);
    if (withinCvs)
    {
      xWriteUnsignedExpGolomb(hrd->getPicDurationInTcMinus1(i)); // elemental_duration_in_tc_minus1
    }
    else
    {
      xWriteOneBit(hrd->getLowDelayHrdFlag(i) ? 1 : 0);
    }
    // cpb_cnt_minus1 is absent only when low_delay_hrd_flag was coded as 1 (it is then 0).
    if (!hrdCodedLowDelayFlag(*hrd, i))
    {
      TCOM_ASSERT(hrd->getCpbCntMinus1(i) < MAX_CPB_CNT);
      xWriteUnsignedExpGolomb(hrd->getCpbCntMinus1(i));
    }
    // The NAL set comes first, then the VCL set; the same index selects the set in the getters of
    // xCodeSubLayerHrdParameters.
    for (int nalOrVcl = 0; nalOrVcl < 2; nalOrVcl++)
    {
      const bool present =
          nalOrVcl == 0 ? hrd->getNalHrdParametersPresentFlag() : hrd->getVclHrdParametersPresentFlag();
      if (present)
      {
        xCodeSubLayerHrdParameters(hrd, i, nalOrVcl);
      }
    }
  }
}

// sub_layer_hrd_parameters(i), H.265 E.2.3.
void TEncCavlc::xCodeSubLayerHrdParameters(const TComHRD* hrd, int layer, int nalOrVcl)
{
  const uint32_t cpbCntMinus1 = hrdCodedCpbCntMinus1(*hrd, layer);
  // Runs at least once, because the count is stored minus 1.
  for (uint32_t j = 0; j <= cpbCntMinus1; j++)
  {
    xWriteUnsignedExpGolomb(hrd->getBitRateValueMinus1(layer, int(j), nalOrVcl));
    xWriteUnsignedExpGolomb(hrd->getCpbSizeValueMinus1(layer, int(j), nalOrVcl));
    if (hrd->getSubPicCpbParamsPresentFlag())
    {
      xWriteUnsignedExpGolomb(hrd->getDuCpbSizeValueMinus1(layer, int(j), nalOrVcl));
      xWriteUnsignedExpGolomb(hrd->getDuBitRateValueMinus1(layer, int(j), nalOrVcl));
    }
    xWriteOneBit(hrd->getCbrFlag(layer, int(j), nalOrVcl) ? 1 : 0);
  }
}

// Each optional group follows its own presence flag, so a value reaches the stream only if every
// flag around it is true. The SPS supplies the chroma format for the window and the number of
// temporal layers for the HRD.
void TEncCavlc::codeVuiParameters(const TComVUI* pcVUI, const TComSPS* pcSPS)
{
  xWriteOneBit(pcVUI->getAspectRatioInfoPresentFlag() ? 1 : 0);
  if (pcVUI->getAspectRatioInfoPresentFlag())
  {
    xWriteFixedLength(nonNegative(pcVUI->getAspectRatioIdc()), 8);
    // For any other index the stored width and height are ignored.
    if (pcVUI->getAspectRatioIdc() == 255) // EXTENDED_SAR
    {
      xWriteFixedLength(nonNegative(pcVUI->getSarWidth()), 16);
      xWriteFixedLength(nonNegative(pcVUI->getSarHeight()), 16);
    }
  }
  xWriteOneBit(pcVUI->getOverscanInfoPresentFlag() ? 1 : 0);
  if (pcVUI->getOverscanInfoPresentFlag())
  {
    xWriteOneBit(pcVUI->getOverscanAppropriateFlag() ? 1 : 0);
  }
  xWriteOneBit(pcVUI->getVideoSignalTypePresentFlag() ? 1 : 0);
  if (pcVUI->getVideoSignalTypePresentFlag())
  {
    xWriteFixedLength(nonNegative(pcVUI->getVideoFormat()), 3);
    xWriteOneBit(pcVUI->getVideoFullRangeFlag() ? 1 : 0);
    xWriteOneBit(pcVUI->getColourDescriptionPresentFlag() ? 1 : 0);
    if (pcVUI->getColourDescriptionPresentFlag())
    {
      xWriteFixedLength(nonNegative(pcVUI->getColourPrimaries()), 8);
      xWriteFixedLength(nonNegative(pcVUI->getTransferCharacteristics()), 8);
      xWriteFixedLength(nonNegative(pcVUI->getMatrixCoefficients()), 8);
    }
  }
  xWriteOneBit(pcVUI->getChromaLocInfoPresentFlag() ? 1 : 0);
  if (pcVUI->getChromaLocInfoPresentFlag())
  {
    xWriteUnsignedExpGolomb(nonNegative(pcVUI->getChromaSampleLocTypeTopField()));
    xWriteUnsignedExpGolomb(nonNegative(pcVUI->getChromaSampleLocTypeBottomField()));
  }
  xWriteOneBit(pcVUI->getNeutralChromaIndicationFlag() ? 1 : 0);
  xWriteOneBit(pcVUI->getFieldSeqFlag() ? 1 : 0);
  xWriteOneBit(pcVUI->getFrameFieldInfoPresentFlag() ? 1 : 0);

  const ConformanceWindow& window = pcVUI->getDefaultDisplayWindow();
  xWriteOneBit(window.getWindowEnabledFlag() ? 1 : 0);
  if (window.getWindowEnabledFlag())
  {
    // H.265 counts window offsets in units that depend on the chroma format, hence the extra
    // argument.
    xCodeWindowOffsets(window, pcSPS->getChromaFormatIdc());
  }

  const TComTimingInfo& timingInfo = pcVUI->getTimingInfo();
  xWriteOneBit(timingInfo.getTimingInfoPresentFlag() ? 1 : 0);
  if (timingInfo.getTimingInfoPresentFlag())
  {
    xWriteFixedLength(timingInfo.getNumUnitsInTick(), 32);
    xWriteFixedLength(timingInfo.getTimeScale(), 32);
    xWriteOneBit(timingInfo.getPocProportionalToTimingFlag() ? 1 : 0);
    if (timingInfo.getPocProportionalToTimingFlag())
    {
      xWriteUnsignedExpGolomb(nonNegative(timingInfo.getNumTicksPocDiffOneMinus1()));
    }
    // The HRD flag lies inside the timing group, so HRD parameters without timing information are
    // not written at all.
    xWriteOneBit(pcVUI->getHrdParametersPresentFlag() ? 1 : 0);
    if (pcVUI->getHrdParametersPresentFlag())
    {
      // Guards the subtraction below: 0 - 1 would arrive as 4294967295 in the unsigned parameter.
      // With 3 temporal layers the call passes 2.
      TCOM_ASSERT(pcSPS->getMaxTLayers() > 0);
      codeHrdParameterSyntax(&pcVUI->getHrdParameters(), true, pcSPS->getMaxTLayers() - 1);
    }
  }

  xWriteOneBit(pcVUI->getBitstreamRestrictionFlag() ? 1 : 0);
  if (pcVUI->getBitstreamRestrictionFlag())
  {
    xWriteOneBit(pcVUI->getTilesFixedStructureFlag() ? 1 : 0);
    xWriteOneBit(pcVUI->getMotionVectorsOverPicBoundariesFlag() ? 1 : 0);
    xWriteOneBit(pcVUI->getRestrictedRefPicListsFlag() ? 1 : 0);
    xWriteUnsignedExpGolomb(nonNegative(pcVUI->getMinSpatialSegmentationIdc()));
    xWriteUnsignedExpGolomb(nonNegative(pcVUI->getMaxBytesPerPicDenom()));
    xWriteUnsignedExpGolomb(nonNegative(pcVUI->getMaxBitsPerMinCuDenom()));
    xWriteUnsignedExpGolomb(nonNegative(pcVUI->getLog2MaxMvLengthHorizontal()));
    xWriteUnsignedExpGolomb(nonNegative(pcVUI->getLog2MaxMvLengthVertical()));
  }
}

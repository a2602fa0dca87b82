/*
 * Writes the H.265 video, sequence and picture parameter sets element by element, in the order in
 * which the standard's syntax tables list them. Each set method reads one parameter-set object,
 * passes nested structures such as profile-tier-level and scaling lists to helpers, and finishes
 * with the trailing bits. Nothing in the stream names an element, so a value written with the
 * wrong width, order or condition shifts everything a decoder reads after it. Conditional elements
 * therefore depend on flags that were written earlier. CTU-level operations end in an assertion,
 * apart from the QP delta, which is wrapped and written.
 */
#include "TEncCavlc.h"

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPPS.h"
#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComSPS.h"
#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TComVPS.h"

#include <algorithm>
#include <cstdio>

SliceType TEncCavlc::selectCabacInitTable(const TComSlice*)
{
  // This writer has no CABAC tables to choose from, so a call here is a programming error. The
  // return below merely gives the function a value.
  TCOM_ASSERT(0);
  return I_SLICE;
}

// video_parameter_set_rbsp(), H.265 7.3.2.1.
void TEncCavlc::codeVideoParameterSet(const TComVPS* pcVPS)
{
  // With zero layers the subtraction below would wrap to 4294967295, which would spoil the 3-bit
  // field and the sub-layer loop bound.
  TCOM_ASSERT(pcVPS->getMaxTLayers() > 0);
  // H.265 requires the temporal nesting flag to be 1 when there is a single temporal sub-layer.
  TCOM_ASSERT(pcVPS->getMaxTLayers() > 1 || pcVPS->getTemporalNestingFlag());
  const uint32_t maxSubLayersMinus1 = pcVPS->getMaxTLayers() - 1;

  // nonNegative checks the sign alone; the 4-bit field holds ids 0..15.
  xWriteFixedLength(nonNegative(pcVPS->getVPSId()), 4); // vps_video_parameter_set_id
  xWriteOneBit(1);                                      // vps_base_layer_internal_flag
  xWriteOneBit(1);                                      // vps_base_layer_available_flag
  xWriteFixedLength(0, 6);                              // vps_max_layers_minus1
  // Three temporal layers are coded as 2. The loop below relies on the same value, so a decoder
  // expects as many entries as are written.
  xWriteFixedLength(maxSubLayersMinus1, 3);
  xWriteOneBit(pcVPS->getTemporalNestingFlag() ? 1 : 0);
  xWriteFixedLength(0xFFFF, 16); // vps_reserved_0xffff_16bits
  codeProfileTierLevel(&pcVPS->getPTL(), true, int(maxSubLayersMinus1));

  // With this flag at 1 a decoder reads one triple per sub-layer, starting from 0. With 0 it would
  // read just one triple, so the flag and the loop must change together.
  xWriteOneBit(1); // vps_sub_layer_ordering_info_present_flag
  for (uint32_t i = 0; i <= maxSubLayersMinus1; i++)
  {
    // The size is coded minus one, so a size of 5 is written as 4 and a size of 0 fails in
    // nonNegative. The latency value two lines down already carries its plus one and is written
    // unchanged.
    xWriteUnsignedExpGolomb(nonNegative(pcVPS->getDpbSizeForLayer(i) - 1));
    xWriteUnsignedExpGolomb(nonNegative(pcVPS->getReorderPictureCount(i)));
    xWriteUnsignedExpGolomb(nonNegative(pcVPS->getMaxLatencyIncreasePlus1(i)));
  }

  TCOM_ASSERT(pcVPS->getNumHrdParameters() <= MAX_VPS_NUM_HRD_PARAMETERS);
  TCOM_ASSERT(pcVPS->getMaxNuhReservedZeroLayerId() < MAX_VPS_NUH_RESERVED_ZERO_LAYER_ID_PLUS1);
  TCOM_ASSERT(pcVPS->getNumOpSets() >= 1);
  xWriteFixedLength(pcVPS->getMaxNuhReservedZeroLayerId(), 6); // vps_max_layer_id
  // Layer set 0 is implied by the standard and has no flags in the stream. With two sets this
  // writes 1, and the loop then codes set 1 alone.
  xWriteUnsignedExpGolomb(pcVPS->getNumOpSets() - 1);          // vps_num_layer_sets_minus1
  for (uint32_t opsIdx = 1; opsIdx < pcVPS->getNumOpSets(); opsIdx++)
  {
    // The bound is inclusive: a highest layer id of 0 still gives one flag per set.
    for (uint32_t layerId = 0; layerId <= pcVPS->getMaxNuhReservedZeroLayerId(); layerId++)
    {
      xWriteOneBit(pcVPS->getLayerIdIncludedFlag(opsIdx, layerId) ? 1 : 0);
    }
  }

  const TComTimingInfo& timingInfo = pcVPS->getTimingInfo();
  xWriteOneBit(timingInfo.getTimingInfoPresentFlag() ? 1 : 0);
  // The HRD structures sit inside this branch, so without timing information neither their count
  // nor their contents are written.
  if (timingInfo.getTimingInfoPresentFlag())
  {
    xWriteFixedLength(timingInfo.getNumUnitsInTick(), 32);
    xWriteFixedLength(timingInfo.getTimeScale(), 32);
    xWriteOneBit(timingInfo.getPocProportionalToTimingFlag() ? 1 : 0);
    if (timingInfo.getPocProportionalToTimingFlag())
    {
      xWriteUnsignedExpGolomb(nonNegative(timingInfo.getNumTicksPocDiffOneMinus1()));
    }
    xWriteUnsignedExpGolomb(pcVPS->getNumHrdParameters());
    for (uint32_t i = 0; i < pcVPS->getNumHrdParameters(); i++)
    {
      xWriteUnsignedExpGolomb(pcVPS->getHrdOpSetIdx(i)); // hrd_layer_set_idx
      // The first HRD has no cprms flag in the stream, because a decoder infers 1 for it. The
      // condition below mirrors this by forcing the common part on for i == 0, whatever the stored
      // flag says.
      if (i > 0)
      {
        xWriteOneBit(pcVPS->getCprmsPresentFlag(i) ? 1 : 0);
      }
      const bool commonInfPresent = i == 0 || pcVPS->getCprmsPresentFlag(i);
      codeHrdParameterSyntax(&pcVPS->getHrdParameters(i), commonInfPresent, maxSubLayersMinus1);
    }
  }

  xWriteOneBit(0); // vps_extension_flag
  // An H.265 parameter set ends with a stop bit of 1 and zero bits up to the byte boundary, so
  // this must stay the last write.
  xWriteTrailingBits();
}

// Divides offsets counted in luma samples by the chroma subsampling step. In 4:2:0 a bottom offset
// of 8 is coded as 8 / 2 = 4. Offsets need to be multiples of the step, since integer division
// drops a remainder: 5 would be coded as 2.
void TEncCavlc::xCodeWindowOffsets(const ConformanceWindow& window, ChromaFormatIdc chromaFormat)
{
  // SubWidthC and SubHeightC of H.265 Table 6-1, by chroma_format_idc.
  static constexpr int subWidthC[NUM_CHROMA_FORMAT] = {1, 2, 2, 1};
  // 4:2:2 halves chroma horizontally but not vertically, so a left offset of 8 becomes 4 while a
  // top offset of 8 stays 8.
  static constexpr int subHeightC[NUM_CHROMA_FORMAT] = {1, 2, 1, 1};
  const int chromaFormatIdc = int(chromaFormat);
  // The format indexes both tables, so it is checked before the first lookup.
  TCOM_ASSERT(chromaFormatIdc >= 0 && chromaFormatIdc < NUM_CHROMA_FORMAT);
  xWriteUnsignedExpGolomb(nonNegative(window.getWindowLeftOffset() / subWidthC[chromaFormatIdc]));
  xWriteUnsignedExpGolomb(nonNegative(window.getWindowRightOffset() / subWidthC[chromaFormatIdc]));
  xWriteUnsignedExpGolomb(nonNegative(window.getWindowTopOffset() / subHeightC[chromaFormatIdc]));
  xWriteUnsignedExpGolomb(nonNegative(window.getWindowBottomOffset() / subHeightC[chromaFormatIdc]));
}

// seq_parameter_set_rbsp(), H.265 7.3.2.2.
void TEncCavlc::codeSeqParameterSet(const TComSPS* pcSPS)
{
  TCOM_ASSERT(pcSPS->getMaxTLayers() > 0);
  // Used for the 3-bit field, the profile-tier-level call and the sub-layer loop, which must agree
  // on the number of sub-layers.
  const uint32_t maxSubLayersMinus1 = pcSPS->getMaxTLayers() - 1;
  const ChromaFormatIdc chromaFormat = pcSPS->getChromaFormatIdc();

  xWriteFixedLength(nonNegative(pcSPS->getVPSId()), 4); // sps_video_parameter_set_id
  xWriteFixedLength(maxSubLayersMinus1, 3);
  xWriteOneBit(pcSPS->getTemporalIdNestingFlag() ? 1 : 0);
  codeProfileTierLevel(&pcSPS->getPTL(), true, int(maxSubLayersMinus1));

  xWriteUnsignedExpGolomb(nonNegative(pcSPS->getSPSId()));
  xWriteUnsignedExpGolomb(nonNegative(int(chromaFormat)));
  // The flag exists in the syntax for 4:4:4 alone; writing it for another format would shift the
  // picture size and what follows. The 0 says that the three colour planes are not coded
  // separately.
  if (chromaFormat == CHROMA_444)
  {
    xWriteOneBit(0); // separate_colour_plane_flag
  }
  xWriteUnsignedExpGolomb(nonNegative(pcSPS->getPicWidthInLumaSamples()));
  xWriteUnsignedExpGolomb(nonNegative(pcSPS->getPicHeightInLumaSamples()));
  const ConformanceWindow& conf = pcSPS->getConformanceWindow();
  xWriteOneBit(conf.getWindowEnabledFlag() ? 1 : 0);
  if (conf.getWindowEnabledFlag())
  {
    xCodeWindowOffsets(conf, chromaFormat);
  }

  // Depths are coded relative to 8 bits: 10-bit video gives 2, and a depth below 8 fails in
  // nonNegative.
  xWriteUnsignedExpGolomb(nonNegative(pcSPS->getBitDepth(CHANNEL_LUMA) - 8));
  // The chroma depth element is present even for monochrome, so 0 is written there instead of
  // reading a depth that has no meaning.
  xWriteUnsignedExpGolomb(chromaFormat == CHROMA_400 ? 0 : nonNegative(pcSPS->getBitDepth(CHANNEL_CHROMA) - 8));
  // A POC width of 8 bits is coded as 4. The slice header writes its POC LSBs with this same
  // width, so the two must come from the same SPS.
  xWriteUnsignedExpGolomb(nonNegative(int(pcSPS->getBitsForPOC()) - 4));

  xWriteOneBit(1); // sps_sub_layer_ordering_info_present_flag
  for (uint32_t i = 0; i <= maxSubLayersMinus1; i++)
  {
    // The cast to int comes before the subtraction, so a size of 0 becomes -1 and is caught
    // instead of wrapping.
    xWriteUnsignedExpGolomb(nonNegative(int(pcSPS->getDpbSizeForLayer(i)) - 1));
    xWriteUnsignedExpGolomb(nonNegative(pcSPS->getReorderPictureCount(i)));
    xWriteUnsignedExpGolomb(pcSPS->getMaxLatencyIncreasePlus1(i));
  }

  // The syntax has a single CTB size, so a CTU with unequal sides could not be expressed.
  TCOM_ASSERT(pcSPS->getMaxCUWidth() == pcSPS->getMaxCUHeight());
  // Block sizes travel as a log2 minimum and a difference. An 8x8 minimum with 64x64 CTUs gives 3
  // - 3 = 0 here and 6 - 3 = 3 on the next line.
  xWriteUnsignedExpGolomb(nonNegative(pcSPS->getLog2MinCodingBlockSize() - 3));
  xWriteUnsignedExpGolomb(nonNegative(pcSPS->getLog2DiffMaxMinCodingBlockSize()));
  xWriteUnsignedExpGolomb(nonNegative(int(pcSPS->getQuadtreeTULog2MinSize()) - 2));
  // A maximum below the minimum turns negative in the cast and is stopped by nonNegative.
  xWriteUnsignedExpGolomb(nonNegative(int(pcSPS->getQuadtreeTULog2MaxSize() - pcSPS->getQuadtreeTULog2MinSize())));
  // The stored transform depths are one above the coded values, so a depth of 1 is written as 0
  // and a depth of 0 is rejected.
  xWriteUnsignedExpGolomb(nonNegative(int(pcSPS->getQuadtreeTUMaxDepthInter()) - 1));
  xWriteUnsignedExpGolomb(nonNegative(int(pcSPS->getQuadtreeTUMaxDepthIntra()) - 1));

  xWriteOneBit(pcSPS->getScalingListFlag() ? 1 : 0);
  if (pcSPS->getScalingListFlag())
  {
    // Scaling lists can be enabled without being sent: a 0 here makes a decoder fall back to the
    // default lists of H.265.
    xWriteOneBit(pcSPS->getScalingListPresentFlag() ? 1 : 0);
    if (pcSPS->getScalingListPresentFlag())
    {
      codeScalingListData(pcSPS->getScalingList());
    }
  }
  xWriteOneBit(pcSPS->getUseAMP() ? 1 : 0);
  xWriteOneBit(pcSPS->getUseSAO() ? 1 : 0);
  xWriteOneBit(pcSPS->getUsePCM() ? 1 : 0);
  if (pcSPS->getUsePCM())
  {
    // Four bits hold the depth minus one, so depths 1..16 fit; 8-bit PCM is written as 7.
    xWriteFixedLength(nonNegative(pcSPS->getPCMBitDepth(CHANNEL_LUMA) - 1), 4);
    xWriteFixedLength(chromaFormat == CHROMA_400 ? 0 : nonNegative(pcSPS->getPCMBitDepth(CHANNEL_CHROMA) - 1), 4);
    xWriteUnsignedExpGolomb(nonNegative(int(pcSPS->getPCMLog2MinSize()) - 3));
    xWriteUnsignedExpGolomb(nonNegative(int(pcSPS->getPCMLog2MaxSize() - pcSPS->getPCMLog2MinSize())));
    xWriteOneBit(pcSPS->getPCMFilterDisableFlag() ? 1 : 0);
  }

  const TComRPSList& rpsList = pcSPS->getRPSList();
  xWriteUnsignedExpGolomb(uint32_t(rpsList.getNumberOfReferencePictureSets()));
  for (int i = 0; i < rpsList.getNumberOfReferencePictureSets(); i++)
  {
    // The order of the sets matters, because a set may be predicted from the one before it and
    // slice headers refer to sets by index. Passing false tells codeStRefPicSet that the distance
    // to the reference set is not written.
    codeStRefPicSet(rpsList.getReferencePictureSet(i), false, i, rpsList);
  }

  xWriteOneBit(pcSPS->getLongTermRefsPresent() ? 1 : 0);
  if (pcSPS->getLongTermRefsPresent())
  {
    xWriteUnsignedExpGolomb(pcSPS->getNumLongTermRefPicSPS());
    for (uint32_t k = 0; k < pcSPS->getNumLongTermRefPicSPS(); k++)
    {
      // The field is as wide as the POC LSBs signalled earlier in this SPS. These entries are the
      // candidates that xFindLongTermPicInSps later searches for a slice.
      xWriteFixedLength(pcSPS->getLtRefPicPocLsbSps(k), pcSPS->getBitsForPOC());
      xWriteOneBit(pcSPS->getUsedByCurrPicLtSPSFlag(k) ? 1 : 0);
    }
  }
  xWriteOneBit(pcSPS->getSPSTemporalMVPEnabledFlag() ? 1 : 0);
  xWriteOneBit(pcSPS->getUseStrongIntraSmoothing() ? 1 : 0);

  xWriteOneBit(pcSPS->getVuiParametersPresentFlag() ? 1 : 0);
  if (pcSPS->getVuiParametersPresentFlag())
  {
    codeVuiParameters(&pcSPS->getVuiParameters(), pcSPS);
  }

  const TComSPSRExt& rext = pcSPS->getSpsRangeExtension();
  // When the range settings are at their defaults, one 0 bit replaces the whole extension and a
  // decoder infers the defaults.
  const bool rangeExtension = rext.settingsDifferFromDefaults();
  xWriteOneBit(rangeExtension ? 1 : 0); // sps_extension_present_flag
  if (rangeExtension)
  {
    xWriteOneBit(1);         // sps_range_extension_flag
    xWriteFixedLength(0, 7); // multilayer, 3D and SCC extension flags, sps_extension_4bits
    // The nine flags have no identifiers of their own, so their order alone tells a decoder which
    // is which.
    xWriteOneBit(rext.getTransformSkipRotationEnabledFlag() ? 1 : 0);
    xWriteOneBit(rext.getTransformSkipContextEnabledFlag() ? 1 : 0);
    xWriteOneBit(rext.getImplicitRdpcmEnabledFlag() ? 1 : 0);
    xWriteOneBit(rext.getExplicitRdpcmEnabledFlag() ? 1 : 0);
    xWriteOneBit(rext.getExtendedPrecisionProcessingFlag() ? 1 : 0);
    xWriteOneBit(rext.getIntraSmoothingDisabledFlag() ? 1 : 0);
    xWriteOneBit(rext.getHighPrecisionOffsetsEnabledFlag() ? 1 : 0);
    xWriteOneBit(rext.getPersistentRiceAdaptationEnabledFlag() ? 1 : 0);
    xWriteOneBit(rext.getCabacBypassAlignmentEnabledFlag() ? 1 : 0);
  }
  xWriteTrailingBits();
}

// pic_parameter_set_rbsp(), H.265 7.3.2.3.
void TEncCavlc::codePicParameterSet(const TComPPS* pcPPS)
{
  xWriteUnsignedExpGolomb(nonNegative(pcPPS->getPPSId()));
  xWriteUnsignedExpGolomb(nonNegative(pcPPS->getSPSId()));
  xWriteOneBit(pcPPS->getDependentSliceSegmentsEnabledFlag() ? 1 : 0);
  xWriteOneBit(pcPPS->getOutputFlagPresentFlag() ? 1 : 0);
  // The slice header writes exactly this many reserved zero bits, so this count fixes its layout.
  xWriteFixedLength(nonNegative(pcPPS->getNumExtraSliceHeaderBits()), 3);
  xWriteOneBit(pcPPS->getSignDataHidingEnabledFlag() ? 1 : 0);
  xWriteOneBit(pcPPS->getCabacInitPresentFlag() ? 1 : 0);
  // Defaults are coded minus one. A slice header compares its own counts with them and sends an
  // override when they differ.
  xWriteUnsignedExpGolomb(nonNegative(int(pcPPS->getNumRefIdxL0DefaultActive()) - 1));
  xWriteUnsignedExpGolomb(nonNegative(int(pcPPS->getNumRefIdxL1DefaultActive()) - 1));
  // An initial QP of 30 is stored and written as 4. Slice QPs are then coded relative to this
  // value plus 26.
  xWriteSignedExpGolomb(pcPPS->getPicInitQPMinus26());
  xWriteOneBit(pcPPS->getConstrainedIntraPred() ? 1 : 0);
  xWriteOneBit(pcPPS->getUseTransformSkip() ? 1 : 0);
  xWriteOneBit(pcPPS->getUseDQP() ? 1 : 0);
  if (pcPPS->getUseDQP())
  {
    xWriteUnsignedExpGolomb(pcPPS->getMaxCuDQPDepth());
  }
  // Both chroma offsets are written without looking at the chroma format.
  xWriteSignedExpGolomb(pcPPS->getQpOffset(COMPONENT_Cb));
  xWriteSignedExpGolomb(pcPPS->getQpOffset(COMPONENT_Cr));
  xWriteOneBit(pcPPS->getSliceChromaQpFlag() ? 1 : 0);
  xWriteOneBit(pcPPS->getUseWP() ? 1 : 0);
  xWriteOneBit(pcPPS->getWPBiPred() ? 1 : 0);
  xWriteOneBit(pcPPS->getTransquantBypassEnabledFlag() ? 1 : 0);
  xWriteOneBit(pcPPS->getTilesEnabledFlag() ? 1 : 0);
  xWriteOneBit(pcPPS->getEntropyCodingSyncEnabledFlag() ? 1 : 0);
  if (pcPPS->getTilesEnabledFlag())
  {
    xWriteUnsignedExpGolomb(nonNegative(pcPPS->getNumTileColumnsMinus1()));
    xWriteUnsignedExpGolomb(nonNegative(pcPPS->getNumTileRowsMinus1()));
    xWriteOneBit(pcPPS->getTileUniformSpacingFlag() ? 1 : 0);
    if (!pcPPS->getTileUniformSpacingFlag())
    {
      // Sizes are sent for every column but the last, which takes the rest of the picture width.
      // Three columns give two widths, each coded minus one; rows work the same way.
      for (int i = 0; i < pcPPS->getNumTileColumnsMinus1(); i++)
      {
        xWriteUnsignedExpGolomb(nonNegative(pcPPS->getTileColumnWidth(uint32_t(i)) - 1));
      }
      for (int i = 0; i < pcPPS->getNumTileRowsMinus1(); i++)
      {
        xWriteUnsignedExpGolomb(nonNegative(pcPPS->getTileRowHeight(uint32_t(i)) - 1));
      }
    }
    // Present whenever tiles are enabled (a decoder reads it even for a single tile).
    xWriteOneBit(pcPPS->getLoopFilterAcrossTilesEnabledFlag() ? 1 : 0);
  }
  xWriteOneBit(pcPPS->getLoopFilterAcrossSlicesEnabledFlag() ? 1 : 0);
  xWriteOneBit(pcPPS->getDeblockingFilterControlPresentFlag() ? 1 : 0);
  if (pcPPS->getDeblockingFilterControlPresentFlag())
  {
    // This flag decides whether slice headers carry their own deblocking override flag, so both
    // places must follow it.
    xWriteOneBit(pcPPS->getDeblockingFilterOverrideEnabledFlag() ? 1 : 0);
    xWriteOneBit(pcPPS->getPPSDeblockingFilterDisabledFlag() ? 1 : 0);
    if (!pcPPS->getPPSDeblockingFilterDisabledFlag())
    {
      // The offsets are held in units of two: a stored 3 stands for a beta offset of 6.
      xWriteSignedExpGolomb(pcPPS->getDeblockingFilterBetaOffsetDiv2());
      xWriteSignedExpGolomb(pcPPS->getDeblockingFilterTcOffsetDiv2());
    }
  }
  xWriteOneBit(pcPPS->getScalingListPresentFlag() ? 1 : 0);
  if (pcPPS->getScalingListPresentFlag())
  {
    codeScalingListData(pcPPS->getScalingList());
  }
  xWriteOneBit(pcPPS->getListsModificationPresentFlag() ? 1 : 0);
  xWriteUnsignedExpGolomb(pcPPS->getLog2ParallelMergeLevelMinus2());
  xWriteOneBit(pcPPS->getSliceHeaderExtensionPresentFlag() ? 1 : 0);

  const TComPPSRExt& rext = pcPPS->getPpsRangeExtension();
  // The transform-skip switch is passed in because the block-size element below is written only
  // when transform skip is on.
  const bool rangeExtension = rext.settingsDifferFromDefaults(pcPPS->getUseTransformSkip());
  xWriteOneBit(rangeExtension ? 1 : 0); // pps_extension_present_flag
  if (rangeExtension)
  {
    xWriteOneBit(1);         // pps_range_extension_flag
    xWriteFixedLength(0, 7); // multilayer, 3D and SCC extension flags, pps_extension_4bits
    if (pcPPS->getUseTransformSkip())
    {
      xWriteUnsignedExpGolomb(nonNegative(int(rext.getLog2MaxTransformSkipBlockSize()) - 2));
    }
    xWriteOneBit(rext.getCrossComponentPredictionEnabledFlag() ? 1 : 0);
    // An empty list stands for the feature being disabled. The slice header tests the same length
    // before writing its own chroma QP flag.
    const int listLen = rext.getChromaQpOffsetListLen();
    xWriteOneBit(listLen > 0 ? 1 : 0); // chroma_qp_offset_list_enabled_flag
    if (listLen > 0)
    {
      xWriteUnsignedExpGolomb(rext.getDiffCuChromaQpOffsetDepth());
      xWriteUnsignedExpGolomb(uint32_t(listLen - 1));
      // Entries are addressed from 1 up to and including listLen. A list of six is announced as 5
      // and followed by six Cb/Cr pairs.
      for (int cuChromaQpOffsetIdxPlus1 = 1; cuChromaQpOffsetIdxPlus1 <= listLen; cuChromaQpOffsetIdxPlus1++)
      {
        const TComChromaQpAdj& entry = rext.getChromaQpOffsetListEntry(cuChromaQpOffsetIdxPlus1);
        xWriteSignedExpGolomb(entry.iCbOffset);
        xWriteSignedExpGolomb(entry.iCrOffset);
      }
    }
    xWriteUnsignedExpGolomb(rext.getLog2SaoOffsetScale(CHANNEL_LUMA));
    xWriteUnsignedExpGolomb(rext.getLog2SaoOffsetScale(CHANNEL_CHROMA));
  }
  xWriteTrailingBits();
}

// scaling_list_data(), H.265 7.3.4.
void TEncCavlc::codeScalingListData(const TComScalingList& scalingList)
{
  for (uint32_t sizeId = 0; sizeId < SCALING_LIST_SIZE_NUM; sizeId++)
  {
    // H.265 codes just lists 0 and 3 for 32x32, hence the step of 3.
    const uint32_t step = sizeId == SCALING_LIST_32x32 ? 3 : 1;
    for (uint32_t listId = 0; listId < SCALING_LIST_NUM; listId += step)
    {
      const bool predModeFlag = scalingList.getScalingListPredModeFlag(sizeId, listId);
      xWriteOneBit(predModeFlag ? 1 : 0);
      if (!predModeFlag)
      {
        // A list that is not sent explicitly names an earlier list of the same size to copy; a
        // difference of 0 selects the default list.
        const uint32_t refListId = scalingList.getRefMatrixId(sizeId, listId);
        // A list may not refer forward, and the distance must divide evenly by the step. For
        // 32x32, list 3 taken from list 0 gives (3 - 0) / 3 = 1.
        TCOM_ASSERT(refListId <= listId && (listId - refListId) % step == 0);
        xWriteUnsignedExpGolomb((listId - refListId) / step); // scaling_list_pred_matrix_id_delta
      }
      else
      {
        xCodeOneScalingList(scalingList, sizeId, listId);
      }
    }
  }
}

// Codes one matrix as differences between neighbours along the diagonal scan, so that smooth
// matrices give small values.
void TEncCavlc::xCodeOneScalingList(const TComScalingList& scalingList, uint32_t sizeId, uint32_t listId)
{
  // The shift gives 16 coefficients for size 0, 64 for size 1 and 256 for size 2; the cap holds
  // the larger sizes to the coded matrix.
  const uint32_t coefNum = std::min<uint32_t>(MAX_MATRIX_COEF_NUM, 16u << (2 * sizeId));
  // Matrices above 8x8 are coded as 8x8 plus a DC value.
  const uint32_t log2BlockSide = sizeId == 0 ? 2 : 3;
  const uint32_t* scan = g_scanOrderTables[SCAN_UNGROUPED][SCAN_DIAGONAL][log2BlockSide][log2BlockSide];
  TCOM_ASSERT(scan != nullptr);
  const int* coef = scalingList.getScalingListAddress(sizeId, listId);

  int nextCoef = 8; // H.265 7.3.4: the prediction starts at 8
  if (sizeId >= 2)
  {
    const int dc = scalingList.getScalingListDC(sizeId, listId);
    xWriteSignedExpGolomb(dc - 8); // scaling_list_dc_coef_minus8
    // The DC value also becomes the predictor of the first coefficient. A DC of 16 is written as
    // 8, and a first coefficient of 16 then costs a difference of 0.
    nextCoef = dc;
  }
  for (uint32_t i = 0; i < coefNum; i++)
  {
    const int value = coef[scan[i]];
    // For entries in 1..255 one correction by 256 is enough. A value of 250 after 8 differs by
    // 242, which is sent as -14, and (8 - 14 + 256) % 256 gives 250 back.
    int delta = value - nextCoef;
    // scaling_list_delta_coef is -128..127; the decoder adds it modulo 256.
    if (delta > 127)
    {
      delta -= 256;
    }
    if (delta < -128)
    {
      delta += 256;
    }
    xWriteSignedExpGolomb(delta);
    // Prediction continues from the real coefficient, not from the wrapped difference, matching
    // what a decoder has rebuilt.
    nextCoef = value;
  }
}

void TEncCavlc::codeCuQpDelta(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  const int qpBdOffsetY = pcCU->getSlice()->getSPS()->getQpBDOffset(CHANNEL_LUMA);
  // With a bit-depth offset of 0, a difference of 30 becomes (30 + 78) % 52 - 26 = -22, which is
  // the same QP modulo 52. A difference of -5 gives 73 % 52 - 26 = -5 and stays as it is. The
  // added 78 keeps the dividend non-negative, since % in C++ keeps the sign of a negative one.
  const int dQp = pcCU->getQP(uiAbsPartIdx) - pcCU->predictQp(uiAbsPartIdx);
  // Wrapped into -(26 + o/2) .. 25 + o/2, as the decoder's modular QP reconstruction expects.
  const int wrapped = ((dQp + 78 + qpBdOffsetY + (qpBdOffsetY / 2)) % (52 + qpBdOffsetY)) - 26 - (qpBdOffsetY / 2);
  xWriteSignedExpGolomb(wrapped);
}

void TEncCavlc::codeSaoCtbParams(const SaoCtuParams&, const int*, const bool*, bool, bool, bool)
{
  // Per-CTU SAO parameters belong to the CABAC-coded slice data. The SAO switches in the SPS and
  // slice header are ordinary header bits and are written by this class.
  std::printf("only supported in CABAC");
  TCOM_ASSERT(0);
}

// CTU syntax is always CABAC-coded.
void TEncCavlc::codeMvpFlag(TComDataCU*, uint32_t, RefPicList)
{
  // Reaching this or one of the similar overrides below means that this writer is in use where a
  // CABAC coder is needed. The parameters are unnamed because nothing reads them.
  TCOM_ASSERT(0);
}
void TEncCavlc::codeTransquantBypassFlag(TComDataCU*, uint32_t)
{
  TCOM_ASSERT(0);
}
void TEncCavlc::codeCuSkipFlag(TComDataCU*, uint32_t)
{
  TCOM_ASSERT(0);
}
void TEncCavlc::codePuMergeFlag(TComDataCU*, uint32_t)
{
  TCOM_ASSERT(0);
}
void TEncCavlc::codePuMergeIdx(TComDataCU*, uint32_t)
{
  TCOM_ASSERT(0);
}
void TEncCavlc::codeSplitCuFlag(TComDataCU*, uint32_t, uint32_t)
{
  TCOM_ASSERT(0);
}
void TEncCavlc::codePartMode(TComDataCU*, uint32_t, uint32_t)
{
  TCOM_ASSERT(0);
}
void TEncCavlc::codePredModeFlag(TComDataCU*, uint32_t)
{
  TCOM_ASSERT(0);
}
void TEncCavlc::codePcmBlock(TComDataCU*, uint32_t)
{
  TCOM_ASSERT(0);
}
void TEncCavlc::codeSplitTransformFlag(uint32_t, uint32_t)
{
  TCOM_ASSERT(0);
}
void TEncCavlc::codeCbf(TComTU&, ColourComponent, bool)
{
  TCOM_ASSERT(0);
}
void TEncCavlc::codeRqtRootCbf(TComDataCU*, uint32_t)
{
  TCOM_ASSERT(0);
}
void TEncCavlc::codeZeroCbf(TComTU&, ChannelKind)
{
  TCOM_ASSERT(0);
}
void TEncCavlc::codeZeroRqtRootCbf(TComDataCU*, uint32_t)
{
  TCOM_ASSERT(0);
}
void TEncCavlc::codeIntraLumaModes(TComDataCU*, uint32_t, bool)
{
  TCOM_ASSERT(0);
}
void TEncCavlc::codeIntraChromaMode(TComDataCU*, uint32_t)
{
  TCOM_ASSERT(0);
}
void TEncCavlc::codeInterPredIdc(TComDataCU*, uint32_t)
{
  TCOM_ASSERT(0);
}
void TEncCavlc::codeRefIdx(TComDataCU*, uint32_t, RefPicList)
{
  TCOM_ASSERT(0);
}
void TEncCavlc::codeMotionVectorDifference(TComDataCU*, uint32_t, RefPicList)
{
  TCOM_ASSERT(0);
}
void TEncCavlc::codeCrossCompPred(TComTU&, ColourComponent)
{
  TCOM_ASSERT(0);
}
void TEncCavlc::codeCuChromaQpOffset(TComDataCU*, uint32_t)
{
  TCOM_ASSERT(0);
}
void TEncCavlc::codeCoeffNxN(TComTU&, Coefficient*, ColourComponent)
{
  TCOM_ASSERT(0);
}
void TEncCavlc::codeTransformSkipFlag(TComTU&, ColourComponent)
{
  TCOM_ASSERT(0);
}
void TEncCavlc::codeExplicitRdpcm(TComTU&, ColourComponent)
{
  TCOM_ASSERT(0);
}

/*
 * Turns a list of SEI messages into the bits of an SEI RBSP. Every payload is produced twice by
 * the same code: first into a bit counter, because its size must precede it in the stream, then
 * into the real output. The payload writers send their fields to whichever stream is currently
 * bound, so they must give the same result in both passes and must not keep state between them.
 * Which HRD-dependent fields exist, and how wide they are, comes from the SPS. A scalable nesting
 * message re-enters the list writer for the messages it contains.
 */
#include "SEIwrite.h"

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComSPS.h"
#include "TLibEncoder/TEncCavlc.h"

namespace
{
// The HRD values the SEI syntax depends on, as a decoder derives them from the active SPS: all
// flags are 0 when the SPS signals no HRD parameters.
struct HrdContext
{
  // This refers to the HRD parameters inside the SPS, so the SPS must outlive the context. The
  // field lengths are read through it even when all the flags below are false.
  const TComHRD& hrd;
  bool nal = false;
  bool vcl = false;
  bool subPic = false;
  bool subPicInPicTiming = false;
  uint32_t cpbCntMinus1 = 0; // of sub-layer 0

  explicit HrdContext(const TComSPS& sps) : hrd(sps.getVuiParameters().getHrdParameters())
  {
    const TComVUI& vui = sps.getVuiParameters();
    // HRD parameters count only if the VUI, its timing information and the HRD structure are all
    // signalled. Otherwise the flags keep their false defaults, whatever the HRD object holds.
    if (sps.getVuiParametersPresentFlag() && vui.getTimingInfo().getTimingInfoPresentFlag() &&
        vui.getHrdParametersPresentFlag())
    {
      nal = hrd.getNalHrdParametersPresentFlag();
      vcl = hrd.getVclHrdParametersPresentFlag();
      // Sub-picture parameters are meaningful only together with NAL or VCL parameters. The
      // picture timing flag depends on them in turn, so the order of these assignments matters.
      subPic = (nal || vcl) && hrd.getSubPicCpbParamsPresentFlag();
      subPicInPicTiming = subPic && hrd.getSubPicCpbParamsInPicTimingSEIFlag();
      cpbCntMinus1 = hrdCodedCpbCntMinus1(hrd, 0);
    }
  }
};

// Bits of a u(v) field sized from a bit depth: the depth rounded up to whole bytes.
uint32_t byteAlignedBits(int bitDepth)
{
  // A depth of 8 gives 8 bits, and a depth of 10 gives (17 >> 3) << 3 = 16 bits.
  return uint32_t(((bitDepth + 7) >> 3) << 3);
}
} // namespace

// The output must be byte aligned on entry. Padding is judged from the bit count of the bound
// stream, and the counter starts at zero, so a misaligned output could be padded differently from
// the counted payload and the size written before it would be wrong.
void SEIWriter::writeMessageList(TComBitIf& bs, const SEIMessageList& seiList, const TComSPS& sps, bool isNested)
{
  for (const SEI* sei : seiList)
  {
    // The counting pass uses a fresh counter for each message, so the count covers this payload
    // alone, including its padding.
    TComBitCounter counter;
    bindBitstream(&counter);
    xWritePayload(counter, *sei, sps);
    const uint32_t payload_data_num_bits = counter.getWrittenBitCount();
    // The size is coded in bytes. The padding at the end of the payload writer is what makes this
    // hold.
    TCOM_ASSERT(0 == payload_data_num_bits % 8);

    // The counting pass left the counter bound, so the output has to be bound again before the
    // type, the size and the payload are written.
    bindBitstream(&bs);
    uint32_t payloadType = uint32_t(sei->getPayloadType());
    // Type and size use the same open-ended code: one 0xFF byte for each full 255, then the
    // remainder. The final byte is written even when it is zero, so 255 becomes FF 00; a size of
    // 600 becomes FF FF 5A.
    for (; payloadType >= 0xFF; payloadType -= 0xFF)
    {
      xWriteFixedLength(0xFF, 8); // ff_byte
    }
    xWriteFixedLength(payloadType, 8); // last_payload_type_byte
    uint32_t payloadSize = payload_data_num_bits / 8;
    for (; payloadSize >= 0xFF; payloadSize -= 0xFF)
    {
      xWriteFixedLength(0xFF, 8);
    }
    xWriteFixedLength(payloadSize, 8); // last_payload_size_byte

    xWritePayload(bs, *sei, sps);
  }
  // Only the outermost list ends the RBSP. A nested list lies inside the payload of its parent,
  // whose own padding and trailing bits close it.
  if (!isNested)
  {
    xWriteTrailingBits();
  }
}

// Selects the writer by payload type and then pads. The casts are unchecked, so a message's
// reported type must match its class. The stream parameter must be the one currently bound; it is
// handed on only for nesting, which has to bind it again.
void SEIWriter::xWritePayload(TComBitIf& bs, const SEI& sei, const TComSPS& sps)
{
  switch (sei.getPayloadType())
  {
  case SEI::BUFFERING_PERIOD: xWriteBufferingPeriod(static_cast<const SEIBufferingPeriod&>(sei), sps); break;
  case SEI::PICTURE_TIMING: xWritePicTiming(static_cast<const SEIPictureTiming&>(sei), sps); break;
  case SEI::RECOVERY_POINT: xWriteRecoveryPoint(static_cast<const SEIRecoveryPoint&>(sei)); break;
  case SEI::TONE_MAPPING_INFO: xWriteToneMappingInfo(static_cast<const SEIToneMappingInfo&>(sei)); break;
  case SEI::FRAME_PACKING: xWriteFramePackingArrangement(static_cast<const SEIFramePacking&>(sei)); break;
  case SEI::DISPLAY_ORIENTATION: xWriteDisplayOrientation(static_cast<const SEIDisplayOrientation&>(sei)); break;
  case SEI::SOP_DESCRIPTION: xWriteStructureOfPicturesInfo(static_cast<const SEISOPDescription&>(sei)); break;
  case SEI::ACTIVE_PARAMETER_SETS: xWriteActiveParameterSets(static_cast<const SEIActiveParameterSets&>(sei)); break;
  case SEI::DECODING_UNIT_INFO: xWriteDecodingUnitInfo(static_cast<const SEIDecodingUnitInfo&>(sei), sps); break;
  case SEI::TEMPORAL_LEVEL0_INDEX:
    xWriteTemporalSubLayerZeroIdx(static_cast<const SEITemporalLevel0Index&>(sei));
    break;
  case SEI::DECODED_PICTURE_HASH: xWriteDecodedPictureHash(static_cast<const SEIDecodedPictureHash&>(sei), sps); break;
  case SEI::SCALABLE_NESTING: xWriteScalableNesting(bs, static_cast<const SEIScalableNesting&>(sei), sps); break;
  case SEI::REGION_REFRESH_INFO: xWriteRegionRefreshInfo(static_cast<const SEIGradualDecodingRefreshInfo&>(sei)); break;
  case SEI::NO_DISPLAY: xWriteNoDisplay(static_cast<const SEINoDisplay&>(sei)); break;
  case SEI::TIME_CODE: xWriteTimeCode(static_cast<const SEITimeCode&>(sei)); break;
  case SEI::MASTERING_DISPLAY_COLOUR_VOLUME:
    xWriteMasteringDisplayColourVolume(static_cast<const SEIMasteringDisplayColourVolume&>(sei));
    break;
  case SEI::SEGM_RECT_FRAME_PACKING:
    xWriteSegmentedRectFramePacking(static_cast<const SEISegmentedRectFramePacking&>(sei));
    break;
  case SEI::TEMP_MOTION_CONSTRAINED_TILE_SETS:
    xWriteTemporalMotionConstrainedTileSets(static_cast<const SEITempMotionConstrainedTileSets&>(sei));
    break;
  case SEI::CHROMA_RESAMPLING_FILTER_HINT:
    xWriteChromaResamplingFilterHint(static_cast<const SEIChromaResamplingFilterHint&>(sei));
    break;
  case SEI::KNEE_FUNCTION_INFO: xWriteKneeFunctionInfo(static_cast<const SEIKneeFunctionInfo&>(sei)); break;
  case SEI::COLOUR_REMAPPING_INFO: xWriteColourRemappingInfo(static_cast<const SEIColourRemappingInfo&>(sei)); break;
  // A new message type needs a case here, otherwise it ends in this assertion.
  default: TCOM_ASSERT(!"Trying to write unhandled SEI message");
  }
  xPadPayloadToByte();
}

// An aligned payload gets no extra bits. Otherwise a 1 marks the end of the data and zeros fill
// the byte: 13 bits are followed by 1, 0, 0.
void SEIWriter::xPadPayloadToByte()
{
  if (m_pcBitIf->getWrittenBitCount() % 8 != 0)
  {
    xWriteOneBit(1); // payload_bit_equal_to_one
    while (m_pcBitIf->getWrittenBitCount() % 8 != 0)
    {
      xWriteOneBit(0); // payload_bit_equal_to_zero
    }
  }
}

// buffering_period(), H.265 D.2.2.
void SEIWriter::xWriteBufferingPeriod(const SEIBufferingPeriod& sei, const TComSPS& sps)
{
  // The context decides which fields exist. With no HRD signalled the initial delay loops write
  // nothing, but the removal delay delta is still coded.
  const HrdContext ctx(sps);
  const uint32_t auCpbRemovalDelayBits = ctx.hrd.getCpbRemovalDelayLengthMinus1() + 1;
  xWriteUnsignedExpGolomb(sei.m_bpSeqParameterSetId);
  // irap_cpb_params_present_flag is absent (so 0) with sub-picture parameters.
  const bool irapCpbParams = !ctx.subPic && sei.m_irapCpbParamsPresentFlag;
  if (!ctx.subPic)
  {
    xWriteOneBit(irapCpbParams ? 1 : 0);
  }
  if (irapCpbParams)
  {
    xWriteFixedLength(sei.m_cpbDelayOffset, auCpbRemovalDelayBits);
    xWriteFixedLength(sei.m_dpbDelayOffset, ctx.hrd.getDpbOutputDelayLengthMinus1() + 1);
  }
  xWriteOneBit(sei.m_concatenationFlag ? 1 : 0);
  // The delay delta is coded minus one. Zero would wrap to the largest unsigned value, hence the
  // check before the subtraction.
  TCOM_ASSERT(sei.m_auCpbRemovalDelayDelta >= 1);
  xWriteFixedLength(sei.m_auCpbRemovalDelayDelta - 1, auCpbRemovalDelayBits);

  const uint32_t initialDelayBits = ctx.hrd.getInitialCpbRemovalDelayLengthMinus1() + 1;
  // Index 0 is the NAL parameter set and index 1 the VCL set. This order is both the bitstream
  // order and the second index of the delay arrays.
  for (int nalOrVcl = 0; nalOrVcl < NUM_HRD_KINDS; nalOrVcl++)
  {
    if ((nalOrVcl == 0 && ctx.nal) || (nalOrVcl == 1 && ctx.vcl))
    {
      // The SPS sets the loop bound while the message arrays have a fixed size, so the bound is
      // checked before they are indexed.
      TCOM_ASSERT(ctx.cpbCntMinus1 < uint32_t(SEI_MAX_CPB_CNT));
      for (uint32_t i = 0; i <= ctx.cpbCntMinus1; i++)
      {
        xWriteFixedLength(sei.m_initialCpbRemovalDelay[i][nalOrVcl], initialDelayBits);
        xWriteFixedLength(sei.m_initialCpbRemovalDelayOffset[i][nalOrVcl], initialDelayBits);
        // The alternative delays are sent either because sub-picture parameters are in use or
        // because the IRAP flag was written as 1. Testing the local flag rather than the message
        // field keeps this consistent with what was actually written above.
        if (ctx.subPic || irapCpbParams)
        {
          xWriteFixedLength(sei.m_initialAltCpbRemovalDelay[i][nalOrVcl], initialDelayBits);
          xWriteFixedLength(sei.m_initialAltCpbRemovalDelayOffset[i][nalOrVcl], initialDelayBits);
        }
      }
    }
  }
}

// pic_timing(), H.265 D.2.3.
void SEIWriter::xWritePicTiming(const SEIPictureTiming& sei, const TComSPS& sps)
{
  const HrdContext ctx(sps);
  // These fields depend on the VUI alone, so they can be present in a stream without HRD
  // parameters.
  if (sps.getVuiParametersPresentFlag() && sps.getVuiParameters().getFrameFieldInfoPresentFlag())
  {
    xWriteFixedLength(sei.m_picStruct, 4);
    xWriteFixedLength(sei.m_sourceScanType, 2);
    xWriteOneBit(sei.m_duplicateFlag ? 1 : 0);
  }
  // The rest of the message consists of HRD delays. Without NAL or VCL parameters it ends here,
  // and the payload is empty if the frame-field part was absent too.
  if (!(ctx.nal || ctx.vcl))
  {
    return;
  }
  TCOM_ASSERT(sei.m_auCpbRemovalDelay >= 1);
  xWriteFixedLength(sei.m_auCpbRemovalDelay - 1, ctx.hrd.getCpbRemovalDelayLengthMinus1() + 1);
  xWriteFixedLength(sei.m_picDpbOutputDelay, ctx.hrd.getDpbOutputDelayLengthMinus1() + 1);
  if (ctx.subPic)
  {
    xWriteFixedLength(sei.m_picDpbOutputDuDelay, ctx.hrd.getDpbOutputDelayDuLengthMinus1() + 1);
  }
  // Decoding unit data appears here only if the SPS places it in picture timing. The decoding unit
  // information writer tests the same flag the other way round, so the removal delay is carried in
  // one of the two messages.
  if (ctx.subPicInPicTiming)
  {
    const uint32_t duIncrementBits = ctx.hrd.getDuCpbRemovalDelayLengthMinus1() + 1;
    xWriteUnsignedExpGolomb(sei.m_numDecodingUnitsMinus1);
    xWriteOneBit(sei.m_duCommonCpbRemovalDelayFlag ? 1 : 0);
    // With the common flag set, one increment serves the whole picture and the loop below writes
    // only NAL unit counts.
    if (sei.m_duCommonCpbRemovalDelayFlag)
    {
      xWriteFixedLength(sei.m_duCommonCpbRemovalDelayIncrementMinus1, duIncrementBits);
    }
    TCOM_ASSERT(sei.m_numNalusInDuMinus1.size() > sei.m_numDecodingUnitsMinus1);
    for (uint32_t i = 0; i <= sei.m_numDecodingUnitsMinus1; i++)
    {
      xWriteUnsignedExpGolomb(sei.m_numNalusInDuMinus1[i]);
      // The last decoding unit has no increment. Three units without the common flag give three
      // NAL unit counts and two increments, so the increment vector may be one shorter than the
      // count vector.
      if (!sei.m_duCommonCpbRemovalDelayFlag && i < sei.m_numDecodingUnitsMinus1)
      {
        TCOM_ASSERT(i < sei.m_duCpbRemovalDelayIncrementMinus1.size());
        xWriteFixedLength(sei.m_duCpbRemovalDelayIncrementMinus1[i], duIncrementBits);
      }
    }
  }
}

void SEIWriter::xWriteRecoveryPoint(const SEIRecoveryPoint& sei)
{
  // The count is signed because the recovery point may precede the current picture in output
  // order.
  xWriteSignedExpGolomb(sei.m_recoveryPocCnt);
  xWriteOneBit(sei.m_exactMatchFlag ? 1 : 0);
  xWriteOneBit(sei.m_brokenLinkFlag ? 1 : 0);
}

void SEIWriter::xWriteToneMappingInfo(const SEIToneMappingInfo& sei)
{
  xWriteUnsignedExpGolomb(sei.m_toneMapId);
  xWriteOneBit(sei.m_toneMapCancelFlag ? 1 : 0);
  // A cancelling message consists of the identifier and the flag only; the remaining members are
  // not looked at.
  if (sei.m_toneMapCancelFlag)
  {
    return;
  }
  xWriteOneBit(sei.m_toneMapPersistenceFlag ? 1 : 0);
  xWriteFixedLength(nonNegative(sei.m_codedDataBitDepth), 8);
  xWriteFixedLength(nonNegative(sei.m_targetBitDepth), 8);
  xWriteUnsignedExpGolomb(sei.m_modelId);
  // The model number selects the layout of the rest, so a reader can parse it only after the
  // number itself has been coded.
  switch (sei.m_modelId)
  {
  case 0:
    xWriteFixedLength(uint32_t(sei.m_minValue), 32);
    xWriteFixedLength(uint32_t(sei.m_maxValue), 32);
    break;
  case 1:
    xWriteFixedLength(uint32_t(sei.m_sigmoidMidpoint), 32);
    xWriteFixedLength(uint32_t(sei.m_sigmoidWidth), 32);
    break;
  case 2:
  {
    // There is one interval start for each target value, and its width follows the coded depth. A
    // target depth of 8 with a coded depth of 10 gives 256 entries of 16 bits.
    const uint32_t num = 1u << sei.m_targetBitDepth;
    TCOM_ASSERT(sei.m_startOfCodedInterval.size() >= num);
    for (uint32_t i = 0; i < num; i++)
    {
      xWriteFixedLength(nonNegative(sei.m_startOfCodedInterval[i]), byteAlignedBits(sei.m_codedDataBitDepth));
    }
    break;
  }
  case 3:
  {
    xWriteFixedLength(nonNegative(sei.m_numPivots), 16);
    const size_t numPivots = size_t(sei.m_numPivots);
    TCOM_ASSERT(sei.m_codedPivotValue.size() >= numPivots && sei.m_targetPivotValue.size() >= numPivots);
    for (size_t i = 0; i < numPivots; i++)
    {
      // The two halves of a pivot can differ in width: the first is sized by the coded depth, the
      // second by the target depth.
      xWriteFixedLength(nonNegative(sei.m_codedPivotValue[i]), byteAlignedBits(sei.m_codedDataBitDepth));
      xWriteFixedLength(nonNegative(sei.m_targetPivotValue[i]), byteAlignedBits(sei.m_targetBitDepth));
    }
    break;
  }
  case 4:
    xWriteFixedLength(nonNegative(sei.m_cameraIsoSpeedIdc), 8);
    // The value 255 is an escape: the speed follows explicitly in 32 bits. The exposure index
    // below works the same way.
    if (sei.m_cameraIsoSpeedIdc == 255) // EXTENDED_ISO
    {
      xWriteFixedLength(uint32_t(sei.m_cameraIsoSpeedValue), 32);
    }
    xWriteFixedLength(nonNegative(sei.m_exposureIndexIdc), 8);
    if (sei.m_exposureIndexIdc == 255)
    {
      xWriteFixedLength(uint32_t(sei.m_exposureIndexValue), 32);
    }
    xWriteOneBit(sei.m_exposureCompensationValueSignFlag ? 1 : 0);
    xWriteFixedLength(nonNegative(sei.m_exposureCompensationValueNumerator), 16);
    xWriteFixedLength(nonNegative(sei.m_exposureCompensationValueDenomIdc), 16);
    xWriteFixedLength(uint32_t(sei.m_refScreenLuminanceWhite), 32);
    xWriteFixedLength(uint32_t(sei.m_extendedRangeWhiteLevel), 32);
    xWriteFixedLength(nonNegative(sei.m_nominalBlackLevelLumaCodeValue), 16);
    xWriteFixedLength(nonNegative(sei.m_nominalWhiteLevelLumaCodeValue), 16);
    xWriteFixedLength(nonNegative(sei.m_extendedWhiteLevelLumaCodeValue), 16);
    break;
  default: TCOM_ASSERT(!"Undefined SEIToneMapModelId");
  }
}

void SEIWriter::xWriteFramePackingArrangement(const SEIFramePacking& sei)
{
  xWriteUnsignedExpGolomb(sei.m_arrangementId);
  xWriteOneBit(sei.m_arrangementCancelFlag ? 1 : 0);
  if (!sei.m_arrangementCancelFlag)
  {
    xWriteFixedLength(nonNegative(sei.m_arrangementType), 7);
    xWriteOneBit(sei.m_quincunxSamplingFlag ? 1 : 0);
    xWriteFixedLength(nonNegative(sei.m_contentInterpretationType), 6);
    xWriteOneBit(sei.m_spatialFlippingFlag ? 1 : 0);
    xWriteOneBit(sei.m_frame0FlippedFlag ? 1 : 0);
    xWriteOneBit(sei.m_fieldViewsFlag ? 1 : 0);
    xWriteOneBit(sei.m_currentFrameIsFrame0Flag ? 1 : 0);
    xWriteOneBit(sei.m_frame0SelfContainedFlag ? 1 : 0);
    xWriteOneBit(sei.m_frame1SelfContainedFlag ? 1 : 0);
    // Grid positions are left out for quincunx sampling and for arrangement type 5, where the
    // frames alternate in time instead of sharing a picture.
    if (!sei.m_quincunxSamplingFlag && sei.m_arrangementType != 5)
    {
      xWriteFixedLength(nonNegative(sei.m_frame0GridPositionX), 4);
      xWriteFixedLength(nonNegative(sei.m_frame0GridPositionY), 4);
      xWriteFixedLength(nonNegative(sei.m_frame1GridPositionX), 4);
      xWriteFixedLength(nonNegative(sei.m_frame1GridPositionY), 4);
    }
    xWriteFixedLength(nonNegative(sei.m_arrangementReservedByte), 8);
    xWriteOneBit(sei.m_arrangementPersistenceFlag ? 1 : 0);
  }
  // This flag stands outside the cancel condition, so it is written for cancelling messages as
  // well.
  xWriteOneBit(sei.m_upsampledAspectRatioFlag ? 1 : 0);
}

void SEIWriter::xWriteDisplayOrientation(const SEIDisplayOrientation& sei)
{
  xWriteOneBit(sei.m_cancelFlag ? 1 : 0);
  if (!sei.m_cancelFlag)
  {
    xWriteOneBit(sei.m_horFlip ? 1 : 0);
    xWriteOneBit(sei.m_verFlip ? 1 : 0);
    xWriteFixedLength(sei.m_anticlockwiseRotation, 16);
    xWriteOneBit(sei.m_persistenceFlag ? 1 : 0);
  }
}

void SEIWriter::xWriteStructureOfPicturesInfo(const SEISOPDescription& sei)
{
  // The entry arrays have a fixed size, so the count is checked before the loop. It is coded minus
  // one, which means that at least one entry is written.
  TCOM_ASSERT(sei.m_numEntriesInSopMinus1 < uint32_t(MAX_SOP_ENTRIES));
  xWriteUnsignedExpGolomb(sei.m_sopSeqParameterSetId);
  xWriteUnsignedExpGolomb(sei.m_numEntriesInSopMinus1);
  for (uint32_t i = 0; i <= sei.m_numEntriesInSopMinus1; i++)
  {
    xWriteFixedLength(sei.m_sopVclNut[i], 6);
    xWriteFixedLength(sei.m_sopTemporalId[i], 3);
    // IDR pictures have no short-term reference picture set, so no index is coded for them.
    if (sei.m_sopVclNut[i] != NAL_UNIT_CODED_SLICE_IDR_W_RADL && sei.m_sopVclNut[i] != NAL_UNIT_CODED_SLICE_IDR_N_LP)
    {
      xWriteUnsignedExpGolomb(nonNegative(sei.m_sopShortTermRpsIdx[i]));
    }
    // A POC delta is relative to the preceding entry, so the first entry has none. Four entries
    // carry three deltas.
    if (i > 0)
    {
      xWriteSignedExpGolomb(sei.m_sopPocDelta[i]);
    }
  }
}

void SEIWriter::xWriteActiveParameterSets(const SEIActiveParameterSets& sei)
{
  xWriteFixedLength(nonNegative(sei.m_activeVideoParameterSetId), 4);
  xWriteOneBit(sei.m_selfContainedCvsFlag ? 1 : 0);
  xWriteOneBit(sei.m_noParameterSetUpdateFlag ? 1 : 0);
  xWriteUnsignedExpGolomb(nonNegative(sei.numSpsIdsMinus1));
  // The count comes from one member and the identifiers from the vector, so the two must agree
  // exactly. A surplus or missing identifier would shift all the bits that follow.
  TCOM_ASSERT(sei.activeSeqParameterSetId.size() == size_t(sei.numSpsIdsMinus1 + 1));
  for (const int32_t spsId : sei.activeSeqParameterSetId)
  {
    xWriteUnsignedExpGolomb(nonNegative(spsId));
  }
}

void SEIWriter::xWriteDecodingUnitInfo(const SEIDecodingUnitInfo& sei, const TComSPS& sps)
{
  const HrdContext ctx(sps);
  xWriteUnsignedExpGolomb(sei.m_decodingUnitIdx);
  // The removal delay increment is sent here only when picture timing does not already carry the
  // decoding unit delays.
  if (!ctx.subPicInPicTiming)
  {
    xWriteFixedLength(sei.m_duSptCpbRemovalDelayIncrement, ctx.hrd.getDuCpbRemovalDelayLengthMinus1() + 1);
  }
  xWriteOneBit(sei.m_dpbOutputDuDelayPresentFlag ? 1 : 0);
  if (sei.m_dpbOutputDuDelayPresentFlag)
  {
    xWriteFixedLength(sei.m_picSptDpbOutputDuDelay, ctx.hrd.getDpbOutputDelayDuLengthMinus1() + 1);
  }
}

void SEIWriter::xWriteTemporalSubLayerZeroIdx(const SEITemporalLevel0Index& sei)
{
  xWriteFixedLength(sei.m_temporalSubLayerZeroIdx, 8);
  xWriteFixedLength(sei.m_irapPicId, 8);
}

void SEIWriter::xWriteDecodedPictureHash(const SEIDecodedPictureHash& sei, const TComSPS& sps)
{
  // The table is indexed by the hash type, so its order must follow the enumeration. MD5 over
  // three planes needs 3 * 16 = 48 digest bytes, CRC needs 6 and the checksum 12.
  static constexpr size_t bytesPerPlane[] = {16, 2, 4}; // MD5, CRC, checksum
  // The range check has to come first, because the next check uses the type as an array index.
  TCOM_ASSERT(sei.m_hashType >= SEIDecodedPictureHash::HASHTYPE_MD5 &&
              sei.m_hashType <= SEIDecodedPictureHash::HASHTYPE_CHECKSUM);
  // A decoder reads one digest per plane of the active SPS's chroma format.
  TCOM_ASSERT(sei.m_digest.size() == bytesPerPlane[sei.m_hashType] * validComponentCount(sps.getChromaFormatIdc()));
  xWriteFixedLength(uint32_t(sei.m_hashType), 8);
  for (const uint8_t byte : sei.m_digest)
  {
    xWriteFixedLength(byte, 8);
  }
}

// Writes the scope to which the nested messages apply, then the messages themselves. In the
// counting pass the stream parameter is the outer counter, so the nested messages add to the size
// of this payload.
void SEIWriter::xWriteScalableNesting(TComBitIf& bs, const SEIScalableNesting& sei, const TComSPS& sps)
{
  xWriteOneBit(sei.m_bitstreamSubsetFlag ? 1 : 0);
  xWriteOneBit(sei.m_nestingOpFlag ? 1 : 0);
  if (sei.m_nestingOpFlag)
  {
    TCOM_ASSERT(sei.m_nestingNumOpsMinus1 < uint32_t(MAX_NESTING_NUM_OPS));
    xWriteOneBit(sei.m_defaultOpFlag ? 1 : 0);
    xWriteUnsignedExpGolomb(sei.m_nestingNumOpsMinus1);
    // With the default flag set, entry 0 is implied and not written. If the count minus one is
    // then 0, the loop writes nothing.
    for (uint32_t i = sei.m_defaultOpFlag ? 1 : 0; i <= sei.m_nestingNumOpsMinus1; i++)
    {
      xWriteFixedLength(sei.m_nestingMaxTemporalIdPlus1[i], 3);
      xWriteUnsignedExpGolomb(sei.m_nestingOpIdx[i]);
    }
  }
  else
  {
    xWriteOneBit(sei.m_allLayersFlag ? 1 : 0);
    // When the messages apply to all layers, neither a temporal limit nor a layer list is needed.
    if (!sei.m_allLayersFlag)
    {
      TCOM_ASSERT(sei.m_nestingNumLayersMinus1 < uint32_t(MAX_NESTING_NUM_LAYER));
      xWriteFixedLength(sei.m_nestingNoOpMaxTemporalIdPlus1, 3);
      xWriteUnsignedExpGolomb(sei.m_nestingNumLayersMinus1);
      for (uint32_t i = 0; i <= sei.m_nestingNumLayersMinus1; i++)
      {
        xWriteFixedLength(sei.m_nestingLayerId[i], 6);
      }
    }
  }
  // Nested messages must begin on a byte boundary, since their sizes are counted from zero. Only
  // zeros are used here, unlike the padding at the end of a payload.
  while (m_pcBitIf->getWrittenBitCount() % 8 != 0)
  {
    xWriteOneBit(0); // nesting_zero_bit
  }
  // The call binds its own counters and finally this stream again, so the caller's padding goes to
  // the right place. With an empty list the binding does not change.
  writeMessageList(bs, sei.m_nestedSEIs, sps, true);
}

void SEIWriter::xWriteRegionRefreshInfo(const SEIGradualDecodingRefreshInfo& sei)
{
  xWriteOneBit(sei.m_refreshedRegionFlag ? 1 : 0);
}

// The presence of the message is its whole meaning. With no bits written there is nothing to pad,
// and the payload size is coded as 0.
void SEIWriter::xWriteNoDisplay(const SEINoDisplay&) {}

void SEIWriter::xWriteTimeCode(const SEITimeCode& sei)
{
  TCOM_ASSERT(sei.m_numClockTs <= uint32_t(MAX_TIMECODE_SEI_SETS));
  xWriteFixedLength(sei.m_numClockTs, 2);
  for (uint32_t i = 0; i < sei.m_numClockTs; i++)
  {
    const TimeCodeSet& ts = sei.m_timeSetArray[i];
    xWriteOneBit(ts.clockTimestampFlag ? 1 : 0);
    // A set without a timestamp takes a single bit, but it still counts towards the number of
    // sets.
    if (!ts.clockTimestampFlag)
    {
      continue;
    }
    xWriteOneBit(ts.unitsFieldBasedFlag ? 1 : 0);
    xWriteFixedLength(nonNegative(ts.countingType), 5);
    xWriteOneBit(ts.fullTimestampFlag ? 1 : 0);
    xWriteOneBit(ts.discontinuityFlag ? 1 : 0);
    xWriteOneBit(ts.cntDroppedFlag ? 1 : 0);
    xWriteFixedLength(nonNegative(ts.nFrames), 9);
    // A full timestamp carries seconds, minutes and hours unconditionally. The partial form nests
    // them, so minutes can be sent only with seconds, and hours only with minutes.
    if (ts.fullTimestampFlag)
    {
      xWriteFixedLength(nonNegative(ts.secondsValue), 6);
      xWriteFixedLength(nonNegative(ts.minutesValue), 6);
      xWriteFixedLength(nonNegative(ts.hoursValue), 5);
    }
    else
    {
      xWriteOneBit(ts.secondsFlag ? 1 : 0);
      if (ts.secondsFlag)
      {
        xWriteFixedLength(nonNegative(ts.secondsValue), 6);
        xWriteOneBit(ts.minutesFlag ? 1 : 0);
        if (ts.minutesFlag)
        {
          xWriteFixedLength(nonNegative(ts.minutesValue), 6);
          xWriteOneBit(ts.hoursFlag ? 1 : 0);
          if (ts.hoursFlag)
          {
            xWriteFixedLength(nonNegative(ts.hoursValue), 5);
          }
        }
      }
    }
    xWriteFixedLength(nonNegative(ts.timeOffsetLength), 5);
    // A length of 0 means that no offset is coded, and it also keeps the shift by length minus one
    // valid.
    if (ts.timeOffsetLength > 0)
    {
      // i(v): two's complement in timeOffsetLength bits; the value must fit its signed range.
      const int64_t half = int64_t(1) << (ts.timeOffsetLength - 1);
      TCOM_ASSERT(ts.timeOffsetValue >= -half && ts.timeOffsetValue < half);
      // The mask drops the sign extension. With a length of 5 the range is -16 to 15 and the mask
      // 31, so -3 is written as 29 (binary 11101).
      const uint32_t mask = uint32_t((uint64_t(1) << ts.timeOffsetLength) - 1);
      xWriteFixedLength(uint32_t(ts.timeOffsetValue) & mask, uint32_t(ts.timeOffsetLength));
    }
  }
}

void SEIWriter::xWriteMasteringDisplayColourVolume(const SEIMasteringDisplayColourVolume& sei)
{
  // The message has no optional fields: 12 bytes of primaries, 4 of white point and 8 of luminance
  // make a fixed payload of 24 bytes.
  for (int c = 0; c < 3; c++)
  {
    xWriteFixedLength(sei.values.primaries[c][0], 16);
    xWriteFixedLength(sei.values.primaries[c][1], 16);
  }
  xWriteFixedLength(sei.values.whitePoint[0], 16);
  xWriteFixedLength(sei.values.whitePoint[1], 16);
  xWriteFixedLength(sei.values.maxLuminance, 32);
  xWriteFixedLength(sei.values.minLuminance, 32);
}

void SEIWriter::xWriteSegmentedRectFramePacking(const SEISegmentedRectFramePacking& sei)
{
  xWriteOneBit(sei.m_arrangementCancelFlag ? 1 : 0);
  // Cancelling reduces the message to one bit plus padding.
  if (!sei.m_arrangementCancelFlag)
  {
    xWriteFixedLength(nonNegative(sei.m_contentInterpretationType), 2);
    xWriteOneBit(sei.m_arrangementPersistenceFlag ? 1 : 0);
  }
}

void SEIWriter::xWriteTemporalMotionConstrainedTileSets(const SEITempMotionConstrainedTileSets& sei)
{
  xWriteOneBit(sei.m_mcAllTilesExactSampleValueMatchFlag ? 1 : 0);
  xWriteOneBit(sei.m_eachTileOneTileSetFlag ? 1 : 0);
  // When every tile is its own set, no rectangles need to be listed. One optional tier and level
  // serve them all, and the message ends here.
  if (sei.m_eachTileOneTileSetFlag)
  {
    xWriteOneBit(sei.m_maxMcsTierLevelIdcPresentFlag ? 1 : 0);
    if (sei.m_maxMcsTierLevelIdcPresentFlag)
    {
      xWriteOneBit(sei.m_maxMctTierFlag ? 1 : 0);
      xWriteFixedLength(nonNegative(sei.m_maxMctLevelIdc), 8);
    }
    return;
  }
  xWriteOneBit(sei.m_limitedTileSetDisplayFlag ? 1 : 0);
  // The number of sets is coded minus one, so an empty list cannot be expressed and would wrap in
  // the subtraction. The rectangle count below has the same limit.
  TCOM_ASSERT(!sei.m_tileSetData.empty());
  xWriteUnsignedExpGolomb(uint32_t(sei.m_tileSetData.size() - 1)); // num_sets_in_message_minus1
  for (const MctsTileSet& set : sei.m_tileSetData)
  {
    xWriteUnsignedExpGolomb(nonNegative(set.m_mctsId));
    if (sei.m_limitedTileSetDisplayFlag)
    {
      xWriteOneBit(set.m_displayTileSetFlag ? 1 : 0);
    }
    const int numRects = set.getNumberOfTileRects();
    TCOM_ASSERT(numRects > 0);
    xWriteUnsignedExpGolomb(uint32_t(numRects - 1)); // num_tile_rects_in_set_minus1
    for (int j = 0; j < numRects; j++)
    {
      // A rectangle is given by the tile indices of two opposite corners. The two vectors are read
      // in parallel and need an entry for each rectangle.
      xWriteUnsignedExpGolomb(nonNegative(set.m_top_left_tile_index[size_t(j)]));
      xWriteUnsignedExpGolomb(nonNegative(set.m_bottom_right_tile_index[size_t(j)]));
    }
    // The flag for a single set is sent only if exact matching was not already declared for all
    // tiles.
    if (!sei.m_mcAllTilesExactSampleValueMatchFlag)
    {
      xWriteOneBit(set.m_exactSampleValueMatchFlag ? 1 : 0);
    }
    xWriteOneBit(set.m_mctsTierLevelIdcPresentFlag ? 1 : 0);
    if (set.m_mctsTierLevelIdcPresentFlag)
    {
      xWriteOneBit(set.m_mctsTierFlag ? 1 : 0);
      xWriteFixedLength(nonNegative(set.m_mctsLevelIdc), 8);
    }
  }
}

void SEIWriter::xWriteChromaResamplingFilterHint(const SEIChromaResamplingFilterHint& sei)
{
  xWriteFixedLength(nonNegative(sei.m_verChromaFilterIdc), 8);
  xWriteFixedLength(nonNegative(sei.m_horChromaFilterIdc), 8);
  xWriteOneBit(sei.m_verFilteringFieldProcessingFlag ? 1 : 0);
  // Only the value 1 means that explicit filter coefficients follow. If neither direction uses it,
  // the message ends after its first three fields.
  if (sei.m_verChromaFilterIdc != 1 && sei.m_horChromaFilterIdc != 1)
  {
    return;
  }
  xWriteUnsignedExpGolomb(nonNegative(sei.m_targetFormatIdc));
  // Vertical filters come before horizontal ones. A direction that does not use explicit filters
  // is skipped without a zero count.
  for (int direction = 0; direction < 2; direction++)
  {
    const bool coded = direction == 0 ? sei.m_verChromaFilterIdc == 1 : sei.m_horChromaFilterIdc == 1;
    if (!coded)
    {
      continue;
    }
    const std::vector<std::vector<int32_t>>& filters = direction == 0 ? sei.m_verFilterCoeff : sei.m_horFilterCoeff;
    xWriteUnsignedExpGolomb(uint32_t(filters.size())); // num_vertical_filters / num_horizontal_filters
    for (const std::vector<int32_t>& coeffs : filters)
    {
      // The number of taps is coded minus one, so a filter needs at least one coefficient. A
      // filter of four taps writes 3 and then four signed values.
      TCOM_ASSERT(!coeffs.empty());
      xWriteUnsignedExpGolomb(uint32_t(coeffs.size() - 1)); // tap_length_minus1
      for (const int32_t coeff : coeffs)
      {
        xWriteSignedExpGolomb(coeff);
      }
    }
  }
}

void SEIWriter::xWriteKneeFunctionInfo(const SEIKneeFunctionInfo& sei)
{
  xWriteUnsignedExpGolomb(nonNegative(sei.m_kneeFunctionId));
  xWriteOneBit(sei.m_kneeFunctionCancelFlag ? 1 : 0);
  // A cancelled knee function needs only its identifier and the flag.
  if (sei.m_kneeFunctionCancelFlag)
  {
    return;
  }
  xWriteOneBit(sei.m_kneeFunctionPersistenceFlag ? 1 : 0);
  xWriteFixedLength(uint32_t(sei.m_inputDRange), 32);
  xWriteFixedLength(uint32_t(sei.m_inputDispLuminance), 32);
  xWriteFixedLength(uint32_t(sei.m_outputDRange), 32);
  xWriteFixedLength(uint32_t(sei.m_outputDispLuminance), 32);
  xWriteUnsignedExpGolomb(nonNegative(sei.m_numKneePointsMinus1));
  // The addition is done in size_t, after the member has been coded. Both coordinate vectors must
  // cover that many points; extra entries are ignored.
  const size_t numPoints = size_t(sei.m_numKneePointsMinus1) + 1;
  TCOM_ASSERT(sei.m_inputKneePoint.size() >= numPoints && sei.m_outputKneePoint.size() >= numPoints);
  for (size_t i = 0; i < numPoints; i++)
  {
    // Each coordinate takes 10 bits, so the range is 0 to 1023 and a point occupies 20 bits.
    xWriteFixedLength(nonNegative(sei.m_inputKneePoint[i]), 10);
    xWriteFixedLength(nonNegative(sei.m_outputKneePoint[i]), 10);
  }
}

// Writes one component's table of coded and target value pairs. The caller supplies the widths,
// because tables before and after the matrix work at different depths.
void SEIWriter::xWriteRemapLut(const std::vector<RemapLutPoint>& lut, int numValMinus1, uint32_t codedBits,
                               uint32_t targetBits)
{
  xWriteFixedLength(nonNegative(numValMinus1), 8);
  // A value of 0 means that no table is given, so no points are written and the vector may be
  // empty. The smallest table sent has a value of 1 and two points.
  if (numValMinus1 > 0)
  {
    TCOM_ASSERT(lut.size() > size_t(numValMinus1));
    for (int i = 0; i <= numValMinus1; i++)
    {
      xWriteFixedLength(nonNegative(lut[size_t(i)].codedValue), codedBits);
      xWriteFixedLength(nonNegative(lut[size_t(i)].targetValue), targetBits);
    }
  }
}

void SEIWriter::xWriteColourRemappingInfo(const SEIColourRemappingInfo& sei)
{
  xWriteUnsignedExpGolomb(sei.m_colourRemapId);
  xWriteOneBit(sei.m_colourRemapCancelFlag ? 1 : 0);
  if (sei.m_colourRemapCancelFlag)
  {
    return;
  }
  xWriteOneBit(sei.m_colourRemapPersistenceFlag ? 1 : 0);
  xWriteOneBit(sei.m_colourRemapVideoSignalInfoPresentFlag ? 1 : 0);
  if (sei.m_colourRemapVideoSignalInfoPresentFlag)
  {
    xWriteOneBit(sei.m_colourRemapFullRangeFlag ? 1 : 0);
    xWriteFixedLength(nonNegative(sei.m_colourRemapPrimaries), 8);
    xWriteFixedLength(nonNegative(sei.m_colourRemapTransferFunction), 8);
    xWriteFixedLength(nonNegative(sei.m_colourRemapMatrixCoefficients), 8);
  }
  xWriteFixedLength(nonNegative(sei.m_colourRemapInputBitDepth), 8);
  xWriteFixedLength(nonNegative(sei.m_colourRemapBitDepth), 8);
  // The first tables map from input depth to output depth. With depths of 8 and 10, their pairs
  // take 8 and 16 bits, while both halves take 16 bits in the tables after the matrix.
  const uint32_t inputBits = byteAlignedBits(sei.m_colourRemapInputBitDepth);
  const uint32_t outputBits = byteAlignedBits(sei.m_colourRemapBitDepth);
  for (int c = 0; c < MAX_NUM_COMPONENT; c++)
  {
    xWriteRemapLut(sei.m_preLut[c], sei.m_preLutNumValMinus1[c], inputBits, outputBits);
  }
  xWriteOneBit(sei.m_colourRemapMatrixPresentFlag ? 1 : 0);
  // The matrix is optional. Its denominator exponent comes first, followed by the nine signed
  // coefficients row by row.
  if (sei.m_colourRemapMatrixPresentFlag)
  {
    xWriteFixedLength(nonNegative(sei.m_log2MatrixDenom), 4);
    for (int row = 0; row < 3; row++)
    {
      for (int col = 0; col < 3; col++)
      {
        xWriteSignedExpGolomb(sei.m_colourRemapCoeffs[row][col]);
      }
    }
  }
  // These tables act on values already at the output depth, hence the same width for both halves
  // of a pair.
  for (int c = 0; c < MAX_NUM_COMPONENT; c++)
  {
    xWriteRemapLut(sei.m_postLut[c], sei.m_postLutNumValMinus1[c], outputBits, outputBits);
  }
}

// Writer of SEI messages: the sei_message() framing (H.265 7.3.5) around each payload of
// Annex D, the payload alignment bits and the closing rbsp_trailing_bits.
#pragma once

#include "TLibCommon/SEI.h"
#include "TLibEncoder/SyntaxElementWriter.h"

class TComSPS;

class SEIWriter : public SyntaxElementWriter
{
public:
  // Writes every message in list order, each preceded by its payload type and size; ends with
  // rbsp_trailing_bits unless the list is nested in a scalable-nesting message. The caller's
  // sink stays bound afterwards.
  void writeMessageList(TComBitIf& bs, const SEIMessageList& seiList, const TComSPS& sps, bool isNested);

private:
  void xWritePayload(TComBitIf& bs, const SEI& sei, const TComSPS& sps);
  void xPadPayloadToByte();

  void xWriteBufferingPeriod(const SEIBufferingPeriod& sei, const TComSPS& sps);
  void xWritePicTiming(const SEIPictureTiming& sei, const TComSPS& sps);
  void xWriteRecoveryPoint(const SEIRecoveryPoint& sei);
  void xWriteToneMappingInfo(const SEIToneMappingInfo& sei);
  void xWriteFramePackingArrangement(const SEIFramePacking& sei);
  void xWriteDisplayOrientation(const SEIDisplayOrientation& sei);
  void xWriteStructureOfPicturesInfo(const SEISOPDescription& sei);
  void xWriteActiveParameterSets(const SEIActiveParameterSets& sei);
  void xWriteDecodingUnitInfo(const SEIDecodingUnitInfo& sei, const TComSPS& sps);
  void xWriteTemporalSubLayerZeroIdx(const SEITemporalLevel0Index& sei);
  void xWriteDecodedPictureHash(const SEIDecodedPictureHash& sei, const TComSPS& sps);
  void xWriteScalableNesting(TComBitIf& bs, const SEIScalableNesting& sei, const TComSPS& sps);
  void xWriteRegionRefreshInfo(const SEIGradualDecodingRefreshInfo& sei);
  void xWriteNoDisplay(const SEINoDisplay& sei);
  void xWriteTimeCode(const SEITimeCode& sei);
  void xWriteMasteringDisplayColourVolume(const SEIMasteringDisplayColourVolume& sei);
  void xWriteSegmentedRectFramePacking(const SEISegmentedRectFramePacking& sei);
  void xWriteTemporalMotionConstrainedTileSets(const SEITempMotionConstrainedTileSets& sei);
  void xWriteChromaResamplingFilterHint(const SEIChromaResamplingFilterHint& sei);
  void xWriteKneeFunctionInfo(const SEIKneeFunctionInfo& sei);
  void xWriteColourRemappingInfo(const SEIColourRemappingInfo& sei);
  void xWriteRemapLut(const std::vector<RemapLutPoint>& lut, int numValMinus1, uint32_t codedBits, uint32_t targetBits);
};

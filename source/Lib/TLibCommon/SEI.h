// Records of the SEI messages the encoder can send (H.265 Annex D), one class per payload
// type, and the message list that holds them. Values are stored as they are coded.
#pragma once

#include "TLibCommon/CommonDef.h"

#include <cstdint>
#include <list>
#include <vector>

class SEI
{
public:
  // payloadType values of H.265 D.2.1.
  enum PayloadType : int
  {
    BUFFERING_PERIOD = 0,
    PICTURE_TIMING = 1,
    PAN_SCAN_RECT = 2,
    FILLER_PAYLOAD = 3,
    USER_DATA_REGISTERED_ITU_T_T35 = 4,
    USER_DATA_UNREGISTERED = 5,
    RECOVERY_POINT = 6,
    SCENE_INFO = 9,
    PICTURE_SNAPSHOT = 15,
    PROGRESSIVE_REFINEMENT_SEGMENT_START = 16,
    PROGRESSIVE_REFINEMENT_SEGMENT_END = 17,
    FILM_GRAIN_CHARACTERISTICS = 19,
    POST_FILTER_HINT = 22,
    TONE_MAPPING_INFO = 23,
    FRAME_PACKING = 45,
    DISPLAY_ORIENTATION = 47,
    SOP_DESCRIPTION = 128,
    ACTIVE_PARAMETER_SETS = 129,
    DECODING_UNIT_INFO = 130,
    TEMPORAL_LEVEL0_INDEX = 131,
    DECODED_PICTURE_HASH = 132,
    SCALABLE_NESTING = 133,
    REGION_REFRESH_INFO = 134,
    NO_DISPLAY = 135,
    TIME_CODE = 136,
    MASTERING_DISPLAY_COLOUR_VOLUME = 137,
    SEGM_RECT_FRAME_PACKING = 138,
    TEMP_MOTION_CONSTRAINED_TILE_SETS = 139,
    CHROMA_RESAMPLING_FILTER_HINT = 140,
    KNEE_FUNCTION_INFO = 141,
    COLOUR_REMAPPING_INFO = 142
  };

  SEI() = default;
  virtual ~SEI() = default;
  virtual PayloadType getPayloadType() const = 0;

protected:
  SEI(const SEI&) = default;
  SEI& operator=(const SEI&) = default;
};

// Display name of a payload type; "Unknown" for numbers without one.
const char* seiPayloadTypeName(SEI::PayloadType payloadType);

// Doubly linked list of SEI pointers. A list owns its messages unless it is a selection made
// by selectSeisByType; deleteSeiList frees the messages of an owning list only. Nothing is
// freed on destruction: owners call deleteSeiList. A copy shares the messages and keeps the
// ownership flag, so only one owning copy may be deleted.
class SEIMessageList : private std::list<SEI*>
{
  using Base = std::list<SEI*>;

public:
  using Base::const_iterator;
  using Base::iterator;
  using Base::value_type;

  SEIMessageList() = default;

  using Base::back;
  using Base::begin;
  using Base::cbegin;
  using Base::cend;
  using Base::clear;
  using Base::empty;
  using Base::end;
  using Base::erase;
  using Base::front;
  using Base::insert;
  using Base::pop_front;
  using Base::push_back;
  using Base::push_front;
  using Base::size;

  bool ownsMessages() const { return m_ownsMessages; }

private:
  struct SelectionTag
  {
  };
  explicit SEIMessageList(SelectionTag) : m_ownsMessages(false) {}

  bool m_ownsMessages = true;

  friend SEIMessageList selectSeisByType(const SEIMessageList& seiList, SEI::PayloadType payloadType);
  friend SEIMessageList takeSeisByType(SEIMessageList& seiList, SEI::PayloadType payloadType);
};

// A non-owning selection of the messages of that type, in list order; the source keeps them.
SEIMessageList selectSeisByType(const SEIMessageList& seiList, SEI::PayloadType payloadType);
// Moves the messages of that type, in list order, into a new list that takes the source's
// ownership (taking from a selection gives a selection).
SEIMessageList takeSeisByType(SEIMessageList& seiList, SEI::PayloadType payloadType);
// Deletes the messages of an owning list and empties it; a selection is only emptied.
void deleteSeiList(SEIMessageList& seiList);

constexpr int SEI_MAX_CPB_CNT = 32; // CPBs of a buffering period
constexpr int NUM_HRD_KINDS = 2;    // 0 NAL, 1 VCL
constexpr int MAX_SOP_ENTRIES = 1024;
constexpr int MAX_NESTING_NUM_OPS = 1024;
constexpr int MAX_NESTING_NUM_LAYER = 64;
constexpr int MAX_TIMECODE_SEI_SETS = 3;

class SEIBufferingPeriod : public SEI
{
public:
  PayloadType getPayloadType() const override { return BUFFERING_PERIOD; }
  void copyInto(SEIBufferingPeriod& target) const;

  uint32_t m_bpSeqParameterSetId = 0;
  bool m_irapCpbParamsPresentFlag = false;
  uint32_t m_cpbDelayOffset = 0;
  uint32_t m_dpbDelayOffset = 0;
  uint32_t m_initialCpbRemovalDelay[SEI_MAX_CPB_CNT][NUM_HRD_KINDS] = {};
  uint32_t m_initialCpbRemovalDelayOffset[SEI_MAX_CPB_CNT][NUM_HRD_KINDS] = {};
  uint32_t m_initialAltCpbRemovalDelay[SEI_MAX_CPB_CNT][NUM_HRD_KINDS] = {};
  uint32_t m_initialAltCpbRemovalDelayOffset[SEI_MAX_CPB_CNT][NUM_HRD_KINDS] = {};
  bool m_concatenationFlag = false;
  uint32_t m_auCpbRemovalDelayDelta = 1; // coded minus 1, so at least 1
};

class SEIPictureTiming : public SEI
{
public:
  PayloadType getPayloadType() const override { return PICTURE_TIMING; }
  void copyInto(SEIPictureTiming& target) const;

  uint32_t m_picStruct = 0;
  uint32_t m_sourceScanType = 0;
  bool m_duplicateFlag = false;
  uint32_t m_auCpbRemovalDelay = 1; // coded minus 1, so at least 1
  uint32_t m_picDpbOutputDelay = 0;
  uint32_t m_picDpbOutputDuDelay = 0;
  uint32_t m_numDecodingUnitsMinus1 = 0;
  bool m_duCommonCpbRemovalDelayFlag = false;
  uint32_t m_duCommonCpbRemovalDelayIncrementMinus1 = 0;
  std::vector<uint32_t> m_numNalusInDuMinus1;
  std::vector<uint32_t> m_duCpbRemovalDelayIncrementMinus1;
};

class SEIRecoveryPoint : public SEI
{
public:
  PayloadType getPayloadType() const override { return RECOVERY_POINT; }

  int32_t m_recoveryPocCnt = 0;
  bool m_exactMatchFlag = false;
  bool m_brokenLinkFlag = false;
};

class SEIToneMappingInfo : public SEI
{
public:
  PayloadType getPayloadType() const override { return TONE_MAPPING_INFO; }

  uint32_t m_toneMapId = 0;
  bool m_toneMapCancelFlag = false;
  bool m_toneMapPersistenceFlag = false;
  int32_t m_codedDataBitDepth = 0;
  int32_t m_targetBitDepth = 0;
  uint32_t m_modelId = 0; // 0 linear, 1 sigmoid, 2 user table, 3 piece-wise, 4 luminance
  int32_t m_minValue = 0;
  int32_t m_maxValue = 0;
  int32_t m_sigmoidMidpoint = 0;
  int32_t m_sigmoidWidth = 0;
  std::vector<int32_t> m_startOfCodedInterval;
  int32_t m_numPivots = 0;
  std::vector<int32_t> m_codedPivotValue;
  std::vector<int32_t> m_targetPivotValue;
  int32_t m_cameraIsoSpeedIdc = 0;
  int32_t m_cameraIsoSpeedValue = 0;
  int32_t m_exposureIndexIdc = 0;
  int32_t m_exposureIndexValue = 0;
  bool m_exposureCompensationValueSignFlag = false;
  int32_t m_exposureCompensationValueNumerator = 0;
  int32_t m_exposureCompensationValueDenomIdc = 0;
  int32_t m_refScreenLuminanceWhite = 0;
  int32_t m_extendedRangeWhiteLevel = 0;
  int32_t m_nominalBlackLevelLumaCodeValue = 0;
  int32_t m_nominalWhiteLevelLumaCodeValue = 0;
  int32_t m_extendedWhiteLevelLumaCodeValue = 0;
};

class SEIFramePacking : public SEI
{
public:
  PayloadType getPayloadType() const override { return FRAME_PACKING; }

  uint32_t m_arrangementId = 0;
  bool m_arrangementCancelFlag = false;
  int32_t m_arrangementType = 0;
  bool m_quincunxSamplingFlag = false;
  int32_t m_contentInterpretationType = 0;
  bool m_spatialFlippingFlag = false;
  bool m_frame0FlippedFlag = false;
  bool m_fieldViewsFlag = false;
  bool m_currentFrameIsFrame0Flag = false;
  bool m_frame0SelfContainedFlag = false;
  bool m_frame1SelfContainedFlag = false;
  int32_t m_frame0GridPositionX = 0;
  int32_t m_frame0GridPositionY = 0;
  int32_t m_frame1GridPositionX = 0;
  int32_t m_frame1GridPositionY = 0;
  int32_t m_arrangementReservedByte = 0;
  bool m_arrangementPersistenceFlag = false;
  bool m_upsampledAspectRatioFlag = false;
};

class SEIDisplayOrientation : public SEI
{
public:
  PayloadType getPayloadType() const override { return DISPLAY_ORIENTATION; }

  bool m_cancelFlag = true;
  bool m_horFlip = false;
  bool m_verFlip = false;
  uint32_t m_anticlockwiseRotation = 0; // 16 bits, units of 2^-16 full turns
  bool m_persistenceFlag = false;
  bool m_extensionFlag = false; // not written
};

class SEISOPDescription : public SEI
{
public:
  PayloadType getPayloadType() const override { return SOP_DESCRIPTION; }

  uint32_t m_sopSeqParameterSetId = 0;
  uint32_t m_numEntriesInSopMinus1 = 0;
  uint32_t m_sopVclNut[MAX_SOP_ENTRIES] = {};
  uint32_t m_sopTemporalId[MAX_SOP_ENTRIES] = {};
  int32_t m_sopShortTermRpsIdx[MAX_SOP_ENTRIES] = {};
  int32_t m_sopPocDelta[MAX_SOP_ENTRIES] = {};
};

class SEIActiveParameterSets : public SEI
{
public:
  PayloadType getPayloadType() const override { return ACTIVE_PARAMETER_SETS; }

  int32_t m_activeVideoParameterSetId = 0;
  bool m_selfContainedCvsFlag = false;
  bool m_noParameterSetUpdateFlag = false;
  int32_t numSpsIdsMinus1 = 0;
  std::vector<int32_t> activeSeqParameterSetId; // numSpsIdsMinus1 + 1 entries when written
};

class SEIDecodingUnitInfo : public SEI
{
public:
  PayloadType getPayloadType() const override { return DECODING_UNIT_INFO; }

  uint32_t m_decodingUnitIdx = 0;
  uint32_t m_duSptCpbRemovalDelayIncrement = 0;
  bool m_dpbOutputDuDelayPresentFlag = false;
  uint32_t m_picSptDpbOutputDuDelay = 0;
};

class SEITemporalLevel0Index : public SEI
{
public:
  PayloadType getPayloadType() const override { return TEMPORAL_LEVEL0_INDEX; }

  uint32_t m_temporalSubLayerZeroIdx = 0;
  uint32_t m_irapPicId = 0;
};

class SEIDecodedPictureHash : public SEI
{
public:
  enum HashType : int32_t
  {
    HASHTYPE_MD5 = 0,     // 16 bytes per plane
    HASHTYPE_CRC = 1,     // 2 bytes per plane
    HASHTYPE_CHECKSUM = 2 // 4 bytes per plane
  };

  PayloadType getPayloadType() const override { return DECODED_PICTURE_HASH; }

  int32_t m_hashType = HASHTYPE_MD5;
  std::vector<uint8_t> m_digest; // planes in component order
};

// Owns its nested messages and frees them with itself, so it cannot be copied.
class SEIScalableNesting : public SEI
{
public:
  SEIScalableNesting() = default;
  SEIScalableNesting(const SEIScalableNesting&) = delete;
  SEIScalableNesting& operator=(const SEIScalableNesting&) = delete;
  ~SEIScalableNesting() override;

  PayloadType getPayloadType() const override { return SCALABLE_NESTING; }

  bool m_bitstreamSubsetFlag = false;
  bool m_nestingOpFlag = false;
  bool m_defaultOpFlag = false;
  uint32_t m_nestingNumOpsMinus1 = 0; // below MAX_NESTING_NUM_OPS: it indexes the next two arrays
  uint32_t m_nestingMaxTemporalIdPlus1[MAX_NESTING_NUM_OPS] = {};
  uint32_t m_nestingOpIdx[MAX_NESTING_NUM_OPS] = {};
  bool m_allLayersFlag = false;
  uint32_t m_nestingNoOpMaxTemporalIdPlus1 = 0;
  uint32_t m_nestingNumLayersMinus1 = 0;
  uint8_t m_nestingLayerId[MAX_NESTING_NUM_LAYER] = {};
  SEIMessageList m_nestedSEIs;
};

class SEIGradualDecodingRefreshInfo : public SEI
{
public:
  PayloadType getPayloadType() const override { return REGION_REFRESH_INFO; }

  bool m_refreshedRegionFlag = false; // the foreground flag
};

class SEINoDisplay : public SEI
{
public:
  PayloadType getPayloadType() const override { return NO_DISPLAY; }

  bool m_noDisplay = false; // not written: the payload is empty
};

// One clock time stamp of the time-code message; the configuration holds three of them.
struct TimeCodeSet
{
  bool clockTimestampFlag = false;
  bool unitsFieldBasedFlag = false;
  int countingType = 0;
  bool fullTimestampFlag = false;
  bool discontinuityFlag = false;
  bool cntDroppedFlag = false;
  int nFrames = 0;
  int secondsValue = 0;
  int minutesValue = 0;
  int hoursValue = 0;
  bool secondsFlag = false;
  bool minutesFlag = false;
  bool hoursFlag = false;
  int timeOffsetLength = 0;
  int timeOffsetValue = 0; // two's complement in timeOffsetLength bits
};

class SEITimeCode : public SEI
{
public:
  PayloadType getPayloadType() const override { return TIME_CODE; }

  uint32_t m_numClockTs = 0;
  TimeCodeSet m_timeSetArray[MAX_TIMECODE_SEI_SETS];
};

// The mastering display values; the configuration holds one and assigns it whole.
struct SEIMasteringDisplay
{
  bool colourVolumeSEIEnabled = false; // not written
  uint32_t maxLuminance = 0;           // units of 0.0001 cd/m2
  uint32_t minLuminance = 0;
  uint16_t primaries[3][2] = {}; // x then y per primary, units of 0.00002
  uint16_t whitePoint[2] = {};
};

class SEIMasteringDisplayColourVolume : public SEI
{
public:
  PayloadType getPayloadType() const override { return MASTERING_DISPLAY_COLOUR_VOLUME; }

  SEIMasteringDisplay values;
};

class SEISegmentedRectFramePacking : public SEI
{
public:
  PayloadType getPayloadType() const override { return SEGM_RECT_FRAME_PACKING; }

  bool m_arrangementCancelFlag = false;
  int32_t m_contentInterpretationType = 0;
  bool m_arrangementPersistenceFlag = false;
};

// One motion-constrained tile set: one top-left and one bottom-right tile index per rectangle.
struct MctsTileSet
{
  std::vector<int32_t> m_top_left_tile_index;
  std::vector<int32_t> m_bottom_right_tile_index;
  int32_t m_mctsId = 0;
  bool m_displayTileSetFlag = false;
  bool m_exactSampleValueMatchFlag = false;
  bool m_mctsTierLevelIdcPresentFlag = false;
  bool m_mctsTierFlag = false;
  int32_t m_mctsLevelIdc = 0;

  void setNumberOfTileRects(int number);
  int getNumberOfTileRects() const; // asserts that both index lists agree
};

class SEITempMotionConstrainedTileSets : public SEI
{
public:
  PayloadType getPayloadType() const override { return TEMP_MOTION_CONSTRAINED_TILE_SETS; }

  std::vector<MctsTileSet> m_tileSetData;
  bool m_mcAllTilesExactSampleValueMatchFlag = false;
  bool m_eachTileOneTileSetFlag = false;
  bool m_limitedTileSetDisplayFlag = false;
  bool m_maxMcsTierLevelIdcPresentFlag = false;
  bool m_maxMctTierFlag = false;
  int32_t m_maxMctLevelIdc = 0;
};

class SEIChromaResamplingFilterHint : public SEI
{
public:
  PayloadType getPayloadType() const override { return CHROMA_RESAMPLING_FILTER_HINT; }

  int32_t m_verChromaFilterIdc = 0;
  int32_t m_horChromaFilterIdc = 0;
  bool m_verFilteringFieldProcessingFlag = false;
  int32_t m_targetFormatIdc = 0;
  std::vector<std::vector<int32_t>> m_verFilterCoeff; // one coefficient list per filter
  std::vector<std::vector<int32_t>> m_horFilterCoeff;
};

class SEIKneeFunctionInfo : public SEI
{
public:
  PayloadType getPayloadType() const override { return KNEE_FUNCTION_INFO; }

  int32_t m_kneeFunctionId = 0;
  bool m_kneeFunctionCancelFlag = false;
  bool m_kneeFunctionPersistenceFlag = false;
  int32_t m_inputDRange = 0;
  int32_t m_inputDispLuminance = 0;
  int32_t m_outputDRange = 0;
  int32_t m_outputDispLuminance = 0;
  int32_t m_numKneePointsMinus1 = 0;
  std::vector<int32_t> m_inputKneePoint; // 10-bit values
  std::vector<int32_t> m_outputKneePoint;
};

struct RemapLutPoint
{
  int32_t codedValue = 0;
  int32_t targetValue = 0;
};

class SEIColourRemappingInfo : public SEI
{
public:
  PayloadType getPayloadType() const override { return COLOUR_REMAPPING_INFO; }

  uint32_t m_colourRemapId = 0; // 0 to 2^31 - 1
  bool m_colourRemapCancelFlag = false;
  bool m_colourRemapPersistenceFlag = false;
  bool m_colourRemapVideoSignalInfoPresentFlag = false;
  bool m_colourRemapFullRangeFlag = false;
  int32_t m_colourRemapPrimaries = 0;
  int32_t m_colourRemapTransferFunction = 0;
  int32_t m_colourRemapMatrixCoefficients = 0;
  int32_t m_colourRemapInputBitDepth = 0;
  int32_t m_colourRemapBitDepth = 0;
  int32_t m_preLutNumValMinus1[MAX_NUM_COMPONENT] = {};
  std::vector<RemapLutPoint> m_preLut[MAX_NUM_COMPONENT];
  bool m_colourRemapMatrixPresentFlag = false;
  int32_t m_log2MatrixDenom = 0;
  int32_t m_colourRemapCoeffs[3][3] = {};
  int32_t m_postLutNumValMinus1[MAX_NUM_COMPONENT] = {};
  std::vector<RemapLutPoint> m_postLut[MAX_NUM_COMPONENT];
};

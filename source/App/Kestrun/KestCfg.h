// The application configuration: every option of the encoder application, the table that
// declares them, and the settings derived from them after parsing.
#pragma once

#include "KestOptionValues.h"

#include "TLibCommon/CommonDef.h"
#include "TLibCommon/SEI.h"
#include "TLibCommon/TComProfileTierLevel.h"
#include "TLibEncoder/GOPEntry.h"
#include "TLibEncoder/TEncCfgTypes.h"
#include "TLibVideoIO/TVideoIOYuv.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace qon::program_options_lite
{
class OptionTable;
}

// Option values that are only read while the derived settings are computed.
struct KestRawOptions
{
  bool help = false;
  int warnUnknowParameter = 0;
  std::string inputColourSpaceConvert;
  int inputChromaFormat = 420;
  int chromaFormatIDC = 0;
  ExtendedProfileName profile = EXTPROFILE_NONE;
  int maxChromaFormatConstraint = 0;
  int fastSearch = 1;
  SMultiValueInput<double> lambdaModifierI{0.0, std::numeric_limits<double>::max(), 0, 7};
  int saoLumaOffsetBitShift = 0;
  int saoChromaOffsetBitShift = 0;
  int sliceMode = 0;
  int sliceSegmentMode = 0;
  int weightedPredMethod = 0;
  SMultiValueInput<uint32_t> tileColumnWidthArray{0u, 4294967295u, 0, 0};
  SMultiValueInput<uint32_t> tileRowHeightArray{0u, 4294967295u, 0, 0};
  int seiDecodedPictureHash = 0;
  int fen = 0;
  SMultiValueInput<int> seiToneMapStartOfCodedInterval{std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                                                       0, 65536};
  SMultiValueInput<int> seiToneMapCodedPivotValue{std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 0,
                                                  65536};
  SMultiValueInput<int> seiToneMapTargetPivotValue{std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 0,
                                                   65536};
  SMultiValueInput<bool> seiTimeCodeTimeStampFlag{false, true, 0, 3};
  SMultiValueInput<bool> seiTimeCodeFieldBasedFlag{false, true, 0, 3};
  SMultiValueInput<int> seiTimeCodeCountingType{0, 6, 0, 3};
  SMultiValueInput<bool> seiTimeCodeFullTsFlag{false, true, 0, 3};
  SMultiValueInput<bool> seiTimeCodeDiscontinuityFlag{false, true, 0, 3};
  SMultiValueInput<bool> seiTimeCodeCntDroppedFlag{false, true, 0, 3};
  SMultiValueInput<int> seiTimeCodeNumFrames{0, 511, 0, 3};
  SMultiValueInput<int> seiTimeCodeSecondsValue{0, 59, 0, 3};
  SMultiValueInput<int> seiTimeCodeMinutesValue{0, 59, 0, 3};
  SMultiValueInput<int> seiTimeCodeHoursValue{0, 23, 0, 3};
  SMultiValueInput<bool> seiTimeCodeSecondsFlag{false, true, 0, 3};
  SMultiValueInput<bool> seiTimeCodeMinutesFlag{false, true, 0, 3};
  SMultiValueInput<bool> seiTimeCodeHoursFlag{false, true, 0, 3};
  SMultiValueInput<int> seiTimeCodeOffsetLength{0, 31, 0, 3};
  SMultiValueInput<int> seiTimeCodeTimeOffset{std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 0, 3};
  SMultiValueInput<uint32_t> seiKneeFunctionInputKneePointValue{1u, 999u, 0, 999, {600, 800, 900}};
  SMultiValueInput<uint32_t> seiKneeFunctionOutputKneePointValue{0u, 1000u, 0, 999, {100, 250, 450}};
  SMultiValueInput<int> seiMasteringDisplayPrimaries{0, 50000, 6, 6, {0, 50000, 0, 0, 50000, 0}};
  SMultiValueInput<int> seiMasteringDisplayWhitePoint{0, 50000, 2, 2, {16667, 16667}};
  bool configFileMissing = false; // a file named by -c could not be opened
};

class KestCfg
{
public:
  KestCfg() = default;
  virtual ~KestCfg() = default;

  // Declares, parses, derives, checks and prints. False: the caller stops with status 1 (help
  // printed or an option error). A value that cannot be read leaves as ParseFailure.
  bool parseConfiguration(int argc, const char* argv[]);

  // The steps of parseConfiguration. parseOptions: defaults, command line and files; false
  // when help was printed or an option error is not tolerated. deriveSettings: every derived
  // value before the checks (ends the process on the errors found there). deriveCuDepths:
  // the total CU depth, after the checks.
  bool parseOptions(int argc, const char* argv[], KestRawOptions& raw);
  void deriveSettings(const KestRawOptions& raw);
  void deriveCuDepths();
  void declareOptions(qon::program_options_lite::OptionTable& table, KestRawOptions& raw);

  // Every range and consistency check; lists all failures, then ends the process with status 1
  // when one failed. Corrects a few settings and runs the GOP verification.
  void checkParameters();
  // The report of the effective configuration on standard output.
  void printParameters() const;

protected:
  // GOP structure verification and the derived reference values (m_extraRPSs, m_maxTempLayer,
  // m_numReorderPics, m_maxDecPicBuffering, m_minSpatialSegmentationIdc); true when a check failed.
  bool xCheckGopStructure();
  // The size of a picture of the input file, before the padding the coded size adds.
  int xInputFileWidth() const { return m_iSourceWidth - m_iHorizontalPadding; }
  int xInputFileHeight() const { return (m_bFieldCoding ? m_sourceFrameHeight : m_iSourceHeight) - m_iVerticalPadding; }
  // Ranges of sizes, bit depths, QP and lambda scales, profile-bound tools and VUI fields; true
  // when a check failed.
  bool xCheckValueRanges() const;
  // Ranges of the SEI fields the options set, by the bits their syntax elements have.
  bool xCheckSeiRanges() const;
  // The bit-depth and chroma-format constraints of the profile and the constraint flags.
  void xDeriveProfileConstraints(const KestRawOptions& raw);
  void xDeriveConformanceWindow();
  void xDerivePerPictureQps();
  // Pictures the input file holds after FrameSkip, counted as the encoder counts them (two
  // fields a frame in field coding); -1 when its size tells nothing (a pipe or a device).
  int64_t xInputPictureCapacity() const;
  void xReadDeltaQpFile();
  void xDeriveSeiTables(const KestRawOptions& raw);

public:
  // Options, one member each, in declaration order; a deprecated alias writes the member of
  // its current name.
  // Control

  // Files, picture size and bit depths
  std::string m_strInputFile;
  std::string m_strBitstreamFile;
  std::string m_strReconFile;
  int m_iSourceWidth = 0;
  int m_iSourceHeight = 0;
  int m_iInputBitDepth = 8;
  int m_iOutputBitDepth = 0;
  int m_iMSBExtendedBitDepth = 0;
  int m_iInternalBitDepth = 0;
  int m_iInputBitDepthC = 0;
  int m_iOutputBitDepthC = 0;
  int m_iMSBExtendedBitDepthC = 0;
  int m_iInternalBitDepthC = 0;
  bool m_bExtendedPrecision = false;
  bool m_bHighPrecisionPredictionWeighting = false;

  // Colour space, chroma format and statistics output
  bool m_bSNRInternalColourSpace = false;
  bool m_bOutputInternalColourSpace = false;
  bool m_bMSEBasedSequencePSNR = false;
  bool m_bPrintFrameMSE = false;
  bool m_bPrintSequenceMSE = false;
  bool m_bCabacZeroWordPaddingEnabled = true;

  // Conformance window and padding
  int m_iConformanceWindowMode = 0;
  int m_iHorizontalPadding = 0;
  int m_iVerticalPadding = 0;
  int m_iConfWinLeft = 0;
  int m_iConfWinRight = 0;
  int m_iConfWinTop = 0;
  int m_iConfWinBottom = 0;

  // Access units, frame range, range clipping and summaries
  bool m_bAccessUnitDelimiter = false;
  int m_iFrameRate = 0;
  uint32_t m_uiFrameSkip = 0u;
  int m_iFramesToBeEncoded = 0;
  bool m_bClipInputVideoToRec709Range = false;
  bool m_bClipOutputVideoToRec709Range = false;
  std::string m_strSummaryOutFilename;
  std::string m_strSummaryPicFilenameBase;
  uint32_t m_uiSummaryVerboseness = 0u;

  // Field coding
  bool m_bFieldCoding = false;
  bool m_bTopFieldFirst = false;
  bool m_bEfficientFieldIRAPEnabled = true;
  bool m_bHarmonizeGopFirstFieldCoupleEnabled = true;

  // Profile, tier, level and constraint flags
  Level::Name m_level = Level::NONE;
  Level::Tier m_levelTier = Level::MAIN;
  uint32_t m_bitDepthConstraint = 0u;
  bool m_bIntraConstraintFlag = false;
  bool m_bOnePictureOnlyConstraintFlag = false;
  bool m_bLowerBitRateConstraintFlag = true;
  bool m_bProgressiveSource = false;
  bool m_bInterlacedSource = false;
  bool m_bNonPackedSource = false;
  bool m_bFrameOnly = false;

  // Coding structure
  uint32_t m_uiMaxCUWidth = 64u;
  uint32_t m_uiMaxCUHeight = 64u;
  uint32_t m_uiMaxPartitionDepth = 4u;
  uint32_t m_uiQuadtreeTULog2MaxSize = 6u;
  uint32_t m_uiQuadtreeTULog2MinSize = 2u;
  uint32_t m_uiQuadtreeTUMaxDepthIntra = 1u;
  uint32_t m_uiQuadtreeTUMaxDepthInter = 2u;
  int m_iIntraPeriod = -1;
  int m_iDecodingRefreshType = 0;
  int m_iGOPSize = 1;
  bool m_bDisableIntraInInter = false;

  // Motion search
  int m_iSearchRange = 96;
  int m_iBipredSearchRange = 4;
  int m_iMinSearchWindow = 8;
  bool m_bRestrictMESampling = false;
  bool m_bClipForBiPredMEEnabled = false;
  bool m_bFastMEAssumingSmootherMVEnabled = true;
  bool m_bHadamardME = true;
  bool m_bASR = false;

  // Lambda and quantisation
  double m_dLambdaModifier0 = 1.0;
  double m_dLambdaModifier1 = 1.0;
  double m_dLambdaModifier2 = 1.0;
  double m_dLambdaModifier3 = 1.0;
  double m_dLambdaModifier4 = 1.0;
  double m_dLambdaModifier5 = 1.0;
  double m_dLambdaModifier6 = 1.0;
  double m_dIQPFactor = -1.0;
  double m_dQP = 30.0;
  uint32_t m_uiDeltaQpRD = 0u;
  int m_iMaxDeltaQP = 0;
  int m_iMaxCuDQPDepth = 0;
  int m_iMaxCUChromaQpAdjustmentDepth = -1;
  bool m_bFastDeltaQP = false;
  int m_iCbQpOffset = 0;
  int m_iCrQpOffset = 0;
  bool m_bAdaptiveQpSelection = false;
  bool m_bAdaptiveQP = false;
  int m_iMaxQPAdaptationRange = 6;
  std::string m_strDQPFile;

  // Rate-distortion optimised quantisation and deblocking
  bool m_bRDOQ = true;
  bool m_bRDOQTS = true;
  bool m_bSelectiveRDOQ = false;
  int m_iRDpenalty = 0;
  bool m_bLoopFilterDisable = false;
  bool m_bLoopFilterOffsetInPPS = true;
  int m_iLoopFilterBetaOffset_div2 = 0;
  int m_iLoopFilterTcOffset_div2 = 0;
  bool m_bDeblockingFilterMetric = false;

  // Partitions and range-extension coding tools
  bool m_bAMP = true;
  bool m_bCrossComponentPrediction = false;
  bool m_bReconBasedCrossCPredictionEstimate = false;
  bool m_bTransformSkip = false;
  bool m_bTransformSkipFast = false;
  uint32_t m_uiTransformSkipLog2MaxSize = 2u;
  bool m_bImplicitResidualDPCM = false;
  bool m_bExplicitResidualDPCM = false;
  bool m_bResidualRotation = false;
  bool m_bSingleSignificanceMapContext = false;
  bool m_bGolombRiceParameterAdaptation = false;
  bool m_bAlignCABACBeforeBypass = false;

  // Sample adaptive offset
  bool m_bSAO = true;
  bool m_bTestSAODisableAtPictureLevel = false;
  double m_dSaoEncodingRate = 0.75;
  double m_dSaoEncodingRateChroma = 0.5;
  int m_iMaxNumOffsetsPerPic = 2048;
  bool m_bSAOLcuBoundary = false;

  // Slices
  int m_iSliceArgument = 0;
  int m_iSliceSegmentArgument = 0;
  bool m_bLFCrossSliceBoundaryFlag = true;

  // Intra, fast decisions and PCM
  bool m_bConstrainedIntraPred = false;
  bool m_bFastUDIUseMPMEnabled = true;
  bool m_bFastMEForGenBLowDelayEnabled = true;
  bool m_bUseBLambdaForNonKeyLowDelayPictures = true;
  bool m_bPCMEnabledFlag = false;
  uint32_t m_uiPCMLog2MaxSize = 5u;
  uint32_t m_uiPCMLog2MinSize = 3u;
  bool m_bPCMInputBitDepthFlag = true;
  bool m_bPCMFilterDisableFlag = false;
  bool m_bIntraReferenceSmoothing = true;

  // Weighted prediction and merge level
  bool m_bWeightedPredP = false;
  bool m_bWeightedPredB = false;
  uint32_t m_uiLog2ParallelMergeLevel = 2u;

  // Tiles and wavefronts
  bool m_bTileUniformSpacing = false;
  int m_iNumTileColumnsMinus1 = 0;
  int m_iNumTileRowsMinus1 = 0;
  bool m_bLFCrossTileBoundaryFlag = true;
  bool m_bWaveFrontSynchro = false;

  // Scaling lists, sign hiding, merge candidates, picture hash and TMVP
  ScalingListMode m_scalingListMode = SCALING_LIST_OFF;
  std::string m_strScalingListFile;
  bool m_bSignHideFlag = true;
  uint32_t m_uiMaxNumMergeCand = 5u;
  int m_iTMVPMode = 1;

  // Fast encoder settings
  bool m_bECU = false;
  bool m_bFDM = true;
  bool m_bCFM = false;
  bool m_bESD = false;

  // Rate control
  bool m_bRateControl = false;
  int m_iTargetBitrate = 0;
  int m_iKeepHierarchicalBit = 0;
  bool m_bLCULevelRateControl = true;
  bool m_bRCLCUSeparateModel = true;
  int m_iInitialQP = 0;
  bool m_bRCForceIntraQP = false;
  bool m_bRCCpbSaturation = false;
  uint32_t m_uiRCCpbSize = 0u;
  double m_dRCInitialCpbFullness = 0.9;

  // Lossless coding, cost function and intra smoothing
  bool m_bTransquantBypassEnableFlag = false;
  bool m_bCUTransquantBypassFlagForce = false;
  CostMode m_costMode = COST_STANDARD_LOSSY;
  bool m_bRecalculateQPAccordingToLambda = false;
  bool m_bStrongIntraSmoothing = true;

  // Learned fast intra partitioning
  bool m_bSVMFastIntra = true;
  std::string m_strSVMModelDir;
  std::string m_strSVMFeatureDumpFile;
  std::string m_strSVMToolDir;
  int m_iSVMToolTimeout = 120; // seconds

  // Active parameter sets SEI
  int m_iSEIActiveParameterSets = 0;

  // Video usability information
  bool m_bVuiParametersPresent = false;
  bool m_bAspectRatioInfoPresent = false;
  int m_iAspectRatioIdc = 0;
  int m_iSarWidth = 0;
  int m_iSarHeight = 0;
  bool m_bOverscanInfoPresent = false;
  bool m_bOverscanAppropriate = false;
  bool m_bVideoSignalTypePresent = false;
  int m_iVideoFormat = 5;
  bool m_bVideoFullRange = false;
  bool m_bColourDescriptionPresent = false;
  int m_iColourPrimaries = 2;
  int m_iTransferCharacteristics = 2;
  int m_iMatrixCoefficients = 2;
  bool m_bChromaLocInfoPresent = false;
  int m_iChromaSampleLocTypeTopField = 0;
  int m_iChromaSampleLocTypeBottomField = 0;
  bool m_bNeutralChromaIndication = false;
  bool m_bDefaultDisplayWindowFlag = false;
  int m_iDefDispWinLeftOffset = 0;
  int m_iDefDispWinRightOffset = 0;
  int m_iDefDispWinTopOffset = 0;
  int m_iDefDispWinBottomOffset = 0;
  bool m_bFrameFieldInfoPresentFlag = false;
  bool m_bPocProportionalToTimingFlag = false;
  int m_iNumTicksPocDiffOneMinus1 = 0;
  bool m_bBitstreamRestriction = false;
  bool m_bTilesFixedStructure = false;
  bool m_bMotionVectorsOverPicBoundaries = false;
  int m_iMaxBytesPerPicDenom = 2;
  int m_iMaxBitsPerMinCuDenom = 1;
  int m_iLog2MaxMvLengthHorizontal = 15;
  int m_iLog2MaxMvLengthVertical = 15;

  // Colour remapping, recovery point, buffering period and picture timing SEI
  std::string m_strSEIColourRemappingInfoFileRoot;
  bool m_bSEIRecoveryPoint = false;
  bool m_bSEIBufferingPeriod = false;
  bool m_bSEIPictureTiming = false;

  // Tone mapping SEI
  bool m_bSEIToneMappingInfo = false;
  int m_iSEIToneMapId = 0;
  bool m_bSEIToneMapCancelFlag = false;
  bool m_bSEIToneMapPersistenceFlag = true;
  int m_iSEIToneMapCodedDataBitDepth = 8;
  int m_iSEIToneMapTargetBitDepth = 8;
  int m_iSEIToneMapModelId = 0;
  int m_iSEIToneMapMinValue = 0;
  int m_iSEIToneMapMaxValue = 1023;
  int m_iSEIToneMapSigmoidMidpoint = 512;
  int m_iSEIToneMapSigmoidWidth = 960;
  int m_iSEIToneMapNumPivots = 0;
  int m_iSEIToneMapCameraIsoSpeedIdc = 0;
  int m_iSEIToneMapCameraIsoSpeedValue = 400;
  int m_iSEIToneMapExposureIndexIdc = 0;
  int m_iSEIToneMapExposureIndexValue = 400;
  bool m_bSEIToneMapExposureCompensationValueSignFlag = false;
  int m_iSEIToneMapExposureCompensationValueNumerator = 0;
  int m_iSEIToneMapExposureCompensationValueDenomIdc = 2;
  int m_iSEIToneMapRefScreenLuminanceWhite = 350;
  int m_iSEIToneMapExtendedRangeWhiteLevel = 800;
  int m_iSEIToneMapNominalBlackLevelLumaCodeValue = 16;
  int m_iSEIToneMapNominalWhiteLevelLumaCodeValue = 235;
  int m_iSEIToneMapExtendedWhiteLevelLumaCodeValue = 300;

  // Chroma resampling filter hint SEI
  bool m_bSEIChromaResamplingFilterHint = false;
  int m_iSEIChromaResamplingHorizontalFilterType = 2;
  int m_iSEIChromaResamplingVerticalFilterType = 2;

  // Frame packing SEI
  bool m_bSEIFramePacking = false;
  int m_iSEIFramePackingType = 0;
  int m_iSEIFramePackingId = 0;
  int m_iSEIFramePackingQuincunx = 0;
  int m_iSEIFramePackingInterpretation = 0;
  bool m_bSEISegmentedRectFramePacking = false;
  bool m_bSEISegmentedRectFramePackingCancel = false;
  int m_iSEISegmentedRectFramePackingType = 0;
  bool m_bSEISegmentedRectFramePackingPersistence = false;

  // Display orientation and other SEI switches
  int m_iSEIDisplayOrientation = 0;
  bool m_bSEITemporalLevel0Index = false;
  bool m_bSEIGradualDecodingRefreshInfo = false;
  int m_iSEINoDisplay = 0;
  bool m_bSEIDecodingUnitInfo = false;
  bool m_bSEISOPDescription = false;
  bool m_bSEIScalableNesting = false;
  bool m_bSEITempMotionConstrainedTileSets = false;

  // Time code SEI
  bool m_bSEITimeCodeEnabled = false;
  int m_iSEITimeCodeNumClockTs = 0;

  // Knee function SEI
  bool m_bSEIKneeFunctionInfo = false;
  int m_iSEIKneeFunctionId = 0;
  bool m_bSEIKneeFunctionCancelFlag = false;
  bool m_bSEIKneeFunctionPersistenceFlag = true;
  int m_iSEIKneeFunctionInputDrange = 1000;
  int m_iSEIKneeFunctionInputDispLuminance = 100;
  int m_iSEIKneeFunctionOutputDrange = 4000;
  int m_iSEIKneeFunctionOutputDispLuminance = 800;
  int m_iSEIKneeFunctionNumKneePointsMinus1 = 2;

  // Mastering display colour volume SEI
  bool m_bSEIMasteringDisplayColourVolume = false;
  uint32_t m_uiSEIMasteringDisplayMaxLuminance = 10000u;
  uint32_t m_uiSEIMasteringDisplayMinLuminance = 0u;

  // GOP structure: Frame1 to Frame64, then the extra entries the GOP verification appends.
  GOPEntry m_gopList[MAX_GOP];

  // Derived after parsing.
  std::vector<double> m_intraLambdaModifiers;
  int m_sourceFrameHeight = 0; // frame height under field coding (SourceHeight is then the field's)
  ColourSpaceConversion m_inputColourSpaceConversion = UNCHANGED;
  ChromaFormatIdc m_inputChromaFormat = CHROMA_420;
  ChromaFormatIdc m_chromaFormatIdc = CHROMA_420; // coded format
  Profile::Name m_profile = Profile::NONE;
  ChromaFormatIdc m_chromaFormatConstraint = CHROMA_420;
  int m_log2SaoOffsetScale[NUM_CHANNEL_TYPES] = {};
  int m_iQP = 30;                                  // QP truncated toward zero
  std::vector<int> m_dQPs;                         // per-picture QP offsets by POC; empty when not built
  uint16_t m_masteringDisplayPrimaries[3][2] = {}; // x then y per primary, units of 1/50000
  uint16_t m_masteringDisplayWhitePoint[2] = {};
  uint32_t m_maxTotalCUDepth = 0;
  uint32_t m_log2DiffMaxMinCodingBlockSize = 0;
  MESearchMethod m_motionEstimationSearchMethod = MESEARCH_DIAMOND;
  FastInterSearchMode m_fastInterSearchMode = FASTINTERSEARCH_DISABLED;
  WeightedPredictionMethod m_weightedPredictionMethod = WP_PER_PICTURE_WITH_SIMPLE_DC_COMBINED_COMPONENT;
  SliceConstraint m_sliceMode = NO_SLICES;
  SliceConstraint m_sliceSegmentMode = NO_SLICES;
  std::vector<int> m_tileColumnWidths; // in CTUs; the last column takes the rest
  std::vector<int> m_tileRowHeights;
  HashType m_decodedPictureHashType = HASHTYPE_NONE;
  std::vector<int> m_toneMapStartOfCodedInterval; // empty: none
  std::vector<int> m_toneMapCodedPivotValues;
  std::vector<int> m_toneMapTargetPivotValues;
  TimeCodeSet m_timeCodeSets[MAX_TIMECODE_SEI_SETS];
  std::vector<int> m_kneeInputPoints;
  std::vector<int> m_kneeOutputPoints;

  // Filled by the checks.
  int m_extraRPSs = 0;
  int m_maxTempLayer = 1;
  int m_numReorderPics[MAX_TLAYER] = {};
  int m_maxDecPicBuffering[MAX_TLAYER] = {};
  int m_minSpatialSegmentationIdc = 0;

  // Set by parsing: at least one configuration file was named with -c.
  bool m_bConfigFileGiven = false;
};

// The line the entry point writes to standard error for a value that cannot be read.
std::string parseFailureMessage(const std::string& optionNames, const std::string& argument);
// The line after it that says what the option takes, empty when the option needs none.
std::string parseFailureHint(const std::string& optionNames);
// What FrameRate takes, after either of its errors.
extern const char* const FRAME_RATE_HINT;

// Bit-depth and chroma-format constraints of an automatically configured main-RExt profile.
void selectRExtProfileConstraints(bool generalToolsUsed, bool chromaQpAdjustmentUsed, bool extendedPrecision,
                                  bool intraConstraint, int maxBitDepth, ChromaFormatIdc format,
                                  uint32_t& bitDepthConstraint, ChromaFormatIdc& chromaFormatConstraint);

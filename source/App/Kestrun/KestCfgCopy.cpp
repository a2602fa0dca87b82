/*
 * Moves a parsed and derived configuration into the encoder's own record, largely one setter per
 * option. copyConfiguration builds a VPS and then runs four helpers over the same source and
 * target. copySourceAndStructure has to come before copyCodingTools, because the tile check inside
 * the latter is given the target record and can see only what has been stored by then. Switching a
 * feature off generally does not stop its values from being copied. Per-picture QPs, tone-mapping
 * tables and knee points travel as pointers into the source's vectors, with null standing for an
 * empty one.
 */
#include "KestCfgCopy.h"

#include "TLibEncoder/TEncTop.h"

namespace
{
// An empty vector's data() may be null or some other pointer, so the empty case is spelled out to
// give callers one clear "no table" value. The vector keeps ownership: resizing or reassigning it
// later leaves the returned pointer dangling. The pointer carries no length, so the element count
// has to reach the encoder through another setting.
const int* dataOrNull(const std::vector<int>& values)
{
  return values.empty() ? nullptr : values.data();
}

// Describes a stream with one layer and gives every temporal sub-layer its reordering and picture
// buffer limits. Those limits come from the same two arrays that copySourceAndStructure hands to
// the encoder, which keeps the VPS and the encoder settings in agreement; change the source of one
// and the other must follow.
TComVPS buildVPS(const KestCfg& cfg)
{
  TComVPS vps;
  vps.setMaxTLayers(uint32_t(cfg.m_maxTempLayer));
  // HEVC requires the nesting flag to be 1 when a stream has just one temporal sub-layer. With
  // more sub-layers the flag is left as TComVPS constructs it.
  if (cfg.m_maxTempLayer == 1)
  {
    vps.setTemporalNestingFlag(true);
  }
  vps.setMaxLayers(1);
  // The loop runs over all MAX_TLAYER entries rather than the first m_maxTempLayer, so both arrays
  // need a sensible value even for sub-layers the stream does not use.
  for (uint32_t layer = 0; layer < MAX_TLAYER; layer++)
  {
    vps.setReorderPictureCount(layer, cfg.m_numReorderPics[layer]);
    vps.setDpbSizeForLayer(layer, cfg.m_maxDecPicBuffering[layer]);
  }
  return vps;
}

// Copies picture format, profile, GOP and block structure. Sizes and frame count are taken as
// deriveSettings left them: the width and height include the padding, and with field coding the
// height is that of one field and the count is in fields. A 1080-line source asked for 50 frames
// thus arrives as 540 lines, before padding, and 100 pictures.
void copySourceAndStructure(const KestCfg& cfg, TEncCfg& enc)
{
  enc.setFrameRate(cfg.m_iFrameRate);
  enc.setFrameSkip(cfg.m_uiFrameSkip);
  enc.setSourceWidth(cfg.m_iSourceWidth);
  enc.setSourceHeight(cfg.m_iSourceHeight);
  // The window is switched on unconditionally and the four offsets decide its effect. Conformance
  // window mode 0 sets them all to zero, which crops nothing.
  enc.setConformanceWindowEnabled(true);
  enc.setConfWinLeft(cfg.m_iConfWinLeft);
  enc.setConfWinRight(cfg.m_iConfWinRight);
  enc.setConfWinTop(cfg.m_iConfWinTop);
  enc.setConfWinBottom(cfg.m_iConfWinBottom);
  enc.setFramesToBeEncoded(cfg.m_iFramesToBeEncoded);

  // The seven modifiers are separate options, so they are gathered here to be indexed by layer.
  // The initialiser is tied to MAX_TLAYER: a smaller constant would not compile, while a larger
  // one would silently give the added layers a modifier of 0.
  const double lambdaModifiers[MAX_TLAYER] = {cfg.m_dLambdaModifier0, cfg.m_dLambdaModifier1, cfg.m_dLambdaModifier2,
                                              cfg.m_dLambdaModifier3, cfg.m_dLambdaModifier4, cfg.m_dLambdaModifier5,
                                              cfg.m_dLambdaModifier6};
  for (int layer = 0; layer < MAX_TLAYER; layer++)
  {
    enc.setLambdaModifier(layer, lambdaModifiers[layer]);
  }
  // This list has no fixed length. It holds exactly the values given for the option, so it may be
  // empty.
  enc.setIntraLambdaModifiers(cfg.m_intraLambdaModifiers);
  enc.setIQPFactor(cfg.m_dIQPFactor);

  enc.setMSEBasedSequencePSNR(cfg.m_bMSEBasedSequencePSNR);
  enc.setPrintFrameMSE(cfg.m_bPrintFrameMSE);
  enc.setPrintSequenceMSE(cfg.m_bPrintSequenceMSE);
  enc.setCabacZeroWordPaddingEnabled(cfg.m_bCabacZeroWordPaddingEnabled);

  enc.setProfile(cfg.m_profile);
  enc.setTier(cfg.m_levelTier);
  enc.setLevel(cfg.m_level);
  enc.setProgressiveSource(cfg.m_bProgressiveSource);
  enc.setInterlacedSource(cfg.m_bInterlacedSource);
  enc.setNonPackedSource(cfg.m_bNonPackedSource);
  enc.setFrameOnly(cfg.m_bFrameOnly);
  enc.setMaxBitDepthConstraint(cfg.m_bitDepthConstraint);
  enc.setChromaFormatConstraint(cfg.m_chromaFormatConstraint);
  enc.setIntraConstraintFlag(cfg.m_bIntraConstraintFlag);
  enc.setOnePictureOnlyConstraintFlag(cfg.m_bOnePictureOnlyConstraintFlag);
  enc.setLowerBitRateConstraintFlag(cfg.m_bLowerBitRateConstraintFlag);

  enc.setIntraPeriod(cfg.m_iIntraPeriod);
  enc.setDecodingRefreshType(cfg.m_iDecodingRefreshType);
  enc.setGOPSize(cfg.m_iGOPSize);
  enc.assignGOPEntries(cfg.m_gopList);
  enc.setExtraRPSs(cfg.m_extraRPSs);
  for (int layer = 0; layer < MAX_TLAYER; layer++)
  {
    enc.setMaxDecPicBuffering(layer, cfg.m_maxDecPicBuffering[layer]);
    enc.setNumReorderPics(layer, cfg.m_numReorderPics[layer]);
  }

  enc.setQP(cfg.m_iQP);
  // The order is horizontal, then vertical. With field coding and automatic padding the vertical
  // figure covers a whole frame, twice the bottom window offset of a single field.
  const int pad[2] = {cfg.m_iHorizontalPadding, cfg.m_iVerticalPadding};
  enc.setPad(pad);
  enc.setAccessUnitDelimiter(cfg.m_bAccessUnitDelimiter);
  enc.setMaxTempLayer(cfg.m_maxTempLayer);
  enc.setAMP(cfg.m_bAMP);

  enc.setMaxCUWidth(cfg.m_uiMaxCUWidth);
  enc.setMaxCUHeight(cfg.m_uiMaxCUHeight);
  // This total is worked out by deriveCuDepths, which therefore has to run before the copy.
  enc.setMaxTotalCUDepth(cfg.m_maxTotalCUDepth);
  // The partition depth counts CU sizes including the largest, so the difference in log2 size is
  // one less. A 64-sample CU with depth 4 gives 3, and the smallest CU is 64 >> 3 = 8 samples.
  // deriveCuDepths computes m_log2DiffMaxMinCodingBlockSize by the same formula, so the two must
  // be changed together.
  enc.setLog2DiffMaxMinCodingBlockSize(cfg.m_uiMaxPartitionDepth - 1);
  enc.setQuadtreeTULog2MaxSize(cfg.m_uiQuadtreeTULog2MaxSize);
  enc.setQuadtreeTULog2MinSize(cfg.m_uiQuadtreeTULog2MinSize);
  enc.setQuadtreeTUMaxDepthInter(cfg.m_uiQuadtreeTUMaxDepthInter);
  enc.setQuadtreeTUMaxDepthIntra(cfg.m_uiQuadtreeTUMaxDepthIntra);
}

// Copies the settings of the coding tools, from in-loop filters and motion search to slices, tiles
// and rate control. A few values are adapted on the way instead of copied: PCM bit depths, the
// intra smoothing switch, the merge level and the two flags for filtering across boundaries.
void copyCodingTools(const KestCfg& cfg, TEncCfg& enc)
{
  enc.setLoopFilterDisable(cfg.m_bLoopFilterDisable);
  enc.setLoopFilterOffsetInPPS(cfg.m_bLoopFilterOffsetInPPS);
  // Both deblocking offsets are in the halved form that the HEVC syntax uses, so a value of 3
  // stands for an offset of 6.
  enc.setLoopFilterBetaOffsetDiv2(cfg.m_iLoopFilterBetaOffset_div2);
  enc.setLoopFilterTcOffsetDiv2(cfg.m_iLoopFilterTcOffset_div2);
  enc.setDeblockingFilterMetric(cfg.m_bDeblockingFilterMetric);

  enc.setSAO(cfg.m_bSAO);
  enc.setTestSAODisableAtPictureLevel(cfg.m_bTestSAODisableAtPictureLevel);
  enc.setSaoEncodingRate(cfg.m_dSaoEncodingRate);
  enc.setSaoEncodingRateChroma(cfg.m_dSaoEncodingRateChroma);
  enc.setMaxNumOffsetsPerPic(cfg.m_iMaxNumOffsetsPerPic);
  enc.setSAOLcuBoundary(cfg.m_bSAOLcuBoundary);

  enc.setDisableIntraInInter(cfg.m_bDisableIntraInInter);
  enc.setMotionEstimationSearchMethod(cfg.m_motionEstimationSearchMethod);
  enc.setSearchRange(cfg.m_iSearchRange);
  enc.setBipredSearchRange(cfg.m_iBipredSearchRange);
  enc.setClipForBiPredMEEnabled(cfg.m_bClipForBiPredMEEnabled);
  enc.setFastMEAssumingSmootherMVEnabled(cfg.m_bFastMEAssumingSmootherMVEnabled);
  enc.setMinSearchWindow(cfg.m_iMinSearchWindow);
  enc.setRestrictMESampling(cfg.m_bRestrictMESampling);

  enc.setMaxDeltaQP(cfg.m_iMaxDeltaQP);
  enc.setMaxCuDQPDepth(cfg.m_iMaxCuDQPDepth);
  enc.setMaxCUChromaQpAdjustmentDepth(cfg.m_iMaxCUChromaQpAdjustmentDepth);
  enc.setCbQpOffset(cfg.m_iCbQpOffset);
  enc.setCrQpOffset(cfg.m_iCrQpOffset);
  enc.setChromaFormatIdc(cfg.m_chromaFormatIdc);
  enc.setAdaptiveQpSelection(cfg.m_bAdaptiveQpSelection);
  enc.setExtendedPrecision(cfg.m_bExtendedPrecision);
  enc.setHighPrecisionPredictionWeighting(cfg.m_bHighPrecisionPredictionWeighting);
  enc.setAdaptiveQP(cfg.m_bAdaptiveQP);
  enc.setMaxQPAdaptationRange(cfg.m_iMaxQPAdaptationRange);
  // Neither depth should still be 0 here: deriveSettings has replaced a zero luma depth by the
  // extended input depth and a zero chroma depth by the luma one.
  enc.setInternalBitDepth(CHANNEL_LUMA, cfg.m_iInternalBitDepth);
  enc.setInternalBitDepth(CHANNEL_CHROMA, cfg.m_iInternalBitDepthC);

  enc.setASR(cfg.m_bASR);
  enc.setHadamardME(cfg.m_bHadamardME);
  enc.setRDOQ(cfg.m_bRDOQ);
  enc.setRDOQTS(cfg.m_bRDOQTS);
  enc.setSelectiveRDOQ(cfg.m_bSelectiveRDOQ);
  enc.setRDpenalty(cfg.m_iRDpenalty);
  enc.setFastInterSearchMode(cfg.m_fastInterSearchMode);
  enc.setECU(cfg.m_bECU);
  enc.setFDM(cfg.m_bFDM);
  enc.setCFM(cfg.m_bCFM);
  enc.setESD(cfg.m_bESD);

  enc.setCrossComponentPrediction(cfg.m_bCrossComponentPrediction);
  enc.setReconBasedCrossCPredictionEstimate(cfg.m_bReconBasedCrossCPredictionEstimate);
  // deriveSettings has already turned a negative request into a computed shift, so the encoder
  // receives a final value for each channel type.
  enc.setLog2SaoOffsetScale(CHANNEL_LUMA, cfg.m_log2SaoOffsetScale[CHANNEL_LUMA]);
  enc.setLog2SaoOffsetScale(CHANNEL_CHROMA, cfg.m_log2SaoOffsetScale[CHANNEL_CHROMA]);
  enc.setTransformSkip(cfg.m_bTransformSkip);
  enc.setTransformSkipFast(cfg.m_bTransformSkipFast);
  enc.setTransformSkipLog2MaxSize(cfg.m_uiTransformSkipLog2MaxSize);
  enc.setResidualRotation(cfg.m_bResidualRotation);
  enc.setSingleSignificanceMapContext(cfg.m_bSingleSignificanceMapContext);
  enc.setGolombRiceParameterAdaptation(cfg.m_bGolombRiceParameterAdaptation);
  enc.setAlignCABACBeforeBypass(cfg.m_bAlignCABACBeforeBypass);
  enc.setImplicitResidualDPCM(cfg.m_bImplicitResidualDPCM);
  enc.setExplicitResidualDPCM(cfg.m_bExplicitResidualDPCM);

  // The encoder record keeps pointing at this vector, so running deriveSettings again after the
  // copy, which reassigns m_dQPs, could leave it with a stale pointer. The pointer is null when no
  // per-picture table was built.
  enc.setDQPs(dataOrNull(cfg.m_dQPs));
  enc.setDeltaQpRD(cfg.m_uiDeltaQpRD);
  enc.setFastDeltaQP(cfg.m_bFastDeltaQP);

  enc.setConstrainedIntraPred(cfg.m_bConstrainedIntraPred);
  enc.setFastUDIUseMPMEnabled(cfg.m_bFastUDIUseMPMEnabled);
  enc.setFastMEForGenBLowDelayEnabled(cfg.m_bFastMEForGenBLowDelayEnabled);
  enc.setUseBLambdaForNonKeyLowDelayPictures(cfg.m_bUseBLambdaForNonKeyLowDelayPictures);

  enc.setPCMEnabledFlag(cfg.m_bPCMEnabledFlag);
  // PCM samples are stored either at the depth of the extended input or at the internal depth.
  // With 8-bit input, no separate extended depth and 10-bit internal processing, the flag selects
  // 8 and its absence 10. The chroma line makes the same choice from its own depths.
  enc.setPCMBitDepth(CHANNEL_LUMA, cfg.m_bPCMInputBitDepthFlag ? cfg.m_iMSBExtendedBitDepth : cfg.m_iInternalBitDepth);
  enc.setPCMBitDepth(CHANNEL_CHROMA,
                     cfg.m_bPCMInputBitDepthFlag ? cfg.m_iMSBExtendedBitDepthC : cfg.m_iInternalBitDepthC);
  enc.setPCMLog2MaxSize(cfg.m_uiPCMLog2MaxSize);
  enc.setPCMLog2MinSize(cfg.m_uiPCMLog2MinSize);

  enc.setSliceMode(cfg.m_sliceMode);
  enc.setSliceArgument(cfg.m_iSliceArgument);
  enc.setSliceSegmentMode(cfg.m_sliceSegmentMode);
  enc.setSliceSegmentArgument(cfg.m_iSliceSegmentArgument);
  // Without slices there is no slice boundary to filter across.
  enc.setLFCrossSliceBoundaryFlag(cfg.m_sliceMode == NO_SLICES || cfg.m_bLFCrossSliceBoundaryFlag);
  enc.setPCMInputBitDepthFlag(cfg.m_bPCMInputBitDepthFlag);
  enc.setPCMFilterDisableFlag(cfg.m_bPCMFilterDisableFlag);
  // The option says that smoothing is on while the encoder setting says that it is off, hence the
  // negation.
  enc.setIntraSmoothingDisabled(!cfg.m_bIntraReferenceSmoothing);

  enc.setTileUniformSpacing(cfg.m_bTileUniformSpacing);
  enc.setNumTileColumnsMinus1(cfg.m_iNumTileColumnsMinus1);
  enc.setNumTileRowsMinus1(cfg.m_iNumTileRowsMinus1);
  // Explicit sizes matter only for non-uniform spacing. Each list leaves out the last column or
  // row, so three columns come with two widths, and a single column comes with an empty list.
  if (!cfg.m_bTileUniformSpacing)
  {
    enc.setTileColumnWidths(cfg.m_tileColumnWidths);
    enc.setTileRowHeights(cfg.m_tileRowHeights);
  }
  // The check takes the encoder record, not cfg, so it has to follow the tile setters above and
  // the picture and CU sizes stored by copySourceAndStructure. Moving it up would make it judge
  // values that are not set yet. It can end the process.
  TEncTop::checkTileLayout(enc);
  // With one tile there is no tile boundary to filter across.
  const bool oneTile = (cfg.m_iNumTileColumnsMinus1 + 1) * (cfg.m_iNumTileRowsMinus1 + 1) == 1;
  enc.setLFCrossTileBoundaryFlag(oneTile || cfg.m_bLFCrossTileBoundaryFlag);
  enc.setWaveFrontSynchro(cfg.m_bWaveFrontSynchro);

  enc.setWeightedPredP(cfg.m_bWeightedPredP);
  enc.setWeightedPredB(cfg.m_bWeightedPredB);
  enc.setWeightedPredictionMethod(cfg.m_weightedPredictionMethod);
  // The cast comes before the subtraction so that a level below 2 yields a negative number instead
  // of wrapping round to a huge unsigned one. The smallest level in HEVC, 2, is stored as 0.
  enc.setLog2ParallelMergeLevelMinus2(int(cfg.m_uiLog2ParallelMergeLevel) - 2);
  enc.setMaxNumMergeCand(cfg.m_uiMaxNumMergeCand);
  enc.setScalingListMode(cfg.m_scalingListMode);
  enc.setScalingListFile(cfg.m_strScalingListFile);
  enc.setTMVPMode(cfg.m_iTMVPMode);
  enc.setSignHideFlag(cfg.m_bSignHideFlag);

  enc.setRateControl(cfg.m_bRateControl);
  enc.setTargetBitrate(cfg.m_iTargetBitrate);
  enc.setKeepHierarchicalBit(cfg.m_iKeepHierarchicalBit);
  enc.setLCULevelRateControl(cfg.m_bLCULevelRateControl);
  enc.setRCLCUSeparateModel(cfg.m_bRCLCUSeparateModel);
  enc.setInitialQP(cfg.m_iInitialQP);
  enc.setRCForceIntraQP(cfg.m_bRCForceIntraQP);
  enc.setRCCpbSaturation(cfg.m_bRCCpbSaturation);
  enc.setRCCpbSize(cfg.m_uiRCCpbSize);
  enc.setRCInitialCpbFullness(cfg.m_dRCInitialCpbFullness);

  enc.setTransquantBypassEnableFlag(cfg.m_bTransquantBypassEnableFlag);
  enc.setCUTransquantBypassFlagForce(cfg.m_bCUTransquantBypassFlagForce);
  enc.setCostMode(cfg.m_costMode);
  enc.setRecalculateQPAccordingToLambda(cfg.m_bRecalculateQPAccordingToLambda);
  enc.setStrongIntraSmoothing(cfg.m_bStrongIntraSmoothing);
  enc.setEfficientFieldIRAPEnabled(cfg.m_bEfficientFieldIRAPEnabled);
  enc.setHarmonizeGopFirstFieldCoupleEnabled(cfg.m_bHarmonizeGopFirstFieldCoupleEnabled);
  enc.setSummaryOutFilename(cfg.m_strSummaryOutFilename);
  enc.setSummaryPicFilenameBase(cfg.m_strSummaryPicFilenameBase);
  enc.setSummaryVerboseness(cfg.m_uiSummaryVerboseness);

  enc.setSVMFastIntra(cfg.m_bSVMFastIntra);
  enc.setSVMModelDir(cfg.m_strSVMModelDir);
  enc.setSVMFeatureDumpFile(cfg.m_strSVMFeatureDumpFile);
  enc.setSVMToolDir(cfg.m_strSVMToolDir);
}

// Copies the settings of the optional SEI messages. Tables go over as pointers, whereas time codes
// and mastering display data go over as structures. deriveSettings fills the tables only for
// messages that are enabled and not cancelled, so the others arrive as null.
void copySeiSettings(const KestCfg& cfg, TEncCfg& enc)
{
  enc.setPictureHashMethod(cfg.m_decodedPictureHashType);
  enc.setSEIBufferingPeriod(cfg.m_bSEIBufferingPeriod);
  enc.setSEIPictureTiming(cfg.m_bSEIPictureTiming);
  enc.setSEIRecoveryPoint(cfg.m_bSEIRecoveryPoint);
  enc.setSEIActiveParameterSets(cfg.m_iSEIActiveParameterSets);

  enc.setSEIToneMappingInfo(cfg.m_bSEIToneMappingInfo);
  enc.setSEIToneMapId(cfg.m_iSEIToneMapId);
  enc.setSEIToneMapCancelFlag(cfg.m_bSEIToneMapCancelFlag);
  enc.setSEIToneMapPersistenceFlag(cfg.m_bSEIToneMapPersistenceFlag);
  enc.setSEIToneMapCodedDataBitDepth(cfg.m_iSEIToneMapCodedDataBitDepth);
  enc.setSEIToneMapTargetBitDepth(cfg.m_iSEIToneMapTargetBitDepth);
  enc.setSEIToneMapModelId(cfg.m_iSEIToneMapModelId);
  enc.setSEIToneMapMinValue(cfg.m_iSEIToneMapMinValue);
  enc.setSEIToneMapMaxValue(cfg.m_iSEIToneMapMaxValue);
  enc.setSEIToneMapSigmoidMidpoint(cfg.m_iSEIToneMapSigmoidMidpoint);
  enc.setSEIToneMapSigmoidWidth(cfg.m_iSEIToneMapSigmoidWidth);
  enc.setSEIToneMapNumPivots(cfg.m_iSEIToneMapNumPivots);
  enc.setSEIToneMapCameraIsoSpeedIdc(cfg.m_iSEIToneMapCameraIsoSpeedIdc);
  enc.setSEIToneMapCameraIsoSpeedValue(cfg.m_iSEIToneMapCameraIsoSpeedValue);
  enc.setSEIToneMapExposureIndexIdc(cfg.m_iSEIToneMapExposureIndexIdc);
  enc.setSEIToneMapExposureIndexValue(cfg.m_iSEIToneMapExposureIndexValue);
  enc.setSEIToneMapExposureCompensationValueSignFlag(cfg.m_bSEIToneMapExposureCompensationValueSignFlag);
  enc.setSEIToneMapExposureCompensationValueNumerator(cfg.m_iSEIToneMapExposureCompensationValueNumerator);
  enc.setSEIToneMapExposureCompensationValueDenomIdc(cfg.m_iSEIToneMapExposureCompensationValueDenomIdc);
  enc.setSEIToneMapRefScreenLuminanceWhite(cfg.m_iSEIToneMapRefScreenLuminanceWhite);
  enc.setSEIToneMapExtendedRangeWhiteLevel(cfg.m_iSEIToneMapExtendedRangeWhiteLevel);
  enc.setSEIToneMapNominalBlackLevelLumaCodeValue(cfg.m_iSEIToneMapNominalBlackLevelLumaCodeValue);
  enc.setSEIToneMapNominalWhiteLevelLumaCodeValue(cfg.m_iSEIToneMapNominalWhiteLevelLumaCodeValue);
  enc.setSEIToneMapExtendedWhiteLevelLumaCodeValue(cfg.m_iSEIToneMapExtendedWhiteLevelLumaCodeValue);
  // Which table is present depends on the model: model 2 can have the interval table, with one
  // entry per target sample value, and model 3 can have the two pivot tables, with
  // m_iSEIToneMapNumPivots entries each. For example, an 8-bit target gives 256 intervals and null
  // pivots.
  enc.setSEIToneMapStartOfCodedInterval(dataOrNull(cfg.m_toneMapStartOfCodedInterval));
  enc.setSEIToneMapCodedPivotValue(dataOrNull(cfg.m_toneMapCodedPivotValues));
  enc.setSEIToneMapTargetPivotValue(dataOrNull(cfg.m_toneMapTargetPivotValues));

  enc.setSEIChromaResamplingFilterHint(cfg.m_bSEIChromaResamplingFilterHint);
  enc.setSEIChromaResamplingHorizontalFilterType(cfg.m_iSEIChromaResamplingHorizontalFilterType);
  enc.setSEIChromaResamplingVerticalFilterType(cfg.m_iSEIChromaResamplingVerticalFilterType);
  enc.setSEIFramePacking(cfg.m_bSEIFramePacking);
  enc.setSEIFramePackingType(cfg.m_iSEIFramePackingType);
  enc.setSEIFramePackingId(cfg.m_iSEIFramePackingId);
  enc.setSEIFramePackingQuincunx(cfg.m_iSEIFramePackingQuincunx);
  enc.setSEIFramePackingInterpretation(cfg.m_iSEIFramePackingInterpretation);
  enc.setSEISegmentedRectFramePacking(cfg.m_bSEISegmentedRectFramePacking);
  enc.setSEISegmentedRectFramePackingCancel(cfg.m_bSEISegmentedRectFramePackingCancel);
  enc.setSEISegmentedRectFramePackingType(cfg.m_iSEISegmentedRectFramePackingType);
  enc.setSEISegmentedRectFramePackingPersistence(cfg.m_bSEISegmentedRectFramePackingPersistence);
  enc.setSEIDisplayOrientation(cfg.m_iSEIDisplayOrientation);
  enc.setSEITemporalLevel0Index(cfg.m_bSEITemporalLevel0Index);
  enc.setSEIGradualDecodingRefreshInfo(cfg.m_bSEIGradualDecodingRefreshInfo);
  enc.setSEINoDisplay(cfg.m_iSEINoDisplay);
  enc.setSEIDecodingUnitInfo(cfg.m_bSEIDecodingUnitInfo);
  enc.setSEISOPDescription(cfg.m_bSEISOPDescription);
  enc.setSEIScalableNesting(cfg.m_bSEIScalableNesting);
  enc.setSEITempMotionConstrainedTileSets(cfg.m_bSEITempMotionConstrainedTileSets);

  enc.setSEITimeCodeEnabled(cfg.m_bSEITimeCodeEnabled);
  enc.setSEITimeCodeNumClockTs(cfg.m_iSEITimeCodeNumClockTs);
  // Two bounds apply: the requested number of clock timestamps and the capacity of m_timeCodeSets.
  // When the message is enabled these are the same sets that xDeriveSeiTables fills, so a change
  // to one loop needs the same change in the other.
  for (int i = 0; i < cfg.m_iSEITimeCodeNumClockTs && i < MAX_TIMECODE_SEI_SETS; i++)
  {
    enc.setTimeCodeSet(i, cfg.m_timeCodeSets[i]);
  }

  enc.setSEIKneeFunctionInfo(cfg.m_bSEIKneeFunctionInfo);
  enc.setSEIKneeFunctionId(cfg.m_iSEIKneeFunctionId);
  enc.setSEIKneeFunctionCancelFlag(cfg.m_bSEIKneeFunctionCancelFlag);
  enc.setSEIKneeFunctionPersistenceFlag(cfg.m_bSEIKneeFunctionPersistenceFlag);
  enc.setSEIKneeFunctionInputDrange(cfg.m_iSEIKneeFunctionInputDrange);
  enc.setSEIKneeFunctionInputDispLuminance(cfg.m_iSEIKneeFunctionInputDispLuminance);
  enc.setSEIKneeFunctionOutputDrange(cfg.m_iSEIKneeFunctionOutputDrange);
  enc.setSEIKneeFunctionOutputDispLuminance(cfg.m_iSEIKneeFunctionOutputDispLuminance);
  enc.setSEIKneeFunctionNumKneePointsMinus1(cfg.m_iSEIKneeFunctionNumKneePointsMinus1);
  // Both arrays hold one element more than the count set above: a value of 2 there means three
  // input points and three output points. They have equal lengths, as xDeriveSeiTables sizes them
  // together.
  enc.setSEIKneeFunctionInputKneePoints(dataOrNull(cfg.m_kneeInputPoints));
  enc.setSEIKneeFunctionOutputKneePoints(dataOrNull(cfg.m_kneeOutputPoints));
  enc.setSEIColourRemappingInfoFileRoot(cfg.m_strSEIColourRemappingInfoFileRoot);

  // The mastering display data is collected in one structure and set with a single call. The
  // primaries are three rows of two values, in the order xDeriveSeiTables took them from the flat
  // option list.
  SEIMasteringDisplay display;
  display.colourVolumeSEIEnabled = cfg.m_bSEIMasteringDisplayColourVolume;
  display.maxLuminance = cfg.m_uiSEIMasteringDisplayMaxLuminance;
  display.minLuminance = cfg.m_uiSEIMasteringDisplayMinLuminance;
  for (int i = 0; i < 3; i++)
  {
    display.primaries[i][0] = cfg.m_masteringDisplayPrimaries[i][0];
    display.primaries[i][1] = cfg.m_masteringDisplayPrimaries[i][1];
  }
  display.whitePoint[0] = cfg.m_masteringDisplayWhitePoint[0];
  display.whitePoint[1] = cfg.m_masteringDisplayWhitePoint[1];
  enc.setMasteringDisplay(display);
}

// Copies the video usability information. The "present" flags travel next to the values they
// govern, and those values are copied even when their flag is off.
void copyVui(const KestCfg& cfg, TEncCfg& enc)
{
  enc.setVuiParametersPresent(cfg.m_bVuiParametersPresent);
  enc.setAspectRatioInfoPresent(cfg.m_bAspectRatioInfoPresent);
  enc.setAspectRatioIdc(cfg.m_iAspectRatioIdc);
  enc.setSarWidth(cfg.m_iSarWidth);
  enc.setSarHeight(cfg.m_iSarHeight);
  enc.setOverscanInfoPresent(cfg.m_bOverscanInfoPresent);
  enc.setOverscanAppropriate(cfg.m_bOverscanAppropriate);
  enc.setVideoSignalTypePresent(cfg.m_bVideoSignalTypePresent);
  enc.setVideoFormat(cfg.m_iVideoFormat);
  enc.setVideoFullRange(cfg.m_bVideoFullRange);
  enc.setColourDescriptionPresent(cfg.m_bColourDescriptionPresent);
  enc.setColourPrimaries(cfg.m_iColourPrimaries);
  enc.setTransferCharacteristics(cfg.m_iTransferCharacteristics);
  enc.setMatrixCoefficients(cfg.m_iMatrixCoefficients);
  enc.setChromaLocInfoPresent(cfg.m_bChromaLocInfoPresent);
  enc.setChromaSampleLocTypeTopField(cfg.m_iChromaSampleLocTypeTopField);
  enc.setChromaSampleLocTypeBottomField(cfg.m_iChromaSampleLocTypeBottomField);
  enc.setNeutralChromaIndication(cfg.m_bNeutralChromaIndication);
  // As with the conformance window, the switch is always on and the offsets carry the meaning:
  // four zeros trim nothing further.
  enc.setDefaultDisplayWindowEnabled(true);
  enc.setDefDispWinLeftOffset(cfg.m_iDefDispWinLeftOffset);
  enc.setDefDispWinRightOffset(cfg.m_iDefDispWinRightOffset);
  enc.setDefDispWinTopOffset(cfg.m_iDefDispWinTopOffset);
  enc.setDefDispWinBottomOffset(cfg.m_iDefDispWinBottomOffset);
  enc.setFrameFieldInfoPresentFlag(cfg.m_bFrameFieldInfoPresentFlag);
  enc.setPocProportionalToTimingFlag(cfg.m_bPocProportionalToTimingFlag);
  enc.setNumTicksPocDiffOneMinus1(cfg.m_iNumTicksPocDiffOneMinus1);
  enc.setBitstreamRestriction(cfg.m_bBitstreamRestriction);
  enc.setTilesFixedStructure(cfg.m_bTilesFixedStructure);
  enc.setMotionVectorsOverPicBoundaries(cfg.m_bMotionVectorsOverPicBoundaries);
  enc.setMinSpatialSegmentationIdc(cfg.m_minSpatialSegmentationIdc);
  enc.setMaxBytesPerPicDenom(cfg.m_iMaxBytesPerPicDenom);
  enc.setMaxBitsPerMinCuDenom(cfg.m_iMaxBitsPerMinCuDenom);
  enc.setLog2MaxMvLengthHorizontal(cfg.m_iLog2MaxMvLengthHorizontal);
  enc.setLog2MaxMvLengthVertical(cfg.m_iLog2MaxMvLengthVertical);
}
} // namespace

// The order of the first two helpers matters for the tile check in copyCodingTools. The SEI and
// VUI helpers depend on neither.
void copyConfiguration(const KestCfg& cfg, TEncCfg& encCfg)
{
  const TComVPS vps = buildVPS(cfg);
  encCfg.setVPS(&vps);
  copySourceAndStructure(cfg, encCfg);
  copyCodingTools(cfg, encCfg);
  copySeiSettings(cfg, encCfg);
  copyVui(cfg, encCfg);
}

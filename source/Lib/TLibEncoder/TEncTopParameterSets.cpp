/*
 * Translates the encoder configuration into the VPS, SPS and PPS and sets up the quantiser's
 * scaling to match. Most of it is direct copying; the rest derives values such as block size
 * logarithms, HRD scales and default reference counts. setUpSPS has to run before setUpVPS and
 * setUpScalingLists, which read the SPS back. The PPS is filled in two steps, general fields in
 * setUpPPS and the tile grid in setUpPPSTiles. checkTileLayout and an unreadable scaling list file
 * end the process instead of returning an error.
 */
#include "TEncTop.h"

#include "TLibCommon/TComAssert.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstdlib>

namespace
{
// Halvings of size until it is 1 or less.
int log2Floor(uint32_t size)
{
  // Sizes that are no power of two round down: 64 gives 6, 100 also gives 6, and both 0 and 1 give
  // 0.
  int log2 = 0;
  while (size > 1)
  {
    size >>= 1;
    log2++;
  }
  return log2;
}

void setUpProfileTierLevel(const TEncCfg& cfg, TComPtlEntry& ptl)
{
  ptl.setLevelIdc(cfg.getLevel());
  ptl.setTierFlag(cfg.getTier());
  ptl.setProfileIdc(cfg.getProfile());
  // A stream is compatible with its own profile, so that flag is set whatever the profile is; the
  // cases below add a second one for the Main and Main 10 pair.
  ptl.setProfileCompatibilityFlag(cfg.getProfile(), true);
  // A Main 10 decoder decodes Main streams; an 8-bit Main 10 stream is also a Main stream.
  if (cfg.getProfile() == Profile::MAIN10 && cfg.getInternalBitDepth(CHANNEL_LUMA) == 8 &&
      cfg.getInternalBitDepth(CHANNEL_CHROMA) == 8)
  {
    ptl.setProfileCompatibilityFlag(Profile::MAIN, true);
  }
  if (cfg.getProfile() == Profile::MAIN)
  {
    ptl.setProfileCompatibilityFlag(Profile::MAIN10, true);
  }
  // From here on the source and constraint flags are copied as configured; nothing checks them
  // against the profile chosen above.
  ptl.setProgressiveSourceFlag(cfg.getProgressiveSource());
  ptl.setInterlacedSourceFlag(cfg.getInterlacedSource());
  ptl.setNonPackedConstraintFlag(cfg.getNonPackedSource());
  ptl.setFrameOnlyConstraintFlag(cfg.getFrameOnly());
  ptl.setBitDepthConstraint(cfg.getMaxBitDepthConstraint());
  ptl.setChromaFormatConstraint(cfg.getChromaFormatConstraint());
  ptl.setIntraConstraintFlag(cfg.getIntraConstraintFlag());
  ptl.setOnePictureOnlyConstraintFlag(cfg.getOnePictureOnlyConstraintFlag());
  ptl.setLowerBitRateConstraintFlag(cfg.getLowerBitRateConstraintFlag());
}

// Copies values even where the matching present flag is off, so the flags alone tell whether a
// group of values counts. Called by setUpSPS only when VUI parameters are configured.
void setUpVUI(const TEncCfg& cfg, TComVUI& vui)
{
  vui.setAspectRatioInfoPresentFlag(cfg.getAspectRatioInfoPresent());
  vui.setAspectRatioIdc(cfg.getAspectRatioIdc());
  vui.setSarWidth(cfg.getSarWidth());
  vui.setSarHeight(cfg.getSarHeight());
  vui.setOverscanInfoPresentFlag(cfg.getOverscanInfoPresent());
  vui.setOverscanAppropriateFlag(cfg.getOverscanAppropriate());
  vui.setVideoSignalTypePresentFlag(cfg.getVideoSignalTypePresent());
  vui.setVideoFormat(cfg.getVideoFormat());
  vui.setVideoFullRangeFlag(cfg.getVideoFullRange());
  vui.setColourDescriptionPresentFlag(cfg.getColourDescriptionPresent());
  vui.setColourPrimaries(cfg.getColourPrimaries());
  vui.setTransferCharacteristics(cfg.getTransferCharacteristics());
  vui.setMatrixCoefficients(cfg.getMatrixCoefficients());
  vui.setChromaLocInfoPresentFlag(cfg.getChromaLocInfoPresent());
  vui.setChromaSampleLocTypeTopField(cfg.getChromaSampleLocTypeTopField());
  vui.setChromaSampleLocTypeBottomField(cfg.getChromaSampleLocTypeBottomField());
  vui.setNeutralChromaIndicationFlag(cfg.getNeutralChromaIndication());
  vui.setFieldSeqFlag(false);
  // The default display window is separate from the conformance window that setUpSPS fills.
  ConformanceWindow& window = vui.getDefaultDisplayWindow();
  window.setWindowEnabledFlag(cfg.getDefaultDisplayWindowEnabled());
  window.setWindowLeftOffset(cfg.getDefDispWinLeftOffset());
  window.setWindowRightOffset(cfg.getDefDispWinRightOffset());
  window.setWindowTopOffset(cfg.getDefDispWinTopOffset());
  window.setWindowBottomOffset(cfg.getDefDispWinBottomOffset());
  vui.setFrameFieldInfoPresentFlag(cfg.getFrameFieldInfoPresentFlag());
  vui.getTimingInfo().setPocProportionalToTimingFlag(cfg.getPocProportionalToTimingFlag());
  vui.getTimingInfo().setNumTicksPocDiffOneMinus1(cfg.getNumTicksPocDiffOneMinus1());
  vui.setBitstreamRestrictionFlag(cfg.getBitstreamRestriction());
  vui.setTilesFixedStructureFlag(cfg.getTilesFixedStructure());
  vui.setMotionVectorsOverPicBoundariesFlag(cfg.getMotionVectorsOverPicBoundaries());
  vui.setMinSpatialSegmentationIdc(cfg.getMinSpatialSegmentationIdc());
  vui.setMaxBytesPerPicDenom(cfg.getMaxBytesPerPicDenom());
  vui.setMaxBitsPerMinCuDenom(cfg.getMaxBitsPerMinCuDenom());
  vui.setLog2MaxMvLengthHorizontal(cfg.getLog2MaxMvLengthHorizontal());
  vui.setLog2MaxMvLengthVertical(cfg.getLog2MaxMvLengthVertical());
  // Cleared here and raised again at the end of setUpSPS when an SEI message needs HRD parameters,
  // so this call has to come before that step.
  vui.setHrdParametersPresentFlag(false);
}

// The largest scale up to (trailing zero bits - offset) that keeps value exact; 0 for 0.
uint32_t hrdScale(uint32_t value, int offset)
{
  // With offset 6, 1024000 has 13 trailing zero bits and gets scale 7, leaving 1024000 >> 13 = 125
  // to be coded. 1000100 has only 2, so its scale is 0 and the bits below 64 are lost in the later
  // shift.
  return value == 0 ? 0u : uint32_t(std::max(std::countr_zero(value) - offset, 0));
}

// Timing and one-CPB buffer model of every sub-layer, both for the NAL and the VCL HRD.
void setUpHRDParameters(const TEncCfg& cfg, TComVUI& vui)
{
  // Without VUI parameters the values have no place in the stream, but CPB saturation in rate
  // control still asks for them.
  if (!cfg.getVuiParametersPresent() && !cfg.getRCCpbSaturation())
  {
    return;
  }
  TComTimingInfo& timing = vui.getTimingInfo();
  timing.setTimingInfoPresentFlag(true);
  // Ticks of a 27 MHz clock per picture for the common rates, else 1001/60000 s.
  uint32_t unitsInTick = 1001;
  // A picture lasts unitsInTick / timeScale seconds. Rates 24, 25 and 50 are exact, as in 1080000
  // / 27000000 = 1/25, while 30 and 60 stand for 30000/1001 and 60000/1001: 900900 / 27000000 =
  // 1001/30000. Any other rate falls back to the timing of 60.
  uint32_t timeScale = 60000;
  switch (cfg.getFrameRate())
  {
  case 24:
    unitsInTick = 1125000;
    timeScale = 27000000;
    break;
  case 25:
    unitsInTick = 1080000;
    timeScale = 27000000;
    break;
  case 30:
    unitsInTick = 900900;
    timeScale = 27000000;
    break;
  case 50:
    unitsInTick = 540000;
    timeScale = 27000000;
    break;
  case 60:
    unitsInTick = 450450;
    timeScale = 27000000;
    break;
  default: break;
  }
  timing.setNumUnitsInTick(unitsInTick);
  timing.setTimeScale(timeScale);

  TComHRD& hrd = vui.getHrdParameters();
  // A negative target is taken as 0 before the cast, which would otherwise turn it into a huge
  // rate. With 0 both the NAL and the VCL parameters are marked absent.
  const uint32_t bitrate = uint32_t(std::max(cfg.getTargetBitrate(), 0));
  hrd.setNalHrdParametersPresentFlag(bitrate > 0);
  hrd.setVclHrdParametersPresentFlag(bitrate > 0);

  // Either slices or slice segments split a picture into parts, and then CPB parameters below
  // picture level are sent too.
  const bool subPicture = cfg.getSliceMode() != NO_SLICES || cfg.getSliceSegmentMode() != NO_SLICES;
  hrd.setSubPicCpbParamsPresentFlag(subPicture);
  if (subPicture)
  {
    // The syntax carries the divisor less two, so 98 divides the clock tick by 100. The length
    // fields are likewise stored less one: 7 stands for 8 bits and 12 for 13.
    hrd.setTickDivisorMinus2(98);
    hrd.setDuCpbRemovalDelayLengthMinus1(7);
    hrd.setSubPicCpbParamsInPicTimingSEIFlag(true);
    hrd.setDpbOutputDelayDuLengthMinus1(12);
  }
  else
  {
    hrd.setSubPicCpbParamsInPicTimingSEIFlag(false);
  }

  // A CPB size of 0 (refused by the configuration checks whenever HRD parameters are sent)
  // is coded as the smallest size; a rate of 0 is not coded at all.
  const uint32_t cpbSize = cfg.getRCCpbSize();
  // The offsets 6 and 4 are the units of the HRD syntax: rates count in steps of at least 64 bits
  // per second and CPB sizes in steps of at least 16 bits. The same offsets return in the shifts
  // below and in configureEncoder.
  const uint32_t bitRateScale = hrdScale(bitrate, 6);
  const uint32_t cpbSizeScale = hrdScale(cpbSize, 4);
  hrd.setBitRateScale(bitRateScale);
  hrd.setCpbSizeScale(cpbSizeScale);
  hrd.setDuCpbSizeScale(6);
  hrd.setInitialCpbRemovalDelayLengthMinus1(15);
  // Delays get 6 bits when there is an intra period and 10 bits when there is none.
  const uint32_t delayLengthMinus1 = cfg.getIntraPeriod() != 0 ? 5 : 9;
  hrd.setCpbRemovalDelayLengthMinus1(delayLengthMinus1);
  hrd.setDpbOutputDelayLengthMinus1(delayLengthMinus1);

  // A rate below one unit of the scale is coded as one unit rather than wrapping round.
  const uint32_t bitRateValueMinus1 = std::max(bitrate >> (6 + bitRateScale), 1u) - 1;
  const uint32_t cpbSizeValueMinus1 = std::max(cpbSize >> (4 + cpbSizeScale), 1u) - 1;
  // Every layer up to MAX_TLAYER gets the same values, not just the layers in use. Index 0 is the
  // single CPB, and kind runs over the NAL and VCL sets.
  for (int layer = 0; layer < int(MAX_TLAYER); layer++)
  {
    hrd.setFixedPicRateFlag(layer, true);
    hrd.setPicDurationInTcMinus1(layer, 0);
    hrd.setLowDelayHrdFlag(layer, false);
    hrd.setCpbCntMinus1(layer, 0);
    for (int kind = 0; kind < 2; kind++)
    {
      hrd.setBitRateValueMinus1(layer, 0, kind, bitRateValueMinus1);
      hrd.setCpbSizeValueMinus1(layer, 0, kind, cpbSizeValueMinus1);
      hrd.setDuCpbSizeValueMinus1(layer, 0, kind, bitRateValueMinus1);
      hrd.setDuBitRateValueMinus1(layer, 0, kind, cpbSizeValueMinus1);
      hrd.setCbrFlag(layer, 0, kind, false);
    }
  }
}

// The configuration and the SPS name some of these tools differently, so the pairing matters: the
// single significance map context, for instance, drives the transform skip context flag.
void setUpRangeExtension(const TEncCfg& cfg, TComSPSRExt& ext)
{
  ext.setTransformSkipRotationEnabledFlag(cfg.getResidualRotation());
  ext.setTransformSkipContextEnabledFlag(cfg.getSingleSignificanceMapContext());
  ext.setImplicitRdpcmEnabledFlag(cfg.getImplicitResidualDPCM());
  ext.setExplicitRdpcmEnabledFlag(cfg.getExplicitResidualDPCM());
  ext.setExtendedPrecisionProcessingFlag(cfg.getExtendedPrecision());
  ext.setIntraSmoothingDisabledFlag(cfg.getIntraSmoothingDisabled());
  ext.setHighPrecisionOffsetsEnabledFlag(cfg.getHighPrecisionPredictionWeighting());
  ext.setPersistentRiceAdaptationEnabledFlag(cfg.getGolombRiceParameterAdaptation());
  ext.setCabacBypassAlignmentEnabledFlag(cfg.getAlignCABACBeforeBypass());
}

// Ends the process when `count` tiles do not fit `size` CTUs; sizes are the explicit widths
// or heights, of which all but the last tile's are given.
void checkTileDimension(int countMinus1, int sizeInCtus, bool uniform, const std::vector<int>& sizes,
                        const char* tooManyForSyntax, const char* tooManyForPicture, const char* tooLarge)
{
  // The tests run from the general limit to the particular layout, and the first that fails picks
  // the message. Since countMinus1 is one less than the number of tiles, 10 columns in 10 CTUs
  // pass and 11 do not.
  const char* error = nullptr;
  if (countMinus1 >= 256)
  {
    error = tooManyForSyntax;
  }
  else if (countMinus1 >= sizeInCtus)
  {
    error = tooManyForPicture;
  }
  else if (countMinus1 > 0 && !uniform)
  {
    long sum = 0;
    for (int i = 0; i < countMinus1; i++)
    {
      // A size missing from the list counts as 0, so a short list is not read past its end.
      sum += i < int(sizes.size()) ? sizes[size_t(i)] : 0;
    }
    // Equality fails too, because the last tile takes what is left and needs at least one CTU. For
    // three columns in 10 CTUs, widths 4 and 5 leave 1, while 4 and 6 leave none.
    if (sum >= sizeInCtus)
    {
      error = tooLarge;
    }
  }
  if (error != nullptr)
  {
    std::printf("%s", error);
    std::exit(1);
  }
}
} // namespace

// Reads nothing from the SPS beforehand, and the other set-up steps depend on its result. Within
// it the VUI is filled first, then the HRD values, then the flag that announces them.
void TEncTop::setUpSPS(const TEncCfg& cfg, TComSPS& sps)
{
  setUpProfileTierLevel(cfg, *sps.getPTL().getGeneralPTL());

  sps.setPicWidthInLumaSamples(cfg.getSourceWidth());
  sps.setPicHeightInLumaSamples(cfg.getSourceHeight());
  ConformanceWindow& conf = sps.getConformanceWindow();
  conf.setWindowEnabledFlag(cfg.getConformanceWindowEnabled());
  conf.setWindowLeftOffset(cfg.getConfWinLeft());
  conf.setWindowRightOffset(cfg.getConfWinRight());
  conf.setWindowTopOffset(cfg.getConfWinTop());
  conf.setWindowBottomOffset(cfg.getConfWinBottom());
  sps.setChromaFormatIdc(cfg.getChromaFormatIdc());
  sps.setMaxCUWidth(cfg.getMaxCUWidth());
  sps.setMaxCUHeight(cfg.getMaxCUHeight());
  sps.setMaxTotalCUDepth(cfg.getMaxTotalCUDepth());
  sps.setLog2DiffMaxMinCodingBlockSize(int(cfg.getLog2DiffMaxMinCodingBlockSize()));
  // The smallest coding block is the CTU width shifted down by the configured difference: 64 >> 3
  // = 8, so the logarithm is 3.
  sps.setLog2MinCodingBlockSize(log2Floor(cfg.getMaxCUWidth() >> cfg.getLog2DiffMaxMinCodingBlockSize()));

  sps.setQuadtreeTULog2MaxSize(cfg.getQuadtreeTULog2MaxSize());
  sps.setQuadtreeTULog2MinSize(cfg.getQuadtreeTULog2MinSize());
  // The size itself next to its logarithm: 5 gives 32. Both have to come from the same setting.
  sps.setMaxTrSize(1u << cfg.getQuadtreeTULog2MaxSize());
  sps.setQuadtreeTUMaxDepthInter(cfg.getQuadtreeTUMaxDepthInter());
  sps.setQuadtreeTUMaxDepthIntra(cfg.getQuadtreeTUMaxDepthIntra());

  sps.setUsePCM(cfg.getPCMEnabledFlag());
  sps.setPCMLog2MaxSize(cfg.getPCMLog2MaxSize());
  sps.setPCMLog2MinSize(cfg.getPCMLog2MinSize());
  sps.setPCMFilterDisableFlag(cfg.getPCMFilterDisableFlag());
  // Modes 1 and 2 both need the tool enabled in the SPS; any other mode turns it off for the whole
  // sequence.
  sps.setSPSTemporalMVPEnabledFlag(cfg.getTMVPMode() == 1 || cfg.getTMVPMode() == 2);
  sps.setUseAMP(cfg.getAMP());

  for (int ch = 0; ch < NUM_CHANNEL_TYPES; ch++)
  {
    const ChannelKind kind = ChannelKind(ch);
    sps.setBitDepth(kind, cfg.getInternalBitDepth(ch));
    // Each bit above 8 widens the QP range by 6, so 10-bit video has an offset of 12 and 8-bit
    // video one of 0. Luma and chroma are handled apart because their depths may differ.
    sps.setQpBDOffset(kind, 6 * (cfg.getInternalBitDepth(ch) - 8));
    sps.setPCMBitDepth(kind, cfg.getPCMBitDepth(ch));
  }
  sps.setUseSAO(cfg.getSAO());

  TCOM_ASSERT(cfg.getMaxTempLayer() >= 1 && cfg.getMaxTempLayer() <= MAX_TLAYER);
  sps.setMaxTLayers(uint32_t(cfg.getMaxTempLayer()));
  // A single layer is nested by definition. With more layers no nesting is claimed.
  sps.setTemporalIdNestingFlag(cfg.getMaxTempLayer() == 1);
  // The limit of MAX_TLAYER holds independently of the assertion above, and layers beyond the
  // configured number are left untouched.
  for (int layer = 0; layer < std::min(cfg.getMaxTempLayer(), int(MAX_TLAYER)); layer++)
  {
    sps.setDpbSizeForLayer(uint32_t(layer), uint32_t(cfg.getMaxDecPicBuffering(layer)));
    sps.setReorderPictureCount(uint32_t(layer), cfg.getNumReorderPics(layer));
  }

  sps.setScalingListFlag(cfg.getScalingListMode() != SCALING_LIST_OFF);
  sps.setUseStrongIntraSmoothing(cfg.getStrongIntraSmoothing());
  sps.setNumLongTermRefPicSPS(0);
  setUpRangeExtension(cfg, sps.getSpsRangeExtension());

  sps.setVuiParametersPresentFlag(cfg.getVuiParametersPresent());
  if (cfg.getVuiParametersPresent())
  {
    setUpVUI(cfg, sps.getVuiParameters());
  }
  // CPB saturation alone fills the HRD values but does not raise the flag below, so they are not
  // announced in the stream.
  if (cfg.getSEIPictureTiming() || cfg.getSEIDecodingUnitInfo() || cfg.getRCCpbSaturation())
  {
    setUpHRDParameters(cfg, sps.getVuiParameters());
  }
  if (cfg.getSEIBufferingPeriod() || cfg.getSEIPictureTiming() || cfg.getSEIDecodingUnitInfo())
  {
    sps.getVuiParameters().setHrdParametersPresentFlag(true);
  }
}

// Needs an SPS that setUpSPS has already filled, since its profile, tier and level are repeated in
// the VPS. Starting from the configured VPS keeps the settings not changed here. Timing and HRD
// data are left to the VUI of the SPS.
void TEncTop::setUpVPS(TEncCfg& cfg, const TComSPS& sps)
{
  TComVPS vps = *cfg.getVPS();
  vps.getPTL() = sps.getPTL();
  vps.setNumOpSets(1);
  vps.getTimingInfo().setTimingInfoPresentFlag(false);
  vps.setNumHrdParameters(0);
  cfg.setVPS(&vps);
}

// Finds the active reference count that occurs most often among the GOP entries, so that most
// slices can do without an override of the default.
int TEncTop::defaultActiveReferenceCount(const TEncCfg& cfg)
{
  std::array<int, MAX_NUM_REF + 1> histogram{};
  for (int i = 0; i < cfg.getGOPSize(); i++)
  {
    const int active = cfg.getGOPEntry(i).m_numRefPicsActive;
    TCOM_ASSERT(active >= 0 && active <= MAX_NUM_REF);
    histogram[size_t(active)]++;
  }
  // max_element returns the first maximum, so a tie goes to the smaller count: entries with 4, 4,
  // 2 and 2 references give 2. An empty GOP leaves all counters at 0 and gives 0, which setUpPPS
  // raises to 1.
  const int best = int(std::max_element(histogram.begin(), histogram.end()) - histogram.begin());
  TCOM_ASSERT(best <= 15);
  return best;
}

void TEncTop::setUpPPS(const TEncCfg& cfg, TComPPS& pps)
{
  pps.setConstrainedIntraPred(cfg.getConstrainedIntraPred());

  // Rate control varies the QP from CTU to CTU, so delta QP is on at depth 0 whatever the other QP
  // settings say.
  if (cfg.getRateControl())
  {
    pps.setUseDQP(true);
    pps.setMaxCuDQPDepth(0);
  }
  else
  {
    const bool lossless =
        cfg.getCostMode() == COST_SEQUENCE_LEVEL_LOSSLESS || cfg.getCostMode() == COST_LOSSLESS_CODING;
    // Any one of the three settings needs delta QP, but the lossless cost modes switch it off. The
    // depth then goes to 0 as well, so that it never stands without the flag.
    const bool useDQP = (cfg.getMaxCuDQPDepth() > 0 || cfg.getMaxDeltaQP() != 0 || cfg.getAdaptiveQP()) && !lossless;
    pps.setUseDQP(useDQP);
    pps.setMaxCuDQPDepth(useDQP ? uint32_t(cfg.getMaxCuDQPDepth()) : 0u);
  }

  TComPPSRExt& ext = pps.getPpsRangeExtension();
  // A negative depth means no chroma QP adjustment and leaves the offset list empty. Depth 0 is a
  // valid setting and gets the list with one entry, 6 for both Cb and Cr.
  if (cfg.getMaxCUChromaQpAdjustmentDepth() >= 0)
  {
    ext.setDiffCuChromaQpOffsetDepth(uint32_t(cfg.getMaxCUChromaQpAdjustmentDepth()));
    ext.setChromaQpOffsetListLen(1);
    ext.setChromaQpOffsetListEntry(1, 6, 6);
  }
  else
  {
    ext.setDiffCuChromaQpOffsetDepth(0);
    ext.setChromaQpOffsetListLen(0);
  }
  ext.setCrossComponentPredictionEnabledFlag(cfg.getCrossComponentPrediction());
  ext.setLog2SaoOffsetScale(CHANNEL_LUMA, uint32_t(cfg.getLog2SaoOffsetScale(CHANNEL_LUMA)));
  ext.setLog2SaoOffsetScale(CHANNEL_CHROMA, uint32_t(cfg.getLog2SaoOffsetScale(CHANNEL_CHROMA)));
  ext.setLog2MaxTransformSkipBlockSize(cfg.getTransformSkipLog2MaxSize());

  pps.setQpOffset(COMPONENT_Cb, cfg.getCbQpOffset());
  pps.setQpOffset(COMPONENT_Cr, cfg.getCrQpOffset());
  pps.setEntropyCodingSyncEnabledFlag(cfg.getWaveFrontSynchro());
  // Only the switch is set here; the tile counts and sizes follow in setUpPPSTiles, which has to
  // use the same configuration.
  pps.setTilesEnabledFlag(cfg.getNumTileColumnsMinus1() > 0 || cfg.getNumTileRowsMinus1() > 0);
  pps.setOutputFlagPresentFlag(false);
  pps.setUseWP(cfg.getWeightedPredP());
  pps.setWPBiPred(cfg.getWeightedPredB());
  pps.setSignDataHidingEnabledFlag(cfg.getSignHideFlag());

  // The deblocking metric chooses offsets per picture, so it forces overriding on and keeps the
  // filter enabled even if the configuration disables it. Without the metric, overriding is
  // allowed only when the offsets are not kept in the PPS.
  const bool overrideEnabled = cfg.getDeblockingFilterMetric() || !cfg.getLoopFilterOffsetInPPS();
  const bool disabled = !cfg.getDeblockingFilterMetric() && cfg.getLoopFilterDisable();
  const int betaOffsetDiv2 = disabled ? 0 : cfg.getLoopFilterBetaOffsetDiv2();
  const int tcOffsetDiv2 = disabled ? 0 : cfg.getLoopFilterTcOffsetDiv2();
  pps.setDeblockingFilterOverrideEnabledFlag(overrideEnabled);
  pps.setPPSDeblockingFilterDisabledFlag(disabled);
  pps.setDeblockingFilterBetaOffsetDiv2(betaOffsetDiv2);
  pps.setDeblockingFilterTcOffsetDiv2(tcOffsetDiv2);
  // The control fields are sent only when one of them differs from its default. Filter on, no
  // override and both offsets 0 leave them out, and a decoder infers the same state.
  pps.setDeblockingFilterControlPresentFlag(overrideEnabled || disabled || betaOffsetDiv2 != 0 || tcOffsetDiv2 != 0);

  pps.setCabacInitPresentFlag(true);
  pps.setLog2ParallelMergeLevelMinus2(uint32_t(cfg.getLog2ParallelMergeLevelMinus2()));
  pps.setLoopFilterAcrossSlicesEnabledFlag(cfg.getLFCrossSliceBoundaryFlag());
  // num_ref_idx_l0_default_active_minus1 codes 1 to 15: GOP entries with no active reference
  // (intra entries) still give a default of 1, which their slices never use.
  const int defaultActive = std::max(defaultActiveReferenceCount(cfg), 1);
  pps.setNumRefIdxL0DefaultActive(uint32_t(defaultActive));
  pps.setNumRefIdxL1DefaultActive(uint32_t(defaultActive));
  pps.setTransquantBypassEnabledFlag(cfg.getTransquantBypassEnableFlag());
  pps.setUseTransformSkip(cfg.getTransformSkip());
  if (cfg.getSliceSegmentMode() != NO_SLICES)
  {
    pps.setDependentSliceSegmentsEnabledFlag(true);
  }
}

void TEncTop::setUpPPSTiles(const TEncCfg& cfg, TComPPS& pps)
{
  pps.setNumTileColumnsMinus1(cfg.getNumTileColumnsMinus1());
  pps.setNumTileRowsMinus1(cfg.getNumTileRowsMinus1());
  pps.setTileUniformSpacingFlag(cfg.getTileUniformSpacing());
  // With uniform spacing a decoder works out the sizes from the counts, so explicit ones are
  // passed on only without it.
  if (!cfg.getTileUniformSpacing())
  {
    pps.setTileColumnWidths(cfg.getTileColumnWidths());
    pps.setTileRowHeights(cfg.getTileRowHeights());
  }
  pps.setLoopFilterAcrossTilesEnabledFlag(cfg.getLFCrossTileBoundaryFlag());
}

void TEncTop::checkTileLayout(const TEncCfg& cfg)
{
  // Rounds up, as a partly covered CTU still counts: with 64x64 CTUs, 1920x1080 is 30 CTUs wide
  // and (1080 + 63) / 64 = 17 high.
  const int widthInCtus = int((uint32_t(cfg.getSourceWidth()) + cfg.getMaxCUWidth() - 1) / cfg.getMaxCUWidth());
  const int heightInCtus = int((uint32_t(cfg.getSourceHeight()) + cfg.getMaxCUHeight() - 1) / cfg.getMaxCUHeight());
  checkTileDimension(cfg.getNumTileColumnsMinus1(), widthInCtus, cfg.getTileUniformSpacing(), cfg.getTileColumnWidths(),
                     "The number of columns is larger than the maximum allowed number of columns.\n",
                     "The current picture can not have so many columns.\n", "The width of the column is too large.\n");
  checkTileDimension(cfg.getNumTileRowsMinus1(), heightInCtus, cfg.getTileUniformSpacing(), cfg.getTileRowHeights(),
                     "The number of rows is larger than the maximum allowed number of rows.\n",
                     "The current picture can not have so many rows.\n", "The height of the row is too large.\n");
}

// Takes bit depths from the SPS, so setUpSPS has to come first. Flat scaling returns early; the
// other modes prepare the matrices in the SPS, pass them to the quantiser and then look for
// predictors.
void TEncTop::setUpScalingLists(const TEncCfg& cfg, TComSPS& sps, TComPPS& pps, TComTrQuant& trQuant)
{
  int maxLog2TrDynamicRange[NUM_CHANNEL_TYPES];
  int bitDepths[NUM_CHANNEL_TYPES];
  for (int ch = 0; ch < NUM_CHANNEL_TYPES; ch++)
  {
    bitDepths[ch] = sps.getBitDepth(ChannelKind(ch));
    // The range is 15 bits unless extended precision asks for more: 8-bit video stays at max(15,
    // 14) = 15, 10-bit video gets 16.
    maxLog2TrDynamicRange[ch] = cfg.getExtendedPrecision() ? std::max(15, bitDepths[ch] + 6) : 15;
  }

  TComScalingList& lists = sps.getScalingList();
  switch (cfg.getScalingListMode())
  {
  case SCALING_LIST_OFF:
    trQuant.applyFlatScaling(maxLog2TrDynamicRange, bitDepths);
    trQuant.enableScalingLists(false);
    sps.setScalingListPresentFlag(false);
    pps.setScalingListPresentFlag(false);
    return;
  case SCALING_LIST_DEFAULT:
    lists.loadDefaultMatrices();
    // Default matrices are known to the decoder, so the lists are in use without being sent.
    sps.setScalingListPresentFlag(false);
    pps.setScalingListPresentFlag(false);
    break;
  case SCALING_LIST_FILE_READ:
  {
    lists.loadDefaultMatrices();
    // A true result from readFromFile means failure, hence the negation.
    const bool bParsedScalingList = !lists.readFromFile(cfg.getScalingListFile().c_str());
    if (!bParsedScalingList)
    {
      // The reader has named the file and the fault.
      std::fflush(stdout);
      std::exit(1);
    }
    // Runs before the comparison with the defaults and before the quantiser takes the matrices, so
    // both see the corrected DC values.
    lists.fixZeroDcMatrices();
    // Matrices from a file are sent only if they differ from the defaults.
    sps.setScalingListPresentFlag(lists.usesNonDefaultMatrices());
    pps.setScalingListPresentFlag(false);
    break;
  }
  default: std::printf("error : ScalingList == %d not supported\n", int(cfg.getScalingListMode())); TCOM_ASSERT(false);
  }
  trQuant.applyScalingLists(lists, maxLog2TrDynamicRange, bitDepths);
  trQuant.enableScalingLists(true);

  // Comes last because prediction between matrices depends on their final contents.
  for (uint32_t sizeId = 0; sizeId < SCALING_LIST_SIZE_NUM; sizeId++)
  {
    for (uint32_t listId = 0; listId < SCALING_LIST_NUM; listId++)
    {
      // At 32x32 only every third list is coded, such as 0 and 3, so the others need no predictor.
      if (sizeId == SCALING_LIST_32x32 && listId % 3 != 0)
      {
        continue;
      }
      lists.findPredictingMatrix(sizeId, listId);
    }
  }
}

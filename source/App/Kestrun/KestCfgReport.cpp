/*
 * Writes the final configuration to standard output: first one labelled line per setting, then a
 * compact "TOOL CFG" line of switches and modes. printParameters does this from the members of
 * KestCfg and changes none of them, so whatever is derived has to be in place before the call.
 * Small helpers turn log2 sizes, flags, cost modes and profile numbers into text. An unknown cost
 * mode or RExt combination is printed as such, while an unknown profile number ends in a failed
 * assertion.
 */
#include "KestCfgReport.h"

#include "KestCfg.h"
#include "KestCfgChecks.h"

#include "TLibCommon/TComAssert.h"

#include <cstdint>
#include <cstdio>

namespace
{
// Searched by value, so the order of the rows is free. A profile value that gets no row here runs
// into the failed assertion in profileToString as soon as the report is printed.
const NamedValue g_profileNameTable[] = {
    {"none", 0}, {"main", 1}, {"main10", 2}, {"main-still-picture", 3}, {"main-RExt", 4}, {"high-throughput-RExt", 5},
};

// 2^exponent for the sizes in the report; exponents the checks leave unchecked print as 0.
int sizeOf(uint32_t log2Size)
{
  // 1 << 31 does not fit a positive int and larger shifts are undefined, so 30 is the last
  // exponent that is shifted. An exponent of 5 gives 32.
  return log2Size < 31 ? 1 << log2Size : 0;
}

const char* enabled(bool flag)
{
  return flag ? "Enabled" : "Disabled";
}

// Finds the name of the RExt profile from the constraint flags. Throughout the function 0 stands
// for "no such profile" and leads to the INVALID text rather than to an error.
std::string rextProfileName(const KestCfg& cfg)
{
  int value = 0;
  if (cfg.m_bOnePictureOnlyConstraintFlag)
  {
    // Still picture profiles are told apart by the bit depth constraint alone and exist here for 8
    // and 16; a constraint of 12, for example, gives 0.
    value = cfg.m_bitDepthConstraint == 8    ? EXTPROFILE_MAIN_444_STILL_PICTURE
            : cfg.m_bitDepthConstraint == 16 ? EXTPROFILE_MAIN_444_16_STILL_PICTURE
                                             : 0;
  }
  else
  {
    // Without the one-picture flag, the intra flag, the bit depth and the chroma format together
    // select the profile.
    value = rextProfileValue(cfg.m_bIntraConstraintFlag, cfg.m_bitDepthConstraint, cfg.m_chromaFormatConstraint);
  }
  // Value 0 skips the lookup. The test for an empty name then covers both cases: no profile found,
  // and a value for which the lookup has no name.
  const std::string name = value != 0 ? profileNameFromValue(value) : "";
  if (name.empty())
  {
    return "INVALID REXT PROFILE";
  }
  return name == "main_444_16" ? name + " [NON STANDARD]" : name;
}

// All branches share one label so that the column lines up. A mode outside the listed ones prints
// "Unknown" and the report goes on.
void printCostFunction(CostMode mode)
{
  const char* label = "Cost function:                         : ";
  switch (mode)
  {
  case COST_STANDARD_LOSSY: std::printf("%sLossy coding (default)\n", label); break;
  case COST_SEQUENCE_LEVEL_LOSSLESS: std::printf("%sSequence_level_lossless coding\n", label); break;
  // The QP of 0 here and the QP' of 4 below are fixed parts of the text, not read from the
  // configured QP.
  case COST_LOSSLESS_CODING: std::printf("%sLossless coding with fixed QP of %d\n", label, 0); break;
  case COST_MIXED_LOSSLESS_LOSSY_CODING:
    std::printf("%sMixed_lossless_lossy coding with QP'=%d for lossless evaluation\n", label, 4);
    break;
  default: std::printf("%sUnknown\n", label); break;
  }
}
} // namespace

// Takes a plain int so that any number can be looked up, including one that matches no profile.
std::string profileToString(int profile)
{
  for (const NamedValue& row : g_profileNameTable)
  {
    if (row.value == profile)
    {
      return row.name;
    }
  }
  // Printed before the assertion, so that the offending number is on stderr when the process ends.
  std::fprintf(stderr, "ERROR: Unknown profile \"%d\" in profileToString\n", profile);
  TCOM_ASSERT(false);
  // Gives the function a result on this path as well, should the assertion macro ever return.
  return "";
}

// The flags are passed to %d directly: bool is promoted to int in a variable argument list and
// prints as 0 or 1. Where a word reads better, enabled() supplies it.
void KestCfg::printParameters() const
{
  std::printf("\n");
  std::printf("Input          File                    : %s\n", m_strInputFile.c_str());
  std::printf("Bitstream      File                    : %s\n", m_strBitstreamFile.c_str());
  std::printf("Reconstruction File                    : %s\n", m_strReconFile.c_str());
  // The size without the conformance window, that is, without the padding: a coded 1920x1088
  // picture with ConfWinBottom 8 prints 1920x1080. The "Internal Format" line after it shows the
  // full coded size.
  std::printf("Real     Format                        : %dx%d %dHz\n",
              m_iSourceWidth - m_iConfWinRight - m_iConfWinLeft, m_iSourceHeight - m_iConfWinBottom - m_iConfWinTop,
              m_iFrameRate);
  std::printf("Internal Format                        : %dx%d %dHz\n", m_iSourceWidth, m_iSourceHeight, m_iFrameRate);
  std::printf("Sequence PSNR output                   : %s\n",
              m_bMSEBasedSequencePSNR ? "Linear average, MSE-based" : "Linear average only");
  std::printf("Sequence MSE output                    : %s\n", enabled(m_bPrintSequenceMSE));
  std::printf("Frame MSE output                       : %s\n", enabled(m_bPrintFrameMSE));
  std::printf("Cabac-zero-word-padding                : %s\n", enabled(m_bCabacZeroWordPaddingEnabled));
  if (m_bFieldCoding)
  {
    std::printf("Frame/Field                            : Field based coding\n");
    // First and last index, both inclusive: a skip of 10 and 60 fields print "10 - 69 (60
    // fields)". The cast keeps the sum signed, so that a skip of 0 with no fields ends at -1
    // instead of wrapping around. The frame branch below uses the same formula.
    std::printf("Field index                            : %u - %d (%d fields)\n", m_uiFrameSkip,
                static_cast<int>(m_uiFrameSkip) + m_iFramesToBeEncoded - 1, m_iFramesToBeEncoded);
    std::printf("Field Order                            : %s field first\n", m_bTopFieldFirst ? "Top" : "Bottom");
  }
  else
  {
    std::printf("Frame/Field                            : Frame based coding\n");
    std::printf("Frame index                            : %u - %d (%d frames)\n", m_uiFrameSkip,
                static_cast<int>(m_uiFrameSkip) + m_iFramesToBeEncoded - 1, m_iFramesToBeEncoded);
  }
  // Only this profile covers several variants that depend on the constraints, so only here is the
  // exact one added in brackets.
  if (m_profile == Profile::MAINREXT)
  {
    std::printf("Profile                                : %s (%s)\n", profileToString(m_profile).c_str(),
                rextProfileName(*this).c_str());
  }
  else
  {
    std::printf("Profile                                : %s\n", profileToString(m_profile).c_str());
  }
  std::printf("CU size / depth / total-depth          : %d / %d / %d\n", m_uiMaxCUWidth, m_uiMaxPartitionDepth,
              m_maxTotalCUDepth);
  // The settings are held as log2 and printed as side lengths: 2 and 5 appear as 4 and 32.
  std::printf("RQT trans. size (min / max)            : %d / %d\n", sizeOf(m_uiQuadtreeTULog2MinSize),
              sizeOf(m_uiQuadtreeTULog2MaxSize));
  std::printf("Max RQT depth inter                    : %d\n", m_uiQuadtreeTUMaxDepthInter);
  std::printf("Max RQT depth intra                    : %d\n", m_uiQuadtreeTUMaxDepthIntra);
  std::printf("Min PCM size                           : %d\n", sizeOf(m_uiPCMLog2MinSize));
  std::printf("Motion search range                    : %d\n", m_iSearchRange);
  std::printf("Intra period                           : %d\n", m_iIntraPeriod);
  std::printf("Decoding refresh type                  : %d\n", m_iDecodingRefreshType);
  std::printf("QP                                     : %5.2f\n", m_dQP);
  std::printf("Max dQP signaling depth                : %d\n", m_iMaxCuDQPDepth);
  std::printf("Cb QP Offset                           : %d\n", m_iCbQpOffset);
  std::printf("Cr QP Offset                           : %d\n", m_iCrQpOffset);
  // The range prints as 0 while adaptation is off, whatever the setting holds, because it has no
  // effect then.
  std::printf("QP adaptation                          : %d (range=%d)\n", m_bAdaptiveQP,
              m_bAdaptiveQP ? m_iMaxQPAdaptationRange : 0);
  std::printf("GOP size                               : %d\n", m_iGOPSize);
  std::printf("Input bit depth                        : (Y:%d, C:%d)\n", m_iInputBitDepth, m_iInputBitDepthC);
  std::printf("MSB-extended bit depth                 : (Y:%d, C:%d)\n", m_iMSBExtendedBitDepth,
              m_iMSBExtendedBitDepthC);
  std::printf("Internal bit depth                     : (Y:%d, C:%d)\n", m_iInternalBitDepth, m_iInternalBitDepthC);
  // PCM samples have either the MSB-extended input depth or the internal depth; the flag makes the
  // choice for luma and chroma together.
  std::printf("PCM sample bit depth                   : (Y:%d, C:%d)\n",
              m_bPCMInputBitDepthFlag ? m_iMSBExtendedBitDepth : m_iInternalBitDepth,
              m_bPCMInputBitDepthFlag ? m_iMSBExtendedBitDepthC : m_iInternalBitDepthC);
  std::printf("Intra reference smoothing              : %s\n", enabled(m_bIntraReferenceSmoothing));
  std::printf("diff_cu_chroma_qp_offset_depth         : %d\n", m_iMaxCUChromaQpAdjustmentDepth);
  std::printf("extended_precision_processing_flag     : %s\n", enabled(m_bExtendedPrecision));
  std::printf("implicit_rdpcm_enabled_flag            : %s\n", enabled(m_bImplicitResidualDPCM));
  std::printf("explicit_rdpcm_enabled_flag            : %s\n", enabled(m_bExplicitResidualDPCM));
  std::printf("transform_skip_rotation_enabled_flag   : %s\n", enabled(m_bResidualRotation));
  std::printf("transform_skip_context_enabled_flag    : %s\n", enabled(m_bSingleSignificanceMapContext));
  // The estimate method matters only while the prediction is on, so it is looked at second.
  std::printf("cross_component_prediction_enabled_flag: %s\n", !m_bCrossComponentPrediction ? "Disabled"
                                                               : m_bReconBasedCrossCPredictionEstimate
                                                                   ? "Enabled (reconstructed-residual-based estimate)"
                                                                   : "Enabled (encoder-side-residual-based estimate)");
  std::printf("high_precision_offsets_enabled_flag    : %s\n", enabled(m_bHighPrecisionPredictionWeighting));
  std::printf("persistent_rice_adaptation_enabled_flag: %s\n", enabled(m_bGolombRiceParameterAdaptation));
  std::printf("cabac_bypass_alignment_enabled_flag    : %s\n", enabled(m_bAlignCABACBeforeBypass));
  // The offset scales apply to SAO alone and are left out without it.
  if (m_bSAO)
  {
    std::printf("log2_sao_offset_scale_luma             : %d\n", m_log2SaoOffsetScale[CHANNEL_LUMA]);
    std::printf("log2_sao_offset_scale_chroma           : %d\n", m_log2SaoOffsetScale[CHANNEL_CHROMA]);
  }
  printCostFunction(m_costMode);
  std::printf("RateControl                            : %d\n", m_bRateControl);
  std::printf("WPMethod                               : %d\n", static_cast<int>(m_weightedPredictionMethod));
  // Rate control settings appear only when they take effect, and the two buffer values only when
  // CPB saturation is on as well.
  if (m_bRateControl)
  {
    std::printf("TargetBitrate                          : %d\n", m_iTargetBitrate);
    std::printf("KeepHierarchicalBit                    : %d\n", m_iKeepHierarchicalBit);
    std::printf("LCULevelRC                             : %d\n", m_bLCULevelRateControl);
    std::printf("UseLCUSeparateModel                    : %d\n", m_bRCLCUSeparateModel);
    std::printf("InitialQP                              : %d\n", m_iInitialQP);
    std::printf("ForceIntraQP                           : %d\n", m_bRCForceIntraQP);
    std::printf("CpbSaturation                          : %d\n", m_bRCCpbSaturation);
    if (m_bRCCpbSaturation)
    {
      std::printf("CpbSize                                : %d\n", m_uiRCCpbSize);
      std::printf("InitalCpbFullness                      : %.2f\n", m_dRCInitialCpbFullness);
    }
  }
  std::printf("Max Num Merge Candidates               : %d\n", m_uiMaxNumMergeCand);
  std::printf("SVM fast intra partitioning            : %s\n", enabled(m_bSVMFastIntra));
  std::printf("SVM model directory                    : %s\n", m_strSVMModelDir.c_str());
  std::printf("SVM feature dump file                  : %s\n", m_strSVMFeatureDumpFile.c_str());
  std::printf("SVM tool directory                     : %s\n", m_strSVMToolDir.c_str());
  std::printf("\n");

  std::printf("TOOL CFG: ");
  // 1 when coding uses more bits than the extended input in at least one channel type: input
  // extended to 8 bits with an internal depth of 10 gives 1, equal depths give 0.
  std::printf("IBD:%d ",
              m_iMSBExtendedBitDepth < m_iInternalBitDepth || m_iMSBExtendedBitDepthC < m_iInternalBitDepthC);
  std::printf("HAD:%d ", m_bHadamardME);
  std::printf("RDQ:%d ", m_bRDOQ);
  std::printf("RDQTS:%d ", m_bRDOQTS);
  std::printf("RDpenalty:%d ", m_iRDpenalty);
  std::printf("SQP:%d ", m_uiDeltaQpRD);
  std::printf("ASR:%d ", m_bASR);
  std::printf("MinSearchWindow:%d ", m_iMinSearchWindow);
  std::printf("RestrictMESampling:%d ", m_bRestrictMESampling);
  std::printf("FEN:%d ", static_cast<int>(m_fastInterSearchMode));
  std::printf("ECU:%d ", m_bECU);
  std::printf("FDM:%d ", m_bFDM);
  std::printf("CFM:%d ", m_bCFM);
  std::printf("ESD:%d ", m_bESD);
  // Not a setting: the value is always printed as 1.
  std::printf("RQT:%d ", 1);
  std::printf("TransformSkip:%d ", m_bTransformSkip);
  std::printf("TransformSkipFast:%d ", m_bTransformSkipFast);
  std::printf("TransformSkipLog2MaxSize:%d ", m_uiTransformSkipLog2MaxSize);
  std::printf("Slice: M=%d ", static_cast<int>(m_sliceMode));
  // The argument has a meaning only for a mode that splits the picture, so it is left out for
  // NO_SLICES. Slice segments follow the same rule below.
  if (m_sliceMode != NO_SLICES)
  {
    std::printf("A=%d ", m_iSliceArgument);
  }
  std::printf("SliceSegment: M=%d ", static_cast<int>(m_sliceSegmentMode));
  if (m_sliceSegmentMode != NO_SLICES)
  {
    std::printf("A=%d ", m_iSliceSegmentArgument);
  }
  std::printf("CIP:%d ", m_bConstrainedIntraPred);
  std::printf("SAO:%d ", m_bSAO);
  // Shows whether PCM can be used, not just the flag: with a CTU of 16 and a minimum PCM size of
  // 32 it prints 0 even though PCM is enabled.
  std::printf("PCM:%d ", m_bPCMEnabledFlag && static_cast<int64_t>(m_uiMaxCUWidth) >= sizeOf(m_uiPCMLog2MinSize));
  // The "=1" form marks that bypass is also forced on for the coding units; the plain number in
  // the other branch shows the enabling flag alone.
  if (m_bTransquantBypassEnableFlag && m_bCUTransquantBypassFlagForce)
  {
    std::printf("TransQuantBypassEnabled: =1");
  }
  else
  {
    std::printf("TransQuantBypassEnabled:%d ", m_bTransquantBypassEnableFlag);
  }
  std::printf("WPP:%d ", m_bWeightedPredP);
  std::printf("WPB:%d ", m_bWeightedPredB);
  std::printf("PME:%d ", m_uiLog2ParallelMergeLevel);
  // One substream per CTU row, with a partly filled last row counted in: height 1080 and CTU
  // height 64 give (1080 + 63) / 64 = 17. Without wavefronts there is a single substream.
  std::printf(" WaveFrontSynchro:%d WaveFrontSubstreams:%d", m_bWaveFrontSynchro,
              m_bWaveFrontSynchro ? static_cast<int>((m_iSourceHeight + m_uiMaxCUHeight - 1) / m_uiMaxCUHeight) : 1);
  std::printf(" ScalingList:%d ", static_cast<int>(m_scalingListMode));
  std::printf("TMVPMode:%d ", m_iTMVPMode);
  std::printf("AQpS:%d", m_bAdaptiveQpSelection);
  std::printf(" SignBitHidingFlag:%d ", m_bSignHideFlag);
  std::printf("RecalQP:%d", m_bRecalculateQPAccordingToLambda);
  std::printf("\n\n");
  // Standard output may be buffered when it goes to a file or a pipe; the flush brings the report
  // out before the encoding starts.
  std::fflush(stdout);
}

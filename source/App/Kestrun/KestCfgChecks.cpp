/*
 * Decides whether a parsed and derived encoder configuration can be coded, and ends the process if
 * it cannot. KestCfg::checkParameters drives the work: it tests the members one after another,
 * calls the GOP and value range checks, and hands the configuration to the free functions for
 * weighted prediction and inter coding. Failures pass through reportCheckFailure, where a true
 * condition means a broken rule, and are gathered in one flag so that a single run lists them
 * together. A few settings are corrected on the way, so the order of the steps matters. Two tables
 * supply the RExt profile values and the CPB size limits.
 */
#include "KestCfgChecks.h"

#include "KestCfg.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <string>

// Indexed by intra constraint, bit depth class and chroma format; 0 marks a combination without a
// profile. A value spells out its own position: the thousands digit is 1 or 2 for the intra
// constraint off or on, the hundreds digit is the chroma format index and the last two digits are
// the bit depth. So 2210 is intra, 4:2:2, 10 bits.
const int g_aiRExtProfileTable[2][4][NUM_CHROMA_FORMAT] = {
    {{1008, 0, 0, 1308}, {0, 0, 1210, 1310}, {1012, 1112, 1212, 1312}, {1016, 0, 0, 1316}},
    {{0, 2108, 0, 2308}, {0, 2110, 2210, 2310}, {0, 2112, 2212, 2312}, {0, 0, 0, 2316}},
};

// Largest CPB size by tier (row 0 main, row 1 high) and level, at index level_idc / 10 +
// (level_idc % 10) / 3. Level 4.1 has level_idc 123, hence index 12 + 1 = 13: 20000000 in the main
// tier and 50000000 in the high tier. Zeros fill the indices no level maps to and, in the high
// row, the levels below 4, where a non-zero CPB size therefore fails.
const uint32_t g_auiMaxCpbSizeByTierLevel[2][MAX_CPB_SIZE_LEVEL_INDICES] = {
    {0, 0,        0,        350000, 0,        0,        1500000,  3000000,  0,         6000000,  10000000,
     0, 12000000, 20000000, 0,      25000000, 40000000, 60000000, 60000000, 120000000, 240000000},
    {0, 0,        0,        0, 0,         0,         0,         0,         0,         0,        0,
     0, 30000000, 50000000, 0, 100000000, 160000000, 240000000, 240000000, 480000000, 800000000},
};

namespace
{
// Gives the row of g_aiRExtProfileTable for a bit depth. A depth without a row, such as 9 or 14,
// gives -1, which has to be tested before indexing.
int bitDepthClass(uint32_t bitDepth)
{
  switch (bitDepth)
  {
  case 8: return 0;
  case 10: return 1;
  case 12: return 2;
  case 16: return 3;
  default: return -1;
  }
}

// Has to hold before the format is used as an array index; NUM_CHROMA_FORMAT itself is already out
// of bounds.
bool validFormat(ChromaFormatIdc format)
{
  return format >= CHROMA_400 && format < NUM_CHROMA_FORMAT;
}

// Shifts by 32 or more give 0 instead of undefined behaviour.
uint32_t shiftDown(uint32_t value, uint32_t shift)
{
  return shift < 32 ? value >> shift : 0;
}

// Saturates from exponent 64 on, where the shift would be undefined. The checks compare CU sizes
// with the result, so an absurd log2 option such as 100 fails them like any other size that is too
// large.
uint64_t powerOfTwo(uint64_t exponent)
{
  return exponent < 64 ? uint64_t{1} << exponent : UINT64_MAX;
}

// The profile to name when the bit depth is above the profile's, empty when none fits. A RExt
// profile keeps its chroma format and intra constraints and takes the next bit depth that holds it.
std::string profileForBitDepth(const KestCfg& cfg, int bitDepth)
{
  // The high throughput profile is already held to 16 bits, and the profile table has no row above
  // 16, so there is no deeper profile to name.
  if (cfg.m_profile == Profile::HIGHTHROUGHPUTREXT || bitDepth > 16)
  {
    return "";
  }
  if (cfg.m_profile != Profile::MAINREXT)
  {
    // Outside RExt, 10-bit 4:2:0 fits main10, while 12 bits or a format such as 4:2:2 needs
    // main-RExt.
    return bitDepth <= 10 && cfg.m_chromaFormatIdc == CHROMA_420 ? "main10" : "main-RExt";
  }
  // The table is not keyed by the one-picture-only flag, so a name taken from it could drop that
  // constraint.
  if (cfg.m_bOnePictureOnlyConstraintFlag)
  {
    return "";
  }
  // The ascending order makes the first match the smallest depth that is enough. For 9 bits in
  // 4:2:0 without the intra constraint, 8 is too small, 10 has no table entry and 12 gives 1112.
  for (uint32_t depth : {8u, 10u, 12u, 16u})
  {
    const int value = rextProfileValue(cfg.m_bIntraConstraintFlag, depth, cfg.m_chromaFormatConstraint);
    if (depth >= uint32_t(bitDepth) && value != 0)
    {
      return profileNameFromValue(value);
    }
  }
  return "";
}

void printNoConfigFileHint()
{
  std::printf("Hint: no configuration file was given (-c), and the built-in defaults are not a complete "
              "configuration: start from one of cfg/encoder_intra.cfg, cfg/encoder_lowdelay_P.cfg, "
              "cfg/encoder_lowdelay_B.cfg or cfg/encoder_randomaccess.cfg of the source tree\n");
}
} // namespace

// Returns 0 for a depth or format outside the table as well as for a combination without a
// profile, so callers need a single test. With the intra constraint, 12 bits and 4:2:0 the value
// is 2112.
int rextProfileValue(bool intraConstraint, uint32_t bitDepthConstraint, ChromaFormatIdc chromaFormatConstraint)
{
  const int depthClass = bitDepthClass(bitDepthConstraint);
  if (depthClass < 0 || !validFormat(chromaFormatConstraint))
  {
    return 0;
  }
  return g_aiRExtProfileTable[intraConstraint ? 1 : 0][depthClass][chromaFormatConstraint];
}

// The condition states the fault, not the requirement. It is handed back unchanged so that callers
// can collect it with |= and carry on. Errors go to standard output, whereas the warning boxes go
// to standard error.
bool reportCheckFailure(bool condition, const std::string& message)
{
  if (condition)
  {
    std::printf("Error: %s\n", message.c_str());
  }
  return condition;
}

// Needs at least one line, because the star rows take their length from the first. Lines are not
// padded, so the lines of one box should be written with equal width. Printing a box does not make
// the checks fail.
void printWarningBox(std::initializer_list<const char*> lines)
{
  const std::string stars(std::string(*lines.begin()).size(), '*');
  std::fprintf(stderr, "%s\n", stars.c_str());
  for (const char* line : lines)
  {
    std::fprintf(stderr, "%s\n", line);
  }
  std::fprintf(stderr, "%s\n", stars.c_str());
}

// An AMP split lies at a quarter of the CU side, which has to be a whole number of partition
// units. With a largest CU of 64 and partition depth 4, the smallest CU is 8 and the smallest one
// with AMP is 64 >> 2 = 16, whose quarter is 4. A total depth of 4 gives units of 64 >> 4 = 4 and
// fits; a total depth of 3 gives units of 8 and does not.
bool ampFitsPartitionUnits(uint32_t maxCuSize, uint32_t maxPartitionDepth, uint32_t maxTotalCuDepth)
{
  if (maxPartitionDepth < 2)
  {
    return true; // AMP is not tried at the smallest CU size
  }
  const uint32_t smallestAmpCu = shiftDown(maxCuSize, maxPartitionDepth - 2);
  const uint32_t partitionUnit = shiftDown(maxCuSize, maxTotalCuDepth);
  // A unit of 0 means the total depth shifted the whole size away; that is not counted as an AMP
  // failure.
  return partitionUnit == 0 || partitionUnit <= smallestAmpCu / 4;
}

// True when the configuration can produce P or B slices. An intra period of 1 rules them out
// whatever the GOP entries say.
bool usesInterCoding(const KestCfg& cfg)
{
  bool interEntries = false;
  // Failed checks do not stop the run, so the GOP size can still be out of range here; the clamp
  // keeps the index inside m_gopList.
  for (int i = 0; i < std::clamp(cfg.m_iGOPSize, 0, MAX_GOP); i++)
  {
    interEntries |= cfg.m_gopList[i].m_sliceType == 'P' || cfg.m_gopList[i].m_sliceType == 'B';
  }
  return cfg.m_iIntraPeriod != 1 && interEntries;
}

// Returns true on failure, like reportCheckFailure. Both slice limits are tested, so a
// configuration that breaks both gets two messages.
bool checkWeightedPrediction(const KestCfg& cfg)
{
  if (!cfg.m_bWeightedPredP && !cfg.m_bWeightedPredB)
  {
    return false;
  }
  // A slice ended by its byte count would have to be decided again after its weights are coded.
  bool failed = false;
  failed |= reportCheckFailure(cfg.m_sliceMode == FIXED_NUMBER_OF_BYTES,
                               "Weighted prediction (WeightedPredP, WeightedPredB) cannot be used with SliceMode 2 "
                               "(slices limited by a number of bytes)");
  failed |= reportCheckFailure(cfg.m_sliceSegmentMode == FIXED_NUMBER_OF_BYTES,
                               "Weighted prediction (WeightedPredP, WeightedPredB) cannot be used with "
                               "SliceSegmentMode 2 (slice segments limited by a number of bytes)");
  return failed;
}

// Refuses settings that promise the decoder something about motion vectors or tile references. A
// configuration without inter coding passes whatever they are, since it has no motion to restrict.
bool checkInterCodingClaims(const KestCfg& cfg)
{
  if (!usesInterCoding(cfg))
  {
    return false;
  }
  // The motion search, merge and temporal candidates do not keep to these limits, so the stream
  // must not claim them.
  bool failed = false;
  // Adds the common ending, so the calls below pass just the subject of the message.
  const auto check = [&failed](bool condition, const std::string& message)
  { failed |= reportCheckFailure(condition, message + " cannot be used with inter coding"); };
  check(cfg.m_bSEITempMotionConstrainedTileSets, "SEITempMotionConstrainedTileSets");
  // The restriction fields count as a claim when both the VUI and its bitstream restriction part
  // are on. Otherwise their values are not looked at, including MotionVectorsOverPicBoundaries,
  // which starts as false.
  const bool restrictions = cfg.m_bVuiParametersPresent && cfg.m_bBitstreamRestriction;
  check(restrictions && !cfg.m_bMotionVectorsOverPicBoundaries,
        "BitstreamRestriction with MotionVectorsOverPicBoundaries 0 (no motion vector may reach outside the picture)");
  // At 15 the limit spans the whole 16-bit range of a motion vector component and so restricts
  // nothing. A value of 14 in either direction is a real promise and fails.
  check(restrictions && (cfg.m_iLog2MaxMvLengthHorizontal < 15 || cfg.m_iLog2MaxMvLengthVertical < 15),
        "BitstreamRestriction with Log2MaxMvLengthHorizontal or Log2MaxMvLengthVertical below 15");
  return failed;
}

// Failures are gathered instead of stopping at the first, so later steps have to cope with values
// an earlier check refused; this is why shifts, remainders and table lookups are guarded. Settings
// corrected on the way are seen in their new state by the checks further down. When the method
// returns, no check has failed.
void KestCfg::checkParameters()
{
  bool failed = false;
  const auto check = [&failed](bool condition, const std::string& message)
  { failed |= reportCheckFailure(condition, message); };

  const bool formatValid = validFormat(m_chromaFormatIdc);
  // In 4:0:0 the chroma bit depth has no say: luma 8 with chroma 10 gives 8 there, but 10 in the
  // other formats.
  const int maxBitDepth =
      m_chromaFormatIdc == CHROMA_400 ? m_iInternalBitDepth : std::max(m_iInternalBitDepth, m_iInternalBitDepthC);
  const bool rextProfile = m_profile == Profile::MAINREXT || m_profile == Profile::HIGHTHROUGHPUTREXT;

  if (m_decodedPictureHashType == HASHTYPE_NONE)
  {
    printWarningBox({"** WARNING: --SEIDecodedPictureHash is now disabled by default. **",
                     "**          Automatic verification of decoded pictures by a     **",
                     "**          decoder requires this option to be enabled.         **"});
  }
  // A warning, not a failure. The checks below still hold a configuration without a profile to the
  // limits used outside RExt, 8 bits and 4:2:0.
  if (m_profile == Profile::NONE)
  {
    printWarningBox({"** WARNING: For conforming bitstreams a valid Profile value must be set! **"});
  }
  if (m_level == Level::NONE)
  {
    printWarningBox({"** WARNING: For conforming bitstreams a valid Level value must be set!   **"});
  }

  check(m_strInputFile.empty(), "An input file name must be specified (InputFile)");
  check(m_strBitstreamFile.empty(), "A bitstream file name must be specified (BitstreamFile)");
  check(m_iSourceWidth <= 0, "SourceWidth must be greater than 0, got " + std::to_string(m_iSourceWidth));
  check(m_iSourceHeight <= 0, "SourceHeight must be greater than 0, got " + std::to_string(m_iSourceHeight));
  // Raising a negative depth to 0 keeps it from turning into a huge unsigned number in the
  // comparison.
  const bool bitDepthAboveConstraint = m_bitDepthConstraint < static_cast<uint32_t>(std::max(maxBitDepth, 0));
  check(bitDepthAboveConstraint, "The internalBitDepth must not be greater than the bitDepthConstraint value");
  // A profile is looked up when the depth is too high, and no hint is printed if none fits. For
  // the main profile with 10-bit 4:2:0 pictures it names main10.
  const std::string fittingProfile = bitDepthAboveConstraint ? profileForBitDepth(*this, maxBitDepth) : "";
  if (!fittingProfile.empty())
  {
    std::printf("Hint: --Profile=%s codes a bit depth of %d\n", fittingProfile.c_str(), maxBitDepth);
  }
  // Relies on the formats being ordered from 4:0:0 up to 4:4:4, so that a smaller constraint means
  // less chroma than the coded format has.
  check(m_chromaFormatConstraint < m_chromaFormatIdc,
        "The chroma format used must not be greater than the chromaFormatConstraint value");

  if (rextProfile)
  {
    // With the intra constraint on, either value of the lower bit rate flag is accepted; without
    // it the flag has to stay on.
    check(!m_bLowerBitRateConstraintFlag && !m_bIntraConstraintFlag,
          "The lowerBitRateConstraint flag cannot be false when intraConstraintFlag is false");
    check(m_bAlignCABACBeforeBypass && m_profile != Profile::HIGHTHROUGHPUTREXT,
          "AlignCABACBeforeBypass must not be enabled unless the high throughput profile is being used.");
  }
  if (m_profile == Profile::MAINREXT)
  {
    // Besides the tools that are switched on, this counts departures from a neutral value:
    // reference smoothing turned off, or a transform skip size other than 2 (4x4).
    const bool generalToolsUsed = m_bResidualRotation || m_bSingleSignificanceMapContext || m_bImplicitResidualDPCM ||
                                  m_bExplicitResidualDPCM || m_bGolombRiceParameterAdaptation ||
                                  !m_bIntraReferenceSmoothing || m_uiTransformSkipLog2MaxSize != 2;
    const ChromaFormatIdc constraint = m_chromaFormatConstraint;
    // The three constraints have to meet at a non-zero table entry. Without the intra constraint,
    // 4:2:0 at 8 bits gives 0 and fails, while 4:2:0 at 12 bits gives 1112 and passes.
    check(rextProfileValue(m_bIntraConstraintFlag, m_bitDepthConstraint, constraint) == 0,
          "Invalid intra constraint flag, bit depth constraint flag and chroma format constraint flag combination for "
          "a RExt profile");
    check((constraint == CHROMA_400 || constraint == CHROMA_420) && m_iMaxCUChromaQpAdjustmentDepth >= 0,
          "CU Chroma QP adjustment cannot be used for 4:0:0 or 4:2:0 RExt profiles");
    check(m_bExtendedPrecision && m_bitDepthConstraint != 16,
          "Extended precision can only be used in 16-bit RExt profiles");
    // These tools need a 4:4:4 constraint, with one exception: 4:0:0 at 16 bits.
    check(generalToolsUsed && constraint != CHROMA_444 && !(constraint == CHROMA_400 && m_bitDepthConstraint == 16),
          "Combination of tools and profiles are not possible in the specified RExt profile.");
    check(m_bOnePictureOnlyConstraintFlag && constraint != CHROMA_444,
          "chroma format constraint must be 4:4:4 when one-picture-only constraint flag is 1");
    check(m_bOnePictureOnlyConstraintFlag && m_bitDepthConstraint != 8 && m_bitDepthConstraint != 16,
          "bit depth constraint must be 8 or 16 when one-picture-only constraint flag is 1");
    check(m_bOnePictureOnlyConstraintFlag && m_iFramesToBeEncoded > 1,
          "Number of frames to be encoded must be 1 when one-picture-only constraint flag is 1.");
    // This combination has a table entry, 1316, so it passes the check above and gets a warning
    // instead of an error.
    if (!m_bIntraConstraintFlag && m_bitDepthConstraint == 16 && constraint == CHROMA_444)
    {
      printWarningBox(
          {"** WARNING: The RExt constraint flags describe a non standard combination (used for development "
           "only) **"});
    }
  }
  else if (m_profile == Profile::HIGHTHROUGHPUTREXT)
  {
    check(m_chromaFormatConstraint != CHROMA_444,
          "chroma format constraint must be 4:4:4 in the High Throughput 4:4:4 16-bit Intra profile.");
    check(m_bitDepthConstraint != 16,
          "bit depth constraint must be 16 in the High Throughput 4:4:4 16-bit Intra profile.");
    check(!m_bIntraConstraintFlag,
          "intra constraint flag must be 1 in the High Throughput 4:4:4 16-bit Intra profile.");
  }
  else
  {
    // Main, main still picture and an unset profile share this branch with main10. The constraint
    // has to match exactly: main10 with a constraint of 8 fails even when the pictures have 8
    // bits.
    check(m_bitDepthConstraint != (m_profile == Profile::MAIN10 ? 10u : 8u),
          "BitDepthConstraint must be 8 for MAIN profile and 10 for MAIN10 profile.");
    check(m_chromaFormatConstraint != CHROMA_420, "ChromaFormatConstraint must be 420 for non main-RExt profiles.");
    check(m_bIntraConstraintFlag, "IntraConstraintFlag must be false for non main_RExt profiles.");
    check(!m_bLowerBitRateConstraintFlag, "LowerBitrateConstraintFlag must be true for non main-RExt profiles.");
    check(m_profile == Profile::MAINSTILLPICTURE && m_iFramesToBeEncoded > 1,
          "Number of frames to be encoded must be 1 when main still picture profile is used.");
    // Runs before the correction further down that turns this tool off for formats other than
    // 4:4:4, so outside RExt the option is an error and not just a warning.
    check(m_bCrossComponentPrediction, "CrossComponentPrediction must not be used for non main-RExt profiles.");
    check(m_uiTransformSkipLog2MaxSize != 2, "Transform Skip Log2 Max Size must be 2 for V1 profiles.");
    check(m_bResidualRotation, "UseResidualRotation must not be enabled for non main-RExt profiles.");
    check(m_bSingleSignificanceMapContext,
          "UseSingleSignificanceMapContext must not be enabled for non main-RExt profiles.");
    check(m_bImplicitResidualDPCM, "ImplicitResidualDPCM must not be enabled for non main-RExt profiles.");
    check(m_bExplicitResidualDPCM, "ExplicitResidualDPCM must not be enabled for non main-RExt profiles.");
    check(m_bGolombRiceParameterAdaptation,
          "GolombRiceParameterAdaption must not be enabled for non main-RExt profiles.");
    check(m_bExtendedPrecision, "UseExtendedPrecision must not be enabled for non main-RExt profiles.");
    check(m_bHighPrecisionPredictionWeighting,
          "UseHighPrecisionPredictionWeighting must not be enabled for non main-RExt profiles.");
    check(!m_bIntraReferenceSmoothing, "EnableIntraReferenceSmoothing must be enabled for non main-RExt profiles.");
    check(m_bAlignCABACBeforeBypass, "AlignCABACBeforeBypass cannot be enabled for non main-RExt profiles.");
  }

  check(m_iInputBitDepth < 8, "InputBitDepth must be at least 8");
  check(m_iInputBitDepthC < 8, "InputBitDepthC must be at least 8");
  // Extended precision lowers the limit from 12 to 8 bits. Both channels are held to it even in
  // 4:0:0, where maxBitDepth above leaves chroma out.
  const int maxInternalBitDepth = m_bExtendedPrecision ? 8 : 12;
  for (int internalBitDepth : {m_iInternalBitDepth, m_iInternalBitDepthC})
  {
    check(internalBitDepth > maxInternalBitDepth,
          "Model is not configured to support high enough internal accuracies - enable RExt__HIGH_BIT_DEPTH_SUPPORT to "
          "use increased precision internal data types etc...");
  }
  // The extension can widen input samples but not narrow them: 8-bit input extended to 10 passes,
  // 10-bit input with a value of 8 fails.
  check(m_iMSBExtendedBitDepth < m_iInputBitDepth,
        "MSB-extended bit depth for luma channel (--MSBExtendedBitDepth) must be greater than or equal to input bit "
        "depth for luma channel (--InputBitDepth)");
  check(m_iMSBExtendedBitDepthC < m_iInputBitDepthC,
        "MSB-extended bit depth for chroma channel (--MSBExtendedBitDepthC) must be greater than or equal to input bit "
        "depth for chroma channel (--InputBitDepthC)");
  // Up to 10 bits the upper bound stays at 0, so a shift of 0 is the one accepted value; 12 bits
  // allow 0 to 2. The subtraction uses 64 bits so that an extreme depth cannot overflow.
  check(m_log2SaoOffsetScale[CHANNEL_LUMA] < 0 ||
            m_log2SaoOffsetScale[CHANNEL_LUMA] > std::max(int64_t{0}, int64_t{m_iInternalBitDepth} - 10),
        "SaoLumaOffsetBitShift must be in the range of 0 to InternalBitDepth-10, inclusive");
  check(m_log2SaoOffsetScale[CHANNEL_CHROMA] < 0 ||
            m_log2SaoOffsetScale[CHANNEL_CHROMA] > std::max(int64_t{0}, int64_t{m_iInternalBitDepthC} - 10),
        "SaoChromaOffsetBitShift must be in the range of 0 to InternalBitDepthC-10, inclusive");
  check(!formatValid, "ChromaFormatIDC must be either 400, 420, 422 or 444");
  check(m_inputColourSpaceConversion >= NUMBER_INPUT_COLOUR_SPACE_CONVERSIONS,
        "InputColourSpaceConvert must be empty, " + colourSpaceConversionHelp());
  check(!validFormat(m_inputChromaFormat), "InputChromaFormatIDC must be either 400, 420, 422 or 444");
  check(m_iFrameRate < 1, "Frame rate must be more than 1");
  if (m_iFrameRate < 1)
  {
    std::printf("%s\n", FRAME_RATE_HINT);
  }
  check(m_iFramesToBeEncoded < 1, "Total Number Of Frames encoded must be more than 0");
  if (m_iFramesToBeEncoded < 1)
  {
    std::printf("Hint: -f (FramesToBeEncoded) must give the number of pictures to code\n");
  }

  check(m_iGOPSize < 1, "GOP Size must be greater or equal to 1");
  check(m_iGOPSize > 1 && m_iGOPSize % 2 != 0, "GOP Size must be a multiple of 2, if GOP Size is greater than 1");
  // Called directly instead of through check, because the result also decides whether the hint is
  // printed. With GOPSize 8, a period of 4 fails, while 8 and -1 pass.
  if (reportCheckFailure(m_iIntraPeriod == 0 || (m_iIntraPeriod > 0 && m_iIntraPeriod < m_iGOPSize),
                         "Intra period must be more than GOP size, or -1 , not 0"))
  {
    failed = true;
    std::printf("Hint: IntraPeriod is %d and GOPSize %d: give -1 (intra only at the start) or a positive multiple "
                "of GOPSize\n",
                m_iIntraPeriod, m_iGOPSize);
  }
  check(m_iDecodingRefreshType < 0 || m_iDecodingRefreshType > 3,
        "Decoding Refresh Type must be comprised between 0 and 3 included");
  check(m_iDecodingRefreshType == 3 && !m_bSEIRecoveryPoint,
        "When using RecoveryPointSEI messages as RA points, recoveryPointSEI must be enabled");

  if (m_bFieldCoding && !m_bSEIPictureTiming)
  {
    printWarningBox({"** WARNING: Picture Timing SEI should be enabled for field coding!        **"});
  }
  // Corrected rather than refused, so whatever reads the setting after this point finds the tool
  // off.
  if (m_bCrossComponentPrediction && m_chromaFormatIdc != CHROMA_444)
  {
    printWarningBox({"** WARNING: Cross-component prediction is specified for 4:4:4 format only **"});
    m_bCrossComponentPrediction = false;
  }
  // HadamardME starts as true, so forcing the bypass is enough to get this warning without having
  // set both options.
  if (m_bCUTransquantBypassFlagForce && m_bHadamardME)
  {
    printWarningBox({"** WARNING: --HadamardME has been disabled due to the enabling of         **",
                     "**          --CUTransquantBypassFlagForce                                 **"});
    m_bHadamardME = false;
  }

  check(m_uiTransformSkipLog2MaxSize < 2, "Transform Skip Log2 Max Size must be at least 2 (4x4)");
  if (m_uiTransformSkipLog2MaxSize != 2 && m_bTransformSkipFast)
  {
    printWarningBox({"** WARNING: Transform skip fast is enabled (which only tests NxN splits),**",
                     "**          but transform skip log2 max size is not 2 (4x4)              **",
                     "**          It may be better to disable transform skip fast mode         **"});
  }
  // The lower bound drops by 6 for each bit above 8: 48 - 6 * 8 = 0 at 8 bits and 48 - 6 * 10 =
  // -12 at 10 bits. The 64-bit product keeps an extreme depth from overflowing.
  check(m_iQP < 48 - 6 * int64_t{m_iInternalBitDepth} || m_iQP > 51, "QP exceeds supported range (-QpBDOffsety to 51)");
  check(m_bDeblockingFilterMetric && (m_bLoopFilterDisable || m_bLoopFilterOffsetInPPS),
        "If DeblockingFilterMetric is true then both LoopFilterDisable and LoopFilterOffsetInPPS must be 0");
  check(m_iLoopFilterBetaOffset_div2 < -6 || m_iLoopFilterBetaOffset_div2 > 6,
        "Loop Filter Beta Offset div. 2 exceeds supported range (-6 to 6)");
  check(m_iLoopFilterTcOffset_div2 < -6 || m_iLoopFilterTcOffset_div2 > 6,
        "Loop Filter Tc Offset div. 2 exceeds supported range (-6 to 6)");
  check(m_iSearchRange < 0, "Search Range must be more than 0");
  check(m_iBipredSearchRange < 0, "Bi-prediction refinement search range must be more than 0");
  check(m_iMinSearchWindow < 0,
        "Minimum motion search window size for the adaptive window ME must be greater than or equal to 0");
  check(m_iMaxDeltaQP < 0 || m_iMaxDeltaQP > 7, "Absolute Delta QP exceeds supported range (0 to 7)");
  // The cast turns a negative depth into a huge number, so it fails as well. A partition depth of
  // 0 makes the bound wrap to the largest unsigned value; that case gets its own error below.
  check(static_cast<uint32_t>(m_iMaxCuDQPDepth) > m_uiMaxPartitionDepth - 1,
        "Absolute depth for a minimum CuDQP exceeds maximum coding unit depth");
  check(m_iCbQpOffset < -12, "Min. Chroma Cb QP Offset is -12");
  check(m_iCbQpOffset > 12, "Max. Chroma Cb QP Offset is  12");
  check(m_iCrQpOffset < -12, "Min. Chroma Cr QP Offset is -12");
  check(m_iCrQpOffset > 12, "Max. Chroma Cr QP Offset is  12");
  check(m_iMaxQPAdaptationRange < 1, "QP Adaptation Range must be more than 0");
  // Stricter than the earlier comparison: with refresh type 2, a period equal to the GOP size,
  // such as 8 and 8, passed there and fails here.
  check(m_iDecodingRefreshType == 2 && m_iIntraPeriod > 0 && m_iIntraPeriod <= m_iGOPSize,
        "Intra period must be larger than GOP size for periodic IDR pictures");

  const uint32_t depth = m_uiMaxPartitionDepth;
  // Side of the smallest CU: a maximum of 64 with depth 4 gives 64 >> 3 = 8. Depth 0 is handled
  // apart because depth - 1 would wrap around to a huge shift.
  const uint32_t minCuWidth = depth > 0 ? shiftDown(m_uiMaxCUWidth, depth - 1) : m_uiMaxCUWidth;
  const uint32_t minCuHeight = depth > 0 ? shiftDown(m_uiMaxCUHeight, depth - 1) : m_uiMaxCUHeight;
  check(depth == 0, "MaxPartitionDepth must be greater than zero");
  // Tests half of the smallest CU, so the limit of 4 stands for a CU of 8: 64 >> 4 = 4 passes and
  // 64 >> 5 = 2 fails.
  check(shiftDown(m_uiMaxCUWidth, depth) < 4, "Minimum partition width size should be larger than or equal to 8");
  check(shiftDown(m_uiMaxCUHeight, depth) < 4, "Minimum partition height size should be larger than or equal to 8");
  check(m_uiMaxCUWidth < 16, "Maximum partition width size should be larger than or equal to 16");
  check(m_uiMaxCUHeight < 16, "Maximum partition height size should be larger than or equal to 16");
  // Too deep a partitioning can leave a smallest CU of 0, so the size is tested first to avoid a
  // division by zero. With a smallest CU of 16, a picture side of 1080 fails and 1088 passes.
  check(minCuWidth > 0 && m_iSourceWidth % static_cast<int>(minCuWidth) != 0,
        "Resulting coded frame width must be a multiple of the minimum CU size");
  check(minCuHeight > 0 && m_iSourceHeight % static_cast<int>(minCuHeight) != 0,
        "Resulting coded frame height must be a multiple of the minimum CU size");
  check(m_uiQuadtreeTULog2MinSize < 2, "QuadtreeTULog2MinSize must be 2 or greater.");
  check(m_uiQuadtreeTULog2MaxSize > 5, "QuadtreeTULog2MaxSize must be 5 or smaller.");
  check(m_uiQuadtreeTULog2MaxSize < m_uiQuadtreeTULog2MinSize,
        "QuadtreeTULog2MaxSize must be greater than or equal to m_uiQuadtreeTULog2MinSize.");
  // The largest transform may not exceed the largest CU: log2 size 5 means 32, which passes with a
  // CU of 32 or 64 and fails with 16.
  check(m_uiMaxCUWidth < powerOfTwo(m_uiQuadtreeTULog2MaxSize),
        "QuadtreeTULog2MaxSize must be log2(maxCUSize) or smaller.");
  // The smallest transform has to be strictly smaller than the smallest CU. For a CU of 8, log2
  // size 2 (4 samples) passes and 3 (8 samples) fails.
  check(powerOfTwo(m_uiQuadtreeTULog2MinSize) >= minCuWidth,
        "QuadtreeTULog2MinSize must not be greater than or equal to minimum CU size");
  check(powerOfTwo(m_uiQuadtreeTULog2MinSize) >= minCuHeight,
        "QuadtreeTULog2MinSize must not be greater than or equal to minimum CU size");
  check(m_uiQuadtreeTUMaxDepthInter == 0, "QuadtreeTUMaxDepthInter must be greater than or equal to 1");
  // With a largest CU of 64 and a smallest transform of log2 size 2, depth 5 gives 2^(5 + 2 - 1) =
  // 64 and passes, while depth 6 gives 128 and fails. The sum is formed in 64 bits, so large
  // options cannot wrap to a small exponent that would pass.
  check(m_uiMaxCUWidth < powerOfTwo(uint64_t{m_uiQuadtreeTUMaxDepthInter} + m_uiQuadtreeTULog2MinSize - 1),
        "QuadtreeTUMaxDepthInter must be less than or equal to the difference between log2(maxCUSize) and "
        "QuadtreeTULog2MinSize plus 1");
  check(m_uiQuadtreeTUMaxDepthIntra == 0, "QuadtreeTUMaxDepthIntra must be greater than or equal to 1");
  check(m_uiMaxCUWidth < powerOfTwo(uint64_t{m_uiQuadtreeTUMaxDepthIntra} + m_uiQuadtreeTULog2MinSize - 1),
        "QuadtreeTUMaxDepthIntra must be less than or equal to the difference between log2(maxCUSize) and "
        "QuadtreeTULog2MinSize plus 1");
  check(m_uiMaxNumMergeCand < 1, "MaxNumMergeCand must be 1 or greater.");
  check(m_uiMaxNumMergeCand > 5, "MaxNumMergeCand must be 5 or smaller.");
  check(m_bAdaptiveQpSelection && m_iQP < 0, "AdaptiveQpSelection must be disabled when QP < 0.");
  check(m_bAdaptiveQpSelection && (m_iCbQpOffset != 0 || m_iCrQpOffset != 0),
        "AdaptiveQpSelection must be disabled when ChromaQpOffset is not equal to 0.");
  if (m_bAMP)
  {
    deriveCuDepths(); // the partition unit these settings give; derived again after the checks
    // The total depth has to be derived first, as above, since the partition unit follows from it.
    // Width and height are tested apart because the maximum CU size is set per direction.
    check(!ampFitsPartitionUnits(m_uiMaxCUWidth, depth, m_maxTotalCUDepth) ||
              !ampFitsPartitionUnits(m_uiMaxCUHeight, depth, m_maxTotalCUDepth),
          "AMP needs partition units of at most a quarter of the smallest CU it applies to (disable AMP or lower "
          "QuadtreeTULog2MinSize)");
  }

  if (m_bPCMEnabledFlag)
  {
    const char* pcmDepthMessage = "PCM bit depth cannot be greater than internal bit depth (PCMInputBitDepthFlag "
                                  "cannot be used when InputBitDepth or MSBExtendedBitDepth > InternalBitDepth)";
    // With the flag on, the MSB-extended input depth has to fit into the internal depth: 10 bits
    // over an internal 8 fail. With it off, the two depths are not compared.
    check(m_bPCMInputBitDepthFlag && m_iInternalBitDepth < m_iMSBExtendedBitDepth, pcmDepthMessage);
    check(m_bPCMInputBitDepthFlag && m_iInternalBitDepthC < m_iMSBExtendedBitDepthC, pcmDepthMessage);
    check(m_uiPCMLog2MinSize < 3, "PCMLog2MinSize must be 3 or greater.");
    check(m_uiPCMLog2MinSize > 5, "PCMLog2MinSize must be 5 or smaller.");
    check(m_uiPCMLog2MaxSize > 5, "PCMLog2MaxSize must be 5 or smaller.");
    check(m_uiPCMLog2MaxSize < m_uiPCMLog2MinSize,
          "PCMLog2MaxSize must be equal to or greater than m_uiPCMLog2MinSize.");
  }

  check(m_sliceMode != NO_SLICES && m_iSliceArgument < 1, "SliceArgument should be larger than or equal to 1");
  check(m_sliceSegmentMode != NO_SLICES && m_iSliceSegmentArgument < 1,
        "SliceSegmentArgument should be larger than or equal to 1");
  // The counts are stored minus one, so anything above 0 means more than one column or row. The
  // correction of the tile set SEI near the end reads this as well.
  const bool tiles = m_iNumTileColumnsMinus1 > 0 || m_iNumTileRowsMinus1 > 0;
  check(tiles && m_bWaveFrontSynchro && m_profile != Profile::HIGHTHROUGHPUTREXT,
        "Tiles and entropy-coding-sync (Wavefronts) can not be applied together, except in the High Throughput Intra "
        "4:4:4 16 profile");
  // The format serves as an array index here, so an invalid one, already reported above, has to
  // skip the block. In 4:2:0 both units are 2 and an odd width or height fails; in 4:2:2 the
  // vertical unit is 1, so an odd height passes this test.
  if (formatValid)
  {
    const int unitX = g_aiChromaSubsampleX[m_chromaFormatIdc];
    const int unitY = g_aiChromaSubsampleY[m_chromaFormatIdc];
    check(m_iSourceWidth % unitX != 0, "Picture width must be an integer multiple of the specified chroma subsampling");
    check(m_iSourceHeight % unitY != 0,
          "Picture height must be an integer multiple of the specified chroma subsampling");
    check(m_iHorizontalPadding % unitX != 0,
          "Horizontal padding must be an integer multiple of the specified chroma subsampling");
    check(m_iVerticalPadding % unitY != 0,
          "Vertical padding must be an integer multiple of the specified chroma subsampling");
    check(m_iConfWinLeft % unitX != 0,
          "Left conformance window offset must be an integer multiple of the specified chroma subsampling");
    check(m_iConfWinRight % unitX != 0,
          "Right conformance window offset must be an integer multiple of the specified chroma subsampling");
    check(m_iConfWinTop % unitY != 0,
          "Top conformance window offset must be an integer multiple of the specified chroma subsampling");
    check(m_iConfWinBottom % unitY != 0,
          "Bottom conformance window offset must be an integer multiple of the specified chroma subsampling");
    check(m_bDefaultDisplayWindowFlag && !m_bVuiParametersPresent,
          "VUI needs to be enabled for default display window");
    if (m_bDefaultDisplayWindowFlag)
    {
      check(m_iDefDispWinLeftOffset % unitX != 0,
            "Left default display window offset must be an integer multiple of the specified chroma subsampling");
      check(m_iDefDispWinRightOffset % unitX != 0,
            "Right default display window offset must be an integer multiple of the specified chroma subsampling");
      check(m_iDefDispWinTopOffset % unitY != 0,
            "Top default display window offset must be an integer multiple of the specified chroma subsampling");
      check(m_iDefDispWinBottomOffset % unitY != 0,
            "Bottom default display window offset must be an integer multiple of the specified chroma subsampling");
    }
  }
  else
  {
    // Needs no chroma units, so it is repeated here to be reported even when the format is
    // invalid.
    check(m_bDefaultDisplayWindowFlag && !m_bVuiParametersPresent,
          "VUI needs to be enabled for default display window");
  }
  // One line per set bit below the highest one: the size must be a power of two.
  for (int i = 0; i < std::popcount(m_uiMaxCUWidth >> 1) - 1; i++)
  {
    check(true, "Width should be 2^n");
  }
  for (int i = 0; i < std::popcount(m_uiMaxCUHeight >> 1) - 1; i++)
  {
    check(true, "Height should be 2^n");
  }

  // With |= the call runs even if a check has already failed. A short-circuiting || would hide the
  // GOP errors and leave the reference values derived by this call unset.
  failed |= xCheckGopStructure();
  failed |= xCheckValueRanges();

  if (m_bSEIToneMappingInfo)
  {
    check(m_iSEIToneMapCodedDataBitDepth < 8 || m_iSEIToneMapCodedDataBitDepth > 14,
          "SEIToneMapCodedDataBitDepth must be in rage 8 to 14");
    // Together with the next check this leaves 1 to 16. A value outside that range fails exactly
    // one of the two: 20 fails here, while 255 or 300 passes here and fails below.
    check(m_iSEIToneMapTargetBitDepth < 1 || (m_iSEIToneMapTargetBitDepth > 16 && m_iSEIToneMapTargetBitDepth < 255),
          "SEIToneMapTargetBitDepth must be in rage 1 to 16 or equal to 255");
    check(m_iSEIToneMapTargetBitDepth >= 255,
          "SEIToneMapTargetBitDepth " + std::to_string(m_iSEIToneMapTargetBitDepth) +
              " cannot be coded: the tone mapping message carries target bit depths 1 to 16");
    check(m_iSEIToneMapModelId < 0 || m_iSEIToneMapModelId > 4, "SEIToneMapModelId must be in rage 0 to 4");
    check(m_iSEIToneMapCameraIsoSpeedValue == 0, "SEIToneMapCameraIsoSpeedValue shall not be equal to 0");
    check(m_iSEIToneMapExposureIndexValue == 0, "SEIToneMapExposureIndexValue shall not be equal to 0");
    check(m_iSEIToneMapExtendedRangeWhiteLevel < 100,
          "SEIToneMapExtendedRangeWhiteLevel should be greater than or equal to 100");
    check(m_iSEIToneMapNominalBlackLevelLumaCodeValue >= m_iSEIToneMapNominalWhiteLevelLumaCodeValue,
          "SEIToneMapNominalWhiteLevelLumaCodeValue shall be greater than SEIToneMapNominalBlackLevelLumaCodeValue");
    check(m_iSEIToneMapExtendedWhiteLevelLumaCodeValue < m_iSEIToneMapNominalWhiteLevelLumaCodeValue,
          "SEIToneMapExtendedWhiteLevelLumaCodeValue shall be greater than or equal to "
          "SEIToneMapNominalWhiteLevelLumaCodeValue");
  }
  // A message that cancels the knee function needs no points, so they are not examined.
  if (m_bSEIKneeFunctionInfo && !m_bSEIKneeFunctionCancelFlag)
  {
    check(m_iSEIKneeFunctionNumKneePointsMinus1 < 0 || m_iSEIKneeFunctionNumKneePointsMinus1 > 998,
          "SEIKneeFunctionNumKneePointsMinus1 must be in the range of 0 to 998");
    // The two lists may differ in length; stopping at the shorter one keeps both lookups in
    // bounds.
    const size_t points = std::min(m_kneeInputPoints.size(), m_kneeOutputPoints.size());
    for (size_t i = 0; i < points; i++)
    {
      check(m_kneeInputPoints[i] < 1 || m_kneeInputPoints[i] > 999,
            "SEIKneeFunctionInputKneePointValue must be in the range of 1 to 999");
      check(m_kneeOutputPoints[i] < 0 || m_kneeOutputPoints[i] > 1000,
            "SEIKneeFunctionOutputKneePointValue must be in the range of 0 to 1000");
      // Inputs have to rise strictly, while outputs may stay level: inputs 600, 800, 900 with
      // outputs 100, 250, 250 pass, but inputs 600, 800, 800 fail. The first pair has no
      // predecessor to compare with.
      if (i > 0)
      {
        check(m_kneeInputPoints[i - 1] >= m_kneeInputPoints[i],
              "The i-th SEIKneeFunctionInputKneePointValue must be greater than the (i-1)-th value");
        check(m_kneeOutputPoints[i - 1] > m_kneeOutputPoints[i],
              "The i-th SEIKneeFunctionOutputKneePointValue must be greater than or equal to the (i-1)-th value");
      }
    }
  }
  check(m_bSEIChromaResamplingFilterHint && m_chromaFormatIdc == CHROMA_400,
        "chromaResamplingFilterSEI is not allowed to be present when ChromaFormatIDC is equal to zero (4:0:0)");
  // The two field values are compared when the VUI is on and carries chroma locations; otherwise a
  // difference between them is ignored.
  check(m_bSEIChromaResamplingFilterHint && m_bVuiParametersPresent && m_bChromaLocInfoPresent &&
            m_iChromaSampleLocTypeTopField != m_iChromaSampleLocTypeBottomField,
        "When chromaResamplingFilterSEI is enabled, ChromaSampleLocTypeTopField has to be equal to "
        "ChromaSampleLocTypeBottomField");

  if (m_bRateControl)
  {
    // An initial QP of 0 stands for not given. Forcing it on intra pictures is then switched off
    // with a note instead of being an error.
    if (m_bRCForceIntraQP && m_iInitialQP == 0)
    {
      std::printf("\nInitial QP for rate control is not specified. Reset not to use force intra QP!");
      m_bRCForceIntraQP = false;
    }
    check(m_uiDeltaQpRD != 0, "Rate control cannot be used together with slice level multiple-QP optimization!\n");
    check(m_bFieldCoding, "Rate control cannot be used together with field coding (FieldCoding)");
    // The limit depends on tier and level, so an unset level or profile skips the whole block,
    // including the check of the initial fullness.
    if (m_bRCCpbSaturation && m_level != Level::NONE && m_profile != Profile::NONE)
    {
      // Level 5.2 has level_idc 156 and gives 15 + 6 / 3 = 17. Level 8.5 has 255 and gives 25 + 5
      // / 3 = 26, past the 21 listed entries, so it is reported instead of looked up.
      const int levelIndex = m_level / 10 + (m_level % 10) / 3;
      const bool inTable = levelIndex >= 0 && levelIndex < MAX_CPB_SIZE_LEVEL_INDICES;
      check(!inTable, "RCCpbSize cannot be checked: no maximum CPB size is defined for level_idc " +
                          std::to_string(static_cast<int>(m_level)));
      // inTable has to stay first in the condition, since it keeps the lookup from running with an
      // index outside the table.
      check(inTable && m_uiRCCpbSize > g_auiMaxCpbSizeByTierLevel[m_levelTier == Level::HIGH ? 1 : 0][levelIndex],
            "RCCpbSize should be smaller than or equal to Max CPB size according to tier and level");
      check(m_dRCInitialCpbFullness > 1, "RCInitialCpbFullness should be smaller than or equal to 1");
    }
  }
  else
  {
    check(m_bRCCpbSaturation, "Target bits saturation cannot be processed without Rate control");
  }
  // The HRD parameters code the CPB size minus one.
  const bool hrdParameters = (m_bSEIPictureTiming || m_bSEIDecodingUnitInfo || m_bRCCpbSaturation) &&
                             (m_bVuiParametersPresent || m_bRCCpbSaturation);
  // RCCpbSize starts at 0, so turning on the picture timing SEI together with the VUI is enough to
  // require an explicit size, even without rate control.
  check(hrdParameters && m_uiRCCpbSize == 0, "RCCpbSize must be greater than 0 when HRD parameters are signalled");

  check(m_bCUTransquantBypassFlagForce && !m_bTransquantBypassEnableFlag,
        "CUTransquantBypassFlagForce cannot be 1 when TransquantBypassEnableFlag is 0");
  check(m_uiLog2ParallelMergeLevel < 2, "Log2ParallelMergeLevel should be larger than or equal to 2");
  check(m_bSEIFramePacking && (m_iSEIFramePackingType < 3 || m_iSEIFramePackingType > 5),
        "SEIFramePackingType must be in rage 3 to 5");
  check(m_bSEISegmentedRectFramePacking && m_bSEIFramePacking,
        "SEISegmentedRectFramePacking must be 0 when SEIFramePacking is 1");
  // Has to come before checkInterCodingClaims, which refuses this SEI with inter coding. Without
  // tiles the option is cleared here, so a configuration with P or B pictures does not fail
  // because of it.
  if (!tiles && m_bSEITempMotionConstrainedTileSets)
  {
    std::printf("Warning: SEITempMotionConstrainedTileSets is set to false to disable temporal motion-constrained "
                "tile sets SEI message because there are no tiles enabled.\n");
    m_bSEITempMotionConstrainedTileSets = false;
  }
  check(m_bSEITimeCodeEnabled && m_iSEITimeCodeNumClockTs > 3, "Number of time sets cannot exceed 3");
  // num_clock_ts of the time code message is 1 to 3.
  check(m_bSEITimeCodeEnabled && m_iSEITimeCodeNumClockTs < 1,
        "SEITimeCodeNumClockTs must be at least 1 when SEITimeCodeEnabled is on");

  // These two read settings that may have been corrected above, so they come last, and both run
  // whatever has failed before.
  failed |= checkWeightedPrediction(*this);
  failed |= checkInterCodingClaims(*this);

  // By now the messages have been printed. std::exit does not unwind the stack, so local objects
  // of the callers are not destroyed, and no code after the call to checkParameters runs with
  // refused settings.
  if (failed)
  {
    if (!m_bConfigFileGiven)
    {
      printNoConfigFileHint();
    }
    std::exit(1);
  }
}

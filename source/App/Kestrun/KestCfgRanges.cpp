// Range checks of values the other checks would let through to undefined arithmetic, to an
// assertion or to a stream decoders reject: each value against what the encoder's arithmetic
// and the syntax element that carries it can hold.
#include "KestCfgChecks.h"

#include "KestCfg.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Upper bound for the input, MSB-extended and output bit depths, and the clamp limit for the QP
// range below. The text in checkAtMost spells out 16 itself, so the two have to change together.
constexpr int MAX_BIT_DEPTH = 16;
// In luma samples: 8192 samples are 32768 quarter samples, which is the 2^15 reach of a motion
// vector.
constexpr int MAX_SEARCH_RANGE = 8192;

// Both bounds are inclusive. The parameters are 64 bits wide so that int and uint32_t settings
// arrive with their value intact: an unsigned 4294967295 fails against INT32_MAX instead of
// turning into -1.
bool outside(int64_t value, int64_t minimum, int64_t maximum)
{
  return value < minimum || value > maximum;
}

std::string rangeText(int64_t minimum, int64_t maximum)
{
  return "in the range " + std::to_string(minimum) + " to " + std::to_string(maximum);
}

// Counts the shifts until the value is used up, starting from -1: 64 takes seven shifts and gives
// 6, 48 rounds down to 5. Zero takes none and gives -1, which callers can compare as a number
// below every real log2.
int log2Floor(uint32_t value)
{
  int log2 = -1;
  for (; value != 0; value >>= 1)
  {
    log2++;
  }
  return log2;
}
} // namespace

// Runs through all checks without stopping at the first failure, so one start of the encoder can
// report several wrong options. The result is true when a check failed, not when the settings are
// good. No setting is changed or corrected here.
bool KestCfg::xCheckValueRanges() const
{
  bool failed = false;
  // The |= keeps earlier failures and still calls reportCheckFailure each time; a short-circuiting
  // || would drop the later messages. The message is built even when the check passes, so its
  // expression has to be valid for any value of the option.
  const auto check = [&failed](bool condition, const std::string& message)
  { failed |= reportCheckFailure(condition, message); };
  const auto checkRange = [&check](const char* option, int64_t value, int64_t minimum, int64_t maximum)
  {
    check(outside(value, minimum, maximum),
          std::string(option) + " must be " + rangeText(minimum, maximum) + ", got " + std::to_string(value));
  };

  // Sizes: every product of a side, a sample count and a bit depth stays far inside int.
  // Sizes below 1 have their own errors.
  const bool sizesPositive = m_iSourceWidth > 0 && m_iSourceHeight > 0;
  // The product is taken in 64 bits because two sides of 65536 already give 2^32, too much for
  // int. It counts only for positive sides: -10000 x -10000 would otherwise look like a picture of
  // 100000000 samples.
  check(m_iSourceWidth > MAX_PICTURE_SIDE || m_iSourceHeight > MAX_PICTURE_SIDE ||
            (sizesPositive && int64_t{m_iSourceWidth} * m_iSourceHeight > MAX_PICTURE_LUMA_SAMPLES),
        "The coded picture (SourceWidth x SourceHeight with padding) must be at most " +
            std::to_string(MAX_PICTURE_SIDE) + " samples per side and " + std::to_string(MAX_PICTURE_LUMA_SAMPLES) +
            " samples in all, got " + std::to_string(m_iSourceWidth) + "x" + std::to_string(m_iSourceHeight));
  const int windowOffsets[] = {m_iConfWinLeft, m_iConfWinRight, m_iConfWinTop, m_iConfWinBottom};
  // Gathers the four offsets into one flag, so that several negative ones give a single message
  // and the two window checks below can be skipped for them.
  bool negativeOffset = false;
  for (int offset : windowOffsets)
  {
    negativeOffset |= offset < 0;
  }
  check(negativeOffset, "Conformance window offsets (ConfWinLeft, ConfWinRight, ConfWinTop, ConfWinBottom) must not "
                        "be negative");
  // Equality fails too, since nothing would be left: at width 1920, offsets 960 + 960 are reported
  // while 959 + 960 keep one column. The sum is taken in 64 bits because two large int offsets
  // could overflow.
  check(sizesPositive && !negativeOffset && int64_t{m_iConfWinLeft} + m_iConfWinRight >= m_iSourceWidth,
        "The conformance window must keep part of the picture: ConfWinLeft + ConfWinRight must be less than the "
        "picture width " + std::to_string(m_iSourceWidth));
  check(sizesPositive && !negativeOffset && int64_t{m_iConfWinTop} + m_iConfWinBottom >= m_iSourceHeight,
        "The conformance window must keep part of the picture: ConfWinTop + ConfWinBottom must be less than the "
        "picture height " + std::to_string(m_iSourceHeight));

  // Bit depths the sample arithmetic supports, where the checks above leave a side open (input
  // depths below 8 and internal ones above 12 have their own errors); OutputBitDepth 0 has
  // become the internal one.
  const auto checkAtMost = [&check](const char* option, int value)
  { check(value > MAX_BIT_DEPTH, std::string(option) + " must be at most 16, got " + std::to_string(value)); };
  checkAtMost("InputBitDepth", m_iInputBitDepth);
  checkAtMost("InputBitDepthC", m_iInputBitDepthC);
  // Unlike the input depths, the MSB-extended depths are checked at both ends here, 8 and 16
  // included.
  checkRange("MSBExtendedBitDepth", m_iMSBExtendedBitDepth, 8, MAX_BIT_DEPTH);
  checkRange("MSBExtendedBitDepthC", m_iMSBExtendedBitDepthC, 8, MAX_BIT_DEPTH);
  check(m_iInternalBitDepth < 8, "InternalBitDepth must be at least 8, got " + std::to_string(m_iInternalBitDepth));
  check(m_iInternalBitDepthC < 8, "InternalBitDepthC must be at least 8, got " + std::to_string(m_iInternalBitDepthC));
  // The text offers 0 although 0 would fail this test, because by now a 0 has been replaced. If
  // the internal depth that replaced it is itself below 8, this message appears next to the one
  // for the internal depth.
  check(outside(m_iOutputBitDepth, 8, MAX_BIT_DEPTH),
        "OutputBitDepth must be 0 (the internal bit depth) or " + rangeText(8, MAX_BIT_DEPTH) + ", got " +
            std::to_string(m_iOutputBitDepth));
  check(outside(m_iOutputBitDepthC, 8, MAX_BIT_DEPTH),
        "OutputBitDepthC must be 0 (the internal chroma bit depth) or " + rangeText(8, MAX_BIT_DEPTH) + ", got " +
            std::to_string(m_iOutputBitDepthC));

  // QPs: a slice QP offset beyond the QP range only costs time; the range gives the bound.
  const int qpBdOffset = 6 * (std::clamp(m_iInternalBitDepth, 8, MAX_BIT_DEPTH) - 8);
  // Each bit of internal luma depth above 8 adds 6 to the QP range: depth 10 gives an offset of 12
  // and allows 0 to 63. The clamp holds the upper bound between 51 and 99 even if the internal
  // depth was already reported as wrong.
  checkRange("DeltaQpRD", m_uiDeltaQpRD, 0, 51 + qpBdOffset);

  // Lambda scaling: 0 is allowed (rate ignored); negative, huge or not-a-number values are not.
  const std::pair<const char*, double> modifiers[] = {
      {"LambdaModifier0", m_dLambdaModifier0}, {"LambdaModifier1", m_dLambdaModifier1},
      {"LambdaModifier2", m_dLambdaModifier2}, {"LambdaModifier3", m_dLambdaModifier3},
      {"LambdaModifier4", m_dLambdaModifier4}, {"LambdaModifier5", m_dLambdaModifier5},
      {"LambdaModifier6", m_dLambdaModifier6}};
  // The cast to int is for the text only: std::to_string of a double would print six decimals.
  const std::string modifierRange = " must be in the range 0 to " + std::to_string(int(MAX_LAMBDA_SCALE));
  for (const auto& [option, value] : modifiers)
  {
    // The test is written as "not inside" on purpose. Comparisons with a not-a-number value are
    // false, so the inner condition fails and the value is reported; value < 0 || value >
    // MAX_LAMBDA_SCALE would let it pass.
    check(!(value >= 0.0 && value <= MAX_LAMBDA_SCALE), option + modifierRange);
  }
  // The list may have any length; an empty one passes. The message names the option, not the
  // position of the wrong value.
  for (double value : m_intraLambdaModifiers)
  {
    check(!(value >= 0.0 && value <= MAX_LAMBDA_SCALE), "LambdaModifierI values" + modifierRange);
  }
  // Has no lower bound because a negative factor selects the default equation. The negated
  // comparison again catches not-a-number.
  check(!(m_dIQPFactor <= MAX_LAMBDA_SCALE), "IQPFactor must be negative (the default equation) or at most " +
                                                 std::to_string(int(MAX_LAMBDA_SCALE)));
  // The clamp limits the index to MAX_GOP entries even when m_iGOPSize is larger, and a negative
  // size runs no pass at all. Frame numbers in the messages start at 1, so m_gopList[0] is Frame1.
  // The offset check widens to int64_t before std::abs because the smallest int has no positive
  // counterpart in int.
  for (int i = 0; i < std::clamp(m_iGOPSize, 0, MAX_GOP); i++)
  {
    check(!(m_gopList[i].m_qpFactor >= 0.0 && m_gopList[i].m_qpFactor <= MAX_LAMBDA_SCALE),
          "The QP factor of Frame" + std::to_string(i + 1) + modifierRange);
    // Far beyond the QP range the slice QP is clipped, but the lambda of the offset QP grows
    // until the decisions have no finite cost left.
    check(std::abs(int64_t{m_gopList[i].m_qpOffset}) > MAX_GOP_QP_OFFSET,
          "The QP offset of Frame" + std::to_string(i + 1) + " must be in the range -" +
              std::to_string(MAX_GOP_QP_OFFSET) + " to " + std::to_string(MAX_GOP_QP_OFFSET) + ", got " +
              std::to_string(m_gopList[i].m_qpOffset));
  }

  // Motion vectors reach 2^15 quarter samples: wider searches cannot code their vectors, and
  // their window arithmetic overflows (negative values have their own errors).
  for (const auto& [option, value] : {std::pair<const char*, int>{"SearchRange", m_iSearchRange},
                                      {"BipredSearchRange", m_iBipredSearchRange},
                                      {"MinSearchWindow", m_iMinSearchWindow}})
  {
    // The limit itself is allowed: 8192 passes, 8193 is reported.
    check(value > MAX_SEARCH_RANGE, std::string(option) + " must be at most " + std::to_string(MAX_SEARCH_RANGE) +
                                        ", got " + std::to_string(value));
  }

  // Rate control shares the target out per picture (all but all-intra coding, whose pictures
  // take their bits from the intra costs): at least one bit each.
  check(m_bRateControl && m_iIntraPeriod != 1 && m_iFrameRate > 0 && m_iTargetBitrate < m_iFrameRate,
        "TargetBitrate must be at least FrameRate (one bit per picture) with RateControl, got " +
            std::to_string(m_iTargetBitrate));
  // The upper bound is the largest int, so for an int setting only the lower one can fail: zero
  // and negative timeouts are reported.
  checkRange("SVMToolTimeout", m_iSVMToolTimeout, 1, INT32_MAX);
  checkRange("FrameSkip", m_uiFrameSkip, 0, INT32_MAX); // the reader counts pictures in int

  // Tools outside the profiles that carry them, and values beyond their syntax element.
  const bool rextProfile = m_profile == Profile::MAINREXT || m_profile == Profile::HIGHTHROUGHPUTREXT;
  // A negative depth means the tool is off and passes in every profile. Outside the RExt profiles
  // 0 is already an error, since it turns the tool on.
  check(!rextProfile && m_iMaxCUChromaQpAdjustmentDepth >= 0,
        "MaxCUChromaQpAdjustmentDepth (CU chroma QP adjustment) can only be used in the RExt profiles; set it below 0");
  // With MaxPartitionDepth 4 the deepest allowed value is 3. The partition depth is widened to a
  // signed type before 1 is taken off; in unsigned arithmetic a depth of 0 would wrap to a huge
  // bound and let everything pass.
  check(rextProfile && m_iMaxCUChromaQpAdjustmentDepth > int64_t{m_uiMaxPartitionDepth} - 1,
        "MaxCUChromaQpAdjustmentDepth must not exceed the maximum coding unit depth (MaxPartitionDepth - 1)");
  // Both values are log2 sizes, so they compare directly: 5 stands for 32x32.
  check(m_uiTransformSkipLog2MaxSize > m_uiQuadtreeTULog2MaxSize,
        "TransformSkipLog2MaxSize must not be greater than QuadtreeTULog2MaxSize");
  const int ctuLog2Size = log2Floor(m_uiMaxCUWidth);
  // For a CTU of 64 the log2 is 6, so level 6 passes and 7 is reported. The level is widened to
  // int64_t so that the comparison is signed: against a plain uint32_t the -1 of a zero CTU width
  // would become the largest unsigned value and hide the error. Levels below 2 are not reported
  // here.
  check(m_uiLog2ParallelMergeLevel >= 2 && int64_t{m_uiLog2ParallelMergeLevel} > ctuLog2Size,
        "Log2ParallelMergeLevel must not be greater than log2 of the CTU size (" + std::to_string(ctuLog2Size) +
            "), got " + std::to_string(m_uiLog2ParallelMergeLevel));

  // Each group is checked only under the flag that puts it into the stream, so leftover values of
  // a group that is switched off do not stop the encoder.
  if (m_bVuiParametersPresent)
  {
    if (m_bAspectRatioInfoPresent)
    {
      checkRange("AspectRatioIdc", m_iAspectRatioIdc, 0, 255);
      // Only the value 255 is followed by an explicit sample aspect ratio, whose two sides take 16
      // bits each; for the other values SarWidth and SarHeight are not sent.
      if (m_iAspectRatioIdc == 255)
      {
        checkRange("SarWidth", m_iSarWidth, 0, 65535);
        checkRange("SarHeight", m_iSarHeight, 0, 65535);
      }
    }
    if (m_bVideoSignalTypePresent)
    {
      // A 3-bit field, hence at most 7. The three colour description codes below have 8 bits each.
      checkRange("VideoFormat", m_iVideoFormat, 0, 7);
      if (m_bColourDescriptionPresent)
      {
        checkRange("ColourPrimaries", m_iColourPrimaries, 0, 255);
        checkRange("TransferCharacteristics", m_iTransferCharacteristics, 0, 255);
        checkRange("MatrixCoefficients", m_iMatrixCoefficients, 0, 255);
      }
    }
    if (m_bChromaLocInfoPresent)
    {
      checkRange("ChromaSampleLocTypeTopField", m_iChromaSampleLocTypeTopField, 0, 5);
      checkRange("ChromaSampleLocTypeBottomField", m_iChromaSampleLocTypeBottomField, 0, 5);
    }
    // The encoder signals the default display window whenever VUI is on.
    {
      // 64-bit copies, so that the sums of four offsets in the check below cannot overflow int.
      const int64_t left = m_iDefDispWinLeftOffset;
      const int64_t right = m_iDefDispWinRightOffset;
      const int64_t top = m_iDefDispWinTopOffset;
      const int64_t bottom = m_iDefDispWinBottomOffset;
      // The display offsets count from the conformance window, so both pairs are added up. With
      // width 1920 and ConfWinRight 8, display offsets of 1912 in total leave nothing and are
      // reported; 1911 leave one column.
      check(left < 0 || right < 0 || top < 0 || bottom < 0 ||
                left + right + m_iConfWinLeft + m_iConfWinRight >= m_iSourceWidth ||
                top + bottom + m_iConfWinTop + m_iConfWinBottom >= m_iSourceHeight,
            "Default display window offsets (DefDispWin*Offset) must not be negative and must keep part of the "
            "conformance window");
    }
    checkRange("NumTicksPocDiffOneMinus1", m_iNumTicksPocDiffOneMinus1, 0, INT32_MAX);
    if (m_bBitstreamRestriction)
    {
      checkRange("MaxBytesPerPicDenom", m_iMaxBytesPerPicDenom, 0, 16);
      checkRange("MaxBitsPerMinCuDenom", m_iMaxBitsPerMinCuDenom, 0, 16);
      // A value of n stands for vectors of up to 2^n quarter samples, so 15 covers the full reach
      // that the search range limit relies on.
      checkRange("Log2MaxMvLengthHorizontal", m_iLog2MaxMvLengthHorizontal, 0, 15);
      checkRange("Log2MaxMvLengthVertical", m_iLog2MaxMvLengthVertical, 0, 15);
    }
  }
  // Called whatever the checks above found, so SEI errors show up in the same run.
  failed |= xCheckSeiRanges();
  return failed;
}

// Returns true when a value is out of range, like its caller. The upper bounds mostly follow from
// the width of the field that carries the value: 2^bits - 1.
bool KestCfg::xCheckSeiRanges() const
{
  bool failed = false;
  const auto checkRange = [&failed](const std::string& option, int64_t value, int64_t minimum, int64_t maximum)
  {
    failed |= reportCheckFailure(outside(value, minimum, maximum), option + " must be " + rangeText(minimum, maximum) +
                                                                       ", got " + std::to_string(value));
  };
  // Checks each entry on its own against an unsigned field of the given width: 8 bits allow 0 to
  // 255, 16 bits 0 to 65535. An empty list passes.
  const auto checkList = [&checkRange](const std::string& option, const std::vector<int>& values, int bits)
  {
    for (int value : values)
    {
      checkRange(option + " values", value, 0, (int64_t{1} << bits) - 1);
    }
  };
  // Rounds a bit depth up to whole bytes: 8 gives (8 + 7) / 8 * 8 = 8, 10 gives 16. The clamp
  // makes the result 8 or 16 for any input, so the shift in checkList stays defined. The lists are
  // therefore held to the rounded width, not to the exact depth: with depth 10 a value of 65535
  // passes.
  const auto byteAligned = [](int bitDepth) { return (std::clamp(bitDepth, 1, 16) + 7) / 8 * 8; };

  if (m_bSEIToneMappingInfo)
  {
    checkRange("SEIToneMapId", m_iSEIToneMapId, 0, INT32_MAX);
    checkRange("SEIToneMapNumPivots", m_iSEIToneMapNumPivots, 0, 65535);
    checkRange("SEIToneMapCameraIsoSpeedIdc", m_iSEIToneMapCameraIsoSpeedIdc, 0, 255);
    checkRange("SEIToneMapExposureIndexIdc", m_iSEIToneMapExposureIndexIdc, 0, 255);
    checkRange("SEIToneMapExposureCompensationValueNumerator", m_iSEIToneMapExposureCompensationValueNumerator, 0,
               65535);
    checkRange("SEIToneMapExposureCompensationValueDenomIdc", m_iSEIToneMapExposureCompensationValueDenomIdc, 0,
               65535);
    checkRange("SEIToneMapNominalBlackLevelLumaCodeValue", m_iSEIToneMapNominalBlackLevelLumaCodeValue, 0, 65535);
    checkRange("SEIToneMapNominalWhiteLevelLumaCodeValue", m_iSEIToneMapNominalWhiteLevelLumaCodeValue, 0, 65535);
    checkRange("SEIToneMapExtendedWhiteLevelLumaCodeValue", m_iSEIToneMapExtendedWhiteLevelLumaCodeValue, 0, 65535);
    checkList("SEIToneMapStartOfCodedInterval", m_toneMapStartOfCodedInterval,
              byteAligned(m_iSEIToneMapCodedDataBitDepth));
    checkList("SEIToneMapCodedPivotValue", m_toneMapCodedPivotValues, byteAligned(m_iSEIToneMapCodedDataBitDepth));
    // The target pivots are written with the target bit depth, the two lists above with the coded
    // data bit depth; the two may round to different widths.
    checkList("SEIToneMapTargetPivotValue", m_toneMapTargetPivotValues, byteAligned(m_iSEIToneMapTargetBitDepth));
  }
  if (m_bSEIFramePacking)
  {
    checkRange("SEIFramePackingId", m_iSEIFramePackingId, 0, INT32_MAX);
    // A 6-bit field, hence at most 63.
    checkRange("SEIFramePackingInterpretation", m_iSEIFramePackingInterpretation, 0, 63);
  }
  if (m_bSEISegmentedRectFramePacking)
  {
    checkRange("SEISegmentedRectFramePackingType", m_iSEISegmentedRectFramePackingType, 0, 3);
  }
  // These two checks depend on no enabling flag, so their values have to be in range in every
  // configuration.
  checkRange("SEIDisplayOrientation", m_iSEIDisplayOrientation, 0, 65535);
  checkRange("SEINoDisplay", m_iSEINoDisplay, 0, INT32_MAX);
  if (m_bSEIChromaResamplingFilterHint)
  {
    checkRange("SEIChromaResamplingHorizontalFilterType", m_iSEIChromaResamplingHorizontalFilterType, 0, 255);
    checkRange("SEIChromaResamplingVerticalFilterType", m_iSEIChromaResamplingVerticalFilterType, 0, 255);
  }
  if (m_bSEIKneeFunctionInfo)
  {
    checkRange("SEIKneeFunctionId", m_iSEIKneeFunctionId, 0, INT32_MAX);
  }
  if (m_bSEITimeCodeEnabled)
  {
    // The clamp keeps the index inside MAX_TIMECODE_SEI_SETS even when the configured count is
    // larger; a negative count checks no set.
    for (int i = 0; i < std::clamp(m_iSEITimeCodeNumClockTs, 0, MAX_TIMECODE_SEI_SETS); i++)
    {
      const TimeCodeSet& set = m_timeCodeSets[i];
      checkRange("SEITimeCodeCountingType", set.countingType, 0, 31);
      checkRange("SEITimeCodeNumFrames", set.nFrames, 0, 511);
      // Seconds, minutes and hours are bound by the clock, not by their fields: 6 bits would hold
      // 63, but 59 is the last valid second. Counting type and offset length use their full 5
      // bits, the frame number its full 9.
      checkRange("SEITimeCodeSecondsValue", set.secondsValue, 0, 59);
      checkRange("SEITimeCodeMinutesValue", set.minutesValue, 0, 59);
      checkRange("SEITimeCodeHoursValue", set.hoursValue, 0, 23);
      checkRange("SEITimeCodeOffsetLength", set.timeOffsetLength, 0, 31);
    }
  }
  return failed;
}

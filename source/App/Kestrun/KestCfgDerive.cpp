/*
 * Turns raw option values into the settings the encoder is configured with, filling in defaults,
 * choosing profile constraints, padding the picture and building per-picture and SEI tables.
 * deriveSettings runs the private steps in an order that matters, since bit depths and chroma
 * format feed the constraints and the window, and the integer QP feeds the SAO scale.
 * deriveCuDepths is a separate step that needs the chroma format and so follows it. Input that
 * cannot be turned into a setting ends the process with status 1, while some bad values are passed
 * over here and left to later checks.
 */
#include "KestCfg.h"
#include "KestCfgChecks.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{
// Since this never returns, callers can go on as if the rejected case could not occur, and the
// default branch of a switch needs no break after it.
[[noreturn]] void failDerivation(const char* message)
{
  std::fputs(message, stderr);
  std::exit(1);
}

// A method number or count outside its range: an error naming the option, then the violated
// condition, and status 1.
void requireInRange(const char* option, int value, int minimum, int maximum, const char* condition)
{
  if (value < minimum || value > maximum)
  {
    std::fprintf(stderr, "Error: %s must be in the range %d to %d, got %d\n%s\n", option, minimum, maximum, value,
                 condition);
    std::exit(1);
  }
}

// Returns exactly the expected number of sizes or ends the process. Callers pass the "minus 1"
// count, because the last column or row takes whatever remains: for three columns the list must
// hold two widths. The expected count must not be negative, as the cast to size_t would make it
// enormous; both callers test for more than zero first.
std::vector<int> tileSizes(const SMultiValueInput<uint32_t>& list, int expected, const char* tooMany,
                           const char* tooFew)
{
  const size_t count = list.values.size();
  if (count > static_cast<size_t>(expected))
  {
    std::printf("%s", tooMany);
    std::exit(1);
  }
  if (count < static_cast<size_t>(expected))
  {
    std::printf("%s", tooFew);
    std::exit(1);
  }
  return {list.values.begin(), list.values.end()};
}

// The sum is formed in 64 bits, so two large int values cannot overflow before they are compared
// with the limit. A padding of 0 tests the size alone.
bool outsidePictureLimit(int size, int padding)
{
  return size < 0 || padding < 0 || int64_t{size} + padding > MAX_PICTURE_SIDE;
}

// Padding that rounds size up to the next multiple of unit; 0 when it already is one.
int paddingToMultiple(int size, int unit)
{
  return size % unit == 0 ? 0 : unit * (size / unit + 1) - size;
}

// A request of 0 or more is used as it is; a negative one asks for a computed shift. Up to 10 bits
// that shift is 0. Above, it grows with QP and depth but stays within bitDepth - 10. At 12 bits,
// QP 15 gives 2.475 + 2 - 3.22 + 0.5 = 1.755, truncated to 1, while QP 32 gives 4.56 and is held
// to 2.
int saoOffsetScale(int requested, int bitDepth, int qp)
{
  if (requested >= 0)
  {
    return requested;
  }
  if (bitDepth <= 10)
  {
    return 0;
  }
  return std::clamp(static_cast<int>(qp * 0.165 + (bitDepth - 10) - 3.22 + 0.5), 0, bitDepth - 10);
}

// Lists may be shorter than the table they fill; an absent entry reads as 0 or false.
template <typename T> T valueOrZero(const SMultiValueInput<T>& list, size_t i)
{
  return i < list.values.size() ? list.values[i] : T{};
}

// The result has exactly count entries: surplus list values are dropped and a short list is filled
// up with zeros. This lets the encoder read the full table without knowing how many values were
// given.
std::vector<int> paddedValues(const SMultiValueInput<int>& list, size_t count)
{
  std::vector<int> values(count, 0);
  std::copy_n(list.values.begin(), std::min(count, list.values.size()), values.begin());
  return values;
}
} // namespace

// Picks the constraint pair for a range extensions profile from the tools, depth and format in
// use. Both outputs are set on every path. The result can be wider than the input needs, as not
// every combination of depth and format has a profile of its own.
void selectRExtProfileConstraints(bool generalToolsUsed, bool chromaQpAdjustmentUsed, bool extendedPrecision,
                                  bool intraConstraint, int maxBitDepth, ChromaFormatIdc format,
                                  uint32_t& bitDepthConstraint, ChromaFormatIdc& chromaFormatConstraint)
{
  // Raise the depth to a profile bit depth: 8, 10, 12 or 16.
  int depth = maxBitDepth;
  if (depth < 8)
  {
    depth = 8;
  }
  else if (depth == 9 || depth == 11)
  {
    depth++;
  }
  else if (depth >= 13)
  {
    depth = 16;
  }

  // At 16 bits only two formats are chosen: 4:0:0 for monochrome without the intra constraint, and
  // 4:4:4 for everything else. So 4:2:0 video at 14 bits ends up with 16 bits and 4:4:4.
  if (extendedPrecision || depth == 16)
  {
    bitDepthConstraint = 16;
    chromaFormatConstraint = intraConstraint || format != CHROMA_400 ? CHROMA_444 : CHROMA_400;
  }
  else if (generalToolsUsed)
  {
    // With general tools in use, monochrome without the intra constraint goes to 16 bits, and the
    // rest goes to 4:4:4 at the rounded depth. A 9-bit 4:2:0 source, for instance, gets 10 bits
    // and 4:4:4.
    const bool monochrome16 = format == CHROMA_400 && !intraConstraint;
    bitDepthConstraint = monochrome16 ? 16 : depth;
    chromaFormatConstraint = monochrome16 ? CHROMA_400 : CHROMA_444;
  }
  else if (format != CHROMA_400)
  {
    bitDepthConstraint = depth;
    chromaFormatConstraint = format;
    // Chroma QP adjustment moves 4:2:0 up to 4:2:2, and 4:2:2 starts at 10 bits, so 8-bit 4:2:0
    // with the adjustment becomes 10-bit 4:2:2.
    if (chromaQpAdjustmentUsed && chromaFormatConstraint == CHROMA_420)
    {
      chromaFormatConstraint = CHROMA_422;
      bitDepthConstraint = bitDepthConstraint == 8 ? 10 : bitDepthConstraint;
    }
    else if (chromaFormatConstraint == CHROMA_422 && bitDepthConstraint == 8)
    {
      bitDepthConstraint = 10;
    }
    // This test follows the move to 4:2:2, so it only meets video that stayed 4:2:0. Without the
    // intra constraint such video gets 12 bits, even if its depth is 8.
    if (chromaFormatConstraint == CHROMA_420 && !intraConstraint)
    {
      bitDepthConstraint = 12;
    }
  }
  else if (intraConstraint)
  {
    // Intra-constrained monochrome is given a 4:2:0 constraint at its own depth, whereas
    // monochrome without that constraint, below, keeps 4:0:0 and has just 8 and 12 bits to choose
    // from, so 10 becomes 12.
    chromaFormatConstraint = CHROMA_420;
    bitDepthConstraint = depth;
  }
  else
  {
    chromaFormatConstraint = CHROMA_400;
    bitDepthConstraint = depth == 8 ? 8 : 12;
  }
}

// Meant to run once per parsed configuration, because it changes its own inputs: a second call
// with field coding would halve the height and double the frame count again, and padding given by
// the user would be added twice.
void KestCfg::deriveSettings(const KestRawOptions& raw)
{
  m_intraLambdaModifiers = raw.lambdaModifierI.values;

  if (m_bFieldCoding)
  {
    // The full frame height is saved before halving, since an odd height could not be recovered
    // from the field height. From here on m_iSourceHeight means one field.
    m_sourceFrameHeight = m_iSourceHeight;
    m_iSourceHeight >>= 1;
    // The fields are counted in an int; no input holds the frames beyond.
    m_iFramesToBeEncoded = std::min(m_iFramesToBeEncoded, INT32_MAX / 2) * 2;
  }

  m_tileColumnWidths.clear();
  m_tileRowHeights.clear();
  // One column needs no list, and uniform spacing ignores any list given. In both cases the vector
  // stays empty after the clear above.
  if (!m_bTileUniformSpacing && m_iNumTileColumnsMinus1 > 0)
  {
    m_tileColumnWidths =
        tileSizes(raw.tileColumnWidthArray, m_iNumTileColumnsMinus1,
                  "The number of columns whose width are defined is larger than the allowed number of columns.\n",
                  "The width of some columns is not defined.\n");
  }
  if (!m_bTileUniformSpacing && m_iNumTileRowsMinus1 > 0)
  {
    m_tileRowHeights =
        tileSizes(raw.tileRowHeightArray, m_iNumTileRowsMinus1,
                  "The number of rows whose height are defined is larger than the allowed number of rows.\n",
                  "The height of some rows is not defined.\n");
  }

  // Each bit depth left at 0 follows the one it defaults to, in this order.
  const auto follow = [](int& depth, int source)
  {
    if (depth == 0)
    {
      depth = source;
    }
  };
  // Because each line may use the result of an earlier one, reordering changes the outcome. With
  // input depth 8, internal depth 10 and the rest 0, the extended depths and the chroma input
  // depth become 8, and the internal chroma depth and both output depths become 10.
  follow(m_iMSBExtendedBitDepth, m_iInputBitDepth);
  follow(m_iMSBExtendedBitDepthC, m_iMSBExtendedBitDepth);
  follow(m_iInternalBitDepth, m_iMSBExtendedBitDepth);
  follow(m_iInternalBitDepthC, m_iInternalBitDepth);
  follow(m_iInputBitDepthC, m_iInputBitDepth);
  follow(m_iOutputBitDepth, m_iInternalBitDepth);
  follow(m_iOutputBitDepthC, m_iInternalBitDepthC);

  // A chroma format option of 0 means "same as the input". Both formats must be settled before the
  // profile constraints and the conformance window, which read m_chromaFormatIdc.
  m_inputChromaFormat = chromaFormatFromNumber(raw.inputChromaFormat);
  m_chromaFormatIdc = raw.chromaFormatIDC != 0 ? chromaFormatFromNumber(raw.chromaFormatIDC) : m_inputChromaFormat;

  // The range is tested on the plain int before the cast, so a number past the last method never
  // reaches the enum. The same pattern is used for the two options that follow.
  requireInRange("WeightedPredMethod", raw.weightedPredMethod, 0,
                 WP_PER_PICTURE_WITH_HISTOGRAM_AND_PER_COMPONENT_AND_CLIPPING_AND_EXTENSION,
                 "tmpWeightedPredictionMethod>=0 && "
                 "tmpWeightedPredictionMethod<=WP_PER_PICTURE_WITH_HISTOGRAM_AND_PER_COMPONENT_AND_CLIPPING_AND_"
                 "EXTENSION");
  m_weightedPredictionMethod = static_cast<WeightedPredictionMethod>(raw.weightedPredMethod);
  requireInRange("FEN", raw.fen, 0, FASTINTERSEARCH_MODE3,
                 "tmpFastInterSearchMode>=0 && tmpFastInterSearchMode<=FASTINTERSEARCH_MODE3");
  m_fastInterSearchMode = static_cast<FastInterSearchMode>(raw.fen);
  requireInRange("FastSearch", raw.fastSearch, 0, MESEARCH_NUMBER_OF_METHODS - 1,
                 "tmpMotionEstimationSearchMethod>=0 && tmpMotionEstimationSearchMethod<MESEARCH_NUMBER_OF_METHODS");
  m_motionEstimationSearchMethod = static_cast<MESearchMethod>(raw.fastSearch);

  xDeriveProfileConstraints(raw);

  m_inputColourSpaceConversion = parseColourSpaceConversion(raw.inputColourSpaceConvert);

  xDeriveConformanceWindow();

  if (raw.sliceMode < 0 || raw.sliceMode > FIXED_NUMBER_OF_TILES)
  {
    failDerivation("Error: bad slice mode\n");
  }
  m_sliceMode = static_cast<SliceConstraint>(raw.sliceMode);
  if (raw.sliceSegmentMode < 0 || raw.sliceSegmentMode > FIXED_NUMBER_OF_TILES)
  {
    failDerivation("Error: bad slice segment mode\n");
  }
  m_sliceSegmentMode = static_cast<SliceConstraint>(raw.sliceSegmentMode);
  // Option values: 0 none, 1 MD5, 2 CRC, 3 checksum.
  switch (raw.seiDecodedPictureHash)
  {
  case 0: m_decodedPictureHashType = HASHTYPE_NONE; break;
  case 1: m_decodedPictureHashType = HASHTYPE_MD5; break;
  case 2: m_decodedPictureHashType = HASHTYPE_CRC; break;
  case 3: m_decodedPictureHashType = HASHTYPE_CHECKSUM; break;
  default: failDerivation("Error: bad checksum mode\n");
  }

  // This step comes first because it sets the integer QP that the SAO scales use and sizes the
  // table that the dQP file is read into.
  xDerivePerPictureQps();
  m_log2SaoOffsetScale[CHANNEL_LUMA] = saoOffsetScale(raw.saoLumaOffsetBitShift, m_iInternalBitDepth, m_iQP);
  m_log2SaoOffsetScale[CHANNEL_CHROMA] = saoOffsetScale(raw.saoChromaOffsetBitShift, m_iInternalBitDepthC, m_iQP);
  xReadDeltaQpFile();
  xDeriveSeiTables(raw);
}

// Settles the profile, bit depth constraint and chroma format constraint. It relies on the
// internal bit depths and chroma format being final, as they stand in for constraints the user
// left at 0.
void KestCfg::xDeriveProfileConstraints(const KestRawOptions& raw)
{
  const int profile = raw.profile;
  int chromaConstraint = raw.maxChromaFormatConstraint;
  if (profile >= 1000 && profile <= EXTPROFILE_MAIN_444_16_STILL_PICTURE)
  {
    m_profile = Profile::MAINREXT;
    if (m_bitDepthConstraint != 0 || chromaConstraint != 0)
    {
      failDerivation("Error: The bit depth and chroma format constraints are not used when an explicit RExt profile "
                     "is specified\n");
    }
    // The digits of an explicit profile number spell out its constraints. For 2210, the last two
    // digits give 10 bits, the remainder of 2210 is at least 2000 and so sets the intra flag, the
    // hundreds digit 2 selects 4:2:2, and being below 10000 leaves the one-picture flag off.
    m_bitDepthConstraint = profile % 100;
    m_bIntraConstraintFlag = profile % 10000 >= 2000;
    m_bOnePictureOnlyConstraintFlag = profile >= 10000;
    const int chromaDigit = (profile / 100) % 10;
    chromaConstraint = chromaDigit == 0 ? 400 : chromaDigit == 1 ? 420 : chromaDigit == 2 ? 422 : 444;
  }
  else
  {
    m_profile = static_cast<Profile::Name>(profile);
  }

  if (m_profile == Profile::HIGHTHROUGHPUTREXT)
  {
    if (m_bitDepthConstraint == 0)
    {
      m_bitDepthConstraint = 16;
    }
    m_chromaFormatConstraint = chromaConstraint != 0 ? chromaFormatFromNumber(chromaConstraint) : CHROMA_444;
  }
  else if (m_profile == Profile::MAINREXT)
  {
    // The two sides differ when exactly one constraint is given. A pair that is complete is used
    // as it stands; a pair that is absent is chosen below.
    if ((m_bitDepthConstraint == 0) != (chromaConstraint == 0))
    {
      failDerivation("Error: The bit depth and chroma format constraints must either both be specified or both be "
                     "configured automatically\n");
    }
    if (m_bitDepthConstraint != 0)
    {
      m_chromaFormatConstraint = chromaFormatFromNumber(chromaConstraint);
      return;
    }
    // Monochrome video has no chroma samples, so its chroma depth must not raise the constraint.
    const int maxBitDepth =
        m_chromaFormatIdc == CHROMA_400 ? m_iInternalBitDepth : std::max(m_iInternalBitDepth, m_iInternalBitDepthC);
    if (m_bOnePictureOnlyConstraintFlag)
    {
      m_chromaFormatConstraint = CHROMA_444;
      if (!m_bIntraConstraintFlag)
      {
        failDerivation("Error: Intra constraint flag must be true when one_picture_only_constraint_flag is true\n");
      }
      m_bitDepthConstraint = maxBitDepth <= 8 ? 8 : 16;
      return;
    }
    // Besides the tool switches, two departures from basic HEVC count as general tools: disabled
    // intra reference smoothing, and transform skip for blocks of a size other than 4x4, whose
    // log2 size is 2.
    const bool generalToolsUsed = m_bResidualRotation || m_bSingleSignificanceMapContext || m_bImplicitResidualDPCM ||
                                  m_bExplicitResidualDPCM || m_bGolombRiceParameterAdaptation ||
                                  !m_bIntraReferenceSmoothing || m_uiTransformSkipLog2MaxSize != 2;
    selectRExtProfileConstraints(generalToolsUsed, m_iMaxCUChromaQpAdjustmentDepth >= 0, m_bExtendedPrecision,
                                 m_bIntraConstraintFlag, maxBitDepth, m_chromaFormatIdc, m_bitDepthConstraint,
                                 m_chromaFormatConstraint);
  }
  else
  {
    m_chromaFormatConstraint = chromaConstraint != 0 ? chromaFormatFromNumber(chromaConstraint) : m_chromaFormatIdc;
    m_bitDepthConstraint = m_profile == Profile::MAIN10 ? 10 : 8;
  }
}

// Sets the window offsets and the padded picture size according to the mode: 0 for none, 1 for
// automatic padding, 2 for padding given by the user and 3 for an explicit window. Padding goes to
// the right and bottom, so the source keeps its top-left position and the window crops the added
// samples away.
void KestCfg::xDeriveConformanceWindow()
{
  switch (m_iConformanceWindowMode)
  {
  case 0:
    m_iConfWinLeft = m_iConfWinRight = m_iConfWinTop = m_iConfWinBottom = 0;
    m_iHorizontalPadding = m_iVerticalPadding = 0;
    break;
  case 1:
  {
    // Automatic padding to a multiple of the minimum CU size; a depth or size the checks
    // reject leaves the picture unpadded.
    const uint32_t depth = m_uiMaxPartitionDepth;
    // With a CU height of 64 and depth 4 the minimum size is 64 >> 3 = 8. The depth test also
    // keeps the shift below 32, beyond which it would be undefined.
    const int minCuSize = depth >= 1 && depth <= 32 ? static_cast<int>(m_uiMaxCUHeight >> (depth - 1)) : 0;
    if (minCuSize > 0 && !outsidePictureLimit(m_iSourceWidth, 0) && !outsidePictureLimit(m_iSourceHeight, 0))
    {
      const int padX = paddingToMultiple(m_iSourceWidth, minCuSize);
      if (padX != 0)
      {
        m_iConfWinRight = m_iHorizontalPadding = padX;
        m_iSourceWidth += padX;
      }
      const int padY = paddingToMultiple(m_iSourceHeight, minCuSize);
      if (padY != 0)
      {
        m_iConfWinBottom = m_iVerticalPadding = padY;
        m_iSourceHeight += padY;
        // The padding was computed for one field, so the frame needs it twice. A 1080-line source
        // has fields of 540 lines, padded by 4 to 544; the frame height becomes 1088 and the
        // vertical padding 8, while the window offset stays 4 per field.
        if (m_bFieldCoding)
        {
          m_sourceFrameHeight += 2 * padY;
          m_iVerticalPadding = 2 * m_iConfWinBottom;
        }
      }
    }
    // Window offsets can only be expressed in whole chroma units. A width of 1919 padded to a
    // multiple of 8 needs 1 extra column, which is refused when the unit is 2.
    if (m_iHorizontalPadding % windowUnitX(m_chromaFormatIdc) != 0)
    {
      failDerivation("Error: picture width is not an integer multiple of the specified chroma subsampling\n");
    }
    if (m_iVerticalPadding % windowUnitY(m_chromaFormatIdc) != 0)
    {
      failDerivation("Error: picture height is not an integer multiple of the specified chroma subsampling\n");
    }
    break;
  }
  case 2:
    // Padded sizes beyond the checks' limits would overflow here first.
    if (outsidePictureLimit(m_iSourceWidth, m_iHorizontalPadding) ||
        outsidePictureLimit(m_iSourceHeight, m_iVerticalPadding))
    {
      failDerivation(("Error: SourceWidth, SourceHeight and the padding must not be negative, and padded sizes must "
                      "be at most " + std::to_string(MAX_PICTURE_SIDE) + "\n").c_str());
    }
    m_iSourceWidth += m_iHorizontalPadding;
    m_iSourceHeight += m_iVerticalPadding;
    m_iConfWinRight = m_iHorizontalPadding;
    m_iConfWinBottom = m_iVerticalPadding;
    break;
  case 3:
    if (m_iConfWinLeft == 0 && m_iConfWinRight == 0 && m_iConfWinTop == 0 && m_iConfWinBottom == 0)
    {
      std::fputs("Warning: Conformance window enabled, but all conformance window parameters set to zero\n", stderr);
    }
    if (m_iHorizontalPadding != 0 || m_iVerticalPadding != 0)
    {
      std::fputs("Warning: Conformance window enabled, padding parameters will be ignored\n", stderr);
    }
    m_iHorizontalPadding = m_iVerticalPadding = 0;
    break;
  default: break;
  }
}

// Returns how many pictures can be read after the skipped frames, counted in fields when field
// coding is on. A result of -1 means the length is unknown, as for a pipe or device, whereas 0
// means there is nothing to read, so callers must keep the two apart.
int64_t KestCfg::xInputPictureCapacity() const
{
  std::error_code error;
  const std::filesystem::path file(m_strInputFile);
  const std::filesystem::file_status status = std::filesystem::status(file, error);
  if (!error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
  {
    return -1;
  }
  const std::uintmax_t fileBytes = std::filesystem::file_size(file, error);
  const int fileBitDepths[NUM_CHANNEL_TYPES] = {m_iInputBitDepth, m_iInputBitDepthC};
  // A file that is missing or has no picture of this size holds none; its checks end the run.
  const std::streamoff pictureBytes =
      m_inputChromaFormat < NUM_CHROMA_FORMAT && xInputFileWidth() > 0 && xInputFileHeight() > 0
          ? TVideoIOYuv::pictureFileBytes(xInputFileWidth(), xInputFileHeight(), m_inputChromaFormat, fileBitDepths)
          : 0;
  if (error || pictureBytes <= 0)
  {
    return 0;
  }
  // The division drops an incomplete picture at the end. Skipping more frames than the file holds
  // would go below zero and is held at 0. Ten pictures with a skip of 2 give 8 frames, or 16
  // fields.
  const int64_t frames = std::max<int64_t>(int64_t(fileBytes / std::uintmax_t(pictureBytes)) - m_uiFrameSkip, 0);
  return m_bFieldCoding ? 2 * frames : frames;
}

void KestCfg::xDerivePerPictureQps()
{
  m_iQP = static_cast<int>(m_dQP);
  m_dQPs.clear();
  // Indexed by POC: the pictures the input can give and the rest of their last GOP. The
  // checks refuse a GOP size above MAX_GOP.
  if (m_iGOPSize > MAX_GOP)
  {
    return;
  }
  const int64_t capacity = xInputPictureCapacity();
  // Limiting the table to what the input holds keeps an oversized frame request from allocating
  // memory for pictures that cannot come. If 100 frames are requested, 60 are available and the
  // GOP size is 8, it has 60 + 8 + 1 = 69 entries.
  const int64_t pictures = capacity < 0 ? m_iFramesToBeEncoded : std::min<int64_t>(m_iFramesToBeEncoded, capacity);
  const int64_t entries = pictures + m_iGOPSize + 1;
  if (entries <= 0)
  {
    return;
  }
  m_dQPs.assign(static_cast<size_t>(entries), 0);
  // A fractional QP switches up by one once, at the GOP boundary nearest to the fraction's
  // share of the requested sequence; without a valid GOP size the checks report the
  // configuration.
  if (m_dQP > m_iQP && m_iGOPSize > 0)
  {
    // For QP 32.25, 100 frames and GOP size 8, a quarter of the sequence should use 33. The switch
    // frame is 100 - 25 = 75, the nearest GOP boundary is 72, and entries from 72 on become 1. The
    // clamp covers a shorter input: with 69 entries the start is held to the end and nothing is
    // filled.
    const int frames = m_iFramesToBeEncoded;
    const int switchFrame = static_cast<int>(frames - (m_dQP - m_iQP) * frames + 0.5);
    const int start = static_cast<int>(switchFrame / static_cast<double>(m_iGOPSize) + 0.5) * m_iGOPSize;
    std::fill(m_dQPs.begin() + std::clamp<int64_t>(start, 0, entries), m_dQPs.end(), 1);
  }
}

// Overwrites the table from its first entry on with the numbers in the file. A file with fewer
// numbers than pictures is accepted, and the remaining entries keep the 0 or 1 set by
// xDerivePerPictureQps. With no table the file is not even opened.
void KestCfg::xReadDeltaQpFile()
{
  if (m_strDQPFile.empty() || m_dQPs.empty())
  {
    return;
  }
  std::ifstream file(m_strDQPFile);
  if (!file)
  {
    std::fprintf(stderr, "Error: the dQP file %s cannot be opened\n", m_strDQPFile.c_str());
    std::exit(1);
  }
  const size_t pictures = std::min(m_dQPs.size(), static_cast<size_t>(std::max(m_iFramesToBeEncoded, 0)));
  for (size_t i = 0; i < pictures; i++)
  {
    // Skipping white space first separates a normal end of file from a value that fails to parse.
    // Without it, a trailing newline would lead to a failed read and be reported as a bad number.
    if ((file >> std::ws).eof())
    {
      break;
    }
    if (!(file >> m_dQPs[i]))
    {
      std::fprintf(stderr, "Error: the dQP file %s holds a value that is not a number\n", m_strDQPFile.c_str());
      std::exit(1);
    }
  }
}

// Builds the SEI tables that copySeiSettings later passes on. The tone-mapping and knee vectors
// are cleared first, so an empty vector reliably means that the message has no table.
void KestCfg::xDeriveSeiTables(const KestRawOptions& raw)
{
  if (m_bSEIMasteringDisplayColourVolume)
  {
    for (size_t i = 0; i < 6; i++)
    {
      // The flat list of six becomes three pairs: index 3 lands in row 1, column 1.
      m_masteringDisplayPrimaries[i / 2][i % 2] =
          static_cast<uint16_t>(valueOrZero(raw.seiMasteringDisplayPrimaries, i));
    }
    for (size_t i = 0; i < 2; i++)
    {
      m_masteringDisplayWhitePoint[i] = static_cast<uint16_t>(valueOrZero(raw.seiMasteringDisplayWhitePoint, i));
    }
  }

  m_toneMapStartOfCodedInterval.clear();
  m_toneMapCodedPivotValues.clear();
  m_toneMapTargetPivotValues.clear();
  if (m_bSEIToneMappingInfo && !m_bSEIToneMapCancelFlag)
  {
    if (m_iSEIToneMapModelId == 2 && !raw.seiToneMapStartOfCodedInterval.values.empty())
    {
      // One entry per target sample value.
      if (m_iSEIToneMapTargetBitDepth < 1 || m_iSEIToneMapTargetBitDepth > 16)
      {
        failDerivation("Error: SEIToneMapTargetBitDepth must be in range 1 to 16 for a user-defined tone mapping "
                       "table\n");
      }
      // The bit depth check above bounds this shift, so the table has between 2 and 65536 entries.
      m_toneMapStartOfCodedInterval =
          paddedValues(raw.seiToneMapStartOfCodedInterval, size_t{1} << m_iSEIToneMapTargetBitDepth);
    }
    // Both pivot lists must be given; with only one of them, both tables stay empty.
    if (m_iSEIToneMapModelId == 3 && m_iSEIToneMapNumPivots > 0 && !raw.seiToneMapCodedPivotValue.values.empty() &&
        !raw.seiToneMapTargetPivotValue.values.empty())
    {
      const auto pivots = static_cast<size_t>(m_iSEIToneMapNumPivots);
      m_toneMapCodedPivotValues = paddedValues(raw.seiToneMapCodedPivotValue, pivots);
      m_toneMapTargetPivotValues = paddedValues(raw.seiToneMapTargetPivotValue, pivots);
    }
  }

  m_kneeInputPoints.clear();
  m_kneeOutputPoints.clear();
  if (m_bSEIKneeFunctionInfo && !m_bSEIKneeFunctionCancelFlag)
  {
    // The check has to precede the conversion to size_t, where a negative count would turn into a
    // huge allocation. It permits 1 to 999 points.
    requireInRange("SEIKneeFunctionNumKneePointsMinus1", m_iSEIKneeFunctionNumKneePointsMinus1, 0, 998,
                   "m_kneeSEINumKneePointsMinus1 >= 0 && m_kneeSEINumKneePointsMinus1 < 999");
    const auto points = static_cast<size_t>(m_iSEIKneeFunctionNumKneePointsMinus1) + 1;
    // Points without a given value default to 1 on the input side and 0 on the output side, which
    // is why paddedValues, with its zeros, is not used for both.
    m_kneeInputPoints.assign(points, 1);
    m_kneeOutputPoints.assign(points, 0);
    const auto& inputs = raw.seiKneeFunctionInputKneePointValue.values;
    const auto& outputs = raw.seiKneeFunctionOutputKneePointValue.values;
    std::copy_n(inputs.begin(), std::min(points, inputs.size()), m_kneeInputPoints.begin());
    std::copy_n(outputs.begin(), std::min(points, outputs.size()), m_kneeOutputPoints.begin());
  }

  if (m_bSEITimeCodeEnabled)
  {
    // The upper bound protects m_timeCodeSets from a larger requested count, and a negative count
    // runs no iterations. Lists that are too short leave zeros in the later sets.
    for (int i = 0; i < std::min(m_iSEITimeCodeNumClockTs, MAX_TIMECODE_SEI_SETS); i++)
    {
      const auto k = static_cast<size_t>(i);
      TimeCodeSet& set = m_timeCodeSets[i];
      set.clockTimestampFlag = valueOrZero(raw.seiTimeCodeTimeStampFlag, k);
      set.unitsFieldBasedFlag = valueOrZero(raw.seiTimeCodeFieldBasedFlag, k);
      set.countingType = valueOrZero(raw.seiTimeCodeCountingType, k);
      set.fullTimestampFlag = valueOrZero(raw.seiTimeCodeFullTsFlag, k);
      set.discontinuityFlag = valueOrZero(raw.seiTimeCodeDiscontinuityFlag, k);
      set.cntDroppedFlag = valueOrZero(raw.seiTimeCodeCntDroppedFlag, k);
      set.nFrames = valueOrZero(raw.seiTimeCodeNumFrames, k);
      set.secondsValue = valueOrZero(raw.seiTimeCodeSecondsValue, k);
      set.minutesValue = valueOrZero(raw.seiTimeCodeMinutesValue, k);
      set.hoursValue = valueOrZero(raw.seiTimeCodeHoursValue, k);
      set.secondsFlag = valueOrZero(raw.seiTimeCodeSecondsFlag, k);
      set.minutesFlag = valueOrZero(raw.seiTimeCodeMinutesFlag, k);
      set.hoursFlag = valueOrZero(raw.seiTimeCodeHoursFlag, k);
      set.timeOffsetLength = valueOrZero(raw.seiTimeCodeOffsetLength, k);
      set.timeOffsetValue = valueOrZero(raw.seiTimeCodeTimeOffset, k);
    }
  }
}

void KestCfg::deriveCuDepths()
{
  // Extra depth so that the smallest CU can be split down to the minimum TU size.
  const uint32_t minCuWidth = m_uiMaxPartitionDepth < 32 ? m_uiMaxCUWidth >> m_uiMaxPartitionDepth : 0;
  uint32_t extraDepth = 0;
  // With a CU width of 64, partition depth 3 and minimum TU log2 size 2, the starting width is 64
  // >> 3 = 8. It exceeds 4 but not 8, so one extra level is added. The first condition keeps the
  // shift below 32.
  while (m_uiQuadtreeTULog2MinSize + extraDepth < 32 && minCuWidth > (1u << (m_uiQuadtreeTULog2MinSize + extraDepth)))
  {
    extraDepth++;
  }
  // The chroma format can add a further offset, so this needs the format chosen by deriveSettings.
  // In the example above the total is 3 + 1 plus that offset.
  m_maxTotalCUDepth =
      m_uiMaxPartitionDepth + extraDepth + maxCUDepthOffset(m_chromaFormatIdc, m_uiQuadtreeTULog2MinSize);
  m_log2DiffMaxMinCodingBlockSize = m_uiMaxPartitionDepth - 1;
}

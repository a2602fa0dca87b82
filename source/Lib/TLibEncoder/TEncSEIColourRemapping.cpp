// Colour remapping information from <root>_<poc>.txt, one file per picture.
#include "TEncSEIColourRemapping.h"

#include "TEncCfg.h"
#include "TEncSEI.h"

#include "TLibCommon/TComAssert.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iostream>

namespace
{
// The end-of-file value is tested first because std::isspace has defined behaviour for EOF and
// unsigned char values only, and peek() yields exactly those.
bool isSpace(int c)
{
  return c != std::char_traits<char>::eof() && std::isspace(c) != 0;
}

void skipSpace(std::istream& is)
{
  // Looks at a character before taking it, so the first character that is not white space stays in
  // the stream for the next reader.
  while (isSpace(is.peek()))
  {
    is.get();
  }
}

// White space and whole '#' comment lines before a token name.
void skipSpaceAndComments(std::istream& is)
{
  skipSpace(is);
  while (is.peek() == '#')
  {
    // The empty loop body drops the rest of the comment line. It also stops at the end of the
    // file, so a last line without a newline cannot loop forever.
    for (int c = is.get(); c != std::char_traits<char>::eof() && c != '\n' && c != '\r'; c = is.get())
    {
    }
    skipSpace(is);
  }
}

// Matches the name character by character and stops at the first mismatch. The characters already
// taken are not put back, so after a false result the stream is out of step and reading must not
// go on; the failed flag of the callers ensures that.
bool readNameAndColon(std::istream& is, const std::string& name)
{
  skipSpaceAndComments(is);
  for (const char expected : name)
  {
    if (is.get() != std::char_traits<char>::to_int_type(expected))
    {
      return false;
    }
  }
  skipSpace(is);
  return is.get() == ':';
}

template <typename T> bool extractValue(std::istream& is, T& value)
{
  is >> value;
  return true;
}

// Reads the flag as an integer so that a value such as 2 is consumed and then rejected by the
// returned range test.
template <> bool extractValue<bool>(std::istream& is, bool& value)
{
  int flag = 0;
  is >> flag;
  value = flag != 0;
  return flag == 0 || flag == 1;
}

bool readValue(std::istream& is, auto& value)
{
  if (!extractValue(is, value) || !is.good())
  {
    return false;
  }
  // Looks at the character behind the number without taking it. This rejects values with trailing
  // characters: "12abc" extracts 12, then finds 'a' and fails.
  const int next = is.peek();
  return next == std::char_traits<char>::eof() || isSpace(next);
}

// Bounds of a LUT value of the given bit depth: whole bytes of it.
int lutMaxValue(int bitDepth)
{
  // Depths 1 to 8 give 255 and 9 to 16 give 65535: for 10, (10 + 7) / 8 is 2 bytes, so (1 << 16) -
  // 1. Depth 0, left by a failed read, gives 0 and does no harm, as later reads do nothing.
  return (1 << (8 * ((bitDepth + 7) / 8))) - 1;
}

// Reads one table for each of the three components in turn. The file holds a count minus one and
// then that many coded/target pairs.
void readLut(std::vector<RemapLutPoint> lut[MAX_NUM_COMPONENT], int numValMinus1[MAX_NUM_COMPONENT], bool& failed,
             std::istream& is, const std::string& prefix, int codedMax, int targetMax)
{
  for (int c = 0; c < MAX_NUM_COMPONENT; c++)
  {
    readColourRemapTokenInRange(numValMinus1[c], failed, is, prefix + "_lut_num_val_minus1[c]", 0, 32);
    // A count of 0 means that no points follow in the file, and lut[c] is left as it was. A count
    // of 32 leads to 33 points. After a failed read the count is 0, so no table is sized from bad
    // input.
    if (numValMinus1[c] > 0)
    {
      lut[c].assign(size_t(numValMinus1[c]) + 1, RemapLutPoint{});
      for (RemapLutPoint& point : lut[c])
      {
        readColourRemapTokenInRange(point.codedValue, failed, is, prefix + "_lut_coded_value[c][i]", 0, codedMax);
        readColourRemapTokenInRange(point.targetValue, failed, is, prefix + "_lut_target_value[c][i]", 0, targetMax);
      }
    }
  }
}
} // namespace

template <typename T> void readColourRemapToken(T& value, bool& failed, std::istream& is, const std::string& name)
{
  // Zeroing before the failed test gives each later field a defined value once reading has failed,
  // so the branches and table sizes that depend on them stay harmless.
  value = T{};
  if (failed)
  {
    return;
  }
  if (!readNameAndColon(is, name) || !readValue(is, value))
  {
    failed = true;
    std::cerr << "Unable to read token '" << name << "'\n";
  }
}

template <typename T>
void readColourRemapTokenInRange(T& value, bool& failed, std::istream& is, const std::string& name, T minValue,
                                 T maxValue)
{
  readColourRemapToken(value, failed, is, name);
  // A value that could not be read has already been reported, so the range test is skipped and one
  // error gives one message.
  if (!failed && (value < minValue || value > maxValue))
  {
    failed = true;
    std::cerr << "Value for token " << name << " must be in the range " << minValue << " to " << maxValue
              << " (inclusive); value read: " << value << std::endl;
  }
}

// The template bodies are in this source file, so the types that other files may use are
// instantiated here. A new value type needs its own line, or linking fails.
template void readColourRemapToken<bool>(bool&, bool&, std::istream&, const std::string&);
template void readColourRemapToken<unsigned>(unsigned&, bool&, std::istream&, const std::string&);
template void readColourRemapToken<int>(int&, bool&, std::istream&, const std::string&);
template void readColourRemapTokenInRange<unsigned>(unsigned&, bool&, std::istream&, const std::string&, unsigned,
                                                    unsigned);
template void readColourRemapTokenInRange<int>(int&, bool&, std::istream&, const std::string&, int, int);

bool SEIEncoder::fillColourRemappingInfo(SEIColourRemappingInfo* seiColourRemappingInfo, int poc) const
{
  TCOM_ASSERT(m_isInitialized);
  TCOM_ASSERT(seiColourRemappingInfo != NULL);
  const std::string fileName = m_pcCfg->getSEIColourRemappingInfoFileRoot() + "_" + std::to_string(poc) + ".txt";
  std::ifstream file(fileName);
  if (!file.is_open())
  {
    std::cerr << "No Colour Remapping Information SEI parameters file " << fileName << " for POC " << poc << std::endl;
    return false;
  }

  SEIColourRemappingInfo& sei = *seiColourRemappingInfo;
  bool failed = false;
  // The bounds carry the u suffix because T is deduced from the value and both bounds, which must
  // agree. Input of -1 converts to 4294967295 and is rejected by the upper bound.
  readColourRemapTokenInRange(sei.m_colourRemapId, failed, file, "colour_remap_id", 0u, 2147483647u);
  readColourRemapToken(sei.m_colourRemapCancelFlag, failed, file, "colour_remap_cancel_flag");
  // With the cancel flag set, nothing after it is read and the remaining fields of the record keep
  // their earlier values.
  if (!sei.m_colourRemapCancelFlag)
  {
    readColourRemapToken(sei.m_colourRemapPersistenceFlag, failed, file, "colour_remap_persistence_flag");
    readColourRemapToken(sei.m_colourRemapVideoSignalInfoPresentFlag, failed, file,
                         "colour_remap_video_signal_info_present_flag");
    if (sei.m_colourRemapVideoSignalInfoPresentFlag)
    {
      readColourRemapToken(sei.m_colourRemapFullRangeFlag, failed, file, "colour_remap_full_range_flag");
      readColourRemapTokenInRange(sei.m_colourRemapPrimaries, failed, file, "colour_remap_primaries", 0, 255);
      readColourRemapTokenInRange(sei.m_colourRemapTransferFunction, failed, file, "colour_remap_transfer_function", 0,
                                  255);
      readColourRemapTokenInRange(sei.m_colourRemapMatrixCoefficients, failed, file, "colour_remap_matrix_coefficients",
                                  0, 255);
    }
    readColourRemapTokenInRange(sei.m_colourRemapInputBitDepth, failed, file, "colour_remap_input_bit_depth", 8, 16);
    readColourRemapTokenInRange(sei.m_colourRemapBitDepth, failed, file, "colour_remap_bit_depth", 8, 16);
    // The limits must be computed after both depths are read. The first table maps input depth to
    // output depth, while the one after the matrix uses the output limit on both sides.
    const int codedMax = lutMaxValue(sei.m_colourRemapInputBitDepth);
    const int targetMax = lutMaxValue(sei.m_colourRemapBitDepth);
    readLut(sei.m_preLut, sei.m_preLutNumValMinus1, failed, file, "pre", codedMax, targetMax);
    readColourRemapToken(sei.m_colourRemapMatrixPresentFlag, failed, file, "colour_remap_matrix_present_flag");
    if (sei.m_colourRemapMatrixPresentFlag)
    {
      readColourRemapTokenInRange(sei.m_log2MatrixDenom, failed, file, "log2_matrix_denom", 0, 15);
      for (auto& row : sei.m_colourRemapCoeffs)
      {
        for (int& coefficient : row)
        {
          readColourRemapTokenInRange(coefficient, failed, file, "colour_remap_coeffs[c][i]", -32768, 32767);
        }
      }
    }
    readLut(sei.m_postLut, sei.m_postLutNumValMinus1, failed, file, "post", targetMax, targetMax);
  }

  // Failure is tested once, here, because all reads after the first bad token are no-ops. An
  // absent file is the only case in which the caller gets false.
  if (failed)
  {
    std::cerr << "Error while reading Colour Remapping Information SEI parameters file '" << fileName << "'"
              << std::endl;
    std::exit(1);
  }
  return true;
}

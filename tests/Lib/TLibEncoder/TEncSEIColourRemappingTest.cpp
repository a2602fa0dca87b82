// The colour-remapping parameter file: the token reader on small texts, and whole files read
// into the message record, missing for a POC or malformed.
#include "support/ScopedWorkDir.h"

#include "TLibEncoder/TEncCfg.h"
#include "TLibEncoder/TEncSEI.h"
#include "TLibEncoder/TEncSEIColourRemapping.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace
{
// Feeds the token reader from string streams and the encoder's file reader from small parameter
// files, then checks the values, the failure flag and the exact text on stderr. The file name
// joins the configured root and the POC, so root "cri" and POC 3 read cri_3.txt. A single failure
// flag runs through the reads of one stream, and once it is set later reads give zero without a
// message. Whole files have three outcomes: a filled record, a plain false when there is no file
// for the POC, or the end of the process when the content is malformed.
struct TokenCase
{
  const char* name;
  const char* text;
  bool ok;
  int value;
};

void writeFile(const std::string& name, const std::string& text)
{
  // Binary mode keeps the line ends exactly as the test wrote them. The temporary stream closes at
  // the end of the statement, so the text is complete on disk before the encoder opens it.
  std::ofstream(name, std::ios::binary) << text;
}

// A full file: video signal info, an 8-bit to 10-bit pre-LUT with two points for component 0
// and none for the others, a matrix and a two-point post-LUT for component 2.
const char* const fullFile = "colour_remap_id : 12\n"
                             "colour_remap_cancel_flag : 0\n"
                             "colour_remap_persistence_flag : 1\n"
                             "colour_remap_video_signal_info_present_flag : 1\n"
                             "colour_remap_full_range_flag : 1\n"
                             "colour_remap_primaries : 9\n"
                             "colour_remap_transfer_function : 16\n"
                             "colour_remap_matrix_coefficients : 9\n"
                             "colour_remap_input_bit_depth : 8\n"
                             "colour_remap_bit_depth : 10\n"
                             "pre_lut_num_val_minus1[c] : 1\n"
                             "pre_lut_coded_value[c][i] : 0\n"
                             "pre_lut_target_value[c][i] : 0\n"
                             "pre_lut_coded_value[c][i] : 255\n"
                             "pre_lut_target_value[c][i] : 65535\n"
                             "pre_lut_num_val_minus1[c] : 0\n"
                             "pre_lut_num_val_minus1[c] : 0\n"
                             "colour_remap_matrix_present_flag : 1\n"
                             "log2_matrix_denom : 14\n"
                             "colour_remap_coeffs[c][i] : 1\n"
                             "colour_remap_coeffs[c][i] : 2\n"
                             "colour_remap_coeffs[c][i] : 3\n"
                             "colour_remap_coeffs[c][i] : -32768\n"
                             "colour_remap_coeffs[c][i] : 32767\n"
                             "colour_remap_coeffs[c][i] : 6\n"
                             "colour_remap_coeffs[c][i] : 7\n"
                             "colour_remap_coeffs[c][i] : 8\n"
                             "colour_remap_coeffs[c][i] : 9\n"
                             "post_lut_num_val_minus1[c] : 0\n"
                             "post_lut_num_val_minus1[c] : 0\n"
                             "post_lut_num_val_minus1[c] : 1\n"
                             "post_lut_coded_value[c][i] : 65535\n"
                             "post_lut_target_value[c][i] : 1023\n"
                             "post_lut_coded_value[c][i] : 4\n"
                             "post_lut_target_value[c][i] : 5\n";

// Members are destroyed in reverse order, so the configuration outlives the encoder that was given
// its address, and the work directory goes last. The tests build the fixture before they write
// files, whose names are relative.
struct RemapFixture
{
  ScopedWorkDir work;
  TEncCfg cfg;
  SEIEncoder encoder;
  RemapFixture()
  {
    cfg.setSEIColourRemappingInfoFileRoot("cri");
    encoder.bindEncoder(&cfg);
  }
};

// Death-test patterns are extended regular expressions.
std::string escapedForRegex(const std::string& text)
{
  // Token names such as pre_lut_coded_value[c][i] and the "(inclusive)" of the messages contain
  // special characters. Unescaped, [c] would match the single letter c and not the brackets.
  std::string escaped;
  for (const char c : text)
  {
    if (std::string_view("[](){}.*+?^$|\\").find(c) != std::string_view::npos)
    {
      escaped += '\\';
    }
    escaped += c;
  }
  return escaped;
}

// Works on its own copy and changes the first occurrence only. The searched text must occur,
// because replace() throws std::out_of_range for the position npos.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
  text.replace(text.find(from), from.size(), to);
  return text;
}
} // namespace

// A value counts only when a blank or line end follows it, so "10 " and "10\n" are accepted while
// "10#c", "10a" and a bare "10" at the end of the text are not. Blanks around the colon are
// optional, and comment lines may come before the name.
TEST(TEncSEIColourRemappingTest, TokenReaderAcceptsOnlyTheNamedTokenWithAClearValue)
{
  const TokenCase cases[] = {
      {"plain", "depth : 10\n", true, 10},
      {"no blanks", "depth:10 ", true, 10},
      {"value on the next line", "depth :\n  10\n", true, 10},
      {"comment lines before the name", "# one\n\t# two\r\n  depth : -4\n", true, -4},
      {"comment up to the end of the file", "#x", false, 0},
      {"other name", "width : 10\n", false, 0},
      {"name cut short", "dept : 10\n", false, 0},
      {"no colon", "depth 10\n", false, 0},
      {"no value", "depth : x\n", false, 0},
      {"value glued to a comment", "depth : 10#c\n", false, 0},
      {"value glued to text", "depth : 10a\n", false, 0},
      {"value at the very end of the file", "depth : 10", false, 0},
  };
  for (const TokenCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.text);
    bool failed = false;
    // No row expects 99, so an accepted row passes only if the reader really stored a value.
    int value = 99;
    testing::internal::CaptureStderr();
    readColourRemapToken(value, failed, in, "depth");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(failed, !c.ok);
    // The number is compared for accepted texts only; for a refused one the flag and the message
    // are what count.
    EXPECT_EQ(value, c.ok ? c.value : value);
    EXPECT_EQ(err, c.ok ? "" : "Unable to read token 'depth'\n");
  }
}

// All three reads share one stream and one flag. The text for h is a valid 1, so a flag of false
// shows that the reader did not take it, and the single captured line shows that the skipped read
// printed nothing.
TEST(TEncSEIColourRemappingTest, FlagsAreZeroOrOneAndAFailureStopsLaterReads)
{
  std::istringstream in("f : 1\ng : 2\nh : 1\n");
  bool failed = false;
  bool flag = false;
  readColourRemapToken(flag, failed, in, "f");
  EXPECT_TRUE(flag);
  EXPECT_FALSE(failed);
  testing::internal::CaptureStderr();
  readColourRemapToken(flag, failed, in, "g");
  EXPECT_TRUE(failed);
  readColourRemapToken(flag, failed, in, "h");
  EXPECT_FALSE(flag); // zeroed, not read
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to read token 'g'\n");
}

// Both bounds belong to the range: 255 and -32768 pass, 256 and -32769 fail.
TEST(TEncSEIColourRemappingTest, RangeChecksReportTheBoundsAndTheValue)
{
  struct RangeCase
  {
    const char* text;
    int minValue;
    int maxValue;
    bool ok;
  };
  const RangeCase cases[] = {
      {"v : 255\n", 0, 255, true},
      {"v : 256\n", 0, 255, false},
      {"v : -32768\n", -32768, 32767, true},
      {"v : -32769\n", -32768, 32767, false},
  };
  for (const RangeCase& c : cases)
  {
    SCOPED_TRACE(c.text);
    std::istringstream in(c.text);
    bool failed = false;
    int value = 0;
    testing::internal::CaptureStderr();
    readColourRemapTokenInRange(value, failed, in, "v", c.minValue, c.maxValue);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(failed, !c.ok);
    // Built from the variable after the call, so the message has to show the same number that the
    // reader stored, even when that number is out of range.
    const std::string expected = "Value for token v must be in the range " + std::to_string(c.minValue) + " to " +
                                 std::to_string(c.maxValue) + " (inclusive); value read: " + std::to_string(value) +
                                 "\n";
    EXPECT_EQ(err, c.ok ? "" : expected);
  }
  // The id is unsigned: a negative text wraps and is reported unsigned.
  std::istringstream in("id : -1\n");
  bool failed = false;
  // Reading "-1" into an unsigned gives 4294967295, which is above the upper bound of 2147483647.
  // The failure is therefore reported against the top of the range.
  unsigned id = 0;
  testing::internal::CaptureStderr();
  readColourRemapTokenInRange(id, failed, in, "id", 0u, 2147483647u);
  EXPECT_TRUE(failed);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Value for token id must be in the range 0 to 2147483647 (inclusive); value read: 4294967295\n");
}

TEST(TEncSEIColourRemappingTest, FullFileFillsEveryField)
{
  RemapFixture f;
  writeFile("cri_3.txt", fullFile);
  SEIColourRemappingInfo sei;
  ASSERT_TRUE(f.encoder.fillColourRemappingInfo(&sei, 3));
  EXPECT_EQ(sei.m_colourRemapId, 12u);
  EXPECT_FALSE(sei.m_colourRemapCancelFlag);
  EXPECT_TRUE(sei.m_colourRemapPersistenceFlag);
  EXPECT_TRUE(sei.m_colourRemapVideoSignalInfoPresentFlag);
  EXPECT_TRUE(sei.m_colourRemapFullRangeFlag);
  EXPECT_EQ(sei.m_colourRemapPrimaries, 9);
  EXPECT_EQ(sei.m_colourRemapTransferFunction, 16);
  EXPECT_EQ(sei.m_colourRemapMatrixCoefficients, 9);
  EXPECT_EQ(sei.m_colourRemapInputBitDepth, 8);
  EXPECT_EQ(sei.m_colourRemapBitDepth, 10);
  // The count in the file is one less than the number of points, so 1 announces two pairs of coded
  // and target value. A count of 0 stands for no table at all, which is why components 1 and 2
  // stay empty.
  EXPECT_EQ(sei.m_preLutNumValMinus1[0], 1);
  ASSERT_EQ(sei.m_preLut[0].size(), 2u);
  EXPECT_EQ(sei.m_preLut[0][1].codedValue, 255);
  EXPECT_EQ(sei.m_preLut[0][1].targetValue, 65535);
  EXPECT_TRUE(sei.m_preLut[1].empty());
  EXPECT_TRUE(sei.m_preLut[2].empty());
  EXPECT_TRUE(sei.m_colourRemapMatrixPresentFlag);
  EXPECT_EQ(sei.m_log2MatrixDenom, 14);
  // The file lists the matrix row by row. The two limits of the coefficient range sit next to each
  // other in the middle row, so a mix-up of rows and columns would show.
  const int coeffs[3][3] = {{1, 2, 3}, {-32768, 32767, 6}, {7, 8, 9}};
  for (int r = 0; r < 3; r++)
  {
    for (int c = 0; c < 3; c++)
    {
      EXPECT_EQ(sei.m_colourRemapCoeffs[r][c], coeffs[r][c]) << r << "," << c;
    }
  }
  EXPECT_TRUE(sei.m_postLut[0].empty());
  EXPECT_EQ(sei.m_postLutNumValMinus1[2], 1);
  ASSERT_EQ(sei.m_postLut[2].size(), 2u);
  // The points keep the order of the file, although the coded values fall from 65535 to 4.
  EXPECT_EQ(sei.m_postLut[2][0].codedValue, 65535);
  EXPECT_EQ(sei.m_postLut[2][0].targetValue, 1023);
  EXPECT_EQ(sei.m_postLut[2][1].codedValue, 4);
  EXPECT_EQ(sei.m_postLut[2][1].targetValue, 5);
}

// Reading stops after a set cancel flag, so a file that ends there is complete and not malformed.
TEST(TEncSEIColourRemappingTest, CancellingFileHoldsOnlyTheIdAndTheFlag)
{
  RemapFixture f;
  writeFile("cri_0.txt", "colour_remap_id : 5\ncolour_remap_cancel_flag : 1\n");
  SEIColourRemappingInfo sei;
  ASSERT_TRUE(f.encoder.fillColourRemappingInfo(&sei, 0));
  EXPECT_EQ(sei.m_colourRemapId, 5u);
  EXPECT_TRUE(sei.m_colourRemapCancelFlag);
  // A full file sets this field; here it still has the 0 of a new record.
  EXPECT_EQ(sei.m_colourRemapBitDepth, 0);
}

// cri_1.txt exists while POC 12 is asked for, so the number in the name must match as a whole and
// not just by its first digit. A missing file is an ordinary result: a line on stderr, false as
// the return value, and the run goes on.
TEST(TEncSEIColourRemappingTest, MissingFileMeansNoMessageForThatPicture)
{
  RemapFixture f;
  writeFile("cri_1.txt", "colour_remap_id : 5\ncolour_remap_cancel_flag : 1\n");
  SEIColourRemappingInfo sei;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(f.encoder.fillColourRemappingInfo(&sei, 12));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "No Colour Remapping Information SEI parameters file cri_12.txt for POC 12\n");
  // The same encoder and record still work after the miss.
  EXPECT_TRUE(f.encoder.fillColourRemappingInfo(&sei, 1));
}

TEST(TEncSEIColourRemappingTest, MalformedFileEndsTheRunAfterItsFirstProblem)
{
  struct BadCase
  {
    const char* name;
    std::string text;
    // May be just the tail of a message, since the pattern is not tied to the start of the output;
    // the coefficient row leaves out the token name.
    const char* firstError;
  };
  // Each row alters one place in a copy of the valid file. Without the bit-depth line the reader
  // meets the pre-LUT count where it expects the depth, and without the final line end the last
  // value 5 has nothing after it and is refused.
  const std::string full = fullFile;
  const BadCase cases[] = {
      {"primaries out of range", replaced(full, "colour_remap_primaries : 9", "colour_remap_primaries : 256"),
       "Value for token colour_remap_primaries must be in the range 0 to 255 (inclusive); value read: 256"},
      {"8-bit pre-LUT coded value above 255",
       replaced(full, "pre_lut_coded_value[c][i] : 255", "pre_lut_coded_value[c][i] : 256"),
       "Value for token pre_lut_coded_value[c][i] must be in the range 0 to 255 (inclusive); value read: 256"},
      {"coefficient below the range",
       replaced(full, "colour_remap_coeffs[c][i] : -32768", "colour_remap_coeffs[c][i] : -32769"),
       "must be in the range -32768 to 32767 (inclusive); value read: -32769"},
      {"tokens out of order", replaced(full, "colour_remap_bit_depth : 10\n", ""),
       "Unable to read token 'colour_remap_bit_depth'"},
      {"no line end after the last value", full.substr(0, full.size() - 1),
       "Unable to read token 'post_lut_target_value[c][i]'"},
  };
  for (const BadCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    RemapFixture f;
    writeFile("cri_7.txt", c.text);
    SEIColourRemappingInfo sei;
    // The first problem, then the closing line.
    EXPECT_EXIT(f.encoder.fillColourRemappingInfo(&sei, 7), testing::ExitedWithCode(1),
                escapedForRegex(std::string(c.firstError) + "\n") +
                    "Error while reading Colour Remapping Information SEI parameters file 'cri_7\\.txt'\n$");
  }
}

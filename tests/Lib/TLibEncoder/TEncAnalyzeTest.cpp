/*
 * Feeds known PSNR, bit count and MSE values into the statistics accumulator and compares the
 * printed table and the appended summary with expected text. The frame rate must be set before a
 * bitrate is printed, because bits per picture are turned into kbit/s with it. Edge cases are
 * lossless pictures, no pictures at all and an invalid chroma format.
 */
#include "TLibEncoder/TEncAnalyze.h"

#include "support/ScopedWorkDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace
{
const int DEPTHS_8[2] = {8, 8};

std::string tableOf(const TEncAnalyze& a, ChromaFormatIdc fmt, bool mseBased, bool sequenceMse)
{
  testing::internal::CaptureStdout();
  a.printTable('a', fmt, mseBased, sequenceMse, DEPTHS_8);
  return testing::internal::GetCapturedStdout();
}
} // namespace

TEST(TEncAnalyzeTest, TableOfTwoPictures)
{
  TEncAnalyze a;
  // The averages expected below are plain means: luma PSNR (40 + 38) / 2 = 39 and luma MSE (6.5 +
  // 10.5) / 2 = 8.5.
  const double psnr1[3] = {40, 42, 44}, mse1[3] = {6.5, 4, 2};
  const double psnr2[3] = {38, 40, 42}, mse2[3] = {10.5, 6, 4};
  a.accumulate(psnr1, 1000, mse1);
  a.accumulate(psnr2, 3000, mse2);
  a.setFrmRate(30);
  // Bitrate 4000 * 30 / 1000 / 2 = 60 kbit/s; the combined MSE weights luma 4, chroma 1 each (4:2:0).
  double psnrYUV = 0, mseYUV = 0;
  a.computeCombinedPSNR(CHROMA_420, psnrYUV, mseYUV, DEPTHS_8);
  // Works out as 42 / 6 = 7.
  EXPECT_DOUBLE_EQ(mseYUV, (4 * 8.5 + 5 + 3) / 6.0);
  EXPECT_DOUBLE_EQ(psnrYUV, 10 * std::log10(255.0 * 255.0 / mseYUV));

  char expected[512];
  std::snprintf(expected, sizeof(expected),
                "\tTotal Frames |   Bitrate     Y-PSNR    U-PSNR    V-PSNR    YUV-PSNR \n"
                "\t %8d    a %12.4lf  %8.4lf  %8.4lf  %8.4lf  %8.4lf\n",
                2, 60.0, 39.0, 41.0, 43.0, psnrYUV);
  EXPECT_EQ(tableOf(a, CHROMA_420, false, false), expected);

  const std::string withMse = tableOf(a, CHROMA_420, true, true);
  // rfind() with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(withMse.rfind("         \tTotal Frames", 0), 0u);
  EXPECT_NE(withMse.find(" Y-MSE     U-MSE     V-MSE    YUV-MSE \nAverage: \t        2    a "), std::string::npos);
  EXPECT_NE(withMse.find("From MSE:\t        2    a      60.0000  "), std::string::npos);

  const std::string mono = tableOf(a, CHROMA_400, false, true);
  EXPECT_EQ(mono,
            "\tTotal Frames |   Bitrate     Y-PSNR    Y-MSE\n\t        2    a      60.0000   39.0000    8.5000\n");
}

TEST(TEncAnalyzeTest, LosslessAndEmptyClasses)
{
  TEncAnalyze lossless;
  const double psnr[3] = {999.99, 999.99, 999.99}, mse[3] = {0, 0, 0};
  lossless.accumulate(psnr, 800, mse);
  // mseYUV starts at 1 so that the zero expected below must have been written by the call.
  double psnrYUV = 0, mseYUV = 1;
  lossless.computeCombinedPSNR(CHROMA_444, psnrYUV, mseYUV, DEPTHS_8);
  EXPECT_EQ(psnrYUV, 999.99);
  EXPECT_EQ(mseYUV, 0.0);

  TEncAnalyze empty;
  empty.setFrmRate(30);
  const std::string table = tableOf(empty, CHROMA_420, true, false);
  EXPECT_NE(table.find("Average: \t        0    a "), std::string::npos);
  // With no pictures the averages are 0 / 0, which is printed as nan.
  EXPECT_NE(table.find("nan"), std::string::npos);

  ScopedWorkDir dir;
  empty.appendToSummaryFile(CHROMA_420, false, DEPTHS_8, "summary.txt");
  lossless.setFrmRate(25);
  lossless.appendToSummaryFile(CHROMA_400, false, DEPTHS_8, "summary.txt");
  std::stringstream text;
  text << std::ifstream("summary.txt").rdbuf();
  // The first line belongs to the empty class and is skipped. The second shows 800 bits * 25 /
  // 1000 = 20 kbit/s.
  EXPECT_EQ(text.str().substr(text.str().find('\n') + 1), "20.000000\t 999.990000\n");
  EXPECT_EXIT(empty.printTable('a', NUM_CHROMA_FORMAT, false, false, DEPTHS_8), testing::ExitedWithCode(1),
              "Unknown format during print out");
}

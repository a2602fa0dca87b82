/*
 * Tests the scaling list record: its default matrices, the search for a matrix to predict from,
 * and the text format it prints and reads. Expected defaults are built from the standard's table
 * through an independent scan, and printed defaults then serve as the valid input that the file
 * tests edit. The file fixture writes such text to a temporary file, reads it back and keeps what
 * went to standard error. Capturing standard output or error is global to the process, so each
 * capture must end before the next one of the same stream starts.
 */
#include "TLibCommon/TComScalingList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace
{
// H.265 Table 7-6, ScalingFactor defaults for i = 0..63 in up-right diagonal scan order.
constexpr int kTable76Intra[64] = {
  16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 17, 16, 17, 16, 17, 18, 17, 18, 18, 17, 18, 21,
  19, 20, 21, 20, 19, 21, 24, 22, 22, 24, 24, 22, 22, 24, 25, 25, 27, 30, 27, 25, 25, 29,
  31, 35, 35, 31, 29, 36, 41, 44, 41, 36, 47, 54, 54, 47, 65, 70, 65, 88, 88, 115};
// Used for list ids 3 to 5, while ids 0 to 2 take the intra table above.
constexpr int kTable76Inter[64] = {
  16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 17, 17, 17, 17, 17, 18, 18, 18, 18, 18, 18, 20,
  20, 20, 20, 20, 20, 20, 24, 24, 24, 24, 24, 24, 24, 24, 25, 25, 25, 25, 25, 25, 25, 28,
  28, 28, 28, 28, 28, 33, 33, 33, 33, 33, 41, 41, 41, 41, 54, 54, 54, 71, 71, 91};

// Up-right diagonal scan of H.265 6.5.3: raster position of scan index i.
std::vector<int> upRightDiagonalScan(int size)
{
  std::vector<int> scan;
  for (int line = 0; line < 2 * size - 1; line++)
  {
    for (int y = line; y >= 0; y--)
    {
      const int x = line - y;
      if (x < size && y < size)
      {
        scan.push_back(y * size + x);
      }
    }
  }
  return scan;
}

// Undoes the scan order. Intra entry 14 has the value 17 and is the last one on diagonal 4, so it
// lands at raster position 4, the fifth value of the first row.
std::vector<int> rasterFromDiagonal(const int* diagonal, int size)
{
  const std::vector<int> scan = upRightDiagonalScan(size);
  std::vector<int> raster(size * size);
  for (int i = 0; i < size * size; i++)
  {
    raster[scan[i]] = diagonal[i];
  }
  return raster;
}

// Copies 16 values for size id 0 and 64 for the others. The DC is held separately and is not part
// of the result.
std::vector<int> coefficients(const TComScalingList& list, uint32_t sizeId, uint32_t listId)
{
  const int* coef = list.getScalingListAddress(sizeId, listId);
  return std::vector<int>(coef, coef + scalingListCoefCount(sizeId));
}

// There is no bounds check, so values must not be longer than the matrix. The DC stays as it was;
// tests that need another one set it themselves.
void setCoefficients(TComScalingList& list, uint32_t sizeId, uint32_t listId, const std::vector<int>& values)
{
  std::copy(values.begin(), values.end(), list.getScalingListAddress(sizeId, listId));
}

TComScalingList defaults()
{
  TComScalingList list;
  list.loadDefaultMatrices();
  return list;
}

// A matrix of distinct non-default values derived from a seed.
std::vector<int> customMatrix(uint32_t sizeId, int seed)
{
  std::vector<int> values(scalingListCoefCount(sizeId));
  for (size_t i = 0; i < values.size(); i++)
  {
    // Values lie in 1 to 255, the range a file may hold: seed 1 starts with 38 and 49. The step 11
    // shares no factor with 255, so the 64 values of a matrix are all different.
    values[i] = 1 + static_cast<int>((seed * 37 + i * 11) % 255);
  }
  return values;
}

std::string printedMatrices(const TComScalingList& list)
{
  // GoogleTest allows one capture of standard output at a time, so this must not be called while
  // another is active.
  testing::internal::CaptureStdout();
  list.printMatrices();
  return testing::internal::GetCapturedStdout();
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
  // The search goes on behind the inserted text. Otherwise turning "\n" into "\r\n" would find the
  // new line break again and never end.
  for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
  {
    text.replace(pos, from.size(), to);
  }
  return text;
}

// Replaces the first occurrence of `from` after `anchor`.
std::string replaceAfter(std::string text, const std::string& anchor, const std::string& from, const std::string& to)
{
  // Both strings must occur in the text, in this order; without a match for `from`, replace throws
  // std::out_of_range. Anchors that end in " =" pick the matrix line rather than its DC line.
  const size_t pos = text.find(from, text.find(anchor) + anchor.size());
  text.replace(pos, from.size(), to);
  return text;
}

// Gives each test its own temporary file, which TearDown deletes even when an assertion ended the
// test early. The test name is part of the path, so tests running side by side do not overwrite
// each other's input.
class ScalingListFileTest : public testing::Test
{
protected:
  void TearDown() override { std::remove(m_path.c_str()); }

  const std::string& writeFile(const std::string& content)
  {
    // The unnamed stream is closed at the end of this statement, so the content is on disk before
    // the reader opens it. Binary mode keeps "\n" and "\r\n" exactly as given.
    std::ofstream(m_path, std::ios::binary) << content;
    return m_path;
  }

  // Reads `content` into `list`; returns the error flag and keeps standard error in m_stderr.
  bool readContent(TComScalingList& list, const std::string& content)
  {
    writeFile(content);
    // The capture encloses only the read call, so m_stderr holds just what the reader reported.
    testing::internal::CaptureStderr();
    const bool failed = list.readFromFile(m_path.c_str());
    m_stderr = testing::internal::GetCapturedStderr();
    return failed;
  }

  std::string m_path = testing::TempDir() + "kest_scaling_list_" +
                       testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
  std::string m_stderr;
};

// Compares coefficients and DC for all 24 lists, including the DC of 4x4 and 8x8 and the 32x32
// chroma lists. Expected records must have those filled in too. Prediction flags and reference ids
// are not compared.
void expectSameLists(const TComScalingList& actual, const TComScalingList& expected)
{
  for (uint32_t sizeId = 0; sizeId < SCALING_LIST_SIZE_NUM; sizeId++)
  {
    for (uint32_t listId = 0; listId < SCALING_LIST_NUM; listId++)
    {
      EXPECT_EQ(coefficients(actual, sizeId, listId), coefficients(expected, sizeId, listId))
        << "size " << sizeId << " list " << listId;
      EXPECT_EQ(actual.getScalingListDC(sizeId, listId), expected.getScalingListDC(sizeId, listId))
        << "size " << sizeId << " list " << listId;
    }
  }
}
} // namespace

TEST(TComScalingListTest, ConstructedZero)
{
  const TComScalingList list;
  for (uint32_t sizeId = 0; sizeId < SCALING_LIST_SIZE_NUM; sizeId++)
  {
    for (uint32_t listId = 0; listId < SCALING_LIST_NUM; listId++)
    {
      // Sizes 1 to 3 all store 64 coefficients; larger blocks do not get a larger matrix.
      EXPECT_EQ(coefficients(list, sizeId, listId), std::vector<int>(sizeId == 0 ? 16 : 64, 0));
      EXPECT_EQ(list.getScalingListDC(sizeId, listId), 0);
      EXPECT_EQ(list.getRefMatrixId(sizeId, listId), 0u);
      EXPECT_FALSE(list.getScalingListPredModeFlag(sizeId, listId));
    }
  }
}

TEST(TComScalingListTest, DefaultMatricesAreTable76InRasterOrder)
{
  const std::vector<int> intra = rasterFromDiagonal(kTable76Intra, 8);
  const std::vector<int> inter = rasterFromDiagonal(kTable76Inter, 8);
  // Checks the first rows against literals before the helper's result is used as the expectation
  // below, so an error in the scan cannot hide.
  EXPECT_EQ(std::vector<int>(intra.begin(), intra.begin() + 8), (std::vector<int>{16, 16, 16, 16, 17, 18, 21, 24}));
  EXPECT_EQ(std::vector<int>(inter.begin(), inter.begin() + 8), (std::vector<int>{16, 16, 16, 16, 17, 18, 20, 24}));

  const TComScalingList list = defaults();
  for (uint32_t listId = 0; listId < SCALING_LIST_NUM; listId++)
  {
    EXPECT_EQ(coefficients(list, 0, listId), std::vector<int>(16, 16)) << listId;
    EXPECT_EQ(std::vector<int>(TComScalingList::defaultMatrixFor(0, listId), TComScalingList::defaultMatrixFor(0, listId) + 16),
              std::vector<int>(16, 16));
    for (uint32_t sizeId = 1; sizeId < SCALING_LIST_SIZE_NUM; sizeId++)
    {
      // List ids 0 to 2 are intra and 3 to 5 inter. The same 8 x 8 table serves 8x8, 16x16 and
      // 32x32.
      EXPECT_EQ(coefficients(list, sizeId, listId), listId < 3 ? intra : inter) << "size " << sizeId << " list " << listId;
      const int* table = TComScalingList::defaultMatrixFor(sizeId, listId);
      EXPECT_EQ(std::vector<int>(table, table + 64), listId < 3 ? intra : inter);
    }
    for (uint32_t sizeId = 0; sizeId < SCALING_LIST_SIZE_NUM; sizeId++)
    {
      EXPECT_EQ(list.getScalingListDC(sizeId, listId), 16);
    }
  }
  EXPECT_FALSE(list.usesNonDefaultMatrices());
}

TEST(TComScalingListDeathTest, DefaultMatrixOfUnknownSize)
{
  // Size ids run from 0 to 3, so 4 is the first one without a table.
  EXPECT_EXIT(TComScalingList::defaultMatrixFor(4, 0), testing::ExitedWithCode(1),
              "Assertion failed: 0, file source/Lib/TLibCommon/TComScalingList.cpp");
}

TEST(TComScalingListTest, NonDefaultDetection)
{
  TComScalingList list = defaults();
  // Only 16x16 and 32x32 carry a DC of their own, so a changed DC at size id 1 must not count as a
  // difference.
  list.setScalingListDC(1, 4, 99); // not coded for 8x8
  EXPECT_FALSE(list.usesNonDefaultMatrices());

  list = defaults();
  // The last coefficient of the last list changes from 91 to 90, so the comparison has to run to
  // the very end to notice it.
  list.getScalingListAddress(3, 5)[63] = 90;
  EXPECT_TRUE(list.usesNonDefaultMatrices());

  list = defaults();
  list.setScalingListDC(2, 0, 17);
  EXPECT_TRUE(list.usesNonDefaultMatrices());
}

TEST(TComScalingListTest, FixZeroDcRestoresDefaults)
{
  TComScalingList list = defaults();
  setCoefficients(list, 2, 3, customMatrix(2, 1));
  // A DC of 0 marks the whole matrix for replacement: both the custom coefficients and the DC
  // return to their defaults. The second list keeps its values because its DC is 5.
  list.setScalingListDC(2, 3, 0);
  setCoefficients(list, 1, 1, customMatrix(1, 2));
  list.setScalingListDC(1, 1, 5);
  list.fixZeroDcMatrices();
  EXPECT_EQ(coefficients(list, 2, 3), coefficients(defaults(), 2, 3));
  EXPECT_EQ(list.getScalingListDC(2, 3), 16);
  EXPECT_EQ(coefficients(list, 1, 1), customMatrix(1, 2));
  EXPECT_EQ(list.getScalingListDC(1, 1), 5);
}

TEST(TComScalingListTest, DefaultsRepeatThemselves)
{
  TComScalingList list = defaults();
  for (uint32_t sizeId = 0; sizeId < SCALING_LIST_SIZE_NUM; sizeId++)
  {
    // For 32x32 only list ids 0 and 3 are searched, hence the step of 3.
    for (uint32_t listId = 0; listId < SCALING_LIST_NUM; listId += sizeId == 3 ? 3 : 1)
    {
      list.findPredictingMatrix(sizeId, listId);
      EXPECT_FALSE(list.getScalingListPredModeFlag(sizeId, listId));
      // A reference id equal to the list's own id stands for the default matrix; a smaller id
      // names an earlier list to repeat.
      EXPECT_EQ(list.getRefMatrixId(sizeId, listId), listId) << "size " << sizeId << " list " << listId;
    }
  }
}

TEST(TComScalingListTest, PredictingMatrixSearch)
{
  struct Case
  {
    const char* name;
    uint32_t sizeId;
    uint32_t listId;
    // (list id, matrix seed or -1 for the default, DC) applied to a default record
    std::vector<std::tuple<uint32_t, int, int>> setup;
    // True means the matrix must be coded explicitly. In that case refMatrixId is not compared.
    bool predModeFlag;
    uint32_t refMatrixId;
  };
  // The search tries the list's own default first, then earlier lists from the nearest one back.
  // So list 2 equal to lists 0 and 1 refers to 1, and a default list 1 refers to itself although
  // list 0 is equal. DC takes part only for 16x16 and 32x32.
  const Case cases[] = {
    {"inter luma 8x8 repeats intra luma", 1, 3, {{0, 7, 16}, {3, 7, 16}}, false, 0},
    {"nearest earlier list wins", 1, 2, {{0, 7, 16}, {1, 7, 16}, {2, 7, 16}}, false, 1},
    {"own default before earlier equal list", 1, 1, {{0, -1, 16}}, false, 1},
    {"no match is coded explicitly", 1, 4, {{4, 9, 16}}, true, 0},
    {"8x8 ignores the DC field", 1, 5, {{4, 9, 3}, {5, 9, 200}}, false, 4},
    {"4x4 chroma repeats earlier chroma", 0, 2, {{1, 3, 16}, {2, 3, 16}}, false, 1},
    {"16x16 needs equal DC for a repeat", 2, 1, {{0, 5, 20}, {1, 5, 21}}, true, 0},
    {"16x16 repeat carries the DC", 2, 1, {{0, 5, 21}, {1, 5, 21}}, false, 0},
    {"16x16 default matrix with DC 20 is not the default", 2, 0, {{0, -1, 20}}, true, 0},
    {"16x16 default matrix and DC 20 repeats a list with DC 20", 2, 1, {{0, -1, 20}, {1, -1, 20}}, false, 0},
    {"32x32 inter luma repeats intra luma", 3, 3, {{0, 4, 30}, {3, 4, 30}}, false, 0},
    {"32x32 inter luma never repeats chroma", 3, 3, {{0, 8, 16}, {1, 4, 30}, {2, 4, 30}, {3, 4, 30}}, true, 0},
    {"32x32 default matrix with DC 8 is not the default", 3, 3, {{3, -1, 8}}, true, 0},
  };
  for (const Case& c : cases)
  {
    // Lists that a case does not name keep their defaults, so they cannot match a custom matrix by
    // chance.
    TComScalingList list = defaults();
    for (const auto& [listId, seed, dc] : c.setup)
    {
      // A seed of -1 leaves the default coefficients in place and changes just the DC. This
      // separates a DC mismatch from a matrix mismatch.
      if (seed >= 0)
      {
        setCoefficients(list, c.sizeId, listId, customMatrix(c.sizeId, seed));
      }
      list.setScalingListDC(c.sizeId, listId, dc);
    }
    // Starting from 0 means that an expected id such as 4 has to be written by the search.
    list.setRefMatrixId(c.sizeId, c.listId, 0);
    list.findPredictingMatrix(c.sizeId, c.listId);
    EXPECT_EQ(list.getScalingListPredModeFlag(c.sizeId, c.listId), c.predModeFlag) << c.name;
    if (!c.predModeFlag)
    {
      EXPECT_EQ(list.getRefMatrixId(c.sizeId, c.listId), c.refMatrixId) << c.name;
    }
  }
}

TEST(TComScalingListTest, PrintedFormat)
{
  const std::string text = printedMatrices(defaults());
  // The text up to the next matrix name must be the matrix alone: 4x4 lists are printed without a
  // DC block.
  EXPECT_EQ(text.substr(0, text.find("INTRA4X4_CHROMAU")),
            "INTRA4X4_LUMA =\n"
            "   16,  16,  16,  16, \n"
            "   16,  16,  16,  16, \n"
            "   16,  16,  16,  16, \n"
            "   16,  16,  16,  16, \n\n");
  // Taking everything to the end also proves that nothing is printed after the last DC.
  const std::string block = text.substr(text.find("INTER32X32_LUMA ="));
  EXPECT_EQ(block,
            "INTER32X32_LUMA =\n"
            "   16,  16,  16,  16,  17,  18,  20,  24, \n"
            "   16,  16,  16,  17,  18,  20,  24,  25, \n"
            "   16,  16,  17,  18,  20,  24,  25,  28, \n"
            "   16,  17,  18,  20,  24,  25,  28,  33, \n"
            "   17,  18,  20,  24,  25,  28,  33,  41, \n"
            "   18,  20,  24,  25,  28,  33,  41,  54, \n"
            "   20,  24,  25,  28,  33,  41,  54,  71, \n"
            "   24,  25,  28,  33,  41,  54,  71,  91, \n"
            "INTER32X32_LUMA_DC = \n"
            "   16\n\n");
  EXPECT_EQ(text.find("FROM16x16"), std::string::npos);
}

TEST(TComScalingListTest, HelpListsTheReadableMatrices)
{
  testing::internal::CaptureStdout();
  TComScalingList::printFileFormatHelp();
  const std::string help = testing::internal::GetCapturedStdout();
  // rfind with start 0 can match only at the beginning, so a result of 0 means the text starts
  // with this sentence.
  EXPECT_EQ(help.rfind("The scaling list file specifies all matrices and their DC values; none can be missing,\n", 0), 0u);
  const std::string names = help.substr(help.find("The permitted matrix names are:\n"));
  EXPECT_EQ(names.rfind("The permitted matrix names are:\n  INTRA4X4_LUMA\n  INTRA4X4_CHROMAU\n", 0), 0u);
  // One heading line plus 20 names: six each for 4x4, 8x8 and 16x16, and two for 32x32.
  EXPECT_EQ(std::count(names.begin(), names.end(), '\n'), 21);
  EXPECT_NE(names.find("  INTER32X32_LUMA\n"), std::string::npos);
  EXPECT_EQ(names.find("FROM16x16"), std::string::npos);
}

TEST_F(ScalingListFileTest, DefaultsRoundTrip)
{
  // The list starts with all zeros, so equality with the defaults can come only from the file.
  TComScalingList list;
  ASSERT_FALSE(readContent(list, printedMatrices(defaults()))) << m_stderr;
  expectSameLists(list, defaults());
  EXPECT_FALSE(list.usesNonDefaultMatrices());
}

// Custom values survive read, print and read again; 32x32 chroma follows 16x16 chroma.
TEST_F(ScalingListFileTest, CustomListsRoundTripAndEcho)
{
  TComScalingList source = defaults();
  int seed = 1;
  for (uint32_t sizeId = 0; sizeId < SCALING_LIST_SIZE_NUM; sizeId++)
  {
    for (uint32_t listId = 0; listId < SCALING_LIST_NUM; listId++)
    {
      // Seeds 1 to 24 give each list its own matrix, so text read into the wrong list is noticed.
      setCoefficients(source, sizeId, listId, customMatrix(sizeId, seed));
      // Files hold no DC for 4x4 and 8x8; the reader stores the first coefficient there, and the
      // source is set to match. The larger sizes get 113 to 124, which stay within the permitted 0
      // to 255.
      source.setScalingListDC(sizeId, listId, sizeId < 2 ? coefficients(source, sizeId, listId)[0] : 100 + seed);
      seed++;
    }
  }
  const std::string text = printedMatrices(source);
  TComScalingList first;
  ASSERT_FALSE(readContent(first, text)) << m_stderr;
  // The 32x32 chroma lists are not in the file, so the reader fills them from the 16x16 lists with
  // the same id. The source had other values there and must be brought into line before the full
  // comparison.
  for (uint32_t listId : {1u, 2u, 4u, 5u})
  {
    EXPECT_EQ(coefficients(first, 3, listId), coefficients(source, 2, listId));
    EXPECT_EQ(first.getScalingListDC(3, listId), source.getScalingListDC(2, listId));
    setCoefficients(source, 3, listId, coefficients(source, 2, listId));
    source.setScalingListDC(3, listId, source.getScalingListDC(2, listId));
  }
  expectSameLists(first, source);
  EXPECT_TRUE(first.usesNonDefaultMatrices());

  const std::string echo = printedMatrices(first);
  // The text still matches after that change, because the 32x32 chroma lists are not printed.
  EXPECT_EQ(echo, text);
  TComScalingList second;
  ASSERT_FALSE(readContent(second, echo)) << m_stderr;
  expectSameLists(second, first);
}

TEST_F(ScalingListFileTest, CrlfLineEndings)
{
  TComScalingList source = defaults();
  setCoefficients(source, 2, 4, customMatrix(2, 3));
  source.setScalingListDC(2, 4, 77);
  TComScalingList list;
  // A carriage return must not end up in a name or value. The custom DC of 77 and the plain 4x4
  // defaults both have to come through.
  ASSERT_FALSE(readContent(list, replaceAll(printedMatrices(source), "\n", "\r\n"))) << m_stderr;
  EXPECT_EQ(coefficients(list, 2, 4), customMatrix(2, 3));
  EXPECT_EQ(list.getScalingListDC(2, 4), 77);
  EXPECT_EQ(coefficients(list, 0, 0), std::vector<int>(16, 16));
}

// Any order, free line breaks, extra values, text after the name; a DC line ahead of its
// matrix is not taken for the matrix.
TEST_F(ScalingListFileTest, FreeLayout)
{
  std::string text = printedMatrices(defaults());
  // Removes the first matrix so that the copy added at the end, with its loose layout, is the only
  // one the reader can find.
  text.erase(text.find("INTRA4X4_LUMA ="), text.find("INTRA4X4_CHROMAU =") - text.find("INTRA4X4_LUMA ="));
  const size_t split = text.find("INTRA16X16_LUMA =");
  // Moves the 16x16 and 32x32 blocks ahead of the smaller ones, out of the order in which names
  // are looked up.
  text = text.substr(split) + text.substr(0, split);
  text = replaceAll(text, ", ", ",\n");
  // With the printed DC heading renamed, the line put in front of the text is the only source for
  // this DC. Reading 40 rather than 16 proves it was used.
  text = replaceAll(text, "INTRA16X16_LUMA_DC", "ignored");
  // Values are split by commas, spaces, line breaks and a blank line. The matrix needs 16, so 250
  // and 251 are surplus and must be left unread.
  text = "INTRA16X16_LUMA_DC = \n  40\n" + text + "INTRA4X4_LUMA anything here\n1,2,3,\n\n4 5,6\n7,8,9,10,11,12,13,14,15,16,250,251,\n";

  TComScalingList list;
  ASSERT_FALSE(readContent(list, text)) << m_stderr;
  EXPECT_EQ(coefficients(list, 0, 0), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
  // The DC of a 4x4 list follows its first coefficient, which is 1 here.
  EXPECT_EQ(list.getScalingListDC(0, 0), 1);
  EXPECT_EQ(coefficients(list, 2, 0), coefficients(defaults(), 2, 0));
  EXPECT_EQ(list.getScalingListDC(2, 0), 40);
  EXPECT_EQ(coefficients(list, 3, 5), coefficients(defaults(), 3, 5));
  EXPECT_EQ(coefficients(list, 1, 4), coefficients(defaults(), 1, 4));
}

TEST_F(ScalingListFileTest, ZeroFirstValueOf4x4AndDcZeroSelectDefaults)
{
  std::string text = printedMatrices(defaults());
  text = replaceAfter(text, "INTER4X4_CHROMAU =", " 16,", "  0,");
  text = replaceAfter(text, "INTRA16X16_CHROMAV_DC = ", " 16", "  0");
  // The changed coefficient proves that a DC of 0 brings back the whole matrix and not just the
  // DC.
  text = replaceAfter(text, "INTRA16X16_CHROMAV =", " 17,", " 99,");
  TComScalingList list;
  ASSERT_FALSE(readContent(list, text)) << m_stderr;
  EXPECT_EQ(list.getScalingListDC(0, 4), 0);
  EXPECT_EQ(list.getScalingListDC(2, 2), 0);
  // The 32x32 chroma list takes over the DC of 0 from its 16x16 counterpart, so it too is reset by
  // the call below.
  EXPECT_EQ(list.getScalingListDC(3, 2), 0);
  list.fixZeroDcMatrices();
  expectSameLists(list, defaults());
}

TEST_F(ScalingListFileTest, Errors)
{
  const std::string good = printedMatrices(defaults());
  const std::string name = m_path;
  struct Case
  {
    const char* what;
    std::string content;
    std::string message; // regular expression
  };
  // The position depends on the layout of the printed text, so any number is accepted.
  const std::string at = " at file position [0-9]+";
  // Zero is permitted only as entry 0 of 4x4 and 8x8, where that value doubles as the DC; 16x16
  // has a DC line, so its entry 0 must be at least 1. The oversized value is 2^32 + 16, which
  // would wrap to a valid 16 in 32 bits, and is reported as 2147483647 instead.
  const Case cases[] = {
    {"missing matrix", replaceAll(good, "INTER8X8_CHROMAV =", "SOMETHING ="),
     "Error: cannot find Matrix INTER8X8_CHROMAV from scaling list file " + name + "\n"},
    {"only the DC line of a matrix", replaceAll(good, "INTER16X16_LUMA =", "INTER16X16_LUMA_DC ="),
     "Error: cannot find Matrix INTER16X16_LUMA from scaling list file " + name + "\n"},
    {"missing DC", replaceAll(good, "INTRA32X32_LUMA_DC", "INTRA32X32_LUMA_D"),
     "Error: cannot find DC Matrix INTRA32X32_LUMA_DC from scaling list file " + name + "\n"},
    {"zero in a non-DC entry", replaceAfter(good, "INTRA8X8_LUMA =", " 18,", "  0,"),
     "Error: QMatrix entry #5 of value 0 for Matrix INTRA8X8_LUMA from scaling list file " + name + at +
       " is out of range \\(1 to 255\\)\n"},
    {"zero first entry of 16x16 covers non-DC positions", replaceAfter(good, "INTER16X16_CHROMAU =", " 16,", "  0,"),
     "Error: QMatrix entry #0 of value 0 for Matrix INTER16X16_CHROMAU from scaling list file " + name + at +
       " is out of range \\(1 to 255\\)\n"},
    {"256 in a non-DC entry", replaceAfter(good, "INTRA4X4_CHROMAV =", " 16,", "256,"),
     "Error: QMatrix entry #0 of value 256 for Matrix INTRA4X4_CHROMAV from scaling list file " + name + at +
       " is out of range \\(0 to 255\\)\n"},
    {"256 later in a matrix", replaceAfter(good, "INTER8X8_LUMA =", " 91,", "256,"),
     "Error: QMatrix entry #63 of value 256 for Matrix INTER8X8_LUMA from scaling list file " + name + at +
       " is out of range \\(1 to 255\\)\n"},
    {"negative value", replaceAfter(good, "INTRA8X8_CHROMAU =", " 16,", " -1,"),
     "Error: QMatrix entry #0 of value -1 for Matrix INTRA8X8_CHROMAU from scaling list file " + name + at +
       " is out of range \\(0 to 255\\)\n"},
    {"oversized value does not wrap", replaceAfter(good, "INTER4X4_LUMA =", " 16,", "4294967312,"),
     "Error: QMatrix entry #0 of value 2147483647 for Matrix INTER4X4_LUMA from scaling list file " + name + at +
       " is out of range \\(0 to 255\\)\n"},
    {"letter for a value", replaceAfter(good, "INTRA16X16_LUMA =", " 16,", "  x,"),
     "Error: cannot read value #0 for Matrix INTRA16X16_LUMA from scaling list file " + name + at + "\n"},
    {"missing entry", replaceAfter(good, "INTER8X8_CHROMAV =", " 91, \n", "\n"),
     "Error: cannot read value #63 for Matrix INTER8X8_CHROMAV from scaling list file " + name + at + "\n"},
    {"DC out of range", replaceAfter(good, "INTRA16X16_CHROMAU_DC = ", " 16", "256"),
     "Error: DC value 256 for Matrix INTRA16X16_CHROMAU from scaling list file " + name + at +
       " is out of range \\(0 to 255\\)\n"},
    {"DC not a number", replaceAfter(good, "INTER32X32_LUMA_DC = ", " 16", "  -"),
     "Error: cannot read DC INTER32X32_LUMA_DC from scaling list file " + name + at + "\n"},
    {"empty file", "", "Error: cannot find Matrix INTRA4X4_LUMA from scaling list file " + name + "\n"},
  };
  for (const Case& c : cases)
  {
    TComScalingList list;
    list.loadDefaultMatrices();
    EXPECT_TRUE(readContent(list, c.content)) << c.what;
    // The whole captured text has to match, so a second message after the first error fails the
    // case as well.
    EXPECT_TRUE(testing::internal::RE::FullMatch(m_stderr, testing::internal::RE(c.message)))
      << c.what << "\n  got: " << m_stderr << "  want: " << c.message;
  }
}

TEST_F(ScalingListFileTest, ValuesBeforeAnErrorStay)
{
  TComScalingList list = defaults();
  // The search text includes the line break and indentation of the printed format; if that format
  // changed, nothing would be replaced and the checks for 7 and 8 would fail.
  std::string text = replaceAll(printedMatrices(defaults()), "INTRA4X4_LUMA =\n   16,  16,", "INTRA4X4_LUMA =\n    7,   8,");
  // The value 300 stops the reader in the second matrix. What it had already stored from the first
  // is not rolled back, so after a failed read the list can hold a mix of old and new values.
  ASSERT_TRUE(readContent(list, replaceAfter(text, "INTRA4X4_CHROMAU =", " 16,", "300,")));
  EXPECT_EQ(list.getScalingListAddress(0, 0)[0], 7);
  EXPECT_EQ(list.getScalingListAddress(0, 0)[1], 8);
  EXPECT_EQ(list.getScalingListDC(0, 0), 7);
}

TEST(TComScalingListTest, UnreadableFile)
{
  TComScalingList list;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(list.readFromFile("/nonexistent/dir/list.txt"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error: cannot open scaling list file /nonexistent/dir/list.txt for reading\n");
}

TEST(TComScalingListDeathTest, EmptyNamePrintsHelpAndExampleThenExits)
{
  // EXPECT_EXIT compares only standard error. The child therefore sends its standard output to
  // this file, which the parent reads afterwards.
  const std::string outPath = testing::TempDir() + "kest_scaling_list_help.txt";
  TComScalingList list = defaults();
  auto run = [&]
  {
    // This runs in the child, so the parent's standard output is not redirected. If reopening
    // fails, run returns without exiting and EXPECT_EXIT reports a failure.
    if (std::freopen(outPath.c_str(), "w", stdout) != nullptr)
    {
      list.readFromFile("");
    }
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(1),
              "^Error: no scaling list file specified. Help on scaling lists being output\n$");

  std::stringstream out;
  // The child has ended by now, and its normal exit flushed the redirected output, so the file is
  // complete.
  out << std::ifstream(outPath).rdbuf();
  std::remove(outPath.c_str());
  testing::internal::CaptureStdout();
  TComScalingList::printFileFormatHelp();
  const std::string help = testing::internal::GetCapturedStdout();
  // The example is compared with what printMatrices gives for the defaults, so the help text and
  // the real format cannot drift apart.
  EXPECT_EQ(out.str(), help + "\n\nExample scaling list file using default values:\n\n" + printedMatrices(defaults()));
}

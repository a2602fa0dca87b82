// The offline-training feature dump of a whole run: it leaves the bitstream unchanged, holds one
// line per CU wholly inside the picture at each depth, in the fixed format, with labels that
// agree with the CU quadtree (a CU that is not split has no split descendant) and with the two
// RD costs the line carries (where the CU is part of the final decision, the split won exactly
// when it was cheaper).
#include "KestrunProcess.h"

#include "support/ScopedWorkDir.h"
#include "support/TestData.h"

#include "TLibEncoder/TEncChildProcess.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <regex>
#include <sstream>

using namespace kestrun_test;

namespace
{
constexpr int FRAMES = 2;
constexpr const char* MEADOW = "meadow_416x240_30fps_16f.yuv.xz";

bool writeMeadow()
{
  const std::filesystem::path source = testSequencePath(MEADOW);
  return std::filesystem::exists(source) && runChildProcess({"xz", "-dc", source.string()}, "input.yuv");
}

ProcessResult encode(const std::filesystem::path& dir, int qp, const std::string& bitstream, const std::string& dump)
{
  std::vector<std::string> args = intraEncodeArgs("input.yuv", 416, 240, FRAMES, qp, bitstream, "");
  args.push_back("--SVMFastIntra=0");
  if (!dump.empty())
    args.push_back("--SVMFeatureDumpFile=" + dump);
  return runKestrun(args, dir);
}
} // namespace

TEST(KestSvmFeatureDumpTest, BitstreamUnchangedAndOneLinePerInsideCu)
{
  ScopedWorkDir work;
  KEST_REQUIRE(writeMeadow(), "test sequence " << testSequencePath(MEADOW) << " or xz on PATH");
  // Whole 64x64, 32x32, 16x16 and 8x8 CUs of a 416x240 picture.
  constexpr std::array<int, 4> insidePerPicture = {6 * 3, 13 * 7, 26 * 15, 52 * 30};
  const std::regex line6(R"(([+-]1) 1:(\S+) 2:(\S+) 3:(\S+) 4:(\S+) 5:(\S+) 6:(\S+) # depth=([01]))"
                         R"( poc=([01]) ctu=(\d+) slot=(\d+) unsplit=(\S+) split=(\S+) cbf=([01]))");
  const std::regex line3(R"(([+-]1) 1:(\S+) 2:(\S+) 3:(\S+) # depth=([23]))"
                         R"( poc=([01]) ctu=(\d+) slot=(\d+) unsplit=(\S+) split=(\S+) cbf=([01]))");
  constexpr size_t TAIL_GROUPS = 6; // poc, ctu, slot, unsplit, split and cbf follow the depth

  for (const int qp : {22, 37})
  {
    SCOPED_TRACE("QP " + std::to_string(qp));
    const ProcessResult plain = encode(work.path(), qp, "plain.265", "");
    ASSERT_EQ(plain.exitStatus, 0) << plain.err;
    const ProcessResult dumped = encode(work.path(), qp, "dumped.265", "dump.txt");
    ASSERT_EQ(dumped.exitStatus, 0) << dumped.err;
    const std::string bitstream = readWholeFile("plain.265");
    ASSERT_FALSE(bitstream.empty());
    EXPECT_EQ(readWholeFile("dumped.265"), bitstream);

    std::array<int, 4> count = {};
    std::array<int, 4> splits = {};
    // Per depth: label of the last CU and how many of its four children are still to come.
    std::array<int, 4> lastLabel = {};
    std::array<int, 4> childrenDue = {};
    std::istringstream in(readWholeFile("dump.txt"));
    int lineNumber = 0;
    for (std::string text; std::getline(in, text);)
    {
      lineNumber++;
      std::smatch m;
      const bool six = std::regex_match(text, m, line6);
      ASSERT_TRUE(six || std::regex_match(text, m, line3)) << "line " << lineNumber << ": " << text;
      const size_t depthGroup = m.size() - 1 - TAIL_GROUPS;
      const int depth = std::stoi(m[depthGroup].str());
      const int label = m[1].str() == "+1" ? 1 : -1;
      const int slot = std::stoi(m[depthGroup + 3].str());
      EXPECT_LT(slot, 1 << (2 * depth)) << "line " << lineNumber;
      const double unsplit = std::stod(m[depthGroup + 4].str());
      const double split = std::stod(m[depthGroup + 5].str());
      ASSERT_TRUE(std::isfinite(unsplit) && std::isfinite(split)) << "line " << lineNumber << ": " << text;
      // Where the CU survives in the final decision (every ancestor split), its own costs chose.
      if (depth == 0 || lastLabel[depth - 1] == 1)
      {
        EXPECT_EQ(label, split < unsplit ? 1 : -1) << "line " << lineNumber << ": " << text;
      }
      for (size_t k = 2; k < depthGroup; k++)
      {
        size_t used = 0;
        const double value = std::stod(m[k].str(), &used);
        EXPECT_EQ(used, m[k].length()) << "line " << lineNumber;
        EXPECT_TRUE(std::isfinite(value)) << "line " << lineNumber;
      }
      if (depth > 0 && childrenDue[depth - 1] > 0)
      {
        childrenDue[depth - 1]--;
        if (lastLabel[depth - 1] == -1)
        {
          EXPECT_EQ(label, -1) << "line " << lineNumber << ": child of an unsplit CU";
        }
      }
      lastLabel[depth] = label;
      childrenDue[depth] = depth < 3 ? 4 : 0;
      count[depth]++;
      splits[depth] += label == 1;
    }
    for (int d = 0; d < 4; d++)
    {
      EXPECT_EQ(count[d], FRAMES * insidePerPicture[d]) << "depth " << d;
    }
    // Meadow has both flat and detailed areas at these QPs.
    EXPECT_GT(splits[0], 0);
    EXPECT_LT(splits[3], count[3]);
  }
}

TEST(KestSvmFeatureDumpTest, UnwritableDumpFileIsAnError)
{
  ScopedWorkDir work;
  KEST_REQUIRE(writeMeadow(), "test sequence " << testSequencePath(MEADOW) << " or xz on PATH");
  const ProcessResult run = encode(work.path(), 32, "out.265", "no-such-folder/dump.txt");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.err.find("Error: cannot open the SVM feature dump file no-such-folder/dump.txt"), std::string::npos)
      << run.err;
}

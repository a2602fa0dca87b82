// What a whole run prints and how it ends: the per-picture log lines, the summary, the rate
// summary and the total time, and the exits for inputs that hold no whole picture.
#include "KestrunProcess.h"

#include "support/ScopedWorkDir.h"
#include "support/TestData.h"

#include "TLibEncoder/TEncChildProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

using namespace kestrun_test;

namespace
{
// One 8-bit 4:2:0 picture: 416 * 240 = 99840 luma bytes plus half as much chroma makes 149760. The
// tests size their inputs around this number, so it must match the -wdt and -hgt values that
// encode passes.
constexpr size_t PICTURE_BYTES = 416 * 240 * 3 / 2;
constexpr const char* CUP = "cup_416x240_30fps_16f.yuv.xz";

// The first `bytes` bytes of the cup sequence as input.yuv in the working folder; false when the
// shared sequences are not there.
bool writeInput(size_t bytes)
{
  const std::filesystem::path source = testSequencePath(CUP);
  if (!std::filesystem::exists(source) || !runChildProcess({"xz", "-dc", source.string()}, "all.yuv"))
    return false;
  // copy_file throws when input.yuv already exists, so call writeInput once per working folder.
  // Its relative names need the current directory to be the folder later given to encode.
  std::filesystem::copy_file("all.yuv", "input.yuv");
  std::filesystem::resize_file("input.yuv", bytes);
  return true;
}

ProcessResult encode(const std::filesystem::path& dir, int frames)
{
  // The relative file names resolve in dir, because runKestrun switches to it before it starts the
  // process. frames may exceed what input.yuv holds, and two of the tests rely on that.
  return runKestrun({"-c", (sourceDir() / "cfg/encoder_intra.cfg").string(), "-i", "input.yuv", "-wdt", "416", "-hgt",
                     "240", "-fr", "30", "-f", std::to_string(frames), "-q", "32", "--SVMFastIntra=0", "-b", "out.265",
                     "-o", "rec.yuv"},
                    dir);
}

std::vector<std::string> linesOf(const std::string& text)
{
  std::vector<std::string> lines;
  std::istringstream in(text);
  // A final newline adds no empty entry, and a last line without a newline is still returned.
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}
} // namespace

TEST(KestrunOutputTest, LogLinesSummaryRateAndTime)
{
  ScopedWorkDir work;
  KEST_REQUIRE(writeInput(2 * PICTURE_BYTES), "test sequence " << testSequencePath(CUP) << " or xz on PATH");
  const ProcessResult run = encode(work.path(), 2);
  // Stops here on failure, since the later checks need the output of a finished run.
  ASSERT_EQ(run.exitStatus, 0) << run.err;

  // regex_match has to cover the whole line, so extra text at either end fails. Each dB value
  // needs digits and four decimals.
  const std::regex pictureLine(R"(POC +[0-9]+ TId: [0-9] \( I-SLICE, nQP [0-9]+ QP [0-9]+ \) +[0-9]+ bits )"
                               R"(\[Y [0-9]+\.[0-9]{4} dB    U [0-9]+\.[0-9]{4} dB    V [0-9]+\.[0-9]{4} dB\] )"
                               R"(\[ET +[0-9]+ \] \[L0 \] \[L1 \] \[MD5:[0-9a-f]{32},[0-9a-f]{32},[0-9a-f]{32}\])");
  int pictures = 0;
  for (const std::string& line : linesOf(run.out))
  {
    // Selecting by prefix first makes a malformed picture line a reported failure instead of one
    // that is silently not counted.
    if (line.rfind("POC", 0) == 0)
    {
      EXPECT_TRUE(std::regex_match(line, pictureLine)) << line;
      pictures++;
    }
  }
  EXPECT_EQ(pictures, 2);
  for (const char* header : {"SUMMARY --------------------------------------------------------",
                             "I Slices--------------------------------------------------------",
                             "P Slices--------------------------------------------------------",
                             "B Slices--------------------------------------------------------", "RVM: 0.000"})
    EXPECT_NE(run.out.find(std::string("\n") + header + "\n"), std::string::npos) << header;
  const std::regex summaryRow(R"(\t +2    a +[0-9]+\.[0-9]{4} +[0-9]+\.[0-9]{4} +[0-9]+\.[0-9]{4} +[0-9]+\.[0-9]{4} +)"
                              R"([0-9]+\.[0-9]{4})");
  const std::regex rateLine(R"(Bytes written to file: [0-9]+ \([0-9]+\.[0-9]{3} kbps\))");
  const std::regex timeLine(R"( Total Time: +[0-9]+\.[0-9]{3} sec\.)");
  // Each flag stays true once some line has matched, so the order of the lines is not checked.
  bool summary = false, rate = false, time = false;
  for (const std::string& line : linesOf(run.out))
  {
    summary = summary || std::regex_match(line, summaryRow);
    rate = rate || std::regex_match(line, rateLine);
    time = time || std::regex_match(line, timeLine);
  }
  EXPECT_TRUE(summary && rate && time) << run.out;
  // 2 * 149760 = 299520 bytes: two whole reconstructed pictures and nothing after them.
  EXPECT_EQ(std::filesystem::file_size("rec.yuv"), 2 * PICTURE_BYTES);
}

TEST(KestrunOutputTest, InputWithoutAWholePictureIsAnError)
{
  ScopedWorkDir work;
  // 149759 bytes, one short of a picture, is the largest input that must still be refused.
  KEST_REQUIRE(writeInput(PICTURE_BYTES - 1), "test sequence " << testSequencePath(CUP) << " or xz on PATH");
  const ProcessResult run = encode(work.path(), 2);
  // Exactly 1, because ProcessResult uses -1 for a process that did not start or exit normally.
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.err.find("Error: no picture could be read from the input file input.yuv"), std::string::npos)
      << run.err;
  // The failed run must not leave a stream file behind, not even an empty one.
  EXPECT_FALSE(std::filesystem::exists("out.265"));
}

TEST(KestrunOutputTest, ShortLastPictureIsReportedAndTheWholeOnesCoded)
{
  ScopedWorkDir work;
  // 154760 bytes: picture 0 is whole and picture 1 has 5000 of its 149760 bytes. Pictures count
  // from 0, hence "picture 1" in the warning.
  KEST_REQUIRE(writeInput(PICTURE_BYTES + 5000), "test sequence " << testSequencePath(CUP) << " or xz on PATH");
  const ProcessResult run = encode(work.path(), 3);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.err.find("Warning: the input file input.yuv ends inside picture 1, which is not coded"),
            std::string::npos)
      << run.err;
  // The 5000 leftover bytes must not show up in the reconstruction, padded or otherwise.
  EXPECT_EQ(std::filesystem::file_size("rec.yuv"), PICTURE_BYTES);
}

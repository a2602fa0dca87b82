// All-intra encodes with the deblocking parameters chosen from the blockiness metric: libde265's
// dec265 and ffmpeg must both decode the stream to our reconstruction byte for byte, with every
// MD5 picture hash verified, with one slice and with two. Where the metric overrides the PPS
// settings the reconstruction must differ from an encode without the metric.
#include "App/Kestrun/KestDecoderCheck.h"
#include "App/Kestrun/KestrunProcess.h"
#include "support/ScopedWorkDir.h"
#include "support/TestData.h"

#include "TLibEncoder/TEncChildProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using kestrun_test::readWholeFile;
using kestrun_test::runKestrun;
using kestrun_test::sourceDir;

// One encode with the metric on. When overrides is set, a second encode with the metric off
// follows for comparison.
struct MetricEncode
{
  const char* what;
  const char* file; // a 416x240 4:2:0 8-bit sequence
  int qp;
  bool twoSlices;
  bool overrides; // some picture is blocky enough for the slice-level override
};

// Raw YUV carries no dimensions, so these must match the sequences in the table; the unpacking,
// the encoder arguments and the size check all use them.
constexpr int WIDTH = 416;
constexpr int HEIGHT = 240;
constexpr int FRAMES = 3;

// The metric flag also selects the stream name, and the caller names the reconstruction, so both
// encodes of a case can share one directory without overwriting each other.
std::vector<std::string> encoderArgs(const MetricEncode& c, bool metric, const std::string& reconstruction)
{
  std::vector<std::string> args = kestrun_test::intraEncodeArgs("input.yuv", WIDTH, HEIGHT, FRAMES, c.qp,
                                                                metric ? "out.265" : "plain.265", reconstruction);
  // LoopFilterOffsetInPPS has to be 0 or the encoder rejects the metric. It stays 0 for the encode
  // without the metric as well, so that the metric is the only setting in which the two differ.
  args.insert(args.end(), {"--SEIDecodedPictureHash=1", "--SVMFastIntra=0", "--LoopFilterOffsetInPPS=0",
                           std::string("--DeblockingFilterMetric=") + (metric ? "1" : "0")});
  // The CTU counts are rounded up: 416 / 64 = 6.5 gives 7 and 240 / 64 = 3.75 gives 4, so 28 CTUs
  // make two full slices.
  if (c.twoSlices)
  {
    // 7 x 4 CTUs of 64: two slices of 14 CTUs.
    args.insert(args.end(), {"--SliceMode=1", "--SliceArgument=14"});
  }
  return args;
}

// Keeps the lines that begin with the prefix, in output order. Comparing the whole list lets a
// test notice additional errors as well as missing ones.
std::vector<std::string> errorLines(const std::string& text)
{
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("Error: ", 0) == 0)
      lines.push_back(line);
  return lines;
}
} // namespace

// Covers the three ways to break the rule and two settings that keep it. Breaking both halves at
// once must still give a single message, and with the metric off the other two options are free.
TEST(KestDeblockingMetricTest, NeedsTheLoopFilterOnAndItsOffsetsOutsideThePps)
{
  const std::string failure =
      "Error: If DeblockingFilterMetric is true then both LoopFilterDisable and LoopFilterOffsetInPPS must be 0";
  const struct
  {
    std::vector<std::string> options;
    std::vector<std::string> errors;
  } cases[] = {
      {{"--DeblockingFilterMetric=1", "--LoopFilterOffsetInPPS=1", "--LoopFilterDisable=0"}, {failure}},
      {{"--DeblockingFilterMetric=1", "--LoopFilterOffsetInPPS=0", "--LoopFilterDisable=1"}, {failure}},
      {{"--DeblockingFilterMetric=1", "--LoopFilterOffsetInPPS=1", "--LoopFilterDisable=1"}, {failure}},
      {{"--DeblockingFilterMetric=1", "--LoopFilterOffsetInPPS=0", "--LoopFilterDisable=0"}, {}},
      {{"--DeblockingFilterMetric=0", "--LoopFilterOffsetInPPS=1", "--LoopFilterDisable=1"}, {}},
  };
  const std::filesystem::path root = sourceDir();
  for (const auto& c : cases)
  {
    // The options of the case are appended after the configuration files, so they override
    // whatever those files set. The input file does not exist, which keeps an accepted run from
    // encoding anything.
    std::vector<std::string> args = {"-c",
                                     (root / "cfg/encoder_intra.cfg").string(),
                                     "-c",
                                     (root / "cfg/per-sequence/example_416x240.cfg").string(),
                                     "--SVMFastIntra=0",
                                     "--InputFile=no-such-input.yuv"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const kestrun_test::ProcessResult run = runKestrun(args);
    const std::string what = c.options[0] + " " + c.options[1] + " " + c.options[2];
    EXPECT_EQ(errorLines(run.out), c.errors) << what << "\n" << run.out;
    if (c.errors.empty())
    {
      // The checks pass; the run then stops at the missing input file.
      EXPECT_NE(run.err.find("failed to open Input YUV file"), std::string::npos) << what << "\n" << run.err;
    }
    else
    {
      // A rejected setting must end the run with status 1, not merely print the message.
      EXPECT_EQ(run.exitStatus, 1) << what;
    }
  }
}

TEST(KestDeblockingMetricTest, DecodersReproduceTheReconstructionAndVerifyTheHashes)
{
  const MetricEncode cases[] = {
      {"cup QP 37", "cup_416x240_30fps_16f.yuv.xz", 37, false, false},
      {"cup QP 27", "cup_416x240_30fps_16f.yuv.xz", 27, false, false},
      {"cup QP 37, two slices", "cup_416x240_30fps_16f.yuv.xz", 37, true, false},
      {"meadow QP 42, override", "meadow_416x240_30fps_16f.yuv.xz", 42, false, true},
      {"meadow QP 42, override in two slices", "meadow_416x240_30fps_16f.yuv.xz", 42, true, true},
  };
  KEST_REQUIRE(kestrun_test::haveDecoderTools(), "xz, libde265-dec265 or ffmpeg on PATH");
  for (const MetricEncode& c : cases)
  {
    SCOPED_TRACE(c.what);
    const std::filesystem::path source = testSequencePath(c.file);
    KEST_REQUIRE(std::filesystem::exists(source), "test sequence " << source);

    // Lives for one case, so its files cannot be mistaken for those of the next. The relative
    // names used below refer to this directory.
    ScopedWorkDir work;
    ASSERT_TRUE(kestrun_test::unpackPictures(source, WIDTH, HEIGHT, FRAMES, "input.yuv"));

    const kestrun_test::ProcessResult run = runKestrun(encoderArgs(c, true, "rec.yuv"), work.path());
    // A fatal check, because the steps below need the files this run writes; it ends the whole
    // test, including the remaining cases.
    ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;

    const std::string reconstruction = readWholeFile("rec.yuv");
    // A 4:2:0 picture has half as many chroma as luma samples: 416 x 240 x 3 / 2 = 149760 bytes,
    // or 449280 for three pictures. A short file is caught here, before the decoders run.
    ASSERT_EQ(reconstruction.size(), size_t(WIDTH) * HEIGHT * 3 / 2 * FRAMES);
    kestrun_test::expectDecodersReproduce("out.265", "rec.yuv", "yuv420p");

    if (c.overrides)
    {
      // Same input, QP and slices as before, with the metric off. The first reconstruction is
      // already in memory and its file keeps its own name.
      const kestrun_test::ProcessResult plain = runKestrun(encoderArgs(c, false, "plain.yuv"), work.path());
      ASSERT_EQ(plain.exitStatus, 0) << plain.out << plain.err;
      // Comparing inside EXPECT_FALSE means a failure prints the short message and not two strings
      // of 449280 bytes.
      EXPECT_FALSE(readWholeFile("plain.yuv") == reconstruction) << "the override changed no sample";
    }
  }
}

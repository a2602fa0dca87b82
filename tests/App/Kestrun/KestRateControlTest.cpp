// Rate control end to end: all-intra encodes of a test sequence at picture and CTU level, whose
// streams two independent decoders reproduce exactly with every MD5 picture hash verified, and
// whose bit rate lands near the target.
#include "KestDecoderCheck.h"
#include "KestrunProcess.h"

#include "support/ScopedWorkDir.h"
#include "support/TestData.h"

#include "TLibEncoder/TEncChildProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
using kestrun_test::readWholeFile;
using kestrun_test::runKestrun;

constexpr int WIDTH = 416;
constexpr int HEIGHT = 240;
constexpr int FRAMES = 8;

struct RateControlCase
{
  const char* name;
  int targetBitrate; // a fixed QP of 32 gives about 700 kbit/s
  std::vector<std::string> options;
  const char* expectedOutput; // a text of the console output, or nullptr
  bool nearTarget;
  bool cpbSaturation = false; // a CPB state (" [CPB %6d bits]") on every log line
};

int countOccurrences(const std::string& text, const std::string& part)
{
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
  {
    count++;
  }
  return count;
}
} // namespace

TEST(KestRateControlTest, RateControlledIntraEncodesDecodeExactlyAndMeetTheirTarget)
{
  const std::filesystem::path source = testSequencePath("meadow_416x240_30fps_16f.yuv.xz");
  KEST_REQUIRE(std::filesystem::exists(source), "test sequence " << source);
  KEST_REQUIRE(kestrun_test::haveDecoderTools(), "xz, libde265-dec265 or ffmpeg on PATH");

  const RateControlCase cases[] = {
      {"picture level", 1200000, {"--LCULevelRateControl=0"}, nullptr, true},
      {"CTU level, separate CTU models", 1200000, {}, nullptr, true},
      {"CTU level, shared model, low rate", 400000, {"--RCLCUSeparateModel=0"}, nullptr, true},
      {"CTU level, initial QP, CPB saturation",
       400000,
       {"--InitialQP=36", "--RCCpbSaturation=1", "--RCCpbSize=400000", "--RCInitialCpbFullness=0.8"},
       "HRD - [Initial CPB state 320000] [CPB Size 400000] [Buffering Rate  13333]",
       true,
       true},
      // Every picture at the initial QP, whatever the target.
      {"forced intra QP", 400000, {"--InitialQP=30", "--RCForceIntraQP=1"}, "I-SLICE, nQP 30 QP 30 )", false},
  };
  ScopedWorkDir work;
  ASSERT_TRUE(kestrun_test::unpackPictures(source, WIDTH, HEIGHT, FRAMES, "input.yuv"));

  for (const RateControlCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args =
        kestrun_test::intraEncodeArgs("input.yuv", WIDTH, HEIGHT, FRAMES, 32, "rc.265", "rec.yuv");
    args.insert(args.end(), {"--SEIDecodedPictureHash=1", "--SVMFastIntra=0", "--RateControl=1",
                             "--TargetBitrate=" + std::to_string(c.targetBitrate)});
    args.insert(args.end(), c.options.begin(), c.options.end());
    const kestrun_test::ProcessResult run = runKestrun(args, work.path());
    ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("TargetBitrate                          : " + std::to_string(c.targetBitrate)),
              std::string::npos)
        << run.out;
    if (c.expectedOutput != nullptr)
    {
      EXPECT_NE(run.out.find(c.expectedOutput), std::string::npos) << run.out;
    }
    if (c.cpbSaturation)
    {
      EXPECT_EQ(countOccurrences(run.out, " bits]"), FRAMES) << run.out;
    }

    kestrun_test::expectDecodersReproduce("rc.265", "rec.yuv", "yuv420p");
    const double bitrate = double(std::filesystem::file_size("rc.265")) * 8.0 * 30.0 / FRAMES;
    if (c.nearTarget)
    {
      EXPECT_NEAR(bitrate, c.targetBitrate, 0.15 * c.targetBitrate);
    }
    else
    {
      EXPECT_EQ(countOccurrences(run.out, c.expectedOutput), FRAMES) << run.out;
    }
  }
}

namespace
{
struct InterRateControlCase
{
  const char* name;
  const char* cfg;
  int frames;
  std::vector<std::string> options;
};
} // namespace

// Targets the checks accept, far below and far above what the pictures need, in inter GOPs with
// periodic intra pictures: a spent budget leaves the pictures at the least bits and the highest
// QPs, a huge one overflows no count.
TEST(KestRateControlTest, InterGopsEncodeAtEveryAcceptedTarget)
{
  const std::filesystem::path source = testSequencePath("meadow_416x240_30fps_16f.yuv.xz");
  KEST_REQUIRE(std::filesystem::exists(source), "test sequence " << source);
  KEST_REQUIRE(kestrun_test::haveDecoderTools(), "xz, libde265-dec265 or ffmpeg on PATH");

  const std::string huge = "--TargetBitrate=2147483647";
  const InterRateControlCase cases[] = {
      {"low delay P, low target", "lowdelay_P", 5, {"--TargetBitrate=10000", "--IntraPeriod=4"}},
      {"low delay P, low target, picture level",
       "lowdelay_P",
       5,
       {"--TargetBitrate=1000", "--IntraPeriod=4", "--LCULevelRateControl=0"}},
      {"low delay B, low target, shared CTU model",
       "lowdelay_B",
       9,
       {"--TargetBitrate=20000", "--IntraPeriod=4", "--RCLCUSeparateModel=0"}},
      {"random access, low target", "randomaccess", 9, {"--TargetBitrate=10000", "--IntraPeriod=8"}},
      {"low delay P, low target, two intra periods", "lowdelay_P", 9, {"--TargetBitrate=50000", "--IntraPeriod=4"}},
      {"low delay P, huge target", "lowdelay_P", 5, {huge, "--IntraPeriod=4"}},
      {"low delay P, huge target, picture level",
       "lowdelay_P",
       5,
       {huge, "--IntraPeriod=4", "--LCULevelRateControl=0"}},
      {"random access, huge target", "randomaccess", 9, {huge, "--IntraPeriod=8"}},
      // The whole target in each picture.
      {"random access, huge target at 1 Hz, hierarchical bits",
       "randomaccess",
       9,
       {huge, "--IntraPeriod=8", "-fr", "1", "--KeepHierarchicalBit=2"}},
      {"low delay B, huge target, full CPB of the largest size",
       "lowdelay_B",
       5,
       {huge, "--IntraPeriod=4", "--RCCpbSaturation=1", "--RCCpbSize=2147483647", "--RCInitialCpbFullness=1"}},
  };
  ScopedWorkDir work;
  ASSERT_TRUE(kestrun_test::unpackPictures(source, WIDTH, HEIGHT, 9, "input.yuv"));

  for (const InterRateControlCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args =
        kestrun_test::intraEncodeArgs("input.yuv", WIDTH, HEIGHT, c.frames, 32, "rc.265", "rec.yuv");
    args[1] = (kestrun_test::sourceDir() / (std::string("cfg/encoder_") + c.cfg + ".cfg")).string();
    args.insert(args.end(), {"--SEIDecodedPictureHash=1", "--SVMFastIntra=0", "--RateControl=1"});
    args.insert(args.end(), c.options.begin(), c.options.end());
    const kestrun_test::ProcessResult run = runKestrun(args, work.path());
    ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
    // A sanitizer build reports overflows on standard error.
    EXPECT_EQ(run.err.find("runtime error"), std::string::npos) << run.err;
    EXPECT_EQ(kestrun_test::linesStartingWith(run.out, "POC ").size(), size_t(c.frames)) << run.out;
    kestrun_test::expectDecodersReproduce("rc.265", "rec.yuv", "yuv420p");
  }
}

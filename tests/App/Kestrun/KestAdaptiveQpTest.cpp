// Adaptive QP end to end: all-intra encodes of a test sequence with the QP changing per CU,
// decoded by two independent decoders to exactly the encoder's reconstruction with every MD5
// picture hash verified, and a stream that differs from the same encode without adaptive QP.
#include "KestDecoderCheck.h"
#include "KestrunProcess.h"

#include "support/ScopedWorkDir.h"
#include "support/TestData.h"

#include "TLibEncoder/TEncChildProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
using kestrun_test::readWholeFile;
using kestrun_test::runKestrun;
using kestrun_test::sourceDir;

constexpr int WIDTH = 416;
constexpr int HEIGHT = 240;
constexpr int FRAMES = 2;

struct AdaptiveQpCase
{
  const char* name;
  std::vector<std::string> options;
  const char* pixelFormat; // of the reconstruction, for ffmpeg's output
};

std::vector<std::string> encodeArguments(const AdaptiveQpCase& c, bool adaptiveQp, const std::string& stream,
                                         const std::string& reconstruction)
{
  std::vector<std::string> args =
      kestrun_test::intraEncodeArgs("input.yuv", WIDTH, HEIGHT, FRAMES, 32, stream, reconstruction);
  args.insert(args.end(),
              {"--SEIDecodedPictureHash=1", "--SVMFastIntra=0", adaptiveQp ? "--AdaptiveQP=1" : "--AdaptiveQP=0"});
  args.insert(args.end(), c.options.begin(), c.options.end());
  return args;
}
} // namespace

TEST(KestAdaptiveQpTest, DecodersReproduceTheReconstructionOfAdaptiveQpEncodes)
{
  const std::filesystem::path source = testSequencePath("meadow_416x240_30fps_16f.yuv.xz");
  KEST_REQUIRE(std::filesystem::exists(source), "test sequence " << source);
  KEST_REQUIRE(kestrun_test::haveDecoderTools(), "xz, libde265-dec265 or ffmpeg on PATH");

  const AdaptiveQpCase cases[] = {
      // The bottom CTU row is 48 high: its activity partitions are cut at the picture edge.
      {"one layer", {"--MaxQPAdaptationRange=6", "--MaxCuDQPDepth=0"}, "yuv420p"},
      {"two layers", {"--MaxQPAdaptationRange=6", "--MaxCuDQPDepth=1"}, "yuv420p"},
      {"three layers", {"--MaxQPAdaptationRange=6", "--MaxCuDQPDepth=2"}, "yuv420p"},
      {"three layers, wide range, 10 bit",
       {"--MaxQPAdaptationRange=12", "--MaxCuDQPDepth=2", "--InternalBitDepth=10", "--Profile=main10"},
       "yuv420p10le"},
  };
  ScopedWorkDir work;
  ASSERT_TRUE(kestrun_test::unpackPictures(source, WIDTH, HEIGHT, FRAMES, "input.yuv"));

  for (const AdaptiveQpCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    const kestrun_test::ProcessResult run = runKestrun(encodeArguments(c, true, "aq.265", "rec.yuv"), work.path());
    ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("QP adaptation                          : 1 (range="), std::string::npos) << run.out;

    EXPECT_EQ(readWholeFile("rec.yuv").size(),
              size_t(WIDTH) * HEIGHT * 3 / 2 * FRAMES * (c.pixelFormat[7] == '1' ? 2 : 1));
    kestrun_test::expectDecodersReproduce("aq.265", "rec.yuv", c.pixelFormat);

    // The same encode with a fixed QP codes other CU QPs, hence another stream.
    const kestrun_test::ProcessResult fixed =
        runKestrun(encodeArguments(c, false, "fixed.265", "fixedrec.yuv"), work.path());
    ASSERT_EQ(fixed.exitStatus, 0) << fixed.out << fixed.err;
    EXPECT_FALSE(readWholeFile("fixed.265") == readWholeFile("aq.265")) << "adaptive QP changed nothing";
  }
}

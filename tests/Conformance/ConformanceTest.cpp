// Conformance: the command-line encoder codes a few pictures, two independent decoders
// (libde265's dec265 and ffmpeg) decode the stream, both decoded files must equal our
// reconstruction byte for byte, and ffmpeg must verify every MD5 picture hash SEI. One row per
// tool configuration and QP; with shipped models in models/ the learned shortcut is run too.
#include "App/Kestrun/KestrunProcess.h"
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

struct Variant
{
  const char* name;
  std::vector<std::string> options;
  int bitDepth;
};

struct Sequence
{
  const char* file;
  int width;
  int height;
  int frames;
};

const Sequence SEQUENCES[] = {{"cup_416x240_30fps_16f.yuv.xz", 416, 240, 2},
                              {"ladybird_832x480_30fps_8f.yuv.xz", 832, 480, 1}};

const Variant VARIANTS[] = {
    {"plain", {}, 8},
    {"noLoopFilters", {"--SAO=0", "--LoopFilterDisable=1"}, 8},
    {"slicesByCtus", {"--SliceMode=1", "--SliceArgument=3"}, 8},
    {"slicesByBytes", {"--SliceMode=2", "--SliceArgument=1500"}, 8},
    {"dependentSegments", {"--SliceSegmentMode=2", "--SliceSegmentArgument=600"}, 8},
    {"tiles2x2", {"--NumTileColumnsMinus1=1", "--NumTileRowsMinus1=1", "--TileUniformSpacing=1"}, 8},
    {"tilesNoCrossFilter",
     {"--NumTileColumnsMinus1=1", "--NumTileRowsMinus1=0", "--TileUniformSpacing=1", "--LFCrossTileBoundaryFlag=0"},
     8},
    {"wavefronts", {"--WaveFrontSynchro=1"}, 8},
    {"transformSkip", {"--TransformSkip=1", "--TransformSkipFast=0"}, 8},
    {"lossless", {"--TransquantBypassEnableFlag=1", "--CUTransquantBypassFlagForce=1"}, 8},
    {"pcm", {"--PCMEnabledFlag=1", "--PCMLog2MinSize=3", "--PCMLog2MaxSize=5"}, 8},
    {"scalingLists", {"--ScalingList=1"}, 8},
    {"signHidingOffRdoqOff", {"--SignHideFlag=0", "--RDOQ=0"}, 8},
    {"deltaQp", {"--MaxDeltaQP=2", "--MaxCuDQPDepth=1"}, 8},
    {"main10", {"--InternalBitDepth=10", "--Profile=main10"}, 10},
};

struct Case
{
  const Variant* variant;
  const Sequence* sequence;
  int qp;
  bool shortcut;
};

std::vector<Case> allCases()
{
  std::vector<Case> cases;
  for (bool shortcut : {false, true})
    for (const Variant& v : VARIANTS)
      for (int qp : {22, 37})
        cases.push_back({&v, &SEQUENCES[0], qp, shortcut});
  for (bool shortcut : {false, true})
    cases.push_back({&VARIANTS[0], &SEQUENCES[1], 32, shortcut});
  return cases;
}

bool onPath(const std::string& tool)
{
  return runChildProcess({"sh", "-c", "command -v \"$0\"", tool}, "/dev/null");
}

bool haveShippedModels(const std::filesystem::path& models)
{
  for (int d = 0; d < 4; d++)
  {
    if (!std::filesystem::exists(models / ("scale-para" + std::to_string(d) + ".txt")))
      return false;
    for (int m = 0; m < 2; m++)
      if (!std::filesystem::exists(models / ("model" + std::to_string(d) + std::to_string(m) + ".txt")))
        return false;
  }
  return true;
}

class ConformanceTest : public testing::TestWithParam<Case>
{
};
} // namespace

TEST_P(ConformanceTest, DecodersReproduceTheReconstructionAndVerifyTheHashes)
{
  const Case& c = GetParam();
  const std::filesystem::path source = testSequencePath(c.sequence->file);
  const std::filesystem::path models = sourceDir() / "models";
  if (!std::filesystem::exists(source) || !onPath("xz") || !onPath("libde265-dec265") || !onPath("ffmpeg"))
    GTEST_SKIP() << "needs the shared test sequences, xz, libde265-dec265 and ffmpeg";
  if (c.shortcut && !haveShippedModels(models))
    GTEST_SKIP() << "no shipped SVM models in " << models;

  ScopedWorkDir work;
  ASSERT_TRUE(runChildProcess({"xz", "-dc", source.string()}, "all.yuv"));
  const size_t pictureBytes = size_t(c.sequence->width) * c.sequence->height * 3 / 2;
  std::filesystem::resize_file("all.yuv", pictureBytes * c.sequence->frames);

  std::vector<std::string> args = {"-c",
                                   (sourceDir() / "cfg/encoder_intra.cfg").string(),
                                   "-i",
                                   "all.yuv",
                                   "-wdt",
                                   std::to_string(c.sequence->width),
                                   "-hgt",
                                   std::to_string(c.sequence->height),
                                   "-fr",
                                   "30",
                                   "-f",
                                   std::to_string(c.sequence->frames),
                                   "-q",
                                   std::to_string(c.qp),
                                   "--SEIDecodedPictureHash=1",
                                   c.shortcut ? "--SVMFastIntra=1" : "--SVMFastIntra=0",
                                   "-b",
                                   "out.265",
                                   "-o",
                                   "rec.yuv"};
  if (c.shortcut)
    args.push_back("--SVMModelDir=" + models.string());
  args.insert(args.end(), c.variant->options.begin(), c.variant->options.end());
  const kestrun_test::ProcessResult run = runKestrun(args, work.path());
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;

  ASSERT_TRUE(runChildProcess({"libde265-dec265", "-q", "-o", "dec265.yuv", "out.265"}, "/dev/null", "dec265.log"))
      << readWholeFile("dec265.log");
  const std::string pixelFormat = c.variant->bitDepth == 10 ? "yuv420p10le" : "yuv420p";
  ASSERT_TRUE(runChildProcess({"ffmpeg", "-nostdin", "-threads", "1", "-v", "debug", "-err_detect", "crccheck", "-i",
                               "out.265", "-f", "rawvideo", "-pix_fmt", pixelFormat, "-y", "ffmpeg.yuv"},
                              "/dev/null", "ffmpeg.log"));
  const std::string ffmpegLog = readWholeFile("ffmpeg.log");
  EXPECT_EQ(ffmpegLog.find("ismatching checksum"), std::string::npos) << "MD5 picture hash mismatch";
  EXPECT_NE(ffmpegLog.find("plane 0 - correct"), std::string::npos) << "no MD5 picture hash checked";

  const std::string reconstruction = readWholeFile("rec.yuv");
  ASSERT_FALSE(reconstruction.empty());
  EXPECT_TRUE(readWholeFile("dec265.yuv") == reconstruction) << "dec265 output differs from the reconstruction";
  EXPECT_TRUE(readWholeFile("ffmpeg.yuv") == reconstruction) << "ffmpeg output differs from the reconstruction";
}

INSTANTIATE_TEST_SUITE_P(Intra, ConformanceTest, testing::ValuesIn(allCases()),
                         [](const testing::TestParamInfo<Case>& info)
                         {
                           const Case& c = info.param;
                           return std::string(c.variant->name) + "_" + std::string(c.sequence->file).substr(0, 3) +
                                  "_q" + std::to_string(c.qp) + (c.shortcut ? "_svm" : "_full");
                         });

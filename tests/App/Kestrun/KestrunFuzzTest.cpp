// Option fuzzing: short encodes of two 64x64 pictures with one to four options of the table set
// to random values (negative, zero, huge, INT_MIN/INT_MAX, malformed), some on top of settings
// that switch the VUI or SEI messages on. Every run must either exit 0 with a stream both
// decoders decode without error, picture hashes verified and equal to the reconstruction where
// comparable, or exit 1 with a message; never a crash, a sanitizer report, an assertion or a
// hang. Seeded: seed, shard and run number give each run's options, so a failure names the
// command that repeats it.
#include "KestDecoderCheck.h"
#include "KestrunProcess.h"

#include "Kestrun/KestCfg.h"

#include "ProgramOptions/ProgramOptionsLite.h"
#include "support/ScopedWorkDir.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace kestrun_test;

namespace
{
#ifndef KEST_FUZZ_RUNS_PER_SHARD
#define KEST_FUZZ_RUNS_PER_SHARD 125
#endif
constexpr int SHARDS = 4;

// KEST_FUZZ_SEED and KEST_FUZZ_RUNS (per shard) explore further from the command line; ctest
// runs the fixed seed.
int environmentNumber(const char* name, int fallback)
{
  const char* value = std::getenv(name);
  return value != nullptr ? std::atoi(value) : fallback;
}
constexpr int RUN_TIMEOUT_SECONDS = 120; // generous for the sanitizer tree; a normal run takes well under a second
constexpr int SIZE = 64;
constexpr int FRAMES = 2;

const std::vector<std::string> VALUES = {
    "-1", "0", "1", "2", "3", "4", "5", "7", "8", "9", "10", "12", "15", "16", "17", "31", "32", "33", "51", "52",
    "63", "64", "65", "255", "256", "1000", "65535", "65536", "2147483647", "-2147483648", "2147483648",
    "4294967295", "-0.5", "0.0", "1e308", "nan", "inf", "x", "", "1,2,3", "-5 3", "1920x1080",
    "P 1 0 0.4624 0 0 0 1 1 -1 0", "B 1 0", "I 1 0 1.0 0 0 0 0 0", "P 1 3 0.0 0 0 0 1 1 -1 0",
    "P 1 2147483647 1e308 0 0 9 4 4 -1 -2 -3 -4 0"};

// Half the values come from these, so that many runs get past the checks and encode.
const std::vector<std::string> PLAUSIBLE_VALUES = {"0", "1", "0", "1", "0", "1", "2", "3", "4", "8"};

// Settings under which the VUI and SEI fields are written at all.
const std::vector<std::vector<std::string>> CONTEXTS = {
    {},
    {"--VuiParametersPresent=1", "--AspectRatioInfoPresent=1", "--VideoSignalTypePresent=1",
     "--ColourDescriptionPresent=1", "--ChromaLocInfoPresent=1", "--DefaultDisplayWindowFlag=1",
     "--BitstreamRestriction=1", "--OverscanInfoPresent=1"},
    {"--SEIToneMappingInfo=1", "--SEIFramePacking=1", "--SEIFramePackingType=3", "--SEIKneeFunctionInfo=1",
     "--SEITimeCodeEnabled=1", "--SEITimeCodeNumClockTs=2", "--SEIDisplayOrientation=5",
     "--SEIChromaResamplingFilterHint=1", "--SEIMasteringDisplayColourVolume=1", "--SEIRecoveryPoint=1",
     "--SEIActiveParameterSets=1", "--SEITemporalLevel0Index=1", "--SEIGradualDecodingRefreshInfo=1"},
    {"--Profile=main-RExt", "--SEISegmentedRectFramePacking=1", "--SEIPictureTiming=1", "--SEIBufferingPeriod=1",
     "--VuiParametersPresent=1", "--RCCpbSize=100000", "--SEIDecodingUnitInfo=1", "--SEIScalableNesting=1",
     "--SEISOPDescription=1"},
};

// Options whose value makes the reconstruction file differ in format from the decoded pictures.
const std::set<std::string> RECONSTRUCTION_FORMAT_OPTIONS = {
    "OutputBitDepth",       "OutputBitDepthC",           "InputColourSpaceConvert", "OutputInternalColourSpace",
    "FieldCoding",          "InternalBitDepthC",         "InputBitDepthC",          "MSBExtendedBitDepthC",
    "ClipOutputVideoToRec709Range", "SEIDecodedPictureHash", "ChromaFormatIDC", "InputChromaFormat"};

// Options not fuzzed: the run's own files, help, and the configuration file.
const std::set<std::string> FIXED_OPTIONS = {"help", "c", "InputFile", "BitstreamFile", "ReconFile"};

std::vector<std::string> fuzzedOptionNames()
{
  KestCfg cfg;
  KestRawOptions raw;
  qon::program_options_lite::OptionTable table;
  cfg.declareOptions(table, raw);
  std::vector<std::string> names;
  std::set<std::string> seen;
  for (const auto& entry : table.entries())
  {
    if (entry->longNames.empty())
    {
      continue;
    }
    const std::string& name = entry->longNames.front();
    // GOP entries beyond the configurations' GOP sizes (at most 8) behave as the earlier ones.
    const bool laterFrame = name.rfind("Frame", 0) == 0 && name.size() > 5 &&
                            std::isdigit(static_cast<unsigned char>(name[5])) && std::atoi(name.c_str() + 5) > 8;
    if (!FIXED_OPTIONS.count(name) && !laterFrame && seen.insert(name).second)
    {
      names.push_back(name);
    }
  }
  return names;
}

// Most runs code intra pictures; the others start from the inter configurations (refused while
// inter coding is not available, fuzzed once it is).
const std::vector<std::string> CONFIGURATIONS = {"encoder_intra.cfg", "encoder_intra.cfg", "encoder_intra.cfg",
                                                 "encoder_lowdelay_P.cfg", "encoder_randomaccess.cfg"};

struct FuzzRun
{
  std::string configuration;
  std::vector<std::string> options; // context first, then the fuzzed ones
  bool comparable = true;           // the reconstruction has the decoded pictures' format
};

FuzzRun drawRun(std::mt19937& random, const std::vector<std::string>& names)
{
  FuzzRun run;
  run.configuration = CONFIGURATIONS[random() % CONFIGURATIONS.size()];
  run.options = CONTEXTS[random() % CONTEXTS.size()];
  const size_t count = 1 + random() % 4;
  std::set<std::string> chosen;
  while (chosen.size() < count)
  {
    chosen.insert(names[random() % names.size()]);
  }
  for (const std::string& name : chosen)
  {
    const std::vector<std::string>& values = random() % 2 == 0 ? PLAUSIBLE_VALUES : VALUES;
    run.options.push_back("--" + name + "=" + values[random() % values.size()]);
    run.comparable &= !RECONSTRUCTION_FORMAT_OPTIONS.count(name);
  }
  return run;
}

// Exit status, -1 for a signal, -2 for a run killed at the time limit.
int waitWithTimeout(pid_t pid, int seconds)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0)
  {
    if (std::chrono::steady_clock::now() > deadline)
    {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -2;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Two 64x64 pictures cut from the cup sequence.
void writeFuzzInput(const std::string& file)
{
  const int width = 416;
  const int height = 240;
  ASSERT_TRUE(unpackPictures(testSequencePath("cup_416x240_30fps_16f.yuv.xz"), width, height, FRAMES, "cup.yuv"));
  const std::string cup = readWholeFile("cup.yuv");
  std::ofstream out(file, std::ios::binary);
  const size_t frameBytes = size_t(width) * height * 3 / 2;
  for (int f = 0; f < FRAMES; f++)
  {
    const size_t frame = frameBytes * size_t(f);
    for (int y = 0; y < SIZE; y++)
    {
      out.write(cup.data() + frame + size_t(100 + y) * width + 176, SIZE);
    }
    for (int plane = 0; plane < 2; plane++)
    {
      const size_t base = frame + size_t(width) * height + size_t(plane) * (width * height / 4);
      for (int y = 0; y < SIZE / 2; y++)
      {
        out.write(cup.data() + base + size_t(50 + y) * (width / 2) + 88, SIZE / 2);
      }
    }
  }
}

// Some line besides the banner.
bool hasMessage(const std::string& output)
{
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);)
  {
    if (line.find_first_not_of(" \t\r") != std::string::npos && line.rfind("Ostrel software:", 0) != 0)
    {
      return true;
    }
  }
  return false;
}

std::string commandText(const std::vector<std::string>& args)
{
  std::string text = "kestrun";
  for (const std::string& arg : args)
  {
    text += " '" + arg + "'";
  }
  return text;
}

// A failure-free decode by both decoders, hashes verified; the decoded pictures equal to the
// reconstruction when the run is comparable.
void expectDecodable(const FuzzRun& run, const std::string& command)
{
  ASSERT_TRUE(runChildProcess({"libde265-dec265", "-q", "-o", "dec265.yuv", "str.bin"}, "/dev/null", "dec265.log"))
      << command << "\n" << readWholeFile("dec265.log");
  const bool ffmpegDecoded =
      runChildProcess({"ffmpeg", "-nostdin", "-threads", "1", "-v", "debug", "-err_detect", "crccheck", "-i",
                       "str.bin", "-f", "rawvideo", "-y", "ffmpeg.yuv"},
                      "/dev/null", "ffmpeg.log");
  const std::string ffmpegLog = readWholeFile("ffmpeg.log");
  // ffmpeg's decoder does not support luma and chroma of different bit depths (valid in the
  // range extensions): dec265 alone checks those streams.
  if (ffmpegLog.find("is different from chroma bit depth") != std::string::npos &&
      ffmpegLog.find("this is unsupported") != std::string::npos)
  {
    return;
  }
  ASSERT_TRUE(ffmpegDecoded) << command << "\n" << ffmpegLog.substr(ffmpegLog.size() > 3000 ? ffmpegLog.size() - 3000 : 0);
  EXPECT_EQ(ffmpegLog.find("ismatching checksum"), std::string::npos) << command;
  if (!run.comparable)
  {
    return;
  }
  EXPECT_NE(ffmpegLog.find("plane 0 - correct"), std::string::npos) << command << ": no MD5 picture hash checked";
  const std::string reconstruction = readWholeFile("rec.yuv");
  EXPECT_TRUE(readWholeFile("dec265.yuv") == reconstruction) << command << ": dec265 differs from the reconstruction";
  EXPECT_TRUE(readWholeFile("ffmpeg.yuv") == reconstruction) << command << ": ffmpeg differs from the reconstruction";
}

// The run's exit status (0 or 1 when it passes).
int checkRun(const FuzzRun& run, const std::filesystem::path& input)
{
  std::vector<std::string> args = intraEncodeArgs(input.string(), SIZE, SIZE, FRAMES, 32, "str.bin", "rec.yuv");
  args[1] = (sourceDir() / "cfg" / run.configuration).string();
  args.push_back("--SVMModelDir=" + (sourceDir() / "models").string());
  args.insert(args.end(), run.options.begin(), run.options.end());
  const std::string command = commandText(args);

  const pid_t pid = startKestrun(args, "out.txt", "out.txt");
  if (pid <= 0)
  {
    ADD_FAILURE() << "cannot start " << kestrunPath();
    return -1;
  }
  const int status = waitWithTimeout(pid, RUN_TIMEOUT_SECONDS);
  const std::string output = readWholeFile("out.txt");
  EXPECT_NE(status, -2) << command << ": no end within " << RUN_TIMEOUT_SECONDS << " s";
  EXPECT_TRUE(status == 0 || status == 1 || status == -2) << command << ": status " << status << "\n" << output;
  EXPECT_EQ(output.find("Assertion failed"), std::string::npos) << command << "\n" << output;
  EXPECT_EQ(output.find("runtime error"), std::string::npos) << command << "\n" << output;
  EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << command << "\n" << output;
  if (status == 1)
  {
    EXPECT_TRUE(hasMessage(output)) << command << ": exit 1 without a message\n" << output;
  }
  if (status == 0)
  {
    expectDecodable(run, command);
  }
  return status;
}

class KestrunFuzzTest : public testing::TestWithParam<int>
{
};

TEST_P(KestrunFuzzTest, RandomOptionValuesGiveADecodableStreamOrAnError)
{
  ASSERT_TRUE(haveDecoderTools());
  ScopedWorkDir work;
  writeFuzzInput("in.yuv");
  const std::filesystem::path input = work.path() / "in.yuv";
  const std::vector<std::string> names = fuzzedOptionNames();
  ASSERT_GT(names.size(), 250u);

  const uint32_t seed = uint32_t(environmentNumber("KEST_FUZZ_SEED", 18));
  const int runs = environmentNumber("KEST_FUZZ_RUNS", KEST_FUZZ_RUNS_PER_SHARD);
  std::mt19937 random(seed * 1000 + uint32_t(GetParam()));
  int encoded = 0;
  int refused = 0;
  for (int i = 0; i < runs; i++)
  {
    const FuzzRun run = drawRun(random, names);
    const std::filesystem::path runDir = work.path() / ("run" + std::to_string(i));
    std::filesystem::create_directory(runDir);
    std::filesystem::current_path(runDir);
    const int status = checkRun(run, input);
    encoded += status == 0 ? 1 : 0;
    refused += status == 1 ? 1 : 0;
    std::filesystem::current_path(work.path());
    if (!HasFailure())
    {
      std::filesystem::remove_all(runDir);
    }
  }
  std::printf("seed %u shard %d: %d runs, %d encoded, %d refused\n", seed, GetParam(), runs, encoded, refused);
}

INSTANTIATE_TEST_SUITE_P(Shards, KestrunFuzzTest, testing::Range(0, SHARDS));
} // namespace

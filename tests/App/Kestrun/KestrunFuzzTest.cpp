// Option fuzzing: short encodes of two 64x64 pictures with one to four options of the table set
// to random values (negative, zero, huge, INT_MIN/INT_MAX, malformed), some on top of settings
// that switch the VUI or SEI messages on; and inter encodes of up to eight 64x64 pictures of a
// fade with random GOP entries, field coding, rate control, weighted prediction, search options
// and lossless coding (KestInterFuzzRuns.h). Every run must either exit 0 with a stream both
// decoders decode without error, picture hashes verified and equal to the reconstruction where
// comparable, or exit 1 with a message; never a crash, a sanitizer report, an assertion or a
// hang. Seeded: seed, shard and run number give each run's options, so a failure names the
// command that repeats it.
#include "KestDecoderCheck.h"
#include "KestInterFuzzRuns.h"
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
#ifndef KEST_INTER_FUZZ_RUNS_PER_SHARD
#define KEST_INTER_FUZZ_RUNS_PER_SHARD 40
#endif
constexpr int SHARDS = 4;
constexpr int INTER_SHARDS = 4;

// KEST_FUZZ_SEED and KEST_FUZZ_RUNS (per shard) explore further from the command line; ctest
// runs the fixed seed. KEST_FUZZ_VERBOSE lists every run with its status and last line.
int environmentNumber(const char* name, int fallback)
{
  const char* value = std::getenv(name);
  return value != nullptr ? std::atoi(value) : fallback;
}
constexpr int RUN_TIMEOUT_SECONDS = 120; // generous for the sanitizer tree; a normal run takes well under a second
constexpr int SIZE = 64;
constexpr int FRAMES = 2;
constexpr int INTER_FRAMES = 8;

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

FuzzRun drawRun(std::mt19937& random, const std::vector<std::string>& names)
{
  FuzzRun run;
  run.configuration = CONFIGURATIONS[random() % CONFIGURATIONS.size()];
  run.frames = FRAMES;
  run.options = CONTEXTS[random() % CONTEXTS.size()]; // context first, then the fuzzed ones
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

// 64x64 pictures cut from the cup sequence.
void writeFuzzInput(const std::string& file, int frames)
{
  const int width = 416;
  const int height = 240;
  ASSERT_TRUE(unpackPictures(testSequencePath("cup_416x240_30fps_16f.yuv.xz"), width, height, frames, "cup.yuv"));
  const std::string cup = readWholeFile("cup.yuv");
  std::ofstream out(file, std::ios::binary);
  const size_t frameBytes = size_t(width) * height * 3 / 2;
  for (int f = 0; f < frames; f++)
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

std::string lastLine(const std::string& output)
{
  const size_t end = output.find_last_not_of("\n");
  if (end == std::string::npos)
  {
    return "";
  }
  const size_t start = output.rfind('\n', end);
  return output.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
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

// Decoded 4:2:0 field pictures of SIZE x SIZE / 2 woven pairwise into the frames they came from.
std::string weaveFields(const std::string& fields, bool topFieldFirst)
{
  const size_t fieldBytes = size_t(SIZE) * SIZE * 3 / 4;
  std::string frames(fields.size(), '\0');
  for (size_t base = 0; base + 2 * fieldBytes <= fields.size(); base += 2 * fieldBytes)
  {
    for (int field = 0; field < 2; field++)
    {
      const int parity = (field == 0) == topFieldFirst ? 0 : 1;
      size_t from = base + size_t(field) * fieldBytes;
      size_t planeStart = base;
      for (const int width : {SIZE, SIZE / 2, SIZE / 2})
      {
        const int fieldRows = width / 2;
        for (int y = 0; y < fieldRows; y++, from += size_t(width))
        {
          frames.replace(planeStart + size_t(2 * y + parity) * size_t(width), size_t(width), fields, from,
                         size_t(width));
        }
        planeStart += size_t(width) * size_t(2 * fieldRows);
      }
    }
  }
  return frames;
}

// A failure-free decode by both decoders, hashes verified; the decoded pictures (fields woven
// into frames) equal to the reconstruction when the run is comparable.
void expectDecodable(const FuzzRun& run, const std::string& command)
{
  ASSERT_TRUE(runChildProcess({"libde265-dec265", "-q", "-o", "dec265.yuv", "str.bin"}, "/dev/null", "dec265.log"))
      << command << "\n" << readWholeFile("dec265.log");
  const auto asFrames = [&run](const std::string& decoded)
  { return run.fields ? weaveFields(decoded, run.topFieldFirst) : decoded; };
  if (run.checkers == Checkers::LIBDE265)
  {
    EXPECT_TRUE(!run.comparable || asFrames(readWholeFile("dec265.yuv")) == readWholeFile("rec.yuv"))
        << command << ": dec265 differs from the reconstruction";
    return;
  }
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
  EXPECT_TRUE(asFrames(readWholeFile("dec265.yuv")) == reconstruction)
      << command << ": dec265 differs from the reconstruction";
  EXPECT_TRUE(asFrames(readWholeFile("ffmpeg.yuv")) == reconstruction)
      << command << ": ffmpeg differs from the reconstruction";
}

// The run's exit status (0 or 1 when it passes).
int checkRun(const FuzzRun& run, const std::filesystem::path& input)
{
  std::vector<std::string> args = intraEncodeArgs(input.string(), SIZE, SIZE, run.frames, 32, "str.bin", "rec.yuv");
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
  if (std::getenv("KEST_FUZZ_VERBOSE") != nullptr)
  {
    std::printf("status %d: %s\n%s\n", status, command.c_str(), lastLine(output).c_str());
  }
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

// Runs drawn by draw from the generator of the seed and shard, each in a folder of its own that
// stays behind when it fails.
template <typename Draw> void runShard(const std::filesystem::path& input, int shard, int runsPerShard, Draw draw)
{
  const uint32_t seed = uint32_t(environmentNumber("KEST_FUZZ_SEED", 18));
  const int runs = environmentNumber("KEST_FUZZ_RUNS", runsPerShard);
  std::mt19937 random(seed * 1000 + uint32_t(shard));
  const std::filesystem::path work = input.parent_path();
  int encoded = 0;
  int refused = 0;
  for (int i = 0; i < runs; i++)
  {
    const FuzzRun run = draw(random);
    const std::filesystem::path runDir = work / ("run" + std::to_string(i));
    std::filesystem::create_directory(runDir);
    std::filesystem::current_path(runDir);
    const int status = checkRun(run, input);
    encoded += status == 0 ? 1 : 0;
    refused += status == 1 ? 1 : 0;
    std::filesystem::current_path(work);
    if (!testing::Test::HasFailure())
    {
      std::filesystem::remove_all(runDir);
    }
  }
  std::printf("seed %u shard %d: %d runs, %d encoded, %d refused\n", seed, shard, runs, encoded, refused);
}

class KestrunFuzzTest : public testing::TestWithParam<int>
{
};

TEST_P(KestrunFuzzTest, RandomOptionValuesGiveADecodableStreamOrAnError)
{
  ASSERT_TRUE(haveDecoderTools());
  ScopedWorkDir work;
  writeFuzzInput("in.yuv", FRAMES);
  const std::vector<std::string> names = fuzzedOptionNames();
  ASSERT_GT(names.size(), 250u);
  runShard(work.path() / "in.yuv", GetParam(), KEST_FUZZ_RUNS_PER_SHARD,
           [&names](std::mt19937& random) { return drawRun(random, names); });
}

INSTANTIATE_TEST_SUITE_P(Shards, KestrunFuzzTest, testing::Range(0, SHARDS));

class KestrunInterFuzzTest : public testing::TestWithParam<int>
{
};

// The input fades to dark, so that weighted prediction finds weights.
TEST_P(KestrunInterFuzzTest, RandomInterCodingGivesADecodableStreamOrAnError)
{
  ASSERT_TRUE(haveDecoderTools());
  ScopedWorkDir work;
  writeFuzzInput("unfaded.yuv", INTER_FRAMES);
  ASSERT_TRUE(runChildProcess({(sourceDir() / "scripts" / "make-fade").string(), "unfaded.yuv", std::to_string(SIZE),
                               std::to_string(SIZE), std::to_string(INTER_FRAMES), "in.yuv", "--gain=1:0.4"}));
  runShard(work.path() / "in.yuv", GetParam(), KEST_INTER_FUZZ_RUNS_PER_SHARD,
           [](std::mt19937& random) { return drawInterRun(random, INTER_FRAMES); });
}

INSTANTIATE_TEST_SUITE_P(Shards, KestrunInterFuzzTest, testing::Range(0, INTER_SHARDS));
} // namespace

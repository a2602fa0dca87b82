// The files a run writes never overwrite its input or one another; a run that fails after it
// started writing leaves no partial bitstream or reconstruction; a signal keeps what was written;
// a training tool that never returns is ended after SVMToolTimeout.
#include "KestDecoderCheck.h"
#include "KestrunProcess.h"

#include "support/ScopedWorkDir.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace kestrun_test;

namespace
{
namespace fs = std::filesystem;

constexpr int SIZE = 64;

// Writes 8-bit 4:2:0 pictures of 64 * 64 * 3 / 2 = 6144 bytes each. The pattern is deterministic
// and shifts by 13 from frame to frame: byte 0 is 0 in frame 0 and 13 in frame 1, and byte 40 of
// frame 0 is 280 % 251 = 29.
void writePictures(const std::string& file, int frames)
{
  std::ofstream out(file, std::ios::binary);
  for (int f = 0; f < frames; f++)
  {
    for (int i = 0; i < SIZE * SIZE * 3 / 2; i++)
    {
      out.put(char((i * 7 + f * 13) % 251));
    }
  }
}

// The extra options go last, so a test's own -i, -b or -o follows the default one. The tests rely
// on the later occurrence taking effect.
std::vector<std::string> encodeArgs(const std::string& input, int frames, const std::vector<std::string>& extra)
{
  std::vector<std::string> args = intraEncodeArgs(input, SIZE, SIZE, frames, 32, "str.bin", "rec.yuv");
  args.push_back("--SVMModelDir=" + (sourceDir() / "models").string());
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

// The message is searched for as a part of standard error, so a case may give only its beginning.
struct CollisionCase
{
  std::vector<std::string> options;
  std::string message;
};

TEST(KestOutputSafetyTest, OutputsNamingTheInputOrEachOtherAreRefusedBeforeAnythingIsWritten)
{
  ScopedWorkDir work;
  writePictures("in.yuv", 2);
  // Named like the file that the base name "sum" leads to in the last case, but filled with
  // pictures so that it can serve as the input there.
  writePictures("sumI.txt", 2);
  fs::create_symlink("in.yuv", "symlink.yuv");
  const std::string original = readWholeFile("in.yuv");
  // The same file is reached through equal names, a leading "./", a symbolic link and a detour
  // over "..", so comparing the option texts alone would miss some of these collisions.
  const std::vector<CollisionCase> cases = {
      {{"--SVMFeatureDumpFile=in.yuv"}, "Error: the output file in.yuv is the input file in.yuv"},
      {{"--SummaryOutFilename=./in.yuv"}, "Error: the output file ./in.yuv is the input file in.yuv"},
      {{"--SVMFeatureDumpFile=symlink.yuv"}, "Error: the output file symlink.yuv is the input file in.yuv"},
      {{"-b", "x.bin", "-o", "x.bin"},
       "Error: the bitstream file x.bin and the reconstruction file x.bin are the same file"},
      {{"-o", "./sub/../rec2.yuv", "--SummaryOutFilename=rec2.yuv"},
       "Error: the reconstruction file ./sub/../rec2.yuv and the summary file rec2.yuv are the same file"},
      {{"--SVMFeatureDumpFile=str.bin"}, "Error: the bitstream file str.bin and the feature dump file str.bin"},
      {{"-i", "sumI.txt", "--SummaryPicFilenameBase=sum"}, "Error: the output file sumI.txt is the input file"},
  };
  // The path ./sub/../rec2.yuv only resolves on disk while the directory sub exists, so it is
  // created before the first run.
  fs::create_directory("sub");
  for (const CollisionCase& c : cases)
  {
    // All cases share one directory. As every run must be refused before writing, a file that
    // appears here points to the case just run, and both possible inputs are compared with their
    // earlier content.
    const std::string sumOriginal = readWholeFile("sumI.txt");
    const ProcessResult result = runKestrun(encodeArgs("in.yuv", 2, c.options), work.path());
    EXPECT_EQ(result.exitStatus, 1) << c.message;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(readWholeFile("in.yuv"), original) << c.message;
    EXPECT_EQ(readWholeFile("sumI.txt"), sumOriginal) << c.message;
    EXPECT_FALSE(fs::exists("str.bin")) << c.message;
    EXPECT_FALSE(fs::exists("rec.yuv")) << c.message;
    EXPECT_FALSE(fs::exists("x.bin")) << c.message;
  }
}

TEST(KestOutputSafetyTest, DevicesMayBeSharedByOutputs)
{
  ScopedWorkDir work;
  writePictures("in.yuv", 1);
  // Bitstream and reconstruction name the same path, which is refused for regular files, but
  // nothing can be overwritten in a device.
  const ProcessResult result = runKestrun(
      encodeArgs("in.yuv", 1, {"-b", "/dev/null", "-o", "/dev/null", "--SummaryOutFilename=/dev/stdout"}), work.path());
  EXPECT_EQ(result.exitStatus, 0) << result.err;
}

// A write error or a file-size limit after writing started: exit 1 and the run's partial
// bitstream and reconstruction are removed; devices stay.
TEST(KestOutputSafetyTest, FailureAfterWritingStartedRemovesTheRunsOutputs)
{
  ScopedWorkDir work;
  writePictures("in.yuv", 4);
  // Opening /dev/full works but writing to it fails with "no space left", so the error comes up
  // only after the run has begun its output. The bitstream must go, while the device node has to
  // survive the cleanup.
  const ProcessResult full = runKestrun(encodeArgs("in.yuv", 4, {"-o", "/dev/full"}), work.path());
  EXPECT_EQ(full.exitStatus, 1);
  EXPECT_NE(full.err.find("Error: cannot write the reconstruction file /dev/full"), std::string::npos) << full.err;
  EXPECT_FALSE(fs::exists("str.bin"));
  EXPECT_TRUE(fs::exists("/dev/full"));

  // 8 blocks of 1 KiB or 512 bytes: less than one 6144-byte reconstructed picture.
  std::vector<std::string> limited = {"sh", "-c", "ulimit -f 8 && exec \"$0\" \"$@\"", kestrunPath()};
  // With sh -c, the first argument after the script becomes $0, here the program, and the rest
  // become $@. The limit survives exec, so it applies to the encoder itself. Four pictures need
  // 24576 bytes, more than the limit allows with either block size.
  const std::vector<std::string> args = encodeArgs("in.yuv", 4, {});
  limited.insert(limited.end(), args.begin(), args.end());
  // Exceeding the limit raises SIGXFSZ, whose default action kills the process without a word. The
  // message expected below therefore requires that the encoder gets a failed write instead.
  EXPECT_FALSE(runChildProcess(limited, "limited.out", "limited.err"));
  EXPECT_NE(readWholeFile("limited.err").find("Error: cannot write the reconstruction file rec.yuv"),
            std::string::npos)
      << readWholeFile("limited.err");
  EXPECT_FALSE(fs::exists("str.bin"));
  EXPECT_FALSE(fs::exists("rec.yuv"));
}

// Ctrl-C keeps the pictures written so far, and they decode.
TEST(KestOutputSafetyTest, SignalKeepsWhatWasWritten)
{
  ASSERT_TRUE(haveDecoderTools());
  ScopedWorkDir work;
  // Enough pictures that the encode should still be running when the bitstream reaches the size
  // waited for below.
  const int frames = 400;
  writePictures("in.yuv", frames);
  const pid_t pid = startKestrun(encodeArgs("in.yuv", frames, {"--SVMFastIntra=0"}), "run.out", "run.out");
  ASSERT_GT(pid, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  std::error_code error;
  const auto written = [&error]() { return fs::exists("str.bin") && fs::file_size("str.bin", error) >= 20000; };
  // Polls until at least 20000 bytes are in the bitstream, so that the signal arrives in the
  // middle of writing. The deadline keeps a stuck encoder from blocking the test for ever.
  while (!written() && std::chrono::steady_clock::now() < deadline)
  {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGINT);
  // The wait has to report -1 for a run ended by the signal; any exit status means that the encode
  // was over too early for the test to show anything.
  EXPECT_EQ(waitForKestrun(pid), -1) << "the run ended before the signal";
  ASSERT_TRUE(fs::exists("str.bin"));
  ASSERT_TRUE(fs::exists("rec.yuv"));
  // Only a nonempty decode is asked for. The reconstruction is not compared, since the signal may
  // cut the two files at different pictures.
  EXPECT_TRUE(runChildProcess({"libde265-dec265", "-q", "-o", "dec.yuv", "str.bin"}, "/dev/null", "/dev/null"));
  EXPECT_GT(fs::file_size("dec.yuv", error), 0u);
}

// A training tool that never returns: ended after SVMToolTimeout, its depth fails with a
// warning and the encode finishes with a stream the decoders decode.
TEST(KestOutputSafetyTest, TrainingToolPastItsTimeoutIsEnded)
{
  ASSERT_TRUE(haveDecoderTools());
  ScopedWorkDir work;
  fs::create_directory("tools");
  std::ofstream("tools/svm-scale") << "#!/bin/sh\nexec svm-scale \"$@\"\n";
  std::ofstream("tools/svm-train") << "#!/bin/sh\nsleep 600\n";
  for (const char* tool : {"tools/svm-scale", "tools/svm-train"})
  {
    // Newly created files have no execute permission, and without it the tools could not be
    // started at all.
    fs::permissions(tool, fs::perms::owner_all);
  }
  // Natural content, so that the training samples hold both labels and svm-train runs.
  ASSERT_TRUE(unpackPictures(testSequencePath("cup_416x240_30fps_16f.yuv.xz"), 416, 240, 5, "cup.yuv"));
  // Built without encodeArgs, which fixes the picture size at 64x64.
  std::vector<std::string> args = intraEncodeArgs("cup.yuv", 416, 240, 5, 32, "str.bin", "rec.yuv");
  for (const std::string& option : {"--SVMModelDir=" + (sourceDir() / "models").string(),
                                    "--SVMToolDir=" + (work.path() / "tools").string(), std::string("--SVMToolTimeout=1")})
  {
    args.push_back(option);
  }
  const auto start = std::chrono::steady_clock::now();
  const ProcessResult result = runKestrun(args, work.path());
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  // The bound covers the whole encode and lies far below the script's sleep of 600 seconds, so
  // waiting for the tool to end by itself would fail here.
  EXPECT_LT(seconds, 60.0);
  EXPECT_NE(result.err.find("failed (svm-train: no end within 1 s, ended)"), std::string::npos) << result.err;
  expectDecodersReproduce("str.bin", "rec.yuv", "yuv420p");
}
} // namespace

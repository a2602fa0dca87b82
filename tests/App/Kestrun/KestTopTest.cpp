// The encode loop of the kestrun program, run as a child process: refused outputs, input files
// that cannot be read, the SVM start-up and a whole encode checked by two independent decoders.
#include "KestrunProcess.h"

#include "support/ScopedWorkDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace kestrun_test;

namespace
{
namespace fs = std::filesystem;

constexpr int WIDTH = 416;
constexpr int HEIGHT = 240;
// 416 x 240 luma bytes plus two chroma planes of a quarter each: 99840 + 2 x 24960 = 149760 bytes
// for an 8-bit 4:2:0 picture.
constexpr size_t FRAME_BYTES = size_t(WIDTH) * HEIGHT * 3 / 2;

// Runs a program found on PATH (or given by path) without a shell; standard output goes to
// outFile, standard error to errFile. The exit status, -1 when it did not run or exit normally.
int runProgram(const std::vector<std::string>& args, const fs::path& workDir, const fs::path& outFile,
               const fs::path& errFile)
{
  // posix_spawnp takes pointers to non-const characters, so the arguments are copied. argv points
  // into these copies, which must neither move nor be resized before the call.
  std::vector<std::string> argvStrings = args;
  std::vector<char*> argv;
  for (std::string& arg : argvStrings)
  {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With an empty standard input the child cannot wait for the terminal.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The child inherits the working directory at the spawn, so this process moves there for the
  // call and then back. The directory is shared by the whole process, so no other thread may
  // depend on it meanwhile. A relative outFile or errFile is opened in the child and so resolves
  // against workDir.
  const fs::path previous = fs::current_path();
  fs::current_path(workDir);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  fs::current_path(previous);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0)
  {
    return -1;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal has no exit status and gives -1, so a crash cannot pass for a status
  // the tests expect.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Writes whole pictures only. The i / WIDTH term is what makes pictures differ: 149760 x 7 is a
// multiple of 256, so without it each picture would repeat the first. With it, picture 0 starts
// with byte 0 and picture 1 with 360 & 0xff = 104.
void writeFrames(const fs::path& file, int frames)
{
  std::ofstream out(file, std::ios::binary);
  for (size_t i = 0; i < FRAME_BYTES * size_t(frames); i++)
  {
    out.put(char((i * 7 + i / WIDTH) & 0xff));
  }
}

// Looks only at the folder itself, not below it.
bool anyTrainingSampleFile(const fs::path& dir)
{
  for (int depth = 0; depth < 4; depth++)
  {
    if (fs::exists(dir / ("ONTrain_result_" + std::to_string(depth) + ".txt")))
    {
      return true;
    }
  }
  return false;
}

class KestTopTest : public testing::Test
{
protected:
  // The intra configuration on a 416x240 source at 30 pictures per second, then the extra
  // arguments; run in the temporary working directory.
  ProcessResult encode(const std::vector<std::string>& extra)
  {
    std::vector<std::string> args = {"-c",         (sourceDir() / "cfg/encoder_intra.cfg").string(),
                                     "-wdt",       std::to_string(WIDTH),
                                     "-hgt",       std::to_string(HEIGHT),
                                     "-fr",        "30",
                                     "--Level=2.1"};
    // Input, picture count and output names are not among the fixed arguments, so a test passes
    // those it needs in extra.
    args.insert(args.end(), extra.begin(), extra.end());
    return runKestrun(args, m_workDir.path());
  }

  ScopedWorkDir m_workDir;
};
} // namespace

TEST_F(KestTopTest, OutputsNamingTheInputAreRefusedBeforeAnythingIsWritten)
{
  writeFrames(m_workDir.path() / "in.yuv", 1);
  // A hard link has a name of its own but shares the data of in.yuv, so comparing names or
  // resolved paths would not find this clash; the identity of the file has to be compared.
  fs::create_hard_link(m_workDir.path() / "in.yuv", m_workDir.path() / "link.yuv");
  // Opening an output truncates it, so comparing the contents afterwards shows whether the input
  // was opened for writing. That covers link.yuv as well.
  const std::string original = readWholeFile(m_workDir.path() / "in.yuv");
  struct Case
  {
    std::vector<std::string> args;
    std::string output;
  };
  const std::vector<Case> cases = {
      {{"-b", "./in.yuv", "-o", "rec.yuv", "--SVMFastIntra=0"}, "./in.yuv"},
      {{"-b", "out.265", "-o", "link.yuv", "--SVMFastIntra=0"}, "link.yuv"},
      // Checked before the SVM start-up opens its sample files.
      {{"-b", "../" + m_workDir.path().filename().string() + "/in.yuv", "--SVMFastIntra=1"},
       "../" + m_workDir.path().filename().string() + "/in.yuv"},
  };
  for (const Case& c : cases)
  {
    std::vector<std::string> args = {"-i", "in.yuv", "-f", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessResult result = encode(args);
    EXPECT_EQ(result.exitStatus, 1) << c.output;
    // The message repeats the output name as it was given, not in a normalised form.
    EXPECT_NE(result.err.find("Error: the output file " + c.output + " is the input file in.yuv\n"), std::string::npos)
        << result.err;
    EXPECT_EQ(readWholeFile(m_workDir.path() / "in.yuv"), original) << c.output;
    // The other output of the pair, which does not clash, must not be created either.
    EXPECT_FALSE(fs::exists(m_workDir.path() / "rec.yuv")) << c.output;
    EXPECT_FALSE(fs::exists(m_workDir.path() / "out.265")) << c.output;
    EXPECT_FALSE(anyTrainingSampleFile(m_workDir.path())) << c.output;
  }
}

TEST_F(KestTopTest, UnusableInputOrReconstructionFileEndsWithStatus1AndLeavesTheBitstreamFileAlone)
{
  // On Linux a folder can be opened for reading and fails only at the first read, so this case
  // gets past the open and reaches the message about picture 0.
  fs::create_directory(m_workDir.path() / "folder.yuv");
  writeFrames(m_workDir.path() / "in.yuv", 1);
  struct Case
  {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"-i", "missing.yuv"}, "failed to open Input YUV file"},
      {{"-i", "folder.yuv"}, "Error: cannot read picture 0 of the input file folder.yuv\n"},
      {{"-i", "in.yuv", "-o", "no/such/folder/rec.yuv"}, "failed to write reconstructed YUV file"},
  };
  for (const Case& c : cases)
  {
    // Written anew in each round. Opening the bitstream file too early would truncate it and lose
    // this text.
    std::ofstream(m_workDir.path() / "out.265") << "previous";
    std::vector<std::string> args = {"-b", "out.265", "-f", "2", "--SVMFastIntra=0"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessResult result = encode(args);
    EXPECT_EQ(result.exitStatus, 1) << c.args[1];
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(readWholeFile(m_workDir.path() / "out.265"), "previous") << c.args[1];
    EXPECT_FALSE(anyTrainingSampleFile(m_workDir.path())) << c.args[1];
  }
}

TEST_F(KestTopTest, SvmStartUpNeedsEveryOfflineFileUnlessSvmFastIntraIsOff)
{
  // Without --SVMFastIntra the shortcut is on. The input is missing too, but its message must not
  // appear, which shows that the SVM start-up comes first and ends the run.
  const ProcessResult withoutModels = encode({"-i", "missing.yuv", "-b", "out.265", "-f", "1"});
  EXPECT_EQ(withoutModels.exitStatus, 1);
  // Two different files are named in one run: the start-up goes on after the first missing file
  // and reports the others as well. With no folder given, the names carry no prefix.
  EXPECT_NE(withoutModels.err.find("Error: cannot load the SVM model model21.txt\n"), std::string::npos);
  EXPECT_NE(withoutModels.err.find("Error: cannot read the SVM range file scale-para0.txt\n"), std::string::npos);
  EXPECT_NE(withoutModels.err.find("Can not load models\n"), std::string::npos);
  EXPECT_EQ(withoutModels.err.find("failed to open Input YUV file"), std::string::npos);
  EXPECT_FALSE(anyTrainingSampleFile(m_workDir.path()));

  const ProcessResult folderNamed = encode({"-i", "missing.yuv", "-f", "1", "--SVMModelDir=models"});
  EXPECT_NE(folderNamed.err.find("Error: cannot load the SVM model models/model00.txt\n"), std::string::npos);

  // Off: no model or range file is looked for and no sample file is created; the run goes on
  // to the input file.
  const ProcessResult off = encode({"-i", "missing.yuv", "-b", "out.265", "-f", "1", "--SVMFastIntra=0"});
  EXPECT_EQ(off.exitStatus, 1);
  EXPECT_EQ(off.err.find("Can not load models"), std::string::npos);
  EXPECT_NE(off.err.find("failed to open Input YUV file"), std::string::npos);
  EXPECT_FALSE(anyTrainingSampleFile(m_workDir.path()));
  // The missing input ends the run before the bitstream file is created.
  EXPECT_FALSE(fs::exists(m_workDir.path() / "out.265"));
}

TEST_F(KestTopTest, ShortInputIsFlushedAndCountedAsRead)
{
  // Five pictures also make the encoder reuse its picture buffers (it keeps GOPSize + 2 + DPB
  // size of them, four here).
  writeFrames(m_workDir.path() / "in.yuv", 5);
  // Eight pictures are asked for and five exist; the run must still succeed, with the counts below
  // following the five.
  const ProcessResult result =
      encode({"-i", "in.yuv", "-b", "out.265", "-o", "rec.yuv", "-f", "8", "--SVMFastIntra=0"});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const std::vector<std::string> pictures = linesStartingWith(result.out, "POC ");
  ASSERT_EQ(pictures.size(), 5u);
  for (size_t poc = 0; poc < pictures.size(); poc++)
  {
    // The space after the number completes the match, so 1 would not be taken for 10. The padding
    // shown fits numbers of one digit.
    EXPECT_EQ(pictures[poc].rfind("POC    " + std::to_string(poc) + " ", 0), 0u) << pictures[poc];
  }
  EXPECT_EQ(fs::file_size(m_workDir.path() / "rec.yuv"), 5 * FRAME_BYTES);
  const std::string stream = readWholeFile(m_workDir.path() / "out.265");
  const std::vector<std::string> rate = linesStartingWith(result.out, "Bytes written to file: ");
  ASSERT_EQ(rate.size(), 1u);
  // Five pictures at 30 per second: bytes x 8 / (5 / 30) / 1000 kbps.
  char expected[128];
  // The factor 0.008 is 8 bits / 1000. A stream of 10000 bytes gives 80 / (5 / 30) = 480.000 kbps;
  // dividing by the eight pictures requested would give 300.000.
  std::snprintf(expected, sizeof(expected), "Bytes written to file: %zu (%.3f kbps)", stream.size(),
                stream.size() * 0.008 / (5.0 / 30.0));
  EXPECT_EQ(rate[0], expected);
  EXPECT_EQ(linesStartingWith(result.out, " Total Time: ").size(), 1u);
  EXPECT_FALSE(anyTrainingSampleFile(m_workDir.path()));
}

TEST_F(KestTopTest, IntraStreamDecodesToTheReconstructionInBothDecoders)
{
  const fs::path source = testSequencePath("meadow_416x240_30fps_16f.yuv.xz");
  const std::string xz = findOnPath({"xz"});
  const std::string dec265 = findOnPath({"dec265", "libde265-dec265"});
  const std::string ffmpeg = findOnPath({"ffmpeg"});
  KEST_REQUIRE(fs::exists(source), "test sequence " << source);
  KEST_REQUIRE(!xz.empty() && !dec265.empty() && !ffmpeg.empty(), "xz, dec265 or ffmpeg on PATH");
  const fs::path dir = m_workDir.path();
  // xz -dc writes the unpacked data to standard output, which runProgram directs into meadow.yuv.
  ASSERT_EQ(runProgram({xz, "-dc", source.string()}, dir, dir / "meadow.yuv", dir / "xz.err"), 0);

  // Called directly rather than through encode(), so this run does not get the fixed --Level=2.1.
  const ProcessResult result =
      runKestrun({"-c", (sourceDir() / "cfg/encoder_intra.cfg").string(), "-i", "meadow.yuv", "-wdt", "416", "-hgt",
                  "240", "-fr", "30", "-f", "2", "-q", "32", "-b", "out.265", "-o", "rec.yuv", "--SVMFastIntra=0"},
                 dir);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const std::string recon = readWholeFile(dir / "rec.yuv");
  ASSERT_EQ(recon.size(), 2 * FRAME_BYTES);
  const std::string stream = readWholeFile(dir / "out.265");
  // The first NAL unit (the VPS) carries a 4-byte start code.
  ASSERT_GE(stream.size(), 6u);
  // The length 6 is needed because the literal begins with zero bytes and would otherwise make an
  // empty string. In the header byte 0x40 the NAL unit type is (0x40 >> 1) & 0x3f = 32, the VPS.
  EXPECT_EQ(stream.substr(0, 6), std::string("\0\0\0\1\x40\x01", 6));
  EXPECT_FALSE(anyTrainingSampleFile(dir));

  ASSERT_EQ(runProgram({dec265, "-q", "-o", "dec.yuv", "out.265"}, dir, dir / "dec265.out", dir / "dec265.err"), 0)
      << readWholeFile(dir / "dec265.err");
  // Compared inside EXPECT_TRUE, so that a failure does not print 299520 bytes of picture data
  // twice.
  EXPECT_TRUE(readWholeFile(dir / "dec.yuv") == recon) << "dec265 output differs from the reconstruction";

  // The option crccheck makes ffmpeg verify the picture checksums carried in the stream, and the
  // debug level makes it log the successful ones. Both have to stand before -i to act on the
  // decoder of this input.
  ASSERT_EQ(runProgram({ffmpeg, "-nostdin", "-threads", "1", "-y", "-v", "debug", "-err_detect", "crccheck", "-i",
                        "out.265", "-f", "rawvideo", "dec2.yuv"},
                       dir, dir / "ffmpeg.out", dir / "ffmpeg.err"),
            0);
  EXPECT_TRUE(readWholeFile(dir / "dec2.yuv") == recon) << "ffmpeg output differs from the reconstruction";
  const std::string log = readWholeFile(dir / "ffmpeg.err");
  // These lines must be present: the absence of a mismatch, checked below, would also hold if no
  // checksum had been verified at all.
  const std::vector<std::string> checks = {"Verifying checksum for frame with POC 0: plane 0 - correct",
                                           "Verifying checksum for frame with POC 1: plane 0 - correct"};
  for (const std::string& check : checks)
  {
    EXPECT_NE(log.find(check), std::string::npos) << check;
  }
  EXPECT_EQ(log.find("mismatch"), std::string::npos);
  EXPECT_EQ(log.find("Incorrect"), std::string::npos);
}

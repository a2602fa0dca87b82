// Whole shortcut-on runs of the program: the online training files live in a private folder per
// run in the system temp folder, so runs side by side in one working directory give exactly the
// streams they give alone, and nothing of the training is left behind, also after an error exit
// or a signal that ends the run.
// At 8 bits the streams and feature dumps stay those of the shipped models before the features
// were made independent of the bit depth.
#include "KestrunProcess.h"

#include "support/ScopedWorkDir.h"
#include "support/TestData.h"

#include "TLibEncoder/TEncChildProcess.h"
#include "TLibEncoder/TEncMD5.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

using namespace kestrun_test;

namespace
{
namespace fs = std::filesystem;

struct Encode
{
  const char* sequence; // in the shared test data
  int width;
  int height;
  int frames; // beyond the training pictures (4 below a width of 500, 3 below 1000)
  int qp;
};

// The first pictures of a test sequence as a raw file in the working directory.
void unpack(const Encode& e, const std::string& yuv)
{
  const fs::path source = testSequencePath(e.sequence);
  ASSERT_TRUE(fs::exists(source)) << source << " (KEST_TESTDATA)";
  ASSERT_TRUE(runChildProcess({"xz", "-dc", source.string()}, yuv));
  fs::resize_file(yuv, size_t(e.width) * e.height * 3 / 2 * e.frames);
}

std::vector<std::string> shortcutArgs(const Encode& e, const std::string& yuv, const std::string& stream)
{
  std::vector<std::string> args = intraEncodeArgs(yuv, e.width, e.height, e.frames, e.qp, stream, "");
  args.insert(args.end(), {"--SVMFastIntra=1", "--SVMModelDir=" + (sourceDir() / "models").string()});
  return args;
}

std::string md5Of(const std::string& bytes)
{
  MD5 md5;
  md5.update(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  uint8_t digest[MD5_DIGEST_LENGTH];
  md5.finalize(digest);
  std::string hex;
  for (const uint8_t b : digest)
  {
    char pair[3];
    std::snprintf(pair, sizeof(pair), "%02x", b);
    hex += pair;
  }
  return hex;
}

std::set<std::string> filesIn(const fs::path& dir)
{
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

// Runs every test with TMPDIR naming a fresh folder, so that what a run leaves there shows.
class KestSvmShortcutRunTest : public testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fs::exists(kestrunPath())) << kestrunPath();
    ASSERT_FALSE(sourceDir().empty());
    if (const char* previous = std::getenv("TMPDIR"))
      m_previousTmpDir = previous;
    fs::create_directory(m_tmp);
    setenv("TMPDIR", m_tmp.c_str(), 1);
  }
  void TearDown() override
  {
    if (m_previousTmpDir.empty())
      unsetenv("TMPDIR");
    else
      setenv("TMPDIR", m_previousTmpDir.c_str(), 1);
  }

  ScopedWorkDir m_workDir;
  const fs::path m_tmp = m_workDir.path() / "tmp";
  std::string m_previousTmpDir;
};
} // namespace

TEST_F(KestSvmShortcutRunTest, ConcurrentRunsInOneFolderGiveTheirOwnStreamsAndLeaveNoTrainingFile)
{
  // Different content and QPs: runs that read each other's samples would train other machines.
  const Encode encodes[2] = {{"cup_416x240_30fps_16f.yuv.xz", 416, 240, 6, 27},
                             {"meadow_416x240_30fps_16f.yuv.xz", 416, 240, 6, 37}};
  const fs::path run = m_workDir.path() / "run";
  fs::create_directory(run);
  std::string alone[2];
  for (int i = 0; i < 2; i++)
  {
    const std::string yuv = "in" + std::to_string(i) + ".yuv";
    ASSERT_NO_FATAL_FAILURE(unpack(encodes[i], (run / yuv).string()));
    const ProcessResult result = runKestrun(shortcutArgs(encodes[i], yuv, "alone.265"), run);
    ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;
    EXPECT_EQ(result.out.find("optimization finished"), std::string::npos) << result.out;
    alone[i] = readWholeFile(run / "alone.265");
    ASSERT_FALSE(alone[i].empty());
  }
  fs::remove(run / "alone.265");

  fs::current_path(run);
  pid_t pids[2];
  for (int i = 0; i < 2; i++)
  {
    const std::string log = (m_workDir.path() / ("log" + std::to_string(i) + ".txt")).string();
    pids[i] = startKestrun(shortcutArgs(encodes[i], "in" + std::to_string(i) + ".yuv", "s" + std::to_string(i) + ".265"),
                           log, log);
  }
  for (int i = 0; i < 2; i++)
  {
    EXPECT_EQ(waitForKestrun(pids[i]), 0) << readWholeFile(m_workDir.path() / ("log" + std::to_string(i) + ".txt"));
  }
  fs::current_path(m_workDir.path());
  for (int i = 0; i < 2; i++)
  {
    EXPECT_TRUE(readWholeFile(run / ("s" + std::to_string(i) + ".265")) == alone[i]) << encodes[i].sequence;
  }
  EXPECT_EQ(filesIn(run), (std::set<std::string>{"in0.yuv", "in1.yuv", "s0.265", "s1.265"}));
  EXPECT_TRUE(filesIn(m_tmp).empty());
}

TEST_F(KestSvmShortcutRunTest, AnErrorExitRemovesTheTrainingFolder)
{
  const Encode e = {"cup_416x240_30fps_16f.yuv.xz", 416, 240, 1, 37};
  ASSERT_NO_FATAL_FAILURE(unpack(e, (m_workDir.path() / "in.yuv").string()));
  // The bitstream file is opened after the start-up has made the folder.
  const ProcessResult result = runKestrun(shortcutArgs(e, "in.yuv", "no-such-folder/s.265"), m_workDir.path());
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.err.find("failed to open bitstream file"), std::string::npos) << result.err;
  EXPECT_TRUE(filesIn(m_tmp).empty());
  EXPECT_EQ(filesIn(m_workDir.path()), (std::set<std::string>{"in.yuv", "tmp"}));
}

TEST_F(KestSvmShortcutRunTest, ASignalThatEndsTheRunRemovesTheTrainingFolder)
{
  const Encode e = {"cup_416x240_30fps_16f.yuv.xz", 416, 240, 16, 22};
  ASSERT_NO_FATAL_FAILURE(unpack(e, (m_workDir.path() / "in.yuv").string()));
  for (const int signal : {SIGHUP, SIGINT, SIGTERM})
  {
    SCOPED_TRACE("signal " + std::to_string(signal));
    const std::string log = (m_workDir.path() / "log.txt").string();
    const pid_t pid = startKestrun(shortcutArgs(e, "in.yuv", "s.265"), log, log);
    ASSERT_GT(pid, 0);
    // The last file the start-up creates, after the clean-up is in place.
    bool started = false;
    for (int wait = 0; wait < 2000 && !started; wait++)
    {
      for (const fs::directory_entry& entry : fs::directory_iterator(m_tmp))
        started = started || fs::exists(entry.path() / "ONTrain_result_3.txt");
      if (!started)
        usleep(5000);
    }
    EXPECT_TRUE(started) << readWholeFile(log);
    kill(pid, signal);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_TRUE(filesIn(m_tmp).empty());
  }
}

// Streams (and feature dumps) of commit 6fbf2c8 with the models shipped then: the shortcut with
// its training and online pictures, and the full search writing the feature dump.
TEST_F(KestSvmShortcutRunTest, EightBitStreamsAndFeatureDumpsAreUnchanged)
{
  struct Case
  {
    Encode encode;
    bool dump; // full search with SVMFeatureDumpFile, else the shortcut
    const char* streamMd5;
    const char* dumpMd5;
  };
  const Case cases[] = {
      {{"cup_416x240_30fps_16f.yuv.xz", 416, 240, 6, 22}, false, "09641167677b7c3e0a9c137be9324224", ""},
      {{"cup_416x240_30fps_16f.yuv.xz", 416, 240, 6, 37}, false, "7c28b587b0cfb8a60860facd096fe9e4", ""},
      {{"meadow_416x240_30fps_16f.yuv.xz", 416, 240, 6, 27}, false, "a0baf52fd942c2e4b6e7723262fb4567", ""},
      {{"vtest_416x240_10fps_16f.yuv.xz", 416, 240, 6, 32}, false, "d0815f79976d2f0f2ca9d654ae5cea4c", ""},
      {{"ladybird_832x480_30fps_8f.yuv.xz", 832, 480, 4, 32}, false, "48919721cc91adf7d96bbfd0dc63c5e9", ""},
      {{"cup_416x240_30fps_16f.yuv.xz", 416, 240, 2, 32}, true, "6662f49df51c9bf488a5fdadb2be4b7d",
       "2f3bba31f9853d6c15dc9cc1cd5c7203"},
      {{"ladybird_832x480_30fps_8f.yuv.xz", 832, 480, 1, 22}, true, "6dcedaf4a4bcfd7aefcffed2e0332399",
       "79747a444de8b1c0a3f7fca3510fdd58"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.encode.sequence) + " QP " + std::to_string(c.encode.qp) + (c.dump ? " dump" : ""));
    ASSERT_NO_FATAL_FAILURE(unpack(c.encode, (m_workDir.path() / "in.yuv").string()));
    std::vector<std::string> args = shortcutArgs(c.encode, "in.yuv", "s.265");
    if (c.dump)
      args.insert(args.end(), {"--SVMFastIntra=0", "--SVMFeatureDumpFile=dump.txt"});
    const ProcessResult result = runKestrun(args, m_workDir.path());
    ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;
    EXPECT_EQ(md5Of(readWholeFile(m_workDir.path() / "s.265")), c.streamMd5);
    if (c.dump)
    {
      EXPECT_EQ(md5Of(readWholeFile(m_workDir.path() / "dump.txt")), c.dumpMd5);
    }
  }
}

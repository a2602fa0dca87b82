/*
 * Tests online training from sample files to loaded machines, and the child process runner on its
 * own. The training tests write one sample file per depth, run the real svm-scale and svm-train or
 * scripts wrapped around them, and then look at the global machines and at the captured output. A
 * depth that fails or lacks one of the labels must leave its online machine null without stopping
 * the other depths. Since models, sample files and the done flag are globals, tests reset what
 * they depend on and free the machines between runs.
 */
#include "TLibEncoder/TEncChildProcess.h"
#include "TLibEncoder/TEncSvmFeatures.h"
#include "TLibEncoder/TEncSvmState.h"
#include "TLibEncoder/TEncSvmTraining.h"
#include "TLibEncoder/TEncSvmTrainingFolder.h"

#include "support/ScopedWorkDir.h"
#include "support/TestData.h"

#include <libsvm/svm.h>

#include <gtest/gtest.h>

#include <array>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// Sample files as the sample writer leaves them, per depth: 0 both labels, 1 or -1 only that one,
// 2 no sample.
void writeSampleFiles(const std::array<int, SVM_NUM_DEPTHS>& labels = {0, 0, 0, 0})
{
  for (int d = 0; d < SVM_NUM_DEPTHS; d++)
  {
    std::ofstream out(svmTrainingFile("ONTrain_result_" + std::to_string(d) + ".txt"));
    // Value 2 still creates the file but leaves it empty, so the depth has a file without samples.
    for (int i = 0; i < (labels[d] == 2 ? 0 : 40); i++)
    {
      const int label = labels[d] != 0 ? labels[d] : i % 2 ? 1 : -1;
      out << label << ", 1:" << 100 * (i % 7) + 50 * label << ".00 2:" << i % 5 << ".25 3:" << 30 + i
          << ".00 4:" << 2 + i % 3 << ".00\n";
    }
  }
}

// A folder with svm-scale and svm-train that run the real tools, except as the script says.
std::string fakeTools(const std::string& scaleBody, const std::string& trainBody)
{
  std::filesystem::create_directory("tools");
  const std::pair<const char*, std::string> tools[] = {{"svm-scale", scaleBody}, {"svm-train", trainBody}};
  for (const auto& [name, body] : tools)
  {
    const std::string path = std::string("tools/") + name;
    // The temporary stream closes at the end of this statement. A script still open for writing
    // could not be executed.
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    // A new file has no execute permission, and without it the tool could not be started.
    chmod(path.c_str(), 0755);
  }
  return (std::filesystem::current_path() / "tools").string();
}

std::string stderrOf(const std::function<void()>& run)
{
  // GoogleTest captures at the file descriptor, so what a child process writes to an inherited
  // stderr would show up too. Only one stderr capture can be active, so calls must not nest.
  testing::internal::CaptureStderr();
  run();
  return testing::internal::GetCapturedStderr();
}

class SvmTrainingTest : public testing::Test
{
protected:
  void SetUp() override
  {
    KEST_REQUIRE(onPath("svm-scale") && onPath("svm-train"), "svm-scale or svm-train (libsvm-tools) on PATH");
    ASSERT_TRUE(createSvmTrainingFolder());
  }
  // Runs even if SetUp stopped early. Freeing sets each pointer to null and skips null ones, so no
  // machine reaches the next test.
  void TearDown() override
  {
    for (svm_model*& m : g_onlineSvmModels)
      svm_free_and_destroy_model(&m);
    removeSvmTrainingFolder();
  }
  // As a member it exists before SetUp and until after TearDown, so relative file names in both
  // refer to this directory.
  ScopedWorkDir m_dir;
};
} // namespace

TEST_F(SvmTrainingTest, TrainsAndLoadsOneMachinePerDepth)
{
  writeSampleFiles();
  // Training has to replace this leftover; loading it as it is would give no machine.
  std::ofstream(svmTrainingFile("ONmodel1.txt")) << "stale model of an earlier run\n";
  // Stands for a sample file the encoder still has open when training starts.
  g_trainingSampleFiles[0] = std::fopen("sample-being-written.txt", "w");
  testing::internal::CaptureStdout();
  // With an empty folder the tools are those on PATH, which SetUp has checked for.
  const std::string err = stderrOf([] { trainOnlineSvms(""); });
  // svm-train's progress ("*", "optimization finished") is no output of ours.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(err, "");
  EXPECT_EQ(g_trainingSampleFiles[0], nullptr); // closed before the tools run
  for (int d = 0; d < SVM_NUM_DEPTHS; d++)
  {
    EXPECT_NE(g_onlineSvmModels[d], nullptr) << d;
    EXPECT_TRUE(g_onlineFeaturePresent[d][0]);
    // Feature 4 may be missing, but if it is present its range must have two different ends.
    EXPECT_FALSE(g_onlineFeaturePresent[d][3] && g_onlineFeatureRange[d][3][0] == g_onlineFeatureRange[d][3][1]);
  }
}

TEST_F(SvmTrainingTest, FailedDepthsKeepTheirOfflineMachinesOnly)
{
  writeSampleFiles();
  // Each case holds the two script bodies and a part of the expected warning. The patterns on "$*"
  // pick out depth 2 by its file name, and "for m; do :; done" leaves the last argument, the model
  // path, in m. The failures go from a bad exit status through an empty or absent model to damaged
  // model and range files.
  const struct
  {
    const char* scale;
    const char* train;
    const char* warning;
  } cases[] = {
      {"exit 3", "exec svm-train \"$@\"", "failed (svm-scale)"},
      {"exec svm-scale \"$@\"", "case \"$*\" in *ONmodel2.txt) exit 1;; esac; exec svm-train \"$@\"",
       "failed (svm-train)"},
      {"exec svm-scale \"$@\"", "case \"$*\" in *ONmodel2.txt) for m; do :; done; : > \"$m\"; exit 0;; esac; exec svm-train \"$@\"",
       "failed (model file"},
      {"exec svm-scale \"$@\"", "case \"$*\" in *ONmodel2.txt) exit 0;; esac; exec svm-train \"$@\"",
       "failed (model file"},
      {"svm-scale \"$@\"; s=$?; case \"$*\" in *ONscale-para2.txt*) echo x > \"$2\";; esac; exit $s",
       "exec svm-train \"$@\"", "failed (range file"},
      // Models LIBSVM's loader would crash on, and a range file with an index beyond the features.
      {"exec svm-scale \"$@\"",
       "for m; do :; done; svm-train \"$@\" || exit; case \"$m\" in *ONmodel2.txt) sed -i 's/^total_sv .*/total_sv -5/' "
       "\"$m\";; esac",
       "failed (model file: total_sv must be"},
      {"exec svm-scale \"$@\"",
       "for m; do :; done; svm-train \"$@\" || exit; case \"$m\" in *ONmodel2.txt) sed -i 's/^nr_sv .*/nr_sv 1 "
       "99999/' \"$m\";; esac",
       "failed (model file: nr_sv does not sum to total_sv"},
      {"svm-scale \"$@\"; s=$?; case \"$*\" in *ONscale-para2.txt*) echo '99 0 1' >> \"$2\";; esac; exit $s",
       "exec svm-train \"$@\"", "failed (range file: the line \"99 0 1\""},
  };
  // The sample files written once above serve all cases, as training leaves them in place.
  for (const auto& c : cases)
  {
    std::filesystem::remove_all("tools");
    const std::string tools = fakeTools(c.scale, c.train);
    const std::string err = stderrOf([&] { trainOnlineSvms(tools); });
    EXPECT_NE(err.find(c.warning), std::string::npos) << c.train << "\n" << err;
    EXPECT_NE(err.find("depth 2"), std::string::npos) << err;
    EXPECT_EQ(g_onlineSvmModels[2], nullptr);
    // "exit 3" breaks scaling at every depth, so depth 0 has no machine either. The other cases
    // harm depth 2 alone, and depth 0 must still be trained.
    if (std::string(c.scale) == "exit 3")
      EXPECT_EQ(g_onlineSvmModels[0], nullptr);
    else
      EXPECT_NE(g_onlineSvmModels[0], nullptr);
    // Otherwise a machine from this case could pass for the next one's result.
    for (svm_model*& m : g_onlineSvmModels)
      svm_free_and_destroy_model(&m);
  }
}

TEST_F(SvmTrainingTest, ADepthWithoutBothLabelsIsSkippedWithOnePlainWarning)
{
  // Depth 0 has only unsplit samples, depth 1 only split ones, depth 2 none, and depth 3 both
  // labels.
  writeSampleFiles({-1, 1, 2, 0});
  testing::internal::CaptureStdout();
  const std::string err = stderrOf([] { trainOnlineSvms(""); });
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // Comparing the whole text shows that each skipped depth gives one line and that depth 3 gives
  // none.
  EXPECT_EQ(err, "online training of depth 0 skipped: all samples are not split\n"
                 "online training of depth 1 skipped: all samples are split\n"
                 "online training of depth 2 skipped: no samples\n");
  EXPECT_EQ(g_onlineSvmModels[0], nullptr);
  EXPECT_EQ(g_onlineSvmModels[1], nullptr);
  EXPECT_EQ(g_onlineSvmModels[2], nullptr);
  EXPECT_NE(g_onlineSvmModels[3], nullptr);
}

TEST_F(SvmTrainingTest, AFailingToolIsQuotedInTheWarningAndKeptOutOfOurOutput)
{
  writeSampleFiles();
  // At depth 1 the script prints progress to stdout and a reason to stderr; only the reason may
  // appear, inside the warning.
  const std::string tools =
      fakeTools("exec svm-scale \"$@\"", "case \"$*\" in *ONmodel1.txt) echo '*'; echo 'cannot train: out of memory' >&2; "
                                         "exit 1;; esac; exec svm-train \"$@\"");
  testing::internal::CaptureStdout();
  const std::string err = stderrOf([&] { trainOnlineSvms(tools); });
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(err, "Warning: online SVM training of depth 1 failed (svm-train: cannot train: out of memory); the depth "
                 "keeps its offline machines only\n");
  EXPECT_EQ(g_onlineSvmModels[1], nullptr);
  EXPECT_NE(g_onlineSvmModels[2], nullptr);
}

TEST_F(SvmTrainingTest, RunsOnceAtTheFirstPictureAfterTheTrainingPictures)
{
  writeSampleFiles();
  g_numTrainingPictures = 2;
  // The flag is global and may be set from an earlier training, which would keep this one from
  // running.
  g_onlineSvmTrainingDone = false;
  // With two training pictures, indexes 0 and 1 still collect samples. Index 2 triggers training,
  // and asking again for the same index must not repeat it.
  EXPECT_FALSE(trainOnlineSvmsIfDue(1, ""));
  EXPECT_TRUE(trainOnlineSvmsIfDue(2, ""));
  EXPECT_FALSE(trainOnlineSvmsIfDue(2, ""));
}

TEST_F(SvmTrainingTest, RandomAccessCodingOrderTrainsOnTheFirstPicturesCoded)
{
  // A hierarchical GOP of 8 after the first intra picture codes its pictures out of POC order.
  const std::vector<int> codingOrder = {0, 8, 4, 2, 1, 3, 6, 5, 7, 16, 12, 10, 9, 11, 14, 13, 15};
  for (const int trainingPictures : {1, 2, 4, 9})
  {
    // Each round starts as a new encode would: nothing trained, no machines, fresh samples and an
    // open sample file.
    g_numTrainingPictures = trainingPictures;
    g_onlineSvmTrainingDone = false;
    for (svm_model*& m : g_onlineSvmModels)
      svm_free_and_destroy_model(&m);
    writeSampleFiles();
    g_trainingSampleFiles[0] = std::fopen("samples-0.txt", "w");

    std::vector<int> training;
    std::vector<int> trainedAt;
    std::vector<int> online;
    for (size_t c = 0; c < codingOrder.size(); c++)
    {
      const uint32_t codingIndex = uint32_t(c);
      // This check precedes the training call and the one below follows it, so the picture that
      // triggers training must already find the file closed and can use the new machines.
      if (isSvmTrainingPicture(codingIndex))
      {
        training.push_back(codingOrder[c]);
        EXPECT_NE(g_trainingSampleFiles[0], nullptr) << trainingPictures << " POC " << codingOrder[c];
      }
      if (trainOnlineSvmsIfDue(codingIndex, ""))
        trainedAt.push_back(codingOrder[c]);
      if (!isSvmTrainingPicture(codingIndex))
      {
        EXPECT_EQ(g_trainingSampleFiles[0], nullptr) << trainingPictures << " POC " << codingOrder[c];
        if (g_onlineSvmModels[0] != nullptr)
          online.push_back(codingOrder[c]);
      }
    }
    // With four training pictures, POCs 0, 8, 4 and 2 give the samples, training runs at POC 1,
    // and the online machines serve from POC 1 to the end.
    const auto n = std::ptrdiff_t(trainingPictures);
    EXPECT_EQ(training, std::vector<int>(codingOrder.begin(), codingOrder.begin() + n)) << trainingPictures;
    EXPECT_EQ(trainedAt, std::vector<int>{codingOrder[size_t(n)]}) << trainingPictures;
    EXPECT_EQ(online, std::vector<int>(codingOrder.begin() + n, codingOrder.end())) << trainingPictures;
  }
}

TEST(TEncChildProcessTest, NoShellNoInheritedFilesAndExitStatus)
{
  ScopedWorkDir dir;
  // An argument with shell syntax reaches the program as it is.
  ASSERT_TRUE(runChildProcess({"printf", "%s", "$(touch pwned); `id`"}, "out.txt"));
  std::stringstream text;
  text << std::ifstream("out.txt").rdbuf();
  EXPECT_EQ(text.str(), "$(touch pwned); `id`");
  // Had a shell expanded the argument, this file would exist.
  EXPECT_FALSE(std::filesystem::exists("pwned"));

  // A nonzero exit status, death by a signal and a program that cannot be started all count as
  // failure.
  EXPECT_FALSE(runChildProcess({"sh", "-c", "exit 2"}));
  EXPECT_FALSE(runChildProcess({"sh", "-c", "kill -9 $$"}));
  EXPECT_FALSE(runChildProcess({"/nonexistent/tool"}));
  EXPECT_TRUE(runChildProcess({"sh", "-c", "exit 0"}));

  // Standard input is empty and an open file of the parent is not passed on.
  const int fd = open("held.txt", O_WRONLY | O_CREAT, 0644);
  // A fixed number lets the script ask for the descriptor by name. The duplicate has no
  // close-on-exec flag, so it would survive into the child unless the runner closes it.
  ASSERT_GE(dup2(fd, 50), 0);
  // cat ends at once on empty input. The final echo proves that the script got past both checks,
  // whatever the test returned.
  ASSERT_TRUE(runChildProcess({"sh", "-c", "cat; test -e /proc/$$/fd/50 && echo inherited; echo done"}, "out.txt"));
  close(50);
  close(fd);
  std::stringstream out;
  out << std::ifstream("out.txt").rdbuf();
  // Text before "done" would mean that input was read or the descriptor inherited; the earlier
  // content of out.txt has to be gone as well.
  EXPECT_EQ(out.str(), "done\n");
}

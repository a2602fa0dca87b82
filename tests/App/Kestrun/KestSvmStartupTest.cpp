/*
 * Runs the SVM start-up against small generated model and range files in a temporary working
 * directory and checks the globals, files and error text it leaves. Helpers write a complete
 * offline set, which a test uses as it is, damages in one place, or pairs with another TMPDIR. A
 * start must be matched by a release, since models, sample files and counters are global and would
 * carry over into the next test. The model folder is given relative to the working directory.
 */
#include "Kestrun/KestSvmStartup.h"

#include "TLibEncoder/TEncSvmState.h"
#include "TLibEncoder/TEncSvmTrainingFolder.h"

#include "support/ScopedWorkDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
namespace fs = std::filesystem;

// The bias decides the vote, whatever the features. For a vector whose feature 1 is v, the two
// support vectors add up to 0.001 v, and LIBSVM subtracts rho: with rho -1000 the decision value
// is about +1000, which picks the first label, 1; with rho 1000 it is about -1000, which picks -1.
void writeConstantModel(const fs::path& file, int vote)
{
  std::ofstream out(file);
  out << "svm_type c_svc\nkernel_type linear\nnr_class 2\ntotal_sv 2\nrho " << (vote > 0 ? -1000 : 1000)
      << "\nlabel 1 -1\nnr_sv 1 1\nSV\n0.001 1:0.5 \n-0.001 1:-0.5 \n";
}

// Range lines "index min max" for features 1..count, feature k spanning [k, 10 k + depth].
void writeRangeFile(const fs::path& file, int depth, int count)
{
  std::ofstream out(file);
  out << "x\n-1 1\n";
  for (int k = 1; k <= count; k++)
  {
    // With depth 2, feature 3 gives the line "3 3 32". Minimum and maximum differ for each
    // feature, so a value stored under the wrong index shows up.
    out << k << " " << k << " " << 10 * k + depth << "\n";
  }
}

// The eight models and four range files of the offline machines in dir.
void writeOfflineFiles(const fs::path& dir)
{
  // An existing folder is accepted and the streams truncate existing files, so a second call
  // restores a set that a test has damaged.
  fs::create_directories(dir);
  for (int depth = 0; depth < SVM_NUM_DEPTHS; depth++)
  {
    writeRangeFile(dir / ("scale-para" + std::to_string(depth) + ".txt"), depth, svmOfflineFeatureCount(depth));
    for (int machine = 0; machine < SVM_NUM_MACHINES; machine++)
    {
      writeConstantModel(dir / ("model" + std::to_string(depth) + std::to_string(machine) + ".txt"),
                         machine == 0 ? 1 : -1);
    }
  }
}

bool anyTrainingSampleFile(const fs::path& dir)
{
  for (int depth = 0; depth < SVM_NUM_DEPTHS; depth++)
  {
    if (fs::exists(dir / ("ONTrain_result_" + std::to_string(depth) + ".txt")))
    {
      return true;
    }
  }
  return false;
}

// TMPDIR names `dir` while the object lives (unset when `dir` is empty).
class ScopedTmpDir
{
public:
  explicit ScopedTmpDir(const fs::path& dir)
  {
    // The value is copied before setenv, which may invalidate the pointer getenv returned.
    if (const char* previous = std::getenv("TMPDIR"))
      m_previous = previous;
    if (dir.empty())
      unsetenv("TMPDIR");
    else
      setenv("TMPDIR", dir.c_str(), 1);
  }
  ~ScopedTmpDir()
  {
    // An empty m_previous covers both a TMPDIR that was unset and one set to nothing; either way
    // it ends up unset.
    if (m_previous.empty())
      unsetenv("TMPDIR");
    else
      setenv("TMPDIR", m_previous.c_str(), 1);
  }
  // A copy would restore the variable a second time, possibly in the middle of a later scope.
  ScopedTmpDir(const ScopedTmpDir&) = delete;
  ScopedTmpDir& operator=(const ScopedTmpDir&) = delete;

private:
  std::string m_previous;
};

class KestSvmStartupTest : public testing::Test
{
protected:
  // Also runs after a failed ASSERT, so a start that a test did not get to release is undone here,
  // before m_workDir is destroyed.
  void TearDown() override
  {
    releaseSvmFastIntra();
    g_numTrainingPictures = 0;
  }
  ScopedWorkDir m_workDir;
};
} // namespace

TEST_F(KestSvmStartupTest, LoadsRangesAndModelsFromTheModelDirectoryAndOpensTheSampleFiles)
{
  // The second round starts again after a full release, this time with an empty folder name, which
  // means the working directory itself.
  for (const std::string& modelDir : {std::string("models"), std::string()})
  {
    const fs::path dir = modelDir.empty() ? m_workDir.path() : m_workDir.path() / modelDir;
    writeOfflineFiles(dir);
    // A stale count, which the start has to set back to 0.
    g_numSamplesWritten[1] = 7;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(startSvmFastIntra(modelDir)) << modelDir;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(g_numTrainingPictures, 2);
    for (int depth = 0; depth < SVM_NUM_DEPTHS; depth++)
    {
      EXPECT_NE(g_offlineSvmModels[depth][0], nullptr);
      EXPECT_NE(g_offlineSvmModels[depth][1], nullptr);
      EXPECT_NE(g_trainingSampleFiles[depth], nullptr);
      EXPECT_EQ(g_numSamplesWritten[depth], 0);
      for (int k = 0; k < svmOfflineFeatureCount(depth); k++)
      {
        EXPECT_TRUE(g_offlineFeaturePresent[depth][k]);
        // Arrays count features from 0, the file from 1: for depth 3 the line "1 1 13" must arrive
        // at index 0 as 1 and 13.
        EXPECT_EQ(g_offlineFeatureRange[depth][k][0], k + 1);
        EXPECT_EQ(g_offlineFeatureRange[depth][k][1], 10 * (k + 1) + depth);
      }
    }
    // The sample files belong to the run's private folder, wherever the models are.
    EXPECT_TRUE(anyTrainingSampleFile(svmTrainingFolder()));
    EXPECT_FALSE(anyTrainingSampleFile(m_workDir.path()));
    EXPECT_FALSE(anyTrainingSampleFile(dir));
    // Keeps the path, because the release empties what svmTrainingFolder() returns.
    const fs::path folder = svmTrainingFolder();
    releaseSvmFastIntra();
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(svmTrainingFolder(), "");
    for (int depth = 0; depth < SVM_NUM_DEPTHS; depth++)
    {
      EXPECT_EQ(g_offlineSvmModels[depth][0], nullptr);
      EXPECT_EQ(g_trainingSampleFiles[depth], nullptr);
    }
  }
}

TEST_F(KestSvmStartupTest, AnyMissingOrInvalidFileIsAnErrorBeforeASampleFileIsCreated)
{
  struct Case
  {
    const char* file;
    bool remove; // else replaced by a one-class model
    const char* message;
  };
  const Case cases[] = {
      {"model21.txt", true, "Error: cannot load the SVM model models/model21.txt\n"},
      {"model00.txt", false, "Error: cannot load the SVM model models/model00.txt: label holds a value out of range\n"},
      {"scale-para3.txt", true, "Error: cannot read the SVM range file models/scale-para3.txt\n"},
      {"scale-para0.txt", false, "Error: cannot read the SVM range file models/scale-para0.txt: no feature line\n"},
  };
  for (const Case& c : cases)
  {
    const fs::path dir = m_workDir.path() / "models";
    // Each round begins with a complete set, so exactly one file is at fault and the whole of
    // standard error can be compared.
    writeOfflineFiles(dir);
    if (c.remove)
    {
      fs::remove(dir / c.file);
    }
    else
    {
      // A machine whose labels are not +1 and -1, or a range file without a feature line.
      std::ofstream(dir / c.file) << (std::string(c.file).rfind("model", 0) == 0
                                          ? "svm_type c_svc\nkernel_type linear\nnr_class 2\ntotal_sv 2\nrho 0\n"
                                            "label 1 2\nnr_sv 1 1\nSV\n0.001 1:0.5 \n-0.001 1:-0.5 \n"
                                          : "x\n-1 1\n");
    }
    testing::internal::CaptureStderr();
    EXPECT_FALSE(startSvmFastIntra("models")) << c.file;
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string(c.message) +
                  "Can not load models\nHint: name the folder of the models with --SVMModelDir, or code without the "
                  "learned intra shortcut with --SVMFastIntra=0\n")
        << c.file;
    EXPECT_FALSE(anyTrainingSampleFile(m_workDir.path())) << c.file;
    EXPECT_EQ(svmTrainingFolder(), "") << c.file;
    EXPECT_EQ(g_numTrainingPictures, 0) << c.file;
    // Releasing after a failed start must work too; the next round then begins from the same
    // state.
    releaseSvmFastIntra();
  }
}

TEST_F(KestSvmStartupTest, TheTrainingFolderIsPrivateUniqueAndInTheSystemTempFolder)
{
  writeOfflineFiles(m_workDir.path());
  const fs::path tmp = m_workDir.path() / "tmp";
  fs::create_directory(tmp);
  {
    // TMPDIR is changed only during the start. The checks below run after it is restored, so the
    // folder path must have been settled by then.
    const ScopedTmpDir tmpDir(tmp);
    ASSERT_TRUE(startSvmFastIntra(""));
  }
  const fs::path first = svmTrainingFolder();
  EXPECT_EQ(first.parent_path(), tmp);
  EXPECT_EQ(first.filename().string().rfind("kestrun-svm-", 0), 0u) << first;
  EXPECT_EQ(fs::status(first).permissions(), fs::perms::owner_all);
  releaseSvmFastIntra();

  // Without TMPDIR: /tmp.
  {
    const ScopedTmpDir tmpDir("");
    ASSERT_TRUE(startSvmFastIntra(""));
  }
  EXPECT_EQ(fs::path(svmTrainingFolder()).parent_path(), "/tmp");
  releaseSvmFastIntra();
}

TEST_F(KestSvmStartupTest, ATrainingFolderThatCannotBeCreatedIsAnError)
{
  // The offline files are complete, so the missing temp folder is the only possible cause, and the
  // message must stand without the hint about models.
  writeOfflineFiles(m_workDir.path());
  const fs::path missing = m_workDir.path() / "no-such-folder";
  const ScopedTmpDir tmpDir(missing);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(startSvmFastIntra(""));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error: cannot create the online training folder in " + missing.string() + ": No such file or directory\n");
  EXPECT_EQ(svmTrainingFolder(), "");
  EXPECT_FALSE(anyTrainingSampleFile(m_workDir.path()));
}

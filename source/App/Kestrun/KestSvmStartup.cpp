/*
 * Fills and releases the global state of the learned intra shortcut. startSvmFastIntra reads the
 * feature ranges and the models first and creates the training folder and its sample files only
 * when all of them have loaded. A failed start leaves whatever was already loaded or opened in the
 * globals, and releaseSvmFastIntra is the function that gives it back.
 */
#include "KestSvmStartup.h"

#include "TLibEncoder/TEncSvmModel.h"
#include "TLibEncoder/TEncSvmModelCheck.h"
#include "TLibEncoder/TEncSvmState.h"
#include "TLibEncoder/TEncSvmTrainingFolder.h"

#include <libsvm/svm.h>

#include <cstdio>
#include <filesystem>

namespace
{
std::string modelFilePath(const std::string& modelDir, const std::string& name)
{
  return modelDir.empty() ? name : (std::filesystem::path(modelDir) / name).string();
}

bool xReadRanges(const std::string& modelDir)
{
  bool ok = true;
  for (int depth = 0; depth < SVM_NUM_DEPTHS; depth++)
  {
    const std::string path = modelFilePath(modelDir, "scale-para" + std::to_string(depth) + ".txt");
    std::string problem;
    // Only an existing file is checked for content, which yields a specific problem text. A
    // missing one goes on to readSvmRangeFile, whose failure prints the shorter message.
    if (std::filesystem::exists(path) && !checkSvmRangeFile(path, svmOfflineFeatureCount(depth), problem))
    {
      std::fprintf(stderr, "Error: cannot read the SVM range file %s: %s\n", path.c_str(), problem.c_str());
      ok = false;
    }
    else if (!readSvmRangeFile(path, svmOfflineFeatureCount(depth), g_offlineFeatureRange[depth],
                          g_offlineFeaturePresent[depth]))
    {
      std::fprintf(stderr, "Error: cannot read the SVM range file %s\n", path.c_str());
      ok = false;
    }
  }
  return ok;
}

bool xLoadModels(const std::string& modelDir)
{
  bool ok = true;
  for (int depth = 0; depth < SVM_NUM_DEPTHS; depth++)
  {
    for (int machine = 0; machine < SVM_NUM_MACHINES; machine++)
    {
      // Depth comes first, then machine: depth 2 and machine 1 read model21.txt.
      const std::string path =
          modelFilePath(modelDir, "model" + std::to_string(depth) + std::to_string(machine) + ".txt");
      std::string problem;
      if (std::filesystem::exists(path) && !checkSvmModelFile(path, svmOfflineFeatureCount(depth), problem))
      {
        std::fprintf(stderr, "Error: cannot load the SVM model %s: %s\n", path.c_str(), problem.c_str());
        ok = false;
        // The slot of a refused model is not assigned; the loop goes on so that one run reports
        // every bad file.
        continue;
      }
      g_offlineSvmModels[depth][machine] = loadValidSvmModel(path);
      if (g_offlineSvmModels[depth][machine] == nullptr)
      {
        std::fprintf(stderr, "Error: cannot load the SVM model %s\n", path.c_str());
        ok = false;
      }
    }
  }
  return ok;
}

bool xOpenTrainingSampleFiles()
{
  // The folder has to exist before the sample files are opened, since svmTrainingFile names files
  // inside it.
  if (!createSvmTrainingFolder())
    return false;
  for (int depth = 0; depth < SVM_NUM_DEPTHS; depth++)
  {
    const std::string name = svmTrainingFile("ONTrain_result_" + std::to_string(depth) + ".txt");
    g_numSamplesWritten[depth] = 0;
    g_trainingSampleFiles[depth] = std::fopen(name.c_str(), "w");
    if (g_trainingSampleFiles[depth] == nullptr)
    {
      std::fprintf(stderr, "Error: cannot create the training-sample file %s\n", name.c_str());
      // Files opened for smaller depths stay open here and are closed by releaseSvmFastIntra.
      return false;
    }
  }
  return true;
}
} // namespace

bool startSvmFastIntra(const std::string& modelDir)
{
  // Both results are taken before either is tested; joining the calls with && would hide the model
  // errors behind a range error.
  const bool rangesRead = xReadRanges(modelDir);
  const bool modelsLoaded = xLoadModels(modelDir);
  if (!rangesRead || !modelsLoaded)
  {
    std::fprintf(stderr, "Can not load models\n");
    std::fprintf(stderr, "Hint: name the folder of the models with --SVMModelDir, or code without the learned "
                         "intra shortcut with --SVMFastIntra=0\n");
    return false;
  }
  if (!xOpenTrainingSampleFiles())
  {
    return false;
  }
  g_numTrainingPictures = 2;
  return true;
}

void releaseSvmFastIntra()
{
  for (int depth = 0; depth < SVM_NUM_DEPTHS; depth++)
  {
    for (svm_model*& model : g_offlineSvmModels[depth])
    {
      // The loop variable is a reference to the array slot, so libsvm sets the slot itself to null
      // after freeing. A null slot, as left by a partial start, is skipped by libsvm.
      svm_free_and_destroy_model(&model);
    }
    svm_free_and_destroy_model(&g_onlineSvmModels[depth]);
    if (g_trainingSampleFiles[depth] != nullptr)
    {
      std::fclose(g_trainingSampleFiles[depth]);
      g_trainingSampleFiles[depth] = nullptr;
    }
  }
  // The sample files lie in this folder and are closed above before it is removed.
  removeSvmTrainingFolder();
}

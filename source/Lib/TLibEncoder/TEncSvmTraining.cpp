#include "TEncSvmTraining.h"

#include "TEncChildProcess.h"
#include "TEncSvmModel.h"
#include "TEncSvmState.h"
#include "TEncSvmTrainingFolder.h"

#include <cstdio>
#include <iostream>

bool g_onlineSvmTrainingDone = false;

namespace
{
// Class +1 (split) is weighted per depth; the depths are trained in this order.
struct DepthTraining
{
  int depth;
  const char* splitWeight;
};
constexpr DepthTraining TRAINING_ORDER[SVM_NUM_DEPTHS] = {{3, "3.5"}, {0, "2"}, {1, "2.25"}, {2, "2.5"}};

const char* const SCALED_SAMPLES_FILE = "ONresult-scale.txt";

std::string depthFile(const char* stem, int depth)
{
  return svmTrainingFile(stem + std::to_string(depth) + ".txt");
}

std::string toolPath(const std::string& toolDir, const char* tool)
{
  return toolDir.empty() ? tool : toolDir + "/" + tool;
}

void warnFailedDepth(int depth, const char* step)
{
  std::cerr << "Warning: online SVM training of depth " << depth << " failed (" << step
            << "); the depth keeps its offline machines only" << std::endl;
}

// True when the depth's online machine and ranges are usable.
bool trainDepth(const DepthTraining& t, const std::string& toolDir)
{
  const std::string samples = depthFile("ONTrain_result_", t.depth);
  const std::string ranges = depthFile("ONscale-para", t.depth);
  const std::string model = depthFile("ONmodel", t.depth);
  const std::string scaled = svmTrainingFile(SCALED_SAMPLES_FILE);
  if (!runChildProcess({toolPath(toolDir, "svm-scale"), "-s", ranges, samples}, scaled))
  {
    warnFailedDepth(t.depth, "svm-scale");
    return false;
  }
  if (!runChildProcess({toolPath(toolDir, "svm-train"), "-h", "0", "-c", "100", "-w-1", "1", "-w1", t.splitWeight,
                        scaled, model}))
  {
    warnFailedDepth(t.depth, "svm-train");
    return false;
  }
  if (!readSvmRangeFile(ranges, SVM_NUM_ONLINE_FEATURES, g_onlineFeatureRange[t.depth],
                        g_onlineFeaturePresent[t.depth]))
  {
    warnFailedDepth(t.depth, "range file");
    return false;
  }
  g_onlineSvmModels[t.depth] = loadValidSvmModel(model);
  if (g_onlineSvmModels[t.depth] == nullptr)
  {
    warnFailedDepth(t.depth, "model file");
    return false;
  }
  return true;
}
} // namespace

void trainOnlineSvms(const std::string& toolDir)
{
  for (int depth = 0; depth < SVM_NUM_DEPTHS; depth++)
  {
    if (g_trainingSampleFiles[depth] != nullptr)
    {
      std::fclose(g_trainingSampleFiles[depth]);
      g_trainingSampleFiles[depth] = nullptr;
    }
    // Outputs of an earlier call must never pass for this call's.
    std::remove(depthFile("ONscale-para", depth).c_str());
    std::remove(depthFile("ONmodel", depth).c_str());
  }
  for (const DepthTraining& t : TRAINING_ORDER)
    trainDepth(t, toolDir);
  g_onlineSvmTrainingDone = true;
}

bool trainOnlineSvmsIfDue(uint32_t poc, const std::string& toolDir)
{
  if (g_onlineSvmTrainingDone || poc != uint32_t(g_numTrainingPictures))
    return false;
  trainOnlineSvms(toolDir);
  return true;
}

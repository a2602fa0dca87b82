/*
 * Closes the sample files, runs svm-scale and svm-train as child processes for one depth after
 * another, and loads the resulting machines into the shared state. trainOnlineSvmsIfDue decides
 * when to call trainOnlineSvms, which hands each depth to trainDepth; that stops at the first step
 * that fails. The steps pass their data on through files in the training folder, and a failed
 * depth is reported on standard error, not to the caller.
 */
#include "TEncSvmTraining.h"

#include "TEncChildProcess.h"
#include "TEncSvmModel.h"
#include "TEncSvmModelCheck.h"
#include "TEncSvmState.h"
#include "TEncSvmTrainingFolder.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

int g_svmToolTimeoutSeconds = 120;
bool g_onlineSvmTrainingDone = false;

namespace
{
// Class +1 (split) is weighted per depth; the depths are trained in this order.
struct DepthTraining
{
  int depth;
  // Kept as text because it goes unchanged into svm-train's argument list.
  const char* splitWeight;
};
constexpr DepthTraining TRAINING_ORDER[SVM_NUM_DEPTHS] = {{3, "3.5"}, {0, "2"}, {1, "2.25"}, {2, "2.5"}};

// One name serves all depths because each depth's svm-train has finished with the file before the
// next depth's svm-scale starts.
const char* const SCALED_SAMPLES_FILE = "ONresult-scale.txt";
// What the tools print (svm-train's progress, their error messages), kept out of our output.
const char* const TOOL_OUTPUT_FILE = "ONtool-output.txt";

std::string depthFile(const char* stem, int depth)
{
  return svmTrainingFile(stem + std::to_string(depth) + ".txt");
}

std::string toolPath(const std::string& toolDir, const char* tool)
{
  return toolDir.empty() ? tool : toolDir + "/" + tool;
}

// The last line a tool printed, if any.
std::string lastToolOutputLine()
{
  // If the file cannot be opened, the loop does not run and the empty result makes warnFailedDepth
  // print the step alone.
  std::ifstream in(svmTrainingFile(TOOL_OUTPUT_FILE));
  std::string last;
  for (std::string line; std::getline(in, line);)
  {
    if (!line.empty())
      last = line;
  }
  return last;
}

void warnFailedDepth(int depth, const char* step, const std::string& toolMessage = "")
{
  std::cerr << "Warning: online SVM training of depth " << depth << " failed (" << step
            << (toolMessage.empty() ? "" : ": " + toolMessage) << "); the depth keeps its offline machines only"
            << std::endl;
}

// The sample lines of each label: [0] not split (-1), [1] split (+1).
std::array<int, 2> countLabels(const std::string& samples)
{
  std::array<int, 2> count = {0, 0};
  std::ifstream in(samples);
  for (std::string line; std::getline(in, line);)
  {
    // atoi accepts "+1" as well as "1" and gives 0 for a line without a leading number, which is
    // then not counted. Label -1 goes to index (-1 + 1) / 2 = 0 and label 1 to (1 + 1) / 2 = 1.
    const int label = std::atoi(line.c_str());
    if (label == -1 || label == 1)
      count[size_t(label + 1) / 2]++;
  }
  return count;
}

// A two-class machine needs samples of both labels.
bool hasBothLabels(int depth, const std::string& samples)
{
  const std::array<int, 2> count = countLabels(samples);
  if (count[0] > 0 && count[1] > 0)
    return true;
  // At least one count is zero here, so counts {0, 12} give "all samples are split" and {0, 0}
  // give "no samples".
  const char* reason = count[0] > 0 ? "all samples are not split" : count[1] > 0 ? "all samples are split" : "no samples";
  std::cerr << "online training of depth " << depth << " skipped: " << reason << std::endl;
  return false;
}

// One tool run within the time limit; a failure or a timeout is the depth's warning.
bool runTool(const std::vector<std::string>& argv, int depth, const char* tool, const std::string& stdoutFile,
             const std::string& toolOutput)
{
  const ChildOutcome outcome = runChildProcessWithTimeout(argv, g_svmToolTimeoutSeconds, stdoutFile, toolOutput);
  if (outcome == ChildOutcome::TIMED_OUT)
  {
    warnFailedDepth(depth, tool, "no end within " + std::to_string(g_svmToolTimeoutSeconds) + " s, ended");
    return false;
  }
  if (outcome == ChildOutcome::FAILED)
  {
    warnFailedDepth(depth, tool, lastToolOutputLine());
    return false;
  }
  return true;
}

// True when the depth's online machine and ranges are usable.
bool trainDepth(const DepthTraining& t, const std::string& toolDir)
{
  const std::string samples = depthFile("ONTrain_result_", t.depth);
  const std::string ranges = depthFile("ONscale-para", t.depth);
  const std::string model = depthFile("ONmodel", t.depth);
  const std::string scaled = svmTrainingFile(SCALED_SAMPLES_FILE);
  const std::string toolOutput = svmTrainingFile(TOOL_OUTPUT_FILE);
  if (!hasBothLabels(t.depth, samples))
    return false;
  // svm-scale prints the scaled samples on standard output, so that stream gets its own file; -s
  // saves the ranges, which are needed later to scale features the same way.
  if (!runTool({toolPath(toolDir, "svm-scale"), "-s", ranges, samples}, t.depth, "svm-scale", scaled, toolOutput))
    return false;
  // -h 0 turns shrinking off. The -w options multiply the cost of a class, so at depth 3 a
  // misjudged split sample costs 3.5 * 100 = 350 against 100 for an unsplit one.
  if (!runTool({toolPath(toolDir, "svm-train"), "-h", "0", "-c", "100", "-w-1", "1", "-w1", t.splitWeight, scaled,
                model},
               t.depth, "svm-train", toolOutput, toolOutput))
    return false;
  std::string problem;
  // The check must come first, so that the shared range arrays are filled only from an accepted
  // file. If the read itself fails, problem is still empty and the warning names just the step.
  if (!checkSvmRangeFile(ranges, SVM_NUM_ONLINE_FEATURES, problem) ||
      !readSvmRangeFile(ranges, SVM_NUM_ONLINE_FEATURES, g_onlineFeatureRange[t.depth],
                        g_onlineFeaturePresent[t.depth]))
  {
    warnFailedDepth(t.depth, "range file", problem);
    return false;
  }
  if (!checkSvmModelFile(model, SVM_NUM_ONLINE_FEATURES, problem))
  {
    warnFailedDepth(t.depth, "model file", problem);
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
    // fclose writes out samples still buffered, so it has to happen before the tools read the
    // files.
    if (g_trainingSampleFiles[depth] != nullptr)
    {
      std::fclose(g_trainingSampleFiles[depth]);
      g_trainingSampleFiles[depth] = nullptr;
    }
    // Outputs of an earlier call must never pass for this call's.
    std::remove(depthFile("ONscale-para", depth).c_str());
    std::remove(depthFile("ONmodel", depth).c_str());
  }
  // The result is dropped on purpose: a depth that fails does not keep the others from being
  // trained.
  for (const DepthTraining& t : TRAINING_ORDER)
    trainDepth(t, toolDir);
  // Set even when no depth got a machine, so trainOnlineSvmsIfDue does not try again.
  g_onlineSvmTrainingDone = true;
}

bool trainOnlineSvmsIfDue(uint32_t codingIndex, const std::string& toolDir)
{
  // With 5 training pictures, indices 0 to 4 return false and index 5 runs the step. The test is
  // for equality, so a later index does not make up for a missed one.
  if (g_onlineSvmTrainingDone || codingIndex != uint32_t(g_numTrainingPictures))
    return false;
  trainOnlineSvms(toolDir);
  return true;
}

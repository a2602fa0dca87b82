/*
 * Loads LIBSVM machines and their scaling ranges and predicts labels from raw features.
 * loadValidSvmModel also builds a dense form where the machine has one and keeps it in a map
 * shared under a mutex. The prediction functions scale the features that are present and look the
 * model up in that map; predictSvm falls back to LIBSVM's sparse evaluation when no entry matches,
 * while svmFastDecisionValue reports false.
 */
#include "TEncSvmModel.h"

#include "TEncSvmDense.h"

#include <libsvm/svm.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace
{
// The dense form of a loaded machine, under the identity of the model it was built from.
struct DenseEntry
{
  const svm_node* const* supportVectors = nullptr;
  int vectorCount = 0;
  DenseSvm dense;
};

std::mutex g_denseMutex;
std::unordered_map<const svm_model*, DenseEntry> g_denseModels;

const DenseSvm* denseFormOf(const svm_model* model)
{
  const std::lock_guard<std::mutex> lock(g_denseMutex);
  const auto found = g_denseModels.find(model);
  // The address alone does not identify a model, since a freed one's address can be reused. The
  // support vector array and count must match too, else the stale entry is ignored.
  if (found != g_denseModels.end() && found->second.supportVectors == model->SV &&
      found->second.vectorCount == model->l)
  {
    return &found->second.dense;
  }
  return nullptr;
}

std::vector<double> denseQuery(const double* features, int count, const double (*range)[2], const bool* present)
{
  // An absent feature stays 0, which is what leaving it out of LIBSVM's sparse node array means.
  std::vector<double> x(static_cast<size_t>(count), 0.0);
  for (int k = 0; k < count; k++)
  {
    if (present[k])
      x[size_t(k)] = scaleSvmFeature(features[k], range[k][0], range[k][1]);
  }
  return x;
}
} // namespace

double scaleSvmFeature(double v, double lo, double hi)
{
  if (v >= hi)
    return 1.0;
  if (v <= lo)
    return -1.0;
  // With lo = 1 and hi = 5, v = 3 gives 2 * 2 / 4 - 1 = 0.
  return 2.0 * (v - lo) / (hi - lo) - 1.0;
}

bool readSvmRangeFile(const std::string& fileName, int count, double (*range)[2], bool* present)
{
  std::ifstream in(fileName);
  if (!in)
    return false;
  for (int k = 0; k < count; k++)
    present[k] = false;
  std::string header[3];
  if (!(in >> header[0] >> header[1] >> header[2]))
    return false;
  bool any = false;
  std::string index, lo, hi;
  while (in >> index >> lo >> hi)
  {
    // Indices in the file start at 1. Text that is no number reads as 0, becomes -1 and is skipped
    // like an index above count.
    const int k = std::atoi(index.c_str()) - 1;
    if (k < 0 || k >= count)
      continue;
    range[k][0] = std::atof(lo.c_str());
    range[k][1] = std::atof(hi.c_str());
    present[k] = true;
    any = true;
  }
  return any;
}

bool isValidSvmModel(const svm_model* model)
{
  if (model == nullptr || svm_get_nr_class(model) != 2)
    return false;
  int labels[2] = {0, 0};
  svm_get_labels(model, labels);
  return (labels[0] == 1 && labels[1] == -1) || (labels[0] == -1 && labels[1] == 1);
}

svm_model* loadValidSvmModel(const std::string& fileName)
{
  // LIBSVM prints nothing useful for a missing file; check first so no error text leaks out.
  if (!std::ifstream(fileName))
    return nullptr;
  svm_model* model = svm_load_model(fileName.c_str());
  if (!isValidSvmModel(model))
  {
    // A failed load arrives here as null, which LIBSVM's free function accepts.
    svm_free_and_destroy_model(&model);
    return nullptr;
  }
  // A new model may reuse a freed one's address: its entry is replaced here.
  const std::lock_guard<std::mutex> lock(g_denseMutex);
  // The entry is replaced or removed under the lock, so no dense form of an earlier model stays
  // under this address.
  if (hasDenseSvmForm(model))
  {
    g_denseModels[model] = {model->SV, model->l, makeDenseSvm(model)};
  }
  else
  {
    g_denseModels.erase(model);
  }
  return model;
}

namespace
{
std::vector<svm_node> scaledNodes(const double* features, int count, const double (*range)[2], const bool* present)
{
  std::vector<svm_node> nodes;
  nodes.reserve(size_t(count) + 1);
  for (int k = 0; k < count; k++)
  {
    if (present[k])
      nodes.push_back({k + 1, scaleSvmFeature(features[k], range[k][0], range[k][1])});
  }
  // LIBSVM reads nodes up to index -1, so this terminator is required even when no feature is
  // present.
  nodes.push_back({-1, 0.0});
  return nodes;
}
} // namespace

double svmDecisionValue(const svm_model* model, const double* features, int count, const double (*range)[2],
                        const bool* present)
{
  double value = 0;
  svm_predict_values(model, scaledNodes(features, count, range, present).data(), &value);
  return value;
}

bool svmFastDecisionValue(const svm_model* model, const double* features, int count, const double (*range)[2],
                          const bool* present, double& value, double& label)
{
  const DenseSvm* dense = denseFormOf(model);
  if (dense == nullptr)
  {
    return false;
  }
  value = denseSvmDecisionValue(*dense, denseQuery(features, count, range, present).data(), count);
  // A value of exactly 0 goes to labels[1], as in LIBSVM's own vote. The model's label order
  // decides which of +1 and -1 that is.
  label = value > 0 ? dense->labels[0] : dense->labels[1];
  return true;
}

double predictSvm(const svm_model* model, const double* features, int count, const double (*range)[2],
                  const bool* present)
{
  if (const DenseSvm* dense = denseFormOf(model))
  {
    // Chosen at the first dense prediction and kept for the whole run; a later change of the CPU
    // level has no effect here.
    static const DenseSvmEstimate estimate = denseSvmEstimate(effectiveCpuLevel());
    const bool above = denseSvmVote(*dense, denseQuery(features, count, range, present).data(), count, estimate);
    return above ? dense->labels[0] : dense->labels[1];
  }
  return svm_predict(model, scaledNodes(features, count, range, present).data());
}

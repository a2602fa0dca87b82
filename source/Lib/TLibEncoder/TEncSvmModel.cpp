#include "TEncSvmModel.h"

#include <libsvm/svm.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace
{
// A two-class RBF machine with its support vectors as dense rows (absent features 0). Its
// decision value equals svm_predict_values' bit for bit: per vector the squared distance sums
// the features in index order, and (x - 0)^2, (0 - y)^2 and 0^2 give exactly the terms the
// sparse merge adds for a feature one side lacks (or nothing, adding +0 to a sum that is not -0);
// then exp(-gamma x distance) weighted by the coefficients in vector order, minus rho.
constexpr int SVM_LANES = 4; // support vectors evaluated side by side

struct DenseSvm
{
  const svm_node* const* supportVectors = nullptr; // identity of the model this was built from
  int vectorCount = 0;
  int width = 0; // highest feature index
  // Groups of SVM_LANES vectors: entry ((group x width) + k) x SVM_LANES + lane is feature k + 1 of
  // vector group x SVM_LANES + lane (0 past the last vector).
  std::vector<double> lanes;
  std::vector<double> coefficients;
  double gamma = 0;
  double rho = 0;
  double labels[2] = {0, 0};
};

std::mutex g_denseMutex;
std::unordered_map<const svm_model*, DenseSvm> g_denseModels;

bool hasDenseForm(const svm_model* model)
{
  return model->param.svm_type == C_SVC && model->param.kernel_type == RBF && model->nr_class == 2 && model->l > 0;
}

DenseSvm makeDense(const svm_model* model)
{
  DenseSvm dense;
  dense.supportVectors = model->SV;
  dense.vectorCount = model->l;
  for (int i = 0; i < model->l; i++)
  {
    for (const svm_node* node = model->SV[i]; node->index != -1; node++)
    {
      dense.width = std::max(dense.width, node->index);
    }
  }
  const size_t groups = size_t(model->l + SVM_LANES - 1) / SVM_LANES;
  dense.lanes.assign(groups * size_t(dense.width) * SVM_LANES, 0.0);
  for (int i = 0; i < model->l; i++)
  {
    const size_t group = size_t(i / SVM_LANES);
    for (const svm_node* node = model->SV[i]; node->index != -1; node++)
    {
      dense.lanes[(group * size_t(dense.width) + size_t(node->index - 1)) * SVM_LANES + size_t(i % SVM_LANES)] =
          node->value;
    }
  }
  dense.coefficients.assign(model->sv_coef[0], model->sv_coef[0] + model->l);
  dense.gamma = model->param.gamma;
  dense.rho = model->rho[0];
  dense.labels[0] = model->label[0];
  dense.labels[1] = model->label[1];
  return dense;
}

// x holds the query's features by index 1..x.size() (absent ones 0); features no support vector
// has come after every other term, as the merge adds them once the vector has ended. Each lane
// sums one vector's distance term by term, exactly as the scalar loop would (no FMA: the build
// has no contraction); the weighted kernel values are then added in vector order.
double denseDecisionValue(const DenseSvm& dense, const std::vector<double>& x)
{
  using Lanes = double __attribute__((vector_size(SVM_LANES * sizeof(double))));
  const int width = dense.width;
  const int queryWidth = int(x.size());
  const int shared = std::min(width, queryWidth);
  double sum = 0;
  for (int first = 0; first < dense.vectorCount; first += SVM_LANES)
  {
    const double* group = dense.lanes.data() + size_t(first) * size_t(width);
    Lanes distance = {0, 0, 0, 0};
    for (int k = 0; k < shared; k++)
    {
      Lanes row;
      std::memcpy(&row, group + size_t(k) * SVM_LANES, sizeof(row));
      const Lanes d = x[size_t(k)] - row;
      distance += d * d;
    }
    for (int k = shared; k < width; k++)
    {
      Lanes row;
      std::memcpy(&row, group + size_t(k) * SVM_LANES, sizeof(row));
      distance += row * row;
    }
    for (int k = shared; k < queryWidth; k++)
    {
      distance += x[size_t(k)] * x[size_t(k)];
    }
    const int count = std::min(SVM_LANES, dense.vectorCount - first);
    for (int lane = 0; lane < count; lane++)
    {
      sum += dense.coefficients[size_t(first + lane)] * std::exp(-dense.gamma * distance[lane]);
    }
  }
  return sum - dense.rho;
}

} // namespace

double scaleSvmFeature(double v, double lo, double hi)
{
  if (v >= hi)
    return 1.0;
  if (v <= lo)
    return -1.0;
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
    svm_free_and_destroy_model(&model);
    return nullptr;
  }
  // A new model may reuse a freed one's address: its entry is replaced here.
  const std::lock_guard<std::mutex> lock(g_denseMutex);
  if (hasDenseForm(model))
  {
    g_denseModels[model] = makeDense(model);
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
  const DenseSvm* dense = nullptr;
  {
    const std::lock_guard<std::mutex> lock(g_denseMutex);
    const auto found = g_denseModels.find(model);
    if (found != g_denseModels.end() && found->second.supportVectors == model->SV &&
        found->second.vectorCount == model->l)
    {
      dense = &found->second;
    }
  }
  if (dense == nullptr)
  {
    return false;
  }
  std::vector<double> x(static_cast<size_t>(count), 0.0);
  for (int k = 0; k < count; k++)
  {
    if (present[k])
      x[size_t(k)] = scaleSvmFeature(features[k], range[k][0], range[k][1]);
  }
  value = denseDecisionValue(*dense, x);
  label = value > 0 ? dense->labels[0] : dense->labels[1];
  return true;
}

double predictSvm(const svm_model* model, const double* features, int count, const double (*range)[2],
                  const bool* present)
{
  double value = 0;
  double label = 0;
  if (svmFastDecisionValue(model, features, count, range, present, value, label))
  {
    return label;
  }
  return svm_predict(model, scaledNodes(features, count, range, present).data());
}

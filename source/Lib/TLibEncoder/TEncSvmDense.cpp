#include "TEncSvmDense.h"

#include <libsvm/svm.h>

#include <algorithm>
#include <cmath>
#include <cstring>

bool hasDenseSvmForm(const svm_model* model)
{
  return model->param.svm_type == C_SVC && model->param.kernel_type == RBF && model->nr_class == 2 && model->l > 0;
}

DenseSvm makeDenseSvm(const svm_model* model)
{
  DenseSvm dense;
  dense.vectorCount = model->l;
  for (int i = 0; i < model->l; i++)
  {
    for (const svm_node* node = model->SV[i]; node->index != -1; node++)
    {
      dense.width = std::max(dense.width, node->index);
    }
  }
  const size_t groups = size_t(model->l + SVM_BLOCK - 1) / SVM_BLOCK * (SVM_BLOCK / SVM_LANES);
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
  dense.coefficients.assign(groups * SVM_LANES, 0.0);
  std::copy(model->sv_coef[0], model->sv_coef[0] + model->l, dense.coefficients.begin());
  dense.magnitudes.resize(dense.coefficients.size());
  std::transform(dense.coefficients.begin(), dense.coefficients.end(), dense.magnitudes.begin(),
                 [](double c) { return std::fabs(c); });
  dense.gamma = model->param.gamma;
  dense.rho = model->rho[0];
  dense.labels[0] = model->label[0];
  dense.labels[1] = model->label[1];
  return dense;
}

// Equal to svm_predict_values bit for bit: per vector the squared distance sums the features in
// index order, and (x - 0)^2, (0 - y)^2 and 0^2 give exactly the terms the sparse merge adds for a
// feature one side lacks (or nothing, adding +0 to a sum that is not -0); features no support
// vector has come after every other term, as the merge adds them once the vector has ended. Each
// lane sums one vector's distance term by term, exactly as the scalar loop would (no FMA: the
// build has no contraction); then exp(-gamma x distance) weighted by the coefficients in vector
// order, minus rho.
double denseSvmDecisionValue(const DenseSvm& dense, const double* x, int queryWidth)
{
  using Lanes = double __attribute__((vector_size(SVM_LANES * sizeof(double))));
  const int width = dense.width;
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
      const Lanes d = x[k] - row;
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
      distance += x[k] * x[k];
    }
    const int count = std::min(SVM_LANES, dense.vectorCount - first);
    for (int lane = 0; lane < count; lane++)
    {
      sum += dense.coefficients[size_t(first + lane)] * std::exp(-dense.gamma * distance[lane]);
    }
  }
  return sum - dense.rho;
}

bool denseSvmVote(const DenseSvm& dense, const double* x, int queryWidth, DenseSvmEstimate estimate)
{
  double value = 0;
  double bound = 0;
  // A NaN value or bound fails the comparison and takes the exact path.
  if (estimate != nullptr && estimate(dense, x, queryWidth, value, bound) && std::fabs(value) > bound)
  {
    return value > 0;
  }
  return denseSvmDecisionValue(dense, x, queryWidth) > 0;
}

// Two-class RBF machines with their support vectors as dense rows, and their decision values:
// exactly as LIBSVM computes them, and a faster estimate with a bound on its distance from the
// exact value, so that the sign (the vote) is always the exact one.
#pragma once

#include "TLibCommon/TComKernels.h"

#include <vector>

struct svm_model;

constexpr int SVM_LANES = 4;             // support vectors evaluated side by side
constexpr int SVM_BLOCK = 2 * SVM_LANES; // vectors per step of the estimate: independent chains

struct DenseSvm
{
  int vectorCount = 0;
  int width = 0; // highest feature index
  // Groups of SVM_LANES vectors: entry ((group x width) + k) x SVM_LANES + lane is feature k + 1 of
  // vector group x SVM_LANES + lane (0 past the last vector, up to a whole block).
  std::vector<double> lanes;
  // By vector, then 0 up to a whole block; and their magnitudes.
  std::vector<double> coefficients;
  std::vector<double> magnitudes;
  double gamma = 0;
  double rho = 0;
  double labels[2] = {0, 0};
};

// C-SVC, RBF kernel, two classes, at least one support vector.
bool hasDenseSvmForm(const svm_model* model);
DenseSvm makeDenseSvm(const svm_model* model);

// x holds the query's features by index 1..queryWidth (absent ones 0). The value equals
// svm_predict_values' bit for bit.
double denseSvmDecisionValue(const DenseSvm& dense, const double* x, int queryWidth);

// An estimate of the decision value and a bound on its distance from the exact one; false
// where it cannot bound it (kernel arguments out of its range, values that are not finite).
using DenseSvmEstimate = bool (*)(const DenseSvm& dense, const double* x, int queryWidth, double& value, double& bound);
// The vectorised estimate of a CPU level; null for plain.
DenseSvmEstimate denseSvmEstimate(CpuLevel level);

// Whether the exact decision value is above 0: from the estimate where it lies farther than its
// bound from 0, else from the exact value. estimate may be null.
bool denseSvmVote(const DenseSvm& dense, const double* x, int queryWidth, DenseSvmEstimate estimate);

// LIBSVM machines of the intra shortcut: feature scaling, scaling-range files, model loading
// and validation, prediction.
#pragma once

#include <string>

struct svm_model;

// v scaled to [-1, 1] by (lo, hi); the bound tests come first, so lo == hi never divides.
double scaleSvmFeature(double v, double lo, double hi);

// Reads a range file of LIBSVM's scaling tool: a header ("x", lower and upper bound), then
// "index min max" lines. A line's index (1..count) names its feature; features the file does
// not list (the tool leaves out constant ones) are marked absent. False when the file cannot
// be opened or holds no feature line.
bool readSvmRangeFile(const std::string& fileName, int count, double (*range)[2], bool* present);

// A model that loads and is a two-class machine with the labels +1 and -1; null otherwise.
svm_model* loadValidSvmModel(const std::string& fileName);
bool isValidSvmModel(const svm_model* model);

// Predicted label (+1 split, -1 no split) of features[0..count-1], each scaled by its range;
// absent features are left out of the node array. Two-class RBF machines loaded by
// loadValidSvmModel are evaluated on dense support vectors, with svm_predict's label.
double predictSvm(const svm_model* model, const double* features, int count, const double (*range)[2],
                  const bool* present);

// LIBSVM's own decision value (svm_predict_values) of the same scaled features.
double svmDecisionValue(const svm_model* model, const double* features, int count, const double (*range)[2],
                        const bool* present);
// The same value from the dense form, and the label it gives; false for a machine without one.
bool svmFastDecisionValue(const svm_model* model, const double* features, int count, const double (*range)[2],
                          const bool* present, double& value, double& label);

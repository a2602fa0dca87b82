// The offline machines and scaling ranges shipped in models/ (part of the checkout, so never
// missing): each model is a two-class machine
// with the labels +1 (split) and -1 (no split), and each range file lists every feature of its
// depth once, in order, with a minimum below its maximum (svm-scale leaves constant features out).
#include "TLibEncoder/TEncSvmModel.h"
#include "TLibEncoder/TEncSvmState.h"

#include "support/TestData.h"

#include <libsvm/svm.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace
{
std::filesystem::path modelsDir()
{
  return testSourceDir() / "models";
}

bool hasShippedModels(const std::filesystem::path& dir)
{
  return std::filesystem::is_directory(dir) && !std::filesystem::is_empty(dir);
}
} // namespace

TEST(ShippedModelsTest, EveryModelIsATwoClassSplitMachine)
{
  const std::filesystem::path dir = modelsDir();
  ASSERT_TRUE(hasShippedModels(dir)) << "no shipped models in " << dir;
  for (int depth = 0; depth < SVM_NUM_DEPTHS; depth++)
  {
    for (int machine = 0; machine < SVM_NUM_MACHINES; machine++)
    {
      const std::string file = (dir / ("model" + std::to_string(depth) + std::to_string(machine) + ".txt")).string();
      SCOPED_TRACE(file);
      svm_model* model = svm_load_model(file.c_str());
      ASSERT_NE(model, nullptr);
      EXPECT_EQ(svm_get_svm_type(model), C_SVC);
      ASSERT_EQ(svm_get_nr_class(model), 2);
      int labels[2] = {};
      svm_get_labels(model, labels);
      EXPECT_EQ((std::set<int>{labels[0], labels[1]}), (std::set<int>{1, -1}));

      // The encoder's own loader accepts it, and a prediction is one of the two labels.
      svm_model* encoderModel = loadValidSvmModel(file);
      ASSERT_NE(encoderModel, nullptr);
      const int count = svmOfflineFeatureCount(depth);
      const double features[SVM_MAX_OFFLINE_FEATURES] = {};
      const double range[SVM_MAX_OFFLINE_FEATURES][2] = {{-1, 1}, {-1, 1}, {-1, 1}, {-1, 1}, {-1, 1}, {-1, 1}};
      const bool present[SVM_MAX_OFFLINE_FEATURES] = {true, true, true, true, true, true};
      const double p = predictSvm(encoderModel, features, count, range, present);
      EXPECT_TRUE(p == 1.0 || p == -1.0) << p;
      svm_free_and_destroy_model(&encoderModel);
      svm_free_and_destroy_model(&model);
    }
  }
}

TEST(ShippedModelsTest, EveryRangeFileHasTheFeatureCountOfItsDepth)
{
  const std::filesystem::path dir = modelsDir();
  ASSERT_TRUE(hasShippedModels(dir)) << "no shipped models in " << dir;
  for (int depth = 0; depth < SVM_NUM_DEPTHS; depth++)
  {
    const std::string file = (dir / ("scale-para" + std::to_string(depth) + ".txt")).string();
    SCOPED_TRACE(file);
    const int count = svmOfflineFeatureCount(depth);
    std::ifstream in(file);
    ASSERT_TRUE(in.is_open());
    std::string marker;
    double lower = 0;
    double upper = 0;
    ASSERT_TRUE(in >> marker >> lower >> upper);
    EXPECT_EQ(marker, "x");
    EXPECT_EQ(lower, -1.0);
    EXPECT_EQ(upper, 1.0);
    int features = 0;
    int index = 0;
    double lo = 0;
    double hi = 0;
    while (in >> index >> lo >> hi)
    {
      features++;
      EXPECT_EQ(index, features);
      EXPECT_TRUE(std::isfinite(lo) && std::isfinite(hi));
      EXPECT_LT(lo, hi) << "feature " << index << " is constant";
    }
    EXPECT_TRUE(in.eof()) << "trailing text after feature " << features;
    EXPECT_EQ(features, count);

    double range[SVM_MAX_OFFLINE_FEATURES][2] = {};
    bool present[SVM_MAX_OFFLINE_FEATURES] = {};
    ASSERT_TRUE(readSvmRangeFile(file, count, range, present));
    for (int k = 0; k < count; k++)
      EXPECT_TRUE(present[k]) << "feature " << k + 1;
  }
}

/*
 * Tests how features are scaled, how range and model files are read, and how the fast dense
 * decision compares with LIBSVM's. Small files written by the tests cover the odd formats, while
 * the machines in the model folder cover real sizes. Both kinds of machine go through
 * expectSameDecisions, which scales random features by a range table and demands the same bits
 * from both evaluations. Loaded models belong to the test, which frees them after their last use.
 */
#include "TLibEncoder/TEncSvmModel.h"

#include "Lib/TLibEncoder/SvmTestModels.h"
#include "support/ScopedWorkDir.h"
#include "support/TestData.h"

#include <libsvm/svm.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

TEST(TEncSvmModelTest, ScalingClampsAtTheRangeEnds)
{
  EXPECT_EQ(scaleSvmFeature(10, 0, 10), 1.0);
  EXPECT_EQ(scaleSvmFeature(0, 0, 10), -1.0);
  EXPECT_EQ(scaleSvmFeature(-3, 0, 10), -1.0);
  // The range maps linearly onto -1 to 1: 2.5 is a quarter of the way from 0 to 10, so -1 + 2 *
  // 0.25 = -0.5.
  EXPECT_EQ(scaleSvmFeature(2.5, 0, 10), -0.5);
  // A constant feature never divides by zero.
  EXPECT_EQ(scaleSvmFeature(4, 4, 4), 1.0);
  // With equal ends, a value at the upper end gives 1 and one below it gives -1.
  EXPECT_EQ(scaleSvmFeature(3, 4, 4), -1.0);
}

TEST(TEncSvmModelTest, RangeFilesAreReadByTheirIndexColumn)
{
  ScopedWorkDir dir;
  // Two header lines come first, then one line per feature with its index from 1, its minimum and
  // its maximum.
  std::ofstream("full.txt") << "x\n-1 1\n1 0 10\n2 -2.5 2.5\n3 0.12345678901234567e+03 1e5\n";
  std::ofstream("short.txt") << "x\n-1 1\n1 0 10\n3 5 6\n";
  std::ofstream("header.txt") << "x\n-1 1\n";
  double range[3][2] = {};
  bool present[3] = {};
  ASSERT_TRUE(readSvmRangeFile("full.txt", 3, range, present));
  EXPECT_EQ(range[1][0], -2.5);
  EXPECT_DOUBLE_EQ(range[2][0], 123.45678901234567);
  EXPECT_EQ(range[2][1], 1e5);
  EXPECT_TRUE(present[0] && present[1] && present[2]);

  // The tool leaves out constant features: feature 2 is absent, not shifted onto feature 3.
  ASSERT_TRUE(readSvmRangeFile("short.txt", 3, range, present));
  EXPECT_TRUE(present[0]);
  // The first file set this flag to true, so the second read has to clear it and not merely set
  // those it finds.
  EXPECT_FALSE(present[1]);
  EXPECT_TRUE(present[2]);
  EXPECT_EQ(range[2][0], 5);

  // Headers without a single feature line count as a failure, like a missing file.
  EXPECT_FALSE(readSvmRangeFile("header.txt", 3, range, present));
  EXPECT_FALSE(readSvmRangeFile("missing.txt", 3, range, present));
}

TEST(TEncSvmModelTest, OnlyTwoClassMachinesWithLabelsPlusAndMinusOneLoad)
{
  ScopedWorkDir dir;
  svmtest::writeConstantModel("split.txt", +1);
  svmtest::writeConstantModel("stop.txt", -1);
  svmtest::writeOneClassModel("one.txt");
  std::ofstream("junk.txt") << "not a model\n";
  svm_model* split = loadValidSvmModel("split.txt");
  svm_model* stop = loadValidSvmModel("stop.txt");
  ASSERT_NE(split, nullptr);
  ASSERT_NE(stop, nullptr);
  EXPECT_EQ(loadValidSvmModel("one.txt"), nullptr);
  EXPECT_EQ(loadValidSvmModel("junk.txt"), nullptr);
  EXPECT_EQ(loadValidSvmModel("missing.txt"), nullptr);

  const double features[2] = {3.0, 7.0};
  const double range[2][2] = {{0, 10}, {0, 10}};
  // The second feature is marked absent although it has a value; the constant machines must answer
  // the same regardless.
  const bool present[2] = {true, false};
  EXPECT_EQ(predictSvm(split, features, 2, range, present), 1.0);
  EXPECT_EQ(predictSvm(stop, features, 2, range, present), -1.0);
  svm_free_and_destroy_model(&split);
  svm_free_and_destroy_model(&stop);
}

namespace
{
// The dense evaluation against LIBSVM's own decision value, bit for bit, and the label LIBSVM
// derives from it. Features run past both range ends, and some are absent.
void expectSameDecisions(const svm_model* model, int count, const double (*range)[2], std::mt19937& rng)
{
  // The order is the model's own. With "label -1 1" a positive decision value means -1.
  int labels[2] = {0, 0};
  svm_get_labels(model, labels);
  // Reaches a fifth of the range beyond either end, so both clamps are hit.
  std::uniform_real_distribution<double> unit(-0.2, 1.2);
  std::bernoulli_distribution absent(0.2);
  for (int trial = 0; trial < 300; trial++)
  {
    std::vector<double> features(static_cast<size_t>(count));
    // The fixed size limits count to 16.
    bool present[16] = {};
    for (int k = 0; k < count; k++)
    {
      features[size_t(k)] = range[k][0] + unit(rng) * (range[k][1] - range[k][0]);
      // The first 100 trials keep all features; after that each one is missing with a chance of
      // 0.2.
      present[k] = trial < 100 || !absent(rng);
    }
    double value = 0;
    double label = 0;
    ASSERT_TRUE(svmFastDecisionValue(model, features.data(), count, range, present, value, label));
    const double reference = svmDecisionValue(model, features.data(), count, range, present);
    // Comparing bytes also tells 0.0 from -0.0, which == would not.
    ASSERT_EQ(std::memcmp(&value, &reference, sizeof(double)), 0) << value << " vs " << reference;
    // A value of exactly 0 goes to the second label.
    EXPECT_EQ(label, double(reference > 0 ? labels[0] : labels[1]));
    EXPECT_EQ(predictSvm(model, features.data(), count, range, present), label);
  }
}
} // namespace

TEST(TEncSvmModelTest, DenseDecisionValuesEqualLibsvmsOnTheShippedMachines)
{
  const std::filesystem::path dir = testSourceDir() / "models";
  std::mt19937 rng(16);
  for (int depth = 0; depth < 4; depth++)
  {
    double range[16][2] = {};
    bool present[16] = {};
    const int count = 6;
    const std::string ranges = (dir / ("scale-para" + std::to_string(depth) + ".txt")).string();
    ASSERT_TRUE(readSvmRangeFile(ranges, count, range, present)) << ranges;
    // Both machines of a depth share that depth's range file.
    for (int machine = 0; machine < 2; machine++)
    {
      const std::string file = (dir / ("model" + std::to_string(depth) + std::to_string(machine) + ".txt")).string();
      svm_model* model = loadValidSvmModel(file);
      ASSERT_NE(model, nullptr) << file;
      expectSameDecisions(model, count, range, rng);
      svm_free_and_destroy_model(&model);
    }
  }
}

TEST(TEncSvmModelTest, DenseDecisionValuesEqualLibsvmsOnSparseVectorsAndWiderQueries)
{
  ScopedWorkDir dir;
  // Support vectors that lack features, and queries with a feature no vector has.
  std::ofstream("sparse.txt") << "svm_type c_svc\nkernel_type rbf\ngamma 0.7\nnr_class 2\ntotal_sv 4\n"
                                 "rho 0.125\nlabel -1 1\nnr_sv 2 2\nSV\n0.5 1:0.3 3:-0.2\n-0.75 2:0.7\n"
                                 "1.25 1:-0.1 2:0.2 3:0.9\n-1 3:-1\n";
  svm_model* model = loadValidSvmModel("sparse.txt");
  ASSERT_NE(model, nullptr);
  const double range[4][2] = {{-1, 1}, {0, 2}, {-3, 3}, {0, 1}};
  std::mt19937 rng(7);
  expectSameDecisions(model, 3, range, rng);
  // Feature 4 occurs in no support vector, yet its square still has to enter each RBF distance.
  expectSameDecisions(model, 4, range, rng);
  svm_free_and_destroy_model(&model);
}

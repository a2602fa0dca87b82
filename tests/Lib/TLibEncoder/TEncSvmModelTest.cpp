#include "TLibEncoder/TEncSvmModel.h"

#include "Lib/TLibEncoder/SvmTestModels.h"
#include "support/ScopedWorkDir.h"

#include <libsvm/svm.h>

#include <gtest/gtest.h>

#include <fstream>

TEST(TEncSvmModelTest, ScalingClampsAtTheRangeEnds)
{
  EXPECT_EQ(scaleSvmFeature(10, 0, 10), 1.0);
  EXPECT_EQ(scaleSvmFeature(0, 0, 10), -1.0);
  EXPECT_EQ(scaleSvmFeature(-3, 0, 10), -1.0);
  EXPECT_EQ(scaleSvmFeature(2.5, 0, 10), -0.5);
  // A constant feature never divides by zero.
  EXPECT_EQ(scaleSvmFeature(4, 4, 4), 1.0);
  EXPECT_EQ(scaleSvmFeature(3, 4, 4), -1.0);
}

TEST(TEncSvmModelTest, RangeFilesAreReadByTheirIndexColumn)
{
  ScopedWorkDir dir;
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
  EXPECT_FALSE(present[1]);
  EXPECT_TRUE(present[2]);
  EXPECT_EQ(range[2][0], 5);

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
  const bool present[2] = {true, false};
  EXPECT_EQ(predictSvm(split, features, 2, range, present), 1.0);
  EXPECT_EQ(predictSvm(stop, features, 2, range, present), -1.0);
  svm_free_and_destroy_model(&split);
  svm_free_and_destroy_model(&stop);
}

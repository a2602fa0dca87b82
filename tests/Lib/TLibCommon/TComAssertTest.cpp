/*
 * Checks that TCOM_ASSERT reports the expression, relative path and line and then exits with 1,
 * and that a passing check evaluates its expression once.
 */
#include "TLibCommon/TComAssert.h"

#include <gtest/gtest.h>

TEST(TComAssertDeathTest, ReportsExpressionRelativeFileAndLineThenExitsWithOne)
{
  // The assertion must stay on the line right below this one.
  const int line = __LINE__ + 1;
  auto fail = [] { TCOM_ASSERT(1 + 1 == 3); };
  const std::string expected = "Assertion failed: 1 \\+ 1 == 3, file tests/Lib/TLibCommon/TComAssertTest.cpp, line " +
                               std::to_string(line) + "\n";
  EXPECT_EXIT(fail(), testing::ExitedWithCode(1), "^" + expected + "$");
}

TEST(TComAssertTest, PassingCheckHasNoEffect)
{
  int evaluated = 0;
  TCOM_ASSERT(++evaluated == 1);
  EXPECT_EQ(evaluated, 1);
}

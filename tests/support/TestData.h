// What the tests need from outside the test program: the shared test sequences, the source tree
// and the built kestrun. The build compiles their places in (tests/CMakeLists.txt), so the tests
// find them whatever the build folder and however they are started.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

inline std::filesystem::path testSequencePath(const std::string& fileName)
{
  return std::filesystem::path(KEST_TEST_DATA_DIR) / fileName;
}

inline std::filesystem::path testSourceDir()
{
  return KEST_TEST_SOURCE_DIR;
}

inline std::filesystem::path testKestrunProgram()
{
  return KEST_TEST_KESTRUN;
}

// The first of the names that is an executable on PATH; empty when none is.
inline std::string findOnPath(const std::vector<std::string>& names)
{
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
  {
    for (const std::string& name : names)
    {
      const std::filesystem::path candidate = std::filesystem::path(dir) / name;
      if (!dir.empty() && access(candidate.c_str(), X_OK) == 0)
        return candidate.string();
    }
  }
  return {};
}

inline bool onPath(const std::string& program)
{
  return !findOnPath({program}).empty();
}

// CI sets KEST_NO_SKIP: everything is installed there, so a test that cannot run has failed.
inline bool missingPrerequisiteFails()
{
  const char* value = std::getenv("KEST_NO_SKIP");
  return value != nullptr && *value != '\0' && std::string(value) != "0";
}

// Ends the test when something it needs is missing: a skip that names it, or a failure under
// KEST_NO_SKIP. `what` may be a chain of << operands.
#define KEST_REQUIRE(available, what)                                                                                  \
  do                                                                                                                   \
  {                                                                                                                    \
    if (!(available))                                                                                                  \
    {                                                                                                                  \
      if (missingPrerequisiteFails())                                                                                  \
        GTEST_FAIL() << "missing " << what << " (KEST_NO_SKIP is set)";                                                \
      GTEST_SKIP() << "missing " << what;                                                                              \
    }                                                                                                                  \
  } while (false)

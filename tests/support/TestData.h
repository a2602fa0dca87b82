// Where the shared test sequences are: the folder named by KEST_TESTDATA (ctest sets it), else the
// folder configured at build time.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

inline std::filesystem::path testSequencePath(const std::string& fileName)
{
  const char* folder = std::getenv("KEST_TESTDATA");
  return std::filesystem::absolute(std::filesystem::path(folder != nullptr ? folder : KEST_DEFAULT_TESTDATA) / fileName);
}

// Hand-made LIBSVM model files for the intra-shortcut tests, and where the shipped ones are.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace svmtest
{
// A linear two-class machine whose decision value is about -rho everywhere near the origin:
// rho = -1000 always votes +1 (split), rho = 1000 always -1.
inline void writeConstantModel(const std::string& fileName, int vote)
{
  std::ofstream out(fileName);
  out << "svm_type c_svc\nkernel_type linear\nnr_class 2\ntotal_sv 2\nrho " << (vote > 0 ? -1000 : 1000)
      << "\nlabel 1 -1\nnr_sv 1 1\nSV\n0.001 1:0.5 \n-0.001 1:-0.5 \n";
}

inline void writeOneClassModel(const std::string& fileName)
{
  std::ofstream out(fileName);
  out << "svm_type c_svc\nkernel_type linear\nnr_class 1\ntotal_sv 1\nrho 0\nlabel 1\nnr_sv 1\nSV\n1 1:0.5 \n";
}
// KEST_SOURCE_DIR (ctest sets it), else the nearest folder above the test program with cfg/ and
// models/.
inline std::filesystem::path shippedModelsDir()
{
  if (const char* source = std::getenv("KEST_SOURCE_DIR"))
    return std::filesystem::path(source) / "models";
  for (std::filesystem::path dir = std::filesystem::read_symlink("/proc/self/exe").parent_path();
       !dir.empty() && dir != dir.root_path(); dir = dir.parent_path())
  {
    if (std::filesystem::is_directory(dir / "cfg") && std::filesystem::is_directory(dir / "models"))
      return dir / "models";
  }
  return {};
}
} // namespace svmtest

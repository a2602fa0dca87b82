// Hand-made LIBSVM model files for the intra-shortcut tests.
#pragma once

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
} // namespace svmtest

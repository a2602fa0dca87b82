// Training data of the offline machines of the learned intra shortcut: the offline features of
// every CU wholly inside the picture (64x64 CTU, depths 0..3), labelled from the CTU's final
// decision and written in LIBSVM's sparse format with a depth tag:
//   <label> 1:<f0> 2:<f1> ... n:<f(n-1)> # depth=<d>
// label +1 when the CU was split (at depth 3: coded as NxN), else -1; n = 6 at depths 0-1 and 3 at
// depths 2-3; values printed with %.17g; one line per CU of the CTU in decision order.
#pragma once

#include "TEncSvmState.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class TComDataCU;

class TEncSvmFeatureDump
{
public:
  // Opens (truncates) the dump file; a file that cannot be opened is an error (exit 1).
  explicit TEncSvmFeatureDump(const std::string& fileName);
  ~TEncSvmFeatureDump();
  TEncSvmFeatureDump(const TEncSvmFeatureDump&) = delete;
  TEncSvmFeatureDump& operator=(const TEncSvmFeatureDump&) = delete;

  // Before the CU recursion of a CTU.
  void beginCtu();
  // The offline features of the CU at this depth and slot, as in g_cuFeatures right after the
  // offline verdict. A later QP iteration of the same CU replaces them in place.
  void recordCu(uint32_t depth, uint32_t slot);
  // After the recursion: one line per recorded CU, labelled from the depth-0 best CU.
  void writeCtu(const TComDataCU& depth0BestCu);

private:
  struct Record
  {
    uint32_t depth = 0;
    uint32_t slot = 0;
    double features[SVM_MAX_OFFLINE_FEATURES] = {};
  };

  std::FILE* m_file = nullptr;
  std::string m_fileName;
  std::vector<Record> m_records;
  int m_recordIndex[SVM_NUM_DEPTHS][SVM_MAX_SLOTS] = {}; // index into m_records plus one; 0: none
};

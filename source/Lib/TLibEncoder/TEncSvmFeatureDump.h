// Training data of the offline machines of the learned intra shortcut: the offline features of
// every CU wholly inside the picture (64x64 CTU, depths 0..3), labelled from the CTU's final
// decision and written in LIBSVM's sparse format with a depth tag:
//   <label> 1:<f0> 2:<f1> ... n:<f(n-1)> # depth=<d> poc=<p> ctu=<a> slot=<s> unsplit=<J> split=<J> cbf=<c>
// label +1 when the CU was split (at depth 3: coded as NxN), else -1; n = 6 at depths 0-1 and 3 at
// depths 2-3; the features as the shortcut sees them (f1 and f4 in 8-bit units at every bit
// depth); values printed with %.17g; one line per CU of the CTU in decision order (parents
// before their children). The comment lets a trainer weigh each sample by what a wrong verdict
// costs: the best RD cost without split (2Nx2N) and the cost of the split (NxN at depth 3), both
// as the encoder compared them, and whether the best CU after the 2Nx2N check codes luma residual
// at its first partition (the shortcut's zero-residual stop). A cost never computed is "inf".
#pragma once

#include "TEncSvmState.h"

#include "TLibCommon/CommonDef.h"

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
  // After the 2Nx2N intra check: the best CU codes luma residual at its first partition.
  void recordLumaCoded(uint32_t depth, uint32_t slot, bool lumaCoded);
  // The cost the split is compared with: the best CU without split (at the deepest depth: the
  // 2Nx2N result). Both costs keep the lowest value over the CU's QP iterations.
  void recordUnsplitCost(uint32_t depth, uint32_t slot, double cost);
  // The RD cost of the split (NxN at depth 3).
  void recordSplitCost(uint32_t depth, uint32_t slot, double cost);
  // After the recursion: one line per recorded CU, labelled from the depth-0 best CU.
  void writeCtu(const TComDataCU& depth0BestCu);

private:
  struct Record
  {
    uint32_t depth = 0;
    uint32_t slot = 0;
    double features[SVM_MAX_OFFLINE_FEATURES] = {};
    double unsplitCost = MAX_DOUBLE;
    double splitCost = MAX_DOUBLE;
    bool lumaCoded = true;
  };

  Record* xFind(uint32_t depth, uint32_t slot);

  std::FILE* m_file = nullptr;
  std::string m_fileName;
  std::vector<Record> m_records;
  int m_recordIndex[SVM_NUM_DEPTHS][SVM_MAX_SLOTS] = {}; // index into m_records plus one; 0: none
};

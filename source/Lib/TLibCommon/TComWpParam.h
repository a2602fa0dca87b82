// Explicit weighted-prediction parameters of one reference and component (pred_weight_table,
// H.265 7.3.6.3) with the values that motion compensation derives from them.
#pragma once

#include <cstdint>

struct TComWpParam
{
  bool bPresentFlag = false;      // luma_weight_lX_flag / chroma_weight_lX_flag
  uint32_t uiLog2WeightDenom = 0; // luma_log2_weight_denom, or its chroma form
  int iWeight = 1;                // coded weight
  int iOffset = 0;                // coded offset, at the 8-bit scale unless high-precision offsets are on
  int w = 0;                      // derived weight
  int o = 0;                      // derived offset at the sample bit depth
  int offset = 0;                 // combined offset of motion compensation
  int shift = 0;
  int round = 0;
};

// Source statistics of one component, gathered for weighted-prediction estimation.
struct TComWpAcDcParam
{
  int64_t iAC = 0;
  int64_t iDC = 0;
};

// Source-block descriptor of the motion search, and the neighbour-availability and
// reference-line steps of intra reference gathering (H.265 8.4.4.2.2).
#pragma once

#include "TypeDef.h"

#include <cstdint>

class TComDataCU;

// One block of a sample plane: the motion search fills it, the distortion set-up reads it.
struct TComPattern
{
  const Sample* m_pOrigin = nullptr; // first sample of the block
  int32_t m_iWidth = 0;
  int32_t m_iHeight = 0;
  int32_t m_iStride = 0;
  int32_t m_iBitDepth = 0;

  void initRoi(const Sample* origin, int32_t width, int32_t height, int32_t stride, int32_t bitDepth)
  {
    m_pOrigin = origin;
    m_iWidth = width;
    m_iHeight = height;
    m_iStride = stride;
    m_iBitDepth = bitDepth;
  }
};

// Neighbour availability of a TU's reference line, per minimum unit. Each marks its flags (in
// reference-line order: below-left from the lowest, left upwards, corner, above and
// above-right left to right) and returns how many units are available. partIdx values are
// z-order indices in the CTU; constrainedIntra counts intra units only. validFlags is the first
// flag of the group, so the left and below-left groups are filled from the bottom up.
bool aboveLeftUnitAvailable(const TComDataCU* cu, uint32_t partIdxLT, bool constrainedIntra, bool* validFlags);
int countAboveUnitsAvailable(const TComDataCU* cu, uint32_t partIdxLT, uint32_t partIdxRT, bool constrainedIntra,
                             bool* validFlags);
int countAboveRightUnitsAvailable(const TComDataCU* cu, uint32_t partIdxRT, uint32_t numUnits, bool constrainedIntra,
                                  bool* validFlags);
int countLeftUnitsAvailable(const TComDataCU* cu, uint32_t partIdxLT, uint32_t partIdxLB, bool constrainedIntra,
                            bool* validFlags);
int countBelowLeftUnitsAvailable(const TComDataCU* cu, uint32_t partIdxLB, uint32_t numUnits, bool constrainedIntra,
                                 bool* validFlags);

// Fills row 0 and column 0 of the bufWidth x bufHeight reference array from the picture
// around roiOrigin (the block's top-left sample), substituting unavailable units (H.265
// 8.4.4.2.2). aboveUnits and leftUnits count the above(-right) and (below-)left units.
void buildReferenceLine(int bitDepth, const Sample* roiOrigin, Sample* refBuf, const bool* neighbourFlags,
                        int numIntraNeighbour, int unitWidth, int unitHeight, int aboveUnits, int leftUnits,
                        int bufWidth, int bufHeight, int picStride);

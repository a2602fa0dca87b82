// Default and explicit weighted sample prediction (H.265 8.5.3.3.4.2, 8.5.3.3.4.3) on the
// 14-bit intermediate predictions of motion compensation.
#pragma once

#include "TLibCommon/CommonDef.h"
#include "TLibCommon/TComInterpolationFilter.h"
#include "TLibCommon/TComKernels.h"
#include "TLibCommon/TComWpParam.h"
#include "TLibCommon/TypeDef.h"

#include <algorithm>
#include <cstdint>

class TComDataCU;
class TComYuv;

// Shift from the intermediate representation back to samples.
constexpr int weightShiftNum(int bitDepth)
{
  return std::max(2, 14 - bitDepth);
}

class TComWeightPrediction
{
public:
  // Points wp0 / wp1 at the slice's three records of reference refIdx0 of list 0 / refIdx1 of
  // list 1 (null for a negative index) after deriving their offset, shift and round for
  // uni-prediction (one index) or bi-prediction (both).
  void fetchWeightParams(const TComDataCU* pcCU, int iRefIdx0, int iRefIdx1, TComWpParam*& wp0,
                         TComWpParam*& wp1) const;

  // Explicit bi-prediction of the luma width x height region at partition partIdx.
  void weightBlocksBi(const TComYuv* src0, const TComYuv* src1, const int clipBitDepths[NUM_CHANNEL_TYPES],
                      uint32_t partIdx, int width, int height, const TComWpParam* wp0, const TComWpParam* wp1,
                      TComYuv* dst, ComponentRange comps = allComponents) const;
  // Explicit uni-prediction; src and dst may be the same buffer.
  void weightBlockUni(const TComYuv* src, const int clipBitDepths[NUM_CHANNEL_TYPES], uint32_t partIdx, int width,
                      int height, const TComWpParam* wp, TComYuv* dst, ComponentRange comps = allComponents) const;

  void xApplyBiWeights(const TComDataCU* pcCU, const TComYuv* src0, const TComYuv* src1, int iRefIdx0, int iRefIdx1,
                       uint32_t partIdx, int width, int height, TComYuv* dst,
                       ComponentRange comps = allComponents) const;
  // A negative iRefIdx takes the CU's reference index of the list at partIdx.
  void xApplyUniWeights(const TComDataCU* pcCU, const TComYuv* src, uint32_t partIdx, int width, int height,
                        RefPicList eRefPicList, TComYuv* dst, int iRefIdx = -1,
                        ComponentRange comps = allComponents) const;

protected:
  const TComKernelTable* m_pcKernels = &plainKernelTable();
};

// Explicit weighting of intermediate predictions with the slice's pred_weight_table.
#include "TLibCommon/TComWeightPrediction.h"

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPPS.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComSPS.h"
#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TComYuv.h"

namespace
{
// Collects the SPS bit depths, indexed by channel kind, in the form the weighting methods take.
// The reference to an array makes the compiler reject an array of another size.
void clipBitDepthsOf(const TComSPS& sps, int (&bitDepths)[NUM_CHANNEL_TYPES])
{
  bitDepths[CHANNEL_LUMA] = sps.getBitDepth(CHANNEL_LUMA);
  bitDepths[CHANNEL_CHROMA] = sps.getBitDepth(CHANNEL_CHROMA);
}
} // namespace

// Although const, this writes the derived fields into the slice's own records, and the results
// depend on whether one or two indices are given. A later fetch of the same reference overwrites
// them, so weight the block before fetching again. With a denominator exponent of 6, a bi fetch
// leaves shift 7 in the record and a uni fetch leaves 6.
void TComWeightPrediction::fetchWeightParams(const TComDataCU* pcCU, int iRefIdx0, int iRefIdx1, TComWpParam*& wp0,
                                             TComWpParam*& wp1) const
{
  TCOM_ASSERT(iRefIdx0 >= 0 || iRefIdx1 >= 0);
  TComSlice* slice = pcCU->getSlice();
  const bool bi = iRefIdx0 >= 0 && iRefIdx1 >= 0;
  if (bi && !slice->getPPS()->getWPBiPred())
  {
    TCOM_ASSERT(0);
  }
  // A null pointer marks the unused list, and the uni branch below relies on it to find the record
  // to fill.
  wp0 = iRefIdx0 >= 0 ? slice->getWpScaling(REF_PIC_LIST_0, iRefIdx0) : nullptr;
  wp1 = iRefIdx1 >= 0 ? slice->getWpScaling(REF_PIC_LIST_1, iRefIdx1) : nullptr;

  const TComSPS& sps = *slice->getSPS();
  const bool highPrecision = sps.getSpsRangeExtension().getHighPrecisionOffsetsEnabledFlag();
  // The count follows the picture's format, so records of components the picture lacks keep their
  // old derived values.
  const uint32_t numComponents = pcCU->getPic()->getReconstructionYuv()->getNumberValidComponents();
  for (uint32_t comp = 0; comp < numComponents; comp++)
  {
    const int bitDepth = sps.getBitDepth(toChannelKind(static_cast<ColourComponent>(comp)));
    // Coded offsets are at 8-bit scale unless high precision is on. At 10 bits the scale is 4, so
    // a coded offset of -3 becomes -12. Without high precision the bit depth must be at least 8,
    // or the shift count would be negative.
    const int offsetScale = highPrecision ? 1 : 1 << (bitDepth - 8);
    if (bi)
    {
      TComWpParam& p0 = wp0[comp];
      TComWpParam& p1 = wp1[comp];
      p0.w = p0.iWeight;
      p1.w = p1.iWeight;
      p0.o = p0.iOffset * offsetScale;
      p1.o = p1.iOffset * offsetScale;
      p0.offset = p0.o + p1.o;
      // The extra bit halves the sum of two weighted predictions. With exponent 6, two weights of
      // 64 add up to 128, which is 1 << 7, and round is 64, half of that.
      p0.shift = static_cast<int>(p0.uiLog2WeightDenom) + 1;
      p0.round = 1 << p0.uiLog2WeightDenom;
      // Both records carry the shared values, but weightBlocksBi takes shift and offset from wp0
      // and only the weight from wp1.
      p1.offset = p0.offset;
      p1.shift = p0.shift;
      p1.round = p0.round;
    }
    else
    {
      // Exactly one pointer is non-null here, because the assertion above demands an index and bi
      // is false.
      TComWpParam& p = (wp0 != nullptr ? wp0 : wp1)[comp];
      p.w = p.iWeight;
      p.offset = p.iOffset * offsetScale;
      p.shift = static_cast<int>(p.uiLog2WeightDenom);
      // Exponent 0 needs no rounding and would otherwise shift by -1. Exponent 6 gives 32.
      p.round = p.uiLog2WeightDenom >= 1 ? 1 << (p.uiLog2WeightDenom - 1) : 0;
    }
  }
}

// Needs records derived by a fetch with both indices; after a uni fetch the shift would lack the
// bit that halves the sum.
void TComWeightPrediction::weightBlocksBi(const TComYuv* src0, const TComYuv* src1,
                                          const int clipBitDepths[NUM_CHANNEL_TYPES], uint32_t partIdx, int width,
                                          int height, const TComWpParam* wp0, const TComWpParam* wp1,
                                          TComYuv* dst, ComponentRange comps) const
{
  for (uint32_t comp = comps.first; comp < comps.endWithin(src0->getNumberValidComponents()); comp++)
  {
    const ColourComponent compID = static_cast<ColourComponent>(comp);
    const int bitDepth = clipBitDepths[toChannelKind(compID)];
    // Joins the weight's shift to the return from intermediate precision, so that rounding happens
    // once. For 8-bit video and exponent 6 this is 7 + 6 = 13, and round is 4096. The fetched
    // round covers only the weight's part and is not used.
    const int shift = wp0[comp].shift + weightShiftNum(bitDepth);
    const int round = 1 << (shift - 1);
    const int offset = wp0[comp].offset;
    const int w0 = wp0[comp].w;
    const int w1 = wp1[comp].w;
    // The size arrives in luma samples: 16 x 8 becomes 8 x 4 for 4:2:0 chroma.
    const int cw = width >> src0->getComponentScaleX(compID);
    const int ch = height >> src0->getComponentScaleY(compID);
    m_pcKernels->interpolation.weightedBi(src0->getPartSampleAddr(compID, partIdx), int(src0->getStride(compID)),
                                          src1->getPartSampleAddr(compID, partIdx), int(src1->getStride(compID)),
                                          dst->getPartSampleAddr(compID, partIdx), int(dst->getStride(compID)), cw, ch,
                                          w0, w1, round, shift, offset, bitDepth);
  }
}

// Needs records derived by a fetch with one index, where shift is the bare denominator exponent.
void TComWeightPrediction::weightBlockUni(const TComYuv* src, const int clipBitDepths[NUM_CHANNEL_TYPES],
                                          uint32_t partIdx, int width, int height, const TComWpParam* wp,
                                          TComYuv* dst, ComponentRange comps) const
{
  for (uint32_t comp = comps.first; comp < comps.endWithin(src->getNumberValidComponents()); comp++)
  {
    const ColourComponent compID = static_cast<ColourComponent>(comp);
    const int bitDepth = clipBitDepths[toChannelKind(compID)];
    const int shiftNum = weightShiftNum(bitDepth);
    const TComWpParam& param = wp[comp];
    const int cw = width >> src->getComponentScaleX(compID);
    const int ch = height >> src->getComponentScaleY(compID);
    // A unit weight drops the weight's own shift.
    const bool unitWeight = param.w == (1 << param.shift);
    // With exponent 6 and weight 64 at 8 bits, the kernel gets weight 1 and shift 6 instead of 64
    // and 12. The result is the same, since numerator, rounding and divisor all lose the factor
    // 64.
    const int shift = unitWeight ? shiftNum : param.shift + shiftNum;
    const int round = shift > 0 ? 1 << (shift - 1) : 0;
    m_pcKernels->interpolation.weightedUni(src->getPartSampleAddr(compID, partIdx), int(src->getStride(compID)),
                                           dst->getPartSampleAddr(compID, partIdx), int(dst->getStride(compID)), cw, ch,
                                           unitWeight ? 1 : param.w, round, shift, param.offset, bitDepth);
  }
}

// Also accepts a single valid index and then weights that list alone, but the PPS bi-prediction
// flag is required in that case too.
void TComWeightPrediction::xApplyBiWeights(const TComDataCU* pcCU, const TComYuv* src0, const TComYuv* src1,
                                           int iRefIdx0, int iRefIdx1, uint32_t partIdx, int width, int height,
                                           TComYuv* dst, ComponentRange comps) const
{
  TCOM_ASSERT(pcCU->getSlice()->getPPS()->getWPBiPred());
  TComWpParam* wp0 = nullptr;
  TComWpParam* wp1 = nullptr;
  // Has to precede the weighting, which reads the fields derived here. The branches below test the
  // same indices, so the chosen method matches the kind of derivation.
  fetchWeightParams(pcCU, iRefIdx0, iRefIdx1, wp0, wp1);
  int clipBitDepths[NUM_CHANNEL_TYPES] = {};
  clipBitDepthsOf(*pcCU->getSlice()->getSPS(), clipBitDepths);
  if (iRefIdx0 >= 0 && iRefIdx1 >= 0)
  {
    weightBlocksBi(src0, src1, clipBitDepths, partIdx, width, height, wp0, wp1, dst, comps);
  }
  else if (iRefIdx0 >= 0)
  {
    weightBlockUni(src0, clipBitDepths, partIdx, width, height, wp0, dst, comps);
  }
  else if (iRefIdx1 >= 0)
  {
    weightBlockUni(src1, clipBitDepths, partIdx, width, height, wp1, dst, comps);
  }
  else
  {
    TCOM_ASSERT(0);
  }
}

void TComWeightPrediction::xApplyUniWeights(const TComDataCU* pcCU, const TComYuv* src, uint32_t partIdx, int width,
                                            int height, RefPicList eRefPicList, TComYuv* dst, int iRefIdx,
                                            ComponentRange comps) const
{
  // The reference index is looked up at partIdx, so a caller that passes none relies on the CU's
  // motion field being filled there already.
  if (iRefIdx < 0)
  {
    iRefIdx = pcCU->getCUMvField(eRefPicList).getRefIdx(partIdx);
    TCOM_ASSERT(iRefIdx >= 0);
  }
  TComWpParam* wp0 = nullptr;
  TComWpParam* wp1 = nullptr;
  // Passing -1 for the other list selects the uni derivation and leaves that list's pointer null;
  // the last line then picks the pointer of the same list.
  fetchWeightParams(pcCU, eRefPicList == REF_PIC_LIST_0 ? iRefIdx : -1, eRefPicList == REF_PIC_LIST_1 ? iRefIdx : -1,
                    wp0, wp1);
  int clipBitDepths[NUM_CHANNEL_TYPES] = {};
  clipBitDepthsOf(*pcCU->getSlice()->getSPS(), clipBitDepths);
  weightBlockUni(src, clipBitDepths, partIdx, width, height, eRefPicList == REF_PIC_LIST_0 ? wp0 : wp1, dst, comps);
}

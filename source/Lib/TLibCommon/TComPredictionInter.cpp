// Motion compensation (H.265 8.5.3.3): vector clipping, fractional-sample fetch of each
// component, and the choice between single-list, averaged and weighted prediction.
#include "TLibCommon/TComPrediction.h"

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPPS.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComPicYuv.h"
#include "TLibCommon/TComSPS.h"
#include "TLibCommon/TComSlice.h"

namespace
{
// P and B slices consult separate PPS switches, so a B slice in a picture with only getUseWP() set
// is predicted without weights. Other slice types give false.
bool usesWeightedPrediction(const TComSlice& slice)
{
  const TComPPS& pps = *slice.getPPS();
  return (slice.getSliceType() == P_SLICE && pps.getUseWP()) || (slice.getSliceType() == B_SLICE && pps.getWPBiPred());
}

// A negative reference index means the list is unused. Weighted P prediction calls this before
// list 0's index selects the weights.
void assertReferenced(int iRefIdx)
{
  TCOM_ASSERT(iRefIdx >= 0);
}

// The reference-to-array parameter fixes the size at compile time; a plain pointer or an array of
// another length does not compile.
void clipBitDepthsOf(const TComSPS& sps, int (&bitDepths)[NUM_CHANNEL_TYPES])
{
  bitDepths[CHANNEL_LUMA] = sps.getBitDepth(CHANNEL_LUMA);
  bitDepths[CHANNEL_CHROMA] = sps.getBitDepth(CHANNEL_CHROMA);
}
} // namespace

// Walks the chosen PUs and picks a path for each. With a specific list, every PU visited must use
// that list, because xPredictInterOneList asserts its reference index. With REF_PIC_LIST_BOTH the
// PU's own indices decide.
void TComPrediction::predictInter(TComDataCU* pcCU, TComYuv* pcYuvPred, int refList, int puIdx,
                                  ComponentRange comps)
{
  // Half-open range of PUs: puIdx 1 gives [1, 2), and -1 gives 0 up to the CU's PU count.
  const uint32_t firstPu = puIdx < 0 ? 0 : static_cast<uint32_t>(puIdx);
  const uint32_t endPu = puIdx < 0 ? pcCU->countPredictionUnits() : firstPu + 1;
  const bool weighted = usesWeightedPrediction(*pcCU->getSlice());
  for (uint32_t pu = firstPu; pu < endPu; pu++)
  {
    uint32_t partAddr = 0;
    int width = 0;
    int height = 0;
    pcCU->getPuGeometry(pu, partAddr, width, height);
    if (refList == REF_PIC_LIST_BOTH)
    {
      // Averaging two equal predictions returns the single prediction: at 8 bits (2a + 64) >> 7
      // equals (a + 32) >> 6. One fetch therefore replaces two without changing a sample.
      if (xSameMotionBothLists(pcCU, partAddr))
      {
        xPredictInterOneList(pcCU, partAddr, width, height, REF_PIC_LIST_0, pcYuvPred, false, comps);
      }
      else
      {
        xPredictInterTwoLists(pcCU, partAddr, width, height, pcYuvPred, comps);
      }
      continue;
    }
    const RefPicList list = static_cast<RefPicList>(refList);
    if (weighted)
    {
      // The weights apply to intermediate samples, so bi is true here although one list is used.
      // xApplyUniWeights then works in place, with pcYuvPred as both source and destination.
      xPredictInterOneList(pcCU, partAddr, width, height, list, pcYuvPred, true, comps);
      xApplyUniWeights(pcCU, pcYuvPred, partAddr, width, height, list, pcYuvPred, -1, comps);
    }
    else
    {
      xPredictInterOneList(pcCU, partAddr, width, height, list, pcYuvPred, false, comps);
    }
  }
}

bool TComPrediction::xSameMotionBothLists(const TComDataCU* pcCU, uint32_t partIdx) const
{
  const TComSlice& slice = *pcCU->getSlice();
  // With weighted bi-prediction the two lists can carry different weights, so equal motion would
  // not imply equal predictions.
  if (slice.getSliceType() != B_SLICE || slice.getPPS()->getWPBiPred())
  {
    return false;
  }
  const TComCuMotionField& field0 = pcCU->getCUMvField(REF_PIC_LIST_0);
  const TComCuMotionField& field1 = pcCU->getCUMvField(REF_PIC_LIST_1);
  const int refIdx0 = field0.getRefIdx(partIdx);
  const int refIdx1 = field1.getRefIdx(partIdx);
  // This test has to precede the getRefPic calls below, which take both indices as valid.
  if (refIdx0 < 0 || refIdx1 < 0)
  {
    return false;
  }
  // Pictures are compared by POC, not by index, since the same picture can sit at index 1 of list
  // 0 and index 0 of list 1.
  return slice.getRefPic(REF_PIC_LIST_0, refIdx0)->getPOC() == slice.getRefPic(REF_PIC_LIST_1, refIdx1)->getPOC() &&
         field0.getMv(partIdx) == field1.getMv(partIdx);
}

// Fetches the PU from one list into pcYuvPred. With bi false the samples are final; with bi true
// they stay in intermediate precision and still need averaging or weighting.
void TComPrediction::xPredictInterOneList(const TComDataCU* pcCU, uint32_t partIdx, int width, int height,
                                          RefPicList eRefPicList, TComYuv* pcYuvPred, bool bi,
                                          ComponentRange comps)
{
  const int iRefIdx = pcCU->getCUMvField(eRefPicList).getRefIdx(partIdx);
  TCOM_ASSERT(iRefIdx >= 0);
  // Clipping changes this local copy only; the motion field keeps the coded vector, which other
  // code may use for prediction or merging.
  TComMotionVector mv = pcCU->getCUMvField(eRefPicList).getMv(partIdx);
  pcCU->clipMvToPicture(mv);
  const TComSlice& slice = *pcCU->getSlice();
  const TComPicYuv* refPic = slice.getRefPic(eRefPicList, iRefIdx)->getReconstructionYuv();
  // The range is cut to the components the destination really has, so a luma-only buffer is never
  // asked for chroma.
  for (uint32_t comp = comps.first; comp < comps.endWithin(pcYuvPred->getNumberValidComponents()); comp++)
  {
    const ColourComponent compID = static_cast<ColourComponent>(comp);
    xPredictInterBlock(compID, pcCU, refPic, partIdx, mv, width, height, pcYuvPred, bi,
                       slice.getSPS()->getBitDepth(toChannelKind(compID)));
  }
}

void TComPrediction::xPredictInterBlock(ColourComponent compID, const TComDataCU* pcCU, const TComPicYuv* refPic,
                                        uint32_t partIdx, const TComMotionVector& mv, int width, int height,
                                        TComYuv* dst, bool bi, int bitDepth)
{
  const int refStride = refPic->getStride(compID);
  const int csx = static_cast<int>(refPic->getComponentScaleX(compID));
  const int csy = static_cast<int>(refPic->getComponentScaleY(compID));
  // Vectors are in quarter luma samples; a subsampled component needs one more fraction bit. Luma:
  // -5 gives fraction -5 & 3 = 3 and offset -5 >> 2 = -2, that is -2 + 3/4 = -1.25. Chroma with
  // csx 1: 13 gives fraction 5 of 8 and offset 1. Mask and shift must use the same bit count.
  const int xFrac = mv.getHor() & ((1 << (2 + csx)) - 1);
  const int yFrac = mv.getVer() & ((1 << (2 + csy)) - 1);
  const Sample* ref = refPic->getPartOrigin(compID, static_cast<int>(pcCU->getCtuRsAddr()),
                                            static_cast<int>(pcCU->getZorderIdxInCtu() + partIdx)) +
                      (mv.getHor() >> (2 + csx)) + (mv.getVer() >> (2 + csy)) * refStride;
  Sample* dstAddr = dst->getPartSampleAddr(compID, partIdx);
  const int dstStride = static_cast<int>(dst->getStride(compID));
  const int cw = width >> csx;
  const int ch = height >> csy;
  const ChromaFormatIdc fmt = pcCU->getPic()->getReconstructionYuv()->getChromaFormat();

  const InterpolationKernelTable& kernels = m_pcKernels->interpolation;
  using Filter = TComInterpolationFilter;
  // Also takes whole-sample vectors, with xFrac 0. Passing !bi marks this pass as the last one,
  // which rounds and clips to bitDepth.
  if (yFrac == 0)
  {
    Filter::interpolateHorizontal(compID, ref, refStride, dstAddr, dstStride, cw, ch, xFrac, !bi, fmt, bitDepth,
                                  kernels);
  }
  else if (xFrac == 0)
  {
    // The true argument marks this as the first pass: its input is picture samples, not the output
    // of a horizontal pass.
    Filter::interpolateVertical(compID, ref, refStride, dstAddr, dstStride, cw, ch, yFrac, true, !bi, fmt, bitDepth,
                                kernels);
  }
  else
  {
    // The vertical filter needs halfTaps rows above the block and taps / 2 below. For 8 taps and
    // ch = 8 that is 3 above and 4 below, so 15 rows are filtered horizontally.
    const int taps = isLumaComponent(compID) ? 8 : 4;
    const int halfTaps = taps / 2 - 1;
    // Scratch storage, overwritten by each fetch that is fractional in both directions. Nothing
    // may be kept in it across a call.
    TComYuv& temp = m_fracBlockTemps[0];
    const int tempStride = static_cast<int>(temp.getStride(compID));
    Sample* tempAddr = temp.getPlane(compID);
    // Not the last pass, whatever bi is: rounding here and again in the vertical pass would lose
    // precision.
    Filter::interpolateHorizontal(compID, ref - halfTaps * refStride, refStride, tempAddr, tempStride, cw,
                                  ch + taps - 1, xFrac, false, fmt, bitDepth, kernels);
    // Skipping halfTaps rows of the scratch block puts the input on the block's first row, with
    // the filtered rows above it in reach of the taps.
    Filter::interpolateVertical(compID, tempAddr + halfTaps * tempStride, tempStride, dstAddr, dstStride, cw, ch, yFrac,
                                false, !bi, fmt, bitDepth, kernels);
  }
}

// Predicts a PU with whatever lists it uses: each used list goes to its own m_predYuv buffer, then
// the buffers are weighted or averaged into pcYuvPred.
void TComPrediction::xPredictInterTwoLists(const TComDataCU* pcCU, uint32_t partIdx, int width, int height,
                                           TComYuv* pcYuvPred, ComponentRange comps)
{
  const TComSlice& slice = *pcCU->getSlice();
  int iRefIdx[NUM_REF_PIC_LIST_01] = {pcCU->getCUMvField(REF_PIC_LIST_0).getRefIdx(partIdx),
                                      pcCU->getCUMvField(REF_PIC_LIST_1).getRefIdx(partIdx)};
  const bool bothLists = iRefIdx[REF_PIC_LIST_0] >= 0 && iRefIdx[REF_PIC_LIST_1] >= 0;
  const bool weighted = usesWeightedPrediction(slice);
  if (!bothLists && !weighted)
  {
    // A single unweighted list needs no intermediate buffer.
    xPredictInterOneList(pcCU, partIdx, width, height, iRefIdx[REF_PIC_LIST_0] >= 0 ? REF_PIC_LIST_0 : REF_PIC_LIST_1,
                         pcYuvPred, false, comps);
    return;
  }
  for (int refList = 0; refList < NUM_REF_PIC_LIST_01; refList++)
  {
    const RefPicList eRefPicList = static_cast<RefPicList>(refList);
    if (iRefIdx[refList] < 0)
    {
      continue;
    }
    TCOM_ASSERT(iRefIdx[refList] < pcCU->getSlice()->getNumRefIdx(eRefPicList));
    // Past the early return at least one of bothLists and weighted holds, so both buffers receive
    // intermediate samples, as the combining steps below expect.
    xPredictInterOneList(pcCU, partIdx, width, height, eRefPicList, &m_predYuv[refList], bothLists || weighted,
                         comps);
  }

  if (slice.getSliceType() == B_SLICE && slice.getPPS()->getWPBiPred())
  {
    // The loop skipped a list with a negative index, so its buffer still holds samples of an
    // earlier block. The indices go along to tell which buffers count.
    xApplyBiWeights(pcCU, &m_predYuv[REF_PIC_LIST_0], &m_predYuv[REF_PIC_LIST_1], iRefIdx[REF_PIC_LIST_0],
                    iRefIdx[REF_PIC_LIST_1], partIdx, width, height, pcYuvPred, comps);
  }
  else if (slice.getSliceType() == P_SLICE && slice.getPPS()->getUseWP())
  {
    assertReferenced(iRefIdx[REF_PIC_LIST_0]);
    TComWpParam* wp0 = nullptr;
    TComWpParam* wp1 = nullptr;
    // P slices have no list 1, hence the index -1; only wp0 is used afterwards.
    fetchWeightParams(pcCU, iRefIdx[REF_PIC_LIST_0], -1, wp0, wp1);
    int clipBitDepths[NUM_CHANNEL_TYPES] = {};
    clipBitDepthsOf(*slice.getSPS(), clipBitDepths);
    weightBlockUni(&m_predYuv[REF_PIC_LIST_0], clipBitDepths, partIdx, width, height, wp0, pcYuvPred, comps);
  }
  else
  {
    int clipBitDepths[NUM_CHANNEL_TYPES] = {};
    clipBitDepthsOf(*slice.getSPS(), clipBitDepths);
    // Unweighted single-list PUs have already returned, so from here both indices are valid and
    // the averaging branch is taken.
    xAverageOrCopy(&m_predYuv[REF_PIC_LIST_0], &m_predYuv[REF_PIC_LIST_1], iRefIdx[REF_PIC_LIST_0],
                   iRefIdx[REF_PIC_LIST_1], partIdx, width, height, pcYuvPred, clipBitDepths, comps);
  }
}

// Only averaging uses clipBitDepths. The single-list branches copy samples unchanged, so their
// source must already be in final precision. With both indices negative, dst is left untouched.
void TComPrediction::xAverageOrCopy(const TComYuv* src0, const TComYuv* src1, int iRefIdx0, int iRefIdx1,
                                    uint32_t partIdx, int width, int height, TComYuv* dst,
                                    const int clipBitDepths[NUM_CHANNEL_TYPES], ComponentRange comps) const
{
  const uint32_t w = static_cast<uint32_t>(width);
  const uint32_t h = static_cast<uint32_t>(height);
  if (iRefIdx0 >= 0 && iRefIdx1 >= 0)
  {
    dst->averageBiPrediction(src0, src1, partIdx, w, h, clipBitDepths, m_pcKernels->interpolation.average, comps);
  }
  else if (iRefIdx0 >= 0)
  {
    src0->copyPartRegion(dst, partIdx, w, h, comps);
  }
  else if (iRefIdx1 >= 0)
  {
    src1->copyPartRegion(dst, partIdx, w, h, comps);
  }
}

void TComPrediction::getAmvpPredictor(TComDataCU* pcCU, uint32_t puIdx, uint32_t uiPartAddr, RefPicList eRefPicList,
                                      TComMotionVector& mvPred) const
{
  const TComAmvpCandidates& candidates = pcCU->getCUMvField(eRefPicList).getAmvpCandidates();
  // With no real choice, candidate 0 is taken and index 0 and the candidate count are written back
  // to the CU. With two or more candidates the CU is only read, so its MVP index must be set
  // before the call.
  if (candidates.m_iNumCand <= 1)
  {
    mvPred = candidates.m_acMvCand[0];
    const uint32_t depth = pcCU->getDepth(uiPartAddr);
    pcCU->setMVPIdxForPu(0, eRefPicList, uiPartAddr, depth, puIdx);
    pcCU->setMVPNumForPu(candidates.m_iNumCand, eRefPicList, uiPartAddr, depth, puIdx);
    return;
  }
  // clang-format off
  TCOM_ASSERT(pcCU->getMVPIdx(eRefPicList,uiPartAddr) >= 0);
  // clang-format on
  mvPred = candidates.m_acMvCand[pcCU->getMVPIdx(eRefPicList, uiPartAddr)];
}

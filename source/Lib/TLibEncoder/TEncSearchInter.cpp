// Inter prediction search of one CU shape: per PU the AMVP predictor choice, uni-prediction on
// every reference, the iterative bi-prediction refinement of B slices, the choice among list 0,
// list 1 and both, the merge comparison of non-2Nx2N shapes and the motion-compensated
// prediction.
#include "TLibEncoder/TEncSearch.h"

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPPS.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComPicYuv.h"
#include "TLibCommon/TComRdCost.h"
#include "TLibCommon/TComSPS.h"
#include "TLibCommon/TComSlice.h"
#include "TLibEncoder/TEncCfg.h"

#include <algorithm>
#include <cstdio>
#include <utility>

// Per PU: what uni-prediction found for each list and reference, and the bi-prediction result.
struct InterPuSearch
{
  static constexpr int MAX_REFS = MAX_NUM_REF + 1;
  // The motion of one list chosen by AMVP.
  struct UniChoice
  {
    // The initial cost marks a choice that has not been found. The searches replace it on a
    // strictly lower cost, so a list that yields nothing keeps this value and loses the final
    // comparison to a list that has a result.
    Distortion cost = DT_NO_EARLY_EXIT;
    uint32_t bits = 0;
    TComMotionVector mv;
    int refIdx = 0;
  };

  uint32_t blockBits[3] = {}; // assumed header bits of list 0, list 1 and bi-prediction
  // Indexed by list and reference. mvPred, mvpIdx and amvp belong together: the predictor has to
  // equal the candidate at mvpIdx, which xReselectMvp asserts before it reprices a vector.
  TComMotionVector mvPred[NUM_REF_PIC_LIST_01][MAX_REFS];
  int mvpIdx[NUM_REF_PIC_LIST_01][MAX_REFS] = {};
  int mvpNum[NUM_REF_PIC_LIST_01][MAX_REFS] = {};
  // The bi-prediction search overwrites these vectors. The uni-prediction winners are unaffected
  // because UniChoice holds its own vector.
  TComMotionVector mvFound[NUM_REF_PIC_LIST_01][MAX_REFS];
  TComAmvpCandidates amvp[NUM_REF_PIC_LIST_01][MAX_REFS];
  // Final list-0 cost and bits per reference, kept so that a list-1 entry showing the same picture
  // can be priced without another motion search.
  Distortion costList0[MAX_REFS] = {};
  uint32_t bitsList0[MAX_REFS] = {};
  UniChoice best[NUM_REF_PIC_LIST_01];
  // The best list-1 choice whose reference is not in list 0.
  UniChoice validList1;
  // The list-1 predictor with the lowest template cost, for mvd_l1_zero.
  Distortion zeroMvdTemplateCost = DT_NO_EARLY_EXIT;

  TComMotionVector biMv[NUM_REF_PIC_LIST_01];
  int biRefIdx[NUM_REF_PIC_LIST_01] = {};
  // Separate copies of the predictors for bi-prediction. The refinement may switch a predictor
  // index here while the uni-prediction result still needs its own predictor for its vector
  // difference.
  TComMotionVector biMvPred[NUM_REF_PIC_LIST_01][MAX_REFS];
  int biMvpIdx[NUM_REF_PIC_LIST_01][MAX_REFS] = {};
  Distortion biCost = DT_NO_EARLY_EXIT;
  uint32_t biBits = 0;
};

namespace
{
// Reference-index bits of refIdx among numRefs (truncated unary).
uint32_t refIdxBits(int refIdx, int numRefs)
{
  // A single reference needs no index. With four references, indices 0, 1, 2 and 3 cost 1, 2, 3
  // and 3 bits; the last one saves its terminating bit.
  if (numRefs <= 1)
  {
    return 0;
  }
  return static_cast<uint32_t>(refIdx + 1) - (refIdx == numRefs - 1 ? 1u : 0u);
}

// Puts both lists of the PU into the unused state: zero vector and difference, reference -1,
// predictor index and count -1. It runs before a result is stored, so a list that the result does
// not use keeps no leftovers from the search trials.
void clearPuMotion(TComDataCU* pcCU, PartitionSize partSize, uint32_t partAddr, uint32_t depth, uint32_t puIdx)
{
  for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
  {
    const RefPicList list = RefPicList(l);
    TComCuMotionField& field = pcCU->getCUMvField(list);
    field.setMvForPu(field.getMvArray(), TComMotionVector(), partSize, partAddr, puIdx);
    field.setRefIdxForPu(-1, partSize, partAddr, puIdx);
    field.setMvForPu(field.getMvdArray(), TComMotionVector(), partSize, partAddr, puIdx);
    pcCU->setMVPIdxForPu(-1, list, partAddr, depth, puIdx);
    pcCU->setMVPNumForPu(-1, list, partAddr, depth, puIdx);
  }
}

// Stores just the vector and reference, which is what the trials need before predictInter runs on
// one list. The vector difference, the predictor index and the other list are left as they were.
void setListMotion(TComDataCU* pcCU, RefPicList list, const TComMotionVector& mv, int refIdx, uint32_t partAddr,
                   uint32_t puIdx)
{
  TComCuMotionField& field = pcCU->getCUMvField(list);
  const PartitionSize partSize = pcCU->getPartitionSize(0);
  field.setMvForPu(field.getMvArray(), mv, partSize, partAddr, puIdx);
  field.setRefIdxForPu(refIdx, partSize, partAddr, puIdx);
}

// The AMVP result of one list: vector, reference, difference and predictor index and count.
void setAmvpMotion(TComDataCU* pcCU, RefPicList list, const TComMotionVector& mv, int refIdx,
                   const TComMotionVector& mvPred, int mvpIdx, int mvpNum, uint32_t partAddr, uint32_t puIdx)
{
  setListMotion(pcCU, list, mv, refIdx, partAddr, puIdx);
  TComCuMotionField& field = pcCU->getCUMvField(list);
  // The difference is formed here from the two vectors, so mvPred must be the candidate that
  // mvpIdx selects; otherwise the stored index and difference would not add up to mv.
  field.setMvForPu(field.getMvdArray(), mv - mvPred, pcCU->getPartitionSize(0), partAddr, puIdx);
  const uint32_t depth = pcCU->getDepth(partAddr);
  pcCU->setMVPIdxForPu(mvpIdx, list, partAddr, depth, puIdx);
  pcCU->setMVPNumForPu(mvpNum, list, partAddr, depth, puIdx);
}
} // namespace

// Handles the PUs in order, because each one uses the motion mode of the PU before it and may
// reuse its merge list. Every PU goes through search, choice and storing of the motion; split
// shapes then compare against merge, and the prediction ends up in pcPredYuv.
void TEncSearch::searchInterPrediction(TComDataCU* pcCU, TComYuv* pcOrgYuv, TComYuv* pcPredYuv, bool useMerge)
{
  const TComSlice& slice = *pcCU->getSlice();
  const bool pSlice = slice.getSliceType() == P_SLICE;
  const int numLists = pSlice ? 1 : 2;
  const PartitionSize partSize = pcCU->getPartitionSize(0);
  const uint32_t numPu = pcCU->countPredictionUnits();
  // Mode of the previous PU: 0 for list 0, 1 for list 1, 2 for bi-prediction. It selects the row
  // of the header bit tables in xPuOverheadBits.
  uint32_t lastMode = 0;
  // Lives outside the PU loop because xEstimateMerge may fill it at PU 0 and read the same list
  // again at PU 1.
  MergeCandidates mergeCandidates;
  ZeroMvdChoice zeroMvd;

  for (uint32_t pu = 0; pu < numPu; pu++)
  {
    uint32_t partAddr = 0;
    int width = 0;
    int height = 0;
    pcCU->getPuGeometry(pu, partAddr, width, height);
    const uint32_t depth = pcCU->getDepth(partAddr);
    InterPuSearch search;
    xPuOverheadBits(partSize, pSlice, int(pu), lastMode, search.blockBits);

    // With useMerge set, a CU of two PUs wider than 8 skips the motion search and relies on merge
    // alone: a 16 wide 2NxN CU is not searched, an 8 wide one is. 2Nx2N has one PU and is searched
    // in either case, which matters since it gets no merge comparison below.
    const bool normalSearch = !(useMerge && pcCU->getWidth(0) > 8 && numPu == 2);
    if (normalSearch)
    {
      xUniPredictionSearch(pcCU, pcOrgYuv, pu, numLists, search, zeroMvd);
      // When this is skipped, biCost keeps its initial value and a uni-prediction result wins.
      if (!pSlice && !pcCU->isBipredRestricted(pu))
      {
        xBiPredictionSearch(pcCU, pcOrgYuv, pu, search, zeroMvd);
      }
    }

    // The searches used the CU's motion fields as scratch space, so they are reset before the
    // chosen motion is written.
    clearPuMotion(pcCU, partSize, partAddr, depth, pu);
    uint32_t meBits = 0;
    if (normalSearch)
    {
      // Replaced only now, because the bi-prediction search starts from the best list-1 motion of
      // any reference. For list 1 alone, a picture that is also in list 0 is left out; if that
      // removes every reference, the cost stays at its initial value and list 1 cannot win.
      search.best[REF_PIC_LIST_1] = search.validList1;
      const InterPuSearch::UniChoice& uni0 = search.best[REF_PIC_LIST_0];
      const InterPuSearch::UniChoice& uni1 = search.best[REF_PIC_LIST_1];
      // Ties go to bi-prediction first and then to list 0. With costs 500 for list 0, 520 for list
      // 1 and 500 for both, bi-prediction is taken.
      if (search.biCost <= uni0.cost && search.biCost <= uni1.cost)
      {
        for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
        {
          const RefPicList list = RefPicList(l);
          const int ref = search.biRefIdx[l];
          setAmvpMotion(pcCU, list, search.biMv[l], ref, search.biMvPred[l][ref], search.biMvpIdx[l][ref],
                        search.mvpNum[l][ref], partAddr, pu);
        }
        // The direction has one bit per list: 1 is list 0, 2 is list 1 and 3 is both.
        pcCU->setInterDirForPu(3, partAddr, depth, pu);
        lastMode = 2;
        meBits = search.biBits;
      }
      else
      {
        const RefPicList list = uni1.cost < uni0.cost ? REF_PIC_LIST_1 : REF_PIC_LIST_0;
        const InterPuSearch::UniChoice& choice = search.best[list];
        setAmvpMotion(pcCU, list, choice.mv, choice.refIdx, search.mvPred[list][choice.refIdx],
                      search.mvpIdx[list][choice.refIdx], search.mvpNum[list][choice.refIdx], partAddr, pu);
        pcCU->setInterDirForPu(list == REF_PIC_LIST_0 ? 1 : 2, partAddr, depth, pu);
        lastMode = list == REF_PIC_LIST_0 ? 0 : 1;
        meBits = choice.bits;
      }
    }

    // 2Nx2N skips this block and is predicted in all components at the end of the loop body.
    if (partSize != SIZE_2Nx2N)
    {
      m_rdCost->pickMotionLambdaForCu(pcCU->getCUTransquantBypass(partAddr));
      Distortion meCost = DT_NO_EARLY_EXIT;
      if (normalSearch)
      {
        // Luma predicted in place: kept unless merge wins.
        Distortion meError = 0;
        // The search cost is not reused here. The error is measured again with the function that
        // xEstimateMerge applies to its candidates, so the two costs compared below are built the
        // same way.
        xInterPredictionError(pcCU, pcOrgYuv, int(pu), pcPredYuv, meError);
        meCost = meError + m_rdCost->bitsToMotionCost(meBits);
      }
      // The direction and motion are saved before xEstimateMerge runs, since that function writes
      // each candidate into the same CU fields.
      const uint32_t meInterDir = pcCU->getInterDir(partAddr);
      TComMvAndRef meMotion[NUM_REF_PIC_LIST_01];
      for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
      {
        TComDataCU::readMvAndRef(pcCU, partAddr, RefPicList(l), meMotion[l]);
      }

      uint32_t mergeInterDir = 0;
      TComMvAndRef mergeMotion[NUM_REF_PIC_LIST_01];
      uint32_t mergeIndex = 0;
      Distortion mergeCost = DT_NO_EARLY_EXIT;
      xEstimateMerge(pcCU, pcOrgYuv, int(pu), mergeInterDir, mergeMotion, mergeIndex, mergeCost, mergeCandidates);
      // A tie keeps the searched motion. Without a search meCost is still at its initial value, so
      // merge has to deliver a candidate; the assertion below guards this, as there would be no
      // motion to fall back on.
      const bool merged = mergeCost < meCost;
      TCOM_ASSERT(merged || normalSearch);
      pcCU->setMergeFlagForPu(merged, partAddr, depth, pu);
      pcCU->setInterDirForPu(merged ? mergeInterDir : meInterDir, partAddr, depth, pu);
      if (merged)
      {
        pcCU->setMergeIndexForPu(mergeIndex, partAddr, depth, pu);
        // Removes the vector difference and predictor index of the losing AMVP result. It also
        // erases the vectors, so it must come before the loop that stores the merge motion.
        clearPuMotion(pcCU, partSize, partAddr, depth, pu);
        // pcPredYuv still holds the searched motion's luma, or nothing for this PU when the search
        // was skipped, so the winning merge luma is copied over it.
        m_bestMergePred->copyPartRegion(pcPredYuv, partAddr, uint32_t(width), uint32_t(height), lumaComponent);
      }
      // Needed for both outcomes: when the searched motion wins, the fields still contain the last
      // merge candidate that was tried.
      for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
      {
        pcCU->getCUMvField(RefPicList(l))
            .setMvAndRefForPu(merged ? mergeMotion[l] : meMotion[l], partSize, partAddr, pu);
      }
      // The trials measured luma only; the winner's chroma is predicted once.
      predictInter(pcCU, pcPredYuv, REF_PIC_LIST_BOTH, int(pu), chromaComponents);
      continue;
    }

    predictInter(pcCU, pcPredYuv, REF_PIC_LIST_BOTH, int(pu));
  }
  xSetDistortionWeights(pcCU, -1, REF_PIC_LIST_0);
}

// Tries each reference of each list: choose a predictor, find a vector, recheck the predictor,
// then update the best choices. List 0 has to be finished before list 1, because list 1 may reuse
// its vectors, costs and bits.
void TEncSearch::xUniPredictionSearch(TComDataCU* pcCU, TComYuv* pcOrgYuv, uint32_t pu, int numLists,
                                      InterPuSearch& search, ZeroMvdChoice& zeroMvd)
{
  const TComSlice& slice = *pcCU->getSlice();
  uint32_t partAddr = 0;
  int width = 0;
  int height = 0;
  pcCU->getPuGeometry(pu, partAddr, width, height);
  for (int l = 0; l < numLists; l++)
  {
    const RefPicList list = RefPicList(l);
    const int numRefs = slice.getNumRefIdx(list);
    for (int ref = 0; ref < numRefs; ref++)
    {
      Distortion templateCost = 0;
      xChooseAmvpPredictor(pcCU, pcOrgYuv, pu, list, ref, search.mvPred[l][ref], templateCost);
      // xChooseAmvpPredictor returns the index and count through the CU, so they are read back
      // before the next reference overwrites them.
      search.mvpIdx[l][ref] = pcCU->getMVPIdx(list, partAddr);
      search.mvpNum[l][ref] = pcCU->getMVPNum(list, partAddr);
      // Price of everything except the vector difference: PU header, reference index and predictor
      // index.
      uint32_t bits =
          search.blockBits[l] + refIdxBits(ref, numRefs) + m_mvpIdxBits[search.mvpIdx[l][ref]][AMVP_MAX_NUM_CANDS];
      if (l == 1 && slice.getMvdL1ZeroFlag() && templateCost < search.zeroMvdTemplateCost)
      {
        search.zeroMvdTemplateCost = templateCost;
        zeroMvd.mvpIdx = search.mvpIdx[l][ref];
        zeroMvd.refIdx = ref;
      }

      Distortion cost = 0;
      // A value of 0 or more means that this list-1 picture also occurs in list 0, at the returned
      // index. For list 0 itself it is -1, which keeps the reuse path off.
      const int list0Ref = l == 1 ? slice.getList1IdxToList0Idx(ref) : -1;
      if (m_encCfg->getFastMEForGenBLowDelayEnabled() && list0Ref >= 0)
      {
        // The same picture was searched in list 0: reuse its vector, re-priced.
        search.mvFound[1][ref] = search.mvFound[0][list0Ref];
        m_rdCost->setMvPredictorForCost(search.mvPred[1][ref]);
        bits += m_rdCost->mvDifferenceBits(search.mvFound[1][ref].getHor(), search.mvFound[1][ref].getVer());
        // Taking the list-0 bits out of the list-0 cost leaves the distortion, which is the same
        // for the same vector and picture. If the cost was 1000 with bits worth 40, the distortion
        // is 960; new bits worth 48 give 1008.
        cost = search.costList0[list0Ref] - m_rdCost->bitsToMotionCost(search.bitsList0[list0Ref]) +
               m_rdCost->bitsToMotionCost(bits);
      }
      else
      {
        xEstimateMotion(pcCU, pcOrgYuv, int(pu), list, search.mvPred[l][ref], ref, search.mvFound[l][ref], bits, cost,
                        false);
      }
      // The CU field holds the candidates of one reference at a time and is rebuilt for the next,
      // so the list is saved for the bi-prediction search to put back.
      search.amvp[l][ref] = pcCU->getCUMvField(list).getAmvpCandidates();
      xReselectMvp(pcCU, list, search.mvFound[l][ref], search.mvPred[l][ref], search.mvpIdx[l][ref], bits, cost);

      if (l == 0)
      {
        // Stored after xReselectMvp, so cost and bits describe the same predictor. The list-1
        // repricing subtracts one from the other and depends on that.
        search.costList0[ref] = cost;
        search.bitsList0[ref] = bits;
      }
      if (cost < search.best[l].cost)
      {
        search.best[l] = {cost, bits, search.mvFound[l][ref], ref};
      }
      if (l == 1 && cost < search.validList1.cost && list0Ref < 0)
      {
        search.validList1 = {cost, bits, search.mvFound[l][ref], ref};
      }
    }
  }
}

// Holds one list fixed and searches the other against it, starting from the uni-prediction
// winners. It leaves vectors, references, predictors, bits and cost in search; the caller decides
// whether they beat uni-prediction.
void TEncSearch::xBiPredictionSearch(TComDataCU* pcCU, TComYuv* pcOrgYuv, uint32_t pu, InterPuSearch& search,
                                     const ZeroMvdChoice& zeroMvd)
{
  const TComSlice& slice = *pcCU->getSlice();
  const bool mvdL1Zero = slice.getMvdL1ZeroFlag();
  uint32_t partAddr = 0;
  int width = 0;
  int height = 0;
  pcCU->getPuGeometry(pu, partAddr, width, height);
  const uint32_t depth = pcCU->getDepth(partAddr);

  for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
  {
    search.biMv[l] = search.best[l].mv;
    search.biRefIdx[l] = search.best[l].refIdx;
    for (int ref = 0; ref < InterPuSearch::MAX_REFS; ref++)
    {
      search.biMvPred[l][ref] = search.mvPred[l][ref];
      search.biMvpIdx[l][ref] = search.mvpIdx[l][ref];
    }
  }
  // The uni-prediction header is removed since a bi-predicted PU pays one header of its own. In a
  // 2Nx2N PU of a B slice the headers are 3, 3 and 5, so uni totals of 12 and 14 bits leave 9 and
  // 11, and the bi-prediction total starts at 5 + 9 + 11 = 25.
  uint32_t motionBits[NUM_REF_PIC_LIST_01] = {search.best[0].bits - search.blockBits[0],
                                              search.best[1].bits - search.blockBits[1]};
  if (mvdL1Zero)
  {
    // List 1 keeps the predictor with the lowest template cost and a zero difference.
    const int ref = zeroMvd.refIdx;
    pcCU->getCUMvField(REF_PIC_LIST_1).getAmvpCandidates() = search.amvp[1][ref];
    pcCU->setMVPIdxForPu(zeroMvd.mvpIdx, REF_PIC_LIST_1, partAddr, depth, pu);
    // The uni-prediction search may have moved this reference to another predictor through
    // xReselectMvp, so index and predictor are set again from the saved candidates.
    search.biMvpIdx[1][ref] = zeroMvd.mvpIdx;
    search.biMvPred[1][ref] = search.amvp[1][ref].m_acMvCand[zeroMvd.mvpIdx];
    // Vector and predictor are made equal, which gives the zero difference when setAmvpMotion
    // subtracts them. List 1 is not refined below, so this stays true.
    search.biMv[1] = search.biMvPred[1][ref];
    search.biRefIdx[1] = ref;
    setListMotion(pcCU, REF_PIC_LIST_1, search.biMv[1], ref, partAddr, pu);
    predictInter(pcCU, &m_predYuv[REF_PIC_LIST_1], REF_PIC_LIST_1, int(pu), lumaComponent);
    // No vector difference bits are counted, because the difference is zero.
    motionBits[1] = search.blockBits[1] + refIdxBits(ref, slice.getNumRefIdx(REF_PIC_LIST_1)) +
                    m_mvpIdxBits[zeroMvd.mvpIdx][AMVP_MAX_NUM_CANDS];
    search.mvFound[1][ref] = search.biMv[1];
  }
  search.biBits = search.blockBits[2] + motionBits[0] + motionBits[1];
  search.biCost = DT_NO_EARLY_EXIT;

  const FastInterSearchMode fen = m_encCfg->getFastInterSearchMode();
  const bool fastBi = fen == FASTINTERSEARCH_MODE1 || fen == FASTINTERSEARCH_MODE2;
  // One pass in the fast modes or with a fixed list 1; otherwise up to four, refining list 0, list
  // 1, list 0 and list 1 in turn.
  const int iterations = fastBi || mvdL1Zero ? 1 : 4;
  for (int iter = 0; iter < iterations; iter++)
  {
    int refined = iter % 2;
    if (fastBi)
    {
      // With a single pass, the list with the higher uni-prediction cost is refined and the
      // cheaper one is held; equal costs refine list 1.
      refined = search.best[0].cost <= search.best[1].cost ? 1 : 0;
    }
    // The first pass needs the held list's prediction in m_predYuv. Later passes find it there,
    // because they are reached only after the previous pass improved its list and predicted it
    // again. With a zero list-1 difference it was already made above.
    if (iter == 0 && !mvdL1Zero)
    {
      const RefPicList other = RefPicList(1 - refined);
      setListMotion(pcCU, other, search.biMv[other], search.biRefIdx[other], partAddr, pu);
      predictInter(pcCU, &m_predYuv[other], other, int(pu), lumaComponent);
    }
    if (mvdL1Zero)
    {
      // Overrides the fast mode's choice, since refining list 1 would give it a nonzero
      // difference.
      refined = 0;
    }
    const RefPicList list = RefPicList(refined);
    const int other = 1 - refined;
    const int numRefs = slice.getNumRefIdx(list);
    bool changed = false;
    for (int ref = 0; ref < numRefs; ref++)
    {
      uint32_t bits = search.blockBits[2] + motionBits[other] + refIdxBits(ref, numRefs) +
                      m_mvpIdxBits[search.biMvpIdx[refined][ref]][AMVP_MAX_NUM_CANDS];
      Distortion cost = 0;
      // xReselectMvp reads its candidates from the CU field, so the list saved for this reference
      // must be back in place or its predictor assertion would fail.
      pcCU->getCUMvField(list).getAmvpCandidates() = search.amvp[refined][ref];
      xEstimateMotion(pcCU, pcOrgYuv, int(pu), list, search.biMvPred[refined][ref], ref, search.mvFound[refined][ref],
                      bits, cost, true);
      xReselectMvp(pcCU, list, search.mvFound[refined][ref], search.biMvPred[refined][ref],
                   search.biMvpIdx[refined][ref], bits, cost);
      // biCost carries over between passes, so a later pass has to beat the best pair found so far
      // and not just its own references.
      if (cost < search.biCost)
      {
        changed = true;
        search.biMv[refined] = search.mvFound[refined][ref];
        search.biRefIdx[refined] = ref;
        search.biCost = cost;
        // Keeps this list's share of the total for the next pass, where it becomes the held list.
        // With 23 bits in all, a header of 5 and 11 for the other list, 7 remain.
        motionBits[refined] = bits - search.blockBits[2] - motionBits[other];
        search.biBits = bits;
        // After a single pass no further search reads this prediction, so it is not made.
        if (iterations != 1)
        {
          setListMotion(pcCU, list, search.biMv[refined], ref, partAddr, pu);
          predictInter(pcCU, &m_predYuv[refined], list, int(pu), lumaComponent);
        }
      }
    }
    // A pass without improvement ends the refinement. If the pair is at least as good as both
    // uni-prediction results, its predictors are rechecked for the final vectors; a
    // zero-difference list 1 is left out because its index is fixed.
    if (!changed)
    {
      if (search.biCost <= search.best[0].cost && search.biCost <= search.best[1].cost)
      {
        for (int l = 0; l < (mvdL1Zero ? 1 : 2); l++)
        {
          const int ref = search.biRefIdx[l];
          pcCU->getCUMvField(RefPicList(l)).getAmvpCandidates() = search.amvp[l][ref];
          xReselectMvp(pcCU, RefPicList(l), search.biMv[l], search.biMvPred[l][ref], search.biMvpIdx[l][ref],
                       search.biBits, search.biCost);
        }
      }
      break;
    }
  }
}

// Predicts the block from each distinct candidate and takes the lowest cost of SAD plus index
// bits. The candidate list stays in the CU field for xReselectMvp, and index and count are stored
// in the CU for the caller to read.
void TEncSearch::xChooseAmvpPredictor(TComDataCU* pcCU, TComYuv* pcOrgYuv, uint32_t uiPartIdx, RefPicList eRefPicList,
                                      int iRefIdx, TComMotionVector& rcMvPred, Distortion& ruiTemplateCost)
{
  TComAmvpCandidates& candidates = pcCU->getCUMvField(eRefPicList).getAmvpCandidates();
  uint32_t partAddr = 0;
  int width = 0;
  int height = 0;
  pcCU->getPuGeometry(uiPartIdx, partAddr, width, height);
  pcCU->buildAmvpCandidates(uiPartIdx, partAddr, eRefPicList, iRefIdx, candidates);

  Distortion bestCost = DT_NO_EARLY_EXIT;
  int bestIdx = 0;
  const TComMotionVector* cands = candidates.m_acMvCand;
  for (int i = 0; i < candidates.m_iNumCand; i++)
  {
    // A repeated vector has the same template and at least the index bits of its first
    // occurrence, so it cannot win.
    TCOM_ASSERT(i == 0 || m_mvpIdxBits[i][AMVP_MAX_NUM_CANDS] >= m_mvpIdxBits[i - 1][AMVP_MAX_NUM_CANDS]);
    if (std::find(cands, cands + i, cands[i]) != cands + i)
    {
      continue;
    }
    const Distortion cost = xMvpCandidateCost(pcCU, partAddr, pcOrgYuv, &m_predYuvTemp, cands[i], i, AMVP_MAX_NUM_CANDS,
                                              eRefPicList, iRefIdx, width, height);
    // The strict comparison leaves a tie with the lower index. An empty list would return index 0
    // with the initial cost.
    if (cost < bestCost)
    {
      bestCost = cost;
      bestIdx = i;
    }
  }
  ruiTemplateCost = bestCost;
  rcMvPred = candidates.m_acMvCand[bestIdx];
  const uint32_t depth = pcCU->getDepth(partAddr);
  pcCU->setMVPIdxForPu(bestIdx, eRefPicList, partAddr, depth, uiPartIdx);
  pcCU->setMVPNumForPu(candidates.m_iNumCand, eRefPicList, partAddr, depth, uiPartIdx);
}

Distortion TEncSearch::xMvpCandidateCost(TComDataCU* pcCU, uint32_t uiPartAddr, TComYuv* pcOrgYuv,
                                         TComYuv* pcTemplateCand, TComMotionVector cMvCand, int iMVPIdx, int iMVPNum,
                                         RefPicList eRefPicList, int iRefIdx, int iSizeX, int iSizeY)
{
  const TComSlice& slice = *pcCU->getSlice();
  const int bitDepth = slice.getSPS()->getBitDepth(CHANNEL_LUMA);
  const TComPicYuv* refPic = slice.getRefPic(eRefPicList, iRefIdx)->getReconstructionYuv();
  // cMvCand is passed by value, so clipping affects this trial prediction and not the candidate in
  // the list.
  pcCU->clipMvToPicture(cMvCand);
  // Weights are applied here for P slices with weighted prediction enabled. The same flag goes to
  // the block prediction, and the weighting then overwrites its output in place.
  const bool weighted = slice.getSliceType() == P_SLICE && slice.getPPS()->getUseWP();
  xPredictInterBlock(COMPONENT_Y, pcCU, refPic, uiPartAddr, cMvCand, iSizeX, iSizeY, pcTemplateCand, weighted,
                     bitDepth);
  if (weighted)
  {
    xApplyUniWeights(pcCU, pcTemplateCand, uiPartAddr, iSizeX, iSizeY, eRefPicList, pcTemplateCand, iRefIdx);
  }
  const Distortion sad = m_rdCost->measureBlockDistortion(
      bitDepth, pcTemplateCand->getPartSampleAddr(COMPONENT_Y, uiPartAddr),
      static_cast<int>(pcTemplateCand->getStride(COMPONENT_Y)), pcOrgYuv->getPartSampleAddr(COMPONENT_Y, uiPartAddr),
      static_cast<int>(pcOrgYuv->getStride(COMPONENT_Y)), iSizeX, iSizeY, COMPONENT_Y, DIST_SAD);
  return static_cast<Distortion>(m_rdCost->combineCost(m_mvpIdxBits[iMVPIdx][iMVPNum], sad, DIST_SAD));
}

// Keeps the vector and looks for a candidate that codes it in fewer bits. The prediction does not
// change, so only the rate part of the cost is replaced. The CU field must hold the candidates of
// the same reference as rcMvPred.
void TEncSearch::xReselectMvp(TComDataCU* pcCU, RefPicList eRefPicList, const TComMotionVector& cMv,
                              TComMotionVector& rcMvPred, int& riMVPIdx, uint32_t& ruiBits, Distortion& ruiCost)
{
  const TComAmvpCandidates& candidates = pcCU->getCUMvField(eRefPicList).getAmvpCandidates();
  // clang-format off
  TCOM_ASSERT(candidates.m_acMvCand[riMVPIdx] == rcMvPred);
  // clang-format on
  m_rdCost->pickMotionLambdaForCu(pcCU->getCUTransquantBypass(0));
  m_rdCost->setMvCostShift(0);
  // Each call changes the predictor held by m_rdCost and leaves it set, so later code that prices
  // a vector must set its own predictor first.
  auto bitsAgainst = [&](int idx)
  {
    m_rdCost->setMvPredictorForCost(candidates.m_acMvCand[idx]);
    return m_rdCost->mvDifferenceBits(cMv.getHor(), cMv.getVer()) + m_mvpIdxBits[idx][AMVP_MAX_NUM_CANDS];
  };
  const uint32_t currentBits = bitsAgainst(riMVPIdx);
  uint32_t bestBits = currentBits;
  int bestIdx = riMVPIdx;
  for (int idx = 0; idx < candidates.m_iNumCand; idx++)
  {
    if (idx == riMVPIdx)
    {
      continue;
    }
    const uint32_t bits = bitsAgainst(idx);
    // An equal price keeps the current index, and then bits and cost are not touched.
    if (bits < bestBits)
    {
      bestBits = bits;
      bestIdx = idx;
    }
  }
  if (bestIdx != riMVPIdx)
  {
    rcMvPred = candidates.m_acMvCand[bestIdx];
    riMVPIdx = bestIdx;
    const uint32_t oldBits = ruiBits;
    // ruiBits must already include currentBits, or the unsigned subtraction would wrap. A total of
    // 20 with 9 bits for the old predictor and 6 for the new one becomes 17.
    ruiBits = oldBits - currentBits + bestBits;
    ruiCost = ruiCost - m_rdCost->bitsToMotionCost(oldBits) + m_rdCost->bitsToMotionCost(ruiBits);
  }
}

// Measures the luma error of each distinct merge candidate and returns the cheapest. On return
// m_bestMergePred points to the winner's prediction, while the PU's motion fields hold the last
// candidate tried; the caller has to store the motion it wants.
void TEncSearch::xEstimateMerge(TComDataCU* pcCU, TComYuv* pcYuvOrg, int iPUIdx, uint32_t& uiInterDir,
                                TComMvAndRef cMvField[NUM_REF_PIC_LIST_01], uint32_t& uiMergeIndex, Distortion& ruiCost,
                                MergeCandidates& candidates)
{
  uint32_t partAddr = 0;
  int width = 0;
  int height = 0;
  const uint32_t pu = static_cast<uint32_t>(iPUIdx);
  pcCU->getPuGeometry(pu, partAddr, width, height);
  const uint32_t depth = pcCU->getDepth(partAddr);
  const PartitionSize partSize = pcCU->getPartitionSize(0);
  if (pcCU->getSlice()->getPPS()->getLog2ParallelMergeLevelMinus2() != 0 && partSize != SIZE_2Nx2N &&
      pcCU->getWidth(0) <= 8)
  {
    // Inside a parallel merge region both PUs share the list of the whole CU.
    if (pu == 0)
    {
      // The shape is switched so that the list is built as for an undivided CU, and restored right
      // after because the rest of the search addresses the real PUs. PU 1 builds nothing and
      // relies on the list left by PU 0.
      pcCU->setPartSizeSubParts(SIZE_2Nx2N, 0, depth);
      pcCU->buildMergeCandidates(0, 0, candidates.mvFields, candidates.interDirs, candidates.count);
      pcCU->setPartSizeSubParts(partSize, 0, depth);
    }
  }
  else
  {
    pcCU->buildMergeCandidates(partAddr, pu, candidates.mvFields, candidates.interDirs, candidates.count);
  }
  // Runs before the duplicate check, since two candidates that differed only in list 1 can become
  // equal here. On a shared list, entries already converted are not changed again.
  xLimitBiPredMerge(pcCU, pu, candidates);

  ruiCost = DT_NO_EARLY_EXIT;
  // The best candidate's prediction is kept, the next one goes into the other buffer.
  TComYuv* trialPred = &m_errorPredYuv[0];
  m_bestMergePred = &m_errorPredYuv[1];
  const uint32_t lastIndex = m_encCfg->getMaxNumMergeCand() - 1;
  const auto sameMotion = [&candidates](int a, int b)
  {
    return candidates.interDirs[a] == candidates.interDirs[b] &&
           candidates.mvFields[2 * a] == candidates.mvFields[2 * b] &&
           candidates.mvFields[2 * a + 1] == candidates.mvFields[2 * b + 1];
  };
  for (int cand = 0; cand < candidates.count; cand++)
  {
    const uint32_t index = static_cast<uint32_t>(cand);
    for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
    {
      // Each candidate owns two entries, list 0 at 2 * cand and list 1 right after it. They go
      // into the CU because that is where the prediction takes its motion from.
      pcCU->getCUMvField(RefPicList(l)).setMvAndRefForPu(candidates.mvFields[2 * cand + l], partSize, partAddr, pu);
    }
    // A repeat of an earlier candidate predicts the same and costs no fewer index bits.
    bool repeated = false;
    for (int earlier = 0; earlier < cand && !repeated; earlier++)
    {
      repeated = sameMotion(earlier, cand);
    }
    if (repeated)
    {
      continue;
    }
    Distortion error = 0;
    xInterPredictionError(pcCU, pcYuvOrg, iPUIdx, trialPred, error);
    // Truncated unary against the configured maximum, not the current count: with a maximum of 5,
    // indices 0 to 4 cost 1, 2, 3, 4 and 4 bits.
    const uint32_t bits = index + 1 - (index == lastIndex ? 1u : 0u);
    const Distortion cost = error + m_rdCost->bitsToMotionCost(bits);
    if (cost < ruiCost)
    {
      // Swapping pointers keeps the new best prediction without copying it; the former best buffer
      // is free for the next trial.
      std::swap(trialPred, m_bestMergePred);
      ruiCost = cost;
      uiMergeIndex = index;
      uiInterDir = candidates.interDirs[cand];
      cMvField[0] = candidates.mvFields[2 * cand];
      cMvField[1] = candidates.mvFields[2 * cand + 1];
    }
  }
}

// Where bi-prediction is restricted for the PU, turns bi-predicted candidates into list-0 ones by
// dropping their list-1 half. The number and order of candidates stay the same, so merge indices
// keep their meaning.
void TEncSearch::xLimitBiPredMerge(const TComDataCU* pcCU, uint32_t puIdx, MergeCandidates& candidates)
{
  if (!pcCU->isBipredRestricted(puIdx))
  {
    return;
  }
  for (int cand = 0; cand < candidates.count; cand++)
  {
    if (candidates.interDirs[cand] == 3)
    {
      candidates.interDirs[cand] = 1;
      candidates.mvFields[2 * cand + 1].setMvAndRef(TComMotionVector(), -1);
    }
  }
}

void TEncSearch::xInterPredictionError(TComDataCU* pcCU, TComYuv* pcYuvOrg, int iPartIdx, TComYuv* pcYuvPred,
                                       Distortion& ruiErr)
{
  // Uses the motion currently stored in the CU, so the caller must set it first. The luma
  // prediction remains in pcYuvPred, which lets callers keep the winner's buffer.
  predictInter(pcCU, pcYuvPred, REF_PIC_LIST_BOTH, iPartIdx, lumaComponent);
  uint32_t partAddr = 0;
  int width = 0;
  int height = 0;
  pcCU->getPuGeometry(static_cast<uint32_t>(iPartIdx), partAddr, width, height);
  DtParam dtParam;
  m_rdCost->prepareDtParamForBlocks(
      dtParam, pcCU->getSlice()->getSPS()->getBitDepth(CHANNEL_LUMA),
      pcYuvOrg->getPartSampleAddr(COMPONENT_Y, partAddr), static_cast<int>(pcYuvOrg->getStride(COMPONENT_Y)),
      pcYuvPred->getPartSampleAddr(COMPONENT_Y, partAddr), static_cast<int>(pcYuvPred->getStride(COMPONENT_Y)), width,
      height, m_encCfg->getHadamardME() && !pcCU->getCUTransquantBypass(partAddr));
  ruiErr = dtParam.pfnKernel(&dtParam);
}

// Fills the three header prices in the order list 0, list 1, both. The tables are indexed by PU
// and then by the previous PU's mode: for the second PU of a horizontal split after list 0, the
// row is 5, 7, 7, so repeating list 0 is cheaper than switching.
void TEncSearch::xPuOverheadBits(PartitionSize eCUMode, bool bPSlice, int iPartIdx, uint32_t uiLastMode,
                                 uint32_t uiBlkBit[3])
{
  // Header bits assumed for list 0, list 1 and bi-prediction, by PU and the previous PU's mode.
  static constexpr uint32_t horizontalBits[2][3][3] = {{{0, 0, 3}, {0, 0, 0}, {0, 0, 0}},
                                                       {{5, 7, 7}, {7, 5, 7}, {6, 6, 6}}};
  // Differs from the horizontal table in two places: list 1 costs 2 instead of 0 in the first PU,
  // and after a list-1 PU both single lists cost 5.
  static constexpr uint32_t verticalBits[2][3][3] = {{{0, 2, 3}, {0, 0, 0}, {0, 0, 0}},
                                                     {{5, 7, 7}, {5, 5, 7}, {6, 6, 6}}};
  auto assign = [uiBlkBit](const uint32_t(&bits)[3])
  {
    for (int k = 0; k < 3; k++)
    {
      uiBlkBit[k] = bits[k];
    }
  };
  switch (eCUMode)
  {
  case SIZE_2Nx2N:
  case SIZE_NxN: assign({bPSlice ? 1u : 3u, 3u, 5u}); break;
  case SIZE_2NxN:
  case SIZE_2NxnU:
  // A P slice searches list 0 alone, so the other two prices are zero and not used.
  case SIZE_2NxnD: bPSlice ? assign({3u, 0u, 0u}) : assign(horizontalBits[iPartIdx][uiLastMode]); break;
  case SIZE_Nx2N:
  case SIZE_nLx2N:
  case SIZE_nRx2N: bPSlice ? assign({3u, 0u, 0u}) : assign(verticalBits[iPartIdx][uiLastMode]); break;
  default: std::printf("Wrong!\n"); TCOM_ASSERT(0);
  }
}

/*
 * Turns coding-unit syntax elements into bins and passes them to the bin coder m_binIf, either
 * with an adaptive context model or as bypass bins. The context sets share the flat array
 * m_contextModels, which lets the whole adaptive state be copied between objects in one step. A
 * bin coder must be in place before bindBitstream() is called, and resetCodingState() prepares
 * models and coder before the first element is written. The code methods read their values from
 * the CU or TU and write nothing where the decoder can infer the element. Bin order and context
 * choice must match the decoder exactly, or everything after the first difference is misread.
 */
#include "TEncSbac.h"

#include "TLibCommon/ContextTables.h"
#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPPS.h"
#include "TLibCommon/TComSPS.h"
#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TComTU.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace
{
// Partitions per CTU of the CU's sequence.
uint32_t partitionsPerCtu(const TComDataCU& cu)
{
  // Each depth level divides a block into four, so a maximum depth of 4 gives 256 partitions.
  return 1u << (2 * cu.getSlice()->getSPS()->getMaxTotalCUDepth());
}

// The depth at which a CU reaches the minimum size: 64x64 CTUs with 8x8 minimum CUs differ by 3 in
// log2 size, so the result is 3.
uint32_t minCuDepth(const TComDataCU& cu)
{
  return static_cast<uint32_t>(cu.getSlice()->getSPS()->getLog2DiffMaxMinCodingBlockSize());
}
} // namespace

// Places the context sets one after another in m_contextModels, with m_numContextModels as the
// fill position. Both members must be declared ahead of the sets, since C++ initialises members in
// declaration order. The last two dimensions are the rows and columns that the code methods index;
// m_ctxCbf, for example, has a row per channel kind and five columns.
TEncSbac::TEncSbac()
    : m_ctxSplitCuFlag(1, 1, 3, m_contextModels + m_numContextModels, m_numContextModels),
      m_ctxCuSkipFlag(1, 1, 3, m_contextModels + m_numContextModels, m_numContextModels),
      m_ctxMergeFlag(1, 1, 1, m_contextModels + m_numContextModels, m_numContextModels),
      m_ctxMergeIdx(1, 1, 1, m_contextModels + m_numContextModels, m_numContextModels),
      m_ctxPartMode(1, 1, 4, m_contextModels + m_numContextModels, m_numContextModels),
      m_ctxPredModeFlag(1, 1, 1, m_contextModels + m_numContextModels, m_numContextModels),
      m_ctxIntraLumaPredFlag(1, 1, 1, m_contextModels + m_numContextModels, m_numContextModels),
      m_ctxIntraChromaPredMode(1, 1, 2, m_contextModels + m_numContextModels, m_numContextModels),
      m_ctxCuQpDelta(1, 1, 3, m_contextModels + m_numContextModels, m_numContextModels),
      m_ctxInterPredIdc(1, 1, 5, m_contextModels + m_numContextModels, m_numContextModels),
      m_ctxRefIdx(1, 1, 2, m_contextModels + m_numContextModels, m_numContextModels),
      m_ctxMvd(1, 1, 2, m_contextModels + m_numContextModels, m_numContextModels),
      m_ctxCbf(1, 2, 5, m_contextModels + m_numContextModels, m_numContextModels),
      m_ctxSplitTransformFlag(1, 1, 3, m_contextModels + m_numContextModels, m_numContextModels),
      m_ctxRqtRootCbf(1, 1, 1, m_contextModels + m_numContextModels, m_numContextModels),
      m_ctxCodedSubBlockFlag(1, 2, 2, m_contextModels + m_numContextModels, m_numContextModels),
      m_ctxSigCoeffFlag(1, 1, 44, m_contextModels + m_numContextModels, m_numContextModels),
      m_ctxLastXPrefix(1, 2, 15, m_contextModels + m_numContextModels, m_numContextModels),
      m_ctxLastYPrefix(1, 2, 15, m_contextModels + m_numContextModels, m_numContextModels),
      m_ctxGreater1Flag(1, 1, 24, m_contextModels + m_numContextModels, m_numContextModels),
      m_ctxGreater2Flag(1, 1, 6, m_contextModels + m_numContextModels, m_numContextModels),
      m_ctxMvpFlag(1, 1, 1, m_contextModels + m_numContextModels, m_numContextModels),
      m_ctxSaoMergeFlag(1, 1, 1, m_contextModels + m_numContextModels, m_numContextModels),
      m_ctxSaoTypeIdx(1, 1, 1, m_contextModels + m_numContextModels, m_numContextModels),
      m_ctxTransformSkipFlag(1, 2, 1, m_contextModels + m_numContextModels, m_numContextModels),
      m_ctxTransquantBypassFlag(1, 1, 1, m_contextModels + m_numContextModels, m_numContextModels),
      m_ctxExplicitRdpcmFlag(1, 2, 1, m_contextModels + m_numContextModels, m_numContextModels),
      m_ctxExplicitRdpcmDir(1, 2, 1, m_contextModels + m_numContextModels, m_numContextModels),
      m_ctxCrossCompPred(1, 1, 10, m_contextModels + m_numContextModels, m_numContextModels),
      m_ctxCuChromaQpOffsetFlag(1, 1, 1, m_contextModels + m_numContextModels, m_numContextModels),
      m_ctxCuChromaQpOffsetIdx(1, 1, 1, m_contextModels + m_numContextModels, m_numContextModels)
{
  // A new or larger context set may require raising MAX_NUM_CTX_MOD.
  TCOM_ASSERT(m_numContextModels <= MAX_NUM_CTX_MOD);
}

// The single list pairing each context set with its initialisation table. resetCodingState() and
// selectCabacInitTable() both go through it, so a set missing here would be neither initialised
// nor counted in the cost. Passing the address of the first element lets tables of different
// widths share one pointer type.
template <typename Visit> void TEncSbac::xForEachContextSet(Visit&& visit)
{
  visit(m_ctxSplitCuFlag, &g_ctxInitSplitCuFlag[0][0]);
  visit(m_ctxCuSkipFlag, &g_ctxInitCuSkipFlag[0][0]);
  visit(m_ctxMergeFlag, &g_ctxInitMergeFlag[0][0]);
  visit(m_ctxMergeIdx, &g_ctxInitMergeIdx[0][0]);
  visit(m_ctxPartMode, &g_ctxInitPartMode[0][0]);
  visit(m_ctxPredModeFlag, &g_ctxInitPredModeFlag[0][0]);
  visit(m_ctxIntraLumaPredFlag, &g_ctxInitPrevIntraLumaPredFlag[0][0]);
  visit(m_ctxIntraChromaPredMode, &g_ctxInitIntraChromaPredMode[0][0]);
  visit(m_ctxCuQpDelta, &g_ctxInitCuQpDeltaAbs[0][0]);
  visit(m_ctxInterPredIdc, &g_ctxInitInterPredIdc[0][0]);
  visit(m_ctxRefIdx, &g_ctxInitRefIdx[0][0]);
  visit(m_ctxMvd, &g_ctxInitMvd[0][0]);
  visit(m_ctxCbf, &g_ctxInitCbf[0][0]);
  visit(m_ctxSplitTransformFlag, &g_ctxInitSplitTransformFlag[0][0]);
  visit(m_ctxRqtRootCbf, &g_ctxInitRqtRootCbf[0][0]);
  visit(m_ctxCodedSubBlockFlag, &g_ctxInitCodedSubBlockFlag[0][0]);
  visit(m_ctxSigCoeffFlag, &g_ctxInitSigCoeffFlag[0][0]);
  // The X and Y prefixes start from the same table but adapt separately afterwards.
  visit(m_ctxLastXPrefix, &g_ctxInitLastSigCoeffPrefix[0][0]);
  visit(m_ctxLastYPrefix, &g_ctxInitLastSigCoeffPrefix[0][0]);
  visit(m_ctxGreater1Flag, &g_ctxInitGreater1Flag[0][0]);
  visit(m_ctxGreater2Flag, &g_ctxInitGreater2Flag[0][0]);
  visit(m_ctxMvpFlag, &g_ctxInitMvpFlag[0][0]);
  visit(m_ctxSaoMergeFlag, &g_ctxInitSaoMergeFlag[0][0]);
  visit(m_ctxSaoTypeIdx, &g_ctxInitSaoTypeIdx[0][0]);
  visit(m_ctxTransformSkipFlag, &g_ctxInitTransformSkipFlag[0][0]);
  visit(m_ctxTransquantBypassFlag, &g_ctxInitTransquantBypassFlag[0][0]);
  visit(m_ctxExplicitRdpcmFlag, &g_ctxInitExplicitRdpcmFlag[0][0]);
  visit(m_ctxExplicitRdpcmDir, &g_ctxInitExplicitRdpcmDir[0][0]);
  visit(m_ctxCrossCompPred, &g_ctxInitCrossCompPred[0][0]);
  visit(m_ctxCuChromaQpOffsetFlag, &g_ctxInitCuChromaQpOffsetFlag[0][0]);
  visit(m_ctxCuChromaQpOffsetIdx, &g_ctxInitCuChromaQpOffsetIdx[0][0]);
}

// Starts a slice or substream afresh: context models from the tables, Rice statistics at zero, and
// the bin coder restarted.
void TEncSbac::resetCodingState(const TComSlice* pcSlice)
{
  SliceType row = pcSlice->getSliceType();
  const SliceType tableType = pcSlice->getEncCABACTableIdx();
  if (row != I_SLICE && pcSlice->getPPS()->getCabacInitPresentFlag() && (tableType == B_SLICE || tableType == P_SLICE))
  {
    row = tableType;
  }
  const int qp = pcSlice->getSliceQp();
  xForEachContextSet([&](ContextModel3DBuffer& set, const uint8_t* table) { set.initContexts(row, qp, table); });
  std::fill(std::begin(m_riceStatistics), std::end(m_riceStatistics), 0u);
  m_binIf->startCoding();
}

// Adds up the estimated cost of starting from the B and the P table over all context sets and
// returns the cheaper type. The choice is returned without being applied here.
SliceType TEncSbac::selectCabacInitTable(const TComSlice* pcSlice)
{
  if (pcSlice->getSliceType() == I_SLICE)
  {
    return I_SLICE;
  }
  const int qp = pcSlice->getSliceQp();
  SliceType best = B_SLICE;
  uint32_t bestCost = 0xFFFFFFFFu;
  for (SliceType candidate : {B_SLICE, P_SLICE})
  {
    uint32_t cost = 0;
    xForEachContextSet([&](ContextModel3DBuffer& set, const uint8_t* table)
                       { cost += set.estimateInitCost(candidate, qp, table); });
    // The comparison is strict and B is tried first, so a tie selects B_SLICE.
    if (cost < bestCost)
    {
      bestCost = cost;
      best = candidate;
    }
  }
  return best;
}

// The stream is kept here as well as in the bin coder, so that resetBitCount() can reset both.
void TEncSbac::bindBitstream(TComBitIf* p)
{
  TCOM_ASSERT(m_binIf != nullptr);
  m_bitIf = p;
  m_binIf->bindBitstream(p);
}

void TEncSbac::resetBitCount()
{
  m_binIf->resetBitCount();
  // No stream needs to be bound for the bin coder's own count to be reset.
  if (m_bitIf != nullptr)
  {
    m_bitIf->resetBitCount();
  }
}

uint32_t TEncSbac::getWrittenBitCount()
{
  return m_binIf->getWrittenBitCount();
}

// Parameter sets, slice headers and entry points are not arithmetic coded in H.265. This method
// and the four after it are present for the interface and must not be called on this coder.
void TEncSbac::codeVideoParameterSet(const TComVPS*)
{
  TCOM_ASSERT(0);
}

void TEncSbac::codeSeqParameterSet(const TComSPS*)
{
  TCOM_ASSERT(0);
}

void TEncSbac::codePicParameterSet(const TComPPS*)
{
  TCOM_ASSERT(0);
}

void TEncSbac::codeSliceSegmentHeader(TComSlice*)
{
  TCOM_ASSERT(0);
}

void TEncSbac::codeEntryPointOffsets(TComSlice*)
{
  TCOM_ASSERT(0);
}

// Uses the terminating bin, which has no context model; the value must be 0 or 1.
void TEncSbac::codeTerminatingFlag(uint32_t uilsLast)
{
  TCOM_ASSERT(uilsLast <= 1);
  m_binIf->codeTerminatingBin(uilsLast);
}

void TEncSbac::finishSubstream()
{
  m_binIf->finishCoding();
}

// Takes over the arithmetic coder state, all context models and the Rice statistics. The stream
// pointer m_bitIf is left alone, and both objects need a bin coder because both pointers are
// dereferenced.
void TEncSbac::copyStateFrom(const TEncSbac& src)
{
  m_binIf->copyCoderState(*src.m_binIf);
  xCopyContextModels(src);
}

// A cheaper alternative to copyStateFrom() for coding luma intra modes. It suffices for
// codeIntraLumaModes(), whose one context set is copied here and whose other bins are bypass; the
// remaining models keep their old contents and should not be relied on.
void TEncSbac::loadIntraModeContextsFrom(const TEncSbac& src)
{
  m_binIf->copyCoderState(*src.m_binIf);
  m_ctxIntraLumaPredFlag.copyModelsFrom(src.m_ctxIntraLumaPredFlag);
}

void TEncSbac::xCopyContextModels(const TEncSbac& src)
{
  // Models are copied by position, which works because every object lays out its sets identically
  // in the constructor.
  std::copy_n(src.m_contextModels, m_numContextModels, m_contextModels);
  std::copy(std::begin(src.m_riceStatistics), std::end(src.m_riceStatistics), m_riceStatistics);
}

// Writes symbol ones and a closing zero, which is dropped at maxSymbol because the decoder knows
// no further one can follow. With a maximum of 5, symbol 3 gives 1110 and symbol 5 gives 11111.
// The first bin uses ctx[0] and the rest share ctx[offset]; an offset of 0 puts them all on one
// model. A maximum of 0 writes nothing.
void TEncSbac::xCodeTruncatedUnary(uint32_t symbol, ContextModel* ctx, uint32_t offset, uint32_t maxSymbol)
{
  TCOM_ASSERT(symbol <= maxSymbol);
  if (maxSymbol == 0)
  {
    return;
  }
  xCodeBin(symbol != 0 ? 1 : 0, ctx[0]);
  if (symbol == 0)
  {
    return;
  }
  for (uint32_t i = 1; i < symbol; i++)
  {
    xCodeBin(1, ctx[offset]);
  }
  if (symbol < maxSymbol)
  {
    xCodeBin(0, ctx[offset]);
  }
}

// Exp-Golomb code of order k: a unary prefix raises k while the symbol exceeds the current group,
// then k suffix bits follow. Symbol 5 with k = 1 leaves 3 after one step, with k = 2, and gives
// prefix 10 and suffix 11, so 1011.
void TEncSbac::xCodeExpGolombBypass(uint32_t symbol, uint32_t k)
{
  uint32_t bins = 0;
  uint32_t numBins = 0;
  // The bound on k comes first because shifting a 32-bit value by 32 is undefined.
  while (k < 32 && symbol >= (1u << k))
  {
    bins = (bins << 1) | 1;
    numBins++;
    symbol -= 1u << k;
    k++;
  }
  bins <<= 1;
  numBins++;
  // Prefix and suffix go out in one call as a 32-bit word, which limits their joint length.
  TCOM_ASSERT(numBins + k <= 32);
  const uint64_t code = (uint64_t(bins) << k) | symbol;
  m_binIf->codeBypassBins(uint32_t(code), numBins + k);
}

void TEncSbac::codeSplitCuFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth)
{
  // A CU of minimum size cannot split, so the decoder infers 0 and no bin is written.
  if (uiDepth == minCuDepth(*pcCU))
  {
    return;
  }
  const uint32_t uiCtx = pcCU->splitFlagContext(uiAbsPartIdx, uiDepth);
  TCOM_ASSERT(uiCtx < 3);
  // The CU's final depth is already stored, so a stored depth beyond uiDepth means that this level
  // is split.
  xCodeBin(pcCU->getDepth(uiAbsPartIdx) > uiDepth ? 1 : 0, m_ctxSplitCuFlag.at(0, uiCtx));
}

void TEncSbac::codeTransquantBypassFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  xCodeBin(pcCU->getCUTransquantBypass(uiAbsPartIdx) ? 1 : 0, m_ctxTransquantBypassFlag.at(0, 0));
}

void TEncSbac::codeCuSkipFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  const uint32_t uiCtx = pcCU->skipFlagContext(uiAbsPartIdx);
  TCOM_ASSERT(uiCtx < 3);
  xCodeBin(pcCU->getSkipFlag(uiAbsPartIdx) ? 1 : 0, m_ctxCuSkipFlag.at(0, uiCtx));
}

void TEncSbac::codePredModeFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  const PredictionMode mode = pcCU->getPredictionMode(uiAbsPartIdx);
  TCOM_ASSERT(mode == MODE_INTER || mode == MODE_INTRA);
  xCodeBin(mode == MODE_INTRA ? 1 : 0, m_ctxPredModeFlag.at(0, 0));
}

// Completes the bins of a two-part mode where asymmetric partitions are allowed. A context-coded 1
// means symmetric; a 0 is followed by a bypass bin choosing upper or left (0) or lower or right
// (1). SIZE_2NxnD thus becomes 0 1 0 1 in full, and SIZE_2NxN becomes 0 1 1.
void TEncSbac::xCodePartModeAmpTail(bool amp, bool asymmetric, uint32_t lowerOrRight)
{
  if (!amp)
  {
    return;
  }
  xCodeBin(asymmetric ? 0 : 1, m_ctxPartMode.at(0, 3));
  if (asymmetric)
  {
    m_binIf->codeBypassBin(lowerOrRight);
  }
}

void TEncSbac::codePartMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth)
{
  const PartitionSize partSize = pcCU->getPartitionSize(uiAbsPartIdx);
  const uint32_t minDepth = minCuDepth(*pcCU);
  const bool atMinDepth = uiDepth == minDepth;
  const bool is8x8 = pcCU->getWidth(uiAbsPartIdx) == 8 && pcCU->getHeight(uiAbsPartIdx) == 8;
  // part_mode binarisation of H.265 9.3.3.7; the AMP bins exist only above the minimum CU size.
  const bool amp = pcCU->getSlice()->getSPS()->getUseAMP() && uiDepth < minDepth;

  if (pcCU->isIntra(uiAbsPartIdx))
  {
    TCOM_ASSERT(partSize == SIZE_2Nx2N || (partSize == SIZE_NxN && atMinDepth));
    // Intra CUs can use SIZE_NxN just at the minimum size; above it the mode is implied and no bin
    // is sent.
    if (atMinDepth)
    {
      xCodeBin(partSize == SIZE_2Nx2N ? 1 : 0, m_ctxPartMode.at(0, 0));
    }
    return;
  }

  switch (partSize)
  {
  case SIZE_2Nx2N: xCodeBin(1, m_ctxPartMode.at(0, 0)); break;
  case SIZE_2NxN:
  case SIZE_2NxnU:
  case SIZE_2NxnD:
    TCOM_ASSERT(partSize == SIZE_2NxN || amp);
    xCodeBin(0, m_ctxPartMode.at(0, 0));
    xCodeBin(1, m_ctxPartMode.at(0, 1));
    xCodePartModeAmpTail(amp, partSize != SIZE_2NxN, partSize == SIZE_2NxnD ? 1 : 0);
    break;
  case SIZE_Nx2N:
  case SIZE_nLx2N:
  case SIZE_nRx2N:
    TCOM_ASSERT(partSize == SIZE_Nx2N || amp);
    xCodeBin(0, m_ctxPartMode.at(0, 0));
    xCodeBin(0, m_ctxPartMode.at(0, 1));
    // At the minimum size a third bin separates SIZE_Nx2N (001) from SIZE_NxN (000). An 8x8 CU has
    // no inter SIZE_NxN, so 00 is already complete. This bin and the AMP tail exclude each other,
    // since amp requires a depth below minDepth.
    if (atMinDepth && !is8x8)
    {
      xCodeBin(1, m_ctxPartMode.at(0, 2));
    }
    xCodePartModeAmpTail(amp, partSize != SIZE_Nx2N, partSize == SIZE_nRx2N ? 1 : 0);
    break;
  case SIZE_NxN:
    TCOM_ASSERT(atMinDepth && !is8x8);
    xCodeBin(0, m_ctxPartMode.at(0, 0));
    xCodeBin(0, m_ctxPartMode.at(0, 1));
    xCodeBin(0, m_ctxPartMode.at(0, 2));
    break;
  default: TCOM_ASSERT(0); break;
  }
}

void TEncSbac::codePuMergeFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  xCodeBin(pcCU->getMergeFlag(uiAbsPartIdx) ? 1 : 0, m_ctxMergeFlag.at(0, 0));
}

// Truncated unary with a context for the first bin and bypass for the rest. With five candidates,
// index 2 gives 110 and index 4 gives 1111 without a closing zero. A single candidate needs no
// bins.
void TEncSbac::codePuMergeIdx(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  const uint32_t numCand = pcCU->getSlice()->getMaxNumMergeCand();
  if (numCand <= 1)
  {
    return;
  }
  const uint32_t mergeIdx = pcCU->getMergeIndex(uiAbsPartIdx);
  TCOM_ASSERT(mergeIdx < numCand);
  for (uint32_t i = 0; i < numCand - 1; i++)
  {
    const uint32_t bin = i != mergeIdx ? 1 : 0;
    if (i == 0)
    {
      xCodeBin(bin, m_ctxMergeIdx.at(0, 0));
    }
    else
    {
      m_binIf->codeBypassBin(bin);
    }
    if (bin == 0)
    {
      break;
    }
  }
}

void TEncSbac::codeInterPredIdc(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  const uint32_t interDir = pcCU->getInterDir(uiAbsPartIdx);
  TCOM_ASSERT(interDir >= 1 && interDir <= 3);
  // interDir is a bit mask of the lists used: 1 for list 0, 2 for list 1, 3 for both. After
  // subtracting 1, the value 2 means bi-prediction, and 0 or 1 is directly the list number.
  const uint32_t dir = interDir - 1;
  const uint32_t depth = pcCU->getDepth(uiAbsPartIdx);
  // 8x4 and 4x8 PUs cannot be bi-predicted, so only the list bin is sent.
  if (pcCU->getPartitionSize(uiAbsPartIdx) == SIZE_2Nx2N || pcCU->getHeight(uiAbsPartIdx) != 8)
  {
    TCOM_ASSERT(depth < 4);
    // The CU depth selects among contexts 0..3 for the bi-prediction bin; context 4 is reserved
    // for the list bin below.
    xCodeBin(dir == 2 ? 1 : 0, m_ctxInterPredIdc.at(0, depth));
  }
  else
  {
    TCOM_ASSERT(dir != 2);
  }
  if (dir < 2)
  {
    xCodeBin(dir, m_ctxInterPredIdc.at(0, 4));
  }
}

// Truncated unary with maximum numRef - 1: the first two bins have their own contexts and the rest
// are bypass. With four references, index 2 gives 110 and index 3 gives 111. One bin is written
// even for a list of a single picture, so call this just where the syntax carries an index.
void TEncSbac::codeRefIdx(TComDataCU* pcCU, uint32_t uiAbsPartIdx, RefPicList eRefList)
{
  const int refIdx = pcCU->getCUMvField(eRefList).getRefIdx(uiAbsPartIdx);
  const int numRef = pcCU->getSlice()->getNumRefIdx(eRefList);
  TCOM_ASSERT(refIdx >= 0 && refIdx < numRef);
  xCodeBin(refIdx != 0 ? 1 : 0, m_ctxRefIdx.at(0, 0));
  if (refIdx == 0)
  {
    return;
  }
  for (int i = 0; i < numRef - 2; i++)
  {
    const uint32_t bin = i != refIdx - 1 ? 1 : 0;
    if (i == 0)
    {
      xCodeBin(bin, m_ctxRefIdx.at(0, 1));
    }
    else
    {
      m_binIf->codeBypassBin(bin);
    }
    if (bin == 0)
    {
      break;
    }
  }
}

// Writes what the two flags in codeMotionVectorDifference() leave open: the magnitude minus 2 if
// it exceeds 1, then the sign. For -7 that is 5 in first-order Exp-Golomb code, 1011, followed by
// 1. Zero has neither part.
void TEncSbac::xCodeMvdComponent(int value)
{
  if (value == 0)
  {
    return;
  }
  const uint32_t absValue = static_cast<uint32_t>(std::abs(value));
  if (absValue > 1)
  {
    xCodeExpGolombBypass(absValue - 2, 1);
  }
  m_binIf->codeBypassBin(value < 0 ? 1 : 0);
}

void TEncSbac::codeMotionVectorDifference(TComDataCU* pcCU, uint32_t uiAbsPartIdx, RefPicList eRefList)
{
  // With this slice flag set, the list 1 difference of a bi-predicted PU is inferred as zero and
  // not transmitted.
  if (pcCU->getSlice()->getMvdL1ZeroFlag() && eRefList == REF_PIC_LIST_1 && pcCU->getInterDir(uiAbsPartIdx) == 3)
  {
    return;
  }
  const TComMotionVector& mvd = pcCU->getCUMvField(eRefList).getMvd(uiAbsPartIdx);
  const int hor = mvd.getHor();
  const int ver = mvd.getVer();
  // The flags of both components come before either remainder, as the syntax interleaves them;
  // coding one component completely first would break decoding.
  xCodeBin(hor != 0 ? 1 : 0, m_ctxMvd.at(0, 0));
  xCodeBin(ver != 0 ? 1 : 0, m_ctxMvd.at(0, 0));
  if (hor != 0)
  {
    xCodeBin(std::abs(hor) > 1 ? 1 : 0, m_ctxMvd.at(0, 1));
  }
  if (ver != 0)
  {
    xCodeBin(std::abs(ver) > 1 ? 1 : 0, m_ctxMvd.at(0, 1));
  }
  xCodeMvdComponent(hor);
  xCodeMvdComponent(ver);
}

void TEncSbac::codeMvpFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, RefPicList eRefList)
{
  const int mvpIdx = pcCU->getMVPIdx(eRefList, uiAbsPartIdx);
  TCOM_ASSERT(mvpIdx == 0 || mvpIdx == 1);
  // With a maximum of 1 this is a single context-coded bin.
  xCodeTruncatedUnary(static_cast<uint32_t>(mvpIdx), m_ctxMvpFlag.rowAt(0), 1, 1);
}

// Codes the luma modes of one PU, or of all four when isMultiple is set and the CU is SIZE_NxN.
// All most-probable-mode flags precede all indices and remaining modes, hence two loops with the
// results held in local arrays.
void TEncSbac::codeIntraLumaModes(TComDataCU* pcCU, uint32_t uiAbsPartIdx, bool isMultiple)
{
  const uint32_t numPu = isMultiple && pcCU->getPartitionSize(uiAbsPartIdx) == SIZE_NxN ? 4 : 1;
  // A quarter of the CU's partitions: with 256 per CTU, a CU at depth 2 covers 16, so its PUs
  // start 4 apart.
  const uint32_t partOffset = (partitionsPerCtu(*pcCU) >> (2 * pcCU->getDepth(uiAbsPartIdx))) >> 2;
  uint32_t candidates[4][TComDataCU::NUM_MOST_PROBABLE_MODES] = {};
  uint32_t modes[4] = {};
  int mpmIdx[4] = {-1, -1, -1, -1};

  for (uint32_t pu = 0; pu < numPu; pu++)
  {
    const uint32_t partIdx = uiAbsPartIdx + pu * partOffset;
    modes[pu] = pcCU->getIntraDir(CHANNEL_LUMA, partIdx);
    TCOM_ASSERT(modes[pu] < NUM_INTRA_LUMA_MODES);
    pcCU->deriveMostProbableModes(partIdx, candidates[pu]);
    for (int i = 0; i < int(TComDataCU::NUM_MOST_PROBABLE_MODES); i++)
    {
      if (candidates[pu][i] == modes[pu])
      {
        mpmIdx[pu] = i;
        break;
      }
    }
    xCodeBin(mpmIdx[pu] != -1 ? 1 : 0, m_ctxIntraLumaPredFlag.at(0, 0));
  }

  for (uint32_t pu = 0; pu < numPu; pu++)
  {
    if (mpmIdx[pu] >= 0)
    {
      // The index into the three candidates is truncated unary in bypass bins: 0, 10 or 11.
      m_binIf->codeBypassBin(mpmIdx[pu] != 0 ? 1 : 0);
      if (mpmIdx[pu] > 0)
      {
        m_binIf->codeBypassBin(uint32_t(mpmIdx[pu] - 1));
      }
      continue;
    }
    uint32_t* cand = candidates[pu];
    // Sorts the candidates in ascending order with three exchanges. This has to come after the
    // index search above, because mpm_idx refers to the unsorted order.
    if (cand[0] > cand[1])
    {
      std::swap(cand[0], cand[1]);
    }
    if (cand[0] > cand[2])
    {
      std::swap(cand[0], cand[2]);
    }
    if (cand[1] > cand[2])
    {
      std::swap(cand[1], cand[2]);
    }
    uint32_t remMode = modes[pu];
    // Closes the gaps left by the three candidates, highest first, so that 35 modes minus 3 fit
    // into 5 bits. With candidates 0, 1 and 26, mode 27 becomes 26, 25 and then 24, while mode 10
    // becomes 8. The decoder reverses this by adding in ascending order.
    for (int i = 2; i >= 0; i--)
    {
      if (remMode > cand[i])
      {
        remMode--;
      }
    }
    TCOM_ASSERT(remMode < 32);
    m_binIf->codeBypassBins(remMode, 5);
  }
}

void TEncSbac::codeIntraChromaMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  const uint32_t chromaDir = pcCU->getIntraDir(CHANNEL_CHROMA, uiAbsPartIdx);
  // The mode copied from luma costs a single bin; the others take a 1 and two bypass bits.
  if (chromaDir == INTRA_DERIVED_CHROMA_IDX)
  {
    xCodeBin(0, m_ctxIntraChromaPredMode.at(0, 0));
    return;
  }
  xCodeBin(1, m_ctxIntraChromaPredMode.at(0, 0));
  // intra_chroma_pred_mode 0..3 (H.265 8.4.3); the entry equal to the luma mode becomes 34.
  uint32_t modeList[4] = {PLANAR_IDX, INTRA_VER_IDX, INTRA_HOR_IDX, INTRA_DC_IDX};
  const uint32_t lumaDir = pcCU->getIntraDir(CHANNEL_LUMA, uiAbsPartIdx);
  // An explicit entry equal to the luma mode would duplicate the derived mode, so its place is
  // used for mode 34. With vertical luma, chroma mode 34 is found at index 1 and coded as 01.
  for (uint32_t& mode : modeList)
  {
    if (mode == lumaDir)
    {
      mode = NUM_INTRA_LUMA_MODES - 1;
      break;
    }
  }
  const uint32_t* found = std::find(std::begin(modeList), std::end(modeList), chromaDir);
  TCOM_ASSERT(found != std::end(modeList));
  m_binIf->codeBypassBins(uint32_t(found - modeList), 2);
}

void TEncSbac::codeSplitTransformFlag(uint32_t uiSymbol, uint32_t uiCtx)
{
  TCOM_ASSERT(uiSymbol <= 1 && uiCtx < 3);
  xCodeBin(uiSymbol, m_ctxSplitTransformFlag.at(0, uiCtx));
}

// Shared by codeCbf() and codeZeroCbf(), so a forced zero is coded with the same model as a real
// flag.
ContextModel& TEncSbac::xCbfContext(const TComTU& rTu, ChannelKind chType)
{
  const uint32_t ctx = rTu.getCu()->cbfContext(rTu, chType);
  TCOM_ASSERT(ctx < 5);
  return m_ctxCbf.at(chType, ctx);
}

void TEncSbac::codeCbf(TComTU& rTu, ColourComponent compID, bool lowestLevel)
{
  const TComDataCU* cu = rTu.getCu();
  const uint32_t absPartIdx = rTu.getTuAbsPartIdx(compID);
  const TComRect& rect = rTu.getComponentRect(compID);
  const uint32_t trDepth = rTu.getTransformDepth(COMPONENT_Y);
  ContextModel& ctx = xCbfContext(rTu, compID == COMPONENT_Y ? CHANNEL_LUMA : CHANNEL_CHROMA);
  // Splitting halves both sides, and a block below 4x4 cannot be transformed, so 8 is the smallest
  // size that can split.
  const bool canQuadtreeSplit = rect.width >= 8 && rect.height >= 8;
  // A block too small to split keeps its parent's flag one level down.
  const uint32_t depth = trDepth + (!lowestLevel && !canQuadtreeSplit ? 1 : 0);

  // Chroma in 4:2:2 is twice as high as wide and is transformed as two squares, one above the
  // other. Once no further split applies, each square gets its own flag, stored one depth further
  // down. An 8x16 block at the lowest level therefore writes two flags from trDepth + 1.
  if (rect.width != rect.height && (lowestLevel || !canQuadtreeSplit))
  {
    const uint32_t partsPerSubTu = rTu.getComponentPartCount(compID) >> 1;
    for (uint32_t sub = 0; sub < 2; sub++)
    {
      xCodeBin(cu->getCbf(absPartIdx + sub * partsPerSubTu, compID, depth + 1), ctx);
    }
    return;
  }
  xCodeBin(cu->getCbf(absPartIdx, compID, depth), ctx);
}

void TEncSbac::codeZeroCbf(TComTU& rTu, ChannelKind chType)
{
  xCodeBin(0, xCbfContext(rTu, chType));
}

// One bin telling whether the CU has any residual, taken from the depth 0 flags of its components.
// The chroma flags are not consulted in 4:0:0.
void TEncSbac::codeRqtRootCbf(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  const bool hasChroma = pcCU->getChromaFormat() != CHROMA_400;
  const bool cbf =
      pcCU->getCbf(uiAbsPartIdx, COMPONENT_Y, 0) ||
      (hasChroma && (pcCU->getCbf(uiAbsPartIdx, COMPONENT_Cb, 0) || pcCU->getCbf(uiAbsPartIdx, COMPONENT_Cr, 0)));
  xCodeBin(cbf ? 1 : 0, m_ctxRqtRootCbf.at(0, 0));
}

void TEncSbac::codeZeroRqtRootCbf(TComDataCU*, uint32_t)
{
  xCodeBin(0, m_ctxRqtRootCbf.at(0, 0));
}

void TEncSbac::codeCuQpDelta(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  const int qpBdOffset = pcCU->getSlice()->getSPS()->getQpBDOffset(CHANNEL_LUMA);
  const int pred = pcCU->predictQp(uiAbsPartIdx);
  const int qp = pcCU->getQP(uiAbsPartIdx);
  TCOM_ASSERT(qp >= -qpBdOffset && qp <= 51);
  // Wrapped into -(26 + B/2) .. 25 + B/2, the range the decoder's modular QP update restores.
  const int range = qpBdOffset + 52;
  // The constant 78 is 52 + 26, which centres the range before the modulo. With qpBdOffset 0, QP
  // 40 predicted from 10 gives 108 % 52 - 26 = -22, and the decoder wraps 10 - 22 back to 40. The
  // second modulo covers a negative dividend, whose sign C++ retains.
  const int dqp = ((qp - pred + qpBdOffset + qpBdOffset / 2 + 78) % range + range) % range - qpBdOffset / 2 - 26;
  const uint32_t absDqp = static_cast<uint32_t>(std::abs(dqp));
  // Magnitudes up to 4 end within the context-coded prefix. From 5 on, the prefix is 11111 without
  // a closing zero and the excess follows as a bypass code, so -22 sends 17 there and then the
  // sign 1.
  const uint32_t prefix = std::min(absDqp, 5u);
  xCodeTruncatedUnary(prefix, m_ctxCuQpDelta.rowAt(0), 1, 5);
  if (absDqp >= 5)
  {
    xCodeExpGolombBypass(absDqp - 5, 0);
  }
  if (absDqp != 0)
  {
    m_binIf->codeBypassBin(dqp < 0 ? 1 : 0);
  }
}

// The stored value is 0 for no adjustment and otherwise the list index plus 1. With a list of
// four, a value of 3 writes flag 1 and then index 2 as 110, all on one context. A list of one
// entry needs no index.
void TEncSbac::codeCuChromaQpOffset(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  const uint32_t adj = pcCU->getChromaQpAdj(uiAbsPartIdx);
  const int listLen = pcCU->getSlice()->getPPS()->getPpsRangeExtension().getChromaQpOffsetListLen();
  TCOM_ASSERT(adj <= uint32_t(listLen));
  xCodeBin(adj > 0 ? 1 : 0, m_ctxCuChromaQpOffsetFlag.at(0, 0));
  if (adj > 0 && listLen > 1)
  {
    xCodeTruncatedUnary(adj - 1, m_ctxCuChromaQpOffsetIdx.rowAt(0), 0, uint32_t(listLen - 1));
  }
}

void TEncSbac::codeCrossCompPred(TComTU& rTu, ColourComponent compID)
{
  const TComDataCU* cu = rTu.getCu();
  const uint32_t absPartIdx = rTu.getTuAbsPartIdx(COMPONENT_Y);
  // Prediction from luma applies to chroma alone, and in intra CUs just when chroma uses the
  // derived mode. In the other cases the decoder infers a scale of 0.
  if (compID == COMPONENT_Y ||
      !cu->getSlice()->getPPS()->getPpsRangeExtension().getCrossComponentPredictionEnabledFlag() ||
      (cu->isIntra(absPartIdx) && cu->getIntraDir(CHANNEL_CHROMA, absPartIdx) != INTRA_DERIVED_CHROMA_IDX))
  {
    return;
  }
  const int alpha = cu->getCrossComponentPredictionAlpha(absPartIdx, compID);
  const uint32_t absAlpha = static_cast<uint32_t>(std::abs(alpha));
  // res_scale_val is 0 or +-2^(log2_res_scale_abs_plus1 - 1), at most 8 in magnitude.
  TCOM_ASSERT(absAlpha <= 8 && (absAlpha & (absAlpha - 1)) == 0);
  // Each chroma component owns five models: four for the magnitude bins and the last for the sign.
  ContextModel* ctx = m_ctxCrossCompPred.rowAt(0) + (compID == COMPONENT_Cb ? 0 : 5);
  xCodeBin(alpha != 0 ? 1 : 0, ctx[0]);
  if (alpha == 0)
  {
    return;
  }
  xCodeBin(absAlpha > 1 ? 1 : 0, ctx[1]);
  if (absAlpha > 1)
  {
    uint32_t log2Alpha = 0;
    while ((1u << log2Alpha) < absAlpha)
    {
      log2Alpha++;
    }
    // The first two bins have already told 0 and 1 apart from larger values, which leaves log2
    // values 1..3. An alpha of -4 has log2 value 2, coded here as 10, so the whole sequence is 1 1
    // 1 0 and sign 1.
    xCodeTruncatedUnary(log2Alpha - 1, ctx + 2, 1, 2);
  }
  xCodeBin(alpha < 0 ? 1 : 0, ctx[4]);
}

void TEncSbac::codeTransformSkipFlag(TComTU& rTu, ColourComponent compID)
{
  const TComDataCU* cu = rTu.getCu();
  const uint32_t absPartIdx = rTu.getTuAbsPartIdx(COMPONENT_Y);
  const uint32_t log2MaxTsSize = cu->getSlice()->getPPS()->getPpsRangeExtension().getLog2MaxTransformSkipBlockSize();
  // Lossless CUs have no transform to skip, and blocks wider than the PPS limit may not skip it;
  // the flag is inferred as 0 in both cases.
  if (cu->getCUTransquantBypass(absPartIdx) || rTu.getComponentRect(compID).width > (1u << log2MaxTsSize))
  {
    return;
  }
  const uint32_t flag = cu->getTransformSkip(absPartIdx, compID);
  TCOM_ASSERT(flag <= 1);
  xCodeBin(flag, m_ctxTransformSkipFlag.at(compID == COMPONENT_Y ? 0 : 1, 0));
}

void TEncSbac::codeExplicitRdpcm(TComTU& rTu, ColourComponent compID)
{
  const TComDataCU* cu = rTu.getCu();
  const TComRect& rect = rTu.getComponentRect(compID);
  const uint32_t tuWidth = rect.width;
  const uint32_t tuHeight = rect.height;
  // Expects one square transform block from 4x4 to 32x32. The computed log2 size serves this check
  // and does not influence the bins.
  TCOM_ASSERT(tuHeight == tuWidth);
  uint32_t log2Size = 0;
  while ((1u << log2Size) < tuHeight)
  {
    log2Size++;
  }
  TCOM_ASSERT(log2Size >= 2 && log2Size - 2 < 4);
  const uint32_t row = compID == COMPONENT_Y ? 0 : 1;
  const DpcmMode mode = cu->getExplicitRdpcmMode(compID, rTu.getTuAbsPartIdx(compID));
  TCOM_ASSERT(mode == DPCM_OFF || mode == DPCM_HORIZONTAL || mode == DPCM_VERTICAL);
  if (mode == DPCM_OFF)
  {
    xCodeBin(0, m_ctxExplicitRdpcmFlag.at(row, 0));
    return;
  }
  xCodeBin(1, m_ctxExplicitRdpcmFlag.at(row, 0));
  // The direction bin follows just an enabled flag: 1 for vertical, 0 for horizontal.
  xCodeBin(mode == DPCM_VERTICAL ? 1 : 0, m_ctxExplicitRdpcmDir.at(row, 0));
}

// Writes pcm_flag and, if it is set, the raw samples of the CU. The flag is a terminating bin
// because a 1 ends the arithmetic codeword, allowing plain bits to follow.
void TEncSbac::codePcmBlock(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  const bool pcm = pcCU->getIPCMFlag(uiAbsPartIdx);
  m_binIf->codeTerminatingBin(pcm ? 1 : 0);
  if (!pcm)
  {
    return;
  }
  // Raw samples must start at a byte boundary, so the alignment comes between the flag and the
  // first sample.
  m_binIf->alignForPcm();
  const TComSPS& sps = *pcCU->getSlice()->getSPS();
  const ChromaFormatIdc format = pcCU->getChromaFormat();
  const uint32_t numComponents = format == CHROMA_400 ? 1 : 3;
  const uint32_t unit = static_cast<uint32_t>(pcCU->getUnitSize());
  const uint32_t lumaOffset = uiAbsPartIdx * unit * unit;
  for (uint32_t c = 0; c < numComponents; c++)
  {
    const ColourComponent compID = static_cast<ColourComponent>(c);
    const ChannelKind chType = compID == COMPONENT_Y ? CHANNEL_LUMA : CHANNEL_CHROMA;
    // 4:2:2 halves the width alone, 4:2:0 halves both dimensions and 4:4:4 neither.
    const uint32_t shiftX = chType == CHANNEL_CHROMA && format != CHROMA_444 ? 1 : 0;
    const uint32_t shiftY = chType == CHANNEL_CHROMA && format == CHROMA_420 ? 1 : 0;
    const uint32_t width = pcCU->getWidth(uiAbsPartIdx) >> shiftX;
    const uint32_t height = pcCU->getHeight(uiAbsPartIdx) >> shiftY;
    const uint32_t bitDepth = static_cast<uint32_t>(sps.getPCMBitDepth(chType));
    // Samples are stored CU after CU in partition order without a stride, so the offset is an
    // area. Partition 16 with 4x4 units starts at luma sample 256, and at 64 in 4:2:0 chroma.
    const Sample* samples = pcCU->getPCMSample(compID) + (lumaOffset >> (shiftX + shiftY));
    for (uint32_t i = 0; i < width * height; i++)
    {
      // pcm_sample_luma/chroma are u(v) of the PCM bit depth.
      TCOM_ASSERT(samples[i] >= 0 && uint32_t(samples[i]) < (1u << bitDepth));
      m_binIf->putPcmCode(uint32_t(samples[i]), bitDepth);
    }
  }
  // Arithmetic coding has to begin anew after the raw bits. The context models are not touched
  // here, so their adaptation carries on across the PCM block.
  m_binIf->restartCoding();
}

// Search object set-up and release, coder-state slots, and the syntax writers of the bit
// estimates.
#include "TLibEncoder/TEncSearch.h"

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComPicYuv.h"
#include "TLibCommon/TComRdCost.h"
#include "TLibCommon/TComSlice.h"
#include "TLibEncoder/TEncCfg.h"
#include "TLibEncoder/TEncEntropy.h"
#include "TLibEncoder/TEncSbac.h"

#include <algorithm>
#include <climits>

namespace
{
// TU save buffers and the shared prediction hold a 64x64 block whatever the CTU size.
constexpr uint32_t TU_SAVE_SIZE = MAX_CTU_SIZE * MAX_CTU_SIZE;

// Bits of MVP index idx among num candidates (truncated unary).
uint32_t mvpIndexBits(int iIdx, int iNum)
{
  // clang-format off
  TCOM_ASSERT(iIdx >= 0 && iNum >= 0 && iIdx < iNum);
  // clang-format on
  if (iNum == 1)
  {
    return 0;
  }
  uint32_t uiLength = 1;
  int iTemp = iIdx;
  if (iTemp == 0)
  {
    return uiLength;
  }
  // Truncated unary drops the closing bit for the largest index. With three candidates, index 0
  // takes 1 bit, index 1 takes 1 + 0 + 1 = 2 bits and index 2 takes 1 + 1 = 2 bits, as nothing can
  // follow it.
  const bool bCodeLast = (iNum - 1) > iTemp;
  uiLength += static_cast<uint32_t>(iTemp - 1);
  if (bCodeLast)
  {
    uiLength++;
  }
  return uiLength;
}
} // namespace

TEncSearch::~TEncSearch()
{
  // destroy() asserts that the object is initialised, so an object that was never set up, or was
  // already released, must not reach it.
  if (m_isInitialized)
  {
    destroy();
  }
  m_tempTransformSkipYuv.destroy();
  for (TComYuv& pred : m_errorPredYuv)
  {
    pred.destroy();
  }
}

// Keeps the passed pointers without taking ownership and sizes all trial buffers for the largest
// CU, so the searches need not allocate them per block. A second call needs destroy() first; the
// assertion enforces this.
void TEncSearch::init(TEncCfg* encCfg, TComTrQuant* trQuant, int searchRange, int bipredSearchRange, int searchMethod,
                      uint32_t maxCUWidth, uint32_t maxCUHeight, uint32_t maxTotalCUDepth, TEncEntropy* entropyCoder,
                      TComRdCost* rdCost, CoderStateRow* rdCoderStates, TEncSbac* rdGoOnCoder)
{
  TCOM_ASSERT(!m_isInitialized);
  m_encCfg = encCfg;
  m_trQuant = trQuant;
  m_currentSearchRange = searchRange;
  m_biSearchRange = bipredSearchRange;
  m_searchMethod = searchMethod;
  m_entropyCoder = entropyCoder;
  m_rdCost = rdCost;
  m_rdCoderStates = rdCoderStates;
  m_rdGoOnCoder = rdGoOnCoder;

  // Every list and reference index starts at the general range, so a lookup is usable before
  // setAdaptiveSearchRange() has written a specific value.
  for (auto& list : m_adaptiveSearchRange)
  {
    std::fill(std::begin(list), std::end(list), searchRange);
  }
  for (int idx = 0; idx < 2; idx++)
  {
    for (int num = 0; num < 3; num++)
    {
      // The idx >= num test comes first because mvpIndexBits() asserts idx < num. The valid
      // entries become 0 bits for one candidate and 1 bit for either index of two; INT_MAX makes
      // an impossible index lose any comparison of bits.
      m_mvpIdxBits[idx][num] = idx >= num ? static_cast<uint32_t>(INT_MAX) : mvpIndexBits(idx, num);
    }
  }

  const ChromaFormatIdc chromaFormat = encCfg->getChromaFormatIdc();
  allocateBuffers(chromaFormat);

  // One layer per allowed TU size, both ends included: log2 sizes 5 down to 2 give 5 - 2 + 1 = 4
  // layers. xLayerOf() yields the matching index, with 0 for the largest size.
  m_numLayers = encCfg->getQuadtreeTULog2MaxSize() - encCfg->getQuadtreeTULog2MinSize() + 1;
  // Each depth level quarters the CU, so a total depth of 4 gives 1 << 8 = 256 parts. The per-part
  // arrays below are indexed by z-order part number.
  const uint32_t numPartitions = 1u << (2 * maxTotalCUDepth);
  for (uint32_t c = 0; c < MAX_NUM_COMPONENT; c++)
  {
    const ColourComponent compID = ColourComponent(c);
    // Each layer holds a complete plane of the component, so TUs of one size can lie side by side
    // at their own offsets. A 64x64 CU in 4:2:0 needs 4096 >> 2 = 1024 chroma coefficients.
    const uint32_t blockSize =
        (maxCUWidth * maxCUHeight) >> (componentScaleX(compID, chromaFormat) + componentScaleY(compID, chromaFormat));
    m_tempCoeffByLayer[c].assign(m_numLayers, std::vector<Coefficient>(blockSize, 0));
    m_tempArlCoeffByLayer[c].assign(m_numLayers, std::vector<Coefficient>(blockSize, 0));
    m_tempCbf[c].assign(numPartitions, 0);
    m_tempCrossComponentAlpha[c].assign(numPartitions, 0);
    m_tempTransformSkipFlag[c].assign(numPartitions, 0);
    m_sharedPredTransformSkip[c].assign(TU_SAVE_SIZE, 0);
    m_tempTuCoeff[c].assign(TU_SAVE_SIZE, 0);
    m_tempTuArlCoeff[c].assign(TU_SAVE_SIZE, 0);
  }
  m_tempTrIdx.assign(numPartitions, 0);
  m_tempYuvByLayer = std::make_unique<TComYuv[]>(m_numLayers);
  for (uint32_t layer = 0; layer < m_numLayers; layer++)
  {
    m_tempYuvByLayer[layer].create(maxCUWidth, maxCUHeight, chromaFormat);
  }
  m_tempTransformSkipYuv.create(maxCUWidth, maxCUHeight, chromaFormat);
  for (TComYuv& pred : m_errorPredYuv)
  {
    pred.create(MAX_CTU_SIZE, MAX_CTU_SIZE, chromaFormat);
  }
  m_zeroResidual.assign(TU_SAVE_SIZE, 0);
  m_lumaResiSingleBySize.resize(LUMA_TREE_LEVELS);
  m_lumaResiSplitBySize.resize(LUMA_TREE_LEVELS);
  m_lumaResiPu = std::make_unique<LumaResidualStore>();
  // Set last, since the destructor and destroy() take this flag to mean that the per-layer buffers
  // exist.
  m_isInitialized = true;
}

// Undoes the buffer set-up of init(), after which init() may be called again. The borrowed coder,
// cost and configuration pointers are left as they are, because their objects belong to the
// caller.
void TEncSearch::destroy()
{
  TCOM_ASSERT(m_isInitialized);
  for (uint32_t c = 0; c < MAX_NUM_COMPONENT; c++)
  {
    m_tempCoeffByLayer[c].clear();
    m_tempArlCoeffByLayer[c].clear();
    m_tempCbf[c].clear();
    m_tempCrossComponentAlpha[c].clear();
    m_tempTransformSkipFlag[c].clear();
    m_sharedPredTransformSkip[c].clear();
    m_tempTuCoeff[c].clear();
    m_tempTuArlCoeff[c].clear();
  }
  m_tempTrIdx.clear();
  // Must run while m_numLayers still has its old value and before the array is reset, as the count
  // is the only record of the array's length.
  for (uint32_t layer = 0; layer < m_numLayers; layer++)
  {
    m_tempYuvByLayer[layer].destroy();
  }
  m_tempYuvByLayer.reset();
  m_numLayers = 0;
  m_tempTransformSkipYuv.destroy();
  for (TComYuv& pred : m_errorPredYuv)
  {
    pred.destroy();
  }
  m_zeroResidual.clear();
  m_lumaResiSingleBySize.clear();
  m_lumaResiSplitBySize.clear();
  m_lumaResiPu.reset();
  m_isInitialized = false;
}

// With a largest log2 TU size of 5, an 8x8 TU (log2 3) is in layer 2. The TU must not exceed the
// largest size: the subtraction is unsigned and would wrap to a huge index.
uint32_t TEncSearch::xLayerOf(const TComTU& rTu) const
{
  return rTu.getCu()->getSlice()->getSPS()->getQuadtreeTULog2MaxSize() - static_cast<uint32_t>(rTu.getLog2LumaSize());
}

void TEncSearch::xResetBitCount()
{
  m_entropyCoder->getEntropyCoder()->resetBitCount();
}

// The count covers everything written since the last xResetBitCount(), so a caller can chain
// several syntax writers and read their sum once.
uint32_t TEncSearch::xWrittenBits()
{
  return m_entropyCoder->getEntropyCoder()->getWrittenBitCount();
}

// Both forms rank candidates alike for one positive lambda but differ in scale by that factor.
// Distortion 100, 10 bits and lambda 4 give 140 in the lossy form and 35 in the other, so costs
// from different modes must not be compared. The second form also needs a nonzero lambda.
double TEncSearch::xRdCost(uint32_t bits, uint32_t distortion) const
{
  const double lambda = m_rdCost->getLambda();
  if (m_rdCost->getCostMode() == COST_STANDARD_LOSSY)
  {
    return double(distortion) + double(bits) * lambda;
  }
  return double(distortion) / lambda + double(bits);
}

// Copies the working coder's state into the slot, so later writes to the working coder leave the
// saved state alone. xLoadCoder() is the reverse, and its slot must have been stored before.
void TEncSearch::xStoreCoder(uint32_t depth, CoderStateSlot slot)
{
  m_rdCoderStates[depth][slot]->copyStateFrom(*m_rdGoOnCoder);
}

void TEncSearch::xLoadCoder(uint32_t depth, CoderStateSlot slot)
{
  m_rdGoOnCoder->copyStateFrom(*m_rdCoderStates[depth][slot]);
}

void TEncSearch::xCopyToPicture(const TComYuv& src, ColourComponent compID, TComTU& rTu)
{
  const TComRect& rect = rTu.getComponentRect(compID);
  // An empty rectangle means the TU carries no block of this component, so there is nothing to
  // copy.
  if (rect.width == 0)
  {
    return;
  }
  TComDataCU* pcCU = rTu.getCu();
  const uint32_t absPartIdx = rTu.getTuAbsPartIdx(compID);
  TComPicYuv* rec = pcCU->getPic()->getReconstructionYuv();
  // The two sides are addressed differently: the picture needs the CTU address and a z-order index
  // within the CTU, so the CU's own start is added, while the source buffer is indexed from the
  // CU's top-left part.
  Sample* dst = rec->getPartOrigin(compID, static_cast<int>(pcCU->getCtuRsAddr()),
                                   static_cast<int>(pcCU->getZorderIdxInCtu() + absPartIdx));
  const uint32_t dstStride = static_cast<uint32_t>(rec->getStride(compID));
  const Sample* from = src.getPartSampleAddr(compID, absPartIdx);
  const uint32_t srcStride = src.getStride(compID);
  copySampleRows(from, int(srcStride), dst, int(dstStride), rect.width, rect.height);
}

// Estimates by really writing the syntax, so the CU must already hold the modes, transform depths
// and CBFs of the trial, and the layer buffers its coefficients. The count is reset here, but the
// coder state is not: the caller loads the state from which the trial should start.
uint32_t TEncSearch::xIntraTreeBits(TComTU& rTu, bool bLuma, bool bChroma)
{
  xResetBitCount();
  xWriteIntraHeader(rTu.getCu(), rTu.getTransformDepth(COMPONENT_Y), rTu.getTuAbsPartIdx(COMPONENT_Y), bLuma, bChroma);
  xWriteTransformFlags(rTu, bLuma, bChroma);
  if (bLuma)
  {
    xWriteCoefficients(rTu, COMPONENT_Y, false);
  }
  if (bChroma)
  {
    xWriteCoefficients(rTu, COMPONENT_Cb, false);
    xWriteCoefficients(rTu, COMPONENT_Cr, false);
  }
  return xWrittenBits();
}

// Walks the tree recorded in the CU, writing chroma CBFs on the way down and the luma CBF at the
// leaves. A split flag is written only where the size rules leave a choice; the other branches
// just assert that the recorded split agrees with the inferred one.
void TEncSearch::xWriteTransformFlags(TComTU& rTu, bool bLuma, bool bChroma)
{
  TComDataCU* pcCU = rTu.getCu();
  TEncEntropyIf* coder = m_entropyCoder->getEntropyCoder();
  const TComSPS& sps = *pcCU->getSlice()->getSPS();
  const uint32_t uiAbsPartIdx = rTu.getTuAbsPartIdx(COMPONENT_Y);
  const uint32_t uiTrDepth = rTu.getTransformDepth(COMPONENT_Y);
  // The CU stores the final transform depth of each part, so a value above the current depth means
  // that this node is split.
  const uint32_t uiSubdiv = pcCU->getTransformIdx(uiAbsPartIdx) > uiTrDepth ? 1 : 0;
  const uint32_t uiLog2LumaTrafoSize = static_cast<uint32_t>(rTu.getLog2LumaSize());

  if (pcCU->isIntra(0) && pcCU->getPartitionSize(0) == SIZE_NxN && uiTrDepth == 0)
  {
    // An intra NxN CU has four luma prediction blocks, which forces the first transform split
    // without a flag.
    TCOM_ASSERT(uiSubdiv);
  }
  else if (uiLog2LumaTrafoSize > sps.getQuadtreeTULog2MaxSize())
  {
    TCOM_ASSERT(uiSubdiv);
  }
  else if (uiLog2LumaTrafoSize == sps.getQuadtreeTULog2MinSize() ||
           uiLog2LumaTrafoSize == pcCU->getQuadtreeTULog2MinSizeInCU(uiAbsPartIdx))
  {
    TCOM_ASSERT(!uiSubdiv);
  }
  else
  {
    TCOM_ASSERT(uiLog2LumaTrafoSize > pcCU->getQuadtreeTULog2MinSizeInCU(uiAbsPartIdx));
    if (bLuma)
    {
      // The second argument selects the context by size: 0 for 32x32, 1 for 16x16 and 2 for 8x8.
      coder->codeSplitTransformFlag(uiSubdiv, 5 - uiLog2LumaTrafoSize);
    }
  }

  if (bChroma)
  {
    const uint32_t numValid = validComponentCount(rTu.getChromaFormat());
    for (uint32_t c = COMPONENT_Cb; c < numValid; c++)
    {
      const ColourComponent compID = ColourComponent(c);
      // Chroma CBFs are hierarchical: a zero flag at the parent depth implies zero below, so the
      // child's flag is not sent. At depth 0 there is no parent to consult.
      if (rTu.coversAllSections(compID) && (uiTrDepth == 0 || pcCU->getCbf(uiAbsPartIdx, compID, uiTrDepth - 1) != 0))
      {
        coder->codeCbf(rTu, compID, uiSubdiv == 0);
      }
    }
  }

  if (uiSubdiv != 0)
  {
    TComTUIterator child(rTu, false);
    do
    {
      xWriteTransformFlags(child, bLuma, bChroma);
    } while (child.advance(rTu));
  }
  else if (bLuma)
  {
    coder->codeCbf(rTu, COMPONENT_Y, true);
  }
}

// Descends to the leaves recorded in the CU and writes one component's coefficients there, so the
// caller orders the components by its sequence of calls. bRealCoeff selects the CU's own
// coefficients; otherwise the layer buffers of the running trial are read.
void TEncSearch::xWriteCoefficients(TComTU& rTu, ColourComponent compID, bool bRealCoeff)
{
  TComDataCU* pcCU = rTu.getCu();
  const uint32_t uiAbsPartIdx = rTu.getTuAbsPartIdx(COMPONENT_Y);
  const uint32_t uiTrDepth = rTu.getTransformDepth(COMPONENT_Y);
  const uint32_t uiTrMode = pcCU->getTransformIdx(uiAbsPartIdx);
  if (uiTrMode > uiTrDepth)
  {
    TComTUIterator child(rTu, false);
    do
    {
      xWriteCoefficients(child, compID, bRealCoeff);
    } while (child.advance(rTu));
    return;
  }
  if (!rTu.ProcessComponentSection(compID))
  {
    return;
  }
  // The layer is looked up at the leaf, not at the root of the call, because leaves of different
  // sizes keep their coefficients in different buffers.
  Coefficient* coeff = bRealCoeff ? pcCU->getCoeff(compID) : m_tempCoeffByLayer[compID][xLayerOf(rTu)].data();
  coeff += rTu.getCoeffOffset(compID);
  // The weight scales the luma residual, so with a zero luma CBF there is nothing to predict from
  // and no weight is written.
  if (isChromaComponent(compID) && pcCU->getCbf(uiAbsPartIdx, COMPONENT_Y, uiTrMode) != 0 &&
      pcCU->getSlice()->getPPS()->getPpsRangeExtension().getCrossComponentPredictionEnabledFlag())
  {
    m_entropyCoder->getEntropyCoder()->codeCrossCompPred(rTu, compID);
  }
  m_entropyCoder->encodeComponentResidual(rTu, coeff, compID);
}

// Writes only the header elements that begin at the given part, so that an estimate for a later TU
// does not count them again. CU-level elements belong to part 0, and prediction modes to the first
// part of their prediction block.
void TEncSearch::xWriteIntraHeader(TComDataCU* pcCU, uint32_t uiTrDepth, uint32_t uiAbsPartIdx, bool bLuma,
                                   bool bChroma)
{
  TEncEntropyIf* coder = m_entropyCoder->getEntropyCoder();
  // The parts of one NxN prediction block: 16 parts in the CU give 4, so blocks start at parts 0,
  // 4, 8 and 12. An NxN CU must span at least four parts, as this value is a divisor below.
  const uint32_t quarterParts = pcCU->getNumPartitions() >> 2;
  if (bLuma)
  {
    if (uiAbsPartIdx == 0)
    {
      if (pcCU->getSlice()->getSliceType() != I_SLICE)
      {
        if (pcCU->getSlice()->getPPS()->getTransquantBypassEnabledFlag())
        {
          coder->codeTransquantBypassFlag(pcCU, 0);
        }
        coder->codeCuSkipFlag(pcCU, 0);
        coder->codePredModeFlag(pcCU, 0);
      }
      coder->codePartMode(pcCU, 0, pcCU->getDepth(0));
      if (pcCU->isIntra(0) && pcCU->getPartitionSize(0) == SIZE_2Nx2N)
      {
        const TComSPS& sps = *pcCU->getSlice()->getSPS();
        const uint32_t width = pcCU->getWidth(0);
        if (sps.getUsePCM() && width >= (1u << sps.getPCMLog2MinSize()) && width <= (1u << sps.getPCMLog2MaxSize()))
        {
          coder->codePcmBlock(pcCU, 0);
        }
        // A PCM CU has no prediction modes, so the return also skips the chroma part below.
        if (pcCU->getIPCMFlag(0))
        {
          return;
        }
      }
    }
    if (pcCU->getPartitionSize(0) == SIZE_2Nx2N)
    {
      if (uiAbsPartIdx == 0)
      {
        coder->codeIntraLumaModes(pcCU, 0, false);
      }
    }
    else if (uiTrDepth > 0 && uiAbsPartIdx % quarterParts == 0)
    {
      // At depth 0 an NxN CU writes no luma modes; they are counted per prediction block, when the
      // estimate is made for a TU that starts one.
      coder->codeIntraLumaModes(pcCU, uiAbsPartIdx, false);
    }
  }
  if (bChroma)
  {
    // Only 4:4:4 gives each NxN block its own chroma mode. In the other formats the whole CU
    // shares one, written at part 0.
    if (pcCU->getPartitionSize(0) != SIZE_2Nx2N && isChroma444(pcCU->getChromaFormat()))
    {
      TCOM_ASSERT(uiTrDepth > 0);
      if (uiAbsPartIdx % quarterParts == 0)
      {
        coder->codeIntraChromaMode(pcCU, uiAbsPartIdx);
      }
    }
    else if (uiAbsPartIdx == 0)
    {
      coder->codeIntraChromaMode(pcCU, uiAbsPartIdx);
    }
  }
}

// Fits chroma as a multiple of luma by least squares, sum(luma * chroma) / sum(luma * luma), and
// rounds the ratio to a weight in eighths that the syntax can express.
int8_t TEncSearch::xCrossComponentAlpha(TComTU& rTu, ColourComponent compID, const Sample* piResiL,
                                        const Sample* piResiC, int width, int height, int strideL, int strideC)
{
  // Indexed by the ratio's magnitude in sixteenths. Sums of 600 and 1000 give 0.6 * 16 = 9.6, cut
  // to index 9 and so weight 4, one half; a ratio of -0.6 gives -4.
  static constexpr int8_t alphaQuant[17] = {0, 1, 1, 2, 2, 2, 4, 4, 4, 4, 4, 4, 8, 8, 8, 8, 8};
  TComDataCU* pcCU = rTu.getCu();
  const TComSPS& sps = *pcCU->getSlice()->getSPS();
  const int diffBitDepth = sps.getBitDepth(CHANNEL_LUMA) - sps.getBitDepth(CHANNEL_CHROMA);
  // 32-bit sums with wrap-around, taken without signed overflow.
  uint32_t sumXY = 0;
  uint32_t sumXX = 0;
  for (int y = 0; y < height; y++)
  {
    for (int x = 0; x < width; x++)
    {
      const int32_t luma = piResiL[y * strideL + x];
      // Brings luma to the chroma bit depth first: with 10-bit luma and 8-bit chroma a residual of
      // 20 becomes 5. The other direction multiplies, because shifting a negative value left is
      // undefined before C++20.
      const int32_t scaled = diffBitDepth >= 0 ? luma >> diffBitDepth : luma * (1 << -diffBitDepth);
      sumXY += static_cast<uint32_t>(scaled * piResiC[y * strideC + x]);
      sumXX += static_cast<uint32_t>(scaled * scaled);
    }
  }
  const int32_t sxy = static_cast<int32_t>(sumXY);
  const int32_t sxx = static_cast<int32_t>(sumXX);
  int8_t alpha = 0;
  // A zero luma sum leaves no ratio to form, so the weight stays 0.
  if (sxx != 0)
  {
    const double ratio = sxy / double(sxx);
    const int a = Clip3(-16, 16, static_cast<int>(ratio * 16.0));
    alpha = static_cast<int8_t>(a < 0 ? -alphaQuant[-a] : alphaQuant[a]);
  }
  // Stored even when it is 0, so that the weight of an earlier trial does not remain in the CU.
  pcCU->setCrossComponentPredictionAlphaPartRange(alpha, compID, rTu.getTuAbsPartIdx(compID),
                                                  rTu.getComponentPartCount(compID));
  return alpha;
}

// The offset is the same in source and store; only the strides differ. Offset (8, 4) lands at 4 *
// 64 + 8 = 264 in the store, so the rectangle must lie within a 64x64 area.
void TEncSearch::xSaveCrossComponentResidual(Sample* pResiDst, const Sample* pResiSrc, const TComTU& rTu, int xOffset,
                                             int yOffset, int strideSrc)
{
  const TComRect& rect = rTu.getComponentRect(COMPONENT_Y);
  const Sample* src = pResiSrc + yOffset * strideSrc + xOffset;
  Sample* dst = pResiDst + yOffset * static_cast<int>(LUMA_RESIDUAL_STRIDE) + xOffset;
  for (uint32_t y = 0; y < rect.height; y++)
  {
    std::copy_n(src + y * strideSrc, rect.width, dst + y * LUMA_RESIDUAL_STRIDE);
  }
}

// Packs two levels into each half's CBF bits: the OR of both at the TU's depth and the half's own
// flag one bit higher. Flags 1 and 0 at depth 1 give composites 3 and 1, stored as 6 and 2.
void TEncSearch::combineSubTuCbfs(TComTU& rTu, ColourComponent compID)
{
  TComDataCU* pcCU = rTu.getCu();
  const uint32_t uiTrDepth = rTu.getTransformDepth(COMPONENT_Y);
  const uint32_t uiAbsPartIdx = rTu.getTuAbsPartIdx(compID);
  const uint32_t partsPerSubTu = rTu.getComponentPartCount(compID) >> 1;
  uint32_t subTuCbf[2] = {};
  uint32_t combined = 0;
  for (uint32_t s = 0; s < 2; s++)
  {
    subTuCbf[s] = pcCU->getCbf(uiAbsPartIdx + s * partsPerSubTu, compID, uiTrDepth);
    combined |= subTuCbf[s];
  }
  // Needs its own loop, since the value of the first half depends on the flag of the second, and
  // both flags must be read before the writes replace them.
  for (uint32_t s = 0; s < 2; s++)
  {
    const uint32_t composite = (subTuCbf[s] << 1) | combined;
    pcCU->setCbfPartRange(composite << uiTrDepth, compID, uiAbsPartIdx + s * partsPerSubTu, partsPerSubTu);
  }
}

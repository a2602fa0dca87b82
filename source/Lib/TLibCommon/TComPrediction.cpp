// Buffers of the prediction object and the intra driver: smoothing decision, reference
// gathering and the choice of predictor.
#include "TLibCommon/TComPrediction.h"

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPPS.h"
#include "TLibCommon/TComPattern.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComPicYuv.h"
#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComSPS.h"
#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TComTU.h"

#include <algorithm>
#include <cstdlib>

namespace
{
// Room for the largest block's reference array of (2 * width + 1) x (2 * height + 1) samples; a
// 64x64 block needs 129 * 129 = 16641. gatherIntraReferenceSamples asserts that its block fits.
constexpr int REFERENCE_ARRAY_SIZE = (2 * MAX_CTU_SIZE + 1) * (2 * MAX_CTU_SIZE + 1);
constexpr uint32_t FRAC_BLOCK_WIDTH = MAX_CTU_SIZE + 16;
constexpr uint32_t FRAC_BLOCK_HEIGHT = MAX_CTU_SIZE + 1;
constexpr uint32_t FRAC_TEMP_HEIGHT = MAX_CTU_SIZE + 8;
} // namespace

TComPrediction::~TComPrediction()
{
  releaseBuffers();
}

// The first intra reference buffer doubles as the mark that everything is allocated, and
// m_predYuvTemp tells for which chroma format. A repeated call with the same format keeps the
// buffers and their contents. A different format releases them all, which clears the mark, so the
// code goes on to allocate again.
void TComPrediction::allocateBuffers(ChromaFormatIdc chromaFormat)
{
  if (m_intraRefBuf[COMPONENT_Y][INTRA_REF_UNFILTERED] != nullptr && m_predYuvTemp.getChromaFormat() != chromaFormat)
  {
    releaseBuffers();
  }
  if (m_intraRefBuf[COMPONENT_Y][INTRA_REF_UNFILTERED] != nullptr)
  {
    return;
  }
  for (TComYuv& temp : m_fracBlockTemps)
  {
    temp.create(FRAC_BLOCK_WIDTH, FRAC_TEMP_HEIGHT, chromaFormat);
  }
  for (auto& row : m_fracBlocks)
  {
    for (TComYuv& block : row)
    {
      block.create(FRAC_BLOCK_WIDTH, FRAC_BLOCK_HEIGHT, chromaFormat);
    }
  }
  m_iYuvExtSize = REFERENCE_ARRAY_SIZE;
  for (auto& component : m_intraRefBuf)
  {
    for (Sample*& buffer : component)
    {
      buffer = allocateAlignedSamples(static_cast<size_t>(m_iYuvExtSize));
    }
  }
  for (TComYuv& pred : m_predYuv)
  {
    pred.create(MAX_CTU_SIZE, MAX_CTU_SIZE, chromaFormat);
  }
  m_predYuvTemp.create(MAX_CTU_SIZE, MAX_CTU_SIZE, chromaFormat);
}

// Setting the pointers to null is what makes the next allocateBuffers call allocate again.
void TComPrediction::releaseBuffers()
{
  for (TComYuv& temp : m_fracBlockTemps)
  {
    temp.destroy();
  }
  for (auto& row : m_fracBlocks)
  {
    for (TComYuv& block : row)
    {
      block.destroy();
    }
  }
  for (auto& component : m_intraRefBuf)
  {
    for (Sample*& buffer : component)
    {
      freeAlignedSamples(buffer);
      buffer = nullptr;
    }
  }
  m_iYuvExtSize = 0;
  // The records describe the contents of the buffers just freed; left in place, holdsReferences
  // could report a match for samples that no longer exist.
  forgetReferences();
  for (TComYuv& pred : m_predYuv)
  {
    pred.destroy();
  }
  m_predYuvTemp.destroy();
}

// Collects the samples around a transform block from the reconstructed picture in three steps:
// flag the usable neighbouring units, build the unfiltered reference array, and optionally derive
// a smoothed one in a second buffer. The neighbouring blocks must already be reconstructed when
// this runs. predictIntra reads the arrays later.
void TComPrediction::gatherIntraReferenceSamples(const TComTU& tu, ColourComponent compID, bool filter)
{
  const TComDataCU* cu = tu.getCu();
  const TComSPS& sps = *cu->getSlice()->getSPS();
  const ChromaFormatIdc chromaFormat = sps.getChromaFormatIdc();
  const TComRect& rect = tu.getComponentRect(compID);
  const int width = static_cast<int>(rect.width);
  const int height = static_cast<int>(rect.height);
  const int baseUnitSize = static_cast<int>(sps.getMaxCUWidth() >> sps.getMaxTotalCUDepth());
  // Availability is tracked in smallest partition units, which shrink with chroma subsampling: a
  // 4-sample luma unit covers 2 chroma samples in 4:2:0.
  const int unitWidth = baseUnitSize >> componentScaleX(compID, chromaFormat);
  const int unitHeight = baseUnitSize >> componentScaleY(compID, chromaFormat);
  const int iTUWidthInUnits = width / unitWidth;
  const int iTUHeightInUnits = height / unitHeight;
  // A block smaller than one unit would divide to 0 and make the corner indices below wrong.
  TCOM_ASSERT(iTUHeightInUnits > 0 && iTUWidthInUnits > 0);

  const uint32_t unitsPerRow = cu->getPic()->getNumPartInCtuWidth();
  const uint32_t partIdxLT = cu->getZorderIdxInCtu() + tu.getTuAbsPartIdx(compID);
  // Neighbours in a row or column are simple steps in raster order but not in z-order, so the
  // corner units are found in raster order and converted back. With 16 units per row, a block of
  // 2x2 units at raster 0 has its top-right unit at raster 1 and its bottom-left at raster 16,
  // which are z-order 1 and 2.
  const uint32_t rasterLT = g_auiZOrderToRaster[partIdxLT];
  const uint32_t partIdxRT = g_auiRasterToZOrder[rasterLT + iTUWidthInUnits - 1];
  const uint32_t partIdxLB = g_auiRasterToZOrder[rasterLT + (iTUHeightInUnits - 1) * unitsPerRow];

  // Flags in reference-line order: below-left, left, corner, above, above-right.
  bool neighbourFlags[4 * MAX_CTU_SIZE + 1] = {};
  TCOM_ASSERT(2 * (iTUWidthInUnits + iTUHeightInUnits) < 4 * MAX_CTU_SIZE);
  const bool constrainedIntra = cu->getSlice()->getPPS()->getConstrainedIntraPred();
  const uint32_t unitsW = static_cast<uint32_t>(iTUWidthInUnits);
  const uint32_t unitsH = static_cast<uint32_t>(iTUHeightInUnits);
  int numIntraNeighbour = 0;
  // Each call fills its own stretch of the flag array, so the offsets must follow the order given
  // above. For 2x2 units, below-left uses flags 0-1, left 2-3, the corner 4, above 5-6 and
  // above-right 7-8.
  numIntraNeighbour += countBelowLeftUnitsAvailable(cu, partIdxLB, unitsH, constrainedIntra, neighbourFlags);
  numIntraNeighbour += countLeftUnitsAvailable(cu, partIdxLT, partIdxLB, constrainedIntra, neighbourFlags + unitsH);
  numIntraNeighbour += aboveLeftUnitAvailable(cu, partIdxLT, constrainedIntra, neighbourFlags + 2 * unitsH) ? 1 : 0;
  numIntraNeighbour +=
      countAboveUnitsAvailable(cu, partIdxLT, partIdxRT, constrainedIntra, neighbourFlags + 2 * unitsH + 1);
  numIntraNeighbour +=
      countAboveRightUnitsAvailable(cu, partIdxRT, unitsW, constrainedIntra, neighbourFlags + 2 * unitsH + 1 + unitsW);

  // Twice the block size plus one, to hold the above and above-right samples, or left and
  // below-left, together with the corner. The width is also the stride of the array, and
  // predictIntra relies on the same value.
  const int uiROIWidth = 2 * width + 1;
  const int uiROIHeight = 2 * height + 1;
  // clang-format off
  TCOM_ASSERT(uiROIWidth*uiROIHeight <= m_iYuvExtSize);
  // clang-format on
  const TComPicYuv* recon = cu->getPic()->getReconstructionYuv();
  const Sample* roiOrigin =
      recon->getPartOrigin(compID, static_cast<int>(cu->getCtuRsAddr()), static_cast<int>(partIdxLT));
  const int bitDepth = sps.getBitDepth(toChannelKind(compID));
  Sample* unfiltered = m_intraRefBuf[compID][INTRA_REF_UNFILTERED];
  buildReferenceLine(bitDepth, roiOrigin, unfiltered, neighbourFlags, numIntraNeighbour, unitWidth, unitHeight,
                     2 * iTUWidthInUnits, 2 * iTUHeightInUnits, uiROIWidth, uiROIHeight, recon->getStride(compID));

  if (filter)
  {
    // Strong smoothing is limited to luma blocks at least 32 samples wide, with the SPS flag set,
    // and then depends on the unfiltered samples themselves. The unfiltered array is kept, so
    // either version can be chosen for prediction.
    const bool strong = isLumaComponent(compID) && sps.getUseStrongIntraSmoothing() && width >= 32 &&
                        xUseStrongSmoothing(unfiltered, rect.width, rect.height, bitDepth);
    xFilterReferenceSamples(unfiltered, m_intraRefBuf[compID][INTRA_REF_FILTERED], rect.width, rect.height, strong);
  }
  // Remembers which block the buffers now describe, so that holdsReferences can spare a second
  // gathering.
  m_gathered[compID] = {cu, partIdxLT, rect.width, rect.height, filter};
}

// Gathering with the filter fills both arrays, so it also serves a request for unfiltered samples,
// but not the other way round. Only the block's identity, position and size are compared; changed
// reconstruction samples around it go unnoticed, and forgetReferences must be called for them.
bool TComPrediction::holdsReferences(const TComTU& tu, ColourComponent compID, bool filter) const
{
  const GatheredBlock& held = m_gathered[compID];
  const TComRect& rect = tu.getComponentRect(compID);
  return held.cu != nullptr && held.cu == tu.getCu() &&
         held.partIdx == tu.getCu()->getZorderIdxInCtu() + tu.getTuAbsPartIdx(compID) && held.width == rect.width &&
         held.height == rect.height && (held.filtered || !filter);
}

void TComPrediction::forgetReferences()
{
  for (GatheredBlock& held : m_gathered)
  {
    held = GatheredBlock();
  }
}

// Intra units follow the implicit RDPCM flag of the SPS range extension and other units the
// explicit one. Either counts only when the coding unit bypasses transform and quantisation.
bool TComPrediction::xLosslessRdpcm(const TComTU& tu)
{
  const TComDataCU* cu = tu.getCu();
  const uint32_t partIdx = tu.getTuAbsPartIdx(COMPONENT_Y);
  const TComSPSRExt& rext = cu->getSlice()->getSPS()->getSpsRangeExtension();
  const bool rdpcmEnabled =
      cu->isIntra(partIdx) ? rext.getImplicitRdpcmEnabledFlag() : rext.getExplicitRdpcmEnabledFlag();
  return rdpcmEnabled && cu->getCUTransquantBypass(partIdx);
}

bool TComPrediction::dpcmForFirstIntraPass(const TComTU& tu, uint32_t mode)
{
  return (mode == INTRA_HOR_IDX || mode == INTRA_VER_IDX) && xLosslessRdpcm(tu);
}

// Expects the references of this block to have been gathered, with the filter on if useFilteredRef
// is set. The source block is read only for losslessDpcm; if it is null there, only the first
// column or row of the prediction is written.
void TComPrediction::predictIntra(ColourComponent compID, uint32_t mode, const Sample* src, uint32_t srcStride,
                                  Sample* pred, uint32_t predStride, const TComTU& tu, bool useFilteredRef,
                                  bool losslessDpcm)
{
  const ChannelKind channelType = toChannelKind(compID);
  // Cr uses the Cb rectangle, as both chroma blocks have the same size.
  const TComRect& rect = tu.getComponentRect(isLumaComponent(compID) ? COMPONENT_Y : COMPONENT_Cb);
  const uint32_t width = rect.width;
  const uint32_t height = rect.height;
  TCOM_ASSERT(width <= static_cast<uint32_t>(MAX_CTU_SIZE) && g_aucConvertToBit[width] >= 0 &&
              g_aucConvertToBit[width] <= 5);
  const int refStride = static_cast<int>(2 * width + 1);

  if (losslessDpcm)
  {
    // Points at the place of the block's top-left sample inside the reference array: the row above
    // is at -refStride, the left column at -1. For width 8 the stride is 17 and this is element
    // 18, so the above row starts at element 1.
    const Sample* ref = m_intraRefBuf[compID][INTRA_REF_UNFILTERED] + refStride + 1;
    if (mode == INTRA_HOR_IDX)
    {
      for (uint32_t y = 0; y < height; y++)
      {
        Sample* row = pred + y * predStride;
        row[0] = ref[static_cast<int>(y) * refStride - 1];
        if (src != nullptr)
        {
          // Each sample is predicted from the one to its left. In lossless coding the
          // reconstruction equals the source, so source samples can stand in for it. With left
          // reference 49 and source 50, 52, 53, the prediction starts 49, 50, 52.
          std::copy_n(src + y * srcStride, width - 1, row + 1);
        }
      }
    }
    else
    {
      // The vertical case works the same way by rows: the first comes from the reference above,
      // and each later one is the source row before it.
      std::copy_n(ref - refStride, width, pred);
      if (src != nullptr)
      {
        for (uint32_t y = 1; y < height; y++)
        {
          std::copy_n(src + (y - 1) * srcStride, width, pred + y * predStride);
        }
      }
    }
    return;
  }

  const Sample* ref = m_intraRefBuf[compID][useFilteredRef ? INTRA_REF_FILTERED : INTRA_REF_UNFILTERED] + refStride + 1;
  const int predStrideInt = static_cast<int>(predStride);
  if (mode == PLANAR_IDX)
  {
    xPlanarPrediction(ref, refStride, pred, predStrideInt, width, height);
    return;
  }
  const TComSPS& sps = *tu.getCu()->getSlice()->getSPS();
  // Only the pure horizontal and vertical modes have edge filters to turn off.
  const bool edgeFilters = (mode != INTRA_HOR_IDX && mode != INTRA_VER_IDX) || !xLosslessRdpcm(tu);
  // Also handles DC, whose edge smoothing below works on the finished prediction and so has to
  // come second.
  xAngularPrediction(sps.getBitDepth(channelType), ref, refStride, pred, predStrideInt, width, height, channelType,
                     mode, edgeFilters, m_pcKernels->intra);
  if (mode == INTRA_DC_IDX)
  {
    xSmoothDcEdges(ref, refStride, pred, predStrideInt, width, height, channelType);
  }
}

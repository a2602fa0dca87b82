/*
 * Applies sample adaptive offset to a reconstructed picture. setupPictureGeometry must run first,
 * as it sets the CTU grid, the offset shifts and a temporary picture. resolveAllCtuParams then
 * turns coded parameters into final offsets and records which components use SAO; applyToPicture
 * relies on both. It copies the reconstruction and filters CTU by CTU from the copy into the
 * original. restoreUnfilteredSamples comes last and puts back samples of PCM and lossless blocks
 * that filtering must not change.
 */
#include "TLibCommon/TComSampleAdaptiveOffset.h"

#include "TLibCommon/CommonDef.h"
#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComPicYuv.h"
#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComSaoKernels.h"
#include "TLibCommon/TComSlice.h"

#include <algorithm>
#include <cstdio>

TComSampleAdaptiveOffset::~TComSampleAdaptiveOffset()
{
  releaseTemporaryPicture();
}

// Can be called again for a new size, since the previous temporary picture is released first. The
// bit shifts scale coded offsets up to the sample bit depth; both chroma components share one.
void TComSampleAdaptiveOffset::setupPictureGeometry(int picWidth, int picHeight, ChromaFormatIdc chromaFormat,
                                                    int ctuWidth, int ctuHeight, int maxCuDepth, int lumaBitShift,
                                                    int chromaBitShift)
{
  releaseTemporaryPicture();
  m_picWidth = picWidth;
  m_picHeight = picHeight;
  m_chromaFormat = chromaFormat;
  m_ctuWidth = ctuWidth;
  m_ctuHeight = ctuHeight;
  // Rounds up so that partial CTUs at the right and bottom edges count: 1080 lines with 64-line
  // CTUs give (1080 + 63) / 64 = 17 rows.
  m_numCtusInWidth = (picWidth + ctuWidth - 1) / ctuWidth;
  m_numCtusInHeight = (picHeight + ctuHeight - 1) / ctuHeight;
  m_numCtusInPic = m_numCtusInWidth * m_numCtusInHeight;
  m_tempPicture = new TComPicYuv;
  m_tempPicture->create(picWidth, picHeight, chromaFormat, ctuWidth, ctuHeight, maxCuDepth);
  m_offsetBitShift[COMPONENT_Y] = lumaBitShift;
  m_offsetBitShift[COMPONENT_Cb] = chromaBitShift;
  m_offsetBitShift[COMPONENT_Cr] = chromaBitShift;
}

// Shared by the destructor and setupPictureGeometry. The buffers are released by destroy before
// the object is deleted, and the null pointer makes a repeated call harmless.
void TComSampleAdaptiveOffset::releaseTemporaryPicture()
{
  if (m_tempPicture != nullptr)
  {
    m_tempPicture->destroy();
    delete m_tempPicture;
    m_tempPicture = nullptr;
  }
}

uint32_t TComSampleAdaptiveOffset::xValidComponents() const
{
  return validComponentCount(m_chromaFormat);
}

// Expands coded offsets to sample scale. In both arrays a band offset sits at its band number and
// an edge offset at its edge class; entries not written below end up zero.
void TComSampleAdaptiveOffset::scaleCodedOffsets(ColourComponent compId, int typeIdc, int auxInfo,
                                                 int32_t dstOffsets[SAO_BAND_COUNT],
                                                 const int32_t srcOffsets[SAO_BAND_COUNT]) const
{
  // The copy is required because resolveCtuParams passes one array as both source and destination,
  // and the fill would erase the input.
  int32_t coded[SAO_BAND_COUNT];
  std::copy(srcOffsets, srcOffsets + SAO_BAND_COUNT, coded);
  std::fill(dstOffsets, dstOffsets + SAO_BAND_COUNT, 0);
  const int shift = m_offsetBitShift[compId];
  if (typeIdc == SAO_BAND)
  {
    for (int k = 0; k < SAO_SIGNALLED_OFFSET_COUNT; k++)
    {
      // The signalled bands are consecutive from auxInfo and wrap around: if auxInfo is the last
      // band, k = 1 continues at band 0.
      const int bandIdx = (auxInfo + k) % SAO_BAND_COUNT;
      // Multiplied rather than shifted because offsets can be negative: -3 with shift 2 becomes
      // -12.
      dstOffsets[bandIdx] = coded[bandIdx] * (1 << shift);
    }
    return;
  }
  for (int edgeClass = 0; edgeClass < SAO_EDGE_CLASS_COUNT; edgeClass++)
  {
    dstOffsets[edgeClass] = coded[edgeClass] * (1 << shift);
  }
  // Samples that match no edge pattern must stay unchanged, so this class may not carry an offset.
  TCOM_ASSERT(dstOffsets[SAO_CLASS_EO_PLAIN] == 0);
}

// Fills both slots with pointers into ctuParams, or null where merging is impossible, and returns
// how many are usable. The pointers refer to live entries, so they show whether the neighbour has
// already been resolved.
int TComSampleAdaptiveOffset::findMergeCandidates(const TComPic* pic, int ctuRsAddr, SaoCtuParams* ctuParams,
                                                  SaoCtuParams* candidates[SAO_MERGE_CANDIDATE_COUNT]) const
{
  const int column = ctuRsAddr % m_numCtusInWidth;
  const int row = ctuRsAddr / m_numCtusInWidth;
  const auto candidate = [&](bool exists, int candAddr) -> SaoCtuParams*
  {
    // The existence test must come first: for CTU 0 the left address is -1, which would turn into
    // a huge unsigned value in the query.
    if (!exists || !pic->getSaoMergeAvailability(uint32_t(ctuRsAddr), uint32_t(candAddr)))
    {
      return nullptr;
    }
    return &ctuParams[candAddr];
  };
  // In a picture 30 CTUs wide, CTU 30 has column 0 and row 1: CTU 29 ends the row above and is no
  // left neighbour, while CTU 0 is the candidate above.
  candidates[SAO_MERGE_FROM_LEFT] = candidate(column > 0, ctuRsAddr - 1);
  candidates[SAO_MERGE_FROM_ABOVE] = candidate(row > 0, ctuRsAddr - m_numCtusInWidth);
  return int(candidates[SAO_MERGE_FROM_LEFT] != nullptr) + int(candidates[SAO_MERGE_FROM_ABOVE] != nullptr);
}

// Rewrites params in place. Run it once per set of coded parameters, because a second pass would
// scale new offsets again. Merge candidates must already be resolved.
void TComSampleAdaptiveOffset::resolveCtuParams(SaoCtuParams& params,
                                                SaoCtuParams* candidates[SAO_MERGE_CANDIDATE_COUNT]) const
{
  for (uint32_t c = 0; c < xValidComponents(); c++)
  {
    const ColourComponent compId = ColourComponent(c);
    SaoComponentParam& component = params[compId];
    switch (component.modeIdc)
    {
    case SAO_MODE_OFF: break;
    case SAO_MODE_NEW:
      scaleCodedOffsets(compId, component.typeIdc, component.auxInfo, component.offsets, component.offsets);
      break;
    case SAO_MODE_MERGE:
    {
      // In merge mode typeIdc holds the candidate index, not an offset type.
      TCOM_ASSERT(component.typeIdc >= 0 && component.typeIdc < SAO_MERGE_CANDIDATE_COUNT);
      const SaoCtuParams* mergeTarget = candidates[component.typeIdc];
      TCOM_ASSERT(mergeTarget != NULL);
      // Copies mode, type and offsets together. The neighbour is already scaled, so no scaling
      // follows, and the component ends up either off or new instead of merge.
      component = (*mergeTarget)[compId];
      break;
    }
    default: std::printf("Not a supported mode"); TCOM_ASSERT(false);
    }
  }
}

// Raster order matters: the left and above neighbours are resolved before a CTU merges from them,
// so chains of merges work.
void TComSampleAdaptiveOffset::resolveAllCtuParams(const TComPic* pic, SaoCtuParams* ctuParams)
{
  // Cleared for each picture, or a component enabled earlier would still count as on.
  std::fill(std::begin(m_pictureSaoEnabled), std::end(m_pictureSaoEnabled), false);
  for (int ctuRsAddr = 0; ctuRsAddr < m_numCtusInPic; ctuRsAddr++)
  {
    SaoCtuParams* candidates[SAO_MERGE_CANDIDATE_COUNT] = {};
    findMergeCandidates(pic, ctuRsAddr, ctuParams, candidates);
    resolveCtuParams(ctuParams[ctuRsAddr], candidates);
    for (uint32_t c = 0; c < xValidComponents(); c++)
    {
      // Tested after resolving, so merging from a neighbour that is off does not enable the
      // component.
      if (ctuParams[ctuRsAddr][ColourComponent(c)].modeIdc != SAO_MODE_OFF)
      {
        m_pictureSaoEnabled[c] = true;
      }
    }
  }
}

void TComSampleAdaptiveOffset::applyOffsetsToBlock(int bitDepth, int typeIdc, const int32_t offsets[SAO_BAND_COUNT],
                                                   const Sample* src, int srcStride, Sample* dst, int dstStride,
                                                   int width, int height, bool isLeftAvail, bool isRightAvail,
                                                   bool isAboveAvail, bool isBelowAvail, bool isAboveLeftAvail,
                                                   bool isAboveRightAvail, bool isBelowLeftAvail,
                                                   bool isBelowRightAvail)
{
  // The sign buffers are rebuilt when the CTU width changes and otherwise reused between blocks.
  // They hold one entry more than the CTU width; narrower blocks at the picture edge use part of
  // them.
  if (m_lineBufWidth != m_ctuWidth)
  {
    m_signLineBuf1.assign(size_t(m_ctuWidth) + 1, 0);
    m_signLineBuf2.assign(size_t(m_ctuWidth) + 1, 0);
    m_lineBufWidth = m_ctuWidth;
  }
  TCOM_ASSERT(width <= m_lineBufWidth);
  const SaoNeighbourAvailability avail{isLeftAvail,      isRightAvail,      isAboveAvail,     isBelowAvail,
                                       isAboveLeftAvail, isAboveRightAvail, isBelowLeftAvail, isBelowRightAvail};
  const SaoKernels::SignLines lines{m_signLineBuf1.data(), m_signLineBuf2.data()};
  // A false result means the kernel does not know typeIdc.
  if (!m_pcKernels->sao.applyOffsets(bitDepth, typeIdc, offsets, src, srcStride, dst, dstStride, width, height, avail,
                                     lines))
  {
    std::printf("Not a supported SAO types\n");
    TCOM_ASSERT(false);
  }
}

// srcYuv must hold samples from before SAO and be separate from dstYuv, since edge classification
// reads neighbours that may already be filtered in the destination.
void TComSampleAdaptiveOffset::applyOffsetsToCtu(int ctuRsAddr, const TComPicYuv* srcYuv, TComPicYuv* dstYuv,
                                                 const SaoCtuParams& params, const TComPic* pic)
{
  const uint32_t numComponents = xValidComponents();
  bool anyOn = false;
  for (uint32_t c = 0; c < numComponents; c++)
  {
    anyOn = anyOn || params[ColourComponent(c)].modeIdc != SAO_MODE_OFF;
  }
  // Leaves before the boundary lookup when no component of this CTU uses SAO.
  if (!anyOn)
  {
    return;
  }

  SaoNeighbourAvailability avail;
  pic->getSymbolStore()->deriveCtuFilterBoundaries(uint32_t(ctuRsAddr), avail.left, avail.right, avail.above,
                                                   avail.below, avail.aboveLeft, avail.aboveRight, avail.belowLeft,
                                                   avail.belowRight);
  const int x = (ctuRsAddr % m_numCtusInWidth) * m_ctuWidth;
  const int y = (ctuRsAddr / m_numCtusInWidth) * m_ctuHeight;
  // Crops CTUs that cross the picture edge: in a 1080-line picture the last row starts at 16 x 64
  // = 1024, so h is min(64, 56) = 56.
  const int w = std::min(m_ctuWidth, m_picWidth - x);
  const int h = std::min(m_ctuHeight, m_picHeight - y);

  for (uint32_t c = 0; c < numComponents; c++)
  {
    const ColourComponent compId = ColourComponent(c);
    const SaoComponentParam& component = params[compId];
    if (component.modeIdc == SAO_MODE_OFF)
    {
      continue;
    }
    // The scales are shift counts: in 4:2:0 chroma both are 1, so 56 luma lines become 28.
    const int sx = int(dstYuv->getComponentScaleX(compId));
    const int sy = int(dstYuv->getComponentScaleY(compId));
    const int srcStride = srcYuv->getStride(compId);
    const int dstStride = dstYuv->getStride(compId);
    const Sample* src = srcYuv->getPlaneOrigin(compId) + (y >> sy) * srcStride + (x >> sx);
    Sample* dst = dstYuv->getPlaneOrigin(compId) + (y >> sy) * dstStride + (x >> sx);
    const int bitDepth = pic->getSps().getBitDepth(toChannelKind(compId));
    applyOffsetsToBlock(bitDepth, component.typeIdc, component.offsets, src, srcStride, dst, dstStride, w >> sx,
                        h >> sy, avail.left, avail.right, avail.above, avail.below, avail.aboveLeft, avail.aboveRight,
                        avail.belowLeft, avail.belowRight);
  }
}

void TComSampleAdaptiveOffset::applyToPicture(TComPic* pic)
{
  // With no component enabled the picture copy is avoided altogether. The flags come from the
  // latest resolveAllCtuParams call.
  if (std::none_of(std::begin(m_pictureSaoEnabled), std::end(m_pictureSaoEnabled), [](bool on) { return on; }))
  {
    return;
  }
  TComPicYuv* rec = pic->getReconstructionYuv();
  // Copies the whole picture before the first CTU is written, so CTUs filtered later still see
  // unfiltered neighbours.
  rec->copyPlanesTo(m_tempPicture);
  const SaoCtuParams* ctuParams = pic->getSymbolStore()->getSaoCtuParams();
  for (int ctuRsAddr = 0; ctuRsAddr < m_numCtusInPic; ctuRsAddr++)
  {
    applyOffsetsToCtu(ctuRsAddr, m_tempPicture, rec, ctuParams[ctuRsAddr], pic);
  }
}

void TComSampleAdaptiveOffset::restoreUnfilteredSamples(TComPic* pic) const
{
  const TComSlice* slice = pic->getSlice(0);
  const TComSPS& sps = *slice->getSPS();
  // PCM samples need restoring only when PCM is in use and its loop filtering is disabled.
  // Otherwise the walk over the CTUs is worthwhile only if the PPS permits lossless blocks.
  const bool pcmUnfiltered = sps.getUsePCM() && sps.getPCMFilterDisableFlag();
  if (!pcmUnfiltered && !slice->getPPS()->getTransquantBypassEnabledFlag())
  {
    return;
  }
  for (uint32_t ctuRsAddr = 0; ctuRsAddr < pic->getNumberOfCtusInFrame(); ctuRsAddr++)
  {
    xRestoreCuSamples(pic, pic->getCtu(ctuRsAddr), 0, 0);
  }
}

// Descends the CU quadtree until depth matches the coded depth at absZIdx, then restores that CU.
// absZIdx counts partition units in z-order from the start of the CTU.
void TComSampleAdaptiveOffset::xRestoreCuSamples(TComPic* pic, const TComDataCU* ctu, uint32_t absZIdx,
                                                 uint32_t depth) const
{
  const TComSPS& sps = pic->getSps();
  if (ctu->getDepth(absZIdx) > depth)
  {
    // Units per quadrant: with 256 units in the CTU, depth 0 gives 64 and depth 1 gives (256 >> 2)
    // / 4 = 16.
    const uint32_t quarter = (pic->getNumPartitionsInCtu() >> (2 * depth)) / 4;
    for (uint32_t k = 0; k < 4; k++)
    {
      const uint32_t subIdx = absZIdx + k * quarter;
      // Uses the CTU tables, so initCtuTables must have run with the same geometry.
      const uint32_t raster = g_auiZOrderToRaster[subIdx];
      const uint32_t x = ctu->getCUPelX() + g_auiRasterToLumaPosX[raster];
      const uint32_t y = ctu->getCUPelY() + g_auiRasterToLumaPosY[raster];
      // CTUs at the right or bottom edge can have quadrants starting outside the picture; these
      // hold no coded samples and are skipped.
      if (x < uint32_t(sps.getPicWidthInLumaSamples()) && y < uint32_t(sps.getPicHeightInLumaSamples()))
      {
        xRestoreCuSamples(pic, ctu, subIdx, depth + 1);
      }
    }
    return;
  }
  // Lossless CUs are restored regardless of the PCM filter flag.
  const bool pcmUnfiltered = ctu->getIPCMFlag(absZIdx) && pic->getSlice(0)->getSPS()->getPCMFilterDisableFlag();
  if (pcmUnfiltered || ctu->isLossless(absZIdx))
  {
    for (uint32_t c = 0; c < pic->validComponentCount(); c++)
    {
      xRestoreComponentSamples(pic, ctu, absZIdx, depth, ColourComponent(c));
    }
  }
}

void TComSampleAdaptiveOffset::xRestoreComponentSamples(TComPic* pic, const TComDataCU* ctu, uint32_t absZIdx,
                                                        uint32_t depth, ColourComponent compId) const
{
  const TComSPS& sps = pic->getSps();
  TComPicYuv* rec = pic->getReconstructionYuv();
  const uint32_t sx = rec->getComponentScaleX(compId);
  const uint32_t sy = rec->getComponentScaleY(compId);
  const int width = int((sps.getMaxCUWidth() >> depth) >> sx);
  const int height = int((sps.getMaxCUHeight() >> depth) >> sy);
  // The buffer is in z-order, so the offset is the samples per unit times the index, reduced for
  // chroma. With 4x4 units, index 64 starts at 1024 in luma and at 1024 >> 2 = 256 in 4:2:0
  // chroma.
  const Sample* src =
      ctu->getPCMSample(compId) + ((pic->getMinCUWidth() * pic->getMinCUHeight() * absZIdx) >> (sx + sy));
  const bool losslessOnly = ctu->isLossless(absZIdx) && !ctu->getIPCMFlag(absZIdx);
  const ChannelKind kind = toChannelKind(compId);
  // Lossless samples are stored at full bit depth, while PCM samples may have fewer bits: 8-bit
  // PCM in a 10-bit picture is shifted by 2, so 200 becomes 800. A CU that is both uses the PCM
  // shift.
  const int shift = losslessOnly ? 0 : sps.getBitDepth(kind) - sps.getPCMBitDepth(kind);

  Sample* dst = rec->getPartOrigin(compId, int(ctu->getCtuRsAddr()), int(absZIdx));
  const int stride = rec->getStride(compId);
  for (int y = 0; y < height; y++)
  {
    for (int x = 0; x < width; x++)
    {
      dst[x] = static_cast<Sample>(src[x] << shift);
    }
    // Source rows are packed at the CU width, unlike the picture rows, which advance by the plane
    // stride.
    src += width;
    dst += stride;
  }
}

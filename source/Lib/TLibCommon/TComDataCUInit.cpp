// Binding a CU record to a CTU or a quadrant, resetting it for a trial, gathering quadrants
// back into their parent and storing a decided CU into the picture's CTU record.
#include "TLibCommon/TComDataCU.h"

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComSPS.h"
#include "TLibCommon/TComSlice.h"

#include <algorithm>

namespace
{
// Reads the source from its first element and applies dstIdx, counted in elements, to the
// destination only. Nothing here checks bounds, so dst must have room for dstIdx + count elements.
template <typename T> void copyRun(const T* src, uint32_t count, T* dst, uint32_t dstIdx)
{
  std::copy_n(src, count, dst + dstIdx);
}
} // namespace

// Binds this record to a whole CTU at depth 0. The slice and m_uiNumPartition must be set before
// xInitPartitions runs, because the slice supplies the starting QP and the partition count sets
// how many entries are filled.
void TComDataCU::resetForCtu(TComPic* pic, uint32_t ctuRsAddr)
{
  const TComSPS& sps = pic->getSps();
  const uint32_t maxWidth = sps.getMaxCUWidth();
  const uint32_t maxHeight = sps.getMaxCUHeight();
  const uint32_t widthInCtus = pic->getFrameWidthInCtus();

  m_pcPic = pic;
  m_pcSlice = pic->getSlice(static_cast<uint32_t>(pic->getCurrSliceIdx()));
  m_uiCtuRsAddr = ctuRsAddr;
  m_uiAbsIdxInCtu = 0;
  // CTU addresses run in raster order, so the remainder is the column and the quotient is the row.
  // With 10 CTUs per row and 64x64 CTUs, address 23 is column 3, row 2, at luma position (192,
  // 128).
  m_uiCUPelX = (ctuRsAddr % widthInCtus) * maxWidth;
  m_uiCUPelY = (ctuRsAddr / widthInCtus) * maxHeight;
  m_uiNumPartition = pic->getNumPartitionsInCtu();
  // The partition count comes from the picture while the arrays belong to this record, so the
  // capacity is checked before anything is filled.
  TCOM_ASSERT(m_uiNumPartition <= m_acCUMvField[REF_PIC_LIST_0].getNumPartition());

  xInitPartitions(0, m_pcSlice->getSliceQp(), false, maxWidth, maxHeight);
  xClearBuffers(maxWidth * maxHeight, false);

  // The record can be bound to one CTU after another, so the neighbours are cleared first.
  // Otherwise a CTU at a picture edge would keep pointers from the previous binding.
  m_pCtuLeft = nullptr;
  m_pCtuAbove = nullptr;
  m_pCtuAboveLeft = nullptr;
  m_pCtuAboveRight = nullptr;
  const uint32_t column = ctuRsAddr % widthInCtus;
  if (column != 0)
  {
    m_pCtuLeft = pic->getCtu(ctuRsAddr - 1);
  }
  if (ctuRsAddr / widthInCtus != 0)
  {
    m_pCtuAbove = pic->getCtu(ctuRsAddr - widthInCtus);
  }
  if (m_pCtuLeft != nullptr && m_pCtuAbove != nullptr)
  {
    m_pCtuAboveLeft = pic->getCtu(ctuRsAddr - widthInCtus - 1);
  }
  // The last column has no above-right neighbour. With 10 CTUs per row, address 19 would give 19 -
  // 10 + 1 = 10, which is the first CTU of its own row.
  if (m_pCtuAbove != nullptr && column < widthInCtus - 1)
  {
    m_pCtuAboveRight = pic->getCtu(ctuRsAddr - widthInCtus + 1);
  }

  for (int list = 0; list < NUM_REF_PIC_LIST_01; list++)
  {
    const auto refPicList = static_cast<RefPicList>(list);
    // The colocated CTU has the same address in the picture at reference index 0 of each list. It
    // is null when the list is empty, as both are in an intra slice.
    m_apcCUColocated[list] =
        m_pcSlice->getNumRefIdx(refPicList) > 0 ? m_pcSlice->getRefPic(refPicList, 0)->getCtu(ctuRsAddr) : nullptr;
  }
}

// Keeps the position, slice, neighbours and partition count, and resets only the decisions,
// buffers and totals. The depth sets just the block size here, so it must match the depth at which
// the record was bound.
void TComDataCU::resetForEstimation(uint32_t depth, int qp, bool transquantBypass)
{
  const TComSPS* sps = m_pcSlice->getSPS();
  const uint32_t width = sps->getMaxCUWidth() >> depth;
  const uint32_t height = sps->getMaxCUHeight() >> depth;
  xInitPartitions(depth, qp, transquantBypass, width, height);
  xClearBuffers(width * height, true);
}

// The depth is that of the quadrant, not of the parent: the partition count is always a quarter of
// the parent's, while width and height are derived from depth alone.
void TComDataCU::initFromParentQuadrant(const TComDataCU* parent, uint32_t uiPartUnitIdx, uint32_t depth, int qp)
{
  // clang-format off
  TCOM_ASSERT(uiPartUnitIdx<4);
  // clang-format on
  m_pcPic = parent->m_pcPic;
  m_pcSlice = parent->m_pcSlice;
  m_uiCtuRsAddr = parent->m_uiCtuRsAddr;
  m_uiNumPartition = parent->m_uiNumPartition / 4;
  TCOM_ASSERT(m_uiNumPartition <= m_acCUMvField[REF_PIC_LIST_0].getNumPartition());
  // Partitions are numbered so that each quadrant is one contiguous run. In a parent of 256
  // partitions starting at 0, quadrant 3 has 64 partitions and starts at 192.
  m_uiAbsIdxInCtu = parent->m_uiAbsIdxInCtu + uiPartUnitIdx * m_uiNumPartition;

  const TComSPS* sps = m_pcSlice->getSPS();
  const uint32_t width = sps->getMaxCUWidth() >> depth;
  const uint32_t height = sps->getMaxCUHeight() >> depth;
  // Bit 0 of the index selects the right half and bit 1 the lower half. Quadrant 2 of a 64x64
  // parent therefore lies at offset (0, 32).
  m_uiCUPelX = parent->m_uiCUPelX + (uiPartUnitIdx & 1) * width;
  m_uiCUPelY = parent->m_uiCUPelY + (uiPartUnitIdx >> 1) * height;

  xInitPartitions(depth, qp, false, width, height);
  xClearBuffers(width * height, true);

  m_pCtuLeft = parent->m_pCtuLeft;
  m_pCtuAbove = parent->m_pCtuAbove;
  m_pCtuAboveLeft = parent->m_pCtuAboveLeft;
  m_pCtuAboveRight = parent->m_pCtuAboveRight;
  m_apcCUColocated[REF_PIC_LIST_0] = parent->m_apcCUColocated[REF_PIC_LIST_0];
  m_apcCUColocated[REF_PIC_LIST_1] = parent->m_apcCUColocated[REF_PIC_LIST_1];
}

// Called on the parent, with the depth of subCu. Totals are added while per-partition data is
// overwritten at the quadrant's offset, so absorbing the same quadrant twice would count its cost,
// distortion, bits and bins twice.
void TComDataCU::absorbQuadrant(const TComDataCU* subCu, uint32_t uiPartUnitIdx, uint32_t depth)
{
  // clang-format off
  TCOM_ASSERT(uiPartUnitIdx<4);
  // clang-format on
  // A cost of MAX_DOUBLE (not evaluated) stays there; callers clear it to sum quadrant costs.
  m_dTotalCost += subCu->m_dTotalCost;
  m_uiTotalDistortion += subCu->m_uiTotalDistortion;
  m_uiTotalBits += subCu->m_uiTotalBits;

  const uint32_t numParts = subCu->m_uiNumPartition;
  const uint32_t offset = numParts * uiPartUnitIdx;
  subCu->xCopyPartitionsTo(*this, offset);

  m_pCtuLeft = subCu->m_pCtuLeft;
  m_pCtuAbove = subCu->m_pCtuAbove;
  m_pCtuAboveLeft = subCu->m_pCtuAboveLeft;
  m_pCtuAboveRight = subCu->m_pCtuAboveRight;
  m_apcCUColocated[REF_PIC_LIST_0] = subCu->m_apcCUColocated[REF_PIC_LIST_0];
  m_apcCUColocated[REF_PIC_LIST_1] = subCu->m_apcCUColocated[REF_PIC_LIST_1];

  for (int list = 0; list < NUM_REF_PIC_LIST_01; list++)
  {
    m_acCUMvField[list].copyInFrom(subCu->m_acCUMvField[list], numParts, offset);
  }

  const TComSPS* sps = m_pcSlice->getSPS();
  // Each depth level quarters the area. A 64x64 CTU has 4096 luma samples, so a quadrant at depth
  // 1 has 1024 and quadrant 2 starts at sample 2048.
  const uint32_t lumaSamples = (sps->getMaxCUWidth() * sps->getMaxCUHeight()) >> (2 * depth);
  subCu->xCopyBuffersTo(*this, lumaSamples, lumaSamples * uiPartUnitIdx);

  m_uiTotalBins += subCu->m_uiTotalBins;
}

// The depth must agree with m_uiNumPartition, since the partition arrays are copied by that count
// and the sample buffers by depth. Totals are assigned, not added, so the CTU record ends up with
// those of the last CU stored.
void TComDataCU::storeToCtu(uint32_t depth) const
{
  TComDataCU* ctu = m_pcPic->getCtu(m_uiCtuRsAddr);
  ctu->m_dTotalCost = m_dTotalCost;
  ctu->m_uiTotalDistortion = m_uiTotalDistortion;
  ctu->m_uiTotalBits = m_uiTotalBits;

  xCopyPartitionsTo(*ctu, m_uiAbsIdxInCtu);
  for (int list = 0; list < NUM_REF_PIC_LIST_01; list++)
  {
    m_acCUMvField[list].copyOutTo(ctu->m_acCUMvField[list], m_uiAbsIdxInCtu);
  }

  const TComSPS* sps = m_pcSlice->getSPS();
  const uint32_t lumaSamples = (sps->getMaxCUWidth() * sps->getMaxCUHeight()) >> (2 * depth);
  // Samples are stored in partition order, so the partitions before this CU give its buffer
  // offset. With 4x4 minimum units, index 64 starts at sample 1024.
  const uint32_t lumaOffset = m_uiAbsIdxInCtu * m_pcPic->getMinCUWidth() * m_pcPic->getMinCUHeight();
  xCopyBuffersTo(*ctu, lumaSamples, lumaOffset);

  ctu->m_uiTotalBins = m_uiTotalBins;
}

// Writes only depth, width and height; the other fields keep their values. The count is right when
// this record spans a whole CTU: with 256 partitions, a part at depth 2 covers 16 entries.
void TComDataCU::markPartOutside(uint32_t absPartIdx, uint32_t depth)
{
  const TComSPS* sps = m_pcSlice->getSPS();
  const uint32_t count = m_uiNumPartition >> (2 * depth);
  std::fill_n(m_puhDepth + absPartIdx, count, static_cast<uint8_t>(depth));
  std::fill_n(m_puhWidth + absPartIdx, count, static_cast<uint8_t>(sps->getMaxCUWidth() >> depth));
  std::fill_n(m_puhHeight + absPartIdx, count, static_cast<uint8_t>(sps->getMaxCUHeight() >> depth));
}

void TComDataCU::xInitPartitions(uint32_t depth, int qp, bool transquantBypass, uint32_t width, uint32_t height)
{
  const uint32_t n = m_uiNumPartition;
  xFillParts(m_puhWidth, n, static_cast<uint8_t>(width));
  xFillParts(m_puhHeight, n, static_cast<uint8_t>(height));
  xFillParts(m_puhDepth, n, static_cast<uint8_t>(depth));
  xFillParts(m_pbSkipFlag, n, false);
  // The enumerator counts lie one past the real part sizes and prediction modes, so they mark
  // partitions for which nothing has been decided yet.
  xFillParts(m_pePartSize, n, static_cast<int8_t>(NUMBER_OF_PART_SIZES));
  xFillParts(m_pePredMode, n, static_cast<int8_t>(NUMBER_OF_PREDICTION_MODES));
  xFillParts(m_CUTransquantBypass, n, transquantBypass);
  xFillParts(m_phQP, n, static_cast<int8_t>(qp));
  xFillParts(m_ChromaQpAdj, n, uint8_t{0});
  xFillParts(m_puhTrIdx, n, uint8_t{0});
  for (int comp = 0; comp < MAX_NUM_COMPONENT; comp++)
  {
    xFillParts(m_crossComponentPredictionAlpha[comp], n, int8_t{0});
    xFillParts(m_puhTransformSkip[comp], n, uint8_t{0});
    xFillParts(m_puhCbf[comp], n, uint8_t{0});
    xFillParts(m_explicitRdpcmMode[comp], n, static_cast<uint8_t>(DPCM_UNSET));
  }
  xFillParts(m_pbMergeFlag, n, false);
  xFillParts(m_puhMergeIndex, n, uint8_t{0});
  xFillParts(m_puhIntraDir[CHANNEL_LUMA], n, static_cast<uint8_t>(INTRA_DC_IDX));
  xFillParts(m_puhIntraDir[CHANNEL_CHROMA], n, static_cast<uint8_t>(PLANAR_IDX));
  xFillParts(m_puhInterDir, n, uint8_t{0});
  for (int list = 0; list < NUM_REF_PIC_LIST_01; list++)
  {
    // Zero is a valid predictor index, so -1 stands for none chosen.
    xFillParts(m_apiMVPIdx[list], n, int8_t{-1});
    xFillParts(m_apiMVPNum[list], n, int8_t{-1});
    m_acCUMvField[list].reset();
  }
  xFillParts(m_pbIPCMFlag, n, false);

  // With the largest cost as the starting value, any evaluated candidate compares as cheaper.
  m_dTotalCost = MAX_DOUBLE;
  m_uiTotalDistortion = 0;
  m_uiTotalBits = 0;
  m_uiTotalBins = 0;
}

// Buffer sizes are given in luma samples and scaled per component. In 4:2:0 the chroma shift is 1
// + 1, so 4096 luma samples become 1024 per chroma component.
void TComDataCU::xClearBuffers(uint32_t lumaSamples, bool clearPcm)
{
  for (int comp = 0; comp < MAX_NUM_COMPONENT; comp++)
  {
    const auto compID = static_cast<ColourComponent>(comp);
    const uint32_t samples =
        lumaSamples >> (componentScaleX(compID, m_chromaFormat) + componentScaleY(compID, m_chromaFormat));
    std::fill_n(m_pcTrCoeff[comp], samples, Coefficient{0});
    std::fill_n(m_pcArlCoeff[comp], samples, Coefficient{0});
    if (clearPcm)
    {
      std::fill_n(m_pcIPCMSample[comp], samples, Sample{0});
    }
  }
}

// Copies every entry of this record, from index 0, to dstIdx in the destination. Motion fields are
// not included, so both callers copy m_acCUMvField themselves.
void TComDataCU::xCopyPartitionsTo(TComDataCU& dst, uint32_t dstIdx) const
{
  const uint32_t n = m_uiNumPartition;
  copyRun(m_pbSkipFlag, n, dst.m_pbSkipFlag, dstIdx);
  copyRun(m_phQP, n, dst.m_phQP, dstIdx);
  copyRun(m_pePartSize, n, dst.m_pePartSize, dstIdx);
  copyRun(m_pePredMode, n, dst.m_pePredMode, dstIdx);
  copyRun(m_ChromaQpAdj, n, dst.m_ChromaQpAdj, dstIdx);
  copyRun(m_CUTransquantBypass, n, dst.m_CUTransquantBypass, dstIdx);
  copyRun(m_pbMergeFlag, n, dst.m_pbMergeFlag, dstIdx);
  copyRun(m_puhMergeIndex, n, dst.m_puhMergeIndex, dstIdx);
  copyRun(m_puhIntraDir[CHANNEL_LUMA], n, dst.m_puhIntraDir[CHANNEL_LUMA], dstIdx);
  // In 4:0:0 there is no chroma mode to pass on, and the destination keeps its own value.
  if (m_chromaFormat != CHROMA_400)
  {
    copyRun(m_puhIntraDir[CHANNEL_CHROMA], n, dst.m_puhIntraDir[CHANNEL_CHROMA], dstIdx);
  }
  copyRun(m_puhInterDir, n, dst.m_puhInterDir, dstIdx);
  copyRun(m_puhTrIdx, n, dst.m_puhTrIdx, dstIdx);
  for (uint32_t comp = 0; comp < validComponentCount(m_chromaFormat); comp++)
  {
    copyRun(m_crossComponentPredictionAlpha[comp], n, dst.m_crossComponentPredictionAlpha[comp], dstIdx);
    copyRun(m_puhTransformSkip[comp], n, dst.m_puhTransformSkip[comp], dstIdx);
    copyRun(m_puhCbf[comp], n, dst.m_puhCbf[comp], dstIdx);
    copyRun(m_explicitRdpcmMode[comp], n, dst.m_explicitRdpcmMode[comp], dstIdx);
  }
  copyRun(m_puhDepth, n, dst.m_puhDepth, dstIdx);
  copyRun(m_puhWidth, n, dst.m_puhWidth, dstIdx);
  copyRun(m_puhHeight, n, dst.m_puhHeight, dstIdx);
  copyRun(m_pbIPCMFlag, n, dst.m_pbIPCMFlag, dstIdx);
  for (int list = 0; list < NUM_REF_PIC_LIST_01; list++)
  {
    copyRun(m_apiMVPIdx[list], n, dst.m_apiMVPIdx[list], dstIdx);
    copyRun(m_apiMVPNum[list], n, dst.m_apiMVPNum[list], dstIdx);
  }
}

void TComDataCU::xCopyBuffersTo(TComDataCU& dst, uint32_t lumaSamples, uint32_t lumaOffset) const
{
  for (uint32_t comp = 0; comp < validComponentCount(m_chromaFormat); comp++)
  {
    const auto compID = static_cast<ColourComponent>(comp);
    const uint32_t shift = componentScaleX(compID, m_chromaFormat) + componentScaleY(compID, m_chromaFormat);
    const uint32_t samples = lumaSamples >> shift;
    // Offset and length need the same shift to keep chroma aligned with luma. In 4:2:0, a luma
    // offset of 2048 becomes 512.
    const uint32_t offset = lumaOffset >> shift;
    copyRun(m_pcTrCoeff[comp], samples, dst.m_pcTrCoeff[comp], offset);
    copyRun(m_pcArlCoeff[comp], samples, dst.m_pcArlCoeff[comp], offset);
    copyRun(m_pcIPCMSample[comp], samples, dst.m_pcIPCMSample[comp], offset);
  }
}

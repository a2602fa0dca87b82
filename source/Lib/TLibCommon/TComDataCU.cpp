// Allocation and release of the coding-unit record, its setters, the PU fills and the
// coefficient scan choice.
#include "TLibCommon/TComDataCU.h"

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComSPS.h"
#include "TLibCommon/TComSlice.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace
{
// Shared by allocate and release, because memory from an aligned new must be deleted with the same
// alignment.
constexpr std::align_val_t ALIGNMENT{32};

// Zeroed, 32-byte aligned array of trivial values.
template <typename T> void allocate(T*& array, size_t count)
{
  // The trailing parentheses value-initialise the elements; without them the array would hold
  // indeterminate values.
  array = new (ALIGNMENT) T[count]();
}

// Calls the deallocation function directly, so no destructors run and T must be trivial. A null
// array is accepted, and the pointer is nulled so that a repeated release does nothing.
template <typename T> void release(T*& array)
{
  ::operator delete[](array, ALIGNMENT);
  array = nullptr;
}
} // namespace

// Sizes the side-information arrays by numPartition and the coefficient and PCM arrays by
// component samples. A non-null arlBuffer stays the caller's property, must hold the samples of
// all components and must outlive its use here.
void TComDataCU::create(ChromaFormatIdc chromaFormat, uint32_t numPartition, uint32_t width, uint32_t height,
                        bool /*decSubCu*/, int unitSize, Coefficient* arlBuffer)
{
  // A record that still owns arrays must go through destroy first, otherwise the old ones would
  // leak.
  TCOM_ASSERT(m_puhWidth == nullptr);
  m_pcPic = nullptr;
  m_pcSlice = nullptr;
  m_uiNumPartition = numPartition;
  m_iUnitSize = unitSize;
  m_chromaFormat = chromaFormat;

  allocate(m_puhWidth, numPartition);
  allocate(m_puhHeight, numPartition);
  allocate(m_puhDepth, numPartition);
  allocate(m_pbSkipFlag, numPartition);
  allocate(m_pePartSize, numPartition);
  // Marks the part size as not set. fillPuPartitions rejects this value, so a PU fill before
  // setPartSizeSubParts ends the process instead of using a wrong shape.
  std::fill_n(m_pePartSize, numPartition, static_cast<int8_t>(NUMBER_OF_PART_SIZES));
  allocate(m_pePredMode, numPartition);
  allocate(m_CUTransquantBypass, numPartition);
  allocate(m_phQP, numPartition);
  allocate(m_ChromaQpAdj, numPartition);
  allocate(m_puhTrIdx, numPartition);
  allocate(m_pbMergeFlag, numPartition);
  allocate(m_puhMergeIndex, numPartition);
  allocate(m_puhInterDir, numPartition);
  allocate(m_pbIPCMFlag, numPartition);
  for (int ch = 0; ch < NUM_CHANNEL_TYPES; ch++)
  {
    allocate(m_puhIntraDir[ch], numPartition);
  }
  for (int list = 0; list < NUM_REF_PIC_LIST_01; list++)
  {
    allocate(m_apiMVPIdx[list], numPartition);
    // Replaces the zero fill, so an entry that was never set differs from index 0.
    std::fill_n(m_apiMVPIdx[list], numPartition, int8_t{-1});
    allocate(m_apiMVPNum[list], numPartition);
    m_acCUMvField[list].create(numPartition);
  }

  // Remembered for destroy, which must not free a borrowed buffer.
  m_ArlCoeffIsAliasedAllocation = arlBuffer != nullptr;
  uint32_t arlOffset = 0;
  for (int comp = 0; comp < MAX_NUM_COMPONENT; comp++)
  {
    const auto compID = static_cast<ColourComponent>(comp);
    // The two scales are shifts, so their sum divides the area: a 64x64 CU in 4:2:0 has 4096 luma
    // samples and 4096 >> 2 = 1024 per chroma component.
    const uint32_t samples =
        (width * height) >> (componentScaleX(compID, chromaFormat) + componentScaleY(compID, chromaFormat));
    allocate(m_crossComponentPredictionAlpha[comp], numPartition);
    allocate(m_puhTransformSkip[comp], numPartition);
    allocate(m_puhCbf[comp], numPartition);
    allocate(m_explicitRdpcmMode[comp], numPartition);
    allocate(m_pcTrCoeff[comp], samples);
    if (arlBuffer != nullptr)
    {
      // Components lie back to back in the borrowed buffer: for 64x64 in 4:2:0 they start at 0,
      // 4096 and 5120, and 6144 entries are needed.
      m_pcArlCoeff[comp] = arlBuffer + arlOffset;
      arlOffset += samples;
    }
    else
    {
      allocate(m_pcArlCoeff[comp], samples);
    }
    allocate(m_pcIPCMSample[comp], samples);
  }

  xClearNeighbourLinks();
}

// Frees the owned arrays and leaves m_puhWidth null, which is the state create demands, so the
// record can be created again with other sizes.
void TComDataCU::destroy()
{
  release(m_puhWidth);
  release(m_puhHeight);
  release(m_puhDepth);
  release(m_pbSkipFlag);
  release(m_pePartSize);
  release(m_pePredMode);
  release(m_CUTransquantBypass);
  release(m_phQP);
  release(m_ChromaQpAdj);
  release(m_puhTrIdx);
  release(m_pbMergeFlag);
  release(m_puhMergeIndex);
  release(m_puhInterDir);
  release(m_pbIPCMFlag);
  for (int ch = 0; ch < NUM_CHANNEL_TYPES; ch++)
  {
    release(m_puhIntraDir[ch]);
  }
  for (int list = 0; list < NUM_REF_PIC_LIST_01; list++)
  {
    release(m_apiMVPIdx[list]);
    release(m_apiMVPNum[list]);
  }
  for (int comp = 0; comp < MAX_NUM_COMPONENT; comp++)
  {
    release(m_crossComponentPredictionAlpha[comp]);
    release(m_puhTransformSkip[comp]);
    release(m_puhCbf[comp]);
    release(m_explicitRdpcmMode[comp]);
    release(m_pcTrCoeff[comp]);
    // A borrowed buffer is just forgotten; its pointers lie inside one block of the caller's and
    // cannot be freed one by one.
    if (m_ArlCoeffIsAliasedAllocation)
    {
      m_pcArlCoeff[comp] = nullptr;
    }
    else
    {
      release(m_pcArlCoeff[comp]);
    }
    release(m_pcIPCMSample[comp]);
  }
  // Cleared after the loop, because the choice above reads it for each component.
  m_ArlCoeffIsAliasedAllocation = false;
  m_acCUMvField[REF_PIC_LIST_0].destroy();
  m_acCUMvField[REF_PIC_LIST_1].destroy();

  m_pcPic = nullptr;
  m_pcSlice = nullptr;
  xClearNeighbourLinks();
}

// Drops the links without freeing anything: the neighbouring and collocated records are not owned
// here.
void TComDataCU::xClearNeighbourLinks()
{
  m_pCtuAboveLeft = nullptr;
  m_pCtuAboveRight = nullptr;
  m_pCtuAbove = nullptr;
  m_pCtuLeft = nullptr;
  m_apcCUColocated[REF_PIC_LIST_0] = nullptr;
  m_apcCUColocated[REF_PIC_LIST_1] = nullptr;
}

// Each depth level quarters the CU, so with 256 partitions per CTU the counts are 256, 64, 16 and
// 4 for depths 0 to 3. m_pcPic must be set, and create leaves it null, so the depth-based setters
// cannot be used straight after create.
uint32_t TComDataCU::xPartsAtDepth(uint32_t depth) const
{
  return m_pcPic->getNumPartitionsInCtu() >> (2 * depth);
}

bool TComDataCU::startsCuAtDepth(uint32_t absPartIdx, uint32_t depth) const
{
  // Adding m_uiAbsIdxInCtu turns a record-relative index into a CTU-relative one. With 256
  // partitions, a record starting at 64 and absPartIdx 16 give 80: a multiple of 16, so a CU
  // starts there at depth 2, but not of 64, so none does at depth 1. The depth must leave at least
  // one partition, or the modulo would divide by zero.
  return (absPartIdx + m_uiAbsIdxInCtu) % xPartsAtDepth(depth) == 0;
}

// Sizes are in samples and stored in 8 bits, so values above 255 would be truncated.
void TComDataCU::setSizeSubParts(uint32_t width, uint32_t height, uint32_t absPartIdx, uint32_t depth)
{
  const uint32_t count = xPartsAtDepth(depth);
  xFillParts(m_puhWidth + absPartIdx, count, static_cast<uint8_t>(width));
  xFillParts(m_puhHeight + absPartIdx, count, static_cast<uint8_t>(height));
}

// The depth is both the stored value and what sets the number of partitions filled.
void TComDataCU::setDepthSubParts(uint32_t depth, uint32_t absPartIdx)
{
  xFillParts(m_puhDepth + absPartIdx, xPartsAtDepth(depth), static_cast<uint8_t>(depth));
}

void TComDataCU::setSkipFlagSubParts(bool skip, uint32_t absPartIdx, uint32_t depth)
{
  xFillParts(m_pbSkipFlag + absPartIdx, xPartsAtDepth(depth), skip);
}

void TComDataCU::setPartSizeSubParts(PartitionSize partSize, uint32_t absPartIdx, uint32_t depth)
{
  xFillParts(m_pePartSize + absPartIdx, xPartsAtDepth(depth), static_cast<int8_t>(partSize));
}

void TComDataCU::setPredModeSubParts(PredictionMode predMode, uint32_t absPartIdx, uint32_t depth)
{
  xFillParts(m_pePredMode + absPartIdx, xPartsAtDepth(depth), static_cast<int8_t>(predMode));
}

void TComDataCU::setCrossComponentPredictionAlphaPartRange(int8_t alpha, ColourComponent compID, uint32_t absPartIdx,
                                                           uint32_t numParts)
{
  xFillParts(m_crossComponentPredictionAlpha[compID] + absPartIdx, numParts, alpha);
}

void TComDataCU::setCUTransquantBypassSubParts(bool flag, uint32_t absPartIdx, uint32_t depth)
{
  xFillParts(m_CUTransquantBypass + absPartIdx, xPartsAtDepth(depth), flag);
}

// Stored as a signed byte, so negative QPs are kept.
void TComDataCU::setQPSubParts(int qp, uint32_t absPartIdx, uint32_t depth)
{
  xFillParts(m_phQP + absPartIdx, xPartsAtDepth(depth), static_cast<int8_t>(qp));
}

void TComDataCU::setChromaQpAdjSubParts(uint8_t val, uint32_t absPartIdx, uint32_t depth)
{
  xFillParts(m_ChromaQpAdj + absPartIdx, xPartsAtDepth(depth), val);
}

void TComDataCU::setTrIdxSubParts(uint32_t trIdx, uint32_t absPartIdx, uint32_t depth)
{
  xFillParts(m_puhTrIdx + absPartIdx, xPartsAtDepth(depth), static_cast<uint8_t>(trIdx));
}

void TComDataCU::setTransformSkipSubParts(uint32_t useTransformSkip, ColourComponent compID, uint32_t absPartIdx,
                                          uint32_t depth)
{
  setTransformSkipPartRange(useTransformSkip, compID, absPartIdx, xPartsAtDepth(depth));
}

// One partition range serves all components: chroma entries use the same partition indices as
// luma, whatever the chroma format.
void TComDataCU::setTransformSkipSubParts(const uint32_t (&useTransformSkip)[MAX_NUM_COMPONENT], uint32_t absPartIdx,
                                          uint32_t depth)
{
  for (int comp = 0; comp < MAX_NUM_COMPONENT; comp++)
  {
    setTransformSkipSubParts(useTransformSkip[comp], static_cast<ColourComponent>(comp), absPartIdx, depth);
  }
}

// Takes an explicit count, for areas that do not match a whole CU depth; the depth-based overloads
// end up here.
void TComDataCU::setTransformSkipPartRange(uint32_t useTransformSkip, ColourComponent compID, uint32_t absPartIdx,
                                           uint32_t numParts)
{
  xFillParts(m_puhTransformSkip[compID] + absPartIdx, numParts, static_cast<uint8_t>(useTransformSkip));
}

void TComDataCU::setCbfSubParts(uint32_t cbf, ColourComponent compID, uint32_t absPartIdx, uint32_t depth)
{
  setCbfPartRange(cbf, compID, absPartIdx, xPartsAtDepth(depth));
}

void TComDataCU::setCbfSubParts(const uint32_t (&cbf)[MAX_NUM_COMPONENT], uint32_t absPartIdx, uint32_t depth)
{
  for (int comp = 0; comp < MAX_NUM_COMPONENT; comp++)
  {
    setCbfSubParts(cbf[comp], static_cast<ColourComponent>(comp), absPartIdx, depth);
  }
}

// The range comes from the stored part size, so setPartSizeSubParts must have run for this CU.
void TComDataCU::setCbfForPu(uint32_t cbf, ColourComponent compID, uint32_t absPartIdx, uint32_t depth, uint32_t puIdx)
{
  fillPuPartitions(static_cast<uint8_t>(cbf), m_puhCbf[compID], absPartIdx, depth, puIdx);
}

void TComDataCU::setCbfPartRange(uint32_t cbf, ColourComponent compID, uint32_t absPartIdx, uint32_t numParts)
{
  xFillParts(m_puhCbf[compID] + absPartIdx, numParts, static_cast<uint8_t>(cbf));
}

// Merges bits into the stored values where setCbfPartRange would overwrite them: 1 combined with 2
// leaves 3, so flags kept in other bits survive.
void TComDataCU::bitwiseOrCbfPartRange(uint32_t cbf, ColourComponent compID, uint32_t absPartIdx, uint32_t numParts)
{
  uint8_t* const first = m_puhCbf[compID] + absPartIdx;
  std::for_each(first, first + numParts, [cbf](uint8_t& value) { value = static_cast<uint8_t>(value | cbf); });
}

void TComDataCU::clearCbf(ColourComponent compID, uint32_t absPartIdx, uint32_t numParts)
{
  setCbfPartRange(0, compID, absPartIdx, numParts);
}

void TComDataCU::setMergeFlagForPu(bool mergeFlag, uint32_t absPartIdx, uint32_t depth, uint32_t puIdx)
{
  fillPuPartitions(mergeFlag, m_pbMergeFlag, absPartIdx, depth, puIdx);
}

void TComDataCU::setMergeIndexForPu(uint32_t mergeIndex, uint32_t absPartIdx, uint32_t depth, uint32_t puIdx)
{
  fillPuPartitions(static_cast<uint8_t>(mergeIndex), m_puhMergeIndex, absPartIdx, depth, puIdx);
}

void TComDataCU::setIntraDirSubParts(ChannelKind channelType, uint32_t dir, uint32_t absPartIdx, uint32_t depth)
{
  xFillParts(m_puhIntraDir[channelType] + absPartIdx, xPartsAtDepth(depth), static_cast<uint8_t>(dir));
}

void TComDataCU::setInterDirForPu(uint32_t dir, uint32_t absPartIdx, uint32_t depth, uint32_t puIdx)
{
  fillPuPartitions(static_cast<uint8_t>(dir), m_puhInterDir, absPartIdx, depth, puIdx);
}

// The entry type is signed, so -1 can be written back as well as a real index.
void TComDataCU::setMVPIdxForPu(int mvpIdx, RefPicList refPicList, uint32_t absPartIdx, uint32_t depth, uint32_t puIdx)
{
  fillPuPartitions(static_cast<int8_t>(mvpIdx), m_apiMVPIdx[refPicList], absPartIdx, depth, puIdx);
}

void TComDataCU::setMVPNumForPu(int mvpNum, RefPicList refPicList, uint32_t absPartIdx, uint32_t depth, uint32_t puIdx)
{
  fillPuPartitions(static_cast<int8_t>(mvpNum), m_apiMVPNum[refPicList], absPartIdx, depth, puIdx);
}

void TComDataCU::setIPCMFlagSubParts(bool ipcmFlag, uint32_t absPartIdx, uint32_t depth)
{
  xFillParts(m_pbIPCMFlag + absPartIdx, xPartsAtDepth(depth), ipcmFlag);
}

void TComDataCU::setExplicitRdpcmModePartRange(uint32_t rdpcmMode, ColourComponent compID, uint32_t absPartIdx,
                                               uint32_t numParts)
{
  xFillParts(m_explicitRdpcmMode[compID] + absPartIdx, numParts, static_cast<uint8_t>(rdpcmMode));
}

// Writes value to the partitions of one PU. Unlike the plain setters, array is the start of the
// whole array, since absPartIdx is added here and also selects the part size.
template <typename T>
void TComDataCU::fillPuPartitions(T value, T* array, uint32_t absPartIdx, uint32_t depth, uint32_t puIdx)
{
  // Read at the CU's first partition, so absPartIdx must be the start of the CU and not of the PU.
  const int8_t storedSize = m_pePartSize[absPartIdx];
  // Also catches the initial NUMBER_OF_PART_SIZES, before the value is cast to the enum and used
  // to pick a layout.
  if (storedSize < 0 || storedSize >= NUMBER_OF_PART_SIZES)
  {
    TCOM_ASSERT(0);
  }
  const auto partSize = static_cast<PartitionSize>(storedSize);
  // An asymmetric split has two PUs, so 0 and 1 are the valid indices.
  if (isAsymmetricPartSize(partSize) && puIdx > 1)
  {
    TCOM_ASSERT(0);
  }
  // Partitions are numbered in z-order, so a PU need not be contiguous: the left half of a CU
  // covers its first and third quadrants, which lie apart in the array.
  const PuPartitionRuns pu = puPartitionRuns(partSize, xPartsAtDepth(depth), puIdx);
  for (uint32_t i = 0; i < pu.count; i++)
  {
    const PuPartitionRun& run = pu.runs[i];
    // Checked before the write, since a run past m_uiNumPartition would overrun the array.
    TCOM_ASSERT(absPartIdx + run.offset + run.length <= m_uiNumPartition);
    xFillParts(array + absPartIdx + run.offset, run.length, value);
  }
}

// The template body is in this source file, so other sources can link against these three element
// types; a new type needs its own line here.
template void TComDataCU::fillPuPartitions<uint8_t>(uint8_t, uint8_t*, uint32_t, uint32_t, uint32_t);
template void TComDataCU::fillPuPartitions<bool>(bool, bool*, uint32_t, uint32_t, uint32_t);
template void TComDataCU::fillPuPartitions<int8_t>(int8_t, int8_t*, uint32_t, uint32_t, uint32_t);

// Picks the scan from the intra direction for small blocks and falls back to diagonal elsewhere.
// The encoder and decoder must agree on this choice, because it sets the order of the
// coefficients.
ScanType TComDataCU::coefficientScanIndex(uint32_t absPartIdx, uint32_t width, uint32_t height,
                                          ColourComponent compID) const
{
  if (!isIntra(absPartIdx))
  {
    return SCAN_DIAGONAL;
  }
  const ChromaFormatIdc format = m_chromaFormat;
  // The limit is 8x8 in luma samples, scaled to the component: 8x8 for luma, 4x4 for 4:2:0 chroma
  // and 4 wide by 8 high for 4:2:2 chroma.
  if (width > (8u >> componentScaleX(compID, format)) || height > (8u >> componentScaleY(compID, format)))
  {
    return SCAN_DIAGONAL;
  }
  uint32_t mode = getIntraDir(toChannelKind(compID), absPartIdx);
  // This value is a marker and not a direction, so the luma direction must replace it before the
  // angle tests.
  if (mode == INTRA_DERIVED_CHROMA_IDX)
  {
    const TComSPS* sps = m_pcSlice->getSPS();
    // Each level between the smallest CU and the smallest partition multiplies the count by 4: a
    // total depth of 4 with a size difference of 3 gives 1 << 2 = 4.
    const uint32_t partsPerMinCu =
        1u << (2 * (sps->getMaxTotalCUDepth() - static_cast<uint32_t>(sps->getLog2DiffMaxMinCodingBlockSize())));
    mode = getIntraDir(CHANNEL_LUMA, correspondingLumaPartIdx(absPartIdx, format, partsPerMinCu));
  }
  // Done after the derived mode is resolved, so a direction borrowed from luma is remapped too.
  // 4:2:2 chroma has half the horizontal resolution, which changes the angle on its sample grid.
  if (isChromaComponent(compID) && format == CHROMA_422)
  {
    mode = g_aucIntraMode422Map[mode];
  }
  // Signed, because an unsigned difference would wrap for modes below the reference direction.
  const int angle = static_cast<int>(mode);
  // In HEVC numbering vertical is 26 and horizontal 10, so modes 22 to 30 scan horizontally and 6
  // to 14 vertically. Planar (0) and DC (1) are at least 9 away from both and stay diagonal.
  if (std::abs(angle - static_cast<int>(INTRA_VER_IDX)) <= 4)
  {
    return SCAN_HORIZONTAL;
  }
  if (std::abs(angle - static_cast<int>(INTRA_HOR_IDX)) <= 4)
  {
    return SCAN_VERTICAL;
  }
  return SCAN_DIAGONAL;
}

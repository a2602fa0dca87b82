// Prediction-unit geometry of TComDataCU and the merge and AMVP candidate lists built on it
// (H.265 8.5.3.2), with the collocated motion vector and its distance scaling.
#include "TLibCommon/TComDataCU.h"

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComPPS.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComSPS.h"
#include "TLibCommon/TComSlice.h"

#include <algorithm>
#include <cstdlib>

namespace
{
// Candidate pairs tried for combined bi-predictive merge candidates, in order (H.265 Table 8-6).
constexpr uint32_t NUM_PRIORITY_LIST = 12;
// The two tables are read as pairs: entry k joins the list 0 motion of candidate L0[k] with the
// list 1 motion of candidate L1[k]. The order matters. The first n x (n - 1) entries name nothing
// but candidates 0 to n - 1, so n = 2 reads (0,1) and (1,0), and n = 3 adds (0,2), (2,0), (1,2)
// and (2,1). buildMergeCandidates bounds its loop by that product, so a reordered table would make
// it read slots not yet filled.
constexpr int g_auiCombinedMergeL0Idx[NUM_PRIORITY_LIST] = {0, 1, 0, 2, 1, 2, 0, 3, 1, 3, 2, 3};
constexpr int g_auiCombinedMergeL1Idx[NUM_PRIORITY_LIST] = {1, 0, 2, 0, 2, 1, 3, 0, 3, 1, 3, 2};

RefPicList otherList(RefPicList refPicList)
{
  return refPicList == REF_PIC_LIST_0 ? REF_PIC_LIST_1 : REF_PIC_LIST_0;
}
} // namespace

uint32_t TComDataCU::countPredictionUnits() const
{
  switch (getPartitionSize(0))
  {
  case SIZE_2Nx2N:
    return 1;
  case SIZE_NxN:
    return 4;
  case SIZE_2NxN:
  case SIZE_Nx2N:
  case SIZE_2NxnU:
  case SIZE_2NxnD:
  case SIZE_nLx2N:
  case SIZE_nRx2N:
    return 2;
  default:
    TCOM_ASSERT(0);
    return 0;
  }
}

// partAddr is a z-order offset, so it is built from fractions of the partition count: n >> 2 is
// one quadrant, n >> 3 half a quadrant, n >> 4 a quarter of one. The shape and size come from
// partition 0, which must already be decided.
void TComDataCU::getPuGeometry(uint32_t puIdx, uint32_t& partAddr, int& width, int& height) const
{
  const int cuWidth = getWidth(0);
  const int cuHeight = getHeight(0);
  const uint32_t n = m_uiNumPartition;
  switch (getPartitionSize(0))
  {
  case SIZE_2NxN:
    width = cuWidth;
    height = cuHeight >> 1;
    partAddr = puIdx == 0 ? 0 : n >> 1;
    break;
  case SIZE_Nx2N:
    width = cuWidth >> 1;
    height = cuHeight;
    partAddr = puIdx == 0 ? 0 : n >> 2;
    break;
  case SIZE_NxN:
    width = cuWidth >> 1;
    height = cuHeight >> 1;
    partAddr = (n >> 2) * puIdx;
    break;
  // For a 32x32 CU of 4x4 partitions n is 64. PU 0 is 8 high and PU 1 is 24 high, starting at n >>
  // 3 = 8, the first partition of the third 8x8 block in z-order, which lies 8 luma rows down.
  case SIZE_2NxnU:
    width = cuWidth;
    height = puIdx == 0 ? cuHeight >> 2 : (cuHeight >> 2) + (cuHeight >> 1);
    partAddr = puIdx == 0 ? 0 : n >> 3;
    break;
  case SIZE_2NxnD:
    width = cuWidth;
    height = puIdx == 0 ? (cuHeight >> 2) + (cuHeight >> 1) : cuHeight >> 2;
    partAddr = puIdx == 0 ? 0 : (n >> 1) + (n >> 3);
    break;
  case SIZE_nLx2N:
    width = puIdx == 0 ? cuWidth >> 2 : (cuWidth >> 2) + (cuWidth >> 1);
    height = cuHeight;
    partAddr = puIdx == 0 ? 0 : n >> 4;
    break;
  // With a 32x32 CU of 64 partitions, PU 1 starts 24 samples to the right: one whole quadrant (16)
  // plus one 8x8 block (4) gives partition 20.
  case SIZE_nRx2N:
    width = puIdx == 0 ? (cuWidth >> 2) + (cuWidth >> 1) : cuWidth >> 2;
    height = cuHeight;
    partAddr = puIdx == 0 ? 0 : (n >> 2) + (n >> 4);
    break;
  default:
    // An undecided partition size also lands in this branch, and the assertion is what tells it
    // apart from an unsplit CU.
    TCOM_ASSERT(m_pePartSize[0] == SIZE_2Nx2N);
    width = cuWidth;
    height = cuHeight;
    partAddr = 0;
    break;
  }
}

void TComDataCU::getPuPosition(uint32_t puIdx, int& xP, int& yP, int& width, int& height) const
{
  const int col = static_cast<int>(m_uiCUPelX);
  const int row = static_cast<int>(m_uiCUPelY);
  const int cuWidth = getWidth(0);
  const int cuHeight = getHeight(0);
  uint32_t partAddr = 0;
  getPuGeometry(puIdx, partAddr, width, height);
  xP = col;
  yP = row;
  switch (getPartitionSize(0))
  {
  case SIZE_2NxN:
    yP = puIdx == 0 ? row : row + height;
    break;
  case SIZE_Nx2N:
    xP = puIdx == 0 ? col : col + width;
    break;
  case SIZE_NxN:
    xP = col + static_cast<int>(puIdx & 1) * width;
    yP = row + static_cast<int>(puIdx >> 1) * height;
    break;
  case SIZE_2NxnU:
  case SIZE_2NxnD:
    // The two PUs differ in height, so PU 1 is placed back from the bottom edge of the CU rather
    // than down by its own height. A 32x32 CU at row 64 split 2NxnU has a PU 1 of height 24,
    // giving 64 + 32 - 24 = 72.
    yP = puIdx == 0 ? row : row + cuHeight - height;
    break;
  case SIZE_nLx2N:
  case SIZE_nRx2N:
    xP = puIdx == 0 ? col : col + cuWidth - width;
    break;
  default:
    break;
  }
}

// Both corners start as those of the whole CU and are then moved by z-order offsets. This works
// because equal positions in different quadrants, or in different 8x8 blocks of a 32x32 CU, differ
// by a constant index. The examples below use a 32x32 CU at the CTU origin with 4x4 partitions, so
// n = 64.
void TComDataCU::derivePuTopCorners(uint32_t puIdx, uint32_t& partIdxLT, uint32_t& partIdxRT) const
{
  const uint32_t n = m_uiNumPartition;
  partIdxLT = m_uiAbsIdxInCtu;
  // Stepping right is simple in raster order only, hence the conversion there and back. In the
  // example, 32 / 4 - 1 = 7 columns lead to z-order index 21.
  partIdxRT = g_auiRasterToZOrder[g_auiZOrderToRaster[partIdxLT] + m_puhWidth[0] / m_pcPic->getMinCUWidth() - 1];

  // Unsigned arithmetic: a negative move wraps back into range.
  switch (getPartitionSize(0))
  {
  case SIZE_2Nx2N:
    break;
  case SIZE_2NxN:
    partIdxLT += puIdx == 0 ? 0 : n >> 1;
    partIdxRT += puIdx == 0 ? 0 : n >> 1;
    break;
  case SIZE_Nx2N:
    partIdxLT += puIdx == 0 ? 0 : n >> 2;
    // PU 0 ends one quadrant earlier than the CU: 21 - 16 = 5, the partition in column 3. PU 1
    // keeps the CU's own corner.
    partIdxRT -= puIdx == 1 ? 0 : n >> 2;
    break;
  case SIZE_NxN:
    partIdxLT += (n >> 2) * puIdx;
    // The start value belongs to PU 1, so the factor is puIdx - 1. For PU 0 that wraps to a huge
    // unsigned number whose sum still comes out as 21 - 16 = 5; PU 2 gets 21 + 16 = 37.
    partIdxRT += (n >> 2) * (puIdx - 1);
    break;
  case SIZE_2NxnU:
    partIdxLT += puIdx == 0 ? 0 : n >> 3;
    partIdxRT += puIdx == 0 ? 0 : n >> 3;
    break;
  case SIZE_2NxnD:
    partIdxLT += puIdx == 0 ? 0 : (n >> 1) + (n >> 3);
    partIdxRT += puIdx == 0 ? 0 : (n >> 1) + (n >> 3);
    break;
  case SIZE_nLx2N:
    partIdxLT += puIdx == 0 ? 0 : n >> 4;
    // PU 0 is two partitions wide in the example, so its right column is 1: 21 - (16 + 4) = 1.
    partIdxRT -= puIdx == 1 ? 0 : (n >> 2) + (n >> 4);
    break;
  case SIZE_nRx2N:
    partIdxLT += puIdx == 0 ? 0 : (n >> 2) + (n >> 4);
    partIdxRT -= puIdx == 1 ? 0 : n >> 4;
    break;
  default:
    TCOM_ASSERT(0);
    break;
  }
}

// Uses the same technique as derivePuTopCorners, with the shape and size of partition 0. The CU
// must be at least two partitions high, because the start row is half its height minus one. With n
// = 64 at the CTU origin the start is row 3, column 0, index 10.
uint32_t TComDataCU::derivePuBottomLeft(uint32_t puIdx) const
{
  const uint32_t n = m_uiNumPartition;
  // Bottom-left partition of the CU's top-left quadrant, then moved.
  uint32_t partIdxLB = g_auiRasterToZOrder[g_auiZOrderToRaster[m_uiAbsIdxInCtu] +
                                           ((m_puhHeight[0] / m_pcPic->getMinCUHeight() >> 1) - 1) *
                                             m_pcPic->getNumPartInCtuWidth()];
  switch (getPartitionSize(0))
  {
  case SIZE_2Nx2N:
    // Adding two quadrants moves from the top half to the same place in the bottom half: 10 + 32 =
    // 42, row 7.
    partIdxLB += n >> 1;
    break;
  case SIZE_2NxN:
    partIdxLB += puIdx == 0 ? 0 : n >> 1;
    break;
  case SIZE_Nx2N:
    partIdxLB += puIdx == 0 ? n >> 1 : (n >> 2) * 3;
    break;
  case SIZE_NxN:
    partIdxLB += (n >> 2) * puIdx;
    break;
  case SIZE_2NxnU:
    // PU 0 is a quarter of the CU high, so its last row lies above the start row: 10 - 8 = 2,
    // which is row 1.
    partIdxLB = puIdx == 0 ? partIdxLB - (n >> 3) : partIdxLB + (n >> 1);
    break;
  case SIZE_2NxnD:
    partIdxLB += puIdx == 0 ? (n >> 2) + (n >> 3) : n >> 1;
    break;
  case SIZE_nLx2N:
    partIdxLB += puIdx == 0 ? n >> 1 : (n >> 1) + (n >> 4);
    break;
  case SIZE_nRx2N:
    // PU 1 begins in column 6 of the example: two quadrants down, one across and one 8x8 block
    // further give 10 + 32 + 16 + 4 = 62.
    partIdxLB += puIdx == 0 ? n >> 1 : (n >> 1) + (n >> 2) + (n >> 4);
    break;
  default:
    TCOM_ASSERT(0);
    break;
  }
  return partIdxLB;
}

// Supplies the partition whose lower-right diagonal neighbour xCollocatedBottomRight looks up. For
// n = 64 at the CTU origin the start value is row 3, column 7, index 31, and an unsplit CU ends at
// 31 + 32 = 63.
uint32_t TComDataCU::derivePuBottomRight(uint32_t puIdx) const
{
  const uint32_t n = m_uiNumPartition;
  // Bottom-right partition of the CU's top-right quadrant, then moved.
  uint32_t partIdxRB = g_auiRasterToZOrder[g_auiZOrderToRaster[m_uiAbsIdxInCtu] +
                                           ((m_puhHeight[0] / m_pcPic->getMinCUHeight() >> 1) - 1) *
                                             m_pcPic->getNumPartInCtuWidth() +
                                           m_puhWidth[0] / m_pcPic->getMinCUWidth() - 1];
  switch (getPartitionSize(0))
  {
  case SIZE_2Nx2N:
    partIdxRB += n >> 1;
    break;
  case SIZE_2NxN:
    partIdxRB += puIdx == 0 ? 0 : n >> 1;
    break;
  case SIZE_Nx2N:
    partIdxRB += puIdx == 0 ? n >> 2 : n >> 1;
    break;
  case SIZE_NxN:
    partIdxRB += (n >> 2) * (puIdx - 1);
    break;
  case SIZE_2NxnU:
    partIdxRB = puIdx == 0 ? partIdxRB - (n >> 3) : partIdxRB + (n >> 1);
    break;
  case SIZE_2NxnD:
    partIdxRB += puIdx == 0 ? (n >> 2) + (n >> 3) : n >> 1;
    break;
  case SIZE_nLx2N:
    // The net move is two quadrants down, one quadrant left and one 8x8 block left, that is 32 -
    // 16 - 4 = 20 less the 8x8 step taken back, which equals 8 + 4 = 12. The result 31 + 12 = 43
    // is row 7, column 1.
    partIdxRB += puIdx == 0 ? (n >> 3) + (n >> 4) : n >> 1;
    break;
  case SIZE_nRx2N:
    partIdxRB += puIdx == 0 ? (n >> 2) + (n >> 3) + (n >> 4) : n >> 1;
    break;
  default:
    TCOM_ASSERT(0);
    break;
  }
  return partIdxRB;
}

// Returns the partition just right of and below the PU's centre: a 32x32 PU of 4x4 partitions
// gives column 4, row 4 of the PU. The halving rounds down, so a PU one partition high stays in
// its own row.
uint32_t TComDataCU::xPuCenterIdx(uint32_t puIdx) const
{
  uint32_t partAddr = 0;
  int width = 0;
  int height = 0;
  getPuGeometry(puIdx, partAddr, width, height);
  const uint32_t origin = g_auiZOrderToRaster[m_uiAbsIdxInCtu + partAddr];
  return g_auiRasterToZOrder[origin +
                             (static_cast<uint32_t>(height) / m_pcPic->getMinCUHeight()) / 2 *
                               m_pcPic->getNumPartInCtuWidth() +
                             (static_cast<uint32_t>(width) / m_pcPic->getMinCUWidth()) / 2];
}

// Unlike derivePuTopCorners, the origin comes straight from absPartIdx. puIdx does no more than
// choose the width in the asymmetric vertical splits, so the two arguments must describe the same
// PU; a mismatch yields a wrong right corner.
void TComDataCU::deriveTopCornerIdx(uint32_t absPartIdx, uint32_t puIdx, uint32_t& partIdxLT,
                                    uint32_t& partIdxRT) const
{
  const uint32_t cuWidth = m_puhWidth[absPartIdx];
  uint32_t puWidth = 0;
  switch (getPartitionSize(absPartIdx))
  {
  case SIZE_2Nx2N:
  case SIZE_2NxN:
  case SIZE_2NxnU:
  case SIZE_2NxnD:
    puWidth = cuWidth;
    break;
  case SIZE_Nx2N:
  case SIZE_NxN:
    puWidth = cuWidth >> 1;
    break;
  case SIZE_nLx2N:
    TCOM_ASSERT(puIdx <= 1);
    puWidth = puIdx == 0 ? cuWidth >> 2 : (cuWidth >> 1) + (cuWidth >> 2);
    break;
  case SIZE_nRx2N:
    TCOM_ASSERT(puIdx <= 1);
    puWidth = puIdx == 0 ? (cuWidth >> 1) + (cuWidth >> 2) : cuWidth >> 2;
    break;
  default:
    TCOM_ASSERT(0);
    break;
  }
  partIdxLT = m_uiAbsIdxInCtu + absPartIdx;
  partIdxRT = g_auiRasterToZOrder[g_auiZOrderToRaster[partIdxLT] + puWidth / m_pcPic->getMinCUWidth() - 1];
}

// Steps down from the PU's first partition by its height less one row. As in deriveTopCornerIdx,
// puIdx selects a size and not a position: for a 32x32 CU split 2NxnD, PU 0 is 24 high and, with
// 4x4 partitions, the result lies five rows down.
uint32_t TComDataCU::deriveBottomLeftIdx(uint32_t absPartIdx, uint32_t puIdx) const
{
  const uint32_t cuHeight = m_puhHeight[absPartIdx];
  uint32_t puHeight = 0;
  switch (getPartitionSize(absPartIdx))
  {
  case SIZE_2Nx2N:
  case SIZE_Nx2N:
  case SIZE_nLx2N:
  case SIZE_nRx2N:
    puHeight = cuHeight;
    break;
  case SIZE_2NxN:
  case SIZE_NxN:
    puHeight = cuHeight >> 1;
    break;
  case SIZE_2NxnU:
    TCOM_ASSERT(puIdx <= 1);
    puHeight = puIdx == 0 ? cuHeight >> 2 : (cuHeight >> 1) + (cuHeight >> 2);
    break;
  case SIZE_2NxnD:
    TCOM_ASSERT(puIdx <= 1);
    puHeight = puIdx == 0 ? (cuHeight >> 1) + (cuHeight >> 2) : cuHeight >> 2;
    break;
  default:
    TCOM_ASSERT(0);
    break;
  }
  return g_auiRasterToZOrder[g_auiZOrderToRaster[m_uiAbsIdxInCtu + absPartIdx] +
                             (puHeight / m_pcPic->getMinCUHeight() - 1) * m_pcPic->getNumPartInCtuWidth()];
}

void TComDataCU::readMvAndRef(const TComDataCU* cu, uint32_t absPartIdx, RefPicList refPicList,
                              TComMvAndRef& mvAndRef)
{
  if (cu == nullptr)
  {
    mvAndRef.setMvAndRef(TComMotionVector(), -1);
    return;
  }
  const TComCuMotionField& field = cu->getCUMvField(refPicList);
  mvAndRef.setMvAndRef(field.getMv(absPartIdx), field.getRefIdx(absPartIdx));
}

// The directions are compared first, so one set of bits then serves for both sides, and whatever
// is stored for an unused list cannot make two equal motions differ. References are compared by
// index, not by picture. Each index is relative to its own record.
bool TComDataCU::sameMotionAs(uint32_t absPartIdx, const TComDataCU& candCu, uint32_t candAbsPartIdx) const
{
  if (getInterDir(absPartIdx) != candCu.getInterDir(candAbsPartIdx))
  {
    return false;
  }
  for (RefPicList list : {REF_PIC_LIST_0, REF_PIC_LIST_1})
  {
    if ((getInterDir(absPartIdx) & (1 << list)) != 0)
    {
      const TComCuMotionField& field = getCUMvField(list);
      const TComCuMotionField& candField = candCu.getCUMvField(list);
      if (!(field.getMv(absPartIdx) == candField.getMv(candAbsPartIdx)) ||
          field.getRefIdx(absPartIdx) != candField.getRefIdx(candAbsPartIdx))
      {
        return false;
      }
    }
  }
  return true;
}

// A neighbour inside the PU's own region is not used for merging, which lets the PUs of one region
// build their lists independently. With level 4 the regions are 16x16: x = 15 and x = 16 differ (0
// and 1), while 17 and 31 share region 1.
bool TComDataCU::isDiffMergeRegion(int xN, int yN, int xP, int yP) const
{
  const uint32_t level = getSlice()->getPPS()->getLog2ParallelMergeLevelMinus2() + 2;
  return (xN >> level) != (xP >> level) || (yN >> level) != (yP >> level);
}

bool TComDataCU::isBipredRestricted(uint32_t puIdx) const
{
  uint32_t partAddr = 0;
  int width = 0;
  int height = 0;
  getPuGeometry(puIdx, partAddr, width, height);
  // The CU width has to be tested too. A 16x16 CU split nLx2N has a PU only 4 wide, yet it is 4x16
  // and stays unrestricted, whereas 2NxN in an 8x8 CU gives 8x4 and is restricted.
  return getWidth(0) == 8 && (width < 8 || height < 8);
}

// The outputs are written only when the result is true. The order of the checks matters: the
// picture test comes first, so the later step into CTU m_uiCtuRsAddr + 1 is taken only when there
// is a CTU to the right in the same row.
bool TComDataCU::xCollocatedBottomRight(uint32_t puIdx, uint32_t& ctuRsAddr, uint32_t& partIdx) const
{
  const TComSPS& sps = *getSlice()->getSPS();
  const uint32_t unitsPerRow = m_pcPic->getNumPartInCtuWidth();
  const uint32_t unitsPerColumn = m_pcPic->getNumPartInCtuHeight();
  const uint32_t widthInCtus = m_pcPic->getFrameWidthInCtus();
  const uint32_t ctuPelX = (m_uiCtuRsAddr % widthInCtus) * sps.getMaxCUWidth();
  const uint32_t ctuPelY = (m_uiCtuRsAddr / widthInCtus) * sps.getMaxCUHeight();
  const uint32_t raster = g_auiZOrderToRaster[derivePuBottomRight(puIdx)];

  // The sums are the luma position one partition right of and below the PU's last partition.
  // Equality already means outside: in a picture 416 wide, 384 + 28 + 4 = 416 is the first column
  // past the edge.
  if (ctuPelX + g_auiRasterToLumaPosX[raster] + m_pcPic->getMinCUWidth() >=
        static_cast<uint32_t>(sps.getPicWidthInLumaSamples()) ||
      ctuPelY + g_auiRasterToLumaPosY[raster] + m_pcPic->getMinCUHeight() >=
        static_cast<uint32_t>(sps.getPicHeightInLumaSamples()))
  {
    return false;
  }
  // Below the CTU row the collocated motion is not used (H.265 8.5.3.2.8).
  if (raster / unitsPerRow >= unitsPerColumn - 1)
  {
    return false;
  }
  if (raster % unitsPerRow < unitsPerRow - 1)
  {
    ctuRsAddr = m_uiCtuRsAddr;
    partIdx = g_auiRasterToZOrder[raster + unitsPerRow + 1];
  }
  else
  {
    ctuRsAddr = m_uiCtuRsAddr + 1;
    // The PU touches the right edge of the CTU, so raster + 1 wraps to column 0 of the next row,
    // which is the diagonal position when read in the next CTU. With 16 partitions per row, raster
    // 47 (row 2, column 15) becomes 48 (row 3, column 0).
    partIdx = g_auiRasterToZOrder[raster + 1];
  }
  return true;
}

// Gives the ratio of the current distance to the candidate's distance in fixed point. colPoc and
// colRefPoc must differ unless both distances are zero, because their clipped difference is the
// divisor.
int TComDataCU::xDistanceScaleFactor(int currPoc, int currRefPoc, int colPoc, int colRefPoc)
{
  const int diffPocD = colPoc - colRefPoc;
  const int diffPocB = currPoc - currRefPoc;
  if (diffPocD == diffPocB)
  {
    // The final clip ends at 4095, so 4096 cannot result from a real scaling, and callers can test
    // for it to take the vector unchanged.
    return 4096;
  }
  const int tdb = Clip3(-128, 127, diffPocB);
  const int tdd = Clip3(-128, 127, diffPocD);
  // A rounded reciprocal of tdd in 14-bit fixed point. For a current distance of 4 and a candidate
  // distance of 8, x = (16384 + 4) / 8 = 2048, and (4 x 2048 + 32) >> 6 = 128, which is one half.
  const int x = (0x4000 + std::abs(tdd / 2)) / tdd;
  return Clip3(-4096, 4095, (tdb * x + 32) >> 6);
}

// Fetches the motion at one partition of the collocated picture and scales it towards reference
// refIdx of refPicList. mv is written only on success, so a caller can try a second position with
// the same variable. refIdx must name an existing reference.
bool TComDataCU::xGetCollocatedMv(RefPicList refPicList, uint32_t ctuRsAddr, uint32_t partUnitIdx,
                                  TComMotionVector& mv, int refIdx) const
{
  const TComSlice* slice = getSlice();
  // A set flag means the collocated picture comes from list 0, hence the 1 - flag; slices that are
  // not B use list 0.
  const RefPicList colList = slice->isInterB() ? RefPicList(1 - static_cast<int>(slice->getColFromL0Flag()))
                                               : REF_PIC_LIST_0;
  const TComPic* colPic = slice->getRefPic(colList, static_cast<int>(slice->getColRefIdx()));
  if (colPic == nullptr)
  {
    return false;
  }
  const TComDataCU* colCtu = colPic->getCtu(ctuRsAddr);
  if (colCtu->getPic() == nullptr || colCtu->getPartitionSize(partUnitIdx) == NUMBER_OF_PART_SIZES ||
      !colCtu->isInter(partUnitIdx))
  {
    return false;
  }

  // This picks which motion of the collocated block to prefer, not the picture. Without the LDC
  // condition the flag is used directly as the list number, so a collocated picture taken from
  // list 0 prefers the list 1 motion. A negative reference index then switches to the other list.
  RefPicList colRefPicList = slice->getCheckLDC() ? refPicList : RefPicList(static_cast<int>(slice->getColFromL0Flag()));
  int colRefIdx = colCtu->getCUMvField(colRefPicList).getRefIdx(partUnitIdx);
  if (colRefIdx < 0)
  {
    colRefPicList = otherList(colRefPicList);
    colRefIdx = colCtu->getCUMvField(colRefPicList).getRefIdx(partUnitIdx);
    if (colRefIdx < 0)
    {
      return false;
    }
  }

  const TComPic* currRefPic = slice->getRefPic(refPicList, refIdx);
  const bool isCurrRefLongTerm = currRefPic->getIsLongTerm();
  const bool isColRefLongTerm = colCtu->getSlice()->getIsUsedAsLongTerm(colRefPicList, colRefIdx);
  // Distances to long-term references are not comparable with those to short-term ones, so a mixed
  // pair gives no candidate. When both are long-term the vector is taken unscaled.
  if (isCurrRefLongTerm != isColRefLongTerm)
  {
    return false;
  }

  const TComMotionVector& colMv = colCtu->getCUMvField(colRefPicList).getMv(partUnitIdx);
  if (isCurrRefLongTerm)
  {
    mv = colMv;
    return true;
  }
  // Each distance is measured within its own picture: the current slice to its reference, and the
  // collocated slice to the reference that block used.
  const int scale = xDistanceScaleFactor(slice->getPOC(), currRefPic->getPOC(), colCtu->getSlice()->getPOC(),
                                         colCtu->getSlice()->getRefPOC(colRefPicList, colRefIdx));
  mv = scale == 4096 ? colMv : colMv.scaled(scale);
  return true;
}

// Fills slots in a fixed order: up to four spatial neighbours plus the above-left one, then
// temporal, combined and zero candidates. The order is normative, because a merge index is
// meaningful only if encoder and decoder build the same list. The function leaves as soon as the
// list is full.
void TComDataCU::buildMergeCandidates(uint32_t absPartIdx, uint32_t puIdx, TComMvAndRef* mvFieldNeighbours,
                                      uint8_t* interDirNeighbours, int& numValidMergeCand) const
{
  const TComSlice* slice = getSlice();
  const uint32_t maxNumMergeCand = slice->getMaxNumMergeCand();
  TCOM_ASSERT(maxNumMergeCand <= MRG_MAX_NUM_CANDS);
  const bool isInterB = slice->isInterB();

  bool candIsInter[MRG_MAX_NUM_CANDS] = {};
  for (uint32_t i = 0; i < maxNumMergeCand; i++)
  {
    // Marks both lists of each slot as unused. Later steps write only the lists they have motion
    // for, so without this a slot could keep a reference index from an earlier call.
    mvFieldNeighbours[i << 1].clearRefIdx();
    mvFieldNeighbours[(i << 1) + 1].clearRefIdx();
  }
  // Set before any candidate is added because the early returns happen exactly when the list has
  // reached this length.
  numValidMergeCand = static_cast<int>(maxNumMergeCand);

  int xP = 0;
  int yP = 0;
  int nPSW = 0;
  int nPSH = 0;
  getPuPosition(puIdx, xP, yP, nPSW, nPSH);

  uint32_t count = 0;
  // Appends a neighbour and reports whether the list is now full. The call is the last operand in
  // each condition below, so nothing is appended unless the availability and duplicate tests have
  // passed.
  auto addSpatial = [&](const TComDataCU* cu, uint32_t partIdx) {
    candIsInter[count] = true;
    interDirNeighbours[count] = cu->getInterDir(partIdx);
    readMvAndRef(cu, partIdx, REF_PIC_LIST_0, mvFieldNeighbours[count << 1]);
    if (isInterB)
    {
      readMvAndRef(cu, partIdx, REF_PIC_LIST_1, mvFieldNeighbours[(count << 1) + 1]);
    }
    count++;
    return count == maxNumMergeCand;
  };

  uint32_t partIdxLT = 0;
  uint32_t partIdxRT = 0;
  const PartitionSize partSize = getPartitionSize(absPartIdx);
  // The corners follow absPartIdx while getPuPosition above follows puIdx and the shape at
  // partition 0, so both must refer to the same PU.
  deriveTopCornerIdx(absPartIdx, puIdx, partIdxLT, partIdxRT);
  const uint32_t partIdxLB = deriveBottomLeftIdx(absPartIdx, puIdx);

  // A1: left of the bottom-left corner; never PU 0 of a vertical split.
  uint32_t leftPartIdx = 0;
  const TComDataCU* left = getLeftNeighbour(leftPartIdx, partIdxLB);
  // Excluding PU 0 for the second PU avoids giving both halves the same motion, which an unsplit
  // CU can already express. The null test comes first, and later uses of left are guarded by this
  // flag.
  const bool isAvailableA1 =
    left != nullptr && isDiffMergeRegion(xP - 1, yP + nPSH - 1, xP, yP) &&
    !(puIdx == 1 && (partSize == SIZE_Nx2N || partSize == SIZE_nLx2N || partSize == SIZE_nRx2N)) &&
    left->isInter(leftPartIdx);
  if (isAvailableA1 && addSpatial(left, leftPartIdx))
  {
    return;
  }

  // B1: above the top-right corner; never PU 0 of a horizontal split.
  uint32_t abovePartIdx = 0;
  const TComDataCU* above = getAboveNeighbour(abovePartIdx, partIdxRT);
  const bool isAvailableB1 =
    above != nullptr && isDiffMergeRegion(xP + nPSW - 1, yP - 1, xP, yP) &&
    !(puIdx == 1 && (partSize == SIZE_2NxN || partSize == SIZE_2NxnU || partSize == SIZE_2NxnD)) &&
    above->isInter(abovePartIdx);
  // The comparison is with A1 alone. isAvailableB1 stays true when B1 is dropped as a duplicate,
  // so B0 and B2 are still compared with it.
  if (isAvailableB1 && (!isAvailableA1 || !left->sameMotionAs(leftPartIdx, *above, abovePartIdx)) &&
      addSpatial(above, abovePartIdx))
  {
    return;
  }

  // B0: above-right.
  uint32_t aboveRightPartIdx = 0;
  const TComDataCU* aboveRight = getAboveRightNeighbour(aboveRightPartIdx, partIdxRT);
  const bool isAvailableB0 = aboveRight != nullptr && isDiffMergeRegion(xP + nPSW, yP - 1, xP, yP) &&
                             aboveRight->isInter(aboveRightPartIdx);
  // B0 is checked against B1 and not against A1, so equal motions can remain in the list. Adding
  // more comparisons would shift the later merge indices.
  if (isAvailableB0 && (!isAvailableB1 || !above->sameMotionAs(abovePartIdx, *aboveRight, aboveRightPartIdx)) &&
      addSpatial(aboveRight, aboveRightPartIdx))
  {
    return;
  }

  // A0: below-left.
  uint32_t belowLeftPartIdx = 0;
  const TComDataCU* belowLeft = getBelowLeftNeighbour(belowLeftPartIdx, partIdxLB);
  const bool isAvailableA0 = belowLeft != nullptr && isDiffMergeRegion(xP - 1, yP + nPSH, xP, yP) &&
                             belowLeft->isInter(belowLeftPartIdx);
  if (isAvailableA0 && (!isAvailableA1 || !left->sameMotionAs(leftPartIdx, *belowLeft, belowLeftPartIdx)) &&
      addSpatial(belowLeft, belowLeftPartIdx))
  {
    return;
  }

  // B2: above-left, only while fewer than four candidates exist.
  if (count < 4)
  {
    uint32_t aboveLeftPartIdx = 0;
    const TComDataCU* aboveLeft = getAboveLeftNeighbour(aboveLeftPartIdx, m_uiAbsIdxInCtu + absPartIdx);
    const bool isAvailableB2 = aboveLeft != nullptr && isDiffMergeRegion(xP - 1, yP - 1, xP, yP) &&
                               aboveLeft->isInter(aboveLeftPartIdx);
    if (isAvailableB2 && (!isAvailableA1 || !left->sameMotionAs(leftPartIdx, *aboveLeft, aboveLeftPartIdx)) &&
        (!isAvailableB1 || !above->sameMotionAs(abovePartIdx, *aboveLeft, aboveLeftPartIdx)) &&
        addSpatial(aboveLeft, aboveLeftPartIdx))
    {
      return;
    }
  }

  // Temporal candidate with reference index 0: bottom-right position, else the centre.
  if (slice->getEnableTMVPFlag())
  {
    uint32_t colCtuRsAddr = 0;
    uint32_t colPartIdx = 0;
    const bool hasBottomRight = xCollocatedBottomRight(puIdx, colCtuRsAddr, colPartIdx);
    const uint32_t centerPartIdx = xPuCenterIdx(puIdx);
    uint8_t dir = 0;
    for (RefPicList list : {REF_PIC_LIST_0, REF_PIC_LIST_1})
    {
      if (list == REF_PIC_LIST_1 && !isInterB)
      {
        break;
      }
      TComMotionVector colMv;
      // The fallback to the centre is decided for each list separately, so list 0 may use the
      // bottom-right position while list 1 uses the centre. Both results go into the same slot,
      // and count advances only after the loop.
      const bool exists = (hasBottomRight && xGetCollocatedMv(list, colCtuRsAddr, colPartIdx, colMv, 0)) ||
                          xGetCollocatedMv(list, m_uiCtuRsAddr, centerPartIdx, colMv, 0);
      if (exists)
      {
        dir |= static_cast<uint8_t>(1 << list);
        mvFieldNeighbours[2 * count + list].setMvAndRef(colMv, 0);
      }
    }
    if (dir != 0)
    {
      interDirNeighbours[count] = dir;
      candIsInter[count] = true;
      count++;
      if (count == maxNumMergeCand)
      {
        return;
      }
    }
  }

  // Combined bi-predictive candidates from pairs of the candidates so far.
  if (isInterB)
  {
    // Fixed before the loop so that combined candidates do not become sources for further ones. A
    // full list has already returned, and with zero or one candidate the product is 0 and no pair
    // is tried; four candidates use up the 12 table entries.
    const uint32_t cutoff = count;
    for (uint32_t idx = 0; idx < cutoff * (cutoff - 1) && count != maxNumMergeCand; idx++)
    {
      TCOM_ASSERT(idx<NUM_PRIORITY_LIST);
      const int i = g_auiCombinedMergeL0Idx[idx];
      const int j = g_auiCombinedMergeL1Idx[idx];
      if (candIsInter[i] && candIsInter[j] && (interDirNeighbours[i] & 0x1) != 0 && (interDirNeighbours[j] & 0x2) != 0)
      {
        candIsInter[count] = true;
        interDirNeighbours[count] = 3;
        // Both references point to slots below cutoff, so writing slot count cannot change them.
        const TComMvAndRef& l0 = mvFieldNeighbours[i << 1];
        const TComMvAndRef& l1 = mvFieldNeighbours[(j << 1) + 1];
        mvFieldNeighbours[count << 1].setMvAndRef(l0.getMv(), l0.getRefIdx());
        mvFieldNeighbours[(count << 1) + 1].setMvAndRef(l1.getMv(), l1.getRefIdx());
        // Compared by picture order count because the two lists may hold the same picture under
        // different indices.
        const int refPocL0 = slice->getRefPOC(REF_PIC_LIST_0, l0.getRefIdx());
        const int refPocL1 = slice->getRefPOC(REF_PIC_LIST_1, l1.getRefIdx());
        if (refPocL0 == refPocL1 && l0.getMv() == l1.getMv())
        {
          candIsInter[count] = false; // the same motion twice: the slot is reused
        }
        else
        {
          count++;
        }
      }
    }
    if (count == maxNumMergeCand)
    {
      return;
    }
  }

  // Zero candidates with increasing reference indices.
  const int numRefIdx = isInterB ? std::min(slice->getNumRefIdx(REF_PIC_LIST_0), slice->getNumRefIdx(REF_PIC_LIST_1))
                                 : slice->getNumRefIdx(REF_PIC_LIST_0);
  // r runs once through the indices both lists can supply and then stays at 0, since refCount
  // stops rising. With two usable references the candidates get 0, 1, 0, 0 and so on. In a B slice
  // both entries of a slot are overwritten, including those of a discarded combined pair.
  int r = 0;
  int refCount = 0;
  while (count < maxNumMergeCand)
  {
    candIsInter[count] = true;
    interDirNeighbours[count] = 1;
    mvFieldNeighbours[count << 1].setMvAndRef(TComMotionVector(), r);
    if (isInterB)
    {
      interDirNeighbours[count] = 3;
      mvFieldNeighbours[(count << 1) + 1].setMvAndRef(TComMotionVector(), r);
    }
    count++;
    if (refCount == numRefIdx - 1)
    {
      r = 0;
    }
    else
    {
      r++;
      refCount++;
    }
  }
  numValidMergeCand = static_cast<int>(count);
}

const TComDataCU* TComDataCU::xMvpNeighbour(uint32_t& neighbourPartIdx, uint32_t partUnitIdx,
                                            MvpNeighbourDir dir) const
{
  switch (dir)
  {
  case MVP_NEIGHBOUR_LEFT:
    return getLeftNeighbour(neighbourPartIdx, partUnitIdx);
  case MVP_NEIGHBOUR_ABOVE:
    return getAboveNeighbour(neighbourPartIdx, partUnitIdx);
  case MVP_NEIGHBOUR_ABOVE_RIGHT:
    return getAboveRightNeighbour(neighbourPartIdx, partUnitIdx, 1);
  case MVP_NEIGHBOUR_BELOW_LEFT:
    return getBelowLeftNeighbour(neighbourPartIdx, partUnitIdx, 1);
  case MVP_NEIGHBOUR_ABOVE_LEFT:
    return getAboveLeftNeighbour(neighbourPartIdx, partUnitIdx);
  }
  TCOM_ASSERT(0);
  return nullptr;
}

// Accepts a neighbour's vector only if it points to the very picture wanted, so no scaling is
// needed. The wanted list is tried before the other one, and at most one vector is added.
bool TComDataCU::xAddSpatialMvpCandidate(TComAmvpCandidates& info, RefPicList refPicList, int refIdx,
                                         uint32_t partUnitIdx, MvpNeighbourDir dir) const
{
  uint32_t neighbourPartIdx = 0;
  const TComDataCU* neighbour = xMvpNeighbour(neighbourPartIdx, partUnitIdx, dir);
  if (neighbour == nullptr)
  {
    return false;
  }
  const int currRefPoc = getSlice()->getRefPic(refPicList, refIdx)->getPOC();
  for (RefPicList list : {refPicList, otherList(refPicList)})
  {
    const int neighbourRefIdx = neighbour->getCUMvField(list).getRefIdx(neighbourPartIdx);
    // The neighbour's index is resolved through its own slice, since the same index may mean
    // another picture in a different slice. Comparing order counts also finds the picture in the
    // opposite list.
    if (neighbourRefIdx >= 0 && currRefPoc == neighbour->getSlice()->getRefPOC(list, neighbourRefIdx))
    {
      info.m_acMvCand[info.m_iNumCand++] = neighbour->getCUMvField(list).getMv(neighbourPartIdx);
      return true;
    }
  }
  return false;
}

bool TComDataCU::xAddScaledSpatialMvpCandidate(TComAmvpCandidates& info, RefPicList refPicList, int refIdx,
                                               uint32_t partUnitIdx, MvpNeighbourDir dir) const
{
  uint32_t neighbourPartIdx = 0;
  const TComDataCU* neighbour = xMvpNeighbour(neighbourPartIdx, partUnitIdx, dir);
  if (neighbour == nullptr)
  {
    return false;
  }
  const TComPic* currRefPic = getSlice()->getRefPic(refPicList, refIdx);
  const bool isCurrRefLongTerm = currRefPic->getIsLongTerm();
  for (RefPicList list : {refPicList, otherList(refPicList)})
  {
    const int neighbourRefIdx = neighbour->getCUMvField(list).getRefIdx(neighbourPartIdx);
    // Skips an unused list and a reference whose long-term status differs from the target's; the
    // other list may still qualify.
    if (neighbourRefIdx < 0 || neighbour->getSlice()->getRefPic(list, neighbourRefIdx)->getIsLongTerm() != isCurrRefLongTerm)
    {
      continue;
    }
    TComMotionVector mv = neighbour->getCUMvField(list).getMv(neighbourPartIdx);
    if (!isCurrRefLongTerm)
    {
      const int currPoc = getSlice()->getPOC();
      // Both vectors start in the current picture, so its order count is passed twice. At POC 8
      // with target reference 4 and neighbour reference 0 the distances are 4 and 8, and the
      // vector is halved.
      const int scale = xDistanceScaleFactor(currPoc, currRefPic->getPOC(), currPoc,
                                             neighbour->getSlice()->getRefPOC(list, neighbourRefIdx));
      if (scale != 4096)
      {
        mv = mv.scaled(scale);
      }
    }
    info.m_acMvCand[info.m_iNumCand++] = mv;
    return true;
  }
  return false;
}

// The left group and the above group supply up to two spatial vectors, a duplicate is removed,
// then the temporal vector and zero vectors fill the list. Unlike merging, the corners here come
// from puIdx and the shape at partition 0.
void TComDataCU::buildAmvpCandidates(uint32_t puIdx, uint32_t /*partAddr: the PU comes from puIdx*/,
                                     RefPicList refPicList, int refIdx, TComAmvpCandidates& info) const
{
  info.m_iNumCand = 0;
  if (refIdx < 0)
  {
    return;
  }

  uint32_t partIdxLT = 0;
  uint32_t partIdxRT = 0;
  derivePuTopCorners(puIdx, partIdxLT, partIdxRT);
  const uint32_t partIdxLB = derivePuBottomLeft(puIdx);

  // isScaledFlagLX: an inter PU below-left or left (H.265 8.5.3.2.7).
  bool isScaledFlag = false;
  {
    uint32_t idx = 0;
    const TComDataCU* cu = getBelowLeftNeighbour(idx, partIdxLB);
    isScaledFlag = cu != nullptr && cu->isInter(idx);
    if (!isScaledFlag)
    {
      cu = getLeftNeighbour(idx, partIdxLB);
      isScaledFlag = cu != nullptr && cu->isInter(idx);
    }
  }

  // Each group adds its first usable neighbour.
  if (isScaledFlag && !xAddSpatialMvpCandidate(info, refPicList, refIdx, partIdxLB, MVP_NEIGHBOUR_BELOW_LEFT) &&
      !xAddSpatialMvpCandidate(info, refPicList, refIdx, partIdxLB, MVP_NEIGHBOUR_LEFT) &&
      !xAddScaledSpatialMvpCandidate(info, refPicList, refIdx, partIdxLB, MVP_NEIGHBOUR_BELOW_LEFT))
  {
    // Last of four attempts. Unscaled matches from both left neighbours go before any scaled one,
    // and the chain stops at the first success, so this group adds one vector at most.
    xAddScaledSpatialMvpCandidate(info, refPicList, refIdx, partIdxLB, MVP_NEIGHBOUR_LEFT);
  }

  if (!xAddSpatialMvpCandidate(info, refPicList, refIdx, partIdxRT, MVP_NEIGHBOUR_ABOVE_RIGHT) &&
      !xAddSpatialMvpCandidate(info, refPicList, refIdx, partIdxRT, MVP_NEIGHBOUR_ABOVE))
  {
    xAddSpatialMvpCandidate(info, refPicList, refIdx, partIdxLT, MVP_NEIGHBOUR_ABOVE_LEFT);
  }

  // Without a left candidate the above group may add a scaled vector as well.
  if (!isScaledFlag && !xAddScaledSpatialMvpCandidate(info, refPicList, refIdx, partIdxRT, MVP_NEIGHBOUR_ABOVE_RIGHT) &&
      !xAddScaledSpatialMvpCandidate(info, refPicList, refIdx, partIdxRT, MVP_NEIGHBOUR_ABOVE))
  {
    // May run after the unscaled search above has already added a vector. The scaled search also
    // accepts a neighbour at equal distance, so it can deliver the same vector again, which the
    // next test removes.
    xAddScaledSpatialMvpCandidate(info, refPicList, refIdx, partIdxLT, MVP_NEIGHBOUR_ABOVE_LEFT);
  }

  // Must come before the temporal step: reducing the count to 1 frees the slot that the collocated
  // vector may take.
  if (info.m_iNumCand == 2 && info.m_acMvCand[0] == info.m_acMvCand[1])
  {
    info.m_iNumCand = 1;
  }

  if (info.m_iNumCand < AMVP_MAX_NUM_CANDS && getSlice()->getEnableTMVPFlag())
  {
    uint32_t colCtuRsAddr = 0;
    uint32_t colPartIdx = 0;
    TComMotionVector colMv;
    // The centre is tried when the bottom-right position is unavailable or has no usable motion.
    // The lookup is skipped altogether when two different spatial vectors exist.
    if ((xCollocatedBottomRight(puIdx, colCtuRsAddr, colPartIdx) &&
         xGetCollocatedMv(refPicList, colCtuRsAddr, colPartIdx, colMv, refIdx)) ||
        xGetCollocatedMv(refPicList, m_uiCtuRsAddr, xPuCenterIdx(puIdx), colMv, refIdx))
    {
      info.m_acMvCand[info.m_iNumCand++] = colMv;
    }
  }

  while (info.m_iNumCand < AMVP_MAX_NUM_CANDS)
  {
    info.m_acMvCand[info.m_iNumCand++] = TComMotionVector();
  }
}

void TComDataCU::clipMvToPicture(TComMotionVector& mv) const
{
  const TComSPS& sps = *getSlice()->getSPS();
  constexpr int mvShift = 2;
  constexpr int offset = 8;
  const int cuPelX = static_cast<int>(m_uiCUPelX);
  const int cuPelY = static_cast<int>(m_uiCUPelY);
  // The limits are in quarter samples relative to the CU, not the PU. For a picture 416 wide and a
  // CU at x = 64 the maximum is (416 + 8 - 64 - 1) x 4 = 1436.
  const int horMax = (sps.getPicWidthInLumaSamples() + offset - cuPelX - 1) * (1 << mvShift);
  // The CTU width is cast to int before negation, as an unsigned minus would wrap to a large
  // positive value. With a 64-wide CTU and x = 64 the minimum is (-64 - 8 - 64 + 1) x 4 = -540.
  const int horMin = (-static_cast<int>(sps.getMaxCUWidth()) - offset - cuPelX + 1) * (1 << mvShift);
  const int verMax = (sps.getPicHeightInLumaSamples() + offset - cuPelY - 1) * (1 << mvShift);
  const int verMin = (-static_cast<int>(sps.getMaxCUHeight()) - offset - cuPelY + 1) * (1 << mvShift);
  mv.setHor(std::min(horMax, std::max(horMin, mv.getHor())));
  mv.setVer(std::min(verMax, std::max(verMin, mv.getVer())));
}

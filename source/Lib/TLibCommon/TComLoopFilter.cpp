/*
 * Deblocks a reconstructed picture in place, first all vertical edges and then all horizontal
 * ones, CTU by CTU. Each coding unit marks its transform and prediction edges in a map per
 * direction, turns the marks into boundary strengths from 0 to 2, and filters luma where the
 * strength is not zero and chroma where it is 2. An edge is stored at the unit to its right or
 * below, called the Q side; the P side is the neighbour to the left or above. The maps cover one
 * CTU in z-order and are cleared for each, and they must have been allocated for the picture's
 * number of units before deblocking starts.
 */
#include "TLibCommon/TComLoopFilter.h"

#include "TLibCommon/CommonDef.h"
#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComDeblockKernels.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComQuantParams.h"
#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TComTU.h"

#include <algorithm>

namespace
{
constexpr int DEBLOCK_GRID = 8;  // luma and chroma edges lie on an 8x8 sample grid
constexpr int SEGMENT_LINES = 4; // luma decisions are taken per 4 lines
constexpr int CHROMA_QP_TABLE_LIMIT = 57;
constexpr int MAX_QP = 51;

// The deblocking controls of a slice as a decoder derives them from its header and PPS
// (H.265 7.4.7.1): without an override the PPS values hold, without control syntax none.
struct SliceDeblockParams
{
  // These defaults are what holds without control syntax: filtering on, with no offsets.
  bool disabled = false;
  // Both offsets are stored halved and doubled at the table lookup, so a value of 3 moves the
  // index by 6.
  int betaOffsetDiv2 = 0;
  int tcOffsetDiv2 = 0;
  bool acrossSlices = false;
};

SliceDeblockParams deblockParamsOf(const TComSlice& slice)
{
  const TComPPS& pps = *slice.getPPS();
  const bool controlPresent = pps.getDeblockingFilterControlPresentFlag();
  SliceDeblockParams params;
  // The slice's own values count only if the PPS both carries control syntax and permits
  // overriding.
  if (controlPresent && pps.getDeblockingFilterOverrideEnabledFlag() && slice.getDeblockingFilterOverrideFlag())
  {
    params.disabled = slice.getDeblockingFilterDisable();
    params.betaOffsetDiv2 = slice.getDeblockingFilterBetaOffsetDiv2();
    params.tcOffsetDiv2 = slice.getDeblockingFilterTcOffsetDiv2();
  }
  else if (controlPresent)
  {
    params.disabled = pps.getPPSDeblockingFilterDisabledFlag();
    params.betaOffsetDiv2 = pps.getDeblockingFilterBetaOffsetDiv2();
    params.tcOffsetDiv2 = pps.getDeblockingFilterTcOffsetDiv2();
  }
  // The slice flag is coded only when the PPS allows crossing slices.
  params.acrossSlices = pps.getLoopFilterAcrossSlicesEnabledFlag() && slice.getLFCrossSliceBoundaryFlag();
  return params;
}

// Picture column of a unit. The position table goes by raster index, so the z-order index is
// converted first.
uint32_t lumaPosX(const TComDataCU* ctu, uint32_t absZIdx)
{
  return ctu->getCUPelX() + g_auiRasterToLumaPosX[g_auiZOrderToRaster[absZIdx]];
}

uint32_t lumaPosY(const TComDataCU* ctu, uint32_t absZIdx)
{
  return ctu->getCUPelY() + g_auiRasterToLumaPosY[g_auiZOrderToRaster[absZIdx]];
}

// A side whose samples the filter must leave: PCM without loop filtering, or lossless.
bool sideUntouched(const TComDataCU* cu, uint32_t idx, bool pcmUnfiltered)
{
  return (pcmUnfiltered && cu->getIPCMFlag(idx)) || cu->isLossless(idx);
}

// One component is enough, and the two are not added up: 3 against 7 differs, 3 against 6 in both
// components does not.
bool mvDiffers(const TComMotionVector& a, const TComMotionVector& b)
{
  return std::abs(a.getHor() - b.getHor()) >= 4 || std::abs(a.getVer() - b.getVer()) >= 4; // quarter samples
}

// The reference picture of one list of a partition and its vector, zero without a reference.
struct SideMotion
{
  const TComPic* refPic = nullptr;
  TComMotionVector mv;
};

SideMotion motionOf(const TComDataCU* cu, uint32_t idx, RefPicList list)
{
  SideMotion motion;
  const int refIdx = cu->getCUMvField(list).getRefIdx(idx);
  if (refIdx >= 0)
  {
    motion.refPic = cu->getSlice()->getRefPic(list, refIdx);
  }
  // The vector is read only with a reference. Two unused lists therefore compare as equal in
  // picture and motion, and a leftover vector cannot raise the strength.
  if (motion.refPic != nullptr)
  {
    motion.mv = cu->getCUMvField(list).getMv(idx);
  }
  return motion;
}

// Luma QP of the edge (H.265 8.7.2.5.3).
int averageQp(const TComDataCU* cuP, uint32_t idxP, const TComDataCU* cuQ, uint32_t idxQ)
{
  // The average rounds up: 30 and 33 give 32.
  return (cuP->getQP(idxP) + cuQ->getQP(idxQ) + 1) >> 1;
}

// QpC of the chroma edge from qPi (H.265 8.7.2.5.5, Table 8-10 for 4:2:0).
int chromaEdgeQp(int qPi, ChromaFormatIdc chromaFormat)
{
  // The mapping is asked only for 0 to 57. Beyond that, 60 becomes 54 in 4:2:0 and 51 in other
  // formats, and negative values pass unchanged; the tc lookup clips its index later.
  if (qPi > CHROMA_QP_TABLE_LIMIT)
  {
    return chromaFormat == CHROMA_420 ? qPi - 6 : MAX_QP;
  }
  return qPi >= 0 ? mapChromaQp(qPi, chromaFormat) : qPi;
}
} // namespace

void TComLoopFilter::allocateEdgeMaps(uint32_t maxTotalDepth)
{
  releaseEdgeMaps();
  // Each depth level splits a unit into four, so a total depth of 4 gives 256 units, 16 to a side.
  m_uiUnitsPerCtu = 1u << (2 * maxTotalDepth);
  for (int dir = 0; dir < NUM_EDGE_DIRECTIONS; dir++)
  {
    m_apucEdgeBs[dir].assign(m_uiUnitsPerCtu, 0);
    m_apbEdgeMarked[dir].assign(m_uiUnitsPerCtu, 0);
  }
}

void TComLoopFilter::releaseEdgeMaps()
{
  for (int dir = 0; dir < NUM_EDGE_DIRECTIONS; dir++)
  {
    // Assigning a new vector gives the storage back, where clear() would keep the capacity.
    m_apucEdgeBs[dir] = std::vector<uint8_t>();
    m_apbEdgeMarked[dir] = std::vector<uint8_t>();
  }
}

void TComLoopFilter::deblockPicture(TComPic* pic)
{
  // The maps are indexed by the picture's unit numbers, so a different CTU partitioning would read
  // and write outside them.
  TCOM_ASSERT(m_uiUnitsPerCtu == pic->getNumPartitionsInCtu());
  // The horizontal pass must see samples already filtered across every vertical edge. Doing both
  // directions CTU by CTU would break this, because the next CTU's left edge still changes samples
  // of the current one.
  for (EdgeDirection dir : {EDGE_DIR_VERTICAL, EDGE_DIR_HORIZONTAL})
  {
    for (uint32_t ctuRsAddr = 0; ctuRsAddr < pic->getNumberOfCtusInFrame(); ctuRsAddr++)
    {
      // Units outside the picture are not visited and inner edges without a mark are not written,
      // so marks left from the previous CTU would otherwise be filtered here.
      std::fill(m_apucEdgeBs[dir].begin(), m_apucEdgeBs[dir].end(), 0);
      std::fill(m_apbEdgeMarked[dir].begin(), m_apbEdgeMarked[dir].end(), 0);
      xDeblockCodingUnit(pic->getCtu(ctuRsAddr), 0, 0, dir);
    }
  }
}

// Walks the coding quadtree down to the coding units, then marks, rates and filters the edges of
// each one in a single direction.
void TComLoopFilter::xDeblockCodingUnit(TComDataCU* ctu, uint32_t absZIdx, uint32_t depth, EdgeDirection dir)
{
  const TComPic* pic = ctu->getPic();
  if (pic == nullptr || ctu->getPartitionSize()[absZIdx] == NUMBER_OF_PART_SIZES)
  {
    return;
  }
  const TComSPS& sps = pic->getSps();
  // A stored depth greater than the current one means that this block is split further.
  if (ctu->getDepth(absZIdx) > depth)
  {
    // Units in one of the four sub-blocks: of 256 units, 64 at depth 0 and 16 at depth 1.
    const uint32_t quarter = m_uiUnitsPerCtu >> (2 * depth + 2);
    for (uint32_t k = 0; k < 4; k++)
    {
      const uint32_t subIdx = absZIdx + k * quarter;
      // A CTU across the right or bottom picture border has sub-blocks that lie wholly outside;
      // they hold nothing to filter.
      if (lumaPosX(ctu, subIdx) < uint32_t(sps.getPicWidthInLumaSamples()) &&
          lumaPosY(ctu, subIdx) < uint32_t(sps.getPicHeightInLumaSamples()))
      {
        xDeblockCodingUnit(ctu, subIdx, depth + 1, dir);
      }
    }
    return;
  }

  // The order of these three calls matters. The first sets the flags that the other two read.
  // Transform marking also marks the unit's left and top borders whenever the slice is filtered,
  // and prediction marking then replaces those with the real availability. Reversed, a border
  // without a neighbour would stay marked and trip the assertion in xComputeBoundaryStrength.
  xDeriveCuEdgeAvailability(ctu, absZIdx);
  xMarkTransformEdges(TComTU(ctu, absZIdx, depth));
  xMarkPredictionEdges(ctu, absZIdx);

  const uint32_t unitSize = uint32_t(ctu->getUnitSize());
  // The units of a coding unit are consecutive in z-order, so one run of indices covers them.
  const uint32_t cuUnits = m_uiUnitsPerCtu >> (2 * depth);
  for (uint32_t unit = absZIdx; unit < absZIdx + cuUnits; unit++)
  {
    // With 4-sample units only even columns (vertical) or rows (horizontal) are on the grid.
    const bool onGrid = unitSize != 4 || (dir == EDGE_DIR_VERTICAL ? unit % 2 == 0 : unit % 4 < 2);
    // Bit 0 of a z-order index is the parity of the column and bit 1 that of the row: units 0 and
    // 2 lie in an even column, 0 and 1 in an even row.
    if (m_apbEdgeMarked[dir][unit] != 0 && onGrid)
    {
      // Until this point the entry only says whether the unit lies on a transform edge or coding
      // unit border. The strength replaces it in place, which works because the calculation reads
      // no entry but its own.
      m_apucEdgeBs[dir][unit] = xComputeBoundaryStrength(ctu, dir, unit);
    }
  }

  const uint32_t unitsAcross = pic->getNumPartInCtuWidth() >> depth;
  // Units of 4 samples give a step of 2, so off-grid entries are never read; units of 16 would
  // give 0, hence the lower limit of 1.
  const uint32_t edgeStep = std::max(1u, DEBLOCK_GRID / unitSize);
  for (uint32_t edgeIdx = 0; edgeIdx < unitsAcross; edgeIdx += edgeStep)
  {
    xDeblockLumaAlongEdge(ctu, absZIdx, depth, dir, edgeIdx);
    if (sps.getChromaFormatIdc() != CHROMA_400)
    {
      xDeblockChromaAlongEdge(ctu, absZIdx, depth, dir, edgeIdx);
    }
  }
}

// Sets the flags for one coding unit; they hold until the next call. The slice of the current
// unit, the Q side, decides about its left and top edges, so a neighbour with deblocking disabled
// can still be changed across a shared edge.
void TComLoopFilter::xDeriveCuEdgeAvailability(const TComDataCU* ctu, uint32_t absZIdx)
{
  const SliceDeblockParams params = deblockParamsOf(*ctu->getSlice());
  // In a disabled slice all three flags become false, so every edge of the unit is left unmarked.
  m_cEdgeFlags.bFilterInner = !params.disabled;
  uint32_t idx = 0;
  // Column 0 has no left neighbour. The index that the call returns is not used here, only whether
  // a neighbour exists under the slice and tile limits.
  m_cEdgeFlags.bFilterLeft = lumaPosX(ctu, absZIdx) > 0 && m_cEdgeFlags.bFilterInner &&
                             ctu->getLeftNeighbour(idx, absZIdx, !params.acrossSlices, !m_bAcrossTiles) != nullptr;
  m_cEdgeFlags.bFilterTop =
      lumaPosY(ctu, absZIdx) > 0 && m_cEdgeFlags.bFilterInner &&
      ctu->getAboveNeighbour(idx, absZIdx, !params.acrossSlices, false, !m_bAcrossTiles) != nullptr;
}

void TComLoopFilter::xMarkTransformEdges(const TComTU& tu)
{
  const TComDataCU* cu = tu.getCu();
  // Descends until the depth reaches the one stored for the unit, so only the leaves of the
  // transform tree mark edges.
  if (tu.getTransformDepth(COMPONENT_Y) < cu->getTransformIdx(tu.getTuAbsPartIdx(COMPONENT_Y)))
  {
    TComTUIterator child(tu, false);
    do
    {
      xMarkTransformEdges(child);
    } while (child.advance(tu));
    return;
  }

  const TComRect& rect = tu.getComponentRect(COMPONENT_Y);
  const uint32_t unitSize = uint32_t(cu->getUnitSize());
  const uint32_t widthInUnits = rect.width / unitSize;
  const uint32_t heightInUnits = rect.height / unitSize;
  // Marking the left and top of each leaf is enough, since its right and bottom edges are the left
  // and top of the leaves that follow. The rectangle moves the start from the coding unit's first
  // unit to the leaf.
  xMarkEdgeUnits(cu, tu.getCuPartIdx(), tu.getCuDepth(), EDGE_DIR_VERTICAL, 0, m_cEdgeFlags.bFilterInner, widthInUnits,
                 heightInUnits, &rect);
  xMarkEdgeUnits(cu, tu.getCuPartIdx(), tu.getCuDepth(), EDGE_DIR_HORIZONTAL, 0, m_cEdgeFlags.bFilterInner,
                 widthInUnits, heightInUnits, &rect);
}

void TComLoopFilter::xMarkPredictionEdges(const TComDataCU* ctu, uint32_t absZIdx)
{
  const uint32_t depth = ctu->getDepth(absZIdx);
  const uint32_t w = ctu->getPic()->getNumPartInCtuWidth() >> depth;
  const uint32_t h = ctu->getPic()->getNumPartInCtuHeight() >> depth;
  const bool inner = m_cEdgeFlags.bFilterInner;

  // Sizes of zero stand for the whole coding unit. These two calls overwrite what the transform
  // leaves wrote on its outer borders.
  xMarkEdgeUnits(ctu, absZIdx, depth, EDGE_DIR_VERTICAL, 0, m_cEdgeFlags.bFilterLeft, 0, 0);
  xMarkEdgeUnits(ctu, absZIdx, depth, EDGE_DIR_HORIZONTAL, 0, m_cEdgeFlags.bFilterTop, 0, 0);

  switch (ctu->getPartitionSize(absZIdx))
  {
  case SIZE_2NxN: xMarkEdgeUnits(ctu, absZIdx, depth, EDGE_DIR_HORIZONTAL, h / 2, inner, 0, 0); break;
  case SIZE_Nx2N: xMarkEdgeUnits(ctu, absZIdx, depth, EDGE_DIR_VERTICAL, w / 2, inner, 0, 0); break;
  case SIZE_NxN:
    xMarkEdgeUnits(ctu, absZIdx, depth, EDGE_DIR_VERTICAL, w / 2, inner, 0, 0);
    xMarkEdgeUnits(ctu, absZIdx, depth, EDGE_DIR_HORIZONTAL, h / 2, inner, 0, 0);
    break;
  // The asymmetric splits lie a quarter in from one side. A 32x32 unit with 4-sample units has h =
  // 8, so the edge is at 2 or 6, which is 8 or 24 samples down. In a 16x16 unit it falls at 4 or
  // 12 samples, off the grid, and is not filtered.
  case SIZE_2NxnU: xMarkEdgeUnits(ctu, absZIdx, depth, EDGE_DIR_HORIZONTAL, h / 4, inner, 0, 0); break;
  case SIZE_2NxnD: xMarkEdgeUnits(ctu, absZIdx, depth, EDGE_DIR_HORIZONTAL, h - h / 4, inner, 0, 0); break;
  case SIZE_nLx2N: xMarkEdgeUnits(ctu, absZIdx, depth, EDGE_DIR_VERTICAL, w / 4, inner, 0, 0); break;
  case SIZE_nRx2N: xMarkEdgeUnits(ctu, absZIdx, depth, EDGE_DIR_VERTICAL, w - w / 4, inner, 0, 0); break;
  default: break;
  }
}

// Sets or clears the mark of each unit along one edge. A width or height of zero is replaced by
// that of the coding unit, and edgeIdx counts units from the start of the block, or of rect if one
// is given.
void TComLoopFilter::xMarkEdgeUnits(const TComDataCU* ctu, uint32_t absZIdx, uint32_t depth, EdgeDirection dir,
                                    uint32_t edgeIdx, bool value, uint32_t widthInUnits, uint32_t heightInUnits,
                                    const TComRect* rect)
{
  const uint32_t uiWidthInBaseUnits = widthInUnits > 0 ? widthInUnits : ctu->getPic()->getNumPartInCtuWidth() >> depth;
  const uint32_t uiHeightInBaseUnits =
      heightInUnits > 0 ? heightInUnits : ctu->getPic()->getNumPartInCtuHeight() >> depth;
  const uint32_t uiNumElem = dir == EDGE_DIR_VERTICAL ? uiHeightInBaseUnits : uiWidthInBaseUnits;
  TCOM_ASSERT(uiNumElem > 0);
  TCOM_ASSERT(uiWidthInBaseUnits > 0);
  TCOM_ASSERT(uiHeightInBaseUnits > 0);
  for (uint32_t i = 0; i < uiNumElem; i++)
  {
    const uint32_t unit = xEdgeUnitIndex(ctu, absZIdx, dir, edgeIdx, i, rect);
    m_apbEdgeMarked[dir][unit] = value ? 1 : 0;
    // Transform edges and coding unit borders come in with index 0, prediction edges inside the
    // unit with a higher one. Only the former write the strength map, so an inner prediction edge
    // has a nonzero entry there only if it is a transform edge too.
    if (edgeIdx == 0)
    {
      m_apucEdgeBs[dir][unit] = value ? 1 : 0;
    }
  }
}

uint32_t TComLoopFilter::xEdgeUnitIndex(const TComDataCU* ctu, uint32_t absZIdx, EdgeDirection dir, uint32_t edgeIdx,
                                        uint32_t unitIdx, const TComRect* rect) const
{
  const uint32_t unitsPerRow = ctu->getPic()->getNumPartInCtuWidth();
  // Neighbours along an edge are not consecutive in z-order, so the steps are taken in raster
  // order and converted back at the end.
  uint32_t raster = g_auiZOrderToRaster[absZIdx];
  if (rect != nullptr)
  {
    const uint32_t unitSize = uint32_t(ctu->getUnitSize());
    raster += rect->x0 / unitSize + unitsPerRow * (rect->y0 / unitSize);
  }
  // With 16 units per row, unit 3 of vertical edge 2 is 3 x 16 + 2 = 50 units further on; for a
  // horizontal edge it is 2 x 16 + 3 = 35.
  raster += dir == EDGE_DIR_VERTICAL ? unitIdx * unitsPerRow + edgeIdx : edgeIdx * unitsPerRow + unitIdx;
  return g_auiRasterToZOrder[raster];
}

// Finds the P side of an edge and returns its index in neighbourIdx. The slice and tile limits
// equal those of xDeriveCuEdgeAvailability, which is why callers can assert a neighbour for a
// marked border.
const TComDataCU* TComLoopFilter::xEdgeNeighbour(const TComDataCU* ctu, EdgeDirection dir, uint32_t unitZIdx,
                                                 uint32_t& neighbourIdx) const
{
  const SliceDeblockParams params = deblockParamsOf(*ctu->getSlice());
  return dir == EDGE_DIR_VERTICAL
             ? ctu->getLeftNeighbour(neighbourIdx, unitZIdx, !params.acrossSlices, !m_bAcrossTiles)
             : ctu->getAboveNeighbour(neighbourIdx, unitZIdx, !params.acrossSlices, false, !m_bAcrossTiles);
}

uint8_t TComLoopFilter::xComputeBoundaryStrength(const TComDataCU* ctu, EdgeDirection dir, uint32_t unitZIdx) const
{
  uint32_t idxP = 0;
  const TComDataCU* cuP = xEdgeNeighbour(ctu, dir, unitZIdx, idxP);
  TCOM_ASSERT(cuP != nullptr);
  const uint32_t idxQ = unitZIdx;

  // Intra coding on either side decides at once, and 2 is the only strength that lets chroma be
  // filtered.
  if (cuP->isIntra(idxP) || ctu->isIntra(idxQ))
  {
    return 2;
  }
  // Coefficients count only on a transform edge or coding unit border, which the entry still
  // records here. A prediction edge inside a transform block goes on to the motion tests even if
  // the block has coefficients.
  if (m_apucEdgeBs[dir][idxQ] != 0 && (ctu->getCbf(idxQ, COMPONENT_Y, ctu->getTransformIdx(idxQ)) != 0 ||
                                       cuP->getCbf(idxP, COMPONENT_Y, cuP->getTransformIdx(idxP)) != 0))
  {
    return 1;
  }

  // Without a B slice on either side only list 0 can be in use, so one comparison settles it.
  if (!ctu->getSlice()->isInterB() && !cuP->getSlice()->isInterB())
  {
    const SideMotion p0 = motionOf(cuP, idxP, REF_PIC_LIST_0);
    const SideMotion q0 = motionOf(ctu, idxQ, REF_PIC_LIST_0);
    return (p0.refPic != q0.refPic || mvDiffers(p0.mv, q0.mv)) ? 1 : 0;
  }

  const SideMotion p0 = motionOf(cuP, idxP, REF_PIC_LIST_0);
  const SideMotion p1 = motionOf(cuP, idxP, REF_PIC_LIST_1);
  const SideMotion q0 = motionOf(ctu, idxQ, REF_PIC_LIST_0);
  const SideMotion q1 = motionOf(ctu, idxQ, REF_PIC_LIST_1);
  // The lists themselves do not matter, only the pictures: P using A then B matches Q using B then
  // A through the crossed pairing. An unused list takes part as a null picture.
  const bool straight = p0.refPic == q0.refPic && p1.refPic == q1.refPic;
  const bool crossed = p0.refPic == q1.refPic && p1.refPic == q0.refPic;
  if (!straight && !crossed)
  {
    return 1;
  }
  const bool straightDiffers = mvDiffers(p0.mv, q0.mv) || mvDiffers(p1.mv, q1.mv);
  const bool crossedDiffers = mvDiffers(p0.mv, q1.mv) || mvDiffers(p1.mv, q0.mv);
  // With two different pictures exactly one pairing fits, and only its vectors are compared.
  if (p0.refPic != p1.refPic)
  {
    return (p0.refPic == q0.refPic ? straightDiffers : crossedDiffers) ? 1 : 0;
  }
  // All four references are the same picture here, so both pairings are valid; the edge gets
  // strength 1 only if neither has close vectors.
  return (straightDiffers && crossedDiffers) ? 1 : 0;
}

void TComLoopFilter::xDeblockLumaAlongEdge(TComDataCU* ctu, uint32_t absZIdx, uint32_t depth, EdgeDirection dir,
                                           uint32_t edgeIdx)
{
  TComPic* pic = ctu->getPic();
  const TComSPS& sps = pic->getSps();
  const TComPPS& pps = pic->getPps();
  TComPicYuv* rec = pic->getReconstructionYuv();
  const int stride = rec->getStride(COMPONENT_Y);
  const int unitSize = ctu->getUnitSize();
  // The offset steps across the edge from P to Q, lineStep along it to the next line; swapping the
  // two is all that separates the directions.
  const int offset = dir == EDGE_DIR_VERTICAL ? 1 : stride;
  const int lineStep = dir == EDGE_DIR_VERTICAL ? stride : 1;
  Sample* edgeStart = rec->getPartOrigin(COMPONENT_Y, int(ctu->getCtuRsAddr()), int(absZIdx)) +
                      int(edgeIdx) * unitSize * (dir == EDGE_DIR_VERTICAL ? 1 : stride);

  const SliceDeblockParams params = deblockParamsOf(*ctu->getSlice());
  const int bitDepth = sps.getBitDepth(CHANNEL_LUMA);
  const bool pcmUnfiltered = sps.getUsePCM() && sps.getPCMFilterDisableFlag();
  const bool mayBeUntouched = pcmUnfiltered || pps.getTransquantBypassEnabledFlag();
  // Coding units are square, so the width serves for both directions.
  const uint32_t unitsAlong = pic->getNumPartInCtuWidth() >> depth;
  // A unit of 8 samples holds two segments that are decided separately, a unit of 4 just one.
  const int segments = std::max(1, unitSize / SEGMENT_LINES);

  for (uint32_t i = 0; i < unitsAlong; i++)
  {
    const uint32_t idxQ = xEdgeUnitIndex(ctu, absZIdx, dir, edgeIdx, i);
    const int bs = m_apucEdgeBs[dir][idxQ];
    if (bs == 0)
    {
      continue;
    }
    uint32_t idxP = 0;
    const TComDataCU* cuP = xEdgeNeighbour(ctu, dir, idxQ, idxP);
    TCOM_ASSERT(cuP != nullptr);
    const int qp = averageQp(cuP, idxP, ctu, idxQ);
    // Strength 2 moves the index up by 2: QP 32 without an offset reads entry 34. Offsets can push
    // the index past either end of the table, hence the clip. The entries are for 8-bit samples,
    // so 10-bit video multiplies them by 4.
    const int tc =
        int(g_aucDeblockTc[Clip3(0, DEBLOCK_TC_TABLE_SIZE - 1, qp + 2 * (bs - 1) + 2 * params.tcOffsetDiv2)]) *
        (1 << (bitDepth - 8));
    const int beta = int(g_aucDeblockBeta[Clip3(0, DEBLOCK_BETA_TABLE_SIZE - 1, qp + 2 * params.betaOffsetDiv2)]) *
                     (1 << (bitDepth - 8));
    // About 3/16 of beta: 64 gives 96 >> 3 = 12.
    const int sideThreshold = (beta + (beta >> 1)) >> 3;
    const bool untouchedP = mayBeUntouched && sideUntouched(cuP, idxP, pcmUnfiltered);
    const bool untouchedQ = mayBeUntouched && sideUntouched(ctu, idxQ, pcmUnfiltered);

    for (int seg = 0; seg < segments; seg++)
    {
      Sample* line0 = edgeStart + (int(i) * unitSize + seg * SEGMENT_LINES) * lineStep;
      Sample* line3 = line0 + 3 * lineStep;
      const int dp0 = DeblockKernels::secondDerivativeP(line0, offset);
      const int dq0 = DeblockKernels::secondDerivativeQ(line0, offset);
      const int dp3 = DeblockKernels::secondDerivativeP(line3, offset);
      const int dq3 = DeblockKernels::secondDerivativeQ(line3, offset);
      const int d0 = dp0 + dq0;
      const int d3 = dp3 + dq3;
      // Too much activity around the edge suggests real detail, so the whole segment stays as it
      // is.
      if (d0 + d3 >= beta)
      {
        continue;
      }
      // Each side is judged by its own activity, so one may pass while the other does not.
      const bool dEp = dp0 + dp3 < sideThreshold;
      const bool dEq = dq0 + dq3 < sideThreshold;
      // Both outer lines must qualify; if one fails, all four lines get the normal filter.
      const bool strong = DeblockKernels::strongFilterAllowed(line0, offset, 2 * d0, beta, tc) &&
                          DeblockKernels::strongFilterAllowed(line3, offset, 2 * d3, beta, tc);
      // Filtering starts only after all decisions are made, because it changes the samples they
      // were read from.
      for (int line = 0; line < SEGMENT_LINES; line++)
      {
        m_pcKernels->deblock.filterLumaLine(line0 + line * lineStep, offset, tc, strong, untouchedP, untouchedQ, dEp,
                                            dEq, bitDepth);
      }
    }
  }
}

void TComLoopFilter::xDeblockChromaAlongEdge(TComDataCU* ctu, uint32_t absZIdx, uint32_t depth, EdgeDirection dir,
                                             uint32_t edgeIdx)
{
  TComPic* pic = ctu->getPic();
  const TComSPS& sps = pic->getSps();
  const TComPPS& pps = pic->getPps();
  TComPicYuv* rec = pic->getReconstructionYuv();
  const ChromaFormatIdc chromaFormat = rec->getChromaFormat();
  const int unitSize = ctu->getUnitSize();
  // In 4:2:0 a 4-sample luma unit covers 2x2 chroma samples; in 4:2:2 it covers 2 across and 4
  // down, so the grid test below differs by direction.
  const int unitW = unitSize >> componentScaleX(COMPONENT_Cb, chromaFormat);
  const int unitH = unitSize >> componentScaleY(COMPONENT_Cb, chromaFormat);

  // Chroma edges lie on the 8x8 grid of chroma samples.
  const uint32_t unitsPerRow = pic->getNumPartInCtuWidth();
  const uint32_t raster = g_auiZOrderToRaster[absZIdx];
  const int unitsAcrossEdge = dir == EDGE_DIR_VERTICAL ? unitW : unitH;
  if (unitsAcrossEdge < DEBLOCK_GRID)
  {
    // The position is counted from the CTU and not from the coding unit, since a small coding unit
    // may itself start off the chroma grid. With 2 chroma samples per unit only every fourth unit
    // passes, which is every 16 luma samples.
    const uint32_t posInUnits = (dir == EDGE_DIR_VERTICAL ? raster % unitsPerRow : raster / unitsPerRow) + edgeIdx;
    if (posInUnits % uint32_t(DEBLOCK_GRID / unitsAcrossEdge) != 0)
    {
      return;
    }
  }

  const int stride = rec->getStride(COMPONENT_Cb);
  const int offset = dir == EDGE_DIR_VERTICAL ? 1 : stride;
  const int lineStep = dir == EDGE_DIR_VERTICAL ? stride : 1;
  const int linesPerUnit = dir == EDGE_DIR_VERTICAL ? unitH : unitW;
  // Distance from the block's first chroma sample to the edge: columns for a vertical edge, whole
  // rows for a horizontal one.
  const int edgeShift = int(edgeIdx) * (dir == EDGE_DIR_VERTICAL ? unitW : unitH * stride);

  const SliceDeblockParams params = deblockParamsOf(*ctu->getSlice());
  const int bitDepth = sps.getBitDepth(CHANNEL_CHROMA);
  const bool pcmUnfiltered = sps.getUsePCM() && sps.getPCMFilterDisableFlag();
  const bool mayBeUntouched = pcmUnfiltered || pps.getTransquantBypassEnabledFlag();
  const uint32_t unitsAlong = unitsPerRow >> depth;

  for (uint32_t i = 0; i < unitsAlong; i++)
  {
    const uint32_t idxQ = xEdgeUnitIndex(ctu, absZIdx, dir, edgeIdx, i);
    const int bs = m_apucEdgeBs[dir][idxQ];
    // Only edges with an intra side pass, so bs - 1 is 1 below and the tc index always gains 2.
    if (bs < 2)
    {
      continue;
    }
    uint32_t idxP = 0;
    const TComDataCU* cuP = xEdgeNeighbour(ctu, dir, idxQ, idxP);
    TCOM_ASSERT(cuP != nullptr);
    const bool untouchedP = mayBeUntouched && sideUntouched(cuP, idxP, pcmUnfiltered);
    const bool untouchedQ = mayBeUntouched && sideUntouched(ctu, idxQ, pcmUnfiltered);

    for (ColourComponent comp : {COMPONENT_Cb, COMPONENT_Cr})
    {
      // The luma QPs are averaged first and the component's PPS offset is added after, so Cb and
      // Cr can end up with different tc values on the same edge.
      const int qPi = averageQp(cuP, idxP, ctu, idxQ) + pps.getQpOffset(comp);
      const int qpC = chromaEdgeQp(qPi, chromaFormat);
      const int tc =
          int(g_aucDeblockTc[Clip3(0, DEBLOCK_TC_TABLE_SIZE - 1, qpC + 2 * (bs - 1) + 2 * params.tcOffsetDiv2)]) *
          (1 << (bitDepth - 8));
      Sample* line0 = rec->getPartOrigin(comp, int(ctu->getCtuRsAddr()), int(absZIdx)) + edgeShift +
                      int(i) * linesPerUnit * lineStep;
      // Chroma has no activity test as luma does: each line of the unit goes to the filter with
      // the same tc.
      for (int line = 0; line < linesPerUnit; line++)
      {
        m_pcKernels->deblock.filterChromaLine(line0 + line * lineStep, offset, tc, untouchedP, untouchedQ, bitDepth);
      }
    }
  }
}

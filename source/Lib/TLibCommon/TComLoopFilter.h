// The deblocking filter of a reconstructed picture (H.265 8.7.2): transform and prediction
// edges on the 8x8 luma grid, their boundary strengths, the luma and chroma filter decisions.
// Vertical edges of the whole picture are filtered before any horizontal edge.
#pragma once

#include "TLibCommon/TComKernels.h"
#include "TLibCommon/TypeDef.h"

#include <cstdint>
#include <vector>

class TComDataCU;
class TComPic;
class TComTU;

enum EdgeDirection : int
{
  EDGE_DIR_VERTICAL = 0,   // the left edge of a unit
  EDGE_DIR_HORIZONTAL = 1, // the top edge of a unit
  NUM_EDGE_DIRECTIONS = 2
};

// Which edges of the current leaf CU may be filtered.
struct CuEdgeFlags
{
  bool bFilterInner = false;
  bool bFilterLeft = false;
  bool bFilterTop = false;
};

class TComLoopFilter
{
public:
  TComLoopFilter() = default;
  virtual ~TComLoopFilter() = default;
  TComLoopFilter(const TComLoopFilter&) = delete;
  TComLoopFilter& operator=(const TComLoopFilter&) = delete;

  // Maps of one byte per partition unit of a CTU split maxTotalDepth times.
  void allocateEdgeMaps(uint32_t maxTotalDepth);
  void releaseEdgeMaps();
  // Set from the PPS's loop_filter_across_tiles_enabled_flag before each picture.
  void setAcrossTilesEnabled(bool enabled) { m_bAcrossTiles = enabled; }

  // Deblocks the picture's reconstruction in place with each slice's deblocking parameters.
  void deblockPicture(TComPic* pic);
  // Line filters from table (the plain table until one is set); the table must outlive this.
  void setKernelTable(const TComKernelTable& table) { m_pcKernels = &table; }

private:
  const TComKernelTable* m_pcKernels = &plainKernelTable();
  void xDeblockCodingUnit(TComDataCU* ctu, uint32_t absZIdx, uint32_t depth, EdgeDirection dir);
  void xDeriveCuEdgeAvailability(const TComDataCU* ctu, uint32_t absZIdx);
  void xMarkTransformEdges(const TComTU& tu);
  void xMarkPredictionEdges(const TComDataCU* ctu, uint32_t absZIdx);
  // Writes value over edgeIdx (in units from the CU's or the rectangle's left or top) of the
  // CU at absZIdx; an extent of 0 units means the CU's size.
  void xMarkEdgeUnits(const TComDataCU* ctu, uint32_t absZIdx, uint32_t depth, EdgeDirection dir, uint32_t edgeIdx,
                      bool value, uint32_t widthInUnits, uint32_t heightInUnits, const TComRect* rect = nullptr);
  uint32_t xEdgeUnitIndex(const TComDataCU* ctu, uint32_t absZIdx, EdgeDirection dir, uint32_t edgeIdx,
                          uint32_t unitIdx, const TComRect* rect = nullptr) const;
  uint8_t xComputeBoundaryStrength(const TComDataCU* ctu, EdgeDirection dir, uint32_t unitZIdx) const;
  // The partition on the other side of the edge of unitZIdx.
  const TComDataCU* xEdgeNeighbour(const TComDataCU* ctu, EdgeDirection dir, uint32_t unitZIdx,
                                   uint32_t& neighbourIdx) const;
  void xDeblockLumaAlongEdge(TComDataCU* ctu, uint32_t absZIdx, uint32_t depth, EdgeDirection dir, uint32_t edgeIdx);
  void xDeblockChromaAlongEdge(TComDataCU* ctu, uint32_t absZIdx, uint32_t depth, EdgeDirection dir, uint32_t edgeIdx);

  uint32_t m_uiUnitsPerCtu = 0;
  // By direction and unit (z-order): the boundary strength 0..2; before it is computed, 1 on
  // units whose edge is a transform-unit edge that may be filtered.
  std::vector<uint8_t> m_apucEdgeBs[NUM_EDGE_DIRECTIONS];
  // By direction and unit: 1 when the unit's edge is a transform or prediction edge that may be
  // filtered.
  std::vector<uint8_t> m_apbEdgeMarked[NUM_EDGE_DIRECTIONS];
  CuEdgeFlags m_cEdgeFlags;
  bool m_bAcrossTiles = true;
};

// The CTU store of a picture: one coding-unit record per CTU, the slices, private copies of
// the parameter sets, the tile layout with the maps between CTU raster and tile-scan order,
// and the SAO parameters of every CTU.
#pragma once

#include "TLibCommon/CommonDef.h"
#include "TLibCommon/TComPPS.h"
#include "TLibCommon/TComSPS.h"
#include "TLibCommon/TComSaoParams.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <vector>

class TComDataCU;
class TComSlice;

// One tile; sizes and edges in CTUs.
class TComTile
{
public:
  TComTile() = default;
  virtual ~TComTile() = default;

  uint32_t getTileWidthInCtus() const { return m_tileWidthInCtus; }
  void setTileWidthInCtus(uint32_t width) { m_tileWidthInCtus = width; }
  uint32_t getTileHeightInCtus() const { return m_tileHeightInCtus; }
  void setTileHeightInCtus(uint32_t height) { m_tileHeightInCtus = height; }
  // Column of the tile's last CTU column.
  uint32_t getRightEdgeInCtus() const { return m_rightEdgeInCtus; }
  void setRightEdgeInCtus(uint32_t edge) { m_rightEdgeInCtus = edge; }
  // Row of the tile's last CTU row.
  uint32_t getBottomEdgeInCtus() const { return m_bottomEdgeInCtus; }
  void setBottomEdgeInCtus(uint32_t edge) { m_bottomEdgeInCtus = edge; }
  // Raster address of the tile's top-left CTU.
  uint32_t getFirstCtuRsAddr() const { return m_firstCtuRsAddr; }
  void setFirstCtuRsAddr(uint32_t ctuRsAddr) { m_firstCtuRsAddr = ctuRsAddr; }

private:
  uint32_t m_tileWidthInCtus = 0;
  uint32_t m_tileHeightInCtus = 0;
  uint32_t m_rightEdgeInCtus = 0;
  uint32_t m_bottomEdgeInCtus = 0;
  uint32_t m_firstCtuRsAddr = 0;
};

class TComPicSym
{
public:
  TComPicSym() = default;
  TComPicSym(const TComPicSym&) = delete;
  TComPicSym& operator=(const TComPicSym&) = delete;
  // Releases the containers only; owners call destroy first.
  ~TComPicSym() = default;

  // Copies the parameter sets, checks the CTU geometry and the tile layout (an unusable one
  // ends the process with an "Error: " message and status 1), makes the CTU records, one
  // slice, the SAO records and the scan maps.
  void create(const TComSPS& sps, const TComPPS& pps, uint32_t maxDepth);
  void destroy();

  // Appends a slice bound to the private parameter-set copies; from the second slice on it
  // takes the header of the slice before it and is then reset.
  void appendSlice();
  void deleteAllSlices();
  TComSlice* getSlice(uint32_t i) { return m_apSlices[i]; }
  const TComSlice* getSlice(uint32_t i) const { return m_apSlices[i]; }
  uint32_t getNumAllocatedSlice() const { return static_cast<uint32_t>(m_apSlices.size()); }

  uint32_t getWidthInCtus() const { return m_frameWidthInCtus; }
  uint32_t getHeightInCtus() const { return m_frameHeightInCtus; }
  uint32_t getMinCUWidth() const { return m_uiMinCUWidth; }
  uint32_t getMinCUHeight() const { return m_uiMinCUHeight; }
  uint32_t getTotalDepth() const { return m_uhTotalDepth; }
  uint32_t getPartsPerCtu() const { return m_numPartitionsInCtu; }
  uint32_t getPartsPerCtuRow() const { return m_numPartInCtuWidth; }
  uint32_t getPartsPerCtuColumn() const { return m_numPartInCtuHeight; }
  uint32_t getNumCtus() const { return m_numCtusInFrame; }

  // By raster address; no range check.
  TComDataCU* getCtu(uint32_t ctuRsAddr) { return m_pictureCtuArray[ctuRsAddr]; }
  const TComDataCU* getCtu(uint32_t ctuRsAddr) const { return m_pictureCtuArray[ctuRsAddr]; }

  // Addresses beyond the picture are limited to the number of CTUs, which maps to itself.
  uint32_t getCtuTsToRs(uint32_t ctuTsAddr) const { return m_ctuTsToRsAddrMap[std::min(ctuTsAddr, m_numCtusInFrame)]; }
  uint32_t getCtuRsToTs(uint32_t ctuRsAddr) const { return m_ctuRsToTsAddrMap[std::min(ctuRsAddr, m_numCtusInFrame)]; }
  void setCtuTsToRs(uint32_t ctuTsAddr, uint32_t ctuRsAddr) { m_ctuTsToRsAddrMap[ctuTsAddr] = ctuRsAddr; }
  void setCtuRsToTs(uint32_t ctuRsAddr, uint32_t ctuTsAddr) { m_ctuRsToTsAddrMap[ctuRsAddr] = ctuTsAddr; }

  int getNumTileColumnsMinus1() const { return m_iNumColumnsMinus1; }
  void setNumTileColumnsMinus1(int columnsMinus1) { m_iNumColumnsMinus1 = columnsMinus1; }
  int getNumTileRowsMinus1() const { return m_iNumRowsMinus1; }
  void setNumTileRowsMinus1(int rowsMinus1) { m_iNumRowsMinus1 = rowsMinus1; }
  uint32_t getNumTiles() const { return static_cast<uint32_t>((m_iNumColumnsMinus1 + 1) * (m_iNumRowsMinus1 + 1)); }
  // Tile index = tile row x columns + tile column.
  TComTile* getTile(uint32_t tileIdx) { return &m_tileParameters[tileIdx]; }
  const TComTile* getTile(uint32_t tileIdx) const { return &m_tileParameters[tileIdx]; }
  uint32_t getTileIndex(uint32_t ctuRsAddr) const { return m_puiTileIdxMap[ctuRsAddr]; }

  // One record per CTU in raster order.
  SaoCtuParams* getSaoCtuParams() { return m_saoCtuParams.data(); }
  const SaoCtuParams* getSaoCtuParams() const { return m_saoCtuParams.data(); }

  const TComSPS& getSps() const { return m_sps; }
  const TComPPS& getPps() const { return m_pps; }

  // Derives the tile sizes, edges and first CTUs and the tile index of every CTU from the PPS.
  void setupTiles();
  // Fills both scan maps from the tile layout.
  void buildCtuScanMaps();
  // Which of the eight neighbouring CTUs the in-loop filters may read: inside the picture,
  // and across slice and tile boundaries only where the loop-filter flags allow it.
  void deriveCtuFilterBoundaries(uint32_t ctuRsAddr, bool& isLeftAvail, bool& isRightAvail, bool& isAboveAvail,
                                 bool& isBelowAvail, bool& isAboveLeftAvail, bool& isAboveRightAvail,
                                 bool& isBelowLeftAvail, bool& isBelowRightAvail) const;

private:
  // Raster address of the CTU that follows ctuRsAddr in tile-scan order.
  uint32_t xNextCtuRsAddr(uint32_t ctuRsAddr) const;
  void xInitTileSizes();
  void xCheckTileSizes() const;
  bool xNeighbourUsable(uint32_t ctuRsAddr, uint32_t neighbourRsAddr) const;

  uint32_t m_frameWidthInCtus = 0;
  uint32_t m_frameHeightInCtus = 0;
  uint32_t m_uiMinCUWidth = 0;
  uint32_t m_uiMinCUHeight = 0;
  uint32_t m_uhTotalDepth = 0;
  uint32_t m_numPartitionsInCtu = 0;
  uint32_t m_numPartInCtuWidth = 0;
  uint32_t m_numPartInCtuHeight = 0;
  uint32_t m_numCtusInFrame = 0;

  std::deque<TComSlice*> m_apSlices;
  std::vector<TComDataCU*> m_pictureCtuArray;

  int m_iNumColumnsMinus1 = 0;
  int m_iNumRowsMinus1 = 0;
  std::vector<TComTile> m_tileParameters;
  std::vector<uint32_t> m_ctuTsToRsAddrMap; // number of CTUs + 1 entries
  std::vector<uint32_t> m_puiTileIdxMap;
  std::vector<uint32_t> m_ctuRsToTsAddrMap; // number of CTUs + 1 entries

  std::vector<SaoCtuParams> m_saoCtuParams;
  // Shared by every CTU record for its adaptive-QP-selection arrays: 3 x CTU width x height.
  std::vector<Coefficient> m_dqpSharedBuffer;

  TComSPS m_sps;
  TComPPS m_pps;
};

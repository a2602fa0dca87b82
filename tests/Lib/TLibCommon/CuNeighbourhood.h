// Hand-built neighbourhoods for the neighbour and candidate tests: decided CUs painted into a
// picture's CTU records, the record stack of the CU under test and reference pictures. The
// pictures use 64x64 CTUs split four times (4x4 partitions, 16 per CTU row).
#pragma once

#include "support/PictureFixture.h"

#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComSlice.h"

#include <array>
#include <cstdint>
#include <vector>

namespace cutest
{
constexpr uint32_t CTU_SIZE = 64;
constexpr uint32_t UNIT = 4;
constexpr uint32_t UNITS_PER_ROW = CTU_SIZE / UNIT;

// Z-order index of the partition at luma offset (x, y) inside its CTU.
inline uint32_t zAt(uint32_t x, uint32_t y)
{
  return g_auiRasterToZOrder[(y % CTU_SIZE / UNIT) * UNITS_PER_ROW + x % CTU_SIZE / UNIT];
}

inline uint32_t partsAtDepth(uint32_t depth)
{
  return 256u >> (2 * depth);
}

// A decided 2Nx2N CU of depth at zIdx with the given mode and no motion.
inline void paintCu(TComDataCU& cu, uint32_t zIdx, uint32_t depth, PredictionMode mode)
{
  cu.setDepthSubParts(depth, zIdx);
  cu.setSizeSubParts(CTU_SIZE >> depth, CTU_SIZE >> depth, zIdx, depth);
  cu.setPartSizeSubParts(SIZE_2Nx2N, zIdx, depth);
  cu.setPredModeSubParts(mode, zIdx, depth);
  cu.setInterDirForPu(0, zIdx, depth, 0);
  for (RefPicList list : {REF_PIC_LIST_0, REF_PIC_LIST_1})
  {
    for (uint32_t i = zIdx; i < zIdx + partsAtDepth(depth); i++)
    {
      cu.getCUMvField(list).setMv(i, TComMotionVector());
      cu.getCUMvField(list).setRefIdx(i, -1);
    }
  }
}

inline void paintIntra(TComDataCU& cu, uint32_t zIdx, uint32_t depth, uint32_t lumaDir)
{
  paintCu(cu, zIdx, depth, MODE_INTRA);
  cu.setIntraDirSubParts(CHANNEL_LUMA, lumaDir, zIdx, depth);
}

// Adds motion of one list to the partitions [zIdx, zIdx + count) of an inter CU.
inline void addMotion(TComDataCU& cu, uint32_t zIdx, uint32_t count, RefPicList list, TComMotionVector mv, int refIdx)
{
  for (uint32_t i = zIdx; i < zIdx + count; i++)
  {
    cu.getCUMvField(list).setMv(i, mv);
    cu.getCUMvField(list).setRefIdx(i, refIdx);
    cu.getInterDir()[i] = static_cast<uint8_t>(cu.getInterDir()[i] | (1 << list));
  }
}

// A decided uni-predicted 2Nx2N inter CU.
inline void paintInter(TComDataCU& cu, uint32_t zIdx, uint32_t depth, RefPicList list, TComMotionVector mv, int refIdx)
{
  paintCu(cu, zIdx, depth, MODE_INTER);
  addMotion(cu, zIdx, partsAtDepth(depth), list, mv, refIdx);
}

// The records of the CU decision from the CTU down to the CU under test.
class CuStack
{
public:
  explicit CuStack(TComPic& pic) : m_pic(pic)
  {
    for (TComDataCU& level : m_levels)
    {
      level.create(pic.getChromaFormat(), pic.getNumPartitionsInCtu(), CTU_SIZE, CTU_SIZE, false, UNIT);
    }
  }
  ~CuStack()
  {
    for (TComDataCU& level : m_levels)
    {
      level.destroy();
    }
  }
  CuStack(const CuStack&) = delete;
  CuStack& operator=(const CuStack&) = delete;

  // The CU of depth at zIdx of CTU ctuRsAddr, reset for a trial (nothing decided).
  TComDataCU& at(uint32_t ctuRsAddr, uint32_t zIdx, uint32_t depth)
  {
    const uint32_t ctuTsAddr = m_pic.getSymbolStore()->getCtuRsToTs(ctuRsAddr);
    for (uint32_t i = 0; i < m_pic.getNumAllocatedSlice(); i++)
    {
      const TComSlice* slice = m_pic.getSlice(i);
      if (ctuTsAddr >= slice->getSliceCurStartCtuTsAddr() && ctuTsAddr < slice->getSliceCurEndCtuTsAddr())
      {
        m_pic.setCurrSliceIdx(static_cast<int>(i));
      }
    }
    m_levels[0].resetForCtu(&m_pic, ctuRsAddr);
    const int qp = m_levels[0].getSlice()->getSliceQp();
    for (uint32_t d = 1; d <= depth; d++)
    {
      const uint32_t quadrant = (zIdx >> (2 * (4 - d))) & 3;
      m_levels[d].initFromParentQuadrant(&m_levels[d - 1], quadrant, d, qp);
    }
    return m_levels[depth];
  }

private:
  TComPic& m_pic;
  std::array<TComDataCU, 5> m_levels;
};

// A picture of the same parameter sets used as a reference: POC set, every CTU bound to its
// one slice.
class RefPicture
{
public:
  RefPicture(const TComSPS& sps, const TComPPS& pps, int poc)
  {
    m_pic.create(sps, pps);
    m_pic.getSlice(0)->setPOC(poc);
    for (uint32_t a = 0; a < m_pic.getNumberOfCtusInFrame(); a++)
    {
      m_pic.getCtu(a)->resetForCtu(&m_pic, a);
    }
  }
  ~RefPicture() { m_pic.destroy(); }
  RefPicture(const RefPicture&) = delete;
  RefPicture& operator=(const RefPicture&) = delete;

  TComPic& pic() { return m_pic; }
  TComSlice& slice() { return *m_pic.getSlice(0); }

private:
  TComPic m_pic;
};

// Points reference refIdx of list at pic, with its POC in the slice's table.
inline void setRef(TComSlice& slice, RefPicList list, int refIdx, TComPic& pic)
{
  slice.setRefPic(list, refIdx, &pic);
  slice.setRefPOC(list, refIdx, pic.getPOC());
}
} // namespace cutest

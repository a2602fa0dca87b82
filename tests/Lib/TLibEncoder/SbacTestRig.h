// A CABAC syntax coder on the real engine writing into a byte buffer, and helpers that paint
// decided CUs into a picture's CTU records, for the round-trip tests of the syntax coder.
#pragma once

#include "support/CabacSyntaxReader.h"
#include "support/PictureFixture.h"

#include "TLibCommon/ContextModel.h"
#include "TLibCommon/TComBitStream.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComSlice.h"
#include "TLibEncoder/TEncBinCoderCABAC.h"
#include "TLibEncoder/TEncSbac.h"

#include <cstdint>
#include <vector>

namespace sbactest
{
// The fixture's 64x64 CTUs split into 4x4 partitions, 16 per CTU row.
constexpr uint32_t CTU_SIZE = 64;
constexpr uint32_t UNIT = 4;

inline uint32_t zAt(uint32_t x, uint32_t y)
{
  return g_auiRasterToZOrder[(y % CTU_SIZE / UNIT) * (CTU_SIZE / UNIT) + x % CTU_SIZE / UNIT];
}

inline uint32_t partsAtDepth(uint32_t depth)
{
  return 256u >> (2 * depth);
}

// initType of H.265 9.3.2.2 for the row a coder uses.
inline int initTypeOf(SliceType row)
{
  return row == I_SLICE ? 0 : row == P_SLICE ? 1 : 2;
}

// A decided CU: depth, size, partition shape and prediction mode.
inline void paintCu(TComDataCU& ctu, uint32_t zIdx, uint32_t depth, PredictionMode mode,
                    PartitionSize partSize = SIZE_2Nx2N)
{
  ctu.setDepthSubParts(depth, zIdx);
  ctu.setSizeSubParts(CTU_SIZE >> depth, CTU_SIZE >> depth, zIdx, depth);
  ctu.setPartSizeSubParts(partSize, zIdx, depth);
  ctu.setPredModeSubParts(mode, zIdx, depth);
  ctu.setSkipFlagSubParts(false, zIdx, depth);
}

// One slice over the whole picture, of the given type and QP.
inline TComSlice& singleSlice(PictureFixture& fixture, SliceType type, int qp)
{
  fixture.splitIntoSlices({{0}});
  TComSlice& slice = *fixture.pic().getSlice(0);
  slice.setSliceType(type);
  slice.setSliceQp(qp);
  slice.setEncCABACTableIdx(type);
  return slice;
}

class SbacRig
{
public:
  explicit SbacRig(const TComSlice& slice)
  {
    ContextModel::buildTransitionTable();
    m_sbac.setBinIf(&m_bin);
    m_sbac.bindBitstream(&m_bitstream);
    m_sbac.resetCodingState(&slice);
  }
  SbacRig(const SbacRig&) = delete;
  SbacRig& operator=(const SbacRig&) = delete;

  TEncSbac& sbac() { return m_sbac; }
  TComOutputBitstream& bitstream() { return m_bitstream; }

  // end_of_slice_segment_flag 1, the flush, rbsp_stop_one_bit and alignment.
  const std::vector<uint8_t>& finish()
  {
    m_sbac.codeTerminatingFlag(1);
    m_sbac.finishSubstream();
    m_bitstream.putBits(1, 1);
    m_bitstream.padWithZeros();
    return m_bitstream.getByteVector();
  }

private:
  TComOutputBitstream m_bitstream;
  TEncBinCABAC m_bin;
  TEncSbac m_sbac;
};

// Bytes from bit position bitPos on, re-aligned to start at bit 0 (for a decoder that starts
// again after PCM samples).
inline std::vector<uint8_t> bitsFrom(const std::vector<uint8_t>& bytes, size_t bitPos)
{
  std::vector<uint8_t> out;
  for (size_t pos = bitPos; pos < bytes.size() * 8; pos += 8)
  {
    uint32_t v = 0;
    for (size_t i = 0; i < 8; i++)
    {
      const size_t p = pos + i;
      const uint32_t bit = p / 8 < bytes.size() ? (bytes[p / 8] >> (7 - p % 8)) & 1 : 0;
      v = (v << 1) | bit;
    }
    out.push_back(uint8_t(v));
  }
  return out;
}
} // namespace sbactest

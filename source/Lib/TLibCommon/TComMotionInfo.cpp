// Motion-vector scaling, the PU coverage runs and the per-partition motion store.
#include "TLibCommon/TComMotionInfo.h"

#include "TLibCommon/CommonDef.h"
#include "TLibCommon/TComAssert.h"

#include <algorithm>

namespace
{
// Rounds to nearest with halves going towards zero, the same way for both signs. The shift rounds
// down, so a negative product needs one more: 128 gives 255 >> 8 = 0 and -128 gives 0 >> 8 = 0,
// where 127 alone would give -1.
int scaleComponent(int scale, int component)
{
  // A factor in -4096..4095 times a 16-bit component stays within 2^27, so int cannot overflow.
  const int product = scale * component;
  const int rounded = (product + 127 + (product < 0 ? 1 : 0)) >> 8;
  // Saturates here because the TComMotionVector constructor would wrap an out-of-range value to
  // the opposite sign.
  return Clip3(-32768, 32767, rounded);
}
} // namespace

TComMotionVector TComMotionVector::scaled(int scale) const
{
  return TComMotionVector(scaleComponent(scale, m_iHor), scaleComponent(scale, m_iVer));
}

PuPartitionRuns puPartitionRuns(PartitionSize partSize, uint32_t numPartitions, uint32_t puIdx)
{
  // One quadrant of the CU; in z-order each quadrant is a consecutive run of q partitions.
  const uint32_t q = numPartitions / 4;
  if (partSize != SIZE_2Nx2N)
  {
    TCOM_ASSERT(q >= 1);
  }
  if (isAsymmetricPartSize(partSize))
  {
    // The asymmetric boundary lies a quarter of the CU in: the CU must be four units across.
    TCOM_ASSERT(q >= 4);
  }
  const bool pu1 = puIdx != 0;
  PuPartitionRuns result;
  // Offsets count from the PU's own first partition, not the CU's, so both halves of 2NxN share
  // the run {0, 2q}.
  auto add = [&result](uint32_t offset, uint32_t length) { result.runs[result.count++] = {offset, length}; };
  switch (partSize)
  {
  case SIZE_2Nx2N: add(0, numPartitions); break;
  case SIZE_2NxN: add(0, 2 * q); break;
  // The left half is quadrants 0 and 2, the right half 1 and 3, so the second run starts 2q after
  // the first.
  case SIZE_Nx2N:
    add(0, q);
    add(2 * q, q);
    break;
  case SIZE_NxN: add(0, q); break;
  // With 16 partitions (q = 4), PU 0 covers 0-1 and 4-5, the top row. PU 1 starts at partition 2
  // and covers 2-3 and 6-15, its second run being 5q/2 = 10 long.
  case SIZE_2NxnU:
    add(0, q / 2);
    add(q, pu1 ? 5 * q / 2 : q / 2);
    break;
  case SIZE_2NxnD:
    if (pu1)
    {
      add(0, q / 2);
      add(q, q / 2);
    }
    else
    {
      add(0, 5 * q / 2);
      add(3 * q, q / 2);
    }
    break;
  // With 16 partitions, PU 0 is the left column 0, 2, 8, 10. PU 1 starts at 1 and covers 1, 3-7, 9
  // and 11-15.
  case SIZE_nLx2N:
    add(0, q / 4);
    add(q / 2, pu1 ? 5 * q / 4 : q / 4);
    add(2 * q, q / 4);
    add(5 * q / 2, pu1 ? 5 * q / 4 : q / 4);
    break;
  // With 16 partitions, PU 1 is the right column 5, 7, 13, 15, and PU 0 covers 0-4, 6, 8-12 and
  // 14.
  case SIZE_nRx2N:
    if (pu1)
    {
      add(0, q / 4);
      add(q / 2, q / 4);
      add(2 * q, q / 4);
      add(5 * q / 2, q / 4);
    }
    else
    {
      add(0, 5 * q / 4);
      add(3 * q / 2, q / 4);
      add(2 * q, 5 * q / 4);
      add(7 * q / 2, q / 4);
    }
    break;
  default: TCOM_ASSERT(0);
  }
  return result;
}

// Vectors start at zero and reference indices at 0, which names a picture; reset() is what marks
// the list unused with -1.
void TComCuMotionField::create(uint32_t numPartition)
{
  TCOM_ASSERT(m_pcMv == NULL);
  TCOM_ASSERT(m_pcMvd == NULL);
  TCOM_ASSERT(m_piRefIdx == NULL);
  m_pcMv = new TComMotionVector[numPartition];
  m_pcMvd = new TComMotionVector[numPartition];
  m_piRefIdx = new int8_t[numPartition]();
  m_uiNumPartition = numPartition;
}

// For owning fields. The null pointers left behind let create() run again.
void TComCuMotionField::destroy()
{
  TCOM_ASSERT(m_pcMv != NULL);
  TCOM_ASSERT(m_pcMvd != NULL);
  TCOM_ASSERT(m_piRefIdx != NULL);
  delete[] m_pcMv;
  delete[] m_pcMvd;
  delete[] m_piRefIdx;
  m_pcMv = nullptr;
  m_pcMvd = nullptr;
  m_piRefIdx = nullptr;
  m_uiNumPartition = 0;
}

void TComCuMotionField::reset()
{
  std::fill_n(m_pcMv, m_uiNumPartition, TComMotionVector());
  std::fill_n(m_pcMvd, m_uiNumPartition, TComMotionVector());
  std::fill_n(m_piRefIdx, m_uiNumPartition, int8_t{-1});
}

void TComCuMotionField::copyInFrom(const TComCuMotionField& src, uint32_t numPart, uint32_t dstIdx)
{
  std::copy_n(src.m_pcMv, numPart, m_pcMv + dstIdx);
  std::copy_n(src.m_pcMvd, numPart, m_pcMvd + dstIdx);
  std::copy_n(src.m_piRefIdx, numPart, m_piRefIdx + dstIdx);
}

void TComCuMotionField::copyOutTo(TComCuMotionField& dst, uint32_t dstIdx) const
{
  copyOutTo(dst, dstIdx, m_uiNumPartition);
}

void TComCuMotionField::copyOutTo(TComCuMotionField& dst, uint32_t dstIdx, uint32_t numPart) const
{
  std::copy_n(m_pcMv, numPart, dst.m_pcMv + dstIdx);
  std::copy_n(m_pcMvd, numPart, dst.m_pcMvd + dstIdx);
  std::copy_n(m_piRefIdx, numPart, dst.m_piRefIdx + dstIdx);
}

// The count shrinks with the offset so that it still ends where src ends: offset 64 into 256
// partitions leaves 192. The view is usable while src keeps its arrays.
void TComCuMotionField::aliasWithOffset(const TComCuMotionField& src, uint32_t offset)
{
  TCOM_ASSERT(offset <= src.m_uiNumPartition);
  m_pcMv = src.m_pcMv + offset;
  m_pcMvd = src.m_pcMvd + offset;
  m_piRefIdx = src.m_piRefIdx + offset;
  m_uiNumPartition = src.m_uiNumPartition - offset;
}

// The shape is laid out over m_uiNumPartition, so the field must span exactly the CU. For 16
// partitions, PU 1 of 2NxN with firstPartIdx 8 fills 8-15.
template <typename T>
void TComCuMotionField::xFillPu(T* target, T value, PartitionSize partSize, uint32_t firstPartIdx, uint32_t puIdx)
{
  const PuPartitionRuns pu = puPartitionRuns(partSize, m_uiNumPartition, puIdx);
  for (uint32_t i = 0; i < pu.count; i++)
  {
    const PuPartitionRun& run = pu.runs[i];
    TCOM_ASSERT(firstPartIdx + run.offset + run.length <= m_uiNumPartition);
    std::fill_n(target + firstPartIdx + run.offset, run.length, value);
  }
}

void TComCuMotionField::setMvForPu(TComMotionVector* target, const TComMotionVector& value, PartitionSize partSize,
                                   uint32_t firstPartIdx, uint32_t puIdx)
{
  // xFillPu checks its runs against this field's count, which says nothing about a foreign array.
  TCOM_ASSERT(target == m_pcMv || target == m_pcMvd);
  xFillPu(target, value, partSize, firstPartIdx, puIdx);
}

void TComCuMotionField::setRefIdxForPu(int refIdx, PartitionSize partSize, uint32_t firstPartIdx, uint32_t puIdx)
{
  xFillPu(m_piRefIdx, static_cast<int8_t>(refIdx), partSize, firstPartIdx, puIdx);
}

// Leaves the vector differences as they were.
void TComCuMotionField::setMvAndRefForPu(const TComMvAndRef& mvAndRef, PartitionSize partSize, uint32_t firstPartIdx,
                                         uint32_t puIdx)
{
  setMvForPu(m_pcMv, mvAndRef.getMv(), partSize, firstPartIdx, puIdx);
  setRefIdxForPu(mvAndRef.getRefIdx(), partSize, firstPartIdx, puIdx);
}

void TComCuMotionField::subsampleMotion(int8_t* predModes, uint32_t scale)
{
  // A scale of 4 gives groups of 16: partitions 1-15 take the values of 0, 17-31 those of 16. The
  // vector differences are not subsampled.
  const uint32_t N = scale * scale;
  // A zero N would keep the loop below from advancing.
  TCOM_ASSERT(N > 0 && N <= m_uiNumPartition);
  for (uint32_t group = 0; group < m_uiNumPartition; group += N)
  {
    const uint32_t count = std::min(N, m_uiNumPartition - group);
    std::fill_n(m_pcMv + group + 1, count - 1, m_pcMv[group]);
    std::fill_n(m_piRefIdx + group + 1, count - 1, m_piRefIdx[group]);
    std::fill_n(predModes + group + 1, count - 1, predModes[group]);
  }
}

// Motion records: the quarter-sample motion vector, a vector with its reference index, the
// two-entry AMVP list and the per-partition motion store of one coding unit and reference list.
#pragma once

#include "TLibCommon/TypeDef.h"

#include <array>
#include <cstdint>

constexpr int AMVP_MAX_NUM_CANDS = 2;

// Quarter-sample units, positive to the right and downwards. Arithmetic wraps to 16 bits as
// the stored components do.
class TComMotionVector
{
public:
  constexpr TComMotionVector() = default;
  constexpr TComMotionVector(int hor, int ver) : m_iHor(static_cast<int16_t>(hor)), m_iVer(static_cast<int16_t>(ver)) {}

  constexpr int getHor() const { return m_iHor; }
  constexpr int getVer() const { return m_iVer; }
  void setHor(int hor) { m_iHor = static_cast<int16_t>(hor); }
  void setVer(int ver) { m_iVer = static_cast<int16_t>(ver); }
  void set(int hor, int ver)
  {
    setHor(hor);
    setVer(ver);
  }
  void setZero() { set(0, 0); }

  TComMotionVector& operator+=(const TComMotionVector& other)
  {
    set(m_iHor + other.m_iHor, m_iVer + other.m_iVer);
    return *this;
  }
  TComMotionVector& operator-=(const TComMotionVector& other)
  {
    set(m_iHor - other.m_iHor, m_iVer - other.m_iVer);
    return *this;
  }
  // Arithmetic shifts of both components.
  TComMotionVector& operator>>=(int shift)
  {
    set(m_iHor >> shift, m_iVer >> shift);
    return *this;
  }
  TComMotionVector& operator<<=(int shift)
  {
    set(m_iHor * (1 << shift), m_iVer * (1 << shift));
    return *this;
  }
  friend TComMotionVector operator+(TComMotionVector a, const TComMotionVector& b) { return a += b; }
  friend TComMotionVector operator-(TComMotionVector a, const TComMotionVector& b) { return a -= b; }
  friend TComMotionVector operator>>(TComMotionVector a, int shift) { return a >>= shift; }
  friend TComMotionVector operator<<(TComMotionVector a, int shift) { return a <<= shift; }
  friend constexpr bool operator==(const TComMotionVector&, const TComMotionVector&) = default;

  // Scales by a distance scale factor in -4096..4095 (256 = 1.0): each component becomes
  // Sign(f v) x ((Abs(f v) + 127) >> 8) clipped to 16 bits (H.265 8.5.3.2.7).
  TComMotionVector scaled(int scale) const;

private:
  int16_t m_iHor = 0;
  int16_t m_iVer = 0;
};

class TComMvAndRef
{
public:
  void setMvAndRef(const TComMotionVector& mv, int refIdx)
  {
    m_cMv = mv;
    m_iRefIdx = refIdx;
  }
  const TComMotionVector& getMv() const { return m_cMv; }
  int getRefIdx() const { return m_iRefIdx; }
  void clearRefIdx() { m_iRefIdx = -1; }
  friend bool operator==(const TComMvAndRef&, const TComMvAndRef&) = default;

private:
  TComMotionVector m_cMv;
  int m_iRefIdx = -1; // -1: no motion for this record's list
};

// AMVP predictors of one reference list for the PU being coded.
struct TComAmvpCandidates
{
  TComMotionVector m_acMvCand[AMVP_MAX_NUM_CANDS];
  int m_iNumCand = 0; // valid entries, 0..AMVP_MAX_NUM_CANDS
};

// A run of consecutive z-order partitions, relative to a PU's first partition.
struct PuPartitionRun
{
  uint32_t offset = 0;
  uint32_t length = 0;
};

// The runs a PU covers; the two PUs of a shape cover every partition of the CU once.
struct PuPartitionRuns
{
  std::array<PuPartitionRun, 4> runs{};
  uint32_t count = 0;
};

constexpr bool isAsymmetricPartSize(PartitionSize partSize)
{
  return partSize >= SIZE_2NxnU && partSize <= SIZE_nRx2N;
}

// Runs of PU puIdx of a CU of numPartitions partitions split by partSize (0..7). A nonzero PU
// index of an asymmetric shape is PU 1. Shapes that the partition grid cannot represent (any
// split of a one-partition CU, an asymmetric split of a CU narrower than four partitions) are
// fatal instead of leaving partitions unwritten.
PuPartitionRuns puPartitionRuns(PartitionSize partSize, uint32_t numPartitions, uint32_t puIdx);

// Per-partition motion of one coding unit and one reference list, indexed in z-order relative
// to the CU's first partition. Owns its arrays between create and destroy, except when it was
// aliased into another field.
class TComCuMotionField
{
public:
  void create(uint32_t numPartition);
  void destroy();

  void reset();
  // Entries 0..numPart-1 of the source go to dstIdx.. of this field.
  void copyInFrom(const TComCuMotionField& src, uint32_t numPart, uint32_t dstIdx);
  // This field's entries 0..numPart-1 (all of them by default) go to dstIdx.. of dst.
  void copyOutTo(TComCuMotionField& dst, uint32_t dstIdx) const;
  void copyOutTo(TComCuMotionField& dst, uint32_t dstIdx, uint32_t numPart) const;
  // Views src's arrays from the offset to their end; nothing is owned and the view is never
  // destroyed.
  void aliasWithOffset(const TComCuMotionField& src, uint32_t offset);

  uint32_t getNumPartition() const { return m_uiNumPartition; }
  const TComMotionVector& getMv(uint32_t idx) const { return m_pcMv[idx]; }
  const TComMotionVector& getMvd(uint32_t idx) const { return m_pcMvd[idx]; }
  int getRefIdx(uint32_t idx) const { return m_piRefIdx[idx]; }
  void setMv(uint32_t idx, const TComMotionVector& mv) { m_pcMv[idx] = mv; }
  void setMvd(uint32_t idx, const TComMotionVector& mvd) { m_pcMvd[idx] = mvd; }
  void setRefIdx(uint32_t idx, int refIdx) { m_piRefIdx[idx] = static_cast<int8_t>(refIdx); }
  TComMotionVector* getMvArray() { return m_pcMv; }
  const TComMotionVector* getMvArray() const { return m_pcMv; }
  TComMotionVector* getMvdArray() { return m_pcMvd; }
  const TComMotionVector* getMvdArray() const { return m_pcMvd; }
  int8_t* getRefIdxArray() { return m_piRefIdx; }
  const int8_t* getRefIdxArray() const { return m_piRefIdx; }

  TComAmvpCandidates& getAmvpCandidates() { return m_cAmvpCand; }
  const TComAmvpCandidates& getAmvpCandidates() const { return m_cAmvpCand; }

  // target is this field's vector or difference array (getMvArray / getMvdArray).
  void setMvForPu(TComMotionVector* target, const TComMotionVector& value, PartitionSize partSize,
                  uint32_t firstPartIdx, uint32_t puIdx);
  void setRefIdxForPu(int refIdx, PartitionSize partSize, uint32_t firstPartIdx, uint32_t puIdx);
  void setMvAndRefForPu(const TComMvAndRef& mvAndRef, PartitionSize partSize, uint32_t firstPartIdx, uint32_t puIdx);

  // Gives each aligned group of scale x scale partitions (an aligned square in z-order) the
  // vector, reference index and prediction mode of its first partition; predModes is the
  // prediction-mode array of the same CU.
  void subsampleMotion(int8_t* predModes, uint32_t scale);

private:
  template <typename T> void xFillPu(T* target, T value, PartitionSize partSize, uint32_t firstPartIdx, uint32_t puIdx);

  TComMotionVector* m_pcMv = nullptr;
  TComMotionVector* m_pcMvd = nullptr;
  int8_t* m_piRefIdx = nullptr; // -1: the list is not used in the partition
  uint32_t m_uiNumPartition = 0;
  TComAmvpCandidates m_cAmvpCand;
};

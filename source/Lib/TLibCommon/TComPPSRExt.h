// Range-extension part of the PPS (pps_range_extension, H.265 7.3.2.3.2).
#pragma once

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TypeDef.h"

#include <cstdint>

constexpr int MAX_QP_OFFSET_LIST_SIZE = 6; // chroma_qp_offset_list_len_minus1 is 0..5

// One entry of cb_qp_offset_list / cr_qp_offset_list.
struct TComChromaQpAdj
{
  int iCbOffset = 0;
  int iCrOffset = 0;
};

// A default-constructed object describes a PPS that needs no range extension:
// settingsDifferFromDefaults returns false for it, whatever flag is passed.
class TComPPSRExt
{
public:
  // Whether the PPS must carry its range extension.
  bool settingsDifferFromDefaults(bool transformSkipEnabledFlag) const
  {
    // The block size counts only with transform skip on: a log2 size of 3 with the flag false adds
    // nothing. The chroma QP offset depth is not tested because the syntax codes it only together
    // with a list, which the length test covers.
    return (transformSkipEnabledFlag && m_log2MaxTransformSkipBlockSize != 2) || m_crossComponentPredictionEnabledFlag ||
           m_chromaQpOffsetListLen > 0 || m_log2SaoOffsetScale[CHANNEL_LUMA] != 0 ||
           m_log2SaoOffsetScale[CHANNEL_CHROMA] != 0;
  }

  // log2_max_transform_skip_block_size_minus2 + 2.
  uint32_t getLog2MaxTransformSkipBlockSize() const { return m_log2MaxTransformSkipBlockSize; }
  void setLog2MaxTransformSkipBlockSize(uint32_t log2Size) { m_log2MaxTransformSkipBlockSize = log2Size; }
  bool getCrossComponentPredictionEnabledFlag() const { return m_crossComponentPredictionEnabledFlag; }
  void setCrossComponentPredictionEnabledFlag(bool flag) { m_crossComponentPredictionEnabledFlag = flag; }
  // diff_cu_chroma_qp_offset_depth.
  uint32_t getDiffCuChromaQpOffsetDepth() const { return m_diffCuChromaQpOffsetDepth; }
  void setDiffCuChromaQpOffsetDepth(uint32_t depth) { m_diffCuChromaQpOffsetDepth = depth; }

  // chroma_qp_offset_list_len_minus1 + 1, 0 .. MAX_QP_OFFSET_LIST_SIZE; 0 = no list.
  int getChromaQpOffsetListLen() const { return m_chromaQpOffsetListLen; }
  void setChromaQpOffsetListLen(int len)
  {
    TCOM_ASSERT(len >= 0 && len <= MAX_QP_OFFSET_LIST_SIZE);
    // Entries beyond a shorter length stay in the table; getChromaQpOffsetListEntry refuses their
    // indices until the length grows again.
    m_chromaQpOffsetListLen = len;
  }
  // Index 0 is the null entry {0, 0}; index i > 0 is list entry i - 1.
  const TComChromaQpAdj& getChromaQpOffsetListEntry(int cuChromaQpOffsetIdxPlus1) const
  {
    TCOM_ASSERT(cuChromaQpOffsetIdxPlus1 >= 0);
    // The null entry adds one to the valid range: with a length of 2, indices 0, 1 and 2 pass and
    // 3 fails; with a length of 0 only index 0 passes.
    TCOM_ASSERT(cuChromaQpOffsetIdxPlus1 < m_chromaQpOffsetListLen+1);
    return m_chromaQpAdjTable[cuChromaQpOffsetIdxPlus1];
  }
  // Sets list entry cuChromaQpOffsetIdxPlus1 - 1; the null entry cannot be set.
  void setChromaQpOffsetListEntry(int cuChromaQpOffsetIdxPlus1, int cbOffset, int crOffset)
  {
    // Checked against the table's capacity, not the current length, so entries may be written
    // before setChromaQpOffsetListLen is called.
    TCOM_ASSERT(cuChromaQpOffsetIdxPlus1 > 0 && cuChromaQpOffsetIdxPlus1 <= MAX_QP_OFFSET_LIST_SIZE);
    m_chromaQpAdjTable[cuChromaQpOffsetIdxPlus1] = {cbOffset, crOffset};
  }

  // log2_sao_offset_scale_luma / _chroma.
  uint32_t getLog2SaoOffsetScale(ChannelKind kind) const { return m_log2SaoOffsetScale[kind]; }
  void setLog2SaoOffsetScale(ChannelKind kind, uint32_t log2Scale) { m_log2SaoOffsetScale[kind] = log2Scale; }

private:
  uint32_t m_log2MaxTransformSkipBlockSize = 2;
  bool m_crossComponentPredictionEnabledFlag = false;
  uint32_t m_diffCuChromaQpOffsetDepth = 0;
  int m_chromaQpOffsetListLen = 0;
  // The extra slot is the null entry, which stays {0, 0} because the setter rejects index 0.
  TComChromaQpAdj m_chromaQpAdjTable[MAX_QP_OFFSET_LIST_SIZE + 1];
  uint32_t m_log2SaoOffsetScale[NUM_CHANNEL_TYPES] = {};
};

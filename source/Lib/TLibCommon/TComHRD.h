// Hypothetical reference decoder parameters (hrd_parameters and sub_layer_hrd_parameters,
// H.265 E.2.2, E.2.3).
#pragma once

#include "TLibCommon/CommonDef.h"

#include <cstdint>

// Sizes the first dimension of the per-CPB arrays, so a cpbCntMinus1 of 31 uses all their rows and
// a larger value would lead a loop over the CPBs past their end.
constexpr uint32_t MAX_CPB_CNT = 32; // cpb_cnt_minus1 is 0..31

// Per-CPB arrays are indexed [CPB index][0 = NAL, 1 = VCL].
struct TComHrdSubLayerInfo
{
  bool fixedPicRateFlag = false;
  bool fixedPicRateWithinCvsFlag = false;
  // Picture spacing in clock ticks, less one: 0 stands for one tick, 1 for two.
  uint32_t picDurationInTcMinus1 = 0;
  bool lowDelayHrdFlag = false;
  // Index of the last used row in the arrays below, not the number of rows: a loop runs from 0 to
  // cpbCntMinus1 inclusive, and the default 0 still stands for one CPB.
  uint32_t cpbCntMinus1 = 0;
  // Coded form of a rate of (value + 1) << (6 + bit rate scale) bits per second: 15624 with scale
  // 0 gives 15625 x 64 = 1000000.
  uint32_t bitRateValueMinus1[MAX_CPB_CNT][2] = {};
  // Coded form of a size of (value + 1) << (4 + CPB size scale) bits: 62499 with scale 0 gives
  // 62500 x 16 = 1000000.
  uint32_t cpbSizeValueMinus1[MAX_CPB_CNT][2] = {};
  // Decoding-unit counterpart of cpbSizeValueMinus1, scaled by m_uiDuCpbSizeScale instead of
  // m_uiCpbSizeScale.
  uint32_t duCpbSizeValueMinus1[MAX_CPB_CNT][2] = {};
  bool cbrFlag[MAX_CPB_CNT][2] = {};
  // Shares m_uiBitRateScale with bitRateValueMinus1, so a change of that scale alters both rates.
  uint32_t duBitRateValueMinus1[MAX_CPB_CNT][2] = {};
};

// Holds the syntax elements in their coded form, still biased by minus 1 or minus 2 and separate
// from their scales, so a reader adds the bias and applies the scale itself. Each setter writes
// one field, with no range check and no update of related fields; keeping the set consistent is up
// to the caller.
class TComHRD
{
public:
  TComHRD() = default;
  // Declaring the destructor suppresses the implicit move operations, so moving an object copies
  // it, the whole sub-layer table included.
  virtual ~TComHRD();

  // The NAL and VCL flags tell which second index of the per-CPB arrays carries data: 0 for NAL, 1
  // for VCL. The array accessors do not consult them.
  bool getNalHrdParametersPresentFlag() const { return m_bNalHrdParametersPresentFlag; }
  void setNalHrdParametersPresentFlag(bool flag) { m_bNalHrdParametersPresentFlag = flag; }
  bool getVclHrdParametersPresentFlag() const { return m_bVclHrdParametersPresentFlag; }
  void setVclHrdParametersPresentFlag(bool flag) { m_bVclHrdParametersPresentFlag = flag; }
  bool getSubPicCpbParamsPresentFlag() const { return m_bSubPicCpbParamsPresentFlag; }
  // Clearing the flag leaves the tick divisor, the decoding-unit lengths and the decoding-unit
  // scale at their last values, so readers test the flag first.
  void setSubPicCpbParamsPresentFlag(bool flag) { m_bSubPicCpbParamsPresentFlag = flag; }
  uint32_t getTickDivisorMinus2() const { return m_uiTickDivisorMinus2; }
  void setTickDivisorMinus2(uint32_t value) { m_uiTickDivisorMinus2 = value; }
  uint32_t getDuCpbRemovalDelayLengthMinus1() const { return m_uiDuCpbRemovalDelayLengthMinus1; }
  void setDuCpbRemovalDelayLengthMinus1(uint32_t value) { m_uiDuCpbRemovalDelayLengthMinus1 = value; }
  bool getSubPicCpbParamsInPicTimingSEIFlag() const { return m_bSubPicCpbParamsInPicTimingSEIFlag; }
  void setSubPicCpbParamsInPicTimingSEIFlag(bool flag) { m_bSubPicCpbParamsInPicTimingSEIFlag = flag; }
  uint32_t getDpbOutputDelayDuLengthMinus1() const { return m_uiDpbOutputDelayDuLengthMinus1; }
  void setDpbOutputDelayDuLengthMinus1(uint32_t value) { m_uiDpbOutputDelayDuLengthMinus1 = value; }
  uint32_t getBitRateScale() const { return m_uiBitRateScale; }
  void setBitRateScale(uint32_t value) { m_uiBitRateScale = value; }
  uint32_t getCpbSizeScale() const { return m_uiCpbSizeScale; }
  void setCpbSizeScale(uint32_t value) { m_uiCpbSizeScale = value; }
  uint32_t getDuCpbSizeScale() const { return m_uiDuCpbSizeScale; }
  void setDuCpbSizeScale(uint32_t value) { m_uiDuCpbSizeScale = value; }
  uint32_t getInitialCpbRemovalDelayLengthMinus1() const { return m_uiInitialCpbRemovalDelayLengthMinus1; }
  void setInitialCpbRemovalDelayLengthMinus1(uint32_t value) { m_uiInitialCpbRemovalDelayLengthMinus1 = value; }
  uint32_t getCpbRemovalDelayLengthMinus1() const { return m_uiCpbRemovalDelayLengthMinus1; }
  void setCpbRemovalDelayLengthMinus1(uint32_t value) { m_uiCpbRemovalDelayLengthMinus1 = value; }
  uint32_t getDpbOutputDelayLengthMinus1() const { return m_uiDpbOutputDelayLengthMinus1; }
  void setDpbOutputDelayLengthMinus1(uint32_t value) { m_uiDpbOutputDelayLengthMinus1 = value; }

  // Per temporal layer (below MAX_TLAYER), CPB index (below MAX_CPB_CNT) and NAL (0) / VCL (1);
  // not checked.
  bool getFixedPicRateFlag(int layer) const { return m_hrdSubLayerInfo[layer].fixedPicRateFlag; }
  // Leaves fixedPicRateWithinCvsFlag alone. In the standard a general fixed rate implies a fixed
  // rate within the sequence, so a caller that sets this flag sets the other as well.
  void setFixedPicRateFlag(int layer, bool flag) { m_hrdSubLayerInfo[layer].fixedPicRateFlag = flag; }
  bool getFixedPicRateWithinCvsFlag(int layer) const { return m_hrdSubLayerInfo[layer].fixedPicRateWithinCvsFlag; }
  void setFixedPicRateWithinCvsFlag(int layer, bool flag) { m_hrdSubLayerInfo[layer].fixedPicRateWithinCvsFlag = flag; }
  uint32_t getPicDurationInTcMinus1(int layer) const { return m_hrdSubLayerInfo[layer].picDurationInTcMinus1; }
  void setPicDurationInTcMinus1(int layer, uint32_t value) { m_hrdSubLayerInfo[layer].picDurationInTcMinus1 = value; }
  bool getLowDelayHrdFlag(int layer) const { return m_hrdSubLayerInfo[layer].lowDelayHrdFlag; }
  void setLowDelayHrdFlag(int layer, bool flag) { m_hrdSubLayerInfo[layer].lowDelayHrdFlag = flag; }
  uint32_t getCpbCntMinus1(int layer) const { return m_hrdSubLayerInfo[layer].cpbCntMinus1; }
  // Lowering the count does not clear the rows above it; they keep their old values until
  // overwritten.
  void setCpbCntMinus1(int layer, uint32_t value) { m_hrdSubLayerInfo[layer].cpbCntMinus1 = value; }

  uint32_t getBitRateValueMinus1(int layer, int cpbcnt, int nalOrVcl) const
  {
    return m_hrdSubLayerInfo[layer].bitRateValueMinus1[cpbcnt][nalOrVcl];
  }
  void setBitRateValueMinus1(int layer, int cpbcnt, int nalOrVcl, uint32_t value)
  {
    m_hrdSubLayerInfo[layer].bitRateValueMinus1[cpbcnt][nalOrVcl] = value;
  }
  uint32_t getCpbSizeValueMinus1(int layer, int cpbcnt, int nalOrVcl) const
  {
    return m_hrdSubLayerInfo[layer].cpbSizeValueMinus1[cpbcnt][nalOrVcl];
  }
  void setCpbSizeValueMinus1(int layer, int cpbcnt, int nalOrVcl, uint32_t value)
  {
    m_hrdSubLayerInfo[layer].cpbSizeValueMinus1[cpbcnt][nalOrVcl] = value;
  }
  uint32_t getDuCpbSizeValueMinus1(int layer, int cpbcnt, int nalOrVcl) const
  {
    return m_hrdSubLayerInfo[layer].duCpbSizeValueMinus1[cpbcnt][nalOrVcl];
  }
  void setDuCpbSizeValueMinus1(int layer, int cpbcnt, int nalOrVcl, uint32_t value)
  {
    m_hrdSubLayerInfo[layer].duCpbSizeValueMinus1[cpbcnt][nalOrVcl] = value;
  }
  bool getCbrFlag(int layer, int cpbcnt, int nalOrVcl) const { return m_hrdSubLayerInfo[layer].cbrFlag[cpbcnt][nalOrVcl]; }
  void setCbrFlag(int layer, int cpbcnt, int nalOrVcl, bool flag) { m_hrdSubLayerInfo[layer].cbrFlag[cpbcnt][nalOrVcl] = flag; }
  uint32_t getDuBitRateValueMinus1(int layer, int cpbcnt, int nalOrVcl) const
  {
    return m_hrdSubLayerInfo[layer].duBitRateValueMinus1[cpbcnt][nalOrVcl];
  }
  void setDuBitRateValueMinus1(int layer, int cpbcnt, int nalOrVcl, uint32_t value)
  {
    m_hrdSubLayerInfo[layer].duBitRateValueMinus1[cpbcnt][nalOrVcl] = value;
  }

private:
  bool m_bNalHrdParametersPresentFlag = false;
  bool m_bVclHrdParametersPresentFlag = false;
  bool m_bSubPicCpbParamsPresentFlag = false;
  // A sub-picture tick is the clock tick divided by this value + 2, so the default 0 halves the
  // tick and a divisor of zero cannot be expressed.
  uint32_t m_uiTickDivisorMinus2 = 0;
  uint32_t m_uiDuCpbRemovalDelayLengthMinus1 = 0;
  bool m_bSubPicCpbParamsInPicTimingSEIFlag = false;
  uint32_t m_uiDpbOutputDelayDuLengthMinus1 = 0;
  uint32_t m_uiBitRateScale = 0;
  uint32_t m_uiCpbSizeScale = 0;
  uint32_t m_uiDuCpbSizeScale = 0;
  // Delay fields of the buffering-period and picture-timing SEI are these lengths + 1 bits.
  uint32_t m_uiInitialCpbRemovalDelayLengthMinus1 = 23;
  // 23 gives 24-bit fields and is also the value the standard infers when the lengths are not
  // sent, so an untouched object matches a stream without them.
  uint32_t m_uiCpbRemovalDelayLengthMinus1 = 23;
  uint32_t m_uiDpbOutputDelayLengthMinus1 = 23;
  // Stored inline, with over 1 KB of arrays per temporal layer, which makes copies of the object
  // fairly large.
  TComHrdSubLayerInfo m_hrdSubLayerInfo[MAX_TLAYER];
};

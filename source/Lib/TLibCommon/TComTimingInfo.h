// Timing information of the VPS and the VUI (H.265 7.3.2.1, E.2.1).
#pragma once

#include <cstdint>

// Carries the timing fields as plain values, with no range checks and no link between them. The
// getters return the defaults even while the present flag is false, so callers test that flag
// first. The default tick lasts 1001 / 60000 s, about 16.7 ms.
class TComTimingInfo
{
public:
  bool getTimingInfoPresentFlag() const { return m_bTimingInfoPresentFlag; }
  void setTimingInfoPresentFlag(bool flag) { m_bTimingInfoPresentFlag = flag; }
  uint32_t getNumUnitsInTick() const { return m_uiNumUnitsInTick; }
  void setNumUnitsInTick(uint32_t value) { m_uiNumUnitsInTick = value; }
  uint32_t getTimeScale() const { return m_uiTimeScale; }
  void setTimeScale(uint32_t value) { m_uiTimeScale = value; }
  bool getPocProportionalToTimingFlag() const { return m_bPocProportionalToTimingFlag; }
  void setPocProportionalToTimingFlag(bool flag) { m_bPocProportionalToTimingFlag = flag; }
  int getNumTicksPocDiffOneMinus1() const { return m_iNumTicksPocDiffOneMinus1; }
  void setNumTicksPocDiffOneMinus1(int value) { m_iNumTicksPocDiffOneMinus1 = value; }

private:
  bool m_bTimingInfoPresentFlag = false;
  uint32_t m_uiNumUnitsInTick = 1001;
  uint32_t m_uiTimeScale = 60000; // ticks per second
  bool m_bPocProportionalToTimingFlag = false;
  // Stored minus one, as in the bitstream syntax: 0 stands for one tick per picture order count
  // step.
  int m_iNumTicksPocDiffOneMinus1 = 0;
};

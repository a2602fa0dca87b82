// The SPS conformance window and the VUI default display window. Offsets are in luma samples;
// the writer divides them by the chroma subsampling factors.
#pragma once

class ConformanceWindow
{
public:
  bool getWindowEnabledFlag() const { return m_bEnabledFlag; }
  void setWindowEnabledFlag(bool flag) { m_bEnabledFlag = flag; }

  // Each offset reads 0 while the window is disabled, whatever is stored.
  int getWindowLeftOffset() const { return m_bEnabledFlag ? m_iLeftOffset : 0; }
  void setWindowLeftOffset(int value) { m_iLeftOffset = value; }
  int getWindowRightOffset() const { return m_bEnabledFlag ? m_iRightOffset : 0; }
  void setWindowRightOffset(int value) { m_iRightOffset = value; }
  int getWindowTopOffset() const { return m_bEnabledFlag ? m_iTopOffset : 0; }
  void setWindowTopOffset(int value) { m_iTopOffset = value; }
  int getWindowBottomOffset() const { return m_bEnabledFlag ? m_iBottomOffset : 0; }
  void setWindowBottomOffset(int value) { m_iBottomOffset = value; }

  // Sets all four offsets and enables the window.
  void setOffsets(int left, int right, int top, int bottom)
  {
    m_bEnabledFlag = true;
    m_iLeftOffset = left;
    m_iRightOffset = right;
    m_iTopOffset = top;
    m_iBottomOffset = bottom;
  }

private:
  bool m_bEnabledFlag = false;
  int m_iLeftOffset = 0;
  int m_iRightOffset = 0;
  int m_iTopOffset = 0;
  int m_iBottomOffset = 0;
};

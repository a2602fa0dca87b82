/*
 * Maps a colour component to its stored chroma QP offset: reading luma yields 0, while setting it
 * trips an assertion.
 */
#include "TLibCommon/TComPPS.h"

int TComPPS::getQpOffset(ColourComponent compID) const
{
  switch (compID)
  {
  case COMPONENT_Cb:
    return m_chromaCbQpOffset;
  case COMPONENT_Cr:
    return m_chromaCrQpOffset;
  default:
    return 0;
  }
}

void TComPPS::setQpOffset(ColourComponent compID, int offset)
{
  switch (compID)
  {
  case COMPONENT_Cb:
    m_chromaCbQpOffset = offset;
    break;
  case COMPONENT_Cr:
    m_chromaCrQpOffset = offset;
    break;
  default:
    TCOM_ASSERT(0);
  }
}

// Field path of the encoder top: every input frame becomes a top and a bottom field picture,
// each coded as a picture of its own with consecutive POCs.
#include "TEncTop.h"

#include "TEncPic.h"

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComSlice.h"

#include <algorithm>

void TEncTop::separateFieldLines(const Sample* frame, int frameStride, Sample* field, int fieldStride, int width,
                                 int frameHeight, bool isTop)
{
  TCOM_ASSERT(width >= 0 && frameHeight >= 0);
  const Sample* row = isTop ? frame : frame + frameStride;
  for (int y = 0; y < frameHeight / 2; y++, row += 2 * frameStride, field += fieldStride)
  {
    std::copy_n(row, width, field);
  }
}

void TEncTop::xSeparateFields(const TComPicYuv& frame, TComPicYuv& field, bool isTop)
{
  TCOM_ASSERT(frame.getChromaFormat() == field.getChromaFormat());
  for (uint32_t c = 0; c < frame.getNumberValidComponents(); c++)
  {
    const ColourComponent comp = ColourComponent(c);
    // Widths must match and heights stand at exactly two to one in each component, so an odd plane
    // height fails here instead of losing its last line.
    TCOM_ASSERT(field.getWidth(comp) == frame.getWidth(comp));
    TCOM_ASSERT(2 * field.getHeight(comp) == frame.getHeight(comp));
    separateFieldLines(frame.getPlaneOrigin(comp), frame.getStride(comp), field.getPlaneOrigin(comp),
                       field.getStride(comp), frame.getWidth(comp), frame.getHeight(comp), isTop);
  }
}

void TEncTop::xAddFieldReconstructionBuffer(std::list<TComPicYuv*>& reconList) const
{
  TComPicYuv* buffer = nullptr;
  // From m_iGOPSize + 1 entries on, the oldest buffer moves to the back for reuse; below that the
  // list grows. With a GOP of 8 reuse starts at 9 entries.
  if (reconList.size() >= size_t(m_iGOPSize + 1))
  {
    buffer = reconList.front();
    reconList.pop_front();
  }
  else
  {
    buffer = new TComPicYuv;
    buffer->create(getSourceWidth(), getSourceHeight(), getChromaFormatIdc(), int(getMaxCUWidth()),
                   int(getMaxCUHeight()), int(getMaxTotalCUDepth()));
  }
  reconList.push_back(buffer);
}

void TEncTop::encodeFieldPictures(bool flush, TComPicYuv* pcPicYuvOrg, TComPicYuv* pcPicYuvTrueOrg,
                                  ColourSpaceConversion snrCSC, std::list<TComPicYuv*>& rcListPicYuvRecOut,
                                  std::list<AccessUnitNalList>& accessUnitsOut, int& iNumEncoded, bool isTff)
{
  iNumEncoded = 0;
  for (int fieldNum = 0; fieldNum < 2; fieldNum++)
  {
    if (pcPicYuvOrg != nullptr)
    {
      // With isTff the first pass takes the top field and the second the bottom one; without it
      // the order is reversed.
      const bool isTopField = isTff == (fieldNum == 0);
      TComPic* pic = nullptr;
      xTakePictureBuffer(pic);
      if (fieldNum == 1)
      {
        xAddFieldReconstructionBuffer(rcListPicYuvRecOut);
      }
      pic->setTopField(isTopField);
      xSeparateFields(*pcPicYuvOrg, *pic->getOriginalYuv(), isTopField);
      xSeparateFields(*pcPicYuvTrueOrg, *pic->getTrueOriginalYuv(), isTopField);
      if (m_bAdaptiveQP)
      {
        m_cPreanalyzer.measureActivity(dynamic_cast<TEncPic*>(pic));
      }
    }

    // POCs 0 and 1 both halve to 0, so each field of the first frame is coded alone and
    // iNumEncoded adds up to 2. A flush waits for the second pass, so that both fields of the last
    // frame have been taken in.
    const bool groupReady = (flush && fieldNum == 1) || m_iPOCLast / 2 == 0 || m_iNumPicRcvd == m_iGOPSize;
    if (m_iNumPicRcvd > 0 && groupReady)
    {
      m_cGOPEncoder.encodePictureGroup(m_iPOCLast, m_iNumPicRcvd, m_cListPic, rcListPicYuvRecOut, accessUnitsOut, true,
                                       isTff, snrCSC, m_bPrintFrameMSE);
      iNumEncoded += m_iNumPicRcvd;
      m_uiNumAllPicCoded += uint32_t(m_iNumPicRcvd);
      m_iNumPicRcvd = 0;
    }
  }
}

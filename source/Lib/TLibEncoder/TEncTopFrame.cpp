#include "TEncTop.h"

#include "TEncPic.h"

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComSlice.h"

void TEncTop::configureEncoder(bool isFieldCoding)
{
  // Field coding and rate control are refused by the configuration checks.
  TCOM_ASSERT(!isFieldCoding && !m_bRateControl);
  setUpSPS(*this, m_cSPS);
  setUpVPS(*this, m_cSPS);
  setUpPPS(*this, m_cPPS);
  xBuildRPSList(isFieldCoding);
  setUpPPSTiles(*this, m_cPPS);
  m_cGOPEncoder.bindEncoder(this);
  initCodingObjects();
  setUpScalingLists(*this, m_cSPS, m_cPPS, m_cTrQuant);
}

void TEncTop::encodePictures(bool flush, TComPicYuv* pcPicYuvOrg, TComPicYuv* pcPicYuvTrueOrg,
                             ColourSpaceConversion snrCSC, std::list<TComPicYuv*>& rcListPicYuvRecOut,
                             std::list<AccessUnitNalList>& accessUnitsOut, int& iNumEncoded)
{
  if (pcPicYuvOrg != nullptr)
  {
    TComPic* pic = nullptr;
    xTakePictureBuffer(pic);
    pcPicYuvOrg->copyPlanesTo(pic->getOriginalYuv());
    pcPicYuvTrueOrg->copyPlanesTo(pic->getTrueOriginalYuv());
    if (m_bAdaptiveQP)
    {
      m_cPreanalyzer.measureActivity(dynamic_cast<TEncPic*>(pic));
    }
  }

  const bool groupReady = flush || m_iPOCLast == 0 || m_iNumPicRcvd == m_iGOPSize || m_iGOPSize == 0;
  if (m_iNumPicRcvd == 0 || !groupReady)
  {
    iNumEncoded = 0;
    return;
  }

  m_cGOPEncoder.encodePictureGroup(m_iPOCLast, m_iNumPicRcvd, m_cListPic, rcListPicYuvRecOut, accessUnitsOut, false,
                                   false, snrCSC, m_bPrintFrameMSE);
  iNumEncoded = m_iNumPicRcvd;
  m_uiNumAllPicCoded += uint32_t(m_iNumPicRcvd);
  m_iNumPicRcvd = 0;
}

void TEncTop::releasePictureList()
{
  for (TComPic*& pic : m_cListPic)
  {
    pic->destroy();
    delete pic;
    pic = nullptr;
  }
  m_cListPic.clear();
}

void TEncTop::xTakePictureBuffer(TComPic*& rpcPic)
{
  TComSlice::orderPicturesByPoc(m_cListPic);
  rpcPic = nullptr;
  const size_t reusableFrom = size_t(m_iGOPSize + 2 + getMaxDecPicBuffering(MAX_TLAYER - 1));
  if (m_cListPic.size() >= reusableFrom)
  {
    for (TComPic* pic : m_cListPic)
    {
      if (!pic->getSlice(0)->isReferenced())
      {
        rpcPic = pic;
        break;
      }
    }
    // A DPB size consistent with the GOP always leaves an unreferenced picture.
    TCOM_ASSERT(rpcPic != nullptr);
  }
  else
  {
    if (m_bAdaptiveQP)
    {
      auto* pic = new TEncPic;
      pic->createWithAQLayers(m_cSPS, m_cPPS, m_cPPS.getMaxCuDQPDepth() + 1);
      rpcPic = pic;
    }
    else
    {
      rpcPic = new TComPic;
      rpcPic->create(m_cSPS, m_cPPS);
    }
    m_cListPic.push_back(rpcPic);
  }
  rpcPic->setReconMark(false);
  m_iPOCLast++;
  m_iNumPicRcvd++;
  rpcPic->getSlice(0)->setPOC(m_iPOCLast);
  rpcPic->getReconstructionYuv()->setBorderExtended(false);
}

/*
 * Runs the encoder for whole frames: configureEncoder fills the parameter sets and prepares the
 * coding objects, after which encodePictures takes at most one frame per call. Frames are copied
 * into pictures of m_cListPic and wait there until a group is complete, when the GOP encoder codes
 * them together. xTakePictureBuffer hands out those pictures and advances both m_iPOCLast and
 * m_iNumPicRcvd; coding a group resets only the second.
 */
#include "TEncTop.h"

#include "TEncPic.h"

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComSlice.h"

#include <algorithm>
#include <bit>

namespace
{
// value as the HRD parameters carry it: a multiple of 2^(minShift + scale), the scale taken
// from the trailing zero bits.
uint32_t hrdGranularValue(uint32_t value, int minShift)
{
  if (value == 0)
  {
    return 0;
  }
  // 1000100 with minShift 6 has 2 trailing zero bits, so it is cut to 15626 * 64 = 1000064;
  // 1024000 has 13 and stays as it is. setUpHRDParameters arrives at the same shift, and the two
  // have to be changed together.
  const int shift = std::max(minShift, std::countr_zero(value));
  return (value >> shift) << shift;
}
} // namespace

void TEncTop::configureEncoder(bool isFieldCoding)
{
  // The SPS comes first: the VPS copies its profile, tier and level, and the scaling lists read
  // its bit depths.
  setUpSPS(*this, m_cSPS);
  setUpVPS(*this, m_cSPS);
  if (m_bRateControl && m_bRCCpbSaturation)
  {
    // The CPB and bit rate that HRD parameters for TargetBitrate and RCCpbSize would signal.
    m_cRateCtrl.setUpBufferModel(hrdGranularValue(m_uiRCCpbSize, 4), hrdGranularValue(uint32_t(m_iTargetBitrate), 6),
                                 m_iFrameRate, m_dRCInitialCpbFullness);
  }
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
      // The cast relies on m_bAdaptiveQP keeping its value while the list holds pictures, since
      // that flag decides whether a new one is a TEncPic.
      m_cPreanalyzer.measureActivity(dynamic_cast<TEncPic*>(pic));
    }
  }

  // The picture with POC 0 is coded alone. With a GOP of 8, 20 frames form groups of 1, 8, 8 and,
  // on the flush, 3.
  const bool groupReady = flush || m_iPOCLast == 0 || m_iNumPicRcvd == m_iGOPSize || m_iGOPSize == 0;
  if (m_iNumPicRcvd == 0 || !groupReady)
  {
    iNumEncoded = 0;
    return;
  }

  if (m_bRateControl)
  {
    m_cRateCtrl.startGOP(m_iNumPicRcvd);
  }
  m_cGOPEncoder.encodePictureGroup(m_iPOCLast, m_iNumPicRcvd, m_cListPic, rcListPicYuvRecOut, accessUnitsOut, false,
                                   false, snrCSC, m_bPrintFrameMSE);
  if (m_bRateControl)
  {
    m_cRateCtrl.endGOP();
  }
  iNumEncoded = m_iNumPicRcvd;
  m_uiNumAllPicCoded += uint32_t(m_iNumPicRcvd);
  m_iNumPicRcvd = 0;
}

void TEncTop::releasePictureList()
{
  // The list owns its pictures, so pointers taken from it are invalid after this.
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
    // The list was sorted by POC above, so this finds the unreferenced picture with the lowest
    // POC. With a GOP of 8 and a DPB size of 5 the search starts at 15 pictures.
    const auto unreferenced = std::find_if(m_cListPic.begin(), m_cListPic.end(),
                                           [](TComPic* pic) { return !pic->getSlice(0)->isReferenced(); });
    if (unreferenced != m_cListPic.end())
    {
      rpcPic = *unreferenced;
    }
  }
  // The list grows while every picture is still referenced.
  if (rpcPic == nullptr)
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
  // Held until it is coded; the reference marking of later pictures decides from then on.
  rpcPic->getSlice(0)->setReferenced(true);
  rpcPic->setReconMark(false);
  m_iPOCLast++;
  m_iNumPicRcvd++;
  rpcPic->getSlice(0)->setPOC(m_iPOCLast);
  rpcPic->getReconstructionYuv()->setBorderExtended(false);
}

// NAL unit type of a picture and the reference set-up of its first slice: random-access
// bookkeeping, reference picture set selection and repair, reference marking, sub-layer
// switching points and the reference lists.
#include "TEncGOP.h"

#include "TEncSlice.h"
#include "TEncTop.h"

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComSPS.h"
#include "TLibCommon/TComSlice.h"

#include <algorithm>
#include <cstdint>

namespace
{
bool isIrapUpToCra(NalUnitType type)
{
  return type >= NAL_UNIT_CODED_SLICE_BLA_W_LP && type <= NAL_UNIT_CODED_SLICE_CRA;
}

// No reference of the active lists follows the picture in output order (the low-delay case
// of the temporal motion vector prediction).
bool noReferenceAfter(const TComSlice& slice)
{
  for (const RefPicList list : {REF_PIC_LIST_0, REF_PIC_LIST_1})
  {
    for (int refIdx = 0; refIdx < slice.getNumRefIdx(list); refIdx++)
    {
      if (slice.getRefPic(list, refIdx)->getPOC() > slice.getPOC())
      {
        return false;
      }
    }
  }
  return true;
}

// Both lists hold the same pictures in the same order, so list 1 needs no motion vector
// difference of its own.
bool listsAreEqual(const TComSlice& slice)
{
  if (slice.getNumRefIdx(REF_PIC_LIST_0) != slice.getNumRefIdx(REF_PIC_LIST_1))
  {
    return false;
  }
  for (int refIdx = 0; refIdx < slice.getNumRefIdx(REF_PIC_LIST_0); refIdx++)
  {
    if (slice.getRefPOC(REF_PIC_LIST_0, refIdx) != slice.getRefPOC(REF_PIC_LIST_1, refIdx))
    {
      return false;
    }
  }
  return true;
}

bool isLeadingPicture(NalUnitType type)
{
  return type >= NAL_UNIT_CODED_SLICE_RADL_N && type <= NAL_UNIT_CODED_SLICE_RASL_R;
}
} // namespace

NalUnitType TEncGOP::chooseNalUnitType(int pocCurr, int lastIdrPoc, bool isField) const
{
  if (pocCurr == 0)
  {
    return NAL_UNIT_CODED_SLICE_IDR_W_RADL;
  }
  if (m_pcCfg->getEfficientFieldIRAPEnabled() && isField && pocCurr == 1)
  {
    // The second field of the first frame is never a random access point.
    return NAL_UNIT_CODED_SLICE_TRAIL_R;
  }
  // IntraPeriod 0 is refused by the configuration checks.
  if (m_pcCfg->getDecodingRefreshType() != 3 && m_pcCfg->startsIntraPeriod(pocCurr, isField ? 1 : 0))
  {
    if (m_pcCfg->getDecodingRefreshType() == 1)
    {
      return NAL_UNIT_CODED_SLICE_CRA;
    }
    if (m_pcCfg->getDecodingRefreshType() == 2)
    {
      return NAL_UNIT_CODED_SLICE_IDR_W_RADL;
    }
  }
  if (m_iCraPoc > 0 && pocCurr < m_iCraPoc)
  {
    return NAL_UNIT_CODED_SLICE_RASL_R;
  }
  if (lastIdrPoc > 0 && pocCurr < lastIdrPoc)
  {
    return NAL_UNIT_CODED_SLICE_RADL_R;
  }
  return NAL_UNIT_CODED_SLICE_TRAIL_R;
}

void TEncGOP::xSetUpReferences(TComSlice* slice, TComPicList& pictureList, int pocCurr, int gopIndex)
{
  const bool efficientFieldIrap = m_pcCfg->getEfficientFieldIRAPEnabled();
  const bool isField = slice->getPic()->isField();

  NalUnitType nalUnitType = chooseNalUnitType(pocCurr, m_iLastIdrPoc, isField);
  if (slice->getTemporalLayerNonReferenceFlag())
  {
    if (nalUnitType == NAL_UNIT_CODED_SLICE_TRAIL_R && !(m_iGopSize == 1 && slice->isIntra()))
    {
      nalUnitType = NAL_UNIT_CODED_SLICE_TRAIL_N;
    }
    else if (nalUnitType == NAL_UNIT_CODED_SLICE_RADL_R)
    {
      nalUnitType = NAL_UNIT_CODED_SLICE_RADL_N;
    }
    else if (nalUnitType == NAL_UNIT_CODED_SLICE_RASL_R)
    {
      nalUnitType = NAL_UNIT_CODED_SLICE_RASL_N;
    }
  }
  slice->setNalUnitType(nalUnitType);

  auto recordIrap = [&]()
  {
    if (isIrapUpToCra(slice->getNalUnitType()))
    {
      m_lastIrapType = slice->getNalUnitType();
      m_lastIrapPoc = pocCurr;
    }
    slice->setAssociatedIRAPType(m_lastIrapType);
    slice->setAssociatedIRAPPOC(m_lastIrapPoc);
  };
  if (efficientFieldIrap)
  {
    recordIrap();
  }
  slice->markForRandomAccessRefresh(m_iCraPoc, m_bCraRefreshPending, pictureList, efficientFieldIrap);
  m_pcEncTop->assignRPSToSlice(slice, pocCurr, gopIndex);
  if (!efficientFieldIrap)
  {
    recordIrap();
  }

  // Pictures the selected set names but that are gone (or an IRAP picture, which may refer to
  // none) get a set of their own built from what is available.
  const bool fieldPairIrap = efficientFieldIrap && isField && isIrapUpToCra(slice->getAssociatedIRAPType()) &&
                             slice->getAssociatedIRAPPOC() == slice->getPOC() + 1;
  if (slice->findUnavailableRefPic(pictureList, slice->getRPS(), 0, m_pcCfg->getDecodingRefreshType() == 3) != 0 ||
      slice->isIRAP() || fieldPairIrap)
  {
    slice->buildExplicitRpsFromAvailable(pictureList, slice->getRPS(), slice->isIRAP(), 0,
                                         m_pcCfg->getDecodingRefreshType() == 3, efficientFieldIrap);
  }
  slice->applyRpsMarking(pictureList, slice->getRPS());

  if (slice->getTLayer() > 0 && !isLeadingPicture(slice->getNalUnitType()))
  {
    xPromoteToSwitchingPoint(slice, pictureList, gopIndex);
  }

  xOrderLongTermPictures(slice, pictureList);
  slice->getRefPicListModification()->setRefPicListModificationFlagL0(false);
  slice->getRefPicListModification()->setRefPicListModificationFlagL1(false);
  const GOPEntry entry = m_pcCfg->getGOPEntry(gopIndex);
  const int numActive = std::min(entry.m_numRefPicsActive, slice->getRPS()->getNumberOfPictures());
  slice->setNumRefIdx(REF_PIC_LIST_0, numActive);
  slice->setNumRefIdx(REF_PIC_LIST_1, numActive);
  slice->buildRefPicLists(pictureList);
  if (slice->isInterB() && slice->getNumRefIdx(REF_PIC_LIST_1) == 0)
  {
    slice->setSliceType(P_SLICE);
  }
  slice->setEncCABACTableIdx(m_pcSliceEncoder->getNextCabacInitType());
  if (slice->isInterB())
  {
    slice->setColFromL0Flag(xDecideCollocatedFromL0(gopIndex, m_pcCfg->getGOPSize()) != 1);
    slice->setCheckLDC(noReferenceAfter(*slice));
  }
  else
  {
    slice->setColFromL0Flag(true);
    slice->setCheckLDC(true);
  }
  slice->fillRefPocTable();
  slice->matchList1EntriesInList0();
  const int tmvpMode = m_pcCfg->getTMVPMode();
  slice->setEnableTMVPFlag(tmvpMode == 2 ? gopIndex != 0 : tmvpMode == 1);
  if (m_pcCfg->getASR() && !slice->isIntra())
  {
    m_pcSliceEncoder->setAdaptiveSearchRanges(slice);
  }
  slice->setMvdL1ZeroFlag(slice->isInterB() && listsAreEqual(*slice));
}

int TEncGOP::xDecideCollocatedFromL0(int gopIndex, int gopSize) const
{
  const GOPEntry entry = m_pcCfg->getGOPEntry(gopIndex);
  int right = -1;
  int left = 1;
  for (int k = 0; k < entry.m_numRefPics; k++)
  {
    const int delta = entry.m_refPicDeltas[k];
    if (delta > 0 && (right == -1 || delta < right))
    {
      right = delta;
    }
    if (delta < 0 && (left == 1 || delta > left))
    {
      left = delta;
    }
  }
  if (right > -1)
  {
    right = right + entry.m_pocOffset - 1;
  }
  if (left < 1)
  {
    left = left + entry.m_pocOffset - 1;
    while (left < 0)
    {
      left += gopSize;
    }
  }
  // The QP offset of the last entry at a POC within the group (0 when none is there).
  const auto qpOffsetAt = [&](int poc)
  {
    int qpOffset = 0;
    for (int i = 0; i < gopSize; i++)
    {
      const GOPEntry candidate = m_pcCfg->getGOPEntry(i);
      if (candidate.m_pocOffset == poc % gopSize + 1)
      {
        qpOffset = candidate.m_qpOffset;
      }
    }
    return qpOffset;
  };
  const int leftQp = qpOffsetAt(left);
  const int rightQp = qpOffsetAt(right);
  return right > -1 && rightQp < leftQp ? 0 : 1;
}

void TEncGOP::xPromoteToSwitchingPoint(TComSlice* slice, TComPicList& pictureList, int gopIndex) const
{
  const bool nonReference = slice->getTemporalLayerNonReferenceFlag();
  if (slice->qualifiesAsTsa(pictureList) || slice->getSPS()->getTemporalIdNestingFlag())
  {
    slice->setNalUnitType(nonReference ? NAL_UNIT_CODED_SLICE_TSA_N : NAL_UNIT_CODED_SLICE_TSA_R);
    return;
  }
  if (!slice->qualifiesAsStsa(pictureList))
  {
    return;
  }
  // A later picture of the same sub-layer in the group that refers to a picture of this or a
  // higher sub-layer spoils the step-wise switch.
  const int gopSize = m_pcCfg->getGOPSize();
  const TComRPSList& rpsList = slice->getSPS()->getRPSList();
  for (int k = gopIndex + 1; k < gopSize; k++)
  {
    const GOPEntry later = m_pcCfg->getGOPEntry(k);
    if (uint32_t(later.m_temporalId) != slice->getTLayer())
    {
      continue;
    }
    const TComReferencePictureSet* rps = rpsList.getReferencePictureSet(k);
    for (int j = 0; j < rps->getNumberOfPictures(); j++)
    {
      if (!rps->getUsed(j))
      {
        continue;
      }
      const int refPoc = later.m_pocOffset + rps->getDeltaPOC(j);
      for (int e = 0; e < gopSize; e++)
      {
        const GOPEntry candidate = m_pcCfg->getGOPEntry(e);
        if (candidate.m_pocOffset == refPoc)
        {
          if (uint32_t(candidate.m_temporalId) >= slice->getTLayer())
          {
            return;
          }
          break;
        }
      }
    }
  }
  slice->setNalUnitType(nonReference ? NAL_UNIT_CODED_SLICE_STSA_N : NAL_UNIT_CODED_SLICE_STSA_R);
}

void TEncGOP::xOrderLongTermPictures(TComSlice* slice, TComPicList&) const
{
  // Long-term references only arise with inter pictures, which come later.
  TCOM_ASSERT(slice->getRPS()->getNumberOfLongtermPictures() == 0);
}

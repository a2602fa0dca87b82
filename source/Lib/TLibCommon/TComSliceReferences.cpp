// Reference picture marking, RPS availability and repair, and reference picture list
// construction of a slice (H.265 8.3.2 and 8.3.4), working on the encoder's picture list.

#include "TLibCommon/TComSlice.h"

#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComPicYuv.h"
#include "TLibCommon/TComSPS.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace
{
// Equality of two POCs modulo MaxPicOrderCntLsb = 2^log2MaxPocLsb.
bool isPocLsbMatch(int pocA, int pocB, uint32_t log2MaxPocLsb)
{
  // The mask keeps the low log2MaxPocLsb bits: with 4 bits it is 15, so POC 35 and POC 3 match, as
  // both leave 3.
  const int mask = (1 << log2MaxPocLsb) - 1;
  return (pocA & mask) == (pocB & mask);
}

// A long-term entry names a picture by its full POC or by the POC LSBs of the picture's SPS.
bool matchesLongTermEntry(const TComPic* pic, const TComReferencePictureSet* rps, int i)
{
  const TComSlice* slice0 = pic->getSlice(0);
  if (rps->getCheckLTMSBPresent(i))
  {
    return slice0->getPOC() == rps->getPOC(i);
  }
  // The LSB width comes from the SPS of the held picture, not from that of the slice whose set is
  // being matched.
  return isPocLsbMatch(slice0->getPOC(), rps->getPOC(i), slice0->getSPS()->getBitsForPOC());
}

bool isIdrType(NalUnitType type)
{
  return type == NAL_UNIT_CODED_SLICE_IDR_W_RADL || type == NAL_UNIT_CODED_SLICE_IDR_N_LP;
}

bool isRaslType(NalUnitType type)
{
  return type == NAL_UNIT_CODED_SLICE_RASL_N || type == NAL_UNIT_CODED_SLICE_RASL_R;
}

bool isRadlType(NalUnitType type)
{
  return type == NAL_UNIT_CODED_SLICE_RADL_N || type == NAL_UNIT_CODED_SLICE_RADL_R;
}

// BLA_W_LP .. CRA, without the reserved IRAP types.
bool isIrapType(NalUnitType type)
{
  return type >= NAL_UNIT_CODED_SLICE_BLA_W_LP && type <= NAL_UNIT_CODED_SLICE_CRA;
}

// Resolves the collocated index to a POC, because equal indices in two slices may name different
// pictures. The slice must have a filled reference list.
int collocatedRefPoc(const TComSlice* slice)
{
  const RefPicList list = slice->getColFromL0Flag() ? REF_PIC_LIST_0 : REF_PIC_LIST_1;
  return slice->getRefPOC(list, static_cast<int>(slice->getColRefIdx()));
}
} // namespace

// Sorts the list in place by ascending POC. Nodes are spliced rather than copied, so the picture
// pointers stay the same. From 0, 8, 4 the 4 moves in front of the 8. A picture with the same POC
// as an earlier one ends up in front of it.
void TComSlice::orderPicturesByPoc(TComPicList& rcListPic)
{
  if (rcListPic.size() < 2)
  {
    return;
  }
  // Insertion sort: each picture moves in front of the first earlier one whose POC is not
  // smaller.
  auto current = std::next(rcListPic.begin());
  while (current != rcListPic.end())
  {
    // The successor is saved before the splice, which gives current a new neighbour; stepping on
    // from its new place would visit sorted pictures again.
    const auto next = std::next(current);
    TComPic* pic = *current;
    pic->setCurrSliceIdx(0);
    for (auto earlier = rcListPic.begin(); earlier != current; ++earlier)
    {
      (*earlier)->setCurrSliceIdx(0);
      if ((*earlier)->getPOC() >= pic->getPOC())
      {
        rcListPic.splice(earlier, rcListPic, current);
        break;
      }
    }
    current = next;
  }
}

// Clears reference marks around random-access pictures. pocCRA and refreshPending belong to the
// caller and must be carried unchanged from one picture to the next in coding order, since a CRA
// only requests the clean-up and a later picture carries it out.
void TComSlice::markForRandomAccessRefresh(int& pocCRA, bool& refreshPending, TComPicList& rcListPic, bool efficientFieldIRAP)
{
  const int poc = getPOC();
  // The range test relies on the enum placing the BLA types directly before the two IDR types.
  if (m_eNalUnitType >= NAL_UNIT_CODED_SLICE_BLA_W_LP && m_eNalUnitType <= NAL_UNIT_CODED_SLICE_IDR_N_LP)
  {
    // BLA or IDR: every earlier picture leaves the set of references.
    for (TComPic* pic : rcListPic)
    {
      pic->setCurrSliceIdx(0);
      if (pic->getPOC() != poc)
      {
        pic->getSlice(0)->setReferenced(false);
      }
    }
    // Only the BLA types reach this assignment; an IDR leaves pocCRA as it was.
    if (m_eNalUnitType <= NAL_UNIT_CODED_SLICE_BLA_N_LP)
    {
      pocCRA = poc;
    }
    // The pending refresh lets a later picture clear the references again, this time keeping the
    // POC that getLastIDR() returns if its associated IRAP is an IDR.
    if (efficientFieldIRAP)
    {
      refreshPending = true;
    }
    return;
  }

  // The first picture after a CRA (or, with efficient field IRAP, after an IDR field pair) in
  // output order drops every reference except the random-access picture itself.
  const bool afterIdrField = efficientFieldIRAP && isIdrType(getAssociatedIRAPType());
  const int keptPoc = afterIdrField ? getLastIDR() : pocCRA;
  // With a CRA at POC 32, a leading picture at 28 fails the test and keeps the older references.
  // The next picture at 40 passes and leaves only 32 and 40 marked, after which the flag is reset
  // so that this happens once.
  if (refreshPending && poc > keptPoc)
  {
    for (TComPic* pic : rcListPic)
    {
      if (pic->getPOC() != poc && pic->getPOC() != keptPoc)
      {
        pic->getSlice(0)->setReferenced(false);
      }
    }
    refreshPending = false;
  }
  // This comes after the clean-up so that a second CRA first completes the refresh of the previous
  // one. CRA 64 after CRA 32 keeps 32 and 64, and only then does pocCRA become 64.
  if (m_eNalUnitType == NAL_UNIT_CODED_SLICE_CRA)
  {
    refreshPending = true;
    pocCRA = poc;
  }
}

// Checks each entry of the set against the picture list and condenses the outcome into one code: 0
// for nothing to report, -1 for an entry cut off by the recovery point or an IDR, the lost POC
// plus one for a missing picture that is used, and -2 if only unused ones are missing. It also
// changes state, as it can turn a held short-term picture into a long-term one.
int TComSlice::findUnavailableRefPic(TComPicList& rcListPic, const TComReferencePictureSet* pReferencePictureSet,
                                     int pocRandomAccess, bool useRecoveryPoint)
{
  const TComReferencePictureSet* rps = pReferencePictureSet;
  const int poc = getPOC();
  const int numShortTerm = rps->getNumberOfNegativePictures() + rps->getNumberOfPositivePictures();

  // A reference before the random-access point is no use to a picture after it.
  auto isCutByRecoveryPoint = [&](int i)
  { return useRecoveryPoint && poc > pocRandomAccess && poc + rps->getDeltaPOC(i) < pocRandomAccess; };

  // The flags collect findings over all entries, and the return code is chosen only after both
  // loops. If several used pictures are lost, lostPoc holds the last one found.
  bool cutByRecoveryPoint = false;
  bool flushedByIdr = false;
  bool lost = false;
  bool removed = false;
  int lostPoc = 0;
  auto classifyUnavailable = [&](int i)
  {
    const int refPoc = poc + rps->getDeltaPOC(i);
    // Only entries at or after the random-access point count as lost or removed. An earlier one
    // sets a flag only with useRecoveryPoint, so without it such a gap does not affect the result.
    if (refPoc >= pocRandomAccess)
    {
      if (rps->getUsed(i))
      {
        lost = true;
        lostPoc = refPoc;
      }
      else
      {
        removed = true;
      }
    }
    else if (useRecoveryPoint && poc > pocRandomAccess)
    {
      cutByRecoveryPoint = true;
    }
    else if (useRecoveryPoint && isIdrType(getAssociatedIRAPType()))
    {
      flushedByIdr = true;
    }
  };

  // Long-term entries go first because this loop may set the long-term mark, and the short-term
  // loop below accepts only pictures without it.
  for (int i = numShortTerm; i < rps->getNumberOfPictures(); i++)
  {
    bool available = false;
    for (const TComPic* pic : rcListPic)
    {
      if (pic->getIsLongTerm() && matchesLongTermEntry(pic, rps, i) && pic->getSlice(0)->isReferenced())
      {
        // The value depends on the entry and not on the picture, so further matches in the list
        // give the same answer. For current POC 40 and random access at 32, an entry with delta
        // -16 lies at 24 and is cut.
        available = !isCutByRecoveryPoint(i);
      }
    }
    if (!available)
    {
      // The picture may still be held as a short-term one: it becomes long-term now.
      for (TComPic* pic : rcListPic)
      {
        if (pic->getSlice(0)->isReferenced() && matchesLongTermEntry(pic, rps, i) && !isCutByRecoveryPoint(i))
        {
          pic->setIsLongTerm(true);
          available = true;
          break;
        }
      }
    }
    if (!available)
    {
      classifyUnavailable(i);
    }
  }

  for (int i = 0; i < numShortTerm; i++)
  {
    bool available = false;
    for (const TComPic* pic : rcListPic)
    {
      const TComSlice* slice0 = pic->getSlice(0);
      // The full POC has to match here: current POC 16 with delta -4 needs a referenced short-term
      // picture at exactly 12.
      if (!pic->getIsLongTerm() && slice0->getPOC() == poc + rps->getDeltaPOC(i) && slice0->isReferenced()
          && !isCutByRecoveryPoint(i))
      {
        available = true;
        break;
      }
    }
    if (!available)
    {
      classifyUnavailable(i);
    }
  }

  // The order of these tests sets the priority: a recovery point or IDR cut hides a lost picture,
  // and a lost picture hides a removed one.
  if (cutByRecoveryPoint || flushedByIdr)
  {
    return -1;
  }
  if (lost)
  {
    // Adding one keeps a lost POC 0 apart from the result 0; a lost POC 24 is returned as 25.
    return lostPoc + 1;
  }
  if (removed)
  {
    return -2;
  }
  return 0;
}

// Replaces the slice's set by one holding only the entries whose pictures are reconstructed and
// still marked as reference, kept in the order of the source. The result lives in m_localRPS, and
// the index -1 shows that it is no longer one of the SPS sets.
void TComSlice::buildExplicitRpsFromAvailable(TComPicList& rcListPic, const TComReferencePictureSet* pReferencePictureSet,
                                              bool isIRAP, int pocRandomAccess, bool useRecoveryPoint,
                                              bool efficientFieldIRAP)
{
  const TComReferencePictureSet* rps = pReferencePictureSet;
  const int poc = getPOC();
  // Built apart so that the slice's own set may also be the source.
  TComReferencePictureSet built;
  int k = 0;
  int numNegative = 0;
  int numPositive = 0;
  bool irapIsInRps = false;
  // Holds for a field whose associated IRAP has the next higher POC, such as field 31 with its
  // IRAP at 32, which was coded first.
  const bool irapIsNextField = getAssociatedIRAPPOC() == poc + 1;

  for (int i = 0; i < rps->getNumberOfPictures(); i++)
  {
    for (const TComPic* pic : rcListPic)
    {
      const TComSlice* slice0 = pic->getSlice(0);
      // A picture of the group not coded yet (the partner of an IRAP field coded ahead of it)
      // is not available to refer to.
      if (slice0->getPOC() != poc + rps->getDeltaPOC(i) || !slice0->isReferenced() || !pic->getReconMark())
      {
        continue;
      }
      // Checked before the write, as k grows with each match and indexes the fixed-size arrays of
      // the set.
      TCOM_ASSERT(k < MAX_NUM_REF_PICS);
      // An IRAP picture predicts from no other picture, so its entries stay in the set to keep the
      // pictures held but are marked unused.
      bool used = rps->getUsed(i) && !isIRAP;
      if (efficientFieldIRAP && useRecoveryPoint && poc > pocRandomAccess && poc + rps->getDeltaPOC(i) < pocRandomAccess)
      {
        used = false;
      }
      built.setDeltaPOC(k, rps->getDeltaPOC(i));
      built.setUsed(k, used);
      // The sign of the delta decides the count, and the two counts together later give the size
      // of the new set.
      if (rps->getDeltaPOC(i) < 0)
      {
        numNegative++;
      }
      else
      {
        if (efficientFieldIRAP && slice0->getPOC() == getAssociatedIRAPPOC() && irapIsNextField)
        {
          // Remembers that the IRAP field already has an entry, so that the block below does not
          // add it a second time.
          irapIsInRps = true;
        }
        numPositive++;
      }
      k++;
    }
  }

  // The second field of an IRAP field pair references the first one, coded just before it.
  bool irapAppended = false;
  if (efficientFieldIRAP && getPic()->isField() && !irapIsInRps)
  {
    for (const TComPic* pic : rcListPic)
    {
      if (pic->getSlice(0)->getPOC() == getAssociatedIRAPPOC() && irapIsNextField)
      {
        TCOM_ASSERT(k < MAX_NUM_REF_PICS);
        // The delta is 1 because irapIsNextField has established that the IRAP lies one POC after
        // the current field.
        built.setDeltaPOC(k, 1);
        built.setUsed(k, true);
        numPositive++;
        k++;
        irapAppended = true;
      }
    }
  }

  built.setNumberOfNegativePictures(numNegative);
  built.setNumberOfPositivePictures(numPositive);
  built.setNumberOfPictures(numNegative + numPositive);

  // An appended IRAP entry did not come from the source set, so the source's prediction parameters
  // are not carried over in that case.
  if (rps->getInterRPSPrediction() && !irapAppended)
  {
    // Predict from the same reference set as the source, so the slice header codes it
    // against that set (H.265 7.4.8).
    const TComRPSList& rpsList = getSPS()->getRPSList();
    // The source index counts back from the slice's own position: with index 5 and a coded
    // distance of 0, set 4 is the reference. It has to be read before the index is overwritten
    // with -1 at the end.
    const int refRpsIdx = getRPSidx() - rps->getDeltaRIdxMinus1() - 1;
    TCOM_ASSERT(refRpsIdx >= 0 && refRpsIdx < rpsList.getNumberOfReferencePictureSets());
    const TComReferencePictureSet* refRps = rpsList.getReferencePictureSet(refRpsIdx);
    const int numRefPics = refRps->getNumberOfPictures();
    // The loop runs one step past the reference set. The extra step uses delta 0, which stands for
    // the picture that the reference set belongs to.
    for (int j = 0; j <= numRefPics; j++)
    {
      // With reference deltas -8 and 8 and deltaRPS 4, the candidates are -4, 12 and 4. If the new
      // set holds -4 as used and 4 as unused, the codes become 1, 0 and 2.
      const int deltaPoc = (j < numRefPics ? refRps->getDeltaPOC(j) : 0) + rps->getDeltaRPS();
      int refIdc = 0;
      for (int m = 0; m < built.getNumberOfPictures(); m++)
      {
        if (built.getDeltaPOC(m) == deltaPoc)
        {
          refIdc = built.getUsed(m) ? 1 : 2;
        }
      }
      built.setRefIdc(j, refIdc);
    }
    built.setInterRPSPrediction(true);
    built.setNumRefIdc(numRefPics + 1);
    built.setDeltaRPS(rps->getDeltaRPS());
    // The distance is now counted from the end of the SPS list, where a set coded in the slice
    // header stands. With 8 sets, index 5 and old distance 0 this gives 3, and 8 - 3 - 1 is again
    // set 4.
    built.setDeltaRIdxMinus1(rpsList.getNumberOfReferencePictureSets() - getRPSidx() + rps->getDeltaRIdxMinus1());
  }

  // The copy is made only now because the source may be m_localRPS itself, which had to stay
  // intact while it was being read.
  m_localRPS = built;
  setRPS(&m_localRPS);
  setRPSidx(-1);
}

// Makes the marks of the held pictures follow the set: a picture named by an entry stays a
// reference and learns whether the current picture uses it, and the others lose their marks. With
// current POC 16 and deltas -4 and -8, pictures 12 and 8 stay and picture 0 is dropped.
void TComSlice::applyRpsMarking(TComPicList& rcListPic, const TComReferencePictureSet* pReferencePictureSet)
{
  assertLeadingPictureRules(rcListPic);
  const TComReferencePictureSet* rps = pReferencePictureSet;
  const int numShortTerm = rps->getNumberOfNegativePictures() + rps->getNumberOfPositivePictures();

  for (TComPic* rpcPic : rcListPic)
  {
    TComSlice* slice0 = rpcPic->getSlice(0);
    // A picture that has lost its reference mark is passed over, so the set cannot bring it back.
    if (!slice0->isReferenced())
    {
      continue;
    }
    bool isReference = false;
    for (int i = 0; i < numShortTerm; i++)
    {
      if (!rpcPic->getIsLongTerm() && slice0->getPOC() == getPOC() + rps->getDeltaPOC(i))
      {
        isReference = true;
        rpcPic->setUsedByCurr(rps->getUsed(i));
        rpcPic->setIsLongTerm(false);
      }
    }
    for (int i = numShortTerm; i < rps->getNumberOfPictures(); i++)
    {
      // The picture must already carry the long-term mark. findUnavailableRefPic sets it, so that
      // call has to come first; otherwise a picture named only by a long-term entry would be
      // dropped below.
      if (rpcPic->getIsLongTerm() && matchesLongTermEntry(rpcPic, rps, i))
      {
        isReference = true;
        rpcPic->setUsedByCurr(rps->getUsed(i));
      }
    }
    // The current picture is exempt, since its own set does not name it and it would otherwise
    // lose its mark.
    if (!isReference && slice0->getPOC() != getPOC())
    {
      slice0->setReferenced(false);
      rpcPic->setUsedByCurr(false);
      rpcPic->setIsLongTerm(false);
    }

    // A picture never predicts from a higher temporal sub-layer (H.265 8.1.1).
    TCOM_ASSERT(rpcPic->getSlice( 0 )->isReferenced()==0||rpcPic->getUsedByCurr()==0||rpcPic->getTLayer()<=this->getTLayer());
    // A TSA picture keeps no other reference of its own or a higher sub-layer.
    if ((m_eNalUnitType == NAL_UNIT_CODED_SLICE_TSA_R || m_eNalUnitType == NAL_UNIT_CODED_SLICE_TSA_N)
        && slice0->getPOC() != getPOC())
    {
      TCOM_ASSERT(rpcPic->getSlice( 0 )->isReferenced()==0||rpcPic->getTLayer()<this->getTLayer());
    }
    // A sub-layer non-reference picture is not used by a picture of its own sub-layer.
    if (slice0->getPOC() != getPOC() && rpcPic->getTLayer() == getTLayer())
    {
      TCOM_ASSERT(rpcPic->getSlice( 0 )->isReferenced()==0||rpcPic->getUsedByCurr()==0||rpcPic->getSlice( 0 )->getTemporalLayerNonReferenceFlag()==false);
    }
  }
}

// Asserts the type and order rules for the current picture and changes nothing. It needs the
// associated IRAP POC and type of the slice to be set, because leading and trailing are told apart
// by comparing POCs.
void TComSlice::assertLeadingPictureRules(TComPicList& rcListPic)
{
  const NalUnitType nalUnitType = getNalUnitType();
  const int poc = getPOC();

  // A leading picture is a RASL or RADL picture; IRAP pictures may precede their IRAP.
  if (getAssociatedIRAPPOC() > poc && (nalUnitType < NAL_UNIT_CODED_SLICE_BLA_W_LP || nalUnitType > NAL_UNIT_RESERVED_IRAP_VCL23))
  {
    TCOM_ASSERT(nalUnitType == NAL_UNIT_CODED_SLICE_RASL_N || nalUnitType == NAL_UNIT_CODED_SLICE_RASL_R || nalUnitType == NAL_UNIT_CODED_SLICE_RADL_N || nalUnitType == NAL_UNIT_CODED_SLICE_RADL_R);
  }
  // A trailing picture is neither.
  if (getAssociatedIRAPPOC() < poc)
  {
    TCOM_ASSERT(nalUnitType != NAL_UNIT_CODED_SLICE_RASL_N && nalUnitType != NAL_UNIT_CODED_SLICE_RASL_R && nalUnitType != NAL_UNIT_CODED_SLICE_RADL_N && nalUnitType != NAL_UNIT_CODED_SLICE_RADL_R);
  }
  if (isRaslType(nalUnitType))
  {
    // RASL pictures may refer to pictures before their IRAP, so they can belong only to a CRA or
    // to a BLA that allows them.
    TCOM_ASSERT(this->getAssociatedIRAPType() != NAL_UNIT_CODED_SLICE_BLA_W_RADL && this->getAssociatedIRAPType() != NAL_UNIT_CODED_SLICE_BLA_N_LP);
    TCOM_ASSERT(this->getAssociatedIRAPType() != NAL_UNIT_CODED_SLICE_IDR_N_LP && this->getAssociatedIRAPType() != NAL_UNIT_CODED_SLICE_IDR_W_RADL);
  }
  if (isRadlType(nalUnitType))
  {
    // The two types excluded here are the IRAP types that have no leading pictures at all.
    TCOM_ASSERT(this->getAssociatedIRAPType() != NAL_UNIT_CODED_SLICE_BLA_N_LP && this->getAssociatedIRAPType() != NAL_UNIT_CODED_SLICE_IDR_N_LP);
  }

  // Order of the pictures still held against the current one (H.265 7.4.3.1 constraints).
  const NalUnitType irapType = getAssociatedIRAPType();
  for (const TComPic* rpcPic : rcListPic)
  {
    // Pictures not yet reconstructed and the current one are left out, as the rules compare the
    // current picture with those decoded before it.
    if (!rpcPic->getReconMark() || rpcPic->getPOC() == poc)
    {
      continue;
    }
    const TComSlice* slice0 = rpcPic->getSlice(0);
    if (slice0->getPicOutputFlag())
    {
      // Output before an IRAP picture that follows in decoding order.
      if (isIrapType(nalUnitType) && !getNoOutputPriorPicsFlag())
      {
        TCOM_ASSERT(rpcPic->getPOC() < this->getPOC());
      }
      // Output before the RADL pictures of a later IRAP picture.
      if (isRadlType(nalUnitType) && getAssociatedIRAPPOC() > slice0->getAssociatedIRAPPOC()
          && getAssociatedIRAPPOC() != rpcPic->getPOC())
      {
        // The associated IRAP is exempt because it follows its own RADL pictures in output order.
        TCOM_ASSERT(rpcPic->getPOC() < this->getPOC());
      }
    }
    // Leading pictures precede the trailing pictures of their IRAP in decoding order.
    if ((isRaslType(nalUnitType) || isRadlType(nalUnitType)) && slice0->getAssociatedIRAPPOC() == getAssociatedIRAPPOC())
    {
      // For a leading picture of the IRAP at 32, held pictures of the same IRAP may lie at 24 or
      // 32. One at 40 would be a trailing picture coded too early and stops the encoder.
      TCOM_ASSERT(rpcPic->getPOC() <= this->getAssociatedIRAPPOC());
    }
    if (isRaslType(nalUnitType))
    {
      // RASL pictures precede the RADL pictures of the same CRA or BLA in output order.
      const bool craOrBla = (irapType >= NAL_UNIT_CODED_SLICE_BLA_W_LP && irapType <= NAL_UNIT_CODED_SLICE_BLA_N_LP)
                            || irapType == NAL_UNIT_CODED_SLICE_CRA;
      if (craOrBla && slice0->getAssociatedIRAPPOC() == getAssociatedIRAPPOC() && isRadlType(slice0->getNalUnitType()))
      {
        // For a RASL picture at 26, a RADL picture of the same IRAP already held at 28 is fine,
        // whereas one at 24 would be output first and trips the assertion.
        TCOM_ASSERT(rpcPic->getPOC() > this->getPOC());
      }
      // RASL pictures of a CRA follow every IRAP picture that precedes the CRA.
      if (irapType == NAL_UNIT_CODED_SLICE_CRA && slice0->getPOC() < getAssociatedIRAPPOC()
          && isIrapType(slice0->getNalUnitType()))
      {
        TCOM_ASSERT(this->getPOC() > rpcPic->getSlice(0)->getPOC());
      }
    }
  }
}

// Tests whether every other picture still marked as reference lies in a lower temporal layer. It
// reads the current marks, so it should run once applyRpsMarking has updated them.
bool TComSlice::qualifiesAsTsa(TComPicList& rcListPic)
{
  for (const TComPic* pic : rcListPic)
  {
    if (pic->getSlice(0)->isReferenced() && pic->getPOC() != getPOC()
        && pic->getTLayer() >= getTLayer())
    {
      return false;
    }
  }
  return true;
}

// A weaker test than qualifiesAsTsa, as only pictures the current one uses count. In layer 2, a
// held layer 2 picture kept just for later pictures rules out TSA but not STSA. The usedByCurr
// marks come from applyRpsMarking, which must run first.
bool TComSlice::qualifiesAsStsa(TComPicList& rcListPic)
{
  for (const TComPic* pic : rcListPic)
  {
    if (pic->getSlice(0)->isReferenced() && pic->getUsedByCurr() && pic->getPOC() != getPOC()
        && pic->getTLayer() >= getTLayer())
    {
      return false;
    }
  }
  return true;
}

// Turns the reference picture set into the final lists. The set, the number of entries per list
// and any list modification must be in place beforehand, and every picture used by the set must
// still be in the picture list.
void TComSlice::buildRefPicLists(TComPicList& rcListPic)
{
  if (isIntra())
  {
    for (auto& list : m_apcRefPicList)
    {
      std::fill(std::begin(list), std::end(list), nullptr);
    }
    m_aiNumRefIdx[REF_PIC_LIST_0] = 0;
    m_aiNumRefIdx[REF_PIC_LIST_1] = 0;
    return;
  }

  // RefPicSetStCurrBefore, RefPicSetStCurrAfter and RefPicSetLtCurr of H.265 8.3.2.
  const TComReferencePictureSet* rps = getRPS();
  // The entries are laid out as negative deltas, then positive deltas, then long-term ones, so the
  // two sums serve as group borders.
  const int numNegative = rps->getNumberOfNegativePictures();
  const int numShortTerm = numNegative + rps->getNumberOfPositivePictures();
  std::vector<TComPic*> before;
  std::vector<TComPic*> after;
  std::vector<TComPic*> longTerm;
  auto collect = [](std::vector<TComPic*>& group, TComPic* refPic, bool isLongTerm, bool checkLtMsb)
  {
    // Both lookups return null when nothing matches, so a set that was not repaired beforehand
    // stops here instead of crashing later.
    TCOM_ASSERT(refPic != nullptr);
    refPic->setIsLongTerm(isLongTerm);
    refPic->setCheckLTMSBPresent(checkLtMsb);
    // Motion vectors may point outside the picture, so the borders of each reference are padded
    // before it is used for prediction.
    refPic->getReconstructionYuv()->extendBorders();
    group.push_back(refPic);
  };
  for (int i = 0; i < numShortTerm; i++)
  {
    // Unused entries only keep a picture held for later ones; they never become candidates.
    if (rps->getUsed(i))
    {
      collect(i < numNegative ? before : after, xFindPicWithPoc(rcListPic, getPOC() + rps->getDeltaPOC(i)), false, false);
    }
  }
  // Long-term entries are read from the last to the first, and this reversed order carries over to
  // the candidate lists.
  for (int i = rps->getNumberOfPictures() - 1; i >= numShortTerm; i--)
  {
    if (rps->getUsed(i))
    {
      collect(longTerm, xGetLongTermRefPic(rcListPic, rps->getPOC(i), rps->getCheckLTMSBPresent(i)), true,
              rps->getCheckLTMSBPresent(i));
    }
  }

  const int numPicTotalCurr = static_cast<int>(before.size() + after.size() + longTerm.size());
  // Besides being invalid for an inter slice, a total of zero would make the modulo in fillList
  // divide by zero.
  if (numPicTotalCurr == 0)
  {
    std::fprintf(stderr, "Error: the reference picture set of the inter slice at POC %d has no picture used by the current picture\n",
                 getPOC());
    std::exit(1);
  }
  const int numShortTermCurr = static_cast<int>(before.size() + after.size());

  // The initial lists of H.265 8.3.4: list 1 swaps the two short-term groups.
  std::vector<TComPic*> candidates[NUM_REF_PIC_LIST_01];
  // For current POC 8 with 4 and 0 before it and 16 after it, list 0 starts as 4, 0, 16 and list 1
  // as 16, 4, 0. Long-term pictures come last in both.
  candidates[REF_PIC_LIST_0] = before;
  candidates[REF_PIC_LIST_0].insert(candidates[REF_PIC_LIST_0].end(), after.begin(), after.end());
  candidates[REF_PIC_LIST_0].insert(candidates[REF_PIC_LIST_0].end(), longTerm.begin(), longTerm.end());
  candidates[REF_PIC_LIST_1] = after;
  candidates[REF_PIC_LIST_1].insert(candidates[REF_PIC_LIST_1].end(), before.begin(), before.end());
  candidates[REF_PIC_LIST_1].insert(candidates[REF_PIC_LIST_1].end(), longTerm.begin(), longTerm.end());

  for (auto& marks : m_bIsUsedAsLongTerm)
  {
    std::fill(std::begin(marks), std::end(marks), false);
  }
  const TComRefPicListModification& modification = m_refPicListModification;
  auto fillList = [&](RefPicList e, bool modified)
  {
    TCOM_ASSERT(m_aiNumRefIdx[e] <= MAX_NUM_REF);
    // Without modification a list longer than the candidates starts again from the first.
    for (int rIdx = 0; rIdx < m_aiNumRefIdx[e]; rIdx++)
    {
      const uint32_t entry = static_cast<uint32_t>(rIdx);
      // With candidates 4, 0, 16 and four entries, the unmodified list becomes 4, 0, 16, 4. With
      // modification indices 2 and 0 it becomes 16, 4.
      const int cIdx = !modified ? rIdx % numPicTotalCurr
                       : static_cast<int>(e == REF_PIC_LIST_0 ? modification.getRefPicSetIdxL0(entry)
                                                              : modification.getRefPicSetIdxL1(entry));
      TCOM_ASSERT(cIdx >= 0 && cIdx < numPicTotalCurr);
      m_apcRefPicList[e][rIdx] = candidates[e][cIdx];
      // Long-term candidates fill the tail of both lists, so the index alone tells the kind of
      // reference.
      m_bIsUsedAsLongTerm[e][rIdx] = cIdx >= numShortTermCurr;
    }
  };
  fillList(REF_PIC_LIST_0, modification.getRefPicListModificationFlagL0());
  if (isInterB())
  {
    fillList(REF_PIC_LIST_1, modification.getRefPicListModificationFlagL1());
  }
  else
  {
    // A P slice has no list 1. Its count is zeroed along with the pointers so that loops over both
    // lists skip it.
    m_aiNumRefIdx[REF_PIC_LIST_1] = 0;
    std::fill(std::begin(m_apcRefPicList[REF_PIC_LIST_1]), std::end(m_apcRefPicList[REF_PIC_LIST_1]), nullptr);
  }
}

// Caches the POC of each list entry. It follows the list pointers, so it must run after
// buildRefPicLists and again whenever the lists change.
void TComSlice::fillRefPocTable()
{
  for (const RefPicList e : {REF_PIC_LIST_0, REF_PIC_LIST_1})
  {
    for (int j = 0; j < m_aiNumRefIdx[e]; j++)
    {
      m_aiRefPOCList[e][j] = m_apcRefPicList[e][j]->getPOC();
    }
  }
}

// Maps each list 1 entry to the first list 0 entry with the same POC, or to -1 if there is none.
// List 0 of 4, 0, 16 and list 1 of 16, 4 give 2 and 0.
void TComSlice::matchList1EntriesInList0()
{
  for (int idxL1 = 0; idxL1 < m_aiNumRefIdx[REF_PIC_LIST_1]; idxL1++)
  {
    m_list1IdxToList0Idx[idxL1] = -1;
    for (int idxL0 = 0; idxL0 < m_aiNumRefIdx[REF_PIC_LIST_0]; idxL0++)
    {
      if (m_apcRefPicList[REF_PIC_LIST_0][idxL0]->getPOC() == m_apcRefPicList[REF_PIC_LIST_1][idxL1]->getPOC())
      {
        m_list1IdxToList0Idx[idxL1] = idxL0;
        break;
      }
    }
  }
}

// Counts the used entries of the set, long-term ones included. For an inter slice this is the
// number of candidates that buildRefPicLists collects, whatever the length of the lists.
int TComSlice::countCurrentRefPics() const
{
  if (isIntra())
  {
    return 0;
  }
  int count = 0;
  for (int i = 0; i < m_pRPS->getNumberOfPictures(); i++)
  {
    if (m_pRPS->getUsed(i))
    {
      count++;
    }
  }
  return count;
}

// Ends the program if two slices of a picture take their collocated picture from different POCs.
// The slice at curSliceIdx must have reference lists, since its collocated entry is read without a
// check.
void TComSlice::verifyCollocatedRefIdx(uint32_t curSliceIdx, TComPic* pic)
{
  const int currentColRefPoc = collocatedRefPoc(pic->getSlice(curSliceIdx));
  // Compare with the nearest earlier slice that has reference lists.
  for (int i = static_cast<int>(curSliceIdx) - 1; i >= 0; i--)
  {
    const TComSlice* previous = pic->getSlice(i);
    if (previous->isIntra())
    {
      continue;
    }
    if (collocatedRefPoc(previous) != currentColRefPoc)
    {
      std::printf("Collocated_ref_idx shall always be the same for all slices of a coded picture!\n");
      std::exit(1);
    }
    // One comparison is enough if the check is run for each slice in turn, because the earlier
    // slice was then compared with its own predecessor.
    return;
  }
}

// Returns the first picture in list order with this POC, whether or not it is still marked as
// reference; null if there is none.
TComPic* TComSlice::xFindPicWithPoc(TComPicList& rcListPic, int poc)
{
  for (TComPic* pic : rcListPic)
  {
    if (pic->getPOC() == poc)
    {
      return pic;
    }
  }
  return nullptr;
}

TComPic* TComSlice::xGetLongTermRefPic(TComPicList& rcListPic, int poc, bool msbKnown)
{
  const uint32_t log2MaxPocLsb = getSPS()->getBitsForPOC();
  for (TComPic* pic : rcListPic)
  {
    // The current picture is skipped because its LSBs may equal those searched for, and unmarked
    // pictures can no longer be referred to.
    if (pic->getPOC() == getPOC() || !pic->getSlice(0)->isReferenced())
    {
      continue;
    }
    // With 4 LSBs, POC value 3 matches both 19 and 35, and the first in list order wins. A known
    // MSB part demands the exact POC.
    if (msbKnown ? pic->getPOC() == poc : isPocLsbMatch(pic->getPOC(), poc, log2MaxPocLsb))
    {
      return pic;
    }
  }
  return nullptr;
}

// Asserts that a picture following the last IRAP in output order refers to nothing before it.
// pocCRA and associatedIRAPType are caller state, and a pocCRA of -1 means that no IRAP has been
// met yet.
void TComSlice::xCheckCraReferences(const TComReferencePictureSet* pReferencePictureSet, int& pocCRA,
                                    NalUnitType& associatedIRAPType, TComPicList& rcListPic)
{
  if (pocCRA != -1 && getPOC() > pocCRA)
  {
    const int numShortTerm =
      pReferencePictureSet->getNumberOfNegativePictures() + pReferencePictureSet->getNumberOfPositivePictures();
    for (int i = 0; i < numShortTerm; i++)
    {
      // With the IRAP at 32 and the current picture at 40, delta -8 reaches 32 and passes, while
      // -16 reaches 24 and fails.
      TCOM_ASSERT(getPOC()+pReferencePictureSet->getDeltaPOC(i) >= pocCRA);
    }
    for (int i = numShortTerm; i < pReferencePictureSet->getNumberOfPictures(); i++)
    {
      if (!pReferencePictureSet->getCheckLTMSBPresent(i))
      {
        // Without the MSB part the entry holds only LSBs, which cannot be compared with pocCRA, so
        // the picture itself is looked up for its full POC.
        const TComPic* longTermPic = xGetLongTermRefPic(rcListPic, pReferencePictureSet->getPOC(i), false);
        TCOM_ASSERT(longTermPic != nullptr);
        TCOM_ASSERT(longTermPic->getPOC() >= pocCRA);
      }
      else
      {
        TCOM_ASSERT(pReferencePictureSet->getPOC(i) >= pocCRA);
      }
    }
  }
  // The update follows the check, so an IRAP picture is itself tested against the previous one
  // before it takes over.
  if (isIrapType(getNalUnitType()))
  {
    pocCRA = getPOC();
    associatedIRAPType = getNalUnitType();
  }
}

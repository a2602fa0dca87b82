// slice_segment_header (H.265 7.3.6.1) with st_ref_pic_set (7.3.7), pred_weight_table
// (7.3.6.3) and the entry points.
#include "TEncCavlc.h"

#include "TLibCommon/TComPPS.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComSPS.h"
#include "TLibCommon/TComSlice.h"

#include <algorithm>
#include <cstdlib>

namespace
{
// Ceil(Log2(n)): the bits of a u(v) index into n entries (0 for n <= 1).
uint32_t ceilLog2(uint32_t n)
{
  // Five entries need 3 bits, since 4 < 5 <= 8; one entry needs none. The 64-bit shift keeps the
  // loop finite for n above 2^31, where a 32-bit 1 could not reach n.
  uint32_t bits = 0;
  while ((uint64_t(1) << bits) < n)
  {
    bits++;
  }
  return bits;
}

// Slice headers of IDR pictures carry neither POC LSBs nor a reference picture set, which makes
// this test a matter of syntax and not only of picture type.
bool isIdr(NalUnitType type)
{
  return type == NAL_UNIT_CODED_SLICE_IDR_W_RADL || type == NAL_UNIT_CODED_SLICE_IDR_N_LP;
}

bool isIrap(NalUnitType type)
{
  // The range test relies on the enum values following the contiguous H.265 numbering, and it
  // takes in the reserved IRAP types as well.
  return type >= NAL_UNIT_CODED_SLICE_BLA_W_LP && type <= NAL_UNIT_RESERVED_IRAP_VCL23;
}

// NumPicTotalCurr: the pictures of the RPS that the current picture may reference.
int countUsedPictures(const TComReferencePictureSet* rps)
{
  // Short-term and long-term entries both count. Entries kept only for later pictures do not,
  // because the current picture cannot reference them.
  int count = 0;
  for (int i = 0; i < rps->getNumberOfPictures(); i++)
  {
    count += rps->getUsed(i) ? 1 : 0;
  }
  return count;
}
} // namespace

// Writes a set either as a modification of an earlier set or explicitly as POC distances. For a
// set sent in a slice header, idx is the number of sets in the SPS, one past the last of them, so
// distances to a reference set count back from the end of the list.
void TEncCavlc::codeStRefPicSet(const TComReferencePictureSet* rps, bool calledFromSliceHeader, int idx,
                                const TComRPSList& rpsList)
{
  // Set 0 has no earlier set to be predicted from, so its prediction flag is absent and the
  // explicit form is used even if the set asks for prediction.
  const bool interRpsPred = idx > 0 && rps->getInterRPSPrediction();
  if (idx > 0)
  {
    xWriteOneBit(interRpsPred ? 1 : 0); // inter_ref_pic_set_prediction_flag
  }
  if (interRpsPred)
  {
    const int deltaIdxMinus1 = rps->getDeltaRIdxMinus1();
    if (calledFromSliceHeader)
    {
      xWriteUnsignedExpGolomb(nonNegative(deltaIdxMinus1));
    }
    else
    {
      TCOM_ASSERT(deltaIdxMinus1 == 0); // inferred by a decoder for the sets of the SPS
    }
    // The decoder reads one idc per picture of the reference set, plus one for the set's owner.
    const int refIdx = idx - (deltaIdxMinus1 + 1);
    // With idx 4 and a coded distance of 0, the reference is set 4 - (0 + 1) = 3. The check comes
    // before the lookup so that the index stays inside the list.
    TCOM_ASSERT(refIdx >= 0 && refIdx < rpsList.getNumberOfReferencePictureSets());
    const TComReferencePictureSet* refRps = rpsList.getReferencePictureSet(refIdx);
    // A reference with three negative and one positive picture needs 3 + 1 + 1 = 5 entries. The
    // count is not in the stream, so a mismatch would make a decoder read the wrong number of
    // flags.
    TCOM_ASSERT(rps->getNumRefIdc() ==
                refRps->getNumberOfNegativePictures() + refRps->getNumberOfPositivePictures() + 1);

    const int deltaRps = rps->getDeltaRPS();
    // The magnitude is coded minus one, so zero cannot be expressed. A delta of -4 is written as
    // sign 1 and value 3.
    TCOM_ASSERT(deltaRps != 0);
    xWriteOneBit(deltaRps < 0 ? 1 : 0);                        // delta_rps_sign
    xWriteUnsignedExpGolomb(uint32_t(std::abs(deltaRps)) - 1); // abs_delta_rps_minus1
    for (int j = 0; j < rps->getNumRefIdc(); j++)
    {
      const int refIdc = rps->getRefIdc(j);
      // Value 1 is written as the single bit 1, value 0 as the bits 0 0 and value 2 as 0 1. In
      // H.265 terms, 1 is used by the current picture, 2 is kept for later pictures and 0 is
      // dropped.
      TCOM_ASSERT(refIdc >= 0 && refIdc <= 2);
      xWriteOneBit(refIdc == 1 ? 1 : 0); // used_by_curr_pic_flag
      if (refIdc != 1)
      {
        xWriteOneBit(uint32_t(refIdc) >> 1); // use_delta_flag
      }
    }
    // A decoder derives the picture counts and distances from the flags above, so the explicit
    // form must not follow.
    return;
  }

  xWriteUnsignedExpGolomb(nonNegative(rps->getNumberOfNegativePictures()));
  xWriteUnsignedExpGolomb(nonNegative(rps->getNumberOfPositivePictures()));
  // Each distance is coded relative to the previous picture, minus one. Deltas of -1, -3 and -8
  // give 0, 1 and 4. They must fall strictly from entry to entry, or the cast to unsigned would
  // produce a huge value.
  int prev = 0;
  for (int j = 0; j < rps->getNumberOfNegativePictures(); j++)
  {
    xWriteUnsignedExpGolomb(uint32_t(prev - rps->getDeltaPOC(j) - 1)); // delta_poc_s0_minus1
    prev = rps->getDeltaPOC(j);
    xWriteOneBit(rps->getUsed(j) ? 1 : 0);
  }
  // Positive distances start again from the current picture: deltas of 2 and 6 give 1 and 3. These
  // entries are stored straight after the negative ones and must rise strictly.
  prev = 0;
  for (int j = rps->getNumberOfNegativePictures();
       j < rps->getNumberOfNegativePictures() + rps->getNumberOfPositivePictures(); j++)
  {
    xWriteUnsignedExpGolomb(uint32_t(rps->getDeltaPOC(j) - prev - 1)); // delta_poc_s1_minus1
    prev = rps->getDeltaPOC(j);
    xWriteOneBit(rps->getUsed(j) ? 1 : 0);
  }
}

// Returns false without touching ltpIdx when no candidate fits, so callers may read the index only
// after a true result.
bool TEncCavlc::xFindLongTermPicInSps(const TComSlice* pcSlice, uint32_t& ltpIdx, int poc, bool usedFlag) const
{
  const TComSPS* sps = pcSlice->getSPS();
  // The mask keeps the low POC bits, which is the form held in the SPS. With 8 bits, POC 260
  // becomes 4 and POC -1 becomes 255.
  const uint32_t lsb = uint32_t(poc) & ((1u << sps->getBitsForPOC()) - 1);
  for (uint32_t k = 0; k < sps->getNumLongTermRefPicSPS(); k++)
  {
    TCOM_ASSERT(k < MAX_NUM_LONG_TERM_REF_PICS);
    // The used flag must match too, because a decoder takes it from the SPS entry and the slice
    // header has no place to correct it.
    if (sps->getLtRefPicPocLsbSps(k) == lsb && sps->getUsedByCurrPicLtSPSFlag(k) == usedFlag)
    {
      TCOM_ASSERT(k < MAX_NUM_LONG_TERM_REF_PICS);
      ltpIdx = k;
      return true;
    }
  }
  return false;
}

// Works in two passes: the first looks for each long-term picture among the SPS candidates,
// because the counts precede the entries in the stream; the second writes the entries. Both walk
// from the last entry down, so that ltrpInSps lines up with the pictures.
void TEncCavlc::xCodeLongTermPictures(const TComSlice* pcSlice)
{
  const TComSPS* sps = pcSlice->getSPS();
  const TComReferencePictureSet* rps = pcSlice->getRPS();
  const int lastEntry = rps->getNumberOfPictures() - 1;
  // Long-term pictures occupy the tail of the set, after the short-term ones.
  const int firstLongTerm = rps->getNumberOfPictures() - rps->getNumberOfLongtermPictures();

  uint32_t ltrpInSps[MAX_NUM_REF_PICS] = {};
  int numLtrpInSps = 0;
  for (int k = lastEntry; k >= firstLongTerm; k--)
  {
    uint32_t ltpIdx = 0;
    if (xFindLongTermPicInSps(pcSlice, ltpIdx, rps->getPOC(k), rps->getUsed(k)))
    {
      ltrpInSps[numLtrpInSps++] = ltpIdx;
    }
  }
  const int numLtrpInSh = rps->getNumberOfLongtermPictures() - numLtrpInSps;
  // Either all long-term pictures come from the SPS or none does. The second pass treats the first
  // numLtrpInSps positions as SPS entries, so with a mixture an index could be attached to the
  // wrong picture.
  TCOM_ASSERT(numLtrpInSh == 0 || numLtrpInSps == 0);

  // Three candidates need 2 bits. A single candidate needs none, and its index is then left out
  // below.
  const uint32_t bitsForLtrpInSps = ceilLog2(sps->getNumLongTermRefPicSPS());
  // The count of SPS-signalled pictures exists in the syntax only if the SPS offers candidates.
  if (sps->getNumLongTermRefPicSPS() > 0)
  {
    xWriteUnsignedExpGolomb(uint32_t(numLtrpInSps)); // num_long_term_sps
  }
  xWriteUnsignedExpGolomb(uint32_t(numLtrpInSh)); // num_long_term_pics

  // DeltaPocMsbCycleLt of the previous entry as a decoder accumulates it (H.265 7-52): it
  // restarts at the first entry and at the first header-signalled entry, and entries without
  // MSB information carry it on unchanged.
  int prevMsbCycle = 0;
  for (int k = lastEntry, n = 0; k >= firstLongTerm; k--, n++)
  {
    if (n < numLtrpInSps)
    {
      if (bitsForLtrpInSps > 0)
      {
        xWriteFixedLength(ltrpInSps[n], bitsForLtrpInSps); // lt_idx_sps
      }
    }
    else
    {
      // The LSB width must equal the one signalled in the SPS, as this field does not state its
      // own length.
      xWriteFixedLength(nonNegative(rps->getPocLSBLT(k)), sps->getBitsForPOC()); // poc_lsb_lt
      xWriteOneBit(rps->getUsed(k) ? 1 : 0);                                     // used_by_curr_pic_lt_flag
    }
    const bool msbPresent = rps->getDeltaPocMSBPresentFlag(k);
    xWriteOneBit(msbPresent ? 1 : 0); // delta_poc_msb_present_flag
    if (n == 0 || n == numLtrpInSps)
    {
      prevMsbCycle = 0;
    }
    if (msbPresent)
    {
      // Cycles are sent as differences, so along this walk they must not decrease. Cycles of 1, 3
      // and 3 are written as 1, 2 and 0.
      const int differenceInDeltaMSB = rps->getDeltaPocMSBCycleLT(k) - prevMsbCycle;
      TCOM_ASSERT(differenceInDeltaMSB >= 0);
      xWriteUnsignedExpGolomb(uint32_t(differenceInDeltaMSB)); // delta_poc_msb_cycle_lt
      prevMsbCycle = rps->getDeltaPocMSBCycleLT(k);
    }
  }
}

// Sends, for each active reference index, which of the usable pictures goes there. The caller
// calls it with more than one such picture, so an entry is at least 1 bit wide.
void TEncCavlc::xCodeRefPicListModification(const TComSlice* pcSlice, int numPicTotalCurr)
{
  const TComRefPicListModification* modification = pcSlice->getRefPicListModification();
  const uint32_t listEntryBits = ceilLog2(uint32_t(numPicTotalCurr));

  xWriteOneBit(modification->getRefPicListModificationFlagL0() ? 1 : 0);
  if (modification->getRefPicListModificationFlagL0())
  {
    // The loop bound is the active reference count that the header has already signalled, so that
    // count must be final before this point.
    for (int i = 0; i < pcSlice->getNumRefIdx(REF_PIC_LIST_0); i++)
    {
      const uint32_t entry = modification->getRefPicSetIdxL0(uint32_t(i));
      // The field width alone does not limit the value: with three pictures the entry has 2 bits,
      // and a 3 would fit although no such picture exists.
      TCOM_ASSERT(entry < uint32_t(numPicTotalCurr));
      xWriteFixedLength(entry, listEntryBits); // list_entry_l0
    }
  }
  // P slices have no list 1, so even its flag is absent for them.
  if (pcSlice->isInterB())
  {
    xWriteOneBit(modification->getRefPicListModificationFlagL1() ? 1 : 0);
    if (modification->getRefPicListModificationFlagL1())
    {
      for (int i = 0; i < pcSlice->getNumRefIdx(REF_PIC_LIST_1); i++)
      {
        const uint32_t entry = modification->getRefPicSetIdxL1(uint32_t(i));
        TCOM_ASSERT(entry < uint32_t(numPicTotalCurr));
        xWriteFixedLength(entry, listEntryBits); // list_entry_l1
      }
    }
  }
}

// Writes the header up to the point where the entry points begin; codeEntryPointOffsets continues
// from there. It also changes the slice: reference counts are cleared where a list does not apply,
// and the CABAC init flag is stored. Code that reads these values afterwards sees what was
// signalled.
void TEncCavlc::codeSliceSegmentHeader(TComSlice* pcSlice)
{
  const TComSPS* sps = pcSlice->getSPS();
  const TComPPS* pps = pcSlice->getPPS();
  const TComPic* pic = pcSlice->getPic();
  const NalUnitType nalUnitType = pcSlice->getNalUnitType();
  const uint32_t numberValidComponents = pic->validComponentCount();

  const uint32_t numCtus = pic->getNumberOfCtusInFrame();
  // A 1920x1080 picture with 64x64 CTUs has 30 * 17 = 510 of them, so an address takes 9 bits.
  const uint32_t bitsSliceSegmentAddress = ceilLog2(numCtus);
  const uint32_t ctuTsAddress = std::min(pcSlice->getSliceSegmentCurStartCtuTsAddr(), numCtus);
  // The slice start is kept in tile-scan order, but the header carries the raster-scan address.
  // The two differ when tiles split the picture into columns.
  const uint32_t address = pic->getSymbolStore()->getCtuTsToRs(ctuTsAddress);

  if (pcSlice->isIntra())
  {
    pcSlice->setNumRefIdx(REF_PIC_LIST_0, 0);
    pcSlice->setNumRefIdx(REF_PIC_LIST_1, 0);
  }

  xWriteOneBit(address == 0 ? 1 : 0); // first_slice_segment_in_pic_flag
  // The flag about output of prior pictures exists only for the IRAP range of NAL unit types.
  if (isIrap(nalUnitType))
  {
    xWriteOneBit(pcSlice->getNoOutputPriorPicsFlag() ? 1 : 0);
  }
  xWriteUnsignedExpGolomb(nonNegative(pcSlice->getPPSId())); // slice_pic_parameter_set_id
  // The first segment of a picture has neither an address nor a dependent flag, as it has no
  // earlier segment to depend on.
  if (address > 0)
  {
    if (pps->getDependentSliceSegmentsEnabledFlag())
    {
      xWriteOneBit(pcSlice->getDependentSliceSegmentFlag() ? 1 : 0);
    }
    xWriteFixedLength(address, bitsSliceSegmentAddress); // slice_segment_address
  }
  const bool dependent =
      address > 0 && pps->getDependentSliceSegmentsEnabledFlag() && pcSlice->getDependentSliceSegmentFlag();
  if (dependent)
  {
    // A dependent segment takes the remaining values from the preceding independent segment, so
    // writing any of them here would be read as something else.
    return;
  }

  // The count was announced in the PPS, so the loop must write exactly that many bits.
  for (int i = 0; i < pps->getNumExtraSliceHeaderBits(); i++)
  {
    xWriteOneBit(0); // slice_reserved_flag
  }
  // The enum value goes straight into the stream, so SliceType has to keep the H.265 numbering of
  // 0 for B, 1 for P and 2 for I.
  xWriteUnsignedExpGolomb(uint32_t(pcSlice->getSliceType()));
  if (pps->getOutputFlagPresentFlag())
  {
    xWriteOneBit(pcSlice->getPicOutputFlag() ? 1 : 0);
  }

  const TComReferencePictureSet* rps = pcSlice->getRPS();
  // Remembered for the collocated-picture elements further down, which may appear only if the
  // temporal motion vector flag was actually written.
  const bool tmvpFlagCoded = !isIdr(nalUnitType) && sps->getSPSTemporalMVPEnabledFlag();
  if (!isIdr(nalUnitType))
  {
    const uint32_t bitsForPoc = sps->getBitsForPOC();
    const int maxPocLsb = 1 << bitsForPoc;
    // The POC is taken relative to the last IDR. The second modulo handles pictures before it:
    // with 8 bits, a distance of -3 gives (-3 + 256) % 256 = 253, and 300 gives 44.
    const int pocLsb = (((pcSlice->getPOC() - pcSlice->getLastIDR()) % maxPocLsb) + maxPocLsb) % maxPocLsb;
    xWriteFixedLength(uint32_t(pocLsb), bitsForPoc); // slice_pic_order_cnt_lsb

    if (isIrap(nalUnitType))
    {
      // A non-IDR IRAP picture can list pictures that are kept for others, but being intra-coded
      // it must not use one itself.
      for (int picIdx = 0; picIdx < rps->getNumberOfPictures(); picIdx++)
      {
        TCOM_ASSERT(!rps->getUsed(picIdx));
      }
    }

    const TComRPSList& rpsList = sps->getRPSList();
    const int numSpsRps = rpsList.getNumberOfReferencePictureSets();
    if (pcSlice->getRPSidx() < 0)
    {
      xWriteOneBit(0); // short_term_ref_pic_set_sps_flag
      // A negative index means that the slice brings its own set. The index one past the SPS sets
      // lets it be predicted from any of them.
      codeStRefPicSet(rps, true, numSpsRps, rpsList);
    }
    else
    {
      TCOM_ASSERT(pcSlice->getRPSidx() < numSpsRps);
      xWriteOneBit(1);
      // With a single SPS set a decoder infers index 0 and nothing is written. Five sets need 3
      // bits.
      if (numSpsRps > 1)
      {
        xWriteFixedLength(uint32_t(pcSlice->getRPSidx()), ceilLog2(uint32_t(numSpsRps))); // short_term_ref_pic_set_idx
      }
    }
    if (sps->getLongTermRefsPresent())
    {
      xCodeLongTermPictures(pcSlice);
    }
    if (sps->getSPSTemporalMVPEnabledFlag())
    {
      xWriteOneBit(pcSlice->getEnableTMVPFlag() ? 1 : 0);
    }
  }

  // The values a decoder infers for elements that are absent.
  const bool saoLuma = sps->getUseSAO() && pcSlice->getSaoEnabledFlag(CHANNEL_LUMA);
  // Both SAO values are false whenever their flag is not written. The cross-slice filter flag at
  // the end of the header depends on them, so they must hold what a decoder would conclude.
  const bool saoChroma = sps->getUseSAO() && numberValidComponents > 1 && pcSlice->getSaoEnabledFlag(CHANNEL_CHROMA);
  if (sps->getUseSAO())
  {
    xWriteOneBit(saoLuma ? 1 : 0);
    if (numberValidComponents > 1)
    {
      xWriteOneBit(saoChroma ? 1 : 0);
    }
  }

  if (!pcSlice->isIntra())
  {
    // List 1 is compared for B slices alone. With PPS defaults of 2 and 2, a P slice using two
    // list 0 pictures needs no override, whatever its list 1 count is.
    const bool overrideFlag =
        pcSlice->getNumRefIdx(REF_PIC_LIST_0) != int(pps->getNumRefIdxL0DefaultActive()) ||
        (pcSlice->isInterB() && pcSlice->getNumRefIdx(REF_PIC_LIST_1) != int(pps->getNumRefIdxL1DefaultActive()));
    xWriteOneBit(overrideFlag ? 1 : 0); // num_ref_idx_active_override_flag
    if (overrideFlag)
    {
      xWriteUnsignedExpGolomb(nonNegative(pcSlice->getNumRefIdx(REF_PIC_LIST_0) - 1));
      if (pcSlice->isInterB())
      {
        xWriteUnsignedExpGolomb(nonNegative(pcSlice->getNumRefIdx(REF_PIC_LIST_1) - 1));
      }
      else
      {
        // A P slice signals no list 1 count, so a leftover one is cleared here.
        pcSlice->setNumRefIdx(REF_PIC_LIST_1, 0);
      }
    }

    const int numPicTotalCurr = countUsedPictures(rps);
    // With a single usable picture there is nothing to reorder, and H.265 leaves the modification
    // syntax out.
    if (pps->getListsModificationPresentFlag() && numPicTotalCurr > 1)
    {
      xCodeRefPicListModification(pcSlice, numPicTotalCurr);
    }
    if (pcSlice->isInterB())
    {
      xWriteOneBit(pcSlice->getMvdL1ZeroFlag() ? 1 : 0);
    }
    if (pps->getCabacInitPresentFlag())
    {
      const SliceType tableType = pcSlice->getEncCABACTableIdx();
      // The flag swaps the P and B initialisation tables: a P slice that wants the B table gives
      // 1. A stored table type of I_SLICE gives 0, so the slice keeps the table of its own type.
      const bool cabacInitFlag = tableType != pcSlice->getSliceType() && tableType != I_SLICE;
      // The slice keeps the same value that is written, so that the CABAC setup and the stream
      // agree. Without the PPS flag this block is skipped and the stored value stays as it was.
      pcSlice->setCabacInitFlag(cabacInitFlag);
      xWriteOneBit(cabacInitFlag ? 1 : 0);
    }
    if (tmvpFlagCoded && pcSlice->getEnableTMVPFlag())
    {
      // collocated_from_l0_flag is inferred as 1 for P slices.
      const bool colFromL0 = !pcSlice->isInterB() || pcSlice->getColFromL0Flag();
      if (pcSlice->isInterB())
      {
        xWriteOneBit(colFromL0 ? 1 : 0);
      }
      const int colListSize = pcSlice->getNumRefIdx(colFromL0 ? REF_PIC_LIST_0 : REF_PIC_LIST_1);
      // With one picture in the chosen list a decoder infers index 0, so the index is written only
      // when there is a choice.
      if (colListSize > 1)
      {
        TCOM_ASSERT(pcSlice->getColRefIdx() < uint32_t(colListSize));
        xWriteUnsignedExpGolomb(pcSlice->getColRefIdx());
      }
    }
    if ((pps->getUseWP() && pcSlice->isInterP()) || (pps->getWPBiPred() && pcSlice->isInterB()))
    {
      codePredWeightTable(pcSlice);
    }
    TCOM_ASSERT(pcSlice->getMaxNumMergeCand() <= MRG_MAX_NUM_CANDS);
    TCOM_ASSERT(pcSlice->getMaxNumMergeCand() >= 1);
    // Five candidates are written as 0 and one candidate as 4. The assertions above keep the
    // unsigned subtraction from wrapping.
    xWriteUnsignedExpGolomb(MRG_MAX_NUM_CANDS - pcSlice->getMaxNumMergeCand()); // five_minus_max_num_merge_cand
  }

  // With a stored initial value of 2 the base is 28, so a slice QP of 32 is written as 4.
  xWriteSignedExpGolomb(pcSlice->getSliceQp() - (pps->getPicInitQPMinus26() + 26)); // slice_qp_delta
  if (pps->getSliceChromaQpFlag())
  {
    // Both offsets are present whatever the chroma format.
    xWriteSignedExpGolomb(pcSlice->getSliceChromaQpDelta(COMPONENT_Cb));
    xWriteSignedExpGolomb(pcSlice->getSliceChromaQpDelta(COMPONENT_Cr));
  }
  // This has to be the same test as the one behind the list flag in the PPS, since a decoder uses
  // that flag to decide whether to read this bit.
  if (pps->getPpsRangeExtension().getChromaQpOffsetListLen() > 0)
  {
    xWriteOneBit(pcSlice->getUseChromaQpAdj() ? 1 : 0); // cu_chroma_qp_offset_enabled_flag
  }

  const bool deblockingControl = pps->getDeblockingFilterControlPresentFlag();
  bool deblockingOverride = false;
  if (deblockingControl && pps->getDeblockingFilterOverrideEnabledFlag())
  {
    deblockingOverride = pcSlice->getDeblockingFilterOverrideFlag();
    xWriteOneBit(deblockingOverride ? 1 : 0);
  }
  // Starts from the state a decoder infers without an override. The PPS value counts only if the
  // PPS control block was sent; otherwise deblocking is taken as enabled.
  bool deblockingDisabled = deblockingControl && pps->getPPSDeblockingFilterDisabledFlag();
  if (deblockingOverride)
  {
    deblockingDisabled = pcSlice->getDeblockingFilterDisable();
    xWriteOneBit(deblockingDisabled ? 1 : 0);
    if (!deblockingDisabled)
    {
      xWriteSignedExpGolomb(pcSlice->getDeblockingFilterBetaOffsetDiv2());
      xWriteSignedExpGolomb(pcSlice->getDeblockingFilterTcOffsetDiv2());
    }
  }
  // The flag is present only when some in-loop filter is active for the slice. With SAO off for
  // luma and chroma and deblocking disabled there is nothing to cross a boundary, and a decoder
  // does not expect the bit.
  if (pps->getLoopFilterAcrossSlicesEnabledFlag() && (saoLuma || saoChroma || !deblockingDisabled))
  {
    xWriteOneBit(pcSlice->getLFCrossSliceBoundaryFlag() ? 1 : 0);
  }
}

void TEncCavlc::codePredWeightTable(const TComSlice* pcSlice)
{
  const TComPPS* pps = pcSlice->getPPS();
  // Repeats the condition of the slice header, so a direct call for a slice without weighted
  // prediction writes nothing.
  if (!((pcSlice->isInterP() && pps->getUseWP()) || (pcSlice->isInterB() && pps->getWPBiPred())))
  {
    return;
  }
  const bool chroma = pcSlice->getPic()->getChromaFormat() != CHROMA_400;
  // The first entry of list 0 supplies the denominators for the whole slice; xCodePredWeightList
  // asserts that the other entries agree.
  const TComWpParam* wp = pcSlice->getWpScaling(REF_PIC_LIST_0, 0);
  xWriteUnsignedExpGolomb(wp[COMPONENT_Y].uiLog2WeightDenom); // luma_log2_weight_denom
  if (chroma)
  {
    // One chroma denominator serves Cb and Cr, so they have to match. It is sent as a difference
    // from luma: 6 for luma and 5 for chroma gives -1.
    TCOM_ASSERT(wp[COMPONENT_Cb].uiLog2WeightDenom == wp[COMPONENT_Cr].uiLog2WeightDenom);
    xWriteSignedExpGolomb(int(wp[COMPONENT_Cb].uiLog2WeightDenom) - int(wp[COMPONENT_Y].uiLog2WeightDenom));
  }

  uint32_t totalSignalledWeightFlags = 0;
  xCodePredWeightList(pcSlice, REF_PIC_LIST_0, totalSignalledWeightFlags);
  if (pcSlice->isInterB())
  {
    xCodePredWeightList(pcSlice, REF_PIC_LIST_1, totalSignalledWeightFlags);
  }
  // H.265 limits the flags to 24 over both lists, a chroma flag counting twice because it covers
  // Cb and Cr. Eight references with luma and chroma weights reach exactly 8 * (1 + 2) = 24.
  TCOM_ASSERT(totalSignalledWeightFlags <= 24);
}

// Writes one list in three passes: the luma flags of its references, then the chroma flags, then
// the weights and offsets. The passes cannot be merged, because a decoder reads the flags of the
// whole list before the first weight.
void TEncCavlc::xCodePredWeightList(const TComSlice* pcSlice, RefPicList list, uint32_t& totalSignalledWeightFlags)
{
  const bool chroma = pcSlice->getPic()->getChromaFormat() != CHROMA_400;
  const TComSPS* sps = pcSlice->getSPS();
  const int numRef = pcSlice->getNumRefIdx(list);
  // The denominators are coded once per slice and hold for every reference.
  const TComWpParam* first = pcSlice->getWpScaling(REF_PIC_LIST_0, 0);
  const uint32_t lumaDenom = first[COMPONENT_Y].uiLog2WeightDenom;
  const uint32_t chromaDenom = first[COMPONENT_Cb].uiLog2WeightDenom;

  for (int i = 0; i < numRef; i++)
  {
    const TComWpParam* wp = pcSlice->getWpScaling(list, i);
    TCOM_ASSERT(wp[COMPONENT_Y].uiLog2WeightDenom == lumaDenom);
    xWriteOneBit(wp[COMPONENT_Y].bPresentFlag ? 1 : 0); // luma_weight_lX_flag
    totalSignalledWeightFlags += wp[COMPONENT_Y].bPresentFlag ? 1 : 0;
  }
  if (chroma)
  {
    for (int i = 0; i < numRef; i++)
    {
      const TComWpParam* wp = pcSlice->getWpScaling(list, i);
      // A single bit stands for both chroma components, so weighting only one of them cannot be
      // signalled.
      TCOM_ASSERT(wp[COMPONENT_Cb].bPresentFlag == wp[COMPONENT_Cr].bPresentFlag);
      TCOM_ASSERT(wp[COMPONENT_Cb].uiLog2WeightDenom == chromaDenom &&
                  wp[COMPONENT_Cr].uiLog2WeightDenom == chromaDenom);
      xWriteOneBit(wp[COMPONENT_Cb].bPresentFlag ? 1 : 0); // chroma_weight_lX_flag
      totalSignalledWeightFlags += wp[COMPONENT_Cb].bPresentFlag ? 2 : 0;
    }
  }

  // wpOffsetHalfRangeC of H.265 7-56.
  const int range = sps->getSpsRangeExtension().getHighPrecisionOffsetsEnabledFlag()
                        ? (1 << sps->getBitDepth(CHANNEL_CHROMA)) / 2
                        : 128;
  for (int i = 0; i < numRef; i++)
  {
    const TComWpParam* wp = pcSlice->getWpScaling(list, i);
    if (wp[COMPONENT_Y].bPresentFlag)
    {
      // Weights are sent relative to the neutral weight. With a denominator of 6 that is 1 << 6 =
      // 64, so a weight of 70 is written as 6.
      xWriteSignedExpGolomb(wp[COMPONENT_Y].iWeight - (1 << lumaDenom)); // delta_luma_weight_lX
      xWriteSignedExpGolomb(wp[COMPONENT_Y].iOffset);                    // luma_offset_lX
    }
    if (chroma && wp[COMPONENT_Cb].bPresentFlag)
    {
      // The loop relies on Cb and Cr being adjacent enum values, in this order, which is also
      // their order in the stream.
      for (int comp = COMPONENT_Cb; comp <= COMPONENT_Cr; comp++)
      {
        const TComWpParam& param = wp[comp];
        xWriteSignedExpGolomb(param.iWeight - (1 << chromaDenom)); // delta_chroma_weight_lX
        // The chroma offset is predicted from the weight. With range 128, denominator 6 and weight
        // 70 the prediction is 128 - ((128 * 70) >> 6) = 128 - 140 = -12, so an offset of -10 is
        // written as 2. A decoder repeats the same calculation, so the shift must stay after the
        // multiplication.
        const int pred = range - ((range * param.iWeight) >> chromaDenom);
        xWriteSignedExpGolomb(param.iOffset - pred); // delta_chroma_offset_lX
      }
    }
  }
}

// Completes the header begun by codeSliceSegmentHeader. The substream sizes must be known by now,
// because the largest one determines the field width that precedes the offsets.
void TEncCavlc::codeEntryPointOffsets(TComSlice* pcSlice)
{
  const TComPPS* pps = pcSlice->getPPS();
  if (pps->getTilesEnabledFlag() || pps->getEntropyCodingSyncEnabledFlag())
  {
    const uint32_t numEntryPoints = pcSlice->getNumberOfSubstreamSizes();
    uint32_t maxOffset = 0;
    for (uint32_t idx = 0; idx < numEntryPoints; idx++)
    {
      maxOffset = std::max(maxOffset, pcSlice->getSubstreamSize(idx));
    }
    uint32_t offsetLenMinus1 = 0;
    // Finds a width that holds the largest size. For 300 the loop stops at offsetLenMinus1 = 8, as
    // 300 < 512, so each offset takes 9 bits.
    while (uint64_t(maxOffset) >= (uint64_t(1) << (offsetLenMinus1 + 1)))
    {
      offsetLenMinus1++;
      TCOM_ASSERT(offsetLenMinus1 + 1 < 32);
    }
    // The count is written even when it is 0; the width and the offsets then stay out.
    xWriteUnsignedExpGolomb(numEntryPoints); // num_entry_point_offsets
    if (numEntryPoints > 0)
    {
      xWriteUnsignedExpGolomb(offsetLenMinus1);
      for (uint32_t idx = 0; idx < numEntryPoints; idx++)
      {
        const uint32_t size = pcSlice->getSubstreamSize(idx);
        // Sizes are coded minus one, so an empty substream would wrap to 4294967295.
        TCOM_ASSERT(size > 0);
        xWriteFixedLength(size - 1, offsetLenMinus1 + 1); // entry_point_offset_minus1
      }
    }
  }
  // This depends on the PPS flag alone and therefore stands outside the tile and wavefront
  // condition. A length of 0 says that no extension bytes follow.
  if (pps->getSliceHeaderExtensionPresentFlag())
  {
    xWriteUnsignedExpGolomb(0); // slice_segment_header_extension_length
  }
}

// The per-picture loop of the picture-group encoder.
#include "TEncGOP.h"

#include "TEncSvmState.h"
#include "TEncTop.h"

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComBitStream.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComSlice.h"

#include <chrono>
#include <cstdio>
#include <iterator>

namespace
{
// Only the two IDR types count. A CRA or BLA picture returns false, so encodePictureGroup leaves
// m_iLastIdrPoc unchanged for it.
bool isIdr(NalUnitType type)
{
  return type == NAL_UNIT_CODED_SLICE_IDR_W_RADL || type == NAL_UNIT_CODED_SLICE_IDR_N_LP;
}
} // namespace

// Stores borrowed pointers to the encoder top's tools. This class never deletes them, so the
// encoder top has to outlive it. Every other method relies on this call having been made first.
void TEncGOP::bindEncoder(TEncTop* encTop)
{
  TCOM_ASSERT(encTop != nullptr);
  m_pcEncTop = encTop;
  m_pcCfg = encTop;
  m_pcSliceEncoder = encTop->getSliceEncoder();
  m_pcEntropyCoder = encTop->getEntropyCoder();
  m_pcCavlcCoder = encTop->getCavlcCoder();
  m_pcLoopFilter = encTop->getLoopFilter();
  m_pcSAO = encTop->getSAO();
  m_pcRateCtrl = encTop->getRateCtrl();
  m_seiEncoder.bindEncoder(encTop, encTop, this);
  m_lastBufferingPeriodPicture = 0;
  m_numPicturesCodedTotal = 0;
}

void TEncGOP::xSetGroupSize(int pocLast, int numPicRcvd, bool isField)
{
  TCOM_ASSERT(numPicRcvd > 0);
  // The first picture (the first field pair in field coding) forms a group of its own.
  const bool firstGroup = isField ? uint32_t(pocLast) <= 1 : pocLast == 0;
  m_iGopSize = firstGroup ? 1 : m_pcCfg->getGOPSize();
  TCOM_ASSERT(m_iGopSize > 0);
}

// Finds the input picture by its POC and the output buffer by its distance from the end of
// reconOutList. Every picture visited on the way, up to and including the match, gets its current
// slice index reset to 0.
void TEncGOP::xFindPictureForPOC(int pocCurr, int timeOffset, int numPicRcvd, TComPicList& pictureList,
                                 std::list<TComPicYuv*>& reconOutList, TComPic*& pic, TComPicYuv*& reconOut) const
{
  // The newest buffers are at the end of the list. With 8 pictures received, offset 8 gives 1 step
  // back (the last buffer) and offset 1 gives 8 steps.
  const int stepsBack = numPicRcvd - timeOffset + 1;
  TCOM_ASSERT(stepsBack >= 1 && stepsBack <= int(reconOutList.size()));
  reconOut = *std::prev(reconOutList.end(), stepsBack);

  pic = nullptr;
  for (TComPic* candidate : pictureList)
  {
    candidate->setCurrSliceIdx(0);
    if (candidate->getPOC() == pocCurr)
    {
      pic = candidate;
      break;
    }
  }
  TCOM_ASSERT(pic != nullptr);
  TCOM_ASSERT(pic->getPOC() == pocCurr);
}

// Each pass decides one slice segment and starts the next where it ended, until the CTUs run out.
// With 100 CTUs, a slice ending at 60 and a segment ending at 40, segment 1 is dependent and
// starts at 40. If that one ends at 60, segment 2 opens a new slice at 60.
void TEncGOP::xDecideSlices(TComPic* pic)
{
  TComSlice* slice = pic->getSlice(0);
  slice->setSliceCurStartCtuTsAddr(0);
  slice->setSliceSegmentCurStartCtuTsAddr(0);
  const uint32_t numCtus = pic->getNumberOfCtusInFrame();
  uint32_t numSegments = 1;
  for (uint32_t nextCtuTsAddr = 0; nextCtuTsAddr < numCtus;)
  {
    m_pcSliceEncoder->chooseSliceQP(pic);
    m_pcSliceEncoder->decideSlice(pic, false, false);
    const uint32_t segmentEnd = slice->getSliceSegmentCurEndCtuTsAddr();
    if (segmentEnd < numCtus)
    {
      // A segment that ends inside its slice is followed by a dependent segment.
      const bool dependent = segmentEnd < slice->getSliceCurEndCtuTsAddr();
      const uint32_t sliceBits = slice->getSliceBits();
      pic->appendSlice();
      TComSlice* next = pic->getSlice(numSegments);
      TCOM_ASSERT(next->getPPS() != nullptr);
      pic->setCurrSliceIdx(int(numSegments));
      m_pcSliceEncoder->setSliceIdx(numSegments);
      // The copied header is only a starting point. The index, start addresses, bits and dependent
      // flag set below must come after it, or the copy could overwrite them.
      next->copySliceHeaderFrom(slice);
      next->setSliceIdx(numSegments);
      if (dependent)
      {
        next->setSliceBits(sliceBits);
      }
      else
      {
        // Only a new slice moves the slice start and restarts its bit count. A dependent segment
        // carries on with the bits gathered so far in its slice.
        next->setSliceCurStartCtuTsAddr(segmentEnd);
        next->setSliceBits(0);
      }
      next->setDependentSliceSegmentFlag(dependent);
      next->setSliceSegmentCurStartCtuTsAddr(segmentEnd);
      numSegments++;
      slice = next;
    }
    nextCtuTsAddr = segmentEnd;
  }
}

// The order matters: the boundary statistics and the blockiness metric both need samples that
// deblocking has not yet changed, so deblockPicture comes last.
void TEncGOP::xFilterPicture(TComPic* pic)
{
  const TComSlice* slice = pic->getSlice(0);
  if (slice->getSPS()->getUseSAO() && m_pcCfg->getSAOLcuBoundary())
  {
    m_pcSAO->collectPreDeblockStatistics(pic);
  }
  m_pcLoopFilter->setAcrossTilesEnabled(slice->getPPS()->getLoopFilterAcrossTilesEnabledFlag());
  if (m_pcCfg->getDeblockingFilterMetric())
  {
    xTuneDeblockingFromMetric(pic, pic->getNumAllocatedSlice());
  }
  m_pcLoopFilter->deblockPicture(pic);
}

// Has to run after deblocking and before xWriteSlices, which codes the slice headers. With SAO off
// in the SPS it returns without touching the slice flags.
void TEncGOP::xDecidePictureSao(TComPic* pic)
{
  TComSlice* slice = pic->getSlice(0);
  if (!slice->getSPS()->getUseSAO())
  {
    return;
  }
  // The RD coder only has to count bits here, so it is bound to a local counter. It is unbound
  // again below because the counter is destroyed when this method returns.
  TComBitCounter bitCounter;
  TEncSbac* coder = m_pcEncTop->getRdGoOnCoder();
  coder->bindBitstream(&bitCounter);
  m_pcSAO->initRdoCoder(coder, slice);
  bool sliceEnabled[MAX_NUM_COMPONENT] = {};
  m_pcSAO->decidePictureSao(pic, sliceEnabled, slice->getLambdas(), m_pcCfg->getTestSAODisableAtPictureLevel(),
                            m_pcCfg->getSaoEncodingRate(), m_pcCfg->getSaoEncodingRateChroma(),
                            m_pcCfg->getSAOLcuBoundary());
  m_pcSAO->restoreUnfilteredSamples(pic);
  coder->bindBitstream(nullptr);

  // The slice header has one SAO flag for both chroma components, so Cb and Cr must agree before
  // Cb's value is stored for chroma.
  TCOM_ASSERT(sliceEnabled[COMPONENT_Cb] == sliceEnabled[COMPONENT_Cr]);
  for (uint32_t s = 0; s < pic->getNumAllocatedSlice(); s++)
  {
    pic->getSlice(s)->setSaoEnabledFlag(CHANNEL_LUMA, sliceEnabled[COMPONENT_Y]);
    pic->getSlice(s)->setSaoEnabledFlag(CHANNEL_CHROMA, sliceEnabled[COMPONENT_Cb]);
  }
}

void TEncGOP::encodePictureGroup(int pocLast, int numPicRcvd, TComPicList& pictureList,
                                 std::list<TComPicYuv*>& reconOutList, std::list<AccessUnitNalList>& accessUnits,
                                 bool isField, bool isTopFieldFirst, ColourSpaceConversion psnrColourConversion,
                                 bool printFrameMSE)
{
  xSetGroupSize(pocLast, numPicRcvd, isField);
  TComOutputBitstream redirect;
  // Counts within this group only and is checked against numPicRcvd at the end.
  // m_numPicturesCodedTotal runs on across groups.
  m_iNumPicCoded = 0;
  FieldIrapSwap fieldIrapSwap = xLocateFieldIRAP(isField, m_iGopSize, pocLast, numPicRcvd, m_iLastIdrPoc);

  for (int gopIndex = 0; gopIndex < m_iGopSize; gopIndex++)
  {
    // Monotonic wall-clock time: the online training tools run as child processes in this span.
    const auto startClock = std::chrono::steady_clock::now();
    // The mapping changes the loop variable itself. Every way out of the loop body, including the
    // early continue, must therefore restore it, or entries would be skipped or coded twice.
    gopIndex = xMapFieldGOPIndex(fieldIrapSwap, gopIndex);
    const GOPEntry entry = m_pcCfg->getGOPEntry(gopIndex);
    // Both fields of the first frame are groups of their own; a later group codes the pictures
    // it received, fields as frames.
    const bool firstPicture = pocLast == 0 || (isField && pocLast == 1);
    // With pocLast 8 and 8 pictures received, offset 4 gives POC 4. In a short last group with
    // pocLast 11, 3 received, a group size of 8 and 12 frames to encode, offsets 1 to 3 give POC 9
    // to 11, and the larger offsets are skipped by the test below.
    const int pocCurr = firstPicture ? pocLast : pocLast - numPicRcvd + entry.m_pocOffset;
    const int timeOffset = firstPicture ? 1 : entry.m_pocOffset;
    if (pocCurr >= m_pcCfg->getFramesToBeEncoded())
    {
      gopIndex = xRestoreFieldGOPIndex(fieldIrapSwap, gopIndex);
      continue;
    }
    if (isIdr(chooseNalUnitType(pocCurr, m_iLastIdrPoc, isField)))
    {
      // Updated before the slice is set up, so an IDR picture passes its own POC to setLastIDR.
      m_iLastIdrPoc = pocCurr;
    }
    accessUnits.emplace_back();
    AccessUnitNalList& accessUnit = accessUnits.back();

    TComPic* pic = nullptr;
    TComPicYuv* reconOut = nullptr;
    xFindPictureForPOC(pocCurr, timeOffset, numPicRcvd, pictureList, reconOutList, pic, reconOut);

    // Slices left from earlier use of this picture are dropped. xDecideSlices expects exactly one
    // slice at its start and appends the others from index 1.
    pic->deleteAllSlices();
    pic->appendSlice();
    m_pcSliceEncoder->setSliceIdx(0);
    pic->setCurrSliceIdx(0);
    TComSlice* slice = nullptr;
    m_pcSliceEncoder->setUpSlice(pic, pocLast, pocCurr, gopIndex, slice, isField);
    pic->setField(isField);
    slice->setLastIDR(m_iLastIdrPoc);
    slice->setSliceIdx(0);
    slice->setLFCrossSliceBoundaryFlag(slice->getPPS()->getLoopFilterAcrossSlicesEnabledFlag());
    // The GOP entry can only lower a B slice to P or I. A slice that was set up as intra stays
    // intra.
    if (slice->isInterB() && entry.m_sliceType == 'P')
    {
      slice->setSliceType(P_SLICE);
    }
    else if (slice->isInterB() && entry.m_sliceType == 'I')
    {
      slice->setSliceType(I_SLICE);
    }
    if (isField && pocLast == 1 && !slice->isIntra() && m_pcCfg->getIntraPeriod() == 1)
    {
      // The second field of the first frame would refer to the first field; an all-intra
      // configuration (and its intra-only profiles) codes it intra as well, still as a trailing
      // picture (see chooseNalUnitType).
      slice->setSliceType(I_SLICE);
    }
    xSetUpReferences(slice, pictureList, pocCurr, gopIndex);
    double rateControlLambda = 0.0;
    int rateControlEstimatedBits = 0;
    if (m_pcCfg->getRateControl())
    {
      xStartPictureRateControl(pic, gopIndex, rateControlLambda, rateControlEstimatedBits);
    }

    const TComPPS& pps = *slice->getPPS();
    // One substream per tile, or one per CTU row in each tile column with wavefronts. 17 CTU rows
    // and one tile column give 17 with wavefronts; 2 by 2 tiles without them give 4.
    const uint32_t substreamRows =
        pps.getEntropyCodingSyncEnabledFlag() ? pic->getFrameHeightInCtus() : uint32_t(pps.getNumTileRowsMinus1() + 1);
    std::vector<TComOutputBitstream> substreams(substreamRows * uint32_t(pps.getNumTileColumnsMinus1() + 1));

    // The learned shortcut trains on the first pictures in coding order.
    g_svmCodingIndex = m_numPicturesCodedTotal;
    xDecideSlices(pic);
    xFilterPicture(pic);

    m_pcEntropyCoder->setEntropyCoder(m_pcCavlcCoder);
    uint32_t totalBits = 0;
    // Kept because m_bSeqStart is cleared just below, while xCreateLeadingSEIs still has to know
    // that this is the first picture.
    const bool sequenceStart = m_bSeqStart;
    if (m_bSeqStart)
    {
      totalBits += xWriteParameterSetNalUnits(accessUnit, m_pcCfg->getVPS(), slice->getSPS(), slice->getPPS());
      m_bSeqStart = false;
    }
    if (m_pcCfg->getAccessUnitDelimiter())
    {
      xWriteAUDNalUnit(accessUnit, slice);
    }
    SEIMessageList leadingSeis;
    SEIMessageList nestedSeis;
    xCreateLeadingSEIs(leadingSeis, nestedSeis, slice, gopIndex, sequenceStart);
    // The parameter set writers leave the coder bound to the bitstream of a local NAL unit that no
    // longer exists, so the binding is removed.
    m_pcEntropyCoder->getEntropyCoder()->bindBitstream(nullptr);

    xDecidePictureSao(pic);

    uint32_t headerBits = 0;
    uint32_t binCount = 0;
    uint32_t vclBytes = 0;
    xWriteSlices(pic, accessUnit, substreams, redirect, headerBits, totalBits, binCount, vclBytes);
    // Must directly follow xWriteSlices: accessUnit.back() is the last slice NAL unit only until
    // the hash SEI is appended.
    xAppendCabacZeroWords(pic->getSlice(pic->getNumAllocatedSlice() - 1), pic, binCount, vclBytes, *accessUnit.back(),
                          m_pcCfg->getCabacZeroWordPaddingEnabled());
    pic->subsampleMotionFields();
    // The time is taken here, so hashing, PSNR and the timing SEI messages are not part of it.
    const double encodingTime = std::chrono::duration<double>(std::chrono::steady_clock::now() - startClock).count();

    const bool hashOn = m_pcCfg->getPictureHashMethod() != HASHTYPE_NONE;
    std::string digestText;
    if (hashOn)
    {
      digestText = xWriteDecodedPictureHash(pic, accessUnit);
    }
    xMeasurePicture(isField, isTopFieldFirst, pic, accessUnit, pictureList, encodingTime, psnrColourConversion,
                    printFrameMSE);
    // The digest was computed before the measurement but is printed after it, so that it follows
    // the picture's values in the log.
    if (hashOn)
    {
      xPrintHashText(digestText);
    }
    if (m_pcCfg->getRateControl())
    {
      xUpdateRateControl(pic, rateControlLambda, rateControlEstimatedBits, headerBits, totalBits);
    }
    // Comes last because the timing messages depend on the sizes of the slices already written.
    // The NAL units are still inserted ahead of the slices.
    xWriteTimingAndLeadingSEIs(accessUnit, leadingSeis, nestedSeis, pic->getSlice(pic->getNumAllocatedSlice() - 1),
                               isField, fieldIrapSwap.irapGopIndex);

    pic->getReconstructionYuv()->copyPlanesTo(reconOut);
    pic->setReconMark(true);
    m_iNumPicCoded++;
    m_numPicturesCodedTotal++;
    std::printf("\n");
    std::fflush(stdout);
    gopIndex = xRestoreFieldGOPIndex(fieldIrapSwap, gopIndex);
  }
  TCOM_ASSERT(m_iNumPicCoded == numPicRcvd);
}

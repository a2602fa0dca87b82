// Access-unit assembly: parameter sets, access unit delimiter, the prefix SEI messages, slice
// NAL units with their substreams, cabac_zero_words and the suffix SEI messages.
#include "TEncGOP.h"

#include "TEncCavlc.h"
#include "TEncCfg.h"
#include "TEncEntropy.h"
#include "TEncSlice.h"
#include "TEncTop.h"

#include "SyntaxElementWriter.h"

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComPPS.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComSlice.h"

#include <cstdio>
#include <iterator>
#include <memory>

namespace
{
// Measures the finished NAL unit bytes rather than the bits written to the payload, so bytes added
// by the conversion are counted as well.
uint32_t nalUnitBits(const NALUnitEBSP& nalu)
{
  return uint32_t(nalu.m_nalUnitData.view().size()) * 8;
}
} // namespace

// The coder writes into a local NAL unit, whose converted form is then owned by the access unit.
// On return the coder is still bound to the destroyed local stream, so the next writer has to bind
// its own before coding anything. The SPS and PPS writers work the same way.
uint32_t TEncGOP::xWriteVPSNalUnit(AccessUnitNalList& accessUnit, const TComVPS* vps)
{
  OutputNALUnit nalu(NAL_UNIT_VPS);
  m_pcEntropyCoder->getEntropyCoder()->bindBitstream(&nalu.m_Bitstream);
  m_pcEntropyCoder->encodeVideoParameterSet(vps);
  accessUnit.push_back(std::make_unique<NALUnitEBSP>(nalu));
  return nalUnitBits(*accessUnit.back());
}

uint32_t TEncGOP::xWriteSPSNalUnit(AccessUnitNalList& accessUnit, const TComSPS* sps)
{
  OutputNALUnit nalu(NAL_UNIT_SPS);
  m_pcEntropyCoder->getEntropyCoder()->bindBitstream(&nalu.m_Bitstream);
  m_pcEntropyCoder->encodeSeqParameterSet(sps);
  accessUnit.push_back(std::make_unique<NALUnitEBSP>(nalu));
  return nalUnitBits(*accessUnit.back());
}

uint32_t TEncGOP::xWritePPSNalUnit(AccessUnitNalList& accessUnit, const TComPPS* pps)
{
  OutputNALUnit nalu(NAL_UNIT_PPS);
  m_pcEntropyCoder->getEntropyCoder()->bindBitstream(&nalu.m_Bitstream);
  m_pcEntropyCoder->encodePicParameterSet(pps);
  accessUnit.push_back(std::make_unique<NALUnitEBSP>(nalu));
  return nalUnitBits(*accessUnit.back());
}

// An SPS refers to a VPS and a PPS to an SPS, so they are written in that order. Each is appended
// at the end, so this must run before any slice is in the access unit.
uint32_t TEncGOP::xWriteParameterSetNalUnits(AccessUnitNalList& accessUnit, const TComVPS* vps, const TComSPS* sps,
                                             const TComPPS* pps)
{
  uint32_t bits = xWriteVPSNalUnit(accessUnit, vps);
  bits += xWriteSPSNalUnit(accessUnit, sps);
  bits += xWritePPSNalUnit(accessUnit, pps);
  return bits;
}

// The delimiter has to be the first NAL unit of the access unit, hence push_front even when
// parameter sets are already there. No size is returned, so its bits are not in the picture's
// total.
void TEncGOP::xWriteAUDNalUnit(AccessUnitNalList& accessUnit, const TComSlice* slice)
{
  // pic_type: the slice types the access unit may hold (0 I, 1 I and P, 2 I, P and B).
  const uint32_t pictureType = slice->isIntra() ? 0 : slice->isInterP() ? 1 : 2;
  OutputNALUnit nalu(NAL_UNIT_AUD);
  AUDWriter writer;
  writer.codeAccessUnitDelimiter(&nalu.m_Bitstream, pictureType);
  accessUnit.push_front(std::make_unique<NALUnitEBSP>(nalu));
}

void TEncGOP::xWriteSEIsInSeparateNalUnits(NalUnitType nalUnitType, const SEIMessageList& messages,
                                           AccessUnitNalList& accessUnit, AccessUnitNalList::iterator& position,
                                           int temporalId, const TComSPS& sps)
{
  for (SEI* message : messages)
  {
    SEIMessageList single; // not deleted: the caller's list keeps the message
    single.push_back(message);
    OutputNALUnit nalu(nalUnitType, temporalId);
    m_seiWriter.writeMessageList(nalu.m_Bitstream, single, sps, false);
    // insert returns the new unit, and stepping past it leads back to the unit that stood at
    // position. Messages A and B inserted before slice S therefore end up as A, B, S, and a
    // following call continues after B.
    position = std::next(accessUnit.insert(position, std::make_unique<NALUnitEBSP>(nalu)));
  }
}

void TEncGOP::xWriteSEIsInOneNalUnit(const SEIMessageList& messages, AccessUnitNalList& accessUnit,
                                     AccessUnitNalList::iterator& position, int temporalId, const TComSPS& sps)
{
  // An SEI NAL unit must carry at least one message, so an empty list writes nothing and leaves
  // position as it was.
  if (messages.empty())
  {
    return;
  }
  OutputNALUnit nalu(NAL_UNIT_PREFIX_SEI, temporalId);
  m_seiWriter.writeMessageList(nalu.m_Bitstream, messages, sps, false);
  position = std::next(accessUnit.insert(position, std::make_unique<NALUnitEBSP>(nalu)));
}

void TEncGOP::xCreateLeadingSEIs(SEIMessageList& leading, SEIMessageList& nested, TComSlice* slice, int gopIndex,
                                 bool sequenceStart)
{
  if (sequenceStart)
  {
    TCOM_ASSERT(leading.empty());
    xCreateSequenceStartSEIs(leading, slice->getSPS(), slice->getPPS());
  }
  // Cleared for each picture before xCreatePictureSEIs, which sets it again only when it creates a
  // buffering period message.
  m_bBufferingPeriodInAu = false;
  xCreatePictureSEIs(gopIndex, leading, nested, slice);
}

// Each enabled message is allocated here and held by raw pointer in leading until the real write
// in xWriteLeadingSEIsInOrder deletes it. That method pulls some types to the front; the remaining
// ones keep the order in which they are created here.
void TEncGOP::xCreateSequenceStartSEIs(SEIMessageList& leading, const TComSPS* sps, const TComPPS* pps)
{
  const TEncCfg& cfg = *m_pcCfg;
  if (cfg.getSEIActiveParameterSets() != 0)
  {
    auto* sei = new SEIActiveParameterSets;
    m_seiEncoder.fillActiveParameterSets(sei, cfg.getVPS(), sps);
    leading.push_back(sei);
  }
  if (cfg.getSEIFramePacking())
  {
    auto* sei = new SEIFramePacking;
    // This is 0 when called from encodePictureGroup, because the counter is raised only at the end
    // of a picture and this is the first one.
    m_seiEncoder.fillFramePacking(sei, m_iNumPicCoded);
    leading.push_back(sei);
  }
  if (cfg.getSEISegmentedRectFramePacking())
  {
    auto* sei = new SEISegmentedRectFramePacking;
    m_seiEncoder.fillSegmentedRectFramePacking(sei);
    leading.push_back(sei);
  }
  if (cfg.getSEIDisplayOrientation() != 0)
  {
    auto* sei = new SEIDisplayOrientation;
    m_seiEncoder.fillDisplayOrientation(sei);
    leading.push_back(sei);
  }
  if (cfg.getSEIToneMappingInfo())
  {
    auto* sei = new SEIToneMappingInfo;
    m_seiEncoder.fillToneMappingInfo(sei);
    leading.push_back(sei);
  }
  if (cfg.getSEITempMotionConstrainedTileSets())
  {
    auto* sei = new SEITempMotionConstrainedTileSets;
    m_seiEncoder.fillTempMotionConstrainedTileSets(sei, pps);
    leading.push_back(sei);
  }
  if (cfg.getSEITimeCodeEnabled())
  {
    auto* sei = new SEITimeCode;
    m_seiEncoder.fillTimeCode(sei);
    leading.push_back(sei);
  }
  if (cfg.getSEIKneeFunctionInfo())
  {
    auto* sei = new SEIKneeFunctionInfo;
    m_seiEncoder.fillKneeFunctionInfo(sei);
    leading.push_back(sei);
  }
  if (cfg.getMasteringDisplay().colourVolumeSEIEnabled)
  {
    auto* sei = new SEIMasteringDisplayColourVolume;
    sei->values = cfg.getMasteringDisplay();
    leading.push_back(sei);
  }
  if (cfg.getSEIChromaResamplingFilterHint())
  {
    auto* sei = new SEIChromaResamplingFilterHint;
    m_seiEncoder.fillChromaResamplingFilterHint(sei, cfg.getSEIChromaResamplingHorizontalFilterType(),
                                                cfg.getSEIChromaResamplingVerticalFilterType());
    leading.push_back(sei);
  }
}

// Creates the messages that depend on the current picture. They follow any sequence-start messages
// in leading and come under the same ownership rule.
void TEncGOP::xCreatePictureSEIs(int gopIndex, SEIMessageList& leading, SEIMessageList& nested, TComSlice* slice)
{
  const TEncCfg& cfg = *m_pcCfg;
  const TComSPS& sps = *slice->getSPS();
  const TComHRD& hrd = sps.getVuiParameters().getHrdParameters();
  // A buffering period message describes the HRD buffer, so it needs NAL or VCL HRD parameters in
  // the VUI of the SPS. It is created for intra pictures only.
  if (cfg.getSEIBufferingPeriod() && slice->isIntra() && sps.getVuiParametersPresentFlag() &&
      (hrd.getNalHrdParametersPresentFlag() || hrd.getVclHrdParametersPresentFlag()))
  {
    auto* sei = new SEIBufferingPeriod;
    m_seiEncoder.fillBufferingPeriod(sei, slice);
    leading.push_back(sei);
    m_bBufferingPeriodInAu = true;
    if (cfg.getSEIScalableNesting())
    {
      // The nested list gets an object of its own, because the original is deleted when leading is
      // written.
      auto* copy = new SEIBufferingPeriod;
      sei->copyInto(*copy);
      nested.push_back(copy);
    }
  }
  // Describes the whole group, so it is sent only with GOP entry 0.
  if (gopIndex == 0 && cfg.getSEISOPDescription())
  {
    auto* sei = new SEISOPDescription;
    m_seiEncoder.fillSOPDescription(sei, slice, 0, m_iLastIdrPoc, m_iGopSize);
    leading.push_back(sei);
  }
  if (cfg.getSEIRecoveryPoint() && slice->isIntra())
  {
    const NalUnitType type = slice->getNalUnitType();
    // The range from BLA_W_LP to CRA covers the BLA, IDR and CRA types. The refresh message is
    // therefore only for intra pictures outside it, such as a trailing intra picture, and it
    // precedes the recovery point.
    if (cfg.getSEIGradualDecodingRefreshInfo() &&
        !(type >= NAL_UNIT_CODED_SLICE_BLA_W_LP && type <= NAL_UNIT_CODED_SLICE_CRA))
    {
      auto* sei = new SEIGradualDecodingRefreshInfo;
      sei->m_refreshedRegionFlag = true;
      leading.push_back(sei);
    }
    auto* sei = new SEIRecoveryPoint;
    m_seiEncoder.fillRecoveryPoint(sei, slice);
    leading.push_back(sei);
  }
  if (cfg.getSEITemporalLevel0Index())
  {
    auto* sei = new SEITemporalLevel0Index;
    m_seiEncoder.fillTemporalLevel0Index(sei, slice);
    leading.push_back(sei);
  }
  // The setting is the lowest temporal layer to be marked, with 0 meaning off. A value of 2 marks
  // layers 2 and above.
  if (cfg.getSEINoDisplay() != 0 && int(slice->getTLayer()) >= cfg.getSEINoDisplay())
  {
    auto* sei = new SEINoDisplay;
    sei->m_noDisplay = true;
    leading.push_back(sei);
  }
  if (!cfg.getSEIColourRemappingInfoFileRoot().empty())
  {
    // Filling can fail for a picture. The message goes to the list only on success; otherwise the
    // unique_ptr frees it.
    auto sei = std::make_unique<SEIColourRemappingInfo>();
    if (m_seiEncoder.fillColourRemappingInfo(sei.get(), slice->getPOC()))
    {
      leading.push_back(sei.release());
    }
  }
}

// Runs once as a test to measure sizes and once for real. Both passes share this code so that the
// measured order and grouping match what is finally written.
void TEncGOP::xWriteLeadingSEIsInOrder(SEIMessageList& leading, SEIMessageList& duInfo, AccessUnitNalList& accessUnit,
                                       int temporalId, const TComSPS& sps, bool testWrite)
{
  // Skips the VPS, SPS, PPS and delimiter units at the front, so the SEI units land after them and
  // before the first slice.
  auto position = accessUnit.begin();
  while (position != accessUnit.end() && (*position)->m_nalUnitType >= NAL_UNIT_VPS &&
         (*position)->m_nalUnitType <= NAL_UNIT_AUD)
  {
    ++position;
  }
  // A test write works on a selection (an empty one, filled), which shares the messages
  // without owning them, so deleteSeiList below only empties its parts.
  SEIMessageList remaining = leading;
  if (testWrite)
  {
    remaining = selectSeisByType(SEIMessageList{}, SEI::BUFFERING_PERIOD);
    remaining.insert(remaining.end(), leading.begin(), leading.end());
  }
  // The order is fixed: H.265 wants active parameter sets in the first SEI NAL unit, and the
  // buffering period has to come before the picture timing that relies on it.
  for (const SEI::PayloadType type : {SEI::ACTIVE_PARAMETER_SETS, SEI::BUFFERING_PERIOD, SEI::PICTURE_TIMING})
  {
    SEIMessageList currentMessages = takeSeisByType(remaining, type);
    // These types may occur once per access unit at most, so a duplicate in the list stops here.
    TCOM_ASSERT(currentMessages.size() <= 1);
    xWriteSEIsInOneNalUnit(currentMessages, accessUnit, position, temporalId, sps);
    deleteSeiList(currentMessages);
  }
  if (!duInfo.empty())
  {
    SEIMessageList first = selectSeisByType(duInfo, SEI::DECODING_UNIT_INFO);
    // Keeps only the first message. The selection must not be empty, so a non-empty duInfo has to
    // hold at least one decoding-unit info message.
    first.erase(std::next(first.begin()), first.end());
    xWriteSEIsInOneNalUnit(first, accessUnit, position, temporalId, sps);
    if (!testWrite)
    {
      // Only the front message has been written, so only that one is freed. The others stay in
      // duInfo for the later decoding units.
      delete duInfo.front();
      duInfo.pop_front();
    }
  }
  SEIMessageList nestingMessages = takeSeisByType(remaining, SEI::SCALABLE_NESTING);
  xWriteSEIsInSeparateNalUnits(NAL_UNIT_PREFIX_SEI, nestingMessages, accessUnit, position, temporalId, sps);
  deleteSeiList(nestingMessages);
  xWriteSEIsInSeparateNalUnits(NAL_UNIT_PREFIX_SEI, remaining, accessUnit, position, temporalId, sps);
  deleteSeiList(remaining);
  if (!testWrite)
  {
    // The messages were deleted through remaining, so leading now holds dangling pointers and has
    // to be emptied before anyone walks it.
    leading.clear();
  }
}

// Inserting before end() appends, and suffix messages must follow the last slice. Call it only
// once the slices and their padding are in place.
void TEncGOP::xWriteTrailingSEIs(SEIMessageList& trailing, AccessUnitNalList& accessUnit, int temporalId,
                                 const TComSPS& sps)
{
  auto position = accessUnit.end();
  xWriteSEIsInSeparateNalUnits(NAL_UNIT_SUFFIX_SEI, trailing, accessUnit, position, temporalId, sps);
  deleteSeiList(trailing);
}

void TEncGOP::xAttachSliceDataToNalUnit(TComOutputBitstream& nalPayload, TComOutputBitstream& redirect)
{
  // Alignment closes the slice header, since the slice data has to start on a byte boundary.
  nalPayload.putByteAlignment();
  if (redirect.getWrittenBitCount() > 0)
  {
    nalPayload.appendSubstream(redirect);
  }
  m_pcEntropyCoder->getEntropyCoder()->bindBitstream(&nalPayload);
  // The same redirect stream serves every segment of every picture in the group. Without this the
  // next NAL unit would repeat this segment's data.
  redirect.clearContents();
}

// For each segment the header is coded first, then the CTU data into separate substreams, then the
// entry points, and finally the substreams are joined behind the header. Segment limits come from
// xDecideSlices and the SAO flags from xDecidePictureSao, so both must have run.
void TEncGOP::xWriteSlices(TComPic* pic, AccessUnitNalList& accessUnit, std::vector<TComOutputBitstream>& substreams,
                           TComOutputBitstream& redirect, uint32_t& headerBits, uint32_t& totalBits, uint32_t& binCount,
                           uint32_t& vclBytes)
{
  const uint32_t numCtus = pic->getNumberOfCtusInFrame();
  const TComSPS& sps = *pic->getSlice(0)->getSPS();
  const TComHRD& hrd = sps.getVuiParameters().getHrdParameters();
  // Tallies are gathered only when a timing message will use them and the HRD has sub-picture
  // parameters. Otherwise m_duTallies stays empty for the picture.
  const bool tallyDecodingUnits = (m_pcCfg->getSEIPictureTiming() || m_pcCfg->getSEIDecodingUnitInfo()) &&
                                  sps.getVuiParametersPresentFlag() &&
                                  (hrd.getNalHrdParametersPresentFlag() || hrd.getVclHrdParametersPresentFlag()) &&
                                  hrd.getSubPicCpbParamsPresentFlag();
  m_duTallies.clear();
  for (uint32_t segmentStart = 0, sliceIdx = 0; segmentStart < numCtus; sliceIdx++)
  {
    TComSlice* slice = pic->getSlice(sliceIdx);
    if (sliceIdx > 0 && !slice->isIntra())
    {
      TComSlice::verifyCollocatedRefIdx(sliceIdx, pic);
    }
    pic->setCurrSliceIdx(int(sliceIdx));
    m_pcSliceEncoder->setSliceIdx(sliceIdx);
    // The reference picture set has to be the same in all slices of a picture, so each one takes
    // it from slice 0.
    slice->setRPS(pic->getSlice(0)->getRPS());
    slice->setRPSidx(pic->getSlice(0)->getRPSidx());
    for (TComOutputBitstream& substream : substreams)
    {
      substream.clearContents();
    }

    m_pcEntropyCoder->setEntropyCoder(m_pcCavlcCoder);
    m_pcEntropyCoder->getEntropyCoder()->resetCodingState(slice);
    OutputNALUnit nalu(slice->getNalUnitType(), int(slice->getTLayer()));
    m_pcEntropyCoder->getEntropyCoder()->bindBitstream(&nalu.m_Bitstream);
    // Set for BLA and IDR pictures. CRA lies outside the range and gets false.
    slice->setNoRaslOutputFlag(slice->getNalUnitType() >= NAL_UNIT_CODED_SLICE_BLA_W_LP &&
                               slice->getNalUnitType() <= NAL_UNIT_CODED_SLICE_IDR_N_LP);
    slice->setEncCABACTableIdx(m_pcSliceEncoder->getNextCabacInitType());

    const uint32_t bitsBefore = m_pcEntropyCoder->getEntropyCoder()->getWrittenBitCount();
    m_pcEntropyCoder->encodeSliceSegmentHeader(slice);
    // Only the difference is added. The entry point offsets are coded later and are not part of
    // headerBits, but they do count in totalBits.
    headerBits += m_pcEntropyCoder->getEntropyCoder()->getWrittenBitCount() - bitsBefore;

    slice->setFinalized(true);
    // writeSlice records the sizes anew. Their number is used below to find the last substream, so
    // old entries would give a wrong range.
    slice->clearSubstreamSizes();
    uint32_t bins = 0;
    m_pcSliceEncoder->writeSlice(pic, substreams.data(), bins);
    binCount += bins;

    // Entry points are known only now; the substreams follow the completed header.
    m_pcEntropyCoder->setEntropyCoder(m_pcCavlcCoder);
    m_pcEntropyCoder->getEntropyCoder()->bindBitstream(&nalu.m_Bitstream);
    m_pcEntropyCoder->encodeEntryPointOffsets(slice);
    const uint32_t firstSubstream = pic->substreamOfCtu(slice->getSliceSegmentCurStartCtuTsAddr(), false, slice);
    // One size is recorded for each entry point, which is one fewer than the number of substreams.
    // First substream 3 with 2 sizes means substreams 3, 4 and 5.
    const uint32_t lastSubstream = firstSubstream + slice->getNumberOfSubstreamSizes();
    TCOM_ASSERT(lastSubstream < substreams.size());
    for (uint32_t s = firstSubstream; s <= lastSubstream; s++)
    {
      redirect.appendSubstream(substreams[s]);
    }
    xAttachSliceDataToNalUnit(nalu.m_Bitstream, redirect);

    // Converted only now, since the NAL unit must already hold the header, entry points and data.
    accessUnit.push_back(std::make_unique<NALUnitEBSP>(nalu));
    const uint32_t bits = nalUnitBits(*accessUnit.back());
    totalBits += bits;
    vclBytes += bits / 8;
    if (tallyDecodingUnits)
    {
      // Every slice segment is one decoding unit.
      DecodingUnitTally tally;
      // Sums everything from the start of the access unit, including parameter sets and the
      // delimiter. With 240 bits ahead of slices of 1000 and 800 bits, the tallies are 1240 and
      // 2040. Leading SEI units are not there yet and are added to the tallies later.
      for (const auto& unit : accessUnit)
      {
        tally.accumulatedBits += int(nalUnitBits(*unit));
      }
      tally.accumulatedNalUnits = int(accessUnit.size());
      m_duTallies.push_back(tally);
    }
    segmentStart = slice->getSliceSegmentCurEndCtuTsAddr();
  }
}

// Compares the picture's bins with the limit that H.265 derives from the VCL bytes and picture
// size, and works out how many three-byte words make up the difference. With padding off it only
// prints that number.
void TEncGOP::xAppendCabacZeroWords(const TComSlice* slice, const TComPic* pic, uint32_t binCount, uint32_t vclBytes,
                                    NALUnitEBSP& lastNalUnit, bool paddingEnabled) const
{
  const TComSPS& sps = *slice->getSPS();
  const ChromaFormatIdc format = sps.getChromaFormatIdc();
  const int minCuWidth = int(pic->getMinCUWidth());
  const int minCuHeight = int(pic->getMinCUHeight());
  // Rounds up to whole minimum CUs: a height of 1080 with 16-sample CUs becomes 1088, and with
  // 8-sample CUs it stays 1080.
  const int64_t paddedWidth = (sps.getPicWidthInLumaSamples() + minCuWidth - 1) / minCuWidth * minCuWidth;
  const int64_t paddedHeight = (sps.getPicHeightInLumaSamples() + minCuHeight - 1) / minCuHeight * minCuHeight;
  // Raw bits of the picture; the chroma planes are counted through the sample-count shift
  // log2(SubWidthC * SubHeightC), which is 1 for 4:0:0 as for 4:2:2.
  const int chromaShift = int(format != CHROMA_444) + int(format == CHROMA_420);
  // At 8 bits this gives 8 + 2 * 2 = 12 bits per luma sample for 4:2:0, 16 for 4:2:2 and 24 for
  // 4:4:4. A 1920x1080 4:2:0 picture has 24883200 raw bits.
  const int64_t rawBits = paddedWidth * paddedHeight *
                          (sps.getBitDepth(CHANNEL_LUMA) + 2 * (sps.getBitDepth(CHANNEL_CHROMA) >> chromaShift));
  // BinCountsInNalUnits <= (32 / 3) * NumBytesInVclNalUnits + RawMinCuBits * PicSizeInMinCbsY / 32
  const int64_t threshold = (32 / 3) * int64_t(vclBytes) + rawBits / 32;
  if (int64_t(binCount) < threshold)
  {
    return;
  }
  // Solves the limit for the bytes, rounding up. With rawBits / 32 = 777600 and 10000 VCL bytes,
  // 880000 bins pass the first test but need only 9600 bytes, so nothing is added. 900000 bins
  // need 11475 bytes.
  const int64_t targetBytes = ((int64_t(binCount) - rawBits / 32) * 3 + 31) / 32;
  if (targetBytes <= int64_t(vclBytes))
  {
    return;
  }
  // Rounds up to whole words. 11475 bytes needed and 10000 present give 1477 / 3 = 492 words, or
  // 1476 bytes.
  const int64_t numWords = (targetBytes - int64_t(vclBytes) + 2) / 3;
  const int numBytes = int(numWords * 3);
  if (paddingEnabled)
  {
    // cabac_zero_word 0x0000 followed by the emulation prevention byte 0x03.
    static constexpr char cabacZeroWord[3] = {0x00, 0x00, 0x03};
    for (int64_t i = 0; i < numWords; i++)
    {
      lastNalUnit.m_nalUnitData.write(cabacZeroWord, sizeof(cabacZeroWord));
    }
    std::printf("Adding %d bytes of padding\n", numBytes);
  }
  else
  {
    std::printf("Standard would normally require adding %d bytes of padding\n", numBytes);
  }
}

// The hash covers the reconstruction, so it has to be final, with deblocking and SAO done. The
// message passes to trailing and is deleted by xWriteTrailingSEIs, which is why the digest text is
// returned separately.
std::string TEncGOP::xWriteDecodedPictureHash(TComPic* pic, AccessUnitNalList& accessUnit)
{
  const TComSPS& sps = pic->getSps();
  const int bitDepths[NUM_CHANNEL_TYPES] = {sps.getBitDepth(CHANNEL_LUMA), sps.getBitDepth(CHANNEL_CHROMA)};
  auto* hash = new SEIDecodedPictureHash;
  std::string digestText;
  m_seiEncoder.fillDecodedPictureHash(hash, pic, digestText, bitDepths);
  SEIMessageList trailing;
  trailing.push_back(hash);
  const TComSlice* lastSlice = pic->getSlice(pic->getNumAllocatedSlice() - 1);
  xWriteTrailingSEIs(trailing, accessUnit, int(lastSlice->getTLayer()), sps);
  return digestText;
}

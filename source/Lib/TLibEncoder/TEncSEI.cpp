/*
 * Fills SEI message structures from the encoder configuration, the active parameter sets, the
 * current slice or the reconstructed picture. bindEncoder has to run first, since the fill methods
 * read the configuration through the pointers it stores or at least check that it ran. The caller
 * supplies each message object, and the methods write into it without creating or sending it. Most
 * of the work is stateless; the temporal level 0 index is the exception, as its two counters live
 * in the encoder object and carry over from picture to picture.
 */
#include "TEncSEI.h"

#include "TEncCfg.h"
#include "TEncGOP.h"
#include "TEncPictureHash.h"
#include "TEncTop.h"

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComPPS.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComSPS.h"
#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TComVPS.h"

#include <algorithm>
#include <vector>

namespace
{
// Copies count entries, so the table must hold at least that many. A null table is not handled
// here; the callers test for it first.
std::vector<int32_t> copyTable(const int* table, int count)
{
  return std::vector<int32_t>(table, table + count);
}
} // namespace

// Only the configuration is mandatory. The other two pointers may be null as long as
// fillSOPDescription is not used, which checks them itself. Just the addresses are kept, so the
// objects have to outlive the later fill calls.
void SEIEncoder::bindEncoder(const TEncCfg* cfg, const TEncTop* encTop, const TEncGOP* encGOP)
{
  TCOM_ASSERT(cfg != nullptr);
  m_pcCfg = cfg;
  m_pcEncTop = encTop;
  m_pcEncGOP = encGOP;
  m_isInitialized = true;
}

void SEIEncoder::fillActiveParameterSets(SEIActiveParameterSets* seiActiveParameterSets, const TComVPS* vps,
                                         const TComSPS* sps) const
{
  TCOM_ASSERT(m_isInitialized);
  TCOM_ASSERT(seiActiveParameterSets != NULL);
  TCOM_ASSERT(vps != NULL);
  TCOM_ASSERT(sps != NULL);
  seiActiveParameterSets->m_activeVideoParameterSetId = vps->getVPSId();
  seiActiveParameterSets->m_selfContainedCvsFlag = false;
  seiActiveParameterSets->m_noParameterSetUpdateFlag = false;
  // The count is stored minus one, so 0 matches the single SPS id assigned below. The two must
  // change together.
  seiActiveParameterSets->numSpsIdsMinus1 = 0;
  seiActiveParameterSets->activeSeqParameterSetId.assign(1, sps->getSPSId());
}

void SEIEncoder::fillFramePacking(SEIFramePacking* seiFramePacking, int numPicCoded) const
{
  TCOM_ASSERT(m_isInitialized);
  TCOM_ASSERT(seiFramePacking != NULL);
  seiFramePacking->m_arrangementId = uint32_t(m_pcCfg->getSEIFramePackingId());
  seiFramePacking->m_arrangementCancelFlag = false;
  seiFramePacking->m_arrangementType = m_pcCfg->getSEIFramePackingType();
  // Only side-by-side (3), top-bottom (4) and frame alternation (5) are set up.
  TCOM_ASSERT((seiFramePacking->m_arrangementType > 2) && (seiFramePacking->m_arrangementType < 6));
  seiFramePacking->m_quincunxSamplingFlag = m_pcCfg->getSEIFramePackingQuincunx() != 0;
  seiFramePacking->m_contentInterpretationType = m_pcCfg->getSEIFramePackingInterpretation();
  seiFramePacking->m_spatialFlippingFlag = false;
  seiFramePacking->m_frame0FlippedFlag = false;
  seiFramePacking->m_fieldViewsFlag = false;
  // Only frame alternation tells the two views apart by picture, using the parity of the coded
  // picture count: with type 5, count 3 gives true and count 4 gives false. For the other two
  // types both views share one picture and the flag stays false.
  seiFramePacking->m_currentFrameIsFrame0Flag = seiFramePacking->m_arrangementType == 5 && (numPicCoded & 1) != 0;
  seiFramePacking->m_frame0SelfContainedFlag = false;
  seiFramePacking->m_frame1SelfContainedFlag = false;
  seiFramePacking->m_frame0GridPositionX = 0;
  seiFramePacking->m_frame0GridPositionY = 0;
  seiFramePacking->m_frame1GridPositionX = 0;
  seiFramePacking->m_frame1GridPositionY = 0;
  seiFramePacking->m_arrangementReservedByte = 0;
  seiFramePacking->m_arrangementPersistenceFlag = true;
  seiFramePacking->m_upsampledAspectRatioFlag = false;
}

// The type and persistence are copied even when the cancel flag is set, unlike in
// fillKneeFunctionInfo, which stops there.
void SEIEncoder::fillSegmentedRectFramePacking(SEISegmentedRectFramePacking* seiSegmentedRectFramePacking) const
{
  TCOM_ASSERT(m_isInitialized);
  TCOM_ASSERT(seiSegmentedRectFramePacking != NULL);
  seiSegmentedRectFramePacking->m_arrangementCancelFlag = m_pcCfg->getSEISegmentedRectFramePackingCancel();
  seiSegmentedRectFramePacking->m_contentInterpretationType = m_pcCfg->getSEISegmentedRectFramePackingType();
  seiSegmentedRectFramePacking->m_arrangementPersistenceFlag = m_pcCfg->getSEISegmentedRectFramePackingPersistence();
}

// Both flips are fixed at false, so the configured rotation is the only part of the message that
// varies.
void SEIEncoder::fillDisplayOrientation(SEIDisplayOrientation* seiDisplayOrientation) const
{
  TCOM_ASSERT(m_isInitialized);
  TCOM_ASSERT(seiDisplayOrientation != NULL);
  seiDisplayOrientation->m_cancelFlag = false;
  seiDisplayOrientation->m_horFlip = false;
  seiDisplayOrientation->m_verFlip = false;
  seiDisplayOrientation->m_anticlockwiseRotation = uint32_t(m_pcCfg->getSEIDisplayOrientation());
}

// Fills the common fields, then only those of the selected model; the fields of the other models
// keep whatever the message held before. The cancel flag does not shorten the work, so the range
// checks apply to a cancelling message too.
void SEIEncoder::fillToneMappingInfo(SEIToneMappingInfo* seiToneMappingInfo) const
{
  TCOM_ASSERT(m_isInitialized);
  TCOM_ASSERT(seiToneMappingInfo != NULL);
  const TEncCfg& cfg = *m_pcCfg;
  seiToneMappingInfo->m_toneMapId = uint32_t(cfg.getSEIToneMapId());
  seiToneMappingInfo->m_toneMapCancelFlag = cfg.getSEIToneMapCancelFlag();
  seiToneMappingInfo->m_toneMapPersistenceFlag = cfg.getSEIToneMapPersistenceFlag();
  seiToneMappingInfo->m_codedDataBitDepth = cfg.getSEIToneMapCodedDataBitDepth();
  TCOM_ASSERT(seiToneMappingInfo->m_codedDataBitDepth >= 8 && seiToneMappingInfo->m_codedDataBitDepth <= 14);
  seiToneMappingInfo->m_targetBitDepth = cfg.getSEIToneMapTargetBitDepth();
  // This bound also limits the shift in model 2, where the largest depth of 17 gives 131072
  // intervals.
  TCOM_ASSERT(seiToneMappingInfo->m_targetBitDepth >= 1 && seiToneMappingInfo->m_targetBitDepth <= 17);
  const int modelId = cfg.getSEIToneMapModelId();
  // Checked while still signed, because a negative id would turn into a large unsigned value in
  // the cast below.
  TCOM_ASSERT(modelId >= 0 && modelId <= 4);
  seiToneMappingInfo->m_modelId = uint32_t(modelId);
  switch (seiToneMappingInfo->m_modelId)
  {
  case 0:
    seiToneMappingInfo->m_minValue = cfg.getSEIToneMapMinValue();
    seiToneMappingInfo->m_maxValue = cfg.getSEIToneMapMaxValue();
    break;
  case 1:
    seiToneMappingInfo->m_sigmoidMidpoint = cfg.getSEIToneMapSigmoidMidpoint();
    seiToneMappingInfo->m_sigmoidWidth = cfg.getSEIToneMapSigmoidWidth();
    break;
  case 2:
  {
    // One interval start per target code value: a target depth of 8 means 256 entries, and a
    // configured table must be that long. Without a table the list is still full length but all
    // zero, so its size always agrees with the depth.
    const int numIntervals = 1 << seiToneMappingInfo->m_targetBitDepth;
    const int* table = cfg.getSEIToneMapStartOfCodedInterval();
    seiToneMappingInfo->m_startOfCodedInterval =
        table != nullptr ? copyTable(table, numIntervals) : std::vector<int32_t>(size_t(numIntervals), 0);
    break;
  }
  case 3:
  {
    const int numPivots = cfg.getSEIToneMapNumPivots();
    seiToneMappingInfo->m_numPivots = numPivots;
    const int* coded = cfg.getSEIToneMapCodedPivotValue();
    const int* target = cfg.getSEIToneMapTargetPivotValue();
    // Coded and target pivots form pairs, so one missing table discards the other as well. Both
    // lists then hold numPivots zeros, which keeps them equal in length to the count stored above.
    const bool haveTables = coded != nullptr && target != nullptr;
    seiToneMappingInfo->m_codedPivotValue =
        haveTables ? copyTable(coded, numPivots) : std::vector<int32_t>(size_t(numPivots), 0);
    seiToneMappingInfo->m_targetPivotValue =
        haveTables ? copyTable(target, numPivots) : std::vector<int32_t>(size_t(numPivots), 0);
    break;
  }
  // The check on modelId leaves only model 4 for this branch.
  default:
    seiToneMappingInfo->m_cameraIsoSpeedIdc = cfg.getSEIToneMapCameraIsoSpeedIdc();
    seiToneMappingInfo->m_cameraIsoSpeedValue = cfg.getSEIToneMapCameraIsoSpeedValue();
    TCOM_ASSERT(seiToneMappingInfo->m_cameraIsoSpeedValue != 0);
    seiToneMappingInfo->m_exposureIndexIdc = cfg.getSEIToneMapExposureIndexIdc();
    seiToneMappingInfo->m_exposureIndexValue = cfg.getSEIToneMapExposureIndexValue();
    TCOM_ASSERT(seiToneMappingInfo->m_exposureIndexValue != 0);
    seiToneMappingInfo->m_exposureCompensationValueSignFlag = cfg.getSEIToneMapExposureCompensationValueSignFlag();
    seiToneMappingInfo->m_exposureCompensationValueNumerator = cfg.getSEIToneMapExposureCompensationValueNumerator();
    seiToneMappingInfo->m_exposureCompensationValueDenomIdc = cfg.getSEIToneMapExposureCompensationValueDenomIdc();
    seiToneMappingInfo->m_refScreenLuminanceWhite = cfg.getSEIToneMapRefScreenLuminanceWhite();
    seiToneMappingInfo->m_extendedRangeWhiteLevel = cfg.getSEIToneMapExtendedRangeWhiteLevel();
    TCOM_ASSERT(seiToneMappingInfo->m_extendedRangeWhiteLevel >= 100);
    seiToneMappingInfo->m_nominalBlackLevelLumaCodeValue = cfg.getSEIToneMapNominalBlackLevelLumaCodeValue();
    seiToneMappingInfo->m_nominalWhiteLevelLumaCodeValue = cfg.getSEIToneMapNominalWhiteLevelLumaCodeValue();
    // The luma code values must be ordered as black < nominal white <= extended white. For example
    // 16, 235, 235 passes, while 235, 235, 235 fails here because black and nominal white may not
    // be equal.
    TCOM_ASSERT(seiToneMappingInfo->m_nominalWhiteLevelLumaCodeValue >
                seiToneMappingInfo->m_nominalBlackLevelLumaCodeValue);
    seiToneMappingInfo->m_extendedWhiteLevelLumaCodeValue = cfg.getSEIToneMapExtendedWhiteLevelLumaCodeValue();
    TCOM_ASSERT(seiToneMappingInfo->m_extendedWhiteLevelLumaCodeValue >=
                seiToneMappingInfo->m_nominalWhiteLevelLumaCodeValue);
    break;
  }
}

// Lists the pictures of the GOP from firstGopIndex onwards in GOP entry order, each with its POC
// distance to the picture listed before it. The slice must belong to the entry at firstGopIndex,
// since its POC is the base for all the others. With POC offsets 8, 4, 2 and slice POC 8, the
// deltas are 0, -4, -2 and the POCs 8, 4, 2.
void SEIEncoder::fillSOPDescription(SEISOPDescription* sopDescriptionSEI, const TComSlice* slice, int firstGopIndex,
                                    int lastIdrPoc, int gopSize) const
{
  TCOM_ASSERT(m_isInitialized);
  TCOM_ASSERT(sopDescriptionSEI != NULL);
  TCOM_ASSERT(slice != NULL);
  TCOM_ASSERT(m_pcEncTop != nullptr && m_pcEncGOP != nullptr);
  sopDescriptionSEI->m_sopSeqParameterSetId = uint32_t(slice->getSPS()->getSPSId());

  const bool isField = slice->getPic()->isField();
  int prevPoc = slice->getPOC();
  // Starting from the first entry itself makes its delta 0, so the first listed POC is that of the
  // slice.
  GOPEntry prevEntry = m_pcCfg->getGOPEntry(firstGopIndex);
  int numEntries = 0;
  for (int j = firstGopIndex; j < gopSize; j++)
  {
    const GOPEntry entry = m_pcCfg->getGOPEntry(j);
    const int delta = entry.m_pocOffset - prevEntry.m_pocOffset;
    const int poc = prevPoc + delta;
    // Pictures past the end of the sequence are not coded; they do not move the base either.
    if (poc >= m_pcCfg->getFramesToBeEncoded())
    {
      continue;
    }
    // Tested before the writes because the message's per-entry arrays are indexed with numEntries.
    TCOM_ASSERT(numEntries < MAX_SOP_ENTRIES);
    sopDescriptionSEI->m_sopVclNut[numEntries] = uint32_t(m_pcEncGOP->chooseNalUnitType(poc, lastIdrPoc, isField));
    sopDescriptionSEI->m_sopTemporalId[numEntries] = uint32_t(entry.m_temporalId);
    sopDescriptionSEI->m_sopShortTermRpsIdx[numEntries] = m_pcEncTop->findRPSIndex(poc, j);
    sopDescriptionSEI->m_sopPocDelta[numEntries] = delta;
    numEntries++;
    // The POC and the entry have to advance together, as the next delta is taken from the entry
    // and added to the POC.
    prevPoc = poc;
    prevEntry = entry;
  }
  // An empty list cannot be expressed: 0 - 1 would wrap to the largest unsigned value in the field
  // below.
  TCOM_ASSERT(numEntries > 0);
  sopDescriptionSEI->m_numEntriesInSopMinus1 = uint32_t(numEntries - 1);
}

// Writes the same delays for each HRD kind, at index 0 only. The alternative delay is the normal
// one shortened by one clock tick and one sub-tick, so it depends on the timing and HRD data in
// the VUI of the slice's SPS. The time scale must not be zero.
void SEIEncoder::fillBufferingPeriod(SEIBufferingPeriod* bufferingPeriodSEI, const TComSlice* slice) const
{
  TCOM_ASSERT(m_isInitialized);
  TCOM_ASSERT(bufferingPeriodSEI != NULL);
  TCOM_ASSERT(slice != NULL);
  const TComVUI& vui = slice->getSPS()->getVuiParameters();
  constexpr uint32_t initialDelay = 45000; // half a second of the 90 kHz clock
  // Divided as doubles, since an integer 1 / 50 would be 0. The result is the length of a tick in
  // seconds.
  const double tick = double(vui.getTimingInfo().getNumUnitsInTick()) / double(vui.getTimingInfo().getTimeScale());
  // The fraction is dropped: 1001 / 60000 s is 1501.5 clock periods and becomes 1501.
  const uint32_t tickIn90kHz = uint32_t(tick * 90000.0);
  const uint32_t tickDivisor = vui.getHrdParameters().getTickDivisorMinus2() + 2;
  // For a tick of 1 / 50 s and a divisor of 100 this is 45000 - 1800 / 100 - 1800 = 43182. The
  // subtraction is unsigned, so the two parts together must not exceed the initial delay.
  const uint32_t altDelay = initialDelay - tickIn90kHz / tickDivisor - tickIn90kHz;
  for (int kind = 0; kind < NUM_HRD_KINDS; kind++)
  {
    bufferingPeriodSEI->m_initialCpbRemovalDelay[0][kind] = initialDelay;
    bufferingPeriodSEI->m_initialCpbRemovalDelayOffset[0][kind] = initialDelay;
    bufferingPeriodSEI->m_initialAltCpbRemovalDelay[0][kind] = altDelay;
    bufferingPeriodSEI->m_initialAltCpbRemovalDelayOffset[0][kind] = altDelay;
  }
  bufferingPeriodSEI->m_irapCpbParamsPresentFlag = false;
  bufferingPeriodSEI->m_cpbDelayOffset = 0;
  bufferingPeriodSEI->m_dpbDelayOffset = 0;
  bufferingPeriodSEI->m_concatenationFlag = false;
  bufferingPeriodSEI->m_auCpbRemovalDelayDelta = 1;
}

void SEIEncoder::fillScalableNesting(SEIScalableNesting* scalableNestingSEI, const SEIMessageList& nestedMessages) const
{
  TCOM_ASSERT(m_isInitialized);
  TCOM_ASSERT(scalableNestingSEI != NULL);
  scalableNestingSEI->m_bitstreamSubsetFlag = true;
  scalableNestingSEI->m_nestingOpFlag = false;
  scalableNestingSEI->m_nestingNumOpsMinus1 = 0;
  scalableNestingSEI->m_allLayersFlag = false;
  // Stored plus one, so 7 covers temporal ids up to 6.
  scalableNestingSEI->m_nestingNoOpMaxTemporalIdPlus1 = 7;
  scalableNestingSEI->m_nestingNumLayersMinus1 = 0;
  scalableNestingSEI->m_nestingLayerId[0] = 0;
  // Clearing first lets a message object be filled again without keeping earlier entries. The loop
  // then appends the pointers in list order, so the nested list refers to the same message objects
  // as nestedMessages and not to copies.
  scalableNestingSEI->m_nestedSEIs.clear();
  for (SEI* message : nestedMessages)
  {
    scalableNestingSEI->m_nestedSEIs.push_back(message);
  }
}

void SEIEncoder::fillRecoveryPoint(SEIRecoveryPoint* recoveryPointSEI, const TComSlice* slice) const
{
  TCOM_ASSERT(m_isInitialized);
  TCOM_ASSERT(recoveryPointSEI != NULL);
  TCOM_ASSERT(slice != NULL);
  recoveryPointSEI->m_recoveryPocCnt = 0;
  // An exact match is signalled only for the picture with POC 0; the recovery count of 0 is the
  // same for every picture.
  recoveryPointSEI->m_exactMatchFlag = slice->getPOC() == 0;
  recoveryPointSEI->m_brokenLinkFlag = false;
}

// Computes the configured hash over the reconstruction, so the picture must be fully reconstructed
// before the call. It yields the raw digest in the message and the same digest as hexadecimal text
// in digestText. A configuration without a hash method must not get here.
void SEIEncoder::fillDecodedPictureHash(SEIDecodedPictureHash* decodedPictureHashSEI, const TComPic* pcPic,
                                        std::string& digestText, const int bitDepths[NUM_CHANNEL_TYPES]) const
{
  TCOM_ASSERT(m_isInitialized);
  TCOM_ASSERT(decodedPictureHashSEI != NULL);
  TCOM_ASSERT(pcPic != NULL);
  const HashType method = m_pcCfg->getPictureHashMethod();
  TCOM_ASSERT(method != HASHTYPE_NONE);

  const TComPicYuv& recon = *pcPic->getReconstructionYuv();
  // A reference into the message, so the hash functions write their result straight into it.
  std::vector<uint8_t>& digest = decodedPictureHashSEI->m_digest;
  int bytesPerPlane = 0;
  switch (method)
  {
  case HASHTYPE_MD5: bytesPerPlane = computePictureMD5(recon, digest, bitDepths); break;
  case HASHTYPE_CRC: bytesPerPlane = computePictureCRC(recon, digest, bitDepths); break;
  // With no hash excluded above, this takes the checksum method. Another hash type would also land
  // here unless it gets its own case.
  default: bytesPerPlane = computePictureChecksum(recon, digest, bitDepths); break;
  }
  decodedPictureHashSEI->m_hashType = method;
  // The digest holds the planes in one byte vector, so the plane size returned by the hash
  // function is needed to format it.
  digestText = digestToHexString(digest, bytesPerPlane);
}

// Advances the counters as a side effect, so it must run once per picture and in coding order; a
// second call for the same picture would count it twice. After an IRAP picture the level 0 index
// is 0, a following picture of layer 0 makes it 1, one of layer 2 leaves it at 1, and the next of
// layer 0 makes it 2.
void SEIEncoder::fillTemporalLevel0Index(SEITemporalLevel0Index* temporalLevel0IndexSEI, const TComSlice* slice)
{
  TCOM_ASSERT(m_isInitialized);
  TCOM_ASSERT(temporalLevel0IndexSEI != NULL);
  TCOM_ASSERT(slice != NULL);
  const NalUnitType type = slice->getNalUnitType();
  // This relies on the BLA, IDR and CRA types being consecutive in the enum. The test comes before
  // the layer test because an IRAP picture must restart the index instead of raising it.
  if (type >= NAL_UNIT_CODED_SLICE_BLA_W_LP && type <= NAL_UNIT_CODED_SLICE_CRA)
  {
    m_tl0Idx = 0;
    // Wraps from 255 to 0, which keeps the value within eight bits.
    m_irapIdx = (m_irapIdx + 1) % 256;
  }
  else if (slice->getTLayer() == 0)
  {
    m_tl0Idx = (m_tl0Idx + 1) % 256;
  }
  temporalLevel0IndexSEI->m_temporalSubLayerZeroIdx = m_tl0Idx;
  temporalLevel0IndexSEI->m_irapPicId = m_irapIdx;
}

// Describes every tile as a tile set of its own. Tiles must be enabled in the PPS.
void SEIEncoder::fillTempMotionConstrainedTileSets(SEITempMotionConstrainedTileSets* sei, const TComPPS* pps) const
{
  TCOM_ASSERT(m_isInitialized);
  TCOM_ASSERT(sei != NULL);
  TCOM_ASSERT(pps != NULL);
  if (!pps->getTilesEnabledFlag())
  {
    // A negated string literal is always false, so the assertion fails whenever this line is
    // reached and carries its text along.
    TCOM_ASSERT(!"Tile is not enabled");
  }
  sei->m_mcAllTilesExactSampleValueMatchFlag = false;
  sei->m_eachTileOneTileSetFlag = false;
  sei->m_limitedTileSetDisplayFlag = false;
  // Both PPS counts are stored minus one: values 1 and 2 mean 2 x 3 = 6 tiles, hence sets 0 to 5.
  const int numTiles = (pps->getNumTileColumnsMinus1() + 1) * (pps->getNumTileRowsMinus1() + 1);
  sei->m_tileSetData.assign(size_t(numTiles), MctsTileSet{});
  for (int i = 0; i < numTiles; i++)
  {
    MctsTileSet& tileSet = sei->m_tileSetData[size_t(i)];
    tileSet.m_mctsId = i;
    tileSet.setNumberOfTileRects(1);
    // The same index for both corners makes the rectangle exactly one tile.
    tileSet.m_top_left_tile_index[0] = i;
    tileSet.m_bottom_right_tile_index[0] = i;
    tileSet.m_exactSampleValueMatchFlag = false;
    tileSet.m_mctsTierLevelIdcPresentFlag = false;
  }
}

void SEIEncoder::fillKneeFunctionInfo(SEIKneeFunctionInfo* seiKneeFunctionInfo) const
{
  TCOM_ASSERT(m_isInitialized);
  TCOM_ASSERT(seiKneeFunctionInfo != NULL);
  const TEncCfg& cfg = *m_pcCfg;
  seiKneeFunctionInfo->m_kneeFunctionId = cfg.getSEIKneeFunctionId();
  seiKneeFunctionInfo->m_kneeFunctionCancelFlag = cfg.getSEIKneeFunctionCancelFlag();
  // A cancelling message needs only its id and this flag. The remaining fields are left untouched,
  // so they may still hold values from an earlier fill.
  if (seiKneeFunctionInfo->m_kneeFunctionCancelFlag)
  {
    return;
  }
  seiKneeFunctionInfo->m_kneeFunctionPersistenceFlag = cfg.getSEIKneeFunctionPersistenceFlag();
  seiKneeFunctionInfo->m_inputDRange = cfg.getSEIKneeFunctionInputDrange();
  seiKneeFunctionInfo->m_inputDispLuminance = cfg.getSEIKneeFunctionInputDispLuminance();
  seiKneeFunctionInfo->m_outputDRange = cfg.getSEIKneeFunctionOutputDrange();
  seiKneeFunctionInfo->m_outputDispLuminance = cfg.getSEIKneeFunctionOutputDispLuminance();
  seiKneeFunctionInfo->m_numKneePointsMinus1 = cfg.getSEIKneeFunctionNumKneePointsMinus1();
  const int* input = cfg.getSEIKneeFunctionInputKneePoints();
  const int* output = cfg.getSEIKneeFunctionOutputKneePoints();
  // The input and output points are pairs and are copied only when both tables exist. Otherwise
  // the lists keep their previous content, while the point count above has already been set.
  if (input != nullptr && output != nullptr)
  {
    // Stored minus one, so a value of 2 copies 3 points from each table.
    const int numPoints = seiKneeFunctionInfo->m_numKneePointsMinus1 + 1;
    seiKneeFunctionInfo->m_inputKneePoint = copyTable(input, numPoints);
    seiKneeFunctionInfo->m_outputKneePoint = copyTable(output, numPoints);
  }
}

// Mind the argument order: horizontal comes first in the parameters, although the vertical type is
// handled first below. The two directions are independent, so one can send coefficients while the
// other's list stays empty.
void SEIEncoder::fillChromaResamplingFilterHint(SEIChromaResamplingFilterHint* seiChromaResamplingFilterHint,
                                                int horFilterType, int verFilterType) const
{
  TCOM_ASSERT(m_isInitialized);
  TCOM_ASSERT(seiChromaResamplingFilterHint != NULL);
  seiChromaResamplingFilterHint->m_verChromaFilterIdc = verFilterType;
  seiChromaResamplingFilterHint->m_horChromaFilterIdc = horFilterType;
  seiChromaResamplingFilterHint->m_verFilteringFieldProcessingFlag = true;
  seiChromaResamplingFilterHint->m_targetFormatIdc = 3;
  // Emptied first so that a reused message does not carry old coefficients when the type is not 1.
  seiChromaResamplingFilterHint->m_verFilterCoeff.clear();
  seiChromaResamplingFilterHint->m_horFilterCoeff.clear();
  // Filter type 1: the coefficients are sent in the message.
  if (verFilterType == 1)
  {
    // The rows may differ in length; their sums are 64, 256 and 256. The single horizontal row
    // below sums to 8.
    seiChromaResamplingFilterHint->m_verFilterCoeff = {
        {-3, 13, 31, 23, 3, -3}, {-1, 25, 247, -15}, {-20, 186, 100, -10}};
  }
  if (horFilterType == 1)
  {
    seiChromaResamplingFilterHint->m_horFilterCoeff = {{1, 6, 1, 0}};
  }
}

void SEIEncoder::fillTimeCode(SEITimeCode* seiTimeCode) const
{
  TCOM_ASSERT(m_isInitialized);
  TCOM_ASSERT(seiTimeCode != NULL);
  const int numClockTs = m_pcCfg->getSEITimeCodeNumClockTs();
  // The upper limit protects the fixed set array in the loop below. Zero is allowed and copies
  // nothing.
  TCOM_ASSERT(numClockTs >= 0 && numClockTs <= MAX_TIMECODE_SEI_SETS);
  seiTimeCode->m_numClockTs = uint32_t(numClockTs);
  for (int i = 0; i < numClockTs; i++)
  {
    // Only the first numClockTs entries are overwritten, so readers must go by the count and not
    // by the array size.
    seiTimeCode->m_timeSetArray[i] = m_pcCfg->getTimeCodeSet(i);
  }
}

/*
 * Runs a slice segment's CTUs twice: decideSlice picks each CTU's coding and counts its bits, then
 * writeSlice puts the stored decisions into the real substreams. Both passes move through
 * tile-scan addresses, turned into picture and tile positions by CtuPlace, and reset or reload
 * contexts at the starts of tiles and wavefront rows. The segment ends that computeSliceBounds
 * sets, possibly shortened by decideSlice under a byte limit, are the ones writeSlice reads back,
 * so deciding comes first. The passes share m_sliceSegmentEndState and m_wppSyncState, so with
 * dependent segments each pass has to go through its segments in order without the other pass in
 * between.
 */
#include "TEncSlice.h"

#include "TEncBinCoderCABAC.h"
#include "TEncCu.h"
#include "TEncEntropy.h"
#include "TEncRateCtrl.h"
#include "TEncSvmState.h"
#include "TEncSvmTraining.h"
#include "TEncTop.h"

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComBitStream.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TComTrQuant.h"

#include <algorithm>

namespace
{
// Position of a CTU and of the tile that holds it, in CTUs.
struct CtuPlace
{
  uint32_t ctuRsAddr = 0;
  uint32_t x = 0;
  uint32_t y = 0;
  const TComTile* tile = nullptr;
  uint32_t tileX = 0;
  uint32_t tileY = 0;

  // Takes a tile-scan address; the raster address gives the position. In a picture 10 CTUs wide,
  // raster address 23 is x 3, y 2; if its tile begins at address 13, then tileX is 3 and tileY is
  // 1, so the CTU starts a tile row but not the tile.
  CtuPlace(const TComPic& pic, uint32_t ctuTsAddr)
  {
    const TComPicSym& sym = *pic.getSymbolStore();
    const uint32_t widthInCtus = pic.getFrameWidthInCtus();
    ctuRsAddr = sym.getCtuTsToRs(ctuTsAddr);
    x = ctuRsAddr % widthInCtus;
    y = ctuRsAddr / widthInCtus;
    tile = sym.getTile(sym.getTileIndex(ctuRsAddr));
    tileX = tile->getFirstCtuRsAddr() % widthInCtus;
    tileY = tile->getFirstCtuRsAddr() / widthInCtus;
  }
  bool startsTile() const { return ctuRsAddr == tile->getFirstCtuRsAddr(); }
  bool startsTileRow() const { return x == tileX; }
  // The second CTU of a tile row, after which wavefront contexts are kept.
  bool isWppSyncPoint() const { return x == tileX + 1; }
  // Both end tests use the tile's size rather than the picture's: a tile at tileX 3 that is 4 CTUs
  // wide ends its rows at x 6.
  bool endsTileRow() const { return x + 1 == tileX + tile->getTileWidthInCtus(); }
  bool inLastTileRow() const { return y + 1 == tileY + tile->getTileHeightInCtus(); }
};
} // namespace

void TEncSlice::init(TEncTop* encTop)
{
  m_encCfg = encTop;
  m_cuEncoder = encTop->getCuEncoder();
  m_predSearch = encTop->getPredSearch();
  m_entropyCoder = encTop->getEntropyCoder();
  m_sbacCoder = encTop->getSbacCoder();
  m_binCoderCabac = encTop->getBinCABAC();
  m_trQuant = encTop->getTrQuant();
  m_rdCost = encTop->getRdCost();
  m_rdCoderStates = encTop->getRdCoderStates();
  m_rdGoOnCoder = encTop->getRdGoOnCoder();
  m_rateCtrl = encTop->getRateCtrl();
  // One slot for the nominal QP and two per step of DeltaQpRD: a value of 2 gives 5 slots, indices
  // 0 to 4. They hold zeros until the candidates are filled in.
  const size_t numCandidates = 2 * size_t(m_encCfg->getDeltaQpRD()) + 1;
  m_candLambdas.assign(numCandidates, 0.0);
  m_candQpValues.assign(numCandidates, 0.0);
  m_candQps.assign(numCandidates, 0);
}

TEncSbac& TEncSlice::xCuBestState() const
{
  return *m_rdCoderStates[0][CODER_STATE_CU_BEST];
}

// Works in two steps: the mode gives a first end, then tiles and wavefronts may pull it in. A byte
// limit cannot be turned into an address before the bits are known, so that mode takes the default
// branch, the end of the picture, and decideSlice shortens it while coding.
void TEncSlice::xBoundingCtuForSliceMode(uint32_t startCtuTsAddr, uint32_t& boundingCtuTsAddr,
                                         bool& haveReachedTileBoundary, TComPic* pic, int sliceMode,
                                         uint32_t sliceArgument) const
{
  const TComPicSym& sym = *pic->getSymbolStore();
  const uint32_t numCtus = pic->getNumberOfCtusInFrame();
  const uint32_t numTiles = sym.getNumTiles();
  switch (sliceMode)
  {
  case FIXED_NUMBER_OF_CTU: boundingCtuTsAddr = std::min(startCtuTsAddr + sliceArgument, numCtus); break;
  case FIXED_NUMBER_OF_TILES:
  {
    // Adds up the sizes of whole tiles from the one holding the start, so the start is expected to
    // be the first CTU of its tile. With tiles of 20, 30 and 25 CTUs, a start at address 20 and an
    // argument of 2, the end is 20 + 55 = 75.
    const uint32_t firstTile = sym.getTileIndex(sym.getCtuTsToRs(startCtuTsAddr));
    uint32_t ctuCount = 0;
    for (uint32_t tileIdx = firstTile; tileIdx < std::min(firstTile + sliceArgument, numTiles); tileIdx++)
    {
      ctuCount += sym.getTile(tileIdx)->getTileWidthInCtus() * sym.getTile(tileIdx)->getTileHeightInCtus();
    }
    boundingCtuTsAddr = std::min(startCtuTsAddr + ctuCount, numCtus);
    break;
  }
  default: boundingCtuTsAddr = numCtus; break;
  }
  haveReachedTileBoundary = false;

  // Only ends given by CTUs or bytes can fall in the middle of a tile; the other modes already end
  // on a tile or picture boundary.
  if (sliceMode != FIXED_NUMBER_OF_CTU && sliceMode != FIXED_NUMBER_OF_BYTES)
  {
    return;
  }
  const bool wavefronts = pic->getPps().getEntropyCodingSyncEnabledFlag();
  if (numTiles > 1)
  {
    const TComTile& tile = *sym.getTile(sym.getTileIndex(sym.getCtuTsToRs(startCtuTsAddr)));
    const uint32_t tileStartTsAddr = sym.getCtuRsToTs(tile.getFirstCtuRsAddr());
    const uint32_t tileWidth = tile.getTileWidthInCtus();
    const uint32_t posInRow = (startCtuTsAddr - tileStartTsAddr) % tileWidth;
    // A wavefront substream cannot leave its CTU row once it started inside it.
    if (wavefronts && posInRow != 0)
    {
      // In a tile 5 CTUs wide, a start at position 3 of its row may take 2 more CTUs at most. A
      // start at position 0 is not cut here and may run over several rows.
      boundingCtuTsAddr = std::min(boundingCtuTsAddr, startCtuTsAddr + tileWidth - posInRow);
    }
    const uint32_t tileEndTsAddr = tileStartTsAddr + tileWidth * tile.getTileHeightInCtus();
    // The flag reports a cut only: an end that already falls exactly on the end of the tile leaves
    // it false.
    if (tileEndTsAddr < boundingCtuTsAddr)
    {
      boundingCtuTsAddr = tileEndTsAddr;
      haveReachedTileBoundary = true;
    }
  }
  else if (wavefronts)
  {
    // With a single tile, tile scan and raster scan are the same, so the address modulo the
    // picture width is the column.
    const uint32_t widthInCtus = pic->getFrameWidthInCtus();
    if (startCtuTsAddr % widthInCtus != 0)
    {
      boundingCtuTsAddr = std::min(boundingCtuTsAddr, startCtuTsAddr + widthInCtus - startCtuTsAddr % widthInCtus);
    }
  }
}

void TEncSlice::computeSliceBounds(uint32_t& startCtuTsAddr, uint32_t& boundingCtuTsAddr, TComPic* pic)
{
  TComSlice* slice = pic->getSlice(m_sliceIdx);
  bool haveReachedTileBoundary = false;
  uint32_t sliceBounding = 0;
  xBoundingCtuForSliceMode(slice->getSliceCurStartCtuTsAddr(), sliceBounding, haveReachedTileBoundary, pic,
                           slice->getSliceMode(), slice->getSliceArgument());
  slice->setSliceCurEndCtuTsAddr(sliceBounding);
  uint32_t segmentBounding = 0;
  xBoundingCtuForSliceMode(slice->getSliceSegmentCurStartCtuTsAddr(), segmentBounding, haveReachedTileBoundary, pic,
                           slice->getSliceSegmentMode(), slice->getSliceSegmentArgument());
  // A segment cannot outlast its slice. With slices of 100 CTUs and segments of 30, in one tile
  // without wavefronts, the segment starting at 90 would reach 120 and is ended at 100.
  segmentBounding = std::min(segmentBounding, sliceBounding);
  slice->setSliceSegmentCurEndCtuTsAddr(segmentBounding);
  startCtuTsAddr = std::max(slice->getSliceCurStartCtuTsAddr(), slice->getSliceSegmentCurStartCtuTsAddr());
  boundingCtuTsAddr = segmentBounding;
}

// Expects a coder that has already been reset, since it loads nothing for an independent segment
// or at the start of a tile, where contexts begin afresh. With wavefronts in a tile one CTU wide,
// each CTU starts a row, so there is no position inside a row to continue from.
void TEncSlice::xRestoreSliceSegmentContexts(TComPic* pic, const TComSlice* slice, uint32_t startCtuTsAddr,
                                             bool wavefronts, TEncSbac& coder)
{
  const CtuPlace place(*pic, startCtuTsAddr);
  if (slice->getDependentSliceSegmentFlag() && !place.startsTile() &&
      (place.tile->getTileWidthInCtus() >= 2 || !wavefronts))
  {
    coder.loadContextModels(m_sliceSegmentEndState);
  }
}

void TEncSlice::xRestoreWppContexts(TComPic* pic, uint32_t ctuRsAddr, TEncSbac& coder)
{
  const uint32_t widthInCtus = pic->getFrameWidthInCtus();
  const TComDataCU* ctu = pic->getCtu(ctuRsAddr);
  // The two first tests keep the above-right address valid. Without a row above, the subtraction
  // would wrap below zero; in the last column it would land in the CTU's own row: with a width of
  // 10, address 19 gives 19 - 10 + 1 = 10. When nothing is loaded, the coder keeps the contexts it
  // came with.
  if (ctu->getCtuAbove() != nullptr && ctuRsAddr % widthInCtus + 1 < widthInCtus &&
      ctu->sharesSliceAndTileWith(pic->getCtu(ctuRsAddr - widthInCtus + 1)))
  {
    coder.loadContextModels(m_wppSyncState);
  }
}

// Two coders alternate for each CTU. m_rdGoOnCoder starts from cuBest and serves the trials of
// decideCtu; cuBest then codes the chosen result into a bit counter, which yields the CTU's size
// and moves the contexts on for the next CTU. No real bitstream is touched.
void TEncSlice::decideSlice(TComPic* pic, bool compressEntireSlice, bool fastDeltaQp)
{
  TComSlice* slice = pic->getSlice(m_sliceIdx);
  // Only the segment's count restarts. The slice's own count runs on across its segments, as the
  // slice byte limit below compares against it.
  slice->setSliceSegmentBits(0);
  uint32_t startCtuTsAddr = 0;
  uint32_t boundingCtuTsAddr = 0;
  computeSliceBounds(startCtuTsAddr, boundingCtuTsAddr, pic);
  if (compressEntireSlice)
  {
    // The whole slice is treated as one segment, so the segment byte limit is left out of the
    // checks in the loop as well.
    boundingCtuTsAddr = slice->getSliceCurEndCtuTsAddr();
    slice->setSliceSegmentCurEndCtuTsAddr(boundingCtuTsAddr);
  }
  m_picTotalBits = 0;
  m_picDistortion = 0;
  m_picRdCost = 0.0;

  TEncSbac& cuBest = xCuBestState();
  TEncBinCABAC& cuBestEngine = *cuBest.getBinIf()->asCabacCoder();
  TEncBinCABAC& goOnEngine = *m_rdGoOnCoder->getBinIf()->asCabacCoder();
  m_entropyCoder->setEntropyCoder(&cuBest);
  cuBest.resetCodingState(slice);
  cuBestEngine.setBinCountingEnableFlag(false);
  cuBestEngine.setBinsCoded(0);

  TComBitCounter bitCounter;
  m_cuEncoder->setFastDeltaQp(fastDeltaQp);

  const TComPPS& pps = *slice->getPPS();
  const bool weighted = (slice->isInterP() && pps.getUseWP()) || (slice->isInterB() && pps.getWPBiPred());
  if (pps.getUseWP() || pps.getWPBiPred())
  {
    // Every picture keeps its statistics: later pictures weight it as a reference.
    analyseSliceOfPicture(slice, weighted, m_encCfg->getWeightedPredictionMethod());
  }
  if (weighted)
  {
    // The configuration checks refuse slices ended by a byte count with weighted prediction.
    TCOM_ASSERT(slice->getSliceMode() != FIXED_NUMBER_OF_BYTES &&
                slice->getSliceSegmentMode() != FIXED_NUMBER_OF_BYTES);
    slice->prepareWeightedPrediction(slice->getSPS());
    commitWpToSlice(slice);
  }

  if (m_encCfg->getAdaptiveQpSelection() && !slice->getDependentSliceSegmentFlag())
  {
    // Dependent segments skip this block, so they neither clear the statistics nor move the slice
    // QP part-way through a slice. The delta comes from what writeSlice fed to
    // updateAdaptiveQpDelta; intra slices keep their QP.
    m_trQuant->clearLevelStatistics();
    if (!slice->isIntra())
    {
      const int qpBase = slice->getSliceQpBase();
      slice->setSliceQp(qpBase + m_trQuant->adaptiveQpDelta(qpBase));
    }
  }

  const bool wavefronts = m_encCfg->getWaveFrontSynchro();
  xRestoreSliceSegmentContexts(pic, slice, startCtuTsAddr, wavefronts, cuBest);

  if (m_cuEncoder->usesSvmFastIntra())
  {
    trainOnlineSvmsIfDue(g_svmCodingIndex, m_encCfg->getSVMToolDir());
  }

  for (uint32_t ctuTsAddr = startCtuTsAddr; ctuTsAddr < boundingCtuTsAddr; ctuTsAddr++)
  {
    const CtuPlace place(*pic, ctuTsAddr);
    TComDataCU* ctu = pic->getCtu(place.ctuRsAddr);
    ctu->resetForCtu(pic, place.ctuRsAddr);

    if (place.startsTile())
    {
      cuBest.resetCodingState(slice);
    }
    else if (place.startsTileRow() && wavefronts)
    {
      cuBest.resetCodingState(slice);
      xRestoreWppContexts(pic, place.ctuRsAddr, cuBest);
    }

    m_entropyCoder->setEntropyCoder(m_rdGoOnCoder);
    m_rdGoOnCoder->bindBitstream(&bitCounter);
    bitCounter.resetBitCount();
    m_rdGoOnCoder->loadFrom(cuBest);
    goOnEngine.setBinCountingEnableFlag(true);
    // Saved before xSetCtuRateControl may replace it with the CTU's own lambda;
    // xRecordCtuRateControl puts it back after the CTU.
    const double sliceLambda = m_rdCost->getLambda();
    if (m_encCfg->getRateControl())
    {
      xSetCtuRateControl(pic, slice, ctu);
    }

    m_cuEncoder->decideCtu(ctu);

    m_entropyCoder->setEntropyCoder(&cuBest);
    cuBest.bindBitstream(&bitCounter);
    cuBestEngine.setBinCountingEnableFlag(true);
    cuBestEngine.setBinsCoded(0);
    cuBest.resetBitCount();
    m_cuEncoder->writeCtu(ctu);
    cuBestEngine.setBinCountingEnableFlag(false);
    const uint32_t ctuBits = cuBest.getWrittenBitCount();

    // A CTU that overflows the byte limit starts the next slice or segment, unless it is the
    // first one, which is always kept.
    const uint32_t newEnd = ctuTsAddr == startCtuTsAddr ? ctuTsAddr + 1 : ctuTsAddr;
    // The limit is in bytes and the counts in bits. With 1500 bytes (12000 bits) and 11900 bits
    // used, a CTU of 200 bits makes 12100 and ends the slice before it. A slice end is a segment
    // end too, hence both are set.
    if (slice->getSliceMode() == FIXED_NUMBER_OF_BYTES &&
        slice->getSliceBits() + ctuBits > 8 * slice->getSliceArgument())
    {
      slice->setSliceCurEndCtuTsAddr(newEnd);
      slice->setSliceSegmentCurEndCtuTsAddr(newEnd);
      boundingCtuTsAddr = newEnd;
    }
    else if (!compressEntireSlice && slice->getSliceSegmentMode() == FIXED_NUMBER_OF_BYTES &&
             slice->getSliceSegmentBits() + ctuBits > 8 * slice->getSliceSegmentArgument())
    {
      slice->setSliceSegmentCurEndCtuTsAddr(newEnd);
      boundingCtuTsAddr = newEnd;
    }
    // True only for a CTU pushed out by a byte limit. Leaving here keeps its bits, cost and
    // distortion out of the totals; an oversized first CTU passes, is counted, and the loop
    // condition then ends the loop.
    if (boundingCtuTsAddr <= ctuTsAddr)
    {
      break;
    }
    slice->setSliceBits(slice->getSliceBits() + ctuBits);
    slice->setSliceSegmentBits(slice->getSliceSegmentBits() + ctuBits);

    if (wavefronts && place.isWppSyncPoint())
    {
      // Kept after the CTU was coded by cuBest, so the next row of the tile starts from contexts
      // that include its second CTU.
      m_wppSyncState.loadContextModels(cuBest);
    }

    if (m_encCfg->getRateControl())
    {
      xRecordCtuRateControl(slice, ctu, sliceLambda);
    }

    m_picTotalBits += ctu->getTotalBits();
    m_picRdCost += ctu->getTotalCost();
    m_picDistortion += ctu->getTotalDistortion();
  }

  if (pps.getDependentSliceSegmentsEnabledFlag())
  {
    m_sliceSegmentEndState.loadContextModels(cuBest);
  }
  // bitCounter is local to this method; the coders outlive it and must not keep pointing at it.
  cuBest.bindBitstream(nullptr);
  m_rdGoOnCoder->bindBitstream(nullptr);
}

void TEncSlice::xSetCtuRateControl(TComPic* pic, TComSlice* slice, TComDataCU* ctu)
{
  TEncRateCtrlPic& rcPic = *m_rateCtrl->getRCPic();
  int qp = slice->getSliceQp();
  // Without CTU-level control, or when the picture's first slice is intra and the intra QP is
  // forced, the CTU takes the slice QP and no lambda is changed.
  const bool ctuLevel =
      m_encCfg->getLCULevelRateControl() && !(pic->getSlice(0)->isIntra() && m_encCfg->getRCForceIntraQP());
  if (ctuLevel)
  {
    const double bpp = rcPic.computeCtuBpp(slice->getSliceType());
    double lambda = 0.0;
    if (slice->isIntra())
    {
      // The intra model returns the lambda and sets qp through its last argument; the inter branch
      // needs two calls, as its QP is derived from the lambda.
      lambda = rcPic.computeCtuIntraLambdaAndQP(bpp, slice->getSliceQp(), qp);
    }
    else
    {
      lambda = rcPic.computeCtuLambda(bpp);
      qp = rcPic.computeCtuQP(lambda, slice->getSliceQp());
    }
    const TComSPS& sps = *slice->getSPS();
    // Negative QPs are legal at higher bit depths: at 10 bits the luma offset is 12, so the range
    // is -12 to 51.
    qp = Clip3(-sps.getQpBDOffset(CHANNEL_LUMA), 51, qp);
    const int bitDepths[NUM_CHANNEL_TYPES] = {sps.getBitDepth(CHANNEL_LUMA), sps.getBitDepth(CHANNEL_CHROMA)};
    m_rdCost->setLagrangeMultiplier(lambda, bitDepths);
    // The transform gets a chroma lambda divided by the mean of the Cb and Cr weights: lambda 40
    // with both weights 0.8 gives 50.
    const double chromaWeight =
        (m_rdCost->getDistortionWeight(COMPONENT_Cb) + m_rdCost->getDistortionWeight(COMPONENT_Cr)) / 2.0;
    const double lambdas[MAX_NUM_COMPONENT] = {lambda, lambda / chromaWeight, lambda / chromaWeight};
    m_trQuant->setComponentLambdas(lambdas);
  }
  m_cuEncoder->setRateControlQp(qp);
  ctu->getSlice()->setSliceQpBase(qp);
}

void TEncSlice::xRecordCtuRateControl(const TComSlice* slice, const TComDataCU* ctu, double lambda)
{
  // One partition that is predicted and not skipped is enough. If there is none, the rate
  // controller gets RC_INVALID_QP_VALUE in place of a QP.
  bool coded = false;
  for (uint32_t i = 0; i < ctu->getNumPartitions() && !coded; i++)
  {
    coded = ctu->getPredictionMode(i) != NUMBER_OF_PREDICTION_MODES && !ctu->getSkipFlag(i);
  }
  const int qpUsed = coded ? ctu->getQP(0) : RC_INVALID_QP_VALUE;
  // Read before the slice lambda is restored, because the rate controller must learn the lambda
  // this CTU was really decided with.
  const double ctuLambda = m_rdCost->getLambda();
  const TComSPS& sps = *slice->getSPS();
  const int bitDepths[NUM_CHANNEL_TYPES] = {sps.getBitDepth(CHANNEL_LUMA), sps.getBitDepth(CHANNEL_CHROMA)};
  m_rdCost->setLagrangeMultiplier(lambda, bitDepths);
  TEncRateCtrlPic& rcPic = *m_rateCtrl->getRCPic();
  rcPic.recordCtuResult(rcPic.getCtuIndex(), int(ctu->getTotalBits()), qpUsed, ctuLambda,
                        !slice->isIntra() && m_encCfg->getLCULevelRateControl());
}

void TEncSlice::computeIntraSliceCost(TComPic* pic)
{
  TEncRateCtrlPic& rcPic = *m_rateCtrl->getRCPic();
  const TComSPS& sps = pic->getSps();
  const int shift = sps.getBitDepth(CHANNEL_LUMA) - 8;
  // Scales the cost to 8-bit range with rounding: at 10 bits the shift is 2 and the offset 2, so
  // 4002 becomes 4004 >> 2 = 1001.
  const int offset = shift > 0 ? 1 << (shift - 1) : 0;
  const int maxCuWidth = int(sps.getMaxCUWidth());
  const int maxCuHeight = int(sps.getMaxCUHeight());
  const uint32_t widthInCtus = pic->getFrameWidthInCtus();
  double totalCost = 0.0;
  for (uint32_t ctuRsAddr = 0; ctuRsAddr < pic->getNumberOfCtusInFrame(); ctuRsAddr++)
  {
    TComDataCU* ctu = pic->getCtu(ctuRsAddr);
    ctu->resetForCtu(pic, ctuRsAddr);
    // CTUs at the bottom and right edges may be partial: with 1080 luma rows and CTUs of 64, row
    // 16 has 1080 - 1024 = 56 rows left.
    const int height =
        std::min(maxCuHeight, int(sps.getPicHeightInLumaSamples()) - int(ctuRsAddr / widthInCtus) * maxCuHeight);
    const int width =
        std::min(maxCuWidth, int(sps.getPicWidthInLumaSamples()) - int(ctuRsAddr % widthInCtus) * maxCuWidth);
    const double cost = double((m_cuEncoder->estimateIntraCtuSatd(ctu, width, height) + offset) >> shift);
    rcPic.getLCU(int(ctuRsAddr)).m_costIntra = cost;
    totalCost += cost;
  }
  rcPic.setTotalIntraCost(totalCost);
}

void TEncSlice::writeSlice(TComPic* pic, TComOutputBitstream* substreams, uint32_t& binsCoded)
{
  TComSlice* slice = pic->getSlice(m_sliceIdx);
  const TComPPS& pps = *slice->getPPS();
  const TComSPS& sps = *slice->getSPS();
  const uint32_t startCtuTsAddr = slice->getSliceSegmentCurStartCtuTsAddr();
  const uint32_t boundingCtuTsAddr = slice->getSliceSegmentCurEndCtuTsAddr();
  const bool wavefronts = pps.getEntropyCodingSyncEnabledFlag();

  m_sbacCoder->setBinIf(m_binCoderCabac);
  m_entropyCoder->setEntropyCoder(m_sbacCoder);
  m_sbacCoder->resetCodingState(slice);
  binsCoded = 0;
  m_binCoderCabac->setBinCountingEnableFlag(true);
  m_binCoderCabac->setBinsCoded(0);
  // The entry points of this segment only.
  slice->clearSubstreamSizes();

  if (pps.getDependentSliceSegmentsEnabledFlag())
  {
    // Has to follow the reset above, which would otherwise wipe the loaded contexts.
    xRestoreSliceSegmentContexts(pic, slice, startCtuTsAddr, wavefronts, *m_sbacCoder);
  }

  const int bitDepths[NUM_CHANNEL_TYPES] = {sps.getBitDepth(CHANNEL_LUMA), sps.getBitDepth(CHANNEL_CHROMA)};
  bool saoEnabled[MAX_NUM_COMPONENT] = {};
  bool anySao = false;
  if (sps.getUseSAO())
  {
    for (uint32_t comp = 0; comp < pic->validComponentCount(); comp++)
    {
      saoEnabled[comp] = slice->getSaoEnabledFlag(comp == COMPONENT_Y ? CHANNEL_LUMA : CHANNEL_CHROMA);
      anySao = anySao || saoEnabled[comp];
    }
  }
  const uint32_t widthInCtus = pic->getFrameWidthInCtus();

  for (uint32_t ctuTsAddr = startCtuTsAddr; ctuTsAddr < boundingCtuTsAddr; ctuTsAddr++)
  {
    const CtuPlace place(*pic, ctuTsAddr);
    TComDataCU* ctu = pic->getCtu(place.ctuRsAddr);
    TComOutputBitstream& substream = substreams[pic->substreamOfCtu(place.ctuRsAddr, true, slice)];
    m_sbacCoder->bindBitstream(&substream);

    if (place.startsTile())
    {
      if (ctuTsAddr != startCtuTsAddr)
      {
        m_sbacCoder->resetCodingState(slice);
      }
    }
    else if (place.startsTileRow() && wavefronts)
    {
      // The segment's first CTU was reset before the loop. Resetting again would lose the contexts
      // a dependent segment has just taken over, which stay in use when the row above has none to
      // offer.
      if (ctuTsAddr != startCtuTsAddr)
      {
        m_sbacCoder->resetCodingState(slice);
      }
      xRestoreWppContexts(pic, place.ctuRsAddr, *m_sbacCoder);
    }

    if (anySao)
    {
      // The position tests come first so that the neighbour's address neither slips into the
      // previous row nor wraps below zero.
      const bool leftMerge = place.x > 0 && pic->getSaoMergeAvailability(place.ctuRsAddr, place.ctuRsAddr - 1);
      const bool aboveMerge =
          place.y > 0 && pic->getSaoMergeAvailability(place.ctuRsAddr, place.ctuRsAddr - widthInCtus);
      m_entropyCoder->getEntropyCoder()->codeSaoCtbParams(pic->getSymbolStore()->getSaoCtuParams()[place.ctuRsAddr],
                                                          bitDepths, saoEnabled, leftMerge, aboveMerge, false);
    }

    m_cuEncoder->writeCtu(ctu);

    if (wavefronts && place.isWppSyncPoint())
    {
      m_wppSyncState.loadContextModels(*m_sbacCoder);
    }

    const bool lastInSegment = ctuTsAddr + 1 == boundingCtuTsAddr;
    // A substream ends with the segment, with the tile, or under wavefronts with each tile row.
    // One tile of 10 x 6 CTUs in a single segment thus gives 6 substreams with wavefronts and 1
    // without.
    if (lastInSegment || (place.endsTileRow() && (place.inLastTileRow() || wavefronts)))
    {
      m_entropyCoder->encodeTerminatingFlag(1);
      m_entropyCoder->finishSubstream();
      // rbsp_trailing_bits of the substream: a stop bit and alignment.
      substream.putBits(1, 1);
      substream.padWithZeros();
      if (!lastInSegment)
      {
        // The padding has made the bit count a multiple of 8, so the shift is exact. Emulation
        // prevention bytes are added because entry points count them; the last substream needs no
        // entry, as nothing follows it in the segment.
        slice->addSubstreamSize((substream.getWrittenBitCount() >> 3) + substream.countEmulationPreventionBytes());
      }
    }
  }

  if (pps.getDependentSliceSegmentsEnabledFlag())
  {
    m_sliceSegmentEndState.loadContextModels(*m_sbacCoder);
  }
  m_sbacCoder->bindBitstream(nullptr);
  if (m_encCfg->getAdaptiveQpSelection())
  {
    m_trQuant->updateAdaptiveQpDelta(*slice);
  }
  // A table other than the slice type's own is considered only if the PPS allows signalling it and
  // dependent segments are off.
  m_nextCabacInitType = pps.getCabacInitPresentFlag() && !pps.getDependentSliceSegmentsEnabledFlag()
                            ? m_sbacCoder->selectCabacInitTable(slice)
                            : slice->getSliceType();
  binsCoded = m_binCoderCabac->getBinsCoded();
}

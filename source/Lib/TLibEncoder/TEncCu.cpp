/*
 * Prices intra and PCM codings of a coding unit and keeps the cheaper one by rate-distortion cost.
 * The working buffers are held per CU depth in best and temp sets: a trial fills the temp set,
 * counts its bits through the entropy coder, and xKeepBetterCU swaps the sets when the trial wins.
 * CABAC states travel with the trials through the slots of m_rdCoderStates, with m_rdGoOnCoder as
 * the working coder. create() must run before init(), which hands the residual kernels to the
 * buffers that exist by then.
 */
#include "TEncCu.h"

#include "TEncBinCoderCABAC.h"
#include "TEncCfg.h"
#include "TEncEntropy.h"
#include "TEncSbac.h"
#include "TEncPic.h"
#include "TEncSvmFeatureDump.h"

#include "TLibCommon/TComAssert.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPPS.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComRdCost.h"
#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComSPS.h"
#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TComYuv.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace
{
// The geometry the learned intra shortcut is defined for: 64x64 CTUs, CU depths 0..3, 4x4
// partitions.
constexpr uint32_t SVM_CTU_SIZE = 64;
constexpr uint32_t SVM_TOTAL_DEPTH = 4;
constexpr uint32_t SVM_DEEPEST_CU_DEPTH = 3;

// The caller owns the returned buffer; releaseYuvs frees those kept in the per-depth vectors.
TComYuv* makeYuv(uint32_t width, uint32_t height, ChromaFormatIdc chromaFormat)
{
  TComYuv* yuv = new TComYuv;
  yuv->create(width, height, chromaFormat);
  return yuv;
}

void releaseYuvs(std::vector<TComYuv*>& yuvs)
{
  for (TComYuv*& yuv : yuvs)
  {
    yuv->destroy();
    delete yuv;
    yuv = nullptr;
  }
  // The vectors are indexed by depth and create() appends to them, so entries left behind would
  // shift every later index.
  yuvs.clear();
}

void releaseCus(std::vector<TComDataCU*>& cus)
{
  for (TComDataCU*& cu : cus)
  {
    cu->destroy();
    delete cu;
    cu = nullptr;
  }
  cus.clear();
}
} // namespace

TEncCu::~TEncCu()
{
  destroy();
}

// Appends one entry per depth to each vector, so that the index equals the CU depth. destroy()
// must come between two calls, which the assertion checks. With maxCUWidth 64 and totalDepth 4 the
// unit is 64 >> 4 = 4 samples and the loop covers depths 0 to 3, that is CU sizes 64, 32, 16 and
// 8.
void TEncCu::create(uint32_t totalDepth, uint32_t maxCUWidth, uint32_t maxCUHeight, ChromaFormatIdc chromaFormat)
{
  TCOM_ASSERT(m_bestCUByDepth.empty());
  // Holds one more than the number of depths that get buffers: 5 for a totalDepth of 4.
  m_totalDepth = uint8_t(totalDepth + 1);
  const int unitSize = int(maxCUWidth >> totalDepth);
  for (uint32_t depth = 0; depth < totalDepth; depth++)
  {
    // Counts the smallest units in a CU of this depth, four times fewer per level: with totalDepth
    // 4 it is 256 at depth 0 and 4 at depth 3.
    const uint32_t numPartitions = 1u << (2 * (totalDepth - depth));
    const uint32_t width = maxCUWidth >> depth;
    const uint32_t height = maxCUHeight >> depth;
    for (std::vector<TComDataCU*>* cus : {&m_bestCUByDepth, &m_tempCUByDepth})
    {
      TComDataCU* cu = new TComDataCU;
      cu->create(chromaFormat, numPartitions, width, height, false, unitSize);
      cus->push_back(cu);
    }
    for (std::vector<TComYuv*>* yuvs :
         {&m_predYuvBestByDepth, &m_resiYuvBestByDepth, &m_recoYuvBestByDepth, &m_predYuvTempByDepth,
          &m_resiYuvTempByDepth, &m_recoYuvTempByDepth, &m_origYuvByDepth})
    {
      yuvs->push_back(makeYuv(width, height, chromaFormat));
    }
  }
  // The merge prediction buffers are not split by depth; each has the full CTU size, so a CU of
  // any depth fits.
  for (TComYuv& pred : m_mergePredByCandidate)
  {
    pred.create(maxCUWidth, maxCUHeight, chromaFormat);
  }
  m_lumaResidualStore = std::make_unique<LumaResidualStore>();
  m_encodeDeltaQp = false;
  m_codeChromaQpAdj = false;
  m_chromaQpAdjIdxPlus1 = 0;
  initCtuTables(int(maxCUWidth), int(maxCUHeight), int(totalDepth));
}

// Leaves the per-depth vectors empty, which lets create() run again and leaves the destructor
// nothing in them to free after an explicit call.
void TEncCu::destroy()
{
  releaseCus(m_bestCUByDepth);
  releaseCus(m_tempCUByDepth);
  for (std::vector<TComYuv*>* yuvs :
       {&m_predYuvBestByDepth, &m_resiYuvBestByDepth, &m_recoYuvBestByDepth, &m_predYuvTempByDepth,
        &m_resiYuvTempByDepth, &m_recoYuvTempByDepth, &m_origYuvByDepth})
  {
    releaseYuvs(*yuvs);
  }
  for (TComYuv& pred : m_mergePredByCandidate)
  {
    pred.destroy();
  }
  m_lumaResidualStore.reset();
}

// The pointers are only borrowed: destroy() does not free them, so the objects must outlive their
// use here. predSearch is read at once for its kernel table and must not be null.
void TEncCu::init(TEncCfg* encCfg, TEncSearch* predSearch, TComTrQuant* trQuant, TComRdCost* rdCost,
                  TEncEntropy* entropyCoder, TEncBinCABAC* binCoderCabac, CoderStateRow* rdCoderStates,
                  TEncSbac* rdGoOnCoder)
{
  m_encCfg = encCfg;
  m_predSearch = predSearch;
  m_trQuant = trQuant;
  m_rdCost = rdCost;
  m_entropyCoder = entropyCoder;
  m_binCoderCabac = binCoderCabac;
  m_rdCoderStates = rdCoderStates;
  m_rdGoOnCoder = rdGoOnCoder;
  for (std::vector<TComYuv*>* yuvs :
       {&m_predYuvBestByDepth, &m_resiYuvBestByDepth, &m_recoYuvBestByDepth, &m_predYuvTempByDepth,
        &m_resiYuvTempByDepth, &m_recoYuvTempByDepth, &m_origYuvByDepth})
  {
    for (TComYuv* yuv : *yuvs)
    {
      yuv->setResidualKernels(predSearch->kernelTable().residual);
    }
  }

  // All four conditions must hold together: 64 >> 4 gives the 4x4 partitions and 64 >> 3 the
  // smallest CU of 8. Other geometries switch off both the shortcut and the feature dump, with a
  // warning for each that was asked for.
  const bool svmGeometry = encCfg->getMaxCUWidth() == SVM_CTU_SIZE && encCfg->getMaxCUHeight() == SVM_CTU_SIZE &&
                           encCfg->getMaxTotalCUDepth() == SVM_TOTAL_DEPTH &&
                           encCfg->getLog2DiffMaxMinCodingBlockSize() == SVM_DEEPEST_CU_DEPTH;
  m_svmFastIntra = encCfg->getSVMFastIntra() && svmGeometry;
  if (encCfg->getSVMFastIntra() && !svmGeometry)
  {
    std::fprintf(stderr, "Warning: SVMFastIntra needs 64x64 CTUs with CU sizes 64 to 8 in 4x4 partitions; "
                         "the full intra search is used\n");
  }
  // Destroys a dump from an earlier init() before a new one is built; assigning alone would
  // construct the new one while the old still existed.
  m_featureDump.reset();
  if (!encCfg->getSVMFeatureDumpFile().empty())
  {
    if (svmGeometry)
    {
      m_featureDump = std::make_unique<TEncSvmFeatureDump>(encCfg->getSVMFeatureDumpFile());
    }
    else
    {
      std::fprintf(stderr, "Warning: SVMFeatureDumpFile needs 64x64 CTUs with CU sizes 64 to 8 in 4x4 partitions; "
                           "no features are written\n");
    }
  }
}

// Writes the mode fields over the whole CU, which the searches and the header coding then read.
// The transquant bypass flag must already be set, as a bypassed CU gets chroma QP adjustment 0.
void TEncCu::xMarkIntraTrial(TComDataCU* cu, PartitionSize partSize) const
{
  const uint32_t depth = cu->getDepth(0);
  cu->setSkipFlagSubParts(false, 0, depth);
  cu->setPartSizeSubParts(partSize, 0, depth);
  cu->setPredModeSubParts(MODE_INTRA, 0, depth);
  cu->setChromaQpAdjSubParts(uint8_t(cu->getCUTransquantBypass(0) ? 0 : m_chromaQpAdjIdxPlus1), 0, depth);
}

// Runs one complete intra trial in the temp buffers of the CU's depth. Both CU pointers are
// references because a win swaps them: afterwards rpcTempCU points to the former best, not to a
// blank CU. An early return leaves both as they were.
void TEncCu::xTryIntra(TComDataCU*& rpcBestCU, TComDataCU*& rpcTempCU, PartitionSize partSize)
{
  const uint32_t depth = rpcTempCU->getDepth(0);
  if (m_fastDeltaQP && int(rpcTempCU->getWidth(0)) > xFastDeltaQpSize(rpcTempCU))
  {
    return;
  }
  xMarkIntraTrial(rpcTempCU, partSize);
  TComYuv* orig = m_origYuvByDepth[depth];
  TComYuv* pred = m_predYuvTempByDepth[depth];
  TComYuv* resi = m_resiYuvTempByDepth[depth];
  TComYuv* reco = m_recoYuvTempByDepth[depth];
  m_predSearch->searchIntraLumaModes(rpcTempCU, orig, pred, resi, reco, *m_lumaResidualStore);
  // The luma search leaves its last PU out of the picture's reconstruction.
  reco->storeToPicture(COMPONENT_Y, rpcTempCU->getPic()->getReconstructionYuv(), int(rpcTempCU->getCtuRsAddr()),
                       int(rpcTempCU->getZorderIdxInCtu()));
  if (rpcTempCU->getChromaFormat() != CHROMA_400)
  {
    m_predSearch->searchIntraChromaModes(rpcTempCU, orig, pred, resi, reco, *m_lumaResidualStore);
  }

  xResetBitCount();
  xCodeIntraHeader(rpcTempCU, depth);
  m_entropyCoder->encodePredictionInfo(rpcTempCU, 0);
  // cu_qp_delta is priced by xAccountDeltaQP; the chroma QP offset with every trial alike.
  bool codeDeltaQp = false;
  // A local copy is passed, so that nothing the call does to it changes m_codeChromaQpAdj for the
  // following trials.
  bool codeChromaQpAdj = m_codeChromaQpAdj;
  m_entropyCoder->encodeCuResidual(rpcTempCU, 0, depth, codeDeltaQp, codeChromaQpAdj);
  // Stored before the delta QP is priced, so those bits count in the cost but leave no trace in
  // the saved state.
  xStoreGoOn(depth, CODER_STATE_TEMP_BEST);
  rpcTempCU->getTotalBits() = 0;
  rpcTempCU->getTotalBins() = 0;
  xAddWrittenBits(rpcTempCU);

  xAccountDeltaQP(rpcTempCU);
  xKeepBetterCU(rpcBestCU, rpcTempCU, depth);
}

void TEncCu::xTryPcm(TComDataCU*& rpcBestCU, TComDataCU*& rpcTempCU)
{
  const uint32_t depth = rpcTempCU->getDepth(0);
  const TComSPS& sps = *rpcTempCU->getSlice()->getSPS();
  if (m_fastDeltaQP)
  {
    // Takes 32 as the limit, bounded by the PCM sizes the SPS allows: sizes 8 to 16 give 16, so a
    // 32x32 CU is skipped, while sizes 8 to 32 give 32.
    const int limit = Clip3(1 << sps.getPCMLog2MinSize(), 1 << sps.getPCMLog2MaxSize(), 32);
    if (int(rpcTempCU->getWidth(0)) > limit)
    {
      return;
    }
  }
  xMarkIntraTrial(rpcTempCU, SIZE_2Nx2N);
  rpcTempCU->setIPCMFlagSubParts(true, 0, depth);
  rpcTempCU->setTrIdxSubParts(0, 0, depth);
  m_predSearch->searchPcm(rpcTempCU, m_origYuvByDepth[depth], m_predYuvTempByDepth[depth], m_resiYuvTempByDepth[depth],
                          m_recoYuvTempByDepth[depth]);

  // Starts from the state saved for this CU, as the working coder still carries what the previous
  // trial left in it.
  xLoadGoOn(depth, CODER_STATE_CU_BEST);
  xResetBitCount();
  xCodeIntraHeader(rpcTempCU, depth);
  xStoreGoOn(depth, CODER_STATE_TEMP_BEST);
  rpcTempCU->getTotalBits() = 0;
  rpcTempCU->getTotalBins() = 0;
  xAddWrittenBits(rpcTempCU);

  xAccountDeltaQP(rpcTempCU);
  xKeepBetterCU(rpcBestCU, rpcTempCU, depth);
}

// Follows the HEVC order of coding unit syntax. The PCM flag exists for 2Nx2N alone, so other
// partitionings must not spend bits on it.
void TEncCu::xCodeIntraHeader(TComDataCU* cu, uint32_t depth)
{
  if (cu->getSlice()->getPPS()->getTransquantBypassEnabledFlag())
  {
    m_entropyCoder->encodeTransquantBypassFlag(cu, 0, true);
  }
  m_entropyCoder->encodeCuSkipFlag(cu, 0, true);
  m_entropyCoder->encodePredModeFlag(cu, 0, true);
  m_entropyCoder->encodePartMode(cu, 0, depth, true);
  if (cu->getPartitionSize(0) == SIZE_2Nx2N)
  {
    m_entropyCoder->encodePcmBlock(cu, 0, true);
  }
}

// Expects the trial's own bits to be in the totals already and adds the delta QP on top. Without
// coded residual no delta is sent, so the CU takes the predicted QP, the value a decoder would
// derive.
void TEncCu::xAccountDeltaQP(TComDataCU* cu)
{
  const TComPPS& pps = *cu->getSlice()->getPPS();
  const uint32_t depth = cu->getDepth(0);
  if (!pps.getUseDQP() || depth > pps.getMaxCuDQPDepth())
  {
    return;
  }
  if (!cu->hasRootCbf(0))
  {
    cu->setQPSubParts(cu->predictQp(0), 0, depth);
    return;
  }
  // The earlier bits are already in the totals; without this reset xAddWrittenBits would add them
  // a second time.
  xResetBitCount();
  m_entropyCoder->encodeCuQpDelta(cu, 0);
  xAddWrittenBits(cu);
}

// Swaps pointers rather than samples. The residual buffers are not swapped, so they do not follow
// the winner. The trial must have stored its CODER_STATE_TEMP_BEST beforehand, since a win copies
// that slot.
void TEncCu::xKeepBetterCU(TComDataCU*& rpcBestCU, TComDataCU*& rpcTempCU, uint32_t depth)
{
  // Equal costs keep the earlier mode.
  if (!(rpcTempCU->getTotalCost() < rpcBestCU->getTotalCost()))
  {
    return;
  }
  std::swap(rpcBestCU, rpcTempCU);
  std::swap(m_predYuvBestByDepth[depth], m_predYuvTempByDepth[depth]);
  std::swap(m_recoYuvBestByDepth[depth], m_recoYuvTempByDepth[depth]);
  m_rdCoderStates[depth][CODER_STATE_CU_NEXT_BEST]->copyStateFrom(*m_rdCoderStates[depth][CODER_STATE_TEMP_BEST]);
}

int TEncCu::xComputeAdaptiveQP(const TComDataCU* cu, uint32_t depth) const
{
  const TComSlice& slice = *cu->getSlice();
  // The lowest QP falls with bit depth: 10-bit luma has an offset of 12, so the range is -12 to
  // 51.
  const int minQp = -slice.getSPS()->getQpBDOffset(CHANNEL_LUMA);
  if (!m_encCfg->getAdaptiveQP())
  {
    return Clip3(minQp, 51, slice.getSliceQp());
  }
  // With adaptive QP every picture buffer of the encoder top carries the activity layers.
  const auto* pic = dynamic_cast<const TEncPic*>(cu->getPic());
  TCOM_ASSERT(pic != nullptr);
  return pic->getAdaptiveQp(depth, cu->getCUPelX(), cu->getCUPelY(), slice.getSliceQp(),
                            m_encCfg->getMaxQPAdaptationRange(), minQp);
}

// Returns an estimate without comparing or swapping anything, but the temp CU stays marked as
// 2Nx2N intra.
double TEncCu::xQuickPlanarCost(TComDataCU* rpcTempCU, uint32_t depth)
{
  xMarkIntraTrial(rpcTempCU, SIZE_2Nx2N);
  return m_predSearch->estimatePlanarLumaCost(rpcTempCU, m_origYuvByDepth[depth], m_predYuvTempByDepth[depth],
                                              m_resiYuvTempByDepth[depth]);
}

// The prediction picture is optional and is filled only when the picture has one.
void TEncCu::xCopyRecoToPicture(TComPic* pic, uint32_t ctuRsAddr, uint32_t zOrderIdx, uint32_t depth) const
{
  m_recoYuvBestByDepth[depth]->storeToPicture(pic->getReconstructionYuv(), int(ctuRsAddr), int(zOrderIdx));
  if (pic->getPredictionYuv() != nullptr)
  {
    m_predYuvBestByDepth[depth]->storeToPicture(pic->getPredictionYuv(), int(ctuRsAddr), int(zOrderIdx));
  }
}

// nextDepth must be at least 1: the subtraction is unsigned, and 0 would wrap to an index far
// outside the vectors.
void TEncCu::xCopyRecoToParent(uint32_t partIdx, uint32_t nextDepth)
{
  m_recoYuvBestByDepth[nextDepth]->copyIntoPart(m_recoYuvTempByDepth[nextDepth - 1], partIdx);
  m_predYuvBestByDepth[nextDepth]->copyIntoPart(m_predYuvBestByDepth[nextDepth - 1], partIdx);
}

// Packs the samples without gaps: source rows are a stride apart, stored rows exactly one width
// apart. For a 32x32 CU in 4:2:0 a chroma row is 32 >> 1 = 16 samples, so row 3 starts at 48.
void TEncCu::xFillPcmBuffer(TComDataCU* cu, const TComYuv* source)
{
  const uint32_t components = validComponentCount(cu->getChromaFormat());
  for (uint32_t c = 0; c < components; c++)
  {
    const ColourComponent comp = ColourComponent(c);
    const uint32_t width = cu->getWidth(0) >> source->getComponentScaleX(comp);
    const uint32_t height = cu->getHeight(0) >> source->getComponentScaleY(comp);
    const Sample* src = source->getPlane(comp);
    Sample* dst = cu->getPCMSample(comp);
    for (uint32_t y = 0; y < height; y++)
    {
      std::copy_n(src + y * source->getStride(comp), width, dst + y * width);
    }
  }
}

// Adds to the totals, so a trial zeroes them first, but recomputes the cost from the sums. If 100
// bits are followed by 5 for the delta QP, the second call prices 105 bits with the full
// distortion. Bits come from the entropy coder's current target and bins from m_rdGoOnCoder, so
// they match only while that coder is the target.
void TEncCu::xAddWrittenBits(TComDataCU* cu)
{
  TEncEntropyIf* coder = m_entropyCoder->getEntropyCoder();
  cu->getTotalBits() += coder->getWrittenBitCount();
  cu->getTotalBins() += m_rdGoOnCoder->getBinIf()->asCabacCoder()->getBinsCoded();
  cu->getTotalCost() = xRdCost(cu->getTotalBits(), cu->getTotalDistortion());
}

double TEncCu::xRdCost(uint32_t bits, uint32_t distortion) const
{
  return m_rdCost->combineCost(double(bits), double(distortion), DIST_DEFAULT);
}

void TEncCu::xLoadGoOn(uint32_t depth, CoderStateSlot slot)
{
  m_rdGoOnCoder->copyStateFrom(*m_rdCoderStates[depth][slot]);
}

void TEncCu::xStoreGoOn(uint32_t depth, CoderStateSlot slot)
{
  m_rdCoderStates[depth][slot]->copyStateFrom(*m_rdGoOnCoder);
}

void TEncCu::xResetBitCount()
{
  m_entropyCoder->getEntropyCoder()->resetBitCount();
}
